// The pit windows: the sheet "Drainage Pit" and its pages, the old-format "Drainage Pit", the pit
// data base editors and the inlet capacity wizards, run offscreen with scripted services.

#include "structures/ui/InletWizardDlgs.h"
#include "structures/ui/PitDataBase.h"
#include "structures/ui/PitDialog.h"
#include "structures/ui/PitDialogs.h"
#include "structures/ui/PitDlg.h"
#include "structures/ui/PitSheet.h"

#include "app/Globals.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/PipeType.h"
#include "conveyance/Globals.h"
#include "model/Globals.h"
#include "model/NodeDialogData.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

void SaveScreenshot(QWidget& window, const char* name)
{
    // adjustSize() gives the window its layout size first, as it may never have been shown; grab()
    // then paints it without a screen. The result of save() is not looked at, so a picture that
    // cannot be written does not fail a test.
    window.adjustSize();
    window.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

void Click(QWidget* dialog, int id)
{
    // A missing control, or one that is not a button, records a fatal failure here. ASSERT_NE
    // leaves only this helper, so the calling test still runs on. As with a user's click, click()
    // does nothing on a disabled button.
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    ASSERT_NE(nullptr, button) << id;
    button->click();
}

bool Checked(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    // A missing button reads as unchecked, so an EXPECT_TRUE on it fails instead of crashing.
    return button && button->isChecked();
}

// The captured flow of the row of that approach flow text; "?" when there is none.
std::string CapturedAt(const std::vector<InletTableRow>& rows, const std::string& approach)
{
    // The texts are compared, not the numbers: "2" does not find a row written as "2.0".
    for (const InletTableRow& row : rows)
        if (row.x == approach) return row.y;
    return "?";
}

// Gives each test a small network and pit data base of its own by pointing the program's globals
// at them, and puts the globals back afterwards. The network holds Pit1, which the tests edit, and
// Pit2, which takes up a name.
class PitWindows : public ::testing::Test {
protected:
    PitWindows() : m_Use(m_Services.Services())
    {
        // Comes first, so that the settings below are made on top of the fresh project and are not
        // reset by it.
        StartFreshProject();
        // With 1, EditData opens the sheet "CPitSheet", which works with families and sizes. The
        // tests of the old dialog set 0, with which EditData asks for "CPitDlg".
        g_PitDataFormat = 1;
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        // The two defaults differ on purpose, so that the label on the main page shows which of
        // them is in use after the kind of pit changes.
        g_DefaultSagBlockingFactor = 0.5f;
        g_DefaultOnGradeBlockingFactor = 0.2f;
        // The list in use before is kept for the destructor, because m_List is a member and ends
        // with the fixture.
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        m_Pit = new CPit();
        m_Pit->SetName("Pit1");
        m_List.AddShape(m_Pit);
        auto* other = new CPit();
        other->SetName("Pit2");
        m_List.AddShape(other);
        // A family of two sizes; the second one's on-grade table ends with infinite capacity.
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Grated";
        for (const char* name : {"600 x 450", "Open"}) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = name;
            size->m_OnGradeFlow = {0.0f, 0.5f};
            // Both sizes receive 0.5 in the last row. "600 x 450" captures 0.2 of it and passes;
            // "Open" captures the whole 0.5, which the main page refuses as infinite inlet
            // capacity.
            size->m_OnGradeCaptured = {0.0f, std::string(name) == "Open" ? 0.5f : 0.2f};
            size->m_SagDepth = {0.0f, 0.2f};
            size->m_SagCapacity = {0.0f, 0.1f};
            family->AppendSize(std::move(size));
        }
        g_PitFamilyList.push_back(std::move(family));
        g_PitFamilyList.push_back(std::make_unique<CPitFamily>());  // a family without sizes
        g_PitFamilyList.back()->m_Name = "Empty";
    }
    ~PitWindows() override
    {
        // The test's pits go before the globals leave them.
        m_List.DeleteAll(nullptr);
        // Restored before StartFreshProject, which would otherwise run on a list about to be
        // destroyed. It also repairs the pointer for a test that has set it to null.
        g_ShapeList = m_PreviousList;
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        StartFreshProject();
    }

    // Sheet data of a sag pit that passes every check of the main page.
    CPitSheetData SagData()
    {
        CPitSheetData data;
        data.m_Pit = m_Pit;
        data.m_Kind = CPit::kSag;
        // The pit's own name from the list; it does not count as a clash with itself.
        data.m_Name = "Pit1";
        data.m_SurfaceLevel = "20";
        // Family 0, size 0 is "Grated" / "600 x 450", the size with a finite on-grade table.
        data.m_FamilyIndex = 0;
        data.m_SizeIndex = 0;
        data.m_BlockingFactor = "0";
        data.m_DefaultLabel = "Use default value of 0.5";
        // The pond table has 99 rows. They are made here as blanks, so a test can fill row i by
        // index without resizing.
        data.m_PondElevations.assign(99, "");
        data.m_PondAreas.assign(99, "");
        // Within the 0.05 to 5 that the pond page allows, so the data passes there too once a pond
        // choice is set.
        data.m_SpillDepth = "0.3";
        data.m_SpillVolume = "2";
        data.m_MinorSafeDepth = "0.1";
        data.m_MajorSafeDepth = "0.2";
        return data;
    }
    std::string LastText() { return m_Services.Messages().Last().text; }

    // Must stay declared before m_Use, which is built from it: members are initialised in the
    // order of declaration.
    CScriptedServices m_Services;
    ScopedServices m_Use;
    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CPit* m_Pit = nullptr;
};

// ----- The main page

TEST_F(PitWindows, ABlankSurfaceWithoutAFamilyPassesWithoutRangeChecks)
{
    // The blank surface level makes the difference here. With a level of 20 the same missing
    // family is refused with "Please select a pit family.", as the next test shows.
    CPitSheetData data = SagData();
    data.m_SurfaceLevel = "";
    data.m_FamilyIndex = -1;
    data.m_SizeIndex = -1;
    data.m_FactorText = "7";  // out of range, but not checked
    data.m_PartFullMethod = CPit::kMultiplyKu;
    CPitSheet sheet(data);
    sheet.MainPage()->OnInitDialog();
    EXPECT_TRUE(sheet.MainPage()->OnKillActive());
    EXPECT_EQ(0, m_Services.Messages().Count());
    auto* name = qobject_cast<QLineEdit*>(DialogItem(sheet.MainPage(), CPitDlgNew::kIdName));
    EXPECT_EQ(40, name->maxLength());
}

