// The storms of a run, the model time step and each storm's steps and length.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cstdlib>

// Prepares a run before any storm is computed: which storms it takes, the network's time step, and
// each storm's own steps and end time. The run list g_RunStorms is rebuilt from the choices of the
// minor or major set, and storm lookup and the multi-core offer read it, so it has to be built
// first. The time step is proposed from the links' travel times and lengths, then handed to
// StoreTimeStep, which may question the user before writing g_TimeStep. The peak flow bound
// depends only on the network's elements, not on the run list.
CStorm* GetRunStorm(int index)
{
    if (index < 0 || index >= g_RunStorms.GetCount()) return nullptr;
    POSITION p = g_RunStorms.FindIndex(index);
    return p ? g_RunStorms.GetAt(p) : nullptr;
}

// A stormSet of 1 takes the major choices, and any other value takes the minor ones.
void CNetworkAnalysis::BuildRunStormList(int stormSet)
{
    // A rational method run leaves the list and its count as they stand.
    if (RationalMethodRun()) return;
    g_RunStormCount = 0;
    g_RunStorms.RemoveAll();
    // A slot names a position in its list; a position past the end names no storm and is skipped.
    auto addSlots = [](const int* slots, const CSafePtrList<CStorm>& list) {
        for (int i = 0; i < kRunStormChoices; ++i) {
            const int position = slots[i];
            // Positions count from 0, and a negative slot is skipped too. Two slots with the same
            // position add the storm twice.
            if (position < 0 || position >= list.GetCount()) continue;
            if (CStorm* storm = list.GetAt(list.FindIndex(position))) g_RunStorms.AddTail(storm);
        }
    };
    if (!g_EnsembleMode) {
        const int choice = stormSet == 1 ? g_MajorStormChoice : g_MinorStormChoice;
        // Choice 0 runs the whole storm list; any other choice runs only the storms named in the
        // slots.
        if (choice == 0) {
            for (CStorm* storm : g_StormList) g_RunStorms.AddTail(storm);
        } else {
            addSlots(stormSet == 1 ? g_MajorStorms : g_MinorStorms, g_StormList);
        }
    } else if (g_EnsembleStormList) {
        // Mode 2 takes the slots; the other modes filter by AEP and selected duration. Without an
        // ensemble list the run list stays empty and the count is 0.
        if (g_StormSelectionMode != 2) {
            const std::string& aep = stormSet == 1 ? g_MajorAep : g_MinorAep;
            for (CStorm* storm : *g_EnsembleStormList)
                if (storm->m_Aep == aep && storm->IsSelectedDuration()) g_RunStorms.AddTail(storm);
        } else {
            addSlots(stormSet == 1 ? g_MajorEnsembleStorms : g_MinorEnsembleStorms, *g_EnsembleStormList);
        }
    }
    g_RunStormCount = g_RunStorms.GetCount();
}

