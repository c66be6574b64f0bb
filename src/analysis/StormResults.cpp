// The results of one storm (its entry of every per-storm result array), the thinning of its step
// arrays to the storage step, and the worst case over the storms of a run of individual storms.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/RunSeries.h"
#include "app/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A per-storm result, -9999 where the array has no such entry.
float PeakAt(const std::vector<float>& values, int k)
{
    // The bounds test lets callers pass any index; the fallback loses every maximum against a real
    // level and is recognised as no level by RecomputePipeGradeLines.
    return k >= 0 && static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)] : -9999.0f;
}

// Gives a writable entry. An index outside the array yields a scratch value instead, so the write
// is dropped without touching the results.
float& Entry(std::vector<float>& values, int k)
{
    // One scratch per thread, so storms computed in parallel do not write to the same variable. It
    // is set to 0 on each miss.
    thread_local float scratch;
    if (k < 0 || static_cast<std::size_t>(k) >= values.size()) return scratch = 0.0f;
    return values[static_cast<std::size_t>(k)];
}

// The link arrays are bare pointers, so their bounds come from m_ResultCount and not from the
// array.
bool HasEntry(const float* values, const CConveyance& link, int k) { return values && k >= 0 && k < link.m_ResultCount; }

// Thins one per-step array in place: value i becomes old value d × i − 1 (value 0 stays).
void Thin(float* series, int d, int count, int width = 1)
{
    // With d of 2 or more the source index d × i − 1 is never below i, so going upwards overwrites
    // no value still to be read. For d = 3, value 1 is old value 2 and value 2 is old value 5.
    // Width is the number of values per step, moved together as one block.
    if (!series || d <= 1) return;
    for (int i = 1; i <= count; ++i)
        std::copy(series + static_cast<std::ptrdiff_t>(d * i - 1) * width, series + static_cast<std::ptrdiff_t>(d * i) * width,
                  series + static_cast<std::ptrdiff_t>(i) * width);
}

void Thin(std::vector<float>& series, int d, int count)
{
    // The last value read is d × count − 1, so a shorter array, such as an empty one, is left
    // untouched.
    if (series.size() < static_cast<std::size_t>(d) * count) return;
    Thin(series.data(), d, count);
}

// An empty list gives null, which Thin ignores.
float* LastOf(CSafePtrList<float>& list) { return list.IsEmpty() ? nullptr : list.GetTail(); }

bool LiteModel() { return g_UnsteadyHydraulics && g_LiteHydraulics; }

// The sub-catchment that drains to a route's downstream node, or null.
const cadshape* CatchmentBelow(const COverflowRoute& route)
{
    return route.m_DownstreamNode ? route.m_DownstreamNode->m_Catchment : nullptr;
}

// A route's routed outflow at step j. In the lite model a route of simple translation delivers its
// flow of its lag before, with its share of the runoff of the sub-catchment below it.
float RoutedOutflowAt(const COverflowRoute& route, int j)
{
    // Outside lite-model translation the routed outflow has its own series and is read directly.
    if (!LiteModel() || route.m_RoutingMethod != COverflowRoute::kRoutingTranslation)
        return SeriesAt(route.m_CurrentOutflowSeries, j);
    // The area share is a percentage, with negatives taken as 0: a share of 25 on a runoff of 0.4
    // adds 0.1.
    const cadshape* below = CatchmentBelow(route);
    const float share = below ? std::max(0.0f, route.m_DownstreamAreaShare) * SeriesAt(below->m_CurrentSeries, j) / 100.0f
                              : 0.0f;
    // The lag counts steps, not minutes. Before that many steps have passed only the
    // sub-catchment's share arrives, and thinning the series must rescale the lag as well.
    const int lag = route.m_RoutingLag;
    return (j >= lag ? SeriesAt(route.m_CurrentSeries, j - lag) : 0.0f) + share;
}

// A lite-model route's depth, depth × velocity and velocity of storm r, from the flow on its section.
void SetRouteDepths(COverflowRoute& route, int r, float flow)
{
    // Does nothing unless all three arrays exist and r lies within them.
    if (!route.m_Depth || !route.m_DepthVelocity || !route.m_Velocity || r < 0 || r >= route.m_ResultCount) return;
    const float depth = route.DepthForFlow(flow);
    route.m_Depth[r] = depth;
    route.m_DepthVelocity[r] = route.DepthTimesVelocity(flow, depth);
    // Zero depth gives zero velocity instead of a division by zero.
    route.m_Velocity[r] = depth > 0.0f ? route.m_DepthVelocity[r] / depth : 0.0f;
}

