// The dialogs of pipes, channels and the pipe data base, run offscreen: boundary cases of their
// checks, their reactions, and a screenshot of each for a person to look at.

#include "app/ui/DialogExchange.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/ui/ChannelDlg.h"
#include "conveyance/ui/MultiChannelDlg.h"
#include "conveyance/ui/PipeDataBaseDlg.h"
#include "conveyance/ui/PipeDlg.h"
#include "conveyance/ui/RiverDlg.h"
#include "conveyance/ui/SurveyDataDlg.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// A dialog need not be shown first, since grab() renders the widget itself; adjustSize() comes
// before it so that the picture has the size the layout asks for. The result of save() is dropped,
// so an unwritable directory does not fail a test. Two calls with the same name leave only the
// later picture.
void Screenshot(QWidget& dialog, const std::string& name)
{
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Every test here works on program-wide state such as g_PipeTypeList, so the fixture empties that
// list before and after each test. Tests talk to the scripted services instead of a user: they
// queue answers, fill the clipboard, and read back the messages the dialogs issued.
class ConveyanceDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_PipeTypeList.RemoveAll();
    }
    void TearDown() override { g_PipeTypeList.RemoveAll(); }
    CScriptedServices m_Services;
    // Must stay declared after m_Services: members are built in order and destroyed in reverse, so
    // this one is built from a finished m_Services and is gone before it. Both exist before SetUp
    // runs.
    ScopedServices m_Use{m_Services.Services()};
};

// ----- Pipe data base editor

