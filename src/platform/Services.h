#pragma once
// The services through which the model talks to the person at the screen and to the desktop:
// message boxes, file choice, the clipboard, help pages, report windows and the text printer,
// progress and Esc, opening web pages, and the data dialogs of elements.
//
// The model calls them through the free functions at the end of this header. The program installs
// the Qt implementations (platform/qt/) at start-up; tests install the scripted ones
// (platform/Scripted.h). When nothing is installed a headless implementation answers: messages go to
// standard error and every box returns its default button, so the harness runs without windows.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Message box styles: one button set, one icon, an optional default button and the Help button.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,

    MB_ICONHAND = 0x0010,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x0040,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0x00F0,

    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_DEFMASK = 0x0F00,

    MB_HELP = 0x4000,
};

// Buttons a message box returns.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The caption of the application's message box when none is given.
inline constexpr const char* kApplicationName = "PLUVIX";

// The button a box of this style returns when the person just presses Enter.
int DefaultButtonOfStyle(unsigned style);

class CMessageService {
public:
    virtual ~CMessageService() = default;
    // Shows a modal box and returns the button pressed. When the style holds MB_HELP the box has a
    // Help button that calls onHelp and leaves the box open. May be called from any thread; the
    // implementation shows the box on the user-interface thread.
    virtual int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                            const std::function<void()>& onHelp) = 0;
};

// What a file dialog asks for. The filter is written as the file dialogs of the design write it:
// "PLUVIX Files (*.pvx)|*.pvx|All Files (*.*)|*.*||".
struct FileChoice {
    bool open = true;                // open an existing file, or choose a name to save under
    std::string title;               // empty: the standard title
    std::string filter;
    std::string defaultExtension;    // without the dot; added to a typed name that has none
    std::string initialPath;         // folder or file name the dialog starts with
};

class CFileDialogService {
public:
    virtual ~CFileDialogService() = default;
    // The chosen path, or nothing when the person cancelled.
    virtual std::optional<std::string> ChooseFile(const FileChoice& choice) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& initialFolder) = 0;
};

class CClipboardService {
public:
    virtual ~CClipboardService() = default;
    // Plain text on the clipboard, or nothing when it holds no text.
    virtual std::optional<std::string> GetText() = 0;
    // Replaces the clipboard's contents with the text; false when the clipboard could not be opened.
    virtual bool SetText(const std::string& text) = 0;
};

class CHelpService {
public:
    virtual ~CHelpService() = default;
    // Opens a page of the help ("Introduction.htm", "Bridge PS.htm"). A page that does not exist is
    // reported to the person by the implementation; the result says whether the page was opened.
    virtual bool OpenHelpPage(const std::string& page) = 0;
};

class CReportService {
public:
    virtual ~CReportService() = default;
    // Modal window with a plain-text report.
    virtual void ShowReport(const std::string& text, const std::string& title) = 0;
    // Modal window with a rich-text report (RTF when the text begins with "{") and a second text.
    virtual void ShowRichReport(const std::string& richText, const std::string& title, const std::string& secondText) = 0;
    // The text-file printer: asks for a printer and prints the file page by page in a 10-point
    // fixed-pitch font under the given document name. True when printed.
    virtual bool PrintTextFile(const std::string& documentName, const std::string& path) = 0;
};

class CProgressService {
public:
    virtual ~CProgressService() = default;
    // Text of the status bar's message pane.
    virtual void SetStatusText(const std::string& text) = 0;
    // Progress of a long operation in per mille (0 to 1000) on the status bar's progress control
    // (made without a label when none is shown); a negative value takes the control away.
    virtual void SetProgress(int perMille) = 0;
    // Serves pending window events and tells whether the person pressed Esc since the last call.
    // Long operations poll it; it is only called on the user-interface thread.
    virtual bool CheckEscape() = 0;

