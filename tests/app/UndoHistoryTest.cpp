// The undo history of the plan on a real network container with real elements: the rules of
// recording (50 slots, one kind per run), undo and redo of each step kind, and the cases where the
// history must never touch an element that is gone: a zoom applied from the history, a node
// taken out by an undo while links end on it, an element destroyed by an area deletion, an element
// recorded twice.

#include "app/UndoHistory.h"

#include "analysis/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/ElementKinds.h"
#include "model/NodeDialogData.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanAccessDouble.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Storm.h"
#include "structures/Headwall.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A plain node that counts its destructions.
class CountedNode : public Node {
public:
    explicit CountedNode(int* destroyed) : m_Destroyed(destroyed) {}
    ~CountedNode() override { ++*m_Destroyed; }
    int* m_Destroyed;
};

// The plan view as the history sees it: what it was asked to do, and a discard that really empties
// the history (as the view's does).
class HistoryViewAccess : public TestPlanAccess {
public:
    void DiscardUndoHistory(CPluvixView*) override
    {
        ++m_UndoDiscarded;
        if (m_History) m_History->Clear();
    }
    void ForgetElement(CPluvixView*, cadshape* element) override { m_Forgotten.push_back(element); }
    void DiscardResults(CPluvixView*) override { ++m_ResultsDiscarded; }
    void RedrawPlan(CPluvixView*) override { ++m_Redraws; }
    void ScrollPlanTo(CPluvixView*, CPoint position) override { m_ScrolledTo = position; }
    CUndoHistory* GetUndoHistory(CPluvixView*) override { return m_History; }

    CUndoHistory* m_History = nullptr;
    std::vector<cadshape*> m_Forgotten;
    int m_ResultsDiscarded = 0;
    int m_Redraws = 0;
    CPoint m_ScrolledTo{-1, -1};
};

class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Previous = InstallPlanViewAccess(&m_Access);
        m_Access.m_History = &m_History;
    }
    void TearDown() override
    {
        m_History.Clear();
        InstallPlanViewAccess(m_Previous);
    }

    Node* AddNode(const char* name, double x, double y)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_X = x;
        node->m_Y = y;
        m_List.AddShape(node);
        return node;
    }
    CPipe* AddPipe(const char* name, Node* up, Node* down)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        pipe->m_StartX = up->m_X;
        pipe->m_StartY = up->m_Y;
        pipe->m_EndX = down->m_X;
        pipe->m_EndY = down->m_Y;
        pipe->m_X = (up->m_X + down->m_X) / 2;
        pipe->m_Y = (up->m_Y + down->m_Y) / 2;
        pipe->m_Length = 10.0f;
        m_List.AddShape(pipe);
        return pipe;
    }
    bool InNetwork(const cadshape* element) const
    {
        for (const cadshape* e = m_List.GetHead(); e; e = e->m_Next)
            if (e == element) return true;
        return false;
    }
    // Takes the element out of the network as the Delete command does, and records the deletion.
    void DeleteAndRecord(cadshape* element)
    {
        m_List.DisconnectElement(element);
        m_List.RemoveShape(element);
        m_History.RecordStep(element, CUndoHistory::kDelete);
    }

    CScriptedServices m_Scripted;
    ScopedServices m_UseServices{m_Scripted.Services()};
    shapelist m_List;  // declared before the history: the history goes first
    HistoryViewAccess m_Access;
    CPlanViewAccess* m_Previous = nullptr;
    CUndoHistory m_History{&m_List, nullptr};

public:
    ~UndoHistoryTest() override { m_List.DeleteAll(nullptr); }
};

TEST_F(UndoHistoryTest, ANewHistoryIsEmpty)
{
    for (int i = 0; i < CUndoHistory::kStepCount; ++i) {
        EXPECT_EQ(m_History.m_Kind[i], 0);
        EXPECT_EQ(m_History.m_Element[i], nullptr);
        EXPECT_EQ(m_History.m_SavedCopy[i], nullptr);
        EXPECT_EQ(m_History.m_Zoom[i], 1.0);
        EXPECT_EQ(m_History.m_ScrollX[i] | m_History.m_ScrollY[i] | m_History.m_AltScrollX[i] | m_History.m_AltScrollY[i], 0);
    }
    EXPECT_EQ(m_History.m_Current, 0);
    EXPECT_FALSE(m_History.CanUndo());
}

