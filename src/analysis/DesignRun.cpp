// Design runs: the view's Run / Design sizes the new pipes with the minor storms; the document's
// Run / Design sizes pits and pipes in two passes, each running the minor and then the major storms.
// Both use the network set-up, storm list, pre-run checks and storm runs of an analysis, always with
// the basic model, storm after storm, without working copies. The pits size their inlets during the
// storm steps; afterwards every new pipe takes its size and grade (CPipe::Design), pipes are raised
// to meet specified outlet levels and, in the document's design, sizes are reduced where the water
// levels allow.
//
// The design never changes the project's minimum pipe slope (g_MinPipeSlope): the minimum slope of
// a size is taken from the pipe data base where the design needs it.

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/ProjectData.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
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
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace {

CPipe* PipeOf(CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
}

CPit* PitOf(Node* node)
{
    return node && node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
}

// The minimum slope of the pipe's size in the pipe data base; the project's minimum pipe slope when
// the pipe has no size there.
float SizeMinimumSlope(const CPipe& pipe)
{
    const CPipeType* type = pipe.GetPipeType();
    return type && type->GetSize(pipe.m_SizeIndex) ? type->GetSizeMinimumSlope(pipe.m_SizeIndex) : g_MinPipeSlope;
}

float EntryLossRunningFull(CPipe& pipe, float flow)
{
    int runsFull = 1;
    return pipe.ComputeInletHeadLoss(flow, runsFull, 0.0f);
}

// The results of the last run are discarded (the plan view's ClearResults, without its windows).
void ClearRunResults()
{
    g_RunLog.clear();
    g_ResultsAvailable = 0;
    g_RunStorms.RemoveAll();
    g_RunStormCount = 0;
}

// The number of storms a design runs: one pass under the Rational Method, else the run storms. The
// step counts are sized for them.
int DesignStormCount()
{
    const int count = RationalMethodRun() ? 1 : g_RunStorms.GetCount();
    g_StepCounts.assign(static_cast<std::size_t>(std::max(count, 1)), 0);
    return count;
}

// Runs the storms of g_RunStorms (the one pass of the Rational Method); 0 at the first that fails.
int RunDesignStormList(CNetworkAnalysis& analysis, CRunDriver* view)
{
    const int count = DesignStormCount();
    for (int i = 0; i < count; ++i) {
        g_ResultsAvailable = analysis.RunStorm(view, i, count);
        if (!g_ResultsAvailable) return 0;
    }
    return 1;
}

// Every element prepared for a run without a storm; every link's peak flows of earlier runs gone,
// so that the design flows are those of the design storms.
void PrepareElementsForDesign(bool clearPeakFlows)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        e->PrepareForRun(nullptr);
        if (auto* link = clearPeakFlows && e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            link->m_RunPeakFlow = 0.0f;
            link->m_LargestPeakFlow = 0.0f;
        }
    }
}

// The Rational Method loop of the view's design stops after this many rounds of analysis and design.
constexpr int kMaxRationalDesignRounds = 50;

} // namespace

// ---------------------------------------------------------------------------------------------
// Element passes

int SettleRationalDesign(const std::function<int()>& run, const std::function<int()>& design, int maxRounds)
{
    std::unordered_map<CPipe*, float> remembered;
    std::string movedPipe;
    float movedBy = 0.0f;
    for (int round = 1; round <= maxRounds; ++round) {
        if (!run()) return -1;
        remembered.clear();
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
            if (CPipe* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr)
                remembered[pipe] = pipe->GetTravelTime();
        if (!design()) return -1;
        bool moved = false;
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
            CPipe* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
            if (!pipe) continue;
            const float change = std::fabs(pipe->GetTravelTime() - remembered[pipe]);
            if (change > 0.01f) {
                if (!moved) {
                    movedPipe = pipe->GetName();
                    movedBy = change;
                }
                moved = true;
            }
        }
        if (!moved) return 1;
    }
    AfxMessageBox(Format("The Rational Method design did not settle: after %d rounds of analysis and design the "
                         "travel time of pipe %s still changed by %.2f min.  Check the pipe sizes before relying on "
                         "the design.",
                         maxRounds, movedPipe.c_str(), static_cast<double>(movedBy)),
                  MB_OK | MB_ICONWARNING);
    return 0;
}

