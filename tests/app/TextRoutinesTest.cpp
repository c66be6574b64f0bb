/*
 * Pins down the routines that take imported text apart and write it out again: comma-separated
 * lines turned into tabbed ones, tabbed lines split into cells, file lines read, trimmed and
 * searched, bytes scrambled, and names escaped for exchange files. Several routines change their
 * argument in place or overwrite a target passed in, so some tests reuse one variable to show that
 * nothing is left over. TextCase tables pair an input with its exact result, and Repeat builds
 * inputs long enough to reach the limits.
 */
#include "app/TextRoutines.h"
#include "exchange/gis/ImportRow.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// A comma outside quotes becomes a tab; one directly followed by another comma becomes a tab and
// -1, even inside quotes. Quotes are dropped, and two together leave N/A. In "a,b,," the second
// comma gives a tab and -1, the third a plain tab.
TEST(TextRoutinesConvertCsv, RewritesFieldsForTheTabSplitter)
{
    const std::vector<TextCase> cases = {
        {"a,,b", "a\t-1\tb"},
        {"a,b,", "a\tb\t"},           // an empty trailing cell is just a closing separator
        {"a,b,,", "a\tb\t-1\t"},
        {",,,", "\t-1\t-1\t"},
        {",a", "\ta"},
        {"\"x,y\",z", "x,y\tz"},      // a comma inside quotes stays
        {"a,\"\",b", "a\tN/A\tb"},    // an empty quoted field
        {"\"\"", "N/A"},
        {"\"a,\"\",b\"", "a,N/A,b"},  // the pair of quotes leaves the inside state as it was
        {"\"p,,q\"", "p\t-1,q"},      // two commas count wherever they stand
        {"12.5,\"Pit 1\",3\r\n", "12.5\tPit 1\t3\r\n"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        std::string line = c.input;
        ConvertCsvLineToTabs(line);
        EXPECT_EQ(line, c.expected) << "input: " << c.input;
    }
}

TEST(TextRoutinesConvertCsv, LineOfAnyLengthIsConvertedWhole)
{
    // 3000 empty fields grow the line to three times its length, far beyond any line buffer.
    std::string line = Repeat(",", 3000) + "last";
    ConvertCsvLineToTabs(line);
    // The first 2999 commas each have another comma after them; the last stands before text and
    // gives a plain tab.
    EXPECT_EQ(line, Repeat("\t-1", 2999) + "\tlast");

    std::string quoted = "\"" + Repeat("x", 20000) + "\",end";
    ConvertCsvLineToTabs(quoted);
    EXPECT_EQ(quoted, Repeat("x", 20000) + "\tend");
}

// A blank goes in wherever a quote follows a quote, provided the second one is at least the third
// character. Three quotes in a row therefore get two blanks.
TEST(TextRoutinesPadQuotes, BlankBetweenAdjacentQuotesFromTheThirdCharacter)
{
    const std::vector<TextCase> cases = {
        {"\"\",\"\"", "\"\",\" \""},   // the pair at the very start stays
        {"a\"\"", "a\" \""},
        {"\"a\",\"\",\"\"", "\"a\",\" \",\" \""},
        {"x,\"\"\"", "x,\" \" \""},
        {"no quotes", "no quotes"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        std::string line = c.input;
        PadEmptyQuotedFields(line);
        EXPECT_EQ(line, c.expected) << "input: " << c.input;
    }

    std::string longLine = Repeat("\"a\",\"\",", 400);
    PadEmptyQuotedFields(longLine);
    EXPECT_EQ(longLine, Repeat("\"a\",\" \",", 400));
}

TEST(TextRoutinesSplitTabs, CellsOfTheImportRow)
{
    ImportRow row;
    row.SetCell(5, "left over from the previous row");

    SplitTabFields("a\t\tb", row);
    EXPECT_EQ(row.Cell(0), "a");
    EXPECT_EQ(row.Cell(1), "");
    EXPECT_EQ(row.Cell(2), "b");
    EXPECT_TRUE(row.IsCellEmpty(5));

    // The line end stops the split, so cell 2 must be empty: neither "cells" nor the "b" of the
    // previous call may show up there.
    SplitTabFields("name\t12.5\r\nignored\tcells", row);
    EXPECT_EQ(row.Cell(0), "name");
    EXPECT_EQ(row.Cell(1), "12.5");
    EXPECT_TRUE(row.IsCellEmpty(2));
}

TEST(TextRoutinesSplitTabs, CellLimitsOfTheRow)
{
    ImportRow row;
    // The limit of 99 counts characters, not bytes: the degree sign takes two bytes in UTF-8, so
    // the third cell keeps 198 bytes.
    SplitTabFields(Repeat("x", 150) + "\t" + Repeat("y", 99) + "\t" + Repeat("\xC2\xB0", 120), row);
    EXPECT_EQ(row.Cell(0), Repeat("x", 99));
    EXPECT_EQ(row.Cell(1), Repeat("y", 99));
    EXPECT_EQ(row.Cell(2), Repeat("\xC2\xB0", 99)); // 99 characters, none cut in half

    // 130 tabs: the 122 cells are filled and reading stops at the 122nd tab.
    std::string line = "c0";
    for (int i = 1; i <= 130; ++i) line += "\tc" + std::to_string(i);
    SplitTabFields(line, row);
    EXPECT_EQ(row.Cell(0), "c0");
    EXPECT_EQ(row.Cell(121), "c121");
    // Valid cells are 0 to 121; an index outside them reads as empty instead of failing.
    EXPECT_EQ(row.Cell(122), "");
    EXPECT_EQ(row.Cell(-1), "");
}

TEST(TextRoutinesSplitClipboard, FirstTwoCells)
{
    struct Case {
        std::string line;
        std::string first;
        std::string second;
    };
    const std::vector<Case> cases = {
        {"12.5\t0.3\r\nmore text", "12.5", "0.3"},
        {"a\tb\tc", "a", "b"},
        {Repeat("z", 120), Repeat("z", 99), ""},
        {"\t7", "", "7"},
        {"", "", ""},
    };
    // Not reset between cases: the empty line comes after one that left "7" in the second cell, so
    // it passes only if both cells are overwritten.
    std::array<std::string, 2> cells = {"old", "old"};
    for (const Case& c : cases) {
        SplitClipboardRow(c.line, cells);
        EXPECT_EQ(cells[0], c.first) << c.line;
        EXPECT_EQ(cells[1], c.second) << c.line;
    }
}

TEST(TextRoutinesReadLine, LinesOfATextFile)
{
    const std::string longLine = Repeat("0123456789", 5000);
    // The escape \xFF ends here only because h is not a hex digit; a following letter from a to f
    // would be read as part of it.
    std::istringstream file("   abc\n"
                            "keep\r\n"
                            "\tinner  blanks \n"
                            "\n" +
                            longLine + "\n" +
                            "stop\xFFhere\n"
                            "last");
    // Leading spaces go, but a leading tab, trailing blanks and the carriage return stay. A 0xFF
    // byte ends a line and is kept in it, and the end of the file adds the same byte, so "last"
    // comes back with it and further reads return it alone.
    const std::vector<std::string> expected = {
        "abc", "keep\r", "\tinner  blanks ", "", longLine, "stop\xFF", "here", "last\xFF", "\xFF",
    };
    std::string line;
    for (const std::string& e : expected) {
        ReadTextLine(file, line);
        EXPECT_EQ(line, e);
    }
}

TEST(TextRoutinesReadLine, EmptyLastLineIsTheEndByte)
{
    std::istringstream file("abc\n");
    std::string line;
    ReadTextLine(file, line);
    EXPECT_EQ(line, "abc");
    ReadTextLine(file, line);
    // A final newline is followed by one more read holding just the end byte, which tells the end
    // from a blank line, read as empty text.
    EXPECT_EQ(line, "\xFF");
}

TEST(TextRoutinesTrimAndSearch, TrimmingAndCaseBlindSearch)
{
    const std::vector<TextCase> trailing = {
        {"abc   ", "abc"}, {"  a b  ", "  a b"}, {"abc\t ", "abc\t"}, {"    ", ""}, {"", ""},
    };
    for (const TextCase& c : trailing) {
        std::string text = c.input;
        TrimTrailingSpaces(text);
        EXPECT_EQ(text, c.expected) << "[" << c.input << "]";
    }
    // The leading trim also removes tabs and line ends, while the trailing trim above stops at a
    // tab.
    const std::vector<TextCase> leading = {
        {"  abc ", "abc "}, {"\t\r\n x", "x"}, {"a  ", "a  "}, {" \t", ""}, {"", ""},
    };
    for (const TextCase& c : leading) {
        std::string text = c.input;
        TrimLeadingSpaces(text);
        EXPECT_EQ(text, c.expected) << "[" << c.input << "]";
    }

    EXPECT_TRUE(FindTextNoCase("Free discharge at HEADWALL 3", "headwall"));
    EXPECT_TRUE(FindTextNoCase("[PreBurst]", "[PREBURST]"));
    EXPECT_FALSE(FindTextNoCase("Pit", "pits"));
    EXPECT_TRUE(FindTextNoCase("anything", ""));
    const std::string text = "Node 5";
    EXPECT_TRUE(FindInStringNoCase(text, "NODE"));
    EXPECT_EQ(text, "Node 5");
    EXPECT_EQ(CopyWithoutCommas("1,234,567.5,"), "1234567.5");
}

TEST(TextRoutinesScramble, SubstitutionIsItsOwnInverseAndKeepsZero)
{
    // Being its own inverse and never giving 0 for another byte, the substitution must map 0 to
    // itself: if 0 became x, x would become 0.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(ScrambleByte(ScrambleByte(byte)), byte) << b;
        if (b != 0) {
            EXPECT_NE(ScrambleByte(byte), 0) << b;
        }
    }
    std::string text = "user:password@server";
    DescrambleText(text);
    // Without this check a substitution that changed nothing would pass the round trip.
    EXPECT_NE(text, "user:password@server");
    DescrambleText(text);
    EXPECT_EQ(text, "user:password@server");
}

TEST(TextRoutinesScramble, SupportFileCopiedReadable)
{
    TempFolder folder;
    std::string plain;
    // 251 is prime, so the pattern never lines up with a power-of-two block, and a block lost or
    // copied twice would show.
    for (int i = 0; i < 10000; ++i) plain += static_cast<char>(i % 251); // crosses several blocks

    // The fixed seed gives the same filler on every run. None of it is in the expected text, so
    // the copy must skip exactly kSupportFileFillerLength bytes before it starts to descramble.
    std::mt19937 random(7);
    std::string scrambled;
    for (std::size_t i = 0; i < kSupportFileFillerLength; ++i) scrambled += static_cast<char>(random() & 0xFF);
    for (char c : plain) scrambled += static_cast<char>(ScrambleByte(static_cast<unsigned char>(c)));
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before it is copied. Binary mode keeps line-end bytes unchanged.
    std::ofstream(folder.File("Graph.dat"), std::ios::binary) << scrambled;

    ASSERT_TRUE(CopyDescrambledSupportFile(folder.File("Graph.dat"), folder.File("graph.dxf")));
    std::ifstream copy(folder.File("graph.dxf"), std::ios::binary);
    const std::string copied((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copied, plain);

    EXPECT_FALSE(CopyDescrambledSupportFile(folder.File("missing.dat"), folder.File("out.dxf")));
    EXPECT_FALSE(CopyDescrambledSupportFile(folder.File("Graph.dat"), folder.File("no/such/folder/out.dxf")));
}

} // namespace

TEST(TextRoutinesExchangeText, EscapesXmlAndQuotesMidFields)
{
    const std::vector<TextCase> xml = {
        {"Pipe 1", "Pipe 1"},
        {"a&b", "a&amp;b"},
        {"<x>", "&lt;x&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it&apos;s"},
        {"&amp;", "&amp;amp;"},         // an entity-looking name is escaped again, not kept
        {"\xC2\xB0", "\xC2\xB0"},       // other bytes (here UTF-8 of a degree sign) pass through
        {"", ""},
    };
    // The same table is read backwards next, which requires unescaping in a single pass: the
    // doubly escaped entity must lose one level only.
    for (const auto& c : xml) EXPECT_EQ(EscapeXmlText(c.input), c.expected) << c.input;
    // Reading back gives every text as it was.
    for (const auto& c : xml) EXPECT_EQ(UnescapeXmlText(c.expected), c.input) << c.expected;
    EXPECT_EQ(UnescapeXmlText("a & b &c; &amp"), "a & b &c; &amp"); // not entities: kept

    // The text is always wrapped in quotes and each quote inside is doubled, so a lone quote
    // becomes four and an empty text two.
    const std::vector<TextCase> mid = {
        {"P1", "\"P1\""},
        {"a,b", "\"a,b\""},
        {"6\" pipe", "\"6\"\" pipe\""},
        {"\"", "\"\"\"\""},
        {"", "\"\""},
    };
    for (const auto& c : mid) EXPECT_EQ(QuoteMidText(c.input), c.expected) << c.input;
}
