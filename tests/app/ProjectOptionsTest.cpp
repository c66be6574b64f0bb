// Project / Options with a scripted dialog: what the document stores from the dialog's values, and
// what it leaves alone.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectOptionsData.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ProjectOptionsCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        // Cleared here so that IsModified later reports only what the command itself did.
        m_Document->SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The shapes are deleted while the document still exists, and the list pointer may be
        // null.
        if (g_ShapeList) g_ShapeList->DeleteAll(nullptr);
        m_Document.reset();
    }
    // Runs the command with a script in place of the person: edit sees and may change the dialog's
    // values, then answer is returned as the button pressed. The result is the command's set of
    // view update flags.
    unsigned Run(int answer, std::function<void(CProjOptionsData&)> edit)
    {
        m_Scripted.Dialogs().RegisterDialog("CProjOptionsDlg", [answer, edit](CDialogData& d) {
            // The cast is unchecked, so the name registered above must belong to a dialog whose
            // data is a CProjOptionsData.
            edit(static_cast<CProjOptionsData&>(d));
            return answer;
        });
        return m_Document->OnProjectOptions();
    }

    // Must stay above m_Use, which is built from its services. Members are destroyed in reverse
    // order, so m_Use goes before the services it refers to.
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
};

TEST_F(ProjectOptionsCommand, TheDialogSeesMillimetres)
{
    g_MinPitFreeboard = 0.15f;
    g_MinServiceClearance = 0.3f;
    g_BasinStorageByArea = 0;
    g_EnsembleResultKind = 1;
    CProjOptionsData seen;
    // Cancelling makes this a pure look at what the dialog was handed: 0.15 becomes 150, and the
    // two list indexes run opposite to their globals, 0 giving 1 and 1 giving 0.
    Run(IDCANCEL, [&seen](CProjOptionsData& data) { seen = data; });
    EXPECT_FLOAT_EQ(150.0f, seen.m_MinPitFreeboard);
    EXPECT_FLOAT_EQ(300.0f, seen.m_MinServiceClearance);
    EXPECT_EQ(1, seen.m_BasinStorageIndex);   // "Volume vs Elevation"
    EXPECT_EQ(0, seen.m_EnsembleResultIndex); // "Mean results"
}

TEST_F(ProjectOptionsCommand, OkStoresTheOptionsInTheirOwnUnits)
{
    // The step was the user's: choosing "Set by PLUVIX" hands it back to the program.
    g_UserTimeStepSet = 1;
    g_TimeStep = 0.5f;
    const unsigned update = Run(IDOK, [](CProjOptionsData& data) {
        data.m_MinPitFreeboard = 200.0f;
        data.m_MinServiceClearance = 450.0f;
        data.m_EnsembleMode = 1;
        data.m_UseCompleteStorms = 1;
        data.m_BasinStorageIndex = 1;
        data.m_MaxSolutionPointSpacing = "100";
        data.m_UserTimeStepSet = 0;
        data.m_TimeStepText.clear();
        data.m_Changed = 1;
    });
    // The way back divides by 1000: 200 is stored as 0.2 and 450 as 0.45.
    EXPECT_FLOAT_EQ(0.2f, g_MinPitFreeboard);
    EXPECT_FLOAT_EQ(0.45f, g_MinServiceClearance);
    EXPECT_EQ(1, g_EnsembleMode);
    EXPECT_EQ(0, g_Arr87Procedures);
    EXPECT_EQ(&g_CompleteStormList, g_EnsembleStormList);
    EXPECT_EQ(0, g_BasinStorageByArea);
    EXPECT_EQ("100", g_MaxSolutionPointSpacing);
    EXPECT_FLOAT_EQ(999.0f, g_TimeStep);  // the program chooses the step
    EXPECT_NE(0u, update & kViewClearResults);
    EXPECT_TRUE(m_Document->IsModified());
}

TEST_F(ProjectOptionsCommand, CancelLeavesEveryOption)
{
    const float freeboard = g_MinPitFreeboard;
    const float step = g_TimeStep;
    const int ensemble = g_EnsembleMode;
    const unsigned update = Run(IDCANCEL, [](CProjOptionsData& data) {
        data.m_MinPitFreeboard = 400.0f;
        // Flips 0 and 1, so this is a real change whichever mode the project started in.
        data.m_EnsembleMode = 1 - data.m_EnsembleMode;
        data.m_TimeStepText = "0.2";
        // Marked as changed on purpose: the Cancel answer alone has to keep the values from being
        // stored.
        data.m_Changed = 1;
    });
    EXPECT_FLOAT_EQ(freeboard, g_MinPitFreeboard);
    EXPECT_FLOAT_EQ(step, g_TimeStep);
    EXPECT_EQ(ensemble, g_EnsembleMode);
    EXPECT_EQ(0u, update & kViewClearResults);
    EXPECT_FALSE(m_Document->IsModified());
}

// The spacing is compared as text without regard to case, so "1e2" neither clears the results nor
// replaces the stored "1E2".
TEST_F(ProjectOptionsCommand, SpacingDiffersOnlyInLetterCaseIsNoChange)
{
    g_MaxSolutionPointSpacing = "1E2";
    const unsigned update = Run(IDOK, [](CProjOptionsData& data) { data.m_MaxSolutionPointSpacing = "1e2"; });
    EXPECT_EQ(0u, update & kViewClearResults);
    EXPECT_EQ("1E2", g_MaxSolutionPointSpacing);
}

} // namespace
