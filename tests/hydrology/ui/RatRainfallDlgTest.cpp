/*
 * Runs the rainfall dialog against scripted message boxes and dialogs, without a user. Tests write
 * text into controls by number, then call accept, a button or the wizard handler, and read back
 * the dialog result, the last message or the data object. The last test goes one level up: it runs
 * the whole command, whose dialog is opened by a registered handler, and looks at what reached the
 * loss models.
 */
#include "hydrology/ui/RatRainfallDlg.h"

#include "app/ui/DialogExchange.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/RainfallCommands.h"
#include "support/TestSupport.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace {

// m_Services is declared before m_Use, so it exists before m_Use is built from it and outlives it.
// Both calls of StartFreshProject run while the two are alive, and the project globals a test
// changes do not reach the next test.
class RationalRainfall : public ::testing::Test {
protected:
    RationalRainfall() : m_Use(m_Services.Services()) { StartFreshProject(); }
    ~RationalRainfall() override { StartFreshProject(); }

    // Intensities go to consecutive ids, from 1260 for the minor column and 1264 for the major
    // one. Four values fill 1260 to 1263; a fifth would land in the other column.
    void FillColumn(QDialog& dialog, bool minor, const char* ari, std::initializer_list<const char*> intensities)
    {
        SetItemText(&dialog, minor ? 104 : 105, ari);
        int id = minor ? 1260 : 1264;
        for (const char* text : intensities) SetItemText(&dialog, id++, text);
    }

    CScriptedServices m_Services;
    ScopedServices m_Use;
};

// The rows sit on both sides of each limit: an ARI of 0.5 or 500 passes while 0.49 or 501 does
// not, and an intensity of 1000 passes while 1001 does not. Equal neighbours are refused, so the
// decrease must be strict.
TEST_F(RationalRainfall, ColumnChecks)
{
    const std::string decrease = "Rainfall intensities must decrease for longer durations.";
    const struct {
        const char* ari;
        std::initializer_list<const char*> intensities;
        const char* message;  // "" accepted
    } cases[] = {
        {"10", {"100", "40", "10", "5"}, ""},
        {"10", {"100", "40", "40", "5"}, decrease.c_str()},  // 1 hour and 12 hours equal
        {"10", {"100", "40", "10", "10"}, decrease.c_str()},
        {"0.5", {"100", "40", "10", "5"}, ""},
        {"0.49", {"100", "40", "10", "5"}, "Enter a number between 0.5 and 500"},
        {"500", {"1000", "40", "10", "5"}, ""},
        {"501", {"100", "40", "10", "5"}, "Enter a number between 0.5 and 500"},
        {"10", {"1001", "40", "10", "5"}, "Enter a number between 0 and 1000"},
        {"10", {"", "40", "10", "5"}, "Enter a number"},
    };
    for (const auto& c : cases) {
        // Without this an accepted row would still see the message of the row before it.
        m_Services.Messages().Clear();
        CRatRainfallData data;
        CRatRainfallDlg dialog(data);
        dialog.OnInitDialog();
        FillColumn(dialog, true, c.ari, c.intensities);
        // The major column without an ARI is not checked.
        FillColumn(dialog, false, "", {"x", "", "9999", ""});
        dialog.accept();
        EXPECT_EQ(c.message[0] == '\0', dialog.result() == QDialog::Accepted) << c.ari;
        // An accepted row leaves no message, so Last() is asked only when there is one.
        const std::string last = m_Services.Messages().Texts().empty() ? "" : m_Services.Messages().Last().text;
        EXPECT_EQ(c.message, last) << c.ari;
        if (c.message == decrease) {
            EXPECT_EQ("ERROR", m_Services.Messages().Last().caption);
        }
    }
}

