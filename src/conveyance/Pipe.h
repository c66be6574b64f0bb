#pragma once
// The pipe (kind 2): a closed conduit between an upstream and a downstream node, circular (an
// internal diameter in millimetres) or rectangular (a width and a height in metres), laid as one or
// more identical parallel barrels, whose type and size come from the pipe data base. The link base
// supplies the end nodes, length, inverts, status, the pipe's own roughness values, the exit loss
// coefficient and the per-storm results; the pipe adds its section, its survey and service
// crossings, its record in the project file, its copies and the pipe hydraulics: friction,
// full-bore capacity, part-full flow, velocity and critical depth.
//
// The hydraulics read the project's friction formula (g_FrictionFormula: 0 Colebrook-White,
// 1 Manning, 2 the formula with the coefficient C). Every operation that needs a diameter for a
// rectangular pipe first computes its equivalent diameter, which overwrites the diameter, barrel
// area and area ratio factor.

#include "model/Conveyance.h"
#include "platform/Services.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPipeSize;
class CPipeType;
class ImportRow;

class CPipe : public CConveyance {
    DECLARE_SERIAL(CPipe)

public:
    // Pipe status (the link's status field).
    enum : int { kStatusNew = 0, kStatusNewFixed = 1, kStatusExisting = 2, kStatusNewInvertFixed = 3 };
    enum : int { kShapeCircular = 0, kShapeRectangular = 1 };

    // The default constructor (network reader, working copies, imports); advances g_PipeNameCounter.
    CPipe();
    // A pipe that a computation makes for itself: countName false advances no counter.
    explicit CPipe(bool countName);
    // The drawing constructor: clears g_ScaleConfirmed and names the pipe "Pipe%d" from
    // g_PipeNameCounter, which then advances.
    CPipe(CDC* dc, CPoint point);
    ~CPipe() override;

    // ----- Overrides.

    // The link record, then the pipe's own part.
    void Serialize(CArchive& ar) override;
    // A working copy: a pipe filled from this one.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // Barrels × barrel area.
    float GetReachPondedArea() const override;
    // The pipe dialog ("CPipeDlg"): the dialog edits copies; its values (survey data and barrels
    // included) reach the pipe only after OK with a change or a suggestion, as one undo step. The
    // trench quantities are refreshed whatever the outcome. True when the values were taken over.
    bool EditData(CPluvixView* view) override;
    // The link's completeness (connected, with a length), then the pipe's own: a type, both inverts,
    // a size and, where the pipe sets its own roughness, a value for the project's friction formula.
    // The basic data flag keeps the part before the levels (connected, length and type).
    void ValidateData() override;

    // ----- The pipe in the runs and the unsteady models (PipeRun.cpp).

    // Before every run: length and inverts rounded to the millimetre, the full capacity, the
    // entry-loss flag, the roughness of the run, default chainages and the equivalent diameter.
    void PrepareForRun(CStorm* storm) override;
    // The pipe's conduit (with its reaches) in the unsteady model, with the entry structure of its
    // upstream pit or basin where one models the entry.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The closed circular or rectangular section of a conduit link, in feet.
    void SetModelSection(int linkIndex, int conduitIndex, int transectIndex, UnsteadyNetworkData& data) override;
    // After an unsteady run: true (and the pipe marked) when the pipe's flows oscillated.
    bool CheckFlowOscillation() override;
    // Minutes for the full-pipe flow to pass the pipe, at no less than 3 m/s.
    float GetTravelTime() override;
    void ResetRoutingLagForRun() override;
    // True when the pipe's entry is modelled by an entry structure of its own in the unsteady model
    // (from a pit whose loss the pipe's entry takes, or from a basin other than one with a pit or
    // sump outlet, unless a conduit outlet of the newer procedures is modelled by inlet control).
    bool HasEntryStructure() const;

    // ----- Virtual operations the pipe adds, in slot order.

    // The head loss at the pipe's entry from its upstream structure for the flow of the whole pipe;
    // runsFull is set when the entry runs full; depth is the depth at the entry or 0. A pipe without
    // an upstream node, or whose upstream node is a plain node, has no entry loss.
    virtual float ComputeInletHeadLoss(float flow, int& runsFull, float depth);
    // Copies the link data and the pipe's data (not its service crossings) from another pipe.
    virtual void CopyPipeData(const CPipe* source);

