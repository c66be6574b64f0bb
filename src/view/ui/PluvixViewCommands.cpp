// The plan view's element commands and context menus, Find, Find ?????, Customise Text, the
// document's project-menu and background commands as the view runs them, and the view's two
// services to the run driver's neighbours (ClearResults, UpdateDataCompleteFlags).

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "app/UndoHistory.h"
#include "app/CommandIds.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/Globals.h"
#include "exchange/cad/OkrimImport.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/ElementCommands.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/qt/QtImageDC.h"
#include "structures/Globals.h"
#include "view/ContextMenus.h"
#include "view/Globals.h"
#include "view/ui/CustomiseTextDlg.h"
#include "view/ui/FindDlg.h"
#include "view/StormGraphs.h"
#include "view/ui/TraceFrame.h"
#include "structures/PitFamily.h"
#include "view/Animation.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace {

// The dialog an element's Edit Data opens, for the message shown while that dialog is not part of
// the program yet.
const char* DialogNameOfKind(int kind)
{
    // The names end up in OnEditData's message, so a pit without its dialog gives "The CPitDlg
    // dialog is not available yet." Kinds not listed fall to the default and read "The element
    // dialog is not available yet."
    switch (kind) {
    case kKindNode: return "CNodeDlg";
    case kKindPipe: return "CPipeDlg";
    case kKindChannel: return "CChannelDlg";
    case kKindIrregularChannel: return "CRiverDlg";
    case kKindOverflowRoute: return "overflow route property sheet";
    case kKindBridge: return "CBridgeDlg";
    case kKindCulvert: return "Culvert property sheet";
    case kKindPit: return "CPitDlg";
    case kKindDetentionBasin: return "Detention Basin property sheet";
    case kKindCatchment: return "CSubCatchDlg";
    case kKindMultiChannel: return "CMultiChannelDlg";
    case kKindHeadwall: return "CHeadwallDlg";
    case kKindPump: return "CPumpDlg";
    case kKindHydroBrake: return "CHydroBrakeDlg";
    case kKindOrifice: return "COrificeDlg";
    case kKindWeir: return "CWeirDlg";
    default: return "element";
    }
}

// Passes every message on and counts them.
class CountingMessageService final : public CMessageService {
public:
    // The wrapped service is held by reference and must outlive this object. It has to be fetched
    // before the counter is installed as the message service, or the counter would forward to
    // itself.
    explicit CountingMessageService(CMessageService& inner) : m_Inner(inner) {}
    int ShowMessage(const std::string& text, const std::string& caption, unsigned style,
                    const std::function<void()>& onHelp) override
    {
        ++m_Count;
        return m_Inner.ShowMessage(text, caption, style, onHelp);
    }
    int Count() const { return m_Count; }

private:
    CMessageService& m_Inner;
    int m_Count = 0;
};

