/*
 * Converts text between UTF-8 and Windows-1252, formats printf-style, and writes text files with
 * "\r\n" line ends. Both conversions go through single code points and share one table for the
 * bytes 0x80 to 0x9F, so the two directions cannot drift apart. Format and WriteFormat both build
 * their text in FormatList. A writer runs from Open through its writes to Close: the first failed
 * write is remembered in m_Failed, later writes then do nothing, and Close either commits the
 * whole file or abandons it.
 */
#include "platform/Text.h"

#include <array>
#include <cstdarg>
#include <exception>
#include <vector>

namespace {

// Characters of the bytes 0x80 to 0x9F; the bytes the code page leaves undefined keep their own
// value as a control character.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Windows-1252 byte of a character, or -1 when it has none.
int Windows1252Byte(char32_t c)
{
    // In these two ranges the byte equals the code point: U+00E9 is byte 0xE9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    // The position in the table gives the byte: U+20AC at index 0 is 0x80, U+0178 at index 31 is
    // 0x9F.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Decodes one UTF-8 sequence at text[pos]. Returns the code point and advances pos; a malformed
// sequence (bad lead byte, missing continuation, overlong form, surrogate, above U+10FFFF) yields
// -1 and advances pos by one byte.
long DecodeUtf8(std::string_view text, std::size_t& pos)
{
    // Plain char may be signed, so without the cast a byte such as 0xE2 could turn negative and
    // fail the range tests.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return static_cast<long>(lead);
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are refused below together
    // with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    // A sequence cut off by the end of the text is refused before any byte past the end is read.
    if (pos + length > text.size()) {
        ++pos;
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(pos + i);
        // Skipping only the lead byte keeps the byte that broke the sequence: 0xE2 followed by 'A'
        // gives -1, then 'A'.
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    // These can only be seen in the finished value: E0 80 80 gives 0, below 0x800, and F4 90 80 80
    // gives 0x110000.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += length;
    return static_cast<long>(c);
}

// The first pass formats into the small buffer and also learns the full length; a second pass runs
// only when the text did not fit.
std::string FormatList(const char* format, std::va_list args)
{
    char small[256];
    // vsnprintf uses up the argument list it is given, so the first pass works on a copy and args
    // stays fresh for the second.
    std::va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    // The length leaves out the closing zero: 255 characters still fit, while 256 need the large
    // buffer, which has one byte more for that zero.
    if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
    std::vector<char> large(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(large.data(), large.size(), format, args);
    return std::string(large.data(), static_cast<std::size_t>(needed));
}

} // namespace

void AppendUtf8(std::string& text, char32_t c)
{
    // Replaced before the length is chosen, so U+FFFD takes the three-byte branch like any other
    // character of its range.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six bits 0x29
        // into the next.
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string text;
    // Only a starting size: a byte from 0x80 up grows to two or three bytes, as 0x80 does to E2 82
    // AC.
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            text.push_back(ch);
        } else if (b < 0xA0) {
            AppendUtf8(text, kHighControls[b - 0x80]);
        } else {
            AppendUtf8(text, b);
        }
    }
    return text;
}

std::string Utf8ToWindows1252(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            bytes.push_back(text[pos++]);
            continue;
        }
        const long c = DecodeUtf8(text, pos);
        // A valid character without a byte gives one '?' however long its sequence, while a
        // malformed sequence gives one for each byte skipped.
        const int out = c < 0 ? -1 : Windows1252Byte(static_cast<char32_t>(c));
        bytes.push_back(out < 0 ? '?' : static_cast<char>(out));
    }
    return bytes;
}

std::string Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text = FormatList(format, args);
    va_end(args);
    return text;
}

std::string ToUpperAscii(std::string text)
{
    // Comparing plain ranges keeps the result independent of the locale and leaves the bytes of
    // multi-byte UTF-8 characters whole.
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Comparing with the count taken at Open, not with zero, lets a writer opened during an unwinding
// still commit when it ends normally. The result of Close is lost here, so a caller who needs it
// calls Close first.
CTextFileWriter::~CTextFileWriter()
{
    // A writer left by an exception holds an unfinished text: the earlier file stays.
    if (m_Open && std::uncaught_exceptions() > m_UncaughtAtOpen) {
        m_Out.Abandon();
        m_Open = false;
        return;
    }
    Close();
}

bool CTextFileWriter::Open(const std::string& path)
{
    // A file still open is finished first and its result dropped; it is put in place even if the
    // new path then cannot be opened.
    Close();
    m_Path = path;
    m_Failed = false;
    m_UncaughtAtOpen = std::uncaught_exceptions();
    m_Open = m_Out.Open(path);
    return m_Open;
}

bool CTextFileWriter::WriteRaw(const void* data, std::size_t size)
{
    if (!m_Open) return false;
    // After one failure nothing more reaches the file, so no later part can follow a gap.
    if (size != 0 && !m_Failed && !m_Out.Write(data, size)) m_Failed = true;
    return !m_Failed;
}

// Writes the stretches between newlines and a "\r\n" for each newline: "a\nb" goes out as "a",
// "\r\n", "b". The single results can be ignored because m_Failed keeps any failure.
bool CTextFileWriter::WriteString(std::string_view text)
{
    if (!m_Open) return false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            WriteRaw(text.data() + start, text.size() - start);
            break;
        }
        WriteRaw(text.data() + start, newline - start);
        WriteRaw("\r\n", 2);
        start = newline + 1;
    }
    return !m_Failed;
}

bool CTextFileWriter::WriteFormat(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::string text = FormatList(format, args);
    va_end(args);
    return WriteString(text);
}

bool CTextFileWriter::Close()
{
    if (!m_Open) return true;
    // Cleared first, so that a second Close or the destructor does not commit again.
    m_Open = false;
    // Commit is not even tried after a failed write.
    const bool ok = !m_Failed && m_Out.Commit();
    if (!ok) m_Out.Abandon();
    m_Failed = false;
    return ok;
}
