#pragma once
// The detention basin (kind 9): a node that stores water. It holds a storage table of levels
// against surface areas or volumes (g_BasinStorageByArea says which, for every basin of the
// project), a low-level outlet discharging into the basin's outgoing link (an orifice, a circular or
// rectangular culvert, a pit or sump from the pit data base, or none), an optional high-early-
// discharge weir, optional infiltration through a permeable floor and walls, and an initial water
// level. Spill over the top leaves by the basin's outgoing overflow routes.
//
// The culvert derives from the basin and shares its outlet-conduit fields and its record.
//
// Reading a basin's record, copying it or validating it never changes anything else about it: no
// result is reset and the surface level is not rewritten by these operations.

#include "model/Node.h"

#include <string>
#include <vector>

class CPipe;
class CPit;
class ImportRow;

// The perimeter table of an infiltrating basin against its storage table: empty when they agree,
// else the message that names the problem (BasinEditing.cpp).
class CDetentionBasin;
std::string CheckBasinPerimeterTable(const CDetentionBasin& basin);

class CDetentionBasin : public Node {
    DECLARE_SERIAL(CDetentionBasin)

public:
    // Outlet types.
    enum : int {
        kOutletOrifice = 0,
        kOutletCircularCulvert = 1,
        kOutletRectangularCulvert = 2,
        kOutletNone = 3,
        kOutletPitOrSump = 4,
    };

    // The default constructor (network reader, working copies, paste, undo, imports): the node part
    // and the basin's defaults; advances g_BasinNameCounter and leaves the name empty.
    CDetentionBasin();
    // The drawing constructor: the drawn node part, the defaults, then the name "Basin%d" with
    // g_BasinNameCounter as the defaults left it.
    CDetentionBasin(CDC* dc, CPoint point);
    ~CDetentionBasin() override;

    // ----- Overrides.

    // The node record, then the basin's own part (see the .cpp for the layout by format).
    void Serialize(CArchive& ar) override;
    // A working copy: a basin filled from this one, with count per-storm final volumes.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The basin's own per-storm final volumes get g_RunStormCount entries.
    void BeginWorkingCopies(int count) override;
    // The node's merge, then the final volume of storm copyIndex, the peaks (maxima kept), the
    // volume and the initial storage.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Complete unless the outlet's data, the high-early-discharge weir or the storage table is
    // missing (see the .cpp).
    void ValidateData() override;
    // The spreadsheet data row of the basin and its further storage rows.
    void FormatDataRowWithId(std::string& text) override;
    // Run preparation of a storm (BasinRouting.cpp).
    void PrepareForRun(CStorm* storm) override;
    // Takes the node's inflow of the step and carries the outlet link's flow forward.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // The basin's engine records: junction, storage and curve, the high-early-discharge weir and
    // orifice, the pit/sump outlet.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The basic model's level-pool step; with flag set the outlet link's flow of the step is used
    // as given. Always 1.
    int ComputeWaterLevel(int step, double timeStep, int flag) override;
    // The basin's line of the node results table (empty for a culvert).
    void FormatResultsRow(std::string& text, int flag) override;
    // The sheet "Detention Basin" (BasinEditing.cpp); true when the basin changed.
    bool EditData(CPluvixView* view) override;

    // ----- The operation the basin adds, in slot order.

    // Copies the node data and every data field of the basin (not the run values); tables are
    // copied into arrays of the target's own. The culvert extends it with its own table.
    virtual void CopyStructureData(const CDetentionBasin* source);

    // ----- Other operations.

    // Checks one imported row of a basin table; report is set to the row's line. True when usable.
    static bool ValidateImportRow(const ImportRow& row, std::string& report);
    // The surface-level text becomes the last storage level ("%.3f"); nothing without a table.
    void SetSurfaceLevelFromTable();
    // The surface-level text the top of the storage table gives ("%.3f"); empty without a table.
    std::string TableSurfaceLevelText() const;

    // ----- Storage, outlets, spill and infiltration (BasinStorage.cpp). None of these changes the
    // basin's data; outlet ratings write only run-time series of the outlet link.

