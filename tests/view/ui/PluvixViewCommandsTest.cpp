// The plan view's element commands offscreen: the right button opens the context menu of the element
// under it (or Customise Text on a label, or the Paste popup), Copy and Paste Shape, Delete, Reverse
// Direction, Edit Data while the element's dialog is missing, Find and Find ?????, and the three
// small dialogs of the view (Find, Customise Text, Measuring Length) with a screenshot of each.

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/Pipe.h"
#include "model/ElementCommands.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "structures/Culvert.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/ui/CustomiseTextDlg.h"
#include "view/ui/FindDlg.h"
#include "view/ui/LineMeasuringDlg.h"
#include "view/ui/PluvixView.h"
#include "view/ui/PrintDialogs.h"
#include "view/ui/GeneratedProject.h"
#include "view/ui/PlanEditingFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

// Exercises the plan view's commands on a real document, frame and view, while dialogs, message
// boxes and help pages are answered by scripted services. A typical test puts elements into
// g_ShapeList, reaches a command by a right click and the popup's action, or directly through
// RunCommand, and then checks the elements, the document's modified flag and the messages
// recorded. The popup commands work on g_ContextElement and paste works on g_CopiedElement, so
// some tests set these globals themselves in place of a click. Scripted answers and dialog
// handlers have to be in place before the command that needs them, because the command runs to its
// end inside the call. The last tests show the small dialogs on their own and start a design run.
class PluvixViewCommandsTest : public PlanEditingTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use the view and m_Document.
        PlanEditingTest::SetUp();
        View().OnInitialUpdate();
        // A drawing larger than the window, so that Find can scroll.
        m_Document->m_DrawingSize = CSize(4000, 3000);
        View().SetScrollSizes(m_Document->m_DrawingSize);
        // With the scroll at (0, 0) a position in the viewport is also a position on the drawing,
        // which lets the tests click at an element's own coordinates.
        View().ScrollToPosition(CPoint(0, 0));
        // Cleared after the setting up, so that a flag found set later comes from what the test
        // itself did.
        m_Document->SetModifiedFlag(false);
        g_ProceduresVersion = 2020.061;
        // Individual storms: context-menu resource 122.
        g_EnsembleMode = 0;
    }
    void TearDown() override
    {
        // The frame takes the view with it, and the view can hold a pointer to an element in
        // m_pSelected. Destroying it before the list is emptied means it never outlives the
        // element it points to.
        m_Frame.reset();
        if (g_ShapeList) g_ShapeList->DeleteAll(nullptr);
        PlanEditingTest::TearDown();
    }

    // Gives a new element its name and position, adds it to the plan and returns the same pointer
    // for the test to use. The test must not delete it, as TearDown empties the list. The label is
    // drawn at the position plus the offset: for an element at (300, 300) it starts at (360, 220),
    // well away from clicks a few pixels from the element. A test about labels sets the offsets
    // again afterwards.
    template <class T>
    T* Place(T* element, const std::string& name, double x, double y)
    {
        element->SetName(name);
        element->m_X = x;
        element->m_Y = y;
        // Labels out of the way of the clicks.
        element->m_LabelOffsetX = 60;
        element->m_LabelOffsetY = -80;
        g_ShapeList->AddShape(element);
        return element;
    }

    // Joins two nodes that already have their positions: the ends are copied from them and the
    // centre is the midpoint, so nodes at (200, 300) and (600, 300) give a pipe centred on (400,
    // 300), where the tests click. Only the pipe's side of the connection is filled in here. A
    // test that reads a node's m_OutgoingLink calls BuildTopology first.
    CPipe* PipeBetween(Node* up, Node* down, const std::string& name)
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
        pipe->m_LabelOffsetX = 60;
        pipe->m_LabelOffsetY = -80;
        g_ShapeList->AddShape(pipe);
        return pipe;
    }

    // The command ids of the context menu shown, separators as 0.
    std::vector<int> MenuIds()
    {
        std::vector<int> ids;
        QMenu* menu = View().ContextMenu();
        // Without a menu the list is empty, so a comparison with the expected ids fails in the
        // ordinary way instead of following a null pointer.
        if (!menu) return ids;
        for (QAction* action : menu->actions()) ids.push_back(action->isSeparator() ? 0 : action->property("commandId").toInt());
        return ids;
    }
    // Finds an action by its object name, which is the command id in decimal. The result is null
    // both when no menu was opened and when the menu lacks the command, so a test that triggers
    // the action straight away relies on the menu having been opened with that command in it.
    QAction* MenuAction(int id)
    {
        QMenu* menu = View().ContextMenu();
        return menu ? menu->findChild<QAction*>(QString::number(id)) : nullptr;
    }
    // The event is sent to the viewport, the child widget that receives a scroll area's mouse
    // events. x and y are viewport pixels and match drawing coordinates only while the view is not
    // scrolled.
    void RightClick(int x, int y) { QTest::mouseClick(View().viewport(), Qt::RightButton, Qt::NoModifier, QPoint(x, y)); }
    void SaveMenuScreenshot(const std::string& name)
    {
        // With no menu open nothing is saved and the test does not fail.
        if (QMenu* menu = View().ContextMenu()) menu->grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
    }

};

