/*
 * Runs the real sub-catchment dialogs under scripts and checks which one opens, which input it
 * accepts and what ends up in the CCatchment. The fixture sets up a project with five loss models,
 * two sub-catchments and an undo recorder. A test registers a script under a dialog's class name;
 * when EditData or one of the EditWith calls asks for that name, the script fills numbered
 * controls and accepts or rejects. The test then reads the messages, the list of dialogs run, the
 * undo steps and the fields. Globals such as g_DefaultHydrologicalModel have to be set before the
 * edit starts.
 */
#include "hydrology/ui/CatchmentEmulationDlg.h"
#include "hydrology/ui/RatCatchmentDlg.h"
#include "hydrology/ui/SubCatchDlg.h"

#include "app/UndoHistory.h"
#include "app/ui/DialogExchange.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/StormDialogData.h"
#include "support/TestSupport.h"
#include "support/UndoRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Paints the dialog into a PNG in the test output directory. grab() renders a widget that is not
// on the screen, so a script can call this in the middle of an edit.
void SaveScreenshot(QWidget& dialog, const char* name)
{
    // A dialog that has not been shown may not have been laid out yet, so it takes its preferred
    // size before it is painted.
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png"));
}

// Serialises the sub-catchment into memory, so two states can be compared whole without listing
// the fields. A field that Serialize does not write would escape the comparison.
std::vector<std::uint8_t> Bytes(CCatchment& c)
{
    CArchive ar(CArchive::store);
    c.Serialize(ar);
    return ar.GetBytes();
}

// Translates the Qt result into the code that the edit call expects. A dialog that is still open
// has result 0, the same as Rejected, so a script that ends without closing its dialog counts as
// cancelled.
int Result(const QDialog& dialog) { return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL; }

// Picks a model by its visible name. Scripts that want the dialog to react call OnSelchangeModel()
// afterwards.
void SelectModel(QDialog& dialog, const std::string& name)
{
    // Controls carry their number as Qt object name, and 257 is the list of models. A name that is
    // not in the list gives index -1 from findText, which clears the selection.
    auto* combo = dialog.findChild<QComboBox*>("257");
    combo->setCurrentIndex(combo->findText(QString::fromStdString(name)));
}

// The members are public because the table in EachModelFamilyOpensItsDialog forms pointers to them
// through the name CatchmentDialogs. With protected members, the test classes that derive from
// this one could not do that.
class CatchmentDialogs : public ::testing::Test {
public:
    // Builds the common starting point: Cat1 with 2.0 of area, split 30 + 10 + 60 = 100 % into
    // paved, supplementary and grassed, using the Rational Method. Many expected numbers below are
    // worked out from this split.
    CatchmentDialogs() : m_Use(m_Services.Services())
    {
        // Has to run first: the model that a fresh project supplies is later fetched as the head
        // of the list, and the models added here line up behind it.
        StartFreshProject();
        m_PreviousList = g_ShapeList;
        g_ShapeList = &m_List;
        // The recorder's history works on the same list as g_ShapeList, so Undo() in a test
        // restores the shapes that the test edited.
        m_Undo.m_History.m_ShapeList = &m_List;
        m_PreviousAccess = InstallPlanViewAccess(&m_Undo);
        m_Rational = g_HydrologicalModels.GetHead();
        m_Ilcl = Add(new CContinuingLossModel(2), "ILCL");
        m_Okrim = Add(new COkrimLossModel(), "Okrim");
        m_Rorb = Add(new CEmulationLossModel(), "RORB");
        m_Runoff = Add(new CRunoffLossModel(), "Runoff C");
        m_Catchment = new CCatchment();
        m_Catchment->SetName("Cat1");
        m_Catchment->m_Area = 2.0f;
        m_Catchment->m_PavedPercent = 30.0f;
        m_Catchment->m_SupplementaryPercent = 10.0f;
        m_Catchment->m_GrassedPercent = 60.0f;
        m_Catchment->m_GrassedTime = 10.0f;
        m_Catchment->m_Model = m_Rational;
        g_ShapeList->AddShape(m_Catchment);
        // Cat2 is there for the duplicate-name checks, which type its name in other letter cases.
        auto* other = new CCatchment();
        other->SetName("Cat2");
        g_ShapeList->AddShape(other);
    }
    // Puts the globals back in the reverse of the order in which the constructor replaced them,
    // then leaves a fresh project for the next test.
    ~CatchmentDialogs() override
    {
        // The shapes go first, while the recorder is still installed and the models they point to
        // still exist.
        m_List.DeleteAll(nullptr);
        InstallPlanViewAccess(m_PreviousAccess);
        g_ShapeList = m_PreviousList;
        StartFreshProject();
    }
    // Appends at the tail, so the order of the calls is the order in the project's list. The
    // concrete type is returned so that a test can go on to set fields, as the RAFTS cases do with
    // m_Type.
    template <class T>
    T* Add(T* model, const char* name)
    {
        model->m_Name = name;
        g_HydrologicalModels.AddTail(model);
        return model;
    }
    // Registers the dialog of that class to run the script on the real dialog instead of waiting
    // for a person.
    template <class Dialog>
    void Script(const char* name, std::function<void(Dialog&)> script)
    {
        // The script is copied into the registration because it runs long after Script() has
        // returned. Whatever the script itself captured by reference must still be alive when the
        // dialog opens.
        m_Services.Dialogs().RegisterDialog(name, [script](CDialogData& data) {
            // The cast holds for the three sub-catchment dialogs, which are all built from
            // CCatchmentDlgData. A dialog with other data, such as the storm choice, has to be
            // registered directly.
            Dialog dialog(static_cast<CCatchmentDlgData&>(data));
            // Nothing shows the dialog here, so the initialisation is called by hand before the
            // script reads or changes a control.
            dialog.OnInitDialog();
            script(dialog);
            return Result(dialog);
        });
    }
    // Names of the dialogs asked for so far, oldest first. A request that found no registered
    // script is listed too, and EachModelFamilyOpensItsDialog relies on that.
    std::vector<std::string> Run() { return m_Services.Dialogs().DialogsRun(); }

