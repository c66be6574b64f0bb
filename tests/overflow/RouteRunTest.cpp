// The overflow route in a run: its preparation for a storm (lag, crest, safe values, levels and length
// filled from the nodes in the full unsteady model, the parabolic weir's own preparation), the
// routing of each step by every method and hydraulic model, and the peak results after the run.
// Expected values come from hand calculations written beside them.

#include "support/TestSupport.h"
#include "RouteSections.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/Globals.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

class RouteRunTest : public RouteSectionsTest {
protected:
    void SetUp() override
    {
        RouteSectionsTest::SetUp();
        // Initial and continuing losses as the default model: routes route by their method.
        auto* model = new CLossModel("ILCL", 2);
        g_HydrologicalModels.AddTail(model);
        g_DefaultHydrologicalModel = model;
        g_NetworkPeakInflowSum = 2.0f;
        storm.m_ComputationStep = 1.0f;
    }

    // Gives the route an inflow series and a new outflow array of the same length (the route's own,
    // in place of any it held).
    static void GiveSeries(COverflowRoute& route, std::vector<float>& inflow)
    {
        route.m_CurrentSeries = inflow.data();
        delete[] route.m_CurrentOutflowSeries;
        route.m_CurrentOutflowSeries = new float[inflow.size()]();
    }

    // Routes every step of the inflow and returns the outflows.
    static std::vector<float> RouteAll(COverflowRoute& route, std::vector<float>& inflow, float timeStep)
    {
        GiveSeries(route, inflow);
        std::vector<float> outflow;
        for (int i = 0; i < static_cast<int>(inflow.size()); ++i) outflow.push_back(route.RouteFlowForStep(i, timeStep, 1));
        route.m_CurrentSeries = nullptr;
        return outflow;
    }

    CStorm storm;
};

// ---------------------------------------------------------------------------------------------
// Lag and the models that pass the flow straight on

TEST_F(RouteRunTest, SimpleTranslationDelaysTheInflowByTheLag)
{
    struct Case {
        float travelTime;
        CStorm* storm;   // null: 5-minute steps
        float step;
        int lag;
    };
    // (int)(12 / 5 + 0.5) = 2; (int)(1 / 5 + 0.5) = 0 -> at least 1; (int)(12 / 1 + 0.5) = 12;
    // (int)(2.4 / 1 + 0.5) = 2.
    storm.m_ComputationStep = 5.0f;
    CStorm oneMinute;
    oneMinute.m_ComputationStep = 1.0f;
    const std::vector<Case> cases = {
        {12.0f, &storm, 5.0f, 2}, {1.0f, &storm, 5.0f, 1}, {12.0f, nullptr, 5.0f, 2}, {2.4f, &oneMinute, 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.travelTime);
        COverflowRoute route;
        route.m_TravelTime = c.travelTime;
        route.m_RoutingStorage = 7.0;
        route.PrepareForRun(c.storm);
        EXPECT_EQ(route.m_RoutingLag, c.lag);
        EXPECT_EQ(route.m_RoutingStorage, 0.0);
        std::vector<float> inflow = {1, 2, 3, 4, 5};
        std::vector<float> expected(inflow.size(), 0.0f);
        for (std::size_t i = c.lag; i < inflow.size(); ++i) expected[i] = inflow[i - c.lag];
        EXPECT_EQ(RouteAll(route, inflow, c.step), expected);
    }
}

