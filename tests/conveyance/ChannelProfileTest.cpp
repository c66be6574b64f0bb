// Backwater profiles of the irregular, prismatic, multiple and circular channels against independent
// solutions: a rectangular channel's profile compared with a fine Runge-Kutta integration of the
// gradually varied flow equation, a long trapezoidal channel compared with a fine direct-step
// integration, normal depth reached far upstream, critical depth at a free outfall, the part-full
// circular section against its closed forms, and the messages of the profiles' pass limits.

#include "analysis/Globals.h"
#include "app/Messages.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kG = 9.8;
constexpr double kWidth = 2.0;
constexpr double kN = 0.015;

class ChannelProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_RunStormCount = 0;
        ClearShownMessages();
    }
    void TearDown() override { ClearShownMessages(); }
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

// A rectangle 2 m wide with walls 10 m high on a bed at the level, n 0.015.
std::unique_ptr<CCrossSection> Rectangle(double bed, double distance)
{
    auto section = std::make_unique<CCrossSection>();
    const float b = static_cast<float>(bed);
    section->SetPoints({0.0f, 0.0f, 2.0f, 2.0f}, {b + 10.0f, b, b, b + 10.0f});
    section->m_MainN = "0.015";
    section->m_ChannelDistance = Format("%g", distance);
    return section;
}

// Rectangular channel: friction slope and Froude number squared at a depth.
double FrictionSlope(double q, double y)
{
    const double area = kWidth * y;
    const double radius = area / (kWidth + 2.0 * y);
    const double v = q / area;
    return kN * kN * v * v / std::pow(radius, 4.0 / 3.0);
}
double FroudeSquared(double q, double y) { return q * q * kWidth / (kG * std::pow(kWidth * y, 3.0)); }

// Depth after integrating the gradually varied flow equation upstream over a distance (RK4).
double IntegrateUpstream(double q, double bedSlope, double depth, double distance)
{
    const int steps = 20000;
    const double h = distance / steps;
    auto slope = [&](double y) { return -(bedSlope - FrictionSlope(q, y)) / (1.0 - FroudeSquared(q, y)); };
    for (int i = 0; i < steps; ++i) {
        const double k1 = slope(depth);
        const double k2 = slope(depth + h * k1 / 2);
        const double k3 = slope(depth + h * k2 / 2);
        const double k4 = slope(depth + h * k3);
        depth += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
    }
    return depth;
}

double Bisect(const std::function<double(double)>& f, double lo, double hi)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (f(mid) > 0) == (f(hi) > 0) ? hi = mid : lo = mid;
    }
    return (lo + hi) / 2;
}

TEST_F(ChannelProfileTest, LevelRectangularReachMatchesTheIntegratedProfile)
{
    CIrregularChannel channel(false);
    auto section = Rectangle(0.0, 0.0);
    const float q = 2.0f;
    for (const double length : {50.0, 500.0}) {
        SCOPED_TRACE(length);
        const double upstream = channel.ComputeStepProfile(*section, *section, length, length, length, 1.0, q);
        EXPECT_NEAR(upstream, IntegrateUpstream(q, 0.0, 1.0, length), 0.003);
    }
    // The velocities seen are kept as peaks: 1 m/s at the downstream end.
    EXPECT_NEAR(section->m_PeakVelocity, 1.0, 1e-6);
    EXPECT_NEAR(channel.m_PeakVelocity, 1.0, 1e-6);
}

TEST_F(ChannelProfileTest, OneStepSolvesTheEnergyBalance)
{
    // 50 m is shorter than the distance over which friction takes one step height (0.05 m), so the
    // profile is one step: E_U = E_D + S̄ L with S̄ = 4 Q² / (K_U + K_D)².
    CIrregularChannel channel(false);
    auto section = Rectangle(0.0, 0.0);
    const double q = 2.0, yD = 1.0, length = 50.0;
    auto conveyance = [](double y) {
        const double area = kWidth * y;
        return area * std::pow(area / (kWidth + 2 * y), 2.0 / 3.0) / kN;
    };
    auto energy = [&](double y) { return y + std::pow(q / (kWidth * y), 2) / (2 * kG); };
    auto solve = [&](double contraction) {
        return Bisect(
            [&](double y) {
                const double k = conveyance(y) + conveyance(yD);
                const double vD = q / (kWidth * yD), vU = q / (kWidth * y);
                return energy(y) - energy(yD) - 4 * q * q / (k * k) * length -
                       contraction * (vD * vD - vU * vU) / (2 * kG);
            },
            yD, yD + 1.0);
    };
    EXPECT_NEAR(channel.ComputeStepProfile(*section, *section, length, length, length, yD, static_cast<float>(q)),
                solve(0.0), 0.0015);
    // The flow speeds up towards the downstream section: the upstream section's contraction
    // coefficient adds its loss.
    section->m_ContractionCoef = 5.0f;
    const double withLoss = channel.ComputeStepProfile(*section, *section, length, length, length, yD, 2.0f);
    EXPECT_GT(withLoss, solve(0.0) + 0.005);
    // The balance is accepted within 1 mm of energy, which the loss makes worth about 2 mm of level.
    EXPECT_NEAR(withLoss, solve(5.0), 0.0025);
}

