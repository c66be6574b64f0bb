/*
 * Checks the drawing context that writes each drawing call as a line of text in place of painting.
 * Selecting objects and setting modes adds no line of its own; the state shows up in the lines of
 * the later calls that use it. Memory contexts made from a context add to the same list, so a
 * whole drawing can be compared with a list of strings. The tests also cover the parts that
 * callers compute with: selection, saved states, mapping modes, text sizes and device values.
 */
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingDCTest, SelectionReturnsThePreviousObject)
{
    CRecordingDC dc;
    CPen blue(PS_DOT, 1, RGB(0, 0, 255));
    CBrush red(RGB(255, 0, 0));
    CFont arial;
    ASSERT_TRUE(arial.CreatePointFont(100, "Arial"));

    // A new context starts with stock objects selected. Pen, brush and font are held separately,
    // so each selection returns the previous object of its own kind.
    CPen* stockPen = dc.GetCurrentPen();
    EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(&blue), stockPen);
    EXPECT_EQ(dc.SelectObject(stockPen), &blue);
    EXPECT_EQ(dc.SelectObject(&red), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.SelectObject(&arial), GetStockObject(SYSTEM_FONT));

    // A stock object selected through the common base comes back through it.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(oldBrush, &red);
    // Called through the base class, yet the object goes back to the brush slot: its real kind
    // decides, not the pointer's type.
    EXPECT_EQ(dc.SelectObject(oldBrush), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(dc.GetCurrentBrush(), &red);

    // An object that was never made is refused and changes nothing.
    CPen empty;
    EXPECT_EQ(dc.SelectObject(&empty), nullptr);
    EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
    EXPECT_EQ(dc.GetCurrentPen(), stockPen);
    // An index with no stock object behind it is refused with null as well.
    EXPECT_EQ(dc.SelectStockObject(9), nullptr);
}

TEST(RecordingDCTest, SelectedObjectIsKeptAsAValue)
{
    CRecordingDC dc;
    {
        CPen pen(PS_SOLID, 2, RGB(255, 128, 0));
        // The pen is destroyed at the end of the block while still selected. The later line must
        // still describe it, so the context can't rely on the pen object when it records.
        dc.SelectObject(&pen);
    }
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    EXPECT_EQ(dc.Lines().back(), "LineTo 1,2 -> 3,4 pen=solid,2,#FF8000 rop=R2_COPYPEN");
}

TEST(RecordingDCTest, DrawingCallsAreRecordedWithTheirState)
{
    CRecordingDC dc;
    CPen dotted(PS_DOT, 1, RGB(0, 0, 255));
    dc.SelectObject(&dotted);
    dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(0, 0);
    dc.LineTo(10, 20);
    // LineTo ends by moving the current position to its end point, so a following LineTo would go
    // on from there.
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(10, 20));
    const CPoint route[] = {{0, 0}, {10, 0}, {10, 10}};
    dc.Polyline(route, 3);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SetROP2(R2_NOT);
    dc.Rectangle(-13, -13, -9, -9);
    dc.SelectStockObject(NULL_BRUSH);
    // The corners are given in reverse and recorded in ascending order, as -3,-3,4,4.
    dc.Ellipse(4, 4, -3, -3);
    dc.SetPolyFillMode(WINDING);
    CBrush hatch(HS_CROSS, RGB(255, 0, 0));
    dc.SelectObject(&hatch);
    dc.Polygon(route, 3);
    dc.SetROP2(R2_COPYPEN);
    dc.Arc(CRect(0, 0, 100, 100), CPoint(100, 50), CPoint(0, 50));
    // The fill takes its own colour, so its line names no pen, brush or ROP.
    dc.FillSolidRect(CRect(0, 0, 5, 5), RGB(255, 255, 255));
    dc.InvertRect(CRect(1, 2, 3, 4));
    dc.PatBlt(0, 0, 10, 10, DSTINVERT);
    dc.SetPixel(3, 4, RGB(255, 0, 0));

    CFont font;
    // The angles are in tenths of a degree: 2700 is 270 degrees, recorded as esc2700. FW_BOLD is
    // recorded as w700.
    font.CreateFont(-80, 0, 2700, 2700, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0, "Arial");
    dc.SelectObject(&font);
    dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.TextOut(-225, 400, "Headloss (m)");

    const std::vector<std::string> expected = {
        "LineTo 0,0 -> 10,20 pen=dot,1,#0000FF rop=R2_NOTXORPEN",
        "Polyline 0,0 10,0 10,10 pen=dot,1,#0000FF rop=R2_NOTXORPEN",
        "Rectangle -13,-13,-9,-9 pen=dot,1,#0000FF brush=solid,#000000 rop=R2_NOT",
        "Ellipse -3,-3,4,4 pen=dot,1,#0000FF brush=null rop=R2_NOT",
        "Polygon 0,0 10,0 10,10 fill=winding pen=dot,1,#0000FF brush=hatch:cross,#FF0000 rop=R2_NOT",
        "Arc 0,0,100,100 start=100,50 end=0,50 ccw pen=dot,1,#0000FF rop=R2_COPYPEN",
        "FillSolidRect 0,0,5,5 #FFFFFF",
        "InvertRect 1,2,3,4",
        "PatBlt 0,0,10,10 DSTINVERT",
        "SetPixel 3,4 #FF0000",
        "TextOut -225,400 \"Headloss (m)\" font=\"Arial\",-80,w700,esc2700 align=TA_CENTER|TA_BOTTOM colour=#0000FF "
        "bk=transparent rop=R2_COPYPEN",
    };
    // The whole list is compared, so an extra line for a selection or mode change would fail as
    // surely as a missing one.
    EXPECT_EQ(dc.Lines(), expected) << dc.Text();
    dc.Clear();
    EXPECT_TRUE(dc.Lines().empty());
}

