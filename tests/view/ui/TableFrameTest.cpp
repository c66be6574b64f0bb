// The table window and its 12 slots, the plan view's table and peak-value commands on the element
// under the context menu, Copy Notes to Spreadsheet, and the results storm box.

#include "PlanViewFixture.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"
#include "view/ResultTables.h"
#include "view/ui/TableFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests table windows through the view's commands. The windows live in the global slots of
// g_TableFrames, while the storms and the node they report on belong to the fixture and are lent
// to the globals as bare pointers.
class TableFrameTest : public PlanViewFixture {
protected:
    // Order matters: the table windows keep a pointer to the view, so they are deleted before the
    // base class takes its frame down. The globals drop the node and the storms here because the
    // members owning them are destroyed only after TearDown.
    void TearDown() override
    {
        g_ContextElement = nullptr;
        DeleteTableFrames();
        g_RunStorms.RemoveAll();
        g_RunStormCount = 0;
        g_StepCounts.clear();
        g_ResultsAvailable = 0;
        PlanViewFixture::TearDown();
    }

    // A closed table leaves a null in its slot, so counting the non-null slots gives the number of
    // open tables.
    int OpenCount() const
    {
        return static_cast<int>(std::count_if(std::begin(g_TableFrames), std::end(g_TableFrames),
                                              [](const CTableFrame* f) { return f != nullptr; }));
    }

    // Opens a table as a command would: take a frame, fill its strings, then let UpdateTexts pass
    // them to the window. The header and body are appended to, so this relies on OpenTableFrame
    // handing out empty texts even when it reuses a window.
    CTableFrame* OpenTable(const std::string& title)
    {
        CTableFrame* frame = View().OpenTableFrame();
        frame->m_pView = &View();
        frame->m_Title = title;
        frame->m_HeaderText += "header of " + title;
        frame->m_BodyText += "row of " + title;
        frame->UpdateTexts();
        frame->showNormal();
        return frame;
    }

    // A run of two individual storms "S1" and "S2" of two stored 5-minute steps, and a node N1 with
    // its levels and peaks.
    Node& MakeNodeResults()
    {
        // Individual storms, since ensemble mode changes what the results commands show. The
        // context element set below is what the view's table commands act on.
        g_EnsembleMode = 0;
        MakeStorms(2);
        m_Node = std::make_unique<Node>();
        m_Node->SetName("N1");
        m_Node->m_IsNode = 1;
        m_Node->m_LevelSeriesPerStorm.AddTail(new float[2]{10.0f, 10.25f});
        m_Node->m_LevelSeriesPerStorm.AddTail(new float[2]{10.1f, 10.5f});
        // One peak for each storm followed by the worst case: 10.25 and 10.5, then 10.5 as the
        // larger of the two.
        m_Node->m_HighestLevelPerStorm = {10.25f, 10.5f, 10.5f};
        g_ContextElement = m_Node.get();
        return *m_Node;
    }

    // count individual storms "S1", "S2", ... of two stored 5-minute steps.
    void MakeStorms(int count)
    {
        // Names count from 1 and m_RunIndex from 0, so "S1" has index 0. Each storm has two steps
        // of 5 minutes, which gives table rows at 0 and 5 minutes.
        for (int k = 0; k < count; ++k) {
            auto storm = std::make_unique<CStorm>();
            storm->m_Name = Format("S%d", k + 1);
            storm->m_ComputationStep = 5.0f;
            storm->m_RunIndex = k;
            g_RunStorms.AddTail(storm.get());
            m_Storms.push_back(std::move(storm));
        }
        g_RunStormCount = count;
        g_StepCounts.assign(static_cast<std::size_t>(count), 2);
        g_ResultsAvailable = 1;
    }

    void Screenshot(QWidget* window, const std::string& name)
    {
        window->grab().save(QString::fromStdString(TestOutputDir() + "/" + name));
    }

    // Owns the storms that g_RunStorms points to, and must outlive their stay in that list.
    std::vector<std::unique_ptr<CStorm>> m_Storms;
    std::unique_ptr<Node> m_Node;
};

