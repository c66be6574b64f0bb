// Project / Options: the project-wide options edited in "Project Options" (CProjOptionsDlg) and
// applied to the project when something changed.

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/ProjectOptionsData.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"
#include "structures/Pit.h"


// Loads the dialog's data from the globals without changing any of them. Several fields are scaled
// or inverted on the way, and StoreProjectOptionsOnOk and OnProjectOptions must apply the exact
// reverse.
void FillProjectOptions(CProjOptionsData& data)
{
    data.m_UserTimeStepSet = g_UserTimeStepSet;
    data.m_TimeStepText.clear();
    // A step of 99 or more that the user did not set leaves the text empty. That covers the 999
    // which StoreProjectOptionsOnOk stores for an empty entry, so the placeholder is not shown as
    // if it were a real step.
    if (g_UserTimeStepSet || g_TimeStep < 99.0f) data.m_TimeStepText = Format("%.3f", static_cast<double>(g_TimeStep));
    data.m_SagBlockingFactor = g_DefaultSagBlockingFactor;
    data.m_OnGradeBlockingFactor = g_DefaultOnGradeBlockingFactor;
    data.m_ClimateChangeFactor = g_ClimateChangeFactor;
    // Shown at 1000 times the stored value, so 0.15 becomes 150. StoreProjectOptionsOnOk divides
    // again.
    data.m_MinPitFreeboard = g_MinPitFreeboard * 1000.0f;
    data.m_MinFallAcrossPits = g_MinFallAcrossPits;
    data.m_MinServiceClearance = g_MinServiceClearance * 1000.0f;
    data.m_AllowSmallerPipes = g_AllowSmallerPipes;
    // The index runs opposite to the flag: storage by area is choice 0, anything else choice 1.
    // The ensemble result index below is inverted in the same way.
    data.m_BasinStorageIndex = g_BasinStorageByArea ? 0 : 1;
    data.m_ChainageDownstream = g_ChainageDownstream;
    data.m_FrictionFormula = g_FrictionFormula;
    data.m_EnsembleMode = g_EnsembleMode;
    data.m_StormSelectionMode = g_StormSelectionMode;
    data.m_EnsembleResultIndex = g_EnsembleResultKind ? 0 : 1;
    data.m_UseCompleteStorms = g_UseCompleteStorms;
    data.m_MaxSolutionPointSpacing = g_MaxSolutionPointSpacing;
    data.m_UseMultiCore = g_UseMultiCore;
    data.m_HiddenOption1 = g_HiddenOption1;
    data.m_HiddenOption2 = g_HiddenOption2;
    data.m_RunDuration = g_RunDuration;
    data.m_HiddenFactor = g_HiddenFactor;
    // Reduced to 0 or 1, and OnProjectOptions reduces the global likewise before comparing, so a
    // stored value such as 2 does not count as a change.
    data.m_HiddenOption3 = g_HiddenOption3 ? 1 : 0;
    data.m_HiddenOption4 = g_HiddenOption4;
    data.m_ResultsAtStorageStepOnly = g_ResultsAtStorageStepOnly;
    data.m_ChannelFrictionMode = g_ChannelFrictionMode;
    data.m_CrossSectionFrictionMode = g_CrossSectionFrictionMode;
    data.m_OnGradeBlockageMode = g_OnGradeBlockageMode;
    data.m_HasCompleteBasin = g_ShapeList && g_ShapeList->HasCompleteBasin() ? 1 : 0;
    data.m_ResultsExist = g_ResultsAvailable;
    // Starts at 0, so a nonzero value after OK comes from the dialog and is enough on its own to
    // apply the options.
    data.m_Changed = 0;
}

