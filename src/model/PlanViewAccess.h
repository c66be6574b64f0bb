#pragma once
// What the elements and the network container need of the plan view while they draw and hit-test:
// a device context of the view to measure label text in, the view's symbol bitmaps (18 by 18
// drawing units each) selected into memory device contexts, the part of the plan that the window
// shows, the view's selected element, the outline of a block being moved and the view's undo
// history. The plan view installs its implementation when it is made and removes it when it goes;
// without one, labels are never hit, symbols are not drawn, nothing is in view and there is no
// selection, no title-block corner and no undo history to discard.

#include "platform/Geometry.h"

#include <memory>

class CDC;
class CPluvixView;
class CVessaDoc;
class cadshape;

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
    // Records a step of the view's undo history for the element (kind 1: its data are about to
    // change), before the change. A view without an undo history records nothing.
    virtual void RecordUndoStep(CPluvixView* /*view*/, cadshape* /*element*/, int /*kind*/) {}
};

// Undo step kind of a change of an element's data.
inline constexpr int kUndoDataChange = 1;
// Records the data-change step of the element in the installed view's undo history, if any.
void RecordDataChangeStep(CPluvixView* view, cadshape* element);

// Installs the plan view's access (null removes it) and returns the one installed before.
CPlanViewAccess* InstallPlanViewAccess(CPlanViewAccess* access);
// The installed access, or null.
CPlanViewAccess* PlanViewAccess();
