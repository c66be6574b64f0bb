// The verdicts of a run from the Analyse commands to the run log: the overflow routes that carried
// more than they safely can, the worst case of ensembles of storms (the median storm of the critical
// ensemble), the storm length and the Rational Method's design flows. Each runs the generated
// network of two pits (Pit2 -> P2 -> Pit1 -> P1 -> Out, with the routes OF2 beside P2 and OF1 beside
// P1 over the road section) through the run driver.

#include "PitPipeFixture.h"
#include "RunCommands.h"

#include "analysis/EnsembleStatistics.h"
#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Globals.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The route section of the run log when OF2 alone was unsafe, and when every route was safe.
const std::string kOf2Unsafe = "\\line The maximum flow in these overflow routes is unsafe: OF2";
const std::string kRoutesSafe = "\\line Flows were safe in all overflow routes.";

// A safe depth of OF2 (m), and the verdict of the run: the route section of the run log and OF2's
// unsafe flag.
// The run positions of the storms whose entry in a per-storm series list is still held.
std::vector<int> KeptStorms(const CSafePtrList<float>& list)
{
    std::vector<int> storms;
    int k = 0;
    for (const float* series : list) {
        if (series) storms.push_back(k);
        ++k;
    }
    return storms;
}

struct RouteVerdict {
    float safeDepth;
    std::string section;
    int unsafe;
};

class WorstCaseTest : public DocumentRunTest {
protected:
    void SetUp() override
    {
        DocumentRunTest::SetUp();
        GenerateDendriticProject(document, 2, 1);
        pit1 = Find<CPit>("Pit1");
        pit2 = Find<CPit>("Pit2");
        of1 = Find<COverflowRoute>("OF1");
        of2 = Find<COverflowRoute>("OF2");
        ASSERT_TRUE(pit1 && pit2 && of1 && of2);
    }

    // Pit2's lid is sealed and its pond holds next to nothing: all the runoff of its sub-catchment
    // leaves over OF2 to Pit1, whose inlet takes it in.
    void SealPit2()
    {
        pit2->BoltDownLid() = 1;
        pit2->m_Coefficients[3] = 0.1f;
    }
    // The route's own safe depth for major storms (m).
    static void SetSafeDepth(COverflowRoute& route, float depth)
    {
        route.m_SafeDepthMode = 1;
        route.m_SafeDepthMajor = depth;
        route.m_SafeDepthMinor = depth;
    }
    // The route section of the run log, from its line break to the next section (an unsteady run's
    // sub-steps at the trial limit, or the hint).
    static std::string RouteSection()
    {
        const std::size_t at = g_RunLog.find("\\line The maximum flow");
        const std::size_t safe = g_RunLog.find("\\line Flows were safe");
        const std::size_t start = std::min(at, safe);
        if (start == std::string::npos) return "<none>";
        const std::size_t end = std::min(g_RunLog.find("\\line \\line Sub-steps of the unsteady", start),
                                         g_RunLog.find("\\line \\line To see", start));
        return g_RunLog.substr(start, end - start);
    }

    // The Rational Method as the default model, with ARR87 100-year intensities of 150 mm/h over 6
    // minutes: every sub-catchment, 0.15 ha with 60 % paved, concentrates in 6 minutes; its impervious
    // C of 0.9 becomes 1.0 for the 100-year storm and its pervious C 0 (no C10 given), so its CA is
    // 0.6 x 0.15 = 0.09 ha and its peak 0.09 x 150 / 360 = 0.0375 m³/s.
    void UseRationalMethod()
    {
        rational.m_MajorIntensity6Min = 150.0f;
        rational.m_MajorIntensity1Hour = 60.0f;
        rational.m_MajorIntensity12Hour = 10.0f;
        rational.m_MajorIntensity72Hour = 3.0f;
        rational.m_MajorAri = 100.0f;
        rational.m_PerviousC10 = "0";
        g_DefaultHydrologicalModel = &rational;
        g_Arr87Procedures = 1;
        // The Rational Method lags a route's flow by its travel time.
        of1->m_TravelTime = of2->m_TravelTime = 1.0f;
        for (const char* name : {"Cat1", "Cat2"}) {
            auto* catchment = Find<CCatchment>(name);
            catchment->m_Model = &rational;
            catchment->m_PavedTime = catchment->m_GrassedTime = catchment->m_SupplementaryTime = 6.0f;
            catchment->m_ImperviousC = 0.9f;
            catchment->m_PerviousC = 0.5f;
        }
    }

    RunSummary RunBasic()
    {
        CRunDriver driver(&document);
        driver.OnAnalyseMajorBasic();
        EXPECT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        return driver.m_Summary;
    }

    // A second storm, "Storm 2", as the first with its first pattern intensity times factor, then
    // the basic model over both on threads threads (in parallel when more than one).
    void RunWithSecondStorm(int threads, float factor)
    {
        auto* second = new CStorm(*g_StormList.GetHead());
        second->m_Name = "Storm 2";
        second->m_Pattern[0] *= factor;
        g_StormList.AddTail(second);
        CRunDriver driver(&document);
        driver.m_ParallelBasicModel = threads > 1 ? 1 : 0;
        driver.m_ThreadCount = threads;
        g_UseMultiCore = threads > 1 ? 1 : 0;
        driver.OnAnalyseMajorBasic();
        ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        ASSERT_EQ(g_RunStormCount, 2);
    }