// A device context for the selection flags: the plan is redrawn from the network after every
// command, so the grips need no drawing of their own here.
CQtImageDC& ScratchDC()
{
    // One context of a single pixel is built at the first call and shared by the later ones; what
    // Select and Deselect draw on it is never shown.
    static CQtImageDC dc(1, 1);
    return dc;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Commands

void CPluvixView::ConnectElementCommands()
{
    // Without a frame there are no actions to connect, and m_Handlers gets none of these entries.
    if (!m_Frame) return;
    // The table pairs each command id with its handler. The document's commands return a set of
    // update bits instead of touching the view, and ApplyDocumentUpdate turns those bits into work
    // here. A new document command should be wrapped the same way, or its changes will not reach
    // the screen.
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdEditDataLink, [this] { OnEditData(); }},
        {kIdEditDataNode, [this] { OnEditData(); }},
        {kIdDeleteLink, [this] { OnDeleteContextElement(); }},
        {kIdDeleteNode, [this] { OnDeleteContextElement(); }},
        {kIdDeleteShape, [this] { DeleteSelectedElement(0); }},
        {kIdReverseDirection, [this] { OnReverseDirection(); }},
        {kIdCopyShape, [this] { OnCopyShape(); }},
        {kIdPrintoutDetail, [this] { OnPrintoutDetail(); }},
        {kIdPasteShape, [this] { OnPasteShape(); }},
        {kIdSelectMedianStorms, [this] { OnSelectMedianStorms(); }},
        {kIdStraightLineFloodMapping, [this] { OnStraightLineFloodMapping(); }},
        {kIdFind, [this] { OnFind(); }},
        {kIdFindIncomplete, [this] { OnFindIncomplete(); }},
        {kIdCustomiseText, [this] { OnCustomiseText(); }},
        {kIdDefaultDataBase, [this] { ApplyDocumentUpdate(m_Document.OnDefaultDataBase()); }},
        {kIdProjectDescription, [this] { ApplyDocumentUpdate(m_Document.OnProjectDescription()); }},
        {kIdProjectOptions, [this] { ApplyDocumentUpdate(m_Document.OnProjectOptions()); }},
        {kIdHydrologicalModels, [this] { ApplyDocumentUpdate(m_Document.OnHydrologicalModels()); }},
        {kIdSetPitLossCoefficients, [this] { ApplyDocumentUpdate(m_Document.OnSetPitLossCoefficients()); }},
        {kIdReviseOverflowTravelTimes, [this] { ApplyDocumentUpdate(m_Document.OnReviseOverflowTravelTimes()); }},
        {kIdToggleBackground, [this] { ApplyDocumentUpdate(m_Document.OnToggleBackground()); }},
        {kIdBackgroundColour, [this] { ApplyDocumentUpdate(m_Document.OnBackgroundColour()); }},
        {kIdHelpOverview, [this] { ApplyDocumentUpdate(m_Document.OnHelpOverview()); }},
        {kIdImportXml, [this] { ApplyDocumentUpdate(m_Document.ImportXmlFile()); }},
        {kIdImportShapefiles, [this] { ApplyDocumentUpdate(m_Document.OnImportShapefiles()); }},
        {kIdImportMif, [this] { ApplyDocumentUpdate(m_Document.OnImportMapinfo()); }},
        {kIdImportOkrim, [this] { OnImportOkrimFiles(); }},
        {kIdExportXml, [this] { ApplyDocumentUpdate(m_Document.ExportXmlFile()); }},
        {kIdImportMerge, [this] { ApplyDocumentUpdate(m_Document.ImportMergeFile()); }},
        {kIdExportMerge, [this] { ApplyDocumentUpdate(m_Document.ExportMergeFile()); }},
        {kIdExportShapefiles, [this] { ApplyDocumentUpdate(m_Document.OnExportShapefiles()); }},
        {kIdExportMif, [this] { ApplyDocumentUpdate(m_Document.OnExportMapinfo()); }},
        {kIdExportTs1, [this] { ApplyDocumentUpdate(m_Document.ExportTs1Files()); }},
        {kIdExport12d, [this] { ApplyDocumentUpdate(m_Document.Export12dConnectionData()); }},
        {kIdExportDxfPlan, [this] { ApplyDocumentUpdate(m_Document.OnExportDxfPlan()); }},
        {kIdImportDxf, [this] {
             // File / New first when the project has no storms: the application's own command.
             ApplyDocumentUpdate(m_Document.OnImportDxf([this] {
                 // The callback runs during the import, later than the check at the top of this
                 // method, so the frame is tested again. Triggering the action runs File / New
                 // just as the menu does.
                 if (QAction* fileNew = m_Frame ? m_Frame->FindCommand(kIdFileNew) : nullptr) fileNew->trigger();
             }));
         }},
        {kIdExportDxfLongSection, [this] { ApplyDocumentUpdate(m_Document.ExportDxfLongSection()); }},
        {kIdAnimation, [this] { RunAnimationCommand(&m_Document); }},
        {kIdCopyDataToSpreadsheet, [this] { OnSpreadsheetCommand(&CVessaDoc::OnCopyDataToSpreadsheet); }},
        {kIdCopyResultsToSpreadsheet, [this] { OnSpreadsheetCommand(&CVessaDoc::OnCopyResultsToSpreadsheet); }},
        {kIdPasteDataFromSpreadsheet, [this] { OnSpreadsheetCommand(&CVessaDoc::OnPasteDataFromSpreadsheet); }},
    };
    // The fixed table is copied into a vector so that the storm graph commands, which share one
    // handler and differ only in their id, can be appended by a loop.
    std::vector<std::pair<int, std::function<void()>>> commands(std::begin(handlers), std::end(handlers));
    for (int id : {kIdViewHydrographs, kIdTotalHydrographs, kIdViewHglGraphs, kIdViewWaterLevelGraphs,
                   kIdUpstreamWaterLevelGraphs, kIdPavedAreaHydrographs, kIdGrassedAreaHydrographs, kIdViewStorageGraphs,
                   kIdViewTailwaterGraphs, kIdDownstreamWaterLevelGraphs, kIdViewInflowOutflowHydrographs,
                   kIdViewInfiltrationHydrographs, kIdViewDepthVsTime})
        commands.emplace_back(id, [this, id] { OnStormGraphCommand(id); });
    for (const auto& [id, handler] : commands) {
        // The handler is stored by id and the action is given RunCommand, not the handler itself.
        // The popup's actions call RunCommand too, so a command takes the same path from either
        // menu.
        m_Handlers[id] = handler;
        // The context-menu commands have no menu-bar item: the frame keeps an action for each, so
        // that every command can be found and run by its id.
        m_Frame->FindOrAddCommand(id, QString());
        // The id is copied by an init-capture because C++17 does not let a lambda capture a
        // structured binding directly.
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
    if (QAction* find = m_Frame->FindCommand(kIdFind)) find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
}

