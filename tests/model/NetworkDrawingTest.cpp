// The whole network drawn through the device context: the plan of a small network compared call by
// call with a list worked out by hand, visibility, grips, the title block, the block outline, and
// the zoom, scaling and moving of the drawing.

#include "NetworkFixture.h"
#include "PlanAccessDouble.h"

#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/DeviceAtNode.h"
#include "model/PlanViewAccess.h"
#include "platform/RecordingDC.h"
#include "structures/Pit.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class NetworkDrawingTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        m_Previous = InstallPlanViewAccess(&access);
        // Labels 10 units high, 6 units a character (the recording device context's measure).
        g_LabelFont.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
        g_LargeText = 0;
        g_NodeLabelMode = 0;
        g_PipeLabelMode = 0;
    }
    void TearDown() override
    {
        InstallPlanViewAccess(m_Previous);
        g_LabelFont.DeleteObject();
        NetworkTest::TearDown();
    }

    CPit* AddPit(const std::string& name, double x, double y)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_X = x;
        pit->m_Y = y;
        list.AddShape(pit);
        return pit;
    }

    TestPlanAccess access;
    CPlanViewAccess* m_Previous = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The plan of a small network

TEST_F(NetworkDrawingTest, PlanOfANodeAPitAndAPipeIsDrawnCallByCall)
{
    CRecordingDC dc;
    access.AddSymbol(dc, PlanSymbol::Pit, 0); // mem1 holding bitmap1

    Node* node = AddNode("N1", 100, 100); // complete, label offset (4, 4)
    node->m_LabelOffsetX = 4;
    node->m_LabelOffsetY = 4;
    node->m_DataComplete = 1;
    CPit* pit = AddPit("Pit1", 200.6, 100.2); // on-grade, no pit size, label offset (6, 6)
    auto* pipe = new CPipe();
    pipe->SetName("Pipe1");
    pipe->SetEndPoints(&dc, CPoint(100, 100), CPoint(200, 100));
    list.AddShape(pipe);
    ASSERT_EQ(pit->m_LabelOffsetX, 6);

    list.UpdateVisibility(nullptr);
    dc.Clear();
    list.DrawAll(&dc, nullptr, 0);

    // Worked by hand. The chain runs newest first: the pipe, the pit, the node; each element draws
    // its label, then its shape; nothing is selected and the document has no title block.
    //
    // Pipe: position ((100 + 200 + 1) / 2, (100 + 100 + 1) / 2) = (150, 100). Label offset: the link
    // is level, d = atan(0) = 0, dx = int(3 sin 0) = 0, dy = int(3 cos 0) = 3. Without nodes, length
    // or type the label is "?????" in the pipe colour RGB(96, 223, 15): 5 × 6 = 30 wide, 2 × 10 high,
    // copied to (150 + 0, 100 + 3). The flow arrow (R2_NOT, solid black pen of width 0) runs from
    // (150, 100) at angle 0: 8 cos(±0.5235987755833333) = 6.93 → 6, 8 sin(±0.52359877558) = ±3.99999
    // → ±3, so the strokes end at (144, 97) and (144, 103). The line: solid black pen of width 1 in
    // R2_NOTXORPEN from (100, 100) to (200, 100).
    //
    // Pit: on-grade without a lid, no results: symbol variant 0. No pit size: "????" (24 wide) in the
    // callers' white, copied to (int(200.6 + 6), int(100.2 + 6)) = (206, 106); the symbol to
    // (int(200.6 - 9), int(100.2 - 9)) = (191, 91).
    //
    // Node: label mode 0, complete: "N1" (12 wide) in white at (104, 104); the shape an ellipse of
    // (97, 97)-(104, 104) with the null brush in R2_NOT.
    //
    // Every second label line is empty: writing it would put nothing into the bitmap, so it is left
    // out.
    const std::vector<std::string> expected = {
        "LineTo 150,100 -> 144,97 pen=solid,0,#000000 rop=R2_NOT",
        "LineTo 150,100 -> 144,103 pen=solid,0,#000000 rop=R2_NOT",
        "mem2: FillSolidRect 0,0,30,20 #000000",
        "mem2: TextOut 0,0 \"?????\" font=\"MS Shell Dlg\",-10,w400 align=TA_LEFT|TA_TOP colour=#60DF0F "
        "bk=opaque,#000000 rop=R2_COPYPEN",
        "BitBlt 150,103,180,123 from=mem2[bitmap2] 0,0,30,20 SRCINVERT",
        "LineTo 100,100 -> 200,100 pen=solid,1,#000000 rop=R2_NOTXORPEN",
        "mem3: FillSolidRect 0,0,24,20 #000000",
        "mem3: TextOut 0,0 \"????\" font=\"MS Shell Dlg\",-10,w400 align=TA_LEFT|TA_TOP colour=#FFFFFF "
        "bk=opaque,#000000 rop=R2_COPYPEN",
        "BitBlt 206,106,230,126 from=mem3[bitmap3] 0,0,24,20 SRCINVERT",
        "BitBlt 191,91,209,109 from=mem1[bitmap1] 0,0,18,18 SRCINVERT",
        "mem4: FillSolidRect 0,0,12,20 #000000",
        "mem4: TextOut 0,0 \"N1\" font=\"MS Shell Dlg\",-10,w400 align=TA_LEFT|TA_TOP colour=#FFFFFF "
        "bk=opaque,#000000 rop=R2_COPYPEN",
        "BitBlt 104,104,116,124 from=mem4[bitmap4] 0,0,12,20 SRCINVERT",
        "Ellipse 97,97,104,104 pen=solid,0,#000000 brush=null rop=R2_NOT",
    };
    EXPECT_EQ(dc.Lines(), expected);
}