    CLossModel rational{"Rational", 4};
    CPit* pit1 = nullptr;
    CPit* pit2 = nullptr;
    COverflowRoute* of1 = nullptr;
    COverflowRoute* of2 = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Route verdicts

// OF2 carries Pit2's runoff, at least 0.01 m³/s at the storm's peak (0.15 ha, 60 % paved, under
// 57 mm/h: 0.6 x 0.15 x 57 / 360 = 0.014). On the road section (A = 20 d², R = 0.4994 d, n 0.02) at
// its slope of at least 1 %, Q = 50 x 20 d² x (0.4994 d)^(2/3) x 0.1 = 62.9 d^(8/3), so 0.01 m³/s
// runs (0.01 / 62.9)^(3/8) = 0.038 m deep: above a safe depth of 0.02 m, far below one of 0.3 m (the
// road carries 62.9 x 0.3^(8/3) = 2.5 m³/s at that depth). OF1 carries nothing: Pit1 takes it all.
TEST_F(WorstCaseTest, ARouteDeeperThanItsSafeDepthIsUnsafeInTheRunLog)
{
    const RouteVerdict cases[] = {
        {0.02f, kOf2Unsafe, 1},
        {0.3f, kRoutesSafe, 0},
    };
    for (const RouteVerdict& c : cases) {
        SCOPED_TRACE(c.safeDepth);
        SealPit2();
        SetSafeDepth(*of2, c.safeDepth);
        SetSafeDepth(*of1, 0.02f);
        RunBasic();
        EXPECT_EQ(RouteSection(), c.section);
        EXPECT_EQ(of2->m_Unsafe, c.unsafe);
        EXPECT_EQ(of1->m_Unsafe, 0);
        // The route's peak is its own flow, which is what it took from the pit.
        EXPECT_GT(of2->m_RoutePeakFlow, 0.01f);
        EXPECT_FLOAT_EQ(of2->m_RoutePeakFlow, of2->m_PeakFlow[0]);
    }
}

// A route that takes its safe depths from its cross-section is judged by the section's values as
// they are when the run starts, also in a parallel run, whose storms prepare their own copies of the
// route: the road's safe depth for major storms lowered to 0.02 m makes OF2, 0.042 m deep, unsafe.
TEST_F(WorstCaseTest, ARouteIsJudgedByItsSectionsSafeDepthInAParallelRun)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        SealPit2();
        auto* second = new CStorm(*g_StormList.GetHead());
        second->m_Name = "Storm 2";
        g_StormList.AddTail(second);
        ASSERT_EQ(of2->m_SafeDepthMode, 0);
        for (auto& section : g_OverflowCrossSectionList)
            if (section->m_Id == of2->m_SectionId) section->m_SafeDepthMajor = 0.02f;
        CRunDriver driver(&document);
        driver.m_ParallelBasicModel = threads > 1 ? 1 : 0;
        driver.m_ThreadCount = threads;
        g_UseMultiCore = threads > 1 ? 1 : 0;
        driver.OnAnalyseMajorBasic();
        ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        EXPECT_FLOAT_EQ(of2->m_SafeDepthMajor, 0.02f);
        EXPECT_EQ(of2->m_Unsafe, 1);
        EXPECT_EQ(RouteSection(), kOf2Unsafe);
        TearDown();
        SetUp();
    }
}

// A route's running peak counts its share of the runoff of the sub-catchment below it, which joins
// its flow on the way: OF2 itself carries nothing (Pit2 takes all its runoff), but half of Cat1's
// runoff (at least 0.5 x 0.014 = 0.007 m³/s) runs (0.007 / 62.9)^(3/8) = 0.033 m deep on the road,
// above a safe depth of 0.02 m.
TEST_F(WorstCaseTest, TheShareOfTheRunoffBelowARouteCountsInItsPeak)
{
    of2->m_DownstreamAreaShare = 50.0f;
    SetSafeDepth(*of2, 0.02f);
    RunBasic();
    const auto* cat1 = Find<CCatchment>("Cat1");
    ASSERT_NE(cat1, nullptr);
    EXPECT_FLOAT_EQ(of2->m_PeakFlow[0], 0.0f);
    EXPECT_NEAR(of2->m_RoutePeakFlow, 0.5f * cat1->m_PeakTotalFlow[0], 1e-6f);
    EXPECT_GT(of2->m_RoutePeakFlow, 0.007f);
    EXPECT_EQ(of2->m_Unsafe, 1);
    EXPECT_EQ(RouteSection(), kOf2Unsafe);
}

// The full unsteady model takes a route's depths from the engine's levels along it: the outlet's
// fixed level of 11.90 m stands 0.10 m over OF1's downstream end at the outlet's ground (11.80 m:
// the 300 mm pipe P1 at 10.00 m under 1.5 m of cover), deeper than a safe depth of 0.05 m, although
// OF1 carries next to nothing (Pit1's inlet takes all its water in). OF2's inverts are not given: the
// run takes them from its nodes' surface levels, and the route's own levels judge it in a parallel
// run of two storms as in a run of one.
TEST_F(WorstCaseTest, ARouteStandingInTheWaterBelowItIsUnsafeInTheFullUnsteadyModel)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        Node* out = Find<Node>("Out");
        ASSERT_EQ(out->m_SurfaceLevelText, "11.80");
        out->m_OutletLevels.AddTail(new float(11.9f));
        if (threads > 1) {
            auto* second = new CStorm(*g_StormList.GetHead());
            second->m_Name = "Storm 2";
            g_StormList.AddTail(second);
            out->m_OutletLevels.AddTail(new float(11.9f));
        }
        of2->m_UpstreamInvert = of2->m_DownstreamInvert = -9999.0f;
        SetSafeDepth(*of1, 0.05f);
        SetSafeDepth(*of2, 0.05f);
        CRunDriver driver(&document);
        driver.m_ThreadCount = threads;
        g_UseMultiCore = threads > 1 ? 1 : 0;
        driver.OnAnalyseMajorFull();
        ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        EXPECT_NEAR(of2->m_DownstreamInvert, std::stof(pit1->m_SurfaceLevelText), 1e-3f);
        EXPECT_LT(of1->m_RoutePeakFlow, 0.01f);
        EXPECT_EQ(of1->m_Unsafe, 1);
        EXPECT_EQ(of2->m_Unsafe, 0);
        EXPECT_EQ(RouteSection(), "\\line The maximum flow in these overflow routes is unsafe: OF1");
        TearDown();
        SetUp();
    }
}

