#pragma once
// The overflow route (kind 5): the link that carries surface water from one node to another (the
// flow a pit, basin or headwall cannot take), and the stored form of a stream reach of a RORB or
// WBNM storage-routing layout (a route with its stream flag set; the stream tool's kind 13 is never
// stored). It is drawn as a polyline of vertices from its downstream node (first vertex) to its
// upstream node (last vertex), takes its cross-section by id from the overflow cross-section data
// base (g_OverflowCrossSectionList), and holds safe depths, a routing method with its parameters and
// a spill (weir equation or level-discharge table) that rates the flow leaving its upstream node.
//
// The pump and the flow-control devices (kinds 15 to 18) derive from the route and keep its record.
//
// The route owns its vertex chain, its spill table, its sag-pit weir table and the per-storm arrays
// of its two series lists.

#include "app/PlanGeometry.h"
#include "model/Conveyance.h"
#include "platform/SafePtrList.h"

#include <string>
#include <vector>

class CArchive;
class CCrossSection;
class CLossModel;
class COverflowRouteSheetData;
struct UnsteadyModelCounters;
struct UnsteadyNetworkData;

// What the "Measuring Length" dialog ("CLineMeasuringDlg") returns: 0 "Straight Line", 1 "Polyline";
// -1 until a choice is made (read as polyline).
class CLineMeasuringData : public CDialogData {
public:
    int m_Choice = -1;
};

// One vertex of a route's polyline, in drawing units. The chain runs from the downstream end to the
// upstream end; the route owns every vertex of its chain.
class PolyPoint : public CObject {
    DECLARE_SERIAL(PolyPoint)

public:
    PolyPoint() = default;
    PolyPoint(double x, double y, PolyPoint* next) : m_X(x), m_Y(y), m_Next(next) {}

    // x and y as doubles; files from 2000.14 to 2001.1 hold two floats, older files two 32-bit
    // integers.
    void Serialize(CArchive& ar) override;

    double m_X = 0.0;
    double m_Y = 0.0;
    PolyPoint* m_Next = nullptr;   // the next vertex towards the upstream end; not owned by the vertex
};

class COverflowRoute : public CConveyance {
    DECLARE_SERIAL(COverflowRoute)

public:
    // Spill mode: how the flow leaving the upstream node is rated.
    enum : int { kSpillWeir = 0, kSpillTable = 1, kSpillNotChosen = 2 };
    // Routing methods.
    enum : int {
        kRoutingTranslation = 0,   // "Simple Translation (no attenuation)"
        kRoutingSection = 1,       // "Use cross section data, slope and n"
        kRoutingKQm = 2,           // "S = kQ^m"
        kRoutingXAy = 3,           // "Q = xA^y"
        kRoutingRorb = 6,          // "RORB Emulation"
        kRoutingWbnm = 7,          // "WBNM Emulation"
        kRoutingRafts = 8,         // "RAFTS Emulation" (offered nowhere)
    };
    // Sag-pit weir types.
    enum : int {
        kSagWeirNotSet = -1,
        kSagWeirRectangular = 0,
        kSagWeirParabolic = 1,
        kSagWeirTable = 2,
        kSagWeirNone = 3,
    };

    // The default constructor (network reader, paste, undo, imports, working copies): kind 5, every
    // field at its default, no vertex; advances g_OverflowRouteNameCounter.
    COverflowRoute();
    // The drawing constructor of the overflow route and stream tools: one vertex at the point (chain
    // head and cursor), the name "OF%d" from g_OverflowRouteNameCounter (which then advances), the
    // first data base section whose name contains "Dummy" with the slope "1".
    COverflowRoute(CDC* dc, CPoint point);
    ~COverflowRoute() override;

    // ----- Overrides.

