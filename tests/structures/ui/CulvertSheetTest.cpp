// The sheet "Culvert": the "Culvert Data" page and the overtopping page, offscreen with scripted
// services, and the culvert's Edit Data through the real sheet.

#include "structures/ui/CulvertSheet.h"

#include "app/UndoHistory.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/Globals.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/ui/OverflowRouteSheet.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/Culvert.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// Identifiers of the overtopping page (the overflow routes' weir page).
enum : int { kIdWeirMode = 1139, kIdTableMode = 1140, kIdCoefficient = 102, kIdCrestLength = 107, kIdCrestLevel = 109,
             // Each table column has consecutive ids, and row n is reached by adding n to these.
             // The levels start at 203 and the flows at 215, so an offset of 12 on the level id
             // would already land in the flow column.
             kIdLevel0 = 203, kIdFlow0 = 215 };

// Types the text into the line edit as a person would (the edit's textEdited follows).
void Type(QWidget* page, int id, const std::string& text)
{
    // The cast gives null for a control that is not a line edit. The ASSERT then returns from this
    // helper only, and the calling test goes on with the failure recorded.
    auto* edit = qobject_cast<QLineEdit*>(DialogItem(page, id));
    ASSERT_NE(nullptr, edit) << id;
    // Selecting everything first makes the insert replace the old text. It also means that
    // inserting an empty string clears the field.
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
}

// A snapshot of all that Serialize writes, used to prove that a culvert is unchanged or fully
// restored by an undo.
std::vector<std::uint8_t> Bytes(CCulvert& culvert)
{
    CArchive ar(CArchive::store);
    culvert.Serialize(ar);
    return ar.GetBytes();
}

class CulvertSheetTest : public RecordedNetworkTest {
protected:
    CulvertSheetTest()
    {
        // A global that decides which of the three roughness values the page shows and stores.
        // Most expectations here rely on 0, which selects the roughness in mm.
        g_FrictionFormula = 0;
        // 600 mm barrels at RL 10 (top 10.6), a road crest 10 m long at RL 12.
        m_Culvert = new CCulvert();
        m_Culvert->SetName("Cul7");
        m_Culvert->m_Comments = "under Main Rd";
        m_Culvert->m_OutletType = CDetentionBasin::kOutletCircularCulvert;
        m_Culvert->m_OutletSize = 600.0f;
        m_Culvert->m_ConduitCount = 2;
        m_Culvert->m_OutletLength = 20.0f;
        m_Culvert->m_OutletSlope = 1.0f;
        m_Culvert->m_OutletInvert = 10.0f;
        // The three roughness values all differ, so a test can tell from the text alone which of
        // them the page has picked.
        m_Culvert->m_OutletRoughnessK = 0.6f;
        m_Culvert->m_OutletManningN = 0.013f;
        m_Culvert->m_OutletChezyC = 70.0f;
        m_Culvert->m_EntryLoss = 0.5f;
        m_Culvert->m_HedCrestLevel = 12.0f;
        m_Culvert->m_HedCrestLength = 10.0f;
        m_Culvert->m_WeirCoefficient = "1.7";
        g_ShapeList->AddShape(m_Culvert);
        RegisterCulvertSheet();
    }

    // The sheet's data as the culvert's Edit Data fills it.
    CCulvertSheetData Data() const
    {
        // Filled anew from the culvert at each call, so a test has to change the culvert or the
        // friction formula before calling this, not after.
        CCulvertSheetData data;
        m_Culvert->FillSheetData(data);
        return data;
    }