// The record dialogs are the real ones, filled by the test and accepted at once.
class PipeDataBaseEditorTest : public ConveyanceDialogsTest {
protected:
    void SetUp() override
    {
        // Googletest calls just the most derived SetUp, so without this call the project and the
        // pipe type list would carry over from the preceding test.
        ConveyanceDialogsTest::SetUp();
        // The handler captures this, not the filler, so it runs whatever m_TypeShown holds at the
        // moment the editor opens the record dialog. A test can therefore change the input between
        // two calls. accept() runs the dialog's own checks; if they refuse, result() is not
        // Accepted and the editor is told IDCANCEL, as if the user had given up.
        m_Services.Dialogs().RegisterDialog("CPipeTypeDlg", [this](CDialogData& data) {
            CPipeTypeDlg dialog(static_cast<CPipeTypeDlgData&>(data));
            m_TypeShown(dialog);
            dialog.accept();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        // One dialog class serves both names, told apart by its second constructor argument. The
        // flag is captured by value because the handlers run long after the loop variable has
        // gone.
        for (bool rectangular : {false, true}) {
            m_Services.Dialogs().RegisterDialog(rectangular ? "CRectPipeDataDlg" : "CPipeDataDlg",
                                                [this, rectangular](CDialogData& data) {
                                                    CPipeDataDlg dialog(static_cast<CPipeDataDlgData&>(data), rectangular);
                                                    m_SizeShown(dialog);
                                                    dialog.accept();
                                                    return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
                                                });
        }
    }
    // The filler has to be set before OnAddType, which opens the record dialog and returns only
    // after it has closed. The cover is typed in mm. The filler stays in place afterwards, so a
    // later opening of the type dialog repeats this input unless the test replaces it.
    void AddType(CPipeDataBaseDlg& editor, const char* name, const char* cover, bool rectangular)
    {
        m_TypeShown = [=](QDialog& d) {
            SetItemText(&d, 176, name);
            SetItemText(&d, 147, cover);
            // Controls carry their numeric id as object name, hence the lookup by text. Checking
            // one of the two buttons decides whether the type's sizes are circular or rectangular.
            d.findChild<QAbstractButton*>(rectangular ? "132" : "1327")->setChecked(true);
        };
        editor.OnAddType();
    }
    // Puts the same number into items 315 and 146. It suits a circular type only, because the
    // rectangular form of the dialog is filled through other items.
    void AddCircular(CPipeDataBaseDlg& editor, const char* nominal)
    {
        m_SizeShown = [=](QDialog& d) {
            SetItemText(&d, 315, nominal);
            SetItemText(&d, 146, nominal);
        };
        editor.OnAddSize();
    }
    // The empty defaults matter: calling a std::function without a target throws, so a record
    // dialog opened before a test sets its filler would end in an exception.
    std::function<void(QDialog&)> m_TypeShown = [](QDialog&) {};
    std::function<void(QDialog&)> m_SizeShown = [](QDialog&) {};
    CPipeDataBaseDlgData m_Data;
};

// Follows one value through both unit conversions: 600 typed in mm is stored as 0.6 m and shown as
// 600 again. Then it adds a duplicate and a box.
TEST_F(PipeDataBaseEditorTest, TypesAndSizesAreAddedWithTheirUnits)
{
    CPipeDataBaseDlg editor(m_Data);
    auto* cancel = editor.findChild<QPushButton*>("2");
    EXPECT_FALSE(cancel->isHidden());
    AddType(editor, "RCP", "600", false);
    ASSERT_EQ(1, g_PipeTypeList.GetTypeCount());
    EXPECT_FLOAT_EQ(0.6f, g_PipeTypeList.m_Types[0]->m_MinCover);   // 600 mm
    EXPECT_FLOAT_EQ(0.3f, g_PipeTypeList.m_Types[0]->m_k);          // the offered default
    // Cancel is offered only until the first addition; by then g_PipeTypeList itself has changed,
    // as the count above shows, although the editor is still open.
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_EQ(1, m_Data.m_Changed);

    // Its properties show the cover in mm again.
    std::string coverShown;
    // This filler holds a reference to the local coverShown, so it must not be run after the test
    // ends. The AddType call further down replaces it.
    m_TypeShown = [&](QDialog& d) { coverShown = GetItemText(&d, 147); };
    editor.OnTypeProperties();
    EXPECT_EQ("600", coverShown);

    // The same nominal size twice: refused with the size in the message, one size kept.
    AddCircular(editor, "375");
    AddCircular(editor, "375");
    EXPECT_EQ(1, g_PipeTypeList.m_Types[0]->GetSizeCount());
    EXPECT_EQ("The data base already contains a 375 pipe.  You cannot add another.", m_Services.Messages().Last().text);

    // A box of 1200 mm by 600 mm is listed in mm.
    AddType(editor, "Box", "450", true);
    m_SizeShown = [](QDialog& d) {
        SetItemText(&d, 179, "1200");
        SetItemText(&d, 106, "600");
        SetItemText(&d, 147, "100");
    };
    editor.OnAddSize();
    auto* sizes = editor.findChild<QListWidget*>("289");
    // Two sizes exist by now, the 375 of RCP and this box. A count of 1 shows that the list holds
    // the sizes of the current type alone, and that adding Box made it current.
    ASSERT_EQ(1, sizes->count());
    EXPECT_EQ("1200 x 600", sizes->item(0)->text().toStdString());
    EXPECT_EQ("Width x Height (mm)", GetItemText(&editor, 1328));
    Screenshot(editor, "CPipeDataBaseDlg");
}

TEST_F(PipeDataBaseEditorTest, RemovingIsRefusedWhileTheNetworkHasPipes)
{
    // Set before the editor is built, so the test holds whether the editor reads the flag at
    // construction or at the moment of removal.
    m_Data.m_NetworkHasPipes = 1;
    CPipeDataBaseDlg editor(m_Data);
    AddType(editor, "RCP", "600", false);
    AddCircular(editor, "300");
    // Selects the size, so that the refusal below comes from the pipes in the network and not from
    // an empty selection.
    editor.findChild<QListWidget*>("289")->setCurrentRow(0);
    editor.OnRemoveSize();
    editor.OnRemoveType();
    const auto texts = m_Services.Messages().Texts();
    // Exactly two messages means that each removal was refused outright, with no confirmation
    // question before it.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("You can only remove pipes from the data base if the current file contains no pipes.  You cannot do so "
              "in this file.",
              texts[0]);
    EXPECT_EQ("You can only remove pipe types from the data base if the current file contains no pipes.  You cannot "
              "do so in this file.",
              texts[1]);
    EXPECT_EQ(1, g_PipeTypeList.GetTypeCount());
    EXPECT_EQ(1, g_PipeTypeList.m_Types[0]->GetSizeCount());
}

TEST_F(PipeDataBaseEditorTest, RemovingTheLastTypeEmptiesBothLists)
{
    CPipeDataBaseDlg editor(m_Data);
    AddType(editor, "RCP", "600", false);
    // The answer is queued first because OnRemoveType asks its question and acts on the reply
    // within the same call.
    m_Services.Messages().QueueAnswer(IDYES);
    editor.OnRemoveType();
    EXPECT_EQ(0, g_PipeTypeList.GetTypeCount());
    EXPECT_EQ(0, editor.findChild<QListWidget*>("288")->count());
    EXPECT_EQ(0, editor.findChild<QListWidget*>("289")->count());
    // With no type left to decide the heading, the label reads as the inch form, not the mm form
    // seen while a type is current.
    EXPECT_EQ("Nom. Diameter (in)", GetItemText(&editor, 1328));
}

// Boundary cases of the circular size dialog; the nominal diameter is 375 throughout.
TEST_F(ConveyanceDialogsTest, CircularSizeChecks)
{
    // Rows pair a value on a limit with one just past it: a wall of 400 passes and 401 does not, a
    // slope of 2 passes and 2.1 does not. Wall, trench and slope may be left empty, the nominal
    // size may not. "37.5" is refused as no number at all, so the nominal size has to be whole.
    const struct {
        const char* nominal;
        const char* wall;
        const char* trench;
        const char* slope;
        bool accepted;
        const char* message;
    } cases[] = {
        {"375", "", "", "", true, ""},
        {"", "", "", "", false, "Enter a number"},
        {"37.5", "", "", "", false, "Enter a number"},
        {"5001", "", "", "", false, "Enter a number between 5 and 5000"},
        {"375", "400", "", "", true, ""},
        {"375", "401", "", "", false, "Enter a number between 0 and 400"},
        {"375", "", "475", "", true, ""},
        {"375", "", "400", "", false, "Enter a number between 475 and 2375"},   // 375 + 100, 375 + 2000
        {"375", "", "2375", "", true, ""},
        {"375", "", "", "2", true, ""},
        {"375", "", "", "2.1", false, "Enter a number between 0.1 and 2"},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        // A new dialog per row, since a QDialog starts with result() at Rejected; a reused one
        // could still show Accepted from an earlier row.
        CPipeDataDlgData data;
        CPipeDataDlg dialog(data, false);
        SetItemText(&dialog, 315, c.nominal);
        // Differs from the nominal 375 on purpose of the limits: the trench range of 475 to 2375
        // is 375 plus 100 and 375 plus 2000. Based on 360 it would start at 460.
        SetItemText(&dialog, 146, "360");
        SetItemText(&dialog, 147, c.wall);
        SetItemText(&dialog, 149, c.trench);
        SetItemText(&dialog, 148, c.slope);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.nominal << " " << c.wall << " " << c.trench;
        // For accepted rows the expected text is empty, which also proves that no message
        // appeared, because the messages were cleared at the top of the loop.
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.nominal << " " << c.trench;
    }
    // A trench more than 2000 mm wider than the pipe is questioned: Yes goes back to the dialog.
    CPipeDataDlgData data;
    CPipeDataDlg dialog(data, false);
    SetItemText(&dialog, 315, "375");
    SetItemText(&dialog, 146, "360");
    // 2400 is 25 above the upper limit of 2375. Unlike a trench that is too narrow, it can be kept
    // after a question.
    SetItemText(&dialog, 149, "2400");
    m_Services.Messages().QueueAnswer(IDYES);
    dialog.accept();
    EXPECT_NE(QDialog::Accepted, dialog.result());
    EXPECT_EQ("This trench width looks very large.  Do you want to change it?", m_Services.Messages().Last().text);
    // The same dialog is accepted again with its text untouched; the question returns, and No lets
    // the width through.
    m_Services.Messages().QueueAnswer(IDNO);
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ("2400", data.m_TrenchWidth);
    Screenshot(dialog, "CPipeDataDlg");
}

// ----- Prismatic channel dialog

TEST_F(ConveyanceDialogsTest, PrismaticChannelChecks)
{
    // The third column is the friction mode, which decides the range of item 140: 0.01 to 0.15 in
    // mode 1, 5 to 100 in mode 2, and 0.001 to 500 in mode 0. So "5" is valid in mode 2, while in
    // mode 1 it would be refused.
    const struct {
        int id;
        const char* value;
        int mode;
        const char* message;
    } cases[] = {
        {181, "0", 1, ""},       {181, "99", 1, ""},      {181, "99.5", 1, "Enter a number between 0 and 99"},
        {181, "", 1, "Enter a number"}, {180, "0.1", 1, ""}, {180, "0.09", 1, "Enter a number between 0.1 and 99"},
        {179, "999", 1, ""},     {179, "1000", 1, "Enter a number between 0 and 999"},
        {140, "0.15", 1, ""},    {140, "0.151", 1, "Enter a number between 0.01 and 0.15"},
        {140, "5", 2, ""},       {140, "4.9", 2, "Enter a number between 5 and 100"},
        {140, "500", 0, ""},     {140, "501", 0, "Enter a number between 0.001 and 500"},
        {137, "-100", 1, ""},    {137, "-100.5", 1, "Enter a number between -100 and 10000"},
        {138, "10001", 1, "Enter a number between -100 and 10000"},
    };
    for (const auto& c : cases) {
        g_ChannelFrictionMode = c.mode;
        m_Services.Messages().Clear();
        CChannelDlgData data;
        data.m_LeftSlope = data.m_RightSlope = "2";
        data.m_Depth = "1";
        data.m_BaseWidth = "3";
        // The starting values must all be valid, so that only the item under test can cause a
        // refusal. The roughness therefore follows the mode: 50 fits mode 2, and 0.03 fits both
        // others.
        data.m_Roughness = c.mode == 2 ? "50" : "0.03";
        data.m_Length = "100";
        data.m_UpstreamInvert = "10";
        data.m_DownstreamInvert = "9";
        CChannelDlg dialog(data);
        SetItemText(&dialog, c.id, c.value);
        dialog.accept();
        const bool accepted = std::string(c.message).empty();
        EXPECT_EQ(accepted, dialog.result() == QDialog::Accepted) << c.id << " " << c.value;
        // (An accepted changed invert may draw the slope question, answered Yes.)
        if (!accepted) {
            EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.id << " " << c.value;
        }
    }
    // The mode is a global that outlives this test. The loop leaves it at the last row's value, so
    // it is put back to 1.
    g_ChannelFrictionMode = 1;
}

// Length, two inverts and slope depend on each other. Leaving a field works out a missing value,
// but with all of them given nothing is overwritten until OK, where a conflict is put to the user.
TEST_F(ConveyanceDialogsTest, ChannelLevelsAndSlope)
{
    CChannelDlgData data;
    CChannelDlg dialog(data);
    EXPECT_TRUE(dialog.findChild<QWidget*>("1249")->isHidden());   // not roofed: no check box
    SetItemText(&dialog, 136, "50");
    SetItemText(&dialog, 137, "10.5");
    SetItemText(&dialog, 144, "1.5%");
    dialog.OnKillFocusSlope();
    // 10.5 - 50 × 1.5 / 100 = 9.75.
    EXPECT_EQ("9.750", GetItemText(&dialog, 138));
    // All three given: leaving an invert changes nothing.
    SetItemText(&dialog, 138, "9");
    dialog.OnKillFocusUpstreamLevel();
    EXPECT_EQ("1.5%", GetItemText(&dialog, 144));
    // On OK the levels' slope, 3 %, differs from 1.5 %: No keeps the dialog open.
    for (int id : {181, 182, 180, 179}) SetItemText(&dialog, id, "1");
    SetItemText(&dialog, 140, "0.03");
    m_Services.Messages().QueueAnswer(IDNO);
    dialog.accept();
    EXPECT_NE(QDialog::Accepted, dialog.result());
    EXPECT_EQ("The upstream and downstream levels are not consistent with the slope.  The slope will be changed. Is "
              "this OK?",
              m_Services.Messages().Last().text);
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
    Screenshot(dialog, "CChannelDlg");
}

TEST_F(ConveyanceDialogsTest, CircularChannelChecksDiameterAndN)
{
    const struct {
        const char* diameter;
        const char* n;
        const char* message;
    } cases[] = {{"100", "0.01", ""}, {"99", "0.013", "Enter a number between 100 and 15000"},
                 {"15000", "0.15", ""}, {"900", "", "Enter a number"}, {"900", "0.16", "Enter a number between 0.01 and 0.15"}};
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        // The values go in through the data and not through the controls, so this also covers the
        // transfer from the data into the dialog's items at construction.
        CCircChannelDlgData data;
        data.m_Diameter = c.diameter;
        data.m_ManningN = c.n;
        CCircChannelDlg dialog(data);
        dialog.accept();
        EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.diameter << " " << c.n;
        // Both accepted rows write the same file name, so the picture left is that of the 15000
        // diameter.
        if (c.message[0] == 0) Screenshot(dialog, "CCircChannelDlg");
    }
}

