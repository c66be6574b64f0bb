// One storm of a run: its steps and length, the per-step arrays of every element, the sub-catchment
// runoff, and the time-step loop that hands the flow of every node to its outgoing link in the order
// of g_OrderedNodes, solves the step's hydraulics and stops once the network has drained back to its
// starting flows.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/UnsteadyAnalysis.h"
#include "analysis/RunSeries.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Globals.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <omp.h>

namespace {

// Shared by the storms of a run through RunLock(); in this code it covers the writes to
// g_LegacyEnsembleFile.
std::mutex s_RunLock;

// The runs that record the levels along every link at every step: the unsteady models, storm by
// storm (their step writes them only outside ensembles).
bool StepLevelsAlongLinks() { return g_UnsteadyHydraulics && !g_EnsembleMode; }

} // namespace

// The storm's position in the list that holds its tailwater levels.
int StormPosition(const CStorm* storm)
{
    // The ensemble list is held by pointer and may be null. No list, or a storm that is not in it,
    // gives -1, which TailwaterLevel turns into "no level".
    const CSafePtrList<CStorm>* list = g_EnsembleMode ? g_EnsembleStormList : &g_StormList;
    if (!list) return -1;
    int index = 0;
    for (const CStorm* s : *list) {
        if (s == storm) return index;
        ++index;
    }
    return -1;
}

// The tailwater level of a node for the storm; below -998 when the node has none.
float TailwaterLevel(const Node& node, int position)
{
    // A working copy of a node reads the levels of its master, so the tailwater lists are looked
    // up in one place only.
    const Node& owner = node.m_Master ? static_cast<const Node&>(*node.m_Master) : node;
    const CSafePtrList<float>& levels = g_EnsembleMode ? owner.m_EnsembleOutletLevels : owner.m_OutletLevels;
    if (position < 0 || position >= levels.GetCount()) return -999.0f;
    const float* level = levels.GetAt(levels.FindIndex(position));
    // An empty entry in the list counts as no level, just like a position past its end.
    return level ? *level : -999.0f;
}

std::mutex& RunLock() { return s_RunLock; }

// Runs one storm from clearing the results to storing them; 0 means it could not be run. The order
// matters: PrepareStorm needs the step that SetStormSteps chooses, the time loop needs the arrays
// that PrepareStorm makes, and the results are stored before the scratch data is released.
int CNetworkAnalysis::RunStorm(CRunDriver* view, int runIndex, int stormCount)
{
    {
        const std::lock_guard lock(RunLock());
        g_LegacyEnsembleFile = 0;
    }
    if (!ResetResults(view, runIndex)) return 0;
    // The Rational Method has no storm or time steps of its own, so its results are stored under
    // run 0 with a null storm.
    if (RationalMethodRun()) {
        m_RunIndex = 0;
        const int result = RunRationalMethod(view);
        if (result) StoreStormResults(nullptr, 0, m_Document, StepCountOf(0), 0);
        return result;
    }
    CStorm* storm = GetRunStorm(runIndex);
    if (!storm) return 0;
    storm->m_RunIndex = runIndex;
    SetStormSteps(*storm);
    if (!PrepareStorm(*storm, runIndex)) return 0;
    m_RunIndex = runIndex;
    const int result = RunStormTimeSteps(view, *storm, runIndex, stormCount);
    if (result) StoreStormResults(storm, runIndex, m_Document, StepCountOf(runIndex), 0);
    ReleaseStormScratch(runIndex);
    // The sub-catchments of this storm point at the run storm again, not at a task's own copy of
    // a storm of their own.
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next)
        if (auto* catchment = master->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(WorkingElement(master, runIndex))
                                                                : nullptr)
            if (catchment->m_Storm && !g_RunStorms.Find(catchment->m_Storm)) catchment->m_Storm = storm;
    // Destroys the storm copies made in PrepareStorm. It has to follow the loop above, or
    // sub-catchments would be left pointing at freed storms.
    m_OwnStorms.clear();
    ReleaseStormWorkspace();
    return result;
}

namespace {

// Swapping with an empty temporary gives the memory back at once, where clear() on a vector would
// keep its capacity.
template <class Container>
void FreeContainer(Container& container)
{
    Container().swap(container);
}

} // namespace

