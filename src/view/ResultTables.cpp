// The texts of the result tables, the peak-value copies and the notes copy.

#include "view/ResultTables.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cstddef>

namespace {

// Titles of the tables per storm are kept to 199 characters.
constexpr std::size_t kMaxTitleLength = 199;
// A note row takes at most this many tabs after line feeds.
constexpr int kMaxNoteTabs = 96;

// Copies the run's storm pointers, in run order, so that storm k can be reached by index. The
// storms stay owned elsewhere. The callers compare the size with g_RunStormCount before they
// index, because the two are separate globals.
std::vector<const CStorm*> RunStorms()
{
    std::vector<const CStorm*> storms;
    for (const CStorm* storm : g_RunStorms) storms.push_back(storm);
    return storms;
}

// The entries of a per-storm list for a run of `storms` storms, for reading; false when the list
// holds fewer.
bool TakeEntries(const CSafePtrList<float>& list, int storms, std::vector<StoredSeries>& entries)
{
    // Entry k of the list lands at index k, so the position stays the storm number. A list longer
    // than the run is accepted. On false the vector still holds what was there, so callers must
    // not use it.
    entries.clear();
    entries.reserve(static_cast<std::size_t>(list.GetCount()));
    for (const float* entry : list) entries.emplace_back(entry);
    return static_cast<int>(entries.size()) >= storms;
}

// A per-storm peak array: its values and its number of entries.
struct PeakArray {
    // Borrowed from the element's own results, not copied: it must not outlive them or a change to
    // them. Null with a count of 0 means that the element has no such peaks.
    const float* values = nullptr;
    int count = 0;
};

// Entries a peak array needs for the run: one per storm and, with two or more, the worst case.
int NeededPeakEntries() { return g_RunStormCount + (g_RunStormCount > 1 ? 1 : 0); }

// Checks the array before any entry is read. A run of 3 storms needs 4 values (indexes 0 to 2 for
// the storms, 3 for the worst case); a run of 1 storm needs just 1.
bool Covers(const PeakArray& peaks) { return peaks.values && peaks.count >= NeededPeakEntries(); }

// Null for anything that is not a detention basin, so the result doubles as a test. The kind and
// the class must both match.
const CDetentionBasin* AsBasin(const cadshape& element)
{
    return element.m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(&element) : nullptr;
}

bool IsHedBasin(const cadshape& element)
{
    const CDetentionBasin* basin = AsBasin(element);
    return basin && basin->m_HighEarlyDischarge;
}

// The peak flows of a sub-catchment or link; with largerOfEnds an overflow route gives the larger of
// its peaks at the two ends, otherwise its peak at the upstream end.
PeakArray PeakFlowsOf(const cadshape& element, bool largerOfEnds)
{
    if (const auto* catchment = dynamic_cast<const CCatchment*>(&element))
        return {catchment->m_PeakTotalFlow.data(), static_cast<int>(catchment->m_PeakTotalFlow.size())};
    // One m_ResultCount serves both arrays of a link. A null array is given a count of 0, so
    // Covers rejects it whatever the link's count says.
    if (const auto* link = dynamic_cast<const CConveyance*>(&element)) {
        const float* values = largerOfEnds && element.m_Kind == kKindOverflowRoute ? link->m_LargerPeak : link->m_PeakFlow;
        return {values, values ? link->m_ResultCount : 0};
    }
    return {};
}

// Peak levels exist for nodes; anything else gives the empty array, which Covers rejects whenever
// the run has storms.
PeakArray PeakLevelsOf(const cadshape& element)
{
    if (const auto* node = dynamic_cast<const Node*>(&element))
        return {node->m_HighestLevelPerStorm.data(), static_cast<int>(node->m_HighestLevelPerStorm.size())};
    return {};
}

std::string NotSaved(const cadshape& element) { return Format(kResultsNotSavedMessage, element.GetName().c_str()); }

// The largest of the first count values (0 for none).
float LargestOf(const float* values, int count)
{
    // The guard is needed because max_element on an empty range returns its end, which must not be
    // dereferenced.
    if (!values || count <= 0) return 0.0f;
    return *std::max_element(values, values + count);
}

// The critical storm of the element for the storm set of the last run: major (1) or minor (2);
// none for any other set.
const CStorm* CriticalStormOfRunSet(const cadshape& element)
{
    if (g_RunStormSet == 1) return element.m_CriticalStormMajor;
    if (g_RunStormSet == 2) return element.m_CriticalStormMinor;
    return nullptr;
}

// Storms are matched by their run index, not by address. Without a critical storm, as for a run
// set other than 1 or 2, the answer is false.
bool IsCriticalStormOfRunSet(const cadshape& element, const CStorm* storm)
{
    const CStorm* critical = CriticalStormOfRunSet(element);
    return critical && storm && critical->m_RunIndex == storm->m_RunIndex;
}

// True for an overflow route that starts at a pit. Its flow is split into upwell and grate reject,
// whereas other routes show inflow and outflow.
bool IsPitRoute(const cadshape& element)
{
    if (element.m_Kind != kKindOverflowRoute) return false;
    const auto* route = dynamic_cast<const COverflowRoute*>(&element);
    return route && route->m_UpstreamNode && route->m_UpstreamNode->m_Kind == kKindPit;
}

// The type of the sub-catchment's hydrological model (the project's default when it has none of its
// own); -1 for anything else.
int CatchmentModelType(const cadshape& element)
{
    // Links and nodes give -1, as does a sub-catchment that has neither its own model nor a
    // default, so -1 matches none of the model types tested below.
    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    if (!catchment) return -1;
    const CLossModel* model = catchment->m_Model ? catchment->m_Model : g_DefaultHydrologicalModel;
    return model ? model->m_Type : -1;
}

// The series a table per storm reads: the main one and, where the table has them, a second and a
// third (components, outflow, the stored volume of a high-early-discharge basin).
struct TableSeries {
    // Index k in each list is storm k. An empty second or third list means that the table has no
    // such column; the formatting functions choose their layout by that, so a list is filled just
    // for the elements that need it.
    std::vector<StoredSeries> main;
    std::vector<StoredSeries> second;
    std::vector<StoredSeries> third;
};

// Takes the element's per-storm lists for the kind; false when the element keeps no such results
// or a list is shorter than the run.
bool TakeTableSeries(const cadshape& element, StormTableKind kind, TableSeries& series)
{
    const int storms = g_RunStormCount;
    switch (kind) {
    case StormTableKind::kStorage:
        return AsBasin(element) && TakeEntries(element.m_StormSeries, storms, series.main);
    // The main series is the level the node stored. A high-early-discharge basin also needs its
    // stored volumes, from which the level of its main storage is worked out when the table is
    // written.
    case StormTableKind::kWaterLevel: {
        const auto* node = dynamic_cast<const Node*>(&element);
        if (!node || !TakeEntries(node->m_LevelSeriesPerStorm, storms, series.main)) return false;
        return !IsHedBasin(element) || TakeEntries(element.m_StormSeries, storms, series.second);
    }
    case StormTableKind::kTailwater: {
        const auto* node = dynamic_cast<const Node*>(&element);
        return node && TakeEntries(node->m_SeriesCPerStorm, storms, series.main);
    }
    case StormTableKind::kHydrograph: {
        // Hydrographs belong to links and sub-catchments; m_StormSeries of a basin holds volumes,
        // so a node must not get past this test.
        if (!element.m_IsLink && element.m_Kind != kKindCatchment) return false;
        if (!TakeEntries(element.m_StormSeries, storms, series.main)) return false;
        const int type = CatchmentModelType(element);
        // Model types 1, 2 and 9 keep a second runoff series, the pervious part of the total. The
        // kind is tested before the reference cast, which would throw for another class.
        if (element.m_Kind == kKindCatchment && (type == 1 || type == 2 || type == 9)) {
            const auto& catchment = dynamic_cast<const CCatchment&>(element);
            return TakeEntries(catchment.m_SecondRunoff, storms, series.second);
        }
        // A route from a pit puts its upwell series in the second list; any other route puts its
        // outflow in the third. The two are never filled together, and FormatHydrographTable tells
        // the layouts apart by this.
        if (element.m_Kind == kKindOverflowRoute) {
            const auto* route = dynamic_cast<const COverflowRoute*>(&element);
            if (!route) return false;
            if (IsPitRoute(element)) return TakeEntries(route->m_PitOverflowSeriesPerStorm, storms, series.second);
            return TakeEntries(route->m_OutflowSeriesPerStorm, storms, series.third);
        }
        return true;
    }
    }
    return false;
}

// True when every series the table of storm k reads is there.
bool HasStormSeries(const TableSeries& series, int k)
{
    // Indexing with k relies on TakeEntries having confirmed at least g_RunStormCount entries in
    // each list that was filled. A step count of 0 passes and gives a table without rows; a
    // negative count fails.
    const auto at = static_cast<std::size_t>(k);
    if (!series.main[at]) return false;
    if (!series.second.empty() && !series.second[at]) return false;
    if (!series.third.empty() && !series.third[at]) return false;
    return StepCountOf(k) >= 0;
}

std::string StormTableTitle(const std::string& base, const CStorm* storm, int k)
{
    // A storm without a name is titled by its position counted from 1, so k = 0 gives "Run 1".
    std::string title = storm && !storm->m_Name.empty() ? Format("%s - %s", base.c_str(), storm->m_Name.c_str())
                                                        : Format("%s - Run %d", base.c_str(), k + 1);
    if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
    return title;
}

// The rows and header of the hydrograph table of one storm.
void FormatHydrographTable(const cadshape& element, const TableSeries& series, int k, float step, ResultTable& table)
{
    const auto at = static_cast<std::size_t>(k);
    const int n = StepCountOf(k);
    const float* flow = series.main[at].Values();
    // The meaning of this series follows the element: pervious flow for a sub-catchment, upwell
    // for a route from a pit. It is one component of flow, and the other is found as flow minus
    // second.
    const float* second = series.second.empty() ? nullptr : series.second[at].Values();
    const float* outflow = series.third.empty() ? nullptr : series.third[at].Values();
    const int type = CatchmentModelType(element);
    const bool catchmentParts = element.m_Kind == kKindCatchment && second;
    const bool pitRoute = element.m_Kind == kKindOverflowRoute && second;
    double total = 0.0;
    double part = 0.0;  // pervious flow of a sub-catchment, upwell of a route from a pit
    for (int j = 0; j < n; ++j) {
        table.body += Format("\t%4g", j * step);
        // The remainder comes first and the stored part second, to match the header order of Paved
        // or EIA, then Grassed or Pervious. With a flow of 0.5 and a stored part of 0.2 the row
        // reads 0.300, 0.200, then the total 0.500.
        if (catchmentParts) table.body += Format("\t%.3f\t%.3f", flow[j] - second[j], second[j]);
        if (pitRoute) table.body += Format("\t%.3f\t%.3f\t", second[j], flow[j] - second[j]);
        table.body += Format("\t%.3f", flow[j]);
        if (outflow) table.body += Format("\t%.3f", outflow[j]);
        table.body += "\r\n";
        // Each value is taken to hold for one whole step; the factor 60 turns minutes into
        // seconds. A flow of 0.5 cu.m/s with a step of 2 minutes adds 0.5 * 2 * 60 = 60 cu.m. The
        // sums are kept in double so that long series lose little to rounding.
        total += static_cast<double>(flow[j]) * step * 60.0;
        if (second) part += static_cast<double>(second[j]) * step * 60.0;
    }
    // The header is written after the loop because it quotes the volumes summed there. It is
    // assigned, not appended, so any earlier header text would be lost.
    table.header = Format("Total volume = %.1f cu.m.\r\n", total);
    // Here part is the grassed volume and the rest is paved: a total of 100 with a part of 40
    // gives 40 grassed and 60 paved. The other models with two components use the same split under
    // the names Pervious and EIA.
    if (catchmentParts && type == 1) {
        table.header += Format("Grass volume = %.1f cu.m\t Paved volume = %.1f cu.m\r\n", part, total - part);
        table.header += "\t Time\tPaved\tGrassed\tTotal\r\n\t mins\tcu.m/s\tcu.m/s\tcu.m/s";
    } else if (catchmentParts) {
        table.header += Format("Pervious volume = %.1f cu.m\t EIA volume = %.1f cu.m\r\n", part, total - part);
        table.header += "\t Time\tEIA\tPervious\tTotal\r\n\t mins\tcu.m/s\tcu.m/s\tcu.m/s";
    } else if (pitRoute) {
        table.header += Format("Upwell Volume = %.1f cu.m\tGrate Reject Volume = %.1f cu.m\r\n", part, total - part);
        table.header += "\tTime\tUpwell\tGrateReject\tTotal\r\n\t min.\tcu.m/s\tcu.m/s\t\tcu.m/s";
    } else if (element.m_Kind == kKindOverflowRoute) {
        table.header += "\r\n\tTime\tInFlow\tOutflow\r\n\t min.\tcu.m/s\tcu.m/s";
    } else {
        table.header += "\r\n\tTime\tFlowrate\r\n\t min.\tcu.m/s";
    }
}

// Writes the rows and column headings of one storm's table. It reads without checks, so
// TakeTableSeries must have succeeded for the same kind and HasStormSeries must have held for k.
void FormatStormTable(const cadshape& element, StormTableKind kind, const TableSeries& series, int k, float step,
                      ResultTable& table)
{
    const auto at = static_cast<std::size_t>(k);
    const int n = StepCountOf(k);
    const float* values = series.main[at].Values();
    switch (kind) {
    case StormTableKind::kStorage:
        for (int j = 0; j < n; ++j) table.body += Format("\t%.3f\t%.3f\r\n", j * step, values[j]);
        table.header += "\r\n\r\n\t Time\tVolume\r\n\t(mins)\t   (cu.m)";
        break;
    case StormTableKind::kWaterLevel:
        // The second list is filled for this kind just when the element is a high-early-discharge
        // basin, so the basin pointer below cannot be null. The main storage level is converted
        // from the stored volume of each step, while the HED column prints the stored level
        // itself.
        if (const float* volumes = series.second.empty() ? nullptr : series.second[at].Values()) {
            const CDetentionBasin* basin = AsBasin(element);
            for (int j = 0; j < n; ++j)
                table.body += Format("\t%4g\t%.3f\t\t%.3f\r\n", j * step, basin->LevelAtVolume(volumes[j]), values[j]);
            table.header += "\r\n\r\n\t Time\t   Main\t\t     HED\r\n\t(mins)\tElevation (m)\tElevation (m)";
        } else {
            for (int j = 0; j < n; ++j) table.body += Format("\t%4g\t%.3f\r\n", j * step, values[j]);
            table.header += "\r\n\r\n\t Time\tWater Level\r\n\t(mins)\tElevation (m)";
        }
        break;
    case StormTableKind::kTailwater:
        for (int j = 0; j < n; ++j) table.body += Format("\t%4g\t%.3f\r\n", j * step, values[j]);
        table.header += "\r\n\r\n\t Time\tTailwater Level\r\n\t(mins)\t   (m)";
        break;
    case StormTableKind::kHydrograph:
        FormatHydrographTable(element, series, k, step, table);
        break;
    }
}

// A node's peak water levels of the run and, for a high-early-discharge basin, the largest stored
// volume of each storm over its stored steps.
struct NodePeaks {
    // Holds one largest volume per storm and no worst-case entry, unlike the levels; LargestVolume
    // supplies the worst case. The levels are borrowed from the node, so the node's results must
    // stay unchanged while this is in use.
    std::vector<const CStorm*> storms;
    PeakArray levels;
    bool hed = false;
    std::vector<float> largestVolumes;
    float LargestVolume() const
    {
        return largestVolumes.empty() ? 0.0f : *std::max_element(largestVolumes.begin(), largestVolumes.end());
    }
};

// The node's peaks; false when the run's storms, the peak levels or a basin's stored volumes were
// not kept.
bool TakeNodePeaks(const cadshape& element, NodePeaks& peaks)
{
    // Expects a fresh NodePeaks, since the volumes are appended without clearing. On false the
    // structure may be partly filled and must not be read.
    peaks.storms = RunStorms();
    peaks.levels = PeakLevelsOf(element);
    peaks.hed = IsHedBasin(element);
    if (g_RunStormCount <= 0 || static_cast<int>(peaks.storms.size()) < g_RunStormCount || !Covers(peaks.levels)) return false;
    if (!peaks.hed) return true;
    std::vector<StoredSeries> volumes;
    if (!TakeEntries(element.m_StormSeries, g_RunStormCount, volumes)) return false;
    for (int k = 0; k < g_RunStormCount; ++k) {
        // A single missing series fails the whole node, because the worst case is the largest over
        // all storms. A storm without stored steps counts as a volume of 0.
        const float* series = volumes[static_cast<std::size_t>(k)].Values();
        if (!series) return false;
        peaks.largestVolumes.push_back(LargestOf(series, StepCountOf(k)));
    }
    return true;
}

// The peak water level of entry k of the node's peaks (k = g_RunStormCount: the worst case); a
// high-early-discharge basin gives its main storage level at the storm's largest stored volume.
double PeakWaterLevelAt(const cadshape& element, const NodePeaks& peaks, int k)
{
    // Expects peaks from a successful TakeNodePeaks and k from 0 to the last entry the run needs.
    // For an ordinary node the worst case is simply the stored entry after the storms.
    if (!peaks.hed) return peaks.levels.values[k];
    const CDetentionBasin* basin = AsBasin(element);
    // The volume list ends at g_RunStormCount - 1, so the worst case must not be indexed. With
    // storm volumes of 120, 300 and 250, k = 1 and k = 3 both use 300.
    const float volume = k < g_RunStormCount ? peaks.largestVolumes[static_cast<std::size_t>(k)] : peaks.LargestVolume();
    return basin->LevelAtVolume(volume);
}

} // namespace

