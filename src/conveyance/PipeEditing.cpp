// The pipe's exchange with the pipe dialog, and what the dialog computes while the person types.

#include "app/EntryChecks.h"
#include "conveyance/EditingSteps.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "conveyance/SlopeCompletion.h"
#include "model/Node.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <memory>

namespace {

constexpr double kPi = 3.14159;

// An empty string counts as blank as well as one of spaces and tabs, because the search finds
// nothing in either. The editing code uses this to tell an invert that was not entered from one
// entered as 0.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The roughness value the dialog shows and edits under the project's friction formula.
float& RoughnessOfFormula(CPipe& pipe)
{
    // Formula 1 selects Manning's n, 2 the alternative coefficient and every other value k. The
    // result is a reference, so EditData reads the shown value through it and later stores the
    // typed one through it, leaving the other two roughness members as they were.
    return g_FrictionFormula == 1 ? pipe.m_ManningN : g_FrictionFormula == 2 ? pipe.m_AlternativeCoefficient : pipe.m_RoughnessK;
}

// A copy of a pipe for a computation: the pipe's data, its survey and its service crossings.
std::unique_ptr<CPipe> CopyForComputation(const CPipe& pipe)
{
    // The caller owns the copy and may overwrite it freely. Each caller declares its
    // CTemporaryElementIds before the copy, and so the copy is destroyed first, while that object
    // still exists; keep this order.
    auto copy = std::make_unique<CPipe>(false);
    copy->CopyPipeData(&pipe);
    copy->m_ServiceChainages = pipe.m_ServiceChainages;
    copy->m_ServiceLevels = pipe.m_ServiceLevels;
    copy->m_ServiceHeights = pipe.m_ServiceHeights;
    return copy;
}

} // namespace

std::string CPipeDlgData::QuantitiesText(int typeIndex, int sizeIndex) const
{
    // The working copy comes first because it holds survey and service edits made in the dialog
    // and not yet accepted. The stored pipe serves only when there is no working copy.
    const CPipe* source = m_Working ? m_Working.get() : m_Pipe;
    if (!source) return "QUANTITIES:\r\nExcavation volume = N/A";
    CTemporaryElementIds temporary;
    auto pipe = CopyForComputation(*source);
    // A blank invert becomes -9999, the same mark EditData stores for one that is not given. A
    // typed 0 stays a real level of 0.
    const float upstream = Blank(m_UpstreamInvert) ? -9999.0f : static_cast<float>(TextToDouble(m_UpstreamInvert));
    const float downstream = Blank(m_DownstreamInvert) ? -9999.0f : static_cast<float>(TextToDouble(m_DownstreamInvert));
    pipe->ComputeTrenchQuantities(typeIndex, sizeIndex, upstream, downstream);
    // The status comes from the stored pipe when there is one, so a status changed in the open
    // dialog has no effect on this text until it is accepted. The negated comparison also sends a
    // volume that is not a number to N/A.
    const int storedStatus = m_Pipe ? m_Pipe->m_Status : source->m_Status;
    if (storedStatus == CPipe::kStatusExisting || !(pipe->m_TrenchVolume > 0.00001f))
        return "QUANTITIES:\r\nExcavation volume = N/A";
    std::string text = "QUANTITIES:\r\nExcavation volume = " + Format("%.1f", static_cast<double>(pipe->m_TrenchVolume)) +
                       " cu.m\r\nRock volume = N/A\r\nLength of trench deeper than 1.2m = " +
                       Format("%.1f", static_cast<double>(pipe->m_DeepTrenchLength)) + " m";
    if (pipe->m_DeepTrenchLength > 0.001f)
        text += "\r\n                      at an average depth of " +
                Format("%.2f", static_cast<double>(pipe->m_DeepTrenchDepth)) + " m";
    return text;
}

