/*
 * Keeps, draws, edits, saves and exports the arcs, lines, poly-lines and texts that lie behind the
 * plan. New shapes come in map units and pass once through ConvertFromMapCoordinates; from then on
 * their coordinates are drawing units held as doubles, turned into integers only when drawn, and
 * WriteDxf takes them back to map units. Shapes read from a project are already converted. The
 * global list g_BackgroundShapes owns the shapes, and the functions at the end load, empty or
 * offer to replace it.
 */
#include "view/BkgShape.h"

#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/VessaDoc.h"
#include "exchange/cad/DxfWriter.h"
#include "model/Globals.h"
#include "platform/Archive.h"
#include "platform/DC.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>
#include <utility>

// Each class is registered under its name so that an archive can create it when reading; the class
// names are therefore part of the file format.
IMPLEMENT_SERIAL(CBkgShape, CObject, 0)
IMPLEMENT_SERIAL(CBkgArc, CBkgShape, 0)
IMPLEMENT_SERIAL(CBkgLine, CBkgShape, 0)
IMPLEMENT_SERIAL(CBkgPolyLine, CBkgShape, 0)
IMPLEMENT_SERIAL(CBkgText, CBkgShape, 0)

namespace {

// A coordinate truncated towards zero as a device coordinate; values beyond the int range (a shape
// zoomed far out, a damaged file) stop at its ends instead of overflowing, and NaN counts as 0.
int TruncateToInt(double value)
{
    // NaN fails both range tests below and would reach the cast, whose result is then undefined,
    // so it must be caught first.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// A coordinate rounded to the nearest device coordinate the way lines and poly-lines do it.
int RoundToInt(double value) { return TruncateToInt(value + 0.5); }

// The one pen of lines, poly-lines and arcs: solid, at least one unit wide.
CPen BackgroundPen(float lineWidth)
{
    // A width of 2.7 gives a pen of 2, and one of 0.4 truncates to 0 and is raised to 1.
    return CPen(PS_SOLID, std::max(1, TruncateToInt(lineWidth)), g_BackgroundColour);
}

// Map y grows upwards and drawing y downwards, so y is subtracted from the origin. With offset 50,
// scale 2 and origin (100, 400), the point (110, 390) becomes (70, 70).
void MapPoint(double& x, double& y, double offset, double scale, double originX, double originY)
{
    x = (x - originX) * scale + offset;
    y = (originY - y) * scale + offset;
}

// True when the box spanned by the two corners (in any order) meets the rectangle.
bool BoxMeets(double x1, double y1, double x2, double y2, double left, double top, double right, double bottom)
{
    // The comparisons are strict, so boxes that merely touch do meet, and a box of no width or
    // height, such as that of a level line, works too.
    return !(std::max(x1, x2) < left || std::min(x1, x2) > right || std::max(y1, y2) < top ||
             std::min(y1, y2) > bottom);
}

// One DXF LINE between two drawing points, in map units, with the next handle.
void WriteDxfLine(std::FILE* file, const std::string& layer, double x1, double y1, double x2, double y2)
{
    // The coordinates are the function's own copies, so converting them leaves the shape in
    // drawing units.
    DrawingToMap(x1, y1);
    DrawingToMap(x2, y2);
    // The entity takes the current counter value and leaves the next one for the following entity;
    // DXF handles are written in hexadecimal and must be unique.
    const unsigned handle = static_cast<unsigned>(g_DxfHandleCounter++);
    std::fputs(Format("  0\nLINE\n  5\n%X\n  8\n%s\n", handle, layer.c_str()).c_str(), file);
    std::fputs(Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", x1, y1).c_str(), file);
    std::fputs(Format(" 11\n%lf\n 21\n%lf\n 31\n0.0\n", x2, y2).c_str(), file);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Base

void CBkgShape::Serialize(CArchive&) {}
// The base versions do nothing, so a derived class overrides what applies to it.
void CBkgShape::Draw(CDC*) {}
void CBkgShape::ScaleBy(double) {}
void CBkgShape::UpdateVisibility(int, int, int, int) {}
void CBkgShape::MapCoordinates(double, double, double, double) {}
void CBkgShape::WriteDxf(std::FILE*, const std::string&) {}
// A shape without geometry of its own counts as outside every rectangle.
bool CBkgShape::IsOutsideRect(double, double, double, double) { return true; }
void CBkgShape::MoveBy(double, double) {}
void CBkgShape::MoveAndRotate(double, double, double, double, double, CVessaDoc*) {}
void CBkgShape::ConvertFromMapCoordinates() {}

// Shifts the point first and then turns it about the centre, so the centre must be given where it
// lies after the shift. With centre (0, 0), dx 5 and a quarter turn, (5, 0) moves to (10, 0) and
// ends at (0, 10). A positive angle turns from the x axis towards the y axis.
void CBkgShape::MoveAndRotatePoint(double& x, double& y, double centreX, double centreY, double dx, double dy,
                                   double angle)
{
    x += dx;
    y += dy;
    // A point on the centre has radius 0, so both corrections vanish and it stays there.
    const double r = std::hypot(x - centreX, y - centreY);
    const double h = std::atan2(y - centreY, x - centreX);
    x += r * (std::cos(h + angle) - std::cos(h));
    y += r * (std::sin(h + angle) - std::sin(h));
}

// The drawing size only grows, and keeps a margin of 50 beyond the point: x 980 widens a size of
// 1000 to 1030, while x 900 leaves it alone.
void CBkgShape::WidenDrawingSize(CVessaDoc* document, double x, double y)
{
    if (!document) return;
    CSize& size = document->m_DrawingSize;
    size.cx = TruncateToInt(std::max(static_cast<double>(size.cx), x + 50.0));
    size.cy = TruncateToInt(std::max(static_cast<double>(size.cy), y + 50.0));
}

// ---------------------------------------------------------------------------------------------
// Arc

CBkgArc::CBkgArc(double leftX, double rightX, double firstY, double secondY, double startX, double endX,
                 double startY, double endY, float lineWidth)
    : m_LineWidth(lineWidth), m_LeftX(leftX), m_RightX(rightX), m_FirstY(firstY), m_SecondY(secondY),
      m_StartX(startX), m_EndX(endX), m_StartY(startY), m_EndY(endY)
{
}

// The order of the fields is the file format and differs from the order of the constructor's
// arguments, so writing and reading must change together.
void CBkgArc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_StartX << m_EndX << m_StartY << m_EndY << m_LeftX << m_RightX << m_FirstY << m_SecondY
           << m_LineWidth;
        return;
    }
    ar >> m_StartX >> m_EndX >> m_StartY >> m_EndY >> m_LeftX >> m_RightX >> m_FirstY >> m_SecondY >> m_LineWidth;
    // Saved coordinates are already in drawing units. Without this reset,
    // ConvertFromMapCoordinates would transform a loaded shape a second time.
    m_NeedsConversion = 0;
}

void CBkgArc::Draw(CDC* dc)
{
    if (!dc) return;
    const int startX = TruncateToInt(m_StartX);
    const int startY = TruncateToInt(m_StartY);
    const int endX = TruncateToInt(m_EndX);
    const int endY = TruncateToInt(m_EndY);
    // The device draws an arc whose two points coincide as the whole ellipse: a short arc whose
    // ends merely fall on the same device point is left out, a true circle is drawn whole.
    const bool sameStoredPoint = m_StartX == m_EndX && m_StartY == m_EndY;
    if (!sameStoredPoint && startX == endX && startY == endY) return;
    CPen pen = BackgroundPen(m_LineWidth);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Arc(TruncateToInt(m_LeftX), TruncateToInt(m_FirstY), TruncateToInt(m_RightX), TruncateToInt(m_SecondY), startX,
            startY, endX, endY);
    // The old pen goes back before the local one is destroyed, since a pen must not be deleted
    // while a device context has it selected.
    if (oldPen) dc->SelectObject(oldPen);
}

void CBkgArc::ScaleBy(double factor)
{
    m_LeftX *= factor;
    m_RightX *= factor;
    m_FirstY *= factor;
    m_SecondY *= factor;
    m_StartX *= factor;
    m_EndX *= factor;
    m_StartY *= factor;
    m_EndY *= factor;
    // The width follows the zoom, but BackgroundPen still draws it at least one unit wide when it
    // shrinks below that.
    m_LineWidth = static_cast<float>(m_LineWidth * factor);
}

// The box is tested whichever way round its corners lie: after the map conversion turns y over,
// the first y is the lower edge of the box.
void CBkgArc::UpdateVisibility(int left, int top, int right, int bottom)
{
    m_Visible = BoxMeets(m_LeftX, m_FirstY, m_RightX, m_SecondY, left, top, right, bottom) ? 1 : 0;
}

bool CBkgArc::IsOutsideRect(double left, double top, double right, double bottom)
{
    return !BoxMeets(m_LeftX, m_FirstY, m_RightX, m_SecondY, left, top, right, bottom);
}

// Turning y over swaps the upper and lower edge of the box, so later code must not assume m_FirstY
// is the smaller. The line width is not scaled here, as it is in ScaleBy.
void CBkgArc::MapCoordinates(double offset, double scale, double originX, double originY)
{
    MapPoint(m_LeftX, m_FirstY, offset, scale, originX, originY);
    MapPoint(m_RightX, m_SecondY, offset, scale, originX, originY);
    MapPoint(m_StartX, m_StartY, offset, scale, originX, originY);
    MapPoint(m_EndX, m_EndY, offset, scale, originX, originY);
}

void CBkgArc::WriteDxf(std::FILE* file, const std::string& layer)
{
    if (!file) return;
    double centreX = 0.5 * (m_LeftX + m_RightX);
    double centreY = 0.5 * (m_FirstY + m_SecondY);
    // The radius is half the width of the box, brought back to map units: a box from 100 to 140 at
    // map scale 2 gives 10.
    const double radius = 0.5 * std::fabs(m_RightX - m_LeftX) / g_MapScale;
    DrawingToMap(centreX, centreY);
    // Coinciding ends stand for a full circle, as they do in Draw, and need a CIRCLE because an
    // ARC from an angle to itself would not say so.
    const bool circle = m_StartX == m_EndX && m_StartY == m_EndY;
    if (circle) {
        WriteDxfCircleEntity(file, layer, centreX, centreY, radius);
        return;
    }
    std::fputs(Format("  0\nARC\n  5\n%X\n  8\n%s\n", NextDxfHandle(), layer.c_str()).c_str(), file);
    std::fputs(Format(" 10\n%lf\n 20\n%lf\n 30\n0.0\n", centreX, centreY).c_str(), file);
    std::fputs(Format(" 40\n%lf\n", radius).c_str(), file);
    // Angles of the start and end rays about the centre, in degrees from 0 to 360, with y upwards.
    auto degrees = [&](double x, double y) {
        // The centre is already in map units here, so the point must be converted too before the
        // two are compared. A ray straight down gives -90 from atan2 and becomes 270.
        DrawingToMap(x, y);
        double a = std::atan2(y - centreY, x - centreX) * 180.0 / std::numbers::pi;
        if (a < 0.0) a += 360.0;
        return a;
    };
    std::fputs(Format(" 50\n%lf\n 51\n%lf\n", degrees(m_StartX, m_StartY), degrees(m_EndX, m_EndY)).c_str(), file);
}

// The box and the two end points must move together, since the end points set the arc's angles
// about the centre of the box. Unlike MoveAndRotate, this leaves the drawing size alone.
void CBkgArc::MoveBy(double dx, double dy)
{
    m_LeftX += dx;
    m_RightX += dx;
    m_StartX += dx;
    m_EndX += dx;
    m_FirstY += dy;
    m_SecondY += dy;
    m_StartY += dy;
    m_EndY += dy;
}

void CBkgArc::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle, CVessaDoc* document)
{
    MoveAndRotatePoint(m_LeftX, m_FirstY, centreX, centreY, dx, dy, angle);
    MoveAndRotatePoint(m_RightX, m_SecondY, centreX, centreY, dx, dy, angle);
    MoveAndRotatePoint(m_StartX, m_StartY, centreX, centreY, dx, dy, angle);
    MoveAndRotatePoint(m_EndX, m_EndY, centreX, centreY, dx, dy, angle);
    // Only the corners of the box count for the extent.
    WidenDrawingSize(document, m_LeftX, m_FirstY);
    WidenDrawingSize(document, m_RightX, m_SecondY);
}

void CBkgArc::ConvertFromMapCoordinates()
{
    // The flag stays set afterwards, so this must run just once for a new shape, and only when the
    // global map offset, scale and origin have their final values.
    if (m_NeedsConversion) MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX, g_MapOriginY);
}

