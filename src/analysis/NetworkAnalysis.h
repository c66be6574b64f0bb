#pragma once
// The analysis of the network for one run. The run driver keeps one on the stack for the set-up
// steps (time step, network order, storm list, result buffers) and one per storm task (or one for a
// sequential run) that runs storms: CBasicAnalysis for the basic hydraulic model. Everything a storm
// touches is reached through the element container, the ordered node list and, in a parallel run,
// the working copies of the storm's run index.
//
// Flows in m³/s, levels in m, volumes in m³, times in minutes.

#include "analysis/PreRunChecks.h"
#include "analysis/WaterBalance.h"
#include "platform/SafePtrList.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CConveyance;
class CIrregularChannel;
class COverflowRoute;
class CPipe;
class CPit;
class CRunDriver;
class CStorm;
class CVessaDoc;
class Node;
class cadshape;
class shapelist;

// The pre-run checks (CPreRunChecks) are operations of the analysis object.
class CNetworkAnalysis : public CPreRunChecks {
public:
    explicit CNetworkAnalysis(CVessaDoc* document);
    virtual ~CNetworkAnalysis();
    CNetworkAnalysis(const CNetworkAnalysis&) = delete;
    CNetworkAnalysis& operator=(const CNetworkAnalysis&) = delete;

    // ----- Network set-up (the order of the nodes from the top of the network downstream).

    // Orders every node reached from the top nodes into g_OrderedNodes, upstream nodes first, and
    // gives each node its sub-catchment, outlet node and upstream nodes. 1 when ordered; 0 after a
    // refusal (its message shown; quiet hides only the message about a route without downstream
    // node, and only with allowReorder).
    int SetUpNetwork(int quiet, int allowReorder);
    // Marks the overflow routes and pumps that carry flow back up the network; 1 when a route was
    // newly marked.
    int MarkReversedRoutes();
    // The document's list of elements in network order.
    void BuildNetworkOrderList(CSafePtrList<Node>& topNodes);
    int SetUpRunoffRoutingLayout();
    int HasRorbCatchment();
    // Clears the results of the previous run and allocates every per-storm result array (the
    // master elements for runIndex -1, else the working copies of that run index). 0 when memory ran
    // out (after its message).
    int ResetResults(CRunDriver* view, int runIndex);
    int AllocateStormResults(int runIndex);
    // Frees the per-step arrays the elements keep from the previous run.
    void FreeStepArrays();

    // ----- Storms of the run, time step and storm length.

    void BuildRunStormList(int stormSet);
    void ChooseTimeStep(int quiet);
    void SetStormEndTime(CStorm& storm);
    // The storm's computation and storage steps for this run.
    void SetStormSteps(CStorm& storm) const;

    // ----- One storm.

    // Runs run storm runIndex (the Rational Method's one pass under that model). 1 when the storm
    // ran (also when Esc ended it early), 0 when it was refused or a hydraulic step failed.
    int RunStorm(CRunDriver* view, int runIndex, int stormCount);
    int PrepareStorm(CStorm& storm, int runIndex);
    void ResetLinkStartValues(int runIndex);
    int RunStormTimeSteps(CRunDriver* view, CStorm& storm, int runIndex, int stormCount);

    // ----- Rational Method run.

    int RunRationalMethod(CRunDriver* view);
    void ComputeRationalPeakFlows();
    void SetRationalRunLength();

    // ----- Design runs (DesignRun.cpp).

    // Designs the outgoing pipe of every node from the top of the network down. excess becomes the
    // largest raise a pipe needs to meet its specified outlet level (0 when none). 1 when every pipe
    // was designed; 0 when a pipe's design failed (after its message).
    int DesignPipes(float& excess);
    // A pit's incoming pipe inverts aligned and its highest allowed water level (Node::m_OutletLevel)
    // set from its surface, freeboard and the levels upstream; nothing for other nodes.
    void SetPitDesignLevels(Node* node);
    // The storm runs of the document's design: every pit at its smallest size, then the minor and
    // the major storms.
    void RunDesignStorms(CRunDriver* view);