// Age is told by m_CreationNumber, not by slot. A reused window gets the next number and so
// becomes the newest.
TEST_F(TableFrameTest, TheThirteenthTableReusesTheOldestWindowEmptied)
{
    std::vector<CTableFrame*> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(OpenTable(Format("T%d", i + 1)));
    EXPECT_EQ(OpenCount(), 12);
    const int newest = frames.back()->m_CreationNumber;
    CTableFrame* reused = View().OpenTableFrame();
    EXPECT_EQ(reused, frames.front());
    EXPECT_EQ(OpenCount(), 12);
    EXPECT_TRUE(reused->m_Title.empty());
    EXPECT_TRUE(reused->m_HeaderText.empty());
    EXPECT_TRUE(reused->m_BodyText.empty());
    EXPECT_TRUE(reused->BodyEdit()->toPlainText().isEmpty());
    // With the number renewed, the first window is no longer the oldest. If it kept its old
    // number, every later table would land in that same window.
    EXPECT_EQ(reused->m_CreationNumber, newest + 1);
    reused->m_Title = "T13";
    reused->m_BodyText = "only the new row";
    reused->UpdateTexts();
    EXPECT_EQ(reused->windowTitle(), "T13");
    EXPECT_EQ(reused->BodyEdit()->toPlainText(), "only the new row");
    // The next one reuses the second window, now the oldest.
    EXPECT_EQ(View().OpenTableFrame(), frames[1]);
}

// Closing the fourth of five tables frees slot 3, and the next table must take that slot, not the
// unused slot 5. The window's position follows from the slot, so it also takes the closed window's
// place.
TEST_F(TableFrameTest, ANewTableTakesTheFreedSlotAndItsPlace)
{
    std::vector<CTableFrame*> frames;
    for (int i = 0; i < 5; ++i) frames.push_back(OpenTable(Format("T%d", i + 1)));
    frames[3]->RunCommand(kIdTableClose);
    EXPECT_EQ(g_TableFrames[3], nullptr);
    EXPECT_EQ(OpenCount(), 4);
    CTableFrame* next = OpenTable("T6");
    EXPECT_EQ(g_TableFrames[3], next);
    // Slot 3 lies 3 × 20 pixels below the view's top, on the left half of the view.
    const QPoint viewTop = View().mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(next->geometry().top(), viewTop.y() + 60);
    EXPECT_EQ(next->geometry().left(), viewTop.x());
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, so 1
    // is added to compare edges.
    EXPECT_EQ(next->geometry().right() + 1, (viewTop.x() + View().width()) / 2);
}

TEST_F(TableFrameTest, CloseAllTablesClosesEveryWindowIncludingItsOwn)
{
    std::vector<CTableFrame*> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(OpenTable(Format("T%d", i + 1)));
    frames[2]->RunCommand(kIdTableCloseAll);
    EXPECT_EQ(OpenCount(), 0);
    // The old pointers are still called here, so closing must empty the slots without deleting the
    // frames on the spot. The command also runs inside one of the windows it closes.
    for (CTableFrame* frame : frames) EXPECT_FALSE(frame->isVisible());
}

TEST_F(TableFrameTest, CopyToClipboardPutsTitleHeaderAndRows)
{
    // The three parts are joined by CRLF with none added at the end. An empty table therefore
    // gives just the two separators, which also shows that something was copied at all.
    CTableFrame* empty = View().OpenTableFrame();
    empty->RunCommand(kIdTableCopy);
    EXPECT_EQ(m_Scripted.Clipboard().Text(), std::optional<std::string>("\r\n\r\n"));
    CTableFrame* table = OpenTable("T");
    table->RunCommand(kIdTableCopy);
    EXPECT_EQ(m_Scripted.Clipboard().Text(), std::optional<std::string>("T\r\nheader of T\r\nrow of T"));
}

