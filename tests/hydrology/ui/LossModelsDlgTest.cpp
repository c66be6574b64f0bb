/*
 * Checks the list of hydrological models, the editors behind it and the document command that
 * opens it. CLossModelsDlg is built directly and applies changes to the global model list and
 * default at once; its editors are modal, so a test hands a callback to WhenModalOpens before the
 * call that opens one. Editor tests type one value per row and compare the outcome. The command
 * test replaces the whole dialog with a scripted function and looks at the project afterwards.
 * Message answers and callbacks have to be in place before the call that needs them, because that
 * call returns only after the dialog is closed.
 */
#include "hydrology/ui/EmulationLossModelDlg.h"
#include "hydrology/ui/InitContinuingLossDlg.h"
#include "hydrology/ui/LossModelsDlg.h"
#include "hydrology/ui/OkrimLossDlg.h"
#include "hydrology/ui/RatModelDlg.h"

#include "app/VessaDoc.h"
#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

void Type(QWidget* dialog, int id, const char* text) { SetItemText(dialog, id, text); }

void SaveScreenshot(QWidget& dialog, const char* name)
{
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Gives the tests two models, the Rational Method at index 0 and ILCL at index 1, and a shape list
// of their own in place of the global one.
class ModelDialogs : public ::testing::Test {
protected:
    ModelDialogs() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        // Two models: the default Rational Method and an IL/CL model.
        m_Ilcl = new CContinuingLossModel(2);
        m_Ilcl->m_Name = "ILCL";
        m_Ilcl->m_PerviousInitialLoss = "15";
        m_Ilcl->m_PerviousContinuingLoss = "2.5";
        g_HydrologicalModels.AddTail(m_Ilcl);
        m_Rational = g_HydrologicalModels.GetHead();
    }
    // The previous shape list is back in place before the fresh project starts, so nothing is left
    // pointing at m_List, which dies with the fixture.
    ~ModelDialogs() override
    {
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }

    // Adds a sub-catchment to the test's list and returns a borrowed pointer. An ownModel of 1
    // marks the model as its own choice, 0 as the project default.
    CCatchment* AddCatchment(CLossModel* model, int ownModel)
    {
        auto* c = new CCatchment();
        c->m_Model = model;
        c->m_OwnModel = ownModel;
        g_ShapeList->AddShape(c);
        return c;
    }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CScriptedServices m_Services;
    // Built from m_Services and therefore declared after it, so it is destroyed first.
    ScopedServices m_Use;
    CLossModel* m_Rational = nullptr;
    CContinuingLossModel* m_Ilcl = nullptr;
};

TEST_F(ModelDialogs, OpeningListsTheModelsAndSelectsTheDefault)
{
    // The indices expected below depend on the fresh project having made its first model the
    // default.
    ASSERT_EQ(m_Rational, g_DefaultHydrologicalModel);
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    auto* list = dialog.findChild<QComboBox*>("101");
    ASSERT_EQ(2, list->count());
    EXPECT_EQ("ILCL", list->itemText(1).toStdString());
    EXPECT_EQ(0, list->currentIndex());
    // A Rational Method default hides the layout choice.
    EXPECT_FALSE(IsItemVisible(&dialog, 1377));
    SaveScreenshot(dialog, "CLossModelsDlg");
}

TEST_F(ModelDialogs, ChoosingTheDefaultShowsOrHidesTheLayoutChoice)
{
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    auto* list = dialog.findChild<QComboBox*>("101");
    list->setCurrentIndex(1);
    // Moving the selection does not stand for the user's choice by itself, so the handler is
    // called as well. It sets the global default immediately, without waiting for OK.
    dialog.OnSelectDefaultModel();
    EXPECT_EQ(m_Ilcl, g_DefaultHydrologicalModel);
    EXPECT_TRUE(IsItemVisible(&dialog, 1375));
    EXPECT_TRUE(IsItemVisible(&dialog, 1379));
    // Once a change has been applied there is nothing left to cancel, so button 2 changes its
    // caption. AnAdditionLeftWithCancelIsDropped shows that it stays "Cancel" when nothing was
    // changed.
    EXPECT_EQ("&Close", GetItemText(&dialog, 2));
    EXPECT_EQ(1, dialog.m_Changed);
    list->setCurrentIndex(0);
    dialog.OnSelectDefaultModel();
    EXPECT_FALSE(IsItemVisible(&dialog, 1375));
}

