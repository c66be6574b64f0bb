// The Run menu's commands around a run: the data-complete flags, the caption of the results shown,
// the revision of the pits' Ku from the charts and sensitivity testing, with scripted services.

#include "analysis/RunCommands.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Culvert.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Fixture that gives each test its own network and services. The commands under test work through
// globals, so the constructor points g_ShapeList at the fixture's list and the destructor puts the
// previous pointer back. Locals of a test body are gone before this destructor runs, so anything
// the list still holds must no longer refer to them.
class RunCommandsTest : public ::testing::Test {
protected:
    RunCommandsTest() : m_Use(m_Services.Services())
    {
        // The project is reset first, so the list pointer saved next is the one in force after the
        // reset.
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
    }
    ~RunCommandsTest() override
    {
        // The shapes are deleted while g_ShapeList still points at their own list; only then is
        // the earlier list restored.
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        // A test may have added the address of a local storm here, which is dead by now, so the
        // pointers are dropped before the project is reset.
        g_RunStorms.RemoveAll();
        StartFreshProject();
    }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CScriptedServices m_Services;
    // Must stay declared after m_Services: it is initialised from that object, and reverse
    // destruction ends its scope while the services still exist.
    ScopedServices m_Use;
};

// ---------------------------------------------------------------------------------------------
// Data-complete flags