std::string CPipeDlgData::CoverText(int typeIndex, int sizeIndex) const
{
    const CPipe* source = m_Working ? m_Working.get() : m_Pipe;
    // Cover needs a type, a size, a length and both inverts, so the text stays empty until all are
    // there. Only the lower bounds of the indexes are tested here; the type's upper bound and the
    // size lookup follow.
    if (!source || typeIndex < 0 || sizeIndex < 0 || Blank(m_Length) || Blank(m_UpstreamInvert) ||
        Blank(m_DownstreamInvert))
        return std::string();
    const CPipeType* type = typeIndex < g_PipeTypeList.GetTypeCount() ? g_PipeTypeList.GetPipeType(typeIndex) : nullptr;
    const CPipeSize* size = type ? type->GetSize(sizeIndex) : nullptr;
    if (!size) return std::string();
    CTemporaryElementIds temporary;
    auto pipe = CopyForComputation(*source);
    // The copy takes the geometry of the size selected in the dialog and the typed length and
    // inverts, not the stored ones. All of this must be set before DescribeMinimumCover, which
    // leaves its answer in m_CoverText of the same copy.
    pipe->m_Diameter = size->m_InternalDiameter;
    pipe->m_Height = size->m_Height;
    pipe->m_Width = size->m_Width;
    pipe->m_WallThickness = size->m_WallThickness;
    pipe->m_Shape = type->m_Shape;
    pipe->m_Length = static_cast<float>(TextToDouble(m_Length));
    pipe->m_UpstreamInvert = static_cast<float>(TextToDouble(m_UpstreamInvert));
    pipe->m_DownstreamInvert = static_cast<float>(TextToDouble(m_DownstreamInvert));
    pipe->DescribeMinimumCover();
    return pipe->m_CoverText;
}

