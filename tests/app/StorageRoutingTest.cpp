/*
 * Checks one routing step, which finds the outflow at the end of dt minutes and updates the
 * storage passed by reference. Expected outflows come from a closed form or from bisection on the
 * continuity balance: storage gained equals mean inflow less mean outflow, times 60 dt. The first
 * argument picks the storage relation: a power law in k and m, one per length read from texts, or
 * the water level in a section. RectangularChannel plays that section and records the levels and
 * slope it is asked for.
 */
#include "app/StorageRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Closed form of the linear reservoir S = Q over one step of dt minutes.
double LinearReservoirOutflow(double dt, double inflowStart, double inflowEnd, double outflowStart,
                              double storageStart)
{
    // Putting S = Q into the balance and gathering the end-of-step terms gives Q (1 + 30 dt) = S1
    // + mean inflow * 60 dt - 30 dt * O1. The Filling case gives 60 / 31, about 1.935.
    return (storageStart + (inflowStart + inflowEnd) / 2.0 * 60.0 * dt - 30.0 * dt * outflowStart) / (1.0 + 30.0 * dt);
}

// Root of an increasing function by plain bisection, for checking the solver independently.
double Bisect(const std::function<double(double)>& f, double low, double high)
{
    // Needs a root between low and high; without one it closes in on an end. 200 halvings go past
    // the precision of a double, so no tolerance is needed.
    for (int i = 0; i < 200; ++i) {
        double mid = (low + high) / 2.0;
        (f(mid) > 0.0 ? high : low) = mid;
    }
    return (low + high) / 2.0;
}

struct LinearCase {
    const char* name;
    float dt;
    double inflowStart, inflowEnd, outflowStart, storageStart, upperBound;
};

class LinearReservoir : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearReservoir, MatchesClosedFormAndStoresTheAnswer)
{
    const LinearCase& c = GetParam();
    double storage = c.storageStart;
    // The end inflow is passed before the start inflow, opposite to LinearCase. The closed form
    // uses only their sum, so it cannot reveal a swap.
    double q = SolveStorageRoutingStep(2, c.dt, c.inflowEnd, c.inflowStart, c.outflowStart, storage, nullptr, 1.0, 1.0,
                                       "", "", 0.0f, 0.0, c.upperBound);
    EXPECT_NEAR(LinearReservoirOutflow(c.dt, c.inflowStart, c.inflowEnd, c.outflowStart, c.storageStart), q, 1e-4);
    EXPECT_DOUBLE_EQ(q, storage);   // S = k Q^m with k = m = 1
}

