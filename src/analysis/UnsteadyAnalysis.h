#pragma once
// The run object of a storm of the lite or full unsteady hydraulic model. Before the storm's first
// step it builds the network model: it counts what the elements will write, makes the record arrays
// once, lets every node and then every link write its records, checks the counts, works out the
// starting levels, creates the dynamic-wave engine on the records and, when the network carries base
// flows, runs the engine until they settle. At every step it puts the nodes' inflows into the records,
// advances the engine and takes the depths, volumes and flows back into the elements' per-storm
// arrays (m, m³, m³/s).
//
// One object per storm in a parallel run (each owns its records and engine), one for all storms
// otherwise. A storm that cannot be built or stepped ends with 0 and its message in m_Message (the
// driver shows it after the storm loop), so a storm's outcome never depends on the thread that ran it.

#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "solvers/UnsteadyNetworkData.h"

#include <memory>
#include <utility>
#include <vector>

class CUnsteadyEngine;

class CCatchment;
class COverflowRoute;
class CPipe;
class CPit;

class CUnsteadyAnalysis : public CNetworkAnalysis {
public:
    explicit CUnsteadyAnalysis(CVessaDoc* document);
    ~CUnsteadyAnalysis() override;

    // Builds the storm's network model and its engine. stormNumber: the storm's position in the
    // project's storm list (or the ensemble list); runIndex: its index in the run and of the working
    // copies. 1 when the engine is ready; 0 after a message (kept in m_Message).
    int BuildModel(CStorm& storm, int stormNumber, int runIndex);
    // One hydrology step of the storm: inflows in, the engine over the step, results out. 1, or 0
    // when the step failed (its message kept in m_Message).
    int RunTimeStep(int step, CStorm& storm, int runIndex);
    // Deletes the engine and frees the record arrays; the counts keep their values.
    void FreeModel();

    // The counts of a network the elements of the run would write (the counting pass of the build).
    static UnsteadyModelCounters CountModelRecords(int runIndex);

    // ----- Fields, in declared order.
    std::unique_ptr<CUnsteadyEngine> m_Engine;
    UnsteadyNetworkData m_Data;
    // Sub-steps of the storm being run that the engine accepted on its 15th trial, unconverged; and
    // per storm this object ran (run index, count), kept when the storm's model is freed.
    long long m_StormTrialLimitSubSteps = 0;
    std::vector<std::pair<int, long long>> m_TrialLimitStepsByStorm;
    // Per storm this object ran (run index, work): the engine's sub-steps and trials and the links of
    // its network, for the speed measurements.
    std::vector<std::pair<int, UnsteadyEngineWork>> m_EngineWorkByStorm;
    // Per storm this object ran (run index, m³): the water its model held in nodes and links at
    // the storm's end, kept when the storm's model is freed.
    std::vector<std::pair<int, double>> m_EndStoredVolumeByStorm;
    // Per storm this object ran (run index, m³): the water its outfalls took in over the storm's
    // steps (not during the base-flow warm-up); and the engine's count when the storm's steps began.
    std::vector<std::pair<int, double>> m_OutfallVolumeByStorm;
    double m_StormOutfallStart = 0.0;
    // The water (m³) the engine's nodes and conduits held by their accounts when the storm's steps
    // began (after the base-flow warm-up), and how much more they held when its model was freed.
    double m_StormStartHeldVolume = 0.0;
    double m_StormHeldVolumeChange = 0.0;
    // The water (m³) on-grade inlets without a bypass link had not captured when the storm's steps
    // began, and what they let go by during the storm.
    double m_StormStartUncapturedVolume = 0.0;
    double m_StormUncapturedVolume = 0.0;
    // Lite runs: the water (m³) the outfalls at the ends of the channels of routes leaving basins,
    // headwalls and culverts had taken in when the storm's steps began, and what they took in
    // during the storm: the time loop hands it on along the routes, so it does not leave.
    double m_StormStartRouteOutfallVolume = 0.0;
    double m_StormRouteOutfallVolume = 0.0;
    // That water (m³) as the engine has counted it since it was built.
    double RouteOutfallVolume() const;
    // The water (m³) lost over the top of the nodes during the storm being run, and per storm.
    double m_StormFloodedVolume = 0.0;
    std::vector<std::pair<int, double>> m_FloodedVolumeByStorm;
    // The storm's computation step (minutes) of the step being run.
    float m_StepLength = 0.0f;

private:
    // A node that takes inflows at the model steps of the storm, with what stays the same over the
    // storm (found at its first step): its working copy, its sub-catchment, its records (-1: none),
    // where its base flow and hydrograph go, and its incoming overflow routes (working copies,
    // routeCount of them from firstRoute in m_InflowRoutes). hydrograph: its inflow hydrograph's value
    // at the hydrology step being run.
    struct InflowNode {
        Node* node = nullptr;
        CCatchment* catchment = nullptr;
        int own = -1;
        int second = -1;
        int baseTo = -1;
        int hydrographTo = -1;
        int firstRoute = 0;
        int routeCount = 0;
        float hydrograph = 0.0f;
    };
    // Step 3 of the time step: the lateral inflows of the records at sub-step i of a hydrology step.
    void PutLateralInflows(int step, int i, bool lite);
    // The lists of the storm's nodes that take inflows and of its links, in the network's order.
    void ListInflowNodes(int runIndex);

