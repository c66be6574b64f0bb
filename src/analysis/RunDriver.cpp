// The run driver: from an Analyse command to stored results, with the storms run one after the
// other or as the tasks of one OpenMP parallel region (dynamic schedule, one storm at a time, the
// last storm of the run list first).

#include "analysis/RunDriver.h"

#include "analysis/EnsembleStatistics.h"
#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunLog.h"
#include "analysis/UnsteadyAnalysis.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Weir.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace {

bool OnUiThread() { return omp_get_thread_num() == g_UiThreadNumber; }

// The result of a storm task that ran until Esc stopped it.
constexpr int kStormStopped = 2;

// Entry k of every basin's and sag pit's per-storm end volume.
void StoreEndVolumes(int k, int count)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(e) : nullptr) {
            if (basin->m_BasinWorkArray.size() < static_cast<std::size_t>(count)) basin->m_BasinWorkArray.assign(count, 0.0f);
            basin->m_BasinWorkArray[static_cast<std::size_t>(k)] = static_cast<float>(basin->m_Volume);
        } else if (auto* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr; pit && pit->m_PitKind == CPit::kSag) {
            if (pit->m_StormStoredVolume.size() < static_cast<std::size_t>(count)) pit->m_StormStoredVolume.assign(count, 0.0f);
            pit->m_StormStoredVolume[static_cast<std::size_t>(k)] = pit->m_StoredVolume;
        }
    }
}

// The status bar's text for the results of a run of the lite or the full unsteady model.
const char* UnsteadyResultsStatus()
{
    if (g_LiteHydraulics)
        return g_RunStormSet == 1 ? "Results of Lite Hydraulic Analysis for major storms"
                                  : "Results of Lite Hydraulic Analysis for minor storms";
    return g_RunStormSet == 1 ? "Results of Full Unsteady Hydraulic Analysis for major storms"
                              : "Results of Full Unsteady Hydraulic Anaysis for minor storms";
}

} // namespace

void CRunDriver::WriteRunLog()
{
    ::WriteRunLog(RunLogProjectTitle(m_Document ? m_Document->GetTitle() : std::string()),
                  g_UnsteadyHydraulics ? m_Summary.trialLimitSteps : std::vector<long long>());
}

CRunDriver::CRunDriver(CVessaDoc* document) : m_Document(document) {}
CRunDriver::~CRunDriver() = default;

void CRunDriver::Analyse(int purpose, int unsteady, int lite, int stormSet)
{
    g_RunPurpose = purpose;
    g_UnsteadyHydraulics = unsteady;
    g_LiteHydraulics = lite;
    RunAnalysis(stormSet, 0);
}

void CRunDriver::OnAnalyseMajorBasic() { Analyse(7, 0, 0, 1); }
void CRunDriver::OnAnalyseMinorBasic() { Analyse(8, 0, 0, 2); }
void CRunDriver::OnAnalyseMajorLite()
{
    if (CheckLiteModelDevices()) return;
    Analyse(7, 1, 1, 1);
}

void CRunDriver::OnAnalyseMinorLite()
{
    if (CheckLiteModelDevices()) return;
    Analyse(8, 1, 1, 2);
}

int CRunDriver::CheckLiteModelDevices()
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind <= kKindHydroBrake) continue;
        AfxMessageBox("You cannot run systems with with weirs or orifices in the Lite hydraulic model.  Please run the "
                      "Full Unsteady hydraulic model instead.");
        return 1;
    }
    return 0;
}

void CRunDriver::OnAnalyseMajorFull() { Analyse(7, 1, 0, 1); }
void CRunDriver::OnAnalyseMinorFull() { Analyse(8, 1, 0, 2); }

void CRunDriver::SetStormProgress(int runIndex, int perMille)
{
    if (runIndex >= 0 && runIndex < m_StormProgressCount) m_StormProgress[runIndex].store(perMille);
}

int CRunDriver::GetStormProgress(int runIndex) const
{
    return runIndex >= 0 && runIndex < m_StormProgressCount ? m_StormProgress[runIndex].load() : 0;
}

bool CRunDriver::EscapePressed()
{
    if (!OnUiThread()) return false;
    return ProgressService().CheckEscape();
}

void CRunDriver::PumpMessages(int escPermission)
{
    if (!OnUiThread()) return;
    if (ProgressService().CheckEscape() && escPermission >= 0) g_RunAborted = 1;
}

