/*
 * Checks the text helpers: conversion between UTF-8 and Windows-1252, printf-style formatting,
 * ASCII case changes, and a file writer that turns newlines into carriage return and newline. The
 * conversion tests run tables of text and byte pairs, and the writer tests read the finished file
 * back in binary, so that no newline translation hides what was stored.
 */
#include "platform/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

TEST(TextTest, Windows1252Conversion)
{
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\u00B0", "\xB0"},
        {"\u00B2", "\xB2"},
        {"\u00E9", "\xE9"},
        {"\u20AC", "\x80"},
        {"\u2019\u0178", "\x92\x9F"},
        {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
        {"\u00A0\u00FF", "\xA0\xFF"},
    };
    // Each pair is checked in both directions, so the table holds just characters that have a byte
    // of their own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes);
        EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8);
    }
}

TEST(TextTest, EveryWindows1252ByteSurvivesAReadAndWriteBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(TextTest, CharactersWithoutAByteBecomeQuestionMarks)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"Greek", "\u03A9x", "?x"},
        {"outside the basic plane", "\U0001F600", "?"},
        {"C1 control without a byte", "\u0080", "?"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"cut sequence", "a\xC3", "a?"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes);
    }
}

TEST(TextTest, FormatUsesTheCLibraryConversions)
{
    EXPECT_EQ(Format("%.3f", 2.0), "2.000");
    EXPECT_EQ(Format("%g", 0.0001), "0.0001");
    EXPECT_EQ(Format("%g", 0.00001), "1e-05");
    EXPECT_EQ(Format("%g", 123456789.0), "1.23457e+08");
    EXPECT_EQ(Format("%s%d", "Pipe", 12), "Pipe12");
    EXPECT_EQ(Format("%5.1f|%-4d|", 3.14159, 7), "  3.1|7   |");

    // Long enough to show a result cut off by a fixed buffer.
    const std::string longText(1500, 'q');
    const std::string formatted = Format("[%s] %.2f", longText.c_str(), 1.0);
    EXPECT_EQ(formatted, "[" + longText + "] 1.00");
    EXPECT_EQ(Format("%300d", 1).size(), 300u);
}

TEST(TextTest, AsciiCase)
{
    EXPECT_EQ(ToUpperAscii("Pit 1a \u00E9"), "PIT 1A \u00E9");
    EXPECT_EQ(ToLowerAscii("OUTLET Z"), "outlet z");
}

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(TextTest, TextFileWriterStoresEachNewlineAsCarriageReturnNewline)
{
    TempFolder folder;
    const std::string path = folder.File("report.txt");
    CTextFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // The writer doesn't look at what precedes a newline: "b\r\n" is stored as "b\r\r\n". WriteRaw
    // below leaves its newline alone.
    EXPECT_TRUE(writer.WriteString("a\nb\r\n"));
    EXPECT_TRUE(writer.WriteFormat("%.3f\n", 1.5));
    EXPECT_TRUE(writer.WriteString(""));
    EXPECT_TRUE(writer.WriteRaw("x\ny"));
    EXPECT_TRUE(writer.WriteString("\n\n"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(FileBytes(path), "a\r\nb\r\r\n1.500\r\nx\ny\r\n\r\n");
}

TEST(TextTest, TextFileWriterReportsFailure)
{
    TempFolder folder;
    CTextFileWriter writer;
    EXPECT_FALSE(writer.Open(folder.File("missing/folder/report.txt")));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.WriteString("text"));

    CTextFileWriter full;
    // On Linux this device opens but refuses data for lack of space. Buffered output may hide that
    // until the flush, so the failure is checked at Close; where the device can't be opened, the
    // check is skipped.
    if (full.Open("/dev/full")) {
        full.WriteString(std::string(100000, 'x'));
        EXPECT_FALSE(full.Close());
    }
}