// Each case starts from data that passes, makes one edit through the controls and then tries to
// leave the page. The message must therefore come from that edit. OnKillActive returns false to
// keep the page open.
TEST_F(PitWindows, TheMainPagesChecksInOrder)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> edit;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {"no name", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdName, ""); }, "Please specify a name for this pit"},
        {"a name in use", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdName, "PIT2"); },
         "PIT2 is already used.  Please specify a different name."},
        {"no family", [](QWidget* p) { qobject_cast<QComboBox*>(DialogItem(p, CPitDlgNew::kIdFamily))->setCurrentIndex(-1); },
         "Please select a pit family."},
        {"a family without sizes", [](QWidget* p) { qobject_cast<QComboBox*>(DialogItem(p, CPitDlgNew::kIdFamily))->setCurrentIndex(1); },
         "(stays)"},
        {"a family without a size chosen",
         [](QWidget* p) { qobject_cast<QComboBox*>(DialogItem(p, CPitDlgNew::kIdSize))->setCurrentIndex(-1); },
         "Please select a pit size"},
        {"a surface level that is not a number", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdSurface, "2O.5"); },
         "Please enter a number."},
        {"an open grate", [](QWidget* p) { qobject_cast<QComboBox*>(DialogItem(p, CPitDlgNew::kIdSize))->setCurrentIndex(1); },
         "Please do not use pits with infinite inlet capacity (on-grade data).  They can cause numerical instability.  "
         "Please update the pit data base - use the wizard to generate data for a pit with large, but realistic "
         "dimensions instead."},
        {"surface just inside", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdSurface, "20000"); }, ""},
        {"surface just outside", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdSurface, "20000.1"); },
         "Enter a number between -999.0 and 20000"},
        {"own blockage outside", [](QWidget* p) {
             // The own value has to be chosen over the default before its box is filled. 1.1 lies
             // just above the upper bound of 1.
             Click(p, CPitDlgNew::kIdBlockingOwn);
             SetItemText(p, CPitDlgNew::kIdBlockingBox, "1.1");
         }, "Enter a number between 0 and 1"},
        {"own fall outside", [](QWidget* p) {
             // 101 lies just above the range; the next case shows that the bound of 100 itself is
             // still accepted.
             Click(p, CPitDlgNew::kIdFallOwn);
             SetItemText(p, CPitDlgNew::kIdFallBox, "101");
         }, "Enter a number between 0 and 100"},
        {"own fall inside", [](QWidget* p) {
             Click(p, CPitDlgNew::kIdFallOwn);
             SetItemText(p, CPitDlgNew::kIdFallBox, "100");
         }, ""},
        {"Ku outside", [](QWidget* p) { SetItemText(p, CPitDlgNew::kIdKu, "100.5"); }, "Please enter a number between -5 and 100."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        // Fresh data and a fresh sheet for each case, so an edit or a remembered answer cannot
        // carry over into the next one.
        CPitSheetData data = SagData();
        CPitSheet sheet(data);
        sheet.MainPage()->OnInitDialog();
        c.edit(sheet.MainPage());
        const bool accepted = sheet.MainPage()->OnKillActive();
        EXPECT_EQ(c.message.empty(), accepted);
        // "(stays)" is a marker of this table and not a message: the page is refused, as the text
        // is not empty, but silently. That is the case of the family without sizes.
        if (c.message == "(stays)" || c.message.empty()) {
            EXPECT_EQ(0, m_Services.Messages().Count());
        } else {
            EXPECT_EQ(c.message, LastText());
        }
    }
}

TEST_F(PitWindows, ADateLikeNameIsWarnedAboutOnce)
{
    CPitSheetData data = SagData();
    CPitSheet sheet(data);
    sheet.MainPage()->OnInitDialog();
    // Enough to be taken for a date, with a slash between two small numbers.
    SetItemText(sheet.MainPage(), CPitDlgNew::kIdName, "12/5");
    EXPECT_FALSE(sheet.MainPage()->OnKillActive());
    EXPECT_NE(std::string::npos, LastText().find("This name looks too much like a date."));
    EXPECT_NE(std::string::npos, LastText().find("copy data to Exel."));
    // The same name passes at the second attempt and the message count stays at 1, so the page
    // remembers that it has warned. Without that memory the user could never keep such a name.
    EXPECT_TRUE(sheet.MainPage()->OnKillActive());
    EXPECT_EQ(1, m_Services.Messages().Count());
    // The name went from "Pit1" to "12/5", which counts as a change of the main page.
    EXPECT_EQ(1, data.m_MainModified);
}

TEST_F(PitWindows, TheNominalLossAsksAtOnce)
{
    CPitSheetData data = SagData();
    data.m_PartFullMethod = CPit::kNominalLoss;
    data.m_NominalLoss = "50";
    // Queued before OnInitDialog, because the question comes while the page is being opened and
    // not when it is left.
    m_Services.Messages().QueueAnswer(IDYES);
    CPitSheet sheet(data);
    sheet.MainPage()->OnInitDialog();
    EXPECT_EQ("The nominal loss option is provided for compatibility with old jobs.  We do not recommend it for new "
              "jobs.  Do you want to use the same Ku as full pipe flow instead (recommended).",
              LastText());
    // Yes replaces the nominal loss by the multiply method with a factor of 1, which gives the
    // same Ku as full pipe flow. The factor box can then be edited, and the nominal box is locked
    // although the data came with a loss of 50.
    EXPECT_TRUE(Checked(sheet.MainPage(), CPitDlgNew::kIdMultiply));
    EXPECT_EQ("1", GetItemText(sheet.MainPage(), CPitDlgNew::kIdFactorBox));
    EXPECT_TRUE(DialogItem(sheet.MainPage(), CPitDlgNew::kIdFactorBox)->isEnabled());
    EXPECT_FALSE(DialogItem(sheet.MainPage(), CPitDlgNew::kIdNominalBox)->isEnabled());
    EXPECT_FALSE(IsItemVisible(sheet.MainPage(), CPitDlgNew::kIdSameKu));
}

