/*
 * Opens the graph windows of one element, one storm at a time. FindStormGraphCommand turns a menu
 * id into a title suffix, an axis title and a kind; ShowStormGraphs takes that kind, checks that
 * results were kept and starts the loop over the storms of the run. For each storm FormStormSeries
 * copies or computes one or two curves from the per-storm lists, which go to the element's chart
 * with a time axis made here. The stored arrays are read by the step count of their storm, so a
 * list, its storm and that count must share the same index k.
 */
#include "view/StormGraphs.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/CommandIds.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "view/Globals.h"

#include <vector>

namespace {

bool IsBridgeOrCulvert(const cadshape& e) { return e.m_Kind == kKindBridge || e.m_Kind == kKindCulvert; }

// Entry k of a per-storm list for reading; null when the list has no such entry or the entry is
// empty.
StoredSeries EntryOf(const CSafePtrList<float>& list, int k)
{
    // An index outside the list gives an empty series instead of a lookup, so callers need to test
    // only Values() for null.
    if (k < 0 || k >= list.GetCount()) return StoredSeries();
    const POSITION pos = list.FindIndex(k);
    return StoredSeries(pos ? list.GetAt(pos) : nullptr);
}

// The list of flows a link hands to its downstream node: an overflow route's routed outflow, any
// other link's flow.
const CSafePtrList<float>& DeliveredFlowList(const CConveyance& link)
{
    // A route has two flow lists: this one for what arrives downstream, and m_StormSeries, which
    // BasinOutflow reads for what leaves the basin at its upper end.
    if (const auto* route = link.m_Kind == kKindOverflowRoute ? dynamic_cast<const COverflowRoute*>(&link) : nullptr)
        return route->m_OutflowSeriesPerStorm;
    return link.m_StormSeries;
}

// Null for a link as well as for a node without a sub-catchment, so callers can pass an element of
// either sort.
const cadshape* CatchmentOf(const cadshape& element)
{
    const auto* node = element.m_IsNode ? dynamic_cast<const Node*>(&element) : nullptr;
    return node ? node->m_Catchment : nullptr;
}

// A percentage, which the callers divide by 100; a negative share counts as none.
float Share(const COverflowRoute& route) { return route.m_DownstreamAreaShare > 0.0f ? route.m_DownstreamAreaShare : 0.0f; }

// The route carries a second series (its routed outflow) in its hydrograph.
bool RouteShowsOutflow(const COverflowRoute& route)
{
    const bool basicOrLite = !g_UnsteadyHydraulics || g_LiteHydraulics;
    // A route with another method than translation has its second curve only without unsteady
    // hydraulics or in the lite mode. A translation route needs unsteady hydraulics and a share
    // above 0.0001 percent, and then the peaks decide.
    if (route.m_RoutingMethod != COverflowRoute::kRoutingTranslation) return basicOrLite;
    if (!g_UnsteadyHydraulics || Share(route) <= 0.0001f) return false;
    // The peaks compared are those of the displayed storm, not of the storm being drawn, so the
    // answer is the same for each window of one command.
    const int d = g_DisplayedStormIndex;
    if (!route.m_PeakFlow || !route.m_PeakOutflow || d < 0 || d >= route.m_ResultCount) return false;
    return route.m_PeakFlow[d] != route.m_PeakOutflow[d];
}

// The series of one storm; false when a list the graph needs has no array for the storm.
struct StormSeries {
    std::vector<float> y1;
    // Left empty when the graph has a single curve; OpenStormCharts then passes null for it.
    std::vector<float> y2;
};

// The size of sum decides how many values are read, so it must already have the storm's step
// count. A missing series returns false before sum is touched.
bool AddSeries(std::vector<float>& sum, const StoredSeries& series, float factor = 1.0f)
{
    const float* values = series.Values();
    if (!values) return false;
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += values[i] * factor;
    return true;
}

// The total inflow of a detention basin for storm k, n steps: its incoming links' delivered flows
// and the part of its sub-catchment's flow that no incoming overflow route carries.
bool BasinInflow(const Node& basin, int k, int n, std::vector<float>& inflow)
{
    inflow.assign(static_cast<std::size_t>(n), 0.0f);
    float shares = 0.0f;
    for (POSITION pos = basin.m_IncomingLinks.GetHeadPosition(); pos;) {
        const CConveyance* link = basin.m_IncomingLinks.GetNext(pos);
        if (!link) continue;
        // One link without results makes the whole storm fail, since a total that lacks a link
        // would look like a real but smaller inflow.
        if (!AddSeries(inflow, EntryOf(DeliveredFlowList(*link), k))) return false;
        if (const auto* route = link->m_Kind == kKindOverflowRoute ? dynamic_cast<const COverflowRoute*>(link) : nullptr)
            shares += Share(*route) / 100.0f;
    }
    // The shares of the incoming routes are taken off as fractions: with routes of 30 and 20
    // percent, shares is 0.5 and half of the sub-catchment's flow is added here. Adding all of it
    // would count the routes' part twice.
    if (const cadshape* catchment = CatchmentOf(basin))
        if (!AddSeries(inflow, EntryOf(catchment->m_StormSeries, k), 1.0f - shares)) return false;
    return true;
}

// The total outflow of a detention basin for storm k: its outgoing link, routes and devices.
bool BasinOutflow(const Node& basin, int k, int n, std::vector<float>& outflow)
{
    // A basin without an outgoing link or routes gives a curve of zeros, not a failure.
    outflow.assign(static_cast<std::size_t>(n), 0.0f);
    if (basin.m_OutgoingLink && !AddSeries(outflow, EntryOf(basin.m_OutgoingLink->m_StormSeries, k))) return false;
    for (POSITION pos = basin.m_OutgoingRoutes.GetHeadPosition(); pos;) {
        const CConveyance* link = basin.m_OutgoingRoutes.GetNext(pos);
        if (link && !AddSeries(outflow, EntryOf(link->m_StormSeries, k))) return false;
    }
    return true;
}

// Forms y1 and y2 of storm k (n steps); false when the results of that storm are missing.
bool FormStormSeries(cadshape& element, int kind, int k, int n, StormSeries& s)
{
    const auto count = static_cast<std::size_t>(n);
    // Copies exactly n values, because the stored array does not tell its own length here; a null
    // array leaves the target as it was.
    auto copy = [&](std::vector<float>& out, const StoredSeries& series) {
        const float* values = series.Values();
        if (!values) return false;
        out.assign(values, values + count);
        return true;
    };
    // The casts are made once for all cases and are null when the element is of another sort, so
    // each case tests the one it needs and returns false for an element that cannot have the
    // graph.
    auto* node = element.m_IsNode ? dynamic_cast<Node*>(&element) : nullptr;
    auto* basin = dynamic_cast<CDetentionBasin*>(&element);
    auto* route = element.m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(&element) : nullptr;
    auto* catchment = element.m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(&element) : nullptr;

    switch (kind) {
    case kStormGraphHydrograph:
        if (!copy(s.y1, EntryOf(element.m_StormSeries, k))) return false;
        // Once the route is to show its outflow, that list is required too: without it the storm
        // fails rather than being drawn with one curve.
        if (route && RouteShowsOutflow(*route) && !copy(s.y2, EntryOf(route->m_OutflowSeriesPerStorm, k))) return false;
        return true;
    case kStormGraphWaterLevel:
        if (!node || !copy(s.y1, EntryOf(node->m_LevelSeriesPerStorm, k))) return false;
        // Such a basin has two storages. The first curve is the stored level series, and the
        // second is the level of the main storage, worked out step by step from the stored volume.
        if (basin && basin->m_HighEarlyDischarge) {
            const StoredSeries volumeSeries = EntryOf(basin->m_StormSeries, k);
            const float* volumes = volumeSeries.Values();
            if (!volumes) return false;
            s.y2.resize(count);
            for (std::size_t i = 0; i < count; ++i) s.y2[i] = static_cast<float>(basin->LevelAtVolume(volumes[i]));
        }
        return true;
    // The paved part is not stored; it is the total less the second runoff. A total of 0.5 with a
    // pervious flow of 0.2 gives 0.3, so both lists are needed.
    case kStormGraphPavedHydrograph: {
        const StoredSeries totalSeries = catchment ? EntryOf(catchment->m_StormSeries, k) : StoredSeries();
        const StoredSeries perviousSeries = catchment ? EntryOf(catchment->m_SecondRunoff, k) : StoredSeries();
        const float* total = totalSeries.Values();
        const float* pervious = perviousSeries.Values();
        if (!total || !pervious) return false;
        s.y1.resize(count);
        for (std::size_t i = 0; i < count; ++i) s.y1[i] = total[i] - pervious[i];
        return true;
    }
    case kStormGraphPerviousHydrograph:
        return catchment && copy(s.y1, EntryOf(catchment->m_SecondRunoff, k));
    case kStormGraphStorageVolume:
        return basin && copy(s.y1, EntryOf(basin->m_StormSeries, k));
    case kStormGraphTailwaterLevel:
        return node && copy(s.y1, EntryOf(node->m_SeriesCPerStorm, k));
    case kStormGraphInflowOutflow:
        // Inflow becomes the first curve and outflow the second; if either lacks a list, neither
        // is shown.
        return node && BasinInflow(*node, k, n, s.y1) && BasinOutflow(*node, k, n, s.y2);
    case kStormGraphInfiltration: {
        const StoredSeries levelSeries = basin ? EntryOf(basin->m_LevelSeriesPerStorm, k) : StoredSeries();
        const float* levels = levelSeries.Values();
        std::vector<float> inflow;
        // The levels are tested first: they can be non-null only when there is a basin, which the
        // call after it dereferences.
        if (!levels || !BasinInflow(*basin, k, n, inflow)) return false;
        basin->ComputeInfiltrationHydrograph(s.y1, levels, n, inflow.data());
        return true;
    }
    case kStormGraphDepthAtEnds: {
        if (!route) return false;
        // In the lite mode the depth does not come from stored levels but from the flow at each
        // step, as a normal depth, and there is only one curve.
        if (g_UnsteadyHydraulics && g_LiteHydraulics) {
            const StoredSeries flowSeries = EntryOf(route->m_StormSeries, k);
            const float* flows = flowSeries.Values();
            if (!flows) return false;
            const cadshape* downstreamCatchment = route->m_DownstreamNode ? CatchmentOf(*route->m_DownstreamNode) : nullptr;
            const StoredSeries catchmentSeries =
                downstreamCatchment ? EntryOf(downstreamCatchment->m_StormSeries, k) : StoredSeries();
            const float* catchmentFlows = catchmentSeries.Values();
            // No sub-catchment downstream is fine and leaves the route's flow alone; a
            // sub-catchment whose flows are missing fails the storm.
            if (downstreamCatchment && !catchmentFlows) return false;
            s.y1.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                float q = flows[i];
                // Adds the share of the downstream sub-catchment: a route flow of 0.4, a catchment
                // flow of 0.2 and a share of 50 percent give a depth for 0.5.
                if (catchmentFlows) q += catchmentFlows[i] * Share(*route) / 100.0f;
                s.y1[i] = route->NormalDepthForFlow(q);
            }
            return true;
        }
        const StoredSeries levelSeries = EntryOf(route->m_LevelSeriesPerStorm, k);
        const float* levels = levelSeries.Values();
        if (!levels || route->m_ReachCount < 1) return false;
        // The levels of all steps lie in one array, with one level more per step than there are
        // reaches. With 4 reaches the width is 5, so step 2 runs from index 10 at the upstream end
        // to index 14 at the downstream end.
        const auto width = static_cast<std::size_t>(route->m_ReachCount + 1);
        s.y1.resize(count);
        s.y2.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Each end has its own invert taken off, which turns a water level into a depth.
            s.y1[i] = levels[i * width] - route->m_UpstreamInvert;
            s.y2[i] = levels[i * width + width - 1] - route->m_DownstreamInvert;
        }
        return true;
    }
    default:
        return false;
    }
}

