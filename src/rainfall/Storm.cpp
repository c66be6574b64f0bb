/*
 * Implements a storm's record in the project file, the statistics of its intensity pattern and the
 * look-up of its pre-burst depth. The pattern may hold more values than the storm has periods,
 * usually one trailing zero, so the statistics take their range from GetPeriodCount and not from
 * the size of the vector. Serialize writes a single layout and reads older ones by testing the
 * file version field by field, so the order of its reads must match the order of its writes.
 * Reading also derives the computation and storage steps, which are not in the record.
 */
#include "rainfall/Storm.h"

#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "platform/Archive.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

IMPLEMENT_SERIAL(CStorm, CObject, 0)

namespace {

// int(duration / step) worked out in float as the record's fields are; -1 when the step is not a
// positive number, the duration is not a number, or the quotient does not fit an int.
long long PeriodCountOf(float duration, float step)
{
    // Written as a negated comparison so that a step that is not a number fails as well.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(duration)) return -1;
    const float quotient = duration / step;
    // As a float INT_MAX rounds up to 2147483648, so a quotient equal to it no longer fits an int;
    // hence >= and not >.
    if (!std::isfinite(quotient) || std::fabs(quotient) >= static_cast<float>(INT_MAX)) return -1;
    return static_cast<long long>(quotient);
}

// The duration cut to whole minutes, held within the range of an int.
int TruncateMinutes(float duration)
{
    if (std::isnan(duration)) return 0;
    // The limits are tested before the cast because converting a float outside the range of int is
    // undefined.
    if (duration >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (duration <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(duration);
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The words of a text between blanks; runs of blanks count as one.
std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// An old record's ARI, taken from its name ("AR&R 100 year, 30 minutes storm, ..."): the word before
// the first word after the first that mentions "year"; empty when there is none. Only the first 98
// characters of the name as the file stores it count.
std::string AriFromName(const std::string& name)
{
    // The limit of 98 counts characters as the file stores them, one byte each in Windows-1252, so
    // the name is converted before it is cut. The word found is converted back.
    const std::string stored = Utf8ToWindows1252(name);
    const std::vector<std::string_view> words = SplitWords(std::string_view(stored).substr(0, 98));
    // Starts at the second word so that a word before it exists. In "AR&R 100 year, 30 minutes
    // storm" the match is "year," and the result is "100".
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (Contains(words[i], "year")) return Windows1252ToUtf8(words[i - 1]);
    }
    return std::string();
}

std::string_view Trim(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// The fields of a table row, split at every comma.
std::vector<std::string_view> SplitCommas(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// The duration a pre-burst row is for: its first field without blanks and without a bracketed figure
// after the number ("60 (1.0)" is the row of 60 minutes).
std::string_view RowDuration(std::string_view firstField)
{
    // Without a bracket find gives npos, and substr then takes the whole field.
    const std::size_t bracket = firstField.find('(');
    return Trim(firstField.substr(0, bracket));
}


// Compares whole entries, so "5 min" is not found inside "25 min". After the last entry start lies
// beyond the end of the list, which ends the loop before compare could throw.
bool ListHasEntry(const std::string& list, const std::string& entry)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(", ", start);
        if (end == std::string::npos) end = list.size();
        if (list.compare(start, end - start, entry) == 0) return true;
        start = end + 2;
    }
    return false;
}

} // namespace

int DataHubAepColumn(const std::string& aep)
{
    // An EY text is a yearly frequency and not a percentage, so it is settled before the number is
    // read: 0.2EY read as 0.2 would fall through to column 6 instead of 2.
    if (Contains(aep, "EY")) return aep == "0.2EY" ? 2 : 1;
    const double a = TextToDouble(aep);
    // The bounds lie below the percentage of each class: 50% gives column 1, 20% gives 2, 10%
    // gives 3, 5% gives 4, 2% gives 5 and 1% gives 6.
    if (a > 39.29) return 1;
    if (a > 18.09) return 2;
    if (a > 9.49) return 3;
    if (a > 4.89) return 4;
    if (a > 1.99) return 5;
    return 6;
}

CStorm::CStorm(float duration, float patternStep)
    : m_PatternStep(patternStep), m_Duration(duration), m_DurationMinutes(TruncateMinutes(duration))
{
    // A duration of 30 with a step of 5 gives 6 periods and 7 values. A step or duration that
    // cannot be used counts as no periods, which leaves a single 0.
    const long long periods = std::max(0LL, PeriodCountOf(duration, patternStep));
    m_Pattern.assign(static_cast<std::size_t>(periods) + 1, 0.0f);
}

int CStorm::GetPeriodCount() const
{
    const long long periods = PeriodCountOf(m_Duration, m_PatternStep);
    if (periods <= 0) return 0;
    // Duration, step and pattern are public and can be changed separately. The cap keeps every
    // index below this count inside the pattern.
    return static_cast<int>(std::min<long long>(periods, static_cast<long long>(m_Pattern.size())));
}

void CStorm::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_PreburstDepth << m_Amc << m_Duration << m_PatternStep;
        ar << m_Name << m_Description << m_Ari;
        // The count goes before the values because the reader needs it to know how many follow.
        ar << static_cast<std::int32_t>(m_Pattern.size());
        for (float value : m_Pattern) ar << value;
        ar << static_cast<std::int32_t>(m_LegacyInt) << m_LegacyReal1 << m_LegacyReal2 << m_LegacyReal3;
        ar << static_cast<std::int32_t>(m_PeakPosition);
        for (const std::string& text : m_IfdIntensities) ar << text;
        ar << m_Aep << m_DurationText << static_cast<std::int32_t>(m_DurationMinutes);
        ar << static_cast<std::int32_t>(m_RunIndex) << static_cast<std::int32_t>(m_LegacyFlag);
        return;
    }

