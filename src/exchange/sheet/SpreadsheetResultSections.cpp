// Sub-catchment and overflow-route result sections shared by Copy Results to Spreadsheet and the
// simplified bottom-up HGL check.

#include "exchange/sheet/SpreadsheetResultSections.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "hydrology/Catchment.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Widens the stored floats to the double that the %f formats expect.
double D(float value) { return static_cast<double>(value); }

float Entry(const std::vector<float>& values, int k)
{
    // An index outside the list gives 0, so an element without a result at k shows 0.000. The test
    // for a negative k must come before the cast, which would turn it into a huge index.
    return k >= 0 && static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)] : 0.0f;
}

std::string StormName(const cadshape& element)
{
    const CStorm* storm = GetRunStorm(ResultCriticalStorm(element));
    // Without a storm the name is empty and the last column stays blank.
    return storm ? storm->m_Name : std::string();
}

} // namespace

int ResultCriticalStorm(const cadshape& element) { return g_RunStormCount < 2 ? 0 : element.m_CriticalStormIndex; }

void AddCatchmentResultRow(ResultSections& sections, CCatchment& catchment, int k, int defaultType)
{
    CStorm* critical = GetRunStorm(ResultCriticalStorm(catchment));
    CStorm* ownStorm = catchment.m_Storm;
    // The time-of-concentration calls take no storm argument, so the critical storm is lent to the
    // sub-catchment while they run. The function has no return before the last line puts its own
    // storm back; a new early exit would have to do the same.
    if (critical) catchment.m_Storm = critical;
    const std::string storm = critical ? critical->m_Name : std::string();
    const char* name = catchment.m_Name.c_str();
    const float total = Entry(catchment.m_PeakTotalFlow, k);
    const float paved = Entry(catchment.m_PeakPavedFlow, k);
    const float grassed = Entry(catchment.m_PeakGrassedFlow, k);
    // The sub-catchment's own type picks the group, and a sub-catchment without a model counts as
    // the default type. Within the main group the default type picks the columns, since those rows
    // share one set of titles.
    const int ownType = catchment.m_Model ? catchment.m_Model->m_Type : defaultType;
    if (ownType >= 6) {
        sections.catchmentsRouting += Format("%s\t%.3f\t%s\r\n", name, D(total), storm.c_str());
    } else if (defaultType == 0) {
        sections.catchmentsMain += Format("%s\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%s\r\n", name, D(total), D(paved), D(grassed),
                                          D(catchment.GetPavedTimeOfConcentration()),
                                          D(catchment.GetGrassedTimeOfConcentration()), storm.c_str());
    } else {
        // The last two times swap places for types 2 and 9. With paved 5, grassed 20 and
        // supplementary 8, those types print 5.00, 8.00, 20.00 and the others 5.00, 20.00, 8.00.
        const float pavedTc = catchment.GetPavedTimeOfConcentration();
        const float grassedTc = catchment.GetGrassedTimeOfConcentration();
        const float supplementaryTc = catchment.GetSupplementaryTimeOfConcentration();
        // The loss models of types 2 and 9 list the supplementary (remaining impervious) time second.
        const bool loss = defaultType == 2 || defaultType == 9;
        sections.catchmentsMain += Format("%s\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.2f\t%s\r\n", name, D(total), D(paved), D(grassed),
                                          D(pavedTc), D(loss ? supplementaryTc : grassedTc),
                                          D(loss ? grassedTc : supplementaryTc), storm.c_str());
    }
    catchment.m_Storm = ownStorm;
}

