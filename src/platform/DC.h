#pragma once
// The device context: everything on the plan, in long sections, graphs and charts is drawn through
// CDC, with pens, brushes, fonts and bitmaps selected into it, raster operations, text alignment and
// mapping modes, as the drawing code of a Windows program draws through its device context.
//
// Coordinates passed to drawing calls are logical units; the mapping mode turns them into device
// pixels. Objects (CPen, CBrush, CFont, CBitmap) are small values owned by the caller. Selecting one
// returns the object selected before, so that drawing code can put it back:
//
//     CPen pen(PS_DOT, 1, RGB(0, 0, 255));
//     CPen* oldPen = dc.SelectObject(&pen);
//     int oldRop = dc.SetROP2(R2_NOTXORPEN);
//     dc.MoveTo(x1, y1);
//     dc.LineTo(x2, y2);
//     dc.SetROP2(oldRop);
//     dc.SelectObject(oldPen);
//
// The device context keeps a copy of what is selected, so an object may go out of scope while it is
// still selected; the pointer that SelectObject returns is only for selecting it back.
//
// Implementations: platform/RecordingDC.h (tests), platform/qt/QtImageDC.h (the screen's back buffer
// and memory bitmaps), platform/qt/QtPrinterDC.h (printing). They provide the protected Do* hooks;
// all state lives here.

#include "platform/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Constants, with the values the drawing code of the design uses.

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;       // long dashes (one pixel wide pens only; wider pens draw solid)
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6; // solid; rectangles and ellipses keep the line inside their box

// Hatch styles of brushes.
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2; // "\\\\"
inline constexpr int HS_BDIAGONAL = 3; // "////"
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Mix modes of lines, outlines, fills and text (SetROP2).
inline constexpr int R2_BLACK = 1;        // 0
inline constexpr int R2_NOTMERGEPEN = 2;  // ~(D | P)
inline constexpr int R2_MASKNOTPEN = 3;   // D & ~P
inline constexpr int R2_NOTCOPYPEN = 4;   // ~P
inline constexpr int R2_MASKPENNOT = 5;   // P & ~D
inline constexpr int R2_NOT = 6;          // ~D: inverts whatever is there, whatever the colour
inline constexpr int R2_XORPEN = 7;       // D ^ P
inline constexpr int R2_NOTMASKPEN = 8;   // ~(D & P)
inline constexpr int R2_MASKPEN = 9;      // D & P
inline constexpr int R2_NOTXORPEN = 10;   // ~(D ^ P): drawing twice restores; black inverts, white leaves as is
inline constexpr int R2_NOP = 11;         // D
inline constexpr int R2_MERGENOTPEN = 12; // D | ~P
inline constexpr int R2_COPYPEN = 13;     // P
inline constexpr int R2_MERGEPENNOT = 14; // P | ~D
inline constexpr int R2_MERGEPEN = 15;    // D | P
inline constexpr int R2_WHITE = 16;       // 1

// Raster operations of block transfers (S source, D destination, P the selected brush).
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;     // S
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;    // S | D
inline constexpr std::uint32_t SRCAND = 0x008800C6;      // S & D
inline constexpr std::uint32_t SRCINVERT = 0x00660046;   // S ^ D: copying twice restores
inline constexpr std::uint32_t SRCERASE = 0x00440328;    // S & ~D
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;  // ~S
inline constexpr std::uint32_t NOTSRCERASE = 0x001100A6; // ~(S | D)
inline constexpr std::uint32_t MERGEPAINT = 0x00BB0226;  // ~S | D
inline constexpr std::uint32_t PATCOPY = 0x00F00021;     // P
inline constexpr std::uint32_t PATINVERT = 0x005A0049;   // P ^ D
inline constexpr std::uint32_t DSTINVERT = 0x00550009;   // ~D
inline constexpr std::uint32_t BLACKNESS = 0x00000042;   // 0
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;   // 1

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment: one horizontal and one vertical choice, optionally TA_UPDATECP.
inline constexpr unsigned TA_NOUPDATECP = 0;
inline constexpr unsigned TA_UPDATECP = 1; // write at the current position and move it past the text
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;
inline constexpr unsigned TA_HORIZONTAL_MASK = 6;
inline constexpr unsigned TA_VERTICAL_MASK = 24;