    const double version = VersionNumber(g_FileVersion);
    // A field that the file is too old to hold keeps the value the object already had.
    if (version >= 2017.01) m_PreburstDepth = ar.ReadFloat();
    if (version >= 1.15) m_Amc = ar.ReadFloat();
    m_Duration = ar.ReadFloat();
    m_PatternStep = ar.ReadFloat();
    m_Name = ar.ReadString();
    m_Description = ar.ReadString();
    // Files up to 2004.25 have no ARI field, so it is recovered from the name where the name
    // mentions a year.
    if (version > 2004.25) {
        m_Ari = ar.ReadString();
    } else if (Contains(m_Name, "year")) {
        m_Ari = AriFromName(m_Name);
    }

    // The pattern must give every period of the storm a value.
    const std::int32_t count = ar.ReadInt();
    const long long periods = PeriodCountOf(m_Duration, m_PatternStep);
    // Must come before the count is compared: periods is -1 here, and any count that is not
    // negative would pass that test.
    if (periods < 0) {
        ar.ThrowError(CArchiveException::generic,
                      Format("storm \"%s\" has a duration of %g minutes with a pattern step of %g minutes",
                             m_Name.c_str(), m_Duration, m_PatternStep));
    }
    // More values than periods are accepted, because the trailing zero is stored too: a storm of
    // 30 minutes in steps of 5 needs 6 and normally has 7.
    if (count < 0 || count < periods) {
        ar.ThrowError(CArchiveException::generic,
                      Format("storm \"%s\" holds %d pattern values for %lld periods", m_Name.c_str(),
                             static_cast<int>(count), periods));
    }
    // Done before reserve, which would otherwise ask for memory on the strength of a count from a
    // damaged file.
    ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(float));
    m_Pattern.clear();
    m_Pattern.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) m_Pattern.push_back(ar.ReadFloat());

    if (version > 2001.06) {
        m_LegacyInt = ar.ReadInt();
        m_LegacyReal1 = ar.ReadFloat();
    }
    if (version > 2004.02) {
        m_LegacyReal2 = ar.ReadFloat();
        m_LegacyReal3 = ar.ReadFloat();
        m_PeakPosition = ar.ReadInt();
        // The loop relies on the enum running from 5 minutes to 24 hours without a gap. The
        // 6-minute and 72-hour values joined the record later and stand last in the enum, so the
        // writer's plain walk over the array gives this same order. Reordering the enum would
        // change the file layout.
        for (int i = kIfd5Min; i <= kIfd24Hour; ++i) m_IfdIntensities[i] = ar.ReadString();
        if (version > 2008.06) {
            m_IfdIntensities[kIfd6Min] = ar.ReadString();
            m_IfdIntensities[kIfd72Hour] = ar.ReadString();
        }
    }
    if (version > 2016.04) {
        m_Aep = ar.ReadString();
        m_DurationText = ar.ReadString();
        m_DurationMinutes = ar.ReadInt();
    }
    // The name xyz marks a node's inflow hydrograph, which needs no ARI. For other storms this is
    // only a warning and the load goes on.
    if (m_Aep.empty() && m_Ari.empty() && !m_Name.empty() && m_Name != "xyz") {
        AfxMessageBox(Format("Warning:  Please edit the rainfall data and provide the ARI for storm: %s",
                             m_Name.c_str()),
                      MB_OK);
    }
    if (version > 2016.05) m_RunIndex = ar.ReadInt();
    if (version > 2016.11) m_LegacyFlag = ar.ReadInt();

    // A storm with an AEP computes at a fifth of its pattern step, others at a fiftieth, but not
    // below 0.1 minutes. A pattern step of 5 gives 1.0 with an AEP and 0.1 without.
    const float step = m_Aep.empty() ? m_PatternStep / 50.0f : m_PatternStep / 5.0f;
    m_ComputationStep = std::max(0.1f, step);
    m_StorageStep = m_ComputationStep;
}

