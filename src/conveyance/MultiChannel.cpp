/*
 * Lets several open channels between the same two nodes act as one link, with one record and one
 * upstream level. Channels come in through AddMember, which checks the kind and marks them,
 * whether they are read, copied or pasted. The members hold copies of the link's node pointers, so
 * these are handed down before members are validated, formatted or run. In the basic model
 * ComputeUpstreamLevel shares the link's flow of one step between the members and keeps the shares
 * in their own flow arrays; the next step starts from them, so steps must be computed in rising
 * order.
 */
#include "conveyance/MultiChannel.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/Globals.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

IMPLEMENT_SERIAL(CMultiChannel, CIrregularChannel, 0)

namespace {

// The searches for the highest bank level start here, so the first real level replaces it.
constexpr float kNoBankLevel = -999999.0f;
// The flow split stops after this many passes whatever the spread of the members' levels.
constexpr int kMaxSplitPasses = 51;
// The smallest record a member can have: its kind code and the element's common record.
constexpr std::size_t kMinMemberRecordBytes = 4 + 4;

// NewMemberOfKind and CopyMember must handle the same kinds: one added here alone would be
// accepted by AddMember but could be neither read back nor copied.
bool IsMemberKind(int kind)
{
    return kind == kKindChannel || kind == kKindIrregularChannel || kind == kKindCircularChannel;
}

std::unique_ptr<CIrregularChannel> NewMemberOfKind(int kind)
{
    switch (kind) {
    case kKindChannel:
        return std::make_unique<CChannel>();
    case kKindIrregularChannel:
        return std::make_unique<CIrregularChannel>();
    case kKindCircularChannel:
        return std::make_unique<CCircularChannel>();
    default:
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and members

CMultiChannel::CMultiChannel() : CMultiChannel(true) {}

CMultiChannel::CMultiChannel(bool countName) : CIrregularChannel(countName)
{
    ApplyMultiChannelDefaults(countName);
}

CMultiChannel::CMultiChannel(CDC* dc, CPoint point) : CIrregularChannel(dc, point)
{
    // This advances the counter, so it has to come before the name is made: a counter of 4 gives
    // MC5.
    ApplyMultiChannelDefaults(true);
    SetName(Format("MC%d", g_MultiChannelNameCounter));
}

CMultiChannel::~CMultiChannel() = default;

void CMultiChannel::ApplyMultiChannelDefaults(bool countName)
{
    if (countName) ++g_MultiChannelNameCounter;
    m_MemberCount = 0;
    // The irregular channel's constructor has already run, so the kind set here is the one that
    // stays.
    m_Kind = kKindMultiChannel;
}

// The channel stays owned by this object; the pointer is dead once that member is deleted or the
// list is replaced.
CIrregularChannel* CMultiChannel::GetMember(int index) const
{
    if (index < 0 || index >= GetMemberCount()) return nullptr;
    return m_Members[static_cast<std::size_t>(index)].get();
}

// The pointer comes by value, so a refused channel is destroyed when the call ends. Null is
// refused too, which lets callers pass on the result of CopyMember unchecked.
bool CMultiChannel::AddMember(std::unique_ptr<CIrregularChannel> member)
{
    if (!member || !IsMemberKind(member->m_Kind)) return false;
    member->m_SubChannel = 1;
    m_Members.push_back(std::move(member));
    m_MemberCount = GetMemberCount();
    return true;
}

bool CMultiChannel::DeleteMember(int index)
{
    if (index < 0 || index >= GetMemberCount()) return false;
    // Later members move down one place: after deleting position 1 of three, the former position 2
    // is position 1.
    m_Members.erase(m_Members.begin() + index);
    m_MemberCount = GetMemberCount();
    return true;
}

void CMultiChannel::DeleteAllMembers()
{
    m_Members.clear();
    m_MemberCount = 0;
}

void CMultiChannel::GiveMembersEndNodes()
{
    for (auto& member : m_Members) {
        member->m_UpstreamNode = m_UpstreamNode;
        member->m_DownstreamNode = m_DownstreamNode;
    }
}

// ---------------------------------------------------------------------------------------------
// Copies

std::unique_ptr<CIrregularChannel> CMultiChannel::CopyMember(const CIrregularChannel& member, bool countName)
{
    // The kind code alone picks the class for the casts below, so m_Kind must agree with the real
    // class of the object.
    switch (member.m_Kind) {
    case kKindChannel: {
        auto copy = std::make_unique<CChannel>(countName);
        copy->CopyChannelData(static_cast<const CChannel*>(&member));
        return copy;
    }
    case kKindIrregularChannel: {
        auto copy = std::make_unique<CIrregularChannel>(countName);
        copy->CopySectionsFrom(&member);
        return copy;
    }
    case kKindCircularChannel: {
        auto copy = std::make_unique<CCircularChannel>(countName);
        copy->CopyCircularData(static_cast<const CCircularChannel*>(&member));
        return copy;
    }
    default:
        return nullptr;
    }
}

// Channels that AddMember refuses are dropped, so fewer members may be held afterwards than were
// given.
void CMultiChannel::SetMembers(std::vector<std::unique_ptr<CIrregularChannel>> members)
{
    DeleteAllMembers();
    for (auto& member : members) AddMember(std::move(member));
    m_MemberCount = GetMemberCount();
}

void CMultiChannel::CopyChannelData(const CMultiChannel* source)
{
    // Copying from itself would empty the source's list before the loop below reads it.
    if (!source || source == this) return;
    CopyLinkData(source);
    DeleteAllMembers();
    for (const auto& member : source->m_Members) AddMember(CopyMember(*member));
    // The count always tells the members held, whatever the source's count said.
    m_MemberCount = GetMemberCount();
}

void CMultiChannel::AppendMemberCopies(const CMultiChannel* source)
{
    if (!source) return;
    // Copy first: the source may be this channel.
    std::vector<std::unique_ptr<CIrregularChannel>> copies;
    // Adding to the list while walking through it would invalidate the loop's iterators when the
    // source is this channel.
    for (const auto& member : source->m_Members) {
        auto copy = CopyMember(*member);
        if (!copy) continue;
        // The copies must not point at the source's nodes; they get this link's nodes when members
        // are next given them.
        copy->m_UpstreamNode = nullptr;
        copy->m_DownstreamNode = nullptr;
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) AddMember(std::move(copy));
}

std::unique_ptr<cadshape> CMultiChannel::MakeWorkingCopy(int) const
{
    // The default constructor counts names, so each working copy also moves
    // g_MultiChannelNameCounter on.
    auto copy = std::make_unique<CMultiChannel>();
    copy->CopyChannelData(this);
    return copy;
}

void CMultiChannel::MergeWorkingCopyResults(int copyIndex)
{
    // The copy is looked up before the base merge but still used after it, so that merge must
    // leave the copy alive.
    auto* copy = dynamic_cast<CMultiChannel*>(GetWorkingCopy(copyIndex));
    CConveyance::MergeWorkingCopyResults(copyIndex);
    if (!copy) return;
    // Members are matched by position alone, so their order must not change between making the
    // copy and merging it.
    const int count = std::min(GetMemberCount(), copy->GetMemberCount());
    for (int i = 0; i < count; ++i) {
        CIrregularChannel* mine = GetMember(i);
        CIrregularChannel* theirs = copy->GetMember(i);
        PlaceSeriesEntry(mine->m_StormSeries, copyIndex, theirs->m_CurrentSeries);
        // The array is now held by the entry here; clearing the copy's pointer leaves it with one
        // holder.
        theirs->m_CurrentSeries = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The record

void CMultiChannel::Serialize(CArchive& ar)
{
    // The link base is called directly, passing over the irregular channel's own part, so no
    // cross-sections enter the record.
    CConveyance::Serialize(ar);
    const bool results = ChannelRecordsHoldResults();
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetMemberCount());
        for (auto& member : m_Members) {
            ar << static_cast<std::int32_t>(member->m_Kind);
            // The flag shapes the member's record, so it must be set before the member writes
            // itself, and the reader sets it at the same point.
            member->m_SubChannel = 1;
            member->Serialize(ar);
        }
        if (results) ar << m_PeakVelocity;
        return;
    }

    const std::int32_t count = ar.ReadInt();
    if (count < 0)
        ar.ThrowError(CArchiveException::generic, Format("multiple channel %s: %d channels", m_Name.c_str(), count));
    // The count is checked before the present members are deleted: 1000 members stand for at least
    // 8000 bytes of record.
    ar.CheckCount(static_cast<std::uint64_t>(count), kMinMemberRecordBytes);
    DeleteAllMembers();
    for (std::int32_t i = 0; i < count; ++i) {
        // The kind comes first because it decides which class reads what follows. After an unknown
        // kind the next member's start cannot be found, so reading stops with an error.
        const std::int32_t kind = ar.ReadInt();
        std::unique_ptr<CIrregularChannel> member = NewMemberOfKind(kind);
        if (!member)
            ar.ThrowError(CArchiveException::generic,
                          Format("multiple channel %s: channel %d has the unknown kind %d", m_Name.c_str(), i + 1, kind));
        // AddMember sets this flag as well, but only after the record has been read, which is too
        // late for the member's Serialize.
        member->m_SubChannel = 1;
        member->Serialize(ar);
        AddMember(std::move(member));
    }
    m_MemberCount = GetMemberCount();
    // Older files hold no peak velocity here; reading one would take bytes that belong to the next
    // record.
    if (results && VersionNumber(g_FileVersion) > 2005.14) m_PeakVelocity = ar.ReadDouble();
}

// ---------------------------------------------------------------------------------------------
// Completeness, editing and the data row

void CMultiChannel::ValidateData()
{
    // The base decides the flag first; the checks below only ever lower it to 0.
    CConveyance::ValidateData();
    if (m_Members.empty()) m_DataComplete = 0;
    // Every member is checked, so that each carries its own flag for its data row.
    GiveMembersEndNodes();
    for (auto& member : m_Members) {
        member->ValidateData();
        if (!member->m_DataComplete) m_DataComplete = 0;
    }
}

void CMultiChannel::FormatDataRow(std::string& row) { FormatDataRow(row, 0); }

void CMultiChannel::FormatDataRow(std::string& row, int)
{
    if (!m_DataComplete || m_Members.empty()) {
        row = Format("%s\r\n", m_Name.c_str());
        return;
    }
    GiveMembersEndNodes();
    // This call sets the row afresh, and only the later members append to it.
    m_Members.front()->FormatDataRow(row, 0);
    for (std::size_t i = 1; i < m_Members.size(); ++i) {
        // Each further member's row is made on its own so that it can only add to the row.
        std::string memberRow;
        m_Members[i]->FormatDataRow(memberRow, 1);
        row += "\t\t\t";
        row += memberRow;
    }
}

// ---------------------------------------------------------------------------------------------
// Bank levels

float CMultiChannel::GetBankLevel()
{
    float level = kNoBankLevel;
    for (auto& member : m_Members) level = std::max(level, member->GetBankLevel());
    return level;
}

float CMultiChannel::GetUpstreamBankLevel()
{
    float level = kNoBankLevel;
    for (auto& member : m_Members) level = std::max(level, member->GetUpstreamBankLevel());
    return level;
}

float CMultiChannel::GetDownstreamBankLevel()
{
    float level = kNoBankLevel;
    for (auto& member : m_Members) level = std::max(level, member->GetDownstreamBankLevel());
    return level;
}

// ---------------------------------------------------------------------------------------------
// Runs

void CMultiChannel::PrepareForRun(CStorm* storm)
{
    for (auto& member : m_Members) {
        member->m_UpstreamNode = m_UpstreamNode;
        member->m_DownstreamNode = m_DownstreamNode;
        member->PrepareForRun(storm);
    }
}

void CMultiChannel::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    for (auto& member : m_Members) {
        member->PrepareForRun(nullptr);
        member->m_UpstreamNode = m_UpstreamNode;
        member->m_DownstreamNode = m_DownstreamNode;
        member->AddToHydraulicModel(copyIndex, data, counters);
    }
}

// Looks for the shares at which the members need the same upstream level. Each pass moves flow
// from members above the mean level to those below it, scales the shares back to the link's flow
// and computes the levels again, until the members carrying flow lie within 0.001 of the mean.
float CMultiChannel::ComputeUpstreamLevel(int c, float timeStep)
{
    const int n = GetMemberCount();

    // The downstream level of the step, and of the step before.
    double lowestDownstreamInvert = 9999.0;
    for (auto& member : m_Members)
        lowestDownstreamInvert = std::min(lowestDownstreamInvert, static_cast<double>(member->m_DownstreamInvert));
    const float* downLevels = m_DownstreamNode ? m_DownstreamNode->m_LevelSeries : nullptr;
    // Without a node series, or with a negative step, the lowest downstream invert stands in for
    // the water level, and 0 when there are no members either.
    const double hd = downLevels && c >= 0 ? downLevels[c] : n > 0 ? lowestDownstreamInvert : 0.0;
    if (n == 0) return static_cast<float>(hd);

    // Every member keeps its share in its own flow array; a member without one cannot take part.
    bool arrays = m_CurrentSeries && c >= 0;
    for (auto& member : m_Members) arrays = arrays && member->m_CurrentSeries;
    double lowestInvert = 9999.0;
    for (auto& member : m_Members) lowestInvert = std::min(lowestInvert, static_cast<double>(member->m_UpstreamInvert));
    // With no arrays to keep shares in, the answer is a still-water level: upstream inverts 10.2
    // and 10.5 with a downstream level of 9.8 give 10.2.
    if (!arrays) return static_cast<float>(std::max(lowestInvert, hd));

    const double flow = m_CurrentSeries[c];
    // This refers straight into the member's flow array, where its own level computation finds the
    // flow, so a share must be written before that level is asked for.
    auto share = [&](int i) -> float& { return m_Members[static_cast<std::size_t>(i)]->m_CurrentSeries[c]; };
    // Valid only for c above 0.
    auto previousShare = [&](int i) { return m_Members[static_cast<std::size_t>(i)]->m_CurrentSeries[c - 1]; };
    auto member = [&](int i) -> CIrregularChannel& { return *m_Members[static_cast<std::size_t>(i)]; };

    if (n == 1) {
        share(0) = static_cast<float>(flow);
        return member(0).ComputeUpstreamLevel(c, timeStep);
    }
    // Reversed flows end here too, and below this point the flow is large enough to divide by.
    if (flow < 0.001) {
        for (int i = 0; i < n; ++i) share(i) = 0.0f;
        return static_cast<float>(std::max(lowestInvert, hd));
    }

    std::vector<double> levels(static_cast<std::size_t>(n), 0.0);
    std::vector<double> gains(static_cast<std::size_t>(n), 0.0);
    auto level = [&](int i) -> double& { return levels[static_cast<std::size_t>(i)]; };
    auto gain = [&](int i) -> double& { return gains[static_cast<std::size_t>(i)]; };

    // The member's level for its share, kept just above the downstream level while it carries flow,
    // and the change of its share per metre of head for a loss that goes with the square of the flow.
    auto levelAndGain = [&](int i) {
        const double q = share(i);
        level(i) = member(i).ComputeUpstreamLevel(c, timeStep);
        // The lift keeps the head above zero, so the gain below neither divides by zero nor turns
        // negative.
        if (q > 1e-4 && level(i) < hd + 0.001) level(i) = hd + 0.001;
        // The expression comes down to half the share over the head: a share of 2 with a head of
        // 0.5 gives 2. Tiny shares get a fixed gain instead, so that a dry member can take up flow
        // again.
        gain(i) = q > 0.001 ? 0.5 / ((level(i) - hd) / q / std::fabs(q)) / std::fabs(q) : 0.005;
    };

    // First estimate.
    const double previousFlow = c > 0 ? m_CurrentSeries[c - 1] : 0.0;
    // With no earlier split to go by, the flow is shared equally, 6 between three members as 2
    // each, and each gain starts as large as the share.
    if (c == 0 || previousFlow < 0.001) {
        for (int i = 0; i < n; ++i) {
            share(i) = static_cast<float>(flow / n);
            level(i) = member(i).ComputeUpstreamLevel(c, timeStep);
            gain(i) = share(i);
        }
    } else {
        const bool downstreamSteady = downLevels && std::fabs(downLevels[c] - downLevels[c - 1]) < 0.001;
        const float* upLevels = m_UpstreamNode ? m_UpstreamNode->m_LevelSeries : nullptr;
        // Nothing has changed since the last step, so its shares and the upstream node's level are
        // taken over without any iteration.
        if (std::fabs(flow - previousFlow) < 0.001 && downstreamSteady && upLevels) {
            for (int i = 0; i < n; ++i) share(i) = previousShare(i);
            return upLevels[c - 1];
        }
        // Keeps the proportions of the last step: shares 3 and 1 of a flow of 4 become 4.5 and 1.5
        // when the flow is 6.
        for (int i = 0; i < n; ++i) {
            share(i) = static_cast<float>(flow * previousShare(i) / previousFlow);
            levelAndGain(i);
        }
    }

    // The mean is weighted by flow: shares 3 and 1 at levels 10.0 and 10.4 give 10.1.
    double mean = 0.0;
    for (int i = 0; i < n; ++i) mean += share(i) * level(i);
    mean /= flow;

    float omega = 1.0f;
    bool rising = true;
    int reversals = 0;
    double newMean = mean;
    for (int pass = 1;; ++pass) {
        double sum = 0.0;
        // With omega 1, a gain of 2, a share of 2, a mean of 10.1 and a level of 10.0, the share
        // grows to 2.2. A member whose upstream invert is not below the mean gets nothing.
        for (int i = 0; i < n; ++i) {
            // A member never carries flow upstream: its share stops at 0.
            if (member(i).m_UpstreamInvert < mean)
                share(i) = static_cast<float>(std::max(0.0, omega * gain(i) * (mean - level(i)) + share(i)));
            else
                share(i) = 0.0f;
            sum += share(i);
        }
        for (int i = 0; i < n; ++i) {
            // Brings the total back to the link's flow: 2.2 and 2.8 for a flow of 4 become 1.76
            // and 2.24. A sum near zero is left alone, since dividing by it would blow the shares
            // up.
            if (sum > 0.001) share(i) = static_cast<float>(flow / sum * share(i));
            levelAndGain(i);
        }
        newMean = 0.0;
        for (int i = 0; i < n; ++i) newMean += level(i) * share(i);
        newMean /= flow;

        const bool nowRising = newMean > mean;
        // A mean that keeps changing direction is swinging around the answer. From the second
        // reversal on, each one shortens the steps: omega goes 1, 0.7, 0.49.
        if (nowRising != rising) {
            ++reversals;
            if (reversals >= 2) omega *= 0.7f;
            rising = nowRising;
        }

        double spread = 0.0;
        for (int i = 0; i < n; ++i) {
            // Dry members do not count in the spread. One whose invert lies below the mean is
            // given a trace of flow, 0.00005 for a flow of 5, and the spread is forced up so that
            // another pass tests it; with g_UnsteadyHydraulics set it stays dry.
            if (share(i) > 1e-4) spread = std::max(spread, std::fabs(newMean - level(i)));
            if (share(i) < 1e-4 && member(i).m_UpstreamInvert < newMean - 0.001 && !g_UnsteadyHydraulics) {
                share(i) = static_cast<float>(flow * 1e-5);
                spread = std::max(spread, 1.0);
            }
        }
        if (spread > 0.001 && pass < kMaxSplitPasses) {
            mean = newMean;
            continue;
        }
        if (spread > 0.001)
            ShowMessageOnce(Format("The flow shared between the channels of multiple channel %s did not settle "
                                   "within %d passes; the last share and water level are used.",
                                   m_Name.c_str(), kMaxSplitPasses));
        break;
    }
    return static_cast<float>(newMean);
}
