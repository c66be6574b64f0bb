// The background drawing: the shapes' records and the list's place in the project file, drawing,
// zoom, visibility, map conversion, move and rotate, DXF lines, and the clearing of the network.

#include "../model/RecordBytes.h"

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests share the global list g_BackgroundShapes, so the fixture empties it before and after
// each test. StoreList and LoadList push that list through SerializeBackgroundShapes with an
// archive held in memory: a test fills the list, takes its bytes, empties the list and reads the
// bytes back.
class BkgShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // A shape left in the global list would change the counts and the stored bytes that the
        // tests compare.
        DeleteBackgroundShapes();
    }
    void TearDown() override
    {
        DeleteBackgroundShapes();
        // The version tests overwrite this global, which decides the record layout that a load
        // expects. With an old version left in it, a later test would read texts with one
        // alignment integer instead of two.
        g_FileVersion = "2020.05";
    }

    // The list's bytes as the project file stores them.
    static Bytes StoreList()
    {
        CArchive ar(CArchive::store);
        SerializeBackgroundShapes(ar);
        return ar.GetBytes();
    }
    // The list must be emptied first if a test wants to see only the shapes from the bytes. The
    // file name given here comes back in the archive's exceptions, where the test of damaged lists
    // looks for it.
    static void LoadList(const Bytes& bytes)
    {
        CArchive ar(bytes, "test.pvx");
        SerializeBackgroundShapes(ar);
    }

    CScriptedServices services;
    // Declared after services because its initialiser uses it; members are built in the order of
    // declaration and destroyed in reverse, so the scripted services outlive their use.
    ScopedServices useServices{services.Services()};
};

// The start of an object list of one object of a class seen for the first time.
RecordBytes ListOfOne(const std::string& className)
{
    RecordBytes bytes;
    // A 16-bit count of 1, then the tag 0xFFFF for a new class, a schema number of 0 and the
    // length of the name. The name follows without a terminating zero, so CBkgLine takes a length
    // of 8 and eight bytes. The caller appends the object's own record.
    bytes.Raw16(1).Raw16(0xFFFF).Raw16(0).Raw16(static_cast<std::uint16_t>(className.size()));
    for (char c : className) bytes.Append({static_cast<std::uint8_t>(c)});
    return bytes;
}

// The coordinates are one flat run of x, y, x, y. An odd number is accepted here, and the map
// conversion test uses that to leave a lone value at the end.
std::unique_ptr<CBkgPolyLine> PolyLine(std::initializer_list<double> coordinates)
{
    auto shape = std::make_unique<CBkgPolyLine>();
    shape->m_Coordinates = coordinates;
    return shape;
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(BkgShapeTest, EveryKindWritesItsRecordAfterItsClassTag)
{
    struct Case {
        const char* name;
        std::function<CBkgShape*()> make;
        RecordBytes record;
    };
    // The expected records are spelled out by hand, because a round trip alone would not notice a
    // writer and a reader that agree on a wrong layout. The poly-line's count is of coordinates,
    // so two vertices give 4. The text's justification codes 1 and 1 are stored as the alignments
    // 6 and 8.
    const std::vector<Case> cases = {
        {"CBkgLine", [] { return new CBkgLine(1.5, 2.5, 3.5, 4.5, 0.25f); },
         RecordBytes().Double(1.5).Double(2.5).Double(3.5).Double(4.5).Float(0.25f)},
        {"CBkgArc", [] { return new CBkgArc(1, 2, 3, 4, 5, 6, 7, 8, 0.5f); },
         // start x, end x, start y, end y, left, right, first y, second y, width
         RecordBytes().Double(5).Double(6).Double(7).Double(8).Double(1).Double(2).Double(3).Double(4).Float(0.5f)},
        {"CBkgPolyLine",
         [] {
             auto* p = new CBkgPolyLine();
             p->AddVertex(10, 20);
             p->AddVertex(30, 40);
             p->m_LineWidth = 9.0f;   // not stored
             return p;
         },
         RecordBytes().Int(4).Double(10).Double(20).Double(30).Double(40)},
        {"CBkgText", [] { return new CBkgText("Main St", 11, 12, 13, 1, 1, 0.0); },
         RecordBytes().Text("Main St").Double(11).Double(12).Double(13).Double(0).Int(6).Int(8)},
    };
    // The list is emptied twice in a round: before the shape is added, so that the count of 1 in
    // the expected bytes holds, and again before reading, so that the shape found afterwards can
    // only have come from the bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteBackgroundShapes();
        g_BackgroundShapes.AddTail(c.make());
        const Bytes expected = ListOfOne(c.name).Append(c.record.Get()).Get();
        const Bytes written = StoreList();
        EXPECT_EQ(written, expected);

        // Read back into an empty list and written again: the same bytes.
        DeleteBackgroundShapes();
        LoadList(written);
        ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
        EXPECT_STREQ(g_BackgroundShapes.GetHead()->GetRuntimeClass()->m_lpszClassName, c.name);
        // A constructed shape starts with this flag at 1. Reading must clear it, since stored
        // coordinates are in drawing units and a second conversion would displace them.
        EXPECT_EQ(g_BackgroundShapes.GetHead()->m_NeedsConversion, 0);
        EXPECT_EQ(StoreList(), written);
    }
}

// A class already met in the archive is referred to by its index instead of by name. With a text
// between two lines, the reader has to go back to the first class after meeting another, and the
// order of the list, which is the drawing order, must survive.
TEST_F(BkgShapeTest, MixedListKeepsDrawingOrderAndClassTags)
{
    g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 1, 1, 0));
    g_BackgroundShapes.AddTail(new CBkgText("A", 1, 2, 3, 0, 0, 0));
    g_BackgroundShapes.AddTail(new CBkgLine(5, 5, 6, 6, 0));
    const Bytes written = StoreList();
    DeleteBackgroundShapes();
    LoadList(written);
    ASSERT_EQ(g_BackgroundShapes.GetCount(), 3);
    std::vector<std::string> names;
    for (CBkgShape* shape : g_BackgroundShapes) names.push_back(shape->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(names, (std::vector<std::string>{"CBkgLine", "CBkgText", "CBkgLine"}));
    EXPECT_DOUBLE_EQ(static_cast<CBkgLine*>(g_BackgroundShapes.GetTail())->m_X1, 5.0);
    EXPECT_EQ(StoreList(), written);
}

