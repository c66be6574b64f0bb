// The sheet "Bridge": the bridge page and the simplified flow properties page, offscreen with
// scripted services, and the bridge's Edit Data through the real sheet.

#include "structures/ui/BridgeSheet.h"

#include "app/ui/DialogExchange.h"
#include "conveyance/CrossSection.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/Bridge.h"
#include "model/Shapelist.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

void SaveScreenshot(QWidget& window, const char* name) { SaveDialogScreenshot(window, name); }

void Click(QWidget* page, int id) { ClickItem(page, id); }

// Rows count from 0 here while the page's messages count stations from 1, so row 1 is the one
// reported as station 2. The controls of each column have consecutive ids, which is why adding the
// row finds the field.
void SetStation(QWidget* page, int row, const char* x, const char* rl)
{
    SetItemText(page, CBridgeDlg::kIdStationX + row, x);
    SetItemText(page, CBridgeDlg::kIdStationRL + row, rl);
}

// Writes the bridge to a storing archive and returns the raw bytes, so two states can be compared
// as a whole. Only what Serialize writes is covered.
std::vector<std::uint8_t> Bytes(CBridge& bridge)
{
    CArchive ar(CArchive::store);
    bridge.Serialize(ar);
    return ar.GetBytes();
}

// The project is reset before and after each test, so no global state passes from one test to the
// next. The destructor's body runs before the members are destroyed, so that last reset still has
// the scripted services in place.
class BridgeWindows : public ::testing::Test {
protected:
    BridgeWindows() : m_Use(m_Services.Services()) { StartFreshProject(); }
    ~BridgeWindows() override { StartFreshProject(); }

    // Page data that pass every check: spillthrough abutments, a 4-point section from x 2 to 16.
    CBridgeDlgData Data()
    {
        // The tests change one thing at a time in these values, so they have to pass both pages
        // without a message. The head of 12.9 - 12.6 = 0.3 m also stays clear of the flow page's
        // headloss warning. The bank X and over bank n values are left at their defaults.
        CBridgeDlgData data;
        auto section = std::make_unique<CCrossSection>();
        // Vertical sides at x 2 and 16 with the bed at RL 9 and the banks at RL 13. Two points may
        // share the same X.
        section->SetPoints({2, 2, 16, 16}, {13, 9, 9, 13});
        section->m_MainN = "0.045";
        data.m_Section = std::move(section);
        data.m_AbutmentType = 4;
        data.m_PierType = 6;
        data.m_PierX = {"4", "8.5"};
        data.m_Name = "B1";
        data.m_ExpectedMaximumFlow = "85";
        data.m_UpstreamLevel = "12.9";
        data.m_DownstreamLevel = "12.6";
        return data;
    }

    // Declared before m_Use because members are initialised in this order and m_Use is built from
    // these services. Destruction runs the other way, so the services outlive their use.
    CScriptedServices m_Services;
    ScopedServices m_Use;
};

