// The texts of the result tables, the peak-value copies and the notes copy: golden texts after a
// real run of a small generated network, and hand-made results for the layouts of each element kind,
// the ensemble blocks, and the refusal of results that were not kept.

#include "RunCommands.h"
#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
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
#include "view/ResultTables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Walks the global shape list from its head and stops at the first element with the given name.
// The cast then decides: if that element is not a T the result is null, and later elements of the
// same name are not tried. A null list, an empty list and an unknown name also give null, so
// callers assert the pointer before using it.
template <class T>
T* FindElement(const std::string& name)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next)
        if (e->GetName() == name) return dynamic_cast<T*>(e);
    return nullptr;
}

// Wraps the series of the storm at zero-based position k. The position goes straight from
// FindIndex to GetAt, so k must lie within the list.
StoredSeries Entry(const CSafePtrList<float>& list, int k) { return StoredSeries(list.GetAt(list.FindIndex(k))); }

// ---------------------------------------------------------------------------------------------
// After a real run: a generated network of three pits, each taking a triangular inflow (0 to
// 0.03 m³/s at 30 minutes and back to 0 at 60 minutes, 54 m³) and two storms, run with the basic model.

class ResultTablesRunTest : public ::testing::Test {
protected:
    // The order matters: the project is emptied, the network generated, its pits given their
    // inflows, and then the run is made. The driver is gone when SetUp ends; the tests read what
    // the run left in the elements and in the run globals.
    void SetUp() override
    {
        StartFreshProject();
        GenerateDendriticProject(document, 3, 2);
        UseTriangularPitInflows();
        CRunDriver driver(&document);
        driver.OnAnalyseMajorBasic();
        // A failed run prints the last service message as the reason. The count is tested first
        // because the message list may be empty.
        ASSERT_TRUE(driver.m_Summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        ASSERT_EQ(g_RunStormCount, 2);
        // Messages of the run itself are dropped so that a test starts with an empty list.
        services.Messages().Clear();
    }
    void TearDown() override { StartFreshProject(); }

    static std::string StormName(int k) { return g_RunStorms.GetAt(g_RunStorms.FindIndex(k))->m_Name; }

    CScriptedServices services;
    // Built from services, so it must be declared after it. Members are destroyed in reverse
    // order, so the document goes first, while the scripted services are still installed.
    ScopedServices useServices{services.Services()};
    CVessaDoc document;
};

TEST_F(ResultTablesRunTest, PeakFlowTableAndCopyReadTheLinksStoredPeaks)
{
    const auto* pipe = FindElement<CPipe>("P3");
    ASSERT_NE(pipe, nullptr);
    // Two storms plus the worst case, which sits at index 2 after the storms' own peaks.
    ASSERT_EQ(pipe->m_ResultCount, 3);
    const ResultTableSet set = BuildPeakTable(*pipe, false);
    ASSERT_TRUE(set.message.empty()) << set.message;
    ASSERT_EQ(set.tables.size(), 1u);
    // The expected rows are built from the stored peaks, so this part tests the layout, the
    // rounding to three decimals and the source of the figures, not the hydraulics. The table ends
    // with the last storm, while the clipboard copy below adds a worst case line from index 2.
    const std::string rows = Format("%s\t%.3f\r\n", StormName(0).c_str(), pipe->m_PeakFlow[0]) +
                             Format("%s\t%.3f\r\n", StormName(1).c_str(), pipe->m_PeakFlow[1]);
    EXPECT_EQ(TableClipboardText(set.tables[0]), "Peak Flows for P3\r\n\r\n Storm\tPeak Flow\r\n\t( cu.m/s )\r\n" + rows);
    EXPECT_TRUE(set.tables[0].peakTabStops);

    const ClipboardCopy copy = FormatPeakFlows(*pipe);
    EXPECT_EQ(copy.text, "Storm\tP3 Peak Flow\r\n" + rows + Format("Worst case\t%.3f\r\n", pipe->m_PeakFlow[2]));
    // By hand: P3 drains Pit3 alone, whose inflow peaks at 0.03 m³/s; no rain falls.
    EXPECT_EQ(Format("%.3f", pipe->m_PeakFlow[0]), "0.030");
}

TEST_F(ResultTablesRunTest, HydrographTablesHoldEveryStoredStepAndTheVolume)
{
    const auto* pipe = FindElement<CPipe>("P3");
    ASSERT_NE(pipe, nullptr);
    const ResultTableSet set = BuildStormTables(*pipe, StormTableKind::kHydrograph);
    ASSERT_TRUE(set.message.empty()) << set.message;
    ASSERT_EQ(set.tables.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const CStorm* storm = g_RunStorms.GetAt(g_RunStorms.FindIndex(k));
        const StoredSeries stored = Entry(pipe->m_StormSeries, k);
        const float* flow = stored.Values();
        std::string rows;
        double volume = 0.0;
        // Each storm has its own step count, so the number of rows comes from the entry for storm
        // k and not from a shared constant.
        for (int j = 0; j < g_StepCounts[static_cast<std::size_t>(k)]; ++j) {
            rows += Format("\t%4g\t%.3f\r\n", j * storm->m_ComputationStep, flow[j]);
            // The volume is a plain sum of rectangles: a stored flow counts for one full step, and
            // the factor 60 turns the step from minutes into seconds. The header shows this sum to
            // one decimal, so the test must add up in the same way.
            volume += flow[j] * storm->m_ComputationStep * 60.0;
        }
        const ResultTable& table = set.tables[static_cast<std::size_t>(k)];
        EXPECT_EQ(table.title, "P3 Hydrograph - " + storm->m_Name);
        EXPECT_EQ(table.header, Format("Total volume = %.1f cu.m.\r\n", volume) + "\r\n\tTime\tFlowrate\r\n\t min.\tcu.m/s");
        EXPECT_EQ(table.body, rows);
        // By hand: the pit's triangle of 0.03 m³/s over 60 minutes holds 0.5 × 0.03 × 3600 = 54 m³.
        EXPECT_NEAR(volume, 54.0, 0.5);
    }
}

TEST_F(ResultTablesRunTest, WaterLevelTablesAndPeakHglsReadTheNodesLevels)
{
    const auto* pit = FindElement<CPit>("Pit1");
    ASSERT_NE(pit, nullptr);
    const ResultTableSet levels = BuildStormTables(*pit, StormTableKind::kWaterLevel);
    ASSERT_EQ(levels.tables.size(), 2u);
    const StoredSeries stored = Entry(pit->m_LevelSeriesPerStorm, 1);
    const float* level = stored.Values();
    // The second storm is used, so its step must be read from the same list position as its series
    // and its title.
    const float step = g_RunStorms.GetAt(g_RunStorms.FindIndex(1))->m_ComputationStep;
    EXPECT_EQ(levels.tables[1].title, "Pit1 Water Level - " + StormName(1));
    EXPECT_EQ(levels.tables[1].header, "\r\n\r\n\t Time\tWater Level\r\n\t(mins)\tElevation (m)");
    // The prefix limits the comparison to the rows built here, however many steps the storm has.
    EXPECT_EQ(levels.tables[1].body.substr(0, 40),
              (Format("\t%4g\t%.3f\r\n", 0.0, level[0]) + Format("\t%4g\t%.3f\r\n", step, level[1]) +
               Format("\t%4g\t%.3f\r\n", 2 * step, level[2]))
                  .substr(0, 40));

    const std::vector<float>& peaks = pit->m_HighestLevelPerStorm;
    // One peak for either storm and the worst case last. The table shows the first two, the copy
    // shows all three.
    ASSERT_EQ(peaks.size(), 3u);
    const std::string rows =
        Format("%s\t%.3f\r\n", StormName(0).c_str(), peaks[0]) + Format("%s\t%.3f\r\n", StormName(1).c_str(), peaks[1]);
    const ResultTableSet table = BuildPeakTable(*pit, true);
    ASSERT_EQ(table.tables.size(), 1u);
    EXPECT_EQ(TableClipboardText(table.tables[0]), "Peak HGLs for Pit1\r\n\r\n Storm\tPeak HGL\r\n\t( m )\r\n" + rows);
    EXPECT_EQ(FormatPeakHgls(*pit).text, "Storm\tPit1 Peak HGL\r\n" + rows + Format("Worst case\t%.3f\r\n", peaks[2]));
    // The worst case is the higher of the two storms' peaks.
    EXPECT_FLOAT_EQ(peaks[2], std::max(peaks[0], peaks[1]));
}

// The argument chooses the extent: true gives the peak tables alone, false brings in the storm
// tables as well. The text is searched for whole tables or titles, so the order of the elements in
// it is left open.
TEST_F(ResultTablesRunTest, HarnessTablesTextHoldsThePeakTablesOfEveryElement)
{
    const std::string peaks = FormatResultTablesText(true);
    const auto* pipe = FindElement<CPipe>("P3");
    EXPECT_NE(peaks.find(TableClipboardText(BuildPeakTable(*pipe, false).tables[0]) + "\r\n"), std::string::npos);
    EXPECT_NE(peaks.find("Peak HGLs for Pit2\r\n"), std::string::npos);
    EXPECT_NE(peaks.find("Peak Flows for Cat1\r\n"), std::string::npos);
    // This piece of text belongs to the titles of the hydrograph tables, so its absence shows that
    // no such table slipped into the peak text.
    EXPECT_EQ(peaks.find("Hydrograph - "), std::string::npos);
    const std::string all = FormatResultTablesText(false);
    EXPECT_NE(all.find(TableClipboardText(BuildStormTables(*pipe, StormTableKind::kHydrograph).tables[1])), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Hand-made results

class ResultTablesTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
    // The global run list holds plain pointers to storms that the fixture owns. The fixture's
    // members are destroyed after TearDown, so the list has to be emptied here or it would be left
    // pointing at deleted storms.
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_StepCounts.clear();
        StartFreshProject();
    }

    // A run of count individual storms named "S1", "S2", ... with the step in minutes and steps
    // stored values.
    void MakeRun(int count, float step, int steps)
    {
        // Resets the run to individual storms. A test that wants ensembles must therefore set
        // g_EnsembleMode after calling MakeRun, not before.
        g_EnsembleMode = 0;
        storms.clear();
        g_RunStorms.RemoveAll();
        for (int k = 0; k < count; ++k) {
            auto storm = std::make_unique<CStorm>();
            storm->m_Name = Format("S%d", k + 1);
            storm->m_ComputationStep = step;
            // The run index counts from zero while the names count from one: the storm named "S1"
            // has index 0.
            storm->m_RunIndex = k;
            g_RunStorms.AddTail(storm.get());
            storms.push_back(std::move(storm));
        }
        g_RunStormCount = count;
        // One entry per storm, all with the same number of steps: MakeRun(3, 5.0f, 2) gives {2, 2,
        // 2}. The run globals set here stand in for what a real run leaves behind.
        g_StepCounts.assign(static_cast<std::size_t>(count), steps);
        g_ResultsAvailable = 1;
    }

    // Copies the values into a new array for a result list. The array carries no length, so the
    // number of values must match the steps given to MakeRun.
    static float* Series(std::vector<float> values)
    {
        auto* series = new float[values.size()];
        std::copy(values.begin(), values.end(), series);
        return series;
    }

    std::vector<std::unique_ptr<CStorm>> storms;
};

TEST_F(ResultTablesTest, ListsShorterThanTheRunSayTheResultsWereNotSaved)
{
    // Three storms need three series in a list and four peaks, the fourth for the worst case. The
    // pipe below gets two of each, so both the series and the peaks are too short.
    MakeRun(3, 5.0f, 2);
    CPipe pipe;
    pipe.SetName("P9");
    pipe.m_IsLink = 1;
    pipe.m_StormSeries.AddTail(Series({1, 2}));
    pipe.m_StormSeries.AddTail(Series({1, 2}));  // two of the three storms
    pipe.AllocatePeakArrays(2);                   // short of the three storms and the worst case
    const std::string message = "Sorry, these results for P9 were not saved.";
    const ResultTableSet hydrographs = BuildStormTables(pipe, StormTableKind::kHydrograph);
    EXPECT_EQ(hydrographs.message, message);
    // A refusal is the message together with an empty result: no tables here, and no text in the
    // clipboard copy below.
    EXPECT_TRUE(hydrographs.tables.empty());
    EXPECT_EQ(BuildPeakTable(pipe, false).message, message);
    EXPECT_EQ(FormatPeakFlows(pipe).message, message);
    EXPECT_TRUE(FormatPeakFlows(pipe).text.empty());

    Node node;
    node.SetName("N9");
    // The node has one level series and two peaks for three storms, and its tailwater list stays
    // empty. All of its tables and copies must be refused with the same wording as for a link.
    node.m_LevelSeriesPerStorm.AddTail(Series({1, 2}));
    node.m_HighestLevelPerStorm = {1.0f, 2.0f};
    EXPECT_EQ(BuildStormTables(node, StormTableKind::kWaterLevel).message, "Sorry, these results for N9 were not saved.");
    EXPECT_EQ(BuildStormTables(node, StormTableKind::kTailwater).message, "Sorry, these results for N9 were not saved.");
    EXPECT_EQ(FormatPeakHgls(node).message, "Sorry, these results for N9 were not saved.");
    EXPECT_EQ(BuildPeakTable(node, true).message, "Sorry, these results for N9 were not saved.");

    // An entry of a storm that holds no series (a storm whose results were not stored) is refused too.
    pipe.m_StormSeries.AddTail(nullptr);
    // The list now has three entries, as many as the run has storms, so a comparison of counts
    // would accept it. The refusal has to come from looking at the entry itself.
    EXPECT_EQ(BuildStormTables(pipe, StormTableKind::kHydrograph).message, message);
}

TEST_F(ResultTablesTest, ConstantFlowOfOneOverElevenRowsHolds3300CubicMetres)
{
    // Eleven rows five minutes apart span 0 to 50 minutes, yet the last row counts for a full step
    // too. That is why the volume is 3300 m³ and not the 3000 m³ of ten intervals.
    MakeRun(1, 5.0f, 11);
    CPipe pipe;
    pipe.SetName("P1");
    pipe.m_IsLink = 1;
    pipe.m_StormSeries.AddTail(Series(std::vector<float>(11, 1.0f)));
    const ResultTableSet set = BuildStormTables(pipe, StormTableKind::kHydrograph);
    ASSERT_EQ(set.tables.size(), 1u);
    // 11 rows × 5 min × 60 s × 1 m³/s = 3300 m³.
    EXPECT_EQ(set.tables[0].header, "Total volume = 3300.0 cu.m.\r\n\r\n\tTime\tFlowrate\r\n\t min.\tcu.m/s");
    EXPECT_EQ(set.tables[0].title, "P1 Hydrograph - S1");
    // A row has 13 characters: tab, four for the time, tab, five for the flow, and the line end.
    // Two rows make 26, and the next tab, time and tab bring the prefix to 32.
    EXPECT_EQ(set.tables[0].body.substr(0, 32), "\t   0\t1.000\r\n\t   5\t1.000\r\n\t  10\t");
}

TEST_F(ResultTablesTest, SubCatchmentTablesSplitTheFlowByTheModelType)
{
    MakeRun(1, 1.0f, 2);
    struct Case {
        int type;
        const char* header;
        const char* body;
    };
    // Total 0.5 and 0.3 m³/s, pervious 0.2 and 0.1 over two one-minute rows: V = 0.8 × 60 = 48 m³,
    // pervious 0.3 × 60 = 18 m³, the rest 30 m³.
    const Case cases[] = {
        {1, "Total volume = 48.0 cu.m.\r\nGrass volume = 18.0 cu.m\t Paved volume = 30.0 cu.m\r\n"
            "\t Time\tPaved\tGrassed\tTotal\r\n\t mins\tcu.m/s\tcu.m/s\tcu.m/s",
         "\t   0\t0.300\t0.200\t0.500\r\n\t   1\t0.200\t0.100\t0.300\r\n"},
        {2, "Total volume = 48.0 cu.m.\r\nPervious volume = 18.0 cu.m\t EIA volume = 30.0 cu.m\r\n"
            "\t Time\tEIA\tPervious\tTotal\r\n\t mins\tcu.m/s\tcu.m/s\tcu.m/s",
         "\t   0\t0.300\t0.200\t0.500\r\n\t   1\t0.200\t0.100\t0.300\r\n"},
        {9, "Total volume = 48.0 cu.m.\r\nPervious volume = 18.0 cu.m\t EIA volume = 30.0 cu.m\r\n"
            "\t Time\tEIA\tPervious\tTotal\r\n\t mins\tcu.m/s\tcu.m/s\tcu.m/s",
         "\t   0\t0.300\t0.200\t0.500\r\n\t   1\t0.200\t0.100\t0.300\r\n"},
        {3, "Total volume = 48.0 cu.m.\r\n\r\n\tTime\tFlowrate\r\n\t min.\tcu.m/s", "\t   0\t0.500\r\n\t   1\t0.300\r\n"},
    };
    // The same series are used for each model type, so only the type can change the layout. Types
    // 2 and 9 share one layout, type 1 differs in its wording, and type 3 shows the total alone
    // even though a second series is present.
    for (const Case& c : cases) {
        // Declared before the catchment that points to it, so the model is destroyed after the
        // catchment.
        CLossModel model("M", c.type);
        CCatchment catchment;
        catchment.SetName("C1");
        catchment.m_Model = &model;
        catchment.m_StormSeries.AddTail(Series({0.5f, 0.3f}));
        // This series is the pervious or grassed part. The other column is the remainder: 0.5 −
        // 0.2 = 0.3 in the first row and 0.3 − 0.1 = 0.2 in the second.
        catchment.m_SecondRunoff.AddTail(Series({0.2f, 0.1f}));
        const ResultTableSet set = BuildStormTables(catchment, StormTableKind::kHydrograph);
        ASSERT_EQ(set.tables.size(), 1u) << c.type;
        EXPECT_EQ(set.tables[0].header, c.header) << c.type;
        EXPECT_EQ(set.tables[0].body, c.body) << c.type;
    }
}

TEST_F(ResultTablesTest, OverflowRouteTablesShowUpwellFromAPitOrTheOutflow)
{
    MakeRun(1, 1.0f, 2);
    CPit pit;
    Node node;
    // The cast gives both list entries the type Node*, without which the loop's list would not
    // compile. The route data is the same in both passes, so the difference in the tables comes
    // from the upstream node alone.
    for (Node* upstream : {static_cast<Node*>(&pit), &node}) {
        COverflowRoute route;
        route.SetName("OF1");
        route.m_UpstreamNode = upstream;
        route.m_StormSeries.AddTail(Series({0.4f, 0.2f}));
        route.m_PitOverflowSeriesPerStorm.AddTail(Series({0.1f, 0.05f}));
        // Both extra series are filled in either pass. Below a pit the first one is shown as
        // upwell and the rest of the total as grate reject, 0.4 − 0.1 = 0.3; below a plain node
        // this one is shown as the outflow.
        route.m_OutflowSeriesPerStorm.AddTail(Series({0.3f, 0.25f}));
        const ResultTableSet set = BuildStormTables(route, StormTableKind::kHydrograph);
        ASSERT_EQ(set.tables.size(), 1u);
        if (upstream == &pit) {
            // V = 0.6 × 60 = 36 m³, upwell 0.15 × 60 = 9 m³, grate reject 27 m³.
            EXPECT_EQ(set.tables[0].header, "Total volume = 36.0 cu.m.\r\nUpwell Volume = 9.0 cu.m\tGrate Reject Volume = 27.0 cu.m\r\n"
                                            "\tTime\tUpwell\tGrateReject\tTotal\r\n\t min.\tcu.m/s\tcu.m/s\t\tcu.m/s");
            EXPECT_EQ(set.tables[0].body, "\t   0\t0.100\t0.300\t\t0.400\r\n\t   1\t0.050\t0.150\t\t0.200\r\n");
        } else {
            EXPECT_EQ(set.tables[0].header, "Total volume = 36.0 cu.m.\r\n\r\n\tTime\tInFlow\tOutflow\r\n\t min.\tcu.m/s\tcu.m/s");
            EXPECT_EQ(set.tables[0].body, "\t   0\t0.400\t0.300\r\n\t   1\t0.200\t0.250\r\n");
        }
        // The link is taken off before the route goes out of scope, so the route is destroyed
        // without an upstream node.
        route.m_UpstreamNode = nullptr;
    }
}

// A basin whose storage table holds volumes: 0 m³ at 10.0 m, 100 m³ at 11.0 m, 300 m³ at 12.0 m.
void MakeVolumeBasin(CDetentionBasin& basin)
{
    // With this flag at zero the storage values are volumes. It is a global, so it is set here
    // along with the table that depends on it.
    g_BasinStorageByArea = 0;
    basin.SetName("B1");
    basin.m_StorageLevels = {10.0f, 11.0f, 12.0f};
    basin.m_StorageValues = {0.0f, 100.0f, 300.0f};
}

TEST_F(ResultTablesTest, BasinTablesAndCopiesOfAnOrdinaryBasin)
{
    MakeRun(2, 2.0f, 2);
    CDetentionBasin basin;
    MakeVolumeBasin(basin);
    // In a basin this list holds stored volumes in m³, where links and catchments keep flows in
    // it.
    basin.m_StormSeries.AddTail(Series({0.0f, 50.0f}));
    basin.m_StormSeries.AddTail(Series({20.0f, 150.0f}));
    basin.m_LevelSeriesPerStorm.AddTail(Series({10.0f, 10.5f}));
    basin.m_LevelSeriesPerStorm.AddTail(Series({10.2f, 11.25f}));
    basin.m_SeriesCPerStorm.AddTail(Series({9.0f, 9.5f}));
    basin.m_SeriesCPerStorm.AddTail(Series({9.1f, 9.6f}));
    // One peak level per storm, then the worst case.
    basin.m_HighestLevelPerStorm = {10.5f, 11.25f, 11.25f};

    const ResultTableSet storage = BuildStormTables(basin, StormTableKind::kStorage);
    ASSERT_EQ(storage.tables.size(), 2u);
    EXPECT_EQ(storage.tables[1].title, "B1 Volume (cu.m) - S2");
    EXPECT_EQ(storage.tables[1].header, "\r\n\r\n\t Time\tVolume\r\n\t(mins)\t   (cu.m)");
    // The storage table writes its times with three decimals, unlike the padded whole minutes of
    // the tailwater table below.
    EXPECT_EQ(storage.tables[1].body, "\t0.000\t20.000\r\n\t2.000\t150.000\r\n");
    const ResultTableSet tailwater = BuildStormTables(basin, StormTableKind::kTailwater);
    ASSERT_EQ(tailwater.tables.size(), 2u);
    EXPECT_EQ(tailwater.tables[0].title, "B1 Tailwater Level - S1");
    EXPECT_EQ(tailwater.tables[0].header, "\r\n\r\n\t Time\tTailwater Level\r\n\t(mins)\t   (m)");
    EXPECT_EQ(tailwater.tables[0].body, "\t   0\t9.000\r\n\t   2\t9.500\r\n");

    EXPECT_EQ(FormatPeakHgls(basin).text, "Storm\tB1 Peak Water Level in main storage\r\nS1\t10.500\r\nS2\t11.250\r\n"
                                          "Worst case\t11.250\r\n");
    // By hand from the table: 10.5 m is half of the first layer, 50 m³; 11.25 m is 100 + 0.25 × 200 = 150 m³.
    EXPECT_EQ(FormatPeakVolumes(basin).text, "Storm\tB1 Peak Volume (cu.m)\r\nS1\t50.0\r\nS2\t150.0\r\nWorst case\t150.0\r\n");
}

TEST_F(ResultTablesTest, HighEarlyDischargeBasinReadsItsStoredVolumes)
{
    MakeRun(2, 1.0f, 3);
    CDetentionBasin basin;
    MakeVolumeBasin(basin);
    // With this flag the stored levels are those of the HED column. The main storage level has to
    // be worked out from the stored volumes through the storage table.
    basin.m_HighEarlyDischarge = 1;
    // The volume falls from 50 to 40 m³ at the last step while the HED level still rises, so
    // taking the last value instead of the largest would give a wrong peak.
    basin.m_StormSeries.AddTail(Series({0.0f, 50.0f, 40.0f}));
    basin.m_StormSeries.AddTail(Series({10.0f, 200.0f, 100.0f}));
    basin.m_LevelSeriesPerStorm.AddTail(Series({10.1f, 10.6f, 10.7f}));
    basin.m_LevelSeriesPerStorm.AddTail(Series({10.2f, 11.8f, 11.9f}));
    // These peaks differ on purpose from the expected 10.500 and 11.500, so a copy that read them
    // instead of the volumes would fail.
    basin.m_HighestLevelPerStorm = {10.7f, 11.9f, 11.9f};

    const ResultTableSet levels = BuildStormTables(basin, StormTableKind::kWaterLevel);
    ASSERT_EQ(levels.tables.size(), 2u);
    EXPECT_EQ(levels.tables[0].header, "\r\n\r\n\t Time\t   Main\t\t     HED\r\n\t(mins)\tElevation (m)\tElevation (m)");
    // Main storage levels by hand: 0 m³ at 10.0 m, 50 m³ at 10.5 m, 40 m³ at 10.4 m.
    EXPECT_EQ(levels.tables[0].body, "\t   0\t10.000\t\t10.100\r\n\t   1\t10.500\t\t10.600\r\n\t   2\t10.400\t\t10.700\r\n");
    // Largest stored volumes 50 and 200 m³: levels 10.5 m and 11.0 + 100 / 200 = 11.5 m.
    EXPECT_EQ(FormatPeakHgls(basin).text, "Storm\tB1 Peak Water Level in main storage\r\nS1\t10.500\r\nS2\t11.500\r\n"
                                          "Worst case\t11.500\r\n");
    EXPECT_EQ(FormatPeakVolumes(basin).text, "Storm\tB1 Peak Volume (cu.m)\r\nS1\t50.0\r\nS2\t200.0\r\nWorst case\t200.0\r\n");
}

TEST_F(ResultTablesTest, OneStormCopiesHaveNoWorstCaseLine)
{
    MakeRun(1, 1.0f, 1);
    CPipe pipe;
    pipe.SetName("P1");
    pipe.m_IsLink = 1;
    // A single storm is its own worst case, so one peak is enough here. With two or more storms an
    // additional entry is needed.
    pipe.AllocatePeakArrays(1);
    pipe.m_PeakFlow[0] = 0.1234f;
    EXPECT_EQ(FormatPeakFlows(pipe).text, "Storm\tP1 Peak Flow\r\nS1\t0.123\r\n");
    Node node;
    node.SetName("N1");
    node.m_HighestLevelPerStorm = {12.3456f};
    EXPECT_EQ(FormatPeakHgls(node).text, "Storm\tN1 Peak HGL\r\nS1\t12.346\r\n");
}

TEST_F(ResultTablesTest, PeakTableOfTwoEnsemblesComesInBlocksWithTheCriticalStormsMarked)
{
    // Two ensembles of the same AEP, 10 storms each, of 30 and 60 minutes.
    MakeRun(20, 1.0f, 1);
    for (int k = 0; k < 20; ++k) {
        storms[static_cast<std::size_t>(k)]->m_Aep = "1%";
        storms[static_cast<std::size_t>(k)]->m_DurationText = k < 10 ? "30 min" : "1 hour";
    }
    Node node;
    node.SetName("N1");
    // Twenty-one levels for twenty storms: the last one, 10.020, is the worst case and does not
    // appear in the table.
    for (int k = 0; k <= 20; ++k) node.m_HighestLevelPerStorm.push_back(10.0f + 0.001f * static_cast<float>(k));
    node.m_MarkedStorms.AddTail(storms[4].get());
    node.m_MarkedStorms.AddTail(storms[15].get());

    // Splits a table body at its line ends and keeps blank rows as empty strings, so a separator
    // between blocks can be checked by its index. The last row must end with a line end too, since
    // the search for the next one relies on it.
    auto rowsOf = [](const std::string& body) {
        std::vector<std::string> rows;
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t end = body.find("\r\n", at);
            rows.push_back(body.substr(at, end - at));
            at = end + 2;
        }
        return rows;
    };
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    std::vector<std::string> rows = rowsOf(BuildPeakTable(node, true).tables.at(0).body);
    // Twenty storms and one blank row between the two ensembles; no blank row follows the second
    // block. From the second block on, a row's index is therefore one higher than the storm's
    // zero-based index.
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0], "S1\t10.000");
    EXPECT_EQ(rows[4], "S5\t10.004\tCritical Storm for this AEP and Burst Duration");
    EXPECT_EQ(rows[10], "");
    EXPECT_EQ(rows[11], "S11\t10.010");
    EXPECT_EQ(rows[16], "S16\t10.015\tCritical Storm for this AEP and Burst Duration");

    // Without ensemble statistics no row carries the remark.
    g_StormSelectionMode = 2;
    rows = rowsOf(BuildPeakTable(node, true).tables.at(0).body);
    EXPECT_EQ(rows[4], "S5\t10.004");
    // S16 is still at index 16, so the blank row between the ensembles stays even when the remark
    // is gone.
    EXPECT_EQ(rows[16], "S16\t10.015");
}

