// The overflow route's cross-section hydraulics (normal and critical depth, depth × velocity, safe
// flow, travel time) and its spill (flow at a level, level for a flow), checked against hand
// calculations on small sections: a V road section and a 10 m wide rectangular channel.

#include "support/TestSupport.h"
#include "RouteSections.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "overflow/HydroBrake.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class RouteHydraulicsTest : public RouteSectionsTest {
protected:
    // The only section is the channel with n = 0.01685, the route's slope 1 % and its safe depth
    // 0.05 m (V d = 0.04, safe at once): A = 0.5, P = 10.1, V = (0.5 / 10.1)^(2/3) × 0.1 / 0.01685
    // = 0.80014 m/s.
    static void UseSlowChannel(COverflowRoute& route)
    {
        g_OverflowCrossSectionList.clear();
        g_OverflowCrossSectionList.push_back(ChannelSection("0.01685"));
        route.m_SectionId = kChannelId;
        route.m_Slope = "1";
        route.m_SafeDepthMajor = 0.05f;
    }
};

// ---------------------------------------------------------------------------------------------
// Safe flow and travel time

TEST_F(RouteHydraulicsTest, SafeFlowOfARoadIsTheManningFlowWhereDepthTimesVelocityIsTheSafeValue)
{
    COverflowRoute route;
    route.m_SectionId = kRoadId;
    route.m_Slope = "2";
    route.m_SafeDepthVelocity = 0.6f;

    // Hand calculation, S = 0.02, n = 0.02: R = 20 d² / (2 d √401) = 0.49938 d, V = R^(2/3) √S / n
    // = 4.4508 d^(2/3), so V d = 0.6 at d^(5/3) = 0.13481, d = 0.30049 m, where Q = V A = (0.6 / d)
    // × 20 d² = 12 d = 3.6059 m³/s. The bisection from [0, 0.5] probes 0.5, 0.25, 0.375, 0.3125,
    // 0.28125, 0.296875, 0.3046875, 0.30078125 and last 0.2998047 (bracket 0.98 mm): the safe flow
    // is that probe's Q = 20 d² × 4.4508 d^(2/3) = 3.58401 m³/s, and the depth the next midpoint,
    // 0.3002930, within half a millimetre of 0.30049.
    double depth = 0.5;
    const float q = route.ComputeSafeFlow(depth, std::string(), -1);
    EXPECT_NEAR(q, 3.58401, 1e-4);
    EXPECT_NEAR(depth, 0.3002930, 1e-6);
    EXPECT_NEAR(depth, 0.30049, 0.0005);

    // A safe depth that is safe as a whole stops at once: at 0.2 m, A = 0.8 m², P = 8.0100 m,
    // V = (0.8 / 8.01)^(2/3) × √0.02 / 0.02 = 1.5221 m/s, V d = 0.30 ≤ 0.6; Q = 1.2177 m³/s.
    depth = 0.2;
    EXPECT_NEAR(route.ComputeSafeFlow(depth, std::string(), -1), 1.2177, 1e-4);
    EXPECT_DOUBLE_EQ(depth, 0.2);

    // A slope text given to the operation replaces the route's: S = 0.005 halves the velocity of
    // S = 0.02 (√ of a quarter), so 0.2 m gives Q = 1.2177 / 2.
    depth = 0.2;
    EXPECT_NEAR(route.ComputeSafeFlow(depth, "0.5", -1), 1.2177 / 2.0, 1e-4);
    // Another section by id: the channel at 0.2 m (A = 2, P = 10.4, n 0.015, S = 0.02) moves
    // 2 × 0.19231^(2/3) × √0.02 / 0.015 = 6.2823 m³/s at V d = 0.63 > 0.6, so the depth is bisected.
    depth = 0.2;
    route.ComputeSafeFlow(depth, std::string(), kChannelId);
    EXPECT_LT(depth, 0.2);
}

