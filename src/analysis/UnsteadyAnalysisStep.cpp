// One hydrology step of a lite or full unsteady storm: the nodes' inflows into the records, the
// engine over the step, the results back into the elements (m, m³, m³/s); and the check of suspect
// flows after the run.

#include "analysis/UnsteadyAnalysis.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "solvers/UnsteadyEngine.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// The engine's records hold depths and levels in feet and the elements hold metres, so values read
// from the records are multiplied by this: 10 ft becomes 3.048 m.
constexpr float kFoot = 0.3048f;
// Flows and volumes are multiplied by this on their way out of the records and divided by it on
// their way in: 1 m³/s enters a record as about 35.3 cfs.
constexpr float kCubicFoot = 0.028316846592f;   // m³ per ft³; m³/s per cfs

bool LiteRun() { return g_LiteHydraulics != 0; }

// A negative index marks a node outside the engine's model. Such a node has no record, so this
// test comes before its index goes to NodeAt.
bool TakesPart(const Node& node) { return node.m_ModelIndices.node >= 0; }

// Gives null both for a node without a catchment and for one whose attached element is of another
// kind, so callers test the result before reading runoff.
CCatchment* CatchmentOf(const Node& node)
{
    return node.m_Catchment && node.m_Catchment->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(node.m_Catchment)
                                                                           : nullptr;
}

// A missing series or a negative step is passed over silently. The upper end is not checked, so
// the series must have room for the step.
void SetAt(float* series, int step, float value)
{
    if (series && step >= 0) series[step] = value;
}

// Reads as zero where there is no series or the step is negative, so asking for step - 1 at step 0
// gives 0 rather than reading before the array. As in SetAt, the upper end is the caller's
// concern.
float At(const float* series, int step) { return series && step >= 0 ? series[step] : 0.0f; }

} // namespace

// Returns 1 when the whole step has run and 0 on failure, in which case the message is kept and no
// results of the step are taken into the elements. Steps must start from 0 for each storm, because
// step 0 builds the lists and start volumes that the later steps use. Each sub-step fills the
// lateral inflows anew and then advances the engine; the results are taken once, after the last
// sub-step.
int CUnsteadyAnalysis::RunTimeStep(int step, CStorm& storm, int runIndex)
{
    if (!m_Engine) {
        KeepMessage("Error in setting up the hydraulic model.  Please contact Merelane.");
        return 0;
    }
    // 1. The model step; 2. the sub-steps of this hydrology step.
    m_Data.m_TimeStep = static_cast<double>(g_TimeStep) * 60.0;
    // The hydrology step is in minutes, like g_TimeStep; the record's time step set above is in
    // seconds, hence its factor of 60.
    const float dt = storm.m_ComputationStep;
    m_StepLength = dt;
    // The small addition keeps a quotient that rounds to just under a whole number from losing a
    // step when it is cut: a dt of 5 with a model step of 0.05 gives 100.001, so 100 sub-steps.
    int n = g_TimeStep > 0.0f ? static_cast<int>(dt / g_TimeStep + 0.001f) : 1;
    if (g_ProceduresVersion > 2019.06 && dt > 1.001f && g_TimeStep > 0.0f) n = static_cast<int>(1.0f / g_TimeStep + 0.001f);
    // A model step longer than dt would be cut to zero sub-steps, and the engine would never
    // advance; at least one is run.
    n = std::max(n, 1);
    const bool lite = LiteRun();
    // Storm start: the lists are resolved for this run, and the volumes are read before the first
    // AdvanceTimeStep so that they describe the state the storm began with.
    if (step == 0) {
        ListInflowNodes(runIndex);
        // Forgets the end depths kept for the previous storm and sizes the store to the links,
        // since EndDepthOfRoute looks entries up by link index.
        m_RouteEndDepths.assign(m_Data.m_Links.size(), RouteEndDepth{});
        m_StormOutfallStart = m_Engine->GetOutfallVolume();
        m_StormStartHeldVolume = m_Engine->GetHeldVolume() * kCubicFoot;
        m_StormStartUncapturedVolume = m_Engine->GetUncapturedVolume() * kCubicFoot;
        m_StormStartRouteOutfallVolume = RouteOutfallVolume();
    }

    // The nodes' own hydrographs hold their values over the hydrology step's model steps.
    for (InflowNode& entry : m_InflowNodes)
        if (entry.hydrographTo >= 0) entry.hydrograph = entry.node->GetInflowHydrographValue(step, dt);

    // The runoff is asked for sub-step by sub-step, while the nodes' own hydrographs read above
    // stay constant through this loop.
    for (int i = 0; i < n; ++i) {
        // 3. Lateral inflows.
        PutLateralInflows(step, i, lite);

        // 4. The engine over one model step.
        std::string message;
        // The records take the engine's whole state once per hydrology step, at its last model step.
        const int result = m_Engine->AdvanceTimeStep(m_Data, message, i + 1 == n);
        // The engine keeps this count itself, so it is taken over and not added up. It is read
        // before the result is tested, so a failed step also leaves its count behind.
        m_StormTrialLimitSubSteps = m_Engine->GetTrialLimitSubStepCount();
        if (result == CUnsteadyEngine::kStepFailed) {
            KeepMessage(message.empty() ? std::string("Error in the hydraulic model.  Please contact Merelane.") : message);
            return 0;
        }
        // Water that leaves the network over the top of its nodes.
        for (const UnsteadyNodeRecord& node : m_Data.m_Nodes)
            if (node.m_Overflow > 0.0f) m_StormFloodedVolume += node.m_Overflow * kCubicFoot * m_Data.m_TimeStep;
        if (result == CUnsteadyEngine::kStepAboveSection) {
            const int index = m_Engine->GetLinkAboveSection();
            std::string name;
            // The name stays empty if the engine gives an index outside the links; the message is
            // then still sent.
            if (index >= 0 && index < static_cast<int>(m_Data.m_Links.size())) {
                const UnsteadyLinkRecord& link = m_Data.m_Links[static_cast<std::size_t>(index)];
                // The parent's name is preferred where there is one, so that the message names the
                // parent and not the single model link.
                name = link.m_ParentName[0] ? link.m_ParentName : link.m_Name;
            }
            // The storm fails: in a task of a parallel run its message waits for the driver.
            KeepMessage(Format("Error: The water level in %s has risen above the cross section you specified.  Please "
                               "provide additional Elevation data for this cross section.",
                               name.c_str()));
            // The abort flag and the progress display are shared by the whole program, so a task
            // of a parallel run leaves them alone and reports through its return value and kept
            // message.
            if (!g_ParallelRun) {
                g_RunAborted = 1;
                ProgressService().SetProgress(-1);
            }
            return 0;
        }
    }

    // The order matters. The node results put a first upstream level into the pipes, which the
    // link results refine or keep; the basin and total update then reads the link flows and pipe
    // grades of this step, so it must come last.
    TakeNodeResults(step, runIndex);
    TakeLinkResults(step, runIndex);
    UpdateBasinsAndTotals(step, runIndex, dt);
    return 1;
}

