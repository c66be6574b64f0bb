// The overflow route's running peak of a run and the safety verdict of its capacity.

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "model/DeviceAtNode.h"
#include "model/Node.h"

#include <algorithm>

void COverflowRoute::RaiseRunningPeak(int step)
{
    if (m_SectionId < 0 || step < 0) return;
    auto at = [step](const float* series) { return series ? series[step] : 0.0f; };
    float peak = std::max(m_RoutePeakFlow, at(m_CurrentSeries));
    if (const auto* catchment = m_DownstreamNode ? m_DownstreamNode->m_Catchment : nullptr) {
        // The route's flow arrives with the runoff of the sub-catchment below it: the full unsteady
        // model routes that runoff along the route itself.
        const float routed = at(m_CurrentOutflowSeries);
        if (g_UnsteadyHydraulics && !g_LiteHydraulics)
            peak = std::max(peak, routed);
        else
            peak = std::max(peak, std::max(0.0f, m_DownstreamAreaShare) / 100.0f * at(catchment->m_CurrentSeries) + routed);
    }
    m_RoutePeakFlow = peak;
    if (g_RunPurpose == 7 && peak > m_SafeFlowMajor) m_Unsafe = 1;
    if ((g_RunPurpose == 8 || g_RunPurpose == 5) && peak > m_SafeFlowMinor) m_Unsafe = 1;
}