// In the lite model a route of simple translation delivers its flow with its share of the runoff
// below it: OF2 carries nothing of its own, so its routed peak is half of Cat1's peak runoff, and its
// depth is that flow's on the road at 1.10 %: d = (Q / (62.9 √1.1))^(3/8).
TEST_F(WorstCaseTest, ALiteRouteDeliversItsShareOfTheRunoffBelowIt)
{
    of2->m_DownstreamAreaShare = 50.0f;
    CRunDriver driver(&document);
    driver.OnAnalyseMajorLite();
    ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
    const auto* cat1 = Find<CCatchment>("Cat1");
    EXPECT_NEAR(of2->m_PeakFlow[0], 0.0f, 1e-5f);
    EXPECT_NEAR(of2->m_PeakOutflow[0], 0.5f * cat1->m_PeakTotalFlow[0], 1e-5f);
    const float depth = std::pow(of2->m_PeakOutflow[0] / (62.943f * std::sqrt(1.1f)), 0.375f);
    EXPECT_NEAR(of2->m_Depth[0], depth, 0.0015f);
}

// ---------------------------------------------------------------------------------------------
// Storm length

// Every node's own inflow hydrograph lasts 30 minutes unless given, whether it carries flow or not:
// a 5-minute storm runs (max(5, 30) + 5) = 35 minutes in the basic model.
TEST_F(WorstCaseTest, AShortStormRunsAsLongAsTheNodesOwnInflowHydrographs)
{
    g_StormList.DeleteAllAndClear();
    auto* storm = new CStorm(5.0f, 5.0f);
    storm->m_Name = "Short";
    storm->m_Pattern[0] = 60.0f;
    g_StormList.AddTail(storm);
    RunBasic();
    ASSERT_EQ(g_RunStormCount, 1);
    const CStorm* run = GetRunStorm(0);
    EXPECT_FLOAT_EQ(run->m_RunLength, 35.0f);
    // The run keeps its water: the runoff of both sub-catchments (the grassed areas still drain 10
    // minutes after the 5-minute burst) has left by P1 when the run ends, within 1 %.
    const int steps = StepCountOf(0);
    const double seconds = run->m_ComputationStep * 60.0;
    auto volume = [&](const cadshape* e) {
        const StoredSeries stored(e->m_StormSeries.GetTail());
        const float* series = stored.Values();
        double v = 0.0;
        for (int j = 0; j < steps; ++j) v += series[j] * seconds;
        return v;
    };
    const double in = volume(Find<CCatchment>("Cat1")) + volume(Find<CCatchment>("Cat2"));
    const double out = volume(Find<CPipe>("P1")) + volume(of1);
    ASSERT_GT(in, 1.0);
    EXPECT_NEAR(out / in, 1.0, 0.01) << "in " << in << " m³, out " << out << " m³";
}

// ---------------------------------------------------------------------------------------------
// Ensembles of storms

// Two ensembles of the 1 % AEP, each of four constant bursts in 5-minute periods: 10 minutes at 40,
// 70, 100 and 130 mm/h (run positions 0 to 3) and 15 minutes at 30, 60, 90 and 120 mm/h (positions
// 4 to 7). Every peak grows with the burst's intensity, so each ensemble's median storm is its third
// burst (the upper of the middle two): position 2 or 6.
class EnsembleRunTest : public WorstCaseTest {
protected:
    void SetUp() override
    {
        WorstCaseTest::SetUp();
        UseTwoBurstEnsembles();
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_BurstStormList.DeleteAllAndClear();
        WorstCaseTest::TearDown();
    }
    // The run position of the critical ensemble's median storm for the per-storm values: the ensemble
    // whose median (the mean of its middle two) is higher.
    static int CriticalMedianStorm(const float* values)
    {
        const float first = (values[1] + values[2]) / 2.0f;
        const float second = (values[5] + values[6]) / 2.0f;
        return second > first ? 6 : 2;
    }
    RunSummary RunEnsembles(int threads)
    {
        CRunDriver driver(&document);
        driver.m_ParallelBasicModel = threads > 1 ? 1 : 0;
        driver.m_ThreadCount = threads;
        g_UseMultiCore = threads > 1 ? 1 : 0;
        driver.OnAnalyseMajorBasic();
        EXPECT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        EXPECT_EQ(driver.m_EnsembleCaption, "Results for median storm in critical ensembles");
        return driver.m_Summary;
    }
};