// ---------------------------------------------------------------------------------------------
// Line

CBkgLine::CBkgLine(double x1, double y1, double x2, double y2, float lineWidth)
    : m_LineWidth(lineWidth), m_X1(x1), m_Y1(y1), m_X2(x2), m_Y2(y2)
{
}

void CBkgLine::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_X1 << m_Y1 << m_X2 << m_Y2 << m_LineWidth;
        return;
    }
    ar >> m_X1 >> m_Y1 >> m_X2 >> m_Y2 >> m_LineWidth;
    m_NeedsConversion = 0;
}

void CBkgLine::Draw(CDC* dc)
{
    if (!dc) return;
    CPen pen = BackgroundPen(m_LineWidth);
    CPen* oldPen = dc->SelectObject(&pen);
    // Line ends are rounded just like poly-line vertices, so shapes that share a point meet on the
    // same device point: 10.6 becomes 11 in both.
    dc->MoveTo(RoundToInt(m_X1), RoundToInt(m_Y1));
    dc->LineTo(RoundToInt(m_X2), RoundToInt(m_Y2));
    if (oldPen) dc->SelectObject(oldPen);
}

void CBkgLine::ScaleBy(double factor)
{
    m_X1 *= factor;
    m_Y1 *= factor;
    m_X2 *= factor;
    m_Y2 *= factor;
    m_LineWidth = static_cast<float>(m_LineWidth * factor);
}

