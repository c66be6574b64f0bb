// Steadiness of the unsteady models' levels and flows on the generated dendritic networks (pvx
// bench-project), as a person runs them: every pit takes a triangular inflow rising from 0 to
// 0.03 m³/s at 30 minutes and back to 0 at 60 minutes, and the network is run through the Analyse
// command of the lite or full model. The networks come as generated, each pipe arriving 0.05 m
// above the invert of the pit it enters, and without those drops (every pipe ending at the invert
// of the pit below, on the same 1 % grades).
//
// Arguments: pits, drops (1 with, 0 without), model (0 full, 1 lite).
// Counters:
//   level_jump_m        the largest change of any node's level between results 0.1 minutes apart
//   peak_ratio          the largest ratio of a pipe's peak flow to the sum of the peak inflows of
//                       the pits upstream of it (0.03 m³/s each)
//   balance_pct         the storm's water balance difference, % of its inflow
//   trial_limit_substeps  sub-steps of the engine accepted on their 15th trial
//   trials_per_substep  the engine's trials per sub-step over the storm
//   substeps            the engine's sub-steps over the storm
// Checks (the run is reported as an error when one fails): level_jump_m <= 0.25, peak_ratio <= 1.1,
// |balance_pct| <= 0.1.

#include "RunCommands.h"
#include "Session.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/SharedSeries.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

template <class T>
T* FindElement(const std::string& name)
{
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->GetName() == name) return dynamic_cast<T*>(e);
    return nullptr;
}



void BM_UnsteadyLevelsCheck(benchmark::State& state)
{
    const int pits = static_cast<int>(state.range(0));
    const bool drops = state.range(1) != 0;
    const bool lite = state.range(2) != 0;
    Session session;
    GenerateDendriticProject(session.document, pits, 1);
    UseTriangularPitInflows();
    if (!drops) RemoveDropsAtPits(pits);
    RunSummary summary;
    for (auto _ : state) {
        CRunDriver driver(&session.document);
        driver.m_ThreadCount = 1;
        if (lite)
            driver.OnAnalyseMajorLite();
        else
            driver.OnAnalyseMajorFull();
        summary = driver.m_Summary;
    }
    if (!summary.completed || g_StepCounts.empty()) {
        state.SkipWithError("the run did not complete");
        return;
    }
    const CStorm* storm = g_StormList.GetHead();
    const int count = g_StepCounts[0];
    const float dt = storm->m_StorageStep;
    const int stride = std::max(1, static_cast<int>(std::lround(0.1 / dt)));
    double jump = 0.0;
    std::string jumpAt;
    double ratio = 0.0;
    std::string ratioAt;
    std::map<const Node*, int> memo;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (const auto* node = e->m_IsNode ? dynamic_cast<const Node*>(e) : nullptr; node && node->m_LevelSeries) {
            const StoredSeries stored(node->m_LevelSeries);
            const float* levels = stored.Values();
            for (int k = stride; levels && k < count; ++k) {
                const double change = std::fabs(levels[k] - levels[k - stride]);
                if (change > jump) {
                    jump = change;
                    jumpAt = node->GetName() + " at " + std::to_string(k * dt) + " min";
                }
            }
        }
        if (const auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(e) : nullptr;
            pipe && pipe->m_PeakFlow && pipe->m_UpstreamNode) {
            const double bound = 0.03 * PitsUpstream(pipe->m_UpstreamNode, memo);
            if (pipe->m_PeakFlow[0] / bound > ratio) {
                ratio = pipe->m_PeakFlow[0] / bound;
                ratioAt = pipe->GetName();
            }
        }
    }
    const StormWaterBalance& balance = summary.waterBalances.at(0);
    state.counters["pits"] = pits;
    state.counters["drops"] = drops ? 1 : 0;
    state.counters["level_jump_m"] = jump;
    state.counters["peak_ratio"] = ratio;
    state.counters["balance_pct"] = balance.DifferencePercent();
    state.counters["trial_limit_substeps"] = static_cast<double>(summary.trialLimitStepsTotal);
    state.counters["storm_s"] = summary.seconds;
    if (!summary.engineWork.empty()) state.counters["substeps"] = static_cast<double>(summary.engineWork[0].subSteps);
    if (!summary.engineWork.empty() && summary.engineWork[0].subSteps > 0)
        state.counters["trials_per_substep"] =
            static_cast<double>(summary.engineWork[0].trials) / static_cast<double>(summary.engineWork[0].subSteps);
    state.SetLabel((lite ? "lite; " : "full; ") + std::string("jump ") + jumpAt + "; ratio " + ratioAt);
    if (jump > 0.25 || ratio > 1.1 || std::fabs(balance.DifferencePercent()) > 0.1)
        state.SkipWithError(("levels or flows not steady: jump " + std::to_string(jump) + " m (" + jumpAt + "), ratio " +
                             std::to_string(ratio) + " (" + ratioAt + "), balance " +
                             std::to_string(balance.DifferencePercent()) + " %, trials per sub-step " +
                             std::to_string(state.counters["trials_per_substep"].value) + ", sub-steps at the trial limit " +
                             std::to_string(summary.trialLimitStepsTotal))
                                .c_str());
}
BENCHMARK(BM_UnsteadyLevelsCheck)
    ->ArgsProduct({{100, 200, 500, 2000}, {1, 0}, {0, 1}})
    ->ArgNames({"pits", "drops", "lite"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