// The worst case of every element is its critical ensemble's median storm, with that storm's own
// results (not the mean of the middle two), run one storm after the other or in parallel. In the
// parallel run each pit takes its freeboard verdict from its copy for that storm: with 5 m of
// freeboard required every pit is short of it in every storm (Pit2's lid is sealed and is not judged).
TEST_F(EnsembleRunTest, TheWorstCaseIsTheMedianStormOfTheCriticalEnsemble)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        g_MinPitFreeboard = 5.0f;
        SealPit2();
        RunEnsembles(threads);
        ASSERT_EQ(g_RunStormCount, 8);
        const auto* p1 = Find<CPipe>("P1");
        const auto* cat1 = Find<CCatchment>("Cat1");
        for (int k = 0; k < 3; ++k) EXPECT_LT(p1->m_PeakFlow[k], p1->m_PeakFlow[k + 1]) << k;
        const int critical = CriticalMedianStorm(p1->m_PeakFlow);
        EXPECT_EQ(p1->m_CriticalStormIndex, critical);
        EXPECT_FLOAT_EQ(p1->m_PeakFlow[8], p1->m_PeakFlow[critical]);
        const int wettest = CriticalMedianStorm(cat1->m_PeakTotalFlow.data());
        EXPECT_EQ(cat1->m_CriticalStormIndex, wettest);
        EXPECT_FLOAT_EQ(cat1->m_PeakTotalFlow[8], cat1->m_PeakTotalFlow[static_cast<std::size_t>(wettest)]);
        const int highest = CriticalMedianStorm(pit1->m_HighestLevelPerStorm.data());
        EXPECT_FLOAT_EQ(pit1->m_HighestLevelPerStorm[8], pit1->m_HighestLevelPerStorm[static_cast<std::size_t>(highest)]);
        if (threads > 1) {
            EXPECT_EQ(pit1->m_CapacityLimited, 1);
            EXPECT_EQ(pit2->m_CapacityLimited, 0);
            EXPECT_NE(g_RunLog.find("Freeboard was less than 5m at Pit1"), std::string::npos);
        }
        g_BurstStormList.DeleteAllAndClear();
        TearDown();
        SetUp();
    }
}

// A run of single storms keeps every storm's level, flow and runoff series, but frees what only the
// storm's own results read (the pits' outlet-HGL series, the links' second series, the pipes' run
// levels) as soon as they are stored: the entries stay in place, empty, so that entry k is storm k.
// The peak outlet HGL of each storm is taken before: Pit1's is the upstream grade line of P1, at least
// the pipe's upstream invert.
TEST_F(WorstCaseTest, StoredStormsKeepNoSeriesThatOnlyTheirOwnResultsRead)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        ASSERT_NO_FATAL_FAILURE(RunWithSecondStorm(threads, 1.0f));
        auto* p1 = Find<CPipe>("P1");
        auto* cat1 = Find<CCatchment>("Cat1");
        for (const CSafePtrList<float>* list : {&p1->m_StormSeries, &of1->m_StormSeries, &of1->m_OutflowSeriesPerStorm,
                                                &cat1->m_StormSeries, &cat1->m_SecondRunoff, &pit1->m_LevelSeriesPerStorm,
                                                &pit1->m_SeriesCPerStorm}) {
            EXPECT_EQ(list->GetCount(), 2);
            EXPECT_EQ(KeptStorms(*list).size(), 2u);
        }
        for (const CSafePtrList<float>* list :
             {&p1->m_SecondSeriesPerStorm, &of1->m_SecondSeriesPerStorm, &pit1->m_SeriesBPerStorm}) {
            EXPECT_EQ(list->GetCount(), 2);
            EXPECT_TRUE(KeptStorms(*list).empty());
        }
        // The storms' copies of the network are gone with their storms; the pipe itself reuses its
        // own run levels.
        for (const cadshape* e : {static_cast<const cadshape*>(p1), static_cast<const cadshape*>(pit1),
                                  static_cast<const cadshape*>(cat1), static_cast<const cadshape*>(of1)})
            EXPECT_EQ(e->GetWorkingCopyCount(), 0);
        EXPECT_EQ(pit1->m_SeriesB, nullptr);
        EXPECT_EQ(p1->m_CurrentSecondSeries, nullptr);
        // OF1 carries nothing (Pit1 takes it all): its flow series of zeros is the shared array of
        // zeros, which reads 0 at every step; P1's hydrograph is its own and peaks at its peak flow.
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const int steps = g_StepCounts[static_cast<std::size_t>(k)];
            const float* routeFlows = of1->m_StormSeries.GetAt(of1->m_StormSeries.FindIndex(k));
            const float* pipeEntry = p1->m_StormSeries.GetAt(p1->m_StormSeries.FindIndex(k));
            ASSERT_TRUE(routeFlows && pipeEntry);
            EXPECT_EQ(of1->m_PeakFlow[k], 0.0f);
            EXPECT_TRUE(IsSharedSeries(routeFlows));
            EXPECT_EQ(std::count(routeFlows, routeFlows + steps, 0.0f), steps);
            EXPECT_FALSE(IsSharedSeries(pipeEntry));
            const StoredSeries pipeSeries(pipeEntry);
            const float* pipeFlows = pipeSeries.Values();
            EXPECT_GT(p1->m_PeakFlow[k], 0.0f);
            EXPECT_FLOAT_EQ(*std::max_element(pipeFlows + 1, pipeFlows + steps - 1), p1->m_PeakFlow[k]);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(pit1->m_SecondValuePerStorm[static_cast<std::size_t>(k)], p1->m_UpstreamInvert) << k;
            EXPECT_FLOAT_EQ(pit1->m_SecondValuePerStorm[static_cast<std::size_t>(k)], p1->m_MaxUpstreamLevels[k]) << k;
        }
        TearDown();
        SetUp();
    }
}