TEST_F(UndoHistoryTest, FiftyOneDeletionsKeepTheFiftyNewestAndDeleteTheOldestElement)
{
    int destroyed = 0;
    std::vector<CountedNode*> nodes;
    for (int i = 0; i < 51; ++i) {
        auto* node = new CountedNode(&destroyed);
        m_List.AddShape(node);
        nodes.push_back(node);
        DeleteAndRecord(node);
    }
    // The first node fell off slot 49 and, never restored, went with it; the second is the oldest kept.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m_History.m_Element[0], nodes[50]);
    EXPECT_EQ(m_History.m_Element[49], nodes[1]);
    for (int i = 0; i < CUndoHistory::kStepCount; ++i) EXPECT_EQ(m_History.m_Kind[i], CUndoHistory::kDelete);
    m_History.Clear();
    EXPECT_EQ(destroyed, 51);
}

TEST_F(UndoHistoryTest, ADeletionAfterThreeDataChangesLeavesOneStep)
{
    Node* node = AddNode("N1", 10, 10);
    for (int i = 0; i < 3; ++i) m_History.RecordStep(node, CUndoHistory::kEditData);
    EXPECT_NE(m_History.m_SavedCopy[2], nullptr);
    Node* other = AddNode("N2", 50, 10);
    DeleteAndRecord(other);
    EXPECT_EQ(m_History.m_Kind[0], CUndoHistory::kDelete);
    for (int i = 1; i < CUndoHistory::kStepCount; ++i) {
        EXPECT_EQ(m_History.m_Kind[i], 0);
        EXPECT_EQ(m_History.m_SavedCopy[i], nullptr);
    }
    // The node of the discarded data steps is in the network: it stays.
    EXPECT_TRUE(InNetwork(node));
}

TEST_F(UndoHistoryTest, UndoOfADeletionPutsTheElementBackAndRedoTakesItOutAgain)
{
    Node* node = AddNode("N1", 10, 10);
    DeleteAndRecord(node);
    ASSERT_FALSE(InNetwork(node));

    EXPECT_EQ(m_History.Undo(), 0);
    EXPECT_TRUE(InNetwork(node));
    EXPECT_EQ(m_History.m_Current, 1);
    // Applying the step turned it into a draw step: redoing it deletes again.
    EXPECT_EQ(m_History.m_Kind[0], CUndoHistory::kDraw);
    EXPECT_EQ(m_History.m_InNetwork[0], 1);

    m_History.Redo();
    EXPECT_FALSE(InNetwork(node));
    EXPECT_EQ(m_History.m_Current, 0);
    EXPECT_EQ(m_History.m_Kind[0], CUndoHistory::kDelete);

    m_History.Undo();
    EXPECT_TRUE(InNetwork(node));
    EXPECT_EQ(m_List.CountElements(), 1);
}

TEST_F(UndoHistoryTest, UndoOfADataChangeThenRedoRestoresTheChangedDataExactly)
{
    Node* node = AddNode("N1", 10, 10);
    node->m_SurfaceLevelText = "12.5";
    node->m_BaseFlow = 0.25f;
    m_History.RecordStep(node, CUndoHistory::kEditData);
    node->SetName("Manhole 7");
    node->m_SurfaceLevelText = "13.125";
    node->m_BaseFlow = 0.3f;

    m_History.Undo();
    EXPECT_EQ(node->GetName(), "N1");
    EXPECT_EQ(node->m_SurfaceLevelText, "12.5");
    EXPECT_EQ(node->m_BaseFlow, 0.25f);
    EXPECT_TRUE(InNetwork(node));

    m_History.Redo();
    EXPECT_EQ(node->GetName(), "Manhole 7");
    EXPECT_EQ(node->m_SurfaceLevelText, "13.125");
    EXPECT_EQ(node->m_BaseFlow, 0.3f);
}

TEST_F(UndoHistoryTest, DataChangedInsideASubDialogIsUndoneWhenTheCopyWasTakenBeforeIt)
{
    Node* node = AddNode("N1", 10, 10);
    node->m_BaseFlow = 0.1f;
    // The node dialog's base-flow dialog writes the flow before the dialog is closed with OK and
    // the step recorded: the copy is taken when the edit begins.
    std::unique_ptr<cadshape> before = CUndoHistory::SaveElementData(node);
    node->m_BaseFlow = 0.9f;
    node->m_SurfaceLevelText = "7.5";
    m_History.RecordDataChange(node, std::move(before));

    m_History.Undo();
    EXPECT_EQ(node->m_BaseFlow, 0.1f);
    EXPECT_EQ(node->m_SurfaceLevelText, "");
}

