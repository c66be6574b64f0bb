// The last step of a basin's circular outlet: an outlet pipe that ends at an on-grade pit whose
// outlet cannot take the flow (besides the pit's own inflow) backs up until the two balance; other
// downstream nodes leave the rating as it was.

#include "BasinFixture.h"

#include "structures/Pit.h"

#include <cmath>

namespace {

class BasinOutletPitTest : public BasinFixture {
protected:
    void SetUp() override
    {
        BasinFixture::SetUp();
        Connect();
        basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
        basin.m_OutletSize = 375.0f;
        basin.m_OutletInvert = 9.9f;
        basin.m_OutletSlope = 1.0f;
        basin.m_OutletLength = 20.0f;
        basin.m_EntryLoss = 0.5f;
        downstreamLevels.assign(kSteps, 9.9f);

        // An on-grade pit at the outlet's end, draining by a 225 mm pipe whose centre is at 9.7125.
        pit.m_PitKind = CPit::kOnGrade;
        pit.m_SurfaceLevelText = "10.8";
        pit.m_PartFullMethod = CPit::kSameKu;
        pit.m_Ku = 1.5f;
        pit.m_LevelSeries = downstreamLevels.data();
        pit.m_OutgoingLink = &pitOutlet;
        pitOutlet.m_Shape = CPipe::kShapeCircular;
        pitOutlet.m_Diameter = 225.0f;
        pitOutlet.m_SizeIndex = 0;
        pitOutlet.m_Length = 30.0f;
        pitOutlet.m_UpstreamInvert = 9.6f;
        pitOutlet.m_DownstreamInvert = 9.3f;
        pitOutlet.m_OwnRoughness = 1;
        pitOutlet.m_ManningN = 0.013f;
        pitOutlet.m_UpstreamNode = &pit;
    }
    void TearDown() override
    {
        outlet.m_DownstreamNode = &downstream;
        pit.m_LevelSeries = nullptr;
        pit.m_OutgoingLink = nullptr;
        BasinFixture::TearDown();
    }

    // The rating with the outlet ending at the plain downstream node (same level series).
    float PlainRating(float level)
    {
        outlet.m_DownstreamNode = &downstream;
        float tailwater = 0.0f;
        return basin.CircularOutletFlow(level, tailwater, 0, 0);
    }

    CPit pit{CPit::Temporary{}};
    CPipe pitOutlet{false};
};

TEST_F(BasinOutletPitTest, AnOnGradePitThatCannotTakeTheFlowBacksTheOutletUp)
{
    const float level = 11.0f;
    const float free = PlainRating(level);
    ASSERT_GT(free, 0.2f);

    for (const float own : {0.0f, 0.02f}) {
        SCOPED_TRACE(own);
        pit.m_BaseFlow = own;
        outlet.m_DownstreamNode = &pit;
        float tailwater = 0.0f;
        const float flow = basin.CircularOutletFlow(level, tailwater, 0, 0);
        EXPECT_LT(flow, free - 0.05f);
        // The backed-up tailwater lies between the free one and the pit's surface, and there the basin
        // passes what the pit's outlet can take besides its own inflow (to the 1 mm bracket).
        EXPECT_GT(tailwater, 9.9f);
        EXPECT_LE(tailwater, 10.8f);
        const float spare = pit.ComputeOutletCapacity(tailwater) - own;
        EXPECT_NEAR(flow, spare, 0.002f);
        // By hand, the pit's orifice at that level: 1 × π/4 × 0.225² × √(2 × 9.8 × (T - 9.7125) / 1.5).
        const double orifice = 3.14159 / 4.0 * 0.225 * 0.225 * std::sqrt(2.0 * 9.8 * (tailwater - 9.7125) / 1.5);
        EXPECT_NEAR(flow + own, orifice, 0.002);
    }
}

TEST_F(BasinOutletPitTest, OtherDownstreamNodesLeaveTheRatingAlone)
{
    const float level = 11.0f;
    const float free = PlainRating(level);
    struct Case {
        const char* what;
        int pitKind;
        const char* surface;
        float ku;
    };
    const Case cases[] = {
        {"a sag pit", CPit::kSag, "10.8", 1.5f},
        {"an on-grade pit whose surface is below the tailwater", CPit::kOnGrade, "9.8", 1.5f},
        {"an on-grade pit whose outlet takes the flow", CPit::kOnGrade, "10.8", 0.0001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pit.m_PitKind = c.pitKind;
        pit.m_SurfaceLevelText = c.surface;
        pit.m_Ku = c.ku;
        outlet.m_DownstreamNode = &pit;
        float tailwater = 0.0f;
        EXPECT_FLOAT_EQ(basin.CircularOutletFlow(level, tailwater, 0, 0), free);
    }

    // A tailwater given by the caller is not raised.
    pit.m_PitKind = CPit::kOnGrade;
    pit.m_SurfaceLevelText = "10.8";
    pit.m_Ku = 1.5f;
    outlet.m_DownstreamNode = &pit;
    float given = 10.0f;
    const float atGiven = basin.CircularOutletFlow(level, given, 0, 1);
    outlet.m_DownstreamNode = &downstream;
    float plainGiven = 10.0f;
    EXPECT_FLOAT_EQ(atGiven, basin.CircularOutletFlow(level, plainGiven, 0, 1));
    EXPECT_FLOAT_EQ(given, 10.0f);
}

} // namespace
