// The sub-catchment's behaviour: construction, completeness, times of concentration, the Rational
// Method, rainfall per model step, runoff between stored steps, working copies, labels and exports.

#include "../model/NetworkFixture.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "exchange/gis/DBField.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/TimeOfConcentration.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/ExchangeTextReader.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Exercises a catchment directly, mostly without a network: a test fills the fields a calculation
// reads, gives it a model or a storm where needed, calls a method and compares the result with a
// worked value. Much of the input is global, such as the default model, the results flag, the
// shown storm, the procedures version and the map scale, so the expected values hold just for the
// settings made beforehand. Models and storms are locals or fixture members, lent to the catchment
// by pointer. The later tests follow the same fields out to labels, XML, MID rows and shapefiles.
class CatchmentTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        m_Use = std::make_unique<ScopedServices>(m_Services.Services());
        g_Arr87Procedures = 1;
        g_RunStormSet = 2;
        g_ClimateChangeFactor = 1.0f;
        // These four points make up the design intensity curve of m_Model. Intensity falls as the
        // duration grows, and the searches for a critical duration work along that fall.
        m_Model.m_MinorIntensity6Min = 150.0f;
        m_Model.m_MinorIntensity1Hour = 50.0f;
        m_Model.m_MinorIntensity12Hour = 10.0f;
        m_Model.m_MinorIntensity72Hour = 3.0f;
    }
    void TearDown() override
    {
        g_DefaultHydrologicalModel = nullptr;
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_Arr87Procedures = 0;
        NetworkTest::TearDown();
    }

    // A storm of constant intensity over the periods of the pattern.
    static void SetStorm(CStorm& storm, std::vector<float> pattern, float patternStep, float step, float runLength)
    {
        storm.m_Pattern = std::move(pattern);
        storm.m_PatternStep = patternStep;
        // The count is taken from the storm, because the parameter has been moved from. Two
        // periods of 5 minutes give 10.
        storm.m_Duration = patternStep * static_cast<float>(storm.m_Pattern.size());
        storm.m_ComputationStep = step;
        storm.m_RunLength = runLength;
    }

    CScriptedServices m_Services;
    std::unique_ptr<ScopedServices> m_Use;
    CLossModel m_Model{"Model", 2};
};

} // namespace

TEST_F(CatchmentTest, ConstructorsSetTheirDefaultsAndAdvanceTheNameCounter)
{
    g_CatchmentNameCounter = 4;
    g_CatchmentLabelMode = 0;
    CCatchment drawn(nullptr, CPoint(10, 20));
    CCatchment loaded;
    CCatchment next(nullptr, CPoint(30, 40));
    // The unnamed catchment also uses up a number: the counter goes 4, 5, 6, so the second drawn
    // one is Cat6.
    EXPECT_EQ(drawn.GetName(), "Cat4");
    EXPECT_EQ(loaded.GetName(), "");
    EXPECT_EQ(next.GetName(), "Cat6");
    EXPECT_EQ(g_CatchmentLabelMode, 1);
    EXPECT_EQ(drawn.m_Kind, kKindCatchment);
    EXPECT_FLOAT_EQ(drawn.m_LagTime, 0.0f);
    EXPECT_FLOAT_EQ(loaded.m_LagTime, -1.0f);
    EXPECT_FLOAT_EQ(drawn.m_GutterFlowFactor, -1.0f);
    EXPECT_FLOAT_EQ(loaded.m_GutterFlowFactor, 11.0f);
}

TEST_F(CatchmentTest, DataCompleteByModelType)
{
    Node* node = AddNode("J", 0, 0);
    // Which percentage has to be entered depends on the model type: the effective one for types 2
    // and 9, the supplementary one for type 1, the grassed one for type 4. A value of 0 counts as
    // entered and -1 does not. The last two cases have full percentages but lack the node or the
    // default model.
    const struct {
        int type;
        bool withNode;
        bool withDefault;
        float supplementary;
        float effective;
        float grassed;
        int complete;
    } cases[] = {
        {2, true, true, -1.0f, 20.0f, -1.0f, 1}, {9, true, true, 10.0f, -1.0f, 50.0f, 0},
        {1, true, true, 0.0f, -1.0f, -1.0f, 1},  {1, true, true, -1.0f, 20.0f, 50.0f, 0},
        {4, true, true, -1.0f, -1.0f, 0.0f, 1},  {4, true, true, 10.0f, 10.0f, -1.0f, 0},
        {2, false, true, 10.0f, 20.0f, 50.0f, 0}, {2, true, false, 10.0f, 20.0f, 50.0f, 0},
    };
    for (const auto& c : cases) {
        CLossModel model("M", c.type);
        g_DefaultHydrologicalModel = c.withDefault ? &model : nullptr;
        CCatchment catchment;
        catchment.m_Model = &model;
        catchment.m_Node = c.withNode ? node : nullptr;
        catchment.m_Area = 1.0f;
        catchment.m_SupplementaryPercent = c.supplementary;
        catchment.m_EffectiveImperviousPercent = c.effective;
        catchment.m_GrassedPercent = c.grassed;
        catchment.ValidateData();
        EXPECT_EQ(catchment.m_DataComplete, c.complete) << "type " << c.type;
    }
}

