/*
 * Checks how a design rainfall is cut into equal blocks and laid around a peak as a synthetic
 * storm. Two tests look at the block order alone. The rest use a fixture that fills a
 * CSyntheticStormData with texts, and most of them build a storm and compare its pattern in mm/h
 * with depths worked out here from interpolated intensities. Global switches decide where the
 * builder takes its intensities from, so the fixture sets them before a test and puts them back
 * afterwards.
 */
#include "rainfall/SyntheticStorm.h"

#include "analysis/Globals.h"
#include "rainfall/DesignIntensity.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The same numbers as the intensity texts SetUp gives to m_Data. Change both together, or the
// expected depths belong to another rainfall.
constexpr float k6 = 150.0f, k1 = 50.0f, k12 = 5.0f, k72 = 1.5f;

// Expected intensity in mm/h for a storm of this many minutes, as a double because the tests
// subtract depths that lie close together.
double Intensity(double minutes)
{
    return InterpolateArr87Intensity(static_cast<float>(minutes), k6, k1, k12, k72);
}

TEST(SyntheticBlockOrder, PlacesBlocksAlternatelyAroundThePeak)
{
    struct Case {
        int blocks;
        int peakPosition;
        std::vector<int> start; // the first indices in the order the blocks are made
    };
    // The peak stands at half the blocks for position 0 and at two thirds for position 1, rounded
    // down: 120 blocks give 60 or 80, 3 blocks give 1 or 2. With position 1, two blocks go before
    // the peak for one after it.
    const Case cases[] = {
        {120, 0, {60, 59, 61, 58, 62, 57}},
        {120, 1, {80, 79, 78, 81, 77, 76, 82}},
        {3, 0, {1, 0, 2}},
        {3, 1, {2, 1, 0}},
        {1, 0, {0}},
        {1, 1, {0}},
        {2, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> order = SyntheticBlockOrder(c.blocks, c.peakPosition);
        // The size has to be right first, because std::equal reads as many elements of order as
        // start holds.
        ASSERT_EQ(static_cast<int>(order.size()), c.blocks);
        EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), order.begin())) << c.blocks << " " << c.peakPosition;
    }
    const std::vector<int> symmetrical = SyntheticBlockOrder(120, 0);
    EXPECT_EQ(symmetrical[118], 119); // block 119 after the peak, block 120 before it
    // A peak at 60 has 60 places before it and 59 after, so the last block made ends up at 0.
    EXPECT_EQ(symmetrical[119], 0);
    EXPECT_TRUE(SyntheticBlockOrder(0, 0).empty());
}

TEST(SyntheticBlockOrder, EveryBlockGetsItsOwnPeriod)
{
    for (int peakPosition : {0, 1}) {
        for (int blocks = 1; blocks <= 40; ++blocks) {
            // Once sorted, a doubled or skipped period shows up as a difference from the run 0 to
            // blocks - 1.
            std::vector<int> order = SyntheticBlockOrder(blocks, peakPosition);
            std::sort(order.begin(), order.end());
            std::vector<int> all(static_cast<std::size_t>(blocks));
            std::iota(all.begin(), all.end(), 0);
            EXPECT_EQ(order, all) << blocks << " " << peakPosition;
        }
    }
}

class SyntheticStormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_SavedArr87 = g_Arr87Procedures;
        m_SavedSet = g_RunStormSet;
        m_SavedMinor = g_MinorIfdTable;
        // With 1 the builder uses the four intensity texts below; with 0 it reads a depth table
        // instead.
        g_Arr87Procedures = 1;
        m_Data.m_Intensity6Min = "150";
        m_Data.m_Intensity1Hour = "50";
        m_Data.m_Intensity12Hour = "5";
        m_Data.m_Intensity72Hour = "1.5";
        m_Data.m_Ari = "10";
    }
    void TearDown() override
    {
        g_Arr87Procedures = m_SavedArr87;
        g_RunStormSet = m_SavedSet;
        g_MinorIfdTable = m_SavedMinor;
    }

    CSyntheticStormData m_Data;
    int m_SavedArr87 = 0;
    int m_SavedSet = 0;
    std::string m_SavedMinor;
};

TEST_F(SyntheticStormTest, DialogStartsWithItsDefaults)
{
    // A new object, because SetUp has already filled the texts of m_Data.
    const CSyntheticStormData data;
    EXPECT_EQ(data.m_BlockLength, 1.0f);
    EXPECT_EQ(data.m_StormDuration, 120.0f);
    EXPECT_EQ(data.m_PeakPosition, 0);
    EXPECT_TRUE(data.m_Ari.empty() && data.m_Intensity6Min.empty());
}

