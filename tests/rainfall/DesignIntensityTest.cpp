/*
 * Checks how a design rainfall intensity is found for a duration. The interpolation works from
 * four intensities, for 6 minutes and for 1, 12 and 72 hours. A loss model supplies them from the
 * caller or from its own major or minor set, and the 1987 calculation derives them from nine
 * project parameters for an ARI. With the 1987 procedures switched off, the run's depth table is
 * used instead. The switches and parameters are globals, so the fixtures set them before a test
 * and restore or empty them afterwards.
 */
#include "rainfall/DesignIntensity.h"

#include "analysis/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The intensities for 6 minutes, 1, 12 and 72 hours. No two are equal, so a result shows which of
// them it came from.
constexpr float k6 = 150.0f, k1 = 50.0f, k12 = 5.0f, k72 = 1.5f;

float Interpolate(float duration) { return InterpolateArr87Intensity(duration, k6, k1, k12, k72); }

TEST(Arr87Interpolation, GivesTheFourIntensitiesAtTheirDurationsAndTheLastBeyond)
{
    // Exact comparisons: at the four durations, given here in minutes, the intensity must come
    // back without any rounding from the powers. Past 72 hours the last value is held, not
    // extrapolated.
    EXPECT_EQ(Interpolate(6.0f), k6);
    EXPECT_EQ(Interpolate(60.0f), k1);
    EXPECT_EQ(Interpolate(720.0f), k12);
    EXPECT_EQ(Interpolate(4320.0f), k72);
    EXPECT_EQ(Interpolate(4321.0f), k72);
    EXPECT_EQ(Interpolate(100000.0f), k72);
}

TEST(Arr87Interpolation, ValuesBetweenAndBelowTheGivenDurations)
{
    struct Case {
        float duration;
        double expected;
    };
    // The short end works out as 150 x (50 / 150)^-0.058 = 150 x 1.0658 = 159.869. The other
    // values lie a little above a straight line on log-log axes, which would give about 69.6,
    // 18.07 and 2.39 for 30, 180 and 2160 minutes.
    const Case cases[] = {
        {5.0f, 159.869},  // every duration under 0.0834 hours: I6 (I1 / I6)^-0.058
        {1.0f, 159.869},
        {30.0f, 73.1473},
        {180.0f, 18.2354},
        {2160.0f, 2.46656},
    };
    // The tolerance is relative, 0.02 % of the expected value, as the values run from about 2.5 to
    // 160.
    for (const Case& c : cases) EXPECT_NEAR(Interpolate(c.duration), c.expected, 2e-4 * c.expected) << c.duration;
}

TEST(Arr87Interpolation, OneHourAndAMomentAlreadyTakesTheLongerBracket)
{
    // From 1.001 hours on, the 6-minute intensity no longer counts.
    EXPECT_EQ(InterpolateArr87Intensity(60.06f, 150.0f, k1, k12, k72),
              InterpolateArr87Intensity(60.06f, 1000.0f, k1, k12, k72));
    // 59.94 minutes is 0.999 hours, still between the 6-minute and 1-hour values, so raising the
    // 6-minute intensity from 150 to 1000 has to change the result.
    EXPECT_NE(InterpolateArr87Intensity(60.0f - 0.06f, 150.0f, k1, k12, k72),
              InterpolateArr87Intensity(60.0f - 0.06f, 1000.0f, k1, k12, k72));
    EXPECT_EQ(InterpolateArr87Intensity(60.0f, 1000.0f, k1, k12, k72), k1);
}

class DesignIntensityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are kept because other tests share these globals. TearDown runs even
        // after a failed assertion, so they are put back in that case too.
        m_SavedArr87 = g_Arr87Procedures;
        m_SavedSet = g_RunStormSet;
        m_SavedMajor = g_MajorIfdTable;
        m_SavedMinor = g_MinorIfdTable;
        g_Arr87Procedures = 1;
        g_RunStormSet = 1;
        // Rows of minutes and depth in mm, separated by a tab. The major and minor depths differ
        // at each duration, so a result shows which table was read.
        g_MajorIfdTable = "5\t10.0\r\n10\t15.0\r\n30\t25.0\r\n60\t32.0";
        g_MinorIfdTable = "5\t6.0\r\n10\t9.0\r\n30\t15.0\r\n60\t19.0";
    }
    void TearDown() override
    {
        g_Arr87Procedures = m_SavedArr87;
        g_RunStormSet = m_SavedSet;
        g_MajorIfdTable = m_SavedMajor;
        g_MinorIfdTable = m_SavedMinor;
    }

    int m_SavedArr87 = 0;
    int m_SavedSet = 0;
    std::string m_SavedMajor;
    std::string m_SavedMinor;
};

