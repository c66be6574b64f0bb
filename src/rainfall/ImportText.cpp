/*
 * Supplies the steps by which an import turns a file from outside into usable values: read a line,
 * split it into cells, check or trim them, and convert the bytes to UTF-8. The cells are views
 * into the line, not copies, so they hold only until that string is changed or read into again.
 * Reading reports its failures through the result value, and the caller builds the message from
 * the path and line number.
 */
#include "rainfall/ImportText.h"

#include "platform/RegularFile.h"
#include "platform/Text.h"

#include <ios>

CImportTextFile::CImportTextFile(const std::string& path) : m_Path(path)
{
    // A path that fails the check leaves the stream closed, and ReadLine then reports the end at
    // once. Binary mode keeps carriage returns in the data, so ReadLine strips them itself.
    if (CheckRegularFile(path)) m_File.open(path, std::ios::binary);
}

CImportTextFile::ReadResult CImportTextFile::ReadLine(std::string& line)
{
    line.clear();
    m_HadLineFeed = false;
    if (!m_File.is_open()) return ReadResult::End;
    std::streambuf* buffer = m_File.rdbuf();
    bool readAny = false;
    for (;;) {
        const auto next = buffer->sbumpc();
        if (next == std::streambuf::traits_type::eof()) break;
        // Tells an empty line from the end of the file: "a\n" gives one line and then End, while
        // "a\n\n" gives a second, empty line.
        readAny = true;
        const char c = std::streambuf::traits_type::to_char_type(next);
        if (c == '\n') {
            m_HadLineFeed = true;
            break;
        }
        // Tested before the byte is added, so a line of exactly the limit passes; a carriage
        // return counts towards it.
        if (line.size() >= kMaxImportLineLength) {
            // Counted here too, so that the message names the faulty line. The rest of that line
            // stays unread, and another call would return it as if it were a new line.
            ++m_LineNumber;
            line.clear();
            return ReadResult::TooLong;
        }
        line += c;
    }
    if (!readAny) return ReadResult::End;
    ++m_LineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ReadResult::Line;
}

// An empty line gives one empty cell, so the result is never empty; "10,,30" gives "10", "" and
// "30".
std::vector<std::string_view> SplitAtCommas(std::string_view line)
{
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

bool IsBlankCell(std::string_view cell)
{
    return cell.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Only the tail is dropped: "60,1.2,," counts 2, but "60,,3" counts 3, which lets a caller find
// the gap inside.
std::size_t CountFilledCells(const std::vector<std::string_view>& cells)
{
    std::size_t count = cells.size();
    while (count > 0 && IsBlankCell(cells[count - 1])) --count;
    return count;
}

std::string_view TrimCell(std::string_view cell)
{
    const std::size_t start = cell.find_first_not_of(" \t");
    // Needed before the cut below, as substr throws when its start is npos.
    if (start == std::string_view::npos) return {};
    const std::size_t end = cell.find_last_not_of(" \t");
    return cell.substr(start, end - start + 1);
}

namespace {

// The lead byte gives the length and the top bits, and each following byte adds six more: C3 A9
// becomes 3 x 64 + 41 = E9. Leads C0 and C1 could only start overlong pairs, so they are refused
// at once.
bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before the loop reads past it.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::string ImportedText(std::string_view bytes)
{
    // The text is judged as a whole: a single invalid byte sends all of it through the
    // Windows-1252 conversion. A final E9 byte, for example, lacks its two following bytes and so
    // fails the test.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

const char* AepOfDepthsHeaderCell(std::string_view cell)
{
    struct Test {
        const char* label;
        bool whole; // the cell must equal the text; otherwise contain it
        const char* text;
    };
    // Equality is needed where one text lies inside another: "2EY" is part of "12EY" and "0.2EY",
    // and "1 in 200" of "1 in 2000". Such cells must arrive without surrounding blanks.
    static constexpr Test kTests[] = {
        {"1EY", true, "1EY"},           {"1EY", false, "63.2"},         {"50%", false, "50%"},
        {"20%", false, "20%"},          {"10%", true, "10%"},           {"5%", true, "5%"},
        {"2%", true, "2%"},             {"1%", true, "1%"},             {"0.5EY", false, "0.5EY"},
        {"0.2EY", false, "0.2EY"},      {"12EY", true, "12EY"},         {"6EY", true, "6EY"},
        {"4EY", true, "4EY"},           {"3EY", true, "3EY"},           {"2EY", true, "2EY"},
        {"1 in 200", true, "1 in 200"}, {"1 in 500", true, "1 in 500"}, {"1 in 1000", true, "1 in 1000"},
        {"1 in 2000", true, "1 in 2000"},
    };
    for (const Test& test : kTests) {
        if (test.whole ? cell == test.text : cell.find(test.text) != std::string_view::npos) return test.label;
    }
    return nullptr;
}

// The fault is the end of the sentence, such as "is too long", so it starts with a verb and has no
// full stop.
std::string DamagedLineMessage(const std::string& path, int lineNumber, const std::string& fault)
{
    return Format("Line %d of the file %s %s.  Please check the file and try again.", lineNumber, path.c_str(),
                  fault.c_str());
}