TEST_F(SyntheticStormTest, BlocksCarryTheExtraDepthOfEachLongerStorm)
{
    const std::unique_ptr<CStorm> storm = m_Data.BuildStorm();
    ASSERT_TRUE(storm);
    // 120 periods of one minute, plus a trailing value that stays 0.
    ASSERT_EQ(storm->m_Pattern.size(), 121u);
    EXPECT_EQ(storm->GetPeriodCount(), 120);
    EXPECT_FLOAT_EQ(storm->m_Pattern[60], static_cast<float>(Intensity(1.0)));
    // Storms of 1 to 5 minutes all have the 5-minute intensity, so blocks 2 to 5 repeat it.
    for (int index : {59, 61, 58, 62}) EXPECT_FLOAT_EQ(storm->m_Pattern[index], storm->m_Pattern[60]) << index;
    // Block 6 (before the peak, at 57): 6 minutes of I6 less 5 minutes of the 5-minute intensity.
    EXPECT_NEAR(storm->m_Pattern[57], 6.0 * k6 - 5.0 * Intensity(5.0), 1e-3);
    // Intensity times minutes is 60 times the depth, and the block lasts 1/60 hour, so the factors
    // cancel and the difference is already in mm/h.
    EXPECT_NEAR(storm->m_Pattern[0], 120.0 * Intensity(120.0) - 119.0 * Intensity(119.0), 1e-3); // block 120
    EXPECT_EQ(storm->m_Pattern[120], 0.0f);
    EXPECT_FLOAT_EQ(storm->GetPeakIntensity(), storm->m_Pattern[60]);
    EXPECT_TRUE(storm->m_Name.empty());
}

TEST_F(SyntheticStormTest, ThreeLongBlocks)
{
    // 100 / 30 is 3.33, so three blocks are made and the storm really lasts 90 minutes.
    m_Data.m_StormDuration = 100.0f;
    m_Data.m_BlockLength = 30.0f;
    const std::unique_ptr<CStorm> storm = m_Data.BuildStorm();
    ASSERT_TRUE(storm);
    ASSERT_EQ(storm->m_Pattern.size(), 4u);
    EXPECT_FLOAT_EQ(storm->m_Pattern[1], static_cast<float>(Intensity(30.0)));
    // Depth of 60 minutes less depth of 30 minutes (half an hour), divided by the block's half
    // hour, hence times 2. The block before the peak is made second.
    EXPECT_NEAR(storm->m_Pattern[0], (Intensity(60.0) - Intensity(30.0) * 0.5) * 2.0, 1e-4);
    EXPECT_NEAR(storm->m_Pattern[2], (Intensity(90.0) * 1.5 - Intensity(60.0)) * 2.0, 1e-4);
    EXPECT_EQ(storm->m_Pattern[3], 0.0f);
}

TEST_F(SyntheticStormTest, DepthOfTheBlocksIsTheDesignDepthOfTheWholeStorm)
{
    struct Case {
        float duration;
        float block;
        int peakPosition;
    };
    const Case cases[] = {
        {120.0f, 1.0f, 0}, {120.0f, 1.0f, 1}, {100.0f, 30.0f, 0}, {100.0f, 30.0f, 1}, {4200.0f, 60.0f, 1},
        {138.0f, 30.0f, 1}, // not a whole number of blocks: the first period is filled, the trailing value not
        {60.0f, 7.0f, 0},   {600.0f, 13.0f, 1},
    };
    for (const Case& c : cases) {
        m_Data.m_StormDuration = c.duration;
        m_Data.m_BlockLength = c.block;
        m_Data.m_PeakPosition = c.peakPosition;
        const std::unique_ptr<CStorm> storm = m_Data.BuildStorm();
        ASSERT_TRUE(storm) << c.duration << " " << c.block;
        // The same rounding down as the builder's: 138 / 30 gives 4 blocks, 60 / 7 gives 8.
        const int blocks = static_cast<int>(c.duration / c.block);
        ASSERT_EQ(storm->GetPeriodCount(), blocks);
        double depth = 0.0;
        for (int i = 0; i < blocks; ++i) {
            EXPECT_GT(storm->m_Pattern[static_cast<std::size_t>(i)], 0.0f) << c.duration << " " << c.block << " " << i;
            depth += storm->m_Pattern[static_cast<std::size_t>(i)] * c.block / 60.0;
        }
        EXPECT_EQ(storm->m_Pattern[static_cast<std::size_t>(blocks)], 0.0f) << c.duration << " " << c.block;
        // The block depths are differences of successive storm depths, so their sum collapses to
        // the depth of the longest one. That is the storm of whole blocks: 4 x 30 = 120 minutes
        // for the 138-minute case.
        const double designDepth = Intensity(blocks * static_cast<double>(c.block)) * blocks * c.block / 60.0;
        EXPECT_NEAR(depth, designDepth, 1e-4 * designDepth) << c.duration << " " << c.block;
    }
}

