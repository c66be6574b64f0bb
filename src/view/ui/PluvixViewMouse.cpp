// Editing the network with the mouse on the plan: the drawing tools, picking and selecting, moving
// elements, their grips, vertices and labels, the area selection and its deletion, the property
// balloons and the picking of the two end nodes of a DXF long-section route.
//
// Everything is drawn on the back buffer in exclusive-or mode by the elements' own operations, so
// that drawing an element twice erases it; every operation that changes the network ends by
// redrawing the plan from the network.

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/UndoHistory.h"
#include "app/VessaDoc.h"
#include "app/ui/BalloonHelp.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/qt/QtImageDC.h"
#include "view/Globals.h"
#include "view/LongSection.h"

#include <QMouseEvent>

#include <cstdlib>

namespace {

// Squared drawing units of the picks.
constexpr float kPickSelected = 10.0f;          // the selected element is picked again
constexpr float kPickPlainNode = 10.0f;         // a plain node is picked directly
constexpr float kPickOtherNode = 100.0f;        // another node kind is picked directly
constexpr float kAreaSelectionDistance = 350.0f; // at or beyond: an area selection starts
constexpr float kBalloonDistance = 50.0f;       // balloons, and a node before a link's balloon
// A link end or vertex is placed only more than this far from the previous point, in x or y.
constexpr int kPlaceDistance = 4;

bool IsRoute(const cadshape* element) { return element && element->m_Kind == kKindOverflowRoute; }

bool MovedBeyond(CPoint a, CPoint b) { return std::abs(a.x - b.x) > kPlaceDistance || std::abs(a.y - b.y) > kPlaceDistance; }

constexpr const char* kRationalBasinMessage =
    "Please select a model other than the rational method as the default hydrological model.  See under Project / "
    "Hydrological Models menu item.  You will then be able to draw detention basins.";

} // namespace

// ---------------------------------------------------------------------------------------------
// The Draw commands

void CPluvixView::OnDrawCommand(int kind)
{
    const bool noModel = g_DefaultHydrologicalModel == nullptr;
    const bool rational = IsRationalDefault();
    switch (kind) {
    case kKindCatchment:
        if (!g_ShowCatchments) {
            g_ShowCatchments = 1;
            InvalidatePlan();
        }
        break;
    case kKindOverflowRoute:
        if (!g_ShowOverflowRoutes) {
            g_ShowOverflowRoutes = 1;
            InvalidatePlan();
        }
        break;
    case kKindDetentionBasin:
        if (noModel || rational) {
            AfxMessageBox(kRationalBasinMessage);
            return;
        }
        break;
    case kKindOrifice:
    case kKindWeir: {
        const bool orifice = kind == kKindOrifice;
        if (noModel) {
            AfxMessageBox(orifice ? "Please select a default hydrological mode (under Project / Hydrological Models).  You "
                                    "will then be able to draw orifices."
                                  : "Please select a default hydrological mode (under Project / Hydrological Models).  You "
                                    "will then be able to draw a weir.");
            return;
        }
        if (rational) {
            AfxMessageBox(orifice ? "Please select a model other than the rational method as the default hydrological "
                                    "model.  See under Project / Hydrological Models menu item.  You will then be able to "
                                    "draw orifices."
                                  : "Please select a model other than the rational method as the default hydrological "
                                    "model.  See under Project / Hydrological Models menu item.  You will then be able to "
                                    "draw weirs.");
            return;
        }
        break;
    }
    default:
        break;
    }
    StartDrawingTool(kind);
}

void CPluvixView::StartDrawingTool(int kind)
{
    m_DrawKind = kind;
    const bool nodeTool = kind < kKindPipe || kind > kKindWeir || (kind >= kKindBridge && kind <= kKindCatchment) ||
                          kind == kKindHeadwall;
    if (nodeTool) {
        m_NodeTool = 1;
    } else {
        if ((kind == kKindOverflowRoute || kind == kKindStream) && !m_bRouteReminderShown) {
            m_bRouteReminderShown = 1;
            AfxMessageBox("When drawing overflow routes as poly-lines or single lines, use the right mouse button to "
                          "specify the last point.",
                          MB_OK, "Reminder");
        }
        m_LinkTool = 1;
    }
    g_MouseMode = 0;
    SetCursorShape(m_DrawingCursor);
}

