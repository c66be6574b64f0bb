// The path a person takes with the shipped example, offscreen: the program started with the example
// on its command line (as "scripts/run.sh res/examples/Example.pvx" starts it), the Run menu read as
// the person sees it, every hydraulic model it offers run from it, the results read off the window
// and compared with what the harness computes for the same file and model in a process of its own,
// the result windows opened from the context menus, the plan printed without a printer, the project
// saved with its results and opened again. Screenshots go to the test-output folder "user-path".

#include "view/ui/WholeProgramFixture.h"

#include "platform/Files.h"
#include "platform/qt/PrinterService.h"
#include "support/ModalDriver.h"
#include "view/ui/PipeLongSectDlg.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/ResultsSummaryChart.h"
#include "view/ui/TraceFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// One item of a menu as the person sees it when the menu opens.
struct MenuItem {
    int id = 0;
    bool enabled = false;
};

// What the harness wrote for one element: its worst-case peaks as the CSV holds them (empty where
// the element has none).
struct HarnessRow {
    std::string kind, flow, level, runoff;
};

// The mouse moved over a widget, no button held, as the window system hands the move to it. (The
// offscreen platform would give a moved cursor to the main window behind a modal dialog.)
void MoveMouseOver(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QApplication::processEvents();
}

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) cells.emplace_back();
        else if (c != '\r') cells.back() += c;
    }
    return cells;
}

// How the window shows a number: with the decimals its text has (a level on a label, a flow in the
// chart's box); or with three significant figures, trailing zeros dropped, or three decimals where
// that is shorter (a flow on a label).
enum class Shown { kDecimals, kThreeFigures };

// Whether a number as the window shows it is the harness's number (written with its own decimals)
// to the window's precision: both are roundings of one value.
bool SameToShownPrecision(const std::string& shown, const std::string& harness, Shown how)
{
    if (shown.empty() || harness.empty()) return false;
    auto unitOf = [](const std::string& text) {
        const std::size_t point = text.find('.');
        return point == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(text.size() - point - 1));
    };
    const double value = std::atof(shown.c_str());
    double unit = unitOf(shown);
    if (how == Shown::kThreeFigures) {
        const double figures = value == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 2.0);
        unit = std::min(unit, std::max(figures, 0.001));
    }
    const double tolerance = 0.5 * unit + 0.5 * unitOf(harness) + 1e-9;
    return std::fabs(value - std::atof(harness.c_str())) <= tolerance;
}

// The model the Analyse command of the Run menu runs, the harness's name for it and the texts of
// the window that name it.
struct ModelRun {
    int command;
    const char* harnessModel;
    const char* captionLine;
    const char* statusText;
    const char* screenshot;
};

const ModelRun kMajorStormRuns[] = {
    {kIdAnalyseMajorLite, "lite", "using Lite hydraulic model.", "Results of Lite Hydraulic Analysis for major storms",
     "after-lite-run.png"},
    {kIdAnalyseMajorFull, "full", "using Full Unsteady hydraulic model.",
     "Results of Full Unsteady Hydraulic Analysis for major storms", "after-full-run.png"},
};

// The example's 100-year storms, the project's major storms, in the order of its storm list.
const char* const kMajorStormNames[] = {"100 year 5 minutes",  "100 year 10 minutes", "100 year 15 minutes",
                                        "100 year 20 minutes", "100 year 25 minutes", "100 year 30 minutes",
                                        "100 year 45 minutes", "100 year 1 hour"};

class UserPathTest : public WholeProgramTest {
protected:
    QStringList CommandLine() override
    {
        // A copy of the shipped example: what the person does to it stays with the test.
        m_Example = m_Folder.File("Example.pvx");
        std::filesystem::copy_file(ProgramFolder() + "/examples/Example.pvx", m_Example);
        return {QString::fromStdString(m_Example)};
    }

