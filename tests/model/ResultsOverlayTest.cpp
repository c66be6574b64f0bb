// The flooded areas of a run's results under the plan: the scale taken from the drawing, the order
// in which routes and nodes draw, the water edges of two routes cut where they cross at a node, the
// node's polygon sorted round it, and the results and models that show no flood map. Every expected
// call is worked out by hand below.

#include "NetworkFixture.h"

#include "analysis/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "overflow/OverflowRoute.h"
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class ResultsOverlayTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // A V section whose water edges at depth d lie 2 d to the left and 4 d to the right of its
        // lowest point.
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = 0;
        section->m_Name = "Road";
        section->m_MainN = "0.03";
        section->SetPoints({-2.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
        g_OverflowCrossSectionList.push_back(std::move(section));
        g_ResultsAvailable = 1;
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
    }
    void TearDown() override
    {
        NetworkTest::TearDown();
        g_OverflowCrossSectionList.clear();
        g_ResultsAvailable = 0;
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_DefaultHydrologicalModel = nullptr;
    }

    // A straight route of one reach from the upstream to the downstream node, inverts 50.5 and 50.0,
    // the same depth at both ends, 50 m long (longer than every other link, so that a wrong choice of
    // the link that gives the scale shows).
    COverflowRoute* AddRoute(Node* up, Node* down, float depth)
    {
        auto* route = new COverflowRoute();
        route->m_UpstreamNode = up;
        route->m_DownstreamNode = down;
        route->AppendVertex(down->m_X, down->m_Y);
        route->AppendVertex(up->m_X, up->m_Y);
        route->FindMiddleVertex();
        route->m_SectionId = 0;
        route->m_UpstreamInvert = 50.5f;
        route->m_DownstreamInvert = 50.0f;
        route->m_Length = 50.0f;
        route->AllocatePeakArrays(1);
        route->m_MaxLevels = new float[2]{50.5f + depth, 50.0f + depth};
        list.AddShape(route);
        return route;
    }

    // Two routes meet at D (0, 0): A from U1 (-300, 0), 0.5 m deep, B from U2 (0, -300), 0.25 m deep.
    // The scale comes from the pipe P1 (0, 500) - P2 (300, 900): drawn 500 units, 5 m long, so 100
    // units a metre; the channel P3 (600, 500) - P4 (600, 1500) is shorter (2 m) though drawn
    // longer, and the routes (50 m) do not count.
    void BuildTwoRoutes()
    {
        u1 = AddNode("U1", -300, 0);
        u2 = AddNode("U2", 0, -300);
        d = AddNode("D", 0, 0);
        Node* p1 = AddNode("P1", 0, 500);
        Node* p2 = AddNode("P2", 300, 900);
        AddLink(kKindPipe, p1, p2, "Pipe")->m_Length = 5.0f;
        AddLink(kKindChannel, AddNode("P3", 600, 500), AddNode("P4", 600, 1500), "Channel")->m_Length = 2.0f;
        a = AddRoute(u1, d, 0.5f);
        b = AddRoute(u2, d, 0.25f);
        list.BuildTopology(0);
        list.UpdateVisibility(CRect(-1000, -1000, 1000, 1000));
    }

    Node* u1 = nullptr;
    Node* u2 = nullptr;
    Node* d = nullptr;
    COverflowRoute* a = nullptr;
    COverflowRoute* b = nullptr;
};

// The calls that reach the plan, without the pen and the raster operation (checked on their own).
std::vector<std::string> Shapes(const CRecordingDC& dc)
{
    std::vector<std::string> shapes;
    for (const std::string& line : dc.Lines()) shapes.push_back(line.substr(0, line.find(" pen=")));
    return shapes;
}

