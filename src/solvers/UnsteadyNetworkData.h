#pragma once
// The plain records on which the dynamic-wave engine of the lite and full unsteady models works.
//
// The engine never reads the elements of the plan. Before a storm is routed, its run object counts
// what the elements will write, makes the record arrays once, and lets every node and then every link
// write its records through cadshape::AddToHydraulicModel. A writer puts its records at the current
// value of each counter it uses and then raises that counter by one per record; the element keeps the
// indices of what it wrote in its model indices, through which the run object reads results back.
//
// Units: writers store SI values (m, m², m³, m³/s). Two kinds of values are stored in engine units
// already: the cross-section values of conduit links (ft, ft², ft^(8/3)), written by
// CConveyance::SetModelSection, and the bottom width of a trapezoidal weir device (ft). The engine
// converts every other level, depth, length, area, volume and flow once, in place, to ft, ft², ft³
// and cfs. Fields marked "engine" are written by the engine only. Floating-point fields are single
// precision unless said otherwise.
//
// Writers reach the records through the checked accessors (NodeAt, LinkAt, ...): an index outside the
// records made for the storm throws std::out_of_range instead of writing past an array, so a count
// that disagrees with what an element writes ends the storm's model build with an error.

#include "solvers/LookupTable.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class cadshape;
class CCrossSection;

struct UnsteadyNodeRecord;
struct UnsteadyLinkRecord;
struct UnsteadyConduitRecord;
struct UnsteadyStructureRecord;
struct UnsteadyTransectRecord;
struct UnsteadyOutfallRecord;
struct UnsteadyStorageRecord;
struct UnsteadyCurveRecord;
struct UnsteadyOrificeRecord;
struct UnsteadyPumpRecord;
struct UnsteadyOutletRecord;

// The length of the name fields of the records, terminator included.
inline constexpr std::size_t kUnsteadyNameLength = 42;

// Copies a name into a record's name field: at most kUnsteadyNameLength - 1 bytes and a terminator.
void CopyUnsteadyName(char (&field)[kUnsteadyNameLength], std::string_view name);

// Node types of UnsteadyNodeRecord::m_NodeType.
enum : std::int32_t { kUnsteadyJunction = 0, kUnsteadyOutfall = 1, kUnsteadyStorage = 2 };

// Link types of UnsteadyLinkRecord::m_LinkType.
enum : std::int32_t {
    kUnsteadyConduitLink = 0,
    kUnsteadyPumpLink = 1,
    kUnsteadyOrificeLink = 2,
    kUnsteadyStructureLink = 3,
    kUnsteadyOutletLink = 4,
};

struct UnsteadyNodeRecord {
    // Null for every node but the extra storage node of a basin with a high-early-discharge
    // arrangement, which points at the basin (for that basin's mass balance).
    cadshape* m_Owner = nullptr;
    char m_Name[kUnsteadyNameLength] = {};
    // 1 once an on-grade inlet without a bypass link lost approach flow; only a reset clears it.
    std::int32_t m_BypassOverflow = 0;
    float m_LateralInflow = 0.0f;       // cfs, written by the run object before every engine step
    std::int32_t m_NodeType = kUnsteadyJunction;
    std::int32_t m_SubIndex = 0;        // index of the outfall (type 1) or storage (type 2) record
    float m_InvertLevel = 0.0f;         // SI -> ft
    float m_InitialDepth = 0.0f;        // SI -> ft; writers put 0, the run object sets it
    float m_FullDepth = 0.0f;           // SI -> ft; 9999 m unlimited, basins 999 m
    float m_SurchargeDepth = 0.0f;      // SI -> ft
    float m_PondedArea = 0.0f;          // m² -> ft²; above 0.001 ft² replaces a junction's own area
    float m_CrownLevel = 0.0f;          // engine
    float m_Inflow = 0.0f;              // engine
    float m_Outflow = 0.0f;             // engine
    float m_OldVolume = 0.0f;           // engine
    float m_StepStartVolume = 0.0f;     // engine
    float m_Volume = 0.0f;              // engine
    float m_FullVolume = 0.0f;          // engine
    float m_Overflow = 0.0f;            // engine
    float m_OldDepth = 0.0f;            // engine
    float m_Depth = 0.0f;               // engine
    float m_NewLateralFlow = 0.0f;      // engine
    float m_OldNetInflow = 0.0f;        // engine
    float m_LastOverflow = 0.0f;        // engine
    UnsteadyOutfallRecord* m_OutfallLink = nullptr; // engine
    UnsteadyStorageRecord* m_StorageLink = nullptr; // engine
};

