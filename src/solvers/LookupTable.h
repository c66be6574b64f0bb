#pragma once
// The table of (x, y) pairs that the dynamic-wave engine uses for pump curves, storage tables and
// outlet ratings, and that pits use for their pond tables: an interpolated lookup, a step lookup,
// and the storage integrals that give volume for depth and depth for volume from a table of
// (depth, area).
//
// The entries keep the order in which they were added; nothing sorts them. They are held in one flat
// array with the storage volume below each entry, summed once as the entry is added, so that a
// lookup inside a time step neither allocates nor adds the same segments again. When the x values
// never fall from one entry to the next (every table the engine builds) the lookups search by
// bisection; otherwise they walk the entries in order, as the results of such a table depend on it.

#include <cstdint>
#include <string>
#include <vector>

class CLookupTable {
public:
    // What the table holds: 0 storage areas by level, 4 to 7 the curves of pump types 0 to 3, 8 stored
    // volumes by level.
    enum : std::int32_t { kStorageAreas = 0, kPumpCurveType0 = 4, kStorageVolumes = 8 };

    struct Entry {
        double x = 0.0;
        double y = 0.0;
        // Storage volume of the whole segments from the first entry up to this one (storage tables of
        // depth and area; meaningless, and unused, for other tables).
        double volumeBelow = 0.0;
    };

    std::int64_t m_Id = 0;
    std::int32_t m_TypeCode = 0;
    float m_Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // kept with the table; no operation reads them

    // Empties the table for new entries: id 0, no entries, no cursor, bounds 0. The type code is kept.
    void Init();
    // Appends an entry. Returns 1, or 0 when memory runs out (the table is then unchanged).
    int AddEntry(double x, double y);
    // Empties the table and releases the memory of its entries.
    void DeleteEntries();
    // The first entry, which also becomes the cursor; 0 (and x = y = 0) for an empty table.
    int GetFirstEntry(double& x, double& y);
    // Moves the cursor on to the next entry; 0 at the end, leaving x and y unchanged.
    int GetNextEntry(double& x, double& y);

    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    const Entry& GetEntry(int index) const { return m_Entries[static_cast<std::size_t>(index)]; }

    // Linear interpolation at x: the first y at or below the first x, the last y beyond the last x.
    // 0 for an empty table.
    double Lookup(double x) const;
    // The y of the first entry whose x exceeds x; the last y when none does. 0 for an empty table.
    double StepLookup(double x) const;

    // Storage integrals over a table of (depth, area), the square root of the area varying linearly
    // with depth within each segment (a frustum). Volume below a depth: 0 at or below the first
    // depth; past the last entry the last segment's frustum is extended.
    double GetVolumeForDepth(double depth) const;
    // The depth that holds a volume: the first depth for volumes below 1e-4; past the last segment its
    // frustum is extended. The exact inverse of GetVolumeForDepth within every segment.
    double GetDepthForVolume(double volume) const;

    // Sets the message when an x value falls more than 0.001 below the one before it (compared in
    // single precision, as the tables' values come from single-precision arrays); equal x pass.
    void CheckIncreasing(std::string& message) const;

private:
    // The index of the segment (ending at that entry, 1 .. n - 1) that holds x: the first entry whose
    // x exceeds x; n when none does.
    int FindSegmentAbove(double x) const;
    double PartialVolume(int segment, double height) const;
    double DepthInSegment(int segment, double volume) const;

    std::vector<Entry> m_Entries;
    int m_Cursor = -1;        // index of the entry the walk stands on; -1 when none
    bool m_XRising = true;    // no x falls below the one before it
    bool m_VolumeRising = true; // no segment adds a negative volume
};
