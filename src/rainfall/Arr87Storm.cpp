/*
 * Reads the temporal pattern table once from its text and turns its rows into storms. The
 * constructor splits the text into blocks, checks each row and copies the sound ones into a flat
 * array per ARI group and zone; what it rejects is recorded as a fault and reading goes on.
 * FindRow is the one way back to those values: CheckStorm words an empty result as a refusal, and
 * BuildStorm asks CheckStorm first, then scales the row by the average intensity. The two free
 * functions at the end do the same on the shared shipped table.
 */
#include "rainfall/Arr87Storm.h"

#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// How far the percentages of a row may add up away from 100: the published rows carry one decimal.
constexpr double kSumTolerance = 0.25;

// Position of the first value of each duration's row within a zone's run of rows.
constexpr std::array<int, kArr87DurationCount> kRowOffsets = [] {
    // A running sum of the period counts: 5, 10, 15 and 20 minutes have 1, 2, 3 and 4 periods, so
    // their rows start at 0, 1, 3 and 6.
    std::array<int, kArr87DurationCount> offsets{};
    int sum = 0;
    for (int i = 0; i < kArr87DurationCount; ++i) {
        offsets[i] = sum;
        sum += kArr87PeriodCounts[i];
    }
    return offsets;
}();
// The last row starts at 267 and has 18 values, which makes 285. Changing a period count without
// the zone's value count stops the build here instead of letting rows run past the array.
static_assert(kRowOffsets[kArr87DurationCount - 1] + kArr87PeriodCounts[kArr87DurationCount - 1] ==
              kArr87ZoneValueCount);

// A carriage return counts as blank, so a text with Windows line ends still passes the test for
// the closing bracket and the parse of a row's last number.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The whole text as a number of that type, or false.
template <class T>
bool ParseWhole(std::string_view text, T& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it cannot use, so "12x" is refused only
    // because the end pointer must be reached. It skips no leading blanks either, hence the
    // callers trim first.
    return result.ec == std::errc() && result.ptr == end;
}

int DurationIndexOf(int minutes)
{
    for (int i = 0; i < kArr87DurationCount; ++i) {
        if (kArr87Durations[i] == minutes) return i;
    }
    return -1;
}

std::string BlockName(int group, int zone) { return Format("[group %d zone %d]", group, zone); }

// Reads "[group G zone Z]"; false when the line is not of that form.
bool ParseBlockHeader(std::string_view line, int& group, int& zone)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    // sscanf needs a terminated string, which a view into the table text is not.
    const std::string inner(line.substr(1, line.size() - 2));
    int consumed = 0;
    // %n does not count towards the result of 2. It records how far the match got, so that "[group
    // 1 zone 2 x]" fails the length comparison below.
    if (std::sscanf(inner.c_str(), "group %d zone %d%n", &group, &zone, &consumed) != 2) return false;
    return consumed == static_cast<int>(inner.size());
}

} // namespace

int Arr87AriGroup(int ari) { return ari > 30 ? 2 : 1; }

