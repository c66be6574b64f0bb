/*
 * Writes lines, filled rectangles, texts and arrow heads as DXF text and draws the same shapes on
 * g_DxfScreenDC; either target may be absent. A handle is taken from g_DxfHandleCounter while an
 * entity is formatted for the file, so the order of calls fixes the handles and screen-only
 * drawing uses none. The arrow head is built on the line primitive and hides the device context
 * from it meanwhile. The template's head has to be copied before the first entity, because it
 * stops right after the line that names the entity section.
 */
#include "exchange/cad/DxfPrimitives.h"

#include "exchange/cad/Globals.h"
#include "model/Globals.h"
#include "platform/DC.h"
#include "platform/Text.h"

#include <cmath>

namespace {

// 15 degrees either side of an arrow head's direction.
constexpr double kArrowHalfAngle = 0.26179916666666664;

unsigned NextHandle() { return static_cast<unsigned>(g_DxfHandleCounter++); }

// Truncation is towards zero: 12.345 at a scale of 100 gives 1234. The product must fit an int. Y
// is not negated, so an upright picture needs a device context whose y axis grows upwards.
int ToPixels(double value) { return static_cast<int>(value * g_DxfScreenScale); }

void Put(std::FILE* file, const std::string& text) { std::fputs(text.c_str(), file); }

} // namespace

void WriteDxfLineEntity(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer)
{
    if (file) {
        Put(file, Format("  0\nLINE\n  5\n%X\n  8\n%s\n  10\n%lf\n 20\n%lf\n 30\n0.0\n", NextHandle(), layer.c_str(),
                         x1, y1));
        Put(file, Format(" 11\n%lf\n 21\n%lf\n 31\n0.0\n", x2, y2));
    }
    if (CDC* dc = g_DxfScreenDC) {
        dc->MoveTo(ToPixels(x1), ToPixels(y1));
        dc->LineTo(ToPixels(x2), ToPixels(y2));
    }
}

void WriteDxfSolidRect(std::FILE* file, double x1, double y1, double x2, float y2, const std::string& layer)
{
    if (file) {
        Put(file, Format("  0\nSOLID\n  5\n%X\n  8\n%s\n", NextHandle(), layer.c_str()));
        Put(file, Format(" 10\n%f\n 20\n%f\n", x1, y1));
        Put(file, Format(" 11\n%lf\n 21\n%lf\n", x1, static_cast<double>(y2)));
        // The third corner is diagonally opposite the second: a DXF SOLID takes its corners in
        // zigzag order, and going round the rectangle would give a bow tie.
        Put(file, Format(" 12\n%f\n 22\n%f\n", x2, y1));
        Put(file, Format(" 13\n%f\n 23\n%f\n", x2, static_cast<double>(y2)));
    }
    if (CDC* dc = g_DxfScreenDC) {
        CBrush black;
        black.CreateStockObject(BLACK_BRUSH);
        CRect rect(ToPixels(x1), ToPixels(y1), ToPixels(x2), ToPixels(y2));
        rect.NormalizeRect();
        dc->FillRect(rect, &black);
    }
}

void WriteDxfText(std::FILE* file, const std::string& text, double x, double y, float height,
                  const std::string& layer, int centred, float rotation)
{
    if (file) {
        Put(file, Format("  0\nTEXT\n  5\n%X\n  8\n%s\n", NextHandle(), layer.c_str()));
        Put(file, Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x, y));
        Put(file, Format(" 40\n%g\n", static_cast<double>(height)));
        Put(file, Format(" 1\n%s\n", text.c_str()));
        Put(file, Format(" 50\n%g\n", static_cast<double>(rotation)));
        if (centred) Put(file, rotation != 0.0f ? " 72\n1\n" : " 72\n4\n");
        // When group 72 is not zero, DXF places the text by this second point, so it repeats the
        // first.
        Put(file, Format(" 11\n%lf\n 21\n%lf\n", x, y));
    }
    if (CDC* dc = g_DxfScreenDC) {
        dc->SetTextAlign(centred ? (TA_CENTER | TA_BOTTOM) : (TA_LEFT | TA_BOTTOM));
        TEXTMETRIC metrics{};
        dc->GetTextMetrics(&metrics);
        // Bottom-aligned text stands on its point; a shift of half its height, 10 pixels for a
        // height of 20, centres it there.
        const int half = metrics.tmHeight / 2;
        if (rotation > 45.0f)
            dc->TextOut(ToPixels(x) + half, ToPixels(y), text);
        else
            dc->TextOut(ToPixels(x), ToPixels(y) - half, text);
    }
}

void WriteDxfArrowHead(std::FILE* file, double x, double y, double direction, const std::string& layer)
{
    const double x1 = x + std::cos(direction + kArrowHalfAngle);
    const double y1 = y + std::sin(direction + kArrowHalfAngle);
    const double x2 = x + std::cos(direction - kArrowHalfAngle);
    const double y2 = y + std::sin(direction - kArrowHalfAngle);
    CDC* dc = g_DxfScreenDC;
    g_DxfScreenDC = nullptr;  // the two lines go to the screen as one polyline
    WriteDxfLineEntity(file, x, y, x1, y1, layer);
    WriteDxfLineEntity(file, x, y, x2, y2, layer);
    // Has to be put back before returning, or later primitives would no longer reach the screen.
    g_DxfScreenDC = dc;
    if (dc) {
        const CPoint points[3] = {CPoint(ToPixels(x1), ToPixels(y1)), CPoint(ToPixels(x), ToPixels(y)),
                                  CPoint(ToPixels(x2), ToPixels(y2))};
        dc->Polyline(points, 3);
    }
}

void CopyDxfTemplateHead(std::FILE* templateFile, std::FILE* output)
{
    std::string line;
    for (;;) {
        line.clear();
        int c = std::fgetc(templateFile);
        if (c == EOF) return;
        while (c == ' ' || c == '\t') c = std::fgetc(templateFile);
        while (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            c = std::fgetc(templateFile);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A last line without a line feed is still copied, and the next pass then returns at the
        // end of the file; trailing blanks alone are dropped.
        if (c == EOF && line.empty()) return;
        Put(output, line + "\n");
        if (line == "ENTITIES") return;
    }
}