bool CPipe::EditData(CPluvixView* view)
{
    CTemporaryElementIds temporary;
    CPipeDlgData data;
    data.m_Pipe = this;
    data.m_Working = CopyForComputation(*this);
    data.m_ExitLossCoefficient = m_HeadLossCoefficient;
    data.m_Barrels = m_Barrels;
    data.m_Name = m_Name;

    // A pipe without a type or size is offered the last ones chosen, when the data base still has
    // them.
    data.m_TypeIndex = m_TypeIndex;
    // m_Suggested lets an unedited dialog still count. A pipe with type -1, when the last choice
    // was type 2, opens showing type 2, and OK alone then stores it.
    if (data.m_TypeIndex < 0 && g_LastPipeTypeIndex >= 0 && g_LastPipeTypeIndex < g_PipeTypeList.GetTypeCount()) {
        data.m_TypeIndex = g_LastPipeTypeIndex;
        data.m_Suggested = 1;
    }
    data.m_SizeIndex = m_SizeIndex;
    const CPipeType* type = data.m_TypeIndex >= 0 && data.m_TypeIndex < g_PipeTypeList.GetTypeCount()
                                ? g_PipeTypeList.GetPipeType(data.m_TypeIndex)
                                : nullptr;
    // The remembered size is an index within a type, so it is offered only if the type now
    // selected has a size at that index.
    if (data.m_SizeIndex < 0 && g_LastPipeSizeIndex >= 0 && type && type->GetSize(g_LastPipeSizeIndex)) {
        data.m_SizeIndex = g_LastPipeSizeIndex;
        data.m_Suggested = 1;
    }
    if (const CPipeSize* size = type ? type->GetSize(data.m_SizeIndex) : nullptr)
        data.m_InternalDiameter = Format("%.1f", static_cast<double>(size->m_InternalDiameter));

    data.m_OwnRoughness = m_OwnRoughness;
    // Without a positive length the length and both inverts open blank. With one, an invert is
    // shown only above -1000, which keeps the -9999 mark out of the fields.
    if (m_Length > 0.0f) {
        data.m_Length = Format("%G", static_cast<double>(m_Length));
        if (m_UpstreamInvert > -1000.0f) data.m_UpstreamInvert = Format("%G", static_cast<double>(m_UpstreamInvert));
        if (m_DownstreamInvert > -1000.0f)
            data.m_DownstreamInvert = Format("%G", static_cast<double>(m_DownstreamInvert));
    }
    data.m_Roughness = Format("%G", static_cast<double>(RoughnessOfFormula(*this)));
    data.m_Notes = m_Comments;
    data.m_Status = m_Status;
    data.m_NonReturnValve = m_NonReturnValve;

    const int result = DialogService().RunDialog("CPipeDlg", data);
    const bool take = result == IDOK && (data.m_Changed || data.m_Suggested);
    if (take) {
        // The step is recorded while the pipe still holds its old data, so this call must stay
        // ahead of the first assignment below.
        RecordDataChangeStep(view, *this);
        m_SizeIndex = data.m_SizeIndex;
        m_TypeIndex = data.m_TypeIndex;
        g_LastPipeSizeIndex = data.m_SizeIndex;
        g_LastPipeTypeIndex = data.m_TypeIndex;
        SetName(data.m_Name);
        const CPipeType* chosen = m_TypeIndex >= 0 && m_TypeIndex < g_PipeTypeList.GetTypeCount()
                                      ? g_PipeTypeList.GetPipeType(m_TypeIndex)
                                      : nullptr;
        if (const CPipeSize* size = chosen ? chosen->GetSize(m_SizeIndex) : nullptr) {
            m_Diameter = size->m_InternalDiameter;
            // The diameter is in millimetres and the area in square metres: 300 mm gives d = 0.3
            // and an area of about 0.0707. If no size is found, the previous dimensions and area
            // stay.
            const double d = m_Diameter / 1000.0;
            m_BarrelArea = static_cast<float>(kPi * d * d / 4.0);
            m_Width = size->m_Width;
            m_Height = size->m_Height;
            m_WallThickness = size->m_WallThickness;
        }
        if (chosen) m_Shape = chosen->m_Shape;
        m_Length = static_cast<float>(TextToDouble(data.m_Length));
        m_UpstreamInvert = Blank(data.m_UpstreamInvert) ? -9999.0f : static_cast<float>(TextToDouble(data.m_UpstreamInvert));
        m_DownstreamInvert =
            Blank(data.m_DownstreamInvert) ? -9999.0f : static_cast<float>(TextToDouble(data.m_DownstreamInvert));
        RoughnessOfFormula(*this) = static_cast<float>(TextToDouble(data.m_Roughness));
        m_OwnRoughness = data.m_OwnRoughness;
        m_Comments = data.m_Notes;
        m_Status = data.m_Status;
        m_Barrels = data.m_Barrels;
        m_NonReturnValve = data.m_NonReturnValve;
        m_HeadLossCoefficient = data.m_ExitLossCoefficient;
        // Survey and service edits live only in the working copy and come back as one set, end
        // chainages included. When m_SurveyChanged is not set, the pipe keeps its own lists.
        if (data.m_SurveyChanged && data.m_Working) {
            const CPipe& working = *data.m_Working;
            m_UpstreamChainage = working.m_UpstreamChainage;
            m_DownstreamChainage = working.m_DownstreamChainage;
            m_SurveyChainages = working.m_SurveyChainages;
            m_SurveyLevels = working.m_SurveyLevels;
            m_ServiceChainages = working.m_ServiceChainages;
            m_ServiceLevels = working.m_ServiceLevels;
            m_ServiceHeights = working.m_ServiceHeights;
        }
    }

    // The quantities follow the pipe's type, size and inverts either way. They are worked out on a
    // copy so that a cancelled dialog leaves every stored value (the default end chainages the
    // computation fills in among them) as it was.
    auto copy = CopyForComputation(*this);
    // The copy is made after the block above, so it sees accepted values after OK and the old ones
    // after a cancel. Only the four trench results below are carried back.
    copy->ComputeTrenchQuantitiesForOwnSize();
    m_TrenchVolume = copy->m_TrenchVolume;
    m_TrenchCount = copy->m_TrenchCount;
    m_DeepTrenchLength = copy->m_DeepTrenchLength;
    m_DeepTrenchDepth = copy->m_DeepTrenchDepth;
    return take;
}
