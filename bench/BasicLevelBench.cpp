// Speed of the basic model's water levels on a generated network of 2,000 circular pipes: 100 chains
// of 20 pits, each chain draining to an outlet node, with the pipes of the default data base's
// first circular type growing down the chain, grades from 0.5 % to 3.4 % and flows from a fifth of
// the full capacity to beyond it (some outlets drowned, some pits held at their surface). It times
// the pipe level functions called once per pipe and the pits' water levels of one step, downstream
// to upstream; items are pipe or pit calls.

#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "structures/Pit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChains = 100;
constexpr int kPitsPerChain = 20;
constexpr int kPipes = kChains * kPitsPerChain;
constexpr int kStep = 1;
constexpr int kSteps = 2;

// The network with its per-step arrays. Pits are kept downstream to upstream along each chain.
class LevelNetwork {
public:
    LevelNetwork() = default;
    LevelNetwork(const LevelNetwork&) = delete;
    LevelNetwork& operator=(const LevelNetwork&) = delete;
    ~LevelNetwork()
    {
        for (auto& pit : m_Pits) {
            pit->m_LevelSeries = nullptr;
            pit->m_OutgoingLink = nullptr;
        }
        for (auto& node : m_Outlets) node->m_LevelSeries = nullptr;
        for (auto& pipe : m_PipeList) {
            pipe->m_CurrentSeries = nullptr;
            pipe->m_CurrentSecondSeries = nullptr;
        }
        g_PipeTypeList.RemoveAll();
    }

    // False when the default data base cannot be read or holds no circular type with sizes.
    bool Build(std::string& error)
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        if (!g_PipeTypeList.LoadDataBase(PLUVIX_DEFAULT_DATABASE_FILE)) {
            error = std::string("cannot read ") + PLUVIX_DEFAULT_DATABASE_FILE;
            return false;
        }
        int typeIndex = -1;
        for (int t = 0; t < g_PipeTypeList.GetTypeCount() && typeIndex < 0; ++t) {
            const CPipeType* type = g_PipeTypeList.GetPipeType(t);
            if (type && type->m_Shape == 0 && type->GetSizeCount() >= 4) typeIndex = t;
        }
        if (typeIndex < 0) {
            error = "the default data base holds no circular pipe type";
            return false;
        }
        const CPipeType& type = *g_PipeTypeList.GetPipeType(typeIndex);
        const int sizeCount = type.GetSizeCount();

        m_PitLevels.assign(static_cast<std::size_t>(kPipes) * kSteps, 0.0f);
        m_Flows.assign(static_cast<std::size_t>(kPipes) * kSteps, 0.0f);
        m_Depths.assign(static_cast<std::size_t>(kPipes) * kSteps, 0.0f);
        m_OutletLevels.assign(static_cast<std::size_t>(kChains) * kSteps, 0.0f);

