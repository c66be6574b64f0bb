#include "solvers/CrossSectionGeometry.h"

#include "app/Globals.h"
#include "app/Numeric.h"
#include "rainfall/Globals.h"
#include "solvers/CircularSectionTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 32.2;   // ft/s²
constexpr int kTransectRows = UnsteadyTransectRecord::kTableSize;

// x^(2/3), as the section factor and its slope use it.
inline double TwoThirdsPower(double x) { return CubeRoot(x * x); }

// The circular tables are read without extrapolation; the transect's with it when the option is on.
// Several tables read at one relative depth x find the position once: values[k] = tables[k] at x.
inline double CircleTable(const double* table, double x)
{
    return InterpolateSectionTable(x, table, kCircularTableSize, false);
}
template <int N>
void CircleTablesAt(double x, const double* const (&tables)[N], double (&values)[N])
{
    InterpolateSectionTables(x, tables, kCircularTableSize, false, values);
}
inline double TransectTable(const double* table, double x)
{
    return InterpolateSectionTable(x, table, kTransectRows, true);
}

// Quantities of an irregular section at depth y: each its full value times the transect's table at
// y/Yf; all 0 without a transect or a full depth.
using TransectColumn = double (UnsteadyTransectRecord::*)[kTransectRows];
template <int N>
void TransectTablesAt(const UnsteadyCrossSection& xs, double y, TransectColumn const (&columns)[N],
                      const double (&full)[N], double (&values)[N])
{
    if (!xs.m_Transect || !(xs.m_FullDepth > 0.0f)) {
        for (int k = 0; k < N; ++k) values[k] = 0.0;
        return;
    }
    const double* tables[N];
    for (int k = 0; k < N; ++k) tables[k] = xs.m_Transect->*columns[k];
    double shares[N];
    InterpolateSectionTables(y / xs.m_FullDepth, tables, kTransectRows, true, shares);
    for (int k = 0; k < N; ++k) values[k] = full[k] * shares[k];
}
double TransectAtDepth(const UnsteadyCrossSection& xs, double full, TransectColumn table, double y)
{
    const TransectColumn columns[1] = {table};
    const double fulls[1] = {full};
    double value[1];
    TransectTablesAt(xs, y, columns, fulls, value);
    return value[0];
}

// The S table rises up to its maximum, 1.0821 at A/Af = 0.96 (index 48), and falls after it.
constexpr int kCircularFactorRising = 49;

// Top widths of circles at or above the crown shrink to a thousandth of the width under the current
// procedures.
inline bool CrownWidthIsSmall() { return g_ProceduresVersion > 2012.081 || g_EnsembleMode == 1; }

// ---------------------------------------------------------------------------------------------
// A circle of full depth yFull and full area aFull (the circular section, or the whole circle of a
// filled one).

double CircleDepthForArea(double a, double yFull, double aFull)
{
    const double alpha = a / aFull;
    if (alpha < 0.04) return yFull * CircleDepthShareForAreaShare(alpha);
    return yFull * CircleTable(kCircularDepthByArea, alpha);
}

// The circle's area and hydraulic radius at depth y.
void CircleAreaAndRadius(double y, double yFull, double aFull, double& area, double& radius)
{
    const double share = y / yFull;
    area = aFull * CircleTable(kCircularAreaByDepth, share);
    radius = 0.25 * yFull * CircleTable(kCircularHydraulicRadiusByDepth, share);
}

// ---------------------------------------------------------------------------------------------
// Filled circle: the circle of depth Yf + p1 and area Af + p2 with its bottom p1 filled.

double FilledArea(const UnsteadyCrossSection& xs, double y)
{
    const float* p = xs.m_ShapeParameters;
    const double yCircle = xs.m_FullDepth + p[0];
    const double aCircle = xs.m_FullArea + p[1];
    return aCircle * CircleTable(kCircularAreaByDepth, (y + p[0]) / yCircle) - p[1];
}

double FilledRadius(const UnsteadyCrossSection& xs, double y)
{
    const float* p = xs.m_ShapeParameters;
    double areaCircle = 0.0;
    double radiusCircle = 0.0;
    CircleAreaAndRadius(y + p[0], xs.m_FullDepth + p[0], xs.m_FullArea + p[1], areaCircle, radiusCircle);
    if (!(radiusCircle > 0.0)) return 0.0;
    const double perimeter = areaCircle / radiusCircle - p[3] + p[2];
    return perimeter > 0.0 ? (areaCircle - p[1]) / perimeter : 0.0;
}

double FilledDepthForArea(const UnsteadyCrossSection& xs, double a)
{
    const float* p = xs.m_ShapeParameters;
    return CircleDepthForArea(a + p[1], xs.m_FullDepth + p[0], xs.m_FullArea + p[1]) - p[0];
}

