// A node in an analysis run: the hand-over of its inflow, its basic-model water level, its record in
// the unsteady models and the twin-pipe split. The pipes are 600 mm and 300 mm circular pipes of
// their own roughness under Manning (n 0.013), whose critical and normal levels come from the pipe's
// own hydraulics; what is tested here is which level the node takes and where the flows go.

#include "model/Node.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Length of the flow and level series the fixture hands out; the tests may use steps 0 to 5.
constexpr int kSteps = 6;

// Holds the links and the series for a test, while the nodes are local variables of the test
// itself. Links and nodes refer to each other by plain pointers, and the series are reached
// through raw pointers too, so whatever a test lends a link from its own stack has to be taken
// back before it returns.
class NodeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // Selects Manning, so that the roughness n of 0.013 given to the pipes is the one that
        // counts. The full unsteady model is the starting state; tests of the lite model switch it
        // on themselves.
        g_FrictionFormula = 1;
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        g_DefaultHydrologicalModel = nullptr;
    }
    void TearDown() override
    {
        // The test of the Rational Method leaves this pointing at a loss model on its own stack,
        // which is gone by now, so the pointer is cleared before the project state is rebuilt.
        g_DefaultHydrologicalModel = nullptr;
        StartFreshProject();
    }

    // A pipe of its own roughness (n 0.013), 50 m long, with a flow series of the test's steps.
    CPipe& AddPipe(float diameter, float upstream, float downstream, float length = 50.0f)
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->m_Shape = CPipe::kShapeCircular;
        pipe->m_Diameter = diameter;
        pipe->m_Length = length;
        pipe->m_UpstreamInvert = upstream;
        pipe->m_DownstreamInvert = downstream;
        pipe->m_OwnRoughness = 1;
        pipe->m_RoughnessK = 0.6f;
        pipe->m_ManningN = 0.013f;
        pipe->m_AlternativeCoefficient = 60.0f;
        // ComputeWaterLevel writes the levels at both pipe ends into these arrays by step index,
        // so they need their full length beforehand. The -1 shows a step that was not written.
        pipe->m_RunUpstreamLevels.assign(kSteps, -1.0f);
        pipe->m_RunDownstreamLevels.assign(kSteps, -1.0f);
        // The reference is taken before the owning pointer moves into the list. It stays good
        // because only the pointer moves, not the pipe.
        CPipe& result = *pipe;
        GiveSeries(result);
        m_Elements.push_back(std::move(pipe));
        return result;
    }
    // A link of a kind without the data of its own class.
    CConveyance& AddLink(int kind, float upstream = -9999.0f, float downstream = -9999.0f)
    {
        // The defaults of -9999 for the inverts stand for levels not given, for tests in which
        // only the flow of the link matters.
        auto link = std::make_unique<CConveyance>();
        link->m_Kind = kind;
        link->m_UpstreamInvert = upstream;
        link->m_DownstreamInvert = downstream;
        CConveyance& result = *link;
        GiveSeries(result);
        m_Elements.push_back(std::move(link));
        return result;
    }
    // Takes over an element that a test has built itself and returns it as its own class, so that
    // the test can go on setting members which the base class lacks.
    template <class T>
    T& Adopt(std::unique_ptr<T> element)
    {
        T& result = *element;
        GiveSeries(result);
        m_Elements.push_back(std::move(element));
        return result;
    }
    // Current series of the test's steps, zero.
    void GiveSeries(cadshape& element)
    {
        // Growing the outer vector moves the inner ones but keeps their buffers, so the raw
        // pointers given to earlier elements remain valid. An inner vector must not be resized
        // afterwards.
        m_Series.push_back(std::vector<float>(kSteps, 0.0f));
        element.m_CurrentSeries = m_Series.back().data();
    }
    // Fills the series from step 0 and leaves later steps as they were. The element needs its
    // series first, and there may be at most kSteps values, as nothing checks the length.
    static void SetFlows(cadshape& element, std::initializer_list<float> flows)
    {
        int i = 0;
        for (float flow : flows) element.m_CurrentSeries[i++] = flow;
    }
    // Gives the node both series that a level computation may write. The start value lets a test
    // tell an untouched step from a computed one.
    void GiveLevels(Node& node, float start = -1.0f)
    {
        m_Series.push_back(std::vector<float>(kSteps, start));
        node.m_LevelSeries = m_Series.back().data();
        m_Series.push_back(std::vector<float>(kSteps, start));
        node.m_SeriesC = m_Series.back().data();
    }
    // Enters the link on both sides, in its own node pointers and in those of the nodes. The
    // link's kind must be set before the call, as it decides where the link goes at the upstream
    // node.
    static void Connect(CConveyance& link, Node* up, Node* down)
    {
        link.m_UpstreamNode = up;
        link.m_DownstreamNode = down;
        if (up) {
            // Kinds from the overflow route upwards go to the list of routes, of which a node may
            // have several. Channels and multiple channels are excepted: like a pipe they take the
            // single place of the outgoing link and replace what was there.
            if (link.m_Kind >= kKindOverflowRoute && link.m_Kind != kKindChannel && link.m_Kind != kKindMultiChannel)
                up->m_OutgoingRoutes.AddTail(&link);
            else
                up->m_OutgoingLink = &link;
        }
        if (down) down->m_IncomingLinks.AddTail(&link);
    }

    // The node's record written alone into a model of a few records.
    struct Written {
        UnsteadyNodeRecord record;
        UnsteadyModelCounters counters;
    };
    // Runs the two steps in the order they need: PrepareForRun first, then AddToHydraulicModel,
    // which takes the next free record from the counters. With nodesBefore = 2 the node gets
    // record 2; the array has four records, so at most 3 may stand before it.
    static Written WriteRecord(Node& node, int nodesBefore = 0, int outfallsBefore = 0)
    {
        UnsteadyNetworkData data;
        data.m_Nodes.resize(4);
        UnsteadyModelCounters counters;
        counters.nodes = nodesBefore;
        counters.outfalls = outfallsBefore;
        node.PrepareForRun(nullptr);
        node.AddToHydraulicModel(-1, data, counters);
        const int index = node.m_ModelIndices.node;
        // A node that enters no record has index -1, and the caller then gets an empty record
        // together with the counters.
        return {index >= 0 ? data.m_Nodes[static_cast<std::size_t>(index)] : UnsteadyNodeRecord{}, counters};
    }

    std::vector<std::unique_ptr<cadshape>> m_Elements;
    std::vector<std::vector<float>> m_Series;
};

