// Editing the plan in a frame, offscreen, with scripted mouse events: a pit, a pipe and a pit drawn,
// selected by area, dragged with and without their links, deleted, each step undone and redone
// with the network compared to what it must be; the drawing tools' refusals and options, the route
// pick of the DXF long section, property balloons, label dragging; Undo and Redo with their menu
// texts and enabling; screenshots before and after an edit.

#include "PlanEditingFixture.h"

#include "app/ui/BalloonHelp.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/NodeDialogData.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "overflow/OverflowRoute.h"
#include "structures/Pit.h"
#include "view/LongSection.h"

#include <QMenu>

#include <algorithm>
#include <cstdint>

namespace {

// What the network must hold: every element by kind in chain order (newest first).
std::vector<int> Kinds()
{
    std::vector<int> kinds;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) kinds.push_back(e->m_Kind);
    return kinds;
}

// The network as the project file stores it, but for the selection marks: an element moved stays
// selected, and Undo and Redo leave it unselected.
std::vector<std::uint8_t> NetworkBytes()
{
    std::vector<cadshape*> selected;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Selected) selected.push_back(e);
    for (cadshape* e : selected) e->m_Selected = 0;
    CArchive ar(CArchive::store);
    g_ShapeList->Serialize(ar);
    for (cadshape* e : selected) e->m_Selected = 1;
    return ar.GetBytes();
}

// Each element in chain order: kind, name, position and, for a link, its ends and its nodes' names.
std::vector<std::string> Summary()
{
    std::vector<std::string> lines;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        std::string line = Format("%d %s %g %g", e->m_Kind, e->GetName().c_str(), e->m_X, e->m_Y);
        if (auto* link = dynamic_cast<CConveyance*>(e))
            line += Format(" (%g %g)-(%g %g) %s -> %s", link->m_StartX, link->m_StartY, link->m_EndX, link->m_EndY,
                           link->m_UpstreamNode ? link->m_UpstreamNode->GetName().c_str() : "-",
                           link->m_DownstreamNode ? link->m_DownstreamNode->GetName().c_str() : "-");
        lines.push_back(line);
    }
    return lines;
}

bool InNetwork(const cadshape* element)
{
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e == element) return true;
    return false;
}

class PlanMouseTest : public PlanEditingTest {
protected:
    // Draws a pit with its tool: a click at the point.
    CPit* DrawPit(QPoint at)
    {
        RunCommand(kIdDrawPit);
        Click(at);
        return dynamic_cast<CPit*>(g_ShapeList->GetHead());
    }
    // Draws a pipe with its tool: a drag from one point to the other.
    CPipe* DrawPipe(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        RunCommand(kIdDrawPipe);
        Drag(from, to, modifiers);
        return dynamic_cast<CPipe*>(g_ShapeList->GetHead());
    }
    // A pit at (100, 100), a pit at (300, 100) and a pipe between them, drawn with the mouse.
    void DrawPitPipePit()
    {
        m_Pit1 = DrawPit(QPoint(100, 100));
        m_Pit2 = DrawPit(QPoint(300, 100));
        m_Pipe = DrawPipe(QPoint(100, 100), QPoint(300, 100));
        ASSERT_NE(m_Pit1, nullptr);
        ASSERT_NE(m_Pit2, nullptr);
        ASSERT_NE(m_Pipe, nullptr);
    }
    // The pipe runs from pit 1 to pit 2 and both pits know it.
    void ExpectPipeConnected()
    {
        EXPECT_EQ(m_Pipe->m_UpstreamNode, m_Pit1);
        EXPECT_EQ(m_Pipe->m_DownstreamNode, m_Pit2);
        EXPECT_EQ(m_Pit1->m_OutgoingLink, m_Pipe);
        ASSERT_EQ(m_Pit2->m_IncomingLinks.GetCount(), 1);
        EXPECT_EQ(m_Pit2->m_IncomingLinks.GetHead(), m_Pipe);
    }
    void SaveScreenshot(const char* name)
    {
        View().RenderPlan();
        m_Frame->grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
    }

    CPit* m_Pit1 = nullptr;
    CPit* m_Pit2 = nullptr;
    CPipe* m_Pipe = nullptr;
};

TEST_F(PlanEditingTest, ANewProjectHasNothingToUndoOrRedo)
{
    NewProject();
    ExpectCommand(kIdUndo, "&Undo", false);
    ExpectCommand(kIdRedo, "&Redo", false);
}

TEST_F(PlanEditingTest, AZoomFactorIsUndoneAndCannotBeRedone)
{
    NewProject();
    m_Document->m_DrawingSize = CSize(4000, 3000);
    View().SetScrollSizes(m_Document->m_DrawingSize);
    View().ScrollToPosition(CPoint(100, 50));
    auto* node = new Node();
    node->m_X = 500;
    node->m_Y = 400;
    g_ShapeList->AddShape(node);
    m_Scripted.Dialogs().RegisterDialog("CZoomDlg", [](CDialogData& data) {
        static_cast<CZoomData&>(data).m_Factor = 2.0;
        return IDOK;
    });
    View().OnZoomFactor();
    View().ZoomFactorAt(QPoint(400, 300));
    ASSERT_EQ(m_Document->m_DrawingSize.cx, 8000);
    ExpectCommand(kIdUndo, "&Undo Zoom", true);
    ExpectCommand(kIdRedo, "&Redo", false);

    // Undo zooms by 1/2 and scrolls back to where the view was before the zoom.
    RunCommand(kIdUndo);
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 4000);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 3000);
    EXPECT_DOUBLE_EQ(node->m_X, 500.0);
    EXPECT_EQ(View().GetScrollPosition().x, 100);
    EXPECT_EQ(View().GetScrollPosition().y, 50);
    ExpectCommand(kIdUndo, "&Undo", false);
    ExpectCommand(kIdRedo, "&Redo", false);
}

