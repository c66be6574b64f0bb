#pragma once
// The drainage pit (kind 8): a node that collects surface runoff through an inlet grate and passes
// it into its outlet pipe. Its inlet is a size of a family of the pit data base (g_PitFamilyList,
// referred to by position, never by pointer, so the data base may be replaced), or, while the old
// pit data format is in force (g_PitDataFormat 0), the coefficients of two closed-form inlet
// relations.
//
// Pit kinds: 0 a simple sag pit with unlimited inlet capacity ("Illudas"), 1 a sag pit (the inlet
// sits in a depression where water ponds), 2 an on-grade pit (the flow it does not capture
// bypasses to the next pit along its overflow route).
//
// In the analysis the pit limits what it captures by its inlet capacity: a sag pit by the depth of
// its pond, an on-grade pit by its approach flow, either reduced by blockage and stopped by a
// bolted-down lid. In a design run the pit's inlet size grows until it captures its flow.
//
// The bolted-down lid is the node's m_OnlyPipesIn flag, which plain nodes use for their own run
// flag and pits keep as their lid; BoltDownLid() names it.

#include "model/Node.h"

#include <string>
#include <vector>

class CPipe;
class CPitSize;
class CQudmChart;
class CStorm;

class CPit : public Node {
    DECLARE_SERIAL(CPit)

public:
    enum : int { kIlludas = 0, kSag = 1, kOnGrade = 2 };
    enum : int { kPitNew = 0, kPitExisting = 1 };
    // Ways of finding the loss coefficient of part-full flow.
    enum : int { kNominalLoss = 0, kQudmMethod = 1, kSameKu = 2, kMultiplyKu = 3 };

    // The default constructor (network reader, working copies, paste, imports): the node part,
    // the pit defaults, label offsets (6, 6). Advances g_PitNameCounter; the name is empty.
    CPit();
    // A pit that a computation makes for itself (a basin's pit/sump outlet): as the default
    // constructor, but advances no counter.
    struct Temporary {};
    explicit CPit(Temporary);
    // The drawing constructor (and the drawing imports): the node's drawing part, the pit defaults,
    // the kind, the name "Pit%d" of g_PitNameCounter as the defaults left it, label offset
    // x = -(width of "?????")/2 - 12 in dc (6 without dc), y = 6.
    CPit(CDC* dc, CPoint point, int pitKind);
    ~CPit() override;

    // ----- Overrides, in slot order.

    // The node record, then the pit record at the format of the file (g_FileVersion).
    void Serialize(CArchive& ar) override;
    // A working copy: a default pit filled by CopyStructureData; a sag pit's copy gets a fresh
    // per-storm stored-volume array of g_RunStormCount entries.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // A sag pit's per-storm stored volumes start afresh, and the storms' verdicts are forgotten.
    void BeginWorkingCopies(int count) override;
    void ForgetWorkingCopyResults() override;
    // The node part of copy k, then its stored volume, peaks and flags.
    void MergeWorkingCopyResults(int copyIndex) override;
    // The hover text: title "<name> (sag|on-grade|Illudas)", the inlet, levels, peaks.
    bool GetInfoText(std::string& text, std::string& title) override;
    // Edit Data: the sheet "Drainage Pit" (current pit data format) or the dialog "Drainage Pit"
    // (old format). True when the pit changed; its undo step is then recorded before the change.
    bool EditData(CPluvixView* view) override;
    // Sets the data-complete flag and the inlet-data flag.
    void ValidateData() override;
    // One basic-model step: the surface flow that arrives (flow), the piped inflow (extraFlow). The
    // pit captures up to its inlet capacity, stores or bypasses the rest, and hands the captured
    // plus the piped flow to its outlet link. Nothing in the full unsteady model. flow is left as
    // it came.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // Run values: the node part, the factor value, the surface level, stored volume 0, the freeboard
    // limit level, and for a sag pit its safe pond depths brought into range. Keeps the storm for its
    // computation step.
    void PrepareForRun(CStorm* storm) override;
    // The basic model's level at step k (dt minutes) from the outlet pipe's upstream level and its
    // entry loss; unless flag is set (or the lid is bolted down), held at the surface, plus the pond
    // depth of a sag pit, with what the outlet then cannot take added to the stored volume. Writes the
    // level series and the peak level. 0, with the message, for a pit without an outlet link or
    // device.
    int ComputeWaterLevel(int step, double timeStep, int flag) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    // The ponding depth (m) for a stored volume; a negative volume stands for the pit's own.
    float GetPondingDepth(float volume, int runStormIndex, int step) override;
    // The own fall across the pit (mm) when its own-fall flag is set, else g_MinFallAcrossPits.
    float GetOwnValueOrDefault() override;

