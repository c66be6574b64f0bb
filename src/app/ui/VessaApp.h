#pragma once
// The application object: starts and ends the program, keeps the recent-file list and the printer
// settings, and handles the application's own commands (File / New, File / Open, print set-up, the
// help pages, About, and the download and what's-new pages).

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/RecentFileList.h"

class CMainFrame;
class CVessaDoc;
class QPrinter;
class CStatusBarProgress;
class QtServices;
class ScopedServices;

class CVessaApp {
public:
    // The message box text of Help / Download latest version.
    static constexpr const char* kDownloadMessage =
        "You are about to enter Merelane's download page.  Please download PluvixSetup.exe, then shut down "
        "PLUVIX, then run PluvixSetup.exe to install the new version.";
    // The settings that hold the two web addresses, and their values when not set.
    static constexpr const char* kDownloadPageKey = "DownloadPage";
    static constexpr const char* kWhatsNewPageKey = "WhatsNewPage";
    static constexpr const char* kDefaultDownloadPage = "https://pluvix.merelane.example/download";
    static constexpr const char* kDefaultWhatsNewPage = "https://pluvix.merelane.example/whatsnew";
    // The maker's name, under which the settings are kept.
    static constexpr const char* kOrganisationName = "Merelane";

    // Gives the program-wide globals their start values.
    CVessaApp();
    ~CVessaApp();
    CVessaApp(const CVessaApp&) = delete;
    CVessaApp& operator=(const CVessaApp&) = delete;

    // Installs the Qt implementations of the platform services for the application's lifetime, with
    // the status bar's texts, progress control and Esc as the progress service. The program calls it
    // before InitInstance; tests install scripted services instead.
    void UseQtServices();
    // Replaces the check for another running copy (tests that start the program in a process
    // that may run beside other copies of itself).
    void SetSingleInstanceCheck(std::function<bool()> check) { m_IsAnotherCopyRunning = std::move(check); }

    // Starts the program with the command-line arguments (without the program's name). False ends
    // the program: another copy runs, or the project named on the command line could not be opened.
    bool InitInstance(const QStringList& arguments);
    // Ends the program: closes the frame and stores the recent-file list. Returns the exit code.
    int ExitInstance();

    CVessaDoc* GetDocument() const { return m_Document.get(); }
    CMainFrame* GetMainFrame() const { return m_Frame.get(); }
    const CRecentFileList& GetRecentFileList() const { return m_RecentFiles; }

    // File / New; true when a new project was started.
    bool OnFileNew();
    // File / Open...: asks for a project file and opens it.
    void OnFileOpen();
    // Opens a named project; false when it was not opened.
    bool OpenDocumentFile(const std::string& path);
    // One of the recent files of the File menu (0 is the newest).
    void OnOpenRecentFile(int index);
    // The print set-up: the page set-up of the application's printer.
    void OnFilePrintSetup();
    // Help / About PLUVIX...
    void OnAppAbout();
    // F1 and Help / Contents: the introduction page of the help.
    void OnHelp();
    // Help / Download latest version.
    void OnDownloadLatestVersion();
    // What's new in this version (no menu item; the update notes offer it).
    void OnWhatsNew();

    // The application's printer settings. The view prints with them: one printer object stands for
    // both the printer's device mode and its device names.
    QPrinter* GetDevMode();
    QPrinter* GetDevNames();
    // Sets the orientation of the application's printer (1 portrait, 2 landscape) and returns the
    // one it had. Another value changes nothing.
    int SetPrinterOrientation(int orientation);

private:
    void DestroyFrame();
    // The plan view's initial update after a new or opened project.
    void InitialUpdateOfView();
    void AddToRecentFileList(const std::string& path);
    void LoadRecentFileList();
    void SaveRecentFileList() const;
    void OpenWebPage(const char* settingKey, const char* defaultAddress);
    QPrinter& Printer();

    std::function<bool()> m_IsAnotherCopyRunning;
    std::unique_ptr<QtServices> m_QtServices;
    std::unique_ptr<CStatusBarProgress> m_Progress;
    std::unique_ptr<ScopedServices> m_InstalledServices;
    std::unique_ptr<CVessaDoc> m_Document;
    std::unique_ptr<CMainFrame> m_Frame;
    std::unique_ptr<QPrinter> m_Printer;
    CRecentFileList m_RecentFiles;
    bool m_RecentFilesLoaded = false;
};

// The application object while one exists, else null.
CVessaApp* AfxGetApp();

// File / New starts in the data folder beside the program's folder: for a folder whose path, in
// upper case, ends in "PROGRAM", the sibling folder "DataFiles"; nothing for any other folder.
std::optional<std::string> DataFilesFolderFor(const std::string& folder);
