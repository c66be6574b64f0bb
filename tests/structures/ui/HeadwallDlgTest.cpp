/*
 * Drives the headwall dialog without a user and checks what it shows, refuses, writes back and
 * reports as changed. Some tests build the dialog straight on a CHeadwallDlgData, set control
 * texts and call accept(). Others register a scripted handler under "CHeadwallDlg" and go in
 * through CHeadwall::EditData, so that the undo step and the copy back into the element are
 * covered as well. OnInitDialog is called by hand before a control is read or set, since the
 * dialogs are not run modally. Messages, help requests and undo steps land in recorders shared
 * through the fixture.
 */
#include "structures/ui/HeadwallDlg.h"

#include "app/UndoHistory.h"
#include "app/ui/DialogExchange.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The network holds a headwall to edit and a pit that serves as the other element for the name
// check. m_Services, m_Undo and NetworkBytes() come from the base class.
class HeadwallDialog : public RecordedNetworkTest {
protected:
    HeadwallDialog()
    {
        m_Headwall = new CHeadwall();
        // These four texts must stay equal to those in Data(). The tests that go through EditData
        // open on the element's own texts, the others on Data(), and both count a text as changed
        // only against its opening value.
        m_Headwall->SetName("HW1");
        m_Headwall->m_SurfaceLevelText = "12.5";
        m_Headwall->m_EntryLossCoefficient = "0.5";
        m_Headwall->m_Comments = "Upstream of Smith St";
        g_ShapeList->AddShape(m_Headwall);
        auto* pit = new CPit();
        // The clash test types "PIT7" against this name, so the spelling here must differ from it
        // in case only.
        pit->SetName("Pit7");
        g_ShapeList->AddShape(pit);
        RegisterHeadwallDialog();
    }
    // The dialog's data as the headwall's Edit Data fills it.
    CHeadwallDlgData Data() const
    {
        // Returned by value, so a test or a case in a loop starts from the opening texts even
        // after an accepted OK has written to an earlier copy.
        CHeadwallDlgData data;
        data.m_Headwall = m_Headwall;
        data.m_Name = "HW1";
        data.m_Comments = "Upstream of Smith St";
        data.m_EntryLossCoefficient = "0.5";
        // The overflow level of the dialog is the element's m_SurfaceLevelText; the 14.25 typed in
        // a later test ends up in that field.
        data.m_OverflowLevel = "12.5";
        return data;
    }

    CHeadwall* m_Headwall = nullptr;
};

TEST_F(HeadwallDialog, OpensWithTheHeadwallsTexts)
{
    CHeadwallDlgData data = Data();
    CHeadwallDlg dialog(data);
    dialog.OnInitDialog();
    EXPECT_EQ("Headwall", dialog.windowTitle().toStdString());
    EXPECT_EQ("HW1", GetItemText(&dialog, CHeadwallDlg::kIdName));
    EXPECT_EQ("0.5", GetItemText(&dialog, CHeadwallDlg::kIdEntryLoss));
    EXPECT_EQ("12.5", GetItemText(&dialog, CHeadwallDlg::kIdOverflowLevel));
    EXPECT_EQ("Upstream of Smith St", GetItemText(&dialog, CHeadwallDlg::kIdNotes));
    EXPECT_EQ(40, qobject_cast<QLineEdit*>(DialogItem(&dialog, CHeadwallDlg::kIdName))->maxLength());
    SaveDialogScreenshot(dialog, "CHeadwallDlg");
}

