#include "hydrology/LossModel.h"
#include "hydrology/RunoffCatchment.h"

#include "app/Messages.h"
#include "platform/Scripted.h"
#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class FakeCatchment : public CRunoffCatchment {
public:
    float GetArea() override { return m_Area; }
    float GetPavedPercentage() override { return m_Paved; }
    float GetGrassedPercentage() override { return m_Grassed; }
    float GetSupplementaryPercentage() override { return m_Supplementary; }
    float GetEffectiveImperviousPercentage() override { return m_Paved; }
    float GetPerviousPercentage() override { return m_Grassed; }
    float GetRemainingImperviousPercentage() override { return m_Supplementary; }
    float GetPavedTimeOfConcentration() override { return 0.0f; }
    float GetGrassedTimeOfConcentration() override { return m_GrassedTc; }
    float GetSupplementaryTimeOfConcentration() override { return 0.0f; }
    float GetPerviousLagTime() override { return m_Lag; }
    float FindCriticalDuration(float) override { return 0.0f; }
    float GetImperviousC() override { return 0.9f; }
    float GetPerviousC() override { return 0.5f; }
    float GetManningsN() override { return 0.02f; }
    std::string GetSlopeText() override { return "1"; }
    void GetRainfallPerStep(float* rain, int n, float) override
    {
        for (int i = 0; i < n; ++i) rain[i] = i < static_cast<int>(m_Rain.size()) ? m_Rain[i] : 0.0f;
    }
    CStorm& GetStorm() override { return m_Storm; }

    float m_Area = 1.0f;
    float m_Paved = 0.0f;
    float m_Grassed = 100.0f;
    float m_Supplementary = 0.0f;
    float m_GrassedTc = 0.0f;
    float m_Lag = 0.0f;
    std::vector<float> m_Rain;
    CStorm m_Storm{60.0f, 5.0f};
};

