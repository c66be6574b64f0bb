// Speed and memory of the network container with a network of 20,000 elements: building it,
// writing its network section and reading the section back (with the re-attachment by name).
// Every benchmark reports the process's peak resident memory in kilobytes.

#include "NetworkGenerator.h"

#include "model/Shapelist.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <vector>

namespace {

// Times GenerateNetwork, WriteNetworkSection and ReadNetworkSection on a shapelist, first
// separately and then chained. The byte vector of the section is all that passes from the written
// list to the read one, so the source can be emptied before reading starts. Each filled list is
// emptied with DeleteAll before it goes out of scope or is filled again. That clean-up counts in
// the build and round-trip times, but is kept out of the write and read times.
constexpr int kElements = 20000;

// The peak is a high-water mark of the whole process and never falls, so a benchmark run after a
// larger one reports at least the larger one's figure.
double PeakMemoryKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);   // kilobytes on Linux
}

void ReportElementsAndMemory(benchmark::State& state)
{
    // An item is one element per iteration, even in the round trip, where each element is built,
    // written and read.
    state.SetItemsProcessed(state.iterations() * kElements);
    state.counters["peak_rss_kb"] = PeakMemoryKilobytes();
}

void BM_NetworkBuild(benchmark::State& state)
{
    for (auto _ : state) {
        shapelist list;
        GenerateNetwork(list, kElements);
        benchmark::DoNotOptimize(list.m_Head);
        list.DeleteAll(nullptr);
    }
    ReportElementsAndMemory(state);
}
BENCHMARK(BM_NetworkBuild)->Unit(benchmark::kMillisecond);

void BM_NetworkWrite(benchmark::State& state)
{
    shapelist list;
    GenerateNetwork(list, kElements);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> section = WriteNetworkSection(list);
        bytes = section.size();
        benchmark::DoNotOptimize(section.data());
    }
    list.DeleteAll(nullptr);
    // The same unchanged list is written in each pass, so the last section's size times the
    // iterations gives the total.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    ReportElementsAndMemory(state);
}
BENCHMARK(BM_NetworkWrite)->Unit(benchmark::kMillisecond);

void BM_NetworkRead(benchmark::State& state)
{
    shapelist source;
    GenerateNetwork(source, kElements);
    const std::vector<std::uint8_t> section = WriteNetworkSection(source);
    source.DeleteAll(nullptr);
    for (auto _ : state) {
        shapelist list;
        ReadNetworkSection(list, section, "benchmark network");
        benchmark::DoNotOptimize(list.m_Head);
        // Only the reading is timed; the clock must run again before the next pass begins.
        state.PauseTiming();
        list.DeleteAll(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * section.size()));
    ReportElementsAndMemory(state);
}
BENCHMARK(BM_NetworkRead)->Unit(benchmark::kMillisecond);

// The whole road: build, write, read back.
void BM_NetworkRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        shapelist list;
        GenerateNetwork(list, kElements);
        const std::vector<std::uint8_t> section = WriteNetworkSection(list);
        // The same list is the target of the read, so it is emptied first to keep the built
        // elements from mixing with those read back.
        list.DeleteAll(nullptr);
        ReadNetworkSection(list, section, "benchmark network");
        benchmark::DoNotOptimize(list.m_Head);
        list.DeleteAll(nullptr);
    }
    ReportElementsAndMemory(state);
}
BENCHMARK(BM_NetworkRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
