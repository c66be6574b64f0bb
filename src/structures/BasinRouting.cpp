// A detention basin in a run: run preparation, the inflow hand-over, the basic model's level-pool
// step, the storage balance after each step of the unsteady models, peaks, the records the basin
// adds to the unsteady model and its results row. Levels m, volumes m³, flows m³/s, steps in
// minutes (a step lasts dt × 60 s).

#include "structures/DetentionBasin.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <cmath>

namespace {

// The engine's link records carry flows in cubic feet, the basin works in cubic metres: the factor
// is about 0.02832, so 100 ft³/s becomes 2.83 m³/s.
constexpr double kCubicFeetToCubicMetres = 0.3048 * 0.3048 * 0.3048;

// Yields null for a missing element, an element without a series or a negative step, so callers
// can write through it after one test. The upper end is not checked: the step must lie inside the
// run's series.
float* SeriesEntry(const cadshape* element, int step)
{
    return element && element->m_CurrentSeries && step >= 0 ? element->m_CurrentSeries + step : nullptr;
}

// A missing link or series reads as zero flow, which lets the balances below add links up without
// testing them first.
float SeriesValue(const cadshape* element, int step)
{
    const float* at = SeriesEntry(element, step);
    return at ? *at : 0.0f;
}

bool RationalMethodIsDefault()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
}

// The flow series an incoming link delivers to its downstream node in the basic model: a route's
// routed outflow, any other link's flow.
const float* DeliveredSeries(const CConveyance* link)
{
    // The kind is tested before the cast. A link marked as a route that turns out to be of another
    // class falls through to its plain flow series.
    if (link->m_Kind == kKindOverflowRoute)
        if (const auto* route = dynamic_cast<const COverflowRoute*>(link)) return route->m_CurrentOutflowSeries;
    return link->m_CurrentSeries;
}

float DeliveredAt(const CConveyance* link, int step)
{
    const float* series = DeliveredSeries(link);
    return series && step >= 0 ? series[step] : 0.0f;
}

