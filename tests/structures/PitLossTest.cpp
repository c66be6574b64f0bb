// The pit's pressure-change coefficient: the choice of chart from the pipes and peak flows around the
// pit, the chart command's reading, the Mills equation, the part-full estimate and the outlet's flow
// with the pit full.

#include "PitFixture.h"
#include "PitLayout.h"

#include "conveyance/Pipe.h"
#include "hydrology/LossModel.h"
#include "overflow/OverflowRoute.h"
#include "structures/QudmCharts.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class PitLossTest : public PitFixture {};

struct Selection {
    int chart = -1;
    float qg = 0, qu = 0, qlat = 0, qo = 0, doM = 0, du = 0, dl = 0, kHol = 0;
};

Selection Select(CPit& pit)
{
    Selection s;
    s.chart = pit.SelectQudmChart(s.qg, s.qu, s.qlat, s.qo, s.doM, s.du, s.dl, s.kHol);
    return s;
}

TEST_F(PitLossTest, OnePipeChartFollowsDeflectionAndAlignment)
{
    struct Case {
        double deflection;
        int alignmentBefore;
        int chart;
        int alignmentAfter;
    };
    const Case cases[] = {
        {0.0, -1, 33, 0},  {0.1, 1, 33, 1},   {0.4, -1, 35, 1},  {0.4, 0, 34, 0},  {0.7, -1, 37, 0},
        {0.7, 1, 38, 1},   {1.2, -1, 42, 0},  {1.5, -1, 46, 1},  {1.5, 0, 46, 0},  {2.0, -1, 99, -1},
        {-0.4, -1, 35, 1}, // the same deflection on the other side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deflection);
        SCOPED_TRACE(c.alignmentBefore);
        PitLayout layout;
        layout.AddInflow(600.0f, c.deflection, 0.5f);
        layout.pit->m_PeakSurfaceInflow = 0.1f;
        layout.outlet->m_PeakFlow[0] = 0.6f;
        layout.pit->m_InflowAlignment = c.alignmentBefore;
        const Selection s = Select(*layout.pit);
        EXPECT_EQ(s.chart, c.chart);
        EXPECT_EQ(layout.pit->m_InflowAlignment, c.alignmentAfter);
        ASSERT_NE(layout.pit->m_SelectedChart, nullptr);
        EXPECT_EQ(layout.pit->m_SelectedChart->GetChartNumber(), c.chart);
        EXPECT_FLOAT_EQ(s.qu, 0.5f);
        EXPECT_FLOAT_EQ(s.qg, 0.1f);
        EXPECT_FLOAT_EQ(s.qo, 0.6f);
        EXPECT_FLOAT_EQ(s.du, 0.6f);
        EXPECT_FLOAT_EQ(s.doM, 0.6f);
    }
}

TEST_F(PitLossTest, SurfaceInflowOnlyUsesChart32WithTheCurveOfTheAlignment)
{
    struct Case {
        int alignmentBefore;
        int alignmentAfter;
        char curve;
    };
    for (const Case& c : {Case{-1, 0, 'A'}, Case{0, 0, 'A'}, Case{1, 1, 'B'}}) {
        SCOPED_TRACE(c.alignmentBefore);
        PitLayout layout;
        layout.pit->m_PeakSurfaceInflow = 0.2f;
        layout.outlet->m_PeakFlow[0] = 0.2f;
        layout.pit->m_InflowAlignment = c.alignmentBefore;
        g_QudmChart32.SetCurveSelector(0);
        EXPECT_EQ(Select(*layout.pit).chart, 32);
        EXPECT_EQ(layout.pit->m_InflowAlignment, c.alignmentAfter);
        EXPECT_EQ(g_QudmChart32.GetCurveSelector(), c.curve);
    }

    // Much surface inflow beside a main pipe (Qg/Qo above 0.51) also reads chart 32.
    PitLayout layout;
    layout.AddInflow(600.0f, 0.0, 0.4f);
    layout.pit->m_PeakSurfaceInflow = 0.6f;
    layout.outlet->m_PeakFlow[0] = 1.0f;
    EXPECT_EQ(Select(*layout.pit).chart, 32);
    // A pipe with too little flow, or one entering above the outlet obvert, is no main pipe.
    PitLayout small;
    small.AddInflow(600.0f, 0.0, 0.002f);
    small.pit->m_PeakSurfaceInflow = 0.1f;
    small.outlet->m_PeakFlow[0] = 0.102f;
    EXPECT_EQ(Select(*small.pit).chart, 32);
    PitLayout high;
    high.AddInflow(600.0f, 0.0, 0.3f).m_DownstreamInvert = 0.6f;
    high.outlet->m_PeakFlow[0] = 0.3f;
    EXPECT_EQ(Select(*high.pit).chart, 32);
}

