// The windows of the DXF long-section export: the route list of step 1, the customise dialog's
// range checks, and the preview with its buttons. Screenshots go to TestOutputDir().

#include "../LongSectionNetwork.h"

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/cad/ui/LongSectionDlgs.h"
#include "support/DialogTestHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <fstream>
#include <memory>

namespace {

using LongSectionDlgsTest = LongSectionDocumentTest;

// With no saved route, Next (134) and Remove (132) have nothing to act on and stay disabled; only
// 133, which adds a route, can be used.
TEST_F(LongSectionDlgsTest, StepOneWithoutRoutesOffersOnlyAdding)
{
    CLongSectionDlg1Data data(document.get());
    CLongSectionDlg1 dialog(data);
    EXPECT_EQ(dialog.windowTitle(), "Export DXF Long Section - Step 1");
    EXPECT_EQ(qobject_cast<QListWidget*>(DialogItem(&dialog, 131))->count(), 0);
    EXPECT_FALSE(DialogItem(&dialog, 134)->isEnabled());
    EXPECT_FALSE(DialogItem(&dialog, 132)->isEnabled());
    EXPECT_TRUE(DialogItem(&dialog, 133)->isEnabled());
    // The comparison is exact, so the leading space counts as part of the caption.
    EXPECT_EQ(GetItemText(&dialog, 132), " Remove a Route");
    SaveDialogScreenshot(dialog, "CLongSectionDlg1-empty");
}

// The list keeps the order of saving: b is saved first, so row 1 is "A to Out". The first row is
// selected when the dialog opens.
TEST_F(LongSectionDlgsTest, StepOneListsTheRoutesAndRemovesThem)
{
    Save(b, out);
    Save(a, out);
    CLongSectionDlg1Data data(document.get());
    CLongSectionDlg1 dialog(data);
    auto* routes = qobject_cast<QListWidget*>(DialogItem(&dialog, 131));
    ASSERT_EQ(routes->count(), 2);
    EXPECT_EQ(routes->currentRow(), 0);
    EXPECT_EQ(routes->item(1)->text(), "A to Out");
    SaveDialogScreenshot(dialog, "CLongSectionDlg1");
    // Removing takes the selected row out of both the list and g_LongSections at once, without
    // closing the dialog. The last row goes here, so the selection has to fall back to row 0.
    routes->setCurrentRow(1);
    ClickItem(&dialog, 132);
    EXPECT_EQ(routes->count(), 1);
    EXPECT_EQ(g_LongSections.GetCount(), 1);
    EXPECT_EQ(routes->currentRow(), 0);
    // No row is picked again: this click relies on the selection having moved to row 0. Once the
    // list is empty, the buttons are disabled as for a document without routes.
    ClickItem(&dialog, 132);
    EXPECT_FALSE(DialogItem(&dialog, 134)->isEnabled());
    EXPECT_FALSE(DialogItem(&dialog, 132)->isEnabled());
}

TEST_F(LongSectionDlgsTest, StepOneNextReturnsTheChosenRoute)
{
    Save(b, out);
    Save(a, out);
    CLongSectionDlg1Data data(document.get());
    CLongSectionDlg1 dialog(data);
    qobject_cast<QListWidget*>(DialogItem(&dialog, 131))->setCurrentRow(1);
    // exec() blocks in its own event loop, so the click is queued beforehand and runs once that
    // loop starts. A click made after exec() would never be reached.
    QTimer::singleShot(0, [&dialog] { ClickItem(&dialog, 134); });
    EXPECT_EQ(dialog.exec(), kLongSectionNext);
    EXPECT_EQ(data.m_ChosenIndex, 1);
}

// Each case changes one field of a fresh dialog, so the untouched fields must hold values that
// pass the checks themselves.
TEST_F(LongSectionDlgsTest, CustomiseRefusesValuesOutOfRange)
{
    // The limits themselves are accepted: 4 passes in field 102 and 4.01 does not, 0.25 passes in
    // field 105 and 0.2 does not. Fields 106 and 108 take negative numbers.
    const struct {
        int id;
        const char* text;
        const char* message;  // "" accepted
    } cases[] = {
        {102, "4", ""},
        {102, "4.01", "Please enter a number between 0 and 4."},
        {103, "-0.1", "Please enter a number between 0 and 4."},
        {104, "0", ""},
        {105, "0.25", ""},
        {105, "0.2", "Please enter a number between 0.25 and 4."},
        {105, "", "Please enter a number between 0.25 and 4."},  // an empty field reads as 0
        {105, "4.5", "Please enter a number between 0.25 and 4."},
        {106, "-20", ""},
        {108, "-3.5", ""},
    };
    for (const auto& c : cases) {
        // Clearing the messages makes sure that the last text checked below belongs to this case.
        services.Messages().Clear();
        CLongSectionDlg2aData data;
        data.m_Datum = 8.0f;
        CLongSectionDlg2a dialog(data);
        qobject_cast<QLineEdit*>(DialogItem(&dialog, c.id))->setText(c.text);
        // The dialog is shown without exec(), so the click returns here and visibility gives the
        // outcome: accepted input closes the window, refused input leaves it open for correction.
        dialog.show();
        ClickItem(&dialog, 1);
        const bool refused = *c.message != '\0';
        EXPECT_EQ(dialog.isVisible(), refused) << c.id << " " << c.text;
        if (refused) {
            // An ASSERT is needed because back() on an empty list is undefined; it ends the whole
            // test, including the remaining cases.
            ASSERT_FALSE(services.Messages().Texts().empty()) << c.id << " " << c.text;
            EXPECT_EQ(services.Messages().Texts().back(), c.message);
            EXPECT_EQ(data.m_Changed, 0);
            EXPECT_FLOAT_EQ(data.m_Datum, 8.0f);  // a refusal changes nothing
            dialog.reject();
        } else {
            EXPECT_EQ(data.m_Changed, 1) << c.id << " " << c.text;
        }
    }
}

TEST_F(LongSectionDlgsTest, CustomiseShowsTheValuesAndCancelChangesNothing)
{
    CLongSectionDlg2aData data;
    data.m_PipeLines = 2.0f;
    data.m_ScaleRatio = 10.0f;
    data.m_Datum = -4.0f;
    data.m_ShowResults = 1;
    CLongSectionDlg2a dialog(data);
    // Whole numbers appear without decimals: 2.0f is shown as "2" and -4.0f as "-4".
    EXPECT_EQ(GetItemText(&dialog, 103), "2");
    EXPECT_EQ(GetItemText(&dialog, 107), "10");
    EXPECT_EQ(GetItemText(&dialog, 108), "-4");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(DialogItem(&dialog, 287))->isChecked());
    SaveDialogScreenshot(dialog, "CLongSectionDlg2a");
    // The 5 reaches only the edit field. Cancel (2) closes the dialog without copying it, so the
    // datum stays at -4 and m_Changed at 0.
    SetItemText(&dialog, 108, "5");
    dialog.show();
    ClickItem(&dialog, 2);
    EXPECT_FLOAT_EQ(data.m_Datum, -4.0f);
    EXPECT_EQ(data.m_Changed, 0);
}

