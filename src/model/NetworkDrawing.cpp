// The container's drawing of the whole network: which elements are in view, the plan drawn element
// by element in exclusive-or mode with the title block, the flooded areas of the results, the
// outline of a moved block, and the zoom, scaling and moving of the whole drawing.

#include "model/Shapelist.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "conveyance/Pipe.h"
#include "overflow/OverflowRoute.h"
#include "platform/DC.h"
#include "platform/Services.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The x of an element that has no place on the plan; moving the drawing leaves it there.
constexpr double kNoPlaceX = -32760.0;
// Without g_AllowLargeDrawing the drawing grows to at most this many drawing units across.
constexpr double kLargestDrawingWidth = 32000.0;

} // namespace

// ---------------------------------------------------------------------------------------------
// Visibility

void shapelist::UpdateVisibility(CPluvixView* view)
{
    CPlanViewAccess* access = PlanViewAccess();
    if (!access) {
        // Without a plan view nothing is on screen.
        g_VisibleElements.RemoveAll();
        for (cadshape* e = m_Head; e; e = e->m_Next) e->m_InView = 0;
        return;
    }
    UpdateVisibility(access->GetVisibleRect(view));
}

// Rebuilds g_VisibleElements from nothing, in chain order. Each element decides for itself whether
// it lies in the rectangle, so its own UpdateVisibility must run before m_InView is tested. The
// list holds plain pointers to elements the chain also holds.
void shapelist::UpdateVisibility(const CRect& visibleRect)
{
    g_VisibleElements.RemoveAll();
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        e->UpdateVisibility(visibleRect);
        if (e->m_InView) g_VisibleElements.AddTail(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void shapelist::DrawAll(CDC* dc, CPluvixView* view, int all)
{
    if (!dc) return;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        // With all at 0 this trusts the m_InView flags left by the last UpdateVisibility, so after
        // the visible rectangle changes the flags must be renewed before drawing.
        if (!all && !e->m_InView) continue;
        // Nodes draw by inverting pixels (R2_NOT and SRCINVERT in Node::Draw), so a second drawing
        // over the same pixels takes them off again. Each element must be drawn exactly once in a
        // pass.
        e->DrawLabel(dc, 0);
        e->Draw(view, dc);
    }
    CPlanViewAccess* access = PlanViewAccess();
    // The handles go on after the elements, and for the selected element even when it is out of
    // view.
    if (cadshape* selected = access ? access->GetSelectedElement(view) : nullptr) selected->DrawSelectionHandles(dc);
    DrawTitleBlock(dc, view, 0, 1.0);
}

// Prepares the three title lines as white text on black in a memory bitmap and then combines it
// with dc in one SRCINVERT copy. Black pixels leave the plan as it is and white ones invert it, so
// an identical second call removes the title block.
void shapelist::DrawTitleBlock(CDC* dc, CPluvixView* view, int window, double scale)
{
    CPlanViewAccess* access = PlanViewAccess();
    CVessaDoc* document = access ? access->GetDocument(view) : nullptr;
    // A null access gives a null document, so this test also covers the later use of access.
    if (!dc || !document) return;
    const std::string lines[3] = {document->m_TitleLine1, document->m_TitleLine2, document->m_TitleLine3};
    if (lines[0].empty() && lines[1].empty() && lines[2].empty()) return;

    int height = static_cast<int>(36.0 * scale);
    CPoint corner(document->m_DrawingSize.cx, document->m_DrawingSize.cy);
    // Window mode ignores scale and sizes the text against the zoom: at zoom 2 the height is 36 /
    // 2 = 18, at zoom 0.5 it is 72. The block then hangs on the corner of the visible rectangle
    // instead of the corner of the drawing.
    if (window) {
        if (g_DrawingZoom <= 0.0) return;
        height = static_cast<int>(36.0 / g_DrawingZoom);
        corner = access->GetVisibleRect(view).BottomRight();
    }

    std::unique_ptr<CDC> memory = dc->CreateCompatibleDC();
    if (!memory) return;
    CFont font;
    font.CreateFont(height, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    // The text has to be measured with this font before the bitmap can be sized. Font and bitmap
    // are declared after the memory context and so are destroyed before it, which is why both are
    // deselected below.
    CFont* oldFont = memory->SelectObject(&font);
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, static_cast<int>(memory->GetTextExtent(line).cx));
    TEXTMETRIC metrics;
    memory->GetTextMetrics(&metrics);
    const int lineHeight = metrics.tmHeight;
    CBitmap bitmap;
    // The bitmap is made to match dc, not the memory context: a new memory context holds a
    // one-pixel monochrome bitmap, and matching that would give a monochrome picture. Blank lines
    // still take up a row, so the height is fixed at three.
    if (width > 0 && lineHeight > 0 && bitmap.CreateCompatibleBitmap(dc, width, 3 * lineHeight)) {
        CBitmap* oldBitmap = memory->SelectObject(&bitmap);
        memory->FillSolidRect(0, 0, width, 3 * lineHeight, RGB(0, 0, 0));
        memory->SetBkMode(TRANSPARENT);
        memory->SetTextColor(RGB(255, 255, 255));
        memory->SetTextAlign(TA_RIGHT | TA_TOP);
        for (int i = 0; i < 3; ++i) memory->TextOut(width, i * lineHeight, lines[i]);
        // The block's lower right corner lands on corner. With corner (1000, 800), width 200 and
        // line height 36 the copy starts at (800, 692).
        dc->BitBlt(corner.x - width, corner.y - 3 * lineHeight, width, 3 * lineHeight, memory.get(), 0, 0,
                   SRCINVERT);
        if (oldBitmap) memory->SelectObject(oldBitmap);
    }
    if (oldFont) memory->SelectObject(oldFont);
}

void shapelist::DrawResultsOverlay(CDC* dc, CPluvixView* view)
{
    if (!dc || !g_ResultsAvailable || !g_UnsteadyHydraulics) return;
    // The storage-routing layouts of the RORB and WBNM models have no flood map.
    if (g_DefaultHydrologicalModel && (g_DefaultHydrologicalModel->m_Type == 6 || g_DefaultHydrologicalModel->m_Type == 7))
        return;

    // The drawing's scale from the longest link that is not an overflow route (the first of equal
    // ones): its drawn length over its length.
    const CConveyance* longest = nullptr;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (!e->m_IsLink || e->m_Kind == kKindOverflowRoute) continue;
        const auto* link = dynamic_cast<const CConveyance*>(e);
        // A length above 0 is required because it becomes the divisor of the scale.
        if (link && link->m_Length > 0.0f && (!longest || link->m_Length > longest->m_Length)) longest = link;
    }
    if (!longest) return;
    // A link drawn 300 units from end to end with a length of 150 gives 2 drawing units per unit
    // of length. The straight distance between the ends is used.
    const double scale =
        std::hypot(longest->m_EndX - longest->m_StartX, longest->m_EndY - longest->m_StartY) / longest->m_Length;

    // Flooded areas are painted over the plan, not inverted into it, so areas that overlap do not
    // cancel each other. WINDING also fills the parts where an outline crosses itself in the same
    // direction.
    const int oldRop = dc->SetROP2(R2_COPYPEN);
    CGdiObject* oldBrush = dc->SelectStockObject(DKGRAY_BRUSH);
    const int oldFillMode = dc->SetPolyFillMode(WINDING);
    auto routeInView = [](cadshape* e) {
        return e->m_InView && e->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(e) : nullptr;
    };
    // Three passes over the chain: every route in view first receives the scale, then the nodes
    // trim and draw their areas, and the routes are filled last. The first pass passes no device
    // context. Keep the order, since the nodes and the fill come after the routes have been given
    // the scale.
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (COverflowRoute* route = routeInView(e)) route->DrawFloodExtent(scale);
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (!e->m_InView || !e->m_IsNode) continue;
        if (auto* node = dynamic_cast<Node*>(e)) {
            // Trimming comes before drawing so that the node draws the trimmed outlines.
            node->TrimFloodOutlines();
            node->DrawFloodArea(dc, view);
        }
    }
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (COverflowRoute* route = routeInView(e)) route->FillFloodExtent(dc);
    dc->SetPolyFillMode(oldFillMode);
    if (oldBrush) dc->SelectObject(oldBrush);
    dc->SetROP2(oldRop);
}

