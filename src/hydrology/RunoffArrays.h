#pragma once
// The work arrays of one runoff computation: zero-filled floats or doubles, owned by the computation,
// with the program's fallback allocator behind an allocation that fails.

#include <functional>
#include <memory>

class CRunoffCatchment;

std::unique_ptr<float[]> AllocateRunoffArray(int count);
std::unique_ptr<double[]> AllocateRunoffDoubles(int count);

// Runs compute(total, second, count, step) at the storm's computation step, or, when that step is below
// 0.1 minute, at a coarser step on arrays of its own, and spreads the results back onto the caller's
// arrays by linear interpolation.
void ComputeCoarsened(CRunoffCatchment& catchment, float* total, float* second, int n,
                      const std::function<void(float*, float*, int, float)>& compute);
