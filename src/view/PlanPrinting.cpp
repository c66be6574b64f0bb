/*
 * Sends the plan to a printer as one job of one page, in one of two ways. The vector way lets the
 * network print itself on the printer context. The raster way paints the plan into a memory
 * bitmap, either the visible part of the window or the whole drawing, and stretches that onto the
 * page at the size RasterPrintSize gives. Both raster routines share DrawPlanPicture and expect
 * the job and page to be started already: they return false on failure and leave ending the job to
 * PrintPlanAsRaster.
 */
#include "view/PlanPrinting.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/DC.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

constexpr const char* kStretchFailed = "Cannot print.  StretchDIBits failed.  Please contact Merelane.";

// The plan as the window shows it, on a white ground already painted: the flooded areas of the
// results, the background drawing and every element of the network.
void DrawPlanPicture(CDC* dc, CPluvixView* view)
{
    // Without a network the background is not drawn either, so the page stays white.
    if (!g_ShapeList) return;
    // Painted first, so that the background and the elements lie on top of the flooded areas.
    if (g_ShowFloodMapping && !g_LiteHydraulics) g_ShapeList->DrawResultsOverlay(dc, view);
    if (g_ShowBackground)
        for (CBkgShape* shape : g_BackgroundShapes)
            if (shape) shape->Draw(dc);
    // Set only after the overlay and the background, which keep the context's own mode. R2_NOT
    // inverts what is beneath, so a line on the white ground comes out black.
    dc->SetROP2(R2_NOT);
    g_ShapeList->DrawAll(dc, view, 1);
}

// The window's part of the plan, drawn with the window origin at the scroll position.
bool PrintCurrentWindow(CDC* printer, CPluvixView* view, int pageWidth, int pageHeight)
{
    CPlanViewAccess* access = PlanViewAccess();
    const CRect visible = access ? access->GetVisibleRect(view) : CRect();
    const int width = visible.Width();
    const int height = visible.Height();
    std::unique_ptr<CDC> memory = printer->CreateCompatibleDC();
    CBitmap bitmap;
    if (!memory || !bitmap.CreateCompatibleBitmap(printer, width, height)) {
        AfxMessageBox(" Cannot print.  CreateCompatibleBitmap failed.  Please contact Merelane.");
        return false;
    }
    memory->SelectObject(&bitmap);
    memory->FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    // The picture starts at the scroll position: the drawing itself stays where it is.
    memory->SetWindowOrg(visible.left, visible.top);
    DrawPlanPicture(memory.get(), view);
    // The stretch reads its source in logical units, so the origin must return to 0, 0 to copy the
    // bitmap from its first pixel.
    memory->SetWindowOrg(0, 0);
    const CSize out = RasterPrintSize(pageWidth, pageHeight, width, height);
    if (!printer->StretchBlt(0, 0, out.cx, out.cy, memory.get(), 0, 0, width, height, SRCCOPY)) {
        AfxMessageBox(kStretchFailed);
        return false;
    }
    return true;
}

// The whole drawing, in the largest bitmap the system gives (shrunk by 0.7 until one can be made,
// then by 0.7 once more).
bool PrintFullDiagram(CDC* printer, CPluvixView* view, int pageWidth, int pageHeight)
{
    CPlanViewAccess* access = PlanViewAccess();
    CVessaDoc* document = access ? access->GetDocument(view) : nullptr;
    const int width = document ? std::max(1, static_cast<int>(document->m_DrawingSize.cx)) : 1;
    const int height = document ? std::max(1, static_cast<int>(document->m_DrawingSize.cy)) : 1;
    const CSize out = RasterPrintSize(pageWidth, pageHeight, width, height);
    std::unique_ptr<CDC> memory = printer->CreateCompatibleDC();
    double a = 1.0;
    {
        // The probe lives in a block of its own, so that its memory is given back before the real
        // bitmap is made.
        CBitmap probe;
        while (!memory || !probe.CreateCompatibleBitmap(printer, static_cast<int>(a * out.cx),
                                                        static_cast<int>(a * out.cy))) {
            a *= 0.7;
            // The sizes tried run from 1.0 down to 0.7 to the ninth power, about 0.0404; the next
            // step, about 0.028, gives up. A missing memory context ends here as well.
            if (a < 0.04) {
                AfxMessageBox(Format("Unable to print - can't create bitmap.  Please contact Merelane. Error = %d", errno));
                return false;
            }
        }
    }
    a *= 0.7;
    const int bitmapWidth = static_cast<int>(a * out.cx);
    const int bitmapHeight = static_cast<int>(a * out.cy);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(printer, bitmapWidth, bitmapHeight)) {
        AfxMessageBox(" Cannot print.  CreateCompatibleBitmap failed.  Please contact Merelane.");
        return false;
    }
    memory->SelectObject(&bitmap);
    // The isotropic mode scales the whole drawing into the smaller bitmap. The window extent has
    // to be set before the viewport extent, because the system fits the viewport to it.
    memory->SetMapMode(MM_ISOTROPIC);
    memory->SetWindowExt(width, height);
    memory->SetViewportExt(bitmapWidth, bitmapHeight);
    memory->FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    DrawPlanPicture(memory.get(), view);
    // Back to pixels, because the source rectangle of the stretch is given as bitmap width and
    // height.
    memory->SetMapMode(MM_TEXT);
    if (!printer->StretchBlt(0, 0, out.cx, out.cy, memory.get(), 0, 0, bitmapWidth, bitmapHeight, SRCCOPY)) {
        AfxMessageBox(kStretchFailed);
        return false;
    }
    return true;
}

} // namespace

CSize RasterPrintSize(int pageWidth, int pageHeight, int width, int height)
{
    if (width <= 0 || height <= 0 || pageHeight <= 0) return CSize(0, 0);
    // P ÷ Q > W ÷ H compared without division: P × H > W × Q.
    const long long p = pageWidth, q = pageHeight, w = width, h = height;
    // For a square picture of 1000 × 1000, a page of 3000 × 2000 gives 2000 × 2000 and a page of
    // 2000 × 3000 also gives 2000 × 2000. The products are formed in 64 bits, so large pages and
    // drawings do not overflow.
    if (p * h > w * q) return CSize(static_cast<int>(w * q / h), pageHeight);
    return CSize(pageWidth, static_cast<int>(h * p / w));
}

bool PrintPlanAsVector(CDC* printer, CPluvixView* view, float fontScale)
{
    if (!printer) return false;
    // The fraction is dropped: a scale of 1.25 gives 17.5 and so 17. The global keeps this value
    // after the job.
    g_PrintLabelHeight = static_cast<int>(fontScale * 14.0f);
    if (printer->StartDoc("PLUVIX") <= 0) return false;
    printer->StartPage();
    if (g_ShapeList) g_ShapeList->Print(printer, view);
    printer->EndPage();
    printer->EndDoc();
    return true;
}

bool PrintPlanAsRaster(CDC* printer, CPluvixView* view, int currentWindowOnly)
{
    if (!printer) return false;
    if (!(printer->GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB)) {
        AfxMessageBox("Cannot print to this printer.  Please contact Merelane.");
        return false;
    }
    if (printer->StartDoc("PLUVIX") <= 0) return false;
    printer->StartPage();
    const int pageWidth = printer->GetDeviceCaps(HORZRES);
    const int pageHeight = printer->GetDeviceCaps(VERTRES);
    const bool printed = currentWindowOnly ? PrintCurrentWindow(printer, view, pageWidth, pageHeight)
                                           : PrintFullDiagram(printer, view, pageWidth, pageHeight);
    printer->EndPage();
    printer->EndDoc();
    return printed;
}