TEST_F(ChannelProfileTest, CriticalDepthControlsAFreeOutfall)
{
    CIrregularChannel channel(false);
    auto section = Rectangle(0.0, 0.0);
    const float q = 2.0f;
    const double critical = std::cbrt((q / kWidth) * (q / kWidth) / kG);   // 0.467 m
    EXPECT_NEAR(section->FindCriticalLevel(q), critical, 0.002);
    // A downstream level below critical is raised to it before the profile starts.
    const double startCritical = section->FindCriticalLevel(q);
    const double fromBed = channel.ComputeStepProfile(*section, *section, 2.0, 2.0, 2.0, 0.0, q);
    EXPECT_EQ(fromBed, channel.ComputeStepProfile(*section, *section, 2.0, 2.0, 2.0, startCritical, q));
    // A short reach from critical stays just above it: near critical the energy changes with the
    // square of the depth, so the friction of 2 m lifts the subcritical solution by a few cm.
    EXPECT_GT(fromBed, critical);
    EXPECT_LT(fromBed, critical + 0.06);
}

TEST_F(ChannelProfileTest, SectionConveyanceRunsAtCriticalBelowIt)
{
    // Also for a section below the datum, whose critical level is negative.
    CIrregularChannel channel(false);
    for (const double bed : {1.0, -3.0}) {
        SCOPED_TRACE(bed);
        auto section = Rectangle(bed, 0.0);
        const double critical = section->FindCriticalLevel(2.0f);
        double level = bed + 0.1;
        const auto props = channel.ComputeSectionConveyance(*section, level, 10, 10, 10, 2.0f);
        EXPECT_EQ(level, critical);
        EXPECT_NEAR(props.area, kWidth * (critical - bed), 1e-6);
        EXPECT_NEAR(props.width, kWidth, 1e-6);
        // Above critical the level stays as given.
        level = bed + 1.0;
        const auto deep = channel.ComputeSectionConveyance(*section, level, 10, 10, 10, 2.0f);
        EXPECT_EQ(level, bed + 1.0);
        EXPECT_NEAR(deep.radius, 2.0 / 4.0, 1e-6);
        EXPECT_NEAR(deep.conveyance, 2.0 * std::pow(0.5, 2.0 / 3.0) / kN, 1e-3);
        EXPECT_NEAR(deep.energySum, std::pow(deep.conveyance, 3) / 4.0, 1e-2);
    }
}

TEST_F(ChannelProfileTest, TinyFlowsGiveTheHigherOfTheDownstreamLevelAndTheBed)
{
    CIrregularChannel channel(false);
    auto down = Rectangle(0.0, 0.0);
    auto up = Rectangle(0.5, 0.0);
    EXPECT_EQ(channel.ComputeStepProfile(*down, *up, 100, 100, 100, 0.2, 0.0005f), 0.5);
    EXPECT_EQ(channel.ComputeStepProfile(*down, *up, 100, 100, 100, 0.8, 0.0005f), 0.8);
    // A downstream section without points gives 0.
    CCrossSection empty;
    EXPECT_EQ(channel.ComputeStepProfile(empty, *up, 100, 100, 100, 0.8, 1.0f), 0.0);
}

TEST_F(ChannelProfileTest, SectionsWithinHalfAMetreOfANodeCountAsAtTheNode)
{
    struct Case {
        double firstDistance;
        double lastDistance;
        bool lastReach;    // a profile runs from the node to the last section
        bool firstReach;   // and from the first section to the upstream node
    };
    const Case cases[] = {{0.5, 99.5, false, false}, {0.6, 99.4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstDistance);
        CIrregularChannel channel(false);
        channel.m_Length = 100.0f;
        channel.AddSection(Rectangle(0.0, c.firstDistance));
        channel.AddSection(Rectangle(0.0, c.lastDistance));
        Node down;
        float levels[1] = {1.0f};
        float flows[1] = {2.0f};
        down.m_LevelSeries = levels;
        channel.m_DownstreamNode = &down;
        channel.m_CurrentSeries = flows;
        const float upstream = channel.ComputeUpstreamLevel(0, 60.0f);
        const float last = channel.GetSection(1)->m_CurrentWaterLevel;
        const float first = channel.GetSection(0)->m_CurrentWaterLevel;
        EXPECT_EQ(last > 1.0f, c.lastReach);
        EXPECT_GE(last, 1.0f);
        EXPECT_GT(first, last);
        EXPECT_EQ(upstream > first, c.firstReach);
        EXPECT_GE(upstream, first);
        channel.m_DownstreamNode = nullptr;
        channel.m_CurrentSeries = nullptr;
        down.m_LevelSeries = nullptr;
    }
}

