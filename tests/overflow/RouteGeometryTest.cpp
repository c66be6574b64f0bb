// The overflow route on the plan: the recorded drawing of a route and of a pump-like link, the
// vertex grips, picking, scaling, visibility, DXF lines, labels, hover text and the flood extent.

#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class RouteGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_ShowOverflowRoutes = 1;
        g_MouseMode = 0;
        up.SetName("U");
        down.SetName("D");
        route.SetName("OF1");
        route.m_UpstreamNode = &up;
        route.m_DownstreamNode = &down;
    }
    void TearDown() override
    {
        g_OverflowCrossSectionList.clear();
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
    }
    // The vertices from the downstream end to the upstream end; the nodes sit on the end vertices.
    void SetVertices(const std::vector<std::pair<double, double>>& points)
    {
        route.DeleteVertices();
        for (const auto& [x, y] : points) route.AppendVertex(x, y);
        down.m_X = points.front().first;
        down.m_Y = points.front().second;
        up.m_X = points.back().first;
        up.m_Y = points.back().second;
        route.FindMiddleVertex();
    }
    // A V section whose water edges at a depth d lie d × 2 to the left and d × 4 to the right of its
    // lowest point; Manning's n 0.03.
    void AddSection()
    {
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = 0;
        section->m_Name = "Road";
        section->m_MainN = "0.03";
        section->SetPoints({-2.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
        g_OverflowCrossSectionList.push_back(std::move(section));
        route.m_SectionId = 0;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    Node up;
    Node down;
    COverflowRoute route;
};

TEST_F(RouteGeometryTest, RouteDrawsEverySegmentFromItsDownstreamVertex)
{
    SetVertices({{100.0, 50.0}, {60.7, 20.2}, {10.0, 10.0}});
    route.SetDirectionFromSegment(route.GetFirstVertex());
    CRecordingDC dc;
    route.Draw(nullptr, &dc);
    ASSERT_EQ(dc.Lines().size(), 2u) << dc.Text();
    // Dotted black lines in the inverting mode, coordinates truncated.
    EXPECT_EQ(dc.Lines()[0].rfind("LineTo 100,50 -> 60,20 pen=dot,1,#000000 rop=R2_NOTXORPEN", 0), 0u) << dc.Text();
    EXPECT_EQ(dc.Lines()[1].rfind("LineTo 60,20 -> 10,10 pen=dot,1,#000000 rop=R2_NOTXORPEN", 0), 0u) << dc.Text();
    // The link keeps the end points of its middle segment.
    EXPECT_DOUBLE_EQ(route.m_StartX, 60.7);
    EXPECT_DOUBLE_EQ(route.m_EndX, 100.0);

    // Hidden routes and a route of one vertex draw nothing.
    dc.Clear();
    g_ShowOverflowRoutes = 0;
    route.Draw(nullptr, &dc);
    g_ShowOverflowRoutes = 1;
    SetVertices({{100.0, 50.0}});
    route.Draw(nullptr, &dc);
    EXPECT_EQ(dc.Text(), "");
}

TEST_F(RouteGeometryTest, PumpDrawsItsSymbolAndTwoLines)
{
    CPump pump;
    pump.m_StartX = 10.0;
    pump.m_StartY = 50.0;
    pump.m_EndX = 90.0;
    pump.m_EndY = 50.0;
    pump.m_X = 50.0;
    pump.m_Y = 50.0;
    CRecordingDC dc;
    pump.Draw(nullptr, &dc);
    // Both angles 0: from (50 - 13.5, 50 - 0.5) to the start point and from (50 + 13.5, 50 + 0.5) to
    // the end point; the circle in the box 50 -/+ 12.5; "P" at (43.5, 40.5), all truncated.
    const std::string text = dc.Text();
    ASSERT_EQ(dc.Lines().size(), 4u) << text;
    EXPECT_EQ(dc.Lines()[0].rfind("LineTo 36,49 -> 10,50 ", 0), 0u) << text;
    EXPECT_NE(dc.Lines()[0].find("rop=R2_NOT"), std::string::npos);
    EXPECT_EQ(dc.Lines()[1].rfind("LineTo 63,50 -> 90,50 ", 0), 0u) << text;
    EXPECT_EQ(dc.Lines()[2].rfind("Ellipse 37,37,62,62 pen=solid,1,#000000 brush=null rop=R2_NOT", 0), 0u) << text;
    EXPECT_EQ(dc.Lines()[3].rfind("TextOut 43,40 \"P\"", 0), 0u) << text;

    // While the element is dragged only the two lines are drawn.
    dc.Clear();
    g_MouseMode = 2;
    pump.Draw(nullptr, &dc);
    EXPECT_EQ(dc.Lines().size(), 2u) << dc.Text();
}

TEST_F(RouteGeometryTest, VertexGripsAndPicking)
{
    SetVertices({{100.0, 100.0}, {50.5, 60.0}});
    CRecordingDC dc;
    route.DrawSelectionHandles(&dc);
    ASSERT_EQ(dc.Lines().size(), 2u) << dc.Text();
    EXPECT_EQ(dc.Lines()[0].rfind("Rectangle 95,95,105,105 ", 0), 0u) << dc.Text();
    EXPECT_NE(dc.Lines()[0].find("brush=solid,#000000 rop=R2_NOT"), std::string::npos) << dc.Text();
    EXPECT_EQ(dc.Lines()[1].rfind("Rectangle 45,55,55,65 ", 0), 0u) << dc.Text();

    // 18 units away (324) picks the vertex; 19 (361) does not.
    PolyPoint* vertex = nullptr;
    EXPECT_TRUE(route.FindVertexAt(CPoint(118, 100), vertex));
    EXPECT_EQ(vertex, route.GetFirstVertex());
    EXPECT_FALSE(route.FindVertexAt(CPoint(119, 100), vertex));
    EXPECT_EQ(vertex, nullptr);

    // Dragging one vertex moves only it, erasing and redrawing the route.
    dc.Clear();
    route.DragVertex(&dc, CPoint(0, 0), CPoint(3, -2), route.GetFirstVertex());
    EXPECT_DOUBLE_EQ(route.GetFirstVertex()->m_X, 103.0);
    EXPECT_DOUBLE_EQ(route.GetFirstVertex()->m_Y, 98.0);
    EXPECT_DOUBLE_EQ(route.GetLastVertex()->m_X, 50.5);
    EXPECT_EQ(dc.Lines().size(), 2u) << dc.Text();
}

TEST_F(RouteGeometryTest, ScalingKeepsTheWholeUnitOffsetOfEndVerticesFromTheirNodes)
{
    struct Case {
        double vertexX;
        double scaledX;
    };
    // Node at x = 100 scaled by 2: 200 - (int)(100 - 96.6) = 197; 200 - (int)(100 - 103.4) = 203.
    for (const Case c : {Case{96.6, 197.0}, Case{103.4, 203.0}}) {
        SetVertices({{100.0, 0.0}, {40.0, 30.0}, {10.0, 0.0}});
        route.GetFirstVertex()->m_X = c.vertexX;
        route.ScaleBy(2.0);
        down.m_X *= 2.0;
        EXPECT_DOUBLE_EQ(route.GetFirstVertex()->m_X, c.scaledX);
        // The inner vertex is scaled; the last one sits on its unscaled node: 10 × 2 - 0.
        EXPECT_DOUBLE_EQ(route.GetFirstVertex()->m_Next->m_X, 80.0);
        EXPECT_DOUBLE_EQ(route.GetFirstVertex()->m_Next->m_Y, 60.0);
        EXPECT_DOUBLE_EQ(route.GetLastVertex()->m_X, 20.0);
    }
}

TEST_F(RouteGeometryTest, VisibilityAndDxfLines)
{
    const CRect view(0, 0, 400, 300);
    SetVertices({{100.0, 100.0}});
    route.UpdateVisibility(view);
    EXPECT_EQ(route.m_InView, 0);
    std::FILE* file = std::tmpfile();
    route.WriteDxf(nullptr, file, "ROUTES");
    EXPECT_EQ(std::ftell(file), 0L);

    SetVertices({{-70.0, 100.0}, {-65.0, 120.0}, {100.0, 100.0}});
    route.UpdateVisibility(view);
    EXPECT_EQ(route.m_InView, 1);
    // Both segments wholly left of 0 - 64 (the first) or not: moving the route left hides it.
    route.MoveBy(-200.0, 0.0);
    route.UpdateVisibility(view);
    EXPECT_EQ(route.m_InView, 0);

    route.WriteDxf(nullptr, file, "ROUTES");
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    std::size_t lines = 0;
    for (std::size_t at = text.find("LINE\n"); at != std::string::npos; at = text.find("LINE\n", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

TEST_F(RouteGeometryTest, Labels)
{
    AddSection();
    SetVertices({{100.0, 0.0}, {0.0, 0.0}});
    route.m_DataComplete = 1;
    route.m_Slope = "1";
    route.m_RoutingMethod = COverflowRoute::kRoutingSection;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_DisplayedStormIndex = 0;
    g_ProceduresVersion = 2010.0;
    g_EnsembleMode = 0;
    CLossModel model("ILCL", 2);
    g_DefaultHydrologicalModel = &model;
    route.AllocatePeakArrays(2);
    route.m_PeakFlow[0] = 1234.5f;
    route.m_PeakOutflow[0] = 0.1234f;
    route.m_Volume[0] = 56.78f;

    std::string line1, line2;
    COLORREF colour = 0;
    // Peak flow: "%.3g" gives "1.23e+03", longer than 5 characters, so "%.3f"; the routed outflow
    // below.
    g_OverflowRouteLabelMode = 1;
    route.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "1234.500");
    EXPECT_EQ(line2, "0.123");
    EXPECT_EQ(colour, 0xFFFF00u);
    g_OverflowRouteLabelMode = 2;
    route.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "56.8");
    EXPECT_EQ(colour, 0x00FF00u);
    // Max width: full, the section carries 3 / 0.03 × (3 / 6.36)^(2/3) × 0.1 = 6.1 m³/s
    // (A = 6 × 1 / 2, P = √5 + √17, S = 1 %), so a peak of 10 m³/s overtops it.
    g_OverflowRouteLabelMode = 4;
    route.m_RoutePeakFlow = 10.0f;
    route.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "???");
    g_OverflowRouteLabelMode = 3;
    route.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "");
    route.m_DataComplete = 0;
    route.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "?????");
    g_DefaultHydrologicalModel = nullptr;
}

