// Speed of one pressure solution of the basic model: a looped grid of pits joined by pipes, with one
// outlet at a corner, as one pressure network.

#include "solvers/Globals.h"
#include "solvers/PressureSolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// side x side pits 50 m apart, each taking in 1 L/s, joined to their neighbours along rows and columns
// by 50 m pipes (k 0.6 mm, entry loss 0.5) sized for their share of the flow towards the outlet at
// pit 1, which drains through a 2,100 mm pipe to a fixed head.
void BuildGrid(int side)
{
    EmptyPressureRecords();
    auto id = [side](int x, int y) { return y * side + x + 1; };
    // Pits beyond a diagonal front at Manhattan distance d, shared by the pipes that cross it.
    auto diameter = [side](int d) {
        int beyond = 0, front = 0;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y) {
                if (x + y > d) ++beyond;
                if (x + y == d) ++front;
            }
        const double flow = beyond * 0.001 / std::max(1, 2 * front); // m3/s per pipe
        const double size = std::sqrt(4.0 * flow / (3.14159 * 1.5)) * 1000.0;  // 1.5 m/s
        return static_cast<float>(std::clamp(std::ceil(size / 75.0) * 75.0, 300.0, 2100.0));
    };
    int barrel = kPressureBarrelIdStart;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int n = id(x, y);
            g_PressureJunctions.Add(PressureJunctionRecord{n, 0.0f});
            g_PressureNodeDemands.Add(PressureNodeDemandRecord{n, -1.0f});
            const float d = diameter(x + y);
            if (x + 1 < side)
                g_PressurePipes.Add(PressurePipeRecord{n, id(x + 1, y), n, 50.0f, d, 0.6f, 0.5f, 0});
            if (y + 1 < side)
                g_PressurePipes2.Add(PressurePipeRecord{++barrel, id(x, y + 1), n, 50.0f, d, 0.6f, 0.5f, 0});
        }
    g_PressureFixedHeads.Add(PressureFixedHeadRecord{1 + kPressureOutletHeadOffset, 0.0f});
    g_PressurePipes3.Add(PressurePipeRecord{1 + kPressureSurfaceOffset, 1, 1 + kPressureOutletHeadOffset, 50.0f,
                                                    2100.0f, 0.6f, 0.5f, 0});
}

void BM_PressureSolutionOfAGrid(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    BuildGrid(side);
    std::vector<float> flows(side * side + 1), twins(side * side + 1), heads(side * side + 1);
    PressureSolutionStats stats;
    for (auto _ : state) {
        const int code = SolvePressureNetwork(flows, twins, heads, kDarcyWeisbach, &stats);
        if (code != 0) {
            state.SkipWithError("the pressure solution failed");
            break;
        }
        benchmark::DoNotOptimize(heads.data());
    }
    state.counters["nodes"] = side * side;
    state.counters["trials"] = stats.m_Trials;
    state.counters["converged"] = stats.m_Converged ? 1 : 0;
    state.counters["factor_entries"] = stats.m_FactorEntries;
    state.counters["fill_in"] = stats.m_FillIn;
    state.counters["head_far_corner_m"] = heads[side * side];
    EmptyPressureRecords();
}
BENCHMARK(BM_PressureSolutionOfAGrid)->Arg(71)->Unit(benchmark::kMillisecond);

} // namespace
