/*
 * Works out how much water an inlet takes, as rows of text for a capacity table, from slopes,
 * widths, roughness and grate or kerb sizes. The on-grade tables step through fixed approach
 * flows, find the water depth for each by iteration, and split the flow into a part over the grate
 * and a part beside it; in a street the kerb takes its share first. The sag table steps through
 * depths instead and moves from weir to orifice flow. The relations divide by slopes, roughness
 * and widths without checking them, so the range checks belong before the generators.
 */
#include "structures/InletCapacity.h"

#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

const char* const kInletTypeNames[4] = {"Grate in Street", "Kerb in Street", "Kerb + Grate in Street",
                                        "Grate in Swale"};
// The order must follow GrateType, as must the coefficient rows in GrateSplashOverVelocity,
// because both are indexed by the same number.
const char* const kGrateTypeNames[kGrateTypeCount] = {
    "Reticuline", "30 degree - 85 Tilt Bar", "P-50 x 100", "45 degree - 85 Tilt Bar", "Curved Vane", "P - 30", "P - 50"};

const char* const kSwaleGrateWidthMessage = "ERROR:  Width of Grate cannot be greater than Channel Bed Width";
const char* const kSagTableNotSensibleMessage =
    "Sorry.  The wizard cannot calculate sensible values for this Perimeter and Area.";

namespace {

// The depth iterations converge within a few rounds over the accepted ranges; the cap only keeps
// data outside them from looping for ever.
constexpr int kMaxDepthRounds = 200;

// Zero for a depth at or below zero, since a negative base with a fractional power would give NaN.
double Pow83(double x) { return x > 0.0 ? std::pow(x, 8.0 / 3.0) : 0.0; }

// Ratio of the flow over a width w of the gutter to the whole flow of a spread T (composite gutter).
double FrontalRatio(double spread, double width, double ratio)
{
    // A spread no wider than w lies wholly over it. Leaving here also keeps the next line from
    // dividing by zero when the two are equal.
    if (spread / width <= 1.0) return 1.0;
    // With ratio 1 (gutter and road equally steep), spread 2 and width 1, 2^2.67 is about 6.36, so
    // the result is 1 / (1 + 1 / 5.36), about 0.84.
    return 1.0 / (1.0 + ratio / (std::pow(1.0 + ratio / (spread / width - 1.0), 2.67) - 1.0));
}

// The bounds stay texts so that a message can quote them exactly as written; they are turned into
// numbers only for the comparison.
struct Check {
    const char* label;
    double value;
    const char* minText;
    const char* maxText;
};

std::optional<InletRangeCheck> FirstFailure(const std::vector<Check>& checks)
{
    for (const Check& c : checks) {
        // Both bounds are inclusive. The negated comparisons make a NaN value fail, which plain
        // "less than" and "greater than" tests would let through.
        if (!(c.value >= TextToDouble(c.minText)) || !(c.value <= TextToDouble(c.maxText))) {
            return InletRangeCheck{c.label, c.minText, c.maxText};
        }
    }
    return std::nullopt;
}

// The inlet type's adjustments of the street generation.
StreetInletData Adjusted(const StreetInletData& data)
{
    StreetInletData d = data;
    // Without kerb length the opening upstream of the grate is not positive, so KerbInterception
    // gives 0 and the whole flow reaches the grate.
    if (d.inletType == kGrateInStreet) d.kerbLength = 0.0;
    // Without grate sizes GrateInterception gives 0, and the full kerb length counts as opening.
    if (d.inletType == kKerbInStreet) {
        d.grateLength = 0.0;
        d.grateWidth = 0.0;
    }
    return d;
}

} // namespace

