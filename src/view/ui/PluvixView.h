#pragma once
// The plan view: the scrolling window in the middle of the frame on which the network is drawn.
//
// The plan is held in drawing units: one unit is one pixel of the window, and zooming rescales the
// elements and the document's drawing size (the scroll range) instead of the view's scale. The view
// draws into a back buffer (a device context on an image, with true exclusive-or drawing) that is
// redrawn only when the network, the zoom or the scroll position changes; a paint copies it.

#include "app/UndoHistory.h"
#include "model/PlanViewAccess.h"
#include "platform/Geometry.h"
#include "platform/SafePtrList.h"
#include "view/SettingsFile.h"

#include <QAbstractScrollArea>
#include <QCursor>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RainfallCommandResult;

class CBalloonHelp;
class CHttpSession;
class CTableFrame;
struct ResultTableSet;
class CConveyance;
class CCrossSection;
class CMainFrame;
class CQtImageDC;
class PolyPoint;
class CVessaDoc;
class QComboBox;
class QLabel;
class QMenu;
class cadshape;

// Asked by Ctrl+U when the project was made with older procedures.
inline constexpr const char* kUpdateProceduresQuestion =
    "PLUVIX will update this file to use the latest procedures.  This may give slightly different, but more "
    "accurate answers.  You should not update if you need to maintain compatibility with previous results (e.g. "
    "they have been submitted to Council).  Do you wish to update?";

// What the command-enabling rule says of a command before a menu or the tool bar shows it.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
    QString text;  // empty: the menu's own text
};

class CPrinterSettings;
class CPluvixView : public QAbstractScrollArea, public CPlanViewAccess {
    Q_OBJECT

public:
    explicit CPluvixView(CVessaDoc& document, QWidget* parent = nullptr);
    ~CPluvixView() override;

    CVessaDoc& GetDocument() const { return m_Document; }

    // Called after every File / New and File / Open and once at start.
    void OnInitialUpdate();
    // The view became active: the tool bar takes the view's buttons.
    void OnActivateView();
    // Makes the three menu bars of the frame's commands and connects the view's commands.
    void AttachToFrame(CMainFrame* frame);
    // The frame's menu bar for the project: Rational Method, ensembles or individual storms.
    void ChooseFrameMenu();
    // The resource of the menu bar the frame shows (128, 192 or 194).
    int CurrentMenuResource() const { return m_CurrentMenu; }
    // The enabling rule of a command id; commands without a handler yet are disabled.
    CommandState GetCommandState(int id) const;
    // Applies the enabling rule to every command of the frame.
    void UpdateCommands();
    // Runs a command of the view; false when it has no handler here.
    bool RunCommand(int id);

    // ----- Drawing
    // Redraws the back buffer at once (when the network or zoom changed) and returns it.
    const QImage& RenderPlan();
    // The network, the zoom or the scroll position changed: the back buffer is redrawn at the next paint.
    void InvalidatePlan();

    // ----- Zoom, scroll and drawing area
    // What a rainfall command of the Project menu changed: the document is marked modified and the
    // results discarded as the command says.
    void OnRainfallCommand(const RainfallCommandResult& result);
    void OnZoomFactor();
    // The second half of Zoom Factor: the left press at a client point.
    void ZoomFactorAt(QPoint client);
    void OnZoomWindow();
    void OnZoomExtents();
    void TrimDrawingEdges();
    void OnPan();
    void OnIndexSheet();
    void OnCropDrawingArea();
    void OnExtendDrawingArea();
    void OnLargeText();
    void OnShowCatchments();
    void OnFloodMapping();
    void OnPropertyBalloons();
    // Esc: disarms a drawing tool, or ends the zoom-window and pan modes.
    void OnEscape();
    // Ctrl+U: a project of older procedures is brought up to this program's when the person agrees
    // (kUpdateProceduresQuestion); its results are cleared and kept at the storage step from then on.
    void OnUpdateProcedures();
    // ----- Printing the plan and the project commands of the File menu (PluvixViewPrint.cpp)
    void ConnectPrintCommands();
    // File / Print Diagram (Ctrl+P): the "Print" dialog, then a vector or raster print of the full
    // diagram or of the window's part of it on one page of the view's printer.
    void OnFilePrint();
    // Takes the desktop's default printer (without a dialog): its names, and its settings in
    // landscape. The names stay empty when there is none.
    void TakeDefaultPrinter();
    // No printer is installed: the view's printer becomes a PDF file the person chooses, in
    // landscape. False when the person cancelled.
    bool TakePdfPrinter();
    // File / Export / Pluvix Template File...
    void OnExportTemplate();
    // File / Close: after the save question, the project becomes an empty one titled "Untitled".
    void OnFileClose();
    std::string m_PrinterDevice;
    std::string m_PrinterDriver;
    std::string m_PrinterPort;
    std::shared_ptr<CPrinterSettings> m_pPrinterMode;

