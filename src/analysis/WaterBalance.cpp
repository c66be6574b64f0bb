// The water balance of a storm: the inflows from the sub-catchments' runoff and the nodes' own
// inflows, and the water the basic model (and the lite model's routes) holds at a step.

#include "analysis/WaterBalance.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunSeries.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>
#include <vector>

namespace {

// The flow a series holds over steps first .. last (each of seconds), as a volume.
double SeriesVolume(const float* series, int first, int last, double seconds)
{
    double volume = 0.0;
    for (int j = std::max(first, 0); series && j <= last; ++j) volume += static_cast<double>(series[j]) * seconds;
    return volume;
}

} // namespace

void AddStormInflows(StormWaterBalance& balance, int runIndex, int steps, float stepLength)
{
    const double seconds = static_cast<double>(stepLength) * 60.0;
    if (!g_ShapeList) return;
    for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, runIndex);
        if (!e) continue;
        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            // Only a sub-catchment that drains to a node of the run delivers its runoff.
            if (!catchment->m_Node) continue;
            const double runoff = SeriesVolume(catchment->m_CurrentSeries, 0, steps - 1, seconds);
            double rain = 0.0;
            if (const CStorm* storm = catchment->m_Storm; storm && storm->m_ComputationStep > 0.0f) {
                const float x = storm->m_ComputationStep;
                const int n = std::max(catchment->GetRunoffStepCount(), 0);
                std::vector<float> intensity(static_cast<std::size_t>(n) + 1, 0.0f);
                catchment->GetRainfallPerStep(intensity.data(), n, x);
                double depth = 0.0;  // mm
                for (float value : intensity) depth += static_cast<double>(value) * x / 60.0;
                rain = depth / 1000.0 * static_cast<double>(catchment->GetArea()) * 10000.0;
            }
            balance.rain += rain;
            balance.runoff += runoff;
            balance.hydrologicalLoss += rain - runoff;
            continue;
        }
        auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
        if (!node || !g_OrderedNodes.Find(static_cast<Node*>(master))) continue;
        for (int i = 0; i < steps; ++i)
            balance.nodeInflow +=
                (static_cast<double>(node->m_BaseFlow) + node->GetInflowHydrographValue(i, stepLength)) * seconds;
    }
}

double RouteHeldVolume(int runIndex, int last, float stepLength)
{
    const double seconds = static_cast<double>(stepLength) * 60.0;
    const bool rational = RationalMethodRun();
    double held = 0.0;
    for (cadshape* master = g_ShapeList ? g_ShapeList->GetHead() : nullptr; master; master = master->m_Next) {
        auto* route = master->m_IsLink ? dynamic_cast<COverflowRoute*>(WorkingElement(master, runIndex)) : nullptr;
        if (!route || !route->m_DownstreamNode) continue;
        const int method = route->m_RoutingMethod;
        const float* inflow = route->m_CurrentSeries;
        const float* outflow = route->m_CurrentOutflowSeries;
        // A basin takes the mean of a route's routed outflows of the step before and of the step:
        // half of the last is still on its way. The lite model's nodes take the routed outflow of
        // the step before: the last is on its way.
        const bool intoBasin = route->m_DownstreamNode->m_Kind == kKindDetentionBasin && !g_UnsteadyHydraulics;
        if (intoBasin) held += SeriesVolume(outflow, last, last, seconds) / 2.0;
        if (g_UnsteadyHydraulics) held += SeriesVolume(outflow, last, last, seconds);
        // Translated: the inflow of the last lag steps is on its way.
        if (method == 0 || rational || last < 1) {
            held += SeriesVolume(inflow, last - route->m_RoutingLag + 1, last, seconds);
            continue;
        }
        // Routed: the storage follows the mean inflow and outflow of each step, while the flows
        // reach and leave it a step at a time: it holds besides half of the last inflow it has
        // routed, less half of the last outflow, and the inflow it has not yet routed.
        const int routedThrough = route->m_PreviousStepInflow ? last - 1 : last;
        held += route->m_RoutingStorage + SeriesVolume(inflow, routedThrough, routedThrough, seconds) / 2.0 +
                SeriesVolume(inflow, routedThrough + 1, last, seconds) - SeriesVolume(outflow, last, last, seconds) / 2.0;
        // Any other node takes the routed outflow of the step before (method 1) or of the step
        // itself (other storage-routing methods).
        if (method == 1 && !intoBasin && !g_UnsteadyHydraulics) held += SeriesVolume(outflow, last, last, seconds);
    }
    return held;
}

double BasinVolume(int runIndex)
{
    double volume = 0.0;
    for (Node* master : g_OrderedNodes)
        if (const auto* basin = master->m_Kind == kKindDetentionBasin
                                    ? dynamic_cast<const CDetentionBasin*>(WorkingElement(master, runIndex))
                                    : nullptr)
            volume += std::max(basin->m_Volume, 0.0);
    return volume;
}

double CNetworkAnalysis::BasicModelHeldVolume(int runIndex, int last, float stepLength) const
{
    const double seconds = static_cast<double>(stepLength) * 60.0;
    double held = BasinVolume(runIndex) + RouteHeldVolume(runIndex, last, stepLength);
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (const auto* pit = node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr)
            held += pit->m_StoredVolume;
        // A basin's balance lets out the mean of its outflows of the step before and of the step:
        // its outlet and its routes carry half of the last step's outflow beyond what it let out.
        if (node->m_Kind == kKindDetentionBasin && static_cast<const CDetentionBasin*>(node)->m_Volume > 0.0) {
            held -= SeriesVolume(node->m_OutgoingLink ? node->m_OutgoingLink->m_CurrentSeries : nullptr, last, last, seconds) / 2.0;
            for (const CConveyance* route : node->m_OutgoingRoutes)
                if (route) held -= SeriesVolume(route->m_CurrentSeries, last, last, seconds) / 2.0;
        }
        // What the links into the node carry and the node has not yet taken in: a basin takes the
        // mean of the flows of the step before and of the step; other nodes have taken each
        // link's flows up to the step the step loop keeps.
        const bool basin = node->m_Kind == kKindDetentionBasin;
        for (CConveyance* link : node->m_IncomingLinks) {
            if (!link || dynamic_cast<COverflowRoute*>(link)) continue;
            if (basin) {
                held += SeriesVolume(link->m_CurrentSeries, last, last, seconds) / 2.0;
            } else {
                const auto it = m_DeliveredThrough.find(link);
                held += SeriesVolume(link->m_CurrentSeries, it == m_DeliveredThrough.end() ? 0 : it->second + 1, last, seconds);
                if (const auto owed = m_OwedFlows.find(link); owed != m_OwedFlows.end())
                    held += static_cast<double>(owed->second) * seconds;
            }
        }
    }
    return held;
}
