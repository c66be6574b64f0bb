// Speed of the routines that run in every time step of an analysis: the storage-routing step, the
// float table look-up and the float cube root of the engine's conduit conveyance.

#include "app/Numeric.h"
#include "app/StorageRouting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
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

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CubeRootFloat against the C library's cube root over the positive floats, every stride-th bit
// pattern (stride 1: all 2^31 of them, about a minute): "differ" counts the floats whose two roots
// differ in any bit, which must be 0 for the engine's results to stay what they were; and the
// processor time per root of each.
void BM_CubeRootFloatAgainstLibrary(benchmark::State& state)
{
    const auto stride = static_cast<std::uint64_t>(state.range(0));
    long long differ = 0;
    long long count = 0;
    double own = 0.0;
    double library = 0.0;
    for (auto _ : state) {
        differ = count = 0;
        own = library = 0.0;
        constexpr std::uint64_t kBlock = 1u << 16;
        std::vector<float> mine(kBlock), theirs(kBlock);
        for (std::uint64_t start = 0; start < 0x80000000ull; start += kBlock * stride) {
            const std::uint64_t n = std::min<std::uint64_t>(kBlock, (0x80000000ull - start + stride - 1) / stride);
            const double t0 = ProcessorSeconds();
            for (std::uint64_t k = 0; k < n; ++k)
                mine[k] = CubeRootFloat(std::bit_cast<float>(static_cast<std::uint32_t>(start + k * stride)));
            const double t1 = ProcessorSeconds();
            for (std::uint64_t k = 0; k < n; ++k)
                theirs[k] = std::cbrt(std::bit_cast<float>(static_cast<std::uint32_t>(start + k * stride)));
            const double t2 = ProcessorSeconds();
            own += t1 - t0;
            library += t2 - t1;
            for (std::uint64_t k = 0; k < n; ++k) {
                const bool bothNan = std::isnan(mine[k]) && std::isnan(theirs[k]);
                if (!bothNan && std::bit_cast<std::uint32_t>(mine[k]) != std::bit_cast<std::uint32_t>(theirs[k])) ++differ;
            }
            count += static_cast<long long>(n);
        }
        benchmark::DoNotOptimize(differ);
    }
    state.counters["floats"] = static_cast<double>(count);
    state.counters["differ"] = static_cast<double>(differ);
    state.counters["ns_own"] = own * 1e9 / static_cast<double>(std::max(count, 1LL));
    state.counters["ns_library"] = library * 1e9 / static_cast<double>(std::max(count, 1LL));
}
BENCHMARK(BM_CubeRootFloatAgainstLibrary)->Arg(1)->Arg(4099)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
