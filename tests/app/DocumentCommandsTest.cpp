// The document's Project-menu and background commands with scripted dialogs and answers: the
// description and title block, the default data base, the hydrological models, the two
// recalculations, the background, and the enabling rule of the items the document keeps.

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The commands under test read and change global lists and settings as well as the document, so
// each test starts from a fresh project and empties the drawing when it ends.
class DocumentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        // Cleared after construction, so that a later IsModified() reports only what the command
        // under test did.
        m_Document->SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the elements are deleted
        // while the document and the scripted services still exist. The document goes second.
        if (g_ShapeList) g_ShapeList->DeleteAll(nullptr);
        m_Document.reset();
    }

    CScriptedServices m_Scripted;
    // Declared after m_Scripted because its initializer uses it. Swapping the two would call
    // Services() on an object not yet constructed.
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
};

TEST(TitleBlock, SplitsBackIntoThreeLines)
{
    struct Case {
        const char* text;
        const char* line1;
        const char* line2;
        const char* line3;
    };
    // c = first "\r", l = last "\n": line 1 the first c characters, line 2 the l - c - 3 characters
    // from c + 2, line 3 what follows l.
    const Case cases[] = {
        {"Job\r\nStreet\r\nTown", "Job", "Street", "Town"},  // c 3, l 12: 12 - 3 - 3 = 6 from 5
        {"One line only", "", "", "One line only"},          // c and l -1: line 3 the whole text
        {"A\r\nB", "A", "", "B"},                            // c 1, l 2: count -2, line 2 empty
        {"\r\n\r\n", "", "", ""},                            // c 0, l 3: count 0
        {"A\r\n\r\nC", "A", "", "C"},                        // c 1, l 4: count 0
    };
    for (const Case& c : cases) {
        // New strings on each pass, so a line that the split failed to set could not keep the text
        // of the case before.
        std::string a, b, d;
        SplitTitleBlock(c.text, a, b, d);
        EXPECT_EQ(a, c.line1) << c.text;
        EXPECT_EQ(b, c.line2) << c.text;
        EXPECT_EQ(d, c.line3) << c.text;
    }
    std::string a, b, d;
    // Comparing the three parts run together shows that joining and splitting lose no character
    // and leave no line break behind. It does not tell which part each letter landed in.
    SplitTitleBlock(JoinTitleBlock("X", "Y", "Z"), a, b, d);
    EXPECT_EQ(a + b + d, "XYZ");
}

TEST_F(DocumentCommandsTest, DescriptionIsStoredOnlyWhenChanged)
{
    m_Document->m_JobDescription = "Stage 1 drainage";
    m_Document->m_TitleLine1 = "L1";
    m_Document->m_TitleLine2 = "L2";
    m_Document->m_TitleLine3 = "L3";
    std::string shownComments, shownDescription;
    std::string typedComments, typedDescription;
    // The script plays the user: it notes what the dialog was given, then writes the typed texts.
    // It captures the strings by reference, so this one registration serves all three calls below
    // and each step only changes what is typed.
    m_Scripted.Dialogs().RegisterDialog("CJobDescriptionDlg", [&](CDialogData& data) {
        auto& values = static_cast<CJobDescriptionData&>(data);
        shownComments = values.m_Comments;
        shownDescription = values.m_Description;
        values.m_Comments = typedComments;
        values.m_Description = typedDescription;
        return IDOK;
    });

    // OK without a change: nothing stored, the project not modified.
    typedComments = "Stage 1 drainage";
    typedDescription = "L1\r\nL2\r\nL3";
    // The commands return the view updates they want as kView bits. 0 asks for none.
    EXPECT_EQ(m_Document->OnProjectDescription(), 0u);
    EXPECT_EQ(shownComments, "Stage 1 drainage");
    EXPECT_EQ(shownDescription, "L1\r\nL2\r\nL3");
    EXPECT_FALSE(m_Document->IsModified());

    // A change of letter case only is an edit too.
    typedComments = "Stage 1 Drainage";
    // The title text is still the unchanged one, so the comments alone cause this edit.
    m_Document->OnProjectDescription();
    EXPECT_EQ(m_Document->m_JobDescription, "Stage 1 Drainage");
    EXPECT_TRUE(m_Document->IsModified());

    // A title typed as one line becomes the third line.
    typedDescription = "Council job";
    m_Document->OnProjectDescription();
    // The old "L1" and "L2" are overwritten with empty text, not kept beside the new third line.
    EXPECT_EQ(m_Document->m_TitleLine1, "");
    EXPECT_EQ(m_Document->m_TitleLine2, "");
    EXPECT_EQ(m_Document->m_TitleLine3, "Council job");
}

