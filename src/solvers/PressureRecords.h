#pragma once
// The plain records through which the basic model's hydraulic step hands one pressure network to the
// pressure-network solver (SolvePressureNetwork), and the numbering that ties them to the elements.
//
// The step fills the seven record lists of solvers/Globals.h for every solution attempt, the solver
// counts and loads them, and the analysis empties them right after each solver call, whatever its
// result. Nothing else reads or writes them.
//
// Numbering: every node that takes part gets a pressure number n = 1, 2, 3 ... and every record id is
// n plus a fixed offset that tells the record's role (the constants below). The roles stay apart only
// while n is below kPressureNumberLimit; the solver refuses records whose node ids belong to no role of
// such a number (kPressureErrorNumberLimit), so colliding ids never join two nodes into one.
//
// Units as the step writes them: levels, heads, elevations and lengths in m, diameters in mm, demands
// in L/s (negative for an inflow), roughness as Colebrook-White k in mm (Darcy-Weisbach) or Manning n
// (Chezy-Manning).

#include <cstddef>
#include <cstdint>
#include <vector>

// Id offsets of the record roles; a record id is the element's pressure number plus one of these.
//                                                   as node id                 as link id
inline constexpr std::int32_t kPressureNodeOffset = 0;              // the node's junction      its outlet pipe, first barrel
inline constexpr std::int32_t kPressureSurfaceOffset = 50000;       // surface or storage head  connection to that head
inline constexpr std::int32_t kPressureOvertoppingOffset = 60000;   // basin overtopping head   connection to that head
inline constexpr std::int32_t kPressureTwinEntryOffset = 76000;     // behind the twin's entry  the twin's entry valve
inline constexpr std::int32_t kPressurePitInnerOffset = 95000;      // inside a pit             entry-loss and return pipes
inline constexpr std::int32_t kPressurePitValveOffset = 120000;     // -                        valve inside a pit
inline constexpr std::int32_t kPressureOutletHeadOffset = 150000;   // head at the outlet's end -
inline constexpr std::int32_t kPressureOutletEndOffset = 200000;    // junction at outlet's end end valve into the downstream node
inline constexpr std::int32_t kPressureTwinEndOffset = 280000;      // junction at twin's end   end valve of the twin pipe
inline constexpr std::int32_t kPressureBarrelIdStart = 300000;      // -                        further barrels (a counter)
inline constexpr std::int32_t kPressureOutletBypassOffset = 350000; // -                        bypass into the outlet's end
inline constexpr std::int32_t kPressureTwinEntryBypassOffset = 365000; // -                     bypass from the twin's entry
inline constexpr std::int32_t kPressureTwinEndBypassOffset = 370000;   // -                     bypass into the twin's end
inline constexpr std::int32_t kPressureTwinOffset = 400000;         // head at the twin's end   the twin pipe, first barrel
inline constexpr std::int32_t kPressurePitOutletOffset = 700000;    // inside a pit, downstream of its valve

// Pressure numbers run from 1 to kPressureNumberLimit - 1; the narrowest gap between two node roles
// (kPressureSurfaceOffset to kPressureOvertoppingOffset) is this wide.
inline constexpr std::int32_t kPressureNumberLimit = 10000;

// Elevation of the auxiliary junctions at the downstream ends of outlet and twin pipes and behind the
// entry valve of a twin pipe.
inline constexpr float kPressureAuxiliaryElevation = -999.0f;

// A junction node (free head). Elevation in m: 0.0 for the junctions of nodes and pits,
// kPressureAuxiliaryElevation for the auxiliary junctions.
struct PressureJunctionRecord {
    std::int32_t m_NodeId = 0;
    float m_Elevation = 0.0f;
};

// A fixed-head node (reservoir) with its water level in m.
struct PressureFixedHeadRecord {
    std::int32_t m_NodeId = 0;
    float m_Head = 0.0f;
};

// A demand set on a node that is also a junction: L/s taken out of the network there (the step writes
// -1000 x inflow in m3/s, so inflows are negative).
struct PressureNodeDemandRecord {
    std::int32_t m_NodeId = 0;
    float m_Demand = 0.0f;
};

// A pipe, the same in all three pipe lists.
struct PressurePipeRecord {
    std::int32_t m_LinkId = 0;
    std::int32_t m_FromNode = 0;
    std::int32_t m_ToNode = 0;
    float m_Length = 0.0f;    // m; below 1.1 m it is loaded as 0 (friction length 0.1 D)
    float m_Diameter = 0.0f;  // mm; for a rectangular pipe the equivalent diameter of one barrel
    float m_Roughness = 0.0f; // k in mm under Darcy-Weisbach, Manning n under Chezy-Manning
    float m_MinorLoss = 0.0f; // K of K V^2/2g, 0 or more
    std::int32_t m_CheckValve = 0; // non-zero: flow only from the start node to the end node
};

// A one-way control valve that sustains the level m_Setting + (elevation of its start node) at its
// start node. Both ends must be junctions.
struct PressureValveRecord {
    std::int32_t m_LinkId = 0;
    std::int32_t m_FromNode = 0;
    std::int32_t m_ToNode = 0;
    float m_Diameter = 0.0f;  // mm
    float m_Setting = 0.0f;   // m
    float m_MinorLoss = 0.0f; // K
};

static_assert(sizeof(PressureJunctionRecord) == 8 && offsetof(PressureJunctionRecord, m_Elevation) == 4);
static_assert(sizeof(PressureFixedHeadRecord) == 8 && offsetof(PressureFixedHeadRecord, m_Head) == 4);
static_assert(sizeof(PressureNodeDemandRecord) == 8 && offsetof(PressureNodeDemandRecord, m_Demand) == 4);
static_assert(sizeof(PressurePipeRecord) == 32 && offsetof(PressurePipeRecord, m_Length) == 12 &&
              offsetof(PressurePipeRecord, m_MinorLoss) == 24 && offsetof(PressurePipeRecord, m_CheckValve) == 28);
static_assert(sizeof(PressureValveRecord) == 24 && offsetof(PressureValveRecord, m_Diameter) == 12 &&
              offsetof(PressureValveRecord, m_MinorLoss) == 20);

// The records of one kind for one solution attempt, in the order they were added. Emptying the list
// keeps its memory, so that the attempts of a run add records without allocating.
template <class Record>
class PressureRecordList {
public:
    void Add(const Record& record) { m_Records.push_back(record); }
    int GetCount() const { return static_cast<int>(m_Records.size()); }
    bool IsEmpty() const { return m_Records.empty(); }
    void DeleteAllAndClear() { m_Records.clear(); }
    typename std::vector<Record>::const_iterator begin() const { return m_Records.begin(); }
    typename std::vector<Record>::const_iterator end() const { return m_Records.end(); }

private:
    std::vector<Record> m_Records;
};
