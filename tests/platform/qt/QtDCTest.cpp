/*
 * Checks the device contexts that carry out GDI-style drawing calls on a Qt image and a Qt
 * printer. The image tests draw onto a known background and compare pixels, either with the
 * untouched original, with a picture made directly by QPainter, or with positions worked out by
 * hand. One parameterised suite draws each shape twice in mixing modes that undo themselves. The
 * last tests run one shared sample drawing through both contexts, saving an image and a two-page
 * PDF in the test output folder.
 */
#include "platform/qt/QtImageDC.h"
#include "platform/qt/QtPrinterDC.h"
#include "support/TestSupport.h"

#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A background in which every pixel differs from its neighbours, so that a pixel drawn once too
// often or too seldom shows.
QImage Background(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF));
    return image;
}

// Counts pixels whose colour differs. The top byte of a pixel is masked off, as it holds no colour
// in an RGB32 image. The loops run over the size of a, so b must be at least as large.
int ChangedPixels(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++changed;
    return changed;
}

// The bounding box of the pixels that differ from white.
QRect Ink(const QImage& image)
{
    // Starts empty and grows by one pixel at a time, so an image without ink gives an empty
    // rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
}

// A negative height asks for that character height, without the internal leading. The escapement
// is in tenths of a degree, counterclockwise: 900 runs upwards and 2700 downwards. It is passed as
// the orientation too, so the glyphs turn with the line.
CFont MakeFont(int height, int escapement, const char* face = "Arial", int weight = FW_NORMAL)
{
    CFont font;
    font.CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, PROOF_QUALITY, 0, face);
    return font;
}

struct XorCase {
    const char* name;
    std::function<void(CDC&)> draw;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const XorCase& c, std::ostream* out) { *out << c.name; }

class DrawingTwiceTest : public ::testing::TestWithParam<std::tuple<XorCase, int>> {};

// Each of the three modes is its own inverse. With R2_XORPEN, a pixel byte 0x25 and a pen byte
// 0x80 give 0xA5 and then 0x25 again. The second pass therefore restores the image only if it
// covers the same pixels as the first and mixes them bit by bit; a smoothed edge or a plain
// overwrite would leave a difference.
TEST_P(DrawingTwiceTest, RestoresTheImageExactly)
{
    const XorCase& c = std::get<0>(GetParam());
    const int rop = std::get<1>(GetParam());
    const QImage original = Background(120, 90);
    CQtImageDC dc(original);
    // Black would leave everything as it is with R2_XORPEN: the pen and text get a colour.
    CPen pen(PS_SOLID, 0, RGB(0, 128, 255));
    dc.SelectObject(&pen);
    dc.SetTextColor(RGB(255, 64, 0));
    dc.SetROP2(rop);
    c.draw(dc);
    // A deep copy, since the second pass goes on drawing into the same image. The check after it
    // keeps a shape that draws nothing from passing as perfectly restored.
    const QImage once = dc.Image().copy();
    EXPECT_GT(ChangedPixels(original, once), 0) << "drawing once changed nothing";
    c.draw(dc);
    EXPECT_EQ(ChangedPixels(original, dc.Image()), 0);
}

