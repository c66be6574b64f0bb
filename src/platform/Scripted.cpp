/*
 * Plays the part of the user and the desktop in tests: requests are logged in the order they
 * arrive, and replies come from queues, preset results or registered dialog functions. A test
 * queues answers or sets results, runs the code, then reads the logs. Each service guards its own
 * state with its own mutex, and the logs are handed back as copies, so a test can go through one
 * while other threads go on recording.
 */
#include "platform/Scripted.h"

#include <fstream>
#include <iterator>
#include <utility>

// ---- messages

void CScriptedMessageService::QueueAnswer(int button, bool pressHelpFirst)
{
    std::lock_guard lock(m_Mutex);
    m_Answers.push_back({button, pressHelpFirst});
}

int CScriptedMessageService::ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                                         const std::function<void()>& onHelp)
{
    // Declared outside the locked block so that the answer outlives the lock; it stays empty when
    // nothing was queued.
    std::optional<Answer> answer;
    {
        std::lock_guard lock(m_Mutex);
        // Logged before any answer is used, so an unanswered box is listed too, and a box opened
        // by the help callback comes after the one that led to it.
        m_Shown.push_back({text, caption, style});
        if (!m_Answers.empty()) {
            answer = m_Answers.front();
            m_Answers.pop_front();
        }
    }
    // With nothing queued, the box closes with the button its style makes the default, so a test
    // need only queue answers where it wants a different one.
    if (!answer) return DefaultButtonOfStyle(style);
    // The help callback runs with the lock released: it may show a box of its own.
    if (answer->pressHelpFirst && onHelp) onHelp();
    return answer->button;
}

std::vector<RecordedMessage> CScriptedMessageService::Messages() const
{
    std::lock_guard lock(m_Mutex);
    return m_Shown;
}

std::vector<std::string> CScriptedMessageService::Texts() const
{
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> texts;
    for (const RecordedMessage& message : m_Shown) texts.push_back(message.text);
    return texts;
}

int CScriptedMessageService::Count() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_Shown.size());
}

int CScriptedMessageService::CountOf(const std::string& text) const
{
    std::lock_guard lock(m_Mutex);
    int count = 0;
    for (const RecordedMessage& message : m_Shown)
        if (message.text == text) ++count;
    return count;
}

RecordedMessage CScriptedMessageService::Last() const
{
    std::lock_guard lock(m_Mutex);
    return m_Shown.empty() ? RecordedMessage{} : m_Shown.back();
}

void CScriptedMessageService::Clear()
{
    std::lock_guard lock(m_Mutex);
    m_Shown.clear();
    // Unused answers go along with the log, so answers for the next part of a test have to be
    // queued after Clear, not before.
    m_Answers.clear();
}

// ---- file dialogs

void CScriptedFileDialogService::QueuePath(const std::string& path)
{
    std::lock_guard lock(m_Mutex);
    m_Answers.emplace_back(path);
}

void CScriptedFileDialogService::QueueCancel()
{
    std::lock_guard lock(m_Mutex);
    // An empty optional holds the cancel's place in the order: path "a", cancel, path "b" answers
    // three choices with "a", nullopt and "b".
    m_Answers.emplace_back(std::nullopt);
}

