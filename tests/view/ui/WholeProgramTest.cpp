// The program as a person uses it, offscreen: a project written and opened through the File menu,
// elements picked with the mouse and deleted with the Delete key, the undo keys, a run from the Run
// menu with its storm box, zooms that keep the labels where they belong, a design's results without
// levels and printing without a printer. Screenshots are left in the test-output folder.

#include "view/ui/WholeProgramFixture.h"

#include "analysis/RunDriver.h"
#include "platform/Files.h"
#include "platform/qt/PrinterService.h"
#include "rainfall/StormDialogData.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/TraceFrame.h"
#include "view/ui/ZoomDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <fstream>
#include <sstream>

namespace {

// The tool-bar button of a command.
QToolButton* ToolButton(int id)
{
    QAction* action = nullptr;
    for (QAction* a : g_ToolBar->actions())
        if (a->property("commandId").toInt() == id) action = a;
    return action ? qobject_cast<QToolButton*>(g_ToolBar->widgetForAction(action)) : nullptr;
}

// Pixels darker than mid grey in a rectangle of the image.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

} // namespace

// A pit picked with the mouse is deleted by the Delete key: the menus and the tool bar follow the
// selection as it changes, not only when a menu opens. The undo keys take the deletion back and
// forth through the plan's own Undo and Redo, which are on the tool bar.
TEST_F(WholeProgramTest, TheDeleteAndUndoKeysActOnWhatTheMousePicked)
{
    OpenSmallProject();
    ASSERT_FALSE(Command(kIdDeleteShape)->isEnabled());
    ASSERT_NE(ToolButton(kIdUndo), nullptr);
    ASSERT_NE(ToolButton(kIdRedo), nullptr);
    EXPECT_FALSE(ToolButton(kIdUndo)->isEnabled());

    cadshape* pit = Element("Pit2");
    ASSERT_NE(pit, nullptr);
    Click(ClientOf(pit->m_X, pit->m_Y));
    ASSERT_EQ(View().m_pSelected, pit);
    SaveScreenshot("whole-program-pit-selected.png");
    Key(Qt::Key_Delete);
    EXPECT_EQ(Element("Pit2"), nullptr);
    EXPECT_EQ(g_ShapeList->CountElements(), 10);
    // The tool bar offers the undo of the deletion at once.
    EXPECT_TRUE(ToolButton(kIdUndo)->isEnabled());
    EXPECT_EQ(Frame().FindCommand(kIdUndo)->text().toStdString(), "&Undo Delete");
    SaveScreenshot("whole-program-pit-deleted.png");

    // Each key, in turn: the pit comes back and goes again.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool pitThere;
    } keys[] = {
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_Y, Qt::ControlModifier, false},
        {Qt::Key_Backspace, Qt::AltModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        Key(k.key, k.modifiers);
        EXPECT_EQ(Element("Pit2") != nullptr, k.pitThere);
        EXPECT_EQ(g_ShapeList->CountElements(), k.pitThere ? 11 : 10);
    }
    EXPECT_TRUE(ToolButton(kIdUndo)->isEnabled());
    EXPECT_FALSE(ToolButton(kIdRedo)->isEnabled());
}

