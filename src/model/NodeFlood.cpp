// The flooded area at a node on the results overlay: the water edges of the overflow routes that
// arrive at the node are cut where they cross, and the edge points of every route at the node make
// one blue polygon round it.

#include "model/Node.h"

#include "app/PlanGeometry.h"
#include "model/Conveyance.h"
#include "overflow/OverflowRoute.h"
#include "platform/DC.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr COLORREF kFloodColour = 0xFF0000;

// An overflow route with a flood outline made for this drawing, or null.
COverflowRoute* FloodedRoute(CConveyance* link)
{
    if (!link || link->m_Kind != kKindOverflowRoute) return nullptr;
    auto* route = dynamic_cast<COverflowRoute*>(link);
    return route && route->HasFloodOutline() ? route : nullptr;
}

} // namespace

void Node::TrimFloodOutlines()
{
    for (CConveyance* first : m_IncomingLinks) {
        if (!first || first->m_Kind != kKindOverflowRoute) continue;
        COverflowRoute* route = FloodedRoute(first);
        // The outlines are made in the chain's order; an arriving route without one ends the trim.
        if (!route) return;
        DoublePoint left1, left2, unused1, unused2;
        if (!route->GetDownstreamFloodEdges(left1, left2, unused1, unused2)) continue;
        for (CConveyance* second : m_IncomingLinks) {
            if (second == first) continue;
            COverflowRoute* other = FloodedRoute(second);
            DoublePoint right1, right2;
            if (!other || !other->GetDownstreamFloodEdges(unused1, unused2, right1, right2)) continue;
            // The first route's left edge meets the other's right edge: both end at the crossing.
            DoublePoint crossing;
            if (!IntersectLineSegments(left1, left2, right1, right2, crossing)) continue;
            const CPoint meeting(static_cast<int>(crossing.x), static_cast<int>(crossing.y));
            route->m_FloodCorners[0] = meeting;
            other->m_FloodCorners[3] = meeting;
        }
    }
}

void Node::DrawFloodArea(CDC* dc, CPluvixView* /*view*/)
{
    if (!dc) return;
    // The water edge points where the routes meet the node: the downstream corners of the arriving
    // routes and the upstream corners of the leaving ones.
    std::vector<CPoint> points;
    for (CConveyance* link : m_IncomingLinks)
        if (COverflowRoute* route = FloodedRoute(link)) {
            points.push_back(route->m_FloodCorners[0]);
            points.push_back(route->m_FloodCorners[3]);
        }
    for (CConveyance* link : m_OutgoingRoutes)
        if (COverflowRoute* route = FloodedRoute(link)) {
            points.push_back(route->m_FloodCorners[1]);
            points.push_back(route->m_FloodCorners[2]);
        }

    // Four groups round the node (y grows downwards), each ordered by its slope from the node.
    const double x = m_X, y = m_Y;
    std::vector<CPoint> groups[4];
    for (const CPoint& p : points) {
        if (p.x >= x && p.y <= y)
            groups[0].push_back(p);
        else if (p.x < x && p.y <= y)
            groups[1].push_back(p);
        else if (p.x <= x && p.y >= y)
            groups[2].push_back(p);
        else if (std::fabs(p.x - x) > 0.001 || std::fabs(p.y - y) > 0.001)
            groups[3].push_back(p);
    }
    auto slope = [&](const CPoint& p) {
        const double dx = p.x - x;
        return std::fabs(dx) <= 0.001 ? (p.y - y) * 999999.0 : (p.y - y) / dx;
    };
    std::vector<CPoint> polygon;
    for (int g = 0; g < 4; ++g) {
        const bool ascending = g == 0 || g == 2;
        std::stable_sort(groups[g].begin(), groups[g].end(), [&](const CPoint& a, const CPoint& b) {
            return ascending ? slope(a) < slope(b) : slope(a) > slope(b);
        });
        polygon.insert(polygon.end(), groups[g].begin(), groups[g].end());
    }
    // A polygon needs two points at least.
    if (polygon.size() < 2) return;

    CBrush brush(kFloodColour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const int oldFillMode = dc->SetPolyFillMode(ALTERNATE);
    dc->Polygon(polygon.data(), static_cast<int>(polygon.size()));
    dc->SetPolyFillMode(oldFillMode);
    if (oldBrush) dc->SelectObject(oldBrush);
}
