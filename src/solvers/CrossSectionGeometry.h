#pragma once
// Geometry of the dynamic-wave engine's link sections: flow area, top width, hydraulic radius and
// section factor (area × R^(2/3)) at any depth, the inverse relations, normal and critical depth, and
// the two root finders they use. Everything is in engine units: ft, ft², ft^(8/3), cfs and s.
//
// The functions read the section fields of UnsteadyCrossSection (full depth Yf, maximum width Wm,
// full area Af, full radius Rf, full section factor Sf, maximum section factor Sm, shape parameters
// p1 .. p4 in m_ShapeParameters[0 .. 3]) and, for irregular sections, the transect's tables. They
// keep no state, allocate nothing and may run on many storms at once. Circular sections read the
// shipped tables of CircularSectionTables.h.

#include "app/Numeric.h"
#include "solvers/CircularSectionTables.h"
#include "solvers/UnsteadyNetworkData.h"

#include <cmath>
#include <cstdint>

// Shape codes of UnsteadyCrossSection::m_Shape.
enum : std::int32_t {
    kSectionNone = 0,
    kSectionCircular = 1,
    kSectionFilledCircular = 2,   // p1 filled depth, p2 filled area, p3 its top width, p4 its wetted perimeter
    kSectionClosedRectangular = 3,
    kSectionOpenRectangular = 4,
    kSectionTrapezoidal = 5,      // p1 bottom width, p3 side-slope term, p4 perimeter term
    kSectionTriangular = 6,       // p3 slope term, p4 perimeter term
    kSectionParabolic = 7,        // p4 curvature term; critical depth only
    kSectionBasketHandle = 11,    // maximum-flow area only
    kSectionIrregular = 22,       // the link's transect
};

// Writes a circular section of diameter d (ft) the way pipes write theirs: Af = 0.7853982 d²,
// Rf = d / 4, Sf = Af Rf^(2/3) and Sm = 1.08 Sf, in single precision.
void SetCircularSection(UnsteadyCrossSection& xs, float diameter);

// Share of the full area up to which a closed shape conveys best (1 for open shapes and for codes
// outside 0 .. 11). A shape whose ratio is below 1 is closed.
double SectionMaxFlowAreaRatio(std::int32_t shape);
bool IsClosedSection(const UnsteadyCrossSection& xs);
// The area of greatest conveyance, Amax.
double SectionMaxFlowArea(const UnsteadyCrossSection& xs);

// Geometry at a depth y (ft). Unlisted shapes, and shape 0, give 0.
double SectionAreaAtDepth(const UnsteadyCrossSection& xs, double y);
double SectionWidthAtDepth(const UnsteadyCrossSection& xs, double y);
double SectionRadiusAtDepth(const UnsteadyCrossSection& xs, double y);
// Both at once, as the two above give them (a circle's two tables read at one position).
void SectionAreaAndRadiusAtDepth(const UnsteadyCrossSection& xs, double y, double& area, double& radius);
// The same for a circular section of positive full depth, inline: the engine's search for the depth
// inside a conduit's entrance reads it several times per conduit and trial.
inline void CircleSectionAreaAndRadiusAtDepth(const UnsteadyCrossSection& xs, double y, double& area, double& radius)
{
    static constexpr const double* kTables[2] = {kCircularAreaByDepth, kCircularHydraulicRadiusByDepth};
    double shares[2];
    InterpolateSectionTables(y / xs.m_FullDepth, kTables, kCircularTableSize, false, shares);
    area = xs.m_FullArea * shares[0];
    radius = xs.m_FullRadius * shares[1];
}
// The three at once, as the functions above give them (a circle's three tables read at one position).
void SectionAreaRadiusAndWidthAtDepth(const UnsteadyCrossSection& xs, double y, double& area, double& radius,
                                      double& width);

// Geometry for a flow area a (ft²); a depth of 0 for an area that is not positive.
double SectionDepthForArea(const UnsteadyCrossSection& xs, double a);
double SectionRadiusForArea(const UnsteadyCrossSection& xs, double a);      // 0 for a <= 0
double SectionFactorForArea(const UnsteadyCrossSection& xs, double a);      // 0 at a = 0 and for R < 1e-6
double SectionFactorSlope(const UnsteadyCrossSection& xs, double a);        // dS/dA
// The area whose section factor is s (ft^(8/3)); 0 for s <= 0 or shape 0.
double SectionAreaForFactor(const UnsteadyCrossSection& xs, double s);

// Normal depth of a flow per barrel q in a conduit of the given beta (1.486 √slope / n) and full flow:
// 0 for shape 0 or |q| <= 0, the full depth from the full flow on.
double SectionNormalDepth(const UnsteadyCrossSection& xs, double beta, double fullFlow, double q);
// The same for a conduit link of the engine (its conduit record gives beta); 0 for other links.
double SectionNormalDepth(const UnsteadyLinkRecord& link, double q);
// Critical depth of a flow q (its magnitude counts), within [0, full depth].
double SectionCriticalDepth(const UnsteadyCrossSection& xs, double q);
// The critical flows A √(32.2 A / W) at the 26 depths k Yf / 25 that the stepping search of the
// critical depth (circle-like sections) reads; a caller that finds many critical depths of one section
// fills them once and passes them to the overload below, which then gives the same depths. The fill
// tells whether the flows rise strictly from step to step: the search then goes straight to the one
// step that holds the flow, where it would otherwise walk there from an estimated depth.
inline constexpr int kCriticalFlowSteps = 26;
bool FillCriticalFlowSteps(const UnsteadyCrossSection& xs, double* steps);   // kCriticalFlowSteps values
double SectionCriticalDepth(const UnsteadyCrossSection& xs, double q, const double* steps, bool stepsRise = false);
// Critical flow at depth y less a target t: A √(32.2 A / W) − t.
double SectionCriticalFlowExcess(const UnsteadyCrossSection& xs, double y, double t);