// ---------------------------------------------------------------------------------------------
// Radius of the prismatic shapes for an area.

inline double RectangleRadius(double a, double width) { return a / (2.0 * a / width + width); }

double TrapezoidDepth(const UnsteadyCrossSection& xs, double a)
{
    const double p1 = xs.m_ShapeParameters[0];
    const double p3 = xs.m_ShapeParameters[2];
    if (p3 < 1e-5) return p1 > 0.0 ? a / p1 : 0.0;
    return (std::sqrt(4.0 * p3 * a + p1 * p1) - p1) / (2.0 * p3);
}

// Radius for an area a > 0, by shape (the irregular and circular shapes through their depth).
double RadiusForPositiveArea(const UnsteadyCrossSection& xs, double a)
{
    const float* p = xs.m_ShapeParameters;
    switch (xs.m_Shape) {
    case kSectionCircular: {
        if (!(xs.m_FullArea > 0.0f)) return 0.0;
        const double y = CircleDepthForArea(a, xs.m_FullDepth, xs.m_FullArea);
        return xs.m_FullRadius * CircleTable(kCircularHydraulicRadiusByDepth, y / xs.m_FullDepth);
    }
    case kSectionFilledCircular:
        return FilledRadius(xs, FilledDepthForArea(xs, a));
    case kSectionClosedRectangular:
    case kSectionOpenRectangular:
        return xs.m_MaxWidth > 0.0f ? RectangleRadius(a, xs.m_MaxWidth) : 0.0;
    case kSectionTrapezoidal: {
        const double perimeter = TrapezoidDepth(xs, a) * p[3] + p[0];
        return perimeter > 0.0 ? a / perimeter : 0.0;
    }
    case kSectionTriangular: {
        const double perimeter = p[2] > 0.0f ? 2.0 * p[3] * std::sqrt(a / p[2]) : 0.0;
        return perimeter > 0.0 ? a / perimeter : 0.0;
    }
    case kSectionIrregular: {
        const UnsteadyTransectRecord* t = xs.m_Transect;
        if (!t || !(xs.m_FullArea > 0.0f)) return 0.0;
        const double share = InvertSectionTable(a / xs.m_FullArea, t->m_AreaTable, kTransectRows, kTransectRows, true);
        return xs.m_FullRadius * TransectTable(t->m_RadiusTable, share);
    }
    default:
        return 0.0;
    }
}

// Section factor A R^(2/3) of an area a > 0 and its radius: 0 below a radius of 1e-6.
inline double FactorOfRadius(double a, double radius) { return radius < 1e-6 ? 0.0 : a * TwoThirdsPower(radius); }

// Slope of the section factor of a prism whose wetted perimeter grows by perimeterSlope per unit of
// area, from its radius and the radius to the power 2/3: R^(2/3) (5/3 − perimeterSlope × 2/3 R).
inline double PrismFactorSlope(double radius, double radiusTwoThirds, double perimeterSlope)
{
    if (!(radius > 0.0)) return 0.0;
    return radiusTwoThirds * (5.0 / 3.0 - perimeterSlope * (2.0 / 3.0) * radius);
}

// The radius at an area a > 0 of the shapes whose section-factor slope has a closed form (the
// rectangles, the trapezoid and the triangle), with the growth of the wetted perimeter per unit of
// area; false for the other shapes and for a closed rectangle above 0.97 Af.
bool PrismRadius(const UnsteadyCrossSection& xs, double a, double& radius, double& perimeterSlope)
{
    const float* p = xs.m_ShapeParameters;
    switch (xs.m_Shape) {
    case kSectionClosedRectangular:
        if (a > 0.97 * xs.m_FullArea) return false;
        [[fallthrough]];
    case kSectionOpenRectangular:
        radius = RadiusForPositiveArea(xs, a);
        perimeterSlope = 2.0 / xs.m_MaxWidth;
        return true;
    case kSectionTrapezoidal:
        radius = RadiusForPositiveArea(xs, a);
        perimeterSlope = p[3] / std::sqrt(4.0 * p[2] * a + static_cast<double>(p[0]) * p[0]);
        return true;
    case kSectionTriangular:
        radius = RadiusForPositiveArea(xs, a);
        perimeterSlope = p[3] / std::sqrt(p[2] * a);
        return true;
    default:
        return false;
    }
}

// dS/dA by a central difference of 0.001 Af (one-sided at the bottom).
double FactorSlopeByDifference(const UnsteadyCrossSection& xs, double a)
{
    const double delta = 0.001 * xs.m_FullArea;
    const double above = a + delta;
    const double below = std::max(0.0, a - delta);
    if (!(above > below)) return 0.0;
    return (SectionFactorForArea(xs, above) - SectionFactorForArea(xs, below)) / (above - below);
}

