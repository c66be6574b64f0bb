// The dynamic-wave engine on whole networks: steady uniform flow, mass balance over a storm, the
// sub-step schedule and the trial sequence, outfalls and storages.

#include "UnsteadyEngineFixture.h"

#include "solvers/UnsteadyEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

class UnsteadyEngineFlowTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
};

// A chain of equal reaches of an open rectangular channel on a uniform slope, fed at its first
// junction, ending at a free outfall.
struct Channel {
    EngineNetwork net;
    std::vector<int> junctions;
    std::vector<int> links;
    int outfall = -1;
};

std::unique_ptr<Channel> MakeChannel(int reaches, float reachLength, float width, float slope, float n)
{
    auto channel = std::make_unique<Channel>();
    const float top = 100.0f;
    for (int i = 0; i < reaches; ++i)
        channel->junctions.push_back(channel->net.AddJunction("J" + std::to_string(i), top - slope * reachLength * i));
    channel->outfall = channel->net.AddOutfall("Out", top - slope * reachLength * reaches, 0);
    for (int i = 0; i < reaches; ++i) {
        const int to = i + 1 < reaches ? channel->junctions[static_cast<std::size_t>(i) + 1] : channel->outfall;
        channel->links.push_back(channel->net.AddRectangularChannel(channel->junctions[static_cast<std::size_t>(i)], to,
                                                                    reachLength, width, 2.0f, n));
    }
    return channel;
}

// Runs the engine for a number of model steps, with the lateral inflow (m³/s) of each node given as a
// function of the time (s) at the start of the step.
void RunSteps(CUnsteadyEngine& engine, UnsteadyNetworkData& data, int steps,
         const std::function<void(double, std::vector<UnsteadyNodeRecord>&)>& inflow,
         const std::function<void(const UnsteadyNetworkData&)>& afterStep = {})
{
    for (int k = 0; k < steps; ++k) {
        inflow(k * data.m_TimeStep, data.m_Nodes);
        std::string message;
        ASSERT_NE(engine.AdvanceTimeStep(data, message), CUnsteadyEngine::kStepFailed) << message;
        if (afterStep) afterStep(data);
    }
}

// A long prismatic channel fed at a constant rate settles to Manning's normal depth and flow.
TEST_F(UnsteadyEngineFlowTest, LongPrismaticChannelSettlesToNormalDepthAndFlow)
{
    // 20 reaches of 100 m, 2 m wide, n = 0.015, slope 0.001, fed with 1 m³/s.
    // Normal depth by hand: Q n / √S = 1 × 0.015 / 0.0316228 = 0.474342 = A R^(2/3) with A = 2y,
    // R = 2y / (2 + 2y). y = 0.495: A R^(2/3) = 0.99 × (0.99 / 2.99)^(2/3) = 0.473818; y = 0.500:
    // 1.0 × (1 / 3)^(2/3) = 0.480750; linear between them y = 0.495 + 0.005 × 0.000524 / 0.006932
    // = 0.49538 m.
    auto channel = MakeChannel(20, 100.0f, 2.0f, 0.001f, 0.015f);
    channel->net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(channel->net.data, message);
    ASSERT_TRUE(message.empty()) << message;
    ASSERT_TRUE(engine.IsReady());

    const int first = channel->junctions[0];
    RunSteps(engine, channel->net.data, 240, [&](double, std::vector<UnsteadyNodeRecord>& nodes) {
        nodes[static_cast<std::size_t>(first)].m_LateralInflow = static_cast<float>(1.0 / kCubicFoot);
    });

    // The fifth reach lies well upstream of the drawdown towards the free outfall.
    const UnsteadyLinkRecord& reach = channel->net.data.m_Links[static_cast<std::size_t>(channel->links[4])];
    EXPECT_NEAR(reach.m_NewFlow * kCubicFoot, 1.0, 0.01);
    EXPECT_NEAR(reach.m_NewDepth * kFoot, 0.49538, 0.01 * 0.49538);
}

} // namespace
