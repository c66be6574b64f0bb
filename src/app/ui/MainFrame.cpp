#include "app/ui/MainFrame.h"

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "view/ui/PluvixView.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

QToolBar* g_ToolBar = nullptr;
QStatusBar* g_StatusBar = nullptr;

// The tool-bar pictures are compiled into the user-interface library, which is static: its
// resources must be registered by name before the first use.
static void InitFrameResources() { Q_INIT_RESOURCE(pluvix); }

CMainFrame::CMainFrame(CVessaDoc& document, QWidget* parent) : QMainWindow(parent), m_Document(document)
{
    InitFrameResources();
    setObjectName("CMainFrame");

    // The commands of the menus, the tool bar and the accelerators; the view and the application
    // connect those that are theirs.
    AddCommand(kIdFileNew, "&New", "Create a new project", "New");
    AddCommand(kIdFileOpen, "&Open...", "Open an existing project", "Open");
    AddCommand(kIdFileSave, "&Save", "Save the project", "Save");
    AddCommand(kIdFileSaveAs, "Save &As...", "Save the project under a new name");
    AddCommand(kIdFilePrintSetup, "Print Set&up...", "Change the printer and printing options");
    AddCommand(kIdFilePrint, "&Print Diagram...", "Print the diagram", "Print");
    AddCommand(kIdAppExit, "E&xit", "Quit the program; prompts to save the project");
    for (int i = 0; i < kRecentFileCount; ++i) AddCommand(kIdFileMruFile1 + i, QString(), "Open this project");
    AddCommand(kIdEditUndo, "&Undo", "Undo the last action", "Undo");
    AddCommand(kIdEditCut, "Cu&t", "Cut the selection and put it on the clipboard", "Cut");
    AddCommand(kIdEditCopy, "&Copy", "Copy the selection and put it on the clipboard", "Copy");
    AddCommand(kIdEditPaste, "&Paste", "Insert the clipboard's contents", "Paste");
    AddCommand(kIdDeleteShape, "&Delete", "Delete the highlighted shape", "Delete");
    AddCommand(kIdEscape, "Cancel", "Cancel the current operation");
    AddCommand(kIdHelpContents, "&Contents", "Open the help at its introduction page");
    AddCommand(kIdDownloadLatestVersion, "&Download latest version", "Go to the download page of the latest version");
    AddCommand(kIdAppAbout, "&About PLUVIX...", "Show the program's version", "About");
    AddCommand(kIdHelp, "Help", "Open the help at its introduction page", "Help");
    AddCommand(kIdContextHelp, "Help on What Is Clicked", "Show help for the button, menu or window clicked next",
               "Help");
    AddCommand(kIdNextPane, "Next Pane", "Switch to the next window pane");
    AddCommand(kIdPreviousPane, "Previous Pane", "Switch back to the previous window pane");
    AddCommand(kIdWhatsNew, "What's New", "Show what is new in this version");

    // The view takes the editing commands and printing; until it does they stay disabled.
    for (int id : {kIdFilePrint, kIdEditUndo, kIdEditCut, kIdEditCopy, kIdEditPaste, kIdDeleteShape, kIdEscape})
        FindCommand(id)->setEnabled(false);

    m_View = new CPluvixView(m_Document, this);
    setCentralWidget(m_View);

    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateAccelerators();
    SetRecentFiles({});

    connect(FindCommand(kIdFileSave), &QAction::triggered, this, [this] { m_Document.DoFileSave(); });
    connect(FindCommand(kIdFileSaveAs), &QAction::triggered, this, [this] { m_Document.DoSave(std::string()); });
    connect(FindCommand(kIdAppExit), &QAction::triggered, this, &QWidget::close);
    connect(FindCommand(kIdContextHelp), &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
    // The frame has one pane, the plan view: both pane keys bring it the focus.
    for (int id : {kIdNextPane, kIdPreviousPane})
        connect(FindCommand(id), &QAction::triggered, this, [this] { m_View->setFocus(Qt::OtherFocusReason); });

    m_Document.SetTitleHook([this] { UpdateFrameTitle(); });
    UpdateFrameTitle();
}

CMainFrame::~CMainFrame()
{
    m_Document.SetTitleHook({});
    g_ToolBar = nullptr;
    g_StatusBar = nullptr;
}

QStatusBar* CMainFrame::GetMessageBar() const { return g_StatusBar; }

QAction* CMainFrame::FindCommand(int id) const
{
    auto found = m_Commands.find(id);
    return found == m_Commands.end() ? nullptr : found->second;
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& statusTip, const QString& toolTip)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setProperty("commandId", id);
    action->setStatusTip(statusTip);
    if (!toolTip.isEmpty()) action->setToolTip(toolTip);
    // Every command is the window's, so its keys work wherever the focus is within the frame.
    addAction(action);
    m_Commands[id] = action;
    return action;
}

