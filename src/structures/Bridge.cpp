#include "structures/Bridge.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/PlanViewAccess.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

IMPLEMENT_SERIAL(CBridge, Node, 0)

namespace {

constexpr double kGravity = 9.8;

// Text fields are numbers where they are used; an empty text reads as 0.
double Number(const std::string& text) { return std::atof(text.c_str()); }

struct SectionGeometry {
    double main = 0.0, lob = 0.0, rob = 0.0;
    double mainPerimeter = 0.0, lobPerimeter = 0.0, robPerimeter = 0.0;
    double topWidth = 0.0;
    double Area() const { return main + lob + rob; }
};

SectionGeometry GeometryAt(const CCrossSection& section, double level)
{
    SectionGeometry g;
    section.ComputeSubsectionGeometry(level, g.main, g.lob, g.rob, g.mainPerimeter, g.lobPerimeter, g.robPerimeter,
                                      g.topWidth);
    return g;
}

double TotalArea(const CCrossSection& section, double level) { return GeometryAt(section, level).Area(); }

// A (A/P)^0.6667 / n of one sub-section; a sub-section without water, perimeter or roughness adds
// nothing.
double SubsectionConveyance(double area, double perimeter, const std::string& n)
{
    const double roughness = Number(n);
    if (!(area > 0.0) || !(perimeter > 0.0) || !(roughness > 0.0)) return 0.0;
    return area * std::pow(area / perimeter, 0.6667) / roughness;
}

// The conveyance of a section: the main channel always, each overbank when it holds water.
double Conveyance(const CCrossSection& section, const SectionGeometry& g)
{
    double k = SubsectionConveyance(g.main, g.mainPerimeter, section.m_MainN);
    if (g.lob > 0.0) k += SubsectionConveyance(g.lob, g.lobPerimeter, section.m_LOBn);
    if (g.rob > 0.0) k += SubsectionConveyance(g.rob, g.robPerimeter, section.m_ROBn);
    return k;
}

// Σ K³/A² over the strips against K³/A² of the whole section.
double EnergyCoefficient(const CCrossSection& section, double level, double area, double conveyance, double minArea)
{
    if (!(area > minArea) || !(conveyance > 0.0)) return 1.0;
    return section.ComputeStripEnergySum(level) / (conveyance * conveyance * conveyance / (area * area));
}

// The rows a J^b × c M^d of the pier coefficient, by pier type; types 4 and 5 share a row.
struct PierRow {
    double a, b, c, d;
};
constexpr PierRow kPierRows[CBridge::kPierTypeCount] = {
    {13.577, 1.233, 1.053, 0.744},   // "H H H H H"
    {11.372, 1.263, 1.044, 0.668},   // "Five square"
    {6.425, 1.195, 1.042, 0.591},    // "Five circular"
    {5.397, 1.199, 1.04, 0.56},      // "Two square"
    {3.964, 1.155, 1.035, 0.517},    // "Two circular"
    {3.964, 1.155, 1.035, 0.517},    // "Square end dumbell"
    {3.216, 1.155, 1.033, 0.477},    // "Round end dumbell"
    {2.951, 1.176, 1.029, 0.436},    // "Round end rectangular"
    {2.003, 1.165, 1.027, 0.375},    // "Single circular"
};

// A relaxed fixed-point search x ← x + r (f(x) - x): from the second reversal of the sign of
// f(x) - x on, every reversal halves r. Used by the free pressure flow and the critical-flow check.
class RelaxedIteration {
public:
    // Counts the reversal of the difference's sign against the previous pass.
    void NoteDifference(double difference)
    {
        const int sign = difference > 0.0 ? 1 : (difference < 0.0 ? -1 : 0);
        if (m_PreviousSign != 0 && sign != 0 && sign != m_PreviousSign) {
            ++m_Reversals;
            if (m_Reversals >= 2) m_Relaxation /= 2.0;
        }
        if (sign != 0) m_PreviousSign = sign;
    }
    double Relaxation() const { return m_Relaxation; }

private:
    double m_Relaxation = 1.0;
    int m_PreviousSign = 0;
    int m_Reversals = 0;
};

constexpr double kIterationTolerance = 0.001;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CBridge::CBridge()
{
    InitBridgeDefaults();
}

CBridge::CBridge(CDC* dc, CPoint point) : Node(dc, point)
{
    InitBridgeDefaults();
    SetName(Format("B%d", g_BridgeCounter));
    ++g_BridgeCounter;
    g_BasicModelAvailable = 1;
}

// The opening section and the offsets are the bridge's own members; the element base clears
// g_CopiedElement.
CBridge::~CBridge() = default;

void CBridge::InitBridgeDefaults()
{
    m_Kind = kKindBridge;
    ++g_BridgeCounter;
    m_IsNode = 1;
    m_DataComplete = 0;
    SetName("");
    m_PierWidth.clear();
    m_DeckSoffitLevel.clear();
    m_DeckTopLevel.clear();
    m_PierType = 0;
    m_AbutmentType = kAbutmentNone;
    m_OpeningSection = std::make_unique<CCrossSection>();
    m_PierOffsets.clear();
    m_WeirCoefficient = "1.7";
}

void CBridge::SetOpeningSection(std::unique_ptr<CCrossSection> section)
{
    m_OpeningSection = section ? std::move(section) : std::make_unique<CCrossSection>();
}

int CBridge::EffectiveAbutmentType() const
{
    return m_AbutmentType >= kAbutmentNone && m_AbutmentType <= kAbutmentSpillthrough ? m_AbutmentType
                                                                                         : kAbutmentNone;
}

// ---------------------------------------------------------------------------------------------
// Record and copies

void CBridge::Serialize(CArchive& ar)
{
    Node::Serialize(ar);
    m_OpeningSection->Serialize(ar);
    SerializeBridgeData(ar);
}

void CBridge::SerializeBridgeData(CArchive& ar)
{
    if (ar.IsStoring()) {
        const auto count = static_cast<std::int32_t>(m_PierOffsets.size());
        ar << static_cast<std::int32_t>(m_PierType) << count << static_cast<std::int32_t>(m_AbutmentType);
        ar << m_PierWidth << m_DeckSoffitLevel << m_DeckTopLevel;
        for (float x : m_PierOffsets) ar << x;
        ar << m_WeirCoefficient << m_ExpectedMaximumFlow << m_UpstreamLevelAtFlow << m_DownstreamLevelAtFlow;
        return;
    }

    const double version = VersionNumber(g_FileVersion);
    m_PierType = ar.ReadInt();
    const std::int32_t count = ar.ReadInt();
    m_AbutmentType = ar.ReadInt();
    m_PierWidth = ar.ReadString();
    m_DeckSoffitLevel = ar.ReadString();
    m_DeckTopLevel = ar.ReadString();
    if (count < 0) ar.ThrowError(CArchiveException::generic, Format("bridge %s has %d piers", m_Name.c_str(), count));
    ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(float));
    std::vector<float> offsets(static_cast<std::size_t>(count));
    for (float& x : offsets) x = ar.ReadFloat();
    m_PierOffsets = std::move(offsets);
    if (version > 1.28) m_WeirCoefficient = ar.ReadString();
    if (version > 2006.04) {
        m_ExpectedMaximumFlow = ar.ReadString();
        if (version > 2006.06) {
            m_UpstreamLevelAtFlow = ar.ReadString();
            m_DownstreamLevelAtFlow = ar.ReadString();
        } else {
            // Files between these two formats hold one more text here, which no longer has a use.
            ar.ReadString();
        }
    }
}

