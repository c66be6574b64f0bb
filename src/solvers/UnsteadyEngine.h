#pragma once
// The dynamic-wave engine of the lite and full unsteady models.
//
// A storm's run object builds one engine on its UnsteadyNetworkData. The engine converts the records
// once, in place, from the writers' SI units to its own (ft, ft², ft³, cfs, s), initialises every
// node and link and then advances the whole network one model time step at a time in variable
// sub-steps. Within a sub-step it finds the flows of all links and the depths of all nodes by up to
// 15 under-relaxed trials: the momentum equation of every conduit, the flow law of every pump,
// orifice and structure, and the continuity balance of every node.
//
// Layout. The records are the contract with the run object: between two model steps they hold the
// engine's state in the fields the records define (the run object writes lateral inflows, clears the
// last overflows and may reset a basin's depth and volume; it reads depths, volumes and flows). Inside
// a step the engine works on its own flat arrays, one per quantity over all nodes and one per quantity
// over all links, walked in index order; it reads the records' inputs at the start of each model step
// and writes its state back at the end (or, when asked, only what the run object needs between the
// model steps of a hydrology step: see AdvanceTimeStep). Nothing is allocated inside a step.
//
// Failure. A start-up check that fails leaves a message and an engine that is not ready: it is kept
// only to be deleted, and AdvanceTimeStep refuses to run it. A problem inside a step ends the step
// with a message. No exception leaves the engine.

#include "solvers/UnsteadyNetworkData.h"

#include <cstdint>
#include <string>
#include <vector>

class CDetentionBasin;

class CUnsteadyEngine {
public:
    // Results of AdvanceTimeStep.
    enum : int {
        kStepFailed = 0,        // the message says why; the engine's state is not usable
        kStepDone = 1,
        // The step was made, but an irregular section (a transect) filled to its top: its new depth
        // reached its full depth less 1e-4 ft. GetLinkAboveSection names the first such link.
        kStepAboveSection = 2,
    };

    static constexpr int kMaxTrials = 15;        // a sub-step never takes more trials
    static constexpr double kMaxSubStep = 300.0; // s

    // Builds the engine on the records of one storm: converts them, sets the initial state and makes
    // the work arrays. A non-empty message afterwards means that a start-up check failed; the engine
    // is then not ready and may only be deleted.
    CUnsteadyEngine(UnsteadyNetworkData& data, std::string& message);
    ~CUnsteadyEngine();
    CUnsteadyEngine(const CUnsteadyEngine&) = delete;
    CUnsteadyEngine& operator=(const CUnsteadyEngine&) = delete;

    // Advances the model by one model time step (the data's time step, s). Returns kStepDone,
    // kStepAboveSection, or kStepFailed with the message set (also for an engine that is not ready).
    // With writeState false a step that is done writes back only what the run object reads or
    // writes between the model steps of its hydrology step: each node's depth, volume, overflow,
    // last overflow and bypass flag. The rest of the state reaches the records at the next step
    // that writes it whole (and at every step that does not end done).
    int AdvanceTimeStep(UnsteadyNetworkData& data, std::string& message, bool writeState = true);

    // True when construction passed every check.
    bool IsReady() const { return m_Ready; }

    // ----- What the engine counted since it was built.

    // Sub-steps and trials run.
    long long GetSubStepCount() const { return m_SubStepCount; }
    long long GetTrialCount() const { return m_TrialCount; }
    // Sub-steps that ran into the 15th trial: its relaxation factor of 1.6e-8 changes almost nothing,
    // so the sub-step is accepted with what the 14th trial left, converged or not.
    long long GetTrialLimitSubStepCount() const { return m_TrialLimitSubStepCount; }
    // The water (ft³) the outfalls took in: what the links and the lateral inflows brought them,
    // weighted over each sub-step as the nodes' balances weight their flows.
    double GetOutfallVolume() const { return m_OutfallVolume; }
    // The same for one outfall node (node index); 0 for any other node.
    double GetOutfallVolume(int node) const
    {
        return node >= 0 && static_cast<std::size_t>(node) < m_NodeOutfallVolume.size() ? m_NodeOutfallVolume[static_cast<std::size_t>(node)] : 0.0;
    }
    // The water (ft³) the nodes and conduits hold by the nodes' accounts of what they took in: each
    // node's share of its conduits included.
    double GetHeldVolume() const;
    // The water (ft³) that reached the surface of on-grade inlets and that neither their inlets nor
    // their bypass links took on: it left the model.
    double GetUncapturedVolume() const { return m_UncapturedVolume; }
    // The first link (in index order) whose irregular section filled in the last model step; -1 when
    // none did.
    int GetLinkAboveSection() const { return m_LinkAboveSection; }
    // The variable step (s) chosen for the last sub-step, before it was fitted into the model step;
    // 0 before the first sub-step.
    float GetVariableStep() const { return m_VariableStep; }
    // The length (s) of the last sub-step.
    double GetLastSubStep() const { return m_LastSubStep; }
    // The number of trials of the last sub-step and the relaxation factor of its last trial.
    int GetLastTrialCount() const { return m_LastTrialCount; }
    float GetLastRelaxation() const { return m_LastRelaxation; }

