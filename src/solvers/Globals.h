#pragma once
// Project-wide flags of the network hydraulic solvers.

extern int g_OscillationCheckFlag; // pipes marked as oscillating are damped in the unsteady model
extern int g_OscillationFoundFlag; // the oscillation check marked a pipe
