// The dynamic-wave engine on whole networks: steady uniform flow, mass balance over a storm, the
// sub-step schedule and the trial sequence, outfalls and storages.

#include "UnsteadyEngineFixture.h"

#include "conveyance/CrossSection.h"
#include "solvers/Transect.h"
#include "solvers/UnsteadyEngine.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"
#include "app/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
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


// ---------------------------------------------------------------------------------------------
// Mass balance

// A triangular hydrograph rising from 0 to the peak at 30 minutes and back to 0 at 60 minutes.
double Triangle(double t, double peak)
{
    if (t <= 0.0 || t >= 3600.0) return 0.0;
    return t <= 1800.0 ? peak * t / 1800.0 : peak * (3600.0 - t) / 1800.0;
}

struct Balance {
    double inflow = 0.0;   // ft³ that entered as lateral inflow
    double outflow = 0.0;  // ft³ that left into outfalls
    double flooded = 0.0;  // ft³ lost above the nodes' full depths
    double stored = 0.0;   // ft³ in conduits and storages at the end
    double counted = 0.0;  // ft³ the engine counted into its outfalls
    double Error() const { return (inflow - outflow - flooded - stored) / inflow; }
};

// Runs a storm of triangular inflows (peak m³/s by node) for the given time with model steps of
// `step` s, each of which makes a single sub-step, and sums what came in, left and stayed.
Balance RunStorm(EngineNetwork& net, const std::vector<std::pair<int, double>>& peaks, double step, double duration)
{
    net.Finish(step);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    EXPECT_TRUE(engine.IsReady()) << message;
    Balance b;
    UnsteadyNetworkData& data = net.data;
    const int steps = static_cast<int>(duration / step);
    for (int k = 0; k < steps && engine.IsReady(); ++k) {
        for (const auto& [node, peak] : peaks)
            data.m_Nodes[static_cast<std::size_t>(node)].m_LateralInflow =
                static_cast<float>(Triangle(k * step, peak) / kCubicFoot);
        for (const auto& [node, peak] : peaks) b.inflow += data.m_Nodes[static_cast<std::size_t>(node)].m_LateralInflow * step;
        EXPECT_NE(engine.AdvanceTimeStep(data, message), CUnsteadyEngine::kStepFailed) << message;
        EXPECT_EQ(engine.GetLastSubStep(), step);
        for (const UnsteadyLinkRecord& link : data.m_Links) {
            const double mean = (static_cast<double>(link.m_OldFlow) + link.m_NewFlow) / 2.0 * step;
            if (data.m_Nodes[static_cast<std::size_t>(link.m_DownstreamNode)].m_NodeType == kUnsteadyOutfall) b.outflow += mean;
            if (data.m_Nodes[static_cast<std::size_t>(link.m_UpstreamNode)].m_NodeType == kUnsteadyOutfall) b.outflow -= mean;
        }
        for (const UnsteadyNodeRecord& node : data.m_Nodes)
            if (node.m_NodeType != kUnsteadyOutfall) b.flooded += node.m_Overflow * step;
    }
    for (const UnsteadyLinkRecord& link : data.m_Links) b.stored += link.m_NewVolume;
    b.counted = engine.GetOutfallVolume();
    for (const UnsteadyNodeRecord& node : data.m_Nodes)
        if (node.m_NodeType == kUnsteadyStorage) b.stored += node.m_Volume;
    return b;
}

