/*
 * Starts the program, owns its document, main frame, services and printer, and ends it again.
 * UseQtServices belongs before InitInstance, which hands the program folder and the main window to
 * those services. InitInstance then makes the document, the frame around it and the command
 * handlers, and opens or starts a project. The handlers work on that one document, and the view is
 * updated after each successful new or open. ExitInstance takes the frame down and stores the
 * recent files.
 */
#include "app/ui/VessaApp.h"
#include "platform/HelpPages.h"

#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/OtherInstance.h"
#include "app/VessaDoc.h"
#include "app/ui/AboutDlg.h"
#include "app/ui/JobDescriptionDlg.h"
#include "app/ui/ProjOptionsDlg.h"
#include "app/ui/ProgramDialogs.h"
#include "exchange/gis/ui/Alias.h"
#include "exchange/gis/ui/CustomiseGISResultNames.h"
#include "exchange/gis/ui/MapProjectionDlg.h"
#include "exchange/gis/ui/TuflowDlg.h"
#include "exchange/cad/ui/ReadDXFDlg.h"
#include "view/ui/AddReplaceBkgDlg.h"
#include "hydrology/ui/RatRainfallDlg.h"
#include "hydrology/ui/SubCatchDlg.h"
#include "app/ui/MainFrame.h"
#include "app/ui/SaveResultsDlg.h"
#include "conveyance/ui/ConveyanceDialogs.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Globals.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/qt/QtServices.h"
#include "hydrology/ui/LossModelsDlg.h"
#include "model/ui/NodeDlg.h"
#include "view/ui/PluvixMenus.h"
#include "view/ui/PluvixView.h"
#include "rainfall/ui/StormDialogs.h"
#include "view/ui/StatusBarProgress.h"
#include "view/ui/TraceFrame.h"
#include "view/ui/AddLongSectionDlg.h"
#include "view/ui/ZoomDlg.h"
#include "view/ui/PrintDialogs.h"
#include "view/ui/PrnFontDlg.h"
#include "view/ui/CustomiseTextDlg.h"
#include "view/ui/FindDlg.h"
#include "view/ui/LineMeasuringDlg.h"
#include "app/ui/ColorDialog.h"
#include "structures/ui/BridgeSheet.h"
#include "structures/ui/CulvertSheet.h"
#include "analysis/ui/SensitivityDlg.h"
#include "structures/ui/HeadwallDlg.h"
#include "structures/ui/DetentionBasinSheet.h"
#include "structures/ui/PitDialogs.h"
#include "overflow/ui/OverflowDialogs.h"
#include "exchange/cad/ui/LongSectionDlgs.h"
#include "view/ui/AnimationDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

CVessaApp* g_TheApp = nullptr;

const QString kRecentFileGroup = "Recent File List";

QString RecentFileKey(int number) { return QString("File%1").arg(number); }

} // namespace

// Null before the application object is made and after it is destroyed.
CVessaApp* AfxGetApp() { return g_TheApp; }

// Tests the end of the path, ignoring case: "/opt/Pluvix/Program" gives "/opt/Pluvix/DataFiles". A
// path with a trailing separator does not match and gives no folder.
std::optional<std::string> DataFilesFolderFor(const std::string& folder)
{
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string kProgram = "PROGRAM";
    if (upper.size() < kProgram.size() || upper.compare(upper.size() - kProgram.size(), kProgram.size(), kProgram) != 0)
        return std::nullopt;
    return (std::filesystem::path(folder).parent_path() / "DataFiles").string();
}

// The check for another copy is held as a function that InitInstance calls later; an empty one
// skips the check. The globals get their starting values here, before any project is loaded.
CVessaApp::CVessaApp()
    : m_IsAnotherCopyRunning([] {
          OtherInstance other;
          return other.IsAnotherCopyRunning();
      }),
      m_RecentFiles(CMainFrame::kRecentFileCount)
{
    g_LargeText = 0;
    g_AnimationSpeed = 2.0f;
    g_NextElementId = 1;
    g_IrregularChannelNameCounter = 1;
    g_TheApp = this;
}