    static std::string ScreenshotPath(const std::string& name)
    {
        const std::string folder = TestOutputDir() + "/user-path";
        std::filesystem::create_directories(folder);
        return folder + "/" + name;
    }
    void Screenshot(QWidget& window, const std::string& name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromStdString(ScreenshotPath(name)))) << name;
    }

    // The menu of the menu bar with this title, opened and read as the person sees it, and closed.
    std::vector<MenuItem> OpenMenu(const QString& title)
    {
        std::vector<MenuItem> items;
        QMenu* menu = nullptr;
        for (QAction* top : Frame().menuBar()->actions())
            if (top->isVisible() && top->menu() && top->menu()->title() == title) menu = top->menu();
        if (!menu) {
            ADD_FAILURE() << "no menu " << title.toStdString();
            return items;
        }
        menu->popup(Frame().mapToGlobal(QPoint(100, 30)));
        QApplication::processEvents();
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                items.push_back({action->property("commandId").toInt(), action->isEnabled()});
        menu->close();
        QApplication::processEvents();
        return items;
    }
    // The Analyse commands the Run menu offers, with whether each is enabled.
    std::map<int, bool> AnalyseCommandsOffered()
    {
        std::map<int, bool> offered;
        for (const MenuItem& item : OpenMenu("&Run"))
            for (int id : {kIdAnalyseMajorLite, kIdAnalyseMinorLite, kIdAnalyseMajorFull, kIdAnalyseMinorFull,
                           kIdAnalyseMajorBasic, kIdAnalyseMinorBasic})
                if (item.id == id) offered[id] = item.enabled;
        return offered;
    }
    // The command of the Run menu chosen as the person chooses it.
    void ChooseFromRunMenu(int id)
    {
        for (const MenuItem& item : OpenMenu("&Run"))
            if (item.id == id) {
                ASSERT_TRUE(item.enabled) << id;
                Frame().FindCommand(id)->trigger();
                QApplication::processEvents();
                return;
            }
        FAIL() << "the Run menu does not offer command " << id;
    }

    // The context menu of the named element, opened with the right button on it; the item of the
    // command is chosen. False when the menu does not offer the item enabled.
    bool ChooseFromContextMenu(const std::string& name, int id)
    {
        cadshape* element = Element(name);
        if (!element) return false;
        Click(ClientOf(element->m_X, element->m_Y), Qt::RightButton);
        QMenu* menu = View().ContextMenu();
        if (!menu || !menu->isVisible()) return false;
        QAction* item = menu->findChild<QAction*>(QString::number(id));
        const bool offered = item && menu->actions().contains(item) && item->isEnabled() && item->isVisible();
        menu->close();
        QApplication::processEvents();
        if (offered) {
            item->trigger();
            QApplication::processEvents();
        }
        return offered;
    }

    // The harness in a process of its own: its exit code and what it wrote to standard error.
    static std::pair<int, std::string> Harness(const QStringList& arguments)
    {
        QProcess pvx;
        pvx.start(PLUVIX_PVX_EXECUTABLE, arguments);
        pvx.waitForFinished(-1);
        EXPECT_EQ(pvx.exitStatus(), QProcess::NormalExit);
        return {pvx.exitCode(), pvx.readAllStandardError().toStdString()};
    }

    // The harness run of the example file as it is on disk: its CSV by element name.
    std::map<std::string, HarnessRow> HarnessRun(const std::string& model, const std::string& storms)
    {
        std::map<std::string, HarnessRow> rows;
        const std::string csv = m_Folder.File("harness-" + model + "-" + storms + ".csv");
        const auto [exitCode, errors] =
            Harness({"run", QString::fromStdString(m_Example), "--model", QString::fromStdString(model), "--storms",
                     QString::fromStdString(storms), "--out", QString::fromStdString(csv)});
        EXPECT_EQ(exitCode, 0) << errors;
        std::ifstream file(csv);
        std::string line;
        std::getline(file, line);
        EXPECT_EQ(line, "kind,name,peak flow (m3/s),peak level (m),peak runoff (m3/s)\r");
        while (std::getline(file, line)) {
            const std::vector<std::string> cells = SplitCsvLine(line);
            if (cells.size() == 5) rows[cells[1]] = {cells[0], cells[2], cells[3], cells[4]};
        }
        return rows;
    }

    // The two lines of every element's label on the plan.
    static std::map<std::string, std::pair<std::string, std::string>> Labels()
    {
        std::map<std::string, std::pair<std::string, std::string>> labels;
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
            std::string line1, line2;
            COLORREF colour = 0;
            e->GetLabelText(line1, line2, colour);
            labels[e->GetName()] = {line1, line2};
        }
        return labels;
    }

    // The worst-case numbers on the plan's labels are the harness's: a node's peak level, a link's peak
    // flow and a sub-catchment's peak runoff, each to the precision the label shows.
    void ExpectLabelsShowTheHarnessResults(const std::map<std::string, HarnessRow>& harness)
    {
        const auto labels = Labels();
        int compared = 0;
        for (const auto& [name, row] : harness) {
            SCOPED_TRACE(row.kind + " " + name);
            const auto found = labels.find(name);
            ASSERT_NE(found, labels.end());
            const auto& [line1, line2] = found->second;
            std::string shown = line1;
            std::string computed = !row.flow.empty() ? row.flow : row.runoff;
            Shown how = Shown::kThreeFigures;
            if (!row.level.empty()) {
                // A sag pit under the unsteady models shows its pond's surface first and its peak
                // level below it.
                if (row.kind == "pit" && !line2.empty()) shown = line2;
                computed = row.level;
                how = Shown::kDecimals;
            }
            if (computed.empty()) continue;
            EXPECT_TRUE(SameToShownPrecision(shown, computed, how)) << "label " << shown << ", harness " << computed;
            ++compared;
        }
        // 14 nodes, 13 pipes, 13 overflow routes and 12 sub-catchments.
        EXPECT_EQ(compared, 52);
    }

    // The storm box as the person sees it after a run of the major storms.
    void ExpectTheStormBoxOfTheMajorStorms()
    {
        QComboBox* box = View().ResultsStormBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->pos(), QPoint(0, 0));
        std::vector<std::string> entries;
        for (int i = 0; i < box->count(); ++i) entries.push_back(box->itemText(i).toStdString());
        std::vector<std::string> expected(std::begin(kMajorStormNames), std::end(kMajorStormNames));
        expected.push_back("Worst case major storm");
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(box->currentIndex(), 8);
    }

    std::string m_Example;
};

} // namespace

