#pragma once
// The program's frame with its plan view, offscreen, over a document of its own: the settings file,
// crash backup and temporary files go to a folder of the test's own, and every platform service
// is scripted.

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/ui/PluvixView.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <memory>

class PlanViewFixture : public ::testing::Test {
protected:
    // Makes the document and the frame; shown: the frame resized to 1000 by 800 and shown.
    void MakeFrame(bool shown)
    {
        ::setenv("PLUVIX_DATA_DIR", m_Data.Path().c_str(), 1);
        ::setenv("TMP", m_Data.Path().c_str(), 1);
        g_ProgramFolder = ProgramFolder();
        m_Document = std::make_unique<CVessaDoc>();
        if (!shown) m_Document->OnNewDocument();
        m_Frame = std::make_unique<CMainFrame>(*m_Document);
        if (!shown) return;
        m_Frame->resize(1000, 800);
        m_Frame->show();
    }
    void SetUp() override { MakeFrame(true); }
    void TearDown() override
    {
        m_Frame.reset();
        m_Document.reset();
        ::unsetenv("TMP");
    }
    CPluvixView& View() { return *m_Frame->GetView(); }
    // Chooses a menu command as the person would, with the project unmodified first; the command
    // must be enabled.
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
