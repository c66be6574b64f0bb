#pragma once
// The benchmarks' count of allocations: while g_CountAllocations is set, every operator new adds
// its size and 1 to the totals (the replacement is in UnsteadyEngineBench.cpp).

#include <atomic>

namespace bench_allocations {
extern std::atomic<bool> g_CountAllocations;
extern std::atomic<long long> g_AllocatedBytes;
extern std::atomic<long long> g_AllocationCount;
} // namespace bench_allocations
