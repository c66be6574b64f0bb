/*
 * Drives the project options dialog and checks what OK, Cancel and each entry do to the project's
 * global options. Tests of the whole command go through RunCommand: the document opens the dialog
 * through the scripted service, the script works its boxes, and the returned update flags, the
 * modified flag and the globals show what was applied. Tests of ranges and control states build
 * the dialog directly on data from FillProjectOptions and look only at its result, messages and
 * controls. The fixture gives the options known values first, because the expected texts and
 * tolerances depend on them.
 */
#include "app/ui/ProjOptionsDlg.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "conveyance/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Holds a project with a time step set by the user, known clearances and results available, so
// that a test can tell whether a change would clear those results. The options are globals, so the
// destructor has to put them back for the next test.
class ProjectOptions : public ::testing::Test {
protected:
    ProjectOptions() : m_Use(m_Services.Services())
    {
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        // Elements the tests add go into the fixture's own list. The destructor empties it and
        // restores the earlier pointer, which would otherwise be left pointing at a destroyed
        // member.
        g_ShapeList = &m_List;
        g_UserTimeStepSet = 1;
        g_TimeStep = 0.5f;
        g_MinPitFreeboard = 0.15f;
        g_MinServiceClearance = 0.3f;
        g_ResultsAvailable = 1;
    }
    ~ProjectOptions() override
    {
        m_List.DeleteAll(nullptr);
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }
    // Project / Options with the real dialog, driven by the script.
    unsigned RunCommand(std::function<void(CProjOptionsDlg&)> script)
    {
        // The script is captured by value because the registered function holds on to it after
        // this statement. A test that calls RunCommand twice registers again under the same name
        // and relies on the newer script being run. The dialog's own result is turned into the
        // IDOK or IDCANCEL that the document's command works with.
        m_Services.Dialogs().RegisterDialog("CProjOptionsDlg", [script](CDialogData& data) {
            CProjOptionsDlg dialog(static_cast<CProjOptionsData&>(data));
            dialog.OnInitDialog();
            script(dialog);
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        return m_Document.OnProjectOptions();
    }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    CScriptedServices m_Services;
    // Takes its services from m_Services, so the two have to stay in this order.
    ScopedServices m_Use;
    CVessaDoc m_Document;
};

TEST_F(ProjectOptions, OkWithoutTouchingAnythingKeepsTheResults)
{
    const unsigned update = RunCommand([](CProjOptionsDlg& dialog) {
        EXPECT_EQ("0.5", GetItemText(&dialog, 105));
        EXPECT_FALSE(IsItemVisible(&dialog, 1531));
        EXPECT_FALSE(IsItemVisible(&dialog, 1032));  // spacing "50": hidden
        dialog.accept();
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    });
    // The command returns a set of flags, so only the one for clearing results is tested here.
    EXPECT_EQ(0u, update & kViewClearResults);
    EXPECT_FALSE(m_Document.IsModified());
    EXPECT_FLOAT_EQ(0.5f, g_TimeStep);
    EXPECT_TRUE(m_Services.Messages().Texts().empty());
}

// A project whose time step the program sets, without results: OK without touching anything leaves
// the step as it was (0 here, not 999) and the project unmodified; choosing "You specify" and giving
// a step changes both.
TEST_F(ProjectOptions, OkWithoutTouchingAnythingLeavesTheProgramsTimeStep)
{
    // Replaces the fixture's user step of 0.5, which would otherwise fill box 105 and hide the
    // case of an empty box.
    g_UserTimeStepSet = 0;
    g_TimeStep = 0.0f;
    g_ResultsAvailable = 0;
    RunCommand([](CProjOptionsDlg& dialog) {
        dialog.show();
        EXPECT_EQ("", GetItemText(&dialog, 105));
        // Object names are the control numbers: "1" is the OK button, clicked with the mouse so
        // that the dialog's own signal connections are tested too.
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("1"), Qt::LeftButton);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    });
    EXPECT_FLOAT_EQ(0.0f, g_TimeStep);
    EXPECT_EQ(0, g_UserTimeStepSet);
    EXPECT_FALSE(m_Document.IsModified());
    EXPECT_TRUE(m_Services.Messages().Texts().empty());

    RunCommand([](CProjOptionsDlg& dialog) {
        dialog.show();
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("1248"), Qt::LeftButton);
        auto* step = dialog.findChild<QLineEdit*>("105");
        step->setFocus();
        // With everything selected, the typed "0.5" replaces what the box holds instead of being
        // added to it.
        step->selectAll();
        QTest::keyClicks(step, "0.5");
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(1, g_UserTimeStepSet);
    EXPECT_FLOAT_EQ(0.5f, g_TimeStep);
    EXPECT_TRUE(m_Document.IsModified());
}

TEST_F(ProjectOptions, SmallDifferencesAreNoChange)
{
    // The boxes show rounded values, so an entry counts as a change only beyond a tolerance. The
    // stored 0.3 m is 300 mm in box 1031: 300.9 is 0.9 mm away and keeps the results, 301.1 is 1.1
    // mm away and clears them.
    const struct {
        int id;
        const char* text;
        bool changed;
    } cases[] = {
        {105, "0.504", false},  // within 0.495 .. 0.505 of the stored 0.5
        {105, "0.51", true},
        {1027, "150.4", false}, // 0.15 m stored: within 1 mm
        {1027, "151.5", true},
        {1031, "300.9", false},
        {1031, "301.1", true},
        {1033, "1.2", true},
    };
    for (const auto& c : cases) {
        // An accepted change stays in the globals, so each case sets the fixture's starting values
        // again before it compares.
        StartFreshProject();
        g_ShapeList = &m_List;
        g_UserTimeStepSet = 1;
        g_TimeStep = 0.5f;
        g_MinPitFreeboard = 0.15f;
        g_MinServiceClearance = 0.3f;
        g_ResultsAvailable = 1;
        // The document is shared by all cases: after "0.51" has modified it, "150.4" would look
        // like a change as well if the flag were not cleared.
        m_Document.SetModifiedFlag(false);
        const unsigned update = RunCommand([&](CProjOptionsDlg& dialog) {
            SetItemText(&dialog, c.id, c.text);
            dialog.accept();
        });
        EXPECT_EQ(c.changed, (update & kViewClearResults) != 0) << c.id << " " << c.text;
        EXPECT_EQ(c.changed, m_Document.IsModified()) << c.id << " " << c.text;
    }
}

TEST_F(ProjectOptions, RangesOfTheEntries)
{
    // The cases sit on and just beyond the limits, which are themselves allowed: 25 passes in box
    // 1031 and 24.9 does not. The wording differs between boxes, with or without "Please" and the
    // full stop, and is compared exactly.
    const struct {
        int id;
        const char* text;
        const char* message;  // "" accepted
    } cases[] = {
        {1029, "1", ""},
        {1029, "1.01", "Please enter a number between 0 and 1."},
        {1029, "", "Please enter a number."},
        {1030, "1", ""},
        {1030, "1.01", "Enter a number between 0 and 1"},
        {1033, "0.1", ""},
        {1033, "0.09", "Please enter a number between 0.1 and 1.5."},
        {1033, "1.51", "Please enter a number between 0.1 and 1.5."},
        {1027, "500", ""},
        {1027, "501", "Please enter an integer between 0 and 500."},
        {1028, "500", ""},
        {1028, "500.5", "Please enter a number between 0 and 500."},
        {1031, "25", ""},
        {1031, "24.9", "Please enter a number between 25 and 900."},
        {1031, "900.1", "Please enter a number between 25 and 900."},
        {1032, "10", ""},
        {1032, "9.9", "Enter a number between 10 and 1000"},
        {1032, "1000", ""},
        {1032, "", "Enter a number"},
        {105, "1", ""},
        {105, "1.01", "Enter a number between 0.001 and 1"},
        {105, "0.001", ""},
        {105, "0.0009", "Enter a number between 0.001 and 1"},
        {105, "", "Enter a number"},
    };
    for (const auto& c : cases) {
        // Without this, an accepted case would find the message of the refused case before it.
        m_Services.Messages().Clear();
        CProjOptionsData data;
        // Fresh data for each case leaves the typed box as the only difference; the document's
        // command is not involved, so nothing here applies the entry to the project.
        FillProjectOptions(data);
        CProjOptionsDlg dialog(data);
        dialog.OnInitDialog();
        SetItemText(&dialog, c.id, c.text);
        dialog.accept();
        EXPECT_EQ(c.message[0] == '\0', dialog.result() == QDialog::Accepted) << c.id << " " << c.text;
        const std::string last = m_Services.Messages().Texts().empty() ? "" : m_Services.Messages().Last().text;
        EXPECT_EQ(c.message, last) << c.id << " " << c.text;
    }
}

TEST_F(ProjectOptions, StorageRoutingDefaultAllowsLongTimeSteps)
{
    auto* rorb = new CEmulationLossModel();
    rorb->m_Name = "RORB";
    g_HydrologicalModels.AddTail(rorb);
    // The allowed range of the step depends on the default model: with the storage routing model
    // 120 passes and 0.004 is too small, while the fresh project's default accepts 1 and refuses
    // 2. A null model in a row stands for that default.
    const struct {
        CLossModel* model;
        int userStep;
        const char* text;
        bool accepted;
    } cases[] = {
        {rorb, 1, "120", true},
        {rorb, 1, "120.1", false},
        {rorb, 1, "0.004", false},
        {rorb, 0, "", true},    // the program sets the step: empty allowed
        {rorb, 1, "", false},
        {nullptr, 1, "1", true},
        {nullptr, 1, "2", false},
    };
    // Kept before the loop overwrites the global; the rows with a null model come after the others
    // and need the first default back.
    CLossModel* rational = g_DefaultHydrologicalModel;
    for (const auto& c : cases) {
        g_DefaultHydrologicalModel = c.model ? c.model : rational;
        CProjOptionsData data;
        FillProjectOptions(data);
        // Set after the filling, so that the row's value is the one the dialog sees.
        data.m_UserTimeStepSet = c.userStep;
        CProjOptionsDlg dialog(data);
        dialog.OnInitDialog();
        SetItemText(&dialog, 105, c.text);
        dialog.accept();
        EXPECT_EQ(c.accepted, dialog.result() == QDialog::Accepted) << c.text << " " << c.userStep;
    }
}

TEST_F(ProjectOptions, ChangingTheDefaultModelMakesCancelCloseAndApply)
{
    auto* ilcl = new CContinuingLossModel(2);
    ilcl->m_Name = "ILCL";
    g_HydrologicalModels.AddTail(ilcl);
    auto* catchment = new CCatchment();
    // The catchment starts on the project's default model, which is what lets it follow the change
    // to the new one.
    catchment->m_Model = g_DefaultHydrologicalModel;
    g_ShapeList->AddShape(catchment);
    const unsigned update = RunCommand([](CProjOptionsDlg& dialog) {
        auto* list = dialog.findChild<QComboBox*>("143");
        // The new model was added at the tail of the list, behind the one already there, so it is
        // entry 1.
        list->setCurrentIndex(1);
        // The handler is called directly, as if a person had picked the entry. From then on button
        // 2 reads "&Close" and leaving through it keeps the choice.
        dialog.OnSelchangeDefaultModel();
        EXPECT_EQ("&Close", GetItemText(&dialog, 2));
        dialog.reject();  // acts as OK
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    });
    EXPECT_EQ(ilcl, g_DefaultHydrologicalModel);
    EXPECT_EQ(1, g_DefaultModelIndex);
    EXPECT_EQ(ilcl, catchment->m_Model);  // it had no model of its own
    EXPECT_NE(0u, update & kViewClearResults);
    EXPECT_TRUE(m_Document.IsModified());

    // Back to the Rational Method: its own menu bar is chosen.
    const unsigned back = RunCommand([](CProjOptionsDlg& dialog) {
        dialog.findChild<QComboBox*>("143")->setCurrentIndex(0);
        dialog.OnSelchangeDefaultModel();
        dialog.accept();
    });
    EXPECT_EQ(4, g_DefaultHydrologicalModel->m_Type);
    EXPECT_NE(0u, back & kViewChooseMenu);
}

TEST_F(ProjectOptions, CancelWithoutAChangeLeavesEveryOption)
{
    // The fixture does not set this factor, so its value is noted here, unlike the time step,
    // which is known to be 0.5.
    const float climate = g_ClimateChangeFactor;
    const unsigned update = RunCommand([](CProjOptionsDlg& dialog) {
        SetItemText(&dialog, 1033, "1.4");
        SetItemText(&dialog, 105, "0.2");
        // The default model was not touched, so reject still means Cancel here, and both typed
        // values are dropped.
        dialog.reject();
    });
    EXPECT_EQ(0u, update & kViewClearResults);
    EXPECT_FLOAT_EQ(climate, g_ClimateChangeFactor);
    EXPECT_FLOAT_EQ(0.5f, g_TimeStep);
    EXPECT_FALSE(m_Document.IsModified());
}

TEST_F(ProjectOptions, AppliedOptionsReachThePitsAndTheChainageWarning)
{
    auto* sag = new CPit();
    sag->m_PitKind = CPit::kSag;
    g_ShapeList->AddShape(sag);
    auto* onGrade = new CPit();
    onGrade->m_PitKind = CPit::kOnGrade;
    g_ShapeList->AddShape(onGrade);
    auto* own = new CPit();
    own->m_PitKind = CPit::kSag;
    // This pit has its own blocking factor, so it has to keep 0.1 although it is a sag pit and the
    // default for sag pits becomes 0.5.
    own->m_UsesDefaultBlocking = 0;
    own->m_BlockingFactor = 0.1f;
    g_ShapeList->AddShape(own);
    const int chainage = g_ChainageDownstream;
    RunCommand([chainage](CProjOptionsDlg& dialog) {
        SetItemText(&dialog, 1029, "0.5");
        SetItemText(&dialog, 1030, "0.2");
        // Picks whichever direction is not the current one, 1246 if the flag is set and 132 if
        // not, so the warning is provoked whatever a fresh project starts with.
        auto* other = qobject_cast<QAbstractButton*>(DialogItem(&dialog, chainage ? 1246 : 132));
        other->setChecked(true);
        dialog.accept();
    });
    EXPECT_FLOAT_EQ(0.5f, sag->m_BlockingFactor);
    EXPECT_FLOAT_EQ(0.2f, onGrade->m_BlockingFactor);
    EXPECT_FLOAT_EQ(0.1f, own->m_BlockingFactor);
    EXPECT_EQ(chainage ? 0 : 1, g_ChainageDownstream);
    EXPECT_EQ("Warning: If surface levels have been specified for pipes between pits, the Chainages will now be wrong.  "
              "Please correct them now by editing the pipe data and changing the Survey Data.",
              m_Services.Messages().Last().text);
}

TEST_F(ProjectOptions, ControlStates)
{
    g_BetaFeatures = 1;
    g_CompleteStormsEnabled = 1;
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    // Box 1032 is shown for this spacing, while it stays hidden for "50". The globals have to be
    // set before FillProjectOptions copies the options into the data.
    g_MaxSolutionPointSpacing = "100";
    CProjOptionsData data;
    FillProjectOptions(data);
    data.m_HasCompleteBasin = 1;
    CProjOptionsDlg dialog(data);
    dialog.OnInitDialog();
    EXPECT_FALSE(DialogItem(&dialog, 1197)->isEnabled());
    EXPECT_FALSE(DialogItem(&dialog, 1497)->isEnabled());
    EXPECT_TRUE(IsItemVisible(&dialog, 1032));
    EXPECT_TRUE(IsItemVisible(&dialog, 1619));
    EXPECT_FALSE(IsItemVisible(&dialog, 1620));
    EXPECT_TRUE(IsItemVisible(&dialog, 138));   // beta features, ensembles of storms
    EXPECT_TRUE(IsItemVisible(&dialog, 139));   // complete storms enabled
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 1621))->setChecked(true);
    // Setting a button from code does not send Qt's clicked signal, so the handlers are called
    // directly after each change.
    dialog.OnStormSelection();
    EXPECT_FALSE(IsItemVisible(&dialog, 138));
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 1533))->setChecked(false);
    dialog.OnEnsembleProcedures();
    EXPECT_FALSE(IsItemVisible(&dialog, 1619));
    // Control 139 was still shown after the storm selection changed; switching the ensemble
    // procedures off is what hides it.
    EXPECT_FALSE(IsItemVisible(&dialog, 139));
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 1247))->setChecked(true);
    dialog.OnProgramTimeStep();
    // With the step left to the program there is nothing to type, so its box is disabled.
    EXPECT_FALSE(DialogItem(&dialog, 105)->isEnabled());
    dialog.OnHelp();
    EXPECT_EQ(std::vector<std::string>{"Project options PS.htm"}, m_Services.Help().Pages());
    dialog.adjustSize();
    // The picture is for a person to look at; no check compares it.
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CProjOptionsDlg.png"));
}

} // namespace
