// What happens between and after the items of a project file that is read: the network is
// re-attached, old data are brought up to date, the default model is chosen and the user is asked
// about outdated procedures.

#include "app/VessaDoc.h"
#include "platform/HelpPages.h"

#include "analysis/EnsembleStatistics.h"
#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Globals.h"
#include "app/MessageBoxVorth.h"
#include "app/ProjectData.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/PlanViewAccess.h"
#include "model/Shapelist.h"
#include "platform/Paths.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "view/LongSection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

double FileVersionNumber() { return VersionNumber(g_FileVersion); }

template <class Visit>
void ForEachElement(Visit visit)
{
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) visit(*e);
}

bool NetworkHolds(int kind)
{
    bool found = false;
    ForEachElement([&](cadshape& e) { found = found || e.m_Kind == kind; });
    return found;
}

bool NetworkIsEmpty() { return !g_ShapeList || !g_ShapeList->m_Head; }

CLossModel* ModelAt(int index)
{
    const POSITION pos = g_HydrologicalModels.FindIndex(index);
    return pos ? g_HydrologicalModels.GetAt(pos) : nullptr;
}

} // namespace

void CVessaDoc::ChooseDefaultModel()
{
    // After the model list: the stored index names the default.
    if (g_HydrologicalModels.IsEmpty()) return;
    if (g_DefaultModelIndex >= 0) {
        g_DefaultHydrologicalModel = ModelAt(g_DefaultModelIndex);
        if (!g_DefaultHydrologicalModel) g_DefaultModelIndex = -1;
    } else {
        g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    }
}

bool CVessaDoc::AfterNetworkSection()
{
    if (NetworkIsEmpty()) {
        UpdateBasicModelMenu();
        g_ProceduresVersion = 2020.061;
    }
    if (ToLowerAscii(g_FileVersion) == "2016.051") g_FileVersion = "2016.07";
    if (g_LoadAborted) {
        ClearNetworkAndBackground();
        return false;
    }
    if (!NetworkIsEmpty() && g_CrossSectionIdsRenumbered && !m_Restoring) {
        AfxMessageBox("The overflow route data base was found to be corrupted in this file.  PLUVIX has attempted to "
                      "recover the file, but it may have incorrectly assigned cross sections to some overflow routes.  "
                      "Please check all overflow route cross section types.  Exporting data to a spreadsheet is "
                      "recommended for large files to assist in the checking process.");
    }
    if (MarkerFileExists("ReadResults.no")) g_ResultsAvailable = 0;
    if (g_ResultsAvailable && g_RunStormCount == 0) g_ResultsAvailable = 0;
    if (g_HydrologicalModels.GetCount() == 1) g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    if (FileVersionNumber() <= 99.213 && g_HydrologicalModels.GetCount() == 2) {
        int index = 0;
        POSITION pos = g_HydrologicalModels.GetHeadPosition();
        while (pos) {
            CLossModel* model = g_HydrologicalModels.GetNext(pos);
            if (model && model->m_Type != 4) {
                g_DefaultHydrologicalModel = model;
                g_DefaultModelIndex = index;
                break;
            }
            ++index;
        }
    }
    // Waits for the plan view: the Rational Method, ensemble or standard menu becomes the frame's
    // menu by the default model and the ensemble mode.
    return true;
}

void CVessaDoc::ApplyChainageDirectionToPipes()
{
    ForEachElement([](cadshape& e) {
        if (e.m_Kind != kKindPipe) return;
        if (auto* pipe = dynamic_cast<CPipe*>(&e)) pipe->OrderSurveyDataByChainage();
    });
}

void CVessaDoc::DropLongSectionsWithoutRoute()
{
    while (!CheckLongSectionDefinitions()) {
    }
}