// ----- Multiple channel dialog

TEST_F(ConveyanceDialogsTest, MultiChannelDisplayFollowsTheMembers)
{
    // The data holds plain pointers to these nodes, so they are declared ahead of it and outlive
    // the dialog.
    Node up, down;
    up.m_Name = "N1";
    down.m_Name = "N2";
    CMultiChannelDlgData data;
    data.m_UpstreamNode = &up;
    data.m_DownstreamNode = &down;
    // Stands in for the channel dialog: it reports a change and OK without opening a window, so
    // adding a member always succeeds and the test sees only the display of the multiple channel
    // dialog.
    m_Services.Dialogs().RegisterDialog("CChannelDlg", [](CDialogData& d) {
        static_cast<CChannelDlgData&>(d).m_Changed = 1;
        return IDOK;
    });
    CMultiChannelDlg dialog(data);
    EXPECT_EQ("Multi channel from N1 to N2", dialog.windowTitle().toStdString());
    // Without members, the position text and item 1255 are hidden, while 1252 and 1251 stay
    // visible but disabled.
    EXPECT_TRUE(dialog.findChild<QWidget*>("1030")->isHidden());
    EXPECT_TRUE(dialog.findChild<QWidget*>("1255")->isHidden());
    EXPECT_FALSE(dialog.findChild<QWidget*>("1252")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>("1251")->isEnabled());
    dialog.OnAddPrismaticChannel();
    EXPECT_EQ("Channel 1 of 1 (prismatic)", GetItemText(&dialog, 1030));
    // Item 2 is disabled once a member has been added; in the pipe data base editor the button
    // with this id is hidden instead.
    EXPECT_FALSE(dialog.findChild<QWidget*>("2")->isEnabled());
    dialog.OnAddPrismaticChannel();
    // The second channel is current after it is added, so one step back reaches the first.
    dialog.OnScroll(-1);
    dialog.OnScroll(-1);   // at the first: nothing
    EXPECT_EQ("Channel 1 of 2 (prismatic)", GetItemText(&dialog, 1030));
    m_Services.Messages().QueueAnswer(IDYES);
    dialog.OnDeleteChannel();
    EXPECT_EQ("Are you sure you want to delete this channel (1 of 2)?", m_Services.Messages().Last().text);
    EXPECT_EQ("Channel 1 of 1 (prismatic)", GetItemText(&dialog, 1030));
    Screenshot(dialog, "CMultiChannelDlg");
}