// Every check of OK, in its order: the name first, then K (entry) in 0 .. 10, the overflow level in
// -999.0 .. 20000 (both required), then the name against the other elements.
TEST_F(HeadwallDialog, ChecksOfOk)
{
    // Whole messages are compared, so the way the bounds are written counts too: "0" for K but
    // "-999.0" for the level.
    const std::string kRange = "Enter a number between 0 and 10";
    const std::string levelRange = "Enter a number between -999.0 and 20000";
    const struct {
        const char* name;
        const char* k;
        const char* level;
        bool accepted;
        std::string message;  // "" none
    } cases[] = {
        {"HW1", "0", "-999.0", true, ""},      // the lower bounds
        {"HW1", "10", "20000", true, ""},      // the upper bounds (the import check stops at 5.0)
        {"HW1", "10.01", "12.5", false, kRange},
        {"HW1", "-0.01", "12.5", false, kRange},
        {"HW1", "", "12.5", false, "Enter a number"},
        {"HW1", "0.5", "20000.1", false, levelRange},
        {"HW1", "0.5", "-999.1", false, levelRange},
        {"HW1", "0.5", "", false, "Enter a number"},
        {"", "11", "", false, "Please enter a name for this headwall"},  // the name comes first
        {"HW2", "11", "12.5", false, kRange},                           // K before the level
        {"PIT7", "0.5", "12.5", false, "PIT7 is already used.  Please specify a different headwall name."},
        {"PIT7", "0.5", "20001", false, levelRange},                    // ranges before the name clash
        {"hw1", "0.5", "12.5", true, ""},                               // its own name in other letters
    };
    for (const auto& c : cases) {
        // Without this, Last() and Texts() would still hold the message of the case before. An
        // accepted case reads Last() with nothing shown and expects an empty text.
        m_Services.Messages().Clear();
        CHeadwallDlgData data = Data();
        CHeadwallDlg dialog(data);
        dialog.OnInitDialog();
        SetItemText(&dialog, CHeadwallDlg::kIdName, c.name);
        SetItemText(&dialog, CHeadwallDlg::kIdEntryLoss, c.k);
        SetItemText(&dialog, CHeadwallDlg::kIdOverflowLevel, c.level);
        // A refused accept() returns without closing the dialog, so result() does not become
        // Accepted.
        dialog.accept();
        const std::string label = std::string(c.name) + " / " + c.k + " / " + c.level;
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << label;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << label;
        // One message at most, because OK stops at the first failing check. The case with no name,
        // K of 11 and no level has three faults and still gives only the message about the name.
        EXPECT_EQ(c.message.empty() ? 0u : 1u, m_Services.Messages().Texts().size()) << label;
        if (c.accepted) {
            EXPECT_EQ(c.name, data.m_Name);
            // The text is kept as typed and not rewritten from the parsed number: "-999.0" must
            // not come back as "-999".
            EXPECT_EQ(c.k, data.m_EntryLossCoefficient);
            EXPECT_EQ(c.level, data.m_OverflowLevel);
        } else {
            EXPECT_EQ("HW1", data.m_Name) << label;  // the data waits for an accepted OK
        }
    }
}

// Text that is not a number is refused whole, not read as its leading number ("1O.0" is not 1, "abc"
// is not 0): the dialog stays open with the program's message and the focus on the box.
TEST_F(HeadwallDialog, TypedTextThatIsNotANumberIsRefused)
{
    // If only the leading number were read, "1O.0" would pass as 1 in both boxes and "12.5 m" as
    // 12.5 in the level box, so the range checks alone would not catch them.
    for (const char* typed : {"abc", "1O.0", "12.5 m"}) {
        for (int id : {CHeadwallDlg::kIdOverflowLevel, CHeadwallDlg::kIdEntryLoss}) {
            SCOPED_TRACE(testing::Message() << typed << " in " << id);
            m_Services.Messages().Clear();
            CHeadwallDlgData data = Data();
            CHeadwallDlg dialog(data);
            dialog.OnInitDialog();
            // The window has to be shown here, unlike in the other tests: isVisible() is false for
            // a dialog that was never shown, and the check that it stays open would fail.
            dialog.show();
            TypeIntoItem(&dialog, id, typed);
            // Id 1 is the OK button. The click takes the same way as a user's, where the other
            // tests call accept() directly.
            MouseClickItem(&dialog, 1);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(QDialog::Accepted, dialog.result());
            EXPECT_EQ("Please enter a number.", m_Services.Messages().Last().text);
            EXPECT_EQ(DialogItem(&dialog, id), dialog.focusWidget());
            EXPECT_EQ("12.5", data.m_OverflowLevel);
        }
    }
}

TEST_F(HeadwallDialog, HelpOpensTheHeadwallPage)
{
    CHeadwallDlgData data = Data();
    CHeadwallDlg dialog(data);
    dialog.OnInitDialog();
    ClickItem(&dialog, CHeadwallDlg::kIdHelp);
    // Comparing the whole list proves that a single click asks for one page, not merely that this
    // page is among those asked for.
    EXPECT_EQ(std::vector<std::string>{"Headwall PS.htm"}, m_Services.Help().Pages());
}