    shapelist m_List;
    shapelist* m_PreviousList = nullptr;
    // Must stay above m_Use, which is built from it: members are constructed in the order of
    // declaration and destroyed in reverse, so the services outlive their installation.
    CScriptedServices m_Services;
    ScopedServices m_Use;
    UndoRecorder m_Undo;
    CPlanViewAccess* m_PreviousAccess = nullptr;
    CLossModel* m_Rational = nullptr;
    CLossModel* m_Ilcl = nullptr;
    CLossModel* m_Okrim = nullptr;
    CLossModel* m_Rorb = nullptr;
    CLossModel* m_Runoff = nullptr;
    CCatchment* m_Catchment = nullptr;
};

// The dialog follows the sub-catchment's own model as long as that model and the default are both
// Rational or both not. Okrim with an IL/CL default opens CSubCatchDlg, whereas IL/CL with a
// Rational default opens the Rational dialog.
TEST_F(CatchmentDialogs, EachModelFamilyOpensItsDialog)
{
    const struct {
        CLossModel* CatchmentDialogs::*model;
        CLossModel* CatchmentDialogs::*defaultModel;
        const char* dialog;
    } cases[] = {
        {&CatchmentDialogs::m_Rational, &CatchmentDialogs::m_Rational, "CRatCatchmentDlg"},
        {&CatchmentDialogs::m_Ilcl, &CatchmentDialogs::m_Ilcl, "CSubCatchDlg"},
        {&CatchmentDialogs::m_Okrim, &CatchmentDialogs::m_Ilcl, "CSubCatchDlg"},
        {&CatchmentDialogs::m_Runoff, &CatchmentDialogs::m_Ilcl, "CCatchmentEmulationDlg"},  // type 3
        {&CatchmentDialogs::m_Rorb, &CatchmentDialogs::m_Ilcl, "CCatchmentEmulationDlg"},
        // A model across the Rational Method from the default opens the default's dialog.
        {&CatchmentDialogs::m_Ilcl, &CatchmentDialogs::m_Rational, "CRatCatchmentDlg"},
    };
    for (const auto& c : cases) {
        m_Catchment->m_Model = this->*c.model;
        m_Catchment->m_OwnModel = 1;
        g_DefaultHydrologicalModel = this->*c.defaultModel;
        // The list of dialogs run grows over the whole loop, so the check is for one more entry
        // than before and for its name at the end.
        const std::size_t before = Run().size();
        EXPECT_FALSE(m_Catchment->EditData(nullptr));  // nothing registered: cancelled
        ASSERT_EQ(before + 1, Run().size());
        EXPECT_EQ(c.dialog, Run().back()) << (this->*c.model)->m_Name;
    }
}

// The refusal comes before any dialog is requested. The model that the fixture gave to the
// sub-catchment does not make up for the missing default.
TEST_F(CatchmentDialogs, NoDefaultModelIsRefused)
{
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    EXPECT_EQ("Please select the default hydrological model under the Project / Hydrological Models menu item, then try again.",
              m_Services.Messages().Last().text);
    EXPECT_TRUE(Run().empty());
}