// The cross-section embedded in every link record.
struct UnsteadyCrossSection {
    // 0 none, 1 circular, 2 filled circular, 3 closed rectangular, 4 open rectangular, 5 trapezoidal,
    // 6 triangular, 7 parabolic, 11 basket-handle (maximum-flow area only), 22 irregular (transect).
    std::int32_t m_Shape = 0;
    std::int32_t m_TransectIndex = 0;   // shape 22
    UnsteadyTransectRecord* m_Transect = nullptr;
    UnsteadyConduitRecord* m_Conduit = nullptr;  // engine
    UnsteadyLinkRecord* m_OwnerLink = nullptr;   // engine
    // ft for conduits; structures and orifices write depth, width and area in m (9999 m for
    // structures without a section), pumps 0.
    float m_FullDepth = 0.0f;
    float m_MaxWidth = 0.0f;
    float m_FullArea = 0.0f;
    float m_FullRadius = 0.0f;
    float m_FullSectionFactor = 0.0f;   // area × R^(2/3) when full
    float m_MaxSectionFactor = 0.0f;
    float m_ShapeParameters[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double m_Target = 0.0;              // scratch of the root searches
    double m_Argument = 0.0;            // scratch of the root searches
};

struct UnsteadyLinkRecord {
    // Nonzero for a conduit that is the barrel of an outlet pipe under inlet control; the first word
    // that writers set.
    std::int32_t m_InletControl = 0;
    char m_Name[kUnsteadyNameLength] = {};
    // The element the record was made for, when the record is one of its pieces (a reach, a bridge's
    // link).
    char m_ParentName[kUnsteadyNameLength] = {};
    std::int32_t m_LinkType = kUnsteadyConduitLink;
    std::int32_t m_SubIndex = 0;        // index of the conduit, pump, orifice, structure or outlet record
    std::int32_t m_UpstreamNode = -1;
    std::int32_t m_DownstreamNode = -1;
    float m_UpstreamOffset = 0.0f;      // SI -> ft, height of the link invert above the node invert
    float m_DownstreamOffset = 0.0f;    // SI -> ft
    UnsteadyCrossSection m_Section;
    float m_InitialFlow = 0.0f;         // cfs
    float m_EntryLoss = 0.0f;
    float m_ExitLoss = 0.0f;
    float m_AverageLoss = 0.0f;
    std::int32_t m_FlapGate = 0;        // 1 blocks flow from the downstream to the upstream node
    float m_OldFlow = 0.0f;             // engine, all barrels
    float m_NewFlow = 0.0f;             // engine, all barrels
    float m_NewDepth = 0.0f;            // engine
    float m_NewVolume = 0.0f;           // engine
    float m_FullFlow = 0.0f;            // engine
    float m_Setting = 1.0f;             // opening fraction; 0 carries no flow
    float m_Froude = 0.0f;              // engine
    // engine: 0 dry, 1 upstream end dry, 2 downstream end dry, 3 subcritical, 4 supercritical,
    // 5 critical at the upstream end, 6 critical at the downstream end
    std::int32_t m_FlowClass = 0;
    std::int32_t m_BypassLink = -1;     // on-grade inlet structure: the link taking the bypass flow
    std::uint8_t m_Closed = 0;          // engine
    const CCrossSection* m_SourceSection = nullptr; // irregular sections: the section of the transect
    UnsteadyConduitRecord* m_ConduitRecord = nullptr;     // engine
    UnsteadyStructureRecord* m_StructureRecord = nullptr; // engine
    UnsteadyPumpRecord* m_PumpRecord = nullptr;           // engine
    UnsteadyOrificeRecord* m_OrificeRecord = nullptr;     // engine
    UnsteadyOutletRecord* m_OutletRecord = nullptr;       // engine
    UnsteadyCurveRecord* m_Curve = nullptr;               // engine
    UnsteadyNodeRecord* m_Nodes = nullptr;                // engine
    UnsteadyLinkRecord* m_Links = nullptr;                // engine
};

struct UnsteadyConduitRecord {
    // SI -> ft. The largest of the length, 1 m and 10 × the fall; length / N for each of N reaches.
    float m_Length = 0.0f;
    float m_Roughness = 0.0f;           // Manning's n
    std::int32_t m_Barrels = 1;         // identical barrels side by side; imports accept up to 400
    float m_ModifiedLength = 0.0f;      // SI -> ft; 1e-4 or less is replaced by the length
    float m_RoughnessFactor = 0.0f;     // engine
    float m_Slope = 0.0f;               // engine, also written per reach
    float m_Beta = 0.0f;                // engine
    float m_MaxFlow = 0.0f;             // engine
    float m_Area = 0.0f;                // engine
    float m_DownstreamHead = 0.0f;      // engine
    float m_FlowPerBarrel = 0.0f;       // engine
    std::uint8_t m_HasLosses = 0;       // engine
};

struct UnsteadyOutfallRecord {
    // 0 free (smaller of critical and normal depth), 1 normal depth, 2 fixed level.
    std::int32_t m_OutfallType = 0;
    std::uint8_t m_FlapGate = 0;
    float m_FixedLevel = 0.0f;          // SI -> ft
};

struct UnsteadyStorageRecord {
    // Functional storage: area = constant + coefficient × depth^exponent, depth in m, area in m².
    float m_ConstantArea = 0.0f;
    float m_AreaCoefficient = 0.0f;
    float m_AreaExponent = 0.0f;
    std::int32_t m_CurveIndex = -1;     // -1: functional storage
    UnsteadyCurveRecord* m_Curve = nullptr; // engine
    UnsteadyNodeRecord* m_Node = nullptr;   // engine
};

struct UnsteadyCurveRecord {
    CLookupTable m_Table;               // its type code says what the curve is
    const float* m_X = nullptr;         // owned by the writing element
    const float* m_Y = nullptr;         // owned by the writing element
    std::int32_t m_PointCount = 0;
};

struct UnsteadyOrificeRecord {
    std::int32_t m_OrificeType = 0;     // 0 side orifice, else bottom orifice
    // 1: orifice equation with a weir transition and flow relaxation; else the combined law.
    std::int32_t m_FlowLaw = 0;
    float m_DischargeCoefficient = 0.0f;
    float m_WeirTransitionCoefficient = 0.0f; // engine
};

struct UnsteadyPumpRecord {
    std::int32_t m_PumpType = 0;        // engine: the curve's type code - 4
    std::int32_t m_CurveIndex = 0;
    float m_MaxFlow = 0.0f;             // the writer stores the table's last flow in m³/s
};

// No element writes an outlet; the engine reads the coefficient, the curve index and the depth limit.
struct UnsteadyOutletRecord {
    float m_Coefficient = 0.0f;
    float m_SecondValue = 0.0f;
    float m_ThirdValue = 0.5f;
    std::int32_t m_CurveIndex = -1;
    float m_DepthLimit = 0.0f;
};

// One tabulated irregular section.
struct UnsteadyTransectRecord {
    static constexpr int kTableSize = 26;
    static constexpr int kMaxPoints = 1500;

