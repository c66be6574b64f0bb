#pragma once
// Reading the text files that the rainfall imports take from outside the program: the rainfall data
// hub's temporal-pattern and site files and the meteorological agency's depths tables.
//
// Lines are read whole, however long, up to kMaxImportLineLength bytes; a longer line marks the file
// as damaged instead of being cut into pieces. Cells are split at every comma, so an empty cell keeps
// its place and never moves the cells after it into the wrong column.

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The longest line an import reads (1 MiB); the files hold lines of a few thousand bytes at most.
inline constexpr std::size_t kMaxImportLineLength = std::size_t(1) << 20;

class CImportTextFile {
public:
    enum class ReadResult {
        Line,    // a line was read
        End,     // the end of the file: no line
        TooLong, // the line is longer than kMaxImportLineLength; reading stops
    };

    explicit CImportTextFile(const std::string& path);
    bool IsOpen() const { return m_File.is_open(); }
    const std::string& Path() const { return m_Path; }

    // Reads the next line without its line end ("\n" or "\r\n"). The last line of a file without a
    // final line feed is a line too.
    ReadResult ReadLine(std::string& line);
    // The number of the line last read, from 1.
    int LineNumber() const { return m_LineNumber; }
    // Whether the line last read ended in a line feed (false only for a last line without one).
    bool LineHadLineFeed() const { return m_HadLineFeed; }

private:
    std::string m_Path;
    std::ifstream m_File;
    int m_LineNumber = 0;
    bool m_HadLineFeed = false;
};

// The cells of a line split at every comma: n commas give n + 1 cells, empty ones included.
std::vector<std::string_view> SplitAtCommas(std::string_view line);

// True for a text of blanks, tabs and carriage returns only (or none).
bool IsBlankCell(std::string_view cell);

// The number of cells up to and including the last one that is not blank: the cells that trailing
// commas add are not counted.
std::size_t CountFilledCells(const std::vector<std::string_view>& cells);

// The text without blanks and tabs at either end.
std::string_view TrimCell(std::string_view cell);

// Bytes read from an outside file as the program's UTF-8 text: valid UTF-8 is kept as it is, any
// other text is taken as Windows-1252.
std::string ImportedText(std::string_view bytes);

// The AEP label ("1EY", "1 in 200") that a cell of the header row of the agency's depths file names;
// nullptr for none. The tests run in this order and the first that passes decides: "1EY" (the cell
// equals "1EY" or contains "63.2"), "50%" and "20%" (contains), "10%", "5%", "2%", "1%" (equals),
// "0.5EY", "0.2EY" (contains), "12EY", "6EY", "4EY", "3EY", "2EY", "1 in 200", "1 in 500",
// "1 in 1000", "1 in 2000" (equals).
const char* AepOfDepthsHeaderCell(std::string_view cell);

// The message that refuses a damaged file, naming the file and the line: "Line <n> of the file
// <path> <fault>.  Please check the file and try again." The faults the imports name:
inline constexpr const char* kEmptyCellFault = "has an empty cell where a number is needed";
inline constexpr const char* kLongLineFault = "is too long";
std::string DamagedLineMessage(const std::string& path, int lineNumber, const std::string& fault);