void CBridge::CopyStructureData(const CBridge* source)
{
    if (!source || source == this) return;
    CopyNodeData(source);
    m_PierType = source->m_PierType;
    m_AbutmentType = source->m_AbutmentType;
    m_PierWidth = source->m_PierWidth;
    m_DeckSoffitLevel = source->m_DeckSoffitLevel;
    m_DeckTopLevel = source->m_DeckTopLevel;
    m_OpeningSection = std::make_unique<CCrossSection>(*source->m_OpeningSection);
    m_PierOffsets = source->m_PierOffsets;
    m_WeirCoefficient = source->m_WeirCoefficient;
    m_ExpectedMaximumFlow = source->m_ExpectedMaximumFlow;
    m_UpstreamLevelAtFlow = source->m_UpstreamLevelAtFlow;
    m_DownstreamLevelAtFlow = source->m_DownstreamLevelAtFlow;
}

std::unique_ptr<cadshape> CBridge::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CBridge>();
    copy->CopyStructureData(this);
    return copy;
}

void CBridge::FormatDataRowWithId(std::string&) {}

// ---------------------------------------------------------------------------------------------
// Runs

CCrossSection* CBridge::GetApproachSection() const
{
    if (m_IncomingLinks.IsEmpty()) return nullptr;
    const auto* channel = dynamic_cast<const CIrregularChannel*>(m_IncomingLinks.GetHead());
    if (!channel || channel->GetSectionCount() == 0) return nullptr;
    return channel->GetSection(channel->GetSectionCount() - 1);
}