// ----- Flow hand-over

TEST_F(NodeRun, HandsTheInflowToItsOutgoingLinkAndKeepsTheLinksPeaks)
{
    Node node;
    CPipe& pipe = AddPipe(600.0f, 10.5f, 10.0f);
    Connect(pipe, &node, nullptr);
    // The link's peaks per storm, with room for three storms; the call below is for storm 0.
    float peaks[3] = {0.5f, 0.0f, 0.0f};
    pipe.m_PeakFlow = peaks;
    pipe.m_ResultCount = 3;
    pipe.m_LargestPeakFlow = 0.9f;

    float local = 0.25f;
    // The local inflow of 0.25 and the inflow of 0.5 from upstream add up to 0.75 at step 2. That
    // beats the storm's earlier peak of 0.5 but not the largest peak of 0.9 over the storms, which
    // therefore stays.
    node.PassFlowToOutlet(local, 0.5, 2, 0);
    EXPECT_FLOAT_EQ(pipe.m_CurrentSeries[2], 0.75f);
    EXPECT_FLOAT_EQ(pipe.m_RunPeakFlow, 0.75f);
    EXPECT_FLOAT_EQ(pipe.m_LargestPeakFlow, 0.9f);
    EXPECT_FLOAT_EQ(peaks[0], 0.75f);
    // A plain node records only its local part, 0.25, while the link received the sum.
    EXPECT_FLOAT_EQ(node.m_HandedOverFlow, 0.25f);
    EXPECT_FLOAT_EQ(local, 0.25f);

    // A smaller flow later in the storm leaves the peaks.
    local = 0.0f;
    node.PassFlowToOutlet(local, 0.1, 3, 0);
    EXPECT_FLOAT_EQ(pipe.m_CurrentSeries[3], 0.1f);
    EXPECT_FLOAT_EQ(pipe.m_RunPeakFlow, 0.75f);
    EXPECT_FLOAT_EQ(peaks[0], 0.75f);
    // The peaks lie on this test's stack, but the pipe lives on in the fixture until after the
    // test, so the pointer is taken back.
    pipe.m_PeakFlow = nullptr;
    pipe.m_ResultCount = 0;

    // A headwall records the whole flow it handed on.
    node.m_Kind = kKindHeadwall;
    local = 0.25f;
    node.PassFlowToOutlet(local, 0.5, 4, 0);
    EXPECT_FLOAT_EQ(node.m_HandedOverFlow, 0.75f);
}

TEST_F(NodeRun, RationalMethodCorrectionNeverDrivesTheFlowBelowTheTolerance)
{
    CLossModel rational("Rational", 4);
    CLossModel other("ILCL", 2);
    struct Case {
        CLossModel* model;
        float correction;
        float expected;
    };
    // Inflow 0.1 + 0.0 in each case.
    const Case cases[] = {
        {&rational, 0.03f, 0.07f},
        {&rational, 0.10005f, -0.00005f},   // within the tolerance: kept as it is
        {&rational, 0.1002f, 0.0f},         // below -0.0001: no flow
        {&rational, 5.0f, 0.0f},
        {&other, 5.0f, 0.1f},               // only the Rational Method corrects
    };
    for (const Case& c : cases) {
        g_DefaultHydrologicalModel = c.model;
        Node node;
        CConveyance& link = AddLink(kKindPipe);
        Connect(link, &node, nullptr);
        node.m_RationalFlowCorrection = c.correction;
        float local = 0.1f;
        // Storm index -1 stands for no storm; the link has no array of peaks here, and only its
        // flow at step 1 is checked.
        node.PassFlowToOutlet(local, 0.0, 1, -1);
        EXPECT_NEAR(link.m_CurrentSeries[1], c.expected, 1e-7) << c.correction;
    }
}

// ----- Water level at an outlet

TEST_F(NodeRun, OutletWithAConstantLevelKeepsItAtEveryStep)
{
    Node outlet;
    GiveLevels(outlet);
    CPipe& pipe = AddPipe(600.0f, 10.5f, 10.0f);
    Connect(pipe, nullptr, &outlet);
    SetFlows(pipe, {0.1f, 0.5f, 0.9f, 0.4f});
    // A real level at an outlet without outgoing routes is a fixed one. The changing pipe flows
    // above would give a different level at each step if they were used.
    outlet.m_OutletLevel = 12.5f;
    outlet.m_HighestLevel = -9999.0f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outlet.ComputeWaterLevel(i, 1.0, 1), 1);
        EXPECT_EQ(outlet.m_LevelSeries[i], 12.5f) << i;
    }
    // The fixed level is not a result of the pipe's flow: series C stays untouched.
    EXPECT_EQ(outlet.m_SeriesC[0], -1.0f);
}

