// The type alias dialog offscreen: what it lists for each question, its refusals on OK, Esc, and the
// dialog asked by the node builder for a pit family the data base lacks.

#include "exchange/ExchangeFixture.h"

#include "app/ui/DialogExchange.h"
#include "exchange/gis/AliasData.h"
#include "exchange/gis/ImportRow.h"
#include "exchange/gis/ui/Alias.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "support/DialogTestHelpers.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace exchangefixture;

// Tests CAlias, which asks which known type should replace an imported name, first on its own and
// then as the importers open it. The direct tests set m_Title before OnInitDialog, because the
// title decides which list is offered. A choice is a position in that list. The last test answers
// the modal window from a timer and then checks the aliases kept in the global types.
class AliasDlgTest : public ::testing::Test {
protected:
    // RCP and Fam come from the fixture loaders; Box and Grated are appended after them, so in
    // both lists choice 0 is the loaded entry and choice 1 the added one.
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_PitDataFormat = 1;
        LoadPipeTypes();
        auto box = std::make_unique<CPipeType>();
        box->m_Name = "Box";
        g_PipeTypeList.AppendType(std::move(box));
        LoadPitFamily();
        auto grated = std::make_unique<CPitFamily>();
        grated->m_Name = "Grated";
        g_PitFamilyList.push_back(std::move(grated));
    }
    // The type lists are global and outlive the fixture, so an alias left in them could make a
    // later test refuse a choice or skip a question.
    void TearDown() override
    {
        m_Document.reset();
        ClearDataBase();
    }

    static std::vector<std::string> ListTexts(CAlias& dialog)
    {
        auto* list = static_cast<QComboBox*>(DialogItem(&dialog, 288));
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
        return texts;
    }

    CScriptedServices m_Services;
    // Built from m_Services, so it must be declared after it; members are destroyed in reverse
    // order, which ends this use before the services go.
    ScopedServices m_Use{m_Services.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
};

TEST_F(AliasDlgTest, TheQuestionChoosesTheListAndItsCaption)
{
    CAlias pipes;
    pipes.m_Title = Format(kPipeTypeAliasTitle, "CONC");
    pipes.OnInitDialog();
    EXPECT_EQ(pipes.windowTitle().toStdString(), "Please select a pipe type to use in place of \"CONC\"");
    EXPECT_EQ(ListTexts(pipes), (std::vector<std::string>{"RCP", "Box"}));
    SaveDialogScreenshot(pipes, "CAlias_pipe_types");

    CAlias families;
    families.m_Title = Format(kPitFamilyAliasTitle, "Kerb inlet");
    families.OnInitDialog();
    EXPECT_EQ(ListTexts(families), (std::vector<std::string>{"Fam", "Grated"}));
    SaveDialogScreenshot(families, "CAlias_pit_families");
}

TEST_F(AliasDlgTest, OkRefusesNoChoiceAndATypeThatAlreadyStandsInForAnother)
{
    // The first entry of each list is already taken and the second is free, so choice 0 must be
    // refused and choice 1 accepted.
    g_PipeTypeList.GetPipeType(0)->m_Alias = "CONC";
    g_PitFamilyList[0]->m_Alias = "Kerb";
    struct Case {
        const char* title;
        int choice;      // -1: nothing chosen
        const char* message;  // empty: the dialog closes with OK
    };
    const Case cases[] = {
        {kPipeTypeAliasTitle, -1, "Please select a type from the list"},
        {kPipeTypeAliasTitle, 0, "Please select a different pipe type.  This is already in use for a different pipe type."},
        {kPipeTypeAliasTitle, 1, ""},
        {kPitFamilyAliasTitle, -1, "Please select a type from the list"},
        {kPitFamilyAliasTitle, 0, "Please select a different pit type.  This is already in use for a different pit type."},
        {kPitFamilyAliasTitle, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.choice));
        // The message recorder is shared by all cases; without this, the second refusal would find
        // two texts and the accepted cases a count above 0.
        m_Services.Messages().Clear();
        CAlias dialog;
        dialog.m_Title = Format(c.title, "X");
        dialog.OnInitDialog();
        // A dialog never shown is not visible either, so without this the visibility check of the
        // accepted cases would prove nothing and that of the refusals would fail.
        dialog.show();
        static_cast<QComboBox*>(DialogItem(&dialog, 288))->setCurrentIndex(c.choice);
        EXPECT_EQ(dialog.m_Choice, c.choice);
        ClickItem(&dialog, 1);
        if (*c.message) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{c.message});
        } else {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(m_Services.Messages().Count(), 0);
        }
    }
}

