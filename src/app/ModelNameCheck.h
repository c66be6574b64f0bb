#pragma once
// The check of a hydrological model's name in the model editors.

#include <string>

class CDialogControl;

// False, after telling the user, when the name is empty ("Please enter a name for this model") or
// equals, exactly and case-sensitively, the name of a model in g_HydrologicalModels ("A model with
// this name already exists.  Please enter a different name."); the focus moves to the control (when
// one is given). Callers skip the check when the name is unchanged, so a model is never compared
// with itself.
bool CheckModelName(const std::string& name, CDialogControl* control);
