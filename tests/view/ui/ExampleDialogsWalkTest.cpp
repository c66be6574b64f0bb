// The shipped example opened in the program's window, its dialogs tried as a person tries them:
// elements picked with the right mouse button, text typed with the keyboard, OK clicked with the
// mouse, Edit / Undo and Redo from the menu. What is not a number, an empty name and a pit family
// without a size are refused with the program's message and the dialog stays open; OK without a
// change leaves the project unmodified; Undo gives back exactly the step that was made. A screenshot
// of each refusal is left in the test-output folder for a person to look at.

#include "view/ui/WholeProgramFixture.h"

#include "app/EntryChecks.h"
#include "conveyance/Globals.h"
#include "model/ElementKinds.h"
#include "overflow/Pump.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

namespace {

class ExampleDialogsWalkTest : public WholeProgramTest {
protected:
    // The program started with a copy of the shipped example: the edits stay with the test.
    QStringList CommandLine() override
    {
        const std::string copy = m_Folder.File("Example.pvx");
        std::filesystem::copy_file(ProgramFolder() + "/examples/Example.pvx", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return {QString::fromStdString(copy)};
    }

    // Right-clicks the element where it is drawn and chooses the command from its pop-up menu; the
    // action runs on the dialog that the command opens.
    void ChooseFromPopup(const std::string& name, int command, const std::function<void(QDialog*)>& action)
    {
        cadshape* element = Element(name);
        ASSERT_NE(element, nullptr) << name;
        Click(ClientOf(element->m_X, element->m_Y), Qt::RightButton);
        QMenu* menu = View().ContextMenu();
        ASSERT_NE(menu, nullptr) << name;
        ASSERT_EQ(g_ContextElement, element) << name;
        QAction* item = menu->findChild<QAction*>(QString::number(command));
        ASSERT_NE(item, nullptr) << name << " " << command;
        menu->close();
        bool opened = false;
        WhenModalOpens([&](QDialog* dialog) {
            opened = true;
            action(dialog);
        });
        item->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(opened) << name;
    }

    // The text typed into the box, OK clicked: the program's message shows once and the dialog stays
    // open with the focus in the box. The dialog is then cancelled.
    void ExpectRefusal(QDialog* dialog, int box, const QString& typed, const std::string& message, const char* shot)
    {
        if (box) TypeIntoItem(dialog, box, typed);
        const int before = m_Scripted.Messages().Count();
        MouseClickItem(dialog, IDOK);
        QApplication::processEvents();
        EXPECT_EQ(m_Scripted.Messages().Count(), before + 1) << shot;
        EXPECT_EQ(m_Scripted.Messages().Last().text, message) << shot;
        EXPECT_TRUE(dialog->isVisible()) << shot;
        EXPECT_NE(dialog->result(), QDialog::Accepted) << shot;
        if (box) {
            EXPECT_EQ(dialog->focusWidget(), DialogItem(dialog, box)) << shot;
        }
        SaveDialogScreenshot(*dialog, shot);
        dialog->reject();
    }

    // The element's record as the project file holds it.
    static std::vector<std::uint8_t> RecordOf(cadshape* element)
    {
        CArchive ar(CArchive::store);
        element->Serialize(ar);
        return ar.GetBytes();
    }
};

} // namespace

// One walk through the example's dialogs, in the order a person might try them.
TEST_F(ExampleDialogsWalkTest, TheDialogsRefuseBadInputKeepTheDataAndUndoTheRightStep)
{
    ASSERT_EQ(g_ShapeList->CountElements(), 52);
    ASSERT_FALSE(Document().IsModified());
    m_Scripted.Messages().Clear();

    // Project / Options, OK without a change: nothing changes and the project is not modified.
    const float timeStep = g_TimeStep;
    bool optionsOpened = false;
    WhenModalOpens([&](QDialog* dialog) {
        optionsOpened = true;
        SaveDialogScreenshot(*dialog, "walk-project-options");
        MouseClickItem(dialog, IDOK);
    });
    Choose(kIdProjectOptions);
    EXPECT_TRUE(optionsOpened);
    EXPECT_EQ(g_TimeStep, timeStep);
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});

    // A plain node drawn with the mouse; its dialog refuses "abc" as the surface level.
    Choose(kIdDrawNode);
    Click(ClientOf(300, 560));
    Key(Qt::Key_Escape);
    ASSERT_EQ(g_ShapeList->CountElements(), 53);
    cadshape* node = g_ShapeList->GetHead();
    ASSERT_EQ(node->m_Kind, kKindNode);
    const std::string nodeName = node->GetName();
    const auto nodeRecord = RecordOf(node);
    ChooseFromPopup(nodeName, kIdEditDataNode, [&](QDialog* dialog) {
        ExpectRefusal(dialog, 102, "abc", kNotANumberMessage, "walk-node-surface-level");
    });
    EXPECT_EQ(RecordOf(node), nodeRecord);

    // A pipe's downstream invert typed with the letter O for a nought (the example's pipes are new
    // pipes, whose levels the design may change: a typed level is still a number or nothing).
    cadshape* pipe = Element("P1");
    const auto pipeRecord = RecordOf(pipe);
    ChooseFromPopup("P1", kIdEditDataLink, [&](QDialog* dialog) {
        ExpectRefusal(dialog, 138, "1O.0", kNotANumberMessage, "walk-pipe-downstream-invert");
    });
    EXPECT_EQ(RecordOf(pipe), pipeRecord);

    // The basin with its name wiped out.
    cadshape* basin = Element("Basin1");
    const auto basinRecord = RecordOf(basin);
    ChooseFromPopup("Basin1", kIdEditDataNode, [&](QDialog* dialog) {
        ExpectRefusal(dialog, 176, "", "Please specify a name for this basin", "walk-basin-empty-name");
    });
    EXPECT_EQ(RecordOf(basin), basinRecord);

    // A pit given another family with the keyboard, whose sizes then show none chosen.
    cadshape* pit = Element("Pit1");
    const auto pitRecord = RecordOf(pit);
    ChooseFromPopup("Pit1", kIdEditDataNode, [&](QDialog* dialog) {
        auto* families = qobject_cast<QComboBox*>(DialogItem(dialog, 1012));
        auto* sizes = qobject_cast<QComboBox*>(DialogItem(dialog, 1014));
        ASSERT_TRUE(families && sizes);
        ASSERT_GE(families->count(), 2);
        families->setFocus();
        QTest::keyClick(families, families->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(sizes->currentIndex(), -1);
        ExpectRefusal(dialog, 0, {}, "Please select a pit size", "walk-pit-family-without-size");
        EXPECT_EQ(dialog->focusWidget(), sizes);
    });
    EXPECT_EQ(RecordOf(pit), pitRecord);
    EXPECT_EQ(g_ShapeList->CountElements(), 53);

    // A pump from the basin, renamed in its dialog: Edit / Undo gives the old name back, and only
    // that; Redo the new one.
    auto* pump = new CPump();
    pump->SetName("Pump1");
    auto* from = dynamic_cast<Node*>(basin);
    auto* to = dynamic_cast<Node*>(Element("Pit10"));
    ASSERT_TRUE(from && to);
    JoinLink(*pump, from, to);
    pump->AppendVertex(to->m_X, to->m_Y);
    pump->AppendVertex(from->m_X, from->m_Y);
    pump->SetPumpTable(std::vector<std::string>{"19.5", "20.5"}, std::vector<std::string>{"0.05", "0.1"});
    g_ShapeList->AddShape(pump);
    g_ShapeList->BuildTopology(0);
    pump->m_X = (from->m_X + to->m_X) / 2;
    pump->m_Y = (from->m_Y + to->m_Y) / 2;
    View().viewport()->update();
    QApplication::processEvents();
    ChooseFromPopup("Pump1", kIdEditDataLink, [&](QDialog* dialog) {
        TypeIntoItem(dialog, 176, "PumpA");
        MouseClickItem(dialog, IDOK);
    });
    EXPECT_EQ(pump->GetName(), "PumpA");
    EXPECT_EQ(Command(kIdUndo)->text().toStdString(), "&Undo Edit Data");
    Choose(kIdUndo);
    EXPECT_EQ(pump->GetName(), "Pump1");
    EXPECT_EQ(RecordOf(node), nodeRecord);
    EXPECT_EQ(RecordOf(pipe), pipeRecord);
    EXPECT_EQ(RecordOf(basin), basinRecord);
    Choose(kIdRedo);
    EXPECT_EQ(pump->GetName(), "PumpA");
    SaveScreenshot("walk-after-pump-undo-redo.png");
}

