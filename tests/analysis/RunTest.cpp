// Runs of the basic model over small networks: the order of the nodes, the time step and storm
// lengths, the hand-over of base flows, the thinning of step arrays, the worst case, ensembles, and
// the run driver with its storm loop, sequential and parallel.

#include "RunFixture.h"

#include "analysis/EnsembleStatistics.h"
#include "conveyance/Pipe.h"
#include "hydrology/LossModel.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "platform/SharedSeries.h"
#include "solvers/Globals.h"
#include "structures/Globals.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A chain of three nodes N1 -> N2 -> N3 (outlet), each link 30 m.
struct Chain {
    Node* n1;
    Node* n2;
    Node* n3;
    TestLink* a;
    TestLink* b;
};

Chain MakeChain(RunTest& t, float baseFlow)
{
    Chain c{};
    c.n1 = t.AddNode("N1", baseFlow);
    c.n2 = t.AddNode("N2", baseFlow);
    c.n3 = t.AddNode("N3", baseFlow);
    c.a = t.AddLink(c.n1, c.n2);
    c.b = t.AddLink(c.n2, c.n3);
    return c;
}

std::vector<std::string> OrderedNames()
{
    std::vector<std::string> names;
    for (const Node* node : g_OrderedNodes) names.push_back(node->GetName());
    return names;
}

TEST_F(RunTest, TheSetUpOrdersNodesFromTheTopAndWaitsForEveryBranch)
{
    // Two branches A -> C and B -> C, then C -> D: C comes only after both A and B.
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    Node* d = AddNode("D");
    AddLink(a, c);
    AddLink(b, c);
    AddLink(c, d);
    CNetworkAnalysis analysis(nullptr);
    ASSERT_EQ(analysis.SetUpNetwork(0, 1), 1);
    const std::vector<std::string> order = OrderedNames();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[2], "C");
    EXPECT_EQ(order[3], "D");
    // Every node drains to the outlet D.
    EXPECT_EQ(a->m_DownstreamNode, d);
    EXPECT_EQ(c->m_DownstreamNode, d);
    EXPECT_EQ(d->m_DownstreamNode, d);
}

TEST_F(RunTest, LinksRunningRoundInACircleAreRefusedWithTheNodeWhereTheWalkStalled)
{
    // X -> Y and Y -> X, fed from T: the walk stalls (no route to mark) and says where.
    Node* t = AddNode("T");
    Node* x = AddNode("X");
    Node* y = AddNode("Y");
    AddLink(t, x);
    AddLink(x, y);
    AddLink(y, x, 30.0f, kKindIrregularChannel);
    CNetworkAnalysis analysis(nullptr);
    EXPECT_EQ(analysis.SetUpNetwork(0, 1), 0);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_NE(services.Messages().Last().text.find("Internal error setting up geometry somewhere near "),
              std::string::npos);
    EXPECT_NE(services.Messages().Last().text.find("Pluvix cannot handle links going round in circles."),
              std::string::npos);
}

TEST_F(RunTest, BaseFlowsOfThreeNodesReachTheOutletLink)
{
    // 0.01 m³/s at each node of a chain of four: the link into the outlet starts at 0.03.
    Node* n1 = AddNode("N1", 0.01f);
    Node* n2 = AddNode("N2", 0.01f);
    Node* n3 = AddNode("N3", 0.01f);
    Node* out = AddNode("Out");
    TestLink* a = AddLink(n1, n2);
    TestLink* b = AddLink(n2, n3);
    TestLink* c = AddLink(n3, out);
    CNetworkAnalysis analysis(nullptr);
    ASSERT_EQ(analysis.SetUpNetwork(0, 1), 1);
    analysis.ResetLinkStartValues(-1);
    EXPECT_NEAR(a->m_StartFlow, 0.01f, 1e-6f);
    EXPECT_NEAR(b->m_StartFlow, 0.02f, 1e-6f);
    EXPECT_NEAR(c->m_StartFlow, 0.03f, 1e-6f);
}