// The list whose emptiness means that the results were not saved (kind 9 has none).
const CSafePtrList<float>* FirstSeriesList(cadshape& element, int kind)
{
    // The list chosen must be one that FormStormSeries reads for the same kind. It is only a first
    // test: other lists that a kind needs, such as the second runoff behind the paved graph, are
    // found missing later, storm by storm.
    auto* node = element.m_IsNode ? dynamic_cast<Node*>(&element) : nullptr;
    switch (kind) {
    case kStormGraphHydrograph:
    case kStormGraphPavedHydrograph:
    case kStormGraphStorageVolume:
        return &element.m_StormSeries;
    case kStormGraphPerviousHydrograph:
        if (auto* catchment = dynamic_cast<CCatchment*>(&element)) return &catchment->m_SecondRunoff;
        return nullptr;
    case kStormGraphWaterLevel:
    case kStormGraphInfiltration:
        return node ? &node->m_LevelSeriesPerStorm : nullptr;
    case kStormGraphTailwaterLevel:
        return node ? &node->m_SeriesCPerStorm : nullptr;
    case kStormGraphDepthAtEnds:
        if (auto* link = dynamic_cast<CConveyance*>(&element))
            return g_UnsteadyHydraulics && g_LiteHydraulics ? &link->m_StormSeries : &link->m_LevelSeriesPerStorm;
        return nullptr;
    default:
        return nullptr;
    }
}