void CPluvixView::OnPropertyBalloons()
{
    g_PropertyBalloons = !g_PropertyBalloons;
    if (!g_PropertyBalloons) HideBalloon();
}

// ---------------------------------------------------------------------------------------------
// Selection

// Delete, the Edit menu and the tool bar follow the selection at once.
void CPluvixView::ClearSelection()
{
    if (!m_pSelected) return;
    m_pSelected->Deselect(&PlanDC());
    m_pSelected = nullptr;
    viewport()->update();
    UpdateCommands();
}

void CPluvixView::SelectElement(cadshape* element)
{
    ClearSelection();
    if (!element) return;
    element->Select(&PlanDC());
    m_pSelected = element;
    viewport()->update();
    UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// Left button down

void CPluvixView::OnLeftButtonDown(QPoint client, Qt::KeyboardModifiers)
{
    if (m_bIndexSheet) return;
    if (m_bZoomFactorMode) {
        ZoomFactorAt(client);
        return;
    }
    if (m_ZoomWindowState == 1) {
        m_ZoomWindowState = 2;
        m_BandStart = CPoint(client.x(), client.y());
        m_BandRect = CRect(client.x(), client.y(), client.x(), client.y());
        return;
    }
    if (m_PanState == 1) {
        StartPan(client);
        return;
    }
    // A band or a pan being dragged owns the mouse.
    if (m_ZoomWindowState == 2 || m_AreaSelectState == 2 || m_PanState == 2) return;

    const CPoint point = ClientToLogical(client);
    if (m_LinkTool == 1 || m_NodeTool == 1) {
        BeginDrawnElement(point);
    } else if (g_MouseMode == 1) {
        PickForEditing(client, point);
    } else if (g_MouseMode == 3 || g_MouseMode == 4) {
        PickRouteNode(point);
    }
}

void CPluvixView::BeginDrawnElement(CPoint point)
{
    const bool link = m_LinkTool == 1;
    int& tool = link ? m_LinkTool : m_NodeTool;
    ClearSelection();
    tool = 2;
    ClearResults();
    m_PressPoint = m_CurrentPoint = point;
    CQtImageDC& dc = PlanDC();
    std::unique_ptr<cadshape> made = CreateDrawnElement(m_DrawKind, &dc, point);
    if (!made) {
        tool = 0;
        return;
    }
    // A stream is drawn as the overflow route it is.
    if (m_DrawKind == kKindStream) m_DrawKind = kKindOverflowRoute;
    cadshape* element = made.release();
    g_ShapeList->AddShape(element);
    element->m_InView = 1;
    m_pPicked = element;
    // A link shows its rubber band while it is drawn; any other element itself.
    if (link)
        DrawRubberBand(dc);
    else
        element->Draw(this, &dc);
    viewport()->update();
    m_AllDataComplete = m_PipeDesignDataComplete = m_PitDesignDataComplete = 0;
    m_Document.SetModifiedFlag(true);
    SetCursorShape(m_DrawingCursor);
}

void CPluvixView::PickForEditing(QPoint client, CPoint point)
{
    m_PressPoint = m_CurrentPoint = point;
    if (!g_ShapeList) return;

    // The selected element again, a node right under the pointer, or what the hit test finds.
    cadshape* picked = nullptr;
    int onLabel = 0;
    if (m_pSelected && m_pSelected->DistanceSquaredTo(point.x, point.y) <= kPickSelected) {
        picked = m_pSelected;
    } else if (!m_pSelected) {
        cadshape* node = g_ShapeList->FindNearest(point.x, point.y, shapelist::kNearestNodesOnly);
        if (node && node->DistanceSquaredTo(point.x, point.y) <= (node->m_Kind == kKindNode ? kPickPlainNode : kPickOtherNode))
            picked = node;
    }
    if (!picked) picked = g_ShapeList->HitTest(this, point.x, point.y, &onLabel);
    m_pPicked = picked;
    m_bOnLabel = onLabel;
    if (!picked) return;
    if (picked->m_IsNode) picked->SaveConnections();

    if (onLabel) {
        ClearSelection();
        g_MouseMode = 2;
        SetCursorShape(m_MoveCursor);
        return;
    }
    if (picked->DistanceSquaredTo(point.x, point.y) >= kAreaSelectionDistance) {
        InvalidatePlan();
        ClearSelection();
        m_pPicked = nullptr;
        m_AreaSelectState = 2;
        m_BandStart = CPoint(client.x(), client.y());
        m_BandRect = CRect(client.x(), client.y(), client.x(), client.y());
        viewport()->update();
        return;
    }
    if (picked == m_pSelected) {
        m_pUndoHistory->RecordStep(picked, CUndoHistory::kMove, 1.0);
        SetCursorShape(m_MoveCursor);
        m_pGrabbedVertex = nullptr;
        if (IsRoute(picked))
            picked->FindVertexAt(point, m_pGrabbedVertex);
        else
            picked->PickGrip(point);
        picked->DrawLabel(&PlanDC(), 0);
        viewport()->update();
        g_MouseMode = 2;
        return;
    }
    InvalidatePlan();
    SelectElement(picked);
}

void CPluvixView::PickRouteNode(CPoint point)
{
    auto* node = dynamic_cast<Node*>(g_ShapeList ? g_ShapeList->FindNearest(point.x, point.y, shapelist::kNearestNodesOnly)
                                                 : nullptr);
    if (g_MouseMode == 3) {
        if (!node) return;
        g_RouteTopNode = node;
        SelectElement(node);
        g_MouseMode = 4;
        ShowStatus("Please left click on the BOTTOM node of the DXF long section route.");
        return;
    }
    if (!node) return;
    g_RouteBottomNode = node;
    SelectElement(node);
    g_MouseMode = 1;
    CSafePtrList<CConveyance> route;
    float length = 0.0f;
    if (g_RouteTopNode && FindRouteBetweenNodes(g_RouteTopNode, g_RouteBottomNode, route, length, 1)) {
        m_Document.SetModifiedFlag(true);
        m_Document.m_CurrentLongSection = AppendLongSectionDefinition(
            g_RouteTopNode->GetName(), g_RouteBottomNode->GetName(), *g_RouteTopNode, *g_RouteBottomNode);
        m_Document.m_CurrentLongSectionIndex = g_LongSections.GetCount() - 1;
        ShowStatus("Press F1 for help");
    } else {
        AfxMessageBox(Format("ERROR: There is no valid route between %s and %s.   The top node must be upstream of the "
                             "bottom, and there must be continuous pipes or channels between them.  (Overflow routes "
                             "don't count).",
                             g_RouteTopNode ? g_RouteTopNode->GetName().c_str() : "",
                             g_RouteBottomNode->GetName().c_str()));
    }
    // The DXF long-section export goes on from here with the two nodes.
    ApplyDocumentUpdate(m_Document.ExportDxfLongSection());
}

// ---------------------------------------------------------------------------------------------
// Mouse move

void CPluvixView::DrawRubberBand(CDC& dc)
{
    auto* link = dynamic_cast<CConveyance*>(m_pPicked);
    if (!link) return;
    if (IsRoute(link)) {
        // A route's own placing of its label would put its ends on its middle segment: the band's
        // ends are set as they are.
        link->m_StartX = m_PressPoint.x;
        link->m_StartY = m_PressPoint.y;
        link->m_EndX = m_CurrentPoint.x;
        link->m_EndY = m_CurrentPoint.y;
    } else {
        link->SetEndPoints(&dc, m_PressPoint, m_CurrentPoint);
    }
    // The straight line of the link base, whatever the link draws when it is finished.
    link->CConveyance::Draw(this, &dc);
}

void CPluvixView::OnMouseMove(QPoint client, Qt::KeyboardModifiers)
{
    if (m_ZoomWindowState == 2 || m_AreaSelectState == 2) {
        m_BandRect = CRect(m_BandStart.x, m_BandStart.y, client.x(), client.y());
        m_BandRect.NormalizeRect();
        SetCursorShape(QCursor(Qt::CrossCursor));
        viewport()->update();
        return;
    }
    if (m_PanState == 2) {
        MovePan(client);
        return;
    }
    if (m_bIndexSheet) {
        // The box follows the pointer; the drawing is scaled to the window.
        const CSize size = m_Document.m_DrawingSize;
        const double sx = static_cast<double>(size.cx) / std::max(1, viewport()->width());
        const double sy = static_cast<double>(size.cy) / std::max(1, viewport()->height());
        const CPoint centre(static_cast<int>(client.x() * sx), static_cast<int>(client.y() * sy));
        const CSize half(m_IndexBox.Width() / 2, m_IndexBox.Height() / 2);
        m_IndexBox = CRect(centre.x - half.cx, centre.y - half.cy, centre.x - half.cx + 2 * half.cx,
                           centre.y - half.cy + 2 * half.cy);
        InvalidatePlan();
        return;
    }
    const CPoint point = ClientToLogical(client);
    if (m_LinkTool == 2 && m_pPicked) {
        CQtImageDC& dc = PlanDC();
        DrawRubberBand(dc);  // erased where it was
        m_CurrentPoint = point;
        DrawRubberBand(dc);
        viewport()->update();
        return;
    }
    if (m_NodeTool == 2 && m_pPicked) {
        m_pPicked->MoveTo(this, &PlanDC(), point);
        m_CurrentPoint = point;
        viewport()->update();
        return;
    }
    if (g_MouseMode == 2 && m_pPicked) {
        DragPicked(point);
        return;
    }
    if (g_PropertyBalloons) UpdateBalloon(point);
}

void CPluvixView::DragPicked(CPoint point)
{
    const CPoint previous = m_CurrentPoint;
    m_CurrentPoint = point;
    CQtImageDC& dc = PlanDC();
    if (m_bOnLabel) {
        m_pPicked->MoveLabel(&dc, previous, point);
    } else if (point.x != previous.x || point.y != previous.y) {
        if (IsRoute(m_pPicked))
            m_pPicked->DragVertex(&dc, previous, point, m_pGrabbedVertex);
        else if (m_pPicked->m_IsLink)
            m_pPicked->DragGrip(&dc, previous, point);
        else
            m_pPicked->MoveTo(this, &dc, point);
        if (m_pPicked->m_Kind >= kKindPump) g_RedrawAfterTopology = 1;
    }
    viewport()->update();
}

void CPluvixView::HideBalloon()
{
    if (m_pBalloon) m_pBalloon->Hide();
    m_pBalloon.reset();
    m_pBalloonElement = nullptr;
}

void CPluvixView::UpdateBalloon(CPoint point)
{
    if (!g_ShapeList) return;
    if (m_pBalloon && m_pBalloonElement) {
        bool hide = m_pBalloonElement->DistanceSquaredTo(point.x, point.y) >= kBalloonDistance;
        if (!hide && m_pBalloonElement->m_IsLink) {
            // A node under the pointer comes before the link's balloon.
            cadshape* node = g_ShapeList->FindNearest(point.x, point.y, shapelist::kNearestNodesOnly);
            hide = node && node->DistanceSquaredTo(point.x, point.y) < kBalloonDistance;
        }
        if (hide) HideBalloon();
        return;
    }
    if (m_pBalloon || m_bIndexSheet) return;
    cadshape* element = g_ShapeList->HitTest(this, point.x, point.y, nullptr);
    if (!element || !element->m_DataComplete || !(element->DistanceSquaredTo(point.x, point.y) < kBalloonDistance)) return;
    std::string text, title;
    if (!element->GetInfoText(text, title)) return;
    const CPoint scroll = GetScrollPosition();
    const CPoint anchor(static_cast<int>(element->m_X) - scroll.x, static_cast<int>(element->m_Y) - scroll.y);
    m_pBalloon = std::make_unique<CBalloonHelp>();
    m_pBalloon->Create(title, text, anchor, 0, viewport(), std::string(), 0);
    m_pBalloonElement = element;
}

// ---------------------------------------------------------------------------------------------
// Left button up

void CPluvixView::OnLeftButtonUp(QPoint client, Qt::KeyboardModifiers modifiers)
{
    if (m_AreaSelectState == 2) {
        FinishAreaSelection(client);
    } else if (m_LinkTool == 2 && m_pPicked) {
        const CPoint release = ClientToLogical(client);
        if (IsRoute(m_pPicked))
            AddRouteVertex(release);
        else
            FinishLink(release, modifiers);
    } else if (m_NodeTool == 2 && m_pPicked) {
        FinishNode(modifiers);
    } else if (g_MouseMode == 2) {
        FinishMove(modifiers);
    }
    if (!m_LinkTool && !m_NodeTool && g_MouseMode != 2) SetCursorShape(g_MouseMode == 0 ? m_DrawingCursor : QCursor(Qt::ArrowCursor));
}

void CPluvixView::AddRouteVertex(CPoint release)
{
    if (!MovedBeyond(release, m_PressPoint)) return;
    CQtImageDC& dc = PlanDC();
    DrawRubberBand(dc);  // erased: the segment becomes part of the polyline
    m_PressPoint = m_CurrentPoint = release;
    m_pPicked->AddVertex(release);
    InvalidatePlan();
}

void CPluvixView::FinishLink(CPoint release, Qt::KeyboardModifiers modifiers)
{
    // A link released within a few units of where it began is not finished: drawing goes on.
    if (!MovedBeyond(m_PressPoint, m_CurrentPoint)) return;
    cadshape* link = m_pPicked;
    CQtImageDC& dc = PlanDC();
    DrawRubberBand(dc);  // erased
    link->SetEndPoints(&dc, m_PressPoint, m_CurrentPoint);
    if (link->m_Kind >= kKindPump) link->AddVertex(release);
    ConnectDrawnLink(dc);
    if (modifiers & Qt::ShiftModifier) {
        // The tool stays armed for the next link; this one records no undo step.
        m_LinkTool = 1;
        return;
    }
    m_LinkTool = 0;
    g_MouseMode = 1;
    ClearResults();
    m_pUndoHistory->RecordStep(link, CUndoHistory::kDraw, 1.0);
}

void CPluvixView::ConnectDrawnLink(CQtImageDC& dc)
{
    cadshape* link = m_pPicked;
    link->PlaceLabel(&dc);
    g_ShapeList->SnapLinkToNodes(this, link);
    g_ShapeList->BuildTopology(1);
    // The whole plan is drawn again, the finished link with its label among it.
    g_RedrawAfterTopology = 0;
    m_pPicked = nullptr;
    InvalidatePlan();
}

bool CPluvixView::EndRouteWithRightButton(QPoint client)
{
    if (!(m_LinkTool == 2 && IsRoute(m_pPicked))) return false;
    FinishRoute(ClientToLogical(client));
    return true;
}

void CPluvixView::FinishRoute(CPoint point)
{
    cadshape* route = m_pPicked;
    CQtImageDC& dc = PlanDC();
    DrawRubberBand(dc);  // erased
    route->AddVertex(point);
    m_LinkTool = 0;
    g_MouseMode = 1;
    ConnectDrawnLink(dc);
    ClearResults();
    m_pUndoHistory->RecordStep(route, CUndoHistory::kDraw, 1.0);
    SetCursorShape(QCursor(Qt::ArrowCursor));
}

void CPluvixView::FinishNode(Qt::KeyboardModifiers modifiers)
{
    cadshape* element = m_pPicked;
    CQtImageDC& dc = PlanDC();
    g_ShapeList->ReattachLinksToNode(this, &dc, element);
    if (g_ResultsAvailable)
        ClearResults();
    else
        UpdateDataCompleteFlags(0);
    m_pUndoHistory->RecordStep(element, CUndoHistory::kDraw, 1.0);
    m_pPicked = nullptr;
    UpdateVisibility();
    InvalidatePlan();
    if (modifiers & Qt::ShiftModifier) {
        m_NodeTool = 1;
        return;
    }
    m_NodeTool = 0;
    m_DrawKind = 0;
    g_MouseMode = 1;
}

void CPluvixView::FinishMove(Qt::KeyboardModifiers modifiers)
{
    g_MouseMode = 1;
    cadshape* element = m_pPicked;
    if (element && !m_bOnLabel) {
        auto* node = element->m_IsNode ? dynamic_cast<Node*>(element) : nullptr;
        if (node && (modifiers & Qt::ShiftModifier)) {
            // The node's links and sub-catchment keep to it.
            const double dx = node->m_X - node->m_SavedX;
            const double dy = node->m_Y - node->m_SavedY;
            MoveNodeAttachments(*node, dx, dy);
            m_pUndoHistory->MarkMoveWithAttachments();
        } else {
            CQtImageDC& dc = PlanDC();
            element->SaveConnections();
            g_ShapeList->ReattachLinksToNode(this, &dc, element);
            UpdateDataCompleteFlags(0);
            element->m_Selected = 0;
            if (g_ResultsAvailable && element->ConnectionsChanged()) ClearResults();
        }
        // Selected again: the plan is drawn anew with its grips.
        element->m_Selected = 1;
        m_pSelected = element;
    }
    m_bOnLabel = 0;
    m_pGrabbedVertex = nullptr;
    m_pPicked = nullptr;
    g_RedrawAfterTopology = 0;
    m_Document.SetModifiedFlag(true);
    UpdateVisibility();
    InvalidatePlan();
}

// ---------------------------------------------------------------------------------------------
// Area selection and its deletion

void CPluvixView::FinishAreaSelection(QPoint client)
{
    m_AreaSelectState = 0;
    m_BandRect = CRect();
    SetCursorShape(QCursor(Qt::ArrowCursor));
    viewport()->update();
    const CPoint press = ClientToLogical(QPoint(m_BandStart.x, m_BandStart.y));
    const CPoint release = ClientToLogical(client);
    CRect area(press.x, press.y, release.x, release.y);
    area.NormalizeRect();
    // Dragged to the left: what the band crosses; to the right: what it encloses.
    const bool crossing = release.x < press.x;
    m_AreaSelection.RemoveAll();
    CQtImageDC& dc = PlanDC();
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (!IsElementInArea(*e, area, crossing)) continue;
        m_AreaSelection.AddTail(e);
        e->Select(&dc);
    }
    viewport()->update();
    if (m_AreaSelection.IsEmpty()) return;
    if (AfxMessageBox("Do you want to delete all the selected items?  You will not be able to undo this.",
                      MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        DeleteAreaSelection();
        return;
    }
    ClearResults();
    while (!m_AreaSelection.IsEmpty()) m_AreaSelection.RemoveHead()->Deselect(&dc);
    InvalidatePlan();
}

void CPluvixView::DeleteAreaSelection()
{
    while (!m_AreaSelection.IsEmpty()) {
        cadshape* element = m_AreaSelection.RemoveHead();
        if (m_AreaSelection.IsEmpty()) g_RedrawAfterTopology = 1;
        ClearSelection();
        m_pSelected = element;
        DeleteSelectedElement(1);
        // Nothing keeps the element now: no undo step, no pointer of the view, no program-wide list.
        m_pUndoHistory->ForgetElement(element);
        DropFromProgramLists(element);
        delete element;
    }
    FinishDeletion();
}