    // The link record, then the route's own part (vertices, spill, names, section, safe values,
    // routing, results, sag-pit weir, peak flow, own position of kinds above 14, modes).
    void Serialize(CArchive& ar) override;
    // A working copy: a route filled by CopyRouteData.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The link's own merge, then copy copyIndex's outflow and pit overflow arrays, peak flow and
    // flags.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Prepends a vertex at the point: it becomes the first (downstream) vertex.
    void AddVertex(CPoint point) override;
    // Re-derives the data-complete flag (and, for streams, the routing method and the Kc and m model).
    void ValidateData() override;
    // The route's property sheet: basic data (or stream) page, the spill page of the upstream node and
    // the cross-section page. True when a page reported a change and the route took the values (an
    // undo step recorded first).
    bool EditData(CPluvixView* view) override;
    // The first vertex onto the downstream node, the last onto the upstream node (each when attached).
    void UpdateEndPoints() override;
    bool IsStream() const override { return m_StreamFlag != 0; }
    // The spreadsheet data row: empty for streams (routing methods 6 and 7); the name and the
    // attached node names of an incomplete route; else the route's data in tab-separated cells.
    // Ends with "\r\n".
    void FormatDataRow(std::string& row) override;

    // ----- Virtual operation the route adds.

    // Number of polyline segments: vertices - 1, 0 without a vertex.
    virtual int CountSegments() const;

    // ----- Copies.

    // Copies all route data from another route: the link data, the route's values, spill table,
    // vertex chain (the middle vertex found again) and sag-pit weir table. Not the length-measure
    // mode, results, peak flow, unsafe and carried-uphill flags or node names.
    void CopyRouteData(const COverflowRoute* source);

    // ----- Polyline.

    int GetVertexCount() const;
    PolyPoint* GetFirstVertex() const { return m_FirstVertex; }
    PolyPoint* GetLastVertex() const;
    // Appends a vertex at the upstream end of the chain.
    void AppendVertex(double x, double y);
    // Deletes every vertex; the cursor and middle vertex become none.
    void DeleteVertices();
    // The middle vertex: reached after CountSegments() / 2 steps from the first vertex.
    void FindMiddleVertex();
    // Turns the chain round (the last vertex becomes the first) after the route's ends changed
    // places; the middle vertex is found again and, for kinds below 15, the direction set from it.
    void ReverseVertices();
    // Kinds below 15, when the vertex has a next vertex: the start point becomes the next vertex,
    // the end point the vertex itself and the position the midpoint of the two.
    void SetDirectionFromSegment(PolyPoint* vertex);
    PolyPoint* GetMiddleVertex() const { return m_MiddleVertex; }
    // For a route made from imported data with both nodes attached: prepends a polyline from the
    // downstream node that bends near each end (each bend set off a tenth of the span sideways),
    // then finds the middle vertex and sets the direction from the middle segment.
    void BuildDefaultPolyline();

    // ----- After loading.

    // The end vertices onto the attached nodes; then the position: kinds below 15 the midpoint of the
    // middle segment, kinds 15 and above the midpoint of the link's two end points.
    void SnapEndsToNodes();
    // For networks from GIS data or with background shapes: decides from the stored length whether
    // it was scaled off along the polyline (mode 0) or straight (mode 1); the stored length is kept.
    void CheckDrawnLength();
    // Scales the length off the drawing (factor multiplies squared drawing lengths); with ask set and
    // at least three vertices the "Measuring Length" dialog chooses straight line or polyline.
    void MeasureDrawnLength(double factor, bool ask);

    // ----- Imports.

    // Checks an imported route row (cells 1 and 2 the node names, 3 the length, the spill level,
    // crest length and weir coefficient in cells 7 to 9 for record type 6, else 4 to 6, and the
    // inverts in 15 and 16). Appends the row's report line (the name, then "\t?? <cell> ??" for
    // each value out of range, or "<name> Data is incomplete"); 1 when the row may be used, else 0.
    static int ValidateImportRow(const ImportRow& row, std::string& report, int recordType);

    // ----- The unsteady models.

