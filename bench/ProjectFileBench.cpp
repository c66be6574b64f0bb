// Speed and memory of the project file with a project of about 20,000 elements and 100 storms:
// writing it and reading it back (with the after-load steps). Every benchmark reports the process's
// peak resident memory in kilobytes.

#include "ProjectCommands.h"

#include "app/VessaDoc.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

// Nodes of the generated chain: with its pipes and sub-catchments about 20,000 elements.
constexpr int kNodes = 8600;
constexpr int kStorms = 100;

double PeakMemoryKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss); // kilobytes on Linux
}

int CountElements()
{
    int count = 0;
    for (cadshape* e = g_ShapeList ? g_ShapeList->m_Head : nullptr; e; e = e->m_Next) ++count;
    return count;
}

// A generated project with its storms, in a document of its own.
struct BenchProject {
    BenchProject()
    {
        GenerateProject(document, kNodes);
        for (int i = 1; i < kStorms; ++i) g_StormList.AddTail(new CStorm(30.0f + 5.0f * i, 5.0f));
        path = (std::filesystem::temp_directory_path() / "pluvix-bench-project.pvx").string();
    }
    ~BenchProject() { std::filesystem::remove(path); }

    CScriptedServices services;
    ScopedServices use{services.Services()};
    CVessaDoc document;
    std::string path;
};

void Report(benchmark::State& state, int elements)
{
    state.SetItemsProcessed(state.iterations() * elements);
    state.counters["elements"] = elements;
    state.counters["peak_rss_kb"] = PeakMemoryKilobytes();
}

void BM_ProjectWrite(benchmark::State& state)
{
    BenchProject project;
    for (auto _ : state) benchmark::DoNotOptimize(project.document.OnSaveDocument(project.path));
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(project.path)) / 1024.0;
    Report(state, CountElements());
}
BENCHMARK(BM_ProjectWrite)->Unit(benchmark::kMillisecond);

void BM_ProjectRead(benchmark::State& state)
{
    BenchProject project;
    project.document.OnSaveDocument(project.path);
    for (auto _ : state) benchmark::DoNotOptimize(project.document.OnOpenDocument(project.path));
    Report(state, CountElements());
}
BENCHMARK(BM_ProjectRead)->Unit(benchmark::kMillisecond);

} // namespace
