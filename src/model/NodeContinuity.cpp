// The continuity check of a node for one run storm: the volume that arrived, the volume that left and
// the change in storage, from the flow series the run kept.

#include "model/Node.h"

#include "analysis/Globals.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cstddef>

namespace {

StoredSeries SeriesOfStorm(const CSafePtrList<float>& list, int k)
{
    int index = 0;
    for (const float* series : list) {
        if (index == k) return StoredSeries(series);
        ++index;
    }
    return StoredSeries();
}

double SumOfSteps(const StoredSeries& stored, int steps)
{
    double sum = 0.0;
    if (const float* series = stored.Values())
        for (int i = 0; i < steps; ++i) sum += series[i];
    return sum;
}

// The share (fraction) of the downstream node's sub-catchment flow that the route carries.
double DownstreamShare(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    return route ? std::max(route->m_DownstreamAreaShare, 0.0f) / 100.0 : 0.0;
}

} // namespace

void Node::FormatContinuityRow(std::string& text, int k, const CStorm* storm) const
{
    const int steps = k >= 0 && static_cast<std::size_t>(k) < g_StepCounts.size() ? std::max(g_StepCounts[static_cast<std::size_t>(k)], 0) : 0;
    const double dt = storm ? storm->m_ComputationStep : 0.0; // minutes
    const bool fullUnsteady = g_UnsteadyHydraulics && !g_LiteHydraulics;
    const bool liteRun = g_UnsteadyHydraulics && g_LiteHydraulics;
    const auto* catchment = dynamic_cast<const CCatchment*>(m_Catchment);
    const double catchmentSum = catchment ? SumOfSteps(SeriesOfStorm(catchment->m_StormSeries, k), steps) : 0.0;

    // Inflow, as a sum of flows over the steps.
    double in = 0.0;
    for (const CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        const auto* route = dynamic_cast<const COverflowRoute*>(link);
        const StoredSeries flows = route && !liteRun ? SeriesOfStorm(route->m_OutflowSeriesPerStorm, k)
                                               : SeriesOfStorm(link->m_StormSeries, k);
        in += SumOfSteps(flows, steps);
        if (fullUnsteady && route && catchment) in -= DownstreamShare(*route) * catchmentSum;
    }
    in += static_cast<double>(steps) * m_BaseFlow;
    if (dt > 0.0) {
        const CStorm& own = m_InflowHydrograph;
        for (float value : own.m_Pattern) in += static_cast<double>(value) * own.m_PatternStep / dt;
    }
    in += catchmentSum;

    // Outflow. A detention basin's outflow is what leaves through its outlets: the low-level outlet
    // discharges into the outgoing link and the high-level outlets spill into the outgoing routes and
    // devices, each counted once. Water it keeps is its storage change, so a basin without outlets
    // has no outflow (a plain node without outlets passes on all it receives).
    const auto* basin = m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(this) : nullptr;
    double out = 0.0;
    if (!basin && !m_OutgoingLink && m_OutgoingRoutes.IsEmpty()) {
        out = in;
    } else {
        if (m_OutgoingLink) out += SumOfSteps(SeriesOfStorm(m_OutgoingLink->m_StormSeries, k), steps);
        for (const CConveyance* route : m_OutgoingRoutes) {
            if (!route) continue;
            out += SumOfSteps(SeriesOfStorm(route->m_StormSeries, k), steps);
            const double share = DownstreamShare(*route);
            if (fullUnsteady && share > 0.00001 && route->m_DownstreamNode)
                if (const auto* below = dynamic_cast<const CCatchment*>(route->m_DownstreamNode->m_Catchment))
                    out -= 0.5 * share * SumOfSteps(SeriesOfStorm(below->m_StormSeries, k), steps);
        }
        if (m_TwinPipe) out += SumOfSteps(SeriesOfStorm(m_TwinPipe->m_StormSeries, k), steps);
    }

    // Storage change.
    double storage = 0.0;
    if (basin) {
        if (k >= 0 && static_cast<std::size_t>(k) < m_BasinWorkArray.size())
            storage = m_BasinWorkArray[static_cast<std::size_t>(k)] - basin->m_InitialStorage;
    } else if (const auto* pit = m_Kind == kKindPit ? dynamic_cast<const CPit*>(this) : nullptr) {
        if (pit->m_PitKind == CPit::kSag && k >= 0 && static_cast<std::size_t>(k) < pit->m_StormStoredVolume.size())
            storage = pit->m_StormStoredVolume[static_cast<std::size_t>(k)];
    }

    const double inVolume = in * 60.0 * dt;
    const double outVolume = out * 60.0 * dt;
    const double difference = inVolume > 0.001 ? (inVolume - outVolume - storage) / inVolume * 100.0 : 0.0;
    text = Format("%s\t%.2f\t%.2f\t%.2f\t%.1f\r\n", m_Name.c_str(), inVolume, outVolume, storage, difference);
}