    // The next opening of the sheet runs script on the real sheet; OK when script returns true.
    void Script(std::function<bool(CCulvertSheet&)> script)
    {
        // The script is captured by value because it runs long after this function has returned.
        // It serves each opening of the sheet until another call replaces it, so one Edit Data
        // that opens the sheet twice runs the same script twice.
        m_Services.Dialogs().RegisterDialog("CCulvertSheet", [this, script](CDialogData& base) {
            CCulvertSheet sheet(static_cast<CCulvertSheetData&>(base));
            // Read before the script can change tabs, so it records the page that Edit Data chose
            // to start on.
            m_StartPages.push_back(sheet.Tabs()->currentIndex());
            if (script(sheet))
                sheet.accept();
            else
                sheet.reject();
            // Returning true from the script only asks for OK. If a page refuses, the result is
            // not Accepted and Edit Data receives a cancel.
            return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }

    CCulvert* m_Culvert = nullptr;
    std::vector<int> m_StartPages;
};

TEST_F(CulvertSheetTest, OpensWithTheCulvertsTexts)
{
    CCulvertSheetData data = Data();
    CCulvertSheet sheet(data);
    CCulvertDlg* page = sheet.CulvertPage();
    EXPECT_EQ("Culvert", sheet.windowTitle().toStdString());
    EXPECT_EQ("Culvert Data", sheet.Tabs()->tabText(0).toStdString());
    EXPECT_EQ("Overtopping Details", sheet.Tabs()->tabText(1).toStdString());
    EXPECT_EQ(0, sheet.Tabs()->currentIndex());
    EXPECT_EQ("Cul7", GetItemText(page, CCulvertDlg::kIdName));
    EXPECT_EQ("under Main Rd", GetItemText(page, CCulvertDlg::kIdNotes));
    EXPECT_EQ("2", GetItemText(page, CCulvertDlg::kIdConduits));
    EXPECT_EQ("600", GetItemText(page, CCulvertDlg::kIdSize));
    EXPECT_EQ("20", GetItemText(page, CCulvertDlg::kIdLength));
    EXPECT_EQ("0.5", GetItemText(page, CCulvertDlg::kIdEntryLoss));
    EXPECT_EQ("0.6", GetItemText(page, CCulvertDlg::kIdRoughness));  // k under Colebrook-White
    EXPECT_EQ("10", GetItemText(page, CCulvertDlg::kIdInvert));
    EXPECT_EQ("1", GetItemText(page, CCulvertDlg::kIdSlope));
    EXPECT_EQ("Dia. (mm)", GetItemText(page, CCulvertDlg::kIdSizeLabel));
    // The name field itself stops input at 40 characters.
    EXPECT_EQ(40, qobject_cast<QLineEdit*>(DialogItem(page, CCulvertDlg::kIdName))->maxLength());
    auto* circular = qobject_cast<QAbstractButton*>(DialogItem(page, CCulvertDlg::kIdCircular));
    EXPECT_TRUE(circular->isChecked());
    // The older "Submerged pipe" is not offered, and a circular barrel has no height.
    EXPECT_TRUE(DialogItem(page, CCulvertDlg::kIdSubmerged)->isHidden());
    EXPECT_TRUE(DialogItem(page, CCulvertDlg::kIdHeight)->isHidden());
    EXPECT_TRUE(DialogItem(page, CCulvertDlg::kIdHeightLabel)->isHidden());
    // Filling the fields from the data must not count as an edit, otherwise a plain OK would look
    // like a change.
    EXPECT_EQ(0, data.m_CulvertPageChanged);
    SaveDialogScreenshot(sheet, "CCulvertDlg");

    ASSERT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
    QWidget* overtopping = sheet.OvertoppingPage();
    EXPECT_EQ("1.7", GetItemText(overtopping, kIdCoefficient));
    EXPECT_EQ("10", GetItemText(overtopping, kIdCrestLength));
    EXPECT_EQ("12", GetItemText(overtopping, kIdCrestLevel));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(DialogItem(overtopping, kIdWeirMode))->isChecked());
    EXPECT_FALSE(DialogItem(overtopping, kIdCrestLevel)->isHidden());  // the culvert enters its crest level
    EXPECT_TRUE(DialogItem(overtopping, kIdTableMode)->isEnabled());
    SaveDialogScreenshot(sheet, "CCulvertSheet_Overtopping");
}

TEST_F(CulvertSheetTest, TheRoughnessLabelFollowsTheFrictionFormula)
{
    const struct {
        int formula;
        const char* label;
        const char* value;
    } cases[] = {{0, "Roughness (mm)", "0.6"}, {1, "Manning n", "0.013"}, {2, "Chezy C", "70"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set before the data are filled and the sheet is built, because both the label and the
        // value depend on it.
        g_FrictionFormula = c.formula;
        CCulvertSheetData data = Data();
        CCulvertSheet sheet(data);
        EXPECT_EQ(c.label, GetItemText(sheet.CulvertPage(), CCulvertDlg::kIdRoughnessLabel));
        EXPECT_EQ(c.value, GetItemText(sheet.CulvertPage(), CCulvertDlg::kIdRoughness));
    }
    // The global outlives this test, so it is put back to the value that the other tests expect.
    g_FrictionFormula = 0;
}

TEST_F(CulvertSheetTest, ChoosingAShapeEmptiesTheSizeAndMarksThePageChanged)
{
    // The size field is in metres for a box but in millimetres for a circular barrel. If the 1.2
    // were kept when the shape changes, a width of 1.2 m would become a diameter of 1.2 mm, which
    // is why the size is emptied.
    m_Culvert->m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
    m_Culvert->m_OutletSize = 1.2f;
    m_Culvert->m_OutletHeight = 0.9f;
    CCulvertSheetData data = Data();
    CCulvertSheet sheet(data);
    CCulvertDlg* page = sheet.CulvertPage();
    EXPECT_EQ("Width (m)", GetItemText(page, CCulvertDlg::kIdSizeLabel));
    EXPECT_EQ("0.9", GetItemText(page, CCulvertDlg::kIdHeight));
    EXPECT_FALSE(DialogItem(page, CCulvertDlg::kIdHeight)->isHidden());
    SaveDialogScreenshot(sheet, "CCulvertDlg_box");

    ClickItem(page, CCulvertDlg::kIdCircular);
    // The click writes the shape to the data at once, without waiting for the page to be left.
    EXPECT_EQ(1, data.m_Shape);
    EXPECT_EQ(1, data.m_CulvertPageChanged);
    EXPECT_EQ("", GetItemText(page, CCulvertDlg::kIdSize));
    EXPECT_EQ("0.9", GetItemText(page, CCulvertDlg::kIdHeight));  // circular keeps the (hidden) height
    EXPECT_EQ("Dia. (mm)", GetItemText(page, CCulvertDlg::kIdSizeLabel));
    EXPECT_TRUE(DialogItem(page, CCulvertDlg::kIdHeight)->isHidden());

    // Filled in again so that the next click has something to empty. Otherwise the check for an
    // empty size would pass without proving anything.
    SetItemText(page, CCulvertDlg::kIdSize, "1200");
    ClickItem(page, CCulvertDlg::kIdRectangular);
    EXPECT_EQ(2, data.m_Shape);
    EXPECT_EQ("", GetItemText(page, CCulvertDlg::kIdSize));
    // The height of 0.9 survived the change to circular but not this one: choosing the box empties
    // both of its dimensions.
    EXPECT_EQ("", GetItemText(page, CCulvertDlg::kIdHeight));
    EXPECT_EQ("Width (m)", GetItemText(page, CCulvertDlg::kIdSizeLabel));
    EXPECT_FALSE(DialogItem(page, CCulvertDlg::kIdHeight)->isHidden());
}

TEST_F(CulvertSheetTest, EditingAnyFieldMarksThePageChanged)
{
    for (int id : {int(CCulvertDlg::kIdName), int(CCulvertDlg::kIdConduits), int(CCulvertDlg::kIdSize),
                   int(CCulvertDlg::kIdLength), int(CCulvertDlg::kIdEntryLoss), int(CCulvertDlg::kIdRoughness),
                   int(CCulvertDlg::kIdInvert), int(CCulvertDlg::kIdSlope), int(CCulvertDlg::kIdNotes)}) {
        SCOPED_TRACE(id);
        // A new sheet for each control starts the flag at 0 again, so each field has to set it on
        // its own.
        CCulvertSheetData data = Data();
        CCulvertSheet sheet(data);
        EXPECT_EQ(0, data.m_CulvertPageChanged);
        QWidget* control = DialogItem(sheet.CulvertPage(), id);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setFocus();
            edit->selectAll();
            edit->insert("7");  // as typed: textEdited
        } else {
            // The notes are the one control in the list that is not a line edit, so they take this
            // branch.
            qobject_cast<QPlainTextEdit*>(control)->appendPlainText("and the school");
        }
        EXPECT_EQ(1, data.m_CulvertPageChanged);
    }
}

// The checks of leaving the page, in order: the number of barrels, the size for the shape (circular
// 100 .. 5000 mm, box 0.1 .. 10 m), then Kentry + Kbends 0 .. 10; none of them may be empty. The
// older shape checks nothing.
TEST_F(CulvertSheetTest, LeavingTheCulvertPageChecksTheRanges)
{
    // The shape goes straight into the culvert's outlet type: 1 is circular, 2 is the box and 0
    // the older form. The rows test both sides of each limit, such as 100 accepted and 99.9
    // refused.
    const struct {
        int shape;
        const char* conduits;
        const char* size;
        const char* entryLoss;
        std::string message;  // "" accepted
    } cases[] = {
        {1, "2", "100", "0", ""},
        {1, "2", "5000", "10", ""},
        {1, "2", "99.9", "0.5", "Enter a number between 100 and 5000"},
        {1, "2", "5000.1", "0.5", "Enter a number between 100 and 5000"},
        {1, "2", "", "0.5", "Enter a number"},
        {2, "2", "0.1", "0.5", ""},
        {2, "2", "10", "0.5", ""},
        {2, "2", "0.09", "0.5", "Enter a number between 0.1 and 10"},
        {2, "2", "10.01", "0.5", "Enter a number between 0.1 and 10"},
        {2, "2", "", "0.5", "Enter a number"},
        {1, "2", "600", "-0.01", "Enter a number between 0 and 10"},
        {1, "2", "600", "10.01", "Enter a number between 0 and 10"},
        {1, "2", "600", "", "Enter a number"},
        {1, "2", "50", "11", "Enter a number between 100 and 5000"},  // the size before the loss
        {1, "2.5", "50", "11", "Please enter an integer."},            // the count before both
        {1, "", "600", "0.5", "Please enter an integer."},
        {0, "1", "", "", ""},                                           // the older form
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.shape) + " / " + c.conduits + " / " + c.size + " / " + c.entryLoss;
        SCOPED_TRACE(label);
        m_Services.Messages().Clear();
        // Set on the culvert and not clicked on the page, because a click would also empty the
        // size and mark the page changed.
        m_Culvert->m_OutletType = c.shape;
        CCulvertSheetData data = Data();
        CCulvertSheet sheet(data);
        CCulvertDlg* page = sheet.CulvertPage();
        SetItemText(page, CCulvertDlg::kIdConduits, c.conduits);
        SetItemText(page, CCulvertDlg::kIdSize, c.size);
        SetItemText(page, CCulvertDlg::kIdEntryLoss, c.entryLoss);
        EXPECT_EQ(c.message.empty(), page->OnKillActive());
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        // A refused row gives exactly one message. With size 50 and loss 11 both are out of range,
        // but the checks stop at the size.
        EXPECT_EQ(c.message.empty() ? 0u : 1u, m_Services.Messages().Texts().size());
        if (c.message.empty()) {
            // An accepted page stores the texts as they were entered: "100" stays "100" and is not
            // reformatted.
            EXPECT_EQ(c.size, data.m_Size);
            EXPECT_EQ(c.entryLoss, data.m_EntryLoss);
        }
    }
}

