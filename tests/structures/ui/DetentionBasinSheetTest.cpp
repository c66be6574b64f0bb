// The sheet "Detention Basin" and its pages, run offscreen with scripted services, and the basin's
// Edit Data through the real sheet.

#include "structures/ui/DetentionBasinSheet.h"

#include "app/ui/DialogExchange.h"
#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "overflow/ui/DeviceDialogs.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

void SaveScreenshot(QWidget& window, const char* name) { SaveDialogScreenshot(window, name); }

void Click(QWidget* page, int id) { ClickItem(page, id); }

// Gives false as well when the id finds no item or the item is not a button, because qobject_cast
// turns both into null. An expected false therefore does not prove that the item exists.
bool Checked(QWidget* page, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(page, id));
    return button && button->isChecked();
}

// Fills one table row by control id, with row counted from 0: row 2 is level 205 and storage 217.
// The two columns start 12 ids apart, so row must stay below 12, or a level would land on the
// storage column. The infiltration page uses the same ids, with perimeters in the second column.
void SetRow(QWidget* page, int row, const char* level, const char* storage)
{
    SetItemText(page, 203 + row, level);
    SetItemText(page, 215 + row, storage);
}

// Serializes the basin into a storing archive so that two states can be compared byte for byte. It
// sees just what Serialize writes, so a field left out of the archive needs its own check.
std::vector<std::uint8_t> Bytes(CDetentionBasin& basin)
{
    CArchive ar(CArchive::store);
    basin.Serialize(ar);
    return ar.GetBytes();
}

// Gives each test scripted services, a shape list of its own with two basins and a pipe, and one
// pit family with one size. Page tests build a sheet on Data(); Edit Data tests start from
// m_Basin, whose stored values the constructor makes acceptable. The shape list pointer, the pit
// families and the storage-by-area flag are globals, so tests using this fixture cannot run side
// by side in one process.
class BasinWindows : public ::testing::Test {
protected:
    // m_Use is built from m_Services and so must be declared after it. Members are destroyed in
    // reverse order, so m_Use also goes while the services still exist.
    BasinWindows() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        // With 1 the storage table holds surface areas, with 0 volumes. The flag decides which
        // checks apply and which unit the second column has.
        g_BasinStorageByArea = 1;
        g_PitFamilyList.clear();
        // Kept so that the destructor can put the former list back, since m_List dies with the
        // fixture.
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        // Shapes are created with plain new and handed to m_List; the fixture keeps m_Basin and
        // m_Pipe just for access and leaves the clearing to DeleteAll in the destructor.
        m_Basin = new CDetentionBasin();
        m_Basin->SetName("Basin1");
        m_List.AddShape(m_Basin);
        auto* other = new CDetentionBasin();
        other->SetName("Basin2");
        m_List.AddShape(other);
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Sump";
        auto size = std::make_unique<CPitSize>();
        size->m_Name = "900 x 900";
        // Depth and capacity are read in pairs by index: 0 at depth 0, then 0.1 at depth 0.2.
        size->m_SagDepth = {0.0f, 0.2f};
        size->m_SagCapacity = {0.0f, 0.1f};
        family->AppendSize(std::move(size));
        g_PitFamilyList.push_back(std::move(family));
        // A stored basin that passes every check: by area, circular culvert into a 600 mm pipe whose
        // upstream invert is 10.
        m_Pipe = new CPipe();
        m_Pipe->SetName("Pipe1");
        // Edit Data on the basin is refused while the outgoing pipe has 0 here.
        m_Pipe->m_DataComplete = 1;
        m_Pipe->m_Diameter = 600.0f;
        m_Pipe->m_Barrels = 1;
        // A fall from 10 to 9.9 over 10 m gives the 1 % slope that the cancel test expects to see
        // in the sheet.
        m_Pipe->m_UpstreamInvert = 10.0f;
        m_Pipe->m_DownstreamInvert = 9.9f;
        m_Pipe->m_Length = 10.0f;
        m_List.AddShape(m_Pipe);
        m_Basin->m_OutgoingLink = m_Pipe;
        // Levels and values are parallel, one pair per table row. The first level equals the
        // pipe's upstream invert, as the data page demands that the table start there to within 1
        // mm.
        m_Basin->m_StorageLevels = {10.0f, 11.0f, 12.0f};
        m_Basin->m_StorageValues = {100.0f, 200.0f, 300.0f};
        m_Basin->m_OutletType = CDetentionBasin::kOutletCircularCulvert;
        m_Basin->m_EntryLoss = 0.5f;
    }
    ~BasinWindows() override
    {
        // The shapes are cleared while g_ShapeList still points to m_List, and only then is the
        // former list put back. After this call m_Basin and m_Pipe must not be used.
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        g_PitFamilyList.clear();
        StartFreshProject();
    }

    // Sheet data that pass every check of the data page: storage by area, circular culvert into a
    // pipe of 0.5 m2 flow area (minimum area 2 x 0.5 = 1 m2) with its upstream invert at 10.
    CDetentionBasinSheetData Data()
    {
        CDetentionBasinSheetData data;
        data.m_Name = "Basin1";
        data.m_InitialStorage = "0";
        // Outlet codes used in these tests: 0 is an orifice, 1 this circular culvert, 3 no low
        // level outlet and 4 a pit/sump.
        data.m_OutletType = 1;
        data.m_EntryLoss = "0.5";
        data.m_OutgoingInvert = 10.0;
        data.m_OutgoingFlowArea = 0.5;
        // The table columns hold 99 texts each, and an unused row is an empty text in both
        // columns. Tests index rows directly, so the vectors need their full size from the start.
        data.m_Levels.assign(99, "");
        data.m_Storage.assign(99, "");
        data.m_Levels[0] = "10";
        data.m_Storage[0] = "100";
        data.m_Levels[1] = "11";
        data.m_Storage[1] = "200";
        data.m_PerimeterLevels.assign(99, "");
        data.m_Perimeters.assign(99, "");
        // m_SizeNames runs parallel to m_FamilyNames: entry i lists the sizes of family i. Indices
        // 0 and 0 therefore choose "900 x 900" of "Sump".
        data.m_FamilyNames = {"Sump"};
        data.m_SizeNames = {{"900 x 900"}};
        // A fixed 3 m2 whatever the family and size, which makes the pit/sump minimum 4 x 3 = 12
        // m2.
        data.m_EstimatePitArea = [](int, int) { return 3.0; };
        // True means the name is free. The stub compares exact text and refuses just these two
        // spellings; it does not look at m_List.
        data.m_IsNameUnique = [](const std::string& name) { return name != "Basin2" && name != "BASIN2"; };
        return data;
    }

    CScriptedServices m_Services;
    ScopedServices m_Use;
    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CDetentionBasin* m_Basin = nullptr;
    CPipe* m_Pipe = nullptr;
};