TEST_F(NetworkDrawingTest, DrawingThePlanTwiceRepeatsEveryExclusiveOrCall)
{
    CRecordingDC dc;
    access.AddSymbol(dc, PlanSymbol::Pit, 0);
    AddNode("N1", 100, 100)->m_DataComplete = 1;
    AddPit("Pit1", 200, 100);
    list.UpdateVisibility(nullptr);
    dc.Clear();
    list.DrawAll(&dc, nullptr, 0);
    const std::vector<std::string> first = dc.Lines();
    dc.Clear();
    list.DrawAll(&dc, nullptr, 0);
    // The labels come from new memory device contexts; what reaches the plan is the same.
    auto onPlan = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            if (line.rfind("mem", 0) == 0) continue;
            kept.push_back(line.substr(0, line.find(" from=mem")));
        }
        return kept;
    };
    EXPECT_EQ(onPlan(dc.Lines()), onPlan(first));
    for (const std::string& line : onPlan(first))
        EXPECT_TRUE(line.find("R2_NOT") != std::string::npos || line.rfind("BitBlt", 0) == 0) << line;
}

TEST_F(NetworkDrawingTest, ALabelWritesItsTextAgainOnlyWhenItsTextColourOrFontChanged)
{
    CRecordingDC dc;
    Node* node = AddNode("N1", 100, 100);
    node->m_DataComplete = 1;
    auto textsWritten = [&dc]() {
        std::vector<std::string> texts;
        for (const std::string& line : dc.Lines())
            if (line.find(": TextOut ") != std::string::npos) texts.push_back(line.substr(line.find('"')));
        return texts;
    };
    auto blits = [&dc]() {
        int count = 0;
        for (const std::string& line : dc.Lines()) count += line.rfind("BitBlt 104,104,", 0) == 0 ? 1 : 0;
        return count;
    };
    node->DrawLabel(&dc, 0);
    node->DrawLabel(&dc, 0);
    EXPECT_EQ(textsWritten().size(), 1u);
    EXPECT_EQ(blits(), 2);

    // Renamed: the new name is written, 4 characters × 6 = 24 wide.
    dc.Clear();
    node->SetName("N100");
    node->DrawLabel(&dc, 0);
    ASSERT_EQ(textsWritten().size(), 1u);
    EXPECT_EQ(textsWritten()[0].substr(0, 6), "\"N100\"");
    EXPECT_EQ(dc.Lines().back().rfind("BitBlt 104,104,128,124 ", 0), 0u) << dc.Lines().back();

    // Another colour (results shown as levels) and another font (View / Large Text) write it again.
    dc.Clear();
    g_NodeLabelMode = 4;
    node->m_SurfaceLevelText = "N100"; // the same text in the mode's colour
    node->DrawLabel(&dc, 0);
    EXPECT_EQ(textsWritten().size(), 1u);
    dc.Clear();
    g_LargeLabelFont.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    g_LargeText = 1;
    node->DrawLabel(&dc, 0);
    EXPECT_EQ(textsWritten().size(), 1u);
    // 4 characters × 12 = 48 wide, 2 × 20 high.
    EXPECT_EQ(dc.Lines().back().rfind("BitBlt 104,104,152,144 ", 0), 0u) << dc.Lines().back();
    g_LargeText = 0;
    g_LargeLabelFont.DeleteObject();
}

