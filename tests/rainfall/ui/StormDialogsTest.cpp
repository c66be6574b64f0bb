// The storm and rainfall dialogs offscreen: each accepts and refuses typed values at the boundaries
// its checks name, builds what it is asked for, and is saved as a screenshot for a person to look at;
// the Project menu's rainfall command leaves the project byte-identical when the dialog is cancelled.

#include "app/VessaDoc.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/RainfallCommands.h"
#include "rainfall/Storm.h"
#include "rainfall/StormDialogData.h"
#include "rainfall/StormSelection.h"
#include "rainfall/ui/ARRDlg.h"
#include "rainfall/ui/BOMdlg.h"
#include "rainfall/ui/CustomiseCatchmentStormDlg.h"
#include "rainfall/ui/IFDdlg.h"
#include "rainfall/ui/RainARR2016Dlg.h"
#include "rainfall/ui/RainDlg.h"
#include "rainfall/ui/SelectStormsDialogs.h"
#include "rainfall/ui/StormDialogKit.h"
#include "rainfall/ui/StormDialogs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Finds a control by its number, which is its Qt object name in decimal. A wrong number, or the
// right number with another widget type, fails the test and returns null, which most callers then
// dereference without a check.
template <class W = QWidget>
W* Item(QWidget* dialog, int id)
{
    W* item = dialog->findChild<W*>(QString::number(id));
    EXPECT_NE(item, nullptr) << id;
    return item;
}

// Does nothing when the dialog has no line edit of that number, so a mistyped number shows up only
// in a later check.
void SetText(QWidget* dialog, int id, const char* text)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::number(id))) edit->setText(text);
}

// grab() renders a dialog that was never shown, and adjustSize() gives it its layout size first.
// The name is the file name, so two tests using the same one overwrite each other's picture.
void Screenshot(QWidget& dialog, const char* name)
{
    dialog.adjustSize();
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(TestOutputDir() + "/" + name + ".png")));
}

// OK pressed: true when the dialog closed with OK.
bool PressOk(QDialog& dialog)
{
    // A refused accept() leaves the result as it was. Without this reset, a dialog that had closed
    // with OK earlier would still read as accepted.
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
}

// One text typed into one control of an otherwise valid dialog, with the outcome expected from OK
// or from ApplyEdits.
struct BoundaryCase {
    int control;
    const char* text;
    bool accepted;
    const char* message; // the refusal's text; empty when accepted
};

// Gives each test a project with three storms, an outlet node and a catchment, and scripted
// services in place of real message boxes, clipboard and help. The storm references are chosen so
// that deleting a storm has visible effects on them.
class StormDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        // The ordinary storm list is in use here; EnsembleDialogTest switches to the ensembles
        // after this SetUp has run.
        g_EnsembleMode = 0;
        g_StormList.DeleteAllAndClear();
        for (int i = 1; i <= 3; ++i) {
            // 30 minutes in steps of 5 give six periods, hence the loop over k below. Two storms
            // have ARI 10 and the third ARI 100.
            auto* storm = new CStorm(30.0f, 5.0f);
            storm->m_Name = "Storm " + std::to_string(i) + " of the project";
            storm->m_Ari = i == 3 ? "100" : "10";
            // The rise per period grows with the storm, so the three patterns differ: storm 2 runs
            // from 20 to 120, storm 3 from 20 to 170.
            for (int k = 0; k < 6; ++k) storm->m_Pattern[static_cast<size_t>(k)] = 20.0f + 10.0f * k * i;
            g_StormList.AddTail(storm);
        }
        m_Outlet = new Node();
        m_Outlet->SetName("Out");
        // One level for each storm, so deleting a storm must also remove one of these.
        for (int i = 0; i < 3; ++i) m_Outlet->m_OutletLevels.AddTail(new float(10.0f + i));
        g_ShapeList->AddShape(m_Outlet);
        m_Catchment = new CCatchment();
        m_Catchment->SetName("C1");
        // The third storm, since a catchment's choice counts from 1. The project's list
        // g_MajorStorms counts from 0, so its 2 below means the same storm.
        m_Catchment->m_MajorStormChoice[0] = 3;
        g_ShapeList->AddShape(m_Catchment);
        g_MajorStorms[0] = 2;
        g_MajorStormChoice = 0;
        g_MinorStormChoice = 0;
        // A model that runs storms (a new project's Rational Method has no storm editor).
        m_Model = std::make_unique<CLossModel>("IL CL", 2);
        // The global only borrows the model; the fixture owns it.
        g_DefaultHydrologicalModel = m_Model.get();
    }
    void TearDown() override
    {
        // Cleared before the fixture's members go, so that the global doesn't point at a destroyed
        // model.
        g_DefaultHydrologicalModel = nullptr;
        m_Document.reset();
    }

    // The project as it would be saved, written to memory. Two equal results mean that nothing the
    // file holds has changed; state that isn't serialized goes unnoticed.
    std::vector<std::uint8_t> ProjectBytes()
    {
        CArchive ar(CArchive::store);
        m_Document->Serialize(ar);
        return ar.GetBytes();
    }

    // Runs a table of boundary cases on fresh dialogs made by make, each filled by fill first.
    void RunCases(const std::vector<BoundaryCase>& cases, const std::function<std::unique_ptr<QDialog>()>& make,
                  const std::function<void(QDialog&)>& fill)
    {
        for (const BoundaryCase& c : cases) {
            std::unique_ptr<QDialog> dialog = make();
            // The valid values go in first and the case's text afterwards. The other way round,
            // fill would overwrite the text under test.
            fill(*dialog);
            SetText(dialog.get(), c.control, c.text);
            // Cleared just before OK, so that the count below covers this press alone.
            m_Scripted.Messages().Clear();
            EXPECT_EQ(c.accepted, PressOk(*dialog)) << c.control << " '" << c.text << "'";
            if (c.accepted) {
                EXPECT_EQ(0, m_Scripted.Messages().Count()) << c.control << " '" << c.text << "'";
            } else {
                EXPECT_EQ(c.message, m_Scripted.Messages().Last().text) << c.control << " '" << c.text << "'";
            }
        }
    }

    // Declared before m_Use, which takes its services from here. Members are destroyed in reverse
    // order, so the services are released while this object still exists.
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
    // Kept so that tests can look at the shapes after an edit; g_ShapeList holds them too.
    Node* m_Outlet = nullptr;
    CCatchment* m_Catchment = nullptr;
    std::unique_ptr<CLossModel> m_Model;
};

