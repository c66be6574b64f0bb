#pragma once
// Inlet capacity relations that turn a few geometric inputs into the capacity data of a pit size:
// - the on-grade table (approach flow Qa -> captured flow Qin) of a grate, a kerb inlet or both in a
//   street gutter, and of a grate in a swale, by the interception methods of the US Federal Highway
//   Administration's HEC-22 (Urban Drainage Design Manual) in SI units;
// - the sag table (ponded depth D -> capacity Qin) from the weir equation at low depths, the orifice
//   equation at high depths and an intermediate value between them (FHWA Circular 12, Pavement
//   Drainage);
// - the coefficient VCAP2 of the old sag relation for a sag pit on a straight road.
// The table generators produce the rows as the capacity pages show them (texts); InletTablePoints
// turns such rows into the numbers a pit size stores. Nothing here talks to the user.

#include <optional>
#include <string>
#include <vector>

// Inlet types of the on-grade wizard, in the order of its choice.
enum InletType { kGrateInStreet = 0, kKerbInStreet = 1, kKerbAndGrateInStreet = 2, kGrateInSwale = 3 };

// Grate types, in the order of the wizard's choice.
enum GrateType {
    kGrateReticuline = 0,
    kGrateTiltBar30 = 1,
    kGrateP50x100 = 2,
    kGrateTiltBar45 = 3,
    kGrateCurvedVane = 4,
    kGrateP30 = 5,
    kGrateP50 = 6,
};
constexpr int kGrateTypeCount = 7;

// The choice texts of the two wizard dialogs.
extern const char* const kInletTypeNames[4];
extern const char* const kGrateTypeNames[kGrateTypeCount];

// Splash-over velocity V0 (m/s) of a grate type for a grate length Lg (m); 0 for an unknown type.
double GrateSplashOverVelocity(int grateType, double grateLength);

// A street inlet, as typed in the street dialog (slopes in %, lengths in m, angle in degrees). The
// defaults are those of a newly opened dialog; the grade and the inlet dimensions start at 0.
struct StreetInletData {
    int inletType = kGrateInStreet;
    int grateType = kGrateReticuline;
    double roadCrossfall = 3.0;        // Sr, %
    double gutterCrossfall = 5.0;      // Sg, %
    double inletGutterCrossfall = 5.0; // Si, %
    double grade = 0.0;                // SL, %
    double gutterWidth = 0.45;         // W
    double halfRoadWidth = 4.0;        // B, including the gutter
    double gutterDepth = 0.2;          // dg, the kerb depth the depth iteration starts from
    double gutterFaceSlope = 90.0;     // theta, degrees
    double roadN = 0.014;              // nr
    double gutterN = 0.012;            // ng
    double adjustmentFactor = 0.8;     // AF, multiplies the gutter flow coefficient
    double kerbLength = 0.0;           // Lk
    double grateWidth = 0.0;           // Wg, width of the depressed gutter or grate
    double grateLength = 0.0;          // Lg
};

// A grate in a swale, as typed in the swale dialog.
struct SwaleInletData {
    int grateType = kGrateReticuline;
    double bedWidth = 0.0;    // Bw, m
    double sideSlope = 0.0;   // z, horizontal per vertical
    double channelDepth = 0.0; // Dc, m
    double manningN = 0.0;    // n
    double baseSlope = 0.0;   // ib, inward slope of the base, %
    double grade = 0.0;       // S, %
    double grateWidth = 0.0;  // Wg, m
    double grateLength = 0.0; // Lg, m
};

// One range check of a wizard dialog: the box's label and its bounds as the message quotes them.
struct InletRangeCheck {
    std::string label;
    std::string minText;
    std::string maxText;
};

