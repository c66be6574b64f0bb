/*
 * Turns typed level and flow rows into a framed pump table, reads flows back from it, measures the
 * plan distance to a link with one bend, and writes the pump into the unsteady network data.
 * Dialog texts pass through BuildPumpTable and SetTable into the route's spill arrays; the dialog,
 * the flow lookup and the export to the network data read them back through accessors that clip
 * both arrays to one length. The export hands over pointers into those arrays instead of copies,
 * so the table must stay unchanged while the network data is in use.
 */
#include "model/PlanViewAccess.h"
#include "overflow/Pump.h"

#include "app/Numeric.h"
#include "model/Node.h"
#include "platform/Text.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

IMPLEMENT_SERIAL(CPump, COverflowRoute, 0)

namespace {

// Water levels between these two have a table entry on either side, so a lookup interpolates
// instead of running off the table.
constexpr float kBottomLevel = -999.0f;
constexpr float kTopLevel = 9999.0f;
constexpr double kBelowStart = 0.0001;

double Squared(double v) { return v * v; }

} // namespace

// Levels "10.0", "10.5" with flows "0.02", "0.05" give the levels -999, 9.9999, 10, 10.5, 9999 and
// the flows 0, 0, 0.02, 0.05, 0.05. Both outputs are cleared first, so a call without rows also
// wipes what they held.
void BuildPumpTable(std::span<const std::string> levels, std::span<const std::string> flows,
                    std::vector<float>& tableLevels, std::vector<float>& tableFlows)
{
    const std::size_t rows = std::min(levels.size(), flows.size());
    tableLevels.clear();
    tableFlows.clear();
    if (rows == 0) return;
    const std::size_t count = rows + kPumpTableFrameEntries;
    tableLevels.assign(count, 0.0f);
    tableFlows.assign(count, 0.0f);
    for (std::size_t k = 0; k < rows; ++k) {
        tableLevels[k + 2] = static_cast<float>(std::atof(levels[k].c_str()));
        tableFlows[k + 2] = static_cast<float>(std::atof(flows[k].c_str()));
    }
    tableLevels[0] = kBottomLevel;
    tableFlows[0] = 0.0f;
    tableFlows[1] = 0.0f;
    // Reads entry 2, so it has to follow the loop that fills the user's rows.
    tableLevels[1] = static_cast<float>(static_cast<double>(tableLevels[2]) - kBelowStart);
    tableLevels[count - 1] = kTopLevel;
    // Row k sits at k + 2, which puts the last user row at count - 2.
    tableFlows[count - 1] = tableFlows[count - 2];
}

float PumpFlowAtLevel(std::span<const float> tableLevels, std::span<const float> tableFlows, float startLevel,
                      float level)
{
    // Tested ahead of the table: with rows (10, 0.02) and (10.5, 0.05) and a start level of 10,
    // level 10 gives 0 although row 1 holds 0.02, while 10.25 gives 0.035.
    if (level <= startLevel) return 0.0f;
    const int count = static_cast<int>(std::min(tableLevels.size(), tableFlows.size()));
    if (count <= 0) return 0.0f;
    return std::max(0.0f, InterpolateTable(level, tableLevels.data(), tableFlows.data(), count));
}

double SegmentDistanceSquared(double x, double y, double xs, double ys, double xe, double ye)
{
    const double toStart = Squared(x - xs) + Squared(y - ys);
    const double toEnd = Squared(x - xe) + Squared(y - ye);
    const double nearerEnd = std::min(toStart, toEnd);
    // A nearly vertical segment is judged by y alone, because the x test at the end cannot tell
    // where the foot lies when both ends share an x. A segment shrunk to a point also lands here,
    // which keeps the division below from meeting a zero length.
    if (std::fabs(xs - xe) < 0.001) {
        const bool between = !(y < ys && y < ye) && !(y > ys && y > ye);
        return between ? Squared(x - xs) : nearerEnd;
    }
    if (ys == ye) {
        const bool between = !(x < xs && x < xe) && !(x > xs && x > xe);
        return between ? Squared(y - ys) : nearerEnd;
    }
    const double dx = xe - xs, dy = ye - ys;
    // t is the position of the foot along the segment, 0 at the start and 1 at the end. For (5, 3)
    // and the segment (0, 0) to (10, 10), t is 80 / 200 = 0.4, the foot is (4, 4) and the result
    // is 2.
    const double t = ((x - xs) * dx + (y - ys) * dy) / (dx * dx + dy * dy);
    const double fx = xs + t * dx, fy = ys + t * dy;
    const bool between = !(fx < xs && fx < xe) && !(fx > xs && fx > xe);
    return between ? Squared(x - fx) + Squared(y - fy) : nearerEnd;
}

