// Redrawing the plan of a generated network of 20,000 elements (10,000 nodes, every fifth a pit,
// joined by 10,000 pipes) through the container's DrawAll: at fit-to-window zoom (the whole network
// in a window of 1280 by 960 units, every element in view) and zoomed in so that a window shows a
// small part of it (only the elements in view draw). The device context draws nothing, so the
// figures are the elements' own share of a redraw: label texts, symbol choice, visibility; the
// plan view measures the redraw into its back buffer. With the user-interface library the same
// redraw also runs into a Qt image of the window's size (BM_PlanDrawQtImage), and so does the first
// draw of a network, in which every label writes its text (BM_PlanFirstDrawQtImage).

#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/DC.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#ifdef PLUVIX_BENCH_QT
#include "platform/qt/QtImageDC.h"

#include <QGuiApplication>
#include <cstdlib>
#endif

namespace {

constexpr int kElements = 20000;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 960;

// A device context that draws nothing and measures text as the recording one does (a character
// 6 units wide and 10 high for a 10-unit font).
class CNullDC : public CDC {
public:
    int GetDeviceCaps(int index) const override { return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0; }
    std::unique_ptr<CDC> CreateCompatibleDC() override { return std::make_unique<CNullDC>(); }

protected:
    void DoLine(CPoint, CPoint) override {}
    void DoPolyline(const CPoint*, int) override {}
    void DoArc(const CRect&, CPoint, CPoint) override {}
    void DoRectangle(const CRect&) override {}
    void DoEllipse(const CRect&) override {}
    void DoPolygon(const CPoint*, int) override {}
    void DoFillRect(const CRect&, const CBrush&) override {}
    void DoFillSolidRect(const CRect&, COLORREF) override {}
    void DoInvertRect(const CRect&) override {}
    bool DoPatBlt(const CRect&, std::uint32_t) override { return true; }
    COLORREF DoSetPixel(CPoint, COLORREF colour) override { return colour; }
    COLORREF DoGetPixel(CPoint) const override { return 0; }
    void DoTextOut(CPoint, const std::string&) override {}
    CSize DoGetTextExtent(const std::string& text) const override
    {
        return CSize(static_cast<int>(text.size()) * 6, 10);
    }
    void DoGetTextMetrics(TEXTMETRIC* metrics) const override { metrics->tmHeight = 10; }
    bool DoBlt(const CRect&, CDC&, const CRect&, std::uint32_t) override { return true; }
    std::shared_ptr<CBitmapData> DoCreateBitmapData(int width, int height) override
    {
        return std::make_shared<Pixels>(CSize(width, height));
    }
    CSize DeviceSize() const override { return CSize(kWindowWidth, kWindowHeight); }

private:
    class Pixels : public CBitmapData {
    public:
        explicit Pixels(CSize size) : m_Size(size) {}
        CSize GetSize() const override { return m_Size; }
        std::vector<COLORREF> GetPixels() const override { return {}; }

    private:
        CSize m_Size;
    };
};

// The plan view of the benchmark: a window at the given place and one symbol bitmap for every
// structure, in a memory device context of the target.
class BenchPlanAccess : public CPlanViewAccess {
public:
    explicit BenchPlanAccess(CDC& target) : m_Symbol(target.CreateCompatibleDC())
    {
        m_Bitmap.CreateCompatibleBitmap(&target, 18, 18);
        m_Symbol->SelectObject(&m_Bitmap);
    }
    std::unique_ptr<CDC> CreateViewDC(CPluvixView*) override { return nullptr; }
    CDC* GetSymbolDC(CPluvixView*, PlanSymbol, int) override { return m_Symbol.get(); }
    CRect GetVisibleRect(CPluvixView*) override { return m_Visible; }
    cadshape* GetSelectedElement(CPluvixView*) override { return nullptr; }
    CVessaDoc* GetDocument(CPluvixView*) override { return nullptr; }
    CRect GetBlockRect(CPluvixView*) override { return {}; }
    void SetBlockRect(CPluvixView*, const CRect&) override {}
    void DiscardUndoHistory(CPluvixView*) override {}