CCrossSection* CBridge::GetDownstreamSection() const
{
    const auto* channel = dynamic_cast<const CIrregularChannel*>(m_OutgoingLink);
    if (!channel || channel->GetSectionCount() == 0) return nullptr;
    return channel->GetSection(0);
}


void CBridge::PassFlowToOutlet(float& flow, double extraFlow, int step, int)
{
    CConveyance* link = m_OutgoingLink;
    if (!link) return;
    float q = static_cast<float>(flow + extraFlow);
    if (q < 0.001f) q = 0.0f;
    if (g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4) {
        q -= m_RationalFlowCorrection;
        if (q < -1e-4f) q = 0.0f;
    }
    if (link->m_CurrentSeries && step >= 0) link->m_CurrentSeries[step] = q;
}

void CBridge::PrepareForRun(CStorm* storm)
{
    m_RationalAccumulator = 0.0f;
    if (!m_IncomingLinks.IsEmpty() && EffectiveAbutmentType() == kAbutmentNone) {
        CConveyance* approach = m_IncomingLinks.GetHead();
        // A prismatic channel makes its sections in its own preparation.
        if (approach && approach->m_Kind == kKindChannel) approach->PrepareForRun(storm);
        if (const CCrossSection* last = GetApproachSection())
            m_OpeningSection = std::make_unique<CCrossSection>(*last);
    }
    m_Connected = 1;
}

void CBridge::StoreLevel(int step, float level)
{
    if (m_LevelSeries && step >= 0) m_LevelSeries[step] = level;
}

void CBridge::StoreTailwater(int step, float level)
{
    if (m_SeriesC && step >= 0) m_SeriesC[step] = level;
}

// ---------------------------------------------------------------------------------------------
// Hydraulics of the basic model

CBridge::VelocityAndAlpha CBridge::ComputeVelocityAndAlpha(const CCrossSection& section, double level, double flow)
{
    const SectionGeometry g = GeometryAt(section, level);
    const double area = g.Area();
    VelocityAndAlpha result;
    // A section without water carries the flow at no velocity of its own.
    result.velocity = area > 1e-4 ? flow / area : 0.0;
    result.alpha = EnergyCoefficient(section, level, area, Conveyance(section, g), 1e-4);
    return result;
}

CBridge::BaseCoefficient CBridge::ComputeBaseCoefficient(double level) const
{
    BaseCoefficient result;
    const CCrossSection* approach = GetApproachSection();
    if (!approach) return result;
    const SectionGeometry ga = GeometryAt(*approach, level);
    const double approachArea = ga.Area();
    const double approachConveyance = Conveyance(*approach, ga);
    result.alpha1 = EnergyCoefficient(*approach, level, approachArea, approachConveyance, 1e-5);

    const int abutment = EffectiveAbutmentType();
    if (abutment == kAbutmentNone) {
        result.m = 1.0;
        result.alpha2 = result.alpha1;
        result.openingArea = approachArea;
        result.kb = 0.0;
        return result;
    }

    const SectionGeometry gn = GeometryAt(*m_OpeningSection, level);
    result.openingArea = gn.Area();
    const double openingConveyance = Conveyance(*m_OpeningSection, gn);
    // An approach without conveyance leaves the whole channel to the opening.
    const double m = approachConveyance > 0.0 ? openingConveyance / approachConveyance : 1.0;
    result.m = std::clamp(m, 0.2, 1.0);
    result.alpha2 = (result.alpha1 - 1.0) * result.m + 1.0;

    const double open = 1.0 - result.m;
    const double wingwall90 = 3.72 * std::pow(open, 1.473);
    const double wingwall30 = 3.46 * std::pow(open, 1.511);
    switch (abutment) {
    case kAbutment90DegreeWingwall: result.kb = wingwall90; break;
    case kAbutment45DegreeWingwall: result.kb = (wingwall30 + wingwall90) / 2.0; break;
    case kAbutment30DegreeWingwall: result.kb = wingwall30; break;
    case kAbutmentSpillthrough: result.kb = 3.5 * std::pow(open, 1.616); break;
    default: result.kb = 0.0; break;
    }
    return result;
}

