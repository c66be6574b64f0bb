#pragma once
// The link base: every link of the drainage network (pipes, channels, overflow routes and the
// flow-control links drawn like routes) is a CConveyance. It adds to the element base the two drawn
// end points, the upstream and downstream nodes with their names, length, inverts, roughness values,
// status, drawing direction, per-ensemble values, routing lag, the computational reaches of the
// unsteady model and the per-storm results, together with the link's record in the project file, its
// geometry on the plan, its records in the unsteady model and its part in per-storm working copies.
//
// Per-storm peak arrays hold one entry per storm of the last run and one more, last, for the worst
// case; m_ResultCount says how many entries they have (0 when the link holds none).

#include "model/Cadshape.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Node;

// Kinds 15 to 18: the flow-control links that keep a drawing position of their own between their
// end points.
inline bool IsPumpLikeKind(int kind) { return kind > kKindHeadwall; }

class CConveyance : public cadshape {
    DECLARE_SERIAL(CConveyance)

public:
    // Grips of a link picked for dragging.
    enum : short { kGripStart = 1, kGripEnd = 2, kGripWhole = 3 };
    static constexpr int kEnsembleValueCount = 12;

    // The default constructor (network reader, working copies, imports).
    CConveyance();
    // The drawing constructor: both end points and the position at the point, the label placed.
    CConveyance(CDC* dc, CPoint point);
    ~CConveyance() override;

    // ----- Overrides of the element base.

    // The link record (the element base's record first).
    void Serialize(CArchive& ar) override;
    // Moves the results of working copy copyIndex into this link: its series become entry
    // copyIndex of each list, its peaks entry copyIndex of each peak array, and its peak profile
    // is kept for the storm and raises the link's. Copies may be merged in any order.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Starts the peak profile and the storms' profiles afresh for count copies.
    void BeginWorkingCopies(int count) override;
    void ForgetWorkingCopyResults() override;
    // Writes the link's link record and conduit record and hands over to SetModelSection.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The hover text: length, inverts, slope and, with results, the peak flow. False for multiple
    // channels.
    bool GetInfoText(std::string& text, std::string& title) override;
    void SetEndPoints(CDC* dc, CPoint start, CPoint end) override;
    // The link in exclusive-or mode (drawing twice erases it); also what PrintShape prints.
    void Draw(CPluvixView* view, CDC* dc) override;
    void PrintShape(CPluvixView* view, CDC* dc) override;
    void Select(CDC* dc) override;
    void Deselect(CDC* dc) override;
    // Inverts a square of side 20 centred on each end point.
    void DrawSelectionHandles(CDC* dc) override;
    void DragGrip(CDC* dc, CPoint from, CPoint to) override;
    int PickGrip(CPoint point) override;
    // Squared distance from the point to the segment between the end points.
    float DistanceSquaredTo(double x, double y) override;
    void MoveBy(double dx, double dy) override;
    void PlaceLabel(CDC* dc) override;
    // Each link class opens its own dialog; the base changes nothing.
    bool EditData(CPluvixView* view) override;
    void ValidateData() override;
    // One DXF LINE from the start point to the end point on the layer.
    void WriteDxf(CVessaDoc* document, std::FILE* file, const std::string& layer) override;
    void ScaleBy(double factor) override;
    void UpdateEndPoints() override;
    int DetachNode(Node* node) override;
    void ExtendBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void UpdateVisibility(const CRect& viewRect) override;
    void MoveAndRotate(double centreX, double centreY, double dx, double dy, double angle,
                       CVessaDoc* document) override;
    void SaveConnections() override;
    bool ConnectionsChanged() override;
    bool CheckFlowOscillation() override;
    // Copy k's end nodes become copy k of this link's end nodes.
    void LinkWorkingCopy(int k) override;

    // ----- Virtual operations added by the link base, in slot order.

