// The headwall's water level in the basic model.

#include "structures/Headwall.h"

#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"

#include <algorithm>

int CHeadwall::ComputeWaterLevel(int step, double timeStep, int)
{
    const float overflow = GetOverflowLevel();
    float* level = m_LevelSeries && step >= 0 ? m_LevelSeries + step : nullptr;
    // The level first stands at the overflow: the flow the pipe's end levels drive is worked out
    // from it.
    if (level) *level = overflow;
    CConveyance* link = m_OutgoingLink;
    if (!link) return 1;
    float* flow = link->m_CurrentSeries && step >= 0 ? link->m_CurrentSeries + step : nullptr;
    const float current = flow ? *flow : 0.0f;

    const float limit =
        std::min(link->ComputeFlowFromLevels(step, static_cast<float>(timeStep), 0), m_InletCapacityAtOverflow);
    if (current + 0.001f > limit) {
        // Overtopped: the culvert takes what it can, the level stays at the overflow.
        if (flow) *flow = limit;
        return 1;
    }

    float upstream = link->ComputeUpstreamLevel(step, static_cast<float>(timeStep));
    if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr) {
        int runsFull = 1;
        upstream += pipe->ComputeInletHeadLoss(current, runsFull, 0.0f);
        pipe->ApplyInletControl(upstream, current);
    }
    if (level) *level = upstream;
    return 1;
}
