// The time-series graphs of elements after a run: the series, titles, level lines and windows that
// the graph commands hand to the graph windows, after a real run of a small pit-and-pipe network and
// on per-storm results laid out by hand.

#include "analysis/PitPipeFixture.h"
#include "model/PlanAccessDouble.h"

#include "app/CommandIds.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/Globals.h"
#include "view/StormGraphs.h"
#include "view/TraceGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The plan view as the graph commands see it: every chart opened is kept.
class ChartRecorder : public TestPlanAccess {
public:
    void OpenResultChart(CPluvixView*, const ResultChart& chart) override { charts.push_back(chart); }
    std::vector<ResultChart> charts;
};

std::vector<float> SeriesOf(const CSafePtrList<float>& list, int k, int n)
{
    const POSITION pos = list.FindIndex(k);
    const StoredSeries stored(pos ? list.GetAt(pos) : nullptr);
    const float* values = stored.Values();
    return values ? std::vector<float>(values, values + n) : std::vector<float>();
}

// ---------------------------------------------------------------------------------------------
// After a real run

class StormGraphRunTest : public PitPipeRunTest {
protected:
    void SetUp() override
    {
        PitPipeRunTest::SetUp();
        m_Previous = InstallPlanViewAccess(&recorder);
    }
    void TearDown() override
    {
        InstallPlanViewAccess(m_Previous);
        PitPipeRunTest::TearDown();
    }

public:
    ChartRecorder recorder;

private:
    CPlanViewAccess* m_Previous = nullptr;
};

