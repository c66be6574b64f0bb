// The route's property sheet as the model sees it: what the pages are filled with, what OK writes
// back, Calc Slope and the cross-section page's results of the flow method.

#include "RouteSections.h"

#include "app/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "overflow/RouteSheet.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <memory>

namespace {

class RouteSheetTest : public RouteSectionsTest {
protected:
    void SetUp() override
    {
        RouteSectionsTest::SetUp();
        m_Model = new CLossModel("ILCL", 2);
        g_HydrologicalModels.AddTail(m_Model);
        g_DefaultHydrologicalModel = m_Model;
        m_Down.m_Name = "J2";
        m_Route.m_DownstreamNode = &m_Down;
        m_Route.SetName("OF1");
    }
    void TearDown() override
    {
        g_DefaultHydrologicalModel = nullptr;
        g_ResultsAvailable = 0;
        g_RunStormSet = 0;
        RouteSectionsTest::TearDown();
    }
    CLossModel* m_Model = nullptr;
    Node m_Down;
    COverflowRoute m_Route;
};

TEST_F(RouteSheetTest, RefusalsBeforeTheSheetOpens)
{
    COverflowRouteSheetData data;
    EXPECT_FALSE(m_Route.FillSheetData(data));
    EXPECT_EQ("Please draw an upstream and downstream node for this overflow route before editing data.",
              services.Messages().Last().text);

    CPit pit;
    m_Route.m_UpstreamNode = &pit;
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_FALSE(m_Route.FillSheetData(data));
    EXPECT_EQ("Please specify details for the default hydrological model (under Project / Hydrological Model), then "
              "try again.",
              services.Messages().Last().text);
}

// A route from a sag pit keeps the spill table that an older file or an import gave it: the spill
// page of basins and headwalls was not shown, so nothing of the spill comes back from it.
TEST_F(RouteSheetTest, ARouteNotFromABasinOrHeadwallKeepsItsSpill)
{
    CPit pit;
    pit.m_PitKind = CPit::kSag;
    m_Route.m_UpstreamNode = &pit;
    m_Route.m_SpillMode = COverflowRoute::kSpillTable;
    m_Route.m_SpillLevels = {10.0f, 10.5f};
    m_Route.m_SpillFlows = {0.0f, 0.4f};
    COverflowRouteSheetData data;
    ASSERT_TRUE(m_Route.FillSheetData(data));
    EXPECT_EQ(COverflowRouteSheetData::kSagWeirPage, data.m_SpillPage);
    data.m_Basic.m_Name = "Renamed";
    data.m_Basic.m_Changed = 1;
    m_Route.ApplySheetData(data);
    EXPECT_EQ("Renamed", m_Route.m_Name);
    EXPECT_EQ(COverflowRoute::kSpillTable, m_Route.m_SpillMode);
    ASSERT_EQ(2, m_Route.GetSpillRowCount());
    EXPECT_FLOAT_EQ(10.5f, m_Route.m_SpillLevels[1]);
    EXPECT_FLOAT_EQ(0.4f, m_Route.m_SpillFlows[1]);
}

TEST_F(RouteSheetTest, TheSpillPageOfABasin)
{
    CDetentionBasin basin;
    m_Route.m_UpstreamNode = &basin;
    COverflowRouteSheetData data;
    ASSERT_TRUE(m_Route.FillSheetData(data));
    // The not-yet-chosen spill opens as the weir equation, on the route itself.
    EXPECT_EQ(COverflowRoute::kSpillWeir, m_Route.m_SpillMode);
    EXPECT_EQ(0, data.m_Spill.m_Mode);
    EXPECT_EQ("", data.m_Spill.m_Coefficient);   // no crest length yet

    // In table mode the crest level is the level at zero discharge.
    data.m_Spill.m_Mode = 1;
    data.m_Spill.m_Levels[0] = "12.3";
    data.m_Spill.m_Flows[0] = "0";
    data.m_Spill.m_Levels[1] = "12.8";
    data.m_Spill.m_Flows[1] = "1.5";
    data.m_Spill.m_Changed = 1;
    m_Route.ApplySheetData(data);
    EXPECT_EQ(COverflowRoute::kSpillTable, m_Route.m_SpillMode);
    ASSERT_EQ(2, m_Route.GetSpillRowCount());
    EXPECT_FLOAT_EQ(12.3f, m_Route.m_CrestLevel);
    EXPECT_FLOAT_EQ(1.5f, m_Route.m_SpillFlows[1]);
}

TEST_F(RouteSheetTest, TitleInvertsAndNameWrittenBack)
{
    CPit pit;
    pit.m_Name = "P1";
    pit.m_PitKind = CPit::kSag;
    pit.m_SurfaceLevelText = "20.5";
    pit.m_FullDepth = 0.25f;
    m_Route.m_UpstreamNode = &pit;
    m_Route.SetName("");
    COverflowRouteSheetData data;
    ASSERT_TRUE(m_Route.FillSheetData(data));
    EXPECT_EQ("Overflow Route from P1 to J2", data.m_Title);
    EXPECT_EQ("20.750", data.m_Basic.m_UpstreamInvert);   // 20.5 + 0.25, "%.3lf"
    EXPECT_EQ("", data.m_Basic.m_DownstreamInvert);

    // The downstream text empty: both inverts become -9999; a long name is cut to 40 characters.
    data.m_Basic.m_Name = std::string(45, 'R');
    data.m_Basic.m_ReachLength = "25";
    data.m_Basic.m_Changed = 1;
    m_Route.ApplySheetData(data);
    EXPECT_EQ(std::string(40, 'R'), m_Route.m_Name);
    EXPECT_FLOAT_EQ(-9999.0f, m_Route.m_UpstreamInvert);
    EXPECT_FLOAT_EQ(-9999.0f, m_Route.m_DownstreamInvert);
    EXPECT_FLOAT_EQ(25.0f, m_Route.m_Length);
}

TEST_F(RouteSheetTest, StreamsTakeTheirRoutingMethodFromTheModelOrLayout)
{
    CPit pit;
    m_Route.m_UpstreamNode = &pit;
    m_Route.m_StreamFlag = 1;
    const int savedLayout = g_RunoffRoutingLayout;
    g_RunoffRoutingLayout = 0;
    COverflowRouteSheetData data;
    ASSERT_TRUE(m_Route.FillSheetData(data));
    EXPECT_EQ(COverflowRoute::kRoutingRorb, m_Route.m_RoutingMethod);
    EXPECT_EQ(m_Model, m_Route.m_KcMModel);   // source 0: the default model
    g_RunoffRoutingLayout = -1;
    COverflowRouteSheetData refused;
    EXPECT_FALSE(m_Route.FillSheetData(refused));
    EXPECT_EQ("Please specify a RORB or WBNM model as the default or alternate hydrological model.  (Click on Project / "
              "Hydrological Models).  Then you will be able to edit data for this item.",
              services.Messages().Last().text);
    g_RunoffRoutingLayout = savedLayout;
}

TEST_F(RouteSheetTest, CalcSlope)
{
    std::string slope = "keep";
    // (10.50 - 10.20) / 30 × 100 = 1.00
    ASSERT_TRUE(CalculateRouteSlope(m_Route, "10.50", "10.20", "30", slope));
    EXPECT_EQ("1.00", slope);
    EXPECT_EQ("The slope will be calculated based on the specified upstream and downstream invert levels and length.",
              services.Messages().Last().text);

    slope = "keep";
    EXPECT_FALSE(CalculateRouteSlope(m_Route, "10.50", "", "30", slope));
    EXPECT_EQ("keep", slope);
    EXPECT_EQ("Please specify both the upstream and downstream invert levels (on Basic Data tab), then try again.",
              services.Messages().Last().text);
    EXPECT_FALSE(CalculateRouteSlope(m_Route, "10.50", "10.20", "", slope));
    EXPECT_EQ("You need to specify a length for the overflow route (see Basic Data) before PLUVIX can calculate the "
              "slope.",
              services.Messages().Last().text);
}

// The flow method on the 10 m rectangular channel (n 0.015) at a slope of 1 %:
// Q(d) = 10 d / 0.015 × (10 d / (10 + 2 d))^(2/3) × 0.1; Q(0.5) = 19.706 m³/s, and at the top of the
// walls (d = 1 m) Q = 59.03 m³/s.
TEST_F(RouteSheetTest, FlowMethodResults)
{
    CCrossSection* channel = g_OverflowCrossSectionList[1].get();
    channel->ComputeBedLevel();
    // Without run results only the section is shown.
    RouteSectionResults none = ComputeRouteSectionResults(m_Route, channel, "1", 0.3f, 0.3f, 0.6f);
    EXPECT_EQ("", none.m_SafeFlow);
    EXPECT_EQ("", none.m_Flow);
    EXPECT_EQ("", none.m_Heading);

    g_ResultsAvailable = 1;
    g_RunStormSet = 1;
    m_Route.m_RoutePeakFlow = 19.706f;
    RouteSectionResults r = ComputeRouteSectionResults(m_Route, channel, "1", 0.3f, 0.3f, 0.6f);
    EXPECT_EQ("Maximum flow = 19.706 cu.m/s", r.m_Flow);
    EXPECT_NEAR(0.5, r.m_DepthForGraph, 0.001);
    // The depth 0.5 m exceeds the safe 0.3 m; D x V = Q d / A = 19.706 × 0.5 / 5 = 1.97.
    EXPECT_EQ("Maximum depth = 0.500 m  -  UNSAFE", r.m_Depth);
    EXPECT_EQ("Corresponding velocity = 3.94 m/s", r.m_Velocity);   // 19.706 / 5
    EXPECT_EQ("Maximum flow width = 10.00 m", r.m_Width);
    EXPECT_EQ("Maximum D x V = 1.97 sq.m/sec  -  UNSAFE", r.m_DepthVelocity);

    // Just above the capacity at the top of the walls.
    m_Route.m_RoutePeakFlow = 59.2f;
    RouteSectionResults over = ComputeRouteSectionResults(m_Route, channel, "1", 0.3f, 0.3f, 0.6f);
    EXPECT_EQ("This channel cannot carry the flow of 59.20 cu.m/sec.  You need a larger (or deeper) channel.",
              services.Messages().Last().text);
    EXPECT_EQ("", over.m_Flow);
    EXPECT_EQ("", over.m_Depth);
    EXPECT_LT(over.m_DepthForGraph, -999.0);
}

// The reach method after a full unsteady run of one storm, on the 10 m rectangular channel: the
// upstream end 0.5 m deep (inverts 10 and 9) passing 5 m³/s through 10 × 0.5 = 5 m² (1.0 m/s, D x V
// 0.5), the downstream end 0.4 m deep passing 4 m³/s through 4 m² (1.0 m/s, D x V 0.4); one reach, so
// no interior end. The depth 0.5 m exceeds the major storms' safe depth 0.3 m.
TEST_F(RouteSheetTest, ReachMethodResults)
{
    CCrossSection* channel = g_OverflowCrossSectionList[1].get();
    channel->ComputeBedLevel();
    g_ResultsAvailable = 1;
    g_RunStormSet = 1;
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    g_RunStormCount = 1;
    const int savedEnsembleMode = g_EnsembleMode;
    g_EnsembleMode = 0;   // without ensemble procedures
    m_Route.AllocatePeakArrays(1);
    m_Route.m_PeakFlow[0] = 5.0f;
    m_Route.m_PeakOutflow[0] = 4.0f;
    m_Route.m_ReachCount = 1;
    m_Route.m_UpstreamInvert = 10.0f;
    m_Route.m_DownstreamInvert = 9.0f;
    m_Route.m_MaxLevels = new float[2]{10.5f, 9.4f};
    const RouteSectionResults r = ComputeRouteSectionResults(m_Route, channel, "1", 0.3f, 0.3f, 0.6f);
    EXPECT_EQ("Maximum flow = 5.000 cu.m/s", r.m_SafeFlow);
    EXPECT_EQ("Maximum velocity = 1.0 m/s", r.m_Flow);
    EXPECT_EQ("Maximum depth = 0.500 m  -  UNSAFE", r.m_Velocity);
    EXPECT_EQ("Maximum width = 10.0 m", r.m_Depth);
    EXPECT_EQ("Maximum D x V = 0.50 sq.m/s", r.m_Width);
    EXPECT_EQ("", r.m_DepthVelocity);
    EXPECT_LT(r.m_DepthForGraph, -999.0);   // the graph shows no water after this run
    g_EnsembleMode = savedEnsembleMode;
}

} // namespace
