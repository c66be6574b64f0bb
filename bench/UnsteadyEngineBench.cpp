// Speed of the dynamic-wave engine on generated dendritic pipe networks: one storm on one core.
//
// Each network has n pits; pit i > 0 drains to one of the 8 pits before it, pit 0 to a free outfall.
// Pipes are 30 to 90 m long at 1 %, arriving 0.05 m (or, second argument, the given drop in mm) above
// the invert of the pit they enter, and sized
// from 300 to 2,100 mm for 0.03 m³/s per pit upstream. Every pit receives a triangular inflow rising
// from 0 to 0.03 m³/s at 30 minutes and back to 0 at 60 minutes; the storm runs 187.5 minutes in the
// program's model steps of 0.005 minutes (0.3 s) for pipe networks. The records are generated here
// as the pits and pipes would write them.
//
// Counters: sub-steps per model step, trials per sub-step, nanoseconds per link and sub-step, the
// memory the engine and its records take (and what one storm task allocates while stepping, which is
// nothing), the process's peak resident memory, the continuity error of the storm, the largest change
// of a pit's level between results 0.1 minutes apart (level_jump_m) and the largest ratio of a pipe's
// peak flow to the sum of the peak inflows upstream of it (peak_ratio).
//
// Baseline measured in the same run: one section-table read per link and sub-step
// (InterpolateSectionTable on the circular area table), against which the engine's cost per link and
// sub-step is given as a multiple.

#include "AllocationCount.h"

#include "app/Numeric.h"
#include "app/ProjectGlobals.h"
#include "solvers/CircularSectionTables.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngine.h"
#include "solvers/UnsteadyNetworkData.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Allocations, counted while a storm is being measured.

namespace bench_allocations {
std::atomic<bool> g_CountAllocations{false};
std::atomic<long long> g_AllocatedBytes{0};
std::atomic<long long> g_AllocationCount{0};
} // namespace bench_allocations
using namespace bench_allocations;

// The replacements pair malloc with free themselves, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (g_CountAllocations.load(std::memory_order_relaxed)) {
        g_AllocatedBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
        g_AllocationCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr double kFoot = 0.3048;
constexpr double kCubicFoot = 0.028316846592;
constexpr double kModelStep = 0.3;            // s
constexpr double kStormLength = 187.5 * 60.0; // s
constexpr double kPeakInflow = 0.03;          // m³/s per pit

struct Network {
    UnsteadyNetworkData data;
    int pits = 0;
    std::vector<int> upstreamPits;   // per pit: the pits that drain through it, itself included
};

// The smallest standard size (mm) whose full-bore capacity at 1 % (n 0.013) carries the flow;
// 2,100 mm at most.
float PipeSize(double flow)
{
    static const float kSizes[] = {300, 375, 450, 525, 600, 675, 750, 825, 900, 1050,
                                   1200, 1350, 1500, 1650, 1800, 1950, 2100};
    for (float size : kSizes) {
        const double d = size / 1000.0;
        const double capacity = 1.0 / 0.013 * (0.7853982 * d * d) * std::pow(d / 4.0, 2.0 / 3.0) * std::sqrt(0.01);
        if (capacity >= flow) return size;
    }
    return 2100.0f;
}