TEST_F(UndoHistoryTest, ANodeWhoseHydrographTheDialogChangedIsUndoneToTheHydrographBefore)
{
    Node* node = AddNode("N1", 10, 10);
    node->m_InflowHydrograph.m_Pattern = {0.1f, 0.2f};
    // The inflow hydrograph dialog writes into the node while the node dialog is still open; the
    // node's own values are left as they were.
    m_Scripted.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData& data) {
        auto& nodeData = static_cast<CNodeDlgData&>(data);
        nodeData.m_Node->m_InflowHydrograph.m_Pattern = {0.5f, 0.7f, 0.4f};
        nodeData.m_DataChanged = 1;
        return IDOK;
    });
    ASSERT_TRUE(node->EditData(nullptr));
    ASSERT_EQ(m_History.m_Kind[0], CUndoHistory::kEditData);

    m_History.Undo();
    EXPECT_EQ(node->m_InflowHydrograph.m_Pattern, (std::vector<float>{0.1f, 0.2f}));
    m_History.Redo();
    EXPECT_EQ(node->m_InflowHydrograph.m_Pattern, (std::vector<float>{0.5f, 0.7f, 0.4f}));
}

TEST_F(UndoHistoryTest, CannotUndoAtIndex49EvenWithAStepThere)
{
    Node* node = AddNode("N1", 10, 10);
    for (int i = 0; i < CUndoHistory::kStepCount; ++i) m_History.RecordStep(node, CUndoHistory::kMove);
    for (int i = 0; i < 49; ++i) {
        ASSERT_TRUE(m_History.CanUndo());
        m_History.Undo();
    }
    EXPECT_EQ(m_History.m_Current, 49);
    EXPECT_EQ(m_History.m_Kind[49], CUndoHistory::kMove);
    EXPECT_FALSE(m_History.CanUndo());
    // Undo refused leaves the index where it is.
    EXPECT_EQ(m_History.Undo(), 49);
    EXPECT_EQ(m_History.m_Current, 49);
}

TEST_F(UndoHistoryTest, AHeadwallDataChangeKeepsNoCopyAndItsUndoChangesNothing)
{
    auto* headwall = new CHeadwall();
    headwall->m_EntryLossCoefficient = "0.5";
    m_List.AddShape(headwall);
    m_History.RecordStep(headwall, CUndoHistory::kEditData);
    EXPECT_EQ(m_History.m_Kind[0], CUndoHistory::kEditData);
    EXPECT_EQ(m_History.m_SavedCopy[0], nullptr);
    headwall->m_EntryLossCoefficient = "0.7";
    m_History.Undo();
    EXPECT_EQ(headwall->m_EntryLossCoefficient, "0.7");
}

TEST_F(UndoHistoryTest, UndoingAZoomKeepsTheHistoryItApplies)
{
    // The view zoomed by 2 from scroll (10, 20) about the point (300, 400): the node went from
    // (100, 50) to (200, 100). Undo zooms by 1 / 2 = 0.5 back to (100, 50) and scrolls to (10, 20).
    Node* node = AddNode("N1", 200, 100);
    m_History.RecordStep(nullptr, CUndoHistory::kZoom, 2.0, 10, 20, 300, 400);

    m_History.Undo();
    EXPECT_DOUBLE_EQ(node->m_X, 100.0);
    EXPECT_DOUBLE_EQ(node->m_Y, 50.0);
    EXPECT_EQ(m_Access.m_ScrolledTo.x, 10);
    EXPECT_EQ(m_Access.m_ScrolledTo.y, 20);
    // The zoom asked the view to discard the history; the step being applied is still there, ready
    // to zoom by its inverse with the positions exchanged.
    EXPECT_GE(m_Access.m_UndoDiscarded, 1);
    EXPECT_EQ(m_History.m_Kind[0], CUndoHistory::kZoom);
    EXPECT_EQ(m_History.m_Current, 1);
    EXPECT_DOUBLE_EQ(m_History.m_Zoom[0], 0.5);
    EXPECT_EQ(m_History.m_ScrollX[0], 300);
    EXPECT_EQ(m_History.m_ScrollY[0], 400);
    EXPECT_EQ(m_History.m_AltScrollX[0], 10);
    EXPECT_EQ(m_History.m_AltScrollY[0], 20);
    // A zoom the history does not apply still empties it.
    double factor = 2.0;
    m_List.ZoomBy(nullptr, nullptr, factor, 1);
    EXPECT_EQ(m_History.m_Kind[0], 0);
}