// The version limit is exclusive: 2009.06 itself still has the old tail of one integer, which is
// read and dropped so that both alignments stay 0. At 2009.061 the tail is two integers, and 2 and
// 24 are taken as they stand.
TEST_F(BkgShapeTest, TextAlignmentsAreReadOnlyAfterVersion2009_06)
{
    struct Case {
        const char* version;
        RecordBytes tail;   // what follows the four doubles
        int horizontal;
        int vertical;
    };
    const std::vector<Case> cases = {
        {"2009.06", RecordBytes().Int(22), 0, 0},          // one int, meaningless
        {"2009.05", RecordBytes().Int(-1), 0, 0},
        {"2009.061", RecordBytes().Int(2).Int(24), 2, 24},
        {"2020.05", RecordBytes().Int(6).Int(8), 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_FileVersion = c.version;
        DeleteBackgroundShapes();
        const Bytes bytes = ListOfOne("CBkgText")
                                .Text("Lot 4")
                                .Double(100)
                                .Double(200)
                                .Double(2.5)
                                .Double(45)
                                .Append(c.tail.Get())
                                .Get();
        CArchive ar(bytes, "old.pvx");
        SerializeBackgroundShapes(ar);
        // An empty buffer shows that the right number of integers was taken. Reading just one from
        // the newer layout would leave four bytes behind, and in a project file whatever follows
        // would then be read from the wrong place.
        EXPECT_TRUE(ar.IsBufferEmpty());
        ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
        const auto* text = static_cast<CBkgText*>(g_BackgroundShapes.GetHead());
        EXPECT_EQ(text->m_Text, "Lot 4");
        EXPECT_DOUBLE_EQ(text->m_Angle, 45.0);
        EXPECT_EQ(text->m_HorizontalAlign, c.horizontal);
        EXPECT_EQ(text->m_VerticalAlign, c.vertical);
        EXPECT_EQ(text->m_Visible, 1);
        EXPECT_EQ(text->m_NeedsConversion, 0);
    }
}

// Version 1.3 is the last one without a background list. For it nothing may be consumed, so the
// position stays at 0 even though the bytes hold a valid list; 1.31 reads the same bytes.
TEST_F(BkgShapeTest, ListIsReadOnlyAfterVersion1_3)
{
    g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 1, 1, 0));
    const Bytes written = StoreList();
    DeleteBackgroundShapes();

    g_FileVersion = "1.3";
    CArchive old(written, "old.pvx");
    SerializeBackgroundShapes(old);
    EXPECT_TRUE(g_BackgroundShapes.IsEmpty());
    EXPECT_EQ(old.GetPosition(), 0u);

    g_FileVersion = "1.31";
    LoadList(written);
    EXPECT_EQ(g_BackgroundShapes.GetCount(), 1);
}

TEST_F(BkgShapeTest, MoreThanTenThousandShapesSwitchTheBackgroundOff)
{
    // The two counts stand on either side of the limit: exactly kManyBackgroundShapes leaves the
    // background on, and one more switches it off with a message.
    for (int count : {kManyBackgroundShapes, kManyBackgroundShapes + 1}) {
        SCOPED_TRACE(count);
        DeleteBackgroundShapes();
        for (int i = 0; i < count; ++i) g_BackgroundShapes.AddTail(new CBkgLine(i, 0, i, 1, 0));
        const Bytes written = StoreList();
        DeleteBackgroundShapes();
        // The message record and g_ShowBackground carry over from one round to the next, so both
        // are reset before the load whose effect is measured.
        services.Messages().Clear();
        g_ShowBackground = 1;
        LoadList(written);
        EXPECT_EQ(g_BackgroundShapes.GetCount(), count);   // loaded whole either way
        const bool many = count > kManyBackgroundShapes;
        EXPECT_EQ(g_ShowBackground, many ? 0 : 1);
        EXPECT_EQ(services.Messages().CountOf(kBackgroundSwitchedOffMessage), many ? 1 : 0);
        // CountOf checks the wording and Count checks that no other message came with it.
        EXPECT_EQ(services.Messages().Count(), many ? 1 : 0);
    }
    EXPECT_EQ(std::string(kBackgroundSwitchedOffMessage),
              "The background is switched off by default to speed up redrawing.  To see it toggle the Background "
              "item under the View menu");
}