// After a run of two storms from the Run menu the storm box shows at the top left, with the two
// storms and the worst case, instead of the caption box; choosing a storm there puts its results on
// the plan. The caption (for ensemble results) names the basic model the run used.
TEST_F(WholeProgramTest, AfterARunTheStormBoxChoosesTheStormThePlanShows)
{
    OpenSmallProject();
    ConfirmOutletData();
    Choose(kIdAnalyseMajorBasic);
    ASSERT_TRUE(g_ResultsAvailable) << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
    QApplication::processEvents();
    SaveScreenshot("whole-program-after-run.png");

    QComboBox* box = View().ResultsStormBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->pos(), QPoint(0, 0));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0).toStdString(), "100 year 5 minutes");
    EXPECT_EQ(box->itemText(1).toStdString(), "100 year 10 minutes");
    EXPECT_EQ(box->itemText(2).toStdString(), "Worst case major storm");
    EXPECT_EQ(box->currentIndex(), 2);
    // One or the other: the caption box stays hidden while the storm box shows.
    QLabel* caption = View().ResultsCaptionBox();
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(caption->text().toStdString(), "Worst case major storm\nusing Basic hydraulic model.");
    ASSERT_FALSE(m_Scripted.Progress().StatusTexts().empty());
    EXPECT_EQ(m_Scripted.Progress().StatusTexts().back(), "Results of Basic Hydraulic Analysis (superseded)");

    // The label of a pit shows its peak level ("%.2f") of the storm chosen.
    auto* pit = dynamic_cast<Node*>(Element("Pit1"));
    ASSERT_NE(pit, nullptr);
    ASSERT_EQ(pit->m_HighestLevelPerStorm.size(), 3u);
    auto labelOf = [](cadshape* e) {
        std::string line1, line2;
        COLORREF colour = 0;
        e->GetLabelText(line1, line2, colour);
        return line1;
    };
    EXPECT_EQ(labelOf(pit), Format("%.2f", pit->m_HighestLevelPerStorm[2]));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_EQ(g_DisplayedStormIndex, 0);
    EXPECT_EQ(labelOf(pit), Format("%.2f", pit->m_HighestLevelPerStorm[0]));
    // The keys belong to the plan again.
    EXPECT_FALSE(box->hasFocus());
    SaveScreenshot("whole-program-first-storm.png");

    // Results discarded by an edit: neither box shows.
    Click(ClientOf(pit->m_X, pit->m_Y));
    Key(Qt::Key_Delete);
    EXPECT_FALSE(g_ResultsAvailable);
    QApplication::processEvents();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(caption->isVisible());
}

// Zooms rescale the drawing: the overflow route's label and arrow follow its polyline to the
// middle of its middle segment, and a horizontal pipe's label keeps below its line however the zoom
// puts the line between whole units.
TEST_F(WholeProgramTest, LabelsStayWithTheirLinesThroughZooms)
{
    OpenSmallProject();
    auto* route = dynamic_cast<COverflowRoute*>(Element("OF1"));
    auto* pipe = dynamic_cast<CPipe*>(Element("P1"));
    auto* imported = dynamic_cast<CPipe*>(Element("P2"));
    ASSERT_NE(route, nullptr);
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(imported, nullptr);
    // Both labels stand 3 units below their (horizontal) lines.
    ASSERT_EQ(CPoint(pipe->m_LabelOffsetX, pipe->m_LabelOffsetY), CPoint(0, 3));
    ASSERT_EQ(CPoint(route->m_LabelOffsetX, route->m_LabelOffsetY), CPoint(0, 3));

    m_Scripted.Dialogs().RegisterDialog("CZoomDlg", [](CDialogData& data) {
        static_cast<CZoomData&>(data).m_Factor = 1.333;
        return IDOK;
    });
    const struct {
        const char* what;
        std::function<void()> zoom;
        const char* screenshot;
    } zooms[] = {
        {"zoom extents", [this] { Choose(kIdZoomExtents); }, "whole-program-zoom-extents.png"},
        {"zoom factor 1.333",
         [this] {
             Choose(kIdZoomFactor);
             Click(QPoint(300, 200));
         },
         "whole-program-zoom-factor.png"},
    };
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.what);
        z.zoom();
        QApplication::processEvents();
        const QImage plan = Plan()->grab().toImage();
        SaveScreenshot(z.screenshot);
        const CPoint scroll = View().GetScrollPosition();

        // The route's middle segment: three segments, so from its second vertex to its third
        // (vertices from the downstream end); both lie on the horizontal stretch of the route.
        const PolyPoint* second = route->GetFirstVertex()->m_Next;
        const PolyPoint* third = second->m_Next;
        ASSERT_DOUBLE_EQ(second->m_Y, third->m_Y);
        const double mx = (second->m_X + third->m_X) / 2 - scroll.x;
        const double my = second->m_Y - scroll.y;
        // The label "OF1" starts at the middle, 3 units below the line: its text lies in a box of
        // about 20 by 10 below and right of that point, clear of the dotted line itself.
        EXPECT_GT(DarkPixels(plan, QRect(static_cast<int>(mx) + 1, static_cast<int>(my) + 5, 20, 10)), 10);
        // The arrow: two strokes of 8 units from the middle, 30 degrees either side of the line,
        // back towards the upstream end (the left here): one above the line, one below.
        EXPECT_GT(DarkPixels(plan, QRect(static_cast<int>(mx) - 7, static_cast<int>(my) - 4, 6, 3)), 1);

        // The pipes' lines are unbroken where their labels stand: 3 units below P1's, and P2's
        // label (an imported pipe's) starting on its line.
        for (const CPipe* p : {pipe, imported}) {
            SCOPED_TRACE(p->GetName());
            const int lineY = static_cast<int>(p->m_StartY + 0.5) - scroll.y;
            const int labelX = static_cast<int>(p->m_X + p->m_LabelOffsetX + 0.5) - scroll.x;
            int broken = 0;
            for (int x = labelX; x < labelX + 12; ++x)
                if (qGray(plan.pixel(x, lineY)) >= 64) ++broken;
            EXPECT_EQ(broken, 0) << "y " << lineY;
        }
    }
    // The factor left the pipes between whole units, where rounding and truncation part.
    EXPECT_NE(pipe->m_StartY, static_cast<int>(pipe->m_StartY));
}

