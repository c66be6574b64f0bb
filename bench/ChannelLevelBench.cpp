// Speed of the basic model's upstream level of open channels, called once per channel at every time
// step: prismatic channels of a 3 m trapezoid with 1.5:1 sides (n 0.030) whose step between the two
// end sections is cut into sub-steps that follow the bed. The argument is the length in metres; each
// case runs the flows of a storm's rising limb (0.05 to 20 m³/s) from a free outfall and from a
// drowned one, on a mild bed (0.1 %) and on a steep one (2 %). Items are upstream-level calls.

#include "app/ProjectGlobals.h"
#include "conveyance/PrismaticChannel.h"
#include "model/Node.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const float kFlows[] = {0.05f, 0.2f, 1.0f, 5.0f, 20.0f};
constexpr int kFlowCount = sizeof(kFlows) / sizeof(kFlows[0]);

void TimeChannel(benchmark::State& state, double slope)
{
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    const auto length = static_cast<float>(state.range(0));
    CChannel channel(false);
    channel.SetName("Chnl1");
    channel.m_BaseWidth = 3.0f;
    channel.m_LeftSlope = channel.m_RightSlope = 1.5f;
    channel.m_Depth = 6.0f;
    channel.m_ManningN = 0.030f;
    channel.m_Length = length;
    channel.m_DownstreamInvert = 0.0f;
    channel.m_UpstreamInvert = static_cast<float>(length * slope);
    channel.PrepareForRun(nullptr);

    // Steps 0 .. kFlowCount - 1 from a free outfall, the next ones under 2 m of tailwater.
    std::vector<float> flows, levels;
    for (const float tailwater : {0.0f, 2.0f}) {
        for (const float flow : kFlows) {
            flows.push_back(flow);
            levels.push_back(tailwater);
        }
    }
    Node down;
    down.m_LevelSeries = levels.data();
    channel.m_DownstreamNode = &down;
    channel.m_CurrentSeries = flows.data();
    const int steps = static_cast<int>(flows.size());
    for (auto _ : state) {
        for (int step = 0; step < steps; ++step) benchmark::DoNotOptimize(channel.ComputeUpstreamLevel(step, 60.0f));
    }
    state.SetItemsProcessed(state.iterations() * steps);
    channel.m_DownstreamNode = nullptr;
    channel.m_CurrentSeries = nullptr;
    down.m_LevelSeries = nullptr;
}

void BM_PrismaticChannelUpstreamLevelMild(benchmark::State& state) { TimeChannel(state, 0.001); }
BENCHMARK(BM_PrismaticChannelUpstreamLevelMild)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PrismaticChannelUpstreamLevelSteep(benchmark::State& state) { TimeChannel(state, 0.02); }
BENCHMARK(BM_PrismaticChannelUpstreamLevelSteep)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
