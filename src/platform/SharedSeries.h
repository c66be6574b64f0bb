#pragma once
// Per-step result series that hold one value at every step (a route that never overflows, a level
// that never moves) take no memory of their own: every storm and element holding such a series of
// the same length and value points at one read-only array. A shared array is never written (a write
// faults at once) and is released only through DeleteSeries, which frees a series of its own with
// delete[] and lets go of a shared one (freed with its last holder).

#include "platform/SafePtrList.h"

// The series of count values itself when its values differ; when all count values are the same, the
// shared array of that length and value, after series was freed. Null stays null.
float* ShareIfConstant(float* series, int count);

// Frees a series made with new[], or lets go of a shared one. Null does nothing.
void DeleteSeries(float* series);

// DeleteSeries on every entry, then empties the list.
void DeleteSeriesList(CSafePtrList<float>& list);

// True when series is a shared array.
bool IsSharedSeries(const float* series);

// The number of shared arrays held now (for tests and benchmarks).
int SharedSeriesCount();