// Printout Level of Detail from an element's pop-up menu, then Edit / Undo and Redo from the menu:
// the level the element had comes back, then the level chosen; for a pit, a pipe, a sub-catchment,
// an overflow route and the basin.
TEST_F(ExampleDialogsWalkTest, UndoGivesBackThePrintoutLevelOfDetail)
{
    for (const char* name : {"Pit3", "P3", "Cat5", "OF3", "Basin1"}) {
        SCOPED_TRACE(name);
        cadshape* element = Element(name);
        ASSERT_NE(element, nullptr);
        const int mode = element->m_OwnPrintoutLevel;
        const int level = element->m_PrintoutLevel;
        const int chosen = level == 4 ? 2 : 4;
        ChooseFromPopup(name, kIdPrintoutDetail, [&](QDialog* dialog) {
            // "You specify", clicked on its round button (a radio button takes clicks on its button and text).
            auto* own = qobject_cast<QAbstractButton*>(DialogItem(dialog, 134));
            ASSERT_NE(own, nullptr);
            QTest::mouseClick(own, Qt::LeftButton, Qt::NoModifier, QPoint(6, own->height() / 2));
            ASSERT_TRUE(own->isChecked());
            TypeIntoItem(dialog, 102, QString::number(chosen));
            SaveDialogScreenshot(*dialog, "walk-printout-level");
            MouseClickItem(dialog, IDOK);
        });
        EXPECT_EQ(element->m_OwnPrintoutLevel, 1);
        EXPECT_EQ(element->m_PrintoutLevel, chosen);
        EXPECT_TRUE(Document().IsModified());

        ASSERT_TRUE(Command(kIdUndo)->isEnabled());
        EXPECT_EQ(Command(kIdUndo)->text().toStdString(), "&Undo Edit Data");
        Choose(kIdUndo);
        EXPECT_EQ(element->m_OwnPrintoutLevel, mode);
        EXPECT_EQ(element->m_PrintoutLevel, level);
        EXPECT_EQ(Command(kIdRedo)->text().toStdString(), "&Redo Edit Data");
        Choose(kIdRedo);
        EXPECT_EQ(element->m_OwnPrintoutLevel, 1);
        EXPECT_EQ(element->m_PrintoutLevel, chosen);
    }
}

