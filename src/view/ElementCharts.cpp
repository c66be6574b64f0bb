// The head-discharge, storage and maximum water level graphs of the element context menus.

#include "view/ElementCharts.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "view/ResultTables.h"

#include <cstddef>

namespace {

constexpr int kHeadDischargePoints = 100;

// The result index of the last run: the worst case after two or more storms, else the one storm.
int ResultIndex() { return g_RunStormCount < 2 ? 0 : g_RunStormCount; }

// The peak of a per-storm peak array at the index; false when the link does not hold it.
bool PeakAt(const float* peaks, int count, int index, float& value)
{
    // The bounds test keeps an index from a later or larger run from reading past this link's
    // array.
    if (!peaks || index < 0 || index >= count) return false;
    value = peaks[index];
    return true;
}

// The critical depth of a flow in a section: its critical level above its lowest bed level.
double CriticalDepth(CCrossSection& section, float flow) { return section.FindCriticalLevel(flow) - section.GetBedLevel(); }

// The title names what the peaks stand for. Outside ensemble mode, or with a storm selection mode
// other than 0, it is the plain one. In ensemble mode, result kind 1 adds the critical duration
// text, and any other kind adds the critical storm's name, or nothing when the element has none.
std::string ProfileTitle(const cadshape& element)
{
    const std::string& name = element.GetName();
    if (!g_EnsembleMode || g_StormSelectionMode != 0) return Format("%s Maximum Water Levels", name.c_str());
    if (g_EnsembleResultKind == 1) {
        const std::string& ensemble = g_RunStormSet == 1 ? element.m_CriticalDurationMajor : element.m_CriticalDurationMinor;
        return Format("%s Maximum Water Levels - %s burst mean values", name.c_str(), ensemble.c_str());
    }
    const CStorm* critical = g_RunStormSet == 1 ? element.m_CriticalStormMajor : element.m_CriticalStormMinor;
    return Format("%s Maximum Water Levels - %s", name.c_str(), critical ? critical->m_Name.c_str() : "");
}

// The critical-depth line of an unsteady-model profile; false when the link has no section for it
// or no peak flows.
bool CriticalDepthLine(CConveyance& link, const std::vector<float>& levels, GraphLineRecord& line)
{
    const int r = ResultIndex();
    const int m = link.m_ReachCount;
    const int n = m + 1;
    double startDepth = 0.0;
    double endDepth = 0.0;
    float upstreamFlow = 0.0f;
    // Without a peak flow there is no critical depth. The caller then shows the profile without
    // the line, so false is not an error.
    if (!PeakAt(link.m_PeakFlow, link.m_ResultCount, r, upstreamFlow)) return false;
    if (link.m_Kind == kKindOverflowRoute) {
        auto* route = dynamic_cast<COverflowRoute*>(&link);
        CCrossSection* section = route ? route->FindCrossSection(-1) : nullptr;
        if (!section) return false;
        const auto* catchment = link.m_DownstreamNode ? dynamic_cast<const CCatchment*>(link.m_DownstreamNode->m_Catchment)
                                                      : nullptr;
        const float share = route->m_DownstreamAreaShare;
        float downstreamFlow = 0.0f;
        // The two ends get different flows only when the catchment at the downstream node, a share
        // above 1 percent and both peaks are present. Otherwise one depth, from the link's peak
        // flow, serves both ends.
        if (catchment && share > 1.0f && static_cast<std::size_t>(r) < catchment->m_PeakTotalFlow.size() &&
            PeakAt(link.m_PeakOutflow, link.m_ResultCount, r, downstreamFlow)) {
            // Half of the catchment's share is taken off the flow at the upstream end: a share of
            // 40 percent and a catchment peak of 0.5 give 0.5 * 0.4 * 0.5 = 0.1.
            const double localFlow = 0.5 * share / 100.0 * catchment->m_PeakTotalFlow[static_cast<std::size_t>(r)];
            startDepth = CriticalDepth(*section, static_cast<float>(upstreamFlow - localFlow));
            endDepth = CriticalDepth(*section, downstreamFlow);
        } else {
            startDepth = endDepth = CriticalDepth(*section, upstreamFlow);
        }
    } else {
        auto* channel = dynamic_cast<CIrregularChannel*>(&link);
        CCrossSection* section = channel ? channel->GetRepresentativeSection() : nullptr;
        // Section 0 stands in when the channel names no representative section.
        if (!section && channel) section = channel->GetSection(0);
        if (!section) return false;
        startDepth = endDepth = CriticalDepth(*section, upstreamFlow);
    }
    const double downstreamInvert = link.m_DownstreamInvert;
    double e = downstreamInvert + endDepth;
    double s = link.m_UpstreamInvert + startDepth;
    if (m >= 2) s = (s - e) / m + e;
    // levels must already hold one value for each of the n solution points; the caller fills them
    // before it asks for this line.
    const double last = levels[static_cast<std::size_t>(n - 1)];
    // A last water level slightly under the critical level pulls the line's end down onto it. With
    // the invert at 10.0 and the critical level at 11.0, a water level of 10.95 is 95 percent of
    // the depth and replaces 11.0, while 10.8 does not. The condition on s applies as well.
    if (n >= 2 && s < levels[static_cast<std::size_t>(n - 2)] && e > last && (last - downstreamInvert) / (e - downstreamInvert) > 0.9)
        e = last;
    line.x1 = 0.0f;
    line.y1 = static_cast<float>(s);
    line.x2 = link.m_Length;
    line.y2 = static_cast<float>(e);
    line.colour = RGB(255, 0, 0);
    line.width = 1;
    line.penStyle = PS_DOT;
    return true;
}

} // namespace

