// The dynamic-wave engine under steady inflows: long lines of pipes settle to the water surface
// profiles worked by hand (normal depth, the backwater curve behind a fixed tailwater, the pressure
// grade line of a surcharged trunk) and then hold them, level by level, without oscillating.

#include "UnsteadyEngineFixture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

class UnsteadyEngineSteadyLevelsTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
};

// A line of equal circular pipes on one grade, without drops, from node 0 (the top) down to an
// outfall; nodes are plain junctions, or pits as the pits write them (a ponded area of twice the
// bore of the pipe leaving them) when pitArea is set.
struct PipeLine {
    EngineNetwork net;
    std::vector<int> nodes;     // top first; the outfall last
    std::vector<int> pipes;
    std::vector<float> inverts; // m, per node
};

PipeLine MakePipeLine(int pipes, float length, float diameter, float slope, float bottomInvert, int outfallType,
                      float fixedLevel, bool pitArea)
{
    PipeLine line;
    const float pondedArea = pitArea ? static_cast<float>(2.0 * 0.7853982 * diameter * diameter) : 0.0f;
    for (int i = 0; i <= pipes; ++i) line.inverts.push_back(bottomInvert + slope * length * static_cast<float>(pipes - i));
    for (int i = 0; i < pipes; ++i)
        line.nodes.push_back(line.net.AddJunction("J" + std::to_string(i), line.inverts[static_cast<std::size_t>(i)],
                                                  9999.0f, pondedArea));
    line.nodes.push_back(line.net.AddOutfall("Out", bottomInvert, outfallType, fixedLevel));
    for (int i = 0; i < pipes; ++i)
        line.pipes.push_back(line.net.AddCircularConduit(line.nodes[static_cast<std::size_t>(i)],
                                                         line.nodes[static_cast<std::size_t>(i) + 1], length, diameter,
                                                         0.013f));
    return line;
}

// The level (m) of node i.
double Level(const PipeLine& line, int i)
{
    const UnsteadyNodeRecord& node = line.net.data.m_Nodes[static_cast<std::size_t>(line.nodes[static_cast<std::size_t>(i)])];
    return (node.m_InvertLevel + node.m_Depth) * kFoot;
}

// Feeds the top node a steady inflow (m³/s) for settle seconds, then for watch seconds more; gives,
// per junction, the lowest and highest level of the watch, checked at every model step.
struct Watched {
    std::vector<double> lowest, highest;
    double Mean(std::size_t i) const { return (lowest[i] + highest[i]) / 2.0; }
};

Watched SettleAndWatch(PipeLine& line, double inflow, double step, double settle, double watch)
{
    Watched w;
    auto engine = line.net.Start(step);
    if (!engine || !engine->IsReady()) return w;
    const int top = line.nodes.front();
    const auto feed = [&](UnsteadyNetworkData&) { line.net.SetInflow(top, inflow); };
    if (!line.net.Advance(*engine, static_cast<int>(std::lround(settle / step)), feed)) return w;
    const std::size_t junctions = line.nodes.size() - 1;
    w.lowest.assign(junctions, 1e9);
    w.highest.assign(junctions, -1e9);
    for (int k = 0; k < static_cast<int>(std::lround(watch / step)); ++k) {
        if (!line.net.Advance(*engine, 1, feed)) break;
        for (std::size_t i = 0; i < junctions; ++i) {
            const double level = Level(line, static_cast<int>(i));
            w.lowest[i] = std::min(w.lowest[i], level);
            w.highest[i] = std::max(w.highest[i], level);
        }
    }
    return w;
}