TEST_F(StormGraphRunTest, APitAndAPipeShowTheSeriesTheRunStored)
{
    // The drowned chain of the basic-model tests: Pit1 -> P1 -> Pit2 -> P2 -> Out held at 101.0,
    // 0.05 m³/s entering each pit. By hand (full-pipe Manning friction and Ku V²/2g, see the
    // basic-model test): Pit1 stands at 101.8598 m, and P1 carries Pit1's 0.05 m³/s.
    g_FrictionFormula = 1;
    g_MinPitFreeboard = 0.15f;
    const DrownedChain chain = AddDrownedChain(10.0f);
    CPit* pit1 = chain.pit1;
    CPipe* p1 = chain.p1;
    g_EnsembleMode = 0;
    g_MajorStormChoice = 0;
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    ASSERT_EQ(g_RunStorms.GetCount(), 1);
    const int n = StepCountOf(0);
    ASSERT_GT(n, 2);
    const float step = GetRunStorm(0)->m_ComputationStep;

    StormGraphCommand hgl;
    ASSERT_TRUE(FindStormGraphCommand(kIdViewHglGraphs, *pit1, hgl));
    ShowStormGraphs(nullptr, pit1, pit1->GetName() + hgl.suffix, hgl.yTitle, hgl.kind);
    ASSERT_EQ(recorder.charts.size(), 1u);
    const ResultChart& levels = recorder.charts[0];
    EXPECT_EQ(levels.windowTitle, "Pit1 HGL  - Steady");
    EXPECT_EQ(levels.xTitle, "Time (mins)");
    EXPECT_EQ(levels.yTitle, "HGL (m)");
    EXPECT_EQ(levels.y1, SeriesOf(pit1->m_LevelSeriesPerStorm, 0, n));
    EXPECT_TRUE(levels.y2.empty());
    ASSERT_EQ(levels.x.size(), static_cast<std::size_t>(n));
    EXPECT_FLOAT_EQ(levels.x[0], 0.0f);
    EXPECT_FLOAT_EQ(levels.x[2], step + step);
    EXPECT_NEAR(*std::max_element(levels.y1.begin(), levels.y1.end()), 101.8598f, 0.005f);
    // The pit's lines: its outlet pipe's obvert 100.2 + 0.300, the freeboard limit 105 - 0.15 and
    // the surface 105, each raising the y range.
    ASSERT_EQ(levels.levelLines.size(), 3u);
    EXPECT_EQ(levels.levelLines[0].label, "Outlet Obvert Level");
    EXPECT_NEAR(levels.levelLines[0].level, 100.5f, 1e-4f);
    EXPECT_EQ(levels.levelLines[1].label, "Freeboard Limit");
    EXPECT_NEAR(levels.levelLines[1].level, 104.85f, 1e-4f);
    EXPECT_EQ(levels.levelLines[2].label, "Surface Level");
    EXPECT_NEAR(levels.levelLines[2].level, 105.0f, 1e-4f);
    EXPECT_EQ(levels.levelLines[2].extend, 1);
    // The window that shows it reaches up to the surface.
    CTraceGraph window;
    window.ApplyChart(levels);
    EXPECT_FLOAT_EQ(window.m_YMax, 105.0f);

    StormGraphCommand flows;
    ASSERT_TRUE(FindStormGraphCommand(kIdViewHydrographs, *p1, flows));
    ShowStormGraphs(nullptr, p1, p1->GetName() + flows.suffix, flows.yTitle, flows.kind);
    ASSERT_EQ(recorder.charts.size(), 2u);
    const ResultChart& hydrograph = recorder.charts[1];
    EXPECT_EQ(hydrograph.windowTitle, "Pit1-Pit2 Hydrograph - Steady");
    EXPECT_EQ(hydrograph.yTitle, "Flow rate (cu.m/s)");
    EXPECT_EQ(hydrograph.y1, SeriesOf(p1->m_StormSeries, 0, n));
    EXPECT_NEAR(hydrograph.y1[static_cast<std::size_t>(n / 2)], 0.05f, 1e-5f);
    EXPECT_TRUE(hydrograph.levelLines.empty());
    EXPECT_TRUE(hydrograph.y2.empty());
    EXPECT_EQ(services.Messages().Count(), 0);

    // The pipe's depth graph carries its obvert (300 mm -> 0.3 m).
    p1->OpenResultChart(nullptr, 2, hydrograph.x.data(), hydrograph.y1.data(), "Time (mins)", "Depth (m)", "D", nullptr,
                        nullptr, 0, 0);
    ASSERT_EQ(recorder.charts.size(), 3u);
    ASSERT_EQ(recorder.charts[2].levelLines.size(), 1u);
    EXPECT_EQ(recorder.charts[2].levelLines[0].label, "Obvert");
    EXPECT_NEAR(recorder.charts[2].levelLines[0].level, 0.3f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// On results laid out by hand

class StormGraphTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        m_Previous = InstallPlanViewAccess(&recorder);
    }
    void TearDown() override
    {
        InstallPlanViewAccess(m_Previous);
        g_RunStorms.RemoveAll();
        g_StepCounts.clear();
        g_RunStormCount = 0;
        NetworkTest::TearDown();
        StartFreshProject();
    }

public:
    // n storms of three stored steps of 5 minutes; named "S1", ... unless unnamed.
    void MakeRun(int count, bool named = true)
    {
        g_EnsembleMode = 0;
        for (int k = 0; k < count; ++k) {
            auto storm = std::make_unique<CStorm>();
            storm->m_Name = named ? "S" + std::to_string(k + 1) : "";
            storm->m_ComputationStep = 5.0f;
            storm->m_RunIndex = k;
            g_RunStorms.AddTail(storm.get());
            storms.push_back(std::move(storm));
        }
        g_RunStormCount = count;
        g_StepCounts.assign(static_cast<std::size_t>(count), 3);
    }
    static void Append(CSafePtrList<float>& list, std::vector<float> values)
    {
        float* series = NewResultSeries(static_cast<int>(values.size()));
        std::copy(values.begin(), values.end(), series);
        list.AddTail(series);
    }

    ChartRecorder recorder;
    std::vector<std::unique_ptr<CStorm>> storms;

private:
    CPlanViewAccess* m_Previous = nullptr;
};

TEST_F(StormGraphTest, EachStormOfTheRunOpensAGraphTitledByItsNameOrNumber)
{
    for (bool named : {false, true}) {
        recorder.charts.clear();
        storms.clear();
        g_RunStorms.RemoveAll();
        MakeRun(3, named);
        Node* node = AddNode(named ? "N2" : "N1", 0, 0);
        for (int k = 0; k < 3; ++k) Append(node->m_LevelSeriesPerStorm, {1.0f, 2.0f + k, 1.5f});
        ShowStormGraphs(nullptr, node, node->GetName() + " HGL ", "HGL (m)", kStormGraphWaterLevel);
        ASSERT_EQ(recorder.charts.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const ResultChart& chart = recorder.charts[static_cast<std::size_t>(k)];
            EXPECT_EQ(chart.windowTitle, named ? "N2 HGL  - S" + std::to_string(k + 1) : "N1 HGL  - Run " + std::to_string(k + 1));
            EXPECT_EQ(chart.x, (std::vector<float>{0.0f, 5.0f, 10.0f}));
            EXPECT_FLOAT_EQ(chart.y1[1], 2.0f + k);
            EXPECT_EQ(chart.colour1, RGB(0, 0, 0));
            EXPECT_EQ(chart.colour2, RGB(128, 128, 128));
        }
    }
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(StormGraphTest, AnElementWithoutTheSeriesSaysTheResultsWereNotSaved)
{
    MakeRun(2);
    Node* node = AddNode("Lonely", 0, 0);
    ShowStormGraphs(nullptr, node, "Lonely HGL ", "HGL (m)", kStormGraphWaterLevel);
    EXPECT_TRUE(recorder.charts.empty());
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{"Sorry, these results for Lonely were not saved."});
}

