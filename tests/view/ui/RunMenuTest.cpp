// The plan view's Run menu and storm selections, offscreen with scripted services: discarding the
// results, the basic-model commands of the Run menu, the caption of the results shown, the
// enabling of sensitivity testing, the pit-loss revisions and the storm selections' Cancel rules.

#include "view/ui/GeneratedProject.h"
#include "view/ui/PlanViewFixture.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"
#include "rainfall/StormDialogData.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

class RunMenuTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        MakeFrame(false);
        View().OnInitialUpdate();
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_ResultsAvailable = 0;
        g_DefaultHydrologicalModel = nullptr;
        PlanViewFixture::TearDown();
    }
    // The command ids of the Run menu of the menu bar shown, in order (0 for a separator).
    std::vector<int> RunMenuIds()
    {
        std::vector<int> ids;
        for (QAction* top : m_Frame->menuBar()->actions()) {
            if (!top->menu() || top->menu()->title() != "&Run") continue;
            for (QAction* action : top->menu()->actions()) ids.push_back(action->property("commandId").toInt());
        }
        return ids;
    }
    // Results of a run of one storm, as a run leaves them.
    void MakeResults()
    {
        m_Storm.m_Name = "Storm 3";
        g_RunStorms.AddTail(&m_Storm);
        g_RunStormCount = 1;
        g_ResultsAvailable = 1;
    }

    CStorm m_Storm;
};

TEST_F(RunMenuTest, ClearResultsWithoutResultsStillEmptiesTheStormsAndTheLog)
{
    m_Storm.m_Name = "Storm 3";
    g_RunStorms.AddTail(&m_Storm);
    g_RunStormCount = 1;
    g_ResultsAvailable = 0;
    g_RunLog = "Run log";
    View().ClearResults();
    EXPECT_EQ("", g_RunLog);
    EXPECT_TRUE(g_RunStorms.IsEmpty());
    EXPECT_EQ(0, g_RunStormCount);
    EXPECT_EQ(nullptr, View().ResultsCaptionBox());
}

TEST_F(RunMenuTest, TheCaptionBoxIsSizedByItsLinesAndHiddenWithTheResults)
{
    CLossModel runoff("IL CL", 2);
    g_DefaultHydrologicalModel = &runoff;
    g_EnsembleMode = 0;
    MakeResults();
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 1;
    g_RunLog = "You really must fix the pits.";
    View().DrawResultsCaption();
    QLabel* caption = View().ResultsCaptionBox();
    ASSERT_NE(nullptr, caption);
    EXPECT_EQ("Storm 3\nusing Lite hydraulic model.\nYou cannot rely on these results.\nYou really MUST act on the "
              "warnings in the run log.",
              caption->text().toStdString());
    // 55 average characters wide, 5.5 text lines high, at the top left.
    const QFontMetrics metrics(caption->font());
    EXPECT_EQ(55 * metrics.averageCharWidth(), caption->width());
    EXPECT_EQ(static_cast<int>(metrics.height() * 5.5), caption->height());
    EXPECT_EQ(QPoint(0, 0), caption->pos());

    View().ClearResults();
    EXPECT_EQ(0, g_ResultsAvailable);
    EXPECT_TRUE(caption->isHidden());
    EXPECT_EQ("", g_RunLog);
    g_UnsteadyHydraulics = 0;
    g_LiteHydraulics = 0;
}