TEST_F(ChannelProfileTest, PeakLevelsOfSectionsAfterAnUnsteadyRun)
{
    CIrregularChannel channel(false);
    channel.m_Length = 200.0f;
    channel.AddSection(Rectangle(0.0, 0.0));
    channel.AddSection(Rectangle(0.0, 50.0));
    Node up, down;
    up.m_Kind = kKindNode;
    down.m_Kind = kKindPit;
    // Two storms and the worst case.
    up.m_HighestLevelPerStorm = {10.0f, 11.0f, 12.0f};
    down.m_HighestLevelPerStorm = {9.0f, 9.5f, 10.0f};
    channel.m_UpstreamNode = &up;
    channel.m_DownstreamNode = &down;

    g_UnsteadyHydraulics = 0;
    channel.InterpolateMaxWaterLevels();
    EXPECT_EQ(channel.GetSection(1)->m_PeakWaterLevel, -9999.0f);   // only after unsteady runs

    g_UnsteadyHydraulics = 1;
    g_RunStormCount = 2;
    channel.InterpolateMaxWaterLevels();
    EXPECT_FLOAT_EQ(channel.GetSection(0)->m_PeakWaterLevel, 12.0f);
    EXPECT_FLOAT_EQ(channel.GetSection(1)->m_PeakWaterLevel, 11.5f);
    // One storm: its own entry; a node other than a plain node gives its second level series.
    g_RunStormCount = 1;
    up.m_Kind = kKindPit;
    up.m_SecondValuePerStorm = {14.0f, 0.0f};
    channel.InterpolateMaxWaterLevels();
    EXPECT_FLOAT_EQ(channel.GetSection(1)->m_PeakWaterLevel, 12.75f);
    g_UnsteadyHydraulics = 0;
    g_RunStormCount = 0;
    channel.m_UpstreamNode = channel.m_DownstreamNode = nullptr;
}

// A 5 km channel at 0.1 % described by a rectangle every 50 m, run through the basic model's
// upstream-level operation.
class SlopingChannel : public ChannelProfileTest {
protected:
    void SetUp() override
    {
        ChannelProfileTest::SetUp();
        m_Channel.m_Length = static_cast<float>(kLength);
        m_Channel.m_UpstreamInvert = static_cast<float>(kLength * kSlope);
        m_Channel.m_DownstreamInvert = 0.0f;
        for (int i = 0; i <= kSections - 1; ++i) {
            const double distance = i * kLength / (kSections - 1);
            m_Channel.AddSection(Rectangle((kLength - distance) * kSlope, distance));
        }
        m_Channel.m_DownstreamNode = &m_Down;
        m_Down.m_LevelSeries = m_Levels;
        m_Channel.m_CurrentSeries = m_Flows;
    }
    void TearDown() override
    {
        m_Channel.m_DownstreamNode = nullptr;
        m_Channel.m_CurrentSeries = nullptr;
        m_Down.m_LevelSeries = nullptr;
    }
    static constexpr double kLength = 5000.0;
    static constexpr double kSlope = 0.001;
    static constexpr int kSections = 101;
    CIrregularChannel m_Channel{false};
    Node m_Down;
    float m_Levels[2] = {0.0f, 0.0f};
    float m_Flows[2] = {2.0f, 2.0f};
};

TEST_F(SlopingChannel, NormalDepthIsReachedFarUpstream)
{
    const double q = 2.0;
    const double normal = Bisect(
        [&](double y) {
            const double area = kWidth * y;
            return area * std::pow(area / (kWidth + 2 * y), 2.0 / 3.0) * std::sqrt(kSlope) / kN - q;
        },
        0.1, 5.0);
    const double upstreamBed = kLength * kSlope;
    // Backwater from a high tailwater, and the drawdown from a free outfall.
    for (const float tailwater : {1.8f, 0.0f}) {
        SCOPED_TRACE(tailwater);
        m_Levels[1] = tailwater;
        const float upstream = m_Channel.ComputeUpstreamLevel(1, 60.0f);
        EXPECT_NEAR(upstream - upstreamBed, normal, 0.01);
        EXPECT_FLOAT_EQ(m_Channel.GetSection(0)->m_CurrentWaterLevel, upstream);
    }
    // Part way up the backwater curve the sections agree with the integrated profile.
    m_Levels[1] = 1.8f;
    m_Channel.ComputeUpstreamLevel(1, 60.0f);
    for (const int index : {95, 80, 60}) {
        SCOPED_TRACE(index);
        CCrossSection& section = *m_Channel.GetSection(index);
        const double fromOutlet = kLength - index * kLength / (kSections - 1);
        const double expected = IntegrateUpstream(q, kSlope, 1.8, fromOutlet);
        EXPECT_NEAR(section.m_CurrentWaterLevel - section.GetBedLevel(), expected, 0.01);
    }
}