TEST_F(ResultTablesTest, EnsembleStatisticsShowTheCriticalStormsTablesOnly)
{
    MakeRun(3, 1.0f, 1);
    Node node;
    node.SetName("N1");
    // Levels and tailwater are stored for all three storms, so a missing table below results from
    // the selection and not from missing data.
    for (int k = 0; k < 3; ++k) {
        node.m_LevelSeriesPerStorm.AddTail(Series({1.0f}));
        node.m_SeriesCPerStorm.AddTail(Series({1.0f}));
    }
    node.m_MarkedStorms.AddTail(storms[0].get());
    node.m_MarkedStorms.AddTail(storms[2].get());
    // S3 is the major critical storm, while the marked list holds S1 and S3. The two sources give
    // different titles, which shows which one was used.
    node.m_CriticalStormMajor = storms[2].get();
    auto titles = [&](StormTableKind kind) {
        std::vector<std::string> names;
        // The last two characters of a title are the storm's name, which works because the names
        // here are "S1" to "S3". The tables are built anew at each call, so the globals set just
        // before it take effect.
        for (const ResultTable& table : BuildStormTables(node, kind).tables) names.push_back(table.title.substr(table.title.size() - 2));
        return names;
    };
    using V = std::vector<std::string>;
    // Individual storms: every storm.
    g_EnsembleMode = 0;
    EXPECT_EQ(titles(StormTableKind::kWaterLevel), (V{"S1", "S2", "S3"}));
    // Ensemble statistics of a major run: the major critical storm only.
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    g_RunStormSet = 1;
    EXPECT_EQ(titles(StormTableKind::kWaterLevel), (V{"S3"}));
    EXPECT_EQ(titles(StormTableKind::kTailwater), (V{"S3"}));
    // Storm set neither major nor minor: the critical storms of the list.
    g_RunStormSet = 0;
    EXPECT_EQ(titles(StormTableKind::kWaterLevel), (V{"S1", "S3"}));
    // One storm per ensemble: water levels of every storm, tailwater of the critical storms.
    g_StormSelectionMode = 1;
    g_RunStormSet = 1;
    EXPECT_EQ(titles(StormTableKind::kWaterLevel), (V{"S1", "S2", "S3"}));
    EXPECT_EQ(titles(StormTableKind::kTailwater), (V{"S1", "S3"}));
}