const XorCase kXorCases[] = {
    {"ThinLine",
     [](CDC& dc) {
         CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
         // The previous pen is put back before the local one is destroyed, and so the second pass
         // starts with the same selection as the first.
         CPen* old = dc.SelectObject(&pen);
         dc.MoveTo(5, 7);
         dc.LineTo(100, 61);
         dc.SelectObject(old);
     }},
    {"ThickLine",
     [](CDC& dc) {
         CPen pen(PS_SOLID, 7, RGB(200, 0, 0));
         CPen* old = dc.SelectObject(&pen);
         dc.MoveTo(10, 80);
         dc.LineTo(90, 12);
         dc.SelectObject(old);
     }},
    {"DottedLineOnGreyBackground",
     [](CDC& dc) {
         CPen pen(PS_DOT, 1, RGB(0, 0, 0));
         CPen* old = dc.SelectObject(&pen);
         // The background mode isn't set here, so it is the context's default that decides whether
         // the gaps are filled with this grey.
         dc.SetBkColor(RGB(128, 128, 128));
         dc.MoveTo(3, 3);
         dc.LineTo(110, 40);
         dc.SelectObject(old);
     }},
    {"Polyline",
     [](CDC& dc) {
         // The path comes back to (5, 5), and its last leg to (100, 80) crosses the side at x =
         // 60, so some pixels belong to more than one segment.
         const CPoint points[] = {{5, 5}, {60, 5}, {60, 60}, {5, 60}, {5, 5}, {100, 80}};
         dc.Polyline(points, 6);
     }},
    {"EllipseOutline",
     [](CDC& dc) {
         dc.SelectStockObject(NULL_BRUSH);
         dc.Ellipse(20, 20, 27, 27);
         dc.Ellipse(10, 10, 90, 60);
     }},
    {"FilledRectangleWithOutline",
     [](CDC& dc) {
         // With R2_XORPEN a black fill changes nothing, as x ^ 0 = x, so in that mode the small
         // square shows through its outline alone.
         dc.SelectStockObject(BLACK_BRUSH);
         dc.Rectangle(10, 10, 14, 14);
         CBrush brush(RGB(0, 255, 0));
         CBrush* old = dc.SelectObject(&brush);
         dc.Rectangle(30, 20, 70, 50);
         dc.SelectObject(old);
     }},
    {"HatchedPolygon",
     [](CDC& dc) {
         CBrush hatch(HS_DIAGCROSS, RGB(255, 0, 0));
         CBrush* old = dc.SelectObject(&hatch);
         // The edge from (40, 80) to (60, 5) crosses the first edge near (56, 20), so the outline
         // intersects itself.
         const CPoint points[] = {{10, 10}, {100, 30}, {40, 80}, {60, 5}};
         dc.Polygon(points, 4);
         dc.SelectObject(old);
     }},
    {"Arc",
     [](CDC& dc) { dc.Arc(10, 10, 80, 80, 80, 45, 10, 45); }},
    {"Text",
     [](CDC& dc) {
         CFont font = MakeFont(-20, 0);
         CFont* old = dc.SelectObject(&font);
         dc.SetBkMode(TRANSPARENT);
         dc.TextOut(5, 5, "P H W O");
         dc.SelectObject(old);
     }},
    {"TextOnOpaqueBackgroundRotated",
     [](CDC& dc) {
         CFont font = MakeFont(-16, 2700);
         CFont* old = dc.SelectObject(&font);
         dc.SetBkMode(OPAQUE);
         dc.SetBkColor(RGB(255, 255, 0));
         dc.TextOut(60, 5, "Headloss");
         dc.SelectObject(old);
     }},
    {"BlockWithSourceInvert",
     [](CDC& dc) {
         // The blit ignores the mix mode: a symbol copied with SRCINVERT.
         std::unique_ptr<CDC> memory = dc.CreateCompatibleDC();
         CBitmap symbol;
         // A failed assertion leaves just this lambda; the test then goes on and fails because
         // nothing was drawn.
         ASSERT_TRUE(symbol.CreateCompatibleBitmap(&dc, 18, 18));
         CBitmap* old = memory->SelectObject(&symbol);
         // Under SRCINVERT black leaves the target as it is and white inverts it, so the copy
         // affects the disc and not the square around it.
         memory->FillSolidRect(0, 0, 18, 18, RGB(0, 0, 0));
         memory->SelectStockObject(WHITE_BRUSH);
         memory->SelectStockObject(WHITE_PEN);
         memory->Ellipse(2, 2, 16, 16);
         dc.BitBlt(41, 31, 18, 18, memory.get(), 0, 0, SRCINVERT);
         // The bitmap is declared after the memory context and so is destroyed first; it must not
         // still be selected at that point.
         memory->SelectObject(old);
     }},
};

