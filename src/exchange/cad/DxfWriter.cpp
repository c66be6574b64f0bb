/*
 * Supplies the parts from which a DXF file is put together: the template's head, entities with
 * running handles, and the template's tail. The head and the tail are read from one stream, so the
 * tail continues where the head stopped and the entities belong between the two calls. The
 * long-section primitives write to the file and to g_DxfScreenDC independently, using the same
 * coordinates for both. Handles come from one shared counter, which whoever starts a new file has
 * to reset if its handles are to start afresh.
 */
#include "exchange/cad/DxfWriter.h"

#include "app/Globals.h"
#include "app/TextRoutines.h"
#include "exchange/cad/Globals.h"
#include "model/Globals.h"
#include "platform/DC.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <cmath>

namespace {

// Half the opening of an arrow head: 15 degrees.
constexpr double kArrowHalfAngle = 0.26179916666666664;

void Put(std::FILE* file, const std::string& text)
{
    std::fputs(text.c_str(), file);
}

// One template line; false at the end of the template. A last line without its line feed comes
// back with the end-of-file byte after it: the text before that byte is still a line.
bool ReadTemplateLine(std::istream& templateFile, std::string& line)
{
    // An earlier call that met the end of the template leaves the stream failed, which ends the
    // callers' loops here.
    if (!templateFile) return false;
    ReadTextLine(templateFile, line);
    if (!line.empty() && static_cast<unsigned char>(line.back()) == 0xFF) {
        line.pop_back();
        if (line.empty()) return false;
        // The text is still returned as a line this time; the failed state makes the next call
        // return false.
        templateFile.setstate(std::ios::eofbit | std::ios::failbit);
    }
    // A template saved with DOS line ends still compares and copies by its text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Drawing units to whole pixels (truncated); values beyond the device's range stop at its edge.
int ScreenPixel(double value)
{
    // At a scale of 100, 12.345 becomes 1234 and -0.007 becomes 0. Converting a double beyond the
    // range of int is undefined, hence the two limits, which both fit an int.
    const double pixels = value * g_DxfScreenScale;
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends here.
    if (!(pixels > -1.0e9)) return -1000000000;
    if (pixels > 1.0e9) return 1000000000;
    return static_cast<int>(pixels);
}

} // namespace

std::string DxfTemplatePath()
{
    return JoinPath(g_ProgramFolder, "template.dxf");
}

void ShowMissingDxfTemplateMessage()
{
    AfxMessageBox("Check that TEMPLATE.DXF is in the " + g_ProgramFolder + " directory", MB_OK | MB_ICONERROR,
                  "ERROR - File not found");
}

void CopyDxfTemplateHead(std::istream& templateFile, std::FILE* output)
{
    std::string line;
    while (ReadTemplateLine(templateFile, line)) {
        Put(output, line + "\n");
        if (line == "ENTITIES") return;
    }
}

void CopyDxfTemplateTail(std::istream& templateFile, std::FILE* output)
{
    std::string line;
    while (ReadTemplateLine(templateFile, line)) {
        Put(output, line + "\n");
        // A test of the beginning only, so a line with trailing blanks after the word still ends
        // the copy.
        if (line.rfind("EOF", 0) == 0) return;
    }
}

unsigned NextDxfHandle()
{
    // The value before the increment is used and printed in hexadecimal by the writers: a counter
    // of 4096 gives the handle 1000.
    return static_cast<unsigned>(g_DxfHandleCounter++);
}

// Unlike the long-section primitives, this one needs a file that is not null and draws nothing on
// the screen.
void WriteDxfCircleEntity(std::FILE* file, const std::string& layer, double x, double y, double radius)
{
    Put(file, Format("  0\nCIRCLE\n  5\n%X\n  8\n%s\n", NextDxfHandle(), layer.c_str()));
    Put(file, Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x, y));
    Put(file, Format(" 40\n%lf\n", radius));
}

void WriteDxfLineEntity(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer)
{
    if (file) {
        Put(file, Format("  0\nLINE\n  5\n%X\n  8\n%s\n  10\n%lf\n 20\n%lf\n 30\n0.0\n", NextDxfHandle(), layer.c_str(),
                         x1, y1));
        Put(file, Format(" 11\n%lf\n 21\n%lf\n 31\n0.0\n", x2, y2));
    }
    if (g_DxfScreenDC) {
        g_DxfScreenDC->MoveTo(ScreenPixel(x1), ScreenPixel(y1));
        g_DxfScreenDC->LineTo(ScreenPixel(x2), ScreenPixel(y2));
    }
}

