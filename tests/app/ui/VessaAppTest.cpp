/*
 * These tests run the application object through a real start, use and shut-down with Qt widgets,
 * while scripted services give the answers and record the messages, help pages, file requests and
 * web addresses. The fixture sends the settings to a temporary folder before a test calls
 * InitInstance, which builds the frame, the document and the bars. Tests then trigger commands by
 * number and compare the records, the settings and the window. Global pointers, environment
 * variables and the current folder are shared by the whole process, so tests that change the
 * latter two put them back before they end.
 */
#include "app/ui/VessaApp.h"

#include "LocalUpdateServer.h"

#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/OtherInstance.h"
#include "app/VessaDoc.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/HttpSession.h"
#include "app/ui/MainFrame.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "platform/Scripted.h"
#include "RunCommands.h"
#include "structures/Pit.h"
#include "support/DialogTestHelpers.h"
#include "support/SleepingProcess.h"
#include "support/TestSupport.h"
#include "view/CrashBackup.h"
#include "view/ui/PluvixView.h"
#include "view/ui/StatusBarProgress.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace
// beside QKeySequence. In the unnamed namespace below it would not be found, and a failed shortcut
// comparison would no longer print as readable text such as "Ctrl+N".
void PrintTo(const QKeySequence& keys, std::ostream* out) { *out << keys.toString().toStdString(); }

namespace {

// Each test keeps the program's settings in a folder of its own and answers every question from a
// script. Other copies of the test executable may run beside it, so the start-up is told that no
// other copy runs, except in the test of that check.
class VessaAppTest : public ::testing::Test {
protected:
    // The order of the members matters. m_Use is built from m_Scripted, so it must come after it,
    // and m_App comes last so that it is destroyed first, while the scripted services and the
    // settings folder still exist.
    TempFolder m_SettingsFolder;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    CVessaApp m_App;

    // Runs after m_App is constructed but before a test calls InitInstance, so the settings folder
    // is in place by the time the start-up reads the recent-file list.
    void SetUp() override
    {
        KeepProgramSettingsIn(m_SettingsFolder.Path());
        m_App.SetSingleInstanceCheck([] { return false; });
    }

    // Starts the program without arguments and returns its frame. An ASSERT macro needs a function
    // returning void, so a missing frame is thrown instead; GoogleTest reports the exception as a
    // failure and the test does not go on with a null reference.
    CMainFrame& Start()
    {
        EXPECT_TRUE(m_App.InitInstance({}));
        if (!m_App.GetMainFrame()) throw std::runtime_error("no frame");
        return *m_App.GetMainFrame();
    }

    // Runs a command as its menu entry would, found by number in the frame of m_App, so the
    // program must have been started first. A failed ASSERT leaves this helper but not the calling
    // test, which carries on with its next line.
    void Trigger(int id)
    {
        QAction* action = m_App.GetMainFrame()->FindCommand(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
};

} // namespace

TEST_F(VessaAppTest, StartUpBuildsTheFrameWithToolBarStatusBarAndView)
{
    // The globals get values that differ from their start values. Without this the checks below
    // would pass even if the constructor set nothing.
    g_LargeText = 5;
    g_AnimationSpeed = 0.5f;
    g_NextElementId = 77;
    g_IrregularChannelNameCounter = 9;
    {
        // A new application object gives these globals their start values.
        CVessaApp app;
        EXPECT_EQ(g_LargeText, 0);
        EXPECT_EQ(g_AnimationSpeed, 2.0f);
        EXPECT_EQ(g_NextElementId, 1);
        EXPECT_EQ(g_IrregularChannelNameCounter, 1);
    }

    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isMaximized());
    EXPECT_EQ(frame.windowTitle(), "Untitled - PLUVIX");
    EXPECT_EQ(g_ProgramFolder, ProgramFolder());
    EXPECT_TRUE(std::filesystem::exists(g_ProgramFolder + "/help/Introduction.htm"));