void CBkgLine::UpdateVisibility(int left, int top, int right, int bottom)
{
    // The ends of a line come in any order, which BoxMeets allows for. The test uses the line's
    // bounding box, so a slanted line passing close to a corner can count as visible.
    m_Visible = BoxMeets(m_X1, m_Y1, m_X2, m_Y2, left, top, right, bottom) ? 1 : 0;
}

bool CBkgLine::IsOutsideRect(double left, double top, double right, double bottom)
{
    return !BoxMeets(m_X1, m_Y1, m_X2, m_Y2, left, top, right, bottom);
}

void CBkgLine::MapCoordinates(double offset, double scale, double originX, double originY)
{
    MapPoint(m_X1, m_Y1, offset, scale, originX, originY);
    MapPoint(m_X2, m_Y2, offset, scale, originX, originY);
}

void CBkgLine::WriteDxf(std::FILE* file, const std::string& layer)
{
    if (!file) return;
    WriteDxfLine(file, layer, m_X1, m_Y1, m_X2, m_Y2);
}

void CBkgLine::MoveBy(double dx, double dy)
{
    m_X1 += dx;
    m_Y1 += dy;
    m_X2 += dx;
    m_Y2 += dy;
}

void CBkgLine::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle, CVessaDoc* document)
{
    MoveAndRotatePoint(m_X1, m_Y1, centreX, centreY, dx, dy, angle);
    MoveAndRotatePoint(m_X2, m_Y2, centreX, centreY, dx, dy, angle);
    // Both ends are passed on, because after a turn either of them may reach furthest.
    WidenDrawingSize(document, m_X1, m_Y1);
    WidenDrawingSize(document, m_X2, m_Y2);
}