// Gives one entry of the same levels that the peak HGL copy prints. The worst-case entry is
// accepted for runs of two or more storms; after a single storm just entry 0 is valid. On false
// the level is left as it was.
bool NodePeakWaterLevel(const cadshape& element, int entry, double& level)
{
    NodePeaks peaks;
    if (entry < 0 || entry >= NeededPeakEntries() || !TakeNodePeaks(element, peaks)) return false;
    level = PeakWaterLevelAt(element, peaks, entry);
    return true;
}

// The texts begin with a space because they are joined directly to the element's name. A bridge or
// culvert has a level on each side, so its two level tables are named upstream and downstream.
std::string StormTableSuffix(const cadshape& element, StormTableKind kind)
{
    const bool bridgeOrCulvert = element.m_Kind == kKindBridge || element.m_Kind == kKindCulvert;
    switch (kind) {
    case StormTableKind::kStorage: return " Volume (cu.m)";
    case StormTableKind::kHydrograph: return " Hydrograph";
    case StormTableKind::kWaterLevel: return bridgeOrCulvert ? " Upstream Water Level" : " Water Level";
    case StormTableKind::kTailwater: return bridgeOrCulvert ? " Downstream Water Level" : " Tailwater Level";
    }
    return std::string();
}

bool IsStormTableShown(const cadshape& element, StormTableKind kind, int k)
{
    // The filter works in ensemble mode alone; otherwise each storm of the run gets its table.
    if (!g_EnsembleMode) return true;
    const CStorm* storm = GetRunStorm(k);
    const bool statistics = g_StormSelectionMode == 0;
    const bool oneSet = g_RunStormSet == 1 || g_RunStormSet == 2;
    switch (kind) {
    // Storage and tailwater tables need a marked storm in either selection mode. With statistics
    // and a run of one set (major or minor), the storm must also be the element's critical one.
    case StormTableKind::kStorage:
    case StormTableKind::kTailwater:
        if (!element.HasMarkedStorm(storm)) return false;
        return !(statistics && oneSet) || IsCriticalStormOfRunSet(element, storm);
    case StormTableKind::kWaterLevel:
        // Water levels differ from storage here: outside the statistics mode all storms are shown,
        // marked or not.
        if (!statistics) return true;
        if (!element.HasMarkedStorm(storm)) return false;
        return !oneSet || IsCriticalStormOfRunSet(element, storm);
    case StormTableKind::kHydrograph:
        // Hydrographs ignore the marks. They are narrowed to the critical storm when statistics
        // are on and the run is of one set.
        return !(statistics && oneSet) || IsCriticalStormOfRunSet(element, storm);
    }
    return true;
}