    ASSERT_NE(g_ToolBar, nullptr);
    // The plan view is active: the tool bar holds its buttons, with the plan's Undo and Redo.
    const int kSlots[] = {32832, 57601, 57603, 0, 57607, 0, 32918, 32919, 0, 32773, 32788, 32961, 32792, 32813, 0, 0,
                          32774, 32775, 32776, 32917, 32793, 32960, 32989, 33012, 33004, 0, 0, 32794, 0, 0, 32781, 32978};
    // The actions come in the order of the tool bar, separators included, so position i matches
    // slot i of the table.
    const QList<QAction*> buttons = g_ToolBar->actions();
    // This must be an ASSERT: the loop reads positions 0 to 31, and a shorter list would be read
    // past its end.
    ASSERT_EQ(buttons.size(), 32);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->isSeparator(), kSlots[i] == 0);
        // A separator needs no number of its own, because a property that is not set converts to
        // 0. Slot 3, for instance, is 0 in the table and is expected to be a separator whose
        // commandId reads 0.
        EXPECT_EQ(buttons[i]->property("commandId").toInt(), kSlots[i]);
        if (kSlots[i] == 0) continue;
        EXPECT_EQ(buttons[i]->objectName(), QString::number(kSlots[i]));
        EXPECT_FALSE(buttons[i]->icon().isNull());
    }
    // The view takes the editing commands later; until then they are disabled. Printing is the
    // view's and always enabled.
    for (int id : {57635, 57634, 57637, 57643, 32811}) EXPECT_FALSE(frame.FindCommand(id)->isEnabled()) << id;
    for (int id : {57600, 57601, 57603, 57669, 57607}) EXPECT_TRUE(frame.FindCommand(id)->isEnabled()) << id;

    ASSERT_NE(g_StatusBar, nullptr);
    EXPECT_EQ(frame.GetMessageBar(), g_StatusBar);
    EXPECT_EQ(g_StatusBar->currentMessage(), "Ready");
    // A plain QStatusBar is empty after clearMessage. Here the idle text has to come back by
    // itself, so code that clears a message need not show "Ready" again.
    g_StatusBar->showMessage("Working");
    g_StatusBar->clearMessage();
    EXPECT_EQ(g_StatusBar->currentMessage(), "Ready");

    auto* view = qobject_cast<CPluvixView*>(frame.centralWidget());
    ASSERT_NE(view, nullptr);
    // Addresses are compared, not contents: the view must show the very document that the
    // application hands out, or commands and drawing would work on different projects.
    EXPECT_EQ(&view->GetDocument(), m_App.GetDocument());

    // Pending layout and paint events are handled first, so that the saved picture shows the
    // finished window.
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(TestOutputDir() + "/main-window.png")));

    // The project is unmodified, so closing asks nothing, which the message count of 0 at the end
    // confirms. The window is closed before ExitInstance, and after that the frame and both global
    // bar pointers must be null rather than point to deleted widgets.
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(m_App.ExitInstance(), 0);
    EXPECT_EQ(m_App.GetMainFrame(), nullptr);
    EXPECT_EQ(g_ToolBar, nullptr);
    EXPECT_EQ(g_StatusBar, nullptr);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

TEST_F(VessaAppTest, ASecondCopyIsRefusedWithTheMessage)
{
    ProcessTestLock lock;
    TempFolder folder;
    QSettings().setValue("Recent File List/File1", "/projects/kept.pvx");
    // A running process under this executable's own name stands for the other copy.
    SleepingProcess other(folder.Path(), std::filesystem::path(ExecutablePath()).filename().string());

    // SetUp has replaced the check in m_App, so this test needs an application object of its own.
    CVessaApp app;   // with the real check
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // The count is an ASSERT because the next line reads the last message.
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    RecordedMessage shown = m_Scripted.Messages().Last();
    // The literal fixes the wording that the person sees; the comparison with the constant below
    // ties the constant to that same wording.
    EXPECT_EQ(shown.text, "PLUVIX will not run because there is another copy running.  You can run only one copy at a time.");
    EXPECT_EQ(shown.text, kAnotherCopyRunningMessage);
    EXPECT_EQ(shown.caption, "PLUVIX");
    EXPECT_EQ(shown.style, MB_ICONERROR | MB_OK);

    // The refused program never read the recent-file list and leaves it as it was.
    app.ExitInstance();
    EXPECT_EQ(QSettings().value("Recent File List/File1").toString(), "/projects/kept.pvx");
}

