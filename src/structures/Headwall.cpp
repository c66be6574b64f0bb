/*
 * Models a pipe entrance that can overflow: it rates how much water the outgoing pipe's barrels
 * take at a given level and shares the arriving flow between them and the first overflow route.
 * PrepareForRun has to come before the flow steps, because it stores the capacity at overflow
 * level that SplitFlow reads. PassFlowToOutlet then puts the flow into the outgoing link's series
 * and peaks, while AddToHydraulicModel describes the entrance to the unsteady model as a junction,
 * a link and a structure. The remaining code saves, copies, validates, lists and edits the
 * headwall's data.
 */
#include "structures/Headwall.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Messages.h"
#include "app/MapTransform.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/ImportRow.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/PlanViewAccess.h"
#include "platform/Archive.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Text.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

IMPLEMENT_SERIAL(CHeadwall, Node, 0)

namespace {

// The first overflow route (kind 5) among the node's outgoing routes and devices; null when none.
CConveyance* FirstOverflowRoute(const Node& node)
{
    for (CConveyance* route : node.m_OutgoingRoutes)
        if (route && route->m_Kind == kKindOverflowRoute) return route;
    return nullptr;
}

// The bisection of the split stops when the levels of its bracket lie this close (m).
constexpr float kSplitLevelTolerance = 0.001f;
// The bisection's steps are bounded (CHeadwall::kMaxSplitSteps): the bracket on the bypass halves
// each step, so in single precision it stops shrinking long before; a route whose spill level jumps
// (a table with a step) would otherwise keep the level bracket open for ever.

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CHeadwall::CHeadwall()
{
    ApplyHeadwallDefaults();
}

CHeadwall::CHeadwall(CDC* dc, CPoint point) : Node(dc, point)
{
    ApplyHeadwallDefaults();
}

CHeadwall::~CHeadwall() = default;

// Shared by both constructors and run after the node part, so these values replace what the node
// set. Each call uses up a name number, working copies included: the first headwall is HW1, the
// next HW2.
void CHeadwall::ApplyHeadwallDefaults()
{
    m_Kind = kKindHeadwall;
    m_IsNode = 1;
    m_EntryLossCoefficient = "0.5";
    m_OnlyPipesIn = 0;   // the node's bolted-down-lid flag: a headwall can always overflow
    SetName(Format("HW%d", g_HeadwallNameCounter));
    ++g_HeadwallNameCounter;
    m_DataComplete = 0;
}

// ---------------------------------------------------------------------------------------------
// Record and copies

void CHeadwall::Serialize(CArchive& ar)
{
    // The node part comes first in both directions. The coefficient follows as text, and reading
    // must take the fields in the order of writing.
    Node::Serialize(ar);
    if (ar.IsStoring())
        ar << m_EntryLossCoefficient;
    else
        ar >> m_EntryLossCoefficient;
}

// Beyond the node data only the entry loss coefficient is copied, so a new data field of the
// headwall must be added here to reach the working copies.
void CHeadwall::CopyStructureData(const CHeadwall* source)
{
    if (!source || source == this) return;
    CopyNodeData(source);
    m_EntryLossCoefficient = source->m_EntryLossCoefficient;
}

std::unique_ptr<cadshape> CHeadwall::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CHeadwall>();
    copy->CopyStructureData(this);
    return copy;
}

// The flag is only ever raised here, so one storm that exceeded the capacity marks the headwall
// whatever the other storms gave. A missing copy makes the cast null and is skipped.
void CHeadwall::MergeWorkingCopyResults(int copyIndex)
{
    Node::MergeWorkingCopyResults(copyIndex);
    const auto* copy = dynamic_cast<const CHeadwall*>(GetWorkingCopy(copyIndex));
    if (copy && copy->m_CapacityExceeded) m_CapacityExceeded = 1;
}

// Tests only that the texts are filled in and an outgoing link exists. The coefficient's value is
// checked later, in AddToHydraulicModel, which throws unless it is above zero.
void CHeadwall::ValidateData()
{
    m_DataComplete = !m_SurfaceLevelText.empty() && !m_EntryLossCoefficient.empty() && m_OutgoingLink ? 1 : 0;
}

float CHeadwall::GetOverflowLevel() const { return static_cast<float>(TextToDouble(m_SurfaceLevelText)); }

// ---------------------------------------------------------------------------------------------
// Inlet control and the split of the arriving flow

