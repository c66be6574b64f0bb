// The dialogs of the GIS and TS1 exports offscreen, and the File / Export commands of the plan view
// reaching the exports through the scripted file choice.

#include "app/CommandIds.h"
#include "app/TwoNodeNetwork.h"
#include "app/ui/DialogExchange.h"
#include "exchange/gis/ui/CustomiseGISResultNames.h"
#include "exchange/gis/ui/TuflowDlg.h"
#include "model/Globals.h"
#include "structures/Globals.h"
#include "view/ui/PlanViewFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>

namespace {

// Fills the GIS names and TUFLOW dialogs item by item and calls accept() directly, then runs two
// export commands with their answers and file names queued beforehand. A refusal shows as a result
// other than Accepted and a scripted message; an accepted entry is read back from the dialog's
// members.
class ExportDialogs : public PlanViewFixture {};

TEST_F(ExportDialogs, ASuffixWithABlankIsRefusedAndAddingNeedsAnExistingSet)
{
    CCustomiseGISResultNames dialog;
    dialog.m_Suffix = "100Yr";
    dialog.m_Choice = 0;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Customise GIS Files");
    EXPECT_EQ(GetItemText(&dialog, 102), "100Yr");
    EXPECT_FALSE(DialogItem(&dialog, 132)->isEnabled());
    // Six characters cannot be typed.
    EXPECT_EQ(static_cast<QLineEdit*>(DialogItem(&dialog, 102))->maxLength(), 5);

    // Five characters fit the length limit, so the blank alone is the reason for the refusal.
    SetItemText(&dialog, 102, "10 Yr");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Please don't use spaces in this prefix");
    EXPECT_EQ(dialog.m_Suffix, "100Yr");

    SetItemText(&dialog, 102, "10Yr");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_Suffix, "10Yr");
    EXPECT_EQ(dialog.m_Choice, 0);

    // Choice 1 enables item 132, which choice 0 left disabled above.
    CCustomiseGISResultNames adding;
    adding.m_Choice = 1;
    adding.OnInitDialog();
    EXPECT_TRUE(DialogItem(&adding, 132)->isEnabled());
    adding.accept();
    EXPECT_EQ(adding.m_Choice, 1);
}

TEST_F(ExportDialogs, TheTimeStepIsAcceptedFromATenthToTenMinutes)
{
    CTuflowDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "TUFLOW");
    EXPECT_EQ(GetItemText(&dialog, 104), "1");
    // One value below 0.1 and one above 10; the same dialog stays usable after both refusals and
    // takes 2.5 next.
    for (const char* refused : {"0.05", "12"}) {
        SetItemText(&dialog, 104, refused);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
        EXPECT_EQ(m_Scripted.Messages().Last().text, "Please enter a number between 0.1 and 10.") << refused;
    }
    SetItemText(&dialog, 104, "2.5");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(dialog.m_TimeStep, 2.5f);
}

TEST_F(ExportDialogs, FileExportCommandsWriteTheChosenFiles)
{
    TempFolder out;
    AddTwoNodeNetwork();
    m_Scripted.Messages().QueueAnswer(IDYES);
    // The chosen path gives the folder and the stem: Job.shp leads to Job_Pipes.dbf and
    // Job_Nodes.shp. The answer and the path must be queued before Run, which takes them while the
    // command executes.
    m_Scripted.Files().QueuePath(out.File("Job.shp"));
    Run(kIdExportShapefiles);
    EXPECT_TRUE(std::filesystem::exists(out.File("Job_Pipes.dbf")));
    EXPECT_TRUE(std::filesystem::exists(out.File("Job_Nodes.shp")));

    g_PitDataFormat = 1;
    // The 12d export writes to the chosen name as it stands, with no suffix added.
    m_Scripted.Files().QueuePath(out.File("PluvixConnectionData.txt"));
    Run(kIdExport12d);
    EXPECT_TRUE(std::filesystem::exists(out.File("PluvixConnectionData.txt")));
}

} // namespace
