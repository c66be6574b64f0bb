#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TestSupport.h"

TEST(ScriptedServices, MessagesAnswerFromQueueThenWithTheDefaultButton)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    int helpCalls = 0;
    // The second argument makes the scripted user press Help before answering, which is why the
    // callback below runs once and the call still returns IDNO.
    s.Messages().QueueAnswer(IDNO, true);
    EXPECT_EQ(MessageService().ShowMessage("first", "Cap", MB_YESNO | MB_HELP, [&] { ++helpCalls; }), IDNO);
    EXPECT_EQ(helpCalls, 1);
    // Empty queue: the style's default button.
    EXPECT_EQ(AfxMessageBox("second", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    // The second button of an OK/Cancel box is Cancel, so the default answer is IDCANCEL.
    EXPECT_EQ(AfxMessageBox("third", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    auto messages = s.Messages().Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].caption, "Cap");
    EXPECT_EQ(messages[0].style, unsigned(MB_YESNO | MB_HELP));
    // AfxMessageBox was given no caption, so the recorded one is the default.
    EXPECT_EQ(messages[1].caption, "PLUVIX");
    EXPECT_EQ(s.Messages().Last().text, "third");
}

TEST(ScriptedServices, ServicesRestoredWhenScopeEnds)
{
    CScriptedServices outer;
    ScopedServices useOuter(outer.Services());
    {
        CScriptedServices inner;
        // Declared after the services it installs, so it is destroyed first: the outer services
        // are back in place before the inner ones cease to exist.
        ScopedServices useInner(inner.Services());
        AfxMessageBox("inner");
        EXPECT_EQ(inner.Messages().Count(), 1);
    }
    AfxMessageBox("outer");
    EXPECT_EQ(outer.Messages().Texts(), std::vector<std::string>{"outer"});
}

TEST(ScriptedServices, FilesClipboardAndDialogs)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    s.Files().QueuePath("/a.pvx");
    s.Files().QueueCancel();
    FileChoice choice;
    choice.filter = "PLUVIX Files (*.pvx)|*.pvx||";
    EXPECT_EQ(FileDialogService().ChooseFile(choice), std::optional<std::string>("/a.pvx"));
    // The queued cancel comes second and gives no path. The folder request that follows finds the
    // queue empty and gets the same answer, yet all three requests are recorded.
    EXPECT_EQ(FileDialogService().ChooseFile(choice), std::nullopt);
    EXPECT_EQ(FileDialogService().ChooseFolder("Folder", "/start"), std::nullopt);    // queue empty
    ASSERT_EQ(s.Files().Requests().size(), 3u);
    EXPECT_EQ(s.Files().Requests()[0].filter, choice.filter);
    EXPECT_EQ(s.Files().Requests()[2].initialPath, "/start");

    EXPECT_EQ(ClipboardService().GetText(), std::nullopt);
    EXPECT_TRUE(ClipboardService().SetText("x\ty"));
    EXPECT_EQ(ClipboardService().GetText(), std::optional<std::string>("x\ty"));
    // A refused write must leave the earlier text in place, as the last check on the clipboard
    // shows.
    s.Clipboard().SetWritable(false);
    EXPECT_FALSE(ClipboardService().SetText("lost"));
    EXPECT_EQ(s.Clipboard().Text(), std::optional<std::string>("x\ty"));

    struct Data : CDialogData {
        int value = 0;
    } data;
    s.Dialogs().RegisterDialog("CNodeDlg", [](CDialogData& d) {
        // The cast holds because the dialog is run with the local Data object itself, passed by
        // reference; the value written here is therefore seen in data afterwards.
        static_cast<Data&>(d).value = 42;
        return IDOK;
    });
    EXPECT_EQ(DialogService().RunDialog("CNodeDlg", data), IDOK);
    EXPECT_EQ(data.value, 42);
    // No handler is registered under this name, so the run counts as cancelled but is still
    // listed.
    EXPECT_EQ(DialogService().RunDialog("CPipeDlg", data), IDCANCEL);
    EXPECT_EQ(s.Dialogs().DialogsRun(), (std::vector<std::string>{"CNodeDlg", "CPipeDlg"}));
}

TEST(ScriptedServices, PrintRecordsTheFileAsItWasWhenPrinted)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    TempFolder folder;
    std::string path = folder.File("report.txt");
    std::ofstream(path, std::ios::binary) << "line 1\nline 2";
    EXPECT_TRUE(ReportService().PrintTextFile("PLUVIX", path));
    // The temporary stream closes at the end of the statement, so the file really has changed
    // before the recorded contents are compared.
    std::ofstream(path, std::ios::binary) << "changed";
    s.Reports().SetPrintResult(false);
    EXPECT_FALSE(ReportService().PrintTextFile("PLUVIX", folder.File("missing.txt")));
    auto printed = s.Reports().Printed();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].contents, "line 1\nline 2");
    EXPECT_TRUE(printed[0].readable);
    EXPECT_FALSE(printed[1].readable);
}

TEST(ScriptedServices, ProgressAnswersEscapeFromQueue)
{
    CScriptedServices s;
    ScopedServices use(s.Services());
    s.Progress().QueueEscape(false);
    s.Progress().QueueEscape(true);
    EXPECT_FALSE(ProgressService().CheckEscape());
    EXPECT_TRUE(ProgressService().CheckEscape());
    // Both queued answers are used up, so this third check falls back to false; it still counts
    // towards EscapeChecks.
    EXPECT_FALSE(ProgressService().CheckEscape());
    ProgressService().SetStatusText("Running");
    ProgressService().SetProgress(500);
    EXPECT_EQ(s.Progress().StatusTexts(), std::vector<std::string>{"Running"});
    EXPECT_EQ(s.Progress().ProgressValues(), std::vector<int>{500});
    EXPECT_EQ(s.Progress().EscapeChecks(), 3);
    EXPECT_TRUE(ProgressService().CreateProgressBar("Setting up the model. Please wait...", 50, 100, false, 0));
    ProgressService().SetProgressBarText("Running");
    ProgressService().StepProgressBar();
    ProgressService().ClearProgressBar();
    EXPECT_EQ(s.Progress().ProgressBarCalls(),
              (std::vector<std::string>{"Create \"Setting up the model. Please wait...\" 50 100 0 0", "Text \"Running\"",
                                        "Step", "Clear"}));
}
