// The capacity of a pit's outlet system for a water level in the pit.

#include "structures/Pit.h"

#include "conveyance/Pipe.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kUnlimited = 99999.0f;
constexpr float kGravity = 9.8f;

// Full area of one barrel: W × H of a box, the circle of the diameter (mm) otherwise.
float BarrelArea(const CPipe& pipe)
{
    if (pipe.m_Shape == CPipe::kShapeRectangular) return pipe.m_Height * pipe.m_Width;
    return 3.14159f * pipe.m_Diameter * pipe.m_Diameter / 4000000.0f;
}

} // namespace

float CPit::ComputeOutletCapacity(float level)
{
    if (BoltDownLid()) return kUnlimited;
    m_SurfaceLevel = RunSurfaceLevel();
    if (m_PartFullMethod == kNominalLoss) return kUnlimited;

    float a = level > 0.0f ? level : m_SurfaceLevel;
    if (level < 0.0f && m_StoredVolume > 0.0001f) a += PondingDepthFor(m_StoredVolume);

    // Only an outlet pipe limits what leaves the pit.
    auto* pipe = m_OutgoingLink && m_OutgoingLink->m_Kind == kKindPipe ? ElementAs<CPipe>(m_OutgoingLink) : nullptr;
    if (!pipe) return kUnlimited;
    if (pipe->m_SizeIndex < 0) return 0.0f;
    pipe->ComputeEquivalentDiameter();
    const float fullHeight = pipe->GetSoffitHeight();
    const float head = a - (pipe->GetUpstreamObvert() - fullHeight / 2.0f);
    if (head < 0.0f) return kUnlimited;

    float k = m_Ku;
    if (m_PartFullMethod == kQudmMethod) k = EstimateLossCoefficient();
    else if (m_PartFullMethod == kMultiplyKu) k = m_FactorValue * m_Ku;
    const auto orificeVelocity = [k](float h) { return k > 0.0f ? std::sqrt(2.0f * kGravity * h / k) : 999.0f; };
    float capacity = std::max(0.0f, static_cast<float>(std::max(1, pipe->m_Barrels)) * orificeVelocity(head) *
                                        BarrelArea(*pipe));

    auto* twin = m_TwinPipe && m_TwinPipe->m_Kind == kKindPipe ? ElementAs<CPipe>(m_TwinPipe) : nullptr;
    if (twin) {
        // The second outlet passes flow only while the level stands above its soffit.
        twin->ComputeEquivalentDiameter();
        const float twinHead = a - twin->GetUpstreamObvert();
        if (twinHead > 0.0f)
            capacity += static_cast<float>(std::max(1, twin->m_Barrels)) * BarrelArea(*twin) * orificeVelocity(twinHead);
        return capacity;
    }

    // While the pipe runs part full at its entry, the part-full flow for a deeper entry may pass
    // more, up to the depth at which the entry level plus its loss reaches the pit's level.
    const float diameter = pipe->m_Diameter / 1000.0f;
    const float step = diameter / 50.0f;
    if (step <= 0.0f) return capacity;
    float depth = pipe->ComputeNormalDepth(capacity);
    while (depth <= diameter - 0.001f) {
        depth += step;
        const float flow = pipe->ComputeFlowAtDepth(depth);
        if (flow <= capacity) break;
        int runsFull = 0;
        if (depth + pipe->m_UpstreamInvert + pipe->ComputeInletHeadLoss(flow, runsFull, depth) > a) break;
        capacity = flow;
    }
    return capacity;
}