ElementChart BuildHeadDischargeChart(const cadshape& element)
{
    ElementChart chart;
    const auto* brake = element.m_Kind == kKindHydroBrake ? dynamic_cast<const CHydroBrake*>(&element) : nullptr;
    const auto* orifice = element.m_Kind == kKindOrifice ? dynamic_cast<const COrifice*>(&element) : nullptr;
    const auto* weir = element.m_Kind == kKindWeir ? dynamic_cast<const CWeir*>(&element) : nullptr;
    // Both the kind and the cast must agree, so any other element returns an empty chart without a
    // message.
    if (!brake && !orifice && !weir) return chart;
    float head = 0.0f;
    for (int i = 0; i < kHeadDischargePoints; ++i) {
        // The head is built up by repeated addition, from 0 to about 9.9 m over the 100 points.
        // Flow goes to x and head to y, which is why the titles below are in that order.
        if (i > 0) head += 0.1f;
        // The hydro-brake and orifice rate in L/s, the weir in m³/s: the graph shows L/s for all three.
        const float flow = brake ? brake->FlowAtHead(head) : orifice ? orifice->FlowAtHead(head) : weir->FlowAtHead(head) * 1000.0f;
        chart.x.push_back(flow);
        chart.y.push_back(head);
    }
    chart.xTitle = "Flow rate (L/s)";
    chart.yTitle = "Headloss (m)";
    chart.title = element.GetName();
    return chart;
}

