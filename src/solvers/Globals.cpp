/*
 * Gives the solver flags and the pressure record lists their storage. The flags and the atomic are
 * shared by the whole process; the lists are constructed empty in each thread that uses them.
 */
#include "solvers/Globals.h"

int g_OscillationCheckFlag;
int g_OscillationFoundFlag;
std::atomic<int> g_OscillationDampingUsed{0};

thread_local PressureRecordList<PressureJunctionRecord> g_PressureJunctions;
thread_local PressureRecordList<PressureFixedHeadRecord> g_PressureFixedHeads;
thread_local PressureRecordList<PressureNodeDemandRecord> g_PressureNodeDemands;
thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes;
thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes2;
thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes3;
thread_local PressureRecordList<PressureValveRecord> g_PressureValves;
