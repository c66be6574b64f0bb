#pragma once
// Operations on the project's list of hydrological models (g_HydrologicalModels) and its default
// model that the Project menu's dialogs share.

#include <string>

class CLossModel;

// The first model of the list with exactly that name, or null.
CLossModel* FindHydrologicalModel(const std::string& name);
// The model's position in the list, or -1.
int HydrologicalModelIndex(const CLossModel* model);
// True when the model is one of the list.
bool IsHydrologicalModel(const CLossModel* model);
// The model is a Rational Method model (type code 4).
bool IsRationalMethodModel(const CLossModel* model);

// Appends a new model, which the list owns from then on. Added to an empty list, it becomes the
// default model at index 0.
void AddHydrologicalModel(CLossModel* model);
// Removes the first model named like the default model and destroys it; the list's first model
// becomes the default. Sub-catchments that used the removed model take the new default, so none
// keeps a reference to it. Does nothing (false) while the list holds one model or fewer.
bool DeleteDefaultHydrologicalModel();

// After the default model changed: when the old (Rational Method or not) and the new default lie on different sides of the
// Rational Method every sub-catchment drops its own model choice; every sub-catchment without its
// own choice (or whose model is no longer in the list) takes the default; sub-catchments and
// overflow routes re-validate their data.
void ApplyDefaultModelToCatchments(bool oldDefaultWasRational);