    // The stored volume (m³) at a level. includeExtraArea 1 adds the extra outlet area to the
    // layers below the outlet pipe's soffit (the basic model); 0 the table alone.
    double VolumeAtLevel(double level, int includeExtraArea) const;
    // The level for a stored volume (the inverse of VolumeAtLevel; the extra outlet area counts in
    // the basic model only).
    double LevelAtVolume(double volume) const;
    // The stored volume becomes the volume at the node's highest level of the last run (table
    // alone); nothing when that level is not set. Called for old files whose tables held volumes.
    void RecomputeStoredVolume();

    // The outflow through the low-level outlet at a level. tailwater: the outlet's tailwater level
    // (in) and the settled one (out); -999 means a free outlet. timeStep in minutes.
    float OutletFlow(float level, float& tailwater, int step, float timeStep);
    float OrificeFlow(float level, float tailwater) const;
    float CircularOutletFlow(float level, float& tailwater, int step, int tailwaterGiven);
    float RectangularOutletFlow(float level, int step);
    float PitSumpOutletFlow(float level);
    // The inlet-control capacity of the outlet (0 below 1 mm of head).
    float OutletInletControlFlow(float level) const;
    // The flow of a culvert's barrels (kind 7), also used for a basin's high-early-discharge check:
    // RateCircularCulvertBarrels (CulvertBarrelRating.h), with a message when its pass limit is met.
    float CulvertBarrelFlow(float level, int step) const;
    // The head loss through the outlet for a flow.
    float OutletHeadLoss(float flow);
    // The spill over every outgoing overflow route and flow-control link; stores each route's flow
    // at the step.
    float SpillFlow(float level, int step);
    // Frees and, when the floor or walls are permeable, rebuilds the infiltration rating.
    void BuildInfiltrationRating();
    // Infiltration (m³/s) at a level from the rating; 0 without one.
    float InfiltrationAtLevel(float level) const;
    // Infiltration per step for a level series; near the floor limited to the step's inflow
    // (inflow: the total inflow per step, null for none).
    void ComputeInfiltrationHydrograph(std::vector<float>& out, const float* levels, int count,
                                       const float* inflow) const;
    // The outgoing link when it is a pipe, else null.
    CPipe* GetOutletPipe() const;
    // The inlet capacity of the pit/sump outlet's pit size at a depth above the basin floor, rated
    // by a temporary sag pit; 0 when the family or size does not resolve.
    float PitSumpInletCapacity(float depth) const;
    // The outlet invert that run preparation sets, computed without changing the basin: the
    // outgoing link's upstream invert (an orifice: at least the orifice's invert), or the first
    // storage level without an outgoing link.
    float GetDerivedOutletInvert() const;

    // ----- Routing (BasinRouting.cpp).

    // The mass balance of one step (timeStep in minutes); data null in the basic model. Returns
    // the volume and sets the level of the step.
    double UpdateStorageForStep(int step, double timeStep, const UnsteadyNetworkData* data);
    // Running maxima of inflow and total outflow.
    void UpdatePeakValues(int step);
    // Infiltration records of the unsteady model (when the floor or walls are permeable).
    void AddInfiltrationToUnsteadyModel(UnsteadyNetworkData& data, int& nodeCounter, int& outfallCounter,
                                        int& linkCounter, int& structureCounter);

    int GetStorageRowCount() const { return static_cast<int>(m_StorageLevels.size()); }
    int GetInfiltrationRowCount() const { return static_cast<int>(m_InfiltrationLevels.size()); }
    int GetInfiltrationRatingCount() const { return static_cast<int>(m_InfiltrationRatingLevels.size()); }