TEST_F(VessaAppTest, AcceleratorsMapToTheirCommands)
{
    CMainFrame& frame = Start();
    // The lists are compared in order, so the first key counts as well: Qt shows the first
    // shortcut of an action in its menu. For 57634 that is Ctrl+C, with Ctrl+Ins as the second
    // key.
    const struct {
        int id;
        QList<QKeySequence> keys;
    } kTable[] = {
        {57600, {QKeySequence("Ctrl+N")}},
        {57601, {QKeySequence("Ctrl+O")}},
        {57603, {QKeySequence("Ctrl+S")}},
        {57607, {QKeySequence("Ctrl+P")}},
        {57635, {QKeySequence("Ctrl+X")}},
        {57634, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
        {57637, {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
        // The undo keys go to the plan's own Undo and Redo of drawing edits.
        {32918, {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
        {32919, {QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}},
        {32811, {QKeySequence("Del")}},
        {32849, {QKeySequence("Esc")}},
        {57670, {QKeySequence("F1")}},
        {57669, {QKeySequence("Shift+F1")}},
        {57680, {QKeySequence("F6")}},
        {57681, {QKeySequence("Shift+F6")}},
    };
    // Gathers the keys of the whole table for the search below. Qt treats a key held by two
    // enabled actions of one window as ambiguous and triggers neither, so a second owner would
    // silence the command.
    QList<QKeySequence> every;
    for (const auto& row : kTable) {
        QAction* action = frame.FindCommand(row.id);
        ASSERT_NE(action, nullptr) << row.id;
        EXPECT_EQ(action->shortcuts(), row.keys) << row.id;
        EXPECT_EQ(action->objectName(), QString::number(row.id));
        EXPECT_EQ(action->property("commandId").toInt(), row.id);
        every += row.keys;
    }
    // No other command of the frame takes a key of the table.
    for (QAction* action : frame.findChildren<QAction*>()) {
        // An action without a command number reads as 0, which is not in the table, so its
        // shortcuts are checked too.
        int id = action->property("commandId").toInt();
        bool inTable = std::any_of(std::begin(kTable), std::end(kTable), [id](const auto& row) { return row.id == id; });
        if (!inTable) {
            for (const QKeySequence& key : action->shortcuts()) EXPECT_FALSE(every.contains(key)) << id;
        }
    }
}

TEST_F(VessaAppTest, TheKeyF1OpensTheIntroductionPage)
{
    CMainFrame& frame = Start();
    // A shortcut reaches its action only in the active window, so the key is sent after the window
    // has become active. The wait is an ASSERT, since a key press in an inactive window would say
    // nothing about the shortcut.
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(m_Scripted.Help().Pages(), std::vector<std::string>{"Introduction.htm"});
    Trigger(kIdHelpContents);
    // The record grows with each request: the first entry comes from the key, the second from the
    // menu command, and both lead to the same page.
    EXPECT_EQ(m_Scripted.Help().Pages(), (std::vector<std::string>{"Introduction.htm", "Introduction.htm"}));
}

TEST_F(VessaAppTest, TheAboutBoxShowsTheVersion)
{
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "About PLUVIX");
    // The label is looked up by its object name, so the name must stay with the label that holds
    // the version.
    auto* label = dialog.findChild<QLabel*>("1244");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "PLUVIX Version 2020.061 (64 bit) - 22 Dec 2020");
}

TEST_F(VessaAppTest, TheWebPagesOpenOnlyWebAddresses)
{
    Start();
    // A setting of nullopt means that the key is removed and the built-in address applies. Any
    // other value is stored under the key and takes the place of that address.
    struct Case {
        int command;
        const char* key;
        std::optional<QString> setting;
        std::string opened;   // empty: refused
    };
    const Case cases[] = {
        {kIdDownloadLatestVersion, "DownloadPage", std::nullopt, "https://pluvix.merelane.example/download"},
        {kIdDownloadLatestVersion, "DownloadPage", QString("http://mirror.example/pluvix"), "http://mirror.example/pluvix"},
        {kIdDownloadLatestVersion, "DownloadPage", QString("/usr/bin/xterm"), ""},
        {kIdDownloadLatestVersion, "DownloadPage", QString("file:///etc/passwd"), ""},
        {kIdDownloadLatestVersion, "DownloadPage", QString(""), ""},
        {kIdWhatsNew, "WhatsNewPage", std::nullopt, "https://pluvix.merelane.example/whatsnew"},
        {kIdWhatsNew, "WhatsNewPage", QString("HTTPS://Example.org/new"), "HTTPS://Example.org/new"},
        {kIdWhatsNew, "WhatsNewPage", QString("javascript:alert(1)"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(not set)").toStdString());
        // Each case gets fresh records, which stand in for the fixture's services until the end of
        // the pass. With shared records an address opened in one case would still be listed in the
        // next, and the check for an empty list would fail.
        CScriptedServices scripted;
        ScopedServices use(scripted.Services());
        QSettings settings;
        if (c.setting)
            settings.setValue(c.key, *c.setting);
        else
            settings.remove(c.key);
        settings.sync();

        Trigger(c.command);
        std::vector<std::string> texts = scripted.Messages().Texts();
        // The download command shows its notice first, even when the address is then refused. The
        // notice is checked and taken off, so that both commands can be judged alike below: for
        // "/usr/bin/xterm" two texts become one, and for a good address one becomes none.
        if (c.command == kIdDownloadLatestVersion) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0], "You are about to enter Merelane's download page.  Please download PluvixSetup.exe, "
                                "then shut down PLUVIX, then run PluvixSetup.exe to install the new version.");
            texts.erase(texts.begin());
        }
        if (c.opened.empty()) {
            EXPECT_TRUE(scripted.Shell().Urls().empty());
            ASSERT_EQ(texts.size(), 1u);
            // The error has to name the setting at fault, for example "setting DownloadPage", so
            // that the person knows which entry to correct.
            EXPECT_NE(texts[0].find(std::string("setting ") + c.key), std::string::npos) << texts[0];
            EXPECT_EQ(scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
        } else {
            EXPECT_EQ(scripted.Shell().Urls(), std::vector<std::string>{c.opened});
            EXPECT_TRUE(texts.empty());
        }
    }
}

TEST_F(VessaAppTest, TheRecentFileListKeepsEightAndIsStoredUnderItsKeys)
{
    {
        // The settings object is closed with its block, so the entries are written before the
        // start-up reads them.
        QSettings settings;
        settings.setValue("Recent File List/File1", "/projects/old1.pvx");
        settings.setValue("Recent File List/File2", "/projects/old2.pvx");
    }
    CMainFrame& frame = Start();
    EXPECT_EQ(m_App.GetRecentFileList().Entries(), (std::vector<std::string>{"/projects/old1.pvx", "/projects/old2.pvx"}));
    // The ampersand makes the digit the key of the menu entry. The commands of the list have
    // consecutive numbers, so kIdFileMruFile1 + 2 is the third entry, hidden here because the list
    // holds two files.
    EXPECT_EQ(frame.FindCommand(kIdFileMruFile1)->text(), "&1 /projects/old1.pvx");
    EXPECT_FALSE(frame.FindCommand(kIdFileMruFile1 + 2)->isVisible());

    // Giving the document a path puts that path at the head of the list. Two old and nine new
    // names make eleven, of which eight stay: new9 down to new2. The two old names and new1 drop
    // off the end.
    for (int i = 1; i <= 9; ++i) m_App.GetDocument()->SetPathName("/projects/new" + std::to_string(i) + ".pvx");
    EXPECT_EQ(m_App.GetRecentFileList().Entries().size(), 8u);
    EXPECT_EQ(frame.FindCommand(kIdFileMruFile1)->text(), "&1 /projects/new9.pvx");
    EXPECT_EQ(frame.FindCommand(kIdFileMruFile1 + 7)->text(), "&8 /projects/new2.pvx");

    // The list is written to the settings by ExitInstance, so the stored keys are read after it.
    // File1 holds new9 (10 - 1) and File8 holds new2 (10 - 8); a ninth key must not appear.
    m_App.ExitInstance();
    QSettings settings;
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(settings.value(QString("Recent File List/File%1").arg(i)).toString().toStdString(),
                  "/projects/new" + std::to_string(10 - i) + ".pvx");
    EXPECT_FALSE(settings.contains("Recent File List/File9"));
}

TEST_F(VessaAppTest, ARecentFileThatHasGoneLeavesTheListAndOneThatExistsStays)
{
    TempFolder folder;
    const std::string existing = folder.File("kept.pvx");
    // The file exists but is no project, so opening it fails as well. That separates the two
    // cases: a missing file leaves the list, an unreadable one stays.
    std::ofstream(existing) << "x";
    {
        QSettings settings;
        settings.setValue("Recent File List/File1", "/no/such/folder/gone.pvx");
        settings.setValue("Recent File List/File2", QString::fromStdString(existing));
    }
    CMainFrame& frame = Start();
    // The first entry names a missing file. After the message it is removed and the second entry
    // moves up, so the same command number now stands for the existing file.
    Trigger(kIdFileMruFile1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "Cannot open the file /no/such/folder/gone.pvx.");
    EXPECT_EQ(m_App.GetRecentFileList().Entries(), std::vector<std::string>{existing});
    EXPECT_EQ(frame.FindCommand(kIdFileMruFile1)->text(), QString::fromStdString("&1 " + existing));

    Trigger(kIdFileMruFile1);
    // The second message shows that the command did try to read the file and failed; the entry
    // stays in the list all the same.
    EXPECT_EQ(m_Scripted.Messages().Count(), 2);
    EXPECT_EQ(m_App.GetRecentFileList().Entries(), std::vector<std::string>{existing});
}

TEST_F(VessaAppTest, AFileOnTheCommandLineThatCannotBeReadEndsTheStart)
{
    TempFolder folder;
    const std::string path = folder.File("project.pvx");
    // The argument with a leading dash is passed over, and the next one is taken as the project.
    // That file was never created, so the start ends with false.
    EXPECT_FALSE(m_App.InitInstance({"-ignored", QString::fromStdString(path)}));
    EXPECT_EQ(m_App.GetMainFrame(), nullptr);
    // One message means that the error comes alone, without the note that is shown before a
    // readable project is opened.
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "Cannot open the file " + path + ".");
    EXPECT_EQ(m_Scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    // A path that could not be opened must not enter the recent-file list.
    EXPECT_TRUE(m_App.GetRecentFileList().Entries().empty());
}

// A default data base that cannot be read does not stop the program: the start shows why and the
// first project has empty data bases.
TEST_F(VessaAppTest, ADamagedDefaultDataBaseIsReportedAndTheProgramStarts)
{
    TempFolder data;
    const char* before = std::getenv("PLUVIX_DATA_DIR");
    // The value is copied because the text that getenv points to may change or become invalid once
    // setenv has been called.
    const std::string saved = before ? before : "";
    setenv("PLUVIX_DATA_DIR", data.Path().c_str(), 1);
    {
        // Format 21 and a count of five pipe types, then nothing.
        std::ofstream out(data.File("Pluvix.db1"), std::ios::binary);
        // The low byte comes first: \x15\x00 is 21 and \x05\x00 is 5. The length is given because
        // the data contain zero bytes, at which a write of a plain C string would stop.
        out.write("\x15\x00\x05\x00", 4);
    }
    // The result is kept and checked only after the environment has been restored. An ASSERT on
    // the call itself could leave the test early, with the variable still naming a folder that is
    // about to be deleted.
    bool started = false;
    EXPECT_NO_THROW(started = m_App.InitInstance({}));
    if (before)
        setenv("PLUVIX_DATA_DIR", saved.c_str(), 1);
    else
        unsetenv("PLUVIX_DATA_DIR");
    ASSERT_TRUE(started);
    ASSERT_NE(m_App.GetMainFrame(), nullptr);
    EXPECT_TRUE(m_App.GetMainFrame()->isVisible());
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "The file \"" + data.File("Pluvix.db1") +
                  "\" cannot be read: it is damaged or was written by an unknown version of the program.  "
                  "The new project starts with empty pipe, pit and overflow route data bases.");
    // The file announces five types, yet none may remain: a failed read must not leave a partly
    // filled list behind.
    EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 0);
    EXPECT_TRUE(m_App.GetMainFrame()->close());
    EXPECT_EQ(m_App.ExitInstance(), 0);
}

TEST_F(VessaAppTest, ClosingAModifiedProjectAsksAndCancelKeepsTheFrameOpen)
{
    CMainFrame& frame = Start();
    // Without this flag the frame would close with no question, and the queued answers would stay
    // unused.
    m_App.GetDocument()->SetModifiedFlag();

    // Answers are queued before the action that asks, because the question is answered from the
    // script while close() is still running.
    m_Scripted.Messages().QueueAnswer(IDCANCEL);
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(m_Scripted.Messages().Last().text, "Save changes to Untitled?");
    EXPECT_EQ(m_Scripted.Messages().Last().style, MB_YESNOCANCEL | MB_ICONEXCLAMATION);

    // Yes with a file that cannot be written keeps the frame open too.
    m_Scripted.Messages().QueueAnswer(IDYES);
    // An untitled project has no path yet, so the answer Yes leads on to a request for a file
    // name. The folder of this path is expected not to exist, which makes the write fail.
    m_Scripted.Files().QueuePath("/projects/new.pvx");
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "The file /projects/new.pvx could not be written (No such file or directory).  The file on disk is "
              "unchanged.");

    // No gives up the changes and lets the window close. The four messages are the question after
    // Cancel was queued, the question answered Yes, the write error, and this last question.
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(m_Scripted.Messages().Count(), 4);
}

