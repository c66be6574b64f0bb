// Speed of analysis runs of the basic model on the generated dendritic network (pvx bench-project):
// the time of one storm of 187.5 minutes on 2,000 pits with the pressure solver's trials per
// solution and the fill-in of its factor; and the storm loop of 64 storms on all cores against one
// core, whose ratio gives the parallel efficiency (time on one core / (cores × time on all cores)).

#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"

#include <benchmark/benchmark.h>

#include <omp.h>

namespace {

// One run of the basic model over the project's major storms with the given team size (0: the
// driver's own).
RunSummary RunOnce(CVessaDoc& document, int threads)
{
    CRunDriver driver(&document);
    driver.m_ThreadCount = threads;
    driver.m_ParallelBasicModel = threads != 1 ? 1 : 0;
    g_UseMultiCore = 1;
    driver.OnAnalyseMajorBasic();
    return driver.m_Summary;
}

void BM_BasicStorm2000Pits(benchmark::State& state)
{
    Session session;
    GenerateDendriticProject(session.document, 2000, 1);
    RunSummary summary;
    for (auto _ : state) summary = RunOnce(session.document, 1);
    state.counters["seconds_per_storm"] = summary.seconds;
    state.counters["trials_per_solution"] =
        summary.pressureSolutions ? static_cast<double>(summary.pressureTrials) / static_cast<double>(summary.pressureSolutions)
                                  : 0.0;
    state.counters["solutions"] = static_cast<double>(summary.pressureSolutions);
    state.counters["factor_fill_in"] = summary.factorFillIn;
    state.counters["failed"] = summary.stormsFailed;
}
BENCHMARK(BM_BasicStorm2000Pits)->Unit(benchmark::kSecond)->Iterations(1);

// 64 storms over a network of 20 pits, on one thread (argument 1) and on every core (argument 0:
// the driver's own team, one member per core and the waiting thread that started the run).
void BM_StormLoop64(benchmark::State& state)
{
    Session session;
    GenerateDendriticProject(session.document, 20, 64);
    const int threads = static_cast<int>(state.range(0));
    RunSummary summary;
    for (auto _ : state) summary = RunOnce(session.document, threads);
    state.counters["threads"] = threads > 0 ? threads : omp_get_max_threads() + 1;
    state.counters["loop_seconds"] = summary.seconds;
    state.counters["storms"] = summary.stormsRun;
}
BENCHMARK(BM_StormLoop64)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same 64 storms on one thread and then on every core, with the parallel efficiency of the
// storm loop: time on one core / (cores x time on all cores); 1.0 is a perfect share-out.
void BM_StormLoop64Efficiency(benchmark::State& state)
{
    Session session;
    GenerateDendriticProject(session.document, 20, 64);
    const int cores = omp_get_num_procs();
    RunSummary one;
    RunSummary all;
    for (auto _ : state) {
        one = RunOnce(session.document, 1);
        all = RunOnce(session.document, 0);
    }
    state.counters["cores"] = cores;
    state.counters["one_core_seconds"] = one.seconds;
    state.counters["all_cores_seconds"] = all.seconds;
    state.counters["parallel_efficiency"] = all.seconds > 0.0 ? one.seconds / (cores * all.seconds) : 0.0;
    state.counters["storms"] = all.stormsRun;
}
BENCHMARK(BM_StormLoop64Efficiency)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
