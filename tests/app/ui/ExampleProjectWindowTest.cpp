// The shipped example opened as the program opens it, with the program's own dialogs: every element
// can be edited. A pipe's dialog offers the data base's pipe types and closes on OK, the basin's Edit
// Data opens its sheet, and an overflow route's sheet shows the share of the downstream
// sub-catchment's flow it carries.

#include "app/ui/VessaApp.h"

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "support/DialogTestHelpers.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ExampleProjectWindowTest : public ::testing::Test {
protected:
    TempFolder m_SettingsFolder;
    TempFolder m_Temporary;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    CVessaApp m_App;

    void SetUp() override
    {
        KeepProgramSettingsIn(m_SettingsFolder.Path());
        ::setenv("TMP", m_Temporary.Path().c_str(), 1);
        m_App.SetSingleInstanceCheck([] { return false; });
        // A copy of the example: the edits stay with the test.
        const std::string copy = m_Temporary.File("Example.pvx");
        std::filesystem::copy_file(ProgramFolder() + "/examples/Example.pvx", copy);
        ASSERT_TRUE(m_App.InitInstance({QString::fromStdString(copy)}));
        m_Scripted.Messages().Clear();
    }
    void TearDown() override
    {
        if (m_App.GetMainFrame()) m_App.GetMainFrame()->close();
        m_App.ExitInstance();
        ::unsetenv("TMP");
    }
    // Edit Data of the named element from its pop-up menu; the action runs on the dialog it opens.
    void EditData(const char* name, int command, std::function<void(QDialog*)> action)
    {
        g_ContextElement = g_ShapeList->FindByName(name);
        ASSERT_NE(g_ContextElement, nullptr) << name;
        bool opened = false;
        WhenModalOpens([&](QDialog* dialog) {
            opened = true;
            action(dialog);
        });
        m_App.GetMainFrame()->GetView()->RunCommand(command);
        EXPECT_TRUE(opened) << name;
        EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{}) << name;
    }
};

} // namespace

TEST_F(ExampleProjectWindowTest, APipesDialogListsTheDataBasesTypesAndClosesOnOk)
{
    EditData("P1", kIdEditDataLink, [](QDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>("288");
        ASSERT_NE(types, nullptr);
        // The four pipe types of the default data base, the pipe's own chosen.
        EXPECT_EQ(types->count(), 4);
        EXPECT_EQ(types->currentText().toStdString(), "Reinforced concrete");
        EXPECT_EQ(dialog->findChild<QComboBox*>("139")->currentText().toStdString(), "300");
        dialog->findChild<QAbstractButton*>("1")->click();
        EXPECT_FALSE(dialog->isVisible());
    });
}

TEST_F(ExampleProjectWindowTest, TheBasinsEditDataOpensItsSheet)
{
    EditData("Basin1", kIdEditDataNode, [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Detention Basin");
        dialog->reject();
    });
}

TEST_F(ExampleProjectWindowTest, ARoutesSheetShowsTheShareOfTheDownstreamFlowItCarries)
{
    // OF1 carries the bypass of Pit1 along the kerb where all of Pit2's sub-catchment runs too;
    // OF3 shares Pit4's sub-catchment with the route from the side street.
    for (auto [route, share] : {std::pair{"OF1", "100"}, std::pair{"OF3", "50"}}) {
        EditData(route, kIdEditDataLink, [share](QDialog* dialog) {
            // The person turns to the last page, "Cross Section Data".
            auto* tabs = dialog->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            tabs->setCurrentIndex(tabs->count() - 1);
            EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Cross Section Data");
            auto* page = dialog->findChild<QWidget*>("COflowXSPage");
            ASSERT_NE(page, nullptr);
            auto* box = page->findChild<QLineEdit*>("102");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text().toStdString(), share);
            // Its data pass the sheet's checks: OK closes it.
            dialog->findChild<QAbstractButton*>("1")->click();
            EXPECT_FALSE(dialog->isVisible());
        });
    }
}
