// The data of the channel cross-section chart: title, water lines, critical level and bank markers.

#include "conveyance/CrossSection.h"
#include "support/TestSupport.h"
#include "view/CrossSectionChart.h"

#include <gtest/gtest.h>

namespace {

// Two low parts: offsets 0..10, levels 10, 8, 9.5, 8, 8.5, 10.
CCrossSection TwoLowParts()
{
    CCrossSection section;
    section.SetPoints({0, 2, 4, 6, 8, 10}, {10, 8, 9.5f, 8, 8.5f, 10});
    section.m_PeakWaterLevel = 9.0f;
    section.m_LeftBankX = "2";
    section.m_RightBankX = "12";
    return section;
}

TEST(CrossSectionChartTest, TitleFromTheChainage)
{
    CCrossSection section = TwoLowParts();
    EXPECT_EQ(BuildCrossSectionChart(section, "0.005", "Ch1", false, 0.0f).title, "Ch1 - At Upstream Node");
    EXPECT_EQ(BuildCrossSectionChart(section, "25.0", "Ch1", false, 0.0f).title, "Ch1 - 25.0 m from Upstream Node");
    const CrossSectionChartData chart = BuildCrossSectionChart(section, "25.0", "Ch1", false, 0.0f);
    EXPECT_EQ(chart.xTitle, "Distance (m)");
    EXPECT_EQ(chart.yTitle, "Elevation (m)");
    EXPECT_EQ(chart.seriesColour, RGB(128, 128, 128));
    EXPECT_EQ(chart.x, (std::vector<float>{0, 2, 4, 6, 8, 10}));
}

TEST(CrossSectionChartTest, WithoutResultsOnlyTheBankMarkerInsideTheSection)
{
    CCrossSection section = TwoLowParts();
    const CrossSectionChartData chart = BuildCrossSectionChart(section, "25", "Ch1", false, 0.0f);
    // The left bank at 2 m: from the ground (8.0) up to the lower end level min(10, 10) = 10. The
    // right bank at 12 m lies outside the section: no marker.
    ASSERT_EQ(chart.lines.size(), 1u);
    const GraphLineRecord& bank = chart.lines[0];
    EXPECT_FLOAT_EQ(bank.x1, 2.0f);
    EXPECT_FLOAT_EQ(bank.y1, 8.0f);
    EXPECT_FLOAT_EQ(bank.x2, 2.0f);
    EXPECT_FLOAT_EQ(bank.y2, 10.0f);
    EXPECT_EQ(bank.colour, RGB(0, 0, 0));
    EXPECT_EQ(bank.penStyle, PS_DOT);
}

TEST(CrossSectionChartTest, OneWaterLinePerLowPartAndTheCriticalLevel)
{
    CCrossSection section = TwoLowParts();
    const CrossSectionChartData chart = BuildCrossSectionChart(section, "25", "Ch1", true, 0.0f);
    // Water at 9.0: down through it at 0 + (10 - 9) / 2 x 2 = 1.0, up at 2 + (9 - 8) / 1.5 x 2 = 3.333,
    // down at 4 + (9.5 - 9) / 1.5 x 2 = 4.667, up at 8 + (9 - 8.5) / 1.5 x 2 = 8.667.
    ASSERT_EQ(chart.lines.size(), 4u);
    const float expected[2][2] = {{1.0f, 10.0f / 3.0f}, {14.0f / 3.0f, 26.0f / 3.0f}};
    for (int i = 0; i < 2; ++i) {
        const GraphLineRecord& water = chart.lines[static_cast<std::size_t>(i)];
        EXPECT_NEAR(water.x1, expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(water.x2, expected[i][1], 1e-4f) << i;
        EXPECT_FLOAT_EQ(water.y1, 9.0f);
        EXPECT_FLOAT_EQ(water.y2, 9.0f);
        EXPECT_EQ(water.colour, RGB(0, 0, 255));
        EXPECT_EQ(water.width, 8);
    }
    // A peak flow below the critical-level routine's lower limit: the red line lies at the bed, 8.0.
    const GraphLineRecord& critical = chart.lines[2];
    EXPECT_FLOAT_EQ(critical.y1, 8.0f);
    EXPECT_FLOAT_EQ(critical.y2, 8.0f);
    EXPECT_EQ(critical.colour, RGB(255, 0, 0));
    EXPECT_EQ(critical.penStyle, PS_DOT);
    EXPECT_EQ(chart.lines[3].colour, RGB(0, 0, 0)) << "the bank marker comes last";
}

TEST(CrossSectionChartTest, AClosedSectionCapsTheWaterAtItsLid)
{
    CCrossSection section = TwoLowParts();
    section.m_LidLevel = 8.25f;
    const CrossSectionChartData chart = BuildCrossSectionChart(section, "25", "Ch1", true, 0.0f);
    // a = min(8.25, 9.0): only the two deep points lie below it, each a stretch of its own.
    ASSERT_GE(chart.lines.size(), 2u);
    EXPECT_FLOAT_EQ(chart.lines[0].y1, 8.25f);
    EXPECT_NEAR(chart.lines[0].x1, 2.0f - 0.25f, 1e-4f);   // 10 -> 8 crosses 8.25 at 1.75
    EXPECT_NEAR(chart.lines[0].x2, 2.0f + 1.0f / 3.0f, 1e-4f);  // 8 -> 9.5 at 2 + 0.25 / 1.5 x 2
    EXPECT_NEAR(chart.lines[1].x1, 6.0f - 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(chart.lines[1].x2, 7.0f, 1e-4f);             // 8 -> 8.5 at 6 + 0.25 / 0.5 x 2
}

} // namespace