        for (int chain = 0; chain < kChains; ++chain) {
            auto outlet = std::make_unique<Node>();
            outlet->m_LevelSeries = &m_OutletLevels[static_cast<std::size_t>(chain) * kSteps];
            // Pits of the chain upstream first; the pipe of pit i drains to pit i + 1 (the outlet last).
            std::vector<CPit*> chainPits;
            float invert = 60.0f + static_cast<float>(chain % 7);
            for (int i = 0; i < kPitsPerChain; ++i) {
                const int index = chain * kPitsPerChain + i;
                auto pit = std::make_unique<CPit>(CPit::Temporary{});
                pit->m_PitKind = i % 5 == 0 ? CPit::kSag : CPit::kOnGrade;
                pit->m_FullDepth = 0.3f;
                pit->m_Coefficients[3] = 20.0f;
                pit->m_PartFullMethod = i % 3 == 0 ? CPit::kSameKu : CPit::kMultiplyKu;
                pit->m_Ku = 0.5f + 0.1f * static_cast<float>(i % 15);
                pit->m_FactorValue = 1.2f;
                pit->m_LevelSeries = &m_PitLevels[static_cast<std::size_t>(index) * kSteps];

                auto pipe = std::make_unique<CPipe>(false);
                pipe->m_TypeIndex = typeIndex;
                pipe->m_SizeIndex = std::min(sizeCount - 1, (i * sizeCount) / kPitsPerChain + chain % 2);
                pipe->m_Shape = CPipe::kShapeCircular;
                pipe->m_Diameter = type.GetSize(pipe->m_SizeIndex)->m_InternalDiameter;
                pipe->m_Length = 30.0f + static_cast<float>((index * 37) % 60);
                const float grade = 0.005f + 0.001f * static_cast<float>((index * 13) % 30);
                pipe->m_UpstreamInvert = invert;
                pipe->m_DownstreamInvert = invert - grade * pipe->m_Length;
                invert = pipe->m_DownstreamInvert - 0.05f;
                pipe->m_CurrentSeries = &m_Flows[static_cast<std::size_t>(index) * kSteps];
                pipe->m_CurrentSecondSeries = &m_Depths[static_cast<std::size_t>(index) * kSteps];
                pipe->m_RunUpstreamLevels.assign(kSteps, 0.0f);
                pipe->m_RunDownstreamLevels.assign(kSteps, 0.0f);
                pipe->m_UpstreamNode = pit.get();
                pit->m_OutgoingLink = pipe.get();

                // A fifth of the full capacity to 1.3 times it.
                const float full = pipe->ComputeFullCapacity(-99.0f);
                const float share = 0.2f + 0.1f * static_cast<float>((index * 7) % 12);
                for (int k = 0; k < kSteps; ++k) pipe->m_CurrentSeries[k] = full * share;
                pit->m_SurfaceLevelText.clear();
                pit->m_SurfaceLevel = pipe->GetUpstreamObvert() + (i % 4 == 0 ? 0.3f : 1.2f);

                chainPits.push_back(pit.get());
                m_Pipes.push_back(pipe.get());
                m_PipeList.push_back(std::move(pipe));
                m_Pits.push_back(std::move(pit));
            }
            for (int i = 0; i < kPitsPerChain; ++i) {
                CPipe* pipe = m_Pipes[static_cast<std::size_t>(chain * kPitsPerChain + i)];
                Node* downstream = i + 1 < kPitsPerChain ? static_cast<Node*>(chainPits[static_cast<std::size_t>(i + 1)])
                                                         : outlet.get();
                pipe->m_DownstreamNode = downstream;
            }
            // Every third outlet is drowned above the last pipe's soffit.
            const CPipe* last = m_Pipes.back();
            const float tailwater = chain % 3 == 0 ? last->GetDownstreamObvert() + 0.2f : last->m_DownstreamInvert - 0.5f;
            for (int k = 0; k < kSteps; ++k) outlet->m_LevelSeries[k] = tailwater;
            for (auto it = chainPits.rbegin(); it != chainPits.rend(); ++it) m_Order.push_back(*it);
            m_Outlets.push_back(std::move(outlet));
        }
        m_StartFlows = m_Flows;
        return true;
    }

    // The flows and pond volumes as generated (the surface cap changes them).
    void Restore()
    {
        std::copy(m_StartFlows.begin(), m_StartFlows.end(), m_Flows.begin());
        for (CPit* pit : m_Order) pit->m_StoredVolume = 0.0f;
    }

    std::vector<CPipe*> m_Pipes;
    std::vector<CPit*> m_Order;

private:
    std::vector<std::unique_ptr<CPit>> m_Pits;
    std::vector<std::unique_ptr<CPipe>> m_PipeList;
    std::vector<std::unique_ptr<Node>> m_Outlets;
    std::vector<float> m_PitLevels, m_Flows, m_StartFlows, m_Depths, m_OutletLevels;
};

float Tailwater(const CPipe& pipe) { return pipe.m_DownstreamNode->m_LevelSeries[kStep]; }

// Times one level function of the pipe over every pipe of the generated network.
template <class LevelFunction>
void TimePipeFunction(benchmark::State& state, LevelFunction function)
{
    LevelNetwork network;
    std::string error;
    if (!network.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        for (CPipe* pipe : network.m_Pipes) benchmark::DoNotOptimize(function(*pipe, pipe->m_CurrentSeries[kStep]));
    }
    state.SetItemsProcessed(state.iterations() * kPipes);
}

void BM_PipeUpstreamHgl(benchmark::State& state)
{
    TimePipeFunction(state, [](CPipe& pipe, float flow) { return pipe.ComputeUpstreamHgl(Tailwater(pipe), flow); });
}
BENCHMARK(BM_PipeUpstreamHgl)->Unit(benchmark::kMillisecond);

void BM_PipeCriticalLevel(benchmark::State& state)
{
    TimePipeFunction(state,
                     [](CPipe& pipe, float flow) { return pipe.ComputeCriticalLevel(flow, pipe.m_DownstreamInvert); });
}
BENCHMARK(BM_PipeCriticalLevel)->Unit(benchmark::kMicrosecond);

void BM_PipeNormalDepth(benchmark::State& state)
{
    TimePipeFunction(state, [](CPipe& pipe, float flow) { return pipe.ComputeNormalDepth(flow); });
}
BENCHMARK(BM_PipeNormalDepth)->Unit(benchmark::kMicrosecond);

// One step of the pits' levels, downstream to upstream; each pass starts from the generated flows.
void BM_PitWaterLevelStep(benchmark::State& state)
{
    LevelNetwork network;
    std::string error;
    if (!network.Build(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        network.Restore();
        for (CPit* pit : network.m_Order) benchmark::DoNotOptimize(pit->ComputeWaterLevel(kStep, 1.0, 0));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(network.m_Order.size()));
    // How many pits the last pass held at their surface (the case that also drives the outlet flow).
    int held = 0;
    for (const CPit* pit : network.m_Order)
        if (pit->m_LevelSeries[kStep] >= pit->m_SurfaceLevel - 0.0001f) ++held;
    state.counters["pits_at_surface"] = held;
}
BENCHMARK(BM_PitWaterLevelStep)->Unit(benchmark::kMillisecond);

} // namespace