TEST_F(NodeRun, FreeOutletTakesTheCriticalLevelOfAMildPipeFromThePreviousStep)
{
    Node outlet;
    GiveLevels(outlet);
    outlet.m_OutletLevel = -999.0f;
    outlet.m_HighestLevel = -9999.0f;
    CPipe& pipe = AddPipe(600.0f, 10.05f, 10.0f);   // 0.1 %: mild
    Connect(pipe, nullptr, &outlet);
    SetFlows(pipe, {0.1f, 0.3f, 0.05f});

    // The level at step 1 comes from the flow of step 0, 0.1, and not from the 0.3 of step 1
    // itself.
    const float critical = pipe.ComputeCriticalLevel(0.1f, 10.0f);
    // These two checks guard the test's own premises: the critical level lies below the normal
    // level, which makes the pipe mild, and the two flows give different levels, so that taking
    // the wrong step would be noticed.
    ASSERT_LT(critical, 10.0f + pipe.ComputeNormalDepth(0.1f));
    ASSERT_NE(critical, pipe.ComputeCriticalLevel(0.3f, 10.0f));

    outlet.ComputeWaterLevel(1, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[1], critical);
    EXPECT_FLOAT_EQ(outlet.m_SeriesC[1], critical);
    EXPECT_FLOAT_EQ(outlet.m_HighestLevel, critical);

    // The first step uses its own flow; a lower level later keeps the highest level.
    outlet.ComputeWaterLevel(0, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[0], critical);
    // Step 2 uses the 0.3 of step 1, the largest flow, and sets the highest level. Step 3 uses
    // 0.05 and falls below it without lowering the record.
    outlet.ComputeWaterLevel(2, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[2], pipe.ComputeCriticalLevel(0.3f, 10.0f));
    outlet.ComputeWaterLevel(3, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[3], pipe.ComputeCriticalLevel(0.05f, 10.0f));
    EXPECT_FLOAT_EQ(outlet.m_HighestLevel, pipe.ComputeCriticalLevel(0.3f, 10.0f));

    // A tailwater above the pipe's control level wins.
    outlet.m_OutletLevel = 10.9f;
    outlet.m_OutgoingRoutes.AddTail(&AddLink(kKindOverflowRoute));   // with a route the level is not fixed
    // Step 4 uses the flow of step 3, which is zero, so the pipe's own level is far below the 10.9
    // of the tailwater.
    outlet.ComputeWaterLevel(4, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[4], 10.9f);
}

TEST_F(NodeRun, FreeOutletOfASteepPipeTakesItsNormalLevel)
{
    Node outlet;
    GiveLevels(outlet);
    outlet.m_OutletLevel = -999.0f;
    // The fall is 2.5 m over 50 m. Normal depth then lies below critical depth, which is checked
    // first, and the water leaves the pipe at its normal level.
    CPipe& pipe = AddPipe(600.0f, 12.5f, 10.0f);   // 5 %: steep
    Connect(pipe, nullptr, &outlet);
    SetFlows(pipe, {0.2f});
    const float normal = 10.0f + pipe.ComputeNormalDepth(0.2f);
    ASSERT_LT(normal, pipe.ComputeCriticalLevel(0.2f, 10.0f));
    outlet.ComputeWaterLevel(1, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[1], normal);
}

TEST_F(NodeRun, ChannelIntoAnOutletGivesTheCriticalLevelOfItsLastSection)
{
    Node outlet;
    GiveLevels(outlet);
    outlet.m_OutletLevel = -999.0f;
    auto channel = std::make_unique<CIrregularChannel>();
    auto first = std::make_unique<CCrossSection>();
    // The first section has its bed at 21 and the last at 20, so the level expected between 20 and
    // 21 can come only from the last one.
    first->SetPoints({0.0f, 1.0f, 3.0f, 4.0f}, {22.0f, 21.0f, 21.0f, 22.0f});
    auto last = std::make_unique<CCrossSection>();
    last->SetPoints({0.0f, 1.0f, 3.0f, 4.0f}, {21.0f, 20.0f, 20.0f, 21.0f});
    channel->AddSection(std::move(first));
    CCrossSection& end = channel->AddSection(std::move(last));
    ASSERT_EQ(channel->GetSection(channel->GetSectionCount() - 1), &end);
    CIrregularChannel& link = Adopt(std::move(channel));
    link.m_Kind = kKindIrregularChannel;
    Connect(link, nullptr, &outlet);
    SetFlows(link, {0.0f, 0.0f, 0.8f});
    // Unlike a pipe, the channel gives its flow of the same step: 0.8 stands at step 2, and the
    // flow of the step before is zero.
    outlet.ComputeWaterLevel(2, 1.0, 1);
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[2], static_cast<float>(end.FindCriticalLevel(0.8f)));
    EXPECT_GT(outlet.m_LevelSeries[2], 20.0f);
    EXPECT_LT(outlet.m_LevelSeries[2], 21.0f);
}

TEST_F(NodeRun, OutletFedOnlyByRoutesTakesNoLevelFromThem)
{
    struct Case {
        float outletLevel;
        float expected;
    };
    // With nothing but a route coming in, the outlet's own level is taken, but not below -9999:
    // the -99999 of the second row comes out as -9999.
    const Case cases[] = {{-999.0f, -999.0f}, {-99999.0f, -9999.0f}};
    for (const Case& c : cases) {
        Node outlet;
        GiveLevels(outlet);
        outlet.m_OutletLevel = c.outletLevel;
        // Starts below both expected values, so that the level of this step has to replace it.
        outlet.m_HighestLevel = -99999.0f;
        CConveyance& route = AddLink(kKindOverflowRoute, 11.0f, 10.0f);
        Connect(route, nullptr, &outlet);
        SetFlows(route, {0.4f, 0.4f, 0.4f});
        outlet.ComputeWaterLevel(1, 1.0, 1);
        EXPECT_EQ(outlet.m_LevelSeries[1], c.expected);
        EXPECT_EQ(outlet.m_HighestLevel, c.expected);
    }
}