namespace {

// What the dialog's OK stores straight into the options, changed or not.
void StoreProjectOptionsOnOk(const CProjOptionsData& data)
{
    // These assignments happen on each OK, but they do not mark the project as modified. That
    // depends on the comparisons in OnProjectOptions.
    g_HiddenOption1 = data.m_HiddenOption1;
    g_HiddenOption2 = data.m_HiddenOption2;
    g_RunDuration = data.m_RunDuration;
    // The time step changes only when its setting or its value was changed: a project whose step the
    // program sets keeps the value it has, and a step shown and left as it was is not stored again.
    const bool sameSetting = data.m_UserTimeStepSet == g_UserTimeStepSet;
    // The comparison above needs the old setting, so the global may be overwritten only now.
    g_UserTimeStepSet = data.m_UserTimeStepSet;
    if (data.m_TimeStepText.empty()) {
        // An empty entry stores 999, except when the setting was off and stays off; then the
        // current step is kept.
        if (!sameSetting || data.m_UserTimeStepSet) g_TimeStep = 999.0f;
    } else {
        const float typed = static_cast<float>(TextToDouble(data.m_TimeStepText));
        // The shown text is rounded, so comparing the entry with the stored step would report a
        // change nobody made. With a step of 0.12345 the dialog shows 0.123; left alone, it
        // matches the "%.3f" form and 0.12345 is kept. The "%2g" form accepts the step written
        // with up to six significant digits.
        const bool asShown = typed == static_cast<float>(TextToDouble(Format("%2g", static_cast<double>(g_TimeStep)))) ||
                             typed == static_cast<float>(TextToDouble(Format("%.3f", static_cast<double>(g_TimeStep))));
        // Turning the setting on or off stores the entry even if the number is the one shown.
        if (!sameSetting || !asShown) StoreTimeStep(typed, 0);
    }
    g_AllowSmallerPipes = data.m_AllowSmallerPipes;
    g_MinPitFreeboard = data.m_MinPitFreeboard / 1000.0f;
    g_MinServiceClearance = data.m_MinServiceClearance / 1000.0f;
    g_HiddenFactor = data.m_HiddenFactor;
}

} // namespace