// ---------------------------------------------------------------------------------------------
// Visibility

TEST_F(NetworkDrawingTest, OnlyElementsInViewDrawUnlessAllAreAskedFor)
{
    CRecordingDC dc;
    Node* near = AddNode("Near", 100, 100);
    Node* edge = AddNode("Edge", 640 + 64, 480 + 48); // the last point still in view
    Node* far = AddNode("Far", 640 + 65, 100);
    access.m_Visible = CRect(0, 0, 640, 480);
    list.UpdateVisibility(nullptr);
    EXPECT_EQ(near->m_InView, 1);
    EXPECT_EQ(edge->m_InView, 1);
    EXPECT_EQ(far->m_InView, 0);
    // The list of elements in view keeps the chain's order (newest first).
    ASSERT_EQ(g_VisibleElements.GetCount(), 2);
    EXPECT_EQ(g_VisibleElements.GetHead(), edge);
    EXPECT_EQ(g_VisibleElements.GetTail(), near);

    auto ellipses = [&dc]() {
        int count = 0;
        for (const std::string& line : dc.Lines()) count += line.rfind("Ellipse", 0) == 0 ? 1 : 0;
        return count;
    };
    list.DrawAll(&dc, nullptr, 0);
    EXPECT_EQ(ellipses(), 2);
    dc.Clear();
    list.DrawAll(&dc, nullptr, 1);
    EXPECT_EQ(ellipses(), 3);

    // Scrolled to the far node, only it is in view.
    access.m_Visible = CRect(700, 0, 1340, 480);
    list.UpdateVisibility(nullptr);
    ASSERT_EQ(g_VisibleElements.GetCount(), 2);
    EXPECT_EQ(far->m_InView, 1);
    EXPECT_EQ(near->m_InView, 0);
}

TEST_F(NetworkDrawingTest, AnElementTakenOutOfTheNetworkLeavesTheListOfElementsInView)
{
    Node* node = AddNode("N1", 10, 10);
    AddNode("N2", 20, 20);
    list.UpdateVisibility(nullptr);
    ASSERT_EQ(g_VisibleElements.GetCount(), 2);
    list.RemoveShape(node);
    delete node;
    ASSERT_EQ(g_VisibleElements.GetCount(), 1);
    EXPECT_EQ(g_VisibleElements.GetHead()->m_Name, "N2");
    list.DeleteAll(nullptr);
    EXPECT_TRUE(g_VisibleElements.IsEmpty());
}

TEST_F(NetworkDrawingTest, WithoutAPlanViewNothingIsInView)
{
    AddNode("N1", 10, 10);
    InstallPlanViewAccess(nullptr);
    list.UpdateVisibility(nullptr);
    EXPECT_TRUE(g_VisibleElements.IsEmpty());
    EXPECT_EQ(list.GetHead()->m_InView, 0);
    InstallPlanViewAccess(&access);
}

