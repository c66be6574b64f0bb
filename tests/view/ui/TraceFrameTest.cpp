// The graph windows of the plan view: the twelve slots and the reuse of the oldest window, their
// placement, their menu (copy numbers, volume, print, close), the two dialogs they open, the graph
// commands of the context menu, and screenshots of a water-level graph with its level lines and of
// an inflow/outflow hydrograph.

#include "PlanViewFixture.h"
#include "TextBoxDC.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/ReportVolume.h"
#include "view/ui/TraceFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>

#include <memory>

namespace {

// The curve rises to half the peak at 5 minutes, reaches it at 10 and is down to a quarter at 15,
// so a peak of 2 gives 0, 1, 2, 0.5, 0. The volume, clipboard text and axis ranges expected below
// are worked out from this shape. The second curve, the level lines and the note stay at their
// defaults.
ResultChart FlowChart(const std::string& title, float peak)
{
    ResultChart chart;
    chart.x = {0, 5, 10, 15, 20};
    chart.y1 = {0, peak / 2, peak, peak / 4, 0};
    chart.xTitle = "Time (mins)";
    chart.yTitle = "Flow rate (cu.m/s)";
    chart.windowTitle = title;
    return chart;
}

// The graph drawn on an image of the size as the window's client area (or, printer, as a page of
// that size) draws it, with where each of its texts went.
std::unique_ptr<CTextBoxDC> DrawnWithTextBoxes(const CTraceGraph& graph, QSize size, int mode = kGraphOnScreen,
                                               double textScale = 1.0)
{
    auto dc = std::make_unique<CTextBoxDC>(size.width(), size.height());
    // The pointers that Find returns point into the device context's own list, so callers must
    // keep the returned object alive, and draw nothing more on it, while they use them.
    graph.DrawGraph(dc.get(), mode, textScale);
    return dc;
}

// A section with two low parts (bed 8.0 at 2 m and at 6 m, 8.5 at 8 m) under a peak water level of 9.0.
void ShapeTwoLowParts(CCrossSection& section)
{
    // The ridge of 9.5 at 4 m stands above the water level of 9.0 and splits the water in two: by
    // straight lines between the points it reaches from 1.0 to 3.33 m and from 4.67 to 8.67 m. The
    // lower rise to 8.5 at 8 m stays under water and makes no third part.
    section.SetPoints({0, 2, 4, 6, 8, 10}, {10, 8, 9.5f, 8, 8.5f, 10});
    section.m_PeakWaterLevel = 9.0f;
}

// Describes a recorded text for a failure message; null is allowed, so that a text that was never
// drawn can be reported too.
std::string BoxText(const CTextBoxDC::DrawnText* text)
{
    if (!text) return "(not drawn)";
    const QRect& b = text->box;
    // QRect's right and bottom are the last pixels inside the box, so a box 10 pixels wide that
    // starts at 0 is reported as 0 to 9.
    return "\"" + text->text + "\" at " + std::to_string(b.left()) + "," + std::to_string(b.top()) + " to " +
           std::to_string(b.right()) + "," + std::to_string(b.bottom());
}

class TraceFrameTest : public PlanViewFixture {
protected:
    void TearDown() override
    {
        // The open windows are held in globals, so one left open would be counted by the next
        // test. They are closed, and the events this posts delivered, before the base fixture
        // takes down the view they were opened from.
        CloseAllTraceFrames();
        QApplication::processEvents();
        PlanViewFixture::TearDown();
    }
    // Opens the chart through the view and returns the window that shows it, or null when no
    // window is open.
    CTraceFrame* Open(const ResultChart& chart)
    {
        View().OpenResultChart(&View(), chart);
        QApplication::processEvents();
        CTraceFrame* newest = nullptr;
        // The slot does not tell which window is newest, because slots are reused: the thirteenth
        // graph sits in slot 0. The highest creation number does.
        for (CTraceFrame* frame : g_TraceFrames)
            if (frame && (!newest || frame->m_CreationNumber > newest->m_CreationNumber)) newest = frame;
        return newest;
    }
    // The chart of the section at 25.0 m on channel "Ch1", opened as after a run of one storm that
    // peaked at 0.5 m³/s in the channel.
    CTraceFrame* OpenCrossSectionAfterOneStorm(CCrossSection& section, CIrregularChannel& channel)
    {
        channel.SetName("Ch1");
        float peaks[1] = {0.5f};
        // The channel is handed a bare pointer to a local array of one peak, which fits the result
        // count of 1. The chart has to be opened while this array exists.
        channel.m_PeakFlow = peaks;
        channel.m_ResultCount = 1;
        g_ResultsAvailable = 1;
        g_RunStormCount = 1;
        View().ShowCrossSectionChart(section, "25.0", channel);
        QApplication::processEvents();
        // The channel outlives this call but the array does not, so the pointer is taken back
        // before returning. The globals go back to "no results" so that later steps do not see a
        // run.
        channel.m_PeakFlow = nullptr;
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        // Slot 0 holds the new window only if none was open before, so a test must call this ahead
        // of opening other charts. The result may be null and callers check it.
        return g_TraceFrames[0];
    }
    void Save(QWidget& widget, const std::string& name)
    {
        widget.grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
    }
};

TEST_F(TraceFrameTest, TheThirteenthGraphReusesTheOldestWindow)
{
    // The first chart carries a level line, a reference line and a note, which the later charts
    // lack, so that anything left behind in the reused window can be noticed.
    ResultChart first = FlowChart("Graph 1", 2.0f);
    first.yTitle = "HGL (m)";
    first.levelLines.push_back({50.0f, "Surface Level", 1});
    first.referenceLines.push_back({0, 1, 20, 1, RGB(255, 0, 0), 1, 2});
    first.hasReferenceLines = true;
    first.note = "Vmax = 1.00 m/s";
    CTraceFrame* oldest = Open(first);
    ASSERT_NE(oldest, nullptr);
    // The level line at 50 lifts the axis far above the curve's peak of 2. If it survived the
    // reuse, the maximum of 3 expected further down would be wrong.
    EXPECT_FLOAT_EQ(oldest->m_YMax, 50.0f);
    // Eleven more graphs fill the remaining slots in order, which is why slot i must hold creation
    // number i + 1.
    for (int i = 2; i <= 12; ++i) Open(FlowChart("Graph " + std::to_string(i), 1.0f));
    EXPECT_EQ(g_TraceFrameCount, 12);
    for (int i = 0; i < kTraceFrameSlots; ++i) {
        ASSERT_NE(g_TraceFrames[i], nullptr);
        EXPECT_EQ(g_TraceFrames[i]->m_CreationNumber, i + 1);
    }
    EXPECT_EQ(FindOldestTraceFrame(), oldest);

    CTraceFrame* reused = Open(FlowChart("Graph 13", 3.0f));
    // Reuse means the same window object in the same slot, with the count still at 12. It gets the
    // new number 13, though, so it is now the newest rather than the oldest.
    EXPECT_EQ(reused, oldest);
    EXPECT_EQ(g_TraceFrames[0], oldest);
    EXPECT_EQ(g_TraceFrameCount, 12);
    EXPECT_EQ(reused->m_CreationNumber, 13);
    EXPECT_EQ(reused->windowTitle().toStdString(), "Graph 13");
    EXPECT_EQ(reused->m_LevelCount, 0);
    EXPECT_TRUE(reused->m_Note.empty());
    // A reference line record with x1 below -9998 stands for no line; the first chart had put a
    // line starting at 0 here.
    EXPECT_LT(reused->m_ReferenceLines[0].x1, -9998.0f);
    // The flow alone (0..3 from the flow-rate seed 0; step 0.6 -> 0.5) sets the range.
    EXPECT_FLOAT_EQ(reused->m_YMin, 0.0f);
    EXPECT_FLOAT_EQ(reused->m_YMax, 3.0f);
    // With slot 0 renumbered to 13, the lowest number left is 2, in slot 1, so a fourteenth graph
    // would go there.
    EXPECT_EQ(FindOldestTraceFrame(), g_TraceFrames[1]);

    // Clearing the results closes every graph window.
    View().ClearResults();
    QApplication::processEvents();
    EXPECT_EQ(g_TraceFrameCount, 0);
    for (CTraceFrame* frame : g_TraceFrames) EXPECT_EQ(frame, nullptr);
}

TEST_F(TraceFrameTest, ANewWindowTakesTheFreedSlotTwentyPixelsLowerPerOpenWindow)
{
    const QPoint origin = View().mapToGlobal(QPoint(0, 0));
    // This is the view's right edge in screen coordinates, and the window's left is half of that,
    // not the middle of the view: with the view at 100 and 800 wide, the edge is 900 and the
    // window starts at 450, not 500.
    const int right = origin.x() + View().width();
    CTraceFrame* first = Open(FlowChart("A", 1.0f));
    EXPECT_EQ(first->geometry().top(), origin.y());
    EXPECT_EQ(first->geometry().left(), right / 2);
    CTraceFrame* second = Open(FlowChart("B", 1.0f));
    EXPECT_EQ(second->geometry().top(), origin.y() + 20);
    Open(FlowChart("C", 1.0f));
    // Closing the middle window separates the two rules: the next one takes the free slot 1, but
    // its offset comes from the two windows still open, 2 × 20 = 40 pixels, not from the slot's
    // number.
    second->CloseGraphWindow();
    QApplication::processEvents();
    EXPECT_EQ(g_TraceFrameCount, 2);
    EXPECT_EQ(g_TraceFrames[1], nullptr);
    CTraceFrame* fourth = Open(FlowChart("D", 1.0f));
    EXPECT_EQ(g_TraceFrames[1], fourth);
    EXPECT_EQ(fourth->geometry().top(), origin.y() + 40);
    EXPECT_EQ(g_TraceFrameCount, 3);

    // Close All Graphs from one window closes them all.
    fourth->FindCommand(kIdGraphCloseAll)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g_TraceFrameCount, 0);
    for (CTraceFrame* frame : g_TraceFrames) EXPECT_EQ(frame, nullptr);
}

