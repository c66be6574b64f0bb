// Redrawing the plan's back buffer: a generated network of 20,000 elements zoomed to fit a
// 1600 by 1000 window and drawn in exclusive-or mode, as the plan view redraws after every pan or
// zoom; and one zoom step (the whole network rescaled) followed by that redraw. The same two are
// measured through the plan view itself, in a frame of the program offscreen: the view's back
// buffer redrawn at Zoom Extents (BM_PlanViewRedrawAtFit), and a wheel step in or out with its
// redraw (BM_PlanViewWheelZoomStep).

#include "NetworkGenerator.h"

#include "app/VessaDoc.h"
#include "app/ui/MainFrame.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/qt/QtImageDC.h"
#include "view/Globals.h"
#include "view/ui/PluvixView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kElements = 20000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "pluvix_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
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

// The program's frame and plan view of the window's size with the generated network at Zoom
// Extents. The view keeps its settings file and crash backup in a folder of its own.
struct ViewOfNetwork {
    std::filesystem::path folder;
    CVessaDoc document;
    std::unique_ptr<CMainFrame> frame;
    explicit ViewOfNetwork()
    {
        static const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        folder = temporary / ("pluvix-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("PLUVIX_DATA_DIR", folder.c_str(), 1);
        ::setenv("TMP", folder.c_str(), 1);
        frame = std::make_unique<CMainFrame>(document);
        frame->show();
        CPluvixView& view = View();
        // The plan is kWidth by kHeight: the frame grows by what its bars and menus take.
        frame->resize(kWidth + (frame->width() - view.viewport()->width()),
                      kHeight + (frame->height() - view.viewport()->height()));
        // The label font of the first update.
        g_LabelFont.CreatePointFont(70, "MS Shell Dlg");
        document.DeleteContents();
        GenerateNetwork(*g_ShapeList, kElements);
        view.OnZoomExtents();
        view.RenderPlan(); // the labels write their bitmaps once
    }
    ~ViewOfNetwork()
    {
        g_ShapeList->DeleteAll(&document);
        frame.reset();
        g_LabelFont.DeleteObject();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        Restore("TMP", m_Tmp);
        Restore("PLUVIX_DATA_DIR", m_DataDir);
    }
    CPluvixView& View() { return *frame->GetView(); }

private:
    static std::optional<std::string> Saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> m_Tmp = Saved("TMP");
    std::optional<std::string> m_DataDir = Saved("PLUVIX_DATA_DIR");
};

void BM_PlanViewRedrawAtFit(benchmark::State& state)
{
    Application();
    ViewOfNetwork network;
    CPluvixView& view = network.View();
    for (auto _ : state) {
        view.InvalidatePlan();
        benchmark::DoNotOptimize(view.RenderPlan().constBits());
    }
    state.counters["in_view"] = static_cast<double>(g_VisibleElements.GetCount());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlanViewRedrawAtFit)->Unit(benchmark::kMillisecond);

void BM_PlanViewWheelZoomStep(benchmark::State& state)
{
    Application();
    ViewOfNetwork network;
    CPluvixView& view = network.View();
    const QPoint middle(kWidth / 2, kHeight / 2);
    for (auto _ : state) {
        // A wheel step in at the middle of the window (every element rescaled) and the redraw.
        view.WheelZoom(120, middle);
        benchmark::DoNotOptimize(view.RenderPlan().constBits());
        // Back to the fit, untimed: a step out from the fit is refused as the drawing would
        // become smaller than the window.
        state.PauseTiming();
        view.OnZoomExtents();
        state.ResumeTiming();
    }
    state.counters["in_view"] = static_cast<double>(g_VisibleElements.GetCount());
}
BENCHMARK(BM_PlanViewWheelZoomStep)->Unit(benchmark::kMillisecond);

} // namespace