TEST_F(DesignIntensityTest, ModelTakesTheGivenIntensitiesOrItsOwnSetOfTheRun)
{
    CLossModel model("Rational Method", 4);
    model.m_MajorIntensity6Min = 150.0f;
    model.m_MajorIntensity1Hour = 50.0f;
    model.m_MajorIntensity12Hour = 5.0f;
    model.m_MajorIntensity72Hour = 1.5f;
    model.m_MinorIntensity6Min = 100.0f;
    model.m_MinorIntensity1Hour = 30.0f;
    model.m_MinorIntensity12Hour = 3.0f;
    model.m_MinorIntensity72Hour = 1.0f;

    EXPECT_EQ(model.GetDesignIntensity(720.0f), 5.0f);
    EXPECT_EQ(model.GetDesignIntensity(720.0f, 0.0f, 1.0f, 2.0f, 4.0f), 5.0f); // 0 is not given
    // With all four given, the caller's values win over the model's own: 720 minutes is 12 hours
    // and takes the third, 7.0.
    EXPECT_EQ(model.GetDesignIntensity(720.0f, 10.0f, 8.0f, 7.0f, 6.0f), 7.0f);
    // Set 2 moves the model from its major to its minor intensities.
    g_RunStormSet = 2;
    EXPECT_EQ(model.GetDesignIntensity(720.0f), 3.0f);
    EXPECT_EQ(model.GetDesignIntensity(60.0f), 30.0f);
}

TEST_F(DesignIntensityTest, ModelWithoutIntensitiesGivesMinusOneEverywhere)
{
    const CLossModel model("Rational Method", 4);
    // The list reaches below 6 minutes, into each gap between the given durations and past 72
    // hours, so the -1 is checked on each path of the interpolation.
    for (float duration : {1.0f, 5.0f, 6.0f, 30.0f, 60.0f, 300.0f, 1440.0f, 4320.0f, 9000.0f})
        EXPECT_FLOAT_EQ(model.GetDesignIntensity(duration), -1.0f) << duration;
}

TEST_F(DesignIntensityTest, WithoutThe1987ProceduresTheRunsDepthTableCounts)
{
    g_Arr87Procedures = 0;
    const CLossModel model("Rational Method", 4);
    // The given intensities are ignored.
    EXPECT_FLOAT_EQ(model.GetDesignIntensity(10.0f, 150.0f, 50.0f, 5.0f, 1.5f), 15.0f * 6.0f);
    EXPECT_FLOAT_EQ(model.GetDesignIntensity(3.0f), 10.0f * 12.0f); // under 5 minutes: first depth x 60 / 5
    EXPECT_FLOAT_EQ(GetIfdTableIntensity(60.0f), 32.0f);
    g_RunStormSet = 2;
    // The minor table has 15 mm for 30 minutes, and 15 x 60 / 30 = 30 mm/h. A duration of 0 takes
    // the 5-minute row and its 60 / 5, which avoids dividing by 0: 6 x 12 = 72 mm/h.
    EXPECT_FLOAT_EQ(GetIfdTableIntensity(30.0f), 30.0f);
    EXPECT_FLOAT_EQ(GetIfdTableIntensity(0.0f), 6.0f * 12.0f);
}

class Arr87CalculationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 2-year intensities for 1, 12 and 72 hours come first, then the 50-year ones, then
        // F2, F50 and the skew.
        Set("38.4", "8.1", "2.6", "77", "17.6", "6.1", "4.3", "15.9", "0.05");
    }
    void TearDown() override { Set("", "", "", "", "", "", "", "", ""); }

    static void Set(const char* p1, const char* p12, const char* p72, const char* q1, const char* q12,
                    const char* q72, const char* f2, const char* f50, const char* skew)
    {
        g_Ifd2Year1Hour = p1;
        g_Ifd2Year12Hour = p12;
        g_Ifd2Year72Hour = p72;
        g_Ifd50Year1Hour = q1;
        g_Ifd50Year12Hour = q12;
        g_Ifd50Year72Hour = q72;
        g_IfdF2 = f2;
        g_IfdF50 = f50;
        g_IfdSkew = skew;
    }

    CScriptedServices s;
    ScopedServices use{s.Services()};
};

