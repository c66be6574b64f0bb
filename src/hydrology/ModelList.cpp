/*
 * Looks up, adds and removes models in the global list, and keeps the default model and the
 * sub-catchments' model pointers in step with it. Sub-catchments point straight at listed models,
 * so removing a model or changing the default involves a walk over the drawing's shapes.
 */
#include "hydrology/ModelList.h"

#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"

// The comparison is exact, including case, and the first match in list order wins.
CLossModel* FindHydrologicalModel(const std::string& name)
{
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (model && model->m_Name == name) return model;
    }
    return nullptr;
}

// Compares addresses only and never reads through the pointer, so a pointer whose model is already
// gone can still be tested.
int HydrologicalModelIndex(const CLossModel* model)
{
    int index = 0;
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        if (g_HydrologicalModels.GetNext(pos) == model) return index;
        ++index;
    }
    return -1;
}

bool IsHydrologicalModel(const CLossModel* model) { return model && HydrologicalModelIndex(model) >= 0; }

bool IsRationalMethodModel(const CLossModel* model) { return model && model->m_Type == 4; }

void AddHydrologicalModel(CLossModel* model)
{
    if (!model) return;
    // Only the first model added to an empty list becomes the default; later ones leave it alone.
    if (g_HydrologicalModels.IsEmpty()) {
        g_DefaultHydrologicalModel = model;
        g_DefaultModelIndex = 0;
    }
    g_HydrologicalModels.AddTail(model);
}

bool DeleteDefaultHydrologicalModel()
{
    // The last model is never removed, so GetHead below always has a model to return.
    if (g_HydrologicalModels.GetCount() <= 1 || !g_DefaultHydrologicalModel) return false;
    CLossModel* removed = FindHydrologicalModel(g_DefaultHydrologicalModel->m_Name);
    if (!removed) return false;
    POSITION pos = g_HydrologicalModels.Find(removed);
    g_HydrologicalModels.RemoveAt(pos);
    g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    g_DefaultModelIndex = 0;
    // No sub-catchment may keep the removed model: those that used it take the new default.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind != kKindCatchment) continue;
        auto* catchment = static_cast<CCatchment*>(e);
        // Must happen before the delete below, or these sub-catchments would point at freed
        // memory.
        if (catchment->m_Model == removed) catchment->m_Model = g_DefaultHydrologicalModel;
    }
    delete removed;
    return true;
}

void ApplyDefaultModelToCatchments(bool oldDefaultWasRational)
{
    // The caller passes the old state because the default has already changed by now.
    const bool crossed = oldDefaultWasRational != IsRationalMethodModel(g_DefaultHydrologicalModel);
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (e->m_Kind == kKindCatchment) {
            auto* catchment = static_cast<CCatchment*>(e);
            // A switch to or from type 4 drops each sub-catchment's own choice; a change from type
            // 1 to type 2 keeps it, provided that its model is still listed.
            if (crossed) catchment->m_OwnModel = 0;
            if (!catchment->m_OwnModel || !IsHydrologicalModel(catchment->m_Model))
                catchment->m_Model = g_DefaultHydrologicalModel;
            catchment->ValidateData();
        } else if (e->m_Kind == kKindOverflowRoute) {
            e->ValidateData();
        }
    }
}