TEST_F(CulvertSheetTest, ARefusedPageKeepsItsTabAndHelpOpensTheCulvertPage)
{
    CCulvertSheetData data = Data();
    CCulvertSheet sheet(data);
    SetItemText(sheet.CulvertPage(), CCulvertDlg::kIdSize, "6000");
    // Leaving the page by its tab runs the same checks as OK. 6000 is above the 5000 mm limit for
    // a circular barrel, so the sheet returns to the first tab.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(0, sheet.Tabs()->currentIndex());
    EXPECT_EQ("Enter a number between 100 and 5000", m_Services.Messages().Last().text);
    SetItemText(sheet.CulvertPage(), CCulvertDlg::kIdSize, "900");
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(1, sheet.Tabs()->currentIndex());
    // The road's weir checks hold on this page too.
    SetItemText(sheet.OvertoppingPage(), kIdCoefficient, "3.1");
    // 3.1 is just above the upper limit of 3.0, so the active page refuses the OK and the sheet
    // stays unaccepted.
    sheet.accept();
    EXPECT_NE(QDialog::Accepted, sheet.result());
    EXPECT_EQ("Enter a number between 1.0 and 3.0", m_Services.Messages().Last().text);

    // Two different buttons lead to the same help page, so it is listed twice.
    ClickItem(sheet.CulvertPage(), CCulvertDlg::kIdHelp);
    ClickItem(sheet.CulvertPage(), CCulvertDlg::kIdHint);
    EXPECT_EQ((std::vector<std::string>{"Culvert PS.htm", "Culvert PS.htm"}), m_Services.Help().Pages());
}

