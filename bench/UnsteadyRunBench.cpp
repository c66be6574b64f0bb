// Speed of full unsteady runs on the generated dendritic networks (pvx bench-project ... inflows):
// every pit takes a triangular inflow rising from 0 to 0.03 m³/s at 30 minutes and back to 0 at 60
// minutes (no rain falls), over storms of 120 minutes, which the unsteady models run for
// (120 + 5) × 1.5 = 187.5 minutes, as the engine's benchmark does. One storm on one core for 100, 500
// and 2,000 pits: the whole run as pvx run --model full makes it (network model, engine, hand-over
// and results), in processor time of the thread that runs it per engine link and per pipe and
// sub-step; the engine's trials per sub-step and sub-steps at its trial limit; the allocations of the
// whole run (its set-up and its results) per hydrology step, and those of the hydrology steps after
// the first, which must be none (the benchmark fails otherwise); and the process's peak resident
// memory. And 64 storms on one core and on every
// core, whose ratio gives the parallel efficiency (time on one core / (cores × time on all cores)).

#include "AllocationCount.h"
#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "platform/Services.h"
#include "rainfall/Storm.h"

#include <benchmark/benchmark.h>

#include <omp.h>

#include <sys/resource.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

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

// The run asks whether Esc was pressed once at the start of every hydrology step: this progress
// service notes the allocation count at each asking, so that what the steps allocate after the
// first is told apart from the set-up of the run and of its results.
class StepAllocationMarks final : public CProgressService {
public:
    explicit StepAllocationMarks(std::size_t steps) { m_Marks.reserve(steps + 16); }
    void SetStatusText(const std::string&) override {}
    void SetProgress(int) override {}
    bool CheckEscape() override
    {
        if (m_Marks.size() < m_Marks.capacity()) m_Marks.push_back(bench_allocations::g_AllocationCount.load());
        return false;
    }
    // Allocations from the start of the second step to the start of the last, and the steps between.
    std::pair<long long, long long> AfterFirstStep() const
    {
        if (m_Marks.size() < 3) return {0, 0};
        return {m_Marks.back() - m_Marks[1], static_cast<long long>(m_Marks.size()) - 2};
    }

private:
    std::vector<long long> m_Marks;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_FullStorm(benchmark::State& state)
{
    Session session;
    const int pits = static_cast<int>(state.range(0));
    MakeTriangularInflowProject(session.document, pits, 1);
    RunSummary summary;
    double cpuSeconds = 0.0;
    long long allocations = 0;
    // Generously more steps than a run of the storm makes.
    StepAllocationMarks marks(100000);
    const ScopedServices progress(PlatformServices{.messages = &session.messages, .reports = &session.reports,
                                                   .progress = &marks});
    for (auto _ : state) {
        bench_allocations::g_AllocationCount = 0;
        bench_allocations::g_CountAllocations = true;
        const double start = ThreadCpuSeconds();
        summary = RunFull(session.document, 1);
        cpuSeconds = ThreadCpuSeconds() - start;
        bench_allocations::g_CountAllocations = false;
        allocations = bench_allocations::g_AllocationCount.load();
    }
    const UnsteadyEngineWork work = summary.engineWork.empty() ? UnsteadyEngineWork() : summary.engineWork.front();
    const CStorm* storm = GetRunStorm(0);
    const int steps = g_StepCounts.empty() ? 0 : g_StepCounts.front();
    const double subSteps = static_cast<double>(std::max(work.subSteps, 1LL));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pits"] = pits;
    state.counters["run_minutes"] = storm ? steps * storm->m_ComputationStep : 0.0;
    state.counters["hydrology_steps"] = steps;
    state.counters["engine_links"] = work.links;
    state.counters["seconds_per_storm"] = summary.seconds;
    state.counters["cpu_seconds"] = cpuSeconds;
    state.counters["substeps"] = static_cast<double>(work.subSteps);
    state.counters["trials_per_substep"] = static_cast<double>(work.trials) / subSteps;
    state.counters["trial_limit_steps"] = static_cast<double>(summary.trialLimitStepsTotal);
    state.counters["ns_per_link_substep"] = cpuSeconds * 1e9 / (std::max(work.links, 1) * subSteps);
    state.counters["ns_per_pipe_substep"] = cpuSeconds * 1e9 / (pits * subSteps);
    state.counters["allocations_per_step"] = steps > 0 ? static_cast<double>(allocations) / steps : 0.0;
    // Nothing is allocated per hydrology step: the steps after the first allocate nothing at all.
    const auto [stepAllocations, stepsMarked] = marks.AfterFirstStep();
    state.counters["steps_after_first"] = static_cast<double>(stepsMarked);
    state.counters["allocations_after_first_step"] = static_cast<double>(stepAllocations);
    if (stepsMarked < steps - 2)
        state.SkipWithError("the run did not ask for Esc at every hydrology step: its steps' allocations are not counted");
    else if (stepAllocations != 0)
        state.SkipWithError(("the hydrology steps after the first allocate memory: " + std::to_string(stepAllocations) +
                             " allocations over " + std::to_string(stepsMarked) + " steps")
                                .c_str());
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["failed"] = summary.stormsFailed;
    if (summary.waterBalances.size() == 1 && summary.waterBalances.front().computed)
        state.counters["balance_error_pct"] = summary.waterBalances.front().DifferencePercent();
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
