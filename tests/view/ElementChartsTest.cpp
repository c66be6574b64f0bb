// The element graphs that are not time series: the H vs Q rating of the flow-control devices, the
// storage curve of a basin and the profile of maximum water levels along a channel.

#include "analysis/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "overflow/Orifice.h"
#include "overflow/Weir.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"
#include "view/ElementCharts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The charts depend on global run settings as well as on the element, so each test sets the
// globals it needs before it builds a chart. The project is reset before and after each test to
// keep those values from reaching the next one.
class ElementChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // Set after the reset, so that the reset cannot overwrite it.
        g_EnsembleMode = 0;  // individual storms
    }
    void TearDown() override { StartFreshProject(); }
};

TEST_F(ElementChartsTest, HeadDischargeGraphsHaveOneHundredHeadsUpTo9Point9Metres)
{
    CWeir weir;
    weir.SetName("W1");
    weir.m_WeirType = kWeirRectangularTransverse;
    // The dimensions are held as text, as typed by the user, so the chart has to convert them to
    // numbers.
    weir.m_WeirCrestLength = "2";
    weir.m_Cdisch = "1.7";
    const ElementChart chart = BuildHeadDischargeChart(weir);
    // Heads run from 0 in steps of 0.1 m, so index 1 is 0.1 m and index 99 is 9.9 m. Flow lies on
    // the x axis and head on the y axis.
    ASSERT_EQ(chart.x.size(), 100u);
    ASSERT_EQ(chart.y.size(), 100u);
    EXPECT_TRUE(chart.y2.empty());
    EXPECT_EQ(chart.y[0], 0.0f);
    EXPECT_NEAR(chart.y[99], 9.9f, 1e-4);
    EXPECT_EQ(chart.xTitle, "Flow rate (L/s)");
    EXPECT_EQ(chart.yTitle, "Headloss (m)");
    EXPECT_EQ(chart.title, "W1");
    // The weir's flow in L/s: 1.7 × 2 × 0.1^1.5 m³/s = 0.10752 m³/s = 107.52 L/s.
    EXPECT_NEAR(chart.x[1], 107.52f, 0.01f);

    COrifice orifice;
    orifice.SetName("O1");
    orifice.m_Diameter = "100";
    const ElementChart orificeChart = BuildHeadDischargeChart(orifice);
    ASSERT_EQ(orificeChart.x.size(), 100u);
    EXPECT_EQ(orificeChart.x[0], 0.0f);
    // Exact equality holds because the chart must plot the value of FlowAtHead for that same head,
    // with no conversion in between.
    EXPECT_EQ(orificeChart.x[10], orifice.FlowAtHead(orificeChart.y[10]));

    CPipe pipe;
    // An element without a rating gives an empty chart, not an error.
    EXPECT_TRUE(BuildHeadDischargeChart(pipe).x.empty());
}

