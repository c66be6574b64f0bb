// The basic hydraulic model around its pressure-network solution: every node's own level before the
// solution, the selection of the nodes whose outlet pipes run under pressure, and after it the
// outlet capacities of pits, the surplus flows booked as surface overflow, pond storage or route
// inflow, and the levels carried into the pipes.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/PressureNumber.h"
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
            const float limit = pit.PondVolumeAtLevel(pit.RunSurfaceLevel() + pit.m_MinorSafeDepth);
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

const std::vector<CNetworkAnalysis::StepNode>& CNetworkAnalysis::StepNodes(int step, int runIndex)
{
    // Within a storm the steps only go forward and the nodes' working copies and links stay.
    const bool current = step > 0 && step >= m_StepNodesStep && runIndex == m_StepNodesRun &&
                         m_StepNodes.size() == static_cast<std::size_t>(g_OrderedNodes.GetCount());
    m_StepNodesStep = step;
    if (current) return m_StepNodes;
    m_StepNodesRun = runIndex;
    m_StepNodes.clear();
    m_StepRoutes.clear();
    m_StepNodes.reserve(static_cast<std::size_t>(g_OrderedNodes.GetCount()));
    for (Node* master : g_OrderedNodes) {
        StepNode entry;
        entry.node = WorkingElement(master, runIndex);
        entry.pit = entry.node->m_Kind == kKindPit ? ElementAs<CPit>(entry.node) : nullptr;
        entry.route = FirstRoute(*entry.node);
        entry.overflowRoute = entry.route ? dynamic_cast<COverflowRoute*>(entry.route) : nullptr;
        entry.routesBegin = m_StepRoutes.size();
        for (CConveyance* link : entry.node->m_OutgoingRoutes)
            if (auto* route = link ? dynamic_cast<COverflowRoute*>(link) : nullptr) m_StepRoutes.push_back(route);
        entry.routesEnd = m_StepRoutes.size();
        m_StepNodes.push_back(entry);
    }
    return m_StepNodes;
}

