// The water balance of runs: routes that deliver what they route, pits that pond or spill the water
// that wells up out of them, headwalls that spill to their route or overtop, the flags and run-log
// lines that say where water was lost, and every storm's balance in every hydraulic model, on a
// small network of every feature, on the shipped example and through the harness.

#include "PitPipeFixture.h"

#include "BalanceProject.h"
#include "RunCommands.h"

#include "analysis/RunDriver.h"
#include "analysis/WaterBalance.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "hydrology/Catchment.h"
#include "overflow/OverflowRoute.h"
#include "platform/Paths.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "structures/Headwall.h"
#include "structures/PitFamily.h"
#include "view/Globals.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The runs of small networks in the project's own container.
class WaterBalanceTest : public PitPipeRunTest {
public:
    // A route from one node to another over the road section, drawn from the downstream end.
    COverflowRoute* AddRoute(const std::string& name, Node* from, Node* to, int method)
    {
        auto* route = new COverflowRoute();
        route->SetName(name);
        route->m_IsLink = 1;
        JoinLink(*route, from, to);
        route->AppendVertex(to->m_X, to->m_Y);
        route->AppendVertex(from->m_X, from->m_Y);
        route->FindMiddleVertex();
        route->m_Length = 50.0f;
        SetRoadRouteData(*route, AddRoadSection());
        route->m_RoutingMethod = method;
        route->m_TravelTime = 2.0f;
        route->m_TravelTimeMode = 1;
        network.AddShape(route);
        return route;
    }
    // A node's inflow hydrograph rising from 0 to peak over 20 minutes, holding it 20 minutes and
    // falling to 0 over the last 20: a volume of peak × 2,400 s.
    static void GiveTrapezoidalInflow(Node& node, float peak)
    {
        node.m_InflowHydrograph = CStorm(60.0f, 20.0f);
        node.m_InflowHydrograph.m_Pattern = {0.0f, peak, peak, 0.0f};
    }
    // A plain node at x = 0 with its surface at the level, taking the trapezoidal inflow of the peak.
    Node* AddInflowNode(const std::string& name, const char* surface, float peak)
    {
        Node* node = AddNode(name);
        node->m_SurfaceLevelText = surface;
        node->m_X = 0;
        GiveTrapezoidalInflow(*node, peak);
        return node;
    }
    // Runs the basic model over the major storms; the summary.
    RunSummary RunBasic()
    {
        CRunDriver driver(nullptr);
        driver.OnAnalyseMajorBasic();
        EXPECT_EQ(g_ResultsAvailable, 1) << (services.Messages().Count() ? services.Messages().Last().text : "");
        return driver.m_Summary;
    }
    // Runs the basic model over one individual storm of the minutes with a constant pattern, the only
    // major storm; the summary.
    RunSummary RunBasicOverOneStorm(const std::string& name, float minutes)
    {
        AddStorm(name, minutes);
        g_EnsembleMode = 0;
        g_MajorStormChoice = 0;
        return RunBasic();
    }
    // The body of the run log, without its header and frame.
    static std::string LogBody() { return g_RunLog; }
};

// Expects a storm's balance to close within the tolerance (per cent of its inflow).
void ExpectBalance(const StormWaterBalance& b, double percent)
{
    ASSERT_TRUE(b.computed);
    EXPECT_GT(b.Inflow(), 0.0);
    EXPECT_LE(std::fabs(b.DifferencePercent()), percent)
        << "in " << b.Inflow() << " m³, out " << b.outflow << " m³, stored " << b.stored << " m³, lost " << b.lost
        << " m³, difference " << b.Difference() << " m³";
}

