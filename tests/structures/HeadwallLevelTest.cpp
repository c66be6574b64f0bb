// The headwall's water level in the basic model: outlet control (the pipe's upstream level plus
// the entry loss), inlet control, and the overtopped headwall whose pipe flow is cut to its limit.

#include "support/TestSupport.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "structures/Headwall.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HeadwallLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_FrictionFormula = 1;   // Manning
        pipe = std::make_unique<CPipe>(false);
        pipe->m_Shape = CPipe::kShapeCircular;
        pipe->m_Diameter = 1000.0f;
        pipe->m_Barrels = 1;
        pipe->m_UpstreamInvert = 0.0f;
        pipe->m_DownstreamInvert = -0.5f;
        pipe->m_Length = 50.0f;
        pipe->m_OwnRoughness = 1;
        pipe->m_ManningN = 0.013f;
        pipe->m_CurrentSeries = pipeFlows;
        pipe->m_UpstreamNode = &headwall;
        pipe->m_DownstreamNode = &downstream;
        downstream.m_LevelSeries = downstreamLevels;
        headwall.m_OutgoingLink = pipe.get();
        headwall.m_SurfaceLevelText = "2.0";
        headwall.m_LevelSeries = levels;
        headwall.PrepareForRun(nullptr);
    }
    void TearDown() override
    {
        pipe->m_CurrentSeries = nullptr;
        headwall.m_LevelSeries = nullptr;
        downstream.m_LevelSeries = nullptr;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    CHeadwall headwall;
    Node downstream;
    std::unique_ptr<CPipe> pipe;
    float pipeFlows[2] = {0.0f, 0.0f};
    float levels[2] = {0.0f, 0.0f};
    float downstreamLevels[2] = {0.0f, 0.0f};
};

TEST_F(HeadwallLevelTest, OutletControlInletControlAndOvertopping)
{
    // By hand, a 1 m pipe of 50 m at a fall of 0.5 m, Manning n 0.013, K (entry) 0.5, drowned at its
    // outlet: level = tailwater + 50 (n V / 0.25^0.6667)^2 + 0.5 V^2 / 19.6 with V = Q / 0.7853975;
    // the inlet-control headwater of Q = 1 lies between 0.8 D and 1.2 D: (Q / (1.38 f))^(2/3) with
    // f = (0.025 / 0.4)^0.05. The capacity at the overflow level 2.0 is 1.62 × 2^0.63 = 2.507055.
    const float capacity = headwall.m_InletCapacityAtOverflow;
    ASSERT_NEAR(capacity, 2.507055, 1e-5);
    struct Case {
        const char* what;
        float flow;
        float tailwater;
        float level;
        float flowAfter;
    };
    const Case cases[] = {
        {"outlet control", 0.5f, 0.6f, 0.632086f, 0.5f},
        {"inlet control", 1.0f, 0.6f, 0.884880f, 1.0f},
        {"above the capacity at overflow", 3.0f, 0.6f, 2.0f, capacity},
        {"within 0.001 of the capacity", capacity - 0.0005f, 0.6f, 2.0f, capacity},
        {"pipe backed up above the overflow", 0.5f, 2.5f, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pipeFlows[1] = c.flow;
        downstreamLevels[1] = c.tailwater;
        levels[1] = -1.0f;
        EXPECT_EQ(headwall.ComputeWaterLevel(1, 1.0, 0), 1);
        EXPECT_NEAR(levels[1], c.level, 2e-5);
        EXPECT_NEAR(pipeFlows[1], c.flowAfter, 1e-6);
    }
}

TEST_F(HeadwallLevelTest, WithoutAnOutgoingLinkTheLevelIsTheOverflowLevel)
{
    headwall.m_OutgoingLink = nullptr;
    levels[0] = -1.0f;
    EXPECT_EQ(headwall.ComputeWaterLevel(0, 1.0, 0), 1);
    EXPECT_EQ(levels[0], 2.0f);
}

} // namespace
