#pragma once
// The element graphs that are not time series: the head-discharge rating of a flow-control device,
// the storage curve of a detention basin, and the profile of maximum water levels along a channel or
// an overflow route. Each is made here as points and titles; the plan view shows it through
// cadshape::OpenResultChart.

#include "model/Cadshape.h"
#include "view/TraceGraph.h"

#include <string>
#include <vector>

// One graph: count points of x and y (and of y2 when it is not empty), titles, reference lines and
// the colours of the two series.
struct ElementChart {
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> y2;
    std::string xTitle;
    std::string yTitle;
    std::string title;
    std::vector<GraphLineRecord> lines;
    COLORREF colour1 = RGB(0, 0, 0);
    COLORREF colour2 = RGB(128, 128, 128);
    // Set when the graph cannot be made (then it holds no points).
    std::string message;
};

// H vs Q of a hydro-brake, orifice or weir (kinds 16 to 18): 100 heads from 0 m in steps of 0.1 m
// against the device's flow in L/s (a weir's rating, in m³/s, is converted). Any other element gives
// no points.
ElementChart BuildHeadDischargeChart(const cadshape& element);

// Storage vs Elevation of a detention basin, after its run values are prepared: with storage by
// surface area, every table level and four levels between each two, with their volumes; otherwise
// the table's levels and volumes.
ElementChart BuildStorageElevationChart(cadshape& basin);

// The profile of maximum water levels of a prismatic or irregular channel or an overflow route for
// the result index of the last run (the worst case after a run of two or more storms): under the
// lite or full unsteady model at the link's solution points with a critical-depth line, under the
// basic model at a channel's cross-sections.
ElementChart BuildMaxWaterLevelProfile(cadshape& element);
