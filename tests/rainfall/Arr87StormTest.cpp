/*
 * Checks the AR&R 1987 temporal patterns from the pattern text through the parsed table to the
 * storms built from it. The table tests hand the parser an edited copy of the shipped text, then
 * look at the rows held and the fault messages. The storm tests run under scripted services that
 * record the messages shown when a storm is refused. Zones and durations are passed as zero-based
 * indices, so zone index 2 is "zone 3" in the text and the messages, while the ARI group is 1 or 2
 * in both.
 */
#include "rainfall/Arr87Storm.h"

#include "platform/Scripted.h"
#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The shipped text with its first occurrence of one line replaced.
std::string ShippedTextWith(const std::string& line, const std::string& replacement)
{
    // The edit is made on a copy, so the shipped text stays intact for the other tests.
    std::string text(kArr87PatternText);
    const std::size_t at = text.find(line);
    // A failed EXPECT does not leave the function, so the condition below is still needed: replace
    // at npos would throw std::out_of_range. The text then comes back unedited.
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.replace(at, line.size(), replacement);
    return text;
}

bool HasFaultContaining(const CArr87PatternTable& table, const std::string& part)
{
    for (const std::string& fault : table.Faults()) {
        if (fault.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(Arr87PatternTable, ShippedTableIsSoundAndHoldsEveryRowUpToAnHour)
{
    const CArr87PatternTable& table = CArr87PatternTable::Shipped();
    // The streamed front() is evaluated only when the expectation fails, so it does not read an
    // empty list.
    EXPECT_TRUE(table.Faults().empty()) << table.Faults().front();
    for (int group = 1; group <= 2; ++group) {
        for (int zone = 0; zone < kArr87ZoneCount; ++zone) {
            for (int duration = 0; duration < kArr87DurationCount; ++duration) {
                const auto row = table.FindRow(group, zone, duration);
                if (duration <= 7) {
                    // This has to stop the test on a wrong size. std::equal below reads row.size()
                    // values from the row of zone index 0 without knowing its end, and that row
                    // passed this same check on the first turn of the zone loop.
                    ASSERT_EQ(static_cast<int>(row.size()), kArr87PeriodCounts[duration]) << group << zone << duration;
                    // The rows up to an hour are those of zone 1 in every zone.
                    const auto first = table.FindRow(group, 0, duration);
                    EXPECT_TRUE(std::equal(row.begin(), row.end(), first.begin()));
                }
                // The shipped table may lack rows longer than an hour, and FindRow gives an empty
                // row for those.
                if (!row.empty()) {
                    EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0.0), 100.0, 0.25);
                }
            }
        }
    }
    // Two of the zone rows beyond an hour are held.
    EXPECT_EQ(table.FindRow(1, 0, 16)[11], 17.0);
    EXPECT_EQ(table.FindRow(2, 7, 20)[0], 27.0);
    EXPECT_EQ(table.FindRow(2, 7, 20)[17], 1.6);
}

TEST(Arr87PatternTable, RowsAtFaultAreNotHeldAndSaySoWithTheirLine)
{
    // The first "10: 54.0, 46.0" of the shipped text is group 2, zone 1, 10 minutes.
    struct Case {
        const char* replacement;
        const char* fault;
    };
    // Each replacement covers just the text "10: 54.0, 46.0". The last case turns that row into a
    // 15-minute one, so the block's own 15-minute row becomes the second and the 10-minute row is
    // gone.
    const Case cases[] = {
        {"10: 54.0", "the row for 10 minutes has 1 values instead of 2"},
        {"10: 54.0, 46.0, 0.0", "has 3 values instead of 2"},
        {"10: 54.0, 45.0", "adds up to 99 instead of 100"},
        {"10: 54.0,, 46.0", "not a percentage"},
        {"10: 154.0, -54.0", "not a percentage"},
        {"10: 54.0, abc", "not a percentage"},
        {"10:", "not a percentage"},
        {"11: 54.0, 46.0", "\"11\" is not one of the standard durations"},
        {"10 54.0, 46.0", "is not one of the standard durations"},
        {"15: 33.0, 47.0, 20.0", "a second row for 15 minutes"},
    };
    for (const Case& c : cases) {
        const CArr87PatternTable table(ShippedTextWith("10: 54.0, 46.0", c.replacement));
        // Duration index 1 is 10 minutes. A row at fault is dropped whole, not held with the
        // values that could be read.
        EXPECT_TRUE(table.FindRow(2, 0, 1).empty()) << c.replacement;
        ASSERT_FALSE(table.Faults().empty()) << c.replacement;
        EXPECT_TRUE(HasFaultContaining(table, c.fault)) << c.replacement << " gave " << table.Faults().front();
        // The other zones keep their rows.
        EXPECT_EQ(table.FindRow(2, 1, 1).size(), 2u) << c.replacement;
    }
    const CArr87PatternTable table(ShippedTextWith("10: 54.0, 46.0", "10: 54.0"));
    // The number of line ends before the row, plus 1, is the row's line number counted from 1.
    const int line = 1 + static_cast<int>(std::count(kArr87PatternText.begin(),
                                                     kArr87PatternText.begin() + kArr87PatternText.find("10: 54.0, 46.0"), '\n'));
    EXPECT_EQ(table.Faults().front(), "line " + std::to_string(line) + ": the row for 10 minutes has 1 values instead of 2");
}

TEST(Arr87PatternTable, LayoutFaultsOfBlocks)
{
    struct Case {
        const char* line;
        const char* replacement;
        const char* fault;
    };
    // The first case makes zone 3 a repeat of zone 2, so zone 3 also ends up without a block. The
    // last case takes out the line end together with the row.
    const Case cases[] = {
        {"[group 2 zone 3]", "[group 2 zone 2]", "a second block [group 2 zone 2]"},
        {"[group 2 zone 3]", "[group 3 zone 3]", "is not a block of an ARI group 1 or 2 and a zone 1 to 8"},
        {"[group 2 zone 3]", "[group 2 zone 3", "is not a block"},
        {"[group 2 zone 3]", "[group 2 zone 3] extra", "is not a block"},
        {"10: 54.0, 46.0\n", "", "[group 2 zone 1] has no row for 10 minutes"},
    };
    for (const Case& c : cases) {
        const CArr87PatternTable table(ShippedTextWith(c.line, c.replacement));
        EXPECT_TRUE(HasFaultContaining(table, c.fault)) << c.replacement;
    }
    // A block that is never given holds nothing.
    const CArr87PatternTable table(ShippedTextWith("[group 2 zone 3]", "[group 2 zone 2]"));
    EXPECT_TRUE(HasFaultContaining(table, "no block [group 2 zone 3]"));
    EXPECT_TRUE(table.FindRow(2, 2, 0).empty());
    EXPECT_EQ(table.FindRow(2, 1, 0).size(), 1u); // the first block of a zone counts

    const CArr87PatternTable outside("5: 100.0\n");
    EXPECT_EQ(outside.Faults().front(), "line 1: a row outside a block");
}

TEST(Arr87PatternTable, ReadsWindowsLineEndsAndAnAddedRow)
{
    std::string text(kArr87PatternText);
    // The insertion moves the line feed to at + 1, so the search goes on at at + 2. One position
    // earlier it would find the same line feed again and never end.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    // Eighteen values, as 90 minutes needs, with a sum of 16 x 5.0 + 2 x 10.0 = 100, so the row
    // passes the checks of count and sum.
    const std::string row90 = "90: 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 10.0, 10.0";
    const std::size_t block = text.find("[group 2 zone 3]");
    // The search starts at the block heading, so zone 3's own placeholder is replaced; 11 is the
    // length of "90: missing". A row marked missing is no fault, as zone 2 below still has one and
    // the fault list is empty.
    text.replace(text.find("90: missing", block), 11, row90);
    const CArr87PatternTable table(text);
    EXPECT_TRUE(table.Faults().empty()) << table.Faults().front();
    ASSERT_EQ(table.FindRow(2, 2, 8).size(), 18u);
    EXPECT_EQ(table.FindRow(2, 2, 8)[17], 10.0);
    EXPECT_TRUE(table.FindRow(2, 1, 8).empty());
}

class Arr87StormTest : public ::testing::Test {
protected:
    // Declared before m_Use, so the services exist when they are put to use and outlive it, since
    // members are destroyed in reverse order.
    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
};

TEST_F(Arr87StormTest, WorkedExamples)
{
    struct Case {
        int zone;
        int ari;
        int duration;
        float average;
        std::vector<float> first; // the first values of the pattern
    };
    const Case cases[] = {
        {0, 5, 0, 47.3f, {47.3f, 0.0f}},              // one period of the average, then the trailing 0
        {2, 50, 1, 100.0f, {108.0f, 92.0f, 0.0f}},    // group 2: 54 % and 46 % of 2 x 100
        {2, 31, 1, 100.0f, {108.0f, 92.0f}},
        {2, 30, 1, 100.0f, {114.0f, 86.0f}},          // up to 30 years: group 1, 57 % and 43 %
        {0, 10, 7, 33.3f, {15.58f, 27.97f}},          // 3.9 % x 33.3 x 12 = 15.5844; 7.0 % -> 27.972
        {7, 100, 20, 10.0f, {48.6f, 25.92f, 17.1f}},  // 27.0 % x 10 x 18; 14.4 %; 9.5 %
        {0, 1, 16, 2.5f, {0.36f, 0.78f, 0.9f}},       // 0.6 % x 2.5 x 24 = 0.36; 1.3 % -> 0.78
        {5, 20, 2, 1.0f, {0.96f, 1.5f, 0.54f, 0.0f}}, // zone 6: 32 %, 50 %, 18 % of 3 x 1
        {0, 5, 0, 0.125f, {0.13f}},                   // 12.5 hundredths round up
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CStorm> storm = BuildArr87Storm(c.zone, c.ari, c.duration, c.average);
        ASSERT_TRUE(storm) << c.zone << " " << c.ari << " " << c.duration;
        const int periods = kArr87PeriodCounts[c.duration];
        EXPECT_EQ(storm->m_Duration, static_cast<float>(kArr87Durations[c.duration]));
        EXPECT_EQ(storm->m_PatternStep, static_cast<float>(kArr87Durations[c.duration]) / periods);
        // The pattern has one value more than the storm has periods, the closing 0. The expected
        // lists may therefore run one past the last period, but no further.
        ASSERT_EQ(static_cast<int>(storm->m_Pattern.size()), periods + 1);
        EXPECT_EQ(storm->m_Pattern.back(), 0.0f);
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_FLOAT_EQ(storm->m_Pattern[i], c.first[i]) << c.zone << " " << c.ari << " " << c.duration << " " << i;
    }
    EXPECT_EQ(m_Services.Messages().Count(), 0);
}

TEST_F(Arr87StormTest, EveryHeldRowGivesItsDepthAndNothingElseIsSet)
{
    const CArr87PatternTable& table = CArr87PatternTable::Shipped();
    // 2 and 100 years lie on either side of the 30-year limit, which covers ARI groups 1 and 2.
    for (int ari : {2, 100}) {
        for (int duration = 0; duration < kArr87DurationCount; ++duration) {
            // An empty text means that the storm can be built; durations whose row is not held are
            // passed over.
            if (!CheckArr87Storm(0, ari, duration).empty()) continue;
            const std::unique_ptr<CStorm> storm = BuildArr87Storm(0, ari, duration, 40.0f);
            ASSERT_TRUE(storm);
            EXPECT_EQ(storm->GetPeriodCount(), kArr87PeriodCounts[duration]);
            // Rounded to 0.01 per period, the mean stays the average intensity.
            EXPECT_NEAR(storm->GetAverageIntensity(), 40.0f, 0.006) << duration;
            const auto row = table.FindRow(Arr87AriGroup(ari), 0, duration);
            // Scaling and rounding do not change which percentage is largest, so the peak
            // intensity stands at the same index as the peak percentage.
            const auto peak = std::max_element(row.begin(), row.end()) - row.begin();
            EXPECT_EQ(storm->GetPeakIntensity(), storm->m_Pattern[static_cast<std::size_t>(peak)]);
            EXPECT_TRUE(storm->m_Name.empty());
            EXPECT_TRUE(storm->m_Ari.empty());
            EXPECT_EQ(storm->m_Amc, 3.0f);
            EXPECT_EQ(storm->m_ComputationStep, 0.1f);
        }
    }
}

TEST_F(Arr87StormTest, MissingRowsAndIndicesOutsideTheTableAreRefusedWithAMessage)
{
    const CArr87PatternTable& table = CArr87PatternTable::Shipped();
    // Find a row of 90 minutes or more that the shipped table lacks, to show the refusal.
    int missingZone = -1, missingDuration = -1;
    // The break leaves the inner loop only, so the outer condition ends the search once a gap is
    // found. Duration index 8 is 90 minutes.
    for (int zone = 0; zone < kArr87ZoneCount && missingZone < 0; ++zone) {
        for (int duration = 8; duration < kArr87DurationCount; ++duration) {
            if (table.FindRow(2, zone, duration).empty()) {
                missingZone = zone, missingDuration = duration;
                break;
            }
        }
    }
    // If the shipped table has no gap, missingZone stays -1 and this part is skipped, so the test
    // still holds once the rows are filled in.
    if (missingZone >= 0) {
        EXPECT_FALSE(BuildArr87Storm(missingZone, 50, missingDuration, 30.0f));
        EXPECT_EQ(m_Services.Messages().Last().text,
                  std::string("PLUVIX does not hold the AR&R 1987 design temporal pattern of ") +
                      kArr87ZoneTexts[missingZone] + " for a storm of " + kArr87DurationTexts[missingDuration] +
                      " with an ARI over 30 years (ARI group 2).  The storm cannot be built.");
    }

    // A table without the row of zone 3, 1.5 hours, group 1 names it exactly.
    const CArr87PatternTable lacking(ShippedTextWith("[group 1 zone 3]", "[group 1 zone 9]"));
    // Zone 9 is not a valid heading, so zone 3 loses its whole group 1 block, the 5-minute row
    // included. An ARI of 30 years still counts as group 1.
    EXPECT_EQ(lacking.CheckStorm(2, 30, 8),
              "PLUVIX does not hold the AR&R 1987 design temporal pattern of Zone 3 - N.E. Coast for a storm of 1.5 "
              "hours with an ARI up to 30 years (ARI group 1).  The storm cannot be built.");
    // Drops the message of the refusal above, so the next count belongs to lacking.BuildStorm
    // alone.
    m_Services.Messages().Clear();
    EXPECT_FALSE(lacking.BuildStorm(2, 5, 0, 30.0f));
    EXPECT_EQ(m_Services.Messages().Count(), 1);
    EXPECT_TRUE(lacking.BuildStorm(2, 50, 0, 30.0f)); // group 2 is there

    m_Services.Messages().Clear();
    // Pairs of zone and duration index, one step beyond each end of 0 to 7 and 0 to 20.
    const int outside[][2] = {{-1, 0}, {8, 0}, {0, -1}, {0, 21}};
    for (const auto& c : outside) {
        // The check returns the text without showing it, while the build shows it and returns
        // null. Four pairs therefore leave 4 messages, not 8.
        EXPECT_EQ(CheckArr87Storm(c[0], 10, c[1]), kArr87OutsideTableMessage);
        EXPECT_FALSE(BuildArr87Storm(c[0], 10, c[1], 30.0f));
    }
    EXPECT_EQ(m_Services.Messages().CountOf(kArr87OutsideTableMessage), 4);
}

} // namespace