TEST_F(PitLossTest, TwoOrMorePipesChooseBetweenCharts52_53_48And99)
{
    // Outlet 600 mm, main pipe straight; a second pipe at 0.1 rad (too far from the main one to
    // replace it) joins as a lateral.
    struct Case {
        const char* what;
        float mainDiameter, lateralDiameter;
        double lateralDirection;
        float qu, qlat, qg;
        bool third;
        int chart;
    };
    const Case cases[] = {
        // (Qu/Qo)(Do/Du) = 0.5 x 0.6 / 0.25 = 1.2 with Qg/Qo = 0.03.
        {"flow ratio above 1", 250.0f, 450.0f, 0.1, 0.5f, 0.47f, 0.03f, false, 53},
        {"small lateral", 500.0f, 300.0f, 0.1, 0.5f, 0.47f, 0.03f, false, 53},
        {"lateral by chart 52", 500.0f, 450.0f, 0.1, 0.5f, 0.47f, 0.03f, false, 52},
        {"surface inflow 10 %", 500.0f, 450.0f, 0.1, 0.5f, 0.4f, 0.1f, false, 48},
        {"three pipes", 500.0f, 450.0f, 0.1, 0.5f, 0.47f, 0.03f, true, 48},
        {"lateral turned back", 500.0f, 450.0f, 2.0, 0.5f, 0.47f, 0.03f, false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PitLayout layout;
        layout.AddInflow(c.mainDiameter, 0.0, c.qu);
        layout.AddInflow(c.lateralDiameter, c.lateralDirection, c.qlat);
        if (c.third) layout.AddInflow(300.0f, -0.1, 0.0f);
        layout.pit->m_PeakSurfaceInflow = c.qg;
        layout.outlet->m_PeakFlow[0] = c.qu + c.qlat + c.qg;
        layout.pit->m_InflowAlignment = -1;
        const Selection s = Select(*layout.pit);
        EXPECT_EQ(s.chart, c.chart);
        EXPECT_NEAR(s.qlat, c.qlat, 1e-6);
        EXPECT_NEAR(s.dl, c.third ? std::sqrt(c.lateralDiameter * c.lateralDiameter + 300.0f * 300.0f) / 1000.0f
                                  : c.lateralDiameter / 1000.0f,
                    1e-6);
        EXPECT_EQ(layout.pit->m_InflowAlignment, c.chart == 99 ? -1 : 0);
    }
}

TEST_F(PitLossTest, HareOrmeJunctionLossByHand)
{
    // Main 500 mm straight with 0.5 m³/s, lateral 500 mm turned 2 rad with 0.5 m³/s, outlet 600 mm.
    // Lateral: cos(2) (0.5 / 1 / 0.5)² = -0.416147; K = 2.3 - 2 (0.6 / 1)² (-0.416147 + (0.5 / 0.5)²).
    PitLayout layout;
    layout.AddInflow(500.0f, 0.0, 0.5f);
    layout.AddInflow(500.0f, 2.0, 0.5f);
    layout.outlet->m_PeakFlow[0] = 1.0f;
    const Selection s = Select(*layout.pit);
    EXPECT_EQ(s.chart, 99);
    EXPECT_NEAR(s.kHol, 2.3 - 0.72 * (1.0 + std::cos(2.0)), 1e-4);
}

TEST_F(PitLossTest, ChartCommandHandsTheJunctionLossToTheHareOrmeMethod)
{
    // The layout above without surface inflow: the grate adds nothing, Ku is the junction loss.
    PitLayout layout;
    layout.AddInflow(500.0f, 0.0, 0.5f);
    layout.AddInflow(500.0f, 2.0, 0.5f);
    layout.outlet->m_PeakFlow[0] = 1.0f;
    layout.pit->m_HighestLevelPerStorm = {1.2f};
    const CPit::ChartReading reading = layout.pit->ReviseKuFromChart();
    EXPECT_EQ(reading.chart, 99);
    ASSERT_TRUE(reading.applied);
    EXPECT_FLOAT_EQ(layout.pit->m_Ku, 1.88f);
    EXPECT_FLOAT_EQ(reading.secondCoefficient, 1.88f);
    // The depth the method iterates to: (H 0 + Do 0.6 + 1.88 x Vo² / 2g 0.6376) / 0.6 = 3.0.
    EXPECT_EQ(layout.pit->m_ChartText, "Qg/Qo=0.00, S/Do=3.0");
}

TEST_F(PitLossTest, PipesAboveTheWaterFallInAndFlowsScaleToTheOutletPeak)
{
    // The lateral enters with its invert + D/4 above the pit's peak level: its flow counts as
    // surface inflow. The outlet carries 0.8 of the 1.0 arriving: every flow loses 20 %.
    PitLayout layout;
    layout.pit->m_HighestLevelPerStorm = {1.0f};
    layout.AddInflow(600.0f, 0.0, 0.6f);
    layout.AddInflow(300.0f, 0.3, 0.2f).m_DownstreamInvert = 0.95f;
    layout.AddInflow(300.0f, -0.3, 0.1f);
    layout.pit->m_PeakSurfaceInflow = 0.1f;
    layout.outlet->m_PeakFlow[0] = 0.8f;
    const Selection s = Select(*layout.pit);
    EXPECT_EQ(s.chart, 48);   // three pipes, 30 % of the outflow from the surface
    EXPECT_NEAR(s.qu, 0.48f, 1e-6);
    EXPECT_NEAR(s.qg, 0.24f, 1e-6);
    EXPECT_NEAR(s.qlat, 0.08f, 1e-6);
    EXPECT_NEAR(s.qo, 0.8f, 1e-6);
    EXPECT_NEAR(s.dl, 0.3f, 1e-6);   // only the lateral in the water
}

TEST_F(PitLossTest, NoChartWithoutOutletFlowOrWithTwinOrBoxOutlet)
{
    {
        PitLayout layout;
        layout.pit->m_OutgoingLink = nullptr;
        EXPECT_EQ(Select(*layout.pit).chart, -1);
    }
    {
        PitLayout layout;
        layout.AddInflow(600.0f, 0.0, 0.0005f);
        layout.pit->m_PeakSurfaceInflow = 0.0004f;
        EXPECT_EQ(Select(*layout.pit).chart, -1);
        EXPECT_EQ(layout.pit->m_SelectedChart, nullptr);
    }
    {
        PitLayout layout;
        layout.AddInflow(600.0f, 0.0, 0.5f);
        layout.pit->m_TwinPipe = layout.outlet.get();
        EXPECT_EQ(Select(*layout.pit).chart, -1);
    }
    {
        PitLayout layout;
        layout.AddInflow(600.0f, 0.0, 0.5f);
        layout.outlet->m_Shape = CPipe::kShapeRectangular;
        EXPECT_EQ(Select(*layout.pit).chart, -1);
    }
}

TEST_F(PitLossTest, RationalMethodTakesSurfaceInflowFromThePeaks)
{
    CLossModel rational("Rational", 4);
    g_DefaultHydrologicalModel = &rational;
    PitLayout layout;
    layout.AddInflow(600.0f, 0.0, 0.3f);
    layout.AddInflow(300.0f, 1.0, 0.2f);
    layout.outlet->m_PeakFlow[0] = 1.0f;
    layout.pit->m_RationalFlowCorrection = 0.1f;
    float pipes = 0.0f;
    EXPECT_NEAR(layout.pit->ComputeSurfaceInflowFromPeaks(pipes), 0.4f, 1e-6);
    EXPECT_NEAR(pipes, 0.5f, 1e-6);
    layout.pit->m_RationalFlowCorrection = 0.6f;
    EXPECT_EQ(layout.pit->ComputeSurfaceInflowFromPeaks(pipes), 0.0f);

    // The chart selection takes that surface inflow and the outlet's peak as Qo.
    layout.pit->m_RationalFlowCorrection = 0.1f;
    layout.pit->m_PeakSurfaceInflow = 5.0f;   // not used by the Rational Method
    const Selection s = Select(*layout.pit);
    EXPECT_NEAR(s.qg, 0.4f, 1e-6);
    EXPECT_NEAR(s.qo, 1.0f, 1e-6);
    EXPECT_EQ(s.chart, 48);
    g_DefaultHydrologicalModel = nullptr;
}

TEST_F(PitLossTest, ChartCommandReadsTheSelectedChartIntoKu)
{
    PitLayout layout;
    layout.AddInflow(600.0f, 0.0, 0.45f);
    layout.pit->m_PeakSurfaceInflow = 0.05f;
    layout.outlet->m_PeakFlow[0] = 0.5f;
    layout.outlet->m_MaxUpstreamLevels[0] = 1.1f;     // 0.5 m above the obvert
    layout.pit->m_HighestLevelPerStorm = {1.5f};
    layout.pit->m_Ku = 9.0f;

    // Locked: nothing changes.
    layout.pit->m_KuLocked = 1;
    CPit::ChartReading locked = layout.pit->ReviseKuFromChart();
    EXPECT_FALSE(locked.applied);
    EXPECT_EQ(layout.pit->m_Ku, 9.0f);

    layout.pit->m_KuLocked = 0;
    const CPit::ChartReading reading = layout.pit->ReviseKuFromChart();
    EXPECT_EQ(reading.chart, 33);
    ASSERT_TRUE(reading.applied);
    // Chart 33 read by hand at Du/Do 1, Qg/Qo 0.1, H 0.5 m, Do 0.6 m, Vo = 0.5 / (pi 0.6² / 4)
    // = 1.768 m/s (Vo²/2g = 0.1594 m): the curve for Qg/Qo 0.1 at Du/Do 1.0 gives 0.51; the
    // correction (Qg/Qo / 0.1) C(S/Do) starts at S/Do = 1.5 / 0.6 = 2.5 (C = 0), and the passes
    // settle at S/Do = (Ku 0.1594 + 0.5 + 0.6) / 0.6 = 1.98, where C = 0.11 - 0.07 x 0.96 = 0.043:
    // Ku = 0.553, rounded to 0.55.
    EXPECT_NEAR(reading.ku, 0.55f, 1e-6);
    EXPECT_NEAR(layout.pit->m_Ku, 0.55f, 1e-6);
    EXPECT_EQ(layout.pit->m_ChartText, "Du/Do=1.00, Qg/Qo=0.10, S/Do=2.0");

    // No flow: no reading, Ku kept.
    layout.pit->m_Ku = 7.0f;
    layout.inflows[0]->m_PeakFlow[0] = 0.0f;
    layout.pit->m_PeakSurfaceInflow = 0.0f;
    layout.outlet->m_PeakFlow[0] = 0.0f;
    EXPECT_FALSE(layout.pit->ReviseKuFromChart().applied);
    EXPECT_EQ(layout.pit->m_Ku, 7.0f);
}

TEST_F(PitLossTest, ChartCommandUsesTheWorstCaseStormEntry)
{
    g_RunStormCount = 2;
    PitLayout layout;
    CPipe& pipe = layout.AddInflow(600.0f, 0.4, 0.0f);
    pipe.AllocatePeakArrays(3);
    pipe.m_PeakFlow[2] = 0.5f;
    layout.outlet->AllocatePeakArrays(3);
    layout.outlet->m_PeakFlow[2] = 0.5f;
    layout.pit->m_HighestLevelPerStorm = {0.0f, 0.0f, 1.2f};
    const Selection s = Select(*layout.pit);
    EXPECT_EQ(s.chart, 35);
    EXPECT_FLOAT_EQ(s.qu, 0.5f);
}

TEST_F(PitLossTest, MillsEquation)
{
    struct Case {
        const char* what;
        float inflowDiameter;
        double direction;
        float surface;
        float ku;
    };
    const Case cases[] = {
        {"straight, outlet size, no surface inflow", 600.0f, 0.0, 0.0f, 0.5f},
        {"equal surface and pipe flow", 600.0f, 0.0, 0.5f, 2.5f},
        {"smaller pipe", 300.0f, 0.0, 0.0f, 0.0f},
        {"deflected pipe", 600.0f, 1.0, 0.0f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PitLayout layout;
        layout.pit->m_HighestLevelPerStorm = {0.3f};
        layout.AddInflow(c.inflowDiameter, c.direction, 0.5f);
        layout.pit->m_PeakSurfaceInflow = c.surface;
        layout.pit->m_Ku = 9.0f;
        layout.pit->ComputeKuByMillsEquation();
        EXPECT_NEAR(layout.pit->m_Ku, c.ku, 1e-6);
    }
    // No flow at all: 0.5.
    PitLayout dry;
    dry.pit->m_Ku = 9.0f;
    dry.pit->ComputeKuByMillsEquation();
    EXPECT_EQ(dry.pit->m_Ku, 0.5f);
}

TEST_F(PitLossTest, PartFullEstimate)
{
    struct Case {
        const char* what;
        std::vector<double> directions;
        int barrels;
        bool routeIn;
        float estimate;
    };
    const double tenDegrees = 10.0 * 3.14159265 / 180.0;
    const Case cases[] = {
        {"no inflow pipe", {}, 1, false, 2.0f},
        {"only an overflow route", {}, 1, true, 2.0f},
        {"two pipes", {0.0, 0.0}, 1, false, 1.0f},
        {"one pipe turned 10 degrees", {tenDegrees}, 1, false, 0.75f},
        {"one straight pipe", {0.0}, 1, false, 0.5f},
        {"straight pipe and a route", {0.0}, 1, true, 0.5f},
        {"twin barrels", {0.0}, 2, false, 1.0f},
        {"one pipe turned 60 degrees", {1.047}, 1, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverflowRoute route;
        PitLayout layout;
        for (double direction : c.directions) layout.AddInflow(600.0f, direction, 0.1f).m_Barrels = c.barrels;
        if (c.routeIn) layout.pit->m_IncomingLinks.AddTail(&route);
        EXPECT_FLOAT_EQ(layout.pit->EstimateLossCoefficient(), c.estimate);
    }
}

TEST_F(PitLossTest, PartFullEstimateOfAStraightVerticalRun)
{
    // Pipes drawn straight up the plan through the pit: the inflow and the outlet point the same way.
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        PitLayout layout;
        layout.outlet = PitLayout::MakePipe(600.0f, 0.0, 0.0, 0.0, 100.0 * sign);
        layout.pit->m_OutgoingLink = layout.outlet.get();
        layout.inflows.push_back(PitLayout::MakePipe(600.0f, 0.0, -100.0 * sign, 0.0, 0.0));
        layout.pit->m_IncomingLinks.AddTail(layout.inflows.back().get());
        EXPECT_FLOAT_EQ(layout.pit->EstimateLossCoefficient(), 0.5f);
    }
}

TEST_F(PitLossTest, OutletFlowWithThePitFull)
{
    PitLayout layout;
    layout.outlet->m_UpstreamInvert = 8.0f;
    layout.pit->m_SurfaceLevelText = "10";
    layout.pit->m_Ku = 1.0f;
    layout.pit->m_FullDepth = 0.2f;
    const double area = 3.14159 * 0.36 / 4.0;
    // Sag pit: head from the outlet obvert (8.6) to the top of the pond (10.2).
    EXPECT_NEAR(layout.pit->MaxOutletFlowAtSurface(layout.outlet.get()), std::sqrt(2 * 9.8 * 1.6) * area, 1e-5);
    layout.pit->m_PitKind = CPit::kOnGrade;
    layout.outlet->m_Barrels = 2;
    EXPECT_NEAR(layout.pit->MaxOutletFlowAtSurface(layout.outlet.get()), 2 * std::sqrt(2 * 9.8 * 1.4) * area, 1e-5);
    layout.pit->m_Ku = 0.0f;
    EXPECT_NEAR(layout.pit->MaxOutletFlowAtSurface(layout.outlet.get()), 2 * 15.0 * area, 1e-5);
    // A surface below the obvert drives nothing; a bolted-down lid is unlimited.
    layout.pit->m_Ku = 1.0f;
    layout.pit->m_SurfaceLevelText = "8.2";
    EXPECT_EQ(layout.pit->MaxOutletFlowAtSurface(layout.outlet.get()), 0.0f);
    layout.pit->BoltDownLid() = 1;
    EXPECT_EQ(layout.pit->MaxOutletFlowAtSurface(layout.outlet.get()), 99999.0f);
}

} // namespace