TEST_F(PlanEditingTest, ScrollingOrStartingAPanDiscardsEveryStep)
{
    NewProject();
    auto* node = new Node();
    node->m_X = 100;
    node->m_Y = 100;
    g_ShapeList->AddShape(node);
    m_Document->m_DrawingSize = CSize(4000, 3000);
    View().SetScrollSizes(m_Document->m_DrawingSize);
    View().GetUndoHistory()->RecordStep(node, CUndoHistory::kMove);
    ExpectCommand(kIdUndo, "&Undo Move", true);
    View().horizontalScrollBar()->setValue(200);
    ExpectCommand(kIdUndo, "&Undo", false);

    View().GetUndoHistory()->RecordStep(node, CUndoHistory::kMove);
    RunCommand(kIdPan);
    Press(QPoint(200, 200));
    Release(QPoint(210, 200));
    ExpectCommand(kIdUndo, "&Undo", false);
}

TEST_F(PlanMouseTest, APitPipePitNetworkIsDrawnUndoneAndRedoneStepByStepAndSaved)
{
    NewProject();
    SaveScreenshot("plan-editing-empty.png");
    DrawPitPipePit();
    // The tools made each element where the mouse was, and the pipe joined the two pits.
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPipe, kKindPit, kKindPit}));
    EXPECT_EQ(m_Pit1->m_X, 100);
    EXPECT_EQ(m_Pit1->m_Y, 100);
    EXPECT_EQ(m_Pit2->m_X, 300);
    EXPECT_EQ(m_Pipe->m_StartX, 100);
    EXPECT_EQ(m_Pipe->m_EndX, 300);
    ExpectPipeConnected();
    EXPECT_EQ(View().m_LinkTool, 0);
    EXPECT_EQ(View().m_NodeTool, 0);
    EXPECT_EQ(g_MouseMode, 1);
    EXPECT_TRUE(m_Document->IsModified());
    SaveScreenshot("plan-editing-drawn.png");

    // Undo takes the pipe out; both pits forget it.
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    ExpectCommand(kIdRedo, "&Redo", false);
    RunCommand(kIdUndo);
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPit, kKindPit}));
    EXPECT_EQ(m_Pit1->m_OutgoingLink, nullptr);
    EXPECT_TRUE(m_Pit2->m_IncomingLinks.IsEmpty());
    ExpectCommand(kIdRedo, "&Redo Draw", true);
    // Redo puts it back, joined as it was.
    RunCommand(kIdRedo);
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPipe, kKindPit, kKindPit}));
    ExpectPipeConnected();

    // All three undone, newest first, then redone.
    RunCommand(kIdUndo);
    RunCommand(kIdUndo);
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPit}));
    EXPECT_TRUE(InNetwork(m_Pit1));
    RunCommand(kIdUndo);
    EXPECT_TRUE(Kinds().empty());
    ExpectCommand(kIdUndo, "&Undo", false);
    RunCommand(kIdRedo);
    RunCommand(kIdRedo);
    RunCommand(kIdRedo);
    EXPECT_EQ(g_ShapeList->CountElements(), 3);
    ExpectPipeConnected();
    ExpectCommand(kIdRedo, "&Redo", false);

    // Saved and opened again: the same network.
    const std::string path = m_Data.File("drawn.pvx");
    ASSERT_TRUE(m_Document->DoSave(path));
    NewProject();
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    ASSERT_TRUE(m_Document->OpenDocumentFile(path));
    View().OnInitialUpdate();
    ASSERT_EQ(g_ShapeList->CountElements(), 3);
    CConveyance* pipe = nullptr;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Kind == kKindPipe) pipe = dynamic_cast<CConveyance*>(e);
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(pipe->m_UpstreamNode, nullptr);
    ASSERT_NE(pipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(pipe->m_UpstreamNode->m_X, 100);
    EXPECT_EQ(pipe->m_DownstreamNode->m_X, 300);
}

TEST_F(PlanMouseTest, UndoingTheOnlyPipeLeavesNothingToUndo)
{
    NewProject();
    DrawPipe(QPoint(100, 100), QPoint(300, 200));
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    RunCommand(kIdUndo);
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    ExpectCommand(kIdRedo, "&Redo Draw", true);
    ExpectCommand(kIdUndo, "&Undo", false);
}

TEST_F(PlanMouseTest, APipeReleasedWithinFourUnitsIsNotFinished)
{
    NewProject();
    RunCommand(kIdDrawPipe);
    Press(QPoint(100, 100));
    Move(QPoint(104, 96));
    Release(QPoint(104, 96));
    EXPECT_EQ(View().m_LinkTool, 2);
    ExpectCommand(kIdUndo, "&Undo", false);
    // Drawing goes on: the next release far enough away finishes it.
    Move(QPoint(150, 100));
    Release(QPoint(150, 100));
    EXPECT_EQ(View().m_LinkTool, 0);
    auto* pipe = dynamic_cast<CConveyance*>(g_ShapeList->GetHead());
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->m_EndX, 150);
    ExpectCommand(kIdUndo, "&Undo Draw", true);
}

