#pragma once
// The work arrays of one runoff computation: zero-filled floats or doubles, owned by the computation,
// with the program's fallback allocator behind an allocation that fails.

#include <memory>

std::unique_ptr<float[]> AllocateRunoffArray(int count);
std::unique_ptr<double[]> AllocateRunoffDoubles(int count);
