#include "rainfall/RainfallCommands.h"

#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/RationalRainfallData.h"
#include "platform/Services.h"
#include "rainfall/Globals.h"
#include "rainfall/RainfallEditSnapshot.h"
#include "rainfall/RationalDepths.h"
#include "rainfall/StormDialogData.h"
#include "rainfall/StormSelection.h"

#include <algorithm>
#include <cmath>

namespace {

bool DefaultIsRational() { return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4; }

int ChoiceOfAri(const RationalAepChoice* choices, int count, float ari)
{
    for (int i = 0; i < count; ++i)
        if (std::fabs(choices[i].ari - ari) < 0.001) return i;
    return -1;
}

RainfallCommandResult RunRationalAepDialog()
{
    CSelectMajorMinorRatData data;
    data.m_MinorChoice = RationalMinorChoiceOfAri(g_DefaultHydrologicalModel->m_MinorAri);
    data.m_MajorChoice = RationalMajorChoiceOfAri(g_DefaultHydrologicalModel->m_MajorAri);
    data.m_MinorTable = g_MinorIfdTable;
    data.m_MajorTable = g_MajorIfdTable;
    const std::string location = g_RationalIfdDepthsTable;
    if (DialogService().RunDialog("CSelectMajorMinorRat2016Dlg", data) != IDOK) {
        // An import inside the dialog may have replaced the location text.
        g_RationalIfdDepthsTable = location;
        return {};
    }
    g_Arr87Procedures = data.m_IfdSource;
    if (data.m_IfdSource == 0 && data.m_MinorChoice >= 0 && data.m_MajorChoice >= 0) {
        g_MinorIfdTable = data.m_MinorTable;
        g_MajorIfdTable = data.m_MajorTable;
        g_DefaultHydrologicalModel->m_MinorAri = static_cast<float>(kRationalMinorAeps[data.m_MinorChoice].ari);
        g_DefaultHydrologicalModel->m_MajorAri = static_cast<float>(kRationalMajorAeps[data.m_MajorChoice].ari);
    }
    return {true, false};
}

// "Rainfall Data for Rational Method" under the 1987 IFD data: the default model's design rainfall;
// "Use current BOM IFDs" switches the project to the current IFD data and its dialog.
RainfallCommandResult RunRationalRainfallDialog()
{
    CRatRainfallData data;
    FillRationalRainfall(data, *g_DefaultHydrologicalModel);
    if (DialogService().RunDialog("CRatRainfallDlg", data) != IDOK || !data.m_Changed) return {};
    if (data.m_IfdChoice == 0) {
        g_Arr87Procedures = 0;
        RainfallCommandResult result = RunRationalAepDialog();
        result.modified = true;
        return result;
    }
    StoreRationalRainfall(data, *g_DefaultHydrologicalModel);
    // Every Rational Method model uses the same 1987 design rainfall.
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) {
        CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (model && model != g_DefaultHydrologicalModel && model->m_Type == 4) StoreRationalRainfall(data, *model);
    }
    return {true, false};
}

// Runs a rainfall dialog that changes the storms of the list as it goes; its changes stay only when
// it ends with OK.
RainfallCommandResult RunStormDialog(const char* name, CSafePtrList<CStorm>& list)
{
    CRainfallEditSnapshot snapshot(list);
    CDialogData data;
    if (DialogService().RunDialog(name, data) != IDOK) {
        snapshot.Restore();
        return {};
    }
    snapshot.Commit();
    return {true, true};
}

} // namespace

int RationalMinorChoiceOfAri(float ari) { return ChoiceOfAri(kRationalMinorAeps, kRationalMinorAepCount, ari); }
int RationalMajorChoiceOfAri(float ari) { return ChoiceOfAri(kRationalMajorAeps, kRationalMajorAepCount, ari); }