TEST_F(CulvertSheetTest, CancelChangesNothing)
{
    const std::vector<std::uint8_t> before = Bytes(*m_Culvert);
    // The whole network is compared as well as the culvert, so a side effect on anything else that
    // is saved would show.
    const std::vector<std::uint8_t> network = NetworkBytes();
    Script([](CCulvertSheet& sheet) {
        Type(sheet.CulvertPage(), CCulvertDlg::kIdName, "Renamed");
        // The shape is chosen before the size and height are typed, because the click empties
        // them. The box of 1.2 by 0.9 m is valid, so the change of page below succeeds and the
        // edits reach the sheet's data before the cancel.
        ClickItem(sheet.CulvertPage(), CCulvertDlg::kIdRectangular);
        Type(sheet.CulvertPage(), CCulvertDlg::kIdSize, "1.2");
        Type(sheet.CulvertPage(), CCulvertDlg::kIdHeight, "0.9");
        EXPECT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
        ClickItem(sheet.OvertoppingPage(), kIdTableMode);
        SetItemText(sheet.OvertoppingPage(), kIdLevel0, "12.5");
        SetItemText(sheet.OvertoppingPage(), kIdFlow0, "0");
        return false;
    });
    EXPECT_FALSE(m_Culvert->EditData(nullptr));
    EXPECT_EQ(before, Bytes(*m_Culvert));
    EXPECT_EQ(network, NetworkBytes());
    EXPECT_TRUE(m_Undo.Kinds().empty());
    EXPECT_EQ(0, m_Services.Messages().Count());
}

