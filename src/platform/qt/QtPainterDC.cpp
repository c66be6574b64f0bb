/*
 * Carries out the drawing calls of a device context (lines, shapes, fills, text and block
 * transfers) on a Qt painter or straight on a 32-bit image. The drawing methods map logical
 * coordinates to device pixels with LPtoDP and then work in pixels. Mix modes that just put a
 * colour down go to the painter as they are, and so does everything on a device without raster
 * operations. Other modes use a Qt raster operation where a pixel is touched once, or a separate
 * layer, merged by MixPixel, where parts overlap. Thin lines, small ellipse outlines and unscaled
 * exclusive-or blocks skip the painter and write image pixels themselves.
 */
#include "platform/qt/QtPainterDC.h"

#include "platform/qt/QtImageDC.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Upper limit for the pixel size DeviceFont hands to Qt, however far the scale enlarges the font.
constexpr int kMaxFontPixels = 20000;

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2. The clamp has to come before
// the cast, because converting a double outside the range of int is undefined.
int Round(double value)
{
    value = std::floor(value + 0.5);
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so colours are converted
// channel by channel. Pure red is 0x0000FF as a COLORREF and 0xFF0000 in the colour bits of a
// QRgb.
QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF FromQRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

// The result of a mix mode for one pixel: p the pen (or brush or text) colour, d the pixel there.
quint32 MixPixel(int rop, quint32 p, quint32 d)
{
    // An unknown mix mode falls through to this value and leaves the pixel's colour as it was.
    quint32 r = d;
    switch (rop) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_COPYPEN: r = p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: break;
    }
    // The complements also set the top byte, so it is cut off and replaced by opaque alpha. With
    // R2_NOTCOPYPEN and p = 0x0000FF, ~p is 0xFFFFFF00, the mask leaves 0xFFFF00 and the result is
    // 0xFFFFFF00.
    return (r & 0x00FFFFFFu) | 0xFF000000u;
}

// Mix modes that just put a colour down: the colour they put down.
std::optional<COLORREF> CopiedColour(int rop, COLORREF colour)
{
    // These four modes ignore the pixel underneath, so overlapping passes do no harm. Callers also
    // pass colour 0 just to ask whether a mode belongs here; then it matters that a value comes
    // back, not which one.
    switch (rop) {
    case R2_COPYPEN: return colour;
    case R2_BLACK: return RGB(0, 0, 0);
    case R2_WHITE: return RGB(255, 255, 255);
    // The complement would fill the unused top byte of the COLORREF, so it is masked back to zero.
    case R2_NOTCOPYPEN: return ~colour & 0x00FFFFFF;
    default: return std::nullopt;
    }
}

// On a device without raster operations: the colour each mix mode draws with.
COLORREF PrinterColour(int rop, COLORREF colour)
{
    if (auto copied = CopiedColour(rop, colour)) return *copied;
    // R2_NOT does not depend on the pen colour. Black is what inverting white paper would give.
    if (rop == R2_NOT) return RGB(0, 0, 0);
    return colour;
}

