/*
 * Tells whether plan segments and rectangles touch, and where two lines cross. Both segment
 * routines solve the line equations with cross products and give up when the determinant is zero.
 * The integer tests count touching ends and edges as hits, while the floating-point intersection
 * accepts only the inside of its first segment.
 */
#include "app/PlanGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool StrictlyBetween(double value, double end1, double end2)
{
    return std::min(end1, end2) < value && value < std::max(end1, end2);
}

} // namespace

bool SegmentsIntersect(CPoint p1, CPoint p2, CPoint q1, CPoint q2)
{
    // 64-bit products: plan coordinates of some tens of thousands of units would overflow 32 bits.
    using Wide = std::int64_t;
    const Wide px = Wide(p2.x) - p1.x, py = Wide(p2.y) - p1.y;
    const Wide qx = Wide(q2.x) - q1.x, qy = Wide(q2.y) - q1.y;
    const Wide dx = Wide(p1.x) - q1.x, dy = Wide(p1.y) - q1.y;
    const Wide d = px * qy - qx * py;
    if (d == 0) return false;
    // For (0,0)-(10,0) and (5,-5)-(5,5), d is 100 and both numerators are 50, so r = s = 0.5 and
    // the segments meet halfway along each.
    const Wide rNumerator = dy * qx - dx * qy;
    const Wide sNumerator = dy * px - dx * py;
    const float r = static_cast<float>(rNumerator) / static_cast<float>(d);
    const float s = static_cast<float>(sNumerator) / static_cast<float>(d);
    return r >= 0.0f && r <= 1.0f && s >= 0.0f && s <= 1.0f;
}

bool IsPointInRect(const CRect& rect, CPoint point)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

bool LineCrossesRect(CPoint p1, CPoint p2, const CRect& rect)
{
    // A segment wholly inside the rectangle meets none of its sides, so the ends have to be tested
    // as well.
    if (IsPointInRect(rect, p1) || IsPointInRect(rect, p2)) return true;
    const CPoint topLeft(rect.left, rect.top);
    const CPoint topRight(rect.right, rect.top);
    const CPoint bottomRight(rect.right, rect.bottom);
    const CPoint bottomLeft(rect.left, rect.bottom);
    return SegmentsIntersect(p1, p2, topLeft, topRight) || SegmentsIntersect(p1, p2, topRight, bottomRight) ||
           SegmentsIntersect(p1, p2, bottomRight, bottomLeft) || SegmentsIntersect(p1, p2, bottomLeft, topLeft);
}

bool IntersectLineSegments(DoublePoint a1, DoublePoint a2, DoublePoint b1, DoublePoint b2, DoublePoint& out)
{
    const double d = (a1.x - a2.x) * (b2.y - b1.y) - (a1.y - a2.y) * (b2.x - b1.x);
    if (d == 0.0) return false;
    const double m = a2.y * a1.x - a2.x * a1.y;
    const double o = b1.y * b2.x - b1.x * b2.y;
    out.x = (m * (b2.x - b1.x) - o * (a1.x - a2.x)) / d;
    out.y = (m * (b2.y - b1.y) - o * (a1.y - a2.y)) / d;

    // On a vertical segment both end x values are almost equal and leave no room strictly between
    // them; testing x would reject real crossings.
    if (std::fabs(a1.x - a2.x) < 0.001) return StrictlyBetween(out.y, a1.y, a2.y);
    if (std::fabs(a1.y - a2.y) < 0.001) return StrictlyBetween(out.x, a1.x, a2.x);
    return StrictlyBetween(out.x, a1.x, a2.x) && StrictlyBetween(out.y, a1.y, a2.y);
}