// Works line by line with two states: zone points to the block being filled, and skippingBlock
// silences the rows under a rejected header, so that one bad header does not bring a fault for
// each of its rows.
CArr87PatternTable::CArr87PatternTable(std::string_view text)
{
    bool blockSeen[kArr87AriGroupCount][kArr87ZoneCount] = {};
    Zone* zone = nullptr;            // block being read; null outside a block
    bool skippingBlock = false;      // inside a block at fault: its rows are ignored
    int blockGroup = 0;
    int blockZone = 0;
    std::array<bool, kArr87DurationCount> rowSeen{};

    const auto fault = [this](int lineNumber, const std::string& what) {
        m_Faults.push_back(Format("line %d: ", lineNumber) + what);
    };
    // Runs at every new header and once after the last line, as a block has no end mark of its
    // own. Clearing zone keeps a block from being reported twice.
    const auto closeBlock = [&] {
        if (!zone) return;
        for (int i = 0; i < kArr87DurationCount; ++i) {
            if (!rowSeen[i]) {
                m_Faults.push_back(BlockName(blockGroup, blockZone) +
                                   Format(" has no row for %d minutes", kArr87Durations[i]));
            }
        }
        zone = nullptr;
    };

    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line end; start then moves past the size and the loop ends.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        // Blank and comment lines are skipped only after they are counted, so the numbers in the
        // faults match the text.
        if (line.empty() || line.front() == '#') continue;

        if (line.front() == '[') {
            closeBlock();
            // Assumed at fault until the header has passed both checks. Of two blocks with the
            // same group and zone the first one stays.
            skippingBlock = true;
            int group = 0;
            int zoneNumber = 0;
            if (!ParseBlockHeader(line, group, zoneNumber) || group < 1 || group > kArr87AriGroupCount ||
                zoneNumber < 1 || zoneNumber > kArr87ZoneCount) {
                fault(lineNumber, "\"" + std::string(line) + "\" is not a block of an ARI group 1 or 2 and a zone 1 to 8");
                continue;
            }
            if (blockSeen[group - 1][zoneNumber - 1]) {
                fault(lineNumber, "a second block " + BlockName(group, zoneNumber));
                continue;
            }
            blockSeen[group - 1][zoneNumber - 1] = true;
            skippingBlock = false;
            zone = &m_Zones[group - 1][zoneNumber - 1];
            blockGroup = group;
            blockZone = zoneNumber;
            rowSeen.fill(false);
            continue;
        }
        if (skippingBlock) continue;
        if (!zone) {
            fault(lineNumber, "a row outside a block");
            continue;
        }

        const std::size_t colon = line.find(':');
        int minutes = 0;
        // A line without a colon, a duration that is no whole number and one that is not in the
        // list all end as -1 and share one fault.
        const int durationIndex =
            colon == std::string_view::npos || !ParseWhole(Trim(line.substr(0, colon)), minutes) ? -1
                                                                                              : DurationIndexOf(minutes);
        if (durationIndex < 0) {
            fault(lineNumber, "\"" + std::string(line.substr(0, colon)) + "\" is not one of the standard durations");
            continue;
        }
        if (rowSeen[durationIndex]) {
            fault(lineNumber, Format("a second row for %d minutes", minutes));
            continue;
        }
        // Marked before the values are checked: a faulty row is then reported for its own fault
        // and not again by closeBlock as absent.
        rowSeen[durationIndex] = true;

        const std::string_view values = Trim(line.substr(colon + 1));
        // A row declared missing is no fault, but it stays unheld, so CheckStorm later refuses the
        // storms that need it.
        if (values == "missing") continue;

        const int periods = kArr87PeriodCounts[durationIndex];
        std::vector<double> row;
        bool numbers = true;
        std::size_t from = 0;
        // The bound includes the size itself, so an empty field at the end is still parsed and
        // refused: "50,50," fails, and so does a row with nothing after the colon.
        while (from <= values.size()) {
            std::size_t comma = values.find(',', from);
            if (comma == std::string_view::npos) comma = values.size();
            double value = 0.0;
            // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own test.
            if (!ParseWhole(Trim(values.substr(from, comma - from)), value) || !std::isfinite(value) || value < 0.0) {
                numbers = false;
                break;
            }
            row.push_back(value);
            from = comma + 1;
        }
        if (!numbers) {
            fault(lineNumber, Format("the row for %d minutes holds a value that is not a percentage", minutes));
            continue;
        }
        if (static_cast<int>(row.size()) != periods) {
            fault(lineNumber, Format("the row for %d minutes has %d values instead of %d", minutes,
                                     static_cast<int>(row.size()), periods));
            continue;
        }
        double sum = 0.0;
        for (double value : row) sum += value;
        // A row adding up to 99.8 passes; one adding up to 99.7 does not.
        if (std::fabs(sum - 100.0) > kSumTolerance) {
            fault(lineNumber, Format("the row for %d minutes adds up to %g instead of 100", minutes, sum));
            continue;
        }
        // Reached only when all checks have passed, so a held row is complete and has exactly its
        // period count.
        std::copy(row.begin(), row.end(), zone->values.begin() + kRowOffsets[durationIndex]);
        zone->held[durationIndex] = true;
    }
    closeBlock();

    // A rejected header never marks its block as seen, so a mistyped one can give two faults: the
    // header itself and the block absent here.
    for (int group = 1; group <= kArr87AriGroupCount; ++group) {
        for (int zoneNumber = 1; zoneNumber <= kArr87ZoneCount; ++zoneNumber) {
            if (!blockSeen[group - 1][zoneNumber - 1]) m_Faults.push_back("no block " + BlockName(group, zoneNumber));
        }
    }
}