double GrateSplashOverVelocity(int grateType, double grateLength)
{
    struct Fit {
        double coefficient, exponent;
    };
    // Velocity = coefficient x length^exponent, so for a grate 1 m long it equals the coefficient,
    // such as 1.9953 for type 0.
    static constexpr Fit kFits[kGrateTypeCount] = {
        {1.9953, 0.8696}, {2.0204, 0.754}, {1.9845, 0.6465}, {2.087, 0.6004},
        {2.4379, 0.6041}, {2.5261, 0.4976}, {3.1844, 0.4997},
    };
    // With a result of 0 the callers treat the whole water velocity as excess over the splash-over
    // limit, which lowers the frontal capture.
    if (grateType < 0 || grateType >= kGrateTypeCount || grateLength <= 0.0) return 0.0;
    const Fit& f = kFits[grateType];
    return f.coefficient * std::pow(grateLength, f.exponent);
}

std::optional<InletRangeCheck> FindStreetRangeFailure(const StreetInletData& data)
{
    // The order decides which failure is reported, because FirstFailure stops at the first one.
    std::vector<Check> checks = {
        {"Longitudinal Grade (%)", data.grade, "0.1", "45"},
        // Both crossfalls of the gutter are bounded: a zero or negative one has no flow relation.
        {"Gutter Crossfall (%)", data.gutterCrossfall, "0.1", "99"},
        {"Inlet Gutter Crossfall (%)", data.inletGutterCrossfall, "0.1", "99"},
        {"Gutter Depth (m)", data.gutterDepth, ".1", "1"},
        {"Gutter Face Slope (degrees)", data.gutterFaceSlope, "20", "90"},
        {"Manning's n of Gutter", data.gutterN, ".012", ".03"},
        {"Manning's n of Road", data.roadN, ".012", ".03"},
        {"Gutter Width (m)", data.gutterWidth, ".1", "2"},
        {"Half Road Width (including gutter) (m)", data.halfRoadWidth, "1", "20"},
        {"Longitudinal Grade (%)", data.grade, "0.1", "30"},
        {"Road Crossfall (%)", data.roadCrossfall, "0.1", "20"},
        {"Adjustment Factor", data.adjustmentFactor, ".5", "1"},
    };
    if (data.inletType != kKerbInStreet) {
        checks.push_back({"Length of Grate (m)", data.grateLength, ".1", "20"});
        checks.push_back({"Width of Depressed Gutter or Grate (m)", data.grateWidth, ".1", "5"});
    }
    if (data.inletType != kGrateInStreet) checks.push_back({"Kerb Inlet Length (m)", data.kerbLength, "0.1", "20"});
    return FirstFailure(checks);
}

std::optional<InletRangeCheck> FindSwaleRangeFailure(const SwaleInletData& data)
{
    // A bed width of 0 passes here, but as the grate must be at least 0.1 m wide,
    // FindSwaleGrateWidthError then refuses it.
    return FirstFailure({
        {"Longitudinal Grade (%)", data.grade, ".1", "45"},
        {"Channel Bed Width (m)", data.bedWidth, "0", "99"},
        {"Channel Depth (m)", data.channelDepth, ".1", "10"},
        {"Channel Side Slope (1:?) V:H", data.sideSlope, "0", "20"},
        {"Manning's n of Channel", data.manningN, "0.01", "0.1"},
        {"Inward Slope of Base % (used when base width exceeds grate width)", data.baseSlope, "0", "99"},
        {"Length of Grate (m)", data.grateLength, ".1", "20"},
        {"Width of Grate (m)", data.grateWidth, ".1", "30"},
    });
}

// Equal widths are accepted. A wider grate could push the frontal ratio in SwaleCapturedFlow above
// 1 and make the side share negative.
bool FindSwaleGrateWidthError(const SwaleInletData& data) { return data.bedWidth < data.grateWidth; }