int HasFlowControlDevices(cadshape** first)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->m_Kind > kKindPump) {
            if (first) *first = e;
            return 1;
        }
    return 0;
}

void CNetworkAnalysis::SetPitDesignLevels(Node* node)
{
    CPit* pit = PitOf(node);
    if (!pit || pit->m_IncomingLinks.IsEmpty()) return;
    // 1. and 2. The incoming pipes drop to the lowest of them unless a link arrives far above it.
    float lowest = 9999999.0f;
    for (CConveyance* link : pit->m_IncomingLinks)
        if (CPipe* pipe = PipeOf(link)) lowest = std::min(lowest, pipe->m_DownstreamInvert);
    for (CConveyance* link : pit->m_IncomingLinks)
        if (link && link->m_DownstreamInvert > lowest + 0.2f) return;
    // 3.
    for (CConveyance* link : pit->m_IncomingLinks) {
        CPipe* pipe = PipeOf(link);
        if (!pipe || pipe->m_Status != CPipe::kStatusNew || !(pipe->m_DownstreamInvert > lowest)) continue;
        pipe->m_DownstreamInvert = lowest;
        float slope = pipe->m_Length > 0.0f ? (pipe->m_UpstreamInvert - pipe->m_DownstreamInvert) / pipe->m_Length : 0.0f;
        float top = pipe->m_DownstreamInvert + (pipe->m_Diameter + pipe->m_WallThickness) / 1000.0f;
        for (int guard = 0; guard < 1000 && pipe->TryNextSmallerSize(slope, top); ++guard) {
        }
    }
    // 4. The highest allowed level: below the freeboard, and no higher than the levels upstream allow.
    float limit = pit->BoltDownLid() ? 99999.0f : pit->SurfaceLevelForRun() - g_MinPitFreeboard;
    for (CConveyance* link : pit->m_IncomingLinks) {
        CPipe* pipe = PipeOf(link);
        if (!pipe || !pipe->m_UpstreamNode) continue;
        const float q = pipe->m_RunPeakFlow;
        const float fromUpstream =
            pipe->m_UpstreamNode->m_OutletLevel - EntryLossRunningFull(*pipe, q) - pipe->ComputeFrictionLoss(q);
        limit = std::min(limit, std::max(fromUpstream, pipe->m_Diameter / 1000.0f + pipe->m_DownstreamInvert));
    }
    pit->m_OutletLevel = limit;
}

int CNetworkAnalysis::DesignPipes(float& excess)
{
    excess = 0.0f;
    // A pit at the top of the network allows water no higher than its freeboard below the surface.
    for (Node* node : g_OrderedNodes)
        if (CPit* pit = PitOf(node); pit && !pit->BoltDownLid())
            pit->m_OutletLevel = std::min(pit->m_OutletLevel, pit->SurfaceLevelForRun() - g_MinPitFreeboard);
    for (Node* node : g_OrderedNodes) {
        CPipe* pipe = PipeOf(node->m_OutgoingLink);
        if (!pipe) continue;
        SetPitDesignLevels(node);
        if (!pipe->Design()) return 0;
        pipe->m_DataComplete = 1;
        pipe->m_DownstreamRaise = 0.0f;
        pipe->m_UpstreamRaise = 0.0f;
        const bool designable = pipe->m_Status == CPipe::kStatusNew || pipe->m_Status == CPipe::kStatusNewInvertFixed ||
                                pipe->m_Shape == CPipe::kShapeRectangular;
        if (pipe->m_DesignDownstreamLimit > -9998.0f && designable) {
            const float needed = pipe->m_DesignDownstreamLimit - pipe->m_DownstreamInvert;
            pipe->m_DownstreamRaise = needed;
            // Every pipe that must be raised counts, not only the last one in the node order.
            excess = std::max(excess, needed);
        }
    }
    return 1;
}