// A stored storm keeps each series that changes packed, and reads back every value as the run
// computed it: the peaks and volumes that the run took from the full arrays (the largest value over
// steps 1 .. K - 1, and the step times 60 times the sum of the flows over them) come out again, to
// the bit, from the series read back. OF1 carries nothing and keeps the shared series of zeros. So it
// is one storm after the other and in parallel.
TEST_F(WorstCaseTest, AStoredStormsSeriesReadBackAsTheRunComputedThem)
{
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        ASSERT_NO_FATAL_FAILURE(RunWithSecondStorm(threads, 2.0f));
        auto* p1 = Find<CPipe>("P1");
        auto* cat1 = Find<CCatchment>("Cat1");
        auto entry = [](const CSafePtrList<float>& list, int k) { return list.GetAt(list.FindIndex(k)); };
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const int last = g_StepCounts[static_cast<std::size_t>(k)] - 1;
            ASSERT_GT(last, 2);
            const float dt = GetRunStorm(k)->m_ComputationStep;
            for (const float* stored : {entry(p1->m_StormSeries, k), entry(pit1->m_LevelSeriesPerStorm, k),
                                        entry(cat1->m_StormSeries, k), entry(cat1->m_SecondRunoff, k)})
                EXPECT_TRUE(IsCompactSeries(stored));
            EXPECT_TRUE(IsSharedSeries(entry(of1->m_StormSeries, k)));

            const StoredSeries flows(entry(p1->m_StormSeries, k));
            float peak = 0.0f;
            float volume = 0.0f;
            for (int j = 1; j <= last - 1; ++j) {
                peak = std::max(peak, flows.Values()[j]);
                volume += flows.Values()[j];
            }
            EXPECT_GT(peak, 0.0f);
            EXPECT_EQ(peak, p1->m_PeakFlow[k]);
            EXPECT_EQ(volume * (dt * 60.0f), p1->m_Volume[k]);

            const StoredSeries levels(entry(pit1->m_LevelSeriesPerStorm, k));
            float highest = -9999.0f;
            for (int j = 1; j <= last - 1; ++j) highest = std::max(highest, levels.Values()[j]);
            EXPECT_EQ(highest, pit1->m_HighestLevelPerStorm[static_cast<std::size_t>(k)]);

            const StoredSeries total(entry(cat1->m_StormSeries, k));
            const StoredSeries grassed(entry(cat1->m_SecondRunoff, k));
            float totalPeak = -9999.0f;
            float grassedPeak = -9999.0f;
            float pavedPeak = -9999.0f;
            for (int j = 1; j <= last - 1; ++j) {
                totalPeak = std::max(totalPeak, total.Values()[j]);
                grassedPeak = std::max(grassedPeak, grassed.Values()[j]);
                pavedPeak = std::max(pavedPeak, total.Values()[j] - grassed.Values()[j]);
            }
            EXPECT_EQ(totalPeak, cat1->m_PeakTotalFlow[static_cast<std::size_t>(k)]);
            EXPECT_EQ(grassedPeak, cat1->m_PeakGrassedFlow[static_cast<std::size_t>(k)]);
            EXPECT_EQ(pavedPeak, cat1->m_PeakPavedFlow[static_cast<std::size_t>(k)]);
        }
        // The storm twice as intense peaks higher.
        EXPECT_GT(p1->m_PeakFlow[1], p1->m_PeakFlow[0]);
        TearDown();
        SetUp();
    }
}

// After the run an element keeps the per-step series of its median storms only (positions 2 and 6,
// the third burst of each ensemble); the other storms' entries are empty and keep their places, and
// the median storms' series are whole. So it is run one storm after the other and in parallel, where
// the series are freed while the run goes on, as each ensemble completes.
TEST_F(EnsembleRunTest, OnlyTheMedianStormsKeepTheirSeries)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        RunEnsembles(threads);
        ASSERT_EQ(g_RunStormCount, 8);
        const std::vector<int> medians = {2, 6};
        auto* p1 = Find<CPipe>("P1");
        auto* cat1 = Find<CCatchment>("Cat1");
        for (const CSafePtrList<float>* list : {&p1->m_StormSeries, &cat1->m_StormSeries, &cat1->m_SecondRunoff,
                                                &pit1->m_LevelSeriesPerStorm, &pit1->m_SeriesCPerStorm}) {
            EXPECT_EQ(list->GetCount(), 8);
            EXPECT_EQ(KeptStorms(*list), medians);
        }
        // The series that nothing reads once a storm's results are stored are kept for no storm.
        for (const CSafePtrList<float>* list : {&p1->m_SecondSeriesPerStorm, &pit1->m_SeriesBPerStorm}) {
            EXPECT_EQ(list->GetCount(), 8);
            EXPECT_TRUE(KeptStorms(*list).empty());
        }
        // The median storm's hydrograph is the one the run stored: its peak is the storm's peak flow.
        const StoredSeries stored(p1->m_StormSeries.GetAt(p1->m_StormSeries.FindIndex(6)));
        const float* flows = stored.Values();
        ASSERT_NE(flows, nullptr);
        EXPECT_FLOAT_EQ(*std::max_element(flows + 1, flows + g_StepCounts[6] - 1), p1->m_PeakFlow[6]);
        // Every element keeps the storms of its own median-storm list, and no other.
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
            if (e->m_StormSeries.IsEmpty()) continue;
            std::vector<int> marked;
            for (const CStorm* storm : e->m_MarkedStorms) marked.push_back(storm->m_RunIndex);
            std::sort(marked.begin(), marked.end());
            EXPECT_EQ(KeptStorms(e->m_StormSeries), marked) << e->GetName();
        }
        g_BurstStormList.DeleteAllAndClear();
        TearDown();
        SetUp();
    }
}