// The engine flow (m³/s) of the engine link at a link's downstream or upstream end.
double EngineFlow(const UnsteadyNetworkData& data, const CConveyance* link, bool downstreamEnd)
{
    // A link may stand in the engine as a chain of reaches, so the flow at its end is that of its
    // last or first reach. A negative reach index means there is no such chain and the link's
    // single engine index is used. A link the engine does not hold counts as zero flow.
    int index = downstreamEnd ? link->m_LastReachLink : link->m_FirstReachLink;
    if (index < 0) index = link->m_ModelIndices.link;
    if (index < 0 || static_cast<std::size_t>(index) >= data.m_Links.size()) return 0.0;
    return data.m_Links[static_cast<std::size_t>(index)].m_NewFlow * kCubicFeetToCubicMetres;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Run preparation and hand-over

float CDetentionBasin::GetDerivedOutletInvert() const
{
    const CConveyance* link = m_OutgoingLink;
    // Without an outgoing link the floor of the storage table serves as the invert; without a
    // table as well, the present value is kept.
    if (!link) return GetStorageRowCount() > 0 ? m_StorageLevels[0] : m_OutletInvert;
    float invert = link->m_UpstreamInvert;
    if (m_OutletType == kOutletOrifice) {
        // The centre level is in metres and the diameter in millimetres, hence the 2000 for half
        // of it: a centre at 10.0 with a 300 mm orifice gives 9.85. The pipe's own invert wins if
        // it is higher.
        const float orificeInvert = static_cast<float>(std::atof(m_OrificeCentreLevel.c_str()) -
                                                       std::atof(m_OrificeDiameter.c_str()) / 2000.0);
        invert = std::max(invert, orificeInvert);
    }
    return invert;
}

void CDetentionBasin::PrepareForRun(CStorm* storm)
{
    // The code further down reads the first and last rows of the storage table, so a basin without
    // rows must leave here.
    if (m_Kind == kKindDetentionBasin && GetStorageRowCount() == 0) return;
    Node::PrepareForRun(storm);
    CPipe* pipe = GetOutletPipe();
    if (pipe) m_ConduitCount = pipe->m_Barrels;
    m_Volume = m_InitialStorage;
    m_StepStartVolume = m_Volume;
    m_PreviousInflow = 0.0f;
    m_Inflow = 0.0f;

    if (m_Kind == kKindCulvert) {
        m_SurfaceLevel = m_HedCrestLevel;
        // The roughness height goes from millimetres to feet before the sixth root is taken: 0.3
        // mm is 0.00098 ft, which gives n of about 0.0107.
        if (g_FrictionFormula == 0)
            m_OutletManningN = static_cast<float>(0.034 * std::pow(m_OutletRoughnessK / 25.4 / 12.0, 1.0 / 6.0));
        return;
    }

    // What is stored here is half of the volume the outlet pipe is estimated to hold, whatever the
    // field's name suggests.
    m_ExtraOutletArea = pipe ? 0.5f * pipe->EstimateStoredVolume() : 0.0f;
    m_SurfaceLevel = std::max(m_HedCrestLevel, m_StorageLevels[0]);
    m_SurfaceLevelText = Format("%g", static_cast<double>(m_SurfaceLevel));

    if (m_OutletType == kOutletPitOrSump && pipe) {
        const float depth = m_StorageLevels.back() - m_StorageLevels[0];
        const float capacity = PitSumpInletCapacity(depth);
        const double d = pipe->m_Diameter / 1000.0;
        const double barrels = std::max(1, pipe->m_Barrels);
        // The pit inlet's capacity at full basin depth, spread over the barrels, gives the pipe
        // velocity. The loss factor below then uses up that depth at that velocity: 2 m, 0.5 m³/s
        // and one 600 mm barrel give v = 1.77 m/s and 39.2 / 3.13 + 4 = 16.5. Without a diameter
        // or capacity v is zero, and the test on it avoids the division.
        const double v = d > 0.0 ? capacity / (3.1416 * d * d / 4.0) / barrels : 0.0;
        if (v > 1e-6) m_EntryLoss = static_cast<float>(depth * 2.0 * 9.8 / (v * v) + 4.0);
    }

    m_OutletInvert = GetDerivedOutletInvert();
    if (CConveyance* link = m_OutgoingLink) {
        if (pipe) {
            // An outlet entered shorter than 1.1 m takes the size of the pipe behind it; a longer
            // one keeps its own. Height and roughness come from the pipe in both cases.
            if (m_OutletLength < 1.1f) {
                if (m_OutletType == kOutletRectangularCulvert)
                    m_OutletSize = pipe->m_Width;
                else if (m_OutletType == kOutletCircularCulvert)
                    m_OutletSize = pipe->m_Diameter;
            }
            m_OutletHeight = pipe->m_Height;
            m_OutletRoughnessK = pipe->GetRoughness().k;
        }
        // The slope is in percent: a fall of 1 m over 50 m gives 2. A link of zero length leaves
        // the slope as it was.
        if (link->m_Length > 0.0f)
            m_OutletSlope = 100.0f * (link->m_UpstreamInvert - link->m_DownstreamInvert) / link->m_Length;
    }
    BuildInfiltrationRating();
}

// Hands the step's inflow to the basin ahead of ComputeWaterLevel, and enters the outlet's
// previous flow as a first value for this step. Call it once per step: a second call would move
// the new inflow into m_PreviousInflow and lose the old one.
void CDetentionBasin::PassFlowToOutlet(float& flow, double extraFlow, int step, int)
{
    if (CConveyance* link = m_OutgoingLink) {
        float carried = step > 0 ? SeriesValue(link, step - 1) : 0.0f;
        // Flows of up to 1 l/s in size are not carried forward.
        if (std::fabs(carried) <= 0.001f) carried = 0.0f;
        if (RationalMethodIsDefault()) {
            carried -= m_RationalFlowCorrection;
            // Taking off the correction can turn the carried flow negative. Beyond a rounding
            // margin of 0.0001 m³/s it is set to zero, so that no false backflow enters the
            // series.
            if (carried < -1e-4f) carried = 0.0f;
        }
        if (float* at = SeriesEntry(link, step)) *at = carried;
    }
    m_PreviousInflow = m_Inflow;
    m_Inflow = static_cast<float>(flow + extraFlow);
    m_HandedOverFlow = m_Inflow;
}

// ---------------------------------------------------------------------------------------------
// The basic model's step

namespace {

// The node's own inflow hydrograph at a step; 0 for a hydrograph without values.
float OwnInflow(const Node& node, int step, double timeStep)
{
    // For a node with a master, the master's hydrograph decides whether there is an inflow, while
    // the value is still asked of the node itself.
    const Node* owner = node.m_Master ? static_cast<const Node*>(node.m_Master) : &node;
    if (owner->m_InflowHydrograph.m_Pattern.empty() || step < 0) return 0.0f;
    return node.GetInflowHydrographValue(step, static_cast<float>(timeStep));
}

} // namespace

// Finds the level at the end of a step from the inflow left by PassFlowToOutlet and the series of
// earlier steps, so steps must be run in rising order. With a nonzero flag the outflow is read
// from the outlet's series instead of being rated. The return value is 1 in either case.
int CDetentionBasin::ComputeWaterLevel(int step, double timeStep, int flag)
{
    if (GetStorageRowCount() == 0 || !(timeStep > 0.0)) return 1;
    const int k = step;
    const double seconds = timeStep * 60.0;
    const bool given = flag != 0;
    CConveyance* link = m_OutgoingLink;
    const bool infiltrates = GetInfiltrationRatingCount() > 0;
    float* levels = m_LevelSeries;

    // 1-2. What arrived and left in the step before.
    const double v0 = std::max(0.0, m_Volume);
    m_StepStartVolume = v0;
    double start = 0.0;
    double outStart = 0.0;
    double meanIn = 0.0;
    // At step 0 nothing has arrived yet, so the sums stay zero. Afterwards start is the net flow
    // at the beginning of the step, outStart the outflow in it, and meanIn the average inflow over
    // the step.
    if (k >= 1) {
        if (m_Catchment && m_Catchment->m_CurrentSeries) {
            start = m_Catchment->m_CurrentSeries[k - 1];
            meanIn = (m_Catchment->m_CurrentSeries[k - 1] + m_Catchment->m_CurrentSeries[k]) / 2.0;
        }
        for (const CConveyance* in : m_IncomingLinks) {
            if (!in) continue;
            // Link deliveries are taken one step late: step 5 uses entries 3 and 4. At step 1
            // there is just entry 0, which counts as the later half of the average.
            if (k == 1) {
                meanIn += SeriesValue(in, 0) / 2.0;
            } else {
                start += DeliveredAt(in, k - 2);
                meanIn += (DeliveredAt(in, k - 2) + DeliveredAt(in, k - 1)) / 2.0;
            }
        }
        // A basin that began the step empty had nothing to release, so the stored outlet and route
        // flows are left out of its start balance.
        if (v0 > 0.0) {
            outStart = SeriesValue(link, k - 1);
            for (const CConveyance* route : m_OutgoingRoutes)
                if (route) outStart += SeriesValue(route, k - 1);
            start -= outStart;
        }
        if (infiltrates && levels) {
            const double before = InfiltrationAtLevel(levels[k - 1]);
            start -= before;
            outStart += before;
        }
        const double ownBefore = OwnInflow(*this, k - 1, timeStep);
        const double ownNow = OwnInflow(*this, k, timeStep);
        start += ownBefore + m_BaseFlow;
        meanIn += m_BaseFlow + (ownBefore + ownNow) / 2.0;
    }

    // 3-4. Spill and outflow at the level of the step's start.
    const double l0 = LevelAtVolume(v0);
    const double p0 = SpillFlow(static_cast<float>(l0), k);
    float tailwater = -999.0f;
    // The tailwater is the mean of the outlet levels of the two steps before, which damps swings
    // between basin and pipe: step 5 averages entries 3 and 4. Step 1 has just entry 0 to use, and
    // step 0 reads the entry it will overwrite at its end.
    if (!given && m_SeriesC) {
        if (k >= 2)
            tailwater = (m_SeriesC[k - 2] + m_SeriesC[k - 1]) / 2.0f;
        else
            tailwater = m_SeriesC[k >= 1 ? k - 1 : 0];
    }
    // Read before this step's outflow is written back to the same entry, so later writes cannot
    // change the given flow.
    const float givenFlow = SeriesValue(link, k);
    auto outflowAt = [&](double level) -> double {
        if (given) return givenFlow;
        // A copy goes into the rating, so each trial level starts from the same tailwater even if
        // the call alters its argument.
        float t = tailwater;
        return OutletFlow(static_cast<float>(level), t, k, static_cast<float>(timeStep));
    };
    const double q0 = link ? outflowAt(l0) : 0.0;
    const double b0 = infiltrates ? InfiltrationAtLevel(static_cast<float>(l0)) : 0.0;

    // 5. First estimate of the change of volume, never below an empty basin.
    double dv = (m_Inflow + start - p0 - q0 - b0) * 0.5 * seconds;
    // A draining step cannot take more than the basin holds. With an inflow of 0.5, a start
    // balance of 0.3 and outflows of 0.2 m³/s, one minute gives 0.6 × 0.5 × 60 = 18 m³.
    dv = std::max(dv, -v0);

    double level = l0;
    bool settled = false;
    const double floor = m_StorageLevels[0];

    // 6. A high-early-discharge basin fills through its outlet first.
    if (m_HighEarlyDischarge && VolumeAtLevel(m_HedCrestLevel, 1) > v0 && dv > 1e-4) {
        // The mark is raised for this one rating at crest level and must be cleared before the
        // weir passes below rate the outlet again.
        m_OneCulvertPass = 1;
        float t = tailwater;
        double a = link ? OutletFlow(m_HedCrestLevel, t, k, static_cast<float>(timeStep)) : 0.0;
        m_OneCulvertPass = 0;
        // The outlet alone can take the inflow with the water at the crest, so nothing passes the
        // weir: the stored volume stays and the level follows from the pipe's upstream level plus
        // the outlet's head loss.
        if (a >= m_Inflow) {
            const double outflow = given ? givenFlow : m_Inflow - p0;
            if (float* at = SeriesEntry(link, k)) *at = static_cast<float>(outflow);
            const double upstream = link ? link->ComputeUpstreamLevel(k, static_cast<float>(timeStep)) : floor;
            level = upstream + OutletHeadLoss(static_cast<float>(m_Inflow - p0));
            m_Volume = v0;
        } else {
            double weirLevel = m_HedCrestLevel;
            if (given) {
                a = givenFlow;
            } else {
                // Weir level and outlet flow depend on each other, so they are refined in turn
                // until the level moves less than 1 mm, for at most five passes. The weir law is
                // solved for its head: 0.2 m³/s over a 2 m crest gives (0.2 / 3.2)^(2/3) = 0.157
                // m.
                for (int pass = 0; pass < 5; ++pass) {
                    double weir = m_Inflow - a - p0;
                    // This also keeps a negative flow, where the outlet takes more than arrives,
                    // out of the fractional power.
                    if (weir < 0.0005) weir = 0.0;
                    const double previous = weirLevel;
                    weirLevel = m_HedCrestLevel +
                                (m_HedCrestLength > 0.0f ? std::pow(weir / (1.6 * m_HedCrestLength), 2.0 / 3.0) : 0.0);
                    a = outflowAt(weirLevel);
                    if (std::fabs(weirLevel - previous) < 0.001) break;
                }
                if (float* at = SeriesEntry(link, k)) *at = static_cast<float>(a);
            }
            level = weirLevel;
            // The change of volume is worked out again with the final outlet flow and booked here,
            // because this path does not go through UpdateStorageForStep.
            dv = (m_Inflow + start - p0 - a) * 0.5 * seconds;
            m_Volume = std::max(0.0, v0 + dv);
        }
        if (levels) levels[k] = static_cast<float>(level);
        settled = true;
    }

    // 7. Otherwise the storage-indication step: bisect the level of the step's end.
    if (!settled) {
        // The volume is read back from the start level rather than taken from v0, so that both
        // sides of the comparison in the loop come from the same table lookup.
        const double v1 = VolumeAtLevel(l0, 1);
        const double target = LevelAtVolume(std::max(0.0, v1 + dv));
        // The bracket runs from the start level to the level of the first estimate, ordered by the
        // sign of dv. The result cannot leave it: if the balance lies outside, the bisection
        // closes on an end. With dv zero the loop is skipped and the level stays.
        double low = dv >= 0.0 ? l0 : target;
        double high = dv >= 0.0 ? target : l0;
        // Steps under two minutes get a tighter limit in proportion, as their level changes are
        // smaller: one minute gives 0.025 mm instead of 0.05 mm.
        const double tolerance = timeStep < 2.0 ? timeStep * 0.5 * 5e-5 : 5e-5;
        // The known side of V2/t + O2/2 = V1/t + mean inflow − O1/2. With 600 m³, 60 s, an outflow
        // of 0.2 and a mean inflow of 0.5 this is 10.4; a level holding 612 m³ and releasing 0.4
        // matches it, 10.2 + 0.2.
        const double left = v1 / seconds + outStart / 2.0 + meanIn - outStart;
        for (int pass = 0; high - low > tolerance && pass < 200; ++pass) {
            const double mid = (low + high) / 2.0;
            const double vm = VolumeAtLevel(mid, 1);
            double om = link ? outflowAt(mid) : 0.0;
            om += SpillFlow(static_cast<float>(mid), k);
            if (infiltrates) om += InfiltrationAtLevel(static_cast<float>(mid));
            // Storage and outflow grow with the level, so a right side that is too large means the
            // trial level is too high.
            if (left < vm / seconds + om / 2.0)
                high = mid;
            else
                low = mid;
        }
        level = (low + high) / 2.0;
        // The flows of the step belong to the level found, so that the balance below and the
        // stored series agree.
        if (link) {
            const double outflow = outflowAt(level);
            if (float* at = SeriesEntry(link, k)) *at = static_cast<float>(outflow);
        }
        // The result is dropped: the call is there for the route flows of this step at the final
        // level, replacing those of the last trial. The balance that follows reads them.
        SpillFlow(static_cast<float>(level), k);
        if (levels) levels[k] = static_cast<float>(level);
        // Outflow, spill and level of the step must be stored before this call, since the balance
        // averages them with the step before. It then puts the level of the balanced volume in the
        // series, which is why the level is read back.
        UpdateStorageForStep(k, timeStep, nullptr);
        if (levels) level = levels[k];
    }

    // 8. The level of an empty basin is its outlet level.
    const bool empty = m_HighEarlyDischarge ? (link && level < floor + 1e-4) : (m_Volume < 1e-4 && (link || infiltrates));
    if (empty) level = std::min(level, static_cast<double>(m_OutletInvert));
    if (levels) levels[k] = static_cast<float>(level);

    // 9. The outlet level of the step.
    if (link && m_SeriesC) m_SeriesC[k] = link->ComputeUpstreamLevel(k, static_cast<float>(timeStep));

    // 10. Results.
    if (float* at = SeriesEntry(this, k)) *at = static_cast<float>(m_Volume);
    m_PeakVolume = std::max(m_PeakVolume, m_Volume);
    m_HighestLevel = std::max(m_HighestLevel, static_cast<float>(level));
    UpdatePeakValues(k);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Storage balance and peaks

double CDetentionBasin::UpdateStorageForStep(int step, double timeStep, const UnsteadyNetworkData* data)
{
    const int k = step;
    // There is no earlier entry to average with at step 0, so the initial volume stands.
    if (k <= 0) return m_Volume;
    const bool unsteady = data != nullptr;
    const bool full = unsteady && !g_LiteHydraulics;
    CConveyance* link = m_OutgoingLink;
    float* levels = m_LevelSeries;

    double in = 0.0;
    if (m_Catchment && m_Catchment->m_CurrentSeries)
        in = (m_Catchment->m_CurrentSeries[k - 1] + m_Catchment->m_CurrentSeries[k]) / 2.0;
    if (full && !m_IncomingLinks.IsEmpty()) {
        // With full hydraulics, the percentages of the incoming routes are taken off the
        // catchment's inflow: shares of 10 and 15 leave 75 % of it.
        double share = 0.0;
        for (const CConveyance* incoming : m_IncomingLinks)
            if (const auto* route = dynamic_cast<const COverflowRoute*>(incoming))
                if (incoming->m_Kind == kKindOverflowRoute && route->m_DownstreamAreaShare > 0.0f)
                    share += route->m_DownstreamAreaShare;
        in *= 1.0 - share / 100.0;
    }
    double net = in;
    for (const CConveyance* incoming : m_IncomingLinks) {
        if (!incoming) continue;
        // The basic model, and routes under the lite hydraulics, use the mean of two stored steps.
        // Other links use the engine's present flow at their downstream end.
        const bool route = incoming->m_Kind == kKindOverflowRoute;
        if (!unsteady || (route && !full))
            net += (DeliveredAt(incoming, k - 1) + DeliveredAt(incoming, k)) / 2.0;
        else
            net += EngineFlow(*data, incoming, true);
    }
    const bool reversed = link && SeriesValue(link, k) < 0.0f;
    // An empty basin releases nothing, so its outflows are skipped. A reversed outlet is the
    // exception: its flow is negative, and subtracting it fills the basin.
    if (!(m_Volume <= 0.0 && (!link || !reversed))) {
        if (link) net -= unsteady ? EngineFlow(*data, link, false) : (SeriesValue(link, k - 1) + SeriesValue(link, k)) / 2.0;
        for (const CConveyance* route : m_OutgoingRoutes) {
            if (!route) continue;
            if (full)
                net -= EngineFlow(*data, route, false);
            else
                net -= (SeriesValue(route, k - 1) + SeriesValue(route, k)) / 2.0;
        }
    }
    // Needs this step's level already in the series; that entry may be replaced further down.
    if (GetInfiltrationRatingCount() > 0 && levels)
        net -= (InfiltrationAtLevel(levels[k - 1]) + InfiltrationAtLevel(levels[k])) / 2.0;
    if (!unsteady) net += (OwnInflow(*this, k - 1, timeStep) + OwnInflow(*this, k, timeStep)) / 2.0 + m_BaseFlow;

    // The net flow is in m³/s and the step in minutes: 0.05 over half a minute adds 1.5 m³. A
    // deficit larger than the storage ends at empty.
    m_Volume = std::max(0.0, m_Volume + timeStep * net * 60.0);
    if (float* at = SeriesEntry(this, k)) *at = static_cast<float>(m_Volume);

    // A small basin in the unsteady models follows the engine's level.
    const int n = std::min(GetStorageRowCount(), static_cast<int>(m_StorageValues.size()));
    bool small = n > 0;
    if (g_BasinStorageByArea) {
        // With a table of areas, a single row of 5 or more is enough to make the basin not small.
        // The older procedures below look at the top row alone, as is also done for a table of
        // volumes.
        for (int i = 0; i < n; ++i)
            if (m_StorageValues[static_cast<std::size_t>(i)] >= 5.0f) small = false;
        if (n > 0 && g_ProceduresVersion < 2016.01 && g_EnsembleMode == 0 && m_StorageValues[static_cast<std::size_t>(n - 1)] < 5.0f)
            small = true;
    } else {
        small = n > 0 && m_StorageValues[static_cast<std::size_t>(n - 1)] < 5.0f;
    }
    if (unsteady && small) {
        // Here the volume follows the level and replaces the balance just made; for other basins
        // the level follows the volume.
        if (levels) m_Volume = VolumeAtLevel(levels[k], 0);
    } else if (levels) {
        levels[k] = static_cast<float>(LevelAtVolume(m_Volume));
    }
    return m_Volume;
}

// The step's outlet and route flows must be stored first. They are added before the maximum is
// taken, so the peak is that of the combined outflow at one moment.
void CDetentionBasin::UpdatePeakValues(int step)
{
    m_PeakInflow = std::max(m_PeakInflow, static_cast<double>(m_Inflow));
    double out = SeriesValue(m_OutgoingLink, step);
    for (const CConveyance* route : m_OutgoingRoutes) out += SeriesValue(route, step);
    m_PeakOutflow = std::max(m_PeakOutflow, out);
}

// ---------------------------------------------------------------------------------------------
// Unsteady model records

void CDetentionBasin::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    Node::AddToHydraulicModel(copyIndex, data, counters);
    if (m_Kind != kKindDetentionBasin) return;
    const int own = m_ModelIndices.node;
    const int rows = std::min(GetStorageRowCount(), static_cast<int>(m_StorageValues.size()));
    // The index is read after the base class has added the node. A basin without an engine node or
    // a usable table gets no further records.
    if (own < 0 || rows == 0) return;
    const float floor = m_StorageLevels[0];
    const CPipe* pipe = GetOutletPipe();

    // 1. The basin node reaches down to the floor.
    {
        UnsteadyNodeRecord& node = data.NodeAt(own);
        // Inverts at or below -9998 count as not set and take the floor; otherwise the lower of
        // the two holds.
        node.m_InvertLevel = node.m_InvertLevel > -9998.0f ? std::min(node.m_InvertLevel, floor) : floor;
    }

    // 2. The storage and its curve over the basin's own table.
    const int storage = counters.storages;
    // The counters hold the next free index of their kind. An index is taken first and its counter
    // advanced once the record is in use, so the order of these steps decides the numbering.
    const int curve = counters.curves;
    UnsteadyStorageRecord& storageRecord = data.StorageAt(storage);
    storageRecord.m_CurveIndex = curve;
    UnsteadyCurveRecord& curveRecord = data.CurveAt(curve);
    curveRecord.m_Table.m_TypeCode = g_BasinStorageByArea ? 0 : 8;
    // The curve points into the basin's own vectors and copies nothing: they must not be resized
    // or freed while the engine data is in use.
    curveRecord.m_X = m_StorageLevels.data();
    curveRecord.m_Y = m_StorageValues.data();
    curveRecord.m_PointCount = rows;
    if (data.m_CurveOwners.size() <= static_cast<std::size_t>(curve))
        data.m_CurveOwners.resize(static_cast<std::size_t>(curve) + 1, nullptr);
    data.m_CurveOwners[static_cast<std::size_t>(curve)] = this;
    m_StorageIndex = storage;
    ++counters.storages;
    ++counters.curves;

    int storageNode = own;
    // Without an outlet pipe there is no section for the return orifice, so a high-early-discharge
    // basin is then modelled as plain storage.
    if (!m_HighEarlyDischarge || !pipe) {
        // 3. The basin node is the storage.
        UnsteadyNodeRecord& node = data.NodeAt(own);
        node.m_NodeType = kUnsteadyStorage;
        node.m_SubIndex = storage;
        node.m_FullDepth = 999.0f;
        node.m_SurchargeDepth = 0.0f;
        m_HedStorageNodeIndex = -1;
    } else {
        // 4. High early discharge: the basin node stays a junction at the outlet; the storage
        // fills over a weir and drains back through an orifice of the outlet pipe's section.
        const bool box = pipe->m_Shape == CPipe::kShapeRectangular;
        // The box height is used as it stands, in metres, while the diameter is in millimetres.
        const float diameter = box ? pipe->m_Height : pipe->m_Diameter / 1000.0f;
        {
            UnsteadyNodeRecord& node = data.NodeAt(own);
            // A 0.6 m pipe with two barrels and a 3 m crest gives 1.8 and 5.4 m², so the node gets
            // at least 5.4.
            node.m_PondedArea = std::max({node.m_PondedArea, diameter * m_HedCrestLength,
                                          1.5f * diameter * static_cast<float>(pipe->m_Barrels) * m_HedCrestLength});
        }
        storageNode = counters.nodes;
        UnsteadyNodeRecord& extra = data.NodeAt(storageNode);
        CopyUnsteadyName(extra.m_Name, m_Name);
        extra.m_NodeType = kUnsteadyStorage;
        extra.m_SubIndex = storage;
        extra.m_InvertLevel = floor;
        extra.m_FullDepth = 999.0f;
        extra.m_SurchargeDepth = 0.0f;
        extra.m_InitialDepth = 0.0f;
        extra.m_Owner = this;
        m_HedStorageNodeIndex = storageNode;
        ++counters.nodes;

        const float basinInvert = data.NodeAt(own).m_InvertLevel;
        const int weirLink = counters.links;
        UnsteadyLinkRecord& weir = data.SetUpStructureLink(weirLink, counters.structures, m_Name, own, storageNode);
        weir.m_Section.m_Shape = 4;
        weir.m_Setting = 1.0f;
        UnsteadyStructureRecord& crest = data.StructureAt(counters.structures);
        CopyUnsteadyName(crest.m_Name, m_Name);
        crest.m_StructureKind = 0;
        crest.m_WeirCoefficient = 1.6f;
        crest.m_WeirLength = m_HedCrestLength;
        // The engine wants the crest as a height above the node's invert: a crest at 12.5 over an
        // invert of 11.0 gives 1.5. The invert was read after it had been lowered to the floor.
        crest.m_CrestHeight = m_HedCrestLevel - basinInvert;
        m_HedWeirLinkIndex = weirLink;
        ++counters.links;
        ++counters.structures;

        const int orificeLink = counters.links;
        UnsteadyLinkRecord& back = data.LinkAt(orificeLink);
        CopyUnsteadyName(back.m_Name, m_Name);
        back.m_LinkType = kUnsteadyOrificeLink;
        back.m_SubIndex = counters.orifices;
        back.m_UpstreamNode = storageNode;
        back.m_DownstreamNode = own;
        // The flap lets the storage drain to the outlet but not fill through this link; otherwise
        // water would get round the weir.
        back.m_FlapGate = 1;
        const float barrels = static_cast<float>(pipe->m_Barrels);
        if (box) {
            back.m_Section.m_Shape = 3;
            back.m_Section.m_FullDepth = pipe->m_Height;
            back.m_Section.m_MaxWidth = pipe->m_Height;
            back.m_Section.m_FullArea = pipe->m_Width * pipe->m_Height * barrels;
        } else {
            back.m_Section.m_Shape = 1;
            back.m_Section.m_FullDepth = diameter;
            back.m_Section.m_MaxWidth = diameter;
            // The area covers the barrels together, while depth and width remain those of one.
            back.m_Section.m_FullArea = static_cast<float>(3.14159 / 4.0) * diameter * diameter * barrels;
        }
        UnsteadyOrificeRecord& orifice = data.OrificeAt(counters.orifices);
        orifice.m_FlowLaw = 1;
        orifice.m_DischargeCoefficient = 0.65f;
        m_HedOrificeLinkIndex = orificeLink;
        ++counters.links;
        ++counters.orifices;
    }

    // 5. The storage starts with the initial storage.
    {
        const float invert = data.NodeAt(own).m_InvertLevel;
        UnsteadyNodeRecord& node = data.NodeAt(storageNode);
        // Up to 0.001 m³ counts as a dry start. Otherwise the depth is the level of that volume
        // above the basin node's invert, such as 11.2 − 10.8 = 0.4 m.
        node.m_InitialDepth =
            m_InitialStorage <= 0.001f ? 0.0f : static_cast<float>(LevelAtVolume(m_InitialStorage) - invert);
    }

    // 6. A pit or sump outlet: a pit node fed over the pit's sag inlet.
    m_PitNodeIndex = m_PitLinkIndex = m_PitStructureIndex = -1;
    if (m_OutletType != kOutletPitOrSump || !pipe) return;
    const CPitSize* size = nullptr;
    if (m_PitFamilyIndex >= 0 && m_PitFamilyIndex < static_cast<int>(g_PitFamilyList.size()))
        if (const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)].get())
            size = family->GetSize(m_PitSizeIndex);
    if (!size) return;
    {
        UnsteadyNodeRecord& node = data.NodeAt(own);
        // The node may have been placed lower than the floor for the outlet pipe. With a pit in
        // between, the pit node takes the pipe's invert and the basin node returns to its floor.
        node.m_InvertLevel = std::max(node.m_InvertLevel, floor);
    }
    const float basinInvert = data.NodeAt(own).m_InvertLevel;
    const int pitNode = counters.nodes;
    UnsteadyNodeRecord& pit = data.NodeAt(pitNode);
    CopyUnsteadyName(pit.m_Name, m_Name);
    pit.m_NodeType = kUnsteadyJunction;
    if (g_ProceduresVersion > 2018.05)
        pit.m_PondedArea = 2.0f * pipe->m_BarrelArea * static_cast<float>(pipe->m_Barrels);
    pit.m_InvertLevel = pipe->m_UpstreamInvert;
    pit.m_FullDepth = 9999.0f;
    pit.m_SurchargeDepth = 0.0f;
    pit.m_InitialDepth = 0.0f;
    ++counters.nodes;

    const int pitLink = counters.links;
    UnsteadyLinkRecord& inlet = data.LinkAt(pitLink);
    CopyUnsteadyName(inlet.m_Name, m_Name);
    inlet.m_LinkType = kUnsteadyStructureLink;
    inlet.m_SubIndex = counters.structures;
    inlet.m_UpstreamNode = own;
    inlet.m_DownstreamNode = pitNode;
    inlet.m_FlapGate = 0;
    UnsteadyStructureRecord& sag = data.StructureAt(counters.structures);
    CopyUnsteadyName(sag.m_Name, m_Name);
    sag.m_StructureKind = 7;
    // The shorter of the two lists sets the count, so the engine does not read past either. The
    // table stays in the pit family, which must outlive the engine data.
    sag.m_SagTableCount = static_cast<std::int32_t>(std::min(size->m_SagDepth.size(), size->m_SagCapacity.size()));
    sag.m_SagDepths = size->m_SagDepth.data();
    sag.m_SagCapacities = size->m_SagCapacity.data();
    // In this mode the entered grate level sets the crest, 10.6 over an invert of 10.0 giving 0.6
    // m, and the pit's invert is kept no higher than the basin's.
    if (m_GrateLevelMode == 1) {
        sag.m_CrestHeight = static_cast<float>(std::atof(m_GrateLevel.c_str())) - basinInvert;
        pit.m_InvertLevel = std::min(pit.m_InvertLevel, basinInvert);
    }
    m_PitNodeIndex = pitNode;
    m_PitLinkIndex = pitLink;
    m_PitStructureIndex = counters.structures;
    ++counters.links;
    ++counters.structures;
}