TEST_F(ElementChartsTest, StorageCurveOfThreeRows)
{
    CDetentionBasin basin;
    basin.SetName("B1");
    basin.m_StorageLevels = {10.0f, 11.0f, 12.0f};
    basin.m_StorageValues = {100.0f, 100.0f, 100.0f};
    // Areas: four levels between each two rows, 5 × 3 − 4 = 11 points; a basin of 100 m² at every
    // level holds 100 m³ a metre.
    g_BasinStorageByArea = 1;
    // With areas, point i lies at 10 + 0.2 i metres. Point 1 holds 100 × 0.2 = 20 m³, and point
    // 10, at 12 m, holds 100 × 2 = 200 m³.
    ElementChart chart = BuildStorageElevationChart(basin);
    ASSERT_EQ(chart.x.size(), 11u);
    EXPECT_FLOAT_EQ(chart.x[1], 10.2f);
    EXPECT_NEAR(chart.y[1], 20.0f, 1e-3);
    EXPECT_FLOAT_EQ(chart.x[5], 11.0f);
    EXPECT_NEAR(chart.y[5], 100.0f, 1e-3);
    EXPECT_NEAR(chart.y[10], 200.0f, 1e-3);
    EXPECT_EQ(chart.xTitle, "Elevation (m)");
    EXPECT_EQ(chart.yTitle, "Volume (cu.m)");
    EXPECT_EQ(chart.title, "B1 Volume");
    // Volumes: the table itself.
    g_BasinStorageByArea = 0;
    basin.m_StorageValues = {0.0f, 100.0f, 300.0f};
    chart = BuildStorageElevationChart(basin);
    // No points are added between the rows in this mode, so the three rows must come back
    // unchanged.
    EXPECT_EQ(chart.x, (std::vector<float>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(chart.y, (std::vector<float>{0.0f, 100.0f, 300.0f}));
}

// A channel 100 m long from 20.0 m to 19.0 m, with a rectangular section 5 m wide and 2 m deep.
std::unique_ptr<CIrregularChannel> MakeChannel()
{
    auto channel = std::make_unique<CIrregularChannel>();
    channel->SetName("C1");
    channel->m_Kind = kKindIrregularChannel;
    channel->m_Length = 100.0f;
    channel->m_UpstreamInvert = 20.0f;
    channel->m_DownstreamInvert = 19.0f;
    auto section = std::make_unique<CCrossSection>();
    // The first list holds offsets and the second levels. Repeating offsets 0 and 5 makes the side
    // walls vertical.
    section->SetPoints({0.0f, 0.0f, 5.0f, 5.0f}, {2.0f, 0.0f, 0.0f, 2.0f});
    section->m_ChannelDistance = "0";
    // The channel takes over the section here, so later changes must go through GetSection.
    channel->AddSection(std::move(section));
    channel->m_RepresentativeSection = 0;
    return channel;
}

TEST_F(ElementChartsTest, UnsteadyProfileOfFourReachesWithItsCriticalDepthLine)
{
    g_UnsteadyHydraulics = 1;
    g_RunStormCount = 1;
    auto channel = MakeChannel();
    channel->m_ReachCount = 4;
    // Four reaches have five ends, so the array needs one entry more than m_ReachCount.
    channel->m_MaxLevels = new float[5]{21.0f, 20.8f, 20.6f, 20.4f, 20.2f};
    // The peak arrays must exist before m_PeakFlow is written. Their size matches the single run
    // storm.
    channel->AllocatePeakArrays(1);
    channel->m_PeakFlow[0] = 5.0f;
    const ElementChart chart = BuildMaxWaterLevelProfile(*channel);
    ASSERT_EQ(chart.x.size(), 5u);
    // The points are 100 / 4 = 25 m apart. The bed in y2 falls evenly between the two inverts,
    // 0.25 m per reach.
    EXPECT_EQ(chart.x, (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f, 100.0f}));
    EXPECT_EQ(chart.y, (std::vector<float>{21.0f, 20.8f, 20.6f, 20.4f, 20.2f}));
    EXPECT_EQ(chart.y2, (std::vector<float>{20.0f, 19.75f, 19.5f, 19.25f, 19.0f}));
    EXPECT_EQ(chart.title, "C1 Maximum Water Levels");
    EXPECT_EQ(chart.xTitle, "Distance(m) from U/S end");
    EXPECT_EQ(chart.yTitle, "Elevation (m)");
    EXPECT_EQ(chart.colour1, RGB(0, 0, 255));
    EXPECT_EQ(chart.colour2, RGB(0, 0, 0));
    ASSERT_EQ(chart.lines.size(), 1u);
    const GraphLineRecord& line = chart.lines[0];
    // Critical depth of 5 m³/s in 5 m width: (Q² / (g b²))^(1/3) = (1 / 9.81)^(1/3) = 0.467 m.
    // e = 19.0 + 0.467; s = 20.0 + 0.467, brought to (s − e) / 4 + e = e + 0.25.
    EXPECT_NEAR(line.y2, 19.467f, 0.02f);
    // Measured against y2, this checks the slope of the line tightly, whatever small error the
    // critical depth itself has within the wider 0.02 tolerance.
    EXPECT_NEAR(line.y1, line.y2 + 0.25f, 1e-4);
    EXPECT_EQ(line.x1, 0.0f);
    EXPECT_EQ(line.x2, 100.0f);
    EXPECT_EQ(line.colour, RGB(255, 0, 0));
    EXPECT_EQ(line.width, 1);
    EXPECT_EQ(line.penStyle, PS_DOT);
}

TEST_F(ElementChartsTest, CriticalLineEndsAtTheLastLevelWhenTheWaterIsNearlyAsHigh)
{
    g_UnsteadyHydraulics = 1;
    g_RunStormCount = 1;
    auto channel = MakeChannel();
    channel->m_ReachCount = 4;
    // The start (about 19.72 m) lies below the level at point 3, the end (about 19.47 m) above the
    // last level 19.45 m, and (19.45 − 19.0) / (19.47 − 19.0) > 0.9: the line ends at 19.45 m.
    channel->m_MaxLevels = new float[5]{21.0f, 20.8f, 20.6f, 20.4f, 19.45f};
    channel->AllocatePeakArrays(1);
    // The same flow as in the test above, so the critical line would end at about 19.467 m. The
    // water there is 0.45 m deep, and 0.45 / 0.467 is about 0.96, which is over the 0.9 limit.
    channel->m_PeakFlow[0] = 5.0f;
    const ElementChart chart = BuildMaxWaterLevelProfile(*channel);
    ASSERT_EQ(chart.lines.size(), 1u);
    EXPECT_FLOAT_EQ(chart.lines[0].y2, 19.45f);
}

TEST_F(ElementChartsTest, BasicProfileRunsThroughTheCrossSectionsToTheDownstreamNode)
{
    // Without unsteady hydraulics the points come from the cross sections and their peak levels,
    // so no reach count or m_MaxLevels is set.
    g_UnsteadyHydraulics = 0;
    g_RunStormCount = 2;
    auto channel = MakeChannel();
    auto second = std::make_unique<CCrossSection>();
    second->SetPoints({0.0f, 0.0f, 5.0f, 5.0f}, {1.5f, -0.5f, -0.5f, 1.5f});
    second->m_ChannelDistance = "60";
    channel->AddSection(std::move(second));
    channel->GetSection(0)->m_PeakWaterLevel = 1.2f;
    channel->GetSection(1)->m_PeakWaterLevel = 0.9f;
    Node outlet;
    // One level for each of the two run storms. The profile is expected to end at the first, 0.7,
    // and not at the higher 0.8.
    float levels[2] = {0.7f, 0.8f};
    outlet.m_LevelSeries = levels;
    channel->m_DownstreamNode = &outlet;
    const ElementChart chart = BuildMaxWaterLevelProfile(*channel);
    EXPECT_EQ(chart.x, (std::vector<float>{0.0f, 60.0f, 100.0f}));
    EXPECT_EQ(chart.y, (std::vector<float>{1.2f, 0.9f, 0.7f}));
    // The bed comes from the lowest point of each section, not from the inverts of 20 and 19 m.
    // The downstream end has no section and repeats the last bed level, -0.5.
    EXPECT_EQ(chart.y2, (std::vector<float>{0.0f, -0.5f, -0.5f}));
    EXPECT_TRUE(chart.lines.empty());
    // Both pointers are cleared before the locals go: the level array is destroyed before the
    // outlet, and the outlet before the channel.
    outlet.m_LevelSeries = nullptr;
    channel->m_DownstreamNode = nullptr;
}

TEST_F(ElementChartsTest, EnsembleProfilesNameTheCriticalEnsembleOrStorm)
{
    g_UnsteadyHydraulics = 1;
    g_RunStormCount = 1;
    auto channel = MakeChannel();
    channel->m_ReachCount = 1;
    channel->m_MaxLevels = new float[2]{21.0f, 20.0f};
    CStorm storm;
    storm.m_Name = "1% 1 hour storm 4";
    // Both names are set, so the title shows which one was chosen: result kind 1 takes the
    // duration and kind 0 the storm's name.
    channel->m_CriticalStormMajor = &storm;
    channel->m_CriticalDurationMajor = "1 hour";
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_RunStormSet = 1;
    g_EnsembleResultKind = 1;
    EXPECT_EQ(BuildMaxWaterLevelProfile(*channel).title, "C1 Maximum Water Levels - 1 hour burst mean values");
    g_EnsembleResultKind = 0;
    EXPECT_EQ(BuildMaxWaterLevelProfile(*channel).title, "C1 Maximum Water Levels - 1% 1 hour storm 4");
    // Ensemble mode is still on, but individually chosen storms have no critical ensemble to name,
    // so the title loses its suffix.
    g_StormSelectionMode = 2;
    EXPECT_EQ(BuildMaxWaterLevelProfile(*channel).title, "C1 Maximum Water Levels");
    // The storm was declared after the channel and is destroyed first, so the channel must let go
    // of it.
    channel->m_CriticalStormMajor = nullptr;
}

} // namespace