// ---------------------------------------------------------------------------------------------
// Construction

CPump::CPump()
{
    m_Kind = kKindPump;
    m_Name.clear();
    m_SpillMode = 1;
}

CPump::CPump(CDC* dc, CPoint point) : COverflowRoute(dc, point)
{
    m_Kind = kKindPump;
    m_Name.clear();
    m_SpillMode = 1;
}

CPump::~CPump() = default;

// ---------------------------------------------------------------------------------------------
// Copies and validation

std::unique_ptr<cadshape> CPump::MakeWorkingCopy(int) const
{
    // Gives the caller one new pump per call, whatever the count argument says.
    auto copy = std::make_unique<CPump>();
    copy->CopyRouteData(this);
    return copy;
}

void CPump::ValidateData()
{
    m_DataComplete = (m_UpstreamNode && m_DownstreamNode && GetTableCount() > 0) ? 1 : 0;
}

float CPump::DistanceSquaredTo(double x, double y)
{
    // The link is drawn as two legs that meet at its own position. Squares keep the order of
    // distances, so the minimum needs no root; callers must compare the result with a squared
    // tolerance.
    const double toUpstream = SegmentDistanceSquared(x, y, m_X, m_Y, m_StartX, m_StartY);
    const double toDownstream = SegmentDistanceSquared(x, y, m_X, m_Y, m_EndX, m_EndY);
    return static_cast<float>(std::min(toUpstream, toDownstream));
}

// ---------------------------------------------------------------------------------------------
// The pump table

void CPump::SetPumpTable(std::span<const std::string> levels, std::span<const std::string> flows)
{
    std::vector<float> tableLevels, tableFlows;
    // The lists are cut before first() is called, since asking a span for more elements than it
    // has is undefined.
    BuildPumpTable(levels.first(std::min<std::size_t>(levels.size(), kMaxPumpRows)),
                   flows.first(std::min<std::size_t>(flows.size(), kMaxPumpRows)), tableLevels, tableFlows);
    SetTable(std::move(tableLevels), std::move(tableFlows));
}

int CPump::GetUserRowCount() const
{
    // An empty table would come out as -3 without the lower bound.
    return std::max(0, GetTableCount() - kPumpTableFrameEntries);
}

float CPump::FlowAtLevel(float level) const
{
    return PumpFlowAtLevel(GetTableLevels(), GetTableFlows(), m_CrestLevel, level);
}

// Every access to the table goes through these four.
std::span<const float> CPump::GetTableLevels() const
{
    // The span looks into the member vector, so it is void as soon as SetTable replaces the table.
    return std::span<const float>(m_SpillLevels).first(static_cast<std::size_t>(GetTableCount()));
}

std::span<const float> CPump::GetTableFlows() const
{
    return std::span<const float>(m_SpillFlows).first(static_cast<std::size_t>(GetTableCount()));
}

int CPump::GetTableCount() const { return static_cast<int>(std::min(m_SpillLevels.size(), m_SpillFlows.size())); }

void CPump::SetTable(std::vector<float> levels, std::vector<float> flows)
{
    const std::size_t count = std::min(levels.size(), flows.size());
    levels.resize(count);
    flows.resize(count);
    m_SpillLevels = std::move(levels);
    m_SpillFlows = std::move(flows);
}

void CPump::CopyPlacement(const CPump& source)
{
    m_StartX = source.m_StartX;
    m_StartY = source.m_StartY;
    m_EndX = source.m_EndX;
    m_EndY = source.m_EndY;
    m_X = source.m_X;
    m_Y = source.m_Y;
    m_UpstreamInvert = source.m_UpstreamInvert;
    m_DownstreamInvert = source.m_DownstreamInvert;
}

// ---------------------------------------------------------------------------------------------
// Unsteady model

int CPump::ModelNodeOfEnd(const Node* node, bool surfaceOfPit)
{
    if (!node) return -1;
    if (node->m_Kind == kKindPit && !surfaceOfPit) return node->m_ModelIndices.secondNode;
    return node->m_ModelIndices.node;
}

int CPump::AddOwnLinkRecord(UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // The counter is the next free index; it moves on only after the index has been stored. First
    // and last reach link are equal because the link is a single record.
    const int linkIndex = counters.links;
    UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
    CopyUnsteadyName(link.m_Name, m_Name);
    m_ModelIndices.link = linkIndex;
    m_FirstReachLink = linkIndex;
    m_LastReachLink = linkIndex;
    ++counters.links;
    return linkIndex;
}

