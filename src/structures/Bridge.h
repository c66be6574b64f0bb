#pragma once
// The bridge (kind 6): a road or rail bridge across an open channel. It sits between one incoming
// channel (the approach reach) and one outgoing channel, both of which carry cross-sections.
//
// In the basic hydraulic model the bridge gives, at every time step, the water level upstream of it
// from the flow and the tailwater: free-surface flow through the opening by a backwater-coefficient
// method with abutment and pier coefficients, checked against critical flow in the opening; pressure
// flow when the tailwater is above the deck soffit; and flow over the deck when the upstream level
// rises above the deck top. In the lite and full unsteady models the bridge is a structure link whose
// head loss is proportional to the velocity squared, calibrated from one flow and two water levels.
//
// Units: levels and lengths m, areas m², flows m³/s, velocities m/s; g = 9.8 m/s².

#include "model/Node.h"
#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class CCrossSection;

class CBridge : public Node {
    DECLARE_SERIAL(CBridge)

public:
    // Abutment types.
    static constexpr int kAbutmentNone = 0;
    static constexpr int kAbutment90DegreeWingwall = 1;
    static constexpr int kAbutment45DegreeWingwall = 2;
    static constexpr int kAbutment30DegreeWingwall = 3;
    static constexpr int kAbutmentSpillthrough = 4;
    // Pier types run from 0 ("H H H H H") to 8 ("Single circular").
    static constexpr int kPierTypeCount = 9;

    // The default constructor (project reading, working copies, paste, undo, imports): the node part,
    // then the bridge's defaults (g_BridgeCounter advances once; the name stays empty).
    CBridge();
    // The drawing constructor: the drawn node part and the defaults, then the name "B%d" with the
    // counter's value after the defaults advanced it; the counter advances once more, and the basic
    // model is offered (g_BasicModelAvailable = 1).
    CBridge(CDC* dc, CPoint point);
    ~CBridge() override;

    // ----- Overrides.

    // The node record, the opening section's record, then the bridge's own fields (reading keeps the
    // defaults of the fields a file of an older format does not hold).
    void Serialize(CArchive& ar) override;
    // A working copy: a bridge filled from this one.
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // The node's own record, then a second junction at the outgoing link's upstream invert, a
    // structure link (irregular transect of the opening section) from the node to that junction and
    // a bridge structure with the velocity-squared loss coefficient. Nothing beyond the node's record
    // without an outgoing link or without a record of the node's own. Throws std::invalid_argument
    // when the expected maximum flow is not above 0.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;
    // The "Bridge" sheet ("CBridgeDlg": the bridge page and the simplified flow properties page);
    // true when the bridge changed.
    bool EditData(CPluvixView* view) override;
    // The outgoing link's flow at the step becomes flow + extraFlow (0 below 0.001 m³/s), less the
    // node's Rational Method reduction when the default model is the Rational Method (a result below
    // -1e-4 becomes 0). The link's peak flows and the node's handed-over flow are left alone, and so is
    // flow.
    void PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex) override;
    // Clears the Rational Method accumulation; a bridge without abutments takes a copy of the last
    // section of its approach channel as its opening (a prismatic channel prepares its sections
    // first); the node's model flag is set.
    void PrepareForRun(CStorm* storm) override;
    // The basic model's level upstream of the bridge at the step (stored in the level series, with
    // the tailwater in series C); the peak level follows it. Returns 1.
    int ComputeWaterLevel(int step, double timeStep, int flag) override;
    // A bridge has no data row with ids: the text is left as it is.
    void FormatDataRowWithId(std::string& text) override;

    // ----- The operation the bridge adds, in slot order.

    // The node data, then every field of the bridge: the opening section and the pier offsets are
    // replaced by copies of the source's.
    virtual void CopyStructureData(const CBridge* source);

    // The part of the record after the node record and the opening section: pier type, pier count,
    // abutment type, pier width, soffit and deck top texts, the pier offsets (4-byte floats), the
    // weir coefficient [files after 1.28], the expected maximum flow [after 2006.04] and the two levels
    // at that flow [after 2006.06]; files after 2006.04 up to 2006.06 hold one unused text after the
    // flow. A negative or impossible pier count is refused (CArchiveException).
    void SerializeBridgeData(CArchive& ar);

    // ----- Hydraulics of the basic model.

    struct VelocityAndAlpha {
        double alpha = 1.0;     // energy coefficient
        double velocity = 0.0;  // mean velocity, m/s
    };
    // Mean velocity and energy coefficient of a section at a level for a flow. The conveyance of each
    // sub-section is A (A/P)^0.6667 / n with the section's main, LOB and ROB n; α is the strip sum
    // Σ K³/A² over the conveyance's K³/A² (1 when the section holds no water).
    static VelocityAndAlpha ComputeVelocityAndAlpha(const CCrossSection& section, double level, double flow);

    struct BaseCoefficient {
        double kb = 0.0;           // base backwater coefficient
        double m = 1.0;            // opening ratio, 0.2 .. 1
        double alpha1 = 1.0;       // energy coefficient of the approach section
        double alpha2 = 1.0;       // energy coefficient of the opening
        double openingArea = 0.0;  // An2, m²
    };
    // The base backwater coefficient at a level from the abutment type, with the opening ratio, the
    // two energy coefficients and the opening area. Without abutments the opening is the approach
    // section itself (M = 1, Kb = 0). Without an approach section: no area.
    BaseCoefficient ComputeBaseCoefficient(double level) const;
    // The pier coefficient ΔKp at a level from the share of the opening blocked by the piers, for the
    // opening ratio and the opening area (0 below 0.001 m²).
    double ComputePierCoefficient(double level, double m, double openingArea) const;
    // Pressure flow under the deck: the level upstream of the bridge for a flow and a tailwater above
    // the soffit, the larger of free pressure flow (skipped when submergedOnly) and a submerged
    // orifice. Stores the level at the step (when the level series exists) and returns it. An opening
    // without area or without net width under the soffit gives the tailwater.
    float ComputePressureFlowLevel(int step, double flow, const CCrossSection& approach, double tailwater,
                                   bool submergedOnly);

    // The last section of the first incoming link when that is a channel with sections; else null.
    CCrossSection* GetApproachSection() const;
    // The first section of the outgoing link when that is a channel with sections; else null.
    CCrossSection* GetDownstreamSection() const;
    CCrossSection& GetOpeningSection() { return *m_OpeningSection; }
    const CCrossSection& GetOpeningSection() const { return *m_OpeningSection; }
    // Replaces the opening section (a null section is replaced by a new default one).
    void SetOpeningSection(std::unique_ptr<CCrossSection> section);
    int GetPierCount() const { return static_cast<int>(m_PierOffsets.size()); }

    // The passes after which the free pressure-flow and the critical-flow iterations stop with their
    // last value (and a message once per run).
    static constexpr int kMaxIterationPasses = 500;

    // ----- Fields, in declared order.
    int m_PierType = 0;                      // 0 .. 8; other values count as 0
    int m_AbutmentType = kAbutmentNone;      // 0 .. 4; other values count as 0 ("None")
    std::string m_PierWidth;                 // width of one pier, m
    std::string m_DeckSoffitLevel;           // underside of the deck, m
    std::string m_DeckTopLevel;              // road level, m
    std::vector<float> m_PierOffsets;        // X of each pier's centre in the opening section's X
    std::string m_WeirCoefficient = "1.7";   // C of the deck-overtopping weir
    std::string m_ExpectedMaximumFlow;       // m³/s, for the unsteady models' rating
    std::string m_UpstreamLevelAtFlow;       // m
    std::string m_DownstreamLevelAtFlow;     // m

