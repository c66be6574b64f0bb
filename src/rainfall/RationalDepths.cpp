/*
 * Builds the minor and major depth tables from CSV files that the person chooses. For each file
 * the import loop calls ReadDepthsFile, which gathers the heading lines, finds the two AEP columns
 * in the header row and then collects the rows of the table durations. Its findings go into a
 * FileTables of their own and join the caller's tables only when the file was read to its end. A
 * second file is asked for only while one of the tables is still empty.
 */
#include "rainfall/RationalDepths.h"

#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/ImportText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kNotDepthsFile = "This is not a valid BOM depths-table csv file";
constexpr const char* kIntensitiesFile =
    "It appears this file contains intensities (mm/h).  You need to set units to mm before downloading the csv "
    "file.  Please try again.";
constexpr const char* kNeedVeryFrequent =
    "Some AEP data not found.  You need another BOM CSV file containing Very Frequent data.  Are you ready?";
constexpr const char* kNeedFrequentInfrequent =
    "Some AEP data not found.  You need another BOM CSV file containing IFDs (Frequent and Infrequent).  Are you "
    "ready?";

// The durations (minutes) whose rows the tables take.
constexpr int kTableDurations[] = {5,   10,  15,  22,  30,  45,   60,   90,   120,  150,
                                   180, 270, 360, 540, 720, 1080, 1440, 2160, 2880, 3600};

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The whole number at the start of a cell, as the C library's atoi reads it (0 when there is none).
long WholeNumberOf(std::string_view cell)
{
    // strtol needs a terminated string, and a cell is only a view into the middle of the line.
    const std::string text(cell);
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // A figure too large for a long counts as 0, which is not a table duration, so its row is
    // skipped.
    return errno == ERANGE ? 0 : value;
}

// What a single file gave, kept apart from the caller's tables so that a refusal halfway through
// leaves no partial rows in them.
struct FileTables {
    std::string minorTable;
    std::string majorTable;
    std::string location;
};

enum class FileRead {
    Read,
    RefusedHeading, // not a depths file, or one of intensities: the location goes too
    Refused,
};

