#pragma once
// Text helpers: the conversion between the program's UTF-8 texts and the single-byte Windows-1252
// texts of project, database and settings files; printf-style formatting of any length; and the
// writer of text files with the line ends of the original platform's text mode.

#include "platform/Files.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Windows-1252 bytes to UTF-8. Every byte has a character: the five bytes that the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters U+0081 and so on, so that a
// text read and written back keeps its bytes.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. A character without a Windows-1252 byte, and every byte of a malformed
// UTF-8 sequence, becomes '?'.
std::string Utf8ToWindows1252(std::string_view text);

// Appends one character, given as a code point, to a UTF-8 text. A surrogate or a value above
// U+10FFFF is appended as U+FFFD.
void AppendUtf8(std::string& text, char32_t codePoint);

// printf-style formatting with the C library's exact conversions, of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII-only case mapping; bytes outside A-Z / a-z are left as they are.
std::string ToUpperAscii(std::string text);
std::string ToLowerAscii(std::string text);

// Writes a text file the way the original platform's text mode does: every "\n" of a text is stored
// as "\r\n", so a "\r\n" in a text is stored as "\r\r\n". Texts are written byte for byte otherwise.
// The file is written through the safe writer of platform/Files: it takes the place of an earlier
// file of the same name only at Close, and only when every write succeeded. Every operation reports
// failure through its result; after a failed write Close reports the failure too.
class CTextFileWriter {
public:
    CTextFileWriter() = default;
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // Starts the file. False when it cannot be written (a folder, a file marked read-only, a folder
    // where no file can be made).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_Open; }
    const std::string& GetPath() const { return m_Path; }

    // Writes a text with each "\n" stored as "\r\n".
    bool WriteString(std::string_view text);
    // printf-style, then as WriteString.
    bool WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes bytes exactly as given.
    bool WriteRaw(const void* data, std::size_t size);
    bool WriteRaw(std::string_view bytes) { return WriteRaw(bytes.data(), bytes.size()); }

    // Puts the file in place; false when any write or the close failed (an earlier file of the same
    // name is then as it was). Closing a closed writer returns true. A writer destroyed while an
    // exception passes writes nothing; otherwise destroying it closes it.
    bool Close();
    // Why Open, a write or Close failed (ok when nothing did).
    const FileResult& Result() const { return m_Out.Result(); }

private:
    CSafeFileWriter m_Out;
    std::string m_Path;
    bool m_Open = false;
    bool m_Failed = false;
    int m_UncaughtAtOpen = 0;
};
