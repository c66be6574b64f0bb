/*
 * Implements a link whose flow is read from a table of head loss against flow kept in the base
 * route. Editing goes from FillDialogData through the dialog to ApplyDialogData, with texts in
 * between. Storing adds an own part behind the route record, and AddToHydraulicModel lends the
 * table to the unsteady model. The no-flow level is the route's m_CrestLevel, so code that changes
 * the crest changes that level.
 */
#include "model/PlanViewAccess.h"
#include "overflow/HydroBrake.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/UnsteadyNetworkData.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kDefaultCoefficients[kHydroBrakeCoefficientCount] = {
    0.326, 0.164, 1.539, 1.258, 2.523, 0.845, -0.173210142, 0.533140816};

// Files of this version and older hold no no-flow level.
constexpr double kNoFlowLevelAfter = 2009.07;

} // namespace

float HydroBrakeFlowAtHead(std::span<const float> headLosses, std::span<const float> flows, float head)
{
    // Only complete pairs count: five heads with four flows use four rows. With heads 1 and 2 and
    // flows 10 and 20, a head of 1.5 gives 15.
    const int count = static_cast<int>(std::min(headLosses.size(), flows.size()));
    return InterpolateTable(head, headLosses.data(), flows.data(), count);
}

// The base constructor has already run, so the kind and name set here are the ones that stay. The
// global flag is cleared for each object built, including one made by MakeWorkingCopy.
CHydroBrake::CHydroBrake()
{
    m_Kind = kKindHydroBrake;
    m_Name.clear();
    SetDefaultCoefficients();
    m_CrestLevel = kHydroBrakeUnsetLevel;
    g_BasicModelAvailable = 0;
}

CHydroBrake::CHydroBrake(CDC* dc, CPoint point) : CPump(dc, point)
{
    m_Kind = kKindHydroBrake;
    m_Name.clear();
    SetDefaultCoefficients();
    m_CrestLevel = kHydroBrakeUnsetLevel;
    g_BasicModelAvailable = 0;
}

CHydroBrake::~CHydroBrake() = default;

void CHydroBrake::SetDefaultCoefficients()
{
    std::copy(std::begin(kDefaultCoefficients), std::end(kDefaultCoefficients), m_Coefficients);
}

void CHydroBrake::Serialize(CArchive& ar)
{
    // The route's version is called by name, so a Serialize belonging to CPump is not run and adds
    // nothing to this record.
    COverflowRoute::Serialize(ar);
    SerializeOwnPart(ar);
}

void CHydroBrake::SerializeOwnPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (double c : m_Coefficients) ar << c;
        ar << m_StoredTexts[0] << m_StoredTexts[1] << m_CrestLevel;
        return;
    }
    // The reads must follow the order of the writes above, as the record carries no field names in
    // this part.
    for (double& c : m_Coefficients) c = ar.ReadDouble();
    m_StoredTexts[0] = ar.ReadString();
    m_StoredTexts[1] = ar.ReadString();
    // Reading a level that an older file does not hold would consume the start of whatever follows
    // and shift the rest of the load.
    if (VersionNumber(g_FileVersion) > kNoFlowLevelAfter) m_CrestLevel = ar.ReadFloat();
    else m_CrestLevel = kHydroBrakeUnsetLevel;
}

// A null source changes nothing. The table and the crest level have no line here because they are
// route fields, left to the base copies. CopyPlacement comes last so that its values stand.
void CHydroBrake::CopyHydroBrakeData(const CHydroBrake* source)
{
    if (!source) return;
    CopyRouteData(source);
    m_StoredTexts[0] = source->m_StoredTexts[0];
    m_StoredTexts[1] = source->m_StoredTexts[1];
    std::copy(std::begin(source->m_Coefficients), std::end(source->m_Coefficients), m_Coefficients);
    CopyPlacement(*source);
}

std::unique_ptr<cadshape> CHydroBrake::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CHydroBrake>();
    copy->CopyHydroBrakeData(this);
    return copy;
}

void CHydroBrake::ValidateData()
{
    // The no-flow level is not required, so an element still at the unset level can be complete.
    m_DataComplete = (m_UpstreamNode && m_DownstreamNode && GetTableCount() > 0) ? 1 : 0;
}

float CHydroBrake::FlowAtHead(float head) const
{
    return HydroBrakeFlowAtHead(GetTableLevels(), GetTableFlows(), head);
}

void CHydroBrake::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // The link record comes first because the structure record refers to it by index.
    const int linkIndex = AddOwnLinkRecord(data, counters);
    UnsteadyStructureRecord& structure = AddStructureRecord(
        data, counters, linkIndex, ModelNodeOfEnd(m_UpstreamNode, false), ModelNodeOfEnd(m_DownstreamNode, false));
    const std::span<const float> heads = GetTableLevels(), flows = GetTableFlows();
    structure.m_StructureKind = 16;
    structure.m_TableCount = static_cast<std::int32_t>(heads.size());
    // The model gets pointers into this element's table, not a copy. The table must stay alive and
    // unchanged while the model data are in use, and needs at least as many flows as heads, since
    // the count comes from the heads.
    structure.m_TableFlows = flows.data();
    structure.m_TableHeads = heads.data();
    structure.m_CrestHeight = m_CrestLevel;
}

// ---------------------------------------------------------------------------------------------
// Editing

void CHydroBrake::FillDialogData(CHydroBrakeDlgData& data) const
{
    data.m_Name = m_Name;
    // The unset level of -9999 shows as blank, while a level of 0 is above the limit and shows as
    // 0.
    data.m_NoFlowLevel = m_CrestLevel > -999.0f ? Format("%g", m_CrestLevel) : std::string();
    const std::span<const float> heads = GetTableLevels(), flows = GetTableFlows();
    // The dialog's arrays have a fixed size, so 120 rows in the table would fill 100 here.
    const std::size_t rows = std::min<std::size_t>(heads.size(), kHydroBrakeDialogRows);
    for (std::size_t i = 0; i < rows; ++i) {
        data.m_HeadLosses[i] = Format("%g", heads[i]);
        data.m_Flows[i] = Format("%g", flows[i]);
    }
}

void CHydroBrake::ApplyDialogData(const CHydroBrakeDlgData& data)
{
    SetName(data.m_Name);
    // The text must have been checked before: atof gives 0 for a blank or unreadable one. Both
    // inverts follow the level so that the three stay equal.
    m_CrestLevel = static_cast<float>(std::atof(data.m_NoFlowLevel.c_str()));
    m_UpstreamInvert = m_CrestLevel;
    m_DownstreamInvert = m_CrestLevel;
    std::vector<float> heads, flows;
    for (int i = 0; i < kHydroBrakeDialogRows; ++i) {
        // A row with a head of 0.5 and a blank flow is dropped and later rows close up, which
        // keeps the two columns the same length.
        if (data.m_HeadLosses[i].empty() || data.m_Flows[i].empty()) continue;
        heads.push_back(static_cast<float>(std::atof(data.m_HeadLosses[i].c_str())));
        flows.push_back(static_cast<float>(std::atof(data.m_Flows[i].c_str())));
    }
    SetTable(std::move(heads), std::move(flows));
}

bool CHydroBrake::EditData(CPluvixView* view)
{
    auto data = std::make_unique<CHydroBrakeDlgData>();
    FillDialogData(*data);
    if (DialogService().RunDialog("CHydroBrakeDlg", *data) != IDOK || !data->m_Changed) return false;
    // The step is recorded while the element still holds its old values; after ApplyDialogData
    // they would be gone.
    RecordDataChangeStep(view, this);
    ApplyDialogData(*data);
    return true;
}