TEST_F(RunTest, TheBasicModelsTimeStepIsAWholeFractionOfAMinute)
{
    // Channel travel time = length / 1.5 / 60: 36 m gives 0.4 minutes, kept by the rounding to
    // 0.01; n = int(1 / 0.4 + 0.999) = 3, so the step is 1/3 minute.
    Node* n1 = AddNode("N1");
    Node* n2 = AddNode("N2");
    AddLink(n1, n2, 36.0f);
    CNetworkAnalysis analysis(nullptr);
    analysis.ChooseTimeStep(1);
    EXPECT_NEAR(g_TimeStep, 1.0f / 3.0f, 1e-6f);

    // Travel times above a minute count as 1 each: the step is 1.0.
    network.DeleteAll(nullptr);
    Node* m1 = AddNode("M1");
    Node* m2 = AddNode("M2");
    AddLink(m1, m2, 500.0f);
    analysis.m_Network = &network;
    analysis.ChooseTimeStep(1);
    EXPECT_FLOAT_EQ(g_TimeStep, 1.0f);
}

TEST_F(RunTest, StormLengthsFollowTheLongestInflowAndTheModel)
{
    // A 60-minute storm and a node inflow hydrograph of 120 minutes: 120 + 5 = 125 in the basic
    // model; × 1.5 = 187.5 in the unsteady models.
    Node* n1 = AddNode("N1");
    n1->m_InflowHydrograph = CStorm(120.0f, 5.0f);
    n1->m_InflowHydrograph.m_Pattern[0] = 0.2f;
    CStorm storm(60.0f, 5.0f);
    CNetworkAnalysis analysis(nullptr);
    analysis.SetStormEndTime(storm);
    EXPECT_FLOAT_EQ(storm.m_EndTime, 125.0f);
    g_UnsteadyHydraulics = 1;
    analysis.SetStormEndTime(storm);
    EXPECT_FLOAT_EQ(storm.m_EndTime, 187.5f);
    // A storage-routing default model adds 60: 187.5 + 60 = 247.5.
    CLossModel rorb("RORB", 6);
    g_DefaultHydrologicalModel = &rorb;
    storm.m_ComputationStep = 0.5f;
    EXPECT_EQ(analysis.PrepareStorm(storm, -1), 1);
    EXPECT_FLOAT_EQ(storm.m_RunLength, 247.5f);
    g_DefaultHydrologicalModel = nullptr;
}

TEST_F(RunTest, StormStepsFollowTheProceduresVersion)
{
    // An ensemble storm with a 5-minute pattern: under 2018.05 the computation step is
    // min(1, max(5/5, 0.1)) = 1.0 and the storage step max(1, 0.1) = 1.0; under 2020.061 both are
    // min(1, 5/50) = 0.1.
    CStorm storm(60.0f, 5.0f);
    storm.m_Aep = "1%";
    CNetworkAnalysis analysis(nullptr);
    g_ProceduresVersion = 2018.05;
    analysis.SetStormSteps(storm);
    EXPECT_FLOAT_EQ(storm.m_ComputationStep, 1.0f);
    EXPECT_FLOAT_EQ(storm.m_StorageStep, 1.0f);
    g_ProceduresVersion = 2020.061;
    analysis.SetStormSteps(storm);
    EXPECT_FLOAT_EQ(storm.m_ComputationStep, 0.1f);
    EXPECT_FLOAT_EQ(storm.m_StorageStep, 0.1f);
}

TEST_F(RunTest, ThinningKeepsEveryFifthValue)
{
    // Storage step 1.0 over computation step 0.2: d = 5; value i becomes old value 5i - 1, so the
    // series 0, 1, 2, ... keeps 0, 4, 9, 14, ... and the storm's step becomes 1.0.
    Node* n1 = AddNode("N1");
    Node* n2 = AddNode("N2");
    TestLink* link = AddLink(n1, n2);
    CStorm storm(10.0f, 5.0f);
    storm.m_ComputationStep = 0.2f;
    storm.m_StorageStep = 1.0f;
    storm.m_RunLength = 10.0f;
    storm.m_RunIndex = 0;
    auto* series = new float[51];
    for (int i = 0; i <= 50; ++i) series[i] = static_cast<float>(i);
    link->m_StormSeries.AddTail(series);
    link->m_CurrentSeries = series;
    g_StepCounts.assign(1, 50);
    DecimateHydrographs(storm);
    EXPECT_FLOAT_EQ(series[0], 0.0f);
    EXPECT_FLOAT_EQ(series[1], 4.0f);
    EXPECT_FLOAT_EQ(series[2], 9.0f);
    EXPECT_FLOAT_EQ(series[3], 14.0f);
    EXPECT_FLOAT_EQ(series[10], 49.0f);
    EXPECT_FLOAT_EQ(storm.m_ComputationStep, 1.0f);
    EXPECT_EQ(g_StepCounts[0], 10);  // int(10 / 0.2 + 0.999) / 5
}