// A design run (as the harness runs it) leaves the flows of its storms as results but computes no
// water level: the project saved with those results and opened again shows no levels on the pits'
// labels, not the 0.00 of a level never computed.
TEST_F(WholeProgramTest, TheResultsOfADesignShowNoLevels)
{
    OpenSmallProject();
    ConfirmOutletData();
    for (int i = 0; i < 5; ++i) m_Scripted.Messages().QueueAnswer(IDYES);
    {
        CRunDriver driver(&Document());
        driver.OnRunDesign();
        ASSERT_TRUE(driver.m_DesignCompleted);
    }
    m_Scripted.Messages().Clear();
    ASSERT_TRUE(g_ResultsAvailable);
    // Saved with its results.
    m_Scripted.Dialogs().RegisterDialog("CSaveResultsDlg", [](CDialogData&) { return 1; });
    Choose(kIdFileSave);
    const std::string path = Document().GetPathName();
    m_Scripted.Files().QueuePath(path);
    Choose(kIdFileOpen);
    ASSERT_TRUE(g_ResultsAvailable);
    SaveScreenshot("whole-program-design-results.png");
    for (const char* name : {"Pit1", "Pit2", "Pit3", "Out"}) {
        SCOPED_TRACE(name);
        cadshape* node = Element(name);
        ASSERT_NE(node, nullptr);
        std::string line1 = "x", line2 = "x";
        COLORREF colour = 0;
        node->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, "");
        EXPECT_EQ(line2, "");
    }
    // The pipes show the design flows.
    std::string line1, line2;
    COLORREF colour = 0;
    Element("P1")->GetLabelText(line1, line2, colour);
    EXPECT_FALSE(line1.empty());
}

