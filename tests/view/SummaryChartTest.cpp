// The results summary chart's model: groups of storms by duration, the axis, the bar colours and
// the hover texts.

#include "analysis/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "support/TestSupport.h"
#include "view/SummaryChart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SummaryChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_EnsembleMode = 0;
        g_StormSelectionMode = 0;
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_EnsembleMode = 0;
        StartFreshProject();
    }
    // Run storms with the given duration texts; storm i is named "Storm <i + 1>".
    void MakeStorms(const std::vector<std::string>& durations)
    {
        g_RunStorms.RemoveAll();
        storms.clear();
        for (std::size_t i = 0; i < durations.size(); ++i) {
            auto storm = std::make_unique<CStorm>(30.0f, 5.0f);
            storm->m_Name = "Storm " + std::to_string(i + 1);
            storm->m_DurationText = durations[i];
            storm->m_RunIndex = static_cast<int>(i);
            g_RunStorms.AddTail(storm.get());
            storms.push_back(std::move(storm));
        }
        g_RunStormCount = static_cast<int>(durations.size());
    }
    // A pipe whose peak flows are the values (then a worst-case entry).
    CPipe& PipeWithPeaks(const std::vector<float>& values)
    {
        pipe = std::make_unique<CPipe>();
        pipe->SetName("P1");
        pipe->m_ResultCount = static_cast<int>(values.size()) + 1;
        pipe->m_PeakFlow = new float[values.size() + 1]();
        for (std::size_t i = 0; i < values.size(); ++i) pipe->m_PeakFlow[i] = values[i];
        return *pipe;
    }

    std::vector<std::unique_ptr<CStorm>> storms;
    std::unique_ptr<CPipe> pipe;
};

TEST_F(SummaryChartTest, GroupsAreTheDurationsFoundWhateverTheirSize)
{
    // Three durations of 5 storms each (15 storms). Arrays sized for groups of ten held two groups
    // and the third was written past their end; each group here has its own mean and median.
    MakeStorms({"10 min", "10 min", "10 min", "10 min", "10 min", "20 min", "20 min", "20 min", "20 min", "20 min",
                "30 min", "30 min", "30 min", "30 min", "30 min"});
    CPipe& link = PipeWithPeaks({0.1f, 0.5f, 0.3f, 0.2f, 0.4f, 1.0f, 1.4f, 1.2f, 1.1f, 1.3f, 2.0f, 2.2f, 2.4f, 2.1f, 2.3f});
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_EnsembleResultKind = 0;
    CSummaryChartModel chart(&link, kSummaryChartFlowOrHgl, 0.0f);
    chart.Build();
    ASSERT_EQ(chart.m_Groups.size(), 3u);
    // Slots: storms 0-4, gap 5, storms 6-10, gap 11, storms 12-16, then spare slots up to 15 + 20.
    EXPECT_EQ(chart.m_Slots.size(), 35u);
    EXPECT_EQ(chart.m_Slots[5].isGap, 1);
    EXPECT_EQ(chart.m_Slots[11].isGap, 1);
    const int firstSlots[] = {0, 6, 12};
    // Means 0.3, 1.2, 2.2; medians are the middle values 0.3, 1.2 and 2.2: storms 3, 8 and 12.
    const float means[] = {0.3f, 1.2f, 2.2f};
    const char* medians[] = {"Storm 3", "Storm 8", "Storm 12"};
    for (int g = 0; g < 3; ++g) {
        const SummaryChartGroup& group = chart.m_Groups[static_cast<std::size_t>(g)];
        EXPECT_EQ(group.firstSlot, firstSlots[g]);
        EXPECT_EQ(group.slotCount, 5);
        EXPECT_NEAR(group.mean, means[g], 1e-5f);
        ASSERT_NE(group.medianStorm, nullptr);
        EXPECT_EQ(group.medianStorm->m_Name, medians[g]);
        // The group's line spans its own five bars.
        EXPECT_NEAR(chart.GroupStart(g), firstSlots[g] * chart.m_BarWidth, 1e-3f);
        EXPECT_NEAR(chart.GroupEnd(g), (firstSlots[g] + 5) * chart.m_BarWidth, 1e-3f);
    }
    // One pink bar per group, at its median storm (no critical storm is set).
    std::vector<int> pink;
    for (int i = 0; i < static_cast<int>(chart.m_Slots.size()); ++i)
        if (chart.m_Slots[static_cast<std::size_t>(i)].storm && chart.BarColour(i) == kSummaryPink) pink.push_back(i);
    EXPECT_EQ(pink, (std::vector<int>{2, 8, 13}));
}

