/*
 * Tests the editing of a plain node and of an outlet through their dialogs, from the typed text to
 * the node's data, the messages shown and the recorded undo steps. Some tests drive a dialog
 * object directly on its own data; others go through EditData, with a handler registered under the
 * dialog's name standing in for the user. Answers to questions are queued before the action that
 * asks them. The fixture puts one node and one pit into the global network, and MakeOutlet turns
 * that node into an outlet with storms.
 */
#include "model/ui/NodeDlg.h"
#include "model/ui/OutletNodeDlg.h"

#include "analysis/Globals.h"
#include "app/UndoHistory.h"
#include "app/ui/DialogExchange.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Pit.h"
#include "support/DialogTestHelpers.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Sizes the dialog to its contents before drawing it, because the tests that call this never show
// it and so nothing else has laid it out. The picture goes into the test output folder under the
// given name; no test depends on it.
void SaveScreenshot(QWidget& dialog, const char* name)
{
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Sets up a network with the names J1 and Pit7, which the checks for names already in use rely on.
// Both elements are handed to g_ShapeList, so the fixture keeps only plain pointers and does not
// delete them.
class NodeDialogs : public RecordedNetworkTest {
protected:
    NodeDialogs()
    {
        m_Node = new Node();
        m_Node->SetName("J1");
        m_Node->m_SurfaceLevelText = "12.5";
        g_ShapeList->AddShape(m_Node);
        m_Pit = new CPit();
        m_Pit->SetName("Pit7");
        g_ShapeList->AddShape(m_Pit);
        // Registers the real dialogs. A test that needs a scripted user registers its own handler
        // under the same name afterwards, and EditData then reaches that one.
        RegisterNodeDialogs();
    }
    ~NodeDialogs() override
    {
        // The node may hold a pointer to m_Link, which is a member of this fixture and not an
        // element of the list. It is taken out here, while m_Link still exists and before the
        // network is torn down.
        m_Node->m_IncomingLinks.RemoveAll();
    }

    // Makes m_Node an outlet of three storms: ARIs 10, 10 and 100.
    void MakeOutlet()
    {
        // An incoming link with none going out is what makes the node an outlet. The link is only
        // put into the node's list; it does not join the network.
        m_Link.m_Kind = kKindPipe;
        m_Node->m_IncomingLinks.AddTail(&m_Link);
        g_EnsembleMode = 0;  // individual storms: the ARI groups
        g_StormList.DeleteAllAndClear();
        // Two storms share an ARI and one stands alone, so a test can tell a level set for the
        // whole group from one set for a single storm or for all storms.
        const char* aris[] = {"10", "10", "100"};
        for (int i = 0; i < 3; ++i) {
            auto* storm = new CStorm(30.0f, 5.0f);
            storm->m_Name = "Storm " + std::to_string(i + 1);
            storm->m_Ari = aris[i];
            g_StormList.AddTail(storm);
            // The levels run parallel to the storm list, one for each storm in the same order. The
            // value -999 stands for free discharge, that is, no level set.
            m_Node->m_OutletLevels.AddTail(new float(-999.0f));
        }
    }
    // Gives the node's level for storm i, counted from 0. GetNext returns the current entry and
    // steps on, so i = 2 takes three calls. The index must be below the number of levels, as
    // nothing here checks it.
    float Level(int i)
    {
        POSITION pos = m_Node->m_OutletLevels.GetHeadPosition();
        float* level = nullptr;
        for (int k = 0; k <= i; ++k) level = m_Node->m_OutletLevels.GetNext(pos);
        return *level;
    }

    Node* m_Node = nullptr;
    CPit* m_Pit = nullptr;
    CConveyance m_Link;
};

TEST_F(NodeDialogs, NameChecksOfTheNodeDialog)
{
    // Kept apart from the text in the outlet test, since the two dialogs' warnings are not the
    // same letter for letter and each is compared as a whole.
    const std::string warning =
        "This name looks too much like a date.  This naming system is likely to cause problems when you copy data to "
        "Exel.  We recommend you use a different naming convention (eg use a letter in the name or use backslashes "
        "instead of forward slashes).";
    const struct {
        const char* name;
        int presses;                 // OK pressed this often
        bool accepted;
        const char* lastMessage;     // "" none
    } cases[] = {
        {"J2", 1, true, ""},
        {"12/5", 1, false, warning.c_str()},
        {"12/5", 2, true, warning.c_str()},  // the second OK goes on
        {"", 1, false, "Please enter the node name"},
        {"PIT7", 1, false, "PIT7 is already used.  Please specify a different node name."},
        {"j1", 1, true, ""},                 // its own name in other letters
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        CNodeDlgData data;
        data.m_Node = m_Node;
        data.m_Name = "J1";
        CNodeDlg dialog(data);
        // Fills the controls from the data, so it has to run before the name is typed; afterwards
        // it would overwrite the typed name. Each row makes a new dialog, so a date warning
        // already given in one row does not count in the next.
        dialog.OnInitDialog();
        SetItemText(&dialog, 143, c.name);
        // A name like a date is refused at the first OK and taken at the second. PIT7 is refused
        // although the pit is called Pit7, so case does not matter there, while j1 passes because
        // the node does not clash with itself.
        for (int i = 0; i < c.presses; ++i) dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.name;
        // In the row with two presses the warning of the first is still the last message, so an
        // accepted row can expect a text too. After Clear and no new message the text is empty.
        EXPECT_EQ(c.lastMessage, m_Services.Messages().Last().text) << c.name;
        if (c.accepted) {
            EXPECT_EQ(c.name, data.m_Name);
        }
    }
}

// The surface level typed with the keyboard: a number from -999 to 20000, or nothing, as the pit and
// outlet dialogs take it. A refusal keeps the dialog open with the program's message.
TEST_F(NodeDialogs, TheSurfaceLevelIsANumberInTheLevelRangeOrNothing)
{
    const struct {
        const char* typed;
        const char* message;  // "" accepted
    } cases[] = {
        {"abc", "Please enter a number."},
        {"1O.0", "Please enter a number."},
        {"12.5m", "Please enter a number."},
        {"99999", "Enter a number between -999.0 and 20000"},
        {"-5000", "Enter a number between -999.0 and 20000"},
        {"20000", ""},
        {"-999", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_Services.Messages().Clear();
        // An accepted row leaves its own text in the node, so the start value is put back each
        // time. It also differs from each typed text, which makes every accepted row a real
        // change.
        m_Node->m_SurfaceLevelText = "12.5";
        // Set up before EditData is called, because that call returns only when the dialog has
        // closed. The handler does the typing and clicking while it is open.
        WhenModalOpens([&c, this](QDialog* dialog) {
            dialog->show();
            TypeIntoItem(dialog, 102, c.typed);
            MouseClickItem(dialog, 1);
            // A refused value leaves the dialog open, so the handler has to press Cancel, item 2;
            // without that EditData would not return. An accepted value has already closed it
            // through OK, item 1.
            if (*c.message) {
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(c.message, m_Services.Messages().Last().text);
                MouseClickItem(dialog, 2);
            }
        });
        const bool changed = m_Node->EditData(nullptr);
        // The text is stored as typed and not as a formatted number: "20000" stays "20000", and an
        // empty field clears the level. After a refusal and Cancel the node still has 12.5.
        EXPECT_EQ(*c.message ? std::string("12.5") : std::string(c.typed), m_Node->m_SurfaceLevelText);
        EXPECT_EQ(!*c.message, changed);
    }
}

TEST_F(NodeDialogs, OkWithoutAChangeRecordsNothing)
{
    m_Services.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData&) { return IDOK; });
    EXPECT_FALSE(m_Node->EditData(nullptr));
    EXPECT_TRUE(m_Undo.Kinds().empty());
}