// The order matters. The frame and document go while the services are still installed, and the
// installed set goes before the progress object and the Qt services, because it holds a plain
// pointer to the progress object.
CVessaApp::~CVessaApp()
{
    DestroyFrame();
    m_Printer.reset();
    m_InstalledServices.reset();
    m_Progress.reset();
    m_QtServices.reset();
    // Another application object may have taken the place since, and then it stays registered.
    if (g_TheApp == this) g_TheApp = nullptr;
}

// A second call does nothing. The Qt services are installed with their progress entry replaced by
// the status bar progress.
void CVessaApp::UseQtServices()
{
    if (m_QtServices) return;
    m_QtServices = std::make_unique<QtServices>();
    m_Progress = std::make_unique<CStatusBarProgress>();
    PlatformServices services = m_QtServices->Services();
    services.progress = m_Progress.get();
    m_InstalledServices = std::make_unique<ScopedServices>(services);
}

bool CVessaApp::InitInstance(const QStringList& arguments)
{
    // Initialising COM and loading the rich-edit library have no counterpart here.

    // Only one copy of the program may run at a time.
    if (m_IsAnotherCopyRunning && m_IsAnotherCopyRunning()) {
        // Leaving here, before the recent files are loaded, also keeps SaveRecentFileList from
        // writing an empty list over the stored one.
        AfxMessageBox(kAnotherCopyRunningMessage, MB_ICONERROR | MB_OK);
        return false;
    }

    // The settings, among them the recent-file list, are kept under the maker's name.
    QCoreApplication::setOrganizationName(kOrganisationName);
    // Both names must be set before the list is loaded, because a QSettings made without arguments
    // uses them to find its store.
    QCoreApplication::setApplicationName("PLUVIX");
    LoadRecentFileList();

    // The one document type: the project document, shown in the main frame by the plan view. The
    // frame stays hidden until the command line has been processed, and is then shown maximised.
    g_ProgramFolder = ProgramFolder();
    if (m_QtServices) m_QtServices->SetProgramFolder(g_ProgramFolder);

    // The frame keeps a reference to the document, so the document is made first.
    m_Document = std::make_unique<CVessaDoc>();
    RegisterProgramDialogs();
    // The first start puts the shipped default data base in the program-data folder.
    InstallDefaultDataBase(ShippedDataBasePath(g_ProgramFolder));
    // Set before the command line is handled, so the hook is in place for the first project too.
    m_Document->SetRecentFileHook([this](const std::string& path) { AddToRecentFileList(path); });
    m_Frame = std::make_unique<CMainFrame>(*m_Document);
    if (m_QtServices) m_QtServices->SetMainWindow(m_Frame.get());
    m_Frame->SetRecentFiles(m_RecentFiles.Entries());

    CMainFrame& frame = *m_Frame;
    // The handlers capture this application object, and the frame that holds them is destroyed
    // with it at the latest.
    auto connectCommand = [&frame](int id, std::function<void()> handler) { frame.ConnectCommand(id, std::move(handler)); };
    connectCommand(kIdFileNew, [this] { OnFileNew(); });
    connectCommand(kIdFileOpen, [this] { OnFileOpen(); });
    connectCommand(kIdFilePrintSetup, [this] { OnFilePrintSetup(); });
    connectCommand(kIdAppAbout, [this] { OnAppAbout(); });
    connectCommand(kIdHelp, [this] { OnHelp(); });
    connectCommand(kIdHelpContents, [this] { OnHelp(); });
    connectCommand(kIdDownloadLatestVersion, [this] { OnDownloadLatestVersion(); });
    connectCommand(kIdWhatsNew, [this] { OnWhatsNew(); });
    // The command ids of the recent files must be consecutive. Each handler keeps its own copy of
    // i, from 0 for the newest file to 7.
    for (int i = 0; i < CMainFrame::kRecentFileCount; ++i)
        connectCommand(kIdFileMruFile1 + i, [this, i] { OnOpenRecentFile(i); });

    // The command line: a file name opens that project, otherwise File / New starts a new one.
    // Options (arguments beginning with "-") are not the program's and are passed over; there is no
    // automation server to start.
    std::string fileName;
    // The first argument that is neither empty nor an option is used: "-a one two" opens "one".
    // The list must not contain the program's own path, which would be taken for a project.
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith('-')) continue;
        fileName = argument.toStdString();
        break;
    }
    bool started = fileName.empty() ? OnFileNew() : OpenDocumentFile(fileName);
    // A project that cannot be opened ends the start; no new project takes its place.
    if (!started) {
        DestroyFrame();
        return false;
    }
    m_Frame->showMaximized();
    return true;
}