TEST_F(DocumentCommandsTest, DescriptionCancelChangesNothing)
{
    m_Document->m_JobDescription = "Keep";
    m_Scripted.Dialogs().RegisterDialog("CJobDescriptionDlg", [](CDialogData& data) {
        // The text is written into the data before Cancel is returned, so the test shows that the
        // command goes by the button and not by whether the data changed.
        static_cast<CJobDescriptionData&>(data).m_Comments = "Typed";
        return IDCANCEL;
    });
    m_Document->OnProjectDescription();
    EXPECT_EQ(m_Document->m_JobDescription, "Keep");
    EXPECT_FALSE(m_Document->IsModified());
}

TEST_F(DocumentCommandsTest, NewDefaultDataBaseWaitsWhileTheDrawingHoldsElements)
{
    // One element is enough to make the command put off the new data base and say so.
    g_ShapeList->AddShape(new Node());
    m_Scripted.Dialogs().RegisterDialog("CSelectDefaultDataBase", [](CDialogData&) { return IDOK; });
    m_Document->OnDefaultDataBase();
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "The new data base will be used when you close this file, or next start Pluvix.");
    // Cancel: nothing is said.
    m_Scripted.Messages().Clear();
    // Registering the same dialog name again replaces the earlier script.
    m_Scripted.Dialogs().RegisterDialog("CSelectDefaultDataBase", [](CDialogData&) { return IDCANCEL; });
    m_Document->OnDefaultDataBase();
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

TEST_F(DocumentCommandsTest, LeavingTheRationalMethodGivesEverySubCatchmentTheNewDefault)
{
    ASSERT_NE(g_DefaultHydrologicalModel, nullptr);
    // The premise of the test: the fresh project's default is type 4, the Rational Method. With
    // another default the dialog below would not be leaving that method.
    ASSERT_EQ(g_DefaultHydrologicalModel->m_Type, 4);
    // Also type 4, and already in the list before the dialog opens. A sub-catchment with its own
    // Rational model must be moved as well, not only those on the default.
    auto* own = new CLossModel("Own rational", 4);
    g_HydrologicalModels.AddTail(own);
    auto* ilcl = new CContinuingLossModel(2);
    ilcl->m_Name = "IL/CL";
    auto* withOwn = new CCatchment();
    withOwn->m_OwnModel = 1;
    withOwn->m_Model = own;
    auto* withDefault = new CCatchment();
    withDefault->m_Model = g_DefaultHydrologicalModel;
    g_ShapeList->AddShape(withOwn);
    g_ShapeList->AddShape(withDefault);

    // Acts as the user adding IL/CL and making it the default: the script changes the global list
    // and default itself. Through the data it reports only that something changed and which layout
    // was chosen.
    m_Scripted.Dialogs().RegisterDialog("CLossModelsDlg", [ilcl](CDialogData& data) {
        auto& values = static_cast<CLossModelsData&>(data);
        g_HydrologicalModels.AddTail(ilcl);
        g_DefaultHydrologicalModel = ilcl;
        values.m_Changed = 1;
        values.m_Layout = 2;
        return IDOK;
    });
    const unsigned update = m_Document->OnHydrologicalModels();
    EXPECT_EQ(withOwn->m_Model, ilcl);
    // The own-model mark is cleared together with the pointer, so the sub-catchment now counts as
    // using the default.
    EXPECT_EQ(withOwn->m_OwnModel, 0);
    EXPECT_EQ(withDefault->m_Model, ilcl);
    EXPECT_EQ(g_RunoffRoutingLayout, 2);
    EXPECT_EQ(g_DefaultModelIndex, 2);  // the Rational default, the own model, then IL/CL
    EXPECT_EQ(g_BasicModelAvailable, 1); // the list still holds a Rational Method model
    EXPECT_TRUE(m_Document->IsModified());
    // The bits are tested one at a time, so the command may return others beside them.
    EXPECT_TRUE(update & kViewChooseMenu);
    EXPECT_TRUE(update & kViewClearResults);
}