    // ----- Hydraulics. Flows in m³/s for all barrels, levels and depths in m.

    // Rectangular pipes: the diameter of the equivalent circle, with its barrel area and the area
    // ratio factor. Circular pipes: nothing.
    void ComputeEquivalentDiameter();
    // The length over which friction acts: for a new pipe at least ten times its fall.
    double GetFrictionLength() const;
    // Friction head loss over the pipe for the flow.
    float ComputeFrictionLoss(float flow);
    // Friction loss over the full length as a multiple of the velocity head.
    float ComputeFrictionLossCoefficient(float flow);
    // Full-bore capacity at the slope without losses; a slope of -98 or less means the slope from
    // the top of the pipe's fall (GetInvertSlopeTop) to the downstream invert.
    float ComputeFullCapacity(float slope);
    // Full-pipe capacity at the slope with the fall shared between friction and the entry loss.
    // roughnessK > 0 uses Colebrook-White with that k whatever the project's formula.
    float ComputeCapacityWithLosses(float slope, float roughnessK);
    // The Colebrook-White k (mm) equivalent to the current formula.
    float GetEquivalentRoughnessK();
    // The roughness handed to the pressure-network solver: the equivalent k under Colebrook-White,
    // else the pipe's Manning n.
    float GetRoughnessForFormula();
    // The Manning n that gives the pipe's Colebrook-White full-bore velocity, at the slope from the
    // top of the pipe's fall (at least 1 %).
    float GetEquivalentManningN();
    // The upper end of the fall that the full-bore capacity works with: the upstream invert, or,
    // below a detention basin, the higher of it and the basin's lowest storage level.
    double GetInvertSlopeTop() const;
    // Flow / (barrels × full area of a barrel).
    float ComputeFullBoreVelocity(float flow);
    // Part-full (normal) depth of the flow; stores the full capacity at the invert slope.
    float ComputeNormalDepth(float flow);
    // Flow at a part-full depth (circular pipes: from the stored full capacity).
    float ComputeFlowAtDepth(float depth);
    // Mean part-full velocity of the flow.
    float ComputeVelocityForFlow(float flow);
    // Flow / (barrels × flow area at the depth).
    float ComputeVelocityAtDepth(float flow, float depth);
    // Base level + critical depth of the flow per barrel, at most the pipe's height.
    float ComputeCriticalLevel(float flow, float baseLevel);
    // Soffit levels at the two ends (the wall is not included).
    float GetUpstreamObvert() const;
    float GetDownstreamObvert() const;
    // Peak velocity of a storm's results; -1 for the worst case.
    float GetPeakVelocity(int stormIndex);
    // Plan area (m²) of the water surface held in the pipe below the soffit of its lower end.
    float EstimateStoredVolume() const;

    // ----- Water levels and entry losses. Levels in m, flows in m³/s for all barrels.

    // The upstream water level for a tailwater level and a flow: the friction line of a drowned
    // outlet, the backwater profile of subcritical flow, or the normal depth of supercritical flow.
    float ComputeUpstreamHgl(float tailwater, float flow);
    // Raises the level to the inlet-control headwater of the flow when the upstream node is a
    // headwall; nothing for other upstream nodes.
    void ApplyInletControl(float& level, float flow);
    // Raises the depth (m) at the entry to the control depth of the flow for the loss coefficient.
    void RaiseToControlDepth(float& depth, float flow, float lossCoefficient);
    // The basic model's upstream water level at the step from the downstream node's level and the
    // pipe's flow; stores the upstream depth and the run levels of the step.
    float ComputeUpstreamLevel(int step, float timeStep) override;
    // The flow that the end nodes' levels at the step drive through the full pipe; 9999.0 when the
    // upstream level is below the upstream soffit (the full-pipe relation does not apply).
    float ComputeFlowFromLevels(int step, float timeStep, int flag) override;
    // The flow through the pipe for an upstream and a downstream level.
    float ComputeDischargeForLevels(float upstreamLevel, float downstreamLevel);
    // True when the pipe runs full at its upstream end at the step.
    bool IsUpstreamEndSurcharged(int step);
    // Height of the barrel: H for a box, the diameter in m for a circular pipe.
    float GetSoffitHeight() const;