// Returns either the tables or a message, never some of both. If the filter leaves no storm, the
// set comes back with no tables and no message.
ResultTableSet BuildStormTables(const cadshape& element, StormTableKind kind)
{
    ResultTableSet set;
    TableSeries series;
    const std::vector<const CStorm*> storms = RunStorms();
    // The storm count is tested first, so the element's lists are not read when there was no run
    // or the storm list is too short.
    bool saved = g_RunStormCount > 0 && static_cast<int>(storms.size()) >= g_RunStormCount &&
                 TakeTableSeries(element, kind, series);
    std::vector<int> shown;
    // All storms to be shown are checked before the first table is built, so one missing series
    // cancels the whole set. A gap in a storm that is filtered out does no harm.
    for (int k = 0; saved && k < g_RunStormCount; ++k) {
        if (!IsStormTableShown(element, kind, k)) continue;
        if (!HasStormSeries(series, k)) saved = false;
        shown.push_back(k);
    }
    if (!saved) {
        set.message = NotSaved(element);
        return set;
    }
    const std::string base = element.GetName() + StormTableSuffix(element, kind);
    for (int k : shown) {
        const CStorm* storm = storms[static_cast<std::size_t>(k)];
        ResultTable table;
        table.title = StormTableTitle(base, storm, k);
        // The step is taken from each storm, since the times in the rows and the volumes in the
        // header depend on it and storms may differ.
        FormatStormTable(element, kind, series, k, storm->m_ComputationStep, table);
        set.tables.push_back(std::move(table));
    }
    return set;
}

