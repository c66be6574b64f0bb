/*
 * Checks a storm's arithmetic and its stored record. Some tests build a storm, set its fields and
 * compare intensities, preburst depths or a copy; others lay out a record byte by byte, read it
 * under a file version and compare the fields, or write a storm and compare the bytes. The version
 * decides which items are read, so the bytes and the version given to Read have to match. The
 * version and the selected durations are globals, which the fixture saves and restores around each
 * test.
 */
#include "rainfall/Storm.h"

#include "app/Globals.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Record bytes written by hand, as the archive lays them out.
class Bytes {
public:
    // Copies the value's four bytes as they lie in memory, so the record has the byte order of the
    // machine the test runs on.
    Bytes& Int(std::int32_t value) { return Raw(&value, 4); }
    Bytes& Float(float value) { return Raw(&value, 4); }
    Bytes& Text(const std::string& text)
    {
        // The cast keeps one byte, so a text of 256 characters or more would get a wrong length;
        // the longest name used here has 99.
        m_Bytes.push_back(static_cast<std::uint8_t>(text.size())); // short texts: a one-byte length
        return Raw(text.data(), text.size());
    }
    const std::vector<std::uint8_t>& Get() const { return m_Bytes; }

private:
    Bytes& Raw(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }
    std::vector<std::uint8_t> m_Bytes;
};

class StormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SavedVersion = g_FileVersion;
        std::copy(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), std::begin(m_SavedDurations));
    }
    void TearDown() override
    {
        g_FileVersion = m_SavedVersion;
        std::copy(std::begin(m_SavedDurations), std::end(m_SavedDurations), std::begin(g_SelectedDurations));
    }

    // Reads a storm record of the given file version into a storm made as the archive makes it.
    std::unique_ptr<CStorm> Read(const std::string& version, const Bytes& bytes, std::size_t* remaining = nullptr)
    {
        // The version has to be set before Serialize, which goes by it to know which items to
        // expect. The storm starts as 30 minutes at 5-minute steps, so an item the record lacks
        // keeps its constructed value. If Serialize throws, the exception passes on to the test
        // and the unique_ptr frees the storm.
        g_FileVersion = version;
        CArchive ar(bytes.Get(), "storms.pvx");
        auto storm = std::make_unique<CStorm>(30.0f, 5.0f);
        storm->Serialize(ar);
        if (remaining) *remaining = ar.GetRemaining();
        return storm;
    }

    static std::unique_ptr<CStorm> WithPattern(float duration, float step, std::initializer_list<float> values)
    {
        auto storm = std::make_unique<CStorm>(duration, step);
        // Replaces the constructor's zeros without checking the count, so the caller supplies the
        // trailing value too: seven values for 30 minutes at 5-minute steps.
        storm->m_Pattern.assign(values);
        return storm;
    }

    CScriptedServices s;
    ScopedServices use{s.Services()};
    std::string m_SavedVersion;
    int m_SavedDurations[kStandardDurationCount] = {};
};

TEST_F(StormTest, NewStormHoldsOneZeroPerPeriodAndATrailingZero)
{
    const CStorm storm(30.0f, 5.0f);
    // 30 / 5 gives 6 periods, and the trailing zero makes 7 values. 12.5 / 5 is 2.5, of which 2
    // periods count, hence 3 values; the whole-minute duration drops its fraction as well. With
    // duration and step both 0, only the trailing zero is left.
    EXPECT_EQ(storm.m_Pattern, std::vector<float>(7, 0.0f));
    EXPECT_EQ(storm.GetPeriodCount(), 6);
    EXPECT_EQ(CStorm(12.5f, 5.0f).m_Pattern.size(), 3u);
    EXPECT_EQ(CStorm(12.5f, 5.0f).m_DurationMinutes, 12);
    EXPECT_EQ(CStorm(0.0f, 0.0f).m_Pattern.size(), 1u); // no period without a step

    EXPECT_FLOAT_EQ(storm.m_ComputationStep, 0.1f);
    EXPECT_EQ(storm.m_LegacyInt, -1);
    EXPECT_EQ(storm.m_LegacyReal3, -1.0f);
    EXPECT_EQ(storm.m_PeakPosition, 1);
    EXPECT_EQ(storm.m_Amc, 3.0f);
    EXPECT_EQ(storm.m_PreburstDepth, 0.0f);
    EXPECT_EQ(storm.m_LegacyFlag, 0);

    // The archive makes a storm of 30 minutes at 5-minute steps.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CStorm)->CreateObject());
    const auto* fromClass = dynamic_cast<const CStorm*>(made.get());
    ASSERT_NE(fromClass, nullptr);
    EXPECT_EQ(fromClass->m_Duration, 30.0f);
    EXPECT_EQ(fromClass->m_PatternStep, 5.0f);
    EXPECT_EQ(RUNTIME_CLASS(CStorm)->m_wSchema, 0u);
}