// Mapping modes.
inline constexpr int MM_TEXT = 1;       // one unit a pixel, y down
inline constexpr int MM_LOMETRIC = 2;   // 0.1 mm, y up
inline constexpr int MM_HIMETRIC = 3;   // 0.01 mm, y up
inline constexpr int MM_LOENGLISH = 4;  // 0.01 inch, y up
inline constexpr int MM_HIENGLISH = 5;  // 0.001 inch, y up
inline constexpr int MM_TWIPS = 6;      // 1/1440 inch, y up
inline constexpr int MM_ISOTROPIC = 7;  // window and viewport extents, same scale in x and y
inline constexpr int MM_ANISOTROPIC = 8; // window and viewport extents, scales of their own

// Polygon fill modes and arc directions.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;

// GetDeviceCaps.
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;  // mm
inline constexpr int VERTSIZE = 6;  // mm
inline constexpr int HORZRES = 8;   // pixels
inline constexpr int VERTRES = 10;  // pixels
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_SCALING = 0x0004;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_BIGFONT = 0x0400;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

// Fonts.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;
inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;
inline constexpr std::uint8_t OEM_CHARSET = 255;
inline constexpr std::uint8_t OUT_DEFAULT_PRECIS = 0;
inline constexpr std::uint8_t OUT_TT_PRECIS = 4;
inline constexpr std::uint8_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr std::uint8_t DEFAULT_QUALITY = 0;
inline constexpr std::uint8_t DRAFT_QUALITY = 1;
inline constexpr std::uint8_t PROOF_QUALITY = 2;
inline constexpr std::uint8_t DEFAULT_PITCH = 0;
inline constexpr std::uint8_t FIXED_PITCH = 1;
inline constexpr std::uint8_t VARIABLE_PITCH = 2;
inline constexpr std::uint8_t FF_DONTCARE = 0x00;
inline constexpr std::uint8_t FF_ROMAN = 0x10;
inline constexpr std::uint8_t FF_SWISS = 0x20;
inline constexpr std::uint8_t FF_MODERN = 0x30;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// The largest bitmap a device context makes, in pixels; a larger request fails as an out-of-memory
// bitmap would.
inline constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

class CDC;

// ---------------------------------------------------------------------------------------------
// Drawing objects

class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap };
    virtual ~CGdiObject() = default;
    Kind GetKind() const { return m_Kind; }
    // True once the object has been made (CreatePen, CreateFont, ...) and not deleted since.
    bool IsCreated() const { return m_Created; }

protected:
    explicit CGdiObject(Kind kind) : m_Kind(kind) {}
    CGdiObject(const CGdiObject&) = default;
    CGdiObject& operator=(const CGdiObject&) = default;
    bool m_Created = false;

private:
    Kind m_Kind;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    // The width is in logical units; 0 draws one pixel wide whatever the mapping.
    CPen(int style, int width, COLORREF colour) : CGdiObject(Kind::Pen) { CreatePen(style, width, colour); }
    bool CreatePen(int style, int width, COLORREF colour);
    bool CreateStockObject(int index);
    bool DeleteObject();

    int GetStyle() const { return m_Style; }
    int GetWidth() const { return m_Width; }
    COLORREF GetColour() const { return m_Colour; }
    bool operator==(const CPen& other) const;

private:
    int m_Style = PS_SOLID;
    int m_Width = 0;
    COLORREF m_Colour = RGB(0, 0, 0);
};

class CBrush : public CGdiObject {
public:
    enum class Style { Solid, Hatched, Null };
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF colour) : CGdiObject(Kind::Brush) { CreateSolidBrush(colour); }
    CBrush(int hatch, COLORREF colour) : CGdiObject(Kind::Brush) { CreateHatchBrush(hatch, colour); }
    bool CreateSolidBrush(COLORREF colour);
    bool CreateHatchBrush(int hatch, COLORREF colour);
    bool CreateNullBrush();
    bool CreateStockObject(int index);
    bool DeleteObject();

    Style GetStyle() const { return m_Style; }
    int GetHatch() const { return m_Hatch; }
    COLORREF GetColour() const { return m_Colour; }
    bool operator==(const CBrush& other) const;

private:
    Style m_Style = Style::Solid;
    int m_Hatch = HS_HORIZONTAL;
    COLORREF m_Colour = RGB(255, 255, 255);
};

