// The basic model's level upstream of a bridge against hand calculations: velocity and energy
// coefficient, the base and pier coefficients, the free-surface branch (backwater and critical flow),
// pressure flow under the deck, flow over the deck, and the peak level in every branch.
//
// The sections are rectangles with vertical walls, all main channel. For a rectangle of width B at
// depth y the conveyance is K = By (By/(B+2y))^0.6667 / n while the one strip that holds water (the
// bed) has K = By y^0.6667 / n, so α = ((B + 2y) / B)^2.0001.

#include "BridgeFixture.h"

#include "app/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace bridge_test;

namespace {

constexpr double kG = 9.8;

class BridgeHydraulicsTest : public BridgeTestBase {
protected:
    void SetUp() override
    {
        BridgeTestBase::SetUp();
        ClearShownMessages();
    }
    void TearDown() override { ClearShownMessages(); }
};

double RectangleAlpha(double width, double depth) { return std::pow((width + 2.0 * depth) / width, 2.0001); }

double RectangleConveyance(double width, double depth, double n)
{
    const double area = width * depth;
    return area * std::pow(area / (width + 2.0 * depth), 0.6667) / n;
}

// The root of a decreasing function on [lo, hi] by bisection.
double Root(const std::function<double(double)>& f, double lo, double hi)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (f(mid) > 0.0)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

TEST_F(BridgeHydraulicsTest, VelocityAndEnergyCoefficientOfASection)
{
    const auto section = Rectangle(0, 20, 0, 10);
    struct Case {
        double level;
        double flow;
        double velocity;
        double alpha;
    };
    for (const Case& c : {Case{2.0, 10.0, 0.25, RectangleAlpha(20, 2)}, Case{0.5, 30.0, 3.0, RectangleAlpha(20, 0.5)},
                          Case{-1.0, 5.0, 0.0, 1.0}}) {
        const CBridge::VelocityAndAlpha va = CBridge::ComputeVelocityAndAlpha(*section, c.level, c.flow);
        EXPECT_NEAR(va.velocity, c.velocity, 1e-9) << c.level;
        EXPECT_NEAR(va.alpha, c.alpha, 1e-6) << c.level;
    }
}

TEST_F(BridgeHydraulicsTest, BaseCoefficientByAbutmentType)
{
    // Approach 20 m wide, opening 10 m wide, both n 0.03, at a level 2 m above the bed.
    const double m = RectangleConveyance(10, 2, 0.03) / RectangleConveyance(20, 2, 0.03);
    const double alpha1 = RectangleAlpha(20, 2);
    const double wing90 = 3.72 * std::pow(1 - m, 1.473);
    const double wing30 = 3.46 * std::pow(1 - m, 1.511);
    struct Case {
        int abutment;
        double m;
        double kb;
        double area;
    };
    for (const Case& c : {Case{0, 1.0, 0.0, 40.0}, Case{1, m, wing90, 20.0}, Case{2, m, (wing90 + wing30) / 2, 20.0},
                          Case{3, m, wing30, 20.0}, Case{4, m, 3.5 * std::pow(1 - m, 1.616), 20.0},
                          Case{7, 1.0, 0.0, 40.0}}) {
        SCOPED_TRACE(c.abutment);
        BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
        rig.bridge.SetOpeningSection(Rectangle(5, 10, 0, 10));
        rig.bridge.m_AbutmentType = c.abutment;
        const CBridge::BaseCoefficient base = rig.bridge.ComputeBaseCoefficient(2.0);
        EXPECT_NEAR(base.m, c.m, 1e-9);
        EXPECT_NEAR(base.kb, c.kb, 1e-9);
        EXPECT_NEAR(base.openingArea, c.area, 1e-9);
        EXPECT_NEAR(base.alpha1, alpha1, 1e-6);
        EXPECT_NEAR(base.alpha2, (alpha1 - 1) * c.m + 1, 1e-6);
    }

    // The opening ratio is held to 0.2 .. 1 before the coefficient is taken.
    struct Limit {
        float left;
        float width;
        double m;
    };
    for (const Limit& c : {Limit{9.5f, 1.0f, 0.2}, Limit{-5.0f, 30.0f, 1.0}}) {
        BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
        rig.bridge.SetOpeningSection(Rectangle(c.left, c.width, 0, 10));
        rig.bridge.m_AbutmentType = CBridge::kAbutment90DegreeWingwall;
        const CBridge::BaseCoefficient base = rig.bridge.ComputeBaseCoefficient(2.0);
        EXPECT_EQ(base.m, c.m);
        EXPECT_NEAR(base.kb, 3.72 * std::pow(1 - c.m, 1.473), 1e-12);
    }
}

TEST_F(BridgeHydraulicsTest, PierCoefficientFromTheBlockedShareOfTheOpening)
{
    // Two 0.5 m piers standing in 2 m of water in a 20 m² opening block J = 0.1; a third pier
    // outside the stations stands in no water.
    struct Row {
        int type;
        double a, b, c, d;
    };
    const Row rows[] = {{0, 13.577, 1.233, 1.053, 0.744}, {1, 11.372, 1.263, 1.044, 0.668},
                        {2, 6.425, 1.195, 1.042, 0.591},  {3, 5.397, 1.199, 1.04, 0.56},
                        {4, 3.964, 1.155, 1.035, 0.517},  {5, 3.964, 1.155, 1.035, 0.517},
                        {6, 3.216, 1.155, 1.033, 0.477},  {7, 2.951, 1.176, 1.029, 0.436},
                        {8, 2.003, 1.165, 1.027, 0.375},  {12, 13.577, 1.233, 1.053, 0.744}};
    CBridge bridge;
    bridge.SetOpeningSection(Rectangle(5, 10, 0, 10));
    bridge.m_PierOffsets = {7.0f, 13.0f, 40.0f};
    bridge.m_PierWidth = "0.5";
    for (const Row& r : rows) {
        bridge.m_PierType = r.type;
        EXPECT_NEAR(bridge.ComputePierCoefficient(2.0, 0.6, 20.0), r.a * std::pow(0.1, r.b) * r.c * std::pow(0.6, r.d),
                    1e-12)
            << r.type;
    }
    EXPECT_EQ(bridge.ComputePierCoefficient(2.0, 0.6, 0.0009), 0.0);
    bridge.m_PierOffsets.clear();
    EXPECT_EQ(bridge.ComputePierCoefficient(2.0, 0.6, 20.0), 0.0);
}

TEST_F(BridgeHydraulicsTest, FreeSurfaceBackwaterWithoutAbutments)
{
    // The opening is the approach channel's section (20 m); the outgoing channel is 10 m wide. At
    // T = 2 m and Q = 30 m³/s: An2 = 40, A4 = 20, A1 = 40, no piers, so the level is
    // T + α1 (2² - 1²) Vn2²/2g. The opening does not choke there.
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 10, 0, 10));
    rig.bridge.m_DeckSoffitLevel = "5";
    rig.bridge.m_DeckTopLevel = "6";
    rig.bridge.PrepareForRun(nullptr);
    const double expected = 2.0 + RectangleAlpha(20, 2) * 3.0 * 0.75 * 0.75 / (2 * kG);
    EXPECT_NEAR(rig.Level(1, 30.0f, 2.0f), expected, 1e-5);
    EXPECT_EQ(rig.tailwaters[1], 2.0f);
    EXPECT_FLOAT_EQ(rig.bridge.m_HighestLevel, static_cast<float>(expected));
}