INSTANTIATE_TEST_SUITE_P(
    MixModes, DrawingTwiceTest,
    ::testing::Combine(::testing::ValuesIn(kXorCases), ::testing::Values(R2_NOTXORPEN, R2_XORPEN, R2_NOT)),
    [](const ::testing::TestParamInfo<DrawingTwiceTest::ParamType>& info) {
        // GoogleTest needs unique names made of letters, digits and underscores; shape and mode
        // together identify each combination.
        return std::string(std::get<0>(info.param).name) + "_" + Rop2Name(std::get<1>(info.param));
    });

TEST(QtImageDCTest, NotInvertsEveryPixelOfTheShapeWhateverTheColours)
{
    const QImage original = Background(40, 40);
    CQtImageDC dc(original);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 255, 0));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.SetROP2(R2_NOT);
    dc.Rectangle(10, 12, 20, 25);
    const QImage& image = dc.Image();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The right and bottom edges are left out: columns 10 to 19 and rows 12 to 24 change.
            // Outline and interior must not overlap, because a pixel inverted twice would return
            // to its original colour and fail here.
            const bool inside = x >= 10 && x < 20 && y >= 12 && y < 25;
            const QRgb expected = inside ? ~original.pixel(x, y) : original.pixel(x, y);
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, expected & 0xFFFFFF) << x << "," << y;
        }
}

// The plan's nodes and labels take quick paths past the painter (a node's outline mixed in from
// one rasterisation per size, a label's block mixed in word by word). They must put down exactly the
// pixels the painter's own raster operations put down, at every size, at the image's edges and in
// every mix mode that mixes.
TEST(QtImageDCTest, ThinEllipseOutlinesGiveThePaintersPixels)
{
    const QImage original = Background(90, 90);
    const struct {
        int rop;
        QPainter::CompositionMode mode;
    } kModes[] = {{R2_NOT, QPainter::RasterOp_NotDestination},
                  {R2_XORPEN, QPainter::RasterOp_SourceXorDestination},
                  {R2_NOTXORPEN, QPainter::RasterOp_NotSourceXorDestination},
                  {R2_MERGEPEN, QPainter::RasterOp_SourceOrDestination}};
    // At (10, 12) even the largest ellipse, 69 by 66, fits in the 90 by 90 image. The second
    // corner cuts shapes off at the left and top, the third at the right and bottom once they are
    // wide or high enough.
    const QPoint kCorners[] = {{10, 12}, {-4, -3}, {80, 70}};
    for (const auto& m : kModes)
        for (int width = 1; width <= 70; width += (width < 20 ? 1 : 7))
            for (int height : {1, 2, 7, 8, 13, 40, 66})
                for (const QPoint corner : kCorners) {
                    QImage expected = original;
                    {
                        // The painter lives in its own block so that it has finished with the
                        // image before the comparison.
                        QPainter painter(&expected);
                        painter.setCompositionMode(m.mode);
                        QPen pen(QColor(200, 30, 90));
                        // In Qt a width of 0 means a cosmetic pen, one pixel wide whatever the
                        // transformation.
                        pen.setWidth(0);
                        pen.setCapStyle(Qt::FlatCap);
                        pen.setJoinStyle(Qt::MiterJoin);
                        painter.setPen(pen);
                        painter.setBrush(Qt::NoBrush);
                        // A one-pixel outline in Qt covers one pixel more than the rectangle's
                        // size in each direction, whereas Ellipse leaves out its right and bottom
                        // edges. Taking 1 off makes both cover width by height pixels.
                        painter.drawEllipse(QRect(corner.x(), corner.y(), width - 1, height - 1));
                    }
                    CQtImageDC dc(original);
                    CPen pen(PS_SOLID, 1, RGB(200, 30, 90));
                    dc.SelectObject(&pen);
                    dc.SelectStockObject(NULL_BRUSH);
                    dc.SetROP2(m.rop);
                    dc.Ellipse(corner.x(), corner.y(), corner.x() + width, corner.y() + height);
                    EXPECT_EQ(ChangedPixels(dc.Image(), expected), 0)
                        << Rop2Name(m.rop) << " " << width << "x" << height << " at " << corner.x() << "," << corner.y();
                }
}

