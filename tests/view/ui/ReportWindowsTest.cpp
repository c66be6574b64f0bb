// The report windows, the results summary chart window and the view's report commands, offscreen.

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "view/CrossSectionChart.h"
#include "view/Globals.h"
#include "view/ui/PlanViewFixture.h"
#include "view/ui/ReportToScreen.h"
#include "view/ui/ResultsSummaryChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

namespace {

// Renders the widget into a pixmap, which works without a visible screen, and saves it under the
// test output folder. The pictures are there for people to look at; no test reads them back.
void SaveScreenshot(QWidget& widget, const std::string& name)
{
    widget.grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
}

// The report goes in with CRLF line ends, but QPlainTextEdit keeps lines as blocks, so toPlainText
// gives plain "\n". The expected text therefore differs from the input in its line ends alone; the
// tabs must come through unchanged.
TEST(ReportWindowTest, PlainReportOpensUnselectedWithItsCaption)
{
    CReportToScreen window("SUMMARY OF QUANTITIES:\r\n\r\nPipe\t\tLength(m)\r\n", "Quantities");
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), "Quantities");
    auto* report = window.findChild<QPlainTextEdit*>("1030");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isReadOnly());
    EXPECT_EQ(report->toPlainText(), "SUMMARY OF QUANTITIES:\n\nPipe\t\tLength(m)\n");
    EXPECT_FALSE(report->textCursor().hasSelection());
    auto* sink = window.findChild<QLineEdit*>("1041");
    ASSERT_NE(sink, nullptr);
    EXPECT_GE(sink->x(), 5000) << "the focus control lies out of sight";
    SaveScreenshot(window, "ReportToScreen.png");
}

TEST(ReportWindowTest, RichReportShowsRtfOrPlainTextAndCopiesEverything)
{
    // The colour table opens with an empty entry, so \cf1 is black and \cf2 is red. The \line
    // control breaks the line within the paragraph, which is why the checks below look for "Run
    // finished" and "Pit A overflows" separately and not as one string.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
                            "Run finished\\line \\cf2 Pit A overflows\\cf1 \\par }";
    CRichReportToScreen window(rtf, "Run Log for major run", std::string());
    window.show();
    QApplication::processEvents();
    auto* report = window.findChild<QTextEdit*>("1526");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->toPlainText().toStdString().find("{\\rtf1"), std::string::npos) << "RTF is formatted, not shown";
    EXPECT_NE(report->toPlainText().indexOf("Pit A overflows"), -1);
    EXPECT_EQ(report->palette().color(QPalette::Base), QColor(240, 240, 240));
    auto* hint = window.findChild<QLabel*>("1471");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text().toStdString(), kRichReportDefaultHint);
    auto* copy = window.findChild<QPushButton*>("108");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "Copy");
    // This window writes to the application's real clipboard, not the scripted one that the
    // command tests below read. Both halves of the text are looked for, so copying a single line
    // would not pass.
    copy->click();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->text().indexOf("Run finished"), -1);
    EXPECT_NE(copied->text().indexOf("Pit A overflows"), -1);
    EXPECT_FALSE(report->textCursor().hasSelection()) << "nothing stays selected after Copy";
    SaveScreenshot(window, "RichReportToScreen.png");

    // Text that does not begin with "{" is plain, as it is; a given hint replaces the default.
    CRichReportToScreen plain("\\b not bold {x}", "Log", "Another hint");
    // This text starts with a backslash and holds braces further on. Only the first character
    // decides, so the control word and the braces must survive literally.
    EXPECT_EQ(plain.findChild<QTextEdit*>("1526")->toPlainText(), "\\b not bold {x}");
    EXPECT_EQ(plain.findChild<QLabel*>("1471")->text(), "Another hint");
}

// Runs the report commands through the plan view with scripted services, so a report is recorded
// as title, text and flags and can be compared without opening a window.
class ReportCommandsTest : public PlanViewFixture {};

// One text serves three outputs. The window's text is checked first by its opening words, then
// used as the exact expectation for the clipboard; the printed contents need only contain the
// heading.
TEST_F(ReportCommandsTest, QuantitiesGoToTheWindowThePrinterAndTheClipboard)
{
    Run(kIdQuantitiesView);
    const std::vector<RecordedReport> reports = m_Scripted.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "");
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with", and
    // a heading further down would not pass.
    EXPECT_EQ(reports[0].text.rfind("SUMMARY OF QUANTITIES:\r\n\r\n", 0), 0u);
    Run(kIdQuantitiesCopy);
    EXPECT_EQ(m_Scripted.Clipboard().GetText().value_or(""), reports[0].text);
    Run(kIdQuantitiesPrint);
    ASSERT_EQ(m_Scripted.Reports().Printed().size(), 1u);
    EXPECT_NE(m_Scripted.Reports().Printed()[0].contents.find("SUMMARY OF QUANTITIES:"), std::string::npos);
}