TEST_F(ModelDialogs, AddingAFirstModelMakesItTheDefault)
{
    // The list, the default and its index are emptied together, with -1 for no default. The
    // fixture's m_Rational and m_Ilcl point to deleted models from here on and must not be used in
    // this test.
    g_HydrologicalModels.DeleteAllAndClear();
    g_DefaultHydrologicalModel = nullptr;
    g_DefaultModelIndex = -1;
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    WhenModalOpens([](QDialog* editor) {
        Type(editor, 176, "Okrim one");
        // The three initial losses need values, because the Okrim editor refuses an empty one.
        for (int id : {153, 169, 154}) Type(editor, id, "1");
        editor->accept();
    });
    // The argument is the type of the new model, which is read back below as m_Type. The call
    // returns after the callback has closed the editor.
    dialog.OnAddModel(1);
    ASSERT_EQ(1, g_HydrologicalModels.GetCount());
    EXPECT_EQ(g_HydrologicalModels.GetHead(), g_DefaultHydrologicalModel);
    EXPECT_EQ("Okrim one", g_DefaultHydrologicalModel->m_Name);
    EXPECT_EQ(1, g_DefaultHydrologicalModel->m_Type);
    EXPECT_EQ(0, g_DefaultModelIndex);
    EXPECT_EQ(0, dialog.findChild<QComboBox*>("101")->currentIndex());
    EXPECT_EQ("&Close", GetItemText(&dialog, 2));
    // Cancel after an addition keeps the model.
    dialog.reject();
    EXPECT_EQ(1, g_HydrologicalModels.GetCount());
}

TEST_F(ModelDialogs, AnAdditionLeftWithCancelIsDropped)
{
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    // The callback cancels the editor, so the list must end with the two models it had, with no
    // trace of the new one.
    WhenModalOpens([](QDialog* editor) { editor->reject(); });
    dialog.OnAddModel(6);
    EXPECT_EQ(2, g_HydrologicalModels.GetCount());
    EXPECT_EQ(0, dialog.m_Changed);
    EXPECT_EQ("Cancel", GetItemText(&dialog, 2));
}

TEST_F(ModelDialogs, RenamingTheDefaultUpdatesItsEntryInPlace)
{
    // Set before the dialog is initialised, so that ILCL at index 1 is the selected entry.
    g_DefaultHydrologicalModel = m_Ilcl;
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    WhenModalOpens([](QDialog* editor) {
        Type(editor, 176, "Renamed");
        editor->accept();
    });
    dialog.OnEditDefaultModel();
    auto* list = dialog.findChild<QComboBox*>("101");
    EXPECT_EQ("Renamed", list->itemText(1).toStdString());
    EXPECT_EQ(1, list->currentIndex());
    EXPECT_EQ("Renamed", m_Ilcl->m_Name);
    // The model keeps its address and its place at the tail: the rename edits it in place and does
    // not remove and add it again.
    EXPECT_EQ(m_Ilcl, g_HydrologicalModels.GetTail());
}