    // The length (s) of the next sub-step of a model step of modelStep s, elapsedMs into it, for a
    // variable step h (s): h, or the model step when that is shorter, or what is left of the model
    // step.
    static double FitSubStep(double h, double modelStep, double elapsedMs);
    // The relaxation factor after trial k (1-based) given the factor of that trial: lowered by 0.1
    // in double precision from the 10th trial on and stored in single precision.
    static float NextRelaxation(float omega, int trial);
    // The share (0 to 1) in which the normal-flow limits of a conduit hold, for its slope ratio |N|
    // and Froude number F: 1 where |N| < 1 or F >= 1, 0 where |N| >= 1.1 and F <= 0.9, and in
    // proportion to the distance from the nearer threshold between.
    static float NormalFlowLimitShare(float absN, float F);

private:
    // ----- Construction (UnsteadyEngineSetUp.cpp).
    bool CheckRecordIndices(const UnsteadyNetworkData& data) const;
    void ConvertUnits(UnsteadyNetworkData& data, std::string& message);
    void ConvertStorage(UnsteadyNetworkData& data, UnsteadyNodeRecord& node);
    void SetUpLink(UnsteadyNetworkData& data, int index);
    void InitialiseNodesAndLinks(UnsteadyNetworkData& data);
    void StartUp(UnsteadyNetworkData& data);
    void BuildArrays(const UnsteadyNetworkData& data);

    // ----- Exchange with the records at the start and end of a model step.
    void ReadInputs(const UnsteadyNetworkData& data);
    void WriteState(UnsteadyNetworkData& data) const;
    // The part of the state that the records must hold between model steps (see AdvanceTimeStep).
    void WriteNodeExchange() const;

    // ----- Time stepping (UnsteadyEngine.cpp).
    float ComputeVariableStep() const;
    bool RunTrials(double d);
    bool RunTrial(double d, bool first);
    void UpdateHighEarlyDischargeChambers(double elapsedSeconds);
    bool FindLinkAboveSection();

    // ----- Link and node solution (UnsteadyEngineLinks.cpp).
    float ComputeConduitFlow(int link, double d);
    int FindFlowClass(int link, float q, float h1, float h2, float y1, float y2);
    bool EndIsDrowned(int link, float q, float depthAboveOffset);
    void FindEndDepths(int link, float q);
    float ComputeOtherLinkFlow(int link, double d);
    void AddFlowToNodes(int link);
    void SetOutfallDepths();
    void UpdateNodeDepth(int node, double d, bool firstTrial);
    double OwedCorrection(int node, double dV, double A) const;
    void SplitConduitVolume(int link, float a1, float a2);
    void HoldFreeEndDepth(int link, float y1, float a1, float y2);
    void AssignConduitParts();
    void MoveSplitShift(int j);
    void FindHeldVolumes();
    float NodeVolumeAtDepth(int node, float depth) const;
    float StorageVolumeAtDepth(int node, float depth) const;
    double StorageSurfaceArea(int node, float depth) const;
    float NormalDepth(int link, float q) const;
    float CriticalDepth(int link, float q) const;
    float SlotArea(int link, float y) const;
    float SlotRadius(int link, float y) const;
    void SlotAreaAndRadius(int link, float y, float& area, float& radius) const;
    // SlotAreaAndRadius and TopWidth read afresh, without the readings kept.
    void ReadSlotAreaAndRadius(int link, float y, float& area, float& radius) const;
    float ReadTopWidth(int link, float y) const;
    // The reading of link at depth y among those kept, or -1.
    int FindSectionReading(int link, float y) const;
    // The next reading of link in turn, emptied and marked with depth y.
    int NewSectionReading(int link, float y) const;
    float TopWidth(int link, float y) const;
    // SlotAreaAndRadius and TopWidth at one depth, as the two give them.
    void SlotAreaRadiusAndWidth(int link, float y, float& area, float& radius, float& width) const;
    // A conduit held at critical depth yc at one end, with depth y at the other: the top widths at y and
    // in the middle, as TopWidth gives them, and, when the middle is the mean of the two depths (true
    // returned), the areas and radii there and at yc, as SlotAreaAndRadius gives them.
    bool ReadCriticalEndConduit(int link, float y, float yc, float& width, float& middleWidth, float& area,
                                float& radius, float& middleArea, float& middleRadius, float& criticalArea,
                                float& criticalRadius) const;