    float m_FullDepth = 0.0f;
    float m_FullArea = 0.0f;
    float m_FullRadius = 0.0f;
    float m_MaxWidth = 0.0f;
    float m_MainChannelN = 0.0f;        // becomes the conduit's roughness
    // A/Af, R/Rf and W/Wm at depths i × Yf / 25, i = 0 … 25.
    double m_AreaTable[kTableSize] = {};
    double m_RadiusTable[kTableSize] = {};
    double m_WidthTable[kTableSize] = {};
    std::int32_t m_TableSize = kTableSize;
    std::int32_t m_PointCount = 0;
    float m_StationOffsets[kMaxPoints] = {}; // ft
    float m_StationLevels[kMaxPoints] = {};  // ft
    float m_LeftN = 0.0f;
    float m_RightN = 0.0f;
    float m_MainN = 0.0f;
    float m_LeftBankStation = 0.0f;     // ft
    float m_RightBankStation = 0.0f;    // ft
};

struct UnsteadyStructureRecord {
    char m_Name[kUnsteadyNameLength] = {};
    // 0 transverse weir, 1 side-flow weir, 2 V-notch weir, 3 trapezoidal weir, 4 circular and 5 box
    // barrel entrance, 6 head table, 7 sag inlet, 8 on-grade inlet, 9 bypass route, 10 pipe entrance
    // from a pit, 11 orifice entrance of a basin outlet pipe, 12 bridge, 13 inlet by two dimensions,
    // 14 second head table, 16 hydro-brake, 17 circular orifice.
    std::int32_t m_StructureKind = 0;
    float m_CrestHeight = 0.0f;         // m above the upstream node invert; kind 16: the outlet level
    float m_WeirCoefficient = 0.0f;     // m^0.5/s
    float m_SecondWeirCoefficient = 0.0f;
    float m_EndContractions = 0.0f;
    float m_DischargeCoefficient = 0.0f;
    float m_ThresholdDepth = 0.03048f;  // m
    float m_WeirLength = 0.0f;          // m
    float m_SideSlope = 0.0f;
    float m_BarrelLength = 0.0f;        // m
    float m_Diameter = 0.0f;            // m
    float m_Height = 0.0f;              // m
    float m_Width = 0.0f;               // m
    std::int32_t m_Barrels = 1;
    std::int32_t m_TableCount = 0;
    const float* m_TableFlows = nullptr;       // m³/s (kind 16: L/s)
    const float* m_TableHeads = nullptr;       // m
    const float* m_SecondTableHeads = nullptr; // m
    std::int32_t m_SagTableCount = 0;
    const float* m_ApproachFlows = nullptr;    // m³/s
    const float* m_CapturedFlows = nullptr;    // m³/s
    const float* m_SagDepths = nullptr;        // m
    const float* m_SagCapacities = nullptr;    // m³/s
    float m_BlockingFactor = 0.0f;             // 0 to 1
    std::int32_t* m_LinkedLinks = nullptr;     // kind 8: last-reach links whose flow joins the approach
    std::int32_t m_LinkedLinkCount = 0;
    float m_ReverseFlowArea = 0.0f;            // m²
    float m_ReverseFlowDepth = 0.3048f;        // m
    float m_CapacityCap = -1.0f;               // m³/s; -1 none
    std::int32_t m_LinkIndex = -1;             // kinds 10, 11: first link of the pipe
    float m_BridgeResistance = 0.0f;           // s²/m⁵
    float m_DesignLevel = 0.0f;                // m
    float m_InletDimensionA = 0.0f;            // m
    float m_InletDimensionB = 0.0f;            // m
    // Two working fields of the engine: cleared for weirs with a discharge coefficient of their own,
    // the first 200.0 for other kinds but 6. No flow law reads them.
    float m_WorkingFields[2] = {0.0f, 0.0f};         // engine
    UnsteadyLinkRecord* m_OwnerLink = nullptr;       // engine
    UnsteadyLinkRecord* m_Links = nullptr;           // engine
    UnsteadyConduitRecord* m_Conduits = nullptr;     // engine
    UnsteadyNodeRecord* m_Nodes = nullptr;           // engine
};

// The next free position of each record array while the elements add themselves to the model:
// a writer puts its records at the current values and advances each counter once per record.
struct UnsteadyModelCounters {
    int nodes = 0;
    int outfalls = 0;
    int links = 0;
    int conduits = 0;
    int structures = 0;
    int storages = 0;
    int transects = 0;
    int curves = 0;
    int orifices = 0;
    int pumps = 0;
    int outlets = 0;
    // Junction nodes: counted by the model build only (they are node records too); no writer
    // advances it.
    int junctions = 0;
};

struct UnsteadyNetworkData {
    // One entry per curve record: the element whose AddToHydraulicModel made that curve.
    std::vector<cadshape*> m_CurveOwners;
    // 1 once the run object found the counts right; the engine applies its entrance-depth iteration
    // while it is 1.
    std::int32_t m_ModelSwitch = 0;
    double m_TimeStep = 0.0;            // s