TEST_F(BridgeHydraulicsTest, FreeSurfaceBackwaterThroughAbutmentsAndPiers)
{
    // Opening 10 m wide between 90 degree wingwalls in a 20 m channel, two 0.5 m square piers ("Two
    // square"), T = 2 m, Q = 20 m³/s.
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
    CBridge& bridge = rig.bridge;
    bridge.SetOpeningSection(Rectangle(5, 10, 0, 10));
    bridge.m_AbutmentType = CBridge::kAbutment90DegreeWingwall;
    bridge.m_PierType = 3;
    bridge.m_PierOffsets = {7.0f, 13.0f};
    bridge.m_PierWidth = "0.5";
    bridge.m_DeckSoffitLevel = "4";
    bridge.PrepareForRun(nullptr);   // keeps the opening: the bridge has abutments

    const double t = 2.0;
    const double m = RectangleConveyance(10, 2, 0.03) / RectangleConveyance(20, 2, 0.03);
    const double kb = 3.72 * std::pow(1 - m, 1.473);
    const double kp = 5.397 * std::pow(0.1, 1.199) * 1.04 * std::pow(m, 0.56);
    const double alpha1 = RectangleAlpha(20, 2);
    const double alpha2 = (alpha1 - 1) * m + 1;
    const double head = 1.0 / (2 * kG);   // Vn2 = 20 / 20
    const double h1 = (kb + kp) * alpha2 * head;
    const double a1 = 20 * (t + h1);
    const double expected = t + h1 + alpha1 * (std::pow(20.0 / 40.0, 2) - std::pow(20.0 / a1, 2)) * head;
    EXPECT_NEAR(rig.Level(0, 20.0f, 2.0f), expected, 1e-5);
}

