#pragma once
// The run driver: the model side of the Analyse commands of the Run menu. It takes a run from the
// command to stored results: time step, network set-up, storm list, pre-run checks, result buffers,
// the storms one after the other or as the tasks of one parallel loop, the worst case or ensemble
// statistics, and what went wrong. Progress and Esc pass through the progress service; messages of
// storm tasks are shown on the thread that started the run, after the loop.

#include "analysis/WaterBalance.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CEnsembleSeriesKeeper;
class CNetworkAnalysis;
class CVessaDoc;

// What the dynamic-wave engine did over one storm of an unsteady run: its sub-steps and trials (the
// base-flow warm-up included) and the links of the storm's network model.
struct UnsteadyEngineWork {
    long long subSteps = 0;
    long long trials = 0;
    int links = 0;
};

// What a run came to, for the harness and the tests.
struct RunSummary {
    int stormsRun = 0;        // storms whose step loop finished
    int stormsFailed = 0;     // storms refused or whose hydraulic step failed
    int stormsStopped = 0;    // storms cut short by Esc
    std::vector<int> failedStorms;  // their run indices, in run order
    int unconvergedSolutions = 0;   // pressure solutions that stopped at the solver's trial limit
    std::vector<int> unconvergedByStorm;  // the same per run index (one entry per run storm)
    long long pressureSolutions = 0;  // pressure solutions made
    long long pressureTrials = 0;     // their trials, together
    // Basic-model steps that ended early because a solution left the state the solution before had
    // left; with m_SolveSettledSteps, the settled steps whose further solutions moved anything.
    long long settledSteps = 0;
    long long settledStepsInCycles = 0;   // of them, those whose solutions took turns
    long long settledStepsThatMoved = 0;
    int factorFillIn = 0;             // fill-in of the sparse factor of the last solution
    // Unsteady runs: per run storm, the engine's sub-steps accepted on their 15th trial without
    // converging, and their sum; and the links whose peak flows looked suspect.
    std::vector<long long> trialLimitSteps;
    long long trialLimitStepsTotal = 0;
    // Unsteady runs: per run storm, what the engine did.
    std::vector<UnsteadyEngineWork> engineWork;
    // Unsteady runs: per run storm, the water (m³) the model held at the storm's end.
    std::vector<double> endStoredVolumes;
    // Unsteady runs: per run storm, the water (m³) lost over the top of the model's nodes.
    std::vector<double> floodedVolumes;
    // Unsteady runs: per run storm, the water (m³) that left the model at its outfalls.
    std::vector<double> outfallVolumes;
    // Per run storm, its water balance (computed only for the storms whose steps ran).
    std::vector<StormWaterBalance> waterBalances;
    int suspectLinks = 0;
    double seconds = 0.0;     // time of the storm loop
    bool completed = false;   // results are in place and shown as complete
};

class CRunDriver {
public:
    explicit CRunDriver(CVessaDoc* document);
    ~CRunDriver();
    CRunDriver(const CRunDriver&) = delete;
    CRunDriver& operator=(const CRunDriver&) = delete;

    // The six Analyse commands: purpose, hydraulic model and storm set, then the driver.
    void OnAnalyseMajorBasic();
    void OnAnalyseMinorBasic();
    void OnAnalyseMajorLite();
    void OnAnalyseMinorLite();
    void OnAnalyseMajorFull();
    void OnAnalyseMinorFull();

    // The run driver (storm set 1 major, 2 minor; sensitivity 1 for the sensitivity run).
    void RunAnalysis(int stormSet, int sensitivity);

    // Before a run of the Lite hydraulic model: 1, after saying so, when the network holds an orifice
    // or a weir (kind above 16), which only the full unsteady model analyses; otherwise 0.
    static int CheckLiteModelDevices();

    // ----- Design runs (DesignRun.cpp).

