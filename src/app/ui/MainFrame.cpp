/*
 * Builds the main window around one table of commands: an action is kept in m_Commands under its
 * id, and the tool bar, the shortcuts and the recent-file entries find it there. The constructor
 * therefore adds the commands first, then makes the view and the bars, connects the frame's own
 * handlers and lets the view attach itself last. ConnectCommand ties a handler to a command and
 * marks it as built. The document reports title changes through a hook and decides at closing
 * whether the window may go.
 */
#include "app/ui/MainFrame.h"

#include "app/CommandIds.h"
#include "app/VessaDoc.h"
#include "view/ui/PluvixView.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

// Both pointers are set while the frame builds its bars and cleared by its destructor. The window
// owns the widgets; these only refer to them.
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
    // The recent files take consecutive ids from kIdFileMruFile1 on. Their texts stay empty until
    // SetRecentFiles fills them.
    for (int i = 0; i < kRecentFileCount; ++i) AddCommand(kIdFileMruFile1 + i, QString(), "Open this project");
    AddCommand(kIdEditUndo, "&Undo", "Undo the last action", "Undo");
    // The plan's own Undo and Redo of drawing edits, which the view connects: the undo keys go to
    // them.
    AddCommand(kIdUndo, "&Undo", "Undo the last drawing edit", "Undo");
    AddCommand(kIdRedo, "&Redo", "Redo the drawing edit undone last", "Redo");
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

    // The window takes ownership of the view as its central widget.
    m_View = new CPluvixView(m_Document, this);
    setCentralWidget(m_View);

    CreateToolBar();
    CreateStatusBar();
    CreateAccelerators();
    // Puts the entries into their empty state: one disabled "Recent File", the others hidden.
    SetRecentFiles({});

    ConnectCommand(kIdFileSave, [this] { m_Document.DoFileSave(); });
    ConnectCommand(kIdFileSaveAs, [this] { m_Document.DoSave(std::string()); });
    // close() goes through closeEvent, so Exit asks about unsaved changes just as the window's
    // close button does.
    ConnectCommand(kIdAppExit, [this] { close(); });
    ConnectCommand(kIdContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });
    // The frame has one pane, the plan view: both pane keys bring it the focus.
    for (int id : {kIdNextPane, kIdPreviousPane}) ConnectCommand(id, [this] { m_View->setFocus(Qt::OtherFocusReason); });

    // The menu bars, the commands and the tool bar of the plan view.
    m_View->AttachToFrame(this);
    m_View->OnActivateView();
    m_View->UpdateCommands();

    // The hook holds this frame's pointer, so the destructor has to take it back. The first title
    // is set directly below.
    m_Document.SetTitleHook([this] { UpdateFrameTitle(); });
    UpdateFrameTitle();
}

CMainFrame::~CMainFrame()
{
    // The document must outlive the frame. Without this reset its next title change would call
    // into a destroyed window.
    m_Document.SetTitleHook({});
    g_ToolBar = nullptr;
    g_StatusBar = nullptr;
}

QStatusBar* CMainFrame::GetMessageBar() const { return g_StatusBar; }

QAction* CMainFrame::FindCommand(int id) const
{
    auto found = m_Commands.find(id);
    // Null for an unknown id; callers that do not check rely on the constructor having added the
    // command.
    return found == m_Commands.end() ? nullptr : found->second;
}

QAction* CMainFrame::FindOrAddCommand(int id, const QString& text)
{
    // For an id that already exists the given text is ignored and the action keeps its own. A new
    // one gets no status tip.
    if (QAction* action = FindCommand(id)) return action;
    return AddCommand(id, text, QString());
}

std::vector<QAction*> CMainFrame::Commands() const
{
    std::vector<QAction*> commands;
    for (const auto& [id, action] : m_Commands) commands.push_back(action);
    return commands;
}

