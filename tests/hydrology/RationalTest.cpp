// Runoff coefficients and frequency factors of the Rational and Extended Rational methods.

#include "hydrology/Rational.h"

#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <string>

// The ARI may lie slightly above a table value: 50.1 years still gets 1.15, while 50.2 gets the
// 1.2 that 100 years gets. At the low end an ARI of -1 gets the same 0.8 as 1 year.
TEST(Rational, FrequencyFactorsByAri)
{
    const struct {
        float ari;
        float factor;
    } cases[] = {{100.0f, 1.2f}, {50.1f, 1.15f}, {50.2f, 1.2f}, {20.0f, 1.05f}, {10.0f, 1.0f},
                 {5.0f, 0.95f},  {2.0f, 0.85f},  {1.0f, 0.8f},  {-1.0f, 0.8f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(FrequencyFactorOfAri(c.ari), c.factor) << c.ari;
}

TEST(Rational, StormFrequencyFactorFromAriOrAep)
{
    // The flag picks the text that counts. With it off, "5" beside an AEP of "1%" gives the 5-year
    // factor 0.95; with it on, "1%" gives 1.25, more than the 1.2 of an ARI of 100. Texts in EY
    // work too: 0.2EY matches 20% and 0.5EY matches 50%.
    const struct {
        const char* ari;
        const char* aep;
        bool ensemble;
        float factor;
    } cases[] = {
        {"100", "", false, 1.2f},  {"5", "1%", false, 0.95f}, {"", "1%", true, 1.25f},  {"", "5%", true, 1.05f},
        {"", "10%", true, 1.0f},   {"", "20%", true, 0.95f},  {"", "50%", true, 0.85f}, {"", "63.2%", true, 0.8f},
        {"", "0.2EY", true, 0.95f}, {"", "0.5EY", true, 0.85f}, {"", "2EY", true, 0.8f},
    };
    for (const auto& c : cases) {
        CStorm storm;
        storm.m_Ari = c.ari;
        storm.m_Aep = c.aep;
        EXPECT_FLOAT_EQ(StormFrequencyFactor(storm, c.ensemble), c.factor) << c.ari << " " << c.aep;
    }
}

TEST(Rational, RunCoefficientsByProcedure)
{
    // Both ARIs get the same value, so the major flag can change a result only through the minor
    // and major coefficient texts, which differ on purpose.
    auto model = [](int procedure, int soil, float ari) {
        RationalModelValues m;
        m.procedure = procedure;
        m.soil = soil;
        m.imperviousC10 = "0.9";
        m.perviousC10 = "0.5";
        m.intensity60Min10Year = "20";
        m.minorAri = ari;
        m.majorAri = ari;
        m.minorImperviousC = "0.7";
        m.minorPerviousC = "0.2";
        m.majorImperviousC = "1.2";
        m.majorPerviousC = "0.4";
        return m;
    };
    // In the AS 3500 row for 200 years the factor multiplies before clay's 0.1 is added: 0.0995 x
    // 1.25 + 0.1 = 0.2244, where the other order would give 0.2494.
    const struct {
        RationalModelValues model;
        bool major;
        float roofed;
        float impervious;
        float pervious;
    } cases[] = {
        // ARR87: 0.9 x 1.2 is capped at 1; 0.5 x 1.2 = 0.6.
        {model(1, 0, 100.0f), false, 0.0f, 1.0f, 0.6f},
        {model(1, 0, 10.0f), true, 0.0f, 0.9f, 0.5f},
        // AS 3500: I10 of 20 is raised to 25, 0.0133 x 25 - 0.233 = 0.0995; clay +0.1, sandy and
        // other soils are raised to the minimum 0.1.
        {model(2, 0, 10.0f), false, 0.0f, 0.9f, 0.1995f},
        {model(2, 1, 10.0f), false, 0.0f, 0.9f, 0.1f},
        {model(2, 2, 10.0f), false, 0.0f, 0.9f, 0.1f},
        // Above 100 years the pervious factor is 1.25; half roofed: 0.9 x 0.5 + 0.5.
        {model(2, 0, 200.0f), false, 0.5f, 0.95f, 0.0995f * 1.25f + 0.1f},
        // General: the texts of the storm set, not capped; old procedure codes behave so too.
        {model(0, 0, 10.0f), false, 0.0f, 0.7f, 0.2f},
        {model(0, 0, 10.0f), true, 0.0f, 1.2f, 0.4f},
        {model(3, 0, 10.0f), true, 0.0f, 1.2f, 0.4f},
    };
    for (const auto& c : cases) {
        const RunoffCoefficients got = RationalRunCoefficients(c.model, c.major, c.roofed);
        EXPECT_NEAR(got.impervious, c.impervious, 1e-5f) << "procedure " << c.model.procedure;
        EXPECT_NEAR(got.pervious, c.pervious, 1e-5f) << "procedure " << c.model.procedure << " soil " << c.model.soil;
    }
}

// Procedure 0 alone would read the minor coefficient texts, which are not set here. The pervious
// 0.6 is perviousC10 times the 100-year factor, 0.5 x 1.2, so type 0 must override the procedure.
TEST(Rational, ExtendedRationalModelAlwaysUsesTheArr87Coefficients)
{
    RationalModelValues m;
    m.type = 0;
    m.procedure = 0;
    m.perviousC10 = "0.5";
    m.minorAri = 100.0f;
    const RunoffCoefficients got = RationalRunCoefficients(m, false, 0.0f);
    EXPECT_FLOAT_EQ(got.impervious, 1.0f);
    EXPECT_FLOAT_EQ(got.pervious, 0.6f);
}