void CMainFrame::CreateMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(FindCommand(kIdFileNew));
    file->addAction(FindCommand(kIdFileOpen));
    file->addAction(FindCommand(kIdFileSave));
    file->addAction(FindCommand(kIdFileSaveAs));
    file->addSeparator();
    file->addAction(FindCommand(kIdFilePrintSetup));
    file->addSeparator();
    for (int i = 0; i < kRecentFileCount; ++i) file->addAction(FindCommand(kIdFileMruFile1 + i));
    file->addSeparator();
    file->addAction(FindCommand(kIdAppExit));

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(FindCommand(kIdEditUndo));
    edit->addSeparator();
    edit->addAction(FindCommand(kIdEditCut));
    edit->addAction(FindCommand(kIdEditCopy));
    edit->addAction(FindCommand(kIdEditPaste));
    edit->addAction(FindCommand(kIdDeleteShape));

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(FindCommand(kIdHelpContents));
    help->addAction(FindCommand(kIdDownloadLatestVersion));
    help->addSeparator();
    help->addAction(FindCommand(kIdAppAbout));
}

void CMainFrame::CreateToolBar()
{
    // The twelve slots of the frame's tool bar; 0 is a separator.
    static const struct {
        int id;
        const char* icon;
    } kSlots[] = {
        {kIdFileNew, ":/icons/new.xpm"},    {kIdFileOpen, ":/icons/open.xpm"},   {kIdFileSave, ":/icons/save.xpm"},
        {0, nullptr},                       {kIdEditCut, ":/icons/cut.xpm"},     {kIdEditCopy, ":/icons/copy.xpm"},
        {kIdEditPaste, ":/icons/paste.xpm"}, {0, nullptr},                       {kIdFilePrint, ":/icons/print.xpm"},
        {0, nullptr},                       {0, nullptr},                        {kIdContextHelp, ":/icons/contexthelp.xpm"},
    };
    g_ToolBar = addToolBar("Standard");
    g_ToolBar->setObjectName("g_ToolBar");
    g_ToolBar->setMovable(false);
    g_ToolBar->setIconSize(QSize(16, 16));
    for (const auto& slot : kSlots) {
        if (slot.id == 0) {
            g_ToolBar->addSeparator()->setProperty("commandId", 0);
            continue;
        }
        QAction* action = FindCommand(slot.id);
        action->setIcon(QIcon(slot.icon));
        g_ToolBar->addAction(action);
    }
}

void CMainFrame::CreateStatusBar()
{
    // One pane, the message pane: fly-by texts of menus and buttons and the view's status texts
    // show there; when they are cleared it reads "Ready" again.
    g_StatusBar = statusBar();
    g_StatusBar->setObjectName("g_StatusBar");
    QStatusBar* bar = g_StatusBar;
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
        if (message.isEmpty()) bar->showMessage(kIdleMessage);
    });
    bar->showMessage(kIdleMessage);
}

void CMainFrame::CreateAccelerators()
{
    const struct {
        int id;
        QList<QKeySequence> keys;
    } kAccelerators[] = {
        {kIdFileNew, {Qt::CTRL | Qt::Key_N}},
        {kIdFileOpen, {Qt::CTRL | Qt::Key_O}},
        {kIdFileSave, {Qt::CTRL | Qt::Key_S}},
        {kIdFilePrint, {Qt::CTRL | Qt::Key_P}},
        {kIdEditCut, {Qt::CTRL | Qt::Key_X}},
        {kIdEditCopy, {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}},
        {kIdEditPaste, {Qt::CTRL | Qt::Key_V, Qt::SHIFT | Qt::Key_Insert}},
        {kIdEditUndo, {Qt::CTRL | Qt::Key_Z, Qt::ALT | Qt::Key_Backspace}},
        {kIdDeleteShape, {Qt::Key_Delete}},
        {kIdEscape, {Qt::Key_Escape}},
        {kIdHelp, {Qt::Key_F1}},
        {kIdContextHelp, {Qt::SHIFT | Qt::Key_F1}},
        {kIdNextPane, {Qt::Key_F6}},
        {kIdPreviousPane, {Qt::SHIFT | Qt::Key_F6}},
    };
    for (const auto& accelerator : kAccelerators) FindCommand(accelerator.id)->setShortcuts(accelerator.keys);
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths)
{
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = FindCommand(kIdFileMruFile1 + i);
        if (i < static_cast<int>(paths.size())) {
            QString path = QString::fromStdString(paths[static_cast<std::size_t>(i)]);
            action->setText(QString("&%1 %2").arg(i + 1).arg(path.replace("&", "&&")));
            action->setEnabled(true);
            action->setVisible(true);
        } else if (i == 0) {
            // An empty list shows one disabled entry in its place.
            action->setText("Recent File");
            action->setEnabled(false);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void CMainFrame::UpdateFrameTitle()
{
    setWindowTitle(QString::fromStdString(m_Document.GetTitle()) + " - PLUVIX");
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_Document.SaveModified())
        event->accept();
    else
        event->ignore();
}