TEST_F(RouteHydraulicsTest, SafeFlowIsZeroWithoutDepthSlopeOrSection)
{
    COverflowRoute route;
    route.m_SectionId = kRoadId;
    route.m_Slope = "2";
    struct Case {
        const char* what;
        double depth;
        const char* slope;
        int section;
    };
    const std::vector<Case> cases = {
        {"no depth", 0.0, "2", kRoadId},
        {"a depth of 1 mm", 0.001, "2", kRoadId},
        {"a slope of 0", 0.3, "0", kRoadId},
        {"a falling slope", 0.3, "-1", kRoadId},
        {"a slope that is no number", 0.3, "steep", kRoadId},
        {"a section not in the data base", 0.3, "2", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        route.m_Slope = c.slope;
        double depth = c.depth;
        EXPECT_EQ(route.ComputeSafeFlow(depth, std::string(), c.section), 0.0f);
    }
}

TEST_F(RouteHydraulicsTest, TravelTimeAtTheSafeVelocityToATenthOfAMinute)
{
    COverflowRoute route;
    UseSlowChannel(route);
    route.m_TravelTime = 7.0f;

    route.m_ReachLength = "120";   // 120 / 0.80014 / 60 = 2.4996 min -> 2.5
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 2.5f);
    route.m_ReachLength = "130";   // 130 / 0.80014 / 60 = 2.7079 min -> 2.7
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 2.7f);
    route.m_ReachLength = "1";     // 0.02 min: at least 0.1
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 0.1f);

    // Water that cannot move takes the shortest time: no slope, or a section without roughness.
    route.m_ReachLength = "130";
    route.m_Slope = "0";
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 0.1f);
    route.m_Slope = "1";
    g_OverflowCrossSectionList.front()->m_MainN.clear();
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 0.1f);
    // A velocity so small that the time overflows any whole number still gives a number.
    g_OverflowCrossSectionList.front()->m_MainN = "1e30";
    EXPECT_GT(route.ComputeTravelTime(), 1e7f);

    // Without a reach length the stored time stands; without a section, 0.01.
    route.m_ReachLength.clear();
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 7.0f);
    route.m_ReachLength = "130";
    route.m_SectionId = 99;
    EXPECT_FLOAT_EQ(route.ComputeTravelTime(), 0.01f);
}

// A route record read with a travel time the program computed gets it computed again from its
// section; a typed one stays.
TEST_F(RouteHydraulicsTest, ReadingARouteComputesItsTravelTimeAgain)
{
    COverflowRoute route;
    UseSlowChannel(route);
    route.m_ReachLength = "130";
    route.m_TravelTime = 9.9f;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        route.m_TravelTimeMode = mode;
        CArchive out(CArchive::store);
        route.Serialize(out);
        COverflowRoute read;
        CArchive in(out.GetBytes(), "route.pvx");
        read.Serialize(in);
        // Computed: 130 m at 0.80014 m/s is 2.7 min (as above).
        EXPECT_FLOAT_EQ(read.m_TravelTime, mode == 0 ? 2.7f : 9.9f);
    }
}

// ---------------------------------------------------------------------------------------------
// Depths

TEST_F(RouteHydraulicsTest, NormalDepthOfTheChannel)
{
    COverflowRoute route;
    route.m_SectionId = kChannelId;
    route.m_Slope = "1";
    // At 0.2 m: A = 2, P = 10.4, Q = 2 × 0.19231^(2/3) × 0.1 / 0.015 = 4.4423 m³/s.
    EXPECT_NEAR(route.DepthForFlow(4.4423f), 0.2, 0.001);
    EXPECT_NEAR(route.NormalDepthForFlow(4.4423f), 0.2, 0.001);

    // The full unsteady model takes the slope of the inverts: a fall of 0.02 m over 50 m is
    // S = 0.0004, where 0.2 m carries 4.4423 × √(0.0004 / 0.01) = 0.88845 m³/s.
    route.m_UpstreamInvert = 10.02f;
    route.m_DownstreamInvert = 10.0f;
    route.m_Length = 50.0f;
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    EXPECT_NEAR(route.DepthForFlow(0.88845f), 0.2, 0.001);
    EXPECT_NEAR(route.NormalDepthForFlow(0.88845f), 0.2, 0.001);
    // The lite model keeps the slope text.
    g_LiteHydraulics = 1;
    EXPECT_NEAR(route.DepthForFlow(4.4423f), 0.2, 0.001);
}