std::vector<double> GenerateApproachFlows(bool swale)
{
    // The counts fit the steps below: 38 rows end at 2.0, and the swale's ten further rows of 0.2
    // end at 4.0. Changing a step or limit moves the end of the table.
    const int rows = swale ? 48 : 38;
    std::vector<double> flows;
    flows.reserve(static_cast<std::size_t>(rows));
    // Starts one step below zero because the step is added before the flow is stored, so the first
    // row is 0.
    double q = -0.005;
    for (int i = 0; i < rows; ++i) {
        double step;
        // Limits such as 0.0999 sit just under the round value: q is a running sum, and a rounding
        // error must not add another small step at 0.1.
        if (q < (swale ? 0.019999 : 0.02))
            step = 0.005;
        else if (q < (swale ? 0.09999 : 0.0999))
            step = 0.01;
        else if (q < (swale ? 0.19999 : 0.1999))
            step = 0.025;
        else if (q < (swale ? 0.49999 : 0.4999))
            step = 0.05;
        else if (!swale || q < 1.99999)
            step = 0.1;
        else
            step = 0.2;
        q += step;
        flows.push_back(q);
    }
    return flows;
}

// ---------------------------------------------------------------------------------------------
// Street gutter

StreetGutter::StreetGutter(const StreetInletData& data)
    : m_Data(data), m_Sr(data.roadCrossfall / 100.0), m_Sg(data.gutterCrossfall / 100.0),
      m_Si(data.inletGutterCrossfall / 100.0), m_SL(data.grade / 100.0)
{
    m_A = data.gutterWidth * m_Sg;
    // The sloping kerb face widens the section by a / tan(theta). At 90 degrees the term
    // practically vanishes; with a = 0.0225 and 45 degrees a gutter of 0.45 m becomes 0.4725 m.
    m_V = data.gutterWidth + m_A / std::tan(data.gutterFaceSlope * 0.0174533);
    m_S = m_A / m_V;
    m_D = (data.halfRoadWidth - data.gutterWidth) * m_Sr;
    m_K = 0.375 * data.adjustmentFactor * std::sqrt(m_SL);
    // Must come last, because FlowAtDepth reads the depth, slope, crown rise and coefficient set
    // above.
    m_Q0 = FlowAtDepth(data.gutterDepth);
}

// Sums a road part and a gutter part, each a difference of 8/3 powers. With the default
// dimensions, a 1% grade and y = 0.2, p is 0.1775 and the flow is about 0.84 m³/s.
double StreetGutter::FlowAtDepth(double y) const
{
    const double p = std::max(0.0, y - m_A);
    // The second power takes off the part of the triangle beyond the crown; it is zero until the
    // water at the gutter edge is deeper than the road's rise.
    const double road = (Pow83(p) - Pow83(std::max(0.0, p - m_D))) / (m_Data.roadN * m_Sr);
    const double gutter = (Pow83(y) - Pow83(p)) / (m_Data.gutterN * m_S);
    return m_K * (road + gutter);
}

// Repeated correction: flow grows roughly with depth^(8/3), so scaling the depth by (q /
// flow)^(3/8) comes close to the answer each round. q must not be negative. If the cap is reached,
// the last depth is returned without a signal.
double StreetGutter::DepthForFlow(double q, double tolerance) const
{
    double y = m_Data.gutterDepth * std::pow(q / m_Q0, 0.375);
    for (int round = 0; round < kMaxDepthRounds; ++round) {
        const double flow = FlowAtDepth(y);
        // The tolerance is not tested in round 0, so the starting estimate gets at least one
        // correction unless its flow is not positive.
        if (round > 0 && std::fabs(q - flow) <= tolerance) break;
        // Stops the division by a zero flow; for q = 0 the depth is already 0 and is returned as
        // such.
        if (!(flow > 0.0)) break;
        y *= std::pow(q / flow, 0.375);
    }
    return y;
}