// A storm that fails in a parallel run still counts as done for its ensemble: the run has no results,
// and each ensemble keeps the series of its representative storm only, as it does after a whole run,
// instead of every storm's series. Burst 1-2 (run position 1) has no pattern step and is refused
// before it makes any series; a storm that never ran has no peak (flow 0 m³/s, runoff 0) and ranks
// lowest in its ensemble, so the first ensemble's representative is still its third smallest storm,
// the 100 mm/h burst at position 2; the second ensemble's is position 6.
TEST_F(EnsembleRunTest, AFailedStormLetsItsEnsembleKeepOnlyItsRepresentativeSeries)
{
    CStorm* refused = g_BurstStormList.GetAt(g_BurstStormList.FindIndex(1));
    ASSERT_EQ(refused->m_Name, "Burst 1-2");
    refused->m_PatternStep = 0.0f;
    CRunDriver driver(&document);
    driver.m_ParallelBasicModel = 1;
    driver.m_ThreadCount = 2;
    g_UseMultiCore = 1;
    driver.OnAnalyseMajorBasic();
    // The run reports the failure as before and has no results.
    ASSERT_EQ(g_RunStormCount, 8);
    EXPECT_FALSE(driver.m_Summary.completed);
    EXPECT_EQ(g_ResultsAvailable, 0);
    EXPECT_EQ(driver.m_Summary.failedStorms, std::vector<int>{1});
    EXPECT_EQ(services.Messages().CountOf("ERROR: 1 of 8 storms failed (Burst 1-2).  The run has no results."), 1);
    const std::vector<int> representatives = {2, 6};
    auto* p1 = Find<CPipe>("P1");
    auto* cat1 = Find<CCatchment>("Cat1");
    for (const CSafePtrList<float>* list : {&p1->m_StormSeries, &cat1->m_StormSeries, &cat1->m_SecondRunoff}) {
        EXPECT_EQ(list->GetCount(), 8);
        EXPECT_EQ(KeptStorms(*list), representatives);
    }
    // The storms that ran whole had their peaks; the refused one has none.
    EXPECT_EQ(p1->m_PeakFlow[1], 0.0f);
    for (int k : {0, 2, 3}) EXPECT_GT(p1->m_PeakFlow[k], 0.0f) << k;
}

// OF2 carries nothing (Pit2 takes all its runoff in): its water stands at the pond of the sag pit it
// runs into, Pit1's surface plus its worst-case ponding depth, at every reach end, and the route takes
// Pit1's critical storm.
TEST_F(EnsembleRunTest, ARouteThatCarriesNothingStandsAtThePondBelowIt)
{
    RunEnsembles(1);
    ASSERT_NE(of2->m_MaxLevels, nullptr);
    EXPECT_LT(of2->m_PeakOutflow[8], 0.001f);
    const float pond = pit1->SurfaceLevelForRun() + pit1->m_PeakPondingDepth[8];
    for (int j = 0; j <= of2->m_ReachCount; ++j) EXPECT_FLOAT_EQ(of2->m_MaxLevels[j], pond) << j;
    EXPECT_EQ(of2->m_CriticalStormIndex, pit1->m_CriticalStormIndex);
    EXPECT_EQ(of2->m_CriticalStormMajor, pit1->m_CriticalStormMajor);
}

// In the lite model a route's verdict over ensembles is that of the critical ensemble's median storm.
// OF2 carries all of Pit2's runoff (0.15 ha: 0.09 ha paved, 0.06 ha grassed with a 10 mm initial and
// 5 mm/h continuing loss). The 15-minute ensemble is the critical one, and its third burst, 90 mm/h,
// gives 0.09 x 90 / 360 = 0.0225 from the paved area and, after 6.7 minutes of initial loss, 8.3 of
// the grassed area's 10 minutes: 0.83 x 0.06 x 85 / 360 = 0.0118, so 0.034 m³/s, which runs
// (0.034 / (62.9 √1.1))^(3/8) = 0.059 m deep on the road. The wettest burst, 120 mm/h, gives 0.030 +
// 0.06 x 115 / 360 = 0.049 m³/s, 0.067 m deep. A safe depth of 0.063 m lies between the two: the
// run's running peak exceeds what the route carries safely at it, the median storm does not.
TEST_F(EnsembleRunTest, ALiteRoutesVerdictIsThatOfTheMedianStorm)
{
    const RouteVerdict cases[] = {
        {0.063f, kRoutesSafe, 0},
        {0.055f, kOf2Unsafe, 1},
    };
    for (const RouteVerdict& c : cases) {
        SCOPED_TRACE(c.safeDepth);
        SealPit2();
        SetSafeDepth(*of2, c.safeDepth);
        CRunDriver driver(&document);
        driver.m_ThreadCount = 4;
        g_UseMultiCore = 1;
        driver.OnAnalyseMajorLite();
        ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        ASSERT_EQ(of2->m_Slope, "1.10");
        EXPECT_EQ(of2->m_CriticalStormIndex, 6);
        EXPECT_NEAR(of2->m_PeakOutflow[8], 0.034f, 0.002f);
        EXPECT_NEAR(of2->m_RoutePeakFlow, 0.049f, 0.002f);
        // The median storm's depth on the road, to the millimetre of the depth search.
        const float depth = std::pow(of2->m_PeakOutflow[8] / (62.943f * std::sqrt(1.1f)), 0.375f);
        EXPECT_NEAR(of2->m_Depth[8], depth, 0.0015f);
        EXPECT_EQ(of2->m_Unsafe, c.unsafe);
        EXPECT_EQ(RouteSection(), c.section);
        TearDown();
        SetUp();
    }
}

