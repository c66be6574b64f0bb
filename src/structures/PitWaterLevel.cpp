// The pit's water level in the basic model at a time step: the outlet pipe's upstream level from
// the level of the pipe's downstream node, plus the entry loss, capped at the surface (and the top
// of a sag pit's pond) with the water the outlet cannot then take held as stored volume.

#include "structures/Pit.h"

#include "conveyance/Pipe.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"

#include <algorithm>

namespace {

float* StepEntry(float* series, int step)
{
    return series && step >= 0 ? series + step : nullptr;
}

// The level of a node at a step; the fallback when the node or its series is missing.
float NodeLevelAt(const Node* node, int step, float fallback)
{
    if (const float* at = node ? StepEntry(node->m_LevelSeries, step) : nullptr) return *at;
    return fallback;
}

void StoreAt(std::vector<float>& series, int step, float value)
{
    if (step >= 0 && static_cast<std::size_t>(step) < series.size()) series[static_cast<std::size_t>(step)] = value;
}

// The pipe's run values of a step: the levels at its two ends and the depth at its upstream end.
void StorePipeLevels(CPipe& pipe, int step, float downstreamLevel, float upstreamLevel, float upstreamDepth)
{
    StoreAt(pipe.m_RunDownstreamLevels, step, downstreamLevel);
    StoreAt(pipe.m_RunUpstreamLevels, step, upstreamLevel);
    if (float* at = StepEntry(pipe.m_CurrentSecondSeries, step)) *at = upstreamDepth;
}

} // namespace

int CPit::ComputeWaterLevel(int step, double timeStep, int flag)
{
    const int k = step;
    const auto dt = static_cast<float>(timeStep);

    // The routes and devices leaving the pit carry nothing at the step until the overflow pass
    // books what leaves over the surface; a route's overflow from the pit starts at 0 too.
    for (CConveyance* route : m_OutgoingRoutes) {
        if (!route) continue;
        if (float* at = StepEntry(route->m_CurrentSeries, k)) *at = 0.0f;
        if (route->m_Kind == kKindOverflowRoute)
            if (auto* overflow = ElementAs<COverflowRoute>(route))
                if (float* at = StepEntry(overflow->m_CurrentPitOverflowSeries, k)) *at = 0.0f;
    }

    // A pit drains through an outlet link or a flow-control device; a device's level stands.
    CConveyance* outlet = m_OutgoingLink;
    float level = NodeLevelAt(this, k, m_HighestLevel);
    if (!outlet && !GetDeviceLink()) {
        AfxMessageBox("ERROR: " + m_Name + " must have an outlet conveyance.", MB_OK);
        return 0;
    }

    if (outlet) {
        auto* pipe = outlet->m_Kind == kKindPipe ? ElementAs<CPipe>(outlet) : nullptr;
        if (pipe) {
            level = LevelFromOutletPipe(*pipe, k);
        } else {
            // An open channel leaving the pit sets the level by its own profile.
            level = outlet->ComputeUpstreamLevel(k, dt);
        }

        // The surface (a sag pit: the top of its pond) holds the level; what the outlet cannot take
        // at that level is stored.
        if (flag == 0 && !BoltDownLid() && level > m_SurfaceLevel) {
            level = m_SurfaceLevel;
            if (m_PitKind == kSag) level += GetPondingDepth(m_StoredVolume, -1, k);
            float* recorded = StepEntry(m_LevelSeries, k);
            if (recorded) *recorded = level;
            // The pipe reads the levels of its two end nodes.
            float* flow = StepEntry(outlet->m_CurrentSeries, k);
            if (pipe && flow && recorded) {
                const float driven = pipe->ComputeFlowFromLevels(k, dt, 0);
                if (driven < *flow) {
                    m_StoredVolume += (*flow - driven) * dt * 60.0f;
                    *flow = driven;
                }
            }
        }

        // Never below the outlet's invert.
        level = std::max(level, outlet->m_UpstreamInvert);
    }

    // The level of the step, the peak level and the second outlet pipe's upstream level.
    if (flag == 0 && !m_OutgoingRoutes.IsEmpty())
        if (CConveyance* first = m_OutgoingRoutes.GetHead())
            if (float* at = StepEntry(first->m_CurrentSeries, k)) *at = 0.0f;
    if (float* at = StepEntry(m_LevelSeries, k)) *at = level;
    m_HighestLevel = std::max(m_HighestLevel, level);
    if (m_TwinPipe) m_TwinPipe->ComputeUpstreamLevel(k, dt);
    return 1;
}