void CVessaDoc::AfterFrictionItems()
{
    if (!g_ShapeList) return;
    g_ShapeList->BuildTopology(1);
    ForEachElement([](cadshape& e) {
        if (g_ResultsAvailable) e.PrepareForRun(nullptr);
        if (e.m_Kind == kKindPipe)
            if (auto* pipe = dynamic_cast<CConveyance*>(&e)) pipe->SnapEndsToNodes();
    });
}

void CVessaDoc::CorrectRunStormSet()
{
    // Only while the run storm count lies between 1 and 11 can both entries be looked at.
    const int n = g_RunStormCount;
    if (n < 1 || n > kRunStormChoices - 1) return;
    const bool countDiffers = g_StormList.GetCount() != n;
    // A list "fits" the run when it names exactly n storms.
    const bool minorFits = g_MinorStorms[n - 1] >= 0 && g_MinorStorms[n] == -1;
    const bool majorFits = g_MajorStorms[n - 1] >= 0 && g_MajorStorms[n] == -1;
    // When both lists fit and both choices are 0, either set could have been run: each correction
    // would undo the other at the next opening, so the stored set stays.
    if (countDiffers && minorFits && majorFits && g_MajorStormChoice == 0 && g_MinorStormChoice == 0) return;
    if (g_RunStormSet == 1 && g_MajorStormChoice == 0) {
        if (countDiffers && minorFits) g_RunStormSet = 2;
    } else if (g_RunStormSet != 1 && g_MinorStormChoice == 0) {
        if (countDiffers && majorFits) g_RunStormSet = 1;
    }
}

void CVessaDoc::RenumberOverflowCrossSections()
{
    RenumberCrossSectionIds(g_OverflowCrossSectionList, g_ShapeList);
}

void CVessaDoc::AfterBasicModelItem()
{
    if (g_OnGradeBlockageMode == 0 && !m_Restoring) {
        if (NetworkHolds(kKindPit)) {
            const int answer = AfxMessageBox(
                "This file uses old pit blocking theory.  It is strongly recommended that you switch to the new theory "
                "(unless you need to maintain compatibility with earlier results)\n\nThe new theory usually results in "
                "greater inlet capacity for on-grade pits and no change for sag pits.\n\n Do you want to use the new "
                "theory?",
                MB_YESNO);
            if (answer == IDYES) g_OnGradeBlockageMode = 1;
        } else {
            g_OnGradeBlockageMode = 1;
        }
    }
    if (NetworkHolds(kKindBridge)) g_BasicModelAvailable = 1;
    if (FileVersionNumber() < 2018.06) CheckOverflowRouteLengths();
}

void CVessaDoc::UpgradeOldPipeSizes()
{
    const double version = FileVersionNumber();
    if (version < 98.64) {
        for (int t = 0; t < g_PipeTypeList.GetTypeCount(); ++t) {
            CPipeType* type = g_PipeTypeList.GetPipeType(t);
            if (!type || type->m_Shape != 0) continue;
            for (int s = 1; s < type->GetSizeCount();) {
                const CPipeSize* size = type->GetSize(s);
                int earlier = -1;
                for (int e = 0; e < s && earlier < 0; ++e)
                    if (std::fabs(type->GetSize(e)->m_InternalDiameter - size->m_InternalDiameter) < 1.0f) earlier = e;
                if (earlier < 0) {
                    ++s;
                    continue;
                }
                if (g_ShapeList) g_ShapeList->RenumberPipeSizes(t, s, earlier);
                type->RemoveSize(type->GetSize(s));
            }
        }
    }
    if (version < 99.05) {
        g_PipeTypeList.NumberAndSortSizes();
        if (g_ShapeList) g_ShapeList->MatchPipeSizeIndices();
    }
}