    // Writes the route's records into the lite or full unsteady model at the counters' current
    // values: a stream's basin or headwall spill into a free outfall; in the lite model a short
    // outlet channel from a plain node that collects several links; otherwise the route's channel
    // (irregular section, its reaches) with the spill structure from the upstream pit, basin or
    // headwall and, where the flow has nowhere to go, an outfall of its own. Nothing for a route
    // that has no place in the model (CountModelRecords says what is written).
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The irregular section of a reach link: the source section of the route's own link and the
    // transect record at transectIndex.
    void SetModelSection(int linkIndex, int conduitIndex, int transectIndex, UnsteadyNetworkData& data) override;
    // Adds to the counts the records AddToHydraulicModel writes for this route in the current
    // hydraulic model (junction nodes also in counts.junctions). The model build counts routes with
    // it, so that the count check and the writer follow one rule. The one bypass structure of an
    // on-grade pit with several routes is counted by the first route of the pit's list of outgoing
    // routes that takes part; the writer makes it with whichever of them is written first.
    void CountModelRecords(UnsteadyModelCounters& counts) const;

    // ----- Drawing, geometry and labels.

    void Draw(CPluvixView* view, CDC* dc) override;
    void DrawLine(CPluvixView* view, CDC* dc) override;
    void DrawSelectionHandles(CDC* dc) override;
    void PrintLabel(CDC* dc) override;
    void PlaceLabel(CDC* dc) override;
    void PlaceLabelPoint() override;
    void DragVertex(CDC* dc, CPoint from, CPoint to, PolyPoint* vertex) override;
    bool FindVertexAt(CPoint point, PolyPoint*& vertex) override;
    float DistanceSquaredTo(double x, double y) override;
    void MoveBy(double dx, double dy) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void ScaleBy(double factor) override;
    void ExtendBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void UpdateVisibility(const CRect& viewRect) override;
    void WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    bool GetInfoText(std::string& text, std::string& title) override;
    // The water edges of the full unsteady model's peak along the route, scale = drawing units per
    // metre; FillFloodExtent then fills the area between them and forgets the points.
    void DrawFloodExtent(double scale);
    void FillFloodExtent(CDC* dc);
    // True between DrawFloodExtent and FillFloodExtent when the route has a flood outline.
    bool HasFloodOutline() const { return !m_FloodLeftEdge.empty() && !m_FloodRightEdge.empty(); }
    // The water edges where the route reaches its downstream node: the first segment of the left
    // edge (from its point at the downstream end up the edge) and the last segment of the right
    // edge (down to its point at the downstream end). False without a flood outline.
    bool GetDownstreamFloodEdges(DoublePoint& left1, DoublePoint& left2, DoublePoint& right1,
                                 DoublePoint& right2) const;

    // ----- Exchange records.

    // MapInfo: the line between the two nodes in the MIF file and the attribute row in the MID
    // file. Shapefile: the arc and its attribute row. Nothing unless both nodes are attached.
    void WriteMifRecord(std::FILE* mif, std::FILE* mid) override;
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;
    // The route's block of the XML network file (routes only, not pumps or devices; both nodes
    // attached).
    void WriteXml(std::string& text);

    // ----- The property sheet.

    // Fills the sheet's pages from the route (steps before the sheet opens). False, after a message,
    // when the route cannot be edited yet.
    bool FillSheetData(COverflowRouteSheetData& data);
    // Takes the values of the pages back after OK.
    void ApplySheetData(const COverflowRouteSheetData& data);

    // ----- Data.

    // The section of g_OverflowCrossSectionList with the id (-1: the route's own id); null when none.
    CCrossSection* FindCrossSection(int id = -1) const;
    int GetSpillRowCount() const { return static_cast<int>(m_SpillLevels.size()); }
    int GetSagWeirRowCount() const { return static_cast<int>(m_SagWeirDepths.size()); }

    // ----- Cross-section hydraulics, spill and travel time (SI: m, m³/s, m/s; times in minutes).