void AddRouteResultRow(ResultSections& sections, CConveyance& link, float q1, float q2, const RoutePeakCalculation& peak)
{
    // Other devices also arrive here; they give a null route and are treated as routing type 0
    // without cross-section or safe flow.
    auto* route = dynamic_cast<COverflowRoute*>(&link);
    const char* name = link.m_Name.c_str();
    const int routing = route ? route->m_RoutingMethod : 0;
    const std::string storm = StormName(link);
    if (routing >= 6) {
        sections.streams += Format("%s\t%.3f\t%.3f\t%s\r\n", name, D(q1), D(q2), storm.c_str());
        // Each stream row overwrites the type, and the latest one decides the heading in
        // RouteSectionText.
        sections.streamType = routing;
        return;
    }
    const bool section = route && route->FindCrossSection() != nullptr;
    const float safe = !route ? 0.0f : g_RunStormSet == 1 ? route->m_SafeFlowMajor : route->m_SafeFlowMinor;
    // Flows up to 0.0005 count as none, which is where three decimals stop showing anything:
    // 0.0004 would print as 0.000.
    if (GetRunStorm(ResultCriticalStorm(link)) && std::max(q1, q2) > 0.0005f) {
        if (!section) {
            // Five empty cells stand for the safe flow, depth, D x V, width and velocity, so the
            // storm name still falls in the ninth column, under its title.
            sections.routes += Format("%s\t%.3f\t%.3f\t\t\t\t\t\t%s\r\n", name, D(q1), D(q2), storm.c_str());
            return;
        }
        // Must run before the row is formatted, because it may change q1 and q2, and the row
        // prints the changed flows. They are this function's own copies, so the caller's values
        // stay. An empty calculation is not called and gives zeros.
        const RoutePeakValues values = peak ? peak(*route, q1, q2) : RoutePeakValues{};
        sections.routes += Format("%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.2f\t%.2lf\t%.2f\t%s\r\n", name, D(q1), D(q2), D(safe),
                                  D(values.depth), D(values.depthVelocity), values.width, D(values.velocity), storm.c_str());
    } else if (!section) {
        sections.routes += Format("%s\r\n", name);
    } else {
        // A route with a cross-section still shows its safe flow when dry; the storm is left out
        // because no flow was due to one.
        sections.routes += Format("%s\t0\t0\t%.3f\t0\t0\t0\t0\r\n", name, D(safe));
    }
}

std::string CatchmentSectionText(const ResultSections& sections, int defaultType)
{
    // The section title is written even when both groups are empty.
    std::string text = "\r\nSUB-CATCHMENT DETAILS\r\n";
    if (!sections.catchmentsMain.empty()) {
        // These tests must match those in AddCatchmentResultRow: type 0 rows have two times, the
        // others three, and types 2 and 9 list them in the order EIA, RIA, PA.
        if (defaultType == 0)
            text += "Name\tMax\tImpervious\tPervious\tImpervious\tPervious\tDue to Storm\r\n"
                    "\tFlow Q\tMax Q\tMax Q\tTc\tTc\r\n"
                    "\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)\t(min)\t(min)\r\n";
        else if (defaultType == 2 || defaultType == 9)
            text += "Name\tMax\tEIA\tRemaining\tEIA\tRIA\tPA\tDue to Storm\r\n"
                    "\tFlow Q\tMax Q\tMax Q\tTc\tTc\tTc\r\n"
                    "\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)\t(min)\t(min)\t(min)\r\n";
        else
            text += "Name\tMax\tPaved\tGrassed\tPaved\tGrassed\tSupp.\tDue to Storm\r\n"
                    "\tFlow Q\tMax Q\tMax Q\tTc\tTc\tTc\r\n"
                    "\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)\t(min)\t(min)\t(min)\r\n";
        text += sections.catchmentsMain + "\r\n";
    }
    // Routing rows have only a flow and a storm, so they follow under column titles of their own.
    if (!sections.catchmentsRouting.empty())
        text += "Name\tMax\tDue to Storm\r\n\tFlow\r\n\t(cu.m/s)\r\n" + sections.catchmentsRouting + "\r\n";
    return text;
}

std::string RouteSectionText(const ResultSections& sections)
{
    std::string text;
    if (!sections.routes.empty())
        text += "\r\nOVERFLOW ROUTE DETAILS\r\nName\tMax Q U/S\tMax Q D/S\tSafe Q\tMax D\tMax DxV\tMax Width\tMax "
                "V\tDue to Storm\r\n" +
                sections.routes + "\r\n";
    // One heading covers all stream rows: type 6 gives RORB, type 7 WBNM, and for other types no
    // stream section is written.
    if (!sections.streams.empty() && (sections.streamType == 6 || sections.streamType == 7))
        text += std::string(sections.streamType == 6 ? "\r\nRORB STREAM DETAILS\r\n" : "\r\nWBNM STREAM DETAILS\r\n") +
                "Name\tMax Q U/S\tMax Q D/S\tDue to Storm\r\n" + sections.streams + "\r\n";
    return text;
}