double StreetGutter::KerbInterception(double q) const
{
    if (!(q > 0.0001)) return 0.0;
    const double opening = m_Data.kerbLength - m_Data.grateLength; // the kerb upstream of the grate
    // A grate as long as the kerb inlet or longer leaves no opening of its own, so the kerb adds
    // nothing.
    if (!(opening > 0.0)) return 0.0;
    const double y = DepthForFlow(q, 1e-6);
    const double p = std::max(0.0, y - m_A);
    // If the gutter slope alone would carry the water past the gutter width, the spread is the
    // gutter section plus the flatter road part p / Sr.
    const double spread = y / m_S > m_Data.gutterWidth ? p / m_Sr + m_V : y / m_S;
    const double e0 = FrontalRatio(spread, m_V, m_S / m_Sr);
    // The crossfall at the inlet is weighted by the share of flow in the gutter, so a steeper
    // inlet gutter shortens the length needed to take everything.
    const double se = m_Si == m_Sr ? m_Sr : m_Sr + (m_Si - m_Sr) * e0;
    const double lengthForAll = 0.817 * std::pow(q, 0.42) * std::pow(m_SL, 0.3) * std::pow(1.0 / (m_Data.gutterN * se), 0.6);
    // The cap at 1 keeps the power's base from going negative and the capture from exceeding q. An
    // opening of 3 m where 6 m would take all captures 1 - 0.5^1.8, about 71%.
    return (1.0 - std::pow(1.0 - std::min(1.0, opening / lengthForAll), 1.8)) * q;
}

double StreetGutter::GrateInterception(double r) const
{
    const double lg = m_Data.grateLength;
    const double wg = m_Data.grateWidth;
    if (!(r > 0.0) || !(lg > 0.0) || !(wg > 0.0)) return 0.0;
    const double y = DepthForFlow(r, 1e-4);
    const double p = std::max(0.0, y - m_A);
    const double beyondCrown = std::max(0.0, p - m_D);
    double spread = y / m_S;
    double area = y * spread / 2.0;
    if (spread > m_Data.gutterWidth) {
        // A trapezoid across the gutter section, with depths y and p at its sides, plus the
        // triangle of water on the road.
        area = (y + p) * m_V / 2.0 + p * p / m_Sr / 2.0;
        spread = p / m_Sr + m_V;
    }
    double e = 1.0;
    if (spread / wg > 1.0) {
        e = FrontalRatio(spread, wg, m_S / m_Sr);
        // Water past the crown is left out of the area, which raises the velocity used below.
        if (spread > m_Data.halfRoadWidth) area -= beyondCrown * beyondCrown / m_Sr / 2.0;
    }
    const double velocity = r / area;
    const double v0 = GrateSplashOverVelocity(m_Data.grateType, lg);
    // Below the splash-over velocity all frontal flow is caught; each 1 m/s above it loses 29.5%
    // of that flow.
    const double frontal = 1.0 - 0.295 * std::max(0.0, velocity - v0);
    const double side = 1.0 / (1.0 + 0.0828 * std::pow(velocity, 1.8) / (m_Sr * std::pow(lg, 2.3)));
    // The flow beside the grate and the flow over it are caught at different rates, so each share
    // is weighted separately.
    return side * (1.0 - e) * r + frontal * e * r;
}