TEST_F(BridgeWindows, TheBridgePagesChecksInOrder)
{
    // An empty caption means that the caption is not compared. The rows with a number range
    // message leave it empty.
    struct Case {
        const char* what;
        std::function<void(QWidget*)> edit;
        std::string message;  // empty: accepted
        std::string caption = "";
    };
    // Each row starts from valid data and breaks one rule, with limits tested on both sides, such
    // as 0.2 accepted and 0.21 refused. Where two rules are broken the order shows: a right bank
    // at 10000 has no ROB n either, yet the range message is the one expected.
    const Case cases[] = {
        {"valid", [](QWidget*) {}, ""},
        {"channel n at 0.2", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdMainN, "0.2"); }, ""},
        {"channel n above 0.2", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdMainN, "0.21"); },
         "Enter a number between 0.01 and 0.2"},
        {"channel n empty", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdMainN, ""); }, "Enter a number"},
        {"left bank without LOB n", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdLeftBankX, "3"); },
         "If you specify the left bank X coord, you must also specify the Left Over Bank (LOB) Mannings n.", "ERROR"},
        {"right bank without ROB n", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdRightBankX, "14"); },
         "If you specify the right bank X coord, you must also specify the Right Over Bank (ROB) Mannings n.", "ERROR"},
        {"right bank outside", [](QWidget* p) { SetItemText(p, CBridgeDlg::kIdRightBankX, "10000"); },
         "Enter a number between -9999 and 9999"},
        {"ROB n outside", [](QWidget* p) {
             // The bank X is given together with its n, so the refusal comes from the n's range
             // alone. 0.009 lies just below the lower limit of 0.01.
             SetItemText(p, CBridgeDlg::kIdRightBankX, "14");
             SetItemText(p, CBridgeDlg::kIdROBn, "0.009");
         }, "Enter a number between 0.01 and 0.2"},
        {"no stations", [](QWidget* p) { for (int i = 0; i < 4; ++i) SetStation(p, i, "", ""); },
         "Please specify cross section XY coordinates", "ERROR"},
        {"a station without elevation", [](QWidget* p) { SetStation(p, 1, "2", ""); },
         "Values are required for all stations 1 to 4.  Please specify them.", "ERROR"},
        {"elevation at 20000", [](QWidget* p) { SetStation(p, 1, "2", "20000"); }, ""},
        {"elevation above 20000", [](QWidget* p) { SetStation(p, 1, "2", "20000.1"); },
         "Values for station 2 are not acceptable.  Please adjust them.", "ERROR"},
        {"X below -9999", [](QWidget* p) { SetStation(p, 0, "-9999.5", "13"); },
         "Values for station 1 are not acceptable.  Please adjust them.", "ERROR"},
        {"banks equal", [](QWidget* p) {
             // Both banks at X 8 are accepted, so only a left bank beyond the right one is
             // refused. Both over bank n values are filled in because a bank X without its n would
             // be refused first.
             for (int id : {CBridgeDlg::kIdLeftBankX, CBridgeDlg::kIdRightBankX}) SetItemText(p, id, "8");
             for (int id : {CBridgeDlg::kIdLOBn, CBridgeDlg::kIdROBn}) SetItemText(p, id, "0.06");
         }, ""},
        {"banks reversed", [](QWidget* p) {
             SetItemText(p, CBridgeDlg::kIdLeftBankX, "9");
             SetItemText(p, CBridgeDlg::kIdRightBankX, "8");
             for (int id : {CBridgeDlg::kIdLOBn, CBridgeDlg::kIdROBn}) SetItemText(p, id, "0.06");
         }, "The convention used in PLUVIX requires that the left bank X coordinate is less than that of the right bank.",
         "ERROR"},
        // Without abutments neither the stations nor the bank order are checked.
        {"no abutments", [](QWidget* p) {
             // The over bank n values are still given below, so this row says nothing about
             // whether a bank X needs its n when there are no abutments.
             Click(p, CBridgeDlg::kIdAbutment0);
             for (int i = 0; i < 4; ++i) SetStation(p, i, "", "");
             SetItemText(p, CBridgeDlg::kIdLeftBankX, "9");
             SetItemText(p, CBridgeDlg::kIdRightBankX, "8");
             for (int id : {CBridgeDlg::kIdLOBn, CBridgeDlg::kIdROBn}) SetItemText(p, id, "0.06");
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message log lives as long as the fixture. Without clearing it, an accepted row would
        // still count the message of the refused row before it.
        m_Services.Messages().Clear();
        // The sheet works on this object directly, as the checks after leaving the page read the
        // results from it. It is declared first so that it outlives the sheet.
        CBridgeDlgData data = Data();
        CBridgeSheet sheet(data);
        // Called by hand before the edit, so that the edit is made on a page already filled from
        // the data.
        sheet.BridgePage()->OnInitDialog();
        c.edit(sheet.BridgePage());
        // OnKillActive returns true when the page may be left, which has to agree with the row
        // expecting no message.
        EXPECT_EQ(c.message.empty(), sheet.BridgePage()->OnKillActive());
        // Expected for refused rows too: the flag records that leaving was tried, not that it
        // succeeded.
        EXPECT_EQ(1, data.m_LeftOnce);
        if (c.message.empty()) {
            EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
        } else {
            EXPECT_EQ(c.message, m_Services.Messages().Last().text);
            if (!c.caption.empty()) {
                EXPECT_EQ(c.caption, m_Services.Messages().Last().caption);
            }
        }
    }
}