// Models seepage as a rated link from the basin node to an outfall of its own. It must follow
// AddToHydraulicModel, which settles the node's index and invert, and PrepareForRun, which builds
// the rating tables the record points to.
void CDetentionBasin::AddInfiltrationToUnsteadyModel(UnsteadyNetworkData& data, int& nodeCounter, int& outfallCounter,
                                                     int& linkCounter, int& structureCounter)
{
    if (!m_FloorPermeable && !m_WallsPermeable) return;
    const int own = m_ModelIndices.node;
    if (own < 0) return;
    const float invert = data.NodeAt(own).m_InvertLevel;

    UnsteadyNodeRecord& outfall = data.NodeAt(nodeCounter);
    CopyUnsteadyName(outfall.m_Name, m_Name);
    outfall.m_NodeType = kUnsteadyOutfall;
    outfall.m_SubIndex = outfallCounter;
    // Placed 10 m down so that the outfall's level does not hold back the seepage; the flap on the
    // link stops any return flow.
    outfall.m_InvertLevel = invert - 10.0f;
    outfall.m_FullDepth = 9999.0f;
    outfall.m_SurchargeDepth = 0.0f;

    UnsteadyLinkRecord& link = data.SetUpStructureLink(linkCounter, structureCounter, m_Name, own, nodeCounter);
    link.m_Section.m_Shape = 4;
    link.m_Setting = 1.0f;
    link.m_FlapGate = 1;

    UnsteadyStructureRecord& structure = data.StructureAt(structureCounter);
    CopyUnsteadyName(structure.m_Name, m_Name);
    structure.m_StructureKind = 6;
    structure.m_TableCount = static_cast<std::int32_t>(
        std::min(m_InfiltrationRatingLevels.size(), m_InfiltrationRatingFlows.size()));
    structure.m_TableHeads = m_InfiltrationRatingLevels.data();
    structure.m_TableFlows = m_InfiltrationRatingFlows.data();

    ++nodeCounter;
    ++outfallCounter;
    ++linkCounter;
    ++structureCounter;
}