    std::vector<InflowNode> m_InflowNodes;
    std::vector<COverflowRoute*> m_InflowRoutes;
    // The storm's links in the network's order, each with its working copy: the results are taken
    // from this list at every hydrology step instead of walking every element of the network.
    struct ResultLink {
        cadshape* master = nullptr;
        CConveyance* link = nullptr;
    };
    std::vector<ResultLink> m_ResultLinks;
    // The levels at a link's reach ends at the step, kept between links and steps.
    std::vector<float> m_LinkLevels;
    // Per engine link of a route: the outflow (m³/s) at the route's end at the last step that
    // asked, and the depth (m) it takes there (the lesser of its normal and critical depth). Most
    // routes carry the same flow (none) from step to step; the depths are taken again only when
    // the flow changes.
    struct RouteEndDepth {
        bool known = false;
        float outflow = 0.0f;
        float depth = 0.0f;
    };
    std::vector<RouteEndDepth> m_RouteEndDepths;
    // The depth at the end of route (engine link own) for its outflow, as above.
    float EndDepthOfRoute(COverflowRoute& route, int own, float outflow);

    // Steps 9 to 12 of the build: overflow links of the pits, fixed outfall levels, starting levels
    // and depths. 0 after a message.
    int SetStartingConditions(int stormNumber, int runIndex);
    // Step 14: the base-flow warm-up and its check. 0 after a message.
    int WarmUpBaseFlows(int runIndex);
    // The message of a storm: kept for the driver to show after the storm loop.
    void KeepMessage(const std::string& text);
    // Step 5 of the time step: node results.
    void TakeNodeResults(int step, int runIndex);
    // The level at a pipe's entry at the step, by the kind of its upstream node; q its flow (m³/s)
    // and grade the grade at its end (m).
    float PipeUpstreamLevel(CPipe& pipe, float q, float grade, int step, int runIndex);
    // The run flags of a pit at the step: freeboard, water lost, water rising through its inlet.
    void FlagPit(CPit& pit, int step, int runIndex, float stepLength);
    // Lite runs: the carried-uphill flags of the routes that leave basins and pits.
    void FlagRoutesCarriedUphill(int step, int runIndex);
    // Step 6: link results; 0 when an irregular section overflowed.
    int TakeLinkResults(int step, int runIndex);
    // Steps 7 and 8: basins and step totals.
    void UpdateBasinsAndTotals(int step, int runIndex, float stepLength);
};

// After every storm of a lite or full unsteady run: reconciles basin volumes with their levels and
// shows at most one message about links whose peak flows look suspect. Returns the number of
// suspect links.
int CheckSuspectFlows();