// A failed load must throw with the right cause and leave the global list untouched. That needs
// the shapes to be read aside and handed over only when the whole list has been read, since some
// of these cases fail after a good first shape.
TEST_F(BkgShapeTest, DamagedListsAreClearErrorsAndLeaveTheListAsItWas)
{
    // One complete CBkgLine record, four doubles and a float, used where the fault lies somewhere
    // other than in the record.
    const Bytes line = RecordBytes().Double(1).Double(2).Double(3).Double(4).Float(0).Get();
    using Cause = CArchiveException::Cause;
    struct Case {
        const char* what;
        Bytes bytes;
        Cause cause;
    };
    // The causes differ by kind of damage. A count that is merely too large for the data ends as
    // endOfFile, both for the list and for a poly-line, while a negative poly-line count is
    // refused as generic. In the first case the 16-bit count 0xFFFF announces a 32-bit count after
    // it.
    const std::vector<Case> cases = {
        // A count of a thousand million shapes in a file of a few bytes.
        {"huge count", RecordBytes().Raw16(0xFFFF).Int(1000000000).Raw16(0xFFFF).Get(), Cause::endOfFile},
        {"record ends early", ListOfOne("CBkgLine").Double(1).Double(2).Get(), Cause::endOfFile},
        {"unknown class", ListOfOne("CBkgSpline").Append(line).Get(), Cause::badClass},
        {"poly-line of a negative count", ListOfOne("CBkgPolyLine").Int(-2).Get(), Cause::generic},
        {"poly-line of a huge count", ListOfOne("CBkgPolyLine").Int(0x7FFFFFFF).Double(1).Get(), Cause::endOfFile},
        // The second entry refers back to the first shape (object index 2): one shape twice.
        {"shape listed twice",
         [&] {
             RecordBytes b;
             // A count of 2, a new class tag, schema 0 and a name of 8 letters. The class takes
             // index 1 and the first shape index 2, which is why the closing 2 names that shape
             // again. Accepting it would put one pointer in the list twice, and clearing the list
             // would delete it twice.
             b.Raw16(2).Raw16(0xFFFF).Raw16(0).Raw16(8);
             for (char c : std::string("CBkgLine")) b.Append({static_cast<std::uint8_t>(c)});
             b.Append(line).Raw16(2);
             return b.Get();
         }(),
         Cause::badIndex},
        // A second shape that ends early: the first, already read, must not leak or stay.
        {"second shape ends early",
         [&] {
             RecordBytes b;
             b.Raw16(2).Raw16(0xFFFF).Raw16(0).Raw16(8);
             for (char c : std::string("CBkgLine")) b.Append({static_cast<std::uint8_t>(c)});
             // 0x8001 is the class bit 0x8000 with class index 1, so the second entry is another
             // CBkgLine without its name repeated. One double follows where the record needs four
             // and a float.
             b.Append(line).Raw16(0x8001).Double(1);
             return b.Get();
         }(),
         Cause::endOfFile},
    };
    // The same shape stays in the list through all the cases, so a load that damaged the list in
    // one round would also show in the next.
    auto* kept = new CBkgLine(7, 7, 8, 8, 0);
    g_BackgroundShapes.AddTail(kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            LoadList(c.bytes);
            // Reached only when the load did not throw. The failure is recorded without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << e.GetDetail();
            EXPECT_EQ(e.GetFileName(), "test.pvx");
        }
        ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
        // Comparing the pointer, not the values, shows that the old shape itself is still there
        // rather than an equal one put in its place.
        EXPECT_EQ(g_BackgroundShapes.GetHead(), kept);
    }
}

// Five values make two vertices, (0, 0) and (10, 0), with 99 left over. The lone value is kept for
// storing but must not be used as an x without a y.
TEST_F(BkgShapeTest, OddPolyLineRecordKeepsItsLoneCoordinateOutOfEveryVertex)
{
    const Bytes bytes = ListOfOne("CBkgPolyLine").Int(5).Double(0).Double(0).Double(10).Double(0).Double(99).Get();
    LoadList(bytes);
    auto* poly = static_cast<CBkgPolyLine*>(g_BackgroundShapes.GetHead());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->m_Coordinates.size(), 5u);
    EXPECT_EQ(poly->GetVertexCount(), 2);
    EXPECT_EQ(StoreList(), bytes);   // the lone value is written back as it came
    // The two whole vertices move to (1, 1) and (11, 1), and the single segment drawn below shows
    // it. The fifth value must still be 99, not 100.
    poly->MoveBy(1, 1);
    EXPECT_DOUBLE_EQ(poly->m_Coordinates[4], 99.0);
    CRecordingDC dc;
    poly->Draw(&dc);
    EXPECT_EQ(dc.Lines(), (std::vector<std::string>{"LineTo 1,1 -> 11,1 pen=solid,1,#C0C0C0 rop=R2_COPYPEN"}));
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(BkgShapeTest, ConstructorsStartInMapUnitsAndVisible)
{
    // Built by a lambda because unique_ptr can't be copied, and the elements of a braced list
    // would have to be. The order matters below, where the shapes are picked by index: 0 is a
    // line, 2 a poly-line and 3 a text.
    const std::vector<std::unique_ptr<CBkgShape>> shapes = [] {
        std::vector<std::unique_ptr<CBkgShape>> v;
        v.push_back(std::make_unique<CBkgLine>());
        v.push_back(std::make_unique<CBkgArc>());
        v.push_back(std::make_unique<CBkgPolyLine>());
        v.push_back(std::make_unique<CBkgText>());
        v.push_back(std::make_unique<CBkgLine>(0, 0, 1, 1, 0));
        return v;
    }();
    for (const auto& shape : shapes) {
        // New shapes are taken to be in map units, so ConvertFromMapCoordinates acts on them until
        // a reader clears the flag.
        EXPECT_EQ(shape->m_NeedsConversion, 1);
        EXPECT_EQ(shape->m_Visible, 1);
    }
    EXPECT_EQ(static_cast<CBkgLine&>(*shapes[0]).m_LineWidth, 0.0f);
    EXPECT_EQ(static_cast<CBkgText&>(*shapes[3]).m_Text, "");
    EXPECT_EQ(static_cast<CBkgPolyLine&>(*shapes[2]).GetVertexCount(), 0);
}

