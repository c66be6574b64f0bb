#pragma once
// The orifice (kind 17): a flow-control device, circular (a diameter) or rectangular (a width and a
// height), with a discharge coefficient and a no-flow level (its invert, held in the route's crest
// level). Sizes are kept as typed, in millimetres. It is drawn and stored like a pump; only the full
// unsteady model routes it.

#include "overflow/Pump.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr double kDefaultOrificeCoefficient = 0.61;

// The circular orifice rating: the flow (L/s) through an orifice of the diameter (mm, as typed) at the
// head (m), Q = Cd √(19.6 H) π d² / 4 × 1000 with π taken as 3.14159. No flow at a head of 0 or less.
float OrificeFlowAtHead(const std::string& diameterText, double coefficient, float head);

// The orifice sizing wizard's message when the water level leaves the orifice no head.
inline constexpr const char* kOrificeWizardHeadMessage = "Please make the maximum water level higher";

// The orifice sizing wizard: the diameter (whole millimetres) of the circular orifice with coefficient
// C that passes the flow (m³/s) at the maximum water level. In centre-line mode the first level is the
// orifice's centre line. In no-flow mode it is the orifice's invert: the centre is first taken
// 0.0375 m above it, then the diameter is refined (at most 20 times) with the centre half the last
// diameter above the invert, until it changes by less than 0.5 mm. When the head over the centre,
// first or after a refinement, comes out below 0.001 m (the maximum level cannot drive the flow
// through an orifice that fits below it), the wizard says so (kOrificeWizardHeadMessage) and the
// result is empty. A coefficient that is not positive (which the wizard's range check refuses before)
// gives an empty result without a message.
std::optional<double> SizeOrificeDiameter(double firstLevel, double coefficient, double maximumLevel, double flow,
                                          bool noFlowMode);

// What the orifice dialog ("COrificeDlg") shows and returns. The dialog checks the values on OK and
// sets the changed flag; the element then takes them.
class COrificeDlgData : public CDialogData {
public:
    std::string m_Name;
    int m_Shape = 0;                 // 0 circular, 1 rectangular
    std::string m_Diameter;          // mm
    std::string m_Height;            // mm
    std::string m_Width;             // mm
    double m_DischargeCoefficient = kDefaultOrificeCoefficient;
    std::string m_NoFlowLevel;       // m
    int m_Changed = 0;
};

class COrifice : public CPump {
public:
    enum : int { kShapeCircular = 0, kShapeRectangular = 1 };

    // The default constructor (network reader, working copies, paste, undo) and the drawing
    // constructor: the pump's, then kind 17, empty name, Cd 0.61, circular, empty sizes; an orifice
    // takes the basic model out of the offer (g_BasicModelAvailable = 0).
    COrifice();
    COrifice(CDC* dc, CPoint point);
    ~COrifice() override;

    // ----- Overrides.

    // The route record, then the orifice's own part.
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // Complete when both end nodes are attached and the sizes of its shape are given.
    void ValidateData() override;
    // Opens the orifice dialog; on OK with a change the element takes its values. True when the data
    // changed.
    bool EditData(CPluvixView* view) override;
    // Writes the orifice into the unsteady model between its end nodes (a pit's underground
    // junction). A circular orifice is a structure link of kind 17: its diameter (m) as the
    // structure's height and diameter, the circle's area as the link's full area, 1 / Cd² as its
    // entry loss and the no-flow level above the upstream model node's invert as the crest. A
    // rectangular orifice is an orifice link of a closed rectangular section (height and width in
    // m) with flow law 3 and Cd, set off above both end nodes' inverts by the no-flow level.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;

    // ----- Orifice operations.

    // The dialog's values: shape, name, sizes and Cd as stored, the no-flow level as "%g" when it is
    // above -999 (else blank).
    void FillDialogData(COrificeDlgData& data) const;
    // Takes every value; the no-flow level becomes the crest level and both inverts.
    void ApplyDialogData(const COrificeDlgData& data);

    // The route data, the orifice's own fields, then again the end points, own position and inverts of
    // the source.
    void CopyOrificeData(const COrifice* source);
    // The flow (L/s) at the head (m) by the circular rating, whatever the shape (a rectangular orifice
    // normally has no diameter and so rates 0).
    float FlowAtHead(float head) const;
    // The orifice's own part of its record, after the route's.
    void SerializeOwnPart(CArchive& ar);

    // ----- Fields.
    std::string m_Diameter;                          // mm, circular orifice
    double m_DischargeCoefficient = kDefaultOrificeCoefficient;
    std::int32_t m_Rectangular = kShapeCircular;
    std::string m_Height;                            // mm, rectangular orifice
    std::string m_Width;                             // mm, rectangular orifice
};