ResultTableSet BuildPeakTable(const cadshape& element, bool waterLevels)
{
    ResultTableSet set;
    // For an overflow route this table uses the larger of the peaks at its two ends, whereas
    // FormatPeakFlows uses the upstream end, so the two can show different figures for one route.
    const PeakArray peaks = waterLevels ? PeakLevelsOf(element) : PeakFlowsOf(element, true);
    const std::vector<const CStorm*> storms = RunStorms();
    // Covers also asks for the worst-case entry in a run of several storms, although this table
    // has no row for it.
    if (g_RunStormCount <= 0 || static_cast<int>(storms.size()) < g_RunStormCount || !Covers(peaks)) {
        set.message = NotSaved(element);
        return set;
    }
    ResultTable table;
    table.header = waterLevels ? "\r\n Storm\tPeak HGL\r\n\t( m )" : "\r\n Storm\tPeak Flow\r\n\t( cu.m/s )";
    const bool statistics = g_EnsembleMode && g_StormSelectionMode == 0;
    for (int k = 0; k < g_RunStormCount; ++k) {
        const CStorm* storm = storms[static_cast<std::size_t>(k)];
        if (k > 0) {
            const CStorm* previous = storms[static_cast<std::size_t>(k - 1)];
            // A blank row parts the groups of storms that share an AEP and a duration. Just
            // neighbours are compared, so grouping relies on the run order: at one AEP, durations
            // 10, 10, 20 give one blank row, before the third storm.
            if (storm->m_Aep != previous->m_Aep || storm->m_DurationText != previous->m_DurationText) table.body += "\r\n";
        }
        // Both formats take the same two arguments, a name and a peak, and a change to one must
        // keep that so.
        const char* row = statistics && element.HasMarkedStorm(storm)
                              ? "%s\t%.3f\tCritical Storm for this AEP and Burst Duration\r\n"
                              : "%s\t%.3f\r\n";
        table.body += Format(row, storm->m_Name.c_str(), peaks.values[k]);
    }
    table.title = Format(waterLevels ? "Peak HGLs for %s" : "Peak Flows for %s", element.GetName().c_str());
    table.peakTabStops = true;
    set.tables.push_back(std::move(table));
    return set;
}