TEST(OkrimSoil, TableInterpolationAndLimits)
{
    struct Case {
        float soil;
        float amc;
        float sameAsSoil; // the equivalent inside the table
        float sameAsAmc;
    };
    COkrimLossModel model;
    model.m_SoilType = 2.5f;
    const OkrimSoilParameters soil = model.ComputeSoilParameters(3.0f);
    EXPECT_DOUBLE_EQ(162.5, soil.m_F0);
    EXPECT_DOUBLE_EQ(9.5, soil.m_Fc);
    EXPECT_DOUBLE_EQ(2.0, soil.m_K);
    // The infiltrated depth at the solved time reproduces the antecedent depth of 62.5 mm.
    const double t = (62.5 - soil.m_InitialDepth) / soil.m_Fc;
    EXPECT_NEAR(62.5, soil.m_Fc * t + (soil.m_F0 - soil.m_Fc) / 2.0 * (1.0 - std::exp(-2.0 * t)), 0.01);

    model.m_SoilType = 3.0f;
    const OkrimSoilParameters dry = model.ComputeSoilParameters(1.0f);
    EXPECT_NEAR(0.0, dry.m_InitialDepth, 0.01);
    EXPECT_NEAR(125.0, dry.m_Capacity, 0.1);

    // An AMC above 4 stays inside the table as AMC 4; a soil type below 1 counts as 1.
    const Case cases[] = {{2.0f, 6.0f, 2.0f, 4.0f}, {0.5f, 3.0f, 1.0f, 3.0f}, {-3.0f, 2.0f, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        COkrimLossModel outside, inside;
        outside.m_SoilType = c.soil;
        inside.m_SoilType = c.sameAsSoil;
        const OkrimSoilParameters a = outside.ComputeSoilParameters(c.amc);
        const OkrimSoilParameters b = inside.ComputeSoilParameters(c.sameAsAmc);
        EXPECT_DOUBLE_EQ(b.m_F0, a.m_F0);
        EXPECT_DOUBLE_EQ(b.m_InitialDepth, a.m_InitialDepth);
        EXPECT_TRUE(std::isfinite(a.m_Capacity));
    }
}

TEST(OkrimSoil, TypesBetweenFourAndFiveApproachTheSoilThatTakesNothingIn)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    ClearShownMessages();
    COkrimLossModel model;

    // Soil 4.5, AMC 3: halfway between row 4 (38 mm, f0 75, fc 3, k 2) and row 5 (0, 0, 0, 2).
    model.m_SoilType = 4.5f;
    const OkrimSoilParameters half = model.ComputeSoilParameters(3.0f);
    EXPECT_DOUBLE_EQ(37.5, half.m_F0);
    EXPECT_DOUBLE_EQ(1.5, half.m_Fc);
    EXPECT_DOUBLE_EQ(2.0, half.m_K);
    // The solved time takes in the antecedent depth of 19 mm: 1.5 t + 36 / 2 (1 - e^-2t) = 19.
    const double t = (19.0 - half.m_InitialDepth) / 1.5;
    EXPECT_GT(t, 0.0);
    EXPECT_NEAR(19.0, 1.5 * t + 18.0 * (1.0 - std::exp(-2.0 * t)), 0.01);
    EXPECT_NEAR(1.5 + 36.0 * std::exp(-2.0 * t), half.m_Capacity, 0.01);

    // Above 4.99 (soil 5 itself and anything past the table) nothing is infiltrated and nothing is
    // solved, so nothing is reported either.
    for (const float type : {4.995f, 5.0f, 5.5f, 9.0f}) {
        SCOPED_TRACE(type);
        model.m_SoilType = type;
        const OkrimSoilParameters none = model.ComputeSoilParameters(3.0f);
        EXPECT_EQ(0.0, none.m_InitialDepth);
        EXPECT_EQ(0.0, none.m_Capacity);
        EXPECT_TRUE(std::isfinite(none.m_F0));
        EXPECT_TRUE(std::isfinite(none.m_Fc));
        EXPECT_LT(none.m_Fc, 0.02); // 4.995: 0.005 x 3 mm/h
    }
    model.m_SoilType = 5.0f;
    const OkrimSoilParameters five = model.ComputeSoilParameters(3.0f);
    EXPECT_EQ(0.0, five.m_F0);
    EXPECT_EQ(0.0, five.m_Fc);
    EXPECT_EQ(0, services.Messages().Count());

    // Soil 5 passes its rain whole: 36 mm/h on 1 ha is 0.1 cu.m/s, from the first step. Soil 4.5 takes
    // in at least its final rate of 1.5 mm/h every step.
    const int n = 6;
    std::vector<float> rain(n, 36.0f), out(n + 1, -1.0f);
    model.RoutePerviousArea(10000.0, 0.0f, out.data(), rain.data(), n, 0.0f, 5.0f, 3.0f);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(0.1, out[i], 1e-6) << i;
    model.m_SoilType = 4.5f;
    model.RoutePerviousArea(10000.0, 0.0f, out.data(), rain.data(), n, 0.0f, 5.0f, 3.0f);
    for (int i = 1; i <= n; ++i) EXPECT_LE(out[i], 0.1 * (36.0 - 1.5) / 36.0 + 1e-6) << i;
}

TEST(OkrimSoil, UserSoilWithoutFinalRateEndsWithOneMessage)
{
    ClearShownMessages();
    CScriptedServices services;
    ScopedServices use(services.Services());
    COkrimLossModel model;
    model.m_Name = "Clay";
    model.m_SoilSource = 1;
    model.m_AmcDepths[2] = "40";
    model.m_UserF0 = "100";
    model.m_UserFc = "0";
    model.m_UserK = "2";
    for (int i = 0; i < 2; ++i) {
        const OkrimSoilParameters soil = model.ComputeSoilParameters(3.0f);
        EXPECT_DOUBLE_EQ(40.0, soil.m_InitialDepth);
        EXPECT_DOUBLE_EQ(100.0, soil.m_Capacity);
    }
    EXPECT_EQ(1, services.Messages().Count());
    ClearShownMessages();
}