// Reads one depths file. takeMinor and takeMajor say which of the two columns the file may give.
FileRead ReadDepthsFile(const std::string& path, bool secondFile, const char* minorColumn, const char* majorColumn,
                        bool takeMinor, bool takeMajor, FileTables& read)
{
    CImportTextFile file(path);
    std::string line;
    // Heading lines run up to the header row, known by its two leading Duration cells. A file that
    // ends before that row is not a depths file.
    for (;;) {
        const CImportTextFile::ReadResult result = file.ReadLine(line);
        if (result == CImportTextFile::ReadResult::End) {
            AfxMessageBox(kNotDepthsFile, MB_OK);
            return FileRead::RefusedHeading;
        }
        if (result == CImportTextFile::ReadResult::TooLong) {
            AfxMessageBox(DamagedLineMessage(path, file.LineNumber(), kLongLineFault), MB_OK);
            return FileRead::RefusedHeading;
        }
        // This test comes before the one for mm/h, so only the lines above the header row can
        // refuse the file for its units.
        if (Contains(line, "Duration,Duration")) break;
        if (Contains(line, "mm/h")) {
            AfxMessageBox(kIntensitiesFile, MB_OK);
            return FileRead::RefusedHeading;
        }
        // The heading line keeps its line feed; "\r\n" follows it.
        std::string heading = line;
        if (file.LineHadLineFeed()) heading += '\n';
        std::replace(heading.begin(), heading.end(), ',', '\t');
        if (Contains(heading, "AEP") || Contains(heading, "Exceedance") || (secondFile && Contains(heading, "Copyright")))
            continue;
        read.location += ImportedText(heading);
        read.location += "\r\n";
    }
    read.location += "\r\n\r\n";

    // The header row: after the first cell the cells are numbered 1, 2, ...; each AEP names the first
    // column that passes its test.
    int minorAt = -1;
    int majorAt = -1;
    {
        const std::vector<std::string_view> cells = SplitAtCommas(line);
        for (std::size_t column = 1; column < cells.size(); ++column) {
            // The label is compared through string_view so that the characters are compared; two
            // plain char pointers would compare addresses.
            const char* label = AepOfDepthsHeaderCell(cells[column]);
            if (!label) continue;
            // The two tests are independent because one column may serve both tables: 10% is
            // offered as a minor and as a major AEP.
            if (minorAt < 0 && std::string_view(label) == minorColumn) minorAt = static_cast<int>(column);
            if (majorAt < 0 && std::string_view(label) == majorColumn) majorAt = static_cast<int>(column);
        }
    }
    // Dropping the column of a table that is already filled keeps its rows from being added twice,
    // and keeps an empty cell in that column from refusing this file.
    if (!takeMinor) minorAt = -1;
    if (!takeMajor) majorAt = -1;

    // Data rows of the table durations; the depth cells are numbered in step with the header from 2.
    for (;;) {
        const CImportTextFile::ReadResult result = file.ReadLine(line);
        // A file without either column also ends here as Read, with empty tables. The caller takes
        // that as a missing AEP and offers to read another file.
        if (result == CImportTextFile::ReadResult::End) return FileRead::Read;
        if (result == CImportTextFile::ReadResult::TooLong) {
            AfxMessageBox(DamagedLineMessage(path, file.LineNumber(), kLongLineFault), MB_OK);
            return FileRead::Refused;
        }
        const std::vector<std::string_view> cells = SplitAtCommas(line);
        if (cells.size() < 2) continue;
        // The second cell holds the duration in minutes. Rows of other durations, such as 4320,
        // are passed over before their depths are checked, so gaps there do no harm.
        const long minutes = WholeNumberOf(cells[1]);
        if (std::find(std::begin(kTableDurations), std::end(kTableDurations), minutes) == std::end(kTableDurations))
            continue;

        const std::size_t filled = CountFilledCells(cells);
        // Columns 0 and 1 are the duration cells, so a depth can start only at column 2. A row
        // that is too short gives no value, just as a blank cell does.
        const auto depthAt = [&](int column) -> std::optional<std::string> {
            const auto at = static_cast<std::size_t>(column);
            if (at < 2 || at >= filled || IsBlankCell(cells[at])) return std::nullopt;
            return ImportedText(cells[at]);
        };
        std::optional<std::string> minorDepth;
        std::optional<std::string> majorDepth;
        // A wanted depth that is missing refuses the whole file, since otherwise the table would
        // lack one of its durations without notice.
        if (minorAt >= 0 && !(minorDepth = depthAt(minorAt))) {
            AfxMessageBox(DamagedLineMessage(path, file.LineNumber(), kEmptyCellFault), MB_OK);
            return FileRead::Refused;
        }
        if (majorAt >= 0 && !(majorDepth = depthAt(majorAt))) {
            AfxMessageBox(DamagedLineMessage(path, file.LineNumber(), kEmptyCellFault), MB_OK);
            return FileRead::Refused;
        }
        // The depth goes in as text, without being turned into a number: 60 minutes and 25.4 give
        // the line "60\t25.4\r\n".
        if (minorDepth) read.minorTable += Format("%d\t%s\r\n", static_cast<int>(minutes), minorDepth->c_str());
        if (majorDepth) read.majorTable += Format("%d\t%s\r\n", static_cast<int>(minutes), majorDepth->c_str());
    }
}

} // namespace

bool ImportRationalDepthTables(int minorChoice, int majorChoice, RationalDepthTables& tables)
{
    // Emptied before the choices are checked, so a choice out of range also leaves the texts
    // empty.
    tables = RationalDepthTables();
    if (minorChoice < 0 || minorChoice >= kRationalMinorAepCount || majorChoice < 0 ||
        majorChoice >= kRationalMajorAepCount)
        return false;
    const char* minorColumn = kRationalMinorAeps[minorChoice].column;
    const char* majorColumn = kRationalMajorAeps[majorChoice].column;

    for (int fileIndex = 0; fileIndex < 2; ++fileIndex) {
        FileChoice choice;
        choice.title = "Please select BOM depths-table file";
        choice.filter = "*.csv";
        choice.defaultExtension = "csv";
        const std::optional<std::string> path = FileDialogService().ChooseFile(choice);
        // Cancelling at the second file returns false but keeps what the first file gave.
        if (!path) return false;

        // A table that an earlier file filled is not added to again.
        FileTables read;
        // An empty table is the sign that its column is still wanted, so the second file is read
        // only for what the first one lacked.
        const FileRead result = ReadDepthsFile(*path, fileIndex == 1, minorColumn, majorColumn,
                                               tables.minorTable.empty(), tables.majorTable.empty(), read);
        if (result == FileRead::RefusedHeading) tables.location.clear();
        if (result != FileRead::Read) return false;
        tables.minorTable += read.minorTable;
        tables.majorTable += read.majorTable;
        tables.location += read.location;

        if (!tables.minorTable.empty() && !tables.majorTable.empty()) return true;
        // There is no third file: a table still empty after the second one fails the import.
        if (fileIndex == 1) return false;
        // The empty table picks the question, the minor one being tested first.
        const char* question = tables.minorTable.empty() ? kNeedVeryFrequent : kNeedFrequentInfrequent;
        if (AfxMessageBox(question, MB_YESNO) != IDYES) return false;
    }
    return false;
}