// The outlet passes everything that reaches it at a step on to its first outgoing route, each
// inflow taken from the step at which it left its source. The flows are chosen so that each part
// of the sum can be recognised by its size.
TEST_F(NodeRun, OutletsFirstRouteCarriesTheLocalInflowAndTheLaggedInflows)
{
    Node outlet;
    GiveLevels(outlet);
    outlet.m_OutletLevel = -999.0f;
    outlet.m_BaseFlow = 0.01f;
    // With steps of 1 minute, step 3 is minute 3, three fifths of the way from 0 to 0.5, which
    // gives 0.3.
    outlet.m_InflowHydrograph.m_Pattern = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};   // 30 min, 5-min steps
    CDeviceAtNode catchment;
    GiveSeries(catchment);
    SetFlows(catchment, {0.0f, 0.0f, 0.0f, 0.2f});
    outlet.m_Catchment = &catchment;

    CConveyance& onward = AddLink(kKindOverflowRoute);
    CConveyance& spare = AddLink(kKindOverflowRoute);
    Connect(onward, &outlet, nullptr);
    Connect(spare, &outlet, nullptr);
    CPipe& pipe = AddPipe(600.0f, 10.05f, 10.0f);
    Connect(pipe, nullptr, &outlet);
    SetFlows(pipe, {0.0f, 0.0f, 0.03f, 0.05f});
    CConveyance& lagged = AddLink(kKindOverflowRoute);
    // A lag of two steps makes step 3 take the flow of step 1, the 0.004.
    lagged.m_RoutingLag = 2;
    Connect(lagged, nullptr, &outlet);
    SetFlows(lagged, {0.0f, 0.004f, 0.0f, 0.0f});
    CConveyance& pump = AddLink(kKindPump);
    pump.m_RoutingLag = 5;   // its flow has not arrived yet
    Connect(pump, nullptr, &outlet);
    SetFlows(pump, {9.0f, 9.0f, 9.0f, 9.0f});

    outlet.ComputeWaterLevel(3, 1.0, 1);
    // catchment 0.2 + base 0.01 + hydrograph at 3 min 0.3 + pipe at step 2 0.03 + route at step 1 0.004
    EXPECT_NEAR(onward.m_CurrentSeries[3], 0.544f, 1e-6);
    EXPECT_EQ(spare.m_CurrentSeries[3], 0.0f);
    // The level follows the pipe alone, with its flow of 0.03 from the step before; the other
    // inflows do not count for it.
    EXPECT_FLOAT_EQ(outlet.m_LevelSeries[3], pipe.ComputeCriticalLevel(0.03f, 10.0f));

    // At the first step nothing is added from the incoming links.
    outlet.ComputeWaterLevel(0, 1.0, 1);
    // At step 0 the catchment and the hydrograph are both zero, which leaves the base flow of
    // 0.01.
    EXPECT_NEAR(onward.m_CurrentSeries[0], 0.01f, 1e-7);
}

TEST_F(NodeRun, RoutedOutflowOfAnIncomingRouteJoinsTheOutletsRoute)
{
    Node outlet;
    GiveLevels(outlet);
    outlet.m_OutletLevel = -999.0f;
    CConveyance& onward = AddLink(kKindOverflowRoute);
    Connect(onward, &outlet, nullptr);
    COverflowRoute& routed = Adopt(std::make_unique<COverflowRoute>());
    // With this routing method the route's flow at its lower end has a series of its own. The 1.0
    // in the current series is what enters the route and must not be counted; the outlet takes the
    // 0.07 of the same step.
    routed.m_RoutingMethod = COverflowRoute::kRoutingKQm;
    std::vector<float> outflow{0.0f, 0.0f, 0.07f};
    routed.m_CurrentOutflowSeries = outflow.data();
    SetFlows(routed, {1.0f, 1.0f, 1.0f});
    Connect(routed, nullptr, &outlet);
    outlet.ComputeWaterLevel(2, 1.0, 1);
    EXPECT_NEAR(onward.m_CurrentSeries[2], 0.07f, 1e-7);
    // The outflow series is local to this test, while the route is kept by the fixture, so the
    // pointer is cleared before the vector goes.
    routed.m_CurrentOutflowSeries = nullptr;
}

TEST_F(NodeRun, OutletWithoutLinksKeepsItsLevel)
{
    Node outlet;
    GiveLevels(outlet, 3.0f);
    outlet.m_OutletLevel = -999.0f;
    EXPECT_EQ(outlet.ComputeWaterLevel(1, 1.0, 1), 1);
    // The start value of 3 is still there: without a link there is nothing to compute from, yet
    // the call reports 1 as usual.
    EXPECT_EQ(outlet.m_LevelSeries[1], 3.0f);
}

// ----- Water level at a node with an outgoing pipe

