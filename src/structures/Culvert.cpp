/*
 * Finds how a road culvert passes its inflow through the barrels and over the road, and carries
 * its overtopping table through files, copies and the property sheet. In the basic run
 * PassFlowToOutlet must come first at a step, because it leaves the inflow in m_Inflow;
 * ComputeWaterLevel then gets the tailwater from the outgoing link, lets SolveHeadwater balance
 * barrel and road flow through two callbacks, and writes the result into the step's series. For
 * the unsteady run AddToHydraulicModel turns the same fields into node, link and structure records
 * instead. Editing runs as a loop in EditData: FillSheetData makes texts, the dialog changes them
 * and ApplySheetData reads them back.
 */
#include "structures/Culvert.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/PlanViewAccess.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

IMPLEMENT_SERIAL(CCulvert, CDetentionBasin, 0)

namespace {

// The largest overtopping table a record may announce; a larger count marks a damaged record.
constexpr std::int64_t kMaxOvertoppingRows = 1'000'000;

// Files up to this version hold no culvert part after the basin's record.
constexpr double kLastVersionWithoutCulvertPart = 2004.29;

constexpr const char* kDrownedMessage =
    "Culvert and road totally submerged.  Weir flow over the road is drowned by downstream water level.  Culvert "
    "losses are ignored.";

// With no default hydrological model set, the run counts as not rational and PassFlowToOutlet
// applies no correction.
bool IsRationalMethodRun()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
}