// The header text ends without a line break and the body rows each end with one, so a break is
// added after the title and after the header but not at the end.
std::string TableClipboardText(const ResultTable& table) { return table.title + "\r\n" + table.header + "\r\n" + table.body; }

ClipboardCopy FormatPeakFlows(const cadshape& element)
{
    ClipboardCopy copy;
    // Just links are served here. A sub-catchment has peak flows too, but gets the empty array and
    // so ends in the message.
    const PeakArray peaks = element.m_IsLink ? PeakFlowsOf(element, false) : PeakArray{};
    const std::vector<const CStorm*> storms = RunStorms();
    if (g_RunStormCount <= 0 || static_cast<int>(storms.size()) < g_RunStormCount || !Covers(peaks)) {
        copy.message = NotSaved(element);
        return copy;
    }
    copy.text = Format("Storm\t%s Peak Flow\r\n", element.GetName().c_str());
    for (int k = 0; k < g_RunStormCount; ++k)
        copy.text += Format("%s\t%.3f\r\n", storms[static_cast<std::size_t>(k)]->m_Name.c_str(), peaks.values[k]);
    // The worst case sits right after the storms, at index g_RunStormCount. That entry is not
    // required of a run with one storm, so the row is left out there.
    if (g_RunStormCount > 1) copy.text += Format("Worst case\t%.3f\r\n", peaks.values[g_RunStormCount]);
    return copy;
}