    // Normal depth of the flow above the bed of the route's own section, by bisection to 1 mm between
    // the bed and the lower end of the section (slope = the slope text; in the full unsteady model
    // the fall between the inverts over the length). 0 without a section.
    float DepthForFlow(float flow);
    // As DepthForFlow, for the results: 0 below 0.0005 m³/s or without a section id; a section id
    // missing from the data base takes its last section.
    float NormalDepthForFlow(float flow);
    // The section's critical level for the flow less its bed level; 0 without a section.
    float CriticalDepthForFlow(float flow);
    // Depth × mean velocity (m²/s) of the flow at the depth in the route's own section; 0 below
    // 0.001 m³/s or 0.001 m.
    float DepthTimesVelocity(float flow, float depth);
    // The same product for the results, with the water-surface width at that depth; both 0 below
    // 0.0005 m³/s or without a section id.
    float DepthVelocityAndWidth(float flow, float depth, double& width);
    // The largest flow whose depth × velocity stays within the route's safe depth × velocity, at
    // most the flow at the given depth: bisects the depth (written back) to 1 mm. The slope is the
    // route's slope text unless slopeText is given; sectionId -1 takes the route's own section.
    float ComputeSafeFlow(double& depth, std::string slopeText, int sectionId);
    // The travel time (minutes, to 0.1, at least 0.1) along the reach length at the velocity of the
    // safe flow for major storms; the stored travel time without a reach length, 0.01 without a
    // section. The caller stores it.
    float ComputeTravelTime();
    // The flow (m³/s) over the spill at the upstream level, stored at the step of the route's flow
    // series (never below 0): 0 at or below the crest; the spill table (pumps, spill mode 1) or the
    // weir equation C L (H - crest)^1.5; devices (kinds 16 and above) by their table (L/s) at the
    // head above the crest.
    float SpillFlowAtLevel(float level, int step);
    // The upstream level (m) at which the spill passes the flow, never below the crest level; stored
    // at the step of the upstream node's level series unless step is -1. A weir without a positive
    // C × L gives the crest level and says so once.
    float SpillLevelForFlow(float flow, int step);

    // ----- Runs (per storm, per step and after the run).

    // Per-storm preparation (storm null: the Rational Method run, the checks and design runs): crest
    // level, routing storage and lag, safe values and flows, length and, in the full unsteady model,
    // the levels and length filled from the nodes where unset.
    void PrepareForRun(CStorm* storm) override;
    // The outflow at step i (time step in minutes) by the route's routing method, stored in the
    // outflow series. With keep set the routing storage reached replaces the stored one.
    float RouteFlowForStep(int step, float timeStep, int keep);
    // Peak results of the worst case (the only storm of a one-storm run): the peak flows at the two
    // ends, depth, velocity, depth × velocity and water-surface width; sets the unsafe flag of the
    // run's purpose when the depth or depth × velocity exceeds its safe value.
    void ComputePeakResults(float& peakFlow1, float& peakFlow2, float& depth, float& velocity, float& depthVelocity,
                            double& width);
    // Raises the route's running peak flow of the run with the values of the step: its own flow
    // and, where a sub-catchment drains to its downstream node, the route's routed outflow with its
    // share of that runoff. A peak above the flow the route carries safely for the run's storms sets
    // its unsafe flag. Only a route with a cross-section keeps a running peak.
    void RaiseRunningPeak(int step);
    // The peak flood width (m) for labels, tool tips and the flood map.
    double GetPeakFloodWidth();
    // The width of procedures before 2016.12 without ensembles; 999 when the peak flow overtops the
    // section.
    double ComputeFloodWidthOld();
    // The storage coefficient k and exponent m of the route's storage relation S = k Q^m at the
    // routing step (methods 2, 6 and 7; 0 for the others). Method 2 reads them from routing texts
    // 2 and 3; false when they are not both positive (the route is then incomplete, and a run passes
    // its flow on by translation and says so).
    bool GetStorageParameters(double& k, double& m) const;
    // The section of the route's id, else the last section of the data base; null when it is empty.
    CCrossSection* FindCrossSectionOrLast() const;
    // The slope (a fraction) of the normal-depth searches: the slope text, or in the full unsteady
    // model the fall between the inverts over the length.
    double GetNormalDepthSlope() const;
    // The slope text (%) from the inverts and the length: "%.2f", or, where two decimals would lose
    // more than 1 % of a slope (a nearly flat route would read "0.00" and then count as flat), three
    // significant digits. Nothing without a length. The second form takes the length given.
    void FillSlopeFromInverts();
    void FillSlopeFromInverts(double length);

private:
    // The run preparation of a parabolic broad-crested weir (kind 18, weir type 13): inverts from the
    // surface levels of its nodes, the crest from a sag pit's pond or a headwall's level, and below a
    // sag pit the safe flows at the pit's safe pond depths.
    void PrepareParabolicWeir();
    // The full unsteady model's fill-in of unset invert levels and an empty reach length from the
    // end nodes' levels and the link the upstream node drains by.
    void AssignLevelsFromNodes();

public:

    // Messages of the route's runs ("%s" the route's name).
    static constexpr const char* kSpillWeirMissingMessage =
        "The spill of overflow route %s is a weir without a positive weir coefficient and crest length.  Its spill "
        "level is taken as its crest level.  Please give both on the route's spill page.";
    static constexpr const char* kStorageParametersMissingMessage =
        "Overflow route %s is routed by S = kQ^m, but its k and m are not both positive numbers.  Its flow is "
        "passed on without attenuation.  Please give k and m, or choose another routing method.";
    static constexpr const char* kNoRoutingSectionMessage =
        "Overflow route %s is routed through its cross section, but the overflow route data base holds no cross "
        "section.  Its flow is passed on without attenuation.";
    static constexpr const char* kLevelsAssignedMessage =
        "Pluvix has assigned lengths and/or invert levels to overflow routes based on node, pit etc surface levels.  "
        "You should check that these levels are reasonable (in the Overflow Route data sheet).\n\nPlease note that "
        "these levels will not be changed in future if you change pit, node etc levels.";
    static constexpr const char* kLengthsAssignedMessage =
        "Pluvix has assigned lengths and/or invert levels to overflow routes based on node, pit etc surface levels.  "
        "You should check that these lengths/levels are reasonable (in the Overflow Route data sheet).\n\nPlease "
        "note that these levels will not be changed in future if you change pit, node etc levels.";