// ----- The data page

TEST_F(BasinWindows, TheDataPagesChecksInOrder)
{
    // prepare changes the data before the sheet exists, as if they had been stored that way; edit
    // works on the controls after they have been filled. An expected message also means that the
    // page refuses to be left.
    struct Case {
        const char* what;
        std::function<void(CDetentionBasinSheetData&)> prepare;  // before the page opens
        std::function<void(QWidget*)> edit;
        std::string message;  // empty: accepted
    };
    // These do nothing but are real functions. The loop calls both members without a test, and
    // calling an empty std::function would throw.
    const auto none = [](CDetentionBasinSheetData&) {};
    const auto noEdit = [](QWidget*) {};
    // Each row departs from the valid Data() just far enough to reach one check, and fills the
    // neighbouring fields so that another check does not answer first. Limits are tried on both
    // sides: a diameter of 5000 passes and 5000.1 is refused. The grate rows click 1585 before
    // typing into 108, and their lower limit of 10 is the first level of the table.
    const Case cases[] = {
        {"valid", none, noEdit, ""},
        {"orifice diameter at the limit", [](CDetentionBasinSheetData& d) { d.m_OutletType = 0; d.m_Height = "10.5"; },
         [](QWidget* p) { SetItemText(p, 103, "5000"); }, ""},
        {"orifice diameter outside", [](CDetentionBasinSheetData& d) { d.m_OutletType = 0; d.m_Height = "10.5"; },
         [](QWidget* p) { SetItemText(p, 103, "5000.1"); }, "Enter a number between 0 and 5000"},
        {"orifice without a diameter", [](CDetentionBasinSheetData& d) { d.m_OutletType = 0; d.m_Height = "10.5"; },
         noEdit, "Please specify an orifice diameter"},
        {"orifice without a centre", [](CDetentionBasinSheetData& d) { d.m_OutletType = 0; },
         [](QWidget* p) { SetItemText(p, 103, "300"); }, "Please specify an orifice centre elevation."},
        {"entry loss at the limit", none, [](QWidget* p) { SetItemText(p, 105, "10"); }, ""},
        {"entry loss outside", none, [](QWidget* p) { SetItemText(p, 105, "10.01"); },
         "Enter a number between 0 and 10"},
        {"weir crest length just below", none, [](QWidget* p) {
             // Box 287 switches high early discharge on, which brings the crest fields into play.
             // The crest level 11 is filled in so that the length 0.49 is what gets refused.
             Click(p, 287);
             SetItemText(p, 109, "11");
             SetItemText(p, 107, "0.49");
         }, "Enter a number between 0.5 and 500"},
        {"weir crest length at the limit", none, [](QWidget* p) {
             Click(p, 287);
             SetItemText(p, 109, "11");
             SetItemText(p, 107, "0.5");
         }, ""},
        {"high early discharge without an outlet",
         [](CDetentionBasinSheetData& d) {
             // Crest level and length are both given, so the refusal comes from the missing low
             // level outlet and not from an empty weir field.
             d.m_OutletType = 3;
             d.m_HighEarlyDischarge = 1;
             d.m_CrestLevel = "11";
             d.m_CrestLength = "2";
         },
         noEdit, "ERROR: You must have a low level outlet from a high early discharge basin."},
        {"a level without storage", none, [](QWidget* p) { SetRow(p, 2, "12", ""); },
         "At least one line in the table is incomplete."},
        {"a text in the table", none, [](QWidget* p) { SetRow(p, 2, "12", "lots"); },
         "Values in the table are not acceptable"},
        {"table starts above the invert", none, [](QWidget* p) { SetRow(p, 0, "10.002", "100"); },
         "Please specify values in the table starting at Elev 10.000."},
        {"table starts within 1 mm of the invert", none, [](QWidget* p) { SetRow(p, 0, "10.0005", "100"); }, ""},
        // Minimum area 2 x 0.5 = 1 m2, quoted as 1 + 0.49 with no decimals.
        {"area below the pipe's", none, [](QWidget* p) { SetRow(p, 1, "11", "0.99"); },
         "Please enter surface areas of at least 1 sq.m (see Line 2 of the table)"},
        {"area equal to the pipe's", none, [](QWidget* p) { SetRow(p, 1, "11", "1"); }, ""},
        // A pit/sump: 4 x 3 m2 of the sag pit = 12 m2, from the first row; 12.49 shows as 12.
        {"area below the sump's", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; d.m_PitFamily = 0; d.m_PitSize = 0; },
         [](QWidget* p) { SetRow(p, 0, "10", "11.9"); },
         "Please enter surface areas of at least 12 sq.m (see Line 1 of the table)"},
        {"pit/sump without a family", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; }, noEdit,
         "Please select a pit family and size"},
        {"pit/sump without a size", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; d.m_PitFamily = 0; }, noEdit,
         "Please select a pit size"},
        {"grate at 5000", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; d.m_PitFamily = 0; d.m_PitSize = 0; },
         [](QWidget* p) { Click(p, 1585); SetItemText(p, 108, "5000"); }, ""},
        {"grate above 5000", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; d.m_PitFamily = 0; d.m_PitSize = 0; },
         [](QWidget* p) { Click(p, 1585); SetItemText(p, 108, "5000.1"); }, "Enter a number between 10 and 5000"},
        {"grate below the floor", [](CDetentionBasinSheetData& d) { d.m_OutletType = 4; d.m_PitFamily = 0; d.m_PitSize = 0; },
         [](QWidget* p) { Click(p, 1585); SetItemText(p, 108, "9.9"); }, "Enter a number between 10 and 5000"},
        {"levels not rising", none, [](QWidget* p) { SetRow(p, 2, "11.0004", "300"); },
         "Elevation in line 3 of the table must be greater than in line 2."},
        {"a name in use", none, [](QWidget* p) { SetItemText(p, 176, "Basin2"); },
         "Basin2 is already used.  Please specify a different basin name."},
        // Volumes: the invert given and no row at it.
        {"volumes without the invert's row",
         [](CDetentionBasinSheetData& d) { d.m_StorageByArea = 0; d.m_OutletInvert = "9"; }, noEdit,
         "Please specify the storage at Elev. 9.  Normally this would be 0."},
        {"volumes falling",
         [](CDetentionBasinSheetData& d) { d.m_StorageByArea = 0; d.m_OutletInvert = "10"; },
         [](QWidget* p) { SetRow(p, 1, "11", "50"); }, "Error: Storage at RL 11 cannot be less than at RL 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or Last() could return the message of an earlier one and hide a
        // missing refusal.
        m_Services.Messages().Clear();
        CDetentionBasinSheetData data = Data();
        c.prepare(data);
        // The sheet works on this data object, so it has to be prepared before OnInitDialog fills
        // the controls from it.
        CDetentionBasinSheet sheet(data);
        sheet.DataPage()->OnInitDialog();
        c.edit(sheet.DataPage());
        // Leaving the page runs its checks; false means that the page stays active.
        const bool accepted = sheet.DataPage()->OnKillActive();
        EXPECT_EQ(c.message.empty(), accepted);
        if (c.message.empty()) {
            // The text after << is evaluated only when the expectation fails, so Last() is not
            // asked for a message when there is none.
            EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
        } else {
            EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        }
    }
}