// The mark of a level that was not computed (the results show no level).
constexpr float kNoLevel = -9999.0f;

// A design run solves no hydraulics: its nodes' level series are not water levels, and their
// peaks are no results.
bool DesignRun() { return g_RunMode == 0; }

} // namespace

// Writes entry r of the per-storm results. A rational method run, or a call without a storm, takes
// the value of the last step; otherwise the series are searched for their peaks, after thinning
// where the storage step is coarser. It must run before ReleaseStormScratch, which frees series
// read here.
void CNetworkAnalysis::StoreStormResults(CStorm* storm, int runIndex, CVessaDoc*, int stepCount, int keepPipeLevels)
{
    const int r = runIndex;
    if (RationalMethodRun() || !storm) {
        // There is no hydrograph to search in this branch: the single value at the last step is
        // the result.
        const int k = stepCount - 1;
        for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
            // Results go to the element that storm r works on, which may be a copy and not the
            // network's own element.
            cadshape* e = WorkingElement(master, r);
            if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
                Entry(node->m_HighestLevelPerStorm, r) = DesignRun() ? kNoLevel : SeriesAt(node->m_LevelSeries, k);
                Entry(node->m_SecondValuePerStorm, r) = DesignRun() ? kNoLevel : SeriesAt(node->m_SeriesB, k);
            } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
                Entry(catchment->m_PeakTotalFlow, r) = SeriesAt(catchment->m_CurrentSeries, k);
            } else if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
                if (!HasEntry(link->m_PeakFlow, *link, r)) continue;
                link->m_PeakFlow[r] = SeriesAt(link->m_CurrentSeries, k);
                if (link->m_Kind == kKindOverflowRoute) {
                    // Only overflow routes have a negative flow raised to 0; other links keep the
                    // sign.
                    link->m_PeakFlow[r] = std::max(link->m_PeakFlow[r], 0.0f);
                    if (link->m_PeakOutflow) link->m_PeakOutflow[0] = link->m_PeakFlow[r];
                    auto* route = dynamic_cast<COverflowRoute*>(link);
                    if (route && LiteModel() && link->m_CurrentSeries) {
                        const auto* below = dynamic_cast<const CCatchment*>(CatchmentBelow(*route));
                        const float share =
                            below ? std::max(0.0f, route->m_DownstreamAreaShare) / 100.0f * PeakAt(below->m_PeakTotalFlow, r)
                                  : 0.0f;
                        // The flow on the route's section is its own peak plus the part of the
                        // sub-catchment's peak that drains onto it.
                        SetRouteDepths(*route, r, link->m_PeakFlow[r] + share);
                    }
                }
                if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr) {
                    link->m_MaxUpstreamLevels[r] = SeriesAt(pipe->m_RunUpstreamLevels, k);
                    link->m_MaxDownstreamLevels[r] = SeriesAt(pipe->m_RunDownstreamLevels, k);
                    const Node* up = link->m_UpstreamNode;
                    const Node* down = link->m_DownstreamNode;
                    const float upLevel = up ? PeakAt(up->m_HighestLevelPerStorm, r) : 0.0f;
                    const float downLevel = down ? PeakAt(down->m_HighestLevelPerStorm, r) : 0.0f;
                    // One line is appended per storm, so the lines follow the order in which
                    // storms are stored.
                    link->m_ResultTexts[0] += Format("%.3f\n", upLevel);
                    link->m_ResultTexts[1] += Format("%.3f\n", link->m_PeakFlow[r]);
                    link->m_ResultTexts[2] += Format("%.3f\n", downLevel);
                }
            }
        }
        return;
    }

    // The margin of 0.001 ignores rounding differences between the two steps. Thinning changes
    // both the step count and the storm's computation step, so the count is fetched again here and
    // the step is read only afterwards.
    if (g_ProceduresVersion > 2018.01 && storm->m_StorageStep > storm->m_ComputationStep + 0.001f) {
        DecimateHydrographs(*storm);
        stepCount = StepCountOf(r);
    }
    // The searches below run from 1 to K − 1, leaving out the first and the last value: a
    // stepCount of 101 gives K = 100 and steps 1 to 99.
    const int K = stepCount - 1;
    const float dt = storm->m_ComputationStep;

    // Nodes first: the pipes' result texts read their levels.
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        auto* node = master->m_IsNode ? dynamic_cast<Node*>(WorkingElement(master, r)) : nullptr;
        if (!node) continue;
        // If there are no steps to search, this start value remains and reads as no level.
        float level = -9999.0f;
        float hgl = -9999.0f;
        for (int j = 1; j <= K - 1; ++j) {
            level = std::max(level, SeriesAt(node->m_LevelSeries, j));
            hgl = std::max(hgl, SeriesAt(node->m_SeriesB, j));
        }
        Entry(node->m_HighestLevelPerStorm, r) = DesignRun() ? kNoLevel : level;
        Entry(node->m_SecondValuePerStorm, r) = DesignRun() ? kNoLevel : hgl;
    }
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, r);
        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            float total = -9999.0f;
            float second = -9999.0f;
            float rest = -9999.0f;
            // The three peaks are found independently and may fall at different steps, so the
            // parts need not add up to the total. With q of 5 then 4 and q2 of 1 then 3, the peaks
            // are 5 in total, 3 for the second runoff and 4 for the rest.
            for (int j = 1; j <= K - 1; ++j) {
                const float q = SeriesAt(catchment->m_CurrentSeries, j);
                const float q2 = SeriesAt(catchment->m_CurrentSecondRunoff, j);
                total = std::max(total, q);
                second = std::max(second, q2);
                rest = std::max(rest, q - q2);
            }
            Entry(catchment->m_PeakTotalFlow, r) = total;
            Entry(catchment->m_PeakGrassedFlow, r) = second;
            Entry(catchment->m_PeakPavedFlow, r) = rest;
            continue;
        }
        auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr;
        if (!link || !HasEntry(link->m_PeakFlow, *link, r)) continue;
        auto* route = dynamic_cast<COverflowRoute*>(link);
        auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
        // Peaks start from 0, so a link with only negative flows reports 0. The pipe level maxima
        // are not reset here: they build on the values already in their arrays, which must
        // therefore start low.
        link->m_Volume[r] = 0.0f;
        link->m_PeakFlow[r] = 0.0f;
        if (route) link->m_PeakOutflow[r] = 0.0f;
        const Node* up = link->m_UpstreamNode;
        const Node* down = link->m_DownstreamNode;
        for (int j = 1; j <= K - 1; ++j) {
            const float q = SeriesAt(link->m_CurrentSeries, j);
            link->m_PeakFlow[r] = std::max(link->m_PeakFlow[r], q);
            // Only a sum of flows at this point; the step length is applied once after the loop.
            link->m_Volume[r] += q;
            if (route) link->m_PeakOutflow[r] = std::max(link->m_PeakOutflow[r], RoutedOutflowAt(*route, j));
            // With keepPipeLevels set, or a node missing at either end, the flow results are still
            // gathered but the pipe's stored levels stay as they are.
            if (!pipe || keepPipeLevels || !up || !down) continue;
            float u = SeriesAt(pipe->m_RunUpstreamLevels, j);
            const float w = SeriesAt(up->m_LevelSeries, j);
            const float c = SeriesAt(down->m_LevelSeries, j);
            int full = 0;
            // From here u is the pipe's upstream level, w and c the levels of its upstream and
            // downstream nodes, and m the head lost at the inlet. The cases below correct u and
            // only the first match applies.
            const float m = pipe->ComputeInletHeadLoss(q, full, 0.0f);
            const float obvert = pipe->GetUpstreamObvert();
            const int upKind = up->m_Kind;
            // A pipe level above both nodes is replaced by w − m, or by the midpoint of the nodes
            // if that would fall below c. With w = 10 and c = 9.8, a loss of 0.1 gives 9.9 from
            // the first rule, and a loss of 0.5 gives 9.9 from the second.
            if (u > w && u > c) {
                u = w - m >= c ? w - m : (c + w) * 0.5f;
            } else if ((upKind == kKindPit || upKind == kKindHeadwall) && q > 0.0f && u > obvert && u > w - m) {
                // At a submerged inlet the level drops by the inlet loss, but stays at least a
                // tenth of the fall above the downstream node: w = 10, c = 9 and m = 0.95 give 9.1
                // rather than 9.05.
                u = std::max(w - m, (w - c) / 10.0f + c);
            } else if (upKind == kKindHeadwall && q > 0.0f && u > obvert && c > u) {
                // With the downstream node higher than the pipe's upstream level, the level is
                // built up from the downstream end by adding the friction loss.
                u = pipe->ComputeFrictionLoss(q) + SeriesAt(pipe->m_RunDownstreamLevels, j);
            } else if (upKind == kKindDetentionBasin && q > 0.0f) {
                const auto* basin = dynamic_cast<const CDetentionBasin*>(up);
                if (basin && basin->m_OutletType == 4) {
                    const float critical = pipe->ComputeCriticalLevel(q, pipe->m_UpstreamInvert);
                    const float normal = pipe->ComputeNormalDepth(q) + pipe->m_UpstreamInvert;
                    // For this outlet type the level is at least the lower of the critical and
                    // normal flow levels.
                    u = std::max(u, std::min(critical, normal));
                }
            }
            link->m_MaxUpstreamLevels[r] = std::max(link->m_MaxUpstreamLevels[r], u);
            // While the pipe is part full at its upstream end and the critical level lies above
            // the normal one, the recorded maximum is raised to at least the normal level.
            if (obvert > u && q > 0.0f) {
                const float normal = pipe->ComputeNormalDepth(q) + pipe->m_UpstreamInvert;
                if (pipe->ComputeCriticalLevel(q, pipe->m_UpstreamInvert) > normal) {
                    u = std::max(u, normal);
                    link->m_MaxUpstreamLevels[r] = std::max(link->m_MaxUpstreamLevels[r], normal);
                }
            }
            link->m_MaxDownstreamLevels[r] = std::max(link->m_MaxDownstreamLevels[r], SeriesAt(pipe->m_RunDownstreamLevels, j));
        }
        if (pipe && up) {
            auto* upNode = const_cast<Node*>(up);
            // Replaces the value the node pass stored. If several pipes leave the node, the last
            // one in the list decides.
            Entry(upNode->m_SecondValuePerStorm, r) = link->m_MaxUpstreamLevels[r];
        }
        // The routed outflow already includes the sub-catchment's share, so nothing is added here,
        // unlike in the single-value branch.
        if (route && LiteModel() && link->m_CurrentSeries) SetRouteDepths(*route, r, link->m_PeakOutflow[r]);
        if (route && link->m_LargerPeak) link->m_LargerPeak[r] = std::max(link->m_PeakFlow[r], link->m_PeakOutflow[r]);
        // The step is in minutes, so 60 turns it into seconds: flows summing to 12 at a step of
        // 0.5 give a volume of 360.
        link->m_Volume[r] *= dt * 60.0f;
        if (pipe) {
            const float upLevel = up ? PeakAt(up->m_HighestLevelPerStorm, r) : 0.0f;
            const float downLevel = down ? PeakAt(down->m_HighestLevelPerStorm, r) : 0.0f;
            link->m_ResultTexts[0] += Format("%.3f\n", upLevel);
            link->m_ResultTexts[1] += Format("%.3f\n", link->m_PeakFlow[r]);
            link->m_ResultTexts[2] += Format("%.3f\n", downLevel);
        }
    }
}