private:
    void InitBridgeDefaults();
    // The abutment type with values outside 0 .. 4 taken as "None".
    int EffectiveAbutmentType() const;
    void StoreLevel(int step, float level);
    void StoreTailwater(int step, float level);
    // The level upstream of the bridge that critical flow in the opening needs (not below the
    // tailwater).
    double ComputeCriticalLevel(double flow, double tailwater, double m, const CCrossSection& approach);
    // The level upstream of the bridge with the tailwater at or below the soffit.
    double ComputeFreeSurfaceLevel(double flow, double tailwater, const CCrossSection& approach);
    // The level upstream of the bridge with the tailwater above the soffit: pressure flow under the
    // deck and, when that level is above the deck top, a share of the flow over the deck.
    float ComputePressureAndOvertoppingLevel(int step, double flow, double tailwater, const CCrossSection& approach);

    std::unique_ptr<CCrossSection> m_OpeningSection;
};

// The data that the bridge sheet ("CBridgeDlg") shows and returns: the bridge page (deck, piers,
// abutments and the opening section) and the simplified flow properties page.
class CBridgeDlgData : public CDialogData {
public:
    // Bridge page.
    std::string m_LeftBankX;
    std::string m_LOBn;
    std::string m_MainN;
    std::string m_PierWidth;
    std::string m_RightBankX;
    std::string m_ROBn;
    std::string m_DeckSoffitLevel;
    std::string m_DeckTopLevel;
    int m_PierType = -1;
    int m_AbutmentType = -1;
    std::string m_Comments;
    std::string m_Name;
    std::string m_WeirCoefficient;
    // The working copy of the opening section: the page writes its stations, bed and bank levels back
    // into it when it is left.
    std::unique_ptr<CCrossSection> m_Section;
    std::vector<std::string> m_PierX;        // "%g" of each pier offset; the page returns its rows
    int m_LeftOnce = 0;                      // set by the page when it has been left at least once
    int m_FullForm = 1;                      // 0: reduced form (outgoing prismatic channel)
    // Simplified flow properties page.
    std::string m_ExpectedMaximumFlow;
    std::string m_UpstreamLevel;
    std::string m_DownstreamLevel;
    int m_FlowPageChanged = 0;               // set by the page when a text changed
};