TEST_F(ResultTablesTest, UnnamedStormsAreNumberedInTheTitles)
{
    MakeRun(2, 1.0f, 1);
    // The name is cleared after MakeRun has set it. The number in the replacement title is the
    // storm's place in the run counted from one, so index 1 becomes "Run 2".
    storms[1]->m_Name.clear();
    Node node;
    node.SetName("N1");
    node.m_LevelSeriesPerStorm.AddTail(Series({1.0f}));
    node.m_LevelSeriesPerStorm.AddTail(Series({1.0f}));
    const ResultTableSet set = BuildStormTables(node, StormTableKind::kWaterLevel);
    ASSERT_EQ(set.tables.size(), 2u);
    EXPECT_EQ(set.tables[0].title, "N1 Water Level - S1");
    EXPECT_EQ(set.tables[1].title, "N1 Water Level - Run 2");
}

// ---------------------------------------------------------------------------------------------
// Notes

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // The notes tests use the fixture's own shape list, set after the fresh start so that the
        // reset cannot replace it.
        g_ShapeList = &shapes;
    }
    void TearDown() override
    {
        // The elements were made with new in Add and are deleted through the list. The global
        // pointer is then cleared before the fresh start, which must not work on a list that
        // belongs to the fixture.
        shapes.DeleteAll(nullptr);
        g_ShapeList = nullptr;
        StartFreshProject();
    }
    template <class T>
    T* Add(const std::string& name, const std::string& comment, int kind)
    {
        auto* e = new T();
        e->SetName(name);
        e->m_Comments = comment;
        // The kind is passed separately from the C++ type, so a test can build a CPipe that counts
        // as a multiple channel. The returned pointer lets the caller set further flags, such as
        // m_IsNode.
        e->m_Kind = kind;
        shapes.AddShape(e);
        return e;
    }
    shapelist shapes;
};