TEST_F(ResultsOverlayTest, RoutesAndNodesDrawTheFloodedAreasInTheirOrder)
{
    BuildTwoRoutes();
    CRecordingDC dc;
    list.DrawResultsOverlay(&dc, nullptr);

    // Route A walks east along y = 0 (300 units: one point added half way, as no gap may exceed
    // 2 × 100). At 0.5 m its edges lie 2 × 0.5 × 100 = 100 units to the left (north) and
    // 4 × 0.5 × 100 = 200 to the right (south): left edge D (0, 0), (0, -100), (-150, -100) twice,
    // (-300, -100), U1 (-300, 0); right edge (-300, 200), (-150, 200), (0, 200), D.
    // Route B walks south along x = 0; at 0.25 m its left edge lies 50 units east, its right edge 100
    // west: left D, (50, 0), (50, -150) twice, (50, -300), U2 (0, -300); right (-100, -300),
    // (-100, -150), (-100, 0), D.
    //
    // Trim at D: A's first left segment (0, -100)-(-150, -100) meets the line of B's last right
    // segment (-100, -150)-(-100, 0) at (-100, -100), inside A's segment: A's downstream left corner
    // and B's downstream right corner both move there. B's first left segment (50, 0)-(50, -150)
    // meets the line y = 200 of A's last right segment at (50, 200), outside B's segment: no change.
    //
    // D's points: A (-100, -100) and (0, 200), B (50, 0) and (-100, -100). Round D: (50, 0) in the
    // first group; (-100, -100) twice in the second; (0, 200) in the third.
    // U2's points: B's upstream corners (50, -300) (first group) and (-100, -300) (second).
    // U1's points: A's upstream corners (-300, -100) (first group) and (-300, 200) (third).
    // The chain runs newest first: nodes P4, P3, P2, P1 (no routes), D, U2, U1; then the fills, B
    // then A.
    const std::vector<std::string> expected = {
        "Polygon 50,0 -100,-100 -100,-100 0,200 fill=alternate",
        "Polygon 50,-300 -100,-300 fill=alternate",
        "Polygon -300,-100 -300,200 fill=alternate",
        "Polygon 0,0 50,0 50,-150 50,-150 50,-300 0,-300 -100,-300 -100,-150 -100,0 0,0 fill=winding",
        "Polygon 0,0 0,-100 -150,-100 -150,-100 -300,-100 -300,0 -300,200 -150,200 0,200 0,0 fill=winding",
    };
    EXPECT_EQ(Shapes(dc), expected);
    for (const std::string& line : dc.Lines()) {
        // Blue, copied onto the plan (not mixed), with the pen the plan had.
        EXPECT_NE(line.find("brush=solid,#0000FF rop=R2_COPYPEN"), std::string::npos) << line;
    }
    // The routes keep the corners of their own outlines for the results display.
    EXPECT_EQ(a->m_FloodCorners[0], CPoint(0, -100));
    EXPECT_EQ(b->m_FloodCorners[3], CPoint(-100, 0));
}

TEST_F(ResultsOverlayTest, WithoutTheTrimTheNodeWouldTakeTheRoutesOwnCorners)
{
    // The trim is what makes D's polygon above: D alone, from the untrimmed corners, gives
    // A (0, -100) and (0, 200), B (50, 0) and (-100, 0): first group (0, -100) (slope -100 × 999999)
    // then (50, 0) (slope 0); second (-100, 0); third (0, 200).
    BuildTwoRoutes();
    a->DrawFloodExtent(100.0);
    b->DrawFloodExtent(100.0);
    CRecordingDC dc;
    d->DrawFloodArea(&dc, nullptr);
    EXPECT_EQ(Shapes(dc), std::vector<std::string>{"Polygon 0,-100 50,0 -100,0 0,200 fill=alternate"});
    dc.Clear();
    d->TrimFloodOutlines();
    d->DrawFloodArea(&dc, nullptr);
    EXPECT_EQ(Shapes(dc), std::vector<std::string>{"Polygon 50,0 -100,-100 -100,-100 0,200 fill=alternate"});
    a->FillFloodExtent(nullptr);
    b->FillFloodExtent(nullptr);
}

TEST_F(ResultsOverlayTest, TheTrimStopsAtTheFirstArrivingRouteWithoutAnOutline)
{
    BuildTwoRoutes();
    // Only A has an outline. B arrives first in D's list (the chain is walked newest first), so the
    // trim ends there and A keeps its corners although B's old corners cross it.
    ASSERT_EQ(d->m_IncomingLinks.GetHead(), b);
    a->DrawFloodExtent(100.0);
    b->m_FloodCorners[3] = CPoint(-100, 0);
    d->TrimFloodOutlines();
    EXPECT_EQ(a->m_FloodCorners[0], CPoint(0, -100));
    a->FillFloodExtent(nullptr);
}

