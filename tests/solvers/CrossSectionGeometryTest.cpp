// Section geometry of the dynamic-wave engine: rectangles, trapezoids and triangles against their
// formulas, circles against the published tables and the circle itself, normal and critical depth
// against hand values, and the two root finders.

#include "CurrentProceduresTest.h"
#include "solvers/CircularSectionTables.h"
#include "solvers/CrossSectionGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

class SectionGeometryTest : public CurrentProceduresTest {
protected:
    static UnsteadyCrossSection Section(std::int32_t shape, float depth, float width, float area, float radius,
                                        float p1 = 0.0f, float p2 = 0.0f, float p3 = 0.0f, float p4 = 0.0f)
    {
        UnsteadyCrossSection xs;
        xs.m_Shape = shape;
        xs.m_FullDepth = depth;
        xs.m_MaxWidth = width;
        xs.m_FullArea = area;
        xs.m_FullRadius = radius;
        xs.m_FullSectionFactor = area * std::cbrt(radius * radius);
        xs.m_MaxSectionFactor = xs.m_FullSectionFactor;
        xs.m_ShapeParameters[0] = p1;
        xs.m_ShapeParameters[1] = p2;
        xs.m_ShapeParameters[2] = p3;
        xs.m_ShapeParameters[3] = p4;
        return xs;
    }

    // An open rectangle 4 ft wide and 3 ft deep: Af = 12, Rf = 12 / (2 × 12 / 4 + 4) = 1.2.
    static UnsteadyCrossSection OpenRectangle() { return Section(kSectionOpenRectangular, 3.0f, 4.0f, 12.0f, 1.2f); }
    // A trapezoid with a 2 ft bed and 1:1 sides, 3 ft deep: p3 = (1 + 1) / 2 = 1, p4 = 2√2;
    // Af = (3 + 2) 3 = 15, Wm = 8, Rf = 15 / (2√2 × 3 + 2) = 1.430574.
    static UnsteadyCrossSection Trapezoid(float depth = 3.0f)
    {
        const float p4 = 2.0f * std::sqrt(2.0f);
        const float area = (depth + 2.0f) * depth;
        return Section(kSectionTrapezoidal, depth, 2.0f + 2.0f * depth, area, area / (p4 * depth + 2.0f), 2.0f,
                       0.0f, 1.0f, p4);
    }
    // A circle 2 ft across: Af = 0.7853982 × 4, Rf = 0.5, Sm = 1.08 Sf, as pipes write it.
    static UnsteadyCrossSection Circle()
    {
        UnsteadyCrossSection xs = Section(kSectionCircular, 2.0f, 2.0f, 0.7853982f * 4.0f, 0.5f);
        xs.m_MaxSectionFactor = 1.08f * xs.m_FullSectionFactor;
        return xs;
    }
};

// A circle of diameter 1 filled to the area share alpha: the depth share, by bisection on
// A/Af = (θ − sin θ) / 2π with Y/Yf = (1 − cos(θ/2)) / 2.
double CircleDepthShare(double alpha)
{
    double low = 0.0, high = 2.0 * kPi;
    for (int i = 0; i < 200; ++i) {
        const double t = (low + high) / 2.0;
        ((t - std::sin(t)) / (2.0 * kPi) < alpha ? low : high) = t;
    }
    return (1.0 - std::cos(low / 2.0)) / 2.0;
}

TEST_F(SectionGeometryTest, OpenRectangleFollowsItsFormulas)
{
    const UnsteadyCrossSection xs = OpenRectangle();
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 1.5), 6.0);
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 4.0), 16.0);   // open: no crown
    EXPECT_DOUBLE_EQ(SectionWidthAtDepth(xs, 1.5), 4.0);
    EXPECT_DOUBLE_EQ(SectionDepthForArea(xs, 6.0), 1.5);
    // R = 6 / (2 × 6 / 4 + 4) = 0.857143; S = 6 × 0.857143^(2/3) = 5.414023;
    // dS/dA = R^(2/3) (5/3 − (2/4)(2/3) R) = 1.246085.
    EXPECT_NEAR(SectionRadiusForArea(xs, 6.0), 6.0 / 7.0, 1e-12);
    EXPECT_NEAR(SectionRadiusAtDepth(xs, 1.5), 6.0 / 7.0, 1e-12);
    EXPECT_NEAR(SectionFactorForArea(xs, 6.0), 5.414023, 1e-6);
    EXPECT_NEAR(SectionFactorSlope(xs, 6.0), 1.246085, 1e-6);
    // The area search returns to the area within its tolerance of 1e-4 Af.
    EXPECT_NEAR(SectionAreaForFactor(xs, 5.414023), 6.0, 1.2e-3);
    EXPECT_FALSE(IsClosedSection(xs));
    EXPECT_DOUBLE_EQ(SectionMaxFlowArea(xs), 12.0);
}