TEST_F(NodeDialogs, ChangingOnlyTheHydrographRecordsAStepFirst)
{
    // Stands in for the hydrograph dialog, which opens from within the node dialog, and only
    // reports a change. That alone has to count as an edit of the node.
    m_Services.Dialogs().RegisterDialog("CPitHydrographDlg", [](CDialogData& data) {
        static_cast<CPitHydrographData&>(data).m_Changed = 1;
        return IDOK;
    });
    m_Services.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData& data) {
        CNodeDlg dialog(static_cast<CNodeDlgData&>(data));
        dialog.OnInitDialog();
        dialog.OnInflowHydrograph();
        EXPECT_FALSE(DialogItem(&dialog, 2)->isEnabled());  // Cancel is off once the node changed
        SetItemText(&dialog, 143, "J9");
        dialog.accept();
        return IDOK;
    });
    // The hydrograph and the new name end up in one undo step, not two. Undoing it brings back J1,
    // which shows that the step was recorded before the name was written.
    EXPECT_TRUE(m_Node->EditData(nullptr));
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, m_Undo.Kinds());
    EXPECT_EQ("J9", m_Node->m_Name);
    m_Undo.m_History.Undo();  // the step holds the node as it was before the change
    EXPECT_EQ("J1", m_Node->m_Name);
}