void CNetworkAnalysis::ReleaseStormWorkspace()
{
    FreeContainer(m_StepStates);
    FreeContainer(m_StepStateSlots);
    // The slots are gone, so the run they were made for is reset with them; PrepareStorm sets the
    // same value.
    m_StepStateSlotsRun = -2;
    FreeContainer(m_StepNodes);
    FreeContainer(m_StepRoutes);
    m_StepNodesStep = std::numeric_limits<int>::max();
    FreeContainer(m_HglStepNodes);
    FreeContainer(m_OutsideNodeReadings);
    FreeContainer(m_NumberedNodes);
    FreeContainer(m_OutletControl);
    FreeContainer(m_SurfaceConnection);
    FreeContainer(m_SavedPondVolumes);
    FreeContainer(m_PreviousPondVolumes);
    FreeContainer(m_DeliveredThrough);
    FreeContainer(m_OwedFlows);
    FreeContainer(m_StepDeliveryLags);
    FreeContainer(m_PeakRoutes);
    FreeContainer(m_PeakChannels);
}

// Sets the storm's length and step count, then goes once through the network: sub-catchments
// compute their runoff here, while links and nodes get one array per result with a value for every
// step. Returns 0 only when the computation step is not positive.
int CNetworkAnalysis::PrepareStorm(CStorm& storm, int runIndex)
{
    SetStormEndTime(storm);
    if (g_DefaultHydrologicalModel) {
        const int type = g_DefaultHydrologicalModel->m_Type;
        // Adds an hour to the run, as times are in minutes, for these model types or whenever a
        // runoff routing layout is set.
        if (type == 6 || type == 7 || type == 8 || g_RunoffRoutingLayout >= 0) storm.m_EndTime += 60.0f;
    } else if (g_RunoffRoutingLayout >= 0) {
        storm.m_EndTime += 60.0f;
    }
    // The length is kept apart from the end time, because RunStormTimeSteps overwrites m_EndTime
    // with the time actually reached.
    storm.m_RunLength = storm.m_EndTime;
    const float dt = storm.m_ComputationStep;
    // Written as a negated test so that a NaN step is refused too, before it is divided by.
    if (!(dt > 0.0f)) return 0;
    // Rounds up to whole steps: 61 minutes at a step of 2 gives 30.5 + 0.999, so 31 steps and 32
    // values, step 0 included. RunStormTimeSteps repeats the formula and the two must agree, since
    // its loop indexes arrays of this size.
    const int n = static_cast<int>(storm.m_RunLength / dt + 0.999f);
    const int values = n + 1;
    m_StepValues = values;
    m_StepStateSlotsRun = -2;   // the storm's elements: the step-state slots are made again
    g_LevelsAssignedMessageShown = 0;
    const int position = StormPosition(&storm);
    // Text that is not a number reads as 0, which leaves every link with one reach before the
    // rules below are applied.
    const float spacing = static_cast<float>(std::atof(g_MaxSolutionPointSpacing.c_str()));

    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, runIndex);
        if (!e) continue;
        e->PrepareForRun(&storm);
        // When the run works on a copy of a basin, the master is prepared as well, once, at the
        // first storm. With m_LeaveMasterBasins set it is only noted as due.
        if (e != master && e->m_Kind == kKindDetentionBasin && runIndex == 0) {
            if (m_LeaveMasterBasins)
                m_MasterBasinsDue = true;
            else
                master->PrepareForRun(nullptr);
        }

        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            CStorm* own = &storm;
            // Choices count from 1 in the storm list, so a choice of 3 takes the entry at index 2.
            // Zero, or a number beyond the list, leaves the sub-catchment on the run's storm. The
            // test on runIndex keeps the lookup inside the choice array.
            if (!g_EnsembleMode && runIndex < kCatchmentStormChoiceCount) {
                const auto& slots = g_RunStormSet == 2 ? catchment->m_MinorStormChoice : catchment->m_MajorStormChoice;
                const int choice = slots[static_cast<std::size_t>(runIndex)];
                if (choice > 0 && choice <= g_StormList.GetCount()) {
                    CStorm* chosen = g_StormList.GetAt(g_StormList.FindIndex(choice - 1));
                    if (chosen && chosen != &storm) {
                        // The chosen storm runs at this storm's steps over this storm's length; a task
                        // of a parallel run works on a copy of its own, since other tasks may use the
                        // same storm at the same time.
                        auto copy = std::make_unique<CStorm>(*chosen);
                        copy->m_ComputationStep = storm.m_ComputationStep;
                        copy->m_StorageStep = storm.m_StorageStep;
                        own = copy.get();
                        // The list owns the copy and the sub-catchment holds a plain pointer to
                        // it, which stays valid until RunStorm clears the list.
                        m_OwnStorms.push_back(std::move(copy));
                    }
                }
            }
            // Has to be set before ComputeRunoff, so that a chosen storm covers the same length as
            // the run's storm.
            own->m_RunLength = storm.m_RunLength;
            catchment->m_Storm = own;
            catchment->ComputeRunoff();
            continue;
        }

        if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            const float length = link->m_Length;
            // The reach count is made odd and at least 1. A length of 95 at a spacing of 10 gives
            // 10.5, cut to 10 and raised to 11; a length of 100 gives 11 directly.
            int reaches = spacing > 0.0f ? static_cast<int>(length / spacing + 1.0f) : 1;
            if (reaches % 2 == 0) ++reaches;
            reaches = std::max(reaches, 1);
            if (link->m_Kind == kKindPipe && g_ProceduresVersion > 2018.07) reaches = 1;
            // Tested before the area share below, so with the lite model a route keeps a single
            // reach even when it carries runoff from its downstream sub-catchment.
            if (link->m_Kind == kKindOverflowRoute && g_UnsteadyHydraulics && g_LiteHydraulics) {
                reaches = 1;
            } else if (const auto* route = link->m_Kind == kKindOverflowRoute ? dynamic_cast<const COverflowRoute*>(link)
                                                                              : nullptr;
                       route && route->m_DownstreamAreaShare > 0.001f) {
                // A route that carries part of its downstream sub-catchment's runoff takes it in at
                // its interior reach nodes, so it has some whatever its length.
                reaches = std::max(reaches, 3);
            }
            // A link worked on without copies, storm after storm, keeps the highest level at each of
            // its points over the run's storms, as the storms' copies of a parallel run give it back.
            const bool keepPeakProfile =
                e == master && runIndex > 0 && link->m_MaxLevels && link->m_ReachCount == reaches;
            link->m_ReachCount = reaches;
            const bool liteRoute = link->m_Kind == kKindOverflowRoute && g_UnsteadyHydraulics && g_LiteHydraulics;
            // The level arrays have reaches + 1 entries, one for each end of a reach, so the reach
            // count must be final by now.
            if (g_RunPurpose != 6 && !liteRoute) {
                if (!keepPeakProfile) {
                    delete[] link->m_MaxLevels;
                    link->m_MaxLevels = NewSeries(reaches + 1, -9999.0f);
                }
                // Only the unsteady models write levels along a link, and only for storms run one
                // by one: the basic model and ensembles keep an empty entry in its place, so that
                // entry k of the list stays storm k.
                float* profile = StepLevelsAlongLinks()
                                     ? NewResultSeries(static_cast<long long>(reaches + 1) * values)
                                     : nullptr;
                link->m_LevelSeriesPerStorm.AddTail(profile);
                link->m_CurrentLevelSeries = profile;
            }
            // The same array goes into the per-storm list and into the current pointer: what the
            // step loop writes through m_CurrentSeries is the storm's entry in the list. The other
            // series below follow the same pattern.
            float* flow = NewSeries(values, 0.0f);
            link->m_StormSeries.AddTail(flow);
            link->m_CurrentSeries = flow;
            float* second = NewSeries(values, 0.0f);
            link->m_SecondSeriesPerStorm.AddTail(second);
            link->m_CurrentSecondSeries = second;
            if (auto* route = dynamic_cast<COverflowRoute*>(link)) {
                float* routed = NewSeries(values, 0.0f);
                route->m_OutflowSeriesPerStorm.AddTail(routed);
                route->m_CurrentOutflowSeries = routed;
                // The cast also accepts links of other kinds built on the route class; these get
                // an outflow series but no pit overflow series.
                if (route->m_Kind == kKindOverflowRoute) {
                    float* overflow = NewSeries(values, 0.0f);
                    route->m_PitOverflowSeriesPerStorm.AddTail(overflow);
                    route->m_CurrentPitOverflowSeries = overflow;
                }
            } else {
                link->ResetRoutingLagForRun();
            }
            // The members of a multi-channel are not reached as links of their own here, so they
            // get their flow series and the reach count from the parent.
            if (auto* multi = dynamic_cast<CMultiChannel*>(link))
                for (int i = 0; i < multi->GetMemberCount(); ++i)
                    if (CIrregularChannel* member = multi->GetMember(i)) {
                        member->m_ReachCount = reaches;
                        float* memberFlow = NewSeries(values, 0.0f);
                        member->m_StormSeries.AddTail(memberFlow);
                        member->m_CurrentSeries = memberFlow;
                    }
            if (CPipe* pipe = AsPipe(link)) {
                pipe->m_RunUpstreamLevels.assign(static_cast<std::size_t>(values), -9999.0f);
                pipe->m_RunDownstreamLevels.assign(static_cast<std::size_t>(values), -9999.0f);
            }
            continue;
        }

        auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr;
        if (!node) continue;
        // Has to come first, because the starting levels below are written into the level series
        // it makes.
        AddNodeStepSeries(*node, values);
        // A plain node without an outgoing link is an outlet: its level is the storm's tailwater
        // at every step, or -999 when it has none.
        if (node->m_Kind == kKindNode && !node->m_OutgoingLink) {
            node->m_OutletLevel = TailwaterLevel(*node, position);
            std::fill(node->m_LevelSeries, node->m_LevelSeries + values, node->m_OutletLevel);
        } else if (auto* basin = node->m_Kind == kKindDetentionBasin ? ElementAs<CDetentionBasin>(node) : nullptr) {
            // A basin starts empty at its lowest storage level unless it has a given initial level
            // or the tailwater of its downstream node stands higher. With a lowest level of 10.0,
            // a tailwater of 10.5 starts it at 10.5 with the matching volume, while 9.8 leaves it
            // at 10.0 with none.
            const float lowest = basin->m_StorageLevels.empty() ? 0.0f : basin->m_StorageLevels.front();
            float level = lowest;
            double volume = 0.0;
            if (basin->m_InitialLevelMode == 1) {
                level = static_cast<float>(
                    std::atof((g_RunStormSet == 1 ? basin->m_MajorInitialLevel : basin->m_MinorInitialLevel).c_str()));
                volume = basin->VolumeAtLevel(level, g_UnsteadyHydraulics ? 0 : 1);
            } else if (basin->m_DownstreamNode && basin->m_DownstreamNode != basin) {
                const float tailwater = TailwaterLevel(*basin->m_DownstreamNode, position);
                if (tailwater > -998.0f && tailwater > lowest) {
                    level = tailwater;
                    volume = basin->VolumeAtLevel(level, 1);
                }
            }
            // The volume at the start of the step is set together with the current one, so the
            // first step begins with no change in storage.
            basin->m_Volume = basin->m_StepStartVolume = volume;
            std::fill(node->m_LevelSeries, node->m_LevelSeries + values, level);
        }
    }
    return 1;
}