TEST_F(BridgeHydraulicsTest, FreeSurfaceLevelOfCriticalFlowInTheOpening)
{
    // Openings between wingwalls in a 20 m channel with a wide outgoing channel (100 m), Q = 30 m³/s
    // and the tailwater at the opening's critical depth: the opening chokes, and the level is the one
    // critical flow in the opening needs: T + H with H = R(H),
    // R = f ((α - 1) M + 1) Vc²/2g - α V1²/2g + yc - T over the approach at T + H. With the 16 m
    // opening the backwater level stays below the tailwater; with the 14 m opening it lies between
    // the tailwater and the critical-flow level, which still governs.
    struct Case {
        float opening;
        bool backwaterBelowTailwater;
    };
    for (const Case& c : {Case{16.0f, true}, Case{14.0f, false}}) {
        SCOPED_TRACE(c.opening);
        BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 100, 0, 10));
        CBridge& bridge = rig.bridge;
        bridge.SetOpeningSection(Rectangle(10 - c.opening / 2, c.opening, 0, 10));
        bridge.m_AbutmentType = CBridge::kAbutment90DegreeWingwall;
        bridge.m_DeckSoffitLevel = "4";

        const double q = 30.0;
        const double b = c.opening;
        const double yc = std::cbrt((q / b) * (q / b) / kG);
        const double t = static_cast<float>(yc);
        const double m = RectangleConveyance(b, t, 0.03) / RectangleConveyance(20, t, 0.03);
        const double vc = q / (b * yc);
        const double f = 1 + 0.276 * std::pow(1 - m, 0.535);
        auto excess = [&](double h) {
            const double y = t + h;
            const double alpha = RectangleAlpha(20, y);
            const double v1 = q / (20 * y);
            const double r = std::max(0.0, f * ((alpha - 1) * m + 1) * vc * vc / (2 * kG) -
                                               alpha * v1 * v1 / (2 * kG) + yc - t);
            return r - h;
        };
        const double critical = t + Root(excess, 0.0, 5.0);

        const double kb = 3.72 * std::pow(1 - m, 1.473);
        const double alpha1 = RectangleAlpha(20, t);
        const double vn2 = q / (b * t);
        const double h1 = kb * ((alpha1 - 1) * m + 1) * vn2 * vn2 / (2 * kG);
        const double backwater =
            t + h1 + alpha1 * (std::pow(b / 100, 2) - std::pow(b * t / (20 * (t + h1)), 2)) * vn2 * vn2 / (2 * kG);
        EXPECT_EQ(backwater < t, c.backwaterBelowTailwater);
        ASSERT_GT(critical, backwater + 0.05);
        ASSERT_GT(critical, t + 0.05);

        EXPECT_NEAR(rig.Level(2, static_cast<float>(q), static_cast<float>(t)), critical, 0.01);
    }
}