TEST_F(TableFrameTest, WaterLevelAndPeakTablesOpenFromTheContextCommands)
{
    MakeNodeResults();
    // One table opens for each storm, so S1 takes slot 0 and S2 slot 1; the peak table opened
    // later goes to slot 2.
    ASSERT_TRUE(View().RunCommand(kIdViewHglTables));
    ASSERT_EQ(OpenCount(), 2);
    CTableFrame* second = g_TableFrames[1];
    EXPECT_EQ(second->windowTitle(), "N1 Water Level - S2");
    EXPECT_EQ(second->m_pView, &View());
    // The header is read back from the edit, which turns CRLF into "\n", while the body below is
    // compared in the frame's own string, where CRLF remains.
    EXPECT_EQ(second->HeaderEdit()->toPlainText(), "\n\n\t Time\tWater Level\n\t(mins)\tElevation (m)");
    EXPECT_EQ(second->m_BodyText, "\t   0\t10.100\r\n\t   5\t10.500\r\n");
    EXPECT_TRUE(second->isVisible());
    Screenshot(second, "table-window-water-levels.png");

    ASSERT_TRUE(View().RunCommand(kIdViewPeakHglTable));
    CTableFrame* peaks = g_TableFrames[2];
    ASSERT_NE(peaks, nullptr);
    EXPECT_EQ(peaks->windowTitle(), "Peak HGLs for N1");
    EXPECT_EQ(peaks->BodyEdit()->document()->defaultTextOption().tabs().size(), 3);
    Screenshot(peaks, "table-window-peak-hgls.png");
    peaks->RunCommand(kIdTableCopy);
    // Only the two storms are listed, although the node holds a third value for the worst case.
    // The Copy Peak command tested further down does add that row.
    EXPECT_EQ(m_Scripted.Clipboard().Text(),
              std::optional<std::string>("Peak HGLs for N1\r\n\r\n Storm\tPeak HGL\r\n\t( m )\r\nS1\t10.250\r\nS2\t10.500\r\n"));

    // Clearing the results deletes every table window.
    View().ClearResults();
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(TableFrameTest, AFourteenStormRunLeavesTheTablesOfStorms3To14Open)
{
    g_EnsembleMode = 0;
    MakeStorms(14);
    // The pipe is local and is destroyed before TearDown runs, so the test itself must clear
    // g_ContextElement at its end.
    CPipe pipe;
    pipe.SetName("P1");
    pipe.m_IsLink = 1;
    for (int k = 0; k < 14; ++k) pipe.m_StormSeries.AddTail(new float[2]{0.1f, 0.2f});
    g_ContextElement = &pipe;
    ASSERT_TRUE(View().RunCommand(kIdViewHydrographTables));
    std::vector<std::string> titles;
    for (const CTableFrame* frame : g_TableFrames) titles.push_back(frame ? frame->m_Title : "");
    // Sorts by the number after the last "S". Sorting as text would put S10 before S3, and the
    // slots themselves are out of order because S13 and S14 sit in the first two.
    std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(a.rfind('S') + 1)) < std::stoi(b.substr(b.rfind('S') + 1));
    });
    ASSERT_EQ(titles.size(), 12u);
    EXPECT_EQ(titles.front(), "P1 Hydrograph - S3");
    EXPECT_EQ(titles.back(), "P1 Hydrograph - S14");
    // The 13th and 14th storms took the windows of the first two.
    EXPECT_EQ(g_TableFrames[0]->m_Title, "P1 Hydrograph - S13");
    EXPECT_EQ(g_TableFrames[1]->m_Title, "P1 Hydrograph - S14");
    View().ClearResults();
    g_ContextElement = nullptr;
}

TEST_F(TableFrameTest, PeakValuesGoToTheClipboardAndMissingResultsAreSaidSo)
{
    Node& node = MakeNodeResults();
    ASSERT_TRUE(View().RunCommand(kIdCopyPeakHgls));
    EXPECT_EQ(m_Scripted.Clipboard().Text(),
              std::optional<std::string>("Storm\tN1 Peak HGL\r\nS1\t10.250\r\nS2\t10.500\r\nWorst case\t10.500\r\n"));

    // A node whose level list holds one storm of the two.
    node.m_LevelSeriesPerStorm.DeleteAllArraysAndClear();
    // One series for a run of two storms counts as not saved at all: the command is still handled,
    // but it gives the message and opens no table, not even for the storm that has data.
    node.m_LevelSeriesPerStorm.AddTail(new float[2]{10.0f, 10.25f});
    ASSERT_TRUE(View().RunCommand(kIdViewHglTables));
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Sorry, these results for N1 were not saved.");
    CPipe pipe;
    pipe.SetName("P1");
    pipe.m_IsLink = 1;
    g_ContextElement = &pipe;
    // This pipe has no peak flows, so the copy command gives the same kind of message with the
    // pipe's name in it.
    ASSERT_TRUE(View().RunCommand(kIdCopyPeakFlows));
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Sorry, these results for P1 were not saved.");
    g_ContextElement = nullptr;
}