TEST_F(StormGraphTest, AListShorterThanTheRunStopsAtTheMissingStormWithTheMessage)
{
    // Three storms in the run, but the node kept the levels of two only (and a null entry is as
    // good as none): the graphs of the stored storms open, then the message, and nothing is read
    // past the list.
    MakeRun(3);
    Node* node = AddNode("Short", 0, 0);
    Append(node->m_LevelSeriesPerStorm, {1, 2, 3});
    Append(node->m_LevelSeriesPerStorm, {4, 5, 6});
    ShowStormGraphs(nullptr, node, "Short HGL ", "HGL (m)", kStormGraphWaterLevel);
    EXPECT_EQ(recorder.charts.size(), 2u);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{"Sorry, these results for Short were not saved."});

    recorder.charts.clear();
    services.Messages().Clear();
    Node* gap = AddNode("Gap", 0, 0);
    Append(gap->m_LevelSeriesPerStorm, {1, 2, 3});
    gap->m_LevelSeriesPerStorm.AddTail(nullptr);
    Append(gap->m_LevelSeriesPerStorm, {1, 2, 3});
    ShowStormGraphs(nullptr, gap, "Gap HGL ", "HGL (m)", kStormGraphWaterLevel);
    EXPECT_EQ(recorder.charts.size(), 1u);
    EXPECT_EQ(services.Messages().Count(), 1);

    // A storm without stored steps has nothing to show either.
    recorder.charts.clear();
    services.Messages().Clear();
    g_StepCounts.resize(2);
    Append(node->m_LevelSeriesPerStorm, {7, 8, 9});
    ShowStormGraphs(nullptr, node, "Short HGL ", "HGL (m)", kStormGraphWaterLevel);
    EXPECT_EQ(recorder.charts.size(), 2u);
    EXPECT_EQ(services.Messages().Count(), 1);
}

TEST_F(StormGraphTest, EnsembleStatisticsShowOnlyTheCriticalStorm)
{
    MakeRun(3);
    Node* node = AddNode("N", 0, 0);
    for (int k = 0; k < 3; ++k) Append(node->m_LevelSeriesPerStorm, {1, 2, 3});
    node->m_CriticalStormMajor = storms[1].get();
    node->m_CriticalStormMinor = storms[2].get();
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_RunStormSet = 1;
    ShowStormGraphs(nullptr, node, "N HGL ", "HGL (m)", kStormGraphWaterLevel);
    ASSERT_EQ(recorder.charts.size(), 1u);
    EXPECT_EQ(recorder.charts[0].windowTitle, "N HGL  - S2");
    // With one storm per ensemble chosen, every storm is shown.
    recorder.charts.clear();
    g_StormSelectionMode = 1;
    ShowStormGraphs(nullptr, node, "N HGL ", "HGL (m)", kStormGraphWaterLevel);
    EXPECT_EQ(recorder.charts.size(), 3u);
}

TEST_F(StormGraphTest, PavedAreaFlowIsTheTotalLessThePerviousFlow)
{
    MakeRun(1);
    auto* catchment = new CCatchment();
    catchment->SetName("C1");
    list.AddShape(catchment);
    Append(catchment->m_StormSeries, {0.0f, 0.9f, 0.5f});
    Append(catchment->m_SecondRunoff, {0.0f, 0.25f, 0.5f});
    ShowStormGraphs(nullptr, catchment, "C1 Paved Hydrograph", "Flow rate (cu.m/s)", kStormGraphPavedHydrograph);
    ShowStormGraphs(nullptr, catchment, "C1 Grass Hydrograph", "Flow rate (cu.m/s)", kStormGraphPerviousHydrograph);
    ASSERT_EQ(recorder.charts.size(), 2u);
    EXPECT_EQ(recorder.charts[0].y1, (std::vector<float>{0.0f, 0.65f, 0.0f}));
    EXPECT_EQ(recorder.charts[1].y1, (std::vector<float>{0.0f, 0.25f, 0.5f}));
}