TEST_F(ModelDialogs, DeletingTheDefaultRepointsItsSubCatchments)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    // One sub-catchment uses the model that is about to be deleted and the other does not. The
    // first must be moved to the new default, since it would otherwise hold a pointer to a deleted
    // model.
    CCatchment* own = AddCatchment(m_Ilcl, 1);
    CCatchment* other = AddCatchment(m_Rational, 1);
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    m_Services.Messages().QueueAnswer(IDYES);
    dialog.OnDeleteDefaultModel();
    EXPECT_EQ(std::vector<std::string>{"Are you sure you want to delete the ILCL model?"}, m_Services.Messages().Texts());
    ASSERT_EQ(1, g_HydrologicalModels.GetCount());
    EXPECT_EQ(m_Rational, g_DefaultHydrologicalModel);
    // Before the mend the sub-catchment kept the destroyed model.
    EXPECT_EQ(m_Rational, own->m_Model);
    EXPECT_EQ(m_Rational, other->m_Model);
    EXPECT_EQ(1, dialog.findChild<QComboBox*>("101")->count());
    EXPECT_EQ(0, dialog.findChild<QComboBox*>("101")->currentIndex());

    // The last model stays.
    m_Services.Messages().Clear();
    // Even with a Yes waiting, the last remaining model is kept and the warning is the last
    // message.
    m_Services.Messages().QueueAnswer(IDYES);
    dialog.OnDeleteDefaultModel();
    EXPECT_EQ("You cannot delete all models.  Please leave at least one intact.", m_Services.Messages().Last().text);
    EXPECT_EQ("Warning", m_Services.Messages().Last().caption);
    EXPECT_EQ(1, g_HydrologicalModels.GetCount());
}

TEST_F(ModelDialogs, DeleteAnsweredNoChangesNothing)
{
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    m_Services.Messages().QueueAnswer(IDNO);
    dialog.OnDeleteDefaultModel();
    EXPECT_EQ(2, g_HydrologicalModels.GetCount());
    EXPECT_EQ(0, dialog.m_Changed);
}

TEST_F(ModelDialogs, OkOnAnIncompleteArr87ModelOffersItsEditor)
{
    // Procedure 1 needs the pervious C10 value, so clearing it makes the default model incomplete.
    m_Rational->m_RationalProcedure = 1;
    m_Rational->m_PerviousC10.clear();
    CLossModelsDlg dialog;
    dialog.OnInitDialog();
    m_Services.Messages().QueueAnswer(IDYES);
    // The offered editor is cancelled, so the data is still incomplete and the list dialog must
    // not close as accepted.
    WhenModalOpens([](QDialog* editor) { editor->reject(); });
    dialog.accept();
    EXPECT_EQ("Data is incomplete for this model.  Would you like to edit the data for this model now?",
              m_Services.Messages().Texts().front());
    EXPECT_NE(QDialog::Accepted, dialog.result());
}

// ----- Editors

TEST_F(ModelDialogs, IlClEditorBoundaries)
{
    // Initial losses (169 and 171) may go up to 100 and continuing losses (170 and 172) up to 10,
    // limits included. Empty and negative values are refused.
    const struct {
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {169, "100", true}, {169, "100.01", false}, {169, "", false}, {169, "-0.1", false},
        {171, "0", true},   {171, "101", false},    {170, "10", true}, {170, "10.5", false},
        {172, "10", true},  {172, "12", false},     {172, "", false},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        CInitContinuingLossDlg dialog(*m_Ilcl, 110);
        dialog.OnInitDialog();
        Type(&dialog, c.id, c.text);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.id << " " << c.text;
        if (!c.accepted) {
            // A refused value draws exactly one message, so the checks stop at the first field
            // that fails.
            EXPECT_EQ(1, m_Services.Messages().Count()) << c.id << " " << c.text;
        }
        // The editor writes accepted values into m_Ilcl, so its losses are put back for the next
        // row.
        m_Ilcl->m_ImperviousInitialLoss = "0";
        m_Ilcl->m_PerviousInitialLoss = "15";
        m_Ilcl->m_ImperviousContinuingLoss = "0";
        m_Ilcl->m_PerviousContinuingLoss = "2.5";
    }
}

TEST_F(ModelDialogs, IlClEditorKeepsItsOwnNameAndRefusesAnother)
{
    // Accepting without an edit must not trip over the model's own name in the list, and it leaves
    // m_Changed at 0. The second dialog then types the name of another model and is refused.
    CInitContinuingLossDlg same(*m_Ilcl, 110);
    same.OnInitDialog();
    same.accept();
    EXPECT_EQ(QDialog::Accepted, same.result());
    EXPECT_EQ(0, same.m_Changed);

    CInitContinuingLossDlg taken(*m_Ilcl, 110);
    taken.OnInitDialog();
    Type(&taken, 176, m_Rational->m_Name.c_str());
    taken.accept();
    EXPECT_NE(QDialog::Accepted, taken.result());
    EXPECT_EQ("A model with this name already exists.  Please enter a different name.", m_Services.Messages().Last().text);
    SaveScreenshot(taken, "CInitContinuingLossDlg");
}