TEST_F(RunMenuTest, TheBasicModelCommandsLeaveAndReturnOnce)
{
    const int major = kIdAnalyseMajorBasic, minor = kIdAnalyseMinorBasic;
    auto count = [](const std::vector<int>& ids, int id) { return std::count(ids.begin(), ids.end(), id); };
    // A runoff-routing project of individual storms: the main menu bar.
    CLossModel runoff("IL CL", 2);
    g_DefaultHydrologicalModel = &runoff;
    g_EnsembleMode = 0;
    View().ChooseFrameMenu();
    g_BasicModelAvailable = 0;
    View().UpdateRunMenu();
    std::vector<int> ids = RunMenuIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(0, count(ids, major));
    EXPECT_EQ(0, count(ids, minor));

    g_BasicModelAvailable = 1;
    View().UpdateRunMenu();
    View().UpdateRunMenu();
    ids = RunMenuIds();
    EXPECT_EQ(1, count(ids, major));
    EXPECT_EQ(1, count(ids, minor));
    ASSERT_GT(ids.size(), 5u);
    EXPECT_EQ(major, ids[4]);
    EXPECT_EQ(minor, ids[5]);

    // The Rational Method's Run menu holds them at its top: nothing is added there, and they are the
    // only runs it has, so they stay even while the basic model is said to be unavailable.
    CLossModel rational("Rational", 4);
    g_DefaultHydrologicalModel = &rational;
    g_BasicModelAvailable = 0;
    View().ChooseFrameMenu();
    View().UpdateRunMenu();
    g_BasicModelAvailable = 1;
    View().UpdateRunMenu();
    ids = RunMenuIds();
    ASSERT_GT(ids.size(), 1u);
    EXPECT_EQ(major, ids[0]);
    EXPECT_EQ(minor, ids[1]);
    EXPECT_EQ(1, count(ids, major));
    EXPECT_EQ(1, count(ids, minor));
}

// Sensitivity testing is enabled as the Analyse commands are, by the data of the project opened: a
// pit without a pit family keeps it disabled; once every element is complete it is enabled.
TEST_F(RunMenuTest, SensitivityTestingNeedsCompleteDataAndCancelRunsNothing)
{
    OpenGeneratedProject(*m_Document, View(), m_Data.File("incomplete.pvx"), false);
    EXPECT_FALSE(View().GetCommandState(kIdSensitivityTesting).enabled);
    EXPECT_FALSE(View().GetCommandState(kIdAnalyseMajorFull).enabled);
    OpenGeneratedProject(*m_Document, View(), m_Data.File("complete.pvx"), true);
    EXPECT_TRUE(View().GetCommandState(kIdSensitivityTesting).enabled);
    EXPECT_TRUE(View().GetCommandState(kIdAnalyseMajorFull).enabled);
    m_Scripted.Dialogs().RegisterDialog("CSensitivityDlg", [](CDialogData&) { return IDCANCEL; });
    g_RunPurpose = 0;
    g_SensitivityRun = 0;
    EXPECT_TRUE(View().RunCommand(kIdSensitivityTesting));
    EXPECT_EQ(std::vector<std::string>{"CSensitivityDlg"}, m_Scripted.Dialogs().DialogsRun());
    EXPECT_EQ(0, g_RunPurpose);
    EXPECT_EQ(0, g_SensitivityRun);
}

TEST_F(RunMenuTest, PitLossRevisionsNeedAResult)
{
    g_ResultsAvailable = 0;
    Run(kIdReviseLossesMills);
    Run(kIdReviseLossesQudm);
    const std::string message = "You need to run an analysis before PLUVIX can revise pit loss coefficients, "
                                "because flows are needed during this process.";
    EXPECT_EQ((std::vector<std::string>{message, message}), m_Scripted.Messages().Texts());
    EXPECT_FALSE(m_Document->IsModified());

    // With results but no pit: nothing changes and the results stay.
    MakeResults();
    m_Scripted.Messages().QueueAnswer(IDYES);
    Run(kIdReviseLossesQudm);
    EXPECT_EQ("No changes made", m_Scripted.Messages().Last().text);
    EXPECT_EQ(1, g_ResultsAvailable);
    EXPECT_FALSE(m_Document->IsModified());
}