// Takes a snapshot of the water stored in each pit, indexed by the node's position in
// g_OrderedNodes. The flag array tells a pit that holds nothing from a node that is no pit.
void CNetworkAnalysis::SavePondVolumes(int runIndex)
{
    const auto count = static_cast<std::size_t>(g_OrderedNodes.GetCount());
    m_SavedPondVolumes.assign(count, 0.0f);
    m_HasSavedPondVolume.assign(count, 0);
    std::size_t position = 0;
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (const auto* pit = node->m_Kind == kKindPit ? ElementAs<const CPit>(node) : nullptr) {
            m_SavedPondVolumes[position] = pit->m_StoredVolume;
            m_HasSavedPondVolume[position] = 1;
        }
        // Advances for every node, pit or not, to keep the positions in line with g_OrderedNodes.
        ++position;
    }
}

// Gives what a link hands to its lower node at step k without changing any record, so it can be
// asked again within the step. If step 6 was the last one delivered, step 7 with lag 0 gives the
// flow of step 7, while step 7 with lag 1 gives only what is owed.
float CNetworkAnalysis::DeliveredLinkFlow(const CConveyance& link, int k, int lag) const
{
    // Without tracking, a link simply delivers the flow of its lag before, and nothing until that
    // many steps have passed.
    if (!m_TrackDeliveries) return k - lag >= 0 ? SeriesAt(link.m_CurrentSeries, k - lag) : 0.0f;
    const auto through = m_DeliveredThrough.find(&link);
    const int delivered = through == m_DeliveredThrough.end() ? -1 : through->second;
    // A new step's flow; or, when the lag grew and the node has already taken that step's flow, the
    // flow the link owes from the steps it skipped when its lag shrank.
    if (k - lag > delivered) return SeriesAt(link.m_CurrentSeries, k - lag);
    const auto owed = m_OwedFlows.find(&link);
    return owed == m_OwedFlows.end() ? 0.0f : owed->second;
}

