#include "rainfall/PreburstDepths.h"

#include "platform/Services.h"
#include "rainfall/Globals.h"
#include "rainfall/ImportText.h"
#include "rainfall/Storm.h"

#include <string_view>
#include <vector>

namespace {

constexpr const char* kNotSiteFile = "This is not a valid data hub .txt file";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool Refuse(const std::string& message)
{
    AfxMessageBox(message, MB_OK);
    return false;
}

struct TableLine {
    std::string text;
    int number = 0; // line of the file, from 1
};

// Reads the lines of the file's sections. The reader stops with a message on a line that is too long.
class CSiteFileReader {
public:
    explicit CSiteFileReader(const std::string& path) : m_File(path) {}

    bool IsOpen() const { return m_File.IsOpen(); }

    // The next line; false at the end of the file or (with m_Failed set, after the message) at a line
    // that is too long.
    bool Next(std::string& line)
    {
        const CImportTextFile::ReadResult read = m_File.ReadLine(line);
        if (read == CImportTextFile::ReadResult::TooLong) {
            m_Failed = true;
            Refuse(DamagedLineMessage(m_File.Path(), m_File.LineNumber(), kLongLineFault));
        }
        return read == CImportTextFile::ReadResult::Line;
    }

    // Skips the heading line after a section's marker, then takes the lines up to the one that
    // contains the end marker (or the end of the file) as the table.
    void ReadSection(const char* endMarker, std::vector<TableLine>& table)
    {
        table.clear();
        std::string line;
        if (!Next(line)) return;
        while (Next(line)) {
            if (Contains(line, endMarker)) return;
            table.push_back({line, m_File.LineNumber()});
        }
    }

    bool Failed() const { return m_Failed; }
    const std::string& Path() const { return m_File.Path(); }

private:
    CImportTextFile m_File;
    bool m_Failed = false;
};

} // namespace

bool ReadPreburstTable(const std::string& path, std::string& table)
{
    table.clear();
    CSiteFileReader reader(path);
    std::string line;
    bool found = false;
    while (reader.Next(line)) {
        if (Contains(line, "[PREBURST]")) {
            found = true;
            break;
        }
    }
    if (reader.Failed()) return false;
    if (!found) return Refuse(kNotSiteFile);

    std::vector<TableLine> rows;
    reader.ReadSection("[PREBURST_META]", rows);
    // A later transformed section replaces the table; so would any further one.
    while (!reader.Failed() && reader.Next(line)) {
        if (Contains(line, "[PREBURST_TRANS]")) reader.ReadSection("[PREBURST_TRANS_META]", rows);
    }
    if (reader.Failed()) return false;

    // Cells are split at every comma, so an empty cell is refused rather than read as the next one.
    for (const TableLine& row : rows) {
        if (IsBlankCell(row.text)) continue;
        const std::vector<std::string_view> cells = SplitAtCommas(row.text);
        const std::size_t filled = CountFilledCells(cells);
        for (std::size_t i = 0; i < filled; ++i) {
            if (IsBlankCell(cells[i])) return Refuse(DamagedLineMessage(path, row.number, kEmptyCellFault));
        }
    }
    for (const TableLine& row : rows) {
        table += ImportedText(row.text);
        table += '\n';
    }
    return true;
}

PreburstImportResult ImportPreburstDepths()
{
    const std::string question = std::string("Before proceeding you should download pre-burst rainfall depths from "
                                             "the ARR data hub:\r\n") +
                                 "  1. Enter latitude & longitude, tick Storm Losses and\r\n" +
                                 "      Median Preburst Depths and Ratios, click Submit Query\r\n" +
                                 "  2. Scroll down, RIGHT click Download TXT,\r\n" + "      select Save Target As\r\n\r\n" +
                                 "Are you ready to proceed?";
    if (AfxMessageBox(question, MB_YESNO) != IDYES) return PreburstImportResult::Cancelled;

    FileChoice choice;
    choice.title = "Please select data hub .txt file";
    choice.filter = "ARR data hub file (*.txt) ||";
    choice.defaultExtension = "txt";
    choice.initialPath = "*.txt";
    const std::optional<std::string> path = FileDialogService().ChooseFile(choice);
    if (!path) return PreburstImportResult::Cancelled;

    std::string table;
    if (!ReadPreburstTable(*path, table)) return PreburstImportResult::Refused;

    std::string missing;
    for (CStorm* storm : *g_EnsembleStormList) storm->LookUpPreburstDepth(table, missing);
    if (!missing.empty()) {
        AfxMessageBox("Some storms were not found in the ARR data hub.  You will need to set pre-burst values for "
                      "these manually:\r\n" +
                          missing,
                      MB_OK);
    }
    return PreburstImportResult::Done;
}