TEST(Ensemble, MedianMeanAndMedianStorm)
{
    struct Case {
        int count;
        float median;
        int medianRunIndex;  // the storm of value medianRunIndex + 1
    };
    // Values 1..N in shuffled insertion order. Ten: median (5 + 6) / 2 = 5.5, the 6th storm;
    // nine: the 5th value 5; one: the storm itself.
    const Case cases[] = {{10, 5.5f, 5}, {9, 5.0f, 4}, {1, 1.0f, 0}};
    for (const Case& c : cases) {
        std::vector<CStorm> storms(static_cast<std::size_t>(c.count));
        std::vector<float> values(static_cast<std::size_t>(c.count));
        CSortedEnsembleList list(values.data());
        for (int k = 0; k < c.count; ++k) {
            storms[static_cast<std::size_t>(k)].m_RunIndex = k;
            values[static_cast<std::size_t>(k)] = static_cast<float>(k + 1);
        }
        for (int k = c.count - 1; k >= 0; k -= 2) list.InsertSorted(&storms[static_cast<std::size_t>(k)]);
        for (int k = c.count - 2; k >= 0; k -= 2) list.InsertSorted(&storms[static_cast<std::size_t>(k)]);
        float mean = 0.0f;
        float median = 0.0f;
        int medianRunIndex = -1;
        CStorm* representative = list.GetMedian(mean, median, medianRunIndex);
        // Mean of 1..N = (N + 1) / 2.
        EXPECT_FLOAT_EQ(mean, (static_cast<float>(c.count) + 1.0f) / 2.0f) << c.count;
        EXPECT_FLOAT_EQ(median, c.median) << c.count;
        EXPECT_EQ(medianRunIndex, c.medianRunIndex) << c.count;
        EXPECT_EQ(representative, &storms[static_cast<std::size_t>(c.medianRunIndex)]) << c.count;
    }
}

TEST_F(RunTest, TheEnsembleMeanDividesByTheEnsemblesSize)
{
    // One ensemble of four storms whose link peaks are 1, 2, 3, 6 and volumes 4, 4, 4, 8: mean peak
    // (1 + 2 + 3 + 6) / 4 = 3 ranks the ensemble, mean volume (4 + 4 + 4 + 8) / 4 = 5 (more than the
    // median storm's 4). The worst-case peak is the median storm's own, here 3 as well.
    Node* n1 = AddNode("N1");
    Node* n2 = AddNode("N2");
    TestLink* link = AddLink(n1, n2);
    std::vector<CStorm> storms(4);
    for (int k = 0; k < 4; ++k) {
        storms[static_cast<std::size_t>(k)].m_RunIndex = k;
        storms[static_cast<std::size_t>(k)].m_Aep = "1%";
        storms[static_cast<std::size_t>(k)].m_DurationText = "10 min";
        g_RunStorms.AddTail(&storms[static_cast<std::size_t>(k)]);
    }
    g_RunStormCount = 4;
    link->AllocatePeakArrays(5);
    const float peaks[] = {1.0f, 2.0f, 3.0f, 6.0f};
    const float volumes[] = {4.0f, 4.0f, 4.0f, 8.0f};
    for (int k = 0; k < 4; ++k) {
        link->m_PeakFlow[k] = peaks[k];
        link->m_Volume[k] = volumes[k];
    }
    g_EnsembleResultKind = 1;
    CNetworkAnalysis analysis(nullptr);
    ComputeEnsembleStatistics(analysis);
    EXPECT_FLOAT_EQ(link->m_PeakFlow[4], 3.0f);
    EXPECT_FLOAT_EQ(link->m_Volume[4], 5.0f);
    // Median mode, with the third peak 3.5: the median of the four, (2 + 3.5) / 2 = 2.75, ranks the
    // ensemble; its median storm, the third smallest (position 4 / 2 = 2 from 0), gives the worst case
    // its own peak, 3.5.
    g_EnsembleResultKind = 0;
    link->m_PeakFlow[2] = 3.5f;
    ComputeEnsembleStatistics(analysis);
    EXPECT_FLOAT_EQ(link->m_PeakFlow[4], 3.5f);
    EXPECT_EQ(link->m_CriticalStormIndex, 2);
    g_RunStorms.RemoveAll();
}

