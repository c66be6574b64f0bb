/*
 * Shows the plan in a scrolling window and turns menu commands, mouse and wheel input into changes
 * of it. The plan is not drawn at once: a change calls InvalidatePlan, and the next paint has
 * RenderPlan redraw the back buffer through DrawPlan and copies it to the window. Commands go
 * through RunCommand, which asks GetCommandState before it calls the handler. What a click means
 * hangs on shared state such as g_MouseMode, m_PanState, m_ZoomWindowState and m_bIndexSheet.
 * AttachToFrame supplies the menus, and OnInitialUpdate resets the modes for a project.
 */
#include "view/ui/PluvixView.h"

#include "app/ui/BalloonHelp.h"
#include "app/ui/HttpSession.h"
#include "exchange/gis/MifExport.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/qt/QtImageDC.h"
#include "rainfall/RainfallCommands.h"
#include "rainfall/StormSelection.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "view/BkgShape.h"
#include "view/CrashBackup.h"
#include "view/Globals.h"
#include "view/ui/PluvixMenus.h"
#include "view/ui/PipeLongSectDlg.h"
#include "view/ui/TableFrame.h"
#include "view/ui/ZoomDlg.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr const char* kIdleStatus = "Press F1 for help.";

// A symbol for exclusive-or blitting: drawn in the inverse of its colours on black, so that
// exclusive-or onto the white plan shows it in its own colours and a second blit removes it.
std::unique_ptr<CQtImageDC> MakeSymbol(const std::function<void(QPainter&)>& paint)
{
    QImage image(18, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are inverted, as an image should not
        // be changed while a painter is active on it.
        QPainter painter(&image);
        paint(painter);
    }
    // Green (0, 120, 0) is stored as (255, 135, 255), and exclusive-or with white gives (0, 120,
    // 0) again. The white ground is stored as black, which changes nothing on the plan.
    image.invertPixels();
    auto dc = std::make_unique<CQtImageDC>(18, 18);
    dc->Image() = image;
    return dc;
}

QCursor MagnifierCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(QRect(2, 2, 16, 16));
    painter.drawLine(16, 16, 28, 28);
    painter.drawLine(6, 10, 14, 10);
    painter.drawLine(10, 6, 10, 14);
    // The hot spot (10, 10) is the centre of the lens, so the click lands where the cross in it
    // points.
    return QCursor(pixmap, 10, 10);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

CPluvixView::CPluvixView(CVessaDoc& document, QWidget* parent) : QAbstractScrollArea(parent), m_Document(document)
{
    setObjectName("CPluvixView");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Moves must arrive without a button held as well; Qt otherwise reports them only while one is
    // down.
    viewport()->setMouseTracking(true);
    // 0 from here until showEvent sets 1; the destructor leaves -1.
    g_PlanViewState = 0;

    // The program-wide state a new view starts from.
    ResetViewGlobals();
    g_ShowFloodMapping = 0;
    g_ScaleConfirmed = 0;
    g_ParallelRun = 0;
    g_CopiedElement = nullptr;
    g_ResultsAvailable = 0;
    g_OnGradeBlockageMode = 1;
    g_LargeCoordinates = 1;

    // The undo history of the plan's edits.
    m_pUndoHistory = std::make_unique<CUndoHistory>(g_ShapeList, this);

    m_DrawingCursor = QCursor(Qt::CrossCursor);
    m_MoveCursor = QCursor(Qt::SizeAllCursor);
    m_ZoomCursor = MagnifierCursor();
    MakeSymbols();
    // Read after the resets above, so that they do not overwrite what the settings file sets.
    ReadSettings();
    InstallViewKeys();
    // The access that was installed before is kept, and the destructor puts it back.
    m_PreviousAccess = InstallPlanViewAccess(this);
    // The printer of File / Print Diagram: the default one, in landscape.
    TakeDefaultPrinter();
}

CPluvixView::~CPluvixView()
{
    // The history lets go of what it owns while the view can still hear of it.
    if (m_pUndoHistory) m_pUndoHistory->Clear();
    m_pUndoHistory.reset();
    HideBalloon();
    // The override cursor is restored only while a session is held, because Qt keeps override
    // cursors on a stack and an extra restore would take off one that belongs to somebody else.
    if (m_UpdateSession) {
        // A check still waiting for the server is abandoned with the window.
        m_UpdateSession.reset();
        QGuiApplication::restoreOverrideCursor();
    }
    DeleteTableFrames();
    DeleteGraphWindows();
    // The box is deleted with its parent. The global pointer is cleared only when the box is this
    // view's own; another view's box stays known.
    if (g_ResultsStormCombo && g_ResultsStormCombo->parent() == this) g_ResultsStormCombo = nullptr;
    InstallPlanViewAccess(m_PreviousAccess);
    // Top-level menus are made without a parent and a menu bar does not own them, so they are
    // deleted here. Their submenus go with them as children.
    for (auto& [resource, menus] : m_MenuBars)
        for (QMenu* menu : menus) delete menu;
    // A view destroyed in the ordinary way removes its backup, so a backup offered at a later
    // start normally comes from a run that did not get this far.
    RemoveCrashBackup(CrashBackupPath(false));
    WriteSettings(0);
    g_PlanViewState = -1;
}