TEST_F(CulvertSheetTest, OkWithoutAChangeRecordsNothing)
{
    const std::vector<std::uint8_t> before = Bytes(*m_Culvert);
    Script([](CCulvertSheet&) { return true; });
    // False although the sheet was closed with OK: the result tells whether the culvert changed,
    // not which button was used.
    EXPECT_FALSE(m_Culvert->EditData(nullptr));
    EXPECT_EQ(before, Bytes(*m_Culvert));
    EXPECT_TRUE(m_Undo.Kinds().empty());
}

TEST_F(CulvertSheetTest, OkRecordsOneUndoStepAndTakesTheValues)
{
    const std::vector<std::uint8_t> before = Bytes(*m_Culvert);
    Script([](CCulvertSheet& sheet) {
        CCulvertDlg* page = sheet.CulvertPage();
        // The culvert page is edited through Type because the textEdited signal is what marks the
        // page changed. Without that mark, OK would be taken as no change.
        Type(page, CCulvertDlg::kIdName, "Main Rd culvert");
        ClickItem(page, CCulvertDlg::kIdRectangular);
        Type(page, CCulvertDlg::kIdConduits, "3");
        Type(page, CCulvertDlg::kIdSize, "1.5");
        Type(page, CCulvertDlg::kIdHeight, "0.9");
        Type(page, CCulvertDlg::kIdLength, "");     // empty reads as 0
        Type(page, CCulvertDlg::kIdRoughness, "0.3");
        Type(page, CCulvertDlg::kIdInvert, "9.5");
        Type(page, CCulvertDlg::kIdSlope, "2");
        Type(page, CCulvertDlg::kIdEntryLoss, "0.8");
        EXPECT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
        SetItemText(sheet.OvertoppingPage(), kIdCoefficient, "1.6");
        SetItemText(sheet.OvertoppingPage(), kIdCrestLength, "25");
        // The box now has its top at 9.5 + 0.9 = 10.4, so a crest at 11.2 clears it by 0.8 m and
        // the sheet is not opened a second time.
        SetItemText(sheet.OvertoppingPage(), kIdCrestLevel, "11.2");
        return true;
    });
    EXPECT_TRUE(m_Culvert->EditData(nullptr));
    EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
    // Edits on both pages together give one step, so a single undo takes all of them back.
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, m_Undo.Kinds());
    EXPECT_EQ("Main Rd culvert", m_Culvert->GetName());
    EXPECT_EQ(CDetentionBasin::kOutletRectangularCulvert, m_Culvert->m_OutletType);
    EXPECT_EQ(3, m_Culvert->m_ConduitCount);
    EXPECT_FLOAT_EQ(1.5f, m_Culvert->m_OutletSize);
    EXPECT_FLOAT_EQ(0.9f, m_Culvert->m_OutletHeight);
    EXPECT_FLOAT_EQ(0.0f, m_Culvert->m_OutletLength);
    EXPECT_FLOAT_EQ(0.3f, m_Culvert->m_OutletRoughnessK);
    EXPECT_FLOAT_EQ(0.013f, m_Culvert->m_OutletManningN);  // only the current formula's roughness
    EXPECT_FLOAT_EQ(9.5f, m_Culvert->m_OutletInvert);
    EXPECT_FLOAT_EQ(2.0f, m_Culvert->m_OutletSlope);
    EXPECT_FLOAT_EQ(0.8f, m_Culvert->m_EntryLoss);
    EXPECT_EQ("1.6", m_Culvert->m_WeirCoefficient);
    EXPECT_FLOAT_EQ(25.0f, m_Culvert->m_HedCrestLength);
    EXPECT_FLOAT_EQ(11.2f, m_Culvert->m_HedCrestLevel);
    // The step holds the culvert as it was before the change.
    m_Undo.m_History.Undo();
    // Comparing the bytes covers the shape, the sizes and the crest in one go, including values
    // not checked one by one above.
    EXPECT_EQ(before, Bytes(*m_Culvert));
}

