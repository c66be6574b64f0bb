#pragma once
// Project-wide flags of the network hydraulic solvers.

#include <atomic>

extern int g_OscillationCheckFlag; // pipes marked as oscillating are damped in the unsteady model
extern int g_OscillationFoundFlag; // the oscillation check marked a pipe
// Set when the unsteady model's set-up met a pipe marked as oscillating while the damping is on; set
// to g_OscillationCheckFlag at the end of every unsteady run. Not stored. The storm tasks of a
// parallel run write it at the same time, hence atomic.
extern std::atomic<int> g_OscillationDampingUsed;
