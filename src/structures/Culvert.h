#pragma once
// The road culvert (kind 7): one or more barrels (circular or box conduits) under a road
// embankment, with the road acting as a weir when the water rises over it. The culvert is built on
// the detention basin: the barrels live in the basin's outlet-conduit fields (outlet type 1 circular,
// 2 box; type 0 is an older "Submerged pipe" form rated as an orifice), the road crest in the
// high-early-discharge crest fields (crest level and length) and the road's weir coefficient in the
// basin's weir-coefficient text. The culvert adds the choice between the weir equation and a
// level-flow table for the flow over the road.
//
// In the basic model the culvert finds at each step the headwater at which the barrels and the road
// together pass the inflow. In the unsteady models it becomes two structure links (barrels and road)
// from its own node to a second node, from which the outgoing channel starts.
//
// Units: levels and lengths in m, flows in m³/s; a circular barrel's size in mm, a box barrel's width
// and height in m. The barrel slope is in %.
//
// Per-step series of a run: the node's level series holds the headwater, its series C the tailwater
// (the outgoing link's upstream level) and the element's current series the flow over the road.

#include "overflow/RouteSheet.h"
#include "platform/Services.h"
#include "structures/DetentionBasin.h"

#include <functional>
#include <string>
#include <vector>

// What the "Culvert" property sheet shows and returns: the "Culvert Data" page (CCulvertDlg) and
// the weir page of the overflow routes under the caption "Overtopping Details". Texts are as shown
// ("%G"); an empty text is a value not given.
class CCulvertSheetData : public CDialogData {
public:
    int m_StartPage = 0;                  // 0 the culvert page, 1 the overtopping page
    int m_FrictionFormula = 0;            // which roughness the page shows
    // "Culvert Data"
    std::string m_Name;
    std::string m_Comments;
    std::string m_Size;                   // "Dia. (mm)" or "Width (m)"
    std::string m_Length;
    std::string m_Height;
    int m_Barrels = 1;
    int m_Shape = 1;                      // 1 circular, 2 rectangular (0 the older form)
    std::string m_Roughness;              // of the current friction formula
    std::string m_Invert;                 // "Threshold elev (m)"
    std::string m_Slope;
    std::string m_EntryLoss;              // "Kentry + Kbends"
    int m_CulvertPageChanged = 0;         // set by the page when the person changed anything on it
    // "Overtopping Details": the mode (0 weir, 1 table), the weir texts, the table rows and the
    // page's changed flag.
    RouteSpillPageData m_Overtopping;
};

class CCulvert : public CDetentionBasin {
    DECLARE_SERIAL(CCulvert)

public:
    // Road overflow modes.
    enum : int {
        kOvertoppingWeir = 0,
        kOvertoppingTable = 1,
    };

    // The default constructor (network reader, working copies, paste, undo, imports): the basin's
    // default constructor (which advances g_BasinNameCounter), then the culvert's values; advances
    // g_CulvertNameCounter and leaves the name empty.
    CCulvert();
    // The drawing constructor: the basin's drawing constructor, the culvert's values and the name
    // "Cul%d" with g_CulvertNameCounter, which then advances.
    CCulvert(CDC* dc, CPoint point);
    ~CCulvert() override;

    // ----- Overrides.

    // The basin's record in full, then the culvert's: int table count, int mode and the rows as
    // (float level, float flow). Files of version 2004.29 and older hold no culvert part.
    void Serialize(CArchive& ar) override;
    // A working copy: a culvert filled from this one (with the table).
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The engine records: the own node, a second junction, the barrel link and structure, the road
    // link and structure. Nothing beyond the node's record without one of the node's own.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The "Culvert" property sheet (dialog "CCulvertSheet"): Cancel changes nothing; OK with a
    // change on either page records a data-change step and then copies the values back. While the
    // road crest is not clear of the barrels (the message is shown) or weir mode lacks a crest
    // length, the sheet opens again on the overtopping page. True when any OK applied changes.
    bool EditData(CPluvixView* view) override;
    void FillSheetData(CCulvertSheetData& data) const;
    // Takes the pages' values (empty texts read as 0); the name keeps at most 40 characters.
    void ApplySheetData(const CCulvertSheetData& data);
    // Complete when the culvert has an outgoing link and the barrel roughness of the current friction
    // formula (k, n or C) is not negative.
    void ValidateData() override;
    // Inflow = flow + extraFlow; the handed-over flow = flow. The outgoing link's flow at the step
    // becomes flow + extraFlow (none below 0.001 m³/s), less the node's Rational Method reduction
    // under the Rational Method (a result below -1e-4 becoming 0). Peak flows are not touched.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // The basic model's headwater at the step (see SolveHeadwater); returns 1.
    int ComputeWaterLevel(int step, double timeStep, int flag) override;
    // A culvert gives no data row with an identifier.
    void FormatDataRowWithId(std::string& text) override;

