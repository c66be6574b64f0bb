// The windows of overflow routes, pumps, flow-control devices and the overflow cross-section data
// base, run offscreen: boundary cases of their checks, Cancel, the faults they no longer have, and a
// screenshot of each for a person to look at.

#include "app/UndoHistory.h"
#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "overflow/CrossSectionDataBase.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/Weir.h"
#include "overflow/OverflowRoute.h"
#include "overflow/RouteSheet.h"
#include "overflow/ui/DeviceDialogs.h"
#include "overflow/ui/HeadwallDefaultsSheet.h"
#include "overflow/ui/OverflowDialogs.h"
#include "overflow/ui/OverflowRouteSheet.h"
#include "overflow/ui/OverflowXSDlg.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "support/ModalDriver.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {


// The dialog is first brought to its preferred size, then drawn into a PNG named after it in the
// test output folder. No check depends on the picture, and a later call with the same name
// replaces the file.
void Screenshot(QWidget& dialog, const std::string& name)
{
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Stores the element in an archive held in memory and returns the bytes. Two equal results mean
// that everything the element saves is unchanged; a field that Serialize does not write cannot be
// seen this way.
std::vector<std::uint8_t> RecordOf(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// Works like RecordOf, for a cross section. The derived bed level counts too, so a test that
// compares before and after computes it first.
std::vector<std::uint8_t> SectionBytes(CCrossSection& section)
{
    CArchive ar(CArchive::store);
    section.Serialize(ar);
    return ar.GetBytes();
}

// Controls are found by their number, which is the Qt object name. The page must have a button
// with this id, since the result of findChild is used unchecked, and click() does nothing while
// the button is disabled.
void Click(QWidget* page, int id) { page->findChild<QAbstractButton*>(QString::number(id))->click(); }

// A 20 m wide V road section whose banks stand 0.5 m above its low point.
std::unique_ptr<CCrossSection> Road(int id, const char* name)
{
    auto section = std::make_unique<CCrossSection>();
    section->m_Id = id;
    section->m_Name = name;
    // Each bank rises 0.5 m over 10 m, so at depth d the water reaches 20 d to either side and the
    // surface is 40 d wide. The safe depth of 0.3 m therefore means a width of 12 m.
    section->SetPoints({0.0f, 10.0f, 20.0f}, {0.5f, 0.0f, 0.5f});
    section->m_MainN = "0.02";
    section->m_SafeDepthMajor = 0.3f;
    section->m_SafeDepthMinor = 0.2f;
    section->m_SafeDepthVelocity = 0.4f;
    return section;
}

class OverflowDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fresh project comes first, because the lines after it put this fixture's list, model
        // and sections into the project's globals.
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        m_Model = new CLossModel("ILCL", 2);
        g_HydrologicalModels.AddTail(m_Model);
        g_DefaultHydrologicalModel = m_Model;
        g_OverflowCrossSectionList.clear();
        // The ids equal the positions in the list, so choosing entry 1 in a shape box and finding
        // m_SectionId 1 mean the same section, "Kerb".
        g_OverflowCrossSectionList.push_back(Road(0, "Road"));
        g_OverflowCrossSectionList.push_back(Road(1, "Kerb"));
        m_Basin.m_Name = "B1";
        m_Down.m_Name = "J2";
        // With a basin upstream the sheet has three pages: basic data at index 0, the spill page
        // at 1 and the cross section at 2. Tests that need another spill page change the upstream
        // node before they open the sheet.
        m_Route.m_UpstreamNode = &m_Basin;
        m_Route.m_DownstreamNode = &m_Down;
        m_Route.SetName("OF1");
        m_Route.m_SpillMode = COverflowRoute::kSpillWeir;
        // Mode 1 keeps a travel time that is typed in. With mode 0 the program works it out, and
        // BasicDataPageChecks switches to that.
        m_Route.m_TravelTimeMode = 1;
        m_Route.m_TravelTime = 2.5f;
        m_Route.m_ReachLength = "40";
        m_Route.m_SectionId = 0;
        m_Route.m_Slope = "2";
        m_Route.m_DownstreamAreaShare = 50.0f;
    }
    void TearDown() override
    {
        g_OverflowCrossSectionList.clear();
        g_DefaultHydrologicalModel = nullptr;
        // g_ShapeList points at a member of this fixture, so it has to be put back before the
        // fixture is destroyed. The default model's pointer is cleared before the project is
        // started afresh.
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }
    // The route's sheet, filled as the route fills it.
    std::unique_ptr<COverflowRouteSheet> OpenSheet()
    {
        // Reset on each call, so a sheet starts from the route and not from what an earlier sheet
        // left behind. The sheet writes its result into m_Sheet, and the route changes only when
        // ApplySheetData is called with it.
        m_Sheet = COverflowRouteSheetData();
        EXPECT_TRUE(m_Route.FillSheetData(m_Sheet));
        return std::make_unique<COverflowRouteSheet>(m_Sheet);
    }

    CScriptedServices m_Services;
    // Declared after m_Services because it is built from it. Members are destroyed in reverse
    // order, so the scripted services are taken out of use before they go away.
    ScopedServices m_Use{m_Services.Services()};
    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CLossModel* m_Model = nullptr;
    // The nodes are declared after m_List and so are destroyed before it. Tests that add routes or
    // devices to the list clear their node pointers at the end for this reason.
    CDetentionBasin m_Basin;
    Node m_Down;
    COverflowRoute m_Route;
    COverflowRouteSheetData m_Sheet;
};

// ----- The route sheet

