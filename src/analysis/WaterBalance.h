#pragma once
// The water balance of one storm of a run: what came in (rain on the sub-catchments, less what the
// hydrological models kept, and the nodes' own inflows), what left at the outlets, what the network
// held at the end more than at the start, and what it reported lost or flooded. All volumes in m³.
// A tool for tests and checks: a run that keeps its water shows a difference near 0.

class CStorm;

struct StormWaterBalance {
    double rain = 0.0;             // rain on the sub-catchments (rain depth × area)
    double hydrologicalLoss = 0.0; // rain that did not run off within the storm's steps
    double runoff = 0.0;           // runoff the sub-catchments delivered to their nodes
    double nodeInflow = 0.0;       // base flows and inflow hydrographs of the nodes
    double outflow = 0.0;          // left the network at its outlets
    double stored = 0.0;           // held at the end less held at the start: pits, ponds, basins,
                                   // pipes, routes (water in transit along a link counts)
    double lost = 0.0;             // reported lost or flooded
    bool computed = false;         // the storm ran its steps and the balance was made

    double Inflow() const { return runoff + nodeInflow; }
    // What the network does not account for: inflow − outflow − stored − lost.
    double Difference() const { return Inflow() - outflow - stored - lost; }
    // The difference in per cent of the inflow (0 without inflow).
    double DifferencePercent() const { return Inflow() > 0.0 ? 100.0 * Difference() / Inflow() : 0.0; }
};

// The inflow terms of the storm of run index runIndex over its first steps (each of stepLength
// minutes): the rain on every sub-catchment, the runoff it delivered and the difference as
// hydrological loss, and the base flows and inflow hydrographs of every node.
void AddStormInflows(StormWaterBalance& balance, int runIndex, int steps, float stepLength);

// Basic and lite models: the water the routes hold after step last (their routing storage and the
// flow in transit along their lags), with step length stepLength minutes.
double RouteHeldVolume(int runIndex, int last, float stepLength);

// The basins' stored volume (m³) of run index runIndex as it stands.
double BasinVolume(int runIndex);