TEST_F(SectionGeometryTest, ClosedRectangleBlendsToTheFullFactorNearTheCrown)
{
    // 3 ft wide, 2 ft high, as a box pipe writes it: Af = 6, Rf = 6 / (2 (3 + 2)) = 0.6,
    // Sf = 6 × 0.6^(2/3) = 4.268272, Sm = 5.82 (5.82 / 7)^(2/3) = 5.146038.
    UnsteadyCrossSection xs = Section(kSectionClosedRectangular, 2.0f, 3.0f, 6.0f, 0.6f);
    xs.m_MaxSectionFactor = 5.146038f;
    EXPECT_TRUE(IsClosedSection(xs));
    EXPECT_NEAR(SectionMaxFlowArea(xs), 0.97 * 6.0, 1e-6);
    // Below 0.97 Af: A (A / (2A / Wm + Wm))^(2/3) = 3 × 0.6^(2/3) = 2.134136.
    EXPECT_NEAR(SectionFactorForArea(xs, 3.0), 2.134136, 1e-6);
    // Halfway between 0.97 Af and Af: (Sm + Sf) / 2 = 4.707155; the slope (Sf − Sm) / (0.03 Af) = -4.876476.
    EXPECT_NEAR(SectionFactorForArea(xs, 5.91), 4.707155, 1e-5);
    EXPECT_NEAR(SectionFactorSlope(xs, 5.91), -4.876476, 1e-4);
    EXPECT_NEAR(SectionFactorForArea(xs, 6.0), 4.268272, 1e-5);

    // The area stops at the crown under the current procedures, not under the 2015.1 ones.
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 3.0), 6.0);
    g_ProceduresVersion = 2015.1;
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 3.0), 9.0);
    g_EnsembleMode = 1;
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 3.0), 6.0);
}

TEST_F(SectionGeometryTest, TrapezoidFollowsItsFormulas)
{
    const UnsteadyCrossSection xs = Trapezoid();
    // At 1 ft: A = (1 + 2) 1 = 3, W = 2 × 1 + 2 = 4, R = 3 / (2√2 + 2) = 0.621320.
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(SectionWidthAtDepth(xs, 1.0), 4.0);
    EXPECT_NEAR(SectionRadiusAtDepth(xs, 1.0), 0.621320, 1e-6);
    // Y(3) = (√(4 × 3 + 4) − 2) / 2 = 1.
    EXPECT_NEAR(SectionDepthForArea(xs, 3.0), 1.0, 1e-7);
    EXPECT_NEAR(SectionRadiusForArea(xs, 3.0), 0.621320, 1e-6);
    // S = 3 × 0.621320^(2/3) = 2.184397; dS/dA = R^(2/3) (5/3 − 2√2 / 4 × (2/3) R) = 1.000289.
    EXPECT_NEAR(SectionFactorForArea(xs, 3.0), 2.184397, 1e-6);
    EXPECT_NEAR(SectionFactorSlope(xs, 3.0), 1.000289, 1e-6);
    EXPECT_NEAR(SectionAreaForFactor(xs, 2.184397), 3.0, 1.5e-3);

    // A bed without side slopes (p3 below 1e-5) is a rectangle: Y = A / p1.
    UnsteadyCrossSection flat = xs;
    flat.m_ShapeParameters[2] = 0.0f;
    EXPECT_DOUBLE_EQ(SectionDepthForArea(flat, 3.0), 1.5);
}