// Files and folders draw on this one queue in call order, so a path queued with a file in mind
// goes to a folder choice if that is asked first.
std::optional<std::string> CScriptedFileDialogService::Next(const FileChoice& request)
{
    std::lock_guard lock(m_Mutex);
    // The request is logged before the queue is looked at, so cancelled choices appear in
    // Requests() too.
    m_Requests.push_back(request);
    if (m_Answers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(m_Answers.front());
    m_Answers.pop_front();
    return answer;
}

std::optional<std::string> CScriptedFileDialogService::ChooseFile(const FileChoice& choice) { return Next(choice); }

std::optional<std::string> CScriptedFileDialogService::ChooseFolder(const std::string& title,
                                                                    const std::string& initialFolder)
{
    // Fields other than the two set here keep the defaults of FileChoice.
    FileChoice request;
    request.title = title;
    request.initialPath = initialFolder;
    return Next(request);
}

std::vector<FileChoice> CScriptedFileDialogService::Requests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

// ---- clipboard

std::optional<std::string> CScriptedClipboardService::GetText()
{
    std::lock_guard lock(m_Mutex);
    return m_Text;
}

bool CScriptedClipboardService::SetText(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    // Counted before the writable test, so refused attempts count: one refused and one accepted
    // call make SetTextCount() 2.
    ++m_SetTextCount;
    if (!m_Writable) return false;
    m_Text = text;
    return true;
}

void CScriptedClipboardService::Put(std::optional<std::string> text)
{
    std::lock_guard lock(m_Mutex);
    // Goes round both m_Writable and the counter, so a test can change the contents while SetText
    // is being refused, without disturbing SetTextCount(). An empty optional empties the
    // clipboard.
    m_Text = std::move(text);
}

std::optional<std::string> CScriptedClipboardService::Text() const
{
    std::lock_guard lock(m_Mutex);
    return m_Text;
}

void CScriptedClipboardService::SetWritable(bool writable)
{
    std::lock_guard lock(m_Mutex);
    m_Writable = writable;
}

int CScriptedClipboardService::SetTextCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_SetTextCount;
}

// ---- help

bool CScriptedHelpService::OpenHelpPage(const std::string& page)
{
    std::lock_guard lock(m_Mutex);
    m_Pages.push_back(page);
    // Unlike a queued answer, this result is not used up: it holds for each call until SetResult
    // changes it.
    return m_Result;
}

std::vector<std::string> CScriptedHelpService::Pages() const
{
    std::lock_guard lock(m_Mutex);
    return m_Pages;
}

void CScriptedHelpService::SetResult(bool opened)
{
    std::lock_guard lock(m_Mutex);
    m_Result = opened;
}

// ---- reports

void CScriptedReportService::ShowReport(const std::string& text, const std::string& title)
{
    std::lock_guard lock(m_Mutex);
    // Plain and rich reports share one list, which keeps their order relative to each other; the
    // last field tells them apart.
    m_Reports.push_back({text, title, std::string(), false});
}

void CScriptedReportService::ShowRichReport(const std::string& richText, const std::string& title,
                                            const std::string& secondText)
{
    std::lock_guard lock(m_Mutex);
    m_Reports.push_back({richText, title, secondText, true});
}

bool CScriptedReportService::PrintTextFile(const std::string& documentName, const std::string& path)
{
    RecordedPrint print;
    print.documentName = documentName;
    print.path = path;
    // The contents are captured now because the file may be changed or deleted before the test
    // looks. Binary mode keeps the line endings as stored, and reading before the lock is taken
    // keeps a slow file from holding up other calls.
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened leaves contents empty and readable false, while an empty file
    // that opens has readable true.
    if (file) {
        print.contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        print.readable = true;
    }
    std::lock_guard lock(m_Mutex);
    m_Printed.push_back(std::move(print));
    // The result comes from SetPrintResult alone and does not depend on whether the file could be
    // read.
    return m_PrintResult;
}

std::vector<RecordedReport> CScriptedReportService::Reports() const
{
    std::lock_guard lock(m_Mutex);
    return m_Reports;
}

std::vector<RecordedPrint> CScriptedReportService::Printed() const
{
    std::lock_guard lock(m_Mutex);
    return m_Printed;
}

void CScriptedReportService::SetPrintResult(bool printed)
{
    std::lock_guard lock(m_Mutex);
    m_PrintResult = printed;
}

// ---- progress

void CScriptedProgressService::SetStatusText(const std::string& text)
{
    std::lock_guard lock(m_Mutex);
    m_StatusTexts.push_back(text);
}

