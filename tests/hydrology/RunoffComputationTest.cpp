/*
 * Feeds small made-up storms and catchments to the loss models and checks the rain excess, flows
 * and user messages that come back, mostly against values worked out by hand. Some tests call a
 * single stage, such as the initial loss, the continuing loss or the routing, and others run
 * ComputeRunoffHydrograph from rain to total flow. Loss stages change the caller's rain array in
 * place, so a test refills it when it needs fresh input. The fixture's tests share a catchment,
 * captured messages and a fixed ensemble mode, while the last test compares serial and threaded
 * runs of the same models.
 */
#include "hydrology/LossModel.h"
#include "hydrology/RunoffCatchment.h"

#include "app/Messages.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// A sub-catchment of fixed data whose storm gives the listed intensities (mm/h) per step; steps beyond
// the list are dry.
class FakeCatchment : public CRunoffCatchment {
public:
    float GetArea() override { return m_Area; }
    float GetPavedPercentage() override { return m_Paved; }
    float GetGrassedPercentage() override { return m_Grassed; }
    float GetSupplementaryPercentage() override { return m_Supplementary; }
    // These three repeat the paved, grassed and supplementary shares, so a model sees the same
    // split whichever set of getters it asks for.
    float GetEffectiveImperviousPercentage() override { return m_Paved; }
    float GetPerviousPercentage() override { return m_Grassed; }
    float GetRemainingImperviousPercentage() override { return m_Supplementary; }
    // One value serves all three parts. At its default of 0 the flow is not routed, which lets
    // many tests compare rain and flow index by index.
    float GetPavedTimeOfConcentration() override { return m_Tc; }
    float GetGrassedTimeOfConcentration() override { return m_Tc; }
    float GetSupplementaryTimeOfConcentration() override { return m_Tc; }
    float GetPerviousLagTime() override { return 0.0f; }
    float FindCriticalDuration(float) override { return m_Tc; }
    float GetImperviousC() override { return m_ImperviousC; }
    float GetPerviousC() override { return m_PerviousC; }
    float GetManningsN() override { return m_ManningsN; }
    std::string GetSlopeText() override { return m_Slope; }
    void GetRainfallPerStep(float* rain, int n, float) override
    {
        // The step length passed in is ignored: values are taken by index alone, so a model that
        // asks at a coarser step still reads the list from its start, one entry per step.
        for (int i = 0; i < n; ++i) rain[i] = i < static_cast<int>(m_Rain.size()) ? m_Rain[i] : 0.0f;
    }
    CStorm& GetStorm() override { return m_Storm; }

    float m_Area = 1.0f;   // ha
    // Shares are percentages of m_Area. Nothing here makes them add up to 100, so a test that runs
    // a whole hydrograph must set every share that matters to it.
    float m_Paved = 100.0f;
    float m_Grassed = 0.0f;
    float m_Supplementary = 0.0f;
    float m_Tc = 0.0f;
    float m_ImperviousC = 1.0f;
    float m_PerviousC = 1.0f;
    float m_ManningsN = 0.025f;
    std::string m_Slope = "1";
    std::vector<float> m_Rain;
    CStorm m_Storm{60.0f, 5.0f};
};

class RunoffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages already shown are remembered outside the fixture and not repeated. Without
        // this, a message raised by an earlier test could be missing from the list that a later
        // test compares.
        ClearShownMessages();
        // The mode is a global that outlives the test, so it is saved here and put back in
        // TearDown.
        m_SavedEnsemble = g_EnsembleMode;
        g_EnsembleMode = 0;
        m_Catchment.m_Storm.m_ComputationStep = 5.0f;
        m_Catchment.m_Storm.m_Name = "Storm A";
    }
    void TearDown() override
    {
        g_EnsembleMode = m_SavedEnsemble;
        ClearShownMessages();
    }
    CScriptedServices m_Services;
    // Built from m_Services, so it must stay declared after it. Members are destroyed in reverse
    // order, which ends this scope while the services still exist.
    ScopedServices m_Use{m_Services.Services()};
    FakeCatchment m_Catchment;
    int m_SavedEnsemble = 0;
};