    // ----- Storm results.

    void StoreStormResults(CStorm* storm, int runIndex, CVessaDoc* document, int stepCount, int keepPipeLevels);
    // Once the storm's results are stored: frees the per-step arrays of the storm that nothing reads
    // afterwards (the nodes' outlet-HGL series, the links' second series, the run levels of a
    // working copy's pipes);
    // their per-storm list entries stay in place, empty, so that entry k remains storm k. Of the
    // series kept, one that holds the same value at every step becomes the shared read-only array of
    // that value (a route that never ran, a level that never moved).
    void ReleaseStormScratch(int runIndex);
    // Once a storm has ended: frees what its steps worked in (the records of the step states, the
    // step's node lists and the per-node and per-link tables), which the next storm makes again. The
    // run object of a parallel run's storm lives to the end of the run and would keep it.
    void ReleaseStormWorkspace();

    // ----- Basic hydraulic model.

    // Node levels before the pressure solution: every node's own level, downstream first.
    int UpdateNodeLevels(int step, int stepCount, int runIndex, float stepLength);
    // After the solution: outlet capacities, surplus flows as surface overflow, pond storage or
    // route inflow, and the flags that say so.
    void ResolveSurchargeAndOverflow(int step, int runIndex, float stepLength);
    // The nodes of g_OrderedNodes as the basic model's node passes take them at every step: the
    // working copy, the same as a pit, the first outgoing route and the outgoing overflow routes.
    // Found at a storm's first step (or when the run or the node count changes), not at every step.
    struct StepNode {
        Node* node = nullptr;
        CPit* pit = nullptr;
        CConveyance* route = nullptr;              // the first outgoing route
        COverflowRoute* overflowRoute = nullptr;   // that route as an overflow route
        std::size_t routesBegin = 0;               // the node's overflow routes in m_StepRoutes
        std::size_t routesEnd = 0;
    };
    const std::vector<StepNode>& StepNodes(int step, int runIndex);
    std::vector<StepNode> m_StepNodes;
    std::vector<COverflowRoute*> m_StepRoutes;
    int m_StepNodesRun = 0;
    int m_StepNodesStep = std::numeric_limits<int>::max();   // the last step asked for; max: none yet
    // One time step of the basic model. 1 when done; 0 when the pressure solution failed three
    // times (after its message).
    int SolveHglStep(int step, int runIndex, float stepLength);

    // Pressure solutions of the step made so far; the solver's statistics of the last one.
    int m_SolutionsThisStep = 0;
    int m_TrialsOfLastSolution = 0;
    int m_FillInOfLastSolution = 0;
    long long m_Solutions = 0;
    long long m_Trials = 0;
    // Steps that settled: a solution left the step's whole state as an earlier solution of the step
    // had left it, so that the further solutions would go round the same cycle, and the step ends
    // where the last of them would have left it.
    long long m_SettledSteps = 0;
    long long m_SettledStepsInCycles = 0;   // of them, those whose solutions took turns
    // For the tests and benchmarks: a settled step still makes all its solutions, and the steps
    // whose later solutions left a state other than the settled one are counted (always 0).
    bool m_SolveSettledSteps = false;
    long long m_SettledStepsThatMoved = 0;
    // A run whose copies are merged while other storms still run leaves the basins themselves
    // alone during the storms: storm 0's preparation only notes (m_MasterBasinsDue) that the
    // driver prepares them once the storms are done, before the last storm's copies are merged.
    bool m_LeaveMasterBasins = false;
    bool m_MasterBasinsDue = false;
    // For the tests and benchmarks: every node outside the pressure network is worked out after
    // every solution, also when nothing it reads has moved (m_OutsideNodeReadings).
    bool m_ReworkOutsideNodes = false;