TEST(QtImageDCTest, ExclusiveOrBlocksGiveThePaintersPixels)
{
    const QImage original = Background(60, 50);
    QImage block(23, 11, QImage::Format_RGB32);
    // The largest indexes, 22 and 10, give 242 and 230, so red and green stay within a byte and
    // each pixel of the block has its own colour. A source offset that is off by one therefore
    // shows.
    for (int y = 0; y < block.height(); ++y)
        for (int x = 0; x < block.width(); ++x) block.setPixel(x, y, qRgb(x * 11, y * 23, (x * y) & 0xFF));
    // Inside, across each edge, and wholly outside the image.
    const QPoint kPlaces[] = {{5, 6}, {-7, 40}, {50, -5}, {45, 45}, {70, 10}};
    for (const QPoint place : kPlaces) {
        QImage expected = original;
        {
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.drawImage(place, block, QRect(2, 1, 20, 9));
        }
        CQtImageDC dc(original);
        std::unique_ptr<CDC> memory = dc.CreateCompatibleDC();
        CBitmap bitmap = BitmapFromImage(block);
        memory->SelectObject(&bitmap);
        // Takes the same 20 by 9 part, starting at (2, 1), as the painter above. Where the target
        // is clipped on the left or top, as at (-7, 40), the source start has to shift by the same
        // amount.
        dc.BitBlt(place.x(), place.y(), 20, 9, memory.get(), 2, 1, SRCINVERT);
        EXPECT_EQ(ChangedPixels(dc.Image(), expected), 0) << place.x() << "," << place.y();
    }
}

TEST(QtImageDCTest, LinesLeaveOutTheirLastPixel)
{
    CQtImageDC dc(20, 10);
    dc.MoveTo(2, 5);
    dc.LineTo(10, 5);
    // From x = 2 up to but not including 10 makes eight pixels, 2 to 9. The end point is left for
    // a following segment to draw, so that joined lines don't mix a shared pixel twice.
    EXPECT_EQ(Ink(dc.Image()), QRect(2, 5, 8, 1));
    dc.LineTo(10, 5); // nothing: no length
    EXPECT_EQ(Ink(dc.Image()), QRect(2, 5, 8, 1));
    EXPECT_EQ(dc.GetPixel(9, 5), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 5), RGB(255, 255, 255));
    // The image is 20 pixels wide, so column 20 is the first one outside it.
    EXPECT_EQ(dc.GetPixel(20, 5), CLR_INVALID);
}