TEST_F(RunMenuTest, IndividualStormSelectionStoresOnOkAndClearsOnAnyChange)
{
    CLossModel runoff("IL CL", 2);
    g_DefaultHydrologicalModel = &runoff;
    g_EnsembleMode = 0;
    View().ChooseFrameMenu();
    struct Case {
        const char* what;
        int answer;
        int choice;
        std::vector<int> chosen;  // the dialog's slots, the rest -1
        int changed;
        std::vector<int> stored;  // the twelve slots after the command
        bool modified;
        bool cleared;
    };
    const std::vector<int> before = {4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const Case cases[] = {
        {"all storms", IDOK, 0, {}, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true, true},
        {"slots 3, -1, 7", IDOK, 1, {3, -1, 7}, 1, {3, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, true, true},
        // OK without a change still stores and marks the project modified, but keeps the results.
        {"OK unchanged", IDOK, 1, {4, 5}, 0, before, true, false},
        // Cancel keeps the slots; a change reported all the same discards the results.
        {"Cancel with a change", IDCANCEL, 1, {9}, 1, before, true, true},
        {"Cancel", IDCANCEL, 1, {9}, 0, before, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy(before.begin(), before.end(), g_MajorStorms);
        g_MajorStormChoice = 1;
        MakeResults();
        m_Scripted.Dialogs().RegisterDialog("CSelectStormsDialog", [&c](CDialogData& base) {
            auto& data = dynamic_cast<CSelectStormsData&>(base);
            EXPECT_EQ("Select Major Storms", data.m_Title);
            std::fill(std::begin(data.m_Positions), std::end(data.m_Positions), -1);
            std::copy(c.chosen.begin(), c.chosen.end(), data.m_Positions);
            data.m_Choice = c.choice;
            data.m_Changed = c.changed;
            return c.answer;
        });
        Run(kIdSelectMajorStorms);
        EXPECT_EQ(c.stored, std::vector<int>(g_MajorStorms, g_MajorStorms + 12));
        EXPECT_EQ(c.modified, m_Document->IsModified());
        EXPECT_EQ(c.cleared ? 0 : 1, g_ResultsAvailable);
        EXPECT_EQ(c.cleared, g_RunStorms.IsEmpty());
        g_RunStorms.RemoveAll();
    }
}

TEST_F(RunMenuTest, EnsembleStormPickers)
{
    CLossModel runoff("IL CL", 2);
    g_DefaultHydrologicalModel = &runoff;
    g_EnsembleMode = 1;
    g_StormSelectionMode = 2;
    g_EnsembleStormList = &g_BurstStormList;
    auto* burst = new CStorm(60.0f, 5.0f);
    burst->m_DurationText = "1 hour";
    g_BurstStormList.AddTail(burst);
    View().ChooseFrameMenu();
    std::fill(std::begin(g_MajorEnsembleStorms), std::end(g_MajorEnsembleStorms), -1);
    std::fill(std::begin(g_MinorEnsembleStorms), std::end(g_MinorEnsembleStorms), -1);

    // Cancelling the major picker does not open the minor one.
    int majorAnswer = IDCANCEL, minorAnswer = IDCANCEL;
    m_Scripted.Dialogs().RegisterDialog("CSelectIndividualStorms", [&](CDialogData& base) {
        auto& data = dynamic_cast<CSelectIndividualStormsData&>(base);
        const bool major = data.m_Title == "Select Major Storms";
        std::fill(std::begin(data.m_Positions), std::end(data.m_Positions), -1);
        data.m_Positions[0] = major ? 2 : -1;
        data.m_Positions[1] = major ? 0 : 5;
        data.m_Changed = 1;
        return major ? majorAnswer : minorAnswer;
    });
    MakeResults();
    Run(kIdSelectMajorMinorStorms);
    EXPECT_EQ(std::vector<std::string>{"CSelectIndividualStorms"}, m_Scripted.Dialogs().DialogsRun());
    EXPECT_EQ(-1, g_MajorEnsembleStorms[0]);
    EXPECT_FALSE(m_Document->IsModified());
    EXPECT_EQ(1, g_ResultsAvailable);

    // OK on the major picker stores (2, 0) and opens the minor one, whose Cancel with a change keeps
    // its slots but still marks the project modified and clears the results.
    majorAnswer = IDOK;
    Run(kIdSelectMajorMinorStorms);
    EXPECT_EQ(3u, m_Scripted.Dialogs().DialogsRun().size());
    EXPECT_EQ((std::vector<int>{2, 0, -1}), std::vector<int>(g_MajorEnsembleStorms, g_MajorEnsembleStorms + 3));
    EXPECT_EQ(-1, g_MinorEnsembleStorms[0]);
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(0, g_ResultsAvailable);

    // The minor picker's OK stores its storm first.
    minorAnswer = IDOK;
    Run(kIdSelectMajorMinorStorms);
    EXPECT_EQ((std::vector<int>{5, -1}), std::vector<int>(g_MinorEnsembleStorms, g_MinorEnsembleStorms + 2));
    g_BurstStormList.RemoveAll();
    delete burst;
    g_EnsembleStormList = nullptr;
    g_EnsembleMode = 0;
    g_StormSelectionMode = 0;
}

}  // namespace