TEST_F(NodeDialogs, BaseFlowFromItsDialog)
{
    m_Services.Dialogs().RegisterDialog("CPitBaseFlowDlg", [](CDialogData& data) {
        auto& baseFlow = static_cast<CPitBaseFlowData&>(data);
        EXPECT_EQ(0, baseFlow.m_IsPit);  // the plain node's form
        baseFlow.m_BaseFlow = 0.25f;
        baseFlow.m_Changed = 1;
        return IDOK;
    });
    CNodeDlgData data;
    data.m_Node = m_Node;
    data.m_Name = "J1";
    CNodeDlg dialog(data);
    dialog.OnInitDialog();
    // The value goes into the dialog's data together with the mark for a change. The dialog is
    // driven directly here, without EditData.
    dialog.OnBaseflow();
    EXPECT_FLOAT_EQ(0.25f, data.m_BaseFlow);
    EXPECT_EQ(1, data.m_DataChanged);
    SaveScreenshot(dialog, "CNodeDlg");
}

TEST_F(NodeDialogs, NoDefaultModelRefuses)
{
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_FALSE(m_Node->EditData(nullptr));
    EXPECT_EQ("Please select the default hydrological model under the Project / Hydrological Models menu item, then try "
              "again.",
              m_Services.Messages().Last().text);
}

TEST_F(NodeDialogs, AnOutletWithoutStormsRefuses)
{
    // The link makes the node an outlet; without it EditData would treat it as a plain node, for
    // which the storms are not asked about.
    m_Link.m_Kind = kKindPipe;
    m_Node->m_IncomingLinks.AddTail(&m_Link);
    g_StormList.DeleteAllAndClear();
    EXPECT_FALSE(m_Node->EditData(nullptr));
    EXPECT_EQ("Please enter rainfall data and select storms before editing data for this node.",
              m_Services.Messages().Last().text);
}

TEST_F(NodeDialogs, CancelLeavesTheNetworkByteIdentical)
{
    MakeOutlet();
    // Taken after MakeOutlet, which itself changes the node, so that the comparison covers only
    // what the dialog did.
    const auto before = NetworkBytes();
    m_Services.Dialogs().RegisterDialog("COutletNodeDlg", [](CDialogData& data) {
        COutletNodeDlg dialog(static_cast<COutletNodeDlgData&>(data));
        dialog.OnInitDialog();
        SetItemText(&dialog, 143, "Renamed");
        qobject_cast<QAbstractButton*>(DialogItem(&dialog, 132))->click();
        SetItemText(&dialog, 1046, "4.5");
        dialog.OnVScroll(1);
        dialog.reject();
        return IDCANCEL;
    });
    // Scrolling away from the first storm asks whether its level should go to all storms of that
    // ARI. Answering yes makes the dialog change several levels before the cancel, and none of
    // them may reach the node.
    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_FALSE(m_Node->EditData(nullptr));
    EXPECT_EQ(before, NetworkBytes());
    EXPECT_TRUE(m_Undo.Kinds().empty());
}