TEST(QtImageDCTest, DottedLinesFillTheirGapsOnlyWithAnOpaqueBackground)
{
    struct Case {
        int bkMode;
        QRgb gap;
    };
    const Case cases[] = {{OPAQUE, qRgb(255, 255, 0)}, {TRANSPARENT, qRgb(128, 128, 128)}};
    for (const Case& c : cases) {
        QImage grey(30, 3, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        CQtImageDC dc(grey);
        CPen dotted(PS_DOT, 0, RGB(0, 0, 255));
        dc.SelectObject(&dotted);
        dc.SetBkMode(c.bkMode);
        dc.SetBkColor(RGB(255, 255, 0));
        dc.MoveTo(0, 1);
        dc.LineTo(30, 1);
        // Dividing by 3 numbers the runs of three pixels: 0 to 2 are blue, 3 to 5 a gap, 6 to 8
        // blue again. A gap shows the background colour in opaque mode and the untouched grey in
        // transparent mode.
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(dc.Image().pixel(x, 1) & 0xFFFFFF, ((x / 3) % 2 == 0 ? qRgb(0, 0, 255) : c.gap) & 0xFFFFFF)
                << "bk mode " << c.bkMode << ", x " << x;
    }
}

TEST(QtImageDCTest, LinesFarOffTheImageDrawOnlyTheirVisiblePart)
{
    CQtImageDC dc(20, 10);
    // The horizontal distance, 2,000,000,000, still fits in a 32-bit int, but products made with
    // it don't, so clipping arithmetic needs a wider type.
    dc.MoveTo(-1000000000, 5);
    dc.LineTo(1000000000, 5);
    EXPECT_EQ(Ink(dc.Image()), QRect(0, 5, 20, 1));
    dc.MoveTo(-2000000, -1000000);
    dc.LineTo(2000000, 1000000); // through (0, 0) with slope 1/2
    EXPECT_EQ(dc.GetPixel(4, 2), RGB(0, 0, 0));
    // At x = 19 the line lies at y = 9.5 and its pixel is expected in row 10, just below the
    // image; at x = 18 it lies exactly on row 9.
    EXPECT_EQ(dc.GetPixel(19, 9), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(18, 9), RGB(0, 0, 0));
}

TEST(QtImageDCTest, EscapementTurnsTheText)
{
    struct Case {
        const char* name;
        int escapement;
        unsigned align;
        bool below, right; // where the ink lies from the anchor
        bool tall;
    };
    // The alignment turns with the text. Downward text has the tops of its letters to the right,
    // so anchoring the baseline puts the ink right of the anchor, and anchoring the top puts it
    // left. Upward text has its tops to the left.
    const Case cases[] = {
        {"horizontal", 0, TA_LEFT | TA_TOP, true, true, false},
        {"downwardsOnBaseline", 2700, TA_LEFT | TA_BASELINE, true, true, true},
        {"downwardsFromTop", 2700, TA_LEFT | TA_TOP, true, false, true},
        {"upwardsOnBaseline", 900, TA_LEFT | TA_BASELINE, false, false, true},
    };
    const QPoint anchor(100, 100);
    for (const Case& c : cases) {
        CQtImageDC dc(200, 200);
        CFont font = MakeFont(-20, c.escapement);
        dc.SelectObject(&font);
        dc.SetTextAlign(c.align);
        // None of these letters goes below the baseline, so the ink stays on one side of it; the
        // checks allow one pixel for rounding and for curves that overshoot.
        dc.TextOut(anchor.x(), anchor.y(), "Cover");
        const QRect ink = Ink(dc.Image());
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_EQ(ink.height() > ink.width(), c.tall) << c.name;
        if (c.below)
            EXPECT_GE(ink.top(), anchor.y() - 1) << c.name;
        else
            EXPECT_LE(ink.bottom(), anchor.y() + 1) << c.name;
        if (c.right)
            EXPECT_GE(ink.left(), anchor.x() - 1) << c.name;
        else
            EXPECT_LE(ink.right(), anchor.x() + 1) << c.name;
    }
}

TEST(QtImageDCTest, AnisotropicMappingPutsPointsWhereExpected)
{
    // A graph area of 655 × 675 pixels showing 1310 × 1350 units, y up, the origin at 250/1310 of
    // the width and 1100/1350 of the height.
    CQtImageDC dc(655, 675);
    // The mode comes before the extents, because GDI ignores extents set in a fixed mapping such
    // as the default one.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1310, 1350);
    dc.SetViewportExt(655, -675);
    // Multiplying before dividing keeps the integers exact: 125 and 550. A logical point then
    // lands at (125 + x / 2, 550 - y / 2), so (1000, 1000) becomes pixel (625, 50).
    dc.SetViewportOrg(655 * 250 / 1310, 675 * 1100 / 1350);
    dc.SetPixel(1000, 1000, RGB(255, 0, 0));
    EXPECT_EQ(dc.Image().pixel(125 + 500, 550 - 500) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dc.GetPixel(1000, 1000), RGB(255, 0, 0));

    // A frame from (0, 0) to (1000, 1000) ends up between those pixels.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(0, 0, 1000, 1000);
    // The red pixel from above sits one column right of the frame and would widen the ink box, so
    // it is painted white in a copy. The frame itself covers columns 125 to 624 and rows 50 to
    // 549.
    QImage image = dc.Image();
    image.setPixel(625, 50, qRgb(255, 255, 255));
    EXPECT_EQ(Ink(image), QRect(QPoint(125, 50), QPoint(624, 549)));

    // Text heights are logical too: 80 units are 40 pixels here.
    CFont font = MakeFont(-80, 0);
    dc.SelectObject(&font);
    const CSize extent = dc.GetTextExtent("Flow (l/s)");
    // The extent comes back in logical units, so 80 to 100 here means 40 to 50 pixels.
    EXPECT_GE(extent.cy, 80);
    EXPECT_LE(extent.cy, 100);
    EXPECT_EQ(dc.DeviceFont(true).pixelSize(), 40);
}

TEST(QtImageDCTest, TextExtentAddsUpAndFollowsTheFont)
{
    CQtImageDC dc(10, 10);
    CFont small = MakeFont(-12, 0), large = MakeFont(-24, 0);
    dc.SelectObject(&small);
    // Widths are rounded to whole units, hence the small tolerances when the parts are added up
    // and when the doubled font is compared.
    const CSize a = dc.GetTextExtent("Pit "), b = dc.GetTextExtent("P12"), ab = dc.GetTextExtent("Pit P12");
    EXPECT_NEAR(ab.cx, a.cx + b.cx, 1);
    EXPECT_GE(ab.cy, 12);
    dc.SelectObject(&large);
    const CSize big = dc.GetTextExtent("Pit P12");
    EXPECT_NEAR(big.cx, 2 * ab.cx, 3);
    EXPECT_GT(big.cy, ab.cy);
}

TEST(QtImageDCTest, MemoryContextDrawsIntoTheSelectedBitmap)
{
    CQtImageDC screen(50, 50);
    std::unique_ptr<CDC> memory = screen.CreateCompatibleDC();
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 10, 6));
    CBitmap* old = memory->SelectObject(&bitmap);
    CRect box;
    // The clip box shows that a memory context takes its drawing area from the selected bitmap.
    memory->GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 0, 10, 6));
    memory->FillSolidRect(0, 0, 10, 6, RGB(0, 0, 255));
    memory->SetPixel(9, 5, RGB(255, 0, 0));
    memory->SelectObject(old);
    ASSERT_NE(ImageOfBitmap(bitmap), nullptr);
    const std::vector<COLORREF> pixels = bitmap.GetData()->GetPixels();
    ASSERT_EQ(pixels.size(), 60u);
    EXPECT_EQ(pixels[0], RGB(0, 0, 255));
    // Pixels are stored row by row from the top, ten to a row, so (9, 5) is at 5 * 10 + 9 = 59.
    EXPECT_EQ(pixels[59], RGB(255, 0, 0));

    memory->SelectObject(&bitmap);
    // Each source pixel becomes a block of 2 by 2, so the red one at (9, 5) covers up to (19, 11),
    // and (20, 12) is the first point beyond the copy.
    screen.StretchBlt(0, 0, 20, 12, memory.get(), 0, 0, 10, 6, SRCCOPY);
    EXPECT_EQ(screen.GetPixel(19, 11), RGB(255, 0, 0));
    EXPECT_EQ(screen.GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(20, 12), RGB(255, 255, 255));
}