// A plain node "N1" without pipe takes a trapezoidal inflow (0.1 m³/s held for 20 minutes,
// 0.1 × 2,400 s = 240 m³) and passes it over the route "OF" of each routing method to the pit
// "Pit1", whose 600 mm pipe takes everything to the outlet. Whatever the method, the route delivers
// the water: it reaches its outflow of 0.1 m³/s while the inflow holds there (S = kQ^m with k 60
// and m 0.8 stores 48 Q^-0.2 ≈ 76 s of flow per unit of flow at 0.1 m³/s; the other methods store
// less), at most its storage at the end stays in it (60 × 0.1^0.8 = 9.5 m³ for S = kQ^m) and the
// rest leaves at the outlet. Before, the routes that route their flow delivered nothing at all.
TEST_F(WaterBalanceTest, EveryRoutingMethodDeliversTheRoutesInflowBelowIt)
{
    struct Case {
        const char* name;
        int method;
    };
    for (const Case c : {Case{"translation", COverflowRoute::kRoutingTranslation},
                         Case{"through the section", COverflowRoute::kRoutingSection},
                         Case{"S = kQ^m", COverflowRoute::kRoutingKQm}, Case{"Q = xA^y", COverflowRoute::kRoutingXAy}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        g_FrictionFormula = 1;
        Node* n1 = AddInflowNode("N1", "106", 0.1f);
        CPit* pit = AddPit("Pit1", 0.0f);
        pit->m_PitKind = CPit::kIlludas;
        pit->m_X = 50;
        Node* out = AddNode("Out");
        out->m_X = 100;
        CPipe* pipe = AddPipe(pit, out, 103.0f, 102.5f);
        pipe->m_Diameter = 600.0f;
        pipe->m_SizeIndex = 0;
        COverflowRoute* route = AddRoute("OF", n1, pit, c.method);
        route->m_RoutingTexts[1] = c.method == COverflowRoute::kRoutingKQm ? "60" : "1";
        route->m_RoutingTexts[2] = c.method == COverflowRoute::kRoutingKQm ? "0.8" : "1.5";

        const RunSummary summary = RunBasicOverOneStorm("Hour", 60.0f);
        ASSERT_EQ(summary.waterBalances.size(), 1u);
        const StormWaterBalance& b = summary.waterBalances[0];
        EXPECT_NEAR(b.nodeInflow, 240.0, 0.5);
        ExpectBalance(b, 0.5);
        EXPECT_GT(b.outflow, 240.0 - 9.5 - 1.0);
        EXPECT_GT(route->m_PeakOutflow[0], 0.095f);
        EXPECT_LE(route->m_PeakOutflow[0], 0.1001f);
    }
}

// The drowned chain (Pit1 -> Pit2 -> Out held at 101.0) with its pits' surfaces below the grade line
// of the flows (Pit1 101.75 against 101.86, Pit2 101.6 against 101.69): 0.05 m³/s enters each pit
// at its surface and more arrives than the pipes take while the pits stand full to their surfaces
// in the pressure network. Where the surplus goes depends on the pit's ponding: pits without a limit keep it in their ponds; sag pits keep
// their pond of 2 m³ and, without a route, lose the rest, flagged and named in the run log; on-grade
// pits keep nothing and pass it over their routes, one of them (to the node "High", held at 102.5 m,
// above Pit2's surface) carrying it uphill, which the log says too. In every case in = out + held
// + lost within 0.5 %; before, the water that welled up out of a pit in the pressure network
// vanished (13.3 of 208.8 m³ with the pits without a limit).
TEST_F(WaterBalanceTest, WhatAPitFullToItsSurfaceCannotPassIsPondedSpilledOrReportedLost)
{
    struct Case {
        const char* name;
        int pitKind;
        bool routes;
    };
    for (const Case c : {Case{"no ponding limit", CPit::kIlludas, false}, Case{"sag pits without routes", CPit::kSag, false},
                         Case{"on-grade pits with routes", CPit::kOnGrade, true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        g_FrictionFormula = 1;
        const int family = AddFullCaptureInletFamily();
        CPit* pit1 = AddPit("Pit1", 0.05f);
        CPit* pit2 = AddPit("Pit2", 0.05f);
        for (CPit* pit : {pit1, pit2}) {
            pit->m_PitKind = c.pitKind;
            pit->m_BaseFlowOn = 1;
            pit->m_FamilyIndex = family;
            pit->m_SizeIndex = 0;
            pit->m_FullDepth = 0.1f;
            pit->m_Coefficients[3] = 2.0f;  // full ponded volume, m³
        }
        pit1->m_SurfaceLevelText = "101.75";
        pit2->m_SurfaceLevelText = "101.6";
        pit1->m_X = 0;
        pit2->m_X = 50;
        Node* out = AddNode("Out");
        out->m_X = 100;
        out->m_SurfaceLevelText = "105";
        out->m_OutletLevels.AddTail(new float(101.0f));
        AddPipe(pit1, pit2, 100.2f, 100.1f);
        AddPipe(pit2, out, 100.0f, 99.9f);
        COverflowRoute* uphill = nullptr;
        if (c.routes) {
            AddRoute("OF1", pit1, pit2, COverflowRoute::kRoutingTranslation);
            Node* high = AddNode("High");
            high->m_X = 50;
            high->m_Y = 50;
            high->m_SurfaceLevelText = "103";
            high->m_OutletLevels.AddTail(new float(102.5f));
            uphill = AddRoute("OF2", pit2, high, COverflowRoute::kRoutingTranslation);
            // Its stated levels fall: the water it carries rises to High's level all the same.
            uphill->m_Slope = "1";
            uphill->m_UpstreamInvert = 101.6f;
            uphill->m_DownstreamInvert = 101.1f;
        }

        const RunSummary summary = RunBasicOverOneStorm("Steady", 30.0f);
        ASSERT_EQ(summary.waterBalances.size(), 1u);
        const StormWaterBalance& b = summary.waterBalances[0];
        ExpectBalance(b, 0.5);
        // 0.1 m³/s over at least the storm's 30 minutes.
        EXPECT_GE(b.nodeInflow, 0.1 * 1800.0 - 0.01);
        const std::string log = LogBody();
        if (c.pitKind == CPit::kIlludas) {
            EXPECT_DOUBLE_EQ(b.lost, 0.0);
            EXPECT_GT(b.stored, 1.0);
            EXPECT_EQ(pit1->m_WaterLost || pit2->m_WaterLost, 0);
        } else if (c.pitKind == CPit::kSag) {
            EXPECT_GT(b.lost, 0.5);
            EXPECT_EQ(pit1->m_WaterLost || pit2->m_WaterLost, 1);
            EXPECT_NE(log.find("Water was lost from the system at: Pit"), std::string::npos) << log;
        } else {
            EXPECT_DOUBLE_EQ(b.lost, 0.0);
            EXPECT_EQ(pit1->m_WaterLost || pit2->m_WaterLost, 0);
            EXPECT_EQ(log.find("Water was lost from the system"), std::string::npos) << log;
            ASSERT_NE(uphill, nullptr);
            EXPECT_GT(uphill->m_PeakFlow[0], 0.001f);
            EXPECT_EQ(uphill->m_CarriedUphill, 1);
            EXPECT_NE(log.find("These overflow routes carried water uphill (adding energy): OF2"), std::string::npos)
                << log;
        }
    }
}

// A plain node "N0" takes 0.5 m³/s (the trapezoid) into a channel to the headwall "HW1" (overflow
// level 101.0) whose 300 mm culvert pipe cannot take it. With a route "OFH" (weir C 1.7, crest
// length 5 m), what the pipe does not take spills over the route and the headwall stands at the weir
// level of that flow, 101.0 + (q / (1.7 × 5))^0.66667, at every step. Without one, the headwall
// overtops: its capacity-exceeded flag is set, the water is counted lost, and the run log says so.
TEST_F(WaterBalanceTest, AHeadwallSpillsToItsRouteAtTheWeirLevelOrOvertopsAndIsReported)
{
    for (const bool withRoute : {true, false}) {
        SCOPED_TRACE(withRoute ? "with a route" : "without a route");
        TearDown();
        SetUp();
        g_FrictionFormula = 1;
        Node* n0 = AddInflowNode("N0", "102.5", 0.5f);
        auto* headwall = new CHeadwall();
        headwall->SetName("HW1");
        headwall->m_IsNode = 1;
        headwall->m_X = 30;
        headwall->m_SurfaceLevelText = "101.0";
        network.AddShape(headwall);
        Node* out = AddNode("Out");
        out->m_X = 80;
        out->m_SurfaceLevelText = "100.5";
        auto* channel = new CIrregularChannel();
        channel->SetName("CH");
        channel->m_IsLink = 1;
        JoinLink(*channel, n0, headwall);
        channel->m_Length = 30.0f;
        channel->m_UpstreamInvert = 100.3f;
        channel->m_DownstreamInvert = 100.0f;
        channel->m_ManningN = 0.03f;
        for (float bed : {100.3f, 100.0f}) {
            auto section = std::make_unique<CCrossSection>();
            section->SetPoints({0.0f, 1.0f, 3.0f, 4.0f}, {bed + 3.0f, bed, bed, bed + 3.0f});
            section->m_MainN = "0.03";
            channel->AddSection(std::move(section));
        }
        channel->m_RepresentativeSection = 0;
        network.AddShape(channel);
        CPipe* pipe = AddPipe(headwall, out, 99.95f, 99.5f);
        pipe->m_SizeIndex = 0;
        COverflowRoute* route = nullptr;
        if (withRoute) {
            route = AddRoute("OFH", headwall, out, COverflowRoute::kRoutingTranslation);
            route->m_SpillMode = COverflowRoute::kSpillWeir;
            route->m_WeirCoefficient = 1.7f;
            route->m_CrestLength = 5.0f;
        }

        const RunSummary summary = RunBasicOverOneStorm("Hour", 60.0f);
        ASSERT_EQ(summary.waterBalances.size(), 1u);
        const StormWaterBalance& b = summary.waterBalances[0];
        EXPECT_NEAR(b.nodeInflow, 0.5 * 2400.0, 1.0);
        ExpectBalance(b, 0.5);
        const std::string log = LogBody();
        if (withRoute) {
            EXPECT_EQ(headwall->m_CapacityExceeded, 0);
            EXPECT_DOUBLE_EQ(b.lost, 0.0);
            const int steps = StepCountOf(0);
            const StoredSeries flowSeries(route->m_StormSeries.GetHead());
            const StoredSeries levelSeries(headwall->m_LevelSeriesPerStorm.GetHead());
            const float* flows = flowSeries.Values();
            const float* levels = levelSeries.Values();
            ASSERT_NE(flows, nullptr);
            ASSERT_NE(levels, nullptr);
            int spilling = 0;
            for (int i = 1; i < steps; ++i) {
                if (!(flows[i] > 0.001f)) continue;
                ++spilling;
                EXPECT_NEAR(levels[i], 101.0 + std::pow(flows[i] / (1.7 * 5.0), 0.66667), 0.002) << "step " << i;
            }
            EXPECT_GT(spilling, 10);
            EXPECT_EQ(log.find("Water was lost from the system"), std::string::npos) << log;
        } else {
            EXPECT_EQ(headwall->m_CapacityExceeded, 1);
            EXPECT_GT(b.lost, 100.0);
            EXPECT_NE(log.find("Water was lost from the system at:re HW1."), std::string::npos) << log;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole networks

class WholeNetworkBalanceTest : public DocumentRunTest {
protected:
    // A run of the model on one thread, which completes.
    RunSummary Run(const std::string& model)
    {
        const RunSummary summary = DocumentRunTest::Run(model);
        EXPECT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        return summary;
    }
    // The example is held to the limits a run must keep: 0.5 % (basic) and 0.1 % (lite and full).
    static double Tolerance(const std::string& model) { return model == "basic" ? 0.5 : 0.1; }
    // The generated network is small and its storm short, so the balance of every step counts: its
    // every model keeps it within 0.02 %.
    static constexpr double kGeneratedTolerance = 0.02;
};

// The generated network of every feature (sag pits that pond and spill, an on-grade pit whose inlet
// lets half pass, a headwall and a basin that spill, routes of every routing method, with the RORB
// and WBNM streams in the basic and lite models) keeps its water in every model: in = out + held +
// lost within 0.02 %, well inside the 0.5 % (basic) and 0.1 % (lite and full) a run must keep. The rain is 22.5 mm on 1.3 ha = 292.5 m³
// and N0's and N1's triangular inflows ½ × 1,200 s × 0.05 m³/s = 30 m³ each; with every sub-catchment loss-free
// (the network without the streams) all that rain runs off before the run ends.
TEST_F(WholeNetworkBalanceTest, TheGeneratedNetworkOfEveryFeatureKeepsItsWaterInEveryModel)
{
    for (const char* model : {"basic", "lite", "full"}) {
        for (const bool streams : {true, false}) {
            if (streams && std::string(model) == "full") continue;
            SCOPED_TRACE(std::string(model) + (streams ? ", with the streams" : ", loss-free"));
            GenerateBalanceProject(document, streams);
            const RunSummary summary = Run(model);
            ASSERT_EQ(summary.waterBalances.size(), 1u);
            const StormWaterBalance& b = summary.waterBalances[0];
            ExpectBalance(b, kGeneratedTolerance);
            EXPECT_NEAR(b.rain, kBalanceStormRain * 1.3 * 10.0, 0.01);
            EXPECT_NEAR(b.nodeInflow, 60.0, 0.1);
            if (!streams) {
                EXPECT_NEAR(b.runoff, kBalanceStormRain * 1.3 * 10.0, 0.05);
            }
            // The water went through the network's features: the headwall and the sag pits spilled.
            EXPECT_GT(b.outflow, 100.0);
        }
    }
}

// The generated network of 100 pits surcharges in its second, heavier storm: pits stand full to
// their surface and the pressure network carries the flows between them. A pit whose pipes would
// take more than arrives (its inlet, its links) and, when it stands full to its surface, more than
// its pond holds passes only what it has, and the pipes below carry that shortfall on to the pits
// below (both kinds occur here). The storm keeps its water: in = out + held + lost within 0.01 %,
// as in the first storm, which does not surcharge. Before, the pond of a pit full to its surface
// went below nothing and was set back to nothing while its pipe carried the solution's flow, and a
// pit below its surface passed what the solution gave it though less had arrived: more left the
// outlet than ran off (300.6 of 10,944.2 m³, 2.7 %).
TEST_F(WholeNetworkBalanceTest, APitsPipesCarryNoMoreThanReachesThemWhenTheNetworkSurcharges)
{
    GenerateDendriticProject(document, 100, 2);
    const RunSummary summary = Run("basic");
    ASSERT_EQ(summary.waterBalances.size(), 2u);
    for (const StormWaterBalance& b : summary.waterBalances) {
        ExpectBalance(b, 0.01);
        EXPECT_DOUBLE_EQ(b.lost, 0.0);
    }
    EXPECT_NE(g_RunLog.find("Upwelling occurred at:"), std::string::npos) << g_RunLog;
}

// The shipped example keeps its water in every model and every storm: in = out + held + lost within
// 0.5 % (basic) and 0.1 % (lite and full). The rain of each storm is its depth (the sum of its
// period intensities × the period) on the sub-catchments' total area.
TEST_F(WholeNetworkBalanceTest, TheShippedExampleKeepsItsWaterInEveryModelAndStorm)
{
    for (const char* model : {"basic", "lite", "full"}) {
        SCOPED_TRACE(model);
        ASSERT_TRUE(document.OnOpenDocument(ProgramFolder() + "/examples/Example.pvx"));
        double area = 0.0;
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (const auto* catchment = dynamic_cast<const CCatchment*>(e)) area += catchment->m_Area;
        const RunSummary summary = Run(model);
        ASSERT_EQ(summary.waterBalances.size(), static_cast<std::size_t>(g_RunStorms.GetCount()));
        for (int k = 0; k < g_RunStorms.GetCount(); ++k) {
            const CStorm* storm = GetRunStorm(k);
            SCOPED_TRACE(storm->m_Name);
            double depth = 0.0;  // mm
            for (float intensity : storm->m_Pattern) depth += intensity * storm->m_PatternStep / 60.0;
            const StormWaterBalance& b = summary.waterBalances[static_cast<std::size_t>(k)];
            EXPECT_NEAR(b.rain, depth * area * 10.0, 0.001 * b.rain);
            ExpectBalance(b, Tolerance(model));
        }
    }
}

} // namespace