UnsteadyStructureRecord& CPump::AddStructureRecord(UnsteadyNetworkData& data, UnsteadyModelCounters& counters,
                                                  int linkIndex, int upstreamNode, int downstreamNode)
{
    const int structureIndex = counters.structures;
    data.SetUpStructureLink(linkIndex, structureIndex, m_Name, upstreamNode, downstreamNode);
    UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
    CopyUnsteadyName(structure.m_Name, m_Name);
    m_ModelIndices.structure = structureIndex;
    ++counters.structures;
    return structure;
}

void CPump::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    const int linkIndex = AddOwnLinkRecord(data, counters);
    UnsteadyLinkRecord& link = data.LinkAt(linkIndex);

    // A basin with a high-early-discharge arrangement is pumped from its separate storage node.
    int upstream = ModelNodeOfEnd(m_UpstreamNode, false);
    // Index 0 is a valid node, hence the test for >= 0; otherwise the index found above stands.
    if (const auto* basin = dynamic_cast<const CDetentionBasin*>(m_UpstreamNode))
        if (basin->m_Kind == kKindDetentionBasin && basin->m_HedStorageNodeIndex >= 0)
            upstream = basin->m_HedStorageNodeIndex;
    link.m_UpstreamNode = upstream;
    link.m_DownstreamNode = ModelNodeOfEnd(m_DownstreamNode, false);

    const int pumpIndex = counters.pumps;
    link.m_LinkType = kUnsteadyPumpLink;
    link.m_SubIndex = pumpIndex;
    // The pump record's index is kept in the conduit slot of the model indices.
    m_ModelIndices.conduit = pumpIndex;
    ++counters.pumps;

    const std::span<const float> levels = GetTableLevels(), flows = GetTableFlows();
    const int curveIndex = counters.curves;
    UnsteadyPumpRecord& pump = data.PumpAt(pumpIndex);
    pump.m_CurveIndex = curveIndex;
    // The closing frame entry repeats the last row's flow, so back() is that row's flow and not
    // necessarily the largest in the table.
    pump.m_MaxFlow = flows.empty() ? 0.0f : flows.back();   // m³/s; the engine takes it from the curve

    // The curve reads the pump's own arrays: levels, which the engine turns into depths above the
    // upstream node's invert, and flows.
    UnsteadyCurveRecord& curve = data.CurveAt(curveIndex);
    curve.m_Table.m_TypeCode = CLookupTable::kPumpCurveType0 + 3;
    // These pointers borrow the pump's vectors. Replacing the table or destroying the pump leaves
    // them dangling.
    curve.m_X = levels.data();
    curve.m_Y = flows.data();
    curve.m_PointCount = static_cast<std::int32_t>(levels.size());
    // Curves of other elements may hold lower indices without an owner entry; the gap is filled
    // with null.
    if (data.m_CurveOwners.size() <= static_cast<std::size_t>(curveIndex))
        data.m_CurveOwners.resize(static_cast<std::size_t>(curveIndex) + 1, nullptr);
    data.m_CurveOwners[static_cast<std::size_t>(curveIndex)] = this;
    ++counters.curves;
}

// ---------------------------------------------------------------------------------------------
// Editing

void CPump::FillDialogData(CPumpDlgData& data) const
{
    data.m_Name = m_Name;
    data.m_UpstreamName = m_UpstreamNode ? m_UpstreamNode->m_Name : std::string();
    data.m_DownstreamName = m_DownstreamNode ? m_DownstreamNode->m_Name : std::string();
    // SetTable accepts tables longer than the dialog, so the count is capped to stay inside its
    // eight-row arrays.
    const int rows = std::min(kMaxPumpRows, GetUserRowCount());
    const std::span<const float> levels = GetTableLevels(), flows = GetTableFlows();
    for (int k = 0; k < rows; ++k) {
        data.m_Levels[k] = Format("%g", levels[k + 2]);
        data.m_Flows[k] = Format("%g", flows[k + 2]);
    }
    data.m_RowCount = rows;
}

void CPump::ApplyDialogData(const CPumpDlgData& data)
{
    // The clamp keeps the spans inside the dialog's arrays; a count of 0 stores an empty table.
    const std::size_t rows = static_cast<std::size_t>(std::clamp(data.m_RowCount, 0, kMaxPumpRows));
    SetPumpTable(std::span<const std::string>(data.m_Levels, rows), std::span<const std::string>(data.m_Flows, rows));
    SetName(data.m_Name);
}

bool CPump::EditData(CPluvixView* view)
{
    CPumpDlgData data;
    FillDialogData(data);
    if (DialogService().RunDialog("CPumpDlg", data) != IDOK || !data.m_Changed) return false;
    // Recorded while the pump still holds its old data, so it must stay ahead of ApplyDialogData.
    RecordDataChangeStep(view, this);
    ApplyDialogData(data);
    return true;
}
