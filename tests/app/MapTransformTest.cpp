/*
 * Checks the conversion between map and drawing coordinates, and the plan geometry of segments and
 * rectangles, against worked cases. The two conversions change x and y in place and read scale,
 * offset and origin from globals, so the fixture resets those globals before each test and a test
 * then sets the values it needs. The geometry functions take all their input as arguments, so
 * their tests need no fixture.
 */
#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/PlanGeometry.h"
#include "app/ProjectGlobals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

class MapTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlast a test: without this reset, a scale of 0 set by one test would still
        // hold in the next.
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear);
    }
};

TEST_F(MapTransformTest, DefaultsOfANewProject)
{
    struct Case {
        double mapX, mapY, drawingX, drawingY;
    };
    // The rows amount to scale 1, origin (0, 0) and margin 50: x becomes 50 + mapX and y becomes
    // 50 - mapY, so map (10, 10) gives drawing (60, 40).
    const std::vector<Case> cases = {{0, 0, 50, 50}, {10, 10, 60, 40}, {-50, 50, 0, 0}};
    for (const Case& c : cases) {
        double x = c.mapX, y = c.mapY;
        MapToDrawing(x, y);
        EXPECT_DOUBLE_EQ(x, c.drawingX);
        EXPECT_DOUBLE_EQ(y, c.drawingY);
        DrawingToMap(x, y);
        EXPECT_DOUBLE_EQ(x, c.mapX);
        EXPECT_DOUBLE_EQ(y, c.mapY);
    }
}

TEST_F(MapTransformTest, RoundTripThroughAnImportedTransform)
{
    g_MapScale = 0.37;
    g_MapOffset = 50.0;
    g_MapOriginX = 321456.25;
    g_MapOriginY = 6254321.5;
    const std::vector<std::pair<double, double>> points = {
        {321456.25, 6254321.5}, {322000.0, 6254000.0}, {320999.875, 6255999.125}};
    for (auto [mapX, mapY] : points) {
        double x = mapX, y = mapY;
        MapToDrawing(x, y);
        DrawingToMap(x, y);
        // Multiplying by 0.37 and dividing again rounds, and the coordinates run into the
        // millions, so the round trip is compared within a tolerance.
        EXPECT_NEAR(x, mapX, 1e-6);
        EXPECT_NEAR(y, mapY, 1e-6);
    }
    // The origin lands on the margin; y grows downwards in the drawing.
    double x = g_MapOriginX, y = g_MapOriginY + 100.0;
    // The point lies 100 map units above the origin, which is 100 * 0.37 = 37 drawing units, so y
    // is expected at 50 - 37 = 13.
    MapToDrawing(x, y);
    EXPECT_DOUBLE_EQ(x, 50.0);
    EXPECT_NEAR(y, 50.0 - 37.0, 1e-9);
}

TEST_F(MapTransformTest, ZeroScaleGivesTheOriginNotInfinity)
{
    g_MapScale = 0.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;
    double x = 75.0, y = 20.0;
    // Plain inversion would divide 75 - 50 = 25 by the scale of 0; the origin is expected instead.
    DrawingToMap(x, y);
    EXPECT_EQ(x, 1000.0);
    EXPECT_EQ(y, 2000.0);
}

TEST(PlanGeometry, SegmentsIntersect)
{
    struct Case {
        CPoint p1, p2, q1, q2;
        bool meet;
        const char* what;
    };
    // Touching counts as meeting, but collinear overlap and zero-length segments do not. In the
    // large rows the coordinate differences reach 180000, whose product of 32,400,000,000 does not
    // fit a 32-bit int.
    const std::vector<Case> cases = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, "crossing"},
        {{0, 0}, {10, 0}, {10, 0}, {10, 10}, true, "shared end point"},
        {{0, 0}, {10, 0}, {0, 0}, {-5, 7}, true, "shared start point"},
        {{0, 0}, {10, 0}, {5, 0}, {5, 9}, true, "end on the other segment"},
        {{0, 0}, {10, 0}, {11, 0}, {11, 9}, false, "just beyond the end"},
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, false, "parallel"},
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, false, "collinear overlapping"},
        {{3, 3}, {3, 3}, {0, 3}, {10, 3}, false, "zero-length segment on the other"},
        {{3, 3}, {3, 3}, {3, 3}, {3, 3}, false, "two coincident points"},
        {{-90000, -90000}, {90000, 90000}, {-90000, 90000}, {90000, -90000}, true, "large coordinates"},
        {{-90000, -90000}, {90000, 90000}, {-90000, 90000}, {-10, 10}, false, "large, apart"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsIntersect(c.p1, c.p2, c.q1, c.q2), c.meet) << c.what;
        // The answer must not depend on which segment is given first.
        EXPECT_EQ(SegmentsIntersect(c.q1, c.q2, c.p1, c.p2), c.meet) << c.what << " (swapped)";
    }
}