TEST_F(OverflowDialogsTest, CancelLeavesTheRouteAsItWas)
{
    const auto before = RecordOf(m_Route);
    m_Services.Dialogs().RegisterDialog("COverflowRouteSheet", [](CDialogData& data) -> int {
        COverflowRouteSheet sheet(static_cast<COverflowRouteSheetData&>(data));
        QWidget* basic = sheet.Tabs()->widget(0);
        SetItemText(basic, 143, "Changed");
        SetItemText(basic, 136, "75");
        // Moving to the next page makes the basic page pass its check first, so the typed values
        // have gone further than the text boxes when reject has to drop them.
        EXPECT_TRUE(sheet.SelectPage(1));
        SetItemText(sheet.Tabs()->widget(1), 102, "2.5");
        sheet.reject();
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Route.EditData(nullptr));
    // The comparison covers the whole stored record, not only the three boxes that were typed in.
    EXPECT_EQ(before, RecordOf(m_Route));
}

TEST_F(OverflowDialogsTest, OkWritesThePagesBack)
{
    m_Services.Dialogs().RegisterDialog("COverflowRouteSheet", [](CDialogData& data) -> int {
        COverflowRouteSheet sheet(static_cast<COverflowRouteSheetData&>(data));
        EXPECT_EQ("Overflow Route OF1", sheet.windowTitle().toStdString());
        EXPECT_EQ(3, sheet.Tabs()->count());
        SetItemText(sheet.Tabs()->widget(0), 143, "OF9");
        EXPECT_TRUE(sheet.SelectPage(2));
        QWidget* section = sheet.Tabs()->widget(2);
        auto* shapes = section->findChild<QComboBox*>("176");
        EXPECT_EQ("Road", shapes->currentText().toStdString());
        shapes->setCurrentIndex(1);
        // The handler is called directly with the chosen index: setCurrentIndex does not send Qt's
        // activated signal, which comes only from a choice made by the user.
        static_cast<COflowXSPage*>(section)->OnChooseShape(1);
        Screenshot(sheet, "COverflowRouteSheet");
        sheet.accept();
        EXPECT_EQ(QDialog::Accepted, sheet.result());
        return IDOK;
    });
    EXPECT_TRUE(m_Route.EditData(nullptr));
    EXPECT_EQ("OF9", m_Route.m_Name);
    EXPECT_EQ(1, m_Route.m_SectionId);
    EXPECT_FLOAT_EQ(0.4f, m_Route.m_SafeDepthVelocity);   // the Kerb section's default
}

// OK records an undo step that holds the route as it was before the edit.
TEST_F(OverflowDialogsTest, OkRecordsAnUndoStepFirst)
{
    UndoRecorder undo;
    undo.m_History.m_ShapeList = &m_List;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    // Undo works on the elements of the list, and m_Route is not in it. A separate route is
    // therefore created on the heap and added to m_List.
    auto* route = new COverflowRoute;
    route->CopyRouteData(&m_Route);
    route->m_UpstreamNode = &m_Basin;
    route->m_DownstreamNode = &m_Down;
    route->SetName("OF1");
    m_List.AddShape(route);
    m_Services.Dialogs().RegisterDialog("COverflowRouteSheet", [](CDialogData& data) -> int {
        COverflowRouteSheet sheet(static_cast<COverflowRouteSheetData&>(data));
        SetItemText(sheet.Tabs()->widget(0), 143, "OF5");
        sheet.accept();
        return IDOK;
    });
    EXPECT_TRUE(route->EditData(nullptr));
    EXPECT_EQ("OF5", route->m_Name);
    EXPECT_EQ(CUndoHistory::kEditData, undo.m_History.m_Kind[0]);
    undo.m_History.Undo();
    // The same pointer is still used after Undo, so the step puts the old data back into the
    // existing route and does not replace the object.
    EXPECT_EQ("OF1", route->m_Name);
    route->m_UpstreamNode = nullptr;
    route->m_DownstreamNode = nullptr;
    // undo is a local variable, so the plan view access must not point at it after the test ends.
    InstallPlanViewAccess(previous);
}

// Boundary cases of the basic data page's reach length (routing by translation, travel time set
// by the program) and of the inverts.
TEST_F(OverflowDialogsTest, BasicDataPageChecks)
{
    m_Route.m_TravelTimeMode = 0;
    // The limits themselves are accepted: 1 and 99999 for the length, -999.0 and 20000 for the
    // inverts. Both inverts may be empty, but an empty upstream invert beside a downstream one of
    // 10 is refused.
    const struct {
        const char* length;
        const char* upstream;
        const char* downstream;
        bool accepted;
        const char* message;
    } cases[] = {
        {"1", "", "", true, ""},
        {"99999", "", "", true, ""},
        {"0.9", "", "", false, "Enter a number between 1 and 99999"},
        {"100000", "", "", false, "Enter a number between 1 and 99999"},
        {"", "", "", false, "Enter a number"},
        {"40", "", "10", false, "Enter a number"},
        {"40", "20000", "-999.0", true, ""},
        {"40", "20001", "10", false, "Enter a number between -999.0 and 20000"},
    };
    for (const auto& c : cases) {
        // After Clear, Last() has an empty text, which is what the accepted rows compare with.
        // Without it they would see the message of the row before.
        m_Services.Messages().Clear();
        // A new sheet for each row, so that no text typed for one case is still there in the next.
        auto sheet = OpenSheet();
        QWidget* page = sheet->Tabs()->widget(0);
        SetItemText(page, 136, c.length);
        SetItemText(page, 1036, c.upstream);
        SetItemText(page, 1037, c.downstream);
        EXPECT_EQ(c.accepted, sheet->SelectPage(1)) << c.length << " " << c.upstream << " " << c.downstream;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.length;
    }
}

TEST_F(OverflowDialogsTest, BasicDataPageNames)
{
    auto sheet = OpenSheet();
    QWidget* page = sheet->Tabs()->widget(0);
    Screenshot(*sheet, "COflowMainPage");
    SetItemText(page, 143, "");
    EXPECT_FALSE(sheet->SelectPage(1));
    EXPECT_EQ("Please enter a name for this overflow route.", m_Services.Messages().Last().text);
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
    // A date-like name is refused once, then accepted.
    SetItemText(page, 143, "12/3/2020");
    EXPECT_FALSE(sheet->SelectPage(1));
    // A position of 0 means that the message begins with this sentence; the rest of its text is
    // not checked.
    EXPECT_EQ(0u, m_Services.Messages().Last().text.find("This name looks too much like a date."));
    // Nothing is typed between the two attempts. The page remembers that it has already warned
    // about this name and lets it through.
    EXPECT_TRUE(sheet->SelectPage(1));
}

// Clearing the downstream invert writes -9999 to both; with the travel time set by the program the
// travel time written back is recomputed.
TEST_F(OverflowDialogsTest, ClearingTheDownstreamInvert)
{
    m_Route.m_UpstreamInvert = 10.5f;
    m_Route.m_DownstreamInvert = 10.2f;
    auto sheet = OpenSheet();
    QWidget* page = sheet->Tabs()->widget(0);
    EXPECT_EQ("10.5", GetItemText(page, 1036));
    // Only the downstream box is emptied. The upstream one still shows 10.5, yet its value is
    // dropped as well, as the two checks at the end show.
    SetItemText(page, 1037, "");
    sheet->accept();
    ASSERT_EQ(QDialog::Accepted, sheet->result());
    EXPECT_EQ(1, m_Sheet.m_Basic.m_Changed);
    // Accepting the sheet has filled m_Sheet only; the route keeps 10.5 and 10.2 until this call.
    m_Route.ApplySheetData(m_Sheet);
    EXPECT_FLOAT_EQ(-9999.0f, m_Route.m_UpstreamInvert);
    EXPECT_FLOAT_EQ(-9999.0f, m_Route.m_DownstreamInvert);
}

// A stream of a RORB layout: its own basic data page, its reach length and the chosen model checked on OK.
TEST_F(OverflowDialogsTest, StreamPage)
{
    // The layout is a global that other tests read, so its value is kept here and put back in the
    // last line.
    const int savedLayout = g_RunoffRoutingLayout;
    g_RunoffRoutingLayout = 0;
    auto* rorb = new CLossModel("Catchment RORB", 6);
    g_HydrologicalModels.AddTail(rorb);
    // The stream flag together with the RORB layout selects the other basic page and removes the
    // cross-section page.
    m_Route.m_StreamFlag = 1;
    auto sheet = OpenSheet();
    ASSERT_EQ(2, sheet->Tabs()->count());   // its own page and the basin's spill page, no cross-section page
    QWidget* page = sheet->Tabs()->widget(0);
    EXPECT_EQ("COflowMainPageRORB", page->objectName().toStdString());
    EXPECT_FALSE(IsItemVisible(page, 157));   // no lag factor for RORB
    // A stream's reach length has its own upper limit, 100000, where the page of an ordinary route
    // stops at 99999.
    SetItemText(page, 136, "0.5");
    sheet->accept();
    EXPECT_EQ("Enter a number between 1 and 100000", m_Services.Messages().Last().text);
    SetItemText(page, 136, "120");
    Click(page, 1090);   // "You specify", no model chosen yet
    // Index -1 leaves the box without a selection, so that OK meets the state in which no model
    // has been chosen.
    page->findChild<QComboBox*>("257")->setCurrentIndex(-1);
    sheet->accept();
    EXPECT_EQ("Please select a hydrological model.", m_Services.Messages().Last().text);
    // Entry 0 is the RORB model although it was added behind the fixture's ILCL model, so a
    // position in this box is not a position in g_HydrologicalModels.
    page->findChild<QComboBox*>("257")->setCurrentIndex(0);
    Screenshot(*sheet, "COflowMainPageRORB");
    sheet->accept();
    ASSERT_EQ(QDialog::Accepted, sheet->result());
    m_Route.ApplySheetData(m_Sheet);
    EXPECT_EQ(rorb, m_Route.m_KcMModel);
    EXPECT_EQ(1, m_Route.m_KcMSource);
    EXPECT_EQ("120", m_Route.m_ReachLength);
    g_RunoffRoutingLayout = savedLayout;
}

// The spill page of a basin: weir-equation boundaries and the table's first discharge.
TEST_F(OverflowDialogsTest, SpillPageChecks)
{
    // Mode 0 is the weir equation, whose coefficient may be 1.0 to 3.0 with both ends included.
    // Mode 1 is the table, which has to start at a discharge of 0: 0.0005 still passes as zero,
    // 0.002 does not.
    const struct {
        int mode;
        const char* c;
        const char* level0;
        const char* flow0;
        const char* level1;
        bool accepted;
        const char* message;
    } cases[] = {
        {0, "1.0", "", "", "", true, ""},
        {0, "3.0", "", "", "", true, ""},
        {0, "3.1", "", "", "", false, "Enter a number between 1.0 and 3.0"},
        {1, "", "10", "0.0005", "11", true, ""},
        {1, "", "10", "0.002", "11", false, "Please start the table with a value of 0 for the discharge in the first line."},
        {1, "", "10", "0", "", false, "Please enter at least 2 rows of data in the table."},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        auto sheet = OpenSheet();
        ASSERT_TRUE(sheet->SelectPage(1));
        auto* page = static_cast<COflowDlgEx*>(sheet->Tabs()->widget(1));
        page->SetMode(c.mode);
        SetItemText(page, 102, c.c);
        // Boxes 107 and 109 get valid values in every row, so only the coefficient or the table
        // can decide the outcome.
        SetItemText(page, 107, "5");
        SetItemText(page, 109, "12");
        SetItemText(page, 203, c.level0);
        SetItemText(page, 215, c.flow0);
        SetItemText(page, 204, c.level1);
        // The second discharge is filled only when the second level is. In the last case row 2 is
        // therefore wholly empty, and the complaint is about too few rows, not about an incomplete
        // one.
        SetItemText(page, 216, c.level1[0] ? "1" : "");
        EXPECT_EQ(c.accepted, sheet->SelectPage(2)) << c.c << " " << c.flow0;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.c << " " << c.flow0;
    }
}

TEST_F(OverflowDialogsTest, SpillPagePasteKeepsTheRowsBelow)
{
    m_Route.m_SpillMode = COverflowRoute::kSpillTable;
    m_Route.m_SpillLevels = {1, 2, 3, 4, 5};
    m_Route.m_SpillFlows = {0, 1, 2, 3, 4};
    auto sheet = OpenSheet();
    ASSERT_TRUE(sheet->SelectPage(1));
    auto* page = static_cast<COflowDlgEx*>(sheet->Tabs()->widget(1));
    // Three rows are pasted over a table of five. Row k has its level in box 202 + k and its
    // discharge in box 214 + k, so 205 is the last pasted level, 206 the level of row 4 and 219
    // the discharge of row 5.
    m_Services.Clipboard().Put("7\t0\r\n8\t9\r\n9\t10\r\n");
    page->OnPasteTable();
    EXPECT_EQ("7", GetItemText(page, 203));
    EXPECT_EQ("9", GetItemText(page, 205));
    EXPECT_EQ("4", GetItemText(page, 206));   // row 4 kept
    EXPECT_EQ("4", GetItemText(page, 219));   // row 5's discharge kept
    Screenshot(*sheet, "COflowDlgEx");
}

TEST_F(OverflowDialogsTest, SagPitWeirPage)
{
    CPit pit;
    pit.m_PitKind = CPit::kSag;
    // With a sag pit upstream, page 1 of the sheet is a CWeirPropertyPage and not the basin's
    // COflowDlgEx, as the cast below relies on.
    m_Route.m_UpstreamNode = &pit;
    // The first row is judged by its depth: depth 0 with a flow of 0.3 passes, depth 0.1 with a
    // flow of 0 does not. An entry must be a number as a whole, so "1x" is refused and not read as
    // 1.
    const struct {
        const char* depth0;
        const char* flow0;
        const char* flow1;
        bool accepted;
        const char* message;
    } cases[] = {
        {"0", "0.3", "1", true, ""},
        {"0.1", "0", "1", false, "Please enter 0,0 on the first line of the table"},
        {"0", "0", "", false, "At least one line in the table is incomplete."},
        {"0", "0", "1x", false, "Values in the table are not acceptable"},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        auto sheet = OpenSheet();
        ASSERT_TRUE(sheet->SelectPage(1));
        auto* page = static_cast<CWeirPropertyPage*>(sheet->Tabs()->widget(1));
        // Type 2 is the table; the checks on the rows below apply to it.
        page->SetType(2);
        SetItemText(page, 203, c.depth0);
        SetItemText(page, 215, c.flow0);
        SetItemText(page, 204, "0.2");
        SetItemText(page, 216, c.flow1);
        // Taken before the next line, because a successful SelectPage brings another page to the
        // front.
        if (c.accepted) Screenshot(*sheet, "CWeirPropertyPage");
        EXPECT_EQ(c.accepted, sheet->SelectPage(2)) << c.depth0 << " " << c.flow1;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
    }
}

TEST_F(OverflowDialogsTest, CrossSectionPage)
{
    auto sheet = OpenSheet();
    ASSERT_TRUE(sheet->SelectPage(2));
    QWidget* page = sheet->Tabs()->widget(2);
    // The share box: empty cannot be left, 0 can.
    SetItemText(page, 102, "");
    EXPECT_FALSE(sheet->SelectPage(0));
    SetItemText(page, 102, "0");
    EXPECT_TRUE(sheet->SelectPage(0));
    ASSERT_TRUE(sheet->SelectPage(2));
    // Choosing another shape in "You specify" mode replaces the typed safe values.
    Click(page, 132);
    SetItemText(page, 150, "0.9");
    static_cast<COflowXSPage*>(page)->OnChooseShape(1);
    // 0.4 is the value of the Kerb section, which has replaced the 0.9 typed just before.
    EXPECT_EQ("0.4", GetItemText(page, 150));
    // Calc Slope with invert levels 10.50 and 10.20 and a reach length of 30: 1.00.
    QWidget* basic = sheet->Tabs()->widget(0);
    SetItemText(basic, 1036, "10.50");
    SetItemText(basic, 1037, "10.20");
    SetItemText(basic, 136, "30");
    // The slope comes from the texts now on the basic page, though nothing has been applied to the
    // route: (10.50 − 10.20) / 30 × 100 = 1.00 percent.
    static_cast<COflowXSPage*>(page)->OnCalcSlope();
    EXPECT_EQ("1.00", GetItemText(page, 144));
    // Without results no safe flow is shown.
    EXPECT_EQ("", GetItemText(page, 1324));
    Screenshot(*sheet, "COflowXSPage");
}

// ----- Pump and devices

struct PumpCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> rows;   // levels and flows of rows 1 to 8 (row 1's level is the start level)
    bool accepted;
    const char* message;
    // Compared only for accepted cases; the refused ones carry 0 here.
    int rowCount;
};