    // ----- Structure, pump and orifice flows (UnsteadyEngineStructures.cpp).
    float ComputeDummyConduitFlow(int link) const;
    float ComputePumpFlow(int link, double d) const;
    float ComputeOrificeFlow(int link);
    // The heads across a structure or orifice (ft): a weighted mean of the depths at the end and at
    // the start of the sub-step at each end, which side the water comes from (s = +1 from the
    // upstream node), the head on that side (U) and on the other (D).
    struct StructureHeads {
        float H1 = 0.0f;
        float H2 = 0.0f;
        float s = 1.0f;
        float U = 0.0f;
        float D = 0.0f;
    };
    StructureHeads FindStructureHeads(int link) const;
    // The level (ft) above which a structure passes water: its crest (or outlet level), or the
    // invert of the node the flow comes from (side s) when that lies higher.
    float DrainedLevel(int link, float s, float crest) const;
    float ComputeStructureFlow(int link);
    float ComputeOutletFlow(int link) const;
    float ComputeWeirFlow(int link, float U, float D, float s);
    float WeirFlowForHead(int link, float h) const;
    float ComputeCulvertFlow(int link, float H1, float H2) const;
    float ComputeOnGradeInletFlow(int link, float U, float D, float s);
    float OrificeFlowAtFullOpening(int link) const;

public:
    // The capture of an on-grade inlet: captured flow (m³/s) for an approach flow (m³/s) from the
    // capture table of n points, with blocking factor beta.
    static float ComputeCaptureFromTable(float approach, const float* approachFlows, const float* capturedFlows,
                                         int n, float beta);

private:
    // ----- The specified state.
    double m_TimeStep = 0.0;            // s, the model step
    std::int32_t m_ModelSwitch = 0;
    std::int32_t m_NodeCount = 0, m_LinkCount = 0, m_CurveCount = 0, m_TransectCount = 0, m_JunctionCount = 0,
                 m_OutfallCount = 0, m_StorageCount = 0, m_ConduitCount = 0, m_OrificeCount = 0, m_PumpCount = 0,
                 m_StructureCount = 0, m_OutletCount = 0;
    // Settings, fixed at construction.
    std::int32_t m_InertialDamping = 1;
    std::int32_t m_MaxSubStep = 300;    // s
    float m_CourantFactor = 1.0f;
    float m_MinSurfaceAreaSetting = 0.0f;
    double m_ElapsedStepTime = 0.0;     // ms within the current model step
    // The record arrays of the data (owned by the run object).
    UnsteadyNodeRecord* m_Nodes = nullptr;
    UnsteadyLinkRecord* m_Links = nullptr;
    UnsteadyStructureRecord* m_Structures = nullptr;
    UnsteadyConduitRecord* m_Conduits = nullptr;
    UnsteadyTransectRecord* m_Transects = nullptr;
    UnsteadyOutfallRecord* m_Outfalls = nullptr;
    UnsteadyStorageRecord* m_Storages = nullptr;
    UnsteadyCurveRecord* m_Curves = nullptr;
    UnsteadyOrificeRecord* m_Orifices = nullptr;
    UnsteadyPumpRecord* m_Pumps = nullptr;
    UnsteadyOutletRecord* m_Outlets = nullptr;
    // The node work array: converged, old and new surface area (ft²).
    std::vector<std::uint8_t> m_NodeConverged;
    std::vector<double> m_OldSurfaceArea;
    std::vector<double> m_NewSurfaceArea;
    // The surface area a node has of its own (ft²), without what its conduits lend it: all the area
    // its level moves over once the conduits around it run full.
    std::vector<double> m_OwnArea;
    // How fast the water a node's depth holds grows with its depth (ft²): its surface area, but of a
    // conduit whose other end is held at critical depth only half the surface it lends the node.
    std::vector<double> m_HeldArea;
    // Per node, 1 once its surface area within the sub-step has moved to more than twice or less
    // than half of what it was at the start: its depth then seeks the water of its account.
    std::vector<std::uint8_t> m_SeeksAccount;
    // The last sub-step ended before its trials ran out.
    bool m_LastSubStepSettled = false;
    // The link work array: bypassed, surface-area contributions to the upstream and downstream node.
    std::vector<std::uint8_t> m_Bypassed;
    std::vector<double> m_UpstreamContribution;
    std::vector<double> m_DownstreamContribution;
    float m_MinSurfaceArea = 0.0f;      // ft²
    float m_VariableStep = 0.0f;        // s
    float m_Omega = 0.5f;               // relaxation factor
    float m_Weighting = 0.5f;           // weighting factor ω′
    float m_EndDepths[2] = {0.0f, 0.0f}; // critical and normal depth of the current link's free end
    std::int32_t m_Converged = 0;