TEST_F(SlopingChannel, HeadwallsAndCulvertsGiveThePreviousStepsLevel)
{
    // A short channel, so that the tailwater shows upstream.
    m_Channel.m_Length = 100.0f;
    m_Channel.SetSections({});
    m_Channel.AddSection(Rectangle(0.0, 0.0));
    m_Levels[0] = 1.8f;
    m_Levels[1] = 0.0f;
    m_Down.m_Kind = kKindNode;
    const float fromStep0 = m_Channel.ComputeUpstreamLevel(0, 60.0f);
    const float fromStep1 = m_Channel.ComputeUpstreamLevel(1, 60.0f);
    EXPECT_GT(fromStep0, fromStep1 + 1.0f);
    for (const int kind : {kKindCulvert, kKindHeadwall}) {
        m_Down.m_Kind = kind;
        EXPECT_EQ(m_Channel.ComputeUpstreamLevel(1, 60.0f), fromStep0);
        EXPECT_EQ(m_Channel.ComputeUpstreamLevel(0, 60.0f), fromStep0);   // no step before the first
    }
    m_Down.m_Kind = kKindNode;
}

// ---------------------------------------------------------------------------------------------
// A long trapezoidal channel

// The trapezoid of the long channel: a 3 m base, sides 1.5 horizontal to 1 vertical and Manning's n
// 0.030 (an earth channel). At 5 m³/s on a 0.1 % bed its normal depth is 1.179 m:
//   A = (3 + 1.5 × 1.179) × 1.179 = 5.622 m², P = 3 + 2 × 1.179 × √3.25 = 7.251 m, R = 0.7754 m,
//   Q = A R^(2/3) √0.001 / n = 5.622 × 0.8441 × 0.031623 / 0.030 = 5.00 m³/s;
// and its critical depth is 0.592 m: A = 2.302 m², B = 3 + 3 × 0.592 = 4.776 m, Q² B / (g A³) = 1.00.
struct Trapezoid {
    double base = 3.0;
    double side = 1.5;
    double n = 0.030;
    double slope = 0.001;

    double Area(double y) const { return (base + side * y) * y; }
    double Perimeter(double y) const { return base + 2.0 * y * std::sqrt(1.0 + side * side); }
    double TopWidth(double y) const { return base + 2.0 * side * y; }
    double Conveyance(double y) const { return Area(y) * std::pow(Area(y) / Perimeter(y), 2.0 / 3.0) / n; }
    double Energy(double y, double q) const { return y + std::pow(q / Area(y), 2) / (2 * kG); }
    double FrictionSlope(double y, double q) const { return q * q / std::pow(Conveyance(y), 2); }
    double NormalDepth(double q) const
    {
        return Bisect([&](double y) { return Conveyance(y) * std::sqrt(slope) - q; }, 0.001, 20.0);
    }
    double CriticalDepth(double q) const
    {
        return Bisect([&](double y) { return q * q * TopWidth(y) / (kG * std::pow(Area(y), 3)) - 1.0; }, 0.001, 20.0);
    }
    // Direct step: the depth a distance upstream of a section at the start depth. The depth moves in
    // 200,000 equal parts towards normal depth on a mild bed, towards critical depth on a steep one (a
    // subcritical profile cannot pass it); a part from y1 to y2 is (E(y1) - E(y2)) / (S0 - mean Sf)
    // long. Past the last part the depth stays where it ended.
    double DepthUpstream(double q, double start, double distance) const
    {
        const double target = std::max(NormalDepth(q), CriticalDepth(q));
        const int parts = 200000;
        const double dy = (target - start) / parts;
        double x = 0.0;
        double y = start;
        for (int i = 0; i < parts; ++i) {
            const double next = y + dy;
            const double meanFriction = (FrictionSlope(y, q) + FrictionSlope(next, q)) / 2.0;
            const double dx = (Energy(y, q) - Energy(next, q)) / (slope - meanFriction);
            if (x + dx >= distance) return y + dy * (distance - x) / dx;
            x += dx;
            y = next;
        }
        return y;
    }
};