// The lag the hand-over used for the link in this step, which may differ from its routing lag.
// Records carry a step stamp, so one left from an earlier step is ignored and the given lag is
// used.
int CNetworkAnalysis::DeliveryLag(const CConveyance& link, int lag) const
{
    const auto it = m_StepDeliveryLags.find(&link);
    return it == m_StepDeliveryLags.end() || it->second.step != m_DeliveryStep ? lag : it->second.lag;
}

// Books the step's deliveries. If step 4 was the last delivered and step 7 arrives with lag 0,
// steps 5 and 6 are added to the owed flow and 7 becomes the last. If the lag then grows to 3,
// step 8 would deliver step 5 again; DeliveredLinkFlow gives the owed flow instead, and it is
// cleared here.
void CNetworkAnalysis::CompleteDeliveries(int k)
{
    for (const auto& [link, recorded] : m_StepDeliveryLags) {
        if (recorded.step != m_DeliveryStep) continue;
        const int lag = recorded.lag;
        // A link seen for the first time starts at -1, nothing delivered; an existing record is
        // left as it is.
        auto [through, added] = m_DeliveredThrough.try_emplace(link, -1);
        float& owed = m_OwedFlows[link];
        const int taken = k - lag;
        if (taken > through->second) {
            // The steps the lag skipped stay in the link, owed to the node below.
            for (int j = through->second + 1; j < taken; ++j) owed += SeriesAt(link->m_CurrentSeries, j);
            through->second = taken;
        } else {
            owed = 0.0f;
        }
    }
    // Makes all lags recorded in this step out of date at once, without emptying the map.
    ++m_DeliveryStep;
}

