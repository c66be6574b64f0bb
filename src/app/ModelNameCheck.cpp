/*
 * Screens a proposed model name, first for emptiness and then against the global model list,
 * stopping at the first failure so the user gets one message.
 */
#include "app/ModelNameCheck.h"

#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/DialogControl.h"
#include "platform/Services.h"

bool CheckModelName(const std::string& name, CDialogControl* control)
{
    // Blanks are not trimmed: " " passes this test and goes on to the comparison.
    if (name.empty()) {
        AfxMessageBox("Please enter a name for this model");
        if (control) control->SetFocus();
        return false;
    }
    for (const CLossModel* model : g_HydrologicalModels) {
        // Null entries in the list are skipped.
        if (model && model->m_Name == name) {
            if (control) control->SetFocus();
            AfxMessageBox("A model with this name already exists.  Please enter a different name.");
            return false;
        }
    }
    return true;
}