// Moves the dotted outline so that its middle lies on centre. R2_NOTXORPEN restores the pixels
// when the same rectangle is drawn twice, so the first Rectangle wipes the old outline and the
// second shows the new one. This needs the outline to be on screen at the stored block rectangle
// when the call is made.
void shapelist::DrawBlockOutline(CPluvixView* view, CDC* dc, CPoint centre)
{
    CPlanViewAccess* access = PlanViewAccess();
    if (!dc || !access) return;
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    CRect block = access->GetBlockRect(view);
    dc->Rectangle(block);
    const CPoint middle = block.CenterPoint();
    // A block from x 100 to 200 has its middle at 150; a centre at 180 moves it by 30. The size
    // does not change.
    block.OffsetRect(centre.x - middle.x, centre.y - middle.y);
    dc->Rectangle(block);
    // The stored rectangle is what the next call draws to wipe this outline.
    access->SetBlockRect(view, block);
    dc->SetROP2(oldRop);
    if (oldBrush) dc->SelectObject(oldBrush);
    if (oldPen) dc->SelectObject(oldPen);
}

// ---------------------------------------------------------------------------------------------
// Zoom, scale and move

int shapelist::ZoomBy(CPluvixView* view, CVessaDoc* document, double& factor, int allowShrink)
{
    CPlanViewAccess* access = PlanViewAccess();
    // The undo history goes before any check, so it is discarded even when the call ends without a
    // zoom.
    if (access) access->DiscardUndoHistory(view);
    // A factor of 0 or below (or not a number) would fold the drawing onto itself: no zoom.
    if (!std::isfinite(factor) || factor <= 0.0) return 0;

    const double width = document ? document->m_DrawingSize.cx : 0.0;
    const double height = document ? document->m_DrawingSize.cy : 0.0;
    // factor is also a result: the caller sees the value really used. A drawing 20000 wide with
    // factor 2 would reach 40000, so factor becomes 32000 / 20000 = 1.6 and the zoom goes on with
    // that. Without a document the width is 0 and the limit does not apply.
    if (!g_AllowLargeDrawing && width * factor > kLargestDrawingWidth) {
        factor = kLargestDrawingWidth / width;
        AfxMessageBox("Drawing will reach the maximum possible size.  It cannot be expanded beyond this size.",
                      MB_OK | MB_ICONWARNING, "Warning");
    }
    if (!allowShrink && factor < 1.0 && access) {
        const CRect client = access->GetVisibleRect(view);
        // Shrinking stops where the drawing would no longer fill the visible rectangle in either
        // direction. With width 2000, a visible width of 1500 and factor 0.5 the result would be
        // 1000, so nothing is changed and factor goes back as 1.
        if (width * factor < client.Width() || height * factor < client.Height()) {
            factor = 1.0;
            return 0;
        }
    }

    // Map scale, map offset, zoom, drawing size, elements and background must all take the same
    // factor, or plan and map coordinates would drift apart. Nothing after this point returns
    // early.
    g_MapScale *= factor;
    g_MapOffset *= factor;
    g_DrawingZoom *= factor;
    if (document) {
        document->m_DrawingSize.cx = static_cast<int>(width * factor);
        document->m_DrawingSize.cy = static_cast<int>(height * factor);
    }
    // The network is reconnected while links and nodes still share the old coordinates.
    ReconnectNetwork(nullptr, 0);
    ScaleElements(factor);
    for (CBkgShape* shape : g_BackgroundShapes)
        if (shape) shape->ScaleBy(factor);
    return 1;
}