// SolutionAboveBound works out to 2200 / 31, about 71, against a bound of 2, and ZeroBound to 300
// / 31, about 9.7, against 0: the bound must not cap the answer.
INSTANTIATE_TEST_SUITE_P(
    Steps, LinearReservoir,
    ::testing::Values(LinearCase{"Filling", 1.0f, 0.0, 2.0, 0.0, 0.0, 10.0},
                      LinearCase{"Draining", 5.0f, 0.0, 0.0, 1.5, 400.0, 10.0},
                      LinearCase{"ShortStep", 0.1f, 3.0, 4.0, 2.0, 50.0, 20.0},
                      LinearCase{"SolutionAboveBound", 1.0f, 40.0, 60.0, 30.0, 100.0, 2.0},
                      LinearCase{"ZeroBound", 1.0f, 5.0, 5.0, 0.0, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SolveStorageRoutingStep, EmptyStorageStaysEmpty)
{
    double storage = 0.0;
    double q = SolveStorageRoutingStep(2, 1.0f, 0.0, 0.0, 0.0, storage, nullptr, 50.0, 0.77, "", "", 0.0f, 0.0, 10.0);
    EXPECT_NEAR(0.0, q, 1e-4);
    // The stricter check of the two: with S = 50 Q^0.77, a storage under 0.001 needs an outflow
    // under about 8e-7.
    EXPECT_NEAR(0.0, storage, 1e-3);
}

TEST(SolveStorageRoutingStep, NonlinearStorageSatisfiesContinuity)
{
    const double k = 120.0, m = 0.77, s1 = 300.0, i1 = 2.0, i2 = 3.5, o1 = 1.0;
    const float dt = 2.0f;
    // Storage and outflow both grow with q, so this increases as Bisect requires. It is -570 at q
    // = 0 and positive at 50, which brackets the root.
    auto residual = [&](double q) { return k * std::pow(q, m) - s1 - ((i1 + i2) / 2 - (o1 + q) / 2) * dt * 60; };
    double storage = s1;
    double q = SolveStorageRoutingStep(6, dt, i2, i1, o1, storage, nullptr, k, m, "", "", 0.0f, 0.0, 50.0);
    EXPECT_NEAR(Bisect(residual, 0.0, 50.0), q, 1e-4);
    EXPECT_DOUBLE_EQ(k * std::pow(q, m), storage);
}

TEST(SolveStorageRoutingStep, LengthPowerLawReadsItsTexts)
{
    // Q = a (S / L)^b with a = 2, b = 1 and L = 100: S = 50 Q.
    const double s1 = 200.0, i1 = 1.0, i2 = 3.0, o1 = 2.0;
    const float dt = 1.0f;
    double storage = s1;
    // k and m are 0, so the relation can come only from the texts and the length. The balance
    // gives 260 / 80 = 3.25 and leaves 162.5 stored.
    double q = SolveStorageRoutingStep(3, dt, i2, i1, o1, storage, nullptr, 0.0, 0.0, "2", "1", 100.0f, 0.0, 20.0);
    EXPECT_NEAR((s1 + (i1 + i2) / 2 * 60 * dt - 30 * dt * o1) / (50 + 30 * dt), q, 1e-4);
    EXPECT_NEAR(50.0 * q, storage, 1e-9);
}

TEST(SolveStorageRoutingStep, LengthPowerLawWithoutParametersStoresNothing)
{
    double storage = 30.0;
    double q = SolveStorageRoutingStep(3, 1.0f, 3.0, 1.0, 2.0, storage, nullptr, 0.0, 0.0, "", "x", 100.0f, 0.0, 20.0);
    EXPECT_TRUE(std::isfinite(q));
    // With no storage term the balance is 0 = S1 + 30 (I1 + I2) - 30 (O1 + Q), so the stored 30
    // leaves within the step and Q = 3.
    EXPECT_NEAR(3.0 + 1.0 - 2.0 + 2 * 30.0 / 60.0, q, 1e-4);
    EXPECT_DOUBLE_EQ(0.0, storage);
}

TEST(SolveStorageRoutingStep, OutflowBelowZeroEndsAtTheLowerEndWithItsStorage)
{
    // Nothing stored, nothing coming in, yet an outflow at the start: the balance wants a negative
    // outflow, which the search cannot reach.
    double storage = 0.0;
    double q = SolveStorageRoutingStep(2, 1.0f, 0.0, 0.0, 10.0, storage, nullptr, 50.0, 0.77, "", "", 0.0f, 0.0, 20.0);
    EXPECT_GE(q, 0.0);
    EXPECT_LT(q, 0.01);
    // Storage follows from the returned q even though the balance is not met, so the two still
    // agree.
    EXPECT_DOUBLE_EQ(50.0 * std::pow(q, 0.77), storage);
}

// A rectangular channel of width W with its bed at level z0; only the main channel carries water.
class RectangularChannel : public CRoutingSection {
public:
    RectangularChannel(double width, double bed, std::string n) : m_Width(width), m_Bed(bed), m_N(std::move(n)) {}
    double GetBedLevel() override { return m_Bed; }
    void ComputeSubsectionGeometry(double level, double& mainArea, double& leftArea, double& rightArea,
                                   double& mainPerimeter, double& leftPerimeter, double& rightPerimeter,
                                   double& topWidth) override
    {
        m_Levels.push_back(level);
        double depth = std::max(0.0, level - m_Bed);
        mainArea = m_Width * depth;
        mainPerimeter = depth > 0.0 ? m_Width + 2.0 * depth : 0.0;
        leftArea = rightArea = leftPerimeter = rightPerimeter = 0.0;
        topWidth = depth > 0.0 ? m_Width : 0.0;
    }
    double ComputeManningFlow(double level, double slope) override
    {
        m_FlowSlope = slope;
        return Flow(level, slope, 2.0 / 3.0);
    }
    std::string GetMainManningText() const override { return m_N; }
    std::string GetLeftManningText() const override { return ""; }
    std::string GetRightManningText() const override { return ""; }

    double Flow(double level, double slope, double exponent) const
    {
        double depth = std::max(0.0, level - m_Bed);
        double n = std::stod(m_N);
        // Leaving early when n is 0 avoids a division by zero and gives the zero flow that the
        // test without roughness expects.
        if (depth <= 0.0 || n <= 0.0) return 0.0;
        double area = m_Width * depth;
        return area / n * std::pow(area / (m_Width + 2.0 * depth), exponent) * std::sqrt(slope);
    }

    double m_Width, m_Bed;
    std::string m_N;
    std::vector<double> m_Levels;
    // Stays negative until ComputeManningFlow is called, so the slope check fails if the call is
    // never made.
    double m_FlowSlope = -1.0;
};

struct LevelCase {
    const char* name;
    double inflow;
    bool deeperThan30m;
};

class LevelMethod : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelMethod, SolvesForTheLevelAndReturnsItsManningFlow)
{
    const LevelCase& c = GetParam();
    RectangularChannel channel(10.0, 100.0, "0.03");
    const double length = 200.0, slopePercent = 1.0, s1 = 1000.0, o1 = 0.5;
    const float dt = 1.0f;
    // The level that balances the step, with the routing's own Manning exponent 0.6667.
    auto residual = [&](double h) {
        double s = 10.0 * (h - 100.0) * length;
        double o = channel.Flow(h, slopePercent / 100, 0.6667);
        return s - s1 - ((c.inflow + c.inflow) / 2 - (o1 + o) / 2) * dt * 60;
    };
    double level = Bisect(residual, 100.0, 100.0 + 1e5);
    // Guards the table itself: Shallow settles about 0.43 m deep, Deep about 26 m and
    // AboveThirtyMetres about 12 km, inside the bracket.
    ASSERT_EQ(c.deeperThan30m, level > 130.0);

    double storage = s1;
    double q = SolveStorageRoutingStep(1, dt, c.inflow, c.inflow, o1, storage, &channel, 0.0, 0.0, "", "",
                                       static_cast<float>(length), slopePercent, 5.0);
    // The step hands back no level, so it is recovered from the stored volume over width times
    // length.
    double solvedLevel = 100.0 + storage / (10.0 * length);
    EXPECT_NEAR(level, solvedLevel, 0.0005);
    EXPECT_DOUBLE_EQ(channel.Flow(solvedLevel, 0.01, 2.0 / 3.0), q);
    EXPECT_DOUBLE_EQ(0.01, channel.m_FlowSlope);
    if (!c.deeperThan30m) {
        // When the answer lies within 30 m of the bed, the search may not look higher than that,
        // nor more than 42 times.
        EXPECT_LE(*std::max_element(channel.m_Levels.begin(), channel.m_Levels.end()), 130.0);
        EXPECT_LE(channel.m_Levels.size(), 42u);
    }
}

INSTANTIATE_TEST_SUITE_P(Channel, LevelMethod,
                         ::testing::Values(LevelCase{"Shallow", 2.0, false}, LevelCase{"Deep", 2000.0, false},
                                           LevelCase{"AboveThirtyMetres", 1e6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SolveStorageRoutingStep, LevelMethodWithoutRoughnessOnlyStores)
{
    // A main channel whose n reads as 0 passes nothing: the step only fills the storage.
    RectangularChannel channel(10.0, 100.0, "0");
    double storage = 1000.0;
    double q = SolveStorageRoutingStep(1, 1.0f, 4.0, 2.0, 1.0, storage, &channel, 0, 0, "", "", 200.0f, 1.0, 5.0);
    EXPECT_DOUBLE_EQ(0.0, q);
    // Mean inflow 3 less mean outflow 0.5 adds 150 over 60 s. The tolerance is 0.0005 m of level
    // turned into volume, which is 1.
    EXPECT_NEAR(1000.0 + (3.0 - 0.5) * 60.0, storage, 10.0 * 200.0 * 0.0005);
}

// Unlike the length power law without parameters, which leaves zero storage, a null section leaves
// the storage as it was.
TEST(SolveStorageRoutingStep, LevelMethodWithoutSectionChangesNothing)
{
    double storage = 12.0;
    EXPECT_DOUBLE_EQ(0.0, SolveStorageRoutingStep(1, 1.0f, 5.0, 5.0, 1.0, storage, nullptr, 0, 0, "", "", 100.0f, 1.0, 5.0));
    EXPECT_DOUBLE_EQ(12.0, storage);
}

} // namespace
