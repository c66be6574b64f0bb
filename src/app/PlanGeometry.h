#pragma once
// Small tests of segments, points and rectangles on the plan (drawing units, y downwards).

#include "platform/Geometry.h"

// A point of the plan in double precision (element positions, route vertices).
struct DoublePoint {
    double x = 0.0;
    double y = 0.0;
    constexpr bool operator==(const DoublePoint&) const = default;
};

// True when the segments p1-p2 and q1-q2 meet, ends included. Parallel and collinear segments (and
// a segment of zero length) never meet. The cross products are exact integers; the two parameters
// along the segments are divided out in single precision.
bool SegmentsIntersect(CPoint p1, CPoint p2, CPoint q1, CPoint q2);

// left <= x <= right and top <= y <= bottom: the edges belong to the rectangle.
bool IsPointInRect(const CRect& rect, CPoint point);

// True when p1 or p2 lies in the rectangle or the segment p1-p2 meets one of its sides (top, right,
// bottom, left, in that order).
bool LineCrossesRect(CPoint p1, CPoint p2, const CRect& rect);

// Intersection of the infinite lines through a1-a2 and b1-b2. False when the lines are parallel (or
// either is a single point), and out is then left unchanged; otherwise out receives the point, and
// the result tells whether it lies strictly inside the first segment: strictly between its end x
// values and its end y values, or, for a vertical first segment (|dx| < 0.001), strictly between its
// end y values, or, for a horizontal one (|dy| < 0.001), strictly between its end x values. The
// extent of the second segment is not tested.
bool IntersectLineSegments(DoublePoint a1, DoublePoint a2, DoublePoint b1, DoublePoint b2, DoublePoint& out);