// A series entry at the step, or null when there is no series or no such step.
float* SeriesAt(float* series, int step) { return series && step >= 0 ? series + step : nullptr; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CCulvert::CCulvert()
{
    // The basin's constructor has already run, so these values replace its kind, outlet type and
    // initial storage; calling this earlier is not possible without losing them.
    ApplyCulvertDefaults();
    ++g_CulvertNameCounter;
}

CCulvert::CCulvert(CDC* dc, CPoint point) : CDetentionBasin(dc, point)
{
    ApplyCulvertDefaults();
    // The name takes the counter before it advances: with the counter at 7 the culvert becomes
    // "Cul7" and the next drawn one can take 8.
    SetName(Format("Cul%d", g_CulvertNameCounter));
    ++g_CulvertNameCounter;
}

CCulvert::~CCulvert() = default;

// Shared by both constructors so that a drawn culvert and one about to be filled from a file or a
// copy start from the same state. Fields not set here keep what the basin's constructor gave them.
void CCulvert::ApplyCulvertDefaults()
{
    m_Kind = kKindCulvert;
    m_OutletType = kOutletCircularCulvert;
    m_OvertoppingMode = kOvertoppingWeir;
    m_OvertoppingLevels.clear();
    m_OvertoppingFlows.clear();
    m_InitialStorage = 0.0f;
    m_EntryLoss = 0.5f;
}

// ---------------------------------------------------------------------------------------------
// The record: the basin's, then the table count, the mode and the rows.

void CCulvert::Serialize(CArchive& ar)
{
    // The basin's part must stay first in both directions, since the culvert's values follow it in
    // the stream without any marker between them.
    CDetentionBasin::Serialize(ar);
    if (ar.IsStoring())
        WriteCulvertPart(ar);
    else
        ReadCulvertPart(ar);
}

void CCulvert::WriteCulvertPart(CArchive& ar)
{
    // The two vectors are public and may differ in length, so only complete level-flow pairs are
    // written and the count matches the rows that follow.
    const std::size_t rows = std::min(m_OvertoppingLevels.size(), m_OvertoppingFlows.size());
    ar << static_cast<std::int32_t>(rows) << m_OvertoppingMode;
    for (std::size_t i = 0; i < rows; ++i) ar << m_OvertoppingLevels[i] << m_OvertoppingFlows[i];
}

void CCulvert::ReadCulvertPart(CArchive& ar)
{
    // Returning before any read leaves the stream where the next object begins; an older file has
    // no count or mode here, and reading them would consume that object's data. The mode and table
    // then keep their constructed values.
    if (!(VersionNumber(g_FileVersion) > kLastVersionWithoutCulvertPart)) return;
    const std::int64_t count = ar.ReadInt();
    const int mode = ar.ReadInt();
    // The count is tested before anything is stored or sized, so a damaged record raises an
    // archive error rather than a huge allocation, and the culvert's mode is still unchanged at
    // that point.
    if (count < 0 || count > kMaxOvertoppingRows)
        ar.ThrowError(CArchiveException::generic,
                      Format("culvert %s: its overtopping table holds %lld rows", m_Name.c_str(),
                             static_cast<long long>(count)));
    m_OvertoppingMode = mode;
    if (count == 0) return;
    // Each row takes two floats, 8 bytes, so 100 rows stand for 800 bytes of the record. The check
    // comes before the vectors are sized.
    ar.CheckCount(static_cast<std::uint64_t>(count), 2 * sizeof(float));
    const auto rows = static_cast<std::size_t>(count);
    m_OvertoppingLevels.assign(rows, 0.0f);
    m_OvertoppingFlows.assign(rows, 0.0f);
    for (std::size_t i = 0; i < rows; ++i) {
        m_OvertoppingLevels[i] = ar.ReadFloat();
        m_OvertoppingFlows[i] = ar.ReadFloat();
    }
}

// ---------------------------------------------------------------------------------------------
// Copies

void CCulvert::CopyStructureData(const CDetentionBasin* source)
{
    // A null source or a copy onto itself leaves the culvert as it is.
    if (!source || source == this) return;
    CDetentionBasin::CopyStructureData(source);
    // The source may be a plain basin, which has no overtopping data; the culvert then takes the
    // basin's fields and keeps its own mode and table.
    if (const auto* culvert = dynamic_cast<const CCulvert*>(source)) {
        m_OvertoppingMode = culvert->m_OvertoppingMode;
        m_OvertoppingLevels = culvert->m_OvertoppingLevels;
        m_OvertoppingFlows = culvert->m_OvertoppingFlows;
    }
}

std::unique_ptr<cadshape> CCulvert::MakeWorkingCopy(int) const
{
    // The copy goes through the default constructor, so making one also advances
    // g_CulvertNameCounter. Numbers of drawn culverts can therefore have gaps.
    auto copy = std::make_unique<CCulvert>();
    copy->CopyStructureData(this);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Completeness and rows

void CCulvert::ValidateData()
{
    // The roughness is picked by the same rule as in FillSheetData and ApplySheetData: formula 1
    // uses n, formula 2 uses C, and any other value uses k. A new formula has to be added in all
    // three places. Zero counts as given; a negative value such as -1 makes the data incomplete.
    float roughness = m_OutletRoughnessK;
    if (g_FrictionFormula == 1) roughness = m_OutletManningN;
    if (g_FrictionFormula == 2) roughness = m_OutletChezyC;
    m_DataComplete = m_OutgoingLink && !(roughness < 0.0f) ? 1 : 0;
}

void CCulvert::FormatDataRowWithId(std::string&) {}

// ---------------------------------------------------------------------------------------------
// Runs

void CCulvert::PassFlowToOutlet(float& flow, double extraFlow, int step, int)
{
    const float total = static_cast<float>(flow + extraFlow);
    // Stored before the link is tested, so ComputeWaterLevel has the step's inflow even for a
    // culvert without an outgoing link.
    m_Inflow = total;
    m_HandedOverFlow = flow;
    if (!m_OutgoingLink) return;
    float q = total < 0.001f ? 0.0f : total;
    if (IsRationalMethodRun()) {
        // With a flow of 2.0, an extra flow of 0.5 and a correction of 0.3 the link gets 2.2. A
        // total below 0.001 has already become 0, so the correction can push it negative, which
        // the next line turns back to 0.
        q -= m_RationalFlowCorrection;
        if (q < -1e-4f) q = 0.0f;
    }
    if (float* entry = SeriesAt(m_OutgoingLink->m_CurrentSeries, step)) *entry = q;
}

float CCulvert::ComputeRoadOverflow(float h) const
{
    // Written as a negated comparison so that a level that is not a number also gives no flow. It
    // also keeps the base of the power below positive.
    if (!(h > m_HedCrestLevel)) return 0.0f;
    double q = 0.0;
    if (m_OvertoppingMode == kOvertoppingTable) {
        const int rows = static_cast<int>(std::min(m_OvertoppingLevels.size(), m_OvertoppingFlows.size()));
        // A table mode without a table passes nothing over the road.
        if (rows == 0) return 0.0f;
        q = InterpolateTable(h, m_OvertoppingLevels.data(), m_OvertoppingFlows.data(), rows);
    } else {
        // The coefficient is kept as text and converted at each call. With C = 1.7, a 10 m crest
        // and 0.2 m of head the flow is 1.7 × 10 × 0.2^1.5, about 1.52 m³/s.
        const double c = TextToDouble(m_WeirCoefficient);
        q = c * m_HedCrestLength * std::pow(static_cast<double>(h) - m_HedCrestLevel, 1.5);
    }
    // Interpolated table flows can be negative if the table holds such values; the search needs a
    // road flow that never takes water back, so they become 0.
    return q > 0.0 ? static_cast<float>(q) : 0.0f;
}

CCulvert::HeadwaterResult CCulvert::SolveHeadwater(const HeadwaterInput& input,
                                                   const std::function<float(float)>& barrelFlow,
                                                   const std::function<float(float)>& roadFlow)
{
    HeadwaterResult result;
    const float qin = input.inflow;
    const float crest = input.crestLevel;
    // The headwater cannot lie below the barrel invert, nor below the water standing downstream,
    // so the higher of the two bounds the search.
    const float floor = std::max(input.invert, input.tailwater);

    // The barrel flow at the crest level decides the side to search: if it covers the inflow the
    // road stays dry, otherwise water must rise above the crest.
    const float q0 = barrelFlow(crest);
    float s = 0.0f;
    float h = 0.0f;
    float qb = 0.0f;
    float r = 0.0f;
    if (qin <= q0) {
        // The barrels carry the inflow below the crest: search downwards, no flow over the road.
        s = -0.05f;
        h = crest - 0.05f;
        qb = barrelFlow(h);
    } else {
        s = 0.05f;
        h = crest + 0.05f;
        qb = barrelFlow(h);
        r = roadFlow(h);
    }
    // A first step of 5 cm from the crest supplies the slope for the secant. s is the last change
    // of level and dq the change of total flow it caused.
    float dq = qb + r - q0;

    float upper = 9999.0f;
    float lower = -9999.0f;
    float relaxation = 1.0f;
    int reversals = 0;
    int floorCorrections = 0;
    bool first = true;
    bool previousRising = false;
    int pass = 0;
    for (;; ++pass) {
        // The limit ends a search that keeps swinging without settling. The last trial level is
        // still returned, and the caller reports it.
        if (pass >= kMaxHeadwaterPasses) {
            result.passLimitReached = true;
            break;
        }
        // Two levels of equal total flow give no secant: the search cannot improve on this level.
        if (dq == 0.0f) break;
        // The flow still missing is divided by the last slope dq / s. With a crest at 10.0, q0 =
        // 4, an inflow of 6, and qb = 4.1 and r = 0.1 at 10.05, dq is 0.2; s becomes (6 - 4.2) ×
        // 0.05 / 0.2 = 0.45 and the next level is 10.5. Downwards both s and dq are normally
        // negative, so the slope keeps its sign.
        s = (qin - qb - r) * s / dq;
        const bool rising = s > 0.0f;
        // A change of direction means the level overshot. The first one is accepted; from the
        // second on each shrinks later steps, to 0.75, then 0.5625 and so on until the factor is
        // no longer above 0.1. The first pass has no earlier direction to compare with.
        if (!first && rising != previousRising) {
            ++reversals;
            if (reversals > 1 && relaxation > 0.1f) relaxation *= 0.75f;
        }
        previousRising = rising;
        first = false;
        s *= relaxation;
        // A step downwards means the present level is too high, so it becomes the upper bound. If
        // the upper bound already lies below it, the bounds have crossed and the search ends here.
        if (s <= 0.0f) {
            if (upper < h) break;
            upper = h;
            if (h + s < lower) s = lower - h - 0.002f;
        } else {
            if (h < lower) break;
            lower = h;
            // A step past the upper bound is cut to end 2 mm below it: at h = 10.2 with upper =
            // 10.5 and s = 0.6, s becomes 0.298 and the new level 10.498.
            if (h + s > upper) s = upper - h - 0.002f;
        }
        h += s;
        // A level under the floor is lifted to 1 mm above it. A search that keeps being pushed
        // back, as when the inflow needs less head than the tailwater already gives, stops at the
        // eleventh correction.
        if (h < floor) {
            ++floorCorrections;
            h = floor + 0.001f;
            if (floorCorrections > 10) break;
        }
        // The old total has to be taken before qb and r are overwritten, because dq is the change
        // of flow across this step.
        const float previousTotal = qb + r;
        qb = barrelFlow(h);
        r = roadFlow(h);
        dq = qb + r - previousTotal;
        // The step is tested after both flows are evaluated at the new level, so the returned road
        // overflow belongs to the returned level. The negated form also ends the search when s is
        // not a number.
        if (!(std::fabs(s) > 0.001f)) break;
    }
    // Levels reached by stepping are held above the floor, so this chiefly catches a starting
    // level below the tailwater whose flow did not change over the first 5 cm.
    if (h < input.tailwater) {
        h = input.tailwater;
        result.drowned = true;
    }
    result.level = h;
    result.roadOverflow = r;
    return result;
}

int CCulvert::ComputeWaterLevel(int step, double timeStep, int)
{
    const float invert = m_OutletInvert;
    // Without an outgoing link the barrel invert stands in for the tailwater, so the floor of the
    // search becomes the invert itself.
    const float tailwater = m_OutgoingLink ? m_OutgoingLink->ComputeUpstreamLevel(step, static_cast<float>(timeStep))
                                           : invert;
    if (float* entry = SeriesAt(m_SeriesC, step)) *entry = tailwater;

    const float inflow = m_Inflow;
    // With practically no inflow there is nothing to balance, so the search is skipped. The level
    // falls to the invert or the downstream node's water level, whichever is higher, and both flow
    // entries are cleared so that no value from before stays at this step.
    if (inflow < 0.001f) {
        const float level = std::max(invert, DownstreamNodeLevel(step));
        if (float* entry = SeriesAt(m_LevelSeries, step)) *entry = level;
        if (float* entry = SeriesAt(m_CurrentSeries, step)) *entry = 0.0f;
        if (m_OutgoingLink)
            if (float* entry = SeriesAt(m_OutgoingLink->m_CurrentSeries, step)) *entry = 0.0f;
        return 1;
    }

    HeadwaterInput input;
    input.inflow = inflow;
    input.crestLevel = m_HedCrestLevel;
    input.invert = invert;
    input.tailwater = tailwater;
    // The tailwater is captured once and stays fixed for the whole search; only the headwater h
    // varies between trials.
    const HeadwaterResult found = SolveHeadwater(
        input, [&](float h) { return ComputeBarrelFlow(h, tailwater, step); },
        [this](float h) { return ComputeRoadOverflow(h); });
    if (found.passLimitReached)
        ShowMessageOnce(Format("Culvert %s: the headwater did not settle within %d trials; the last trial level is "
                               "used.",
                               m_Name.c_str(), kMaxHeadwaterPasses));
    // The exchange sets the flag and returns its former value in one operation, so the box appears
    // once for all culverts until the flag is cleared, not at each drowned step.
    if (found.drowned && !g_CulvertDrownedMessageShown.exchange(true)) AfxMessageBox(kDrownedMessage, MB_OK);

    if (float* entry = SeriesAt(m_LevelSeries, step)) *entry = found.level;
    if (float* entry = SeriesAt(m_CurrentSeries, step)) *entry = found.roadOverflow;
    m_HighestLevel = std::max(m_HighestLevel, found.level);
    return 1;
}

// The value -9999 lies below real levels, so the std::max in ComputeWaterLevel falls back to the
// invert when no downstream level is known.
float CCulvert::DownstreamNodeLevel(int step) const
{
    const Node* downstream = m_OutgoingLink ? m_OutgoingLink->m_DownstreamNode : nullptr;
    if (const float* entry = downstream ? SeriesAt(downstream->m_LevelSeries, step) : nullptr) return *entry;
    return -9999.0f;
}

// ---------------------------------------------------------------------------------------------
// The unsteady model's records

void CCulvert::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // This calls the node's version directly, not the basin's, because the culvert builds its own
    // structure records. It has to come first, since the node index read next depends on it.
    Node::AddToHydraulicModel(copyIndex, data, counters);
    const int own = m_ModelIndices.node;
    if (own < 0) return;
    UnsteadyNodeRecord& ownNode = data.NodeAt(own);
    const float invert = m_OutletInvert;
    // The node must reach down to the barrels: a node invert of 10.2 with barrels at 10.0 becomes
    // 10.0, while a lower node invert is kept.
    ownNode.m_InvertLevel = std::min(ownNode.m_InvertLevel, invert);

    // The second node, where the outgoing channel starts.
    const int second = counters.nodes;
    UnsteadyNodeRecord& junction = data.NodeAt(second);
    junction.m_NodeType = kUnsteadyJunction;
    // A multi-channel link has several members, so the junction must reach the lowest of their
    // upstream inverts; for other links, or none, the barrel invert is used.
    junction.m_InvertLevel =
        m_OutgoingLink && m_OutgoingLink->m_Kind == kKindMultiChannel ? GetLowestMemberUpstreamInvert(*m_OutgoingLink)
                                                                      : invert;
    junction.m_FullDepth = ownNode.m_FullDepth;
    m_ModelIndices.secondNode = second;
    ++counters.nodes;

    // The barrels.
    const int barrelLinkIndex = counters.links;
    // Links and structures are counted separately, so the link's sub-index is what ties it to its
    // structure record. Each index is taken before its counter advances, and both counters must
    // advance once per structure.
    const int barrelStructureIndex = counters.structures;
    UnsteadyLinkRecord& barrelLink = data.LinkAt(barrelLinkIndex);
    barrelLink.m_LinkType = kUnsteadyStructureLink;
    barrelLink.m_SubIndex = barrelStructureIndex;
    barrelLink.m_UpstreamNode = own;
    barrelLink.m_DownstreamNode = second;
    barrelLink.m_Section.m_FullDepth = 9999.0f;
    barrelLink.m_Setting = 1.0f;
    // The link carries no losses of its own, because entry loss, friction and the exit velocity
    // head all go into the discharge coefficient below and would otherwise count twice.
    barrelLink.m_EntryLoss = barrelLink.m_ExitLoss = barrelLink.m_AverageLoss = 0.0f;
    barrelLink.m_FlapGate = 0;
    m_ModelIndices.link = barrelLinkIndex;
    ++counters.links;

    UnsteadyStructureRecord& barrels = data.StructureAt(barrelStructureIndex);
    double radius = 0.0;
    if (m_OutletType == kOutletCircularCulvert) {
        const float d = m_OutletSize / 1000.0f;
        barrels.m_StructureKind = 4;
        barrels.m_Diameter = d;
        barrelLink.m_Section.m_FullDepth = d;
        barrelLink.m_Section.m_FullArea = 3.14159f * d * d / 4.0f;
        ownNode.m_PondedArea = d * d;
        // The hydraulic radius of a full circle is a quarter of its diameter: a 1200 mm barrel
        // gives d = 1.2 and a radius of 0.3 m.
        radius = d / 4.0;
    } else {
        const double b = m_OutletSize;
        const double ht = m_OutletHeight;
        barrels.m_StructureKind = 5;
        barrels.m_Height = m_OutletHeight;
        barrels.m_Width = m_OutletSize;
        ownNode.m_PondedArea = m_OutletSize * m_OutletSize;
        // Full area over full perimeter: a box 2 m wide and 1 m high gives 2 / 6, about 0.333 m.
        // The test avoids a division by zero for a box without dimensions.
        radius = b + ht > 0.0 ? b * ht / (2.0 * (b + ht)) : 0.0;
    }
    barrels.m_Barrels = m_ConduitCount;
    // The entrance relation reads the barrel slope in % from the length field.
    barrels.m_BarrelLength = std::clamp(std::isnan(m_OutletSlope) ? 2.5f : m_OutletSlope, 2.5f, 36.1f);
    barrels.m_CrestHeight = 0.0f;
    // Manning's n of the barrels; under the third formula without an n the coefficient gives the
    // equivalent n (C = R^(1/6) / n), and without either the barrels are taken as smooth.
    double n = m_OutletManningN;
    // The negated test catches both a negative n and one that is not a number. With C = 50 and a
    // radius of 0.3 m, n becomes 0.3^(1/6) / 50, about 0.0164.
    if (!(n >= 0.0)) n = m_OutletChezyC > 0.0f && radius > 0.0 ? std::pow(radius, 1.0 / 6.0) / m_OutletChezyC : 0.0;
    // Manning friction as a multiple of the velocity head, where 19.6 is twice the acceleration of
    // gravity. For a 20 m barrel with n = 0.013 and a radius of 0.3 m it is about 0.33; with an
    // entry loss of 0.5 and 1.0 for the exit the sum is 1.83 and the coefficient 1 / √1.83, about
    // 0.74.
    const double friction = radius > 0.0 ? 19.6 * m_OutletLength * n * n / std::pow(radius, 4.0 / 3.0) : 0.0;
    const double losses = std::max(0.0, friction) + m_EntryLoss + 1.0;
    barrels.m_DischargeCoefficient = static_cast<float>(1.0 / std::sqrt(std::max(losses, 1e-6)));
    m_ModelIndices.structure = barrelStructureIndex;
    ++counters.structures;

    // The road.
    const int roadLinkIndex = counters.links;
    const int roadStructureIndex = counters.structures;
    // The road link joins the same two nodes as the barrels, so both paths share the head
    // difference and their flows add up at the second node.
    UnsteadyLinkRecord& roadLink = data.LinkAt(roadLinkIndex);
    roadLink.m_LinkType = kUnsteadyStructureLink;
    roadLink.m_SubIndex = roadStructureIndex;
    roadLink.m_UpstreamNode = own;
    roadLink.m_DownstreamNode = second;
    roadLink.m_Section.m_FullDepth = 9999.0f;
    roadLink.m_Section.m_Shape = 4;
    roadLink.m_Setting = 1.0f;
    roadLink.m_FlapGate = 0;
    m_ModelIndices.secondLink = roadLinkIndex;
    ++counters.links;

    UnsteadyStructureRecord& road = data.StructureAt(roadStructureIndex);
    if (m_OvertoppingMode == kOvertoppingTable) {
        road.m_StructureKind = 6;
        road.m_TableCount = static_cast<std::int32_t>(std::min(m_OvertoppingLevels.size(), m_OvertoppingFlows.size()));
        // The record points into this culvert's vectors and does not own the rows. The culvert
        // must outlive the record's use, and its table must not be resized or replaced meanwhile.
        road.m_TableHeads = m_OvertoppingLevels.data();
        road.m_TableFlows = m_OvertoppingFlows.data();
    } else {
        road.m_StructureKind = 0;
        road.m_WeirCoefficient = static_cast<float>(TextToDouble(m_WeirCoefficient));
        road.m_SecondWeirCoefficient = 0.0f;
        road.m_EndContractions = 0.0f;
        road.m_WeirLength = m_HedCrestLength;
    }
    // The crest is given as a height above the barrel invert: a crest at 12.0 over an invert at
    // 10.0 gives 2.0.
    road.m_CrestHeight = m_HedCrestLevel - invert;
    ++counters.structures;
}

// ---------------------------------------------------------------------------------------------
// The property sheet

float CCulvert::GetBarrelTop() const
{
    return m_OutletType == kOutletCircularCulvert ? m_OutletInvert + m_OutletSize / 1000.0f
                                                  : m_OutletInvert + m_OutletHeight;
}

bool CCulvert::CrestClearsBarrels(std::string& message) const
{
    const float top = GetBarrelTop();
    // With the top of the barrels at 10.9 a crest at 10.91 passes, since 10.9099 is not above it,
    // while 10.905 is refused. The margin of 0.0099 instead of 0.01 keeps float rounding from
    // refusing an exact 1 cm.
    if (!(top + 0.0099f > m_HedCrestLevel)) return true;
    message = Format("The Crest Level must be at least 0.01m above top of conduit (RL %.3f).", static_cast<double>(top));
    return false;
}

// The arguments must not be the member vectors themselves, because a vector cannot be assigned
// from its own range; ApplySheetData passes local copies for this reason.
void CCulvert::ApplyOvertoppingTable(const std::vector<float>& levels, const std::vector<float>& flows)
{
    const std::size_t rows = std::min(levels.size(), flows.size());
    m_OvertoppingLevels.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(rows));
    m_OvertoppingFlows.assign(flows.begin(), flows.begin() + static_cast<std::ptrdiff_t>(rows));
    // The table is read the other way round, with flows as the argument and levels as the result.
    // Levels 10.0 and 10.2 with flows 0 and 1 put the crest at 10.0. An empty table leaves the
    // crest level unchanged.
    if (rows > 0)
        m_HedCrestLevel = InterpolateTable(0.0f, m_OvertoppingFlows.data(), m_OvertoppingLevels.data(),
                                           static_cast<int>(rows));
}