// ----- Survey data dialog

TEST_F(ConveyanceDialogsTest, SurveyChainagesMustLieBetweenTheEnds)
{
    // Set before the dialogs are built, to match the ends used below: 100 upstream rising to 150
    // downstream.
    g_ChainageDownstream = 1;
    const struct {
        const char* chainage;
        bool accepted;
    } cases[] = {{"150.0005", true}, {"150.002", false}, {"99.9995", true}, {"99.998", false}};
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        CSurveyDataDlgData data;
        data.m_UpstreamChainage = 100.0f;
        data.m_DownstreamChainage = 150.0f;
        data.m_GroundChainages = {c.chainage};
        data.m_GroundLevels = {"12.000"};
        data.m_GroundCount = 1;
        CSurveyDataDlg dialog(data);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.chainage;
        if (!c.accepted) {
            EXPECT_EQ("ERROR: Chainages must be between the U/S and D/S node chainages", m_Services.Messages().Last().text);
        }
    }
}

TEST_F(ConveyanceDialogsTest, SurveyPasteFillsGroundRowsAndKeepsMoreThan99Points)
{
    CSurveyDataDlgData data;
    data.m_UpstreamChainage = 0.0f;
    data.m_DownstreamChainage = 200.0f;
    // Chainages 0 to 119 lie within the ends 0 and 200, so the accept further down is not stopped
    // by the range check.
    for (int i = 0; i < 120; ++i) {
        data.m_GroundChainages.push_back(std::to_string(i));
        data.m_GroundLevels.push_back("10");
    }
    data.m_GroundCount = 120;
    CSurveyDataDlg dialog(data);
    m_Services.Clipboard().Put(std::string("5\t11.5\r\n7\t11.25\r\n"));
    dialog.OnPasteData();
    // Checked before accept() because the paste itself marks the data as changed.
    EXPECT_EQ(1, data.m_Changed);
    // The two pasted rows land on top of the first rows, replacing what was there: 203 shows the
    // first chainage and 216 the second level. Nothing is appended, so the count stays at 120.
    EXPECT_EQ("5", GetItemText(&dialog, 203));
    EXPECT_EQ("11.25", GetItemText(&dialog, 216));
    dialog.accept();
    ASSERT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(120, data.m_GroundCount);   // every point kept, none cut at 99
    Screenshot(dialog, "CSurveyDataDlg");

    // An empty clipboard, as opposed to unreadable text; the paste answers with an error message.
    m_Services.Clipboard().Put(std::nullopt);
    dialog.OnPasteData();
    EXPECT_EQ("Error", m_Services.Messages().Last().caption);
}