    // Copies the basin's data, then the overtopping mode and table.
    void CopyStructureData(const CDetentionBasin* source) override;

    // ----- Hydraulics.

    // The flow over the road at headwater h: 0 unless h is above the crest level; the table
    // interpolated at h, or C × crest length × (h - crest)^1.5 with C the weir coefficient text.
    // Never negative.
    float ComputeRoadOverflow(float h) const;
    // The flow through the barrels at headwater h for one pass of the outlet rating (no tailwater
    // iteration). 0 without an outgoing link.
    float ComputeBarrelFlow(float h, float tailwater, int step) const;
    // The inlet-control capacity of the barrels at headwater h; 0 for a head below 1 mm.
    float ComputeInletControlFlow(float h) const;

    // What the headwater search needs and what it finds.
    struct HeadwaterInput {
        float inflow = 0.0f;       // m³/s
        float crestLevel = 0.0f;   // the road crest
        float invert = 0.0f;       // the barrel invert
        float tailwater = 0.0f;    // the outgoing link's upstream level
    };
    struct HeadwaterResult {
        float level = 0.0f;
        float roadOverflow = 0.0f; // of the last evaluation
        bool drowned = false;      // the search ended below the tailwater: level = tailwater
        bool passLimitReached = false;
    };
    // Secant steps inside a moving bracket from the crest level until the barrels (barrelFlow) and
    // the road (roadFlow) together pass the inflow within 1 mm of level; at most kMaxHeadwaterPasses
    // passes. The search stops early at a bracket crossing or after more than 10 corrections at the
    // floor max(invert, tailwater) + 0.001 m. For an inflow below 0.001 m³/s nothing is searched.
    static HeadwaterResult SolveHeadwater(const HeadwaterInput& input, const std::function<float(float)>& barrelFlow,
                                          const std::function<float(float)>& roadFlow);
    static constexpr int kMaxHeadwaterPasses = 500;

    // ----- The property sheet's model side.

    // Table mode's table: the rows replace the table, and the road crest level becomes the table's
    // level at zero flow. Rows beyond the shorter of the two arrays are dropped.
    void ApplyOvertoppingTable(const std::vector<float>& levels, const std::vector<float>& flows);
    // The top of the barrels: invert + diameter / 1000 (circular) or invert + height (box).
    float GetBarrelTop() const;
    // The road crest must lie at least 0.01 m (0.0099 m with rounding) above the top of the barrels.
    // False with the message text set when it does not.
    bool CrestClearsBarrels(std::string& message) const;

    int GetOvertoppingRowCount() const { return static_cast<int>(m_OvertoppingLevels.size()); }

    // ----- Fields, after the basin's, in declared order.
    int m_OvertoppingMode = kOvertoppingWeir;
    std::vector<float> m_OvertoppingLevels;  // upstream water levels of the table, m
    std::vector<float> m_OvertoppingFlows;   // flow over the road at each level, m³/s

protected:
    // The culvert's part of the record, after the basin's.
    void ReadCulvertPart(CArchive& ar);
    void WriteCulvertPart(CArchive& ar);

private:
    void ApplyCulvertDefaults();
    // The barrels' own section and roughness, or the outgoing pipe's for a conduit without a length.
    float CircularBarrelFlow(float h, int step) const;
    float BoxBarrelFlow(float h, int step) const;
    float OrificeBarrelFlow(float h, float tailwater) const;
    // The water level at the step of the outgoing link's downstream node; -9999 when none is known.
    float DownstreamNodeLevel(int step) const;
};
