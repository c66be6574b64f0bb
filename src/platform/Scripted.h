#pragma once
// Scripted implementations of the platform services, for tests: each one answers from a queue of
// prepared answers (or a fixed default) and records what the model asked of it. All are safe to call
// from several threads at once.
//
//     CScriptedServices s;
//     ScopedServices use(s.Services());
//     s.Messages().QueueAnswer(IDYES);
//     ... run the code under test ...
//     EXPECT_EQ(s.Messages().Texts(), ...);

#include "platform/Services.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One message box that was shown.
struct RecordedMessage {
    std::string text;
    std::string caption;
    unsigned style = 0;
};

class CScriptedMessageService final : public CMessageService {
public:
    // The next box returns this button; with pressHelpFirst the Help button is pressed once before.
    void QueueAnswer(int button, bool pressHelpFirst = false);

    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>& onHelp) override;

    std::vector<RecordedMessage> Messages() const;
    std::vector<std::string> Texts() const;
    int Count() const;
    int CountOf(const std::string& text) const;
    // The last box shown; an empty record when none was.
    RecordedMessage Last() const;
    void Clear();

private:
    struct Answer {
        int button;
        bool pressHelpFirst;
    };
    mutable std::mutex m_Mutex;
    std::deque<Answer> m_Answers;
    std::vector<RecordedMessage> m_Shown;
};

class CScriptedFileDialogService final : public CFileDialogService {
public:
    // Answers of the next file or folder choices, in order; an empty queue cancels.
    void QueuePath(const std::string& path);
    void QueueCancel();

    std::optional<std::string> ChooseFile(const FileChoice& choice) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) override;

    // Every choice asked, files and folders alike (a folder choice is recorded with open = true, its
    // title and its initial folder as the initial path).
    std::vector<FileChoice> Requests() const;

private:
    std::optional<std::string> Next(const FileChoice& request);
    mutable std::mutex m_Mutex;
    std::deque<std::optional<std::string>> m_Answers;
    std::vector<FileChoice> m_Requests;
};

class CScriptedClipboardService final : public CClipboardService {
public:
    std::optional<std::string> GetText() override;
    bool SetText(const std::string& text) override;

    // Puts text on the clipboard (or empties it) as another program would.
    void Put(std::optional<std::string> text);
    // What the clipboard holds.
    std::optional<std::string> Text() const;
    // When false, SetText fails and leaves the clipboard unchanged.
    void SetWritable(bool writable);
    int SetTextCount() const;

private:
    mutable std::mutex m_Mutex;
    std::optional<std::string> m_Text;
    bool m_Writable = true;
    int m_SetTextCount = 0;
};

class CScriptedHelpService final : public CHelpService {
public:
    bool OpenHelpPage(const std::string& page) override;
    std::vector<std::string> Pages() const;
    void SetResult(bool opened);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Pages;
    bool m_Result = true;
};

struct RecordedReport {
    std::string text;
    std::string title;
    std::string secondText;
    bool rich = false;
};

struct RecordedPrint {
    std::string documentName;
    std::string path;
    std::string contents;    // the file's bytes when it was printed; empty when it could not be read
    bool readable = false;
};

class CScriptedReportService final : public CReportService {
public:
    void ShowReport(const std::string& text, const std::string& title) override;
    void ShowRichReport(const std::string& richText, const std::string& title, const std::string& secondText) override;
    bool PrintTextFile(const std::string& documentName, const std::string& path) override;

    std::vector<RecordedReport> Reports() const;
    std::vector<RecordedPrint> Printed() const;
    void SetPrintResult(bool printed);

private:
    mutable std::mutex m_Mutex;
    std::vector<RecordedReport> m_Reports;
    std::vector<RecordedPrint> m_Printed;
    bool m_PrintResult = true;
};

class CScriptedProgressService final : public CProgressService {
public:
    void SetStatusText(const std::string& text) override;
    void SetProgress(int perMille) override;
    // Answers of the next CheckEscape calls, in order; an empty queue answers false.
    bool CheckEscape() override;
    void QueueEscape(bool pressed);
    // The progress control's calls, one line each: "Create \"<label>\" <size> <maximum> <smooth>
    // <pane>", "Text \"<label>\"", "Step", "Clear". Create answers true.
    bool CreateProgressBar(const std::string& label, int size, int maximum, bool smooth, int pane) override;
    void SetProgressBarText(const std::string& label) override;
    void StepProgressBar() override;
    void ClearProgressBar() override;

    std::vector<std::string> StatusTexts() const;
    std::vector<int> ProgressValues() const;
    int EscapeChecks() const;
    std::vector<std::string> ProgressBarCalls() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_StatusTexts;
    std::vector<int> m_Progress;
    std::vector<std::string> m_BarCalls;
    std::deque<bool> m_Escapes;
    int m_EscapeChecks = 0;
};

class CScriptedShellService final : public CShellService {
public:
    bool OpenUrl(const std::string& url) override;
    std::vector<std::string> Urls() const;
    void SetResult(bool opened);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Urls;
    bool m_Result = true;
};

class CScriptedDialogService final : public CDialogService {
public:
    // Runs the registered function; IDCANCEL when none is registered. Every name asked is recorded.
    int RunDialog(const std::string& name, CDialogData& data) override;
    std::vector<std::string> DialogsRun() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Run;
};

// One scripted service of each kind.
class CScriptedServices {
public:
    PlatformServices Services();

    CScriptedMessageService& Messages() { return m_Messages; }
    CScriptedFileDialogService& Files() { return m_Files; }
    CScriptedClipboardService& Clipboard() { return m_Clipboard; }
    CScriptedHelpService& Help() { return m_Help; }
    CScriptedReportService& Reports() { return m_Reports; }
    CScriptedProgressService& Progress() { return m_Progress; }
    CScriptedShellService& Shell() { return m_Shell; }
    CScriptedDialogService& Dialogs() { return m_Dialogs; }

private:
    CScriptedMessageService m_Messages;
    CScriptedFileDialogService m_Files;
    CScriptedClipboardService m_Clipboard;
    CScriptedHelpService m_Help;
    CScriptedReportService m_Reports;
    CScriptedProgressService m_Progress;
    CScriptedShellService m_Shell;
    CScriptedDialogService m_Dialogs;
};