TEST_F(TraceFrameTest, TheSystemCloseBoxClosesLikeFileClose)
{
    CTraceFrame* frame = Open(FlowChart("A", 1.0f));
    Open(FlowChart("B", 1.0f));
    // This goes through the widget's own close, not the menu command. The slot is emptied and the
    // count lowered just the same, and the second window does not move up into slot 0.
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(g_TraceFrameCount, 1);
    EXPECT_EQ(g_TraceFrames[0], nullptr);
}

TEST_F(TraceFrameTest, TheMenuCopiesTheNumbersAndReportsTheVolume)
{
    // A triangular hydrograph 0 -> 2 -> 0 m³/s over 10 minutes with a 0.5 m³/s shoulder each side
    // of the peak at 5 and 15 minutes: (0 + 1) / 2 × 300 + (1 + 2) / 2 × 300 + (2 + 0.5) / 2 × 300 +
    // (0.5 + 0) / 2 × 300 = 150 + 450 + 375 + 75 = 1050 m³.
    CTraceFrame* frame = Open(FlowChart("P1 Hydrograph - S1", 2.0f));
    frame->FindCommand(kIdGraphCopyNumbers)->trigger();
    // The first line is the window title and the second the headings, with the unit of the flow
    // axis over the values. The space before each tab and the CR LF line ends are part of the
    // expected format. A clipboard without text compares as empty and fails.
    EXPECT_EQ(m_Scripted.Clipboard().GetText().value_or(""),
              "P1 Hydrograph - S1\r\nTime\tcu.m/s\r\n0 \t0\n5 \t1\n10 \t2\n15 \t0.5\n20 \t0\n");

    // The starting words show whether the dialog was asked for at all: if it never ran, the first
    // line would still read "not run".
    std::string line1 = "not run", line2;
    m_Scripted.Dialogs().RegisterDialog("CReportVolume", [&](CDialogData& data) {
        auto& report = static_cast<CReportVolumeData&>(data);
        line1 = report.m_Line1;
        line2 = report.m_Line2;
        return IDOK;
    });
    QAction* volume = frame->FindCommand(kIdGraphVolume);
    EXPECT_TRUE(volume->isEnabled());
    volume->trigger();
    // The line is read straight after the trigger, so the command has to run the dialog before it
    // returns. The second line stays empty for a chart with a single curve.
    EXPECT_EQ(line1, "Total Volume = 1050.0 cu. m");
    EXPECT_EQ(line2, "");

    // The picture of the client area goes to the clipboard as an image of its size.
    frame->FindCommand(kIdGraphCopyPicture)->trigger();
    const QImage picture = QGuiApplication::clipboard()->image();
    EXPECT_EQ(picture.size(), frame->ClientArea()->size());

    // The values are the same as in the flow chart above; just the window title and the axis title
    // differ. The volume command is therefore switched off by what the titles say, not by the
    // numbers.
    ResultChart levels = FlowChart("Pit HGL  - S1", 2.0f);
    levels.yTitle = "HGL (m)";
    CTraceFrame* hgl = Open(levels);
    EXPECT_FALSE(hgl->FindCommand(kIdGraphVolume)->isEnabled());
}

