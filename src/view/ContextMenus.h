#pragma once
// The plan view's context menus: which menu resource and which of its six popups a right click on an
// element opens, and the items of that popup as they are shown for the element (some greyed, some
// removed, some renamed). The window side turns the items into a pop-up menu.

#include <string>
#include <vector>

class cadshape;

// The three context-menu resources: individual storms, ensembles with median-storm results and
// ensembles with critical-storm results.
inline constexpr int kContextMenuIndividual = 122;
inline constexpr int kContextMenuMedian = 195;
inline constexpr int kContextMenuCritical = 196;

// The six popups of every context-menu resource, in resource order.
enum ContextPopup : int {
    kPopupConveyance = 0,
    kPopupNode = 1,
    kPopupCatchment = 2,
    kPopupBasin = 3,
    kPopupCulvert = 4,
    kPopupPaste = 5,
};

// One entry of a popup: a command with its text, or a separator (id 0).
struct ContextMenuItem {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool IsSeparator() const { return id == 0; }
};

// What the adjustments of a popup read besides the element.
struct ContextMenuState {
    bool resultsAvailable = false;   // the project holds results of a run
    bool rationalDefault = false;    // the default hydrological model is the Rational Method
    bool ensembleMode = false;       // ensembles of storms are in use
    int stormSelectionMode = 0;      // 0 ensemble statistics, 1 one storm per ensemble, 2 individual storms
    bool criticalResults = false;    // ensemble results are those of the critical storms (else median)
    bool unsteadyHydraulics = false; // the last run used the unsteady engine ...
    bool liteHydraulics = false;     // ... with its lite model
    int runStormCount = 0;           // storms of the last run
    bool allComplete = false;        // every element's data is complete (the view's flag)
};

// The state of the project as the globals hold it; allComplete comes from the view.
ContextMenuState CurrentContextMenuState(bool allComplete);

// The resource: 122 for individual storms (ensembles not in use, or a storm-selection mode set),
// 196 for ensembles with critical-storm results, 195 with median-storm results.
int ChooseContextMenuResource(const ContextMenuState& state);

// The popup of an element: links "Conveyance", plain nodes, pits and headwalls "Node",
// sub-catchments "Catchment", detention basins "Basin", bridges and culverts "Culvert".
ContextPopup ChooseContextPopup(const cadshape& element);

// The popup's items as the resource holds them, before any adjustment.
std::vector<ContextMenuItem> ContextPopupItems(int resource, ContextPopup popup);

// The popup's items adjusted for the element (greyed, removed, renamed, checked); for the Paste popup
// the element is not used and may be null.
std::vector<ContextMenuItem> BuildContextPopup(int resource, ContextPopup popup, const cadshape* element,
                                               const ContextMenuState& state);