TEST_F(SyntheticStormTest, NoSixMinuteIntensityGivesMinusOneEverywhere)
{
    // Empty, zero, negative and non-numeric texts all count as no intensity. A storm is still
    // built, with -1 in its 12 periods, so callers can't take a non-null result as proof of usable
    // rainfall.
    for (const char* text : {"", "0", "-3", "abc"}) {
        m_Data.m_Intensity6Min = text;
        m_Data.m_StormDuration = 60.0f;
        m_Data.m_BlockLength = 5.0f;
        const std::unique_ptr<CStorm> storm = m_Data.BuildStorm();
        ASSERT_TRUE(storm);
        for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(storm->m_Pattern[static_cast<std::size_t>(i)], -1.0f) << text;
    }
}

TEST_F(SyntheticStormTest, WithoutThe1987ProceduresTheRunsDepthTableCounts)
{
    g_Arr87Procedures = 0;
    g_RunStormSet = 0;
    // Lines of minutes, a tab and the depth in mm. The whole storm must therefore add up to the
    // 60-minute entry, 32 mm.
    g_MinorIfdTable = "5\t10.0\r\n10\t15.0\r\n30\t25.0\r\n60\t32.0\r\n120\t40.0";
    m_Data.m_StormDuration = 60.0f;
    m_Data.m_BlockLength = 10.0f;
    const std::unique_ptr<CStorm> storm = m_Data.BuildStorm();
    ASSERT_TRUE(storm);
    double depth = 0.0;
    for (int i = 0; i < 6; ++i) depth += storm->m_Pattern[static_cast<std::size_t>(i)] * 10.0 / 60.0;
    EXPECT_NEAR(depth, 32.0, 1e-4);
    // Six blocks put the peak at 6 / 2 = 3, and 15 mm in ten minutes is 90 mm/h.
    EXPECT_FLOAT_EQ(storm->m_Pattern[3], 15.0f * 6.0f); // the peak: the 10-minute depth over 10 minutes
}

TEST_F(SyntheticStormTest, BlockLengthsThatGiveNoStorm)
{
    struct Case {
        float duration;
        float block;
    };
    // Zero, negative and non-finite lengths, a duration shorter than one block, and too many
    // blocks. The last case asks for about 1e12 blocks, more than an int holds.
    const Case cases[] = {
        {120.0f, 0.0f}, {120.0f, -1.0f}, {120.0f, NAN}, {NAN, 1.0f}, {INFINITY, 1.0f},
        {0.5f, 1.0f},   {-120.0f, 1.0f}, {4201.0f, 1.0f}, {1e9f, 0.001f},
    };
    for (const Case& c : cases) {
        m_Data.m_StormDuration = c.duration;
        m_Data.m_BlockLength = c.block;
        EXPECT_FALSE(m_Data.BuildStorm()) << c.duration << " " << c.block;
        EXPECT_FALSE(m_Data.BuildNamedStorm()) << c.duration << " " << c.block;
    }
    // The largest count that still works, next to the refused 4201.
    m_Data.m_StormDuration = 4200.0f;
    m_Data.m_BlockLength = 1.0f;
    EXPECT_TRUE(m_Data.BuildStorm());
}

TEST_F(SyntheticStormTest, NamedStormCarriesTheDialogsTexts)
{
    m_Data.m_PeakPosition = 1;
    // Written with a decimal so that the check below shows the text is kept as typed, not rebuilt
    // from a number.
    m_Data.m_Intensity6Min = "150.0";
    std::unique_ptr<CStorm> storm = m_Data.BuildNamedStorm();
    ASSERT_TRUE(storm);
    EXPECT_EQ(storm->m_Name, "10 year ARI synthetic storm");
    EXPECT_EQ(storm->m_IfdIntensities[kIfd6Min], "150.0");
    EXPECT_EQ(storm->m_IfdIntensities[kIfd1Hour], "50");
    EXPECT_EQ(storm->m_IfdIntensities[kIfd12Hour], "5");
    EXPECT_EQ(storm->m_IfdIntensities[kIfd72Hour], "1.5");
    for (int i : {kIfd5Min, kIfd10Min, kIfd15Min, kIfd30Min, kIfd2Hour, kIfd3Hour, kIfd6Hour, kIfd24Hour})
        EXPECT_TRUE(storm->m_IfdIntensities[i].empty()) << i;
    EXPECT_EQ(storm->m_PeakPosition, 1);
    EXPECT_TRUE(storm->m_Ari.empty()); // the storm editor sets it
    EXPECT_FLOAT_EQ(storm->m_Pattern[80], static_cast<float>(Intensity(1.0)));

    // A blank ARI is no error: the name simply starts with the space that would follow the number.
    m_Data.m_Ari.clear();
    storm = m_Data.BuildNamedStorm();
    ASSERT_TRUE(storm);
    EXPECT_EQ(storm->m_Name, " year ARI synthetic storm");
}

} // namespace
