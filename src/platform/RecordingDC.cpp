/*
 * Stands in for a drawing surface by writing each drawing call as a line of text instead of
 * producing pixels. A device and the memory devices made from it share one log and its counters,
 * so their lines appear in the order of the calls. The Do... methods combine the call's
 * coordinates with the selected pen, brush, font and modes, using the small text helpers. Text
 * sizes are computed from the font's numbers alone, so they do not depend on installed fonts.
 */
#include "platform/RecordingDC.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The pixels of a recorded bitmap: only its size and its number.
class CRecordedBitmapData final : public CBitmapData {
public:
    CRecordedBitmapData(CSize size, int number) : m_Size(size), m_Number(number) {}
    CSize GetSize() const override { return m_Size; }
    // No pixels are kept, so a caller must not expect width times height values.
    std::vector<COLORREF> GetPixels() const override { return {}; }
    int Number() const { return m_Number; }

private:
    CSize m_Size;
    int m_Number;
};

std::string PointText(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string RectText(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string PointsText(const CPoint* points, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += PointText(points[i]);
    }
    return text;
}

std::string AlignText(unsigned align)
{
    std::string text;
    // The masked field is compared as a whole, because the Windows values overlap: TA_CENTER
    // contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM.
    switch (align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: text = "TA_RIGHT"; break;
    case TA_CENTER: text = "TA_CENTER"; break;
    default: text = "TA_LEFT"; break;
    }
    switch (align & TA_VERTICAL_MASK) {
    case TA_BOTTOM: text += "|TA_BOTTOM"; break;
    case TA_BASELINE: text += "|TA_BASELINE"; break;
    default: text += "|TA_TOP"; break;
    }
    if (align & TA_UPDATECP) text += "|TA_UPDATECP";
    return text;
}

// Characters of a UTF-8 text.
int CharacterCount(const std::string& text)
{
    int count = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so "é", stored as C3 A9, counts
    // as one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

std::string ColourText(COLORREF colour)
{
    // Exactly enough for "#", six hexadecimal digits and the closing null. The digits run red,
    // green, blue, so the value 0x000000FF is written as "#FF0000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

CRecordingDC::CRecordingDC(CSize deviceSize, int dotsPerInch, bool printing)
    : m_Shared(std::make_shared<Shared>()), m_DeviceSize(deviceSize), m_DotsPerInch(dotsPerInch)
{
    SetPrinting(printing);
}

// Makes a memory device that writes to the creator's log. The shared pointer keeps that log alive
// even if the creator is destroyed first.
CRecordingDC::CRecordingDC(std::shared_ptr<Shared> shared, int memoryNumber, CSize deviceSize, int dotsPerInch)
    : m_Shared(std::move(shared)), m_MemoryNumber(memoryNumber), m_DeviceSize(deviceSize), m_DotsPerInch(dotsPerInch)
{
}

CRecordingDC::~CRecordingDC() = default;

std::string CRecordingDC::Text() const
{
    // Returns the whole shared log, so asking a memory device gives the same text as asking the
    // main one.
    std::string text;
    for (const std::string& line : m_Shared->lines) text += line + "\n";
    return text;
}

void CRecordingDC::Record(const std::string& line)
{
    // Number 0 means the main device, whose lines carry no prefix; the second memory device writes
    // "mem2: " in front.
    if (m_MemoryNumber)
        m_Shared->lines.push_back("mem" + std::to_string(m_MemoryNumber) + ": " + line);
    else
        m_Shared->lines.push_back(line);
}

std::string CRecordingDC::Name() const
{
    std::string name = m_MemoryNumber ? "mem" + std::to_string(m_MemoryNumber) : "dc";
    // The cast gives null when the selected bitmap holds no recorded data, and the name then stays
    // plain. Otherwise it reads like "mem1[bitmap3]".
    if (auto* data = dynamic_cast<const CRecordedBitmapData*>(Bitmap().GetData().get()))
        name += "[bitmap" + std::to_string(data->Number()) + "]";
    return name;
}

std::string CRecordingDC::PenText() const
{
    // The pen style is used directly as an index, so the order must follow the PS_ constants from
    // PS_SOLID (0) to PS_INSIDEFRAME (6).
    static const char* const kStyles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "null", "insideframe"};
    const CPen& pen = Pen();
    return std::string("pen=") + kStyles[pen.GetStyle()] + "," + std::to_string(pen.GetWidth()) + "," +
           ColourText(pen.GetColour());
}

// Takes the brush as a parameter because FillRect supplies its own, while the shapes use the
// selected one. The hatch is an index into the table, so its order must follow the HS_ constants.
std::string CRecordingDC::BrushText(const CBrush& brush) const
{
    static const char* const kHatches[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    switch (brush.GetStyle()) {
    case CBrush::Style::Null: return "brush=null";
    case CBrush::Style::Hatched:
        return std::string("brush=hatch:") + kHatches[brush.GetHatch()] + "," + ColourText(brush.GetColour());
    case CBrush::Style::Solid: break;
    }
    return "brush=solid," + ColourText(brush.GetColour());
}

int CRecordingDC::FontHeight() const
{
    // Windows fonts use a negative height for the character height and 0 for a default, so the
    // sign is dropped and 0 becomes 16.
    const int height = std::abs(Font().lfHeight);
    return height ? height : 16;
}

int CRecordingDC::GetDeviceCaps(int index) const
{
    // A value stored in m_Caps takes precedence over the computed answers below.
    if (auto found = m_Caps.find(index); found != m_Caps.end()) return found->second;
    switch (index) {
    case TECHNOLOGY: return IsPrinting() ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES:
    case PHYSICALWIDTH: return m_DeviceSize.cx;
    case VERTRES:
    case PHYSICALHEIGHT: return m_DeviceSize.cy;
    // Converts dots to millimetres at 25.4 per inch in integers: 960 dots at 96 per inch give
    // 243840 / 960 = 254. The resolution must not be 0.
    case HORZSIZE: return m_DeviceSize.cx * 254 / (m_DotsPerInch * 10);
    case VERTSIZE: return m_DeviceSize.cy * 254 / (m_DotsPerInch * 10);
    case LOGPIXELSX:
    case LOGPIXELSY: return m_DotsPerInch;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
    }
}

std::unique_ptr<CDC> CRecordingDC::CreateCompatibleDC()
{
    // Incremented before use, so the first memory device is number 1 and 0 stays reserved for the
    // main device.
    const int number = ++m_Shared->memoryCount;
    return std::unique_ptr<CDC>(new CRecordingDC(m_Shared, number, m_DeviceSize, m_DotsPerInch));
}

// The document and page calls return 1 because a positive result means success to printing code.
int CRecordingDC::StartDoc(const std::string& documentName)
{
    Record("StartDoc \"" + documentName + "\"");
    return 1;
}

int CRecordingDC::StartPage()
{
    Record("StartPage");
    return 1;
}

int CRecordingDC::EndPage()
{
    Record("EndPage");
    return 1;
}

int CRecordingDC::EndDoc()
{
    Record("EndDoc");
    return 1;
}

int CRecordingDC::AbortDoc()
{
    Record("AbortDoc");
    return 1;
}

void CRecordingDC::DoLine(CPoint from, CPoint to)
{
    // The pen and the drawing mode are written with every stroke, so a change in either shows up
    // in the log even when the coordinates stay the same.
    Record("LineTo " + PointText(from) + " -> " + PointText(to) + " " + PenText() + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoPolyline(const CPoint* points, int count)
{
    Record("Polyline " + PointsText(points, count) + " " + PenText() + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoArc(const CRect& box, CPoint start, CPoint end)
{
    // The direction is needed because the same start and end points describe two complementary
    // arcs.
    Record("Arc " + RectText(box) + " start=" + PointText(start) + " end=" + PointText(end) +
           (GetArcDirection() == AD_CLOCKWISE ? " cw " : " ccw ") + PenText() + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoRectangle(const CRect& rect)
{
    Record("Rectangle " + RectText(rect) + " " + PenText() + " " + BrushText(Brush()) + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoEllipse(const CRect& rect)
{
    Record("Ellipse " + RectText(rect) + " " + PenText() + " " + BrushText(Brush()) + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoPolygon(const CPoint* points, int count)
{
    // The fill mode decides which areas of a self-crossing outline are filled, so it is part of
    // the line.
    Record("Polygon " + PointsText(points, count) + (GetPolyFillMode() == WINDING ? " fill=winding " : " fill=alternate ") +
           PenText() + " " + BrushText(Brush()) + " rop=" + Rop2Name(GetROP2()));
}

void CRecordingDC::DoFillRect(const CRect& rect, const CBrush& brush)
{
    // Records the brush it was given, not the selected one, and neither pen nor drawing mode.
    Record("FillRect " + RectText(rect) + " " + BrushText(brush));
}

void CRecordingDC::DoFillSolidRect(const CRect& rect, COLORREF colour)
{
    Record("FillSolidRect " + RectText(rect) + " " + ColourText(colour));
}

void CRecordingDC::DoInvertRect(const CRect& rect) { Record("InvertRect " + RectText(rect)); }

bool CRecordingDC::DoPatBlt(const CRect& rect, std::uint32_t rop)
{
    std::string line = "PatBlt " + RectText(rect) + " " + RasterOpName(rop);
    // The brush is added only for these two operations, which combine it with the target; the line
    // for a plain inversion, for instance, does not change with the selected brush.
    if (rop == PATCOPY || rop == PATINVERT) line += " " + BrushText(Brush());
    Record(line);
    return true;
}

COLORREF CRecordingDC::DoSetPixel(CPoint point, COLORREF colour)
{
    Record("SetPixel " + PointText(point) + " " + ColourText(colour));
    return colour;
}

// With no pixels stored there is no colour to report, even after DoSetPixel at the same point.
COLORREF CRecordingDC::DoGetPixel(CPoint) const { return CLR_INVALID; }

void CRecordingDC::DoTextOut(CPoint point, const std::string& text)
{
    const LOGFONT& font = Font();
    std::string line = "TextOut " + PointText(point) + " \"" + text + "\" font=\"" + font.lfFaceName + "\"," +
                       std::to_string(font.lfHeight) + ",w" + std::to_string(font.lfWeight);
    // Escapement, italic and underline appear only when set, and the background colour only in
    // opaque mode, where it has an effect.
    if (font.lfEscapement) line += ",esc" + std::to_string(font.lfEscapement);
    if (font.lfItalic) line += ",italic";
    if (font.lfUnderline) line += ",underline";
    line += " align=" + AlignText(GetTextAlign()) + " colour=" + ColourText(GetTextColor());
    line += GetBkMode() == OPAQUE ? " bk=opaque," + ColourText(GetBkColor()) : std::string(" bk=transparent");
    line += " rop=" + Rop2Name(GetROP2());
    Record(line);
}

CSize CRecordingDC::DoGetTextExtent(const std::string& text) const
{
    const int height = FontHeight();
    // Without an explicit width each character takes six tenths of the height, rounded down. At
    // height 20 that is 12, so "Pit" measures 36 by 20.
    const int characterWidth = Font().lfWidth ? std::abs(Font().lfWidth) : height * 6 / 10;
    return CSize(CharacterCount(text) * characterWidth, height);
}

void CRecordingDC::DoGetTextMetrics(TEXTMETRIC* metrics) const
{
    const int height = FontHeight();
    *metrics = TEXTMETRIC();
    metrics->tmHeight = height;
    metrics->tmAscent = height * 8 / 10;
    // Taken as the remainder so that ascent and descent add up to the height despite rounding:
    // height 16 splits into 12 and 4.
    metrics->tmDescent = height - metrics->tmAscent;
    // Must stay the same rule as in DoGetTextExtent, or layouts based on the average width would
    // disagree with measured text.
    metrics->tmAveCharWidth = Font().lfWidth ? std::abs(Font().lfWidth) : height * 6 / 10;
    metrics->tmMaxCharWidth = height;
    metrics->tmWeight = Font().lfWeight ? Font().lfWeight : FW_NORMAL;
}

bool CRecordingDC::DoBlt(const CRect& destination, CDC& source, const CRect& sourceRect, std::uint32_t rop)
{
    auto* recorded = dynamic_cast<CRecordingDC*>(&source);
    // Only the sizes decide between the two names, so a copy that merely moves the picture is a
    // BitBlt. Mirrored rectangles have a negative size and count as stretched.
    const bool stretched = destination.Size() != sourceRect.Size();
    Record(std::string(stretched ? "StretchBlt " : "BitBlt ") + RectText(destination) +
           " from=" + (recorded ? recorded->Name() : std::string("other")) + " " + RectText(sourceRect) + " " +
           RasterOpName(rop));
    return true;
}

std::shared_ptr<CBitmapData> CRecordingDC::DoCreateBitmapData(int width, int height)
{
    // The counter is shared between the devices, so a bitmap number is unique within one log.
    return std::make_shared<CRecordedBitmapData>(CSize(width, height), ++m_Shared->bitmapCount);
}

CSize CRecordingDC::DeviceSize() const
{
    // A memory device is as large as its selected bitmap, whereas GetDeviceCaps still reports the
    // size taken over from its creator.
    if (m_MemoryNumber) return Bitmap().GetSize();
    return m_DeviceSize;
}