TEST(RecordingDCTest, TextExtentIsDeterministic)
{
    struct Case {
        int height, width;
        std::string text;
        CSize expected;
    };
    // With no width in the font, a character is six tenths of the height wide, rounded down: 80
    // gives 48, and 16 gives 9. The sign of the height doesn't matter. Characters are counted and
    // not UTF-8 bytes, and empty text still has the font's height.
    const Case cases[] = {
        {-80, 0, "Pit 1", CSize(5 * 48, 80)},
        {20, 0, "?????", CSize(5 * 12, 20)},
        {0, 0, "ab", CSize(2 * 9, 16)},              // default height 16
        {-10, 7, "abc", CSize(21, 10)},              // the font's own character width
        {-10, 0, "m\xC2\xB3", CSize(2 * 6, 10)},     // two characters, three bytes
        {-10, 0, "", CSize(0, 10)},
    };
    for (const Case& c : cases) {
        CRecordingDC dc;
        CFont font;
        font.CreateFont(c.height, c.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&font);
        EXPECT_EQ(dc.GetTextExtent(c.text), c.expected) << c.text;
    }
}

TEST(RecordingDCTest, UpdatingTheCurrentPositionMovesPastTheText)
{
    CRecordingDC dc;
    CFont font;
    font.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    dc.SelectObject(&font);
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveTo(100, 50);
    // With TA_UPDATECP the given 0,0 is ignored and the text starts at the current position. Three
    // characters of 6 units move it from 100 to 118.
    dc.TextOut(0, 0, "abc");
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(118, 50));
    // Tests only the start of the line, leaving the font and colour after it open.
    EXPECT_EQ(dc.Lines().back().rfind("TextOut 100,50 \"abc\"", 0), 0u) << dc.Lines().back();
    dc.SetTextAlign(TA_UPDATECP | TA_RIGHT);
    // Right-aligned text ends at the current position, which then moves back by its width: 118 - 2
    // * 6 = 106.
    dc.TextOut(0, 0, "ab");
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(106, 50));
}

TEST(RecordingDCTest, SaveAndRestoreBringBackObjectsAttributesAndMapping)
{
    CRecordingDC dc;
    CPen pen(PS_SOLID, 3, RGB(1, 2, 3));
    CPen other(PS_DASH, 1, RGB(9, 9, 9));
    dc.SelectObject(&pen);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SetTextColor(RGB(255, 0, 0));
    // Levels count up from 1, and the returned number can be handed to RestoreDC later.
    const int level = dc.SaveDC();
    EXPECT_EQ(level, 1);

    dc.SelectObject(&other);
    dc.SelectStockObject(NULL_BRUSH);
    dc.SetROP2(R2_COPYPEN);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(50, -50);
    dc.MoveTo(7, 8);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetBkMode(TRANSPARENT);

    // Goes straight back to the first save, skipping the second. All that was set after that save
    // is undone, including the mapping mode and the MoveTo.
    EXPECT_TRUE(dc.RestoreDC(level));
    // The same pointer comes back, so a pen selected at the time of a save should live until the
    // restore.
    EXPECT_EQ(dc.GetCurrentPen(), &pen);
    EXPECT_EQ(dc.GetCurrentBrush(), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.GetROP2(), R2_NOTXORPEN);
    EXPECT_EQ(dc.GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(0, 0));
    // Level 2 went with level 1, and nothing is left to restore.
    EXPECT_FALSE(dc.RestoreDC(2));
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(0));

    dc.SaveDC();
    dc.SetROP2(R2_NOT);
    dc.SaveDC();
    dc.SetROP2(R2_BLACK);
    // A negative level counts back from the latest save. The latest was made while R2_NOT was set,
    // so that is what returns, and not the mode of the save before it.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetROP2(), R2_NOT);
}

