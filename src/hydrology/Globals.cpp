#include "hydrology/Globals.h"

#include "hydrology/LossModel.h"

CSafePtrList<CLossModel> g_HydrologicalModels;
CLossModel* g_DefaultHydrologicalModel;
int g_DefaultModelIndex;
int g_LegacyRationalModelFile;
int g_RunoffRoutingLayout;
int g_CatchmentNameCounter = 1;
int g_ReopenCatchmentDialog;
int g_RoofedAreasUsed;

namespace {

// Deletes the models still held at exit (the document normally deletes them first); defined after
// the list, so it runs before the list itself goes.
struct HydrologicalModelsRelease {
    HydrologicalModelsRelease() = default;
    HydrologicalModelsRelease(const HydrologicalModelsRelease&) = delete;
    HydrologicalModelsRelease& operator=(const HydrologicalModelsRelease&) = delete;
    ~HydrologicalModelsRelease()
    {
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = nullptr;
    }
} s_HydrologicalModelsRelease;

} // namespace