TEST_F(NodeDialogs, ALevelOfferedToTheStormsOfItsAriAnsweredNo)
{
    MakeOutlet();
    COutletNodeDlgData data;
    data.m_Node = m_Node;
    data.m_Name = "J1";
    data.m_Levels = {-999.0f, -999.0f, -999.0f};
    COutletNodeDlg dialog(data);
    dialog.OnInitDialog();
    // With -999 for the first storm the dialog opens on free discharge and hides the level field.
    // Choosing a constant level, item 132, shows it.
    EXPECT_FALSE(IsItemVisible(&dialog, 1046));
    EXPECT_EQ("3", GetItemText(&dialog, 274));
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 132))->click();
    EXPECT_TRUE(IsItemVisible(&dialog, 1046));
    SetItemText(&dialog, 1046, "3.2");
    m_Services.Messages().QueueAnswer(IDNO);
    dialog.OnVScroll(1);
    EXPECT_EQ(std::vector<std::string>{"Do you want to set a water level of 3.2 for all 10 year storms?"},
              m_Services.Messages().Texts());
    // Storm numbers count from 1 but m_Levels from 0, so storm 2 is m_Levels[1]. After the answer
    // no, only m_Levels[0], the storm just left, holds 3.2.
    EXPECT_EQ(2, dialog.m_CurrentStormNumber);
    EXPECT_EQ("for storm 2", GetItemText(&dialog, 1048));
    EXPECT_EQ("Storm 2", GetItemText(&dialog, 1045));
    EXPECT_FLOAT_EQ(3.2f, dialog.m_Levels[0]);
    EXPECT_FLOAT_EQ(-999.0f, dialog.m_Levels[1]);
    SaveScreenshot(dialog, "COutletNodeDlg");
}

TEST_F(NodeDialogs, ALevelSetForEveryStormOfItsAri)
{
    MakeOutlet();
    m_Services.Dialogs().RegisterDialog("COutletNodeDlg", [](CDialogData& data) {
        COutletNodeDlg dialog(static_cast<COutletNodeDlgData&>(data));
        dialog.OnInitDialog();
        qobject_cast<QAbstractButton*>(DialogItem(&dialog, 132))->click();
        SetItemText(&dialog, 1046, "3.2");
        // OK asks the same question as scrolling does, for the storm on display. Yes writes 3.2 to
        // both 10 year storms and adds a second message that confirms it.
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    m_Services.Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(m_Node->EditData(nullptr));
    EXPECT_EQ((std::vector<std::string>{"Do you want to set a water level of 3.2 for all 10 year storms?",
                                        "Water levels have been set for all 10 year storms."}),
              m_Services.Messages().Texts());
    EXPECT_FLOAT_EQ(3.2f, Level(0));
    EXPECT_FLOAT_EQ(3.2f, Level(1));
    EXPECT_FLOAT_EQ(-999.0f, Level(2));  // ARI 100
    EXPECT_EQ(std::vector<int>{CUndoHistory::kEditData}, m_Undo.Kinds());
}

TEST_F(NodeDialogs, FreeDischargeForAnAllFreeGroupAsksNothing)
{
    MakeOutlet();
    COutletNodeDlgData data;
    data.m_Node = m_Node;
    data.m_Name = "J1";
    // The storm on display belongs to the 10 year group, which is free throughout; the 2.0 belongs
    // to the 100 year storm. Going to a constant level and back to free thus changes nothing in
    // the group, and no question is due.
    data.m_Levels = {-999.0f, -999.0f, 2.0f};
    COutletNodeDlg dialog(data);
    dialog.OnInitDialog();
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 132))->click();
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 131))->click();
    EXPECT_TRUE(m_Services.Messages().Texts().empty());
    EXPECT_FALSE(IsItemVisible(&dialog, 1046));
}