TEST(RecordingDCTest, MappingModesTurnLogicalUnitsIntoPixels)
{
    struct Case {
        const char* name;
        int mode;
        CSize windowExt, viewportExt;
        CPoint windowOrg, viewportOrg;
        CPoint logical, device;
        CSize viewportExtAfter;
    };
    // A device value is (logical - window origin) * viewport extent / window extent + viewport
    // origin. For "graph", x is 1000 * 655 / 1310 + 125 = 625 and y is 1000 * -675 / 1350 + 550 =
    // 50. Text mode ignores the extents it is given and keeps 1 by 1.
    const Case cases[] = {
        {"text", MM_TEXT, {5, 5}, {9, 9}, {10, 20}, {0, 0}, {15, 25}, {5, 5}, {1, 1}},
        // A graph: 1310 × 1350 units on a 655 × 675 pixel area, y up, origin at 250/1310 and 1100/1350.
        {"graph", MM_ANISOTROPIC, {1310, 1350}, {655, -675}, {0, 0}, {125, 550}, {1000, 1000}, {625, 50}, {655, -675}},
        {"graphOrigin", MM_ANISOTROPIC, {1310, 1350}, {655, -675}, {0, 0}, {125, 550}, {0, 0}, {125, 550}, {655, -675}},
        // Isotropic: the wider viewport direction is shrunk so that units are square.
        {"isotropic", MM_ISOTROPIC, {1000, 500}, {400, -400}, {0, 0}, {0, 400}, {1000, 500}, {400, 200}, {400, -200}},
        {"isotropicOrigin", MM_ISOTROPIC, {200, 200}, {600, 300}, {100, 100}, {0, 0}, {300, 300}, {300, 300}, {300, 300}},
        // 0.1 mm at 254 dots per inch: one unit a pixel, y up.
        {"lometric", MM_LOMETRIC, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {100, 50}, {100, -50}, {254, -254}},
    };
    for (const Case& c : cases) {
        CRecordingDC dc(CSize(1000, 1000), 254);
        // The mode comes first, since it decides whether the extents count. The window extent
        // precedes the viewport extent because isotropic mode fits the viewport to it: in
        // "isotropic" the scales are 0.4 and 0.8, so the height shrinks from 400 to 200.
        dc.SetMapMode(c.mode);
        dc.SetWindowExt(c.windowExt);
        dc.SetViewportExt(c.viewportExt);
        dc.SetWindowOrg(c.windowOrg);
        dc.SetViewportOrg(c.viewportOrg);
        EXPECT_EQ(dc.GetViewportExt(), c.viewportExtAfter) << c.name;
        CPoint p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p, c.device) << c.name;
        // Converts the same point back in place. The cases give whole pixels, so no rounding can
        // hide an error in the round trip.
        dc.DPtoLP(&p);
        EXPECT_EQ(p, c.logical) << c.name;
    }
}

TEST(RecordingDCTest, ClipBoxAndPointFontFollowTheMapping)
{
    CRecordingDC dc(CSize(655, 675), 96);
    CRect box;
    EXPECT_EQ(dc.GetClipBox(&box), 2);
    EXPECT_EQ(box, CRect(0, 0, 655, 675));

    CFont twelvePoint;
    // The size is in tenths of a point: 120 * 96 / 720 = 16 pixels. The negative sign marks a
    // character height, as in GDI.
    ASSERT_TRUE(twelvePoint.CreatePointFont(120, "MS Shell Dlg", &dc));
    EXPECT_EQ(twelvePoint.GetDescription().lfHeight, -16);

    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1310, 1350);
    dc.SetViewportExt(655, -675);
    dc.SetViewportOrg(125, 550);
    dc.GetClipBox(&box);
    // The pixel area seen in logical units, two to a pixel: left is (0 - 125) * 2 = -250 and right
    // is (655 - 125) * 2 = 1060. With y up, the top edge maps to 1100 and the bottom edge to -250,
    // and the box still comes back with the smaller value first.
    EXPECT_EQ(box, CRect(-250, -250, 1060, 1100));
    CFont scaled;
    scaled.CreatePointFont(120, "Arial", &dc);
    // The same 16 pixels need 32 logical units here, so a point font must be made after the
    // mapping is set.
    EXPECT_EQ(scaled.GetDescription().lfHeight, -32);

    LOGFONT lf;
    EXPECT_EQ(scaled.GetLogFont(&lf), 1);
    EXPECT_EQ(lf.lfFaceName, "Arial");
    // A font that was never created has no description to give.
    EXPECT_EQ(CFont().GetLogFont(&lf), 0);
}