TEST_F(VessaAppTest, FileOpenAsksForAProjectFileAndAFailedReadKeepsTheOpenProject)
{
    Start();
    // No file is expected at this path, so the read fails with one message, and the untitled
    // project keeps its title and window text.
    m_Scripted.Files().QueuePath("/projects/other.pvx");
    Trigger(kIdFileOpen);
    ASSERT_EQ(m_Scripted.Files().Requests().size(), 1u);
    EXPECT_TRUE(m_Scripted.Files().Requests()[0].open);
    // The filter is a description and a pattern separated by a bar, with a double bar at the end.
    EXPECT_EQ(m_Scripted.Files().Requests()[0].filter, "PLUVIX Files (*.pvx)|*.pvx||");
    EXPECT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_App.GetDocument()->GetTitle(), "Untitled");
    EXPECT_EQ(m_App.GetMainFrame()->windowTitle(), "Untitled - PLUVIX");

    // Leaving the file dialog is not an error: the command ends quietly and the count stays at 1.
    m_Scripted.Files().QueueCancel();
    Trigger(kIdFileOpen);
    EXPECT_EQ(m_Scripted.Messages().Count(), 1);
}

// Save As from the frame writes the project; File / Open reads it back and names the window after it.
TEST_F(VessaAppTest, SaveAsThenOpenGoesThroughTheProjectFile)
{
    Start();
    TempFolder folder;
    const std::string path = folder.File("job.pvx");
    // The text serves as a marker that must survive the way into the file and back.
    m_App.GetDocument()->m_JobDescription = "Stage 3";
    m_Scripted.Files().QueuePath(path);
    Trigger(kIdFileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(m_App.GetDocument()->GetPathName(), path);

    // The value differs from the one in the file, so finding "Stage 3" again proves that the read
    // replaced it. The member is set without SetModifiedFlag, and the open is expected to ask
    // nothing, as the message count of 0 shows.
    m_App.GetDocument()->m_JobDescription = "changed";
    m_Scripted.Files().QueuePath(path);
    Trigger(kIdFileOpen);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    EXPECT_EQ(m_App.GetDocument()->m_JobDescription, "Stage 3");
    EXPECT_EQ(m_App.GetMainFrame()->windowTitle(), "job.pvx - PLUVIX");
}

// A project named on the command line is read before the window is shown: the person is told first.
TEST_F(VessaAppTest, AProjectOnTheCommandLineOpensWithANoteFirst)
{
    TempFolder folder;
    const std::string path = folder.File("start.pvx");
    {
        // A separate document writes the file and is destroyed before the program starts, so the
        // text found later can come only from reading the project.
        CVessaDoc writer;
        writer.m_JobDescription = "from the command line";
        ASSERT_TRUE(writer.OnSaveDocument(path));
    }
    ASSERT_TRUE(m_App.InitInstance({QString::fromStdString(path)}));
    // The note is the one message expected. A failed read would add an error or end the start.
    ASSERT_EQ(m_Scripted.Messages().Count(), 1);
    EXPECT_EQ(m_Scripted.Messages().Last().text, "PLUVIX is opening the file.  Please click OK to continue.");
    EXPECT_EQ(m_App.GetDocument()->m_JobDescription, "from the command line");
    EXPECT_EQ(m_App.GetDocument()->GetPathName(), path);
}

TEST_F(VessaAppTest, TheExampleOnTheCommandLineIsDrawnWithItsLabels)
{
    // As "scripts/run.sh res/examples/Example.pvx" starts the program. No backup of another run
    // is offered: the temporary folder is the test's own.
    TempFolder temporary;
    ::setenv("TMP", temporary.Path().c_str(), 1);
    // The example lies in the program folder, so the test depends on that folder being filled
    // beside the executable.
    const std::string example = ProgramFolder() + "/examples/Example.pvx";
    ASSERT_TRUE(m_App.InitInstance({QString::fromStdString(example)}));
    CMainFrame& frame = *m_App.GetMainFrame();
    EXPECT_EQ(frame.windowTitle(), "Example.pvx - PLUVIX");
    EXPECT_EQ(g_ShapeList->CountElements(), 52);
    // The start maximises the window; a fixed size makes the picture and the pixel count below
    // less dependent on the screen.
    frame.resize(1200, 900);
    QApplication::processEvents();
    const QImage shown = frame.grab().toImage();
    EXPECT_TRUE(shown.save(QString::fromStdString(TestOutputDir() + "/example-window.png")));
    // The plan holds the drawn network: black lines and label text on white.
    const QImage plan = frame.GetView()->viewport()->grab().toImage();
    // qGray gives 0 for black and 255 for white, so values under 96 count lines and text but not
    // the white ground. The limit of 2000 is a low bar, about 0.2 percent of a window of 1200 by
    // 900 pixels: it tells a drawn plan from a blank one and does not check the drawing itself.
    int dark = 0;
    for (int y = 0; y < plan.height(); ++y)
        for (int x = 0; x < plan.width(); ++x)
            if (qGray(plan.pixel(x, y)) < 96) ++dark;
    EXPECT_GT(dark, 2000);
    EXPECT_TRUE(frame.close());
    m_App.ExitInstance();
    ::unsetenv("TMP");
}

TEST_F(VessaAppTest, TheStartUpUpdateCheckDoesNotHoldUpTheWindow)
{
    // The configured update server takes the connection and never says a word. The program data
    // (settings file, no last check) is the test's own, so the start-up check is due.
    LocalUpdateServer server(false, QByteArray());
    // Without a listening server the connection would be refused at once, and the test could not
    // show a check that is still waiting.
    ASSERT_TRUE(server.Listening());
    TempFolder data;
    const char* dataBefore = std::getenv("PLUVIX_DATA_DIR");
    const std::string restore = dataBefore ? dataBefore : "";
    ::setenv("PLUVIX_DATA_DIR", data.Path().c_str(), 1);
    {
        QSettings settings;
        settings.beginGroup(kUpdateSettingsGroup);
        settings.setValue("Server", "localhost");
        // The port is taken from the running server. It has to be in the settings before Start,
        // because the start-up reads them when it begins the check.
        settings.setValue("Port", server.Port());
        settings.setValue("RequestPath", "/updates.txt");
    }

    CMainFrame& frame = Start();
    auto* view = qobject_cast<CPluvixView*>(frame.centralWidget());
    ASSERT_NE(view, nullptr);
    // The window is up and the check still waits on the server, which has its connection.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(view->UpdateCheckRunning());
    // The loop handles events until the connection arrives, as the check needs the event loop to
    // make progress. The limit of 20 seconds turns a connection that never comes into a failed
    // count below instead of an endless wait.
    QDeadlineTimer guard(std::chrono::seconds(20));
    while (server.Connections() == 0 && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(view->UpdateCheckRunning());
    // Meanwhile the person works: a key of the window reaches its command.
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(m_Scripted.Help().Pages(), std::vector<std::string>{"Introduction.htm"});

    // Closing the program gives the check up, silently.
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(m_App.ExitInstance(), 0);
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    // Qt keeps override cursors on a stack; a null pointer means that no wait cursor is left
    // behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ::setenv("PLUVIX_DATA_DIR", restore.c_str(), 1);
}

// A project whose every element is complete opens ready to run, however it is opened: File / Open,
// the command line, the recent-file list, or the backup that an abnormal end left, recovered at the
// next start. The Run menu's Analyse commands are enabled at once, before any edit. The same project
// with one pit that has no pit family opens with them disabled.
TEST_F(VessaAppTest, AnOpenedProjectEnablesTheRunMenuOnlyWhenItsDataAreComplete)
{
    TempFolder temporary;
    ::setenv("TMP", temporary.Path().c_str(), 1);
    TempFolder folder;
    // The harness's generated network of two pits and one storm.
    const auto write = [&folder](const std::string& name, bool complete) {
        const std::string path = folder.File(name);
        CVessaDoc document;
        GenerateDendriticProject(document, 2, 1);
        // The generated elements are reached through the global list, which holds shapes of
        // several kinds; the cast picks out the pits, and the name picks the one to spoil.
        if (!complete)
            for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
                if (auto* pit = dynamic_cast<CPit*>(e); pit && pit->GetName() == "Pit1") pit->m_FamilyIndex = -1;
        // An EXPECT is used because an ASSERT cannot leave a lambda that returns a value.
        EXPECT_TRUE(document.OnSaveDocument(path));
        return path;
    };
    const std::string complete = write("complete.pvx", true);
    const std::string incomplete = write("incomplete.pvx", false);

    enum class Way { FileOpen, CommandLine, RecentFile, RecoveredBackup };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"File / Open", Way::FileOpen},
                          {"the command line", Way::CommandLine},
                          {"the recent-file list", Way::RecentFile},
                          {"the recovered backup", Way::RecoveredBackup}};
    // Four ways with two files each give eight passes, each with its own application object, so no
    // pass relies on the window or document of the one before.
    for (const Case& c : cases) {
        for (const bool completeData : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (completeData ? ", complete" : ", incomplete"));
            const std::string path = completeData ? complete : incomplete;
            // Entries stored by the pass before, such as its recent-file list, would otherwise be
            // read by this start.
            QSettings().clear();
            if (c.way == Way::RecentFile) QSettings().setValue("Recent File List/File1", QString::fromStdString(path));
            if (c.way == Way::RecoveredBackup) {
                // The project is put where the next start looks for a backup, which makes it seem
                // that an earlier run ended abnormally. The queued Yes accepts the offer to
                // recover it.
                const std::string backup = CrashBackupPath(true);
                ASSERT_FALSE(backup.empty());
                std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing);
                // copy_file also gives the copy the permissions of its source, so they are
                // narrowed here to reading and writing by the owner.
                std::filesystem::permissions(backup, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
                m_Scripted.Messages().QueueAnswer(IDYES);
            }
            CVessaApp app;
            app.SetSingleInstanceCheck([] { return false; });
            ASSERT_TRUE(app.InitInstance(c.way == Way::CommandLine ? QStringList{QString::fromStdString(path)}
                                                                   : QStringList{}));
            CMainFrame& frame = *app.GetMainFrame();
            // These two ways need a running program and open the file by a command. With the
            // command line and the backup, the project is already open when InitInstance returns.
            if (c.way == Way::FileOpen) {
                m_Scripted.Files().QueuePath(path);
                frame.FindCommand(kIdFileOpen)->trigger();
            } else if (c.way == Way::RecentFile) {
                frame.FindCommand(kIdFileMruFile1)->trigger();
            }
            // Both files hold the same nine elements. The count shows that the project really was
            // read, so disabled commands in the incomplete case cannot come from an empty plan.
            EXPECT_EQ(g_ShapeList->CountElements(), 9);
            EXPECT_EQ(RunMenuAnalyseEnabled(frame, 4), completeData);
            // The flag is cleared so that leaving the pass does not depend on whether the way of
            // opening marked the project as modified.
            app.GetDocument()->SetModifiedFlag(false);
            app.ExitInstance();
        }
    }
    ::unsetenv("TMP");
}