    // A line from the start point to the end point with the current pen.
    virtual void DrawLine(CPluvixView* view, CDC* dc);
    // The flow-direction chevron.
    virtual void DrawFlowArrow(CDC* dc);
    // The length scaled off the drawing, -1 when no scale can be had; the stored length is kept.
    virtual double GetScaledLength();
    // Length = the drawn length scaled by the factor (a ratio of squared lengths); returned too.
    virtual double SetLengthFromScale(double factor);
    // The flow arrow as two DXF LINE entities; the text gives the arrow's length in map units.
    virtual void WriteDxfArrow(std::FILE* file, const std::string& arrowSize);
    // The flow the end levels drive through the link at a step. 0 here; pipes override.
    virtual float ComputeFlowFromLevels(int step, float timeStep, int flag);
    // The upstream water level of the basic model at a step. 0 here; pipes and channels override.
    virtual float ComputeUpstreamLevel(int step, float timeStep);
    // Sizes the link in a design run: 1 (nothing to size) for overflow routes and flow-control
    // links, 0 for other links; pipes override.
    virtual int Design();
    virtual void ResetRoutingLag();
    // Called before each storm; routing lag 1.
    virtual void ResetRoutingLagForRun();
    // One DXF LINE entity between two drawing points, in map coordinates.
    virtual void WriteDxfLine(std::FILE* file, double x1, double y1, double x2, double y2, const std::string& layer);
    // Copies the link fields (and the element base's common fields) from another link.
    virtual void CopyLinkData(const CConveyance* source);
    // Minutes for the flow to pass the link at 1 m/s; pipes override.
    virtual float GetTravelTime();
    // The spreadsheet rows of the link; empty here.
    virtual void FormatDataRow(std::string& row);
    virtual void FormatResultsRow(std::string& row);
    // The level at which the link overflows: 999999 (no bank); channels override.
    virtual float GetBankLevel();
    // Writes the cross-section of a model link record; empty here.
    virtual void SetModelSection(int linkIndex, int conduitIndex, int transectIndex, UnsteadyNetworkData& data);
    // Divides the link into its reach count of computational reaches in the unsteady model.
    virtual void AddReachesToModel(UnsteadyNetworkData& data, UnsteadyModelCounters& counters);
    // Asks for and finds the reference link for scaling lengths off the drawing; factor = the square
    // of its stored length over the square of its drawn length. 0 when refused or impossible.
    virtual int GetDrawingScale(double& factor);
    // The label name over one or two lines ("??" in front of a long name of an incomplete link).
    virtual void FormatLabelName(std::string& line1, std::string& line2, COLORREF& colour);

    // Values that the link base reads from data its subclasses keep.
    // The ponded area of the interior reach nodes: barrels × barrel area for pipes, 0 otherwise.
    virtual float GetReachPondedArea() const;
    // The peak velocity of prismatic and irregular channels (m/s), shown in the hover text.
    virtual double GetChannelPeakVelocity() const;
    // Overflow routes: the route is a stream of a storage-routing layout (drawn blue).
    virtual bool IsStream() const;
    // Overflow routes put their label point (the position) and the arrow's segment on the middle
    // segment of the polyline as it lies now, before the label is drawn. Nothing here: a link's
    // position follows its end points.
    virtual void PlaceLabelPoint();

    // ----- Non-virtual operations.

    // Appends " from " and the upstream node's name and " to " and the downstream node's name
    // (" from ????" / " to ????" for an end without a node).
    void AppendFromToText(std::string& text) const;
    // After a project is read: the ends follow their nodes as UpdateEndPoints does, except that
    // flow-control links and one of two pipes joining the same two nodes are left alone.
    void SnapEndsToNodes();
    // Direction of the link in radians, from truncated coordinates: kinds below 15 from the upstream
    // end to the downstream end; flow-control links from the position to the downstream end
    // (fromPosition set) or from the start point to the position.
    double GetAngle(int fromPosition) const;
    // The names of the attached end nodes ("" for an end without one) into the name fields.
    void RefreshNodeNames();
    // Allocates every per-storm peak array this kind of link keeps with count entries (0 each),
    // freeing any held before.
    void AllocatePeakArrays(int count);
    void FreePeakArrays();

