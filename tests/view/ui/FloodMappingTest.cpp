// View / Flood Mapping in the plan view, offscreen: a small network with full unsteady results set
// by hand shows its flooded areas in blue under the network, and a screenshot is saved for a person
// to look at; without the toggle, or with the lite model's results, the plan stays white there.

#include "view/ui/PlanViewFixture.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class FloodMappingTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        MakeFrame(true);
        m_Document->NewDocumentFile();
        View().OnInitialUpdate();

        // A V section whose water edges at depth d lie 2 d to the left and 4 d to the right.
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = 0;
        section->m_Name = "Road";
        section->m_MainN = "0.03";
        section->SetPoints({-2.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
        g_OverflowCrossSectionList.push_back(std::move(section));
        g_ShowOverflowRoutes = 1;
    }
    void TearDown() override
    {
        g_ResultsAvailable = 0;
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_ShowFloodMapping = 0;
        g_OverflowCrossSectionList.clear();
        PlanViewFixture::TearDown();
    }

    Node* AddNode(const std::string& name, double x, double y)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_X = x;
        node->m_Y = y;
        node->m_DataComplete = 1;
        g_ShapeList->AddShape(node);
        return node;
    }
    // A straight route of one reach, 0.5 m deep along its length.
    void AddRoute(Node* up, Node* down)
    {
        auto* route = new COverflowRoute();
        route->SetName("Road");
        route->m_UpstreamNode = up;
        route->m_DownstreamNode = down;
        route->AppendVertex(down->m_X, down->m_Y);
        route->AppendVertex(up->m_X, up->m_Y);
        route->FindMiddleVertex();
        route->m_SectionId = 0;
        route->m_UpstreamInvert = 50.5f;
        route->m_DownstreamInvert = 50.0f;
        route->AllocatePeakArrays(1);
        route->m_MaxLevels = new float[2]{51.0f, 50.5f};
        g_ShapeList->AddShape(route);
    }

    // Two routes into D (400, 350), from the west and from the north, and a pipe drawn 500 units
    // for its 5 m: 100 drawing units a metre, so each route's water reaches 100 units to its left
    // and 200 to its right.
    void BuildNetwork()
    {
        Node* d = AddNode("D", 400, 350);
        AddRoute(AddNode("U1", 100, 350), d);
        AddRoute(AddNode("U2", 400, 50), d);
        auto* pipe = new CConveyance();
        pipe->m_Kind = kKindPipe;
        pipe->m_IsLink = 1;
        pipe->m_StartX = 600;
        pipe->m_StartY = 450;
        pipe->m_EndX = 900;
        pipe->m_EndY = 50;
        pipe->m_Length = 5.0f;
        g_ShapeList->AddShape(pipe);
        g_ShapeList->BuildTopology(0);
        g_ShapeList->UpdateVisibility(&View());
    }

    QRgb PixelAt(int x, int y)
    {
        View().InvalidatePlan();
        return View().RenderPlan().pixel(x, y) & 0xFFFFFF;
    }

};

TEST_F(FloodMappingTest, FloodedAreasLieBlueUnderTheNetworkAndAreSavedAsAScreenshot)
{
    BuildNetwork();
    g_ResultsAvailable = 1;
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    // (250, 500) lies in the west route's water, 150 units south of its line; (340, 200) in the
    // north route's, 60 units west of its line (it flows south, so its right, 200 units wide, is
    // the west); (150, 200) lies 150 units north of the west route (beyond its 100) and 250 west of
    // the north route (beyond its 200).
    EXPECT_EQ(PixelAt(250, 500), 0xFFFFFFu);
    View().OnFloodMapping();
    ASSERT_EQ(g_ShowFloodMapping, 1);
    EXPECT_EQ(PixelAt(250, 500), 0x0000FFu);
    EXPECT_EQ(PixelAt(150, 200), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(340, 200), 0x0000FFu);
    // The network is drawn over the water: the west route's line (exclusive-or on blue) is yellow.
    EXPECT_EQ(PixelAt(250, 350), 0xFFFF00u);
    m_Frame->grab().save(QString::fromStdString(TestOutputDir() + "/plan-view-flood-mapping.png"));

    // The lite model's results have no flood map, and the toggle takes it away again.
    g_LiteHydraulics = 1;
    EXPECT_EQ(PixelAt(250, 500), 0xFFFFFFu);
    g_LiteHydraulics = 0;
    View().OnFloodMapping();
    EXPECT_EQ(PixelAt(250, 500), 0xFFFFFFu);
}

} // namespace