TEST_F(NodeDialogs, OutletOkChecks)
{
    MakeOutlet();
    const struct {
        const char* name;
        int choice;  // 0 free, 1 constant
        const char* level;
        int presses;
        bool accepted;
        const char* message;
    } cases[] = {
        {"J1", 1, "", 1, false, "ERROR: Please enter the water level, or check the 'discharges freely to atmosphere' box"},
        {"J1", 1, "0", 1, true, ""},
        {"J1", 0, "", 1, true, ""},
        {"", 0, "", 1, false, "Please enter the node name"},
        {"pit7", 0, "", 1, false, "pit7 is already used.  Please specify a different node name."},
        {"3/4/5", 0, "", 1, false,
         "This name looks too much like a date.  This naming system is likely to cause problems when you copy data to "
         "Excel.  We recommend you use a different naming convention (eg use a letter in the name or use backslashes "
         "instead of forward slashes)."},
        {"3/4/5", 0, "", 2, true, ""},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        COutletNodeDlgData data;
        data.m_Node = m_Node;
        data.m_Levels = {-999.0f, -999.0f, -999.0f};
        COutletNodeDlg dialog(data);
        dialog.OnInitDialog();
        SetItemText(&dialog, 143, c.name);
        qobject_cast<QAbstractButton*>(DialogItem(&dialog, c.choice ? 132 : 131))->click();
        SetItemText(&dialog, 1046, c.level);
        // Filling in the controls may itself raise messages. They are dropped here so that only
        // those from pressing OK are compared.
        m_Services.Messages().Clear();
        for (int i = 0; i < c.presses; ++i) {
            // An accepted level can lead to the question about the other storms of the ARI, so an
            // answer is made ready for each press. No keeps the level to the one storm.
            m_Services.Messages().QueueAnswer(IDNO);
            dialog.accept();
        }
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.name << " " << c.level;
        // Messages are compared only for refusals. An accepted row may rightly leave one behind,
        // such as the date warning from the first press. Note that "0" is a real level and passes,
        // while an empty field does not.
        if (!c.accepted) {
            EXPECT_EQ(c.message, m_Services.Messages().Last().text) << c.name;
        }
    }
}

TEST_F(NodeDialogs, ARationalProjectShowsOnlyTheFirstStorm)
{
    MakeOutlet();
    // The expectations below hold only for the rational model, type 4, so the test stops here if
    // the fixture's default model is another one.
    ASSERT_EQ(4, g_DefaultHydrologicalModel->m_Type);
    COutletNodeDlgData data;
    data.m_Node = m_Node;
    // The first storm has a level, so the dialog opens with the level field showing 1.5 without a
    // click. The storm controls, items 276 and 1045, stay hidden although three storms exist.
    data.m_Levels = {1.5f, -999.0f, -999.0f};
    COutletNodeDlg dialog(data);
    dialog.OnInitDialog();
    EXPECT_EQ("The outlet", GetItemText(&dialog, 1299));
    EXPECT_FALSE(IsItemVisible(&dialog, 276));
    EXPECT_FALSE(IsItemVisible(&dialog, 1045));
    EXPECT_EQ("1.5", GetItemText(&dialog, 1046));
    EXPECT_TRUE(IsItemVisible(&dialog, 1046));
    EXPECT_FALSE(IsItemVisible(&dialog, 1257));  // no routes leave the node
    SaveScreenshot(dialog, "COutletNodeDlg-Rational");
}

} // namespace