TEST_F(PitWindows, AFactorNearOneHidesThePartFullGroup)
{
    struct Case {
        const char* factor;
        bool shown;
    };
    // Factors 0.005 away from 1 hide the group and factors 0.02 away show it, on both sides of 1.
    // The limit lies somewhere between and is not pinned down here.
    for (const Case& c : {Case{"1.005", false}, Case{"0.995", false}, Case{"1.02", true}, Case{"0.98", true}}) {
        SCOPED_TRACE(c.factor);
        CPitSheetData data = SagData();
        data.m_FactorText = c.factor;
        CPitSheet sheet(data);
        sheet.MainPage()->OnInitDialog();
        EXPECT_EQ(c.shown, IsItemVisible(sheet.MainPage(), CPitDlgNew::kIdPartFullGroup));
        if (c.shown) {
            EXPECT_TRUE(DialogItem(sheet.MainPage(), CPitDlgNew::kIdFactorBox)->isEnabled());
            EXPECT_FALSE(DialogItem(sheet.MainPage(), CPitDlgNew::kIdNominalBox)->isEnabled());
        } else {
            // Hidden, the group is not read back: the opening factor stays.
            EXPECT_TRUE(sheet.MainPage()->OnKillActive());
            // Compared as text: "1.005" must not turn into "1" just because the group is hidden.
            EXPECT_EQ(c.factor, data.m_FactorText);
        }
    }
}

TEST_F(PitWindows, TheKindDecidesThePondPage)
{
    CPitSheetData data = SagData();
    CPitSheet sheet(data);
    sheet.MainPage()->OnInitDialog();
    // A sag pit has the pond page as one of three; an on-grade pit does without it.
    EXPECT_TRUE(sheet.HasPondPage());
    EXPECT_EQ(3, sheet.PageCount());
    Click(sheet.MainPage(), CPitDlgNew::kIdOnGrade);
    EXPECT_FALSE(sheet.HasPondPage());
    // The label follows the kind as well: 0.2 is the fixture's on-grade default, where the data
    // opened with the sag text of 0.5.
    EXPECT_EQ("Use default value of 0.2", GetItemText(sheet.MainPage(), CPitDlgNew::kIdBlockingDefault));
    Click(sheet.MainPage(), CPitDlgNew::kIdSag);
    // The second click on the kind already chosen must not add the pond page again; the count
    // below stays at 3.
    Click(sheet.MainPage(), CPitDlgNew::kIdSag);
    EXPECT_TRUE(sheet.HasPondPage());
    EXPECT_EQ(3, sheet.PageCount());
    // The page comes back at its old place, second from the left, and is not appended at the end.
    EXPECT_EQ("Pond Properties", sheet.Tabs()->tabText(1).toStdString());
    SaveScreenshot(sheet, "CPitSheet_main");
}

TEST_F(PitWindows, ASimpleSagPitIsOfferedAChange)
{
    CPitSheetData data = SagData();
    data.m_Kind = CPit::kIlludas;
    CPitSheet sheet(data);
    sheet.MainPage()->OnInitDialog();
    // For this kind the family box gives way to the ILLUDAS control, so there is no family or size
    // to check.
    EXPECT_TRUE(IsItemVisible(sheet.MainPage(), CPitDlgNew::kIdIlludas));
    EXPECT_FALSE(IsItemVisible(sheet.MainPage(), CPitDlgNew::kIdFamily));
    m_Services.Messages().QueueAnswer(IDYES);
    // Yes accepts the offered change, and the page stays open for the user to complete it.
    EXPECT_FALSE(sheet.MainPage()->OnKillActive());
    EXPECT_NE(std::string::npos, LastText().find("Simple sag pits (as per ILLUDAS)"));
    m_Services.Messages().QueueAnswer(IDNO);
    // With No the simple sag pit is kept and the page can be left.
    EXPECT_TRUE(sheet.MainPage()->OnKillActive());
}