float CHeadwall::InletControlCapacity(std::optional<float> level) const
{
    // Without an outgoing pipe there are no barrels to rate, and the capacity is zero rather than
    // unlimited.
    if (!m_OutgoingLink || m_OutgoingLink->m_Kind != kKindPipe) return 0.0f;
    const auto* pipe = dynamic_cast<const CPipe*>(m_OutgoingLink);
    if (!pipe) return 0.0f;

    // A call without a level rates the barrels with the water at the overflow level;
    // SolveFlowSplit's callback passes the trial level instead.
    const float z = level ? *level : GetOverflowLevel();
    const float h = z - pipe->m_UpstreamInvert;
    // The fractional powers have no value below the invert: no water enters the barrels there.
    if (!(h > 0.0f)) return 0.0f;

    const double n = pipe->m_Barrels;
    const CPipeType* type = pipe->GetPipeType();
    // A pipe without a type in the data base keeps its own shape.
    const int shape = type ? type->m_Shape : pipe->m_Shape;
    // The thresholds are compared in single precision, as the pipe keeps its section.
    double q = 0.0;
    if (shape == CPipe::kShapeRectangular) {
        const float b = pipe->m_Width;
        const float d = pipe->m_Height;
        // Up to 1.35 barrel heights the flow follows the head to the power 1.5, above that a
        // flatter curve. One barrel 1 m by 1 m takes 1.7 at 1 m of head and about 3.36 at 2 m (2.2
        // * 2^0.61).
        if (h < 1.35f * d)
            q = 1.7 * n * b * std::pow(static_cast<double>(h), 1.5);
        else
            q = 2.2 * n * b * std::pow(static_cast<double>(h), 0.61) * std::pow(static_cast<double>(d), 0.89);
        return static_cast<float>(q);
    }

    // The diameter is kept in mm and the formulas need metres, as the head is in metres.
    const float d = pipe->m_Diameter / 1000.0f;
    const float fall = pipe->m_UpstreamInvert - pipe->m_DownstreamInvert;
    // A pipe without a length takes the limit its fall points to.
    float s = pipe->m_Length > 0.0f ? fall / pipe->m_Length : (fall > 0.0f ? 0.361f : 0.025f);
    // The negated test also catches a slope that is not a number. Level and adverse pipes are
    // rated at the lower limit.
    if (!(s >= 0.025f)) s = 0.025f;
    if (s >= 0.361f) s = 0.361f;
    // With the slope held between 0.025 and 0.361 this factor stays between about 0.87 and 0.995,
    // so slope changes the result only a little. The high-head formula below does not use it.
    const double f = std::pow(static_cast<double>(s) / 0.4, 0.05);
    const double hd = h;
    const double dd = d;
    // For a 600 mm pipe the first formula holds below 0.48 m of head, the second above 0.72 m and
    // the last between them, both limits included.
    if (h < 0.8f * d)
        q = 1.5 * n * f * std::pow(hd, 1.9) * std::pow(dd, 0.6);
    else if (h > 1.2f * d)
        q = 1.62 * n * std::pow(hd, 0.63) * std::pow(dd, 1.87);
    else
        q = 1.38 * n * f * std::pow(hd, 1.5) * dd;
    return static_cast<float>(q);
}

// Returns the part of the arriving flow that enters the barrels, not the bypass. If the capacity
// at overflow level suffices, all of it enters. Otherwise the water stands higher and spills, and
// the level is solved only when a split is asked for and an overflow route exists; without these
// the barrels get their capacity at overflow level.
float CHeadwall::SplitFlow(float arriving, int split) const
{
    const float capacityAtOverflow = m_InletCapacityAtOverflow;
    if (capacityAtOverflow >= arriving) return arriving;
    CConveyance* route = FirstOverflowRoute(*this);
    if (!split || !route) return InletControlCapacity();
    return SolveFlowSplit(
        arriving, capacityAtOverflow, GetRouteSpillCrestLevel(*route),
        [route](float flow) { return GetRouteSpillLevelForFlow(*route, flow); },
        [this](float level) { return InletControlCapacity(level); }, m_Name);
}