namespace {

// Frees the last entry of a per-storm list when it is the storm's current array, leaving the entry
// empty; the current pointer forgets it.
void FreeCurrentEntry(CSafePtrList<float>& list, float*& current)
{
    // The entry is emptied rather than removed, which keeps the other storms' positions in the
    // list. An array that is not the last entry is left alone, so nothing is freed through a stale
    // pointer.
    const POSITION last = list.GetTailPosition();
    if (!last || !current || list.GetAt(last) != current) return;
    list.SetAt(last, nullptr);
    DeleteSeries(current);
    current = nullptr;
}

// The last entry of a per-storm list, when it is the storm's current array of values values, kept
// in its stored form: the shared array when all its values are the same, else packed. The current
// pointer follows it.
void StoreCurrentEntry(CSafePtrList<float>& list, float*& current, int values)
{
    const POSITION last = list.GetTailPosition();
    if (!last || !current || list.GetAt(last) != current) return;
    // Storing may hand back a different array, so the pointer and the list entry must both take
    // the result.
    current = CompactSeries(ShareIfConstant(current, values), values);
    list.SetAt(last, current);
}

} // namespace

// Called once a storm's results are stored: frees the series that are no longer needed and keeps
// the others in their stored form. StoreStormResults reads the freed node series and the run
// levels, so it has to come first.
void CNetworkAnalysis::ReleaseStormScratch(int runIndex)
{
    if (!m_Network || RationalMethodRun()) return;
    const int values = m_StepValues;
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, runIndex);
        if (!e) continue;
        if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
            FreeCurrentEntry(node->m_SeriesBPerStorm, node->m_SeriesB);
            StoreCurrentEntry(node->m_LevelSeriesPerStorm, node->m_LevelSeries, values);
            StoreCurrentEntry(node->m_SeriesCPerStorm, node->m_SeriesC, values);
            // Culverts and basins are nodes that also carry a storm series of their own.
            if (e->m_Kind == kKindCulvert || e->m_Kind == kKindDetentionBasin)
                StoreCurrentEntry(e->m_StormSeries, e->m_CurrentSeries, values);
        } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            // The runoff arrays were made for the sub-catchment's own storm, of its own length.
            const int runoffValues = std::max(catchment->GetRunoffStepCount(), 0) + 1;
            StoreCurrentEntry(catchment->m_StormSeries, catchment->m_CurrentSeries, runoffValues);
            StoreCurrentEntry(catchment->m_SecondRunoff, catchment->m_CurrentSecondRunoff, runoffValues);
        } else if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            FreeCurrentEntry(link->m_SecondSeriesPerStorm, link->m_CurrentSecondSeries);
            StoreCurrentEntry(link->m_StormSeries, link->m_CurrentSeries, values);
            if (auto* route = dynamic_cast<COverflowRoute*>(link)) {
                StoreCurrentEntry(route->m_OutflowSeriesPerStorm, route->m_CurrentOutflowSeries, values);
                StoreCurrentEntry(route->m_PitOverflowSeriesPerStorm, route->m_CurrentPitOverflowSeries, values);
            }
            // The elements themselves reuse their pipes' run levels storm after storm; a working
            // copy would hold its storm's to the end of the run.
            if (CPipe* pipe = e != master ? AsPipe(link) : nullptr) {
                // Swapping with an empty vector gives the memory back, whereas clear would keep
                // the capacity.
                std::vector<float>().swap(pipe->m_RunUpstreamLevels);
                std::vector<float>().swap(pipe->m_RunDownstreamLevels);
            }
        }
    }
}