// Carries out the update bits that a document command returned. The order matters: results, menu,
// flags and drawing edges are brought up to date first, so the painting at the end shows the
// finished state. With kViewClearResults and kViewRedrawNow set, for example, it runs
// ClearResults, then InvalidatePlan, then the repaint.
void CPluvixView::ApplyDocumentUpdate(unsigned update)
{
    if (update & kViewClearResults) ClearResults();
    if (update & kViewChooseMenu) ChooseFrameMenu();
    if (update & kViewUpdateCompleteFlags) UpdateDataCompleteFlags(0);
    if (update & kViewTrimDrawingEdges) TrimDrawingEdges();
    // kViewRedrawNow implies the invalidation as well, so a caller need not add kViewRepaint to
    // it.
    if (update & (kViewRepaint | kViewRedrawNow)) InvalidatePlan();
    // Qt's repaint paints before it returns, whereas update would wait for the event loop.
    if (update & kViewRedrawNow) viewport()->repaint();
}

// Takes the document's command as a member pointer, so the three spreadsheet commands share one
// wait cursor. The override cursors form a stack, and each one set must be restored once; here
// that happens before the update bits are applied.
void CPluvixView::OnSpreadsheetCommand(unsigned (CVessaDoc::*command)())
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const unsigned update = (m_Document.*command)();
    QGuiApplication::restoreOverrideCursor();
    ApplyDocumentUpdate(update);
}

void CPluvixView::OnStormGraphCommand(int id)
{
    // The graph is drawn for the element of the last context menu, not for the selected one.
    cadshape* element = g_ContextElement;
    StormGraphCommand command;
    // FindStormGraphCommand fills in the suffix, axis title and kind. When it finds no graph for
    // this id and element, the command ends without a message.
    if (!element || !FindStormGraphCommand(id, *element, command)) return;
    ShowStormGraphs(element, element->GetName() + command.suffix, command.yTitle, command.kind);
}

// Puts the wait cursor around the free function of the same name. The leading :: is needed,
// because inside the class the plain name finds this method and not the function.
void CPluvixView::ShowStormGraphs(cadshape* element, const std::string& baseTitle, const std::string& yTitle, int kind)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ::ShowStormGraphs(this, element, baseTitle, yTitle, kind);
    QGuiApplication::restoreOverrideCursor();
}

void CPluvixView::OpenResultChart(CPluvixView*, const ResultChart& chart)
{
    OpenTraceFrame(this, m_TraceFrameCounter, chart);
}

void CPluvixView::RecordUndoStep(cadshape* element, int kind) { m_pUndoHistory->RecordStep(element, kind, 1.0); }

// ---------------------------------------------------------------------------------------------
// Context menus