double CBridge::ComputePierCoefficient(double level, double m, double openingArea) const
{
    if (openingArea < 0.001) return 0.0;
    double depths = 0.0;
    // A pier outside the opening's stations stands in no water.
    for (float x : m_PierOffsets) depths += m_OpeningSection->GetWaterDepthAtOffset(level, x);
    const double blocked = Number(m_PierWidth) * depths / openingArea;
    if (!(blocked > 0.0)) return 0.0;
    const int type = m_PierType >= 0 && m_PierType < kPierTypeCount ? m_PierType : 0;
    const PierRow& row = kPierRows[type];
    return row.a * std::pow(blocked, row.b) * row.c * std::pow(m, row.d);
}

float CBridge::ComputePressureFlowLevel(int step, double flow, const CCrossSection& approach, double tailwater,
                                        bool submergedOnly)
{
    const double soffit = Number(m_DeckSoffitLevel);
    const SectionGeometry g = GeometryAt(*m_OpeningSection, soffit);
    const double openingArea = g.Area();
    const double width = g.topWidth;
    const double netWidth = width - GetPierCount() * Number(m_PierWidth);
    if (!(openingArea > 1e-4) || !(width > 1e-4) || !(netWidth > 1e-4)) {
        // No opening under the deck to pass the flow: the level stays at the tailwater.
        const auto level = static_cast<float>(tailwater);
        StoreLevel(step, level);
        return level;
    }
    const double height = openingArea / width;   // of the equivalent rectangular opening
    const double bed = soffit - height;
    // The depth of the tailwater over the equivalent opening's bed (kept positive so that the
    // orifice relation stays defined for a tailwater below it).
    const double tailDepth = std::max(tailwater - bed, 0.001);
    const double opening2 = 2.0 * kGravity * netWidth * netWidth * height * height;

    double free = -9999.0;
    if (!submergedOnly) {
        double y = tailDepth;
        RelaxedIteration iteration;
        bool settled = false;
        for (int pass = 0; pass < kMaxIterationPasses; ++pass) {
            // The discharge coefficient falls to nothing as the depth nears the opening's height;
            // the ratio is kept just above it so that the coefficient stays positive.
            const double ratio = std::max(y / height - 1.0, 1e-6);
            const double cd = std::min(0.5, 0.52 * std::pow(ratio, 0.108));
            const VelocityAndAlpha va = ComputeVelocityAndAlpha(approach, bed + y, flow);
            const double next = flow * flow / (cd * cd * opening2) + height / 2.0 -
                                va.alpha * va.velocity * va.velocity / (2.0 * kGravity);
            const double difference = next - y;
            if (!std::isfinite(difference)) break;
            free = y + iteration.Relaxation() * difference;
            if (std::fabs(difference) <= kIterationTolerance) {
                settled = true;
                break;
            }
            iteration.NoteDifference(difference);
            y = free;
        }
        if (!settled)
            ShowMessageOnce(Format("The pressure flow under bridge %s did not settle within %d passes; the last "
                                   "estimate of the water level upstream of the bridge is used.",
                                   m_Name.c_str(), kMaxIterationPasses));
    }
    const double submerged =
        tailDepth * (1.0 + 0.945 * std::pow(flow * flow / (0.64 * opening2) / tailDepth, 1.337));
    const auto level = static_cast<float>(bed + std::max(free, submerged));
    StoreLevel(step, level);
    return level;
}