TEST_F(PlanMouseTest, ShiftKeepsThePipeToolArmedAndRecordsNoStep)
{
    NewProject();
    DrawPipe(QPoint(100, 100), QPoint(300, 100), Qt::ShiftModifier);
    EXPECT_EQ(g_ShapeList->CountElements(), 1);
    EXPECT_EQ(View().m_LinkTool, 1);
    ExpectCommand(kIdUndo, "&Undo", false);
    // The next drag draws the next pipe; Esc disarms the tool.
    Drag(QPoint(100, 200), QPoint(300, 200), Qt::ShiftModifier);
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    RunCommand(kIdEscape);
    EXPECT_EQ(View().m_LinkTool, 0);
    EXPECT_EQ(g_MouseMode, 1);
}

TEST_F(PlanMouseTest, ShiftKeepsTheNodeToolArmedAndRecordsEachNode)
{
    NewProject();
    RunCommand(kIdDrawNode);
    for (int x : {100, 200}) {
        Press(QPoint(x, 100));
        Release(QPoint(x, 100), Qt::ShiftModifier);
    }
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindNode, kKindNode}));
    EXPECT_EQ(View().m_NodeTool, 1);
    RunCommand(kIdUndo);
    EXPECT_EQ(g_ShapeList->CountElements(), 1);
    ExpectCommand(kIdUndo, "&Undo Draw", true);
}

TEST_F(PlanMouseTest, AClickFarFromEveryElementStartsAnAreaSelection)
{
    NewProject();
    DrawPitPipePit();
    // (200, 300) lies 200 units from the pipe: 40000, far beyond 350.
    Press(QPoint(200, 300));
    EXPECT_EQ(View().m_AreaSelectState, 2);
    Move(QPoint(250, 320));
    Release(QPoint(250, 320));  // an empty band: nothing asked
    EXPECT_EQ(View().m_AreaSelectState, 0);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 3);
}

TEST_F(PlanMouseTest, TheAreaBandCrossesToTheLeftAndEnclosesToTheRight)
{
    const std::string question = "Do you want to delete all the selected items?  You will not be able to undo this.";
    NewProject();
    DrawPitPipePit();
    // Right to left over x 180..200: only the pipe crosses the band. Declined: all stays, deselected,
    // and the results are gone.
    g_ResultsAvailable = 1;
    m_Scripted.Messages().QueueAnswer(IDNO);
    Drag(QPoint(200, 300), QPoint(180, 50));
    EXPECT_EQ(m_Scripted.Messages().CountOf(question), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().style & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(m_Scripted.Messages().Last().style & MB_DEFMASK, static_cast<unsigned>(MB_DEFBUTTON2));
    EXPECT_EQ(g_ShapeList->CountElements(), 3);
    EXPECT_EQ(m_Pipe->m_Selected, 0);
    EXPECT_EQ(g_ResultsAvailable, 0);

    // Left to right over x 200..350: only pit 2 lies inside; the pipe's start does not.
    m_Scripted.Messages().QueueAnswer(IDYES);
    Drag(QPoint(200, 300), QPoint(350, 50));
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPipe, kKindPit}));
    EXPECT_TRUE(InNetwork(m_Pit1));
    EXPECT_EQ(m_Pipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(m_Pipe->m_DataComplete, 0);
    EXPECT_EQ(m_Pit1->m_OutgoingLink, m_Pipe);
}

TEST_F(PlanMouseTest, AreaDeletionLeavesNoStepOrPointerOnADestroyedElement)
{
    NewProject();
    DrawPitPipePit();
    // Pit 2 selected, its balloon element and the picked element point at the network.
    Click(QPoint(300, 100));
    ASSERT_EQ(View().m_pSelected, m_Pit2);
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    // The pipe's balloon is shown.
    RunCommand(kIdPropertyBalloons);
    m_Pipe->m_Length = 25.0f;
    m_Pipe->m_DataComplete = 1;
    Move(QPoint(200, 103));
    ASSERT_NE(View().GetBalloon(), nullptr);

    // Everything enclosed and deleted.
    m_Scripted.Messages().QueueAnswer(IDYES);
    Drag(QPoint(50, 300), QPoint(350, 50));
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    EXPECT_EQ(View().m_pSelected, nullptr);
    EXPECT_EQ(View().m_pPicked, nullptr);
    EXPECT_EQ(View().GetBalloon(), nullptr);
    Move(QPoint(200, 103));
    EXPECT_EQ(View().GetBalloon(), nullptr);
    // The three draw steps named destroyed elements: they are gone, and nothing is left to undo.
    ExpectCommand(kIdUndo, "&Undo", false);
    ExpectCommand(kIdRedo, "&Redo", false);
    RunCommand(kIdUndo);
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    // The plan draws, and the next drawing works, without touching what was destroyed.
    View().RenderPlan();
    DrawPit(QPoint(200, 200));
    EXPECT_EQ(g_ShapeList->CountElements(), 1);
    EXPECT_EQ(g_ProceduresVersion, 2020.061);
}

