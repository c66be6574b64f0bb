/*
 * Keeps the drawing state of a device context, maps logical to device coordinates and hands the
 * drawing itself to the Do... methods. Pens, brushes, fonts and bitmaps are plain values with a
 * created flag; SelectObject puts both a copy and the object's address into m_State, so drawing
 * uses the copy while the address goes back to the caller as the previous object. The stock
 * objects are shared statics, and a new context starts with some of them selected. SaveDC and
 * RestoreDC stack whole copies of m_State. Public drawing calls check and normalise their
 * arguments and pass the coordinates on unconverted.
 */
#include "platform/DC.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Halves go up: 2.5 becomes 3 and -2.5 becomes -2. Results outside the int range are clamped to
// its ends, because converting such a double to int would be undefined.
int RoundToInt(double value)
{
    value = std::floor(value + 0.5);
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// a × b / c rounded to the nearest integer, as the system's MulDiv.
int MulDiv(int a, int b, int c)
{
    // The product is formed in double, so it cannot overflow an int; a zero divisor gives -1
    // instead of dividing.
    if (c == 0) return -1;
    return RoundToInt(static_cast<double>(a) * b / c);
}

// One shared instance, recognised by its address: SelectObject accepts it although nothing was
// ever created in it.
CBitmap& StockBitmap()
{
    static CBitmap bitmap; // the empty bitmap a new memory device context holds
    return bitmap;
}

// At this depth SaveDC returns 0 and stores nothing more.
constexpr int kMaxSavedStates = 10000;

} // namespace

// ---------------------------------------------------------------------------------------------
// Objects

bool CPen::CreatePen(int style, int width, COLORREF colour)
{
    // A style out of range leaves the pen as it was.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return false;
    m_Style = style;
    // A negative width becomes 0.
    m_Width = std::max(0, width);
    // Only the three colour bytes are kept, so that comparing two pens does not depend on the top
    // byte: 0x02FF8000 is stored as 0x00FF8000.
    m_Colour = colour & 0x00FFFFFF;
    m_Created = true;
    return true;
}

// Copies the shared stock pen into this one, so that later changes here do not reach the stock
// object. The kind is checked first because the cast itself checks nothing; an index of another
// kind of object fails.
bool CPen::CreateStockObject(int index)
{
    CGdiObject* stock = GetStockObject(index);
    if (!stock || stock->GetKind() != Kind::Pen) return false;
    *this = *static_cast<CPen*>(stock);
    return true;
}

// Resets the pen to a default one and tells whether there was anything to delete. A context that
// has this pen selected goes on drawing with its own copy.
bool CPen::DeleteObject()
{
    bool was = m_Created;
    *this = CPen();
    return was;
}

bool CPen::operator==(const CPen& other) const
{
    return m_Created == other.m_Created && m_Style == other.m_Style && m_Width == other.m_Width &&
           m_Colour == other.m_Colour;
}

bool CBrush::CreateSolidBrush(COLORREF colour)
{
    m_Style = Style::Solid;
    // The hatch is set to a fixed value for brushes without one, since operator== compares it too;
    // a leftover hatch would make equal solid brushes differ.
    m_Hatch = HS_HORIZONTAL;
    m_Colour = colour & 0x00FFFFFF;
    m_Created = true;
    return true;
}

bool CBrush::CreateHatchBrush(int hatch, COLORREF colour)
{
    // Refused before any field is touched, so a wrong hatch keeps the earlier brush.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return false;
    m_Style = Style::Hatched;
    m_Hatch = hatch;
    m_Colour = colour & 0x00FFFFFF;
    m_Created = true;
    return true;
}

bool CBrush::CreateNullBrush()
{
    m_Style = Style::Null;
    m_Hatch = HS_HORIZONTAL;
    m_Colour = RGB(0, 0, 0);
    // A null brush counts as created, so it can be selected like the others; it differs from an
    // empty CBrush, which SelectObject refuses.
    m_Created = true;
    return true;
}

