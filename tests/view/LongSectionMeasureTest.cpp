// Measuring a long-section route: the datum and highest level that size its drawing, the scale
// ratio, and the longest of the saved routes.

#include "../exchange/cad/LongSectionNetwork.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using LongSectionMeasureTest = LongSectionNetworkTest;

TEST(ScaleRatioRounding, RoundsDownToOneTwoOrFiveTimesAPowerOfTen)
{
    const struct {
        float raw, rounded;
    } cases[] = {{37.4f, 20.0f}, {7.9f, 5.0f}, {10.0f, 5.0f}, {10.5f, 10.0f}, {0.34f, 0.2f}, {1.0f, 0.5f},
                 {2.0f, 2.0f}, {150.0f, 100.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(RoundScaleRatioDown(c.raw), c.rounded) << c.raw;
}

TEST_F(LongSectionMeasureTest, RouteGivesDatumHighLevelAndRatio)
{
    // Length 50 + 40 = 90; lowest downstream invert 8.7; highest ground 12.0 (pit A). Axis of
    // {8.7, 12.0}: range 3.3, step 0.66 -> 0.5, minimum int(8.7 / 0.5) x 0.5 = 8.5.
    float low = 0.0f, high = 0.0f;
    const float ratio = MeasureLongSectionRoute(nullptr, 0, low, high, a, out, 0);
    EXPECT_FLOAT_EQ(low, 8.5f);
    EXPECT_FLOAT_EQ(high, 12.0f);
    EXPECT_NEAR(ratio, 90.0 * 0.5 / 3.5, 1e-4);  // 12.857, not rounded

    // DXF: 90 x 0.6827586 / 3.5 = 17.56 -> 10.
    EXPECT_FLOAT_EQ(MeasureLongSectionRoute(nullptr, 0, low, high, a, out, 1), 10.0f);

    // From B only: length 40, lowest 8.7, high max(11, PB's ground 11) = 11; axis of {8.7, 11}:
    // range 2.3, step 0.46 -> 4.6 below 5 -> 0.2, minimum int(8.7 / 0.2) x 0.2 = 8.6; ratio
    // 40 x 0.5 / 2.4 = 8.333.
    EXPECT_NEAR(MeasureLongSectionRoute(nullptr, 0, low, high, b, out, 0), 40.0 * 0.5 / 2.4, 1e-4);
    EXPECT_NEAR(low, 8.6f, 1e-5);
    EXPECT_FLOAT_EQ(high, 11.0f);
}

TEST_F(LongSectionMeasureTest, ResultsRaiseTheHighLevelByWaterAndASagPitsPond)
{
    std::vector<float> levelsA{12.5f, 12.0f};
    std::vector<float> levelsB{10.2f, 10.0f};
    a->m_LevelSeries = levelsA.data();
    b->m_LevelSeries = levelsB.data();
    for (Node* node : {static_cast<Node*>(a), static_cast<Node*>(b), out}) node->m_WaterLevel = 99999.0f;  // unset
    a->m_PitKind = CPit::kSag;
    a->m_FullDepth = 0.3f;
    g_ResultsAvailable = 1;

    // With the DXF flag the pond does not count: high = A's start water level 12.5.
    float low = 0.0f, high = 0.0f;
    MeasureLongSectionRoute(nullptr, 1, low, high, a, out, 1);
    EXPECT_FLOAT_EQ(high, 12.5f);
    EXPECT_FLOAT_EQ(a->m_WaterLevel, 12.5f);  // set from the series, kept
    EXPECT_FLOAT_EQ(b->m_WaterLevel, 10.2f);

    // Without it: sag pit A's surface 12 + pond 0.3 + 1 = 13.3.
    MeasureLongSectionRoute(nullptr, 1, low, high, a, out, 0);
    EXPECT_FLOAT_EQ(high, 13.3f);

    // Without the results flag the water is ignored.
    MeasureLongSectionRoute(nullptr, 0, low, high, a, out, 0);
    EXPECT_FLOAT_EQ(high, 12.0f);
    a->m_LevelSeries = nullptr;
    b->m_LevelSeries = nullptr;
}

TEST_F(LongSectionMeasureTest, SavedRoutesGiveTheLongestAndThisRoutesLength)
{
    Save(b, out);  // 40 m
    Save(a, out);  // 90 m
    float routeLength = -1.0f;
    float high = 0.0f;
    EXPECT_FLOAT_EQ(MeasureSavedLongSections(list, nullptr, b, routeLength, 0, high), 90.0f);
    EXPECT_FLOAT_EQ(routeLength, 40.0f);
    EXPECT_FLOAT_EQ(high, 11.0f);  // PB's highest ground: surfaces 11 and 10

    // A route whose top node is not saved leaves the route length alone.
    routeLength = -1.0f;
    EXPECT_FLOAT_EQ(MeasureSavedLongSections(list, nullptr, out, routeLength, 0, high), 90.0f);
    EXPECT_FLOAT_EQ(routeLength, -1.0f);
}

} // namespace