TEST_F(CatchmentTest, PartTimesAddTheOverlandAndGutterTimes)
{
    CStorm storm;
    SetStorm(storm, {50.0f, 50.0f}, 5.0f, 1.0f, 10.0f);
    CCatchment c;
    c.m_Model = &m_Model;
    c.m_Storm = &storm;
    c.m_PavedTime = 4.0f;
    c.m_GrassedTime = 10.0f;
    c.m_SupplementaryTime = 3.0f;
    c.m_PavedLength = 50.0f;
    c.m_PavedRoughness = 0.015f;
    c.m_PavedSlope = 2.0f;
    c.m_GrassedLength = 50.0f;
    c.m_GrassedRoughness = 0.015f;
    c.m_GrassedSlope = 2.0f;
    c.m_GutterLength = 120.0f;
    c.m_GutterSlope = 1.0f;
    c.m_GutterFlowFactor = 0.0f;

    c.m_DataLevel = 0;
    // Data level 0 uses the entered times and ignores the lengths, slopes and roughnesses set
    // above.
    EXPECT_FLOAT_EQ(c.GetPavedTimeOfConcentration(), 4.0f);
    EXPECT_FLOAT_EQ(c.GetGrassedTimeOfConcentration(), 10.0f);
    EXPECT_FLOAT_EQ(c.GetSupplementaryTimeOfConcentration(), 3.0f);

    c.m_DataLevel = 1;
    // Kinematic wave at the constant 50 mm/h: 6.94 x (50 x 0.015)^0.6 / (50^0.4 x 0.02^0.3) = 5.84
    // / 1.479 = 3.95 minutes, on top of the entered time.
    EXPECT_NEAR(c.GetPavedTimeOfConcentration(), 4.0f + 3.95f, 0.005f);
    EXPECT_NEAR(c.GetGrassedTimeOfConcentration(), 10.0f + 3.95f, 0.005f);

    c.m_DataLevel = 2;
    // Level 2 adds the gutter: 120 m at 12 x sqrt(0.01) = 1.2 m/s takes 100 seconds, or 1.6667
    // minutes.
    EXPECT_NEAR(c.GetPavedTimeOfConcentration(), 4.0f + 3.95f + 1.6667f, 0.005f);
    EXPECT_FLOAT_EQ(c.m_GutterFlowFactor, 12.0f); // a factor of 0 is read as 12 and kept
    // The lag field is a factor on the paved overland and gutter times.
    c.m_LagTime = 0.5f;
    // 0.5 x 5.62 = 2.81 minutes; the entered 4 minutes are not part of it.
    EXPECT_NEAR(c.GetPerviousLagTime(), 0.5f * (3.95f + 1.6667f), 0.005f);
    c.m_DataLevel = 1;
    // At level 1 the field is the lag itself and not a factor.
    EXPECT_FLOAT_EQ(c.GetPerviousLagTime(), 0.5f);

    // A storm without rain gives the kinematic wave nothing: the entered time stands.
    SetStorm(storm, {0.0f, 0.0f}, 5.0f, 1.0f, 10.0f);
    EXPECT_FLOAT_EQ(c.GetPavedTimeOfConcentration(), 4.0f);
    // Neither the zero flow factor nor the dry storm counts as a data problem.
    EXPECT_EQ(m_Services.Messages().Count(), 0);
}

TEST_F(CatchmentTest, NegativeGutterSlopeIsReportedWithTheName)
{
    CCatchment c;
    c.SetName("Cat9");
    c.m_Model = &m_Model;
    c.m_DataLevel = 2;
    c.m_GutterLength = 100.0f;
    c.m_GutterSlope = -1.0f;
    const float t = c.GetPavedTimeOfConcentration();
    // Where the gutter time cannot be worked out, the entered time is returned, so the caller
    // still gets a number after the message.
    EXPECT_FLOAT_EQ(t, c.m_PavedTime);
    EXPECT_EQ(m_Services.Messages().CountOf("There is a problem with the data for Cat9.  Please edit this data and click "
                                           "OK for more information.  There may be problems with other catchments as "
                                           "well."),
              1);
}

TEST_F(CatchmentTest, RationalTimesIterateWithTheDesignIntensity)
{
    CLossModel rational("R", 4);
    rational.m_MinorIntensity6Min = 150.0f;
    rational.m_MinorIntensity1Hour = 50.0f;
    rational.m_MinorIntensity12Hour = 10.0f;
    rational.m_MinorIntensity72Hour = 3.0f;
    CCatchment c;
    c.m_Model = &rational;
    c.m_DataLevel = 1;
    c.m_PavedTime = 2.0f;
    c.m_GrassedTime = 5.0f;
    c.m_PavedLength = 30.0f;
    c.m_PavedRoughness = 0.015f;
    c.m_PavedSlope = 2.0f;
    c.m_GrassedLength = 60.0f;
    c.m_GrassedRoughness = 0.3f;
    c.m_GrassedSlope = 2.0f;

    // The intensity depends on the duration, which is the time being sought, so the method repeats
    // until the two agree. No storm is set: the intensity comes from the model's curve.
    const float tp = c.GetRationalPavedTc();
    const float tg = c.GetRationalGrassedTc();
    // The result is (close to) its own fixed point t = t0 + t_K(I(t)).
    EXPECT_NEAR(tp, 2.0f + KinematicWaveTime(0.015f, 30.0f, rational.GetDesignIntensity(tp), 2.0f), 0.02f);
    EXPECT_NEAR(tg, 5.0f + KinematicWaveTime(0.3f, 60.0f, rational.GetDesignIntensity(tg), 2.0f), 0.02f);
    // For a type 4 model the general methods return the iterated times, and the supplementary part
    // has none of its own.
    EXPECT_FLOAT_EQ(c.GetPavedTimeOfConcentration(), tp);
    EXPECT_FLOAT_EQ(c.GetGrassedTimeOfConcentration(), tg);
    EXPECT_FLOAT_EQ(c.GetSupplementaryTimeOfConcentration(), 0.0f);
    // The longer of the two times is returned and also stored, for the peak flow search to use.
    EXPECT_FLOAT_EQ(c.UpdateRationalTc(), std::max(tp, tg));
    EXPECT_FLOAT_EQ(c.m_RationalTc, std::max(tp, tg));

    c.m_DataLevel = 0;
    // Level 0 has no overland part, so nothing depends on the intensity and the entered time is
    // the answer.
    EXPECT_FLOAT_EQ(c.GetRationalPavedTc(), 2.0f);
}