TEST(PlanGeometry, PointsAndSegmentsAgainstARectangle)
{
    const CRect rect(10, 20, 30, 40);
    EXPECT_TRUE(IsPointInRect(rect, {10, 20}));
    // The right and bottom edges belong to the rectangle here, unlike in CRect::PtInRect.
    EXPECT_TRUE(IsPointInRect(rect, {30, 40}));
    EXPECT_FALSE(IsPointInRect(rect, {31, 40}));
    EXPECT_FALSE(IsPointInRect(rect, {30, 19}));

    struct Case {
        CPoint p1, p2;
        bool crosses;
        const char* what;
    };
    // Touching a corner is enough. In "past the corner" the bounding boxes overlap, yet at x = 10
    // the line is at y = 15, above the top edge at 20, so comparing boxes alone would give the
    // wrong answer.
    const std::vector<Case> cases = {
        {{15, 25}, {100, 100}, true, "one end inside"},
        {{0, 30}, {50, 30}, true, "through both sides"},
        {{20, 0}, {20, 100}, true, "through top and bottom"},
        {{0, 0}, {10, 20}, true, "touches the corner"},
        {{0, 0}, {50, 5}, false, "above"},
        {{0, 25}, {20, 5}, false, "past the corner"},
        {{35, 0}, {35, 100}, false, "beside"},
        {{-10, 0}, {40, 50}, true, "through two corners"},
    };
    for (const Case& c : cases) EXPECT_EQ(LineCrossesRect(c.p1, c.p2, rect), c.crosses) << c.what;
}

TEST(PlanGeometry, IntersectLineSegments)
{
    struct Case {
        DoublePoint a1, a2, b1, b2;
        bool inside;
        DoublePoint point;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{5, 0}, {5, 10}, {0, 5}, {10, 5}, true, {5, 5}, "vertical first segment"},
        {{5, 0}, {5, 10}, {0, 10}, {10, 10}, false, {5, 10}, "at its end: ends excluded"},
        {{0, 2}, {8, 2}, {4, -1}, {4, -3}, true, {4, 2}, "horizontal; second segment's extent not tested"},
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}, "diagonals"},
        {{0, 0}, {10, 10}, {20, 0}, {30, -10}, false, {10, 10}, "beyond the first segment"},
    };
    for (const Case& c : cases) {
        // The point is written even when the result is false: the second row returns false but
        // still gives (5, 10). Only the cases without a single crossing point, tested below, leave
        // it alone.
        DoublePoint out{-1, -1};
        EXPECT_EQ(IntersectLineSegments(c.a1, c.a2, c.b1, c.b2, out), c.inside) << c.what;
        EXPECT_NEAR(out.x, c.point.x, 1e-9) << c.what;
        EXPECT_NEAR(out.y, c.point.y, 1e-9) << c.what;
    }

    // Parallel lines and a first "segment" that is one point have no intersection; out stays as it was.
    const std::vector<std::array<DoublePoint, 4>> none = {
        {{{0, 0}, {10, 0}, {0, 5}, {10, 5}}},
        {{{0, 0}, {10, 10}, {1, 1}, {4, 4}}},
        {{{3, 3}, {3, 3}, {0, 0}, {10, 5}}},
        {{{0, 0}, {10, 5}, {3, 3}, {3, 3}}},
    };
    for (const auto& n : none) {
        DoublePoint out{-7, -7};
        EXPECT_FALSE(IntersectLineSegments(n[0], n[1], n[2], n[3], out));
        EXPECT_EQ(out, (DoublePoint{-7, -7}));
    }
}

} // namespace