TEST_F(RouteGeometryTest, HoverText)
{
    AddSection();
    route.m_ReachLength = "50";
    route.m_UpstreamInvert = 50.5f;
    route.m_DownstreamInvert = 50.0f;
    std::string text, title;
    ASSERT_TRUE(route.GetInfoText(text, title));
    EXPECT_EQ(title, "OF1");
    // (50.5 - 50.0) / 50 × 100 = 1.0 %.
    EXPECT_EQ(text, "Road\nLength = 50 m\nSlope = 1.0%");
    route.m_ReachLength.clear();
    route.m_TravelTime = 2.5f;
    route.GetInfoText(text, title);
    EXPECT_EQ(text, "Road\nTravel time = 2.5 min");
    route.m_RoutingMethod = COverflowRoute::kRoutingWbnm;
    route.m_StreamLagFactor = "1.5";
    route.GetInfoText(text, title);
    EXPECT_EQ(text, "\nStream Lag Factor = 1.5");
    CPump pump;
    EXPECT_FALSE(pump.GetInfoText(text, title));
}

// The flood outline of a straight route of one reach, 0.5 m deep along its length, at 100 drawing
// units per metre: the water edges lie 1 m (100 units) left and 2 m (200 units) right of the path.
TEST_F(RouteGeometryTest, FloodExtentOfAStraightRoute)
{
    AddSection();
    SetVertices({{100.0, 0.0}, {0.0, 0.0}});
    g_UnsteadyHydraulics = 1;
    route.m_UpstreamInvert = 50.5f;
    route.m_DownstreamInvert = 50.0f;
    route.m_DownstreamAreaShare = 0.0f;
    route.AllocatePeakArrays(1);
    route.m_MaxLevels = new float[2]{51.0f, 50.5f};

    CRecordingDC dc;
    route.DrawFloodExtent(100.0);
    route.FillFloodExtent(&dc);
    ASSERT_EQ(dc.Lines().size(), 1u) << dc.Text();
    // Walking east, the left edge lies north (y - 100), the right edge south (y + 200).
    EXPECT_EQ(dc.Lines()[0].rfind("Polygon 100,0 100,-100 0,-100 0,0 0,200 100,200 100,0 fill=winding ", 0), 0u)
        << dc.Text();
    EXPECT_NE(dc.Lines()[0].find("brush=solid,#0000FF"), std::string::npos) << dc.Text();
    EXPECT_EQ(route.m_FloodCorners[0], CPoint(100, -100));
    EXPECT_EQ(route.m_FloodCorners[1], CPoint(0, -100));
    EXPECT_EQ(route.m_FloodCorners[2], CPoint(0, 200));
    EXPECT_EQ(route.m_FloodCorners[3], CPoint(100, 200));

    // Looking upstream swaps the sides; the lists were emptied by the fill.
    dc.Clear();
    route.m_SectionReversed = 1;
    route.FillFloodExtent(&dc);
    EXPECT_EQ(dc.Text(), "");
    route.DrawFloodExtent(100.0);
    route.FillFloodExtent(&dc);
    EXPECT_EQ(dc.Lines().at(0).rfind("Polygon 100,0 100,-200 0,-200 0,0 0,100 100,100 100,0 ", 0), 0u) << dc.Text();

    // The lite model draws no flood extent.
    dc.Clear();
    g_LiteHydraulics = 1;
    route.DrawFloodExtent(100.0);
    route.FillFloodExtent(&dc);
    EXPECT_EQ(dc.Text(), "");
}