// Walks the network once per storm and resolves the working elements of this run, so that the
// sub-steps need no casts or searches. The pointers and indices kept here must stay valid until
// the storm ends. The nodes' routes lie in one flat list, and an entry marks its part by a start
// and a count: a node with two routes followed by a node with one gives (0, 2) and (2, 1).
void CUnsteadyAnalysis::ListInflowNodes(int runIndex)
{
    m_InflowNodes.clear();
    m_InflowRoutes.clear();
    m_ResultLinks.clear();
    // Both elements are kept: the working one receives the results, while the master is still
    // asked for its procedure flag in TakeLinkResults.
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next)
        if (auto* link = master->m_IsLink ? dynamic_cast<CConveyance*>(WorkingElement(master, runIndex)) : nullptr)
            m_ResultLinks.push_back({master, link});
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        auto* node = master->m_IsNode ? dynamic_cast<Node*>(WorkingElement(master, runIndex)) : nullptr;
        if (!node) continue;
        InflowNode entry;
        entry.node = node;
        entry.catchment = CatchmentOf(*node);
        if (TakesPart(*node)) {
            entry.own = node->m_ModelIndices.node;
            entry.second = node->m_ModelIndices.secondNode >= 0 ? node->m_ModelIndices.secondNode : -1;
            // Only plain nodes and pits get a target for base flow and hydrograph. For other kinds
            // PutLateralInflows finds no target and adds neither.
            if (node->m_Kind == kKindNode || node->m_Kind == kKindPit) {
                const auto* pit = node->m_Kind == kKindPit ? static_cast<const CPit*>(node) : nullptr;
                // For a pit with two model nodes, the first is its surface and the second the pit
                // below. Base flow goes to the surface when its switch is on and into the pit when
                // it is off: with nodes 7 and 8 and the switch off, it goes to 8. Without a second
                // node there is no choice and it goes to the node itself. The hydrograph follows
                // its own switch in the same way.
                entry.baseTo = !pit || pit->m_BaseFlowOn || entry.second < 0 ? entry.own : entry.second;
                entry.hydrographTo = !pit || pit->m_UserInflowOn || entry.second < 0 ? entry.own : entry.second;
            }
        }
        // Taken before the node's routes are appended, so the count below is simply the growth of
        // the list.
        entry.firstRoute = static_cast<int>(m_InflowRoutes.size());
        for (CConveyance* incoming : node->m_IncomingLinks) {
            if (!incoming || incoming->m_Kind != kKindOverflowRoute) continue;
            if (auto* route = dynamic_cast<COverflowRoute*>(WorkingElement(incoming, runIndex)))
                m_InflowRoutes.push_back(route);
        }
        entry.routeCount = static_cast<int>(m_InflowRoutes.size()) - entry.firstRoute;
        // A node outside the model with no routes in takes nothing.
        if (entry.own < 0 && entry.routeCount == 0) continue;
        m_InflowNodes.push_back(entry);
    }
}

// Sets the lateral inflows of the records for sub-step i. A node's contributions are summed in
// m³/s and converted to cfs once at the end; the shares given to a route's interior nodes are
// converted on the spot because nothing converts those records later.
void CUnsteadyAnalysis::PutLateralInflows(int step, int i, bool lite)
{
    // Every node takes only what this sub-step gives it: a route's interior reach nodes, which no
    // node element owns, would otherwise keep the share of the runoff they got at every sub-step
    // before and fill the route steadily.
    for (UnsteadyNodeRecord& record : m_Data.m_Nodes) record.m_LateralInflow = 0.0f;
    for (const InflowNode& entry : m_InflowNodes) {
        const bool inModel = entry.own >= 0;
        CCatchment* catchment = entry.catchment;
        // Runoff at this sub-step, in m³/s. It stays zero for a node outside the model or one
        // without a catchment.
        float c = inModel && catchment ? catchment->GetRunoffAtSubStep(step, i, g_TimeStep) : 0.0f;
        UnsteadyNodeRecord* own = inModel ? &m_Data.NodeAt(entry.own) : nullptr;
        UnsteadyNodeRecord* second = entry.second >= 0 ? &m_Data.NodeAt(entry.second) : nullptr;
        // The last overflow is cleared together with the inflow, so that no spill from an earlier
        // sub-step is left for the link results to read as this one's.
        for (UnsteadyNodeRecord* r : {own, second})
            if (r) r->m_LateralInflow = r->m_LastOverflow = 0.0f;
        // In a full run a model node with practically no runoff has nothing to share with its
        // routes, so they are skipped. A lite run looks at the routes regardless of runoff,
        // because there they bring water in.
        const bool routesIn = !inModel || lite || c > 1e-4f;
        // Step 0 has no step before it, so no route has delivered anything yet.
        if (step >= 1 && routesIn) {
            for (int k = entry.firstRoute; k < entry.firstRoute + entry.routeCount; ++k) {
                const COverflowRoute* route = m_InflowRoutes[static_cast<std::size_t>(k)];
                if (lite) {
                    // A lite route is routed only after the engine has run, so its outflow reaches
                    // the downstream node one hydrology step later.
                    if (inModel) c += At(route->m_CurrentOutflowSeries, step - 1);
                    continue;
                }
                const float share = route->m_DownstreamAreaShare;
                const int reaches = route->m_ReachCount;
                // Interior nodes exist only where a route has at least two reaches. Written as a
                // negated test, the share condition also turns away a value that is not a number.
                if (!(share > 0.001f) || reaches <= 1 || route->m_FirstReachNode < 0 || !catchment) continue;
                // The share is a percentage of the catchment's flow, spread evenly over the
                // interior nodes, of which there is one fewer than reaches. With 30 %, a flow of
                // 0.6 m³/s and 4 reaches, each of the 3 nodes gets 0.3 * 0.6 / 3 = 0.06 m³/s.
                const float g = share / 100.0f * At(catchment->m_CurrentSeries, step) / static_cast<float>(reaches - 1);
                for (int r = 0; r < reaches - 1; ++r) {
                    m_Data.NodeAt(route->m_FirstReachNode + r).m_LateralInflow += g / kCubicFoot;
                    // What the interior nodes receive is taken off the node's own runoff, so the
                    // same water does not enter twice; in the example 0.18 m³/s in all.
                    c -= g;
                }
            }
        }
        if (!inModel) continue;
        own->m_LateralInflow = c;
        // Both targets are set together in ListInflowNodes, so testing one covers the other. Each
        // is either the node's own record or its second one.
        if (entry.baseTo >= 0) {
            m_Data.NodeAt(entry.baseTo).m_LateralInflow += entry.node->m_BaseFlow;
            m_Data.NodeAt(entry.hydrographTo).m_LateralInflow += entry.hydrograph;
        }
        // The conversion must follow the additions above, which are still in m³/s. Converting
        // earlier would mix the two units in one record.
        own->m_LateralInflow /= kCubicFoot;
        if (second) second->m_LateralInflow /= kCubicFoot;
    }
}