ElementChart BuildStorageElevationChart(cadshape& element)
{
    ElementChart chart;
    auto* basin = element.m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(&element) : nullptr;
    if (!basin) return chart;
    // The tables are read only after this call has prepared them, which is also why the element is
    // not const.
    basin->PrepareForRun(nullptr);
    const std::vector<float>& levels = basin->m_StorageLevels;
    // Rows that lack either a level or a value are left out.
    const std::size_t rows = std::min(levels.size(), basin->m_StorageValues.size());
    for (std::size_t i = 0; i < rows; ++i) {
        // Without storage by area the table values are plotted as volumes directly; with it,
        // volumes are asked of the basin, and the points in between show the curve between table
        // rows.
        if (!g_BasinStorageByArea) {
            chart.x.push_back(levels[i]);
            chart.y.push_back(basin->m_StorageValues[i]);
            continue;
        }
        chart.x.push_back(levels[i]);
        chart.y.push_back(static_cast<float>(basin->VolumeAtLevel(levels[i], 0)));
        // The last row has no next level, so stopping here keeps levels[i + 1] in range.
        if (i + 1 == rows) break;
        for (int j = 1; j <= 4; ++j) {
            // Levels 10 and 11 get 10.2, 10.4, 10.6 and 10.8 between them. A table of three rows
            // gives 3 + 2 * 4 = 11 points.
            const float level = levels[i] + static_cast<float>(j) * (levels[i + 1] - levels[i]) / 5.0f;
            chart.x.push_back(level);
            chart.y.push_back(static_cast<float>(basin->VolumeAtLevel(level, 0)));
        }
    }
    chart.xTitle = "Elevation (m)";
    chart.yTitle = "Volume (cu.m)";
    chart.title = Format("%s Volume", element.GetName().c_str());
    return chart;
}

ElementChart BuildMaxWaterLevelProfile(cadshape& element)
{
    ElementChart chart;
    auto* link = dynamic_cast<CConveyance*>(&element);
    const bool channel = element.m_Kind == kKindChannel || element.m_Kind == kKindIrregularChannel;
    if (!link || (!channel && element.m_Kind != kKindOverflowRoute)) return chart;
    if (g_UnsteadyHydraulics) {
        const int m = link->m_ReachCount;
        // This also guards the divisions by m below. The chart returns with a message and no
        // points.
        if (m < 1 || !link->m_MaxLevels) {
            chart.message = Format(kResultsNotSavedMessage, element.GetName().c_str());
            return chart;
        }
        const int n = m + 1;
        float x = 0.0f;
        float bed = link->m_UpstreamInvert;
        const float spacing = link->m_Length / static_cast<float>(m);
        const float fall = (link->m_UpstreamInvert - link->m_DownstreamInvert) / static_cast<float>(m);
        // m reaches have m + 1 points. A 100 m link with 4 reaches and inverts 12.0 and 11.0 steps
        // 25 m and 0.25 m, giving five points. The bed is a straight line between the inverts.
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                x += spacing;
                bed -= fall;
            }
            chart.x.push_back(x);
            chart.y.push_back(link->m_MaxLevels[i]);
            chart.y2.push_back(bed);
        }
        GraphLineRecord line;
        if (CriticalDepthLine(*link, chart.y, line)) chart.lines.push_back(line);
    } else {
        auto* irregular = channel ? dynamic_cast<CIrregularChannel*>(&element) : nullptr;
        // In this mode an overflow route has no sections to plot and ends here with an empty
        // chart.
        if (!irregular) return chart;
        // This value is plotted only when the channel has no sections; otherwise each section
        // replaces it.
        float bed = link->m_DownstreamInvert;
        for (int i = 0; i < irregular->GetSectionCount(); ++i) {
            CCrossSection* section = irregular->GetSection(i);
            chart.x.push_back(static_cast<float>(TextToDouble(section->m_ChannelDistance)));
            chart.y.push_back(section->m_PeakWaterLevel);
            bed = section->GetBedLevel();
            chart.y2.push_back(bed);
        }
        // The profile is closed at the channel's full length with the downstream node's level, or
        // 0 without a node, over the bed of the last section.
        chart.x.push_back(link->m_Length);
        chart.y.push_back(link->m_DownstreamNode ? link->m_DownstreamNode->GetStartWaterLevel() : 0.0f);
        chart.y2.push_back(bed);
    }
    chart.xTitle = "Distance(m) from U/S end";
    chart.yTitle = "Elevation (m)";
    chart.title = ProfileTitle(element);
    chart.colour1 = RGB(0, 0, 255);
    chart.colour2 = RGB(0, 0, 0);
    return chart;
}