void CMainFrame::ConnectCommand(int id, std::function<void()> handler)
{
    QAction* action = FindCommand(id);
    // An unknown id is passed over silently. Connecting the same id twice keeps both handlers, and
    // one trigger then runs both. The command's enabled state is not changed here.
    if (!action) return;
    action->setProperty("built", true);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

bool CMainFrame::IsCommandBuilt(int id) const
{
    QAction* action = FindCommand(id);
    // A property that was not set reads as an invalid QVariant, whose toBool is false, so an
    // unmarked command and an unknown id give the same answer.
    return action && action->property("built").toBool();
}

QIcon CMainFrame::ToolIcon(int id)
{
    // The drawing tools: a small picture of what each draws.
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it needs this fill before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The default pen is one pixel wide; a case that needs another colour, width or style sets its
    // own before drawing.
    p.setPen(QPen(QColor(0, 0, 128), 1));
    switch (id) {
    case kIdDrawNode: p.drawEllipse(4, 4, 8, 8); break;
    // The outline of this square runs from 3 to 12 both ways, so the diagonal from (3, 12) to (12,
    // 3) ends exactly in its corners.
    case kIdDrawPit: p.drawRect(3, 3, 9, 9); p.drawLine(3, 12, 12, 3); break;
    case kIdDrawHeadwall: p.drawLine(4, 2, 4, 13); p.drawLine(4, 8, 13, 8); break;
    case kIdDrawBridge: p.drawLine(1, 5, 14, 5); p.drawLine(1, 10, 14, 10); break;
    case kIdDrawBasin: p.setBrush(QColor(150, 190, 255)); p.drawRect(2, 3, 11, 9); break;
    case kIdDrawPipe: p.setPen(QPen(QColor(0, 0, 128), 2)); p.drawLine(2, 13, 13, 2); break;
    case kIdDrawPrismaticChannel: p.drawLine(1, 4, 5, 12); p.drawLine(5, 12, 10, 12); p.drawLine(10, 12, 14, 4); break;
    case kIdDrawIrregularChannel: p.drawLine(1, 4, 4, 11); p.drawLine(4, 11, 8, 13); p.drawLine(8, 13, 14, 3); break;
    case kIdDrawMultiChannel: p.drawLine(1, 4, 4, 12); p.drawLine(4, 12, 7, 6); p.drawLine(7, 6, 10, 12); p.drawLine(10, 12, 14, 4); break;
    case kIdDrawOverflowRoute: p.setPen(QPen(QColor(0, 128, 0), 1, Qt::DashLine)); p.drawPolyline(QPolygon({QPoint(1, 12), QPoint(6, 4), QPoint(10, 10), QPoint(14, 3)})); break;
    case kIdDrawStream: p.setPen(QPen(QColor(0, 100, 200), 1)); p.drawPolyline(QPolygon({QPoint(1, 3), QPoint(5, 8), QPoint(9, 6), QPoint(14, 13)})); break;
    case kIdDrawPump: p.drawEllipse(3, 3, 10, 10); p.drawText(QRect(3, 3, 10, 10), Qt::AlignCenter, "P"); break;
    case kIdDrawWeir: p.drawLine(1, 11, 14, 11); p.drawLine(7, 4, 7, 11); break;
    case kIdDrawOrifice: p.drawRect(2, 2, 11, 11); p.drawEllipse(5, 5, 5, 5); break;
    case kIdDrawCatchment: p.setPen(QColor(0, 120, 0)); p.setBrush(QBrush(QColor(0, 120, 0), Qt::BDiagPattern)); p.drawRect(2, 2, 11, 11); break;
    case kIdZoomFactor: p.drawEllipse(2, 2, 8, 8); p.drawLine(9, 9, 14, 14); break;
    case kIdPan: p.drawLine(8, 1, 8, 14); p.drawLine(1, 8, 14, 8); break;
    case kIdFileClose: p.drawRect(3, 2, 9, 12); p.drawLine(5, 6, 10, 11); p.drawLine(10, 6, 5, 11); break;
    // Curved arrows: back to the left for Undo, on to the right for Redo.
    case kIdUndo:
    case kIdRedo: {
        // Redo is Undo mirrored about x = 8, so the two x values of a pair add up to 16: 4 and 12,
        // 15 and 1, 11 and 5. The control point at 8 lies on the axis and is the same for both.
        const bool undo = id == kIdUndo;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 128), 1.5));
        QPainterPath arc;
        arc.moveTo(undo ? 4 : 12, 7);
        arc.cubicTo(undo ? 8 : 8, 2, undo ? 15 : 1, 5, undo ? 11 : 5, 13);
        p.drawPath(arc);
        // The head sits where the arc starts, (4, 7) for Undo, with strokes to (3, 2) and (9, 7),
        // so the arrow points to the start of the curve.
        const int tipX = undo ? 4 : 12;
        p.drawLine(tipX, 7, undo ? 3 : 13, 2);
        p.drawLine(tipX, 7, undo ? 9 : 7, 7);
        break;
    }
    // An id without a picture gives a null icon, which a caller can tell by isNull.
    default: return QIcon();
    }
    return QIcon(pixmap);
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& statusTip, const QString& toolTip)
{
    // The window owns the action as its parent. The object name is the id in decimal, so the
    // action can also be found by name.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setProperty("commandId", id);
    action->setStatusTip(statusTip);
    // Without a tip of its own, the action shows one that Qt derives from its text.
    if (!toolTip.isEmpty()) action->setToolTip(toolTip);
    // Every command is the window's, so its keys work wherever the focus is within the frame.
    addAction(action);
    // A second call with the same id would replace this entry while the first action stayed in the
    // window. FindOrAddCommand avoids that when the id may already be there.
    m_Commands[id] = action;
    return action;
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
            // A separator is an action too; the id 0 tells it from a command when the bar's
            // actions are walked.
            g_ToolBar->addSeparator()->setProperty("commandId", 0);
            continue;
        }
        // Used without a check: an id in the slots must have been added before the tool bar is
        // built.
        QAction* action = FindCommand(slot.id);
        // The picture goes on the shared action, so a menu that holds the same action can show it
        // as well.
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
    // showMessage emits messageChanged again from inside this handler. The idle text is not empty,
    // so the nested call does nothing and the exchange ends there.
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
        // Undo and Redo are the plan's: the class library's Undo (kIdEditUndo) has nothing to undo.
        {kIdUndo, {Qt::CTRL | Qt::Key_Z, Qt::ALT | Qt::Key_Backspace}},
        {kIdRedo, {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
        {kIdDeleteShape, {Qt::Key_Delete}},
        {kIdEscape, {Qt::Key_Escape}},
        {kIdHelp, {Qt::Key_F1}},
        {kIdContextHelp, {Qt::SHIFT | Qt::Key_F1}},
        {kIdNextPane, {Qt::Key_F6}},
        {kIdPreviousPane, {Qt::SHIFT | Qt::Key_F6}},
    };
    // setShortcuts replaces the keys an action had. The first key in a list is the primary one,
    // which a menu shows: Ctrl+C for Copy, while Ctrl+Insert works beside it. As in the tool bar,
    // the ids must already be in the table.
    for (const auto& accelerator : kAccelerators) FindCommand(accelerator.id)->setShortcuts(accelerator.keys);
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths)
{
    // Paths beyond kRecentFileCount are ignored. With two paths, entries 0 and 1 are filled and
    // the rest are hidden.
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = FindCommand(kIdFileMruFile1 + i);
        if (i < static_cast<int>(paths.size())) {
            QString path = QString::fromStdString(paths[static_cast<std::size_t>(i)]);
            // The number is the menu key, and an ampersand in the path is doubled so that it shows
            // as itself: "a&b" as the first path gives "&1 a&&b". The path is inserted last, so a
            // "%1" inside it is not taken for a place to fill.
            action->setText(QString("&%1 %2").arg(i + 1).arg(path.replace("&", "&&")));
            action->setEnabled(true);
            action->setVisible(true);
        } else if (i == 0) {
            // An empty list shows one disabled entry in its place.
            action->setText("Recent File");
            action->setEnabled(false);
            action->setVisible(true);
        } else {
            // Text and enabled state stay as they were; a longer list later sets both again.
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
    // A false answer keeps the window open with the document as it is. The question is asked here,
    // so it covers each way of closing that sends a close event.
    if (m_Document.SaveModified())
        event->accept();
    else
        event->ignore();
}