void CBkgLine::ConvertFromMapCoordinates()
{
    if (m_NeedsConversion) MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX, g_MapOriginY);
}

// ---------------------------------------------------------------------------------------------
// Poly-line

void CBkgPolyLine::AddVertex(double x, double y)
{
    // Vertex i lies at 2 * i for x and 2 * i + 1 for y, the layout that the indexing below relies
    // on, so values must be added in pairs.
    m_Coordinates.push_back(x);
    m_Coordinates.push_back(y);
}

void CBkgPolyLine::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The stored count is the number of doubles, not of vertices: three vertices write 6.
        ar << static_cast<std::int32_t>(m_Coordinates.size());
        for (double value : m_Coordinates) ar << value;
        return;
    }
    const std::int32_t count = ar.ReadInt();
    // A negative count has to be refused before the casts to unsigned types, where -1 would turn
    // into a huge size.
    if (count < 0) ar.ThrowError(CArchiveException::generic, "a background poly-line with a negative count");
    // Never allocate for more doubles than the rest of the file holds.
    ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(double));
    // The values go into a local array first, so a read that fails halfway leaves the shape's own
    // coordinates as they were.
    std::vector<double> values(static_cast<std::size_t>(count));
    for (double& value : values) value = ar.ReadDouble();
    m_Coordinates.insert(m_Coordinates.end(), values.begin(), values.end());
    m_NeedsConversion = 0;
}