// The person opens the example from the command line and runs it in every hydraulic model the Run
// menu offers, without touching the data. After each run the storm box offers the storms, the
// caption and the status bar name the model, and the numbers on the plan are those the harness
// computes for the same file and model. Then the person opens a pit's HGL graphs, a pipe's long
// section and its peak flow chart, prints the plan without a printer, saves with the results, closes
// the project and opens it again: the same results are shown.
TEST_F(UserPathTest, TheExampleRunsInEveryModelOfTheRunMenuAndKeepsItsResults)
{
    // The only box before the window: the note of a file named on the command line.
    EXPECT_EQ(m_Scripted.Messages().Texts(),
              std::vector<std::string>{"PLUVIX is opening the file.  Please click OK to continue."});
    m_Scripted.Messages().Clear();
    EXPECT_EQ(Frame().windowTitle(), "Example.pvx - PLUVIX");
    Screenshot(Frame(), "opened.png");

    // The example has no bridge and no Rational Method model: the Run menu offers the lite and the
    // full unsteady model, and a complete project has them enabled at once.
    const std::map<int, bool> expectedOffer = {{kIdAnalyseMajorLite, true},
                                               {kIdAnalyseMinorLite, true},
                                               {kIdAnalyseMajorFull, true},
                                               {kIdAnalyseMinorFull, true}};
    ASSERT_EQ(AnalyseCommandsOffered(), expectedOffer);

    std::map<std::string, HarnessRow> harness;
    for (const ModelRun& run : kMajorStormRuns) {
        SCOPED_TRACE(run.harnessModel);
        ChooseFromRunMenu(run.command);
        EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});
        m_Scripted.Messages().Clear();
        ExpectTheStormBoxOfTheMajorStorms();
        QLabel* caption = View().ResultsCaptionBox();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text().toStdString(), std::string("Worst case major storm\n") + run.captionLine);
        ASSERT_FALSE(m_Scripted.Progress().StatusTexts().empty());
        EXPECT_EQ(m_Scripted.Progress().StatusTexts().back(), run.statusText);
        Screenshot(Frame(), run.screenshot);
        harness = HarnessRun(run.harnessModel, "major");
        ExpectLabelsShowTheHarnessResults(harness);
    }
    const auto labelsShown = Labels();

    // The HGL graphs of a pit: one window for each storm of the run, titled with the pit and the storm.
    ASSERT_TRUE(ChooseFromContextMenu("Pit4", kIdViewHglGraphs));
    std::vector<std::string> titles;
    CTraceFrame* lastGraph = nullptr;
    for (CTraceFrame* frame : g_TraceFrames)
        if (frame) {
            titles.push_back(frame->windowTitle().toStdString());
            lastGraph = frame;
        }
    std::vector<std::string> expectedTitles;
    for (const char* storm : kMajorStormNames) expectedTitles.push_back(std::string("Pit4 HGL  - ") + storm);
    std::sort(titles.begin(), titles.end());
    std::sort(expectedTitles.begin(), expectedTitles.end());
    EXPECT_EQ(titles, expectedTitles);
    ASSERT_NE(lastGraph, nullptr);
    Screenshot(*lastGraph, "pit-hgl-graph.png");
    CloseAllTraceFrames();

    // The long section of a pipe.
    ASSERT_TRUE(ChooseFromContextMenu("P4", kIdLongSection));
    ASSERT_FALSE(g_LongSectionWindows.IsEmpty());
    Screenshot(*g_LongSectionWindows.GetTail(), "pipe-long-section.png");
    DeleteGraphWindows();

    // The peak flow chart of the pipe: the storm under the cursor is named with its peak flow, and the
    // largest of them is the worst case the harness computes.
    std::vector<double> peaks;
    WhenModalOpens([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Maximum flow in P4 for each storm");
        auto* chart = dynamic_cast<CResultsSummaryChart*>(dialog);
        ASSERT_NE(chart, nullptr);
        QWidget* area = chart->ChartArea();
        const QSize size = area->size();
        Screenshot(*dialog, "pipe-peak-flow-chart.png");
        // The cursor along the plot just above its bottom, across every slot (1000 units from 200
        // of 1260 across the area): the bars name their storms in run order.
        const double barWidth = chart->Model().m_BarWidth;
        std::vector<std::string> storms;
        for (int slot = 0; (slot + 0.5) * barWidth < 1000.0; ++slot) {
            const double x = (slot + 0.5) * barWidth;
            const QPoint at(static_cast<int>((x + 200.0) * size.width() / 1260.0 + 0.5),
                            static_cast<int>((1200.0 - 2.0) * size.height() / 1350.0 + 0.5));
            MoveMouseOver(area, at);
            const std::string text = chart->HoverBox()->text().toStdString();
            const std::size_t flow = text.find(",  Qmax = ");
            if (text == kSummaryChartHint || flow == std::string::npos) continue;
            const std::string storm = text.substr(1, flow - 1);
            if (!storms.empty() && storms.back() == storm) continue;
            storms.push_back(storm);
            EXPECT_EQ(text.substr(text.size() - 7), " cu.m/s") << text;
            peaks.push_back(std::atof(text.c_str() + flow + 10));
        }
        EXPECT_EQ(storms, std::vector<std::string>(std::begin(kMajorStormNames), std::end(kMajorStormNames)));
        dialog->accept();
    });
    ASSERT_TRUE(ChooseFromContextMenu("P4", kIdViewPeakFlowChart));
    ASSERT_EQ(peaks.size(), 8u);
    const std::string largest = Format("%.3f", *std::max_element(peaks.begin(), peaks.end()));
    EXPECT_TRUE(SameToShownPrecision(largest, harness.at("P4").flow, Shown::kDecimals)) << largest;

    // The plan printed on a computer without a printer: to a PDF file, and the person is told where.
    CNoPrinters noPrinters;
    CPrinterService* previous = InstallPrinterService(&noPrinters);
    View().TakeDefaultPrinter();
    m_Scripted.Dialogs().RegisterDialog("CPrnFontDlg", [](CDialogData&) { return IDOK; });
    const std::string pdf = ScreenshotPath("Example.pdf");
    std::remove(pdf.c_str());
    m_Scripted.Files().QueuePath(pdf);
    Choose(kIdFilePrint);
    InstallPrinterService(previous);
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_NE(m_Scripted.Messages().Last().text.find(pdf), std::string::npos) << m_Scripted.Messages().Last().text;
    m_Scripted.Messages().Clear();
    {
        std::ifstream file(pdf, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str().rfind("%PDF", 0), 0u);
    }

    // File / Save asks whether the results go with the data file; the person answers Yes.
    int asked = 0;
    m_Scripted.Dialogs().RegisterDialog("CSaveResultsDlg", [&asked](CDialogData&) {
        ++asked;
        return 1;
    });
    Choose(kIdFileSave);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});

    // Closed, and opened again with File / Open.
    Choose(kIdFileClose);
    EXPECT_EQ(g_ShapeList->CountElements(), 0);
    m_Scripted.Files().QueuePath(m_Example);
    Choose(kIdFileOpen);
    ASSERT_EQ(Document().GetPathName(), m_Example);
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});
    Screenshot(Frame(), "opened-again.png");
    ExpectTheStormBoxOfTheMajorStorms();
    EXPECT_EQ(View().ResultsCaptionBox()->text().toStdString(),
              std::string("Worst case major storm\n") + kMajorStormRuns[1].captionLine);
    for (const auto& [name, label] : Labels())
        EXPECT_EQ(label, labelsShown.at(name)) << name;
    // A complete project opened from its file is ready to run without any edit.
    EXPECT_EQ(AnalyseCommandsOffered(), expectedOffer);
}