void CPluvixView::MakeSymbols()
{
    const QColor blue(0, 0, 160), green(0, 120, 0), brown(120, 70, 0), red(200, 0, 0);
    // Keys are the symbol's number times 8, which leaves eight places per symbol. Pits fill all
    // eight with their variants; the other symbols use the first.
    m_Symbols[static_cast<int>(PlanSymbol::Catchment) * 8] = MakeSymbol([&](QPainter& p) {
        p.setPen(green);
        p.setBrush(QBrush(green, Qt::BDiagPattern));
        p.drawRect(1, 1, 15, 15);
    });
    m_Symbols[static_cast<int>(PlanSymbol::Bridge) * 8] = MakeSymbol([&](QPainter& p) {
        p.setPen(QPen(brown, 2));
        p.drawLine(1, 5, 16, 5);
        p.drawLine(1, 12, 16, 12);
    });
    m_Symbols[static_cast<int>(PlanSymbol::Culvert) * 8] = MakeSymbol([&](QPainter& p) {
        p.setPen(QPen(brown, 2));
        p.drawRect(2, 4, 13, 9);
    });
    m_Symbols[static_cast<int>(PlanSymbol::DetentionBasin) * 8] = MakeSymbol([&](QPainter& p) {
        p.setPen(blue);
        p.setBrush(QBrush(QColor(150, 190, 255)));
        p.drawRect(1, 1, 15, 15);
        p.drawLine(4, 9, 13, 9);
    });
    m_Symbols[static_cast<int>(PlanSymbol::Headwall) * 8] = MakeSymbol([&](QPainter& p) {
        p.setPen(QPen(brown, 3));
        p.drawLine(3, 2, 3, 15);
        p.drawLine(3, 9, 15, 9);
    });
    // The eight pit symbols: complete or not, with or without an inlet, on grade or in a sag.
    for (int variant = 0; variant < 8; ++variant) {
        // The variant is read as three bits: the lowest picks red over blue, the next adds the
        // hatching and the highest adds the line near the bottom. Variant 5 is therefore red, not
        // hatched, with the line. The lambda runs inside MakeSymbol, so capturing the loop
        // variable by reference is sound.
        m_Symbols[static_cast<int>(PlanSymbol::Pit) * 8 + variant] = MakeSymbol([&](QPainter& p) {
            const QColor colour = variant % 2 ? red : blue;
            p.setPen(QPen(colour, 1));
            if (variant / 2 % 2) p.setBrush(QBrush(colour, Qt::Dense5Pattern));
            p.drawRect(2, 2, 13, 13);
            if (variant / 4) p.drawLine(4, 13, 13, 13);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// The plan-view access of the elements

std::unique_ptr<CDC> CPluvixView::CreateViewDC(CPluvixView*)
{
    // One pixel is enough, as this context is not the plan's buffer and nothing drawn on it
    // reaches the window. Its origin is set to the scroll position, so it converts coordinates as
    // the plan does.
    auto dc = std::make_unique<CQtImageDC>(1, 1);
    const CPoint scroll = GetScrollPosition();
    dc->SetWindowOrg(scroll.x, scroll.y);
    return dc;
}

CDC* CPluvixView::GetSymbolDC(CPluvixView*, PlanSymbol symbol, int variant)
{
    // A pit variant outside 0 to 7 is clamped, so it cannot reach the key of a neighbouring
    // symbol. Variants of other symbols are ignored.
    const int key = static_cast<int>(symbol) * 8 + (symbol == PlanSymbol::Pit ? std::clamp(variant, 0, 7) : 0);
    auto found = m_Symbols.find(key);
    // Null when no symbol was made for the key.
    return found == m_Symbols.end() ? nullptr : found->second.get();
}

CRect CPluvixView::GetVisibleRect(CPluvixView*)
{
    // The index sheet shows the whole drawing, so the scroll position plays no part.
    if (m_bIndexSheet) return CRect(0, 0, m_Document.m_DrawingSize.cx, m_Document.m_DrawingSize.cy);
    CRect rect = GetClientRect();
    const CPoint scroll = GetScrollPosition();
    rect.OffsetRect(scroll.x, scroll.y);
    return rect;
}

// The selection shows its grips while its selected flag is set (a dragged element has them erased).
cadshape* CPluvixView::GetSelectedElement(CPluvixView*) { return m_pSelected && m_pSelected->m_Selected ? m_pSelected : nullptr; }
CVessaDoc* CPluvixView::GetDocument(CPluvixView*) { return &m_Document; }
CRect CPluvixView::GetBlockRect(CPluvixView*) { return m_BlockRect; }
void CPluvixView::SetBlockRect(CPluvixView*, const CRect& rect) { m_BlockRect = rect; }
void CPluvixView::DiscardUndoHistory(CPluvixView*)
{
    // Steps from index 0 on are dropped, which is the entire history.
    if (m_pUndoHistory) m_pUndoHistory->DiscardFrom(0);
}

CUndoHistory* CPluvixView::GetUndoHistory(CPluvixView*) { return m_pUndoHistory.get(); }

// Clears the view's own pointers to the element, so that later mouse moves, commands and balloons
// do not use it. It is harmless for an element the view does not hold, and for null.
void CPluvixView::ForgetElement(CPluvixView*, cadshape* element)
{
    if (!element) return;
    if (m_pSelected == element) m_pSelected = nullptr;
    if (m_pPicked == element) {
        // The grabbed vertex goes with the picked element, as it is a point of that element being
        // dragged.
        m_pPicked = nullptr;
        m_pGrabbedVertex = nullptr;
    }
    if (m_pBalloonElement == element) HideBalloon();
    while (POSITION pos = m_AreaSelection.Find(element)) m_AreaSelection.RemoveAt(pos);
    // The route nodes are cast to the base class so that the two pointers compare as the same kind
    // of object.
    if (static_cast<cadshape*>(g_RouteTopNode) == element) g_RouteTopNode = nullptr;
    if (static_cast<cadshape*>(g_RouteBottomNode) == element) g_RouteBottomNode = nullptr;
}

void CPluvixView::DiscardResults(CPluvixView*) { ClearResults(); }

// A project was read: its elements have derived their flags, the view's follow.
void CPluvixView::RefreshDataCompleteFlags(CPluvixView*) { UpdateDataCompleteFlags(0); }

void CPluvixView::RedrawPlan(CPluvixView*)
{
    // The in-view flags are brought up to date first, because DrawPlan relies on them.
    UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::ScrollPlanTo(CPluvixView*, CPoint position)
{
    // The ranges come first: a scroll bar cuts a value off at its present range, so a position
    // beyond the old drawing size would otherwise be lost.
    SetScrollSizes(m_Document.m_DrawingSize);
    ScrollToPosition(CPoint(std::max(0, position.x), std::max(0, position.y)));
}

// ---------------------------------------------------------------------------------------------
// Initial update

bool CPluvixView::IsRationalDefault() const { return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4; }

// Runs for each project shown. Fonts and the start-up check belong to the first run alone, the
// modes and selections are reset every time, and the visible parts are refreshed at the end when
// the project's data is settled.
void CPluvixView::OnInitialUpdate()
{
    g_ScaleConfirmed = 0;
    if (m_bFirstUpdate) {
        const int dotsPerInch = QGuiApplication::primaryScreen() ? static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY()) : 96;
        // The size is given in tenths of a point: 12 points for large labels, or 9 on a screen of
        // 140 dots per inch or more, and 7 points for normal ones.
        g_LargeLabelFont.CreatePointFont(dotsPerInch > 139 ? 90 : 120, "MS Shell Dlg");
        g_LabelFont.CreatePointFont(70, "MS Shell Dlg");
        // The start-up check once the interval has passed: silent unless there is news.
        if (static_cast<std::int64_t>(std::time(nullptr)) - g_LastUpdateCheck >
            static_cast<std::int64_t>(g_UpdateCheckInterval) * 86400) {
            m_bReportUpToDate = m_bReportConnectFailure = 0;
            OnCheckForUpdates();
            m_bReportUpToDate = m_bReportConnectFailure = 1;
        }
    }
    // In rich text \cf2 switches to colour 2 of the colour table; a log without it opens no report
    // here.
    if (g_RunLog.find("\\cf2") != std::string::npos)
        ShowRichReportDialog(g_RunLog, g_RunLog2, std::string());
    // Remembered in a local because the flag is cleared on the next line and the crash backup
    // further down still asks for it.
    const bool firstUpdate = m_bFirstUpdate != 0;
    m_bFirstUpdate = 0;
    m_Document.m_MapInfoHeader = kDefaultMifHeader;
    g_FloodMappingAvailable = 1;
    m_pUndoHistory->Clear();
    if (!m_bMemDcMade) m_bMemDcMade = 1;
    m_bZoomFactorMode = 0;
    // A size of zero both ways marks a drawing that has none yet. It gets twice the window's right
    // and bottom edge and at least 1280 by 960: a right edge of 999 and a bottom edge of 599 give
    // 1998 by 1198.
    if (m_Document.m_DrawingSize.cx == 0 && m_Document.m_DrawingSize.cy == 0) {
        const QRect window = geometry();
        m_Document.m_DrawingSize = CSize(2 * std::max(window.right(), 640), 2 * std::max(window.bottom(), 480));
    }
    SetScrollSizes(m_Document.m_DrawingSize);
    ScrollToPosition(CPoint(0, 0));
    // The tools, picks and modes of the project shown before are dropped from here on, since their
    // pointers and states belong to it. Mouse mode 1 is the one the view goes back to after a zoom
    // or a pan.
    m_DrawKind = 0;
    m_LinkTool = m_NodeTool = 0;
    m_bIndexSheet = m_bOnLabel = 0;
    m_PressPoint = m_CurrentPoint = CPoint(0, 0);
    m_pPicked = nullptr;
    g_MouseMode = 1;
    g_DrawingZoom = 2.0;
    m_pSelected = nullptr;
    m_ZoomWindowState = m_PanState = 0;
    m_AreaSelectState = 0;
    m_AreaSelection.RemoveAll();
    m_pGrabbedVertex = nullptr;
    g_RouteTopNode = g_RouteBottomNode = nullptr;
    HideBalloon();

    // A new project starts from the standard storms. A project read from a file keeps what the file
    // holds, even when its network is empty.
    if (g_ShapeList && g_ShapeList->CountElements() == 0 && g_StormList.GetCount() <= 1 && m_Document.GetPathName().empty())
        LoadStandardStorms();

    // The backup is offered during the first update only, and only if the offer flag is set; the
    // flag is cleared below whatever the answer was.
    if (firstUpdate && m_bOfferCrashBackup) {
        if (OfferCrashBackupRecovery(m_Document, CrashBackupPath(false))) {
            // The recovered project brings its own drawing size, so the ranges set above no longer
            // fit.
            SetScrollSizes(m_Document.m_DrawingSize);
            OnIndexSheet();
        }
    }
    // Chosen after the storms are loaded or a backup is recovered, as both can change the default
    // model that decides the bar.
    ChooseFrameMenu();
    m_bOfferCrashBackup = 0;
    UpdateVisibility();
    // A project read with its results offers its storms and says which results the plan shows.
    FillResultsStormBoxFromRun();
    // Emptied first, so the caption of the previous project cannot stay if there is nothing to
    // write.
    if (m_ResultsCaption) m_ResultsCaption->clear();
    DrawResultsCaption();
    InvalidatePlan();
    UpdateCommands();
}

// Reads the storms file as if it were a project, then removes its elements and puts the drawing
// size back, so that what remains of it is the storms and the data bases. A failed read leaves
// through the early returns.
void CPluvixView::LoadStandardStorms()
{
    const std::string path = JoinPath(g_ProgramFolder.empty() ? ProgramFolder() : g_ProgramFolder, "StandardStorms.pvx");
    if (!CanOpenForReading(path)) return;  // a missing file is skipped silently
    // Both are saved before the read, which works on the document itself.
    const CSize drawingSize = m_Document.m_DrawingSize;
    const std::string pathName = m_Document.GetPathName();
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || !m_Document.ReadProjectBytes(std::move(bytes), path)) return;
    // The map placement goes back to scale 1 with no offset, whatever the storms file held.
    g_MapScale = 1.0;
    g_MapOffset = 0.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
    // The user's default pipe data base is loaded over the one from the storms file, if a path is
    // set and the file can be opened.
    if (!g_DefaultDataBasePath.empty() && CanOpenForReading(g_DefaultDataBasePath)) {
        try {
            g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath);
        } catch (const CArchiveException&) {
            // A damaged default data base was reported when the new project was made; the data bases
            // of the standard storms file stay.
        }
    }
    g_ShapeList->DeleteAll(&m_Document);
    m_Document.m_DrawingSize = drawingSize;
    // The storms came from the program's own file: the project stays the unnamed new one.
    if (pathName.empty()) m_Document.ClearPathName();
    // Comes last, because the steps above changed the document while the user has not edited
    // anything.
    m_Document.SetModifiedFlag(false);
}

// ---------------------------------------------------------------------------------------------
// Menus, tool bar and command enabling

void CPluvixView::AttachToFrame(CMainFrame* frame)
{
    // Must run before the menus are used: ChooseFrameMenu and UpdateCommands do nothing without a
    // frame. It builds the menus of the three bars once, ties the command ids to handlers and then
    // puts the fitting bar on the frame.
    m_Frame = frame;
    for (int resource : {kMainMenuResource, kRationalMenuResource, kEnsembleMenuResource}) {
        std::vector<QMenu*> menus;
        // Maps a menu path to the menu made for it. There is a new map for each bar, so the bars
        // have separate menu objects even where their texts agree.
        std::map<QString, QMenu*> byPath;
        for (const MenuEntry& entry : MenuResource(resource)) {
            const QStringList parts = QString::fromUtf8(entry.path).split('|');
            QString path;
            QMenu* menu = nullptr;
            // Walks through the parts except the last, which is the command's own text. For
            // "&File|&Import|Import &DXF file..." it finds or makes "|&File", then
            // "|&File|&Import", and the action goes into the latter.
            for (int i = 0; i + 1 < parts.size(); ++i) {
                const QString parentPath = path;
                path += "|" + parts[i];
                auto found = byPath.find(path);
                if (found != byPath.end()) {
                    menu = found->second;
                    continue;
                }
                // A top-level menu has no parent and is deleted by the view's destructor; a
                // submenu belongs to the menu above it.
                QMenu* created = new QMenu(parts[i], i == 0 ? static_cast<QWidget*>(nullptr) : byPath[parentPath]);
                created->setObjectName(parts[i]);
                if (i == 0) {
                    menus.push_back(created);
                    // Texts, ticks and enabling are refreshed as a menu opens, so a state that
                    // changed without a call to UpdateCommands still shows correctly.
                    connect(created, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
                } else {
                    byPath[parentPath]->addMenu(created);
                }
                byPath[path] = created;
                menu = created;
            }
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            if (entry.id == kIdFileMruFile1) {
                // One row of the table stands for the whole list: the ids run on from
                // kIdFileMruFile1.
                for (int i = 0; i < CMainFrame::kRecentFileCount; ++i) menu->addAction(frame->FindCommand(kIdFileMruFile1 + i));
                continue;
            }
            QAction* action = frame->FindOrAddCommand(entry.id, QString::fromUtf8(parts.back().toUtf8()));
            menu->addAction(action);
        }
        m_MenuBars[resource] = menus;
    }
    // The commands of the view.
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdZoomFactor, [this] { OnZoomFactor(); }},          {kIdZoomWindow, [this] { OnZoomWindow(); }},
        {kIdZoomExtents, [this] { OnZoomExtents(); }},        {kIdTrimDrawingEdges, [this] { TrimDrawingEdges(); }},
        {kIdPan, [this] { OnPan(); }},                        {kIdIndexSheet, [this] { OnIndexSheet(); }},
        {kIdCropDrawingArea, [this] { OnCropDrawingArea(); }}, {kIdExtendDrawingArea, [this] { OnExtendDrawingArea(); }},
        {kIdLargeText, [this] { OnLargeText(); }},            {kIdShowCatchments, [this] { OnShowCatchments(); }},
        {kIdFloodMapping, [this] { OnFloodMapping(); }},      {kIdPropertyBalloons, [this] { OnPropertyBalloons(); }},
        {kIdEscape, [this] { OnEscape(); }},
        // Run / Design: pits and pipes in two passes of minor and major storms.
        {kIdDesign, [this] { OnDesign(); }},
        {kIdUndo, [this] { OnUndo(); }},                      {kIdRedo, [this] { OnRedo(); }},
        {kIdRainfallData, [this] { OnRainfallCommand(RunRainfallDataCommand()); }},
        {kIdSelectMajorMinorStorms, [this] { OnSelectMajorMinorStorms(); }},
        {kIdSelectMajorStorms, [this] { OnSelectMajorStorms(); }},
        {kIdSelectMinorStorms, [this] { OnSelectMinorStorms(); }},
        // The Draw menu: each command arms the tool of its element kind.
        {kIdDrawNode, [this] { OnDrawCommand(kKindNode); }},
        {kIdDrawPipe, [this] { OnDrawCommand(kKindPipe); }},
        {kIdDrawPrismaticChannel, [this] { OnDrawCommand(kKindChannel); }},
        {kIdDrawIrregularChannel, [this] { OnDrawCommand(kKindIrregularChannel); }},
        {kIdDrawOverflowRoute, [this] { OnDrawCommand(kKindOverflowRoute); }},
        {kIdDrawBridge, [this] { OnDrawCommand(kKindBridge); }},
        {kIdDrawPit, [this] { OnDrawCommand(kKindPit); }},
        {kIdDrawBasin, [this] { OnDrawCommand(kKindDetentionBasin); }},
        {kIdDrawCatchment, [this] { OnDrawCommand(kKindCatchment); }},
        {kIdDrawMultiChannel, [this] { OnDrawCommand(kKindMultiChannel); }},
        {kIdDrawStream, [this] { OnDrawCommand(kKindStream); }},
        {kIdDrawHeadwall, [this] { OnDrawCommand(kKindHeadwall); }},
        {kIdDrawPump, [this] { OnDrawCommand(kKindPump); }},
        {kIdDrawOrifice, [this] { OnDrawCommand(kKindOrifice); }},
        {kIdDrawWeir, [this] { OnDrawCommand(kKindWeir); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        // The action calls RunCommand and not the handler itself, so the command's state is
        // checked again at the moment it is triggered.
        frame->ConnectCommand(id, [this, id] { RunCommand(id); });
    }
    ConnectElementCommands();
    ConnectResultCommands();
    ConnectDataBaseCommands();
    ConnectPrintCommands();
    ConnectReportCommands();
    ConnectUpdateCommands();
    ConnectRunCommands();
    // Last, because it needs the menus of the bars to be built.
    ChooseFrameMenu();
}

void CPluvixView::OnRainfallCommand(const RainfallCommandResult& result)
{
    if (result.modified) m_Document.SetModifiedFlag(true);
    // Results are dropped when the command says so; the menu is chosen anew in either case,
    // because ensemble mode may have been switched.
    if (result.discardResults) ClearResults();
    ChooseFrameMenu();
}

void CPluvixView::OnDesign()
{
    CRunDriver driver(&m_Document);
    driver.OnDocumentRunDesign();
    // Marked as modified only if the design really started; the plan is redrawn in both cases.
    if (driver.m_DesignStarted) m_Document.SetModifiedFlag(true);
    InvalidatePlan();
}

void CPluvixView::ChooseFrameMenu()
{
    if (!m_Frame) return;
    // A Rational default model wins over ensemble mode, so with both set the Rational bar is
    // shown.
    const int resource = IsRationalDefault() ? kRationalMenuResource : g_EnsembleMode ? kEnsembleMenuResource : kMainMenuResource;
    // Revising pit losses by the Mills equation is not offered in any of the menus.
    for (auto& [id, menus] : m_MenuBars)
        for (QMenu* menu : menus)
            for (QAction* action : menu->actions())
                if (action->property("commandId").toInt() == kIdReviseLossesMills) menu->removeAction(action);
    // The bar is rebuilt only when another one is needed. Clearing it takes the menus off without
    // deleting them, so they can be put back at a later change.
    if (resource != m_CurrentMenu) {
        QMenuBar* bar = m_Frame->menuBar();
        bar->clear();
        for (QMenu* menu : m_MenuBars[resource]) bar->addMenu(menu);
        m_CurrentMenu = resource;
    }
    UpdateRunMenu();
}

// Returns false when the id has no handler here or the command is disabled at present, and true
// once the handler has run. The commands are refreshed afterwards, as the handler may have changed
// what they depend on.
bool CPluvixView::RunCommand(int id)
{
    auto found = m_Handlers.find(id);
    if (found == m_Handlers.end()) return false;
    if (!GetCommandState(id).enabled) return false;
    found->second();
    UpdateCommands();
    return true;
}

CommandState CPluvixView::GetCommandState(int id) const
{
    CommandState state;
    // Worked out first but applied at the very end, so that it overrides whatever the rules in
    // between allow.
    const bool built = (m_Frame && m_Frame->IsCommandBuilt(id)) || m_Handlers.count(id) != 0;
    const bool rational = IsRationalDefault();
    switch (id) {
    case kIdAnalyseMajorBasic:
        state.enabled = m_AllDataComplete;
        // Under a Rational default model the text stays empty, which UpdateCommands reads as "keep
        // the present one".
        if (g_DefaultHydrologicalModel && !rational) state.text = "Ana&lyse major storms (basic hydraulic model)";
        break;
    case kIdAnalyseMinorBasic:
        state.enabled = m_AllDataComplete;
        if (g_DefaultHydrologicalModel && !rational) state.text = "Anal&yse minor storms (basic hydraulic model)";
        break;
    case kIdAnalyseMajorLite:
    case kIdAnalyseMinorLite:
    case kIdAnalyseMajorFull:
    case kIdAnalyseMinorFull:
        state.enabled = m_AllDataComplete;
        break;
    case kIdDesign: {
        bool hasPipe = false;
        // The search stops at the first pipe, since one is enough to allow a design.
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e && !hasPipe; e = e->m_Next) hasPipe = e->m_Kind == kKindPipe;
        // Complete pit design data is demanded only when g_PitDataFormat is above 0.
        state.enabled = hasPipe && (g_PitDataFormat <= 0 || m_PitDesignDataComplete);
        break;
    }
    case kIdSelectMajorStorms:
    case kIdSelectMinorStorms:
        state.enabled = g_DefaultHydrologicalModel && !rational;
        break;
    case kIdDrawStream:
        state.enabled = !rational;
        break;
    case kIdCopyCheckHgl:
        // Needs results, and those of the Lite model.
        state.enabled = g_ResultsAvailable && g_LiteHydraulics;
        break;
    case kIdDeleteShape:
        state.enabled = m_pSelected != nullptr;
        break;
    case kIdSensitivityTesting:
        state.enabled = m_AllDataComplete;
        break;
    case kIdFindIncomplete:
        state.enabled = !m_AllDataComplete;
        break;
    case kIdImportDxf:
        // With elements already on the plan the same command offers a background instead of a file
        // to start from.
        state.text = g_ShapeList && g_ShapeList->CountElements() > 0 ? "Import &DXF background..." : "Import &DXF file...";
        break;
    case kIdLastRunReport:
    case kIdAnimation:
        state.enabled = g_ResultsAvailable != 0;
        break;
    case kIdFloodMapping:
        // Offered only for results of the unsteady model that are not Lite ones, the same
        // condition under which DrawPlan can show the flooded areas.
        state.enabled = g_ResultsAvailable && g_UnsteadyHydraulics && !g_LiteHydraulics;
        state.checkable = true;
        state.checked = g_ShowFloodMapping != 0;
        break;
    case kIdPropertyBalloons:
        state.checkable = true;
        state.checked = g_PropertyBalloons != 0;
        break;
    case kIdShowCatchments:
        state.checkable = true;
        state.checked = g_ShowCatchments != 0;
        break;
    case kIdLargeText:
        state.checkable = true;
        state.checked = g_LargeText != 0;
        break;
    case kIdUndo: {
        static const char* const kUndoTexts[] = {"&Undo", "&Undo Edit Data", "&Undo Draw", "&Undo Delete", "&Undo Move",
                                                 "&Undo Zoom"};
        const CUndoHistory& history = *m_pUndoHistory;
        state.enabled = history.CanUndo();
        const int current = history.m_Current;
        // The index is checked against the history's bounds, and a kind outside 1 to 5 falls back
        // to the plain "&Undo". A kind of 4, for example, reads "&Undo Move".
        const int kind = current >= 0 && current < CUndoHistory::kStepCount ? history.m_Kind[current] : 0;
        state.text = kind >= 1 && kind <= 5 ? kUndoTexts[kind] : kUndoTexts[0];
        break;
    }
    case kIdRedo: {
        // The step below the current index: a draw undone reads as a delete step, and the other way
        // round, so the texts name the edit the user made.
        const CUndoHistory& history = *m_pUndoHistory;
        const int current = history.m_Current;
        state.text = "&Redo";
        // At index 0 there is no step below to redo. An index equal to kStepCount is still
        // allowed, as the step read is the one before it.
        if (current <= 0 || current > CUndoHistory::kStepCount) {
            state.enabled = false;
            break;
        }
        state.enabled = true;
        switch (history.m_Kind[current - 1]) {
        case CUndoHistory::kEditData: state.text = "&Redo Edit Data"; break;
        case CUndoHistory::kDraw: state.text = "&Redo Delete"; break;
        case CUndoHistory::kDelete: state.text = "&Redo Draw"; break;
        case CUndoHistory::kMove: state.text = "&Redo Move"; break;
        // A zoom that was undone cannot be redone, so the command is disabled although a step is
        // there.
        case CUndoHistory::kZoom: state.enabled = false; break;
        default: break;
        }
        break;
    }
    default: {
        // The commands whose rule the document keeps.
        const CVessaDoc::CommandRule rule = m_Document.GetCommandRule(id);
        if (rule.handled) {
            state.enabled = rule.enabled;
            state.checkable = rule.checkable;
            state.checked = rule.checked;
        }
        break;
    }
    }
    // A command whose part of the program is not there yet stays disabled.
    if (!built) state.enabled = false;
    return state;
}

void CPluvixView::UpdateCommands()
{
    if (!m_Frame) return;
    for (QAction* action : m_Frame->Commands()) {
        const int id = action->property("commandId").toInt();
        // Actions without an id and the recent-file entries keep the state they have.
        if (id == 0 || (id >= kIdFileMruFile1 && id < kIdFileMruFile1 + CMainFrame::kRecentFileCount)) continue;
        const CommandState state = GetCommandState(id);
        action->setEnabled(state.enabled);
        // Comes before setChecked, because Qt does not tick an action that is not checkable.
        action->setCheckable(state.checkable);
        if (state.checkable) action->setChecked(state.checked);
        if (!state.text.isEmpty()) action->setText(state.text);
    }
}

void CPluvixView::OnActivateView()
{
    if (!g_ToolBar || !m_Frame) return;
    // The view's buttons; 0 is a separator.
    static const int kButtons[32] = {kIdFileClose, kIdFileOpen, kIdFileSave, 0, kIdFilePrint, 0, kIdUndo, kIdRedo, 0,
                                     kIdDrawNode, kIdDrawBridge, kIdDrawHeadwall, kIdDrawBasin, kIdDrawPit, 0, 0,
                                     kIdDrawPipe, kIdDrawPrismaticChannel, kIdDrawIrregularChannel, kIdDrawMultiChannel,
                                     kIdDrawOverflowRoute, kIdDrawStream, kIdDrawPump, kIdDrawWeir, kIdDrawOrifice, 0, 0,
                                     kIdDrawCatchment, 0, 0, kIdZoomFactor, kIdPan};
    // The tool bar is shared, so it is emptied and filled with this view's buttons on each
    // activation.
    g_ToolBar->clear();
    for (int id : kButtons) {
        if (id == 0) {
            // The id 0 keeps separators out of the loop in UpdateCommands should they be met
            // there.
            g_ToolBar->addSeparator()->setProperty("commandId", 0);
            continue;
        }
        QAction* action = m_Frame->FindCommand(id);
        // An icon is set once and stays with the action, so later activations do not make it
        // again.
        if (action->icon().isNull()) action->setIcon(CMainFrame::ToolIcon(id));
        g_ToolBar->addAction(action);
    }
    g_ToolBar->update();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CPluvixView::InvalidatePlan()
{
    // Only marks the buffer and asks for a paint, so several changes in a row cost one redraw.
    m_BufferValid = false;
    viewport()->update();
}

void CPluvixView::DrawPlan(CQtImageDC& dc)
{
    // Uses image coordinates, so the mapping must still be plain here; RenderPlan resets it before
    // the call. The layers then go on from the bottom up: flooded areas, background, elements,
    // rubber band.
    dc.FillSolidRect(CRect(0, 0, dc.Image().width(), dc.Image().height()), RGB(255, 255, 255));
    if (!g_ShapeList) return;
    if (m_bIndexSheet) {
        // The whole drawing scaled to the window.
        dc.SetMapMode(MM_ANISOTROPIC);
        // The directions are scaled separately: a drawing of 2000 by 1500 in a window of 1000 by
        // 750 shows at half size. The lower limit of 1 keeps an extent from being zero.
        dc.SetWindowExt(std::max(1, m_Document.m_DrawingSize.cx), std::max(1, m_Document.m_DrawingSize.cy));
        dc.SetViewportExt(std::max(1, viewport()->width()), std::max(1, viewport()->height()));
    } else {
        dc.SetMapMode(MM_TEXT);
        const CPoint scroll = GetScrollPosition();
        dc.SetWindowOrg(scroll.x, scroll.y);
    }
    // A pending change of pipe sizes is worked in before anything is drawn, then the flag is
    // cleared so that it happens once.
    if (g_PipeSizesChanged) {
        g_ShapeList->RefreshPipeSizes();
        g_PipeSizesChanged = 0;
    }
    // The flooded areas of the full unsteady model's results lie under everything else.
    if (g_ShowFloodMapping && !g_LiteHydraulics) g_ShapeList->DrawResultsOverlay(&dc, this);
    if (g_ShowBackground)
        for (CBkgShape* shape : g_BackgroundShapes) shape->Draw(&dc);
    // R2_NOT inverts what lies beneath, so drawing the same line again takes it away. The second
    // calls for the picked element below count on this to erase what DrawAll has just drawn.
    dc.SetROP2(R2_NOT);
    g_PrintScale = g_LargeText ? 1.5 : 1.0;
    g_ShapeList->DrawAll(&dc, this, m_bIndexSheet);
    // A link being drawn shows as its rubber band, as the mouse has been drawing it: a route's
    // polyline so far and the line from its last point, any other link only the line; its label
    // comes when it is finished.
    if (m_LinkTool == 2 && m_pPicked && m_pPicked->m_InView && !m_bIndexSheet) {
        m_pPicked->DrawLabel(&dc, 0);
        if (m_pPicked->m_Kind != kKindOverflowRoute) m_pPicked->Draw(this, &dc);
        DrawRubberBand(dc);
    }
    // An element being moved has its label erased until it is put down.
    if (g_MouseMode == 2 && m_pPicked && !m_bOnLabel && m_pPicked->m_InView && !m_bIndexSheet) m_pPicked->DrawLabel(&dc, 0);
    if (m_bIndexSheet) {
        CPen pen(PS_DOT, 0, RGB(0, 0, 0));
        CPen* oldPen = static_cast<CPen*>(dc.SelectObject(&pen));
        dc.SelectStockObject(HOLLOW_BRUSH);
        // A black pen in this mode also inverts what is beneath, so the box stands out on the plan
        // and a second drawing removes it.
        dc.SetROP2(R2_NOTXORPEN);
        dc.Rectangle(m_IndexBox);
        // The old pen goes back in before the local one is destroyed at the end of the block.
        dc.SelectObject(oldPen);
    }
}

const QImage& CPluvixView::RenderPlan()
{
    // At least one pixel each way, so a window without a size still gets a valid buffer.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (!m_MemDc || m_MemDc->Image().size() != size) {
        m_MemDc = std::make_unique<CQtImageDC>(size.width(), size.height());
        m_BufferValid = false;
    }
    if (!m_BufferValid) {
        // PlanDC may have left the buffer's origin at the scroll position, which would shift the
        // white fill in DrawPlan.
        m_MemDc->SetMapMode(MM_TEXT);
        m_MemDc->SetWindowOrg(0, 0);
        DrawPlan(*m_MemDc);
        m_BufferValid = true;
        // Called only after a redraw, so an ordinary repaint from the buffer does not touch the
        // boxes or the status text.
        ShowWhichResults();
    }
    return m_MemDc->Image();
}

void CPluvixView::ShowWhichResults()
{
    // The storm box or the caption box at the top left, never both: the box chooses one storm's
    // results of a run of individual storms, the caption names the results of ensemble statistics.
    const bool results = g_ResultsAvailable && !m_bIndexSheet;
    // The caption is meant for ensemble statistics; an ensemble run with another selection mode
    // gets the storm box.
    const bool ensembleStatistics = g_EnsembleMode && g_StormSelectionMode == 0;
    const bool showCaption = results && !IsRationalDefault() && ensembleStatistics && m_ResultsCaption &&
                             !m_ResultsCaption->text().isEmpty();
    const bool showBox = results && !IsRationalDefault() && !ensembleStatistics && g_ResultsStormCombo &&
                         g_ResultsStormCombo->count() > 0;
    if (m_ResultsCaption) {
        if (showCaption) m_ResultsCaption->move(0, 0);
        m_ResultsCaption->setVisible(showCaption);
    }
    if (g_ResultsStormCombo) {
        if (showBox) g_ResultsStormCombo->move(0, 0);
        g_ResultsStormCombo->setVisible(showBox);
    }

    // The status text that goes with what the plan shows; the modes that ask for a click keep theirs.
    if (g_MouseMode == 3) {
        ShowStatus("Please left click on the TOP node of the DXF long section route.");
        return;
    }
    // The index sheet and the two zoom modes have already shown their own instruction, and a
    // redraw must not replace it.
    if (m_bIndexSheet || m_bZoomFactorMode || m_ZoomWindowState) return;
    if (!g_ResultsAvailable)
        ShowStatus(kIdleStatus);
    else if (g_SensitivityRun)
        ShowStatus("Results of Sensitivity Analysis");
    else if (IsRationalDefault())
        ShowStatus("Results of Analysis");
    else if (g_UnsteadyHydraulics && g_LiteHydraulics)
        ShowStatus(g_RunStormSet == 1 ? "Results of Lite Hydraulic Analysis for major storms"
                                      : "Results of Lite Hydraulic Analysis for minor storms");
    else if (!g_UnsteadyHydraulics)
        ShowStatus("Results of Basic Hydraulic Analysis (superseded)");
}

// Renders first, so that the buffer is current, then sets the origin so that callers can draw on
// it in plan coordinates. The reference is good until the view is resized, when RenderPlan makes a
// new buffer.
CQtImageDC& CPluvixView::PlanDC()
{
    RenderPlan();
    m_MemDc->SetMapMode(MM_TEXT);
    const CPoint scroll = GetScrollPosition();
    m_MemDc->SetWindowOrg(scroll.x, scroll.y);
    return *m_MemDc;
}

void CPluvixView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // During a parallel run the plan is not drawn.
    if (g_ParallelRun) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // Only the exposed part is copied. The buffer has the viewport's size, so source and target
    // rectangles are the same.
    painter.drawImage(event->rect(), RenderPlan(), event->rect());
    if ((m_ZoomWindowState == 2 || m_AreaSelectState == 2) && !m_BandRect.IsRectEmpty()) {
        // Exclusive-or with white inverts the pixels, so the band shows on every colour. It is
        // drawn on the window and not in the buffer, so the next paint removes it by itself. Qt's
        // outline covers one pixel more than the given width, hence the -1.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(Qt::white);
        painter.drawRect(QRect(m_BandRect.left, m_BandRect.top, m_BandRect.Width() - 1, m_BandRect.Height() - 1));
    }
}

void CPluvixView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the window's size and are worked out again from the total kept
    // in m_ScrollTotal.
    if (m_ScrollSizesSet) SetScrollSizes(m_ScrollTotal);
    UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    g_PlanViewState = 1;
}