TEST_F(OverflowDialogsTest, PumpDialogChecks)
{
    // The smallest flow allowed in the first row is 0.001, and 0.0009 is refused. Levels must rise
    // strictly, so a second 10.5 is an error. A row may be wholly empty, but a level without a
    // flow is not accepted.
    const PumpCase cases[] = {
        {"P1", {{"10", "0.001"}}, true, "", 1},
        {"P1", {{"10", "0.0009"}}, false, "Please enter a minimum flow of 0.001 in the first line of the table.", 0},
        {"", {{"10", "0.001"}}, false, "Please enter a name for this pump.", 0},
        {"P1",
         {{"10.0", "0.1"}, {"10.5", "0.2"}, {"10.5", "0.3"}},
         false,
         "Error:  Levels must increase moving down the table (e.g. 10.5 should be higher than the line above",
         0},
        // A wholly empty row between filled rows is closed up.
        {"P1", {{"10", "0.1"}, {"", ""}, {"11", "0.3"}}, true, "", 2},
        {"P1",
         {{"10", "0.1"}, {"10.5", ""}},
         false,
         "Please enter both a water level and a flow in line 2 of the table, or leave the line empty.",
         0},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        CPumpDlgData data;
        CPumpDlg dialog(data);
        SetItemText(&dialog, 176, c.name);
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            // The level of row 1 is typed in box 104, the start level. Later rows use 203 + k,
            // counting k from 0, while the flows use 215 + k for all rows.
            SetItemText(&dialog, k == 0 ? 104 : 203 + static_cast<int>(k), c.rows[k].first);
            SetItemText(&dialog, 215 + static_cast<int>(k), c.rows[k].second);
        }
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.message;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        if (c.accepted) {
            EXPECT_EQ(c.rowCount, data.m_RowCount);
            EXPECT_EQ(1, data.m_Changed);
        }
    }
}

