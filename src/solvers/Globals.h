#pragma once
// Project-wide flags of the network hydraulic solvers.

#include "solvers/PressureRecords.h"

#include <atomic>

extern int g_OscillationCheckFlag; // pipes marked as oscillating are damped in the unsteady model
extern int g_OscillationFoundFlag; // the oscillation check marked a pipe
// Set when the unsteady model's set-up met a pipe marked as oscillating while the damping is on; set
// to g_OscillationCheckFlag at the end of every unsteady run. Not stored. The storm tasks of a
// parallel run write it at the same time, hence atomic.
extern std::atomic<int> g_OscillationDampingUsed;

// The pressure network of one solution attempt of the basic model's hydraulic step (see
// solvers/PressureRecords.h). The lists are empty between solver calls.
// Each thread has lists of its own, so that the storm tasks of a parallel run build and solve their
// pressure networks side by side.
extern thread_local PressureRecordList<PressureJunctionRecord> g_PressureJunctions;     // junction nodes
extern thread_local PressureRecordList<PressureFixedHeadRecord> g_PressureFixedHeads;   // fixed-head nodes
extern thread_local PressureRecordList<PressureNodeDemandRecord> g_PressureNodeDemands; // demands on junctions
// First barrels of outlet and twin pipes, basin connections to their storage and overtopping heads,
// the links inside pits.
extern thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes;
extern thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes2; // second and further barrels
extern thread_local PressureRecordList<PressurePipeRecord> g_PressurePipes3; // connections to surface heads, back-flow bypasses
extern thread_local PressureRecordList<PressureValveRecord> g_PressureValves; // one-way control valves
