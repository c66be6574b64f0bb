#pragma once
// Per-step result series that hold one value at every step (a route that never overflows, a level
// that never moves) take no memory of their own: every storm and element holding such a series of
// the same length and value points at one read-only array. A shared array is never written (a write
// faults at once) and is released only through DeleteSeries, which frees a series of its own with
// delete[] and lets go of a shared one (freed with its last holder).
//
// A stored storm's series that does change is kept packed (CompactSeries): each value as how far its
// bits move on from the step before's move, in as few bytes as that takes, and a stretch of steady
// moves (a value that holds, a steady rise) as one count, so that every value reads back with exactly
// its bits. The list entry is then a handle, not an array: it is read only through
// StoredSeries (which unpacks it into a buffer of its own), made an array again by ExpandSeries or
// ExpandEntry, and released by DeleteSeries. A handle points at memory that cannot be read, so a
// reader that indexes it as an array faults at once instead of reading wrong values.

#include "platform/SafePtrList.h"

#include <utility>
#include <vector>

// The series of count values itself when its values differ; when all count values are the same, the
// shared array of that length and value, after series was freed. Null stays null.
float* ShareIfConstant(float* series, int count);

// Frees a series made with new[], or lets go of a shared one. Null does nothing.
void DeleteSeries(float* series);

// DeleteSeries on every entry, then empties the list.
void DeleteSeriesList(CSafePtrList<float>& list);

// Puts series at entry k of the list (k >= 0): the list grows with empty entries up to k, and a
// series already at entry k is let go first (DeleteSeries).
void PlaceSeriesEntry(CSafePtrList<float>& list, int k, float* series);

// Moves every entry of source into target, the first to entry k, the next to entry k + 1 and so on
// (PlaceSeriesEntry); source is left empty. Into a list of k entries it appends them.
void PlaceSeriesEntries(CSafePtrList<float>& target, int k, CSafePtrList<float>& source);

// The series of count values packed into a handle, after series was freed; a shared or packed
// series, null, or a series that cannot be packed (no handle left, no memory) stays as it is.
float* CompactSeries(float* series, int count);

// True when entry is the handle of a packed series.
bool IsCompactSeries(const float* entry);

// The number of values of a packed series; 0 for anything else.
int CompactSeriesLength(const float* entry);

// A list entry made an array the caller may write again: a packed series is unpacked into a new
// array (the handle is let go); anything else is returned as it is.
float* ExpandSeries(float* entry);

// The entry of list at pos made an array again in its place (ExpandSeries); returns it (null when pos
// is null or the entry is null).
float* ExpandEntry(CSafePtrList<float>& list, POSITION pos);

// The values of a list entry for reading: the array itself, or a packed series unpacked into this
// object's own buffer (valid while the object lives). Null stays null.
class StoredSeries {
public:
    StoredSeries() = default;
    explicit StoredSeries(const float* entry);
    StoredSeries(const StoredSeries&) = delete;
    StoredSeries& operator=(const StoredSeries&) = delete;
    // A move keeps the unpacked buffer, so the values stay where they were.
    StoredSeries(StoredSeries&& other) noexcept : m_Unpacked(std::move(other.m_Unpacked)), m_Values(other.m_Values)
    {
        other.m_Values = nullptr;
    }
    StoredSeries& operator=(StoredSeries&& other) noexcept
    {
        m_Unpacked = std::move(other.m_Unpacked);
        m_Values = other.m_Values;
        other.m_Values = nullptr;
        return *this;
    }
    const float* Values() const { return m_Values; }
    explicit operator bool() const { return m_Values != nullptr; }

private:
    std::vector<float> m_Unpacked;
    const float* m_Values = nullptr;
};

// True when series is a shared array.
bool IsSharedSeries(const float* series);

// The number of shared arrays held now (for tests and benchmarks).
int SharedSeriesCount();

// The number of packed series held now and the bytes they take (for tests and benchmarks).
int CompactSeriesCount();
long long CompactSeriesBytes();