TEST_F(CatchmentTest, RationalPeakFlowSearchesShorterDurations)
{
    CLossModel rational("R", 4);
    rational.m_MinorIntensity6Min = 150.0f;
    rational.m_MinorIntensity1Hour = 50.0f;
    rational.m_MinorIntensity12Hour = 10.0f;
    rational.m_MinorIntensity72Hour = 3.0f;
    g_DefaultHydrologicalModel = &rational;
    CCatchment c;
    c.m_Area = 2.0f;
    c.m_PavedPercent = 30.0f;
    c.m_SupplementaryPercent = 0.0f;
    c.m_GrassedPercent = 70.0f;
    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 20.0f;
    // PrepareForRun takes over the default model and sets m_RationalTc to the longer time, the 20
    // minutes checked below. The coefficients are given after it, so that the preparation cannot
    // replace them.
    c.PrepareForRun(nullptr);
    ASSERT_EQ(c.m_Model, &rational);
    EXPECT_FLOAT_EQ(c.m_RationalTc, 20.0f);
    c.m_ImperviousC = 0.9f;
    c.m_PerviousC = 0.1f;

    // Whole area at tc: CA = 0.6 x 0.9 + 1.4 x 0.1 = 0.68.
    const float atTc = 0.68f / 360.0f * rational.GetDesignIntensity(20.0f);
    const float q = c.ComputeRationalPeakFlow();
    EXPECT_NEAR(c.m_RationalCA, 0.68f, 1e-6f);
    // A shorter storm rains harder but drains less of the slow part. At 5 minutes C x A is still
    // 0.54 + 0.14 x 5 / 20 = 0.575, against 0.68 at 20, so the gain in intensity can outweigh the
    // loss of area.
    EXPECT_GE(q, atTc);
    EXPECT_LT(c.m_CriticalDuration, 20.0f);
    EXPECT_GT(c.m_CriticalDuration, 1.0f);
    // The stored duration gives the stored flow.
    EXPECT_NEAR(c.GetContributingCA(c.m_CriticalDuration) / 360.0f * rational.GetDesignIntensity(c.m_CriticalDuration), q,
                1e-5f);

    // A time of concentration of 1 minute is not searched below.
    c.m_RationalTc = 1.0f;
    // The duration equals the time of concentration, so the whole 0.68 counts although the grassed
    // time is still 20 minutes.
    EXPECT_FLOAT_EQ(c.ComputeRationalPeakFlow(), 0.68f / 360.0f * rational.GetDesignIntensity(1.0f));
    EXPECT_FLOAT_EQ(c.m_CriticalDuration, 1.0f);
}

TEST_F(CatchmentTest, ContributingAreaShrinksForDurationsShorterThanThePartTimes)
{
    CLossModel rational("R", 4);
    CCatchment c;
    c.m_Model = &rational;
    c.m_Area = 2.0f;
    c.m_PavedPercent = 30.0f;
    c.m_SupplementaryPercent = 10.0f;
    c.m_GrassedPercent = 60.0f;
    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 20.0f;
    c.m_RationalTc = 20.0f;
    // Differs from the computed 0.8 x 0.9 + 1.2 x 0.2 = 0.96, so the first check shows that a
    // duration beyond the time of concentration returns the stored value.
    c.m_RationalCA = 0.9f;
    c.m_ImperviousC = 0.9f;
    c.m_PerviousC = 0.2f;
    float area = 0.0f;
    EXPECT_FLOAT_EQ(c.GetContributingCA(25.0f, &area), 0.9f);
    EXPECT_FLOAT_EQ(area, 2.0f);
    // 10 minutes: the impervious 0.8 ha all, the pervious 1.2 ha half.
    EXPECT_FLOAT_EQ(c.GetContributingCA(10.0f, &area), 0.8f * 0.9f + 0.6f * 0.2f);
    EXPECT_FLOAT_EQ(area, 1.4f);
    // Now both parts are cut: 2.5 / 5 of 0.8 ha is 0.4, and 2.5 / 20 of 1.2 ha is 0.15.
    EXPECT_FLOAT_EQ(c.GetContributingCA(2.5f, &area), 0.4f * 0.9f + 0.15f * 0.2f);
}

TEST_F(CatchmentTest, CriticalDurationOfTheExtendedRationalMethod)
{
    CCatchment c;
    c.m_ImperviousC = 0.9f;
    c.m_PerviousC = 0.3f;
    c.m_PavedPercent = 40.0f;
    c.m_GrassedPercent = 60.0f;
    c.m_PavedTime = 8.0f;
    c.m_GrassedTime = 8.0f;
    EXPECT_FLOAT_EQ(c.FindCriticalDuration(&m_Model), 8.0f); // equal times: tmax directly

    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 25.0f;
    const float t = c.FindCriticalDuration(&m_Model);
    EXPECT_GT(t, 5.0f);
    EXPECT_LT(t, 25.0f);
    // At the result the design intensity has fallen to the target.
    const float weight = 0.3f * 60.0f + 0.9f * 40.0f;
    const float u = weight * m_Model.GetDesignIntensity(25.0f);
    // The weights are 18 + 36 = 54 for the whole area and 5 / 25 x 18 + 36 = 39.6 for what drains
    // within 5 minutes. The larger of the two products sets the target.
    const float w = (5.0f / 25.0f * 0.3f * 60.0f + 0.9f * 40.0f) * m_Model.GetDesignIntensity(5.0f);
    EXPECT_NEAR(m_Model.GetDesignIntensity(t), std::max(u, w) / weight, 0.05f);

    // Without coefficients no duration reaches the target; the search still ends.
    c.m_ImperviousC = 0.0f;
    c.m_PerviousC = 0.0f;
    // The longer of the two times is the upper end of the search.
    EXPECT_FLOAT_EQ(c.FindCriticalDuration(&m_Model), 25.0f);
    // No grassed time: no division by it.
    c.m_ImperviousC = 0.9f;
    c.m_PerviousC = 0.3f;
    c.m_GrassedTime = 0.0f;
    EXPECT_FLOAT_EQ(c.FindCriticalDuration(&m_Model), 5.0f);
    c.m_GrassedTime = 25.0f;
    // A flat intensity curve (no intensities at all) ends too.
    CLossModel flat("Flat", 0);
    c.m_ImperviousC = 0.9f;
    // With no intensities there is no meaningful answer, so the check asks just that the search
    // comes to an end within a bound.
    EXPECT_LE(c.FindCriticalDuration(&flat), 4400.0f);
}