TEST_F(RunTest, AnUnsteadyRunOfSeveralStormsOffersMultiCoreProcessingWhileItIsOff)
{
    const std::string question = "If you have a multi-core processor you can speed up the calculations by enabling "
                                 "multi-core processing within PLUVIX.  Do you want to do so?";
    std::vector<CStorm> storms(2);
    struct Case {
        int unsteady, stormCount, multiCore, answer;
        bool asked;
        int multiCoreAfter;
    };
    const Case cases[] = {
        {1, 2, 0, IDNO, true, 0},     // No keeps it off (and it is asked again next time)
        {1, 2, 0, IDYES, true, 1},    // any answer but No turns it on
        {1, 2, 0, IDCANCEL, true, 1},
        {1, 1, 0, 0, false, 0},       // exactly one storm: not asked
        {1, 2, 1, 0, false, 1},       // already on
        {0, 2, 0, 0, false, 0},       // the basic model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.unsteady << " " << c.stormCount << " " << c.multiCore);
        g_RunStorms.RemoveAll();
        for (int k = 0; k < c.stormCount; ++k) g_RunStorms.AddTail(&storms[static_cast<std::size_t>(k)]);
        g_UnsteadyHydraulics = c.unsteady;
        g_UseMultiCore = c.multiCore;
        const int before = services.Messages().CountOf(question);
        if (c.asked) services.Messages().QueueAnswer(c.answer);
        OfferMultiCoreProcessing();
        EXPECT_EQ(services.Messages().CountOf(question) - before, c.asked ? 1 : 0);
        EXPECT_EQ(g_UseMultiCore, c.multiCoreAfter);
    }
    g_RunStorms.RemoveAll();
    g_UnsteadyHydraulics = 0;
    g_UseMultiCore = 1;
}

TEST_F(RunTest, EqualPeaksKeepTheFirstStormAsWorstCase)
{
    Node* n1 = AddNode("N1");
    Node* n2 = AddNode("N2");
    TestLink* link = AddLink(n1, n2);
    g_RunStormCount = 3;
    g_ResultsAvailable = 1;
    link->AllocatePeakArrays(4);
    const float peaks[] = {0.5f, 0.8f, 0.8f};
    for (int k = 0; k < 3; ++k) link->m_PeakFlow[k] = peaks[k];
    SelectWorstCaseStorms();
    EXPECT_FLOAT_EQ(link->m_PeakFlow[3], 0.8f);
    EXPECT_EQ(link->m_CriticalStormIndex, 1);
}

// The per-storm arrays of every element after a run, for comparing two runs.
std::vector<float> Snapshot(shapelist& network)
{
    std::vector<float> values;
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            for (int k = 0; k < link->m_ResultCount; ++k) {
                values.push_back(link->m_PeakFlow[k]);
                values.push_back(link->m_Volume[k]);
            }
            for (float* series : link->m_StormSeries) values.push_back(series ? StoredSeries(series).Values()[1] : -1.0f);
            values.push_back(static_cast<float>(link->m_StormSeries.GetCount()));
        } else if (auto* node = dynamic_cast<Node*>(e)) {
            for (float level : node->m_HighestLevelPerStorm) values.push_back(level);
            values.push_back(static_cast<float>(node->m_LevelSeriesPerStorm.GetCount()));
        }
    }
    for (int count : g_StepCounts) values.push_back(static_cast<float>(count));
    return values;
}

class RunDriverTest : public RunTest {
protected:
    // Storms of different lengths over a chain with base flows and an inflow hydrograph at the top.
    void MakeRun(int storms)
    {
        Chain c = MakeChain(*this, 0.01f);
        c.n1->m_InflowHydrograph = CStorm(20.0f, 5.0f);
        for (std::size_t k = 0; k < c.n1->m_InflowHydrograph.m_Pattern.size(); ++k)
            c.n1->m_InflowHydrograph.m_Pattern[k] = 0.05f * static_cast<float>(k);
        for (int k = 0; k < storms; ++k) AddStorm("Storm " + std::to_string(k + 1), 10.0f + 5.0f * (k % 5));
        g_EnsembleMode = 0;
        g_MajorStormChoice = 0;
        g_UseMultiCore = 1;
        services.Messages().QueueAnswer(IDNO);  // more than 12 storms: run them all
    }
};