    CRect m_Visible{0, 0, kWindowWidth, kWindowHeight};

private:
    std::unique_ptr<CDC> m_Symbol;
    CBitmap m_Bitmap;
};

// 10,000 nodes on a 125 × 80 grid spaced so that the whole network fits the window, every fifth a
// pit, each joined to its right-hand neighbour (or the node below at the end of a row) by a pipe.
void GeneratePlan(shapelist& list, double spacing)
{
    constexpr int kColumns = 125;
    const int nodes = kElements / 2;
    Node* previous = nullptr;
    for (int i = 0; i < nodes; ++i) {
        Node* node = i % 5 == 0 ? new CPit() : new Node();
        node->SetName((i % 5 == 0 ? "Pit" : "N") + std::to_string(i + 1));
        node->m_X = 5.0 + spacing * (i % kColumns);
        node->m_Y = 5.0 + spacing * (i / kColumns);
        node->m_DataComplete = 1;
        list.AddShape(node);
        if (previous) {
            auto* pipe = new CPipe();
            pipe->SetName("Pipe" + std::to_string(i));
            pipe->SetEndPoints(nullptr, CPoint(static_cast<int>(previous->m_X), static_cast<int>(previous->m_Y)),
                               CPoint(static_cast<int>(node->m_X), static_cast<int>(node->m_Y)));
            pipe->m_UpstreamNode = previous;
            pipe->m_DownstreamNode = node;
            list.AddShape(pipe);
        }
        previous = node;
    }
    // One more pipe makes 20,000 elements.
    auto* last = new CPipe();
    last->SetEndPoints(nullptr, CPoint(0, 0), CPoint(5, 5));
    list.AddShape(last);
}

void RunDrawAll(benchmark::State& state, CDC& dc, double spacing, const CRect& window)
{
    BenchPlanAccess access(dc);
    CPlanViewAccess* previous = InstallPlanViewAccess(&access);
    g_NodeLabelMode = 0;
    g_PipeLabelMode = 0;
    shapelist list;
    GeneratePlan(list, spacing);
    access.m_Visible = window;
    list.UpdateVisibility(nullptr);
    // Redraws after the first: every label keeps the bitmap its text was written into.
    list.DrawAll(&dc, nullptr, 0);
    for (auto _ : state) {
        list.DrawAll(&dc, nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.counters["in_view"] = static_cast<double>(g_VisibleElements.GetCount());
    state.SetItemsProcessed(state.iterations() * kElements);
    list.DeleteAll(nullptr);
    InstallPlanViewAccess(previous);
}

// Fit to window: 125 columns × 10 units = 1250 wide, 80 rows × 10 = 800 high.
constexpr double kFitSpacing = 10.0;
// Zoomed in eight times: the window shows a sixty-fourth of the network.
constexpr double kZoomedSpacing = 80.0;

void BM_PlanDrawAllFitToWindow(benchmark::State& state)
{
    CNullDC dc;
    RunDrawAll(state, dc, kFitSpacing, CRect(0, 0, kWindowWidth, kWindowHeight));
}
BENCHMARK(BM_PlanDrawAllFitToWindow)->Unit(benchmark::kMillisecond);

void BM_PlanDrawAllZoomedIn(benchmark::State& state)
{
    CNullDC dc;
    RunDrawAll(state, dc, kZoomedSpacing, CRect(0, 0, kWindowWidth, kWindowHeight));
}
BENCHMARK(BM_PlanDrawAllZoomedIn)->Unit(benchmark::kMillisecond);

void BM_PlanUpdateVisibility(benchmark::State& state)
{
    CNullDC dc;
    BenchPlanAccess access(dc);
    CPlanViewAccess* previous = InstallPlanViewAccess(&access);
    shapelist list;
    GeneratePlan(list, kZoomedSpacing);
    for (auto _ : state) {
        list.UpdateVisibility(nullptr);
        benchmark::DoNotOptimize(g_VisibleElements.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    list.DeleteAll(nullptr);
    InstallPlanViewAccess(previous);
}
BENCHMARK(BM_PlanUpdateVisibility)->Unit(benchmark::kMillisecond);

#ifdef PLUVIX_BENCH_QT
// The same redraw into a Qt image of the window's size, as the plan view's back buffer is drawn.
// Text needs a GUI application; the benchmarks run without a display.
void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "pluvix_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(argc, argv);
}

void BM_PlanDrawQtImage(benchmark::State& state)
{
    EnsureGuiApplication();
    CQtImageDC dc(kWindowWidth, kWindowHeight);
    g_LabelFont.CreatePointFont(70, "MS Shell Dlg");
    const double spacing = state.range(0) ? kZoomedSpacing : kFitSpacing;
    dc.SetROP2(R2_NOT);
    RunDrawAll(state, dc, spacing, CRect(0, 0, kWindowWidth, kWindowHeight));
    g_LabelFont.DeleteObject();
}
BENCHMARK(BM_PlanDrawQtImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first redraw into the Qt image after the network was made: every label writes its text.
void BM_PlanFirstDrawQtImage(benchmark::State& state)
{
    EnsureGuiApplication();
    CQtImageDC dc(kWindowWidth, kWindowHeight);
    g_LabelFont.CreatePointFont(70, "MS Shell Dlg");
    BenchPlanAccess access(dc);
    CPlanViewAccess* previous = InstallPlanViewAccess(&access);
    for (auto _ : state) {
        state.PauseTiming();
        shapelist list;
        GeneratePlan(list, kFitSpacing);
        list.UpdateVisibility(nullptr);
        state.ResumeTiming();
        list.DrawAll(&dc, nullptr, 0);
        state.PauseTiming();
        list.DeleteAll(nullptr);
        state.ResumeTiming();
    }
    InstallPlanViewAccess(previous);
    g_LabelFont.DeleteObject();
}
BENCHMARK(BM_PlanFirstDrawQtImage)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace
