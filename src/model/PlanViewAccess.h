#pragma once
// What the elements and the network container need of the plan view while they draw and hit-test:
// a device context of the view to measure label text in, the view's symbol bitmaps (18 by 18
// drawing units each) selected into memory device contexts, the part of the plan that the window
// shows, the view's selected element, the outline of a block being moved, the view's undo history
// and what the view must do when the network changes under it. The plan view installs its
// implementation when it is made and removes it when it goes; without one, labels are never hit,
// symbols are not drawn, nothing is in view and there is no selection, no title-block corner and no
// undo history.

#include "platform/Geometry.h"

#include <memory>

class CDC;
class CPluvixView;
class CUndoHistory;
class CVessaDoc;
class cadshape;
struct ResultChart;

// The symbol bitmaps of the plan view.
enum class PlanSymbol {
    Catchment,
    Bridge,
    Culvert,
    DetentionBasin,
    Headwall,
    Pit, // with a variant 0 to 7 chosen by the pit's state (PitSymbolVariant)
};

class CPlanViewAccess {
public:
    virtual ~CPlanViewAccess() = default;
    // A device context of the view (its mapping set up as for drawing), or null.
    virtual std::unique_ptr<CDC> CreateViewDC(CPluvixView* view) = 0;
    // The memory device context holding the symbol's bitmap, owned by the view; null when the view
    // has none.
    virtual CDC* GetSymbolDC(CPluvixView* view, PlanSymbol symbol, int variant) = 0;
    // The view's client rectangle moved by the scroll position: the part of the plan the window
    // shows, in drawing units.
    virtual CRect GetVisibleRect(CPluvixView* view) = 0;
    // The element the view has selected (drawn with its grips), or null.
    virtual cadshape* GetSelectedElement(CPluvixView* view) = 0;
    // The document whose drawing the view shows (drawing size and title-block texts), or null.
    virtual CVessaDoc* GetDocument(CPluvixView* view) = 0;
    // The rectangle of the block being moved or pasted, in drawing units; the block outline moves it.
    virtual CRect GetBlockRect(CPluvixView* view) = 0;
    virtual void SetBlockRect(CPluvixView* view, const CRect& rect) = 0;
    // Empties the view's undo history (a zoom makes every recorded position stale).
    virtual void DiscardUndoHistory(CPluvixView* view) = 0;

    // The view's undo history (the element edit operations record their data changes in it); null
    // when there is none.
    virtual CUndoHistory* GetUndoHistory(CPluvixView*) { return nullptr; }
    // The element left the network or is about to be destroyed: the view lets go of every pointer
    // it keeps to it (selection, the element picked or under a balloon, the area selection, the
    // context element, the nodes picked for a route).
    virtual void ForgetElement(CPluvixView*, cadshape*) {}
    // Discards the results of the last run, when there are any.
    virtual void DiscardResults(CPluvixView*) {}
    // The elements' data-complete flags changed (a project was read): the view's flags that enable
    // the run commands follow them.
    virtual void RefreshDataCompleteFlags(CPluvixView*) {}
    // The network changed: the view finds the elements in view again and redraws the plan.
    virtual void RedrawPlan(CPluvixView*) {}
    // The drawing size changed: the scroll range follows it and the view scrolls to the position
    // (drawing units; negative coordinates as 0).
    virtual void ScrollPlanTo(CPluvixView*, CPoint) {}
    // Shows the chart in a graph window of the view (the first free of its twelve, else the oldest
    // one reused). Without a view no window opens.
    virtual void OpenResultChart(CPluvixView*, const ResultChart&) {}
};

// Records the data-change step of the element in the installed view's undo history, if any.
void RecordDataChangeStep(CPluvixView* view, cadshape* element);
// The same step for an edit whose dialogs may change the element before they close: the copy of its
// data was taken (CUndoHistory::SaveElementData) before the first dialog opened.
void RecordDataChangeStep(CPluvixView* view, cadshape* element, std::unique_ptr<cadshape> dataBeforeChange);

// Installs the plan view's access (null removes it) and returns the one installed before.
CPlanViewAccess* InstallPlanViewAccess(CPlanViewAccess* access);
// The installed access, or null.
CPlanViewAccess* PlanViewAccess();