// Sums what arrives at the outlets in step i: runoff, base flow, inflow hydrographs, routes and
// links. The links are read with the lags the hand-over recorded, so it must be called before
// CompleteDeliveries moves the records on.
double CNetworkAnalysis::OutletInflow(int runIndex, int i, float dt) const
{
    const bool rational = RationalMethodRun();
    double q = 0.0;
    for (Node* master : g_OrderedNodes) {
        const Node* node = WorkingElement(master, runIndex);
        if (node->m_Kind != kKindNode || node->m_OutgoingLink || !node->m_OutgoingRoutes.IsEmpty()) continue;
        if (node->m_Catchment) q += SeriesAt(node->m_Catchment->m_CurrentSeries, i);
        q += node->m_BaseFlow + node->GetInflowHydrographValue(i, dt);
        for (const CConveyance* link : node->m_IncomingLinks) {
            if (!link) continue;
            q += link->m_Kind == kKindOverflowRoute ? RouteDeliveredFlow(*link, i, rational)
                                                    : DeliveredLinkFlow(*link, i, DeliveryLag(*link, link->m_RoutingLag));
        }
    }
    return q;
}

// Sets the starting flow of each outgoing link to the node's base flow plus the starting flows of
// its incoming links: 0.01 with 0.02 and 0.03 coming in gives 0.06. It relies on g_OrderedNodes
// running downstream, so that the incoming values are already set. The time loop later compares
// against these flows to tell when the network has drained.
void CNetworkAnalysis::ResetLinkStartValues(int runIndex)
{
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!node) continue;
        // A pit with its own base flow switched on keeps the starting flow its outgoing link
        // already has.
        if (auto* pit = node->m_Kind == kKindPit ? ElementAs<CPit>(node) : nullptr; pit && pit->m_BaseFlowOn) continue;
        CConveyance* out = node->m_OutgoingLink;
        if (!out) continue;
        float start = node->m_BaseFlow;
        for (CConveyance* in : node->m_IncomingLinks)
            if (in) start += in->m_StartFlow;
        out->m_StartFlow = start;
        if (out->m_CurrentSeries) out->m_CurrentSeries[0] = start;
    }
}