    // ----- Fields, in declared order.
    int m_HasBasins = 0;
    std::string m_Message;
    int m_RunIndex = 0;
    int m_StepValues = 0;   // values of each per-step array of the storm being run (steps + 1)
    CVessaDoc* m_Document = nullptr;
    shapelist* m_Network = nullptr;
    // Pressure solutions that stopped at the solver's trial limit with the last trial accepted, per
    // run index of the storms this object ran (a sequential run's one object runs them all).
    std::vector<int> m_UnconvergedSolutions;
    // Counts one such solution for the storm being run (m_RunIndex).
    void CountUnconvergedSolution();
    // The water balance of the storm being run, and per storm this object ran (run index, balance).
    StormWaterBalance m_StormBalance;
    std::vector<std::pair<int, StormWaterBalance>> m_WaterBalanceByStorm;

protected:
    // Steps G to J after a pressure solution (flows in L/s per barrel and heads in m, indexed by
    // pressure number); true when a node changed state.
    bool TakeBackPressureResults(int step, int runIndex, float stepLength, const std::vector<float>& flows,
                                 const std::vector<float>& twinFlows, const std::vector<float>& heads);
    // Shows a message of the storm, or, in a task of a parallel run, keeps it in m_Message.
    void ReportStormMessage(const std::string& text);
    // Everything a pressure solution of step k and the taking back of its results read that they
    // also write, bit for bit: each element's values of the step, the pits' pond volumes, the basins'
    // volumes, the highest levels and peak flows so far, the nodes' control and surface states, and
    // which narrower surface connections the step has tried. The build of the network, the solver
    // and the taking back depend on nothing else that changes within the step, so a capture equal to
    // an earlier one of the step means that the solutions from there repeat those that followed it.
    struct StepState {
        std::uint64_t hash = 0;   // of the values, compared first
        // The values are the first count entries; the rest is memory kept for later captures.
        std::size_t count = 0;
        std::vector<std::uint32_t> values;
        // m_OutletControl and m_SurfaceConnection as they were (what a solution set, and where it
        // set nothing).
        std::vector<std::int8_t> outletControl;
        std::vector<std::int8_t> surfaceConnection;
        bool narrowSurfaceConnection = false;
        bool narrowerSurfaceConnection = false;
        bool operator==(const StepState& other) const
        {
            return hash == other.hash && count == other.count &&
                   std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count), other.values.begin()) &&
                   outletControl == other.outletControl && surfaceConnection == other.surfaceConnection &&
                   narrowSurfaceConnection == other.narrowSurfaceConnection &&
                   narrowerSurfaceConnection == other.narrowerSurfaceConnection;
        }
    };
    void CaptureStepState(int step, int runIndex, bool narrow, bool narrower, StepState& state) const;
    std::vector<StepState> m_StepStates;   // of the step being solved, kept for their memory
    // What a capture reads of each element of the network, in container order: the element (copy of
    // the run index) and which of its values count. Made once per storm (PrepareStepStateSlots).
    struct StepStateSlot {
        enum What : std::uint8_t { kNode, kPit, kBasin, kLink, kPipe, kRoute, kMultiChannel, kOther };
        const cadshape* element = nullptr;
        What what = kOther;
    };
    std::vector<StepStateSlot> m_StepStateSlots;
    int m_StepStateSlotsRun = -2;                   // run index the slots were made for; -2 none
    const shapelist* m_StepStateSlotsNetwork = nullptr;
    // True when it made them (a new storm, run index or network).
    bool PrepareStepStateSlots(int runIndex);
    // The ordered nodes (copies of the run index) of the step being solved, top nodes first.
    std::vector<Node*> m_HglStepNodes;
    // The flows, twin-pipe flows and heads of the last solution, by pressure number; kept from
    // solution to solution for their memory.
    std::vector<float> m_SolvedFlows;
    std::vector<float> m_SolvedTwinFlows;
    std::vector<float> m_SolvedHeads;
    // A node outside the pressure network is worked out again after every solution of a step, yet
    // what it reads that a solution can move is only its downstream node's level and the upstream
    // levels of its incoming pipes (while no neighbour is in the network). What it read and whether
    // it asked for another solution, per position in m_HglStepNodes, for the step m_HglStepSerial:
    // with the same readings it would write again exactly what it wrote, so it is left as it is.
    struct OutsideNodeReading {
        long long serial = -1;   // the step the reading belongs to; another step's is void
        bool changed = false;    // the node asked for another solution
        std::uint32_t downstreamLevel = 0;
        std::array<std::uint32_t, 4> incomingLevels{};
    };
    std::vector<OutsideNodeReading> m_OutsideNodeReadings;
    long long m_HglStepSerial = 0;
    // What the taking back of results walks after every solution, found once per storm for the
    // step's node list (PrepareTakeBack): the nodes that may lie outside the network with what they
    // read, and the nodes whose outlet is a pipe.
    struct OutsideNodeEntry {
        std::size_t position = 0;   // in m_HglStepNodes
        // No twin pipe, an outlet pipe with a downstream node and at most as many incoming links
        // as a reading holds: what it reads can be compared.
        bool readable = false;
        const Node* downstream = nullptr;
        std::array<const CPipe*, 4> incomingPipes{};   // in the order of the incoming links
        std::size_t incomingPipeCount = 0;
        // The positions of the downstream node and of the incoming pipes' upstream nodes in the
        // list, whose pressure numbers are read there (kNoPosition: not in the list, or no node).
        std::size_t downstreamPosition = kNoPosition;
        std::array<std::size_t, 4> upstreamPositions{};
    };
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
    std::vector<OutsideNodeEntry> m_OutsideNodeEntries;
    struct PipeOutletEntry {
        std::size_t position = 0;
        CPipe* pipe = nullptr;
        const Node* downstream = nullptr;
    };
    // Every node whose outlet is a pipe (with or without a downstream node), in the list's order,
    // and whether any node of the list has a twin pipe.
    std::vector<PipeOutletEntry> m_PipeOutlets;
    bool m_StepHasTwinPipe = false;
    std::vector<Node*> m_TakeBackNodes;   // the node list the entries were found for
    // Each node's pressure number in the solution being taken back, by position.
    std::vector<int> m_NumberAt;
    void PrepareTakeBack(bool again);
    // The nodes given a number in the current attempt (their m_PressureNumber), cleared at the next
    // attempt and when the step ends.
    std::vector<Node*> m_NumberedNodes;
    void ClearPressureNumbers();
    // Per node of the step, at its position in m_HglStepNodes: 1 outlet control, 0 inlet control
    // (the structure limits the outflow); and 1 when the node exchanges freely with its surface.
    // kStateUnset where the step has set nothing: outlet control, no free exchange.
    static constexpr std::int8_t kStateUnset = -1;
    std::vector<std::int8_t> m_OutletControl;
    std::vector<std::int8_t> m_SurfaceConnection;
    int OutletControlAt(std::size_t position) const
    {
        const std::int8_t value = m_OutletControl[position];
        return value == kStateUnset ? 1 : value;
    }
    int SurfaceConnectionAt(std::size_t position) const
    {
        const std::int8_t value = m_SurfaceConnection[position];
        return value == kStateUnset ? 0 : value;
    }
    // Records every pit's pond volume after the hand-over of the step, before the levels.
    void SavePondVolumes(int runIndex);
    // The pond volume of each pit after the hand-over of the step (the step loops record it), at the
    // pit's position in g_OrderedNodes (the same as in m_HglStepNodes); m_HasSavedPondVolume says
    // where one was recorded.
    std::vector<float> m_SavedPondVolumes;
    std::vector<std::uint8_t> m_HasSavedPondVolume;
    bool SavedPondVolume(std::size_t position) const
    {
        return position < m_HasSavedPondVolume.size() && m_HasSavedPondVolume[position] != 0;
    }
    // The pond volume of each pit at the start of the step, before the hand-over (the overflow pass
    // books the step's surplus on it).
    std::unordered_map<const Node*, float> m_PreviousPondVolumes;

    // ----- What the links other than routes deliver to their downstream nodes.
    // A link delivers its flow of a step some steps later (its lag), or at once when it runs in the
    // pressure network; the lag can change from one step to the next. So that every step's flow of
    // a link reaches the node below once, neither twice nor never, a storm's step loop keeps per
    // link the last step whose flow the node below has taken in. When the lag shrinks, the flow of
    // the step it skips stays in the link, owed to the node below; when the lag grows again, the
    // node has already taken the step's flow and takes what the link owes instead, so that the flow
    // the node takes changes smoothly.
    // The flow the link delivers at step k with the lag (m³/s over the step). Outside a storm's step
    // loop (the Rational Method loop), its flow of step k - lag.
    float DeliveredLinkFlow(const CConveyance& link, int k, int lag) const;
    // The lag with which the link's flow reached its downstream node at the step: the hand-over
    // records it, and the pressure network's demands or the nodes outside the network record the lag
    // they took instead.
    void RecordDeliveryLag(const CConveyance& link, int lag) { m_StepDeliveryLags[&link] = {lag, m_DeliveryStep}; }
    // The lag recorded for the step; lag when none was.
    int DeliveryLag(const CConveyance& link, int lag) const;
    // After step k: every link has delivered its flow up to step k less the lag recorded.
    void CompleteDeliveries(int k);
    bool m_TrackDeliveries = false;
    // Basic model: what reaches the outlets (plain nodes that pass their water nowhere) at step i,
    // once the step is done and before its deliveries are completed (m³/s).
    double OutletInflow(int runIndex, int i, float dt) const;
    // Basic model: the water held after step last (whose deliveries are complete) by the pits'
    // ponds, the basins, the routes and the links in transit (WaterBalance.cpp).
    double BasicModelHeldVolume(int runIndex, int last, float stepLength) const;
    std::unordered_map<const CConveyance*, int> m_DeliveredThrough;
    std::unordered_map<const CConveyance*, float> m_OwedFlows;  // m³/s over one step
    // Per link, the lag recorded and the count of completed steps when it was recorded: only the
    // entries of the step being run (m_DeliveryStep) count, and the entries stay from step to step,
    // so that a step allocates nothing.
    struct RecordedLag {
        int lag = 0;
        long long step = -1;
    };
    std::unordered_map<const CConveyance*, RecordedLag> m_StepDeliveryLags;
    long long m_DeliveryStep = 0;
    // The storm's overflow routes and channels (working copies, in the network's order), whose
    // running peaks every step raises: listed once per storm instead of walking every element.
    std::vector<COverflowRoute*> m_PeakRoutes;
    std::vector<CIrregularChannel*> m_PeakChannels;
    // Storms that sub-catchments of this object's storm run instead of the run storm, copied so
    // that no two storm tasks write the same storm.
    std::vector<std::unique_ptr<CStorm>> m_OwnStorms;
};

