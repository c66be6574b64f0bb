#pragma once
// The hydro-brake (kind 16): a flow-control device given by a table of head loss (m) against flow
// (L/s, as entered), with a no-flow level below which it passes nothing. It is drawn and stored like a
// pump; its table lives in the route's spill table (x head losses, y flows, no framing rows) and its
// no-flow level in the route's crest level. Only the unsteady models route it.

#include "overflow/Pump.h"

#include <string>

// The no-flow level of a hydro-brake that has none yet.
inline constexpr float kHydroBrakeUnsetLevel = -9999.0f;
inline constexpr int kHydroBrakeCoefficientCount = 8;

// The hydro-brake rating: the flow (L/s) at the head loss, interpolated linearly in the table (x head
// losses, y flows, as InterpolateTable extends it beyond either end); -999.0 for an empty table.
float HydroBrakeFlowAtHead(std::span<const float> headLosses, std::span<const float> flows, float head);

// The rows of the hydro-brake dialog's table.
inline constexpr int kHydroBrakeDialogRows = 100;

// What the hydro-brake dialog ("CHydroBrakeDlg") shows and returns: texts of the name, the no-flow
// level and the table's two columns (head loss m, flow L/s). The dialog checks them on OK and sets the
// changed flag; the element then takes them.
class CHydroBrakeDlgData : public CDialogData {
public:
    std::string m_Name;
    std::string m_NoFlowLevel;
    std::string m_HeadLosses[kHydroBrakeDialogRows];
    std::string m_Flows[kHydroBrakeDialogRows];
    int m_Changed = 0;
};

class CHydroBrake : public CPump {
public:
    // The default constructor (network reader, working copies, paste, undo) and the drawing
    // constructor: the pump's, then kind 16, empty name, the default coefficients, the no-flow level
    // unset; a hydro-brake takes the basic model out of the offer (g_BasicModelAvailable = 0).
    CHydroBrake();
    CHydroBrake(CDC* dc, CPoint point);
    ~CHydroBrake() override;

    // ----- Overrides.

    // The route record, then the hydro-brake's own part.
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // Complete when both end nodes are attached and the head table is not empty.
    void ValidateData() override;
    // Opens the hydro-brake dialog; on OK with a change the element takes its values. True when the
    // data changed.
    bool EditData(CPluvixView* view) override;
    // Writes the hydro-brake into the unsteady model: a structure link of kind 16 between its end
    // nodes (a pit's underground junction), on the hydro-brake's own table (head losses in m, flows
    // in L/s as entered), with the no-flow level itself as the crest: an absolute level.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;

    // ----- Hydro-brake operations.

    // The dialog's texts: the name, the no-flow level as "%g" when it is above -999 (else blank) and
    // the table's rows as "%g".
    void FillDialogData(CHydroBrakeDlgData& data) const;
    // Takes the name, the no-flow level as the crest level and both inverts, and the table from the
    // rows whose two texts are both given, in their order.
    void ApplyDialogData(const CHydroBrakeDlgData& data);

    // The route data, the hydro-brake's own fields, then again the end points, own position and
    // inverts of the source.
    void CopyHydroBrakeData(const CHydroBrake* source);
    // The flow (L/s) at the head (m); -999.0 while the table is empty.
    float FlowAtHead(float head) const;
    void SetDefaultCoefficients();
    // The hydro-brake's own part of its record, after the route's.
    void SerializeOwnPart(CArchive& ar);

    // ----- Fields. The two texts and eight coefficients are kept in the record and copied only.
    std::string m_StoredTexts[2];
    double m_Coefficients[kHydroBrakeCoefficientCount] = {};
};