TEST_F(RunDriverTest, AParallelRunGivesTheSameArraysAsASequentialRun)
{
    MakeRun(8);
    CRunDriver sequential(nullptr);
    sequential.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(sequential.m_Summary.stormsRun, 8);
    const std::vector<float> expected = Snapshot(network);
    // Three flow arrays per link: the results reset is run once, before the storms.
    EXPECT_EQ(g_StepCounts.size(), 8u);

    CRunDriver parallel(nullptr);
    parallel.m_ParallelBasicModel = 1;
    parallel.m_ThreadCount = 4;
    parallel.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(parallel.m_Summary.stormsRun, 8);
    EXPECT_EQ(Snapshot(network), expected);
    // Two storms and more: the worst-case entry is shown, and the selector lists it last.
    EXPECT_EQ(g_DisplayedStormIndex, 8);
    ASSERT_EQ(parallel.m_StormSelector.size(), 9u);
    EXPECT_EQ(parallel.m_StormSelector.back(), "Worst case major storm");
}

TEST(RunDriverThreads, AParallelRunWorksOnAsManyStormsAsItIsAskedBesideTheWaitingThread)
{
    // --threads 4: four storms at once and the thread that started the run, which only waits.
    EXPECT_EQ(CRunDriver::ThreadTeamSize(4), 5);
    EXPECT_EQ(CRunDriver::ThreadTeamSize(2), 3);
    // One thread runs the storms itself.
    EXPECT_EQ(CRunDriver::ThreadTeamSize(1), 1);
    // The run time's default: every core it offers runs storms.
    const int cores = omp_get_max_threads();
    EXPECT_EQ(CRunDriver::ThreadTeamSize(0), cores > 1 ? cores + 1 : 1);
}

TEST_F(RunDriverTest, EveryStormKeepsItsStepArraysAndTheOutletCarriesTheBaseFlows)
{
    MakeRun(3);
    // Results read from a project file of 2017.06 or older: the run replaces them.
    g_LegacyEnsembleFile = 1;
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(g_LegacyEnsembleFile, 0);
    const Node* outlet = nullptr;
    for (const Node* node : g_OrderedNodes) outlet = node;
    ASSERT_NE(outlet, nullptr);
    const CConveyance* last = nullptr;
    for (CConveyance* link : outlet->m_IncomingLinks) last = link;
    ASSERT_NE(last, nullptr);
    // One flow array per storm, none freed by a later storm's reset.
    EXPECT_EQ(last->m_StormSeries.GetCount(), 3);
    // The link into the outlet starts at 0.01 + 0.01 = 0.02 m³/s of base flow.
    EXPECT_NEAR(last->m_StartFlow, 0.02f, 1e-6f);
}

TEST_F(RunDriverTest, MoreStormsThanTheOldFixedArrayHeldRunWhole)
{
    MakeRun(501);
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    ASSERT_EQ(g_StepCounts.size(), 501u);
    // The last storm (10 + 5 × (500 % 5) = 10 minutes) stored its steps like the first.
    EXPECT_GT(g_StepCounts[500], 0);
    EXPECT_EQ(g_StepCounts[500], g_StepCounts[0]);
}

TEST_F(RunDriverTest, AFailedStormIsReportedAndNoResultIsShownAsComplete)
{
    for (const int parallelBasic : {0, 1}) {
        network.DeleteWorkingCopies();
        network.DeleteAll(nullptr);
        g_StormList.DeleteAllAndClear();
        services.Messages().Clear();
        MakeRun(4);
        // A storm without a pattern step has no computation step: it is refused.
        CStorm* broken = g_StormList.GetAt(g_StormList.FindIndex(1));
        broken->m_PatternStep = 0.0f;
        CRunDriver driver(nullptr);
        driver.m_ParallelBasicModel = parallelBasic;
        driver.m_ThreadCount = 4;
        driver.OnAnalyseMajorBasic();
        EXPECT_EQ(g_ResultsAvailable, 0) << parallelBasic;
        EXPECT_EQ(driver.m_Summary.stormsFailed, 1) << parallelBasic;
        ASSERT_EQ(driver.m_Summary.failedStorms.size(), 1u);
        EXPECT_EQ(driver.m_Summary.failedStorms[0], 1);
        EXPECT_FALSE(driver.m_Summary.completed);
        if (parallelBasic) {
            EXPECT_EQ(services.Messages().CountOf("ERROR: 1 of 4 storms failed (Storm 2).  The run has no results."), 1);
        }
    }
}