TEST_F(PlanMouseTest, AreaDeletionKeepsTheStepsOfTheElementsThatStay)
{
    NewProject();
    DrawPitPipePit();
    // Pit 2 alone deleted: the steps of pit 1 and the pipe stay and can still be undone.
    m_Scripted.Messages().QueueAnswer(IDYES);
    Drag(QPoint(200, 300), QPoint(350, 50));
    ASSERT_FALSE(InNetwork(m_Pit2));
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    RunCommand(kIdUndo);
    EXPECT_EQ(Kinds(), (std::vector<int>{kKindPit}));
    RunCommand(kIdUndo);
    EXPECT_TRUE(Kinds().empty());
    ExpectCommand(kIdUndo, "&Undo", false);
}

TEST_F(PlanMouseTest, ANodeDraggedWithShiftTakesItsPipeAlongAndUndoTakesBoth)
{
    NewProject();
    DrawPitPipePit();
    SaveScreenshot("plan-editing-before-move.png");
    // A click selects pit 2; a drag with Shift from it moves it and the pipe's end by (0, 100).
    Click(QPoint(300, 100));
    ASSERT_EQ(View().m_pSelected, m_Pit2);
    Drag(QPoint(300, 100), QPoint(300, 200), Qt::ShiftModifier);
    EXPECT_EQ(m_Pit2->m_Y, 200);
    EXPECT_EQ(m_Pipe->m_EndX, 300);
    EXPECT_EQ(m_Pipe->m_EndY, 200);
    // The mid point moved half as far: (200, 100) + (0, 50).
    EXPECT_EQ(m_Pipe->m_X, 200);
    EXPECT_EQ(m_Pipe->m_Y, 150);
    ExpectPipeConnected();
    EXPECT_EQ(View().m_pSelected, m_Pit2);
    EXPECT_EQ(g_MouseMode, 1);
    SaveScreenshot("plan-editing-after-move.png");

    ExpectCommand(kIdUndo, "&Undo Move", true);
    RunCommand(kIdUndo);
    EXPECT_EQ(m_Pit2->m_Y, 100);
    EXPECT_EQ(m_Pipe->m_EndY, 100);
    EXPECT_EQ(m_Pipe->m_Y, 100);
    ExpectPipeConnected();
    ExpectCommand(kIdRedo, "&Redo Move", true);
    RunCommand(kIdRedo);
    EXPECT_EQ(m_Pit2->m_Y, 200);
    EXPECT_EQ(m_Pipe->m_EndY, 200);
    ExpectPipeConnected();
}

TEST_F(PlanMouseTest, ANodeDraggedWithoutShiftLetsItsPipeGoAndUndoJoinsThemAgain)
{
    NewProject();
    DrawPitPipePit();
    Click(QPoint(300, 100));
    Drag(QPoint(300, 100), QPoint(300, 200));
    // The pipe's end stays at (300, 100), 100 units from the pit: 10000, beyond 86.
    EXPECT_EQ(m_Pit2->m_Y, 200);
    EXPECT_EQ(m_Pipe->m_EndY, 100);
    EXPECT_EQ(m_Pipe->m_DownstreamNode, nullptr);
    EXPECT_TRUE(m_Pit2->m_IncomingLinks.IsEmpty());
    RunCommand(kIdUndo);
    EXPECT_EQ(m_Pit2->m_Y, 100);
    ExpectPipeConnected();
}

TEST_F(PlanMouseTest, APipeEndDraggedByItsGripFollowsThePointer)
{
    NewProject();
    DrawPitPipePit();
    // Select the pipe at its middle, then drag its end grip (within 10 units of the end) away.
    Click(QPoint(200, 100));
    ASSERT_EQ(View().m_pSelected, m_Pipe);
    Drag(QPoint(297, 100), QPoint(297, 160));
    EXPECT_EQ(m_Pipe->m_EndX, 300);
    EXPECT_EQ(m_Pipe->m_EndY, 160);
    EXPECT_EQ(m_Pipe->m_StartY, 100);
    EXPECT_EQ(m_Pipe->m_DownstreamNode, nullptr);
    RunCommand(kIdUndo);
    EXPECT_EQ(m_Pipe->m_EndY, 100);
    ExpectPipeConnected();
}