void RaiseToOutletLevels(float excess)
{
    if (excess > 0.001f) {
        std::string names;
        for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
            Node* node = g_OrderedNodes.GetPrev(p);
            CPipe* pipe = node ? PipeOf(node->m_OutgoingLink) : nullptr;
            if (!pipe || !(pipe->m_DownstreamRaise > 0.001f)) continue;
            names += (names.empty() ? "" : ", ") + pipe->GetName();
            pipe->m_DownstreamInvert += pipe->m_DownstreamRaise;
            const float s = SizeMinimumSlope(*pipe);
            const float h = s * pipe->m_Length + pipe->m_DownstreamInvert - pipe->m_UpstreamInvert;
            if (h > 0.001f) {
                pipe->m_UpstreamRaise = h;
                pipe->m_UpstreamInvert += h;
                const float q = pipe->m_UpstreamInvert + node->GetOwnValueOrDefault() / 1000.0f;
                for (CConveyance* link : node->m_IncomingLinks)
                    if (CPipe* incoming = PipeOf(link); incoming && incoming->m_DownstreamInvert < q)
                        incoming->m_DownstreamRaise = q - incoming->m_DownstreamInvert;
            }
        }
        if (!names.empty())
            AfxMessageBox("In order to meet the specified pipe outlet level it was necessary to violate cover "
                          "requirement and/or service clearance and/or minimum slope on " +
                              names,
                          MB_OK);
    }
    // Fixed downstream inverts end where they were fixed.
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        CPipe* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (pipe && pipe->m_Status == CPipe::kStatusNewInvertFixed && pipe->m_DesignDownstreamLimit > -9998.0f &&
            pipe->m_DownstreamInvert != pipe->m_DesignDownstreamLimit)
            pipe->m_DownstreamInvert = pipe->m_DesignDownstreamLimit;
    }
}

int CheckDesignOutletLevels()
{
    if (g_RunPurpose >= 7) return 1;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        CPipe* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr;
        if (!pipe || pipe->m_Status != CPipe::kStatusNew || !pipe->m_DownstreamNode) continue;
        const CPipe* below = PipeOf(pipe->m_DownstreamNode->m_OutgoingLink);
        if (below && below->m_Status != CPipe::kStatusNew && below->m_UpstreamInvert > pipe->m_DownstreamInvert + 0.001f) {
            AfxMessageBox(Format("PLUVIX design is unsatisfactory.  %s ", pipe->GetName().c_str()) +
                              " is too low to drain to the downstream system.  You will need to adjust the design "
                              "manually.",
                          MB_OK);
            return 0;
        }
    }
    return 1;
}

void CNetworkAnalysis::RunDesignStorms(CRunDriver* view)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (CPit* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr) {
            pit->SelectSmallestSize();
            pit->m_DesignTooSmall = 0;
            pit->m_DataComplete = 1;
        }
    // Minor storms size the pits, major storms check them; their results are not looked at here.
    g_RunStormSet = 2;
    BuildRunStormList(2);
    ChooseTimeStep(0);
    if (!RunDesignStormList(*this, view)) return;
    g_RunStormSet = 1;
    BuildRunStormList(1);
    RunDesignStormList(*this, view);
}

// ---------------------------------------------------------------------------------------------
// The commands

void CRunDriver::OnRunDesign()
{
    m_DesignCompleted = 0;
    m_DesignStarted = 0;
    g_RunAborted = 0;
    cadshape* device = nullptr;
    if (HasFlowControlDevices(&device)) {
        AfxMessageBox(Format("Cannot design a system that contains hydrobrakes or orifices (e.g.%s).",
                             device->GetName().c_str()),
                      MB_OK);
        return;
    }
    g_UnsteadyHydraulics = 0;
    g_LiteHydraulics = 0;
    ClearRunResults();
    PrepareElementsForDesign(true);
    if (AfxMessageBox("Pipe sizes are likely to be changed.  You might wish to save the file before the design run.  "
                      "Do you wish to proceed with the design run now?",
                      MB_YESNO | MB_ICONWARNING, "Warning") == IDNO)
        return;
    m_DesignStarted = 1;
    CBasicAnalysis analysis(m_Document);
    g_RunStormSet = 2;
    g_RunMode = 0;
    g_RunPurpose = 5;
    if (!analysis.SetUpNetwork(0, 1)) return;
    analysis.BuildRunStormList(2);
    if (!analysis.RunPreRunChecks()) return;
    if (g_ShapeList) g_ShapeList->DeleteWorkingCopies();
    g_ParallelRun = 0;
    if (!RunDesignStormList(analysis, this)) return;

    float excess = 0.0f;
    if (!analysis.DesignPipes(excess)) return;
    m_AllDataComplete = 1;

    if (RationalMethodRun()) {
        // Travel times follow the pipe sizes and the flows follow the travel times.
        const int settled = SettleRationalDesign(
            [&] {
                g_ResultsAvailable = analysis.RunStorm(this, 0, -1);
                return 1;
            },
            [&] { return analysis.DesignPipes(excess); }, kMaxRationalDesignRounds);
        if (settled < 0) return;
    }

    RaiseToOutletLevels(excess);
    if (!CheckDesignOutletLevels()) return;
    g_RunMode = 2;
    m_DesignCompleted = 1;
    AfxMessageBox("Design is complete.  You should now run an analysis using major or minor storms", MB_OK);
}