TEST_F(PitWindows, TheSheetFromEditData)
{
    m_Pit->m_PitKind = CPit::kSag;
    m_Pit->m_SurfaceLevelText = "20";
    m_Pit->m_FamilyIndex = 0;
    m_Pit->m_SizeIndex = 0;
    // The element's form of the values in SagData(): the full depth of 0.3 is the spill depth and
    // coefficient 3 is the ponded volume of 2. The pit thus passes the checks of both pages.
    m_Pit->m_FullDepth = 0.3f;
    m_Pit->m_Coefficients[3] = 2.0f;
    m_Pit->m_MinorSafeDepth = 0.1f;
    m_Pit->m_MajorSafeDepth = 0.2f;
    RegisterPitDialogs();
    // Registered after RegisterPitDialogs, so that this handler is the one EditData meets under
    // the name "CPitSheet".
    m_Services.Dialogs().RegisterDialog("CPitSheet", [](CDialogData& data) {
        CPitSheet sheet(static_cast<CPitSheetData&>(data));
        sheet.MainPage()->OnInitDialog();
        // Each page is initialised by hand before it is used, as no window is run that would do
        // it.
        sheet.PondPage()->OnInitDialog();
        SetItemText(sheet.MainPage(), CPitDlgNew::kIdNotes, "checked on site");
        EXPECT_TRUE(sheet.SetActivePage(sheet.PondPage()));
        SaveScreenshot(sheet, "CPitSheet_pond");
        sheet.accept();
        return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // The notes are the only text touched, and that is enough for EditData to report a change.
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_EQ("checked on site", m_Pit->m_Comments);
    EXPECT_EQ(0, m_Services.Messages().Count());
}

// ----- The pond page

TEST_F(PitWindows, ThePondPagesChecks)
{
    struct Case {
        const char* what;
        // 1 is the table of elevation and surface area, the one choice with a paste button; 0 goes
        // without table rows; -1 means that nothing is chosen.
        int choice;
        // Pairs of elevation and surface area from the lowest row up. Walls overhang when the area
        // shrinks with height: 5 at level 100 but 4 at 101. The same level is refused twice even
        // if the area grows from 5 to 6.
        std::vector<std::pair<const char*, const char*>> rows;
        const char* spill;
        std::string message;
    };
    const Case cases[] = {
        {"overhanging walls", 1, {{"100", "5"}, {"101", "4"}}, "0.3",
         "ERROR: You cannot have overhanging walls in a pit storage area.  Please adjust the table of Elevation vs "
         "Surface Area."},
        {"the same level twice", 1, {{"100", "5"}, {"100", "6"}}, "0.3",
         "ERROR: You cannot have the same level appearing twice.  Please adjust the table of Elevation vs Surface "
         "Area."},
        {"one row", 1, {{"100", "5"}}, "0.3",
         "ERROR: Please specify at least two rows of data in the table of Elevation vs Surface Area."},
        {"a sound table", 1, {{"100", "5"}, {"100.5", "6"}}, "0.3", ""},
        {"no choice", -1, {}, "0.3", "Please specify weir type."},
        {"spill depth just outside", 0, {}, "0.049", "Enter a number between 0.05 and 5"},
        {"spill depth at the top", 0, {}, "5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        CPitSheetData data = SagData();
        data.m_PondChoice = c.choice;
        data.m_SpillDepth = c.spill;
        // Only the first rows are overwritten; the rest of the 99 stay blank and do not count as
        // data.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            data.m_PondElevations[i] = c.rows[i].first;
            data.m_PondAreas[i] = c.rows[i].second;
        }
        CPitSheet sheet(data);
        sheet.PondPage()->OnInitDialog();
        // Looked at before OnKillActive, so that it depends only on how the page opens for the
        // choice.
        EXPECT_EQ(c.choice == 1, IsItemVisible(sheet.PondPage(), CPitUnsteadyDlg::kIdPaste));
        EXPECT_EQ(c.message.empty(), sheet.PondPage()->OnKillActive());
        if (!c.message.empty()) { EXPECT_EQ(c.message, LastText()); }
    }
}

TEST_F(PitWindows, ChoosingTheTableEmptiesTheVolume)
{
    CPitSheetData data = SagData();
    CPitSheet sheet(data);
    sheet.PondPage()->OnInitDialog();
    EXPECT_EQ("2", GetItemText(sheet.PondPage(), CPitUnsteadyDlg::kIdSpillVolume));
    // The volume typed for the other choice does not go with a table, so choosing the table
    // empties the box and locks it.
    Click(sheet.PondPage(), CPitUnsteadyDlg::kIdTable);
    EXPECT_EQ("", GetItemText(sheet.PondPage(), CPitUnsteadyDlg::kIdSpillVolume));
    EXPECT_FALSE(DialogItem(sheet.PondPage(), CPitUnsteadyDlg::kIdSpillVolume)->isEnabled());
    // The pasted text has a tab between elevation and area and a line end after each row.
    m_Services.Clipboard().Put(std::string("20\t3\r\n20.3\t9\r\n"));
    Click(sheet.PondPage(), CPitUnsteadyDlg::kIdPaste);
    // Set by the paste itself; the page has not been left yet.
    EXPECT_EQ(1, data.m_PondModified);
    // The ids of the elevation boxes run on from kIdElevation, so + 1 is the second row.
    EXPECT_EQ("20.3", GetItemText(sheet.PondPage(), CPitUnsteadyDlg::kIdElevation + 1));
}

// ----- The old-format dialog

TEST_F(PitWindows, TheOldDialogQuestionsAnUnusualCoefficient)
{
    g_PitDataFormat = 0;
    CPitDlgData data;
    data.m_Pit = m_Pit;
    data.m_Kind = CPit::kSag;
    data.m_Name = "Pit1";
    data.m_SurfaceLevel = "20";
    data.m_Coefficients[0] = "0.1";
    data.m_Coefficients[1] = "0.2";
    data.m_Coefficients[2] = "0.5";
    data.m_Coefficients[3] = "3";
    data.m_BlockingFactor = "0";
    CPitDlg dialog(data);
    dialog.OnInitDialog();
    EXPECT_EQ("VCAP1", GetItemText(&dialog, CPitDlg::kIdCoefficientLabel1));
    EXPECT_TRUE(IsItemVisible(&dialog, CPitDlg::kIdWizard));
    // Coefficient 1 goes from 0.1 to 12. An unusual value is questioned, not forbidden.
    SetItemText(&dialog, CPitDlg::kIdCoefficient1, "12");
    // No keeps the dialog open with the value still in the box, so the second accept() below asks
    // again about the same 12.
    m_Services.Messages().QueueAnswer(IDNO);
    dialog.accept();
    EXPECT_NE(QDialog::Accepted, dialog.result());
    EXPECT_EQ("Value of 12 is unusual.  Is this correct?", LastText());
    m_Services.Messages().QueueAnswer(IDYES);
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_Changed);
    SaveScreenshot(dialog, "CPitDlg");
}

TEST_F(PitWindows, AnOldPitTypeFillsAndLocksItsCoefficients)
{
    g_PitDataFormat = 0;
    auto type = std::make_unique<CPitSize>();
    type->m_Name = "Grate 1";
    // The coefficients for sag (VCAP) and on grade (CAP) differ in the boxes read below, so each
    // text shows which set was used: 0.2 is VCAP2, while CAP2 would be 0.3.
    type->m_VCAP1 = 0.01f;
    type->m_VCAP2 = 0.2f;
    type->m_VCAP3 = 0.5f;
    type->m_CAP1 = 0.02f;
    type->m_CAP2 = 0.3f;
    type->m_CAP3 = 0.4f;
    type->m_CAP4 = 0.9f;
    g_OldPitTypeList.push_back(std::move(type));
    CPitDlgData data;
    data.m_Kind = CPit::kSag;
    CPitDlg dialog(data);
    dialog.OnInitDialog();
    auto* types = qobject_cast<QComboBox*>(DialogItem(&dialog, CPitDlg::kIdPitType));
    // Entry 0 is the user's own values, so pit type i of the list stands at entry i + 1.
    ASSERT_EQ(2, types->count());
    EXPECT_EQ("You specify inlet parameters", types->itemText(0).toStdString());
    // Called directly in place of a selection by the user.
    dialog.OnPitTypeChosen(1);
    EXPECT_EQ("0.2", GetItemText(&dialog, CPitDlg::kIdCoefficient1 + 1));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(DialogItem(&dialog, CPitDlg::kIdCoefficient1 + i)->isEnabled());
    EXPECT_TRUE(DialogItem(&dialog, CPitDlg::kIdCoefficient1 + 3)->isEnabled());  // the sag pit's ponded volume
    // A chosen type supplies the coefficients, so there is nothing for the wizard to work out.
    EXPECT_FALSE(IsItemVisible(&dialog, CPitDlg::kIdWizard));
    Click(&dialog, CPitDlg::kIdOnGrade);
    // The type is chosen again after the change of kind, and the boxes are then filled from the
    // CAP values, the fourth included.
    dialog.OnPitTypeChosen(1);
    EXPECT_EQ("CAP4", GetItemText(&dialog, CPitDlg::kIdCoefficientLabel1 + 3));
    EXPECT_EQ("0.9", GetItemText(&dialog, CPitDlg::kIdCoefficient1 + 3));
    // On grade the fourth box is a coefficient of the type and is locked like the others; for the
    // sag pit it was the user's own volume and stayed open.
    EXPECT_FALSE(DialogItem(&dialog, CPitDlg::kIdCoefficient1 + 3)->isEnabled());
    EXPECT_FALSE(IsItemVisible(&dialog, CPitDlg::kIdFullDepth));
    // Going back to entry 0 gives all four boxes back to the user.
    dialog.OnPitTypeChosen(0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(DialogItem(&dialog, CPitDlg::kIdCoefficient1 + i)->isEnabled());
}

TEST_F(PitWindows, ANewNameWithoutASurfaceLevelIsAChange)
{
    g_PitDataFormat = 0;
    // The surface level and the coefficients are left blank, and OK still goes through without a
    // message.
    CPitDlgData data;
    data.m_Pit = m_Pit;
    data.m_Kind = CPit::kOnGrade;
    data.m_Name = "Pit1";
    CPitDlg dialog(data);
    dialog.OnInitDialog();
    SetItemText(&dialog, CPitDlg::kIdName, "Pit1a");
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_Changed);  // so that the new name reaches the pit
    EXPECT_EQ(0, m_Services.Messages().Count());
}

TEST_F(PitWindows, ABaseFlowChangeHidesCancelOfTheOldDialog)
{
    g_PitDataFormat = 0;
    // The base flow button opens a second dialog from within the first. This handler plays that
    // dialog: it stores 0.03 and raises m_Changed, as a user's edit would.
    m_Services.Dialogs().RegisterDialog("CPitBaseFlowDlg", [](CDialogData& data) {
        auto& flow = static_cast<CPitBaseFlowData&>(data);
        flow.m_BaseFlow = 0.03f;
        flow.m_Changed = 1;
        return IDOK;
    });
    m_Services.Dialogs().RegisterDialog("CPitDlg", [](CDialogData& data) {
        CPitDlg dialog(static_cast<CPitDlgData&>(data));
        dialog.OnInitDialog();
        Click(&dialog, CPitDlg::kIdBaseflow);
        // Id 2 is Cancel. It disappears after the changed base flow, which leaves OK as the button
        // to close with.
        EXPECT_FALSE(IsItemVisible(&dialog, 2));
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(m_Pit->EditData(nullptr));
    EXPECT_FLOAT_EQ(0.03f, m_Pit->m_BaseFlow);
}

TEST_F(PitWindows, TheOldDialogsWizardFillsTheFirstThreeBoxes)
{
    m_Services.Dialogs().RegisterDialog("CSagWizardDlg", [](CDialogData& data) {
        CSagWizardDlg wizard(static_cast<CSagWizardData&>(data));
        // Called by hand to put the wizard in its state for unfinished input before the boxes are
        // filled.
        wizard.OnBoxEdited();
        SetItemText(&wizard, CSagWizardDlg::kIdLeftSlope, "2");
        SetItemText(&wizard, CSagWizardDlg::kIdRightSlope, "2");
        SetItemText(&wizard, CSagWizardDlg::kIdCrossSlope, "3");
        SetItemText(&wizard, CSagWizardDlg::kIdPerimeter, "2");
        wizard.OnCalculate();
        SaveScreenshot(wizard, "CSagWizardDlg");
        // The handler can return as soon as OnCalculate has run: the result is then in the data
        // that the old dialog reads.
        return IDOK;
    });
    CPitDlgData data;
    data.m_Kind = CPit::kSag;
    CPitDlg dialog(data);
    dialog.OnInitDialog();
    dialog.OnWizard();
    // h = (1/0.02 + 1/0.02) x (1/6) / 0.03 = 555.5556; VCAP2 = 1.66 x 2 / sqrt(h) = 0.1409.
    EXPECT_EQ("0", GetItemText(&dialog, CPitDlg::kIdCoefficient1));
    // Written with three decimals, so 0.1409 shows as 0.141.
    EXPECT_EQ("0.141", GetItemText(&dialog, CPitDlg::kIdCoefficient1 + 1));
    EXPECT_EQ("0.5", GetItemText(&dialog, CPitDlg::kIdCoefficient1 + 2));
}

// ----- The sag pit parameter wizard

TEST_F(PitWindows, TheSagPitParameterWizard)
{
    CSagWizardData data;
    CSagWizardDlg wizard(data);
    // With empty boxes there is no result to save, so the save button starts locked.
    wizard.OnBoxEdited();
    EXPECT_FALSE(DialogItem(&wizard, CSagWizardDlg::kIdSaveAndFinish)->isEnabled());
    // 60 is above the limit of 50 for a slope. The calculation stops there: no result is shown and
    // saving stays locked.
    SetItemText(&wizard, CSagWizardDlg::kIdLeftSlope, "60");
    SetItemText(&wizard, CSagWizardDlg::kIdRightSlope, "2");
    SetItemText(&wizard, CSagWizardDlg::kIdCrossSlope, "3");
    SetItemText(&wizard, CSagWizardDlg::kIdPerimeter, "2");
    wizard.OnCalculate();
    EXPECT_EQ("Enter a number between 0 and 50", LastText());
    EXPECT_FALSE(DialogItem(&wizard, CSagWizardDlg::kIdSaveAndFinish)->isEnabled());
    EXPECT_FALSE(IsItemVisible(&wizard, CSagWizardDlg::kIdVcap2));
    // Correcting this one slope is enough, as the other three boxes keep their texts. The input is
    // then that of the worked sum above, with the same 0.141.
    SetItemText(&wizard, CSagWizardDlg::kIdLeftSlope, "2");
    wizard.OnCalculate();
    EXPECT_EQ("VCAP2 = 0.141", GetItemText(&wizard, CSagWizardDlg::kIdVcap2));
    EXPECT_EQ(1, data.m_Calculated);
    EXPECT_TRUE(DialogItem(&wizard, CSagWizardDlg::kIdSaveAndFinish)->isEnabled());
    // The signal is sent by hand because QLineEdit does not emit textEdited when a program sets
    // its text. An edit after the calculation makes the result out of date, so saving is locked
    // and m_Calculated goes back to 0 until the next calculation.
    qobject_cast<QLineEdit*>(DialogItem(&wizard, CSagWizardDlg::kIdPerimeter))->textEdited("3");
    EXPECT_FALSE(DialogItem(&wizard, CSagWizardDlg::kIdSaveAndFinish)->isEnabled());
    EXPECT_EQ(0, data.m_Calculated);
}

// ----- The street and swale wizard windows

TEST_F(PitWindows, TheStreetWizardWindowGivesTheGeneratorsTable)
{
    struct Case {
        int type;
        const char* kerb;
        std::vector<const char*> expected;  // captured flows at 0.1, 0.5 and 2 (worked examples)
    };
    // The combined inlet takes more than either part alone but less than their sum: at 0.5 it
    // captures 0.215, against 0.136 + 0.124 = 0.260 for grate and kerb counted separately.
    const Case cases[] = {
        {kGrateInStreet, "", {"0.048", "0.136", "0.226"}},
        {kKerbInStreet, "2.4", {"0.048", "0.124", "0.274"}},
        {kKerbAndGrateInStreet, "2.4", {"0.072", "0.215", "0.428"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // c is taken by reference, which holds because the handler runs inside RunHec22Wizard in
        // the same round. The next round registers a new one under the same name.
        m_Services.Dialogs().RegisterDialog("CInletInStreetDlg", [&c](CDialogData& data) {
            CInletInStreetDlg dialog(static_cast<CInletInStreetData&>(data));
            dialog.OnInitDialog();
            // The ids of the type buttons follow the order of the inlet type constants, so a
            // change in that order must be made in both places.
            Click(&dialog, CInletInStreetDlg::kIdInletType + c.type);
            EXPECT_EQ(c.type != kKerbInStreet, IsItemVisible(&dialog, CInletInStreetDlg::kIdGrateGroup));
            // Field 11 takes the kerb text and is locked for a grate without a kerb, whose text in
            // the cases is empty.
            EXPECT_EQ(c.type != kGrateInStreet, DialogItem(&dialog, CInletInStreetDlg::kIdField + 11)->isEnabled());
            SetItemText(&dialog, CInletInStreetDlg::kIdField + 3, "1");
            SetItemText(&dialog, CInletInStreetDlg::kIdField + 11, c.kerb);
            SetItemText(&dialog, CInletInStreetDlg::kIdField + 12, "0.45");
            SetItemText(&dialog, CInletInStreetDlg::kIdField + 13, "0.6");
            if (c.type == kGrateInStreet) SaveScreenshot(dialog, "CInletInStreetDlg");
            dialog.accept();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        std::vector<InletTableRow> rows;
        // ASSERT, because the rows below mean nothing if the wizard was refused or cancelled.
        ASSERT_TRUE(RunHec22Wizard(rows));
        ASSERT_EQ(38u, rows.size());
        EXPECT_EQ(c.expected[0], CapturedAt(rows, "0.1"));
        EXPECT_EQ(c.expected[1], CapturedAt(rows, "0.5"));
        EXPECT_EQ(c.expected[2], CapturedAt(rows, "2"));
    }
}

TEST_F(PitWindows, TheStreetWizardsRangeChecks)
{
    CInletInStreetData data;
    CInletInStreetDlg dialog(data);
    dialog.OnInitDialog();
    struct Case {
        // The number of the box counted from kIdField. Field 3 is the grade and is checked twice:
        // 46 fails the first limit of 45, while 31 passes it and fails the second limit of 30.
        int field;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {3, "", "Enter a number"},
        {3, "46", "Enter a number between 0.1 and 45"},
        {3, "31", "Enter a number between 0.1 and 30"},  // the second grade check
        {6, "0.09", "Enter a number between .1 and 1"},
        {12, "6", "Enter a number between .1 and 5"},
    };
    // These three boxes are filled to make the form valid, so that each case fails by its own text
    // alone. The remaining fields keep what OnInitDialog gave them.
    SetItemText(&dialog, CInletInStreetDlg::kIdField + 3, "1");
    SetItemText(&dialog, CInletInStreetDlg::kIdField + 12, "0.45");
    SetItemText(&dialog, CInletInStreetDlg::kIdField + 13, "0.6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_Services.Messages().Clear();
        // One dialog serves all the cases, so the good text is kept and put back at the end of the
        // round. Otherwise an earlier fault would be reported again in a later case.
        const std::string before = GetItemText(&dialog, CInletInStreetDlg::kIdField + c.field);
        SetItemText(&dialog, CInletInStreetDlg::kIdField + c.field, c.text);
        dialog.accept();
        EXPECT_NE(QDialog::Accepted, dialog.result());
        EXPECT_EQ(c.message, LastText());
        SetItemText(&dialog, CInletInStreetDlg::kIdField + c.field, before);
    }
}

TEST_F(PitWindows, TheSwaleWizardWindow)
{
    CInletInSwaleData data;
    CInletInSwaleDlg dialog(data);
    dialog.OnInitDialog();
    // In the order of the fields: bed width, side slope, depth, n, base slope, grade and the two
    // sides of the grate. The array size ties the list to kSwaleFieldCount.
    const char* texts[kSwaleFieldCount] = {"1.0", "4", "0.5", "0.03", "2", "1", "0.6", "0.9"};
    for (int i = 0; i < kSwaleFieldCount; ++i) SetItemText(&dialog, CInletInSwaleDlg::kIdField + i, texts[i]);
    SetItemText(&dialog, CInletInSwaleDlg::kIdField + 0, "0.5");  // bed narrower than the grate
    // 0.5 is less than both sides of the grate, 0.6 and 0.9, and 1.0 is more than both. The
    // refusal leaves the dialog usable, so the same one is accepted after the correction.
    dialog.accept();
    EXPECT_EQ("ERROR:  Width of Grate cannot be greater than Channel Bed Width", LastText());
    SetItemText(&dialog, CInletInSwaleDlg::kIdField + 0, "1.0");
    SaveScreenshot(dialog, "CInletInSwaleDlg");
    dialog.accept();
    ASSERT_EQ(QDialog::Accepted, dialog.result());
    // Reticuline 0.9 x 0.6 in a 1.0 m bed, depth 0.5, side slope 4, n 0.03, grade 1 %, base 2 %:
    // 0.059, 0.206, 0.555 and 0.891 at 0.1, 0.5, 2 and 4 (the worked example).
    const std::vector<InletTableRow> rows = GenerateSwaleInletTable(data.Values());
    // The row count is fixed as well as the four flows, since CapturedAt would not notice rows
    // lost or added elsewhere in the table.
    ASSERT_EQ(48u, rows.size());
    EXPECT_EQ("0.059", CapturedAt(rows, "0.1"));
    EXPECT_EQ("0.206", CapturedAt(rows, "0.5"));
    EXPECT_EQ("0.555", CapturedAt(rows, "2"));
    EXPECT_EQ("0.891", CapturedAt(rows, "4"));
}

// ----- The pit data base editor

class PitDataBaseWindows : public PitWindows {
protected:
    // A snapshot of the data base in the form in which it is stored. Comparing two of them covers
    // the stored fields at once, so a test need not list them.
    static std::vector<std::uint8_t> DataBaseBytes()
    {
        CArchive ar(CArchive::store);
        g_PipeTypeList.SerializeDataBase(ar);
        return ar.GetBytes();
    }
};

TEST_F(PitDataBaseWindows, CancelAfterEveryKindOfEditLeavesTheDataBaseByteIdentical)
{
    g_ShapeList = nullptr;  // no pits: removing is allowed
    const auto before = DataBaseBytes();
    // Answers the name question for a new family and again for the properties of a family.
    m_Services.Dialogs().RegisterDialog("CPitTypeName", [](CDialogData& data) {
        static_cast<CPitTypeNameData&>(data).m_Name = "Kerb inlets";
        return IDOK;
    });
    // Serves both the new size and the properties of an existing one. The first row of each table
    // is filled and m_GeneralModified is raised, so that the editor takes the sheet as changed.
    m_Services.Dialogs().RegisterDialog("CPitSizeSheet", [](CDialogData& data) {
        auto& sheet = static_cast<CPitSizeSheetData&>(data);
        sheet.m_Name = "2.4 m";
        sheet.m_OnGradeFlow[0] = "0";
        sheet.m_OnGradeCaptured[0] = "0";
        sheet.m_SagDepth[0] = "0";
        sheet.m_SagCapacity[0] = "0";
        sheet.m_GeneralModified = 1;
        return IDOK;
    });
    m_Services.Dialogs().RegisterDialog("CPitDialog", [](CDialogData& data) {
        CPitDialog dialog(static_cast<CPitDialogData&>(data));
        dialog.OnInitDialog();
        // The fixture's "Grated" and "Empty".
        EXPECT_EQ(2, dialog.FamilyList()->count());
        dialog.OnFamilyAdd();       // a third family
        dialog.OnSizeAdd();         // with a size
        dialog.OnFamilyProperties();
        // Back to "Grated", so that the size edits below fall on a family that was there at the
        // start and not on the new one.
        dialog.OnFamilySelected(0);
        dialog.SizeList()->setCurrentRow(0);
        dialog.OnSizeProperties();  // renamed "2.4 m"
        dialog.SizeList()->setCurrentRow(1);
        dialog.OnSizeRemove();
        dialog.OnFamilySelected(1);
        dialog.OnFamilyRemove();    // asked once
        // One answer is queued below for both removals. The count at the end proves that the
        // question came just once.
        dialog.OnFamilyRemove();    // the second without the question
        SaveScreenshot(dialog, "CPitDialog");
        // The edits have registered as a change by now, so it is the IDCANCEL that has to bring
        // the data base back.
        EXPECT_EQ(1, static_cast<CPitDialogData&>(data).m_Changed);
        return IDCANCEL;
    });
    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_FALSE(EditPitDataBase());
    EXPECT_EQ(before, DataBaseBytes());
    EXPECT_EQ(1, m_Services.Messages().CountOf("Are you sure you want to delete this pit type and all its pits from the "
                                               "data base?"));
}

TEST_F(PitDataBaseWindows, WithPitsInTheNetworkRemovingIsRefused)
{
    CPitDialogData data;
    // The dialog goes by this flag, so the test can set it without opening the editor through
    // EditPitDataBase.
    data.m_NetworkHasPits = 1;
    CPitDialog dialog(data);
    dialog.OnInitDialog();
    dialog.OnFamilyRemove();
    EXPECT_EQ("You can only remove pit types from the data base if the current file contains no pits.  You cannot do "
              "so in this file.",
              LastText());
    // A row has to be selected first; without one there is no size to remove and the refusal would
    // not be about the network.
    dialog.SizeList()->setCurrentRow(0);
    dialog.OnSizeRemove();
    EXPECT_EQ("You can only remove pits from the data base if the current file contains no pits.  You cannot do so in "
              "this file.",
              LastText());
    // Nothing is gone: both families, and both sizes of the first, are still there, and the flag
    // stays at 0.
    EXPECT_EQ(2u, g_PitFamilyList.size());
    EXPECT_EQ(2, g_PitFamilyList[0]->GetSizeCount());
    EXPECT_EQ(0, data.m_Changed);
    // Properties without a size selected.
    dialog.SizeList()->setCurrentRow(-1);
    dialog.OnSizeProperties();
    EXPECT_EQ("You need to select a pit size before you can examine its properties.", LastText());
}

TEST_F(PitDataBaseWindows, TheOnGradePagesChecks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> rows;
        // The version of the procedures decides on infinite capacity: from the same table, 2013
        // refuses and 2012 accepts.
        double procedures;
        std::string message;
    };
    const char* infinite =
        "Please do not use pits with infinite inlet capacity.  They can cause numerical instability.  Please use the "
        "wizard to generate data for a pit with large, but realistic dimensions instead.";
    // 0.11 captured of 0.1 is refused, but 0.100009 is only 0.000009 too much and passes as
    // rounding. That case ends with a third row of 0.15 out of 0.2, so that the table does not
    // also end with infinite capacity.
    const Case cases[] = {
        {"one row", {{"0.05", "0.04"}}, 2020.0, "Please enter values for at least the first 2 lines of inlet capacity data."},
        {"inflow above approach", {{"0", "0"}, {"0.1", "0.11"}}, 2020.0,
         "ERROR in line 2.  Inflow cannot exceed arriving flow.  Please adjust this value."},
        {"within the tolerance", {{"0", "0"}, {"0.1", "0.100009"}, {"0.2", "0.15"}}, 2020.0, ""},
        {"infinite, new procedures", {{"0", "0"}, {"0.5", "0.5"}}, 2013.0, infinite},
        {"infinite, old procedures", {{"0", "0"}, {"0.5", "0.5"}}, 2012.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        g_ProceduresVersion = c.procedures;
        // Set together with the version in each round, so that the version is the only global that
        // differs between the cases.
        g_EnsembleMode = 0;
        CPitSizeSheetData data;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            data.m_OnGradeFlow[i] = c.rows[i].first;
            data.m_OnGradeCaptured[i] = c.rows[i].second;
        }
        CPitSizeSheet sheet(data);
        sheet.OnGrade()->OnInitDialog();
        EXPECT_EQ(c.message.empty(), sheet.OnGrade()->OnKillActive());
        if (!c.message.empty()) { EXPECT_EQ(c.message, LastText()); }
        EXPECT_EQ(1, data.m_OnGradeModified);  // the number of filled rows changed from 0
    }
}

TEST_F(PitDataBaseWindows, TheSagPagesSecondRowLimit)
{
    // At a depth of 0.1 in the second row a capacity of 0.5 is accepted and 0.6 is not, so the
    // limit starts at 0.5 or a little above.
    for (auto [capacity, accepted] : {std::pair{"0.6", false}, std::pair{"0.5", true}}) {
        SCOPED_TRACE(capacity);
        CPitSizeSheetData data;
        data.m_SagDepth[0] = "0";
        data.m_SagCapacity[0] = "0";
        data.m_SagDepth[1] = "0.1";
        data.m_SagCapacity[1] = capacity;
        CPitSizeSheet sheet(data);
        sheet.Sag()->OnInitDialog();
        EXPECT_EQ(accepted, sheet.Sag()->OnKillActive());
        if (!accepted) {
            EXPECT_EQ("This data is likely to cause numerical stability problems.  Please use the wizard to generate "
                      "reasonable data.",
                      LastText());
        }
    }
}

TEST_F(PitDataBaseWindows, TheSagTableWizardFillsThePage)
{
    // The page's wizard button opens this dialog by name. Its accept() works out the table from
    // the perimeter, the area and the greatest depth.
    m_Services.Dialogs().RegisterDialog("CSagWizard1", [](CDialogData& data) {
        CSagWizard1 wizard(static_cast<CSagWizard1Data&>(data));
        wizard.OnInitDialog();
        SetItemText(&wizard, CSagWizard1::kIdPerimeter, "2.4");
        SetItemText(&wizard, CSagWizard1::kIdArea, "0.3");
        SetItemText(&wizard, CSagWizard1::kIdMaxDepth, "1.0");
        SaveScreenshot(wizard, "CSagWizard1");
        wizard.accept();
        return IDOK;
    });
    CPitSizeSheetData data;
    data.m_SagDepth[98] = "9";  // rows below the generated ones are emptied
    CPitSizeSheet sheet(data);
    sheet.Sag()->OnInitDialog();
    // The button fills the rows in data straight away; the page is never left in this test.
    Click(sheet.Sag(), CCapacityPage::kIdWizard);
    // H = 1.0: the step is H / 97 and 98 rows follow the first: 99 rows, the last at 98/97 m.
    EXPECT_EQ(99, data.m_SagRows);
    // 98/97 = 1.0103, written with three decimals. The "9" put in this row before has been
    // replaced.
    EXPECT_EQ("1.010", data.m_SagDepth[98]);
    EXPECT_EQ("0", data.m_SagDepth[0]);
    EXPECT_EQ(1, data.m_SagModified);
    SaveScreenshot(sheet, "CPitSizeSheet");
    SaveScreenshot(*sheet.Sag(), "CPitSizeSheet_sag");
}

TEST_F(PitDataBaseWindows, CopyDataPutsTheFilledRowsOnTheClipboard)
{
    CPitSizeSheetData data;
    data.m_OnGradeFlow[0] = "0";
    data.m_OnGradeCaptured[0] = "0";
    data.m_OnGradeFlow[1] = "0.1";
    data.m_OnGradeCaptured[1] = "0.05";
    CPitSizeSheet sheet(data);
    sheet.OnGrade()->OnInitDialog();
    Click(sheet.OnGrade(), CCapacityPage::kIdCopy);
    // Only the two filled rows are copied, without the blank ones after them. A tab stands between
    // the columns and a line end follows each row, the form in which the pond page takes pasted
    // text.
    EXPECT_EQ(std::optional<std::string>("0\t0\r\n0.1\t0.05\r\n"), m_Services.Clipboard().Text());
}

// ----- The old-format data base

TEST_F(PitDataBaseWindows, AnAllZeroGrateCannotBeLeft)
{
    for (const char* name : {"Grate A", "Grate B"}) {
        auto type = std::make_unique<CPitSize>();
        type->m_Name = name;
        // The only value that is not zero, so that clearing this one box makes the whole grate
        // zero.
        type->m_CAP1 = 0.1f;
        g_OldPitTypeList.push_back(std::move(type));
    }
    COldPitDataBaseData data;
    // The dialog works on the program's own list through this pointer, which is why the results
    // below are read from g_OldPitTypeList.
    data.m_OldPitTypes = &g_OldPitTypeList;
    CPitDataBase dialog(data);
    dialog.OnInitDialog();
    EXPECT_FALSE(DialogItem(&dialog, CPitDataBase::kIdDelete)->isEnabled());  // the network holds elements
    EXPECT_FALSE(IsItemVisible(&dialog, CPitDataBase::kIdNewName));
    SetItemText(&dialog, CPitDataBase::kIdCap1, "0");
    // The first of three ways to leave the zero grate, before adding another and closing. Each is
    // refused with a message, so the count goes from 1 to 3 while the dialog remains on the first
    // grate.
    dialog.OnTypeChosen(1);
    EXPECT_EQ("Please enter some non zero values for this grate.", LastText());
    EXPECT_EQ(g_OldPitTypeList[0].get(), dialog.Current());
    dialog.OnAddPit();
    EXPECT_EQ(2, m_Services.Messages().Count());
    dialog.reject();  // Esc acts as OK
    EXPECT_EQ(3, m_Services.Messages().Count());
    // One value above zero is enough to let the grate be left, and the same OnAddPit now goes
    // through.
    SetItemText(&dialog, CPitDataBase::kIdCap1, "0.2");
    dialog.OnAddPit();
    EXPECT_TRUE(dialog.IsAdding());
    EXPECT_TRUE(IsItemVisible(&dialog, CPitDataBase::kIdNewName));
    SetItemText(&dialog, CPitDataBase::kIdNewName, "Grate C");
    SetItemText(&dialog, CPitDataBase::kIdVcap2, "0.3");
    // While a grate is being added, OK completes the addition: the adding state ends and the new
    // grate is appended as the third entry.
    dialog.accept();
    EXPECT_FALSE(dialog.IsAdding());
    ASSERT_EQ(3u, g_OldPitTypeList.size());
    EXPECT_EQ("Grate C", g_OldPitTypeList[2]->m_Name);
    EXPECT_FLOAT_EQ(0.3f, g_OldPitTypeList[2]->m_VCAP2);
    // The value typed for the first grate was stored when the dialog moved on to the new one.
    EXPECT_FLOAT_EQ(0.2f, g_OldPitTypeList[0]->m_CAP1);
    SaveScreenshot(dialog, "CPitDataBase");
}

} // namespace
