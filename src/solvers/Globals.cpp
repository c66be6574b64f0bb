#include "solvers/Globals.h"

int g_OscillationCheckFlag;
int g_OscillationFoundFlag;
std::atomic<int> g_OscillationDampingUsed{0};

thread_local CSafePtrList<PressureJunctionRecord> g_PressureJunctions;
thread_local CSafePtrList<PressureFixedHeadRecord> g_PressureFixedHeads;
thread_local CSafePtrList<PressureNodeDemandRecord> g_PressureNodeDemands;
thread_local CSafePtrList<PressurePipeRecord> g_PressurePipes;
thread_local CSafePtrList<PressurePipeRecord> g_PressurePipes2;
thread_local CSafePtrList<PressurePipeRecord> g_PressurePipes3;
thread_local CSafePtrList<PressureValveRecord> g_PressureValves;