    // ----- Fields, in declared order (the link part is CConveyance's).
    int m_LengthMeasureMode = 1;           // 1 straight line between the end vertices, 0 along the polyline
    int m_SpillMode = kSpillNotChosen;     // stored as 16 bits
    int m_TravelTimeMode = 0;              // 0 computed by the program, 1 typed
    int m_SagWeirType = kSagWeirNotSet;
    // As typed: 1 crest length (m) of the rectangular weir; 2 height (m) of the parabolic crest at
    // the distance of 3 from the low point (m).
    std::string m_SagWeirTexts[3] = {"", "", "10"};
    std::vector<float> m_SagWeirDepths;    // m; the user weir table, as many as its discharges
    std::vector<float> m_SagWeirFlows;     // m³/s
    int m_ModelOutfallNode = -1;           // node record the route added in the unsteady model
    int m_DestinationFlag = 0;             // 1: an Okrim import joined the route to a named node (not stored)
    int m_ChannelCondition = 0;            // RORB: 0 natural, 1 excavated unlined, 2 lined or piped, 3 drowned
    int m_StreamFlag = 0;                  // 1: a stream of a storage-routing layout
    int m_KcMSource = 0;                   // 0 the default hydrological model, 1 the chosen model
    CLossModel* m_KcMModel = nullptr;      // not owned; stored by name
    std::string m_StreamLagFactor;
    std::string m_ReachLength;             // m as typed; empty = not given
    std::string m_RoutingTexts[3];         // 2 and 3: coefficient and exponent of the storage relation
    int m_RoutingMethod = kRoutingTranslation;
    int m_SavedRoutingMethod = 0;          // scratch of the run set-up
    double m_RoutingStorage = 0.0;         // m³ carried between steps
    // Outflow hydrographs, one per storm of the last run (m³/s per step); the current storm's array
    // is held beside the list (in the list once the storm is set up).
    float* m_CurrentOutflowSeries = nullptr;
    CSafePtrList<float> m_OutflowSeriesPerStorm;
    int m_Unsafe = 0;
    int m_SafeDepthMode = 0;               // 0 the section's defaults, 1 the route's own values
    float m_SafeDepthMajor = 0.3f;         // m
    float m_SafeDepthMinor = 0.3f;         // m
    float m_SafeDepthVelocity = 0.6f;      // m²/s
    float m_RoutePeakFlow = 0.0f;          // m³/s, with the share of the downstream sub-catchment flow
    float m_SafeFlowMajor = 0.0f;          // m³/s, derived before every run, not stored
    float m_SafeFlowMinor = 0.0f;
    std::string m_Slope;                   // %, as typed
    int m_SectionId = -1;                  // id in g_OverflowCrossSectionList, -1 none
    float m_DownstreamAreaShare = -1.0f;   // % of the downstream sub-catchment flow; negative = not given
    // Routes only (kinds below 15): flow over the upstream pit's surface into the route, one array
    // per storm of the last run; the current storm's array is held beside the list.
    float* m_CurrentPitOverflowSeries = nullptr;
    CSafePtrList<float> m_PitOverflowSeriesPerStorm;
    float m_TravelTime = 0.0f;             // minutes
    std::vector<float> m_SpillLevels;      // m; the level-discharge spill table (devices: their table)
    std::vector<float> m_SpillFlows;       // m³/s
    float m_WeirCoefficient = -1.0f;       // C of Q = C L (H - crest)^1.5
    float m_CrestLength = -1.0f;           // m
    float m_CrestLevel = -1.0f;            // m
    PolyPoint* m_CursorVertex = nullptr;   // scratch of walks along the chain
    int m_CarriedUphill = 0;
    int m_PreviousStepInflow = 0;          // set by the run set-up: route the inflow of the step before
    // The flood outline's corners for the results display (whole units): the left edge's second
    // and second-to-last points, the right edge's first and second-to-last points.
    CPoint m_FloodCorners[4];

protected:
    // The vertex chain, first (downstream) vertex first; owned.
    PolyPoint* m_FirstVertex = nullptr;
    PolyPoint* m_MiddleVertex = nullptr;

private:
    void ReadRoutePart(CArchive& ar);
    void WriteRoutePart(CArchive& ar);
    void ReadVertices(CArchive& ar);
    void ReadResultSeries(CArchive& ar, double version);
    void WriteResultSeries(CArchive& ar);
    void FreeResultSeries();
    // Keeps the four corners of the flood outline (m_FloodCorners) from the edges.
    void StoreFloodCorners();

    // The roughness texts of a section (main channel, left and right overbanks, flow correction
    // factor) as the route last read them, and their values: a run asks for the route's depths at
    // every step, and the texts are read again only for another section or when they changed.
    struct RoughnessRead {
        const CCrossSection* section = nullptr;
        std::string texts[4];
        double values[4] = {};
    };
    RoughnessRead m_RoughnessRead;
    // The values of the section's roughness texts, read through m_RoughnessRead.
    const double* ReadSectionRoughness(const CCrossSection& section);

    // A point of the flood outline: drawing position, chainage along the path and water depth.
    struct FloodPoint {
        double x = 0.0;
        double y = 0.0;
        double chainage = 0.0;
        double depth = 0.0;
    };
    // The three point lists of the flood extent, kept from DrawFloodExtent to FillFloodExtent.
    std::vector<FloodPoint> m_FloodPath;
    std::vector<FloodPoint> m_FloodLeftEdge;
    std::vector<FloodPoint> m_FloodRightEdge;

    // What the route writes into the unsteady model (the one rule of the writer and the count).
    struct ModelPlan;
    ModelPlan PlanModelRecords() const;
    // Draws the link line of every segment in turn, from its downstream vertex to its upstream
    // vertex (or, for DrawLine, from upstream to downstream), leaving the link's end points as they
    // were.
    void DrawSegments(CPluvixView* view, CDC* dc, bool rubberBand);
};