// Takes the node levels, pond volumes and pit flags of the step from the records. It also puts a
// first entry level into the outgoing pipes, which TakeLinkResults may replace. A detention
// basin's level is left to UpdateBasinsAndTotals.
void CUnsteadyAnalysis::TakeNodeResults(int step, int runIndex)
{
    // Depth and invert are both in feet, so they are added before conversion: 2 ft of water over
    // an invert at 100 ft stands at about 31.09 m.
    auto levelOf = [this](int index) {
        const UnsteadyNodeRecord& r = m_Data.NodeAt(index);
        return (r.m_Depth + r.m_InvertLevel) * kFoot;
    };
    const bool lite = LiteRun();
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!TakesPart(*node)) continue;
        const float level = levelOf(node->m_ModelIndices.node);
        float stored = level;
        if (auto* pit = node->m_Kind == kKindPit ? static_cast<CPit*>(node) : nullptr) {
            // For a pit the stored level is the one in the pit itself, while level keeps that of
            // the water on the surface above it.
            if (node->m_ModelIndices.secondNode >= 0) stored = levelOf(node->m_ModelIndices.secondNode);
            if (pit->m_PitKind == CPit::kSag) {
                const UnsteadyNodeRecord& surface = m_Data.NodeAt(node->m_ModelIndices.node);
                const float depth = surface.m_Depth * kFoot;
                const float volume = surface.m_Volume * kCubicFoot;
                // The peak depth is kept per run, and a run index beyond the array is passed over.
                // The peak volume below is a single value for the pit.
                if (static_cast<std::size_t>(runIndex) < pit->m_PeakPondingDepth.size())
                    pit->m_PeakPondingDepth[static_cast<std::size_t>(runIndex)] =
                        std::max(pit->m_PeakPondingDepth[static_cast<std::size_t>(runIndex)], depth);
                pit->m_PeakStoredVolume = std::max(pit->m_PeakStoredVolume, volume);
                pit->m_StoredVolume = volume;
                // The newest series in the list takes the pond volume; a step beyond its length is
                // not stored.
                if (!pit->m_StepSeries.empty() && static_cast<std::size_t>(step) < pit->m_StepSeries.back().size())
                    pit->m_StepSeries.back()[static_cast<std::size_t>(step)] = volume;
                // A sealed pit of a lite run stands 100 m above its surface in the model: its pond
                // level is the ponding depth of the volume it holds.
                SetAt(node->m_SeriesC, step,
                      lite && pit->BoltDownLid() ? pit->GetPondingDepth(volume, runIndex, step) + pit->SurfaceLevelForRun()
                                                 : level);
            } else if (node->m_OutgoingRoutes.IsEmpty()) {
                // An on-grade pit with nowhere to send what it does not capture.
                const UnsteadyNodeRecord& surface = m_Data.NodeAt(node->m_ModelIndices.node);
                // The lite limit is in cfs, so about 0.0011 m³/s must spill before the pit is
                // marked. A full run relies on the record's bypass mark.
                if (lite ? surface.m_LastOverflow > 0.04f : surface.m_BypassOverflow != 0) pit->m_WaterLost = 1;
            }
        } else if (node->m_Kind == kKindBridge || node->m_Kind == kKindCulvert) {
            if (node->m_ModelIndices.secondNode >= 0) node->m_StructureLevel = levelOf(node->m_ModelIndices.secondNode);
        } else if (node->m_Kind == kKindHeadwall) {
            // A headwall's pipe starts from the level at the headwall's second node. The general
            // assignment further down leaves headwalls out, so it cannot overwrite this with the
            // level of the first node.
            if (node->m_ModelIndices.secondNode >= 0 && node->m_OutgoingLink)
                if (CPipe* pipe = dynamic_cast<CPipe*>(node->m_OutgoingLink))
                    if (static_cast<std::size_t>(step) < pipe->m_RunUpstreamLevels.size())
                        pipe->m_RunUpstreamLevels[static_cast<std::size_t>(step)] = levelOf(node->m_ModelIndices.secondNode);
        }
        if (lite && node->m_Kind == kKindNode && !node->m_OutgoingLink) {
            // Starts false for a node with no incoming links at all, so only a node that really
            // ends one or more overflow routes, and nothing else, loses its level.
            bool onlyRoutes = !node->m_IncomingLinks.IsEmpty();
            for (const CConveyance* in : node->m_IncomingLinks)
                if (in && in->m_Kind != kKindOverflowRoute) onlyRoutes = false;
            // Stores a mark well below ordinary levels instead of a water level.
            // FlagRoutesCarriedUphill lifts it to the surface level before comparing.
            if (onlyRoutes) stored = -999.0f;
        }
        // The volume comes from the chamber's own node. UpdateBasinsAndTotals then sets only the
        // level for such a basin and leaves this volume alone.
        if (auto* basin = node->m_Kind == kKindDetentionBasin ? static_cast<CDetentionBasin*>(node) : nullptr;
            basin && basin->m_HighEarlyDischarge && basin->m_HedStorageNodeIndex >= 0) {
            // The basin's water is in its high-early-discharge chamber.
            basin->m_Volume = m_Data.NodeAt(basin->m_HedStorageNodeIndex).m_Volume * kCubicFoot;
            SetAt(basin->m_CurrentSeries, step, static_cast<float>(basin->m_Volume));
        }
        if (node->m_Kind != kKindDetentionBasin) SetAt(node->m_LevelSeries, step, stored);
        // A missing outgoing link, or one that is not a pipe, gives a null cast and nothing is
        // stored.
        if (node->m_Kind != kKindHeadwall)
            if (CPipe* pipe = dynamic_cast<CPipe*>(node->m_OutgoingLink))
                if (static_cast<std::size_t>(step) < pipe->m_RunUpstreamLevels.size())
                    pipe->m_RunUpstreamLevels[static_cast<std::size_t>(step)] = stored;
    }
    // The check compares values of the step before, so it has nothing to work on at step 0.
    if (lite && step >= 1) FlagRoutesCarriedUphill(step, runIndex);
}

