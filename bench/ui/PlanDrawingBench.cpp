// Redrawing the plan's back buffer: a generated network of 20,000 elements zoomed to fit a
// 1600 by 1000 window and drawn in exclusive-or mode, as the plan view redraws after every pan or
// zoom; and one zoom step (the whole network rescaled) followed by that redraw.

#include "NetworkGenerator.h"

#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/qt/QtImageDC.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kElements = 20000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

QGuiApplication& Application()
{
    static int argc = 1;
    static char name[] = "pluvix_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

// The network fitted to the window: every element in view.
struct FittedNetwork {
    CVessaDoc document;
    FittedNetwork()
    {
        document.DeleteContents();
        GenerateNetwork(*g_ShapeList, kElements);
        double minX, minY, maxX, maxY;
        g_ShapeList->GetExtents(minX, minY, maxX, maxY);
        g_ShapeList->MoveAll(-minX, -minY, 0);
        const double factor = std::min(kWidth / (maxX - minX), kHeight / (maxY - minY));
        g_ShapeList->ScaleAll(factor);
        g_ShapeList->UpdateVisibility(CRect(0, 0, kWidth, kHeight));
    }
    ~FittedNetwork() { g_ShapeList->DeleteAll(&document); }
};

void Redraw(CQtImageDC& dc)
{
    dc.FillSolidRect(CRect(0, 0, kWidth, kHeight), RGB(255, 255, 255));
    dc.SetROP2(R2_NOT);
    g_ShapeList->DrawAll(&dc, nullptr, 0);
}

void BM_PlanRedrawAtFit(benchmark::State& state)
{
    Application();
    FittedNetwork network;
    CQtImageDC dc(kWidth, kHeight);
    for (auto _ : state) {
        Redraw(dc);
        benchmark::DoNotOptimize(dc.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlanRedrawAtFit)->Unit(benchmark::kMillisecond);

void BM_PlanZoomStep(benchmark::State& state)
{
    Application();
    FittedNetwork network;
    CQtImageDC dc(kWidth, kHeight);
    bool in = true;
    for (auto _ : state) {
        // A wheel step in, then out again, so that the network stays the same size.
        g_ShapeList->ScaleAll(in ? 1.2 : 1.0 / 1.2);
        in = !in;
        g_ShapeList->UpdateVisibility(CRect(0, 0, kWidth, kHeight));
        Redraw(dc);
        benchmark::DoNotOptimize(dc.Image().constBits());
    }
}
BENCHMARK(BM_PlanZoomStep)->Unit(benchmark::kMillisecond);

} // namespace