// The node builder asks through the registered dialog. OK on "Grated" gives the pit that family and
// remembers the imported name as its alias; a second row with the same name asks nothing. Esc on a
// pipe question leaves the pipe row without a type, and the pipe check refuses it.
TEST_F(AliasDlgTest, TheBuildersUseTheChoiceOfTheWindow)
{
    RegisterAliasDialog();
    // Must be called before the import: the import blocks in the modal dialog, whose event loop
    // then fires the timer. The values are captured by copy because the inner lambda runs after
    // this one has returned.
    auto answer = [](int choice, bool ok) {
        QTimer::singleShot(0, [choice, ok] {
            auto* dialog = qobject_cast<CAlias*>(QApplication::activeModalWidget());
            if (!dialog) return; // not asked
            static_cast<QComboBox*>(DialogItem(dialog, 288))->setCurrentIndex(choice);
            if (ok)
                ClickItem(dialog, 1);
            else
                dialog->reject();
        });
    };
    auto pitRow = [](const char* name) {
        ImportRow row;
        const char* cells[] = {name, "OnGrade", "Kerb inlet", "", "", "1.5", "10", "", "0", "0.5", "100", "200"};
        for (int i = 0; i < 12; ++i) row.SetCell(i, cells[i]);
        return row;
    };
    std::string report;
    answer(1, true);
    m_Document->ImportNodeRecord(pitRow("PA"), report, true);
    answer(0, true); // never shown: the second row takes the alias
    m_Document->ImportNodeRecord(pitRow("PB"), report, true);
    // Uses up the timer left from PB. Otherwise it would fire in the pipe dialog below, ahead of
    // the Esc answer, and press OK on choice 0.
    QApplication::processEvents();
    auto* a = dynamic_cast<CPit*>(g_ShapeList->FindByName("PA"));
    auto* b = dynamic_cast<CPit*>(g_ShapeList->FindByName("PB"));
    ASSERT_TRUE(a && b) << report;
    EXPECT_EQ(a->m_FamilyIndex, 1);
    EXPECT_EQ(b->m_FamilyIndex, 1);
    EXPECT_EQ(g_PitFamilyList[1]->m_Alias, "Kerb inlet");
    EXPECT_EQ(m_Services.Dialogs().DialogsRun(), std::vector<std::string>{"CAlias"});

    ImportRow pipe;
    const char* cells[] = {"PX", "PA", "PB", "", "", "", "", "CONC", "375"};
    for (int i = 0; i < 9; ++i) pipe.SetCell(i, cells[i]);
    // Entry 0 is selected before the reject, so the empty alias checked below shows that Esc
    // discards a choice already made.
    answer(0, false);
    EXPECT_FALSE(m_Document->ImportPipeRecord(pipe, report, -1));
    // The list of dialogs run is cumulative: one for PA, none for PB, one for PX.
    EXPECT_EQ(m_Services.Dialogs().DialogsRun().size(), 2u);
    EXPECT_EQ(g_ShapeList->FindByName("PX"), nullptr);
    EXPECT_TRUE(g_PipeTypeList.GetPipeType(0)->m_Alias.empty());
    ASSERT_EQ(m_Services.Messages().Count(), 1);
    EXPECT_EQ(m_Services.Messages().Texts()[0].rfind("ERROR: There is a problem with the following line of data\n", 0), 0u);
}

} // namespace