// Without any printer, File / Print Diagram prints to a PDF file the person chooses, through the
// same "Print" dialog, and says where the file went; so does a graph window's Print.
TEST_F(WholeProgramTest, WithoutAPrinterPrintsGoToAPdfFile)
{
    CNoPrinters noPrinters;
    CPrinterService* previous = InstallPrinterService(&noPrinters);
    OpenSmallProject();
    View().TakeDefaultPrinter();
    ASSERT_TRUE(View().m_PrinterDevice.empty());
    const std::size_t asked = m_Scripted.Files().Requests().size();

    std::string caption;
    m_Scripted.Dialogs().RegisterDialog("CPrnFontDlg", [&caption](CDialogData& data) {
        caption = static_cast<CPrnFontData&>(data).m_Caption;
        return IDOK;
    });
    const std::string diagram = TestOutputDir() + "/whole-program-diagram.pdf";
    std::remove(diagram.c_str());
    m_Scripted.Files().QueuePath(diagram);
    // Were the person asked to choose a default printer, as when some printer exists, No.
    m_Scripted.Messages().QueueAnswer(IDNO);
    g_PrintAsRaster = 1;
    g_PrintCurrentWindowOnly = 0;
    Choose(kIdFilePrint);
    ASSERT_EQ(m_Scripted.Files().Requests().size(), asked + 1);
    const FileChoice choice = m_Scripted.Files().Requests().back();
    EXPECT_FALSE(choice.open);
    EXPECT_EQ(choice.filter, "PDF Files (*.pdf)|*.pdf||");
    EXPECT_EQ(choice.initialPath, "small.pdf");
    EXPECT_EQ(caption, "Printing to PDF on " + diagram);
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "There is no printer on this computer.  The diagram was printed to the PDF file " + diagram + ".");
    std::ifstream pdf(diagram, std::ios::binary);
    std::stringstream bytes;
    bytes << pdf.rdbuf();
    EXPECT_EQ(bytes.str().rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.str().find("/Type /Page"), std::string::npos);

    // Cancelling the file choice prints nothing and asks nothing more; the next print asks again.
    m_Scripted.Messages().Clear();
    m_Scripted.Files().QueueCancel();
    Choose(kIdFilePrint);
    EXPECT_EQ(m_Scripted.Files().Requests().size(), asked + 2);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);

    // A graph window's Print.
    const std::string graph = TestOutputDir() + "/whole-program-graph.pdf";
    std::remove(graph.c_str());
    ResultChart chart;
    chart.windowTitle = "P1 Hydrograph";
    chart.xTitle = "Time (mins)";
    chart.yTitle = "Flow rate (cu.m/s)";
    chart.x = {0.0f, 5.0f, 10.0f};
    chart.y1 = {0.0f, 0.2f, 0.1f};
    View().OpenResultChart(&View(), chart);
    CTraceFrame* frame = nullptr;
    for (CTraceFrame* open : g_TraceFrames)
        if (open) frame = open;
    ASSERT_NE(frame, nullptr);
    m_Scripted.Files().QueuePath(graph);
    frame->FindCommand(kIdGraphPrint)->trigger();
    EXPECT_EQ(m_Scripted.Files().Requests().back().initialPath, "P1 Hydrograph.pdf");
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "There is no printer on this computer.  The graph was printed to the PDF file " + graph + ".");
    EXPECT_TRUE(CanOpenForReading(graph));
    CloseAllTraceFrames();
    InstallPrinterService(previous);
}

// The status bar names the model of the results the plan shows, whether the storms ran one after
// the other (a run of one storm) or side by side: a full unsteady run after a lite run does not go on
// saying "Lite".
TEST_F(WholeProgramTest, TheStatusBarNamesTheModelOfEveryRun)
{
    OpenSmallProject();
    ConfirmOutletData();
    auto chooseStorms = [this](int command, std::vector<int> positions) {
        m_Scripted.Dialogs().RegisterDialog("CSelectStormsDialog", [positions](CDialogData& base) {
            auto& data = dynamic_cast<CSelectStormsData&>(base);
            std::fill(std::begin(data.m_Positions), std::end(data.m_Positions), -1);
            std::copy(positions.begin(), positions.end(), data.m_Positions);
            data.m_Choice = 1;
            data.m_Changed = 1;
            return IDOK;
        });
        Choose(command);
    };
    // The standard storms: the 5-year storms first, then the 100-year ones, shortest first.
    const struct {
        int selectCommand;
        std::vector<int> storms;
        int runCommand;
        const char* status;
    } runs[] = {
        {kIdSelectMajorStorms, {8}, kIdAnalyseMajorLite, "Results of Lite Hydraulic Analysis for major storms"},
        {kIdSelectMajorStorms, {8}, kIdAnalyseMajorFull, "Results of Full Unsteady Hydraulic Analysis for major storms"},
        {kIdSelectMinorStorms, {0}, kIdAnalyseMinorLite, "Results of Lite Hydraulic Analysis for minor storms"},
        {kIdSelectMinorStorms, {0}, kIdAnalyseMinorFull, "Results of Full Unsteady Hydraulic Anaysis for minor storms"},
        {kIdSelectMinorStorms, {0, 1}, kIdAnalyseMinorLite, "Results of Lite Hydraulic Analysis for minor storms"},
        {kIdSelectMinorStorms, {0, 1}, kIdAnalyseMinorFull, "Results of Full Unsteady Hydraulic Anaysis for minor storms"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.status + std::string(", storms ") + std::to_string(run.storms.size()));
        chooseStorms(run.selectCommand, run.storms);
        Choose(run.runCommand);
        ASSERT_TRUE(g_ResultsAvailable) << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
        QApplication::processEvents();
        ASSERT_FALSE(m_Scripted.Progress().StatusTexts().empty());
        EXPECT_EQ(m_Scripted.Progress().StatusTexts().back(), run.status);
    }
}