TEST_F(StormDialogsTest, IfdDataAcceptsTheRangesOfEachParameter)
{
    // Nine valid texts in the order of kIfdParameterControls. A change in the order of that table
    // needs the same change here.
    auto fill = [](QDialog& d) {
        const char* valid[kIfdParameterCount] = {"40", "10", "3", "80", "20", "6", "0.1", "4.2", "15"};
        for (int i = 0; i < kIfdParameterCount; ++i) SetText(&d, kIfdParameterControls[i].control, valid[i]);
    };
    CIfdData data;
    auto make = [&data] { return std::make_unique<IFDdlg>(data); };
    // Both ends of a range belong to it: 13.4 and 18.5 pass, 13.39 does not. An empty box gets the
    // shorter message without a range.
    RunCases({{1268, "13.4", true, ""},
              {1268, "18.5", true, ""},
              {1268, "13.39", false, "Enter a number between 13.4 and 18.5"},
              {1270, "-4", true, ""},
              {1270, "-4.01", false, "Enter a number between -4 and 4"},
              {1280, "", false, "Enter a number"},
              {1285, "60.1", false, "Enter a number between 1 and 60"}},
             make, fill);
    IFDdlg dialog(data);
    Screenshot(dialog, "IFDdlg");
    // Mode 0 shows the texts about average intensity, any other mode the texts about LPIII data.
    EXPECT_FALSE(Item(&dialog, 1293)->isHidden());
    EXPECT_TRUE(Item(&dialog, 1295)->isHidden());
    // A second dialog is made because the choice of texts is checked on a newly opened one.
    data.m_Mode = 1;
    IFDdlg lpiii(data);
    EXPECT_TRUE(Item(&lpiii, 1293)->isHidden());
    EXPECT_FALSE(Item(&lpiii, 1296)->isHidden());
}

