#pragma once
// The weir (kind 18): a flow-control device of five types rated by the weir equation Q = C L H^k (the
// exponent and the lengths by type) or, for a parabolic broad-crested weir over a road, by the shape of
// the road's crown. Its numbers are kept as typed; the parabola's height and distance travel in the
// route's sag-pit weir texts 2 and 3. It is drawn and stored like a pump; only the full unsteady model
// routes it.

#include "overflow/Pump.h"

class shapelist;

#include <cstdint>
#include <string>

// The stored weir types.
enum : int {
    kWeirRectangularTransverse = 0,
    kWeirRectangularSideSpill = 1,
    kWeirVNotch = 2,
    kWeirTrapezoidal = 3,
    kWeirParabolic = 13,
};

// The numbers of a weir's rating, read from its texts.
struct WeirRatingData {
    int type = kWeirRectangularTransverse;
    double crestLength = 0.0;        // L, m
    double coefficient = 0.0;        // C ("Cdisch")
    double sideSlope = 0.0;          // X, horizontal to 1 vertical
    double parabolaHeight = 0.0;     // h, m
    double parabolaDistance = 0.0;   // d, m
};

// The weir rating (m³/s) at the head H (m) above the crest:
//   0 transverse      C L H^1.5
//   1 side spill      C L H^(5/3); -C L (-H)^1.5 for H < 0
//   2 V notch         C X H^2.5
//   3 trapezoidal     C L H^1.5 (as a float) + C X H^2.5
//   13 parabolic      0.9 √(0.75 × 9.8 d² / (4 h)) H²
// Every type but the side spill passes nothing at a head of 0 or less; a parabola without height, or a
// type of no other value, rates 0.
float WeirFlowAtHead(const WeirRatingData& weir, float head);

// The engine's parabolic-weir law of this procedures version and later is the one the weir rating
// uses.
inline constexpr double kParabolicWeirProceduresVersion = 2017.13;

// Raises g_ProceduresVersion to kParabolicWeirProceduresVersion when the run uses an unsteady model
// (g_UnsteadyHydraulics), the network holds a parabolic weir and the version is lower. The run calls
// it once before its storms run, so that no storm task writes the project's procedures version.
// True when the version was raised.
bool RaiseProceduresVersionForParabolicWeirs(const shapelist& network);

// What the weir dialog ("CWeirDlg") shows and returns. The dialog's type index counts the parabolic
// weir as 4; it sets the changed flag on OK.
class CWeirDlgData : public CDialogData {
public:
    Node* m_UpstreamNode = nullptr;
    int m_TypeIndex = 0;
    std::string m_Name;
    std::string m_CrestLength;
    std::string m_CrestLevel;
    std::string m_Cdisch;
    std::string m_SideSlope;
    std::string m_ParabolaDistance;
    std::string m_ParabolaHeight;
    int m_Changed = 0;
};

// The parabolic weir's index in the weir dialog's list of types.
inline constexpr int kWeirDialogParabolicIndex = 4;

class CWeir : public CPump {
public:
    // The default constructor (network reader, working copies, paste, undo) and the drawing
    // constructor: the pump's, then kind 18, empty name, a transverse weir with empty texts and a
    // parabola distance of "10"; a weir takes the basic model out of the offer
    // (g_BasicModelAvailable = 0).
    CWeir();
    CWeir(CDC* dc, CPoint point);
    ~CWeir() override;

    // ----- Overrides.

    // The route record, then the weir's own part.
    void Serialize(CArchive& ar) override;
    std::unique_ptr<cadshape> MakeWorkingCopy(int count) const override;
    // Complete when both end nodes are attached and the texts its type needs are given (a parabolic
    // weir further by its upstream node).
    void ValidateData() override;
    // Refuses without an upstream node ("Please draw an upstream node before specifying data for this
    // weir.") or with an upstream pit without its main data or an incomplete upstream basin; otherwise
    // opens the weir dialog and on OK with a change takes its values back. True when the data changed.
    bool EditData(CPluvixView* view) override;
    // Writes the weir into the unsteady model: a structure link between its end nodes (a pit's
    // underground junction; a parabolic weir joins a pit at its surface node) with the weir type as
    // the structure kind, Cdisch as both weir coefficients, the crest length, side slope and parabola
    // dimensions, and the crest level above the upstream model node's invert as the crest. The
    // rectangular, V-notch and trapezoidal weirs get the section of their shape (bottom width in ft,
    // side slope). The procedures version a parabolic weir needs is raised before the storms run
    // (RaiseProceduresVersionForParabolicWeirs), not here: storm tasks build their models at once.
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override;

    // ----- Weir operations.

    // The dialog's texts for this weir.
    void FillDialogData(CWeirDlgData& data) const;
    // Takes the dialog's name, type and texts; the crest level becomes the route's crest level and
    // both inverts.
    void ApplyDialogData(const CWeirDlgData& data);

    // The route data, the weir's own fields, then again the end points, own position and inverts of
    // the source.
    void CopyWeirData(const CWeir* source);
    // The flow (m³/s) at the head (m) above the crest.
    float FlowAtHead(float head) const;
    // The weir's numbers as the rating reads them (atof of each text; an empty text is 0).
    WeirRatingData GetRatingData() const;
    // The parabola's height and distance (the route's sag-pit weir texts 2 and 3).
    const std::string& GetParabolaHeight() const { return m_SagWeirTexts[1]; }
    const std::string& GetParabolaDistance() const { return m_SagWeirTexts[2]; }
    void SetParabola(const std::string& height, const std::string& distance);
    // The weir's own part of its record, after the route's.
    void SerializeOwnPart(CArchive& ar);

    // ----- Fields.
    std::int32_t m_WeirType = kWeirRectangularTransverse;
    std::string m_WeirCrestLength;    // m
    std::string m_Cdisch;
    std::string m_SideSlope;
    std::string m_WeirCrestLevel;     // m; the bottom level of a V notch
};