float CPit::LevelFromOutletPipe(CPipe& pipe, int k)
{
    const float q = pipe.m_CurrentSeries && k >= 0 ? pipe.m_CurrentSeries[k] : 0.0f;
    pipe.ComputeEquivalentDiameter();
    const float tailwater = NodeLevelAt(pipe.m_DownstreamNode, k, pipe.m_DownstreamInvert);
    const float fullHeight = pipe.GetSoffitHeight();
    const float upstreamObvert = pipe.m_UpstreamInvert + fullHeight;

    // A drowned outlet: the friction line from the tailwater.
    if (tailwater > pipe.m_DownstreamInvert + fullHeight) {
        const float frictionLine = tailwater + pipe.ComputeFrictionLoss(q);
        float profile = pipe.ComputeUpstreamHgl(tailwater, q);
        const float normalLevel = pipe.m_UpstreamInvert + pipe.ComputeNormalDepth(q);
        if (q < pipe.m_FullCapacity && normalLevel <= profile) profile = normalLevel;
        const float upstreamLevel = std::max(frictionLine, profile);
        float depth = 0.0f;
        float entryLoss = 0.0f;
        if (upstreamLevel >= upstreamObvert) {
            depth = fullHeight;
            int runsFull = 1;
            entryLoss = pipe.ComputeInletHeadLoss(q, runsFull, 0.0f);
        } else {
            depth = upstreamLevel - pipe.m_UpstreamInvert;
            const float previous = k >= 1 && pipe.m_CurrentSeries ? pipe.m_CurrentSeries[k - 1] : q;
            int runsFull = 0;
            entryLoss = pipe.ComputeInletHeadLoss((previous + q) / 2.0f, runsFull, depth);
        }
        StorePipeLevels(pipe, k, tailwater, upstreamLevel, depth);
        return upstreamLevel + entryLoss;
    }

    // A free outlet whose flow is beyond the full capacity runs full when its upstream end is
    // confirmed surcharged.
    const float free = pipe.ComputeUpstreamHgl(tailwater, q);
    const bool surcharged = free > pipe.GetUpstreamObvert() && q > pipe.m_FullCapacity;
    if (surcharged) {
        const float downstreamLevel = pipe.m_DownstreamInvert + fullHeight;
        const float upstreamLevel = downstreamLevel + pipe.ComputeFrictionLoss(q);
        int runsFull = 1;
        const float level = upstreamLevel + pipe.ComputeInletHeadLoss(q, runsFull, 0.0f);
        StorePipeLevels(pipe, k, downstreamLevel, upstreamLevel, fullHeight);
        if (float* at = StepEntry(m_LevelSeries, k)) *at = level;
        if (pipe.IsUpstreamEndSurcharged(k)) return level;
    }

    // Part full: the control at the outlet is the lower of the normal and the critical level.
    const float normalLevel = pipe.m_DownstreamInvert + pipe.ComputeNormalDepth(q);
    const float control = std::max(tailwater, std::min(normalLevel, pipe.ComputeCriticalLevel(q, pipe.m_DownstreamInvert)));
    // A tailwater above the control gives the profile already found for it.
    const float upstreamLevel = !surcharged && control == tailwater ? free : pipe.ComputeUpstreamHgl(control, q);
    const float depth = upstreamLevel - pipe.m_UpstreamInvert;
    int runsFull = 0;
    const float entryLoss = pipe.ComputeInletHeadLoss(q, runsFull, depth);
    StorePipeLevels(pipe, k, control, upstreamLevel, depth);
    return upstreamLevel + entryLoss;
}