TEST_F(StormDialogsTest, IfdDataReachesTheProjectOnlyOnOk)
{
    // Connects EditArr87IfdData to the real dialogs, which the timer below then finds on the
    // screen.
    RegisterStormDialogs();
    g_IfdF50 = "15";
    auto edit = [](bool ok) {
        // EditArr87IfdData doesn't return until its dialog is closed, so the typing has to be
        // queued beforehand. The timer fires inside the dialog's own event loop, when it is the
        // active modal widget.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The last text, 16, differs from the stored 15, so the test can tell whether the
            // project took it.
            const char* valid[kIfdParameterCount] = {"40", "10", "3", "80", "20", "6", "0.1", "4.2", "16"};
            for (int i = 0; i < kIfdParameterCount; ++i) SetText(dialog, kIfdParameterControls[i].control, valid[i]);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    // Cancel comes first, while g_IfdF50 still has its starting value to compare with.
    edit(false);
    EXPECT_EQ(IDCANCEL, EditArr87IfdData(0));
    EXPECT_EQ("15", g_IfdF50);
    edit(true);
    EXPECT_EQ(IDOK, EditArr87IfdData(0));
    EXPECT_EQ("16", g_IfdF50);
    EXPECT_EQ("40", g_Ifd2Year1Hour);
}

TEST_F(StormDialogsTest, BomTablePasteCutsBeforeToImportAndEmptyTableIsRefused)
{
    CBomTableData data;
    data.m_Table = "stored table";
    CBOMdlg dialog(387, data);
    EXPECT_EQ("stored table", Item<QPlainTextEdit>(&dialog, 1581)->toPlainText().toStdString());
    // A clipboard without text changes nothing.
    m_Scripted.Clipboard().Put(std::nullopt);
    // Without text on the clipboard the paste reports an error and keeps the table already in the
    // box.
    dialog.OnPasteTable();
    EXPECT_EQ("Error", m_Scripted.Messages().Last().caption);
    EXPECT_EQ("stored table", Item<QPlainTextEdit>(&dialog, 1581)->toPlainText().toStdString());
    // The cut falls right before the words, so the space in front of them stays as the last
    // character.
    m_Scripted.Clipboard().Put(std::string("DURATION,1 Year\n5Mins,100\n To import the table, copy it."));
    dialog.OnPasteTable();
    EXPECT_EQ("DURATION,1 Year\n5Mins,100\n ", Item<QPlainTextEdit>(&dialog, 1581)->toPlainText().toStdString());
    Screenshot(dialog, "CBOMdlg");
    EXPECT_TRUE(PressOk(dialog));
    // A multi-line box gives its lines with "\r\n" ends, as every multi-line box of the program does.
    EXPECT_EQ("DURATION,1 Year\r\n5Mins,100\r\n ", data.m_Table);
    // A text that begins with the words stays whole.
    EXPECT_EQ("To import this", CutPastedBomTable("To import this"));
    // Now the box is empty, and OK refuses although an earlier OK had stored a table.
    Item<QPlainTextEdit>(&dialog, 1581)->clear();
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ(std::string("Please paste BOM data table (a table of either IFD data or a table of 7 coefficients "
                          "available from ") +
                  kBomWebAddress + ")",
              m_Scripted.Messages().Last().text);
}

TEST_F(StormDialogsTest, Arr87StormDialogChecksAndBuildsTheStorm)
{
    CArr87StormData data;
    auto make = [&data] { return std::make_unique<CARRDlg>(data); };
    auto fill = [](QDialog& d) {
        // Radio button 133 is Zone 3 and entry 1 of the list 106 is 10 minutes, as the name of the
        // finished storm shows further down.
        Item<QRadioButton>(&d, 133)->setChecked(true);
        Item<QComboBox>(&d, 106)->setCurrentIndex(1);
        SetText(&d, 104, "50");
        SetText(&d, 105, "100");
    };
    // The ARI is a whole number with its own message for an empty box. An empty intensity gets the
    // range message instead.
    RunCases({{104, "0", false, "Please enter an integer between 1 and 10000."},
              {104, "1", true, ""},
              {104, "10000", true, ""},
              {104, "10001", false, "Please enter an integer between 1 and 10000."},
              {104, "", false, "Please enter an integer."},
              {105, "0.19", false, "Please enter a number between 0.2 and 1200."},
              {105, "0.2", true, ""},
              {105, "1200", true, ""},
              {105, "1200.1", false, "Please enter a number between 0.2 and 1200."},
              {105, "", false, "Please enter a number between 0.2 and 1200."}},
             make, fill);
    // Zone 3, ARI 50, 10 minutes, 100 mm/h: group 2, 54 % and 46 % of 2 x 100 = 108 and 92 mm/h.
    CARRDlg dialog(data);
    fill(dialog);
    ASSERT_TRUE(PressOk(dialog));
    // The storm is read through a pointer below, so the test must stop here if none was built.
    ASSERT_NE(data.m_BuiltStorm, nullptr);
    EXPECT_EQ("AR&R 50 year, 10 minutes storm, average 100 mm/h, Zone 3", data.m_BuiltStorm->m_Name);
    EXPECT_FLOAT_EQ(108.0f, data.m_BuiltStorm->m_Pattern[0]);
    EXPECT_FLOAT_EQ(92.0f, data.m_BuiltStorm->m_Pattern[1]);
    EXPECT_FLOAT_EQ(0.1f, data.m_BuiltStorm->m_ComputationStep); // step 5 / 50
    // No zone, then no duration.
    CArr87StormData empty;
    CARRDlg noZone(empty);
    SetText(&noZone, 104, "10");
    SetText(&noZone, 105, "50");
    // Neither a zone nor a duration is chosen now. The zone is reported first; once button 131
    // supplies one, the missing duration comes up.
    Item<QComboBox>(&noZone, 106)->setCurrentIndex(-1);
    EXPECT_FALSE(PressOk(noZone));
    EXPECT_EQ("Please select a zone or press Cancel", m_Scripted.Messages().Last().text);
    Item<QRadioButton>(&noZone, 131)->setChecked(true);
    EXPECT_FALSE(PressOk(noZone));
    EXPECT_EQ("Please select the storm duration", m_Scripted.Messages().Last().text);
    // Refused presses leave no storm behind in the data.
    EXPECT_EQ(nullptr, empty.m_BuiltStorm);
    Screenshot(dialog, "CARRDlg");
}

TEST_F(StormDialogsTest, SyntheticStormDialogRanges)
{
    CSyntheticStormData data;
    auto make = [&data] { return std::make_unique<CAddSyntheticOzStormDlg>(data); };
    // Nothing to fill in: a new dialog starts with values that pass, so the case's text alone
    // decides. The ARI box is not among the fields that must be filled.
    auto fill = [](QDialog&) {};
    RunCases({{1403, "0.99", false, "Please enter a number between 1 and 60."},
              {1403, "1", true, ""},
              {1403, "60", true, ""},
              {1403, "60.5", false, "Please enter a number between 1 and 60."},
              {106, "59.9", false, "Please enter a number between 60 and 4200."},
              {106, "60", true, ""},
              {106, "4200", true, ""},
              {106, "4201", false, "Please enter a number between 60 and 4200."},
              {106, "", false, "Please enter a number between 60 and 4200."}},
             make, fill);
    CAddSyntheticOzStormDlg dialog(data);
    SetText(&dialog, 104, "20");
    Screenshot(dialog, "CAddSyntheticOzStormDlg");
    ASSERT_TRUE(PressOk(dialog));
    // OK copies the typed ARI into the data as text.
    EXPECT_EQ("20", data.m_Ari);
}

TEST_F(StormDialogsTest, CatchmentStormChoiceRangesRowsAndSwitching)
{
    CCatchmentStormChoiceData data;
    auto make = [&data] { return std::make_unique<CCustomiseCatchmentStormDlg>(data); };
    auto fill = [](QDialog&) {};
    // Limits count as valid at both controls. An empty box is reported as not being a number,
    // without the range.
    RunCases({{102, "5", true, ""},
              {102, "6", false, "Please enter a number between 0 and 5."},
              {102, "-0.1", false, "Please enter a number between 0 and 5."},
              {317, "500", true, ""},
              {317, "500.5", false, "Please enter a number between 0 and 500."},
              {317, "", false, "Please enter a number."}},
             make, fill);
    CCustomiseCatchmentStormDlg dialog(data);
    // Three storms: three rows.
    EXPECT_FALSE(Item(&dialog, 108)->isHidden());
    // Row 4 and the rows below it have no storm to offer, so they are hidden.
    EXPECT_TRUE(Item(&dialog, 109)->isHidden());
    EXPECT_TRUE(Item(&dialog, 1206)->isHidden());
    Item<QComboBox>(&dialog, 107)->setCurrentIndex(1); // minor row 2: storm 1
    // Switches the rows from the minor to the major storms. click() is used because it sends the
    // clicked signal, which setChecked() does not.
    Item<QRadioButton>(&dialog, 1217)->click();
    Item<QComboBox>(&dialog, 106)->setCurrentIndex(2); // major row 1: the second storm
    // Back to the minor storms: row 2 must show its own choice again, although the same boxes were
    // just used for the major storms.
    Item<QRadioButton>(&dialog, 131)->click();
    EXPECT_EQ(1, Item<QComboBox>(&dialog, 107)->currentIndex());
    Screenshot(dialog, "CCustomiseCatchmentStormDlg");
    ASSERT_TRUE(PressOk(dialog));
    // Entry 0 of a box is not a storm, so entry 2 is the second storm and is stored as 2, in row 1
    // of the major choices.
    EXPECT_EQ(2, data.m_MajorChoices[0]);
    EXPECT_EQ(1, data.m_MinorChoices[1]);
    // Chosen minor storms 0 and 2: rows 1 and 2 shown, row 3 on hidden.
    g_MinorStormChoice = 1;
    // -1 marks an unused place, so exactly two storms are chosen after the next two lines.
    std::fill(std::begin(g_MinorStorms), std::end(g_MinorStorms), -1);
    g_MinorStorms[0] = 0;
    g_MinorStorms[1] = 2;
    // The rows are set up when a dialog is made, so the changed globals need a new one.
    CCustomiseCatchmentStormDlg hiding(data);
    EXPECT_FALSE(Item(&hiding, 106)->isHidden());
    EXPECT_FALSE(Item(&hiding, 107)->isHidden());
    EXPECT_TRUE(Item(&hiding, 108)->isHidden());
    EXPECT_TRUE(Item(&hiding, 1205)->isHidden());
}

TEST_F(StormDialogsTest, AddStormsChecksInOrderAndAsksOnceAboutLongStorms)
{
    CAddStormsData data;
    CAddStorms dialog(data);
    Screenshot(dialog, "CAddStorms");
    // An AMC of 4.5 typed while its ARI was ticked still refuses OK after the ARI is unticked.
    Item<QCheckBox>(&dialog, 1555)->setChecked(true);
    EXPECT_FALSE(Item(&dialog, 1585)->isHidden());
    // The order of the checks is AMC, method, recurrence interval, duration. Each step below
    // repairs one fault and expects the message of the next.
    SetText(&dialog, 1585, "4.5");
    Item<QCheckBox>(&dialog, 1555)->setChecked(false);
    EXPECT_TRUE(Item(&dialog, 1585)->isHidden());
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("Please enter a number between 1 and 4.", m_Scripted.Messages().Last().text);
    // The box is hidden by now, yet its text still has to be corrected before OK gets any further.
    SetText(&dialog, 1585, "4");
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("Please select a method to specify average intensity.", m_Scripted.Messages().Last().text);
    Item<QRadioButton>(&dialog, 141)->setChecked(true);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("ERROR: Please select at least one recurrence interval.", m_Scripted.Messages().Last().text);
    Item<QCheckBox>(&dialog, 1558)->setChecked(true);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("ERROR: Please select at least one storm duration.", m_Scripted.Messages().Last().text);
    // An Extended Rational default model: 9 and 12 hours ticked ask once; No closes with both.
    CLossModel rational("Extended", 0);
    // Kept because the two models of this test are local and must not remain in the global after
    // it ends.
    CLossModel* previous = g_DefaultHydrologicalModel;
    g_DefaultHydrologicalModel = &rational;
    // The duration boxes are numbered from 1559 on, so box 1559 + 13 fills m_DurationChosen[13].
    Item<QCheckBox>(&dialog, 1559 + 13)->setChecked(true);
    Item<QCheckBox>(&dialog, 1559 + 14)->setChecked(true);
    m_Scripted.Messages().Clear();
    // Yes goes back to the dialog and No carries on with the long storms.
    m_Scripted.Messages().QueueAnswer(IDYES);
    EXPECT_FALSE(PressOk(dialog));
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_TRUE(PressOk(dialog));
    // Two presses, two questions: two long durations ticked together are asked about once.
    EXPECT_EQ(2, m_Scripted.Messages().Count());
    EXPECT_EQ(1, data.m_DurationChosen[13]);
    EXPECT_EQ(1, data.m_DurationChosen[14]);
    EXPECT_EQ(1, data.m_Method);
    // The 4 typed into box 1585 arrives although its recurrence interval is no longer ticked.
    EXPECT_DOUBLE_EQ(4.0, data.m_Amc[3]);
    // Initial and continuing loss: a 24-hour storm raises no question.
    CLossModel loss("IL CL", 2);
    g_DefaultHydrologicalModel = &loss;
    m_Scripted.Messages().Clear();
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(0, m_Scripted.Messages().Count());
    // Restored before rational and loss are destroyed.
    g_DefaultHydrologicalModel = previous;
}

TEST_F(StormDialogsTest, HelpButtonsOpenTheirPages)
{
    CArr87StormData arr;
    CIfdData ifd;
    CCatchmentStormChoiceData choices;
    CSelectStormsData select;
    // The help button has a different number from dialog to dialog, so it is listed with the page
    // it must open. The makers capture the data above by reference, which outlives the dialogs.
    const struct {
        std::function<std::unique_ptr<QDialog>()> make;
        int button;
        const char* page;
    } cases[] = {
        {[&] { return std::make_unique<CARRDlg>(arr); }, 9, "ARR87 pattern DB.htm"},
        {[&] { return std::make_unique<IFDdlg>(ifd); }, 57670, "IFD data PS.htm"},
        {[&] { return std::make_unique<CRainDlg>(10081); }, 106, "Rainfall data PS.htm"},
        {[&] { return std::make_unique<CCustomiseCatchmentStormDlg>(choices); }, 9, "Customise storms PS.htm"},
        {[&] { return std::make_unique<CSelectStormsDialog>(select); }, 9, "Select Storms PSs.htm"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDialog> dialog = c.make();
        Item<QPushButton>(dialog.get(), c.button)->click();
        // back() on an empty list is undefined, so the test stops here if no page was opened. The
        // list keeps growing, and its last entry belongs to this dialog.
        ASSERT_FALSE(m_Scripted.Help().Pages().empty());
        EXPECT_EQ(c.page, m_Scripted.Help().Pages().back());
    }
}

TEST_F(StormDialogsTest, AverageIntensityNeedsAriDurationAndIfdData)
{
    CArr87StormData data;
    CARRDlg dialog(data);
    // The ARI is given but the duration is not, and the same message covers both.
    Item<QComboBox>(&dialog, 106)->setCurrentIndex(-1);
    SetText(&dialog, 104, "10");
    Item<QPushButton>(&dialog, 1292)->click();
    EXPECT_EQ(kArr87MissingAriMessage, m_Scripted.Messages().Last().text);
    // Now a duration is chosen and the ARI of 0 is refused in its turn.
    Item<QComboBox>(&dialog, 106)->setCurrentIndex(7);
    SetText(&dialog, 104, "0");
    Item<QPushButton>(&dialog, 1292)->click();
    // The messages haven't been cleared since the first press, so both refusals count.
    EXPECT_EQ(2, m_Scripted.Messages().CountOf(kArr87MissingAriMessage));
    SetText(&dialog, 104, "10");
    // With ARI and duration in order, the button gets as far as the IFD data, where this one blank
    // text is enough to stop it.
    g_Ifd50Year72Hour.clear();
    Item<QPushButton>(&dialog, 1292)->click();
    EXPECT_EQ(kArr87MissingIfdMessage, m_Scripted.Messages().Last().text);
    // None of the three refusals put a value into the intensity box.
    EXPECT_TRUE(Item<QLineEdit>(&dialog, 105)->text().toStdString() == "0");
}

TEST_F(StormDialogsTest, AddStormsAmcBoundaries)
{
    CAddStormsData data;
    auto make = [&data] { return std::make_unique<CAddStorms>(data); };
    // Chooses a method, one recurrence interval and one duration, so that the AMC in box 1583 is
    // the one thing that can be refused.
    auto fill = [](QDialog& d) {
        Item<QRadioButton>(&d, 139)->setChecked(true);
        Item<QCheckBox>(&d, 1553)->setChecked(true);
        Item<QCheckBox>(&d, 1560)->setChecked(true);
    };
    RunCases({{1583, "0.99", false, "Please enter a number between 1 and 4."},
              {1583, "1", true, ""},
              {1583, "4", true, ""},
              {1583, "4.01", false, "Please enter a number between 1 and 4."},
              {1583, "", false, "Please enter a number."}},
             make, fill);
}

TEST_F(StormDialogsTest, StormEditorStepBoundariesPasteAndScreenshot)
{
    CRainDlg dialog(10081);
    // Box 274 shows how many storms there are, and the dialog opens on the first of them.
    EXPECT_EQ("3", Item<QLineEdit>(&dialog, 274)->text().toStdString());
    EXPECT_EQ("Storm 1 of the project", Item<QLineEdit>(&dialog, 176)->text().toStdString());
    const BoundaryCase cases[] = {
        {127, "0.99", false, "Please enter a number between 1 and 360."},
        {127, "1", true, ""},
        {127, "360", true, ""},
        {127, "361", false, "Please enter a number between 1 and 360."},
        {127, "", false, "Please enter a number."},
        {147, "0.9", false, "Please enter a number between 1 and 4."},
        {147, "4", true, ""},
    };
    // ApplyEdits leaves the dialog open, so one dialog serves all cases. Both boxes are therefore
    // reset to valid values before each text.
    for (const BoundaryCase& c : cases) {
        SetText(&dialog, 127, "5");
        SetText(&dialog, 147, "3");
        SetText(&dialog, c.control, c.text);
        m_Scripted.Messages().Clear();
        EXPECT_EQ(c.accepted, dialog.ApplyEdits()) << c.control << " " << c.text;
        if (!c.accepted) {
            EXPECT_EQ(c.message, m_Scripted.Messages().Last().text);
        }
    }
    SetText(&dialog, 127, "5");
    ASSERT_TRUE(dialog.ApplyEdits());
    // The paste button with twelve rows of a spreadsheet.
    std::string text;
    // Minutes and intensity, from 0 and 30 up to 55 and 41. Twelve rows five minutes apart make a
    // storm of 60 minutes with a step of 5, which the boxes must show.
    for (int k = 0; k < 12; ++k) text += std::to_string(5 * k) + "\t" + std::to_string(30 + k) + "\r\n";
    m_Scripted.Clipboard().Put(text);
    Item<QPushButton>(&dialog, 1326)->click();
    EXPECT_EQ("60", Item<QLineEdit>(&dialog, 104)->text().toStdString());
    EXPECT_EQ("5", Item<QLineEdit>(&dialog, 127)->text().toStdString());
    EXPECT_EQ("30", Item<QLineEdit>(&dialog, 128)->text().toStdString());
    // The last row went into the twelfth period, past the six that the storm had before the paste.
    EXPECT_FLOAT_EQ(41.0f, g_StormList.GetHead()->m_Pattern[11]);
    // Storm navigation and the help page.
    Item<QScrollBar>(&dialog, 276)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("2", Item<QLineEdit>(&dialog, 275)->text().toStdString());
    Item<QPushButton>(&dialog, 106)->click();
    EXPECT_EQ(std::vector<std::string>{"Rainfall data PS.htm"}, m_Scripted.Help().Pages());
    dialog.resize(900, 600);
    Screenshot(dialog, "CRainDlg");
}

// Runs the Project menu's rainfall command with the real dialogs; act works on the dialog shown and
// closes it.
RainfallCommandResult RunRainfallCommandWith(const std::function<void(QDialog&)>& act)
{
    // Queued before the command starts, because the command returns only after the dialog has
    // closed. act is copied, since the call runs later from the event loop.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
    return RunRainfallDataCommand();
}

TEST_F(StormDialogsTest, CancelledStormEditorLeavesTheProjectByteIdenticalAndOkKeepsTheEdits)
{
    RegisterStormDialogs();
    // Taken before the command, as the state that Cancel has to bring back.
    const std::vector<std::uint8_t> before = ProjectBytes();
    // The cast relies on the ensemble mode being off; with it on, the command shows
    // CRainARR2016Dlg instead.
    auto edit = [](QDialog& dialog) {
        auto& rain = static_cast<CRainDlg&>(dialog);
        // Moves from storm 1 to storm 2. After the deletion the dialog stands on the former storm
        // 3, which is the one renamed.
        rain.OnStormLineDown();
        rain.OnDeleteStorm(); // storm 2 goes: slots and choices are renumbered
        SetText(&dialog, 176, "Renamed");
        SetText(&dialog, 104, "45");
        rain.ApplyEdits();
    };
    RainfallCommandResult result = RunRainfallCommandWith([&](QDialog& dialog) {
        edit(dialog);
        // The edits have been applied by now, so Cancel has to undo them, including the deleted
        // storm and its renumbering.
        dialog.reject();
    });
    EXPECT_FALSE(result.modified);
    EXPECT_EQ(before, ProjectBytes());
    EXPECT_EQ(3, g_StormList.GetCount());
    EXPECT_EQ(2, g_MajorStorms[0]);

    // The same edits again, from the restored project, and this time kept.
    result = RunRainfallCommandWith([&](QDialog& dialog) {
        edit(dialog);
        dialog.accept();
    });
    EXPECT_TRUE(result.modified);
    EXPECT_TRUE(result.discardResults);
    EXPECT_EQ(2, g_StormList.GetCount());
    EXPECT_EQ("Renamed", g_StormList.GetTail()->m_Name);
    // The former third storm is now the second: its position falls from 2 to 1, and the
    // catchment's choice, counted from 1, falls from 3 to 2. One of the three outlet levels went
    // with the deleted storm.
    EXPECT_EQ(1, g_MajorStorms[0]);
    EXPECT_EQ(2, m_Catchment->m_MajorStormChoice[0]);
    EXPECT_EQ(2, m_Outlet->m_OutletLevels.GetCount());
}

// Adds three burst storms to the same project and switches the dialogs to ensembles: two storms of
// 1% and one of 5%, all of one hour.
class EnsembleDialogTest : public StormDialogsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it starts a new project and turns the ensemble mode off.
        StormDialogsTest::SetUp();
        g_EnsembleMode = 1;
        g_EnsembleStormList = &g_BurstStormList;
        g_BurstStormList.DeleteAllAndClear();
        g_IfdDepthsTable = "Depths\tof the site";
        const char* aeps[] = {"1%", "1%", "5%"};
        for (int i = 0; i < 3; ++i) {
            auto* storm = new CStorm(60.0f, 5.0f);
            storm->m_Aep = aeps[i];
            storm->m_DurationText = "1 hour";
            storm->m_Name = std::string(aeps[i]) + " AEP, 1 hour burst, Storm " + std::to_string(i + 1);
            // Storms start at 10, 11 and 12 mm/h and rise by 1 per period, over the 60 / 5 = 12
            // periods of an hour.
            for (int k = 0; k < 12; ++k) storm->m_Pattern[static_cast<size_t>(k)] = 10.0f + k + i;
            g_BurstStormList.AddTail(storm);
        }
    }
};