TEST_F(LongSectionDlgsTest, PreviewDrawsTheRouteAndSavesItAsDxf)
{
    LongSectionDefinition* definition = Save(a, out);
    document->m_CurrentLongSection = definition;
    CDxfPreviewData data;
    PrepareLongSectionPreview(*document, *definition, data);
    CDxfPreview preview(data);
    EXPECT_EQ(preview.windowTitle(), "Long Section Drawing - Preview");
    preview.resize(800, 500);
    preview.show();
    // The pending resize and paint events must run before the geometry is checked and the picture
    // is taken.
    QApplication::processEvents();
    // Of the 500 units of height the drawing gets 470, which leaves a strip of 30 for the buttons;
    // they start at y = 470.
    EXPECT_EQ(DialogItem(&preview, 277)->geometry(), QRect(0, 0, 800, 470));
    EXPECT_EQ(DialogItem(&preview, 4)->geometry(), QRect(220, 470, 70, 20));
    preview.grab().save(QString::fromStdString(TestOutputDir() + "/CDxfPreview.png"));
    EXPECT_TRUE(preview.isVisible());  // the drawing did not fail

    const std::string path = folder.File("saved.dxf");
    // The path must be queued before the click, because the save button asks the file service for
    // it while the click is handled.
    services.Files().QueuePath(path);
    ClickItem(&preview, 1388);
    std::ifstream in(path);
    std::string first;
    // An ASCII DXF file starts with group code 0 on a line of its own. If no file was written,
    // first stays empty and the check fails as well.
    std::getline(in, first);
    EXPECT_EQ(first, "0");
    ASSERT_FALSE(services.Files().Requests().empty());
    EXPECT_EQ(services.Files().Requests().back().defaultExtension, "dxf");
    EXPECT_EQ(services.Files().Requests().back().filter, "DXF Files (*.dxf) ||");
    preview.reject();
}

} // namespace
