// Processor time per storm of the basic model on the generated dendritic network (pvx
// bench-project: every pit with its sub-catchment and overflow route, storms of 187.5 minutes): 300
// pits over two storms and 2,000 pits over one storm, on one thread. Besides the processor seconds
// per storm (user + system of the run alone, not of the network's generation) it gives the wall
// seconds, the pressure solutions per storm and the solver's trials per solution.

#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <omp.h>

#include <sys/resource.h>

namespace {

// Processor time (user + system) of the whole process so far, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1.0e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BasicStorms(benchmark::State& state, int pits, int storms)
{
    Session session;
    GenerateDendriticProject(session.document, pits, storms);
    RunSummary summary;
    double processor = 0.0;
    for (auto _ : state) {
        CRunDriver driver(&session.document);
        driver.m_ThreadCount = 1;
        driver.m_ParallelBasicModel = 0;
        g_UseMultiCore = 1;
        const double before = ProcessorSeconds();
        driver.OnAnalyseMajorBasic();
        processor = ProcessorSeconds() - before;
        summary = driver.m_Summary;
    }
    const double ran = std::max(summary.stormsRun, 1);
    state.counters["pits"] = pits;
    state.counters["storms"] = summary.stormsRun;
    state.counters["threads"] = 1;
    state.counters["cores"] = omp_get_num_procs();
    state.counters["cpu_seconds_per_storm"] = processor / ran;
    state.counters["wall_seconds_per_storm"] = summary.seconds / ran;
    state.counters["solutions_per_storm"] = static_cast<double>(summary.pressureSolutions) / ran;
    state.counters["trials_per_solution"] =
        summary.pressureSolutions
            ? static_cast<double>(summary.pressureTrials) / static_cast<double>(summary.pressureSolutions)
            : 0.0;
    state.counters["failed"] = summary.stormsFailed;
}

void BM_BasicStormCpu300Pits(benchmark::State& state) { BasicStorms(state, 300, 2); }
BENCHMARK(BM_BasicStormCpu300Pits)->Unit(benchmark::kSecond)->Iterations(1);

void BM_BasicStormCpu2000Pits(benchmark::State& state) { BasicStorms(state, 2000, 1); }
BENCHMARK(BM_BasicStormCpu2000Pits)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
