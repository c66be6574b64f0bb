#pragma once
// Design storms of Australian Rainfall and Runoff 1987: a burst of one of 21 standard durations whose
// depth is spread over its periods by the design temporal pattern of one of the eight rainfall zones,
// with one pattern for ARIs up to 30 years (group 1) and another for longer ARIs (group 2).
//
// The pattern table is shipped as readable text (res/rainfall/arr87_patterns.txt) and compiled into
// the program. It holds every row of 5 to 60 minutes (the same in every zone of a group) but only some
// of the zone rows of 90 minutes and longer; a storm that needs a row the table does not hold is
// refused with a message naming the zone, the duration and the ARI group.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CStorm;

inline constexpr int kArr87ZoneCount = 8;
inline constexpr int kArr87DurationCount = 21;
inline constexpr int kArr87AriGroupCount = 2;

// The standard durations (minutes) of the storms, by duration index, and the number of periods of
// each; the pattern step is the duration over the periods.
inline constexpr int kArr87Durations[kArr87DurationCount] = {5,   10,  15,  20,  25,   30,   45,
                                                             60,  90,  120, 180, 270,  360,  540,
                                                             720, 1080, 1440, 1800, 2160, 2880, 4320};
inline constexpr int kArr87PeriodCounts[kArr87DurationCount] = {1,  2,  3,  4,  5,  6,  9,  12, 18, 24, 12,
                                                                18, 12, 18, 24, 18, 24, 15, 18, 24, 18};
// The periods of all durations together: the length of one zone's run of rows.
inline constexpr int kArr87ZoneValueCount = 285;

// The durations as the storm dialogs list them, by duration index.
inline constexpr const char* kArr87DurationTexts[kArr87DurationCount] = {
    "5 minutes", "10 minutes", "15 minutes", "20 minutes", "25 minutes", "30 minutes", "45 minutes",
    "1 hour",    "1.5 hours",  "2 hours",    "3 hours",    "4.5 hours",  "6 hours",    "9 hours",
    "12 hours",  "18 hours",   "24 hours",   "30 hours",   "36 hours",   "48 hours",   "72 hours"};

// The rainfall zones, by zone index (0 is zone 1).
inline constexpr const char* kArr87ZoneTexts[kArr87ZoneCount] = {
    "Zone 1 - S.E. Coast and Tasmania",
    "Zone 2 - Murray Darling",
    "Zone 3 - N.E. Coast",
    "Zone 4 - Timor Sea and Gulf of Carpentaria",
    "Zone 5 - Central Australia",
    "Zone 6 - S.A. Gulf",
    "Zone 7 - Indian Ocean",
    "Zone 8 - S.W. Coast"};

// What is said of a zone index or duration index outside the table.
inline constexpr const char* kArr87OutsideTableMessage =
    "AR&R 1987 design storms can only be built for Zones 1 to 8 and the standard durations of 5 minutes "
    "to 72 hours.";

// The pattern table as shipped, compiled in from res/rainfall/arr87_patterns.txt.
extern const std::string_view kArr87PatternText;

// The ARI group of an ARI in years: 1 up to and including 30 years, 2 above.
int Arr87AriGroup(int ari);

// The design temporal patterns: for every ARI group, zone and duration, the percentages of the storm's
// depth in each period, in time order.
class CArr87PatternTable {
public:
    // Reads a table text (the layout of res/rainfall/arr87_patterns.txt). A row at fault is not held;
    // the faults, each with its line number, are kept.
    explicit CArr87PatternTable(std::string_view text);

    // The table compiled into the program.
    static const CArr87PatternTable& Shipped();

    // What was wrong with the text; empty for a sound table.
    const std::vector<std::string>& Faults() const { return m_Faults; }

    // The percentages of one row (ARI group 1 or 2, zone index 0..7, duration index 0..20); empty
    // when the table does not hold the row or the arguments name none.
    std::span<const double> FindRow(int ariGroup, int zoneIndex, int durationIndex) const;

    // Why the storm of that zone, ARI and duration cannot be built, or empty when it can.
    std::string CheckStorm(int zoneIndex, int ari, int durationIndex) const;

    // The storm of that zone, ARI and duration with the given average intensity (mm/h): N periods of
    // duration / N minutes, period i getting percentage(i) / 100 x average intensity x N rounded to two
    // decimals (half up), and a trailing 0. Nothing else of the new storm is set. When the storm
    // cannot be built the reason is shown in a message box and the result is null.
    std::unique_ptr<CStorm> BuildStorm(int zoneIndex, int ari, int durationIndex, float averageIntensity) const;

private:
    struct Zone {
        std::array<double, kArr87ZoneValueCount> values{};
        std::array<bool, kArr87DurationCount> held{};
    };
    Zone m_Zones[kArr87AriGroupCount][kArr87ZoneCount];
    std::vector<std::string> m_Faults;
};

// BuildStorm of the shipped table.
std::unique_ptr<CStorm> BuildArr87Storm(int zoneIndex, int ari, int durationIndex, float averageIntensity);

// CheckStorm of the shipped table: callers that build many storms ask first and report once.
std::string CheckArr87Storm(int zoneIndex, int ari, int durationIndex);