// A prismatic channel of the trapezoid, falling towards the downstream node at the level 0, with the
// downstream node's level and the flow of one step.
class LongChannel : public ChannelProfileTest {
protected:
    void SetUp() override
    {
        ChannelProfileTest::SetUp();
        m_Down.m_LevelSeries = m_Levels;
    }
    void TearDown() override
    {
        m_Down.m_LevelSeries = nullptr;
        ChannelProfileTest::TearDown();
    }
    std::unique_ptr<CChannel> Channel(double length) const
    {
        auto channel = std::make_unique<CChannel>(false);
        channel->SetName("Chnl1");
        channel->m_BaseWidth = static_cast<float>(m_Shape.base);
        channel->m_LeftSlope = channel->m_RightSlope = static_cast<float>(m_Shape.side);
        channel->m_Depth = 6.0f;
        channel->m_ManningN = static_cast<float>(m_Shape.n);
        channel->m_Length = static_cast<float>(length);
        channel->m_DownstreamInvert = 0.0f;
        channel->m_UpstreamInvert = static_cast<float>(length * m_Shape.slope);
        return channel;
    }
    // The upstream depth of a channel or member (prepared, flows attached) for the tailwater level.
    double UpstreamDepth(CIrregularChannel& channel, double tailwater)
    {
        m_Levels[0] = static_cast<float>(tailwater);
        channel.m_DownstreamNode = &m_Down;
        const double level = channel.ComputeUpstreamLevel(0, 60.0f);
        channel.m_DownstreamNode = nullptr;
        return level - channel.m_UpstreamInvert;
    }
    double PrismaticDepth(double length, double tailwater, float flow)
    {
        auto channel = Channel(length);
        channel->PrepareForRun(nullptr);
        float flows[1] = {flow};
        channel->m_CurrentSeries = flows;
        const double depth = UpstreamDepth(*channel, tailwater);
        channel->m_CurrentSeries = nullptr;
        return depth;
    }

    Trapezoid m_Shape;
    Node m_Down;
    float m_Levels[1] = {0.0f};
};

TEST_F(LongChannel, TheTrapezoidsNormalAndCriticalDepths)
{
    EXPECT_NEAR(m_Shape.NormalDepth(5.0), 1.179, 0.0005);
    EXPECT_NEAR(m_Shape.CriticalDepth(5.0), 0.592, 0.0005);
    // The sections' own critical level stops within 1 % of Froude number 1.
    auto channel = Channel(2000.0);
    channel->PrepareForRun(nullptr);
    EXPECT_NEAR(channel->GetSection(1)->FindCriticalLevel(5.0f), m_Shape.CriticalDepth(5.0), 0.002);
}

TEST_F(LongChannel, NormalDepthTailwaterStaysAtNormalDepth)
{
    const double normal = m_Shape.NormalDepth(5.0);
    for (const double length : {2000.0, 5000.0}) {
        SCOPED_TRACE(length);
        EXPECT_NEAR(PrismaticDepth(length, normal, 5.0f), normal, 0.001);
    }
}

TEST_F(LongChannel, BackwaterCurveApproachesNormalDepthUpstream)
{
    // A tailwater 1 m above normal depth: the M1 curve falls towards normal depth upstream.
    const double tailwater = m_Shape.NormalDepth(5.0) + 1.0;
    for (const double length : {500.0, 2000.0, 5000.0}) {
        SCOPED_TRACE(length);
        EXPECT_NEAR(PrismaticDepth(length, tailwater, 5.0f), m_Shape.DepthUpstream(5.0, tailwater, length), 0.002);
    }
}

TEST_F(LongChannel, DrawdownFromAFreeOutfallApproachesNormalDepthUpstream)
{
    // A tailwater at the invert: the profile starts at critical depth and the M2 curve rises to
    // normal depth.
    const double critical = m_Shape.CriticalDepth(5.0);
    for (const double length : {500.0, 2000.0}) {
        SCOPED_TRACE(length);
        EXPECT_NEAR(PrismaticDepth(length, 0.0, 5.0f), m_Shape.DepthUpstream(5.0, critical, length), 0.002);
    }
}