double CBridge::ComputeCriticalLevel(double flow, double tailwater, double m, const CCrossSection& approach)
{
    const double critical = m_OpeningSection->FindCriticalLevel(static_cast<float>(flow));
    const double criticalArea = TotalArea(*m_OpeningSection, critical);
    const double criticalVelocity = criticalArea < 1e-4 ? 0.0 : flow / criticalArea;
    const double factor = 1.0 + 0.276 * std::pow(1.0 - m, 0.535);
    double rise = 0.0;
    RelaxedIteration iteration;
    bool settled = false;
    for (int pass = 0; pass < kMaxIterationPasses; ++pass) {
        const VelocityAndAlpha va = ComputeVelocityAndAlpha(approach, tailwater + rise, flow);
        const double needed = std::max(
            0.0, factor * ((va.alpha - 1.0) * m + 1.0) * criticalVelocity * criticalVelocity / (2.0 * kGravity) -
                     va.alpha * va.velocity * va.velocity / (2.0 * kGravity) + critical - tailwater);
        const double difference = needed - rise;
        if (!std::isfinite(difference)) break;
        iteration.NoteDifference(difference);
        rise += iteration.Relaxation() * difference;
        if (std::fabs(difference) <= kIterationTolerance) {
            settled = true;
            break;
        }
    }
    if (!settled)
        ShowMessageOnce(Format("The critical flow check at bridge %s did not settle within %d passes; the last "
                               "estimate of the water level upstream of the bridge is used.",
                               m_Name.c_str(), kMaxIterationPasses));
    return tailwater + std::max(0.0, rise);
}

int CBridge::ComputeWaterLevel(int step, double timeStep, int)
{
    CConveyance* outgoing = m_OutgoingLink;
    if (!outgoing) return 1;
    const double flow = outgoing->m_CurrentSeries && step >= 0 ? outgoing->m_CurrentSeries[step] : 0.0;
    const float tailwater = outgoing->ComputeUpstreamLevel(step, static_cast<float>(timeStep));
    StoreTailwater(step, tailwater);
    const double t = tailwater;
    const double soffit = Number(m_DeckSoffitLevel);

    float level = tailwater;
    const CCrossSection* approach = GetApproachSection();
    if (!approach) {
        // Without an approach section there is nothing to compute: the level is the tailwater.
    } else if (t > soffit) {
        level = ComputePressureAndOvertoppingLevel(step, flow, t, *approach);
    } else {
        level = static_cast<float>(ComputeFreeSurfaceLevel(flow, t, *approach));
    }
    StoreLevel(step, level);
    // Every branch keeps the peak level up to date.
    m_HighestLevel = std::max(m_HighestLevel, level);
    StoreTailwater(step, tailwater);
    return 1;
}

double CBridge::ComputeFreeSurfaceLevel(double flow, double tailwater, const CCrossSection& approach)
{
    const BaseCoefficient base = ComputeBaseCoefficient(tailwater);
    if (base.openingArea < 1e-4) return tailwater;
    const double pier = ComputePierCoefficient(tailwater, base.m, base.openingArea);
    const double velocity = flow / base.openingArea;
    const double head = velocity * velocity / (2.0 * kGravity);
    const double rise = (base.kb + pier) * base.alpha2 * head;

    // The change of velocity head between the downstream and the approach sections; a section that
    // holds no water adds no term.
    const CCrossSection* downstream = GetDownstreamSection();
    const double downstreamArea = downstream ? TotalArea(*downstream, tailwater) : 0.0;
    const double approachArea = TotalArea(approach, tailwater + rise);
    const double downstreamRatio = downstreamArea > 1e-4 ? base.openingArea / downstreamArea : 0.0;
    const double approachRatio = approachArea > 1e-4 ? base.openingArea / approachArea : 0.0;
    const double backwater = tailwater + rise +
                             base.alpha1 * (downstreamRatio * downstreamRatio - approachRatio * approachRatio) * head;

    // The critical-flow level is the least the approach can stand at (it is the tailwater itself
    // while the opening does not choke); a higher backwater level stands above it.
    const double critical = ComputeCriticalLevel(flow, tailwater, base.m, approach);
    return backwater > tailwater ? std::max(backwater, critical) : critical;
}