std::unique_ptr<Network> BuildNetwork(int pits, float drop)
{
    auto net = std::make_unique<Network>();
    net->pits = pits;
    UnsteadyNetworkData& data = net->data;
    std::mt19937 random(20260101u);
    std::vector<int> drainsTo(static_cast<std::size_t>(pits), -1);
    std::vector<float> lengths(static_cast<std::size_t>(pits));
    std::vector<int> upstreamPits(static_cast<std::size_t>(pits), 1);
    for (int i = 0; i < pits; ++i) {
        if (i > 0) drainsTo[static_cast<std::size_t>(i)] = i - 1 - static_cast<int>(random() % std::min(8u, static_cast<unsigned>(i)));
        lengths[static_cast<std::size_t>(i)] = 30.0f + 60.0f * static_cast<float>(random() % 10001) / 10000.0f;
    }
    for (int i = pits - 1; i > 0; --i) upstreamPits[static_cast<std::size_t>(drainsTo[static_cast<std::size_t>(i)])] += upstreamPits[static_cast<std::size_t>(i)];
    net->upstreamPits = upstreamPits;

    // Pits from the outlet upwards: each pit's invert is its pipe's upstream invert.
    data.m_Nodes.resize(static_cast<std::size_t>(pits) + 1);
    data.m_Links.resize(static_cast<std::size_t>(pits));
    data.m_Conduits.resize(static_cast<std::size_t>(pits));
    data.m_Outfalls.resize(1);
    std::vector<float> inverts(static_cast<std::size_t>(pits) + 1);
    const int outfall = pits;
    inverts[static_cast<std::size_t>(outfall)] = 0.0f;
    for (int i = 0; i < pits; ++i) {
        const int to = i == 0 ? outfall : drainsTo[static_cast<std::size_t>(i)];
        const float length = lengths[static_cast<std::size_t>(i)];
        const float size = PipeSize(kPeakInflow * upstreamPits[static_cast<std::size_t>(i)]);
        inverts[static_cast<std::size_t>(i)] = inverts[static_cast<std::size_t>(to)] + drop + 0.01f * length;

        UnsteadyNodeRecord& pit = data.m_Nodes[static_cast<std::size_t>(i)];
        CopyUnsteadyName(pit.m_Name, "Pit" + std::to_string(i));
        pit.m_NodeType = kUnsteadyJunction;
        pit.m_InvertLevel = inverts[static_cast<std::size_t>(i)];
        pit.m_FullDepth = size / 1000.0f + 1.2f;   // to the surface

        UnsteadyLinkRecord& link = data.m_Links[static_cast<std::size_t>(i)];
        CopyUnsteadyName(link.m_Name, "Pipe" + std::to_string(i));
        link.m_LinkType = kUnsteadyConduitLink;
        link.m_SubIndex = i;
        link.m_UpstreamNode = i;
        link.m_DownstreamNode = to;
        link.m_UpstreamOffset = 0.0f;
        link.m_DownstreamOffset = drop;
        UnsteadyConduitRecord& conduit = data.m_Conduits[static_cast<std::size_t>(i)];
        conduit.m_Length = length;
        conduit.m_Roughness = 0.013f;
        conduit.m_Barrels = 1;
        SetCircularSection(link.m_Section, static_cast<float>(size / 1000.0 / kFoot));
    }
    UnsteadyNodeRecord& out = data.m_Nodes[static_cast<std::size_t>(outfall)];
    CopyUnsteadyName(out.m_Name, "Outfall");
    out.m_NodeType = kUnsteadyOutfall;
    out.m_SubIndex = 0;
    out.m_FullDepth = 9999.0f;
    data.m_Outfalls[0].m_OutfallType = 1;

    data.m_TimeStep = kModelStep;
    data.m_ModelSwitch = 1;
    data.m_NodeCount = pits + 1;
    data.m_LinkCount = pits;
    data.m_ConduitCount = pits;
    data.m_OutfallCount = 1;
    data.m_JunctionCount = pits;
    return net;
}

double Triangle(double t)
{
    if (t <= 0.0 || t >= 3600.0) return 0.0;
    return t <= 1800.0 ? kPeakInflow * t / 1800.0 : kPeakInflow * (3600.0 - t) / 1800.0;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One section-table read per link and sub-step, as the floor of any per-link work.
double TableReadNanoseconds(int reads)
{
    double sum = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < reads; ++k)
        sum += InterpolateSectionTable((k % 997) / 997.0, kCircularAreaByDepth, kCircularTableSize, false);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double, std::nano>(end - start).count() / reads;
}