// ----- Irregular channel dialog

class RiverDlgTest : public ConveyanceDialogsTest {
protected:
    // Builds a channel with one section whose points pair x[i] with rl[i], so both lists need the
    // same length. The remaining fields are filled with plausible values, leaving the points as
    // the only cause of a refusal.
    CRiverDlgData Data(std::vector<float> x, std::vector<float> rl)
    {
        CRiverDlgData data;
        data.m_Name = "Crk1";
        data.m_Length = "100";
        data.m_UpstreamInvert = "10";
        data.m_DownstreamInvert = "9";
        auto section = std::make_unique<CCrossSection>();
        section->m_MainN = "0.035";
        section->SetPoints(x, rl);
        data.m_Sections.push_back(std::move(section));
        return data;
    }
};

TEST_F(RiverDlgTest, SaveAndCloseChecksThePoints)
{
    // Each row passes the checks that the rows above it fail. Levels 8 and 8 fail as not falling;
    // 8.0005 and 8 do fall, but by only 0.0005, which counts as the same level. The last valid row
    // drops from 10 to 8 and rises to 10.
    const struct {
        std::vector<float> x, rl;
        const char* message;
    } cases[] = {
        {{0, 5}, {10, 8}, "Please enter more cross section data, or click Cancel to exit."},
        {{0, 5, 10}, {8, 8, 10}, "This cross section is not acceptable.  The first point must be higher than the second point.  Please change it."},
        {{0, 5, 10}, {8.0005f, 8, 10}, "Please specify different levels for the leftmost two coordinates."},
        {{0, 5, 10}, {10, 8, 8}, "This cross section is not acceptable.  The second last point must be lower than the last point.  Please change it."},
        {{0, 5, 10}, {10, 8, 10}, ""},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        CRiverDlgData data = Data(c.x, c.rl);
        CRiverDlg dialog(data);
        dialog.accept();
        EXPECT_EQ(c.message, m_Services.Messages().Last().text);
        EXPECT_EQ(c.message[0] == 0, dialog.result() == QDialog::Accepted);
    }
}