TEST_F(PluvixViewCommandsTest, RightClickNearAPitOpensTheNodePopup)
{
    // The pit at (300, 300), the click at (310, 310): squared distance 200, beyond the 100 of a
    // direct node pick but within the 350 of any element.
    auto* pit = Place(new CPit(), "Pit A", 300, 300);
    RightClick(310, 310);
    ASSERT_NE(View().ContextMenu(), nullptr);
    EXPECT_EQ(View().ContextMenu()->objectName(), "ContextMenu122_1");
    EXPECT_EQ(g_ContextElement, pit);
    // Individual storms and no results: Copy Peak HGLs kept, the peak HGL chart removed.
    EXPECT_EQ(MenuIds(), (std::vector<int>{32838, 32923, 0, 32847, 0, 32837, 32875, 33023, 0, 33052, 0, kIdPrintoutDetail}));
    EXPECT_TRUE(MenuAction(kIdEditDataNode)->isEnabled());
    EXPECT_TRUE(MenuAction(kIdDeleteNode)->isEnabled());
    EXPECT_FALSE(MenuAction(kIdViewHglGraphs)->isEnabled());
    SaveMenuScreenshot("context-menu-node.png");
}

// Every element's popup ends with Printout Level of Detail: the dialog, filled with the element's
// two printout fields, gives them back on OK; the change marks the project modified.
TEST_F(PluvixViewCommandsTest, PrintoutLevelOfDetailFromTheContextMenu)
{
    auto* pit = Place(new CPit(), "Pit A", 300, 300);
    Place(new Node(), "N1", 600, 300);
    RegisterPrintDialogs();
    // The second click is 2 x 2 + 2 x 2 = 8 from the plain node, inside its limit of 10, so both
    // kinds of element are shown to offer the command.
    for (const QPoint click : {QPoint(310, 310), QPoint(602, 302)}) {
        RightClick(click.x(), click.y());
        ASSERT_NE(MenuAction(kIdPrintoutDetail), nullptr);
        EXPECT_EQ("Printout Level of Detail", MenuAction(kIdPrintoutDetail)->text().toStdString());
        EXPECT_TRUE(MenuAction(kIdPrintoutDetail)->isEnabled());
    }
    // The loop ended on N1. Clicking the pit again makes it the element that the command will
    // change.
    RightClick(310, 310);
    // Has to be arranged before the trigger below, which does not return until the modal dialog
    // closes. The function runs while the dialog is open and must close it, here with the button
    // named "1", the id of OK. The other controls are found by their ids in the same way.
    WhenModalOpens([](QDialog* dialog) {
        EXPECT_EQ("Printout Level of Detail", dialog->windowTitle().toStdString());
        EXPECT_TRUE(dialog->findChild<QAbstractButton*>("1196")->isChecked());
        EXPECT_EQ("2", dialog->findChild<QLineEdit*>("102")->text().toStdString());
        dialog->findChild<QAbstractButton*>("134")->click();
        auto* level = dialog->findChild<QLineEdit*>("102");
        level->setFocus();
        // Selecting the old text makes the typed 4 replace the 2 instead of being added to it.
        level->selectAll();
        QTest::keyClicks(level, "4");
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("1"), Qt::LeftButton);
    });
    MenuAction(kIdPrintoutDetail)->trigger();
    EXPECT_EQ(1, pit->m_OwnPrintoutLevel);
    EXPECT_EQ(4, pit->m_PrintoutLevel);
    EXPECT_TRUE(m_Document->IsModified());
}

// Nothing has been copied in this test, so a click that misses leaves no menu at all. After a
// copy, a click on empty ground opens the Paste popup instead, as CopyAndPasteTwiceAtOnePoint
// shows.
TEST_F(PluvixViewCommandsTest, RightClickFarFromAPlainNodeOpensNothingWithoutACopy)
{
    // A plain node counts as near only within 10: (3, 3) away is 18.
    Place(new Node(), "N1", 300, 300);
    RightClick(303, 303);
    EXPECT_EQ(View().ContextMenu(), nullptr);
    RightClick(302, 301);  // 5
    ASSERT_NE(View().ContextMenu(), nullptr);
    EXPECT_EQ(View().ContextMenu()->objectName(), "ContextMenu122_1");
}