TEST_F(StormTest, StatisticsUseThePeriodsOnly)
{
    struct Case {
        std::initializer_list<float> pattern;
        float peak;
        float average;
        float meanRain;
    };
    // 30 minutes at 5-minute steps: six periods; the seventh value is never read.
    const Case cases[] = {
        {{0, 20, 0, 10, 0, 0, 99}, 20.0f, 5.0f, 7.5f},
        {{12, 0, 0, 0, 0, 0, 99}, 12.0f, 2.0f, 12.0f},
        {{0, 0, 0, 0, 0, 6, 99}, 6.0f, 1.0f, 1.0f},
        {{0, 0, 0, 0, 0, 0, 99}, 0.0f, 0.0f, 0.0f},
        {{-3, -1, -2, -6, -4, -2, 99}, 0.0f, -3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const auto storm = WithPattern(30.0f, 5.0f, c.pattern);
        EXPECT_FLOAT_EQ(storm->GetPeakIntensity(), c.peak);
        EXPECT_FLOAT_EQ(storm->GetAverageIntensity(), c.average);
        // Mean rain divides by the periods up to the last one with rain, including dry ones before
        // it: 0, 20, 0, 10 gives 30 / 4 = 7.5, while the average divides the same 30 by all six
        // periods. A pattern of negative values gives 0 here and as its peak.
        EXPECT_FLOAT_EQ(storm->GetMeanRainIntensity(), c.meanRain);
    }
}

TEST_F(StormTest, WindowIntensity)
{
    struct Case {
        float window;
        float expected;
        bool wholeStorm; // the whole storm's mean, kept in the average-intensity field
    };
    // Pattern 10, 40, 20, 0, 0, 0 over 30 minutes; mean 70 / 6.
    const Case cases[] = {
        {7.5f, 50.0f / 1.5f, false}, // two periods, the smaller end weighted by 0.5: 40 + 20 x 0.5
        {10.0f, 30.0f, false},       // two whole periods
        {2.5f, 40.0f, false},        // part of one period: its own value
        {12.5f, 65.0f / 2.5f, false},
        {0.0f, 70.0f / 6.0f, true},
        {-1.0f, 70.0f / 6.0f, true},
        {30.0f, 70.0f / 6.0f, true},
        {29.99995f, 70.0f / 6.0f, true},
        {45.0f, 70.0f / 6.0f, true},
    };
    for (const Case& c : cases) {
        // 12.5 minutes are 2.5 periods: 40 and 20 count whole and the 10 by half, so 65 / 2.5 =
        // 26. For 7.5 minutes, 10 x 0.5 + 40 = 45 loses against 40 + 20 x 0.5 = 50.
        auto storm = WithPattern(30.0f, 5.0f, {10, 40, 20, 0, 0, 0, 0});
        // The call can change this field: a window of 0 or less, or one that reaches the storm's
        // length within a small tolerance, as 29.99995 does, stores the mean there. For shorter
        // windows the -7 has to survive.
        storm->m_AverageIntensity = -7.0f;
        EXPECT_FLOAT_EQ(storm->GetMaxWindowIntensity(c.window), c.expected) << c.window;
        EXPECT_FLOAT_EQ(storm->m_AverageIntensity, c.wholeStorm ? c.expected : -7.0f) << c.window;
    }
    // The weight goes to the end period of the window whose value is the smaller: 30 + 10 x 0.5, then
    // 10 x 0.5 + 60.
    auto uneven = WithPattern(15.0f, 5.0f, {30, 10, 60, 0});
    // The two window positions give 30 + 5 = 35 and 5 + 60 = 65, so here the best window weights
    // its first period; in the falling pattern it weights its last.
    EXPECT_FLOAT_EQ(uneven->GetMaxWindowIntensity(7.5f), 65.0f / 1.5f);
    auto falling = WithPattern(15.0f, 5.0f, {0, 60, 10, 0});
    EXPECT_FLOAT_EQ(falling->GetMaxWindowIntensity(7.5f), 65.0f / 1.5f);
}

TEST_F(StormTest, SelectedDurationFollowsTheFlagOfItsStandardDuration)
{
    std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
    g_SelectedDurations[0] = 1;  // 5 min
    g_SelectedDurations[9] = 1;  // 120 min
    g_SelectedDurations[24] = 1; // 10080 min
    struct Case {
        int minutes;
        int selected;
    };
    // The flags are indexed by position among the standard durations, so the minutes have to be
    // turned into an index first. 121 and 0 have none and count as not selected.
    for (const Case& c : {Case{5, 1}, Case{120, 1}, Case{10080, 1}, Case{10, 0}, Case{60, 0}, Case{121, 0}, Case{0, 0}}) {
        CStorm storm(30.0f, 5.0f);
        storm.m_DurationMinutes = c.minutes;
        EXPECT_EQ(storm.IsSelectedDuration(), c.selected) << c.minutes;
    }
}

TEST_F(StormTest, PreburstDepthComesFromTheRowOfTheDurationAndTheColumnOfTheAep)
{
    // The row of 1200 comes first, so a plain search for the text "120" would stop at the wrong
    // row. The bracketed numbers behind some values aren't part of the depth.
    const std::string table = "1200,91,92,93,94,95,96\r\n"
                              "60 (1.0),1.1 (0.05),1.2,1.3,1.4,1.5,1.6\r\n"
                              "90,2.1,2.2,2.3,2.4,2.5,2.6\r\n"
                              "120,3.1 (0.1),3.2 (0.1),3.3,3.4,3.5,3.6\r\n"
                              "360,4.1,4.2\r\n";
    struct Case {
        const char* duration;
        const char* aep;
        float depth;
    };
    // Durations below 60 minutes use the row of 60. The six columns stand for 50%, 20%, 10%, 5%,
    // 2% and 1%, and 0.5% takes the last as well. An AEP between two columns goes by limits: 39.3%
    // still takes the first column, 39.29% the second and 18.09% the third.
    const Case cases[] = {
        {"25 min", "0.2EY", 1.2f}, {"5 min", "0.5EY", 1.1f}, {"60 min", "1EY", 1.1f}, {"1 hour", "12EY", 1.1f},
        {"1.5 hour", "50%", 2.1f}, {"90 min", "20%", 2.2f},  {"2 hour", "10%", 3.3f},  {"120 min", "5%", 3.4f},
        {"2 hour", "2%", 3.5f},    {"2 hour", "1%", 3.6f},   {"2 hour", "0.5%", 3.6f}, {"2 hour", "39.3%", 3.1f},
        {"2 hour", "39.29%", 3.2f}, {"2 hour", "18.09%", 3.3f},
    };
    for (const Case& c : cases) {
        CStorm storm(30.0f, 5.0f);
        storm.m_DurationText = c.duration;
        storm.m_Aep = c.aep;
        std::string missing;
        storm.LookUpPreburstDepth(table, missing);
        EXPECT_FLOAT_EQ(storm.m_PreburstDepth, c.depth) << c.duration << " " << c.aep;
        EXPECT_EQ(missing, "");
    }
}

TEST_F(StormTest, DurationsWithoutARowAreListedOnceAndKeepTheirDepth)
{
    const std::string table = "60,1,2,3,4,5,6\r\n1200,91,92,93,94,95,96\r\n360,4.1,4.2\r\n";
    // One text gathers the missing durations of all six storms, so each call has to look at what
    // earlier calls added: "12 hour" and "2 hour" come twice but are listed once, in order of
    // first appearance.
    std::string missing;
    for (const char* duration : {"12 hour", "2 hour", "12 hour", "6 hour", "3 hour", "2 hour"}) {
        CStorm storm(30.0f, 5.0f);
        storm.m_DurationText = duration;
        storm.m_Aep = "1%";
        storm.m_PreburstDepth = 7.0f;
        storm.LookUpPreburstDepth(table, missing);
        EXPECT_EQ(storm.m_PreburstDepth, 7.0f) << duration;
    }
    // "120" is not the row "1200"; the "6 hour" row has no column for 1%.
    EXPECT_EQ(missing, "12 hour, 2 hour, 6 hour, 3 hour");
}

TEST_F(StormTest, CopyFromTakesTheHydrographFields)
{
    auto source = WithPattern(12.5f, 2.5f, {1, 2, 3, 4, 5, 0, 8});
    source->m_LegacyInt = 4;
    source->m_LegacyReal1 = 4.5f;
    source->m_LegacyReal2 = 7.5f;
    source->m_PreburstDepth = 11.0f;
    source->m_Amc = 2.0f;
    source->m_Name = "Inflow";
    source->m_Description = "from upstream";
    source->m_Ari = "100";
    source->m_Aep = "1%";

    CStorm copy(30.0f, 5.0f);
    copy.CopyFrom(*source);
    // The copy has 12 and not 12.5 because its duration is in whole minutes; the step keeps its
    // fraction. The pattern is taken whole, with all 7 values, although 12.5 / 2.5 makes 5
    // periods.
    EXPECT_EQ(copy.m_Duration, 12.0f);
    EXPECT_EQ(copy.m_DurationMinutes, 12);
    EXPECT_EQ(copy.m_PatternStep, 2.5f);
    EXPECT_EQ(copy.m_Pattern, source->m_Pattern);
    EXPECT_EQ(copy.m_LegacyInt, 4);
    EXPECT_EQ(copy.m_LegacyReal1, 4.5f);
    // The 7.5 of the source is not taken over, and neither are its ARI and AEP: these three stay
    // as in a new storm.
    EXPECT_EQ(copy.m_LegacyReal2, -1.0f);
    EXPECT_EQ(copy.m_PreburstDepth, 11.0f);
    EXPECT_EQ(copy.m_Amc, 2.0f);
    EXPECT_EQ(copy.m_Name, "Inflow");
    EXPECT_EQ(copy.m_Description, "from upstream");
    EXPECT_EQ(copy.m_Ari, "");
    EXPECT_EQ(copy.m_Aep, "");
}

// A storm with every field set, and the bytes of its record.
std::unique_ptr<CStorm> FullStorm()
{
    // Nearly every stored field gets a value other than the constructor's, so an item skipped or
    // read in the wrong place shows up. FullStormBytes spells out the same values, and the two
    // have to be changed together. The computation and storage steps aren't set, as the record
    // doesn't hold them.
    auto storm = std::make_unique<CStorm>(10.0f, 5.0f);
    storm->m_PreburstDepth = 12.5f;
    storm->m_Amc = 2.5f;
    storm->m_Name = "Burst 10 min";
    storm->m_Description = "d";
    storm->m_Ari = "";
    storm->m_Pattern = {40.0f, 20.0f, 0.0f};
    storm->m_LegacyInt = 7;
    storm->m_LegacyReal1 = 1.5f;
    storm->m_LegacyReal2 = 2.5f;
    storm->m_LegacyReal3 = 3.5f;
    storm->m_PeakPosition = 0;
    for (int i = 0; i < kIfdIntensityCount; ++i) storm->m_IfdIntensities[i] = std::to_string(100 + i);
    storm->m_Aep = "1%";
    storm->m_DurationText = "10 min";
    storm->m_DurationMinutes = 10;
    storm->m_RunIndex = 3;
    storm->m_LegacyFlag = 1;
    return storm;
}

Bytes FullStormBytes()
{
    Bytes b;
    b.Float(12.5f).Float(2.5f).Float(10.0f).Float(5.0f).Text("Burst 10 min").Text("d").Text("");
    // The count comes before the values and includes the trailing one: 10 / 5 makes 2 periods, so
    // 3.
    b.Int(3).Float(40.0f).Float(20.0f).Float(0.0f);
    b.Int(7).Float(1.5f).Float(2.5f).Float(3.5f).Int(0);
    for (int i = 0; i < 12; ++i) b.Text(std::to_string(100 + i));
    b.Text("1%").Text("10 min").Int(10).Int(3).Int(1);
    return b;
}

TEST_F(StormTest, WriterStoresEveryItemInOrder)
{
    g_FileVersion = "1.0"; // the file read last has no bearing on writing
    CArchive ar(CArchive::store);
    FullStorm()->Serialize(ar);
    EXPECT_EQ(ar.GetBytes(), FullStormBytes().Get());
}

TEST_F(StormTest, CurrentRecordReadsBackEveryField)
{
    // 99 is a mark: 0 afterwards shows that the record was used up to its last byte.
    std::size_t remaining = 99;
    const auto storm = Read("2020.05", FullStormBytes(), &remaining);
    EXPECT_EQ(remaining, 0u);
    const auto full = FullStorm();
    EXPECT_EQ(storm->m_PreburstDepth, 12.5f);
    EXPECT_EQ(storm->m_Amc, 2.5f);
    EXPECT_EQ(storm->m_Duration, 10.0f);
    EXPECT_EQ(storm->m_PatternStep, 5.0f);
    EXPECT_EQ(storm->m_Name, full->m_Name);
    EXPECT_EQ(storm->m_Description, "d");
    EXPECT_EQ(storm->m_Pattern, full->m_Pattern);
    EXPECT_EQ(storm->m_LegacyInt, 7);
    EXPECT_EQ(storm->m_LegacyReal1, 1.5f);
    EXPECT_EQ(storm->m_LegacyReal2, 2.5f);
    EXPECT_EQ(storm->m_LegacyReal3, 3.5f);
    EXPECT_EQ(storm->m_PeakPosition, 0);
    for (int i = 0; i < kIfdIntensityCount; ++i) EXPECT_EQ(storm->m_IfdIntensities[i], full->m_IfdIntensities[i]);
    EXPECT_EQ(storm->m_Aep, "1%");
    EXPECT_EQ(storm->m_DurationText, "10 min");
    EXPECT_EQ(storm->m_DurationMinutes, 10);
    EXPECT_EQ(storm->m_RunIndex, 3);
    EXPECT_EQ(storm->m_LegacyFlag, 1);
    // The steps are worked out after loading. The AEP makes this an ensemble storm, so the step is
    // 5 / 5 = 1.
    EXPECT_FLOAT_EQ(storm->m_ComputationStep, 1.0f); // ensemble storm: step / 5
    EXPECT_FLOAT_EQ(storm->m_StorageStep, 1.0f);
    EXPECT_EQ(s.Messages().Count(), 0);

    // Written again, the record is the same bytes.
    CArchive out(CArchive::store);
    storm->Serialize(out);
    EXPECT_EQ(out.GetBytes(), FullStormBytes().Get());
}

TEST_F(StormTest, StormIsStoredAsAnObjectOfClassCStorm)
{
    g_FileVersion = "2020.05";
    CArchive out(CArchive::store);
    const auto storm = FullStorm();
    out.WriteObject(storm.get());
    // A class stored for the first time begins with the tag FFFF, the schema 0, the name's length
    // 6 and the name, each number in two bytes with the low byte first. The record follows
    // directly.
    std::vector<std::uint8_t> expected = {0xFF, 0xFF, 0x00, 0x00, 0x06, 0x00, 'C', 'S', 't', 'o', 'r', 'm'};
    const Bytes record = FullStormBytes();
    expected.insert(expected.end(), record.Get().begin(), record.Get().end());
    EXPECT_EQ(out.GetBytes(), expected);

    CArchive in(out.GetBytes(), "storms.pvx");
    CStorm* read = nullptr;
    in >> read;
    // The extraction creates the storm and leaves it to the caller to delete.
    std::unique_ptr<CStorm> owned(read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Pattern, storm->m_Pattern);
    EXPECT_EQ(read->m_Aep, "1%");
}

// Which optional items an old record holds.
struct OldRecord {
    const char* version;
    bool preburst;      // item 1
    bool amc;           // item 2
    bool ari;           // item 7
    bool legacy1;       // items 10, 11
    bool legacy2;       // items 12 to 14 and the first ten IFD texts
    bool ifd6And72;     // the 6-minute and 72-hour IFD texts
    bool ensemble;      // items 16 to 18
    bool runIndex;      // item 19
    bool flag;          // item 20
};

Bytes OldRecordBytes(const OldRecord& r)
{
    Bytes b;
    // Items go in by record order. A flag that disagrees with the version would shift every item
    // after it, so the table below has to give each version exactly its own items.
    if (r.preburst) b.Float(12.5f);
    if (r.amc) b.Float(2.5f);
    // The name says 20 and the ARI item says 50, so the test can tell which source was used:
    // without the item, the ARI comes from the name.
    b.Float(10.0f).Float(5.0f).Text("Storm 20 year").Text("d");
    if (r.ari) b.Text("50");
    b.Int(3).Float(40.0f).Float(20.0f).Float(0.0f);
    if (r.legacy1) b.Int(7).Float(1.5f);
    if (r.legacy2) {
        b.Float(2.5f).Float(3.5f).Int(0);
        for (int i = 0; i < 10; ++i) b.Text(std::to_string(100 + i));
        if (r.ifd6And72) b.Text("110").Text("111");
    }
    // The AEP is left empty, so even the newest record isn't an ensemble storm and its computation
    // step is 5 / 50 = 0.1 and not 1.
    if (r.ensemble) b.Text("").Text("10 min").Int(10);
    if (r.runIndex) b.Int(3);
    if (r.flag) b.Int(1);
    return b;
}

TEST_F(StormTest, OldRecordsHoldTheItemsOfTheirVersionAndKeepDefaultsForTheRest)
{
    // Neighbouring rows bracket the version from which an item is present: 2017.01 has the
    // preburst depth and 2017.009 doesn't, 2004.26 has the ARI and 2004.25 doesn't. An empty
    // version is read like the oldest one, without any optional item.
    const OldRecord cases[] = {
        {"2020.05", true, true, true, true, true, true, true, true, true},
        {"2017.01", true, true, true, true, true, true, true, true, true},
        {"2017.009", false, true, true, true, true, true, true, true, true},
        {"2016.12", false, true, true, true, true, true, true, true, true},
        {"2016.11", false, true, true, true, true, true, true, true, false},
        {"2016.06", false, true, true, true, true, true, true, true, false},
        {"2016.05", false, true, true, true, true, true, true, false, false},
        {"2016.04", false, true, true, true, true, true, false, false, false},
        {"2008.07", false, true, true, true, true, true, false, false, false},
        {"2008.06", false, true, true, true, true, false, false, false, false},
        {"2004.26", false, true, true, true, true, false, false, false, false},
        {"2004.25", false, true, false, true, true, false, false, false, false},
        {"2004.03", false, true, false, true, true, false, false, false, false},
        {"2004.02", false, true, false, true, false, false, false, false, false},
        {"2001.07", false, true, false, true, false, false, false, false, false},
        {"2001.06", false, true, false, false, false, false, false, false, false},
        {"1.15", false, true, false, false, false, false, false, false, false},
        {"1.14", false, false, false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false, false, false},
    };
    for (const OldRecord& r : cases) {
        SCOPED_TRACE(r.version);
        std::size_t remaining = 99;
        const auto storm = Read(r.version, OldRecordBytes(r), &remaining);
        EXPECT_EQ(remaining, 0u);
        EXPECT_EQ(storm->m_PreburstDepth, r.preburst ? 12.5f : 0.0f);
        EXPECT_EQ(storm->m_Amc, r.amc ? 2.5f : 3.0f);
        EXPECT_EQ(storm->m_Duration, 10.0f);
        EXPECT_EQ(storm->m_Name, "Storm 20 year");
        EXPECT_EQ(storm->m_Ari, r.ari ? "50" : "20");
        EXPECT_EQ(storm->m_Pattern, (std::vector<float>{40.0f, 20.0f, 0.0f}));
        EXPECT_EQ(storm->m_LegacyInt, r.legacy1 ? 7 : -1);
        EXPECT_EQ(storm->m_LegacyReal1, r.legacy1 ? 1.5f : -1.0f);
        EXPECT_EQ(storm->m_LegacyReal2, r.legacy2 ? 2.5f : -1.0f);
        EXPECT_EQ(storm->m_LegacyReal3, r.legacy2 ? 3.5f : -1.0f);
        EXPECT_EQ(storm->m_PeakPosition, r.legacy2 ? 0 : 1);
        EXPECT_EQ(storm->m_IfdIntensities[kIfd5Min], r.legacy2 ? "100" : "");
        EXPECT_EQ(storm->m_IfdIntensities[kIfd24Hour], r.legacy2 ? "109" : "");
        EXPECT_EQ(storm->m_IfdIntensities[kIfd6Min], r.ifd6And72 ? "110" : "");
        EXPECT_EQ(storm->m_IfdIntensities[kIfd72Hour], r.ifd6And72 ? "111" : "");
        EXPECT_EQ(storm->m_DurationText, r.ensemble ? "10 min" : "");
        EXPECT_EQ(storm->m_DurationMinutes, r.ensemble ? 10 : 30); // older records keep the storm's own
        EXPECT_EQ(storm->m_RunIndex, r.runIndex ? 3 : 0);
        EXPECT_EQ(storm->m_LegacyFlag, r.flag ? 1 : 0);
        EXPECT_FLOAT_EQ(storm->m_ComputationStep, 0.1f); // max(0.1, 5 / 50)
    }
    EXPECT_EQ(s.Messages().Count(), 0);
}

TEST_F(StormTest, OldRecordsTakeTheAriFromTheWordBeforeYear)
{
    struct Case {
        std::string name;
        std::string ari;
    };
    // Only the first 98 characters count: "year" ends at character 98 in the first long name and is
    // cut to "ye" in the second.
    const std::string x85(85, 'x');
    const std::string x86(86, 'x');
    // The first long name has 8 + 85 + 5 = 98 characters and stays whole; the second has 99 and
    // loses its last letter. Several blanks separate words like one, and a word that begins with
    // "year", such as "years", is enough. The first word has none before it, so "year 10 year"
    // gives 10.
    const Case cases[] = {
        {"Storm 7 " + x85 + " year", x85},
        {"Storm 7 " + x86 + " year", ""},
        {"AR&R 100 year, 30 minutes storm, average 62.3 mm/h, Zone 1", "100"},
        {"AR&R  5  years storm", "5"},
        {"yearly storm", ""},              // the first word is never tested
        {"year 10 year", "10"},
        {"Storm of 2 yrs", ""},
        {"Storm 1 Year", ""},              // case counts
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Float(2.5f).Float(10.0f).Float(5.0f).Text(c.name).Text("").Int(3).Float(1).Float(2).Float(0);
        b.Int(7).Float(1.5f).Float(2.5f).Float(3.5f).Int(0);
        for (int i = 0; i < 10; ++i) b.Text("");
        // Version 2004.25 has no ARI item, which sends the reader to the name. The record above
        // holds just the items of that version, with ten IFD texts and no ensemble items.
        EXPECT_EQ(Read("2004.25", b)->m_Ari, c.ari) << c.name;
    }
}

TEST_F(StormTest, StormWithoutAriOrAepDrawsAWarningUnlessItIsAHydrograph)
{
    const std::string warning = "Warning:  Please edit the rainfall data and provide the ARI for storm: Test";
    // The three records differ in the name alone, so the name decides: "xyz" and an empty name
    // draw no warning, and three reads leave one message.
    for (const char* name : {"Test", "xyz", ""}) {
        Bytes b;
        b.Float(0.0f).Float(3.0f).Float(10.0f).Float(5.0f).Text(name).Text("").Text("");
        b.Int(3).Float(1).Float(2).Float(0).Int(-1).Float(-1).Float(-1).Float(-1).Int(1);
        for (int i = 0; i < 12; ++i) b.Text("");
        b.Text("").Text("").Int(10).Int(0).Int(0);
        Read("2020.05", b);
    }
    EXPECT_EQ(s.Messages().Texts(), std::vector<std::string>{warning});
    EXPECT_EQ(s.Messages().Last().style & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
}

TEST_F(StormTest, RunStepsOfALoadedStorm)
{
    struct Case {
        float step;
        const char* aep;
        float expected;
    };
    // Without an AEP the step is divided by 50, with one by 5, and the result is at least 0.1: 60
    // / 50 = 1.2, 5 / 5 = 1, and 0.25 / 5 = 0.05 is raised to 0.1.
    for (const Case& c : {Case{5.0f, "", 0.1f}, Case{60.0f, "", 1.2f}, Case{5.0f, "1%", 1.0f}, Case{0.25f, "1%", 0.1f}}) {
        Bytes b;
        b.Float(0.0f).Float(3.0f).Float(60.0f).Float(c.step).Text("xyz").Text("").Text("");
        // The count has to cover the periods, or the record would be refused as damaged: 60 / 0.25
        // gives 240, and the trailing value makes 241.
        const int count = static_cast<int>(60.0f / c.step) + 1;
        b.Int(count);
        for (int i = 0; i < count; ++i) b.Float(0.0f);
        b.Int(-1).Float(-1).Float(-1).Float(-1).Int(1);
        for (int i = 0; i < 12; ++i) b.Text("");
        b.Text(c.aep).Text("").Int(60).Int(0).Int(0);
        const auto storm = Read("2020.05", b);
        EXPECT_FLOAT_EQ(storm->m_ComputationStep, c.expected) << c.step << c.aep;
        EXPECT_FLOAT_EQ(storm->m_StorageStep, c.expected) << c.step << c.aep;
    }
}

TEST_F(StormTest, DamagedPatternsAreReadErrors)
{
    struct Case {
        const char* what;
        float duration;
        float step;
        std::int32_t count;
        int valuesPresent;
    };
    // 30 / 5 makes 6 periods, so 5 values are refused. The huge count is given with only 7 values,
    // so it can't be met from the record. 3.0e38 / 1.0e-30 is too large for a float, let alone an
    // int, so no period count can be formed from it.
    const Case cases[] = {
        {"step 0", 30.0f, 0.0f, 7, 7},
        {"negative step", 30.0f, -5.0f, 7, 7},
        {"fewer values than periods", 30.0f, 5.0f, 5, 5},
        {"negative count", 30.0f, 5.0f, -1, 0},
        {"count past the end", 30.0f, 5.0f, 0x7FFFFFFF, 7},
        {"duration beyond any count", 3.0e38f, 1.0e-30f, 7, 7},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Float(0.0f).Float(3.0f).Float(c.duration).Float(c.step).Text("xyz").Text("").Text("").Int(c.count);
        for (int i = 0; i < c.valuesPresent; ++i) b.Float(1.0f);
        b.Int(-1).Float(-1).Float(-1).Float(-1).Int(1);
        for (int i = 0; i < 12; ++i) b.Text("");
        b.Text("").Text("").Int(30).Int(0).Int(0);
        EXPECT_THROW(Read("2020.05", b), CArchiveException) << c.what;
    }
    // More values than periods are kept.
    Bytes b;
    // 10 / 5 makes 2 periods, which need 3 values with the trailing one; the fourth is neither cut
    // off nor treated as damage.
    b.Float(0.0f).Float(3.0f).Float(10.0f).Float(5.0f).Text("xyz").Text("").Text("").Int(4);
    b.Float(1).Float(2).Float(3).Float(4).Int(-1).Float(-1).Float(-1).Float(-1).Int(1);
    for (int i = 0; i < 12; ++i) b.Text("");
    b.Text("").Text("").Int(10).Int(0).Int(0);
    EXPECT_EQ(Read("2020.05", b)->m_Pattern.size(), 4u);
}

} // namespace