TEST_F(EnsembleDialogTest, ARefusedApplyKeepsTheDialogOnItsStormAndPeriod)
{
    CRainARR2016Dlg dialog;
    EXPECT_EQ("1%", Item<QComboBox>(&dialog, 110)->currentText().toStdString());
    // The ensemble is the storms that share AEP and duration, so the 5% storm isn't counted.
    EXPECT_EQ("of 2 in this ensemble", Item<QLabel>(&dialog, 1618)->text().toStdString());
    // A new AMC whose question is answered No: the storm stays, and the typed AMC with it.
    SetText(&dialog, 147, "2");
    // Moving to another storm applies the edits first. No to the question makes that fail, and the
    // move must then not happen.
    m_Scripted.Messages().QueueAnswer(IDNO);
    Item<QScrollBar>(&dialog, 276)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("1", Item<QLineEdit>(&dialog, 275)->text().toStdString());
    EXPECT_EQ("2", Item<QLineEdit>(&dialog, 147)->text().toStdString());
    m_Scripted.Messages().QueueAnswer(IDNO);
    // The bar for the periods follows the same rule, so the first period, 0 to 5 minutes, stays.
    Item<QScrollBar>(&dialog, 278)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("0 to 5", Item<QLineEdit>(&dialog, 180)->text().toStdString());
    // A pre-burst depth out of range: the same.
    SetText(&dialog, 147, "3");
    SetText(&dialog, 148, "100.5");
    m_Scripted.Messages().Clear();
    Item<QScrollBar>(&dialog, 276)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("Please enter a number between 0 and 100.", m_Scripted.Messages().Last().text);
    EXPECT_EQ("1", Item<QLineEdit>(&dialog, 275)->text().toStdString());
    // Another AEP chosen while the apply is refused: the combo goes back to the storm's AEP.
    Item<QComboBox>(&dialog, 110)->setCurrentIndex(1);
    EXPECT_EQ("1%", Item<QComboBox>(&dialog, 110)->currentText().toStdString());
    // Within range and Yes: the move happens and the depth went to the ensemble.
    SetText(&dialog, 148, "100");
    m_Scripted.Messages().QueueAnswer(IDYES);
    Item<QScrollBar>(&dialog, 276)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ("2", Item<QLineEdit>(&dialog, 275)->text().toStdString());
    // The first storm took the depth. The 5% storm, at the tail, belongs to another ensemble and
    // keeps 0.
    EXPECT_FLOAT_EQ(100.0f, g_BurstStormList.GetHead()->m_PreburstDepth);
    EXPECT_FLOAT_EQ(0.0f, g_BurstStormList.GetTail()->m_PreburstDepth);
    // Opens the report of the BOM data that SetUp put into g_IfdDepthsTable.
    Item<QPushButton>(&dialog, 1630)->click();
    ASSERT_EQ(1u, m_Scripted.Reports().Reports().size());
    EXPECT_EQ("These storms are based on the following BOM data", m_Scripted.Reports().Reports()[0].title);
    EXPECT_TRUE(Item(&dialog, 1613)->isHidden());
    dialog.resize(900, 600);
    Screenshot(dialog, "CRainARR2016Dlg");
}