// Only raises flags and clears none, so one uphill step marks the route for good as far as this
// code goes. Basins have all their outgoing routes checked, pits only the first one.
void CUnsteadyAnalysis::FlagRoutesCarriedUphill(int step, int runIndex)
{
    // A route carries water uphill when the level it delivers to stood above the level it left at
    // the step before.
    constexpr float kNoLevel = 9998.0f;
    // Gives the working route only if it carried more than 0.001 m³/s at the step before; a dry
    // route cannot carry water uphill.
    auto carried = [&](CConveyance* master) {
        auto* route = master && master->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(WorkingElement(master, runIndex))
                                                                    : nullptr;
        return route && At(route->m_CurrentSeries, step - 1) > 0.001f ? route : nullptr;
    };
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!TakesPart(*node) || node->m_OutgoingRoutes.IsEmpty()) continue;
        if (node->m_Kind == kKindDetentionBasin) {
            const float own = At(node->m_LevelSeries, step - 1);
            for (CConveyance* outgoing : node->m_OutgoingRoutes) {
                COverflowRoute* route = carried(outgoing);
                Node* down = route && route->m_DownstreamNode ? WorkingElement(route->m_DownstreamNode, runIndex) : nullptr;
                if (!down) continue;
                float f;
                if (const auto* pit = down->m_Kind == kKindPit ? static_cast<const CPit*>(down) : nullptr) {
                    // A sag pit counts with its pond full, because water must reach that height
                    // before it can pass on; another pit counts with its surface level.
                    f = pit->SurfaceLevelForRun() + (pit->m_PitKind == CPit::kSag ? pit->m_FullDepth : 0.0f);
                } else {
                    f = At(down->m_LevelSeries, step - 1);
                    // Without an outgoing link the receiving level is at least the surface, which
                    // also replaces the -999 mark stored for nodes that only end routes.
                    if (!down->m_OutgoingLink) f = std::max(f, down->SurfaceLevelForRun());
                }
                // Levels of 9998 and above are not treated as real ones, and a difference of up to
                // 1 mm is ignored.
                if (f < kNoLevel && f > own + 0.001f) route->m_CarriedUphill = 1;
            }
        } else if (auto* pit = node->m_Kind == kKindPit ? static_cast<CPit*>(node) : nullptr) {
            COverflowRoute* route = carried(node->m_OutgoingRoutes.GetHead());
            Node* down = route && route->m_DownstreamNode ? WorkingElement(route->m_DownstreamNode, runIndex) : nullptr;
            // A receiving node that drains through something other than a pipe is not checked.
            if (!down || (down->m_OutgoingLink && down->m_OutgoingLink->m_Kind != kKindPipe)) continue;
            const auto* downPit = down->m_Kind == kKindPit ? static_cast<const CPit*>(down) : nullptr;
            // For a sag pit downstream the actual pond level of the step before is used, not the
            // full pond as in the basin case.
            const float f = downPit && downPit->m_PitKind == CPit::kSag ? At(down->m_SeriesC, step - 1) : down->SurfaceLevelForRun();
            // A sag pit spills once its pond is full. With a surface at 20.00 m and a full depth
            // of 0.15 m it spills at 20.15 m, so a downstream level of 20.20 m sets the flag.
            const float own = pit->SurfaceLevelForRun() + (pit->m_PitKind == CPit::kSag ? pit->m_FullDepth : 0.0f);
            if (f < kNoLevel && f > own + 0.001f) route->m_CarriedUphill = 1;
        }
    }
}