TEST_F(OverflowDialogsTest, PumpGapRowsNeverReachTheTable)
{
    CPump pump;
    pump.m_UpstreamNode = &m_Basin;
    pump.m_DownstreamNode = &m_Down;
    m_Services.Dialogs().RegisterDialog("CPumpDlg", [](CDialogData& data) -> int {
        CPumpDlg dialog(static_cast<CPumpDlgData&>(data));
        EXPECT_EQ("Pump from B1 to J2", dialog.windowTitle().toStdString());
        SetItemText(&dialog, 176, "P1");
        SetItemText(&dialog, 104, "10");
        // Box 203 repeats the start level from 104, so the first line of the table fills itself.
        EXPECT_EQ("10", GetItemText(&dialog, 203));
        SetItemText(&dialog, 215, "0.1");
        SetItemText(&dialog, 206, "11");   // row 4, rows 2 and 3 empty
        SetItemText(&dialog, 218, "0.5");
        Screenshot(dialog, "CPumpDlg");
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(pump.EditData(nullptr));
    // Two user rows: levels 10 and 11, no row of level 0 between them.
    EXPECT_EQ(2, pump.GetUserRowCount());
    // The flow of row 4 stays with its own level when the gap is closed: level 11 still gives 0.5.
    EXPECT_FLOAT_EQ(0.5f, pump.FlowAtLevel(11.0f));
}

TEST_F(OverflowDialogsTest, PumpCancelAndNameOnlyChange)
{
    CPump pump;
    pump.m_UpstreamNode = &m_Basin;
    pump.m_DownstreamNode = &m_Down;
    pump.SetName("P1");
    pump.SetPumpTable(std::vector<std::string>{"10"}, std::vector<std::string>{"0.1"});
    // The record is taken after the name and the table are set, so the comparison covers a pump
    // that has data to lose.
    const auto before = RecordOf(pump);
    m_Services.Dialogs().RegisterDialog("CPumpDlg", [](CDialogData& data) -> int {
        CPumpDlg dialog(static_cast<CPumpDlgData&>(data));
        SetItemText(&dialog, 176, "P2");
        dialog.reject();
        return IDCANCEL;
    });
    EXPECT_FALSE(pump.EditData(nullptr));
    EXPECT_EQ(before, RecordOf(pump));

    CPumpDlgData data;
    pump.FillDialogData(data);
    CPumpDlg dialog(data);
    SetItemText(&dialog, 176, "P2");
    // Only the name differs from what FillDialogData supplied, and that alone must mark the data
    // as changed. The pump is not touched in this half, since nothing applies the data to it.
    dialog.accept();
    EXPECT_EQ(1, data.m_Changed);
}

// OK in each device's dialog records one undo step before the device changes: Edit / Undo then
// gives back the device's name, not an earlier edit.
TEST_F(OverflowDialogsTest, OkInEveryDeviceDialogRecordsAnUndoStep)
{
    UndoRecorder undo;
    undo.m_History.m_ShapeList = &m_List;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    m_Basin.m_DataComplete = 1;
    // The name typed, then OK clicked, in the shown dialog.
    const auto renameAndOk = [](QDialog& dialog) {
        // The dialog has to be visible, because keyboard focus and simulated mouse clicks need a
        // shown window.
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>("176");
        name->setFocus();
        // With the old name selected, the typed text replaces it; otherwise "Renamed" would be
        // added to "D1".
        name->selectAll();
        QTest::keyClicks(name, "Renamed");
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("1"), Qt::LeftButton);
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    };
    m_Services.Dialogs().RegisterDialog("CPumpDlg", [&](CDialogData& data) -> int {
        CPumpDlg dialog(static_cast<CPumpDlgData&>(data));
        return renameAndOk(dialog);
    });
    m_Services.Dialogs().RegisterDialog("COrificeDlg", [&](CDialogData& data) -> int {
        auto& orifice = static_cast<COrificeDlgData&>(data);
        // A new orifice has no size or level yet, and the checks behind OK refuse an empty
        // diameter. These values are put into the data before the dialog is built, so that it
        // opens with them.
        orifice.m_Diameter = "300";
        orifice.m_NoFlowLevel = "10";
        COrificeDlg dialog(orifice);
        return renameAndOk(dialog);
    });
    m_Services.Dialogs().RegisterDialog("CWeirDlg", [&](CDialogData& data) -> int {
        CWeirDlg dialog(static_cast<CWeirDlgData&>(data));
        // The V notch needs the fewest entries: no crest length is asked for, and the two boxes
        // below are enough for OK.
        dialog.SetType(2);
        SetItemText(&dialog, 1587, "1.5");
        SetItemText(&dialog, 109, "10");
        return renameAndOk(dialog);
    });
    m_Services.Dialogs().RegisterDialog("CHydroBrakeDlg", [&](CDialogData& data) -> int {
        auto& brake = static_cast<CHydroBrakeDlgData&>(data);
        brake.m_NoFlowLevel = "10";
        // Three rows are the least that the Hydro-Brake dialog accepts. The loop gives head losses
        // 0, 1, 2 with flows 0, 5, 10.
        for (int i = 0; i < 3; ++i) {
            brake.m_HeadLosses[i] = std::to_string(i);
            brake.m_Flows[i] = std::to_string(i * 5);
        }
        CHydroBrakeDlg dialog(brake);
        return renameAndOk(dialog);
    });
    auto* pump = new CPump;
    pump->SetPumpTable(std::vector<std::string>{"10", "11"}, std::vector<std::string>{"0.1", "0.2"});
    // All four are handled through CPump, the base they share, and EditData opens the dialog that
    // belongs to each.
    for (CPump* device : std::initializer_list<CPump*>{pump, new COrifice, new CWeir, new CHydroBrake}) {
        device->m_UpstreamNode = &m_Basin;
        device->m_DownstreamNode = &m_Down;
        device->SetName("D1");
        m_List.AddShape(device);
        m_Basin.m_DataComplete = 1;  // the upstream basin's data as given (the weir asks for it)
        // The history starts empty for each device, so the comparison below can ask for exactly
        // one step.
        undo.m_History.Clear();
        ASSERT_TRUE(device->EditData(nullptr)) << device->m_Kind << ": " << m_Services.Messages().Last().text;
        EXPECT_EQ("Renamed", device->m_Name);
        ASSERT_EQ(std::vector<int>{CUndoHistory::kEditData}, undo.Kinds()) << device->m_Kind;
        undo.m_History.Undo();
        // Getting "D1" back shows that the step was recorded before the new name was written. A
        // step taken afterwards would hold "Renamed".
        EXPECT_EQ("D1", device->m_Name) << device->m_Kind;
    }
    // The devices stay in m_List, which is destroyed after the nodes, so their node pointers are
    // cleared before the test ends.
    for (cadshape* e = m_List.GetHead(); e; e = e->m_Next) {
        if (auto* device = dynamic_cast<CPump*>(e)) {
            device->m_UpstreamNode = nullptr;
            device->m_DownstreamNode = nullptr;
        }
    }
    InstallPlanViewAccess(previous);
}

// Each device's dialog, edited and cancelled, leaves the device's record as it was.
TEST_F(OverflowDialogsTest, CancelLeavesEveryDeviceAsItWas)
{
    const auto cancelAfter = [](const std::function<void(QDialog&)>& edit) {
        // The edit is captured by value because the returned function runs long after cancelAfter
        // has ended, when its parameter no longer exists.
        return [edit](QDialog& dialog) {
            edit(dialog);
            dialog.reject();
        };
    };
    CHydroBrake brake;
    COrifice orifice;
    CWeir weir;
    for (CPump* device : std::initializer_list<CPump*>{&brake, &orifice, &weir}) {
        device->m_UpstreamNode = &m_Basin;
        device->m_DownstreamNode = &m_Down;
        device->SetName("D1");
    }
    m_Basin.m_DataComplete = 1;
    // The same three ids are written in each of the three dialogs, so one function serves them
    // all.
    const auto renameAndClear = cancelAfter([](QDialog& d) {
        SetItemText(&d, 176, "Changed");
        SetItemText(&d, 142, "3");
        SetItemText(&d, 109, "3");
    });
    m_Services.Dialogs().RegisterDialog("CHydroBrakeDlg", [&](CDialogData& data) -> int {
        CHydroBrakeDlg dialog(static_cast<CHydroBrakeDlgData&>(data));
        renameAndClear(dialog);
        return IDCANCEL;
    });
    m_Services.Dialogs().RegisterDialog("COrificeDlg", [&](CDialogData& data) -> int {
        COrificeDlg dialog(static_cast<COrificeDlgData&>(data));
        renameAndClear(dialog);
        return IDCANCEL;
    });
    m_Services.Dialogs().RegisterDialog("CWeirDlg", [&](CDialogData& data) -> int {
        CWeirDlg dialog(static_cast<CWeirDlgData&>(data));
        renameAndClear(dialog);
        return IDCANCEL;
    });
    for (CPump* device : std::initializer_list<CPump*>{&brake, &orifice, &weir}) {
        // Taken inside the loop, directly before this device's edit, so each comparison concerns
        // one dialog only.
        const auto before = RecordOf(*device);
        EXPECT_FALSE(device->EditData(nullptr)) << device->m_Kind;
        EXPECT_EQ(before, RecordOf(*device)) << device->m_Kind;
        device->m_UpstreamNode = nullptr;
        device->m_DownstreamNode = nullptr;
    }
}

TEST_F(OverflowDialogsTest, HydroBrakePasteAndTooFewRows)
{
    CHydroBrakeDlgData data;
    data.m_Name = "HB";
    // The table starts with 20 rows, more than the paste brings, so that rows left over from
    // before would show up.
    for (int i = 0; i < 20; ++i) {
        data.m_HeadLosses[i] = std::to_string(i);
        data.m_Flows[i] = std::to_string(i * 2);
    }
    CHydroBrakeDlg dialog(data);
    m_Services.Clipboard().Put("0\t0\r\n0.5\t10\r\n1\t15\r\n1.5\t18\r\n2\t20\r\n");
    dialog.OnPasteData();
    int rows = 0;
    while (rows < 100 && !dialog.HeadLosses()[static_cast<std::size_t>(rows)].empty()) ++rows;
    // This paste replaces the whole table: the 15 rows behind the pasted five are emptied. The
    // spill page of the route behaves differently and keeps the rows below.
    EXPECT_EQ(5, rows);
    Screenshot(dialog, "CHydroBrakeDlg");
    // A flow of 10000 is outside 0 to 9999: the paste stops and the table stays.
    m_Services.Clipboard().Put("0\t0\r\n1\t10000\r\n");
    dialog.OnPasteData();
    EXPECT_EQ("The data format on the clipboard is not recognised.  Please copy the data again.",
              m_Services.Messages().Last().text);
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
    // The fifth row of the first paste is still "2". Had the refused paste emptied the table
    // before it met the bad flow, this text would be gone.
    EXPECT_EQ("2", dialog.HeadLosses()[4]);

    CHydroBrakeDlgData two;
    two.m_Name = "HB";
    two.m_NoFlowLevel = "10";
    two.m_HeadLosses[0] = "0";
    two.m_Flows[0] = "0";
    two.m_HeadLosses[1] = "1";
    two.m_Flows[1] = "5";
    // Name and level are valid and both rows are complete, so the number of rows is the only
    // reason left for a refusal.
    CHydroBrakeDlg refused(two);
    refused.accept();
    EXPECT_NE(QDialog::Accepted, refused.result());
    EXPECT_EQ("Please enter values for at least the first 3 lines of data.", m_Services.Messages().Last().text);
    EXPECT_EQ(0, two.m_Changed);
}

TEST_F(OverflowDialogsTest, OrificeSizes)
{
    // Shape 1 is the rectangle, with a width of 10 to 50000 and a height of 10 to 3000. Shape 0 is
    // the circle, with a diameter of 5 to 750. Only the sizes of the chosen shape are checked: the
    // rectangle in the first row passes with an empty diameter, the circle of 750 with an empty
    // width and height.
    const struct {
        int shape;
        const char* diameter;
        const char* width;
        const char* height;
        bool accepted;
        const char* message;
    } cases[] = {
        {1, "", "20000", "500", true, ""},
        {1, "", "50001", "500", false, "Enter a number between 10 and 50000"},
        {1, "", "200", "3001", false, "Enter a number between 10 and 3000"},
        {0, "750", "", "", true, ""},
        {0, "760", "", "", false, "Enter a number between 5 and 750"},
        {0, "", "", "", false, "Enter a number"},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        COrificeDlgData data;
        data.m_Name = "O1";
        data.m_Shape = c.shape;
        // A negative level is a valid entry. It is the same in all rows, so only the sizes decide.
        data.m_NoFlowLevel = "-1";
        COrificeDlg dialog(data);
        EXPECT_EQ(c.shape == 0, IsItemVisible(&dialog, 139));
        SetItemText(&dialog, 139, c.diameter);
        SetItemText(&dialog, 179, c.width);
        SetItemText(&dialog, 106, c.height);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.diameter << c.width << c.height;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        if (c.shape == 0 && c.accepted) Screenshot(dialog, "COrificeDlg");
    }
}

// Centre-line mode: D = 1000 √((0.05 / 0.61 / √(19.6 × 1.0)) × 4 / 3.14159) = 153.5, made whole: 154 mm.
TEST_F(OverflowDialogsTest, OrificeWizardCentreLine)
{
    // The first level is 10.0 and the one typed next is 11.0, which gives the head of 1.0 m in the
    // formula above; 0.05 is the flow.
    COrificeWizard wizard(0, "10.0");
    SetItemText(&wizard, 103, "11.0");
    SetItemText(&wizard, 104, "0.05");
    Screenshot(wizard, "COrificeWizard");
    wizard.accept();
    ASSERT_EQ(QDialog::Accepted, wizard.result());
    EXPECT_DOUBLE_EQ(154.0, wizard.m_Diameter);

    // The second wizard gets the same starting level but nothing else, so OK must find it
    // incomplete.
    COrificeWizard incomplete(0, "10.0");
    incomplete.accept();
    EXPECT_EQ("Please complete all data or click Cancel", m_Services.Messages().Last().text);
}

TEST_F(OverflowDialogsTest, OrificeTakesTheWizardsSize)
{
    COrificeDlgData data;
    data.m_Name = "O1";
    COrificeDlg dialog(data);
    SetItemText(&dialog, 142, "10");
    // This hook takes the place of running the wizard as a modal window. Returning true stands for
    // its OK, and the dialog then reads m_Diameter from the wizard.
    dialog.m_RunWizard = [](COrificeWizard& wizard) {
        // The level typed in the orifice dialog is handed to the wizard, together with a label
        // that fits its meaning.
        EXPECT_EQ("10", GetItemText(&wizard, 1606));
        EXPECT_EQ("No flow elev (m)", GetItemText(&wizard, 1610));
        wizard.m_Diameter = 200;
        return true;
    };
    dialog.OnSizingWizard();   // no size yet: taken without a question
    EXPECT_EQ("200", GetItemText(&dialog, 139));
    // Taking the size marks the data as changed at once, before OK is pressed in the orifice
    // dialog.
    EXPECT_EQ(1, data.m_Changed);
}

TEST_F(OverflowDialogsTest, WeirDialog)
{
    Node plain;
    CWeirDlgData data;
    data.m_UpstreamNode = &plain;
    data.m_Name = "W1";
    data.m_TypeIndex = kWeirDialogParabolicIndex;   // stored type 13
    CWeirDlg dialog(data);
    // Behind a plain node the parabolic weir is not offered. The stored choice cannot be shown, so
    // the dialog falls back to the button 1477.
    EXPECT_FALSE(IsItemVisible(&dialog, 1478));
    EXPECT_TRUE(dialog.findChild<QAbstractButton*>("1477")->isChecked());
    // V notch: no crest length shown or checked, and the level is the bottom's.
    dialog.SetType(2);
    EXPECT_FALSE(IsItemVisible(&dialog, 107));
    EXPECT_EQ("Bottom Elev (m)", GetItemText(&dialog, 1111));
    SetItemText(&dialog, 1587, "1.5");
    SetItemText(&dialog, 109, "10");
    // The hidden crest length is emptied on purpose: OK would fail here if it were still checked
    // for a V notch.
    SetItemText(&dialog, 107, "");
    Screenshot(dialog, "CWeirDlg");
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_Changed);

    // From a basin the parabolic weir is offered and checked by its own ranges.
    CWeirDlgData basinData;
    basinData.m_UpstreamNode = &m_Basin;
    basinData.m_Name = "W2";
    basinData.m_TypeIndex = kWeirDialogParabolicIndex;
    CWeirDlg parabolic(basinData);
    EXPECT_TRUE(parabolic.findChild<QAbstractButton*>("1478")->isChecked());
    // 1.1 lies just above the upper limit of 1.0 for this box, so the message shows that the
    // parabolic ranges are in force.
    SetItemText(&parabolic, 108, "1.1");
    parabolic.accept();
    EXPECT_EQ("Enter a number between 0.1 and 1.0", m_Services.Messages().Last().text);
}