void shapelist::ScaleElements(double factor)
{
    // Elements attached to nodes see the node positions before the nodes are scaled.
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (!e->m_IsNode) e->ScaleBy(factor);
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (e->m_IsNode) e->ScaleBy(factor);
}

// Scales the elements, the zoom and the map scale only; drawing size, g_MapOffset and background
// shapes keep their values. The factor has to be above 0, as the checks of ZoomBy do not run here.
void shapelist::ScaleAll(double factor)
{
    ScaleElements(factor);
    g_DrawingZoom *= factor;
    g_MapScale *= factor;
}

void shapelist::MoveAll(double dx, double dy, int withBackground)
{
    // The exact comparison works because the marker is a whole number that is stored without
    // rounding.
    for (cadshape* e = m_Head; e; e = e->m_Next)
        if (e->m_X != kNoPlaceX) e->MoveBy(dx, dy);
    if (!withBackground) return;
    for (CBkgShape* shape : g_BackgroundShapes)
        if (shape) shape->MoveBy(dx, dy);
    // The origin moves against the drawing so that the elements keep their map coordinates: with
    // dx 50 and a map scale of 2 the x origin drops by 25. The y term has the other sign because
    // map y runs against drawing y. Without the background the origin stays, so the elements
    // really change their place on the map.
    g_MapOriginX -= dx / g_MapScale;
    g_MapOriginY += dy / g_MapScale;
}

// ---------------------------------------------------------------------------------------------
// Printing

void shapelist::Print(CDC* dc, CPluvixView* view)
{
    if (!dc) return;
    CPlanViewAccess* access = PlanViewAccess();
    CVessaDoc* document = access ? access->GetDocument(view) : nullptr;
    // In MM_ISOTROPIC mode the window extent must be set before the viewport extent, because GDI
    // trims the viewport to keep both axes at one scale. Extents of at least 1 keep that ratio
    // defined for an empty rectangle.
    dc->SetMapMode(MM_ISOTROPIC);
    if (g_PrintCurrentWindowOnly && access) {
        const CRect window = access->GetVisibleRect(view);
        dc->SetWindowExt(std::max(1, window.Width()), std::max(1, window.Height()));
        dc->SetWindowOrg(window.left, window.top);
    } else {
        const CSize size = document ? document->m_DrawingSize : CSize(1, 1);
        dc->SetWindowExt(std::max(1, static_cast<int>(size.cx)), std::max(1, static_cast<int>(size.cy)));
        dc->SetWindowOrg(0, 0);
    }
    dc->SetViewportExt(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));

    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // The background is printed first so that the network lies on top of it.
    if (g_ShowBackground)
        for (CBkgShape* shape : g_BackgroundShapes)
            if (shape) shape->Draw(dc);
    // The whole chain is printed without looking at m_InView, also when only the current window is
    // wanted; the window origin and extent decide what reaches the page.
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        e->PrintLabel(dc);
        e->PrintShape(view, dc);
    }
    // A label height below 14 makes the title block smaller in proportion (not empty).
    PrintTitleBlock(dc, view, g_PrintCurrentWindowOnly, g_PrintLabelHeight / 14.0);
    if (oldPen) dc->SelectObject(oldPen);
}

