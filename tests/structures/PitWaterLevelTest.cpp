// The pit's water level in the basic model against hand calculations. The outlet is a 600 mm pipe
// under Manning (n 0.013), 50 m long, falling 0.5 m from 10.5 to 10.0: full area 0.2827431 m²,
// hydraulic radius 0.15 m, full capacity 0.61395 m³/s. Friction and entry losses are worked out
// here from their formulas: hf = L (n V / R^0.6667)², a full entry loss Ku V² / 2g.

#include "PitFixture.h"

#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kArea = 3.14159 * 0.36 / 4.0;
constexpr double kManningN = 0.013;
constexpr double kLength = 50.0;
constexpr double kTwoG = 2.0 * 9.8;
constexpr int kSteps = 3;

double Velocity(double flow) { return flow / kArea; }
double FrictionLoss(double flow)
{
    const double term = kManningN * Velocity(flow) / std::pow(0.15, 0.6667);
    return kLength * term * term;
}
double FullEntryLoss(double ku, double flow) { return ku * Velocity(flow) * Velocity(flow) / kTwoG; }
// The flow a head drives through the full pipe from a pit: head = V² (friction per V² + Ku / 2g).
double FlowForHead(double head, double ku)
{
    const double perVelocityHead = FrictionLoss(kArea) + ku / kTwoG;   // FrictionLoss(area) is hf at V = 1
    return std::sqrt(head / perVelocityHead) * kArea;
}

class PitWaterLevelTest : public PitFixture {
protected:
    void SetUp() override
    {
        PitFixture::SetUp();
        g_FrictionFormula = 1;
        m_Pit = MakePit(CPit::kOnGrade);
        m_Pit->m_Name = "PitA";
        m_Pit->m_PartFullMethod = CPit::kSameKu;
        m_Pit->m_Ku = 1.5f;
        m_Pit->m_FactorValue = 1.0f;
        m_Pit->m_SurfaceLevel = 15.0f;
        m_Pit->m_LevelSeries = m_PitLevels.data();

        m_Pipe.m_Shape = CPipe::kShapeCircular;
        m_Pipe.m_Diameter = 600.0f;
        m_Pipe.m_SizeIndex = 0;
        m_Pipe.m_Length = static_cast<float>(kLength);
        m_Pipe.m_UpstreamInvert = 10.5f;
        m_Pipe.m_DownstreamInvert = 10.0f;
        m_Pipe.m_OwnRoughness = 1;
        m_Pipe.m_ManningN = static_cast<float>(kManningN);
        m_Pipe.m_CurrentSeries = m_Flows.data();
        m_Pipe.m_CurrentSecondSeries = m_Depths.data();
        m_Pipe.m_RunUpstreamLevels.assign(kSteps, -9999.0f);
        m_Pipe.m_RunDownstreamLevels.assign(kSteps, -9999.0f);
        m_Pipe.m_UpstreamNode = m_Pit.get();
        m_Pipe.m_DownstreamNode = &m_Downstream;
        m_Pit->m_OutgoingLink = &m_Pipe;
        m_Downstream.m_LevelSeries = m_Tailwater.data();
    }
    void TearDown() override
    {
        m_Pit->m_LevelSeries = nullptr;
        m_Pit->m_OutgoingLink = nullptr;
        m_Pit->m_TwinPipe = nullptr;
        m_Pit->m_OutgoingRoutes.RemoveAll();
        m_Pipe.m_CurrentSeries = nullptr;
        m_Pipe.m_CurrentSecondSeries = nullptr;
        m_Downstream.m_LevelSeries = nullptr;
        PitFixture::TearDown();
    }

    // Flow and tailwater of step 1 (step 0 holds the flow before it).
    void SetStep(float flow, float tailwater, float previousFlow = -1.0f)
    {
        m_Flows[1] = flow;
        m_Flows[0] = previousFlow < 0.0f ? flow : previousFlow;
        m_Tailwater[1] = tailwater;
    }