void CBkgPolyLine::Draw(CDC* dc)
{
    const int vertices = GetVertexCount();
    // An empty poly-line must stop here because the first vertex is read without a further check.
    // A single vertex only moves the pen and draws nothing.
    if (!dc || vertices == 0) return;
    CPen pen = BackgroundPen(m_LineWidth);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(RoundToInt(m_Coordinates[0]), RoundToInt(m_Coordinates[1]));
    for (int i = 1; i < vertices; ++i)
        dc->LineTo(RoundToInt(m_Coordinates[2 * i]), RoundToInt(m_Coordinates[2 * i + 1]));
    if (oldPen) dc->SelectObject(oldPen);
}

void CBkgPolyLine::ScaleBy(double factor)
{
    // Both axes take the same factor, so x and y need not be told apart.
    for (double& value : m_Coordinates) value *= factor;
}

// Tests each segment's box instead of the box of the whole shape, so a poly-line that bends round
// the rectangle does not count. The path (0, 0), (100, 0), (100, 100) misses a rectangle from 20
// to 60 on both axes, although its overall box covers it. With fewer than two vertices there is no
// segment, and the answer is false.
bool CBkgPolyLine::AnySegmentMeets(double left, double top, double right, double bottom) const
{
    const int vertices = GetVertexCount();
    for (int i = 0; i + 1 < vertices; ++i) {
        // p[0] and p[1] are vertex i, p[2] and p[3] the next one; the loop limit keeps all four
        // inside the array.
        const double* p = &m_Coordinates[2 * static_cast<std::size_t>(i)];
        if (BoxMeets(p[0], p[1], p[2], p[3], left, top, right, bottom)) return true;
    }
    return false;
}

void CBkgPolyLine::UpdateVisibility(int left, int top, int right, int bottom)
{
    m_Visible = AnySegmentMeets(left, top, right, bottom) ? 1 : 0;
}

bool CBkgPolyLine::IsOutsideRect(double left, double top, double right, double bottom)
{
    return !AnySegmentMeets(left, top, right, bottom);
}

void CBkgPolyLine::MapCoordinates(double offset, double scale, double originX, double originY)
{
    const int vertices = GetVertexCount();
    for (int i = 0; i < vertices; ++i)
        MapPoint(m_Coordinates[2 * i], m_Coordinates[2 * i + 1], offset, scale, originX, originY);
}

void CBkgPolyLine::WriteDxf(std::FILE* file, const std::string& layer)
{
    if (!file) return;
    const int vertices = GetVertexCount();
    // Each segment becomes a LINE with a handle of its own, so four vertices write three entities.
    // No closing segment is added: a closed outline must repeat its first vertex.
    for (int i = 0; i + 1 < vertices; ++i) {
        const double* p = &m_Coordinates[2 * static_cast<std::size_t>(i)];
        WriteDxfLine(file, layer, p[0], p[1], p[2], p[3]);
    }
}

void CBkgPolyLine::MoveBy(double dx, double dy)
{
    const int vertices = GetVertexCount();
    for (int i = 0; i < vertices; ++i) {
        m_Coordinates[2 * i] += dx;
        m_Coordinates[2 * i + 1] += dy;
    }
}

void CBkgPolyLine::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                                 CVessaDoc* document)
{
    const int vertices = GetVertexCount();
    for (int i = 0; i < vertices; ++i) {
        // The references let MoveAndRotatePoint change the stored values in place.
        double& x = m_Coordinates[2 * i];
        double& y = m_Coordinates[2 * i + 1];
        MoveAndRotatePoint(x, y, centreX, centreY, dx, dy, angle);
        // Every vertex counts for the extent, since one in the middle may lie furthest out.
        WidenDrawingSize(document, x, y);
    }
}

void CBkgPolyLine::ConvertFromMapCoordinates()
{
    if (m_NeedsConversion) MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX, g_MapOriginY);
}

// ---------------------------------------------------------------------------------------------
// Text

