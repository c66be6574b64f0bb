#include "solvers/Globals.h"

int g_OscillationCheckFlag;
int g_OscillationFoundFlag;
std::atomic<int> g_OscillationDampingUsed{0};

CSafePtrList<PressureJunctionRecord> g_PressureJunctions;
CSafePtrList<PressureFixedHeadRecord> g_PressureFixedHeads;
CSafePtrList<PressureNodeDemandRecord> g_PressureNodeDemands;
CSafePtrList<PressurePipeRecord> g_PressurePipes;
CSafePtrList<PressurePipeRecord> g_PressurePipes2;
CSafePtrList<PressurePipeRecord> g_PressurePipes3;
CSafePtrList<PressureValveRecord> g_PressureValves;