TEST_F(LongChannel, SteepChannelRunsAtCriticalDepthAboveItsBackwater)
{
    // At 2 % the bed is steeper than the critical slope, Q² / K(0.592)² = 25 / 44.9² = 1.24 %.
    m_Shape.slope = 0.02;
    const double critical = m_Shape.CriticalDepth(5.0);
    ASSERT_GT(m_Shape.slope, m_Shape.FrictionSlope(critical, 5.0));
    // A free outfall: critical depth all the way up (the profile holds 1 mm above the critical level,
    // which itself stops within 1 % of Froude number 1).
    for (const double length : {100.0, 500.0}) {
        SCOPED_TRACE(length);
        EXPECT_NEAR(PrismaticDepth(length, 0.0, 5.0f), critical, 0.003);
    }
    // A drowned outfall 3 m deep: the S1 curve 100 m upstream, and critical depth once the bed has
    // risen through it. Along the S1 curve the velocity head grows by 0.07 m; each of the profile's
    // steps accepts its energy balance within a millimetre, and there those acceptances all lean the
    // same way (by up to Fr² ≈ 0.2 of each step's change of velocity head), so the level may stand a
    // few millimetres high.
    EXPECT_NEAR(PrismaticDepth(100.0, 3.0, 5.0f), m_Shape.DepthUpstream(5.0, 3.0, 100.0), 0.006);
    EXPECT_NEAR(PrismaticDepth(500.0, 3.0, 5.0f), critical, 0.003);
}

TEST_F(LongChannel, IrregularChannelWithWidelySpacedSectionsFollows)
{
    // The same trapezoid surveyed every 1,000 m along 2,000 m.
    auto prismatic = Channel(2000.0);
    prismatic->PrepareForRun(nullptr);
    CIrregularChannel channel(false);
    channel.SetName("Crk1");
    channel.m_Length = 2000.0f;
    channel.m_UpstreamInvert = 2.0f;
    channel.m_DownstreamInvert = 0.0f;
    for (const double distance : {0.0, 1000.0, 2000.0}) {
        auto section = std::make_unique<CCrossSection>(*prismatic->GetSection(1));
        section->ShiftLevels(static_cast<float>((2000.0 - distance) * m_Shape.slope));
        section->m_ChannelDistance = Format("%g", distance);
        channel.AddSection(std::move(section));
    }
    channel.PrepareForRun(nullptr);
    float flows[1] = {5.0f};
    channel.m_CurrentSeries = flows;
    const double tailwater = m_Shape.NormalDepth(5.0) + 1.0;
    EXPECT_NEAR(UpstreamDepth(channel, tailwater), m_Shape.DepthUpstream(5.0, tailwater, 2000.0), 0.002);
    const CCrossSection& middle = *channel.GetSection(1);
    EXPECT_NEAR(middle.m_CurrentWaterLevel - 1.0, m_Shape.DepthUpstream(5.0, tailwater, 1000.0), 0.002);
    channel.m_CurrentSeries = nullptr;
}

TEST_F(LongChannel, MultipleChannelOfPrismaticMembersFollows)
{
    // Two members of the trapezoid share 10 m³/s equally; each stands as one channel carrying 5 m³/s.
    CMultiChannel multi(false);
    multi.SetName("MC1");
    multi.m_DownstreamNode = &m_Down;
    multi.AddMember(Channel(2000.0));
    multi.AddMember(Channel(2000.0));
    float flows[1] = {10.0f};
    float shares[2][1] = {{0.0f}, {0.0f}};
    multi.m_CurrentSeries = flows;
    for (int i = 0; i < 2; ++i) multi.GetMember(i)->m_CurrentSeries = shares[i];
    multi.PrepareForRun(nullptr);
    const double tailwater = m_Shape.NormalDepth(5.0) + 1.0;
    m_Levels[0] = static_cast<float>(tailwater);
    const double depth = multi.ComputeUpstreamLevel(0, 60.0f) - 2.0;
    EXPECT_NEAR(depth, m_Shape.DepthUpstream(5.0, tailwater, 2000.0), 0.002);
    EXPECT_NEAR(shares[0][0], 5.0f, 0.01f);
    EXPECT_NEAR(shares[1][0], 5.0f, 0.01f);
    multi.m_CurrentSeries = nullptr;
    for (int i = 0; i < 2; ++i) multi.GetMember(i)->m_CurrentSeries = nullptr;
    multi.m_DownstreamNode = nullptr;
    multi.PrepareForRun(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Pass limits of the profiles

TEST_F(ChannelProfileTest, AnEnergyBalanceThatDoesNotSettleIsReported)
{
    // A 10 m wide section downstream of a 2 m slot 1.6 m deeper, 22 m apart, from a free outfall:
    // at the first point of the reach the level is held at the downstream section's critical level
    // while the balance asks for less, pass after pass.
    CIrregularChannel channel(false);
    channel.SetName("Crk7");
    auto down = std::make_unique<CCrossSection>();
    down->SetPoints({0.0f, 0.0f, 10.0f, 10.0f}, {10.0f, 0.0f, 0.0f, 10.0f});
    down->m_MainN = "0.015";
    auto up = Rectangle(-1.6, 0.0);
    const double level = channel.ComputeStepProfile(*down, *up, 22.0, 22.0, 22.0, -0.9, 12.0f);
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"The backwater profile of channel Crk7 did not settle within 42 passes at one "
                                       "of its steps; the last estimate of the water level is used."});
    // The level accepted is never below the upstream section's critical level.
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_GE(level, up->FindCriticalLevel(12.0f));
}