void CScriptedProgressService::SetProgress(int perMille)
{
    std::lock_guard lock(m_Mutex);
    m_Progress.push_back(perMille);
}

bool CScriptedProgressService::CheckEscape()
{
    std::lock_guard lock(m_Mutex);
    // Polls answered from an empty queue count as well. Queueing false, false, true lets two
    // checks pass and reports Escape at the third.
    ++m_EscapeChecks;
    if (m_Escapes.empty()) return false;
    bool pressed = m_Escapes.front();
    m_Escapes.pop_front();
    return pressed;
}

void CScriptedProgressService::QueueEscape(bool pressed)
{
    std::lock_guard lock(m_Mutex);
    m_Escapes.push_back(pressed);
}

std::vector<std::string> CScriptedProgressService::StatusTexts() const
{
    std::lock_guard lock(m_Mutex);
    return m_StatusTexts;
}

std::vector<int> CScriptedProgressService::ProgressValues() const
{
    std::lock_guard lock(m_Mutex);
    return m_Progress;
}

int CScriptedProgressService::EscapeChecks() const
{
    std::lock_guard lock(m_Mutex);
    return m_EscapeChecks;
}

bool CScriptedProgressService::CreateProgressBar(const std::string& label, int size, int maximum, bool smooth, int pane)
{
    std::lock_guard lock(m_Mutex);
    // For example, label Pits, size 40, maximum 100, smooth true and pane 0 give: Create "Pits" 40
    // 100 1 0.
    m_BarCalls.push_back("Create \"" + label + "\" " + std::to_string(size) + " " + std::to_string(maximum) + " " +
                         (smooth ? "1" : "0") + " " + std::to_string(pane));
    return true;
}

void CScriptedProgressService::SetProgressBarText(const std::string& label)
{
    std::lock_guard lock(m_Mutex);
    m_BarCalls.push_back("Text \"" + label + "\"");
}

void CScriptedProgressService::StepProgressBar()
{
    std::lock_guard lock(m_Mutex);
    m_BarCalls.push_back("Step");
}

void CScriptedProgressService::ClearProgressBar()
{
    std::lock_guard lock(m_Mutex);
    m_BarCalls.push_back("Clear");
}

std::vector<std::string> CScriptedProgressService::ProgressBarCalls() const
{
    std::lock_guard lock(m_Mutex);
    return m_BarCalls;
}

// ---- shell

bool CScriptedShellService::OpenUrl(const std::string& url)
{
    std::lock_guard lock(m_Mutex);
    m_Urls.push_back(url);
    return m_Result;
}

std::vector<std::string> CScriptedShellService::Urls() const
{
    std::lock_guard lock(m_Mutex);
    return m_Urls;
}

void CScriptedShellService::SetResult(bool opened)
{
    std::lock_guard lock(m_Mutex);
    m_Result = opened;
}

// ---- dialogs

int CScriptedDialogService::RunDialog(const std::string& name, CDialogData& data)
{
    {
        // The lock covers the recording only. The dialog's function may run another dialog through
        // this service, which would deadlock on the non-recursive mutex if it were still held.
        std::lock_guard lock(m_Mutex);
        m_Run.push_back(name);
    }
    // The qualified name calls the base version; an unqualified call would come back to this
    // override without end.
    return CDialogService::RunDialog(name, data);
}

std::vector<std::string> CScriptedDialogService::DialogsRun() const
{
    std::lock_guard lock(m_Mutex);
    return m_Run;
}

// ---- the set

PlatformServices CScriptedServices::Services()
{
    // The set receives addresses of this object's members, so the CScriptedServices must outlive
    // every use of what is returned.
    PlatformServices services;
    services.messages = &m_Messages;
    services.files = &m_Files;
    services.clipboard = &m_Clipboard;
    services.help = &m_Help;
    services.reports = &m_Reports;
    services.progress = &m_Progress;
    services.shell = &m_Shell;
    services.dialogs = &m_Dialogs;
    return services;
}