TEST_F(RunoffTest, InitialLossByTypeAndPreburstDepth)
{
    struct Case {
        int type;
        float preburst;
        std::vector<float> expected;
    };
    // At 60 mm/h a 5-minute step brings 5 mm, so a loss of 10 mm empties two steps. With 4 mm of
    // pre-burst rain the loss is 6 mm: step 0 goes whole, step 1 loses 1 mm, and the 4 mm left are
    // 48 mm/h.
    const Case cases[] = {
        {4, 0.0f, {0.0f, 0.0f, 60.0f, 60.0f}},
        {2, 4.0f, {0.0f, 48.0f, 60.0f, 60.0f}}, // the loss becomes 6 mm
        {4, 4.0f, {0.0f, 48.0f, 60.0f, 60.0f}},
        {1, 4.0f, {0.0f, 0.0f, 60.0f, 60.0f}},  // the Okrim model keeps its loss whole
        {9, 4.0f, {0.0f, 0.0f, 60.0f, 60.0f}},  // so does the burst-loss model
        {0, 4.0f, {60.0f, 60.0f, 60.0f, 60.0f}}, // the Extended Rational Method has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " pre-burst " << c.preburst);
        CContinuingLossModel ilcl(c.type);
        ilcl.m_ImperviousInitialLoss = "10";
        CLossModel plain("m", c.type);
        plain.m_FirstInitialLoss = "10";
        // Types 2 and 9 take their loss from the continuing-loss class's own field, the others
        // from m_FirstInitialLoss, so both objects are filled and one is chosen. Casting to a
        // reference avoids a copy, which would cut off the derived part.
        const CLossModel& model = (c.type == 2 || c.type == 9) ? static_cast<const CLossModel&>(ilcl) : plain;
        m_Catchment.m_Storm.m_PreburstDepth = c.preburst;
        std::vector<float> rain(4, 60.0f);
        EXPECT_TRUE(model.ApplyInitialLoss(rain.data(), 4, kPavedArea, m_Catchment, 5.0f));
        EXPECT_EQ(c.expected, rain);
    }
}

TEST_F(RunoffTest, AbsorbedStormIsReportedOncePerModelAndStorm)
{
    CLossModel model("Dry", 4);
    model.m_SecondInitialLoss = "100";
    // Each pass brings 4 x 0.5 = 2 mm against a loss of 100 mm, so all the rain is absorbed each
    // time, yet the message may appear only once.
    for (int i = 0; i < 3; ++i) {
        std::vector<float> rain(4, 6.0f);
        model.ApplyInitialLoss(rain.data(), 4, kGrassedArea, m_Catchment, 5.0f);
        EXPECT_EQ(std::vector<float>(4, 0.0f), rain);
    }
    std::vector<float> rain(4, 6.0f);
    model.ApplyInitialLoss(rain.data(), 4, kSupplementaryArea, m_Catchment, 5.0f); // no message for this part
    EXPECT_EQ((std::vector<std::string>{"There is no Pervious Area runoff from catchments using Dry with Storm A"}),
              m_Services.Messages().Texts());
}

TEST_F(RunoffTest, MissingBurstLossGivesNoPerviousRunoffAndOneError)
{
    CContinuingLossModel model(9);
    model.m_Name = "Hub";
    // A text that is not a number makes the burst loss unobtainable for this model.
    model.m_PerviousInitialLoss = "no table";
    m_Catchment.m_Paved = 50.0f;
    m_Catchment.m_Grassed = 50.0f;
    m_Catchment.m_Rain = {60.0f, 60.0f};
    std::vector<float> total(4), second(4);
    // The second run must neither change the flows nor add a second error.
    for (int i = 0; i < 2; ++i) model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), 4);
    EXPECT_EQ(std::vector<float>(4, 0.0f), second);
    // The paved part (no loss, tc 0) still runs off: 60 mm/h on 0.5 ha.
    EXPECT_NEAR(60.0 / 1000.0 * 5000.0 / 3600.0, total[0], 1e-6);
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR:  There was a problem with the NSW OEH data in Hub.  The results will likely be garbage."}),
              m_Services.Messages().Texts());
}