// Width of the pressure slot above the crown of a closed shape at depth y; 0 for open shapes and at
// or below the full depth.
double SectionSlotWidth(const UnsteadyCrossSection& xs, double y);
// Hydraulic depth at a mid depth ym for the Froude number: 0.04 Yf below 0.04 Yf, Yf at or above Yf,
// else A / W for closed shapes and ym for open ones.
double SectionHydraulicDepth(const UnsteadyCrossSection& xs, double ym);
// F = |v| / √(32.2 D); 0 for a depth that is not positive.
inline double ComputeFroudeNumber(double velocity, double hydraulicDepth)
{
    return hydraulicDepth > 0.0 ? std::fabs(velocity) / std::sqrt(32.2 * hydraulicDepth) : 0.0;
}

// Circular relations below the tables' range.
// The central angle θ of a circular segment whose area is the share alpha of the circle:
// θ − sin θ = 2π alpha by Newton's method (40 iterations, corrections of at most 1e-4 end it), the
// starting value when it does not converge.
double CircleAngleForAreaShare(double alpha);
// Relative depth Y/Yf of a circle filled to the area share alpha.
double CircleDepthShareForAreaShare(double alpha);
// Relative normal depth Y/Yf of a circle whose section factor is the share sigma (1e-6 to 0.015) of
// the full one: from the central angle of the wetted segment (its area share, and the depth by the
// small-area formula or, outside its range, the depth for that area). The first solves for the
// angle; the second reads a table of solved values made once per process (a few millionths apart),
// which PrepareSectionTables makes ahead of the first use.
double SolveCircleSmallFlowDepthShare(double sigma);
double CircleSmallFlowDepthShare(double sigma);
void PrepareSectionTables();
// Relative area A/Af of a circle whose section factor is the share sigma of the full one.
double CircleAreaShareForFactorShare(double sigma);

// The relative position (0 .. 1) at which a table of n values sampled evenly over 0 .. 1 reaches v:
// linear interpolation in the first interval that reaches it. Only the first `rising` values are
// searched, and they must not fall. 0 at or below the first value; past the last value searched 1,
// or the last interval extended when allowExtrapolation and g_ExtrapolateSections are both set.
double InvertSectionTable(double v, const double* values, int n, int rising, bool allowExtrapolation);

// Ridder's method for a root of f in the bracket [x1, x2] to the tolerance: x1 or x2 when f there is
// within 1e-4 of 0, −1e20 when f does not change sign over the bracket, else at most 60 iterations.
inline constexpr double kNoRoot = -1e20;
template <class Function>
double FindRootByRidder(Function&& f, double x1, double x2, double tolerance)
{
    double f1 = f(x1);
    if (std::fabs(f1) < 1e-4) return x1;
    double f2 = f(x2);
    if (std::fabs(f2) < 1e-4) return x2;
    const auto opposite = [](double a, double b) { return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0); };
    if (!opposite(f1, f2)) return kNoRoot;
    double estimate = (x1 + x2) / 2.0;
    for (int iteration = 0; iteration < 60; ++iteration) {
        const double xm = (x1 + x2) / 2.0;
        const double fm = f(xm);
        const double s = std::sqrt(fm * fm - f1 * f2);
        if (s == 0.0) return estimate;
        const double xNew = xm + (xm - x1) * (f1 >= f2 ? 1.0 : -1.0) * fm / s;
        if (std::fabs(xNew - estimate) <= tolerance) return estimate;
        estimate = xNew;
        const double fNew = f(xNew);
        if (fNew == 0.0) return xNew;
        // The narrower bracket whose ends have opposite signs.
        if (opposite(f1, fm)) {
            x2 = xm;
            f2 = fm;
        } else if (opposite(fm, fNew)) {
            x1 = xm;
            f1 = fm;
            x2 = xNew;
            f2 = fNew;
        } else if (opposite(fNew, f2)) {
            x1 = xNew;
            f1 = fNew;
        } else {
            return estimate;
        }
        if (std::fabs(x2 - x1) <= tolerance) return xNew;
    }
    return estimate;
}

// Newton's method safeguarded by bisection, for a rising function: f(x, value, slope) gives both at x.
// Starts at x within [low, high]; a step that would leave the bracket, or that does not halve the
// residual fast enough, bisects instead. Ends when a step leaves x unchanged or is smaller than the
// tolerance, or after 60 iterations.
template <class Function>
double FindRootBySafeNewton(Function&& f, double x, double low, double high, double tolerance)
{
    double fx = 0.0;
    double slope = 0.0;
    f(x, fx, slope);
    double stepBeforeLast = std::fabs(high - low);
    double step = stepBeforeLast;
    for (int iteration = 0; iteration < 60; ++iteration) {
        if (fx == 0.0) return x;
        const double previous = x;
        if (((x - high) * slope - fx) * ((x - low) * slope - fx) > 0.0 ||
            std::fabs(2.0 * fx) > std::fabs(stepBeforeLast * slope)) {
            stepBeforeLast = step;
            step = (high - low) / 2.0;
            x = low + step;
        } else {
            stepBeforeLast = step;
            step = fx / slope;
            x -= step;
        }
        if (x == previous || std::fabs(step) < tolerance) return x;
        f(x, fx, slope);
        if (fx < 0.0)
            low = x;
        else
            high = x;
    }
    return x;
}