TEST_F(BridgeWindows, LeavingThePageCompactsTheTablesIntoTheWorkingSection)
{
    CBridgeDlgData data = Data();
    CBridgeSheet sheet(data);
    QWidget* page = sheet.BridgePage();
    sheet.BridgePage()->OnInitDialog();
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdPierNote)->isHidden());
    EXPECT_EQ("4", GetItemText(page, CBridgeDlg::kIdPierX));
    EXPECT_EQ("13", GetItemText(page, CBridgeDlg::kIdStationRL));
    // Stations 2 and 4 emptied, one added at row 6; piers: row 1 emptied, one added at row 4.
    SetStation(page, 1, "", "");
    SetStation(page, 3, "", "");
    SetStation(page, 5, "10", "8.5");
    SetItemText(page, CBridgeDlg::kIdPierX, "");
    SetItemText(page, CBridgeDlg::kIdPierX + 3, "12");
    // "None" hides the cross-section table, another abutment shows it again.
    Click(page, CBridgeDlg::kIdAbutment0);
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdStationGroup)->isHidden());
    Click(page, CBridgeDlg::kIdAbutment0 + 2);
    EXPECT_FALSE(DialogItem(page, CBridgeDlg::kIdStationGroup)->isHidden());
    // An ASSERT, because the values below are only worth comparing once the page has been accepted
    // and has written them.
    ASSERT_TRUE(sheet.BridgePage()->OnKillActive());
    EXPECT_EQ(2, data.m_AbutmentType);
    // Rows 1, 3 and 6 remain, which are (2, 13), (16, 9) and (10, 8.5). The gaps close but the row
    // order stays: the point at X 10 is not sorted in before 16.
    EXPECT_EQ((std::vector<float>{2, 16, 10}), data.m_Section->m_UserX);
    EXPECT_EQ((std::vector<float>{13, 9, 8.5f}), data.m_Section->m_UserRL);
    // Bed and bank: the lowest and highest of 13, 9, 8.5.
    EXPECT_EQ(8.5f, data.m_Section->m_BedLevel);
    EXPECT_EQ(13.0f, data.m_Section->m_BankLevel);
    // Pier row 2 moves up to the first place and the 12 from row 4 follows it, so the empty row 3
    // leaves no gap.
    EXPECT_EQ((std::vector<std::string>{"8.5", "12"}), data.m_PierX);
    EXPECT_EQ(2, sheet.BridgePage()->PierRows());
    SaveScreenshot(sheet, "CBridgeDlg");
}

TEST_F(BridgeWindows, ARefusedPageKeepsItsTab)
{
    CBridgeDlgData data = Data();
    CBridgeSheet sheet(data);
    sheet.BridgePage()->OnInitDialog();
    sheet.FlowPage()->OnInitDialog();
    SetItemText(sheet.BridgePage(), CBridgeDlg::kIdMainN, "0.3");
    // Changing the tab runs the checks of the page being left. With n at 0.3, above the limit of
    // 0.2, the sheet puts the index back to 0.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(0, sheet.Tabs()->currentIndex());
    EXPECT_EQ("Enter a number between 0.01 and 0.2", m_Services.Messages().Last().text);
    // The same change of tab goes through once the value is valid, so a refusal leaves nothing
    // behind that blocks the page.
    SetItemText(sheet.BridgePage(), CBridgeDlg::kIdMainN, "0.03");
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(1, sheet.Tabs()->currentIndex());
    SaveScreenshot(sheet, "CUnsteadyBridgePage");
    // The button is looked up from the sheet and not from a page. One click opens exactly one help
    // page.
    ClickItem(&sheet, 9);
    EXPECT_EQ(std::vector<std::string>{"Bridge PS.htm"}, m_Services.Help().Pages());
}