TEST_F(EnsembleDialogTest, PreburstAndAmcBoundaries)
{
    const BoundaryCase cases[] = {
        {148, "0", true, ""},
        {148, "100", true, ""},
        {148, "100.01", false, "Please enter a number between 0 and 100."},
        {148, "-0.1", false, "Please enter a number between 0 and 100."},
        {148, "", false, "Please enter a number."},
        {147, "1", true, ""},
        {147, "4", true, ""},
        {147, "0.99", false, "Please enter a number between 1 and 4."},
        {147, "4.1", false, "Please enter a number between 1 and 4."},
    };
    for (const BoundaryCase& c : cases) {
        // The dialog is new for each case but the storms are not: an accepted depth of 100 is
        // still in the ensemble for the cases that follow.
        CRainARR2016Dlg dialog;
        SetText(&dialog, c.control, c.text);
        m_Scripted.Messages().Clear();
        // A value within range asks whether the ensemble takes it: Yes.
        m_Scripted.Messages().QueueAnswer(IDYES);
        EXPECT_EQ(c.accepted, dialog.ApplyEdits()) << c.control << " '" << c.text << "'";
        if (!c.accepted) {
            EXPECT_EQ(c.message, m_Scripted.Messages().Last().text) << c.control << " '" << c.text << "'";
        }
    }
}