TEST_F(NodeRun, JunctionLevelFollowsTheOutgoingPipe)
{
    Node junction;
    Node downstream;
    GiveLevels(junction);
    GiveLevels(downstream, 10.1f);
    CPipe& mild = AddPipe(600.0f, 10.05f, 10.0f);
    Connect(mild, &junction, &downstream);
    // Both steps carry the same flow, so this test does not depend on which step the junction
    // reads.
    SetFlows(mild, {0.1f, 0.1f});

    junction.ComputeWaterLevel(1, 1.0, 1);
    const float critical = mild.ComputeCriticalLevel(0.1f, 10.0f);
    const float upstream = mild.ComputeUpstreamHgl(10.1f, 0.1f);
    // The junction takes the pipe's upstream level, computed from the 10.1 at the lower node, and
    // the pipe records the same value for its upper end. Its lower end gets the higher of the
    // critical level and the level of the node there.
    EXPECT_FLOAT_EQ(junction.m_LevelSeries[1], upstream);
    EXPECT_FLOAT_EQ(mild.m_RunUpstreamLevels[1], upstream);
    EXPECT_FLOAT_EQ(mild.m_RunDownstreamLevels[1], std::max(critical, 10.1f));

    // A steep pipe runs at its normal depth unless the downstream level is higher.
    Node steepTop;
    GiveLevels(steepTop);
    CPipe& steep = AddPipe(600.0f, 12.5f, 10.0f);
    Connect(steep, &steepTop, &downstream);
    SetFlows(steep, {0.2f, 0.2f});
    const float normalDepth = steep.ComputeNormalDepth(0.2f);
    steepTop.ComputeWaterLevel(1, 1.0, 1);
    EXPECT_FLOAT_EQ(steepTop.m_LevelSeries[1], 12.5f + normalDepth);
    EXPECT_FLOAT_EQ(steep.m_RunDownstreamLevels[1], 10.0f + normalDepth);
    // 13.0 lies above the upper invert of 12.5 plus the normal depth, so the backwater sets the
    // level at both ends.
    downstream.m_LevelSeries[1] = 13.0f;
    steepTop.ComputeWaterLevel(1, 1.0, 1);
    EXPECT_FLOAT_EQ(steepTop.m_LevelSeries[1], 13.0f);
    EXPECT_FLOAT_EQ(steep.m_RunDownstreamLevels[1], 13.0f);
}

TEST_F(NodeRun, SurfaceLimitsThePipeFlowWhenANonPipeLinkComesIn)
{
    Node junction;
    Node downstream;
    GiveLevels(junction);
    GiveLevels(downstream, 10.0f);
    junction.m_SurfaceLevelText = "11.5";
    // Turns the surface level text into the number the computation uses; without it the 11.5 would
    // not take effect as a limit.
    junction.PrepareForRun(nullptr);
    CPipe& pipe = AddPipe(600.0f, 10.5f, 10.0f);
    Connect(pipe, &junction, &downstream);
    CConveyance& channel = AddLink(kKindChannel);
    Connect(channel, nullptr, &junction);

    // The flow the surface level drives through the pipe.
    junction.m_LevelSeries[1] = 11.5f;
    const float limit = pipe.ComputeFlowFromLevels(1, 1.0f, 0);
    ASSERT_GT(limit, 0.1f);
    ASSERT_LT(limit, 5.0f);

    SetFlows(pipe, {0.0f, 5.0f});
    junction.m_LevelSeries[1] = 0.0f;
    // A flow of 5.0 is more than the pipe takes with the water at the surface. Flag 0 allows the
    // flow to be cut to the limit, and the node's level stands at the surface.
    junction.ComputeWaterLevel(1, 1.0, 0);
    EXPECT_FLOAT_EQ(pipe.m_CurrentSeries[1], limit);
    EXPECT_EQ(junction.m_LevelSeries[1], 11.5f);

    // A flow the pipe can carry leaves the level to the pipe; so does a flag other than 0.
    SetFlows(pipe, {0.0f, 0.1f});
    junction.ComputeWaterLevel(1, 1.0, 0);
    EXPECT_FLOAT_EQ(pipe.m_CurrentSeries[1], 0.1f);
    EXPECT_FLOAT_EQ(junction.m_LevelSeries[1], pipe.ComputeUpstreamHgl(10.0f, 0.1f));
    SetFlows(pipe, {0.0f, 5.0f});
    junction.ComputeWaterLevel(1, 1.0, 1);
    EXPECT_FLOAT_EQ(pipe.m_CurrentSeries[1], 5.0f);
}

// ----- The unsteady model's record

TEST_F(NodeRun, NodeWithBlankSurfaceEntersTheModelAtItsLinksInverts)
{
    struct Case {
        const char* what;
        float outgoingInvert;
        std::vector<float> incomingInverts;
        float expected;
    };
    // A negative outgoing invert tells the loop below to leave the outgoing pipe out. Where there
    // is one, its invert is the start, and an incoming pipe counts only if it lies lower: 10.8
    // leaves 10.5 alone, 10.2 replaces it.
    const Case cases[] = {
        {"outgoing pipe sets the invert", 10.5f, {10.8f}, 10.5f},
        {"a lower incoming pipe lowers it", 10.5f, {10.8f, 10.2f}, 10.2f},
        {"outfall at its incoming pipe", -1.0f, {10.3f}, 10.3f},
    };
    for (const Case& c : cases) {
        Node node;
        node.SetName("N12");
        if (c.outgoingInvert > 0.0f) Connect(AddPipe(600.0f, c.outgoingInvert, 10.0f), &node, nullptr);
        for (float invert : c.incomingInverts) Connect(AddPipe(300.0f, 11.0f, invert), nullptr, &node);
        // Two nodes are said to be in the model already, so this one must take record 2 and raise
        // the counter to 3.
        const Written written = WriteRecord(node, 2);
        EXPECT_EQ(node.m_ModelIndices.node, 2) << c.what;
        EXPECT_EQ(written.counters.nodes, 3) << c.what;
        EXPECT_STREQ(written.record.m_Name, "N12") << c.what;
        EXPECT_FLOAT_EQ(written.record.m_InvertLevel, c.expected) << c.what;
        EXPECT_EQ(written.record.m_FullDepth, 9999.0f) << c.what;
        EXPECT_EQ(written.record.m_InitialDepth, 0.0f) << c.what;
        EXPECT_EQ(written.record.m_SurchargeDepth, 0.0f) << c.what;
    }

    // With a surface level given, a node without links below it stays at its surface.
    Node high;
    high.m_SurfaceLevelText = "9.5";
    Connect(AddPipe(600.0f, 10.5f, 10.0f), &high, nullptr);
    // The outgoing pipe's invert replaces the surface level even though that is lower. The outlet
    // below has only an incoming pipe, which can lower the invert but not raise it from 9.5 to
    // 10.3 in the full model.
    EXPECT_FLOAT_EQ(WriteRecord(high).record.m_InvertLevel, 10.5f);
    Node outlet;
    outlet.m_SurfaceLevelText = "9.5";
    Connect(AddPipe(600.0f, 11.0f, 10.3f), nullptr, &outlet);
    EXPECT_FLOAT_EQ(WriteRecord(outlet).record.m_InvertLevel, 9.5f);
}

