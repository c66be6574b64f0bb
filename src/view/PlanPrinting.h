#pragma once
// Printing the plan on one page: as vectors, the network drawing itself on the printer with printer
// fonts, or as a raster, the plan painted into an off-screen bitmap that is stretched onto the page.
// The plan view chooses the printer and the options, disables itself and shows the wait cursor; these
// routines run the print job.

#include "platform/Geometry.h"

class CDC;
class CPluvixView;

// The size at which a picture of width × height prints on a page of pageWidth × pageHeight pixels:
// it keeps its proportions and fills the page in one direction. When the page is relatively wider
// than the picture, (width × pageHeight ÷ height, pageHeight), otherwise (pageWidth, height ×
// pageWidth ÷ width).
CSize RasterPrintSize(int pageWidth, int pageHeight, int width, int height);

// The vector print: g_PrintLabelHeight = (int)(fontScale × 14), then one job "PLUVIX" of one page on
// which the network prints itself (shapelist::Print). False when the job could not be started.
bool PrintPlanAsVector(CDC* printer, CPluvixView* view, float fontScale);

// The raster print of the current window (currentWindowOnly) or of the whole drawing. A printer
// that cannot stretch bitmaps is refused with a message before any job starts; otherwise the job
// "PLUVIX" of one page is always ended, also after a failure, which is reported. The drawing is
// painted at an offset: no element or background shape moves. True when the page was printed.
bool PrintPlanAsRaster(CDC* printer, CPluvixView* view, int currentWindowOnly);