void CRunDriver::ShowRunProgress(int storms)
{
    if (!OnUiThread() || RationalMethodRun() || g_RunMode == 0 || storms <= 0) return;
    int finished = 0;
    int running = 0;
    long long sum = 0;
    for (int k = 0; k < std::min(storms, m_StormProgressCount); ++k) {
        const int value = m_StormProgress[k].load();
        if (value > 998) ++finished;
        if (value >= 1 && value <= 997) ++running;
        sum += value;
    }
    const int percent = static_cast<int>(sum / (static_cast<long long>(storms) * 10));
    if (percent - m_LastProgressPercent < 1) return;
    m_LastProgressPercent = percent;
    // The text is written into a buffer the driver keeps, so that the storms' steps allocate nothing.
    char text[200];
    if (storms == 1 || !g_UseMultiCore)
        std::snprintf(text, sizeof text, "Running hydraulics for %d storm, %d%% complete.  Press ESC to terminate run.", storms,
                      percent);
    else if (running <= 1)
        std::snprintf(text, sizeof text,
                      "Finished %d of %d storms.  Running 1 storm.  Overall %d%% complete.  Press ESC to terminate run.",
                      finished, storms, percent);
    else
        std::snprintf(text, sizeof text,
                      "Finished %d of %d storms.  Running %d storms.  Overall %d%% complete.  Press ESC to terminate run.",
                      finished, storms, storms - finished, percent);
    m_ProgressText.assign(text);
    // The control's range is 0 to 100 with a step of 1: one step for every rise, whatever its size.
    ProgressService().SetProgressBarText(m_ProgressText);
    ProgressService().StepProgressBar();
}

int CRunDriver::WaitForStorms(int count, int storms)
{
    for (;;) {
        long long sum = 0;
        for (int k = 0; k < std::min(storms, m_StormProgressCount); ++k) sum += m_StormProgress[k].load();
        if (storms <= 0 || sum / storms > 998) return 1;
        PumpMessages(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ShowRunProgress(storms);
    }
}

int CRunDriver::ThreadTeamSize(int stormsAtOnce)
{
    // The thread that started the run only waits and shows progress until the storms are nearly
    // done: every core asked for runs storms. A run on one thread runs the storms itself.
    const int workers = stormsAtOnce > 0 ? stormsAtOnce : omp_get_max_threads();
    return workers > 1 ? workers + 1 : 1;
}

void CRunDriver::RunStormsInParallel(std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count)
{
    std::vector<int> results(static_cast<std::size_t>(count), 0);
    // Each storm's task makes its copies of the network when it starts and hands their results back
    // when its storm ends, so that only the running storms' copies exist; one lock keeps the tasks'
    // making, merging and freeing apart. The last storm's copies are merged after the others, once
    // the storms are done, as what only one copy leaves in an element is that storm's.
    std::mutex copiesLock;
    const bool copies = g_ShapeList && g_ShapeList->GetHead() && g_ShapeList->GetHead()->GetWorkingCopyCount() == count;
    for (auto& run : runs) run->m_LeaveMasterBasins = copies;
#pragma omp parallel num_threads(ThreadTeamSize(m_ThreadCount))
    {
        if (omp_get_num_threads() > 1 && omp_get_thread_num() == g_UiThreadNumber) WaitForStorms(count, count);
        if (omp_get_thread_num() == g_UiThreadNumber) ProgressService().ClearProgressBar();
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < count; ++i) {
            const int k = count - 1 - i;
            CNetworkAnalysis& run = *runs[static_cast<std::size_t>(k)];
            int result = 0;
            // No exception leaves the region: the storm counts as failed and the others run on.
            try {
                if (copies) {
                    const std::lock_guard lock(copiesLock);
                    g_ShapeList->CreateStormCopies(k);
                }
                result = run.RunStorm(this, k, count);
            } catch (const std::exception& error) {
                run.m_Message = error.what();
                result = 0;
            } catch (...) {
                result = 0;
            }
            {
                const std::lock_guard lock(copiesLock);
                try {
                    if (copies && k != count - 1) g_ShapeList->MergeStormCopies(k);
                } catch (const std::exception& error) {
                    if (run.m_Message.empty()) run.m_Message = error.what();
                    result = 0;
                }
                // A storm that ends after Esc was cut short.
                results[static_cast<std::size_t>(k)] = result && g_RunAborted ? kStormStopped : result;
                // A failed storm is done with as much as a finished one: its ensemble would otherwise
                // wait for it to the end of the run and keep every member's series.
                if (m_SeriesKeeper) m_SeriesKeeper->StormDone(k);
            }
            SetStormProgress(k, 1000);
        }
    }
    if (copies) {
        // The basins themselves, as storm 0's preparation would have left them, before the last
        // storm's copies hand back its end volume.
        if (runs[0]->m_MasterBasinsDue)
            for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
                if (e->m_Kind == kKindDetentionBasin && e->GetWorkingCopyCount() > 0) e->PrepareForRun(nullptr);
        try {
            g_ShapeList->MergeStormCopies(count - 1);
        } catch (const std::exception& error) {
            if (runs[static_cast<std::size_t>(count - 1)]->m_Message.empty())
                runs[static_cast<std::size_t>(count - 1)]->m_Message = error.what();
            results[static_cast<std::size_t>(count - 1)] = 0;
        }
        g_ShapeList->CloseStormCopies();
    }
    ReportIncompleteStorms(results, count);
}