    // The counts, in their stored order.
    std::int32_t m_LinkCount = 0;
    std::int32_t m_NodeCount = 0;
    std::int32_t m_ConduitCount = 0;
    std::int32_t m_OutfallCount = 0;
    std::int32_t m_JunctionCount = 0;   // counted, never compared; junctions are node records
    std::int32_t m_TransectCount = 0;
    std::int32_t m_StructureCount = 0;
    std::int32_t m_StorageCount = 0;
    std::int32_t m_CurveCount = 0;
    std::int32_t m_OrificeCount = 0;
    std::int32_t m_PumpCount = 0;
    std::int32_t m_OutletCount = 0;

    // The record arrays, in their stored order.
    std::vector<UnsteadyNodeRecord> m_Nodes;
    std::vector<UnsteadyLinkRecord> m_Links;
    std::vector<UnsteadyStructureRecord> m_Structures;
    std::vector<UnsteadyConduitRecord> m_Conduits;
    std::vector<UnsteadyTransectRecord> m_Transects;
    std::vector<UnsteadyOutfallRecord> m_Outfalls;
    std::vector<UnsteadyStorageRecord> m_Storages;
    std::vector<UnsteadyCurveRecord> m_Curves;
    std::vector<UnsteadyOrificeRecord> m_Orifices;
    std::vector<UnsteadyPumpRecord> m_Pumps;
    std::vector<UnsteadyOutletRecord> m_Outlets;