bool CBrush::CreateStockObject(int index)
{
    CGdiObject* stock = GetStockObject(index);
    if (!stock || stock->GetKind() != Kind::Brush) return false;
    *this = *static_cast<CBrush*>(stock);
    return true;
}

bool CBrush::DeleteObject()
{
    bool was = m_Created;
    *this = CBrush();
    return was;
}

bool CBrush::operator==(const CBrush& other) const
{
    return m_Created == other.m_Created && m_Style == other.m_Style && m_Hatch == other.m_Hatch &&
           m_Colour == other.m_Colour;
}

bool CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, std::uint8_t italic,
                       std::uint8_t underline, std::uint8_t strikeOut, std::uint8_t charSet,
                       std::uint8_t outPrecision, std::uint8_t clipPrecision, std::uint8_t quality,
                       std::uint8_t pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Assigning a null character pointer to a std::string is undefined, hence the replacement.
    lf.lfFaceName = faceName ? faceName : "";
    return CreateFontIndirect(&lf);
}

bool CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont) return false;
    m_LogFont = *logFont;
    // 31 bytes are what the system's 32-byte face name field holds beside its terminator. Longer
    // names are cut, not refused.
    if (m_LogFont.lfFaceName.size() > 31) m_LogFont.lfFaceName.resize(31);
    // Weights outside 0 to 1000 are pulled to the nearer end: 1200 is stored as 1000.
    m_LogFont.lfWeight = std::clamp(m_LogFont.lfWeight, 0, 1000);
    m_Created = true;
    return true;
}

// The size is in tenths of a point, so 120 means 12 points. It travels in lfHeight until
// CreatePointFontIndirect replaces it with a real height.
bool CFont::CreatePointFont(int pointSizeTenths, const char* faceName, CDC* dc)
{
    LOGFONT lf;
    lf.lfHeight = pointSizeTenths;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfFaceName = faceName ? faceName : "";
    return CreatePointFontIndirect(&lf, dc);
}

bool CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc)
{
    if (!logFont) return false;
    // Works on a copy, because lfHeight is rewritten below and the caller's structure must stay as
    // it is.
    LOGFONT lf = *logFont;
    // Tenths of a point to device pixels (72 points an inch), then to logical units.
    const int dotsPerInch = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // 120 tenths at 96 dots per inch give 96 × 120 / 720 = 16 pixels.
    CPoint size(0, MulDiv(dotsPerInch, lf.lfHeight, 720));
    CPoint origin(0, 0);
    if (dc) {
        // Size and origin are both converted and then subtracted, so that the context's window and
        // viewport origins cancel out and only the scale remains.
        dc->DPtoLP(&size);
        dc->DPtoLP(&origin);
    }
    // The absolute value removes the sign of a y axis that points up; the minus then asks for
    // character height instead of cell height. The 16 pixels above give -16 without a context, and
    // -42 in MM_LOMETRIC at 96 dots per inch (16 × 254 / 96 = 42.3).
    lf.lfHeight = -std::abs(size.y - origin.y);
    return CreateFontIndirect(&lf);
}

bool CFont::CreateStockObject(int index)
{
    CGdiObject* stock = GetStockObject(index);
    if (!stock || stock->GetKind() != Kind::Font) return false;
    *this = *static_cast<CFont*>(stock);
    return true;
}

bool CFont::DeleteObject()
{
    bool was = m_Created;
    *this = CFont();
    return was;
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    // Returns 0 and leaves the target alone when the font was not created.
    if (!logFont || !m_Created) return 0;
    *logFont = m_LogFont;
    return 1;
}

bool CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (!dc || width <= 0 || height <= 0) return false;
    // Multiplied as long long, since two valid int sides can overflow an int: 100000 × 100000 is
    // 10,000,000,000.
    if (static_cast<long long>(width) * height > kMaxBitmapPixels) return false;
    // The context supplies the pixel storage. The earlier data is given up only after the new
    // storage exists, so a failure leaves the bitmap unchanged.
    std::shared_ptr<CBitmapData> data = dc->DoCreateBitmapData(width, height);
    if (!data) return false;
    m_Data = std::move(data);
    m_Created = true;
    return true;
}

