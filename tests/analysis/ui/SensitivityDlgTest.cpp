// "Sensitivity Testing": the five texts shown, taken back on OK as typed, untouched on Cancel, and
// its help topic.

#include "analysis/ui/SensitivityDlg.h"

#include "app/ui/DialogExchange.h"
#include "platform/Scripted.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so what one test writes into m_Data does not
// reach the next.
class SensitivityDialog : public ::testing::Test {
protected:
    SensitivityDialog() : m_Use(m_Services.Services())
    {
        // The starting texts repeat, so they cannot tell one area or time from another. The five
        // different texts typed before OK do that.
        m_Data.m_PavedArea = "10";
        m_Data.m_SupplementaryArea = "10";
        m_Data.m_GrassedArea = "10";
        m_Data.m_PavedTime = "20";
        m_Data.m_GrassedTime = "20";
    }
    // Must stay declared before m_Use, which is built from it: members are constructed in
    // declaration order and destroyed in reverse.
    CScriptedServices m_Services;
    ScopedServices m_Use;
    CSensitivityData m_Data;
};

TEST_F(SensitivityDialog, ShowsTheChangesAndTakesThemBackOnOk)
{
    // The dialog works on m_Data itself, which is why the test can read the typed texts there
    // after OK.
    CSensitivityDlg dialog(m_Data);
    dialog.OnInitDialog();
    EXPECT_EQ("Sensitivity Testing", dialog.windowTitle().toStdString());
    EXPECT_EQ("10", GetItemText(&dialog, CSensitivityDlg::kIdPavedArea));
    EXPECT_EQ("10", GetItemText(&dialog, CSensitivityDlg::kIdSupplementaryArea));
    EXPECT_EQ("10", GetItemText(&dialog, CSensitivityDlg::kIdGrassedArea));
    EXPECT_EQ("20", GetItemText(&dialog, CSensitivityDlg::kIdPavedTime));
    EXPECT_EQ("20", GetItemText(&dialog, CSensitivityDlg::kIdGrassedTime));
    SaveDialogScreenshot(dialog, "CSensitivityDlg");
    // Any text is accepted, an empty one too.
    SetItemText(&dialog, CSensitivityDlg::kIdPavedArea, "12.5");
    SetItemText(&dialog, CSensitivityDlg::kIdSupplementaryArea, "");
    SetItemText(&dialog, CSensitivityDlg::kIdGrassedArea, "-10");
    SetItemText(&dialog, CSensitivityDlg::kIdPavedTime, "x");
    SetItemText(&dialog, CSensitivityDlg::kIdGrassedTime, "30");
    ClickItem(&dialog, 1);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    // Even "x" and "-10" bring up no message box, since the dialog does not check the texts.
    EXPECT_EQ(0, m_Services.Messages().Count());
    EXPECT_EQ("12.5", m_Data.m_PavedArea);
    EXPECT_EQ("", m_Data.m_SupplementaryArea);
    EXPECT_EQ("-10", m_Data.m_GrassedArea);
    EXPECT_EQ("x", m_Data.m_PavedTime);
    EXPECT_EQ("30", m_Data.m_GrassedTime);
}

TEST_F(SensitivityDialog, CancelKeepsTheChangesAndHelpOpensItsTopic)
{
    CSensitivityDlg dialog(m_Data);
    dialog.OnInitDialog();
    SetItemText(&dialog, CSensitivityDlg::kIdPavedArea, "50");
    // Help has to leave the dialog open, because the same dialog is cancelled afterwards.
    ClickItem(&dialog, CSensitivityDlg::kIdHelp);
    EXPECT_EQ(std::vector<std::string>{"Sensitivity testing DB.htm"}, m_Services.Help().Pages());
    ClickItem(&dialog, 2);
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    // The typed "50" is dropped and the starting text remains.
    EXPECT_EQ("10", m_Data.m_PavedArea);
}

}  // namespace