TEST_F(TraceFrameTest, PrintingDrawsOnePageAfterThePrintingDialog)
{
    CTraceFrame* frame = Open(FlowChart("P1 Hydrograph - S1", 2.0f));
    std::string caption;
    // The handler reads this variable by reference, so changing it later turns the same registered
    // dialog from Cancel to OK.
    int answer = IDCANCEL;
    m_Scripted.Dialogs().RegisterDialog("CPrnFontDlg", [&](CDialogData& data) {
        auto& options = static_cast<CPrnFontData&>(data);
        caption = options.m_Caption;
        // This is checked in both runs: the 2.0 written during the cancelled run must not come
        // back as the starting scale of the next.
        EXPECT_FLOAT_EQ(options.m_FontScale, 1.0f);
        options.m_FontScale = 2.0f;
        return answer;
    });
    // Prints into a PDF file of the name; true when printed, with the page's orientation.
    auto printTo = [&](const std::string& path, QPageLayout::Orientation& orientation) {
        // A file left by an earlier run would make the check for the cancelled print fail, and
        // could let the check of the finished one pass without any printing.
        QFile::remove(QString::fromStdString(path));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        const bool printed = frame->PrintTo(printer);
        // A new QPrinter starts in portrait, so landscape can come only from PrintTo. The printer
        // is local and is gone before the caller looks at the file.
        orientation = printer.pageLayout().orientation();
        return printed;
    };
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    const std::string cancelled = TestOutputDir() + "/graph-print-cancelled.pdf";
    EXPECT_FALSE(printTo(cancelled, orientation));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(cancelled)));
    // The caption is filled in by the dialog handler, so this also shows that the cancelled print
    // did ask first. Only the beginning is compared, as the rest may differ between machines.
    EXPECT_EQ(caption.rfind("Printing to ", 0), 0u);

    answer = IDOK;
    const std::string path = TestOutputDir() + "/graph-print.pdf";
    EXPECT_TRUE(printTo(path, orientation));
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    // The size is a rough lower bound that tells a drawn page from an empty file, not an exact
    // expectation.
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 1000);
}