// The drawn colour is the source and the pixel underneath the destination. The copying modes and
// R2_NOP have no entry; PaintShape and DoTextOut deal with them before they ask for a raster mode.
QPainter::CompositionMode RasterMode(int rop)
{
    switch (rop) {
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

// True when putting the colour down with the mix mode leaves every pixel as it is (white with
// R2_NOTXORPEN, black with R2_XORPEN, ...). The operations work bit by bit, so black and white
// destinations decide it.
bool LeavesPixels(int rop, COLORREF colour)
{
    // The byte order of the colour plays no part here, so a COLORREF can go in unconverted.
    // R2_MASKPEN with white keeps both 0x000000 and 0xFFFFFF and gives true; with 0x0000FF the
    // white pixel turns into 0x0000FF and the answer is false.
    return (MixPixel(rop, colour, 0x000000) & 0xFFFFFF) == 0x000000 &&
           (MixPixel(rop, colour, 0xFFFFFF) & 0xFFFFFF) == 0xFFFFFF;
}

// a / b rounded down, b > 0.
qint64 FloorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The on and off pixels of a line style, one period.
struct LineStyle {
    std::vector<bool> on; // empty: solid
    // The position must not be negative: the remainder would be negative too and the cast would
    // make it a huge index. DrawThinLines starts at 0 and the position only grows from there.
    bool IsOn(qint64 position) const
    {
        return on.empty() || on[static_cast<size_t>(position % static_cast<qint64>(on.size()))];
    }
};

// The lists hold run lengths in pixels, on and off in turn. PS_DASH becomes 18 on pixels and 6 off
// pixels, a period of 24. The same numbers stand in DrawPasses and must be changed together, or
// dashes would differ between the two ways of drawing.
LineStyle StyleOf(int penStyle)
{
    std::vector<int> pattern;
    switch (penStyle) {
    case PS_DASH: pattern = {18, 6}; break;
    case PS_DOT: pattern = {3, 3}; break;
    case PS_DASHDOT: pattern = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: pattern = {9, 3, 3, 3, 3, 3}; break;
    default: return {};
    }
    LineStyle style;
    for (size_t i = 0; i < pattern.size(); ++i) style.on.insert(style.on.end(), pattern[i], i % 2 == 0);
    return style;
}

// A one-pixel line from a to b, without b's own pixel, on a 32-bit image: each pixel is mixed once
// with the mix mode, in the pen colour where the style is on and, when a gap colour is given, in that
// colour where it is off. The style position goes on from `position`, which is moved past the line.
// Only the part of the line on the image is walked, however long the line.
void RasterThinLine(QImage& image, QPoint a, QPoint b, int rop, quint32 colour, const LineStyle& style,
                    std::optional<quint32> gapColour, qint64& position)
{
    // The differences are taken in 64 bits, since two int coordinates far apart could overflow an
    // int.
    const qint64 dx = qint64(b.x()) - a.x(), dy = qint64(b.y()) - a.y();
    // The longer axis sets the number of steps, so the line has no holes. Steps run from 0 to n -
    // 1, which leaves out b; a line of no length draws nothing.
    const qint64 n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return;
    const qint64 width = image.width(), height = image.height();
    qint64 first = 0, last = n - 1;
    // Narrows the range of steps to those where this coordinate lies between -1 and size, with one
    // more step on either side against rounding. From x = -100 with dx = n = 1000 on an image 200
    // wide, i1 is 99 and i2 is 300, so steps 98 to 301 remain. The min and max make it work for
    // lines running backwards as well.
    auto clip = [&](qint64 start, qint64 d, qint64 size) {
        if (d == 0) {
            // A line parallel to the other axis and off the image never enters it; last = -1
            // leaves the loop nothing to do.
            if (start < 0 || start >= size) last = -1;
            return;
        }
        const double i1 = (-1.0 - start) * n / d, i2 = (double(size) - start) * n / d;
        first = std::max(first, static_cast<qint64>(std::floor(std::min(i1, i2))) - 1);
        last = std::min(last, static_cast<qint64>(std::ceil(std::max(i1, i2))) + 1);
    };
    clip(a.x(), dx, width);
    clip(a.y(), dy, height);
    for (qint64 i = first; i <= last; ++i) {
        // Rounds i * dx / n to the nearest pixel in whole numbers. From (0, 0) to (4, 2) n is 4
        // and the pixels are (0, 0), (1, 1), (2, 1) and (3, 2). FloorDiv is needed because C++
        // division rounds negative values towards zero, which would move lines that run left or
        // up.
        const qint64 x = a.x() + FloorDiv(2 * i * dx + n, 2 * n);
        const qint64 y = a.y() + FloorDiv(2 * i * dy + n, 2 * n);
        // The clipped range is a little too wide on purpose, so a step can still lie just outside
        // the image and must be skipped before its address is formed.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        QRgb* pixel = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y))) + x;
        // Counting from the line's true start keeps the dashes in place when the clip has skipped
        // the first steps.
        if (style.IsOn(position + i))
            *pixel = MixPixel(rop, colour, *pixel & 0xFFFFFF);
        else if (gapColour)
            *pixel = MixPixel(rop, *gapColour, *pixel & 0xFFFFFF);
    }
    // Adds the full length, even if part of the line was off the image, so that the next segment
    // takes up the pattern at the right place.
    position += n;
}

// HS_HORIZONTAL and unlisted values both end in the default, horizontal lines.
Qt::BrushStyle HatchPattern(int hatch)
{
    switch (hatch) {
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    case HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::HorPattern;
    }
}

// For a hatched brush the colour goes to the hatch lines only and the space between them stays
// unpainted. Callers that want opaque gaps fill the area with the background colour first.
QBrush MakeBrush(const CBrush& brush, QColor colour)
{
    switch (brush.GetStyle()) {
    case CBrush::Style::Null: return Qt::NoBrush;
    case CBrush::Style::Hatched: return QBrush(colour, HatchPattern(brush.GetHatch()));
    case CBrush::Style::Solid: break;
    }
    return QBrush(colour);
}

// The pixels of the one-pixel outline of an ellipse in a box of the size (drawn from (0, 0)), as
// the painter puts them down with the system's thin pen. A plan draws thousands of nodes of one size;
// their outline is rasterised once per size and then mixed in pixel by pixel.
const std::vector<QPoint>& ThinEllipseOutline(QSize size)
{
    // The painter's outline of a flat ellipse reaches a few pixels beyond its box's ends.
    const int margin = 8 + std::max(size.width(), size.height()) / 4;
    // Limits the memory the outlines take. When the limit is reached the whole map is emptied, and
    // the sizes still in use are rasterised again on demand.
    constexpr std::size_t kMaxSizesKept = 256;
    // Each thread has its own map, so no lock is needed. Elements of a std::map stay where they
    // are when others are added, which keeps lastOutline valid; a returned reference lasts until a
    // later call on the same thread empties the map.
    thread_local std::map<std::pair<int, int>, std::vector<QPoint>> outlines;
    thread_local const std::vector<QPoint>* lastOutline = nullptr;
    thread_local std::pair<int, int> lastKey;
    const std::pair<int, int> key(size.width(), size.height());
    // Runs of nodes of the same size are answered here without a search in the map.
    if (lastOutline && key == lastKey) return *lastOutline;
    if (auto found = outlines.find(key); found != outlines.end()) {
        lastKey = key;
        lastOutline = &found->second;
        return found->second;
    }
    // After clear, lastOutline points to a destroyed element until it is set again at the end, so
    // nothing in between may read it.
    if (outlines.size() >= kMaxSizesKept) outlines.clear();

    // Leaves room for the margin on both sides. For a size of 20 by 12 the margin is 8 + 20 / 4 =
    // 13 and the layer measures 47 by 39.
    QImage layer(size.width() + 1 + 2 * margin, size.height() + 1 + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    std::vector<QPoint> pixels;
    // If the layer could not be made, an empty outline is stored for this size and nothing is
    // drawn for it.
    if (!layer.isNull()) {
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::black);
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRect(margin, margin, size.width(), size.height()));
        painter.end();
        // Reading the finished layer lists a pixel once, even if the painter went over it twice; a
        // second mix with exclusive-or would remove it again. Taking off the margin makes the
        // offsets relative to the box, so they can be negative.
        for (int y = 0; y < layer.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int x = 0; x < layer.width(); ++x)
                if (qAlpha(line[x]) != 0) pixels.emplace_back(x - margin, y - margin);
        }
    }
    lastKey = key;
    lastOutline = &outlines.emplace(key, std::move(pixels)).first->second;
    return *lastOutline;
}