// Runs the steps of a prepared storm. Each step hands the flows downstream, solves levels, adds to
// the water balance, books the deliveries and raises the peaks, in that order. Returns 0 when the
// model cannot be built or a step fails; a run stopped by the user still returns 1 with the steps
// it completed.
int CNetworkAnalysis::RunStormTimeSteps(CRunDriver* view, CStorm& storm, int runIndex, int stormCount)
{
    {
        const std::lock_guard lock(RunLock());
        g_LegacyEnsembleFile = 0;
    }
    const float dt = storm.m_ComputationStep;
    int n = static_cast<int>(storm.m_RunLength / dt + 0.999f);
    ResetLinkStartValues(runIndex);
    auto* unsteady = g_UnsteadyHydraulics ? dynamic_cast<CUnsteadyAnalysis*>(this) : nullptr;
    if (g_UnsteadyHydraulics) {
        if (!unsteady) {
            ReportStormMessage("The lite and full unsteady hydraulic models need their own run object.");
            return 0;
        }
        if (!unsteady->BuildModel(storm, StormPosition(&storm), runIndex)) {
            unsteady->FreeModel();
            return 0;
        }
    }
    // Number of basic time steps in one computation step, used only to space out the progress
    // display. The small addition keeps a quotient such as 2.99999 from being cut to 2.
    const int r = g_TimeStep > 0.0f ? static_cast<int>(dt / g_TimeStep + 0.0001f) : 1;
    const bool rational = RationalMethodRun();
    const double seconds = static_cast<double>(dt) * 60.0;
    m_StormBalance = StormWaterBalance();
    m_TrackDeliveries = true;
    // The records are keyed by link pointers and step numbers of one storm, so none may carry over
    // from the storm before.
    m_DeliveredThrough.clear();
    m_OwedFlows.clear();
    m_StepDeliveryLags.clear();
    // Outside this loop (the Rational Method's) links deliver the flow of their lag before.
    struct StopTracking {
        bool& tracking;
        ~StopTracking() { tracking = false; }
    } stopTracking{m_TrackDeliveries};
    // The basic model's balance counts the change in stored water, so the volume already in the
    // basins is taken before the first step.
    const double heldAtStart = g_UnsteadyHydraulics ? 0.0 : BasinVolume(runIndex);
    m_PeakRoutes.clear();
    m_PeakChannels.clear();
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        if (auto* route = master->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(WorkingElement(master, runIndex))
                                                              : nullptr)
            m_PeakRoutes.push_back(route);
        if (auto* channel = master->m_Kind == kKindChannel || master->m_Kind == kKindIrregularChannel
                                ? dynamic_cast<CIrregularChannel*>(WorkingElement(master, runIndex))
                                : nullptr)
            m_PeakChannels.push_back(channel);
    }
    int i = 0;
    int stoppedAt = -1;
    for (; i < n; ++i) {
        if (view && view->EscapePressed()) {
            // Shortening the count instead of leaving the loop lets the current step finish, so
            // its results are complete.
            n = i + 1;
            g_RunAborted = 1;
        }
        // The abort flag is global and may also be set elsewhere; the storm then ends after this
        // step in the same way.
        if (g_RunAborted && i + 1 < n) n = i + 1;
        // With r = 5 the display is refreshed every 20 steps. Progress is in thousandths: step 50
        // of 200 shows as 250.
        if (g_RunMode != 0 && view && (static_cast<long long>(i) * r) % 100 == 0) {
            view->SetStormProgress(runIndex, static_cast<int>(static_cast<long long>(i) * 1000 / n));
            view->ShowRunProgress(stormCount);
        }

        // Hand-over, upstream first.
        for (Node* master : g_OrderedNodes) {
            Node* node = WorkingElement(master, runIndex);
            // Kept before PassFlowToOutlet, which can change the stored volume.
            if (const auto* pit = node->m_Kind == kKindPit ? ElementAs<const CPit>(node) : nullptr)
                m_PreviousPondVolumes[node] = pit->m_StoredVolume;
            // The inflow is gathered in two parts: s from overflow routes and the sub-catchment, p
            // from the other links.
            float s = 0.0f;
            double p = 0.0;
            const bool outIsPipe = node->m_OutgoingLink && node->m_OutgoingLink->m_Kind == kKindPipe;
            for (CConveyance* link : node->m_IncomingLinks) {
                if (!link) continue;
                int lag = link->m_RoutingLag;
                if (CPipe* pipe = AsPipe(link)) {
                    // A pipe whose upstream water level stood above its crown at the step before
                    // delivers without lag, provided it discharges into another pipe. With an
                    // invert of 10.0 and a height of 0.45, a level of 10.5 is enough. Step 0 has
                    // no earlier level to look at.
                    if (i >= 1 && outIsPipe && pipe->m_UpstreamNode &&
                        SeriesAt(pipe->m_UpstreamNode->m_LevelSeries, i - 1) > pipe->m_UpstreamInvert + BarrelHeight(*pipe))
                        lag = 0;
                    // Comes after the test above and overrides it: a pipe into a basin delivers
                    // with a lag of one step.
                    if (node->m_Kind == kKindDetentionBasin) lag = 1;
                }
                if (link->m_Kind == kKindOverflowRoute) {
                    s += RouteDeliveredFlow(*link, i, rational);
                } else if (node->m_Kind == kKindDetentionBasin) {
                    // A basin keeps its own balance of what its links bring.
                    if (i >= lag) p += SeriesAt(link->m_CurrentSeries, i - lag);
                } else {
                    p += DeliveredLinkFlow(*link, i, lag);
                    // CompleteDeliveries and OutletInflow need the lag really used here, not the
                    // link's routing lag.
                    RecordDeliveryLag(*link, lag);
                }
            }
            if (node->m_Catchment) s += SeriesAt(node->m_Catchment->m_CurrentSeries, i);
            const float own = node->GetInflowHydrographValue(i, dt);
            SplitOwnInflow(*node, own, s, p);
            // Taken after the node's own inflow has been shared out, so that before - s below is
            // exactly the part PassFlowToOutlet did not accept.
            const float before = s;
            node->PassFlowToOutlet(s, p, i, runIndex);
            node->m_LargestFlow = std::max(node->m_LargestFlow, s);
            for (CConveyance* route : node->m_OutgoingRoutes) {
                if (!route || !route->m_CurrentSeries) continue;
                float q = 0.0f;
                const auto* pit = node->m_Kind == kKindPit ? ElementAs<const CPit>(node) : nullptr;
                // A sag pit spills only the volume above its full pond, spread over the step: 90
                // stored against 60 full, over a step of 60 seconds, gives 0.5. A negative full
                // volume counts as zero.
                if (pit && pit->m_PitKind == CPit::kSag)
                    q = std::max(0.0f, pit->m_StoredVolume - std::max(pit->FullPondVolume(), 0.0f)) / static_cast<float>(seconds);
                else if (route->IsStream())
                    q = node->m_HandedOverFlow;
                else
                    q = std::max(0.0f, before - s);
                // Without an outgoing link the flow of the incoming links has no other way on, so
                // the route carries it too.
                if (!node->m_OutgoingLink) q += static_cast<float>(p);
                route->m_CurrentSeries[i] = q;
                // The route's outflow of the step from this inflow; the overflow pass after the
                // solution routes the step again with its final inflow and keeps the storage.
                if (auto* routed = ElementAs<COverflowRoute>(route)) routed->RouteFlowForStep(i, dt, 0);
            }
        }

        // Saved once all nodes have taken their inflow and before the level solution of the step.
        SavePondVolumes(runIndex);
        if (!g_UnsteadyHydraulics && !UpdateNodeLevels(i, n, runIndex, dt)) return 0;
        // The hydraulics are solved only in run mode 2: by the unsteady model if there is one,
        // otherwise by the hydraulic grade line step.
        if (g_RunMode == 2 && unsteady) {
            if (!unsteady->RunTimeStep(i, storm, runIndex)) {
                unsteady->FreeModel();
                return 0;
            }
            if (g_RunAborted) {
                // An abort inside the unsteady step leaves at once, skipping the deliveries and
                // peaks below; stoppedAt still counts this step among those that ran.
                stoppedAt = i;
                n = i + 1;
                break;
            }
        } else if (g_RunMode == 2 && !SolveHglStep(i, runIndex, dt)) {
            return 0;
        }
        // What reaches the outlets of the network (the nodes that pass their water nowhere) leaves
        // it; the routes' outflows of the step are final now.
        if (!g_UnsteadyHydraulics) m_StormBalance.outflow += OutletInflow(runIndex, i, dt) * seconds;
        // Has to follow OutletInflow, which reads the same lags and owed flows that are booked and
        // cleared here.
        CompleteDeliveries(i);

        // Peaks of the channel sections, and the running peak of every route from the step before.
        if (i >= 1)
            for (COverflowRoute* route : m_PeakRoutes) route->RaiseRunningPeak(i - 1);
        for (CIrregularChannel* channel : m_PeakChannels) {
            for (int k = 0; k < channel->GetSectionCount(); ++k)
                if (CCrossSection* section = channel->GetSection(k))
                    section->m_PeakWaterLevel = std::max(section->m_PeakWaterLevel, section->m_CurrentWaterLevel);
        }

        // The network has drained back to its starting flows after the storm's end.
        if (storm.m_EndTime < static_cast<float>(i) * dt) {
            bool flowing = false;
            for (Node* master : g_OrderedNodes) {
                const Node* node = WorkingElement(master, runIndex);
                const CConveyance* out = node->m_OutgoingLink;
                // The margin of 0.001 keeps rounding, or a very slow tail, from holding the run
                // open.
                if (out && SeriesAt(out->m_CurrentSeries, i) > out->m_StartFlow + 0.001f) {
                    flowing = true;
                    break;
                }
            }
            if (!flowing) {
                stoppedAt = i;
                // Here n becomes the stored step count and no longer the loop bound. Drained at
                // step 130, it is 129, while stoppedAt stays 130 and the water balance covers 131
                // steps.
                n = i - 1;
                if (view) {
                    view->SetStormProgress(runIndex, 1000);
                    view->ShowRunProgress(stormCount);
                }
                break;
            }
        }
    }
    if (unsteady) unsteady->FreeModel();
    // The water balance over the steps that ran.
    const int stepsRun = stoppedAt >= 0 ? stoppedAt + 1 : n;
    AddStormInflows(m_StormBalance, runIndex, stepsRun, dt);
    if (unsteady) {
        // The unsteady model keeps its volumes as a list of run and value; the last entry is taken
        // as this storm's, and an empty list gives 0.
        const auto last = [](const std::vector<std::pair<int, double>>& values) {
            return values.empty() ? 0.0 : values.back().second;
        };
        m_StormBalance.outflow = last(unsteady->m_OutfallVolumeByStorm) - unsteady->m_StormRouteOutfallVolume;
        m_StormBalance.stored = unsteady->m_StormHeldVolumeChange;
        // With the lite model the water still held in the overflow routes is added separately to
        // the stored volume.
        if (g_LiteHydraulics) m_StormBalance.stored += RouteHeldVolume(runIndex, stepsRun - 1, dt);
        m_StormBalance.lost = last(unsteady->m_FloodedVolumeByStorm) + unsteady->m_StormUncapturedVolume;
    } else {
        // Stored means the change over the storm: what the network holds after the last step less
        // what the basins held at the start.
        m_StormBalance.stored = BasicModelHeldVolume(runIndex, stepsRun - 1, dt) - heldAtStart;
    }
    m_StormBalance.computed = true;
    m_WaterBalanceByStorm.emplace_back(runIndex, m_StormBalance);
    const int last = stoppedAt >= 0 ? stoppedAt : n;
    // From here on m_EndTime is the time reached, not the planned end. A full run of 31 steps of 2
    // minutes gives 60; one that drained at step 130 gives 129 steps' time.
    storm.m_EndTime = static_cast<float>(last - 1) * dt;
    // RunStorm reads this count back through StepCountOf when it stores the results, so it must be
    // set before returning.
    if (runIndex >= 0 && static_cast<std::size_t>(runIndex) < g_StepCounts.size())
        g_StepCounts[static_cast<std::size_t>(runIndex)] = n;
    return 1;
}
