// The basic hydraulic model around its pressure-network solution: every node's own level before the
// solution, the selection of the nodes whose outlet pipes run under pressure, and after it the
// outlet capacities of pits, the surplus flows booked as surface overflow, pond storage or route
// inflow, and the levels carried into the pipes.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/RunSeries.h"
#include "app/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {


// The ponding modes of a pit: 0 no limit, 1 storage up to a spill volume (sag pits), 2 no storage,
// everything ponded leaves at once (on-grade pits).
int PondingMode(const CPit& pit)
{
    if (pit.m_PitKind == CPit::kSag) return 1;
    if (pit.m_PitKind == CPit::kIlludas) return 0;
    return 2;
}

// The first outgoing route of a node (its route), or null.
CConveyance* FirstRoute(const Node& node)
{
    for (CConveyance* route : node.m_OutgoingRoutes)
        if (route) return route;
    return nullptr;
}

} // namespace

namespace {

// A design step of a pit: what its pond holds beyond the limit of the design moves on, into a bigger
// inlet or into the pit's overflow route, no more than the route may carry in a design of pits and
// pipes.
void DesignPitStep(CPit& pit, int i, int n, float x)
{
    const float seconds = x * 60.0f;
    CConveyance* route = FirstRoute(pit);
    auto* overflow = route && route->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(route) : nullptr;
    if (route) SetSeriesAt(route->m_CurrentSeries, i, 0.0f);
    const int lag = overflow && overflow->m_RoutingMethod == 0 ? route->m_RoutingLag : 1;
    // The share of the runoff below the route that arrives with its flow.
    float d = 0.0f;
    if (overflow && i < n - lag && overflow->m_DownstreamNode && overflow->m_DownstreamNode->m_Catchment &&
        overflow->m_DownstreamAreaShare > 0.0f)
        d = overflow->m_DownstreamAreaShare * SeriesAt(overflow->m_DownstreamNode->m_Catchment->m_CurrentSeries, i + lag) /
            100.0f;
    const auto cap = [&] {
        if (!overflow || g_RunPurpose != 6) return;
        const float capacity = g_RunStormSet == 1 ? overflow->m_SafeFlowMajor : overflow->m_SafeFlowMinor;
        const float f = d + SeriesAt(route->m_CurrentSeries, i);
        if (!(f > capacity)) return;
        float carried = f - capacity;
        pit.SizeInletForStep(carried, i, x, capacity - d);
        // A bigger inlet that takes more than the surplus leaves the route empty, never negative.
        SetSeriesAt(route->m_CurrentSeries, i, std::clamp(carried + capacity, 0.0f, capacity));
    };
    float& v = pit.m_StoredVolume;
    const int mode = PondingMode(pit);
    if (mode == 1) {
        const float spill = std::max(pit.FullPondVolume(), 0.0f);
        if (g_RunStormSet == 2 && pit.m_MinorSafeDepth < pit.m_FullDepth) {
            const float limit = pit.PondVolumeAtLevel(pit.SurfaceLevelForRun() + pit.m_MinorSafeDepth);
            if (v > limit) {
                float excess = (v - limit) / seconds;
                pit.SizeInletForStep(excess, i, x, 0.0f);
                v = std::max(0.0f, limit + seconds * excess);
            }
        } else if (v > spill) {
            if (route) {
                SetSeriesAt(route->m_CurrentSeries, i, (v - spill) / seconds);
                cap();
            }
            v = spill;
        }
    } else if (mode == 2 && v > 0.001f) {
        if (route) {
            SetSeriesAt(route->m_CurrentSeries, i, v / seconds);
            cap();
        }
        v = 0.0f;
    }
    if (overflow) overflow->m_RoutePeakFlow = std::max(overflow->m_RoutePeakFlow, SeriesAt(route->m_CurrentSeries, i));
}

} // namespace