TEST_F(NetworkDrawingTest, TheSelectedElementsGripsComeAfterEveryElement)
{
    CRecordingDC dc;
    Node* node = AddNode("N1", 100, 100);
    AddNode("N2", 300, 100);
    access.m_Selected = node;
    list.UpdateVisibility(nullptr);
    list.DrawAll(&dc, nullptr, 0);
    // The four grips of a node at (100, 100), inner corners 9 units off diagonally.
    const std::vector<std::string> grips = {
        "Rectangle 87,87,91,91 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 109,87,113,91 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 87,109,91,113 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT",
        "Rectangle 109,109,113,113 pen=solid,0,#000000 brush=solid,#000000 rop=R2_NOT"};
    ASSERT_GE(dc.Lines().size(), 4u);
    EXPECT_EQ(std::vector<std::string>(dc.Lines().end() - 4, dc.Lines().end()), grips);
}

// ---------------------------------------------------------------------------------------------
// Title block and block outline

TEST_F(NetworkDrawingTest, TitleBlockSitsInTheDrawingsBottomRightCorner)
{
    CVessaDoc document;
    document.m_DrawingSize = CSize(2000, 1500);
    document.m_TitleLine1 = "Job 12";
    document.m_TitleLine2 = "Drawn by";
    document.m_TitleLine3 = "Sheet 1";
    access.m_Document = &document;
    CRecordingDC dc;
    list.DrawTitleBlock(&dc, nullptr, 0, 1.0);
    // Height 36 × 1 ("Arial" of cell height 36: 36 high, 36 × 6 / 10 = 21 a character): the widest
    // line "Drawn by" is 8 × 21 = 168 wide; three lines 108 high. Right-aligned at x 168, white on
    // black; the block ends at (2000, 1500).
    const std::vector<std::string>& lines = dc.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "mem1: FillSolidRect 0,0,168,108 #000000");
    EXPECT_EQ(lines[1], "mem1: TextOut 168,0 \"Job 12\" font=\"Arial\",36,w0 align=TA_RIGHT|TA_TOP "
                        "colour=#FFFFFF bk=transparent rop=R2_COPYPEN");
    EXPECT_EQ(lines[2].substr(0, 31), "mem1: TextOut 168,36 \"Drawn by\"");
    EXPECT_EQ(lines[3].substr(0, 30), "mem1: TextOut 168,72 \"Sheet 1\"");
    EXPECT_EQ(lines[4], "BitBlt 1832,1392,2000,1500 from=mem1[bitmap1] 0,0,168,108 SRCINVERT");

    // With the window flag: height int(36 / 2.0) = 18, in the corner of the window.
    dc.Clear();
    g_DrawingZoom = 2.0;
    access.m_Visible = CRect(100, 50, 740, 530);
    list.DrawTitleBlock(&dc, nullptr, 1, 1.0);
    ASSERT_EQ(dc.Lines().size(), 5u);
    // "Drawn by": 8 × int(18 × 6 / 10) = 8 × 10 = 80 wide; 3 × 18 = 54 high.
    EXPECT_EQ(dc.Lines()[4], "BitBlt 660,476,740,530 from=mem2[bitmap2] 0,0,80,54 SRCINVERT");

    // No title texts, no block.
    dc.Clear();
    document.m_TitleLine1.clear();
    document.m_TitleLine2.clear();
    document.m_TitleLine3.clear();
    list.DrawTitleBlock(&dc, nullptr, 0, 1.0);
    EXPECT_TRUE(dc.Lines().empty());
}

TEST_F(NetworkDrawingTest, BlockOutlineIsErasedAndDrawnAgainCentredOnThePoint)
{
    CRecordingDC dc;
    access.m_Block = CRect(10, 20, 110, 80); // centre (60, 50)
    list.DrawBlockOutline(nullptr, &dc, CPoint(200, 150));
    const std::vector<std::string> expected = {
        "Rectangle 10,20,110,80 pen=dot,1,#000000 brush=null rop=R2_NOTXORPEN",
        "Rectangle 150,120,250,180 pen=dot,1,#000000 brush=null rop=R2_NOTXORPEN"};
    EXPECT_EQ(dc.Lines(), expected);
    EXPECT_EQ(access.m_Block, CRect(150, 120, 250, 180));
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
}

