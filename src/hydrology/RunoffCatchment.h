#pragma once
// What a hydrological model asks of the sub-catchment whose runoff it computes. The sub-catchment
// element implements it; during a parallel run every storm task hands the model its own working copy,
// so the calls may change that copy (and its storm) but nothing shared.

#include <string>

class CStorm;

class CRunoffCatchment {
public:
    virtual ~CRunoffCatchment() = default;

    // The area in hectares.
    virtual float GetArea() = 0;
    // The parts of the area (%): paved, grassed and supplementary, and the effective impervious,
    // pervious and remaining impervious percentages of the initial loss - continuing loss models.
    virtual float GetPavedPercentage() = 0;
    virtual float GetGrassedPercentage() = 0;
    virtual float GetSupplementaryPercentage() = 0;
    virtual float GetEffectiveImperviousPercentage() = 0;
    virtual float GetPerviousPercentage() = 0;
    virtual float GetRemainingImperviousPercentage() = 0;

    // Times of concentration of the parts and the lag of the pervious part (minutes).
    virtual float GetPavedTimeOfConcentration() = 0;
    virtual float GetGrassedTimeOfConcentration() = 0;
    virtual float GetSupplementaryTimeOfConcentration() = 0;
    virtual float GetPerviousLagTime() = 0;
    // The critical duration of the Extended Rational Method (minutes), with the paved part taken as
    // pavedPercentage of the area (the Extended Rational Method joins the supplementary part to it
    // while it routes the impervious part).
    virtual float FindCriticalDuration(float pavedPercentage) = 0;

    // The runoff coefficients set for the storm being computed.
    virtual float GetImperviousC() = 0;
    virtual float GetPerviousC() = 0;

    // Manning's n of the sub-catchment and its slope (%) as typed.
    virtual float GetManningsN() = 0;
    virtual std::string GetSlopeText() = 0;

    // Fills rain[0 .. n - 1] with the storm's rainfall intensity (mm/h) of each step of that many
    // minutes.
    virtual void GetRainfallPerStep(float* rain, int n, float step) = 0;
    // The storm of this computation (the task's own).
    virtual CStorm& GetStorm() = 0;
};