TEST_F(UndoHistoryTest, UndoOfADrawnNodeLeavesNoLinkEndingOnIt)
{
    Node* a = AddNode("A", 10, 10);
    Node* b = AddNode("B", 60, 10);
    m_History.RecordStep(b, CUndoHistory::kDraw);
    CPipe* pipe = AddPipe("P1", a, b);
    m_List.BuildTopology(0);
    ASSERT_EQ(b->m_IncomingLinks.GetCount(), 1);

    m_History.Undo();
    EXPECT_FALSE(InNetwork(b));
    // The pipe's end lies on B's old place, but B is gone: nothing attaches the pipe to it.
    EXPECT_EQ(pipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(pipe->m_DataComplete, 0);
    EXPECT_EQ(a->m_OutgoingLink, pipe);

    // The history destroys B when the step goes; the network never reaches it again.
    m_History.Clear();
    EXPECT_EQ(m_List.BuildTopology(0), 1);
    EXPECT_EQ(pipe->m_DownstreamNode, nullptr);
}

TEST_F(UndoHistoryTest, RedoOfADrawnNodeTakesBackTheLinksNearIt)
{
    Node* a = AddNode("A", 10, 10);
    Node* b = AddNode("B", 60, 10);
    m_History.RecordStep(b, CUndoHistory::kDraw);
    CPipe* pipe = AddPipe("P1", a, b);
    m_List.BuildTopology(0);
    m_History.Undo();
    m_History.Redo();
    EXPECT_TRUE(InNetwork(b));
    EXPECT_EQ(pipe->m_DownstreamNode, b);
    EXPECT_EQ(b->m_IncomingLinks.GetCount(), 1);
}

TEST_F(UndoHistoryTest, AnElementRecordedTwiceIsDeletedOnce)
{
    int destroyed = 0;
    auto* node = new CountedNode(&destroyed);
    m_List.AddShape(node);
    DeleteAndRecord(node);
    // A second deletion step of the same element (the history already owns it).
    m_History.RecordStep(node, CUndoHistory::kDelete);
    m_History.Clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(UndoHistoryTest, AnElementDestroyedOutsideTheHistoryLeavesNoStepAndNoReference)
{
    // A pipe from N to M was moved, then N was moved; then N is destroyed by an area deletion.
    Node* n = AddNode("N", 10, 10);
    Node* m = AddNode("M", 60, 10);
    CPipe* pipe = AddPipe("P1", n, m);
    m_History.RecordStep(pipe, CUndoHistory::kMove);
    m_History.RecordStep(n, CUndoHistory::kMove);
    ASSERT_EQ(static_cast<CConveyance*>(m_History.m_SavedCopy[1])->m_UpstreamNode, n);

    m_History.ForgetElement(n);
    m_List.DisconnectElement(n);
    m_List.RemoveShape(n);
    delete n;

    // The pipe's step moved up to slot 0 and its copy no longer names the node.
    EXPECT_EQ(m_History.m_Element[0], pipe);
    EXPECT_EQ(m_History.m_Kind[1], 0);
    EXPECT_EQ(static_cast<CConveyance*>(m_History.m_SavedCopy[0])->m_UpstreamNode, nullptr);
    m_History.Undo();
    EXPECT_EQ(pipe->m_UpstreamNode, nullptr);
    EXPECT_EQ(pipe->m_DownstreamNode, m);
}

TEST_F(UndoHistoryTest, ForgettingAnElementKeepsTheNextUndoOnItsStep)
{
    Node* a = AddNode("A", 10, 10);
    Node* b = AddNode("B", 60, 10);
    Node* c = AddNode("C", 110, 10);
    for (Node* node : {a, b, c}) m_History.RecordStep(node, CUndoHistory::kMove);
    m_History.Undo();  // c's step undone: the next undo is b's (slot 1)
    m_History.ForgetElement(c);
    EXPECT_EQ(m_History.m_Current, 0);
    EXPECT_EQ(m_History.m_Element[0], b);
    EXPECT_EQ(m_History.m_Element[1], a);
    m_History.ForgetElement(a);
    EXPECT_EQ(m_History.m_Current, 0);
    EXPECT_TRUE(m_History.CanUndo());
    EXPECT_EQ(m_History.m_Kind[1], 0);
}

TEST_F(UndoHistoryTest, UndoOfAMoveWithItsAttachmentsTakesThemBack)
{
    // N at (100, 100) with a pipe to M at (200, 100) and a sub-catchment at (109, 92). Moved with its
    // attachments by (30, 40): the pipe's start to (130, 140) and its mid point by (15, 20) to
    // (165, 120); the sub-catchment to (139, 132). Undo takes all of them back.
    Node* n = AddNode("N", 100, 100);
    Node* m = AddNode("M", 200, 100);
    CPipe* pipe = AddPipe("P1", n, m);
    auto* catchment = new CCatchment();
    catchment->m_X = 109;
    catchment->m_Y = 92;
    catchment->m_Node = n;
    n->m_Catchment = catchment;
    m_List.AddShape(catchment);
    m_List.BuildTopology(0);

    m_History.RecordStep(n, CUndoHistory::kMove);
    m_History.MarkMoveWithAttachments();
    n->m_X += 30;
    n->m_Y += 40;
    MoveNodeAttachments(*n, 30, 40);
    ASSERT_DOUBLE_EQ(pipe->m_StartX, 130.0);
    ASSERT_DOUBLE_EQ(pipe->m_X, 165.0);
    ASSERT_DOUBLE_EQ(catchment->m_Y, 132.0);

    m_History.Undo();
    EXPECT_DOUBLE_EQ(n->m_X, 100.0);
    EXPECT_DOUBLE_EQ(pipe->m_StartX, 100.0);
    EXPECT_DOUBLE_EQ(pipe->m_StartY, 100.0);
    EXPECT_DOUBLE_EQ(pipe->m_X, 150.0);
    EXPECT_DOUBLE_EQ(pipe->m_Y, 100.0);
    EXPECT_DOUBLE_EQ(catchment->m_X, 109.0);
    EXPECT_DOUBLE_EQ(catchment->m_Y, 92.0);
    EXPECT_EQ(pipe->m_UpstreamNode, n);
    EXPECT_EQ(catchment->m_Node, n);
    EXPECT_EQ(n->m_OutgoingLink, pipe);

    m_History.Redo();
    EXPECT_DOUBLE_EQ(n->m_X, 130.0);
    EXPECT_DOUBLE_EQ(pipe->m_StartY, 140.0);
    EXPECT_EQ(pipe->m_UpstreamNode, n);
}

TEST_F(UndoHistoryTest, AppliedElementStepsLetTheViewForgetTheElementAndDiscardResults)
{
    Node* node = AddNode("N1", 10, 10);
    node->m_Selected = 1;
    m_History.RecordStep(node, CUndoHistory::kMove);
    g_ResultsAvailable = 1;
    m_History.Undo();
    EXPECT_EQ(node->m_Selected, 0);
    EXPECT_FALSE(m_Access.m_Forgotten.empty());
    EXPECT_EQ(m_Access.m_Forgotten.back(), node);
    EXPECT_EQ(m_Access.m_ResultsDiscarded, 1);
    EXPECT_GE(m_Access.m_Redraws, 1);
}

TEST_F(UndoHistoryTest, EmptyingTheProjectNetworkEmptiesTheHistoryFirst)
{
    int destroyed = 0;
    shapelist* previous = g_ShapeList;
    g_ShapeList = &m_List;
    auto* node = new CountedNode(&destroyed);
    m_List.AddShape(node);
    Node* kept = AddNode("N2", 10, 10);
    m_History.RecordStep(kept, CUndoHistory::kMove);
    DeleteAndRecord(node);
    m_List.DeleteAll(nullptr);
    g_ShapeList = previous;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(m_History.m_Kind[0], 0);
    EXPECT_FALSE(m_History.CanUndo());
}

} // namespace
