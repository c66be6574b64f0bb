#pragma once
// The data of the channel cross-section chart (Conveyance / Long Section of a prismatic or irregular
// channel): the ground profile of one section, and after a run the peak water surface over each low
// part below it, the critical level of the peak flow between its water edges and the bank markers.
// The graph window draws it as one series with extra straight lines.

#include "platform/DC.h"
#include "view/TraceGraph.h"

#include <string>
#include <vector>

class CConveyance;
class CCrossSection;

struct CrossSectionChartData {
    std::vector<float> x;               // offsets (m)
    std::vector<float> y;               // levels (m)
    std::string xTitle = "Distance (m)";
    std::string yTitle = "Elevation (m)";
    std::string title;
    std::vector<GraphLineRecord> lines;
    COLORREF seriesColour = RGB(128, 128, 128);
};

// The chart of the section at the chainage (text, metres from the upstream node) of the channel
// named channelName whose peak flow of the result entry is peakFlow. withResults: the project holds
// results (the water lines are drawn).
CrossSectionChartData BuildCrossSectionChart(CCrossSection& section, const std::string& chainageText,
                                             const std::string& channelName, bool withResults, float peakFlow);