void CVessaDoc::AfterOptionItems(const std::string& path)
{
    UpgradeOldPipeSizes();
    if (g_ShapeList && !m_Restoring) g_ShapeList->MergeModFile(nullptr, this, path);
    if (g_ShapeList) g_ShapeList->ReconnectNetwork(nullptr, 1);
    // A route joined to a node here has its end vertex moved onto the node, as reading the project
    // again would move it: the project is saved as it will be read.
    ForEachElement([](cadshape& e) {
        if (e.m_Kind == kKindOverflowRoute)
            if (auto* route = dynamic_cast<CConveyance*>(&e)) SnapRouteEndsToNodes(*route);
    });
    // Every element's data-complete flag is derived again, and the plan view's flags that enable the
    // run commands follow: a complete project opens ready to run.
    ForEachElement([](cadshape& e) { e.ValidateData(); });
    if (CPlanViewAccess* view = PlanViewAccess()) view->RefreshDataCompleteFlags(nullptr);
    if (FileVersionNumber() <= 2004.27) UpgradeHeadwallOverflows();
    ApplyLegacyOutletInvert();
}

void CVessaDoc::ApplyLegacyOutletInvert()
{
    if (g_LegacyOutletInvert.empty()) return;
    const float invert = static_cast<float>(std::atof(g_LegacyOutletInvert.c_str()));
    ForEachElement([invert](cadshape& e) {
        auto* pipe = dynamic_cast<CPipe*>(&e);
        if (!pipe || !pipe->m_DownstreamNode || pipe->m_DownstreamNode->m_OutgoingLink) return;
        pipe->m_Status = 3;
        pipe->m_DownstreamInvert = invert;
    });
    g_LegacyOutletInvert.clear();
}

void CVessaDoc::RestoreStoredResults()
{
    if (!g_ResultsAvailable || !g_DefaultHydrologicalModel || g_DefaultHydrologicalModel->m_Type == 4 ||
        FileVersionNumber() <= 2005.14)
        return;
    // Done after the last item rather than where the run's storms are read: the storm selections and
    // the ensemble's probabilities the run storms are chosen by are all read by then.
    CNetworkAnalysis analysis(this);
    if (FileVersionNumber() <= 2016.04) analysis.AllocateStormResults(-1);
    analysis.SetUpNetwork(1, 1);
    const int stored = g_RunStormCount;
    analysis.BuildRunStormList(g_RunStormSet);
    const bool ensembleStatistics = g_EnsembleMode && g_StormSelectionMode == 0;
    if (ensembleStatistics && g_RunStormCount != stored) {
        // Ensembles that are no longer the storms of the run (an older file whose probabilities were
        // changed since, of which the person is told): the results stay as the file holds them.
        g_RunStorms.RemoveAll();
        g_RunStormCount = stored;
        return;
    }
    bool readable = g_RunStormCount == stored;
    if (readable) {
        if (ensembleStatistics) {
            // The statistics of the ensembles from the stored peaks of their storms, as the run formed
            // them: the plan shows the critical ensemble's median (or mean) again, not the highest
            // peak of any of its storms.
            ComputeEnsembleStatistics(analysis);
            g_DisplayedStormIndex = g_RunStormCount;
        } else {
            // The worst case of the stored peaks of every storm.
            SelectWorstCaseStorms();
            g_DisplayedStormIndex = g_RunStormCount >= 2 ? g_RunStormCount : 0;
        }
        if (g_ProceduresVersion > 2019.06)
            for (CStorm* storm : g_RunStorms) {
                const float step = std::min(storm->m_Duration / 50.0f, 1.0f);
                storm->m_ComputationStep = step;
                storm->m_StorageStep = step;
            }
    }
    // Each storm's peaks again from its stored series; the pipes keep the grade lines the file holds,
    // whose series it does not.
    for (int i = 0; readable && !ensembleStatistics && i < g_RunStormCount; ++i) {
        readable = g_ShapeList && g_ShapeList->SelectStormResults(i) &&
                   static_cast<std::size_t>(i) < g_StepCounts.size();
        if (readable) analysis.StoreStormResults(GetRunStorm(i), i, this, g_StepCounts[static_cast<std::size_t>(i)], 1);
    }
    if (readable) return;
    // A storm the stored results do not belong to, or whose results are not all there.
    g_ResultsAvailable = 0;
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
    AfxMessageBox("There was a problem reading results.  Unable to recover results stored in file.  You will need to "
                  "re-run the job.");
}