// Keeps one value in d of each step array, then makes the storm's step and count match. Array
// contents, routing lag, computation step and step count describe the same time scale and must
// change together.
void DecimateHydrographs(CStorm& storm)
{
    if (g_RunMode == 0) return;
    const float dt = storm.m_ComputationStep;
    if (!(dt > 0.0f)) return;
    // The small addition keeps a ratio such as 5.9999 from being truncated to 5.
    const int d = static_cast<int>(storm.m_StorageStep / dt + 0.001f);
    if (d < 1) return;
    // The run's steps are rounded up, then the incomplete last group is dropped: a length of 100
    // at step 1 with d = 6 gives 16 values, the last being old value 95.
    const int count = static_cast<int>(storm.m_RunLength / dt + 0.999f) / d;
    const int r = storm.m_RunIndex;
    for (cadshape* master = g_ShapeList ? g_ShapeList->GetHead() : nullptr; master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, r);
        if (!e) continue;
        Thin(LastOf(e->m_StormSeries), d, count);
        if (auto* catchment = dynamic_cast<CCatchment*>(e)) Thin(LastOf(catchment->m_SecondRunoff), d, count);
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            Thin(LastOf(link->m_SecondSeriesPerStorm), d, count);
            // This series holds m_ReachCount + 1 levels for each step, so whole rows are moved.
            Thin(LastOf(link->m_LevelSeriesPerStorm), d, count, link->m_ReachCount + 1);
        }
        if (auto* route = dynamic_cast<COverflowRoute*>(e)) {
            Thin(LastOf(route->m_OutflowSeriesPerStorm), d, count);
            Thin(LastOf(route->m_PitOverflowSeriesPerStorm), d, count);
            // The lag is restated in the longer steps with the remainder dropped: 15 steps at d =
            // 6 become 2.
            route->m_RoutingLag /= d;
        }
        if (auto* pipe = dynamic_cast<CPipe*>(e)) {
            Thin(pipe->m_RunUpstreamLevels, d, count);
            Thin(pipe->m_RunDownstreamLevels, d, count);
        }
        if (auto* node = dynamic_cast<Node*>(e)) {
            Thin(LastOf(node->m_LevelSeriesPerStorm), d, count);
            Thin(LastOf(node->m_SeriesBPerStorm), d, count);
            Thin(LastOf(node->m_SeriesCPerStorm), d, count);
        }
    }
    // From now on both steps are equal, so thinning again would find d = 1 and move nothing.
    storm.m_ComputationStep = storm.m_StorageStep;
    if (r >= 0 && static_cast<std::size_t>(r) < g_StepCounts.size()) g_StepCounts[static_cast<std::size_t>(r)] = count;
}