// The worst case of the median storm, worked by hand on the drowned chain Pit1 -> P1 -> Pit2 -> P2 ->
// Out (pipes of 300 mm, 50 m, n 0.013, the pits' Ku 1.5) and a detention basin beside it, over one
// ensemble of three storms whose per-storm results are given: the median storm is the middle one,
// run position 1.
class EnsembleGradeLineTest : public PitPipeRunTest {
protected:
    void SetUp() override
    {
        PitPipeRunTest::SetUp();
        g_FrictionFormula = 1;  // Manning
        g_EnsembleMode = 1;
        g_EnsembleResultKind = 0;
        g_StormSelectionMode = 0;
        chain = AddDrownedChain(10.0f);
        basin = new CDetentionBasin();
        basin->SetName("B1");
        basin->m_IsNode = 1;
        basin->m_StorageLevels = {100.0f, 102.0f};
        basin->m_StorageValues = {0.0f, 400.0f};
        g_BasinStorageByArea = 0;
        network.AddShape(basin);
        g_RunStorms.RemoveAll();
        for (int k = 0; k < 3; ++k) {
            storms[k].m_RunIndex = k;
            storms[k].m_Aep = "1%";
            storms[k].m_DurationText = "10 min";
            g_RunStorms.AddTail(&storms[k]);
        }
        g_RunStormCount = 3;
        CNetworkAnalysis analysis(nullptr);
        analysis.m_Network = &network;
        ASSERT_EQ(analysis.AllocateStormResults(-1), 1);
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        PitPipeRunTest::TearDown();
    }
    static void Give(Node& node, std::initializer_list<float> levels)
    {
        std::copy(levels.begin(), levels.end(), node.m_HighestLevelPerStorm.begin());
    }
    static void Give(CConveyance& link, std::initializer_list<float> flows)
    {
        std::copy(flows.begin(), flows.end(), link.m_PeakFlow);
    }

    DrownedChain chain;
    CDetentionBasin* basin = nullptr;
    CStorm storms[3];
};

// The grade lines of the worst case come from the worst-case levels of the pipe's end nodes and its
// worst-case flow Q. With V = Q / 0.070686 m², the entry loss E = 1.5 V² / 19.6 and Manning's friction
// F = 50 x 0.013² V² / 0.075^(4/3) (0.075^(4/3) = 0.031626), the upstream grade line lies below the
// upstream level Hu by the entry loss's share of the fall to the downstream level Hd: Hu - E / (E + F)
// x (Hu - Hd). Downstream it is Hd where Hd reaches the soffit.
// P1: Q = 0.1, V = 1.414711, E = 0.153169, F = 0.534749, Hu = 101.8, Hd = 101.0:
//     101.8 - 0.222655 x 0.8 = 101.621876; downstream 101.0 (above 100.1 + 0.3).
// P2: Q = 0.03, V = 0.424413, E = 0.013785, F = 0.048127 (the same share 0.222655), Hd = 100.25 (above
//     99.9 + 0.3). With Hu = 101.0: 101.0 - 0.222655 x 0.75 = 100.833009. With Hu = 100.28, below the
//     soffit 100.3, E is reduced by (100.28 - 100.15) / 0.15 = 0.866667 to 0.011947: 100.28 - 0.198873
//     x 0.03 = 100.274034.
// The basin's peak volume is the volume at its worst-case level 101.0: 400 x 1.0 / 2.0 = 200 m³.
TEST_F(EnsembleGradeLineTest, GradeLinesAndBasinVolumeFollowTheMedianStormsLevels)
{
    struct Case {
        float pit2Level;
        float p2Upstream;
    };
    for (const Case& c : {Case{101.0f, 100.833009f}, Case{100.28f, 100.274034f}}) {
        SCOPED_TRACE(c.pit2Level);
        Give(*chain.pit1, {101.6f, 101.8f, 102.0f});
        Give(*chain.pit2, {c.pit2Level - 0.02f, c.pit2Level, c.pit2Level + 0.02f});
        Give(*chain.out, {100.2f, 100.25f, 100.3f});
        Give(*basin, {100.5f, 101.0f, 101.5f});
        Give(*chain.p1, {0.05f, 0.1f, 0.15f});
        Give(*chain.p2, {0.02f, 0.03f, 0.04f});
        // The grade lines each storm kept, which the worst case does not take over.
        for (CPipe* pipe : {chain.p1, chain.p2})
            for (int k = 0; k < 3; ++k) {
                pipe->m_MaxUpstreamLevels[k] = 101.7f + 0.1f * static_cast<float>(k);
                pipe->m_MaxDownstreamLevels[k] = 101.1f;
            }
        CNetworkAnalysis analysis(nullptr);
        ComputeEnsembleStatistics(analysis);
        EXPECT_FLOAT_EQ(chain.p2->m_PeakFlow[3], 0.03f);
        EXPECT_NEAR(chain.p2->m_MaxUpstreamLevels[3], c.p2Upstream, 2e-4f);
        EXPECT_NEAR(chain.p2->m_MaxDownstreamLevels[3], 100.25f, 1e-5f);
        EXPECT_NEAR(basin->m_PeakVolume, 200.0, 1e-3);
        if (c.pit2Level < 101.0f) continue;  // P1's outlet then runs part full
        EXPECT_NEAR(chain.p1->m_MaxUpstreamLevels[3], 101.621876f, 2e-4f);
        EXPECT_NEAR(chain.p1->m_MaxDownstreamLevels[3], 101.0f, 1e-5f);
    }
}

