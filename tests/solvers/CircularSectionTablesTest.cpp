// The compiled-in circular section tables: the values the published tables begin and end with, and
// every value against the geometry of the circle it was published from.

#include "solvers/CircularSectionTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A circle of diameter 1 filled to the relative depth y: central angle θ = 2 acos(1 − 2y),
// A/Af = (θ − sin θ) / 2π, R/Rf = 1 − sin θ / θ, W/Wm = sin(θ/2).
double Angle(double y) { return 2.0 * std::acos(1.0 - 2.0 * y); }
double AreaShare(double y) { return (Angle(y) - std::sin(Angle(y))) / (2.0 * kPi); }
double RadiusShare(double y) { return Angle(y) > 0.0 ? 1.0 - std::sin(Angle(y)) / Angle(y) : 0.0; }
double DepthShareForArea(double a)
{
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 100; ++i) (AreaShare((low + high) / 2.0) < a ? low : high) = (low + high) / 2.0;
    return (low + high) / 2.0;
}

TEST(CircularSectionTables, BeginAndEndWithThePublishedValues)
{
    EXPECT_EQ(kCircularAreaByDepth[0], 0.0);
    EXPECT_EQ(kCircularAreaByDepth[1], 0.00471);
    EXPECT_EQ(kCircularAreaByDepth[2], 0.0134);
    EXPECT_EQ(kCircularAreaByDepth[49], 0.99516);
    EXPECT_EQ(kCircularAreaByDepth[50], 1.0);

    EXPECT_EQ(kCircularHydraulicRadiusByDepth[0], 0.01);
    EXPECT_EQ(kCircularHydraulicRadiusByDepth[1], 0.0528);
    EXPECT_EQ(kCircularHydraulicRadiusByDepth[49], 1.094);
    EXPECT_EQ(kCircularHydraulicRadiusByDepth[50], 1.0);

    EXPECT_EQ(kCircularDepthByArea[0], 0.0);
    EXPECT_EQ(kCircularDepthByArea[1], 0.05236);
    EXPECT_EQ(kCircularDepthByArea[49], 0.94749);
    EXPECT_EQ(kCircularDepthByArea[50], 1.0);

    EXPECT_EQ(kCircularSectionFactorByArea[0], 0.0);
    EXPECT_EQ(kCircularSectionFactorByArea[1], 0.00529);
    EXPECT_NEAR(kCircularSectionFactorByArea[49], 1.0766, 1e-4);
    EXPECT_EQ(kCircularSectionFactorByArea[50], 1.0);
    // The maximum, 1.0821, lies at A/Af = 0.96.
    int top = 0;
    for (int i = 1; i < kCircularTableSize; ++i)
        if (kCircularSectionFactorByArea[i] > kCircularSectionFactorByArea[top]) top = i;
    EXPECT_EQ(top, 48);
    EXPECT_NEAR(kCircularSectionFactorByArea[48], 1.0821, 1e-4);

    EXPECT_EQ(kCircularTopWidthByDepth[0], 0.0);
    EXPECT_EQ(kCircularTopWidthByDepth[1], 0.28);
    EXPECT_EQ(kCircularTopWidthByDepth[2], 0.3919);
    EXPECT_EQ(kCircularTopWidthByDepth[25], 1.0);
    EXPECT_EQ(kCircularTopWidthByDepth[49], 0.28);
    EXPECT_EQ(kCircularTopWidthByDepth[50], 0.28);
}

// The published values are rounded to about 2e-3 of the circle's; the exceptions are the ones the
// engine relies on: a radius of 0.01 Rf when dry, a top width of 0.28 Wm at the crown, and the
// section factor near its maximum (1.0821 where the circle gives 1.0723).
TEST(CircularSectionTables, FollowFromTheCircle)
{
    constexpr double kRounding = 2.5e-3;
    for (int i = 0; i < kCircularTableSize; ++i) {
        const double s = i / 50.0;
        SCOPED_TRACE(i);
        EXPECT_NEAR(kCircularAreaByDepth[i], AreaShare(s), kRounding);
        if (i > 0) {
            EXPECT_NEAR(kCircularHydraulicRadiusByDepth[i], RadiusShare(s), kRounding);
        }
        if (i < 50) {
            EXPECT_NEAR(kCircularTopWidthByDepth[i], std::sin(Angle(s) / 2.0), kRounding);
        }
        const double y = DepthShareForArea(s);
        EXPECT_NEAR(kCircularDepthByArea[i], y, kRounding);
        if (i < 47 || i == 50) {
            EXPECT_NEAR(kCircularSectionFactorByArea[i], s * std::cbrt(RadiusShare(y) * RadiusShare(y)), kRounding);
        }
    }
}

} // namespace