const CArr87PatternTable& CArr87PatternTable::Shipped()
{
    // Parsed at the first call and kept until the program ends, so spans taken from its rows stay
    // valid.
    static const CArr87PatternTable table(kArr87PatternText);
    return table;
}

// The group counts from 1 while the zone and duration indices count from 0. The span points into
// this table and must not outlive it.
std::span<const double> CArr87PatternTable::FindRow(int ariGroup, int zoneIndex, int durationIndex) const
{
    if (ariGroup < 1 || ariGroup > kArr87AriGroupCount || zoneIndex < 0 || zoneIndex >= kArr87ZoneCount ||
        durationIndex < 0 || durationIndex >= kArr87DurationCount) {
        return {};
    }
    const Zone& zone = m_Zones[ariGroup - 1][zoneIndex];
    if (!zone.held[durationIndex]) return {};
    // Duration index 3 (20 minutes) gives the four values at positions 6 to 9 of the zone's run.
    return std::span<const double>(zone.values).subspan(kRowOffsets[durationIndex], kArr87PeriodCounts[durationIndex]);
}

std::string CArr87PatternTable::CheckStorm(int zoneIndex, int ari, int durationIndex) const
{
    // Must come before the message below, which uses both indices to look up its texts.
    if (zoneIndex < 0 || zoneIndex >= kArr87ZoneCount || durationIndex < 0 || durationIndex >= kArr87DurationCount)
        return kArr87OutsideTableMessage;
    const int group = Arr87AriGroup(ari);
    if (!FindRow(group, zoneIndex, durationIndex).empty()) return {};
    return Format("PLUVIX does not hold the AR&R 1987 design temporal pattern of %s for a storm of %s with an ARI "
                  "%s (ARI group %d).  The storm cannot be built.",
                  kArr87ZoneTexts[zoneIndex], kArr87DurationTexts[durationIndex],
                  group == 1 ? "up to 30 years" : "over 30 years", group);
}

std::unique_ptr<CStorm> CArr87PatternTable::BuildStorm(int zoneIndex, int ari, int durationIndex,
                                                       float averageIntensity) const
{
    const std::string refusal = CheckStorm(zoneIndex, ari, durationIndex);
    if (!refusal.empty()) {
        AfxMessageBox(refusal, MB_OK);
        return nullptr;
    }
    // Cannot be empty here, since CheckStorm has just looked up the same row.
    const std::span<const double> row = FindRow(Arr87AriGroup(ari), zoneIndex, durationIndex);
    const int periods = kArr87PeriodCounts[durationIndex];
    const float duration = static_cast<float>(kArr87Durations[durationIndex]);
    auto storm = std::make_unique<CStorm>(duration, duration / static_cast<float>(periods));
    for (int i = 0; i < periods; ++i) {
        // The factor of periods turns a share of the depth into an intensity over one step. For 10
        // minutes at 50 mm/h, shares of 60 and 40 percent give 60 and 40 mm/h, whose mean is again
        // 50.
        const double intensity = row[i] / 100.0 * averageIntensity * periods;
        // Two decimals, half up; trunc in place of a cast to int keeps absurd intensities defined.
        storm->m_Pattern[i] = static_cast<float>(std::trunc(intensity * 100.0 + 0.5) / 100.0);
    }
    return storm;
}

std::unique_ptr<CStorm> BuildArr87Storm(int zoneIndex, int ari, int durationIndex, float averageIntensity)
{
    return CArr87PatternTable::Shipped().BuildStorm(zoneIndex, ari, durationIndex, averageIntensity);
}

std::string CheckArr87Storm(int zoneIndex, int ari, int durationIndex)
{
    return CArr87PatternTable::Shipped().CheckStorm(zoneIndex, ari, durationIndex);
}
