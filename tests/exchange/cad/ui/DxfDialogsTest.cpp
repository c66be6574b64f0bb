// The DXF import's layer dialog and the background's add-or-replace dialog offscreen, and the
// File / Export / DXF Plan... and File / Import / DXF background... commands of the plan view.

#include "app/CommandIds.h"
#include "app/TwoNodeNetwork.h"
#include "app/ui/DialogExchange.h"
#include "exchange/cad/ui/ReadDXFDlg.h"
#include "model/Globals.h"
#include "view/BkgShape.h"
#include "view/Globals.h"
#include "view/ui/AddReplaceBkgDlg.h"
#include "view/ui/PlanViewFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Imported background shapes live in a global list that outlasts each test, so the fixture empties
// it on teardown. The menu test depends on this, since it asserts that the list is empty before it
// imports.
class DxfDialogs : public PlanViewFixture {
protected:
    void TearDown() override
    {
        PlanViewFixture::TearDown();
        DeleteBackgroundShapes();
    }
};

// The cast is unchecked, so the id must belong to a combo box in that dialog.
QComboBox* List(QWidget* dialog, int id) { return static_cast<QComboBox*>(DialogItem(dialog, id)); }

// A text that is not in the list gives index -1, which clears the selection instead of failing
// here.
void Choose(QWidget* dialog, int id, const char* text)
{
    QComboBox* list = List(dialog, id);
    list->setCurrentIndex(list->findText(text));
}

TEST_F(DxfDialogs, LayerDialogListsSortedLayersAndNeedsPipesAndPits)
{
    CReadDXFDlg dialog;
    dialog.OnInitDialog({"PITS", "Contours", "PIPES"});
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Import Pipes and Pits from DXF File");
    // The layers go in unsorted, so Contours at 0 and PITS at 2 show the ordering. Index -1 means
    // nothing is preselected.
    for (int id : {199, 105, 202}) {
        ASSERT_EQ(List(&dialog, id)->count(), 3) << id;
        EXPECT_EQ(List(&dialog, id)->itemText(0).toStdString(), "Contours") << id;
        EXPECT_EQ(List(&dialog, id)->itemText(2).toStdString(), "PITS") << id;
        EXPECT_EQ(List(&dialog, id)->currentIndex(), -1) << id;
    }
    // With both lists blank the pipe layer is reported last; once it is chosen, the same call
    // complains about the pit layer. List 202 stays blank throughout and does not block
    // acceptance.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Please specify Pipe Layer");

    Choose(&dialog, 199, "PIPES");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Please specify the pit layer name");

    Choose(&dialog, 105, "PITS");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_PipeLayer, "PIPES");
    EXPECT_EQ(dialog.m_PitLayer, "PITS");
    EXPECT_EQ(dialog.m_BackgroundLayer, "");
}

TEST_F(DxfDialogs, AddOrReplaceStartsAtReplace)
{
    CAddReplaceBkgDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Add to or Replace Existing Background");
    dialog.accept();
    EXPECT_EQ(dialog.m_Choice, 0);
    // Accepting again rereads the buttons, so the choice moves from 0 to 1.
    static_cast<QAbstractButton*>(DialogItem(&dialog, 132))->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.m_Choice, 1);
}

TEST_F(DxfDialogs, PlanExportAndBackgroundImportFromTheMenus)
{
    TempFolder out;
    AddTwoNodeNetwork();
    // The path must be queued before the command runs, because the command asks for its file while
    // running.
    m_Scripted.Files().QueuePath(out.File("plan.dxf"));
    Run(kIdExportDxfPlan);
    // Fatal on failure, as the import below reads this same file.
    ASSERT_TRUE(std::filesystem::exists(out.File("plan.dxf")));

    // With elements in the network the import reads the drawing as background and shows it.
    g_ShowBackground = 0;
    // Starting from an empty list and a cleared flag proves that the import itself changed both.
    ASSERT_TRUE(g_BackgroundShapes.IsEmpty());
    m_Scripted.Files().QueuePath(out.File("plan.dxf"));
    Run(kIdImportDxf);
    EXPECT_FALSE(g_BackgroundShapes.IsEmpty());
    EXPECT_EQ(g_ShowBackground, 1);
    EXPECT_EQ(m_Frame->FindCommand(kIdImportDxf)->text().toStdString(), "Import &DXF background...");
}

} // namespace