// Typed with the keyboard and OK clicked: text that is not a number and an empty name are refused
// with the program's messages, and the sheet stays open.
TEST_F(BasinWindows, OkRefusesTextThatIsNotANumberAndAnEmptyName)
{
    // Item 241 is the initial storage and 176 the name. "5 cu.m" shows that a leading number is
    // not enough, and the name of two blanks that blanks count as empty. An empty message marks
    // the accepted entry.
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {241, "abc", "Please enter a number."},
        {241, "5 cu.m", "Please enter a number."},
        {176, "", "Please specify a name for this basin"},
        {176, "  ", "Please specify a name for this basin"},
        {241, "25", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_Services.Messages().Clear();
        CDetentionBasinSheetData data = Data();
        CDetentionBasinSheet sheet(data);
        sheet.DataPage()->OnInitDialog();
        // Shown for real, because the refused cases then check that the window is still visible
        // after the click.
        sheet.show();
        TypeIntoItem(sheet.DataPage(), c.id, c.typed);
        // Item 1 is the OK button, which belongs to the sheet and not to the page.
        MouseClickItem(&sheet, 1);
        if (*c.message) {
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_NE(QDialog::Accepted, sheet.result());
            EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        } else {
            EXPECT_EQ(QDialog::Accepted, sheet.result()) << m_Services.Messages().Last().text;
            // The typed text must have reached the caller's data by the time the sheet has closed.
            EXPECT_EQ("25", data.m_InitialStorage);
        }
    }
}