CBkgText::CBkgText(const std::string& text, double x, double y, double height, int horizontalJustification,
                   int verticalJustification, double angleRadians)
    : m_Text(text), m_X(x), m_Y(y), m_Height(height)
{
    switch (horizontalJustification) {
    case 1: m_HorizontalAlign = static_cast<int>(TA_CENTER); break;
    case 2: m_HorizontalAlign = static_cast<int>(TA_RIGHT); break;
    default: m_HorizontalAlign = static_cast<int>(TA_LEFT); break;
    }
    // Vertical codes without a case here, 0 and 2 among them, stand on the baseline.
    switch (verticalJustification) {
    case 1: m_VerticalAlign = static_cast<int>(TA_BOTTOM); break;
    case 3: m_VerticalAlign = static_cast<int>(TA_TOP); break;
    default: m_VerticalAlign = static_cast<int>(TA_BASELINE); break;
    }
    // The drawings were always converted with this value of pi.
    m_Angle = angleRadians * 180.0 / 3.14159;
}

void CBkgText::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The alignments are saved as the TA_ flag values, not as the constructor's justification
        // codes, so reading needs no translation.
        ar << m_Text << m_X << m_Y << m_Height << m_Angle << static_cast<std::int32_t>(m_HorizontalAlign)
           << static_cast<std::int32_t>(m_VerticalAlign);
        return;
    }
    ar >> m_Text >> m_X >> m_Y >> m_Height >> m_Angle;
    // Later files hold two ints here and older ones a single int. Each branch must take exactly
    // what its format holds, or everything after this text would be read from the wrong place.
    if (VersionNumber(g_FileVersion) > 2009.06) {
        m_HorizontalAlign = ar.ReadInt();
        m_VerticalAlign = ar.ReadInt();
    } else {
        // Older files kept one int here that meant nothing: texts then stood left and top.
        (void)ar.ReadInt();
        // TA_LEFT and TA_TOP both have the value 0.
        m_HorizontalAlign = 0;
        m_VerticalAlign = 0;
    }
    m_NeedsConversion = 0;
    m_Visible = 1;
}

void CBkgText::Draw(CDC* dc)
{
    // Text lower than two units is skipped before any font is created.
    if (!dc || m_Height < 2.0) return;
    // Windows fonts take their angles in tenths of a degree, so 90 degrees becomes 900.
    const int escapement = TruncateToInt(m_Angle * 10.0);
    CFont font;
    // A negative height asks for the height of the characters rather than that of the whole cell,
    // and a width of 0 leaves the proportions to the font.
    font.CreateFont(-TruncateToInt(m_Height), 0, escapement, escapement, 0, 0, 0, 0, 0, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, nullptr);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldColour = dc->SetTextColor(g_BackgroundColour);
    dc->SetBkMode(TRANSPARENT);
    // Horizontal and vertical alignment use separate bits and can therefore be combined.
    dc->SetTextAlign(static_cast<unsigned>(m_HorizontalAlign) | static_cast<unsigned>(m_VerticalAlign));
    dc->TextOut(TruncateToInt(m_X), TruncateToInt(m_Y), m_Text);
    // The font must be deselected before DeleteObject below, because a font still selected in a
    // device context cannot be deleted properly.
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    font.DeleteObject();
}

// The height shrinks with the zoom and may fall under the limit in Draw: 5 scaled by 0.3 gives
// 1.5, and the text is no longer drawn until it is enlarged again.
void CBkgText::ScaleBy(double factor)
{
    m_X *= factor;
    m_Y *= factor;
    m_Height *= factor;
}

void CBkgText::UpdateVisibility(int left, int top, int right, int bottom)
{
    // Only the insertion point is known, not the extent of the text, so the margins keep a text
    // visible when its point lies just outside but its letters may reach in.
    m_Visible = m_X >= left - 64.0 && m_X <= right + 64.0 && m_Y >= top - 48.0 && m_Y <= bottom + 48.0 ? 1 : 0;
}

bool CBkgText::IsOutsideRect(double left, double top, double right, double bottom)
{
    // There is no margin here, unlike in UpdateVisibility: a text whose point lies 10 units left
    // of the rectangle is visible and yet outside.
    return m_X < left || m_X > right || m_Y < top || m_Y > bottom;
}