TEST_F(PlanMouseTest, DeletingTheSelectionIsUndoneAndRedone)
{
    NewProject();
    DrawPitPipePit();
    Click(QPoint(300, 100));
    ASSERT_EQ(View().m_pSelected, m_Pit2);
    View().DeleteSelectedElement(0);
    EXPECT_FALSE(InNetwork(m_Pit2));
    EXPECT_EQ(m_Pipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(View().m_pSelected, nullptr);
    ExpectCommand(kIdUndo, "&Undo Delete", true);
    RunCommand(kIdUndo);
    EXPECT_TRUE(InNetwork(m_Pit2));
    ExpectPipeConnected();
    ExpectCommand(kIdRedo, "&Redo Delete", true);
    RunCommand(kIdRedo);
    EXPECT_FALSE(InNetwork(m_Pit2));
    EXPECT_EQ(m_Pipe->m_DownstreamNode, nullptr);
    RunCommand(kIdUndo);
    EXPECT_TRUE(InNetwork(m_Pit2));
    ExpectPipeConnected();
}

TEST_F(PlanMouseTest, AnOverflowRouteIsAPolylineEndedByTheRightButton)
{
    NewProject();
    DrawPit(QPoint(100, 100));
    DrawPit(QPoint(300, 100));
    auto* up = dynamic_cast<Node*>(g_ShapeList->GetHead()->m_Next);
    auto* down = dynamic_cast<Node*>(g_ShapeList->GetHead());
    const std::string reminder =
        "When drawing overflow routes as poly-lines or single lines, use the right mouse button to specify the last point.";
    RunCommand(kIdDrawOverflowRoute);
    EXPECT_EQ(m_Scripted.Messages().CountOf(reminder), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().caption, "Reminder");
    Press(QPoint(100, 100));
    Release(QPoint(100, 100));  // the start: no vertex yet
    Move(QPoint(200, 150));
    Press(QPoint(200, 150));
    Release(QPoint(200, 150));  // a vertex
    Move(QPoint(300, 100));
    Press(QPoint(300, 100), Qt::NoModifier, Qt::RightButton);  // the last point
    auto* route = dynamic_cast<COverflowRoute*>(g_ShapeList->GetHead());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetVertexCount(), 3);
    EXPECT_EQ(route->GetFirstVertex()->m_X, 300);  // the head is the downstream end
    EXPECT_EQ(route->GetFirstVertex()->m_Next->m_Y, 150);
    EXPECT_EQ(route->GetLastVertex()->m_X, 100);
    EXPECT_EQ(route->m_UpstreamNode, up);
    EXPECT_EQ(route->m_DownstreamNode, down);
    EXPECT_EQ(View().m_LinkTool, 0);
    EXPECT_EQ(g_MouseMode, 1);
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    // The reminder is shown once per run of the program.
    RunCommand(kIdDrawOverflowRoute);
    EXPECT_EQ(m_Scripted.Messages().CountOf(reminder), 1);
    RunCommand(kIdEscape);
    RunCommand(kIdUndo);
    EXPECT_FALSE(InNetwork(route));
}

TEST_F(PlanMouseTest, APlanDrawnAnewWhileALinkIsDrawnShowsWhatTheMouseDrew)
{
    NewProject();
    DrawPit(QPoint(100, 100));
    // A pipe and an overflow route half drawn: the plan as the mouse drew it on the buffer, and the
    // plan drawn anew from the network (a resize, a scroll), are the same picture.
    for (int id : {kIdDrawPipe, kIdDrawOverflowRoute}) {
        SCOPED_TRACE(id);
        RunCommand(id);
        Press(QPoint(100, 100));
        for (QPoint p : {QPoint(150, 130), QPoint(200, 160)}) Move(p);
        if (id == kIdDrawOverflowRoute) {
            Release(QPoint(200, 160));
            Move(QPoint(260, 120));
        }
        const QImage incremental = View().RenderPlan().copy();
        View().InvalidatePlan();
        EXPECT_TRUE(View().RenderPlan() == incremental);
        // Drawing goes on from the picture drawn anew without a trace of the band's old place.
        Move(QPoint(300, 100));
        const QImage moved = View().RenderPlan().copy();
        View().InvalidatePlan();
        EXPECT_TRUE(View().RenderPlan() == moved);
        if (id == kIdDrawPipe)
            Release(QPoint(300, 100));
        else
            Press(QPoint(300, 100), Qt::NoModifier, Qt::RightButton);
        EXPECT_EQ(View().m_LinkTool, 0);
    }
}

TEST_F(PlanMouseTest, APlanDrawnAnewWhileAnElementIsMovedShowsWhatTheMouseDrew)
{
    NewProject();
    DrawPitPipePit();
    // Pit 2 and then the pipe's end grip, each half moved.
    for (auto [select, from] : {std::pair{QPoint(300, 100), QPoint(300, 100)}, std::pair{QPoint(200, 100), QPoint(297, 100)}}) {
        Click(select);
        Press(from);
        for (QPoint p : {from + QPoint(10, 20), from + QPoint(20, 40)}) Move(p);
        const QImage incremental = View().RenderPlan().copy();
        View().InvalidatePlan();
        EXPECT_TRUE(View().RenderPlan() == incremental);
        Move(from + QPoint(30, 60));
        const QImage moved = View().RenderPlan().copy();
        View().InvalidatePlan();
        EXPECT_TRUE(View().RenderPlan() == moved);
        Release(from + QPoint(30, 60));
        EXPECT_EQ(g_MouseMode, 1);
    }
}

TEST_F(PlanMouseTest, DrawCommandsRefuseWhatTheDefaultModelCannotTake)
{
    NewProject();
    // The new project's default model is the Rational Method.
    ASSERT_NE(g_DefaultHydrologicalModel, nullptr);
    struct Case {
        int id;
        const char* message;
    };
    const Case rational[] = {
        {kIdDrawBasin, "Please select a model other than the rational method as the default hydrological model.  See "
                       "under Project / Hydrological Models menu item.  You will then be able to draw detention basins."},
        {kIdDrawOrifice, "Please select a model other than the rational method as the default hydrological model.  See "
                         "under Project / Hydrological Models menu item.  You will then be able to draw orifices."},
        {kIdDrawWeir, "Please select a model other than the rational method as the default hydrological model.  See "
                      "under Project / Hydrological Models menu item.  You will then be able to draw weirs."},
    };
    for (const Case& c : rational) {
        RunCommand(c.id);
        EXPECT_EQ(m_Scripted.Messages().Last().text, c.message);
        EXPECT_EQ(View().m_LinkTool + View().m_NodeTool, 0);
    }
    // RORB / WBNM streams are not offered with the Rational Method.
    ExpectCommand(kIdDrawStream, "&RORB / WBNM Stream", false);

    CLossModel* model = g_DefaultHydrologicalModel;
    g_DefaultHydrologicalModel = nullptr;
    const Case noModel[] = {
        {kIdDrawBasin, rational[0].message},
        {kIdDrawOrifice, "Please select a default hydrological mode (under Project / Hydrological Models).  You will "
                         "then be able to draw orifices."},
        {kIdDrawWeir, "Please select a default hydrological mode (under Project / Hydrological Models).  You will then "
                      "be able to draw a weir."},
    };
    for (const Case& c : noModel) {
        RunCommand(c.id);
        EXPECT_EQ(m_Scripted.Messages().Last().text, c.message);
    }
    g_DefaultHydrologicalModel = model;
}

