// Speed of full unsteady runs on the generated dendritic networks (pvx bench-project): every pit
// takes a triangular inflow rising from 0 to 0.03 m³/s at 30 minutes and back to 0 at 60 minutes
// (no rain falls), over storms of 187.5 minutes. One storm on one core for 100, 500 and 2,000 pits;
// and 64 storms on one core and on every core, whose ratio gives the parallel efficiency
// (time on one core / (cores × time on all cores)).

#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"

#include <benchmark/benchmark.h>

#include <omp.h>

namespace {

// The generated project with the triangular inflow at every pit in place of rain.
void MakeTriangularInflowProject(CVessaDoc& document, int pits, int storms)
{
    GenerateDendriticProject(document, pits, storms);
    UseTriangularPitInflows();
}

RunSummary RunFull(CVessaDoc& document, int threads)
{
    CRunDriver driver(&document);
    driver.m_ThreadCount = threads;
    g_UseMultiCore = threads > 1 ? 1 : 0;
    driver.OnAnalyseMajorFull();
    return driver.m_Summary;
}

void BM_FullStorm(benchmark::State& state)
{
    Session session;
    MakeTriangularInflowProject(session.document, static_cast<int>(state.range(0)), 1);
    RunSummary summary;
    for (auto _ : state) summary = RunFull(session.document, 1);
    state.counters["seconds_per_storm"] = summary.seconds;
    state.counters["failed"] = summary.stormsFailed;
    state.counters["trial_limit_steps"] = static_cast<double>(summary.trialLimitStepsTotal);
}
BENCHMARK(BM_FullStorm)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1);

// 64 storms over a network of 20 pits, on one thread (argument 1) and on every core (argument 0).
void BM_FullStormLoop64(benchmark::State& state)
{
    Session session;
    MakeTriangularInflowProject(session.document, 20, 64);
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : omp_get_num_procs();
    RunSummary summary;
    for (auto _ : state) summary = RunFull(session.document, threads);
    state.counters["threads"] = threads;
    state.counters["loop_seconds"] = summary.seconds;
    state.counters["storms"] = summary.stormsRun;
    state.counters["failed"] = summary.stormsFailed;
}
BENCHMARK(BM_FullStormLoop64)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