TEST_F(BridgeHydraulicsTest, NoOpeningAreaOrNoApproachLeavesTheTailwater)
{
    // The approach is dry at a tailwater below its bed: no opening area.
    BridgeRig rig(Rectangle(0, 20, 1, 10), Rectangle(0, 20, 0, 10));
    rig.bridge.m_DeckSoffitLevel = "4";
    rig.bridge.PrepareForRun(nullptr);
    EXPECT_EQ(rig.Level(0, 5.0f, 0.5f), 0.5f);
    EXPECT_EQ(rig.bridge.m_HighestLevel, 0.5f);

    rig.bridge.m_IncomingLinks.RemoveAll();
    EXPECT_EQ(rig.Level(1, 5.0f, 2.5f), 2.5f);
    EXPECT_EQ(rig.bridge.m_HighestLevel, 2.5f);
}

// Pressure flow: opening 10 m wide, bed 0, soffit 3 m (Z = 3, z0 = 0); approach 20 m wide.
struct PressureCase {
    float flow;
    float tailwater;
    int piers;   // 0.5 m wide
};

double SubmergedLevel(const PressureCase& c)
{
    const double bn = 10.0 - 0.5 * c.piers;
    const double z = 3.0;
    const double yt = c.tailwater;
    const double q = c.flow;
    return yt * (1 + 0.945 * std::pow(q * q / (2 * kG * 0.64 * bn * bn * z * z) / yt, 1.337));
}

double FreePressureLevel(const PressureCase& c)
{
    const double bn = 10.0 - 0.5 * c.piers;
    const double z = 3.0;
    const double q = c.flow;
    auto excess = [&](double y) {
        const double cd = std::min(0.5, 0.52 * std::pow(std::max(y / z - 1, 1e-6), 0.108));
        const double v = q / (20 * y);
        return q * q / (2 * kG * cd * cd * bn * bn * z * z) + z / 2 - RectangleAlpha(20, y) * v * v / (2 * kG) - y;
    };
    return Root(excess, z, 30.0);
}

void SetPressureBridge(BridgeRig& rig, int piers, const char* top)
{
    rig.bridge.SetOpeningSection(Rectangle(0, 10, 0, 10));
    rig.bridge.m_AbutmentType = CBridge::kAbutment90DegreeWingwall;
    rig.bridge.m_DeckSoffitLevel = "3";
    rig.bridge.m_DeckTopLevel = top;
    rig.bridge.m_PierWidth = "0.5";
    rig.bridge.m_PierOffsets.assign(static_cast<std::size_t>(piers), 5.0f);
}

TEST_F(BridgeHydraulicsTest, PressureFlowTakesTheHigherOfFreeAndSubmergedFlow)
{
    struct Case {
        PressureCase pressure;
        bool submergedGoverns;
    };
    for (const Case& c : {Case{{40.0f, 3.5f, 0}, true}, Case{{150.0f, 3.5f, 2}, false}}) {
        SCOPED_TRACE(c.pressure.flow);
        BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
        SetPressureBridge(rig, c.pressure.piers, "20");
        const double submerged = SubmergedLevel(c.pressure);
        const double free = FreePressureLevel(c.pressure);
        EXPECT_EQ(c.submergedGoverns, submerged > free);
        const float level = rig.Level(1, c.pressure.flow, c.pressure.tailwater);
        if (c.submergedGoverns)
            EXPECT_NEAR(level, submerged, 1e-5);
        else
            EXPECT_NEAR(level, free, 0.005);
        EXPECT_EQ(rig.bridge.m_HighestLevel, level);
        EXPECT_EQ(rig.tailwaters[1], c.pressure.tailwater);
        EXPECT_EQ(services.Messages().Count(), 0);
    }
}

