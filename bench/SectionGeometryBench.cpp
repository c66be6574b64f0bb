// Speed of the dynamic-wave engine's section geometry and storage tables, called for every link and
// storage node in every trial of every sub-step. Each case sweeps 64 depths, areas or flows over the
// section's range; items are calls. The argument is the shape code: 1 a 900 mm circle, 5 a
// trapezoid (2 m bed, 1:1 and 2:1 sides, 1.5 m deep), 22 a natural creek of 12 stations with
// overbanks.
//
// Baselines measured in the same run: one section-table read (InterpolateSectionTable), against
// which the geometry calls are read as multiples; and the storage volume summed segment by segment on
// every call, against which the table's cumulative volumes are read.

#include "app/Globals.h"
#include "app/Numeric.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CrossSection.h"
#include "solvers/CircularSectionTables.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/LookupTable.h"
#include "solvers/Transect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each sweep samples the midpoints (i + 0.5) / 64 of a range, from 0.0078 to 0.9922 of its top, so
// neither zero nor the exact full value is ever passed.
constexpr int kSweep = 64;
// Metres in a foot. The sections are set up in feet, so metric sizes are divided by this.
constexpr double kFoot = 0.3048;

// Keeps a section together with the transect it may point into. The transect has its own heap
// allocation, so the raw pointer in xs holds only while this object lives.
struct BenchSection {
    std::unique_ptr<UnsteadyTransectRecord> transect = std::make_unique<UnsteadyTransectRecord>();
    UnsteadyCrossSection xs;
    // Manning's factor in US units, about 7.005, which turns a section factor in feet into a flow
    // in cubic feet per second.
    double beta = 1.486 * std::sqrt(0.005) / 0.015;   // 0.5 % slope, n 0.015
    double fullFlow = 0.0;
};

// Fills in the full-section values by hand for the circle and the trapezoid, and takes them from
// the built transect for any other shape code. The benchmarks call it before their timed loop, so
// none of this setup is measured.
std::unique_ptr<BenchSection> MakeSection(int shape)
{
    ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    auto s = std::make_unique<BenchSection>();
    UnsteadyCrossSection& xs = s->xs;
    xs.m_Shape = shape;
    if (shape == kSectionCircular) {
        // 0.9 m is 2.953 ft, which gives a full area of 6.848 ft² and a full hydraulic radius, a
        // quarter of the diameter, of 0.738 ft.
        const double d = 0.9 / kFoot;
        xs.m_FullDepth = xs.m_MaxWidth = static_cast<float>(d);
        xs.m_FullArea = static_cast<float>(0.7853982 * d * d);
        xs.m_FullRadius = static_cast<float>(d / 4.0);
    } else if (shape == kSectionTrapezoidal) {
        const double d = 1.5 / kFoot, b = 2.0 / kFoot;
        // p3 is the mean of the side slopes 1 and 2, so the area is (p3 · d + b) · d. p4 is the
        // wetted length of both sides per unit of depth, √(1+1²) + √(1+2²) = 3.650. In metres the
        // full area is (1.5 · 1.5 + 2) · 1.5 = 6.375 m².
        const double p3 = 1.5, p4 = std::sqrt(2.0) + std::sqrt(5.0);
        xs.m_ShapeParameters[0] = static_cast<float>(b);
        xs.m_ShapeParameters[2] = static_cast<float>(p3);
        xs.m_ShapeParameters[3] = static_cast<float>(p4);
        xs.m_FullDepth = static_cast<float>(d);
        // The two sides widen the section by 1 + 2 = 3 times the depth: 2 m at the bed becomes 6.5
        // m at the top.
        xs.m_MaxWidth = static_cast<float>(3.0 * d + b);
        xs.m_FullArea = static_cast<float>((p3 * d + b) * d);
        xs.m_FullRadius = static_cast<float>(xs.m_FullArea / (p4 * d + b));
    } else {
        CCrossSection creek;
        creek.SetPoints({0.0f, 4.0f, 9.0f, 11.0f, 12.0f, 13.5f, 15.0f, 16.0f, 18.0f, 24.0f, 30.0f, 32.0f},
                        {3.0f, 2.2f, 1.6f, 1.4f, 0.4f, 0.0f, 0.1f, 0.5f, 1.3f, 1.6f, 2.1f, 3.2f});
        // The bank positions are given as text and coincide with the stations 11.0 and 18.0 above,
        // which separate the main channel from the rougher overbanks.
        creek.m_LeftBankX = "11";
        creek.m_RightBankX = "18";
        creek.m_MainN = "0.035";
        creek.m_LOBn = "0.06";
        creek.m_ROBn = "0.05";
        // Must come before the copies below, which read the full depth, area, radius and width
        // from the finished transect.
        BuildTransectFromCrossSection(*s->transect, creek);
        xs.m_Transect = s->transect.get();
        xs.m_FullDepth = s->transect->m_FullDepth;
        xs.m_FullArea = s->transect->m_FullArea;
        xs.m_FullRadius = s->transect->m_FullRadius;
        xs.m_MaxWidth = s->transect->m_MaxWidth;
    }
    // A · R^(2/3), with the power taken as the cube root of R². The circle gives 6.848 · 0.817 =
    // 5.59.
    xs.m_FullSectionFactor = static_cast<float>(xs.m_FullArea * std::cbrt(xs.m_FullRadius * xs.m_FullRadius));
    // A circle carries most just before it is full, because the last rise adds more wetted
    // perimeter than area; its peak factor is about 1.08 times the full one.
    xs.m_MaxSectionFactor = shape == kSectionCircular ? 1.08f * xs.m_FullSectionFactor : xs.m_FullSectionFactor;
    s->fullFlow = xs.m_FullSectionFactor * s->beta;
    return s;
}