// The list is saved after the frame and document are gone, so additions made up to then are
// included.
int CVessaApp::ExitInstance()
{
    DestroyFrame();
    SaveRecentFileList();
    return 0;
}

// The services forget the window before it is deleted, and the frame goes before the document it
// refers to. Calling this again is harmless, as ExitInstance and the destructor both do.
void CVessaApp::DestroyFrame()
{
    if (m_QtServices) m_QtServices->SetMainWindow(nullptr);
    m_Frame.reset();
    m_Document.reset();
}

// Reads the keys File1 to File8. A missing key gives an empty text, so SetEntries gets eight
// entries, some of them possibly empty.
void CVessaApp::LoadRecentFileList()
{
    QSettings settings;
    settings.beginGroup(kRecentFileGroup);
    std::vector<std::string> entries;
    for (int number = 1; number <= CMainFrame::kRecentFileCount; ++number)
        entries.push_back(settings.value(RecentFileKey(number)).toString().toStdString());
    m_RecentFiles.SetEntries(entries);
    m_RecentFilesLoaded = true;
}

void CVessaApp::SaveRecentFileList() const
{
    // A program that refused to start never read the list, and leaves it as it was.
    if (!m_RecentFilesLoaded) return;
    QSettings settings;
    settings.beginGroup(kRecentFileGroup);
    const std::vector<std::string>& entries = m_RecentFiles.Entries();
    // Keys past the end of the list are removed. With three entries, File4 to File8 go, so older
    // files do not come back at the next start.
    for (int number = 1; number <= CMainFrame::kRecentFileCount; ++number) {
        std::size_t index = static_cast<std::size_t>(number - 1);
        if (index < entries.size())
            settings.setValue(RecentFileKey(number), QString::fromStdString(entries[index]));
        else
            settings.remove(RecentFileKey(number));
    }
}

void CVessaApp::AddToRecentFileList(const std::string& path)
{
    m_RecentFiles.Add(path);
    // The hook is set before the frame exists, hence the test; the frame gets the list when it is
    // made.
    if (m_Frame) m_Frame->SetRecentFiles(m_RecentFiles.Entries());
}

void CVessaApp::InitialUpdateOfView()
{
    if (m_Frame && m_Frame->GetView()) m_Frame->GetView()->OnInitialUpdate();
}

// When the current folder is the program folder, the current folder first moves to the DataFiles
// folder beside it. A failure to move does not stop the new project.
bool CVessaApp::OnFileNew()
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) {
        if (std::optional<std::string> dataFiles = DataFilesFolderFor(current.string()))
            std::filesystem::current_path(*dataFiles, error);   // stays where it was when that fails
    }
    // Folders have no drive letter here, so there is no drive to select.
    if (!m_Document || !m_Document->NewDocumentFile()) return false;
    InitialUpdateOfView();
    return true;
}