// ---------------------------------------------------------------------------------------------
// Results

void CDetentionBasin::FormatResultsRow(std::string& text, int)
{
    text.clear();
    if (m_Kind != kKindDetentionBasin) return;
    // A run of several storms is read at the index equal to their number, so five storms use entry
    // 5; a single storm uses entry 0.
    const int index = g_RunStormCount > 1 ? g_RunStormCount : 0;
    const auto entry = static_cast<std::size_t>(index);
    double level = entry < m_HighestLevelPerStorm.size() ? m_HighestLevelPerStorm[entry] : m_HighestLevel;
    // The level series of such a basin can hold the level at the outlet rather than that in the
    // storage, so the level is derived from the peak volume.
    if (m_HighEarlyDischarge) level = LevelAtVolume(m_PeakVolume);
    auto peakOf = [index](const CConveyance* link) -> double {
        return link && link->m_PeakFlow && index < link->m_ResultCount ? link->m_PeakFlow[index] : 0.0;
    };
    const double linkPeak = peakOf(m_OutgoingLink);
    double routePeak = 0.0;
    // The routes' own peaks are added although they may fall at different times, so this sum can
    // exceed what m_PeakOutflow contains for them.
    for (const CConveyance* route : m_OutgoingRoutes) routePeak += peakOf(route);
    text = Format("%s\t%.2f\t%.1lf\t%.3f\t%.3f\t%.3f\r\n", m_Name.c_str(), level, m_PeakVolume, m_PeakOutflow, linkPeak,
                  routePeak);
}