TEST_F(PlanMouseTest, TheSubCatchmentToolShowsCatchmentsAndDropsOneBesideItsPit)
{
    NewProject();
    m_Pit1 = DrawPit(QPoint(100, 100));
    g_ShowCatchments = 0;
    RunCommand(kIdDrawCatchment);
    EXPECT_EQ(g_ShowCatchments, 1);
    EXPECT_EQ(View().m_NodeTool, 1);
    // Dropped 5 right and 5 below the pit: attached and placed 7 right and 14 above it.
    Click(QPoint(105, 105));
    auto* catchment = dynamic_cast<CDeviceAtNode*>(g_ShapeList->GetHead());
    ASSERT_NE(catchment, nullptr);
    EXPECT_EQ(catchment->m_Node, m_Pit1);
    EXPECT_EQ(m_Pit1->m_Catchment, catchment);
    EXPECT_EQ(catchment->m_X, 107);
    EXPECT_EQ(catchment->m_Y, 86);
}

TEST_F(PlanMouseTest, PropertyBalloonsShowCompleteElementsNearThePointer)
{
    NewProject();
    DrawPitPipePit();
    RunCommand(kIdPropertyBalloons);
    ASSERT_EQ(g_PropertyBalloons, 1);
    // The drawn pipe has no length yet: incomplete, no balloon.
    Move(QPoint(200, 102));
    EXPECT_EQ(View().GetBalloon(), nullptr);
    m_Pipe->m_Length = 25.0f;
    m_Pipe->m_DataComplete = 1;
    Move(QPoint(200, 103));  // 9 from the pipe: below 50
    ASSERT_NE(View().GetBalloon(), nullptr);
    EXPECT_EQ(View().GetBalloon()->GetTitle(), m_Pipe->GetName());
    EXPECT_TRUE(View().GetBalloon()->isVisible());
    Move(QPoint(200, 108));  // 64: the balloon goes
    EXPECT_EQ(View().GetBalloon(), nullptr);
    Move(QPoint(200, 103));
    ASSERT_NE(View().GetBalloon(), nullptr);
    // Near a node the link's balloon gives way: pit 1 lies 5 units away (25).
    Move(QPoint(105, 100));
    EXPECT_EQ(View().GetBalloon(), nullptr);
    // Turning the balloons off hides a balloon shown.
    Move(QPoint(200, 103));
    ASSERT_NE(View().GetBalloon(), nullptr);
    RunCommand(kIdPropertyBalloons);
    EXPECT_EQ(View().GetBalloon(), nullptr);
}

TEST_F(PlanMouseTest, ALabelIsDraggedByTheMovementOfTheMouse)
{
    NewProject();
    m_Pit1 = DrawPit(QPoint(100, 100));
    // A point on the pit's label, found by the label's own test.
    QPoint onLabel(-1, -1);
    for (int y = 90; y < 140 && onLabel.x() < 0; ++y)
        for (int x = 40; x < 160 && onLabel.x() < 0; ++x)
            if (m_Pit1->IsOnLabel(&View(), x, y) && m_Pit1->DistanceSquaredTo(x, y) > 10) onLabel = QPoint(x, y);
    ASSERT_GE(onLabel.x(), 0);
    // The label moves down by the drag's 20 units (its side is decided again by the label's own
    // rule); the pit stays.
    const int offsetY = m_Pit1->m_LabelOffsetY;
    Drag(onLabel, onLabel + QPoint(0, 20));
    EXPECT_EQ(m_Pit1->m_LabelOffsetY, offsetY + 20);
    EXPECT_EQ(m_Pit1->m_X, 100);
    EXPECT_EQ(m_Pit1->m_Y, 100);
    ExpectCommand(kIdUndo, "&Undo Draw", true);
    EXPECT_EQ(g_MouseMode, 1);
}

TEST_F(PlanMouseTest, TheTwoNodesOfALongSectionRouteArePickedInTurn)
{
    NewProject();
    DrawPitPipePit();
    const size_t before = g_LongSections.GetCount();
    g_MouseMode = 3;
    Click(QPoint(102, 101));
    EXPECT_EQ(g_RouteTopNode, m_Pit1);
    EXPECT_EQ(g_MouseMode, 4);
    EXPECT_EQ(m_Scripted.Progress().StatusTexts().back(), "Please left click on the BOTTOM node of the DXF long section route.");
    Click(QPoint(299, 99));
    EXPECT_EQ(g_RouteBottomNode, m_Pit2);
    EXPECT_EQ(g_MouseMode, 1);
    ASSERT_EQ(static_cast<size_t>(g_LongSections.GetCount()), before + 1);
    EXPECT_EQ(g_LongSections.GetTail()->m_Title, m_Pit1->GetName() + " to " + m_Pit2->GetName());
    EXPECT_EQ(g_LongSections.GetTail()->m_TopNodeName, m_Pit1->GetName());

    // Bottom first: no route downhill from it.
    g_MouseMode = 3;
    Press(QPoint(300, 100));
    Press(QPoint(100, 100));
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "ERROR: There is no valid route between " + m_Pit2->GetName() + " and " + m_Pit1->GetName() +
                  ".   The top node must be upstream of the bottom, and there must be continuous pipes or channels "
                  "between them.  (Overflow routes don't count).");
    EXPECT_EQ(static_cast<size_t>(g_LongSections.GetCount()), before + 1);
}