// The description of a font. Height in logical units: negative selects by character height,
// positive by cell height (character plus internal leading), 0 a default size. Escapement and
// orientation in tenths of a degree counter-clockwise (2700: text running down the page).
struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0; // average character width, 0 for the font's own
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_DONTCARE; // FW_NORMAL, FW_BOLD, ...
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = ANSI_CHARSET;
    std::uint8_t lfOutPrecision = OUT_DEFAULT_PRECIS;
    std::uint8_t lfClipPrecision = CLIP_DEFAULT_PRECIS;
    std::uint8_t lfQuality = DEFAULT_QUALITY;
    std::uint8_t lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    std::string lfFaceName; // at most 31 characters; empty for the default face
    bool operator==(const LOGFONT&) const = default;
};

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Kind::Font) {}
    bool CreateFont(int height, int width, int escapement, int orientation, int weight, std::uint8_t italic,
                    std::uint8_t underline, std::uint8_t strikeOut, std::uint8_t charSet, std::uint8_t outPrecision,
                    std::uint8_t clipPrecision, std::uint8_t quality, std::uint8_t pitchAndFamily,
                    const char* faceName);
    bool CreateFontIndirect(const LOGFONT* logFont);
    // A font of the size in tenths of a point (120: 12 point) on the device context (a 96 dots per
    // inch screen when none is given).
    bool CreatePointFont(int pointSizeTenths, const char* faceName, CDC* dc = nullptr);
    bool CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc = nullptr); // lfHeight in tenths of a point
    bool CreateStockObject(int index);
    bool DeleteObject();

    // Copies the description; returns 0 when the font has not been made.
    int GetLogFont(LOGFONT* logFont) const;
    const LOGFONT& GetDescription() const { return m_LogFont; }

private:
    LOGFONT m_LogFont;
};

// Pixels of a bitmap, owned by the device-context implementation that made them.
class CBitmapData {
public:
    virtual ~CBitmapData() = default;
    virtual CSize GetSize() const = 0;
    // The colours row by row from the top (width × height values); empty when the implementation
    // keeps no pixels.
    virtual std::vector<COLORREF> GetPixels() const = 0;
};

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    int bmPlanes = 1;
    int bmBitsPixel = 32;
};

// A bitmap that a memory device context draws into. Copies share the same pixels.
class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Kind::Bitmap) {}
    // A bitmap of width × height device pixels for memory device contexts compatible with dc;
    // false for an empty or too large size.
    bool CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Takes pixels made by an implementation (for example a symbol image loaded by the windows).
    bool Attach(std::shared_ptr<CBitmapData> data);
    bool DeleteObject();

    CSize GetSize() const;
    int GetBitmap(BITMAP* info) const;
    const std::shared_ptr<CBitmapData>& GetData() const { return m_Data; }

private:
    std::shared_ptr<CBitmapData> m_Data;
};

// The stock objects, shared by every device context.
CGdiObject* GetStockObject(int index);

struct TEXTMETRIC {
    int tmHeight = 0; // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
};