TEST_F(RunoffTest, ContinuingLossNeverNegativeAndOnlyOverTheStorm)
{
    CContinuingLossModel model(2);
    model.m_PerviousContinuingLoss = "2.5";
    m_Catchment.m_Storm.m_Duration = 10.0f; // two steps of 5 minutes
    // Within the two storm steps 2 - 2.5 stops at 0 and 10 - 2.5 leaves 7.5. The last two values
    // lie after the storm and stay at 2.
    std::vector<float> excess = {2.0f, 10.0f, 2.0f, 2.0f};
    model.ApplyContinuingLoss(excess.data(), 4, kGrassedArea, 5.0f, m_Catchment);
    EXPECT_EQ((std::vector<float>{0.0f, 7.5f, 2.0f, 2.0f}), excess);
}

TEST_F(RunoffTest, RunoffCoefficientAppliedOnceByEveryProcedure)
{
    CLossModel model("RM", 4);
    m_Catchment.m_ImperviousC = 0.9f;
    m_Catchment.m_PerviousC = 0.3f;
    std::vector<float> excess = {10.0f, 10.0f};
    model.ApplyContinuingLoss(excess.data(), 2, kPavedArea, 5.0f, m_Catchment);
    EXPECT_EQ((std::vector<float>{9.0f, 9.0f}), excess);
    // This works on the array left by the paved call, so the expected value is 9 x 0.3 = 2.7.
    model.ApplyContinuingLoss(excess.data(), 2, kGrassedArea, 5.0f, m_Catchment);
    EXPECT_FLOAT_EQ(2.7f, excess[0]);
    // The "Original" procedure applies it as well, and keeps the storm's mean intensity.
    model.m_ExtendedRationalProcedure = 0;
    // With every pattern value at 12 the mean is 12 whatever the pattern's length, so the average
    // intensity checked below does not depend on how many steps the storm has.
    m_Catchment.m_Storm.m_Pattern.assign(m_Catchment.m_Storm.m_Pattern.size(), 12.0f);
    excess = {10.0f, 10.0f};
    model.ApplyContinuingLoss(excess.data(), 2, kGrassedArea, 5.0f, m_Catchment);
    EXPECT_FLOAT_EQ(3.0f, excess[0]);
    EXPECT_FLOAT_EQ(12.0f, m_Catchment.m_Storm.m_AverageIntensity);
    excess = {9.0f, 9.0f};
    // The runoff-coefficient model without a coefficient set leaves the excess whole, not negative.
    CRunoffLossModel runoff;
    // A coefficient of -1 means none is set; used as a factor it would turn 9 into -9.
    m_Catchment.m_ImperviousC = -1.0f;
    runoff.ApplyContinuingLoss(excess.data(), 2, kPavedArea, 5.0f, m_Catchment);
    EXPECT_FLOAT_EQ(9.0f, excess[0]);
}

TEST_F(RunoffTest, TimeAreaRouting)
{
    // 1 ha paved, 36 mm/h in the first step only: 0.1 cu.m/s spread over the time-area diagram.
    struct Case {
        float tc;
        float delay;
        std::vector<float> expected; // in units of 0.1 cu.m/s
    };
    // A tc of 12 minutes spans 2.4 steps, so the flow splits into 5/12, 5/12 and 2/12, which add
    // up to the whole. Delays are rounded to whole steps: 7 / 5 = 1.4 gives one and 7.6 / 5 = 1.52
    // gives two. A delay of 20 minutes is four steps, which with the routing's own index puts the
    // flow at index 5, past the last one. A tc of 1000 gives 5 / 1000 = 0.005 a step.
    const Case cases[] = {
        {0.0f, 0.0f, {1, 0, 0, 0, 0}},         // no routing: same index, no delay
        {0.0f, 7.0f, {1, 0, 0, 0, 0}},
        {0.5f, 0.0f, {0, 1, 0, 0, 0}},         // shorter than a step: one index later
        {12.0f, 0.0f, {0, 5.0f / 12, 5.0f / 12, 2.0f / 12, 0}},
        {5.0f, 7.0f, {0, 0, 1, 0, 0}},         // 7 minutes of delay: one step
        {5.0f, 7.6f, {0, 0, 0, 1, 0}},         // 7.6 minutes: two
        {5.0f, 20.0f, {0, 0, 0, 0, 0}},        // the response lies beyond the arrays
        {1000.0f, 0.0f, {0, 0.005f, 0.005f, 0.005f, 0.005f}}, // 200 steps, clipped
    };
    CLossModel model("RM", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tc " << c.tc << " delay " << c.delay);
        m_Catchment.m_Tc = c.tc;
        std::vector<float> excess = {36.0f, 0, 0, 0, 0, 0};
        // Starting at -1 shows that the routing writes every index, including those without flow.
        std::vector<float> out(5, -1.0f);
        model.RouteExcessToHydrograph(m_Catchment, out.data(), excess.data(), 5, 5.0f, c.delay, kPavedArea);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(c.expected[i] * 0.1, out[i], 1e-7) << "index " << i;
    }
}