TEST_F(PluvixViewCommandsTest, RightClickOnALabelOpensCustomiseText)
{
    g_NodeLabelMode = 0;  // the name
    auto* node = Place(new Node(), "N1", 300, 300);
    // Replaces the offsets from Place to bring the label next to the node. The click at (307, 307)
    // is then 7 x 7 + 7 x 7 = 98 from the node, beyond the 10 that counts as near a plain node,
    // but inside the label, so the label takes the click.
    node->m_LabelOffsetX = 4;
    node->m_LabelOffsetY = 4;
    // Inside the label's box, which starts at (304, 304).
    RightClick(307, 307);
    const std::vector<std::string> run = m_Scripted.Dialogs().DialogsRun();
    // Stops the test here when no dialog ran, because back() on an empty vector is undefined.
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.back(), "CCustomiseTextDlg");
    EXPECT_EQ(View().ContextMenu(), nullptr);
}

TEST_F(PluvixViewCommandsTest, CopyAndPasteTwiceAtOnePoint)
{
    auto* pit = Place(new CPit(), "Pit A", 300, 300);
    RightClick(305, 305);
    MenuAction(kIdCopyShape)->trigger();
    // Copying stores a pointer to the element itself. The duplicate comes into being at the paste,
    // so the count of elements does not change until then.
    EXPECT_EQ(g_CopiedElement, pit);

    // Nothing near (700, 500): the Paste popup; its paste puts the copy's position on the click.
    // Pasted twice from that click.
    RightClick(700, 500);
    ASSERT_NE(View().ContextMenu(), nullptr);
    EXPECT_EQ(View().ContextMenu()->objectName(), "ContextMenu122_5");
    EXPECT_EQ(MenuIds(), std::vector<int>{kIdPasteShape});
    MenuAction(kIdPasteShape)->trigger();
    // There is no new click in between: the second paste uses the position of the same right
    // click, so both copies end at (700, 500).
    MenuAction(kIdPasteShape)->trigger();
    EXPECT_EQ(g_ShapeList->CountElements(), 3);
    // New elements go to the head of the list, so it runs from the second copy to the first and
    // then to the pit.
    cadshape* second = g_ShapeList->GetHead();
    cadshape* first = second->m_Next;
    EXPECT_DOUBLE_EQ(first->m_X, 700.0);
    EXPECT_DOUBLE_EQ(first->m_Y, 500.0);
    EXPECT_DOUBLE_EQ(second->m_X, 700.0);
    EXPECT_DOUBLE_EQ(second->m_Y, 500.0);
    // Elements are looked up by name, so a copy has to get a name of its own even when the same
    // element is pasted twice.
    EXPECT_NE(first->GetName(), second->GetName());
    EXPECT_EQ(View().m_PastePoint.x, -1);
    EXPECT_TRUE(m_Document->IsModified());
    // A pasted pit keeps its data: the network is as complete as before.
    EXPECT_EQ(first->m_DataComplete, pit->m_DataComplete);
    SaveMenuScreenshot("context-menu-paste.png");
}

// A complete project opens ready to run; a pipe pasted away from every node is not connected, and the
// runs need it complete first.
TEST_F(PluvixViewCommandsTest, PastedPipeLeavesTheNetworkIncomplete)
{
    OpenGeneratedProject(*m_Document, View(), m_Data.File("complete.pvx"), true);
    // Checked before the paste, so that the command found disabled at the end is known to be the
    // effect of the paste.
    ASSERT_TRUE(View().GetCommandState(kIdAnalyseMajorLite).enabled);
    g_CopiedElement = g_ShapeList->FindByName("P1", kKindPipe);
    ASSERT_NE(g_CopiedElement, nullptr);
    // Stands in for the mouse: paste takes its position from the point of the last right click.
    // The copied element is likewise set directly above.
    View().m_RightClickPoint = CPoint(400, 600);
    View().RunCommand(kIdPasteShape);
    EXPECT_EQ(g_ShapeList->CountElements(), 10);
    // The view's summary flag falls to 0 with one incomplete element, and the analysis command is
    // disabled with it.
    EXPECT_EQ(View().m_AllDataComplete, 0);
    EXPECT_FALSE(View().GetCommandState(kIdAnalyseMajorLite).enabled);
}

TEST_F(PluvixViewCommandsTest, CulvertsAreNotCopied)
{
    Place(new CCulvert(), "Cul1", 300, 300);
    RightClick(302, 302);
    // The command is offered for a culvert but refuses when it is chosen: it gives a message and
    // leaves g_CopiedElement null, so there is nothing to paste.
    ASSERT_NE(MenuAction(kIdCopyShape), nullptr);
    MenuAction(kIdCopyShape)->trigger();
    EXPECT_EQ(g_CopiedElement, nullptr);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "You cannot create new culverts.  Please draw a headwall with an outgoing pipe and overflow route instead.");
}