TEST_F(DocumentCommandsTest, ModelsDialogWithoutAChangeChangesNothing)
{
    m_Scripted.Dialogs().RegisterDialog("CLossModelsDlg", [](CDialogData&) { return IDCANCEL; });
    // Even with the layout at -1 beforehand, Cancel must neither ask for a view update nor mark
    // the project modified.
    g_RunoffRoutingLayout = -1;
    EXPECT_EQ(m_Document->OnHydrologicalModels(), 0u);
    EXPECT_FALSE(m_Document->IsModified());
}

TEST_F(DocumentCommandsTest, TravelTimesAreRevisedOnlyAfterYes)
{
    auto* route = new COverflowRoute();
    // Mode 1 with a stored time of 7.5 is a state the command would overwrite, so a No that still
    // revised the route would show in both fields.
    route->m_TravelTimeMode = 1;
    route->m_TravelTime = 7.5f;
    g_ShapeList->AddShape(route);
    // The answer is queued before the command runs, because the box is answered inside the call.
    m_Scripted.Messages().QueueAnswer(IDNO);
    m_Document->OnReviseOverflowTravelTimes();
    EXPECT_EQ(m_Scripted.Messages().Last().text, "If you proceed all existing travel times will be lost.  Do you want to proceed?");
    EXPECT_EQ(route->m_TravelTimeMode, 1);
    EXPECT_FLOAT_EQ(route->m_TravelTime, 7.5f);
    EXPECT_FALSE(m_Document->IsModified());

    m_Scripted.Messages().QueueAnswer(IDYES);
    m_Document->OnReviseOverflowTravelTimes();
    EXPECT_EQ(route->m_TravelTimeMode, 0);
    // The expected time comes from the route's own calculation and not from a fixed figure, so the
    // test checks that the time was recomputed, whatever the formula gives.
    EXPECT_FLOAT_EQ(route->m_TravelTime, route->ComputeTravelTime());
    EXPECT_TRUE(m_Document->IsModified());
}

TEST_F(DocumentCommandsTest, TravelTimesCommandNeedsARouteRoutedThroughItsSectionWithALength)
{
    // The rule needs both conditions on a route in the drawing. The test adds the length while the
    // method is right, then changes the method while the length stays "120", so each condition is
    // seen to disable the command by itself.
    auto* route = new COverflowRoute();
    g_ShapeList->AddShape(route);
    route->m_RoutingMethod = COverflowRoute::kRoutingSection;
    EXPECT_FALSE(m_Document->GetCommandRule(kIdReviseOverflowTravelTimes).enabled);  // no length text
    route->m_ReachLength = "120";
    EXPECT_TRUE(m_Document->GetCommandRule(kIdReviseOverflowTravelTimes).enabled);
    route->m_RoutingMethod = COverflowRoute::kRoutingTranslation;
    EXPECT_FALSE(m_Document->GetCommandRule(kIdReviseOverflowTravelTimes).enabled);
}

TEST_F(DocumentCommandsTest, PitLossCoefficientsAskFirst)
{
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_EQ(m_Document->OnSetPitLossCoefficients(), 0u);
    // The recorded boxes are not cleared between the two calls. No leaves just the question, a
    // count of 1. Yes adds the question and one further box, 1 + 2 = 3.
    EXPECT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_FALSE(m_Document->IsModified());
    m_Scripted.Messages().QueueAnswer(IDYES);
    EXPECT_NE(m_Document->OnSetPitLossCoefficients() & kViewClearResults, 0u);
    EXPECT_EQ(m_Scripted.Messages().Count(), 3);
    EXPECT_TRUE(m_Document->IsModified());
}

