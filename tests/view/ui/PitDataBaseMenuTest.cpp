// "Project / Pit Data Base...": the editor of the pit data format in force.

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

class PitDataBaseMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PLUVIX_DATA_DIR", m_Data.Path().c_str(), 1);
        ::setenv("TMP", m_Data.Path().c_str(), 1);
        g_ProgramFolder = ProgramFolder();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->OnNewDocument();
        m_Frame = std::make_unique<CMainFrame>(*m_Document);
        m_Frame->GetView()->OnInitialUpdate();
    }
    void TearDown() override
    {
        m_Frame.reset();
        m_Document.reset();
        g_PitDataFormat = 1;
        ::unsetenv("TMP");
    }
    void Run(int command)
    {
        m_Document->SetModifiedFlag(false);
        m_Frame->GetView()->UpdateCommands();
        QAction* action = m_Frame->FindCommand(command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
    }

    TempFolder m_Data;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
    std::unique_ptr<CMainFrame> m_Frame;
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
    EXPECT_EQ("CPitDataBase", m_Scripted.Dialogs().DialogsRun().back());
}

} // namespace