    // Run / Design of the view: sizes the new pipes with the minor storms.
    void OnRunDesign();
    // Run / Design of the document: sizes pits and pipes in two passes of minor and major storms.
    void OnDocumentRunDesign();
    // The size reduction pass of the document's design.
    void ReduceDesignPipeSizes();
    // The log of the run that has just ended (g_RunLog, its header g_RunLog2), shown at once.
    void WriteRunLog();

    // ----- Progress of the storms (per mille: 0 not started, 1000 done).
    // Loops until the storms are (nearly) all finished; 1 then.
    int WaitForStorms(int count, int storms);
    // Serves pending window events; Esc stops the run when escPermission is 0 or more. Only on the
    // thread that started the run.
    void PumpMessages(int escPermission);
    // The progress text and bar from the counters. Only on the thread that started the run.
    void ShowRunProgress(int storms);
    void SetStormProgress(int runIndex, int perMille);
    int GetStormProgress(int runIndex) const;
    // During a storm's step loop: true when Esc was pressed (polled only on the thread that
    // started the run).
    bool EscapePressed();

    // When the run starts several storms of the basic model, they run in parallel as well (each task
    // on its own working copies; the pressure solutions take turns). Off in the program, where only
    // the unsteady models run in parallel; the harness switches it on for --threads.
    int m_ParallelBasicModel = 0;
    // For the tests and benchmarks: the basic model's steps make all their pressure solutions even
    // after they settle, and check that nothing moves after that.
    bool m_SolveSettledSteps = false;
    // For the tests and benchmarks: the basic model works out every node outside the pressure
    // network after every solution, also when nothing the node reads has moved.
    bool m_ReworkOutsideNodes = false;
    // How many storms a parallel run works on at once; 0 for the OpenMP run time's default. The
    // thread that started the run waits beside them.
    int m_ThreadCount = 0;
    // The thread team of a parallel run working on that many storms at once (0: the run time's
    // default): one member more, the thread that started the run and waits beside them, unless the
    // storms run one at a time, in a team of one.
    static int ThreadTeamSize(int stormsAtOnce);

    // The view's three data-complete flags as the design runs leave them: every element complete,
    // pipes ready for design, pits ready for design.
    int m_AllDataComplete = 0;
    int m_PipeDesignDataComplete = 0;
    int m_PitDesignDataComplete = 0;
    // The last design run reached its completion message; it went past its questions (the project
    // may have changed).
    int m_DesignCompleted = 0;
    int m_DesignStarted = 0;

    std::unique_ptr<std::atomic<int>[]> m_StormProgress;
    int m_StormProgressCount = 0;
    int m_LastProgressPercent = 0;
    std::string m_ProgressText;
    // What the view shows after the run: the storm selector's entries and the ensemble caption.
    std::vector<std::string> m_StormSelector;
    std::string m_EnsembleCaption;
    RunSummary m_Summary;

private:
    // Sets the run's purpose and hydraulic model, then runs the driver.
    void Analyse(int purpose, int unsteady, int lite, int stormSet);
    // Runs the storms as tasks of one parallel region; true when every storm succeeded.
    void RunStormsInParallel(std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count);
    // After the loop: what the unsteady run objects counted and kept of their storms.
    void CollectUnsteadyCounts(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count);
    // After the loop: the water balance of every storm the run objects ran.
    void CollectWaterBalances(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count);
    // After the loop: the failed and stopped storms, said once, and the results withheld.
    void ReportIncompleteStorms(const std::vector<int>& results, int count);
    // After the loop: the pressure solver's statistics of every run object, with the solutions
    // that did not converge counted per storm.
    void CollectSolverStatistics(const std::vector<std::unique_ptr<CNetworkAnalysis>>& runs, int count);
    // Says after the loop which storms had pressure solutions that did not converge, and how many.
    void ReportUnconvergedSolutions(int count);

    CVessaDoc* m_Document = nullptr;
    // During an ensemble run: frees the per-step series of the storms that represent no ensemble.
    std::unique_ptr<CEnsembleSeriesKeeper> m_SeriesKeeper;
};