void CRunDriver::CollectUnsteadyCounts(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count)
{
    m_Summary.trialLimitSteps.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    m_Summary.trialLimitStepsTotal = 0;
    m_Summary.engineWork.assign(static_cast<std::size_t>(std::max(count, 0)), UnsteadyEngineWork());
    m_Summary.endStoredVolumes.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    m_Summary.floodedVolumes.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    m_Summary.outfallVolumes.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    for (const auto& run : runs) {
        const auto* unsteady = dynamic_cast<const CUnsteadyAnalysis*>(run.get());
        if (!unsteady) continue;
        for (const auto& [k, steps] : unsteady->m_TrialLimitStepsByStorm) {
            if (k >= 0 && k < count) m_Summary.trialLimitSteps[static_cast<std::size_t>(k)] += steps;
            m_Summary.trialLimitStepsTotal += steps;
        }
        for (const auto& [k, work] : unsteady->m_EngineWorkByStorm)
            if (k >= 0 && k < count) m_Summary.engineWork[static_cast<std::size_t>(k)] = work;
        for (const auto& [k, volume] : unsteady->m_EndStoredVolumeByStorm)
            if (k >= 0 && k < count) m_Summary.endStoredVolumes[static_cast<std::size_t>(k)] = volume;
        for (const auto& [k, volume] : unsteady->m_FloodedVolumeByStorm)
            if (k >= 0 && k < count) m_Summary.floodedVolumes[static_cast<std::size_t>(k)] = volume;
        for (const auto& [k, volume] : unsteady->m_OutfallVolumeByStorm)
            if (k >= 0 && k < count) m_Summary.outfallVolumes[static_cast<std::size_t>(k)] = volume;
    }
}

void CRunDriver::CollectWaterBalances(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count)
{
    m_Summary.waterBalances.assign(static_cast<std::size_t>(std::max(count, 0)), StormWaterBalance());
    for (const auto& run : runs)
        for (const auto& [k, balance] : run->m_WaterBalanceByStorm)
            if (k >= 0 && k < count) m_Summary.waterBalances[static_cast<std::size_t>(k)] = balance;
}

void CRunDriver::ReportIncompleteStorms(const std::vector<int>& results, int count)
{
    m_Summary.failedStorms.clear();
    m_Summary.stormsStopped = 0;
    for (int k = 0; k < count; ++k) {
        const int result = results[static_cast<std::size_t>(k)];
        if (!result) m_Summary.failedStorms.push_back(k);
        if (result == kStormStopped) ++m_Summary.stormsStopped;
    }
    m_Summary.stormsFailed = static_cast<int>(m_Summary.failedStorms.size());
    m_Summary.stormsRun = count - m_Summary.stormsFailed - m_Summary.stormsStopped;
    const std::lock_guard lock(RunLock());
    g_ResultsAvailable = m_Summary.stormsFailed == 0 ? 1 : 0;
}

