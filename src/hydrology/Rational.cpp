/*
 * Turns the texts and options of a Rational-family model into impervious and pervious runoff
 * coefficients. GetRationalModelValues copies the needed fields out of the model, and
 * RationalRunCoefficients works from that copy alone, either reading typed coefficients or
 * deriving them for the run's minor or major ARI. StormFrequencyFactor starts from a storm's own
 * text instead, and shares the ARI table with the coefficients outside ensemble mode.
 */
#include "hydrology/Rational.h"

#include "hydrology/LossModel.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstdlib>

RationalModelValues GetRationalModelValues(const CLossModel& model)
{
    RationalModelValues values;
    values.type = model.m_Type;
    // The Extended Rational Method always takes the ARR87 coefficients.
    values.procedure = model.m_Type == 0 ? 1 : model.m_RationalProcedure;
    values.soil = model.m_Soil;
    values.imperviousC10 = model.m_ImperviousC10;
    values.perviousC10 = model.m_PerviousC10;
    values.majorImperviousC = model.m_MajorImperviousC;
    values.minorImperviousC = model.m_MinorImperviousC;
    values.majorPerviousC = model.m_MajorPerviousC;
    values.minorPerviousC = model.m_MinorPerviousC;
    values.intensity60Min10Year = model.m_Intensity60Min10Year;
    values.minorAri = model.m_MinorAri;
    values.majorAri = model.m_MajorAri;
    values.extendedProcedure = model.m_ExtendedRationalProcedure;
    values.overlandFlowEquation = model.m_OverlandFlowEquation;
    return values;
}

// Each limit lies just above a nominal ARI, so 20 years still gives 1.05 and 20.2 gives 1.15. An
// ARI of -1 ends at 0.8.
float FrequencyFactorOfAri(float ari)
{
    if (ari > 50.1f) return 1.2f;
    if (ari > 20.1f) return 1.15f;
    if (ari > 10.1f) return 1.05f;
    if (ari > 5.1f) return 1.0f;
    if (ari > 2.1f) return 0.95f;
    if (ari > 1.1f) return 0.85f;
    return 0.8f;
}

float StormFrequencyFactor(const CStorm& storm, bool ensembleMode)
{
    if (!ensembleMode) return FrequencyFactorOfAri(static_cast<float>(std::atof(storm.m_Ari.c_str())));
    // EY texts must be caught before the number is parsed: "0.2EY" would otherwise read as 0.2 %
    // and give 1.25 instead of 0.95.
    if (storm.m_Aep.find("EY") != std::string::npos) {
        if (storm.m_Aep.starts_with("0.2EY")) return 0.95f;
        if (storm.m_Aep.starts_with("0.5EY")) return 0.85f;
        return 0.8f;
    }
    const double aep = std::atof(storm.m_Aep.c_str());
    if (aep > 63.19) return 0.8f;
    if (aep > 39.29) return 0.85f;
    if (aep > 18.09) return 0.95f;
    if (aep > 9.49) return 1.0f;
    if (aep > 4.89) return 1.05f;
    if (aep > 1.99) return 1.15f;
    return 1.25f;
}

RunoffCoefficients RationalRunCoefficients(const RationalModelValues& model, bool major, float roofedFraction)
{
    RunoffCoefficients c;
    const int procedure = model.type == 0 ? 1 : model.procedure;
    // Typed coefficients are returned as they stand, with neither a frequency factor nor the cap
    // at 1.
    if (procedure != 1 && procedure != 2) {
        c.impervious = static_cast<float>(std::atof((major ? model.majorImperviousC : model.minorImperviousC).c_str()));
        c.pervious = static_cast<float>(std::atof((major ? model.majorPerviousC : model.minorPerviousC).c_str()));
        return c;
    }
    const float ari = major ? model.majorAri : model.minorAri;
    const float factor = FrequencyFactorOfAri(ari);
    if (procedure == 1) {
        c.impervious = static_cast<float>(std::atof(model.imperviousC10.c_str())) * factor;
        c.pervious = static_cast<float>(std::atof(model.perviousC10.c_str())) * factor;
    } else {
        c.impervious = 0.9f * (1.0f - roofedFraction) + roofedFraction;
        // An empty intensity reads as 0 and is raised to 25, which gives 0.0133 * 25 - 0.233 =
        // 0.0995 before the factor.
        const float i10 = std::clamp(static_cast<float>(std::atof(model.intensity60Min10Year.c_str())), 25.0f, 70.0f);
        const float perviousFactor = ari > 100.0f ? 1.25f : factor;
        c.pervious = (0.0133f * i10 - 0.233f) * perviousFactor;
        if (model.soil == 0) c.pervious += 0.1f;
        else if (model.soil == 1) c.pervious -= 0.1f;
        // Sandy soil at 25 mm/h and factor 1 would come out just below zero; the floor makes it
        // 0.1.
        c.pervious = std::max(c.pervious, 0.1f);
    }
    c.impervious = std::min(c.impervious, 1.0f);
    c.pervious = std::min(c.pervious, 1.0f);
    return c;
}