TEST_F(EnsembleDialogTest, CancelledEnsembleDialogLeavesTheProjectByteIdentical)
{
    RegisterStormDialogs();
    const std::vector<std::uint8_t> before = ProjectBytes();
    RainfallCommandResult result = RunRainfallCommandWith([](QDialog& dialog) {
        SetText(&dialog, 128, "77");
        SetText(&dialog, 176, "Changed");
        // Applied before Cancel on purpose, so that there is something in the storms to take back.
        static_cast<CRainARR2016Dlg&>(dialog).ApplyEdits();
        dialog.reject();
    });
    EXPECT_FALSE(result.modified);
    EXPECT_EQ(before, ProjectBytes());
    result = RunRainfallCommandWith([](QDialog& dialog) {
        SetText(&dialog, 128, "77");
        // No ApplyEdits here: OK has to apply the typed intensity by itself.
        dialog.accept();
    });
    EXPECT_TRUE(result.modified);
    EXPECT_FLOAT_EQ(77.0f, g_BurstStormList.GetHead()->m_Pattern[0]);
}

TEST_F(EnsembleDialogTest, SelectionOfAepsAndDurations)
{
    CSelect2016StormsData data;
    data.m_MajorAep = "1%";
    data.m_MinorAep = "5%";
    FindUnavailableDurations(g_EnsembleStormList, data.m_UnavailableDurations);
    // The project has bursts of one hour only. Clearing the marks lets the test tick other
    // durations too.
    for (int i = 0; i < kStandardDurationCount; ++i) data.m_UnavailableDurations[i] = 0;
    CSelect2016StormsDlg dialog(data);
    Screenshot(dialog, "CSelect2016StormsDlg");
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("ERROR: Please select at least one storm duration.", m_Scripted.Messages().Last().text);
    // Shift-clicking 6 hours with 1 hour checked checks 1.5, 2, 3 and 4.5 hours.
    Item<QCheckBox>(&dialog, StandardDurationControl(7))->setChecked(true);
    Item<QCheckBox>(&dialog, StandardDurationControl(12))->setChecked(true);
    // The boxes are ticked already, as they would be after a click; the call adds the part that
    // depends on the Shift key. Index 7 is 1 hour and index 12 is 6 hours.
    dialog.OnDurationClicked(12, true);
    // Also checks that no box outside the range was ticked.
    for (int i = 0; i < kStandardDurationCount; ++i)
        EXPECT_EQ(i >= 7 && i <= 12, Item<QCheckBox>(&dialog, StandardDurationControl(i))->isChecked()) << i;
    // Only 168 hours: accepted.
    dialog.OnClearAllDurations();
    Item<QCheckBox>(&dialog, StandardDurationControl(24))->setChecked(true);
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(1, data.m_SelectedDurations[24]);
    EXPECT_EQ(1, data.m_Changed);
}