// The basic hydraulic model's run object.
class CBasicAnalysis : public CNetworkAnalysis {
public:
    explicit CBasicAnalysis(CVessaDoc* document) : CNetworkAnalysis(document) {}
};

// The end of a basic-model step whose pressure solutions go round a cycle: the state after the last
// solution made is the state after the solution period before it, so that every later solution
// repeats the one period before it, up to the step's most solutions. unconverged holds one flag
// per solution made (true: it stopped at the solver's trial limit). The solution after which the
// step may stop with the state its last solution would leave (stopAfter, made or still to make),
// and how many of the solutions after that would have stopped at the trial limit.
struct SolutionCycleEnd {
    int stopAfter = 0;
    int unconvergedLeftOut = 0;
};
SolutionCycleEnd EndOfSolutionCycle(const std::vector<bool>& unconverged, int period, int most);

// The only writer of g_TimeStep during a run.
void StoreTimeStep(float step, int quiet);
// Marks every pipe that leaves a pit, or a basin's pit or sump outlet, for the storage-step
// procedure (its procedure flag); done when the user accepts that procedure.
void MarkPitOutletPipes();
// g_NetworkPeakInflowSum for the run.
void ComputePeakFlowBound();
// Before an unsteady run of other than exactly one storm with multi-core processing off: asks
// whether to enable it; any answer but No turns it on. Asked again before every such run.
void OfferMultiCoreProcessing();
// The index-th storm of g_RunStorms; null when the list is shorter.
CStorm* GetRunStorm(int index);
// Thins the storm's step arrays to its storage step.
void DecimateHydrographs(CStorm& storm);
// The worst-case entry of every per-storm result array after a run of individual storms, then the
// basin check and every route's peak results.
void SelectWorstCaseStorms();
// After an unsteady run: the first detention basin whose solution failed and that an incoming
// channel (or, outside the lite model, an overflow route) enters above its floor gets the message
// that says so. 1 when it was shown.
int ReportBasinsThatFailedToConverge();
// Every overflow route's peak results of the worst case, which set its unsafe flag when they
// exceed its safe values.
void ComputeRoutePeakResults();
// Every pipe's worst-case grade lines (entry c) again from the worst-case levels of its end nodes
// and its worst-case flow.
void RecomputePipeGradeLines(int c);