// Averages the links' travel times in minutes, rounds the mean to a whole fraction of a minute and
// limits it by the hydraulic model in use. The quiet flag only reaches StoreTimeStep; the question
// about reducing the user's step is asked regardless of it.
void CNetworkAnalysis::ChooseTimeStep(int quiet)
{
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    float minimumLength = static_cast<float>(std::atof(g_MaxSolutionPointSpacing.c_str()));
    int links = 0;
    int pipes = 0;
    float sum = 0.0f;
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next) {
        auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr;
        // Overflow routes are not counted, so a network whose only links are routes goes on with
        // links at 0.
        if (!link || e->m_Kind == kKindOverflowRoute) continue;
        float time = 0.0f;
        if (e->m_Kind == kKindPipe) {
            time = link->GetTravelTime();
            ++pipes;
        } else {
            // Links other than pipes are timed at a fixed speed of 1.5 per second: a length of 90
            // gives 90 / 1.5 / 60 = 1 minute.
            time = link->m_Length / 1.5f / 60.0f;
        }
        ++links;
        // Capping each time at 1 minute stops one long link from dominating the mean.
        sum += std::min(1.0f, time);
        minimumLength = std::min(minimumLength, link->m_Length);
    }
    const bool unsteady = g_UnsteadyHydraulics != 0;
    const bool fullUnsteady = unsteady && !g_LiteHydraulics;
    float proposal = 1.0f;
    if (links == 0 && !fullUnsteady) {
        if (g_UserTimeStepSet) {
            proposal = g_TimeStep;
        } else {
            const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
            // For these model types the shortest travel time among routes with routing method 0
            // sets the step, with a floor of 0.005. Procedures later than 2017.06 replace that
            // result with 0.005. Other types keep 1 minute.
            if (type == 0 || type == 1 || type == 2 || type == 9) {
                proposal = 1.0f;
                for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next)
                    if (auto* route = e->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(e) : nullptr)
                        if (route->m_RoutingMethod == 0) proposal = std::min(proposal, route->m_TravelTime);
                proposal = std::max(proposal, 0.005f);
                if (g_ProceduresVersion > 2017.06) proposal = 0.005f;
            }
        }
    } else {
        // The small excess over 0.005 makes the truncation below land on 0.005 and not on 0.004.
        float mean = links > 0 ? sum / static_cast<float>(links) : 0.00501f;
        // Truncates rather than rounds: 0.237 becomes 0.23 and 0.0567 becomes 0.056.
        if (mean >= 0.1f)
            mean = static_cast<float>(static_cast<int>(mean * 100.0f)) / 100.0f;
        else
            mean = static_cast<float>(static_cast<int>(mean * 1000.0f)) / 1000.0f;
        float step = mean;
        if (unsteady) {
            // The shortest link, or the solution point spacing if that is smaller, also limits the
            // step: 10 allows at most 0.05.
            step = std::min(step, minimumLength / 200.0f);
            if (g_ProceduresVersion > 2011.131 || g_EnsembleMode) step = std::min(step, 0.04f);
        }
        if (step > 0.0f) {
            // Rounds the number of steps in a minute up, so the step fits a minute exactly: 0.23
            // gives n = 5 and a step of 0.2. The test above avoids dividing by zero after a
            // truncation to 0.
            const int n = static_cast<int>(1.0f / step + 0.999f);
            step = 1.0f / static_cast<float>(n);
        }
        // The limits 0.02, 1 and 0.2 are themselves whole fractions of a minute, so applying them
        // after the rounding keeps the fit.
        if (links > 0) step = std::max(step, 0.02f);
        step = std::min(step, 1.0f);
        if (unsteady) step = std::min(step, 0.2f);
        proposal = step;
        if (g_UserTimeStepSet) {
            // The 1 % margin avoids a prompt over rounding alone. A user step within it is kept.
            if (g_TimeStep > proposal * 1.01f) {
                // Makes a small proposal a whole fraction of 0.1: 0.0556 gives 0.1 / 2 = 0.05.
                if (proposal < 0.0999f) proposal = 0.1f / static_cast<float>(static_cast<int>(0.1f / proposal + 0.999f));
                const int answer = AfxMessageBox(
                    Format("PLUVIX recommends that the time step be reduced to %.3f minutes.  It is recommended that you "
                           "do sensitivity tests on the time step.  If it is not reduced you should definitely do these "
                           "to validate the results.  Reduce it now?",
                           proposal),
                    MB_YESNO);
                // After a No the user's step is kept but still fitted to the minute: 0.3 becomes 1
                // / 4 = 0.25.
                if (answer == IDNO && g_TimeStep > 0.0f)
                    proposal = 1.0f / static_cast<float>(static_cast<int>(1.0f / g_TimeStep + 0.999f));
            } else {
                proposal = g_TimeStep;
            }
        }
    }
    // Comes last because it overrides the step derived above; a step set by the user is exempt.
    if ((g_ProceduresVersion > 2014.02 || g_EnsembleMode) && !g_UserTimeStepSet && unsteady && pipes > 0)
        proposal = 0.005f;
    StoreTimeStep(proposal, quiet);
}

void MarkPitOutletPipes()
{
    if (!g_ShapeList) return;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        // The flag is only ever set here, so a pipe already marked stays marked.
        auto* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        const Node* up = pipe ? pipe->m_UpstreamNode : nullptr;
        if (!up) continue;
        // A basin that empties through a pit or sump counts as a pit: its pipe leaves that pit.
        const auto* basin = up->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(up) : nullptr;
        if (up->m_Kind == kKindPit || (basin && basin->m_OutletType == CDetentionBasin::kOutletPitOrSump))
            pipe->m_ProcedureFlag = 1;
    }
}