void CPluvixView::OnRightButtonDown(QPoint client)
{
    // While an overflow route is being drawn the right button ends it (mouse editing); in the other
    // modes the mouse belongs to a tool.
    if (g_MouseMode != 1 || m_LinkTool == 2 || !g_ShapeList) return;
    // The click is kept in client coordinates, without the scroll offset, because PasteShape adds
    // the scroll position itself.
    m_RightClickPoint = CPoint(client.x(), client.y());
    const CPoint point = ClientToLogical(client);
    const double x = point.x, y = point.y;

    cadshape* element = nullptr;
    int onLabel = 0;
    // Nodes are tried before the general hit test, so a click near a node picks the node even
    // where a link's line runs through the same spot.
    if (cadshape* node = g_ShapeList->FindNearest(x, y, shapelist::kNearestNodesOnly)) {
        // The limits are squared distances: 10 is about 3.2 units and 100 is 10 units. A click 8
        // units away gives 64, which picks a pit but not an element of kKindNode.
        const float limit = node->m_Kind == kKindNode ? 10.0f : 100.0f;
        if (node->DistanceSquaredTo(x, y) <= limit) element = node;
    }
    // This is reached when no node was close enough. It is also the only step that can set
    // onLabel, so a click that picked a node above is never taken for a click on a label.
    if (!element) element = g_ShapeList->HitTest(this, x, y, &onLabel);

    bool near = false;
    if (element) {
        // An element from the hit test must also lie close enough for a menu: 350 squared is about
        // 18.7 units. Nodes accepted above pass again, since their limits of 10 and 100 are no
        // wider than the ones here.
        const float distance = element->DistanceSquaredTo(x, y);
        near = element->m_Kind == kKindNode ? distance <= 10.0f : distance <= 350.0f;
    }
    // A label opens Customise Text whatever the distance to its element, and g_ContextElement
    // keeps its earlier value.
    if (element && onLabel) {
        OnCustomiseText();
        return;
    }
    if (near) {
        // This is the element the menu's commands will act on, so it has to be set before the
        // popup is built from it.
        g_ContextElement = element;
        const ContextMenuState state = CurrentContextMenuState(m_AllDataComplete != 0);
        ShowContextPopup(ChooseContextMenuResource(state), ChooseContextPopup(*element), client);
    } else if (g_CopiedElement) {
        // Away from the elements the click offers the paste popup, and only when something has
        // been copied.
        ShowContextPopup(kContextMenuIndividual, kPopupPaste, client);
    }
}