// The section factor and its slope at an area, sharing the radius and its power where the shape
// allows; for the area search.
void FactorAndSlope(const UnsteadyCrossSection& xs, double a, double& factor, double& slope)
{
    double radius = 0.0;
    double perimeterSlope = 0.0;
    if (a > 0.0 && a / xs.m_FullArea > 1e-30 && PrismRadius(xs, a, radius, perimeterSlope)) {
        const double radiusTwoThirds = radius > 0.0 ? TwoThirdsPower(radius) : 0.0;
        factor = radius < 1e-6 ? 0.0 : a * radiusTwoThirds;
        slope = PrismFactorSlope(radius, radiusTwoThirds, perimeterSlope);
        return;
    }
    factor = SectionFactorForArea(xs, a);
    slope = SectionFactorSlope(xs, a);
}

// Critical depth by stepping through 25 depth steps from the starting depth y0. The critical flows
// at the steps come from `steps` when given (see FillCriticalFlowSteps), else they are computed.
double CriticalDepthByStepping(const UnsteadyCrossSection& xs, double q, double y0, const double* steps)
{
    const double yFull = xs.m_FullDepth;
    const double step = yFull / 25.0;
    const auto flowAt = [&xs, step, steps](int k) {
        return steps ? steps[k] : SectionCriticalFlowExcess(xs, k * step, 0.0);
    };
    const int n = static_cast<int>(y0 / step);
    double previous = flowAt(n);
    if (q <= previous) {
        for (int k = n - 1; k >= 0; --k) {
            const double qk = flowAt(k);
            if (q > qk) return (k + (q - qk) / (previous - qk)) * step;
            previous = qk;
        }
        return 0.0;
    }
    for (int k = n + 1; k <= 25; ++k) {
        const double qk = flowAt(k);
        if (q <= qk) return (k - 1 + (q - previous) / (qk - previous)) * step;
        previous = qk;
    }
    return yFull;
}

// The depth that CriticalDepthByStepping finds, whatever its starting depth, when the critical flows
// of the steps rise strictly: the step that holds q is then the only one, and the walk down ends
// at it with the arithmetic of the walk up.
double CriticalDepthFromRisingSteps(double q, double yFull, const double* steps)
{
    const double* end = steps + kCriticalFlowSteps;
    const double* at = std::lower_bound(steps, end, q);
    if (at == steps) return 0.0;
    if (at == end) return yFull;
    const int k = static_cast<int>(at - steps);
    const double previous = steps[k - 1];
    const double qk = steps[k];
    return (k - 1 + (q - previous) / (qk - previous)) * (yFull / 25.0);
}

