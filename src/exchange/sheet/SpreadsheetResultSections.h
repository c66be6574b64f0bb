// The sub-catchment and overflow-route sections of the results copied to a spreadsheet, shared by
// Copy Results to Spreadsheet and the simplified bottom-up HGL check: the rows of each group, their
// column titles and the joined sections. The two commands differ only in the flows they give a route
// row and in how a route with a cross-section finds its depth, width and velocity.

#pragma once

#include <functional>
#include <string>

class cadshape;
class CCatchment;
class CConveyance;
class COverflowRoute;

struct ResultSections {
    std::string catchmentsMain;    // sub-catchments of the default model's kind
    std::string catchmentsRouting; // sub-catchments of a storage-routing model (type 6 and above)
    std::string routes;            // overflow routes and devices of routing type below 6
    std::string streams;           // routes of routing type 6 and above
    int streamType = 0;            // the routing type of the latest stream row
};

// The peak depth, D x V, width and velocity of a route with a cross-section at the flows q1
// (upstream) and q2 (downstream), which the calculation may adjust.
struct RoutePeakValues {
    float depth = 0.0f;
    float depthVelocity = 0.0f;
    double width = 0.0;
    float velocity = 0.0f;
};
using RoutePeakCalculation = std::function<RoutePeakValues(COverflowRoute& route, float& q1, float& q2)>;

// The run storm that gave the element its worst case: storm 0 after a run of fewer than 2 storms.
int ResultCriticalStorm(const cadshape& element);

// Adds the sub-catchment's row at result index k, by the default model's type; the times of
// concentration are those of its critical storm (its own storm is put back afterwards).
void AddCatchmentResultRow(ResultSections& sections, CCatchment& catchment, int k, int defaultType);

// Adds the row of an outgoing overflow route or device with upstream and downstream flows q1, q2.
void AddRouteResultRow(ResultSections& sections, CConveyance& link, float q1, float q2, const RoutePeakCalculation& peak);

// "SUB-CATCHMENT DETAILS" with the column titles of the default model's type and the two groups.
std::string CatchmentSectionText(const ResultSections& sections, int defaultType);

// "OVERFLOW ROUTE DETAILS" and the RORB or WBNM stream section, each only when it has rows.
std::string RouteSectionText(const ResultSections& sections);
