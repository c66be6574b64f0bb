#include "hydrology/Globals.h"

CSafePtrList<CLossModel> g_HydrologicalModels;
CLossModel* g_DefaultHydrologicalModel;
int g_DefaultModelIndex;
int g_LegacyRationalModelFile;
int g_RunoffRoutingLayout;