// Critical depth by Ridder's method in a bracket chosen around the starting depth y0.
double CriticalDepthByRidder(const UnsteadyCrossSection& xs, double q, double y0)
{
    const double yFull = xs.m_FullDepth;
    if (q > SectionCriticalFlowExcess(xs, 0.99 * yFull, 0.0)) return yFull;
    const double middle = SectionCriticalFlowExcess(xs, yFull / 2.0, 0.0);
    double low = 0.0;
    double high = 0.0;
    if (SectionCriticalFlowExcess(xs, y0, 0.0) > q) {
        low = q > middle ? yFull / 2.0 : 0.0;
        high = y0;
    } else {
        low = y0;
        high = q < middle ? yFull / 2.0 : 0.99 * yFull;
    }
    return FindRootByRidder([&xs, q](double y) { return SectionCriticalFlowExcess(xs, y, q); }, low, high, 0.001);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Closed shapes and the area of greatest conveyance

void SetCircularSection(UnsteadyCrossSection& xs, float diameter)
{
    const float area = 0.7853982f * diameter * diameter;
    const float radius = diameter / 4.0f;
    xs.m_Shape = kSectionCircular;
    xs.m_FullDepth = diameter;
    xs.m_MaxWidth = diameter;
    xs.m_FullArea = area;
    xs.m_FullRadius = radius;
    xs.m_FullSectionFactor = area * std::pow(radius, 2.0f / 3.0f);
    xs.m_MaxSectionFactor = 1.08f * xs.m_FullSectionFactor;
}

double SectionMaxFlowAreaRatio(std::int32_t shape)
{
    static constexpr double kRatios[12] = {1.0, 0.9756, 0.9756, 0.97, 1.0, 1.0, 1.0, 1.0, 1.0, 0.98, 0.98, 0.96};
    return shape >= 0 && shape < 12 ? kRatios[shape] : 1.0;
}

bool IsClosedSection(const UnsteadyCrossSection& xs) { return SectionMaxFlowAreaRatio(xs.m_Shape) < 1.0; }

double SectionMaxFlowArea(const UnsteadyCrossSection& xs)
{
    if (xs.m_Shape == kSectionBasketHandle) {
        const double w = xs.m_MaxWidth;
        return 0.785398 * 0.46 * w * w + w * xs.m_ShapeParameters[0];
    }
    return xs.m_FullArea * SectionMaxFlowAreaRatio(xs.m_Shape);
}

// ---------------------------------------------------------------------------------------------
// Geometry at a depth

double SectionAreaAtDepth(const UnsteadyCrossSection& xs, double y)
{
    const float* p = xs.m_ShapeParameters;
    switch (xs.m_Shape) {
    case kSectionCircular:
        return xs.m_FullDepth > 0.0f ? xs.m_FullArea * CircleTable(kCircularAreaByDepth, y / xs.m_FullDepth) : 0.0;
    case kSectionFilledCircular:
        return FilledArea(xs, y);
    case kSectionClosedRectangular:
        // Older procedures let the area grow past the crown.
        if (g_ProceduresVersion <= 2015.1 && g_EnsembleMode == 0) return xs.m_MaxWidth * y;
        return xs.m_MaxWidth * std::min(y, static_cast<double>(xs.m_FullDepth));
    case kSectionOpenRectangular:
        return xs.m_MaxWidth * y;
    case kSectionTrapezoidal:
        return (p[2] * y + p[0]) * y;
    case kSectionTriangular:
        return p[2] * y * y;
    case kSectionIrregular:
        return TransectAtDepth(xs, xs.m_FullArea, &UnsteadyTransectRecord::m_AreaTable, y);
    default:
        return 0.0;
    }
}


void SectionAreaAndRadiusAtDepth(const UnsteadyCrossSection& xs, double y, double& area, double& radius)
{
    if (xs.m_Shape == kSectionIrregular) {
        static constexpr TransectColumn kColumns[2] = {&UnsteadyTransectRecord::m_AreaTable,
                                                       &UnsteadyTransectRecord::m_RadiusTable};
        const double full[2] = {xs.m_FullArea, xs.m_FullRadius};
        double values[2];
        TransectTablesAt(xs, y, kColumns, full, values);
        area = values[0];
        radius = values[1];
        return;
    }
    if (xs.m_Shape != kSectionCircular) {
        area = SectionAreaAtDepth(xs, y);
        radius = SectionRadiusAtDepth(xs, y);
        return;
    }
    if (!(xs.m_FullDepth > 0.0f)) {
        area = radius = 0.0;
        return;
    }
    CircleSectionAreaAndRadiusAtDepth(xs, y, area, radius);
}

void SectionAreaRadiusAndWidthAtDepth(const UnsteadyCrossSection& xs, double y, double& area, double& radius,
                                      double& width)
{
    if (xs.m_Shape == kSectionIrregular) {
        static constexpr TransectColumn kColumns[3] = {&UnsteadyTransectRecord::m_AreaTable,
                                                       &UnsteadyTransectRecord::m_RadiusTable,
                                                       &UnsteadyTransectRecord::m_WidthTable};
        const double full[3] = {xs.m_FullArea, xs.m_FullRadius, xs.m_MaxWidth};
        double values[3];
        TransectTablesAt(xs, y, kColumns, full, values);
        area = values[0];
        radius = values[1];
        width = values[2];
        return;
    }
    // Below the crown the circle's width is its table's; at and above it the crown rules of
    // SectionWidthAtDepth apply.
    if (xs.m_Shape != kSectionCircular || !(xs.m_FullDepth > 0.0f) || !(y < xs.m_FullDepth)) {
        SectionAreaAndRadiusAtDepth(xs, y, area, radius);
        width = SectionWidthAtDepth(xs, y);
        return;
    }
    static constexpr const double* kTables[3] = {kCircularAreaByDepth, kCircularHydraulicRadiusByDepth,
                                                 kCircularTopWidthByDepth};
    double shares[3];
    CircleTablesAt(y / xs.m_FullDepth, kTables, shares);
    area = xs.m_FullArea * shares[0];
    radius = xs.m_FullRadius * shares[1];
    width = static_cast<double>(xs.m_MaxWidth) * shares[2];
}

double SectionWidthAtDepth(const UnsteadyCrossSection& xs, double y)
{
    const float* p = xs.m_ShapeParameters;
    const double wm = xs.m_MaxWidth;
    switch (xs.m_Shape) {
    case kSectionCircular:
        if (!(xs.m_FullDepth > 0.0f)) return 0.0;
        if (y >= xs.m_FullDepth && CrownWidthIsSmall()) return 0.001 * wm;
        return wm * CircleTable(kCircularTopWidthByDepth, y / xs.m_FullDepth);
    case kSectionFilledCircular: {
        const double share = (p[0] + y) / (p[0] + xs.m_FullDepth);
        return share >= 1.0 ? 0.001 * wm : wm * CircleTable(kCircularTopWidthByDepth, share);
    }
    case kSectionClosedRectangular:
    case kSectionOpenRectangular:
        return wm;
    case kSectionTrapezoidal:
        return 2.0 * p[2] * y + p[0];
    case kSectionTriangular:
        return 2.0 * p[2] * y;
    case kSectionIrregular:
        return TransectAtDepth(xs, wm, &UnsteadyTransectRecord::m_WidthTable, y);
    default:
        return 0.0;
    }
}

double SectionRadiusAtDepth(const UnsteadyCrossSection& xs, double y)
{
    const float* p = xs.m_ShapeParameters;
    switch (xs.m_Shape) {
    case kSectionCircular:
        if (!(xs.m_FullDepth > 0.0f)) return 0.0;
        return xs.m_FullRadius * CircleTable(kCircularHydraulicRadiusByDepth, y / xs.m_FullDepth);
    case kSectionFilledCircular:
        return FilledRadius(xs, y);
    case kSectionClosedRectangular:
    case kSectionOpenRectangular:
        return SectionRadiusForArea(xs, SectionAreaAtDepth(xs, y));
    case kSectionTrapezoidal: {
        const double perimeter = p[3] * y + p[0];
        return perimeter > 0.0 ? (p[2] * y + p[0]) * y / perimeter : 0.0;
    }
    case kSectionTriangular:
        return p[3] > 0.0f ? p[2] * y / (2.0 * p[3]) : 0.0;
    case kSectionIrregular:
        return TransectAtDepth(xs, xs.m_FullRadius, &UnsteadyTransectRecord::m_RadiusTable, y);
    default:
        return 0.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry for an area

double SectionDepthForArea(const UnsteadyCrossSection& xs, double a)
{
    if (!(a > 0.0)) return 0.0;
    switch (xs.m_Shape) {
    case kSectionCircular:
        return xs.m_FullArea > 0.0f ? CircleDepthForArea(a, xs.m_FullDepth, xs.m_FullArea) : 0.0;
    case kSectionFilledCircular:
        return FilledDepthForArea(xs, a);
    case kSectionClosedRectangular:
    case kSectionOpenRectangular:
        return xs.m_MaxWidth > 0.0f ? a / xs.m_MaxWidth : 0.0;
    case kSectionTrapezoidal:
        return TrapezoidDepth(xs, a);
    case kSectionTriangular:
        return xs.m_ShapeParameters[2] > 0.0f ? std::sqrt(a / xs.m_ShapeParameters[2]) : 0.0;
    case kSectionIrregular:
        if (!xs.m_Transect || !(xs.m_FullArea > 0.0f)) return 0.0;
        return xs.m_FullDepth * InvertSectionTable(a / xs.m_FullArea, xs.m_Transect->m_AreaTable, kTransectRows,
                                                   kTransectRows, true);
    default:
        return 0.0;
    }
}

double SectionRadiusForArea(const UnsteadyCrossSection& xs, double a)
{
    return a > 0.0 ? RadiusForPositiveArea(xs, a) : 0.0;
}

double SectionFactorForArea(const UnsteadyCrossSection& xs, double a)
{
    if (!(a > 0.0)) return 0.0;
    switch (xs.m_Shape) {
    case kSectionNone:
        return 0.0;
    case kSectionCircular:
        if (!(xs.m_FullArea > 0.0f)) return 0.0;
        // The radius of a circle never falls below 0.01 Rf, so it is looked up only when that could
        // lie below 1e-6.
        if (xs.m_FullRadius * 0.01 < 1e-6 && RadiusForPositiveArea(xs, a) < 1e-6) return 0.0;
        return xs.m_FullSectionFactor * CircleTable(kCircularSectionFactorByArea, a / xs.m_FullArea);
    case kSectionClosedRectangular: {
        const double af = xs.m_FullArea;
        if (af > 0.0 && a > 0.97 * af) {
            const double sm = xs.m_MaxSectionFactor;
            return sm + (xs.m_FullSectionFactor - sm) * (a - 0.97 * af) / (0.03 * af);
        }
        break;
    }
    default:
        break;
    }
    return FactorOfRadius(a, RadiusForPositiveArea(xs, a));
}

double SectionFactorSlope(const UnsteadyCrossSection& xs, double a)
{
    const double af = xs.m_FullArea;
    if (!(af > 0.0)) return 0.0;
    const double share = a / af;
    if (share <= 1e-30) return FactorSlopeByDifference(xs, a);
    switch (xs.m_Shape) {
    case kSectionCircular: {
        if (share >= 0.04) {
            const int i = std::min(static_cast<int>(50.0 * share), 49);
            const double* s = kCircularSectionFactorByArea;
            return (s[i + 1] - s[i]) * 50.0 * xs.m_FullSectionFactor / af;
        }
        const double yFull = xs.m_FullDepth;
        const double theta = CircleAngleForAreaShare(share);
        const double radius = a / (yFull * theta / 2.0);
        return PrismFactorSlope(radius, TwoThirdsPower(radius), 4.0 / yFull / (1.0 - std::cos(theta)));
    }
    case kSectionClosedRectangular:
        if (share > 0.97) return (xs.m_FullSectionFactor - xs.m_MaxSectionFactor) / (0.03 * af);
        [[fallthrough]];
    case kSectionOpenRectangular:
    case kSectionTrapezoidal:
    case kSectionTriangular: {
        double radius = 0.0;
        double perimeterSlope = 0.0;
        PrismRadius(xs, a, radius, perimeterSlope);
        return PrismFactorSlope(radius, radius > 0.0 ? TwoThirdsPower(radius) : 0.0, perimeterSlope);
    }
    default:
        return FactorSlopeByDifference(xs, a);
    }
}

double SectionAreaForFactor(const UnsteadyCrossSection& xs, double s)
{
    if (!(s > 0.0) || xs.m_Shape == kSectionNone) return 0.0;
    const double af = xs.m_FullArea;
    if (xs.m_Shape == kSectionCircular) {
        if (!(xs.m_FullSectionFactor > 0.0f)) return 0.0;
        const double sigma = s / xs.m_FullSectionFactor;
        if (sigma >= 1.0) return af;
        if (sigma <= 0.015) return af * CircleAreaShareForFactorShare(sigma);
        return af * InvertSectionTable(sigma, kCircularSectionFactorByArea, kCircularTableSize,
                                       kCircularFactorRising, false);
    }
    // Newton's method safeguarded by bisection between a low end and Amax.
    const double sf = xs.m_FullSectionFactor;
    const double sm = xs.m_MaxSectionFactor;
    const double low = sf <= s && s <= sm && sm != sf ? af : 0.0;
    const double high = SectionMaxFlowArea(xs);
    const auto residual = [&xs, s](double a, double& value, double& slope) {
        FactorAndSlope(xs, a, value, slope);
        value -= s;
    };
    return FindRootBySafeNewton(residual, (low + high) / 2.0, low, high, 1e-4 * af);
}

// ---------------------------------------------------------------------------------------------
// Normal and critical depth

namespace {
double CircleAngleForFactorShare(double sigma);
}

double SectionNormalDepth(const UnsteadyCrossSection& xs, double beta, double fullFlow, double q)
{
    const double flow = std::fabs(q);
    if (xs.m_Shape == kSectionNone || !(flow > 0.0)) return 0.0;
    if (flow >= fullFlow) return xs.m_FullDepth;
    const double factor = flow / beta;
    if (xs.m_Shape == kSectionCircular && xs.m_FullSectionFactor > 0.0f && xs.m_FullArea > 0.0f) {
        const double sigma = factor / xs.m_FullSectionFactor;
        if (sigma > 1e-6 && sigma <= 0.015) return xs.m_FullDepth * CircleSmallFlowDepthShare(sigma);
    }
    return SectionDepthForArea(xs, SectionAreaForFactor(xs, factor));
}

double SectionNormalDepth(const UnsteadyLinkRecord& link, double q)
{
    if (link.m_LinkType != kUnsteadyConduitLink || !link.m_ConduitRecord) return 0.0;
    return SectionNormalDepth(link.m_Section, link.m_ConduitRecord->m_Beta, link.m_FullFlow, q);
}

double SectionCriticalFlowExcess(const UnsteadyCrossSection& xs, double y, double t)
{
    const double a = SectionAreaAtDepth(xs, y);
    if (!(a > 0.0)) return -t;
    const double w = SectionWidthAtDepth(xs, y);
    // A section without a top width at a wetted depth passes any flow critically.
    if (!(w > 0.0)) return 1e30;
    return a * std::sqrt(kGravity * a / w) - t;
}

double SectionCriticalDepth(const UnsteadyCrossSection& xs, double q) { return SectionCriticalDepth(xs, q, nullptr); }

double SectionCriticalDepth(const UnsteadyCrossSection& xs, double q, const double* steps, bool stepsRise)
{
    q = std::fabs(q);
    const double a = q * q / kGravity;
    const double yFull = xs.m_FullDepth;
    if (!(a > 0.0) || xs.m_Shape == kSectionNone) return 0.0;
    const float* p = xs.m_ShapeParameters;
    double y = 0.0;
    switch (xs.m_Shape) {
    case kSectionClosedRectangular:
    case kSectionOpenRectangular:
        y = xs.m_MaxWidth > 0.0f ? std::cbrt(a / (static_cast<double>(xs.m_MaxWidth) * xs.m_MaxWidth)) : yFull;
        break;
    case kSectionTriangular:
        y = p[2] > 0.0f ? std::pow(2.0 * a / (static_cast<double>(p[2]) * p[2]), 0.2) : yFull;
        break;
    case kSectionParabolic:
        y = p[3] > 0.0f ? std::pow(0.84375 * a / (static_cast<double>(p[3]) * p[3]), 0.25) : yFull;
        break;
    default: {
        if (!(yFull > 0.0)) return 0.0;
        const double ratio = xs.m_FullArea / (0.7853981635 * yFull * yFull);
        const bool stepping = ratio >= 0.5 && ratio <= 2.0;
        if (stepping && steps && stepsRise) {
            y = CriticalDepthFromRisingSteps(q, yFull, steps);
            break;
        }
        double y0 = 1.01 * std::sqrt(std::sqrt(a / yFull));
        if (y0 >= yFull) y0 = 0.97 * yFull;
        y = stepping ? CriticalDepthByStepping(xs, q, y0, steps) : CriticalDepthByRidder(xs, q, y0);
        break;
    }
    }
    return std::clamp(y, 0.0, std::max(0.0, yFull));
}

bool FillCriticalFlowSteps(const UnsteadyCrossSection& xs, double* steps)
{
    const double step = xs.m_FullDepth / 25.0;
    bool rise = true;
    for (int k = 0; k < kCriticalFlowSteps; ++k) {
        steps[k] = SectionCriticalFlowExcess(xs, k * step, 0.0);
        if (k > 0 && !(steps[k] > steps[k - 1])) rise = false;
    }
    return rise;
}

// ---------------------------------------------------------------------------------------------
// Slot, hydraulic depth

double SectionSlotWidth(const UnsteadyCrossSection& xs, double y)
{
    const double yFull = xs.m_FullDepth;
    if (!IsClosedSection(xs) || !(y > yFull) || !(yFull > 0.0)) return 0.0;
    const double r = y / yFull - 1.0;
    return r < 0.1 ? 0.1 * r * r * xs.m_MaxWidth : 0.001 * xs.m_MaxWidth;
}

double SectionHydraulicDepth(const UnsteadyCrossSection& xs, double ym)
{
    const double yFull = xs.m_FullDepth;
    if (ym < 0.04 * yFull) return 0.04 * yFull;
    if (ym >= yFull) return yFull;
    if (!IsClosedSection(xs)) return ym;
    const double w = SectionWidthAtDepth(xs, ym);
    return w > 0.0 ? SectionAreaAtDepth(xs, ym) / w : ym;
}

// ---------------------------------------------------------------------------------------------
// Circular relations below the tables' range

double CircleAngleForAreaShare(double alpha)
{
    const double start = alpha > 0.04 ? (alpha - 0.04) * 5.08 / 0.96 + 1.2
                                      : 8.28479 * std::sqrt(std::max(0.0, alpha)) + 0.031715 - 12.79384 * alpha;
    const double target = 2.0 * kPi * alpha;
    double theta = start;
    for (int iteration = 0; iteration < 40; ++iteration) {
        double correction = (theta - std::sin(theta) - target) / (1.0 - std::cos(theta));
        if (correction > 1.0) correction = 1.0;
        theta -= correction;
        if (std::fabs(correction) <= 1e-4) return theta;
    }
    return start;
}

double CircleDepthShareForAreaShare(double alpha)
{
    if (alpha >= 1.0) return 1.0;
    if (alpha <= 0.0) return 0.0;
    if (alpha <= 1e-5) return 0.0625 * TwoThirdsPower(37.6911 * alpha);
    const double theta = CircleAngleForAreaShare(alpha);
    return (1.0 - std::cos(theta / 2.0)) / 2.0;
}

namespace {

// The central angle of a circular segment whose section factor is the share sigma of the full one:
// (θ − sin θ)^(5/3) = 2π sigma θ^(2/3) by Newton's method on θ, kept positive.
double CircleAngleForFactorShare(double sigma)
{
    double start = 0.0;
    if (sigma > 0.9)
        start = (sigma - 0.9) * 1.12 / 0.176 + 4.17;
    else if (sigma > 0.5)
        start = (sigma - 0.5) * 1.03 / 0.4 + 3.14;
    else if (sigma > 0.015)
        start = (sigma - 0.015) * 1.94 / 0.485 + 1.2;
    else
        start = 15.62254 * std::sqrt(sigma) + 0.12103 - 55.5075 * sigma;
    const double c = 2.0 * kPi * sigma;
    double theta = start;
    for (int iteration = 0; iteration < 40; ++iteration) {
        const double segment = theta - std::sin(theta);
        const double cubeRootSegment = CubeRoot(segment);
        const double cubeRootTheta = CubeRoot(theta);
        const double value = segment * cubeRootSegment * cubeRootSegment - c * cubeRootTheta * cubeRootTheta;
        const double slope = 5.0 / 3.0 * cubeRootSegment * cubeRootSegment * (1.0 - std::cos(theta)) -
                             2.0 / 3.0 * c / cubeRootTheta;
        const double correction = value / slope;
        theta = std::fabs(theta - correction);
        if (std::fabs(correction) <= 1e-4) return theta;
    }
    return start;
}

} // namespace

namespace {

// The small-flow depth share and the way it was found: 0 by the small-area formula, 1 otherwise
// (the two ways differ slightly where they meet).
double SolveSmallFlowDepthShare(double sigma, int& way)
{
    // A small flow's area and depth both come from the central angle of the wetted segment: the
    // angle found for the section factor is the one the depth would be found from again.
    const double theta = CircleAngleForFactorShare(sigma);
    const double alpha = (theta - std::sin(theta)) / (2.0 * kPi);
    way = alpha > 1e-5 && alpha < 0.04 ? 0 : 1;
    if (way == 0) return (1.0 - std::cos(theta / 2.0)) / 2.0;
    return alpha > 0.0 ? CircleDepthForArea(alpha, 1.0, 1.0) : 0.0;
}

// The small-flow depth share tabulated over u = sigma^(1/4) from 1e-6^(1/4) to 0.015^(1/4): the
// angle grows nearly as sigma^(3/13) and the depth share nearly as u^1.85, so linear interpolation
// between 4,097 points stays within a few millionths of the solved value (far inside the 1e-4 rad
// to which the solution finds the angle). The interval in which the way of finding the depth
// changes is solved, not read.
constexpr int kSmallFlowIntervals = 4096;
const double kSmallFlowLow = std::sqrt(std::sqrt(1e-6));
const double kSmallFlowHigh = std::sqrt(std::sqrt(0.015));

struct SmallFlowTable {
    std::vector<double> shares;
    std::vector<std::uint8_t> ways;
};

const SmallFlowTable& SmallFlowDepthShares()
{
    static const SmallFlowTable table = [] {
        SmallFlowTable t;
        t.shares.resize(kSmallFlowIntervals + 1);
        t.ways.resize(kSmallFlowIntervals + 1);
        const double step = (kSmallFlowHigh - kSmallFlowLow) / kSmallFlowIntervals;
        for (int i = 0; i <= kSmallFlowIntervals; ++i) {
            const double u = i == kSmallFlowIntervals ? kSmallFlowHigh : kSmallFlowLow + i * step;
            const double u2 = u * u;
            int way = 0;
            t.shares[static_cast<std::size_t>(i)] = SolveSmallFlowDepthShare(u2 * u2, way);
            t.ways[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(way);
        }
        return t;
    }();
    return table;
}

} // namespace

void PrepareSectionTables() { SmallFlowDepthShares(); }

double SolveCircleSmallFlowDepthShare(double sigma)
{
    int way = 0;
    return SolveSmallFlowDepthShare(sigma, way);
}

double CircleSmallFlowDepthShare(double sigma)
{
    const SmallFlowTable& table = SmallFlowDepthShares();
    const double position = (std::sqrt(std::sqrt(sigma)) - kSmallFlowLow) / (kSmallFlowHigh - kSmallFlowLow) *
                            kSmallFlowIntervals;
    if (!(position > 0.0) || !(position < kSmallFlowIntervals)) return SolveCircleSmallFlowDepthShare(sigma);
    const auto i = static_cast<std::size_t>(position);
    if (table.ways[i] != table.ways[i + 1]) return SolveCircleSmallFlowDepthShare(sigma);
    const double f = position - static_cast<double>(i);
    return table.shares[i] + f * (table.shares[i + 1] - table.shares[i]);
}

double CircleAreaShareForFactorShare(double sigma)
{
    if (sigma >= 1.0) return 1.0;
    if (sigma <= 0.0) return 0.0;
    if (sigma <= 1e-6) return std::pow(124.4797 * sigma, 9.0 / 13.0) / 37.6911;
    const double theta = CircleAngleForFactorShare(sigma);
    return (theta - std::sin(theta)) / (2.0 * kPi);
}

double InvertSectionTable(double v, const double* values, int n, int rising, bool allowExtrapolation)
{
    if (!(v > values[0]) || n < 2) return 0.0;
    rising = std::clamp(rising, 2, n);
    const double* end = values + rising;
    const double* above = std::lower_bound(values, end, v);
    int i = static_cast<int>(above - values) - 1;
    if (above == end) {
        if (!(allowExtrapolation && g_ExtrapolateSections) || rising < n) return 1.0;
        i = n - 2;
        if (!(values[i + 1] > values[i])) return 1.0;
    }
    return (i + (v - values[i]) / (values[i + 1] - values[i])) / (n - 1);
}