std::vector<InletTableRow> GenerateStreetInletTable(const StreetInletData& data)
{
    const StreetGutter gutter(Adjusted(data));
    std::vector<InletTableRow> rows;
    double previousGrate = 0.0;
    bool first = true;
    for (const double q : GenerateApproachFlows(false)) {
        const double kerb = gutter.KerbInterception(q);
        double grate = gutter.GrateInterception(q - kerb);
        // Faster water can lower the grate's capture, so it is held at the highest value so far.
        // Only the grate's part is held, not the sum with the kerb.
        if (!first && grate < previousGrate) grate = previousGrate;
        first = false;
        previousGrate = grate;
        // "%g" prints six significant digits, which hides the rounding residue of the summed
        // approach flows.
        rows.push_back({Format("%g", q), Format("%.3f", kerb + grate)});
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Swale

namespace {

// Holds a reference, so the data must outlive the section.
struct SwaleSection {
    const SwaleInletData& d;
    double Area(double y) const { return d.bedWidth * y + d.sideSlope * y * y; }
    double Flow(double y) const
    {
        const double a = Area(y);
        const double perimeter = 2.0 * y * std::sqrt(d.sideSlope * d.sideSlope + 1.0) + d.bedWidth;
        if (!(a > 0.0) || !(perimeter > 0.0)) return 0.0;
        // Manning's equation with the hydraulic radius area / perimeter; the grade is turned from
        // % into a ratio here.
        return a * std::pow(a / perimeter, 0.66666667) * std::sqrt(d.grade / 100.0) / d.manningN;
    }
};

} // namespace

double SwaleCapturedFlow(const SwaleInletData& data, double q)
{
    if (!(q > 0.0001)) return 0.0;
    const SwaleSection section{data};
    const double full = section.Flow(data.channelDepth);
    if (!(full > 0.0)) return 0.0;
    // The first guess scales the full channel depth; a flow above the full one gives a greater
    // depth, with the side slopes carried on upwards.
    double y = data.channelDepth * std::pow(q / full, 0.375);
    for (int round = 0; round < kMaxDepthRounds; ++round) {
        const double flow = section.Flow(y);
        if (round > 0 && std::fabs(q - flow) <= 1e-4) break;
        if (!(flow > 0.0)) break;
        y *= std::pow(q / flow, 0.375);
    }
    const double velocity = q / section.Area(y);
    // Grate width over the mean water width: 0.5 m of grate in a 0.6 m bed with z = 4 and y = 0.1
    // gives 0.5.
    const double frontalRatio = data.grateWidth / (data.sideSlope * y + data.bedWidth);
    const double v0 = GrateSplashOverVelocity(data.grateType, data.grateLength);
    // Horizontal run per unit of fall towards the grate. A bed wider than the grate uses its base
    // slope, so 2% gives 50, and slopes below 1% count as 1% to avoid dividing by zero.
    const double transverse = data.bedWidth > data.grateWidth ? 100.0 / std::max(1.0, data.baseSlope) : data.sideSlope;
    const double frontal = 1.0 - 0.295 * std::max(0.0, velocity - v0);
    const double side =
        1.0 / (1.0 + 0.0828 * std::pow(velocity, 1.8) * transverse / std::pow(data.grateLength, 2.3));
    return (side * (1.0 - frontalRatio) + frontal * frontalRatio) * q;
}

std::vector<InletTableRow> GenerateSwaleInletTable(const SwaleInletData& data)
{
    std::vector<InletTableRow> rows;
    for (const double q : GenerateApproachFlows(true)) {
        rows.push_back({Format("%g", q), Format("%.3f", SwaleCapturedFlow(data, q))});
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Sag inlets

namespace {

constexpr double kFoot = 0.3048;
constexpr double kSquareFoot = 0.09290304;

// Depth where weir flow ends for a perimeter, and depth where orifice flow begins for a clear area.
double WeirLimitDepth(double perimeter)
{
    // The tables are in feet and are converted before the lookup, so argument and result are in
    // metres.
    static const double kPerimeterFt[10] = {3, 4, 5, 6, 7, 8, 9, 10, 12, 14};
    static const double kDepthFt[10] = {0.42, 0.5, 0.6, 0.68, 0.73, 0.8, 0.9, 0.95, 1.0, 1.1};
    double perimeters[10], depths[10];
    for (int i = 0; i < 10; ++i) {
        perimeters[i] = kPerimeterFt[i] * kFoot;
        depths[i] = kDepthFt[i] * kFoot;
    }
    return InterpolateTableDouble(perimeter, perimeters, depths, 10);
}

double OrificeStartDepth(double area)
{
    static const double kAreaFt2[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const double kDepthFt[10] = {0.75, 1.1, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.1};
    double areas[10], depths[10];
    for (int i = 0; i < 10; ++i) {
        areas[i] = kAreaFt2[i] * kSquareFoot;
        depths[i] = kDepthFt[i] * kFoot;
    }
    return InterpolateTableDouble(area, areas, depths, 10);
}

} // namespace

double SagInletCapacity(double perimeter, double area, double depth)
{
    const double weirEnd = WeirLimitDepth(perimeter);
    const double orificeStart = OrificeStartDepth(area);
    const double cw = 1.66 * perimeter;
    const double co = 0.67 * area;
    // From cw x d^1.5 = co x sqrt(19.6 d). For P = 2 and A = 0.3 this is 4.427 x 0.201 / 3.32,
    // about 0.27 m. The perimeter must not be 0.
    const double equal = std::sqrt(19.6) * co / cw; // the two equations give the same flow here
    const double d1 = std::min(weirEnd, equal);
    auto weir = [&](double d) { return cw * std::pow(std::max(0.0, d), 1.5); };
    auto orifice = [&](double d) { return co * std::sqrt(19.6 * std::max(0.0, d)); };
    if (depth <= d1) return weir(depth);
    // Testing weir flow first and orifice flow second also ensures that orificeStart is greater
    // than d1 in the line below, so its divisor is positive.
    if (depth >= orificeStart) return orifice(depth);
    // The straight line from the end of weir flow to the start of orifice flow.
    const double line = weir(d1) + (orifice(orificeStart) - weir(d1)) * (depth - d1) / (orificeStart - d1);
    // Below the equal depth the weir gives less, above it the orifice. Averaging with the line
    // keeps the curve from jumping at d1.
    const double smaller = depth <= equal ? weir(depth) : orifice(depth);
    return (line + smaller) / 2.0;
}

SagTable GenerateSagInletTable(double perimeter, double area, double maxDepth)
{
    SagTable table;
    table.rows.push_back({"0", "0"});
    double step = 0.01;
    int count = 0;
    if (maxDepth >= 0.97) {
        // Deep ponds keep 98 rows and stretch the step instead: H = 1.94 gives steps of 0.02 and a
        // last depth of 1.96, one step past H.
        step = maxDepth / 97.0;
        count = 98;
    } else if (maxDepth >= 0.0) {
        // Also runs one step past H: 0.25 m gives 26 rows, up to 0.26. A negative depth leaves
        // count at 0 and only the first row.
        count = static_cast<int>(maxDepth / 0.01 + 1.0);
    }
    double depth = 0.0;
    double previous = 0.0;
    for (int j = 1; j <= count; ++j) {
        depth += step;
        const std::string capacity = Format("%.3f", SagInletCapacity(perimeter, area, depth));
        // The rounded text is compared, so a fall too small to show in three decimals does not
        // reject the table.
        const double value = TextToDouble(capacity);
        if (value < previous) {
            table.rows.resize(1);
            table.sensible = false;
            return table;
        }
        previous = value;
        table.rows.push_back({Format("%.3f", depth), capacity});
    }
    return table;
}

float ComputeSagPitVcap2(float leftSlope, float rightSlope, float crossSlope, float perimeter)
{
    const float sl = leftSlope / 100.0f;
    const float sr = rightSlope / 100.0f;
    const float sx = crossSlope / 100.0f;
    if (sl == 0.0f || sr == 0.0f || sx == 0.0f) return 0.0f; // an infinite h
    // A pond of depth d holds h x d³, so the weir flow 1.66 P d^1.5 becomes 1.66 P / sqrt(h) x
    // V^0.5. Slopes of 1%, 1% and 3% give h of about 1111, and P = 2 then gives about 0.1.
    const float h = static_cast<float>((1.0 / sr + 1.0 / sl) * (1.0 / 6.0) / sx);
    return static_cast<float>(1.66 * perimeter / std::sqrt(static_cast<double>(h)));
}

void InletTablePoints(const std::vector<InletTableRow>& rows, std::vector<float>& x, std::vector<float>& y)
{
    x.clear();
    y.clear();
    for (const InletTableRow& row : rows) {
        // Rows without an x text are skipped whole, so x and y keep equal lengths and matching
        // positions.
        if (row.x.empty()) continue;
        x.push_back(static_cast<float>(TextToDouble(row.x)));
        y.push_back(static_cast<float>(TextToDouble(row.y)));
    }
}