void CCulvert::FillSheetData(CCulvertSheetData& data) const
{
    // "%G" keeps six significant digits, so 123.4567 is shown as 123.457.
    auto number = [](float value) { return Format("%G", static_cast<double>(value)); };
    data.m_FrictionFormula = g_FrictionFormula;
    data.m_Name = m_Name;
    data.m_Comments = m_Comments;
    // Values that mark a field as not given become empty texts, so the page shows a blank instead
    // of -1. The tests differ by field: a size must be above 0, while a length of 0 is shown.
    data.m_Size = m_OutletSize > 0.0f ? number(m_OutletSize) : std::string();
    data.m_Length = m_OutletLength > -0.001f ? number(m_OutletLength) : std::string();
    data.m_Height = m_OutletHeight > 0.0f ? number(m_OutletHeight) : std::string();
    data.m_Barrels = m_ConduitCount;
    data.m_Shape = m_OutletType;
    const float roughness = g_FrictionFormula == 1 ? m_OutletManningN
                            : g_FrictionFormula == 2 ? m_OutletChezyC
                                                     : m_OutletRoughnessK;
    data.m_Roughness = roughness != -1.0f ? number(roughness) : std::string();
    data.m_Invert = m_OutletInvert != -1.0f && m_OutletInvert > -998.0f ? number(m_OutletInvert) : std::string();
    data.m_Slope = m_OutletSlope != -1.0f ? number(m_OutletSlope) : std::string();
    data.m_EntryLoss = m_EntryLoss != -1.0f ? number(m_EntryLoss) : std::string();
    RouteSpillPageData& page = data.m_Overtopping;
    page.m_Mode = m_OvertoppingMode;
    page.m_Coefficient = m_WeirCoefficient;
    // A negative crest length means the crest was not given, so the level is left blank along with
    // it. EditData relies on the blank length to ask again.
    if (!(m_HedCrestLength < 0.0f)) {
        page.m_CrestLength = number(m_HedCrestLength);
        page.m_CrestLevel = number(m_HedCrestLevel);
    }
    FillTableColumns(m_OvertoppingLevels, m_OvertoppingFlows, page.m_Levels, page.m_Flows);
    page.m_Changed = 0;
}