    // Makes every record array for the counts (an array of a count of 0 stays empty) and the
    // curve-owner table; every record in its default state.
    void Allocate();
    // Frees every record array and the curve-owner table; the counts keep their values.
    void FreeRecords();

    // Checked access for the writers: the record at the index, or std::out_of_range when the index
    // lies outside the records made.
    UnsteadyNodeRecord& NodeAt(int index) { return At(m_Nodes, index, "node"); }
    UnsteadyLinkRecord& LinkAt(int index) { return At(m_Links, index, "link"); }
    UnsteadyStructureRecord& StructureAt(int index) { return At(m_Structures, index, "structure"); }
    UnsteadyConduitRecord& ConduitAt(int index) { return At(m_Conduits, index, "conduit"); }
    UnsteadyTransectRecord& TransectAt(int index) { return At(m_Transects, index, "transect"); }
    UnsteadyOutfallRecord& OutfallAt(int index) { return At(m_Outfalls, index, "outfall"); }
    UnsteadyStorageRecord& StorageAt(int index) { return At(m_Storages, index, "storage"); }
    UnsteadyCurveRecord& CurveAt(int index) { return At(m_Curves, index, "curve"); }
    UnsteadyOrificeRecord& OrificeAt(int index) { return At(m_Orifices, index, "orifice"); }
    UnsteadyPumpRecord& PumpAt(int index) { return At(m_Pumps, index, "pump"); }
    UnsteadyOutletRecord& OutletAt(int index) { return At(m_Outlets, index, "outlet"); }

    // The link at linkIndex made a structure link named after its element, from one node to
    // another, rated by the structure record at structureIndex, with no section of its own (an
    // unlimited full depth). Its other fields keep their values (fully open, no flap gate).
    UnsteadyLinkRecord& SetUpStructureLink(int linkIndex, int structureIndex, std::string_view name,
                                           int upstreamNode, int downstreamNode);

private:
    template <class T>
    static T& At(std::vector<T>& records, int index, const char* what)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= records.size())
            ThrowOutside(what, index, records.size());
        return records[static_cast<std::size_t>(index)];
    }
    [[noreturn]] static void ThrowOutside(const char* what, int index, std::size_t size);
};

// Puts every record of the data in its state before the writers (the outfalls' type by the
// procedures version: 1, normal depth, above 2018.07, else 0, free).
void ResetUnsteadyNetworkData(UnsteadyNetworkData& data);