TEST_F(RouteHydraulicsTest, NormalDepthAtTheEdges)
{
    COverflowRoute route;
    route.m_SectionId = kChannelId;
    route.m_Slope = "1";
    // More than the channel carries at its top ends the bisection at the top, within 1 mm.
    EXPECT_NEAR(route.DepthForFlow(500.0f), 1.0, 0.001);
    EXPECT_NEAR(route.NormalDepthForFlow(500.0f), 1.0, 0.001);
    // 0.0004 m³/s: nothing for the results, a small bisected depth for the run.
    EXPECT_EQ(route.NormalDepthForFlow(0.0004f), 0.0f);
    const float small = route.DepthForFlow(0.0004f);
    EXPECT_GT(small, 0.0f);
    EXPECT_LT(small, 0.003f);
    // Without a section id both give 0; an id missing from the data base gives DepthForFlow
    // nothing and NormalDepthForFlow the last section of the data base (the channel).
    route.m_SectionId = -1;
    EXPECT_EQ(route.DepthForFlow(4.4423f), 0.0f);
    EXPECT_EQ(route.NormalDepthForFlow(4.4423f), 0.0f);
    route.m_SectionId = 99;
    EXPECT_EQ(route.DepthForFlow(4.4423f), 0.0f);
    EXPECT_NEAR(route.NormalDepthForFlow(4.4423f), 0.2, 0.001);
    // A section whose levels lie beyond a float's millimetre (at 50 000 m floats are 4 mm apart)
    // still ends its search, at the float nearest the depth.
    g_OverflowCrossSectionList.back()->ShiftLevels(50000.0f);
    route.m_SectionId = kChannelId;
    EXPECT_NEAR(route.DepthForFlow(4.4423f), 0.2, 0.005);
    EXPECT_NEAR(route.NormalDepthForFlow(4.4423f), 0.2, 0.005);
}