TEST_F(VessaAppTest, TheProgramsProgressServiceIsTheStatusBarsControl)
{
    // This replaces the scripted services that the fixture installed. The cast works on a pointer,
    // so a service of another type gives null and a failed check instead of an exception.
    m_App.UseQtServices();
    EXPECT_NE(dynamic_cast<CStatusBarProgress*>(&ProgressService()), nullptr);
}

TEST(DataFilesFolder, FollowsAFolderEndingInProgram)
{
    // The ending is compared without regard to case, and it need not be a whole folder name:
    // "/home/me/MYPROGRAM" ends in "program", so its last part is replaced by DataFiles.
    // "/opt/Programs" ends in an s and "/opt/Program/bin" in another folder, so both give nullopt.
    const struct {
        const char* folder;
        std::optional<std::string> expected;
    } kCases[] = {
        {"/opt/pluvix/Program", "/opt/pluvix/DataFiles"},
        {"/opt/pluvix/program", "/opt/pluvix/DataFiles"},
        {"/home/me/MYPROGRAM", "/home/me/DataFiles"},
        {"/opt/Programs", std::nullopt},
        {"/opt/Program/bin", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases) EXPECT_EQ(DataFilesFolderFor(c.folder), c.expected) << c.folder;
}

TEST_F(VessaAppTest, FileNewMovesFromTheProgramFolderToDataFiles)
{
    // The current folder belongs to the whole process. It is kept here and restored on the last
    // line, because later tests would otherwise run in a temporary folder that has been deleted.
    const std::filesystem::path before = std::filesystem::current_path();
    Start();
    TempFolder folder;
    std::filesystem::create_directory(folder.File("Program"));
    std::filesystem::create_directory(folder.File("DataFiles"));
    std::filesystem::current_path(folder.File("Program"));
    Trigger(kIdFileNew);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder.File("DataFiles")));
    EXPECT_EQ(m_App.GetDocument()->GetTitle(), "Untitled");

    // Without a DataFiles folder beside it the current folder stays.
    std::filesystem::remove(folder.File("DataFiles"));
    // The first File / New has moved the process to DataFiles, so the test must step back into
    // Program before the second try.
    std::filesystem::current_path(folder.File("Program"));
    Trigger(kIdFileNew);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder.File("Program")));
    std::filesystem::current_path(before);
}

TEST_F(VessaAppTest, ThePrinterOrientationIsSetAndThePreviousReturned)
{
    ASSERT_NE(m_App.GetDevMode(), nullptr);
    // Both functions hand out the same printer object, so a setting made through one is seen
    // through the other.
    EXPECT_EQ(m_App.GetDevMode(), m_App.GetDevNames());
    // The result of this first call is not checked; the call only brings the orientation to a
    // known value for the checks that follow.
    m_App.SetPrinterOrientation(1);
    // Each call returns the orientation that was set before it: this one changes 1, portrait, to
    // 2, landscape, and returns 1.
    EXPECT_EQ(m_App.SetPrinterOrientation(2), 1);
    EXPECT_EQ(m_App.GetDevMode()->pageLayout().orientation(), QPageLayout::Landscape);
    // 7 is no orientation. The call still returns the present value 2 and changes nothing, which
    // the next call proves by returning 2 once more.
    EXPECT_EQ(m_App.SetPrinterOrientation(7), 2);
    EXPECT_EQ(m_App.SetPrinterOrientation(1), 2);
    EXPECT_EQ(m_App.GetDevMode()->pageLayout().orientation(), QPageLayout::Portrait);
}