void SayNotSaved(const cadshape& element) { AfxMessageBox(Format(kResultsNotSavedMessage, element.GetName().c_str()), MB_OK); }

// One graph per storm of the run (only the critical storm with ensemble statistics).
void OpenStormCharts(CPluvixView* view, cadshape* element, const std::string& baseTitle, const std::string& yTitle,
                     int kind);

} // namespace

// The command is filled only when the id is known; otherwise it stays as the caller passed it.
bool FindStormGraphCommand(int id, const cadshape& element, StormGraphCommand& command)
{
    const bool basin = element.m_Kind == kKindDetentionBasin;
    // Decides the wording of the paved and grassed titles only. Without a default model this is
    // false and the titles say EIA and Pervious.
    const bool modelType1 = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 1;
    switch (id) {
    case kIdViewHydrographs:
    case kIdTotalHydrographs:
        command = {" Hydrograph", "Flow rate (cu.m/s)", kStormGraphHydrograph};
        return true;
    case kIdViewHglGraphs:
    case kIdViewWaterLevelGraphs:
    case kIdUpstreamWaterLevelGraphs:
        // The three ids share one series, so the wording follows the element and not the menu item
        // that was chosen.
        if (basin)
            command = {" Water Level ", "Water Level (m)", kStormGraphWaterLevel};
        else if (IsBridgeOrCulvert(element))
            command = {" Upstream Water Level ", "Water Level (m)", kStormGraphWaterLevel};
        else
            command = {" HGL ", "HGL (m)", kStormGraphWaterLevel};
        return true;
    case kIdPavedAreaHydrographs:
        command = {modelType1 ? " Paved Hydrograph" : " EIA Hydrograph", "Flow rate (cu.m/s)", kStormGraphPavedHydrograph};
        return true;
    case kIdGrassedAreaHydrographs:
        command = {modelType1 ? " Grass Hydrograph" : " Pervious Hydrograph", "Flow rate (cu.m/s)",
                   kStormGraphPerviousHydrograph};
        return true;
    case kIdViewStorageGraphs:
        command = {" Storage Volume", "Volume (cu.m)", kStormGraphStorageVolume};
        return true;
    case kIdViewTailwaterGraphs:
    case kIdDownstreamWaterLevelGraphs:
        command = {IsBridgeOrCulvert(element) ? " Downstream Water Level" : " Tailwater Level", "Water Level (m)",
                   kStormGraphTailwaterLevel};
        return true;
    case kIdViewInflowOutflowHydrographs:
        command = {" Inflow/Outflow Hydrographs", "Flow (cu.m/s)", kStormGraphInflowOutflow};
        return true;
    case kIdViewInfiltrationHydrographs:
        command = {" Infiltration Hydrograph", "Flow rate (cu.m/s)", kStormGraphInfiltration};
        return true;
    case kIdViewDepthVsTime:
        command = {" Depth vs Time", "Depth (m)", kStormGraphDepthAtEnds};
        return true;
    default:
        return false;
    }
}