TEST_F(PluvixViewCommandsTest, DeletingTheLastElementResetsTheProceduresVersion)
{
    // An older version than the one SetUp gives, so that the reset caused by emptying the plan can
    // be seen.
    g_ProceduresVersion = 2018.04;
    auto* node = Place(new Node(), "N1", 300, 300);
    RightClick(301, 301);
    MenuAction(kIdDeleteNode)->trigger();
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    EXPECT_DOUBLE_EQ(g_ProceduresVersion, 2020.061);
    EXPECT_TRUE(m_Document->IsModified());
    // An element that has left the plan must not stay selected or remain the target of the popup
    // commands, or a later command would act on something no longer drawn.
    EXPECT_EQ(View().m_pSelected, nullptr);
    EXPECT_EQ(g_ContextElement, nullptr);
    (void)node;  // the undo history owns it now
}

TEST_F(PluvixViewCommandsTest, DeleteKeyNeedsASelection)
{
    auto* node = Place(new Node(), "N1", 300, 300);
    Place(new Node(), "N2", 500, 300);
    EXPECT_FALSE(View().GetCommandState(kIdDeleteShape).enabled);
    // With nothing selected the command is refused as well as shown disabled: RunCommand returns
    // false and both nodes stay.
    EXPECT_FALSE(View().RunCommand(kIdDeleteShape));
    EXPECT_EQ(g_ShapeList->CountElements(), 2);
    View().m_pSelected = node;
    EXPECT_TRUE(View().GetCommandState(kIdDeleteShape).enabled);
    EXPECT_TRUE(View().RunCommand(kIdDeleteShape));
    EXPECT_EQ(g_ShapeList->CountElements(), 1);
    EXPECT_DOUBLE_EQ(g_ProceduresVersion, 2020.061);
}

TEST_F(PluvixViewCommandsTest, ReverseDirectionRebuildsTopologyMarksModifiedAndClearsResults)
{
    auto* a = Place(new Node(), "A", 200, 300);
    auto* b = Place(new Node(), "B", 600, 300);
    CPipe* pipe = PipeBetween(a, b, "P1");
    // Fills in the nodes' links from the pipe's two ends. The check that follows makes sure a
    // really has the outgoing link before the reversal moves it to b.
    g_ShapeList->BuildTopology(0);
    ASSERT_EQ(a->m_OutgoingLink, pipe);
    // Pretends that a run has been made, so that the clearing of its results can be seen.
    g_ResultsAvailable = 1;

    RightClick(400, 302);
    ASSERT_NE(View().ContextMenu(), nullptr);
    EXPECT_EQ(View().ContextMenu()->objectName(), "ContextMenu122_0");
    MenuAction(kIdReverseDirection)->trigger();
    EXPECT_EQ(pipe->m_UpstreamNode, b);
    EXPECT_EQ(pipe->m_DownstreamNode, a);
    // The drawn ends change places together with the nodes: the start goes from 200 to 600 and the
    // end from 600 to 200.
    EXPECT_DOUBLE_EQ(pipe->m_StartX, 600.0);
    EXPECT_DOUBLE_EQ(pipe->m_EndX, 200.0);
    // These links belong to the nodes, not to the pipe, so they are right only if the topology was
    // rebuilt after the exchange.
    EXPECT_EQ(b->m_OutgoingLink, pipe);
    EXPECT_EQ(a->m_OutgoingLink, nullptr);
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(g_ResultsAvailable, 0);
}

TEST_F(PluvixViewCommandsTest, ReverseDirectionThenUndoRestoresTheProjectByteForByte)
{
    // Drawn as a person draws it: the two nodes first (each an outlet, with its outlet levels, until
    // the pipe joins them), then the pipe.
    auto* a = Place(new Node(), "A", 200, 300);
    auto* b = Place(new Node(), "B", 600, 300);
    g_ShapeList->BuildTopology(0);
    PipeBetween(a, b, "P1");
    g_ShapeList->BuildTopology(0);
    const std::string before = m_Data.File("before.pvx");
    const std::string after = m_Data.File("after.pvx");
    // The reversal discards the results, and with them the run log (a new project holds the empty
    // log's rich-text frame): the project compared starts without one.
    View().ClearResults();
    ASSERT_TRUE(m_Document->OnSaveDocument(before));

    RightClick(400, 302);
    MenuAction(kIdReverseDirection)->trigger();
    EXPECT_EQ(m_Frame->FindCommand(kIdUndo)->text(), "&Undo Edit Data");
    ASSERT_TRUE(View().RunCommand(kIdUndo));
    ASSERT_TRUE(m_Document->OnSaveDocument(after));
    std::vector<std::uint8_t> first, second;
    ASSERT_TRUE(ReadWholeFile(before, first));
    ASSERT_TRUE(ReadWholeFile(after, second));
    // Comparing the saved files covers everything a project stores, including the nodes' outlet
    // data, without naming the fields one by one.
    EXPECT_EQ(first, second);

    // Redo reverses the pipe again.
    ASSERT_TRUE(View().RunCommand(kIdRedo));
    // The pipe is looked up again by name. The cast is sound because P1 is the pipe's name and no
    // other element here has it. Comparing with b relies on undo and redo keeping the same node
    // objects.
    auto* pipe = static_cast<CPipe*>(g_ShapeList->FindByName("P1"));
    EXPECT_EQ(pipe->m_UpstreamNode, b);
}

