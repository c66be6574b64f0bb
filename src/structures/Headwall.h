#pragma once
// The headwall (kind 14): the node at the upstream end of a culvert drawn as a pipe. Its outgoing
// link is the pipe (the culvert's barrels), its surface-level text is its overflow level, and an
// outgoing overflow route may take what the culvert cannot accept. The headwall gives the
// inlet-control capacity of the pipe (the flow that enters the barrels at a headwater level) and
// splits an arriving flow between the culvert and the overflow route.
//
// Units: levels in m, flows in m³/s; the pipe keeps its diameter in mm and its width and height in m.

#include "model/Node.h"
#include "platform/Services.h"

#include <functional>
#include <optional>
#include <string>

class ImportRow;

class CHeadwall : public Node {
    DECLARE_SERIAL(CHeadwall)

public:
    // The node layer's row with the headwall's own Ku.
    void WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex) override;
    // The default constructor (network reader, working copies, paste, undo, imports) and the drawing
    // constructor: the node part, then the headwall's defaults with the name "HW%d" from
    // g_HeadwallNameCounter, which then advances (also for copies and headwalls read from a file).
    CHeadwall();
    CHeadwall(CDC* dc, CPoint point);
    ~CHeadwall() override;

    // ----- Overrides.

    // The node record, then the entry loss coefficient text (in every format).
    void Serialize(CArchive& ar) override;
    // A working copy: a headwall filled from this one.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The "Headwall" dialog ("CHeadwallDlg"). When it closes with OK and a text changed, one data
    // change step is recorded first, then the name, notes, entry loss coefficient and overflow level
    // are taken over. True when the headwall changed.
    bool EditData(CPluvixView* view) override;
    // The node's own record, then a second junction at the pipe's upstream invert joined to the
    // node by a structure link with a circular (kind 4) or box (kind 5) barrel entrance. Nothing
    // beyond the node's record without an outgoing pipe or without a record of the node's own.
    // Throws std::invalid_argument for an entry loss coefficient of 0 or less.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The node's merge; a copy's capacity-exceeded flag, when set, sets the master's.
    void MergeWorkingCopyResults(int copyIndex) override;
    // Complete when the overflow level and the entry loss coefficient are given and the headwall
    // has an outgoing link.
    void ValidateData() override;
    // Hands the step's flow to the outgoing pipe: flow (updated in place) = flow + extraFlow; in a
    // design run only the culvert's share of it (the split with the flag set); less the node's
    // Rational Method reduction when the default model is the Rational Method; below 0.001 m³/s
    // none. The pipe's flow at the step and its peak flows take it; so does the headwall's
    // handed-over flow.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // The node's preparation; then a headwall can always overflow (no bolted-down lid), its surface
    // level is the overflow level, the inlet capacity at the overflow level is computed and the
    // design level is the overflow level less g_MinPitFreeboard (the overflow level itself in a
    // design run for the major storms).
    void PrepareForRun(CStorm* storm) override;
    // The basic model's water level at the step (HeadwallLevel.cpp): the overflow level while the
    // pipe's flow reaches the lesser of the flow its end levels drive and the inlet capacity at
    // overflow (the pipe's flow is then cut to that limit: the headwall is overtopped); else the
    // pipe's upstream level plus its entry loss, raised to the inlet-control headwater of the flow.
    // Returns 1.
    int ComputeWaterLevel(int step, double timeStep, int flag) override;
    // Spreadsheet rows of the headwall.
    void FormatResultsRow(std::string& text, int checkLayout) override;
    void FormatDataRow(std::string& text) override;
    void FormatDataRowWithId(std::string& text) override;

    // ----- The operation the headwall adds, in slot order.

    // The node data, then the entry loss coefficient text.
    virtual void CopyStructureData(const CHeadwall* source);

    // ----- Hydraulics.

    // Inlet-control capacity of the outgoing pipe with the water at the level (without one, at the
    // overflow level). 0 when the outgoing link is missing or not a pipe, and for a headwater at or
    // below the pipe's upstream invert.
    float InletControlCapacity(std::optional<float> level = std::nullopt) const;
    // The part of an arriving flow that enters the culvert; the rest (arriving - culvert) bypasses
    // by the first outgoing overflow route. With split 0 or without a route, a flow above the
    // capacity at overflow gives the capacity at the overflow level.
    float SplitFlow(float arriving, int split) const;
    // The split of an arriving flow above the capacity at overflow between the culvert and a spill
    // route: bisection on the bypass b between 0 and (arriving - capacityAtOverflow) until the
    // route's levels for the two bracketing bypasses lie within 0.001 m; at each trial the culvert
    // takes capacityAtLevel(spillLevelForFlow(b)). Returns the culvert's flow. When the bracket is
    // still open after kMaxSplitSteps steps (a route whose spill level jumps) the last culvert flow
    // is kept and the user is told once per run, by the headwall's name (kSplitLimitMessage).
    static float SolveFlowSplit(float arriving, float capacityAtOverflow, float crestLevel,
                                const std::function<float(float)>& spillLevelForFlow,
                                const std::function<float(float)>& capacityAtLevel,
                                const std::string& headwallName = std::string());
    static constexpr int kMaxSplitSteps = 100;
    // Headwall name, steps, the levels still apart (m), the culvert's flow kept (m³/s).
    static constexpr const char* kSplitLimitMessage =
        "The flow at headwall %s could not be split between the culvert and the overflow route within %d steps "
        "(the route's levels still %.3f m apart).  The culvert is taken to carry %.3f cu.m/s.";

    // ----- Other operations.

    // Checks an imported node row for a headwall (the plain node's check first); report receives
    // the row's line. True when usable.
    static bool ValidateImportRow(const ImportRow& row, std::string& report);
    // The overflow level: the surface-level text as a number.
    float GetOverflowLevel() const;

    // ----- Fields, in declared order.
    std::string m_EntryLossCoefficient = "0.5";  // K (entry) of the culvert inlet
    float m_InletCapacityAtOverflow = 0.0f;      // run time, set by the run's preparation
    int m_CapacityExceeded = 0;                  // run result: flow above the capacity had no route to leave by

private:
    void ApplyHeadwallDefaults();
};

// What the "Headwall" dialog ("CHeadwallDlg") shows and returns.
class CHeadwallDlgData : public CDialogData {
public:
    const CHeadwall* m_Headwall = nullptr;  // the headwall edited: its own name is no clash
    std::string m_Name;
    std::string m_Comments;
    std::string m_EntryLossCoefficient;
    std::string m_OverflowLevel;            // the node's surface-level text
    int m_Changed = 0;                      // set by OK when any of the four texts differs
};