TEST_F(BridgeWindows, TheReducedFormOffersOnlyNoneAndChecksNothing)
{
    CBridgeDlgData data = Data();
    // Set before the sheet is built and the page initialised, since the initialisation already
    // acts on it.
    data.m_FullForm = 0;
    CBridgeSheet sheet(data);
    QWidget* page = sheet.BridgePage();
    sheet.BridgePage()->OnInitDialog();
    // Data() asks for abutment type 4, which this form does not offer. Initialising the page
    // resets the type to 0 in the data itself, before anything is clicked.
    EXPECT_EQ(0, data.m_AbutmentType);
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdNGroup)->isHidden());
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdBankGroup)->isHidden());
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdStationGroup)->isHidden());
    EXPECT_FALSE(DialogItem(page, CBridgeDlg::kIdAbutment0 + 4)->isEnabled());
    EXPECT_TRUE(DialogItem(page, CBridgeDlg::kIdAbutment0)->isEnabled());
    EXPECT_FALSE(DialogItem(page, CBridgeDlg::kIdPierNote)->isHidden());
    // An empty channel n is refused on the full form with "Enter a number". Here the same text
    // lets the page go without a message.
    SetItemText(page, CBridgeDlg::kIdMainN, "");
    EXPECT_TRUE(sheet.BridgePage()->OnKillActive());
    EXPECT_EQ(0, m_Services.Messages().Count());
    SaveScreenshot(sheet, "CBridgeDlg_reduced");
}

TEST_F(BridgeWindows, TheFlowPropertiesPagesChecks)
{
    // The message and the result are separate here: a warning has a text and still lets the page
    // be left, so left cannot be derived from an empty message.
    struct Case {
        const char* flow;
        const char* upstream;
        const char* downstream;
        bool left;
        std::string message;
    };
    const Case cases[] = {
        {"1.0", "12.9", "12.6", true, ""},
        {"0.99", "12.9", "12.6", false, "Enter a number between 1.0 and 10000.0"},
        {"85", "", "12.6", false, "Enter a number"},
        {"85", "20000.1", "12.6", false, "Enter a number between -999.0 and 20000"},
        // 0.0005 m of head: refused.
        {"85", "12.6005", "12.6", false, "ERROR: Upstream water level must be higher than downstream water level."},
        // 0.02 m of head: warned with 12.62 - 0.03 = 12.59, and the page is left.
        {"85", "12.62", "12.6", true,
         "WARNING: Very small headloss across the bridge can make the calculations unstable.  A downstream water "
         "level estimate of 12.59 will be used in the calculations to aid stability."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upstream);
        m_Services.Messages().Clear();
        CBridgeDlgData data = Data();
        CBridgeSheet sheet(data);
        sheet.FlowPage()->OnInitDialog();
        SetItemText(sheet.FlowPage(), CUnsteadyBridgePage::kIdFlow, c.flow);
        SetItemText(sheet.FlowPage(), CUnsteadyBridgePage::kIdUpstream, c.upstream);
        SetItemText(sheet.FlowPage(), CUnsteadyBridgePage::kIdDownstream, c.downstream);
        EXPECT_EQ(c.left, sheet.FlowPage()->OnKillActive());
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        if (c.left) {
            // Compared only for rows that leave the page. Flow 1.0 differs from the starting 85
            // and upstream 12.62 from 12.9, so both rows count as changed. The downstream level
            // needs no term because each row uses the starting 12.6.
            EXPECT_EQ(std::string(c.flow) != "85" || std::string(c.upstream) != "12.9", data.m_FlowPageChanged != 0);
        }
    }
}