void shapelist::PrintTitleBlock(CDC* dc, CPluvixView* view, int window, double scale)
{
    CPlanViewAccess* access = PlanViewAccess();
    CVessaDoc* document = access ? access->GetDocument(view) : nullptr;
    if (!dc || !document) return;
    const std::string lines[3] = {document->m_TitleLine1, document->m_TitleLine2, document->m_TitleLine3};
    if (lines[0].empty() && lines[1].empty() && lines[2].empty()) return;

    // For the whole drawing the basic size is doubled; for the current window it follows the zoom.
    const double s = window ? g_DrawingZoom : 2.0;
    const CPoint corner = window ? access->GetVisibleRect(view).BottomRight()
                                 : CPoint(document->m_DrawingSize.cx, document->m_DrawingSize.cy);
    // One value serves as font height and line spacing. For the whole drawing a label height of 14
    // gives 18 * 2 * 1 = 36, and a label height of 7 gives 18.
    const double step = 18.0 * s * scale;
    CFont font;
    // A height of 0 would make GDI choose its own default size, hence the lower limit of 1.
    font.CreateFont(std::max(1, static_cast<int>(step)), 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    CFont* oldFont = dc->SelectObject(&font);
    const int oldRop = dc->SetROP2(R2_NOT);
    const unsigned oldAlign = dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int x = corner.x - static_cast<int>(6.0 * s);
    // With bottom alignment the third line sits on the corner and the others stack upwards, so a
    // blank line leaves its gap.
    dc->TextOut(x, corner.y, lines[2]);
    dc->TextOut(x, corner.y - static_cast<int>(step), lines[1]);
    dc->TextOut(x, corner.y - static_cast<int>(2.0 * step), lines[0]);
    dc->SetBkMode(oldMode);
    dc->SetTextAlign(oldAlign);
    dc->SetROP2(oldRop);
    if (oldFont) dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------------------------------------
// DXF plan

void shapelist::WritePlanDxf(CVessaDoc* document, std::FILE* file, int linkLabelOption, int nodeLabelOption,
                             const std::string& textHeight, int pipeSizeLayers)
{
    if (!file) return;
    // The chain holds the newest element first; the plan lists the oldest first.
    std::vector<cadshape*> elements;
    for (cadshape* e = m_Head; e; e = e->m_Next) elements.push_back(e);
    // The counter starts again before the first entity, so handles do not carry on from an earlier
    // plan.
    g_DxfHandleCounter = 0x1000;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        cadshape* e = *it;
        std::string layer;
        bool link = true;
        switch (e->m_Kind) {
        case kKindPipe: {
            layer = "PIPES";
            auto* pipe = static_cast<CPipe*>(e);
            // A pipe gets a layer of its own size only when it has a type and a size index;
            // otherwise it stays on plain PIPES.
            if (pipeSizeLayers && pipe->GetPipeType() && pipe->m_SizeIndex >= 0)
                layer += FormatPipeSizeText(pipe->GetPipeType(), pipe->m_SizeIndex);
            break;
        }
        case kKindChannel:
        case kKindIrregularChannel:
        case kKindMultiChannel: layer = "CHANNELS"; break;
        case kKindOverflowRoute: layer = "OVERFLOW_ROUTES"; break;
        case kKindBridge: layer = "BRIDGES"; link = false; break;
        case kKindCulvert: layer = "CULVERTS"; link = false; break;
        case kKindPit: layer = "PITS"; link = false; break;
        case kKindDetentionBasin: layer = "BASINS"; link = false; break;
        case kKindNode:
        case kKindHeadwall: layer = "NODES"; link = false; break;
        // This continue acts on the loop over the elements, so such an element gets neither a
        // shape nor a label.
        default: continue; // sub-catchments, pumps and the flow-control links
        }
        e->WriteDxf(document, file, layer);
        e->WriteDxfLabel(document, file, textHeight, link ? linkLabelOption : nodeLabelOption, layer);
    }
    for (CBkgShape* shape : g_BackgroundShapes)
        if (shape) shape->WriteDxf(file, "BACKGROUND");
}
