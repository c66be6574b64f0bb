// "Project / Pit Data Base...": the editor of the pit data format in force.

#include "view/ui/PlanViewFixture.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "structures/PitDataBaseEditing.h"
#include "support/TestSupport.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <memory>

namespace {

// Runs the pit data base command with scripted dialogs and checks which editor opens and whether
// the document becomes modified. g_PitDataFormat selects the editor: 1 gives CPitDialog, 0 gives
// CPitDataBase. Handlers and answers must be registered before each Run, since they stand in for
// the user.
class PitDataBaseMenuTest : public PlanViewFixture {
protected:
    void SetUp() override
    {
        MakeFrame(false);
        m_Frame->GetView()->OnInitialUpdate();
    }
    void TearDown() override
    {
        PlanViewFixture::TearDown();
        // The format is a global that outlives the fixture, so the 0 set by the test must not
        // reach later tests.
        g_PitDataFormat = 1;
    }

};

TEST_F(PitDataBaseMenuTest, TheCommandOpensTheEditorOfTheFormatInForce)
{
    g_PitDataFormat = 1;
    m_Scripted.Dialogs().RegisterDialog("CPitDialog", [](CDialogData&) { return IDOK; });
    Run(kIdPitDataBase);
    EXPECT_EQ(std::vector<std::string>{"CPitDialog"}, m_Scripted.Dialogs().DialogsRun());
    EXPECT_FALSE(m_Document->IsModified());  // nothing changed: nothing asked, nothing to save
    EXPECT_EQ(0, m_Scripted.Messages().Count());

    m_Scripted.Dialogs().RegisterDialog("CPitDialog", [](CDialogData& data) {
        // The handler reports a change, which brings up one question; even answered No, the
        // document ends up modified.
        static_cast<CPitDialogData&>(data).m_Changed = 1;
        return IDOK;
    });
    m_Scripted.Messages().QueueAnswer(IDNO);
    Run(kIdPitDataBase);
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(1, m_Scripted.Messages().Count());

    g_PitDataFormat = 0;
    m_Scripted.Dialogs().RegisterDialog("CPitDataBase", [](CDialogData&) { return IDOK; });
    Run(kIdPitDataBase);
    // DialogsRun still lists the two earlier CPitDialog runs, so only the last entry is compared.
    EXPECT_EQ("CPitDataBase", m_Scripted.Dialogs().DialogsRun().back());
}

} // namespace