    // Project / Pipe Data Base... and File / Import / PLUVIX Database (DB1) File...
    void ConnectDataBaseCommands();
    // The Run menu's commands: the six Analyse commands, the pit-loss revisions and sensitivity testing.
    void ConnectRunCommands();
    void OnPipeDataBase();
    void OnPitDataBase();
    void OnImportDataBase();
    void OnOverflowRouteDataBase();
    // The mouse wheel turned forward (positive delta) or back with the pointer at a client point.
    void WheelZoom(int delta, QPoint client);

    // Scroll sizes: the drawing size is the scroll range; scroll position in drawing units.
    void SetScrollSizes(CSize total);
    CPoint GetScrollPosition() const;
    void ScrollToPosition(CPoint position);
    CRect GetClientRect() const;

    // ----- Editing with the mouse
    // Arms the drawing tool of the element kind (a Draw command).
    void StartDrawingTool(int kind);
    // The Draw commands: each checks what its kind needs, then arms its tool.
    void OnDrawCommand(int kind);
    // The mouse on the plan, at a client point (device units) with the keys held.
    void OnLeftButtonDown(QPoint client, Qt::KeyboardModifiers modifiers);
    void OnLeftButtonUp(QPoint client, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(QPoint client, Qt::KeyboardModifiers modifiers);
    // The right button ends an overflow route being drawn; true when it did.
    bool EndRouteWithRightButton(QPoint client);
    // The property balloon shown, or null.
    CBalloonHelp* GetBalloon() const { return m_pBalloon.get(); }

    // ----- Results and completeness
    // Run / Design of the document: the design of pits and pipes; the network changes.
    void OnDesign();
    // Discards the results of the last run: the run log text (g_RunLog) is emptied; with results,
    // the plan is redrawn without them and the caption hidden; every graph and table window is
    // closed; in every case the storms of the last run go.
    void ClearResults();
    // The chart of one cross section of a prismatic or irregular channel in a graph window: the
    // ground, and after a run the peak water surface, the critical level and the bank markers.
    // chainage: the section's distance from the upstream node (m), as text.
    void ShowCrossSectionChart(CCrossSection& section, const std::string& chainage, CConveyance& channel);
    // The time-series graphs of the element, one window per storm of the last run (wait cursor).
    void ShowStormGraphs(cadshape* element, const std::string& baseTitle, const std::string& yTitle, int kind);
    // A time-series graph command of the context menus on the context element.
    void OnStormGraphCommand(int id);
    // Numbers the graph windows in the order they were opened or reused (the first gets 1).
    int m_TraceFrameCounter = 0;
    // The completeness flags that enable the analysis and design commands; with revalidate set every
    // element first re-derives its data-complete flag.
    void UpdateDataCompleteFlags(int revalidate);
    // Takes the basic-model commands (32772, 32953) out of the menus while the basic model is not
    // offered, or puts them back into the Run menu at positions 4 and 5.
    void UpdateRunMenu();
    // The caption box at the plan's top left that says which results the plan shows (nothing without
    // results or under the Rational Method).
    void DrawResultsCaption();
    QLabel* ResultsCaptionBox() const { return m_ResultsCaption; }

    // ----- The Run menu and the storm selections
    void OnAnalyse(int commandId);
    void OnSelectMajorStorms();
    void OnSelectMinorStorms();
    // File / Import / Okrim Files: the run and rainfall file (may be skipped), then the pipe data file.
    void OnImportOkrimFiles();
    void OnSelectMajorMinorStorms();
    void OnReviseLossesQudm();
    void OnReviseLossesMills();
    void OnSensitivityTesting();

    // ----- Result tables, peak values and the storm choice (PluvixViewResults.cpp)
    // A table window for a new table: a new one in the first free slot of g_TableFrames, or the
    // oldest emptied when all are taken; it gets the next creation number.
    CTableFrame* OpenTableFrame();
    // The table commands of the context menus, on g_ContextElement.
    void OnViewStorageTables();
    void OnViewHydrographTables();
    void OnViewWaterLevelTables();
    void OnViewTailwaterTables();
    void OnViewPeakFlowTable();
    void OnViewPeakHglTable();
    // The peak values of every storm to the clipboard, on g_ContextElement.
    void OnCopyPeakFlows();
    void OnCopyPeakHgls();
    void OnCopyPeakVolumes();
    // Edit / Copy Notes to Spreadsheet.
    void OnCopyNotesToSpreadsheet();
    // The element graphs that are not time series, on g_ContextElement.
    void OnViewHvsQGraph();
    void OnStorageVsElevationGraph();
    void OnViewMaxWaterLevelProfile();
    // Conveyance / Long Section of the context element: a pipe's long-section window, a channel's
    // cross sections, an overflow route's maximum water-level profile.
    void OnLongSection();
    // The results storm box: filled with the entries (the run storms' names and, after a run of
    // several storms, the worst-case entry), g_DisplayedStormIndex selected; and its selection change.
    // The plan's drawing shows it, at the top left, while it has results of individual storms to
    // offer (ShowWhichResults).
    void FillResultsStormBox(const std::vector<std::string>& entries);
    void OnResultsStormChange();
    // Fills the storm box from the storms of the last run, as a run does: their names and, after a
    // run of several, the worst-case entry. Empty without results, under the Rational Method and for
    // ensemble statistics (the caption box speaks for those).
    void FillResultsStormBoxFromRun();
    QComboBox* ResultsStormBox() const;


    // Edit / Undo and Edit / Redo: apply the step at the history's current index, or step back and
    // apply the step below it.
    void OnUndo();
    void OnRedo();
    CUndoHistory* GetUndoHistory() const { return m_pUndoHistory.get(); }

    // ----- Deleting
    // Deletes the selected element: it is erased, the network forgets it and it leaves the container.
    // With more 0 (a single deletion) the network is reconnected and the deletion recorded as an undo
    // step, which then owns the element; with more 1 (one of several deletions) nothing is recorded
    // and the caller destroys the element.
    void DeleteSelectedElement(int more);

    // ----- Settings and crash backup
    void ReadSettings();
    void WriteSettings(int report);

    // ----- Update check
    // Help / Check for Updates: the check with the two report flags as they are.
    void OnCheckForUpdates();
    // Starts the check over a session made by the caller and returns at once: the window goes on
    // serving the person while the check waits for the server, and the check ends from the event
    // loop when the answer is in, refused, or its deadline has passed. A check asked for while one
    // is waiting joins it, and the waiting check then reports as the later one asks.
    void CheckForUpdates(std::unique_ptr<CHttpSession> session);
    // A check started and not yet ended.
    bool UpdateCheckRunning() const { return m_UpdateSession != nullptr; }
    // The check also reports when nothing is new, and reports a failed connection; both are
    // cleared while the start-up check runs.
    int m_bReportUpToDate = 1;
    int m_bReportConnectFailure = 1;
    // After a successful Edit Data: writes the backup when more than a minute has passed.
    bool WriteCrashBackup();
    void BackupAfterEdit();

    // ----- Element commands, context menus, Find and Customise Text (PluvixViewCommands.cpp)
    // The right button at a client point: the context menu of the element there, the Paste popup, or
    // Customise Text on a label.
    void OnRightButtonDown(QPoint client);
    // Edit Data of the context element.
    void OnEditData();
    // Delete of the context element (made the selection first).
    void OnDeleteContextElement();
    void OnReverseDirection();
    void OnCopyShape();
    // Printout Level of Detail of the element under the context menu: one undo step and the project
    // modified when its mode or level changed.
    void OnPrintoutDetail();
    void OnPasteShape();
    // The paste itself, placing the copy's position at m_PastePoint.
    void PasteShape();
    void OnSelectMedianStorms();
    void OnStraightLineFloodMapping();
    // After imports and before DXF exports: every pipe's end points from its nodes, repaint, modified.
    void RefreshAfterEdit();
    // The old-format pit data base dialog over g_OldPitTypeList.
    void ShowOldPitDataBase();
    // Edit / Find (Ctrl+F): the Find dialog, then the named element scrolled into the top left.
    void OnFind();
    // Edit / Find ?????: the first element whose data are incomplete, found and selected.
    void OnFindIncomplete();
    // Scrolls the element's position to 30 units from the top left corner (as far as the drawing's
    // edges allow); null asks for a name first. False when nothing was found.
    bool FindElement(cadshape* element);
    // View / Customise Text.
    void OnCustomiseText();
    // Scrolls by (dx, dy) drawing units, stopping at the drawing's edges; true when it scrolled.
    bool ScrollBy(int dx, int dy);
    // Carries out what a command of the document asks of the view (DocumentViewUpdate flags).
    void ApplyDocumentUpdate(unsigned update);
    // The context menu shown last (for the tests); owned by the view.
    QMenu* ContextMenu() const { return m_ContextMenu; }
    CPoint m_RightClickPoint;
    CPoint m_PastePoint{-1, -1};

    // ----- State the tests and the other windows read
    int m_bFirstUpdate = 1;
    int m_bOfferCrashBackup = 1;
    double m_LastBackupTime = -121.0;
    int m_bMemDcMade = 0;
    int m_DrawKind = 0;
    int m_AllDataComplete = 0;
    int m_PipeDesignDataComplete = 0;
    int m_PitDesignDataComplete = 0;
    int m_bIndexSheet = 0;
    int m_bOnLabel = 0;
    int m_LinkTool = 0;
    int m_NodeTool = 0;
    cadshape* m_pSelected = nullptr;
    CRect m_IndexBox;
    int m_bTrimShowsIndexSheet = 1;
    CPoint m_PressPoint;
    CPoint m_CurrentPoint;
    cadshape* m_pPicked = nullptr;
    int m_bZoomFactorMode = 0;
    ViewOptions m_Options = kDefaultViewOptions;
    CPoint m_BandStart;
    CRect m_BandRect;
    int m_AreaSelectState = 0;
    int m_ZoomWindowState = 0;
    int m_PanState = 0;
    double m_PanMaxX = 0, m_PanMaxY = 0, m_PanMinX = 0, m_PanMinY = 0;
    double m_PanOffsetX = 0, m_PanOffsetY = 0;
    int m_PanMoves = 0;
    // The undo history of the plan's edits, made with the view.
    std::unique_ptr<CUndoHistory> m_pUndoHistory;
    CSafePtrList<cadshape> m_AreaSelection;   // elements picked by an area selection (not owned)
    int m_bRouteReminderShown = 0;
    PolyPoint* m_pGrabbedVertex = nullptr;
    cadshape* m_pBalloonElement = nullptr;
    std::unique_ptr<CBalloonHelp> m_pBalloon;

    // CPlanViewAccess
    std::unique_ptr<CDC> CreateViewDC(CPluvixView* view) override;
    CDC* GetSymbolDC(CPluvixView* view, PlanSymbol symbol, int variant) override;
    CRect GetVisibleRect(CPluvixView* view) override;
    cadshape* GetSelectedElement(CPluvixView* view) override;
    CVessaDoc* GetDocument(CPluvixView* view) override;
    CRect GetBlockRect(CPluvixView* view) override;
    void SetBlockRect(CPluvixView* view, const CRect& rect) override;
    void DiscardUndoHistory(CPluvixView* view) override;
    CUndoHistory* GetUndoHistory(CPluvixView* view) override;
    void ForgetElement(CPluvixView* view, cadshape* element) override;
    void DiscardResults(CPluvixView* view) override;
    void RefreshDataCompleteFlags(CPluvixView* view) override;
    void RedrawPlan(CPluvixView* view) override;
    void ScrollPlanTo(CPluvixView* view, CPoint position) override;
    void OpenResultChart(CPluvixView* view, const ResultChart& chart) override;

    // ----- Reports, charts and the engineering checks (PluvixViewReports.cpp)
    void ConnectReportCommands();
    void ConnectUpdateCommands();
    // Run / Quantities: the report in a window with an empty caption, printed, or on the clipboard.
    void WriteQuantitiesReport(std::string& text);
    void OnQuantitiesView();
    void OnQuantitiesPrint();
    void OnQuantitiesCopy();
    // View / Last Run Report: the run log in the rich-text report window.
    void OnViewLastRunReport();
    // Edit / Copy Check HGL to Spreadsheet.
    void OnCopyCheckHglToSpreadsheet();
    // The Rational Method results table onto the clipboard (Copy Results to Spreadsheet with the
    // Rational Method as default model); the text becomes the table.
    void WriteRationalResultsTable(std::string& text);
    // Edit / Copy Data to Spreadsheet, Copy Results to Spreadsheet and Paste Data from Spreadsheet:
    // the document's command under the wait cursor, then what it asks of the view.
    void OnSpreadsheetCommand(unsigned (CVessaDoc::*command)());
    // The peak charts of the element under the context menu: mode -1 (flow or HGL), 8 (depth) or 9
    // (depth x velocity).
    void OnPeakChart(int mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The release of a button at a client point: ends a pan, a zoom window, the index sheet or what
    // the left button began.
    void ReleaseMouse(QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The update check that is waiting for the server: its session, whether it reports when nothing
    // is new and when it failed, and the status text to put back when it ends.
    void EndUpdateCheck();
    std::unique_ptr<CHttpSession> m_UpdateSession;
    bool m_UpdateReportsUpToDate = false;
    bool m_UpdateReportsFailure = false;
    bool m_UpdateStatusShown = false;
    std::string m_StatusBeforeUpdateCheck;

    // The view's own keys (Ctrl+U), active in the whole frame.
    void InstallViewKeys();
    void ShowStatus(const std::string& text);
    // What the plan's drawing shows besides the network: the storm box or the caption box of the
    // results (one or the other, at the top left) and the status text of the results shown.
    void ShowWhichResults();
    // After a run: the storm box takes the driver's entries and the caption its text.
    void ShowRunResults(const std::vector<std::string>& stormEntries);
    void ShowIdleStatus();
    // After a zoom by the applied factor about the point (logical units before the zoom): the point
    // is scaled and scrolled to the middle of the window, and an undo zoom step is recorded.
    void AfterZoom(double appliedFactor, CPoint point);
    // Records an undo zoom step: the applied factor, the scroll position before the zoom and the zoom
    // point (each coordinate not below 0).
    void RecordZoomStep(double appliedFactor, CPoint scrollBefore, CPoint point);
    void UpdateVisibility();
    CPoint ClientToLogical(QPoint client) const;
    void StartPan(QPoint client);
    void MovePan(QPoint client);
    void EndPan(QPoint client, Qt::KeyboardModifiers modifiers);
    void ChangeDrawingArea(bool extend);
    void LoadStandardStorms();
    void DrawPlan(CQtImageDC& dc);
    // The back buffer, drawn up to date and set up for drawing in logical units: editing draws on it
    // in exclusive-or mode and the next paint shows it.
    CQtImageDC& PlanDC();
    void MakeSymbols();
    void SetCursorShape(const QCursor& cursor);
    // Editing with the mouse (PluvixViewMouse.cpp).
    void ClearSelection();
    void SelectElement(cadshape* element);
    // The press of an armed tool: the element of the tool's kind made at the point.
    void BeginDrawnElement(CPoint point);
    void PickForEditing(QPoint client, CPoint point);
    void PickRouteNode(CPoint point);
    void FinishLink(CPoint release, Qt::KeyboardModifiers modifiers);
    // The link drawn is finished: its label placed, its ends snapped to the nodes, the topology
    // built and the plan drawn again.
    void ConnectDrawnLink(CQtImageDC& dc);
    void AddRouteVertex(CPoint release);
    void FinishRoute(CPoint point);
    void FinishNode(Qt::KeyboardModifiers modifiers);
    void FinishMove(Qt::KeyboardModifiers modifiers);
    void FinishAreaSelection(QPoint client);
    void DeleteAreaSelection();
    void DragPicked(CPoint point);
    void UpdateBalloon(CPoint point);
    void HideBalloon();
    // The rubber band of the link being drawn: a straight line from its start to its end.
    void DrawRubberBand(CDC& dc);
    // The steps after one or more deletions: the network reconnected, the plan repainted, the
    // document modified, the results cleared and the completeness flags updated.
    void FinishDeletion();
    bool IsRationalDefault() const;

    CVessaDoc& m_Document;
    CMainFrame* m_Frame = nullptr;
    std::unique_ptr<CQtImageDC> m_MemDc;
    bool m_BufferValid = false;
    bool m_ScrollSizesSet = false;
    bool m_SettingScroll = false;
    CSize m_ScrollTotal;
    std::map<int, std::vector<QMenu*>> m_MenuBars;  // m_pMainMenu (128), m_pRationalMenu (192), m_pEnsembleMenu (194)
    int m_CurrentMenu = 0;
    std::map<int, std::function<void()>> m_Handlers;
    std::map<int, std::unique_ptr<CQtImageDC>> m_Symbols;
    QCursor m_DrawingCursor;
    QCursor m_MoveCursor;
    QCursor m_ZoomCursor;
    CRect m_BlockRect;
    QPoint m_LastPanPoint;
    CPlanViewAccess* m_PreviousAccess = nullptr;
    // The result table and peak-value commands (PluvixViewResults.cpp).
    void ConnectResultCommands();
    // Opens the graph of the context element, or shows the message that refused it.
    void ShowElementChart(const struct ElementChart& chart);
    // Opens a window for each table of the set, or shows its message.
    void ShowResultTables(const ResultTableSet& set);
    // The element commands, Find, Customise Text and the document's commands (PluvixViewCommands.cpp).
    void ConnectElementCommands();
    void ShowContextPopup(int resource, int popup, QPoint client);
    void RecordUndoStep(cadshape* element, int kind);
    QMenu* m_ContextMenu = nullptr;
    QLabel* m_ResultsCaption = nullptr;
};