void BM_UnsteadyEngineStorm(benchmark::State& state)
{
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    const int pits = static_cast<int>(state.range(0));
    const float drop = static_cast<float>(state.range(1)) / 1000.0f;   // mm
    const int steps = static_cast<int>(std::lround(kStormLength / kModelStep));
    long long subSteps = 0;
    long long trials = 0;
    long long limitSubSteps = 0;
    long long engineBytes = 0;
    long long stepAllocations = 0;
    double recordBytes = 0.0;
    double stormSeconds = 0.0;
    double continuityError = 0.0;
    double levelJump = 0.0;
    double peakRatio = 0.0;
    std::string jumpAt;
    // The largest jump: pit, time (minutes), depth before and after and the pit's full depth (m).
    struct Jump {
        int pit = -1;
        double minutes = 0.0;
        double from = 0.0;
        double to = 0.0;
        double full = 0.0;
    } jump;
    for (auto _ : state) {
        state.PauseTiming();
        auto net = BuildNetwork(pits, drop);
        UnsteadyNetworkData& data = net->data;
        recordBytes = static_cast<double>(data.m_Nodes.size() * sizeof(UnsteadyNodeRecord) +
                                          data.m_Links.size() * sizeof(UnsteadyLinkRecord) +
                                          data.m_Conduits.size() * sizeof(UnsteadyConduitRecord));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();

        g_AllocatedBytes = 0;
        g_CountAllocations = true;
        std::string message;
        CUnsteadyEngine engine(data, message);
        g_CountAllocations = false;
        engineBytes = g_AllocatedBytes.load();
        if (!engine.IsReady()) {
            state.SkipWithError(message.c_str());
            break;
        }
        double inflow = 0.0;
        double outflow = 0.0;
        double flooded = 0.0;
        // Node depths at the last 0.1-minute result, and each pipe's peak flow.
        std::vector<float> lastDepths(data.m_Nodes.size(), 0.0f);
        std::vector<float> peaks(data.m_Links.size(), 0.0f);
        peakRatio = 0.0;
        levelJump = 0.0;
        const int resultSteps = static_cast<int>(std::lround(6.0 / kModelStep));
        g_AllocationCount = 0;
        g_CountAllocations = true;
        for (int k = 0; k < steps; ++k) {
            const float lateral = static_cast<float>(Triangle(k * kModelStep) / kCubicFoot);
            for (int i = 0; i < pits; ++i) data.m_Nodes[static_cast<std::size_t>(i)].m_LateralInflow = lateral;
            inflow += static_cast<double>(lateral) * pits * kModelStep;
            if (engine.AdvanceTimeStep(data, message) == CUnsteadyEngine::kStepFailed) {
                g_CountAllocations = false;
                state.SkipWithError(message.c_str());
                return;
            }
            const UnsteadyLinkRecord& last = data.m_Links[0];
            outflow += (static_cast<double>(last.m_OldFlow) + last.m_NewFlow) / 2.0 * kModelStep;
            for (int i = 0; i < pits; ++i) flooded += data.m_Nodes[static_cast<std::size_t>(i)].m_Overflow * kModelStep;
            for (int i = 0; i < pits; ++i)
                peaks[static_cast<std::size_t>(i)] = std::max(peaks[static_cast<std::size_t>(i)], data.m_Links[static_cast<std::size_t>(i)].m_NewFlow);
            if ((k + 1) % resultSteps == 0) {
                for (int i = 0; i < pits; ++i) {
                    const float depth = data.m_Nodes[static_cast<std::size_t>(i)].m_Depth;
                    const double change = std::fabs(static_cast<double>(depth) - lastDepths[static_cast<std::size_t>(i)]) * kFoot;
                    if (k + 1 > resultSteps && change > levelJump) {
                        levelJump = change;
                        // Told after the storm: a text built here would be counted as the steps' allocations.
                        jump = {i, (k + 1) * kModelStep / 60.0, lastDepths[static_cast<std::size_t>(i)] * kFoot,
                                depth * kFoot, data.m_Nodes[static_cast<std::size_t>(i)].m_FullDepth * kFoot};
                    }
                    lastDepths[static_cast<std::size_t>(i)] = depth;
                }
            }
        }
        for (int i = 0; i < pits; ++i)
            peakRatio = std::max(peakRatio, peaks[static_cast<std::size_t>(i)] * kCubicFoot /
                                                (kPeakInflow * net->upstreamPits[static_cast<std::size_t>(i)]));
        g_CountAllocations = false;
        stepAllocations = g_AllocationCount.load();
        if (jump.pit >= 0)
            jumpAt = "Pit" + std::to_string(jump.pit) + " at " + std::to_string(jump.minutes) + " min from " +
                     std::to_string(jump.from) + " to " + std::to_string(jump.to) + " m deep of " + std::to_string(jump.full);
        stormSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        double stored = 0.0;
        for (const UnsteadyLinkRecord& link : data.m_Links) stored += link.m_NewVolume;
        continuityError = (inflow - outflow - flooded - stored) / inflow;
        subSteps = engine.GetSubStepCount();
        trials = engine.GetTrialCount();
        limitSubSteps = engine.GetTrialLimitSubStepCount();
    }
    const double nsPerLinkSubStep = stormSeconds * 1e9 / (static_cast<double>(pits) * static_cast<double>(subSteps));
    const double tableRead = TableReadNanoseconds(1 << 22);
    state.counters["pits"] = pits;
    state.counters["drop_mm"] = static_cast<double>(state.range(1));
    state.counters["run_minutes"] = kStormLength / 60.0;
    state.counters["storm_s"] = stormSeconds;
    state.counters["substeps_per_step"] = static_cast<double>(subSteps) / steps;
    state.counters["trials_per_substep"] = static_cast<double>(trials) / static_cast<double>(subSteps);
    state.counters["trial_limit_substeps"] = static_cast<double>(limitSubSteps);
    state.counters["ns_per_link_substep"] = nsPerLinkSubStep;
    state.counters["x_table_read"] = nsPerLinkSubStep / tableRead;
    state.counters["engine_bytes_per_link"] = static_cast<double>(engineBytes) / pits;
    state.counters["record_bytes_per_link"] = recordBytes / pits;
    state.counters["allocations_while_stepping"] = static_cast<double>(stepAllocations);
    state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentKilobytes()) / 1024.0;
    state.counters["continuity_error_pct"] = continuityError * 100.0;
    state.counters["level_jump_m"] = levelJump;
    state.counters["peak_ratio"] = peakRatio;
    state.SetLabel("largest jump: " + jumpAt);
}
BENCHMARK(BM_UnsteadyEngineStorm)
    ->ArgsProduct({{100, 500, 2000}, {50, 0}})
    ->ArgNames({"pits", "drop_mm"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