ClipboardCopy FormatPeakHgls(const cadshape& element)
{
    ClipboardCopy copy;
    NodePeaks peaks;
    if (!TakeNodePeaks(element, peaks)) {
        copy.message = NotSaved(element);
        return copy;
    }
    const CDetentionBasin* basin = AsBasin(element);
    // Any detention basin gets the main storage wording, high-early-discharge or not. Both formats
    // take the element's name as their one argument.
    const char* first = basin ? "Storm\t%s Peak Water Level in main storage\r\n" : "Storm\t%s Peak HGL\r\n";
    copy.text = Format(first, element.GetName().c_str());
    for (int k = 0; k < g_RunStormCount; ++k)
        copy.text += Format("%s\t%.3f\r\n", peaks.storms[static_cast<std::size_t>(k)]->m_Name.c_str(),
                            PeakWaterLevelAt(element, peaks, k));
    if (g_RunStormCount > 1)
        copy.text += Format("Worst case\t%.3f\r\n", PeakWaterLevelAt(element, peaks, g_RunStormCount));
    return copy;
}

ClipboardCopy FormatPeakVolumes(const cadshape& element)
{
    ClipboardCopy copy;
    const CDetentionBasin* basin = AsBasin(element);
    NodePeaks peaks;
    // The basin test comes first, so other elements get the message without their peaks being
    // read, and basin is not null below.
    if (!basin || !TakeNodePeaks(element, peaks)) {
        copy.message = NotSaved(element);
        return copy;
    }
    copy.text = Format("Storm\t%s Peak Volume (cu.m)\r\n", element.GetName().c_str());
    for (int k = 0; k < g_RunStormCount; ++k) {
        // The two basin types go opposite ways: a high-early-discharge basin has its volumes
        // stored and its level derived, while an ordinary basin has its peak level stored and its
        // volume derived from that.
        const double volume = peaks.hed ? peaks.largestVolumes[static_cast<std::size_t>(k)]
                                        : basin->VolumeAtLevel(peaks.levels.values[k], 0);
        copy.text += Format("%s\t%.1f\r\n", peaks.storms[static_cast<std::size_t>(k)]->m_Name.c_str(), volume);
    }
    if (g_RunStormCount > 1) {
        // For an ordinary basin the worst-case volume comes from the worst-case level, not from
        // comparing the volumes printed above.
        const double worst = peaks.hed ? peaks.LargestVolume() : basin->VolumeAtLevel(peaks.levels.values[g_RunStormCount], 0);
        copy.text += Format("Worst case\t%.1f\r\n", worst);
    }
    return copy;
}