// The element that a storm of run index runIndex works on: the working copy of that index when the
// element has one, else the element itself (which holds the storm's results once its copy has been
// merged, or has no copies at all).
template <class T>
T* WorkingElement(T* element, int runIndex)
{
    if (!element || runIndex < 0 || element->GetWorkingCopyCount() == 0) return element;
    if (runIndex >= element->GetWorkingCopyCount()) return nullptr;
    auto* copy = static_cast<T*>(element->GetWorkingCopy(runIndex));
    return copy ? copy : element;
}

// The one lock of a run: it guards the run-wide records that storm tasks write.
std::mutex& RunLock();

// The storm's position in the list that holds the nodes' tailwater levels (the ensemble list in
// ensemble mode, else the project's storm list); -1 when it is in neither.
int StormPosition(const CStorm* storm);
// The tailwater level of a node for the storm at that position; below -998 when the node has none.
float TailwaterLevel(const Node& node, int position);

// 1 when the network holds a hydro-brake, orifice or weir (kind above 15); first receives the first
// of them in container order.
int HasFlowControlDevices(cadshape** first = nullptr);
// After a design: 1 when every new pipe can discharge into the downstream system, 0 after its
// message. Always 1 for the purposes of analysis runs (7 and above).
int CheckDesignOutletLevels();
// After DesignPipes: pipes raised to meet their specified outlet levels (the pipes named in one
// message), then every pipe whose downstream invert is fixed given its level again.
void RaiseToOutletLevels(float excess);

// The Rational Method loop of the view's design: run, then design, until no pipe's travel time moves
// by more than 0.01 min. At most maxRounds rounds; when the times still move, a message says so.
// 1 settled, 0 stopped at the limit, -1 when run or design failed.
int SettleRationalDesign(const std::function<int()>& run, const std::function<int()>& design, int maxRounds);

// The default hydrological model is the Rational Method (type 4).
bool RationalMethodRun();

// The link holds its downstream node back in the order of the network's nodes (g_OrderedNodes)
// until its upstream node has been set up: pipes and channels always; streams; a storage-routed
// overflow route outside the Rational Method and the full unsteady model, unless it was found to
// carry water uphill. Pumps and plain translation routes do not.
bool LinkCountsForOrdering(const CConveyance& link);