TEST_F(BasinWindows, ASuspectVolumeGradientAsksAndNoKeepsThePage)
{
    // Gradients: 10 m3/m from 10 to 11, then 5 m3/m from 11 to 12: 5 < 0.6 x 10 is suspect.
    for (int answer : {IDYES, IDNO}) {
        m_Services.Messages().Clear();
        CDetentionBasinSheetData data = Data();
        // Volumes need the outlet invert and a table row at that level, so the invert is 10 and
        // the first row is 10 with storage 0. Without them another message would come before the
        // gradient question.
        data.m_StorageByArea = 0;
        data.m_OutletInvert = "10";
        data.m_Storage[0] = "0";
        data.m_Storage[1] = "10";
        data.m_Levels[2] = "12";
        data.m_Storage[2] = "15";
        CDetentionBasinSheet sheet(data);
        sheet.DataPage()->OnInitDialog();
        // Queued first, because the question is asked and answered inside OnKillActive.
        m_Services.Messages().QueueAnswer(answer);
        EXPECT_EQ(answer == IDYES, sheet.DataPage()->OnKillActive());
        EXPECT_EQ("Warning:  The storage at RL 12 looks suspect compared with that at lower levels.  Is this correct?",
                  m_Services.Messages().Texts().front());
    }
}

TEST_F(BasinWindows, OutletTypeRulesOnTheCurrentPage)
{
    CDetentionBasinSheetData data = Data();
    // Starts with high early discharge on, so that the crest level is enabled and there is
    // something for the pit/sump choice to clear.
    data.m_HighEarlyDischarge = 1;
    CDetentionBasinSheet sheet(data);
    QWidget* page = sheet.DataPage();
    sheet.DataPage()->OnInitDialog();
    EXPECT_TRUE(DialogItem(page, 109)->isEnabled());
    Click(page, 1092);  // orifice: diameter, centre and the wizard
    // This test never shows the sheet, and Qt reports a child of an unshown window as not visible.
    // isHidden() still tells a control that was hidden itself from one that merely waits for its
    // parent, so the checks below rest on it.
    EXPECT_TRUE(IsItemVisible(page, 103) || !DialogItem(page, 103)->isHidden());
    EXPECT_FALSE(DialogItem(page, 1467)->isHidden());
    EXPECT_EQ("Centre Elev. (m)", GetItemText(page, 1115));
    Click(page, 1096);  // pit/sump: the lists and the grate, high early discharge cleared and hidden
    EXPECT_FALSE(Checked(page, 287));
    EXPECT_TRUE(DialogItem(page, 287)->isHidden());
    EXPECT_FALSE(DialogItem(page, 1223)->isHidden());
    EXPECT_TRUE(DialogItem(page, 1467)->isHidden());
    // Choosing an outlet type marks the data as modified at once, without the page being left.
    EXPECT_TRUE(data.m_DataModified);
}