TEST_F(RouteRunTest, RationalMethodAndFullUnsteadyModelPassTheInflowOfTheStep)
{
    std::vector<float> inflow = {0.5f, 1.0f, 2.0f, 1.5f};
    const std::vector<float> delayed = {0.0f, 0.0f, 0.5f, 1.0f};
    CLossModel* ilcl = g_DefaultHydrologicalModel;
    CLossModel rational("Rational Method", 4);
    struct Case {
        const char* what;
        CLossModel* model;
        int unsteady, lite, modelLink;
        const std::vector<float>& expected;
    };
    const std::vector<Case> cases = {
        {"Rational Method, basic model", &rational, 0, 0, -1, inflow},
        {"Rational Method, lite model, route in the model", &rational, 1, 1, 4, inflow},
        {"Rational Method, lite model, route not in the model", &rational, 1, 1, -1, delayed},
        {"full unsteady model", ilcl, 1, 0, -1, inflow},
        {"full unsteady model, Rational Method", &rational, 1, 0, -1, inflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DefaultHydrologicalModel = c.model;
        g_UnsteadyHydraulics = c.unsteady;
        g_LiteHydraulics = c.lite;
        COverflowRoute route;
        // Storage routing and a lag of 2 that only the lite model's translation uses.
        route.m_RoutingMethod = COverflowRoute::kRoutingKQm;
        route.m_RoutingTexts[1] = "300";
        route.m_RoutingTexts[2] = "1";
        route.m_RoutingLag = 2;
        route.m_ModelIndices.link = c.modelLink;
        EXPECT_EQ(RouteAll(route, inflow, 1.0f), c.expected);
    }
    g_DefaultHydrologicalModel = ilcl;
}

// ---------------------------------------------------------------------------------------------
// Storage routing

TEST_F(RouteRunTest, LinearStorageFollowsTheContinuityEquation)
{
    // S = k Q with k = 300 s, steps of 1 min: k O2 - k O1 = ((I1 + I2) / 2 - (O1 + O2) / 2) 60, so
    // O2 = (270 O1 + 30 (I1 + I2)) / 330. Inflow 0 then 1: O1 = 30 / 330 = 0.090909,
    // O2 = (270 × 0.090909 + 60) / 330 = 0.256198, O3 = (270 × 0.256198 + 60) / 330 = 0.391435.
    COverflowRoute route;
    route.m_RoutingMethod = COverflowRoute::kRoutingKQm;
    route.m_RoutingTexts[1] = "300";
    route.m_RoutingTexts[2] = "1";
    route.PrepareForRun(&storm);
    std::vector<float> inflow = {0, 1, 1, 1};
    GiveSeries(route, inflow);
    EXPECT_EQ(route.RouteFlowForStep(0, 1.0f, 1), 0.0f);
    EXPECT_NEAR(route.RouteFlowForStep(1, 1.0f, 1), 0.090909, 1e-4);
    EXPECT_NEAR(route.m_RoutingStorage, 300 * 0.090909, 0.03);
    EXPECT_NEAR(route.RouteFlowForStep(2, 1.0f, 1), 0.256198, 1e-4);
    // A trial step leaves the storage as it was.
    const double kept = route.m_RoutingStorage;
    EXPECT_NEAR(route.RouteFlowForStep(3, 1.0f, 0), 0.391435, 1e-4);
    EXPECT_EQ(route.m_RoutingStorage, kept);
    EXPECT_NEAR(route.m_CurrentOutflowSeries[3], 0.391435, 1e-4);
    route.m_CurrentSeries = nullptr;
}

TEST_F(RouteRunTest, ConstantInflowReachesTheDownstreamEndWithItsVolume)
{
    struct Case {
        const char* what;
        int method;
        const char* coefficient;
        const char* exponent;
    };
    // Method 1 through the channel (100 m, 1 %), method 2 S = 300 Q^0.8, method 3 Q = 0.5 (S / L)^1.5.
    const std::vector<Case> cases = {
        {"through the cross section", COverflowRoute::kRoutingSection, "", ""},
        {"S = kQ^m", COverflowRoute::kRoutingKQm, "300", "0.8"},
        {"Q = xA^y", COverflowRoute::kRoutingXAy, "0.5", "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverflowRoute route;
        route.m_RoutingMethod = c.method;
        route.m_RoutingTexts[1] = c.coefficient;
        route.m_RoutingTexts[2] = c.exponent;
        route.m_SectionId = kChannelId;
        route.m_ReachLength = "100";
        route.m_Slope = "1";
        route.PrepareForRun(&storm);
        // 1 m³/s from step 1 on, for 200 one-minute steps.
        std::vector<float> inflow(201, 1.0f);
        inflow[0] = 0.0f;
        const std::vector<float> outflow = RouteAll(route, inflow, 1.0f);
        EXPECT_NEAR(outflow.back(), 1.0, 0.005);
        // Volume: what came in over the steps (trapezoidal, as the routing counts it) either left or
        // is still stored.
        double in = 0.0;
        double out = 0.0;
        for (std::size_t i = 1; i < inflow.size(); ++i) {
            in += (inflow[i - 1] + inflow[i]) / 2.0 * 60.0;
            out += (outflow[i - 1] + outflow[i]) / 2.0 * 60.0;
        }
        EXPECT_NEAR(out + route.m_RoutingStorage, in, 0.005 * in);
        EXPECT_GT(route.m_RoutingStorage, 0.0);
    }
}

TEST_F(RouteRunTest, PreviousStepInflowRoutesTheInflowOfTheStepBefore)
{
    // A route flagged to route the step before gives at each step what an unflagged route gives
    // for the inflow shifted on by one step.
    std::vector<float> inflow = {0, 0.5f, 1.0f, 1.5f, 1.0f, 0.5f, 0.2f, 0.0f};
    std::vector<float> shifted(inflow.size(), 0.0f);
    for (std::size_t i = 1; i < inflow.size(); ++i) shifted[i] = inflow[i - 1];
    auto makeRoute = [&](int flag) {
        auto route = std::make_unique<COverflowRoute>();
        route->m_RoutingMethod = COverflowRoute::kRoutingKQm;
        route->m_RoutingTexts[1] = "200";
        route->m_RoutingTexts[2] = "1";
        route->m_PreviousStepInflow = flag;
        route->PrepareForRun(&storm);
        return route;
    };
    auto flagged = makeRoute(1);
    auto plain = makeRoute(0);
    const std::vector<float> a = RouteAll(*flagged, inflow, 1.0f);
    const std::vector<float> b = RouteAll(*plain, shifted, 1.0f);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << i;
    EXPECT_GT(a[3], 0.0f);
}

TEST_F(RouteRunTest, StorageRelationNeedsItsCoefficientAndExponent)
{
    COverflowRoute route;
    route.SetName("OF9");
    route.m_RoutingMethod = COverflowRoute::kRoutingKQm;
    route.m_TravelTime = 2.0f;
    route.PrepareForRun(&storm);
    const std::string message = Format(COverflowRoute::kStorageParametersMissingMessage, "OF9");
    for (auto [k, m] : {std::pair{"", ""}, std::pair{"300", ""}, std::pair{"300", "0"}, std::pair{"-5", "1"}}) {
        SCOPED_TRACE(std::string(k) + " " + m);
        route.m_RoutingTexts[1] = k;
        route.m_RoutingTexts[2] = m;
        double kValue = -1.0, mValue = -1.0;
        EXPECT_FALSE(route.GetStorageParameters(kValue, mValue));
        // Passed on as by simple translation (lag 2), never routed through no storage.
        std::vector<float> inflow = {0, 1, 2, 3};
        EXPECT_EQ(RouteAll(route, inflow, 1.0f), (std::vector<float>{0, 0, 0, 1}));
    }
    EXPECT_EQ(services.Messages().CountOf(message), 1);

    // The data-complete rule refuses such a route; given k and m it is complete.
    Node up, down;
    route.m_UpstreamNode = &up;
    route.m_DownstreamNode = &down;
    route.m_DownstreamAreaShare = 0.0f;
    route.m_SectionId = kChannelId;
    route.m_RoutingTexts[1] = "300";
    route.m_RoutingTexts[2] = "";
    route.ValidateData();
    EXPECT_EQ(route.m_DataComplete, 0);
    route.m_RoutingTexts[2] = "0.8";
    route.ValidateData();
    EXPECT_EQ(route.m_DataComplete, 1);
    double kValue = 0, mValue = 0;
    EXPECT_TRUE(route.GetStorageParameters(kValue, mValue));
    EXPECT_EQ(kValue, 300.0);
    EXPECT_EQ(mValue, 0.8);
    route.m_UpstreamNode = route.m_DownstreamNode = nullptr;
}

TEST_F(RouteRunTest, SectionRoutingWithoutAnySectionPassesTheFlowOn)
{
    g_OverflowCrossSectionList.clear();
    COverflowRoute route;
    route.SetName("OF4");
    route.m_RoutingMethod = COverflowRoute::kRoutingSection;
    route.m_SectionId = kChannelId;
    route.m_ReachLength = "100";
    route.m_Slope = "1";
    route.PrepareForRun(&storm);
    std::vector<float> inflow = {0, 1, 2, 3};
    EXPECT_EQ(RouteAll(route, inflow, 1.0f), (std::vector<float>{0, 0, 1, 2}));
    EXPECT_EQ(services.Messages().CountOf(Format(COverflowRoute::kNoRoutingSectionMessage, "OF4")), 1);
}

TEST_F(RouteRunTest, StorageParametersOfStreamReaches)
{
    // WBNM: a 250 ha sub-catchment whose model has C = 1.6, lag factor 1:
    // k = (250 / 100)^0.57 × (1.6 × 3600) × (1 × 0.6) = 1.68591 × 5760 × 0.6 = 5826.39, m = 0.77.
    CEmulationLossModel wbnm;
    wbnm.m_Type = 7;
    wbnm.m_RoutingParameter = "1.6";
    CCatchment catchment;
    catchment.m_Area = 250.0f;
    catchment.m_OwnModel = 1;
    catchment.m_Model = &wbnm;
    Node down;
    down.m_Catchment = &catchment;
    COverflowRoute wbnmRoute;
    wbnmRoute.m_RoutingMethod = COverflowRoute::kRoutingWbnm;
    wbnmRoute.m_StreamLagFactor = "1";
    wbnmRoute.m_DownstreamNode = &down;
    double k = 0, m = 0;
    EXPECT_TRUE(wbnmRoute.GetStorageParameters(k, m));
    EXPECT_NEAR(k, 5826.39, 0.01);
    EXPECT_EQ(m, 0.77);
    wbnmRoute.m_DownstreamNode = nullptr;
    down.m_Catchment = nullptr;

    // RORB, Kc = 2, m = 0.8, lag factor 1: k = factor × 3600 × 2 with the slope held to 0.05 .. 5 %.
    CEmulationLossModel rorb;
    rorb.m_Type = 6;
    rorb.m_RoutingParameter = "2";
    rorb.m_RoutingExponent = "0.8";
    struct Case {
        const char* slope;
        int condition;
        double k;
    };
    const std::vector<Case> cases = {
        {"3", 0, 7200.0},                                  // natural: factor 1
        {"0.01", 1, 0.3333333333333333 / std::pow(0.05, 0.25) * 7200.0},   // 5075.38: S = 0.05
        {"12", 2, 0.1111111111111111 / std::sqrt(5.0) * 7200.0},          // 357.771: S = 5
        {"-1", 1, 0.3333333333333333 / std::pow(0.05, 0.25) * 7200.0},
        {"3", 3, 0.0},                                     // drowned: no storage
    };
    COverflowRoute rorbRoute;
    rorbRoute.m_RoutingMethod = COverflowRoute::kRoutingRorb;
    rorbRoute.m_StreamLagFactor = "1";
    rorbRoute.m_KcMModel = &rorb;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slope) + " condition " + std::to_string(c.condition));
        rorbRoute.m_Slope = c.slope;
        rorbRoute.m_ChannelCondition = c.condition;
        EXPECT_TRUE(rorbRoute.GetStorageParameters(k, m));
        EXPECT_NEAR(k, c.k, 1e-6 * c.k + 1e-9);
        EXPECT_EQ(m, 0.8);
    }
    EXPECT_NEAR(5075.382, cases[1].k, 1e-3);
    EXPECT_NEAR(357.7709, cases[2].k, 1e-3);

    // The methods that read no k and m.
    for (int method : {COverflowRoute::kRoutingTranslation, COverflowRoute::kRoutingSection,
                       COverflowRoute::kRoutingXAy}) {
        rorbRoute.m_RoutingMethod = method;
        EXPECT_TRUE(rorbRoute.GetStorageParameters(k, m));
        EXPECT_EQ(k, 0.0);
        EXPECT_EQ(m, 0.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Preparation

TEST_F(RouteRunTest, PreparationTakesTheCrestFromTheUpstreamNode)
{
    CHeadwall headwall;
    headwall.m_SurfaceLevelText = "12.25";
    CDetentionBasin basin;
    basin.m_Kind = kKindDetentionBasin;

    COverflowRoute fromHeadwall;
    fromHeadwall.m_UpstreamNode = &headwall;
    fromHeadwall.m_CrestLevel = 3.0f;
    fromHeadwall.PrepareForRun(&storm);
    EXPECT_EQ(fromHeadwall.m_CrestLevel, 12.25f);

    COverflowRoute table;
    table.m_UpstreamNode = &basin;
    table.m_SpillMode = COverflowRoute::kSpillTable;
    table.m_SpillLevels = {10.4f, 11.0f};
    table.m_SpillFlows = {0.0f, 1.0f};
    table.PrepareForRun(&storm);
    EXPECT_EQ(table.m_CrestLevel, 10.4f);
    // A weir keeps the crest it was given.
    table.m_SpillMode = COverflowRoute::kSpillWeir;
    table.m_CrestLevel = 10.9f;
    table.PrepareForRun(&storm);
    EXPECT_EQ(table.m_CrestLevel, 10.9f);

    // A pump starts at its first row (table entry 2 of -999, 10.4999, 10.5, 11, 9999).
    CPump pump;
    const std::string levels[] = {"10.5", "11"};
    const std::string flows[] = {"0.1", "0.2"};
    pump.SetPumpTable(levels, flows);
    pump.m_UpstreamNode = &basin;
    pump.PrepareForRun(&storm);
    EXPECT_EQ(pump.m_CrestLevel, 10.5f);

    fromHeadwall.m_UpstreamNode = table.m_UpstreamNode = pump.m_UpstreamNode = nullptr;
}

TEST_F(RouteRunTest, PreparationDerivesSafeValuesFlowsAndLength)
{
    COverflowRoute route;
    route.m_SectionId = kRoadId;
    route.m_Slope = "2";
    route.m_ReachLength = "64.5";
    route.m_SafeDepthMajor = 0.1f;
    route.PrepareForRun(&storm);
    // Safe-depth mode 0: the section's values; the safe flows of the road at S = 0.02 (hand
    // calculations of the hydraulics tests): major 0.5 m is bisected towards V d = 0.6 and ends at
    // its last probe 0.2998 m with 3.58401 m³/s, minor 0.2 m is safe as a whole at 1.2177 m³/s.
    EXPECT_EQ(route.m_SafeDepthMajor, 0.5f);
    EXPECT_EQ(route.m_SafeDepthMinor, 0.2f);
    EXPECT_EQ(route.m_SafeDepthVelocity, 0.6f);
    EXPECT_NEAR(route.m_SafeFlowMajor, 3.58401, 1e-4);
    EXPECT_NEAR(route.m_SafeFlowMinor, 1.2177, 1e-4);
    EXPECT_EQ(route.m_Length, 64.5f);
    // The section's cached top (the lower end) and bed levels.
    EXPECT_EQ(g_OverflowCrossSectionList.front()->m_BankLevel, 0.5f);
    EXPECT_EQ(g_OverflowCrossSectionList.front()->m_BedLevel, 0.0f);

    // Mode 1 keeps the route's own values.
    route.m_SafeDepthMode = 1;
    route.m_SafeDepthMajor = 0.2f;
    route.PrepareForRun(&storm);
    EXPECT_EQ(route.m_SafeDepthMajor, 0.2f);
    EXPECT_NEAR(route.m_SafeFlowMajor, 1.2177, 1e-4);
}

class FullUnsteadyPreparationTest : public RouteRunTest {
protected:
    void SetUp() override
    {
        RouteRunTest::SetUp();
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        g_RunPurpose = 7;
        // A sag pit of surface 52.0 m and pond depth 0.2 m drains by its route to a plain node of
        // surface 50.0 m, whose outgoing link is a pipe.
        pit.m_PitKind = CPit::kSag;
        pit.m_SurfaceLevelText = "52.0";
        pit.m_FullDepth = 0.2f;
        node.m_SurfaceLevelText = "50.0";
        pipe.m_UpstreamNode = &node;
        node.m_OutgoingLink = &pipe;
        route.SetName("OF1");
        route.m_SectionId = kRoadId;
        route.m_Slope = "2";
        route.m_ReachLength = "50";
        route.m_UpstreamNode = &pit;
        route.m_DownstreamNode = &node;
    }
    void TearDown() override
    {
        route.m_UpstreamNode = route.m_DownstreamNode = nullptr;
        node.m_OutgoingLink = nullptr;
        pit.m_OutgoingLink = nullptr;
        pipe.m_UpstreamNode = pipe.m_DownstreamNode = nullptr;
        RouteRunTest::TearDown();
    }

    CPit pit;
    Node node;
    CPipe pipe;
    COverflowRoute route;
};

TEST_F(FullUnsteadyPreparationTest, UnsetInvertsComeFromTheNodesLevels)
{
    // Downstream invert 50.0; upstream 50.0 + 0.02 × 50 = 51.0, the smaller of it and 52.2 is 51.0,
    // the larger of that and 52.0 is 52.0; the downstream invert stays 50.0.
    route.PrepareForRun(&storm);
    EXPECT_FLOAT_EQ(route.m_DownstreamInvert, 50.0f);
    EXPECT_FLOAT_EQ(route.m_UpstreamInvert, 52.0f);
    EXPECT_EQ(g_LevelsAssignedMessageShown, 1);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{COverflowRoute::kLevelsAssignedMessage});

    // Set levels stay; the message is not repeated while the flag stands.
    route.m_UpstreamInvert = 53.0f;
    route.PrepareForRun(&storm);
    EXPECT_FLOAT_EQ(route.m_UpstreamInvert, 53.0f);
    COverflowRoute second;
    second.m_SectionId = kRoadId;
    second.m_ReachLength = "10";
    second.m_UpstreamNode = &pit;
    second.m_DownstreamNode = &node;
    second.PrepareForRun(&storm);
    EXPECT_FLOAT_EQ(second.m_DownstreamInvert, 50.0f);
    EXPECT_EQ(services.Messages().Count(), 1);
    second.m_UpstreamNode = second.m_DownstreamNode = nullptr;
}

TEST_F(FullUnsteadyPreparationTest, UpstreamAndDownstreamKindsBoundTheInverts)
{
    // Slope 2 % over 50 m adds 1.0 m above the downstream invert.
    CPit onGrade;
    onGrade.m_PitKind = CPit::kOnGrade;
    onGrade.m_SurfaceLevelText = "51.4";
    CHeadwall headwall;
    headwall.m_SurfaceLevelText = "50.6";
    CDetentionBasin basin;
    basin.m_Kind = kKindDetentionBasin;
    basin.m_StorageLevels = {49.5f, 51.0f};
    Node plain;
    plain.m_SurfaceLevelText = "53.0";
    CPit high;
    high.m_PitKind = CPit::kSag;
    high.m_SurfaceLevelText = "50.5";   // 50.0 + 1.0 = 51.0 lies above its 50.5 + 0.2 = 50.7
    high.m_FullDepth = 0.2f;
    struct Case {
        const char* what;
        Node* upstream;
        Node* downstream;
        float crest;
        float up, down;
    };
    const std::vector<Case> cases = {
        {"from an on-grade pit: its surface", &onGrade, &node, -1.0f, 51.4f, 50.0f},
        {"from a headwall: at most its level, the crest", &headwall, &node, 50.6f, 50.6f, 50.0f},
        {"from a basin: at most the crest", &basin, &node, 50.8f, 50.8f, 50.0f},
        {"from a plain node: its surface", &plain, &node, -1.0f, 53.0f, 50.0f},
        {"from a sag pit whose pond lies below the slope", &high, &node, -1.0f, 50.7f, 50.0f},
        // Into a basin: its lowest level 49.5, then 49.5 + 1.0 = 50.5 held by the on-grade pit's
        // surface 51.4.
        {"into a basin", &onGrade, &basin, -1.0f, 51.4f, 49.5f},
        // Into a headwall: the upstream invert of its outgoing pipe, 48.0.
        {"into a headwall", &pit, &headwall, -1.0f, 52.0f, 48.0f},
    };
    CPipe culvertPipe;
    culvertPipe.m_UpstreamInvert = 48.0f;
    headwall.m_OutgoingLink = &culvertPipe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverflowRoute r;
        r.m_SectionId = kRoadId;
        r.m_Slope = "2";
        r.m_ReachLength = "50";
        r.m_CrestLevel = c.upstream == &basin ? 50.8f : -1.0f;
        r.m_UpstreamNode = c.upstream;
        r.m_DownstreamNode = c.downstream;
        r.PrepareForRun(&storm);
        EXPECT_FLOAT_EQ(r.m_UpstreamInvert, c.up);
        EXPECT_FLOAT_EQ(r.m_DownstreamInvert, c.down);
        if (c.crest > 0.0f) {
            EXPECT_FLOAT_EQ(r.m_CrestLevel, c.crest);
        }
        r.m_UpstreamNode = r.m_DownstreamNode = nullptr;
    }
    headwall.m_OutgoingLink = nullptr;
}