// Every test network keeps its water: what came in left, stayed or flooded, within 0.1 % over the
// storm. What the engine counts into its outfalls is what the links brought them, the mean of each
// sub-step's old and new flows times the sub-step, summed here step by step.
TEST_F(UnsteadyEngineFlowTest, MassBalanceOfTestNetworksOverAStorm)
{
    struct Case {
        const char* name;
        std::function<std::vector<std::pair<int, double>>(EngineNetwork&)> build;
        double step;
    };
    const Case cases[] = {
        {"prismatic channel",
         [](EngineNetwork& net) {
             std::vector<int> j;
             for (int i = 0; i < 10; ++i) j.push_back(net.AddJunction("J" + std::to_string(i), 100.0f - 0.1f * i));
             const int out = net.AddOutfall("Out", 99.0f, 0);
             for (int i = 0; i < 10; ++i)
                 net.AddRectangularChannel(j[static_cast<std::size_t>(i)], i < 9 ? j[static_cast<std::size_t>(i) + 1] : out,
                                           100.0f, 2.0f, 2.0f, 0.015f);
             return std::vector<std::pair<int, double>>{{j[0], 1.0}, {j[5], 0.5}};
         },
         2.0},
        {"pipes with drops into each pit",
         [](EngineNetwork& net) {
             // Five pits in a branched line, each pipe arriving 0.05 m above the pit's invert.
             const int p0 = net.AddJunction("P0", 20.0f);
             const int p1 = net.AddJunction("P1", 19.5f);
             const int p2 = net.AddJunction("P2", 19.9f);
             const int p3 = net.AddJunction("P3", 19.0f);
             const int p4 = net.AddJunction("P4", 18.5f);
             const int out = net.AddOutfall("Out", 18.0f, 0);
             net.AddCircularConduit(p0, p1, 45.0f, 0.375f, 0.013f, 0.0f, 0.05f);
             net.AddCircularConduit(p2, p1, 35.0f, 0.3f, 0.013f, 0.0f, 0.35f);
             net.AddCircularConduit(p1, p3, 45.0f, 0.525f, 0.013f, 0.0f, 0.05f);
             net.AddCircularConduit(p3, p4, 45.0f, 0.6f, 0.013f, 0.0f, 0.05f);
             net.AddCircularConduit(p4, out, 45.0f, 0.6f, 0.013f, 0.0f, 0.05f);
             return std::vector<std::pair<int, double>>{{p0, 0.1}, {p1, 0.08}, {p2, 0.05}, {p3, 0.1}, {p4, 0.05}};
         },
         0.5},
        {"basin with a weir and an outlet pipe",
         [](EngineNetwork& net) {
             const int in = net.AddJunction("In", 12.0f);
             const int basin = net.AddStorage("Basin", 10.0f, 400.0f, 20.0f, 1.0f);
             const int below = net.AddJunction("Below", 9.5f);
             const int out = net.AddOutfall("Out", 9.0f, 0);
             net.AddCircularConduit(in, basin, 30.0f, 0.6f, 0.013f, 0.0f, 1.5f);
             net.AddCircularConduit(basin, below, 20.0f, 0.225f, 0.013f);
             const int weir = net.AddStructure(basin, below, 0);
             net.Structure(weir).m_WeirCoefficient = 1.7f;
             net.Structure(weir).m_WeirLength = 2.0f;
             net.Structure(weir).m_CrestHeight = 0.8f;
             net.data.m_Links[static_cast<std::size_t>(weir)].m_Section.m_Shape = 4;
             net.AddCircularConduit(below, out, 30.0f, 0.6f, 0.013f);
             return std::vector<std::pair<int, double>>{{in, 0.5}};
         },
         1.0},
        {"pumped sump",
         [](EngineNetwork& net) {
             const int in = net.AddJunction("In", 12.0f);
             const int sump = net.AddStorage("Sump", 10.0f, 30.0f);
             const int rising = net.AddJunction("Rising", 14.0f);
             const int out = net.AddOutfall("Out", 13.0f, 0);
             net.AddCircularConduit(in, sump, 30.0f, 0.45f, 0.013f, 0.0f, 1.5f);
             net.AddPump(sump, rising, {10.0f, 10.5f, 11.0f, 12.0f}, {0.0f, 0.05f, 0.12f, 0.2f});
             net.AddCircularConduit(rising, out, 40.0f, 0.45f, 0.013f);
             return std::vector<std::pair<int, double>>{{in, 0.1}};
         },
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineNetwork net;
        const auto peaks = c.build(net);
        const Balance b = RunStorm(net, peaks, c.step, 3.0 * 3600.0);
        EXPECT_GT(b.outflow, 0.9 * b.inflow);
        EXPECT_NEAR(b.counted / b.outflow, 1.0, 1e-6) << "counted " << b.counted << " out " << b.outflow;
        EXPECT_LT(std::fabs(b.Error()), 0.001) << "in " << b.inflow << " out " << b.outflow << " flooded " << b.flooded
                                               << " stored " << b.stored;
    }
}

// The normal-flow limits hold fully where |N| < 1 or F >= 1, not at all from |N| = 1.1 with F up to
// 0.9, and in proportion to the distance from the nearer threshold between.
TEST_F(UnsteadyEngineFlowTest, NormalFlowLimitsHoldInPartJustBeyondTheirThresholds)
{
    const struct {
        float absN, F, share;
    } cases[] = {
        {0.5f, 0.0f, 1.0f},  {0.999f, 0.5f, 1.0f}, {3.0f, 1.0f, 1.0f},   {3.0f, 1.7f, 1.0f},
        {1.0f, 0.0f, 1.0f},  {1.05f, 0.0f, 0.5f},  {1.075f, 0.0f, 0.25f}, {1.1f, 0.0f, 0.0f},
        {2.0f, 0.95f, 0.5f}, {2.0f, 0.9f, 0.0f},   {2.0f, 0.5f, 0.0f},
        // The nearer threshold counts: 1.02 is 0.8 of the band from 1.1; F 0.93 only 0.3 from 0.9.
        {1.02f, 0.93f, 0.8f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CUnsteadyEngine::NormalFlowLimitShare(c.absN, c.F), c.share, 1e-5) << "|N| " << c.absN << " F " << c.F;
}

// A line of pits, each taking a steady 0.03 m³/s, whose pipes leave the pits with the pits' entry
// loss (Ku 1.5) and fall 0.05 m into the next pit, the last into a free outfall: after settling, every
// pipe carries the inflow of the pits above it, steadily from one model step to the next. The pipes
// run near uniform flow (the water surface falls with the bed, N close to 1) and near critical flow,
// where the normal-flow limits with the entry loss give a quarter less than the momentum equation:
// switched fully on and off at |N| = 1 and F = 1 they made the flows swing in a saw-tooth by a fifth
// to a third between model steps.
TEST_F(UnsteadyEngineFlowTest, LineOfPitsAtASteadyInflowSettlesToSteadyPipeFlows)
{
    struct Case {
        const char* name;
        float slope;        // of every pipe
        float diameter;     // m, of every pipe
    };
    // 600 mm at 1 % carries 0.18 m³/s at about 0.6 of its depth; 450 mm at 2 % at about 0.8.
    const Case cases[] = {{"600 mm at 1 %", 0.01f, 0.6f}, {"450 mm at 2 %", 0.02f, 0.45f}};
    constexpr int kPits = 6;
    constexpr double kInflow = 0.03;      // m³/s at every pit
    constexpr float kLength = 60.0f;      // m
    constexpr float kDrop = 0.05f;        // m
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineNetwork net;
        std::vector<int> pits;
        float invert = 20.0f;
        for (int i = 0; i < kPits; ++i) {
            // A pit as the pits write it: a junction whose ponded area is twice its outlet's bore.
            pits.push_back(net.AddJunction("P" + std::to_string(i), invert, c.diameter + 1.2f,
                                           static_cast<float>(2.0 * 0.7853982 * c.diameter * c.diameter)));
            invert -= c.slope * kLength + kDrop;
        }
        const int out = net.AddOutfall("Out", invert, 0);
        std::vector<int> pipes;
        for (int i = 0; i < kPits; ++i) {
            const bool last = i + 1 == kPits;
            pipes.push_back(net.AddCircularConduit(pits[static_cast<std::size_t>(i)],
                                                   last ? out : pits[static_cast<std::size_t>(i) + 1], kLength,
                                                   c.diameter, 0.013f, 0.0f, last ? 0.0f : kDrop));
            net.data.m_Links[static_cast<std::size_t>(pipes.back())].m_EntryLoss = 1.5f;
        }
        // The program's model step for a storm computed at 0.05 minutes.
        auto engine = net.Start(3.0);
        for (int pit : pits) net.SetInflow(pit, kInflow);
        ASSERT_TRUE(net.Advance(*engine, 600));   // 30 minutes to settle

        std::vector<double> previous(pipes.size());
        for (std::size_t i = 0; i < pipes.size(); ++i)
            previous[i] = net.data.m_Links[static_cast<std::size_t>(pipes[i])].m_NewFlow * kCubicFoot;
        double largestChange = 0.0;
        for (int k = 0; k < 200 && net.Advance(*engine, 1); ++k) {
            for (std::size_t i = 0; i < pipes.size(); ++i) {
                const double flow = net.data.m_Links[static_cast<std::size_t>(pipes[i])].m_NewFlow * kCubicFoot;
                largestChange = std::max(largestChange, std::fabs(flow - previous[i]) / previous[i]);
                previous[i] = flow;
                // Pipe i carries the inflow of the i + 1 pits above it.
                EXPECT_NEAR(flow / ((static_cast<double>(i) + 1.0) * kInflow), 1.0, 0.01) << "pipe " << i << " step " << k;
            }
        }
        EXPECT_LT(largestChange, 0.001);
    }
}

// A pit whose pipe runs full under a tailwater swings against the water in the pipe when its inflow
// steps up: the pit's level x above the tailwater gains (Q_in - Q) / A_p over the pit's plan area A_p
// while the pipe's flow gains g A x / L, so that x = Q_in / (A_p w) sin(w t) with w = sqrt(g A / (L A_p)),
// friction damping it slowly towards the head that drives Q_in through the pipe. A 600 mm pipe
// (A = 0.28274 m2, R = 0.15 m), 100 m long at 1 %, n 0.013, from a pit of 2 m2 to an outfall held at
// 12.0 m, 1.4 m above the pipe's crown there; 0.1 m3/s arrives at the pit from rest:
//   w = sqrt(9.81 x 0.28274 / (100 x 2)) = 0.11777 rad/s, a period of 53.35 s;
//   first peak Q_in / (A_p w) = 0.1 / (2 x 0.11777) = 0.4246 m above the tailwater, at 13.3 s;
//   at rest: friction slope (n Q / (A R^(2/3)))^2 = (0.0013 / 0.079818)^2 = 2.6527e-4, 0.0265 m
//   over the 100 m, so the pit settles at 12.0265 m.
// The pit's level takes the whole swing (the engine runs no faster or slower than the water) and
// settles without a lasting oscillation.
TEST_F(UnsteadyEngineFlowTest, SurchargedPitSwingsAgainstItsFullPipeAtTheNaturalPeriod)
{
    EngineNetwork net;
    const int pit = net.AddJunction("Pit", 10.0f, 3.0f, 2.0f);
    const int out = net.AddOutfall("Out", 9.0f, 2, 12.0f);
    net.AddCircularConduit(pit, out, 100.0f, 0.6f, 0.013f);
    net.data.m_Nodes[static_cast<std::size_t>(pit)].m_InitialDepth = 2.0f;   // at the tailwater
    auto engine = net.Start(1.0);
    ASSERT_TRUE(engine);
    const auto level = [&] { return 10.0 + net.data.m_Nodes[static_cast<std::size_t>(pit)].m_Depth * kFoot; };
    ASSERT_TRUE(net.Advance(*engine, 120));
    ASSERT_NEAR(level(), 12.0, 1e-3);

    net.SetInflow(pit, 0.1);
    std::vector<double> levels;
    // levels[k]: the level k seconds after the inflow arrived.
    ASSERT_TRUE(net.Advance(*engine, 1800, [&](UnsteadyNetworkData&) { levels.push_back(level()); }));
    levels.push_back(level());
    // The first two peaks.
    std::vector<std::size_t> peaks;
    for (std::size_t k = 1; k + 1 < levels.size() && peaks.size() < 2; ++k)
        if (levels[k] >= levels[k - 1] && levels[k] > levels[k + 1]) peaks.push_back(k);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(static_cast<double>(peaks[0]), 13.3, 2.0);
    EXPECT_NEAR(static_cast<double>(peaks[1] - peaks[0]), 53.35, 3.0);
    EXPECT_NEAR(levels[peaks[0]] - 12.0, 0.4246, 0.04);
    // Friction damps the swing: its head 0.0265 m at 0.1 m3/s grows by 2 x 0.0265 / 0.1 = 0.53 m per
    // m3/s, so the swing decays as e^(-s t) with s = (g A / L) x 0.53 / 2 = 0.0073 per second, to a
    // micrometre within half an hour, where the pit stands at the level that drives the inflow.
    const auto last = std::minmax_element(levels.end() - 60, levels.end());
    EXPECT_LT(*last.second - *last.first, 0.002);
    EXPECT_NEAR(levels.back(), 12.0265, 0.003);
}

// Two pipes of different bores side by side between the same two nodes stand at the same depths at
// both ends, so that each is read at the depths the other is read at; both run full under a tailwater
// above their crowns, and at the same friction slope each carries in proportion to A R^(2/3), which
// for circles goes as d^(8/3): the 600 mm pipe 2^(8/3) = 6.3496 times what the 300 mm one carries.
// Of 0.2 m³/s the 300 mm pipe carries 0.2 / 7.3496 = 0.027212 m³/s and the 600 mm one 0.172788.
TEST_F(UnsteadyEngineFlowTest, SideBySidePipesUnderPressureShareTheFlowByTheirBores)
{
    EngineNetwork net;
    const int top = net.AddJunction("J", 10.0f);
    // 50 m at 0.5 %; the tailwater 1 m above the lower invert, 0.4 m above the larger crown.
    const int out = net.AddOutfall("Out", 9.75f, 2, 10.75f);
    const int small = net.AddCircularConduit(top, out, 50.0f, 0.3f, 0.013f);
    const int large = net.AddCircularConduit(top, out, 50.0f, 0.6f, 0.013f);
    auto engine = net.Start(1.0);
    net.SetInflow(top, 0.2);
    ASSERT_TRUE(net.Advance(*engine, 900));   // 15 minutes to settle
    const auto flow = [&](int link) { return net.data.m_Links[static_cast<std::size_t>(link)].m_NewFlow * kCubicFoot; };
    EXPECT_NEAR(flow(small), 0.027212, 0.01 * 0.027212);
    EXPECT_NEAR(flow(large), 0.172788, 0.01 * 0.172788);
}

// A basin filled at a steady rate holds what it received, whatever the model step: the first trial
// of every sub-step takes the whole continuity step.
TEST_F(UnsteadyEngineFlowTest, BasinHoldsItsInflowAtEveryModelStep)
{
    // 100 m² filled with 0.1 m³/s for 1000 s: 100 m³ and 1 m, at the 0.3 s step of the program's
    // pipe networks as at longer ones.
    for (double step : {0.3, 1.0, 5.0, 50.0}) {
        EngineNetwork net;
        const int basin = net.AddStorage("Basin", 10.0f, 100.0f);
        const int out = net.AddOutfall("Out", 5.0f, 0);
        net.AddPump(basin, out, {10.0f, 20.0f}, {0.0f, 0.0f});   // a pump that never runs
        net.Finish(step);
        std::string message;
        CUnsteadyEngine engine(net.data, message);
        ASSERT_TRUE(engine.IsReady()) << message;
        const int steps = static_cast<int>(std::lround(1000.0 / step));
        for (int k = 0; k < steps; ++k) {
            net.data.m_Nodes[static_cast<std::size_t>(basin)].m_LateralInflow = static_cast<float>(0.1 / kCubicFoot);
            ASSERT_NE(engine.AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepFailed) << message;
        }
        const UnsteadyNodeRecord& node = net.data.m_Nodes[static_cast<std::size_t>(basin)];
        EXPECT_NEAR(node.m_Depth * kFoot, 1.0, 1e-3) << step;
        EXPECT_NEAR(node.m_Volume * 0.02832, 100.0, 0.1) << step;   // the engine's volume factor
    }
}

// A junction that fills to its top overflows only what it cannot hold: the water that raised it to
// its top is not counted again as flooding.
TEST_F(UnsteadyEngineFlowTest, JunctionThatFillsOverflowsOnlyWhatItCannotHold)
{
    // A junction of 10 m² ponded area and 1 m full depth, without surcharge, receives 0.1 m³/s and
    // drains nowhere (its pump never runs). Model steps of 30 s make one sub-step each (after the
    // first of 30 s the junction limits the step to 1 m / (0.1 m³/s / 10 m²) = 100 s). By hand:
    // 3 m³ a step raises it 0.3 m; after three steps it stands at 0.9 m, the fourth fills the last
    // 0.1 m (1 m³) and overflows 2 m³, the fifth overflows all 3 m³. Over 150 s: 15 m³ in, 10 m³
    // held (1 m × 10 m²), 5 m³ flooded.
    EngineNetwork net;
    const int junction = net.AddJunction("J", 10.0f, 1.0f, 10.0f);
    const int out = net.AddOutfall("Out", 5.0f, 0);
    net.AddPump(junction, out, {10.0f, 20.0f}, {0.0f, 0.0f});
    auto engine = net.Start(30.0);
    const UnsteadyNodeRecord& node = net.data.m_Nodes[static_cast<std::size_t>(junction)];
    const double expected[] = {0.0, 0.0, 0.0, 2.0, 3.0};   // m³ flooded in each step
    double flooded = 0.0;
    for (int k = 0; k < 5; ++k) {
        net.SetInflow(junction, 0.1);
        std::string message;
        ASSERT_NE(engine->AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepFailed) << message;
        ASSERT_EQ(engine->GetLastSubStep(), 30.0);
        const double step = node.m_Overflow * 30.0 * kCubicFoot;
        EXPECT_NEAR(step, expected[k], 1e-3) << "step " << k;
        flooded += step;
    }
    EXPECT_NEAR(node.m_Depth * kFoot, 1.0, 1e-5);
    EXPECT_NEAR(flooded, 5.0, 2e-3);
    EXPECT_NEAR(flooded + node.m_Depth * kFoot * 10.0, 15.0, 2e-3);
}

// A run object that takes the engine's whole state only at the last model step of each hydrology
// step sees, at that step, exactly what it sees when every step writes the whole state; between
// those steps the records hold the nodes' depths, volumes, overflows and last overflows of every
// step. A pit of 2 m² and a storage of 3 m² in line on 300 mm pipes; the pit takes 0.2 m³/s, twice
// what its pipe carries, for 10 minutes and overflows, then nothing for 5 minutes. As the run
// object does, the storage's last overflow is cleared before every step; the pit's is left to the
// engine.
TEST_F(UnsteadyEngineFlowTest, StateWrittenOncePerHydrologyStepIsTheStateWrittenEveryStep)
{
    struct Line {
        EngineNetwork net;
        int upper = -1;
        int lower = -1;
    };
    const auto makeLine = [](Line& line) {
        line.upper = line.net.AddJunction("P1", 10.4f, 1.0f, 2.0f);
        line.lower = line.net.AddStorage("S", 10.0f, 3.0f, 0.0f, 0.0f, 1.0f);
        const int out = line.net.AddOutfall("Out", 9.6f, 0);
        line.net.AddCircularConduit(line.upper, line.lower, 40.0f, 0.3f, 0.013f);
        line.net.AddCircularConduit(line.lower, out, 40.0f, 0.3f, 0.013f);
    };
    Line every;
    Line once;
    makeLine(every);
    makeLine(once);
    auto everyEngine = every.net.Start(6.0);
    auto onceEngine = once.net.Start(6.0);
    constexpr int kModelSteps = 7;   // per hydrology step
    bool overflowed = false;
    for (int k = 0; k < 150; ++k) {
        const bool last = k % kModelSteps == kModelSteps - 1;
        for (Line* line : {&every, &once}) {
            line->net.SetInflow(line->upper, k < 100 ? 0.2 : 0.0);
            line->net.data.m_Nodes[static_cast<std::size_t>(line->lower)].m_LastOverflow = 0.0f;
        }
        std::string message;
        ASSERT_EQ(everyEngine->AdvanceTimeStep(every.net.data, message), CUnsteadyEngine::kStepDone) << message;
        ASSERT_EQ(onceEngine->AdvanceTimeStep(once.net.data, message, last), CUnsteadyEngine::kStepDone) << message;
        for (std::size_t i = 0; i < every.net.data.m_Nodes.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(k) + " node " + std::to_string(i));
            const UnsteadyNodeRecord& a = every.net.data.m_Nodes[i];
            const UnsteadyNodeRecord& b = once.net.data.m_Nodes[i];
            overflowed = overflowed || a.m_Overflow > 0.0f;
            EXPECT_EQ(a.m_Depth, b.m_Depth);
            EXPECT_EQ(a.m_Volume, b.m_Volume);
            EXPECT_EQ(a.m_Overflow, b.m_Overflow);
            EXPECT_EQ(a.m_LastOverflow, b.m_LastOverflow);
            EXPECT_EQ(a.m_BypassOverflow, b.m_BypassOverflow);
            if (!last) continue;
            EXPECT_EQ(a.m_Inflow, b.m_Inflow);
            EXPECT_EQ(a.m_Outflow, b.m_Outflow);
            EXPECT_EQ(a.m_OldVolume, b.m_OldVolume);
            EXPECT_EQ(a.m_StepStartVolume, b.m_StepStartVolume);
            EXPECT_EQ(a.m_OldDepth, b.m_OldDepth);
            EXPECT_EQ(a.m_NewLateralFlow, b.m_NewLateralFlow);
            EXPECT_EQ(a.m_OldNetInflow, b.m_OldNetInflow);
        }
        if (!last) continue;
        for (std::size_t j = 0; j < every.net.data.m_Links.size(); ++j) {
            SCOPED_TRACE("step " + std::to_string(k) + " link " + std::to_string(j));
            const UnsteadyLinkRecord& a = every.net.data.m_Links[j];
            const UnsteadyLinkRecord& b = once.net.data.m_Links[j];
            EXPECT_EQ(a.m_OldFlow, b.m_OldFlow);
            EXPECT_EQ(a.m_NewFlow, b.m_NewFlow);
            EXPECT_EQ(a.m_NewDepth, b.m_NewDepth);
            EXPECT_EQ(a.m_NewVolume, b.m_NewVolume);
            EXPECT_EQ(a.m_Froude, b.m_Froude);
            EXPECT_EQ(a.m_FlowClass, b.m_FlowClass);
            const UnsteadyConduitRecord& ca = every.net.data.m_Conduits[static_cast<std::size_t>(a.m_SubIndex)];
            const UnsteadyConduitRecord& cb = once.net.data.m_Conduits[static_cast<std::size_t>(b.m_SubIndex)];
            EXPECT_EQ(ca.m_Area, cb.m_Area);
            EXPECT_EQ(ca.m_DownstreamHead, cb.m_DownstreamHead);
            EXPECT_EQ(ca.m_FlowPerBarrel, cb.m_FlowPerBarrel);
        }
    }
    // The pit overflowed (so that its last overflow was the engine's to keep).
    EXPECT_TRUE(overflowed);
}