// ----- Headwall Overflow Route Default Values

// The sheet that opening an older project asks for by name: the weir page without a crest level and
// without the table; what is typed comes back for every route that leaves a headwall.
TEST_F(OverflowDialogsTest, HeadwallOverflowDefaultValuesSheet)
{
    RegisterOverflowDialogs();
    // Has to be set up before RunDialog, which does not return until the sheet is closed. The
    // function plays the user while the sheet is open.
    WhenModalOpens([](QDialog* sheet) {
        EXPECT_EQ("Headwall Overflow Route Default Values", sheet->windowTitle().toStdString());
        sheet->show();
        EXPECT_FALSE(sheet->findChild<QAbstractButton*>("1140")->isEnabled());
        // OK before an equation is chosen keeps the sheet open.
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("1"), Qt::LeftButton);
        // The click on OK was refused, so the sheet is still there for the entries that follow.
        EXPECT_TRUE(sheet->isVisible());
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("1139"), Qt::LeftButton);
        EXPECT_FALSE(IsItemVisible(sheet, 109));
        QTest::keyClicks(sheet->findChild<QLineEdit*>("102"), "1.7");
        QTest::keyClicks(sheet->findChild<QLineEdit*>("107"), "12");
        Screenshot(*sheet, "CHeadwallOverflowDefaultsDlg");
        QTest::mouseClick(sheet->findChild<QAbstractButton*>("1"), Qt::LeftButton);
    });
    CHeadwallOverflowDefaults defaults;
    ASSERT_EQ(IDOK, DialogService().RunDialog("CHeadwallOverflowDefaultsDlg", defaults));
    // The message from the first, refused OK is still the last one, so the second OK raised no
    // further message.
    EXPECT_EQ("Please specify flow equation.", m_Services.Messages().Last().text);
    EXPECT_EQ(COverflowRoute::kSpillWeir, defaults.m_SpillMode);
    EXPECT_EQ("1.7", defaults.m_WeirCoefficient);
    EXPECT_EQ("12", defaults.m_CrestLength);
}