// With c storms, entries 0 to c − 1 hold the storms and entry c receives the worst case, so the
// arrays need c + 1 entries. Also records each element's critical storm.
void SelectWorstCaseStorms()
{
    if (!g_ResultsAvailable) return;
    const int c = g_RunStormCount;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        // With fewer than two storms there is nothing to compare: entry 0 is the result and no
        // worst-case entry is written.
        if (c < 2) {
            e->m_CriticalStormIndex = 0;
            if (auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(e) : nullptr)
                basin->m_PeakVolume = basin->VolumeAtLevel(PeakAt(basin->m_HighestLevelPerStorm, 0), 1);
            continue;
        }
        if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            // An array without room for entry c is skipped, leaving the link's critical storm as
            // it was.
            if (!link->m_PeakFlow || link->m_ResultCount <= c) continue;
            auto* route = dynamic_cast<COverflowRoute*>(link);
            const bool liteRoute = route && g_UnsteadyHydraulics && g_LiteHydraulics;
            // Each array gets its own maximum over the storms, so the worst depth and the worst
            // flow of a route may come from different storms. Arrays meant for routes are null for
            // other links and are passed over.
            float* arrays[] = {link->m_PeakFlow, link->m_Volume, link->m_PeakOutflow,
                               route ? link->m_Depth : nullptr, route ? link->m_DepthVelocity : nullptr,
                               route ? link->m_Velocity : nullptr};
            for (float* values : arrays)
                if (values) values[c] = values[0];
            int critical = 0;
            // A lite-model route is judged by its outflow, which includes the sub-catchment's
            // share; other links are judged by their peak flow.
            const float* key = liteRoute ? link->m_PeakOutflow : link->m_PeakFlow;
            float best = key[0];
            for (int i = 0; i < c; ++i) {
                for (float* values : arrays)
                    if (values) values[c] = std::max(values[c], values[i]);
                // The strict comparison keeps the earliest storm on a tie: peaks of 2, 3 and 3
                // give storm 1.
                if (key[i] > best) {
                    best = key[i];
                    critical = i;
                }
            }
            link->m_CriticalStormIndex = critical;
            if (link->m_Kind == kKindPipe && link->m_MaxUpstreamLevels && link->m_MaxDownstreamLevels) {
                // Pipe levels are also maximised separately, each end on its own, whichever storm
                // is critical for the flow.
                link->m_MaxUpstreamLevels[c] = link->m_MaxUpstreamLevels[0];
                link->m_MaxDownstreamLevels[c] = link->m_MaxDownstreamLevels[0];
                for (int i = 0; i < c; ++i) {
                    link->m_MaxUpstreamLevels[c] = std::max(link->m_MaxUpstreamLevels[c], link->m_MaxUpstreamLevels[i]);
                    link->m_MaxDownstreamLevels[c] = std::max(link->m_MaxDownstreamLevels[c], link->m_MaxDownstreamLevels[i]);
                }
            }
            // Uses the worst-case entries just computed, so it must follow the loop over the
            // storms.
            if (route && link->m_LargerPeak) link->m_LargerPeak[c] = std::max(link->m_PeakFlow[c], link->m_PeakOutflow[c]);
            if (auto* channel = e->m_Kind == kKindChannel || e->m_Kind == kKindIrregularChannel
                                    ? dynamic_cast<CIrregularChannel*>(e)
                                    : nullptr)
                channel->m_PeakVelocity = link->m_Velocity ? link->m_Velocity[c] : channel->m_PeakVelocity;
        } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            if (catchment->m_PeakTotalFlow.size() <= static_cast<std::size_t>(c)) continue;
            int critical = 0;
            for (int i = 1; i < c; ++i)
                if (catchment->m_PeakTotalFlow[static_cast<std::size_t>(i)] >
                    catchment->m_PeakTotalFlow[static_cast<std::size_t>(critical)])
                    critical = i;
            // Total, paved and grassed flow all come from the storm with the largest total, unlike
            // the links' separate maxima. The parts therefore belong to one storm, even if another
            // had a larger paved flow.
            catchment->m_CriticalStormIndex = critical;
            for (std::vector<float>* values :
                 {&catchment->m_PeakTotalFlow, &catchment->m_PeakPavedFlow, &catchment->m_PeakGrassedFlow})
                if (values->size() > static_cast<std::size_t>(c))
                    (*values)[static_cast<std::size_t>(c)] = (*values)[static_cast<std::size_t>(critical)];
        } else if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
            // A node is judged by its highest level, and as with links the earliest storm wins a
            // tie.
            if (node->m_HighestLevelPerStorm.size() <= static_cast<std::size_t>(c)) continue;
            int critical = 0;
            for (int i = 1; i < c; ++i)
                if (node->m_HighestLevelPerStorm[static_cast<std::size_t>(i)] >
                    node->m_HighestLevelPerStorm[static_cast<std::size_t>(critical)])
                    critical = i;
            node->m_CriticalStormIndex = critical;
            node->m_HighestLevelPerStorm[static_cast<std::size_t>(c)] =
                node->m_HighestLevelPerStorm[static_cast<std::size_t>(critical)];
            // The remaining node values take their own maximum over the storms, which need not
            // belong to the critical storm.
            auto maxOver = [c](std::vector<float>& values) {
                if (values.size() <= static_cast<std::size_t>(c)) return;
                float best = values[0];
                for (int i = 1; i < c; ++i) best = std::max(best, values[static_cast<std::size_t>(i)]);
                values[static_cast<std::size_t>(c)] = best;
            };
            maxOver(node->m_SecondValuePerStorm);
            if (auto* pit = dynamic_cast<CPit*>(node); pit && pit->m_PitKind == CPit::kSag) maxOver(pit->m_PeakPondingDepth);
            // The volume is derived from the worst-case level, so that entry has to be written
            // before this.
            if (auto* basin = dynamic_cast<CDetentionBasin*>(node))
                basin->m_PeakVolume = basin->VolumeAtLevel(node->m_HighestLevelPerStorm[static_cast<std::size_t>(c)],
                                                           g_UnsteadyHydraulics ? 0 : 1);
        }
    }
    // The verdicts of the worst case: a basin whose solution failed, and every route's safety.
    ReportBasinsThatFailedToConverge();
    ComputeRoutePeakResults();
}