// DXF codes become Windows text alignment values: horizontal 0, 1, 2 give left 0, centre 6, right
// 2, and vertical 1 and 3 give bottom 8 and top 0. The other codes tried here, such as horizontal
// 4 or vertical 2 and -1, fall back to left and to the baseline, 24.
TEST_F(BkgShapeTest, TextTakesDxfJustificationsAndDegrees)
{
    struct Case {
        int horizontalCode;
        int verticalCode;
        int horizontal;
        int vertical;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 24}, {1, 1, 6, 8}, {2, 3, 2, 0}, {3, 2, 0, 24}, {4, 4, 0, 24}, {5, -1, 0, 24},
    };
    for (const Case& c : cases) {
        const CBkgText text("T", 0, 0, 1, c.horizontalCode, c.verticalCode, 0.0);
        EXPECT_EQ(text.m_HorizontalAlign, c.horizontal) << c.horizontalCode;
        EXPECT_EQ(text.m_VerticalAlign, c.vertical) << c.verticalCode;
    }
    // Degrees from radians with 3.14159 for pi, not a more exact value.
    const CBkgText turned("T", 0, 0, 1, 0, 0, 3.14159 / 2.0);
    EXPECT_DOUBLE_EQ(turned.m_Angle, 90.0);
    const CBkgText exact("T", 0, 0, 1, 0, 0, M_PI);
    EXPECT_DOUBLE_EQ(exact.m_Angle, M_PI * 180.0 / 3.14159);
    // With the shorter pi as divisor, a true half turn comes out at about 180.00015 degrees.
    // Putting in a more exact value would change this result and fail the test.
    EXPECT_GT(exact.m_Angle, 180.0);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(BkgShapeTest, ShapesDrawInTheBackgroundColour)
{
    g_BackgroundColour = RGB(0x12, 0x34, 0x56);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CBkgShape>()> make;
        std::vector<std::string> lines;
    };
    // Lines and poly-lines round their points, so 1.5 becomes 2 and 10.6 becomes 11, while arcs
    // and texts cut the fraction off, so 20.7 becomes 20 and 5.9 becomes 5. Pen widths are cut
    // too, 3.9 to 3, and a width of 0 draws with 1. An arc whose differing ends fall on one device
    // point is skipped, because Windows would draw it as a whole ellipse; equal ends mean a real
    // circle and are drawn.
    const std::vector<Case> cases = {
        {"line rounds to the nearest unit", [] { return std::make_unique<CBkgLine>(1.4, 1.5, 10.6, -0.2, 0.0f); },
         {"LineTo 1,2 -> 11,0 pen=solid,1,#123456 rop=R2_COPYPEN"}},
        {"wide line", [] { return std::make_unique<CBkgLine>(0, 0, 5, 5, 3.9f); },
         {"LineTo 0,0 -> 5,5 pen=solid,3,#123456 rop=R2_COPYPEN"}},
        {"poly-line",
         [] {
             auto p = std::make_unique<CBkgPolyLine>();
             p->AddVertex(0.5, 0.4);
             p->AddVertex(10, 0);
             p->AddVertex(10, 10.5);
             return p;
         },
         {"LineTo 1,0 -> 10,0 pen=solid,1,#123456 rop=R2_COPYPEN",
          "LineTo 10,0 -> 10,11 pen=solid,1,#123456 rop=R2_COPYPEN"}},
        {"empty poly-line", [] { return std::make_unique<CBkgPolyLine>(); }, {}},
        {"circle: start equals end",
         [] { return std::make_unique<CBkgArc>(90, 110, 40, 60, 110, 110, 50, 50, 0.0f); },
         {"Arc 90,40,110,60 start=110,50 end=110,50 ccw pen=solid,1,#123456 rop=R2_COPYPEN"}},
        {"arc truncates every value",
         [] { return std::make_unique<CBkgArc>(0.9, 20.9, 0.9, 20.9, 20.7, 0.2, 10.9, 10.1, 2.0f); },
         {"Arc 0,0,20,20 start=20,10 end=0,10 ccw pen=solid,2,#123456 rop=R2_COPYPEN"}},
        {"short arc whose ends meet on one device point",
         [] { return std::make_unique<CBkgArc>(90, 110, 40, 60, 100.2, 100.6, 50.7, 50.9, 0.0f); }, {}},
        {"text below two units", [] { return std::make_unique<CBkgText>("Small", 5, 5, 1.8, 0, 0, 0.0); }, {}},
        {"text of two units",
         [] {
             auto t = std::make_unique<CBkgText>("Kerb", 5.9, 6.9, 2.0, 1, 1, 0.0);
             // Set directly because the constructor takes radians and its short pi would make the
             // degrees inexact. The font counts in tenths of a degree, hence 900 in the expected
             // line.
             t->m_Angle = 90.0;
             return t;
         },
         {"TextOut 5,6 \"Kerb\" font=\"\",-2,w0,esc900 align=TA_CENTER|TA_BOTTOM colour=#123456 bk=transparent "
          "rop=R2_COPYPEN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingDC dc;
        // A pen, a font and a text colour unlike those the shapes use are selected first, so that
        // a shape which fails to put one of them back is noticed after Draw.
        CPen ownPen(PS_DOT, 1, RGB(1, 2, 3));
        CFont ownFont;
        ownFont.CreatePointFont(100, "Arial");
        dc.SelectObject(&ownPen);
        dc.SelectObject(&ownFont);
        dc.SetTextColor(RGB(9, 9, 9));
        c.make()->Draw(&dc);
        EXPECT_EQ(dc.Lines(), c.lines);
        // The pen, the font and the text colour are put back.
        EXPECT_EQ(dc.GetCurrentPen(), &ownPen);
        EXPECT_EQ(dc.GetCurrentFont(), &ownFont);
        EXPECT_EQ(dc.GetTextColor(), RGB(9, 9, 9));
    }
}

// The negative height selects the font by character height instead of cell height, and the
// fraction is cut: 12.7 gives -12. The angle goes to tenths of a degree and is cut towards zero,
// so -30.55 becomes -305.5 and then -305.
TEST_F(BkgShapeTest, TextFontSelectsByCharacterHeightInDraftQuality)
{
    CBkgText text("Rd", 0, 0, 12.7, 2, 3, 0.0);
    text.m_Angle = -30.55;
    // Watch the font the text selects.
    LOGFONT seen;
    // The font has to be copied at the moment the text is put out, because Draw selects the
    // previous font again before it returns. The call is passed on to the base so that recording
    // goes on as usual.
    struct Watch : CRecordingDC {
        LOGFONT* out;
        void DoTextOut(CPoint point, const std::string& t) override
        {
            *out = Font();
            CRecordingDC::DoTextOut(point, t);
        }
    } watch;
    watch.out = &seen;
    text.Draw(&watch);
    EXPECT_EQ(seen.lfHeight, -12);
    EXPECT_EQ(seen.lfWidth, 0);
    EXPECT_EQ(seen.lfEscapement, -305);
    EXPECT_EQ(seen.lfOrientation, -305);
    EXPECT_EQ(seen.lfWeight, 0);
    EXPECT_EQ(seen.lfCharSet, 0);
    EXPECT_EQ(seen.lfQuality, DRAFT_QUALITY);
    EXPECT_EQ(seen.lfFaceName, "");
    EXPECT_EQ(watch.GetTextAlign(), TA_RIGHT | TA_TOP);
}

// In C++ the conversion of a double outside the range of int is undefined, so values must be
// limited before the cast. Here 1e300 and -1e300 end at the largest and smallest int, a NaN
// becomes 0, and the pen width is limited in the same way.
TEST_F(BkgShapeTest, HugeCoordinatesDrawAtTheEndsOfTheDeviceRange)
{
    CRecordingDC dc;
    CBkgLine line(1e300, -1e300, std::nan(""), 0, 1e30f);
    line.Draw(&dc);
    ASSERT_EQ(dc.Lines().size(), 1u);
    EXPECT_EQ(dc.Lines()[0], "LineTo 2147483647,-2147483648 -> 0,0 pen=solid,2147483647,#C0C0C0 rop=R2_COPYPEN");
}

// ---------------------------------------------------------------------------------------------
// Zoom, visibility, map conversion, moves

TEST_F(BkgShapeTest, ZoomScalesWidthsOfLinesAndArcsAndHeightsOfTexts)
{
    // The width is kept as a fraction, 3 × 1.2 = 3.6, and cut to 3 only when drawn. This way
    // repeated zooming does not lose the part below one unit.
    CBkgLine line(1, 2, 3, 4, 3.0f);
    line.ScaleBy(1.2);
    EXPECT_FLOAT_EQ(line.m_LineWidth, 3.6f);
    EXPECT_DOUBLE_EQ(line.m_X2, 3.6);
    EXPECT_DOUBLE_EQ(line.m_Y2, 4.8);
    CRecordingDC dc;
    line.Draw(&dc);
    EXPECT_EQ(dc.Lines()[0], "LineTo 1,2 -> 4,5 pen=solid,3,#C0C0C0 rop=R2_COPYPEN");

    CBkgText text("T", 10, 20, 10, 0, 0, 0.5);
    text.ScaleBy(1.2);
    EXPECT_DOUBLE_EQ(text.m_Height, 12.0);
    EXPECT_DOUBLE_EQ(text.m_X, 12.0);
    EXPECT_DOUBLE_EQ(text.m_Y, 24.0);
    // Zoom changes the place and the height of a text but not its angle, which is still the 0.5
    // radians given to the constructor, turned into degrees.
    EXPECT_DOUBLE_EQ(text.m_Angle, 0.5 * 180.0 / 3.14159);

    auto poly = PolyLine({1, 2, 3, 4});
    poly->m_LineWidth = 3.0f;
    poly->ScaleBy(1.2);
    // Unlike lines and arcs, a poly-line does not scale its width, a value that its record does
    // not store either.
    EXPECT_EQ(poly->m_LineWidth, 3.0f);
    EXPECT_EQ(poly->m_Coordinates, (std::vector<double>{1 * 1.2, 2 * 1.2, 3 * 1.2, 4 * 1.2}));

    CBkgArc arc(1, 2, 3, 4, 5, 6, 7, 8, 2.0f);
    arc.ScaleBy(2.0);
    EXPECT_EQ(arc.m_LineWidth, 4.0f);
    EXPECT_EQ(std::vector<double>({arc.m_LeftX, arc.m_RightX, arc.m_FirstY, arc.m_SecondY, arc.m_StartX, arc.m_EndX,
                                   arc.m_StartY, arc.m_EndY}),
              (std::vector<double>{2, 4, 6, 8, 10, 12, 14, 16}));
}

TEST_F(BkgShapeTest, VisibilityAndOutsideTests)
{
    // The rectangle 0,0 - 100,100.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<CBkgShape>()> make;
        int visible;
        bool outside;
    };
    // Edges count as inside, and reversed ends make no difference. A text is judged by its
    // insertion point: UpdateVisibility allows a margin around the rectangle, so x = 164 still
    // shows and 164.5 does not, whereas IsOutsideRect has no margin and reports both as outside. A
    // poly-line is judged by its segments, so a single vertex at (50, 50) counts as outside
    // although it lies in the rectangle.
    const std::vector<Case> cases = {
        {"line inside", [] { return std::make_unique<CBkgLine>(10, 10, 20, 20, 0.0f); }, 1, false},
        {"line across", [] { return std::make_unique<CBkgLine>(-50, 50, 150, 50, 0.0f); }, 1, false},
        {"line left of it", [] { return std::make_unique<CBkgLine>(-20, 10, -1, 90, 0.0f); }, 0, true},
        {"line below it", [] { return std::make_unique<CBkgLine>(0, 101, 100, 120, 0.0f); }, 0, true},
        {"line reversed, touching the edge", [] { return std::make_unique<CBkgLine>(200, 50, 100, 50, 0.0f); }, 1,
         false},
        {"arc box over the corner", [] { return std::make_unique<CBkgArc>(90, 110, 90, 110, 0, 0, 0, 0, 0.0f); }, 1,
         false},
        {"arc box right of it", [] { return std::make_unique<CBkgArc>(101, 120, 0, 10, 0, 0, 0, 0, 0.0f); }, 0, true},
        // After the map conversion the first y is the lower edge: a box across the top still shows.
        {"turned-over arc box across the top",
         [] { return std::make_unique<CBkgArc>(40, 60, 10, -10, 0, 0, 0, 0, 0.0f); }, 1, false},
        {"turned-over arc box above it",
         [] { return std::make_unique<CBkgArc>(40, 60, -5, -25, 0, 0, 0, 0, 0.0f); }, 0, true},
        {"poly-line with one segment inside", [] { return PolyLine({-50, -50, -40, -40, 50, 50}); }, 1, false},
        {"poly-line around the outside", [] { return PolyLine({-10, -10, 110, -10, 110, -5}); }, 0, true},
        {"poly-line of one vertex", [] { return PolyLine({50, 50}); }, 0, true},
        {"text inside", [] { return std::make_unique<CBkgText>("T", 50, 50, 2, 0, 0, 0.0); }, 1, false},
        {"text in the side margin", [] { return std::make_unique<CBkgText>("T", 164, 50, 2, 0, 0, 0.0); }, 1, true},
        {"text past the side margin", [] { return std::make_unique<CBkgText>("T", 164.5, 50, 2, 0, 0, 0.0); }, 0,
         true},
        {"text in the top margin", [] { return std::make_unique<CBkgText>("T", 50, -48, 2, 0, 0, 0.0); }, 1, true},
        {"text past the top margin", [] { return std::make_unique<CBkgText>("T", 50, -49, 2, 0, 0, 0.0); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = c.make();
        // Starts at the opposite of the expected value, so the check passes only if
        // UpdateVisibility really writes the flag.
        shape->m_Visible = 1 - c.visible;
        shape->UpdateVisibility(0, 0, 100, 100);
        EXPECT_EQ(shape->m_Visible, c.visible);
        EXPECT_EQ(shape->IsOutsideRect(0, 0, 100, 100), c.outside);
    }
    // A shape of the base class has no geometry and reports itself outside even a huge rectangle.
    CBkgShape base;
    EXPECT_TRUE(base.IsOutsideRect(-1e9, -1e9, 1e9, 1e9));
}

// The conversion is (x - origin x) × scale + offset, with y turned over because map y grows
// upwards and drawing y downwards. Lengths such as a text's height are only multiplied by the
// scale.
TEST_F(BkgShapeTest, MapConversionHappensOnceAndOnlyForNewShapes)
{
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;

    CBkgText text("T", 1010, 1990, 1.5, 0, 0, 0.0);
    text.ConvertFromMapCoordinates();
    EXPECT_DOUBLE_EQ(text.m_X, 70.0);     // (1010 - 1000) × 2 + 50
    EXPECT_DOUBLE_EQ(text.m_Y, 70.0);     // (2000 - 1990) × 2 + 50
    EXPECT_DOUBLE_EQ(text.m_Height, 3.0);
    EXPECT_EQ(text.m_NeedsConversion, 1); // the flag is the reader's to clear

    CBkgArc arc(990, 1010, 1990, 2010, 1010, 1010, 2000, 2000, 0.0f);
    // The y values change places in size: 1990 becomes 70 and 2010 becomes 30, so the first y is
    // now the larger one. Code that uses the box afterwards can't assume that the first y is the
    // smaller.
    arc.ConvertFromMapCoordinates();
    EXPECT_EQ(std::vector<double>({arc.m_LeftX, arc.m_RightX, arc.m_FirstY, arc.m_SecondY, arc.m_StartX, arc.m_EndX,
                                   arc.m_StartY, arc.m_EndY}),
              (std::vector<double>{30, 70, 70, 30, 70, 70, 50, 50}));

    auto poly = PolyLine({1000, 2000, 1001, 2001, 7});
    // The point (1001, 2001) becomes (52, 48). The lone 7 has no partner and stays as it is.
    poly->ConvertFromMapCoordinates();
    EXPECT_EQ(poly->m_Coordinates, (std::vector<double>{50, 50, 52, 48, 7}));

    // A shape read from a project file is in drawing units already.
    g_BackgroundShapes.AddTail(new CBkgLine(1, 2, 3, 4, 0));
    g_BackgroundShapes.AddTail(new CBkgText("T", 1, 2, 3, 0, 0, 0));
    const Bytes written = StoreList();
    DeleteBackgroundShapes();
    LoadList(written);
    // Reading cleared the flag on both shapes, so this call must change nothing, and storing the
    // list again shows it.
    for (CBkgShape* shape : g_BackgroundShapes) shape->ConvertFromMapCoordinates();
    EXPECT_EQ(StoreList(), written);

    // MapCoordinates itself ignores the flag and takes its own transform.
    CBkgLine line(1, 2, 3, 4, 0);
    line.m_NeedsConversion = 0;
    // The arguments are offset, scale, origin x and origin y. The first point (1, 2) becomes (1 -
    // 1) × 0.5 + 10 = 10 and (4 - 2) × 0.5 + 10 = 11.
    line.MapCoordinates(10, 0.5, 1, 4);
    EXPECT_EQ(std::vector<double>({line.m_X1, line.m_Y1, line.m_X2, line.m_Y2}),
              (std::vector<double>{10, 11, 11, 10}));
}

TEST_F(BkgShapeTest, MoveByShiftsEveryStoredPoint)
{
    CBkgArc arc(1, 2, 3, 4, 5, 6, 7, 8, 0);
    // The two shifts differ in size so that an x moved by the y shift, or the reverse, would show
    // at once. The values are in the order left, right, first y, second y, then start and end.
    arc.MoveBy(10, 100);
    EXPECT_EQ(std::vector<double>({arc.m_LeftX, arc.m_RightX, arc.m_FirstY, arc.m_SecondY, arc.m_StartX, arc.m_EndX,
                                   arc.m_StartY, arc.m_EndY}),
              (std::vector<double>{11, 12, 103, 104, 15, 16, 107, 108}));
    CBkgText text("T", 1, 2, 3, 0, 0, 0);
    text.MoveBy(-1, -2);
    EXPECT_DOUBLE_EQ(text.m_X, 0);
    EXPECT_DOUBLE_EQ(text.m_Y, 0);
    EXPECT_DOUBLE_EQ(text.m_Height, 3);
}

// A quarter turn takes (10, 0) to (0, 10). The drawing then reaches 50 units beyond the largest
// coordinate: 0 + 50 = 50 across and 10 + 50 = 60 down.
TEST_F(BkgShapeTest, RotatingALineAQuarterTurnWidensTheDrawing)
{
    CVessaDoc document;
    CBkgLine line(0, 0, 10, 0, 0);
    line.MoveAndRotate(0, 0, 0, 0, M_PI / 2.0, &document);
    EXPECT_NEAR(line.m_X1, 0.0, 1e-12);
    EXPECT_NEAR(line.m_Y1, 0.0, 1e-12);
    EXPECT_NEAR(line.m_X2, 0.0, 1e-12);
    EXPECT_NEAR(line.m_Y2, 10.0, 1e-12);
    EXPECT_EQ(document.m_DrawingSize.cx, 50);
    EXPECT_EQ(document.m_DrawingSize.cy, 60);

    // A larger drawing keeps its size.
    document.m_DrawingSize = CSize(500, 400);
    CBkgText text("T", 10, 0, 3, 0, 0, 0.25);
    text.MoveAndRotate(0, 0, 5, 5, M_PI, &document);    // shifted to (15, 5), then half a turn
    EXPECT_NEAR(text.m_X, -15.0, 1e-9);
    EXPECT_NEAR(text.m_Y, -5.0, 1e-9);
    EXPECT_DOUBLE_EQ(text.m_Angle, 0.25 * 180.0 / 3.14159);   // the text keeps its own angle
    EXPECT_EQ(document.m_DrawingSize, CSize(500, 400));
}

// The box reaches 20 in both directions, which gives 20 + 50 = 70. Had the start and end points at
// 1000 been counted, the size would have become 1050.
TEST_F(BkgShapeTest, RotatedArcWidensTheDrawingByItsBoxOnly)
{
    CVessaDoc document;
    // Start and end points far out: they turn but do not count for the extent.
    CBkgArc arc(10, 20, 10, 20, 1000, 1000, 1000, 1000, 0);
    arc.MoveAndRotate(0, 0, 0, 0, 0.0, &document);
    EXPECT_EQ(document.m_DrawingSize, CSize(70, 70));
    arc.MoveAndRotate(0, 0, 100, 0, 0.0, nullptr);   // no document: nothing to widen
    EXPECT_DOUBLE_EQ(arc.m_StartX, 1100);
    EXPECT_DOUBLE_EQ(arc.m_RightX, 120);
}

// ---------------------------------------------------------------------------------------------
// DXF

std::string WriteToText(const std::function<void(std::FILE*)>& write) { return CaptureFileText(write); }

// Writing undoes the map conversion: drawing x 52 gives (52 - 50) / 2 + 100 = 101 and y 46 gives
// (50 - 46) / 2 + 200 = 202. Each segment becomes a LINE entity of its own with the next handle in
// hexadecimal, 2F and then 30.
TEST_F(BkgShapeTest, PolyLineWritesOneDxfLinePerSegment)
{
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 100.0;
    g_MapOriginY = 200.0;
    g_DxfHandleCounter = 0x2F;
    auto poly = PolyLine({50, 50, 52, 46, 60, 50});
    const std::vector<double> before = poly->m_Coordinates;
    const std::string text = WriteToText([&](std::FILE* f) { poly->WriteDxf(f, "BACKGROUND"); });
    EXPECT_EQ(text,
              "  0\nLINE\n  5\n2F\n  8\nBACKGROUND\n"
              " 10\n100.000000\n 20\n200.000000\n 30\n0.0\n"
              " 11\n101.000000\n 21\n202.000000\n 31\n0.0\n"
              "  0\nLINE\n  5\n30\n  8\nBACKGROUND\n"
              " 10\n101.000000\n 20\n202.000000\n 30\n0.0\n"
              " 11\n105.000000\n 21\n200.000000\n 31\n0.0\n");
    EXPECT_EQ(g_DxfHandleCounter, 0x31);
    // The map coordinates are worked out for the output only; the shape itself must stay in
    // drawing units.
    EXPECT_EQ(poly->m_Coordinates, before);

    // One vertex makes no segment, so nothing is written and no handle is used up.
    EXPECT_EQ(WriteToText([&](std::FILE* f) { PolyLine({1, 2})->WriteDxf(f, "BACKGROUND"); }), "");
    EXPECT_EQ(g_DxfHandleCounter, 0x31);

    const std::string line = WriteToText([](std::FILE* f) { CBkgLine(50, 50, 50, 40, 0).WriteDxf(f, "L"); });
    EXPECT_EQ(line, "  0\nLINE\n  5\n31\n  8\nL\n 10\n100.000000\n 20\n200.000000\n 30\n0.0\n"
                    " 11\n100.000000\n 21\n205.000000\n 31\n0.0\n");
}

TEST_F(BkgShapeTest, ArcsCirclesAndTextsAreWrittenInMapUnits)
{
    // Map transform: X = (x - 50) / 2 + 100, Y = (50 - y) / 2 + 200.
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 100.0;
    g_MapOriginY = 200.0;
    g_DxfHandleCounter = 0x40;
    // A circle of radius 1 about the map point (110, 195): drawing centre (70, 60), radius 2 units;
    // start and end both at the reader's point (centre x + 2 radius, centre y).
    CBkgArc circle(68, 72, 58, 62, 74, 74, 60, 60, 0);
    // The centre and radius come from the box, 68 to 72 being 4 units across, so the radius is 2
    // units or 1 on the map. The start and end lie at x = 74, off the circle, and this does no
    // harm, since their being equal is what selects CIRCLE instead of ARC.
    EXPECT_EQ(WriteToText([&](std::FILE* f) { circle.WriteDxf(f, "BACKGROUND"); }),
              "  0\nCIRCLE\n  5\n40\n  8\nBACKGROUND\n 10\n110.000000\n 20\n195.000000\n 30\n0.0\n"
              " 40\n1.000000\n");
    // The arc from 0 to 90 degrees about the same centre: start map (111, 195) = drawing (72, 60),
    // end map (110, 196) = drawing (70, 58).
    CBkgArc arc(68, 72, 58, 62, 72, 70, 60, 58, 0);
    // The angles are measured on the map, where y grows upwards. The end at drawing (70, 58) is
    // above the centre (70, 60), so it is written as 90 degrees, not 270.
    EXPECT_EQ(WriteToText([&](std::FILE* f) { arc.WriteDxf(f, "BACKGROUND"); }),
              "  0\nARC\n  5\n41\n  8\nBACKGROUND\n 10\n110.000000\n 20\n195.000000\n 30\n0.0\n"
              " 40\n1.000000\n 50\n0.000000\n 51\n90.000000\n");
    // A text of height 3 drawing units at drawing (50, 50) = map (100, 200): height 1.5, left,
    // rotated 30 degrees.
    CBkgText text("Lot 4", 50, 50, 3.0, 0, 0, 30.0 * 3.14159 / 180.0);
    // The angle was given in radians made with 3.14159, the same value the constructor divides by,
    // so it comes out as exactly 30 and is written without decimals.
    EXPECT_EQ(WriteToText([&](std::FILE* f) { text.WriteDxf(f, "BACKGROUND"); }),
              "  0\nTEXT\n  5\n42\n  8\nBACKGROUND\n 10\n100.000000\n 20\n200.000000\n 30\n0.0\n"
              " 40\n1.5\n 1\nLot 4\n 50\n30\n 11\n100.000000\n 21\n200.000000\n");
    // Three entities were written from 0x40 on, and each took one handle.
    EXPECT_EQ(g_DxfHandleCounter, 0x43);
}

// ---------------------------------------------------------------------------------------------
// Clearing

TEST_F(BkgShapeTest, ClearingTheNetworkDeletesTheBackground)
{
    g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 1, 1, 0));
    // The list owns its shapes as plain pointers, so release() must give up the poly-line;
    // otherwise it would be deleted here and again when the list is cleared.
    g_BackgroundShapes.AddTail(PolyLine({1, 2, 3, 4}).release());
    shapelist network;
    // The network holds nothing of its own, yet clearing it must also empty the global background
    // list, which is not one of its members.
    network.DeleteAll(nullptr);
    EXPECT_TRUE(g_BackgroundShapes.IsEmpty());   // the sanitizer build sees any shape left undeleted
}

