// The "Printout Level of Detail" and "Export Pluvix Template File" dialogs: their controls, the spin
// control's steps, the level's range and the values they hand back; a screenshot of each.

#include "model/Cadshape.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/ui/PrintDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// The tests drive the two print dialogs without an event loop: OnInitDialog fills the controls
// from a data object, the test works child widgets found by object name, and accept or reject ends
// the dialog before its result or Data is read. The scripted services collect the messages the
// dialogs raise, so a refused entry can be counted. m_Use is built from m_Scripted, so it must
// stay declared after it; it is also destroyed first.
class PrintDialogsTest : public ::testing::Test {
protected:
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
};

bool Checked(QWidget& dialog, int id)
{
    // The object name is the control id in decimal, so id 134 is looked up as "134". A missing
    // button gives false, so expecting true also proves that the button exists.
    auto* button = dialog.findChild<QRadioButton*>(QString::number(id));
    return button && button->isChecked();
}

TEST_F(PrintDialogsTest, TheSpinChoosesYouSpecifyAndStepsTheLevelWithin1To5)
{
    // Both ends are tried twice: 4 up reaches 5 and 5 up stays there, 2 down reaches 1 and 1 down
    // stays there.
    const struct {
        int level;
        bool up;
        int expected;
    } cases[] = {{2, true, 3}, {4, true, 5}, {5, true, 5}, {2, false, 1}, {1, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.up ? " up" : " down"));
        CPrintoutDetailDlg dialog;
        CPrintoutDetailData data;
        // Mode 0 starts with 1196 checked, so the later switch to 134 and mode 1 can come only
        // from the spin.
        data.m_Mode = 0;
        data.m_Level = c.level;
        dialog.OnInitDialog(data);
        EXPECT_TRUE(Checked(dialog, 1196));
        auto* spin = dialog.findChild<QScrollBar*>("1065");
        ASSERT_NE(spin, nullptr);
        // The upper arrow of a vertical bar steps back, the lower one forward.
        spin->triggerAction(c.up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        EXPECT_TRUE(Checked(dialog, 134));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("102")->text().toStdString(), std::to_string(c.expected));
        dialog.accept();
        EXPECT_EQ(dialog.Data().m_Mode, 1);
        EXPECT_EQ(dialog.Data().m_Level, c.expected);
    }
}

TEST_F(PrintDialogsTest, TheLevelMustLieBetween1And5)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"1", true}, {"5", true}, {"0", false}, {"6", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The message list is shared by all passes of the loop; without clearing it, a refusal
        // would also count in later cases.
        m_Scripted.Messages().Clear();
        CPrintoutDetailDlg dialog;
        dialog.OnInitDialog(CPrintoutDetailData());
        dialog.findChild<QLineEdit*>("102")->setText(c.text);
        // Starting from Rejected, the result can become Accepted only through the accept call
        // below.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(m_Scripted.Messages().Count(), c.accepted ? 0 : 1);
    }
}

TEST_F(PrintDialogsTest, PrintoutLevelDialogShowsItsControls)
{
    CPrintoutDetailDlg dialog;
    CPrintoutDetailData data;
    data.m_Mode = 1;
    data.m_Level = 4;
    dialog.OnInitDialog(data);
    EXPECT_EQ(dialog.windowTitle(), "Printout Level of Detail");
    EXPECT_TRUE(Checked(dialog, 134));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("102")->text(), "4");
    bool note = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        note = note || label->text() == "Note: Level 1 is most cryptic.  Level 5 contains most information.";
    EXPECT_TRUE(note);
    // Taken before the edit below, so the picture shows level 4.
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CPrintoutDetailDlg.png"));
    // Cancel hands nothing back.
    dialog.findChild<QLineEdit*>("102")->setText("1");
    dialog.reject();
    EXPECT_EQ(dialog.Data().m_Level, 4);
}

TEST_F(PrintDialogsTest, TheTemplateDialogReturnsTheFileType)
{
    CExportTemplateFileDlg dialog;
    dialog.OnInitDialog(CExportTemplateFileData());
    EXPECT_EQ(dialog.windowTitle(), "Export Pluvix Template File");
    EXPECT_TRUE(Checked(dialog, 1450));
    auto* next = dialog.findChild<QAbstractButton*>("1");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "Next");
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CExportTemplateFileDlg.png"));
    // 1450 was checked at the start, so file type 1 below must come from this click.
    dialog.findChild<QRadioButton*>("132")->click();

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Data().m_FileType, 1);  // ".DB1"

    RegisterPrintDialogs();
    EXPECT_TRUE(DialogService().HasDialog("CExportTemplateFileDlg"));
    EXPECT_TRUE(DialogService().HasDialog("CPrintoutDetailDlg"));
}

} // namespace