// Bisects on the bypass flow until the barrels and the route together carry the arriving flow at
// one common level. The caller must ensure that arriving exceeds capacityAtOverflow, or the
// bracket starts empty or reversed.
float CHeadwall::SolveFlowSplit(float arriving, float capacityAtOverflow, float crestLevel,
                                const std::function<float(float)>& spillLevelForFlow,
                                const std::function<float(float)>& capacityAtLevel, const std::string& headwallName)
{
    // The barrels take at least their overflow capacity once the water is higher, so the bypass
    // cannot exceed the remainder. With 3 arriving and a capacity of 2 the bracket is 0 to 1 and
    // the first trial is 0.5.
    float upperBypass = arriving - capacityAtOverflow;
    float lowerBypass = 0.0f;
    float lowLevel = crestLevel;
    float highLevel = spillLevelForFlow(upperBypass);
    float bypass = upperBypass / 2.0f;
    // This stays the result when the route's level at the largest bypass is within the tolerance
    // of its crest and no step is taken.
    float culvert = capacityAtOverflow;
    int step = 0;
    for (; step < kMaxSplitSteps && highLevel - lowLevel > kSplitLevelTolerance; ++step) {
        const float level = spillLevelForFlow(bypass);
        const float taken = capacityAtLevel(level);
        // The result is the capacity at the last level tried, so it and the last bypass add up to
        // the arriving flow only approximately.
        culvert = taken;
        // In that example, if the barrels take 2.1 at the level for a bypass of 0.5, only 2.6 of
        // the 3 is carried: 0.5 becomes the lower end and 0.75 the next trial.
        if (arriving >= bypass + taken) {
            // The two outlets at this level carry no more than arrives: the level lies higher.
            lowLevel = level;
            lowerBypass = bypass;
            bypass = (upperBypass + bypass) / 2.0f;
        } else {
            highLevel = level;
            upperBypass = bypass;
            bypass = (lowerBypass + bypass) / 2.0f;
        }
    }
    // The bracket is tested again because it may have closed on the very last step, which needs no
    // message.
    if (step == kMaxSplitSteps && highLevel - lowLevel > kSplitLevelTolerance)
        ShowMessageOnce(Format(kSplitLimitMessage, headwallName.c_str(), kMaxSplitSteps, highLevel - lowLevel, culvert));
    return culvert;
}

// ---------------------------------------------------------------------------------------------
// Runs

void CHeadwall::PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex)
{
    // The extra flow is merged into the caller's flow, which is overwritten below with what is
    // really handed on.
    float q = static_cast<float>(flow + extraFlow);
    // A design sends on down the pipe only what enters the culvert.
    if (g_RunPurpose == 6) q = std::min(q, SplitFlow(q, 1));
    if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4) {
        // The correction is taken off after the split, so the barrels' limit applies to the
        // uncorrected flow.
        q -= m_RationalFlowCorrection;
        if (q < -1e-4f) q = 0.0f;
    }
    // Flows under 0.001, negative ones included, are dropped before the series and the peaks see
    // them.
    if (q < 0.001f) q = 0.0f;
    flow = q;
    if (CConveyance* pipe = m_OutgoingLink) {
        // A negative step means there is no place in the series; the peaks are still updated.
        if (pipe->m_CurrentSeries && step >= 0) pipe->m_CurrentSeries[step] = q;
        pipe->m_RunPeakFlow = std::max(pipe->m_RunPeakFlow, q);
        pipe->m_LargestPeakFlow = std::max(pipe->m_LargestPeakFlow, pipe->m_RunPeakFlow);
        if (pipe->m_PeakFlow && runStormIndex >= 0 && runStormIndex < pipe->m_ResultCount)
            pipe->m_PeakFlow[runStormIndex] = std::max(pipe->m_PeakFlow[runStormIndex], q);
    }
    m_HandedOverFlow = q;
}

// The overflow level is entered as text, so it is converted here once per run for the node's
// numeric surface level. With an overflow at 12.50 and a freeboard of 0.15 the outlet level is
// 12.35, or 12.50 in a design run for the major storms.
void CHeadwall::PrepareForRun(CStorm* storm)
{
    Node::PrepareForRun(storm);
    m_OnlyPipesIn = 0;
    const float overflow = GetOverflowLevel();
    m_SurfaceLevel = overflow;
    m_InletCapacityAtOverflow = InletControlCapacity();
    // The design level: the run's design keeps the freeboard below the overflow, except in a design
    // run for the major storms, which may fill the headwall to its overflow level.
    m_OutletLevel = g_RunPurpose == 6 && g_RunStormSet == 1 ? overflow : overflow - g_MinPitFreeboard;
}

// ---------------------------------------------------------------------------------------------
// The unsteady model's records