TEST_F(RunoffTest, LossModelHydrographWithSupplementaryFlowOntoPervious)
{
    CContinuingLossModel model(2);
    model.m_PerviousInitialLoss = "5";
    m_Catchment.m_Area = 2.0f;
    m_Catchment.m_Paved = 25.0f;
    m_Catchment.m_Supplementary = 25.0f;
    m_Catchment.m_Grassed = 50.0f;
    m_Catchment.m_Rain = {60.0f, 60.0f, 60.0f};
    std::vector<float> total(4), second(4);
    model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), 4);
    // Paved 0.5 ha: 60 mm/h = 1/120 cu.m/s. The pervious 1 ha takes its rain plus the supplementary
    // 0.5 ha's (90 mm/h in all), less 5 mm in the first step.
    const double paved = 60.0 / 1000.0 * 5000.0 / 3600.0;
    // The supplementary 0.5 ha spread over 1 ha adds 30 mm/h to the 60 of rain. In the first step
    // 90 mm/h bring 7.5 mm; less the 5 mm loss, 2.5 mm remain, which is 30 mm/h.
    const double pervious[] = {30.0 / 1000.0 * 10000.0 / 3600.0, 90.0 / 1000.0 * 10000.0 / 3600.0,
                               90.0 / 1000.0 * 10000.0 / 3600.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pervious[i], second[i], 1e-5) << i;
        EXPECT_NEAR((i < 3 ? paved : 0.0) + pervious[i], total[i], 1e-5) << i;
    }
}

// With no grassed share there is nothing for the supplementary flow to run onto, so its 36 mm/h on
// 1 ha, 0.1 cu.m/s, has to show up in the total.
TEST_F(RunoffTest, SupplementaryFlowWithoutPerviousPartReachesTheTotal)
{
    CContinuingLossModel model(2);
    m_Catchment.m_Paved = 0.0f;
    m_Catchment.m_Supplementary = 100.0f;
    m_Catchment.m_Rain = {36.0f};
    std::vector<float> total(2), second(2);
    model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), 2);
    EXPECT_NEAR(0.1, total[0], 1e-6);
}

TEST_F(RunoffTest, FineStepsAreCoarsenedAndInterpolatedBack)
{
    CLossModel model("RM", 4);
    m_Catchment.m_Storm.m_ComputationStep = 0.05f;
    m_Catchment.m_Tc = 0.0f;
    m_Catchment.m_Rain = {36.0f, 72.0f, 108.0f}; // read at the coarse step of 0.1 minute
    std::vector<float> total(7, -1.0f), second(7, -1.0f);
    total[5] = total[6] = 0.0f; // beyond the last coarse step the caller's values stay
    model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), 7);
    // The coarse steps give 0.1, 0.2 and 0.3 at indices 0, 2 and 4, and the odd indices between
    // them get the means 0.15 and 0.25. Index 5 is already past the last coarse value.
    const std::vector<float> expected = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.0f, 0.0f};
    EXPECT_EQ(-1.0f, second[6]);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(expected[i], total[i], 1e-6) << i;
}