TEST_F(BridgeHydraulicsTest, OnlyATailwaterAboveTheSoffitMakesPressureFlow)
{
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 10, 0, 10));
    rig.bridge.m_DeckTopLevel = "6";
    rig.bridge.PrepareForRun(nullptr);
    const double freeSurface = 2.0 + RectangleAlpha(20, 2) * 3.0 * 0.75 * 0.75 / (2 * kG);
    rig.bridge.m_DeckSoffitLevel = "2";
    EXPECT_NEAR(rig.Level(0, 30.0f, 2.0f), freeSurface, 1e-5);
    rig.bridge.m_DeckSoffitLevel = "1.999";
    EXPECT_GT(std::fabs(rig.Level(1, 30.0f, 2.0f) - freeSurface), 0.01);
}

TEST_F(BridgeHydraulicsTest, FlowOverTheDeckSharesTheFlowWithTheOpening)
{
    // Q = 150 m³/s would stand at the free pressure-flow level (about 6.4 m) with the deck top at
    // 4.5 m: the weir over the 20 m wide deck (C = 1.7) takes Qw with
    // C Lw (z(Q - Qw) - 4.5)^1.5 = Qw, z the submerged-orifice level of the rest.
    const PressureCase full{150.0f, 3.5f, 2};
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
    SetPressureBridge(rig, 2, "4.5");
    auto submergedAt = [&](double rest) { return SubmergedLevel(PressureCase{static_cast<float>(rest), 3.5f, 2}); };
    const double overDeck =
        Root([&](double qw) { return 1.7 * 20 * std::pow(std::max(0.0, submergedAt(150 - qw) - 4.5), 1.5) - qw; },
             0.0, 150.0);
    const double expected = submergedAt(150 - overDeck);
    ASSERT_LT(expected, FreePressureLevel(full));
    const float level = rig.Level(3, 150.0f, 3.5f);
    EXPECT_NEAR(level, expected, 0.02);
    EXPECT_GT(level, 4.5f);
    EXPECT_EQ(rig.bridge.m_HighestLevel, level);

    // A deck top above every submerged level the flow can give: the level is the deck top.
    BridgeRig high(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
    SetPressureBridge(high, 2, "5.8");
    ASSERT_LT(submergedAt(150), 5.8);
    ASSERT_GT(FreePressureLevel(full), 5.8);
    EXPECT_EQ(high.Level(0, 150.0f, 3.5f), 5.8f);
    EXPECT_EQ(high.bridge.m_HighestLevel, 5.8f);
}

TEST_F(BridgeHydraulicsTest, PeakLevelIsTheHighestOfTheSteps)
{
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
    SetPressureBridge(rig, 0, "20");
    const float pressure = rig.Level(0, 40.0f, 3.5f);   // pressure branch
    const float lower = rig.Level(1, 5.0f, 1.0f);       // free-surface branch
    EXPECT_LT(lower, pressure);
    EXPECT_EQ(rig.bridge.m_HighestLevel, pressure);
    EXPECT_EQ(rig.levels[0], pressure);
    EXPECT_EQ(rig.levels[1], lower);
}

TEST_F(BridgeHydraulicsTest, AnIterationThatCannotSettleEndsWithAMessage)
{
    BridgeRig rig(Rectangle(0, 20, 0, 10), Rectangle(0, 20, 0, 10));
    SetPressureBridge(rig, 0, "20");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    rig.bridge.SetName("B3");
    rig.bridge.ComputePressureFlowLevel(0, nan, *rig.bridge.GetApproachSection(), 3.5, false);
    rig.bridge.ComputePressureFlowLevel(0, nan, *rig.bridge.GetApproachSection(), 3.5, false);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_NE(services.Messages().Last().text.find("bridge B3"), std::string::npos);
}

} // namespace