void CRunDriver::OnDocumentRunDesign()
{
    m_DesignCompleted = 0;
    m_DesignStarted = 0;
    if (g_ShapeList) g_ShapeList->DeleteWorkingCopies();
    if (g_EnsembleMode) {
        if (g_MinorAep.empty() || g_MajorAep.empty()) {
            AfxMessageBox("Please select major and minor storms.  See menu item Project / Select Major/Minor Storms.");
            return;
        }
    } else if ((g_MinorStorms[0] < 0 || g_MajorStorms[0] < 0) && !RationalMethodRun()) {
        AfxMessageBox("Please select major and minor storms.  See menu item Project / Select Major or Minor Storms.");
        return;
    }
    if (AfxMessageBox("Doing a design run will change pipe and pit sizes.  The old sizes will be lost.  Do you want to "
                      "proceed?",
                      MB_YESNO) == IDNO)
        return;
    m_DesignStarted = 1;
    g_ProceduresVersion = 2020.061;
    if (m_Document) m_Document->UpdateBasicModelMenu();
    g_ParallelRun = 0;
    g_UnsteadyHydraulics = 0;
    g_RunPurpose = 6;
    g_RunMode = 0;
    g_RunAborted = 0;

    if (g_PitDataFormat == 0) {
        if (AfxMessageBox("This file uses an old pit data base format.  You can do Standard Design (pipes only), but "
                          "not Advanced Design (pipes and pits), with this format in place." +
                              std::string("  If you want to do Advanced Design for this job you will need to import a "
                                          "new pit data base, and redefine pit ") +
                              " and overflow route types.\n\nDo you wish to import a new data base now?",
                          MB_YESNO) == IDNO)
            return;
        if (!ChooseDesignDataBase(g_PipeTypeList)) return;
        for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
            if (CPit* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr) {
                if (pit->m_PitKind == CPit::kIlludas) {
                    AfxMessageBox(Format("Illudas pits are not supported for Advanced design runs.  Please change to "
                                         "a sag or on-grade pit.  eg %s",
                                         pit->GetName().c_str()));
                    return;
                }
                pit->m_FamilyIndex = -1;
                pit->m_SizeIndex = -1;
                pit->m_DataComplete = 0;
                pit->m_InletDataGiven = 0;
            }
            bool unassigned = false;
            if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr)
                for (CConveyance* link : node->m_OutgoingRoutes)
                    if (auto* route = link && link->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(link) : nullptr;
                        route && route->m_SectionId == -1) {
                        AfxMessageBox(Format("You must assign a cross section shape to every overflow route.  See eg %s",
                                             route->GetName().c_str()));
                        unassigned = true;
                        break;
                    }
            if (unassigned) break;
        }
        m_AllDataComplete = m_PipeDesignDataComplete = m_PitDesignDataComplete = 0;
        return;
    }

    PrepareElementsForDesign(true);
    if (g_OverflowCrossSectionList.empty()) {
        AfxMessageBox("You must add cross section shapes to the Overflow Route Data Base (under the Project Menu item) "
                      "and assign them to every overflow route before you can design pits.");
        return;
    }

    std::string report;
    for (int pass = 1; pass <= 2; ++pass) {
        report.clear();
        CNetworkAnalysis analysis(m_Document);
        // The design's procedures and time step.
        g_ProceduresVersion = 2020.061;
        analysis.ChooseTimeStep(0);
        if (!analysis.SetUpNetwork(0, 1)) return;
        analysis.BuildRunStormList(2);
        if (!analysis.RunPreRunChecks()) return;
        analysis.RunDesignStorms(this);
        float excess = 0.0f;
        if (!analysis.DesignPipes(excess)) return;
        m_AllDataComplete = 1;
        m_PipeDesignDataComplete = 1;
        RaiseToOutletLevels(excess);
        // g_RunStorms holds the major storms of the design storms' last set.
        if (!RunDesignStormList(analysis, this)) return;
        std::string names;
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (CPit* pit = e->m_Kind == kKindPit ? dynamic_cast<CPit*>(e) : nullptr; pit && pit->m_DesignTooSmall)
                names += (names.empty() ? "" : ", ") + pit->GetName();
        if (!names.empty()) report = "The following pits could not be satisfactorily sized:\n" + names;
        if (names.empty()) {
            if (!CheckDesignOutletLevels()) return;
            ReduceDesignPipeSizes();
            if (pass == 2) m_DesignCompleted = 1;
            if (pass == 2)
                AfxMessageBox("Design is complete.  You should now run major and minor storms to check if freeboard at "
                              "pits and flow in overflow routes is OK.");
        } else {
            report += "\n\nYou could try one or more of the following:\n a) adding larger pits (e.g. double pits) to the "
                      "pit data base\n b) increasing the size of upstream pit(s) and\n     marking them 'Existing "
                      "(cannot be designed)'\n c) relocating pits\n d) providing additional pits";
        }
        ClearRunResults();
    }
    if (!report.empty()) AfxMessageBox(report);
    g_ResultsAvailable = 0;
}