TEST_F(PlanMouseTest, ASmallNetworkIsBuiltEditedAndDeletedWithEveryStepUndoneAndRedoneThenSavedAndRead)
{
    NewProject();
    // Each step's network as the project file would hold it: the empty project first.
    std::vector<std::vector<std::uint8_t>> drawn{NetworkBytes()};

    // Built with the mouse: node N1, pit P, node N2, then the pipes N1 -> P and P -> N2.
    RunCommand(kIdDrawNode);
    Click(QPoint(100, 100));
    auto* top = dynamic_cast<Node*>(g_ShapeList->GetHead());
    drawn.push_back(NetworkBytes());
    CPit* pit = DrawPit(QPoint(300, 100));
    drawn.push_back(NetworkBytes());
    RunCommand(kIdDrawNode);
    Click(QPoint(300, 300));
    auto* bottom = dynamic_cast<Node*>(g_ShapeList->GetHead());
    drawn.push_back(NetworkBytes());
    CPipe* upper = DrawPipe(QPoint(100, 100), QPoint(300, 100));
    drawn.push_back(NetworkBytes());
    CPipe* lower = DrawPipe(QPoint(300, 100), QPoint(300, 300));
    drawn.push_back(NetworkBytes());
    ASSERT_TRUE(top && pit && bottom && upper && lower);
    ASSERT_EQ(upper->m_UpstreamNode, top);
    ASSERT_EQ(upper->m_DownstreamNode, pit);
    ASSERT_EQ(lower->m_UpstreamNode, pit);
    ASSERT_EQ(lower->m_DownstreamNode, bottom);

    // Every draw undone, newest first, back to the empty project; then every one redone.
    for (int i = 5; i >= 1; --i) {
        SCOPED_TRACE(i);
        ExpectCommand(kIdUndo, "&Undo Draw", true);
        RunCommand(kIdUndo);
        EXPECT_EQ(NetworkBytes(), drawn[static_cast<std::size_t>(i - 1)]);
    }
    ExpectCommand(kIdUndo, "&Undo", false);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        ExpectCommand(kIdRedo, "&Redo Draw", true);
        RunCommand(kIdRedo);
        EXPECT_EQ(NetworkBytes(), drawn[static_cast<std::size_t>(i)]);
    }
    ExpectCommand(kIdRedo, "&Redo", false);
    EXPECT_EQ(lower->m_DownstreamNode, bottom);
    EXPECT_EQ(pit->m_OutgoingLink, lower);

    // Edit Data of N1 from its context menu: the node dialog renames it and sets its surface level.
    m_Scripted.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData& data) {
        auto& node = static_cast<CNodeDlgData&>(data);
        node.m_Name = "Top";
        node.m_SurfaceLevel = "12.5";
        return IDOK;
    });
    const std::vector<std::uint8_t> beforeEdit = NetworkBytes();
    Press(QPoint(101, 101), Qt::NoModifier, Qt::RightButton);
    ASSERT_NE(View().ContextMenu(), nullptr);
    QAction* editData = View().ContextMenu()->findChild<QAction*>(QString::number(kIdEditDataNode));
    ASSERT_NE(editData, nullptr);
    editData->trigger();
    View().ContextMenu()->hide();
    EXPECT_EQ(top->GetName(), "Top");
    EXPECT_EQ(top->m_SurfaceLevelText, "12.5");
    const std::vector<std::uint8_t> afterEdit = NetworkBytes();
    ExpectCommand(kIdUndo, "&Undo Edit Data", true);
    RunCommand(kIdUndo);
    EXPECT_EQ(NetworkBytes(), beforeEdit);
    ExpectCommand(kIdRedo, "&Redo Edit Data", true);
    RunCommand(kIdRedo);
    EXPECT_EQ(NetworkBytes(), afterEdit);

    // The pit dragged 50 down with Shift: both pipes keep their ends on it.
    Click(QPoint(300, 100));
    ASSERT_EQ(View().m_pSelected, pit);
    Drag(QPoint(300, 100), QPoint(300, 150), Qt::ShiftModifier);
    EXPECT_EQ(pit->m_Y, 150);
    EXPECT_EQ(upper->m_EndY, 150);
    EXPECT_EQ(lower->m_StartY, 150);
    const std::vector<std::uint8_t> afterMove = NetworkBytes();
    ExpectCommand(kIdUndo, "&Undo Move", true);
    RunCommand(kIdUndo);
    EXPECT_EQ(NetworkBytes(), afterEdit);
    ExpectCommand(kIdRedo, "&Redo Move", true);
    RunCommand(kIdRedo);
    EXPECT_EQ(NetworkBytes(), afterMove);

    // N2 selected and deleted with the Delete key's command; the pipe above it loses its end.
    Click(QPoint(300, 300));
    ASSERT_EQ(View().m_pSelected, bottom);
    RunCommand(kIdDeleteShape);
    EXPECT_FALSE(InNetwork(bottom));
    EXPECT_EQ(lower->m_DownstreamNode, nullptr);
    ExpectCommand(kIdUndo, "&Undo Delete", true);
    RunCommand(kIdUndo);
    EXPECT_TRUE(InNetwork(bottom));
    EXPECT_EQ(lower->m_DownstreamNode, bottom);
    ASSERT_EQ(bottom->m_IncomingLinks.GetCount(), 1);
    EXPECT_EQ(bottom->m_IncomingLinks.GetHead(), lower);
    ExpectCommand(kIdRedo, "&Redo Delete", true);
    RunCommand(kIdRedo);
    EXPECT_FALSE(InNetwork(bottom));
    EXPECT_EQ(lower->m_DownstreamNode, nullptr);
    RunCommand(kIdUndo);
    ASSERT_TRUE(InNetwork(bottom));
    SaveScreenshot("plan-editing-small-network.png");

    // Saved and read back: the same five elements, joined as they were.
    // (Not byte for byte: reading a project turns a pit's unset full depth, -0.001, into 0.)
    const std::vector<std::string> saved = Summary();
    ASSERT_EQ(saved.size(), 5u);
    const std::string pitName = pit->GetName();  // the pit itself goes with the project
    const std::string path = m_Data.File("small-network.pvx");
    ASSERT_TRUE(m_Document->DoSave(path));
    EXPECT_FALSE(m_Document->IsModified());
    NewProject();
    ASSERT_EQ(g_ShapeList->CountElements(), 0);
    ASSERT_TRUE(m_Document->OpenDocumentFile(path));
    View().OnInitialUpdate();
    EXPECT_EQ(Summary(), saved);
    auto* readPit = dynamic_cast<Node*>(g_ShapeList->FindByName(pitName));
    ASSERT_NE(readPit, nullptr);
    EXPECT_EQ(readPit->m_Y, 150);
    ASSERT_NE(readPit->m_OutgoingLink, nullptr);
    ASSERT_NE(readPit->m_OutgoingLink->m_DownstreamNode, nullptr);
    EXPECT_EQ(readPit->m_OutgoingLink->m_DownstreamNode->m_Y, 300);
    ASSERT_NE(g_ShapeList->FindByName("Top"), nullptr);
    EXPECT_EQ(static_cast<Node*>(g_ShapeList->FindByName("Top"))->m_SurfaceLevelText, "12.5");
}