// Cancel leaves the sub-catchment as it was, byte for byte, with its model: neither the default
// model that the dialog opened with, nor a model chosen in the dialog, is applied.
TEST_F(CatchmentDialogs, CancelChangesNothing)
{
    // Type 4 is the type of the Rational Method, so choosing this model stays within the family of
    // the open dialog.
    auto* second = Add(new CLossModel("Rational 2", 4), "Rational 2");
    m_Catchment->m_Model = m_Ilcl;  // across the Rational Method from the default
    m_Catchment->m_OwnModel = 1;
    const std::vector<std::uint8_t> before = Bytes(*m_Catchment);
    Script<CRatCatchmentDlg>("CRatCatchmentDlg", [&](CRatCatchmentDlg& dialog) {
        SetItemText(&dialog, 176, "Renamed");
        SelectModel(dialog, "Rational 2");
        dialog.OnSelchangeModel();
        // The dialog raises this flag when the chosen model needs another dialog. The next test
        // expects it to be set.
        EXPECT_FALSE(g_ReopenCatchmentDialog);  // the same family: the dialog stays
        dialog.reject();
    });
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    EXPECT_EQ(before, Bytes(*m_Catchment));
    // The model is also compared by address, so the check does not depend on how Serialize writes
    // a reference to it.
    EXPECT_EQ(m_Ilcl, m_Catchment->m_Model);
    EXPECT_EQ(1, m_Catchment->m_OwnModel);
    EXPECT_EQ(0, static_cast<int>(m_Undo.Kinds().size()));
    (void)second;
}

TEST_F(CatchmentDialogs, AModelOfAnotherFamilyReopensWithItAndCancelThereKeepsTheOldModel)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    // A model of type 0 is edited in the Rational dialog, even though the default here is an IL/CL
    // model.
    auto* extended = Add(new CLossModel("Extended", 0), "Extended");
    m_Catchment->m_Model = extended;
    m_Catchment->m_OwnModel = 1;
    const std::vector<std::uint8_t> before = Bytes(*m_Catchment);
    // The script neither accepts nor rejects. The flag marks the change of family, and the list of
    // dialogs run shows that CSubCatchDlg came next.
    Script<CRatCatchmentDlg>("CRatCatchmentDlg", [&](CRatCatchmentDlg& dialog) {
        SelectModel(dialog, "Okrim");
        dialog.OnSelchangeModel();
        EXPECT_TRUE(g_ReopenCatchmentDialog);
    });
    // Stays null unless the second script runs, so the later comparison proves that the reopened
    // dialog was reached.
    CLossModel* opened = nullptr;
    Script<CSubCatchDlg>("CSubCatchDlg", [&](CSubCatchDlg& dialog) {
        opened = m_Okrim;
        EXPECT_EQ("Okrim", GetItemText(&dialog, 257));
        dialog.reject();
    });
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    EXPECT_EQ((std::vector<std::string>{"CRatCatchmentDlg", "CSubCatchDlg"}), Run());
    EXPECT_EQ(m_Okrim, opened);
    // Cancelling the second dialog also drops the choice made in the first: the sub-catchment is
    // back at the model it had before the edit.
    EXPECT_EQ(extended, m_Catchment->m_Model);
    EXPECT_EQ(before, Bytes(*m_Catchment));
}