// Twelve pipes of 750 mm, each 100 m long at 0.1 % (n 0.013), carry 0.2 m³/s from the top node.
//
// Normal depth by hand: A R^(2/3) = Q n / √S = 0.2 × 0.013 / 0.0316228 = 0.082219 m^(8/3). In a
// circle of diameter D = 0.75 m at depth y the angle is θ = 2 acos(1 − 2y/D), A = D²/8 (θ − sin θ),
// P = D θ / 2:
//   y = 0.40: θ = 3.27502, A = 0.23963 m², P = 1.22813 m, R = 0.19512 m, A R^(2/3) = 0.080613;
//   y = 0.41: θ = 3.32853, A = 0.24711 m², P = 1.24820 m, R = 0.19797 m, A R^(2/3) = 0.083936;
// linear between them yn = 0.40 + 0.01 × 0.001606 / 0.003323 = 0.40483 m. The flow is subcritical
// (v = 0.2 / 0.24325 = 0.822 m/s, hydraulic depth A/T = 0.325 m, F = 0.46).
//
// Backwater curve behind a tailwater 0.65 m deep at the outfall, reach by reach upstream (standard
// step). The engine's momentum balance has friction, pressure and local losses but no convective
// term, so at a steady flow the water surface falls at the friction slope Sf = n² Q² / (A² R^(4/3)):
// the depth y' 100 m upstream of depth y solves y' = y + 100 (Sf(y) + Sf(y')) / 2 − 100 × 0.001.
//   y = 0.6500: A = 0.40677, R = 0.22655, Sf = 0.0002958;
//   y' = 0.5827: A = 0.36829, R = 0.22757, Sf = 0.0003587; 0.65 + 100 × 0.00032725 − 0.1 = 0.5827;
//   then in turn 0.5238, 0.4770, 0.4442, 0.4244, 0.4139, 0.4088, 0.4066, 0.4056, 0.4052, 0.4050
//   and 0.4049 m at the top node (the curve closes on normal depth from above).
// (The same curve integrated in steps of 0.25 m differs by at most 0.9 mm.)
TEST_F(UnsteadyEngineSteadyLevelsTest, LongLineOfPipesSettlesToNormalDepthAndTheBackwaterCurve)
{
    constexpr int kPipes = 12;
    constexpr float kBottom = 10.0f;
    constexpr double kNormalDepth = 0.40483;
    // Depths (m) from the outfall upwards.
    const double backwater[kPipes + 1] = {0.6500, 0.5827, 0.5238, 0.4770, 0.4442, 0.4244, 0.4139,
                                          0.4088, 0.4066, 0.4056, 0.4052, 0.4050, 0.4049};
    for (const bool tailwater : {false, true}) {
        for (const bool pits : {false, true}) {
            SCOPED_TRACE(tailwater ? "fixed tailwater 0.65 m deep" : "free outfall");
            SCOPED_TRACE(pits ? "pits" : "plain junctions");
            PipeLine line = MakePipeLine(kPipes, 100.0f, 0.75f, 0.001f, kBottom, tailwater ? 2 : 0, kBottom + 0.65f, pits);
            // Three hours to fill the line and settle, then half an hour watched, in the 10 s model
            // steps of a storm computed at 1/6 minute.
            const Watched w = SettleAndWatch(line, 0.2, 10.0, 3.0 * 3600.0, 1800.0);
            ASSERT_EQ(w.lowest.size(), static_cast<std::size_t>(kPipes));
            for (int i = 0; i < kPipes; ++i) {
                SCOPED_TRACE("node J" + std::to_string(i));
                const std::size_t k = static_cast<std::size_t>(i);
                // Steady: no node's level moves by more than 1 mm over the half hour.
                EXPECT_LE(w.highest[k] - w.lowest[k], 0.001);
                const double depth = w.Mean(k) - line.inverts[k];
                if (tailwater) {
                    EXPECT_NEAR(depth, backwater[kPipes - i], 0.005);
                } else if (i < kPipes - 3) {
                    // Upstream of the drawdown towards the free outfall (the last three reaches).
                    EXPECT_NEAR(depth, kNormalDepth, 0.005);
                }
            }
        }
    }
}

// A trunk of five 600 mm pipes, each 50 m long at 0.5 % (n 0.013) with an entry loss of 0.5 and an
// exit loss of 1.0, carries 0.5 m³/s (more than its full-bore capacity of 0.434 m³/s) into a
// tailwater 0.5 m above the crown of its last pipe: every pipe runs full and the pits stand on the
// pressure grade line.
//
// By hand: A = π 0.6² / 4 = 0.28274 m², R = 0.15 m, v = 0.5 / 0.28274 = 1.76839 m/s,
// v² / 2g = 3.12720 / 19.6291 = 0.15931 m (the engine's g of 32.2 ft/s² = 9.81456 m/s²).
// Friction over 50 m: hf = L n² v² / R^(4/3) = 50 × 0.000169 × 3.12720 / 0.079699 = 0.33156 m.
// Entry and exit: (0.5 + 1.0) × 0.15931 = 0.23897 m. So each pit stands 0.57053 m above the pit (or
// the tailwater) below it: 11.1 + 0.57053 k m at the k-th pit up from the outfall.
TEST_F(UnsteadyEngineSteadyLevelsTest, SurchargedTrunkSettlesToThePressureGradeLine)
{
    constexpr int kPipes = 5;
    constexpr float kBottom = 10.0f;
    constexpr double kTailwater = 11.1;   // 10.0 + 0.6 + 0.5
    constexpr double kPerPipe = 0.57053;
    for (const bool pits : {false, true}) {
        SCOPED_TRACE(pits ? "pits" : "plain junctions");
        PipeLine line = MakePipeLine(kPipes, 50.0f, 0.6f, 0.005f, kBottom, 2, static_cast<float>(kTailwater), pits);
        for (int pipe : line.pipes) {
            UnsteadyLinkRecord& link = line.net.data.m_Links[static_cast<std::size_t>(pipe)];
            link.m_EntryLoss = 0.5f;
            link.m_ExitLoss = 1.0f;
        }
        // The program's model step for pipe networks (0.3 s); 20 minutes to settle, 5 watched.
        const Watched w = SettleAndWatch(line, 0.5, 0.3, 1200.0, 300.0);
        ASSERT_EQ(w.lowest.size(), static_cast<std::size_t>(kPipes));
        for (int i = 0; i < kPipes; ++i) {
            SCOPED_TRACE("node J" + std::to_string(i));
            const std::size_t k = static_cast<std::size_t>(i);
            EXPECT_LE(w.highest[k] - w.lowest[k], 0.001);
            EXPECT_NEAR(w.Mean(k), kTailwater + kPerPipe * (kPipes - i), 0.02);
        }
    }
}

} // namespace
