#pragma once
// The table of (x, y) pairs that the dynamic-wave engine uses for pump curves and storage tables:
// the data the curve records of the unsteady model carry. The entries keep the order in which they
// were added; nothing sorts them. The lookups and storage integrals come with the engine.

#include <cstdint>
#include <vector>

class CLookupTable {
public:
    struct Entry {
        double x = 0.0;
        double y = 0.0;
    };

    // What the table holds: 0 storage areas by level, 4 to 7 the curves of pump types 0 to 3, 8 stored
    // volumes by level.
    enum : std::int32_t { kStorageAreas = 0, kPumpCurveType0 = 4, kStorageVolumes = 8 };

    std::int64_t m_Id = 0;
    std::int32_t m_TypeCode = 0;
    float m_Bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Entry> m_Entries;
    // Index of the entry a walk stands on; -1 when none.
    int m_Cursor = -1;
};