    // The roughness the hydraulics use: the pipe's own values when own roughness is set, else its
    // type's (0 each when the pipe has no type in the data base).
    struct Roughness {
        float k = 0.0f;   // Colebrook-White, mm
        float n = 0.0f;   // Manning
        float c = 0.0f;   // the third formula's coefficient
    };
    Roughness GetRoughness() const;
    // The pipe's type in g_PipeTypeList; null when the pipe has none or its index is outside the list.
    CPipeType* GetPipeType() const;

    // ----- Survey data, chainages, cover and trench quantities. Survey points are visited from the
    // upstream end to the downstream end: in stored order when chainage increases downstream
    // (g_ChainageDownstream), in reverse order otherwise. A node's surface level is its text; a node
    // without one has none.

    // Default end chainages (0 and the length, by the chainage direction, when both are unset) and
    // the survey and service arrays in ascending order of chainage.
    void OrderSurveyDataByChainage();
    // The chainage of a plan point on the drawn pipe; false when the point is not on the pipe.
    bool ComputeChainageAtPoint(double x, double y, float& chainage) const;
    // The plan point of a chainage between the end nodes' positions; false (the point is still
    // computed) when the chainage is not on the pipe.
    bool GetPointAtChainage(float chainage, double& x, double& y) const;
    // Keeps a survey of 50 or more points to its ends, its local peaks and troughs and the points
    // that control the grade lines of slope 0.005 to 0.1 from the upstream node's surface level.
    void ThinSurveyPoints();
    // One survey text of the oldest project files: a chainage and a level separated by a blank (the
    // first 100 characters count).
    static void ParseOldSurveyText(const std::string& text, float& chainage, float& level);
    // The cover text: where the cover over the pipe is smallest; empty when an end node has no
    // surface level.
    void DescribeMinimumCover();
    // "%.2f" cover at the upstream end when the upstream node is a pit (with a surface level), else
    // empty.
    std::string FormatUpstreamCover() const;
    // The same at the downstream end for a pit or a detention basin downstream.
    std::string FormatDownstreamCover() const;
    // The smallest cover over the survey points and the end nodes with a surface level, with its
    // chainage and ground level; 999999 (the outputs untouched) when nothing is known.
    float FindMinimumCover(float& chainage, float& groundLevel) const;
    // The highest ground level along the pipe (end nodes, a basin's top storage level, survey points);
    // -99999 when there is none.
    float GetHighestSurfaceLevel() const;
    // Trench width in mm for the pipe's barrels of a size of the type.
    float ComputeTrenchWidth(const CPipeType& type, const CPipeSize& size) const;
    // Excavation volume, length of trench deeper than 1.2 m and its average depth for a size of a type
    // laid between the inverts; 1 when computed, 0 otherwise (the results then stay 0).
    int ComputeTrenchQuantities(int typeIndex, int sizeIndex, float upstreamInvert, float downstreamInvert);
    int ComputeTrenchQuantitiesForOwnSize();
    // The cover report row; empty for an incomplete pipe, one without a size or without a known cover.
    void FormatCoverReportRow(std::string& text) const;
    // The services report row; empty without services.
    void FormatServicesReportRow(std::string& text) const;

    // ----- Exchange records and texts (MapInfo, shapefile, XML, spreadsheet rows, plan label, hover
    // text, DXF) and the checks of imported pipe rows. Map coordinates come from the project's map
    // transform; "with results" means the model holds results of a run.