TEST_F(SectionGeometryTest, TriangleHasAFiniteRadiusForEveryArea)
{
    // Sides of 2:1: area = 2 y², perimeter term p4 = √(1 + 2²) = 2.236068.
    UnsteadyCrossSection xs = Section(kSectionTriangular, 2.0f, 8.0f, 8.0f, 0.894427f, 0.0f, 0.0f, 2.0f, 2.236068f);
    EXPECT_DOUBLE_EQ(SectionAreaAtDepth(xs, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(SectionWidthAtDepth(xs, 1.0), 4.0);
    EXPECT_DOUBLE_EQ(SectionDepthForArea(xs, 2.0), 1.0);
    // R = p3 y / (2 p4) = 2 / 4.472136 = 0.447214, the same from the area: 2 / (2 p4 √(2 / 2)).
    EXPECT_NEAR(SectionRadiusAtDepth(xs, 1.0), 0.447214, 1e-6);
    EXPECT_NEAR(SectionRadiusForArea(xs, 2.0), 0.447214, 1e-6);
    for (const double a : {0.0, 1e-30, 1e-12, 1e-3, 2.0, 1e6}) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(std::isfinite(SectionRadiusForArea(xs, a)));
        EXPECT_TRUE(std::isfinite(SectionFactorForArea(xs, a)));
        EXPECT_TRUE(std::isfinite(SectionFactorSlope(xs, a)));
    }
    EXPECT_EQ(SectionRadiusForArea(xs, 0.0), 0.0);
    // A V-notch weir's section carries no perimeter term: still finite.
    xs.m_ShapeParameters[3] = 0.0f;
    EXPECT_TRUE(std::isfinite(SectionRadiusForArea(xs, 2.0)));
    EXPECT_TRUE(std::isfinite(SectionRadiusAtDepth(xs, 1.0)));
    EXPECT_TRUE(std::isfinite(SectionFactorSlope(xs, 2.0)));
}

// Area and radius read together are the values read one by one, to the last bit: in the first two
// intervals (the parabolic correction), between, at and above the crown, and at depth 0.
TEST_F(SectionGeometryTest, AreaAndRadiusTogetherAreThoseReadApart)
{
    for (const UnsteadyCrossSection& xs : {Circle(), OpenRectangle(), Trapezoid()}) {
        for (double y : {0.0, 1e-5, 0.01, 0.03, 0.05, 0.077, 0.5, 1.234, 1.99, 2.0, 2.01, 3.5}) {
            double area = -1.0;
            double radius = -1.0;
            SectionAreaAndRadiusAtDepth(xs, y, area, radius);
            EXPECT_EQ(area, SectionAreaAtDepth(xs, y)) << "shape " << xs.m_Shape << " y " << y;
            EXPECT_EQ(radius, SectionRadiusAtDepth(xs, y)) << "shape " << xs.m_Shape << " y " << y;
        }
    }
}

TEST_F(SectionGeometryTest, CircleReadsThePublishedTables)
{
    const UnsteadyCrossSection xs = Circle();
    const double af = xs.m_FullArea;
    // Half full: every relation sits on a table point (index 25).
    EXPECT_NEAR(SectionAreaAtDepth(xs, 1.0), 0.5 * af, 1e-12);
    EXPECT_NEAR(SectionWidthAtDepth(xs, 1.0), 2.0, 1e-12);
    EXPECT_NEAR(SectionRadiusAtDepth(xs, 1.0), 0.5, 1e-12);
    EXPECT_NEAR(SectionDepthForArea(xs, 0.5 * af), 1.0, 1e-12);
    EXPECT_NEAR(SectionFactorForArea(xs, 0.5 * af), 0.4998 * xs.m_FullSectionFactor, 1e-6);
    EXPECT_NEAR(SectionAreaForFactor(xs, 0.4998 * xs.m_FullSectionFactor), 0.5 * af, 1e-6);
    // Between table points: y/Yf = 0.31 lies midway between 0.30 (0.25236) and 0.32 (0.2759).
    EXPECT_NEAR(SectionAreaAtDepth(xs, 0.62), af * (0.25236 + 0.2759) / 2.0, 1e-6);
    // From A/Af = 0.04 the depth is read from the table: at 0.62 it is 0.59487.
    EXPECT_NEAR(SectionDepthForArea(xs, 0.62 * af), 2.0 * 0.59487, 1e-6);
    // The radius for an area goes through the depth: R(0.5 Af) = Rf × R/Rf(0.5) = 0.5.
    EXPECT_NEAR(SectionRadiusForArea(xs, 0.5 * af), 0.5, 1e-9);
    // Slope from the S table's interval 25: (0.52658 − 0.4998) / 0.02 × Sf / Af.
    EXPECT_NEAR(SectionFactorSlope(xs, 0.5 * af), (0.52658 - 0.4998) * 50.0 * xs.m_FullSectionFactor / af, 1e-6);
    EXPECT_TRUE(IsClosedSection(xs));
    EXPECT_NEAR(SectionMaxFlowArea(xs), 0.9756 * af, 1e-6);
}

TEST_F(SectionGeometryTest, CircleBelowTheTablesFollowsTheCircle)
{
    const UnsteadyCrossSection xs = Circle();
    const double af = xs.m_FullArea;
    // Below A/Af = 0.04 the central angle is solved by Newton's method; the depth agrees with the
    // circle's (bisection on the circle's own relation) to the method's 1e-4 in the angle.
    for (const double alpha : {0.01, 0.03}) {
        SCOPED_TRACE(alpha);
        EXPECT_NEAR(SectionDepthForArea(xs, alpha * af), 2.0 * CircleDepthShare(alpha), 2e-5);
    }
    // Tiny shares: Y/Yf = 0.0625 (37.6911 α)^(2/3) = 7.025964e-5 at α = 1e-6.
    EXPECT_NEAR(CircleDepthShareForAreaShare(1e-6), 7.025964e-5, 1e-10);
    EXPECT_EQ(CircleDepthShareForAreaShare(0.0), 0.0);
    EXPECT_EQ(CircleDepthShareForAreaShare(1.5), 1.0);

    // Section factor share σ = 0.01 and 0.002: the circle's area share with that factor share, by
    // bisection on (θ − sin θ)/2π × (1 − sin θ/θ)^(2/3): 0.0311441 and 0.0101719.
    EXPECT_NEAR(SectionAreaForFactor(xs, 0.01 * xs.m_FullSectionFactor), 0.0311441 * af, 1e-5);
    EXPECT_NEAR(CircleAreaShareForFactorShare(0.002), 0.0101719, 2e-6);
    // Tiny factor shares: (124.4797 σ)^(9/13) / 37.6911 = 3.250592e-5 at σ = 5e-7.
    EXPECT_NEAR(CircleAreaShareForFactorShare(5e-7), 3.250592e-5, 1e-10);
    EXPECT_EQ(SectionAreaForFactor(xs, 2.0 * xs.m_FullSectionFactor), af);
    EXPECT_EQ(SectionAreaForFactor(xs, 0.0), 0.0);

    // Slope of the factor at A/Af = 0.02, from the segment's angle: the circle's own dS/dA there,
    // by central differences in θ of A = D²/8 (θ − sin θ) and S = A (A / (D θ / 2))^(2/3): 0.239696.
    EXPECT_NEAR(SectionFactorSlope(xs, 0.02 * af), 0.239696, 1e-5);
}

TEST_F(SectionGeometryTest, CircleTopWidthAtTheCrownDependsOnTheProcedures)
{
    const UnsteadyCrossSection xs = Circle();
    EXPECT_NEAR(SectionWidthAtDepth(xs, 2.0), 0.002, 1e-12);   // 0.001 Wm
    g_ProceduresVersion = 2012.081;
    EXPECT_NEAR(SectionWidthAtDepth(xs, 2.0), 2.0 * 0.28, 1e-12);
    g_EnsembleMode = 1;
    EXPECT_NEAR(SectionWidthAtDepth(xs, 2.0), 0.002, 1e-12);
}

TEST_F(SectionGeometryTest, FilledCircleIsTheCircleAboveItsFill)
{
    // A 2 ft circle filled 0.2 ft deep: filled area p2 = π × 0.05208, its top width p3 = 2 × 0.6,
    // its wetted arc p4 = D θ / 2 with θ = 2 acos(0.8) = 1.287002.
    const float circle = 0.7853982f * 4.0f;
    const float filled = circle * 0.05208f;
    UnsteadyCrossSection xs = Section(kSectionFilledCircular, 1.8f, 2.0f, circle - filled, 0.5f, 0.2f, filled, 1.2f,
                                      1.287002f);
    // At 0.8 ft the circle stands half full: A = Ac / 2 − p2 = 1.407182,
    // P = (Ac / 2) / Rc − p4 + p3 = π − 1.287002 + 1.2 = 3.054591, R = A / P = 0.460678.
    const double area = circle / 2.0 - filled;
    EXPECT_NEAR(SectionAreaAtDepth(xs, 0.8), area, 1e-6);
    EXPECT_NEAR(SectionRadiusAtDepth(xs, 0.8), area / (circle / 2.0 / 0.5 - 1.287002 + 1.2), 1e-6);
    EXPECT_NEAR(SectionDepthForArea(xs, area), 0.8, 1e-6);
    EXPECT_NEAR(SectionWidthAtDepth(xs, 0.8), 2.0, 1e-9);
    EXPECT_NEAR(SectionWidthAtDepth(xs, 1.8), 0.002, 1e-9);
    EXPECT_NEAR(SectionRadiusForArea(xs, area), area / (circle / 2.0 / 0.5 - 1.287002 + 1.2), 1e-6);
}

TEST_F(SectionGeometryTest, ShapesWithoutGeometryGiveNothing)
{
    for (const std::int32_t shape : {std::int32_t{kSectionNone}, std::int32_t{kSectionParabolic}, std::int32_t{kSectionBasketHandle}, std::int32_t{9}}) {
        SCOPED_TRACE(shape);
        const UnsteadyCrossSection xs = Section(shape, 2.0f, 3.0f, 6.0f, 0.6f, 1.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(SectionAreaAtDepth(xs, 1.0), 0.0);
        EXPECT_EQ(SectionWidthAtDepth(xs, 1.0), 0.0);
        EXPECT_EQ(SectionRadiusAtDepth(xs, 1.0), 0.0);
        EXPECT_EQ(SectionDepthForArea(xs, 1.0), 0.0);
        EXPECT_EQ(SectionFactorForArea(xs, 1.0), 0.0);
        EXPECT_TRUE(std::isfinite(SectionFactorSlope(xs, 1.0)));
    }
    EXPECT_EQ(SectionAreaForFactor(Section(kSectionNone, 2.0f, 3.0f, 6.0f, 0.6f), 1.0), 0.0);
    // The basket-handle shape gives only its area of greatest conveyance: 0.785398 × 0.46 Wm² + Wm p1.
    EXPECT_NEAR(SectionMaxFlowArea(Section(kSectionBasketHandle, 2.0f, 3.0f, 6.0f, 0.6f, 1.0f)),
                0.785398 * 0.46 * 9.0 + 3.0, 1e-6);
    EXPECT_TRUE(IsClosedSection(Section(kSectionBasketHandle, 2.0f, 3.0f, 6.0f, 0.6f)));
}

TEST_F(SectionGeometryTest, NormalDepthOfEachShape)
{
    // beta = 1.486 √0.001 / 0.013 = 3.614727.
    const double beta = 1.486 * std::sqrt(0.001) / 0.013;
    struct Case {
        const char* name;
        UnsteadyCrossSection xs;
        double depth;   // the normal depth sought
        double flow;    // beta A R^(2/3) at that depth
        double tolerance;
    };
    const UnsteadyCrossSection circle = Circle();
    const Case cases[] = {
        // 2 ft in the open rectangle: A = 8, R = 8 / (4 + 4) = 1: q = 8 beta = 28.917813.
        {"open rectangle", OpenRectangle(), 2.0, 8.0 * beta, 3e-4},
        // 1 ft in the trapezoid: S = 2.184397 (above).
        {"trapezoid", Trapezoid(), 1.0, 2.184397 * beta, 3e-4},
        // Half full in the circle: S = 0.4998 Sf.
        {"circle", circle, 1.0, 0.4998 * circle.m_FullSectionFactor * beta, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double fullFlow = c.xs.m_FullSectionFactor * beta;
        EXPECT_NEAR(SectionNormalDepth(c.xs, beta, fullFlow, c.flow), c.depth, c.tolerance);
        EXPECT_NEAR(SectionNormalDepth(c.xs, beta, fullFlow, -c.flow), c.depth, c.tolerance);
        EXPECT_EQ(SectionNormalDepth(c.xs, beta, fullFlow, 0.0), 0.0);
        EXPECT_EQ(SectionNormalDepth(c.xs, beta, fullFlow, fullFlow), c.xs.m_FullDepth);
        EXPECT_EQ(SectionNormalDepth(c.xs, beta, fullFlow, 10.0 * fullFlow), c.xs.m_FullDepth);
    }

    // A small flow in the circle, a twentieth full: θ = 2 acos(0.9) = 0.902054, A/Af = (θ − sin θ) / 2π
    // = 0.0186930, R/Rf = (θ − sin θ) / θ = 0.130205, S/Sf = 0.0186930 × 0.130205^(2/3) = 0.00480210,
    // below 0.015, where area and depth come from the segment's angle.
    {
        const double fullFlow = circle.m_FullSectionFactor * beta;
        EXPECT_NEAR(SectionNormalDepth(circle, beta, fullFlow, 0.00480210 * fullFlow), 0.05 * circle.m_FullDepth, 2e-6);
    }

    // The small flows' depths come from a table of the solved depths: across the whole range, at
    // points between the table's, it gives the depth the angle's solution gives within 1e-5 of it.
    {
        double worst = 0.0;
        for (int k = 0; k <= 20000; ++k) {
            const double sigma = 1e-6 * std::pow(15000.0, k / 20000.0);   // 1e-6 .. 0.015
            const double solved = SolveCircleSmallFlowDepthShare(sigma);
            worst = std::max(worst, std::fabs(CircleSmallFlowDepthShare(sigma) - solved) / solved);
        }
        EXPECT_LT(worst, 1e-5);
    }

    // Through a link: only conduits have a normal depth.
    UnsteadyConduitRecord conduit;
    conduit.m_Beta = static_cast<float>(beta);
    UnsteadyLinkRecord link;
    link.m_Section = OpenRectangle();
    link.m_FullFlow = static_cast<float>(link.m_Section.m_FullSectionFactor * beta);
    link.m_ConduitRecord = &conduit;
    EXPECT_NEAR(SectionNormalDepth(link, 8.0 * beta), 2.0, 3e-4);
    link.m_LinkType = kUnsteadyStructureLink;
    EXPECT_EQ(SectionNormalDepth(link, 8.0 * beta), 0.0);
}

TEST_F(SectionGeometryTest, CriticalDepthOfEachShape)
{
    // Rectangles: (q² / 32.2 / Wm²)^(1/3); 20 cfs in 4 ft: (12.422360 / 16)^(1/3) = 0.919097.
    EXPECT_NEAR(SectionCriticalDepth(OpenRectangle(), 20.0), 0.919097, 1e-6);
    EXPECT_NEAR(SectionCriticalDepth(OpenRectangle(), -20.0), 0.919097, 1e-6);
    // Triangle of 2:1 sides: (2 q² / 32.2 / p3²)^(1/5) = 1.092000 for 10 cfs (A √(32.2 A / W) = 10.000
    // there).
    const UnsteadyCrossSection triangle =
        Section(kSectionTriangular, 3.0f, 12.0f, 18.0f, 1.0f, 0.0f, 0.0f, 2.0f, 2.236068f);
    EXPECT_NEAR(SectionCriticalDepth(triangle, 10.0), 1.092000, 1e-6);
    // Parabola: (0.84375 q² / 32.2 / p4²)^(1/4) = (0.84375 × 3.105590 / 4)^(1/4) = 0.899551 at 10 cfs, p4 = 2.
    const UnsteadyCrossSection parabola = Section(kSectionParabolic, 3.0f, 6.0f, 12.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR(SectionCriticalDepth(parabola, 10.0), std::pow(0.84375 * 100.0 / 32.2 / 4.0, 0.25), 1e-9);
    EXPECT_EQ(SectionCriticalDepth(OpenRectangle(), 0.0), 0.0);

    // The trapezoid 3 ft deep (Af / (π/4 Yf²) = 2.12) uses Ridder's method: at 1 ft the critical flow
    // is 3 √(32.2 × 3 / 4) = 14.742795 cfs.
    EXPECT_NEAR(SectionCriticalDepth(Trapezoid(3.0f), 14.742795), 1.0, 1e-3);
    // The trapezoid 4 ft deep (ratio 1.91) steps in Yf / 25 = 0.16 ft: the flow lies between
    // Qc(0.96) = 13.728697 and Qc(1.12) = 18.001303, so 0.96 + 0.16 (14.742795 − 13.728697) /
    // (18.001303 − 13.728697) = 0.997976.
    EXPECT_NEAR(SectionCriticalDepth(Trapezoid(4.0f), 14.742795), 0.997976, 1e-6);

    // The circle steps in 0.08 ft. At y = 0.8 (y/Yf = 0.4): A = 0.3736 Af, W = 2 × 0.9798, and the
    // critical flow A √(32.2 A / W) is met exactly; halfway between the flows of 0.72 and 0.8 lies 0.76.
    const UnsteadyCrossSection circle = Circle();
    const auto qc = [&circle](double share, double widthShare) {
        const double a = share * circle.m_FullArea;
        return a * std::sqrt(32.2 * a / (2.0 * widthShare));
    };
    EXPECT_NEAR(SectionCriticalDepth(circle, qc(0.3736, 0.9798)), 0.8, 1e-9);
    EXPECT_NEAR(SectionCriticalDepth(circle, (qc(0.3242, 0.96) + qc(0.3736, 0.9798)) / 2.0), 0.76, 1e-9);

    // The same depths from critical flows filled once for the section.
    double circleSteps[kCriticalFlowSteps];
    FillCriticalFlowSteps(circle, circleSteps);
    EXPECT_NEAR(circleSteps[10], qc(0.3736, 0.9798), 1e-9);
    EXPECT_NEAR(SectionCriticalDepth(circle, qc(0.3736, 0.9798), circleSteps), 0.8, 1e-9);
    EXPECT_NEAR(SectionCriticalDepth(circle, (qc(0.3242, 0.96) + qc(0.3736, 0.9798)) / 2.0, circleSteps), 0.76, 1e-9);
    double trapezoidSteps[kCriticalFlowSteps];
    FillCriticalFlowSteps(Trapezoid(4.0f), trapezoidSteps);
    EXPECT_NEAR(SectionCriticalDepth(Trapezoid(4.0f), 14.742795, trapezoidSteps), 0.997976, 1e-6);
}

TEST_F(SectionGeometryTest, CriticalFlowStepsThatRiseLeadStraightToTheDepthTheWalkFinds)
{
    // Circles of 0.3 to 10 ft under the current and the old procedures (the crown width differs):
    // their critical flows rise from step to step, and the depth read straight from the step that
    // holds the flow is the walk's to the last bit, at the steps' own flows, between them, below
    // the first and above the last.
    for (double version : {2018.07, 2012.0}) {
        g_ProceduresVersion = version;
        for (float diameter : {0.3f, 1.0f, 2.0f, 4.5f, 10.0f}) {
            UnsteadyCrossSection circle{};
            SetCircularSection(circle, diameter);
            double steps[kCriticalFlowSteps];
            ASSERT_TRUE(FillCriticalFlowSteps(circle, steps)) << diameter;
            std::vector<double> flows = {0.0, 1e-9, 1e-4, steps[1] / 2.0, steps[25] * 2.0, 1e6};
            for (int k = 1; k < kCriticalFlowSteps; ++k) {
                flows.push_back(steps[k]);
                flows.push_back(std::nextafter(steps[k], 0.0));
                flows.push_back((steps[k - 1] + steps[k]) / 2.0);
                flows.push_back(steps[k - 1] + 0.9 * (steps[k] - steps[k - 1]));
            }
            for (double q : flows)
                ASSERT_EQ(SectionCriticalDepth(circle, q, steps, true), SectionCriticalDepth(circle, q))
                    << "D " << diameter << " ft, q " << q << " cfs, procedures " << version;
        }
    }
    // Steps that do not rise are not said to: a trapezoid's rise; a section of no width holds no water.
    double steps[kCriticalFlowSteps];
    EXPECT_TRUE(FillCriticalFlowSteps(Trapezoid(4.0f), steps));
    UnsteadyCrossSection flat = Section(kSectionClosedRectangular, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(FillCriticalFlowSteps(flat, steps));
}

TEST_F(SectionGeometryTest, CriticalDepthAboveTheLargestCriticalFlowIsTheFullDepth)
{
    // A closed rectangle 1 ft high and 4 ft wide: 200 cfs would need (40000 / 32.2 / 16)^(1/3) = 4.27 ft.
    const UnsteadyCrossSection box = Section(kSectionClosedRectangular, 1.0f, 4.0f, 4.0f, 0.4f);
    EXPECT_EQ(SectionCriticalDepth(box, 200.0), 1.0);
    // Ridder's search: past the flow at 0.99 Yf of the 3 ft trapezoid (A = 14.7609, W = 7.94 at 2.97 ft:
    // Qc = 14.7609 √(32.2 × 14.7609 / 7.94) = 114.2 cfs), the full depth.
    EXPECT_EQ(SectionCriticalDepth(Trapezoid(3.0f), 1000.0), 3.0);
    // The stepping search of the old-procedure circle, whose crown keeps 0.28 Wm of width: above the
    // flow at the crown, Af √(32.2 Af / 0.56) = 42.2 cfs, the full depth.
    g_ProceduresVersion = 2012.0;
    EXPECT_EQ(SectionCriticalDepth(Circle(), 100.0), 2.0);
}

TEST_F(SectionGeometryTest, SlotAndHydraulicDepth)
{
    const UnsteadyCrossSection circle = Circle();
    EXPECT_EQ(SectionSlotWidth(circle, 1.9), 0.0);
    EXPECT_EQ(SectionSlotWidth(circle, 2.0), 0.0);
    // r = 2.1 / 2 − 1 = 0.05: 0.1 × 0.05² × 2; from r = 0.1 on 0.001 × 2.
    EXPECT_NEAR(SectionSlotWidth(circle, 2.1), 0.1 * 0.0025 * 2.0, 1e-12);
    EXPECT_NEAR(SectionSlotWidth(circle, 3.0), 0.002, 1e-12);
    EXPECT_EQ(SectionSlotWidth(OpenRectangle(), 5.0), 0.0);

    // Hydraulic depth: 0.04 Yf below that, Yf from the crown on, A / W of a closed shape, ym of an open one.
    EXPECT_NEAR(SectionHydraulicDepth(circle, 0.01), 0.08, 1e-12);
    EXPECT_NEAR(SectionHydraulicDepth(circle, 2.5), 2.0, 1e-12);
    EXPECT_NEAR(SectionHydraulicDepth(circle, 1.0), 0.5 * circle.m_FullArea / 2.0, 1e-9);
    EXPECT_NEAR(SectionHydraulicDepth(OpenRectangle(), 1.0), 1.0, 1e-12);
    // F = |v| / √(32.2 D): 8.025 ft/s at D = 2 ft gives 1.0000.
    EXPECT_NEAR(ComputeFroudeNumber(-std::sqrt(64.4), 2.0), 1.0, 1e-12);
    EXPECT_EQ(ComputeFroudeNumber(3.0, 0.0), 0.0);
}

TEST(SectionRootFinders, RidderFindsARootOrSaysThereIsNone)
{
    // x³ − 2 has its root at 2^(1/3) = 1.259921.
    const auto cube = [](double x) { return x * x * x - 2.0; };
    EXPECT_NEAR(FindRootByRidder(cube, 0.0, 2.0, 1e-6), std::cbrt(2.0), 1e-6);
    EXPECT_NEAR(FindRootByRidder(cube, 2.0, 0.0, 1e-6), std::cbrt(2.0), 1e-6);
    // An end within 1e-4 of a root is the root.
    EXPECT_EQ(FindRootByRidder(cube, std::cbrt(2.0) + 1e-6, 3.0, 1e-6), std::cbrt(2.0) + 1e-6);
    // No sign change: −1e20.
    EXPECT_EQ(FindRootByRidder([](double x) { return x * x + 1.0; }, -1.0, 1.0, 1e-6), kNoRoot);
}

TEST(SectionRootFinders, SafeNewtonStaysInItsBracket)
{
    // x³ − 2 from the middle of [0, 4]; a flat start (slope 0 at x = 0) bisects instead of dividing by 0.
    const auto cube = [](double x, double& value, double& slope) {
        value = x * x * x - 2.0;
        slope = 3.0 * x * x;
    };
    EXPECT_NEAR(FindRootBySafeNewton(cube, 2.0, 0.0, 4.0, 1e-9), std::cbrt(2.0), 1e-8);
    EXPECT_NEAR(FindRootBySafeNewton(cube, 0.0, 0.0, 4.0, 1e-9), std::cbrt(2.0), 1e-8);
}

TEST(SectionInverseTable, FindsThePositionWhereATableReachesAValue)
{
    const double table[] = {0.0, 0.1, 0.3, 0.6, 1.0};   // sampled at 0, 0.25, 0.5, 0.75, 1
    EXPECT_EQ(InvertSectionTable(0.0, table, 5, 5, false), 0.0);
    EXPECT_NEAR(InvertSectionTable(0.2, table, 5, 5, false), 0.375, 1e-12);
    EXPECT_NEAR(InvertSectionTable(0.6, table, 5, 5, false), 0.75, 1e-12);
    EXPECT_EQ(InvertSectionTable(1.2, table, 5, 5, false), 1.0);
    // A table that falls after its maximum is searched only where it rises.
    const double peaked[] = {0.0, 0.5, 1.2, 1.0, 0.9};
    EXPECT_NEAR(InvertSectionTable(1.1, peaked, 5, 3, false), 0.25 + 0.25 * 0.6 / 0.7, 1e-12);
    EXPECT_EQ(InvertSectionTable(1.3, peaked, 5, 3, true), 1.0);
}

} // namespace