    // ----- Operation the pit adds.

    // After the node copy, the pit's structure data from another pit (not its safe pond depths,
    // loss method, nominal loss, factor text, new/existing choice, alignment, width or chart text).
    virtual void CopyStructureData(const CPit* other);

    // ----- Inlet capacity

    // Copies the inlet relation coefficients of the pit's data-base size into the pit: VCAP1 to
    // VCAP3 for a sag pit, CAP1 to CAP4 for an on-grade pit. Nothing for an Illudas pit or a pit
    // without a family, or whose family or size is not in the data base.
    void LoadCapacityCoefficients();
    // The inlet capacity (m³/s) at x: for a sag pit the ponded depth (m) read in its size's sag
    // table, or in the old pit data format the ponded volume (m³) of the relation
    // VCAP1 + VCAP2 x^VCAP3; the approach flow (m³/s) of an on-grade pit. size null: the pit's own
    // size.
    float ComputeInletCapacity(float x, const CPitSize* size = nullptr) const;
    // The capacity used at a time step: for a sag pit x is a stored volume (m³), read as the depth
    // it ponds to (the volume itself for the old relation).
    float ComputeStepInletCapacity(float x, const CPitSize* size = nullptr) const;
    // One step of an on-grade pit with an outgoing overflow route: approach flow, capture and the
    // bypass onto the first outgoing route. Nothing while the pit is full to its surface.
    void SplitApproachFlow(int step, float timeStep);
    // An on-grade pit whose size's on-grade table ends with a captured flow equal to its approach
    // flow.
    bool HasInfiniteInletCapacity() const;
    // The plan area (m²) of a sag pit's inlet estimated from its capacity at 0.1 m; -1 unless the
    // pit is a sag pit in the current pit data format.
    float EstimateSagPitArea() const;

    // ----- Design runs

    // At the start of the design storms: a new pit takes the size of its family whose table ends
    // with the smallest value; its first outgoing route's design peak flow becomes 0. 1 when done,
    // 0 for an existing pit (or a pit without a family of sizes).
    int SelectSmallestSize();
    // At each design step: grows the inlet to capture its flow plus the carried bypass. carried is
    // the bypass in and out; allowedRouteFlow the flow the pit's overflow route may carry. 1 when
    // the pit copes, 0 when it is left too small (the too-small flag then set) or cannot be sized.
    int SizeInletForStep(float& carried, int step, float timeStep, float allowedRouteFlow);

    // ----- Imported rows

    // Checks a "PIT / NODE DETAILS" row before a pit is made or updated from it (the old "Version 1"
    // layout's check while the old pit data format is in force). report becomes the row's name and
    // type and each value found wrong as "\t?? value ??", ending with "\r\n"; an incomplete row
    // makes it "<name> Data is incomplete\r\n". False when the row is refused.
    static bool ValidateImportRow(const ImportRow& row, std::string& report);
    static bool ValidateOldImportRow(const ImportRow& row, std::string& report);

    // ----- Pond

    // The volume (m³) of the pond above a sag pit below the level z.
    float PondVolumeAtLevel(float z) const;
    // The ponding depth (m) of a stored volume (negative: the pit's own): 0 unless the pit is a sag
    // pit with a full depth of at least 0.001 m. Outside the full unsteady model the volume is
    // limited to the full ponded volume; in it a pond table gives the depth.
    float PondingDepthFor(float volume) const;

    // ----- Pressure-change coefficients