void CCulvert::ApplySheetData(const CCulvertSheetData& data)
{
    auto value = [](const std::string& text) { return static_cast<float>(TextToDouble(text)); };
    SetName(data.m_Name);
    m_Comments = data.m_Comments;
    m_OutletSize = value(data.m_Size);
    m_OutletLength = value(data.m_Length);
    m_OutletHeight = value(data.m_Height);
    m_ConduitCount = data.m_Barrels;
    m_OutletType = data.m_Shape;
    const float roughness = value(data.m_Roughness);
    if (g_FrictionFormula == 1)
        m_OutletManningN = roughness;
    else if (g_FrictionFormula == 2)
        m_OutletChezyC = roughness;
    else
        m_OutletRoughnessK = roughness;
    m_OutletSlope = value(data.m_Slope);
    m_EntryLoss = value(data.m_EntryLoss);
    const RouteSpillPageData& page = data.m_Overtopping;
    m_OvertoppingMode = page.m_Mode;
    if (m_OvertoppingMode == kOvertoppingTable) {
        // The page shows the rows as "%G" and at most as many as it holds: a table the page did not
        // change is kept as it is, so that its values and rows beyond the page survive other edits.
        std::vector<float> levels = m_OvertoppingLevels, flows = m_OvertoppingFlows;
        // Only a page marked as changed is parsed. The crest level is derived again in either
        // case, so switching to table mode without touching the rows still sets it.
        if (page.m_Changed) ReadTableColumns(page.m_Levels, page.m_Flows, levels, flows);
        ApplyOvertoppingTable(levels, flows);
    } else if (!page.m_Coefficient.empty() && !page.m_CrestLength.empty()) {
        // A crest not given stays not given: the sheet asks for it again.
        m_HedCrestLength = value(page.m_CrestLength);
        m_WeirCoefficient = page.m_Coefficient;
        m_HedCrestLevel = value(page.m_CrestLevel);
    }
    m_OutletInvert = value(data.m_Invert);
}