    // One two-point line and its attribute row.
    void WriteMifRecord(std::FILE* mif, std::FILE* mid) override;
    // One point and row per survey point, or per service crossing at the crossing's own chainage.
    void WriteSurveyMifRecords(std::FILE* mif, std::FILE* mid);
    void WriteServicesMifRecords(std::FILE* mif, std::FILE* mid);
    // One line shape appended and its attributes in record recordIndex (-1: the new last record).
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;
    // One point shape appended per survey point or service crossing, each with a new attribute row.
    void WriteSurveyShapefileRecords(SHPHandle shapes, DBFHandle attributes);
    void WriteServicesShapefileRecords(SHPHandle shapes, DBFHandle attributes);
    // Appends the pipe's XML elements, then one element group per survey point and service crossing.
    void WriteXml(std::string& text);
    // The data row of the pipe details section; the flag is taken for the link rows' interface and
    // changes nothing for a pipe, whose row always starts with its name and end nodes.
    void FormatDataRow(std::string& row) override;
    void FormatDataRow(std::string& row, int flag);
    // The results row for a level at the upstream end and a flow (m³/s); detailed for the hydraulic
    // grade line check. Empty for incomplete data.
    using CConveyance::FormatResultsRow;
    void FormatResultsRow(std::string& row, float upstreamLevel, float flow, int detailed);
    // The plan label (by g_PipeLabelMode) and the hover text (always given: true).
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    bool GetInfoText(std::string& text, std::string& title) override;
    // One DXF LINE; an empty layer name becomes "PIPES" and the pipe's size.
    void WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer) override;
    // Checks an imported pipe row (cell 0 name, 1 and 2 end nodes, 3 length, 4 and 5 inverts, 8 size,
    // 10 roughness, 11 status, 12 barrels) against its pipe type (null: not in the data base);
    // skipLevels passes over the inverts and the size. The report tells what was refused.
    static bool ValidateImportRow(const ImportRow& row, std::string& report, const CPipeType* type, bool skipLevels);
    // Checks the service crossings of an imported row (triples of chainage, underside level and
    // height from cell 1 on, at most 40) and takes them as the pipe's services; none when refused.
    bool ValidateServicesImportRow(const ImportRow& row, std::string& report);
    // ----- Design. The design reads the end nodes' design level limits (Node::m_OutletLevel) and
    // lowers the downstream one; the minimum slope of the size being tried is kept in
    // m_DesignMinSlope, so the project's g_MinPipeSlope is never changed by a design. Levels in m;
    // "tops" are the outside tops of the pipe (obvert plus wall).

    // Sizes a new circular pipe and sets its inverts; verifies an existing or fixed one. 1 when the
    // pipe is designed or accepted, 0 when the design run must stop.
    int Design();
    // The size search from the current state for the run's peak flow: slope, downstream water level
    // and upstream top in and out; downstreamControlled is set when the pipe keeps its size by taking
    // the fall of the next size. 1 when a size carries the flow.
    int FindSizeForFlow(float& slope, float& downstreamLevel, float& upstreamTop, int& downstreamControlled);
    // Takes the next smaller size when it still carries the flow below the upstream limit and keeps a
    // slope above its minimum; the downstream top is lowered with it. 1 when taken; otherwise nothing
    // changes.
    int TryNextSmallerSize(float& slope, float& downstreamTop);
    // Lowers the upstream invert towards the minimum slope, no lower than the upstream design limit
    // less the entry loss allows.
    void ApplyGrade(float& slope, float& upstreamTop);
    // The lowest downstream invert of the pipes entering the upstream node, less a pit's drop (m);
    // with g_AlignSoffits the lowest outside top of those pipes in lowestTop. 999999 when none.
    float GetLowestIncomingDownstreamLevel(float& lowestTop) const;
    // The top line kept below the survey points by the type's minimum cover, then clear of services.
    void LowerForCover(float& upstreamTop, float& downstreamTop, float& slope);
    // The top line kept g_MinServiceClearance below every service crossing it would meet.
    void LowerForServices(float& upstreamTop, float& downstreamTop, float& slope);
    // The whole pipe kept clear of the service crossings, re-sizing until the size and grade settle.
    void AdjustForServices(float& upstreamTop, float& downstreamTop, float& slope);
    // The second design stage: one size smaller when the water levels upstream stay below the pits'
    // freeboard. orderedNodes is the run's node list from the top down (g_OrderedNodes). 1 when
    // reduced.
    int TryReduceSize(CSafePtrList<Node>& orderedNodes);

    int GetSurveyPointCount() const { return static_cast<int>(m_SurveyChainages.size()); }
    int GetServiceCount() const { return static_cast<int>(m_ServiceChainages.size()); }

    // ----- Fields, in declared order.
    // The design run's adjustments (m, not stored): the raise still to be applied to the downstream
    // invert to meet a specified outlet level, and the raise given to the upstream invert to keep the
    // minimum slope after it.
    float m_DownstreamRaise = 0.0f;
    float m_UpstreamRaise = 0.0f;
    int m_SizeReductions = 0;              // one-size reductions accepted in the second design stage
    int m_ReductionFinished = 0;
    float m_DesignDownstreamLimit = -9999.0f;
    int m_OscillationFlag = 0;             // set by a run's flow-oscillation check; stored
    int m_EntryLossApplies = 1;
    float m_BarrelArea = 0.0f;             // m², full area of one barrel
    float m_FullCapacity = 0.0f;           // m³/s, all barrels at the invert slope, from the last computation
    float m_AreaRatioFactor = 1.0f;        // rectangular: (equivalent circle area / (W × H))²
    int m_NonReturnValve = 0;
    int m_Barrels = 1;                     // 1 to 20
    // Set on the pipes leaving pits (and a basin's pit or sump outlet) when the user accepts the
    // storage-step procedure at the time-step question: in the unsteady models such a pipe below a
    // basin then carries the flow of the basin's outlet structure. Not stored in the project file
    // and not copied; a run reads it on the pipe itself, never on a working copy.
    int m_ProcedureFlag = 0;
    // Per run step: the basic model's upstream level and the level at the downstream end. (The
    // per-storm peak levels at the two ends are the link base's.)
    std::vector<float> m_RunUpstreamLevels;
    std::vector<float> m_RunDownstreamLevels;
    float m_Diameter = 0.0f;               // mm; rectangular pipes: the equivalent diameter
    float m_Width = 0.0f;                  // m
    float m_Height = 0.0f;                 // m
    int m_Shape = kShapeCircular;
    int m_SizeIndex = -1;                  // position in the type's sizes, -1 none
    int m_TypeIndex = -1;                  // position in g_PipeTypeList, -1 none
    int m_OwnRoughness = 0;                // 1: the link's own k, n or C apply