int CNetworkAnalysis::UpdateNodeLevels(int step, int stepCount, int runIndex, float stepLength)
{
    for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
        Node* node = WorkingElement(g_OrderedNodes.GetPrev(p), runIndex);
        if (g_RunMode == 2) {
            if (!node->ComputeWaterLevel(step, stepLength, 0)) return 0;
        } else if (auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr) {
            DesignPitStep(*pit, step, stepCount, stepLength);
        }
    }
    // A main pipe set above its twin and carrying next to nothing leaves the level to the twin.
    for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
        Node* node = WorkingElement(g_OrderedNodes.GetPrev(p), runIndex);
        CConveyance* out = node->m_OutgoingLink;
        CConveyance* twin = node->m_TwinPipe;
        if (!out || !twin || out->m_UpstreamInvert <= twin->m_UpstreamInvert || SeriesAt(out->m_CurrentSeries, step) >= 0.0005f)
            continue;
        std::swap(node->m_OutgoingLink, node->m_TwinPipe);
        node->ComputeWaterLevel(step, stepLength, 1);
        std::swap(node->m_OutgoingLink, node->m_TwinPipe);
    }
    return 1;
}

void CNetworkAnalysis::ResolveSurchargeAndOverflow(int step, int runIndex, float stepLength)
{
    const int i = step;
    const float seconds = stepLength * 60.0f;
    const bool rational = RationalMethodRun();
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        CConveyance* out = node->m_OutgoingLink;
        CConveyance* twin = node->m_TwinPipe;
        auto* pit = node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
        const int number = PressureNumberOf(node);

        // 1. A pit outside the pressure network passes no more than its outlet capacity.
        if (pit && number == 0 && out) {
            const float capacity = pit->ComputeOutletCapacity(-1.0f);
            if (SeriesAt(out->m_CurrentSeries, i) > capacity) {
                SetSeriesAt(out->m_CurrentSeries, i, capacity);
                const float level = node->SurfaceLevelForRun() + node->GetPondingDepth(-1.0f, runIndex, i);
                SetSeriesAt(node->m_LevelSeries, i, level);
                if (CPipe* pipe = AsPipe(out)) {
                    int full = 1;
                    const float upstream = level - pipe->ComputeInletHeadLoss(capacity, full, 0.0f);
                    if (static_cast<std::size_t>(i) < pipe->m_RunUpstreamLevels.size()) pipe->m_RunUpstreamLevels[i] = upstream;
                    const float z = pipe->m_DownstreamInvert;
                    const float downstreamLevel =
                        std::max(pipe->m_DownstreamNode ? SeriesAt(pipe->m_DownstreamNode->m_LevelSeries, i) : z,
                                 std::min(pipe->ComputeCriticalLevel(capacity, z), pipe->ComputeNormalDepth(capacity) + z));
                    if (static_cast<std::size_t>(i) < pipe->m_RunDownstreamLevels.size())
                        pipe->m_RunDownstreamLevels[i] = downstreamLevel;
                }
            }
        }
        if (node->m_Kind == kKindDetentionBasin) {
            if (i >= 1) {
                auto* basin = static_cast<CDetentionBasin*>(node);
                basin->m_StepStartVolume = basin->m_Volume;
                node->ComputeWaterLevel(i, stepLength, 1);
            }
            continue;
        }
        const auto incomingFlow = [&](bool pipesOnly) {
            float h = 0.0f;
            for (CConveyance* link : node->m_IncomingLinks) {
                if (!link || link->m_Kind == kKindOverflowRoute) continue;
                int lag = link->m_RoutingLag;
                if (link->m_Kind == kKindPipe && link->m_UpstreamNode && PressureNumberOf(link->m_UpstreamNode)) lag = 0;
                if (pipesOnly && link->m_Kind != kKindPipe) continue;
                if (i >= lag) h += SeriesAt(link->m_CurrentSeries, i - lag);
            }
            return h;
        };
        const float runoff = node->m_Catchment ? SeriesAt(node->m_Catchment->m_CurrentSeries, i) : 0.0f;
        if ((node->m_Kind == kKindNode || node->m_Kind == kKindHeadwall) && i >= 1) {
            float h = -SeriesAt(out ? out->m_CurrentSeries : nullptr, i) - SeriesAt(twin ? twin->m_CurrentSeries : nullptr, i) +
                      incomingFlow(false) + runoff + node->m_BaseFlow + node->GetInflowHydrographValue(i, stepLength);
            if (rational) h -= node->m_RationalFlowCorrection;
            // More arrives than leaves: the water comes up out of the surface.
            if ((node->m_Kind == kKindHeadwall || number) && h > 0.002f) node->m_SurfaceOverflow = 1;
            if (node->m_Kind == kKindNode && !number) continue;
            CConveyance* route = FirstRoute(*node);
            if (route && route->m_CurrentSeries) SetSeriesAt(route->m_CurrentSeries, i, std::max(0.0f, h));
            continue;
        }
        if (!pit) continue;

        // 5. A pit. Its own step has kept in its pond what it could neither take in nor pass on
        // (sag pits up to their full pond, on-grade pits their bypass of the step); what lies
        // beyond leaves over the surface by the pit's route.
        if (!rational && SeriesAt(node->m_LevelSeries, i) > node->SurfaceLevelForRun() - g_MinPitFreeboard + 0.001f &&
            !pit->BoltDownLid())
            pit->m_CapacityLimited = 1;
        float h = -SeriesAt(out ? out->m_CurrentSeries : nullptr, i) - SeriesAt(twin ? twin->m_CurrentSeries : nullptr, i) +
                  incomingFlow(false);
        if (!pit->m_BaseFlowOn) h += node->m_BaseFlow;
        if (!pit->m_UserInflowOn) h += node->GetInflowHydrographValue(i, stepLength);
        if (rational) h -= node->m_RationalFlowCorrection;
        // What the pipes bring exceeds what the outlet takes while the pit is full: upwelling.
        if (h > 0.002f && SeriesAt(node->m_LevelSeries, i) >= node->SurfaceLevelForRun() - 0.0001f && !pit->BoltDownLid())
            node->m_SurfaceOverflow = 1;
        float surface = runoff;
        if (pit->m_BaseFlowOn) surface += node->m_BaseFlow;
        if (pit->m_UserInflowOn) surface += node->GetInflowHydrographValue(i, stepLength);
        h += surface;
        pit->m_PeakSurfaceInflow = std::max(pit->m_PeakSurfaceInflow, surface);
        if (std::fabs(h) < 0.002f) h = 0.0f;
        CConveyance* route = FirstRoute(*pit);
        const int mode = PondingMode(*pit);
        float volume = pit->m_StoredVolume;
        if (rational) {
            if (route) SetSeriesAt(route->m_CurrentSeries, i, std::max(h, 0.0f));
        } else if (mode == 1) {
            const float spill = std::max(pit->FullPondVolume(), 0.0f);
            if (volume > spill) {
                if (route) SetSeriesAt(route->m_CurrentSeries, i, (volume - spill) / seconds);
                volume = spill;
            }
        } else if (mode == 2 && volume > 0.001f) {
            if (route) SetSeriesAt(route->m_CurrentSeries, i, volume / seconds);
            volume = 0.0f;
        }
        if (volume < 0.001f) volume = 0.0f;
        pit->m_StoredVolume = volume;
        pit->m_PeakStoredVolume = std::max(pit->m_PeakStoredVolume, volume);
        if (mode == 1 && m_RunIndex >= 0 && static_cast<std::size_t>(m_RunIndex) < pit->m_PeakPondingDepth.size()) {
            float& depth = pit->m_PeakPondingDepth[static_cast<std::size_t>(m_RunIndex)];
            depth = std::max(depth, node->GetPondingDepth(volume, runIndex, i));
        }
    }
    // Every pipe's downstream level is at least its downstream node's level.
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        for (CConveyance* link : node->m_IncomingLinks)
            if (CPipe* pipe = AsPipe(link); pipe && static_cast<std::size_t>(i) < pipe->m_RunDownstreamLevels.size())
                pipe->m_RunDownstreamLevels[i] = std::max(pipe->m_RunDownstreamLevels[i], SeriesAt(node->m_LevelSeries, i));
    }
}