TEST_F(RiverDlgTest, PasteTakesEveryLineUpTo99)
{
    CRiverDlgData data = Data({0, 5, 10}, {10, 8, 10});
    CRiverDlg dialog(data);
    // Two lines are too few.
    m_Services.Clipboard().Put(std::string("0\t10\r\n5\t8\r\n"));
    // A refused paste is followed by another on the same dialog, so the refusal must leave it
    // usable.
    dialog.OnPasteSection();
    EXPECT_EQ("At least 3 points of data are required to define the cross section.", m_Services.Messages().Last().text);
    // Three lines each ended by a line end, as a spreadsheet copies them: all three are taken.
    m_Services.Clipboard().Put(std::string("0\t10\r\n5\t8\r\n10\t9.5\r\n"));
    dialog.OnPasteSection();
    // The line end after the third line must not count as a fourth, empty point.
    EXPECT_EQ(3, data.m_Sections[0]->GetPointCount());
    EXPECT_FLOAT_EQ(9.5f, data.m_Sections[0]->m_UserRL[2]);
    // 150 lines fill the 99 rows.
    std::string text;
    // The lines past the 99th are dropped without the whole paste being refused.
    for (int i = 0; i < 150; ++i) text += std::to_string(i) + "\t" + (i == 0 || i == 149 ? "10" : "8") + "\r\n";
    dialog.OnPasteSection();
    m_Services.Clipboard().Put(text);
    dialog.OnPasteSection();
    EXPECT_EQ(99, data.m_Sections[0]->GetPointCount());
    Screenshot(dialog, "CRiverDlg");
}