TEST_F(FullUnsteadyPreparationTest, EmptyReachLengthComesFromTheUpstreamNodesLink)
{
    route.m_UpstreamInvert = 52.0f;
    route.m_DownstreamInvert = 50.0f;
    route.m_ReachLength.clear();
    pipe.m_UpstreamNode = &pit;
    pipe.m_DownstreamNode = &node;
    pipe.m_Length = 37.6f;
    pit.m_OutgoingLink = &pipe;
    route.PrepareForRun(&storm);
    // "%.0f" of 37.6 m; the run uses the length at once.
    EXPECT_EQ(route.m_ReachLength, "38");
    EXPECT_EQ(route.m_Length, 38.0f);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{COverflowRoute::kLengthsAssignedMessage});

    // A link to another node gives nothing.
    Node elsewhere;
    pipe.m_DownstreamNode = &elsewhere;
    route.m_ReachLength.clear();
    route.PrepareForRun(&storm);
    EXPECT_EQ(route.m_ReachLength, "");
    EXPECT_EQ(route.m_Length, 0.0f);
}

TEST_F(FullUnsteadyPreparationTest, OtherModelsAndRunsLeaveTheLevelsAlone)
{
    for (auto [lite, purpose] : {std::pair{1, 7}, std::pair{0, 0}}) {
        g_LiteHydraulics = lite;
        g_RunPurpose = purpose;
        route.PrepareForRun(&storm);
        EXPECT_EQ(route.m_DownstreamInvert, -9999.0f);
        EXPECT_EQ(route.m_UpstreamInvert, -9999.0f);
    }
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(FullUnsteadyPreparationTest, ParabolicWeirBelowASagPit)
{
    CWeir weir;
    weir.m_WeirType = kWeirParabolic;
    weir.SetParabola("0.1", "10");
    weir.m_UpstreamNode = &pit;
    weir.m_DownstreamNode = &node;
    weir.m_RoutingStorage = 5.0;
    weir.PrepareForRun(&storm);
    EXPECT_FLOAT_EQ(weir.m_UpstreamInvert, 52.0f);
    EXPECT_FLOAT_EQ(weir.m_DownstreamInvert, 50.0f);
    // Crest: surface + pond depth, "%g".
    EXPECT_EQ(weir.m_WeirCrestLevel, "52.2");
    EXPECT_FLOAT_EQ(weir.m_CrestLevel, 52.2f);
    // Safe pond depths not given: minor = the pond depth (head 0, no flow), major = pond + 0.05 m:
    // Q = 0.9 √(0.75 × 9.8 × 10² / (4 × 0.1)) × 0.05² = 0.096449 m³/s.
    EXPECT_NEAR(weir.m_SafeFlowMajor, 0.096449, 1e-5);
    EXPECT_EQ(weir.m_SafeFlowMinor, 0.0f);
    // Nothing else of the preparation applies.
    EXPECT_EQ(weir.m_RoutingStorage, 5.0);
    EXPECT_EQ(services.Messages().Count(), 0);

    // Below a headwall the crest is the headwall's level text.
    CHeadwall headwall;
    headwall.m_SurfaceLevelText = "51.75";
    weir.m_UpstreamNode = &headwall;
    weir.PrepareForRun(&storm);
    EXPECT_EQ(weir.m_WeirCrestLevel, "51.75");
    EXPECT_FLOAT_EQ(weir.m_CrestLevel, 51.75f);
    weir.m_UpstreamNode = weir.m_DownstreamNode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Peak results

class PeakResultsTest : public RouteRunTest {
protected:
    void SetUp() override
    {
        RouteRunTest::SetUp();
        g_RunStormCount = 2;   // entry 2 is the worst case
        route.m_SectionId = kChannelId;
        route.m_Slope = "1";
        route.AllocatePeakArrays(3);
        route.m_DownstreamNode = &down;
        route.m_DownstreamAreaShare = 50.0f;
        catchment.m_PeakTotalFlow = {0.4f, 0.5f, 0.6f};
    }
    void TearDown() override
    {
        route.m_DownstreamNode = nullptr;
        down.m_Catchment = nullptr;
        RouteRunTest::TearDown();
    }

    COverflowRoute route;
    Node down;
    CCatchment catchment;
};

TEST_F(PeakResultsTest, BasicModelFromTheNormalDepthOfThePeak)
{
    // The worst case: 3.0 m³/s at the upstream end, 4.4423 m³/s with the catchment's share. 4.4423
    // m³/s runs 0.2 m deep in the channel (hydraulics tests): V = 2.2212 m/s, V d = 0.44423, width 10.
    route.m_PeakFlow[2] = 3.0f;
    route.m_RoutePeakFlow = 4.4423f;
    route.m_SafeDepthMajor = 0.3f;
    route.m_SafeDepthMinor = 0.15f;
    route.m_SafeDepthVelocity = 0.6f;
    g_RunPurpose = 7;
    float q1, q2, depth, velocity, dv;
    double width;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(q1, 3.0f);
    EXPECT_EQ(q2, 4.4423f);
    EXPECT_NEAR(depth, 0.2, 0.001);
    EXPECT_NEAR(velocity, 2.2212, 0.012);
    EXPECT_NEAR(dv, 0.44423, 0.0025);
    EXPECT_NEAR(width, 10.0, 1e-6);
    EXPECT_EQ(route.m_Unsafe, 0);
    // Minor storms: 0.2 m exceeds the safe depth of 0.15 m.
    g_RunPurpose = 8;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(route.m_Unsafe, 1);
    // The flag is never cleared here.
    route.m_SafeDepthMinor = 0.5f;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(route.m_Unsafe, 1);
    // Depth × velocity alone makes a route unsafe: 0.44 > 0.4.
    route.m_Unsafe = 0;
    route.m_SafeDepthVelocity = 0.4f;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(route.m_Unsafe, 1);

    // One storm: entry 0.
    g_RunStormCount = 1;
    route.m_PeakFlow[0] = 5.0f;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(q1, 5.0f);
}

TEST_F(PeakResultsTest, RationalMethodAddsTheCatchmentShare)
{
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    down.m_Catchment = &catchment;
    route.m_PeakFlow[0] = 1.0f;
    route.m_PeakFlow[2] = 0.7f;
    route.m_RoutePeakFlow = 9.0f;
    float q1, q2, depth, velocity, dv;
    double width;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    // Q2 = 1.0 + 0.4 × 50 / 100 = 1.2; Q1 is the worst case's 0.7.
    EXPECT_FLOAT_EQ(q1, 0.7f);
    EXPECT_FLOAT_EQ(q2, 1.2f);
    g_DefaultHydrologicalModel = nullptr;
}

TEST_F(PeakResultsTest, LiteEnsembleRunsTakeTheDownstreamEnd)
{
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 1;
    g_EnsembleMode = 1;
    down.m_Catchment = &catchment;
    route.m_PeakFlow[2] = 1.0f;
    route.m_PeakOutflow[2] = 1.6f;
    route.m_RoutePeakFlow = 9.0f;
    route.m_CriticalStormIndex = 1;
    float q1, q2, depth, velocity, dv;
    double width;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_FLOAT_EQ(q2, 1.6f);
    // Results of an old file: the upstream peak plus the critical storm's share, 1.0 + 0.5 × 0.5.
    g_LegacyEnsembleFile = 1;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_FLOAT_EQ(q2, 1.25f);
    g_LegacyEnsembleFile = 0;
}

class FullUnsteadyPeakTest : public PeakResultsTest {
protected:
    void SetUp() override
    {
        PeakResultsTest::SetUp();
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        // Three reaches from 10.1 m down to 9.9 m; the engine's peak levels from the upstream end.
        route.m_UpstreamInvert = 10.1f;
        route.m_DownstreamInvert = 9.9f;
        route.m_ReachCount = 3;
        route.m_MaxLevels = new float[4]{10.3f, 10.25f, 10.15f, 10.1f};
        route.m_PeakFlow[2] = 4.0f;
        route.m_PeakOutflow[2] = 3.0f;
        down.m_Catchment = &catchment;
    }
};

TEST_F(FullUnsteadyPeakTest, ReachNodesGiveDepthVelocityAndWidth)
{
    // Ends: dU = 10.3 - 10.1 = 0.2 (A = 2, V = 4 / 2 = 2), dD = 10.1 - 9.9 = 0.2 (V = 3 / 2 = 1.5).
    // Inner nodes, each 0.6 × 50 % / 3 = 0.1 m³/s of the catchment less: j = 1 at 10.15 over the
    // invert 9.9 + 0.2 / 3 = 9.96667: d = 0.18333, Q = 2.9, V = 2.9 / 1.8333 = 1.5818;
    // j = 2 at 10.25 over 10.03333: d = 0.21667, Q = 2.8, V = 1.2923, V d = 0.28.
    float q1, q2, depth, velocity, dv;
    double width;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_EQ(q1, 4.0f);
    EXPECT_EQ(q2, 3.0f);
    EXPECT_NEAR(depth, 0.21667, 1e-4);
    EXPECT_NEAR(velocity, 2.0, 1e-4);
    EXPECT_NEAR(dv, 0.4, 1e-4);
    EXPECT_NEAR(width, 10.0, 1e-6);

    // Procedures before 2013.13 without ensembles look at the ends only.
    g_ProceduresVersion = 2013.12;
    g_EnsembleMode = 0;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_NEAR(depth, 0.2, 1e-4);
}

TEST_F(FullUnsteadyPeakTest, SagPitDownstreamTakesTheUpstreamEnd)
{
    CPit pit;
    pit.m_PitKind = CPit::kSag;
    pit.m_SurfaceLevelText = "10.0";
    pit.m_FullDepth = 0.1f;
    pit.m_MajorSafeDepth = 0.2f;
    pit.m_Catchment = &catchment;
    route.m_DownstreamNode = &pit;
    g_RunPurpose = 7;
    // The upstream end: d = 0.2, V = 2. The inner nodes lie below the pit's safe pond level 10.2
    // (10.15) and are skipped, or above it (10.25: d = 0.21667).
    float q1, q2, depth, velocity, dv;
    double width;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_NEAR(depth, 0.21667, 1e-4);
    EXPECT_NEAR(velocity, 2.0, 1e-4);
    // With a safe pond level of 10.3 both are skipped.
    pit.m_MajorSafeDepth = 0.3f;
    route.ComputePeakResults(q1, q2, depth, velocity, dv, width);
    EXPECT_NEAR(depth, 0.2, 1e-4);
    EXPECT_NEAR(dv, 0.4, 1e-4);
    route.m_DownstreamNode = &down;
    pit.m_Catchment = nullptr;
}

TEST_F(FullUnsteadyPeakTest, FloodWidthByEitherRule)
{
    // On the road the water surface is 40 d wide.
    route.m_SectionId = kRoadId;
    g_EnsembleMode = 0;
    g_ProceduresVersion = 2016.11;
    // Old rule, full model: the widest of the depths 0.2, 0.18333, 0.21667 and 0.2: 40 × 0.21667.
    EXPECT_NEAR(route.GetPeakFloodWidth(), 8.6667, 1e-3);
    // New rule: the width of the peak results, the same reach nodes here.
    g_ProceduresVersion = 2016.12;
    EXPECT_NEAR(route.GetPeakFloodWidth(), 8.6667, 1e-3);

    // Old rule, basic model: the normal depth of the route's peak flow. 1.2177 m³/s at S = 0.02 is
    // 0.2 m deep on the road (hydraulics tests): 8 m wide, within the bisection's 1 mm.
    g_UnsteadyHydraulics = 0;
    g_ProceduresVersion = 2016.11;
    route.m_Slope = "2";
    route.m_RoutePeakFlow = 1.2177f;
    EXPECT_NEAR(route.GetPeakFloodWidth(), 8.0, 0.04);
    // More than the road carries at its top overtops it; a trickle has no width.
    route.m_RoutePeakFlow = 50.0f;
    EXPECT_EQ(route.GetPeakFloodWidth(), 999.0);
    route.m_RoutePeakFlow = 0.0004f;
    EXPECT_EQ(route.GetPeakFloodWidth(), 0.0);
}

} // namespace
