// Runoff of 1,000 sub-catchments for 100 storms by each hydrological model type: the work of the
// storm tasks of a run before the hydraulics start.

#include "hydrology/LossModel.h"
#include "hydrology/RunoffCatchment.h"
#include "rainfall/Storm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times ComputeRunoffHydrograph of the loss models against a stand-alone catchment that answers
// their queries with constants, so the cost measured is mainly the model's own. Only the area and
// the rain change: the benchmark points m_Rain at a storm's values, sets m_Area, and calls the
// model, reusing one catchment and one pair of output buffers throughout. m_Rain must be set
// before a model asks for rainfall, because it is dereferenced without a test. MakeModel chooses
// the class and its loss texts from the type number.
class BenchCatchment : public CRunoffCatchment {
public:
    float GetArea() override { return m_Area; }
    // The paved, grassed and supplementary shares add up to 100, and so do the effective
    // impervious, remaining impervious and pervious ones; keep both sums when changing a figure.
    float GetPavedPercentage() override { return 40.0f; }
    float GetGrassedPercentage() override { return 50.0f; }
    float GetSupplementaryPercentage() override { return 10.0f; }
    float GetEffectiveImperviousPercentage() override { return 40.0f; }
    float GetPerviousPercentage() override { return 50.0f; }
    float GetRemainingImperviousPercentage() override { return 10.0f; }
    float GetPavedTimeOfConcentration() override { return 6.0f; }
    float GetGrassedTimeOfConcentration() override { return 15.0f; }
    float GetSupplementaryTimeOfConcentration() override { return 8.0f; }
    float GetPerviousLagTime() override { return 3.0f; }
    float FindCriticalDuration(float) override { return 12.0f; }
    float GetImperviousC() override { return 0.9f; }
    float GetPerviousC() override { return 0.4f; }
    float GetManningsN() override { return 0.03f; }
    std::string GetSlopeText() override { return "2"; }
    void GetRainfallPerStep(float* rain, int n, float) override
    {
        // Steps past the end of the storm get zero rain. With 60 values per storm, a request for
        // 120 steps is dry from i = 60 on.
        for (int i = 0; i < n; ++i) rain[i] = i < static_cast<int>(m_Rain->size()) ? (*m_Rain)[i] : 0.0f;
    }
    CStorm& GetStorm() override { return m_Storm; }

    float m_Area = 5.0f;
    // Not owned: it points into the benchmark's storms, which must outlive its use.
    const std::vector<float>* m_Rain = nullptr;
    CStorm m_Storm{60.0f, 1.0f};
};

std::unique_ptr<CLossModel> MakeModel(int type)
{
    if (type == 0 || type == 1) {
        auto model = std::make_unique<COkrimLossModel>();
        model->m_Type = type;
        model->m_FirstInitialLoss = "1";
        model->m_SecondInitialLoss = "5";
        return model;
    }
    if (type == 2 || type == 9) {
        auto model = std::make_unique<CContinuingLossModel>(type);
        // Type 9 takes its initial loss as a multi-line table in the text, where type 2 takes a
        // single number.
        model->m_PerviousInitialLoss = type == 2 ? "15" : "[BURSTIL]\r\n60,10,11,12,13,14,15\r\n";
        model->m_PerviousContinuingLoss = "2.5";
        return model;
    }
    // Type 9 would also pass this test, so the branch above has to come first; of the registered
    // types, 6, 7 and 8 arrive here.
    if (type >= 6) {
        auto model = std::make_unique<CEmulationLossModel>();
        model->m_Type = type;
        model->m_RoutingParameter = "1.5";
        model->m_SecondInitialLoss = "10";
        return model;
    }
    // Reached by type 4 among the registered types. The 4 is a literal, so an argument such as 3
    // or 5 would get this same model.
    auto model = std::make_unique<CLossModel>("Rational Method", 4);
    model->m_FirstInitialLoss = "1";
    return model;
}

void BM_CatchmentRunoff(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const std::unique_ptr<CLossModel> model = MakeModel(type);
    constexpr int kCatchments = 1000;
    constexpr int kStorms = 100;
    constexpr int kSteps = 120; // a two-hour run at one-minute steps
    std::vector<std::vector<float>> storms(kStorms);
    // Sixty values from 0 to 108 in multiples of 3, shifted by the storm's number: i = 4 and s = 0
    // give 44 % 37 = 7, hence 21.
    for (int s = 0; s < kStorms; ++s)
        for (int i = 0; i < 60; ++i) storms[s].push_back(static_cast<float>((i * 11 + s) % 37) * 3.0f);
    BenchCatchment catchment;
    catchment.m_Storm.m_ComputationStep = 1.0f;
    catchment.m_Storm.m_DurationText = "60 min";
    catchment.m_Storm.m_Aep = "1%";
    // One element more than the kSteps handed to the model. Both buffers are allocated once,
    // outside the timed loop, and written again by later calls.
    std::vector<float> total(kSteps + 1), second(kSteps + 1);
    for (auto _ : state) {
        for (int s = 0; s < kStorms; ++s) {
            catchment.m_Rain = &storms[s];
            for (int c = 0; c < kCatchments; ++c) {
                // Areas cycle through 1 to 20, so each storm meets every area 50 times.
                catchment.m_Area = 1.0f + static_cast<float>(c % 20);
                model->ComputeRunoffHydrograph(catchment, total.data(), second.data(), kSteps);
                benchmark::DoNotOptimize(total.data());
            }
        }
    }
    // One item is one hydrograph, 100,000 of them per iteration.
    state.SetItemsProcessed(state.iterations() * kCatchments * kStorms);
}
BENCHMARK(BM_CatchmentRunoff)
    ->ArgName("type")
    ->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(7)->Arg(8)->Arg(9)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