void CBkgText::MapCoordinates(double offset, double scale, double originX, double originY)
{
    MapPoint(m_X, m_Y, offset, scale, originX, originY);
    // The height is a length, so it takes the scale but neither the offset nor the origin.
    m_Height *= scale;
}

void CBkgText::WriteDxf(std::FILE* file, const std::string& layer)
{
    if (!file) return;
    // Copies are converted, so the export leaves the text in place. The height goes back to map
    // units by division: 20 at map scale 4 is written as 5.
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    WriteDxfText(file, m_Text, x, y, static_cast<float>(m_Height / g_MapScale), layer, false,
                 static_cast<float>(m_Angle));
}

void CBkgText::MoveBy(double dx, double dy)
{
    m_X += dx;
    m_Y += dy;
}

void CBkgText::MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle, CVessaDoc* document)
{
    // The insertion point turns; the text keeps its own angle.
    MoveAndRotatePoint(m_X, m_Y, centreX, centreY, dx, dy, angle);
    // Only the insertion point widens the drawing; the length of the text is not counted.
    WidenDrawingSize(document, m_X, m_Y);
}

void CBkgText::ConvertFromMapCoordinates()
{
    if (m_NeedsConversion) MapCoordinates(g_MapOffset, g_MapScale, g_MapOriginX, g_MapOriginY);
}

// ---------------------------------------------------------------------------------------------
// The list

void SerializeBackgroundShapes(CArchive& ar)
{
    if (ar.IsStoring()) {
        std::vector<CBkgShape*> shapes(g_BackgroundShapes.begin(), g_BackgroundShapes.end());
        SerializeObjectList(ar, shapes);
        return;
    }
    // Files up to version 1.3 have no list of shapes, so nothing may be read from the archive for
    // them.
    if (VersionNumber(g_FileVersion) <= 1.3) return;
    std::vector<CBkgShape*> shapes;
    SerializeObjectList(ar, shapes);
    // The list owns its shapes, so a shape may stand in it only once: a file that refers to a
    // shape a second time is damaged. An entry read as the null object is no shape.
    std::vector<CBkgShape*> unique;
    // Shapes are compared by address, and the separate vector keeps them in the order of the file.
    std::unordered_set<const CBkgShape*> seen;
    bool repeated = false;
    for (CBkgShape* shape : shapes) {
        if (!shape) continue;
        if (seen.insert(shape).second)
            unique.push_back(shape);
        else
            repeated = true;
    }
    if (repeated) {
        // Deleting from the list without repeats frees each shape exactly once: for A, B, A it
        // frees A and B. The global list has not been touched yet.
        for (CBkgShape* shape : unique) delete shape;
        ar.ThrowError(CArchiveException::badIndex, "a background shape listed twice");
    }
    const int read = static_cast<int>(unique.size());
    // Ownership passes to the global list here. The shapes are added behind those it already
    // holds.
    for (CBkgShape* shape : unique) g_BackgroundShapes.AddTail(shape);
    // The count covers the shapes of this file alone, and a count equal to the limit still shows
    // them. Above it only the display is switched off; the shapes stay in the list.
    if (read > kManyBackgroundShapes) {
        g_ShowBackground = 0;
        AfxMessageBox(kBackgroundSwitchedOffMessage);
    }
}

// The shapes themselves are deleted too, so no pointer to one may be used afterwards.
void DeleteBackgroundShapes() { g_BackgroundShapes.DeleteAllAndClear(); }

int OfferToReplaceBackground()
{
    // With nothing to keep there is no need to ask.
    if (g_BackgroundShapes.IsEmpty()) return CAddReplaceBkgData::kReplace;
    CAddReplaceBkgData data;
    const int result = DialogService().RunDialog("CAddReplaceBkgDlg", data);
    // Only OK together with the add choice keeps the present shapes; every other outcome, a
    // cancelled dialog included, counts as replacing.
    const int choice = result == IDOK && data.m_Choice == CAddReplaceBkgData::kAdd ? CAddReplaceBkgData::kAdd
                                                                                   : CAddReplaceBkgData::kReplace;
    // The old shapes are already gone when kReplace is returned, so the caller only has to add the
    // new ones.
    if (choice == CAddReplaceBkgData::kReplace) DeleteBackgroundShapes();
    return choice;
}