// ---------------------------------------------------------------------------------------------
// Add to or replace

TEST_F(BkgShapeTest, ImportReplacesTheBackgroundUnlessAddingIsChosenWithOk)
{
    struct Case {
        const char* what;
        bool registered;
        int button;
        int choice;
        int expected;
    };
    const std::vector<Case> cases = {
        {"replace with OK", true, IDOK, CAddReplaceBkgData::kReplace, CAddReplaceBkgData::kReplace},
        {"add with OK", true, IDOK, CAddReplaceBkgData::kAdd, CAddReplaceBkgData::kAdd},
        {"add, then closed without OK", true, IDCANCEL, CAddReplaceBkgData::kAdd, CAddReplaceBkgData::kReplace},
        {"no dialog at all", false, IDCANCEL, CAddReplaceBkgData::kAdd, CAddReplaceBkgData::kReplace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh services for each round, put in place of the fixture's until the round ends. The
        // record of dialogs run therefore holds only this round's entry, and a handler registered
        // in one round can't answer in another.
        CScriptedServices local;
        ScopedServices use(local.Services());
        int seenChoice = -1;
        if (c.registered) {
            local.Dialogs().RegisterDialog("CAddReplaceBkgDlg", [&](CDialogData& data) {
                auto& choice = dynamic_cast<CAddReplaceBkgData&>(data);
                // The choice is noted before it is overwritten, to show that the dialog opens with
                // replacing already selected.
                seenChoice = choice.m_Choice;
                choice.m_Choice = c.choice;
                return c.button;
            });
        }
        DeleteBackgroundShapes();
        g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 1, 1, 0));
        // The function does the clearing itself when the answer is to replace, so the count below
        // drops to 0 without any further call. Adding needs both the choice and OK: closing the
        // dialog in another way, or having none registered, counts as replacing and clears the
        // list too.
        EXPECT_EQ(OfferToReplaceBackground(), c.expected);
        EXPECT_EQ(local.Dialogs().DialogsRun(), std::vector<std::string>{"CAddReplaceBkgDlg"});
        if (c.registered) {
            EXPECT_EQ(seenChoice, CAddReplaceBkgData::kReplace);
        }
        EXPECT_EQ(g_BackgroundShapes.GetCount(), c.expected == CAddReplaceBkgData::kAdd ? 1 : 0);
    }
    // An empty background asks nothing.
    DeleteBackgroundShapes();
    EXPECT_EQ(OfferToReplaceBackground(), CAddReplaceBkgData::kReplace);
    // The rounds above ran on their own services, so the fixture's record is still empty and would
    // show a dialog opened by this last call.
    EXPECT_TRUE(services.Dialogs().DialogsRun().empty());
}

} // namespace
