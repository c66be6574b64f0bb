#pragma once
// One time step of storage routing: the outflow at the end of the step that satisfies the
// level-pool continuity equation of a storage element, found by a bracketing root search
// (Brent's method).

#include <string>

// What the level method (method 1) needs of a route's cross-section: the cross-section record of the
// overflow routes and channels provides these.
class CRoutingSection {
public:
    virtual ~CRoutingSection() = default;
    // The lowest level of the section (m).
    virtual double GetBedLevel() = 0;
    // Flow areas and wetted perimeters of the main channel and the left and right overbanks at a
    // water level, and the water-surface width.
    virtual void ComputeSubsectionGeometry(double level, double& mainArea, double& leftArea, double& rightArea,
                                           double& mainPerimeter, double& leftPerimeter, double& rightPerimeter,
                                           double& topWidth) = 0;
    // Manning flow of the whole section at a level for a slope given as a fraction (cu.m/s).
    virtual double ComputeManningFlow(double level, double slope) = 0;
    // Manning's n of the main channel, the left overbank and the right overbank, as typed.
    virtual std::string GetMainManningText() const = 0;
    virtual std::string GetLeftManningText() const = 0;
    virtual std::string GetRightManningText() const = 0;
};

// Method codes: 1 solves for the water level h with S = flow area at h x length and O = the Manning
// flow at h; 2, 6 and 7 solve for the outflow Q with S = k Q^m; 3 solves for Q with Q = a (S / L)^b.

// The residual of the continuity equation at the trial value x (a level for method 1, an outflow
// otherwise): S(x) - S1 - ((I1 + I2) / 2 - (O1 + O(x)) / 2) x timeStep x 60. Writes S(x) to
// storageOut. a and b are the parameters of method 3 as numbers.
double StorageRoutingResidual(int method, double inflowEnd, double inflowStart, double outflowStart,
                              double storageStart, CRoutingSection* section, double& storageOut, double x, double k,
                              double m, double a, double b, float length, double slopePercent, float timeStep);

// Advances one storage element by one time step (timeStep in minutes) and returns the outflow at the
// end of the step (cu.m/s). storage holds the storage at the start of the step on entry and the
// storage that belongs to the returned outflow on return. section is used by method 1 only; k and m
// by methods 2, 6 and 7; textA and textB (read as numbers, an empty text being 0) by method 3; length
// by methods 1 and 3; slopePercent by method 1. flowUpperBound is the run's upper bound of any flow
// in the network: the outflow search starts in [0, flowUpperBound] and widens the upper end when the
// outflow lies above it.
double SolveStorageRoutingStep(int method, float timeStep, double inflowEnd, double inflowStart, double outflowStart,
                               double& storage, CRoutingSection* section, double k, double m,
                               const std::string& textA, const std::string& textB, float length,
                               double slopePercent, double flowUpperBound);