void CVessaDoc::AfterLastItem()
{
    // Waits for the plan view: the ensemble or the standard menu becomes the frame's menu again.
    // Results of an old ensemble file run with the lite model are not kept; the plan view clears
    // them from its windows, or else draws the results caption.
    if (g_LegacyEnsembleFile && g_EnsembleMode && g_LiteHydraulics && g_StormSelectionMode == 0)
        g_ResultsAvailable = 0;
    // The stored results of every run storm are selected and stored for display; the plan view
    // fills the storm list box from the run storms, or shows the ensemble caption.
    RestoreStoredResults();
    // Saved long sections whose end nodes are gone, or between whose nodes no route runs any more.
    DropLongSectionsWithoutRoute();
    ConvertOldIlClCatchments();
    if (m_Restoring) return;
    if (m_AepChangedSinceResults)
        AfxMessageBox("If the results look strange (lots of 9999), please close file, re-open it, then save it again");
    if (g_ProceduresVersion < 2019.07) {
        const int answer = AfxMessageBox(
            "This file uses old procedures for overflow routes when running Lite (AKA Standard) Hydraulic analysis.  "
            "It is strongly recommended that you switch to the new procedures.  This may give slightly different, but "
            "more accurate answers.  You should not switch if you need to maintain compatibility with previous results "
            "(e.g. if they have been submitted to Council).\n\nDo you wish to switch to the new procedures?",
            MB_YESNO | MB_DEFBUTTON2);
        if (answer == IDYES) {
            g_ProceduresVersion = 2020.061;
            g_ResultsEveryTimeStep = 0;
        }
    }
}

void CVessaDoc::ConvertOldIlClCatchments()
{
    if (FileVersionNumber() >= 2019.09) return;
    bool converted = false;
    ForEachElement([&](cadshape& e) {
        auto* catchment = dynamic_cast<CCatchment*>(&e);
        if (!catchment || catchment->m_TwoPartImperviousPercent == -1.0f) return;
        catchment->m_EffectiveImperviousPercent = catchment->m_TwoPartImperviousPercent;
        catchment->m_RemainingImperviousPercent = 0.0f;
        catchment->m_PerviousPercent = catchment->m_TwoPartPerviousPercent;
        converted = true;
    });
    if (!converted || m_Restoring) return;
    CMessageBox_Vorth box(
        nullptr,
        "This file contains catchment data for 2 sub-areas (Effective Impervious and Remaining Areas) for IL-CL models.  "
        "This newer version of PLUVIX uses 3 sub-areas (EIA, RIA and PA).  The old data has been converted assuming RIA "
        "= 0.  You may wish to adjust the catchment data.\r\n\r\nSome users may have adjusted Initial Loss and/or "
        "Continuing Loss to suit the old Remaining Area category (RIA + PA).  If so, you may need to revise it to suit "
        "PA only.\r\n\r\nClick Help for more information.",
        "Old Catchment Data for IL-CL models will be updated", MB_ICONEXCLAMATION | MB_OK | MB_HELP,
        HelpPage::kIlClModel);
    box.DoModal();
}

bool CVessaDoc::UpdateBasicModelMenu()
{
    if (NetworkHolds(kKindBridge)) {
        g_BasicModelAvailable = 1;
        return false;
    }
    g_BasicModelAvailable = 0;
    return true;
}

void CVessaDoc::ClearNetworkAndBackground()
{
    if (g_ShapeList) g_ShapeList->DeleteAll(this);
    DeleteBackgroundShapes();
    g_LoadAborted = 0;
    m_TitleLine1 = m_TitleLine2 = m_TitleLine3 = m_ProjectText2;
    g_ResultsAvailable = 0;
}