// Takes shared ownership of existing pixel data; drawing through one holder shows in the others.
// Null is refused and keeps the present data.
bool CBitmap::Attach(std::shared_ptr<CBitmapData> data)
{
    if (!data) return false;
    m_Data = std::move(data);
    m_Created = true;
    return true;
}

bool CBitmap::DeleteObject()
{
    bool was = m_Created;
    // Gives up only this object's share of the pixels; they live on while another holder keeps
    // them.
    m_Data.reset();
    m_Created = false;
    return was;
}

// A bitmap without data reports 1 × 1, so callers do not get an empty size.
CSize CBitmap::GetSize() const { return m_Data ? m_Data->GetSize() : CSize(1, 1); }

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!info || !m_Data) return 0;
    CSize size = m_Data->GetSize();
    info->bmType = 0;
    info->bmWidth = size.cx;
    info->bmHeight = size.cy;
    info->bmPlanes = 1;
    info->bmBitsPixel = 32;
    // Four bytes per pixel need no padding at the end of a row: 10 pixels take 40 bytes.
    info->bmWidthBytes = size.cx * 4;
    return static_cast<int>(sizeof(BITMAP));
}

// Returns the address of a shared static object, or null for an unknown index. The first call
// builds all of them, whichever index it asks for. The caller must not delete the result or change
// it, as the change would show everywhere the stock object is used.
CGdiObject* GetStockObject(int index)
{
    auto brush = [](COLORREF colour) { return CBrush(colour); };
    auto font = [](int height, int weight, std::uint8_t charSet, std::uint8_t pitch, const char* face) {
        CFont f;
        f.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, pitch, face);
        return f;
    };
    static CBrush whiteBrush = brush(RGB(255, 255, 255));
    static CBrush lightGreyBrush = brush(RGB(192, 192, 192));
    static CBrush greyBrush = brush(RGB(128, 128, 128));
    static CBrush darkGreyBrush = brush(RGB(64, 64, 64));
    static CBrush blackBrush = brush(RGB(0, 0, 0));
    static CBrush nullBrush = [] {
        CBrush b;
        b.CreateNullBrush();
        return b;
    }();
    static CPen whitePen(PS_SOLID, 0, RGB(255, 255, 255));
    static CPen blackPen(PS_SOLID, 0, RGB(0, 0, 0));
    static CPen nullPen(PS_NULL, 0, RGB(0, 0, 0));
    static CFont oemFixed = font(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    static CFont ansiFixed = font(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    static CFont ansiVar = font(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    static CFont system = font(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    static CFont systemFixed = font(15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    static CFont gui = font(-11, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");

    switch (index) {
    case WHITE_BRUSH: return &whiteBrush;
    case LTGRAY_BRUSH: return &lightGreyBrush;
    case GRAY_BRUSH: return &greyBrush;
    case DKGRAY_BRUSH: return &darkGreyBrush;
    case BLACK_BRUSH: return &blackBrush;
    case NULL_BRUSH: return &nullBrush;
    case WHITE_PEN: return &whitePen;
    case BLACK_PEN: return &blackPen;
    case NULL_PEN: return &nullPen;
    case OEM_FIXED_FONT: return &oemFixed;
    case ANSI_FIXED_FONT: return &ansiFixed;
    case ANSI_VAR_FONT: return &ansiVar;
    case SYSTEM_FONT:
    // Both indexes give the same object, so their pointers compare equal.
    case DEVICE_DEFAULT_FONT: return &system;
    case SYSTEM_FIXED_FONT: return &systemFixed;
    case DEFAULT_GUI_FONT: return &gui;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// The device context

CDC::CDC()
{
    // Each object pointer is set together with its copy, so that the first SelectObject returns a
    // real previous object, which the caller can select again later. The fields are set directly,
    // without running OnBitmapSelected.
    m_State.penObject = static_cast<CPen*>(GetStockObject(BLACK_PEN));
    m_State.pen = *m_State.penObject;
    m_State.brushObject = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
    m_State.brush = *m_State.brushObject;
    m_State.fontObject = static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
    m_State.font = *m_State.fontObject;
    m_State.bitmapObject = &StockBitmap();
}

CDC::~CDC() = default;

CPen* CDC::SelectObject(CPen* pen)
{
    // Null means refusal and leaves the selection unchanged.
    if (!pen || !pen->IsCreated()) return nullptr;
    CPen* previous = m_State.penObject;
    // The copy is what drawing uses: changing the pen afterwards has no effect here until it is
    // selected again. The address serves only as the answer to the next SelectObject, so the pen
    // must still exist if the caller wants to use that answer.
    m_State.pen = *pen;
    m_State.penObject = pen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush || !brush->IsCreated()) return nullptr;
    CBrush* previous = m_State.brushObject;
    m_State.brush = *brush;
    m_State.brushObject = brush;
    return previous;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!font || !font->IsCreated()) return nullptr;
    CFont* previous = m_State.fontObject;
    m_State.font = *font;
    m_State.fontObject = font;
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // The empty stock bitmap passes although it is not created; otherwise a caller could not put
    // back the bitmap a new context started with.
    if (!bitmap || (!bitmap->IsCreated() && bitmap != &StockBitmap())) return nullptr;
    CBitmap* previous = m_State.bitmapObject;
    m_State.bitmap = *bitmap;
    m_State.bitmapObject = bitmap;
    // Called after the state holds the new bitmap, so that the handler finds it there.
    OnBitmapSelected();
    return previous;
}

// Picks the overload by the object's kind, which makes the casts valid. SelectStockObject relies
// on the null check for indexes that GetStockObject does not know.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object) return nullptr;
    switch (object->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(object));
    case CGdiObject::Kind::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }

COLORREF CDC::SetTextColor(COLORREF colour)
{
    COLORREF previous = m_State.textColour;
    m_State.textColour = colour & 0x00FFFFFF;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    COLORREF previous = m_State.bkColour;
    m_State.bkColour = colour & 0x00FFFFFF;
    return previous;
}

int CDC::SetBkMode(int mode)
{
    // 0 is neither of the two modes, so it marks a refused call; SetROP2, SetPolyFillMode and
    // SetArcDirection refuse in the same way.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int previous = m_State.bkMode;
    m_State.bkMode = mode;
    return previous;
}

int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    int previous = m_State.rop2;
    m_State.rop2 = mode;
    return previous;
}

unsigned CDC::SetTextAlign(unsigned align)
{
    // Taken unchecked, as a combination of flags; TextOut picks out the ones it needs.
    unsigned previous = m_State.textAlign;
    m_State.textAlign = align;
    return previous;
}

int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING) return 0;
    int previous = m_State.polyFillMode;
    m_State.polyFillMode = mode;
    return previous;
}

int CDC::SetArcDirection(int direction)
{
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE) return 0;
    int previous = m_State.arcDirection;
    m_State.arcDirection = direction;
    return previous;
}