// ----- The overflow cross-section data base

class OverflowXSTest : public OverflowDialogsTest {
protected:
    COverflowXSData m_Data{};
    void SetUp() override
    {
        OverflowDialogsTest::SetUp();
        // The dialog works on the project's own list and not on a copy, so its changes are visible
        // in g_OverflowCrossSectionList. The base SetUp has to run first, as it fills that list.
        m_Data.m_List = &g_OverflowCrossSectionList;
    }
};

// The Project menu's command: the real dialog on the project's data base, then the question about the
// default data base file.
TEST_F(OverflowXSTest, TheMenuCommandAsksToSaveAChangedDataBase)
{
    m_Services.Dialogs().RegisterDialog("COverflowXS", [](CDialogData& data) -> int {
        COverflowXS dialog(static_cast<COverflowXSData&>(data));
        EXPECT_EQ("Road", dialog.findChild<QComboBox*>("176")->currentText().toStdString());
        // The new section becomes the current one, and the entries below go into it.
        dialog.OnAddSection();
        dialog.findChild<QComboBox*>("176")->setEditText("New");
        // The three points are (0, 1), (5, 0) and (10, 1), a V with its low point in the middle
        // and the fewest points a section may have.
        for (int i = 0; i < 3; ++i) {
            SetItemText(&dialog, 203 + i, std::to_string(i * 5));
            SetItemText(&dialog, 215 + i, i == 1 ? "0" : "1");
        }
        SetItemText(&dialog, 1538, "0.02");
        dialog.accept();
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        return IDOK;
    });
    // The answer is queued beforehand because the question appears inside the next call, after the
    // dialog has closed.
    m_Services.Messages().QueueAnswer(IDNO);
    EXPECT_TRUE(EditOverflowCrossSectionDataBase());
    EXPECT_EQ("Do you want to save the overflow route data base changes in Pluvix.db1?  Pluvix.db1 is used each time "
              "you start a new file.",
              m_Services.Messages().Last().text);
    ASSERT_EQ(3u, g_OverflowCrossSectionList.size());
    EXPECT_EQ("New", g_OverflowCrossSectionList[2]->m_Name);
    EXPECT_EQ(3, g_OverflowCrossSectionList[2]->GetPointCount());
}

