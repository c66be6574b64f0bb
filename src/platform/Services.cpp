/*
 * Routes each request of the model to an installed service or, where the pointer for that kind is
 * null, to one headless object that implements every interface. The installed set is a plain copy
 * of pointers guarded by a mutex, and nothing here owns or deletes what they point to. The lock is
 * released before a service is used, so whoever installs one must keep it alive until no caller
 * can still hold a reference to it. Dialogs are looked up by name in a table inside the dialog
 * service, and the default file folder is kept apart under its own lock.
 */
#include "platform/Services.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

void CDialogService::RegisterDialog(const std::string& name, DialogFunction run)
{
    std::lock_guard lock(m_DialogMutex);
    // A second registration under the same name replaces the first, and an empty function makes
    // the name count as unregistered in the methods below.
    m_Dialogs[name] = std::move(run);
}

bool CDialogService::HasDialog(const std::string& name) const
{
    std::lock_guard lock(m_DialogMutex);
    auto found = m_Dialogs.find(name);
    return found != m_Dialogs.end() && found->second;
}

std::vector<std::string> CDialogService::DialogNames() const
{
    std::lock_guard lock(m_DialogMutex);
    std::vector<std::string> names;
    for (const auto& [name, run] : m_Dialogs)
        if (run) names.push_back(name);
    return names;
}

int CDialogService::RunDialog(const std::string& name, CDialogData& data)
{
    // The function is copied under the lock and run after the lock is released. The mutex is not
    // recursive, so a dialog that registers or runs another dialog would otherwise block itself.
    DialogFunction run;
    {
        std::lock_guard lock(m_DialogMutex);
        ++m_Requests.count;
        auto found = m_Dialogs.find(name);
        if (found == m_Dialogs.end() || !found->second) {
            // A name asked for twice is listed twice, and the request has already been counted
            // above.
            m_Requests.missing.push_back(name);
            return IDCANCEL;
        }
        run = found->second;
    }
    return Invoke(run, data);
}

CDialogService::Requests CDialogService::TakeRequests()
{
    std::lock_guard lock(m_DialogMutex);
    // Reading and resetting under one lock means that no request made in between is lost.
    return std::exchange(m_Requests, Requests{});
}

int DefaultButtonOfStyle(unsigned style)
{
    // Rows follow the button-set values 0 to 5. Shorter sets repeat their last button, so a third
    // default button on a Yes/No box gives IDNO.
    static const int kButtons[][3] = {
        {IDOK, IDOK, IDOK},              // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},             // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
    };
    // For example, MB_YESNO | MB_DEFBUTTON2 is 0x0104: type 4 and def 1, which gives IDNO.
    unsigned type = style & MB_TYPEMASK;
    // The mask lets through values up to 15, but the table has six rows.
    if (type > MB_RETRYCANCEL) type = MB_OK;
    unsigned def = (style & MB_DEFMASK) >> 8;
    if (def > 2) def = 0;
    return kButtons[type][def];
}

namespace {

// Answers for a program without windows: texts go to standard error, boxes return their default
// button, nothing is chosen, the clipboard is empty, Esc is never pressed.
class HeadlessServices final : public CMessageService,
                               public CFileDialogService,
                               public CClipboardService,
                               public CHelpService,
                               public CReportService,
                               public CProgressService,
                               public CShellService,
                               public CDialogService {
public:
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>&) override
    {
        std::lock_guard lock(m_Mutex);
        std::fprintf(stderr, "%s: %s\n", caption.empty() ? kApplicationName : caption.c_str(), text.c_str());
        return DefaultButtonOfStyle(style);
    }
    std::optional<std::string> ChooseFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::string> GetText() override { return std::nullopt; }
    bool SetText(const std::string&) override { return false; }
    bool OpenHelpPage(const std::string&) override { return false; }
    void ShowReport(const std::string& text, const std::string& title) override
    {
        std::lock_guard lock(m_Mutex);
        std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    }
    void ShowRichReport(const std::string& richText, const std::string& title, const std::string&) override
    {
        // ShowReport takes m_Mutex itself, so locking here as well would deadlock. Rich text is
        // printed with its markup, and the third argument is dropped.
        ShowReport(richText, title);
    }
    bool PrintTextFile(const std::string&, const std::string&) override { return false; }
    void SetStatusText(const std::string&) override {}
    void SetProgress(int) override {}
    bool CheckEscape() override { return false; }
    bool OpenUrl(const std::string&) override { return false; }
private:
    std::mutex m_Mutex;
};

HeadlessServices& Headless()
{
    static HeadlessServices headless;
    return headless;
}

std::mutex g_ServicesMutex;
PlatformServices g_Services;

template <typename T>
T& Pick(T* installed, T& fallback)
{
    return installed ? *installed : fallback;
}

} // namespace

PlatformServices InstallServices(const PlatformServices& services)
{
    std::lock_guard lock(g_ServicesMutex);
    // Saving and replacing under one lock gives each caller exactly the set it displaced.
    // ScopedServices relies on this, and nested scopes must end in reverse order.
    PlatformServices previous = g_Services;
    g_Services = services;
    return previous;
}

PlatformServices InstalledServices()
{
    std::lock_guard lock(g_ServicesMutex);
    return g_Services;
}

// The interface is named explicitly because the two arguments would otherwise deduce different
// types for T.
CMessageService& MessageService() { return Pick<CMessageService>(InstalledServices().messages, Headless()); }
CFileDialogService& FileDialogService() { return Pick<CFileDialogService>(InstalledServices().files, Headless()); }
CClipboardService& ClipboardService() { return Pick<CClipboardService>(InstalledServices().clipboard, Headless()); }
CHelpService& HelpService() { return Pick<CHelpService>(InstalledServices().help, Headless()); }
CReportService& ReportService() { return Pick<CReportService>(InstalledServices().reports, Headless()); }
CProgressService& ProgressService() { return Pick<CProgressService>(InstalledServices().progress, Headless()); }
CShellService& ShellService() { return Pick<CShellService>(InstalledServices().shell, Headless()); }
CDialogService& DialogService() { return Pick<CDialogService>(InstalledServices().dialogs, Headless()); }

int AfxMessageBox(const std::string& text, unsigned style, const std::string& caption)
{
    return MessageService().ShowMessage(text, caption.empty() ? std::string(kApplicationName) : caption, style, {});
}

namespace {
std::mutex s_DefaultFileFolderLock;
std::string s_DefaultFileFolder;
} // namespace

void SetDefaultFileFolder(const std::string& folder)
{
    std::lock_guard lock(s_DefaultFileFolderLock);
    s_DefaultFileFolder = folder;
}

std::string DefaultFileFolder()
{
    std::lock_guard lock(s_DefaultFileFolderLock);
    return s_DefaultFileFolder;
}

std::string StartingPathOfChoice(const FileChoice& choice)
{
    if (choice.initialPath.find('/') != std::string::npos) return choice.initialPath;
    // One copy serves both the empty test and the join, so a change from another thread cannot
    // come between them.
    const std::string folder = DefaultFileFolder();
    if (folder.empty()) return choice.initialPath;
    if (choice.initialPath.empty()) return folder;
    // Both "/data" and "/data/" with "a.pvx" give "/data/a.pvx". Calling back() needs the
    // non-empty folder ensured above.
    return folder + (folder.back() == '/' ? "" : "/") + choice.initialPath;
}