void CPluvixView::ShowContextPopup(int resource, int popup, QPoint client)
{
    const ContextMenuState state = CurrentContextMenuState(m_AllDataComplete != 0);
    const std::vector<ContextMenuItem> items =
        BuildContextPopup(resource, static_cast<ContextPopup>(popup), g_ContextElement, state);
    // The previous menu is deleted here and not after use, because popup() returns while the menu
    // is still open. At most one context menu therefore exists at a time.
    delete m_ContextMenu;
    m_ContextMenu = new QMenu(this);
    m_ContextMenu->setObjectName(QString("ContextMenu%1_%2").arg(resource).arg(popup));
    std::vector<ContextMenuItem> shown = items;
    // Every element's popup ends with its printout level of detail.
    if (popup != kPopupPaste && g_ContextElement) {
        shown.push_back(ContextMenuItem{});
        shown.push_back(ContextMenuItem{kIdPrintoutDetail, "Printout Level of Detail"});
    }
    for (const ContextMenuItem& item : shown) {
        if (item.IsSeparator()) {
            m_ContextMenu->addSeparator();
            continue;
        }
        QAction* action = m_ContextMenu->addAction(QString::fromStdString(item.text));
        action->setObjectName(QString::number(item.id));
        action->setProperty("commandId", item.id);
        // Both sides must agree: the item as the popup was built, and the command's own current
        // state.
        action->setEnabled(item.enabled && GetCommandState(item.id).enabled);
        action->setCheckable(item.checkable);
        if (item.checkable) action->setChecked(item.checked);
        // The id is copied because item refers into the local vector, which is gone by the time
        // the user picks an entry.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    // The call returns at once; the choice arrives later through the triggered signal. Qt wants a
    // global position, so the client point is mapped first.
    m_ContextMenu->popup(viewport()->mapToGlobal(client));
}

// ---------------------------------------------------------------------------------------------
// Element commands

void CPluvixView::OnEditData()
{
    cadshape* element = g_ContextElement;
    if (!element) return;
    // Requests left over from earlier dialogs are taken and dropped, so that those read after
    // EditData belong to this edit alone.
    DialogService().TakeRequests();
    bool changed = false;
    int messages = 0;
    {
        // The messages the element shows itself (a weir without its upstream node says so) are
        // counted, so that a refusal is not taken for a missing dialog.
        CountingMessageService counting(MessageService());
        // The installed services are copied and only the message service is replaced, so dialogs
        // and files work as usual during the edit.
        PlatformServices services = InstalledServices();
        services.messages = &counting;
        ScopedServices use(services);
        changed = element->EditData(this);
        // The count is read inside the block because the counting service is a local that ends
        // with it.
        messages = counting.Count();
    }
    const CDialogService::Requests asked = DialogService().TakeRequests();
    // No change can mean three things. A dialog that was asked for and is missing is named by its
    // request; if no dialog was asked for and no message shown, the name comes from the element's
    // kind; otherwise the method stays silent. A weir that shows its own refusal gives a count of
    // 0 requests but 1 message, so nothing is added.
    if (!changed) {
        // A dialog that is not part of the program yet: say which.
        if (!asked.missing.empty())
            AfxMessageBox("The " + asked.missing.front() + " dialog is not available yet.");
        else if (asked.count == 0 && messages == 0)
            AfxMessageBox(std::string("The ") + DialogNameOfKind(element->m_Kind) + " dialog is not available yet.");
        return;
    }
    m_Document.SetModifiedFlag(true);
    element->ValidateData();
    // While the lengths are unscaled, the first pipe edited is handed to ScalePipeLengths as the
    // reference. Clearing the flag makes this happen once, and later pipe edits skip it. The kind
    // test comes before the static_cast, which does no check of its own.
    if (g_PipeLengthsUnscaled && element->m_Kind == kKindPipe) {
        g_ShapeList->ScalePipeLengths(this, static_cast<CConveyance*>(element));
        g_PipeLengthsUnscaled = 0;
        RefreshAfterEdit();
    }
    // The flags are computed after validation and scaling, so they describe the element as it now
    // stands.
    UpdateDataCompleteFlags(0);
    // The graph windows' counters are the result windows' own (they come with their part of the
    // program).
    if (g_ResultsAvailable)
        ClearResults();
    else
        InvalidatePlan();
    BackupAfterEdit();
}

void CPluvixView::OnDeleteContextElement()
{
    if (!g_ContextElement) return;
    // DeleteSelectedElement works on m_pSelected, so the menu's element has to become the
    // selection first. Another selected element is deselected beforehand, or it would keep its
    // selected state with nothing pointing at it.
    if (m_pSelected && m_pSelected != g_ContextElement) m_pSelected->Deselect(&ScratchDC());
    m_pSelected = g_ContextElement;
    // The argument 0 says that no further deletion follows, so the network is reconnected and the
    // undo step recorded at once.
    DeleteSelectedElement(0);
    // The menu that named the element has gone with it.
    g_ContextElement = nullptr;
}

void CPluvixView::OnReverseDirection()
{
    // The cast gives null both for no element and for one that is not a conveyance, and the
    // m_IsLink test then drops conveyances that are not links.
    auto* link = dynamic_cast<CConveyance*>(g_ContextElement);
    if (!link || !link->m_IsLink || !g_ShapeList) return;
    // An undo step first, then the change; the nodes' lists of links are rebuilt from the links' new
    // ends, and the results, which were computed for the other direction, are discarded.
    RecordUndoStep(link, 1);
    ReverseLinkDirection(*link);
    g_ShapeList->BuildTopology(1);
    m_Document.SetModifiedFlag(true);
    ClearResults();
    InvalidatePlan();
}

void CPluvixView::OnPrintoutDetail()
{
    cadshape* element = g_ContextElement;
    if (!element) return;
    const int mode = element->m_OwnPrintoutLevel;
    const int level = element->m_PrintoutLevel;
    // The copy must be taken before the dialog, since EditPrintoutDetail writes into the element
    // itself. If neither level changes, the method returns early, the copy is freed and no undo
    // step is recorded.
    std::unique_ptr<cadshape> before = CUndoHistory::SaveElementData(element);
    element->EditPrintoutDetail();
    if (element->m_OwnPrintoutLevel == mode && element->m_PrintoutLevel == level) return;
    // The step holds the element as it was before the dialog: Undo gives its printout level back.
    RecordDataChangeStep(this, element, std::move(before));
    m_Document.SetModifiedFlag(true);
    BackupAfterEdit();
}

void CPluvixView::OnCopyShape()
{
    if (!g_ContextElement) return;
    // A refused culvert leaves g_CopiedElement alone, so an element copied earlier can still be
    // pasted.
    if (g_ContextElement->m_Kind == kKindCulvert) {
        AfxMessageBox("You cannot create new culverts.  Please draw a headwall with an outgoing pipe and overflow route instead.");
        return;
    }
    // Only the pointer is kept. The duplicate is made in PasteShape, from the element as it is at
    // that time.
    g_CopiedElement = g_ContextElement;
}

void CPluvixView::OnPasteShape()
{
    // PasteShape takes its target from m_PastePoint. It is set to the place where the menu was
    // opened, not where its entry was clicked, and reset afterwards so that a later paste does not
    // reuse it.
    m_PastePoint = m_RightClickPoint;
    PasteShape();
    m_PastePoint = CPoint(-1, -1);
}

void CPluvixView::PasteShape()
{
    if (!g_CopiedElement || !g_ShapeList) return;
    // The results are dropped before the paste is tried, so they are gone even if no copy comes
    // back.
    ClearResults();
    const CPoint scroll = GetScrollPosition();
    // The offset moves the copy's reference point under the click. With the scroll at 200, a click
    // at 50 and the source at 120, dx is 200 + 50 - 120 = 130, which puts the copy at 250.
    const double dx = scroll.x + m_PastePoint.x - g_CopiedElement->m_X;
    const double dy = scroll.y + m_PastePoint.y - g_CopiedElement->m_Y;
    if (cadshape* pasted = PasteElementCopy(*g_ShapeList, *g_CopiedElement, dx, dy)) {
        // The copy starts unselected, because m_pSelected does not point at it.
        pasted->m_Selected = 0;
        // The network changed: the project is to be saved.
        m_Document.SetModifiedFlag(true);
        // A pasted link or sub-catchment is incomplete until it is connected and checked.
        UpdateDataCompleteFlags(0);
    }
    UpdateVisibility();
    InvalidatePlan();
}

void CPluvixView::OnSelectMedianStorms()
{
    if (g_ContextElement) g_ContextElement->SelectMedianStorms();
}

void CPluvixView::OnStraightLineFloodMapping()
{
    if (!g_ContextElement || !OffersStraightLineForFloodMapping(*g_ContextElement)) return;
    // This is a toggle: running the command a second time sets the element back.
    ToggleStraightLineForFloodMapping(*g_ContextElement);
    // The flag is kept in the project file.
    m_Document.SetModifiedFlag(true);
    InvalidatePlan();
}

void CPluvixView::RefreshAfterEdit()
{
    // OnEditData calls this after scaling the lengths, which can concern more pipes than the one
    // edited, so the whole list is walked. Without a shape list the loop does not run.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind == kKindPipe) e->UpdateEndPoints();
    InvalidatePlan();
    m_Document.SetModifiedFlag(true);
}

void CPluvixView::ShowOldPitDataBase()
{
    COldPitDataBaseData data;
    // The dialog gets a pointer to the program's own list of old pit types, not a copy of it.
    data.m_OldPitTypes = &g_OldPitTypeList;
    DialogService().RunDialog("CPitDataBase", data);
}

// ---------------------------------------------------------------------------------------------
// Find

bool CPluvixView::ScrollBy(int dx, int dy)
{
    const CPoint before = GetScrollPosition();
    // The target is kept between 0 and the scroll bar's maximum. From 40, a dx of -100 stops at 0;
    // from 0, a dx of -50 changes nothing, and if y stays too the method returns false, which lets
    // the caller skip its redraw.
    const int x = std::clamp(before.x + dx, 0, horizontalScrollBar()->maximum());
    const int y = std::clamp(before.y + dy, 0, verticalScrollBar()->maximum());
    if (x == before.x && y == before.y) return false;
    ScrollToPosition(CPoint(x, y));
    return true;
}

// Brings an element into view. With null it asks for a name and looks it up; OnFindIncomplete
// passes its element and skips the dialog. False means no element was found or the dialog was
// cancelled, not that the plan did not scroll.
bool CPluvixView::FindElement(cadshape* element)
{
    if (!g_ShapeList) return false;
    if (!element) {
        CFindData data;
        if (DialogService().RunDialog("CFindDlg", data) != IDOK) return false;
        element = g_ShapeList->FindByName(data.m_Label);
        if (!element) {
            AfxMessageBox(data.m_Label + " not found.", MB_ICONERROR, "Error");
            return false;
        }
    }
    double x = 0, y = 0;
    GetFindPosition(*element, x, y);
    const CPoint scroll = GetScrollPosition();
    // The scroll aims to put the element 30 units in from the top left corner. For x = 500 and a
    // scroll of 200, dx is 270 and the new scroll is 470. Near the drawing's edges ScrollBy clamps
    // this, and the element then sits elsewhere in the window.
    if (ScrollBy(static_cast<int>(x - 30 - scroll.x), static_cast<int>(y - 30 - scroll.y))) {
        // Visibility is worked out again before the repaint, as the scroll has changed what the
        // window shows.
        UpdateVisibility();
        InvalidatePlan();
        viewport()->repaint();
    }
    return true;
}

void CPluvixView::OnFind() { FindElement(nullptr); }

void CPluvixView::OnFindIncomplete()
{
    if (!g_ShapeList) return;
    cadshape* element = FindFirstIncompleteElement(*g_ShapeList);
    if (!element) return;
    FindElement(element);
    // The old selection is released before the new one is set, so that one element at most is the
    // view's selection. InvalidatePlan below makes the grips appear.
    if (m_pSelected && m_pSelected != element) m_pSelected->Deselect(&ScratchDC());
    element->Select(&ScratchDC());
    m_pSelected = element;
    InvalidatePlan();
    // FindElement refreshes visibility only when it scrolled, so it is done again here before
    // m_InView is read.
    UpdateVisibility();
    if (!element->m_InView) AfxMessageBox(IncompleteOffDrawingMessage(*element));
}

// ---------------------------------------------------------------------------------------------
// Customise Text

void CPluvixView::OnCustomiseText()
{
    // The dialog edits a copy of the settings, and the globals are written back only on OK, so
    // Cancel changes nothing. A new setting needs a line in both blocks.
    CCustomiseTextData data;
    data.m_PipeLabel = g_PipeLabelMode;
    data.m_NodeLabel = g_NodeLabelMode;
    data.m_IrregularLabel = g_IrregularLabelMode;
    data.m_ChannelLabel = g_ChannelLabelMode;
    data.m_CatchmentLabel = g_CatchmentLabelMode;
    data.m_OverflowRouteLabel = g_OverflowRouteLabelMode;
    data.m_HideZeroFlows = g_HideZeroFlows;
    if (DialogService().RunDialog("CCustomiseTextDlg", data) != IDOK) return;
    g_PipeLabelMode = data.m_PipeLabel;
    g_NodeLabelMode = data.m_NodeLabel;
    g_IrregularLabelMode = data.m_IrregularLabel;
    g_ChannelLabelMode = data.m_ChannelLabel;
    g_CatchmentLabelMode = data.m_CatchmentLabel;
    g_OverflowRouteLabelMode = data.m_OverflowRouteLabel;
    g_HideZeroFlows = data.m_HideZeroFlows;
    InvalidatePlan();
}

void CPluvixView::OnImportOkrimFiles()
{
    FileChoice runChoice;
    runChoice.open = true;
    runChoice.title = kOkrimRunFileTitle;
    runChoice.filter = kOkrimRunFileFilter;
    runChoice.defaultExtension = "dat";
    runChoice.initialPath = "*.dat";
    // Cancelling the run file is allowed: only the network is then imported.
    const std::optional<std::string> runFile = FileDialogService().ChooseFile(runChoice);
    // The second choice starts from the first, keeping the dat extension and initial path; only
    // the title and filter differ.
    FileChoice pipeChoice = runChoice;
    pipeChoice.title = kOkrimPipeFileTitle;
    pipeChoice.filter = kOkrimPipeFileFilter;
    const std::optional<std::string> pipeFile = FileDialogService().ChooseFile(pipeChoice);
    // The pipe file is required: cancelling it drops the import, including a run file already
    // chosen.
    if (!pipeFile) return;
    // The start value of -1 differs from the success value 1, so a run result that the import
    // never sets is not taken for one.
    int runResult = -1;
    const int result = ImportOkrimFiles(m_Document, runFile.value_or(std::string()), *pipeFile, &runResult);
    if (runResult == 1) {
        // Storms that came with the run file still have to be assigned, so both storm selections
        // are run straight after it.
        OnSelectMinorStorms();
        OnSelectMajorStorms();
    }
    // Files that were refused leave the project, and its results, as they were.
    const bool changed = result == 1 || runResult == 1;
    ApplyDocumentUpdate(kViewUpdateCompleteFlags | (changed ? kViewClearResults : 0u) | kViewRedrawNow);
}