// ----- Pipe dialog

// The data base's one pipe type of the pipe dialog tests: "RCP" with the one size "375" (375 mm).
void AddRcp375PipeType()
{
    auto type = std::make_unique<CPipeType>();
    type->m_Name = "RCP";
    auto size = std::make_unique<CPipeSize>();
    size->m_NominalSize = "375";
    size->m_InternalDiameter = 375.0f;
    type->AppendSize(size);
    // The size has to be appended before this line, because the move leaves type empty. From here
    // on the list owns the type, and the fixture's RemoveAll ends its life.
    g_PipeTypeList.AppendType(std::move(type));
}

TEST_F(ConveyanceDialogsTest, PipeDialogWarnsOnceOfADateLikeName)
{
    // Needed before the dialog is built: the type and size indexes of 0 set below refer to entries
    // of g_PipeTypeList.
    AddRcp375PipeType();
    CPipe pipe(false);
    CPipeDlgData data;
    // A plain pointer to a local that outlives the dialog, whereas the working pipe is owned by
    // the data.
    data.m_Pipe = &pipe;
    data.m_Working = std::make_unique<CPipe>(false);
    data.m_TypeIndex = 0;
    data.m_SizeIndex = 0;
    data.m_Name = "12/3";
    data.m_Length = "50";
    data.m_UpstreamInvert = "10.5";
    CPipeDlg dialog(data);
    // No nodes were given in the data, so both names appear as question marks.
    EXPECT_EQ("Pipe from ???? to ????", dialog.windowTitle().toStdString());
    // Leaving the slope fills the downstream invert: 10.5 - 50 × 1 / 100 = 10.
    SetItemText(&dialog, 144, "1%");
    dialog.OnKillFocusSlope();
    EXPECT_EQ("10.000", GetItemText(&dialog, 138));
    dialog.accept();
    EXPECT_NE(QDialog::Accepted, dialog.result());
    // A position of 0 means that the message begins with this sentence; whatever follows it is not
    // compared.
    EXPECT_EQ(0u, m_Services.Messages().Last().text.find("This name looks too much like a date."));
    // Nothing was edited in between, so the dialog has to remember that it already gave the
    // warning and let the name pass the second time.
    dialog.accept();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_Changed);
    EXPECT_EQ("10.000", data.m_DownstreamInvert);
    Screenshot(dialog, "CPipeDlg");
}