// Fields not assigned here, such as the ARI, the AEP and the design intensities, keep this storm's
// own values.
void CStorm::CopyFrom(const CStorm& source)
{
    m_LegacyInt = source.m_LegacyInt;
    m_LegacyReal1 = source.m_LegacyReal1;
    m_PreburstDepth = source.m_PreburstDepth;
    m_Amc = source.m_Amc;
    m_PatternStep = source.m_PatternStep;
    m_Duration = static_cast<float>(TruncateMinutes(source.m_Duration));
    m_DurationMinutes = source.m_DurationMinutes;
    m_Name = source.m_Name;
    m_Description = source.m_Description;
    m_Pattern = source.m_Pattern;
}

float CStorm::GetPeakIntensity() const
{
    const int periods = GetPeriodCount();
    float peak = 0.0f;
    for (int i = 0; i < periods; ++i) peak = std::max(peak, m_Pattern[i]);
    return peak;
}

float CStorm::GetAverageIntensity() const
{
    const int periods = GetPeriodCount();
    // Without a period the division below would be by zero.
    if (periods == 0) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < periods; ++i) sum += m_Pattern[i];
    return sum / static_cast<float>(periods);
}

float CStorm::GetMeanRainIntensity() const
{
    const int periods = GetPeriodCount();
    float sum = 0.0f;
    // Dry periods before the last rain count in the divisor and those after it do not: 0, 10, 0,
    // 20, 0 gives 30 / 4 = 7.5.
    int last = -1;
    for (int i = 0; i < periods; ++i) {
        if (m_Pattern[i] > 0.0f) {
            sum += m_Pattern[i];
            last = i;
        }
    }
    if (last < 0) return 0.0f;
    return sum / static_cast<float>(last + 1);
}

float CStorm::GetMaxWindowIntensity(float window)
{
    const int periods = GetPeriodCount();
    // The small margin sends a window equal to the duration, give or take rounding, to the
    // whole-storm mean below.
    if (window > 0.0f && m_Duration - 0.0001f > window) {
        // The window is measured in pattern periods. With a step of 5, a window of 12 spans 2.4
        // periods, so it touches 3 and one of them counts for only 0.4. A window of 10 also
        // touches 3, the extra one with a weight of 0.
        const float spanned = window / m_PatternStep;
        const int touched = static_cast<int>(spanned + 1.0f);
        const float fraction = spanned - static_cast<float>(static_cast<int>(spanned));
        float largest = 0.0f;
        for (int i = 0; i + touched <= periods; ++i) {
            const int last = i + touched - 1;
            // The smaller of the two end periods takes the fraction, which gives the larger sum.
            // For 10, 30, 20 and a fraction of 0.4 the sum is 4 + 30 + 20 = 54, and 54 / 2.4 =
            // 22.5.
            const int partial = m_Pattern[i] > m_Pattern[last] ? last : i;
            float sum = 0.0f;
            for (int j = i; j <= last; ++j) sum += j == partial ? m_Pattern[j] * fraction : m_Pattern[j];
            largest = std::max(largest, sum);
        }
        return largest / (static_cast<float>(touched - 1) + fraction);
    }
    m_AverageIntensity = GetAverageIntensity();
    return m_AverageIntensity;
}

int CStorm::IsSelectedDuration() const
{
    for (int i = 0; i < kStandardDurationCount; ++i) {
        // The index pairs each duration with its flag, so both arrays must keep the same order.
        if (m_DurationMinutes == kStandardDurations[i] && g_SelectedDurations[i]) return 1;
    }
    return 0;
}

void CStorm::LookUpPreburstDepth(const std::string& table, std::string& missing)
{
    double minutes = TextToDouble(m_DurationText);
    if (Contains(m_DurationText, "hour")) minutes *= 60.0;
    // Shorter bursts use the 60-minute row: "25 min" looks for 60, while "1.5 hour" looks for 90.
    minutes = std::max(minutes, 60.0);
    // Rows are matched as text, and %g writes whole minutes without decimals, as in "90".
    const std::string key = Format("%g", minutes);
    const int column = DataHubAepColumn(m_Aep);

    const std::string_view text(table);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skipping whole runs of line-end characters handles both kinds of line ending and passes
        // over blank lines.
        const std::size_t start = text.find_first_not_of("\r\n", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        pos = end;
        const std::vector<std::string_view> fields = SplitCommas(text.substr(start, end - start));
        if (RowDuration(fields[0]) != key) continue;
        // Field 0 is the duration, so the column number counted from 1 is used directly as the
        // index.
        if (static_cast<std::size_t>(column) < fields.size() && !Trim(fields[column]).empty()) {
            m_PreburstDepth = static_cast<float>(TextToDouble(std::string(fields[column])));
            return;
        }
        break; // the storm's row has no value for its AEP
    }

    // The caller's list can collect the durations of several storms, and this check keeps a
    // duration shared by many of them from being listed again.
    if (ListHasEntry(missing, m_DurationText)) return;
    if (!missing.empty()) missing += ", ";
    missing += m_DurationText;
}