TEST_F(TableFrameTest, CopyNotesToSpreadsheetFromTheEditMenu)
{
    auto* node = new Node();
    node->SetName("N1");
    node->m_IsNode = 1;
    node->m_Comments = "check the lid";
    // The node is handed to the project's shape list and is not deleted here.
    g_ShapeList->AddShape(node);
    Run(kIdCopyNotes);
    // The first check ties the command to the formatter, and the second pins down the row itself,
    // so the two cannot agree merely by both being empty.
    EXPECT_EQ(m_Scripted.Clipboard().Text(), std::optional<std::string>(FormatNotesForSpreadsheet(*g_ShapeList)));
    EXPECT_NE(m_Scripted.Clipboard().Text()->find("N1\tcheck the lid\r\n"), std::string::npos);
}

TEST_F(TableFrameTest, TheStormBoxChoosesTheDisplayedStormUnlessEnsembleStatisticsAreShown)
{
    MakeNodeResults();
    g_DisplayedStormIndex = 2;
    View().FillResultsStormBox({"S1", "S2", "Worst case major storm"});
    ASSERT_NE(g_ResultsStormCombo, nullptr);
    EXPECT_EQ(g_ResultsStormCombo->objectName(), "1");
    EXPECT_EQ(g_ResultsStormCombo->count(), 3);
    EXPECT_EQ(g_ResultsStormCombo->currentIndex(), 2);
    g_ResultsStormCombo->setCurrentIndex(0);
    EXPECT_EQ(g_DisplayedStormIndex, 0);
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    // With ensemble mode 1 and selection mode 0 the box still moves to entry 1, but the displayed
    // storm stays at 0. Once the selection mode is 1, the next choice counts again. Each step
    // picks a different entry because a combo box signals only a change of index.
    g_ResultsStormCombo->setCurrentIndex(1);
    EXPECT_EQ(g_DisplayedStormIndex, 0);
    g_StormSelectionMode = 1;
    g_ResultsStormCombo->setCurrentIndex(2);
    EXPECT_EQ(g_DisplayedStormIndex, 2);
}

TEST_F(TableFrameTest, TheStormBoxListsTheRunsStormsAndTheWorstCase)
{
    MakeNodeResults();
    // The global is pointed at a local model, so the earlier pointer is kept and put back at the
    // end; it would otherwise dangle once the test returns.
    CLossModel* projectModel = g_DefaultHydrologicalModel;
    CLossModel model("ILCL", 2);
    g_DefaultHydrologicalModel = &model;
    // With this storm set the last entry is worded for the minor storm. Index 2 is that entry,
    // after S1 and S2.
    g_RunStormSet = 2;
    g_DisplayedStormIndex = 2;
    // The plan's drawing shows the box it was given.
    auto fillAndDraw = [this] {
        View().FillResultsStormBoxFromRun();
        View().RenderPlan();
    };
    fillAndDraw();
    ASSERT_NE(g_ResultsStormCombo, nullptr);
    EXPECT_FALSE(g_ResultsStormCombo->isHidden());
    ASSERT_EQ(g_ResultsStormCombo->count(), 3);
    EXPECT_EQ(g_ResultsStormCombo->itemText(0), "S1");
    EXPECT_EQ(g_ResultsStormCombo->itemText(2), "Worst case minor storm");
    EXPECT_EQ(g_ResultsStormCombo->currentIndex(), 2);
    // Ensemble statistics show the caption box instead; clearing the results hides the box.
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    fillAndDraw();
    EXPECT_TRUE(g_ResultsStormCombo->isHidden());
    g_EnsembleMode = 0;
    fillAndDraw();
    EXPECT_FALSE(g_ResultsStormCombo->isHidden());
    View().ClearResults();
    // Clearing hides the box but does not delete it, so the global pointer can still be used.
    EXPECT_TRUE(g_ResultsStormCombo->isHidden());
    g_DefaultHydrologicalModel = projectModel;
}

} // namespace