// Turns the engine's link flows into the elements' flow and level series. Lite overflow routes
// take their own path: their inflow is worked out from the upstream node and then routed by the
// route itself. The other links take the engine's flow, with exceptions for split routes,
// multi-channels and pipes below basins, and then their levels.
int CUnsteadyAnalysis::TakeLinkResults(int step, int runIndex)
{
    const bool lite = LiteRun();
    // A link without a place in the model has a negative index and simply carries zero.
    auto flowOf = [this](int index) {
        return index >= 0 && index < static_cast<int>(m_Data.m_Links.size())
                   ? m_Data.m_Links[static_cast<std::size_t>(index)].m_NewFlow * kCubicFoot
                   : 0.0f;
    };
    auto levelOf = [this](int index) {
        const UnsteadyNodeRecord& r = m_Data.NodeAt(index);
        return (r.m_Depth + r.m_InvertLevel) * kFoot;
    };
    for (const ResultLink& entry : m_ResultLinks) {
        cadshape* master = entry.master;
        CConveyance* link = entry.link;
        float q = flowOf(link->m_ModelIndices.link);
        auto* route = link->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(link) : nullptr;
        if (route && lite) {
            // Lite runs: a route carries what its upstream node cannot pass on, then routes itself.
            Node* up = route->m_UpstreamNode;
            // The engine's flow is dropped here; it is read again below only for the node kinds
            // whose routes use it.
            q = 0.0f;
            if (up && TakesPart(*up)) {
                if (up->m_Kind == kKindPit && up->m_ModelIndices.secondNode >= 0) {
                    const UnsteadyNodeRecord& surface = m_Data.NodeAt(up->m_ModelIndices.node);
                    const UnsteadyNodeRecord& pitNode = m_Data.NodeAt(up->m_ModelIndices.secondNode);
                    const auto* pit = static_cast<const CPit*>(up);
                    // An on-grade pit passes its overflow on at once. A sag pit does so only when
                    // its pond is full to within 1 mm; until then the water stays on the surface.
                    const bool ponded = pit->m_PitKind != CPit::kSag || surface.m_Depth * kFoot >= pit->m_FullDepth - 0.001f;
                    if (ponded) q = (surface.m_LastOverflow + pitNode.m_LastOverflow) * kCubicFoot;
                    // More than 0.1 cfs, about 0.0028 m³/s, spilling from the pit's second node
                    // marks the pit as overflowing. The mark goes on the working pit of this run,
                    // not on the element the link points to.
                    if (pitNode.m_LastOverflow > 0.1f) static_cast<CPit*>(WorkingElement(up, runIndex))->m_SurfaceOverflow = 1;
                } else if (up->m_Kind == kKindDetentionBasin || up->m_Kind == kKindHeadwall ||
                           up->m_Kind == kKindCulvert) {
                    // For these kinds the route's flow is the engine's own link flow. Reverse flow
                    // is cut to zero, since the routing below expects water entering at the
                    // upstream end.
                    q = std::max(0.0f, flowOf(route->m_ModelIndices.link));
                } else {
                    const UnsteadyNodeRecord& r = m_Data.NodeAt(up->m_ModelIndices.node);
                    q = r.m_LastOverflow * kCubicFoot;
                }
                // What spilled over the top of the node and runs on along the route has not left
                // the network: it is not flooded water.
                if (up->m_Kind != kKindDetentionBasin && up->m_Kind != kKindHeadwall && up->m_Kind != kKindCulvert)
                    m_StormFloodedVolume -= static_cast<double>(q) * m_StepLength * 60.0;
            } else if (up) {
                // A node outside the model passes its whole inflow.
                if (CCatchment* catchment = CatchmentOf(*up)) q += At(catchment->m_CurrentSeries, step);
                // Inflow from the links above is read at the step before. Their values for this
                // step may not be stored yet, as that depends on their place in the list.
                q += up->GetInflowHydrographValue(step, m_StepLength) + up->m_BaseFlow;
                for (const CConveyance* in : up->m_IncomingLinks)
                    if (in && step >= 1) q += At(WorkingElement(const_cast<CConveyance*>(in), runIndex)->m_CurrentSeries, step - 1);
            }
            // The inflow is stored before the route is asked to carry it on. The level and pipe
            // work below is skipped for lite routes.
            SetAt(link->m_CurrentSeries, step, q);
            route->RouteFlowForStep(step, m_StepLength, 1);
            continue;
        }
        if (route && link->m_ReachCount > 1) {
            // With several reaches the inflow is the smaller of the first reach's flow and the
            // link's own, and the outflow is that of the last reach, so storage along the route
            // shows as a difference between the two. A single reach has one flow for both.
            q = std::min(flowOf(link->m_FirstReachLink), q);
            SetAt(route->m_CurrentOutflowSeries, step, flowOf(link->m_LastReachLink));
        } else if (route) {
            SetAt(route->m_CurrentOutflowSeries, step, q);
        }
        if (auto* multi = link->m_Kind == kKindMultiChannel ? dynamic_cast<CMultiChannel*>(link) : nullptr) {
            // A multi-channel's flow is the sum of its members' flows, each of which also gets its
            // own series.
            q = 0.0f;
            for (int m = 0; m < multi->GetMemberCount(); ++m)
                if (CIrregularChannel* member = multi->GetMember(m)) {
                    const float own = flowOf(member->m_ModelIndices.link);
                    SetAt(member->m_CurrentSeries, step, own);
                    q += own;
                }
        }
        // A pipe below a basin that empties through a pit or sump carries what the basin's outlet
        // structure passes, once the pipe is marked for the storage-step procedure.
        if (const auto* marked = link->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(master) : nullptr;
            marked && marked->m_ProcedureFlag && link->m_UpstreamNode) {
            const auto* basin = link->m_UpstreamNode->m_Kind == kKindDetentionBasin
                                    ? dynamic_cast<const CDetentionBasin*>(WorkingElement(link->m_UpstreamNode, runIndex))
                                    : nullptr;
            // The flow is replaced before it is stored, so the pipe's series, its exit loss and
            // its entry level all use the outlet structure's flow.
            if (basin && basin->m_OutletType == CDetentionBasin::kOutletPitOrSump && basin->m_PitLinkIndex >= 0)
                q = flowOf(basin->m_PitLinkIndex);
        }
        SetAt(link->m_CurrentSeries, step, q);

        // The levels at the reach ends: the upstream node, the interior reach nodes, the downstream node.
        const int reaches = std::max(1, link->m_ReachCount);
        if (link->m_MaxLevels) {
            const Node* up = link->m_UpstreamNode;
            const Node* down = link->m_DownstreamNode;
            std::vector<float>& levels = m_LinkLevels;
            // There is one more level than reaches: 3 reaches give the upstream end, 2 interior
            // nodes and the downstream end. The very low start value marks ends without a model
            // node, so the maximum below is not moved by them. The vector is a member and is
            // reused from link to link.
            levels.assign(static_cast<std::size_t>(reaches) + 1, -9999.0f);
            if (up && TakesPart(*up))
                levels.front() = levelOf(up->m_ModelIndices.secondNode >= 0 && up->m_Kind != kKindDetentionBasin
                                             ? up->m_ModelIndices.secondNode
                                             : up->m_ModelIndices.node);
            for (int k = 0; k + 1 < reaches && link->m_FirstReachNode >= 0; ++k)
                levels[static_cast<std::size_t>(k) + 1] = levelOf(link->m_FirstReachNode + k);
            // A route with its own outfall node in the model ends there, so that node goes before
            // the downstream element's.
            if (route && route->m_ModelOutfallNode >= 0)
                levels.back() = levelOf(route->m_ModelOutfallNode);
            else if (down && TakesPart(*down))
                levels.back() = levelOf(down->m_Kind == kKindPit && down->m_ModelIndices.secondNode >= 0
                                            ? down->m_ModelIndices.secondNode
                                            : down->m_ModelIndices.node);
            // The upstream end is never shown below the link's invert, even where the upstream
            // node lies outside the model.
            levels.front() = std::max(levels.front(), link->m_UpstreamInvert);
            if (route) {
                // Routes keep their largest depth, and the water at their end stands at least at
                // the depth the outflow takes there.
                const int own = link->m_ModelIndices.link;
                if (own >= 0 && link->m_Depth && runIndex < link->m_ResultCount)
                    link->m_Depth[runIndex] =
                        std::max(link->m_Depth[runIndex], m_Data.m_Links[static_cast<std::size_t>(own)].m_NewDepth * kFoot);
                // The depth at the end follows from the flow that leaves the last reach, not from
                // what entered the route.
                const float outflow = flowOf(reaches > 1 ? link->m_LastReachLink : own);
                levels.back() = std::max(levels.back(), link->m_DownstreamInvert + EndDepthOfRoute(*route, own, outflow));
            }
            for (int k = 0; k <= reaches; ++k) {
                link->m_MaxLevels[k] = std::max(link->m_MaxLevels[k], levels[static_cast<std::size_t>(k)]);
                // The time series is one flat array with a row of reaches + 1 levels per step:
                // with 3 reaches, step 2 and point 1 lie at 2 * 4 + 1 = 9. An ensemble run keeps
                // only the maxima.
                if (!g_EnsembleMode && link->m_CurrentLevelSeries)
                    link->m_CurrentLevelSeries[static_cast<std::size_t>(step) * (reaches + 1) + k] = levels[static_cast<std::size_t>(k)];
            }
        }

        // Pipes: the grade at the downstream end.
        if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr) {
            // The grade belongs to the downstream end, so a divided pipe is read at its last reach
            // and an undivided one at its only link.
            const int last = link->m_LastReachLink >= 0 ? link->m_LastReachLink : link->m_ModelIndices.link;
            if (last < 0 || static_cast<std::size_t>(step) >= pipe->m_RunDownstreamLevels.size()) continue;
            const UnsteadyLinkRecord& record = m_Data.m_Links[static_cast<std::size_t>(last)];
            float grade = m_Data.m_Conduits[static_cast<std::size_t>(record.m_SubIndex)].m_DownstreamHead * kFoot;
            if (pipe->m_HeadLossCoefficient > 0.001f && pipe->m_BarrelArea > 0.0f) {
                // The velocity is taken over the full area of all barrels. With 1 m³/s in 2
                // barrels of 0.5 m² and a coefficient of 0.5, v is 1 m/s and the grade rises by
                // 0.5 / 19.6, about 0.026 m.
                const float v = q / (pipe->m_BarrelArea * static_cast<float>(std::max(pipe->m_Barrels, 1)));
                grade += pipe->m_HeadLossCoefficient * v * v / (2.0f * 9.8f);
            }
            // With forward flow the grade is at least the lowest of critical level, obvert and
            // normal depth level. If these are 10.4, 10.6 and 10.3 m, a computed grade of 10.1 m
            // is lifted to 10.3 m.
            if (q > 0.0f)
                grade = std::max(grade, std::min({pipe->ComputeCriticalLevel(q, pipe->m_DownstreamInvert),
                                                  pipe->GetDownstreamObvert(),
                                                  pipe->ComputeNormalDepth(q) + pipe->m_DownstreamInvert}));
            pipe->m_RunDownstreamLevels[static_cast<std::size_t>(step)] = grade;
            // Replaces the level TakeNodeResults put here; PipeUpstreamLevel reads that value
            // first and gives it back where it finds nothing better.
            if (static_cast<std::size_t>(step) < pipe->m_RunUpstreamLevels.size())
                pipe->m_RunUpstreamLevels[static_cast<std::size_t>(step)] = PipeUpstreamLevel(*pipe, q, grade, step, runIndex);
        }
    }
    return 1;
}