int CountPdfPages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    // Counts page objects by their type entry in the raw bytes. The page tree's own "/Type /Pages"
    // entry begins with the same text and has to be left out.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// A small drawing with most of what the device context does: frame and grid in a y-up mapping,
// turned and centred text, dotted and thick lines, hatching, an arc, and a label copied from a
// memory bitmap with exclusive-or.
void DrawSample(CDC& dc, int width, int height)
{
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    // Saved so that RestoreDC(-1) can bring back the plain pixel mapping, in which the arc, the
    // label and the small square after it are placed.
    dc.SaveDC();
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1310, 1350);
    dc.SetViewportExt(width, -height);
    dc.SetViewportOrg(width * 250 / 1310, height * 1100 / 1350);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(0, 0, 1000, 1000);
    CPen grid(PS_SOLID, 1, RGB(190, 190, 190));
    CPen* oldPen = dc.SelectObject(&grid);
    for (int t = 200; t < 1000; t += 200) {
        dc.MoveTo(t, 0);
        dc.LineTo(t, 1000);
        dc.MoveTo(0, t);
        dc.LineTo(1000, t);
    }
    CPen series(PS_SOLID, 8, RGB(0, 0, 255));
    dc.SelectObject(&series);
    const CPoint curve[] = {{0, 0}, {200, 350}, {400, 600}, {600, 750}, {800, 840}, {1000, 880}};
    dc.Polyline(curve, 6);
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    dc.SelectObject(&dotted);
    dc.MoveTo(0, 500);
    dc.LineTo(1000, 500);
    CFont title = MakeFont(-80, 0, "Arial", FW_BOLD);
    CFont turned = MakeFont(-80, 900, "Arial", FW_BOLD);
    CFont* oldFont = dc.SelectObject(&title);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc.TextOut(500, -150, "Flow (l/s)");
    dc.SelectObject(&turned);
    dc.TextOut(-150, 500, "Headloss (m)");
    CBrush hatch(HS_BDIAGONAL, RGB(255, 0, 0));
    CBrush* oldBrush = dc.SelectObject(&hatch);
    dc.SelectObject(&grid);
    dc.Rectangle(650, 100, 900, 300);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.RestoreDC(-1);

    dc.Arc(20, 20, 60, 60, 60, 40, 20, 40);
    CFont label = MakeFont(-12, 0, "MS Sans Serif");
    std::unique_ptr<CDC> memory = dc.CreateCompatibleDC();
    memory->SelectObject(&label);
    // The text is measured before a bitmap is selected, because its size decides how large the
    // bitmap has to be.
    const CSize size = memory->GetTextExtent("Pit 12");
    CBitmap bitmap;
    if (bitmap.CreateCompatibleBitmap(&dc, size.cx, size.cy)) {
        CBitmap* old = memory->SelectObject(&bitmap);
        memory->FillSolidRect(0, 0, size.cx, size.cy, RGB(0, 0, 0));
        // The label shows this colour exclusive-ored with what lies below it: over white, 60 DF 0F
        // becomes 9F 20 F0. The black around the letters leaves the drawing as it is.
        memory->SetTextColor(RGB(0x60, 0xDF, 0x0F));
        memory->SetBkMode(TRANSPARENT);
        memory->TextOut(0, 0, "Pit 12");
        dc.BitBlt(70, 30, size.cx, size.cy, memory.get(), 0, 0, SRCINVERT);
        memory->SelectObject(old);
    }
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(10, 10, 14, 14);
}

