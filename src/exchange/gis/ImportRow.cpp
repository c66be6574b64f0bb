#include "exchange/gis/ImportRow.h"

void ImportRow::Clear()
{
    for (std::string& cell : m_Cells) cell.clear();
}

const std::string& ImportRow::Cell(int index) const
{
    static const std::string kEmpty;
    if (index < 0 || index >= kCellCount) return kEmpty;
    return m_Cells[static_cast<std::size_t>(index)];
}

void ImportRow::SetCell(int index, std::string_view text)
{
    if (index < 0 || index >= kCellCount) return;
    m_Cells[static_cast<std::size_t>(index)] = KeepFirstCharacters(text, kMaxCellLength);
}

std::string_view KeepFirstCharacters(std::string_view text, std::size_t maxCharacters)
{
    // Count the bytes that start a character (every byte but the continuation bytes 10xxxxxx) and
    // cut before the first one beyond the limit.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;
        if (characters == maxCharacters) return text.substr(0, i);
        ++characters;
    }
    return text;
}
