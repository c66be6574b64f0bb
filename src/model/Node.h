#pragma once
// The node base and the plain node (kind 1): a junction or an outlet of the drainage network.
// Pits, detention basins, culverts, headwalls and bridges derive from it. A node adds to the element
// base its surface level, its own inflow hydrograph, a base flow, the outlet level per storm, the
// attached sub-catchment, its connections to links with a snapshot of them, and its per-storm
// results.
//
// A node does not own its links or its sub-catchment: the network container does.

#include "model/Cadshape.h"
#include "model/DeviceAtNode.h"
#include "rainfall/Storm.h"

#include <cstdint>
#include <string>
#include <vector>

class CCatchment;
class CConveyance;
class CPipe;

class Node : public cadshape {
    DECLARE_SERIAL(Node)

public:
    // A plain node with the node defaults: named "N<g_NodeNameCounter>" (the counter advances).
    Node();
    // The drawing constructor: at the point, with the label offset made for "?????" in dc
    // (x = -12 - half its width, or 4 without dc; y = 4).
    Node(CDC* dc, CPoint point);
    ~Node() override;

    // ----- Overrides of the element base.

    // The node record: the element part, then the node's own fields and, while the project holds
    // results of a run with a hydrological model other than the Rational Method, its results.
    void Serialize(CArchive& ar) override;
    // A plain node filled from this one.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The arrays of copy k move to this node as its entries k; maxima are kept. Copies may be
    // merged in any order: what only one storm's copy sets is taken from the last copy.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Writes the node's record into the unsteady model (lite or full by g_LiteHydraulics): the model
    // node index, its invert from the surface level and the links, junction or outfall (taking the
    // outfall counter) and its ponded area. Nothing for a node that is not connected.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // Plain nodes have no balloon text.
    bool GetInfoText(std::string& text, std::string& title) override;
    void DrawNodeMarker(CPluvixView* view, CDC* dc) override;
    void Draw(CPluvixView* view, CDC* dc) override;
    void PrintShape(CPluvixView* view, CDC* dc) override;
    bool EditData(CPluvixView* view) override;
    void WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer) override;
    // Hands the local inflow and the inflow from incoming links to the outgoing link at the step and
    // keeps the link's peak flows; with the Rational Method the node's flow correction is taken off.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // Per-storm preparation: surface level and outlet level, connected and only-pipes-in flags.
    void PrepareForRun(CStorm* storm) override;
    void GetLabelText(std::string& line1, std::string& line2, COLORREF& colour) override;
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;
    // The node layer's row of a plain node, detention basin, culvert, bridge or headwall: "N/A" in the
    // pit columns, ku in "Ku".
    void WriteNodeShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex, const std::string& ku);
    void WriteMifRecord(std::FILE* mif, std::FILE* mid) override;
    // The end of a node's MID row: with results and a peak level above -998, a field per carried-over
    // attribute text and the peak level ("%.2f", worst-case entry); otherwise one "N/A" field.
    std::string MifResultsTail() const;
    void SaveConnections() override;
    bool ConnectionsChanged() override;
    // Re-points copy k's sub-catchment, links and downstream node to copy k of each.
    void LinkWorkingCopy(int k) override;

    // ----- Operations added by the node, in slot order.

    // Copies the node fields from another node (the element part first).
    virtual void CopyNodeData(const Node* source);
    // The basic model's water level at the node for a time step: from the outgoing link, or at an
    // outlet from its fixed outlet level or the control level of its incoming pipes and channels
    // (an outlet's first outgoing route also receives the node's local inflow). Returns 1.
    virtual int ComputeWaterLevel(int step, double timeStep, int flag);
    // Spreadsheet rows of the node (with the node's display rows).
    virtual void FormatResultsRow(std::string& text, int flag);
    virtual void FormatDataRow(std::string& text);
    virtual void FormatDataRowWithId(std::string& text);
    // One row of the continuity check of run storm k ("%s\t%.2f\t%.2f\t%.2f\t%.1f\r\n": name, inflow
    // and outflow volumes and storage change in m³, difference %) from the storm's kept series.
    void FormatContinuityRow(std::string& text, int k, const CStorm* storm) const;
    // Ponding depth for a pond volume (negative: none) at a run storm and step; 0 for nodes that are
    // not pits.
    virtual float GetPondingDepth(float volume, int runStormIndex, int step);
    // Appends the node's block of the XML file (with the node's display rows).
    virtual void WriteXml(std::string& text);
    // A pit's own value or the project default; 0 for nodes that are not pits.
    virtual float GetOwnValueOrDefault();

    // ----- Other operations.

    // The flooded area at the node after a run (model/NodeFlood.cpp), drawn by the results overlay
    // once the overflow routes in view have made their flood outlines: the water edges of the
    // routes arriving at the node are first cut where they cross, then the edge points of every
    // route at the node are sorted round the node into one polygon, filled blue.
    void TrimFloodOutlines();
    void DrawFloodArea(CDC* dc, CPluvixView* view);

    // Appends every node of the other node's upstream-nodes list to this node's.
    void AppendUpstreamNodes(const Node* other);
    // True when this node is upstream of the other or the two share an upstream node.
    bool SharesUpstreamNodeWith(const Node* other) const;
    // The last hydro-brake, orifice or weir (kind 16 or above) among the outgoing routes and devices.
    CConveyance* GetDeviceLink() const;
    // Among the incoming links, the pipe of the largest diameter (the first of equal largest ones);
    // null when no pipe comes in.
    CPipe* GetLargestIncomingPipe() const;
    // True when the outgoing link is a pipe and every incoming link is a pipe, route or pump.
    bool HasOnlyPipeLinks() const;
    // The first value of the current level series (0 when there is none).
    float GetStartWaterLevel() const;
    // The own inflow hydrograph at step × timeStep minutes (a working copy reads its master's),
    // linearly interpolated; 0 after its end. Throws std::invalid_argument for an index outside the
    // pattern: a storm task that calls it catches.
    float GetInflowHydrographValue(int step, float timeStep) const;

    // The surface level of the text as a run uses it: 9999 when the text is blank.
    float SurfaceLevelForRun() const;
    // The same level, read from the text again only when the text has changed since the last call:
    // the steps of a run ask for every node's surface level many times, and the text stays.
    float RunSurfaceLevel();
    // Splits the flow of the main pipe at the step between it and the twin pipe by the shares of the
    // two pipes' free-outlet discharges over rising levels at the node; both pipes' flows at the step
    // are set. Returns the share that stays in the main pipe.
    float ComputeTwinPipeFlowSplit(CPipe* mainPipe, CPipe* twinPipe, int step);

    // ----- Fields, in declared order.
    double m_SavedX = 0.0;
    double m_SavedY = 0.0;
    Node* m_DownstreamNode = nullptr;          // set by the run's network set-up; an outlet points at itself
    float m_CheckLevel = 0.0f;                 // the view's simplified HGL check; not stored
    int m_Connected = 0;                       // the node has somewhere to pass flow (run preparation)
    int m_ReservedB = 0;                       // stored, no other use
    std::vector<float> m_BasinWorkArray;       // per-storm array of detention basins
    CConveyance* m_TwinPipe = nullptr;
    CConveyance* m_SavedTwinPipe = nullptr;
    CSafePtrList<CCatchment> m_UpstreamCatchments;   // not owned
    CSafePtrList<float> m_UpstreamTravelTimes;       // owned floats, minutes
    // Rational Method values of the node.
    float m_RationalTimeOfConcentration = 0.0f;
    float m_RationalTotalCA = 0.0f;
    float m_RationalImperviousArea = 0.0f;
    float m_RationalCriticalDuration = 0.0f;
    float m_RationalContributingArea = 0.0f;
    float m_RationalContributingCA = 0.0f;
    float m_RationalPeakFlow = 0.0f;
    float m_RationalAccumulator = 0.0f;
    float m_RationalFlowCorrection = 0.0f;     // subtracted when the node hands flow on
    int m_OnlyPipesIn = 0;                     // plain node whose incoming links are all pipes
    float m_HandedOverFlow = 0.0f;             // flow last handed to the outgoing link
    CStorm m_InflowHydrograph{30.0f, 5.0f};    // own inflow hydrograph: flows in m³/s
    std::string m_SurfaceLevelText;            // metres as typed; blank = none
    float m_SurfaceLevel = 0.0f;               // for the run; 9999 when the text is blank
    // The text RunSurfaceLevel last read and its level (a blank text stands for 9999).
    struct SurfaceLevelRead {
        std::string text;
        float level = 9999.0f;
    } m_SurfaceLevelRead;
    CSafePtrList<float> m_OutletLevels;        // owned floats, one per storm of g_StormList
    CSafePtrList<float> m_EnsembleOutletLevels; // owned floats, one per storm of the ensemble list in use
    float m_HighestLevel = 0.0f;               // -998 or less: none
    float m_OutletLevel = 0.0f;                // of the storm being run; above -998 a fixed level
    float m_BaseFlow = 0.0f;                   // m³/s
    CDeviceAtNode* m_Catchment = nullptr;      // the sub-catchment draining to the node (a CCatchment)
    CDeviceAtNode* m_SavedCatchment = nullptr;
    int m_RunSetUp = 0;
    CConveyance* m_OutgoingLink = nullptr;
    CConveyance* m_SavedOutgoingLink = nullptr;
    CSafePtrList<CConveyance> m_OutgoingRoutes;      // overflow routes and flow-control links leaving
    CSafePtrList<CConveyance> m_SavedOutgoingRoutes;
    CSafePtrList<CConveyance> m_IncomingLinks;       // every link whose downstream node this is
    CSafePtrList<CConveyance> m_SavedIncomingLinks;
    // Incoming links that deliver flow (pipes and channels, and storage-routed routes and devices):
    // set by the topology; the run's network set-up counts it down as it orders the nodes.
    int m_OrderingCount = 0;
    float m_StructureLevel = -9999.0f;         // used by pits and headwalls
    std::uint8_t m_SmallFlag1 = 0;             // three flags for the node kinds
    std::int16_t m_SmallFlag2 = 0;
    std::uint8_t m_SmallFlag3 = 0;
    float* m_LevelSeries = nullptr;            // not owned: the entry of m_LevelSeriesPerStorm being run
    float* m_SeriesB = nullptr;
    float* m_SeriesC = nullptr;                // a second water level, stored with the results
    CSafePtrList<float> m_LevelSeriesPerStorm; // owned arrays, one per run storm (an entry may be null)
    CSafePtrList<float> m_SeriesBPerStorm;
    CSafePtrList<float> m_SeriesCPerStorm;
    std::vector<float> m_HighestLevelPerStorm; // n + 1 entries when results exist; entry n the worst case
    std::vector<float> m_SecondValuePerStorm;  // n + 1 entries when results exist
    int m_ReservedC = 0;                       // stored, no other use
    int m_ReservedD = 0;
    float m_LargestFlow = 0.0f;
    CSafePtrList<Node> m_UpstreamNodes;        // not owned
    int m_ReservedE = -1;                      // stored, no other use
    float m_WaterLevel = 0.0f;                 // of the pressure computation and the pipe design; not stored
    float m_DesignWaterLevel = 0.0f;           // accepted water level of the pipe size reductions; not stored
    // Run result (not stored): water came up out of the node's surface in a step of the run (an
    // upwelling pit, or a plain node whose outlet could not carry the incoming flow).
    int m_SurfaceOverflow = 0;
    // The node's number in the pressure network of the basic model's step being solved; 0 when it is
    // not in it, and always 0 outside that step (the step that numbers nodes clears them). Not stored.
    int m_PressureNumber = 0;

private:
    void SetNodeDefaults();
};

// A per-storm result series of count floats (values not set), owned by the caller and released
// with delete[]. When memory is short the program's fallback allocator is used, which warns on a
// worker of a parallel run and ends the program when it cannot allocate either.
float* NewResultSeries(int count);

// Checks the plain-node values of an imported node row (surface level "-999.0" to "20000", base
// flow "0" to "999"; an empty cell passes). The report receives "<name> Node", each bad value as
// "\t?? <value> ??" and "\r\n". With the pit families in force the surface level is cell 6 and the
// base flow cell 8, and "N/A" counts as empty; with the old pit list they are cells 6 and 9.
bool ValidateImportedNode(const ImportRow& row, std::string& report);