TEST_F(CatchmentTest, ExtendedRationalCriticalDurationJoinsTheSupplementaryPartToThePavedPart)
{
    // Paved 40 %, supplementary 20 %, grassed 40 % of 1 ha; entered times tp = 5, tg = 25 minutes; C10
    // 0.9 and 0.3 with a 10-year storm (factor 1.0): Ci = 0.9, Cp = 0.3. The storm's IFD intensities
    // are 150, 50, 10 and 3 mm/h at 6 minutes, 1, 12 and 72 hours (ARR87 interpolation).
    // By hand: I(5) = 150 x 3^0.058 = 159.87 (under 0.0834 h); I(25): x = log10(25 / 60) = -0.38021,
    // u(x) = -0.36150, u(log10 0.1) = -0.8368, I = 50 x 3^(0.36150 / 0.8368) = 80.37.
    // Impervious part (P = 40 + 20 = 60 while it is routed): Cp G + Ci P = 12 + 54 = 66;
    //   u = 66 x 80.37 = 5304, w = (0.2 x 12 + 54) x 159.87 = 9017, Ig = 9017 / 66 = 136.62;
    //   from 5 by 0.1: I(7.6) = 137.29, I(7.7) = 136.60 < Ig, so 7.6 + 0.1 x 0.679 / 0.694 = 7.70.
    // Pervious part (P = 40): 12 + 36 = 48; w = 38.4 x 159.87 = 6139, Ig = 127.90;
    //   I(9.0) = 128.40, I(9.1) = 127.83, so 9.0 + 0.1 x 0.507 / 0.574 = 9.09.
    COkrimLossModel extended;
    extended.m_Type = 0;
    extended.m_ExtendedRationalProcedure = 2;
    extended.m_ImperviousC10 = "0.9";
    extended.m_PerviousC10 = "0.3";
    CStorm storm;
    // Twelve periods of 5 minutes at a constant 100 mm/h cover the full hour, so after the
    // coefficients the rain is 90 mm/h on the impervious part and 30 mm/h on the pervious part.
    SetStorm(storm, std::vector<float>(12, 100.0f), 5.0f, 1.0f, 60.0f);
    storm.m_Ari = "10";
    storm.m_IfdIntensities[kIfd6Min] = "150";
    storm.m_IfdIntensities[kIfd1Hour] = "50";
    storm.m_IfdIntensities[kIfd12Hour] = "10";
    storm.m_IfdIntensities[kIfd72Hour] = "3";
    g_EnsembleMode = 0;
    CCatchment c;
    c.m_Model = &extended;
    c.m_Storm = &storm;
    c.m_Area = 1.0f;
    c.m_PavedPercent = 40.0f;
    c.m_SupplementaryPercent = 20.0f;
    c.m_GrassedPercent = 40.0f;
    c.m_PavedTime = 5.0f;
    c.m_GrassedTime = 25.0f;
    c.ComputeRunoff();
    ASSERT_EQ(c.GetRunoffStepCount(), 60);
    const float* total = c.m_CurrentSeries;
    const float* pervious = c.m_CurrentSecondRunoff;

    // Impervious: 90 mm/h on 6000 sq.m is 0.15 cu.m/s in full; the first minute brings 1 / tc of it
    // and the full flow comes after q = int(7.70 + 0.999) = 8 minutes.
    const double impervious1 = total[1] - pervious[1];
    EXPECT_NEAR(0.15 / impervious1, 7.70, 0.005);
    // After 7 minutes 7 / 7.70 of the full flow runs, about 0.136, which is still under the bound.
    EXPECT_LT(total[7] - pervious[7], 0.149f);
    EXPECT_NEAR(total[8] - pervious[8], 0.15, 1e-5);
    // Pervious: 30 mm/h on 4000 sq.m is 1/30 cu.m/s in full, reached after int(9.09 + 0.999) = 10.
    EXPECT_NEAR(1.0 / 30.0 / pervious[1], 9.09, 0.005);
    EXPECT_LT(pervious[9], 0.0333f);
    EXPECT_NEAR(pervious[10], 1.0 / 30.0, 1e-6);

    // The same two durations asked of the sub-catchment directly.
    EXPECT_NEAR(c.FindCriticalDuration(&extended, 60.0f), 7.70f, 0.005f);
    EXPECT_NEAR(c.FindCriticalDuration(&extended), 9.09f, 0.005f);
}

