/*
 * Defines the one shared copy of the run's settings and result records, which start at zero or
 * empty because they have static storage.
 */
#include "analysis/Globals.h"

int g_ResultsEveryTimeStep;
int g_UseMultiCore;
int g_ResultsAtStorageStepOnly;
int g_BasicModelAvailable;
int g_UnsteadyHydraulics;
int g_UserTimeStepSet;
std::string g_MaxSolutionPointSpacing;
int g_RunMode;
int g_RunPurpose;
float g_RunDuration;
float g_TimeStep;
int g_RunStormSet;
int g_LiteHydraulics;
int g_ParallelRun;
float g_NetworkPeakInflowSum;

int g_RunStormCount;
// Until a run resizes it, indices 0 to 499 all read as zero steps.
std::vector<int> g_StepCounts(kMaxRunStorms, 0);
int g_ResultsAvailable;
CSafePtrList<CStorm> g_RunStorms;
CSafePtrList<Node> g_OrderedNodes;

int g_SensitivityRun;
std::string g_SensitivityPavedArea;
std::string g_SensitivitySupplementaryArea;
std::string g_SensitivityGrassedArea;
std::string g_SensitivityPavedTime;
std::string g_SensitivityGrassedTime;
int g_DisplayedStormIndex;

std::atomic<int> g_RunAborted{0};
std::string g_RunStormNames;
int g_KeepAllStepResults;
int g_StorageStepQuestionAsked;
int g_PitOutletPipeSwitch;
float g_RationalRunLength;
float g_RationalRunEnd;
int g_RoofAreasUsed;

int StepCountOf(int k)
{
    // The bound is the vector's current size, not kMaxRunStorms, as a run may hold more: with 600
    // entries, k = 599 is read and k = 600 gives 0.
    return k >= 0 && static_cast<std::size_t>(k) < g_StepCounts.size() ? g_StepCounts[static_cast<std::size_t>(k)] : 0;
}
