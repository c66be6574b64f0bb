/*
 * Turns lines of pasted, comma-separated or scrambled text into a form that importing and
 * exporting code can use. The two row splitters share one tab-splitting template and differ only
 * in where each cell is stored. A comma-separated line has to go through ConvertCsvLineToTabs
 * before a splitter can find its cells. The escaping and quoting functions work in the other
 * direction, making a text fit to be written into XML, MID or spreadsheet rows. No state is kept
 * between calls; the in-place functions change only the string they are given.
 */
#include "app/TextRoutines.h"

#include "exchange/gis/ImportRow.h"
#include "platform/Files.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <memory>
#include <utility>

namespace {

// Splits the line, up to its first carriage return, at tabs into at most cellCount cells and hands
// each cell's text to store(index, text). Reading stops at the tab that would open a cell beyond
// the last one.
template <class Store>
void SplitAtTabs(std::string_view line, int cellCount, Store store)
{
    const std::size_t end = line.find('\r');
    if (end != std::string_view::npos) line = line.substr(0, end);

    int cell = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            store(cell, line.substr(start));
            return;
        }
        store(cell, line.substr(start, tab - start));
        // With a cellCount of 2, "a\tb\tc" stores "a" and "b" and returns at the second tab, so
        // index never reaches cellCount. A line that ends in a tab before the limit still stores a
        // last, empty cell.
        if (++cell == cellCount) return;
        start = tab + 1;
    }
}

constexpr char AsciiUpper(char c)
{
    // Only a to z change, whatever the locale; bytes above 127 pass through as they are.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string UpperCopy(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

void SplitTabFields(std::string_view line, ImportRow& cells)
{
    // A short line stores fewer cells than the row has, so without this the rest would keep the
    // previous line's text.
    cells.Clear();
    SplitAtTabs(line, ImportRow::kCellCount,
                [&cells](int index, std::string_view text) { cells.SetCell(index, text); });
}

void SplitClipboardRow(std::string_view line, std::array<std::string, 2>& cells)
{
    cells[0].clear();
    cells[1].clear();
    SplitAtTabs(line, 2, [&cells](int index, std::string_view text) {
        cells[static_cast<std::size_t>(index)] = KeepFirstCharacters(text, ImportRow::kMaxCellLength);
    });
}

void ConvertCsvLineToTabs(std::string& line)
{
    std::string converted;
    converted.reserve(line.size() + line.size() / 4 + 4);
    bool insideQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (c == '"') {
            if (next == '"') {
                // An empty quoted field: the two quotes leave the state as it was.
                converted += "N/A";
                // Steps over the second quote, which would otherwise be read as a toggle.
                ++i;
            } else {
                insideQuotes = !insideQuotes;
            }
        } else if (c == ',') {
            // Only one comma is consumed, so the next one is judged by its own successor: "a,,b"
            // gives "a", tab, "-1", tab, "b". A comma at the end of the line has no successor and
            // leaves an empty last cell, not -1.
            if (next == ',')
                converted += "\t-1";
            else
                converted += insideQuotes ? ',' : '\t';
        } else {
            converted += c;
        }
    }
    line.swap(converted);
}

void PadEmptyQuotedFields(std::string& line)
{
    std::string padded;
    padded.reserve(line.size() + 8);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Compares characters of the original line, not of the padded copy, so an inserted blank
        // never hides a pair.
        if (i >= 2 && line[i] == '"' && line[i - 1] == '"') padded += ' ';
        padded += line[i];
    }
    line.swap(padded);
}

std::string CopyWithoutCommas(std::string_view text)
{
    std::string copy;
    copy.reserve(text.size());
    for (char c : text)
        if (c != ',') copy += c;
    return copy;
}

void TrimTrailingSpaces(std::string& text)
{
    const std::size_t last = text.find_last_not_of(' ');
    // A text of blanks only has no last character to keep and is erased from position 0.
    text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimLeadingSpaces(std::string& text)
{
    std::size_t first = 0;
    while (first < text.size() && IsWhiteSpace(text[first])) ++first;
    text.erase(0, first);
}

bool FindTextNoCase(std::string_view text, std::string_view needle)
{
    // An empty needle is found in every text.
    return UpperCopy(text).find(UpperCopy(needle)) != std::string::npos;
}

bool FindInStringNoCase(std::string text, const std::string& needle)
{
    return FindTextNoCase(text, needle);
}

void ReadTextLine(std::istream& file, std::string& line)
{
    constexpr char kEndByte = static_cast<char>(0xFF);
    line.clear();
    for (;;) {
        const auto next = file.get();
        const char c = next == std::istream::traits_type::eof() ? kEndByte : static_cast<char>(next);
        if (c == kEndByte) {
            line += c;
            return;
        }
        if (c == '\n') return;
        // Only spaces are skipped, so a leading tab stays and keeps its empty first cell.
        if (c == ' ' && line.empty()) continue;
        line += c;
    }
}

bool CopyDescrambledSupportFile(const std::string& source, const std::string& destination)
{
    FilePtr in(OpenRegularFile(source));
    if (!in) return false;
    // The copy takes the destination's place only when complete.
    CSafeFileWriter out;
    if (!out.Open(destination)) return false;

    unsigned char block[4096];
    std::size_t fillerLeft = kSupportFileFillerLength;
    while (fillerLeft > 0) {
        const std::size_t read = std::fread(block, 1, std::min(fillerLeft, sizeof block), in.get());
        // A source shorter than the filler ends here; the copy is then empty.
        if (read == 0) break;
        fillerLeft -= read;
    }
    for (;;) {
        const std::size_t read = std::fread(block, 1, sizeof block, in.get());
        if (read == 0) break;
        for (std::size_t i = 0; i < read; ++i) block[i] = ScrambleByte(block[i]);
        if (!out.Write(block, read)) return false;
    }
    // A read of 0 bytes means either the end or an error. Without this test a copy cut short by a
    // read error would be committed as complete.
    if (std::ferror(in.get())) return false;
    return out.Commit();
}

void DescrambleText(std::string& text)
{
    // The length never changes: 0x41 becomes 0xE4, and a second pass gives 0x41 back.
    for (char& c : text) c = static_cast<char>(ScrambleByte(static_cast<unsigned char>(c)));
}

std::string EscapeXmlText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Reads the source and appends elsewhere, so the "&" of an added entity is not escaped again.
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string UnescapeXmlText(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities)
                if (text.substr(i, entity.size()) == entity) {
                    plain += c;
                    // Continues behind the entity in the source, so the character just produced
                    // cannot start another entity.
                    i += entity.size();
                    replaced = true;
                    break;
                }
        }
        if (!replaced) plain += text[i++];
    }
    return plain;
}

std::string QuoteMidText(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        // Adds the extra quote; the next statement adds the original, so a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string TabSeparatedCellText(std::string_view text)
{
    std::string cell(text);
    for (char& c : cell)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return cell;
}