// Table mode: the crest is the table's level at zero flow. Rows (11.9, -2) and (12.3, 2): the flow
// passes 0 halfway, at 12.1; the top of 600 mm barrels at 10 is 10.6, well below.
TEST_F(CulvertSheetTest, TableModeSetsTheCrestAtZeroFlow)
{
    Script([](CCulvertSheet& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
        QWidget* page = sheet.OvertoppingPage();
        // The mode is switched before the rows are filled in, as a user would do it.
        ClickItem(page, kIdTableMode);
        SetItemText(page, kIdLevel0, "11.9");
        SetItemText(page, kIdFlow0, "-2");
        SetItemText(page, kIdLevel0 + 1, "12.3");
        SetItemText(page, kIdFlow0 + 1, "2");
        SaveDialogScreenshot(sheet, "CCulvertSheet_Table");
        return true;
    });
    EXPECT_TRUE(m_Culvert->EditData(nullptr));
    EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
    EXPECT_EQ(CCulvert::kOvertoppingTable, m_Culvert->m_OvertoppingMode);
    EXPECT_EQ((std::vector<float>{11.9f, 12.3f}), m_Culvert->m_OvertoppingLevels);
    EXPECT_EQ((std::vector<float>{-2.0f, 2.0f}), m_Culvert->m_OvertoppingFlows);
    // Interpolated between the two rows: 11.9 + (0 + 2) / (2 + 2) * 0.4 = 12.1. The tolerance
    // allows for float rounding in that sum.
    EXPECT_NEAR(12.1f, m_Culvert->m_HedCrestLevel, 1e-5);
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, m_Undo.Kinds());

    // Opened again, the page shows the table; the table's own checks hold.
    Script([this](CCulvertSheet& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
        QWidget* page = sheet.OvertoppingPage();
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(DialogItem(page, kIdTableMode))->isChecked());
        EXPECT_EQ("11.9", GetItemText(page, kIdLevel0));
        EXPECT_EQ("2", GetItemText(page, kIdFlow0 + 1));
        // A first flow of -2 was accepted above, while 0.002, just above zero, is refused. A table
        // that starts above zero has no level at zero flow to take the crest from.
        SetItemText(page, kIdFlow0, "0.002");
        sheet.accept();
        EXPECT_EQ("Please start the table with a value of 0 for the discharge in the first line.",
                  m_Services.Messages().Last().text);
        // The sheet is still open after the refused OK, so the script ends it with a cancel and
        // Edit Data reports no change.
        return false;
    });
    EXPECT_FALSE(m_Culvert->EditData(nullptr));
}

