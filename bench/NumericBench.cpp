// Speed of the routines that run in every time step of an analysis: the storage-routing step and the
// float table look-up.

#include "app/Numeric.h"
#include "app/StorageRouting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A hydrograph of n steps routed through a nonlinear storage, as the runoff-routing models do.
void BM_SolveStorageRoutingStep(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    std::vector<double> inflow(steps);
    for (int j = 0; j < steps; ++j) inflow[j] = 5.0 * std::exp(-std::pow((j - steps / 4.0) / (steps / 10.0), 2));
    std::vector<double> outflow(steps);
    for (auto _ : state) {
        double storage = 0.0;
        outflow[0] = 0.0;
        for (int j = 1; j < steps; ++j)
            outflow[j] = SolveStorageRoutingStep(2, 1.0f, inflow[j], inflow[j - 1], outflow[j - 1], storage, nullptr,
                                                 600.0, 0.77, "", "", 0.0f, 0.0, 50.0);
        benchmark::DoNotOptimize(outflow.data());
    }
    state.SetItemsProcessed(state.iterations() * (steps - 1));
}
BENCHMARK(BM_SolveStorageRoutingStep)->Arg(720)->Arg(8640);

// Look-ups spread over a rising table of the given length.
void BM_InterpolateTable(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<float> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = 0.1f * static_cast<float>(i);
        ys[i] = std::sqrt(xs[i]);
    }
    std::vector<float> queries(1024);
    for (size_t q = 0; q < queries.size(); ++q) queries[q] = xs[n - 1] * static_cast<float>(q) / 1023.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (float x : queries) sum += InterpolateTable(x, xs.data(), ys.data(), n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(queries.size()));
}
BENCHMARK(BM_InterpolateTable)->Arg(12)->Arg(50);

} // namespace