TEST_F(ModelDialogs, OehEditorTakesThePastedTableUnchecked)
{
    CContinuingLossModel model(9);
    model.m_Name = "OEH";
    model.m_PerviousContinuingLoss = "1";
    // The second argument selects the form of the dialog: 10103 is used for this type 9 model, 110
    // for the ordinary IL/CL editor.
    CInitContinuingLossDlg dialog(model, 10103);
    dialog.OnInitDialog();
    const std::string table = "[BURSTIL]\r\nDuration (min),50,20,10,5,2,1\r\n60,20,15,12,10,8,5\r\n[BURSTIL_META]\r\n";
    m_Services.Clipboard().Put("no table here");
    dialog.OnPasteBurstLosses();
    EXPECT_EQ("Data format is not recognised.  Please copy Probability Neutral Burst Initial Loss data from ARR data hub "
              "and try again.",
              m_Services.Messages().Last().text);
    // No text at all on the clipboard has its own message, different from the one for text without
    // a burst loss table.
    m_Services.Clipboard().Put(std::nullopt);
    dialog.OnPasteBurstLosses();
    EXPECT_EQ("The clipboard is empty.  Please copy data to the clipboard from ARR data hub.",
              m_Services.Messages().Last().text);
    m_Services.Clipboard().Put("Duration (min),50,20,10,5,2,1\r\n[BURSTIL]\r\n" + table);
    dialog.OnPasteBurstLosses();
    EXPECT_EQ(1, dialog.m_Changed);
    dialog.accept();
    ASSERT_EQ(QDialog::Accepted, dialog.result());
    // The clipboard text is stored whole, including the lines in front of the table, in the field
    // that holds a single number for other IL/CL models.
    EXPECT_EQ("Duration (min),50,20,10,5,2,1\r\n[BURSTIL]\r\n" + table, model.m_PerviousInitialLoss);
    SaveScreenshot(dialog, "CInitContinuingLossDlg-OEH");
}

// The soil source decides which controls are shown and checked. With 0 the soil number 146 counts
// and 5.1 is refused; with 1 the user's own values count, and even 99 in 146 does no harm.
TEST_F(ModelDialogs, OkrimEditorBoundariesAndSoilControls)
{
    COkrimLossModel model;
    model.m_Name = "Okrim";
    const struct {
        int source;  // 0 normal soil, 1 you specify
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {0, 146, "5", true},    {0, 146, "5.1", false}, {0, 146, "0.9", false}, {0, 153, "1000", true},
        {0, 154, "1000.5", false}, {0, 169, "", false}, {1, 157, "0.1", true},  {1, 157, "0.09", false},
        {1, 155, "1000", true}, {1, 156, "500", true},  {1, 156, "501", false}, {1, 149, "", false},
        {1, 146, "99", true},   // not read with "You specify"
    };
    for (const auto& c : cases) {
        // Every row works on its own copy, filled with acceptable values, so an accepted edit
        // cannot leak into a later row and a refusal can be put down to the typed value.
        COkrimLossModel copy = model;
        copy.m_FirstInitialLoss = copy.m_SecondInitialLoss = copy.m_ThirdInitialLoss = "1";
        for (auto& depth : copy.m_AmcDepths) depth = "10";
        copy.m_UserF0 = "50";
        copy.m_UserFc = "5";
        copy.m_UserK = "2";
        copy.m_SoilSource = c.source;
        COkrimLossDlg dialog(copy);
        dialog.OnInitDialog();
        EXPECT_EQ(c.source == 1, IsItemVisible(&dialog, 155));
        EXPECT_EQ(c.source == 0, IsItemVisible(&dialog, 146));
        Type(&dialog, c.id, c.text);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.id << " " << c.text;
    }
}