int CNetworkAnalysis::UpdateNodeLevels(int step, int stepCount, int runIndex, float stepLength)
{
    const std::vector<StepNode>& nodes = StepNodes(step, runIndex);
    for (auto entry = nodes.rbegin(); entry != nodes.rend(); ++entry) {
        if (g_RunMode == 2) {
            if (!entry->node->ComputeWaterLevel(step, stepLength, 0)) return 0;
        } else if (entry->pit) {
            DesignPitStep(*entry->pit, step, stepCount, stepLength);
        }
    }
    // A design solves no hydraulics: the routes route the flows the pits gave them here, and keep
    // their routing storage for the next step.
    if (g_RunMode != 2)
        for (COverflowRoute* route : m_StepRoutes) route->RouteFlowForStep(step, stepLength, 1);
    // A main pipe set above its twin and carrying next to nothing leaves the level to the twin.
    for (auto entry = nodes.rbegin(); entry != nodes.rend(); ++entry) {
        Node* node = entry->node;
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
    const float x = stepLength;
    const float seconds = stepLength * 60.0f;
    const bool rational = RationalMethodRun();
    const std::vector<StepNode>& nodes = StepNodes(step, runIndex);
    for (const StepNode& entry : nodes) {
        // Routes every route leaving the node for the step with its final inflow; the routing
        // storage reached is kept for the next step.
        const auto routeAll = [&] {
            for (std::size_t r = entry.routesBegin; r < entry.routesEnd; ++r) m_StepRoutes[r]->RouteFlowForStep(i, x, 1);
        };
        Node* node = entry.node;
        CConveyance* out = node->m_OutgoingLink;
        CConveyance* twin = node->m_TwinPipe;
        CPit* pit = entry.pit;
        const int number = PressureNumber(node);
        const float capacity = pit ? pit->ComputeOutletCapacity(-1.0f) : 0.0f;

        // 1. A pit outside the pressure network passes no more than its outlet capacity.
        if (pit && number == 0 && out) {
            if (SeriesAt(out->m_CurrentSeries, i) > capacity) {
                SetSeriesAt(out->m_CurrentSeries, i, capacity);
                const float level = node->RunSurfaceLevel() + node->GetPondingDepth(-1.0f, runIndex, i);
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

        // 2. A basin routes the step once more with the flows of the solution, from the volume it
        // held at the step's start (routing it from the volume its own level left would count the
        // step's inflow twice).
        if (node->m_Kind == kKindDetentionBasin) {
            if (i >= 1) {
                auto* basin = static_cast<CDetentionBasin*>(node);
                basin->m_Volume = basin->m_StepStartVolume;
                node->ComputeWaterLevel(i, stepLength, 1);
            }
            routeAll();
            continue;
        }

        // What the incoming links other than routes delivered at the step, with the lag the step
        // took them at (a pipe from a node in the pressure network: its flow of the step).
        bool pushed = false;
        const auto linkInflow = [&] {
            float q = 0.0f;
            for (CConveyance* link : node->m_IncomingLinks) {
                if (!link || link->m_Kind == kKindOverflowRoute) continue;
                const bool fromNetwork = link->m_Kind == kKindPipe && link->m_UpstreamNode && PressureNumber(link->m_UpstreamNode);
                if (fromNetwork && !number) pushed = true;
                q += DeliveredLinkFlow(*link, i, DeliveryLag(*link, fromNetwork ? 0 : link->m_RoutingLag));
            }
            return q;
        };
        // What the incoming routes deliver at the step (as the hand-over takes it) and what the
        // incoming pumps deliver.
        float routesIn = 0.0f;
        float pumpsIn = 0.0f;
        for (CConveyance* link : node->m_IncomingLinks) {
            if (!link) continue;
            if (link->m_Kind == kKindOverflowRoute)
                routesIn += RouteDeliveredFlow(*link, i, rational);
            else if (link->m_Kind == kKindPump && i >= link->m_RoutingLag)
                pumpsIn += SeriesAt(link->m_CurrentSeries, i - link->m_RoutingLag);
        }
        const float runoff = node->m_Catchment ? SeriesAt(node->m_Catchment->m_CurrentSeries, i) : 0.0f;
        const float ownInflow = node->GetInflowHydrographValue(i, stepLength);
        CConveyance* route = entry.route;
        COverflowRoute* overflowRoute = entry.overflowRoute;

        // 3. A plain node or headwall: what arrives and does not leave by its pipes spills to its
        // route, or leaves the network over its surface. (A plain node without a pipe out gives its
        // routes all it receives in its own level step.)
        if ((node->m_Kind == kKindNode || node->m_Kind == kKindHeadwall) && i >= 1 && out) {
            float h = -SeriesAt(out->m_CurrentSeries, i) - SeriesAt(twin ? twin->m_CurrentSeries : nullptr, i) + linkInflow() +
                      routesIn + runoff + node->m_BaseFlow + ownInflow;
            if (rational) h -= node->m_RationalFlowCorrection;
            const bool headwall = node->m_Kind == kKindHeadwall;
            // A headwall below its overflow level, like any node whose pipes carry more than it
            // receives, has no storage: its pipe carries what it receives (the routes' outflows of
            // the step are final only now).
            if ((headwall && static_cast<CHeadwall*>(node)->GetOverflowLevel() > SeriesAt(node->m_LevelSeries, i)) || h < 0.0f) {
                SetSeriesAt(out->m_CurrentSeries, i, std::max(0.0f, SeriesAt(out->m_CurrentSeries, i) + h));
                h = 0.0f;
            }
            if ((headwall || number || !route) && h > 0.002f) node->m_SurfaceOverflow = 1;
            if (route) {
                SetSeriesAt(route->m_CurrentSeries, i, h);
                routeAll();
                if (headwall && overflowRoute && h > 0.001f) {
                    overflowRoute->m_CrestLevel = node->RunSurfaceLevel();
                    overflowRoute->SpillLevelForFlow(h, i);
                }
            } else if (h > 0.0f) {
                // Nowhere to go: the water leaves the network.
                if (headwall && h > 0.0005f) static_cast<CHeadwall*>(node)->m_CapacityExceeded = 1;
                m_StormBalance.lost += static_cast<double>(h) * seconds;
            }
            continue;
        }

        // 4. Every other node only routes its routes.
        if (!pit) {
            routeAll();
            continue;
        }

        // 5. A pit.
        const bool sealed = pit->BoltDownLid() != 0;
        const float surface = node->RunSurfaceLevel();
        const float level = SeriesAt(node->m_LevelSeries, i);
        if (!rational && level > surface - g_MinPitFreeboard + 0.001f && !sealed) pit->m_CapacityLimited = 1;
        const float outFlow = SeriesAt(out ? out->m_CurrentSeries : nullptr, i);
        const float twinFlow = SeriesAt(twin ? twin->m_CurrentSeries : nullptr, i);
        float h = -outFlow - twinFlow + linkInflow();
        const auto previous = m_PreviousPondVolumes.find(node);
        float volume = previous != m_PreviousPondVolumes.end() ? previous->second : pit->m_StoredVolume;
        if (!pit->m_BaseFlowOn) h += node->m_BaseFlow;
        if (!pit->m_UserInflowOn) h += ownInflow;
        if (rational) h -= node->m_RationalFlowCorrection;
        // A pit below a surcharged pipe passes what the pipe brings, as far as its outlet takes it.
        if (pushed && h > 0.001f && out) {
            const float spare = capacity - outFlow - (twin ? twinFlow : 0.0f);
            const float v = std::max(0.0f, std::min(spare, h));
            if (twin && outFlow + twinFlow > 0.0f) {
                SetSeriesAt(out->m_CurrentSeries, i, outFlow + v * outFlow / (outFlow + twinFlow));
                SetSeriesAt(twin->m_CurrentSeries, i, twinFlow + v * twinFlow / (outFlow + twinFlow));
            } else {
                SetSeriesAt(out->m_CurrentSeries, i, outFlow + v);
            }
            h -= v;
        }
        // More arrives than the outlet takes while the pit stands full: upwelling.
        if (h > 0.002f && level >= surface - 0.0001f && !sealed) node->m_SurfaceOverflow = 1;
        if (volume > 0.0f && overflowRoute && overflowRoute->m_Kind != kKindPump)
            SetSeriesAt(overflowRoute->m_CurrentPitOverflowSeries, i, h > 0.0f && !sealed ? h : 0.0f);
        // The surface inflow of the step (piped pumps reach the pit through its pipes).
        float total = runoff + routesIn;
        if (pit->m_BaseFlowOn) total += node->m_BaseFlow;
        if (pit->m_UserInflowOn) total += ownInflow;
        // What the pit's pipes carry beyond what its links, its own inflow and its inlet bring.
        const float piped = h;
        h += total;
        pit->m_PeakSurfaceInflow =
            std::max(pit->m_PeakSurfaceInflow, runoff + routesIn + pumpsIn + (pit->m_UserInflowOn ? ownInflow : 0.0f));
        const int mode = PondingMode(*pit);
        // The pipes out of the pit carry no more than reaches them: short of shortfall (m³/s) they
        // carry less, both in proportion. (The pipes below take the step's flow now, so the nodes
        // below see the shortfall too.)
        const auto passNoMore = [&](float shortfall) {
            if (!(shortfall > 0.0f) || !out) return;
            const float carried = SeriesAt(out->m_CurrentSeries, i) + SeriesAt(twin ? twin->m_CurrentSeries : nullptr, i);
            const float kept = carried > shortfall ? (carried - shortfall) / carried : 0.0f;
            SetSeriesAt(out->m_CurrentSeries, i, SeriesAt(out->m_CurrentSeries, i) * kept);
            if (twin) SetSeriesAt(twin->m_CurrentSeries, i, SeriesAt(twin->m_CurrentSeries, i) * kept);
        };
        // The pond's water beyond what the pit keeps (mode 1 its spill volume, mode 2 nothing)
        // leaves by its route, or is lost; a pit in mode 2 reports a loss above flagAbove m³.
        const auto spill = [&](float& v, float flagAbove) {
            const float keep = mode == 1 ? std::max(pit->FullPondVolume(), 0.0f) : 0.0f;
            if (v <= keep) return;
            if (route)
                SetSeriesAt(route->m_CurrentSeries, i, (v - keep) / seconds);
            else {
                if (mode == 1 ? !sealed : v > flagAbove) pit->m_WaterLost = 1;
                m_StormBalance.lost += static_cast<double>(v - keep);
            }
            v = keep;
        };
        if (rational) {
            if (std::fabs(h) < 0.002f) h = 0.0f;
            if (route)
                SetSeriesAt(route->m_CurrentSeries, i, std::max(h, 0.0f));
            else if (h > 0.001f && mode != 0 && !sealed)
                pit->m_WaterLost = 1;
        } else if (level > surface - 0.001f && !sealed) {
            // Surcharged to the surface: the step's surplus joins the pond.
            volume += seconds * h;
            // The pond gives no more than it holds.
            if (volume < 0.0f) {
                passNoMore(-volume / seconds);
                volume = 0.0f;
            }
            if (mode != 0) spill(volume, 0.001f);
        } else {
            // The surface flow the inlet did not take joins the pond; the pipes pass what the inlet
            // took and the links brought.
            passNoMore(-(piped + ArrivingFlow(*node)));
            volume += (total - ArrivingFlow(*node)) * seconds;
            if (mode != 0) spill(volume, 0.01f);
        }
        routeAll();
        // A pond holds no less than nothing; what it holds, however little, stays in it.
        if (volume < 0.0f) volume = 0.0f;
        pit->m_StoredVolume = volume;
        pit->m_PeakStoredVolume = std::max(pit->m_PeakStoredVolume, volume);
        if (mode == 1 && m_RunIndex >= 0 && static_cast<std::size_t>(m_RunIndex) < pit->m_PeakPondingDepth.size()) {
            float& depth = pit->m_PeakPondingDepth[static_cast<std::size_t>(m_RunIndex)];
            depth = std::max(depth, node->GetPondingDepth(volume, runIndex, i));
        }
        // A route that carries water from the pit to a node standing higher than the pit's pond.
        if (i >= 1 && overflowRoute && SeriesAt(route->m_CurrentSeries, i) > 0.001f && route->m_DownstreamNode) {
            Node* down = route->m_DownstreamNode;
            const float downstreamLevel = down->m_Kind == kKindPit ? down->RunSurfaceLevel() : SeriesAt(down->m_LevelSeries, i);
            const float top = surface + 0.001f + (mode == 1 ? pit->m_FullDepth : 0.0f);
            if (downstreamLevel < 9998.0f && downstreamLevel > top) overflowRoute->m_CarriedUphill = 1;
        }
    }
    // Every pipe's downstream level is at least its downstream node's level.
    for (const StepNode& entry : nodes) {
        Node* node = entry.node;
        for (CConveyance* link : node->m_IncomingLinks)
            if (CPipe* pipe = AsPipe(link); pipe && static_cast<std::size_t>(i) < pipe->m_RunDownstreamLevels.size())
                pipe->m_RunDownstreamLevels[i] = std::max(pipe->m_RunDownstreamLevels[i], SeriesAt(node->m_LevelSeries, i));
    }
}