TEST_F(CatchmentTest, RunoffStepCount)
{
    CStorm storm;
    SetStorm(storm, {10.0f, 10.0f, 10.0f}, 10.0f, 5.0f, 30.0f);
    CCatchment c;
    c.m_Storm = &storm;
    // This version divides the run length by the storm's step: 30 / 5 = 6, then 30 / 2 = 15. At
    // 2020.01 the steps are one minute, whatever the storm says, which gives 30.
    g_ProceduresVersion = 2019.0;
    EXPECT_EQ(c.GetRunoffStepCount(), 6);
    storm.m_ComputationStep = 2.0f;
    EXPECT_EQ(c.GetRunoffStepCount(), 15);
    g_ProceduresVersion = 2020.01;
    EXPECT_EQ(c.GetRunoffStepCount(), 30);
}

TEST_F(CatchmentTest, RainfallIsResampledToTheModelStep)
{
    CStorm storm;
    SetStorm(storm, {10.0f, 30.0f}, 5.0f, 2.0f, 20.0f);
    CCatchment c;
    c.m_Storm = &storm;
    // Together with the climate factor the rain is multiplied by 2 x 1.5 = 3, so 10 and 30 mm/h
    // become 30 and 90, and the step shared by both periods gets their mean, 60.
    c.m_RainfallFactor = 2.0f;
    g_ClimateChangeFactor = 1.5f;
    CLossModel ilcl("I", 2);
    g_DefaultHydrologicalModel = &ilcl;
    const struct {
        float step;
        float offset;
        int defaultType;
        std::vector<float> expected;
    } cases[] = {
        // 2-minute steps: step 2 (4 to 6 minutes) is half of each period; 10 minutes make 5 steps.
        {2.0f, 0.0f, 2, {30.0f, 30.0f, 60.0f, 90.0f, 90.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // An offset of 6 minutes places the same values three steps later.
        {2.0f, 6.0f, 2, {0.0f, 0.0f, 0.0f, 30.0f, 30.0f, 60.0f, 90.0f, 90.0f, 0.0f, 0.0f, 0.0f}},
        // The rainfall factor does not apply under the Rational Method, the climate factor does.
        {2.0f, 0.0f, 4, {15.0f, 15.0f, 30.0f, 45.0f, 45.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // 1-minute steps repeat each value five times.
        {1.0f, 0.0f, 4, {15.0f, 15.0f, 15.0f, 15.0f, 15.0f, 45.0f, 45.0f, 45.0f, 45.0f, 45.0f, 0.0f}},
    };
    for (const auto& k : cases) {
        // The type of the default model decides whether the rainfall factor counts; the catchment
        // has no model of its own here.
        ilcl.m_Type = k.defaultType;
        c.m_StartTimeOffset = k.offset;
        // Filled with -1 so that an entry left unwritten shows; the array has one entry more than
        // the step count passed.
        std::vector<float> out(k.expected.size(), -1.0f);
        c.GetRainfallPerStep(out.data(), static_cast<int>(out.size()) - 1, k.step);
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_FLOAT_EQ(out[i], k.expected[i]) << "step " << k.step << " offset " << k.offset << " at " << i;
    }
    EXPECT_EQ(c.m_RainfallSteps, 10);
}

TEST_F(CatchmentTest, RunoffBetweenStoredSteps)
{
    CStorm storm;
    SetStorm(storm, {10.0f}, 5.0f, 1.0f, 3.0f);
    g_ProceduresVersion = 2019.0;
    CCatchment c;
    c.m_Storm = &storm;
    // A 3-minute run at 1-minute steps has four values, from step 0 to step 3.
    float total[] = {0.0f, 1.0f, 3.0f, 4.0f};
    c.m_CurrentSeries = total;
    EXPECT_FLOAT_EQ(c.GetRunoffAtSubStep(1, 0, 0.25f), 1.0f);
    // Two quarter-minute sub-steps are half of the way from 1 to 3, which gives 2.
    EXPECT_FLOAT_EQ(c.GetRunoffAtSubStep(1, 2, 0.25f), 2.0f);
    // A hydraulic step longer than the model step: one sub-step, no division by zero.
    EXPECT_FLOAT_EQ(c.GetRunoffAtSubStep(1, 0, 5.0f), 1.0f);
    // The last stored step has no successor: its value holds.
    EXPECT_FLOAT_EQ(c.GetRunoffAtSubStep(3, 2, 0.25f), 4.0f);
    // A step past the end is held at the last value too, instead of reading beyond the array.
    EXPECT_FLOAT_EQ(c.GetRunoffAtSubStep(7, 0, 0.25f), 4.0f);
}

TEST_F(CatchmentTest, ExtendedRationalCoefficientsPerStorm)
{
    CLossModel extended("E", 0);
    CCatchment c;
    c.m_Model = &extended;
    CStorm storm;
    storm.m_Ari = "100";
    g_EnsembleMode = 0;
    c.ApplyFrequencyFactor(&storm);
    EXPECT_FLOAT_EQ(c.m_ImperviousC, 1.0f); // 0.9 x 1.2 capped
    EXPECT_FLOAT_EQ(c.m_PerviousC, 0.0f);
    c.m_Model = &m_Model; // other types are left alone
    c.m_ImperviousC = -1.0f;
    c.ApplyFrequencyFactor(&storm);
    EXPECT_FLOAT_EQ(c.m_ImperviousC, -1.0f);
}

TEST_F(CatchmentTest, WorkingCopyResultsMoveToTheMaster)
{
    CCatchment master;
    master.m_Area = 3.0f;
    master.m_Model = &m_Model;
    master.m_PeakTotalFlow.assign(3, -9999.0f);
    master.m_PeakPavedFlow.assign(3, -9999.0f);
    master.m_PeakGrassedFlow.assign(3, -9999.0f);
    master.CreateWorkingCopies(2);
    ASSERT_EQ(master.GetWorkingCopyCount(), 2);
    auto* copy = static_cast<CCatchment*>(master.GetWorkingCopy(1));
    EXPECT_FLOAT_EQ(copy->m_Area, 3.0f);
    EXPECT_EQ(copy->m_Model, &m_Model);
    // The arrays change hands by pointer: the master gets these same two, and the copy's lists
    // must end up empty so that no array has two owners.
    float* total = new float[2]{0.0f, 2.0f};
    float* second = new float[2]{0.0f, 1.0f};
    copy->m_StormSeries.AddTail(total);
    copy->m_SecondRunoff.AddTail(second);
    copy->m_CurrentSeries = total;
    copy->m_CurrentSecondRunoff = second;
    // Just entry 1 may move. The zeros at the other places must not overwrite what the master
    // holds for other storms, here -9999.
    copy->m_PeakTotalFlow = {0.0f, 2.0f, 0.0f};
    copy->m_PeakPavedFlow = {0.0f, 1.0f, 0.0f};
    copy->m_PeakGrassedFlow = {0.0f, 1.0f, 0.0f};
    master.MergeWorkingCopyResults(1);
    EXPECT_EQ(master.m_CurrentSeries, total);
    EXPECT_EQ(master.m_SecondRunoff.GetTail(), second);
    EXPECT_TRUE(copy->m_StormSeries.IsEmpty());
    EXPECT_TRUE(copy->m_SecondRunoff.IsEmpty());
    EXPECT_FLOAT_EQ(master.m_PeakTotalFlow[1], 2.0f);
    EXPECT_FLOAT_EQ(master.m_PeakTotalFlow[0], -9999.0f);
}

TEST_F(CatchmentTest, LabelShowsTheNameOrThePeakFlow)
{
    g_ShowCatchments = 1;
    CCatchment c;
    c.SetName("A catchment with a long name");
    // Starts non-empty so that the check for an empty second line means something.
    std::string line1, line2 = "x";
    COLORREF colour = 0xFFFFFF;
    c.m_DataComplete = 0;
    c.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "?????");
    EXPECT_EQ(line2, "");

    c.m_DataComplete = 1;
    g_CatchmentLabelMode = 0;
    c.GetLabelText(line1, line2, colour);
    // The name is cut after 22 characters.
    EXPECT_EQ(line1, "A catchment with a lon");

    g_CatchmentLabelMode = 1;
    g_ResultsAvailable = 1;
    g_DisplayedStormIndex = 0;
    // The decimals shrink as the flow grows: three for 0.1234, one for 12.3456 and 1234.567, none
    // for 12345.6. The float 12.05 lies slightly above the decimal number, so it rounds up to
    // 12.1.
    const struct {
        float flow;
        const char* text;
    } cases[] = {{1234.567f, "1234.6"}, {0.1234f, "0.123"}, {12345.6f, "12346"}, {0.000123f, "0.000"},
                 {12.3456f, "12.3"}, {12.05f, "12.1"}};
    for (const auto& k : cases) {
        c.m_PeakTotalFlow = {k.flow, k.flow};
        c.GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, k.text) << k.flow;
        EXPECT_EQ(colour, 12566463u);
    }
}

TEST_F(CatchmentTest, HoverTextByDefaultModel)
{
    CLossModel okrim("O", 1);
    g_DefaultHydrologicalModel = &okrim;
    g_ResultsAvailable = 1;
    // With more than one storm the text shows the entry behind the last storm, here index 3; with
    // a single storm it shows entry 0, as the second half of the test expects.
    g_RunStormCount = 3;
    CCatchment c;
    c.SetName("C7");
    c.m_Area = 1.5f;
    c.m_PavedPercent = 40.0f;
    c.m_GrassedPercent = 50.0f;
    c.m_SupplementaryPercent = 10.0f;
    c.m_PeakTotalFlow = {1.0f, 2.0f, 3.0f, 3.5f};
    c.m_PeakPavedFlow = {0.5f, 1.0f, 2.0f, 2.5f};
    c.m_PeakGrassedFlow = {0.5f, 1.0f, 1.0f, 1.25f};
    std::string text, title;
    EXPECT_TRUE(c.GetInfoText(text, title));
    EXPECT_EQ(title, "C7");
    EXPECT_EQ(text, "Area = 1.500 ha\nPaved Area = 40%, Tc = 5.0 min\nGrassed Area = 50%, Tc = -1.0 min"
                    "\nSupp. Area = 10%, Tc = 2.0 min\n\nPeak Flow = 3.500 cu.m/s\nPeak Paved Flow = 2.500 cu.m/s"
                    "\nPeak Grassed Flow = 1.250 cu.m/s");
    // The default model picks the wording: type 0 says impervious and pervious and drops the
    // supplementary line, although the field still holds 10 %.
    CLossModel extended("E", 0);
    g_DefaultHydrologicalModel = &extended;
    g_RunStormCount = 1;
    c.GetInfoText(text, title);
    EXPECT_EQ(text, "Area = 1.500 ha\nImpervious Area = 40%, Tc = 5.0 min\nPervious Area = 50%, Tc = -1.0 min"
                    "\n\nPeak Flow = 1.000 cu.m/s\nPeak Impervious Flow = 0.500 cu.m/s\nPeak Pervious Flow = 0.500 cu.m/s");
}

TEST_F(CatchmentTest, XmlElementCarriesFlowPathDataOnlyAtDataLevelOne)
{
    // With this scale, offset and origin, stored and exported coordinates agree apart from the
    // sign of y, which is turned over on export: -20 becomes 20.
    g_MapScale = 1.0;
    g_MapOffset = 0.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
    CCatchment c;
    c.SetName("X1");
    c.m_Id = 12;
    c.m_Area = 2.0f;
    c.m_X = 10.0;
    c.m_Y = -20.0;
    // Level 2 leaves out the flow-path elements that level 1 writes.
    c.m_DataLevel = 2;
    std::string out;
    c.WriteXml(out);
    EXPECT_EQ(out, "<Catchment>\n<Name>X1\n<PLUVIXid>12\r\n<Area_ha>2\n<PavedPct>-1\n<GrassedPct>-1\n<SuppPct>-1\n"
                   "<PavedTime>5\n<SuppTime>2\n<GrassTime>-1\n<Xcoord>10.000000\n<Ycoord>20.000000\n</Catchment>\n");
    c.m_DataLevel = 1;
    out.clear();
    c.WriteXml(out);
    EXPECT_NE(out.find("<PavedLen>-1\n"), std::string::npos);
    EXPECT_NE(out.find("<LagTime>-1\n"), std::string::npos);
}

TEST_F(CatchmentTest, MidLineByDataLevel)
{
    g_MapScale = 1.0;
    g_MapOffset = 0.0;
    TempFolder folder;
    auto midLine = [&](CCatchment& c) {
        const std::string path = folder.File("c.mid");
        std::FILE* mid = std::fopen(path.c_str(), "w");
        c.WriteMifRecord(nullptr, mid);
        // Closing writes out what is buffered; reading before it could give a partial line.
        std::fclose(mid);
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    CCatchment c;
    c.SetName("M");
    c.m_Id = 3;
    c.m_Area = 1.0f;
    c.m_LagTime = 0.5f;
    // Level 0 leaves the flow-path columns empty but keeps them, so the later columns stay in
    // place for a reader. Without results the last one says N/A.
    c.m_DataLevel = 0;
    EXPECT_EQ(midLine(c), "\"M\",3,\"1\",\"-1\",\"-1\",\"-1\",\"5\",\"-1\",\"2\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                          "\"\",\"0.5\",\"\",\"\",\"\",\"\",\"N/A\"\n");   // one result column
    c.m_DataLevel = 2;
    g_ResultsAvailable = 1;
    g_RunStormCount = 3;
    // With three storms the exported flow is the entry behind them, 3.25, and not the third
    // storm's 3.0.
    c.m_PeakTotalFlow = {1.0f, 2.0f, 3.0f, 3.25f};
    EXPECT_EQ(midLine(c), "\"M\",3,\"1\",\"-1\",\"-1\",\"-1\",\"5\",\"-1\",\"2\",\"-1\",\"-1\",\"-1\",\"-1\",\"-1\","
                          "\"-1\",\"-1\",\"-1\",\"-1\",\"0.5\",\"0.5\",\"-1\",\"-1\",\"11\",\"3.250\"\n");
}

TEST_F(CatchmentTest, NamesWithMarkupCharactersRoundTripThroughXmlAndMid)
{
    g_MapScale = 1.0;
    g_MapOffset = 0.0;
    // Holds the characters that mark up XML and those that separate and quote MID fields.
    const std::string name = "C<1> & \"2\", 'x'";
    CCatchment c;
    c.SetName(name);
    c.m_DataLevel = 0;
    std::string xml;
    c.WriteXml(xml);
    EXPECT_EQ(xml.find(name), std::string::npos);
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(xml, "Name")), name);

    g_ResultsAvailable = 1;
    c.m_ImportedAttributes.AddTail(new std::string("Zone \"A\", east"));
    std::FILE* mid = std::tmpfile();
    ASSERT_TRUE(mid);
    c.WriteMifRecord(nullptr, mid);
    std::rewind(mid);
    std::string row;
    for (int ch = std::fgetc(mid); ch != EOF; ch = std::fgetc(mid)) row += static_cast<char>(ch);
    std::fclose(mid);
    ASSERT_FALSE(row.empty());
    // The line end is cut off first, or it would become part of the last field.
    const auto fields = exchange_test::SplitMidRow(row.substr(0, row.size() - 1));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->front(), name);
    ASSERT_GE(fields->size(), 2u);
    // Imported attributes come before the single result column, hence the last but one.
    EXPECT_EQ(fields->at(fields->size() - 2), "Zone \"A\", east");
    c.m_ImportedAttributes.DeleteAllAndClear();
}