TEST_F(PluvixViewCommandsTest, DeletionFromTheContextMenuIsUndone)
{
    Place(new Node(), "N1", 300, 300);
    RightClick(301, 301);
    MenuAction(kIdDeleteNode)->trigger();
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    EXPECT_EQ(m_Frame->FindCommand(kIdUndo)->text(), "&Undo Delete");
    ASSERT_TRUE(View().RunCommand(kIdUndo));
    // The count shows that one element came back and the lookup by name shows that it is the
    // deleted one.
    EXPECT_EQ(g_ShapeList->CountElements(), 1);
    EXPECT_NE(g_ShapeList->FindByName("N1"), nullptr);
}

TEST_F(PluvixViewCommandsTest, EditDataSaysWhichDialogIsMissing)
{
    auto* a = Place(new Node(), "A", 200, 300);
    auto* b = Place(new Node(), "B", 600, 300);
    PipeBetween(a, b, "P1");
    // Edit Data works on the context element, so setting it directly replaces the right click. No
    // handler is registered for the dialog, which leads to the message naming it.
    g_ContextElement = g_ShapeList->FindByName("P1");
    View().RunCommand(kIdEditDataLink);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "The CPipeDlg dialog is not available yet.");
    EXPECT_FALSE(m_Document->IsModified());

    // A weir asks for its dialog by name.
    auto* weir = new CWeir();
    weir->m_UpstreamNode = a;
    weir->m_DownstreamNode = b;
    g_ShapeList->AddShape(weir);
    g_ContextElement = weir;
    // Emptied so that the message read next can only come from the weir.
    m_Scripted.Messages().Clear();
    View().RunCommand(kIdEditDataLink);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "The CWeirDlg dialog is not available yet.");

    // A weir without its upstream node refuses with its own message and nothing more.
    weir->m_UpstreamNode = nullptr;
    m_Scripted.Messages().Clear();
    View().RunCommand(kIdEditDataLink);
    // The whole list is compared, not just the last message: the missing node must stop the
    // command before it asks for the dialog, so no second message may follow.
    EXPECT_EQ(m_Scripted.Messages().Texts(),
              std::vector<std::string>{"Please draw an upstream node before specifying data for this weir."});
}