    // ----- Procedure switches, read once from the project at construction.
    bool m_After2012081 = false;        // narrow top widths at and above full depth
    bool m_After2018_07 = false;        // inlet control and the entrance limit of conduits
    bool m_OldBoxBarrels = false;       // box barrels part full by r^1.5
    bool m_Before2017_13 = false;       // the older two-dimension inlet law
    bool m_OldOnGradeCapture = false;   // on-grade capture raised to the sag capacity without a test

    // ----- Engine state and statistics.
    bool m_Ready = false;
    long long m_SubStepCount = 0;
    long long m_TrialCount = 0;
    long long m_TrialLimitSubStepCount = 0;
    double m_OutfallVolume = 0.0;
    std::vector<double> m_NodeOutfallVolume;
    int m_LinkAboveSection = -1;
    double m_LastSubStep = 0.0;
    int m_LastTrialCount = 0;
    float m_LastRelaxation = 0.0f;
    double m_SubStep = 0.0;             // the sub-step being solved, s

    // ----- Node arrays (one entry per node).
    std::vector<std::uint8_t> m_NodeType;
    std::vector<float> m_Invert, m_FullDepth, m_SurchargeDepth, m_PondedArea, m_CrownLevel, m_FullVolume;
    std::vector<float> m_Depth, m_OldDepth, m_Volume, m_OldVolume, m_StepStartVolume;
    std::vector<float> m_Inflow, m_Outflow, m_Overflow, m_LastOverflow, m_NewLateralFlow, m_OldNetInflow,
        m_LateralInflow;
    std::vector<std::uint8_t> m_BypassOverflow;
    // Per node, 1 for the surface node of an on-grade inlet: the inlet sets its depth at every trial,
    // and the water the node's account held beyond what that depth holds leaves the model; and the
    // water (ft³) so lost since the engine was built.
    std::vector<std::uint8_t> m_OnGradeSurface;
    double m_UncapturedVolume = 0.0;
    // The water each node holds by continuity (ft³): what it held at the last sub-step boundary, the
    // water its depth and its parts of the conduits hold at the start of the sub-step, the
    // difference of the two (the water the node's depth still owes its account), what the last
    // update of the sub-step took in (inflow less outflow and overflow), and whether the account
    // must be taken afresh from the depth (at start-up, and after the run object or a chamber set
    // the depth).
    std::vector<double> m_Account, m_Held, m_Owed, m_AccountGain;
    // The depth (ft) by which the correction for the owed water moves each node over the sub-step,
    // settled at its first trial (UpdateNodeDepth).
    std::vector<double> m_CorrectionDepth;
    std::vector<std::uint8_t> m_AccountStale;
    std::vector<std::int32_t> m_NodeStorage; // storage record of a storage node, else -1
    // Per storage node, its surface area (ft²) at the depth (its bits) it was last taken at: most
    // trials ask again at a depth that has not moved.
    struct SurfaceAreaMemory {
        bool known = false;
        std::uint32_t depth = 0;
        double area = 0.0;
    };
    mutable std::vector<SurfaceAreaMemory> m_SurfaceAreaMemory;
    std::vector<int> m_NonOutfallNodes;
    // High-early-discharge chambers: node, basin, and the links that join it.
    struct Chamber {
        int node = -1;
        const CDetentionBasin* basin = nullptr;
        std::vector<int> upstreamOf;   // links leaving the chamber
        std::vector<int> downstreamOf; // links arriving at it
    };
    std::vector<Chamber> m_Chambers;

