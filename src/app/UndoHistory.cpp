#include "app/UndoHistory.h"

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "model/Cadshape.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"

#include <algorithm>
#include <utility>

namespace {

// While the history applies a step, requests to discard it are not followed: the zoom that a zoom
// step applies asks the view to discard the history it is being applied from.
class ApplyingScope {
public:
    explicit ApplyingScope(bool& flag) : m_Flag(flag), m_Before(flag) { m_Flag = true; }
    ~ApplyingScope() { m_Flag = m_Before; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    bool& m_Flag;
    bool m_Before;
};

} // namespace

CUndoHistory::CUndoHistory(shapelist* shapes, CPluvixView* view) : m_ShapeList(shapes), m_View(view), m_Current(0)
{
    for (int i = 0; i < kStepCount; ++i) ClearSlot(i);
}

CUndoHistory::~CUndoHistory()
{
    m_Applying = false;
    Clear();
}

void CUndoHistory::ClearSlot(int i)
{
    m_Kind[i] = kEmpty;
    m_Element[i] = nullptr;
    m_InNetwork[i] = 0;
    m_SavedCopy[i] = nullptr;
    m_Zoom[i] = 1.0;
    m_ScrollX[i] = m_ScrollY[i] = m_AltScrollX[i] = m_AltScrollY[i] = 0;
    m_MovedAttachments[i] = 0;
}

// ---------------------------------------------------------------------------------------------
// Recording

namespace {

// An element of the kind for the history's own copies of element data. It takes no element id and no
// name from the project's counters, so that recording and applying steps leave the project as it was.
std::unique_ptr<cadshape> CreateScratchElement(int kind)
{
    const int nextId = g_NextElementId;
    const auto counters = NameCounters();
    std::unique_ptr<cadshape> element = CreateElementOfKind(kind);
    g_NextElementId = nextId;
    const auto addresses = NameCounterAddresses();
    for (std::size_t i = 0; i < addresses.size(); ++i) *addresses[i] = counters[i];
    return element;
}

} // namespace

std::unique_ptr<cadshape> CUndoHistory::SaveElementData(const cadshape* element)
{
    if (!element || element->m_Kind == kKindCircularChannel || element->m_Kind == kKindHeadwall) return nullptr;
    std::unique_ptr<cadshape> copy = CreateScratchElement(element->m_Kind);
    if (!copy || !CopyElementData(*copy, *element)) return nullptr;
    return copy;
}

void CUndoHistory::RecordStep(cadshape* element, int kind, double zoom, int scrollX, int scrollY, int altScrollX,
                              int altScrollY)
{
    std::unique_ptr<cadshape> copy;
    if (kind == kEditData || kind == kMove) copy = SaveElementData(element);
    RecordStepWithCopy(element, kind, std::move(copy), zoom, scrollX, scrollY, altScrollX, altScrollY);
}

void CUndoHistory::RecordDataChange(cadshape* element, std::unique_ptr<cadshape> dataBeforeChange)
{
    if (dataBeforeChange && (!element || dataBeforeChange->m_Kind != element->m_Kind)) dataBeforeChange.reset();
    RecordStepWithCopy(element, kEditData, std::move(dataBeforeChange), 1.0, 0, 0, 0, 0);
}

void CUndoHistory::RecordStepWithCopy(cadshape* element, int kind, std::unique_ptr<cadshape> copy, double zoom,
                                      int scrollX, int scrollY, int altScrollX, int altScrollY)
{
    if (kind < kEditData || kind > kZoom) return;
    if (kind != kZoom && !element) return;
    if (m_Applying) return;

    // 1. The steps undone become unreachable.
    m_Current = 0;
    // 2. Slot 49 falls off.
    ReleaseSlot(kStepCount - 1);
    // 3. The other slots move one place older.
    for (int i = kStepCount - 1; i > 0; --i) {
        m_Kind[i] = m_Kind[i - 1];
        m_Element[i] = m_Element[i - 1];
        m_InNetwork[i] = m_InNetwork[i - 1];
        m_SavedCopy[i] = m_SavedCopy[i - 1];
        m_Zoom[i] = m_Zoom[i - 1];
        m_ScrollX[i] = m_ScrollX[i - 1];
        m_ScrollY[i] = m_ScrollY[i - 1];
        m_AltScrollX[i] = m_AltScrollX[i - 1];
        m_AltScrollY[i] = m_AltScrollY[i - 1];
        m_MovedAttachments[i] = m_MovedAttachments[i - 1];
    }
    // 4. The new step.
    ClearSlot(0);
    m_Kind[0] = kind;
    switch (kind) {
    case kEditData:
    case kMove:
        m_Element[0] = element;
        m_SavedCopy[0] = copy.release();
        m_InNetwork[0] = 1;
        break;
    case kDraw:
        m_Element[0] = element;
        m_InNetwork[0] = 1;
        break;
    case kDelete:
        m_Element[0] = element;
        m_InNetwork[0] = 0;
        break;
    case kZoom:
        m_Zoom[0] = zoom;
        m_ScrollX[0] = scrollX;
        m_ScrollY[0] = scrollY;
        m_AltScrollX[0] = altScrollX;
        m_AltScrollY[0] = altScrollY;
        break;
    default:
        break;
    }
    // 5. Only the run of steps of the new step's kind survives.
    for (int i = 1; i < kStepCount && m_Kind[i] != kEmpty; ++i) {
        if (m_Kind[i] != kind) {
            DiscardFrom(i);
            break;
        }
    }
}

void CUndoHistory::MarkMoveWithAttachments()
{
    if (m_Kind[0] == kMove) m_MovedAttachments[0] = 1;
}

// ---------------------------------------------------------------------------------------------
// Discarding

void CUndoHistory::DiscardFrom(int n)
{
    if (m_Applying) return;
    n = std::max(n, 0);
    for (int i = n; i < kStepCount; ++i) ReleaseSlot(i);
    if (m_Current > n) m_Current = n;
}

void CUndoHistory::ReleaseSlot(int i)
{
    if (i < 0 || i >= kStepCount) return;
    cadshape* element = m_Element[i];
    const bool inNetwork = m_InNetwork[i] != 0;
    delete m_SavedCopy[i];
    ClearSlot(i);
    // The element is the history's only while it is outside the network, and only once: another slot
    // may hold the same element, and an element back in the network is the network's.
    if (element && !inNetwork && !IsHeld(element, -1) && !IsInNetwork(element)) DestroyElement(element);
}

bool CUndoHistory::IsHeld(const cadshape* element, int except) const
{
    for (int i = 0; i < kStepCount; ++i)
        if (i != except && m_Element[i] == element) return true;
    return false;
}

bool CUndoHistory::IsInNetwork(const cadshape* element) const
{
    if (!m_ShapeList) return false;
    for (const cadshape* e = m_ShapeList->GetHead(); e; e = e->m_Next)
        if (e == element) return true;
    return false;
}

void CUndoHistory::ForgetReferences(const cadshape* element)
{
    for (int i = 0; i < kStepCount; ++i) {
        // Elements in the network belong to it (and may already be gone when the network was
        // emptied): only what the history itself keeps is looked at.
        if (m_Element[i] && !m_InNetwork[i]) ForgetReferencesTo(*m_Element[i], element);
        if (m_SavedCopy[i]) ForgetReferencesTo(*m_SavedCopy[i], element);
    }
}

void CUndoHistory::DestroyElement(cadshape* element)
{
    ForgetReferences(element);
    // The network let go of it when it left; what it may have gained since (a link that came back
    // with it as an end) lets go now. By pointer only: another node may carry the same name.
    if (m_ShapeList)
        for (cadshape* e = m_ShapeList->GetHead(); e; e = e->m_Next)
            if (ForgetReferencesTo(*e, element) && !e->m_IsNode) e->m_DataComplete = 0;
    DropFromProgramLists(element);
    if (CPlanViewAccess* access = PlanViewAccess()) access->ForgetElement(m_View, element);
    delete element;
}

void CUndoHistory::ForgetElement(cadshape* element)
{
    if (!element) return;
    // The element's own steps go; the steps after them move up, and the index of the next undo
    // follows the step it pointed at.
    int kept = 0;
    int current = m_Current;
    for (int i = 0; i < kStepCount; ++i) {
        if (m_Element[i] == element) {
            delete m_SavedCopy[i];
            ClearSlot(i);
            if (i < m_Current) --current;
            continue;
        }
        if (kept != i) {
            m_Kind[kept] = m_Kind[i];
            m_Element[kept] = m_Element[i];
            m_InNetwork[kept] = m_InNetwork[i];
            m_SavedCopy[kept] = m_SavedCopy[i];
            m_Zoom[kept] = m_Zoom[i];
            m_ScrollX[kept] = m_ScrollX[i];
            m_ScrollY[kept] = m_ScrollY[i];
            m_AltScrollX[kept] = m_AltScrollX[i];
            m_AltScrollY[kept] = m_AltScrollY[i];
            m_MovedAttachments[kept] = m_MovedAttachments[i];
            ClearSlot(i);
        }
        ++kept;
    }
    m_Current = std::max(current, 0);
    ForgetReferences(element);
}

// ---------------------------------------------------------------------------------------------
// Undo and Redo

bool CUndoHistory::CanUndo() const
{
    return m_Current >= 0 && m_Current < kStepCount - 1 && m_Kind[m_Current] != kEmpty;
}

int CUndoHistory::Undo()
{
    const int before = m_Current;
    if (!CanUndo()) return before;
    ApplyStep();
    if (m_Kind[m_Current] == kEditData) {
        for (int i = 1; i < kStepCount; ++i) {
            if (m_Kind[i] != kEditData) {
                DiscardFrom(i);
                break;
            }
        }
    }
    if (m_Current <= kStepCount - 2) ++m_Current;
    return before;
}

void CUndoHistory::Redo()
{
    if (m_Current <= 0) return;
    --m_Current;
    ApplyStep();
}

void CUndoHistory::ExchangeData(int t)
{
    cadshape* element = m_Element[t];
    cadshape* saved = m_SavedCopy[t];
    if (!element || !saved) return;
    std::unique_ptr<cadshape> temporary = CreateScratchElement(element->m_Kind);
    if (!temporary || !CopyElementData(*temporary, *saved)) return;
    CopyElementData(*saved, *element);
    CopyElementData(*element, *temporary);
}

void CUndoHistory::ApplyStep()
{
    const int t = m_Current;
    if (t < 0 || t >= kStepCount || m_Kind[t] == kEmpty) return;
    ApplyingScope applying(m_Applying);
    CPlanViewAccess* access = PlanViewAccess();
    cadshape* element = m_Element[t];
    bool followedByAttachments = false;

    switch (m_Kind[t]) {
    case kEditData:
    case kMove: {
        if (!element) break;
        const double x = element->m_X, y = element->m_Y;
        ExchangeData(t);
        auto* node = element->m_IsNode ? dynamic_cast<Node*>(element) : nullptr;
        if (m_Kind[t] == kMove && m_MovedAttachments[t] && node) {
            MoveNodeAttachments(*node, element->m_X - x, element->m_Y - y);
            followedByAttachments = true;
        }
        m_InNetwork[t] = 1;
        break;
    }
    case kDraw:
        // Undo of an addition, or redo of a deletion.
        if (!element) break;
        if (m_ShapeList) {
            m_ShapeList->RemoveShape(element);
            m_ShapeList->DisconnectElement(element);
        }
        element->m_Selected = 0;
        if (access) access->ForgetElement(m_View, element);
        for (int i = 0; i < kStepCount; ++i) {
            if (m_Element[i] != element) continue;
            m_InNetwork[i] = 0;
            m_Kind[i] = kDelete;
        }
        break;
    case kDelete:
        // Undo of a deletion, or redo of an addition.
        if (!element) break;
        if (m_ShapeList && !IsInNetwork(element)) m_ShapeList->AddShape(element);
        for (int i = 0; i < kStepCount; ++i) {
            if (m_Element[i] != element) continue;
            m_InNetwork[i] = 1;
            m_Kind[i] = kDraw;
        }
        break;
    case kZoom: {
        double factor = m_Zoom[t] != 0.0 ? 1.0 / m_Zoom[t] : 1.0;
        if (m_ShapeList) m_ShapeList->ZoomBy(m_View, access ? access->GetDocument(m_View) : nullptr, factor, 1);
        if (access) access->ScrollPlanTo(m_View, CPoint(std::max(0, m_ScrollX[t]), std::max(0, m_ScrollY[t])));
        std::swap(m_ScrollX[t], m_AltScrollX[t]);
        std::swap(m_ScrollY[t], m_AltScrollY[t]);
        m_Zoom[t] = factor;
        break;
    }
    default:
        break;
    }

    if (element) {
        const bool inNetwork = IsInNetwork(element);
        if (inNetwork && m_ShapeList) {
            if (!element->m_IsLink) {
                // A node or sub-catchment takes the links and catchments near it again; a node
                // moved with its attachments keeps them as they came.
                if (!followedByAttachments) {
                    std::unique_ptr<CDC> dc = access ? access->CreateViewDC(m_View) : nullptr;
                    m_ShapeList->ReattachLinksToNode(m_View, dc.get(), element);
                } else {
                    m_ShapeList->BuildTopology(0);
                }
            } else {
                // A link keeps the end nodes its step gave it; the nodes' lists follow.
                m_ShapeList->BuildTopology(0);
            }
        }
        element->m_Selected = 0;
        if (access) access->ForgetElement(m_View, element);
        if (g_ResultsAvailable && access) access->DiscardResults(m_View);
    }
    if (access) access->RedrawPlan(m_View);
}