    // Chooses the pressure-change chart for the pit from its pipes and the peak flows of the last run
    // (the worst-case storm entry), stores it as the pit's selected chart and may fill in an unstated
    // inflow alignment. Out: surface inflow qg, main inflow pipe flow qu, lateral flow qlat and
    // outflow qo (m³/s, scaled to the outlet pipe's peak), outlet diameter, main pipe diameter (per
    // outlet barrel) and combined lateral diameter (m), and the junction loss kHol of the Hare-Orme
    // method. The chart number, or -1 when no chart applies (no outlet pipe, no flow, a second outlet
    // pipe or a rectangular outlet).
    int SelectQudmChart(float& qg, float& qu, float& qlat, float& qo, float& outletDiameter, float& du, float& dl,
                        float& kHol);
    // One pit's step of the command that revises Ku from the charts: a pit whose Ku is locked is
    // skipped; otherwise the chart is selected and read with the pit's peak level and outlet head, the
    // ratios read go to the chart text, and a reading above -98 becomes Ku.
    struct ChartReading {
        int chart = -1;                // the chart selected; -1 none (or Ku locked)
        float ku = -999.0f;            // the reading; -999 when the chart was not read
        float secondCoefficient = 0.0f;
        bool applied = false;          // Ku took the reading
    };
    ChartReading ReviseKuFromChart();
    // Sets Ku by the Mills equation from the peak flows and levels of the last run.
    void ComputeKuByMillsEquation();
    // The part-full pressure-change coefficient of the pit's incoming links (QUDM Table 5.21.7).
    float EstimateLossCoefficient() const;
    // The Rational Method's surface inflow: the outlet pipe's first peak less the node's flow
    // adjustment and less the first peaks of the incoming pipes (whose sum goes to pipePeaks); not
    // below 0.
    float ComputeSurfaceInflowFromPeaks(float& pipePeaks) const;
    // The largest flow (m³/s) the outlet pipe takes with the pit full to its surface (a sag pit: to
    // the top of its pond): barrels × area × sqrt(2 g head / Ku); 99999 with a bolted-down lid.
    float MaxOutletFlowAtSurface(const CPipe* outlet) const;

    // ----- The unsteady model

    // The pit's records: after the node's own surface node, the pit node, the inlet link with its
    // structure (sag or on-grade inlet table), and for a sag pit the storage of its pond. Nothing
    // beyond the node's part when the node wrote no record. Throws std::invalid_argument when the
    // run's step series of a sag pit cannot be made.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // After every element is in the model: the full unsteady model's inlet structure learns the
    // engine links of the incoming overflow routes (the links that are not pipes or flow-control
    // devices, weirs of the parabolic type excepted).
    void RegisterOverflowLinks(UnsteadyNetworkData& data);

    // ----- Exchange rows and records

    // The "Version 1" row of the old pit data layout.
    void FormatDataRow(std::string& text) override;
    // The "Version 15" row (the "Version 1" row while the old pit data format is in force).
    void FormatDataRowWithId(std::string& text) override;
    // The "Version 8" results row; checkLayout: the check-HGL level and no constraint column.
    void FormatResultsRow(std::string& text, int checkLayout) override;
    void WriteXml(std::string& text) override;
    void WriteMifRecord(std::FILE* mif, std::FILE* mid) override;
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;

    // The flow (m³/s) the outlet system passes with the water level in the pit; a level of 0 or
    // below stands for the surface level, raised by the ponding depth of the stored volume. 99999
    // with a bolted-down lid, with a fixed drop as the loss, or when the level is below the outlet's
    // centre; 0 when the outlet pipe has no size. Refreshes the surface level from its text.
    float ComputeOutletCapacity(float level);
    // The sheet "Drainage Pit"; it opens again on the pond page while a sag pit's pond data are
    // unsound after OK.
    bool EditWithPropertySheet(CPluvixView* view);

    // ----- Helpers

    // The pit's data-base size in the current format; null when it has none.
    const CPitSize* GetPitSize() const;
    int& BoltDownLid() { return m_OnlyPipesIn; }
    int BoltDownLid() const { return m_OnlyPipesIn; }
    // Full ponded volume of a sag pit (the fourth inlet coefficient), m³.
    float FullPondVolume() const { return m_Coefficients[3]; }

    // ----- Fields (run values are working values of an analysis).

    // Identity and inlet
    int m_PitKind = kOnGrade;
    int m_FamilyIndex = -1;               // position in g_PitFamilyList, -1 none
    int m_SizeIndex = -1;                 // position in the family, -1 none
    int m_OldPitTypeIndex = 0;            // position in g_OldPitTypeList (old format)
    // On-grade: CAP1 to CAP4; sag: VCAP1 to VCAP3 and the full ponded volume (m³); -9999 none.
    float m_Coefficients[4] = {-9999.0f, -9999.0f, -9999.0f, -9999.0f};
    float m_BlockingFactor = 0.0f;        // 0 unblocked .. 1 fully blocked
    int m_UsesDefaultBlocking = 1;        // the factor is the project default of the pit's kind