// The installed face that stands for a face the drawing code names.
QString DeviceFamily(const std::string& face, std::uint8_t pitchAndFamily)
{
    // Spaces around the name and its letter case do not count in the comparisons below.
    const QString name = QString::fromStdString(face).trimmed();
    const QString lower = name.toLower();
    static const char* const kSans[] = {"arial", "ms sans serif", "ms shell dlg", "ms shell dlg 2", "system",
                                        "helvetica", "tahoma", "verdana", "segoe ui", "small fonts"};
    static const char* const kSerif[] = {"roman", "times new roman", "times", "ms serif"};
    static const char* const kMono[] = {"courier", "courier new", "terminal", "fixedsys", "lucida console", "consolas"};
    for (const char* n : kSans)
        if (lower == QLatin1String(n)) return QStringLiteral("DejaVu Sans");
    for (const char* n : kSerif)
        if (lower == QLatin1String(n)) return QStringLiteral("DejaVu Serif");
    for (const char* n : kMono)
        if (lower == QLatin1String(n)) return QStringLiteral("DejaVu Sans Mono");
    // A face that is in none of the lists is passed to Qt under its own name; pitch and family
    // matter only when the name is empty.
    if (!name.isEmpty()) return name;
    // The low two bits hold the pitch and the high four the family. 0x31 gives the monospaced face
    // by its pitch; 0x12, variable pitch with FF_ROMAN, goes on to the serif one.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
        return QStringLiteral("DejaVu Sans Mono");
    if ((pitchAndFamily & 0xF0) == FF_ROMAN) return QStringLiteral("DejaVu Serif");
    return QStringLiteral("DejaVu Sans");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Device

int CQtPainterDC::CommonDeviceCaps(int index, int dotsPerInchX, int dotsPerInchY, bool printer) const
{
    const CSize size = DeviceSize();
    switch (index) {
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return size.cx;
    case VERTRES: return size.cy;
    // Size in millimetres: 1920 pixels at 96 dots per inch are 1920 * 25.4 / 96 = 508. The lower
    // limit of 1 avoids a division by zero.
    case HORZSIZE: return Round(size.cx * 25.4 / std::max(1, dotsPerInchX));
    case VERTSIZE: return Round(size.cy * 25.4 / std::max(1, dotsPerInchY));
    case LOGPIXELSX: return dotsPerInchX;
    case LOGPIXELSY: return dotsPerInchY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // The usual answer for devices with more than 8 bits per pixel.
    case NUMCOLORS: return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_STRETCHDIB;
    // The physical page equals the printable area, which fits the 0 that the default returns for
    // the page offsets.
    case PHYSICALWIDTH: return size.cx;
    case PHYSICALHEIGHT: return size.cy;
    default: return 0;
    }
}

// New bitmaps are Format_RGB32, the format that DrawThinLines, DrawThinEllipse and XorImagePart
// insist on before they write pixels directly. The result is null when Qt cannot make an image of
// that size.
std::shared_ptr<CBitmapData> CQtPainterDC::DoCreateBitmapData(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    // QImage leaves the pixels of a new image uninitialised, so they are set to black here.
    image.fill(QColor(0, 0, 0));
    return std::make_shared<CQtBitmapData>(std::move(image));
}

QRect CQtPainterDC::DeviceRect(const CRect& logical) const
{
    CRect device = logical;
    LPtoDP(&device);
    // A mapping whose axis runs the other way swaps the edges. With y scaled by -1, top 10 and
    // bottom 50 become -10 and -50; after this step they are -50 and -10 and the height is 40
    // rather than -40.
    device.NormalizeRect();
    return QRect(device.left, device.top, device.Width(), device.Height());
}

// ---------------------------------------------------------------------------------------------
// Pens, brushes and the mix mode

int CQtPainterDC::DevicePenWidth() const { return Round(std::fabs(Pen().GetWidth() * ScaleX())); }

// A line style counts only while the pen is at most one pixel wide on the device; wider pens are
// drawn solid. A dashed pen of width 2 at scale 0.25 comes to 0.5, rounds to 1 and stays dashed.
// The range test relies on the dash styles having consecutive values.
bool CQtPainterDC::PenIsStyled() const
{
    const int style = Pen().GetStyle();
    return style >= PS_DASH && style <= PS_DASHDOTDOT && DevicePenWidth() <= 1;
}

// Calls geometry again for each layer of paint, from back to front: the ground of a hatch, the
// brush, the gaps of a dashed pen, the pen. Overlaps are covered by the later pass, so with opaque
// gaps, or with both pen and brush, it suits only drawing that replaces pixels. The caller sets
// the composition mode.
void CQtPainterDC::DrawPasses(QPainter& painter, int rop, bool usePen, bool useBrush, bool opaqueGaps,
                              const Geometry& geometry) const
{
    auto colourOf = [&](COLORREF colour) {
        if (!m_RasterOps) return ToQColor(PrinterColour(rop, colour));
        if (auto copied = CopiedColour(rop, colour)) return ToQColor(*copied);
        // For the mixing modes the colour stays as it is, since the painter's raster operation
        // does the mixing.
        return ToQColor(colour);
    };
    const QColor background = colourOf(GetBkColor());

    if (useBrush) {
        painter.setPen(Qt::NoPen);
        if (opaqueGaps && Brush().GetStyle() == CBrush::Style::Hatched) {
            painter.setBrush(background);
            geometry(painter);
        }
        painter.setBrush(MakeBrush(Brush(), colourOf(Brush().GetColour())));
        geometry(painter);
    }
    if (usePen) {
        const int width = DevicePenWidth();
        QPen pen(colourOf(Pen().GetColour()));
        if (width <= 1) {
            // One pixel, without the last pixel of a line, as the system draws thin lines.
            pen.setWidth(0);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
        } else {
            // Wide pens get round ends and joins and, unlike thin ones, cover the last point of a
            // line.
            pen.setWidth(width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        // Without this the brush of the pass before would fill the shape again along with the
        // outline.
        painter.setBrush(Qt::NoBrush);
        if (PenIsStyled()) {
            // The whole line goes down solid in the background colour, then the dashes cover their
            // part of it.
            if (opaqueGaps) {
                QPen gaps = pen;
                gaps.setColor(background);
                painter.setPen(gaps);
                geometry(painter);
            }
            // The lengths are in units of the pen width, here one pixel. PenIsStyled has let only
            // four styles through, so the default stands for PS_DASHDOTDOT.
            switch (Pen().GetStyle()) {
            case PS_DASH: pen.setDashPattern({18, 6}); break;
            case PS_DOT: pen.setDashPattern({3, 3}); break;
            case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
            default: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
            }
        }
        painter.setPen(pen);
        geometry(painter);
    }
}

// Picks the way a shape reaches the device; geometry draws in device pixels and may be called
// several times. The bounds matter only for the way through a layer, where they limit its size.
void CQtPainterDC::PaintShape(const QRect& bounds, bool usePen, bool useBrush, const Geometry& geometry)
{
    const int rop = GetROP2();
    if (rop == R2_NOP) return;
    usePen = usePen && Pen().GetStyle() != PS_NULL;
    useBrush = useBrush && Brush().GetStyle() != CBrush::Style::Null;
    if (!usePen && !useBrush) return;
    // Gaps exist only between dashes or hatch lines, so an opaque background changes nothing for a
    // solid pen or brush.
    const bool opaqueGaps = GetBkMode() == OPAQUE &&
                            ((usePen && PenIsStyled()) || (useBrush && Brush().GetStyle() == CBrush::Style::Hatched));

    // In these cases a pixel is simply replaced, so passes may overlap on the painter itself.
    if (!m_RasterOps || CopiedColour(rop, 0)) {
        QPainter* painter = ActivePainter();
        if (!painter) return;
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawPasses(*painter, rop, usePen, useBrush, opaqueGaps, geometry);
        return;
    }
    // A background that the mix mode does not show, such as white with R2_NOTXORPEN, need not be
    // drawn, which often saves the layer.
    const bool gapsMatter = opaqueGaps && !LeavesPixels(rop, GetBkColor());
    if ((usePen && useBrush) || gapsMatter) {
        // Outline and inside (or dashes and gaps) would overlap: each pixel must be mixed once.
        const int margin = DevicePenWidth() + 2;
        // Inside the layer everything is drawn as plain copying, so the topmost colour wins at
        // each pixel; the real mix mode is applied once when the layer is merged. The bounds grow
        // by the pen width and 2 pixels because an outline reaches beyond the shape.
        PaintThroughLayer(bounds.adjusted(-margin, -margin, margin, margin), rop,
                          [&](QPainter& p) { DrawPasses(p, R2_COPYPEN, usePen, useBrush, gapsMatter, geometry); });
        return;
    }
    QPainter* painter = ActivePainter();
    if (!painter) return;
    // Just one pass is left here, pen or brush without gaps, so the raster operation can work
    // directly on the device.
    painter->setCompositionMode(RasterMode(rop));
    DrawPasses(*painter, rop, usePen, useBrush, false, geometry);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Draws geometry into a transparent layer and mixes its covered pixels into the target image, each
// exactly once. Without a target image nothing is drawn.
void CQtPainterDC::PaintThroughLayer(const QRect& bounds, int rop, const Geometry& geometry)
{
    QImage* target = TargetImage();
    if (!target) return;
    // Only the part on the image gets a layer, so a huge shape costs no more memory than the image
    // it is drawn on.
    const QRect area = bounds.intersected(target->rect());
    if (area.isEmpty()) return;

    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        // Any pixel with some alpha counts as covered further down. Smoothed edges would therefore
        // be mixed at full strength and make shapes and letters fatter.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // Lets geometry keep using device coordinates: with the area at (100, 50), device point
        // (103, 52) lands on layer pixel (3, 2).
        painter.translate(-area.topLeft());
        geometry(painter);
    }
    // Has to come before the loop, which writes to the target's memory behind the painter's back.
    EndPainting();
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        QRgb* destination = reinterpret_cast<QRgb*>(target->scanLine(area.top() + y)) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            // Untouched layer pixels must be skipped, not mixed as black, which would change the
            // target in modes such as R2_COPYPEN or R2_MASKPEN.
            if (qAlpha(source[x]) == 0) continue;
            destination[x] = MixPixel(rop, qUnpremultiply(source[x]) & 0xFFFFFF, destination[x] & 0xFFFFFF);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lines and shapes

bool CQtPainterDC::DrawThinLines(const QPolygon& points)
{
    const int rop = GetROP2();
    // False tells the caller to draw with the painter instead. True means the lines are dealt
    // with, which includes the cases below where there is nothing to draw.
    if (!m_RasterOps || DevicePenWidth() > 1) return false;
    QImage* image = TargetImage();
    if (!image || image->format() != QImage::Format_RGB32) return false;
    if (rop == R2_NOP || Pen().GetStyle() == PS_NULL) return true;
    const LineStyle style = StyleOf(Pen().GetStyle());
    std::optional<quint32> gaps;
    if (!style.on.empty() && GetBkMode() == OPAQUE) gaps = GetBkColor();
    const quint32 colour = Pen().GetColour();
    // One position serves all segments, so the dashes run on around the corners instead of
    // starting afresh at every point.
    qint64 position = 0;
    auto rgb = [](quint32 c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; };
    for (int i = 1; i < points.size(); ++i)
        RasterThinLine(*image, points[i - 1], points[i], rop, rgb(colour), style,
                       gaps ? std::optional<quint32>(rgb(*gaps)) : std::nullopt, position);
    return true;
}

void CQtPainterDC::DoLine(CPoint from, CPoint to)
{
    CPoint ends[2] = {from, to};
    LPtoDP(ends, 2);
    // Checked after the mapping, because two different logical points can fall on the same device
    // pixel.
    if (ends[0] == ends[1]) return;
    const QPoint a(ends[0].x, ends[0].y), b(ends[1].x, ends[1].y);
    if (DrawThinLines(QPolygon({a, b}))) return;
    PaintShape(QRect(a, b).normalized(), true, false, [&](QPainter& p) { p.drawLine(a, b); });
}

void CQtPainterDC::DoPolyline(const CPoint* points, int count)
{
    // LPtoDP converts in place and the caller's points are const, so it works on a copy.
    std::vector<CPoint> device(points, points + count);
    LPtoDP(device.data(), count);
    QPolygon polygon;
    polygon.reserve(count);
    for (const CPoint& p : device) polygon << QPoint(p.x, p.y);
    if (DrawThinLines(polygon)) return;
    const bool segmentBySegment = DevicePenWidth() <= 1 && !PenIsStyled();
    PaintShape(polygon.boundingRect(), true, false, [&](QPainter& p) {
        // Wide pens need the whole polyline for their joins, and dashed ones to carry the pattern
        // across the corners.
        if (!segmentBySegment) {
            p.drawPolyline(polygon);
            return;
        }
        // Thin solid lines go segment by segment so that each leaves out its last pixel, which the
        // next segment draws: every pixel of the line is touched once.
        for (int i = 1; i < polygon.size(); ++i)
            if (polygon[i - 1] != polygon[i]) p.drawLine(polygon[i - 1], polygon[i]);
    });
}

void CQtPainterDC::DoArc(const CRect& box, CPoint start, CPoint end)
{
    CRect device = box;
    LPtoDP(&device);
    device.NormalizeRect();
    CPoint rays[2] = {start, end};
    LPtoDP(rays, 2);
    if (device.Width() < 2 || device.Height() < 2) return;
    // Drops the right and bottom edge as PaintBoxShape does, so an arc lies on the outline of the
    // ellipse in the same box.
    const QRect rect(device.left, device.top, device.Width() - 1, device.Height() - 1);
    const double cx = rect.left() + rect.width() / 2.0;
    const double cy = rect.top() + rect.height() / 2.0;
    const double a = rect.width() / 2.0, b = rect.height() / 2.0;
    // The angle of the ellipse's own parameter where the ray from the centre crosses it, in degrees
    // counter-clockwise on the device.
    auto parameterAngle = [&](CPoint p) {
        // Device y grows downwards; the minus sign turns the angle counter-clockwise, as
        // QPainter::drawArc expects it.
        const double ray = std::atan2(-(p.y - cy), p.x - cx);
        // On the ellipse x = a cos t and y = b sin t, so a ray at angle r meets it at t = atan2(a
        // sin r, b cos r). With a = 20, b = 10 and a ray at 45 degrees, t is about 63.4; for a
        // circle the two are equal.
        return std::atan2(a * std::sin(ray), b * std::cos(ray)) * 180.0 / kPi;
    };
    const double from = parameterAngle(rays[0]);
    const double to = parameterAngle(rays[1]);
    // Brings the span into 0 to 360 degrees counter-clockwise. From 170 to -170 the difference is
    // -340, which becomes 20.
    double span = std::fmod(to - from, 360.0);
    if (span < 0) span += 360.0;
    if (span < 1.0 / 16) span = 360.0; // the same ray: the whole ellipse
    // Goes the other way round between the same two rays: a span of 90 becomes -270, and a full
    // ellipse stays full at -360.
    if (GetArcDirection() == AD_CLOCKWISE) span = span >= 360.0 ? -360.0 : span - 360.0;
    // Qt counts arc angles in sixteenths of a degree, so 90 degrees are passed as 1440.
    const int start16 = Round(from * 16), span16 = Round(span * 16);
    PaintShape(rect, true, false, [&](QPainter& p) { p.drawArc(rect, start16, span16); });
}

// Rectangles and ellipses fill the box less its right and bottom edge, as the window system does;
// an inside-frame pen keeps the whole outline within the box.
template <typename Draw>
void CQtPainterDC::PaintBoxShape(const CRect& rect, Draw draw)
{
    QRect device = DeviceRect(rect);
    if (device.width() <= 0 || device.height() <= 0) return;
    // A one-pixel outline covers one pixel more than the rectangle's width. A box 10 wide gives a
    // shape 9 wide, whose outline fills columns 0 to 9 of the box.
    QRect shape(device.left(), device.top(), device.width() - 1, device.height() - 1);
    if (Pen().GetStyle() == PS_INSIDEFRAME) {
        // The pen is centred on the outline, so half of it would stick out. A pen of 4 pixels
        // moves each side in by 2.
        const int half = DevicePenWidth() / 2;
        shape.adjust(half, half, -half, -half);
    }
    PaintShape(device, true, true, [&](QPainter& p) { draw(p, shape); });
}

void CQtPainterDC::DoRectangle(const CRect& rect)
{
    PaintBoxShape(rect, [](QPainter& p, const QRect& shape) { p.drawRect(shape); });
}

void CQtPainterDC::DoEllipse(const CRect& rect)
{
    if (DrawThinEllipse(rect)) return;
    PaintBoxShape(rect, [](QPainter& p, const QRect& shape) { p.drawEllipse(shape); });
}

// Returns true when the ellipse is finished, which includes an empty box, and false when DoEllipse
// must take the general way. The copying modes and R2_NOP are left to PaintShape.
bool CQtPainterDC::DrawThinEllipse(const CRect& rect)
{
    // Only the outline, in a plain one-pixel pen, mixed into an image (the nodes of the plan).
    const int rop = GetROP2();
    if (!m_RasterOps || rop == R2_NOP || CopiedColour(rop, 0)) return false;
    if (Brush().GetStyle() != CBrush::Style::Null || Pen().GetStyle() != PS_SOLID || DevicePenWidth() > 1) return false;
    QImage* image = TargetImage();
    if (!image || image->format() != QImage::Format_RGB32) return false;
    const QRect device = DeviceRect(rect);
    if (device.width() <= 0 || device.height() <= 0) return true;
    // Boxes larger than a symbol are drawn by the painter: few of them, and no cache for each size.
    // So are boxes one pixel across, whose outline the painter runs over twice in places.
    constexpr int kLargestCachedBox = 64;
    if (device.width() > kLargestCachedBox || device.height() > kLargestCachedBox) return false;
    if (device.width() < 2 || device.height() < 2) return false;

    const quint32 pen = ToQColor(Pen().GetColour()).rgb() & 0xFFFFFF;
    const int width = image->width(), height = image->height();
    // Address and stride are fetched once before the loop, since bits() checks on each call
    // whether the image data is shared and must be copied.
    const qsizetype stride = image->bytesPerLine();
    uchar* bits = image->bits();
    // The size is one less than the box, the same shape that PaintBoxShape hands to the painter,
    // so both ways put the outline in the same place.
    for (const QPoint& offset : ThinEllipseOutline(QSize(device.width() - 1, device.height() - 1))) {
        const int x = device.left() + offset.x(), y = device.top() + offset.y();
        // The cached outline knows nothing of the image's edges, so clipping is done pixel by
        // pixel.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        QRgb* pixel = reinterpret_cast<QRgb*>(bits + y * stride) + x;
        *pixel = MixPixel(rop, pen, *pixel & 0xFFFFFF);
    }
    return true;
}

void CQtPainterDC::DoPolygon(const CPoint* points, int count)
{
    std::vector<CPoint> device(points, points + count);
    LPtoDP(device.data(), count);
    QPolygon polygon;
    polygon.reserve(count);
    for (const CPoint& p : device) polygon << QPoint(p.x, p.y);
    // Decides how a polygon that crosses itself is filled: the middle of a five-pointed star is
    // filled with WINDING and left empty otherwise.
    const Qt::FillRule rule = GetPolyFillMode() == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    PaintShape(polygon.boundingRect(), true, true, [&](QPainter& p) { p.drawPolygon(polygon, rule); });
}

// ---------------------------------------------------------------------------------------------
// Areas

void CQtPainterDC::FillDevice(const QRect& rect, const QBrush& brush, QPainter::CompositionMode mode)
{
    // An empty rectangle is dropped before a painter is asked for.
    if (rect.isEmpty()) return;
    QPainter* painter = ActivePainter();
    if (!painter) return;
    painter->setCompositionMode(mode);
    painter->fillRect(rect, brush);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Uses the brush it is given, not the selected one, and ignores the mix mode.
void CQtPainterDC::DoFillRect(const CRect& rect, const CBrush& brush)
{
    if (brush.GetStyle() == CBrush::Style::Null) return;
    const QRect device = DeviceRect(rect);
    // The hatch leaves its gaps unpainted, so in opaque mode the background goes down first.
    if (brush.GetStyle() == CBrush::Style::Hatched && GetBkMode() == OPAQUE)
        FillDevice(device, ToQColor(GetBkColor()), QPainter::CompositionMode_SourceOver);
    FillDevice(device, MakeBrush(brush, ToQColor(brush.GetColour())), QPainter::CompositionMode_SourceOver);
}

void CQtPainterDC::DoFillSolidRect(const CRect& rect, COLORREF colour)
{
    FillDevice(DeviceRect(rect), ToQColor(colour), QPainter::CompositionMode_SourceOver);
}

// RasterOp_NotDestination ignores the brush colour. Without raster operations the area turns
// black, the same choice PrinterColour makes for R2_NOT.
void CQtPainterDC::DoInvertRect(const CRect& rect)
{
    if (m_RasterOps)
        FillDevice(DeviceRect(rect), Qt::black, QPainter::RasterOp_NotDestination);
    else
        FillDevice(DeviceRect(rect), Qt::black, QPainter::CompositionMode_SourceOver);
}

// Works with the selected brush. A false result means the operation is not supported and nothing
// was drawn.
bool CQtPainterDC::DoPatBlt(const CRect& rect, std::uint32_t rop)
{
    const QRect device = DeviceRect(rect);
    const QBrush brush = MakeBrush(Brush(), ToQColor(Brush().GetColour()));
    switch (rop) {
    case PATCOPY: FillDevice(device, brush, QPainter::CompositionMode_SourceOver); return true;
    // Without raster operations the pattern is put down plainly instead of being mixed.
    case PATINVERT:
        FillDevice(device, brush, m_RasterOps ? QPainter::RasterOp_SourceXorDestination
                                              : QPainter::CompositionMode_SourceOver);
        return true;
    case DSTINVERT: DoInvertRect(rect); return true;
    case BLACKNESS: FillDevice(device, Qt::black, QPainter::CompositionMode_SourceOver); return true;
    case WHITENESS: FillDevice(device, Qt::white, QPainter::CompositionMode_SourceOver); return true;
    default: return false;
    }
}

COLORREF CQtPainterDC::DoSetPixel(CPoint point, COLORREF colour)
{
    CPoint device = point;
    LPtoDP(&device);
    const CSize size = DeviceSize();
    // Points off the device report CLR_INVALID. Otherwise the result is the colour passed in, not
    // one read back from the device.
    if (device.x < 0 || device.y < 0 || device.x >= size.cx || device.y >= size.cy) return CLR_INVALID;
    QPainter* painter = ActivePainter();
    if (!painter) return CLR_INVALID;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(device.x, device.y, 1, 1), ToQColor(colour));
    return colour;
}

COLORREF CQtPainterDC::DoGetPixel(CPoint point) const
{
    CPoint device = point;
    LPtoDP(&device);
    // TargetImage is not a const method, hence the cast; the image is only read here. Where there
    // is no image the answer is CLR_INVALID.
    QImage* image = const_cast<CQtPainterDC*>(this)->TargetImage();
    if (!image || !image->valid(device.x, device.y)) return CLR_INVALID;
    return FromQRgb(image->pixel(device.x, device.y));
}

// ---------------------------------------------------------------------------------------------
// Text

QFont CQtPainterDC::DeviceFont(bool antialiased) const
{
    const LOGFONT& lf = Font();
    QFont font(DeviceFamily(lf.lfFaceName, lf.lfPitchAndFamily));
    font.setKerning(false);
    font.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    // Rounds to the nearest hundred within 100 to 900: 649 gives 600 and 650 gives 700. A weight
    // of 0 keeps the font's default.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp((lf.lfWeight + 50) / 100 * 100, 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);

    // A negative height is the character (em) height; a positive one the cell height.
    double pixels = lf.lfHeight == 0 ? 12.0 : std::fabs(lf.lfHeight * ScaleY());
    // Measures the face at 100 pixels to learn how its cell height relates to its em size. If the
    // cell is 120 there, a wanted cell of 24 needs 24 * 100 / 120 = 20 pixels.
    if (lf.lfHeight > 0) {
        QFont reference = font;
        reference.setPixelSize(100);
        const QFontMetricsF metrics(reference, MetricsDevice());
        if (metrics.height() > 0) pixels *= 100.0 / metrics.height();
    }
    // Qt does not accept a pixel size of 0 or less, so tiny scales end at 1.
    font.setPixelSize(std::clamp(Round(pixels), 1, kMaxFontPixels));

    // Must follow the pixel size, as the stretch is the wanted average width in percent of the
    // width at that size: 6 wanted with 8 measured gives 75. The limits are those of
    // QFont::setStretch.
    if (lf.lfWidth != 0) {
        const QFontMetricsF metrics(font, MetricsDevice());
        const double wanted = std::fabs(lf.lfWidth * ScaleX());
        if (metrics.averageCharWidth() > 0)
            font.setStretch(std::clamp(Round(100.0 * wanted / metrics.averageCharWidth()), 1, 4000));
    }
    return font;
}

CQtPainterDC::TextPlacement CQtPainterDC::PlaceText(CPoint point, const QFont& font, const QString& text) const
{
    const QFontMetrics metrics(font, MetricsDevice());
    const int width = metrics.horizontalAdvance(text);
    const int ascent = metrics.ascent(), descent = metrics.descent();
    TextPlacement placement;
    // The offsets are relative to the anchor and lie in the text's own unrotated frame; the
    // transform turns and moves them later, so alignment also holds for slanted text.
    switch (GetTextAlign() & TA_HORIZONTAL_MASK) {
    case TA_RIGHT: placement.x = -width; break;
    case TA_CENTER: placement.x = -width / 2; break;
    default: break;
    }
    // With top alignment the baseline lies one ascent below the anchor. For ascent 12 and descent
    // 3 the baseline is 12 for top, 0 for TA_BASELINE and -3 for TA_BOTTOM, and the box starts at
    // 0, -12 and -15.
    placement.baseline = ascent;
    switch (GetTextAlign() & TA_VERTICAL_MASK) {
    case TA_BASELINE: placement.baseline = 0; break;
    case TA_BOTTOM: placement.baseline = -descent; break;
    default: break;
    }
    CPoint anchor = point;
    LPtoDP(&anchor);
    // In this order a point is first rotated about the anchor and then moved to it; the other way
    // round the anchor itself would swing around the device origin.
    placement.transform.translate(anchor.x, anchor.y);
    // lfEscapement counts tenths of a degree counter-clockwise, while Qt turns clockwise on a
    // device whose y grows downwards. An escapement of 900 becomes -90.
    placement.transform.rotate(-Font().lfEscapement / 10.0);
    placement.box = QRect(placement.x, placement.baseline - ascent, width, ascent + descent);
    return placement;
}

void CQtPainterDC::DoTextOut(CPoint point, const std::string& text)
{
    const int rop = GetROP2();
    if (rop == R2_NOP || text.empty()) return;
    const bool copying = !m_RasterOps || CopiedColour(rop, 0);
    // Smoothed letters are used only when the colour is copied to a raster device. Bitwise mixing
    // needs pixels that are either fully covered or not at all.
    const QFont font = DeviceFont(copying && m_RasterOps);
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const TextPlacement placement = PlaceText(point, font, string);
    const QTransform& transform = placement.transform;
    const QRect& box = placement.box;
    const int x = placement.x, baseline = placement.baseline;
    const bool opaque = GetBkMode() == OPAQUE;

    auto colourOf = [&](COLORREF colour, int mix) {
        if (!m_RasterOps) return ToQColor(PrinterColour(mix, colour));
        if (auto copied = CopiedColour(mix, colour)) return ToQColor(*copied);
        return ToQColor(colour);
    };
    auto draw = [&](QPainter& p, int mix, bool withBackground) {
        const QTransform saved = p.transform();
        // Combines with the transform already set instead of replacing it, because
        // PaintThroughLayer has moved its painter to the layer's corner.
        p.setTransform(transform, true);
        if (withBackground) p.fillRect(box, colourOf(GetBkColor(), mix));
        p.setFont(font);
        p.setPen(colourOf(GetTextColor(), mix));
        p.drawText(x, baseline, string);
        p.setTransform(saved);
    };

    if (copying) {
        QPainter* painter = ActivePainter();
        if (!painter) return;
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        draw(*painter, rop, opaque);
    } else if (opaque && !LeavesPixels(rop, GetBkColor())) {
        // Letters lie on their background box, so mixing both directly would mix those pixels
        // twice. The mapped rectangle encloses the rotated box, with 2 pixels to spare for glyphs
        // that reach beyond it.
        PaintThroughLayer(transform.mapRect(box).adjusted(-2, -2, 2, 2), rop,
                          [&](QPainter& p) { draw(p, R2_COPYPEN, true); });
    } else {
        QPainter* painter = ActivePainter();
        if (!painter) return;
        painter->setCompositionMode(RasterMode(rop));
        // The background is left out because it is transparent or, with this mix mode, would not
        // change a pixel.
        draw(*painter, rop, false);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

CSize CQtPainterDC::DoGetTextExtent(const std::string& text) const
{
    const QFont font = DeviceFont(true);
    const QFontMetrics metrics(font, MetricsDevice());
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Metrics come in device pixels and are divided by the scale to give logical units: 120 pixels
    // at scale 2 are 60. The absolute value keeps sizes positive when an axis is flipped.
    const double sx = std::fabs(ScaleX()), sy = std::fabs(ScaleY());
    return CSize(Round(metrics.horizontalAdvance(string) / sx), Round((metrics.ascent() + metrics.descent()) / sy));
}

void CQtPainterDC::DoGetTextMetrics(TEXTMETRIC* tm) const
{
    const QFont font = DeviceFont(true);
    const QFontMetrics metrics(font, MetricsDevice());
    const double sx = std::fabs(ScaleX()), sy = std::fabs(ScaleY());
    *tm = TEXTMETRIC();
    tm->tmAscent = Round(metrics.ascent() / sy);
    tm->tmDescent = Round(metrics.descent() / sy);
    // Added from the rounded parts so that height is exactly ascent plus descent. DoGetTextExtent
    // rounds the sum instead: 13 and 5 pixels at scale 2 give 7 + 3 = 10 here and 9 there.
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    // The part of the cell height beyond the em size, held at 0 if rounding or the face makes it
    // negative.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - Round(font.pixelSize() / sy));
    tm->tmExternalLeading = Round(std::max(0, metrics.leading()) / sy);
    tm->tmAveCharWidth = Round(metrics.averageCharWidth() / sx);
    tm->tmMaxCharWidth = Round(metrics.maxWidth() / sx);
    tm->tmWeight = Font().lfWeight ? Font().lfWeight : FW_NORMAL;
}

// ---------------------------------------------------------------------------------------------
// Block transfers

bool CQtPainterDC::DoBlt(const CRect& destination, CDC& source, const CRect& sourceRect, std::uint32_t rop)
{
    // The pixels are read from the source's image, so the source has to be of this class and have
    // one; otherwise the transfer is refused.
    auto* from = dynamic_cast<CQtPainterDC*>(&source);
    if (!from) return false;
    QImage* sourceImage = from->TargetImage();
    if (!sourceImage) return false;

    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    if (m_RasterOps) {
        switch (rop) {
        case SRCCOPY: mode = QPainter::CompositionMode_Source; break;
        case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
        case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
        case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
        case NOTSRCCOPY: mode = QPainter::RasterOp_NotSource; break;
        case SRCERASE: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case NOTSRCERASE: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case MERGEPAINT: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        default: return false;
        }
    } else {
        // Without raster operations the known codes draw the source as it is, except NOTSRCCOPY,
        // which gets an inverted copy below. Unknown codes are refused on both kinds of device.
        mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
        case SRCCOPY:
        case SRCINVERT:
        case SRCAND:
        case SRCPAINT:
        case NOTSRCCOPY:
        case SRCERASE:
        case NOTSRCERASE:
        case MERGEPAINT: break;
        default: return false;
        }
    }

    const QRect target = DeviceRect(destination);
    CRect s = sourceRect;
    // The source rectangle is mapped by the source's own coordinate system, which can differ from
    // the one used for the destination.
    source.LPtoDP(&s);
    s.NormalizeRect();
    const QRect from_(s.left, s.top, s.Width(), s.Height());
    if (target.isEmpty() || from_.isEmpty()) return true;

    // A copy of the source part when it is the image being drawn on, or when a printer shows it
    // inverted.
    QImage part;
    const QImage* image = sourceImage;
    QRect sourcePart = from_;
    // Drawing an image onto itself would read pixels that have already been overwritten where the
    // two areas overlap. The copy also protects the caller's image from being inverted.
    if (sourceImage == TargetImage() || (!m_RasterOps && rop == NOTSRCCOPY)) {
        part = sourceImage->copy(from_);
        if (!m_RasterOps && rop == NOTSRCCOPY) part.invertPixels();
        image = &part;
        // The copy holds just the wanted part, so its pixels start at (0, 0).
        sourcePart = QRect(QPoint(0, 0), from_.size());
    }

    // Needs equal sizes, as XorImagePart does not scale. If it declines, the painter does the same
    // operation below.
    if (rop == SRCINVERT && m_RasterOps && target.size() == sourcePart.size() &&
        XorImagePart(*image, sourcePart, target.topLeft()))
        return true;

    QPainter* painter = ActivePainter();
    if (!painter) return false;
    painter->setCompositionMode(mode);
    if (target.size() == sourcePart.size())
        painter->drawImage(target.topLeft(), *image, sourcePart);
    else
        painter->drawImage(target, *image, sourcePart);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

bool CQtPainterDC::XorImagePart(const QImage& source, const QRect& sourcePart, QPoint at)
{
    // The labels of the plan: small blocks, one for every element, put on and taken off with
    // exclusive-or. Mixed pixel by pixel as the painter's raster operation mixes them.
    QImage* target = TargetImage();
    // Both images must hold plain 32-bit pixels and the source part must lie wholly inside its
    // image, since the loop does not check source positions. False sends DoBlt on to the painter.
    if (!target || target->format() != QImage::Format_RGB32 || source.format() != QImage::Format_RGB32 ||
        !source.rect().contains(sourcePart))
        return false;
    const QRect area = QRect(at, sourcePart.size()).intersected(target->rect());
    if (area.isEmpty()) return true;
    // Turns target coordinates into source coordinates. With the part starting at 20 and drawn at
    // 100, dx is -80 and target column 103 reads source column 23.
    const int dx = sourcePart.left() - at.x(), dy = sourcePart.top() - at.y();
    const qsizetype sourceStride = source.bytesPerLine(), targetStride = target->bytesPerLine();
    const uchar* sourceBits = source.constBits();
    uchar* targetBits = target->bits();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // __restrict promises the compiler that the two rows do not overlap. DoBlt keeps that
        // promise by passing a copy when source and target are the same image.
        const QRgb* __restrict from = reinterpret_cast<const QRgb*>(sourceBits + (y + dy) * sourceStride) + area.left() + dx;
        QRgb* __restrict to = reinterpret_cast<QRgb*>(targetBits + y * targetStride) + area.left();
        // Opaque alpha cancels itself out (0xFF ^ 0xFF is 0) and is put back by the OR. Putting
        // the same block on a second time restores the old colours, because (a ^ b) ^ b is a.
        for (int x = 0; x < area.width(); ++x) to[x] = (from[x] ^ to[x]) | 0xFF000000u;
    }
    return true;
}