void FormatNoteRow(const cadshape& element, std::string& text)
{
    // Appends to the text already there. The 100 spare characters cover what is added to the name
    // and comment: 96 tabs at most, the tab after the name and the two closing characters, 99 in
    // all.
    text.reserve(text.size() + element.GetName().size() + element.m_Comments.size() + 100);
    text += element.GetName();
    text += '\t';
    int tabs = 0;
    for (const char c : element.m_Comments) {
        // The tab after a line feed keeps continued lines in the comment column: a comment "a",
        // line feed, "b" becomes name, tab, a, line feed, tab, b. At the 97th line feed the feed
        // is still written, but the rest of the comment is dropped.
        text += c;
        if (c != '\n') continue;
        // The line feed that would need one tab more than a row may hold ends the comment.
        if (tabs == kMaxNoteTabs) break;
        text += '\t';
        ++tabs;
    }
    text += "\r\n";
}

std::string FormatNotesForSpreadsheet(const shapelist& shapes)
{
    std::string text = "Version 1.0\r\n\r\nNODE COMMENTS\r\nName\tComment\r\n";
    // Walks the whole list once per section, so rows keep the list order within each section.
    // Elements without a comment are skipped, but the section headings are written even when no
    // row follows.
    auto addRows = [&](auto&& selected) {
        for (const cadshape* e = shapes.GetHead(); e; e = e->m_Next)
            if (selected(*e) && !e->m_Comments.empty()) FormatNoteRow(*e, text);
    };
    // Nodes are chosen by their flag and the later sections by kind. An element that is not a node
    // and has none of the kinds tested below appears nowhere in the copy.
    addRows([](const cadshape& e) { return e.m_IsNode != 0; });
    text += "\r\n\r\nPIPE / CHANNEL COMMENTS\r\nName\tComment\r\n";
    addRows([](const cadshape& e) {
        return e.m_Kind == kKindPipe || e.m_Kind == kKindChannel || e.m_Kind == kKindIrregularChannel;
    });
    text += "\r\n\r\nCATCHMENT COMMENTS\r\nName\tComment\r\n";
    addRows([](const cadshape& e) { return e.m_Kind == kKindCatchment; });
    text += "\r\n\r\nOVERFLOW ROUTE COMMENTS\r\nName\tComment\r\n";
    addRows([](const cadshape& e) { return e.m_Kind == kKindOverflowRoute; });
    return text;
}