TEST_F(ModelDialogs, StorageRoutingEditorOpensARorbModelWithoutImperviousLoss)
{
    CEmulationLossModelDlg dialog;
    dialog.m_Name = "RORB";
    // Type 6 is RORB. The editor replaces the stored impervious loss of 5 with 0 and disables the
    // control.
    dialog.m_Type = 6;
    dialog.m_ImperviousInitial = "5";
    dialog.m_PerviousInitial = "20";
    dialog.m_PerviousContinuing = "2";
    dialog.m_RoutingParameter = "1.5";
    dialog.m_RoutingExponent = "0.8";
    dialog.OnInitDialog();
    EXPECT_EQ("0", GetItemText(&dialog, 169));
    EXPECT_FALSE(DialogItem(&dialog, 169)->isEnabled());
    EXPECT_EQ("Kc", GetItemText(&dialog, 180));
    SaveScreenshot(dialog, "CEmulationLossModelDlg");
    dialog.accept();
    ASSERT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ("0", dialog.m_ImperviousInitial);
    // Nothing was typed, but the loss went from 5 to 0 on opening, and that counts as a change.
    EXPECT_EQ(1, dialog.m_Changed);
}

TEST_F(ModelDialogs, StorageRoutingEditorSwitchesRaftsToWbnm)
{
    CEmulationLossModel model;
    model.m_Type = 8;
    model.m_Name = "RAFTS";
    model.m_FirstInitialLoss = "1";
    model.m_SecondInitialLoss = "20";
    model.m_ImperviousContinuingLoss = "0";
    model.m_PerviousContinuingLoss = "12";  // refused by the IL/CL editor, accepted here up to 20
    model.m_RoutingParameter = "2";
    // The global list is lent the address of a local model, so it must be taken out again before
    // this test ends.
    g_HydrologicalModels.AddTail(&model);
    g_DefaultHydrologicalModel = &model;
    CLossModelsDlg models;
    models.OnInitDialog();
    WhenModalOpens([](QDialog* editor) {
        EXPECT_EQ("BX", GetItemText(editor, 180));
        // Switches from type 8 to type 7, and the caption of the routing parameter follows. The
        // value 2 is accepted for both types, so the editor can be closed with OK straight away.
        qobject_cast<QAbstractButton*>(DialogItem(editor, 1386))->click();
        EXPECT_EQ("Lag Parameter", GetItemText(editor, 180));
        editor->accept();
    });
    EXPECT_TRUE(models.EditStorageRoutingModel(model));
    EXPECT_EQ(7, model.m_Type);
    EXPECT_EQ("12", model.m_PerviousContinuingLoss);
    EXPECT_EQ("&Close", GetItemText(&models, 2));
    // Removes the local model, which is still at the tail, before it goes out of scope and before
    // the fixture clears the list. The default pointed at it too and goes back to the Rational
    // model.
    g_HydrologicalModels.RemoveTail();
    g_DefaultHydrologicalModel = m_Rational;
}

// Loss kind 0 checks the continuing losses in 171 and 172, and the rows with kind 1 check the
// proportional ones in 177 and 178. The range of parameter 179 depends on the type: 0.9 is too
// small for type 7, while type 8 accepts 0.1, and type 6 goes up to 999.
TEST_F(ModelDialogs, StorageRoutingEditorBoundaries)
{
    const struct {
        int type;
        int lossKind;
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {8, 0, 169, "20", true},  {8, 0, 169, "20.1", false}, {8, 0, 171, "150", true}, {8, 0, 171, "151", false},
        {8, 0, 172, "20", true},  {8, 0, 172, "21", false},   {8, 1, 178, "90", true},  {8, 1, 178, "91", false},
        {8, 1, 177, "40", true},  {8, 1, 177, "41", false},   {6, 0, 181, "0.6", true}, {6, 0, 181, "0.59", false},
        {6, 0, 179, "999", true}, {6, 0, 179, "1000", false}, {7, 0, 179, "5.0", true}, {7, 0, 179, "0.9", false},
        {8, 0, 179, "0.1", true}, {8, 0, 179, "15.1", false}, {8, 0, 176, "", false},
    };
    for (const auto& c : cases) {
        CEmulationLossModelDlg dialog;
        dialog.m_Name = "M";
        dialog.m_Type = c.type;
        dialog.m_LossKind = c.lossKind;
        // All fields get acceptable values, whichever loss kind is in use, so the typed value
        // decides the outcome.
        dialog.m_ImperviousInitial = dialog.m_PerviousInitial = "1";
        dialog.m_ImperviousContinuing = dialog.m_PerviousContinuing = "1";
        dialog.m_ImperviousProportional = dialog.m_PerviousProportional = "10";
        dialog.m_RoutingParameter = "2";
        dialog.m_RoutingExponent = "0.8";
        dialog.OnInitDialog();
        Type(&dialog, c.id, c.text);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.type << " " << c.id << " " << c.text;
    }
}