// --- Mapping

int CDC::SetMapMode(int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    Mapping& m = m_State.mapping;
    int previous = m.mode;
    m.mode = mode;
    // At least 1, because the extents are divisors in DPtoLP and must not become zero.
    const int dpiX = std::max(1, GetDeviceCaps(LOGPIXELSX));
    const int dpiY = std::max(1, GetDeviceCaps(LOGPIXELSY));
    // Makes unitsPerInch logical units span one inch of pixels, with y pointing up through the
    // negative extent. MM_LOMETRIC at 96 dots per inch maps x = 254 to 96 and y = 254 to -96,
    // measured from the viewport origin. The origins themselves are left as they were.
    auto fixed = [&](int unitsPerInch) {
        m.windowExt = CSize(unitsPerInch, unitsPerInch);
        m.viewportExt = CSize(dpiX, -dpiY);
    };
    switch (mode) {
    case MM_TEXT:
        m.windowExt = CSize(1, 1);
        m.viewportExt = CSize(1, 1);
        break;
    case MM_LOMETRIC: fixed(254); break;
    case MM_HIMETRIC: fixed(2540); break;
    case MM_LOENGLISH: fixed(100); break;
    case MM_HIENGLISH: fixed(1000); break;
    case MM_TWIPS: fixed(1440); break;
    case MM_ISOTROPIC:
        // Starts from the metric extents, as the system does.
        fixed(254);
        // Changes nothing at this point, as both units are already equally long; it matters once
        // the extents are set by the caller.
        FixIsotropic();
        break;
    case MM_ANISOTROPIC: break; // keeps the extents it has
    }
    return previous;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint previous = m_State.mapping.windowOrg;
    m_State.mapping.windowOrg = CPoint(x, y);
    return previous;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    CPoint previous = m_State.mapping.windowOrg;
    m_State.mapping.windowOrg.Offset(dx, dy);
    return previous;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    Mapping& m = m_State.mapping;
    CSize previous = m.windowExt;
    // Extents can be set only in the two free modes. Zero is refused because the scales divide by
    // these values. The extent from before the call is returned either way.
    if ((m.mode != MM_ISOTROPIC && m.mode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return previous;
    m.windowExt = CSize(cx, cy);
    // This shrinks the viewport extent already in place, so in MM_ISOTROPIC the window extent
    // should be set before the viewport extent; otherwise the viewport may have been reduced for
    // the old window.
    if (m.mode == MM_ISOTROPIC) FixIsotropic();
    return previous;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint previous = m_State.mapping.viewportOrg;
    m_State.mapping.viewportOrg = CPoint(x, y);
    return previous;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    CPoint previous = m_State.mapping.viewportOrg;
    m_State.mapping.viewportOrg.Offset(dx, dy);
    return previous;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    Mapping& m = m_State.mapping;
    CSize previous = m.viewportExt;
    if ((m.mode != MM_ISOTROPIC && m.mode != MM_ANISOTROPIC) || cx == 0 || cy == 0) return previous;
    m.viewportExt = CSize(cx, cy);
    if (m.mode == MM_ISOTROPIC) FixIsotropic();
    return previous;
}

void CDC::FixIsotropic()
{
    // Shrinks the viewport extent in the direction whose unit is longer, keeping its sign.
    Mapping& m = m_State.mapping;
    const double dpiX = std::max(1, GetDeviceCaps(LOGPIXELSX));
    const double dpiY = std::max(1, GetDeviceCaps(LOGPIXELSY));
    // The physical length of one logical unit in inches, without its sign. With window 100 × 100,
    // viewport 200 × 300 and 96 dots per inch, x gives 200 / 9600 and y 300 / 9600; y is longer,
    // so cy becomes 300 × 200 / 300 = 200.
    const double xdim = std::fabs(m.viewportExt.cx / (m.windowExt.cx * dpiX));
    const double ydim = std::fabs(m.viewportExt.cy / (m.windowExt.cy * dpiY));
    if (xdim > ydim) {
        // The sign is taken before scaling, since a result rounded to 0 has lost it. One pixel in
        // the old direction then keeps the scale from becoming zero.
        int least = m.viewportExt.cx >= 0 ? 1 : -1;
        m.viewportExt.cx = RoundToInt(m.viewportExt.cx * ydim / xdim);
        if (m.viewportExt.cx == 0) m.viewportExt.cx = least;
    } else if (ydim > xdim) {
        int least = m.viewportExt.cy >= 0 ? 1 : -1;
        m.viewportExt.cy = RoundToInt(m.viewportExt.cy * xdim / ydim);
        if (m.viewportExt.cy == 0) m.viewportExt.cy = least;
    }
}

// Pixels per logical unit; a negative value means that the axis runs the other way.
double CDC::ScaleX() const
{
    return static_cast<double>(m_State.mapping.viewportExt.cx) / m_State.mapping.windowExt.cx;
}

double CDC::ScaleY() const
{
    return static_cast<double>(m_State.mapping.viewportExt.cy) / m_State.mapping.windowExt.cy;
}

void CDC::LPtoDP(CPoint* points, int count) const
{
    if (!points) return;
    const Mapping& m = m_State.mapping;
    const double sx = ScaleX(), sy = ScaleY();
    for (int i = 0; i < count; ++i) {
        // Moves to the window origin, scales, then adds the viewport origin, all in double so that
        // the subtraction cannot overflow. With window origin 10, scale 2 and viewport origin 5, x
        // = 30 becomes (30 - 10) × 2 + 5 = 45.
        points[i].x = RoundToInt((static_cast<double>(points[i].x) - m.windowOrg.x) * sx + m.viewportOrg.x);
        points[i].y = RoundToInt((static_cast<double>(points[i].y) - m.windowOrg.y) * sy + m.viewportOrg.y);
    }
}

void CDC::LPtoDP(CRect* rect) const
{
    if (!rect) return;
    // The corners are converted one by one and not reordered: where y points up, top can end up
    // greater than bottom.
    CPoint corners[2] = {rect->TopLeft(), rect->BottomRight()};
    LPtoDP(corners, 2);
    *rect = CRect(corners[0], corners[1]);
}

void CDC::LPtoDP(CSize* size) const
{
    if (!size) return;
    const Mapping& m = m_State.mapping;
    // A size has no position or direction, so the origins are left out and the extents are taken
    // without sign: a height of 254 in MM_LOMETRIC at 96 dots per inch gives 96, not -96.
    size->cx = MulDiv(size->cx, std::abs(m.viewportExt.cx), std::abs(m.windowExt.cx));
    size->cy = MulDiv(size->cy, std::abs(m.viewportExt.cy), std::abs(m.windowExt.cy));
}

void CDC::DPtoLP(CPoint* points, int count) const
{
    if (!points) return;
    const Mapping& m = m_State.mapping;
    const double sx = ScaleX(), sy = ScaleY();
    for (int i = 0; i < count; ++i) {
        // The inverse of LPtoDP: 45 goes back to (45 - 5) / 2 + 10 = 30. Both directions round, so
        // a round trip can be off where a pixel covers several units.
        points[i].x = RoundToInt((static_cast<double>(points[i].x) - m.viewportOrg.x) / sx + m.windowOrg.x);
        points[i].y = RoundToInt((static_cast<double>(points[i].y) - m.viewportOrg.y) / sy + m.windowOrg.y);
    }
}

void CDC::DPtoLP(CRect* rect) const
{
    if (!rect) return;
    CPoint corners[2] = {rect->TopLeft(), rect->BottomRight()};
    DPtoLP(corners, 2);
    *rect = CRect(corners[0], corners[1]);
}

void CDC::DPtoLP(CSize* size) const
{
    if (!size) return;
    const Mapping& m = m_State.mapping;
    size->cx = MulDiv(size->cx, std::abs(m.windowExt.cx), std::abs(m.viewportExt.cx));
    size->cy = MulDiv(size->cy, std::abs(m.windowExt.cy), std::abs(m.viewportExt.cy));
}

int CDC::GetClipBox(CRect* rect) const
{
    if (!rect) return 0;
    CSize size = DeviceSize();
    // The box is the whole device surface, expressed in logical units.
    CRect box(0, 0, size.cx, size.cy);
    DPtoLP(&box);
    // Needed for the modes with y pointing up, where the conversion leaves top and bottom swapped.
    box.NormalizeRect();
    *rect = box;
    return 2;
}

// --- Saved states

int CDC::SaveDC()
{
    // The result is the new depth, counted from 1, and is the number RestoreDC takes; 0 therefore
    // can mean failure.
    if (static_cast<int>(m_Saved.size()) >= kMaxSavedStates) return 0;
    m_Saved.push_back(m_State);
    return static_cast<int>(m_Saved.size());
}

bool CDC::RestoreDC(int savedDC)
{
    const int count = static_cast<int>(m_Saved.size());
    // A positive number names a saved state, a negative one counts back from the latest. With
    // three saved, 1 gives index 0 and -1 gives index 2.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (savedDC == 0 || index < 0 || index >= count) return false;
    // Must be compared before m_State is overwritten.
    const bool bitmapChanged = m_Saved[index].bitmap.GetData() != m_State.bitmap.GetData();
    m_State = m_Saved[index];
    // Drops the restored state and those saved after it: restoring 1 of 3 leaves none, so their
    // numbers are no longer valid.
    m_Saved.resize(index);
    if (bitmapChanged) OnBitmapSelected();
    return true;
}

// --- Drawing

CPoint CDC::MoveTo(int x, int y)
{
    CPoint previous = m_State.position;
    m_State.position = CPoint(x, y);
    return previous;
}

bool CDC::LineTo(int x, int y)
{
    // The start point is kept before the position moves, because DoLine needs both ends.
    CPoint from = m_State.position;
    m_State.position = CPoint(x, y);
    DoLine(from, m_State.position);
    return true;
}

bool CDC::Polyline(const CPoint* points, int count)
{
    // One point makes no line. The current position is neither used nor moved.
    if (!points || count < 2) return false;
    DoPolyline(points, count);
    return true;
}

bool CDC::Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY)
{
    return Arc(CRect(left, top, right, bottom), CPoint(startX, startY), CPoint(endX, endY));
}

bool CDC::Arc(const CRect& box, CPoint start, CPoint end)
{
    CRect normal = box;
    // Only the box is put in order; start and end go on as given.
    normal.NormalizeRect();
    DoArc(normal, start, end);
    return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom)
{
    CRect rect(left, top, right, bottom);
    rect.NormalizeRect();
    DoRectangle(rect);
    return true;
}

bool CDC::Ellipse(int left, int top, int right, int bottom)
{
    CRect rect(left, top, right, bottom);
    rect.NormalizeRect();
    DoEllipse(rect);
    return true;
}

bool CDC::Polygon(const CPoint* points, int count)
{
    if (!points || count < 2) return false;
    DoPolygon(points, count);
    return true;
}

void CDC::FillRect(const CRect& rect, CBrush* brush)
{
    // Fills with the brush passed in; the selected one is neither used nor changed.
    if (!brush || !brush->IsCreated()) return;
    DoFillRect(rect, *brush);
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour)
{
    // The background colour stays changed after the call; a caller that still needs the old one
    // must put it back.
    SetBkColor(colour);
    DoFillSolidRect(rect, colour & 0x00FFFFFF);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    FillSolidRect(CRect(x, y, x + cx, y + cy), colour);
}

void CDC::InvertRect(const CRect& rect) { DoInvertRect(rect); }

bool CDC::PatBlt(int x, int y, int width, int height, std::uint32_t rop)
{
    return DoPatBlt(CRect(x, y, x + width, y + height), rop);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) { return DoSetPixel(CPoint(x, y), colour & 0x00FFFFFF); }

COLORREF CDC::GetPixel(int x, int y) const { return DoGetPixel(CPoint(x, y)); }

bool CDC::TextOut(int x, int y, const std::string& text)
{
    const bool updateCurrentPosition = (m_State.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the arguments x and y are ignored and the text starts at the current
    // position.
    CPoint at = updateCurrentPosition ? m_State.position : CPoint(x, y);
    DoTextOut(at, text);
    if (updateCurrentPosition) {
        const int width = DoGetTextExtent(text).cx;
        // The text is already drawn, so this only prepares the next call. From position 100 a text
        // 30 wide moves it to 130 when left-aligned and to 70 when right-aligned; centred text
        // leaves it in place.
        switch (m_State.textAlign & TA_HORIZONTAL_MASK) {
        case TA_RIGHT: m_State.position.x -= width; break;
        case TA_CENTER: break;
        default: m_State.position.x += width; break;
        }
    }
    return true;
}

CSize CDC::GetTextExtent(const std::string& text) const { return DoGetTextExtent(text); }

bool CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    if (!metrics) return false;
    DoGetTextMetrics(metrics);
    return true;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, std::uint32_t rop)
{
    // Source and destination get the same width and height, so nothing is stretched by this call's
    // own arguments.
    return Blt(CRect(x, y, x + width, y + height), source, CRect(sourceX, sourceY, sourceX + width, sourceY + height),
               rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, std::uint32_t rop)
{
    return Blt(CRect(x, y, x + width, y + height), source,
               CRect(sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight), rop);
}

bool CDC::Blt(const CRect& destination, CDC* source, const CRect& sourceRect, std::uint32_t rop)
{
    // These operations use no source pixels, so they go the way of PatBlt and work with a null
    // source; the others need one and fail without it.
    switch (rop) {
    case PATCOPY:
    case PATINVERT:
    case DSTINVERT:
    case BLACKNESS:
    case WHITENESS: return DoPatBlt(destination, rop);
    default: break;
    }
    if (!source) return false;
    return DoBlt(destination, *source, sourceRect, rop);
}

// These five do nothing here and report success, so printing code can run on a context without
// pages.
int CDC::StartDoc(const std::string&) { return 1; }
int CDC::StartPage() { return 1; }
int CDC::EndPage() { return 1; }
int CDC::EndDoc() { return 1; }
int CDC::AbortDoc() { return 1; }

// ---------------------------------------------------------------------------------------------
// Names

std::string Rop2Name(int rop2)
{
    static const char* const kNames[] = {"R2_BLACK",       "R2_NOTMERGEPEN", "R2_MASKNOTPEN", "R2_NOTCOPYPEN",
                                         "R2_MASKPENNOT",  "R2_NOT",         "R2_XORPEN",     "R2_NOTMASKPEN",
                                         "R2_MASKPEN",     "R2_NOTXORPEN",   "R2_NOP",        "R2_MERGENOTPEN",
                                         "R2_COPYPEN",     "R2_MERGEPENNOT", "R2_MERGEPEN",   "R2_WHITE"};
    // The values start at 1, hence the shift by one below: R2_COPYPEN is 13 and stands at index
    // 12. A number outside the table is spelled out, such as R2_17.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return "R2_" + std::to_string(rop2);
    return kNames[rop2 - 1];
}

std::string RasterOpName(std::uint32_t rop)
{
    switch (rop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCPAINT: return "SRCPAINT";
    case SRCAND: return "SRCAND";
    case SRCINVERT: return "SRCINVERT";
    case SRCERASE: return "SRCERASE";
    case NOTSRCCOPY: return "NOTSRCCOPY";
    case NOTSRCERASE: return "NOTSRCERASE";
    case MERGEPAINT: return "MERGEPAINT";
    case PATCOPY: return "PATCOPY";
    case PATINVERT: return "PATINVERT";
    case DSTINVERT: return "DSTINVERT";
    case BLACKNESS: return "BLACKNESS";
    case WHITENESS: return "WHITENESS";
    default: {
        // The hexadecimal form takes 10 characters and a terminator, so it fits.
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(rop));
        return text;
    }
    }
}

std::string MapModeName(int mode)
{
    static const char* const kNames[] = {"MM_TEXT",     "MM_LOMETRIC", "MM_HIMETRIC",  "MM_LOENGLISH",
                                         "MM_HIENGLISH", "MM_TWIPS",   "MM_ISOTROPIC", "MM_ANISOTROPIC"};
    // The same scheme as Rop2Name: modes 1 to 8 index the table from 0, and 9 gives MM_9.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return "MM_" + std::to_string(mode);
    return kNames[mode - 1];
}