    // ----- Fields, in declared order. Levels and lengths in m, volumes in m³, flows in m³/s.
    int m_HedWeirLinkIndex = -1;            // run time: unsteady-model link of the HED weir
    int m_HedOrificeLinkIndex = -1;         // run time: unsteady-model link of the HED return orifice
    int m_GrateLevelMode = 0;               // pit/sump outlet: 0 grate at the basin floor, 1 at m_GrateLevel
    std::string m_GrateLevel;
    int m_InitialLevelMode = 0;             // 0 set by the program, 1 given below
    std::string m_MinorInitialLevel;
    std::string m_MajorInitialLevel;
    float m_ExtraOutletArea = 0.0f;         // run time: plan area added below the outlet pipe's soffit
    std::vector<float> m_InfiltrationLevels;     // perimeter table; the first level is the floor
    std::vector<float> m_InfiltrationPerimeters; // wetted perimeter at each level, m
    int m_FloorPermeable = 0;
    int m_WallsPermeable = 0;
    float m_HydraulicConductivity = 0.0f;   // m/s
    std::vector<float> m_InfiltrationRatingFlows;  // run time
    std::vector<float> m_InfiltrationRatingLevels; // run time
    int m_HedStorageNodeIndex = -1;         // run time: separate storage node of a HED basin
    int m_PitFamilyIndex = -1;              // pit/sump outlet: position in g_PitFamilyList
    int m_PitSizeIndex = -1;                // pit/sump outlet: position in the family's sizes
    double m_PeakInflow = -1.0;             // run results
    double m_PeakOutflow = -1.0;
    double m_PeakVolume = -1.0;
    int m_HighEarlyDischarge = 0;
    float m_HedCrestLevel = -1.0f;
    float m_HedCrestLength = -1.0f;
    float m_EntryLoss = 0.5f;               // Kentry + Kbends of the outlet conduit
    std::vector<float> m_StorageLevels;     // strictly increasing
    std::vector<float> m_StorageValues;     // surface areas (m²) or volumes (m³)
    float m_InitialStorage = 0.0f;          // m³ at the start of a run
    float m_OutletSize = -1.0f;             // circular: diameter in mm; rectangular: width in m
    float m_OutletLength = -1.0f;           // below 1.1: the conduit is taken from the outgoing pipe
    float m_OutletHeight = -1.0f;           // rectangular outlet
    int m_ConduitCount = 1;
    int m_OutletType = kOutletCircularCulvert;
    float m_OutletRoughnessK = -1.0f;       // Colebrook-White k, mm
    float m_OutletManningN = -1.0f;
    float m_OutletChezyC = -1.0f;           // coefficient of the third friction formula
    float m_OutletInvert = -1.0f;
    float m_OutletSlope = -1.0f;            // %
    double m_Volume = -1.0;                 // run time: stored volume now
    double m_StepStartVolume = -1.0;        // run time: stored volume at the start of the step
    float m_PreviousInflow = -1.0f;         // run time
    float m_Inflow = -1.0f;                 // run time
    int m_OrificeByDiameter = 1;            // 0: the older orifice, a short conduit of the outlet size
    std::string m_OrificeDiameter;          // mm
    std::string m_OrificeCentreLevel;
    int m_OrificeCentreNotGiven = 0;
    std::string m_WeirCoefficient = "1.7";  // road overtopping of a culvert
    int m_PitNodeIndex = -1;                // run time: engine records of a pit/sump outlet
    int m_PitLinkIndex = -1;
    int m_PitStructureIndex = -1;
    int m_StorageIndex = -1;                // run time: engine storage record
    int m_OneCulvertPass = 0;               // run time: rate the outlet as a culvert (one pass, no cap)

protected:
    // The basin's part of the record, after the node record (a culvert's record holds it too).
    void ReadBasinPart(CArchive& ar);
    void WriteBasinPart(CArchive& ar);

private:
    void ApplyBasinDefaults();
    // The circular outlet's rating before its last step (BasinStorage.cpp).
    float RateCircularOutlet(float level, float& tailwater, int step, int tailwaterGiven);
    // The circular outlet's last step (BasinOutletPit.cpp): when the outlet pipe ends at an on-grade
    // pit whose surface lies above the tailwater and whose outlet capacity at the tailwater, less
    // the pit's own inflow, is below the flow, the tailwater is raised by bisection (to 0.001 m,
    // at most up to the basin level and the pit's surface) until the flow matches that spare
    // capacity. Returns the flow; tailwater receives the last trial level.
    float LimitByDownstreamOnGradePit(float level, float& tailwater, int step, float flow);
    // What a pit receives of its own at the step: its base flow and its sub-catchment's flow.
    static float PitOwnInflow(const CPit& pit, int step);
    void ReadResults(CArchive& ar, double version);
    void WriteResults(CArchive& ar);
};