// Returns 1 after the first basin it reports and 0 if it reports none, so at most one message
// appears per call.
int ReportBasinsThatFailedToConverge()
{
    if (!g_UnsteadyHydraulics || !g_ShapeList) return 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(e) : nullptr;
        if (!basin || basin->m_StorageLevels.empty()) continue;
        // The level the run kept for its check stays at its start value when no solution was found.
        const float check = basin->m_HighestLevel;
        // A level within this range means a solution was found. A value that is not a number fails
        // both comparisons and so counts as failed.
        if (check >= -9999.0f && check <= 9999.0f) continue;
        // The first storage level is taken as the basin floor.
        const float floor = basin->m_StorageLevels.front();
        for (const CConveyance* link : basin->m_IncomingLinks) {
            if (!link) continue;
            const bool channel = link->m_Kind == kKindChannel || link->m_Kind == kKindIrregularChannel;
            const bool route = link->m_Kind == kKindOverflowRoute && !g_LiteHydraulics;
            // The message is given only if a channel or a full-model route enters more than 0.01
            // above the floor; a failed basin without such a link is passed over silently.
            if ((channel || route) && link->m_DownstreamInvert > floor + 0.01f) {
                AfxMessageBox(Format("ERROR:  The solution of the unsteady flow equations failed to converge at %s. This may "
                                     "be because the D/S invert level of %s is above the basin floor.  Try lowering the "
                                     "invert level",
                                     basin->GetName().c_str(), link->GetName().c_str()));
                return 1;
            }
        }
    }
    return 0;
}