// Only the fields of the chosen procedure are checked: procedure 1 refuses 1.6 in 1312, but
// procedure 0 ignores a 9 there and checks its own coefficients, up to 1.5. Procedure 2 wants an
// intensity from 1 to 200.
TEST_F(ModelDialogs, RationalEditorChecksByProcedure)
{
    const struct {
        int procedure;
        int id;
        const char* text;
        bool accepted;
    } cases[] = {
        {1, 1312, "1.5", true}, {1, 1312, "1.6", false}, {1, 1311, "", false},   {0, 104, "1.5", true},
        {0, 107, "1.51", false}, {0, 1312, "9", true},   {2, 1263, "1", true},   {2, 1263, "0.9", false},
        {2, 1263, "200", true}, {2, 1263, "201", false},
    };
    for (const auto& c : cases) {
        CRatModelDlg dialog(4);
        dialog.m_Name = "Rat";
        dialog.m_Procedure = c.procedure;
        dialog.m_ImperviousC10 = "0.9";
        dialog.m_PerviousC10 = "0.2";
        dialog.m_Intensity60Min10Year = "50";
        dialog.m_MinorImperviousC = dialog.m_MajorImperviousC = "0.9";
        dialog.m_MinorPerviousC = dialog.m_MajorPerviousC = "0.3";
        dialog.OnInitDialog();
        Type(&dialog, c.id, c.text);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.procedure << " " << c.id << " " << c.text;
    }
}

TEST_F(ModelDialogs, ExtendedRationalChoiceShowsOnlyForOldFiles)
{
    COkrimLossModel model;
    // Type 0 is the Extended Rational Method, which EditRationalModel opens in the Rational editor
    // under a title of its own.
    model.m_Type = 0;
    model.m_Name = "ERM";
    model.m_ExtendedRationalProcedure = 2;
    model.m_PerviousC10 = "0.2";
    // With this flag at 0 the choice between "Original" and "Updated" is hidden; set to 1 further
    // down, it makes the choice available.
    g_LegacyRationalModelFile = 0;
    CLossModelsDlg models;
    models.OnInitDialog();
    WhenModalOpens([](QDialog* editor) {
        EXPECT_EQ("Extended Rational Method Model", editor->windowTitle().toStdString());
        EXPECT_FALSE(IsItemVisible(editor, 1377));
        EXPECT_TRUE(IsItemVisible(editor, 1378));  // "Updated": the time-area choice shows
        EXPECT_FALSE(DialogItem(editor, 1302)->isEnabled());
        SaveScreenshot(*editor, "CRatModelDlg-Extended");
        editor->accept();
    });
    // The editor was accepted, but the return value tells whether the model changed, not how the
    // editor was closed.
    EXPECT_FALSE(models.EditRationalModel(model));  // nothing changed
    EXPECT_EQ(2, model.m_ExtendedRationalProcedure);

    g_LegacyRationalModelFile = 1;
    WhenModalOpens([](QDialog* editor) {
        EXPECT_TRUE(IsItemVisible(editor, 1377));
        qobject_cast<QAbstractButton*>(DialogItem(editor, 1316))->click();  // "Original"
        EXPECT_FALSE(IsItemVisible(editor, 1378));
        editor->accept();
    });
    // Choosing "Original" takes the stored procedure from 2 to 0, so this time the call reports a
    // change.
    EXPECT_TRUE(models.EditRationalModel(model));
    EXPECT_EQ(0, model.m_ExtendedRationalProcedure);
    // The flag is a global, so it is cleared again for the tests that follow.
    g_LegacyRationalModelFile = 0;
}