void BM_SectionTableReadBaseline(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i)
            benchmark::DoNotOptimize(InterpolateSectionTable((i + 0.5) / kSweep, kCircularAreaByDepth, 51, false));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_SectionTableReadBaseline);

void BM_SectionAreaAtDepth(benchmark::State& state)
{
    const auto s = MakeSection(static_cast<int>(state.range(0)));
    const double yf = s->xs.m_FullDepth;
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i) benchmark::DoNotOptimize(SectionAreaAtDepth(s->xs, yf * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_SectionAreaAtDepth)->ArgName("shape")->Arg(1)->Arg(5)->Arg(22);

void BM_SectionFactorAndSlope(benchmark::State& state)
{
    const auto s = MakeSection(static_cast<int>(state.range(0)));
    const double af = s->xs.m_FullArea;
    for (auto _ : state) {
        for (int i = 0; i < kSweep; ++i) {
            const double a = af * (i + 0.5) / kSweep;
            // Both calls share one area and count as one item, so the time per item covers the
            // pair.
            benchmark::DoNotOptimize(SectionFactorForArea(s->xs, a));
            benchmark::DoNotOptimize(SectionFactorSlope(s->xs, a));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_SectionFactorAndSlope)->ArgName("shape")->Arg(1)->Arg(5)->Arg(22);

// Flows are fractions of the full flow, which was derived from the same beta passed here, so each
// has a normal depth within the section.
void BM_SectionNormalDepth(benchmark::State& state)
{
    const auto s = MakeSection(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i)
            benchmark::DoNotOptimize(
                SectionNormalDepth(s->xs, s->beta, s->fullFlow, s->fullFlow * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_SectionNormalDepth)->ArgName("shape")->Arg(1)->Arg(5)->Arg(22);

// Critical depth does not depend on slope or roughness, so beta is not passed; the full flow only
// sets the range of the sweep.
void BM_SectionCriticalDepth(benchmark::State& state)
{
    const auto s = MakeSection(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i)
            benchmark::DoNotOptimize(SectionCriticalDepth(s->xs, s->fullFlow * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_SectionCriticalDepth)->ArgName("shape")->Arg(1)->Arg(5)->Arg(22);

// A basin's storage table of n entries: areas growing from 200 to 2000 m² over 3 m.
CLookupTable StorageTable(int entries)
{
    CLookupTable table;
    for (int i = 0; i < entries; ++i) {
        // Dividing by entries - 1 puts the first entry at 0 and the last at exactly 3 m, so at
        // least two entries are needed. With 8 entries the second lies at 0.429 m with an area of
        // 236.7 m².
        const double d = 3.0 * i / (entries - 1);
        table.AddEntry(d, 200.0 + 1800.0 * d * d / 9.0);
    }
    return table;
}

void BM_StorageVolumeForDepth(benchmark::State& state)
{
    const CLookupTable table = StorageTable(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i) benchmark::DoNotOptimize(table.GetVolumeForDepth(3.0 * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_StorageVolumeForDepth)->ArgName("entries")->Arg(8)->Arg(32);

// The same volumes with every whole segment below the depth summed again on each call.
void BM_StorageVolumeBySegmentsBaseline(benchmark::State& state)
{
    const CLookupTable table = StorageTable(static_cast<int>(state.range(0)));
    const int n = table.GetEntryCount();
    const auto volume = [&table, n](double depth) {
        double total = 0.0;
        int i = 1;
        // Adds whole segments until an entry lies deeper than the depth. With 8 entries and a
        // depth of 0.492 m, the segment up to 0.429 m is added and i stops at 2, leaving 0.064 m
        // for the partial volume in the next segment.
        for (; i < n && depth >= table.GetEntry(i).x; ++i)
            total += ComputeFrustumVolume(table.GetEntry(i - 1).y, table.GetEntry(i).y,
                                          table.GetEntry(i).x - table.GetEntry(i - 1).x);
        if (i >= n) i = n - 1;
        const CLookupTable::Entry& a = table.GetEntry(i - 1);
        const CLookupTable::Entry& b = table.GetEntry(i);
        return total + ComputeSquareFrustumVolume(a.y, b.y, b.x - a.x, depth - a.x);
    };
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i) benchmark::DoNotOptimize(volume(3.0 * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_StorageVolumeBySegmentsBaseline)->ArgName("entries")->Arg(8)->Arg(32);

// The inverse of the depth-to-volume read. The top volume comes from the same table, so each swept
// volume lies inside it; equal volume steps bunch the resulting depths towards the wide upper end.
void BM_StorageDepthForVolume(benchmark::State& state)
{
    const CLookupTable table = StorageTable(static_cast<int>(state.range(0)));
    const double top = table.GetVolumeForDepth(3.0);
    for (auto _ : state)
        for (int i = 0; i < kSweep; ++i) benchmark::DoNotOptimize(table.GetDepthForVolume(top * (i + 0.5) / kSweep));
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_StorageDepthForVolume)->ArgName("entries")->Arg(8)->Arg(32);

} // namespace