void CRunDriver::CollectSolverStatistics(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count)
{
    m_Summary.unconvergedByStorm.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    m_Summary.unconvergedSolutions = 0;
    m_Summary.pressureSolutions = 0;
    m_Summary.pressureTrials = 0;
    m_Summary.settledSteps = 0;
    m_Summary.settledStepsInCycles = 0;
    m_Summary.settledStepsThatMoved = 0;
    m_Summary.factorFillIn = 0;
    for (const auto& run : runs) {
        const std::vector<int>& unconverged = run->m_UnconvergedSolutions;
        for (std::size_t k = 0; k < unconverged.size() && k < m_Summary.unconvergedByStorm.size(); ++k) {
            m_Summary.unconvergedByStorm[k] += unconverged[k];
            m_Summary.unconvergedSolutions += unconverged[k];
        }
        m_Summary.pressureSolutions += run->m_Solutions;
        m_Summary.pressureTrials += run->m_Trials;
        m_Summary.settledSteps += run->m_SettledSteps;
        m_Summary.settledStepsInCycles += run->m_SettledStepsInCycles;
        m_Summary.settledStepsThatMoved += run->m_SettledStepsThatMoved;
        m_Summary.factorFillIn = std::max(m_Summary.factorFillIn, run->m_FillInOfLastSolution);
    }
}

void CRunDriver::ReportUnconvergedSolutions(int count)
{
    if (m_Summary.unconvergedSolutions <= 0) return;
    std::string storms;
    for (int k = 0; k < count && k < static_cast<int>(m_Summary.unconvergedByStorm.size()); ++k) {
        const int unconverged = m_Summary.unconvergedByStorm[static_cast<std::size_t>(k)];
        if (unconverged <= 0) continue;
        const CStorm* storm = RationalMethodRun() ? nullptr : GetRunStorm(k);
        const std::string name = storm ? storm->m_Name : RationalMethodRun() ? "Rational Method" : Format("%d", k + 1);
        storms += (storms.empty() ? "" : ", ") + Format("%s: %d", name.c_str(), unconverged);
    }
    AfxMessageBox(Format("WARNING: The pressure calculations stopped at their trial limit without converging in %d "
                         "solutions (%s).  Check the levels near surcharged pipes.",
                         m_Summary.unconvergedSolutions, storms.c_str()));
}