TEST_F(ModelDialogs, EquationChangeIsAnnounced)
{
    CInitContinuingLossDlg dialog(*m_Ilcl, 110);
    dialog.OnInitDialog();
    // Button 133 selects Friend's equation, stored as 0. The notice appears once, on accepting,
    // because roughness values entered for one equation do not suit the other.
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 133))->click();
    dialog.accept();
    EXPECT_EQ(0, m_Ilcl->m_OverlandFlowEquation);
    EXPECT_EQ(1, dialog.m_Changed);
    EXPECT_EQ(1, m_Services.Messages().CountOf(
                     "If you switch between Friend's equation and Kinematic Wave equation you need to change between "
                     "Horton roughness n and Retardance coefficient n* for all subcatchments using more detailed data."));
}

// ----- The document's command

TEST(HydrologicalModelsCommand, SwitchingFromRationalMakesEverySubCatchmentUseTheNewDefault)
{
    // A plain test without the fixture: it installs its own services and works on the project's
    // real shape list, because the document command does so too.
    CScriptedServices services;
    ScopedServices use(services.Services());
    StartFreshProject();
    CVessaDoc document;
    CLossModel* rational = g_DefaultHydrologicalModel;
    ASSERT_TRUE(rational && rational->m_Type == 4);
    auto* ilcl = new CContinuingLossModel(2);
    ilcl->m_Name = "ILCL";
    g_HydrologicalModels.AddTail(ilcl);
    auto* own = new CCatchment();
    own->m_Model = rational;
    // This sub-catchment has a model of its own, yet the switch away from the Rational Method
    // overrides that choice as well and clears the flag.
    own->m_OwnModel = 1;
    g_ShapeList->AddShape(own);
    auto* plain = new CCatchment();
    plain->m_Model = rational;
    g_ShapeList->AddShape(plain);
    services.Dialogs().RegisterDialog("CLossModelsDlg", [ilcl](CDialogData& data) {
        // Sets the global default itself, as the real dialog does while it is open. The layout
        // travels in the dialog's data instead, and the command copies it to
        // g_RunoffRoutingLayout.
        g_DefaultHydrologicalModel = ilcl;
        static_cast<CLossModelsData&>(data).m_Changed = 1;
        static_cast<CLossModelsData&>(data).m_Layout = 2;
        return IDCANCEL;  // the changes are made already: Cancel reads "&Close"
    });
    // Cleared first, so that the modified flag seen afterwards can only come from the command.
    document.SetModifiedFlag(false);
    EXPECT_NE(document.OnHydrologicalModels(), 0u);
    EXPECT_EQ(ilcl, own->m_Model);
    EXPECT_EQ(0, own->m_OwnModel);
    EXPECT_EQ(ilcl, plain->m_Model);
    // The command also brings the stored index into line with the new default: ILCL was added
    // behind the Rational model, so it is at 1.
    EXPECT_EQ(1, g_DefaultModelIndex);
    EXPECT_EQ(2, g_RunoffRoutingLayout);
    EXPECT_TRUE(document.IsModified());

    // A dialog that changed nothing leaves the project alone.
    services.Dialogs().RegisterDialog("CLossModelsDlg", [](CDialogData&) { return IDCANCEL; });
    document.SetModifiedFlag(false);
    // Both scripted dialogs return IDCANCEL, so m_Changed, not the button, must decide whether the
    // command reports a change.
    EXPECT_EQ(document.OnHydrologicalModels(), 0u);
    EXPECT_FALSE(document.IsModified());
}

} // namespace