TEST_F(ReportCommandsTest, LastRunReportWithoutATitleIsCaptionedRunLog)
{
    // The results flag and the log are set by hand in place of a run. The second log is emptied so
    // that secondText is known to be empty, and the flag is put back at the end because it is a
    // global that outlives the test.
    g_ResultsAvailable = 1;
    g_RunLog = "{\\rtf1 Log\\par }";
    g_RunLog2.clear();
    Run(kIdLastRunReport);
    const std::vector<RecordedReport> reports = m_Scripted.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].rich);
    EXPECT_EQ(reports[0].title, "Run Log");
    EXPECT_EQ(reports[0].secondText, "");
    g_ResultsAvailable = 0;
}

// Builds the run that the chart window tests draw: 15 storms in duration groups of 7, 5 and 3,
// with one pipe carrying a peak flow for each. The chart is constructed directly from the pipe, so
// no frame or view is needed.
class SummaryChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        const char* durations[] = {"10 min", "10 min", "10 min", "10 min", "10 min", "10 min", "10 min",
                                   "20 min", "20 min", "20 min", "20 min", "20 min", "30 min", "30 min", "30 min"};
        for (int i = 0; i < 15; ++i) {
            // The global list receives a bare pointer while the storms vector keeps ownership.
            // m_RunIndex equals the storm's position in m_PeakFlow, which ties each bar to its
            // storm.
            auto storm = std::make_unique<CStorm>(30.0f, 5.0f);
            storm->m_Name = "Storm " + std::to_string(i + 1);
            storm->m_DurationText = durations[i];
            storm->m_RunIndex = i;
            g_RunStorms.AddTail(storm.get());
            storms.push_back(std::move(storm));
        }
        g_RunStormCount = 15;
        g_EnsembleMode = 1;
        g_StormSelectionMode = 0;
        g_EnsembleResultKind = 0;
        pipe.SetName("P7");
        // There is one entry more than there are storms. The parentheses in new float[16]() zero
        // the array, so the last entry stays 0 after the loop fills the first 15.
        pipe.m_ResultCount = 16;
        pipe.m_PeakFlow = new float[16]();
        // Multiplying by 7 modulo 11 scatters the heights so that they do not follow storm order.
        // Storms 1 to 4 get 0.30, 0.65, 0.45 and 0.80, and storm 12 is the first repeat, at 0.30
        // again. The first group's middle value is 0.60, from storm 5.
        for (int i = 0; i < 15; ++i) pipe.m_PeakFlow[i] = 0.3f + 0.05f * static_cast<float>((i * 7) % 11);
    }
    void TearDown() override
    {
        // The list must let go of the storms before the fixture's vector destroys them, which
        // happens after TearDown; otherwise the global would hold dangling pointers.
        g_RunStorms.RemoveAll();
        g_EnsembleMode = 0;
        StartFreshProject();
    }
    std::vector<std::unique_ptr<CStorm>> storms;
    CPipe pipe;
};

// Uses the plan view fixture because the chart is reached here through a view command and the
// context element, not by constructing the window.
class PeakChartCommandTest : public PlanViewFixture {};

TEST_F(PeakChartCommandTest, ViewPeakFlowChartOpensTheChartOfTheContextElement)
{
    auto storm = std::make_unique<CStorm>(30.0f, 5.0f);
    storm->m_Name = "Storm 1";
    storm->m_DurationText = "10 min";
    g_RunStorms.AddTail(storm.get());
    g_RunStormCount = 1;
    auto* pipe = new CPipe();
    pipe->SetName("P9");
    pipe->m_ResultCount = 2;
    // Two equal values for a single storm, matching m_ResultCount of 2.
    pipe->m_PeakFlow = new float[2]{0.42f, 0.42f};
    g_ShapeList->AddShape(pipe);
    g_ContextElement = pipe;
    std::string title;
    std::string hover;
    // The handler has to be in place before the command runs, because a modal dialog blocks
    // RunCommand until it closes. The handler copies what is to be checked while the dialog
    // exists, then accepts it so that the command can return. If no dialog opened, both strings
    // would stay empty and the comparisons would fail.
    WhenModalOpens([&](QDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        if (auto* box = dialog->findChild<QLineEdit*>("102")) hover = box->text().toStdString();
        dialog->accept();
    });
    EXPECT_TRUE(View().RunCommand(kIdViewPeakFlowChart));
    EXPECT_EQ(title, "Maximum flow in P9 for each storm");
    EXPECT_EQ(hover, kSummaryChartHint);
    // The globals are cleared before the local storm is destroyed at the end of the test. The pipe
    // was handed to g_ShapeList and is not deleted here.
    g_ContextElement = nullptr;
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
}