TEST(QtImageDCTest, SampleDrawingIsSavedForAPersonToLookAt)
{
    CQtImageDC dc(400, 300);
    DrawSample(dc, 400, 300);
    const std::string path = TestOutputDir() + "/dc-sample.png";
    ASSERT_TRUE(dc.Image().save(QString::fromStdString(path)));
    // The frame alone is 1000 / 1310 of the 400 pixels wide, about 305, so a missing frame would
    // be noticed.
    EXPECT_GT(Ink(dc.Image()).width(), 300);
}

TEST(QtPrinterDCTest, WritesAPdfPageByPage)
{
    const std::string path = TestOutputDir() + "/printer-dc.pdf";
    // An older file is removed first, so that the file found at the end must come from this run.
    std::filesystem::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageOrientation(QPageLayout::Landscape);
    {
        // The context ends with this block, before the file is looked at. Within it the calls keep
        // the GDI order: the document is started, each page is started and ended, and then the
        // document is ended.
        CQtPrinterDC dc(printer);
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 1200);
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        EXPECT_NE(dc.GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB, 0);
        const int width = dc.GetDeviceCaps(HORZRES), height = dc.GetDeviceCaps(VERTRES);
        EXPECT_GT(width, height);
        ASSERT_GT(dc.StartDoc("PLUVIX"), 0);
        ASSERT_GT(dc.StartPage(), 0);
        DrawSample(dc, width, height);
        // An exclusive-or line prints as a plain line.
        dc.SetROP2(R2_NOTXORPEN);
        dc.MoveTo(0, height / 2);
        dc.LineTo(width, height / 2);
        ASSERT_GT(dc.EndPage(), 0);
        ASSERT_GT(dc.StartPage(), 0);
        dc.TextOut(100, 100, "Second page");
        ASSERT_GT(dc.EndPage(), 0);
        ASSERT_GT(dc.EndDoc(), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(CountPdfPages(path), 2);
}

} // namespace