// ---------------------------------------------------------------------------------------------
// The device context

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // --- Selected objects. Each returns the object selected before, or null when the object was
    // not made (nothing changes then).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap); // memory device contexts only
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_State.penObject; }
    CBrush* GetCurrentBrush() const { return m_State.brushObject; }
    CFont* GetCurrentFont() const { return m_State.fontObject; }
    CBitmap* GetCurrentBitmap() const { return m_State.bitmapObject; }

    // --- Attributes. Each setter returns the previous value.
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_State.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_State.bkColour; }
    int SetBkMode(int mode); // TRANSPARENT or OPAQUE: the background of text, hatches and styled lines
    int GetBkMode() const { return m_State.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return m_State.rop2; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_State.textAlign; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_State.polyFillMode; }
    int SetArcDirection(int direction);
    int GetArcDirection() const { return m_State.arcDirection; }

    // --- Mapping from logical units to device pixels:
    //     device = (logical - window origin) × viewport extent / window extent + viewport origin.
    // Extents can be set in MM_ISOTROPIC and MM_ANISOTROPIC only; in MM_ISOTROPIC the viewport
    // extent is reduced in one direction so that a unit is as long in x as in y (set the window
    // extent first).
    int SetMapMode(int mode);
    int GetMapMode() const { return m_State.mapping.mode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(CPoint origin) { return SetWindowOrg(origin.x, origin.y); }
    CPoint GetWindowOrg() const { return m_State.mapping.windowOrg; }
    CPoint OffsetWindowOrg(int dx, int dy);
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(CSize extent) { return SetWindowExt(extent.cx, extent.cy); }
    CSize GetWindowExt() const { return m_State.mapping.windowExt; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(CPoint origin) { return SetViewportOrg(origin.x, origin.y); }
    CPoint GetViewportOrg() const { return m_State.mapping.viewportOrg; }
    CPoint OffsetViewportOrg(int dx, int dy);
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(CSize extent) { return SetViewportExt(extent.cx, extent.cy); }
    CSize GetViewportExt() const { return m_State.mapping.viewportExt; }
    void LPtoDP(CPoint* points, int count = 1) const;
    void LPtoDP(CRect* rect) const;
    void LPtoDP(CSize* size) const; // lengths, signs kept
    void DPtoLP(CPoint* points, int count = 1) const;
    void DPtoLP(CRect* rect) const;
    void DPtoLP(CSize* size) const;

    // --- The device.
    virtual int GetDeviceCaps(int index) const = 0;
    bool IsPrinting() const { return m_Printing; }
    // The drawing surface in logical units (normalised); returns 2, a simple region.
    int GetClipBox(CRect* rect) const;

    // --- Saving and restoring all of the above and the current position. SaveDC returns the level
    // of the saved state (1, 2, ...), 0 on failure; RestoreDC takes a level, or -1 for the last one.
    int SaveDC();
    bool RestoreDC(int savedDC);

    // --- Lines with the selected pen and the mix mode. LineTo draws from the current position to
    // the point, without the point's own pixel, and moves the current position there.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint point) { return MoveTo(point.x, point.y); }
    bool LineTo(int x, int y);
    bool LineTo(CPoint point) { return LineTo(point.x, point.y); }
    CPoint GetCurrentPosition() const { return m_State.position; }
    bool Polyline(const CPoint* points, int count);
    // Arc of the ellipse in the box, from the ray through the start point to the ray through the end
    // point, counter-clockwise on the device unless the arc direction says otherwise; the same start
    // and end point give the full ellipse.
    bool Arc(int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);
    bool Arc(const CRect& box, CPoint start, CPoint end);

    // --- Shapes: outline with the pen, inside with the brush, both with the mix mode. The box
    // excludes its right and bottom edges.
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const CRect& rect) { return Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    bool Rectangle(const CRect* rect) { return rect && Rectangle(*rect); }
    bool Ellipse(int left, int top, int right, int bottom);
    bool Ellipse(const CRect& rect) { return Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
    bool Ellipse(const CRect* rect) { return rect && Ellipse(*rect); }
    bool Polygon(const CPoint* points, int count); // closed; filled by the polygon fill mode

    // --- Areas, without the mix mode.
    void FillRect(const CRect& rect, CBrush* brush);
    void FillRect(const CRect* rect, CBrush* brush)
    {
        if (rect) FillRect(*rect, brush);
    }
    // Fills with the colour; as the class library does it, the colour becomes the background colour.
    void FillSolidRect(const CRect& rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FillSolidRect(const CRect* rect, COLORREF colour)
    {
        if (rect) FillSolidRect(*rect, colour);
    }
    void InvertRect(const CRect& rect);
    void InvertRect(const CRect* rect)
    {
        if (rect) InvertRect(*rect);
    }
    // PATCOPY, PATINVERT (with the selected brush), DSTINVERT, BLACKNESS, WHITENESS.
    bool PatBlt(int x, int y, int width, int height, std::uint32_t rop);
    // Returns the colour set, CLR_INVALID outside the device.
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF SetPixel(CPoint point, COLORREF colour) { return SetPixel(point.x, point.y, colour); }
    COLORREF GetPixel(int x, int y) const;

    // --- Text in the selected font and the text colour, aligned to the point by the text alignment;
    // with OPAQUE its box is filled with the background colour first. The text is UTF-8.
    bool TextOut(int x, int y, const std::string& text);
    bool TextOut(int x, int y, const char* text, int count)
    {
        return text && count >= 0 && TextOut(x, y, std::string(text, static_cast<size_t>(count)));
    }
    // Width and height of the text in logical units, along the text's own direction.
    CSize GetTextExtent(const std::string& text) const;
    CSize GetTextExtent(const char* text, int count) const
    {
        return GetTextExtent(text && count > 0 ? std::string(text, static_cast<size_t>(count)) : std::string());
    }
    bool GetTextMetrics(TEXTMETRIC* metrics) const;

    // --- Block transfers between device contexts; (x, y, width, height) in this context's logical
    // units, the source point in the source's. SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY,
    // SRCERASE, NOTSRCERASE, MERGEPAINT, and the pattern operations of PatBlt.
    bool BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, std::uint32_t rop);
    bool StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, std::uint32_t rop);

    // --- A memory device context compatible with this one; select a bitmap into it to draw.
    virtual std::unique_ptr<CDC> CreateCompatibleDC() = 0;

    // --- Printing jobs: positive on success. Other device contexts accept the calls and do nothing.
    virtual int StartDoc(const std::string& documentName);
    virtual int StartPage();
    virtual int EndPage();
    virtual int EndDoc();
    virtual int AbortDoc();

protected:
    struct Mapping {
        int mode = MM_TEXT;
        CPoint windowOrg;
        CSize windowExt{1, 1};
        CPoint viewportOrg;
        CSize viewportExt{1, 1};
    };

    // Device pixels per logical unit (negative where the axes point the other way).
    double ScaleX() const;
    double ScaleY() const;
    const CPen& Pen() const { return m_State.pen; }
    const CBrush& Brush() const { return m_State.brush; }
    const LOGFONT& Font() const { return m_State.font.GetDescription(); }
    const CBitmap& Bitmap() const { return m_State.bitmap; }
    const Mapping& GetMapping() const { return m_State.mapping; }
    void SetPrinting(bool printing) { m_Printing = printing; }

    // --- What an implementation draws. Coordinates are logical; the state above says how.
    virtual void DoLine(CPoint from, CPoint to) = 0;
    virtual void DoPolyline(const CPoint* points, int count) = 0;
    virtual void DoArc(const CRect& box, CPoint start, CPoint end) = 0;
    virtual void DoRectangle(const CRect& rect) = 0;
    virtual void DoEllipse(const CRect& rect) = 0;
    virtual void DoPolygon(const CPoint* points, int count) = 0;
    virtual void DoFillRect(const CRect& rect, const CBrush& brush) = 0;
    virtual void DoFillSolidRect(const CRect& rect, COLORREF colour) = 0;
    virtual void DoInvertRect(const CRect& rect) = 0;
    virtual bool DoPatBlt(const CRect& rect, std::uint32_t rop) = 0;
    virtual COLORREF DoSetPixel(CPoint point, COLORREF colour) = 0;
    virtual COLORREF DoGetPixel(CPoint point) const = 0;
    // The point is where the text is anchored; the alignment says which point of the text that is.
    virtual void DoTextOut(CPoint point, const std::string& text) = 0;
    virtual CSize DoGetTextExtent(const std::string& text) const = 0;
    virtual void DoGetTextMetrics(TEXTMETRIC* metrics) const = 0;
    virtual bool DoBlt(const CRect& destination, CDC& source, const CRect& sourceRect, std::uint32_t rop) = 0;
    // The pixels of a new bitmap for memory contexts compatible with this one.
    virtual std::shared_ptr<CBitmapData> DoCreateBitmapData(int width, int height) = 0;
    // The selected bitmap changed (SelectObject or RestoreDC).
    virtual void OnBitmapSelected() {}
    // The size of the drawing surface in device pixels (the clip box).
    virtual CSize DeviceSize() const = 0;

private:
    friend class CBitmap;
    struct State {
        CPen pen;
        CPen* penObject = nullptr;
        CBrush brush;
        CBrush* brushObject = nullptr;
        CFont font;
        CFont* fontObject = nullptr;
        CBitmap bitmap;
        CBitmap* bitmapObject = nullptr;
        COLORREF textColour = RGB(0, 0, 0);
        COLORREF bkColour = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int polyFillMode = ALTERNATE;
        int arcDirection = AD_COUNTERCLOCKWISE;
        Mapping mapping;
        CPoint position;
    };
    void FixIsotropic();
    bool Blt(const CRect& destination, CDC* source, const CRect& sourceRect, std::uint32_t rop);

    State m_State;
    std::vector<State> m_Saved;
    bool m_Printing = false;
};

// Names of constants for records and messages: "R2_NOTXORPEN", "SRCINVERT", "MM_ANISOTROPIC".
std::string Rop2Name(int rop2);
std::string RasterOpName(std::uint32_t rop);
std::string MapModeName(int mode);
