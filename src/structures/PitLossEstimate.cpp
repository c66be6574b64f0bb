// The pit's part-full loss coefficient from the layout of its pipes.

#include "structures/Pit.h"

#include "conveyance/Pipe.h"
#include "structures/QudmCharts.h"

#include <vector>

namespace {

// Direction of a link from its upstream end to its downstream end, vertical within 0.00001.
double FlowDirection(const CConveyance& link)
{
    // A value other than 1 swaps the ends, so the direction follows the flow rather than the order
    // in which the link was drawn.
    const bool forward = link.m_Direction == 1;
    const double x1 = forward ? link.m_StartX : link.m_EndX;
    const double y1 = forward ? link.m_StartY : link.m_EndY;
    const double x2 = forward ? link.m_EndX : link.m_StartX;
    const double y2 = forward ? link.m_EndY : link.m_StartY;
    return ComputePipeDirection(x1, y1, x2, y2, 0.00001);
}

} // namespace

float CPit::EstimateLossCoefficient() const
{
    // Without an outgoing link the reference direction is 0, and the deflections are then measured
    // from that fixed direction.
    const double outletDirection = m_OutgoingLink ? FlowDirection(*m_OutgoingLink) : 0.0;
    std::vector<PartFullInflow> inflows;
    POSITION position = m_IncomingLinks.GetHeadPosition();
    while (position) {
        // GetNext returns the current link and moves the position on, so skipping a null link
        // cannot stall the loop.
        const CConveyance* link = m_IncomingLinks.GetNext(position);
        if (!link) continue;
        PartFullInflow inflow;
        inflow.isPipe = link->m_Kind == kKindPipe;
        if (inflow.isPipe) {
            const auto* pipe = dynamic_cast<const CPipe*>(link);
            inflow.barrels = pipe ? pipe->m_Barrels : 1;
            inflow.deflection = ComputeDeflection(FlowDirection(*link), outletDirection);
        }
        // Links other than pipes are added too, keeping the default barrels and deflection of
        // PartFullInflow.
        inflows.push_back(inflow);
    }
    return EstimatePartFullLossCoefficient(inflows);
}