TEST_F(TraceFrameTest, TheGraphCommandOfTheContextMenuOpensAWindowPerStorm)
{
    g_EnsembleMode = 0;
    // The vector owns the storms while the global list holds bare pointers to them, so the list
    // must be emptied before the vector goes out of scope.
    std::vector<std::unique_ptr<CStorm>> storms;
    for (const char* name : {"5 min burst", "10 min burst"}) {
        auto storm = std::make_unique<CStorm>();
        storm->m_Name = name;
        storm->m_ComputationStep = 1.0f;
        // The index is taken before the storm joins the vector, which gives 0 and 1 in the order
        // of the list.
        storm->m_RunIndex = static_cast<int>(storms.size());
        g_RunStorms.AddTail(storm.get());
        storms.push_back(std::move(storm));
    }
    g_RunStormCount = 2;
    // One step count per storm, each equal to the length of the series built below.
    g_StepCounts = {4, 4};
    Node node;
    node.SetName("Junction 7");
    for (int k = 0; k < 2; ++k) {
        float* levels = NewResultSeries(4);
        // The rise per step differs between the storms, so the last values are 20.3 for the first
        // and 20.0 + 0.1 × 3 × 2 = 20.6 for the second. Finding 20.6 in the second window shows
        // that it took its own storm's series.
        for (int i = 0; i < 4; ++i) levels[i] = 20.0f + 0.1f * static_cast<float>(i * (k + 1));
        node.m_LevelSeriesPerStorm.AddTail(levels);
    }
    // The command acts on the element the context menu was opened for. It is a local node here, so
    // the global is cleared before the test ends.
    g_ContextElement = &node;
    EXPECT_TRUE(View().RunCommand(kIdViewHglGraphs));
    QApplication::processEvents();
    EXPECT_EQ(g_TraceFrameCount, 2);
    ASSERT_NE(g_TraceFrames[1], nullptr);
    EXPECT_EQ(g_TraceFrames[0]->windowTitle().toStdString(), "Junction 7 HGL  - 5 min burst");
    EXPECT_EQ(g_TraceFrames[1]->windowTitle().toStdString(), "Junction 7 HGL  - 10 min burst");
    EXPECT_FLOAT_EQ(g_TraceFrames[1]->m_Y1[3], 20.6f);
    g_ContextElement = nullptr;
    CloseAllTraceFrames();
    QApplication::processEvents();
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
    g_StepCounts.clear();
}