// ---------------------------------------------------------------------------------------------
// Sub-steps and trials

TEST_F(UnsteadyEngineFlowTest, SubStepsFillTheModelStepExactly)
{
    // A variable step of 7 s in a model step of 60 s: eight of 7 s and a last of 4 s, the clock
    // reaching 60 000 ms.
    double elapsed = 0.0;
    std::vector<double> steps;
    while (elapsed < 60.0 * 1000.0 - 0.001) {
        const double d = CUnsteadyEngine::FitSubStep(7.0, 60.0, elapsed);
        steps.push_back(d);
        elapsed += d * 1000.0;
    }
    EXPECT_EQ(steps, (std::vector<double>{7, 7, 7, 7, 7, 7, 7, 7, 4}));
    EXPECT_EQ(elapsed, 60000.0);
    // A variable step longer than the model step takes the model step.
    EXPECT_EQ(CUnsteadyEngine::FitSubStep(300.0, 60.0, 0.0), 60.0);
}

TEST_F(UnsteadyEngineFlowTest, FirstSubStepIsThirtySecondsOrTheModelStep)
{
    for (const auto& [modelStep, subSteps, last] :
         std::vector<std::tuple<double, long long, double>>{{60.0, 2, 30.0}, {10.0, 1, 10.0}}) {
        EngineNetwork net;
        const int tank = net.AddStorage("Tank", 10.0f, 100.0f);
        const int out = net.AddOutfall("Out", 5.0f, 0);
        net.AddPump(tank, out, {10.0f, 20.0f}, {0.0f, 0.0f});
        net.Finish(modelStep);
        std::string message;
        CUnsteadyEngine engine(net.data, message);
        ASSERT_TRUE(engine.IsReady()) << message;
        EXPECT_EQ(engine.GetVariableStep(), 0.0f);
        ASSERT_EQ(engine.AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepDone);
        // 30 s first; then, with nothing to limit it, the maximum of 300 s fitted into what is left.
        EXPECT_EQ(engine.GetSubStepCount(), subSteps) << modelStep;
        EXPECT_EQ(engine.GetLastSubStep(), last) << modelStep;
    }
}