TEST_F(HeadwallDialog, OkAfterAnEditRecordsOneStepThenTakesTheTexts)
{
    // EditData finds the dialog by this name, so the handler runs in place of a window and works
    // on the data EditData has filled. Its return value follows dialog.result(); a refused OK
    // would therefore reach EditData as IDCANCEL and fail the test.
    m_Services.Dialogs().RegisterDialog("CHeadwallDlg", [](CDialogData& data) {
        CHeadwallDlg dialog(static_cast<CHeadwallDlgData&>(data));
        dialog.OnInitDialog();
        SetItemText(&dialog, CHeadwallDlg::kIdName, "HW9");
        SetItemText(&dialog, CHeadwallDlg::kIdEntryLoss, "0.7");
        SetItemText(&dialog, CHeadwallDlg::kIdOverflowLevel, "14.25");
        SetItemText(&dialog, CHeadwallDlg::kIdNotes, "Raised");
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(m_Headwall->EditData(nullptr));
    // Four texts change, yet the list must hold a single edit step, so that one undo takes the
    // whole edit back.
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, m_Undo.Kinds());
    EXPECT_EQ("HW9", m_Headwall->m_Name);
    EXPECT_EQ("0.7", m_Headwall->m_EntryLossCoefficient);
    EXPECT_EQ("14.25", m_Headwall->m_SurfaceLevelText);
    EXPECT_EQ("Raised", m_Headwall->m_Comments);
}

// Changing any one of the four texts counts; OK on the texts as they opened records nothing.
TEST_F(HeadwallDialog, OnlyAChangedTextRecordsAStep)
{
    const struct {
        // 0 stands for no edit at all; the loop then presses OK on the opening texts.
        int control;
        const char* text;
        bool changed;
    } cases[] = {
        {0, "", false},
        {CHeadwallDlg::kIdName, "HW2", true},
        {CHeadwallDlg::kIdEntryLoss, "0.50", true},  // the same number in another text
        {CHeadwallDlg::kIdOverflowLevel, "12.6", true},
        {CHeadwallDlg::kIdNotes, "New note", true},
    };
    // This half looks only at the m_Changed flag the dialog leaves in its data. The half below
    // sends the same unchanged OK through EditData.
    for (const auto& c : cases) {
        CHeadwallDlgData data = Data();
        CHeadwallDlg dialog(data);
        dialog.OnInitDialog();
        if (c.control) SetItemText(&dialog, c.control, c.text);
        dialog.accept();
        EXPECT_EQ(QDialog::Accepted, dialog.result()) << c.control;
        EXPECT_EQ(c.changed ? 1 : 0, data.m_Changed) << c.control;
    }
    const auto before = NetworkBytes();
    m_Services.Dialogs().RegisterDialog("CHeadwallDlg", [](CDialogData& data) {
        CHeadwallDlg dialog(static_cast<CHeadwallDlgData&>(data));
        dialog.OnInitDialog();
        dialog.accept();
        return IDOK;
    });
    // False although the handler answers IDOK: the result tells whether something changed, not
    // which button was pressed.
    EXPECT_FALSE(m_Headwall->EditData(nullptr));
    EXPECT_TRUE(m_Undo.Kinds().empty());
    EXPECT_EQ(before, NetworkBytes());
}

// The typed values are all within their ranges and the name is free, so OK would have taken them.
// Only reject() keeps them out of the element.
TEST_F(HeadwallDialog, CancelLeavesTheNetworkByteIdentical)
{
    const auto before = NetworkBytes();
    m_Services.Dialogs().RegisterDialog("CHeadwallDlg", [](CDialogData& data) {
        CHeadwallDlg dialog(static_cast<CHeadwallDlgData&>(data));
        dialog.OnInitDialog();
        SetItemText(&dialog, CHeadwallDlg::kIdName, "Renamed");
        SetItemText(&dialog, CHeadwallDlg::kIdEntryLoss, "0.9");
        SetItemText(&dialog, CHeadwallDlg::kIdOverflowLevel, "99");
        dialog.reject();
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Headwall->EditData(nullptr));
    EXPECT_EQ(before, NetworkBytes());
    EXPECT_TRUE(m_Undo.Kinds().empty());
}

}  // namespace