TEST_F(PluvixViewCommandsTest, EditDataThatChangesMarksModifiedClearsResultsAndWritesTheBackup)
{
    auto* a = Place(new Node(), "A", 200, 300);
    auto* b = Place(new Node(), "B", 600, 300);
    auto* weir = new CWeir();
    weir->m_UpstreamNode = a;
    weir->m_DownstreamNode = b;
    g_ShapeList->AddShape(weir);
    // Plays the person who changes something and chooses OK. The data arrives as the base type,
    // and the cast must match the type that belongs to the dialog's name.
    m_Scripted.Dialogs().RegisterDialog("CWeirDlg", [](CDialogData& data) {
        static_cast<CWeirDlgData&>(data).m_Changed = 1;
        return IDOK;
    });
    g_ResultsAvailable = 1;
    g_ContextElement = weir;
    // A known starting value, so that the check below can tell that the edit moved the time of the
    // last backup forward.
    View().m_LastBackupTime = -121.0;
    View().RunCommand(kIdEditDataLink);
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(g_ResultsAvailable, 0);
    EXPECT_GT(View().m_LastBackupTime, -121.0);  // the first successful edit always writes the backup
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

TEST_F(PluvixViewCommandsTest, FindScrollsTheNamedElementToTheTopLeft)
{
    Place(new CPit(), "PIT1", 1000, 800);
    m_Scripted.Dialogs().RegisterDialog("CFindDlg", [](CDialogData& data) {
        // Written in lower case while the element is PIT1: the search does not distinguish
        // capitals.
        static_cast<CFindData&>(data).m_Label = "pit1";
        return IDOK;
    });
    EXPECT_TRUE(View().RunCommand(kIdFind));
    // (1000 - 30, 800 - 30).
    EXPECT_EQ(View().GetScrollPosition().x, 970);
    EXPECT_EQ(View().GetScrollPosition().y, 770);

    // Registering the same dialog name again replaces the earlier answer.
    m_Scripted.Dialogs().RegisterDialog("CFindDlg", [](CDialogData& data) {
        static_cast<CFindData&>(data).m_Label = "Pit9";
        return IDOK;
    });
    View().RunCommand(kIdFind);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Pit9 not found.");
    EXPECT_EQ(m_Scripted.Messages().Last().caption, "Error");
    // The style also carries the buttons, so the mask picks out the icon before comparing.
    EXPECT_EQ(m_Scripted.Messages().Last().style & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    // A search that finds nothing leaves the view where the successful one put it.
    EXPECT_EQ(View().GetScrollPosition().x, 970);
    EXPECT_EQ(m_Frame->FindCommand(kIdFind)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
}

TEST_F(PluvixViewCommandsTest, FindIncompleteSelectsAndTellsWhenOffTheDrawing)
{
    auto* node = Place(new Node(), "N1", 1500, 1200);
    node->m_DataComplete = 0;
    // This pipe has no nodes, so its ends and its centre, halfway between 100 and 300, are written
    // by hand instead of with PipeBetween.
    auto* pipe = new CPipe();
    pipe->SetName("P1");
    pipe->m_TypeIndex = 0;
    pipe->m_StartX = 100;
    pipe->m_EndX = 300;
    pipe->m_StartY = pipe->m_EndY = 200;
    pipe->m_X = 200;
    pipe->m_Y = 200;
    pipe->m_DataComplete = 0;
    g_ShapeList->AddShape(pipe);
    // The command's state follows flags that are worked out here. Changing m_DataComplete on an
    // element does not refresh them, so this call comes before the state is read.
    View().UpdateDataCompleteFlags(0);
    EXPECT_TRUE(View().GetCommandState(kIdFindIncomplete).enabled);

    View().RunCommand(kIdFindIncomplete);
    // Both elements are incomplete and the node is the one chosen. Its scroll position is 1500 -
    // 30 = 1470, the same margin that Find leaves.
    EXPECT_EQ(View().m_pSelected, node);
    EXPECT_EQ(View().GetScrollPosition().x, 1470);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);

    // Only the typed pipe is left incomplete: it is found.
    node->m_DataComplete = 1;
    View().RunCommand(kIdFindIncomplete);
    EXPECT_EQ(View().m_pSelected, pipe);

    // An element beyond the drawing's edge cannot be scrolled into view.
    node->m_DataComplete = 0;
    // The drawing is 4000 wide, so no scroll position can show an element at 9000, and the command
    // gives a message.
    node->m_X = 9000;
    View().RunCommand(kIdFindIncomplete);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "There is a node with incomplete data that is off the drawing area.  Please choose View/Trim Drawing Edges. If the "
              "problem is still not obvious, click anywhere and try Edit/Find???? again.");

    // Everything complete: nothing happens and the command is disabled.
    node->m_DataComplete = 1;
    pipe->m_DataComplete = 1;
    View().UpdateDataCompleteFlags(0);
    EXPECT_FALSE(View().GetCommandState(kIdFindIncomplete).enabled);
}

TEST_F(PluvixViewCommandsTest, StraightLineChoiceIsCheckedAndTurnsOver)
{
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    for (auto [x, y] : {std::pair{200.0, 300.0}, std::pair{400.0, 300.0}, std::pair{400.0, 500.0}}) route->AppendVertex(x, y);
    // The middle vertex has to be found first, because the next line takes the route's direction
    // from the segment there.
    route->FindMiddleVertex();
    route->SetDirectionFromSegment(route->GetMiddleVertex());
    route->m_LengthMeasureMode = 0;
    route->m_LabelOffsetX = 60;
    route->m_LabelOffsetY = -80;
    g_ShapeList->AddShape(route);
    // The click is one pixel from the second leg, which runs from (400, 300) down to (400, 500),
    // so it picks the route by its line.
    RightClick(401, 400);
    ASSERT_NE(MenuAction(kIdStraightLineFloodMapping), nullptr);
    EXPECT_TRUE(MenuAction(kIdStraightLineFloodMapping)->isCheckable());
    EXPECT_FALSE(MenuAction(kIdStraightLineFloodMapping)->isChecked());
    EXPECT_FALSE(MenuAction(kIdReverseDirection)->isEnabled());
    MenuAction(kIdStraightLineFloodMapping)->trigger();
    EXPECT_EQ(route->m_LengthMeasureMode, 1);
    EXPECT_TRUE(m_Document->IsModified());
    SaveMenuScreenshot("context-menu-overflow-route.png");
}

TEST_F(PluvixViewCommandsTest, CustomiseTextStoresTheSevenChoices)
{
    m_Scripted.Dialogs().RegisterDialog("CCustomiseTextDlg", [](CDialogData& data) {
        auto& values = static_cast<CCustomiseTextData&>(data);
        EXPECT_EQ(values.m_PipeLabel, 1);  // a new project shows mode 1 everywhere
        EXPECT_EQ(values.m_NodeLabel, 1);
        values.m_OverflowRouteLabel = 4;
        values.m_NodeLabel = 5;
        values.m_HideZeroFlows = 1;
        return IDOK;
    });
    View().RunCommand(kIdCustomiseText);
    EXPECT_EQ(g_OverflowRouteLabelMode, 4);
    EXPECT_EQ(g_NodeLabelMode, 5);
    EXPECT_EQ(g_HideZeroFlows, 1);
    m_Scripted.Dialogs().RegisterDialog("CCustomiseTextDlg", [](CDialogData& data) {
        static_cast<CCustomiseTextData&>(data).m_PipeLabel = 8;
        // The changed value goes back together with Cancel and must be ignored, so the pipe mode
        // stays at 1.
        return IDCANCEL;
    });
    View().RunCommand(kIdCustomiseText);
    EXPECT_EQ(g_PipeLabelMode, 1);
}

TEST_F(PluvixViewCommandsTest, ProjectCommandsAreConnectedAndFollowTheirRules)
{
    m_Scripted.Dialogs().RegisterDialog("CJobDescriptionDlg", [](CDialogData& data) {
        static_cast<CJobDescriptionData&>(data).m_Comments = "New description";
        return IDOK;
    });
    EXPECT_TRUE(View().RunCommand(kIdProjectDescription));
    EXPECT_EQ(m_Document->m_JobDescription, "New description");
    // No background: both background commands disabled.
    View().UpdateCommands();
    // An action shows its command's state as of the last UpdateCommands, so the call above must
    // come before these checks.
    EXPECT_FALSE(m_Frame->FindCommand(kIdToggleBackground)->isEnabled());
    EXPECT_FALSE(m_Frame->FindCommand(kIdBackgroundColour)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdProjectDescription)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdDefaultDataBase)->isEnabled());
    EXPECT_TRUE(m_Frame->FindCommand(kIdHydrologicalModels)->isEnabled());
}