TEST_F(BasinWindows, PastingTheStorageTable)
{
    CDetentionBasinSheetData data = Data();
    CDetentionBasinSheet sheet(data);
    sheet.DataPage()->OnInitDialog();
    // 120 lines: only 99 fit.
    std::string text;
    // Line i carries level 10 + i and storage 100 x (i + 1). The last one that fits, i = 98, is
    // 108 and 9900; the lines from i = 99 on are dropped without a message.
    for (int i = 0; i < 120; ++i) text += Format("%d\t%d\r\n", 10 + i, 100 * (i + 1));
    m_Services.Clipboard().Put(text);
    Click(sheet.DataPage(), 1466);
    EXPECT_EQ(0, m_Services.Messages().Count());
    // The paste goes straight into the sheet data, so no OnKillActive is needed before looking at
    // it.
    EXPECT_EQ("108", data.m_Levels[98]);
    EXPECT_EQ("9900", data.m_Storage[98]);
    EXPECT_EQ(99u, data.m_Levels.size());
    EXPECT_TRUE(data.m_DataModified);

    // A heading with no numbers under it is refused, and the rows pasted before must survive:
    // level 0 is still 10.
    m_Services.Clipboard().Put(std::string("level\tarea\r\n"));
    Click(sheet.DataPage(), 1466);
    EXPECT_EQ("The data format on the clipboard is not recognised.  Please copy the data again.",
              m_Services.Messages().Last().text);
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
    EXPECT_EQ("10", data.m_Levels[0]);

    // nullopt stands for a clipboard with no text at all, which has its own message, different
    // from the one for text that cannot be read.
    m_Services.Clipboard().Put(std::nullopt);
    Click(sheet.DataPage(), 1466);
    EXPECT_EQ("The clipboard is empty.  Please copy data to the clipboard from Excel.  The data should be 2 "
              "columns wide, by at least 3 rows long.",
              m_Services.Messages().Last().text);
}

TEST_F(BasinWindows, TheOrificeSizingWizardAsksBeforeReplacingADiameter)
{
    for (int answer : {IDNO, IDYES}) {
        m_Services.Messages().Clear();
        CDetentionBasinSheetData data = Data();
        data.m_OutletType = 0;
        data.m_OrificeDiameter = "300";
        data.m_Height = "10.5";
        CDetentionBasinSheet sheet(data);
        CDetentionBasinDlg* page = sheet.DataPage();
        page->OnInitDialog();
        std::string firstText;
        // Replaces the wizard's dialog: it notes the level the page handed over, sets a result of
        // 250 mm at 10.4 and returns true as if the user had finished the wizard.
        page->m_RunWizard = [&firstText](COrificeWizard& wizard) {
            firstText = wizard.m_FirstText;
            wizard.m_Diameter = 250.0;
            wizard.m_FirstText = "10.4";
            return true;
        };
        // The click runs the wizard and asks the question before it returns, so the answer has to
        // be waiting.
        m_Services.Messages().QueueAnswer(answer);
        Click(page, 1467);
        EXPECT_EQ("10.5", firstText);  // the wizard starts from the centre level shown
        EXPECT_EQ("A 250 mm orifice is required.  Do you want to change the orifice size to this?",
                  m_Services.Messages().Last().text);
        // The answer governs diameter and centre level together: No keeps 300 and 10.5, Yes takes
        // 250 and 10.4. Taking one without the other would leave an orifice the wizard never
        // sized.
        EXPECT_EQ(answer == IDYES ? "250" : "300", GetItemText(page, 103));
        EXPECT_EQ(answer == IDYES ? "10.4" : "10.5", GetItemText(page, 106));
        // A refused result must not count as a change, or OK would later apply data that nobody
        // altered.
        EXPECT_EQ(answer == IDYES, data.m_DataModified != 0);
    }
}