TEST_F(EnsembleDialogTest, PickingEnsembleStormsStopsAtTwelve)
{
    // Ten storms behind the three of SetUp, so they take positions 3 to 12 of the list.
    for (int i = 0; i < 10; ++i) {
        auto* storm = new CStorm(120.0f, 5.0f);
        storm->m_Aep = "1%";
        storm->m_DurationText = "2 hour";
        storm->m_Name = "1% AEP, 2 hour burst, Storm " + std::to_string(i + 1);
        g_BurstStormList.AddTail(storm);
    }
    CSelectIndividualStormsData data;
    data.m_Title = "Select Major Storms";
    // Nine of the 2-hour storms, at positions 3 to 11, are chosen before the dialog opens.
    for (int i = 0; i < 9; ++i) data.m_Positions[i] = 3 + i;
    CSelectIndividualStorms dialog(data);
    EXPECT_EQ("9 Storms Selected", Item<QLabel>(&dialog, 1219)->text().toStdString());
    Item<QComboBox>(&dialog, 1635)->setCurrentIndex(1); // "5%" comes before "1%" in the AEP order
    Item<QComboBox>(&dialog, 1632)->setCurrentIndex(1); // "2 hour"
    ASSERT_EQ("2 hour", Item<QComboBox>(&dialog, 1632)->currentText().toStdString());
    ASSERT_EQ("All 10 storms", Item<QComboBox>(&dialog, 1633)->itemText(10).toStdString());
    // Entries 0 to 9 are the single storms, and the one after them stands for the whole group.
    Item<QComboBox>(&dialog, 1633)->setCurrentIndex(10); // "All 10 storms"
    // Nine are chosen, so three of the ten still fit: positions 3, 4 and 5. They were chosen
    // before, and a storm chosen twice is not filtered out.
    dialog.OnAddStorm();
    EXPECT_EQ("You have reached the limit of 12 storms.", m_Scripted.Messages().Last().text);
    EXPECT_EQ(12, Item<QListWidget>(&dialog, 1386)->count());
    EXPECT_EQ(5, data.m_Positions[11]); // the third of the 2-hour storms, at position 3 + 2
    Item<QListWidget>(&dialog, 1386)->setCurrentRow(11);
    dialog.OnRemoveStorm();
    // Adding and removing change the data at once, before OK, and a freed place is marked with -1.
    EXPECT_EQ(-1, data.m_Positions[11]);
    EXPECT_EQ("11 Storms Selected", Item<QLabel>(&dialog, 1219)->text().toStdString());
    Screenshot(dialog, "CSelectIndividualStorms");
    EXPECT_TRUE(PressOk(dialog));
}