TEST(StorageCoefficients, WorkedExamplesAndTableEnds)
{
    // The two calls differ only in the flag, which makes the coefficient ten times as large.
    EXPECT_NEAR(576.0, WbnmStorageCoefficient(1.6, 1.0, false), 1e-9);
    EXPECT_NEAR(5760.0, WbnmStorageCoefficient(1.6, 1.0, true), 1e-9);
    // The first and third arguments are 1, so their powers drop out and only the 1.85 for 40
    // remains.
    const double b = RaftsStorageCoefficient(1.0, 40.0, 1.0, 0.025);
    EXPECT_NEAR(0.285 * std::pow(1.85, -1.97), b, 1e-12);
    EXPECT_NEAR(305.0, b * 3600.0, 1.0);
    EXPECT_NEAR(0.285 * std::pow(3.0, -1.97) * 0.4, RaftsStorageCoefficient(1.0, 150.0, 1.0, 0.005), 1e-12);
    // A zero third argument gives 0, not an infinite coefficient.
    EXPECT_EQ(0.0, RaftsStorageCoefficient(1.0, 40.0, 0.0, 0.025));
}

TEST_F(RunoffTest, ProportionalLossLeavesOneTenth)
{
    CEmulationLossModel model;
    model.m_Type = 7;
    model.m_LossKind = 1;
    model.m_PerviousProportionalLoss = "90";
    m_Catchment.m_Grassed = 100.0f;
    // A tenth of 36 mm/h on 1 ha is 0.01 cu.m/s. The excess array is changed too: its 360 mm/h
    // come back as 0.1, already reduced by the loss and turned into a flow.
    std::vector<float> excess = {36.0f, 360.0f}, out(2);
    model.RouteExcessToHydrograph(m_Catchment, out.data(), excess.data(), 2, 5.0f, 0.0f, kGrassedArea);
    EXPECT_NEAR(0.01, out[0], 1e-7);
    EXPECT_NEAR(0.1, excess[1], 1e-6);
}

TEST_F(RunoffTest, RorbWithoutGrassedPartPutsAllRainOnImpervious)
{
    CEmulationLossModel model;
    // The storm brings only 3 mm a step, 6 mm in all, so this 20 mm loss would absorb everything
    // if it applied. The full 0.1 cu.m/s in both wet steps shows that it does not apply without a
    // grassed part.
    model.m_SecondInitialLoss = "20";
    model.m_LossKind = 0;
    m_Catchment.m_Paved = 100.0f;
    m_Catchment.m_Grassed = 0.0f;
    m_Catchment.m_Rain = {36.0f, 36.0f};
    std::vector<float> total(3), second(3);
    model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), 3);
    EXPECT_NEAR(0.1, total[0], 1e-6);
    EXPECT_NEAR(0.1, total[1], 1e-6);
    EXPECT_EQ(0.0f, total[2]);
}

TEST_F(RunoffTest, RorbInitialLossIsSharedByBothParts)
{
    CEmulationLossModel model;
    // The 10 mm are scaled by the grassed share of 50 percent, which gives the 5 mm used below.
    // Both arrays then lose their first step whole and keep the second untouched.
    model.m_SecondInitialLoss = "10";
    m_Catchment.m_Grassed = 50.0f;
    std::vector<float> pervious = {60.0f, 60.0f}, impervious = {60.0f, 60.0f};
    // IL = 5 mm: step 0 gives 2.5 + 2.5 mm, reached on the impervious share.
    model.ApplyRorbInitialLoss(pervious.data(), impervious.data(), 2, m_Catchment, 5.0f);
    EXPECT_EQ((std::vector<float>{0.0f, 60.0f}), pervious);
    EXPECT_EQ((std::vector<float>{0.0f, 60.0f}), impervious);
}

