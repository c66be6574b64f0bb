#pragma once
// Project-wide run settings and flags of the analysis subsystem.

#include "platform/SafePtrList.h"

#include <string>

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

// A run holds at most this many storms.
inline constexpr int kMaxRunStorms = 500;
// The results of the last run: the number of its storms (every per-storm result array has one entry
// more, last, for the worst case), the number of stored time steps of each run storm, and whether the
// model holds results at all.
extern int g_RunStormCount;
extern int g_StepCounts[kMaxRunStorms];
extern int g_ResultsAvailable;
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