TEST_F(RunDriverTest, TheRunsProgressControlIsMadeSteppedAndRemoved)
{
    MakeRun(3);
    CRunDriver sequential(nullptr);
    sequential.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    std::vector<std::string> calls = services.Progress().ProgressBarCalls();
    ASSERT_GE(calls.size(), 4u);
    // Label with two spaces, half the message pane, range 100, in blocks, pane 0.
    EXPECT_EQ(calls.front(), "Create \"Setting up the model.  Please wait...\" 50 100 0 0");
    EXPECT_EQ(calls.back(), "Clear");
    // After the third storm every counter is 1000: 3 finished, none running, sum 3000, percent
    // 3000 / (3 × 10) = 100; multi-core is on and there are three storms: the form counting them.
    EXPECT_EQ(calls[calls.size() - 3],
              "Text \"Finished 3 of 3 storms.  Running 1 storm.  Overall 100% complete.  Press ESC to terminate run.\"");
    EXPECT_EQ(calls[calls.size() - 2], "Step");
    for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_NE(calls[i].rfind("Create", 0), 0u) << i;

    // The parallel run: one space in its label; the user-interface thread removes the control
    // before it takes storms of its own, so nothing steps it after the Clear.
    const std::size_t before = calls.size();
    CRunDriver parallel(nullptr);
    parallel.m_ParallelBasicModel = 1;
    parallel.m_ThreadCount = 4;
    parallel.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    calls = services.Progress().ProgressBarCalls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "Create \"Setting up the model. Please wait...\" 50 100 0 0");
    EXPECT_EQ(calls.back(), "Clear");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("Clear")), 1);
}

TEST_F(RunDriverTest, ARunWithAParabolicWeirRaisesTheProceduresVersionBeforeItsStorms)
{
    // The engine's parabolic-weir law is that of procedures 2017.13: an unsteady run of a project
    // of 2016.01 with a parabolic weir raises the version before any storm builds its model; the
    // basic model, which builds no unsteady model, leaves it.
    MakeRun(2);
    Node* up = nullptr;
    Node* down = nullptr;
    for (cadshape* e = network.GetHead(); e; e = e->m_Next)
        if (auto* node = dynamic_cast<Node*>(e)) {
            if (node->GetName() == "N2") up = node;
            if (node->GetName() == "N3") down = node;
        }
    ASSERT_TRUE(up && down);
    // The chain's second link starts where the first ends (98 m) instead of stepping up to 99 m,
    // which a full unsteady run asks about before its storms.
    for (cadshape* e = network.GetHead(); e; e = e->m_Next)
        if (e->GetName() == "N2-N3") {
            auto* link = static_cast<CConveyance*>(e);
            link->m_UpstreamInvert = 98.0f;
            link->m_DownstreamInvert = 97.0f;
        }
    auto* weir = new CWeir();
    weir->SetName("W1");
    weir->m_IsLink = 1;
    weir->m_WeirType = kWeirParabolic;
    weir->m_UpstreamNode = up;
    weir->m_DownstreamNode = down;
    network.AddShape(weir);
    struct Case {
        void (CRunDriver::*command)();
        double expected;
    };
    const Case cases[] = {{&CRunDriver::OnAnalyseMajorBasic, 2016.01}, {&CRunDriver::OnAnalyseMajorFull, 2017.13}};
    for (const Case& c : cases) {
        g_ProceduresVersion = 2016.01;
        CRunDriver driver(nullptr);
        (driver.*c.command)();
        EXPECT_EQ(g_ProceduresVersion, c.expected);
    }
    g_UnsteadyHydraulics = 0;
}

