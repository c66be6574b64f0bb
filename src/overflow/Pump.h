#pragma once
// The pump (kind 15) lifts water out of a detention basin into another node. It is an overflow route
// whose spill is always its level-flow table (spill mode 1): the user's rows, framed by three extra
// entries so that the pump delivers nothing below its start level and keeps its last flow above its
// last row:
//
//   entry 0        -999.0                      0
//   entry 1        (level of row 1) - 0.0001   0
//   entries 2..n+1 the user's rows 1..n
//   entry n+2      9999.0                      flow of row n
//
// The pump is also the base of the flow-control devices (hydro-brake, orifice, weir, kinds 16 to 18).
// The four classes share the pump's run-time class and are told apart by their kind code; they keep a
// drawing position of their own between their two end points.

#include "overflow/OverflowRoute.h"

struct UnsteadyStructureRecord;

#include <span>
#include <string>
#include <vector>

// The pump dialog offers this many user rows.
inline constexpr int kMaxPumpRows = 8;
// The framing entries of a pump table: two below the user's rows and one above.
inline constexpr int kPumpTableFrameEntries = 3;

// The stored pump table for the user's rows, levels and flows as typed (read as atof reads them).
// The rows beyond the shorter of the two lists are ignored; no rows give an empty table.
void BuildPumpTable(std::span<const std::string> levels, std::span<const std::string> flows,
                    std::vector<float>& tableLevels, std::vector<float>& tableFlows);

// The flow (m³/s) of a pump table at a water level: 0 at or below the start level, otherwise the table
// interpolated linearly at the level, never below 0.
float PumpFlowAtLevel(std::span<const float> tableLevels, std::span<const float> tableFlows, float startLevel,
                      float level);

// The squared distance from (x, y) to the segment between (xs, ys) and (xe, ye), measured as the link
// base measures its own segment: to the foot of the perpendicular when it lies between the ends, else to
// the nearer end.
double SegmentDistanceSquared(double x, double y, double xs, double ys, double xe, double ye);

// What the pump dialog ("CPumpDlg") shows and returns. Row 1's level is the start level. The dialog
// checks its rows on OK, sets the row count (1 to 8) and the changed flag; the pump writes back.
class CPumpDlgData : public CDialogData {
public:
    std::string m_UpstreamName;      // for the captions
    std::string m_DownstreamName;
    std::string m_Name;
    std::string m_Levels[kMaxPumpRows];
    std::string m_Flows[kMaxPumpRows];
    int m_RowCount = 0;
    int m_Changed = 0;
};

class CPump : public COverflowRoute {
    DECLARE_SERIAL(CPump)

public:
    // The default constructor (network reader, working copies, paste, undo): kind 15, empty name,
    // spill mode 1.
    CPump();
    // The drawing constructor (Draw / Pump): the route's drawing constructor, then kind 15, empty name,
    // spill mode 1.
    CPump(CDC* dc, CPoint point);
    ~CPump() override;

    // ----- Overrides.

    // Replaces the working copies by count pumps holding a full copy of the route data, each with this
    // pump as master.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The smaller distance to the two segments from the own position to the two end points.
    float DistanceSquaredTo(double x, double y) override;
    // Complete when both end nodes are attached and the pump table has at least one entry.
    void ValidateData() override;
    // Opens the pump dialog on the name and the user rows of the table; on OK with a change the
    // table is rebuilt from the dialog's rows and the name taken. True when the data changed.
    bool EditData(CPluvixView* view) override;
    // Writes the pump into the unsteady model: a pump link (its index in the three link-index
    // fields) from the upstream node (a detention basin's separate storage node when it has one) to
    // the downstream node (a pit's underground junction), a pump record with the table's last flow
    // as its maximum, and a pump curve of type 3 on the pump's own table arrays, whose owner the
    // pump becomes.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;

    // ----- Pump operations.

    // Replaces the pump table by the user's rows (levels and flows as typed, at most 8 rows used).
    void SetPumpTable(std::span<const std::string> levels, std::span<const std::string> flows);
    // The number of user rows of the stored table (its entries less the three framing ones; 0 for an
    // empty table).
    int GetUserRowCount() const;
    // The pump's flow (m³/s) when the basin stands at the level: 0 at or below the start level (the
    // crest level), else the table at the level, never below 0.
    float FlowAtLevel(float level) const;
    // The dialog's texts for this pump: name, node names and the user rows as "%g".
    void FillDialogData(CPumpDlgData& data) const;
    // Takes the dialog's name and rows 1 to its row count.
    void ApplyDialogData(const CPumpDlgData& data);
    // The link's level-flow table as the route keeps it: levels (pumps) or head losses (hydro-brakes),
    // and flows; both hold GetTableCount() entries.
    std::span<const float> GetTableLevels() const;
    std::span<const float> GetTableFlows() const;
    int GetTableCount() const;
    // Replaces the table (the shorter list gives the count).
    void SetTable(std::vector<float> levels, std::vector<float> flows);
    // Takes the source's end points, own position and inverts (the devices' copies end with it).
    void CopyPlacement(const CPump& source);

protected:
    // The model node that a pump-like link joins at one of its end nodes: the node's own model node,
    // or for a pit its underground junction below the inlet (its surface node when surfaceOfPit is
    // set). -1 without a node.
    static int ModelNodeOfEnd(const Node* node, bool surfaceOfPit);
    // Takes the next link record for the link: its index goes into the three link-index fields and
    // the record gets the link's name. Returns the index.
    int AddOwnLinkRecord(UnsteadyNetworkData& data, UnsteadyModelCounters& counters);
    // Makes the link record at linkIndex a structure link from one model node to another, rated by
    // the next structure record, which gets the link's name; its index goes into the structure
    // model index. Returns the structure record.
    UnsteadyStructureRecord& AddStructureRecord(UnsteadyNetworkData& data, UnsteadyModelCounters& counters,
                                                int linkIndex, int upstreamNode, int downstreamNode);
};