TEST_F(PlanMouseTest, FiftyOneNodesDrawnKeepTheFiftyNewestStepsOfWhichFortyNineUndo)
{
    NewProject();
    RunCommand(kIdDrawNode);
    for (int i = 0; i < 51; ++i) {
        Press(QPoint(20 + 15 * (i % 40), 40 + 60 * (i / 40)));
        Release(QPoint(20 + 15 * (i % 40), 40 + 60 * (i / 40)), Qt::ShiftModifier);
    }
    RunCommand(kIdEscape);
    ASSERT_EQ(g_ShapeList->CountElements(), 51);
    // 51 steps: slot 0 holds node 51 and slot 49 node 2; node 1's step fell off. Slot 49 is never
    // undone, so Undo takes out nodes 51 down to 3: 49 steps, leaving nodes 1 and 2.
    int undone = 0;
    for (View().UpdateCommands(); m_Frame->FindCommand(kIdUndo)->isEnabled() && undone < 60; View().UpdateCommands()) {
        RunCommand(kIdUndo);
        ++undone;
    }
    EXPECT_EQ(undone, 49);
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    int redone = 0;
    for (View().UpdateCommands(); m_Frame->FindCommand(kIdRedo)->isEnabled() && redone < 60; View().UpdateCommands()) {
        RunCommand(kIdRedo);
        ++redone;
    }
    EXPECT_EQ(redone, 49);
    EXPECT_EQ(g_ShapeList->CountElements(), 51);
}

TEST_F(PlanMouseTest, TheMiddleButtonPansOrDrawsTheArmedLinkAsTheLeftButtonWould)
{
    NewProject();
    m_Pit1 = DrawPit(QPoint(100, 100));
    // With the pipe tool armed the Pan command is ignored: the middle button draws the pipe.
    RunCommand(kIdDrawPipe);
    Press(QPoint(100, 100), Qt::NoModifier, Qt::MiddleButton);
    for (int x = 120; x <= 300; x += 20) Move(QPoint(x, 100));
    Release(QPoint(300, 100), Qt::NoModifier, Qt::MiddleButton);
    auto* pipe = dynamic_cast<CConveyance*>(g_ShapeList->GetHead());
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->m_StartX, 100);
    EXPECT_EQ(pipe->m_EndX, 300);
    EXPECT_EQ(pipe->m_UpstreamNode, m_Pit1);
    EXPECT_EQ(View().m_LinkTool, 0);
    ExpectCommand(kIdUndo, "&Undo Draw", true);

    // Without a tool a middle drag pans, and the pan discards the history.
    Press(QPoint(200, 300), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(View().m_PanState, 2);
    Move(QPoint(240, 300));
    Release(QPoint(240, 300), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(View().m_PanState, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    ExpectCommand(kIdUndo, "&Undo", false);
}

} // namespace
