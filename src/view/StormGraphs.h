#pragma once
// The time-series graphs of an element after a run: one graph window per storm of the last run
// (only the element's critical storm with ensemble statistics), time in minutes against the series
// the command asks for, sometimes with a second series. The plan view's graph commands come here.

#include <string>

class CPluvixView;
class cadshape;

// The series a time-series graph shows (codes 3, 6 and 10 are not used).
enum StormGraphKind : int {
    kStormGraphHydrograph = 1,
    kStormGraphWaterLevel = 2,
    kStormGraphPavedHydrograph = 4,
    kStormGraphPerviousHydrograph = 5,
    kStormGraphStorageVolume = 7,
    kStormGraphTailwaterLevel = 8,
    kStormGraphInflowOutflow = 9,
    kStormGraphInfiltration = 11,
    kStormGraphDepthAtEnds = 12,
};

inline constexpr const char* kResultsNotSavedMessage = "Sorry, these results for %s were not saved.";

// What a graph command of the context menus asks for: the suffix of the element's name that makes
// the base title, the y-axis title and the series.
struct StormGraphCommand {
    std::string suffix;
    std::string yTitle;
    int kind = 0;
};

// The graph command of the id for the element; false when the id is not a time-series graph command.
bool FindStormGraphCommand(int id, const cadshape& element, StormGraphCommand& command);

// Opens the element's graphs, one per storm of the last run, through cadshape::OpenResultChart. An
// element without the series, or whose series lack a storm of the run, gets the "not saved" message
// and no (further) graph.
void ShowStormGraphs(CPluvixView* view, cadshape* element, const std::string& baseTitle, const std::string& yTitle,
                     int kind);
