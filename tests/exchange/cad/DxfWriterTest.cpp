// The DXF output conventions: template copy, handles and the long-section drawing primitives, on
// file and on the screen.

#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "model/Globals.h"
#include "platform/RecordingDC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace {

std::string WriteToText(const std::function<void(std::FILE*)>& write) { return CaptureFileText(write); }

class DxfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_DxfHandleCounter = 0x1000;
    }
    void TearDown() override { g_DxfScreenDC = nullptr; }
};

TEST_F(DxfWriterTest, TemplateHeadStopsAfterEntitiesAndTailAfterEof)
{
    // Leading blanks are dropped, every line ends with a line feed; the head ends with the line
    // "ENTITIES", the tail with the first line that begins with "EOF".
    std::istringstream templateFile("  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\nafter\n");
    std::string text = WriteToText([&](std::FILE* f) { CopyDxfTemplateHead(templateFile, f); });
    EXPECT_EQ(text, "0\nSECTION\n2\nENTITIES\n");
    text = WriteToText([&](std::FILE* f) { CopyDxfTemplateTail(templateFile, f); });
    EXPECT_EQ(text, "0\nENDSEC\n0\nEOF\n");

    // Without "ENTITIES" the whole template is the head; without "EOF" the tail stops at the end.
    std::istringstream noEntities("  0\nSECTION\n  2\nHEADER");
    EXPECT_EQ(WriteToText([&](std::FILE* f) { CopyDxfTemplateHead(noEntities, f); }), "0\nSECTION\n2\nHEADER\n");
    std::istringstream noEof("0\nENDSEC\n");
    EXPECT_EQ(WriteToText([&](std::FILE* f) { CopyDxfTemplateTail(noEof, f); }), "0\nENDSEC\n");
}

TEST_F(DxfWriterTest, HandlesCountInUpperCaseHexadecimal)
{
    g_DxfHandleCounter = 0x1009;
    const std::string text = WriteToText([](std::FILE* f) {
        WriteDxfLineEntity(f, 0, 0, 1, 1, "LS");
        WriteDxfLineEntity(f, 0, 0, 1, 1, "LS");
    });
    EXPECT_NE(text.find("  5\n1009\n"), std::string::npos);
    EXPECT_NE(text.find("  5\n100A\n"), std::string::npos);
    EXPECT_EQ(g_DxfHandleCounter, 0x100B);
}

TEST_F(DxfWriterTest, EntitiesAreWrittenWithTheirTemplates)
{
    // The line keeps the two blanks before its group 10.
    EXPECT_EQ(WriteToText([](std::FILE* f) { WriteDxfLineEntity(f, 1.5, -2, 3, 4.25, "GRID"); }),
              "  0\nLINE\n  5\n1000\n  8\nGRID\n  10\n1.500000\n 20\n-2.000000\n 30\n0.0\n"
              " 11\n3.000000\n 21\n4.250000\n 31\n0.0\n");
    // A SOLID from (0, 0) to (10, 5) lists its corners as (0, 0), (0, 5), (10, 0), (10, 5).
    EXPECT_EQ(WriteToText([](std::FILE* f) { WriteDxfSolidRect(f, 0, 0, 10, 5.0f, "FILL"); }),
              "  0\nSOLID\n  5\n1001\n  8\nFILL\n 10\n0.000000\n 20\n0.000000\n 11\n0.000000\n 21\n5.000000\n"
              " 12\n10.000000\n 22\n0.000000\n 13\n10.000000\n 23\n5.000000\n");
    // Left text: no justification; centred: 72 = 4 unrotated, 72 = 1 rotated.
    EXPECT_EQ(WriteToText([](std::FILE* f) { WriteDxfText(f, "Pit 1", 2, 3, 0.25f, "T", false, 0.0f); }),
              "  0\nTEXT\n  5\n1002\n  8\nT\n 10\n2.000000\n 20\n3.000000\n 30\n0.0\n 40\n0.25\n 1\nPit 1\n"
              " 50\n0\n 11\n2.000000\n 21\n3.000000\n");
    const std::string centred = WriteToText([](std::FILE* f) { WriteDxfText(f, "A", 0, 0, 1.0f, "T", true, 0.0f); });
    EXPECT_NE(centred.find(" 50\n0\n 72\n4\n 11\n"), std::string::npos);
    const std::string rotated = WriteToText([](std::FILE* f) { WriteDxfText(f, "A", 0, 0, 1.0f, "T", true, 90.0f); });
    EXPECT_NE(rotated.find(" 50\n90\n 72\n1\n 11\n"), std::string::npos);
}

TEST_F(DxfWriterTest, ArrowHeadIsTwoUnitLinesFifteenDegreesEitherSide)
{
    // Direction 0 about (10, 20): tips at (10 + cos 15°, 20 ± sin 15°) = (10.965926, 20.258819) and
    // (10.965926, 19.741181).
    const std::string text = WriteToText([](std::FILE* f) { WriteDxfArrowHead(f, 10, 20, 0.0, "ARROW"); });
    EXPECT_EQ(text,
              "  0\nLINE\n  5\n1000\n  8\nARROW\n  10\n10.000000\n 20\n20.000000\n 30\n0.0\n"
              " 11\n10.965926\n 21\n20.258819\n 31\n0.0\n"
              "  0\nLINE\n  5\n1001\n  8\nARROW\n  10\n10.000000\n 20\n20.000000\n 30\n0.0\n"
              " 11\n10.965926\n 21\n19.741181\n 31\n0.0\n");
}

TEST_F(DxfWriterTest, ScreenEchoDrawsTheSameEntitiesScaled)
{
    CRecordingDC dc;
    g_DxfScreenDC = &dc;
    g_DxfScreenScale = 10.0;
    // Without a file nothing takes a handle.
    WriteDxfLineEntity(nullptr, 1.25, 2, 3, 4.99, "L");            // 12,20 -> 30,49 (truncated)
    WriteDxfSolidRect(nullptr, 0, 0, 10, 5.0f, "S");               // 0,0,100,50
    WriteDxfArrowHead(nullptr, 10, 20, 0.0, "A");                   // tips 109,202 and 109,197
    // Font height 0 measures 16: half is 8. Unrotated: 8 up; rotated above 45 degrees: 8 right.
    WriteDxfText(nullptr, "Up", 1, 2, 1.0f, "T", true, 0.0f);       // at 10,12
    WriteDxfText(nullptr, "Side", 1, 2, 1.0f, "T", false, 90.0f);   // at 18,20
    EXPECT_EQ(g_DxfHandleCounter, 0x1000);
    const std::string text = dc.Text();
    EXPECT_NE(text.find("LineTo 12,20 -> 30,49"), std::string::npos) << text;
    EXPECT_NE(text.find("FillRect 0,0,100,50 brush=solid,#000000"), std::string::npos) << text;
    EXPECT_NE(text.find("Polyline 109,202 100,200 109,197"), std::string::npos) << text;
    EXPECT_NE(text.find("TextOut 10,12 \"Up\""), std::string::npos) << text;
    EXPECT_NE(text.find("align=TA_CENTER|TA_BOTTOM"), std::string::npos) << text;
    EXPECT_NE(text.find("TextOut 18,20 \"Side\""), std::string::npos) << text;
}

} // namespace
