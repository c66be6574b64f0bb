// Editing the plan in a frame, offscreen: Undo and Redo with their menu texts and enabling.

#include "PlanEditingFixture.h"

namespace {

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

} // namespace