void CHeadwall::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // The node's own record must exist first: its index is one end of the link added below, and
    // its depth is copied to the junction.
    Node::AddToHydraulicModel(copyIndex, data, counters);
    const int own = m_ModelIndices.node;
    const auto* pipe = m_OutgoingLink && m_OutgoingLink->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(m_OutgoingLink)
                                                                              : nullptr;
    if (own < 0 || !pipe) return;
    const float k = static_cast<float>(TextToDouble(m_EntryLossCoefficient));
    // The coefficient is divided by under a square root further down, so zero, negative or
    // unreadable values stop here, before any headwall record is added.
    if (!(k > 0.0f))
        throw std::invalid_argument(Format("headwall %s: entry loss coefficient %s", m_Name.c_str(),
                                           m_EntryLossCoefficient.c_str()));
    UnsteadyNodeRecord& ownNode = data.NodeAt(own);

    // The junction at the pipe's entrance.
    const int second = counters.nodes;
    UnsteadyNodeRecord& junction = data.NodeAt(second);
    junction.m_Owner = this;
    CopyUnsteadyName(junction.m_Name, m_Name);
    junction.m_NodeType = kUnsteadyJunction;
    junction.m_FullDepth = ownNode.m_FullDepth;
    junction.m_InvertLevel = pipe->m_UpstreamInvert;
    junction.m_PondedArea = pipe->m_BarrelArea;
    m_ModelIndices.secondNode = second;
    // Each counter is the next free index, so it is raised only after its old value has been used
    // and stored in m_ModelIndices.
    ++counters.nodes;

    // The barrels' entrance, from the headwall's node to the junction.
    const int linkIndex = counters.links;
    const int structureIndex = counters.structures;
    UnsteadyLinkRecord& link = data.SetUpStructureLink(linkIndex, structureIndex, m_Name, own, second);
    link.m_Setting = 1.0f;
    link.m_FlapGate = 0;
    m_ModelIndices.link = linkIndex;
    ++counters.links;

    UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
    CopyUnsteadyName(structure.m_Name, m_Name);
    const bool box = pipe->m_Shape == CPipe::kShapeRectangular;
    if (box) {
        structure.m_StructureKind = 5;
        structure.m_Height = pipe->m_Height;
        structure.m_Width = pipe->m_Width;
    } else {
        structure.m_StructureKind = 4;
        structure.m_Diameter = pipe->m_Diameter / 1000.0f;
    }
    structure.m_Barrels = pipe->m_Barrels;
    // The entrance relation reads the barrel's slope in % from the length field.
    const float fall = pipe->m_UpstreamInvert - pipe->m_DownstreamInvert;
    // The limits are those of InletControlCapacity, in percent instead of a fraction. A 20 m pipe
    // falling 1 m gives 5.
    float slope = pipe->m_Length > 0.0f ? 100.0f * fall / pipe->m_Length : (fall > 0.0f ? 36.1f : 2.5f);
    // std::clamp lets a value that is not a number through, hence the test before it.
    slope = std::clamp(std::isnan(slope) ? 2.5f : slope, 2.5f, 36.1f);
    structure.m_BarrelLength = slope;
    structure.m_CrestHeight = 0.0f;
    // The loss coefficient becomes a discharge coefficient: 0.5 gives about 1.41.
    structure.m_DischargeCoefficient = 1.0f / std::sqrt(k);
    m_ModelIndices.structure = structureIndex;
    ++counters.structures;

    // The headwall's pond: the square of the barrels' span, at least 0.5 m² and at least half the
    // sub-catchment's area in hectares taken as a number.
    const float span = static_cast<float>(pipe->m_Barrels) * (box ? pipe->m_Width : pipe->m_Diameter / 1000.0f);
    // Two 1200 mm barrels span 2.4 m and give 5.76 m²; a single 600 mm barrel gives 0.36 and is
    // raised to 0.5.
    float pondedArea = std::max(span * span, 0.5f);
    if (const auto* catchment = dynamic_cast<const CCatchment*>(m_Catchment))
        pondedArea = std::max(pondedArea, 0.5f * catchment->m_Area);
    ownNode.m_PondedArea = pondedArea;
}

// ---------------------------------------------------------------------------------------------
// Rows

void CHeadwall::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    WriteNodeShapefileRecord(shapes, attributes, recordIndex, m_EntryLossCoefficient);
}

void CHeadwall::FormatDataRow(std::string& text)
{
    // DrawingToMap converts its arguments in place, so copies keep the node's drawing position
    // unchanged.
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    text = Format("%s\tHeadwall\t\t\t\t\t\t%s\t%s\t%g", m_Name.c_str(), m_EntryLossCoefficient.c_str(),
                  m_SurfaceLevelText.c_str(), static_cast<double>(m_BaseFlow));
    text += Format("\t\t%.3lf\t%.3lf", x, y);
    text += "\r\n";
}