    std::unique_ptr<CPit> m_Pit;
    CPipe m_Pipe{false};
    Node m_Downstream;
    std::vector<float> m_PitLevels = std::vector<float>(kSteps, 0.0f);
    std::vector<float> m_Flows = std::vector<float>(kSteps, 0.0f);
    std::vector<float> m_Depths = std::vector<float>(kSteps, 0.0f);
    std::vector<float> m_Tailwater = std::vector<float>(kSteps, 9.0f);
};

// ----- Drowned outlet

TEST_F(PitWaterLevelTest, DrownedOutletFollowsTheFrictionLineAndAFullEntry)
{
    SetStep(0.5f, 11.2f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    const double upstream = 11.2 + FrictionLoss(0.5);   // 11.53163, above the upstream soffit 11.1
    EXPECT_NEAR(m_Pipe.m_RunDownstreamLevels[1], 11.2, 1e-6);
    EXPECT_NEAR(m_Pipe.m_RunUpstreamLevels[1], upstream, 1e-4);
    EXPECT_NEAR(m_Depths[1], 0.6, 1e-6);
    const double level = upstream + FullEntryLoss(1.5, 0.5);   // + 0.23933
    EXPECT_NEAR(m_PitLevels[1], level, 1e-4);
    EXPECT_NEAR(m_Pit->m_HighestLevel, level, 1e-4);
    EXPECT_FLOAT_EQ(m_Flows[1], 0.5f);   // below the surface nothing changes the flow
    EXPECT_EQ(m_Pit->m_StoredVolume, 0.0f);
}

TEST_F(PitWaterLevelTest, DrownedOutletRunningPartFullAtItsEntryTakesTheLossOfTheMeanFlow)
{
    // Tailwater just over the downstream soffit; the friction line stays below the upstream soffit.
    m_Pit->m_PartFullMethod = CPit::kNominalLoss;
    m_Pit->m_NominalLoss = 40.0f;
    SetStep(0.1f, 10.7f, 0.3f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    const double upstream = 10.7 + FrictionLoss(0.1);   // 10.71327
    EXPECT_NEAR(m_Pipe.m_RunUpstreamLevels[1], upstream, 1e-4);
    EXPECT_NEAR(m_Depths[1], upstream - 10.5, 1e-4);
    EXPECT_NEAR(m_PitLevels[1], upstream + 0.04, 1e-4);   // the fixed drop

    // With Ku the loss is that of the mean of the two steps' flows at the entry's depth.
    m_Pit->m_PartFullMethod = CPit::kSameKu;
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    int runsFull = 0;
    const float meanLoss = m_Pipe.ComputeInletHeadLoss(0.2f, runsFull, static_cast<float>(upstream - 10.5));
    runsFull = 0;
    const float ownLoss = m_Pipe.ComputeInletHeadLoss(0.1f, runsFull, static_cast<float>(upstream - 10.5));
    ASSERT_GT(std::fabs(meanLoss - ownLoss), 1e-3f);
    EXPECT_NEAR(m_PitLevels[1], upstream + meanLoss, 1e-4);
}

// ----- Free outlet

TEST_F(PitWaterLevelTest, FreeOutletBeyondItsCapacityRunsFullWhenItsEntryIsSurcharged)
{
    SetStep(0.8f, 9.0f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    const double upstream = 10.6 + FrictionLoss(0.8);   // from the downstream soffit: 11.44898
    EXPECT_NEAR(m_Pipe.m_RunDownstreamLevels[1], 10.6, 1e-6);
    EXPECT_NEAR(m_Pipe.m_RunUpstreamLevels[1], upstream, 1e-4);
    EXPECT_NEAR(m_Depths[1], 0.6, 1e-6);
    EXPECT_NEAR(m_PitLevels[1], upstream + FullEntryLoss(1.5, 0.8), 2e-4);   // 12.06166
}

TEST_F(PitWaterLevelTest, FreeOutletNotConfirmedSurchargedRunsPartFullFromTheCriticalLevel)
{
    // Beyond the full capacity, but with no full entry loss the pit would stand below the soffit
    // plus the 200 mm drop: the surcharge is not confirmed and the pipe is taken part full from the
    // critical level at its outlet, with the drop as the entry loss.
    m_Pit->m_PartFullMethod = CPit::kNominalLoss;
    m_Pit->m_NominalLoss = 200.0f;
    m_Pit->m_Ku = 0.0f;
    SetStep(0.7f, 9.0f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    // Critical depth of 0.7 m³/s in a 600 mm pipe: yc / D over 0.82, so 0.6 (q / 4.038 D^2.5)^0.287.
    const double critical = 10.0 + 0.6 * std::pow(0.7 / (4.038 * std::pow(0.6, 2.5)), 0.287);   // 10.52348
    EXPECT_NEAR(m_Pipe.m_RunDownstreamLevels[1], critical, 1e-4);
    // The profile from there fills the pipe: the friction line from the downstream soffit.
    const double upstream = 10.6 + FrictionLoss(0.7);   // 11.24993
    EXPECT_NEAR(m_Pipe.m_RunUpstreamLevels[1], upstream, 1e-4);
    EXPECT_NEAR(m_PitLevels[1], upstream + 0.2, 1e-4);
}

TEST_F(PitWaterLevelTest, FreeOutletPartFullOnASteepPipeStartsFromTheNormalDepth)
{
    // 0.3 m³/s: normal depth below the critical depth (0.355 m), so the water runs at the normal
    // depth along the pipe; the tailwater lies below the outlet.
    m_Pit->m_PartFullMethod = CPit::kNominalLoss;
    m_Pit->m_NominalLoss = 40.0f;
    SetStep(0.3f, 9.0f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    // The normal depth of 0.3 m³/s in the circle by bisection on A R^0.6667 sqrt(S) / n.
    const auto flowAt = [](double y) {
        const double r = 0.3;
        const double theta = 2.0 * std::acos((r - y) / r);
        const double area = r * r * (theta - std::sin(theta)) / 2.0;
        const double radius = area / (r * theta);
        return area * std::pow(radius, 0.6667) * std::sqrt(0.01) / kManningN;
    };
    double low = 0.0, high = 0.6;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2.0;
        (flowAt(middle) < 0.3 ? low : high) = middle;
    }
    EXPECT_NEAR(m_Pipe.m_RunDownstreamLevels[1], 10.0 + low, 3e-3);
    EXPECT_NEAR(m_Pipe.m_RunUpstreamLevels[1], 10.5 + low, 3e-3);
    EXPECT_NEAR(m_PitLevels[1], 10.5 + low + 0.04, 3e-3);
}

// ----- The surface

TEST_F(PitWaterLevelTest, LevelAboveTheSurfaceIsHeldThereAndTheExcessStored)
{
    SetStep(0.5f, 11.2f);
    const double free = 11.2 + FrictionLoss(0.5) + FullEntryLoss(1.5, 0.5);
    const float surface = static_cast<float>(free - 0.3);
    m_Pit->m_SurfaceLevel = surface;
    m_Pit->m_StoredVolume = 2.0f;
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    EXPECT_FLOAT_EQ(m_PitLevels[1], surface);
    // The head from the surface to the tailwater drives less than the step's flow.
    const double driven = FlowForHead(surface - 11.2, 1.5);
    EXPECT_NEAR(m_Flows[1], driven, 1e-3);
    EXPECT_NEAR(m_Pit->m_StoredVolume, 2.0 + (0.5 - driven) * 5.0 * 60.0, 0.3);
    EXPECT_FLOAT_EQ(m_Pit->m_HighestLevel, surface);
}

TEST_F(PitWaterLevelTest, SagPitIsHeldAtTheTopOfItsPond)
{
    // A pond of 7 m³ over 1 m holding 3.5 m³ stands 4.5^(1/3) - 1 = 0.651 m deep.
    m_Pit->m_PitKind = CPit::kSag;
    m_Pit->m_FullDepth = 1.0f;
    m_Pit->m_Coefficients[3] = 7.0f;
    m_Pit->m_SurfaceLevel = 11.0f;
    m_Pit->m_StoredVolume = 3.5f;
    SetStep(0.5f, 11.2f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    const double top = 11.0 + std::cbrt(4.5) - 1.0;
    EXPECT_NEAR(m_PitLevels[1], top, 1e-5);
    const double driven = FlowForHead(top - 11.2, 1.5);
    EXPECT_NEAR(m_Flows[1], driven, 1e-3);
    EXPECT_NEAR(m_Pit->m_StoredVolume, 3.5 + (0.5 - driven) * 300.0, 0.3);
}

TEST_F(PitWaterLevelTest, BoltedDownLidOrAFollowUpPassIsNotHeldAtTheSurface)
{
    struct Case {
        const char* what;
        int lid;
        int flag;
    };
    const Case cases[] = {{"bolted-down lid", 1, 0}, {"follow-up pass", 0, 1}};
    const double free = 11.2 + FrictionLoss(0.5) + FullEntryLoss(1.5, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetStep(0.5f, 11.2f);
        m_Pit->BoltDownLid() = c.lid;
        m_Pit->m_SurfaceLevel = 11.0f;
        m_Pit->m_StoredVolume = 0.0f;
        ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, c.flag), 1);
        EXPECT_NEAR(m_PitLevels[1], free, 1e-4);
        EXPECT_FLOAT_EQ(m_Flows[1], 0.5f);
        EXPECT_EQ(m_Pit->m_StoredVolume, 0.0f);
    }
}

TEST_F(PitWaterLevelTest, SurfaceBelowTheOutletSoffitHoldsTheLevelButNotTheFlow)
{
    // A drowned outlet running part full at its entry, 10.75327 with the 40 mm drop, under a surface
    // at 10.75: held there, but the full-pipe relation does not apply below the soffit (11.1).
    m_Pit->m_PartFullMethod = CPit::kNominalLoss;
    m_Pit->m_NominalLoss = 40.0f;
    m_Pit->m_SurfaceLevel = 10.75f;
    SetStep(0.1f, 10.7f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    EXPECT_FLOAT_EQ(m_PitLevels[1], 10.75f);
    EXPECT_FLOAT_EQ(m_Flows[1], 0.1f);
    EXPECT_EQ(m_Pit->m_StoredVolume, 0.0f);
}

// ----- Invert floor, routes and devices, peak, second outlet

TEST_F(PitWaterLevelTest, LevelNeverFallsBelowTheOutletInvert)
{
    // An outlet link that reports no level of its own.
    CConveyance link;
    link.m_UpstreamInvert = 10.5f;
    m_Pit->m_OutgoingLink = &link;
    for (int flag : {0, 1}) {
        m_PitLevels[1] = 0.0f;
        ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, flag), 1);
        EXPECT_FLOAT_EQ(m_PitLevels[1], 10.5f) << flag;
    }
}

TEST_F(PitWaterLevelTest, RoutesAndDevicesGetNoFlowAtTheStep)
{
    COverflowRoute route;
    CPump pump;
    std::vector<float> routeFlows(kSteps, 0.7f), routeOverflow(kSteps, 0.7f), pumpFlows(kSteps, 0.7f),
        pumpOverflow(kSteps, 0.7f);
    route.m_CurrentSeries = routeFlows.data();
    route.m_CurrentPitOverflowSeries = routeOverflow.data();
    pump.m_CurrentSeries = pumpFlows.data();
    pump.m_CurrentPitOverflowSeries = pumpOverflow.data();
    m_Pit->m_OutgoingRoutes.AddTail(&route);
    m_Pit->m_OutgoingRoutes.AddTail(&pump);
    SetStep(0.5f, 11.2f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 1), 1);
    EXPECT_EQ(routeFlows, (std::vector<float>{0.7f, 0.0f, 0.7f}));
    EXPECT_EQ(routeOverflow, (std::vector<float>{0.7f, 0.0f, 0.7f}));
    EXPECT_EQ(pumpFlows, (std::vector<float>{0.7f, 0.0f, 0.7f}));
    EXPECT_EQ(pumpOverflow, std::vector<float>(kSteps, 0.7f));   // a pump has no pit overflow
    route.m_CurrentSeries = route.m_CurrentPitOverflowSeries = nullptr;
    pump.m_CurrentSeries = pump.m_CurrentPitOverflowSeries = nullptr;
}

TEST_F(PitWaterLevelTest, PeakLevelOnlyRises)
{
    SetStep(0.5f, 11.2f);
    m_Pit->m_HighestLevel = 20.0f;
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    EXPECT_EQ(m_Pit->m_HighestLevel, 20.0f);
    EXPECT_LT(m_PitLevels[1], 12.0f);
}

TEST_F(PitWaterLevelTest, SecondOutletPipeGetsItsUpstreamLevel)
{
    CPipe twin(false);
    twin.m_Shape = CPipe::kShapeCircular;
    twin.m_Diameter = 300.0f;
    twin.m_Length = static_cast<float>(kLength);
    twin.m_UpstreamInvert = 10.5f;
    twin.m_DownstreamInvert = 10.0f;
    twin.m_OwnRoughness = 1;
    twin.m_ManningN = static_cast<float>(kManningN);
    std::vector<float> twinFlows(kSteps, 0.0f);
    twin.m_CurrentSeries = twinFlows.data();
    twin.m_RunUpstreamLevels.assign(kSteps, -9999.0f);
    twin.m_RunDownstreamLevels.assign(kSteps, -9999.0f);
    twin.m_UpstreamNode = m_Pit.get();
    twin.m_DownstreamNode = &m_Downstream;
    m_Pit->m_TwinPipe = &twin;
    SetStep(0.5f, 11.2f);
    ASSERT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    // Drowned and without flow: the tailwater stands up the second pipe.
    EXPECT_NEAR(twin.m_RunUpstreamLevels[1], 11.2, 1e-5);
    EXPECT_NEAR(twin.m_RunDownstreamLevels[1], 11.2, 1e-5);
    EXPECT_EQ(twin.m_RunUpstreamLevels[0], -9999.0f);
    twin.m_CurrentSeries = nullptr;
}

// ----- Without an outlet

TEST_F(PitWaterLevelTest, PitWithoutAnOutletConveyanceIsAnError)
{
    m_Pit->m_OutgoingLink = nullptr;
    m_PitLevels[1] = 12.5f;
    EXPECT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 0);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_EQ(services.Messages().Last().text, "ERROR: PitA must have an outlet conveyance.");
    EXPECT_EQ(services.Messages().Last().style & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(m_PitLevels[1], 12.5f);
}

TEST_F(PitWaterLevelTest, PitDrainingThroughADeviceKeepsTheDevicesLevel)
{
    m_Pit->m_OutgoingLink = nullptr;
    COrifice orifice;
    std::vector<float> flows(kSteps, 0.7f);
    orifice.m_CurrentSeries = flows.data();
    m_Pit->m_OutgoingRoutes.AddTail(&orifice);
    m_PitLevels[1] = 12.5f;
    m_Pit->m_HighestLevel = 12.0f;
    EXPECT_EQ(m_Pit->ComputeWaterLevel(1, 5.0, 0), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
    EXPECT_EQ(m_PitLevels[1], 12.5f);
    EXPECT_EQ(m_Pit->m_HighestLevel, 12.5f);
    EXPECT_EQ(flows[1], 0.0f);
    orifice.m_CurrentSeries = nullptr;
}

} // namespace