// Up to the procedures of 2018.08 the ensembles are not ranked: the critical storm is the highest of
// the ensembles' median storms by its own value. From 2018.09 the ensemble of the highest median is
// the critical one and its median storm gives the worst case. P1's peaks: 10-minute bursts 1, 2, 10,
// 11 (median 6, median storm 10), 15-minute bursts 7, 7.5, 8, 8.5 (median 7.75, median storm 8).
TEST_F(EnsembleGradeLineTest, OlderProceduresTakeTheHighestMedianStorm)
{
    g_RunStorms.RemoveAll();
    CStorm bursts[8];
    for (int k = 0; k < 8; ++k) {
        bursts[k].m_RunIndex = k;
        bursts[k].m_Aep = "1%";
        bursts[k].m_DurationText = k < 4 ? "10 min" : "15 min";
        g_RunStorms.AddTail(&bursts[k]);
    }
    g_RunStormCount = 8;
    CNetworkAnalysis allocation(nullptr);
    allocation.m_Network = &network;
    ASSERT_EQ(allocation.AllocateStormResults(-1), 1);
    struct Case {
        double procedures;
        float worst;
        int critical;
    };
    for (const Case& c : {Case{2020.061, 8.0f, 6}, Case{2018.08, 10.0f, 2}}) {
        SCOPED_TRACE(c.procedures);
        g_ProceduresVersion = c.procedures;
        const float peaks[] = {1.0f, 2.0f, 10.0f, 11.0f, 7.0f, 7.5f, 8.0f, 8.5f};
        std::copy(std::begin(peaks), std::end(peaks), chain.p1->m_PeakFlow);
        CNetworkAnalysis analysis(nullptr);
        ComputeEnsembleStatistics(analysis);
        EXPECT_FLOAT_EQ(chain.p1->m_PeakFlow[8], c.worst);
        EXPECT_EQ(chain.p1->m_CriticalStormIndex, c.critical);
        EXPECT_EQ(chain.p1->m_CriticalStormMajor, &bursts[c.critical]);
    }
    g_RunStorms.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// The Rational Method

// Each node's Rational peak is the design flow of its outlet, whatever the pit lets into it: Pit2's
// sealed lid takes nothing in, so P2 carries nothing, and it is still designed for Pit2's 0.0375 m³/s.
TEST_F(WorstCaseTest, TheRationalPeakOfANodeIsTheDesignFlowOfItsOutlet)
{
    UseRationalMethod();
    SealPit2();
    RunBasic();
    const auto* p2 = Find<CPipe>("P2");
    EXPECT_NEAR(pit2->m_RationalPeakFlow, 0.0375f, 1e-5f);
    EXPECT_NEAR(p2->m_PeakFlow[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p2->m_RunPeakFlow, 0.0375f, 1e-5f);
    EXPECT_NEAR(p2->m_LargestPeakFlow, 0.0375f, 1e-5f);
    // P1 is designed for Pit1's peak: both sub-catchments, 0.18 ha of CA, at Pit1's longer time.
    EXPECT_FLOAT_EQ(Find<CPipe>("P1")->m_RunPeakFlow, pit1->m_RationalPeakFlow);
    EXPECT_GT(pit1->m_RationalPeakFlow, 0.0375f);
}

// The Rational Method's steady flows of the last step judge the routes and pits: all of Pit2's
// 0.0375 m³/s leaves over OF2, which at its slope of 1.10 % carries 66.0 x 0.02^(8/3) = 0.0019 m³/s
// at a safe depth of 0.02 m (Q = 62.9 √1.1 d^(8/3) on the road) but 2.6 m³/s at 0.3 m. With a
// freeboard of 5 m required, Pit1, 1.8 m deep, stands too high; sealed Pit2 is not judged.
TEST_F(WorstCaseTest, ARationalRunJudgesItsRoutesAndPitsByItsLastStep)
{
    struct Case {
        float safeDepth;
        std::string section;
    };
    const Case cases[] = {
        {0.02f, kOf2Unsafe},
        {0.3f, kRoutesSafe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safeDepth);
        UseRationalMethod();
        SealPit2();
        SetSafeDepth(*of2, c.safeDepth);
        g_MinPitFreeboard = 5.0f;
        RunBasic();
        ASSERT_EQ(of2->m_Slope, "1.10");
        EXPECT_NEAR(of2->m_RoutePeakFlow, 0.0375f, 1e-5f);
        EXPECT_EQ(RouteSection(), c.section);
        EXPECT_EQ(pit1->m_CapacityLimited, 1);
        EXPECT_EQ(pit2->m_CapacityLimited, 0);
        EXPECT_NE(g_RunLog.find("No water upwelling from any pit.\\line Freeboard was less than 5m at Pit1"),
                  std::string::npos);
        StartFreshProject();
        SetUp();
    }
}

} // namespace