// Depth of the outflow at the route's end, the smaller of its flow depth and critical depth. The
// last result for each link is kept, so a steady or dry route is not solved again at every step.
float CUnsteadyAnalysis::EndDepthOfRoute(COverflowRoute& route, int own, float outflow)
{
    // Without a slot in the store the depth is worked out directly and not kept.
    if (own < 0 || static_cast<std::size_t>(own) >= m_RouteEndDepths.size())
        return std::min(route.DepthForFlow(outflow), route.CriticalDepthForFlow(outflow));
    RouteEndDepth& kept = m_RouteEndDepths[static_cast<std::size_t>(own)];
    // The flows are compared bit by bit, so a kept depth is reused only for exactly the same
    // input. Even 0 and -0 count as different, which costs no more than one extra solution.
    if (!kept.known || std::bit_cast<std::uint32_t>(kept.outflow) != std::bit_cast<std::uint32_t>(outflow))
        kept = {true, outflow, std::min(route.DepthForFlow(outflow), route.CriticalDepthForFlow(outflow))};
    return kept.depth;
}

// Works out the level just inside the pipe's upstream end from the kind of structure there. The
// caller has already checked that the step lies within the pipe's upstream levels.
float CUnsteadyAnalysis::PipeUpstreamLevel(CPipe& pipe, float q, float grade, int step, int runIndex)
{
    auto levelOf = [this](int index) {
        const UnsteadyNodeRecord& r = m_Data.NodeAt(index);
        return (r.m_Depth + r.m_InvertLevel) * kFoot;
    };
    // The level from TakeNodeResults is the fallback: it is returned unchanged where the upstream
    // node is missing or outside the model, or where no case below applies.
    float u = pipe.m_RunUpstreamLevels[static_cast<std::size_t>(step)];
    Node* up = pipe.m_UpstreamNode ? WorkingElement(pipe.m_UpstreamNode, runIndex) : nullptr;
    if (!up || !TakesPart(*up)) return u;
    const float w = pipe.m_UpstreamInvert;
    // The level at the pipe's entry: at a pit or basin, the structure's level less the entry loss.
    auto lessEntryLoss = [&](float level, float depth) {
        // The loss depends on whether the entry is drowned, which is taken to be so when the level
        // stands above the pipe's upstream obvert.
        int full = level > pipe.GetUpstreamObvert() ? 1 : 0;
        return level - pipe.ComputeInletHeadLoss(q, full, depth);
    };
    const auto* basin = up->m_Kind == kKindDetentionBasin ? static_cast<const CDetentionBasin*>(up) : nullptr;
    if (up->m_Kind == kKindPit) {
        if (pipe.m_ModelIndices.secondNode >= 0) {
            // Where the pipe has a second model node of its own, that node's level is used
            // directly and no entry loss is taken off.
            u = levelOf(pipe.m_ModelIndices.secondNode);
        } else {
            const float level = up->m_ModelIndices.secondNode >= 0 ? levelOf(up->m_ModelIndices.secondNode)
                                                                    : levelOf(up->m_ModelIndices.node);
            u = lessEntryLoss(level, level - w);
        }
    } else if (basin && basin->m_OutletType == CDetentionBasin::kOutletPitOrSump && basin->m_PitNodeIndex >= 0) {
        // The basin's outlet pit gives a depth only, which is set on the pipe's upstream invert to
        // make a level before the entry loss is taken off.
        const float depth = m_Data.NodeAt(basin->m_PitNodeIndex).m_Depth * kFoot;
        u = lessEntryLoss(depth + w, depth);
    } else if (basin) {
        u = pipe.m_ModelIndices.secondNode >= 0 ? levelOf(pipe.m_ModelIndices.secondNode) : levelOf(up->m_ModelIndices.node);
    }
    // From 2018.07 a headwall's or a conduit-outlet basin's pipe takes its entry level from the grade
    // at its end while that grade stays within the barrel.
    const bool conduitOutlet = basin && (basin->m_OutletType == CDetentionBasin::kOutletCircularCulvert ||
                                         basin->m_OutletType == CDetentionBasin::kOutletRectangularCulvert);
    if (g_ProceduresVersion > 2018.07 && (up->m_Kind == kKindHeadwall || conduitOutlet)) {
        // The diameter is divided by 1000 to match the levels in metres, so 600 becomes 0.6; the
        // height of other shapes is used as it is.
        const float barrel = pipe.m_Shape == CPipe::kShapeCircular ? pipe.m_Diameter / 1000.0f : pipe.m_Height;
        if (grade - pipe.m_DownstreamInvert < barrel) {
            // The depth at the downstream end is carried up to the entry. With a grade of 10.4 m
            // over an invert of 10.0 m in a 0.6 m barrel, the entry level is the upstream invert
            // plus 0.4 m.
            u = grade - pipe.m_DownstreamInvert + w;
        } else {
            // With the barrel full at its end, the entry level comes from the upstream node's
            // level less the entry loss.
            const UnsteadyNodeRecord& r = m_Data.NodeAt(up->m_ModelIndices.node);
            u = lessEntryLoss((r.m_Depth + r.m_InvertLevel) * kFoot, r.m_Depth * kFoot);
        }
    }
    return u;
}