TEST_F(StormGraphTest, BasinInflowAndOutflowAddTheirLinks)
{
    MakeRun(1);
    auto* basin = new CDetentionBasin();
    basin->SetName("B1");
    list.AddShape(basin);
    // Without incoming links or a sub-catchment the inflow is zero throughout.
    ShowStormGraphs(nullptr, basin, "B1 Inflow/Outflow Hydrographs", "Flow (cu.m/s)", kStormGraphInflowOutflow);
    ASSERT_EQ(recorder.charts.size(), 1u);
    EXPECT_EQ(recorder.charts[0].y1, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(recorder.charts[0].y2, (std::vector<float>{0, 0, 0}));

    // A pipe in (0.1, 0.4, 0.2), a sub-catchment (1, 1, 1) of which an incoming route carries 25 %
    // (its routed outflow 0, 0.2, 0.1), a pipe out (0, 0.3, 0.3): inflow 0.1 + 0 + 0.75, 0.4 + 0.2
    // + 0.75, 0.2 + 0.1 + 0.75; outflow the outgoing pipe's.
    recorder.charts.clear();
    Node* up = AddNode("Up", 0, 0);
    Node* down = AddNode("Down", 0, 0);
    TestLink* in = AddLink(kKindPipe, up, basin, "In");
    TestLink* outPipe = AddLink(kKindPipe, basin, down, "Out");
    Append(in->m_StormSeries, {0.1f, 0.4f, 0.2f});
    auto* real = new COverflowRoute();
    real->SetName("R1");
    real->m_DownstreamAreaShare = 25.0f;
    list.AddShape(real);
    Append(real->m_OutflowSeriesPerStorm, {0.0f, 0.2f, 0.1f});
    Append(real->m_StormSeries, {9, 9, 9});
    Append(outPipe->m_StormSeries, {0.0f, 0.3f, 0.3f});
    basin->m_IncomingLinks.RemoveAll();
    basin->m_IncomingLinks.AddTail(in);
    basin->m_IncomingLinks.AddTail(real);
    basin->m_OutgoingLink = outPipe;
    auto* catchment = new CCatchment();
    catchment->SetName("C");
    list.AddShape(catchment);
    Append(catchment->m_StormSeries, {1, 1, 1});
    basin->m_Catchment = catchment;
    ShowStormGraphs(nullptr, basin, "B1 Inflow/Outflow Hydrographs", "Flow (cu.m/s)", kStormGraphInflowOutflow);
    basin->m_Catchment = nullptr;
    basin->m_IncomingLinks.RemoveAll();
    basin->m_OutgoingLink = nullptr;
    ASSERT_EQ(recorder.charts.size(), 1u);
    const std::vector<float> inflow = recorder.charts[0].y1;
    ASSERT_EQ(inflow.size(), 3u);
    EXPECT_NEAR(inflow[0], 0.85f, 1e-6f);
    EXPECT_NEAR(inflow[1], 1.35f, 1e-6f);
    EXPECT_NEAR(inflow[2], 1.05f, 1e-6f);
    EXPECT_EQ(recorder.charts[0].y2, (std::vector<float>{0.0f, 0.3f, 0.3f}));
}

TEST_F(StormGraphTest, InfiltrationNeedsTheBasinsInflowOnly)
{
    // A basin with a storage table but no permeable floor or walls infiltrates nothing; its outlet
    // pipe's flows play no part, so their absence does not stop the graph.
    MakeRun(1);
    auto* basin = new CDetentionBasin();
    basin->SetName("B3");
    basin->m_StorageLevels = {10.0f, 12.0f};
    basin->m_StorageValues = {0.0f, 200.0f};
    list.AddShape(basin);
    Node* down = AddNode("Down", 0, 0);
    basin->m_OutgoingLink = AddLink(kKindPipe, basin, down, "Out");
    Append(basin->m_LevelSeriesPerStorm, {10.0f, 10.5f, 10.2f});
    ShowStormGraphs(nullptr, basin, "B3 Infiltration Hydrograph", "Flow rate (cu.m/s)", kStormGraphInfiltration);
    basin->m_OutgoingLink = nullptr;
    ASSERT_EQ(recorder.charts.size(), 1u);
    EXPECT_EQ(recorder.charts[0].y1, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(StormGraphTest, AHighEarlyDischargeBasinShowsItsMainStorageLevelAsASecondSeries)
{
    // Storage by volume: 0 m³ at 10 m, 200 m³ at 12 m; 100 m³ stands at 11 m by the table.
    MakeRun(1);
    g_BasinStorageByArea = 0;
    auto* basin = new CDetentionBasin();
    basin->SetName("HED");
    basin->m_HighEarlyDischarge = 1;
    basin->m_StorageLevels = {10.0f, 12.0f};
    basin->m_StorageValues = {0.0f, 200.0f};
    list.AddShape(basin);
    Append(basin->m_LevelSeriesPerStorm, {10.2f, 10.8f, 10.5f});
    Append(basin->m_StormSeries, {0.0f, 100.0f, 200.0f});
    ShowStormGraphs(nullptr, basin, "HED Water Level ", "Water Level (m)", kStormGraphWaterLevel);
    ASSERT_EQ(recorder.charts.size(), 1u);
    EXPECT_TRUE(recorder.charts[0].hedBasinGraph);
    // The flag is the basin's graphs' own: a chart that another command opens afterwards (a
    // channel's profile, say) does not take the basin's legends.
    EXPECT_EQ(g_HedBasinGraph, 0);
    const std::vector<float> x = {0, 1}, y = {1, 2};
    basin->OpenResultChart(nullptr, 2, x.data(), y.data(), "Distance(m) from U/S end", "Elevation (m)", "Profile",
                           nullptr, y.data(), RGB(0, 0, 255), 0);
    EXPECT_FALSE(recorder.charts.back().hedBasinGraph);
    recorder.charts.pop_back();
    ASSERT_EQ(recorder.charts[0].y2.size(), 3u);
    EXPECT_NEAR(recorder.charts[0].y2[0], 10.0f, 1e-4f);
    EXPECT_NEAR(recorder.charts[0].y2[1], 11.0f, 1e-4f);
    EXPECT_NEAR(recorder.charts[0].y2[2], 12.0f, 1e-4f);
    // An ordinary basin: one series, and the flag is cleared for it.
    basin->m_HighEarlyDischarge = 0;
    ShowStormGraphs(nullptr, basin, "HED Water Level ", "Water Level (m)", kStormGraphWaterLevel);
    ASSERT_EQ(recorder.charts.size(), 2u);
    EXPECT_TRUE(recorder.charts[1].y2.empty());
    EXPECT_FALSE(recorder.charts[1].hedBasinGraph);
}

TEST_F(StormGraphTest, TheCommandsNameTheirTitlesAndSeries)
{
    Node* node = AddNode("N", 0, 0);
    Node* culvert = AddNode("Cv", 0, 0, kKindCulvert);
    const struct {
        int id;
        const cadshape* element;
        const char* suffix;
        const char* yTitle;
        int kind;
    } cases[] = {
        {kIdViewHydrographs, node, " Hydrograph", "Flow rate (cu.m/s)", kStormGraphHydrograph},
        {kIdViewHglGraphs, node, " HGL ", "HGL (m)", kStormGraphWaterLevel},
        {kIdUpstreamWaterLevelGraphs, culvert, " Upstream Water Level ", "Water Level (m)", kStormGraphWaterLevel},
        {kIdDownstreamWaterLevelGraphs, culvert, " Downstream Water Level", "Water Level (m)", kStormGraphTailwaterLevel},
        {kIdViewTailwaterGraphs, node, " Tailwater Level", "Water Level (m)", kStormGraphTailwaterLevel},
        {kIdViewStorageGraphs, node, " Storage Volume", "Volume (cu.m)", kStormGraphStorageVolume},
        {kIdViewInflowOutflowHydrographs, node, " Inflow/Outflow Hydrographs", "Flow (cu.m/s)", kStormGraphInflowOutflow},
        {kIdViewInfiltrationHydrographs, node, " Infiltration Hydrograph", "Flow rate (cu.m/s)", kStormGraphInfiltration},
        {kIdViewDepthVsTime, node, " Depth vs Time", "Depth (m)", kStormGraphDepthAtEnds},
        {kIdPavedAreaHydrographs, node, " EIA Hydrograph", "Flow rate (cu.m/s)", kStormGraphPavedHydrograph},
        {kIdGrassedAreaHydrographs, node, " Pervious Hydrograph", "Flow rate (cu.m/s)", kStormGraphPerviousHydrograph},
    };
    for (const auto& c : cases) {
        StormGraphCommand command;
        ASSERT_TRUE(FindStormGraphCommand(c.id, *c.element, command)) << c.id;
        EXPECT_EQ(command.suffix, c.suffix) << c.id;
        EXPECT_EQ(command.yTitle, c.yTitle) << c.id;
        EXPECT_EQ(command.kind, c.kind) << c.id;
    }
    StormGraphCommand command;
    EXPECT_FALSE(FindStormGraphCommand(kIdCopyPeakFlows, *node, command));
}

} // namespace