// Runs the dialog, applies its result and returns the view update flags for the caller to act on.
// The menu flag and g_BasicModelAvailable are worked out after Cancel as well, since both follow
// the models and elements, not the dialog's answer.
unsigned CVessaDoc::OnProjectOptions()
{
    CProjOptionsData data;
    FillProjectOptions(data);
    // Remembered because the dialog can change the default model. Afterwards a default of type 4
    // asks for a new menu only if it is a different object, while other types ask for it each
    // time.
    const CLossModel* oldDefault = g_DefaultHydrologicalModel;
    unsigned update = 0;
    if (DialogService().RunDialog("CProjOptionsDlg", data) == IDOK) {
        // Must come before the next call, which overwrites g_UserTimeStepSet and would make the
        // two sides equal.
        const bool stepSettingChanged = data.m_UserTimeStepSet != g_UserTimeStepSet;
        StoreProjectOptionsOnOk(data);
        const bool chainageChanged = data.m_ChainageDownstream != g_ChainageDownstream;
        // Compares the data with globals that are still old, so it has to stay ahead of the
        // assignments below. Fields not compared here, such as the ensemble mode and the basin
        // storage index, are applied only when m_Changed is set or a compared field differs.
        const bool changed =
            data.m_Changed || stepSettingChanged || data.m_FrictionFormula != g_FrictionFormula || data.m_MinFallAcrossPits != g_MinFallAcrossPits ||
            data.m_ClimateChangeFactor != g_ClimateChangeFactor || data.m_UseMultiCore != g_UseMultiCore ||
            data.m_ResultsAtStorageStepOnly != g_ResultsAtStorageStepOnly || data.m_HiddenOption3 != (g_HiddenOption3 ? 1 : 0) ||
            data.m_ChannelFrictionMode != g_ChannelFrictionMode || data.m_CrossSectionFrictionMode != g_CrossSectionFrictionMode ||
            !NamesEqualIgnoringCase(data.m_MaxSolutionPointSpacing, g_MaxSolutionPointSpacing) || chainageChanged ||
            data.m_SagBlockingFactor != g_DefaultSagBlockingFactor ||
            data.m_OnGradeBlockingFactor != g_DefaultOnGradeBlockingFactor;
        // The warning only informs: the new chainage direction is stored whatever the user does.
        // An empty project has no survey data to correct, so it gets no message.
        if (chainageChanged && g_ShapeList && g_ShapeList->CountElements() > 0)
            AfxMessageBox("Warning: If surface levels have been specified for pipes between pits, the Chainages will now be "
                          "wrong.  Please correct them now by editing the pipe data and changing the Survey Data.");
        if (changed) {
            SetModifiedFlag(true);
            g_FrictionFormula = data.m_FrictionFormula;
            g_MinFallAcrossPits = data.m_MinFallAcrossPits;
            g_ClimateChangeFactor = data.m_ClimateChangeFactor;
            g_UseMultiCore = data.m_UseMultiCore;
            g_ResultsAtStorageStepOnly = data.m_ResultsAtStorageStepOnly;
            g_HiddenOption3 = data.m_HiddenOption3;
            g_HiddenOption4 = data.m_HiddenOption4;
            g_ChannelFrictionMode = data.m_ChannelFrictionMode;
            g_CrossSectionFrictionMode = data.m_CrossSectionFrictionMode;
            g_OnGradeBlockageMode = data.m_OnGradeBlockageMode;
            g_MaxSolutionPointSpacing = data.m_MaxSolutionPointSpacing;
            g_ChainageDownstream = data.m_ChainageDownstream;
            g_DefaultSagBlockingFactor = data.m_SagBlockingFactor;
            g_DefaultOnGradeBlockingFactor = data.m_OnGradeBlockingFactor;
            // Reverses the index from FillProjectOptions: choice 0 stores 1, choice 1 stores 0.
            // The next line does the same for the ensemble result.
            g_BasinStorageByArea = data.m_BasinStorageIndex == 0 ? 1 : 0;
            g_EnsembleResultKind = data.m_EnsembleResultIndex == 0 ? 1 : 0;
            g_UseCompleteStorms = data.m_UseCompleteStorms;
            // The list in use follows the flag just stored, so the order of these two lines
            // matters.
            g_EnsembleStormList = g_UseCompleteStorms ? &g_CompleteStormList : &g_BurstStormList;
            g_EnsembleMode = data.m_EnsembleMode;
            g_Arr87Procedures = g_EnsembleMode == 0 ? 1 : 0;
            g_StormSelectionMode = data.m_StormSelectionMode;
            // Pits that use the default blocking hold their own copy of the factor, so a new
            // default has to be written into each. The globals are already updated at this point.
            // Pits with their own factor are left alone.
            for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
                if (e->m_Kind != kKindPit) continue;
                auto* pit = dynamic_cast<CPit*>(e);
                if (!pit || !pit->m_UsesDefaultBlocking) continue;
                // Sag and on-grade pits take their respective defaults; any other pit kind gets 0.
                if (pit->m_PitKind == CPit::kSag)
                    pit->m_BlockingFactor = g_DefaultSagBlockingFactor;
                else if (pit->m_PitKind == CPit::kOnGrade)
                    pit->m_BlockingFactor = g_DefaultOnGradeBlockingFactor;
                else
                    pit->m_BlockingFactor = 0.0f;
            }
            // A second pass, so that each element is validated against the complete set of new
            // options and pit factors.
            for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) e->ValidateData();
            update |= kViewUpdateCompleteFlags | kViewClearResults | kViewRepaint;
        }
    }
    // The menu bar of the default model: the standard or ensemble menu, or the Rational Method's
    // menu once the dialog made the Rational Method the default.
    if (g_DefaultHydrologicalModel && (g_DefaultHydrologicalModel->m_Type != 4 || g_DefaultHydrologicalModel != oldDefault))
        update |= kViewChooseMenu;
    bool bridge = false;
    // The search ends at the first bridge, as one is enough.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e && !bridge; e = e->m_Next)
        bridge = e->m_Kind == kKindBridge;
    // The conditional applies to the whole "or": either a Rational Method model or a bridge gives
    // 1.
    g_BasicModelAvailable = HasRationalMethodModel() || bridge ? 1 : 0;
    return update;
}