void CRunDriver::RunAnalysis(int stormSet, int sensitivity)
{
    m_Summary = RunSummary();
    g_RunLog.clear();
    g_LegacyEnsembleFile = 0;
    g_RunAborted = 0;
    if (g_DefaultHydrologicalModel &&
        (g_DefaultHydrologicalModel->m_Type == 6 || g_DefaultHydrologicalModel->m_Type == 7))
        g_LiteHydraulics = 1;
    if (!g_UnsteadyHydraulics) g_ParallelRun = 0;
    g_RunStormSet = stormSet;
    g_SensitivityRun = sensitivity;

    // Clear the results of the last run, with its storm list: a Rational Method run has no storms,
    // and its results are entry 0 of arrays of one entry plus the (unused) worst-case entry.
    g_ResultsAvailable = 0;
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
    g_RunMode = 2;
    const bool rational = RationalMethodRun();

    CNetworkAnalysis setUp(m_Document);
    setUp.ChooseTimeStep(0);
    if (!setUp.SetUpNetwork(0, 1)) return;
    if (!rational) {
        setUp.BuildRunStormList(stormSet);
        // The storms take their steps of this run now (each storm's run sets the same again), so
        // that the run's time step is the smallest step the storms will run at.
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (e->m_Kind == kKindDetentionBasin) setUp.m_HasBasins = 1;
        float smallest = g_TimeStep;
        for (CStorm* storm : g_RunStorms) {
            setUp.SetStormSteps(*storm);
            if (storm->m_ComputationStep > 0.0f) smallest = std::min(smallest, storm->m_ComputationStep);
        }
        g_TimeStep = smallest;
    }
    if (!setUp.RunPreRunChecks()) return;
    if (!rational && g_RunStorms.IsEmpty()) {
        AfxMessageBox("ERROR: No storms selected to run.");
        return;
    }
    int count = 1;
    if (!rational) count = g_RunStorms.GetCount();
    // Every per-storm array of the run has one entry per run storm.
    g_RunStormCount = rational ? 0 : count;
    g_StepCounts.assign(static_cast<std::size_t>(std::max(count, 1)), 0);

    // A caller that chose the number of threads (the harness) has made the choice the question offers.
    if (g_UnsteadyHydraulics && m_ThreadCount <= 0) OfferMultiCoreProcessing();
    if (!setUp.AllocateStormResults(-1)) {
        AfxMessageBox("Out of memory.  Close other applications and try again.  If that fails, try rebooting.");
        return;
    }
    ComputePeakFlowBound();
    g_ParallelRun = (g_UnsteadyHydraulics || m_ParallelBasicModel) && g_UseMultiCore ? 1 : 0;
    if (!setUp.ResetResults(this, -1)) return;

    if (!rational) {
        if (!g_EnsembleMode && count > 12) {
            const int answer = AfxMessageBox(
                "Hydrographs can only be displayed for a maximum of 12 storms.  \n\nIt is a good idea to run storms of "
                "different recurrence intervals in separate runs.  Then PLUVIX can select the worst case storm for each "
                "recurrence interval.\n\nWe suggest you select those storms to be run for Major and Minor events under "
                "Project / Select Storms.  Do you want to select storms before proceeding?",
                MB_YESNO);
            if (answer == IDYES) return;
        }
        if (count < 2) {
            g_ParallelRun = 0;
            g_ShapeList->DeleteWorkingCopies();
        } else if (g_ParallelRun) {
            g_ShapeList->OpenStormCopies(count);
        } else {
            g_ShapeList->DeleteWorkingCopies();
        }
    } else {
        g_ParallelRun = 0;
    }
    const bool ensembleStatistics = g_EnsembleMode && g_StormSelectionMode == 0;
    // After an ensemble run only the representative storms keep their per-step series: the others
    // are freed as their ensembles complete, which bounds the memory of a run of many storms.
    if (ensembleStatistics && !rational) m_SeriesKeeper = std::make_unique<CEnsembleSeriesKeeper>();
    else m_SeriesKeeper.reset();
    m_StormSelector.clear();
    m_EnsembleCaption.clear();
    g_RunStormNames.clear();
    if (!ensembleStatistics && !rational)
        for (int k = 0; k < count; ++k)
            if (CStorm* storm = GetRunStorm(k)) {
                g_RunStormNames += storm->m_Name + "\n";
                m_StormSelector.push_back(storm->m_Name);
            }

    // The engine's parabolic-weir law depends on the procedures version: it is raised here, once,
    // before any storm task builds its model.
    RaiseProceduresVersionForParabolicWeirs(*g_ShapeList);

    std::vector<std::unique_ptr<CNetworkAnalysis>> runs;
    const int objects = g_ParallelRun ? count : 1;
    for (int k = 0; k < objects; ++k) {
        if (g_UnsteadyHydraulics)
            runs.push_back(std::make_unique<CUnsteadyAnalysis>(m_Document));
        else
            runs.push_back(std::make_unique<CBasicAnalysis>(m_Document));
        runs.back()->m_SolveSettledSteps = m_SolveSettledSteps;
        runs.back()->m_ReworkOutsideNodes = m_ReworkOutsideNodes;
    }
    m_StormProgress = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(count));
    m_StormProgressCount = count;
    for (int k = 0; k < count; ++k) m_StormProgress[k] = 0;
    m_LastProgressPercent = 0;
    m_ProgressText.reserve(200);
    g_ResultsVersion = "2020.061";

    const auto started = std::chrono::steady_clock::now();
    if (g_ParallelRun) {
        ProgressService().CreateProgressBar("Setting up the model. Please wait...", 50, 100, false, 0);
        g_UiThreadNumber = omp_get_thread_num();
        RunStormsInParallel(runs, count);
        ShowQueuedMessages();
        if (g_UnsteadyHydraulics) ProgressService().SetStatusText(UnsteadyResultsStatus());
    } else {
        if (!rational) ProgressService().CreateProgressBar("Setting up the model.  Please wait...", 50, 100, false, 0);
        std::vector<int> results(static_cast<std::size_t>(count), 0);
        for (int k = 0; k < count && !g_RunAborted; ++k) {
            int result = 0;
            try {
                result = runs[0]->RunStorm(this, k, count);
            } catch (const std::exception& error) {
                runs[0]->m_Message = error.what();
            }
            results[static_cast<std::size_t>(k)] = result;
            g_ResultsAvailable = result;
            if (!rational) {
                SetStormProgress(k, 1000);
                ShowRunProgress(count);
            }
            if (!result) {
                // A failed storm ends the run: nothing of it is shown as a result.
                if (!rational) ProgressService().ClearProgressBar();
                m_Summary.stormsFailed = 1;
                m_Summary.failedStorms = {k};
                m_Summary.stormsRun = k;
                m_Summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                CollectSolverStatistics(runs, count);
                CollectUnsteadyCounts(runs, count);
                CollectWaterBalances(runs, count);
                g_ResultsAvailable = 0;
                if (!runs[0]->m_Message.empty()) AfxMessageBox(runs[0]->m_Message);
                ReportUnconvergedSolutions(count);
                return;
            }
            if (g_RunAborted) {
                // Esc cut this storm short: it and the storms after it did not run whole.
                m_Summary.stormsStopped = count - k;
                break;
            }
            StoreEndVolumes(k, count);
            if (m_SeriesKeeper) m_SeriesKeeper->StormDone(k);
            m_Summary.stormsRun = k + 1;
        }
        if (!rational) ProgressService().ClearProgressBar();
        // The plan's drawing names the lite model's results but says nothing of the full model's: the
        // status bar would go on naming the results of an earlier run. A run of one storm, or with
        // multi-core processing off, names its model as a parallel run does.
        if (!rational && g_UnsteadyHydraulics) ProgressService().SetStatusText(UnsteadyResultsStatus());
        if (rational) {
            // The one pass is entry 0 of every array: a storm shown from an earlier run is gone.
            g_DisplayedStormIndex = 0;
            m_Summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            m_Summary.completed = g_ResultsAvailable != 0;
            WriteRunLog();
            return;
        }
    }
    m_Summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    CollectSolverStatistics(runs, count);
    CollectUnsteadyCounts(runs, count);
    CollectWaterBalances(runs, count);

    // After the basic model's storms the time step is chosen again for later runs; it does not
    // change between the storms of this run, whose results are then the same in any order.
    if (!g_UnsteadyHydraulics) setUp.ChooseTimeStep(1);

    const bool incomplete = m_Summary.stormsFailed > 0 || g_RunAborted;
    if (!incomplete) {
        if (ensembleStatistics)
            ComputeEnsembleStatistics(*runs[0]);
        else
            SelectWorstCaseStorms();
        ClearShownMessages();
        if (g_UnsteadyHydraulics && runs[0]->m_Message.empty()) m_Summary.suspectLinks = CheckSuspectFlows();
        if (!g_NegativeCapacityPits.empty()) {
            const bool several = g_NegativeCapacityPits.find(',') != std::string::npos;
            AfxMessageBox(Format(several ? "ERROR: %s have wrong inlet capacity factors which allow negative values of "
                                           "capacity.  Please correct them and try again."
                                         : "ERROR: %s has wrong inlet capacity factors which allow negative values of "
                                           "capacity.  Please correct them and try again.",
                                 g_NegativeCapacityPits.c_str()));
        }
    }
    if (g_ParallelRun) {
        for (const auto& run : runs)
            if (!run->m_Message.empty()) {
                AfxMessageBox(run->m_Message);
                break;
            }
    }
    if (m_Summary.stormsFailed > 0) {
        std::string names;
        for (int k : m_Summary.failedStorms) {
            const CStorm* storm = GetRunStorm(k);
            names += (names.empty() ? "" : ", ") + (storm ? storm->m_Name : Format("%d", k + 1));
        }
        AfxMessageBox(Format("ERROR: %d of %d storms failed (%s).  The run has no results.", m_Summary.stormsFailed,
                             count, names.c_str()));
    }
    if (g_RunAborted)
        AfxMessageBox(m_Summary.stormsStopped > 0
                          ? Format("The run was stopped with the Esc key: %d of %d storms did not run to their end.  "
                                   "The run has no results.",
                                   m_Summary.stormsStopped, count)
                          : std::string("The run was stopped with the Esc key.  The run has no results."));
    ReportUnconvergedSolutions(count);
    runs.clear();
    m_SeriesKeeper.reset();
    g_ParallelRun = 0;
    g_DisplayedStormIndex = g_RunStormCount > 1 ? g_RunStormCount : 0;
    if (ensembleStatistics) {
        m_EnsembleCaption = g_EnsembleResultKind == 1 ? "Mean results for critical ensembles"
                                                      : "Results for median storm in critical ensembles";
    } else if (g_RunStormCount > 1) {
        m_StormSelector.push_back(stormSet == 1 ? "Worst case major storm" : "Worst case minor storm");
    }
    if (g_RunAborted) {
        g_ResultsAvailable = 0;
        g_RunAborted = 0;
    }
    if (incomplete) g_ResultsAvailable = 0;
    m_Summary.completed = g_ResultsAvailable != 0;
    WriteRunLog();
}