TEST_F(ChannelProfileTest, AProfileOfTooManySubReachesIsReported)
{
    // A roofed rectangle 1 m wide and 0.1 m high carrying 3.5 m³/s runs full: its friction slope
    // Q² / K² with A = 0.1 m², P = 2.2 m (the lid included), K = 0.1 × (0.1 / 2.2)^(2/3) / 0.03 = 0.4247,
    // is 67.9, so over 100 m each sub-reach climbs the step height of 0.05 m in 0.74 mm: 135,800 of them.
    CIrregularChannel channel(false);
    channel.SetName("Crk8");
    auto section = Rectangle(0.0, 0.0);
    section->SetPoints({0.0f, 0.0f, 1.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 10.0f});
    section->m_MainN = "0.03";
    section->m_LidLevel = 0.1f;
    const double area = 0.1, perimeter = 2.2;
    const double conveyance = area * std::pow(area / perimeter, 2.0 / 3.0) / 0.03;
    const double friction = 3.5 * 3.5 / (conveyance * conveyance);
    // The profile starts where the critical level search stops (a full section has no free surface)
    // and follows the friction line of the full section.
    const double start = section->FindCriticalLevel(3.5f);
    ASSERT_GT(start, 0.1);
    const double level = channel.ComputeStepProfile(*section, *section, 100.0, 100.0, 100.0, 0.0, 3.5f);
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"The backwater profile of channel Crk8 needed more than 100000 sub-reaches "
                                       "between two sections; the rest of the reach is taken as one sub-reach."});
    EXPECT_NEAR(level, start + friction * 100.0, 1e-4 * friction * 100.0);
}

// ---------------------------------------------------------------------------------------------
// Circular channel

std::unique_ptr<CCircularChannel> MakePipe(float diameter, float length, float upstream, float downstream)
{
    auto channel = std::make_unique<CCircularChannel>(false);
    channel->m_Diameter = diameter;
    channel->m_Length = length;
    channel->m_UpstreamInvert = upstream;
    channel->m_DownstreamInvert = downstream;
    channel->m_ManningN = 0.013f;
    return channel;
}

TEST_F(ChannelProfileTest, CircularPartFullSectionAgainstClosedForms)
{
    const auto channel = MakePipe(1000.0f, 100.0f, 11.0f, 10.0f);
    const double r = 0.5;
    for (const double fraction : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        SCOPED_TRACE(fraction);
        const double y = fraction;
        const double theta = 2 * std::acos((r - y) / r);
        const double area = r * r * (theta - std::sin(theta)) / 2;
        // Half way along the invert is 10.5.
        const auto s = channel->ComputeSectionProperties(10.5 + y, 50.0, 1.0f);
        EXPECT_NEAR(s.area, area, 2e-5);
        EXPECT_NEAR(s.width, 2 * std::sqrt(y * (1.0 - y)), 1e-6);
        EXPECT_NEAR(s.radius, area / (r * theta), 2e-5);
        EXPECT_NEAR(s.conveyance, std::pow(s.radius, 0.66667) * s.area / 0.013f, 1e-9);
    }
    // Within 1 mm of the soffit the pipe counts as full.
    for (const double level : {10.0 + 0.9995, 12.0}) {
        const auto s = channel->ComputeSectionProperties(level, 0.0, 1.0f);
        EXPECT_NEAR(s.area, 3.14159 / 4, 1e-7);
        EXPECT_EQ(s.width, 0.0);
        EXPECT_NEAR(s.radius, 0.25, 1e-7);
    }
    // No diameter, no section.
    EXPECT_EQ(MakePipe(-1.0f, 100.0f, 11.0f, 10.0f)->ComputeSectionProperties(10.5, 0.0, 1.0f).conveyance, 0.0);
}

TEST_F(ChannelProfileTest, CircularCriticalLevel)
{
    const auto channel = MakePipe(1000.0f, 100.0f, 11.0f, 10.0f);
    EXPECT_NEAR(channel->ComputeCriticalLevel(1.0f, 10.0), 10.571, 0.0005);
    // The formula's depth above the diameter is cut at the soffit.
    EXPECT_NEAR(channel->ComputeCriticalLevel(20.0f, 10.0), 11.0, 1e-6);
}