TEST_F(ResultsOverlayTest, ANodesPointsAreSortedRoundItGroupByGroup)
{
    // Five routes at N (0, 0) whose corners are set by hand after their outlines were made.
    Node* n = AddNode("N", 0, 0);
    std::vector<COverflowRoute*> in, out;
    for (int i = 0; i < 3; ++i) in.push_back(AddRoute(AddNode("I" + std::to_string(i), -100.0 * (i + 1), 7), n, 0.5f));
    for (int i = 0; i < 2; ++i) out.push_back(AddRoute(n, AddNode("O" + std::to_string(i), 100.0 * (i + 1), 7), 0.5f));
    list.BuildTopology(0);
    for (COverflowRoute* route : in) route->DrawFloodExtent(100.0);
    for (COverflowRoute* route : out) route->DrawFloodExtent(100.0);
    // Arriving routes give their corners 0 and 3, leaving ones 1 and 2; the lists hold the newest
    // route first.
    const std::pair<CPoint, CPoint> arriving[3] = {{{30, 30}, {-10, 10}}, {{-5, 40}, {25, 5}}, {{10, -20}, {-30, -10}}};
    const std::pair<CPoint, CPoint> leaving[2] = {{{-40, 0}, {0, 0}}, {{0, -50}, {20, -5}}};
    ASSERT_EQ(n->m_IncomingLinks.GetHead(), in[2]);
    for (int i = 0; i < 3; ++i) {
        in[static_cast<std::size_t>(i)]->m_FloodCorners[0] = arriving[2 - i].first;
        in[static_cast<std::size_t>(i)]->m_FloodCorners[3] = arriving[2 - i].second;
    }
    for (int i = 0; i < 2; ++i) {
        out[static_cast<std::size_t>(i)]->m_FloodCorners[1] = leaving[1 - i].first;
        out[static_cast<std::size_t>(i)]->m_FloodCorners[2] = leaving[1 - i].second;
    }
    CRecordingDC dc;
    n->DrawFloodArea(&dc, nullptr);
    // First group (x >= 0, y <= 0), slopes ascending: (0, -50) -50 × 999999, (10, -20) -2,
    // (20, -5) -0.25, (0, 0) 0. Second (x < 0, y <= 0), descending: (-30, -10) 1/3, (-40, 0) 0.
    // Third (x <= 0, y >= 0), ascending: (-5, 40) -8, (-10, 10) -1. The rest, descending:
    // (30, 30) 1, (25, 5) 0.2.
    EXPECT_EQ(Shapes(dc), std::vector<std::string>{"Polygon 0,-50 10,-20 20,-5 0,0 -30,-10 -40,0 -5,40 -10,10 30,30 "
                                                   "25,5 fill=alternate"});
    for (COverflowRoute* route : in) route->FillFloodExtent(nullptr);
    for (COverflowRoute* route : out) route->FillFloodExtent(nullptr);

    // A node a little off the grid, (-0.0005, -0.0005): (0, 0) falls in the last group within 0.001
    // of it and is left out; (10, 10) stays in that group. (-20, -20) lies in the second group,
    // (-20, 30) in the third. Only the two oldest arriving routes have outlines now.
    n->m_X = -0.0005;
    n->m_Y = -0.0005;
    in[0]->DrawFloodExtent(100.0);
    in[0]->m_FloodCorners[0] = CPoint(0, 0);
    in[0]->m_FloodCorners[3] = CPoint(10, 10);
    in[1]->DrawFloodExtent(100.0);
    in[1]->m_FloodCorners[0] = CPoint(-20, -20);
    in[1]->m_FloodCorners[3] = CPoint(-20, 30);
    dc.Clear();
    n->DrawFloodArea(&dc, nullptr);
    EXPECT_EQ(Shapes(dc), std::vector<std::string>{"Polygon -20,-20 -20,30 10,10 fill=alternate"});
    in[0]->FillFloodExtent(nullptr);
    in[1]->FillFloodExtent(nullptr);
}

TEST_F(ResultsOverlayTest, NoFloodMapWithoutFullResultsOrAScaleOrInTheStorageRoutingModels)
{
    BuildTwoRoutes();
    auto drawn = [this] {
        CRecordingDC dc;
        list.DrawResultsOverlay(&dc, nullptr);
        return dc.Lines().size();
    };
    ASSERT_EQ(drawn(), 5u);

    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> reset;
        std::size_t calls;
    };
    auto model = std::make_unique<CLossModel>("Model", 2);
    const Case cases[] = {
        {"no results", [] { g_ResultsAvailable = 0; }, [] { g_ResultsAvailable = 1; }, 0},
        {"basic model", [] { g_UnsteadyHydraulics = 0; }, [] { g_UnsteadyHydraulics = 1; }, 0},
        // The lite model's routes make no outline, so nothing has corners to draw.
        {"lite model", [] { g_LiteHydraulics = 1; }, [] { g_LiteHydraulics = 0; }, 0},
        {"RORB model", [&] { model->m_Type = 6; g_DefaultHydrologicalModel = model.get(); },
         [] { g_DefaultHydrologicalModel = nullptr; }, 0},
        {"WBNM model", [&] { model->m_Type = 7; g_DefaultHydrologicalModel = model.get(); },
         [] { g_DefaultHydrologicalModel = nullptr; }, 0},
        {"RAFTS model", [&] { model->m_Type = 8; g_DefaultHydrologicalModel = model.get(); },
         [] { g_DefaultHydrologicalModel = nullptr; }, 5},
        // Without a link of known length other than the routes there is no scale.
        {"no scale",
         [this] {
             for (cadshape* e = list.GetHead(); e; e = e->m_Next)
                 if (e->m_IsLink && e->m_Kind != kKindOverflowRoute) static_cast<CConveyance*>(e)->m_Length = 0.0f;
         },
         [] {}, 0},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(drawn(), c.calls) << c.what;
        c.reset();
    }
}

TEST_F(ResultsOverlayTest, ARouteOutOfViewLeavesItsNodesWithoutItsCorners)
{
    BuildTwoRoutes();
    b->m_InView = 0;
    CRecordingDC dc;
    list.DrawResultsOverlay(&dc, nullptr);
    // D has A's corners only, untrimmed: (0, -100) first group, (0, 200) third; U2 draws nothing;
    // U1 as before; A's fill.
    const std::vector<std::string> expected = {
        "Polygon 0,-100 0,200 fill=alternate",
        "Polygon -300,-100 -300,200 fill=alternate",
        "Polygon 0,0 0,-100 -150,-100 -150,-100 -300,-100 -300,0 -300,200 -150,200 0,200 0,0 fill=winding",
    };
    EXPECT_EQ(Shapes(dc), expected);
}

} // namespace