// A pipe typed with the keyboard: "1O.0" (letter O) as the downstream invert and "3x" barrels are
// refused whole, with the dialog left open, instead of being read as 1 and 3.
TEST_F(ConveyanceDialogsTest, PipeDialogRefusesTextThatIsNotANumber)
{
    AddRcp375PipeType();
    // The last row types a valid number by the same route, which shows that the refusals come from
    // the text and not from the way it was entered.
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {138, "1O.0", "Please enter a number."},
        {147, "3x", "Please enter a number."},
        {148, "0.5a", "Please enter a number."},
        {136, "50m", "Please enter a number."},
        {138, "10.0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_Services.Messages().Clear();
        CPipe pipe(false);
        CPipeDlgData data;
        data.m_Pipe = &pipe;
        data.m_Working = std::make_unique<CPipe>(false);
        data.m_TypeIndex = 0;
        data.m_SizeIndex = 0;
        data.m_Name = "P1";
        data.m_Length = "50";
        data.m_Status = CPipe::kStatusNewFixed;
        data.m_UpstreamInvert = "10.5";
        // Already "10.0", so the last row also shows that TypeIntoItem replaces the old text;
        // added to it, the result would not be a number.
        data.m_DownstreamInvert = "10.0";
        CPipeDlg dialog(data);
        // The dialog is really shown here because the test sends keyboard and mouse input to it
        // and later asks which widgets are visible.
        dialog.show();
        TypeIntoItem(&dialog, c.id, c.typed);
        // Clicks the button with id 1 instead of calling accept(), so the whole route from typed
        // text through the button to the checks is tested.
        MouseClickItem(&dialog, 1);
        if (*c.message) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(QDialog::Accepted, dialog.result());
            EXPECT_EQ(c.message, m_Services.Messages().Last().text);
            // After a refusal the faulty item should have the focus, ready for correction. An item
            // that is not visible cannot take it, so the check is limited to visible ones.
            if (DialogItem(&dialog, c.id)->isVisible()) {
                EXPECT_EQ(DialogItem(&dialog, c.id), dialog.focusWidget());
            }
        } else {
            EXPECT_EQ(QDialog::Accepted, dialog.result()) << m_Services.Messages().Last().text;
            // The text is stored as typed; an invert worked out from the slope would have three
            // decimals, "10.000".
            EXPECT_EQ("10.0", data.m_DownstreamInvert);
        }
    }
}

} // namespace
