#pragma once
// Project-wide state of the hydrology subsystem: the hydrological models of the open project.

#include "platform/SafePtrList.h"

class CLossModel;

extern CSafePtrList<CLossModel> g_HydrologicalModels; // owned by the document
extern CLossModel* g_DefaultHydrologicalModel;        // one of the list, or null
extern int g_DefaultModelIndex;                       // its position in the list, -1 for none
extern int g_LegacyRationalModelFile;                 // an older project file held a model of type 0
extern int g_RunoffRoutingLayout;                     // layout of the runoff-routing models, -1 none
extern int g_CatchmentNameCounter;                    // number of the next drawn sub-catchment's name
extern int g_ReopenCatchmentDialog;                   // a sub-catchment dialog closed to open another one
extern int g_RoofedAreasUsed;                         // a sub-catchment has roofed areas (AS 3500 procedure)