    // ----- Fields, in declared order.
    short m_Grip = kGripWhole;
    Node* m_SavedUpstreamNode = nullptr;
    Node* m_SavedDownstreamNode = nullptr;
    int m_RouteDrawingOption = 0;          // overflow routes: an option of the flood-extent drawing
    int m_SubChannel = 0;                  // 1: a barrel of a multiple channel, without reach results
    float m_HeadLossCoefficient = 0.0f;    // pipes: K of an extra loss K V²/2g in the unsteady model
    int m_EngineWork = 0;                  // reset when the link is divided into reaches
    float* m_CurrentLevelSeries = nullptr; // (N + 1) × (steps + 1) levels of the storm being run
    CSafePtrList<float> m_LevelSeriesPerStorm;   // owned arrays, one per run storm
    int m_ReachCount = 1;                  // N: odd, at least 1
    int m_FirstReachNode = -1;             // unsteady-model indices of the reaches
    int m_LastReachLink = -1;
    int m_FirstReachLink = -1;
    float* m_MaxLevels = nullptr;          // owned, N + 1: highest level at each solution point
    std::string m_UpstreamNodeName;
    std::string m_DownstreamNodeName;
    std::string m_ResultTexts[3];          // pipes: per-storm lines of levels and flow
    float* m_CurrentSecondSeries = nullptr;      // steps + 1 (pipes: depth at the upstream end)
    CSafePtrList<float> m_SecondSeriesPerStorm;  // owned arrays, one per run storm
    float* m_PeakFlow = nullptr;           // owned per-storm peak arrays (m_ResultCount entries)
    float* m_PeakOutflow = nullptr;
    float* m_LargerPeak = nullptr;         // overflow routes only
    float* m_Volume = nullptr;
    float* m_Velocity = nullptr;
    float* m_Depth = nullptr;              // overflow routes only
    float* m_DepthVelocity = nullptr;      // overflow routes only
    float m_RunPeakFlow = 0.0f;            // largest flow handed to the link in the storm being run
    float m_LargestPeakFlow = 0.0f;
    float m_StartFlow = 0.0f;
    double m_StartX = -9999.0;
    double m_StartY = -9999.0;
    double m_EndX = -9999.0;
    double m_EndY = -9999.0;
    float m_ManningN = 0.0f;
    float m_AlternativeCoefficient = 0.0f;
    float m_Length = 0.0f;                 // m; 0 = not given
    float m_UpstreamInvert = -9999.0f;     // m; -9999 = not given
    float m_DownstreamInvert = -9999.0f;
    float m_RoughnessK = 0.0f;             // Colebrook-White k
    int m_Status = 0;                      // pipes: 0 New, 1 NewFixed, 2 Existing
    Node* m_UpstreamNode = nullptr;
    Node* m_DownstreamNode = nullptr;
    int m_Direction = 1;                   // 1: flow from the start point to the end point
    int m_ReservedInts[3] = {0, 0, 0};
    float m_EnsembleValuesA[kEnsembleValueCount];
    float m_EnsembleValuesB[kEnsembleValueCount];
    int m_RoutingLag = 1;                  // steps by which an overflow route's inflow arrives
    // Pipes: the highest upstream and downstream water level per storm (m_ResultCount entries).
    float* m_MaxUpstreamLevels = nullptr;
    float* m_MaxDownstreamLevels = nullptr;
    // Entries of each per-storm peak array held; 0 when none.
    int m_ResultCount = 0;
    // After a run with working copies: entry k is the peak profile (m_MaxLevels) of storm k's copy,
    // empty when it had none; cleared with the copies.
    std::vector<std::vector<float>> m_StormPeakProfiles;
    // The copies' peak profiles merged into m_MaxLevels since the copies were made.
    int m_ProfilesMerged = 0;

private:
    void ApplyDefaults();
    void SerializeResults(CArchive& ar, double version);
    void ReadResults(CArchive& ar, double version);
    void WriteResults(CArchive& ar);
    // Reads the end-node references of files between 98.62 and 99.08 and takes their names.
    void ReadLegacyNodeReferences(CArchive& ar);

    // Node objects that the end-node references of an old file brought with them; kept while the
    // link lives, because later records of the same file may refer to them again.
    std::vector<std::unique_ptr<CObject>> m_LegacyReferencedNodes;
};