// Cancelling the file dialog gives no path, and the project in use stays open.
void CVessaApp::OnFileOpen()
{
    FileChoice choice;
    choice.open = true;
    choice.filter = CVessaDoc::kFileFilter;
    choice.defaultExtension = CVessaDoc::kDefaultExtension;
    std::optional<std::string> path = FileDialogService().ChooseFile(choice);
    if (path && !path->empty()) OpenDocumentFile(*path);
}

// Returns false without touching the view when there is no document or the document refuses the
// file.
bool CVessaApp::OpenDocumentFile(const std::string& path)
{
    if (!m_Document || !m_Document->OpenDocumentFile(path)) return false;
    InitialUpdateOfView();
    return true;
}

void CVessaApp::OnOpenRecentFile(int index)
{
    const std::vector<std::string>& entries = m_RecentFiles.Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    // Copied, because a successful open can reorder the list that entries refers to.
    const std::string path = entries[static_cast<std::size_t>(index)];
    if (OpenDocumentFile(path)) return;
    // A file that has gone leaves the list; one that exists but could not be read stays.
    std::error_code error;
    // When the path cannot be examined, exists returns false and sets error, so the entry stays.
    // Only a file known to be missing is removed.
    if (!std::filesystem::exists(path, error) && !error) {
        m_RecentFiles.Remove(static_cast<std::size_t>(index));
        if (m_Frame) m_Frame->SetRecentFiles(m_RecentFiles.Entries());
    }
}

// The dialog changes the shared printer, so its settings hold for later use of Printer.
void CVessaApp::OnFilePrintSetup()
{
    QPageSetupDialog dialog(&Printer(), m_Frame.get());
    dialog.exec();
}

void CVessaApp::OnAppAbout()
{
    CAboutDlg dialog(m_Frame.get());
    dialog.exec();
}

void CVessaApp::OnHelp() { HelpService().OpenHelpPage(HelpPage::kIntroduction); }

void CVessaApp::OnDownloadLatestVersion()
{
    AfxMessageBox(kDownloadMessage);
    OpenWebPage(kDownloadPageKey, kDefaultDownloadPage);
}

void CVessaApp::OnWhatsNew() { OpenWebPage(kWhatsNewPageKey, kDefaultWhatsNewPage); }

void CVessaApp::OpenWebPage(const char* settingKey, const char* defaultAddress)
{
    // Only web addresses are handed to the desktop: a setting that names a program or a file is
    // refused, so a changed setting can never start something else.
    QSettings settings;
    // The default applies only when the key is missing. A key holding an empty text fails the test
    // below and brings up the message.
    const QString address = settings.value(settingKey, QString(defaultAddress)).toString().trimmed();
    if (!address.startsWith("https://", Qt::CaseInsensitive) && !address.startsWith("http://", Qt::CaseInsensitive)) {
        AfxMessageBox("The setting " + std::string(settingKey) + " holds \"" + address.toStdString() +
                          "\", which is not a web address beginning with https:// or http://.  The page was not opened.",
                      MB_OK | MB_ICONERROR);
        return;
    }
    ShellService().OpenUrl(address.toStdString());
}

// Made on first use and then kept, so page setup and orientation changes act on the same printer.
QPrinter& CVessaApp::Printer()
{
    if (!m_Printer) m_Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_Printer;
}

// Both getters return the shared printer, which the application owns; callers must not delete it.
QPrinter* CVessaApp::GetDevMode() { return &Printer(); }

QPrinter* CVessaApp::GetDevNames() { return &Printer(); }

// Takes 1 for portrait and 2 for landscape and returns the previous value in the same terms. On a
// portrait printer, passing 2 returns 1, and passing that 1 back restores it. Other values, such
// as 0, change nothing and just report the current orientation.
int CVessaApp::SetPrinterOrientation(int orientation)
{
    QPrinter& printer = Printer();
    const int previous = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    if (orientation == 1) printer.setPageOrientation(QPageLayout::Portrait);
    if (orientation == 2) printer.setPageOrientation(QPageLayout::Landscape);
    return previous;
}
