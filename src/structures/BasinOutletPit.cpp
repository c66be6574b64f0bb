// The last step of a basin's circular outlet rating: an outlet pipe that ends at an on-grade pit
// passes no more than the pit's outlet can take besides the pit's own inflow.

#include "structures/DetentionBasin.h"

#include "conveyance/Pipe.h"
#include "model/ElementKinds.h"
#include "structures/Pit.h"

#include <algorithm>

namespace {

// The bisection on the tailwater ends when its bracket is this narrow (m).
constexpr float kPitTailwaterTolerance = 0.001f;
// A bound on the bisection: the bracket halves at each pass, so any sound bracket closes long
// before; it only guards against levels that are not numbers.
constexpr int kMaxPitTailwaterPasses = 60;

} // namespace

float CDetentionBasin::PitOwnInflow(const CPit& pit, int step)
{
    float inflow = pit.m_BaseFlow;
    if (const cadshape* catchment = pit.m_Catchment)
        if (catchment->m_CurrentSeries && step >= 0) inflow += catchment->m_CurrentSeries[step];
    return inflow;
}

float CDetentionBasin::LimitByDownstreamOnGradePit(float level, float& tailwater, int step, float flow)
{
    const CPipe* pipe = GetOutletPipe();
    Node* end = pipe ? pipe->m_DownstreamNode : nullptr;
    auto* pit = end && end->m_Kind == kKindPit ? dynamic_cast<CPit*>(end) : nullptr;
    if (!pit || pit->m_PitKind != CPit::kOnGrade) return flow;
    const float surface = pit->SurfaceLevelForRun();
    if (!(surface > tailwater)) return flow;
    const float own = PitOwnInflow(*pit, step);
    if (!(pit->ComputeOutletCapacity(tailwater) - own < flow)) return flow;

    // The outlet backs up into the pit: raise the tailwater until what the basin passes matches
    // the pit's spare outlet capacity.
    float low = tailwater;
    float high = std::min(level, surface);
    float result = flow;
    for (int pass = 0; pass < kMaxPitTailwaterPasses && high - low > kPitTailwaterTolerance; ++pass) {
        const float middle = (low + high) / 2.0f;
        float trial = middle;
        result = RateCircularOutlet(level, trial, step, 1);
        tailwater = trial;
        if (result > pit->ComputeOutletCapacity(middle) - own)
            low = middle;
        else
            high = middle;
    }
    return result;
}