TEST_F(RunDriverTest, ARationalMethodRunAfterARunOfSeveralStormsHasOneEntryAndNoWorstCase)
{
    // Three storms leave three run storms; the Rational Method run that follows has no storm list:
    // its results are entry 0, and the plan shows entry 0, not the worst-case entry 3 of the last run.
    MakeRun(3);
    CRunDriver storms(nullptr);
    storms.OnAnalyseMajorBasic();
    ASSERT_EQ(g_RunStormCount, 3);
    CLossModel rational{"Rational", 4};
    rational.m_MajorIntensity6Min = 150.0f;
    rational.m_MajorIntensity1Hour = 60.0f;
    rational.m_MajorIntensity12Hour = 10.0f;
    rational.m_MajorIntensity72Hour = 3.0f;
    rational.m_MajorAri = 100.0f;
    rational.m_PerviousC10 = "0.5";  // an ARR87 Rational Method model needs its C values to run
    g_DefaultHydrologicalModel = &rational;
    g_Arr87Procedures = 1;
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    g_DefaultHydrologicalModel = &model;
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(g_RunStormCount, 0);
    EXPECT_TRUE(g_RunStorms.IsEmpty());
    EXPECT_EQ(g_DisplayedStormIndex, 0);
    EXPECT_TRUE(driver.m_StormSelector.empty());
    for (cadshape* e = network.GetHead(); e; e = e->m_Next) {
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            EXPECT_EQ(link->m_ResultCount, 1) << link->GetName();
        }
    }
}

TEST_F(RunDriverTest, EscStopsTheRunWithoutResults)
{
    MakeRun(3);
    services.Progress().QueueEscape(true);
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    EXPECT_EQ(g_ResultsAvailable, 0);
    EXPECT_EQ(g_RunAborted.load(), 0);
    EXPECT_FALSE(driver.m_Summary.completed);
    // Esc at the first step of the first storm: all three storms are reported as stopped.
    EXPECT_EQ(driver.m_Summary.stormsStopped, 3);
    EXPECT_EQ(driver.m_Summary.stormsRun, 0);
    EXPECT_EQ(services.Messages().CountOf("The run was stopped with the Esc key: 3 of 3 storms did not run to their "
                                          "end.  The run has no results."),
              1);
}

} // namespace