// The first case that applies stores the step and returns, so the order of the tests matters.
void StoreTimeStep(float step, int quiet)
{
    const bool unsteady = g_UnsteadyHydraulics != 0;
    // In run mode 2 the step is stored without questions, except in an unsteady run that does not
    // keep all step results or has not yet been asked about them.
    if ((g_RunMode == 2 && !unsteady) || (g_RunMode == 2 && unsteady && g_KeepAllStepResults && g_StorageStepQuestionAsked)) {
        g_TimeStep = step;
        return;
    }
    // A user step above 0.1 skips the storage question and the reset to 1 minute below.
    if (g_UserTimeStepSet && step > 0.1001f) {
        g_TimeStep = step;
        return;
    }
    if (!quiet && g_KeepAllStepResults && unsteady && !g_StorageStepQuestionAsked && step < 0.0999f) {
        const int answer = AfxMessageBox(
            std::string("As from Version 2013.04 PLUVIX no longer stores results for all time steps by default.  This "
                        "reduces the size of files (that include results) and allows you to run jobs that were "
                        "previously impossible due to sheer number of results stored.\n\n") +
                "This can result in very slightly lower peak flows and levels.  It is possible, but unlikely, that some "
                "peak flows could be higher.  If you need to preserve old results you should click 'No'.  " +
                "If you are uncertain you can make a backup copy of the .pvx file (from Windows Explorer and BEFORE you "
                "save this file in PLUVIX), then click 'Yes'.  You can then revert to the old results if necessary.\n\n" +
                "The new procedure also reduces run times and is recommended.  Do you want to use it?",
            MB_YESNO);
        // Set before the answer is examined, so a No also counts as asked and the question does
        // not return.
        g_StorageStepQuestionAsked = 1;
        if (answer == IDNO) {
            g_TimeStep = step;
            return;
        }
        g_KeepAllStepResults = 0;
        // The pipes leaving pits read the switch when the unsteady model takes them in.
        g_PitOutletPipeSwitch = 1;
        MarkPitOutletPipes();
    }
    // A step above 99 is ignored and g_TimeStep keeps its value.
    if (step > 99.0f) return;
    if (step > 0.99f && g_ProceduresVersion < 2017.03) {
        g_TimeStep = 1.0f;
        if (!quiet)
            AfxMessageBox("PLUVIX has selected an arbitrary time step of 1.0 minute.  You should change this if "
                          "appropriate (see under Project/Options).");
        return;
    }
    g_TimeStep = step;
}

void CNetworkAnalysis::SetStormSteps(CStorm& storm) const
{
    const float p = storm.m_PatternStep;
    const float coarse = std::max(p / 5.0f, 0.1f);
    const double version = g_ProceduresVersion;
    float computation = p / 50.0f;
    float storage = p / 50.0f;
    if (!storm.m_Aep.empty()) {
        if (version <= 2018.01) {
            computation = storage = coarse;
        } else if (version <= 2018.06) {
            computation = std::min(1.0f, coarse);
            storage = coarse;
        } else if (version <= 2019.06) {
            computation = m_HasBasins ? p / 50.0f : std::min(1.0f, coarse);
            storage = coarse;
        } else {
            computation = storage = std::min(1.0f, p / 50.0f);
        }
    } else if (version > 2019.06) {
        computation = storage = std::min(1.0f, p / 50.0f);
    }
    storm.m_ComputationStep = computation;
    storm.m_StorageStep = storage;
}

void CNetworkAnalysis::SetStormEndTime(CStorm& storm)
{
    float end = storm.m_Duration;
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    // Every node's own inflow hydrograph counts, whether it carries flow or not: the run lasts at
    // least as long as the longest of them.
    for (cadshape* e = network ? network->GetHead() : nullptr; e; e = e->m_Next)
        if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr)
            end = std::max(end, node->m_InflowHydrograph.m_Duration);
    // The 5 minutes are added before the unsteady factor: a longest duration of 90 gives 95, or
    // 142.5 in an unsteady run.
    end += 5.0f;
    if (g_UnsteadyHydraulics) end *= 1.5f;
    storm.m_EndTime = end;
}

void OfferMultiCoreProcessing()
{
    // Exactly one storm in the run gets no offer. A No stores nothing, so a later call asks again.
    if (!g_UnsteadyHydraulics || g_RunStorms.GetCount() == 1 || g_UseMultiCore) return;
    const int answer = AfxMessageBox("If you have a multi-core processor you can speed up the calculations by "
                                     "enabling multi-core processing within PLUVIX.  Do you want to do so?",
                                     MB_YESNO);
    if (answer != IDNO) g_UseMultiCore = 1;
}

void ComputePeakFlowBound()
{
    float sum = 0.0f;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr)
            sum += node->m_InflowHydrograph.GetPeakIntensity() + node->m_BaseFlow;
        else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr)
            sum += 1.5f * catchment->m_Area;
    }
    g_NetworkPeakInflowSum = sum;
}