// The four group headings appear even when a group has no rows. A row for an element would come
// directly after its group's Name and Comment line.
constexpr const char* kHeadings = "Version 1.0\r\n\r\nNODE COMMENTS\r\nName\tComment\r\n"
                                  "\r\n\r\nPIPE / CHANNEL COMMENTS\r\nName\tComment\r\n"
                                  "\r\n\r\nCATCHMENT COMMENTS\r\nName\tComment\r\n"
                                  "\r\n\r\nOVERFLOW ROUTE COMMENTS\r\nName\tComment\r\n";

TEST_F(NotesTest, AProjectWithoutCommentsGivesTheHeadingsOnly)
{
    // Elements with an empty comment get no row at all, not even one with the name alone.
    Add<Node>("N1", "", kKindNode)->m_IsNode = 1;
    Add<CPipe>("P1", "", kKindPipe);
    EXPECT_EQ(FormatNotesForSpreadsheet(shapes), kHeadings);
}

TEST_F(NotesTest, CommentsAreGroupedByKindAndFurtherLinesStartInTheSecondColumn)
{
    // A line break inside a comment gets a tab after it, so the next line lands in the comment
    // column. It stays a bare newline, while a row ends with a carriage return and newline.
    Add<Node>("N1", "first\nsecond\nthird", kKindNode)->m_IsNode = 1;
    Add<CPipe>("P1", "pipe note", kKindPipe);
    Add<CCatchment>("C1", "catchment note", kKindCatchment);
    Add<COverflowRoute>("OF1", "route note", kKindOverflowRoute);
    Add<CPit>("Pit1", "pit note", kKindPit)->m_IsNode = 1;
    // Other kinds are not listed.
    Add<CPipe>("M1", "multiple channel note", kKindMultiChannel);
    // The same class as OF1 but another kind, so the grouping must go by the kind and not by the
    // class.
    Add<COverflowRoute>("W1", "weir note", kKindWeir);
    // Newest element first.
    EXPECT_EQ(FormatNotesForSpreadsheet(shapes),
              "Version 1.0\r\n\r\nNODE COMMENTS\r\nName\tComment\r\nPit1\tpit note\r\nN1\tfirst\n\tsecond\n\tthird\r\n"
              "\r\n\r\nPIPE / CHANNEL COMMENTS\r\nName\tComment\r\nP1\tpipe note\r\n"
              "\r\n\r\nCATCHMENT COMMENTS\r\nName\tComment\r\nC1\tcatchment note\r\n"
              "\r\n\r\nOVERFLOW ROUTE COMMENTS\r\nName\tComment\r\nOF1\troute note\r\n");
}

TEST_F(NotesTest, ACommentIsCutAfterItsNinetySeventhLineBreak)
{
    std::string comment;
    for (int i = 1; i <= 100; ++i) comment += Format("L%d\n", i);
    Node node;
    node.SetName("N1");
    node.m_Comments = comment;
    std::string row;
    FormatNoteRow(node, row);
    std::string expected = "N1\t";
    // The first 96 line breaks are followed by the tab that starts the next line. The 97th is kept
    // without a tab and ends the comment, so L98 to L100 are dropped and the row's own line end
    // follows directly.
    for (int i = 1; i <= 96; ++i) expected += Format("L%d\n\t", i);
    expected += "L97\n\r\n";
    EXPECT_EQ(row, expected);
}

} // namespace