float CBridge::ComputePressureAndOvertoppingLevel(int step, double flow, double tailwater,
                                                  const CCrossSection& approach)
{
    float level = ComputePressureFlowLevel(step, flow, approach, tailwater, false);
    const double top = Number(m_DeckTopLevel);
    if (top >= level) return level;

    // Part of the flow goes over the deck as over a weir as long as the approach section is wide at
    // the deck's level; the rest passes under the deck as a submerged orifice.
    const double weirLength = GeometryAt(approach, top).topWidth;
    const double coefficient = Number(m_WeirCoefficient);
    auto weirFlow = [&](double upstream) { return coefficient * weirLength * std::pow(upstream - top, 1.5); };
    double overDeck = 0.5 * weirFlow(level);
    if (!std::isfinite(overDeck) || overDeck < 0.0) overDeck = 0.0;
    if (overDeck > flow) overDeck = 0.99 * flow;
    double lo = 0.0;
    double hi = flow;
    int counted = 0;
    // The passes that only halve the flow over the deck end by themselves (the flow falls below
    // 0.005 m³/s); this bound only guards against values that are not numbers.
    constexpr int kMaxAllPasses = 1000;
    for (int pass = 0; pass < kMaxAllPasses; ++pass) {
        level = ComputePressureFlowLevel(step, flow - overDeck, approach, tailwater, true);
        if (level < top) {
            overDeck /= 2.0;
            if (!(overDeck >= 0.005)) {
                level = static_cast<float>(top);
                break;
            }
            continue;
        }
        const double driven = weirFlow(level);
        if (driven > overDeck)
            lo = std::max(lo, overDeck);
        else
            hi = std::min(hi, overDeck);
        if (lo > hi) break;
        double stepSize = driven - overDeck;
        if (overDeck + stepSize > hi)
            stepSize = 0.8 * (hi - overDeck);
        else if (overDeck + stepSize < lo)
            stepSize = 0.8 * (lo - overDeck);
        overDeck += stepSize;
        ++counted;
        if (std::fabs(stepSize) < 0.01 || (overDeck != 0.0 && std::fabs(stepSize / overDeck) < 0.01) ||
            counted >= 40 || !std::isfinite(overDeck))
            break;
    }
    StoreLevel(step, level);
    return level;
}

// ---------------------------------------------------------------------------------------------
// The unsteady models' records