// A bend towards the left edge: the left edge's two points at the bend become their midpoint, the
// right edge keeps both.
TEST_F(RouteGeometryTest, FloodExtentMergesTheInnerEdgeOfABend)
{
    AddSection();
    SetVertices({{200.0, -100.0}, {100.0, 0.0}, {0.0, 0.0}});
    route.m_LengthMeasureMode = 0;
    g_UnsteadyHydraulics = 1;
    route.m_UpstreamInvert = 50.5f;
    route.m_DownstreamInvert = 50.0f;
    route.AllocatePeakArrays(1);
    route.m_MaxLevels = new float[2]{51.0f, 50.5f};

    CRecordingDC dc;
    route.DrawFloodExtent(100.0);
    route.FillFloodExtent(&dc);
    // Along (100, 0) the edges lie at y - 100 and y + 200; along (100, -100), of length 141.42,
    // at (-70.71, -70.71) and (141.42, 141.42) from the path. At the bend (100, 0) the left points
    // (100, -100) and (29.29, -70.71) merge into (64.64, -85.36); the right keeps (100, 200) and
    // (241.42, 141.42). At the end (200, -100): (129.29, -170.71) and (341.42, 41.42).
    EXPECT_EQ(dc.Lines().at(0).rfind(
                  "Polygon 200,-100 129,-170 64,-85 0,-100 0,0 0,200 100,200 241,141 341,41 200,-100 ", 0),
              0u)
        << dc.Text();
}

} // namespace
