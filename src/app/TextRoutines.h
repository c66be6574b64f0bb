#pragma once
// Text routines shared by the import, paste and export code: splitting pasted spreadsheet rows and
// comma-separated lines into text cells, trimming and searching texts, reading lines from files, and
// the byte substitution of the program's scrambled support files and stored texts.
//
// All work on std::string: a line of any length is handled whole. Only the text cells keep their
// fixed limit of 99 characters, which belongs to the row layout of the imports.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class ImportRow;

// Splits one tab-separated line into the cells of an import row. Every cell is emptied first; the
// line is read up to its end or its first carriage return; each tab closes the current cell and
// opens the next; a cell keeps its first 99 characters. Reading stops at the 122nd tab, so at most
// the 122 cells of the row are filled.
void SplitTabFields(std::string_view line, ImportRow& cells);

// Splits a tab-separated clipboard row into its first two cells in the same way (each at most 99
// characters, both emptied first); the rest of the row is ignored.
void SplitClipboardRow(std::string_view line, std::array<std::string, 2>& cells);

// Rewrites a comma-separated line for the tab splitter: a double quote toggles the inside-quotes
// state and is dropped; two adjacent double quotes become "N/A"; a comma followed by another comma
// becomes a tab and "-1" (so an empty field reads as -1); any other comma becomes a tab outside
// quotes and stays a comma inside them.
void ConvertCsvLineToTabs(std::string& line);

// Puts a blank between two adjacent double quotes, from the third character of the line on, so that
// an empty quoted field survives tokenising. A pair at the very start of the line is left alone.
void PadEmptyQuotedFields(std::string& line);

// The text made safe as the content of an XML element or attribute: "&", "<", ">", '"' and "'"
// become the entities "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;". Every other byte is kept.
std::string EscapeXmlText(std::string_view text);
// The inverse of EscapeXmlText: the five entities become their characters again, in one pass from
// the left, so that "&amp;lt;" gives "&lt;". Any other "&" is kept as it is.
std::string UnescapeXmlText(std::string_view text);

// The text as one quoted field of a MapInfo MID row: enclosed in double quotes, with each double
// quote inside it doubled, so that a comma or a quote in a name cannot split or end the field.
std::string QuoteMidText(std::string_view text);

// The text as one cell of a tab-separated spreadsheet row: each tab, carriage return and line feed
// becomes a blank, so that a name cannot split its row into other cells or rows.
std::string TabSeparatedCellText(std::string_view text);

// The text with every "," removed.
std::string CopyWithoutCommas(std::string_view text);

// Removes trailing blanks (space characters only).
void TrimTrailingSpaces(std::string& text);

// When the text begins with white space, removes all leading white space.
void TrimLeadingSpaces(std::string& text);

// True when needle occurs in text, comparing upper-case copies of both (letters a to z).
bool FindTextNoCase(std::string_view text, std::string_view needle);
// The same for a string taken by value; the caller's string is unchanged.
bool FindInStringNoCase(std::string text, const std::string& needle);

// Reads one line of a text file: blanks before the first stored character are skipped; reading
// stops at a line feed (not stored) or at the byte 255, which is stored as the last character. The
// end of the file reads as the byte 255, so an empty last line comes back as the one byte "\xFF".
// Carriage returns stay in the line.
void ReadTextLine(std::istream& file, std::string& line);

// The byte substitution of the scrambled support files and stored texts. It is its own inverse:
// the same mapping scrambles and unscrambles. The bytes 0 and kScrambleKey map to themselves, so a
// scrambled text never gains a terminating zero.
inline constexpr unsigned char kScrambleKey = 0xA5;
constexpr unsigned char ScrambleByte(unsigned char byte)
{
    return (byte == 0 || byte == kScrambleKey) ? byte : static_cast<unsigned char>(byte ^ kScrambleKey);
}

// Length of the block of random filler at the start of a scrambled support file.
inline constexpr std::size_t kSupportFileFillerLength = 256;

// Copies a scrambled support file ("Graph.dat") into a readable copy: skips the filler block at the
// start of the source and passes every further byte through the substitution, in blocks of 4096
// bytes. False when the source cannot be opened, the destination cannot be created or a write fails.
bool CopyDescrambledSupportFile(const std::string& source, const std::string& destination);

// Applies the byte substitution to every character of the text, in place.
void DescrambleText(std::string& text);