TEST_F(ChannelProfileTest, CircularBackwaterProfile)
{
    // A tiny flow: the higher of the tailwater and the upstream invert.
    auto pipe = MakePipe(1000.0f, 2000.0f, 14.0f, 10.0f);
    EXPECT_EQ(pipe->ComputeBackwaterLevel(9.0, 0.0005f), 14.0);
    EXPECT_EQ(pipe->ComputeBackwaterLevel(15.0, 0.0005f), 15.0);

    // A long pipe at 0.2 % from a free outfall reaches normal depth.
    const float q = 0.5f;
    const double normal = Bisect(
        [&](double y) {
            const double theta = 2 * std::acos((0.5 - y) / 0.5);
            const double area = 0.25 * (theta - std::sin(theta)) / 2;
            return area * std::pow(area / (0.5 * theta), 2.0 / 3.0) * std::sqrt(0.002) / 0.013 - q;
        },
        0.01, 0.9);
    EXPECT_NEAR(pipe->ComputeBackwaterLevel(10.0, q) - 14.0, normal, 0.01);

    // A short pipe under a high tailwater starts at the tailwater; below critical it starts at critical.
    auto shortPipe = MakePipe(1000.0f, 5.0f, 10.01f, 10.0f);
    const double tail = shortPipe->ComputeBackwaterLevel(10.8, q);
    EXPECT_GE(tail, 10.8);
    EXPECT_LT(tail, 10.81);
    const double critical = shortPipe->ComputeCriticalLevel(q, 10.0);
    const double free = shortPipe->ComputeBackwaterLevel(10.0, q);
    EXPECT_EQ(free, shortPipe->ComputeBackwaterLevel(critical, q));
    EXPECT_GE(free, critical);
    EXPECT_LT(free, critical + 0.06);

    // In the basic model the circular channel's upstream level is its own profile from the
    // downstream node's level of the step.
    Node down;
    float levels[2] = {10.0f, 10.6f};
    float flows[2] = {0.2f, q};
    down.m_LevelSeries = levels;
    pipe->m_DownstreamNode = &down;
    pipe->m_CurrentSeries = flows;
    EXPECT_FLOAT_EQ(pipe->ComputeUpstreamLevel(1, 60.0f), static_cast<float>(pipe->ComputeBackwaterLevel(10.6, q)));
    pipe->m_DownstreamNode = nullptr;
    pipe->m_CurrentSeries = nullptr;
    down.m_LevelSeries = nullptr;

    // A pipe without a diameter has no section to carry the flow.
    auto none = MakePipe(-1.0f, 100.0f, 11.0f, 10.0f);
    EXPECT_EQ(none->ComputeBackwaterLevel(10.5, q), 0.0);
}

TEST_F(ChannelProfileTest, CircularProfileLimitsAreReported)
{
    // A flow that is not a number (as a failed hydrograph could hand on) gives no energy balance that
    // settles: after its 42 passes the profile is given up where it stands.
    auto damaged = MakePipe(1000.0f, 100.0f, 10.2f, 10.0f);
    damaged->SetName("C1");
    EXPECT_TRUE(std::isfinite(damaged->ComputeBackwaterLevel(10.8, std::nanf(""))));
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"The backwater profile of circular channel C1 did not settle within 42 passes "
                                       "at one of its sections; the last estimate of the water level is used."});
    services.Messages().Clear();

    // A 200 mm pipe 200 km long at 3 % carrying 2.42 l/s, n 0.025. Its critical depth:
    // q = 0.00242 / (0.2² √(9.8 × 0.2)) = 0.04321, y_c = 0.2 × 2.718^(0.525 ln q + 0.039) = 0.0400 m.
    // There θ = 2 acos(1 - 2 × 0.1999) = 1.854, A = 0.1² (θ - sin θ) / 2 = 0.00447 m², P = 0.1854 m,
    // K = A R^0.66667 / n = 0.01491 and the friction slope Q² / K² = 0.0264 lies below the bed slope:
    // the profile runs at critical depth, each section 0.0400 / 0.0264 = 1.52 m on from the last,
    // 132,000 of them.
    auto pipe = MakePipe(200.0f, 200000.0f, 6000.0f, 0.0f);
    pipe->SetName("C2");
    pipe->m_ManningN = 0.025f;
    const float flow = 0.00242f;
    const double q = flow / (0.2 * 0.2 * std::sqrt(9.8 * 0.2));
    const double critical = 0.2 * std::pow(2.718, 0.525 * std::log(q) + 0.039);
    EXPECT_NEAR(critical, 0.0400, 0.0001);
    EXPECT_NEAR(pipe->ComputeBackwaterLevel(0.0, flow), 6000.0 + critical, 0.002);
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"The backwater profile of circular channel C2 needed more than 100000 sections; "
                                       "the rest of the channel is taken as one step."});
}

} // namespace