private:
    // The memories of the pipe's hydraulics sit next to the fields the run's steps read.
    // The full capacity this pipe last worked out, with the exact bits of all that it read: nearly
    // every normal depth and entry loss asks for the capacity at the invert slope again.
    struct FullCapacityMemo {
        std::array<std::uint32_t, 12> key{};
        bool used = false;
        float capacity = 0.0f;
    };
    FullCapacityMemo m_FullCapacityMemo;
    // The part-full entry losses from an upstream pit that this circular pipe last worked out, by the
    // exact bits of their arguments: the loss, its full flag and the full capacity it leaves behind.
    // Within a step the same flows and depths come back again and again (every build, solution and
    // level of the step asks), and each costs a search for the control depth. The section part of
    // the key holds every field of the pipe the loss reads; a change of any of them empties the
    // memory, so a remembered loss is always the one the computation would give.
    struct EntryLossMemo {
        static constexpr int kEntries = 8;
        struct Entry {
            std::uint32_t flow = 0;
            std::uint32_t depth = 0;
            std::uint32_t coefficient = 0;
            float loss = 0.0f;
            int runsFull = 0;
        };
        std::array<std::uint32_t, 10> section{};
        float fullCapacity = 0.0f;
        int count = 0;   // entries in use
        int next = 0;    // the entry the next new loss replaces
        std::array<Entry, kEntries> entries{};
    };
    EntryLossMemo m_EntryLossMemo;