// Project / Overflow Route Data Base: closed without a change it asks nothing and leaves the project
// unmodified; after a change the question's default answer is No, which keeps the default data base
// file as it was, and the project, whose own data base changed, is modified.
TEST_F(ExampleDialogsWalkTest, TheOverflowRouteDataBaseMarksTheProjectOnlyWhenChanged)
{
    ASSERT_FALSE(g_OverflowCrossSectionList.empty());
    ASSERT_FALSE(Document().IsModified());
    // Whatever the answer, the data base file that may be written is the test's own copy.
    struct KeptPath {
        std::string program = g_DefaultDataBasePath;
        ~KeptPath() { g_DefaultDataBasePath = program; }
    } kept;
    g_DefaultDataBasePath = m_Folder.File("Pluvix.db1");
    std::filesystem::copy_file(kept.program, g_DefaultDataBasePath);
    const auto bytes = [this] {
        std::ifstream in(m_Folder.File("Pluvix.db1"), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::vector<char> shipped = bytes();
    m_Scripted.Messages().Clear();
    for (const bool withOk : {true, false}) {
        WhenModalOpens([withOk](QDialog* dialog) {
            if (withOk)
                MouseClickItem(dialog, IDOK);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Choose(kIdOverflowRouteDataBase);
        EXPECT_EQ(m_Scripted.Messages().Count(), 0) << (withOk ? "OK" : "Esc");
        EXPECT_FALSE(Document().IsModified()) << (withOk ? "OK" : "Esc");
    }

    const std::string before = g_OverflowCrossSectionList.front()->m_MainN;
    const std::string typed = before == "0.025" ? "0.03" : "0.025";
    WhenModalOpens([&](QDialog* dialog) {
        TypeIntoItem(dialog, 1538, QString::fromStdString(typed));
        MouseClickItem(dialog, IDOK);
    });
    Choose(kIdOverflowRouteDataBase);
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    const RecordedMessage question = m_Scripted.Messages().Last();
    EXPECT_EQ(question.text, "Do you want to save the overflow route data base changes in Pluvix.db1?  Pluvix.db1 is "
                             "used each time you start a new file.");
    EXPECT_EQ(question.style & MB_DEFMASK, static_cast<unsigned>(MB_DEFBUTTON2));
    EXPECT_EQ(g_OverflowCrossSectionList.front()->m_MainN, typed);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(bytes(), shipped);
}