void ShowStormGraphs(CPluvixView* view, cadshape* element, const std::string& baseTitle, const std::string& yTitle,
                     int kind)
{
    // Cleared before the first return, so a null element or missing results cannot leave the flag
    // of an earlier command standing.
    g_HedBasinGraph = 0;
    if (!element) return;
    auto* basin = dynamic_cast<CDetentionBasin*>(element);
    // Must be set before the charts are opened, since it holds only while OpenStormCharts runs.
    if (kind == kStormGraphWaterLevel && basin && basin->m_HighEarlyDischarge) g_HedBasinGraph = 1;
    // Inflow and outflow are summed from the lists of several links, so no single list can be
    // tested here; a gap is found while the sums are made.
    if (kind != kStormGraphInflowOutflow) {
        const CSafePtrList<float>* list = FirstSeriesList(*element, kind);
        if (!list || list->IsEmpty()) {
            SayNotSaved(*element);
            return;
        }
    }
    OpenStormCharts(view, element, baseTitle, yTitle, kind);
    // Each window keeps its own legends: a graph opened later by any other command is not one of
    // the basin's.
    g_HedBasinGraph = 0;
}

namespace {

void OpenStormCharts(CPluvixView* view, cadshape* element, const std::string& baseTitle, const std::string& yTitle,
                     int kind)
{
    const bool ensembleStatistics = g_EnsembleMode && g_StormSelectionMode == 0;
    // The critical storm belongs to the storm set of the run: major for set 1, minor for set 2.
    // With any other set there is none, and no storm is skipped.
    const CStorm* critical = g_RunStormSet == 1 ? element->m_CriticalStormMajor
                             : g_RunStormSet == 2 ? element->m_CriticalStormMinor
                                                  : nullptr;
    const bool skipOthers = ensembleStatistics && (g_RunStormSet == 1 || g_RunStormSet == 2);
    const int storms = g_RunStorms.GetCount();
    for (int k = 0; k < storms; ++k) {
        const CStorm* storm = GetRunStorm(k);
        if (!storm) break;
        // The storms are matched by run index, not by pointer. If the element has no critical
        // storm, each one is skipped and the command ends without a window or a message.
        if (skipOthers && (!critical || storm->m_RunIndex != critical->m_RunIndex)) continue;
        // A storm without a name is titled by its place in the run, counted from 1: k = 2 gives
        // "Run 3".
        std::string title = storm->m_Name.empty() ? Format("%s - Run %d", baseTitle.c_str(), k + 1)
                                                  : Format("%s - %s", baseTitle.c_str(), storm->m_Name.c_str());
        title = CutToCharacters(title, 199);

        // Every per-storm list holds an array for every storm of the run; one that does not (or a
        // storm without stored steps) has no results to show.
        const int n = StepCountOf(k);
        StormSeries series;
        // The count is tested first because FormStormSeries sizes its vectors by it, and a
        // negative one would turn into a huge size. A failure ends the loop, while windows already
        // opened for earlier storms stay.
        if (n <= 0 || !FormStormSeries(*element, kind, k, n, series)) {
            SayNotSaved(*element);
            return;
        }
        std::vector<float> x(static_cast<std::size_t>(n), 0.0f);
        // Adds up the storm's own step from 0, so a step of 0.5 gives 0, 0.5, 1 and so on; storms
        // with different steps each get their own time axis.
        for (std::size_t i = 1; i < x.size(); ++i) x[i] = x[i - 1] + storm->m_ComputationStep;
        element->OpenResultChart(view, n, x.data(), series.y1.data(), "Time (mins)", yTitle, title, nullptr,
                                 series.y2.empty() ? nullptr : series.y2.data(), RGB(0, 0, 0), RGB(128, 128, 128));
    }
}

} // namespace