// ----- The dialogs themselves

TEST_F(PluvixViewCommandsTest, FindDialogReturnsTheTypedLabel)
{
    CFindDlg dialog("");
    // show() does not block as running the dialog modally would, so the test can type into it and
    // read it directly.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Find a System Component");
    auto* edit = dialog.findChild<QLineEdit*>("143");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "Pit7");
    EXPECT_EQ(dialog.Label(), "Pit7");
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/find-dialog.png"));
}

TEST_F(PluvixViewCommandsTest, CustomiseTextDialogGivesTheIndexOfTheChosenButton)
{
    CCustomiseTextData data;
    CCustomiseTextDlg dialog(data);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Customise Drawing Text ");
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/customise-text-dialog.png"));
    // "Max width of flow" stores 4, "Nothing" 3; "Nothing" of the nodes 2; "Minimum cover depth" of
    // the pipes 7.
    const struct {
        const char* button;
        // A pointer to member lets one loop check a different field for each row. A button's name
        // is its group's id and its index in the group, so 1179_4 must store 4 in the field of
        // that group. The second row then chooses 1179_3 in the same group, and the 3 must replace
        // the 4.
        int CCustomiseTextData::*field;
        int expected;
    } cases[] = {{"1179_4", &CCustomiseTextData::m_OverflowRouteLabel, 4},
                 {"1179_3", &CCustomiseTextData::m_OverflowRouteLabel, 3},
                 {"1158_2", &CCustomiseTextData::m_NodeLabel, 2},
                 {"1152_7", &CCustomiseTextData::m_PipeLabel, 7},
                 {"1160_5", &CCustomiseTextData::m_ChannelLabel, 5},
                 {"1165_3", &CCustomiseTextData::m_IrregularLabel, 3},
                 {"1169_0", &CCustomiseTextData::m_CatchmentLabel, 0}};
    for (const auto& c : cases) {
        auto* button = dialog.findChild<QAbstractButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        EXPECT_EQ(dialog.Values().*(c.field), c.expected) << c.button;
    }
    dialog.findChild<QAbstractButton*>("1175")->click();
    EXPECT_EQ(dialog.Values().m_HideZeroFlows, 1);
    // Help opens its page.
    dialog.findChild<QAbstractButton*>("9")->click();
    ASSERT_FALSE(m_Scripted.Help().Pages().empty());
    EXPECT_EQ(m_Scripted.Help().Pages().back(), "Customise text DB.htm");
}

