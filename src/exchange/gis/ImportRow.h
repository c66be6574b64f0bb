#pragma once
// The row of text cells into which every import of network data (spreadsheet paste, MapInfo rows,
// shapefile attribute records, the XML file) first turns one record. A row has 122 cells; each cell
// holds at most 99 characters, as the 100-byte cells of the exchange layouts do, and an empty cell
// means "not given". Builders and element checks read the cells by number.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class ImportRow {
public:
    static constexpr int kCellCount = 122;
    static constexpr int kCellBytes = 100;
    static constexpr std::size_t kMaxCellLength = kCellBytes - 1;

    // Empties every cell.
    void Clear();

    // The text of a cell; an empty text for a number outside the row.
    const std::string& Cell(int index) const;
    bool IsCellEmpty(int index) const { return Cell(index).empty(); }

    // Replaces a cell's text, keeping its first 99 characters. A number outside the row is ignored.
    void SetCell(int index, std::string_view text);

private:
    std::array<std::string, kCellCount> m_Cells;
};

class shapelist;

// The overflow routes an import collected apart (in the order of the container's chain) join the
// project's network: each takes a polyline from its upstream node, the label offset (5, 0) and its
// place at the middle of the polyline's first segment.
void AddCollectedRoutesToNetwork(shapelist& routes);

// The first maxCharacters characters of a UTF-8 text (a character is never cut in half).
std::string_view KeepFirstCharacters(std::string_view text, std::size_t maxCharacters);