TEST_F(RouteHydraulicsTest, CriticalDepthAndDepthTimesVelocity)
{
    COverflowRoute route;
    route.m_SectionId = kChannelId;
    route.m_Slope = "1";
    // Rectangular channel: yc = (q² / g)^(1/3) with q = 2 / 10 m²/s, g = 9.8: 0.15983 m (the section's
    // search stops within 1 % of the critical Froude number).
    EXPECT_NEAR(route.CriticalDepthForFlow(2.0f), 0.15983, 0.002);

    // 2 m³/s at 0.2 m: A = 2 m², V = 1 m/s, V d = 0.2; the water surface is 10 m wide.
    EXPECT_NEAR(route.DepthTimesVelocity(2.0f, 0.2f), 0.2, 1e-6);
    double width = -1.0;
    EXPECT_NEAR(route.DepthVelocityAndWidth(2.0f, 0.2f, width), 0.2, 1e-6);
    EXPECT_NEAR(width, 10.0, 1e-6);
    // The thresholds: below 0.001 m³/s or 0.001 m nothing; the results' version below 0.0005 m³/s.
    EXPECT_EQ(route.DepthTimesVelocity(0.0009f, 0.2f), 0.0f);
    EXPECT_EQ(route.DepthTimesVelocity(2.0f, 0.0009f), 0.0f);
    EXPECT_NEAR(route.DepthVelocityAndWidth(0.0009f, 0.2f, width), 0.0009 * 0.2 / 2.0, 1e-9);
    EXPECT_EQ(route.DepthVelocityAndWidth(0.0004f, 0.2f, width), 0.0f);
    EXPECT_EQ(width, 0.0);
    // No water, no velocity (instead of a division by no area).
    EXPECT_EQ(route.DepthVelocityAndWidth(2.0f, 0.0f, width), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Spill

class RouteSpillTest : public RouteHydraulicsTest {
protected:
    void SetUp() override
    {
        RouteHydraulicsTest::SetUp();
        route.m_SpillMode = COverflowRoute::kSpillWeir;
        route.m_WeirCoefficient = 1.7f;
        route.m_CrestLength = 10.0f;
        route.m_CrestLevel = 50.0f;
        route.SetName("OF3");
        route.m_CurrentSeries = flows.data();
        upstream.m_LevelSeries = levels.data();
        route.m_UpstreamNode = &upstream;
    }
    void TearDown() override
    {
        route.m_CurrentSeries = nullptr;
        route.m_UpstreamNode = nullptr;
        upstream.m_LevelSeries = nullptr;
        RouteHydraulicsTest::TearDown();
    }

    COverflowRoute route;
    Node upstream;
    std::vector<float> flows = std::vector<float>(4, -1.0f);
    std::vector<float> levels = std::vector<float>(4, -1.0f);
};

TEST_F(RouteSpillTest, WeirSpillAndItsInverse)
{
    // C L (H - crest)^1.5 = 1.7 × 10 × 0.2^1.5 = 1.5205 m³/s, stored at the step.
    EXPECT_NEAR(route.SpillFlowAtLevel(50.2f, 1), 1.5205, 1e-4);
    EXPECT_NEAR(flows[1], 1.5205, 1e-4);
    // The inverse, crest + (Q / (C L))^0.66667 = 50 + 0.0894427^0.66667 = 50.2 within the rounding
    // of the exponent; stored in the upstream node's level series.
    EXPECT_NEAR(route.SpillLevelForFlow(1.5205f, 2), 50.2, 1e-4);
    EXPECT_NEAR(levels[2], 50.2, 1e-4);
    // Step -1 stores nothing.
    EXPECT_NEAR(route.SpillLevelForFlow(1.5205f, -1), 50.2, 1e-4);
    EXPECT_EQ(levels[3], -1.0f);

    // Below or at the crest: 0, stored as 0.
    EXPECT_EQ(route.SpillFlowAtLevel(49.0f, 0), 0.0f);
    EXPECT_EQ(flows[0], 0.0f);
    EXPECT_EQ(route.SpillFlowAtLevel(50.0f, 3), 0.0f);
    // No flow: the crest level, nothing stored.
    EXPECT_EQ(route.SpillLevelForFlow(0.0f, 0), 50.0f);
    EXPECT_EQ(levels[0], -1.0f);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(RouteSpillTest, WeirWithoutCoefficientOrLengthKeepsTheCrestAndSaysSo)
{
    const std::string message = Format(COverflowRoute::kSpillWeirMissingMessage, "OF3");
    for (float length : {-1.0f, 0.0f}) {
        SCOPED_TRACE(length);
        route.m_CrestLength = length;
        EXPECT_EQ(route.SpillLevelForFlow(1.0f, 1), 50.0f);
        EXPECT_EQ(levels[1], 50.0f);
        // C × L = 1 by two negative numbers is no weir either.
        route.m_WeirCoefficient = -1.0f;
        EXPECT_EQ(route.SpillLevelForFlow(1.0f, 1), length < 0.0f ? 51.0f : 50.0f);
        route.m_WeirCoefficient = 1.7f;
        // And no spill at any level.
        EXPECT_EQ(route.SpillFlowAtLevel(51.0f, 2), 0.0f);
    }
    // Said once per run.
    EXPECT_EQ(services.Messages().CountOf(message), 1);
}

TEST_F(RouteSpillTest, TableSpillBothWays)
{
    route.m_SpillMode = COverflowRoute::kSpillTable;
    route.m_CrestLevel = 50.0f;
    route.m_SpillLevels = {50.0f, 50.5f, 51.0f};
    route.m_SpillFlows = {0.0f, 1.0f, 3.0f};
    // Level 50.75 lies half way between 1 and 3 m³/s.
    EXPECT_FLOAT_EQ(route.SpillFlowAtLevel(50.75f, 1), 2.0f);
    EXPECT_FLOAT_EQ(flows[1], 2.0f);
    EXPECT_FLOAT_EQ(route.SpillLevelForFlow(2.0f, 1), 50.75f);
    // Never below the crest: a table starting below it gives the crest.
    route.m_SpillLevels = {49.0f, 51.0f};
    route.m_SpillFlows = {0.0f, 2.0f};
    EXPECT_FLOAT_EQ(route.SpillLevelForFlow(0.5f, 1), 50.0f);
    // An empty table spills nothing and lies at the crest.
    route.m_SpillLevels.clear();
    route.m_SpillFlows.clear();
    EXPECT_EQ(route.SpillFlowAtLevel(51.0f, 1), 0.0f);
    EXPECT_EQ(route.SpillLevelForFlow(1.0f, 1), 50.0f);
}

TEST_F(RouteSpillTest, DeviceSpillsByItsTableInCubicMetres)
{
    CHydroBrake brake;
    brake.m_CrestLevel = 10.0f;
    brake.m_SpillLevels = {0.0f, 2.0f};   // head losses, m
    brake.m_SpillFlows = {0.0f, 40.0f};   // L/s
    std::vector<float> series(2, -1.0f);
    brake.m_CurrentSeries = series.data();
    // Head 1 m: 20 L/s = 0.02 m³/s.
    EXPECT_NEAR(brake.SpillFlowAtLevel(11.0f, 1), 0.02, 1e-7);
    EXPECT_NEAR(series[1], 0.02, 1e-7);
    brake.m_CurrentSeries = nullptr;
}

TEST_F(RouteSpillTest, HooksOfTheHeadwallSplitUseTheSpill)
{
    route.m_UpstreamInvert = 48.0f;
    EXPECT_EQ(GetRouteSpillCrestLevel(route), 50.0f);
    EXPECT_NEAR(GetRouteSpillLevelForFlow(route, 1.5205f), 50.2, 1e-4);
    // Nothing is stored by the split's probes.
    EXPECT_EQ(levels, std::vector<float>(4, -1.0f));
}

} // namespace

// The slope filled in from the inverts keeps a nearly flat route's fall: 1 mm over 25 m is 0.004 %,
// which two decimals would store as "0.00", a flat route that the routing refuses.
TEST(RouteSlopeFromInverts, KeepsEnoughDigits)
{
    const struct {
        float upstream, downstream, length;
        const char* expected;
    } cases[] = {
        {10.0f, 9.9f, 10.0f, "1.00"},       // 0.1 / 10 = 1 %
        {10.001f, 10.0f, 25.0f, "0.004"},   // 0.001 / 25 = 0.004 % (float inverts: 0.00397 %)
        {10.0f, 9.99627f, 25.0f, "0.0149"}, // 0.00373 / 25 = 0.0149 %; "0.01" would lose a third
        {10.0f, 10.0f, 25.0f, "0.00"},
    };
    for (const auto& c : cases) {
        COverflowRoute route;
        route.m_UpstreamInvert = c.upstream;
        route.m_DownstreamInvert = c.downstream;
        route.m_Length = c.length;
        route.FillSlopeFromInverts();
        EXPECT_EQ(route.m_Slope, c.expected) << c.upstream << " " << c.downstream;
    }
    COverflowRoute withoutLength;
    withoutLength.m_Slope = "2";
    withoutLength.FillSlopeFromInverts();
    EXPECT_EQ(withoutLength.m_Slope, "2");
}
