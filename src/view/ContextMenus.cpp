/*
 * Builds the right-click popups as plain lists of items, without touching a window.
 * ChooseContextMenuResource and ChooseContextPopup pick the variant, ContextPopupItems writes out
 * its full list, and BuildContextPopup hands that list to the adjuster of the popup, which greys,
 * removes or renames entries for the element. Entries are addressed by command id, so the
 * adjusters depend on ids and not on positions. The project's settings reach the adjusters as a
 * ContextMenuState filled beforehand from the globals; only the catchment adjuster also reads a
 * global itself, for the default hydrological model.
 */
#include "view/ContextMenus.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/ElementCommands.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "structures/DetentionBasin.h"

#include <algorithm>

namespace {

// The text of an item by resource: individual storms, median storms, critical storms.
struct ThreeTexts {
    const char* individual;
    const char* median;
    const char* critical;
};

// Every resource other than the median and critical ones, an unknown number included, gets the
// text for individual storms.
std::string TextFor(int resource, const ThreeTexts& texts)
{
    if (resource == kContextMenuMedian) return texts.median;
    if (resource == kContextMenuCritical) return texts.critical;
    return texts.individual;
}

ContextMenuItem Item(int id, std::string text) { return ContextMenuItem{id, std::move(text)}; }
// A default item has id 0, which is what IsSeparator tests.
ContextMenuItem Bar() { return ContextMenuItem{}; }

// An id that is not in the list is simply ignored, so an adjuster may remove an entry the resource
// never had or that is already gone. Id 0 must not be passed, as it would match every separator.
void Remove(std::vector<ContextMenuItem>& items, int id)
{
    std::erase_if(items, [id](const ContextMenuItem& item) { return item.id == id; });
}

// Returns the first match, or null when the id is absent. The pointer goes into the vector, so it
// must not be used after an insertion or removal.
ContextMenuItem* Find(std::vector<ContextMenuItem>& items, int id)
{
    for (ContextMenuItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Works one way only: true disables the item, false leaves it as it is and never enables it again.
// Several conditions can therefore be applied to one item in turn, and it stays grey if any of
// them holds.
void Grey(std::vector<ContextMenuItem>& items, int id, bool greyed)
{
    if (ContextMenuItem* item = Find(items, id); item && greyed) item->enabled = false;
}

void Rename(std::vector<ContextMenuItem>& items, int id, const std::string& text)
{
    if (ContextMenuItem* item = Find(items, id)) item->text = text;
}

// Expects the list of the conveyance popup, with the straight-line and long-section entries still
// in it. Some entries depend on results, some on complete data and some on the kind of link alone,
// so the steps are separate and several can act on the same entry.
void AdjustConveyance(std::vector<ContextMenuItem>& items, const cadshape& element, const ContextMenuState& state,
                      bool noResults)
{
    const int kind = element.m_Kind;
    const bool route = kind == kKindOverflowRoute;
    for (int id : {kIdViewHydrographs, kIdViewHydrographTables, kIdViewDepthVsTime, kIdCopyPeakFlows,
                   kIdViewPeakFlowChart, kIdViewPeakFlowTable})
        Grey(items, id, noResults);
    // These two entries are part of the list in all three resources, but are taken out here for
    // every kind of link.
    Remove(items, kIdViewPeakDepthChart);
    Remove(items, kIdViewPeakVxDChart);

    if (OffersStraightLineForFloodMapping(element)) {
        // Used without a null check: ContextPopupItems puts this entry in every conveyance popup
        // and nothing above removes it.
        ContextMenuItem* item = Find(items, kIdStraightLineFloodMapping);
        item->checkable = true;
        item->checked = IsTreatedAsStraightLine(element);
    } else {
        Remove(items, kIdStraightLineFloodMapping);
    }
    // Left only for an overflow route, and only under the condition that makes
    // ChooseContextMenuResource return the individual storms menu. With ensembles in use and
    // selection mode 0 it goes even for a route.
    if (!(route && (!state.ensembleMode || state.stormSelectionMode != 0))) Remove(items, kIdViewDepthVsTime);
    Grey(items, kIdReverseDirection, route);
    // Incomplete data anywhere in the project greys both graphs for every kind. Once the data is
    // complete, only an overflow route's long section still waits for results; other links can
    // open theirs before a run.
    if (!state.allComplete) {
        Grey(items, kIdViewHvsQGraph, true);
        Grey(items, kIdLongSection, true);
    } else if (route && (state.liteHydraulics || !state.resultsAvailable)) {
        Grey(items, kIdLongSection, true);
    }
    if (kind != kKindHydroBrake && kind != kKindOrifice && kind != kKindWeir) Remove(items, kIdViewHvsQGraph);

    if (kind == kKindChannel || kind == kKindIrregularChannel) {
        // The profile entry goes directly above the long section, which is still in the list here
        // because the removals of it come later and do not apply to channels. The insertion
        // invalidates the iterator, so the rename below searches again by id.
        auto longSection = std::find_if(items.begin(), items.end(), [](const ContextMenuItem& i) { return i.id == kIdLongSection; });
        ContextMenuItem profile = Item(kIdViewMaxWaterLevelProfile, "View maximum water level profile");
        // Tests resultsAvailable alone, not noResults, so this entry stays enabled with results
        // even when the default model is the Rational Method.
        profile.enabled = state.resultsAvailable;
        items.insert(longSection, profile);
        // Only the text changes: the id, and any greying set above, stay with the entry.
        Rename(items, kIdLongSection, "View Cross Sections");
    }
    const bool fullUnsteady = state.unsteadyHydraulics && !state.liteHydraulics;
    if (kind == kKindPump || kind == kKindHydroBrake) {
        Remove(items, kIdLongSection);
        Remove(items, kIdCopyShape);
    } else if (route) {
        // A route keeps its long section only after a full unsteady run and with an upstream
        // invert of at least -999; an invert of -1000, or an element that is no CConveyance, loses
        // it.
        const auto* link = dynamic_cast<const CConveyance*>(&element);
        if (!(fullUnsteady && link && link->m_UpstreamInvert >= -999.0f)) Remove(items, kIdLongSection);
    } else if (kind == kKindMultiChannel || kind == kKindOrifice || kind == kKindWeir) {
        Remove(items, kIdLongSection);
    }
}

void AdjustNode(std::vector<ContextMenuItem>& items, const ContextMenuState& state, bool noResults)
{
    for (int id : {kIdViewHglGraphs, kIdViewHglTables, kIdViewPeakHglTable, kIdViewPeakHglChart, kIdCopyPeakHgls})
        Grey(items, id, noResults);
    // Exactly one of the two stays: the chart with ensembles in use, the copy command otherwise.
    // The storm selection mode plays no part, so the chart also shows in the individual storms
    // menu when ensembles are on.
    Remove(items, state.ensembleMode ? kIdCopyPeakHgls : kIdViewPeakHglChart);
}

void AdjustCatchment(std::vector<ContextMenuItem>& items, const cadshape& element, const ContextMenuState& state,
                     bool noResults)
{
    for (int id : {kIdTotalHydrographs, kIdCatchmentPeakFlowTable, kIdCopyCatchmentPeakFlows, kIdCatchmentPeakFlowChart,
                   kIdPavedAreaHydrographs, kIdGrassedAreaHydrographs, kIdCatchmentHydrographTables})
        Grey(items, id, noResults);
    Remove(items, state.ensembleMode ? kIdCopyCatchmentPeakFlows : kIdCatchmentPeakFlowChart);

    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    // The catchment's own loss model takes precedence over the project default. With neither, the
    // type is -1 and the paved and grassed entries are removed below.
    const CLossModel* model = catchment && catchment->m_Model ? catchment->m_Model : g_DefaultHydrologicalModel;
    const int type = model ? model->m_Type : -1;
    if (type == 2 || type == 9) {
        // The plural needs both a storm selection mode and a run of other than one storm. Mode 1
        // with 12 storms gives "EIA hydrographs"; mode 1 with 1 storm gives "EIA hydrograph", and
        // the total is then named as critical or median.
        if (state.stormSelectionMode != 0 && state.runStormCount != 1) {
            Rename(items, kIdPavedAreaHydrographs, "EIA hydrographs");
            Rename(items, kIdGrassedAreaHydrographs, "Pervious Area hydrographs");
        } else {
            Rename(items, kIdTotalHydrographs, state.criticalResults ? "Critical total hydrograph" : "Median total hydrograph");
            Rename(items, kIdPavedAreaHydrographs, "EIA hydrograph");
            Rename(items, kIdGrassedAreaHydrographs, "Pervious Area hydrograph");
        }
    } else if (type != 1) {
        Remove(items, kIdPavedAreaHydrographs);
        Remove(items, kIdGrassedAreaHydrographs);
    }
}

void AdjustBasin(std::vector<ContextMenuItem>& items, const cadshape& element, const ContextMenuState& state,
                 bool noResults)
{
    // Depends on this basin's own data, not on results, so the graph is available before any run.
    Grey(items, kIdStorageVsElevationGraph, !element.m_DataComplete);
    for (int id : {kIdViewStorageGraphs, kIdViewStorageTables, kIdViewWaterLevelGraphs, kIdViewWaterLevelTables,
                   kIdViewInflowOutflowHydrographs, kIdViewInfiltrationHydrographs, kIdCopyBasinPeakHgls,
                   kIdCopyBasinPeakVolumes, kIdBasinPeakHglTable, kIdBasinPeakHglChart})
        Grey(items, id, noResults);
    // The same condition under which ChooseContextMenuResource picks a median or critical menu.
    // Later greying of a removed entry does nothing, since Grey ignores missing ids.
    if (state.ensembleMode && state.stormSelectionMode == 0) {
        Remove(items, kIdCopyBasinPeakHgls);
        Remove(items, kIdViewInflowOutflowHydrographs);
        Remove(items, kIdViewInfiltrationHydrographs);
    }
    const auto* node = dynamic_cast<const Node*>(&element);
    // Without an outgoing link the tailwater entries stay grey even when results exist.
    const bool noOutlet = !node || !node->m_OutgoingLink;
    Grey(items, kIdViewTailwaterGraphs, noResults || noOutlet);
    Grey(items, kIdViewTailwaterTables, noResults || noOutlet);
    const auto* basin = dynamic_cast<const CDetentionBasin*>(&element);
    // Adds to the greying for missing results: the entry is enabled only with results and a
    // permeable floor or permeable walls.
    Grey(items, kIdViewInfiltrationHydrographs, !basin || (!basin->m_FloorPermeable && !basin->m_WallsPermeable));
}

void AdjustCulvert(std::vector<ContextMenuItem>& items, bool noResults)
{
    for (int id : {kIdUpstreamWaterLevelGraphs, kIdUpstreamWaterLevelTables, kIdDownstreamWaterLevelGraphs,
                   kIdDownstreamWaterLevelTables})
        Grey(items, id, noResults);
}

} // namespace

// Takes a snapshot: later changes of the globals do not reach the returned state, so it has to be
// taken afresh for each menu.
ContextMenuState CurrentContextMenuState(bool allComplete)
{
    ContextMenuState state;
    state.resultsAvailable = g_ResultsAvailable != 0;
    // Without a default model this is false, and greying then depends on the results alone.
    state.rationalDefault = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
    state.ensembleMode = g_EnsembleMode != 0;
    state.stormSelectionMode = g_StormSelectionMode;
    state.criticalResults = g_EnsembleResultKind == 1;
    state.unsteadyHydraulics = g_UnsteadyHydraulics != 0;
    state.liteHydraulics = g_LiteHydraulics != 0;
    state.runStormCount = g_RunStormCount;
    state.allComplete = allComplete;
    return state;
}

int ChooseContextMenuResource(const ContextMenuState& state)
{
    // A selection mode other than 0 overrides the ensembles: ensembles on with mode 1 gives 122,
    // while mode 0 gives 196 or 195.
    if (!state.ensembleMode || state.stormSelectionMode != 0) return kContextMenuIndividual;
    return state.criticalResults ? kContextMenuCritical : kContextMenuMedian;
}

// The listed kinds are matched before m_IsLink is looked at, so they get their own popup whatever
// that flag says. The paste popup is never returned; a caller has to ask for it by name.
ContextPopup ChooseContextPopup(const cadshape& element)
{
    switch (element.m_Kind) {
    case kKindCatchment: return kPopupCatchment;
    case kKindDetentionBasin: return kPopupBasin;
    case kKindBridge:
    case kKindCulvert: return kPopupCulvert;
    default: return element.m_IsLink ? kPopupConveyance : kPopupNode;
    }
}

std::vector<ContextMenuItem> ContextPopupItems(int resource, ContextPopup popup)
{
    const bool ensembles = resource == kContextMenuMedian || resource == kContextMenuCritical;
    // Both texts carry the same command id, so the id alone does not tell median from critical.
    // Popups add the entry only for the two ensemble resources.
    const ContextMenuItem selectStorms =
        Item(kIdSelectMedianStorms, resource == kContextMenuCritical ? "Select Critical Storms for Next Run" : "Select Median Storms for Next Run");
    std::vector<ContextMenuItem> items;
    switch (popup) {
    case kPopupConveyance:
        items = {Item(kIdEditDataLink, "Edit Data"), Item(kIdStraightLineFloodMapping, "Treat as straight line for flood mapping"),
                 Item(kIdViewHvsQGraph, "View H vs Q graph"), Item(kIdCopyShape, "Copy Shape")};
        if (ensembles) items.push_back(selectStorms);
        items.insert(items.end(),
                     {Bar(), Item(kIdDeleteLink, "Delete"), Bar(),
                      Item(kIdViewHydrographs, TextFor(resource, {"View Hydrographs", "View Median Hydrograph", "View Critical Hydrograph"})),
                      Item(kIdViewHydrographTables, TextFor(resource, {"View Hydrographs as Tables", "View Median Hydrograph as Table",
                                                                       "View Critical Hydrograph as Table"})),
                      Item(kIdViewDepthVsTime, "View Depth vs Time")});
        // Left out here for ensembles, whereas the catchment popup lists its copy command in every
        // resource and leaves the removal to AdjustCatchment.
        if (!ensembles) items.push_back(Item(kIdCopyPeakFlows, "Copy Peak Flows"));
        items.insert(items.end(), {Bar(), Item(kIdReverseDirection, "Reverse Direction"), Item(kIdLongSection, "Long Section"), Bar(),
                                   Item(kIdViewPeakFlowTable, "View Peak Flow Table"), Item(kIdViewPeakFlowChart, "View Peak Flow Chart"),
                                   Item(kIdViewPeakVxDChart, "View Peak VxD Chart"), Item(kIdViewPeakDepthChart, "View Peak Depth Chart")});
        break;
    case kPopupNode:
        items = {Item(kIdEditDataNode, "Edit Data"), Item(kIdCopyShape, "Copy Shape")};
        if (ensembles) items.push_back(selectStorms);
        items.insert(items.end(),
                     {Bar(), Item(kIdDeleteNode, "Delete"), Bar(),
                      Item(kIdViewHglGraphs, TextFor(resource, {"View HGL Graphs", "View Median HGL Graph", "View Critical HGL Graph"})),
                      Item(kIdViewHglTables, TextFor(resource, {"View HGL Tables", "View Median HGL Table", "View Critical HGL Table"})),
                      Item(kIdCopyPeakHgls, "Copy Peak HGLs"), Bar(), Item(kIdViewPeakHglTable, "View Peak HGL Table"),
                      Item(kIdViewPeakHglChart, "View Peak HGL Chart")});
        break;
    case kPopupCatchment:
        items = {Item(kIdEditDataLink, "Edit Data"), Item(kIdCopyShape, "Copy Shape")};
        if (ensembles) items.push_back(selectStorms);
        items.insert(items.end(),
                     {Bar(), Item(kIdDeleteLink, "Delete"), Bar(),
                      Item(kIdTotalHydrographs, TextFor(resource, {"Total Hydrographs", "Median Total Hydrograph", "Critical Total Hydrograph"})),
                      Item(kIdPavedAreaHydrographs, TextFor(resource, {"Paved Area Hydrographs", "Median Paved Area Hydrograph",
                                                                       "Critical Paved Area Hydrograph"})),
                      Item(kIdGrassedAreaHydrographs, TextFor(resource, {"Grassed Area Hydrographs", "Median Grassed Area Hydrograph",
                                                                         "Critical Grassed Area Hydrograph"})),
                      Item(kIdCatchmentHydrographTables, TextFor(resource, {"View Hydrographs as Tables", "Median Total Hydrograph as Table",
                                                                            "Critical Total Hydrograph as Table"})),
                      Item(kIdCopyCatchmentPeakFlows, "Copy Peak Flows"), Bar(), Item(kIdCatchmentPeakFlowTable, "View Peak Flow Table"),
                      Item(kIdCatchmentPeakFlowChart, "View Peak Flow Chart")});
        break;
    case kPopupBasin:
        items = {Item(kIdEditDataNode, "Edit Data"), Item(kIdCopyShape, "Copy Shape")};
        // The storage graph appears once in either case: above Delete for individual storms, and
        // below it for ensembles, where the storm selection takes its place.
        if (ensembles)
            items.push_back(selectStorms);
        else
            items.push_back(Item(kIdStorageVsElevationGraph, "Storage vs Elevation Graph"));
        items.insert(items.end(), {Bar(), Item(kIdDeleteNode, "Delete"), Bar()});
        if (ensembles) items.push_back(Item(kIdStorageVsElevationGraph, "Storage vs Elevation Graph"));
        items.insert(items.end(), {Item(kIdViewWaterLevelGraphs, "View Water Level Graphs"), Item(kIdViewWaterLevelTables, "View Water Level Tables"),
                                   Item(kIdViewStorageGraphs, "View Storage Graphs"), Item(kIdViewStorageTables, "View Storage Tables"), Bar(),
                                   Item(kIdViewTailwaterGraphs, "View Tailwater Level Graphs"),
                                   Item(kIdViewTailwaterTables, "View Tail Water Level Tables"),
                                   Item(kIdViewInflowOutflowHydrographs, "View Inflow/Outflow Hydrographs"),
                                   Item(kIdViewInfiltrationHydrographs, "View Infiltration Hydrographs"), Bar()});
        if (!ensembles)
            items.insert(items.end(), {Item(kIdCopyBasinPeakHgls, "Copy Peak HGLs"), Item(kIdCopyBasinPeakVolumes, "Copy Peak Volumes"), Bar()});
        items.insert(items.end(), {Item(kIdBasinPeakHglTable, "View Peak HGL Table"), Item(kIdBasinPeakHglChart, "View Peak HGL Chart")});
        break;
    case kPopupCulvert:
        // The resource is not consulted: the culvert popup is the same for individual, median and
        // critical storms and has no storm selection entry.
        items = {Item(kIdEditDataNode, "Edit Data"),
                 Item(kIdCopyShape, "Copy Shape"),
                 Bar(),
                 Item(kIdUpstreamWaterLevelGraphs, "View U/S Water Level Graphs"),
                 Item(kIdUpstreamWaterLevelTables, "View U/S Water Level Tables"),
                 Item(kIdDownstreamWaterLevelGraphs, "View D/S Water Level Graphs"),
                 Item(kIdDownstreamWaterLevelTables, "View D/S Water Level Tables"),
                 Bar(),
                 Item(kIdDeleteNode, "Delete")};
        break;
    case kPopupPaste:
        items = {Item(kIdPasteShape, "Paste Shape")};
        break;
    }
    return items;
}

// The popup must be the one ChooseContextPopup gives for the element, and the resource should come
// from the same state, because the adjusters test the state again and not the resource.
std::vector<ContextMenuItem> BuildContextPopup(int resource, ContextPopup popup, const cadshape* element,
                                               const ContextMenuState& state)
{
    std::vector<ContextMenuItem> items = ContextPopupItems(resource, popup);
    // Returns before the element is dereferenced below, so a null element yields the unadjusted
    // list for any popup.
    if (!element || popup == kPopupPaste) return items;
    // Greyed without results: enabled only with results of a model other than the Rational Method.
    const bool noResults = !state.resultsAvailable || state.rationalDefault;
    switch (popup) {
    case kPopupConveyance: AdjustConveyance(items, *element, state, noResults); break;
    case kPopupNode: AdjustNode(items, state, noResults); break;
    case kPopupCatchment: AdjustCatchment(items, *element, state, noResults); break;
    case kPopupBasin: AdjustBasin(items, *element, state, noResults); break;
    case kPopupCulvert: AdjustCulvert(items, noResults); break;
    case kPopupPaste: break;
    }
    return items;
}