    // ----- Link arrays (one entry per link).
    std::vector<std::uint8_t> m_LinkType;
    std::vector<std::int32_t> m_Upstream, m_Downstream;
    std::vector<float> m_UpstreamOffset, m_DownstreamOffset;
    std::vector<UnsteadyCrossSection> m_Sections;
    std::vector<std::uint8_t> m_ClosedShape;  // the section is closed (gets a slot above full depth)
    std::vector<float> m_EntryLoss, m_ExitLoss, m_AverageLoss;
    std::vector<std::uint8_t> m_FlapGate, m_Closed, m_InletControl, m_HasLosses;
    std::vector<float> m_Setting;
    std::vector<float> m_OldFlow, m_NewFlow, m_NewDepth, m_NewVolume, m_FullFlow, m_Froude;
    // The water a conduit holds at each end (ft³): its volume in proportion to the end areas. Which
    // node holds them in the present sub-step: each its own end's (0), the upstream node both (1) or
    // the downstream node both (2).
    std::vector<float> m_UpstreamPart, m_DownstreamPart;
    std::vector<std::uint8_t> m_PartsHeldBy;
    // The parts (ft³) and the depths of the two end nodes (ft) at the last sub-step boundary, and
    // whether they were taken (so that a change of the split between the two ends is known).
    std::vector<double> m_LastUpstreamPart, m_LastDownstreamPart, m_LastUpstreamDepth, m_LastDownstreamDepth;
    std::vector<std::uint8_t> m_LastPartsTaken;
    // The downstream end depth (ft) at which a conduit's parts are reckoned in the later trials of a
    // sub-step: the free end's depth at the first trial; -1 where a raised end stood drowned at the
    // first trial (the water depth at the end); -2 where the end is reckoned as the trial has it.
    std::vector<float> m_HeldEndDepth;
    bool m_FirstTrial = false;          // the first trial of a sub-step is running
    std::vector<std::uint8_t> m_FlowClass;
    // Conduit values (meaningful for conduit links).
    std::vector<float> m_Barrels, m_Length, m_ModifiedLength, m_RoughnessFactor, m_Slope, m_Beta, m_Area,
        m_DownstreamHead, m_FlowPerBarrel;
    // The critical and normal depth each conduit found last, with the flow (per barrel, cfs) each
    // belongs to; a flow of -1 when none was found.
    struct EndDepthMemory {
        float criticalFlow = -1.0f;
        float critical = 0.0f;
        float normalFlow = -1.0f;
        float normal = 0.0f;
    };
    std::vector<EndDepthMemory> m_EndDepthMemory;
    // The section values each conduit read last, found again by the depth (its bits) they were read
    // at: the trials read most conduits at the depths of the trial before (a node whose depth did
    // not move, a dry conduit, the end depth held over a sub-step), and a reading is a function of
    // the depth alone. Flags per reading: area and radius held, top width held. Readings are
    // replaced in turn.
    static constexpr int kSectionReadings = 6;
    struct SectionReadings {
        std::uint32_t depth[kSectionReadings] = {};
        float area[kSectionReadings] = {};
        float radius[kSectionReadings] = {};
        float width[kSectionReadings] = {};
        std::uint8_t held[kSectionReadings] = {};
        std::uint8_t next = 0;
    };
    mutable std::vector<SectionReadings> m_SectionReadings;
    // The normal flow just inside a conduit's entrance (cfs per barrel) as the last search found it,
    // with the upstream end depth and area it was found for; a flow of -1 when none was. And the
    // last two conveyances (cfs per barrel) the searches read inside the entrance of a circular
    // barrel below 0.9 of its full depth, at their depths (ft; -1: none), which bound the
    // conveyance at other depths for the searches after.
    struct EntranceFlowMemory {
        std::uint32_t depth = 0;
        std::uint32_t area = 0;
        float flow = -1.0f;
        float readDepth[2] = {-1.0f, -1.0f};
        float readFlow[2] = {0.0f, 0.0f};
        int nextRead = 0;
    };
    std::vector<EntranceFlowMemory> m_EntranceFlowMemory;
    // The friction term's r^1.33333 for the radius it was last taken of (-1: none yet).
    struct FrictionPowerMemory {
        float radius = -1.0f;
        float power = 0.0f;
    };
    std::vector<FrictionPowerMemory> m_FrictionPowerMemory;
    // Per conduit, (full depth in m)^0.3 of the entrance limit of a circular barrel.
    std::vector<float> m_FullDepthPower;
    // The critical flows at the 26 depth steps of each conduit's section, read by the stepping search
    // of its critical depth (kCriticalFlowSteps per link).
    std::vector<double> m_CriticalFlowSteps;
    std::vector<std::uint8_t> m_CriticalFlowStepsRise;   // per link: its critical flows rise strictly
    std::vector<int> m_ConduitLinks; // conduits of a shape other than 0, in index order
    std::vector<int> m_OtherLinks;   // every other link, in index order
    std::vector<int> m_OutfallLinks; // links with an outfall at either end, in index order
    std::vector<int> m_IrregularLinks; // conduits of irregular section
};