bool CPluvixView::viewportEvent(QEvent* event)
{
    // Nothing is erased: every paint covers its area from the back buffer.
    return QAbstractScrollArea::viewportEvent(event);
}

void CPluvixView::ShowStatus(const std::string& text) { ProgressService().SetStatusText(text); }

void CPluvixView::ShowIdleStatus()
{
    // While results are held, the text that names them stays.
    if (!g_ResultsAvailable) ShowStatus(kIdleStatus);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

CRect CPluvixView::GetClientRect() const { return CRect(0, 0, viewport()->width(), viewport()->height()); }

CPoint CPluvixView::GetScrollPosition() const { return CPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()); }

void CPluvixView::SetScrollSizes(CSize total)
{
    m_ScrollTotal = total;
    m_ScrollSizesSet = true;
    // A changed range can move a scroll bar's value and so call scrollContentsBy. The flag tells
    // it that the user did not scroll, and the undo history survives.
    m_SettingScroll = true;
    const QSize client = viewport()->size();
    // The range is the part of the drawing that does not fit: 2000 in a window of 800 gives 0 to
    // 1200, and a single step of 20. A drawing smaller than the window gives 0 and cannot be
    // scrolled.
    horizontalScrollBar()->setRange(0, std::max(0, total.cx - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, total.cy - client.height()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, total.cx / 100));
    verticalScrollBar()->setSingleStep(std::max(1, total.cy / 100));
    m_SettingScroll = false;
    InvalidatePlan();
}