RainfallCommandResult RunRainfallDataCommand()
{
    if (g_EnsembleMode && !g_DefaultHydrologicalModel) {
        AfxMessageBox(kNoDefaultModelMessage);
        return {};
    }
    if (DefaultIsRational()) {
        // The current IFD data choose AEPs; the 1987 IFD data give the design intensities.
        if (g_Arr87Procedures == 0) {
            RainfallCommandResult result = RunRationalAepDialog();
            if (result.modified && g_Arr87Procedures == 1) {
                const RainfallCommandResult rainfall = RunRationalRainfallDialog();
                result.discardResults = result.discardResults || rainfall.discardResults;
            }
            return result;
        }
        return RunRationalRainfallDialog();
    }
    if (g_EnsembleMode) return RunStormDialog("CRainARR2016Dlg", *g_EnsembleStormList);
    return RunStormDialog("CRainDlg", g_StormList);
}

RainfallCommandResult RunSelectMajorMinorStormsCommand()
{
    if (!g_EnsembleStormList || g_EnsembleStormList->IsEmpty()) {
        AfxMessageBox(kNoEnsembleRainfallMessage);
        return {};
    }
    if (g_StormSelectionMode == 2) {
        bool ok = false;
        RainfallCommandResult result = SelectEnsembleStorms(kMajorStormSet, ok);
        if (ok) {
            const RainfallCommandResult minor = SelectEnsembleStorms(kMinorStormSet, ok);
            result.modified = result.modified || minor.modified;
            result.discardResults = result.discardResults || minor.discardResults;
        }
        return result;
    }
    CSelect2016StormsData data;
    data.m_MajorAep = g_MajorAep;
    data.m_MinorAep = g_MinorAep;
    // The durations that no storm of the list has are switched off in the project as well, whatever
    // button ends the dialog.
    PrepareSelectedDurations(data.m_UnavailableDurations);
    std::copy(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), data.m_SelectedDurations);
    if (DialogService().RunDialog("CSelect2016StormsDlg", data) != IDOK || !data.m_Changed) return {};
    g_MajorAep = data.m_MajorAep;
    g_MinorAep = data.m_MinorAep;
    std::copy(std::begin(data.m_SelectedDurations), std::end(data.m_SelectedDurations), g_SelectedDurations);
    return {true, false};
}

RainfallCommandResult SelectEnsembleStorms(int stormSet, bool& ok)
{
    const bool major = stormSet == kMajorStormSet;
    CSelectIndividualStormsData data;
    data.m_Title = major ? "Select Major Storms" : "Select Minor Storms";
    const int* slots = major ? g_MajorEnsembleStorms : g_MinorEnsembleStorms;
    std::copy(slots, slots + kRunStormChoices, data.m_Positions);
    ok = DialogService().RunDialog("CSelectIndividualStorms", data) == IDOK;
    if (!data.m_Changed) return {};
    if (ok) {
        StoreEnsembleStormSelection(stormSet, data.m_Positions);
        return {true, true};
    }
    // The minor storms' picker counts a change even when cancelled (the slots stay as they were).
    if (!major) return {true, true};
    return {};
}

RainfallCommandResult RunSelectStormsCommand(int stormSet)
{
    const bool major = stormSet == kMajorStormSet;
    CSelectStormsData data;
    data.m_Title = major ? "Select Major Storms" : "Select Minor Storms";
    data.m_Choice = major ? g_MajorStormChoice : g_MinorStormChoice;
    const int* slots = major ? g_MajorStorms : g_MinorStorms;
    std::copy(slots, slots + kRunStormChoices, data.m_Positions);
    data.m_Ari = major ? g_MajorStormAri : g_MinorStormAri;
    const bool ok = DialogService().RunDialog("CSelectStormsDialog", data) == IDOK;
    if (ok) StoreIndividualStormSelection(stormSet, data.m_Choice, data.m_Positions, data.m_Ari);
    // A change reported by the dialog discards the results whatever button ended it.
    return {ok || data.m_Changed != 0, data.m_Changed != 0};
}