TEST_F(TraceFrameTest, ScreenshotsOfAWaterLevelGraphWithLevelLinesAndOfAnInflowOutflowHydrograph)
{
    ResultChart levels;
    levels.x = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
    levels.y1 = {101.2f, 101.3f, 101.6f, 102.1f, 102.7f, 103.0f, 102.8f, 102.4f, 102.0f, 101.7f, 101.5f, 101.4f, 101.3f};
    levels.xTitle = "Time (mins)";
    levels.yTitle = "HGL (m)";
    levels.windowTitle = "Pit 4 HGL  - 1% AEP 25 min burst 3";
    // The two upper lines lie 0.15 apart on an axis that spans 3, a twentieth of its height, so
    // the picture shows how labels that close together come out.
    levels.levelLines = {{101.85f, "Outlet Obvert Level", 1}, {103.6f, "Freeboard Limit", 1}, {103.75f, "Surface Level", 1}};
    CTraceFrame* frame = Open(levels);
    frame->resize(700, 480);
    QApplication::processEvents();
    EXPECT_EQ(frame->m_LevelCount, 3);
    // The surface (103.75) raises the axis to 104 (step 0.5 over 101..104).
    EXPECT_FLOAT_EQ(frame->m_YMax, 104.0f);
    Save(*frame, "graph-pit-hgl-level-lines.png");

    ResultChart flows;
    flows.x = {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60};
    flows.y1 = {0, 0.4f, 1.3f, 2.6f, 3.1f, 2.4f, 1.7f, 1.1f, 0.7f, 0.4f, 0.2f, 0.1f, 0};
    flows.y2 = {0, 0.1f, 0.4f, 0.9f, 1.4f, 1.7f, 1.8f, 1.6f, 1.3f, 0.9f, 0.6f, 0.3f, 0.1f};
    flows.xTitle = "Time (mins)";
    flows.yTitle = "Flow (cu.m/s)";
    flows.windowTitle = "Basin 2 Inflow/Outflow Hydrographs - 1% AEP 25 min burst 3";
    CTraceFrame* hydrograph = Open(flows);
    hydrograph->resize(700, 480);
    QApplication::processEvents();
    Save(*hydrograph, "graph-basin-inflow-outflow.png");
    EXPECT_FALSE(hydrograph->RenderClientArea().isNull());
}

TEST_F(TraceFrameTest, ACrossSectionChartOpensOnTheChannelWithItsWaterLines)
{
    // A section with two low parts under a peak water level of 9.0 and banks at 2 and 9 m, on a
    // channel whose one storm peaked at 0.5 m³/s.
    CCrossSection section;
    ShapeTwoLowParts(section);
    section.m_LeftBankX = "2";
    section.m_RightBankX = "9";
    CIrregularChannel channel;
    // The bank positions are set before this call because the chart is built from the section as
    // it stands now.
    CTraceFrame* opened = OpenCrossSectionAfterOneStorm(section, channel);
    ASSERT_NE(opened, nullptr);
    CTraceFrame& frame = *opened;
    EXPECT_EQ(frame.windowTitle().toStdString(), "Ch1 - 25.0 m from Upstream Node");
    EXPECT_EQ(frame.m_PointCount, 6);
    // Two water lines (one per low part), the critical level and two bank markers: all drawn.
    int drawn = 0;
    // The records are a fixed set in which unused ones keep an x1 below -9998, so counting means
    // testing each record rather than taking a size.
    for (const GraphLineRecord& line : frame.m_ReferenceLines) drawn += line.x1 > -9998.0f ? 1 : 0;
    EXPECT_EQ(drawn, 5);
    frame.resize(700, 480);
    QApplication::processEvents();
    Save(frame, "graph-channel-cross-section.png");
}

