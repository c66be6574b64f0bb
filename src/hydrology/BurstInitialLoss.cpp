// The burst initial loss of a storm from the table pasted out of the rainfall data hub.

#include "hydrology/LossModel.h"

#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

double CContinuingLossModel::LookUpBurstInitialLoss(const CStorm& storm) const
{
    double duration = std::atof(storm.m_DurationText.c_str());
    if (storm.m_DurationText.find("hour") != std::string::npos) duration *= 60.0;
    const std::string key = Format("%g", std::max(60.0, duration));
    const int column = DataHubAepColumn(storm.m_Aep);

    // Lines end in CR LF as copied on Windows, or in LF alone.
    const std::string_view table = m_PerviousInitialLoss;
    bool inSection = false;
    std::size_t start = 0;
    while (start <= table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        std::string_view line = table.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.find("[BURSTIL]") != std::string_view::npos) inSection = true;
        if (line.find("[BURSTIL_META]") != std::string_view::npos) return -1.0;
        // The row's whole duration field must be the key: "1200" is no row for a 120-minute storm.
        if (!inSection || line.substr(0, line.find(',')) != key) continue;

        // The row: the duration, then one loss per AEP column.
        std::size_t field = 0;
        std::size_t position = 0;
        while (field < static_cast<std::size_t>(column)) {
            position = line.find(',', position);
            if (position == std::string_view::npos) return -1.0; // the row has no value in that column
            ++position;
            ++field;
        }
        const std::size_t comma = line.find(',', position);
        const std::string value(line.substr(position, comma == std::string_view::npos ? line.npos : comma - position));
        return std::atof(value.c_str());
    }
    return -1.0;
}
