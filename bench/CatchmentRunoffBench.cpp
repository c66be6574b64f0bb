// Runoff of 1,000 sub-catchments for 100 storms, per hydrological model type.

#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times CCatchment::ComputeRunoff for every pairing of 100 storms with 1,000 sub-catchments, using
// one loss model whose type is the benchmark's argument. That model is shared by all the
// catchments and also set as the global default, so it has to stay alive through the loop. Each
// pass points a catchment at the current storm just before computing it. The series gathered
// during a pass are released between passes with the clock stopped.
std::unique_ptr<CLossModel> MakeModel(int type)
{
    std::unique_ptr<CLossModel> model;
    if (type == 2) {
        auto m = std::make_unique<CContinuingLossModel>(2);
        m->m_ImperviousInitialLoss = "1";
        m->m_PerviousInitialLoss = "15";
        m->m_PerviousContinuingLoss = "2.5";
        model = std::move(m);
    } else if (type == 0 || type == 1) {
        auto m = std::make_unique<COkrimLossModel>();
        m->m_PerviousC10 = "0.3";
        model = std::move(m);
    } else if (type >= 6 && type <= 8) {
        // Types 6 to 8 share one class and differ here in the routing parameter: "1" for type 8,
        // "1.5" for the other two.
        auto m = std::make_unique<CEmulationLossModel>();
        m->m_RoutingParameter = type == 8 ? "1" : "1.5";
        m->m_RoutingExponent = "0.8";
        m->m_PerviousContinuingLoss = "2";
        model = std::move(m);
    } else {
        // Of the types registered below, only 4 gets this far.
        model = std::make_unique<CLossModel>();
    }
    // Set after construction because several types share a class: 0 and 1 would otherwise be built
    // alike, and so would 6 and 7.
    model->m_Type = type;
    model->m_Name = "Bench";
    return model;
}

void BM_CatchmentRunoff(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    g_ClimateChangeFactor = 1.0f;
    std::unique_ptr<CLossModel> model = MakeModel(type);
    g_DefaultHydrologicalModel = model.get();

    std::vector<std::unique_ptr<CStorm>> storms;
    for (int k = 0; k < 100; ++k) {
        auto storm = std::make_unique<CStorm>();
        // Twelve values at a pattern step of 5 fill the duration of 60. They lie between 10 and
        // 49, and k shifts them so that the storms differ: p = 6 gives 12 for k = 0 and 13 for k =
        // 1.
        for (int p = 0; p < 12; ++p) storm->m_Pattern.push_back(10.0f + static_cast<float>((p * 7 + k) % 40));
        storm->m_PatternStep = 5.0f;
        storm->m_Duration = 60.0f;
        storm->m_ComputationStep = 1.0f;
        storm->m_RunLength = 120.0f;
        storm->m_Ari = "10";
        storms.push_back(std::move(storm));
    }
    std::vector<std::unique_ptr<CCatchment>> catchments;
    for (int i = 0; i < 1000; ++i) {
        auto c = std::make_unique<CCatchment>();
        c->m_Model = model.get();
        // Areas run from 0.5 to 0.99 and repeat every 50 catchments.
        c->m_Area = 0.5f + 0.01f * static_cast<float>(i % 50);
        // Two splits of the same area, each adding up to 100: paved, supplementary and grassed,
        // then effective impervious, remaining impervious and pervious.
        c->m_PavedPercent = 40.0f;
        c->m_SupplementaryPercent = 10.0f;
        c->m_GrassedPercent = 50.0f;
        c->m_EffectiveImperviousPercent = 40.0f;
        c->m_RemainingImperviousPercent = 10.0f;
        c->m_PerviousPercent = 50.0f;
        c->m_GrassedTime = 12.0f;
        c->m_LagTime = 5.0f;
        c->m_SlopeText = "2";
        c->m_ImperviousC = 0.9f;
        c->m_PerviousC = 0.3f;
        catchments.push_back(std::move(c));
    }
    for (auto _ : state) {
        for (auto& storm : storms) {
            for (auto& c : catchments) {
                c->m_Storm = storm.get();
                c->ComputeRunoff();
            }
        }
        state.PauseTiming();
        for (auto& c : catchments) {
            // Emptying both series keeps results from building up over passes. The two current
            // pointers are reset with them, so that neither can be left pointing into a released
            // array.
            c->m_StormSeries.DeleteAllArraysAndClear();
            c->m_SecondRunoff.DeleteAllArraysAndClear();
            c->m_CurrentSeries = nullptr;
            c->m_CurrentSecondRunoff = nullptr;
        }
        state.ResumeTiming();
    }
    // The global is a plain pointer to the model owned by this function, which is destroyed on
    // return.
    g_DefaultHydrologicalModel = nullptr;
    state.SetItemsProcessed(state.iterations() * 100 * 1000);
}
BENCHMARK(BM_CatchmentRunoff)->ArgName("type")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(7)->Arg(8)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
