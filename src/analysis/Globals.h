#pragma once
// Project-wide run settings and flags of the analysis subsystem.

#include "platform/SafePtrList.h"

#include <atomic>
#include <string>
#include <vector>

class CStorm;
class Node;

extern int g_ResultsEveryTimeStep;      // the results of every time step are stored
extern int g_UseMultiCore;              // storms run in parallel
extern int g_ResultsAtStorageStepOnly;
extern int g_BasicModelAvailable;       // the basic hydraulic model is offered
extern int g_UnsteadyHydraulics;        // the run uses an unsteady hydraulic model
extern int g_UserTimeStepSet;           // the user chose the time step
extern std::string g_MaxSolutionPointSpacing; // metres, as text
extern int g_RunMode;                   // 2 analysis run, 0 design run
extern int g_RunPurpose;                // 7 major analysis, 8 minor analysis, 5 and 6 design
extern float g_RunDuration;             // minutes
extern float g_TimeStep;                // the model time step, minutes
extern int g_RunStormSet;               // storms of the run: 1 major, 2 minor
extern int g_LiteHydraulics;            // with g_UnsteadyHydraulics: 1 lite model, 0 full unsteady model
extern int g_ParallelRun;               // 1 while the run's storms run as parallel tasks on working copies
// A rough upper bound of the flows of the network (m³/s), set before each run: the storage-routing
// step searches the outflow below it.
extern float g_NetworkPeakInflowSum;

// A project file holds the results of at most this many storms; a run may hold more.
inline constexpr int kMaxRunStorms = 500;
// The results of the last run: the number of its storms (every per-storm result array has one entry
// more, last, for the worst case), the number of stored time steps of each run storm (one entry per
// run storm: the run sizes it before its storms start), and whether the model holds results at all.
extern int g_RunStormCount;
extern std::vector<int> g_StepCounts;
extern int g_ResultsAvailable;
// The number of stored steps of run storm k; 0 for an index the run does not have.
int StepCountOf(int k);
// The storms of the last run in run order (not owned): the position of a storm here is its index in
// every per-storm result array.
extern CSafePtrList<CStorm> g_RunStorms;
// The nodes of the network from upstream to downstream, as the run orders them (not owned).
extern CSafePtrList<Node> g_OrderedNodes;

// Sensitivity testing: the run varies areas and times by these percentages (texts as typed).
extern int g_SensitivityRun;
extern std::string g_SensitivityPavedArea;
extern std::string g_SensitivitySupplementaryArea;
extern std::string g_SensitivityGrassedArea;
extern std::string g_SensitivityPavedTime;
extern std::string g_SensitivityGrassedTime;
extern int g_DisplayedStormIndex;       // run index of the storm whose results the plan shows

// Set once the person pressed Esc during a run: every storm's step loop stops at its next step.
// Written by the user-interface thread, read by every storm task.
extern std::atomic<int> g_RunAborted;
// The names of the storms of the last run, each followed by "\n".
extern std::string g_RunStormNames;
// Results are kept for every computation step (projects from before the storage-step procedure).
extern int g_KeepAllStepResults;
// The storage-step question was asked in this project.
extern int g_StorageStepQuestionAsked;
// The user accepted the storage-step procedure: pipes leaving pits are marked for the unsteady model.
extern int g_PitOutletPipeSwitch;
// Length of the Rational Method run and the time of its last step (minutes).
extern float g_RationalRunLength;
extern float g_RationalRunEnd;
// A sub-catchment with a roof area uses a model that combines roof C values (reports add a note).
extern int g_RoofAreasUsed;