TEST_F(RunoffTest, RoutedSeriesStartAtZeroAndKeepTheirVolume)
{
    for (int type : {7, 8}) {
        SCOPED_TRACE(type);
        CEmulationLossModel model;
        model.m_Type = type;
        model.m_RoutingParameter = "1.6";
        m_Catchment.m_Area = 100.0f;
        m_Catchment.m_Paved = 40.0f;
        m_Catchment.m_Grassed = 60.0f;
        m_Catchment.m_Storm.m_ComputationStep = 1.0f;
        m_Catchment.m_Rain.assign(60, 30.0f);
        // The run covers 3000 minutes for one hour of rain, because the storage must drain almost
        // fully before the summed flow can be compared with the rain volume.
        const int n = 3000;
        std::vector<float> total(n), second(n);
        model.ComputeRunoffHydrograph(m_Catchment, total.data(), second.data(), n);
        EXPECT_EQ(0.0f, total[0]);
        double volume = 0.0;
        float peak = 0.0f;
        for (float q : total) {
            EXPECT_GE(q, 0.0f);
            // Steps are one minute, so each flow in cu.m/s counts for 60 seconds.
            volume += q * 60.0;
            peak = std::max(peak, q);
        }
        // 30 mm/h for an hour on 100 ha, less the first minute that the initial loss always takes:
        // 29,500 cu.m, attenuated below the 8.33 cu.m/s of the rain.
        EXPECT_NEAR(29500.0, volume, 300.0);
        EXPECT_LT(peak, 8.3f);
        EXPECT_GT(peak, 1.0f);
    }
}

TEST(RunoffThreads, OneAndEightThreadsGiveTheSameHydrographs)
{
    // These models are shared by every thread below, so ComputeRunoffHydrograph must not leave
    // anything in a model that alters another storm's result.
    std::vector<std::unique_ptr<CLossModel>> models;
    models.push_back(std::make_unique<CLossModel>("RM", 4));
    auto ilcl = std::make_unique<CContinuingLossModel>(2);
    ilcl->m_PerviousInitialLoss = "15";
    ilcl->m_PerviousContinuingLoss = "2.5";
    models.push_back(std::move(ilcl));
    for (int type : {0, 1}) {
        auto okrim = std::make_unique<COkrimLossModel>();
        okrim->m_Type = type;
        okrim->m_SecondInitialLoss = "5";
        models.push_back(std::move(okrim));
    }
    for (int type : {6, 7, 8}) {
        auto routing = std::make_unique<CEmulationLossModel>();
        routing->m_Type = type;
        routing->m_RoutingParameter = "1.2";
        routing->m_SecondInitialLoss = "10";
        models.push_back(std::move(routing));
    }
    const int n = 200;
    const int storms = 16;
    auto compute = [&](int storm, std::vector<float>& total) {
        // The catchment, its storm and the work arrays are local to each call, which leaves the
        // models as the only objects of this test that the threads use together.
        FakeCatchment catchment;
        catchment.m_Area = 10.0f + storm;
        catchment.m_Paved = 30.0f;
        catchment.m_Grassed = 70.0f;
        catchment.m_Tc = 7.0f;
        catchment.m_Storm.m_ComputationStep = 1.0f;
        catchment.m_Storm.m_Duration = 60.0f;
        // The AMC runs through 1 to 4 with the storm number, so threads working side by side ask
        // the same soil model for different moisture states, and a mixed-up state would show in
        // the flows.
        catchment.m_Storm.m_Amc = 1.0f + static_cast<float>(storm % 4);
        for (int i = 0; i < 60; ++i) catchment.m_Rain.push_back(static_cast<float>((i * 7 + storm) % 23) * 4.0f);
        std::vector<float> second(n + 1);
        for (const auto& model : models) {
            std::vector<float> part(n + 1);
            model->ComputeRunoffHydrograph(catchment, part.data(), second.data(), n);
            // Models are added in the same order for every storm, so rounding is the same in both
            // runs and the final check can demand exact equality.
            for (int i = 0; i < n; ++i) total[i] += part[i];
        }
    };
    std::vector<std::vector<float>> serial(storms, std::vector<float>(n)), parallel = serial;
    for (int s = 0; s < storms; ++s) compute(s, serial[s]);
    std::vector<std::thread> threads;
    // Thread t takes storms t and t + 8, so no two threads write the same result vector and no
    // lock is needed. The index is captured by value because the loop goes on changing it while
    // threads start.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int s = t; s < storms; s += 8) compute(s, parallel[s]);
        });
    // All threads must be joined before the comparison reads their results.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(serial, parallel);
}

} // namespace