TEST_F(BridgeWindows, EditDataThroughTheSheet)
{
    RegisterBridgeSheet();
    shapelist list;
    UndoRecorder undo;
    // The history needs its shape list before the recorder is installed as the plan view access
    // that Edit Data works through.
    undo.m_History.m_ShapeList = &list;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    CBridge bridge;
    bridge.SetName("B1");
    bridge.m_AbutmentType = CBridge::kAbutmentSpillthrough;
    bridge.m_PierOffsets = {4.0f};
    bridge.m_ExpectedMaximumFlow = "85";
    bridge.m_UpstreamLevelAtFlow = "12.9";
    bridge.m_DownstreamLevelAtFlow = "12.6";
    auto section = std::make_unique<CCrossSection>();
    section->SetPoints({2, 2, 16, 16}, {13, 9, 9, 13});
    section->m_MainN = "0.045";
    bridge.SetOpeningSection(std::move(section));
    // Taken after the setup is complete, so that any difference found later comes from Edit Data.
    const std::vector<std::uint8_t> before = Bytes(bridge);

    // Cancel after edits on both pages changes nothing.
    m_Services.Dialogs().RegisterDialog("CBridgeDlg", [](CDialogData& d) {
        // The script plays the user: it opens the real sheet on the data that Edit Data hands
        // over, and its return value is the answer that Edit Data gets.
        CBridgeSheet sheet(static_cast<CBridgeDlgData&>(d));
        sheet.BridgePage()->OnInitDialog();
        sheet.FlowPage()->OnInitDialog();
        SetItemText(sheet.BridgePage(), CBridgeDlg::kIdName, "Renamed");
        SetStation(sheet.BridgePage(), 0, "0", "14");
        // Changing the page makes the bridge page pass its checks and store its edits in the
        // sheet's data. The cancel that follows therefore has to discard values already stored
        // there, not just text left in the fields.
        EXPECT_TRUE(sheet.SetActivePage(sheet.FlowPage()));
        SetItemText(sheet.FlowPage(), CUnsteadyBridgePage::kIdFlow, "90");
        sheet.reject();
        return IDCANCEL;
    });
    EXPECT_FALSE(bridge.EditData(nullptr));
    EXPECT_EQ(before, Bytes(bridge));
    EXPECT_TRUE(undo.Kinds().empty());

    // OK takes the page's values and the working section.
    m_Services.Dialogs().RegisterDialog("CBridgeDlg", [](CDialogData& d) {
        CBridgeSheet sheet(static_cast<CBridgeDlgData&>(d));
        sheet.BridgePage()->OnInitDialog();
        sheet.FlowPage()->OnInitDialog();
        SetItemText(sheet.BridgePage(), CBridgeDlg::kIdName, "Road bridge");
        SetStation(sheet.BridgePage(), 4, "18", "14");
        sheet.accept();
        // OK can be refused by a page's checks, so the answer is taken from the sheet's result and
        // not assumed from the call to accept.
        return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(bridge.EditData(nullptr));
    EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
    EXPECT_EQ("Road bridge", bridge.GetName());
    // Row 4 is the first free one after the four starting points, so X 18 is added at the end.
    EXPECT_EQ((std::vector<float>{2, 2, 16, 16, 18}), bridge.GetOpeningSection().m_UserX);
    EXPECT_EQ(1, bridge.m_DataComplete);
    // The data-change step is recorded before the bridge changes.
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, undo.Kinds());
    // The recorder is a local variable, so the previous access has to be back in place before the
    // test ends and the recorder is destroyed.
    InstallPlanViewAccess(previous);
}

}  // namespace