TEST_F(NodeRun, OutfallsTakeTheOutfallCounterAndUnconnectedNodesWriteNothing)
{
    Node first;
    Node second;
    Node junction;
    Node lonely;
    Connect(AddPipe(600.0f, 11.0f, 10.0f), nullptr, &first);
    Connect(AddPipe(600.0f, 11.0f, 10.0f), nullptr, &second);
    Connect(AddPipe(600.0f, 11.0f, 10.0f), &junction, nullptr);
    // An overflow route alone does not connect a node to the model, so this one gets no record.
    Connect(AddLink(kKindOverflowRoute, 11.0f, 10.0f), nullptr, &lonely);

    UnsteadyNetworkData data;
    data.m_Nodes.resize(3);
    UnsteadyModelCounters counters;
    // AddToHydraulicModel must set this back to -1, or the node would go on pointing at a record
    // that now belongs to another one.
    lonely.m_ModelIndices.node = 1;   // from an earlier storm
    // Records go out in the order of the calls: first gets 0, lonely none, junction 1 and second
    // 2. Outfalls also count on their own, so second is outfall 1 although it is node 2.
    for (Node* node : {&first, &lonely, &junction, &second}) {
        node->PrepareForRun(nullptr);
        node->AddToHydraulicModel(-1, data, counters);
    }
    EXPECT_EQ(counters.nodes, 3);
    EXPECT_EQ(counters.outfalls, 2);
    EXPECT_EQ(lonely.m_ModelIndices.node, -1);
    EXPECT_EQ(data.m_Nodes[0].m_NodeType, kUnsteadyOutfall);
    EXPECT_EQ(data.m_Nodes[0].m_SubIndex, 0);
    EXPECT_EQ(first.m_ModelIndices.outfall, 0);
    EXPECT_EQ(data.m_Nodes[1].m_NodeType, kUnsteadyJunction);
    EXPECT_EQ(data.m_Nodes[2].m_NodeType, kUnsteadyOutfall);
    EXPECT_EQ(data.m_Nodes[2].m_SubIndex, 1);
    EXPECT_EQ(second.m_ModelIndices.outfall, 1);
    EXPECT_EQ(data.m_Nodes[2].m_FullDepth, 9999.0f);

    // A record the run did not make is an error, not a write past the array.
    Node extra;
    Connect(AddPipe(600.0f, 11.0f, 10.0f), nullptr, &extra);
    extra.PrepareForRun(nullptr);
    EXPECT_THROW(extra.AddToHydraulicModel(-1, data, counters), std::out_of_range);
}

TEST_F(NodeRun, NodeWithRoutesOutIsAnOutfallOnlyInTheLiteModelWithFewInflows)
{
    struct Case {
        int lite;
        int pipesIn;
        int type;
    };
    // With a route leaving and no outgoing link, one incoming pipe makes an outfall in the lite
    // model. A second incoming pipe, or the full model, makes a junction.
    const Case cases[] = {{1, 1, kUnsteadyOutfall}, {1, 2, kUnsteadyJunction}, {0, 1, kUnsteadyJunction}};
    for (const Case& c : cases) {
        g_LiteHydraulics = c.lite;
        Node node;
        Connect(AddLink(kKindOverflowRoute, 10.8f, 10.0f), &node, nullptr);
        for (int i = 0; i < c.pipesIn; ++i) Connect(AddPipe(300.0f, 11.5f, 11.0f), nullptr, &node);
        const Written written = WriteRecord(node);
        EXPECT_EQ(written.record.m_NodeType, c.type) << c.lite << " " << c.pipesIn;
        // Only the full model lowers the node to the route leaving it.
        EXPECT_FLOAT_EQ(written.record.m_InvertLevel, c.lite ? 11.0f : 10.8f) << c.lite << " " << c.pipesIn;
    }
}

TEST_F(NodeRun, LiteOutletSitsNoLowerThanItsOnlyInflowingLink)
{
    // A plain outlet below the downstream end of its one inflowing link is raised to it in the lite
    // model only; a hydro-brake then leaves it there, as it lowers to its upstream invert.
    struct Case {
        int lite;
        int routesIn;
        float expected;
    };
    // The two routes of the second row end at 8.0, but they neither count as inflowing links nor
    // lower the outlet in the lite model. In the full model the outlet stays at its surface level
    // of 9.0, below both ends of the hydro-brake.
    const Case cases[] = {{1, 0, 10.1f}, {1, 2, 10.1f}, {0, 0, 9.0f}};
    for (const Case& c : cases) {
        g_LiteHydraulics = c.lite;
        Node outlet;
        outlet.m_SurfaceLevelText = "9.0";
        Connect(AddLink(kKindHydroBrake, 10.2f, 10.1f), nullptr, &outlet);
        for (int i = 0; i < c.routesIn; ++i) Connect(AddLink(kKindOverflowRoute, 11.0f, 8.0f), nullptr, &outlet);
        const Written written = WriteRecord(outlet);
        EXPECT_FLOAT_EQ(written.record.m_InvertLevel, c.expected) << c.lite << " " << c.routesIn;
        EXPECT_EQ(written.record.m_NodeType, kUnsteadyOutfall);
    }
}