void CHeadwall::FormatDataRowWithId(std::string& text)
{
    // The old pit data format has other columns and no id, so FormatDataRow writes the whole row.
    if (g_PitDataFormat == 0) {
        FormatDataRow(text);
        return;
    }
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    // The tabs fix the cells: the coefficient lands in the sixth, where ValidateImportRow looks
    // for it. Adding or removing a tab here breaks that match.
    text = Format("%s\tHeadwall\t\t\t\t%s\t%s\t\t%g", m_Name.c_str(), m_EntryLossCoefficient.c_str(),
                  m_SurfaceLevelText.c_str(), static_cast<double>(m_BaseFlow));
    text += Format("\t\t%.3lf\t%.3lf\t\t%d", x, y, m_Id);
    text += "\r\n";
}

void CHeadwall::FormatResultsRow(std::string& text, int checkLayout)
{
    // Storms count from 0, so with three storms this reads entry 3, the one after the last
    // storm's; a single storm uses entry 0.
    const int entry = g_RunStormCount > 1 ? g_RunStormCount : 0;
    std::string limit = m_CapacityExceeded ? "Headwall height/system capacity" : "None";
    std::string bypassText;
    if (const CConveyance* route = FirstOverflowRoute(*this)) {
        // A route without results for this entry shows a bypass of 0.000, whereas no route at all
        // leaves the cell empty.
        const float bypass = route->m_PeakFlow && entry < route->m_ResultCount ? route->m_PeakFlow[entry] : 0.0f;
        bypassText = Format("%.3f", static_cast<double>(bypass));
        if (bypass > 0.001f) limit = "Headwall height/system capacity";
    }
    const double overflow = GetOverflowLevel();
    if (checkLayout) {
        text = Format("%s\t%.2f\t%.3f\t\t%.2f\t%s\r\n", m_Name.c_str(), static_cast<double>(m_CheckLevel),
                      static_cast<double>(m_LargestFlow), overflow - m_CheckLevel, bypassText.c_str());
        return;
    }
    const auto index = static_cast<std::size_t>(entry);
    // Falls back to the node's overall highest level when the per-storm list is too short.
    const float peakLevel = index < m_HighestLevelPerStorm.size() ? m_HighestLevelPerStorm[index] : m_HighestLevel;
    text = Format("%s\t%.2f\t\t%.3f\t\t%.2f\t%s\t%s\r\n", m_Name.c_str(), static_cast<double>(peakLevel),
                  static_cast<double>(m_LargestFlow), overflow - peakLevel, bypassText.c_str(), limit.c_str());
}

// ---------------------------------------------------------------------------------------------
// Imported rows

bool CHeadwall::ValidateImportRow(const ImportRow& row, std::string& report)
{
    if (!ValidateImportedNode(row, report)) return false;
    report = Format("%s Headwall", row.Cell(0).c_str());
    // The entry loss coefficient is the sixth cell of the headwall's row.
    constexpr int kEntryLossCell = 5;
    const std::string& value = row.Cell(kEntryLossCell);
    bool ok = true;
    // An empty coefficient is accepted. A rejected one is set between question marks in the
    // report, and the row then counts as unusable.
    if (!value.empty() && !CheckNumberInRange(value, nullptr, "0", "5.0", true, false)) {
        report += "\t?? " + value + " ??";
        ok = false;
    }
    report += "\r\n";
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CHeadwall::EditData(CPluvixView* view)
{
    CHeadwallDlgData data;
    data.m_Headwall = this;
    data.m_Name = m_Name;
    data.m_Comments = m_Comments;
    data.m_EntryLossCoefficient = m_EntryLossCoefficient;
    data.m_OverflowLevel = m_SurfaceLevelText;
    // The dialog works on its own data, so cancelling or changing nothing leaves the headwall
    // untouched.
    if (DialogService().RunDialog("CHeadwallDlg", data) != IDOK || !data.m_Changed) return false;
    // The step is recorded while the headwall still holds its old values, so it must stay ahead of
    // the assignments.
    RecordDataChangeStep(view, this);
    m_Comments = data.m_Comments;
    m_EntryLossCoefficient = data.m_EntryLossCoefficient;
    m_SurfaceLevelText = data.m_OverflowLevel;
    // Names are cut to their first 40 characters.
    SetName(data.m_Name.substr(0, 40));
    return true;
}