    // Surface and pond
    float m_FullDepth = -0.001f;          // m, the largest ponded depth above a sag pit
    float m_MinorSafeDepth = 99999.0f;    // m; 99999 = not given
    float m_MajorSafeDepth = 99999.0f;
    int m_HasPondTable = 0;               // the pond is given as elevation against surface area

    // Loss coefficients
    float m_Ku = 1.5f;
    int m_PartFullMethod = kMultiplyKu;
    float m_NominalLoss = 0.0f;           // mm
    float m_FactorValue = 1.0f;           // run
    const CQudmChart* m_SelectedChart = nullptr; // run

    // Inflow
    int m_BaseFlowOn = 0;
    int m_UserInflowOn = 0;

    // Run results and working values (the run's steps read these and the fields above together:
    // they are kept apart from the texts and arrays below).
    float m_StoredVolume = 0.0f;          // m³ held above or beside the pit in the current step
    float m_CapturedFlow = 0.0f;          // of the last step
    float m_FreeboardLimitLevel = 0.0f;   // surface - g_MinPitFreeboard; 999999 with a lid
    float m_MinInletCapacity = 0.0f;
    float m_PeakStoredVolume = 0.0f;
    float m_PeakSurfaceInflow = 0.0f;     // used by the pit-loss estimates
    float m_RunValue = 0.0f;              // stored, no other use
    int m_WaterLost = 0;
    int m_CapacityLimited = 0;
    int m_DesignTooSmall = 0;
    int m_InletDataGiven = 0;
    const CStorm* m_RunStorm = nullptr;   // the storm being run (not owned)

    // The pond table
    std::vector<float> m_PondElevations;  // m
    std::vector<float> m_PondAreas;       // m²

    // Loss coefficient texts and choices
    std::string m_FactorText = "1";
    int m_InflowAlignment = -1;           // -1 not stated, 0 aligned, 1 misaligned
    std::string m_PitWidthText;           // mm
    int m_KuLocked = 0;
    std::string m_ChartText;

    // Design
    int m_PitIs = kPitNew;
    int m_OwnFall = 0;
    std::string m_OwnFallText;            // mm
    // 1 when the pit's inlet was given as a size of a pit family (every new pit, and a pit imported
    // while the data base holds pit families); 0 for a pit imported in the old pit format. Stored.
    int m_ImportedWithFamilies = 1;

    // Per-storm results
    std::vector<float> m_PeakPondingDepth;   // per run storm + the worst case
    std::vector<float> m_StormStoredVolume;  // sag pits: per run storm
    // After a run with working copies: entry k holds storm k's copy's capacity-limited and
    // surface-overflow verdicts; cleared with the copies.
    struct StormVerdicts {
        int capacityLimited = 0;
        int surfaceOverflow = 0;
    };
    std::vector<StormVerdicts> m_StormVerdicts;
    // Sag pits: per run storm the step series of stored volume of the unsteady run; an empty
    // series stands for a storm without one.
    std::vector<std::vector<float>> m_StepSeries;
    std::vector<int> m_OverflowLinkIndices;  // of the unsteady model

private:
    void SetDefaults();
    void ReadPitPart(CArchive& ar);
    void WritePitPart(CArchive& ar);
    // The storm's computation step (minutes); 5 without a storm.
    float RunStepMinutes() const;
    // The level at the pit at step k from its outlet pipe: drowned, free and full, or part full.
    // Stores the pipe's run levels of the step.
    float LevelFromOutletPipe(CPipe& pipe, int k);
    // The surface flow that reaches the pit at the step. inDesign: incoming routes count as routed
    // outflow also while the step index is below their lag.
    float ComputeApproachFlow(int step, float timeStep, bool inDesign) const;
    // The first outgoing overflow route (kind 5), or null.
    CConveyance* FirstOutgoingRoute() const;
    // The value at which a size's capacity table ends (sag: last capacity; on-grade: last captured
    // flow); false for an empty table.
    bool TableEndValue(const CPitSize& size, float& value) const;
};

