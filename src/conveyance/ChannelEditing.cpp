// The exchange of the prismatic, circular and multiple channels with their dialogs.

#include "app/EntryChecks.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/CrossSection.h"
#include "conveyance/EditingSteps.h"
#include "conveyance/Globals.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/PrismaticChannel.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <memory>

namespace {

// An empty text stands for a value that is not given, so its dialog field starts blank. %G keeps
// six significant digits: 1234.567 is shown as 1234.57.
std::string ShownIf(bool shown, float value) { return shown ? Format("%G", static_cast<double>(value)) : std::string(); }

float Number(const std::string& text) { return static_cast<float>(TextToDouble(text)); }

// The roughness value open channels use and edit under the channel friction mode.
float& ChannelRoughness(CConveyance& link)
{
    // Returning a reference lets EditData read and write the same field. Mode 0 selects
    // m_RoughnessK, mode 2 m_AlternativeCoefficient, and other values m_ManningN.
    return g_ChannelFrictionMode == 0 ? link.m_RoughnessK : g_ChannelFrictionMode == 2 ? link.m_AlternativeCoefficient : link.m_ManningN;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Prismatic channel

bool CChannel::EditData(CPluvixView* view)
{
    // Values travel as text: the fields fill the dialog data, and the texts are parsed back only
    // after OK with a change reported. Otherwise nothing is written back.
    CChannelDlgData data;
    data.m_Channel = this;
    // The limits separate real values from the markers for "not given". A slope of 0 (a vertical
    // side) and a base width of 0 are shown, a depth or length of 0 is not, and an invert may be
    // negative down to -1000.
    data.m_LeftSlope = ShownIf(m_LeftSlope > -0.9f, m_LeftSlope);
    data.m_RightSlope = ShownIf(m_RightSlope > -0.9f, m_RightSlope);
    data.m_BaseWidth = ShownIf(m_BaseWidth >= 0.0f, m_BaseWidth);
    data.m_Depth = ShownIf(m_Depth > 0.0f, m_Depth);
    data.m_Length = ShownIf(m_Length > 0.0f, m_Length);
    data.m_UpstreamInvert = ShownIf(m_UpstreamInvert > -1000.0f, m_UpstreamInvert);
    data.m_DownstreamInvert = ShownIf(m_DownstreamInvert > -1000.0f, m_DownstreamInvert);
    const float roughness = ChannelRoughness(*this);
    data.m_Roughness = ShownIf(roughness > 0.0f, roughness);
    data.m_Name = m_Name;
    data.m_Notes = m_Comments;
    data.m_Roofed = m_Roofed;

    if (DialogService().RunDialog("CChannelDlg", data) != IDOK || !data.m_Changed) return false;

    // A member's steps belong to its multiple channel, which records one for all its members.
    if (!m_SubChannel) RecordDataChangeStep(view, *this);
    // The step must be recorded before this first assignment, while the channel still holds its
    // old values.
    SetName(data.m_Name);
    m_LeftSlope = Number(data.m_LeftSlope);
    m_RightSlope = Number(data.m_RightSlope);
    m_BaseWidth = Number(data.m_BaseWidth);
    m_Depth = Number(data.m_Depth);
    m_Length = Number(data.m_Length);
    m_UpstreamInvert = Number(data.m_UpstreamInvert);
    m_DownstreamInvert = Number(data.m_DownstreamInvert);
    m_Comments = data.m_Notes;
    // Writes the one coefficient that was shown; the other two keep their values.
    ChannelRoughness(*this) = Number(data.m_Roughness);
    m_Roofed = data.m_Roofed;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Circular channel

bool CCircularChannel::EditData(CPluvixView* view)
{
    // Follows the same sequence as the prismatic channel, but the roughness is Manning's n
    // whatever the channel friction mode is.
    CCircChannelDlgData data;
    data.m_Channel = this;
    // The default diameter of -1 gives a blank field, while 0 would be shown as "0".
    data.m_Diameter = ShownIf(m_Diameter > -0.9f, m_Diameter);
    data.m_Length = ShownIf(m_Length > 0.0f, m_Length);
    data.m_UpstreamInvert = ShownIf(m_UpstreamInvert > -1000.0f, m_UpstreamInvert);
    data.m_DownstreamInvert = ShownIf(m_DownstreamInvert > -1000.0f, m_DownstreamInvert);
    data.m_ManningN = ShownIf(m_ManningN > 0.0f, m_ManningN);
    data.m_Name = m_Name;
    data.m_Notes = m_Comments;

    if (DialogService().RunDialog("CCircChannelDlg", data) != IDOK || !data.m_Changed) return false;

    if (!m_SubChannel) RecordDataChangeStep(view, *this);
    SetName(data.m_Name);
    m_Diameter = Number(data.m_Diameter);
    m_Length = Number(data.m_Length);
    m_UpstreamInvert = Number(data.m_UpstreamInvert);
    m_DownstreamInvert = Number(data.m_DownstreamInvert);
    m_Comments = data.m_Notes;
    m_ManningN = Number(data.m_ManningN);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Multiple channel

CIrregularChannel* CMultiChannelDlgData::GetMember(int index) const
{
    // The list keeps ownership of the member. Null for an index out of range is what EditMember
    // and DeleteMember rely on to refuse it.
    return index >= 0 && index < GetMemberCount() ? m_Members[static_cast<std::size_t>(index)].get() : nullptr;
}

// Returns the index of the new member, or -1 for an unknown kind or when the member's own dialog
// reports no change; the member is then destroyed without entering the list.
int CMultiChannelDlgData::AddMember(int kind)
{
    std::unique_ptr<CIrregularChannel> member;
    switch (kind) {
    case kKindChannel:
        member = std::make_unique<CChannel>();
        break;
    case kKindIrregularChannel:
        member = std::make_unique<CIrregularChannel>();
        // An irregular channel gets one cross-section before its dialog opens.
        member->AddSection(std::make_unique<CCrossSection>());
        break;
    case kKindCircularChannel:
        member = std::make_unique<CCircularChannel>();
        break;
    default:
        return -1;
    }
    // The end nodes and the member mark are set before EditData runs, because a channel without
    // the mark would record a step of its own.
    member->m_UpstreamNode = m_UpstreamNode;
    member->m_DownstreamNode = m_DownstreamNode;
    member->m_SubChannel = 1;
    m_Changed = 1;
    if (!member->EditData(m_View)) return -1;
    m_Members.push_back(std::move(member));
    return GetMemberCount() - 1;
}

bool CMultiChannelDlgData::EditMember(int index)
{
    // The edit goes straight into the dialog's copy; the multiple channel sees it only when its
    // own dialog is accepted.
    CIrregularChannel* member = GetMember(index);
    if (!member || !member->EditData(m_View)) return false;
    m_Changed = 1;
    return true;
}

bool CMultiChannelDlgData::DeleteMember(int index)
{
    // The index is checked first because erasing outside the list is undefined. Erasing destroys
    // the member and moves later ones down: after deleting index 1 of three, the former index 2 is
    // 1.
    if (!GetMember(index)) return false;
    m_Members.erase(m_Members.begin() + index);
    m_Changed = 1;
    return true;
}

bool CMultiChannel::EditData(CPluvixView* view)
{
    // The member copies belong to this object, so leaving the function without acceptance discards
    // them together with their edits.
    CMultiChannelDlgData data;
    data.m_View = view;
    data.m_UpstreamNode = m_UpstreamNode;
    data.m_DownstreamNode = m_DownstreamNode;
    data.m_Name = m_Name;
    {
        // The dialog works on copies that keep the members' ids and names.
        CTemporaryElementIds temporary;
        for (int i = 0; i < GetMemberCount(); ++i) {
            const CIrregularChannel& member = *GetMember(i);
            auto copy = CopyMember(member, false);
            if (!copy) continue;
            copy->m_Id = member.m_Id;
            copy->m_SubChannel = 1;
            data.m_Members.push_back(std::move(copy));
        }
    }

    if (DialogService().RunDialog("CMultiChannelDlg", data) != IDOK || !data.m_Changed) return false;

    // One step for the whole multiple channel, taken before anything of it changes.
    RecordDataChangeStep(view, *this);
    // Hands the edited copies over to the channel; from here on GetMemberCount and GetMember refer
    // to the new members.
    SetMembers(std::move(data.m_Members));
    SetName(data.m_Name);
    // The channel's length is the mean of its members' lengths: 100 and 120 give 110. Without
    // members the old length stays, which also avoids a division by zero.
    if (GetMemberCount() > 0) {
        float sum = 0.0f;
        for (int i = 0; i < GetMemberCount(); ++i) sum += GetMember(i)->m_Length;
        m_Length = sum / static_cast<float>(GetMemberCount());
    }
    GiveMembersEndNodes();
    return true;
}