TEST_F(RunCommandsTest, DataCompleteFlagsFollowTheElements)
{
    g_PitDataFormat = 1;
    // Five inputs describe one pipe, one pit and one node; the three ints are the flags expected
    // from them.
    struct Case {
        const char* what;
        bool pipeComplete, pipeTyped, pitComplete, pitSized, nodeComplete;
        int all, pipeDesign, pitDesign;
    };
    // Each row after the first switches off exactly one input, so a changed flag can be traced to
    // it. A missing type or size leaves the overall flag at 1 and affects only the design flags:
    // without a pipe type both drop to 0, without a pit size only the pits' does. An incomplete
    // pit or node clears all three.
    const Case cases[] = {
        {"everything complete", true, true, true, true, true, 1, 1, 1},
        // An incomplete pipe stops the analysis, not the pipe design.
        {"incomplete pipe", false, true, true, true, true, 0, 1, 1},
        {"pipe without type", true, false, true, true, true, 1, 0, 0},
        {"incomplete pit", true, true, false, true, true, 0, 0, 0},
        // A complete pit without its size is ready for the pipes' design, not the pits'.
        {"pit without size", true, true, true, false, true, 1, 1, 0},
        {"incomplete node", true, true, true, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shapelist network;
        auto* pipe = new CPipe(false);
        pipe->m_DataComplete = c.pipeComplete;
        // An index of -1 stands for no choice made; 0 is already a valid type, so a test for
        // nonzero would be wrong.
        pipe->m_TypeIndex = c.pipeTyped ? 0 : -1;
        auto* pit = new CPit(CPit::Temporary{});
        pit->m_DataComplete = c.pitComplete;
        pit->m_SizeIndex = c.pitSized ? 2 : -1;
        auto* node = new Node();
        node->m_DataComplete = c.nodeComplete;
        network.AddShape(pipe);
        network.AddShape(pit);
        network.AddShape(node);
        // With 0 as second argument the stored m_DataComplete values are taken as they are.
        // Passing 1 would validate the elements again and could overwrite the values this row has
        // just set.
        const DataCompleteFlags flags = ComputeDataCompleteFlags(&network, 0);
        EXPECT_EQ(c.all, flags.m_AllDataComplete);
        EXPECT_EQ(c.pipeDesign, flags.m_PipeDesignDataComplete);
        EXPECT_EQ(c.pitDesign, flags.m_PitDesignDataComplete);
        // The list has the only lasting pointers to the three elements, so they are freed here,
        // once per case. A failed EXPECT does not leave the loop, so this line is still reached.
        network.DeleteAll(nullptr);
    }
    // An empty network (or none) clears all three.
    shapelist empty;
    const DataCompleteFlags none = ComputeDataCompleteFlags(&empty, 0);
    EXPECT_EQ(0, none.m_AllDataComplete + none.m_PipeDesignDataComplete + none.m_PitDesignDataComplete);
    // The missing network is passed with revalidation switched on, so that path must cope with
    // null as well.
    const DataCompleteFlags missing = ComputeDataCompleteFlags(nullptr, 1);
    EXPECT_EQ(0, missing.m_AllDataComplete + missing.m_PipeDesignDataComplete + missing.m_PitDesignDataComplete);
}

TEST_F(RunCommandsTest, RevalidatingReDerivesEachElementsFlag)
{
    // A culvert without an outgoing link is incomplete once it validates again.
    shapelist network;
    auto* culvert = new CCulvert();
    culvert->m_DataComplete = 1;
    network.AddShape(culvert);
    // This call has to come first: it reads the flag set by hand, while the next one writes 0 back
    // into the culvert.
    EXPECT_EQ(1, ComputeDataCompleteFlags(&network, 0).m_AllDataComplete);
    EXPECT_EQ(0, ComputeDataCompleteFlags(&network, 1).m_AllDataComplete);
    EXPECT_EQ(0, culvert->m_DataComplete);
    network.DeleteAll(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The caption of the results shown

TEST_F(RunCommandsTest, ResultsCaptionSaysWhichResultsThePlanShows)
{
    CLossModel runoff("IL CL", 2);
    CLossModel rational("Rational", 4);
    CStorm storm;
    storm.m_Name = "1% AEP 25 min burst 3";
    storm.m_Aep = "1%";
    // The list gets the address of a local, so later changes to storm.m_Aep show up in the
    // caption. For the same reason the list must be emptied before the test returns.
    g_RunStorms.AddTail(&storm);

    struct Case {
        const char* what;
        // Applied on top of the common starting state, so a row states only what differs from one
        // full unsteady storm with results.
        std::function<void()> set;
        bool shown;
        std::string text;
    };
    // The first line of a caption depends on how the storms were chosen. One storm gives its own
    // name, several give the worst case with set 1 as major and 2 as minor, and an ensemble run
    // gives means for result kind 1 and medians for 0. Selection mode 2 overrides the ensemble
    // wording. The lambdas that change the local storm or model capture by reference, so they act
    // on the objects the globals point to.
    const Case cases[] = {
        {"no results", [] { g_ResultsAvailable = 0; }, false, ""},
        {"Rational Method", [&] { g_DefaultHydrologicalModel = &rational; }, false, ""},
        {"one storm, lite", [] { g_RunStormCount = 1; g_LiteHydraulics = 1; }, true,
         "1% AEP 25 min burst 3\r\nusing Lite hydraulic model."},
        {"several major storms, full", [] { g_RunStormCount = 3; g_RunStormSet = 1; }, true,
         "Worst case major storm\r\nusing Full Unsteady hydraulic model."},
        {"several minor storms", [] { g_RunStormCount = 3; g_RunStormSet = 2; }, true,
         "Worst case minor storm\r\nusing Full Unsteady hydraulic model."},
        {"ensemble means", [] { g_EnsembleMode = 1; g_EnsembleResultKind = 1; }, true,
         "Mean results for critical 1% AEP ensembles\r\nusing Full Unsteady hydraulic model."},
        {"ensemble medians", [] { g_EnsembleMode = 1; g_EnsembleResultKind = 0; }, true,
         "Results for median storm in critical 1% AEP ensembles\r\nusing Full Unsteady hydraulic model."},
        {"ensemble means in EY", [&] { g_EnsembleMode = 1; g_EnsembleResultKind = 1; storm.m_Aep = "0.2EY"; }, true,
         "Mean results for critical 0.2EY ensembles\r\nusing Full Unsteady hydraulic model."},
        {"ensemble medians in EY", [&] { g_EnsembleMode = 1; g_EnsembleResultKind = 0; storm.m_Aep = "0.2EY"; }, true,
         "Results for median storm in critical 0.2EY ensembles\r\nusing Full Unsteady hydraulic model."},
        // Storms picked one by one from the ensembles: the run's own storms.
        {"picked ensemble storms", [] { g_EnsembleMode = 1; g_StormSelectionMode = 2; g_RunStormCount = 1; }, true,
         "1% AEP 25 min burst 3\r\nusing Full Unsteady hydraulic model."},
        // The basic model runs without the unsteady engine, whatever the lite flag holds.
        {"one storm, basic", [] { g_UnsteadyHydraulics = 0; }, true, "1% AEP 25 min burst 3\r\nusing Basic hydraulic model."},
        {"several minor storms, basic", [] { g_UnsteadyHydraulics = 0; g_LiteHydraulics = 1; g_RunStormCount = 3; g_RunStormSet = 2; },
         true, "Worst case minor storm\r\nusing Basic hydraulic model."},
        {"ensemble means, basic", [] { g_UnsteadyHydraulics = 0; g_EnsembleMode = 1; g_EnsembleResultKind = 1; }, true,
         "Mean results for critical 1% AEP ensembles\r\nusing Basic hydraulic model."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every global that a row may change is set again here, the storm's AEP included.
        // Otherwise the 0.2EY of one row would leak into the next ones and the order of the table
        // would matter.
        g_ResultsAvailable = 1;
        g_DefaultHydrologicalModel = &runoff;
        g_RunStormCount = 1;
        g_RunStormSet = 1;
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        g_EnsembleMode = 0;
        g_StormSelectionMode = 0;
        storm.m_Aep = "1%";
        // Runs after the starting values, which would otherwise undo the row's changes.
        c.set();
        const ResultsCaption caption = ComposeResultsCaption("");
        EXPECT_EQ(c.shown, caption.m_Shown);
        EXPECT_EQ(c.text, caption.m_Text);
        // The height factor is 3.0 in every row, even where no caption is shown.
        EXPECT_EQ(3.0, caption.m_LineFactor);
    }

    // A run log that says "You really": two lines more, 5.5 lines high.
    g_ResultsAvailable = 1;
    // The last row of the table left the basic model and ensemble mode switched on, so the state
    // is set by hand again.
    g_DefaultHydrologicalModel = &runoff;
    g_EnsembleMode = 0;
    g_RunStormCount = 1;
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 1;
    const ResultsCaption warned = ComposeResultsCaption("WARNING: You really should check the pits.");
    EXPECT_EQ("1% AEP 25 min burst 3\r\nusing Lite hydraulic model.\r\nYou cannot rely on these results.\r\nYou really "
              "MUST act on the warnings in the run log.",
              warned.m_Text);
    // The two extra lines add 2.5 to the usual 3.0, that is 1.25 each.
    EXPECT_EQ(5.5, warned.m_LineFactor);
    // The storm list and the model pointer refer to locals of this test, so both are cleared while
    // those objects still exist.
    g_RunStorms.RemoveAll();
    g_DefaultHydrologicalModel = nullptr;
    g_UnsteadyHydraulics = 0;
    g_LiteHydraulics = 0;
}

// ---------------------------------------------------------------------------------------------
// Revising Ku from the charts

// A pit with two 500 mm inflows, one straight and one turned 2 rad, 0.5 m³/s each, into a 600 mm
// outlet carrying 1 m³/s: the Hare-Orme chart (99). Without surface inflow Ku is the junction loss
// 2.3 - 2 (0.6 / 1)² (cos(2) + 1) = 1.88 (to three figures), and the ratios read are
// "Qg/Qo=0.00, S/Do=3.0".
class ChartLayout : public PitLayout {
public:
    explicit ChartLayout(const char* name)
    {
        pit->SetName(name);
        pit->m_HighestLevelPerStorm = {1.2f};
        // The outlet's 1.0 equals the two inflows of 0.5 together, which leaves nothing to come
        // from the surface: hence Qg/Qo=0.00.
        outlet->m_PeakFlow[0] = 1.0f;
        AddInflow(500.0f, 0.0, 0.5f);
        // Only the turned pipe enters the loss formula with its angle: cos(2) is -0.416, so Ku is
        // 2.3 - 0.72 × 0.584 = 1.8796, rounded to 1.88.
        AddInflow(500.0f, 2.0, 0.5f);
        // Kept separately because Release() empties the owning pointer, while the tests and the
        // destructor still need the pit.
        m_Pit = pit.get();
    }
    // The body runs before the base class destroys its pipes, and the pit must still be alive
    // then. That holds because the layouts are locals of a test and the fixture deletes its list
    // only afterwards.
    ~ChartLayout()
    {
        // The network deletes the pit after the pipes are gone: it no longer refers to them.
        m_Pit->m_IncomingLinks.RemoveAll();
        m_Pit->m_OutgoingLink = nullptr;
    }
    CPit* Pit() const { return m_Pit; }
    // The pit, for the network to own.
    CPit* Release() { return pit.release(); }

private:
    CPit* m_Pit = nullptr;
};

const char* const kQuestion =
    "The current values of pit loss coefficients for full pipe flow will be lost.  PLUVIX will change them based on "
    "the QUDM Volume 2 (2008) charts using surface inflow, flows in pipes, incoming pipe angles, pipe sizes and "
    "levels.\n\nPit losses for part full flow will not change for pits using either the QUDM method or a specified "
    "loss in mm. Do you want to proceed?";

TEST_F(RunCommandsTest, QudmRevisionNeedsResultsAndAYes)
{
    ChartLayout layout("P1");
    m_List.AddShape(layout.Release());
    g_ResultsAvailable = 0;
    // Missing results are reported before anything is asked: the single message is the
    // explanation, not the question.
    EXPECT_EQ(PitLossRevision::kNoResults, ReviseLossesQudm());
    EXPECT_EQ(std::vector<std::string>{"You need to run an analysis before PLUVIX can revise pit loss coefficients, "
                                       "because flows are needed during this process."},
              m_Services.Messages().Texts());

    m_Services.Messages().Clear();
    g_ResultsAvailable = 1;
    // The answer is queued before the call, because the question is put and answered inside it.
    m_Services.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(PitLossRevision::kDeclined, ReviseLossesQudm());
    EXPECT_EQ(std::vector<std::string>{kQuestion}, m_Services.Messages().Texts());
    // 1.5 is the Ku the layout starts with, so a refusal has left it alone.
    EXPECT_FLOAT_EQ(1.5f, layout.Pit()->m_Ku);
    EXPECT_EQ(0, m_Services.Clipboard().SetTextCount());
}

TEST_F(RunCommandsTest, QudmRevisionSummarisesEveryPitExamined)
{
    g_ResultsAvailable = 1;
    ChartLayout revised("P1");
    ChartLayout locked("P2");
    // The locked pit gets a Ku of its own, 0.7, so that a recalculation or a reset to 1.5 would
    // both be noticed.
    locked.Pit()->m_KuLocked = 1;
    locked.Pit()->m_Ku = 0.7f;
    ChartLayout dry("P3");  // no flow in its outlet
    // Small but not zero: 0.0005 already counts as no flow. The test without any new Ku uses an
    // exact zero.
    dry.outlet->m_PeakFlow[0] = 0.0005f;
    // The container holds the newest element first: P1, P2, P3 in container order.
    m_List.AddShape(dry.Release());
    m_List.AddShape(locked.Release());
    m_List.AddShape(revised.Release());

    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_EQ(PitLossRevision::kRevised, ReviseLossesQudm());
    // The tolerance is tight enough to prove the rounding: the unrounded 1.8796 would miss 1.88 by
    // about 0.0004 and fail.
    EXPECT_NEAR(1.88f, revised.Pit()->m_Ku, 1e-5);
    EXPECT_FLOAT_EQ(0.7f, locked.Pit()->m_Ku);
    EXPECT_FLOAT_EQ(1.5f, dry.Pit()->m_Ku);
    // The locked pit has no row; the dry one keeps its Ku, "not calculated".
    EXPECT_EQ(std::optional<std::string>("Pit\tInitial K\tRevised K\tChart (2008)\tRatios\r\n"
                                         "P1\t1.5\t1.88\tH-O\tQg/Qo=0.00, S/Do=3.0\r\n"
                                         "P3\t1.5\tnot calculated\r\n"),
              m_Services.Clipboard().Text());
    const std::vector<std::string> texts = m_Services.Messages().Texts();
    // The first text is the question and the second the report. ASSERT stops the test here if one
    // is missing, since texts[1] is read next.
    ASSERT_EQ(2u, texts.size());
    // Only P3 is listed as not calculated; the locked P2 is left out here just as in the clipboard
    // table.
    EXPECT_EQ(
        "Pit loss coefficients have been changed based on current maximum flows and levels.  You will often get "
        "different coefficients if you use major storm or minor storm results.  This is due mainly to different "
        "relative flows in pipes and from the surface into the pit.\n\nYou should check the loss coefficients "
        "generated by PLUVIX.\n\nThere is a summary of changes on the Clipboard.  You can paste this into Excel to "
        "review it.\n\nLoss coefficients were not calculated for the following pits: P3.  Possible reasons are:\n  "
        "1) there is missing data (eg pit width B for Chart A1-24).\n  2) there are two pipes out of a pit.\n  3) "
        "there is no flow in the outlet pipe.\n\nQUDM does not cover case 2) or 3).  For case 1) please edit the data "
        "for these pits and complete the QUDM property sheet.  Then try again.",
        texts[1]);
}

TEST_F(RunCommandsTest, QudmRevisionWithoutAnyNewKuChangesNothing)
{
    g_ResultsAvailable = 1;
    ChartLayout dry("P3");
    dry.outlet->m_PeakFlow[0] = 0.0f;
    m_List.AddShape(dry.Release());
    // The clipboard is filled beforehand so that an unwanted summary would show by replacing this
    // text.
    m_Services.Clipboard().Put(std::string("kept"));
    m_Services.Messages().QueueAnswer(IDYES);
    // Even after a yes, a run over the pits that finds no new Ku reports no changes and skips the
    // summary.
    EXPECT_EQ(PitLossRevision::kNoChanges, ReviseLossesQudm());
    EXPECT_EQ("No changes made", m_Services.Messages().Last().text);
    EXPECT_EQ(std::optional<std::string>("kept"), m_Services.Clipboard().Text());
    EXPECT_FLOAT_EQ(1.5f, dry.Pit()->m_Ku);
    EXPECT_EQ(1, g_ResultsAvailable);
}

// ---------------------------------------------------------------------------------------------
// Sensitivity testing

TEST_F(RunCommandsTest, SensitivityDialogEditsTheFiveChanges)
{
    // The defaults of a new project.
    EXPECT_EQ("10", g_SensitivityPavedArea);
    EXPECT_EQ("10", g_SensitivitySupplementaryArea);
    EXPECT_EQ("10", g_SensitivityGrassedArea);
    EXPECT_EQ("20", g_SensitivityPavedTime);
    EXPECT_EQ("20", g_SensitivityGrassedTime);
    // Captured by reference, so the one registered dialog cancels on the first call and accepts
    // once this is set to IDOK.
    int answer = IDCANCEL;
    m_Services.Dialogs().RegisterDialog("CSensitivityDlg", [&answer](CDialogData& base) {
        // A cast to a reference throws if the command passes another kind of dialog data, so a
        // mismatch cannot go unnoticed.
        auto& data = dynamic_cast<CSensitivityData&>(base);
        // These checks run on both calls. On the second they also show that the cancelled edits
        // did not reach the values the dialog opens with.
        EXPECT_EQ("10", data.m_PavedArea);
        EXPECT_EQ("20", data.m_GrassedTime);
        // The fields are edited whatever the answer is, so the cancelled call proves that the
        // edits are discarded and not merely absent.
        data.m_PavedArea = "15";
        data.m_SupplementaryArea = "abc";  // any text is taken
        data.m_GrassedArea = "";
        data.m_PavedTime = "-5";
        data.m_GrassedTime = "25";
        return answer;
    });
    // Cancel: nothing changes and nothing runs.
    g_RunPurpose = 0;
    CRunDriver driver(nullptr);
    EXPECT_FALSE(RunSensitivityTesting(driver));
    EXPECT_EQ("10", g_SensitivityPavedArea);
    EXPECT_EQ("10", g_SensitivitySupplementaryArea);
    // A cancelled dialog must leave the run's purpose and the sensitivity flag untouched, or a
    // later ordinary run could be taken for a sensitivity run.
    EXPECT_EQ(0, g_RunPurpose);
    EXPECT_EQ(0, g_SensitivityRun);

    answer = IDOK;
    // The edit step is called on its own here, so accepting the dialog does not start a run.
    EXPECT_TRUE(EditSensitivityChanges());
    EXPECT_EQ("15", g_SensitivityPavedArea);
    // The changes are kept as the text typed, neither parsed nor limited to a range: "abc" and
    // "-5" come back unaltered.
    EXPECT_EQ("abc", g_SensitivitySupplementaryArea);
    EXPECT_EQ("", g_SensitivityGrassedArea);
    EXPECT_EQ("-5", g_SensitivityPavedTime);
    EXPECT_EQ("25", g_SensitivityGrassedTime);
}

}  // namespace