void CBridge::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    Node::AddToHydraulicModel(copyIndex, data, counters);
    const int own = m_ModelIndices.node;
    const CConveyance* outgoing = m_OutgoingLink;
    if (own < 0 || !outgoing) return;
    const double flow = Number(m_ExpectedMaximumFlow);
    if (!(flow > 0.0))
        throw std::invalid_argument(
            Format("bridge %s: expected maximum flow \"%s\"", m_Name.c_str(), m_ExpectedMaximumFlow.c_str()));
    const double upstream = Number(m_UpstreamLevelAtFlow);
    const double downstream = Number(m_DownstreamLevelAtFlow);
    const float fullDepth = data.NodeAt(own).m_FullDepth;

    // The junction downstream of the bridge.
    const int second = counters.nodes;
    UnsteadyNodeRecord& junction = data.NodeAt(second);
    CopyUnsteadyName(junction.m_Name, m_Name);
    junction.m_NodeType = kUnsteadyJunction;
    junction.m_InvertLevel = outgoing->m_UpstreamInvert;
    junction.m_FullDepth = fullDepth;
    m_ModelIndices.secondNode = second;
    ++counters.nodes;

    // The structure link through the opening, from the bridge's node to the junction.
    const int linkIndex = counters.links;
    const int structureIndex = counters.structures;
    const int transectIndex = counters.transects;
    UnsteadyLinkRecord& link = data.SetUpStructureLink(linkIndex, structureIndex, m_Name, own, second);
    CopyUnsteadyName(link.m_ParentName, m_Name);
    link.m_Setting = 1.0f;
    link.m_FlapGate = 0;
    link.m_Section.m_Shape = 22;
    link.m_Section.m_TransectIndex = transectIndex;
    link.m_Section.m_Transect = &data.TransectAt(transectIndex);
    link.m_SourceSection = m_OpeningSection.get();
    m_ModelIndices.link = linkIndex;
    m_ModelIndices.transect = transectIndex;
    ++counters.links;
    ++counters.transects;

    // The head loss is proportional to the velocity squared: h = c Q² through the user's flow and
    // levels, with at least 0.03 m of head loss at that flow.
    UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
    CopyUnsteadyName(structure.m_Name, m_Name);
    structure.m_StructureKind = 12;
    structure.m_BridgeResistance = static_cast<float>(std::max(0.03, upstream - downstream) / (flow * flow));
    structure.m_DesignLevel = static_cast<float>(upstream);
    m_ModelIndices.structure = structureIndex;
    ++counters.structures;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CBridge::EditData(CPluvixView* view)
{
    CBridgeDlgData data;
    auto working = std::make_unique<CCrossSection>(*m_OpeningSection);
    data.m_MainN = working->m_MainN;
    data.m_LOBn = working->m_LOBn;
    data.m_ROBn = working->m_ROBn;
    data.m_LeftBankX = working->m_LeftBankX;
    data.m_RightBankX = working->m_RightBankX;
    data.m_PierType = m_PierType;
    data.m_PierWidth = m_PierWidth;
    data.m_DeckSoffitLevel = m_DeckSoffitLevel;
    data.m_DeckTopLevel = m_DeckTopLevel;
    for (float x : m_PierOffsets) data.m_PierX.push_back(Format("%g", static_cast<double>(x)));
    data.m_AbutmentType = m_AbutmentType;
    data.m_Comments = m_Comments;
    data.m_Name = m_Name;
    data.m_WeirCoefficient = m_WeirCoefficient;
    // Downstream of a prismatic channel only a bridge without abutments fits: the reduced form.
    data.m_FullForm = m_OutgoingLink && m_OutgoingLink->m_Kind == kKindChannel ? 0 : 1;
    data.m_Section = std::move(working);
    data.m_ExpectedMaximumFlow = m_ExpectedMaximumFlow;
    data.m_UpstreamLevel = m_UpstreamLevelAtFlow;
    data.m_DownstreamLevel = m_DownstreamLevelAtFlow;

    if (DialogService().RunDialog("CBridgeDlg", data) != IDOK) return false;
    if (!data.m_LeftOnce && !data.m_FlowPageChanged) return false;
    RecordDataChangeStep(view, this);

    // With abutments the edited section is the opening; without, the bridge keeps its section (the
    // run gives it the approach channel's).
    if (data.m_AbutmentType != kAbutmentNone && data.m_Section) m_OpeningSection = std::move(data.m_Section);
    CCrossSection& section = *m_OpeningSection;
    section.m_MainN = data.m_MainN;
    section.m_LOBn = data.m_LOBn;
    section.m_ROBn = data.m_ROBn;
    section.m_LeftBankX = data.m_LeftBankX;
    section.m_RightBankX = data.m_RightBankX;
    m_PierType = data.m_PierType;
    std::vector<float> offsets;
    offsets.reserve(data.m_PierX.size());
    for (const std::string& x : data.m_PierX) offsets.push_back(static_cast<float>(Number(x)));
    m_PierOffsets = std::move(offsets);
    m_PierWidth = data.m_PierWidth;
    m_DeckSoffitLevel = data.m_DeckSoffitLevel;
    m_DeckTopLevel = data.m_DeckTopLevel;
    m_AbutmentType = data.m_AbutmentType;
    m_Comments = data.m_Comments;
    SetName(data.m_Name.substr(0, 40));
    m_WeirCoefficient = data.m_WeirCoefficient;
    m_ExpectedMaximumFlow = data.m_ExpectedMaximumFlow;
    m_UpstreamLevelAtFlow = data.m_UpstreamLevel;
    m_DownstreamLevelAtFlow = data.m_DownstreamLevel;
    m_DataComplete = 1;
    return true;
}