// The shipped default data base, copied into a folder of the test: the data base the menu command
// may save is that copy, never the program's own.
class OverflowXSDefaultDataBaseTest : public OverflowXSTest {
protected:
    void SetUp() override
    {
        OverflowXSTest::SetUp();
        // Kept so that TearDown can restore it; from the next line on the global points into this
        // test's own folder.
        m_PreviousPath = g_DefaultDataBasePath;
        g_DefaultDataBasePath = m_Folder.File("Pluvix.db1");
        std::filesystem::copy_file(PLUVIX_DEFAULT_DATABASE_FILE, g_DefaultDataBasePath);
        // The bytes are read right after copying and are the reference for "nothing was written"
        // in the tests below.
        m_Shipped = FileBytes();
        RegisterOverflowXSDialog();
    }
    void TearDown() override
    {
        g_DefaultDataBasePath = m_PreviousPath;
        OverflowXSTest::TearDown();
    }
    std::vector<char> FileBytes() const
    {
        // Read in binary mode, without any translation of line ends, so that equal vectors mean
        // equal files.
        std::ifstream in(g_DefaultDataBasePath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The pipe types and cross-section names the default data base file holds now.
    std::pair<int, std::vector<std::string>> FileContents() const
    {
        CPipeTypeList types;
        CPitFamilyList families;
        CCrossSectionList sections;
        // Reading the data base also sets this global to the file's format. It is put back after
        // the load, so that looking into the file does not alter the open project.
        const int pitFormat = g_PitDataFormat;
        CArchive ar(CArchive::load, g_DefaultDataBasePath);
        EXPECT_TRUE(ar.LoadFromFile(g_DefaultDataBasePath));
        // The pit families are loaded although they are not returned, because they are part of the
        // same data base record. All of it goes into local lists and leaves the project's own
        // alone.
        types.SerializeDataBase(ar, &families, &sections);
        g_PitDataFormat = pitFormat;
        std::vector<std::string> names;
        for (const auto& section : sections) names.push_back(section->m_Name);
        return {types.GetTypeCount(), names};
    }
    // Types a new Manning n for the shown section and closes the dialog with the keyboard.
    static void ChangeTheRoughness(QDialog* dialog)
    {
        auto* n = dialog->findChild<QLineEdit*>("1538");
        n->setFocus();
        n->selectAll();
        QTest::keyClicks(n, "0.025");
        // Esc stores the section as OK does in this dialog, so the new value is kept and the data
        // base counts as changed.
        QTest::keyClick(dialog, Qt::Key_Escape);
    }

    TempFolder m_Folder;
    std::string m_PreviousPath;
    std::vector<char> m_Shipped;
};

// Opened and closed with Esc or OK without a change: no question, the project is not modified and the
// default data base is as it was.
TEST_F(OverflowXSDefaultDataBaseTest, ClosingWithoutAChangeChangesNothing)
{
    // The derived bed levels, as any use of the sections finds them.
    for (const auto& section : g_OverflowCrossSectionList) section->ComputeBedLevel();
    const auto before = CrossSectionRecords(g_OverflowCrossSectionList);
    for (const bool withOk : {false, true}) {
        // The choice is captured by value, as the function is called later, when the dialog has
        // opened.
        WhenModalOpens([withOk](QDialog* dialog) {
            if (withOk)
                dialog->findChild<QAbstractButton*>("1")->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // FALSE means that the data base did not change. The message count is not reset between
        // the two rounds, so it must stay 0 through both.
        EXPECT_FALSE(EditOverflowCrossSectionDataBase()) << (withOk ? "OK" : "Esc");
        EXPECT_EQ(0, m_Services.Messages().Count()) << (withOk ? "OK" : "Esc");
    }
    EXPECT_EQ(before, CrossSectionRecords(g_OverflowCrossSectionList));
    EXPECT_EQ(m_Shipped, FileBytes());
}

// A changed section: the question's default answer is No, which leaves the default data base alone;
// the project's own data base changed, so the project is modified.
TEST_F(OverflowXSDefaultDataBaseTest, TheQuestionsDefaultAnswerKeepsTheDefaultDataBase)
{
    WhenModalOpens(ChangeTheRoughness);
    EXPECT_TRUE(EditOverflowCrossSectionDataBase());
    ASSERT_EQ(1, m_Services.Messages().Count());
    EXPECT_EQ("Do you want to save the overflow route data base changes in Pluvix.db1?  Pluvix.db1 is used each time "
              "you start a new file.",
              m_Services.Messages().Last().text);
    // The project's section holds the new value whatever the answer was; the question concerns
    // only the default data base file.
    EXPECT_EQ("0.025", g_OverflowCrossSectionList[0]->m_MainN);
    EXPECT_EQ(m_Shipped, FileBytes());
}

// Yes saves the project's sections in the default data base and keeps its pipe types and pit data;
// sections of the file that the project lacks go only when the user says so.
TEST_F(OverflowXSDefaultDataBaseTest, SavingKeepsThePipeTypesOfTheDefaultDataBase)
{
    const auto [shippedTypes, shippedSections] = FileContents();
    // With no pipe types in the file, the comparison at the end would hold trivially and prove
    // nothing about keeping them.
    ASSERT_GT(shippedTypes, 0);
    ASSERT_FALSE(shippedSections.empty());
    WhenModalOpens(ChangeTheRoughness);
    // One answer for two questions: Yes goes to the first, and the second, about the sections that
    // would be lost, falls back to its default.
    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(EditOverflowCrossSectionDataBase());
    // The shipped sections are not the project's "Road" and "Kerb": asked, default No, nothing written.
    ASSERT_EQ(2, m_Services.Messages().Count());
    EXPECT_NE(std::string::npos, m_Services.Messages().Last().text.find("Do you want to save them anyway?"));
    EXPECT_EQ(m_Shipped, FileBytes());

    WhenModalOpens([](QDialog* dialog) {
        auto* n = dialog->findChild<QLineEdit*>("1538");
        n->setFocus();
        n->selectAll();
        // A value other than 0.025 is needed, because the first round has already stored that one
        // in the project and typing it again would change nothing.
        QTest::keyClicks(n, "0.03");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Two answers this time, used in the order of the questions: save the changes, then save
    // although sections of the file are lost.
    m_Services.Messages().QueueAnswer(IDYES);
    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(EditOverflowCrossSectionDataBase());
    const auto [types, sections] = FileContents();
    EXPECT_EQ(shippedTypes, types);
    // The shipped sections are gone and only the project's two remain, while the number of pipe
    // types above is the same as before.
    EXPECT_EQ((std::vector<std::string>{"Road", "Kerb"}), sections);
}

TEST_F(OverflowXSTest, ASectionWithoutOverbanksTakesItsEndOffsets)
{
    COverflowXS dialog(m_Data);
    SetItemText(&dialog, 1538, "0.015");
    ASSERT_TRUE(dialog.StoreSection());
    const CCrossSection& road = *g_OverflowCrossSectionList[0];
    // With no overbanks, the bank positions are the first and last X of the points, 0 and 20.
    EXPECT_EQ("0", road.m_LeftBankX);
    EXPECT_EQ("20", road.m_RightBankX);
    EXPECT_EQ("0.015", road.m_MainN);
    Screenshot(dialog, "COverflowXS");
}

// The V road's surface width is 40 d: the safe depth 0.3 m gives 12.00 m; in width mode a safe width
// of 8 m gives the depth 8 / 40 = 0.200 m.
TEST_F(OverflowXSTest, SafeWidthsAndDepths)
{
    COverflowXS dialog(m_Data);
    EXPECT_EQ("Corresponding width = 12.00 m", GetItemText(&dialog, 1434));
    EXPECT_EQ("Corresponding width = 8.00 m", GetItemText(&dialog, 1435));
    dialog.OnSafeMode(1);
    EXPECT_EQ("Safe width for major storms (m)", GetItemText(&dialog, 1432));
    // Switching the mode converts the value in the box too: the depth 0.3 becomes the width 0.3 ×
    // 40 = 12.
    EXPECT_EQ("12", GetItemText(&dialog, 148));
    SetItemText(&dialog, 149, "8");
    // Called again so that the corresponding depth is worked out from the width just typed.
    dialog.OnSafeMode(1);
    EXPECT_EQ("Corresponding depth = 0.200 m", GetItemText(&dialog, 1435));
    SetItemText(&dialog, 102, "1");
    ASSERT_TRUE(dialog.StoreSection());
    EXPECT_EQ(1, g_OverflowCrossSectionList[0]->m_SafeByWidth);
    EXPECT_FLOAT_EQ(8.0f, g_OverflowCrossSectionList[0]->m_SafeWidthMinor);
    // Both values are stored in width mode: the width 8 as typed and the depth 8 / 40 = 0.2 that
    // follows from it.
    EXPECT_NEAR(0.2f, g_OverflowCrossSectionList[0]->m_SafeDepthMinor, 1e-6);
}

// Banks 0.4 m above the bed and a safe depth of 0.5 m: refused with the level 0 + 0.5 + 0.01, and the
// section keeps what it held.
TEST_F(OverflowXSTest, AShallowSectionIsRefusedAndUnchanged)
{
    g_OverflowCrossSectionList[0]->m_FlowCorrectionFactor = "1";
    g_OverflowCrossSectionList[0]->ComputeBedLevel();   // the derived bed level, as any use finds it
    const auto before = SectionBytes(*g_OverflowCrossSectionList[0]);
    COverflowXS dialog(m_Data);
    SetItemText(&dialog, 148, "0.5");
    // Boxes 203 on hold the X values and 215 on the Y values. The first and third Y become 0.4,
    // while the middle one stays 0 as the bed.
    SetItemText(&dialog, 203, "0");
    SetItemText(&dialog, 215, "0.4");
    SetItemText(&dialog, 217, "0.4");
    SetItemText(&dialog, 1538, "0.03");
    EXPECT_FALSE(dialog.StoreSection());
    EXPECT_EQ("This cross section is not acceptable.  It needs to be defined up to a level of at least 0.51m "
              "(corresponding to the Max Safe Depth for major storms)",
              m_Services.Messages().Last().text);
    // The other entries, such as the new roughness 0.03, are valid on their own, yet none of them
    // may reach the section when one check fails.
    EXPECT_EQ(before, SectionBytes(*g_OverflowCrossSectionList[0]));
}

TEST_F(OverflowXSTest, StoreChecks)
{
    // One faulty entry for each row: just below the lower limit of 0.008 or 0.8, a missing third Y
    // that leaves two points, and a value above 10.
    const struct {
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {1538, "0.007", "Enter a number between 0.008 and 0.5"},
        {102, "0.79", "Enter a number between 0.8 and 1"},
        {217, "", "Please enter values for at least the first 3 lines of XY data."},
        {150, "11", "Please enter a number between 0 and 10."},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        COverflowXS dialog(m_Data);
        // Valid values go in first and the faulty one last, because for the ids 1538 and 102 it
        // has to overwrite them.
        SetItemText(&dialog, 1538, "0.02");
        SetItemText(&dialog, 102, "1");
        SetItemText(&dialog, c.id, c.text);
        EXPECT_FALSE(dialog.StoreSection()) << c.id;
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.id;
    }
    // Both overbanks with their dividing lines reversed.
    COverflowXS dialog(m_Data);
    SetItemText(&dialog, 102, "1");
    // The two buttons switch on the overbanks. Each then needs a roughness and a dividing line,
    // which the lines below fill in so that only the order of the lines is wrong.
    dialog.findChild<QAbstractButton*>("1536")->click();
    dialog.findChild<QAbstractButton*>("288")->click();
    for (int id : {1539, 151}) SetItemText(&dialog, id, "0.05");
    SetItemText(&dialog, 1540, "15");
    SetItemText(&dialog, 152, "5");
    EXPECT_FALSE(dialog.StoreSection());
    EXPECT_EQ("Error:  Your X coordinates for Main/ROB dividing line and LOB/Main dividing line are reversed.  Please "
              "change them and try again.",
              m_Services.Messages().Last().text);
}

TEST_F(OverflowXSTest, AddAndDelete)
{
    g_OverflowCrossSectionList[1]->m_Id = 7;   // ids 0 and 7: the new one is 8
    COverflowXS dialog(m_Data);
    SetItemText(&dialog, 102, "1");
    dialog.OnAddSection();
    ASSERT_EQ(3u, g_OverflowCrossSectionList.size());
    EXPECT_EQ(8, g_OverflowCrossSectionList[2]->m_Id);
    EXPECT_EQ(2, dialog.CurrentIndex());

    // A section used by a route cannot be deleted.
    auto* route = new COverflowRoute;
    route->m_SectionId = 0;
    // The check for use looks through the project's shape list, so the route has to be in it to
    // protect section 0.
    g_ShapeList->AddShape(route);
    dialog.OnChooseSection(0);   // the new, empty section is refused: it has no points
    // Leaving a section stores it first. As that fails, the dialog stays on entry 2 and does not
    // move to 0.
    EXPECT_EQ(2, dialog.CurrentIndex());
    EXPECT_EQ("Please enter values for at least the first 3 lines of XY data.", m_Services.Messages().Last().text);
    dialog.OnDeleteSection();   // the new one is not used: deleted, the ids renumbered
    ASSERT_EQ(2u, g_OverflowCrossSectionList.size());
    // After the deletion the dialog shows entry 0, the section that the route uses, so the next
    // deletion is the one that must be refused.
    EXPECT_EQ(0, dialog.CurrentIndex());
    dialog.OnDeleteSection();
    EXPECT_EQ("Can't delete this cross section because it is used by one or more overflow routes.",
              m_Services.Messages().Last().text);
    EXPECT_EQ(2u, g_OverflowCrossSectionList.size());
}

TEST_F(OverflowXSTest, DeletingTheOnlySectionDisablesEditing)
{
    g_OverflowCrossSectionList.pop_back();
    COverflowXS dialog(m_Data);
    dialog.OnDeleteSection();
    EXPECT_TRUE(g_OverflowCrossSectionList.empty());
    // -1 stands for no current section; the fields are disabled because there is nothing they
    // could be stored in.
    EXPECT_EQ(-1, dialog.CurrentIndex());
    EXPECT_FALSE(dialog.findChild<QWidget*>("104")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>("203")->isEnabled());
    EXPECT_EQ(1, m_Data.m_Changed);
}

TEST_F(OverflowXSTest, Paste)
{
    COverflowXS dialog(m_Data);
    // 120 rows: the first 99 are taken.
    std::string rows;
    // Row i has the X value i, so the last row taken, the 99th, reads "98" at index 98.
    for (int i = 0; i < 120; ++i) rows += std::to_string(i) + "\t" + std::to_string(i % 7) + "\r\n";
    m_Services.Clipboard().Put(rows);
    dialog.OnPaste();
    EXPECT_EQ("98", dialog.XTexts()[98]);
    m_Services.Clipboard().Put("0\t1\r\n1\t0\r\n");
    dialog.OnPaste();
    EXPECT_EQ("At least 3 points of data are required to define the cross section.", m_Services.Messages().Last().text);
    m_Services.Clipboard().Put("0\t1\r\nx\t0\r\n2\t1\r\n");
    dialog.OnPaste();
    EXPECT_EQ("The data format on the clipboard is not recognised.  Please copy the data again.",
              m_Services.Messages().Last().text);
    // No text on the clipboard at all, which is a different case from text in the wrong form; here
    // the test looks only at the caption of the message.
    m_Services.Clipboard().Put(std::nullopt);
    dialog.OnPaste();
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
}

TEST_F(OverflowXSTest, EscStoresLikeOk)
{
    COverflowXS dialog(m_Data);
    dialog.findChild<QComboBox*>("176")->setEditText("Renamed");
    SetItemText(&dialog, 102, "0.9");
    // In the device dialogs and the route sheet reject throws the edits away. Here it stores the
    // section and ends with Accepted, so this dialog offers no way to cancel through Esc.
    dialog.reject();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ("Renamed", g_OverflowCrossSectionList[0]->m_Name);
    EXPECT_EQ("0.9", g_OverflowCrossSectionList[0]->m_FlowCorrectionFactor);
}

} // namespace