void WriteDxfSolidRect(std::FILE* file, double x1, double y1, double x2, float y2, const std::string& layer)
{
    const double top = y2;
    if (file) {
        Put(file, Format("  0\nSOLID\n  5\n%X\n  8\n%s\n", NextDxfHandle(), layer.c_str()));
        Put(file, Format(" 10\n%f\n 20\n%f\n", x1, y1));
        Put(file, Format(" 11\n%lf\n 21\n%lf\n", x1, top));
        // The corners run in zigzag order, as a DXF SOLID expects; in order round the rectangle
        // they would describe a bow tie.
        Put(file, Format(" 12\n%f\n 22\n%f\n", x2, y1));
        Put(file, Format(" 13\n%f\n 23\n%f\n", x2, top));
    }
    if (g_DxfScreenDC) {
        CRect rect(ScreenPixel(x1), ScreenPixel(y1), ScreenPixel(x2), ScreenPixel(top));
        // The corners may come in either order, for instance with y2 below y1, while a filled
        // rectangle needs ordered edges.
        rect.NormalizeRect();
        g_DxfScreenDC->FillRect(rect, static_cast<CBrush*>(GetStockObject(BLACK_BRUSH)));
    }
}

void WriteDxfText(std::FILE* file, const std::string& text, double x, double y, float height,
                  const std::string& layer, bool centred, float rotation)
{
    if (file) {
        Put(file, Format("  0\nTEXT\n  5\n%X\n  8\n%s\n", NextDxfHandle(), layer.c_str()));
        Put(file, Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x, y));
        Put(file, Format(" 40\n%g\n", static_cast<double>(height)));
        Put(file, Format(" 1\n%s\n", text.c_str()));
        Put(file, Format(" 50\n%g\n", static_cast<double>(rotation)));
        if (centred) Put(file, rotation != 0.0f ? " 72\n1\n" : " 72\n4\n");
        // For a text with a justification, DXF takes this second point as its position, so it has
        // to equal the first.
        Put(file, Format(" 11\n%lf\n 21\n%lf\n", x, y));
    }
    if (g_DxfScreenDC) {
        CDC* dc = g_DxfScreenDC;
        dc->SetTextAlign(TA_BOTTOM | (centred ? TA_CENTER : TA_LEFT));
        TEXTMETRIC metrics;
        dc->GetTextMetrics(&metrics);
        // Half the font's height moves the bottom-aligned text onto the middle of its point:
        // sideways when it reads upwards, vertically otherwise.
        const int half = metrics.tmHeight / 2;
        int px = ScreenPixel(x);
        int py = ScreenPixel(y);
        if (rotation > 45.0f)
            px += half;
        else
            py -= half;
        dc->TextOut(px, py, text);
    }
}

void WriteDxfArrowHead(std::FILE* file, double x, double y, double direction, const std::string& layer)
{
    // For direction 0 the tips lie at about (x + 0.966, y + 0.259) and (x + 0.966, y - 0.259).
    const double x1 = x + std::cos(direction + kArrowHalfAngle);
    const double y1 = y + std::sin(direction + kArrowHalfAngle);
    const double x2 = x + std::cos(direction - kArrowHalfAngle);
    const double y2 = y + std::sin(direction - kArrowHalfAngle);
    if (file) {
        // The lines only: the screen gets the one polyline below.
        CDC* screen = g_DxfScreenDC;
        g_DxfScreenDC = nullptr;
        WriteDxfLineEntity(file, x, y, x1, y1, layer);
        WriteDxfLineEntity(file, x, y, x2, y2, layer);
        // Has to precede the test below, which would otherwise find no screen whenever a file is
        // written.
        g_DxfScreenDC = screen;
    }
    if (g_DxfScreenDC) {
        const CPoint points[3] = {CPoint(ScreenPixel(x1), ScreenPixel(y1)), CPoint(ScreenPixel(x), ScreenPixel(y)),
                                  CPoint(ScreenPixel(x2), ScreenPixel(y2))};
        g_DxfScreenDC->Polyline(points, 3);
    }
}