void CRunDriver::ReduceDesignPipeSizes()
{
    CBasicAnalysis analysis(m_Document);
    if (!analysis.SetUpNetwork(0, 1)) return;
    // 2. The highest allowed levels downstream follow the losses of the design flows.
    for (Node* node : g_OrderedNodes) {
        CConveyance* out = node->m_OutgoingLink;
        if (!out) continue;
        out->PrepareForRun(nullptr);
        CPipe* pipe = PipeOf(out);
        if (!pipe || !pipe->m_DownstreamNode) continue;
        pipe->m_DownstreamNode->PrepareForRun(nullptr);
        pipe->m_ReductionFinished = 0;
        const float q = pipe->m_LargestPeakFlow;
        const float level = node->m_OutletLevel - EntryLossRunningFull(*pipe, q) - pipe->ComputeFrictionLoss(q);
        pipe->m_DownstreamNode->m_OutletLevel = std::min(pipe->m_DownstreamNode->m_OutletLevel, level);
    }
    // 3. The water levels of the design as it stands.
    SetPitOutletWaterLevels();
    for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
        Node* node = g_OrderedNodes.GetPrev(p);
        node->m_DesignWaterLevel = node->m_WaterLevel;
    }
    // 4. Only new circular pipes above the smallest size may become smaller.
    std::unordered_map<const CPipe*, int> locked;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (CPipe* pipe = e->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(e) : nullptr)
            locked[pipe] = pipe->m_SizeIndex != 0 && pipe->m_Status <= 0 && pipe->m_Shape == CPipe::kShapeCircular ? 0 : 1;
    const auto isLocked = [&](const CPipe* pipe) {
        const auto found = locked.find(pipe);
        return found == locked.end() || found->second != 0;
    };

    // 5. Passes from the outlet up, until a whole pass reduces nothing. Each reduction takes one
    // size off one pipe, so the passes end.
    bool reduced = true;
    while (reduced) {
        reduced = false;
        POSITION p = g_OrderedNodes.GetTailPosition();
        if (p) g_OrderedNodes.GetPrev(p);
        while (p && !reduced) {
            Node* n = g_OrderedNodes.GetPrev(p);
            CPipe* pipe = n ? PipeOf(n->m_OutgoingLink) : nullptr;
            if (!pipe) continue;
            // A pipe no smaller than the pipe coming into it by 10 mm follows that pipe up the chain.
            CPipe* above = n->GetLargestIncomingPipe();
            while (above && above->m_Diameter + 10.0f > pipe->m_Diameter) {
                if (isLocked(above)) {
                    locked[pipe] = 1;
                    break;
                }
                Node* upstream = above->m_UpstreamNode;
                Node* walked = nullptr;
                while (p && walked != upstream) walked = g_OrderedNodes.GetPrev(p);
                if (walked != upstream || !upstream) {
                    above = nullptr;
                    n = nullptr;
                    break;
                }
                n = upstream;
                pipe = above;
                above = n->GetLargestIncomingPipe();
            }
            if (!n) break;
            CPipe* outgoing = PipeOf(n->m_OutgoingLink);
            if (outgoing && !isLocked(outgoing) && outgoing->TryReduceSize(g_OrderedNodes)) reduced = true;
        }
    }
}