TEST_F(PluvixViewCommandsTest, MeasuringDialogStaysOpenUntilAButtonIsChosen)
{
    CLineMeasuringDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Measuring Length");
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/measuring-length-dialog.png"));
    dialog.findChild<QAbstractButton*>("1")->click();
    // OK without a choice is refused with a message and the dialog stays open. It closes as
    // accepted only after one of the two buttons has been chosen.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Please select either the straight line button or the polyline button.");
    dialog.findChild<QAbstractButton*>("1496")->click();
    // The numbering runs against the ids: 1496, the polyline, gives 1, and 1495, the straight
    // line, gives 0.
    EXPECT_EQ(dialog.Choice(), 1);
    dialog.findChild<QAbstractButton*>("1495")->click();
    EXPECT_EQ(dialog.Choice(), 0);
    dialog.findChild<QAbstractButton*>("1")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PluvixViewCommandsTest, MeasuringDialogGivesTheRouteItsPolylineLength)
{
    // Vertices (0,0) (30,0) (30,40) at scale factor 1: the polyline 30 + 40 = 70, the straight line
    // sqrt(30^2 + 40^2) = 50.
    RegisterLineMeasuringDialog();
    // A local route that is never added to the list, so it ends with the test and needs no
    // clearing up.
    COverflowRoute route;
    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{30.0, 0.0}, std::pair{30.0, 40.0}}) route.AppendVertex(x, y);
    for (auto [button, length] : {std::pair{"1496", 70.0f}, std::pair{"1495", 50.0f}}) {
        // A plain copy, because a C++17 lambda cannot capture a name from a structured binding.
        const char* choice = button;
        // Queued before the measuring starts. MeasureDrawnLength opens the dialog and waits in its
        // event loop, and that loop runs this function, which chooses the button and then OK.
        // Without it the call would never return.
        QTimer::singleShot(0, [choice] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // The fixture's own frame is also a top-level window, so the dialog is recognised
                // by its name and by being visible.
                if (window->objectName() != "CLineMeasuringDlg" || !window->isVisible()) continue;
                window->findChild<QAbstractButton*>(choice)->click();
                window->findChild<QAbstractButton*>("1")->click();
            }
        });
        route.MeasureDrawnLength(1.0, true);
        EXPECT_FLOAT_EQ(route.m_Length, length) << button;
    }
}

} // namespace

namespace {

// Run / Design runs the design of pits and pipes: it asks whether to go on, and with the old pit data
// base whether to import a new one; answered No there, the network is left as it was.
TEST_F(PluvixViewCommandsTest, RunDesignStartsTheDesignOfPitsAndPipes)
{
    auto* up = Place(new Node(), "N1", 100, 100);
    auto* down = Place(new Node(), "N2", 300, 100);
    CPipe* pipe = PipeBetween(up, down, "P1");
    // A recognisable size that must still be there after the import is declined.
    pipe->m_SizeIndex = 2;
    // Marks the pit data as the old format, which brings up the second question.
    g_PitDataFormat = 0;
    g_MinorStorms[0] = 0;
    g_MajorStorms[0] = 0;
    // The answers are used in the order of the questions: Yes to going on with the design, then No
    // to importing a new data base.
    m_Scripted.Messages().QueueAnswer(IDYES);
    m_Scripted.Messages().QueueAnswer(IDNO);
    ASSERT_TRUE(View().RunCommand(kIdDesign));
    const std::vector<std::string> texts = m_Scripted.Messages().Texts();
    // Stops here unless both questions were asked, since the texts are read by index below.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Doing a design run will change pipe and pit sizes.  The old sizes will be lost.  Do you want "
                        "to proceed?");
    // Only the first 46 characters are compared, up to the Y that begins the second sentence.
    EXPECT_EQ(texts[1].substr(0, 46), "This file uses an old pit data base format.  Y");
    EXPECT_EQ(pipe->m_SizeIndex, 2);
    EXPECT_TRUE(m_Document->IsModified());  // the design's procedures are in force

    // Answered No at once: nothing changes.
    m_Document->SetModifiedFlag(false);
    m_Scripted.Messages().QueueAnswer(IDNO);
    ASSERT_TRUE(View().RunCommand(kIdDesign));
    // The messages were not cleared in between, so the two from the first run and the one just
    // refused make 3. The import question is not asked again.
    EXPECT_EQ(m_Scripted.Messages().Count(), 3);
    EXPECT_FALSE(m_Document->IsModified());
}

} // namespace