TEST_F(DocumentCommandsTest, BackgroundCommandsAndTheirRule)
{
    // With no background shapes there is nothing to show or colour, so both commands are disabled.
    EXPECT_FALSE(m_Document->GetCommandRule(kIdToggleBackground).enabled);
    EXPECT_FALSE(m_Document->GetCommandRule(kIdBackgroundColour).enabled);
    g_BackgroundShapes.AddTail(new CBkgLine());
    g_ShowBackground = 1;
    CVessaDoc::CommandRule rule = m_Document->GetCommandRule(kIdToggleBackground);
    EXPECT_TRUE(rule.enabled);
    EXPECT_TRUE(rule.checked);
    // The cast makes both sides unsigned for the comparison. Hiding or showing the background asks
    // for a redraw and nothing else.
    EXPECT_EQ(m_Document->OnToggleBackground(), static_cast<unsigned>(kViewRedrawNow));
    EXPECT_FALSE(m_Document->GetCommandRule(kIdToggleBackground).checked);

    g_BackgroundColour = RGB(1, 2, 3);
    m_Scripted.Dialogs().RegisterDialog("CColorDialog", [](CDialogData& data) {
        auto& values = static_cast<CColourDialogData&>(data);
        // The dialog must open on the current colour. The script then picks another but cancels,
        // so the picked colour has to be ignored.
        EXPECT_EQ(values.m_Colour, RGB(1, 2, 3));
        values.m_Colour = RGB(200, 100, 50);
        return IDCANCEL;
    });
    m_Document->OnBackgroundColour();
    EXPECT_EQ(g_BackgroundColour, RGB(1, 2, 3));
    EXPECT_FALSE(m_Document->IsModified());
    m_Scripted.Dialogs().RegisterDialog("CColorDialog", [](CDialogData& data) {
        static_cast<CColourDialogData&>(data).m_Colour = RGB(200, 100, 50);
        return IDOK;
    });
    m_Document->OnBackgroundColour();
    EXPECT_EQ(g_BackgroundColour, RGB(200, 100, 50));
    EXPECT_TRUE(m_Document->IsModified());
    // TearDown empties only the drawing's list. The background list is global too, so the line
    // added here is deleted by the test itself.
    g_BackgroundShapes.DeleteAllAndClear();
}

TEST_F(DocumentCommandsTest, MenuRulesOfTheDocument)
{
    // Asked while the drawing is empty. The same DXF plan command becomes enabled further down,
    // once a node is added.
    EXPECT_FALSE(m_Document->GetCommandRule(kIdExportDxfPlan).enabled);
    EXPECT_FALSE(m_Document->GetCommandRule(kIdCopyResultsToSpreadsheet).enabled);
    EXPECT_TRUE(m_Document->GetCommandRule(kIdExport12d).enabled);
    // No value means the clipboard holds no text, which disables pasting. Putting text there
    // enables it.
    m_Scripted.Clipboard().Put(std::nullopt);
    EXPECT_FALSE(m_Document->GetCommandRule(kIdPasteDataFromSpreadsheet).enabled);
    m_Scripted.Clipboard().Put("P1\t10");
    EXPECT_TRUE(m_Document->GetCommandRule(kIdPasteDataFromSpreadsheet).enabled);

    g_ResultsAvailable = 1;
    // Results alone do not enable the analysis results command: with purpose 6 it stays disabled
    // while the TS1 export is enabled, and with purpose 7 it is enabled.
    g_RunPurpose = 6;
    EXPECT_TRUE(m_Document->GetCommandRule(kIdExportTs1).enabled);
    EXPECT_FALSE(m_Document->GetCommandRule(kIdAnalysisResultsCommand).enabled);
    g_RunPurpose = 7;
    EXPECT_TRUE(m_Document->GetCommandRule(kIdAnalysisResultsCommand).enabled);
    // Reset so that the rules below are asked without results. The DXF plan then depends on the
    // drawing alone.
    g_ResultsAvailable = 0;

    g_ShapeList->AddShape(new Node());
    EXPECT_TRUE(m_Document->GetCommandRule(kIdExportDxfPlan).enabled);
    EXPECT_FALSE(m_Document->GetCommandRule(kIdExportDxfLongSection).enabled);  // no link
    // Not handled means that the document gives no rule for this command, which is different from
    // a rule that disables it.
    EXPECT_FALSE(m_Document->GetCommandRule(kIdFind).handled);
}

TEST_F(DocumentCommandsTest, HelpOverviewOpensItsPage)
{
    m_Document->OnHelpOverview();
    // An ASSERT, because the next line reads element 0, which must not happen on an empty list.
    ASSERT_EQ(m_Scripted.Help().Pages().size(), 1u);
    EXPECT_EQ(m_Scripted.Help().Pages()[0], "Pluvix Help December 2002.htm");
}

} // namespace