TEST_F(NodeRun, IncomingLinksLowerTheInvertByTheirKind)
{
    struct Case {
        const char* what;
        int kind;
        int lite;
        float expected;   // the outgoing pipe starts at 10.5; the incoming link runs 10.2 -> 10.1
    };
    // The link can lower the node from 10.5 to 10.1 by its downstream invert or to 10.2 by its
    // upstream one, so the result shows which was used. The pump leaves the 10.5 as it is.
    const Case cases[] = {
        {"pipe", kKindPipe, 0, 10.1f},
        {"route, full model", kKindOverflowRoute, 0, 10.1f},
        {"route, lite model", kKindOverflowRoute, 1, 10.5f},
        {"pump", kKindPump, 0, 10.5f},
        {"hydro-brake: its upstream invert", kKindHydroBrake, 0, 10.2f},
        {"orifice", kKindOrifice, 0, 10.1f},
    };
    for (const Case& c : cases) {
        g_LiteHydraulics = c.lite;
        Node node;
        Connect(AddPipe(600.0f, 10.5f, 10.0f), &node, nullptr);
        Connect(AddLink(c.kind, 10.2f, 10.1f), nullptr, &node);
        EXPECT_FLOAT_EQ(WriteRecord(node).record.m_InvertLevel, c.expected) << c.what;
    }
}

TEST_F(NodeRun, OutgoingLinksSetTheInvert)
{
    // A twin pipe and a device lower it; a route lowers it in the full model but not at a basin.
    Node node;
    Connect(AddPipe(600.0f, 10.5f, 10.0f), &node, nullptr);
    CPipe& twin = AddPipe(300.0f, 10.4f, 10.0f);
    // The twin is not entered through Connect, since the node has a separate pointer for it beside
    // the single outgoing link.
    node.m_TwinPipe = &twin;
    EXPECT_FLOAT_EQ(WriteRecord(node).record.m_InvertLevel, 10.4f);
    // Links are added one after another to the same node, each lower than those before, so every
    // new result is due to the link just added.
    Connect(AddLink(kKindOverflowRoute, 10.3f, 9.0f), &node, nullptr);
    EXPECT_FLOAT_EQ(WriteRecord(node).record.m_InvertLevel, 10.3f);
    Connect(AddLink(kKindOrifice, 10.25f, 9.0f), &node, nullptr);
    EXPECT_FLOAT_EQ(WriteRecord(node).record.m_InvertLevel, 10.25f);

    // A multiple channel's lowest barrel.
    auto multi = std::make_unique<CMultiChannel>();
    // The lower barrel comes second, so taking simply the first member would give 10.6. Their
    // downstream inverts are 9.6 and 9.45.
    for (float invert : {10.6f, 10.45f}) {
        auto member = std::make_unique<CChannel>();
        member->m_UpstreamInvert = invert;
        member->m_DownstreamInvert = invert - 1.0f;
        ASSERT_TRUE(multi->AddMember(std::move(member)));
    }
    CMultiChannel& channel = Adopt(std::move(multi));
    channel.m_Kind = kKindMultiChannel;
    channel.m_UpstreamInvert = 10.0f;   // the multiple channel's own inverts do not count
    Node top;
    Connect(channel, &top, nullptr);
    EXPECT_FLOAT_EQ(WriteRecord(top).record.m_InvertLevel, 10.45f);
    // ... and as an incoming link its lowest downstream barrel invert.
    Node bottom;
    Connect(AddPipe(600.0f, 10.5f, 10.0f), &bottom, nullptr);
    // Added to the list directly, because Connect would set the channel's node pointers again and
    // drop its upstream node.
    bottom.m_IncomingLinks.AddTail(&channel);
    EXPECT_FLOAT_EQ(WriteRecord(bottom).record.m_InvertLevel, 9.45f);
}

TEST_F(NodeRun, IncomingWeirRaisesThePondedAreaByItsType)
{
    struct Case {
        int type;
        const char* length;
        const char* slope;
        float area;
    };
    // A rectangular weir of length 2 gives an area of 3. The V-notch gets its area from the slope
    // alone, with the length left blank; the parabolic weir and an unknown type add nothing even
    // with both values given.
    const Case cases[] = {
        {kWeirRectangularTransverse, "2", "", 3.0f},
        {kWeirRectangularSideSpill, "4", "1", 12.0f},
        {kWeirVNotch, "", "5", 9.0f},
        {kWeirTrapezoidal, "2", "5", 16.0f},
        {kWeirParabolic, "2", "5", 0.0f},
        {-1, "2", "5", 0.0f},
    };
    for (const Case& c : cases) {
        Node node;
        auto weir = std::make_unique<CWeir>();
        weir->m_WeirType = c.type;
        weir->m_WeirCrestLength = c.length;
        weir->m_SideSlope = c.slope;
        weir->m_UpstreamInvert = 10.3f;
        weir->m_DownstreamInvert = 10.2f;
        CWeir& link = Adopt(std::move(weir));
        Connect(link, nullptr, &node);
        Connect(AddLink(kKindChannel, 10.5f, 10.0f), &node, nullptr);
        const Written written = WriteRecord(node);
        EXPECT_FLOAT_EQ(written.record.m_PondedArea, c.area) << c.type;
        // The weir's downstream invert of 10.2 lowers the node from the channel's 10.5 whatever
        // the type, also where no area is added.
        EXPECT_FLOAT_EQ(written.record.m_InvertLevel, 10.2f) << c.type;
    }
}