void CPluvixView::ScrollToPosition(CPoint position)
{
    // Guards the undo history in the same way as in SetScrollSizes. The scroll bars also cut the
    // position off at their upper end.
    m_SettingScroll = true;
    horizontalScrollBar()->setValue(std::max(0, position.x));
    verticalScrollBar()->setValue(std::max(0, position.y));
    m_SettingScroll = false;
    InvalidatePlan();
}

void CPluvixView::scrollContentsBy(int, int)
{
    // Scrolling with the scroll bars discards the undo history (the recorded scroll positions go
    // stale); the plan follows.
    if (!m_SettingScroll) m_pUndoHistory->DiscardFrom(0);
    // Which elements are in view depends on the scroll position, so the flags are renewed on each
    // scroll.
    UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::UpdateVisibility()
{
    if (g_ShapeList) g_ShapeList->UpdateVisibility(this);
}

CPoint CPluvixView::ClientToLogical(QPoint client) const
{
    const CPoint scroll = GetScrollPosition();
    return CPoint(client.x() + scroll.x, client.y() + scroll.y);
}

// ---------------------------------------------------------------------------------------------
// Zoom

void CPluvixView::AfterZoom(double appliedFactor, CPoint point)
{
    const CRect client = GetClientRect();
    // Read before SetScrollSizes, which may push the scroll bars to other values; the undo step
    // needs the position the user came from.
    const CPoint scrollBefore = GetScrollPosition();
    SetScrollSizes(m_Document.m_DrawingSize);
    // The clicked point is carried to its place in the zoomed drawing and then centred. Point
    // (600, 400) with factor 2 becomes (1200, 800), and a window of 800 by 600 scrolls to (800,
    // 500).
    const int x = static_cast<int>(point.x * appliedFactor);
    const int y = static_cast<int>(point.y * appliedFactor);
    ScrollToPosition(CPoint(std::max(0, x - client.Width() / 2), std::max(0, y - client.Height() / 2)));
    RecordZoomStep(appliedFactor, scrollBefore, CPoint(x, y));
    UpdateVisibility();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
}

void CPluvixView::RecordZoomStep(double appliedFactor, CPoint scrollBefore, CPoint point)
{
    // A zoom concerns the whole drawing, so the step names no element. It keeps the factor, the
    // old scroll position and the target point, with negative targets raised to 0.
    m_pUndoHistory->RecordStep(nullptr, CUndoHistory::kZoom, appliedFactor, scrollBefore.x, scrollBefore.y,
                               std::max(0, point.x), std::max(0, point.y));
}

void CPluvixView::OnZoomFactor()
{
    ShowStatus("Move the cursor over the area of interest, and left click");
    SetCursorShape(m_ZoomCursor);
    // From now on a click is meant to choose the centre of the zoom; ZoomFactorAt ends the mode.
    m_bZoomFactorMode = 1;
}

void CPluvixView::ZoomFactorAt(QPoint client)
{
    const CPoint point = ClientToLogical(client);
    // A click above the viewport gives a point above the scroll position. The mode stays on, so
    // the user can click again.
    if (point.y < GetScrollPosition().y) {
        AfxMessageBox("Please click on the white part of the screen.");
        return;
    }
    CZoomData data;
    if (DialogService().RunDialog("CZoomDlg", data) == IDOK) {
        double factor = data.m_Factor;
        g_ShapeList->ZoomBy(this, &m_Document, factor, 0);
        AfterZoom(factor, point);
    }
    // The mode ends after Cancel as well, with the drawing unchanged.
    m_bZoomFactorMode = 0;
    g_MouseMode = 1;
    SetCursorShape(QCursor(Qt::ArrowCursor));
    ShowIdleStatus();
}

void CPluvixView::OnZoomWindow()
{
    // State 1 waits for the press; ReleaseMouse finishes the zoom from state 2, while the band is
    // being drawn.
    m_ZoomWindowState = 1;
    ShowStatus("Draw a rectangle covering the desired window");
    SetCursorShape(QCursor(Qt::CrossCursor));
}

void CPluvixView::OnZoomExtents()
{
    double minX = 0, minY = 0, maxX = -9999.0, maxY = -9999.0;
    g_ShapeList->GetExtents(minX, minY, maxX, maxY);
    // -9999 is the starting mark: if GetExtents leaves it in place there is nothing to zoom to.
    if (maxX == -9999.0) return;
    // A small plan is treated as at least 490 by 330, so that a lone element is not blown up to
    // fill the window.
    if (maxX - minX < 490) maxX = minX + 490;
    if (maxY - minY < 330) maxY = minY + 330;
    const CRect client = GetClientRect();
    const CPoint scrollBefore = GetScrollPosition();
    // The tighter direction decides, and 0.8 leaves a margin. Extents of 100 by 100 count as 490
    // by 330, and a window of 980 by 660 then gives 0.8 * 2 = 1.6.
    double factor = 0.8 * std::min(client.Width() / (maxX - minX), client.Height() / (maxY - minY));
    g_ShapeList->ZoomBy(this, &m_Document, factor, 1);
    SetScrollSizes(m_Document.m_DrawingSize);
    ScrollToPosition(CPoint(0, 0));
    RecordZoomStep(factor, scrollBefore,
                   CPoint(static_cast<int>((minX - 50) * factor), static_cast<int>((minY - 50) * factor)));
    // TrimDrawingEdges would otherwise end by switching to the index sheet; the flag is set back
    // right after it.
    m_bTrimShowsIndexSheet = 0;
    TrimDrawingEdges();
    m_bTrimShowsIndexSheet = 1;
    UpdateVisibility();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
}

// Moves the elements to a margin of 75 at the left and top, then fits the drawing size round them
// in the proportion 4 to 3. An empty plan is left alone.
void CPluvixView::TrimDrawingEdges()
{
    double minX = 0, minY = 0, maxX = -9999.0, maxY = -9999.0;
    g_ShapeList->GetExtents(minX, minY, maxX, maxY);
    if (maxX == -9999.0) return;
    if (maxX - minX < 490) maxX = minX + 1130;
    if (maxY - minY < 330) maxY = minY + 810;
    g_ShapeList->MoveAll(75 - minX, 75 - minY, 1);
    // The width has 75 spare on both sides, the height 75 above and 150 below.
    double width = (maxX - minX) + 150;
    double height = (maxY - minY) + 225;
    // Only the smaller side grows, so nothing is cut off: 1000 by 600 becomes 1000 by 750. An
    // extent below both limits counts as 1130 by 810, which gives 1280 by 1035 with the margins
    // and then 1380 by 1035.
    if (height / width < 0.75)
        height = width * 480 / 640;
    else
        width = height * 640 / 480;
    // Sizes of 32767 and more are taken only if g_LargeCoordinates is set, as the constructor
    // does.
    if (g_LargeCoordinates || (width < 32767 && height < 32767)) {
        m_Document.m_DrawingSize = CSize(static_cast<int>(width), static_cast<int>(height));
        SetScrollSizes(m_Document.m_DrawingSize);
        UpdateVisibility();
        InvalidatePlan();
    }
    if (m_bTrimShowsIndexSheet) OnIndexSheet();
}

void CPluvixView::WheelZoom(int delta, QPoint client)
{
    // A zoom in the middle of a link or a pan would upset the positions these have stored.
    if (m_LinkTool || m_PanState) return;
    const CPoint scroll = GetScrollPosition();
    // The pointer is taken 60 units lower, as the window's top edge lies below the frame's menus.
    const CPoint p = ClientToLogical(QPoint(client.x(), client.y() + 60));
    // The two factors are reciprocal, so a step in and a step out cancel.
    double f = delta > 0 ? 1.2 : 0.8333333333333334;
    g_ShapeList->ZoomBy(this, &m_Document, f, 0);
    SetScrollSizes(m_Document.m_DrawingSize);
    // This equals f * p.x less the pointer's distance from the window's left edge, so the point
    // under the pointer stays put. With f = 1.2, scroll 100 and the pointer 300 in, x is 120 + 60
    // = 180; the point moves from 400 to 480 and is again 300 from the edge.
    const double x = f * scroll.x - (p.x - scroll.x) * (1 - f);
    // The vertical position has a small correction on top, 9 units for a step out and -12 for a
    // step in.
    const double y = f * scroll.y - (p.y - scroll.y) * (1 - f) + (f < 1 ? 9 : -12);
    ScrollToPosition(CPoint(std::max(0, static_cast<int>(x)), std::max(0, static_cast<int>(y))));
    UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::wheelEvent(QWheelEvent* event)
{
    WheelZoom(event->angleDelta().y(), event->position().toPoint());
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Pan

void CPluvixView::OnPan()
{
    // A link tool goes first: the command is ignored while one is in use.
    if (m_LinkTool) return;
    m_PanState = 1;
    m_ZoomWindowState = 0;
    // Mode 3, which waits for the top node of a long section route, is kept so that the user can
    // pan to the node and then click it.
    if (g_MouseMode != 3 && g_MouseMode != 4) g_MouseMode = 0;
    SetCursorShape(m_MoveCursor);
}

void CPluvixView::StartPan(QPoint client)
{
    // The scroll positions recorded in the undo steps would no longer fit after the pan.
    m_pUndoHistory->DiscardFrom(0);
    m_PanState = 2;
    m_LastPanPoint = client;
    const CRect c = GetClientRect();
    // The limits apply to the total offset of the drag. With a drawing 2000 wide, a window of 800
    // and scroll position 500, the offset may run from -500 to 700, which are the two ends of the
    // drawing.
    m_PanMaxX = m_Document.m_DrawingSize.cx - (c.right + GetScrollPosition().x);
    m_PanMaxY = m_Document.m_DrawingSize.cy - (c.bottom + GetScrollPosition().y);
    m_PanMinX = -(c.left + GetScrollPosition().x);
    m_PanMinY = -(c.top + GetScrollPosition().y);
    m_PanOffsetX = m_PanOffsetY = 0;
    m_PanMoves = 0;
}

void CPluvixView::MovePan(QPoint client)
{
    double dx = m_LastPanPoint.x() - client.x();
    double dy = m_LastPanPoint.y() - client.y();
    m_LastPanPoint = client;
    // The total is clamped and the old total taken off again, which leaves the step still allowed:
    // at offset 690 with a limit of 700, a move of 30 becomes 10. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp requires, when the drawing is
    // smaller than the window.
    dx = std::clamp(m_PanOffsetX + dx, m_PanMinX, std::max(m_PanMinX, m_PanMaxX)) - m_PanOffsetX;
    dy = std::clamp(m_PanOffsetY + dy, m_PanMinY, std::max(m_PanMinY, m_PanMaxY)) - m_PanOffsetY;
    m_PanOffsetX += dx;
    m_PanOffsetY += dy;
    // During the drag the elements move and the scroll bars stand still; EndPan turns the sum into
    // a scroll.
    g_ShapeList->MoveAll(-dx, -dy, 0);
    // The visibility flags are renewed at every tenth move only, to keep the drag quick; EndPan
    // renews them once more.
    if (++m_PanMoves % 10 == 0) UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::EndPan(QPoint, Qt::KeyboardModifiers modifiers)
{
    const CPoint scroll = GetScrollPosition();
    // The elements go back by the total offset and the view scrolls by the same amount. The
    // picture stays as it was, and the elements have their own coordinates again.
    g_ShapeList->MoveAll(m_PanOffsetX, m_PanOffsetY, 0);
    ScrollToPosition(CPoint(static_cast<int>(scroll.x + m_PanOffsetX), static_cast<int>(scroll.y + m_PanOffsetY)));
    UpdateVisibility();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
    // With Shift or Ctrl held the Pan command stays armed for another drag.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        m_PanState = 1;
        SetCursorShape(m_MoveCursor);
        return;
    }
    m_PanState = 0;
    SetCursorShape(QCursor(Qt::ArrowCursor));
    if (g_MouseMode == 3) {
        ShowStatus("Please left click on the TOP node of the DXF long section route.");
    } else {
        ShowIdleStatus();
        g_MouseMode = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing area and index sheet

void CPluvixView::ChangeDrawingArea(bool extend)
{
    CDrawingAreaData data;
    if (DialogService().RunDialog(extend ? "CExtendDrgDlg" : "CCropDrgDlg", data) != IDOK) return;
    const CRect client = GetClientRect();
    CSize& size = m_Document.m_DrawingSize;
    // Cropping takes half a window off both directions, so it is refused unless the drawing is
    // larger than the window both ways.
    if (!extend && !(size.cx > client.Width() && size.cy > client.Height())) return;
    const int w = client.Width() / 2, h = client.Height() / 2;
    const int sign = extend ? 1 : -1;
    // The size changes at the right and bottom edge; moving the elements decides on which side the
    // change appears. When extending, choice 0 puts the new room at the left and top, 1 at the
    // right and top, 2 at the left and bottom and 3 at the right and bottom. When cropping, the
    // moves run the other way.
    const int moves[4][2] = {{w, h}, {0, h}, {w, 0}, {0, 0}};
    if (data.m_Choice >= 0 && data.m_Choice < 4) g_ShapeList->MoveAll(sign * moves[data.m_Choice][0], sign * moves[data.m_Choice][1], 1);
    size.cx += sign * w;
    size.cy += sign * h;
    // The zoom of the drawing is its size in windows, by the direction that needs more of them.
    g_DrawingZoom = std::max(static_cast<double>(size.cx) / std::max(1, client.Width()),
                             static_cast<double>(size.cy) / std::max(1, client.Height()));
    SetScrollSizes(size);
    UpdateVisibility();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
}

void CPluvixView::OnCropDrawingArea() { ChangeDrawingArea(false); }
void CPluvixView::OnExtendDrawingArea() { ChangeDrawingArea(true); }

void CPluvixView::OnIndexSheet()
{
    m_DrawKind = 0;
    m_LinkTool = m_NodeTool = 0;
    g_MouseMode = 0;
    m_bIndexSheet = 1;
    m_pSelected = nullptr;
    // The box starts as the present window in plan coordinates; ReleaseMouse later scrolls to its
    // top left corner.
    m_IndexBox = GetClientRect();
    const CPoint scroll = GetScrollPosition();
    m_IndexBox.OffsetRect(scroll.x, scroll.y);
    // The whole drawing is shown, so the elements all count as in view. UpdateVisibility sets the
    // true flags again when the sheet is left.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) e->m_InView = 1;
    InvalidatePlan();
    ShowStatus("The dashed box represents the normal view window.  Move it, then left click.");
}

void CPluvixView::OnLargeText()
{
    g_LargeText = !g_LargeText;
    // This choice is written to the settings at once and not just when the view closes.
    WriteSettings(0);
    InvalidatePlan();
}

void CPluvixView::OnShowCatchments()
{
    g_ShowCatchments = !g_ShowCatchments;
    InvalidatePlan();
}

void CPluvixView::OnFloodMapping()
{
    g_ShowFloodMapping = !g_ShowFloodMapping;
    InvalidatePlan();
}


// ---------------------------------------------------------------------------------------------
// Mouse and keys

void CPluvixView::SetCursorShape(const QCursor& cursor) { viewport()->setCursor(cursor); }

void CPluvixView::mousePressEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    switch (event->button()) {
    case Qt::MiddleButton:
        // The Pan command, then the left button's press: a drag pans, unless a link tool is armed
        // (the Pan command is then ignored), and then the press begins the link.
        OnPan();
        OnLeftButtonDown(client, event->modifiers());
        break;
    case Qt::LeftButton:
        OnLeftButtonDown(client, event->modifiers());
        break;
    case Qt::RightButton:
        // The right button first serves to finish a route being drawn; only when there is none
        // does it act as an ordinary right click.
        if (!EndRouteWithRightButton(client)) OnRightButtonDown(client);
        break;
    default:
        break;
    }
    // What the press began or picked decides what the menus and the tool bar offer.
    UpdateCommands();
}

void CPluvixView::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint(), event->modifiers()); }

void CPluvixView::mouseReleaseEvent(QMouseEvent* event)
{
    ReleaseMouse(event->position().toPoint(), event->button(), event->modifiers());
    // An edit that ended here (a move, a drawn element, a deletion, a zoom) is undone next, and the
    // selection it left is the one Delete acts on.
    UpdateCommands();
}

// The modes are tested in order: a running pan, the index sheet, the zoom window, and then the
// ordinary release. The first that applies uses the release up, so one click does not act twice.
void CPluvixView::ReleaseMouse(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (m_PanState == 2 && (button == Qt::LeftButton || button == Qt::MiddleButton)) {
        EndPan(client, modifiers);
        return;
    }
    // The middle button's release is the left button's.
    if (button != Qt::LeftButton && button != Qt::MiddleButton) return;
    if (m_bIndexSheet) {
        m_bIndexSheet = 0;
        // Leaving the sheet restores the normal mouse mode, which OnIndexSheet had set to 0.
        g_MouseMode = 1;
        SetScrollSizes(m_Document.m_DrawingSize);
        ScrollToPosition(CPoint(m_IndexBox.left, m_IndexBox.top));
        UpdateVisibility();
        InvalidatePlan();
        ShowIdleStatus();
        return;
    }
    if (m_ZoomWindowState == 2) {
        // A release on the very point of the press leaves the band open, so the rectangle can also
        // be drawn with two clicks.
        if (client.x() == m_BandStart.x && client.y() == m_BandStart.y) return;
        m_ZoomWindowState = 0;
        CRect band(m_BandStart.x, m_BandStart.y, client.x(), client.y());
        // A band drawn upwards or to the left has its corners swapped here, so that width and
        // height are positive.
        band.NormalizeRect();
        m_BandRect = CRect();
        viewport()->update();
        const CRect c = GetClientRect();
        if (band.Width() > 0 && band.Height() > 0) {
            // The smaller ratio keeps the whole band visible: a window of 800 by 600 and a band of
            // 200 by 100 give min(4, 6) = 4.
            double factor = std::min(static_cast<double>(c.Width()) / band.Width(), static_cast<double>(c.Height()) / band.Height());
            if (factor > 0.0001) {
                // Taken in plan coordinates before the zoom; AfterZoom multiplies it by the factor
                // and centres it.
                const CPoint centre = ClientToLogical(QPoint((band.left + band.right) / 2, (band.top + band.bottom) / 2));
                g_ShapeList->ZoomBy(this, &m_Document, factor, 0);
                AfterZoom(factor, centre);
            }
        }
        SetCursorShape(QCursor(Qt::ArrowCursor));
        ShowIdleStatus();
        return;
    }
    OnLeftButtonUp(client, modifiers);
}

void CPluvixView::OnEscape()
{
    // Escape drops an armed tool if there is one. Otherwise it ends the zoom and pan modes and
    // takes away the band.
    if (m_NodeTool == 1 || m_LinkTool == 1) {
        m_NodeTool = m_LinkTool = 0;
        SetCursorShape(m_DrawingCursor);
        g_MouseMode = 1;
    } else {
        m_ZoomWindowState = 0;
        m_PanState = 0;
        m_bZoomFactorMode = 0;
        m_BandRect = CRect();
        SetCursorShape(QCursor(Qt::ArrowCursor));
        viewport()->update();
    }
}

void CPluvixView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) OnEscape();
    // The key is passed on in any case, Escape included, so the scroll area's own keys go on
    // working.
    QAbstractScrollArea::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Settings and crash backup

void CPluvixView::ReadSettings() { ReadSettingsFile(SettingsFilePath(), m_Options); }

void CPluvixView::WriteSettings(int report) { WriteSettingsFile(SettingsFilePath(), m_Options, report != 0); }

bool CPluvixView::WriteCrashBackup() { return WriteCrashBackupFile(m_Document, CrashBackupPath(true)); }

void CPluvixView::BackupAfterEdit()
{
    const double clock = ProcessClockSeconds();
    // The time moves on only if the backup was written, so a failed one is tried again after the
    // next edit and not a full interval later.
    if (CrashBackupDue(clock, m_LastBackupTime) && WriteCrashBackup()) m_LastBackupTime = clock;
}
