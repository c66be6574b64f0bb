/*
 * Checks the job description dialog at two levels: on its own, where text set in its members has
 * to reach boxes 102 and 1010 and come back on OK, and through the document's project command,
 * where a registered script opens the dialog and cancels it. The fixture starts a fresh project
 * before and after each test and puts scripted services in place, so that the dialog and the help
 * page asked for can be followed.
 */
#include "app/ui/JobDescriptionDlg.h"

#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace {

class JobDescription : public ::testing::Test {
protected:
    JobDescription() : m_Use(m_Services.Services()) { StartFreshProject(); }
    ~JobDescription() override { StartFreshProject(); }

    CScriptedServices m_Services;
    // Built from m_Services, so it has to stay declared after it; members are destroyed in reverse
    // order, so it also goes first.
    ScopedServices m_Use;
};

TEST_F(JobDescription, TextsGoInAndOutAsTyped)
{
    const struct {
        const char* description;
        const char* comments;
    } cases[] = {
        {"", ""},
        {"Line 1\r\nLine 2\r\nLine 3", "Comments over\r\ntwo lines"},
        {"  spaces kept  ", "°C and m² survive"},
        {"\r\n\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        CJobDescriptionDlg dialog;
        // Starting from other text gives the empty case its meaning: with "" typed, a dialog that
        // stored nothing on OK would still hold "old".
        dialog.m_Description = "old";
        dialog.m_Comments = "old comments";
        dialog.OnInitDialog();
        EXPECT_EQ("old", GetItemText(&dialog, 102));
        EXPECT_EQ("old comments", GetItemText(&dialog, 1010));
        SetItemText(&dialog, 102, c.description);
        SetItemText(&dialog, 1010, c.comments);
        dialog.accept();
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        EXPECT_EQ(c.description, dialog.m_Description);
        EXPECT_EQ(c.comments, dialog.m_Comments);
    }
}

TEST_F(JobDescription, CancelLeavesTheProjectTexts)
{
    CVessaDoc document;
    document.m_JobDescription = "Stage 2";
    document.m_TitleLine1 = "A";
    document.m_TitleLine2 = "B";
    document.m_TitleLine3 = "C";
    m_Services.Dialogs().RegisterDialog("CJobDescriptionDlg", [](CDialogData& data) {
        auto& values = static_cast<CJobDescriptionData&>(data);
        CJobDescriptionDlg dialog;
        dialog.m_Comments = values.m_Comments;
        dialog.m_Description = values.m_Description;
        dialog.OnInitDialog();
        // The three title lines arrive in box 102 as one text joined by CR LF.
        EXPECT_EQ("A\r\nB\r\nC", GetItemText(&dialog, 102));
        SetItemText(&dialog, 1010, "changed");
        dialog.reject();
        return IDCANCEL;
    });
    EXPECT_EQ(0u, document.OnProjectDescription());
    EXPECT_EQ("Stage 2", document.m_JobDescription);
    EXPECT_EQ("A", document.m_TitleLine1);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(JobDescription, HelpOpensItsPageAndTheDialogIsSavedForALook)
{
    CJobDescriptionDlg dialog;
    dialog.m_Description = "Smith Street drainage\r\nStage 2\r\nDesign";
    dialog.m_Comments = "Minor storms 20% AEP, major storms 1% AEP.";
    dialog.OnInitDialog();
    EXPECT_EQ("Job Description", dialog.windowTitle().toStdString());
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 9))->click();
    EXPECT_EQ(std::vector<std::string>{"Description PS.htm"}, m_Services.Help().Pages());
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CJobDescriptionDlg.png"));
}

} // namespace