TEST_F(TraceFrameTest, TheCriticalDepthLegendAndTheNoteAreShownWhole)
{
    // The cross-section chart of a channel after a run (a red critical-depth line, no note), and a
    // channel's profile of maximum water levels with its velocity note, in windows of three shapes.
    CCrossSection section;
    ShapeTwoLowParts(section);
    CIrregularChannel channel;
    CTraceFrame* opened = OpenCrossSectionAfterOneStorm(section, channel);
    ASSERT_NE(opened, nullptr);
    CTraceFrame& crossSection = *opened;

    ResultChart profile;
    profile.x = {0, 10, 20, 30, 40};
    profile.y1 = {10.6f, 10.4f, 10.1f, 9.9f, 9.8f};
    profile.y2 = {10.0f, 9.8f, 9.6f, 9.4f, 9.2f};
    profile.xTitle = "Distance(m) from U/S end";
    profile.yTitle = "Elevation (m)";
    profile.windowTitle = "C1 Maximum Water Levels";
    profile.colour1 = kProfileColour;
    profile.hasReferenceLines = true;
    // The line falls from 10.3 to 9.5 over the 40 m and stays between the two curves, 0.3 below
    // the first and 0.3 above the second at both ends.
    profile.referenceLines = {{0, 10.3f, 40, 9.5f, kCriticalDepthColour, 1, PS_DOT}};
    profile.note = "Vmax = 1.25 m/s";
    CTraceFrame* withNote = Open(profile);
    ASSERT_NE(withNote, nullptr);

    for (CTraceFrame* frame : {&crossSection, withNote}) {
        // A wide, a square and a flat shape, drawn on images of those sizes; the windows
        // themselves are not resized for the checks.
        for (const QSize size : {QSize(700, 430), QSize(480, 480), QSize(1000, 400)}) {
            SCOPED_TRACE(frame->windowTitle().toStdString() + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const auto dc = DrawnWithTextBoxes(*frame, size);
            const CTextBoxDC::DrawnText* legend = dc->Find("Critical Depth");
            ASSERT_NE(legend, nullptr);
            EXPECT_TRUE(dc->ImageRect().contains(legend->box)) << BoxText(legend);
            // The cross-section has no note, so this part applies to the profile alone.
            if (frame == withNote) {
                const CTextBoxDC::DrawnText* note = dc->Find("Vmax = 1.25 m/s");
                ASSERT_NE(note, nullptr);
                EXPECT_TRUE(dc->ImageRect().contains(note->box)) << BoxText(note);
                // Boxes that merely touch pass; one shared pixel is enough to fail.
                EXPECT_FALSE(note->box.intersects(legend->box)) << BoxText(note) << " " << BoxText(legend);
            }
        }
    }
    crossSection.resize(700, 480);
    withNote->resize(700, 480);
    QApplication::processEvents();
    Save(crossSection, "graph-channel-cross-section-legend.png");
    Save(*withNote, "graph-channel-profile-legend-note.png");
}

TEST_F(TraceFrameTest, ALevelLineAtTheTopOfTheAxisKeepsItsLabelOffTheHeadline)
{
    // A pit whose surface level (104.0) is the top of its HGL axis (101 to 104).
    ResultChart levels;
    levels.x = {0, 5, 10, 15, 20, 25, 30};
    levels.y1 = {101.2f, 101.6f, 102.4f, 103.0f, 102.6f, 102.0f, 101.5f};
    levels.xTitle = "Time (mins)";
    levels.yTitle = "HGL (m)";
    levels.windowTitle = "Pit 4 HGL  - 1% AEP 25 min burst 3";
    levels.levelLines = {{101.85f, "Outlet Obvert Level", 1}, {104.0f, "Surface Level", 1}};
    CTraceFrame* frame = Open(levels);
    ASSERT_NE(frame, nullptr);
    // This guards the premise of the test: if the axis went above 104, the label would no longer
    // sit at the top and the checks below would pass without trying the hard case.
    ASSERT_FLOAT_EQ(frame->m_YMax, 104.0f);
    for (const QSize size : {QSize(700, 430), QSize(480, 360), QSize(1000, 400)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const auto dc = DrawnWithTextBoxes(*frame, size);
        // The headline gives the highest value of the curve, 103.0 at 15 minutes, with two
        // decimals.
        const CTextBoxDC::DrawnText* headline = dc->Find("Maximum HGL = 103.00 m");
        const CTextBoxDC::DrawnText* surface = dc->Find("Surface Level");
        ASSERT_NE(headline, nullptr);
        ASSERT_NE(surface, nullptr);
        EXPECT_FALSE(surface->box.intersects(headline->box)) << BoxText(surface) << " " << BoxText(headline);
        EXPECT_TRUE(dc->ImageRect().contains(surface->box)) << BoxText(surface);
        EXPECT_TRUE(dc->ImageRect().contains(headline->box)) << BoxText(headline);
    }
    frame->resize(700, 480);
    QApplication::processEvents();
    Save(*frame, "graph-pit-hgl-surface-at-top.png");
}

TEST_F(TraceFrameTest, APrintedGraphKeepsItsTitleClearOfItsHeadline)
{
    // A landscape A4 page at 150 dots per inch, at the printing dialog's default text scale and at
    // twice and three times it.
    CTraceFrame* frame = Open(FlowChart("Pipe 12 Inflow Hydrograph - 1% AEP 25 min burst 3", 2.4f));
    ASSERT_NE(frame, nullptr);
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        // A4 is 297 by 210 mm, which at 150 dots per inch is 297 / 25.4 × 150 = 1754 by 210 / 25.4
        // × 150 = 1240 pixels.
        const auto page = DrawnWithTextBoxes(*frame, QSize(1754, 1240), kGraphOnPrinter, scale);
        // The search needs the whole title in one drawn text, so a title broken over several lines
        // would count as not found. The headline is matched by its beginning, which leaves the
        // number's format open.
        const CTextBoxDC::DrawnText* title = page->Find("Pipe 12 Inflow Hydrograph - 1% AEP 25 min burst 3");
        const CTextBoxDC::DrawnText* headline = page->FindStarting("Maximum flow = ");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(headline, nullptr);
        EXPECT_FALSE(title->box.intersects(headline->box)) << BoxText(title) << " " << BoxText(headline);
        EXPECT_TRUE(page->ImageRect().contains(title->box)) << BoxText(title);
        // The scale is cut to a whole number for the file name, so adding 1.5 to the list would
        // overwrite the picture of scale 1.
        page->Image().save(QString::fromStdString(TestOutputDir() + "/graph-print-page-scale" +
                                                  std::to_string(static_cast<int>(scale)) + ".png"));
    }
}

TEST(ReportVolume, ShowsTheTwoLinesCentred)
{
    CReportVolume dialog("Total Inflow Volume = 600.0 cu. m", "Total Outflow Volume = 450.0 cu. m");
    EXPECT_EQ(GetItemText(&dialog, 1030), "Total Inflow Volume = 600.0 cu. m");
    EXPECT_EQ(GetItemText(&dialog, 1293), "Total Outflow Volume = 450.0 cu. m");
    // The test is for the one flag, so the vertical alignment may be anything. The control has to
    // be a QLabel, as the cast gives null for another class.
    EXPECT_TRUE(qobject_cast<QLabel*>(DialogItem(&dialog, 1030))->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/report-volume-dialog.png"));
}

TEST(PrnFontDlg, TheFontScalingFactorIsCheckedAgainstItsRange)
{
    // The services are declared ahead of the dialogs so that they outlive them; the messages
    // counted below are read from here.
    CScriptedServices services;
    ScopedServices use(services.Services());
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0.02", true}, {"0.019", false}, {"50", true}, {"50.01", false}, {"", false}, {"1.5", true}};
    for (const auto& c : cases) {
        CPrnFontDlg dialog;
        CPrnFontData data;
        data.m_Caption = "Printing to Office on LPT1";
        dialog.OnInitDialog(data);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Printing to Office on LPT1");
        // The text is entered after the initialisation, which fills this field itself and would
        // overwrite it.
        SetItemText(&dialog, 102, c.text);
        services.Messages().Clear();
        // A refused value keeps the dialog from being accepted and shows one message; an accepted
        // one shows none. The messages are cleared first so that the count belongs to this case
        // alone.
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.text;
        EXPECT_EQ(services.Messages().Count(), c.accepted ? 0 : 1) << c.text;
        // The conversion is limited to accepted cases because std::stof throws on the empty text.
        if (c.accepted) {
            EXPECT_FLOAT_EQ(dialog.Data().m_FontScale, std::stof(c.text));
        }
    }
    CPrnFontDlg dialog;
    dialog.OnInitDialog(CPrnFontData());
    // The default scale appears as "1", without decimals.
    EXPECT_EQ(GetItemText(&dialog, 102), "1");
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/print-font-dialog.png"));
}

} // namespace