TEST_F(CatchmentTest, ShapefileRecordThroughTheCatchmentColumns)
{
    g_MapScale = 1.0;
    g_MapOffset = 0.0;
    InitGisAttributeFields();
    TempFolder folder;
    const std::string base = folder.File("catchments");
    SHPHandle shapes = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle table = DBFCreate(base.c_str());
    ASSERT_TRUE(shapes && table);
    // The columns of the sub-catchment layer, in their bound order, and one carried-over column.
    const std::vector<int> columns = {GisField::Name, GisField::PluvixId};
    for (int field : columns) g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    // Relies on the catchment fields having consecutive numbers from the area to the peak flow.
    for (int field = GisField::CatchmentArea; field <= GisField::CatchmentMaxFlow; ++field)
        g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    auto* extra = new CDBField("Owner", 20);
    // The count before the column is added is the index it will get.
    extra->m_Column = DBFGetFieldCount(table);
    extra->AddToDbf(table);
    list.m_AttributeFields[shapelist::kCatchmentAttributeFields].AddTail(extra);
    shapelist* previous = g_ShapeList;
    // The record writer has no list parameter, so the carried-over columns are reached through
    // this global. It is put back before the first check of the results.
    g_ShapeList = &list;

    CCatchment c;
    c.SetName("S1");
    c.m_Id = 7;
    c.m_Area = 1.25f;
    c.m_PavedPercent = 60.0f;
    c.m_LagTime = 0.5f;
    c.m_X = 3.0;
    c.m_Y = -4.0;
    c.m_DataLevel = 1;
    c.m_GutterLength = 44.0f;
    c.m_ImportedAttributes.AddTail(new std::string("Council"));
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    c.m_PeakTotalFlow = {0.5f, 0.5f};
    c.WriteShapefileRecord(shapes, table, 0);
    g_ShapeList = previous;

    EXPECT_STREQ(DBFReadStringAttribute(table, 0, 0), "S1");
    EXPECT_EQ(DBFReadIntegerAttribute(table, 0, 1), 7);
    // The returned text lies in a buffer that the library reuses, so it is copied at once.
    auto cell = [&](int field) {
        return std::string(DBFReadStringAttribute(table, 0, g_GisFields[static_cast<std::size_t>(field)].m_Column));
    };
    EXPECT_EQ(cell(GisField::CatchmentArea), "1.25");
    EXPECT_EQ(cell(GisField::CatchmentPavedPercent), "60");
    EXPECT_EQ(cell(GisField::CatchmentLagTime), "0.5");
    EXPECT_EQ(cell(GisField::CatchmentPavedLength), "-1");  // data level 1 writes the lengths ...
    EXPECT_EQ(cell(GisField::CatchmentGutterLength), "");   // ... but not the gutter
    EXPECT_EQ(cell(GisField::CatchmentMaxFlow), "0.500");
    EXPECT_STREQ(DBFReadStringAttribute(table, 0, extra->m_Column), "Council");
    SHPObject* point = SHPReadObject(shapes, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_DOUBLE_EQ(point->padfX[0], 3.0);
    EXPECT_DOUBLE_EQ(point->padfY[0], 4.0);
    SHPDestroyObject(point);
    SHPClose(shapes);
    DBFClose(table);
    list.m_AttributeFields[shapelist::kCatchmentAttributeFields].DeleteAllAndClear();
    c.m_ImportedAttributes.DeleteAllAndClear();
}

TEST_F(CatchmentTest, StormResultsSelectTheHydrographAndPeakOfTheShownStorm)
{
    auto* c = new CCatchment();
    c->SetName("S9");
    list.AddShape(c);
    float series[2][3] = {{1, 2, 3}, {4, 5, 6}};
    float hydrograph[1][3] = {{7, 8, 9}};
    c->m_StormSeries.AddTail(series[0]);
    c->m_StormSeries.AddTail(series[1]);
    c->m_SecondRunoff.AddTail(hydrograph[0]);
    EXPECT_TRUE(list.SelectStormResults(0));
    EXPECT_EQ(c->m_CurrentSecondRunoff, hydrograph[0]);
    EXPECT_EQ(c->m_CurrentSeries, series[0]);
    EXPECT_FALSE(list.SelectStormResults(1)); // one hydrograph only: the walk stops
    // The arrays live on the stack, so the lists are emptied without deleting before the catchment
    // can free them.
    c->m_StormSeries.RemoveAll();
    c->m_SecondRunoff.RemoveAll();

    // The median-storm command on a sub-catchment looks at its peak flow of the shown storm.
    g_ResultsAvailable = 1;
    g_RunStormCount = 2;
    c->m_PeakTotalFlow = {0.0f, 0.5f, 0.5f};
    // The peak of storm 0 is 0, so the command refuses; storm 1 has 0.5 and gets as far as the
    // question.
    g_DisplayedStormIndex = 0;
    c->SelectMedianStorms();
    EXPECT_EQ(m_Services.Messages().Last().text,
              "Bad choice.  Choose something with some flow or a node, detention basin etc.");
    g_DisplayedStormIndex = 1;
    m_Services.Messages().QueueAnswer(IDNO);
    c->SelectMedianStorms();
    EXPECT_NE(m_Services.Messages().Last().text.find("Peak Flow chart for S9."), std::string::npos);
}

// A storm that ran out of memory while its sub-catchment's peak arrays were made leaves a working
// copy with some of the arrays only: gathering the storms' results takes what the copy holds and
// leaves the rest as it was.
TEST_F(CatchmentTest, GatheringACopyWithoutSomePeakArraysTakesWhatItHolds)
{
    CCatchment master;
    master.m_PeakTotalFlow.assign(2, 0.0f);
    master.m_PeakPavedFlow.assign(2, 0.0f);
    master.m_PeakGrassedFlow.assign(2, 0.0f);
    master.CreateWorkingCopies(2);
    auto* whole = static_cast<CCatchment*>(master.GetWorkingCopy(0));
    whole->m_PeakTotalFlow = {1.0f, 0.0f};
    whole->m_PeakPavedFlow = {0.6f, 0.0f};
    whole->m_PeakGrassedFlow = {0.4f, 0.0f};
    auto* starved = static_cast<CCatchment*>(master.GetWorkingCopy(1));
    // This copy has its total peak but neither of the other two arrays, so gathering has to look
    // at the size of each before it takes entry 1.
    starved->m_PeakTotalFlow = {0.0f, 2.0f};
    starved->m_PeakPavedFlow.clear();
    starved->m_PeakGrassedFlow.clear();
    master.MergeWorkingCopyResults(0);
    master.MergeWorkingCopyResults(1);
    EXPECT_EQ(master.m_PeakTotalFlow, (std::vector<float>{1.0f, 2.0f}));
    // Entry 1 keeps the master's 0.0, since the second copy had nothing for it.
    EXPECT_EQ(master.m_PeakPavedFlow, (std::vector<float>{0.6f, 0.0f}));
    EXPECT_EQ(master.m_PeakGrassedFlow, (std::vector<float>{0.4f, 0.0f}));
    master.DeleteWorkingCopies();
}