// The crest must clear the top of the barrels by 0.0099 m: refused, the message names the top and
// the sheet opens again on the overtopping page until the crest is high enough.
TEST_F(CulvertSheetTest, TheCrestLevelLoopOpensTheSheetAgain)
{
    const struct {
        int shape;
        const char* crest;
        bool accepted;
        const char* top;
    } cases[] = {
        // 600 mm barrels at 10: top 10 + 600 / 1000 = 10.6.
        {1, "10.6099", true, "10.600"},
        {1, "10.6098", false, "10.600"},
        {1, "9", false, "10.600"},
        // Box barrels 0.9 m high at 10: top 10.9.
        {2, "10.9099", true, "10.900"},
        {2, "10.9098", false, "10.900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crest);
        m_Services.Messages().Clear();
        // The fixture collects start pages over the whole test, so they are cleared for each row
        // to compare only its own openings.
        m_StartPages.clear();
        m_Culvert->m_OutletType = c.shape;
        // Millimetres for the circular barrel and metres for the box, matching the unit that each
        // shape uses.
        m_Culvert->m_OutletSize = c.shape == 1 ? 600.0f : 1.2f;
        // Set for the circular rows too, which still expect a top of 10.6 and not 10.9. The height
        // must count for the box only.
        m_Culvert->m_OutletHeight = 0.9f;
        // The row before has saved its own crest in the same culvert, so each row goes back to one
        // that clears both tops.
        m_Culvert->m_HedCrestLevel = 12.0f;
        int opened = 0;
        const std::string crest = c.crest;
        // The counter is captured by reference so that it keeps counting when Edit Data opens the
        // sheet again within the same call.
        Script([&opened, crest](CCulvertSheet& sheet) {
            ++opened;
            if (opened == 1) {
                EXPECT_TRUE(sheet.SetActivePage(sheet.OvertoppingPage()));
                SetItemText(sheet.OvertoppingPage(), kIdCrestLevel, crest);
                return true;
            }
            // Opened again: the overtopping page shows the level refused.
            EXPECT_EQ(1, sheet.Tabs()->currentIndex());
            EXPECT_EQ(crest, GetItemText(sheet.OvertoppingPage(), kIdCrestLevel));
            // 11.5 clears both tops, 10.6 and 10.9, so the loop ends at the second opening
            // whatever the shape.
            SetItemText(sheet.OvertoppingPage(), kIdCrestLevel, "11.5");
            return true;
        });
        EXPECT_TRUE(m_Culvert->EditData(nullptr));
        EXPECT_EQ(c.accepted ? 1 : 2, opened);
        // The first opening starts on the culvert page. One caused by a refused crest starts on
        // the overtopping page, where the level has to be corrected.
        EXPECT_EQ(c.accepted ? (std::vector<int>{0}) : (std::vector<int>{0, 1}), m_StartPages);
        if (c.accepted) {
            EXPECT_EQ(0, m_Services.Messages().Count());
            // The text is read as a double and narrowed to float, because the culvert stores the
            // level as a float.
            EXPECT_FLOAT_EQ(static_cast<float>(std::stod(crest)), m_Culvert->m_HedCrestLevel);
        } else {
            EXPECT_EQ(std::vector<std::string>{std::string("The Crest Level must be at least 0.01m above top of conduit (RL ") +
                                               c.top + ")."},
                      m_Services.Messages().Texts());
            EXPECT_FLOAT_EQ(11.5f, m_Culvert->m_HedCrestLevel);
        }
    }
}

// Weir mode without a crest length: OK on the culvert page (the overtopping page not visited) opens
// the sheet again on the overtopping page, without a message; Cancel there ends the edit with the
// culvert page's change kept.
TEST_F(CulvertSheetTest, WeirModeWithoutACrestLengthOpensTheOvertoppingPage)
{
    // A negative length stands for one not given, and the page shows it as an empty field instead
    // of -1.
    m_Culvert->m_HedCrestLength = -1.0f;
    int opened = 0;
    Script([&opened](CCulvertSheet& sheet) {
        ++opened;
        if (opened == 1) {
            EXPECT_EQ("", GetItemText(sheet.OvertoppingPage(), kIdCrestLength));
            // A valid change on the first page, so the first OK has something to store before the
            // sheet opens again for the missing crest.
            Type(sheet.CulvertPage(), CCulvertDlg::kIdSlope, "1.5");
            return true;
        }
        if (opened == 2) {
            EXPECT_EQ(1, sheet.Tabs()->currentIndex());
            // The crest is still not given: no length, no level.
            EXPECT_EQ("", GetItemText(sheet.OvertoppingPage(), kIdCrestLength));
            EXPECT_EQ("", GetItemText(sheet.OvertoppingPage(), kIdCrestLevel));
            // An empty length is refused on the page itself.
            sheet.accept();
            EXPECT_NE(QDialog::Accepted, sheet.result());
            // Corrected within the same opening: the refused OK leaves the sheet open, so the
            // counter stays at 2. The crest at 12.4 is also well above the barrels' top of 10.6,
            // so the level check does not open the sheet again.
            SetItemText(sheet.OvertoppingPage(), kIdCrestLength, "12");
            SetItemText(sheet.OvertoppingPage(), kIdCrestLevel, "12.4");
            return true;
        }
        // A third opening would be cancelled here, which keeps a failing test from looping. The
        // count of 2 below shows that it does not happen.
        return false;
    });
    EXPECT_TRUE(m_Culvert->EditData(nullptr));
    EXPECT_EQ(2, opened);
    EXPECT_EQ((std::vector<int>{0, 1}), m_StartPages);
    // The one message comes from the empty length refused on the page. Opening the sheet again for
    // the missing crest adds none.
    EXPECT_EQ(std::vector<std::string>{"Enter a number"}, m_Services.Messages().Texts());
    EXPECT_FLOAT_EQ(1.5f, m_Culvert->m_OutletSlope);
    EXPECT_FLOAT_EQ(12.0f, m_Culvert->m_HedCrestLength);
    EXPECT_FLOAT_EQ(12.4f, m_Culvert->m_HedCrestLevel);
    // Each OK that changed the culvert recorded its own step.
    EXPECT_EQ((std::vector<int>{CUndoHistory::kEditData, CUndoHistory::kEditData}), m_Undo.Kinds());
}

}  // namespace