TEST_F(CatchmentDialogs, DefaultModelOfAnotherFamilyOpensItsDialogAndOkThereApplies)
{
    g_DefaultHydrologicalModel = m_Rorb;
    // Layout 0 goes with the RORB expectations in the script below. The RAFTS test sets layout 1
    // and expects a slope caption.
    g_RunoffRoutingLayout = 0;
    m_Catchment->m_Model = m_Ilcl;
    m_Catchment->m_OwnModel = 1;
    Script<CSubCatchDlg>("CSubCatchDlg", [](CSubCatchDlg& dialog) { dialog.OnDefaultModel(); });
    Script<CCatchmentEmulationDlg>("CCatchmentEmulationDlg", [](CCatchmentEmulationDlg& dialog) {
        EXPECT_FALSE(IsItemVisible(&dialog, 1367));  // RORB: no slope or Manning's n
        EXPECT_FALSE(IsItemVisible(&dialog, 257));   // the default model: no list
        dialog.accept();
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    EXPECT_EQ((std::vector<std::string>{"CSubCatchDlg", "CCatchmentEmulationDlg"}), Run());
    EXPECT_EQ(m_Rorb, m_Catchment->m_Model);
    EXPECT_EQ(0, m_Catchment->m_OwnModel);
    // Passing through two dialogs is still one edit, so a single undo step is recorded.
    EXPECT_EQ(1, static_cast<int>(m_Undo.Kinds().size()));
}

TEST_F(CatchmentDialogs, SubCatchmentChecksInOrder)
{
    g_DefaultHydrologicalModel = m_Okrim;
    m_Catchment->m_Model = m_Okrim;
    // Kept in a variable because the table stores its c_str(), which is valid only while this
    // string lives.
    const std::string total = "Please adjust the percentage areas so that the total does not exceed 100%";
    const struct {
        int id;
        const char* text;
        const char* message;  // "" accepted
    } cases[] = {
        {176, "", "Please specify a name for this sub-catchment"},
        {176, "CAT2", "CAT2 is already used.  Please specify a different name."},
        {244, "0.0001", ""},
        {244, "0.00009", "Enter a number between 0.0001 and 99999"},
        {244, "", "Enter a number"},
        {245, "30", ""},
        {245, "100.1", "Enter a number between 0 and 100"},
        {247, "99", "Please enter a value greater than 0 (because supplementary area is greater than 0)"},
        {247, "100", "Enter a number between 0 and 99"},
        {249, "60.002", total.c_str()},  // 30 + 10 + 60.002 > 100.001
        {249, "60.001", ""},
        {246, "999", ""},
        {246, "999.1", "Enter a number between 0 and 999"},
        {1238, "-0.1", "Enter a number between 0 and 999"},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        // The rows for 247 need a grassed share of 0. With 99 typed, 30 + 99 = 129 would break the
        // total as well, but the message about the zero value is expected, so that check comes
        // before the total.
        m_Catchment->m_GrassedPercent = c.id == 247 ? 0.0f : 60.0f;
        CCatchmentDlgData data;
        CLossModel* model = m_Okrim;
        int own = 0;
        // Starts as false, so a script that did not run would show up as a failure in the accepted
        // rows.
        bool accepted = false;
        Script<CSubCatchDlg>("CSubCatchDlg", [&](CSubCatchDlg& dialog) {
            SetItemText(&dialog, c.id, c.text);
            dialog.accept();
            accepted = dialog.result() == QDialog::Accepted;
        });
        // Goes straight to this dialog and bypasses the choice that EditData makes from the
        // models.
        m_Catchment->EditWithSubCatchDialog(nullptr, model, own);
        EXPECT_EQ(c.message[0] == '\0', accepted) << c.id << " " << c.text;
        const std::string last = m_Services.Messages().Texts().empty() ? "" : m_Services.Messages().Last().text;
        // Compares only as much of the message as the table gives. For an accepted row that is an
        // empty string, which matches anything, so the test for no messages at all follows.
        EXPECT_EQ(c.message, last.substr(0, std::string(c.message).size())) << c.id << " " << c.text;
        if (c.message[0] == '\0') {
            EXPECT_TRUE(m_Services.Messages().Texts().empty()) << c.id;
        }
    }
}

// Control 246 serves two remembered texts: the total time at data level 0 and the additional time
// at level 1. Switching stores the visible text and shows the other one, so the control reads 7,
// 0, then 2 typed, 7, 9 typed, 2 and 9.
TEST_F(CatchmentDialogs, TimesOfEachDataLevelAreKeptWhenSwitching)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    m_Catchment->m_Model = m_Ilcl;
    m_Catchment->m_PavedTime = 7.0f;
    m_Catchment->m_SupplementaryTime = 8.0f;
    m_Catchment->m_GrassedTime = 20.0f;
    Script<CSubCatchDlg>("CSubCatchDlg", [](CSubCatchDlg& dialog) {
        EXPECT_EQ("7", GetItemText(&dialog, 246));
        dialog.OnDataLevel(1);
        // The detailed set starts from the remembered texts, "0" when there are none.
        EXPECT_EQ("0", GetItemText(&dialog, 246));
        SetItemText(&dialog, 246, "2");
        dialog.OnDataLevel(0);
        EXPECT_EQ("7", GetItemText(&dialog, 246));
        SetItemText(&dialog, 246, "9");
        dialog.OnDataLevel(1);
        EXPECT_EQ("2", GetItemText(&dialog, 246));
        // Returns to level 0 before accepting, so the 9 becomes the paved time while the 2
        // survives as the text of the other level.
        dialog.OnDataLevel(0);
        EXPECT_EQ("9", GetItemText(&dialog, 246));
        SaveScreenshot(dialog, "CSubCatchDlg");
        dialog.accept();
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    EXPECT_EQ(9.0f, m_Catchment->m_PavedTime);
    EXPECT_EQ("2", m_Catchment->m_PavedAdditionalTimeText);
    EXPECT_EQ("9", m_Catchment->m_PavedTotalTimeText);
}

TEST_F(CatchmentDialogs, SteepGrassedFlowPathDrawsAdviceAndYesKeepsTheDialogOpen)
{
    g_DefaultHydrologicalModel = m_Okrim;
    m_Catchment->m_Model = m_Okrim;
    m_Catchment->m_DataLevel = 1;
    // The paved and supplementary paths are short and gentle enough to draw no advice. The grassed
    // one does, with 30 m over 20 m, 15 % over 10 % and n = 0.05 over 0.04, so there is one
    // question per attempt to accept.
    m_Catchment->m_PavedLength = 10.0f;
    m_Catchment->m_PavedSlope = 2.0f;
    m_Catchment->m_PavedRoughness = 0.02f;
    m_Catchment->m_SupplementaryLength = 10.0f;
    m_Catchment->m_SupplementarySlope = 2.0f;
    m_Catchment->m_SupplementaryRoughness = 0.02f;
    m_Catchment->m_GrassedLength = 30.0f;
    m_Catchment->m_GrassedSlope = 15.0f;
    m_Catchment->m_GrassedRoughness = 0.05f;
    // Answers are used up in order: Yes belongs to the first accept and sends the user back to the
    // dialog, No belongs to the second and lets the value stand.
    m_Services.Messages().QueueAnswer(IDYES);
    m_Services.Messages().QueueAnswer(IDNO);
    Script<CSubCatchDlg>("CSubCatchDlg", [](CSubCatchDlg& dialog) {
        dialog.accept();
        EXPECT_NE(QDialog::Accepted, dialog.result());
        // Typed between the two attempts; finding it in the sub-catchment afterwards shows that
        // the same dialog carried on and was stored.
        SetItemText(&dialog, 141, "checked on site");
        dialog.accept();  // No: keep it
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    const std::string advice = "A maximum overland sheet flow path length of 20m is recommended for steep grassland.  Do "
                               "you want to change it?";
    EXPECT_EQ(2, m_Services.Messages().CountOf(advice));
    EXPECT_EQ("checked on site", m_Catchment->m_Comments);
}

// The limit depends on slope and roughness. At 10.1 %, n = 0.041 draws the 20 m advice for a path
// of 20.1 m, while n = 0.04 belongs to the 50 m limit, so 30 m passes and 50.1 m does not. A path
// of exactly 20 m is still within its limit.
TEST_F(CatchmentDialogs, FlowPathAdviceFirstThatApplies)
{
    const struct {
        float length, slope, n;
        const char* start;  // "" none
    } cases[] = {
        {20.0f, 15.0f, 0.05f, ""},
        {20.1f, 10.1f, 0.041f, "A maximum overland sheet flow path length of 20m"},
        {30.0f, 15.0f, 0.04f, ""},
        {50.1f, 10.1f, 0.04f, "A maximum overland sheet flow path length of 50m"},
        {100.1f, 1.1f, 0.0f, "A maximum overland sheet flow path length of 100m"},
        {150.0f, 1.0f, 0.0f, ""},
        {200.1f, 0.5f, 0.0f, "A maximum overland sheet flow path length of 200m"},
    };
    for (const auto& c : cases) {
        const std::string advice = OverlandFlowPathAdvice(c.length, c.slope, c.n);
        EXPECT_EQ(c.start, advice.substr(0, std::string(c.start).size())) << c.length;
        // An empty start matches any advice in the comparison above, so this line is what proves
        // that no advice was given.
        EXPECT_EQ(c.start[0] == '\0', advice.empty()) << c.length;
    }
}

TEST_F(CatchmentDialogs, RationalImperviousShareKeepsThePavedToSupplementaryRatio)
{
    // In this dialog, control 247 holds paved and supplementary together. The new 60 and the
    // grassed 40 add up to 100, and the times in 1269 and 1316 go to the paved and the grassed
    // part.
    Script<CRatCatchmentDlg>("CRatCatchmentDlg", [](CRatCatchmentDlg& dialog) {
        EXPECT_EQ("40", GetItemText(&dialog, 247));  // 30 + 10
        EXPECT_FALSE(IsItemVisible(&dialog, 245));   // no roofs outside AS 3500
        SetItemText(&dialog, 247, "60");
        SetItemText(&dialog, 249, "40");
        SetItemText(&dialog, 1269, "6");
        SetItemText(&dialog, 1316, "12");
        SaveScreenshot(dialog, "CRatCatchmentDlg");
        dialog.accept();
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    // 30 : 10 scaled to a sum of 60: 60 * 30 / 40 = 45 and 60 * 10 / 40 = 15.
    EXPECT_FLOAT_EQ(45.0f, m_Catchment->m_PavedPercent);
    EXPECT_FLOAT_EQ(15.0f, m_Catchment->m_SupplementaryPercent);
    EXPECT_FLOAT_EQ(40.0f, m_Catchment->m_GrassedPercent);
    EXPECT_FLOAT_EQ(6.0f, m_Catchment->m_PavedTime);
    EXPECT_FLOAT_EQ(12.0f, m_Catchment->m_GrassedTime);
    EXPECT_EQ(1, static_cast<int>(m_Undo.Kinds().size()));
    // One undo brings back the shares from before the edit, although the dialog changed several
    // fields at once.
    m_Undo.m_History.Undo();
    EXPECT_FLOAT_EQ(30.0f, m_Catchment->m_PavedPercent);
}

TEST_F(CatchmentDialogs, RationalWithRoofsSetsFiveMinuteTimes)
{
    // With procedure 2 the roof control 245 appears and the time control 1269 is hidden. The test
    // above, which leaves the procedure alone, finds no roof control.
    m_Rational->m_RationalProcedure = 2;
    m_Catchment->m_PavedTime = 8.0f;
    m_Catchment->m_GrassedTime = 15.0f;
    Script<CRatCatchmentDlg>("CRatCatchmentDlg", [](CRatCatchmentDlg& dialog) {
        EXPECT_TRUE(IsItemVisible(&dialog, 245));
        EXPECT_FALSE(IsItemVisible(&dialog, 1269));
        EXPECT_EQ("0", GetItemText(&dialog, 245));  // roofed fraction 0: all of the 40 % impervious
        SetItemText(&dialog, 245, "20");
        SetItemText(&dialog, 247, "20");
        dialog.accept();
    });
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    // The times of 8 and 15 minutes set above are replaced by 5, though the script typed no time.
    EXPECT_FLOAT_EQ(5.0f, m_Catchment->m_PavedTime);
    EXPECT_FLOAT_EQ(5.0f, m_Catchment->m_GrassedTime);
    EXPECT_FLOAT_EQ(0.0f, m_Catchment->m_SupplementaryTime);
    EXPECT_FLOAT_EQ(0.5f, m_Catchment->m_RoofedFraction);  // 20 / (20 + 20)
    // The sealed 40 % keeps its 30 : 10 split between paved and supplementary.
    EXPECT_FLOAT_EQ(40.0f, m_Catchment->m_PavedPercent + m_Catchment->m_SupplementaryPercent);
    EXPECT_EQ(1, g_RoofedAreasUsed);
}

// Type 4 refuses a total above 100 %, while type 2 wants the total to be 100 %: with 60 % grassed,
// 39 gives 99 and is refused, and 40 gives 100 and passes.
TEST_F(CatchmentDialogs, RationalChecks)
{
    const struct {
        int modelType;
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {4, 247, "40", ""},
        {4, 247, "40.002", "Please adjust the percentage areas so that the total does not exceed 100%"},
        {4, 249, "100.1", "Enter a number between 0 and 100"},
        {4, 244, "99999", ""},
        {4, 244, "100000", "Enter a number between 0.0001 and 99999"},
        {4, 176, "cat2", "cat2 is already used.  Please specify a different name."},
        {2, 247, "39", "Please adjust the percentage areas so that the total is 100%"},
        {2, 247, "40", ""},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        // The model lives on the stack for one round, so nothing may keep its address after that.
        CLossModel model("M", c.modelType);
        CLossModel* chosen = &model;
        int own = 1;
        bool accepted = false;
        Script<CRatCatchmentDlg>("CRatCatchmentDlg", [&](CRatCatchmentDlg& dialog) {
            SetItemText(&dialog, c.id, c.text);
            dialog.accept();
            accepted = dialog.result() == QDialog::Accepted;
            if (c.modelType == 2) {
            EXPECT_EQ("Sub-catchment data (IL-CL model)", dialog.windowTitle().toStdString());
        }
        });
        const std::vector<std::uint8_t> before = Bytes(*m_Catchment);
        m_Catchment->EditWithRationalDialog(nullptr, chosen, own);
        EXPECT_EQ(c.message[0] == '\0', accepted) << c.id << " " << c.text;
        const std::string last = m_Services.Messages().Texts().empty() ? "" : m_Services.Messages().Last().text;
        EXPECT_EQ(c.message, last) << c.id << " " << c.text;
        // Put the sub-catchment back for the next case.
        m_Catchment->m_PavedPercent = 30.0f;
        m_Catchment->m_SupplementaryPercent = 10.0f;
        m_Catchment->m_GrassedPercent = 60.0f;
        m_Catchment->m_Area = 2.0f;
        m_Catchment->SetName("Cat1");
        // An accepted row may leave the sub-catchment pointing at the local model, which is
        // destroyed at the end of the round, so the project's own model is put back here.
        m_Catchment->m_Model = m_Rational;
        m_Catchment->m_OwnModel = 0;
        (void)before;
    }
}

TEST_F(CatchmentDialogs, StorageRoutingChecksOfTheRaftsLayout)
{
    auto* rafts = Add(new CEmulationLossModel(), "RAFTS");
    // A newly built CEmulationLossModel behaves as RORB in the other tests, so type 8 has to be
    // set by hand to get RAFTS.
    rafts->m_Type = 8;
    g_DefaultHydrologicalModel = rafts;
    g_RunoffRoutingLayout = 1;
    m_Catchment->m_Model = rafts;
    const struct {
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {1367, "0.01", ""},
        {1367, "0.009", "Enter a number between 0.01 and 30"},
        {1369, "0.1", ""},
        {1369, "0.11", "Enter a number between 0.01 and 0.1"},
        {1366, "100", ""},
        {1366, "101", "Enter a number between 0 and 100"},
        {176, "Cat2", "Cat2 is already used.  Please specify a different catchment name."},
    };
    for (const auto& c : cases) {
        m_Services.Messages().Clear();
        bool accepted = false;
        Script<CCatchmentEmulationDlg>("CCatchmentEmulationDlg", [&](CCatchmentEmulationDlg& dialog) {
            bool slopeCaption = false;
            // The caption is looked for by its text among all labels, because the test knows no
            // number for it.
            for (QLabel* label : dialog.findChildren<QLabel*>()) slopeCaption = slopeCaption || label->text() == "Sub Catchment Slope (%)";
            EXPECT_TRUE(slopeCaption);
            // Valid slope and roughness go in first, so the value of the row, which may overwrite
            // one of them, is the only possible reason for a refusal.
            SetItemText(&dialog, 1367, "5");
            SetItemText(&dialog, 1369, "0.05");
            SetItemText(&dialog, c.id, c.text);
            if (c.id == 1367 && c.message[0] == '\0') SaveScreenshot(dialog, "CCatchmentEmulationDlg");
            dialog.accept();
            accepted = dialog.result() == QDialog::Accepted;
        });
        CLossModel* chosen = rafts;
        int own = 0;
        m_Catchment->EditWithEmulationDialog(nullptr, chosen, own);
        EXPECT_EQ(c.message[0] == '\0', accepted) << c.id << " " << c.text;
        const std::string last = m_Services.Messages().Texts().empty() ? "" : m_Services.Messages().Last().text;
        EXPECT_EQ(c.message, last) << c.id << " " << c.text;
    }
    // The last accepted case stored the impervious share: grassed is the rest.
    EXPECT_FLOAT_EQ(100.0f, m_Catchment->m_PavedPercent);
    EXPECT_FLOAT_EQ(0.0f, m_Catchment->m_GrassedPercent);
    // The last accepted row changed control 1366, so the slope is the 5 typed beforehand and not
    // the 0.01 of the first row.
    EXPECT_EQ("5", m_Catchment->m_SlopeText);
}

TEST_F(CatchmentDialogs, YouSpecifyWithoutAModelIsRefused)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    m_Catchment->m_Model = m_Ilcl;
    Script<CSubCatchDlg>("CSubCatchDlg", [](CSubCatchDlg& dialog) {
        // Switches from the default model to one of the user's choice. Index -1 then empties the
        // list, which leaves no model to use. The refused dialog stays unaccepted, so the edit as
        // a whole counts as cancelled.
        dialog.OnSpecifyModel();
        dialog.findChild<QComboBox*>("257")->setCurrentIndex(-1);
        dialog.accept();
        EXPECT_NE(QDialog::Accepted, dialog.result());
    });
    EXPECT_FALSE(m_Catchment->EditData(nullptr));
    EXPECT_EQ("Please select a Hydrological Model for this catchment.", m_Services.Messages().Last().text);
    EXPECT_EQ("ERROR", m_Services.Messages().Last().caption);
}

} // namespace

namespace {

// The help page depends on both the dialog and the model: the IL/CL model leads to different pages
// from CSubCatchDlg and CRatCatchmentDlg. Page names are compared exactly, including the letter
// case.
TEST_F(CatchmentDialogs, HelpPageOfEachDialog)
{
    auto* rafts = Add(new CEmulationLossModel(), "RAFTS");
    rafts->m_Type = 8;
    const struct {
        CLossModel* model;
        const char* dialog;
        const char* page;
    } cases[] = {
        {m_Ilcl, "CSubCatchDlg", "IL-Cl sub-catchment PS.html"},
        {m_Okrim, "CSubCatchDlg", "Sub-catchment PS.htm"},
        {m_Rorb, "CCatchmentEmulationDlg", "RORB model layout.htm"},
        {rafts, "CCatchmentEmulationDlg", "RAFTS model layout.htm"},
        {m_Rational, "CRatCatchmentDlg", "Sub-catchment rational method PS.htm"},
        {m_Ilcl, "CRatCatchmentDlg", "IL-CL sub-catchment PS.html"},
    };
    for (const auto& c : cases) {
        // Declared before the dialog that is built on it, so the dialog is destroyed first.
        CCatchmentDlgData data;
        data.m_Model = c.model;
        std::unique_ptr<CCatchmentDlgBase> dialog;
        if (std::string(c.dialog) == "CSubCatchDlg")
            dialog = std::make_unique<CSubCatchDlg>(data);
        else if (std::string(c.dialog) == "CCatchmentEmulationDlg")
            dialog = std::make_unique<CCatchmentEmulationDlg>(data);
        else
            dialog = std::make_unique<CRatCatchmentDlg>(data);
        qobject_cast<QAbstractButton*>(DialogItem(dialog.get(), 57670))->click();
        EXPECT_EQ(c.page, m_Services.Help().Pages().back()) << c.dialog;
    }
}

TEST_F(CatchmentDialogs, CustomisedStormsAloneAreAChange)
{
    g_DefaultHydrologicalModel = m_Ilcl;
    m_Catchment->m_Model = m_Ilcl;
    // Plays the storm dialog: it writes a lag and one major storm choice into the data and reports
    // OK, as a user would by closing it with OK.
    m_Services.Dialogs().RegisterDialog("CCustomiseCatchmentStormDlg", [](CDialogData& d) {
        auto& data = static_cast<CCatchmentStormChoiceData&>(d);
        data.m_TimeLag = 15.0f;
        data.m_MajorChoices[0] = 3;
        return IDOK;
    });
    Script<CSubCatchDlg>("CSubCatchDlg", [](CSubCatchDlg& dialog) {
        dialog.OnCustomiseStorms();
        dialog.accept();
    });
    // No control of the sub-catchment dialog was touched, so the storm data alone must make the
    // edit count as a change and record its undo step.
    EXPECT_TRUE(m_Catchment->EditData(nullptr));
    EXPECT_FLOAT_EQ(15.0f, m_Catchment->m_StartTimeOffset);
    EXPECT_EQ(3, m_Catchment->m_MajorStormChoice[0]);
    EXPECT_EQ(1, static_cast<int>(m_Undo.Kinds().size()));
}

// Leaving the paved box at 100 fills the other two with 0, but at 90 the split of the rest is
// unknown and they stay empty. Leaving the supplementary box fills in the remainder if it is not
// negative: 100 - 90 - 15 = -5 is not entered. A grassed value already typed is kept, even when 60
// + 15 + 5 falls short of 100.
TEST_F(CatchmentDialogs, LeavingThePercentagesCompletesTheOthers)
{
    const struct {
        const char* paved;
        const char* supplementary;
        const char* grassed;
        bool leavePaved;
        const char* supplementaryAfter;
        const char* grassedAfter;
    } cases[] = {
        {"100", "", "", true, "0", "0"},
        {"90", "", "", true, "", ""},
        {"60", "15", "", false, "15", "25"},   // 100 - 60 - 15
        {"90", "15", "", false, "15", ""},     // negative: left empty
        {"60", "15", "5", false, "15", "5"},
    };
    for (const auto& c : cases) {
        CCatchmentDlgData data;
        data.m_Model = m_Okrim;
        CSubCatchDlg dialog(data);
        SetItemText(&dialog, 245, c.paved);
        SetItemText(&dialog, 247, c.supplementary);
        SetItemText(&dialog, 249, c.grassed);
        // The handlers are called directly, because a dialog that is not on the screen gets no
        // real change of focus.
        if (c.leavePaved)
            dialog.OnKillfocusPaved();
        else
            dialog.OnKillfocusSupplementary();
        EXPECT_EQ(c.supplementaryAfter, GetItemText(&dialog, 247)) << c.paved << " " << c.supplementary;
        EXPECT_EQ(c.grassedAfter, GetItemText(&dialog, 249)) << c.paved << " " << c.supplementary;
    }
}

} // namespace

namespace {

TEST_F(CatchmentDialogs, CaptionsFollowTheDataLevelAndTheOverlandFlowEquation)
{
    m_Okrim->m_OverlandFlowEquation = 0;  // Friend's equation
    CCatchmentDlgData data;
    data.m_Model = m_Okrim;
    data.m_Texts[1236] = "0";
    CSubCatchDlg dialog(data);
    dialog.OnInitDialog();
    // Collects the captions that are not hidden. isHidden() is used because isVisible() is false
    // for the children of a dialog that has not been shown, whatever their own state.
    auto captions = [&dialog] {
        std::vector<std::string> texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->isHidden()) texts.push_back(label->text().toStdString());
        return texts;
    };
    auto has = [](const std::vector<std::string>& texts, const char* text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    std::vector<std::string> shown = captions();
    EXPECT_TRUE(has(shown, "Time of concentration (mins)"));
    EXPECT_TRUE(has(shown, "Paved"));
    EXPECT_FALSE(has(shown, "Lag time (minutes)"));  // a zero lag is not shown
    EXPECT_FALSE(IsItemVisible(&dialog, 255));
    EXPECT_FALSE(IsItemVisible(&dialog, 270));
    dialog.OnDataLevel(1);
    // The captions are a snapshot, so they have to be collected again after a change of data
    // level.
    shown = captions();
    EXPECT_TRUE(has(shown, "Additional time (mins)"));
    // This roughness caption belongs to Friend's equation, chosen above; the kinematic wave
    // equation goes with n*.
    EXPECT_TRUE(has(shown, "Horton roughness n"));
    EXPECT_TRUE(IsItemVisible(&dialog, 255));
    EXPECT_FALSE(IsItemVisible(&dialog, 262));
    dialog.OnDataLevel(2);
    shown = captions();
    EXPECT_TRUE(has(shown, "Lag factor (0.0 to 1.0)"));
    EXPECT_TRUE(IsItemVisible(&dialog, 262));
    EXPECT_TRUE(IsItemVisible(&dialog, 270));
    EXPECT_FALSE(IsItemVisible(&dialog, 259));  // the gutter flow factor never shows
    EXPECT_FALSE(IsItemVisible(&dialog, 257));  // the default model: no list
}

} // namespace