void ComputeRoutePeakResults()
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* route = e->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(e) : nullptr;
        if (!route) continue;
        // The route judged is the project's own, which the storms of a parallel run did not prepare:
        // its safe values, and in the full unsteady model its levels, as the run took them.
        route->PrepareForRun(nullptr);
        float flow1 = 0.0f, flow2 = 0.0f, depth = 0.0f, velocity = 0.0f, depthVelocity = 0.0f;
        double width = 0.0;
        // The six output values are not used here.
        route->ComputePeakResults(flow1, flow2, depth, velocity, depthVelocity, width);
    }
}

// Derives the pipe's end levels for entry c anew from the node levels and the peak flow of that
// entry, replacing what was stored. Index c may be a storm or the worst-case entry.
void RecomputePipeGradeLines(int c)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (!pipe || !pipe->m_PeakFlow || !pipe->m_MaxUpstreamLevels || !pipe->m_MaxDownstreamLevels ||
            pipe->m_ResultCount <= c || !pipe->m_UpstreamNode || !pipe->m_DownstreamNode)
            continue;
        const float hu = PeakAt(pipe->m_UpstreamNode->m_HighestLevelPerStorm, c);
        const float hd = PeakAt(pipe->m_DownstreamNode->m_HighestLevelPerStorm, c);
        // Catches the −9999 of a missing or uncomputed level, which would otherwise enter the
        // grade line as a real height.
        if (hu <= -998.0f || hd <= -998.0f) continue;
        const float h = BarrelHeight(*pipe);
        const float q = pipe->m_PeakFlow[c];
        const float zu = pipe->m_UpstreamInvert;
        const float zd = pipe->m_DownstreamInvert;
        // Downstream: the node's level, or the pipe's own flow depth below a level that leaves the
        // pipe part full.
        pipe->m_MaxDownstreamLevels[c] =
            hd >= zd + h ? hd : std::max(hd, std::min(pipe->ComputeCriticalLevel(q, zd), pipe->ComputeNormalDepth(q) + zd));
        // Upstream: the node's level less the share of the fall to the downstream node that the entry
        // loss takes, the entry loss fading out as the node's level falls below the pipe's soffit.
        float k = 0.0f;
        // An upstream node of any other kind keeps k at 0, so its pipe has no entry loss.
        const Node* up = pipe->m_UpstreamNode;
        if (const auto* pit = up->m_Kind == kKindPit ? dynamic_cast<const CPit*>(up) : nullptr)
            k = pit->m_Ku;
        else if (const auto* headwall = up->m_Kind == kKindHeadwall ? dynamic_cast<const CHeadwall*>(up) : nullptr)
            k = static_cast<float>(std::atof(headwall->m_EntryLossCoefficient.c_str()));
        else if (const auto* basin = up->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(up) : nullptr)
            k = basin->m_EntryLoss;
        const float v = pipe->ComputeFullBoreVelocity(q);
        // The entry loss is k times the velocity head at full bore: k = 0.5 and v = 2 give about
        // 0.102.
        float entry = k * v * v / (2.0f * 9.8f);
        // The loss is whole from the soffit up, zero below mid-height and linear between. With an
        // invert of 10 and a height of 0.6, a node level of 10.45 lies halfway between 10.3 and
        // 10.6 and keeps half.
        if (hu < zu + h) entry = hu < zu + h / 2.0f ? 0.0f : entry * (hu - (zu + h / 2.0f)) / (h / 2.0f);
        const float friction = pipe->ComputeFrictionLoss(q);
        // Without friction or entry loss the share is 0, which avoids dividing zero by zero. An
        // entry loss of 0.1 and friction of 0.3 give 0.25, so a fall from 12 to 11.2 puts the pipe
        // at 11.8.
        const float share = friction + entry > 0.0f ? entry / (friction + entry) : 0.0f;
        float upstream = hu - share * (hu - hd);
        // The upstream end is raised to the higher of the critical and normal levels, where the
        // downstream end uses the lower of the two. The cap at the node's level comes last, so the
        // pipe never stands above its upstream node.
        upstream = std::max(upstream, std::max(pipe->ComputeCriticalLevel(q, zu), pipe->ComputeNormalDepth(q) + zu));
        pipe->m_MaxUpstreamLevels[c] = std::min(upstream, hu);
    }
}