bool CCulvert::EditData(CPluvixView* view)
{
    bool applied = false;
    int startPage = 0;
    for (;;) {
        // The sheet data is built anew on each round, so a reopened sheet shows the values just
        // applied rather than the texts typed before.
        CCulvertSheetData data;
        FillSheetData(data);
        data.m_StartPage = startPage;
        // A Cancel on a later round leaves earlier accepted changes in place, and the result then
        // still says that something was applied.
        if (DialogService().RunDialog("CCulvertSheet", data) != IDOK) return applied;
        if (data.m_CulvertPageChanged || data.m_Overtopping.m_Changed) {
            // The step holds the culvert as it was before this OK.
            RecordDataChangeStep(view, this);
            ApplySheetData(data);
            applied = true;
        }
        startPage = 1;
        // Table mode takes its crest from the table, so it needs no crest length. This and the
        // weir case with a length are the ones where the clearance over the barrels can be judged.
        if (m_OvertoppingMode == kOvertoppingTable || !data.m_Overtopping.m_CrestLength.empty()) {
            std::string message;
            if (CrestClearsBarrels(message)) return applied;
            AfxMessageBox(message);
        } else if (m_OvertoppingMode != kOvertoppingWeir) {
            return applied;
        }
        // Weir mode without a crest length: the overtopping page again, without a message.
    }
}
