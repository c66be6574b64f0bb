#pragma once
// The undo history of the plan: the last 50 edits, so that Edit / Undo and Edit / Redo can take them
// back and forth. A step is a change of an element's data (a copy of the data as they were is
// kept), an element drawn or deleted (the element itself is kept; while it is outside the network
// the history owns it), an element moved (a copy of its data) or a zoom of the view (the factor and
// two pairs of scroll positions). The history never stores the whole network.
//
// Slot 0 holds the newest step; m_Current is the step that Undo applies next, so the slots below it
// hold the steps undone, which Redo applies again. Applying a draw step takes the element out of the
// network and turns the step into a delete step, and the other way round, so that a slot always says
// what applying it next will do.
//
// The plan view owns the history and works with it on the user-interface thread only. The history
// reaches the view through the plan-view access (model/PlanViewAccess.h).

#include "platform/Geometry.h"

#include <memory>

class CPluvixView;
class cadshape;
class shapelist;

class CUndoHistory {
public:
    static constexpr int kStepCount = 50;
    // Step kinds.
    static constexpr int kEmpty = 0;
    static constexpr int kEditData = 1;
    static constexpr int kDraw = 2;
    static constexpr int kDelete = 3;
    static constexpr int kMove = 4;
    static constexpr int kZoom = 5;

    // Every slot empty, the current index 0.
    CUndoHistory(shapelist* shapes, CPluvixView* view);
    // Clears the history: what it owns is deleted.
    ~CUndoHistory();
    CUndoHistory(const CUndoHistory&) = delete;
    CUndoHistory& operator=(const CUndoHistory&) = delete;

    // Records a new step in slot 0: the steps undone become unreachable, slot 49 falls off, and of
    // the older steps only the run of the new step's kind survives. Kinds 1 and 4 keep a copy of the
    // element's data as they are now (none for circular channels and headwalls); kind 3 hands the
    // element, already taken out of the network, to the history; kind 5 keeps the zoom factor
    // applied, the scroll position before the zoom and the zoom point.
    void RecordStep(cadshape* element, int kind, double zoom = 1.0, int scrollX = 0, int scrollY = 0,
                    int altScrollX = 0, int altScrollY = 0);
    // A data-change step whose copy of the element's data was made before the edit began
    // (SaveElementData), for edits whose dialogs change the element before they know whether the
    // edit will be kept. A null copy records the step without one.
    void RecordDataChange(cadshape* element, std::unique_ptr<cadshape> dataBeforeChange);
    // A copy of the element's data made by its kind's copy operation; null for the kinds without
    // one (circular channels, headwalls).
    static std::unique_ptr<cadshape> SaveElementData(const cadshape* element);

    // Applies the step at the current index and moves back one step; returns the index before the
    // move. Nothing happens when CanUndo is false.
    int Undo();
    // Moves forward one step and applies that step. Nothing happens at index 0.
    void Redo();
    // True when the current index is below 49 and its slot holds a step.
    bool CanUndo() const;
    // Discards the slots n to 49 and lowers the current index to n when it was higher. While a step
    // is being applied nothing is discarded (a zoom applied by the history asks for a discard).
    void DiscardFrom(int n);
    void Clear() { DiscardFrom(0); }

    // The newest step, a move, moved the node's links and sub-catchment with it: applying it moves
    // them along again instead of re-attaching the links by distance.
    void MarkMoveWithAttachments();
    // The element is about to be destroyed by its owner (an area deletion): every step of it is
    // removed and no element the history keeps refers to it any longer.
    void ForgetElement(cadshape* element);

    // ----- Fields, in declared order (slot 0 is the newest step).
    int m_Kind[kStepCount];
    cadshape* m_Element[kStepCount];
    int m_InNetwork[kStepCount];     // 1 while the element belongs to the network, 0 while the history owns it
    shapelist* m_ShapeList;
    CPluvixView* m_View;
    cadshape* m_SavedCopy[kStepCount]; // copy of the element's data (kinds 1 and 4), owned
    int m_Current;
    double m_Zoom[kStepCount];       // zoom factor of a kind-5 step (1.0 in an empty slot)
    int m_ScrollX[kStepCount];
    int m_ScrollY[kStepCount];
    int m_AltScrollX[kStepCount];
    int m_AltScrollY[kStepCount];
    int m_MovedAttachments[kStepCount]; // kind 4: the node's links and sub-catchment moved with it

private:
    // The common part of Undo and Redo: applies the step at the current index.
    void ApplyStep();
    // Exchanges the element's data with the slot's saved copy.
    void ExchangeData(int t);
    void RecordStepWithCopy(cadshape* element, int kind, std::unique_ptr<cadshape> copy, double zoom, int scrollX,
                            int scrollY, int altScrollX, int altScrollY);
    // Empties the slot; deletes its saved copy and, when nothing else keeps it, its element while it
    // is outside the network.
    void ReleaseSlot(int i);
    void ClearSlot(int i);
    // True when a slot other than `except` holds the element.
    bool IsHeld(const cadshape* element, int except) const;
    bool IsInNetwork(const cadshape* element) const;
    // Deletes an element that is outside the network, after every element the history keeps or the
    // network holds has let go of it.
    void DestroyElement(cadshape* element);
    // Every element the history keeps outside the network and every saved copy forgets the element.
    void ForgetReferences(const cadshape* element);

    bool m_Applying = false;
};
