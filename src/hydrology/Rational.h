#pragma once
// The runoff coefficients of the Rational and Extended Rational methods and the values of a
// hydrological model that they read.

#include <string>

class CLossModel;
class CStorm;

// The values of a Rational-family model used by a sub-catchment's coefficients, times and peaks.
struct RationalModelValues {
    int type = 4;
    int procedure = 1;                  // 0 General, 1 ARR87, 2 AS 3500.3.2003 (3, 4: General)
    int soil = 0;                       // 0 clay, 1 sandy, 2 other
    std::string imperviousC10 = "0.9";
    std::string perviousC10;
    std::string majorImperviousC;
    std::string minorImperviousC;
    std::string majorPerviousC;
    std::string minorPerviousC;
    std::string intensity60Min10Year;   // mm/h
    float minorAri = -1.0f;             // years
    float majorAri = -1.0f;
    int extendedProcedure = 1;          // 2: total area with calibrated time
    int overlandFlowEquation = 1;       // 1 kinematic wave, other Friend's equation
};

// The model's values as read by the sub-catchment computations.
RationalModelValues GetRationalModelValues(const CLossModel& model);

// Frequency factor of an ARI (years).
float FrequencyFactorOfAri(float ari);
// Frequency factor of a storm for the Extended Rational Method: from its ARI text, or under the
// ensemble procedures from its AEP text ("0.2EY", "1%").
float StormFrequencyFactor(const CStorm& storm, bool ensembleMode);

struct RunoffCoefficients {
    float impervious = -1.0f;
    float pervious = -1.0f;
};

// The coefficients of a run: major storms when major is set. roofedFraction applies to
// procedure 2.
RunoffCoefficients RationalRunCoefficients(const RationalModelValues& model, bool major, float roofedFraction);