// ---------------------------------------------------------------------------------------------
// Zoom, scale and move

class ZoomTest : public NetworkDrawingTest {
protected:
    void SetUp() override
    {
        NetworkDrawingTest::SetUp();
        document.m_DrawingSize = CSize(20000, 15000);
        access.m_Document = &document;
        access.m_Visible = CRect(0, 0, 800, 600);
        g_MapScale = 2.0;
        g_MapOffset = 50.0;
        g_DrawingZoom = 2.0;
        g_AllowLargeDrawing = 0;
    }
    void TearDown() override
    {
        g_AllowLargeDrawing = 0;
        NetworkDrawingTest::TearDown();
    }
    CVessaDoc document;
};

TEST_F(ZoomTest, AZoomThatWouldPassThirtyTwoThousandUnitsIsLimitedWithAWarning)
{
    Node* node = AddNode("N1", 100, 200);
    double factor = 2.0;
    EXPECT_EQ(list.ZoomBy(nullptr, &document, factor, 0), 1);
    // 20000 × 2 > 32000: the factor becomes 32000 / 20000 = 1.6.
    EXPECT_DOUBLE_EQ(factor, 1.6);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_EQ(services.Messages().Last().text,
              "Drawing will reach the maximum possible size.  It cannot be expanded beyond this size.");
    EXPECT_EQ(services.Messages().Last().caption, "Warning");
    EXPECT_EQ(document.m_DrawingSize, CSize(32000, 24000));
    EXPECT_DOUBLE_EQ(g_MapScale, 3.2);
    EXPECT_DOUBLE_EQ(g_MapOffset, 80.0);
    EXPECT_DOUBLE_EQ(g_DrawingZoom, 3.2);
    EXPECT_DOUBLE_EQ(node->m_X, 160.0);
    EXPECT_DOUBLE_EQ(node->m_Y, 320.0);
    EXPECT_EQ(access.m_UndoDiscarded, 1);
}

TEST_F(ZoomTest, ALargeDrawingMayGrowPastThirtyTwoThousandUnits)
{
    g_AllowLargeDrawing = 1;
    double factor = 2.0;
    EXPECT_EQ(list.ZoomBy(nullptr, &document, factor, 0), 1);
    EXPECT_DOUBLE_EQ(factor, 2.0);
    EXPECT_EQ(services.Messages().Count(), 0);
    EXPECT_EQ(document.m_DrawingSize, CSize(40000, 30000));
}

TEST_F(ZoomTest, AZoomOutBelowTheWindowSizeChangesNothingButTheUndoHistory)
{
    document.m_DrawingSize = CSize(1000, 700);
    Node* node = AddNode("N1", 100, 200);
    double factor = 0.8; // 700 × 0.8 = 560 < 600: smaller than the window
    EXPECT_EQ(list.ZoomBy(nullptr, &document, factor, 0), 0);
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_EQ(document.m_DrawingSize, CSize(1000, 700));
    EXPECT_DOUBLE_EQ(g_MapScale, 2.0);
    EXPECT_DOUBLE_EQ(g_DrawingZoom, 2.0);
    EXPECT_DOUBLE_EQ(node->m_X, 100.0);
    EXPECT_EQ(access.m_UndoDiscarded, 1);

    // Allowed to shrink, it zooms: int(1000 × 0.8) = 800, int(700 × 0.8) = 560.
    factor = 0.8;
    EXPECT_EQ(list.ZoomBy(nullptr, &document, factor, 1), 1);
    EXPECT_EQ(document.m_DrawingSize, CSize(800, 560));
    EXPECT_DOUBLE_EQ(node->m_X, 80.0);
}