TEST_F(BasinWindows, NotesAndHelp)
{
    CDetentionBasinSheetData data = Data();
    CDetentionBasinSheet sheet(data);
    sheet.DataPage()->OnInitDialog();
    // Filling the controls in OnInitDialog must not count as an edit; only the change to the notes
    // below may set the flag.
    EXPECT_EQ(0, data.m_DataModified);
    SetItemText(sheet.DataPage(), 141, "fenced");
    EXPECT_EQ(1, data.m_DataModified);
    Click(&sheet, 9);
    EXPECT_EQ(std::vector<std::string>{"Detention basin PS.htm"}, m_Services.Help().Pages());
}

// ----- The other pages

TEST_F(BasinWindows, InitialLevelAndInfiltrationPages)
{
    // edit gets the whole sheet because the cases work on two different pages; initial picks the
    // page whose OnKillActive is then called.
    struct Case {
        const char* what;
        std::function<void(CDetentionBasinSheet&)> edit;
        bool initial;  // which page is left
        std::string message;
    };
    const Case cases[] = {
        {"user level at 20000", [](CDetentionBasinSheet& s) {
             // 240 switches to levels given by the user: 1547 is the minor and 106 the major one.
             // Ids are unique only within a page, as 106 on the data page is the orifice centre.
             // This case tries both limits, 20000 and -999.0, and both are allowed.
             Click(s.InitialLevelPage(), 240);
             SetItemText(s.InitialLevelPage(), 1547, "20000");
             SetItemText(s.InitialLevelPage(), 106, "-999.0");
         }, true, ""},
        {"user level above 20000", [](CDetentionBasinSheet& s) {
             Click(s.InitialLevelPage(), 240);
             SetItemText(s.InitialLevelPage(), 1547, "20000.1");
             SetItemText(s.InitialLevelPage(), 106, "5");
         }, true, "Enter a number between -999.0 and 20000"},
        {"permeable floor without rows", [](CDetentionBasinSheet& s) { Click(s.Infiltration(), 1493); }, false,
         "Error:  Please enter some data in the table or mark the floor and walls as impermeable."},
        {"permeable walls with one row", [](CDetentionBasinSheet& s) {
             // 1495 marks the walls as permeable and 1493 the floor. Walls need at least two table
             // lines, while one is enough for a floor alone, so the same single row is refused
             // here and accepted in the next case.
             Click(s.Infiltration(), 1495);
             SetRow(s.Infiltration(), 0, "10", "40");
         }, false, "Error:  Please enter at least 2 lines of data in the table or mark the walls as impermeable."},
        {"permeable floor with one row", [](CDetentionBasinSheet& s) {
             Click(s.Infiltration(), 1493);
             SetRow(s.Infiltration(), 0, "10", "40");
         }, false, ""},
        {"conductivity above 1", [](CDetentionBasinSheet& s) {
             Click(s.Infiltration(), 1493);
             SetRow(s.Infiltration(), 0, "10", "40");
             SetItemText(s.Infiltration(), 1490, "1.5");
         }, false, "Please enter a number between 0 and 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        CDetentionBasinSheetData data = Data();
        CDetentionBasinSheet sheet(data);
        // The pages are set up by hand because the sheet is never shown; the edits need controls
        // that are already filled.
        sheet.DataPage()->OnInitDialog();
        sheet.InitialLevelPage()->OnInitDialog();
        sheet.Infiltration()->OnInitDialog();
        c.edit(sheet);
        const bool left = c.initial ? sheet.InitialLevelPage()->OnKillActive() : sheet.Infiltration()->OnKillActive();
        EXPECT_EQ(c.message.empty(), left);
        if (!c.message.empty()) {
            EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        } else {
            // Each page keeps its own modified flag, so the check looks at the flag of the page
            // that was left.
            EXPECT_TRUE(c.initial ? data.m_InitialLevelModified : data.m_InfiltrationModified);
        }
    }
}

TEST_F(BasinWindows, PagesOfTheSheetByFormAndStorage)
{
    RegisterDetentionBasinSheet();
    struct Case {
        // The basin's outlet length selects the form of the sheet: -1 gives the three tabs, and
        // 1.5 the older form, which has no page for the initial water level.
        float length;
        int byArea;
        std::vector<std::string> tabs;
        const char* shot;
    };
    const Case cases[] = {
        {-1.0f, 1, {"Data", "Initial Water Level", "Infiltration Data"}, "CDetentionBasinSheet_data"},
        {1.5f, 1, {"Detention Basin", "Infiltration Data"}, "CDetentionBasinSheet_older"},
        {-1.0f, 0, {"Data", "Initial Water Level", "Infiltration Data"}, "CDetentionBasinSheet_volumes"},
    };
    for (const Case& c : cases) {
        m_Basin->m_OutletLength = c.length;
        g_BasinStorageByArea = c.byArea;
        std::vector<std::string> tabs;
        // Registered anew in each round, because the function refers to this round's case and tab
        // list.
        m_Services.Dialogs().RegisterDialog("CDetentionBasinSheet", [&](CDialogData& data) {
            CDetentionBasinSheet sheet(static_cast<CDetentionBasinSheetData&>(data));
            sheet.DataPage()->OnInitDialog();
            for (int i = 0; i < sheet.Tabs()->count(); ++i) tabs.push_back(sheet.Tabs()->tabText(i).toStdString());
            SaveScreenshot(sheet, c.shot);
            if (c.byArea == 0) {
                // Index 2 is the infiltration page in the three-tab form, the form used by the
                // volumes case.
                sheet.Tabs()->setCurrentIndex(2);
                SaveScreenshot(sheet, "CInfiltrationPageNA");
            }
            // Cancelling leaves the basin as it was, so the next round starts from the same data.
            return IDCANCEL;
        });
        EXPECT_FALSE(m_Basin->EditData(nullptr));
        EXPECT_EQ(c.tabs, tabs);
    }
}

// ----- Edit Data

TEST_F(BasinWindows, CancelLeavesTheBasinByteIdentical)
{
    // The outlet invert is set, so the sheet shows what a run would take from the outgoing pipe
    // (slope 100 x 0.1 / 10 = 1 %); the basin itself must not change.
    m_Basin->m_OutletInvert = 9.5f;
    // Unlike the pipe's 1 %, so the slope shown in the sheet reveals whether it came from the pipe
    // or from the basin.
    m_Basin->m_OutletSlope = 3.0f;
    m_Basin->m_ConduitCount = 2;
    // Taken after the fields above are set; otherwise the test's own changes would look like
    // changes made by Edit Data.
    const std::vector<std::uint8_t> before = Bytes(*m_Basin);
    UndoRecorder undo;
    undo.m_History.m_ShapeList = &m_List;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    std::string shownSlope, shownInvert;
    m_Services.Dialogs().RegisterDialog("CDetentionBasinSheet", [&](CDialogData& data) {
        auto& d = static_cast<CDetentionBasinSheetData&>(data);
        // Read before the sheet is built, so these are the values Edit Data prepared and not
        // something a page has written.
        shownSlope = d.m_Slope;
        shownInvert = d.m_OutletInvert;
        CDetentionBasinSheet sheet(d);
        sheet.DataPage()->OnInitDialog();
        // A new name and a changed first row give Cancel something to discard.
        SetItemText(sheet.DataPage(), 176, "Renamed");
        SetRow(sheet.DataPage(), 0, "9.5", "150");
        sheet.reject();
        return IDCANCEL;
    });
    EXPECT_FALSE(m_Basin->EditData(nullptr));
    EXPECT_EQ("1", shownSlope);
    // The pipe's upstream invert 10 and not the basin's own 9.5.
    EXPECT_EQ("10", shownInvert);
    EXPECT_EQ(before, Bytes(*m_Basin));
    EXPECT_EQ(3.0f, m_Basin->m_OutletSlope);
    EXPECT_EQ(2, m_Basin->m_ConduitCount);
    // A cancelled edit must not leave an undo step behind.
    EXPECT_TRUE(undo.Kinds().empty());
    // undo is a local object, so the former access has to be back before the test ends, or the
    // installed pointer would outlive it.
    InstallPlanViewAccess(previous);
}

TEST_F(BasinWindows, OkAppliesThePagesThatChanged)
{
    UndoRecorder undo;
    undo.m_History.m_ShapeList = &m_List;
    CPlanViewAccess* previous = InstallPlanViewAccess(&undo);
    m_Services.Dialogs().RegisterDialog("CDetentionBasinSheet", [&](CDialogData& data) {
        CDetentionBasinSheet sheet(static_cast<CDetentionBasinSheetData&>(data));
        sheet.DataPage()->OnInitDialog();
        sheet.InitialLevelPage()->OnInitDialog();
        sheet.Infiltration()->OnInitDialog();
        SetItemText(sheet.DataPage(), 176, "Pond A");
        // Row 3 is the first free one after the three stored rows, so the table grows to four
        // levels.
        SetRow(sheet.DataPage(), 3, "13", "400");
        // Changing pages leaves the data page and so runs its checks; true means that the edits
        // above were accepted.
        EXPECT_TRUE(sheet.SetActivePage(sheet.InitialLevelPage()));
        Click(sheet.InitialLevelPage(), 240);
        SetItemText(sheet.InitialLevelPage(), 1547, "10.5");
        SetItemText(sheet.InitialLevelPage(), 106, "10.7");
        sheet.accept();
        // accept() can refuse and leave the sheet open, so the result is read back instead of
        // assuming OK.
        return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    EXPECT_TRUE(m_Basin->EditData(nullptr));
    EXPECT_EQ(0, m_Services.Messages().Count()) << m_Services.Messages().Last().text;
    EXPECT_EQ("Pond A", m_Basin->GetName());
    EXPECT_EQ((std::vector<float>{10.0f, 11.0f, 12.0f, 13.0f}), m_Basin->m_StorageLevels);
    EXPECT_EQ(400.0f, m_Basin->m_StorageValues[3]);
    // Mode 1 is the choice made by button 240. The two levels are stored as text, exactly as
    // typed.
    EXPECT_EQ(1, m_Basin->m_InitialLevelMode);
    EXPECT_EQ("10.5", m_Basin->m_MinorInitialLevel);
    EXPECT_EQ("10.7", m_Basin->m_MajorInitialLevel);
    // The grate mode 0 takes the first table level.
    EXPECT_EQ("10", m_Basin->m_GrateLevel);
    // One data-change step for the three pages.
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, undo.Kinds());
    InstallPlanViewAccess(previous);
}

TEST_F(BasinWindows, AnOutgoingLinkWithoutDataStopsTheEdit)
{
    m_Pipe->m_DataComplete = 0;
    EXPECT_FALSE(m_Basin->EditData(nullptr));
    EXPECT_EQ("Please specify data for the outgoing pipe before you do so for this basin.",
              m_Services.Messages().Last().text);
    // The refusal comes before the sheet is opened, not after it.
    EXPECT_TRUE(m_Services.Dialogs().DialogsRun().empty());
}

TEST_F(BasinWindows, PerimeterTableChecksReopenTheSheet)
{
    // Storage table 10 .. 12 with areas 100 .. 300; walls permeable.
    m_Basin->m_WallsPermeable = 1;
    // The lowest level 10.01 differs from the storage table's 10, which causes the first message.
    // The row at 12 is possible: 300 / 70 = 4.29 is below 1.05 x 4.89 = 5.13, the limit for a
    // circle of 300 m2.
    m_Basin->m_InfiltrationLevels = {10.01f, 12.0f};
    m_Basin->m_InfiltrationPerimeters = {40.0f, 70.0f};
    int shown = 0;
    m_Services.Dialogs().RegisterDialog("CDetentionBasinSheet", [&](CDialogData& data) {
        ++shown;
        if (shown == 1) return IDCANCEL;  // the stored tables disagree: shown again
        auto& d = static_cast<CDetentionBasinSheetData&>(data);
        CDetentionBasinSheet sheet(d);
        sheet.DataPage()->OnInitDialog();
        sheet.Infiltration()->OnInitDialog();
        EXPECT_TRUE(sheet.SetActivePage(sheet.Infiltration()));
        // Second showing: the floor lowered to 10 but a perimeter of 3 m at an area of 100 m2.
        // A circle of 100 m2: A / P = sqrt(400 / 3.14159) / 4 = 2.82; 1.05 x 2.82 = 2.96 < 100 / 3.
        // Third showing: 40 m (A / P = 2.5) is accepted.
        SetRow(sheet.Infiltration(), 0, "10", shown == 2 ? "3" : "40");
        sheet.accept();
        return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // One call runs all three showings: Edit Data repeats the sheet until the tables agree, and
    // returns only after the third is accepted.
    EXPECT_TRUE(m_Basin->EditData(nullptr));
    EXPECT_EQ(3, shown);
    const std::vector<std::string> texts = m_Services.Messages().Texts();
    // ASSERT stops the test here, because the lines below index both texts. Exactly two also means
    // that the third showing raised no message.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("ERROR: The lowest elevation in the perimeter table must match the lowest level in the surface area "
              "table (on separate pages of the property sheet).",
              texts[0]);
    EXPECT_EQ("ERROR: The perimeter at Elev 10 is too small compared to the area.  This is physically impossible.  "
              "Please fix this error.",
              texts[1]);
    // The 3 m refused in the second showing must not have reached the basin.
    EXPECT_EQ(40.0f, m_Basin->m_InfiltrationPerimeters[0]);
}

}  // namespace