TEST_F(NodeRun, OutgoingPipeGivesThePondedAreaOfItsBarrels)
{
    Node node;
    CPipe& pipe = AddPipe(600.0f, 10.5f, 10.0f);
    pipe.m_Barrels = 3;
    pipe.m_BarrelArea = 0.25f;
    Connect(pipe, &node, nullptr);
    // Three barrels of 0.25 each.
    EXPECT_FLOAT_EQ(WriteRecord(node).record.m_PondedArea, 0.75f);
}

// ----- Twin-pipe split

TEST_F(NodeRun, TwinPipeSplitWithoutFlowFollowsTheInverts)
{
    struct Case {
        float twinInvert;
        float share;
    };
    // 600 mm and 300 mm barrels: the main pipe holds 0.36 / 0.45 of the area.
    const Case cases[] = {{10.5f, 0.8f}, {10.5005f, 0.8f}, {10.6f, 1.0f}, {10.4f, 0.0f}};
    for (const Case& c : cases) {
        Node node;
        CPipe& main = AddPipe(600.0f, 10.5f, 10.0f);
        CPipe& twin = AddPipe(300.0f, c.twinInvert, 10.0f);
        // A flow left over in the twin has to be cleared even though there is nothing to share
        // out.
        twin.m_CurrentSeries[1] = 7.0f;
        EXPECT_NEAR(node.ComputeTwinPipeFlowSplit(&main, &twin, 1), c.share, 1e-5) << c.twinInvert;
        EXPECT_EQ(main.m_CurrentSeries[1], 0.0f);
        EXPECT_EQ(twin.m_CurrentSeries[1], 0.0f);
    }
}

TEST_F(NodeRun, TwinPipeSplitSharesTheFlowByTheDischargesOfTheTwoPipes)
{
    Node node;
    node.m_SurfaceLevelText = "12.0";
    CPipe& main = AddPipe(600.0f, 10.5f, 10.0f);
    CPipe& twin = AddPipe(600.0f, 10.5f, 10.0f);
    // The whole flow is put on the main pipe beforehand. The split reads it there, then leaves the
    // main pipe its share and writes the rest into the twin, so the two add up to the flow at the
    // start.
    main.m_CurrentSeries[2] = 0.4f;
    // Two equal pipes share equally.
    EXPECT_NEAR(node.ComputeTwinPipeFlowSplit(&main, &twin, 2), 0.5f, 1e-3);
    EXPECT_NEAR(main.m_CurrentSeries[2] + twin.m_CurrentSeries[2], 0.4f, 1e-6);

    // A smaller twin takes the smaller share.
    CPipe& bigger = AddPipe(600.0f, 10.5f, 10.0f);
    CPipe& smaller = AddPipe(300.0f, 10.5f, 10.0f);
    bigger.m_CurrentSeries[2] = 0.5f;
    const float share = node.ComputeTwinPipeFlowSplit(&bigger, &smaller, 2);
    EXPECT_GT(share, 0.5f);
    EXPECT_LT(share, 1.0f);
    EXPECT_NEAR(bigger.m_CurrentSeries[2], 0.5f * share, 1e-6);
    EXPECT_NEAR(smaller.m_CurrentSeries[2], 0.5f * (1.0f - share), 1e-6);

    // A twin laid higher takes nothing from a small flow below its invert.
    CPipe& low = AddPipe(600.0f, 10.5f, 10.0f);
    // The twin starts half a metre above the main pipe, and 0.01 fills the main pipe to far less
    // than that.
    CPipe& high = AddPipe(600.0f, 11.0f, 10.0f);
    low.m_CurrentSeries[2] = 0.01f;
    EXPECT_FLOAT_EQ(node.ComputeTwinPipeFlowSplit(&low, &high, 2), 1.0f);
    EXPECT_EQ(high.m_CurrentSeries[2], 0.0f);
}

TEST_F(NodeRun, TwinPipeSplitAtASagPitReachesToTheTopOfItsPond)
{
    // A flow larger than both pipes carry up to the top of the table ends on the table's last share.
    CPit pit;
    pit.m_PitKind = CPit::kSag;
    // The surface at 11.0 and the pond's depth of 0.2 put the top of the table at 11.2, the level
    // used for the expected discharges below.
    pit.m_SurfaceLevelText = "11.0";
    pit.m_FullDepth = 0.2f;
    CPipe& main = AddPipe(600.0f, 10.5f, 10.0f);
    CPipe& twin = AddPipe(300.0f, 10.5f, 10.0f);
    main.m_CurrentSeries[0] = 50.0f;
    const float share = pit.ComputeTwinPipeFlowSplit(&main, &twin, 0);
    const float atTop = main.ComputeDischargeForLevels(11.2f, -999.0f);
    const float twinAtTop = twin.ComputeDischargeForLevels(11.2f, -999.0f);
    // The tolerance is wide because the share is read from a table of levels, while the expected
    // value is computed directly at the top.
    EXPECT_NEAR(share, atTop / (atTop + twinAtTop), 0.01f);
    // The pipes cannot carry 50 at that level, but the split only divides the flow and does not
    // cut it.
    EXPECT_NEAR(main.m_CurrentSeries[0] + twin.m_CurrentSeries[0], 50.0f, 1e-4);
}

} // namespace