TEST_F(Arr87CalculationTest, AverageIntensityOfEachCoveredAri)
{
    struct Case {
        int ari;
        const char* duration;
        const char* text;
        float value;
        const char* bulkText;
    };
    // The average receives the rounded value that the text shows, not the full result: 100 years
    // and 1 hour work out at 87.0914, which gives "87" and 87.0.
    const Case cases[] = {
        {100, "1 hour", "87", 87.0f, "87"},
        {1, "30 minutes", "43.3", 43.3f, "43.3"},
        {5, "2 hours", "32.8", 32.8f, "32.8"},
        {20, "10 minutes", "154", 154.0f, "154"},
        {50, "72 hours", "6.18", 6.18f, "6.18"},
        {10, "a week", "6.97", 6.97f, "6.97"}, // any other duration text: 33.3 hours
        {2, "24 hours", "5.33", 5.33f, "5.33"},
    };
    for (const Case& c : cases) {
        float average = -5.0f;
        std::string text;
        ASSERT_TRUE(CalculateArr87AverageIntensity(c.ari, c.duration, average, &text)) << c.ari;
        EXPECT_EQ(text, c.text) << c.ari << " " << c.duration;
        EXPECT_FLOAT_EQ(average, c.value) << c.ari;
        float bulk = 0.0f;
        EXPECT_EQ(ComputeArr87AverageIntensityText(c.ari, c.duration, bulk), c.bulkText);
    }
    EXPECT_EQ(s.Messages().Count(), 0);
}

TEST_F(Arr87CalculationTest, DesignIntensitiesOfAnAri)
{
    Arr87DesignIntensities design;
    ASSERT_TRUE(ComputeArr87DesignIntensities(Arr87IfdParameters::FromProject(), 100, design));
    EXPECT_NEAR(design.intensity6Min, 241.282, 0.01);
    EXPECT_NEAR(design.intensity1Hour, 87.0914, 0.005);
    EXPECT_NEAR(design.intensity12Hour, 20.1487, 0.002);
    EXPECT_NEAR(design.intensity72Hour, 7.06451, 0.001);
}

TEST_F(Arr87CalculationTest, TwoYearsWithoutSkewGiveTheTwoYearParametersBack)
{
    g_IfdSkew = "0";
    Arr87DesignIntensities design;
    ASSERT_TRUE(ComputeArr87DesignIntensities(Arr87IfdParameters::FromProject(), 2, design));
    EXPECT_NEAR(design.intensity1Hour, 38.4f, 1e-4);
    EXPECT_NEAR(design.intensity12Hour, 8.1f, 1e-5);
    EXPECT_NEAR(design.intensity72Hour, 2.6f, 1e-5);
    // F2 times the 1-hour intensity to the power 0.9: 4.3 x 38.4^0.9 is about 114.6.
    EXPECT_NEAR(design.intensity6Min, 4.3 * std::pow(38.4, 0.9), 1e-3);

    struct Case {
        const char* duration;
        const char* text;
    };
    // These values bring out the number format: 60 is written without decimals, while 8.1 and 1.5
    // are filled up to 8.10 and 1.50.
    g_Ifd2Year1Hour = "60";
    g_Ifd2Year72Hour = "1.5";
    for (const Case& c : {Case{"1 hour", "60"}, Case{"12 hours", "8.10"}, Case{"72 hours", "1.50"}}) {
        float average = 0.0f;
        std::string text;
        ASSERT_TRUE(CalculateArr87AverageIntensity(2, c.duration, average, &text));
        EXPECT_EQ(text, c.text) << c.duration;
    }
}

TEST_F(Arr87CalculationTest, AnAriOutsideTheListIsRefusedAndChangesNothing)
{
    for (int ari : {25, 0, 3, 200}) {
        float average = 12.5f;
        std::string text = "unchanged";
        EXPECT_FALSE(CalculateArr87AverageIntensity(ari, "1 hour", average, &text));
        EXPECT_EQ(average, 12.5f);
        EXPECT_EQ(text, "unchanged");
        // After a refusal this function returns the text of the average it was given. It shows the
        // message as well, so four ARIs with two calls each make the 8 counted below.
        EXPECT_EQ(ComputeArr87AverageIntensityText(ari, "1 hour", average), "12.5");
    }
    EXPECT_EQ(s.Messages().CountOf(kArr87AriMessage), 8);
    EXPECT_EQ(s.Messages().Count(), 8);
}

TEST(Arr87Durations, TextsOfTheStormDialog)
{
    // The hours are held to four decimals, so 5 minutes is 0.0833 and not 5 / 60. The texts must
    // match exactly: "1 hours" is not "1 hour" and falls to 33.3, like the empty text.
    EXPECT_DOUBLE_EQ(Arr87DurationHours("5 minutes"), 0.0833);
    EXPECT_DOUBLE_EQ(Arr87DurationHours("25 minutes"), 0.4167);
    EXPECT_DOUBLE_EQ(Arr87DurationHours("1.5 hours"), 1.5);
    EXPECT_DOUBLE_EQ(Arr87DurationHours("72 hours"), 72.0);
    EXPECT_DOUBLE_EQ(Arr87DurationHours("1 hours"), 33.3);
    EXPECT_DOUBLE_EQ(Arr87DurationHours(""), 33.3);
}

} // namespace