TEST_F(UnsteadyEngineFlowTest, TrialsRelaxLessFromTheTenthAndEndAtTheFifteenth)
{
    // Trials 1 to 10 at 0.5, then 0.4, 0.3, 0.2, 0.1 and the single-precision remainder 1.6e-8;
    // after the 15th the factor is no longer above 0.
    std::vector<float> omegas;
    float omega = 0.5f;
    for (int k = 1; omega > 0.0f; ++k) {
        omegas.push_back(omega);
        omega = CUnsteadyEngine::NextRelaxation(omega, k);
    }
    ASSERT_EQ(omegas.size(), 15u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(omegas[static_cast<std::size_t>(k)], 0.5f);
    EXPECT_NEAR(omegas[10], 0.4, 1e-6);
    EXPECT_NEAR(omegas[11], 0.3, 1e-6);
    EXPECT_NEAR(omegas[12], 0.2, 1e-6);
    EXPECT_NEAR(omegas[13], 0.1, 1e-6);
    EXPECT_GT(omegas[14], 0.0f);
    EXPECT_NEAR(omegas[14], 1.6e-8, 0.05e-8);
}

TEST_F(UnsteadyEngineFlowTest, SubStepsThatRunIntoTheFifteenthTrialAreCounted)
{
    // A small junction 2 m deep drained by a bottom orifice of 1 m² and fed with 5 m³/s: with 30 s
    // sub-steps the orifice flow swings the junction's depth from trial to trial.
    EngineNetwork net;
    const int junction = net.AddJunction("J", 10.0f);
    net.data.m_Nodes[static_cast<std::size_t>(junction)].m_InitialDepth = 2.0f;
    const int out = net.AddOutfall("Out", 5.0f, 0);
    net.AddOrifice(junction, out, 1, 1, 0.6f, 1.0f, 1.0f, 0.0f);
    net.Finish(30.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(engine.IsReady()) << message;
    long long counted = 0;
    for (int k = 0; k < 6; ++k) {
        net.data.m_Nodes[static_cast<std::size_t>(junction)].m_LateralInflow = static_cast<float>(5.0 / kCubicFoot);
        ASSERT_NE(engine.AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepFailed) << message;
        ASSERT_EQ(engine.GetSubStepCount(), k + 1);
        ASSERT_LE(engine.GetLastTrialCount(), 15);
        if (engine.GetLastTrialCount() == 15) {
            ++counted;
            EXPECT_NEAR(engine.GetLastRelaxation(), 1.6e-8, 0.05e-8);
        }
        EXPECT_EQ(engine.GetTrialLimitSubStepCount(), counted);
    }
    EXPECT_GE(counted, 1);
}

// Two pits, A (node 0) and B, on pipes 60 m long at 1 % (n 0.013) of the given diameter (m), each
// falling by drop (m) into the next pit or the free outfall; the pits reach 1.2 m above the pipe's
// crown. The engine steps in 0.3 s model steps with a steady inflow into A for 10 minutes.
static std::unique_ptr<CUnsteadyEngine> StartTwoPitsOnFallingPipes(EngineNetwork& net, float diameter, float drop, double inflow)
{
    const float lowerInvert = 21.2f - 0.6f - drop;
    const int upper = net.AddJunction("A", 21.2f, diameter + 1.2f);
    const int lower = net.AddJunction("B", lowerInvert, diameter + 1.2f);
    const int out = net.AddOutfall("Out", lowerInvert - 0.6f - drop, 0);
    net.AddCircularConduit(upper, lower, 60.0f, diameter, 0.013f, 0.0f, drop);
    net.AddCircularConduit(lower, out, 60.0f, diameter, 0.013f, 0.0f, drop);
    auto engine = net.Start(0.3);
    if (!engine->IsReady() || !net.Advance(*engine, 2000, [&](UnsteadyNetworkData&) { net.SetInflow(upper, inflow); }))
        return nullptr;
    return engine;
}

TEST_F(UnsteadyEngineFlowTest, PitAbovePipeAtFullBoreFlowSettlesInAFewTrials)
{
    // Two pits on 2,100 mm pipes at 1 % (n 0.013), each pipe falling 0.05 m into the next pit or
    // the free outfall. Full-bore flow by hand: A = pi 1.05^2 = 3.4636 m2, R = 0.525 m,
    // R^(2/3) = 0.6507, so Q = 3.4636 x 0.6507 x 0.1 / 0.013 = 17.34 m3/s. Where the flow crosses it,
    // the free end's depth min(yc, yn) jumps from about 0.82 of full depth (yn) to yc, and the pipe's
    // volume with it. The inflow rises slowly through full-bore flow: the sub-steps still settle
    // well inside the 15 trials (fewer than 1 % of them reach the limit; at most 3 trials on average).
    // Fill at 16.5 m3/s for 10 minutes, then rise to 18 m3/s over 10 minutes.
    EngineNetwork net;
    auto engine = StartTwoPitsOnFallingPipes(net, 2.1f, 0.05f, 16.5);
    ASSERT_TRUE(engine);
    const int upper = 0;
    const long long trialsBefore = engine->GetTrialCount();
    const long long subStepsBefore = engine->GetSubStepCount();
    const long long limitBefore = engine->GetTrialLimitSubStepCount();
    int step = 0;
    ASSERT_TRUE(net.Advance(*engine, 2000, [&](UnsteadyNetworkData&) { net.SetInflow(upper, 16.5 + 1.5 * (step++) / 2000.0); }));
    const double trials = static_cast<double>(engine->GetTrialCount() - trialsBefore) /
                          static_cast<double>(engine->GetSubStepCount() - subStepsBefore);
    EXPECT_LT(engine->GetTrialLimitSubStepCount() - limitBefore, 20);
    EXPECT_LE(trials, 3.0) << trials;
}

// A trunk of pits in a line on 2,100 mm pipes, 60 m long at 1 % (n 0.013), each pipe falling
// 0.05 m into the next pit or the outfall (normal depth); the pits reach 1.2 m above the crowns.
// Full-bore flow by hand: A = pi 1.05^2 = 3.4636 m², R^(2/3) = 0.525^(2/3) = 0.6507, so
// Q = 3.4636 x 0.6507 x 0.1 / 0.013 = 17.34 m³/s. Every pit takes the inflow (m³/s) that inflow
// gives for the time (s) at the start of each 0.3 s model step. Returns the sub-steps that reached
// the trial limit in the first and the second half of the run, and checks the water balance of the
// run: what came in is what reached the outfall, flooded or is held, within 0.1 %.
static std::pair<long long, long long> TrialLimitsOfTrunk(int pits, int steps, const std::function<double(double)>& inflow)
{
    EngineNetwork net;
    std::vector<int> line;
    for (int i = 0; i < pits; ++i)
        line.push_back(net.AddJunction("P" + std::to_string(i), 10.0f + static_cast<float>(pits - i) * 0.65f, 3.3f));
    const int out = net.AddOutfall("Out", 9.95f, 1);
    for (int i = 0; i < pits; ++i)
        net.AddCircularConduit(line[static_cast<std::size_t>(i)], i + 1 < pits ? line[static_cast<std::size_t>(i) + 1] : out,
                               60.0f, 2.1f, 0.013f, 0.0f, 0.05f);
    auto engine = net.Start(0.3);
    int step = 0;
    double cameIn = 0.0;    // ft³
    double flooded = 0.0;   // ft³; the overflow of each step is read before the next
    const auto feed = [&](UnsteadyNetworkData& data) {
        for (const UnsteadyNodeRecord& node : data.m_Nodes) flooded += node.m_Overflow * 0.3;
        const double flow = inflow(0.3 * step++);
        for (int pit : line) net.SetInflow(pit, flow);
        cameIn += static_cast<double>(data.m_Nodes[0].m_LateralInflow) * pits * 0.3;
    };
    if (!engine->IsReady() || !net.Advance(*engine, steps / 2, feed)) return {-1, -1};
    const long long first = engine->GetTrialLimitSubStepCount();
    if (!net.Advance(*engine, steps - steps / 2, feed)) return {-1, -1};
    for (const UnsteadyNodeRecord& node : net.data.m_Nodes) flooded += node.m_Overflow * 0.3;
    EXPECT_NEAR(engine->GetOutfallVolume() + engine->GetHeldVolume() + flooded, cameIn, 0.001 * cameIn);
    return {first, engine->GetTrialLimitSubStepCount() - first};
}

TEST_F(UnsteadyEngineFlowTest, PitsRisingPastTheirCrownsSettleWithinTheTrials)
{
    // Eight pits each take a steady inflow for 5 minutes, then twice it for 5 minutes: at 2 and
    // 4 m³/s the lower pipes carry up to twice their full-bore flow and the lower pits rise past
    // their crowns one after another. As a pit's level passes its crowns the pipes around it stop
    // lending it surface (from some 20 m² to its own 1.17 m² and the slot's): each trial closes
    // about half of the depth still missing, as below the crowns, so that hardly a sub-step runs to
    // the trial limit (before, each trial closed a tenth and 7 to 10 sub-steps of a half did).
    for (const double inflow : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE(inflow);
        const auto [first, second] = TrialLimitsOfTrunk(8, 2000, [&](double t) { return t < 300.0 ? inflow : 2.0 * inflow; });
        ASSERT_GE(first, 0);
        EXPECT_LE(first, 3);
        EXPECT_LE(second, 3);
    }
}

TEST_F(UnsteadyEngineFlowTest, PitBelowItsCrownsSettlesWhileThePipeAboveTurnsFreeAndDrowned)
{
    // Twelve pits each take a triangular inflow of 0 to 2 m³/s at 30 minutes and back to 0 at 60,
    // over a run of 90 minutes: near the peak the lowest pipes carry some 24 m³/s and the lowest
    // pit stands below its crowns, about where the pipe above it, falling 0.05 m into it, turns
    // from a free end (held at critical depth, lending all its surface to the pit above) to a
    // drowned one. The depth that the water the pit's account still owed (a few hundred cubic
    // feet) moves it by is settled at the first trial; taken over the surface of each trial, which
    // the end halved or doubled, it swung the pit across that depth and back to the last trial in
    // 11 sub-steps.
    const auto [first, second] = TrialLimitsOfTrunk(12, 18000, [](double t) {
        return t < 1800.0 ? 2.0 * t / 1800.0 : t < 3600.0 ? 2.0 * (3600.0 - t) / 1800.0 : 0.0;
    });
    ASSERT_GE(first, 0);
    EXPECT_LE(first + second, 4);
}

TEST_F(UnsteadyEngineFlowTest, PitAboveAFreelyFallingPipeFollowsAStepInTwoTrials)
{
    // A pit drains through a 600 mm pipe (60 m at 1 %) that falls 0.3 m into the next pit, which
    // drains to a free outfall the same way. The pipe's water is held by the pit above it, and
    // with its lower end held at critical depth that water grows with the pit's depth by only
    // about half the pipe's surface (volume L (2/3 A(ym) + A(y1)/6 + A(yc)/6), ym = (y1 + yc)/2,
    // grows by L (W(ym)/3 + W(y1)/6) per unit of y1, against the surface L (W(y1) + W(ym))/2 the
    // pipe lends the pit). A trial that converts the missing water by the whole surface closes only
    // part of the depth still missing and needs more trials; converted by the water's own slope the
    // pit's depth settles at once, so every sub-step takes only the two trials the sequence always
    // runs. The inflow steps from 0.05 to 0.4 m3/s.
    EngineNetwork net;
    auto engine = StartTwoPitsOnFallingPipes(net, 0.6f, 0.3f, 0.05);
    ASSERT_TRUE(engine);
    const int upper = 0;
    int most = 0;
    for (int k = 0; k < 400; ++k) {
        ASSERT_TRUE(net.Advance(*engine, 1, [&](UnsteadyNetworkData&) { net.SetInflow(upper, 0.4); }));
        most = std::max(most, engine->GetLastTrialCount());
    }
    EXPECT_EQ(most, 2);
}

// ---------------------------------------------------------------------------------------------
// Outfalls

TEST_F(UnsteadyEngineFlowTest, OutfallDepthsByType)
{
    // 1 m³/s leaving the prismatic channel (2 m wide, n 0.015, slope 0.001): normal depth 0.49538 m
    // (above); critical depth (Q² / (32.2 W²))^(1/3) = (35.3147² / (32.2 × 6.56168²))^(1/3) =
    // 0.96532 ft = 0.29423 m. A free outfall takes the smaller.
    for (const auto& [type, expected] : std::vector<std::pair<int, double>>{{0, 0.29423}, {1, 0.49538}}) {
        auto channel = MakeChannel(20, 100.0f, 2.0f, 0.001f, 0.015f);
        channel->net.data.m_Outfalls[0].m_OutfallType = type;
        channel->net.Finish(60.0);
        std::string message;
        CUnsteadyEngine engine(channel->net.data, message);
        ASSERT_TRUE(engine.IsReady()) << message;
        const int first = channel->junctions[0];
        RunSteps(engine, channel->net.data, 240, [&](double, std::vector<UnsteadyNodeRecord>& nodes) {
            nodes[static_cast<std::size_t>(first)].m_LateralInflow = static_cast<float>(1.0 / kCubicFoot);
        });
        EXPECT_NEAR(channel->net.data.m_Nodes[static_cast<std::size_t>(channel->outfall)].m_Depth * kFoot, expected,
                    0.01 * expected)
            << type;
    }
}

TEST_F(UnsteadyEngineFlowTest, OutfallBelowTheConduitOrBelowItsFixedLevel)
{
    // The pipe arrives 0.2 m above the free outfall's invert: the outfall stays at depth 0. A fixed
    // outfall 0.3 m below its invert gets a depth of −0.3 m.
    for (const auto& [type, fixed, expected] :
         std::vector<std::tuple<int, float, double>>{{0, 0.0f, 0.0}, {2, 8.7f, -0.3}}) {
        EngineNetwork net;
        const int pit = net.AddJunction("Pit", 10.0f);
        const int out = net.AddOutfall("Out", 9.0f, type, fixed);
        net.AddCircularConduit(pit, out, 30.0f, 0.375f, 0.013f, 0.0f, 0.2f);
        auto engine = net.Start(5.0);
        ASSERT_TRUE(engine->IsReady());
        ASSERT_TRUE(net.Advance(*engine, 60, [&](UnsteadyNetworkData&) { net.SetInflow(pit, 0.05); }));
        EXPECT_GT(net.data.m_Links[0].m_NewFlow, 0.0f);
        EXPECT_NEAR(net.data.m_Nodes[static_cast<std::size_t>(out)].m_Depth * kFoot, expected, 1e-5) << type;
    }
}

// ---------------------------------------------------------------------------------------------
// Irregular sections, high-early-discharge chambers, inlet control

TEST_F(UnsteadyEngineFlowTest, IrregularSectionThatFillsIsReportedWithItsLink)
{
    // A walled channel 4 m wide and 1 m deep (n 0.03) on a slope of 0.001 carries about 3 m³/s
    // full; 10 m³/s fill it.
    EngineNetwork net;
    CCrossSection section;
    section.SetPoints({0.0f, 0.0f, 4.0f, 4.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    section.m_MainN = "0.03";
    auto transect = std::make_unique<UnsteadyTransectRecord>();
    ASSERT_TRUE(BuildTransectFromCrossSection(*transect, section));
    net.data.m_Transects.push_back(*transect);
    const int upper = net.AddJunction("Upper", 10.1f);
    const int lower = net.AddJunction("Lower", 10.0f);
    const int out = net.AddOutfall("Out", 9.9f, 0);
    for (const auto& [from, to] : {std::pair{upper, lower}, std::pair{lower, out}}) {
        const int link = net.AddRectangularChannel(from, to, 100.0f, 4.0f, 1.0f, 0.03f);
        net.data.m_Links[static_cast<std::size_t>(link)].m_Section.m_Shape = 22;
        net.data.m_Links[static_cast<std::size_t>(link)].m_Section.m_TransectIndex = 0;
    }
    net.Finish(10.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(engine.IsReady()) << message;
    int result = CUnsteadyEngine::kStepDone;
    for (int k = 0; k < 360 && result == CUnsteadyEngine::kStepDone; ++k) {
        const double flow = k < 30 ? 1.0 : 10.0;
        net.data.m_Nodes[static_cast<std::size_t>(upper)].m_LateralInflow = static_cast<float>(flow / kCubicFoot);
        result = engine.AdvanceTimeStep(net.data, message);
        if (k < 30) {
            EXPECT_EQ(result, CUnsteadyEngine::kStepDone) << k;
        }
    }
    ASSERT_EQ(result, CUnsteadyEngine::kStepAboveSection);
    const int link = engine.GetLinkAboveSection();
    ASSERT_GE(link, 0);
    const UnsteadyLinkRecord& full = net.data.m_Links[static_cast<std::size_t>(link)];
    EXPECT_GT(full.m_NewDepth, full.m_Section.m_FullDepth - 1e-4f);
}

TEST_F(UnsteadyEngineFlowTest, HighEarlyDischargeChamberKeepsItsOwnBalance)
{
    // A basin whose table holds 100 m³ per metre above 10.0 m, with a high-early-discharge
    // arrangement; its separate storage node receives 1 cfs for 60 s and nothing leaves it:
    // 60 ft³ = 1.699011 m³, level 10.0 + 1.699011 / 100 m = 10.016990 m, depth 0.016990 m.
    g_BasinStorageByArea = 0;
    CDetentionBasin basin;
    basin.m_HighEarlyDischarge = 1;
    basin.m_StorageLevels = {10.0f, 11.0f, 12.0f};
    basin.m_StorageValues = {0.0f, 100.0f, 200.0f};
    EngineNetwork net;
    const int chamber = net.AddStorageTable("Chamber", 10.0f, 8, {10.0f, 11.0f, 12.0f}, {0.0f, 100.0f, 200.0f});
    net.data.m_Nodes[static_cast<std::size_t>(chamber)].m_Owner = &basin;
    const int out = net.AddOutfall("Out", 5.0f, 0);
    net.AddPump(chamber, out, {10.0f, 20.0f}, {0.0f, 0.0f});
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(engine.IsReady()) << message;
    net.data.m_Nodes[static_cast<std::size_t>(chamber)].m_LateralInflow = 1.0f;
    ASSERT_EQ(engine.AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepDone) << message;
    const UnsteadyNodeRecord& node = net.data.m_Nodes[static_cast<std::size_t>(chamber)];
    EXPECT_NEAR(node.m_Volume, 60.0, 1e-4);
    EXPECT_NEAR(node.m_Depth * kFoot, 0.016990, 1e-5);
}

TEST_F(UnsteadyEngineFlowTest, OutletBarrelUnderInletControl)
{
    // A 0.6 m barrel, 20 m at 2 %, with inlet control below a headwater 1.5 m over its invert:
    // s = max(0.02, 0.025) / 0.4 = 0.0625, H / D = 2.5 > 1.202 s^0.0575 = 1.0249, so
    // Q = 1.62 H^0.63 D^1.87 = 1.62 × 1.291030 × 0.384711 = 0.804604 m³/s. The barrel alone passes
    // more under that head, as it does under older procedures, which know no inlet control.
    for (const double version : {2020.061, 2018.07}) {
        g_ProceduresVersion = version;
        EngineNetwork net;
        const int head = net.AddOutfall("Headwater", 10.0f, 2, 11.5f);
        const int tail = net.AddOutfall("Tail", 9.0f, 0);
        const int barrel = net.AddCircularConduit(head, tail, 20.0f, 0.6f, 0.013f, 0.0f, 0.6f);
        net.data.m_Links[static_cast<std::size_t>(barrel)].m_InletControl = 1;
        auto engine = net.Start(5.0);
        ASSERT_TRUE(engine->IsReady());
        ASSERT_TRUE(net.Advance(*engine, 60));
        const double flow = net.data.m_Links[static_cast<std::size_t>(barrel)].m_NewFlow * kCubicFoot;
        if (version > 2018.07)
            EXPECT_NEAR(flow, 0.804604, 1e-4);
        else
            EXPECT_GT(flow, 0.9);
    }
}
TEST_F(UnsteadyEngineFlowTest, StepWhoseFlowsAreUndefinedFailsAndStaysFailed)
{
    // A bridge written without a resistance divides its head by 0: its flow is not a number, and no
    // depth can follow from it. The step fails with the trial's message, and the engine is not
    // advanced again as if it were sound.
    EngineNetwork net;
    const int upper = net.AddJunction("Upper", 10.0f);
    const int lower = net.AddJunction("Lower", 9.0f);
    const int out = net.AddOutfall("Out", 8.0f, 0);
    const int bridge = net.AddStructure(upper, lower, 12);
    net.Structure(bridge).m_DesignLevel = 11.0f;
    net.AddCircularConduit(lower, out, 20.0f, 0.6f, 0.013f);
    auto engine = net.Start(10.0);
    ASSERT_TRUE(engine->IsReady());
    net.SetInflow(upper, 1.0);
    std::string message;
    EXPECT_EQ(engine->AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepFailed);
    EXPECT_EQ(message, "ERROR: There was a problem starting the unsteady flow model.  Please contact Merelane");
    EXPECT_FALSE(engine->IsReady());
    std::string again;
    EXPECT_EQ(engine->AdvanceTimeStep(net.data, again), CUnsteadyEngine::kStepFailed);
    EXPECT_FALSE(again.empty());
}

} // namespace