namespace {

TEST_F(RunTest, AReversedRouteBesideAGenuineLoopIsMarkedOnceAndTheLoopIsReported)
{
    // S -> T -> Z by links and a storage-routed route Z -> S carrying water back up; beside them
    // W -> X and X <-> Y, a genuine loop. The route is marked reversed at the first attempt; the
    // loop stalls every walk after that, and the set-up ends with its message instead of starting
    // again for the route it has already marked.
    Node* s = AddNode("S");
    Node* t = AddNode("T");
    Node* z = AddNode("Z");
    Node* w = AddNode("W");
    Node* x = AddNode("X");
    Node* y = AddNode("Y");
    AddLink(s, t);
    AddLink(t, z);
    AddLink(w, x);
    AddLink(x, y);
    AddLink(y, x, 30.0f, kKindIrregularChannel);
    auto* route = new COverflowRoute();
    route->SetName("R1");
    route->m_IsLink = 1;
    route->m_UpstreamNode = z;
    route->m_DownstreamNode = s;
    route->m_RoutingMethod = COverflowRoute::kRoutingKQm;
    network.AddShape(route);
    CNetworkAnalysis analysis(nullptr);
    EXPECT_EQ(analysis.SetUpNetwork(0, 1), 0);
    EXPECT_EQ(route->m_CarriedUphill, 1);
    EXPECT_GE(services.Messages().CountOf(
                  "Internal error setting up geometry somewhere near X. This is often caused by links in opposing "
                  "directions.  (eg a pipe from Pit Y to Pit X and another pipe from Pit X to Y).  Pluvix cannot "
                  "handle links going round in circles.  If you cannot find and rectify the problem please contact "
                  "Merelane."),
              1);
}

TEST_F(RunTest, AStormTaskResetsOnlyItsOwnWorkingCopies)
{
    // The run-wide part of the reset (the pits named for negative inlet capacity, the step arrays of
    // the previous run) is done once, before the storms: a storm task of a parallel run that starts
    // after another storm finished keeps what that storm left.
    Chain c = MakeChain(*this, 0.0f);
    g_RunStormCount = 2;
    g_ParallelRun = 1;
    network.CreateWorkingCopies(2);
    g_NegativeCapacityPits = "Pit9";
    float* series = new float[3]{0.0f, 0.1f, 0.2f};
    c.a->m_StormSeries.AddTail(series);
    CNetworkAnalysis analysis(nullptr);
    ASSERT_EQ(analysis.ResetResults(nullptr, 0), 1);
    ASSERT_EQ(analysis.ResetResults(nullptr, 1), 1);
    EXPECT_EQ(g_NegativeCapacityPits, "Pit9");
    EXPECT_EQ(c.a->m_StormSeries.GetCount(), 1);
    // The driver's reset before the storms clears them.
    ASSERT_EQ(analysis.ResetResults(nullptr, -1), 1);
    EXPECT_TRUE(g_NegativeCapacityPits.empty());
    EXPECT_EQ(c.a->m_StormSeries.GetCount(), 0);
    g_ParallelRun = 0;
}

TEST_F(RunTest, TheRationalMethodRunsFiveMinutesPerLinkAndAtLeastAHundred)
{
    // max(100, 5 × links): 30 links run 150 minutes in int(150 / 5 + 0.999) = 30 steps; 10 links
    // run 100 minutes in 20 steps.
    struct Case {
        int links;
        float length;
        int steps;
    };
    for (const Case& c : {Case{30, 150.0f, 30}, Case{10, 100.0f, 20}}) {
        network.DeleteAll(nullptr);
        Node* previous = AddNode("N0");
        for (int i = 1; i <= c.links; ++i) {
            Node* next = AddNode("N" + std::to_string(i));
            AddLink(previous, next);
            previous = next;
        }
        CNetworkAnalysis analysis(nullptr);
        analysis.SetRationalRunLength();
        EXPECT_FLOAT_EQ(g_RationalRunLength, c.length) << c.links;
        EXPECT_EQ(static_cast<int>(g_RationalRunLength / 5.0f + 0.999f), c.steps) << c.links;
    }
}

TEST_F(RunTest, PressureNumbersThatWouldCollideBetweenRolesAreRefused)
{
    // 10,001 pipes in a chain, every one surcharged at its upstream end: the pressure network would
    // need numbers from 1 to 10,001, and number 10,000's surface head (50,000 + 10,000) would be the
    // overtopping head id of number 0 + 60,000 - so the step refuses the network with a message
    // instead of solving it.
    constexpr int kPipes = 10001;
    std::vector<Node*> nodes;
    for (int i = 0; i <= kPipes; ++i) nodes.push_back(AddNode("N" + std::to_string(i)));
    std::vector<CPipe*> pipes;
    for (int i = 0; i < kPipes; ++i) {
        auto* pipe = new CPipe();
        pipe->SetName("P" + std::to_string(i));
        pipe->m_UpstreamNode = nodes[static_cast<std::size_t>(i)];
        pipe->m_DownstreamNode = nodes[static_cast<std::size_t>(i) + 1];
        pipe->m_Length = 20.0f;
        pipe->m_UpstreamInvert = 50.0f - 0.01f * static_cast<float>(i);
        pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - 0.005f;
        pipe->m_Diameter = 300.0f;
        pipe->m_Status = 2;
        network.AddShape(pipe);
        pipes.push_back(pipe);
    }
    CNetworkAnalysis analysis(nullptr);
    ASSERT_EQ(analysis.SetUpNetwork(0, 1), 1);
    std::vector<std::vector<float>> levels(nodes.size(), std::vector<float>(3, 60.0f));
    std::vector<std::vector<float>> hgl(nodes.size(), std::vector<float>(3, 60.0f));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->m_LevelSeries = levels[i].data();
        nodes[i]->m_SeriesB = hgl[i].data();
    }
    std::vector<std::vector<float>> flows(pipes.size(), std::vector<float>(3, 0.01f));
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        pipes[i]->m_CurrentSeries = flows[i].data();
        pipes[i]->m_RunUpstreamLevels.assign(3, 60.0f);
        pipes[i]->m_RunDownstreamLevels.assign(3, 60.0f);
    }
    EXPECT_EQ(analysis.SolveHglStep(1, -1, 1.0f), 0);
    EXPECT_EQ(services.Messages().CountOf("The pressure network of this time step needs more than 9999 nodes under "
                                          "pressure; the basic model cannot solve it."),
              1);
    EXPECT_TRUE(g_PressurePipes.IsEmpty());
    EXPECT_TRUE(g_PressureJunctions.IsEmpty());
    for (Node* node : nodes) node->m_LevelSeries = node->m_SeriesB = nullptr;
    for (CPipe* pipe : pipes) pipe->m_CurrentSeries = nullptr;
}

} // namespace