TEST_F(SummaryChartWindowTest, ChartOfThreeDurationGroupsWithTheStormUnderTheCursor)
{
    CResultsSummaryChart chart(&pipe, -1, 0.6f);
    chart.resize(1260, 700);
    chart.show();
    QApplication::processEvents();
    EXPECT_EQ(chart.windowTitle(), "Maximum flow in P7 for each storm");
    auto* hover = chart.findChild<QLineEdit*>("102");
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->text(), kSummaryChartHint);
    QWidget* area = chart.findChild<QWidget*>("277");
    ASSERT_NE(area, nullptr);
    const QImage image = area->grab().toImage();
    SaveScreenshot(*area, "ResultsSummaryChart.png");
    // Some pink: each of the three groups has its median bar.
    int pink = 0;
    // Counts exact matches of the colour only, so blended edge pixels are left out. The check asks
    // for at least one match, not for a number that would depend on the drawing size.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 192, 203)) ++pink;
    EXPECT_GT(pink, 0);

    // The cursor over the first bar (slot 0) names storm 1; over the gap (slot 7) the hint returns.
    const QSize size = area->size();
    const CSummaryChartModel& model = chart.Model();
    // Turns chart units into pixels of the drawing area. The chart spans 1260 units across from x
    // = -200 and 1350 units down from y = 1200, so x = -200 falls on pixel 0 and y = -150 on the
    // bottom edge. Adding 0.5 before the cast rounds to the nearest pixel.
    auto toPixel = [&](double x, double y) {
        return QPoint(static_cast<int>((x + 200.0) * size.width() / 1260.0 + 0.5),
                      static_cast<int>((1200.0 - y) * size.height() / 1350.0 + 0.5));
    };
    // Half a bar width is the middle of slot 0, and y = 5 lies just above the zero line, where
    // even a low bar is hit.
    const QPoint first = toPixel(model.m_BarWidth * 0.5, 5.0);
    chart.OnHover(first.x(), first.y(), size);
    EXPECT_EQ(hover->text().toStdString(), model.HoverText(0));
    EXPECT_EQ(hover->text().toStdString().rfind(" Storm 1,  Qmax = ", 0), 0u);
    // The first group fills slots 0 to 6, so 7.5 bar widths is the middle of the empty slot before
    // the second group.
    const QPoint gap = toPixel(model.m_BarWidth * 7.5, 5.0);
    chart.OnHover(gap.x(), gap.y(), size);
    EXPECT_EQ(hover->text(), kSummaryChartHint);
}

TEST_F(SummaryChartWindowTest, TheTextBoxShowsTheWholeNameOfTheStormUnderTheCursor)
{
    // A storm named as an imported ensemble storm may be named, under the mouse of a person.
    storms[0]->m_Name = "1% AEP 10 min burst 1 (ARR2019 ensemble, pre-burst 12.4 mm, Temporal pattern 4521)";
    // The chart is built after the storm has been renamed and is smaller than in the test above,
    // so the long name must fit in a narrower window.
    CResultsSummaryChart chart(&pipe, -1, 0.6f);
    chart.resize(1140, 500);
    chart.show();
    QApplication::processEvents();
    auto* hover = chart.findChild<QLineEdit*>("102");
    QWidget* area = chart.findChild<QWidget*>("277");
    ASSERT_NE(hover, nullptr);
    ASSERT_NE(area, nullptr);
    // The room for text in the box: the style's text area less the box's own 2-pixel margins.
    auto fitsWhole = [&] {
        // Asks the style for the text rectangle of a line edit with this frame width, so the
        // measure holds for whichever style is in use. The text is read afresh on each call, which
        // lets the same check serve the hint first and the long name later.
        QStyleOptionFrame option;
        option.initFrom(hover);
        option.rect = hover->rect();
        option.lineWidth = hover->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, hover);
        const QRect text = hover->style()->subElementRect(QStyle::SE_LineEditContents, &option, hover);
        return hover->fontMetrics().horizontalAdvance(hover->text()) <= text.width() - 4;
    };
    EXPECT_TRUE(fitsWhole()) << hover->width();

    const QSize size = area->size();
    const CSummaryChartModel& model = chart.Model();
    const QPoint first(static_cast<int>((model.m_BarWidth * 0.5 + 200.0) * size.width() / 1260.0 + 0.5),
                       static_cast<int>((1200.0 - 5.0) * size.height() / 1350.0 + 0.5));
    // Sends a real mouse move to the drawing area, so the path from the widget's event to the text
    // box is tested too; the test above calls OnHover directly.
    QTest::mouseMove(area, first);
    QApplication::processEvents();
    ASSERT_EQ(hover->text().toStdString(), model.HoverText(0));
    // Looks for the end of the name together with the peak label, so a name cut short before its
    // closing bracket would fail.
    EXPECT_NE(hover->text().indexOf("Temporal pattern 4521),  Qmax = "), -1) << hover->text().toStdString();
    EXPECT_TRUE(fitsWhole()) << hover->width() << " for " << hover->fontMetrics().horizontalAdvance(hover->text());
    // The box may need more width for the long name, but it must stay within the chart window.
    EXPECT_LE(hover->geometry().right(), chart.rect().right());
    SaveScreenshot(chart, "ResultsSummaryChart-hover.png");
}

// The graph window draws the cross-section chart; here its data are drawn plainly (ground in grey,
// the extra lines in their colours) so that a person can look at what the window will show.
} // namespace