    // The progress control of a run, in a pane of the status bar (0 the message pane): the label
    // shown in the pane before it, the share in percent of the rest of the pane that it takes, its
    // range 0 to maximum with a step of 1, smooth or in blocks. False when it cannot be made (no
    // status bar). Without a status bar of its own a service makes nothing.
    virtual bool CreateProgressBar(const std::string& /*label*/, int /*size*/, int /*maximum*/, bool /*smooth*/,
                                   int /*pane*/)
    {
        return false;
    }
    // Changes the label before the control.
    virtual void SetProgressBarText(const std::string& /*label*/) {}
    // Shows the control and moves it on by one step.
    virtual void StepProgressBar() {}
    // Hides the control, puts back the pane's text (the idle message in the message pane) and
    // removes the control: labels and steps do nothing until one is made again.
    virtual void ClearProgressBar() {}
};

class CShellService {
public:
    virtual ~CShellService() = default;
    // Opens a web page or document with the desktop's own program; false when that failed.
    virtual bool OpenUrl(const std::string& url) = 0;
};

// The data that a dialog exchanges with the model: each dialog declares its own subclass with the
// values it shows and returns.
class CDialogData {
public:
    virtual ~CDialogData() = default;
};

// The dialogs of elements and other model objects, found by the dialog's class name ("CNodeDlg").
// The model fills a CDialogData subclass, runs the dialog by name and reads the values back when the
// result is IDOK. The user interface registers the real dialogs; tests register scripted ones.
class CDialogService {
public:
    using DialogFunction = std::function<int(CDialogData& data)>;
    virtual ~CDialogService() = default;
    void RegisterDialog(const std::string& name, DialogFunction run);
    bool HasDialog(const std::string& name) const;
    // The names of the registered dialogs, in alphabetical order.
    std::vector<std::string> DialogNames() const;
    // IDOK or IDCANCEL (or another button id the dialog returns); IDCANCEL when no dialog of that
    // name is registered.
    virtual int RunDialog(const std::string& name, CDialogData& data);
    // What was asked of RunDialog since the last call: how many dialogs, and the names of those
    // that no dialog was registered for (a command can then say which dialog is missing).
    struct Requests {
        int count = 0;
        std::vector<std::string> missing;
    };
    Requests TakeRequests();

protected:
    // Runs a registered dialog; an implementation may move the call to the user-interface thread.
    virtual int Invoke(const DialogFunction& run, CDialogData& data) { return run(data); }

private:
    mutable std::mutex m_DialogMutex;
    std::map<std::string, DialogFunction> m_Dialogs;
    Requests m_Requests;
};

// The installed services. Each pointer may be null: the headless implementation then answers.
struct PlatformServices {
    CMessageService* messages = nullptr;
    CFileDialogService* files = nullptr;
    CClipboardService* clipboard = nullptr;
    CHelpService* help = nullptr;
    CReportService* reports = nullptr;
    CProgressService* progress = nullptr;
    CShellService* shell = nullptr;
    CDialogService* dialogs = nullptr;
};

// Installs a set of services and returns the set that was installed before.
PlatformServices InstallServices(const PlatformServices& services);
PlatformServices InstalledServices();

// Installs a set of services for the lifetime of the object and restores the previous set after.
class ScopedServices {
public:
    explicit ScopedServices(const PlatformServices& services) : m_Previous(InstallServices(services)) {}
    ~ScopedServices() { InstallServices(m_Previous); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    PlatformServices m_Previous;
};

// Access to the installed services (never null: the headless one answers when none is installed).
CMessageService& MessageService();
CFileDialogService& FileDialogService();
CClipboardService& ClipboardService();
CHelpService& HelpService();
CReportService& ReportService();
CProgressService& ProgressService();
CShellService& ShellService();
CDialogService& DialogService();

// The folder that file dialogs start in when the caller names none, or names a file without a
// folder. The settings file keeps it from one run to the next, and a file chosen in a dialog makes
// its folder the default. Empty until set: the dialogs then start in the process's current folder,
// which the program never changes.
void SetDefaultFileFolder(const std::string& folder);
std::string DefaultFileFolder();
// The folder a dialog of this choice starts in: the choice's own initial path when it names a
// folder, else the default folder joined with the initial file name (if any).
std::string StartingPathOfChoice(const FileChoice& choice);

// The application's message box: the caption is the application's name when none is given.
int AfxMessageBox(const std::string& text, unsigned style = MB_OK, const std::string& caption = std::string());