// Closes the step for the nodes: basin storage, highest levels, pit flags, largest inflows and the
// grades of incoming pipes. It reads link flows and pipe levels of the same step, so it has to
// follow TakeLinkResults. A node's level must be final before the later parts of the loop use it.
void CUnsteadyAnalysis::UpdateBasinsAndTotals(int step, int runIndex, float stepLength)
{
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!TakesPart(*node)) continue;
        if (auto* basin = node->m_Kind == kKindDetentionBasin ? static_cast<CDetentionBasin*>(node) : nullptr) {
            UnsteadyNodeRecord& record = m_Data.NodeAt(node->m_ModelIndices.node);
            if (!basin->m_HighEarlyDischarge) {
                // 7. The basin's own mass balance of the step (its flows at the step's end over the
                // whole step) would set its level and volume and the record would follow it; but the
                // flows change within the step's sub-steps, so that balance and the engine's own
                // node balance part, and moving the engine's node to the basin's level would make
                // or lose the difference. The engine's node balance holds the basin's water, and
                // the basin follows it.
                SetAt(node->m_LevelSeries, step, (record.m_Depth + record.m_InvertLevel) * kFoot);
                basin->UpdateStorageForStep(step, stepLength, &m_Data);
                // Volume and level are written from the record after the storage update, so the
                // engine's values stand whatever that call has left in them.
                basin->m_Volume = record.m_Volume * kCubicFoot;
                SetAt(node->m_LevelSeries, step, (record.m_Depth + record.m_InvertLevel) * kFoot);
                if (basin->m_CurrentSeries) basin->m_CurrentSeries[step] = static_cast<float>(basin->m_Volume);
                if (CPipe* pipe = basin->GetOutletPipe()) {
                    auto* working = WorkingElement(pipe, runIndex);
                    if (static_cast<std::size_t>(step) < working->m_RunUpstreamLevels.size() &&
                        static_cast<std::size_t>(step) < working->m_RunDownstreamLevels.size()) {
                        float& u = working->m_RunUpstreamLevels[static_cast<std::size_t>(step)];
                        const float g = working->m_RunDownstreamLevels[static_cast<std::size_t>(step)];
                        const float b = At(node->m_LevelSeries, step);
                        // The entry level of the outlet pipe must lie between the basin's level
                        // and the pipe's downstream grade; outside that span it becomes their
                        // mean. With a grade of 10.0 m, a basin at 10.4 m and an entry level of
                        // 10.6 m, it is set to 10.2 m. After that the second test cannot apply.
                        if (u > g && u > b) u = (g + b) / 2.0f;
                        if (u < g && u < b) u = (g + b) / 2.0f;
                    }
                }
            } else {
                SetAt(node->m_LevelSeries, step, (record.m_Depth + record.m_InvertLevel) * kFoot);
            }
            // Comes after both branches, so the peaks are drawn from the level and volume just
            // settled.
            basin->UpdatePeakValues(step);
        }
        // The highest level of the run: it stays at its start value where no solution reached the node.
        node->m_HighestLevel = std::max(node->m_HighestLevel, At(node->m_LevelSeries, step));
        if (auto* pit = node->m_Kind == kKindPit ? static_cast<CPit*>(node) : nullptr) FlagPit(*pit, step, runIndex, stepLength);
        // Every node keeps its largest total inflow: its own runoff and surface inflows and the flows
        // of its incoming channels and routes.
        float total = 0.0f;
        if (CCatchment* catchment = CatchmentOf(*node)) total += At(catchment->m_CurrentSeries, step);
        // Counts only what enters at the pit's surface: with a switch off, that inflow was sent to
        // the pit's second node where there is one.
        if (const auto* pit = node->m_Kind == kKindPit ? static_cast<const CPit*>(node) : nullptr) {
            if (pit->m_BaseFlowOn) total += node->m_BaseFlow;
            if (pit->m_UserInflowOn) total += node->GetInflowHydrographValue(step, stepLength);
        }
        for (CConveyance* incoming : node->m_IncomingLinks) {
            if (!incoming) continue;
            const int kind = incoming->m_Kind;
            // Pipes are left out, because this total is about water arriving on the surface and
            // through open channels.
            if (kind == kKindChannel || kind == kKindIrregularChannel || kind == kKindOverflowRoute)
                total += At(WorkingElement(incoming, runIndex)->m_CurrentSeries, step);
        }
        node->m_LargestFlow = std::max(node->m_LargestFlow, total);
        // Every pipe's grade at its downstream end is at least the level of the node it ends at.
        for (CConveyance* incoming : node->m_IncomingLinks)
            if (auto* pipe = incoming && incoming->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(WorkingElement(incoming, runIndex))
                                                                        : nullptr)
                if (static_cast<std::size_t>(step) < pipe->m_RunDownstreamLevels.size())
                    pipe->m_RunDownstreamLevels[static_cast<std::size_t>(step)] =
                        std::max(pipe->m_RunDownstreamLevels[static_cast<std::size_t>(step)], At(node->m_LevelSeries, step));
    }
}