// The first range check of the street dialog's OK that the data fail, in the dialog's order; none
// when all pass. The inlet type decides which inlet dimensions are checked: the grate's unless the
// inlet is a kerb alone, the kerb's unless it is a grate alone. Both gutter crossfalls are checked.
std::optional<InletRangeCheck> FindStreetRangeFailure(const StreetInletData& data);
// The same for the swale dialog; the grate-width rule is FindSwaleGrateWidthError.
std::optional<InletRangeCheck> FindSwaleRangeFailure(const SwaleInletData& data);
// True when the swale's bed is narrower than its grate (refused with kSwaleGrateWidthMessage).
bool FindSwaleGrateWidthError(const SwaleInletData& data);

extern const char* const kSwaleGrateWidthMessage;
extern const char* const kSagTableNotSensibleMessage;

// The approach flows of the generated on-grade tables, m3/s: 38 rows 0 to 2.0 for a street, 48 rows
// 0 to 4.0 for a swale.
std::vector<double> GenerateApproachFlows(bool swale);

// The flow relations of a street gutter with its road (street generation, in m, m3/s).
class StreetGutter {
public:
    // Takes the data with the adjustments of the inlet type applied (Lk 0 for a grate in a street,
    // Lg and Wg 0 for a kerb in a street).
    explicit StreetGutter(const StreetInletData& data);

    // Flow at a depth y at the kerb.
    double FlowAtDepth(double y) const;
    // Depth at the kerb carrying the flow q, iterated to the tolerance (at most 200 rounds).
    double DepthForFlow(double q, double tolerance) const;
    // Flow Qk intercepted by the kerb opening upstream of the grate (length Lk - Lg).
    double KerbInterception(double q) const;
    // Flow Qg intercepted by the grate of the flow r left after the kerb.
    double GrateInterception(double r) const;

    const StreetInletData& Data() const { return m_Data; }

private:
    StreetInletData m_Data;
    double m_Sr, m_Sg, m_Si, m_SL;
    double m_A;  // depth of the gutter at the kerb below the road line
    double m_V;  // width of the gutter section including the kerb face
    double m_S;  // effective gutter crossfall a / v
    double m_D;  // rise of the road from the gutter edge to the crown
    double m_K;  // 0.375 AF sqrt(SL)
    double m_Q0; // flow at the gutter depth dg
};

// Captured flow of a grate in a swale for the approach flow q.
double SwaleCapturedFlow(const SwaleInletData& data, double q);

// One row of a capacity table as the capacity pages show it.
struct InletTableRow {
    std::string x; // approach flow or depth
    std::string y; // captured flow or capacity
};

// The on-grade table of a street inlet: 38 rows, the approach flow with "%g" and the captured flow
// Qk + Qg with "%.3f". The inlet type's adjustments are applied here.
std::vector<InletTableRow> GenerateStreetInletTable(const StreetInletData& data);
// The on-grade table of a grate in a swale: 48 rows.
std::vector<InletTableRow> GenerateSwaleInletTable(const SwaleInletData& data);

// Inlet capacity (m3/s) at a ponded depth d of a sag inlet of the perimeter P (m) that accepts inflow
// and the clear opening area A (m2): weir flow at low depths, orifice flow at high depths.
double SagInletCapacity(double perimeter, double area, double depth);

// The sag table of a sag inlet up to the maximum ponded depth H (m): the first row ("0", "0"), then
// rows of depth and capacity with "%.3f". When a capacity comes out smaller than the one above it,
// sensible is false and only the first row is kept.
struct SagTable {
    std::vector<InletTableRow> rows;
    bool sensible = true;
};
SagTable GenerateSagInletTable(double perimeter, double area, double maxDepth);

// VCAP2 of the old sag relation (VCAP1 0, VCAP3 0.5: capacity = VCAP2 x V^0.5, V the ponded volume)
// for a sag pit on a straight road, from the left and right gutter slopes and the road cross slope
// (%) and the perimeter accepting inflow (m); 0 when a gutter slope is 0.
float ComputeSagPitVcap2(float leftSlope, float rightSlope, float crossSlope, float perimeter);

// The numbers of table rows as the pit size stores them (each text read as a decimal number).
void InletTablePoints(const std::vector<InletTableRow>& rows, std::vector<float>& x, std::vector<float>& y);