// The person picks a pit of the example with the mouse and deletes it with the Delete key: its
// pipes lose a node, so the Analyse commands are disabled. Ctrl+Z brings the pit back and the runs
// are offered again; Ctrl+Y deletes it once more.
TEST_F(UserPathTest, DeleteAndTheUndoKeysOnTheExample)
{
    m_Scripted.Messages().Clear();
    cadshape* pit = Element("Pit4");
    ASSERT_NE(pit, nullptr);
    Click(ClientOf(pit->m_X, pit->m_Y));
    ASSERT_EQ(View().m_pSelected, pit);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Element("Pit4"), nullptr);
    EXPECT_EQ(g_ShapeList->CountElements(), 51);
    Screenshot(Frame(), "pit-deleted.png");
    for (const auto& [id, enabled] : AnalyseCommandsOffered()) EXPECT_FALSE(enabled) << id;

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Element("Pit4"), nullptr);
    EXPECT_EQ(g_ShapeList->CountElements(), 52);
    Screenshot(Frame(), "pit-undone.png");
    const auto offered = AnalyseCommandsOffered();
    EXPECT_EQ(offered.size(), 4u);
    for (const auto& [id, enabled] : offered) EXPECT_TRUE(enabled) << id;

    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Element("Pit4"), nullptr);
    EXPECT_EQ(g_ShapeList->CountElements(), 51);
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});

    // Saved so, the harness refuses to run it as the window does, for the elements the plan marks
    // as incomplete ("??" on their labels).
    const std::string saved = m_Folder.File("without-Pit4.pvx");
    m_Scripted.Files().QueuePath(saved);
    Choose(kIdFileSaveAs);
    for (const auto& [id, enabled] : AnalyseCommandsOffered()) EXPECT_FALSE(enabled) << id;
    std::set<std::string> marked;
    for (const auto& [name, label] : Labels())
        if (label.first.rfind("??", 0) == 0) marked.insert(name);
    const auto [exitCode, errors] = Harness({"run", QString::fromStdString(saved), "--model", "lite"});
    EXPECT_EQ(exitCode, 1);
    const std::string reason = " are incomplete, so the Analyse commands are disabled: ";
    const std::size_t list = errors.find(reason);
    ASSERT_NE(list, std::string::npos) << errors;
    std::set<std::string> refused;
    std::istringstream names(errors.substr(list + reason.size()));
    for (std::string entry; std::getline(names, entry, ',');) {
        if (!entry.empty() && entry.back() == '\n') entry.pop_back();
        refused.insert(entry.substr(entry.rfind(' ') + 1));
    }
    EXPECT_EQ(refused, marked);
    EXPECT_FALSE(marked.empty());
}
