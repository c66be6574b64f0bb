/*
 * Serves element dialogs in two ways: it records an undo step for an element, and it restores the
 * global element id counter when a scope ends.
 */
#include "conveyance/EditingSteps.h"

#include "app/UndoHistory.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"

void RecordDataChangeStep(CPluvixView* view, cadshape& element)
{
    CPlanViewAccess* access = PlanViewAccess();
    CUndoHistory* history = access && view ? access->GetUndoHistory(view) : nullptr;
    if (history) history->RecordStep(&element, CUndoHistory::kEditData);
}

CTemporaryElementIds::CTemporaryElementIds() : m_SavedNextId(g_NextElementId) {}

CTemporaryElementIds::~CTemporaryElementIds() { g_NextElementId = m_SavedNextId; }