TEST_F(RationalRainfall, CurrentIfdsCloseAtOnce)
{
    CRatRainfallData data;
    CRatRainfallDlg dialog(data);
    dialog.OnInitDialog();
    // The choice is 1 once the dialog is initialised, so the 0 below comes from the click.
    EXPECT_EQ(1, data.m_IfdChoice);
    qobject_cast<QAbstractButton*>(DialogItem(&dialog, 151))->click();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(0, data.m_IfdChoice);
    EXPECT_EQ(1, data.m_Changed);
}

// With both ARIs blank the wizard stops at a message and opens nothing. With only the major ARI
// given it runs, and the four minor intensities typed beside a blank ARI are emptied.
TEST_F(RationalRainfall, WizardNeedsAnAriAndClearsAColumnWithout)
{
    m_Services.Dialogs().RegisterDialog("CARRDlg", [](CDialogData&) { return IDOK; });
    CRatRainfallData data;
    CRatRainfallDlg dialog(data);
    dialog.OnInitDialog();
    dialog.OnArrWizard();
    EXPECT_EQ("Please enter either or both the Design and Analysis ARI values, then try again.",
              m_Services.Messages().Last().text);
    EXPECT_TRUE(m_Services.Dialogs().DialogsRun().empty());
    FillColumn(dialog, true, "", {"100", "40", "10", "5"});
    SetItemText(&dialog, 105, "100");
    dialog.OnArrWizard();
    EXPECT_EQ(std::vector<std::string>{"CARRDlg"}, m_Services.Dialogs().DialogsRun());
    for (int id = 1260; id <= 1263; ++id) EXPECT_EQ("", GetItemText(&dialog, id)) << id;
    dialog.adjustSize();
    dialog.grab().save(QString::fromStdString(TestOutputDir() + "/CRatRainfallDlg.png"));
}

TEST_F(RationalRainfall, CommandCopiesTheColumnsWithAnAriToEveryRationalModel)
{
    g_EnsembleMode = 0;
    g_Arr87Procedures = 1;
    CLossModel* rational = g_DefaultHydrologicalModel;
    // The copy is checked on models of type 4, so the test stops here if the default model is
    // another type.
    ASSERT_EQ(4, rational->m_Type);
    rational->m_MajorAri = 100.0f;
    rational->m_MajorIntensity6Min = 200.0f;
    auto* second = new CLossModel("Second", 4);
    g_HydrologicalModels.AddTail(second);
    auto* other = new CContinuingLossModel(2);
    g_HydrologicalModels.AddTail(other);
    // The handler builds the real dialog over the command's own data, so loading, checking and
    // storing all take part. The 100 it finds in control 105 came from the default model.
    m_Services.Dialogs().RegisterDialog("CRatRainfallDlg", [](CDialogData& d) {
        auto& data = static_cast<CRatRainfallData&>(d);
        CRatRainfallDlg dialog(data);
        dialog.OnInitDialog();
        EXPECT_EQ("100", GetItemText(&dialog, 105));
        SetItemText(&dialog, 105, "");  // the major column is left out
        SetItemText(&dialog, 104, "5");
        // Decreasing values are needed here, or accept would refuse the column and the command
        // would get IDCANCEL.
        for (int id = 1260; id <= 1263; ++id) SetItemText(&dialog, id, std::to_string(1264 - id));  // 4, 3, 2, 1
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    const RainfallCommandResult result = RunRainfallDataCommand();
    EXPECT_TRUE(result.modified);
    for (CLossModel* model : {rational, static_cast<CLossModel*>(second)}) {
        EXPECT_FLOAT_EQ(5.0f, model->m_MinorAri);
        EXPECT_FLOAT_EQ(4.0f, model->m_MinorIntensity6Min);
        EXPECT_FLOAT_EQ(1.0f, model->m_MinorIntensity72Hour);
    }
    EXPECT_FLOAT_EQ(100.0f, rational->m_MajorAri);  // not copied back
    // This model was added to the same list but is not of the rational type, so the 5 does not
    // reach it.
    EXPECT_FLOAT_EQ(-1.0f, other->m_MinorAri);
}

} // namespace