// Raises the pit's warning flags for this step and never lowers them, so a flag tells that the
// condition occurred at least once.
void CUnsteadyAnalysis::FlagPit(CPit& pit, int step, int runIndex, float stepLength)
{
    const float level = At(pit.m_LevelSeries, step);
    const float surface = pit.SurfaceLevelForRun();
    // With a surface at 20.00 m and a required freeboard of 0.15 m, the pit is marked from a level
    // of 19.851 m. A pit with a bolt-down lid is left out.
    if (level >= surface - g_MinPitFreeboard + 0.001f && !pit.BoltDownLid()) pit.m_CapacityLimited = 1;
    // Flow through the pit's own inlet link, positive downwards into the pit; a negative value
    // means water is rising to the surface. A pit without such a link counts as zero.
    const float inlet = pit.m_ModelIndices.link >= 0
                            ? m_Data.m_Links[static_cast<std::size_t>(pit.m_ModelIndices.link)].m_NewFlow * kCubicFoot
                            : 0.0f;
    if (pit.m_OutgoingRoutes.IsEmpty()) {
        // Water that floods a sag pit or rises out of an on-grade pit with no route to take it.
        const UnsteadyNodeRecord& top = m_Data.NodeAt(pit.m_ModelIndices.node);
        if (pit.m_PitKind == CPit::kSag ? top.m_Overflow * kCubicFoot > 0.001f : inlet < 0.0f) pit.m_WaterLost = 1;
    }
    // Lite runs set the same flag in TakeLinkResults from the overflow at the pit's second node.
    if (!LiteRun() && inlet < 0.0f) {
        // Water rising through the inlet that the pit's own underground inflows push up.
        auto flowAt = [&](CConveyance* link) {
            return link ? At(WorkingElement(link, runIndex)->m_CurrentSeries, step) : 0.0f;
        };
        // A balance of the pit's underground flows: base flow, a hydrograph that enters below the
        // surface and the incoming pipes, less the outgoing link and the twin pipe. With 0.05 +
        // 0.40 in and 0.42 out, 0.03 m³/s is left over and must rise, so the pit is marked.
        float sum = pit.m_BaseFlow;
        if (!pit.m_UserInflowOn) sum += pit.GetInflowHydrographValue(step, stepLength);
        for (CConveyance* incoming : pit.m_IncomingLinks)
            if (incoming && incoming->m_Kind == kKindPipe) sum += flowAt(incoming);
        sum -= flowAt(pit.m_OutgoingLink) + flowAt(pit.m_TwinPipe);
        if (sum > 0.0f) pit.m_SurfaceOverflow = 1;
    }
}

// Returns the number of links whose peak flow is out of proportion to all the water put into the
// network, and shows one message if there are some. It also changes results: the first pass
// rewrites basin volumes that do not fit their levels.
int CheckSuspectFlows()
{
    if (!g_ShapeList) return 0;
    // 1. Basins whose stored volumes disagree with their levels by more than 1 % take the volumes of
    // the levels.
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        // High-early-discharge basins are passed over, since their volume comes from the chamber's
        // node and their level from the basin's.
        auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(e) : nullptr;
        if (!basin || basin->m_HighEarlyDischarge) continue;
        int s = 0;
        for (const float* levelEntry : basin->m_LevelSeriesPerStorm) {
            // The level and volume lists run in parallel by storm. The count is tested before the
            // lookup because there may be fewer volume series than level series.
            const POSITION volumePos = s < basin->m_StormSeries.GetCount() ? basin->m_StormSeries.FindIndex(s) : nullptr;
            const StoredSeries levelValues(levelEntry);
            const StoredSeries volumeValues(volumePos ? basin->m_StormSeries.GetAt(volumePos) : nullptr);
            const float* levels = levelValues.Values();
            const float* volumes = volumeValues.Values();
            const int count = s < static_cast<int>(g_StepCounts.size()) ? g_StepCounts[static_cast<std::size_t>(s)] : 0;
            // Moved on before the skip below, so a storm without values does not shift the pairing
            // of those after it.
            ++s;
            if (!levels || !volumes) continue;
            double d = 0.0;
            double v = 0.0;
            for (int k = 0; k < count; ++k) {
                d = std::max(d, static_cast<double>(volumes[k]));
                v = std::max(v, basin->VolumeAtLevel(levels[k], 0));
            }
            // The peaks are compared, not the single steps. Both must exceed 0.1 m³, which also
            // keeps the division away from zero. Peaks of 103 and 100 m³ give 1.03, so the volumes
            // are replaced.
            if (d > 0.1 && v > 0.1 && (d / v < 0.99 || d / v > 1.01)) {
                float* corrected = ExpandEntry(basin->m_StormSeries, volumePos);
                // All steps of the storm are replaced, not only the peak, so that the series stays
                // consistent with its levels.
                for (int k = 0; k < count; ++k) corrected[k] = static_cast<float>(basin->VolumeAtLevel(levels[k], 0));
            }
        }
    }
    // 2, 3. The sum of the network's inflows at the summary slot.
    const int slot = g_RunStormCount > 1 ? g_RunStormCount : 0;
    double sum = 0.0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (const auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<const CCatchment*>(e) : nullptr) {
            if (static_cast<std::size_t>(slot) < catchment->m_PeakTotalFlow.size())
                sum += catchment->m_PeakTotalFlow[static_cast<std::size_t>(slot)];
        } else if (const auto* node = e->m_IsNode ? dynamic_cast<const Node*>(e) : nullptr) {
            sum += node->m_BaseFlow;
            // Each hydrograph adds its largest value, whenever that occurs. Adding peaks that need
            // not coincide makes the sum a generous bound on the inflow. Starting at zero leaves
            // out negative values and covers an empty pattern.
            float largest = 0.0f;
            for (float value : node->m_InflowHydrograph.m_Pattern) largest = std::max(largest, value);
            sum += largest;
        }
    }
    // 4. Suspect links.
    int suspect = 0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        const auto* link = e->m_IsLink ? dynamic_cast<const CConveyance*>(e) : nullptr;
        // With inflows adding up to 2 m³/s, a link is suspect above 3 m³/s. Links without peak
        // flows, or without a result at the slot, are not judged.
        if (link && link->m_PeakFlow && slot < link->m_ResultCount && link->m_PeakFlow[slot] > 1.5 * sum) ++suspect;
    }
    // 5. One message.
    if (suspect == 0) return 0;
    // The step is in minutes, so this is 0.3 s or less. Advice to shorten the step further is then
    // replaced by advice to look at the warnings.
    const bool small = g_TimeStep <= 0.005f;
    std::string text = suspect == 1 ? "Flows look suspect in 1 link." : Format("Flows look suspect in %d links.", suspect);
    text += small ? "  We recommend you attend to any warnings issued by Pluvix.  If there is still a problem after all "
                    "warnings are eliminated please contact Merelane."
                  : "  We recommend you reduce the time step (under Project / Options menu item) and re-run.";
    AfxMessageBox(text);
    return suspect;
}