TEST(OkrimRunoff, CascadeCellsAndLag)
{
    // A soil that takes nothing in: the grassed part passes its rain through the cells. (Its solve for
    // the antecedent moisture fails, which the user is told.)
    CScriptedServices services;
    ScopedServices use(services.Services());
    COkrimLossModel model;
    model.m_SoilSource = 1;
    model.m_UserK = "1";
    struct Case {
        float tc;
        float lag;
        float step;
        int firstFlow; // the first index with flow
        int fullFlow;  // the first index at the full rate
    };
    const Case cases[] = {
        {0.5f, 0.0f, 5.0f, 1, 1},   // one cell: the rain leaves in its own step
        {10.0f, 0.0f, 1.0f, 1, 10}, // 11 cells, ten of a tenth of the area
        {0.5f, 12.0f, 5.0f, 3, 3},  // a lag of 12 minutes: two steps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tc " << c.tc << " lag " << c.lag);
        const int n = 30;
        std::vector<float> rain(n, 36.0f), out(n + 1, -1.0f);
        model.RoutePerviousArea(10000.0, c.tc, out.data(), rain.data(), n, c.lag, c.step, 3.0f);
        for (int i = 0; i < c.firstFlow; ++i) EXPECT_EQ(0.0f, out[i]) << i;
        EXPECT_GT(out[c.firstFlow], 0.0f);
        EXPECT_NEAR(0.1, out[c.fullFlow], 1e-6);
        EXPECT_NEAR(0.1, out[n], 1e-6);
    }
    ClearShownMessages();
}

TEST(OkrimRunoff, DepressionStorageFillsOnlyAboveInfiltration)
{
    COkrimLossModel model;
    model.m_SoilSource = 1;
    model.m_UserF0 = "20";
    model.m_UserFc = "20";
    model.m_UserK = "1";
    model.m_SecondInitialLoss = "1";
    std::vector<float> rain = {10.0f, 10.0f, 80.0f, 80.0f}, out(5);
    // 5-minute steps: 20 mm/h soaks in 1.67 mm a step. Light rain leaves the storage empty; the heavy
    // steps put 5 mm on the surface, 1 mm of which fills the storage first.
    model.RoutePerviousArea(3600.0, 0.0f, out.data(), rain.data(), 4, 0.0f, 5.0f, 3.0f);
    const double h = 5.0 / 60.0;
    EXPECT_EQ(0.0f, out[1]);
    EXPECT_EQ(0.0f, out[2]);
    EXPECT_NEAR((60.0 * h - 1.0) / 1000.0 * 3600.0 / (h * 3600.0), out[3], 1e-5);
    EXPECT_NEAR(60.0 * h / 1000.0 * 3600.0 / (h * 3600.0), out[4], 1e-5);
}

TEST(OkrimRunoff, ExtendedRationalJoinsSupplementaryToPaved)
{
    COkrimLossModel model;
    model.m_Type = 0;
    FakeCatchment catchment;
    catchment.m_Paved = 40.0f;
    catchment.m_Supplementary = 10.0f;
    catchment.m_Grassed = 50.0f;
    catchment.m_Rain = {36.0f};
    catchment.m_Storm.m_ComputationStep = 5.0f;
    std::vector<float> total(3), second(3);
    model.ComputeRunoffHydrograph(catchment, total.data(), second.data(), 2);
    // 36 mm/h on 1 ha = 0.1 cu.m/s: half the area at C 0.9, half at C 0.5, each applied once.
    EXPECT_NEAR(0.5 * 0.5 * 0.1, second[0], 1e-7);
    EXPECT_NEAR(0.5 * 0.9 * 0.1 + 0.5 * 0.5 * 0.1, total[0], 1e-7);
    // The "Original" procedure applies the coefficients too.
    model.m_ExtendedRationalProcedure = 0;
    model.ComputeRunoffHydrograph(catchment, total.data(), second.data(), 2);
    EXPECT_NEAR(0.5 * 0.9 * 0.1 + 0.5 * 0.5 * 0.1, total[0], 1e-7);
}

TEST(OkrimRunoff, HortonModelDepressionStorageOnPaved)
{
    COkrimLossModel model;
    model.m_FirstInitialLoss = "1";
    model.m_SoilType = 1.0f;
    FakeCatchment catchment;
    catchment.m_Paved = 100.0f;
    catchment.m_Grassed = 0.0f;
    catchment.m_Rain = {6.0f, 36.0f};
    catchment.m_Storm.m_ComputationStep = 5.0f;
    catchment.m_Storm.m_PreburstDepth = 0.5f; // not taken off the Okrim model's storage
    std::vector<float> total(3), second(3);
    model.ComputeRunoffHydrograph(catchment, total.data(), second.data(), 2);
    EXPECT_EQ(0.0f, total[0]);
    EXPECT_NEAR(0.1 * (36.0 - 6.0) / 36.0, total[1], 1e-6);
}

} // namespace