TEST_F(SummaryChartTest, OneStormOneBarWithoutAGap)
{
    MakeStorms({"10 min"});
    CPipe& link = PipeWithPeaks({0.25f});
    CSummaryChartModel chart(&link, kSummaryChartFlowOrHgl, 0.0f);
    chart.Build();
    EXPECT_EQ(chart.m_Slots.size(), 21u);
    int gaps = 0;
    for (const SummaryChartSlot& slot : chart.m_Slots) gaps += slot.isGap;
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(chart.BarColour(0), kSummaryBlue);
    EXPECT_EQ(chart.Title(), "Maximum flow in P1 for each storm");
    EXPECT_EQ(chart.YAxisTitle(), "Peak Flow (cu.m/s)");
}

struct AxisCase {
    const char* what;
    bool node;
    std::vector<float> values;
    float top, bottom, step;
};

TEST_F(SummaryChartTest, AxisFromTheValues)
{
    const AxisCase cases[] = {
        // All values 0 for a link: max 0.01, min 0; s = 0.002 -> 2 x 0.001, step 0.002;
        // top int(0.01 / 0.002 + 0.9999) x 0.002 = 0.01.
        {"zero link values", false, {0.0f, 0.0f}, 0.01f, 0.0f, 0.002f},
        // Equal node levels: top = the value, bottom one metre lower, step 0.2.
        {"equal levels", true, {2.5f, 2.5f, 2.5f}, 2.5f, 1.5f, 0.2f},
        // 10.3 to 11.5: base = min (half the range is below it); s = 0.24 -> 2.4 x 0.1: step 0.2;
        // top int(57.5 + 0.9999) x 0.2 = 11.6, bottom int(51.5) x 0.2 = 10.2.
        {"node levels", true, {10.3f, 10.9f, 11.5f}, 11.6f, 10.2f, 0.2f},
        // Flows 0.12 to 0.9: base 0 (0.39 > 0.12); s = 0.156 -> 1.56 x 0.1: step 0.1; top 0.9.
        {"flows", false, {0.12f, 0.9f, 0.5f}, 0.9f, 0.0f, 0.1f},
    };
    for (const AxisCase& c : cases) {
        std::vector<std::string> durations(c.values.size(), "10 min");
        MakeStorms(durations);
        auto node = std::make_unique<Node>();
        node->m_HighestLevelPerStorm = c.values;
        node->m_HighestLevelPerStorm.push_back(0.0f);
        CSummaryChartModel chart(c.node ? static_cast<cadshape*>(node.get()) : &PipeWithPeaks(c.values),
                                 kSummaryChartFlowOrHgl, 0.0f);
        chart.Build();
        EXPECT_NEAR(chart.m_AxisTop, c.top, 1e-4f) << c.what;
        EXPECT_NEAR(chart.m_AxisBottom, c.bottom, 1e-4f) << c.what;
        EXPECT_NEAR(chart.m_AxisStep, c.step, 1e-5f) << c.what;
    }
}

TEST_F(SummaryChartTest, HoverTextNamesTheStormUnderTheCursor)
{
    MakeStorms({"10 min", "10 min", "20 min"});
    CPipe& link = PipeWithPeaks({0.5f, 1.0f, 0.8f});
    CSummaryChartModel chart(&link, kSummaryChartFlowOrHgl, 0.0f);
    chart.Build();
    // A control of 1260 x 1350 pixels maps one pixel to one plot unit: x = cx - 200, y = 1200 - cy.
    // 23 slots: bar width 1000 / 23 = 43.48; slot 1 spans x 43.5 to 87. Axis 0 to 1 (step 0.2):
    // the bar of 1.0 reaches y = 1000.
    EXPECT_EQ(chart.SlotAt(200 + 60, 1200 - 500, 1260, 1350), 1);
    EXPECT_EQ(chart.HoverText(1), " Storm 2,  Qmax = 1.000 cu.m/s");
    // Slot 2 is the gap between the durations: no storm, no text.
    EXPECT_EQ(chart.SlotAt(200 + 100, 1200 - 10, 1260, 1350), -1);
    EXPECT_EQ(chart.HoverText(2), "");
    // Above the bar of 0.8 (slot 3 reaches y = 800).
    EXPECT_EQ(chart.SlotAt(200 + 150, 1200 - 900, 1260, 1350), -1);
    EXPECT_EQ(chart.SlotAt(200 + 150, 1200 - 700, 1260, 1350), 3);
    EXPECT_EQ(chart.HoverText(3), " Storm 3,  Qmax = 0.800 cu.m/s");

    CSummaryChartModel depth(&link, kSummaryChartDepth, 0.3f);
    EXPECT_EQ(depth.Title(), "Maximum depth in P1 for each storm");
    EXPECT_EQ(depth.YAxisTitle(), "Peak Depth (m)");
}

} // namespace