TEST(RecordingDCTest, FillSolidRectLeavesItsColourAsTheBackground)
{
    CRecordingDC dc;
    // The fill has a lasting effect: code that relies on the background colour must set it again
    // afterwards.
    dc.FillSolidRect(0, 0, 4, 4, RGB(10, 20, 30));
    EXPECT_EQ(dc.GetBkColor(), RGB(10, 20, 30));
}

TEST(RecordingDCTest, MemoryContextsRecordIntoTheSameList)
{
    CRecordingDC dc;
    std::unique_ptr<CDC> memory = dc.CreateCompatibleDC();
    CBitmap symbol;
    ASSERT_TRUE(symbol.CreateCompatibleBitmap(&dc, 18, 18));
    EXPECT_EQ(symbol.GetSize(), CSize(18, 18));
    // A memory context starts with a bitmap already selected, so there is one to put back at the
    // end.
    CBitmap* old = memory->SelectObject(&symbol);
    ASSERT_NE(old, nullptr);
    CRect box;
    memory->GetClipBox(&box);
    // The drawing area takes the size of the selected bitmap.
    EXPECT_EQ(box, CRect(0, 0, 18, 18));
    memory->FillSolidRect(CRect(0, 0, 18, 18), RGB(0, 0, 0));
    // The target is recorded by its corners: 41 + 18 = 59 and 91 + 18 = 109. The source is named
    // by its context and bitmap.
    dc.BitBlt(41, 91, 18, 18, memory.get(), 0, 0, SRCINVERT);
    dc.StretchBlt(0, 0, 36, 36, memory.get(), 0, 0, 18, 18, SRCCOPY);
    EXPECT_EQ(memory->SelectObject(old), &symbol);

    const std::vector<std::string> expected = {
        "mem1: FillSolidRect 0,0,18,18 #000000",
        "BitBlt 41,91,59,109 from=mem1[bitmap1] 0,0,18,18 SRCINVERT",
        "StretchBlt 0,0,36,36 from=mem1[bitmap1] 0,0,18,18 SRCCOPY",
    };
    EXPECT_EQ(dc.Lines(), expected) << dc.Text();
}

TEST(RecordingDCTest, BitmapsOfNoSizeOrHugeSizeAreRefused)
{
    CRecordingDC dc;
    // An empty side, a negative side and an excessive area. The last has 10,000,000,000 pixels,
    // more than a 32-bit int can hold.
    const CSize sizes[] = {{0, 10}, {10, -1}, {100000, 100000}};
    for (CSize size : sizes) {
        CBitmap bitmap;
        EXPECT_FALSE(bitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy)) << size.cx << "x" << size.cy;
        EXPECT_FALSE(bitmap.IsCreated());
    }
    CBitmap none;
    EXPECT_FALSE(none.CreateCompatibleBitmap(nullptr, 4, 4));
}

TEST(RecordingDCTest, PrintingJobCallsAreRecorded)
{
    CRecordingDC printer(CSize(4800, 3400), 600, true);
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_NE(printer.GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB, 0);
    // Replaces the whole value, so only RC_BITBLT is left and the stretching bit is gone. A test
    // can use this to act as a simpler printer.
    printer.SetDeviceCaps(RASTERCAPS, RC_BITBLT);
    EXPECT_EQ(printer.GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB, 0);
    printer.StartDoc("PLUVIX");
    printer.StartPage();
    printer.EndPage();
    printer.EndDoc();
    // The capability calls above leave no lines, so only the job calls are listed.
    EXPECT_EQ(printer.Lines(), std::vector<std::string>({"StartDoc \"PLUVIX\"", "StartPage", "EndPage", "EndDoc"}));
}

} // namespace