TEST_F(StormDialogsTest, SelectingStormsOfOneAriListsTwelveAndWarnsOnce)
{
    // Fifteen storms of ARI 20, at positions 3 to 17, three more than can be listed.
    for (int i = 0; i < 15; ++i) {
        auto* storm = new CStorm(30.0f, 5.0f);
        storm->m_Name = "Twenty " + std::to_string(i);
        storm->m_Ari = "20";
        g_StormList.AddTail(storm);
    }
    CSelectStormsData data;
    data.m_Title = "Select Minor Storms";
    data.m_Choice = 1;
    CSelectStormsDialog dialog(data);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("Please select at least one storm.", m_Scripted.Messages().Last().text);
    // Choice 1 asks for storms picked one by one; choice 2 takes them by ARI and so has a
    // different message when nothing is selected.
    dialog.SetChoice(2);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("Please select ARI.", m_Scripted.Messages().Last().text);
    auto* ari = Item<QComboBox>(&dialog, 1548);
    ari->setCurrentText("20");
    // Changing the box may have filled the list already, so the messages are cleared to count the
    // warning of one fill.
    m_Scripted.Messages().Clear();
    dialog.FillAriList();
    EXPECT_EQ(std::vector<std::string>{"Warning: Only the first twelve 20 year ARI storms will be analysed."},
              m_Scripted.Messages().Texts());
    EXPECT_EQ(12, Item<QListWidget>(&dialog, 1386)->count());
    Screenshot(dialog, "CSelectStormsDialog");
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ("20", data.m_Ari);
    EXPECT_EQ(3, data.m_Positions[0]);
    // Positions 3 to 14 are the first twelve; 15 to 17 are left out.
    EXPECT_EQ(14, data.m_Positions[11]);
}

TEST_F(StormDialogsTest, RationalAepDialogNeedsBothChoices)
{
    CSelectMajorMinorRatData data;
    CSelectMajorMinorRat2016Dlg dialog(data);
    EXPECT_TRUE(Item(&dialog, 132)->isHidden());
    EXPECT_FALSE(Item(&dialog, 1629)->isEnabled());
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("Please specify both minor and major AEPs, or click Cancel.", m_Scripted.Messages().Last().text);
    // The button makes the same check as OK but has its own wording.
    Item<QPushButton>(&dialog, 1628)->click();
    EXPECT_EQ("Please select both minor and major AEPs before proceeding.", m_Scripted.Messages().Last().text);
    // Both chosen, no tables: 0.2 EY needs two files; the answer No keeps the dialog open.
    Item<QRadioButton>(&dialog, 135)->click();
    Item<QRadioButton>(&dialog, 150)->click();
    // OK asks before it goes on to the import, and No leaves the dialog as it is.
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ("You need to import two BOM CSV files.  Are you ready to proceed?", m_Scripted.Messages().Last().text);
    Screenshot(dialog, "CSelectMajorMinorRat2016Dlg");
    // "Use 1987 IFDs" closes with OK at once.
    Item<QRadioButton>(&dialog, 152)->click();
    // Read directly, without PressOk: the refused press above had set the result to Rejected, so
    // Accepted can come only from the click.
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1, data.m_IfdSource);
}

} // namespace