TEST_F(ZoomTest, AFactorOfZeroOrBelowIsRefused)
{
    Node* node = AddNode("N1", 100, 200);
    for (double bad : {0.0, -2.0, std::nan("")}) {
        double factor = bad;
        EXPECT_EQ(list.ZoomBy(nullptr, &document, factor, 1), 0) << bad;
    }
    EXPECT_EQ(document.m_DrawingSize, CSize(20000, 15000));
    EXPECT_DOUBLE_EQ(g_MapScale, 2.0);
    EXPECT_DOUBLE_EQ(node->m_X, 100.0);
}

TEST_F(ZoomTest, ElementsAttachedToNodesAndTheBackgroundFollowTheZoom)
{
    Node* node = AddNode("N1", 100, 50);
    auto* catchment = new CDeviceAtNode();
    catchment->m_Kind = kKindCatchment;
    catchment->m_Node = node;
    catchment->m_X = 109; // 9 units right of its node
    catchment->m_Y = 47;
    list.AddShape(catchment);
    auto* line = new CBkgLine(10, 20, 30, 40, 3.0f);
    g_BackgroundShapes.AddTail(line);

    double factor = 1.2;
    ASSERT_EQ(list.ZoomBy(nullptr, &document, factor, 0), 1);
    // The node scales to (120, 60); the sub-catchment keeps its offset of (9, -3) from it.
    EXPECT_DOUBLE_EQ(node->m_X, 120.0);
    EXPECT_DOUBLE_EQ(catchment->m_X, 129.0);
    EXPECT_DOUBLE_EQ(catchment->m_Y, 57.0);
    // The background line: ends × 1.2, width 3.0 × 1.2 = 3.6.
    EXPECT_DOUBLE_EQ(line->m_X2, 36.0);
    EXPECT_FLOAT_EQ(line->m_LineWidth, 3.6f);
    g_BackgroundShapes.DeleteAllAndClear();
}

TEST_F(ZoomTest, ScaleAllScalesTheZoomAndTheMapScaleButNotTheOffset)
{
    Node* node = AddNode("N1", 10, 20);
    list.ScaleAll(1.5);
    EXPECT_DOUBLE_EQ(node->m_X, 15.0);
    EXPECT_DOUBLE_EQ(node->m_Y, 30.0);
    EXPECT_DOUBLE_EQ(g_DrawingZoom, 3.0);
    EXPECT_DOUBLE_EQ(g_MapScale, 3.0);
    EXPECT_DOUBLE_EQ(g_MapOffset, 50.0);
}

TEST_F(ZoomTest, MoveAllLeavesAnElementWithoutAPlaceAndKeepsMapCoordinatesWithTheBackground)
{
    Node* placed = AddNode("N1", 10, 20);
    Node* unplaced = AddNode("N2", -32760.0, 20);
    auto* line = new CBkgLine(0, 0, 10, 0, 0.0f);
    g_BackgroundShapes.AddTail(line);
    g_MapOriginX = 1000.0;
    g_MapOriginY = 5000.0;

    list.MoveAll(4, 6, 0);
    EXPECT_DOUBLE_EQ(placed->m_X, 14.0);
    EXPECT_DOUBLE_EQ(placed->m_Y, 26.0);
    EXPECT_DOUBLE_EQ(unplaced->m_X, -32760.0);
    EXPECT_DOUBLE_EQ(line->m_X1, 0.0);
    EXPECT_DOUBLE_EQ(g_MapOriginX, 1000.0);

    list.MoveAll(4, 6, 1);
    EXPECT_DOUBLE_EQ(line->m_X1, 4.0);
    EXPECT_DOUBLE_EQ(line->m_Y1, 6.0);
    // Origin x - 4 / 2 = 998, origin y + 6 / 2 = 5003.
    EXPECT_DOUBLE_EQ(g_MapOriginX, 998.0);
    EXPECT_DOUBLE_EQ(g_MapOriginY, 5003.0);
    g_BackgroundShapes.DeleteAllAndClear();
}

} // namespace