public:
    // ----- Fields that the run's steps do not read.
    int m_BasicDataComplete = 0;           // connected, with a length and a pipe type
    std::string m_CoverText;
    float m_DownstreamChainage = 0.0f;
    float m_UpstreamChainage = 0.0f;
    // Survey points along the pipe (chainage, ground level) and crossing services (chainage, level
    // of the underside, height); the arrays of a group always have the same length.
    std::vector<float> m_SurveyChainages;
    std::vector<float> m_SurveyLevels;
    std::vector<float> m_ServiceChainages;
    std::vector<float> m_ServiceLevels;
    std::vector<float> m_ServiceHeights;
    float m_WallThickness = 0.0f;          // mm
    // The minimum slope of the size the design last tried (not stored); below 0 before any trial,
    // when the project's g_MinPipeSlope applies.
    float m_DesignMinSlope = -1.0f;
    // Trench quantities: excavation volume (-1 until computed), a count and the length and average
    // depth of trench deeper than 1.2 m.
    float m_TrenchVolume = -1.0f;
    int m_TrenchCount = 0;
    float m_DeepTrenchLength = 0.0f;
    float m_DeepTrenchDepth = 0.0f;
    // The levels at the two ends found by the view's simplified hydraulic grade line check; not
    // stored.
    float m_CheckUpstreamLevel = 0.0f;
    float m_CheckDownstreamLevel = 0.0f;

    // Makes the calling thread's memories of pipe results (critical depths, velocities, entry
    // control depths) before a run's steps, so that the steps allocate none of them.
    static void PrepareThreadMemos();

private:
    static void PrepareWaterLevelMemos();

    // The full capacity at the slope s (> 0) for the diameter (mm), roughness and formula.
    float FullCapacityFor(double s, double diameter, const Roughness& roughness, int formula);
    // The part-full entry loss for the pit's loss coefficient (ComputeInletHeadLoss's last part).
    float ComputePartFullEntryLoss(float flow, int& runsFull, float depth, float coefficient, float velocityHead);
    void ApplyPipeDefaults();
    // Barrels as a divisor: at least 1.
    int BarrelDivisor() const;
    // Diameter in mm for the hydraulics (rectangular pipes: the equivalent diameter, computed here).
    double HydraulicDiameter();
    // Full-bore velocity at the friction slope for the diameter (mm) by the formula.
    static double VelocityAtSlope(double slope, double diameter, int formula, const Roughness& roughness);
    // The water area of one barrel at the depth (circular segment, or the full area above the top).
    double FlowAreaAtDepth(double depth);
    void ReadPipePart(CArchive& ar);
    void WritePipePart(CArchive& ar);
};

// What the pipe dialog ("CPipeDlg") shows and returns. The texts are the controls' texts.
class CPipeDlgData : public CDialogData {
public:
    // The pipe being edited, for its end nodes, its stored status and length and the scaled length.
    // The dialog never changes it.
    CPipe* m_Pipe = nullptr;
    // A copy of the pipe that the dialog works on: its survey points, service crossings, end
    // chainages and barrel count are what the dialog edits. Made by CPipe::EditData.
    std::unique_ptr<CPipe> m_Working;
    int m_TypeIndex = -1;          // position in g_PipeTypeList, -1 none
    int m_SizeIndex = -1;          // position in the type's sizes, -1 none
    std::string m_InternalDiameter;
    int m_OwnRoughness = 0;        // 0 the type's value, 1 the user's
    std::string m_Roughness;       // k, n or C by g_FrictionFormula
    std::string m_Length;
    std::string m_UpstreamInvert;
    std::string m_DownstreamInvert;
    std::string m_Slope;
    std::string m_Notes;
    int m_Status = 0;
    std::string m_Name;
    int m_Barrels = 1;
    int m_NonReturnValve = 0;
    float m_ExitLossCoefficient = 0.0f;
    int m_Suggested = 0;           // the type or size shown was proposed from the last pipe edited
    int m_Changed = 0;
    int m_SurveyChanged = 0;       // the survey data dialog changed the working copy's survey

    // The quantities text of the dialog for a type, a size and the two invert texts, computed on a
    // copy of the working pipe.
    std::string QuantitiesText(int typeIndex, int sizeIndex) const;
    // The minimum-cover text for the type, size, length and invert texts; empty unless a type and a
    // size are chosen and the length and both inverts are given.
    std::string CoverText(int typeIndex, int sizeIndex) const;
};
