/*
 * Tests how nodes and the catchment symbols attached to them are stored, copied, linked and drawn.
 * Node records are checked by building the expected bytes by hand, field by field for a given file
 * version, and comparing them with what serialization writes or feeding them to a fresh node.
 * Serialization depends on program-wide globals for the file version, storms, run results and loss
 * model, so the main fixture saves them, installs its own values and puts the old ones back. A
 * derived fixture adds a node with run results. Working-copy tests follow the order of a run:
 * create copies, link them, fill in results, then merge them into the master in storm order. The
 * last tests use no fixture and set up the few globals they need themselves.
 */
#include "model/Node.h"

#include "RecordBytes.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/Globals.h"
#include "model/PlanViewAccess.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies out the pointed-to numbers, so that two lists can be compared by content instead of by
// address.
std::vector<float> Values(const CSafePtrList<float>& list)
{
    std::vector<float> values;
    for (const float* value : list) values.push_back(*value);
    return values;
}

// The old entries are deleted first, and each new value gets its own heap allocation, because the
// list holds pointers that DeleteAllAndClear later frees.
void SetLevels(CSafePtrList<float>& list, std::initializer_list<float> values)
{
    list.DeleteAllAndClear();
    for (float value : values) list.AddTail(new float(value));
}

// Isolates each test from the program's globals. Whatever a test changes among the saved ones,
// TearDown puts back, so the tests themselves may assign those globals freely.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values have to be saved before the assignments further down, or TearDown would
        // restore the test's own settings.
        m_FileVersion = g_FileVersion;
        m_ResultsAvailable = g_ResultsAvailable;
        m_RunStormCount = g_RunStormCount;
        std::copy(std::begin(g_StepCounts), std::end(g_StepCounts), std::begin(m_StepCounts));
        m_DefaultModel = g_DefaultHydrologicalModel;
        m_EnsembleList = g_EnsembleStormList;
        m_NameCounter = g_NodeNameCounter;
        g_FileVersion = "2020.05";
        // With no results available, Write produces the plain node record. Tests of the results
        // block switch this on themselves.
        g_ResultsAvailable = 0;
        g_DefaultHydrologicalModel = &m_Model;
        g_EnsembleStormList = &m_Ensembles;
        // Swapping leaves the program's storms parked in m_Storms and gives the test an empty
        // g_StormList, without copying or deleting a storm.
        std::swap(m_Storms, g_StormList);
    }
    void TearDown() override
    {
        // The swap back must come before the delete. After it m_Storms holds the storms the test
        // added, while the program's own storms are in g_StormList again and stay alive.
        std::swap(m_Storms, g_StormList);
        m_Storms.DeleteAllAndClear();
        m_Ensembles.DeleteAllAndClear();
        g_FileVersion = m_FileVersion;
        g_ResultsAvailable = m_ResultsAvailable;
        g_RunStormCount = m_RunStormCount;
        std::copy(std::begin(m_StepCounts), std::end(m_StepCounts), std::begin(g_StepCounts));
        g_DefaultHydrologicalModel = m_DefaultModel;
        g_EnsembleStormList = m_EnsembleList;
        g_NodeNameCounter = m_NameCounter;
    }

    // The list takes over the new storms. TearDown frees them, whether they went into g_StormList
    // or m_Ensembles.
    static void AddStorms(CSafePtrList<CStorm>& list, int count)
    {
        for (int i = 0; i < count; ++i) list.AddTail(new CStorm(30.0f, 5.0f));
    }

    // The bytes depend on the globals at the time of the call: the storm lists limit the outlet
    // levels, and g_ResultsAvailable together with the default model decides whether a results
    // block follows.
    static std::vector<std::uint8_t> Write(Node& node)
    {
        CArchive ar(CArchive::store);
        node.Serialize(ar);
        return ar.GetBytes();
    }

    // Sets g_FileVersion and leaves it set, so a later Write in the same test uses that version
    // too. The optional remaining count lets a test prove that the node consumed its record to the
    // last byte. An exception from a damaged record passes through to the caller.
    static std::unique_ptr<Node> Read(const std::string& version, const std::vector<std::uint8_t>& bytes,
                                      std::size_t* remaining = nullptr)
    {
        g_FileVersion = version;
        CArchive ar(bytes, "network.pvx");
        auto node = std::make_unique<Node>();
        node->Serialize(ar);
        if (remaining) *remaining = ar.GetRemaining();
        return node;
    }

    // The element part of a plain node named "J1" at (10, 20), as a file of that version holds it.
    static RecordBytes ElementPart(const std::string& version)
    {
        // Versions are compared as numbers, which puts every 1.x version below the ones that start
        // with a year.
        const double v = VersionNumber(version);
        RecordBytes bytes;
        if (v > 2001.132) bytes.Int(31);
        // Apart from the name, id and position, these are the values a newly constructed node
        // holds. That is why a test can set just those on a node and compare the written bytes
        // with this part.
        bytes.Text("J1").Int(kKindNode).Text("").Int(1).Int(4).Int(4);
        // Coordinates were stored as integers before 2001.11 and as doubles from then on, so the
        // part changes in length as well as content.
        if (v < 2001.11)
            bytes.Int(10).Int(20);
        else
            bytes.Double(10).Double(20);
        bytes.Int(0).Int(1).Int(0);
        if (v > 1.12) bytes.Int(0);
        if (v > 1.16) bytes.Int(0).Int(2);
        if (v > 2016.04) bytes.Text("").Text("");
        if (v > 2016.09) bytes.Int(0);
        return bytes;
    }

    // Used where the hydrograph itself is not under test: its bytes come from its own Serialize,
    // in the layout of the current g_FileVersion.
    static std::vector<std::uint8_t> StormRecord(const CStorm& storm)
    {
        CArchive ar(CArchive::store);
        // Serialize handles both directions and so is not const; with a storing archive it is used
        // here just to write.
        const_cast<CStorm&>(storm).Serialize(ar);
        return ar.GetBytes();
    }

    // A hydrograph named "xyz" of 30 minutes in 5-minute steps with 1.5 in its third value, as a file
    // of that version holds it.
    static RecordBytes HydrographRecord(const std::string& version)
    {
        // Each condition below adds fields at the position they have in the record, so the order
        // of the statements is the file layout. A field placed in the wrong order would shift
        // everything read after it.
        const double v = VersionNumber(version);
        RecordBytes bytes;
        if (v >= 2017.01) bytes.Float(0.0f);
        if (v >= 1.15) bytes.Float(-99.0f);
        bytes.Float(30.0f).Float(5.0f).Text("xyz").Text("");
        if (v > 2004.25) bytes.Text("");
        // The count is 30 / 5 + 1 = 7, since the pattern has a value at both time 0 and the end.
        // The 1.5 stands at index 2, which is minute 10.
        bytes.Int(7).Float(0).Float(0).Float(1.5f).Float(0).Float(0).Float(0).Float(0);
        if (v > 2001.06) bytes.Int(-1).Float(-1.0f);
        if (v > 2004.02) {
            bytes.Float(-1.0f).Float(-1.0f).Int(1);
            for (int i = 0; i < 10; ++i) bytes.Text("");
        }
        if (v > 2008.06) bytes.Text("").Text("");
        if (v > 2016.04) bytes.Text("").Text("").Int(30);
        if (v > 2016.05) bytes.Int(0);
        if (v > 2016.11) bytes.Int(0);
        return bytes;
    }

    // Serves as the default loss model while a test runs, because a node writes no results block
    // when there is no model.
    CLossModel m_Model{"ILCL", 2};
    CSafePtrList<CStorm> m_Storms; // the program's storms while the test runs with its own
    CSafePtrList<CStorm> m_Ensembles;

private:
    std::string m_FileVersion;
    int m_ResultsAvailable = 0;
    int m_RunStormCount = 0;
    int m_StepCounts[kMaxRunStorms] = {};
    CLossModel* m_DefaultModel = nullptr;
    CSafePtrList<CStorm>* m_EnsembleList = nullptr;
    int m_NameCounter = 1;
};

// Covers both constructors. Each takes its name from g_NodeNameCounter and advances it, so the
// second node here is N8.
TEST_F(NodeTest, ANewNodeTakesTheNextNodeNameAndTheNodeDefaults)
{
    g_NodeNameCounter = 7;
    Node node;
    EXPECT_EQ(node.m_Name, "N7");
    EXPECT_EQ(g_NodeNameCounter, 8);
    EXPECT_EQ(node.m_Kind, kKindNode);
    EXPECT_EQ(node.m_IsNode, 1);
    EXPECT_EQ(node.m_IsLink, 0);
    EXPECT_EQ(node.m_DataComplete, 1);
    EXPECT_EQ(node.m_LabelOffsetX, 4);
    EXPECT_EQ(node.m_LabelOffsetY, 4);
    EXPECT_EQ(node.m_ReservedE, -1);
    EXPECT_EQ(node.m_StructureLevel, -9999.0f);
    EXPECT_EQ(node.m_InflowHydrograph.m_Amc, -99.0f);
    EXPECT_EQ(node.m_InflowHydrograph.m_Duration, 30.0f);
    // The default duration of 30 minutes gives seven values, the same count that HydrographRecord
    // writes for 5-minute steps.
    EXPECT_EQ(node.m_InflowHydrograph.m_Pattern.size(), 7u);

    CRecordingDC dc;
    Node drawn(&dc, CPoint(50, 60));
    EXPECT_EQ(drawn.m_Name, "N8");
    EXPECT_EQ(drawn.m_X, 50.0);
    EXPECT_EQ(drawn.m_Y, 60.0);
    // The label goes to the left of the symbol: 12 units plus half the width of the placeholder
    // text, which is measured on the given device context.
    EXPECT_EQ(drawn.m_LabelOffsetX, -12 - dc.GetTextExtent("?????").cx / 2);
    EXPECT_EQ(drawn.m_LabelOffsetY, 4);
    // Without a device context there is nothing to measure, and the horizontal offset stays at the
    // default of 4.
    EXPECT_EQ(Node(nullptr, CPoint(0, 0)).m_LabelOffsetX, 4);
}

TEST_F(NodeTest, WritesTheNodeRecordWithOnlyAsManyOutletLevelsAsThereAreStorms)
{
    AddStorms(g_StormList, 2);
    AddStorms(m_Ensembles, 1);
    Node node;
    node.SetName("J1");
    node.m_Id = 31;
    node.m_X = 10;
    node.m_Y = 20;
    node.m_ReservedC = 5;
    node.m_ReservedD = 6;
    node.m_ReservedB = 1;
    // Three outlet levels against two storms, and below two ensemble levels against one ensemble
    // storm. The surplus entry of each list must not reach the file.
    SetLevels(node.m_OutletLevels, {12.5f, -999.0f, 3.0f});
    SetLevels(node.m_EnsembleOutletLevels, {1.0f, 2.0f});
    node.m_SurfaceLevelText = "14.2";
    node.m_BaseFlow = 0.25f;
    node.m_InflowHydrograph.m_Pattern[1] = 0.5f;

    RecordBytes expected = ElementPart("2020.05");
    // The counts written are 2 and 1, the numbers of storms and not the lengths of the level
    // lists. The -999 inside the range is written like any other level.
    expected.Text("J1").Int(5).Int(6).Int(2).Float(12.5f).Float(-999.0f).Int(1).Float(1.0f).Text("14.2").Float(0.25f);
    expected.Append(StormRecord(node.m_InflowHydrograph)).Int(-1).Int(1);
    EXPECT_EQ(Write(node), expected.Get());
}

// One row per version threshold of the node's own fields.
struct NodeVersionCase {
    const char* version;
    bool outletLevels;
    bool ensembleLevels;
    bool surfaceText;
    bool flowAndHydrograph;
    bool reservedE;
    bool reservedB;
};

// Combines the fixture's saved globals with a table of versions, so each row runs as a test of its
// own with fresh globals.
class NodeRecordVersions : public NodeTest, public ::testing::WithParamInterface<NodeVersionCase> {};

TEST_P(NodeRecordVersions, ReadsOnlyTheFieldsOfItsVersion)
{
    const NodeVersionCase& c = GetParam();
    RecordBytes bytes = ElementPart(c.version);
    // The element part already holds the name J1. The node's own part stores a name again, and the
    // later one must win, which the different text makes visible.
    bytes.Text("Outlet").Int(8).Int(9);
    if (c.outletLevels) bytes.Int(2).Float(12.5f).Float(-999.0f);
    if (c.ensembleLevels) bytes.Int(1).Float(7.0f);
    if (c.surfaceText) bytes.Text("21.5");
    if (c.flowAndHydrograph) bytes.Float(0.75f).Append(HydrographRecord(c.version).Get());
    if (c.reservedE) bytes.Int(3);
    if (c.reservedB) bytes.Int(0);

    // Starts at a value other than 0, so the check below can pass only if Read really filled it
    // in. Zero bytes left shows that no field of this version was skipped.
    std::size_t remaining = 99;
    auto node = Read(c.version, bytes.Get(), &remaining);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(node->m_Name, "Outlet");
    EXPECT_EQ(node->m_ReservedC, 8);
    EXPECT_EQ(node->m_ReservedD, 9);
    // A field that the version lacks must keep its constructor value: empty lists and text here,
    // and below a zero flow, -1 for m_ReservedE and 1 for m_ReservedB.
    EXPECT_EQ(Values(node->m_OutletLevels), c.outletLevels ? (std::vector<float>{12.5f, -999.0f}) : std::vector<float>{});
    EXPECT_EQ(Values(node->m_EnsembleOutletLevels), c.ensembleLevels ? std::vector<float>{7.0f} : std::vector<float>{});
    EXPECT_EQ(node->m_SurfaceLevelText, c.surfaceText ? "21.5" : "");
    EXPECT_EQ(node->m_BaseFlow, c.flowAndHydrograph ? 0.75f : 0.0f);
    EXPECT_EQ(node->m_InflowHydrograph.m_Pattern[2], c.flowAndHydrograph ? 1.5f : 0.0f);
    EXPECT_EQ(node->m_ReservedE, c.reservedE ? 3 : -1);
    EXPECT_EQ(node->m_ReservedB, c.reservedB ? 0 : 1);
}

// The rows mostly come in pairs around a threshold: the last version without a field and the first
// with it. For example, 1.08 has no outlet levels and 1.09 has them, and 2017.02 has no ensemble
// levels while 2017.03 does.
INSTANTIATE_TEST_SUITE_P(Thresholds, NodeRecordVersions,
                         ::testing::Values(NodeVersionCase{"1.05", false, false, false, false, false, false},
                                           NodeVersionCase{"1.08", false, false, false, false, false, false},
                                           NodeVersionCase{"1.09", true, false, false, false, false, false},
                                           NodeVersionCase{"1.21", true, false, false, false, false, false},
                                           NodeVersionCase{"1.22", true, false, true, false, false, false},
                                           NodeVersionCase{"1.24", true, false, true, false, false, false},
                                           NodeVersionCase{"1.25", true, false, true, true, false, false},
                                           NodeVersionCase{"2000.12", true, false, true, true, false, false},
                                           NodeVersionCase{"2000.13", true, false, true, true, true, false},
                                           NodeVersionCase{"2003.21", true, false, true, true, true, false},
                                           NodeVersionCase{"2003.22", true, false, true, true, true, true},
                                           NodeVersionCase{"2017.02", true, false, true, true, true, true},
                                           NodeVersionCase{"2017.03", true, true, true, true, true, true}));

// A node with the results of two run storms of 3 and 2 stored steps; storm 1 has no level series.
class NodeResultsTest : public NodeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it saves the globals and turns results off; the values
        // set below would otherwise be lost or saved as the originals.
        NodeTest::SetUp();
        g_ResultsAvailable = 1;
        g_RunStormCount = 2;
        g_StepCounts[0] = 3;
        g_StepCounts[1] = 2;
        // Three entries for two run storms: the arrays have one place more than there are storms,
        // and the last place is not among the per-storm values in the file.
        m_Node.m_HighestLevelPerStorm = {1.5f, 2.5f, 2.5f};
        m_Node.m_SecondValuePerStorm = {0.1f, 0.2f, 0.2f};
        m_Node.m_HighestLevel = 2.5f;
        m_Node.m_LargestFlow = 0.9f;
        // Each series is an array of one value per stored step, here 3 for storm 0, matching
        // g_StepCounts[0].
        m_Node.m_LevelSeriesPerStorm.AddTail(new float[3]{1.0f, 1.25f, 1.5f});
        m_Node.m_SeriesCPerStorm.AddTail(new float[3]{1.0f, 1.2f, 1.4f});
        // The null entry keeps the list position of storm 1, so that index and storm number still
        // agree. In the file it becomes a flag of 0 with no values after it.
        m_Node.m_LevelSeriesPerStorm.AddTail(nullptr);
        m_Node.m_SeriesCPerStorm.AddTail(nullptr);
    }

    // Builds the results block for m_Node. It starts with a pair of maxima per storm, then the two
    // overall maxima, then the series of each storm. The two parameters leave out what older
    // versions lack.
    RecordBytes Expected(bool maxima, bool flags) const
    {
        RecordBytes bytes;
        if (maxima) bytes.Float(1.5f).Float(0.1f).Float(2.5f).Float(0.2f);
        bytes.Float(2.5f).Float(0.9f);
        if (flags) bytes.Int(1);
        // The two series are interleaved step by step: level 1.0 with 1.0, then 1.25 with 1.2,
        // then 1.5 with 1.4.
        bytes.Float(1.0f).Float(1.0f).Float(1.25f).Float(1.2f).Float(1.5f).Float(1.4f);
        if (flags) bytes.Int(0);
        return bytes;
    }

    Node m_Node;
};

TEST_F(NodeResultsTest, ResultsBlockFollowsTheRecordAndRoundTrips)
{
    // Writing the same node with and without results isolates the block: it is whatever the longer
    // output has beyond the length of the shorter one.
    const std::vector<std::uint8_t> withResults = Write(m_Node);
    g_ResultsAvailable = 0;
    const std::vector<std::uint8_t> without = Write(m_Node);
    g_ResultsAvailable = 1;
    // A fatal check, because the iterator range below would be invalid if the output with results
    // were not the longer one.
    ASSERT_GT(withResults.size(), without.size());
    const std::vector<std::uint8_t> block(withResults.begin() + static_cast<std::ptrdiff_t>(without.size()),
                                          withResults.end());
    EXPECT_EQ(block, Expected(true, true).Get());

    std::size_t remaining = 99;
    auto read = Read("2020.05", withResults, &remaining);
    EXPECT_EQ(remaining, 0u);
    // The array comes back with run storms + 1 = 3 entries. The last has no stored value and is
    // filled with -9999.
    EXPECT_EQ(read->m_HighestLevelPerStorm, (std::vector<float>{1.5f, 2.5f, -9999.0f}));
    EXPECT_EQ(read->m_SecondValuePerStorm, (std::vector<float>{0.1f, 0.2f, -9999.0f}));
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetCount(), 2);
    // The flag of 0 must come back as a null entry and not as a missing one, or the list would no
    // longer have one entry per storm.
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetTail(), nullptr);
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetHead()[2], 1.5f);
    EXPECT_EQ(read->m_SeriesCPerStorm.GetHead()[1], 1.2f);
    // This series is not in the file, yet reading gives the list an entry for each of the two
    // storms, in step with the other series lists.
    EXPECT_EQ(read->m_StormSeries.GetCount(), 2);
    // Gives the extra last entries the values they have in m_Node, so both nodes hold the same
    // maxima before the second write is compared with the first.
    read->m_HighestLevelPerStorm[2] = 2.5f;
    read->m_SecondValuePerStorm[2] = 0.2f;
    EXPECT_EQ(Write(*read), withResults);
}

TEST_F(NodeResultsTest, NoResultsBlockWithTheRationalMethodOrWithoutAModel)
{
    g_ResultsAvailable = 0;
    const std::vector<std::uint8_t> without = Write(m_Node);
    g_ResultsAvailable = 1;
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    // Results are available in both checks, so the missing block is due to the model alone: first
    // the rational method, then no model at all.
    EXPECT_EQ(Write(m_Node), without);
    g_DefaultHydrologicalModel = nullptr;
    EXPECT_EQ(Write(m_Node), without);
}

TEST_F(NodeResultsTest, OlderFilesHoldFewerResults)
{
    struct Case {
        const char* version;
        bool block;
        bool maxima;
        bool flags;
    };
    // Three thresholds: the block itself starts with 2005.15, the per-storm maxima with 2016.05
    // and the presence flags with 2016.06.
    const Case cases[] = {{"2005.14", false, false, false},
                          {"2005.15", true, false, false},
                          {"2016.04", true, false, false},
                          {"2016.05", true, true, false},
                          {"2016.06", true, true, true}};
    for (const Case& c : cases) {
        g_FileVersion = c.version;
        RecordBytes bytes = ElementPart(c.version);
        bytes.Text("J1").Int(0).Int(0).Int(0).Text("").Float(0.0f); // no ensemble levels before 2017.03
        bytes.Append(HydrographRecord(c.version).Get()).Int(-1).Int(0);
        if (c.block) {
            // Storm 1's values are present in files without flags.
            bytes.Append(Expected(c.maxima, c.flags).Get());
            // Storm 1 has 2 steps of 2 values each, so four numbers follow. Without flags the
            // reader cannot tell that a storm has no series and must take them.
            if (!c.flags) bytes.Float(3.0f).Float(3.5f).Float(4.0f).Float(4.5f);
        }
        std::size_t remaining = 99;
        auto node = Read(c.version, bytes.Get(), &remaining);
        EXPECT_EQ(remaining, 0u) << c.version;
        // With maxima the array has 2 run storms + 1 = 3 entries. Files without them leave it
        // empty.
        EXPECT_EQ(node->m_HighestLevelPerStorm.size(), c.maxima ? 3u : 0u) << c.version;
        EXPECT_EQ(node->m_LevelSeriesPerStorm.GetCount(), c.block ? 2 : 0) << c.version;
        if (c.block && !c.flags) {
            // From the interleaved values 3.0, 3.5, 4.0, 4.5 the level series takes the first of
            // each pair, 3.0 and 4.0, so step 1 is 4.0.
            EXPECT_EQ(node->m_LevelSeriesPerStorm.GetTail()[1], 4.0f) << c.version;
        }
    }
}

// A count from a damaged file must end in a CArchiveException the caller can catch, before it is
// used to size an array or to index one.
TEST_F(NodeTest, DamagedCountsAreReadErrors)
{
    struct Case {
        const char* what;
        int outletCount;
        int runStorms;
        int steps;
    };
    // Each row spoils one count and leaves the rest harmless. The first two fail in the node
    // record itself, the others in the results block; the last exceeds the number of entries in
    // g_StepCounts.
    const Case cases[] = {{"negative outlet-level count", -1, 0, 0},
                          {"outlet-level count past the end", 1000000, 0, 0},
                          {"negative step count", 0, 1, -5},
                          {"step count past the end", 0, 1, 1000000},
                          {"run storm count out of range", 0, kMaxRunStorms + 1, 0}};
    for (const Case& c : cases) {
        // Results are switched on just for the rows about run storms, so that the outlet-level
        // rows cannot fail for another reason.
        g_ResultsAvailable = c.runStorms != 0 ? 1 : 0;
        g_RunStormCount = c.runStorms;
        g_StepCounts[0] = c.steps;
        g_FileVersion = "2020.05";
        RecordBytes bytes = ElementPart("2020.05");
        bytes.Text("J1").Int(0).Int(0).Int(c.outletCount).Int(0).Text("").Float(0.0f);
        bytes.Append(StormRecord(CStorm(30.0f, 5.0f))).Int(-1).Int(0);
        // Results for one storm with a single step: two maxima, two overall values, a flag of 1
        // and one pair of series values. A step count of 1000000 therefore runs past the end of
        // the data.
        bytes.Float(1.0f).Float(1.0f).Float(2.0f).Float(0.0f).Int(1).Float(5.0f).Float(5.0f);
        EXPECT_THROW(Read("2020.05", bytes.Get()), CArchiveException) << c.what;
    }
}

TEST_F(NodeTest, CopiesTakeTheNodeDataAndTheirOwnOutletLevels)
{
    Node master;
    master.SetName("Outlet");
    master.m_SurfaceLevelText = "10.5";
    master.m_BaseFlow = 0.3f;
    master.m_StructureLevel = 8.0f;
    master.m_HighestLevel = 9.0f;
    master.m_OutletLevel = 7.0f;
    master.m_InflowHydrograph.m_Pattern[3] = 2.0f;
    SetLevels(master.m_OutletLevels, {1.0f, 2.0f});
    SetLevels(master.m_EnsembleOutletLevels, {3.0f});

    // The copies take the master's values at this moment, so everything to be copied has to be set
    // above.
    master.CreateWorkingCopies(3);
    ASSERT_EQ(master.GetWorkingCopyCount(), 3);
    for (int k = 0; k < 3; ++k) {
        auto* copy = static_cast<Node*>(master.GetWorkingCopy(k));
        EXPECT_EQ(copy->m_Master, &master);
        EXPECT_EQ(copy->m_Name, "Outlet");
        EXPECT_EQ(copy->m_SurfaceLevelText, "10.5");
        EXPECT_EQ(copy->m_BaseFlow, 0.3f);
        EXPECT_EQ(copy->m_StructureLevel, 8.0f);
        EXPECT_EQ(copy->m_HighestLevel, 9.0f);
        EXPECT_EQ(copy->m_OutletLevel, 7.0f);
        EXPECT_EQ(copy->m_InflowHydrograph.m_Pattern[3], 2.0f);
        EXPECT_EQ(Values(copy->m_OutletLevels), (std::vector<float>{1.0f, 2.0f}));
        // Equal values at different addresses: a copy allocates its own levels, so deleting either
        // node's list leaves the other intact.
        EXPECT_NE(copy->m_OutletLevels.GetHead(), master.m_OutletLevels.GetHead());
        EXPECT_EQ(Values(copy->m_EnsembleOutletLevels), std::vector<float>{3.0f});
    }
    // A second call replaces the earlier copies instead of adding to them, so the count is 1 and
    // not 4.
    master.CreateWorkingCopies(1);
    EXPECT_EQ(master.GetWorkingCopyCount(), 1);
}

TEST_F(NodeTest, MergingCopiesInStormOrderAppendsTheirSeriesAndKeepsMaxima)
{
    Node master;
    // Three storms plus the extra last place make four entries. All start at -9999, so a place
    // that no copy fills can be recognized afterwards.
    master.m_HighestLevelPerStorm.assign(4, -9999.0f);
    master.m_SecondValuePerStorm.assign(4, -9999.0f);
    master.m_HighestLevel = 1.0f;
    master.CreateWorkingCopies(3);
    for (int k = 0; k < 3; ++k) {
        auto* copy = static_cast<Node*>(master.GetWorkingCopy(k));
        float* levels = new float[2]{static_cast<float>(k), 0.0f};
        copy->m_LevelSeriesPerStorm.AddTail(levels);
        // The current series is the same array as the list entry, not a second allocation. Only
        // one of the two may be treated as the owner.
        copy->m_LevelSeries = levels;
        copy->m_SeriesBPerStorm.AddTail(new float[2]{});
        copy->m_SeriesCPerStorm.AddTail(new float[2]{});
        copy->m_StormSeries.AddTail(new float[2]{});
        copy->m_HighestLevelPerStorm.assign(4, -9999.0f);
        copy->m_SecondValuePerStorm.assign(4, -9999.0f);
        // Copy k fills just the place of storm k, as a run of that storm would, so the merge has
        // to pick one place from each copy.
        copy->m_HighestLevelPerStorm[static_cast<std::size_t>(k)] = 10.0f + static_cast<float>(k);
        copy->m_SecondValuePerStorm[static_cast<std::size_t>(k)] = 20.0f + static_cast<float>(k);
        // Only copy 1 exceeds the master's starting level of 1.0. The later 0.5 of copy 2 must not
        // overwrite the 5.0.
        copy->m_HighestLevel = k == 1 ? 5.0f : 0.5f;
        copy->m_LargestFlow = static_cast<float>(k);
    }
    // Series are appended to the end of the master's lists, so the call order decides which storm
    // an entry belongs to. Merging out of order would mix up the storms.
    for (int k = 0; k < 3; ++k) master.MergeWorkingCopyResults(k);

    std::vector<float> firstValues;
    for (const float* levels : master.m_LevelSeriesPerStorm) firstValues.push_back(levels[0]);
    EXPECT_EQ(firstValues, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(master.m_SeriesBPerStorm.GetCount(), 3);
    EXPECT_EQ(master.m_SeriesCPerStorm.GetCount(), 3);
    EXPECT_EQ(master.m_StormSeries.GetCount(), 3);
    EXPECT_EQ(master.m_HighestLevelPerStorm, (std::vector<float>{10.0f, 11.0f, 12.0f, -9999.0f}));
    EXPECT_EQ(master.m_SecondValuePerStorm, (std::vector<float>{20.0f, 21.0f, 22.0f, -9999.0f}));
    EXPECT_EQ(master.m_HighestLevel, 5.0f);
    EXPECT_EQ(master.m_LargestFlow, 2.0f);
    // The copies handed their arrays over; deleting them frees nothing twice.
    EXPECT_TRUE(static_cast<Node*>(master.GetWorkingCopy(0))->m_LevelSeriesPerStorm.IsEmpty());
    // The master's merged series must stay valid here, since the arrays now belong to its lists.
    master.DeleteWorkingCopies();
    EXPECT_EQ(master.GetWorkingCopyCount(), 0);
}

TEST_F(NodeTest, InflowHydrographIsInterpolatedAndEndsAtItsDuration)
{
    Node node;
    // The values rise by 1 every 5 minutes up to minute 25 and fall to 0 at minute 30, so an
    // expected value can be worked out from the time.
    node.m_InflowHydrograph.m_Pattern = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f};
    struct Case {
        int step;
        float timeStep;
        float value;
    };
    // Time is step times time step. Step 3 at 2.5 is minute 7.5, halfway between 1 and 2, so 1.5.
    // Minute 29 is four fifths of the way from 5 down to 0, so 1. Minute 30 and anything later
    // give 0.
    const Case cases[] = {{0, 1.0f, 0.0f}, {3, 2.5f, 1.5f}, {5, 5.0f, 5.0f}, {29, 1.0f, 1.0f},
                          {6, 5.0f, 0.0f}, {31, 1.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(node.GetInflowHydrographValue(c.step, c.timeStep), c.value, 1e-5) << c.step << " x " << c.timeStep;

    // A working copy reads its master's hydrograph.
    node.CreateWorkingCopies(1);
    EXPECT_FLOAT_EQ(static_cast<Node*>(node.GetWorkingCopy(0))->GetInflowHydrographValue(3, 2.5f), 1.5f);

    // A pattern shorter than its duration says is an error the caller can catch.
    node.m_InflowHydrograph.m_Pattern.resize(3);
    // Three values reach only to minute 10, while minute 25 would need index 5. The duration still
    // says 30, so the time alone does not rule the lookup out.
    EXPECT_THROW(node.GetInflowHydrographValue(5, 5.0f), std::invalid_argument);
}

TEST_F(NodeTest, UpstreamNodeLists)
{
    Node a, b, c, d;
    b.m_UpstreamNodes.AddTail(&a);
    d.m_UpstreamNodes.AddTail(&c);
    // The test is not symmetric. Node a has no upstream nodes but stands in b's list itself, which
    // counts; asked the other way round, a's list is empty and there is nothing to match.
    EXPECT_TRUE(a.SharesUpstreamNodeWith(&b));
    EXPECT_FALSE(b.SharesUpstreamNodeWith(&a));
    EXPECT_FALSE(b.SharesUpstreamNodeWith(&d));
    // Adds the entries of b's list, not b itself, so d now holds c and a. Sharing a is what makes
    // the next check true.
    d.AppendUpstreamNodes(&b);
    EXPECT_EQ(d.m_UpstreamNodes.GetCount(), 2);
    EXPECT_TRUE(b.SharesUpstreamNodeWith(&d));
    d.AppendUpstreamNodes(&c); // an empty list adds nothing
    EXPECT_EQ(d.m_UpstreamNodes.GetCount(), 2);
}

TEST_F(NodeTest, SurfaceLevelForARunIs9999WhenBlank)
{
    Node node;
    EXPECT_EQ(node.SurfaceLevelForRun(), 9999.0f);
    // A text of spaces counts as blank just like an empty one, instead of being read as the number
    // 0.
    node.m_SurfaceLevelText = "  ";
    EXPECT_EQ(node.SurfaceLevelForRun(), 9999.0f);
    node.m_SurfaceLevelText = "12.75";
    EXPECT_EQ(node.SurfaceLevelForRun(), 12.75f);
}

// The run's read of the surface level follows every change of the text, also one that keeps its
// length, and a blank text again after a level.
TEST_F(NodeTest, RunSurfaceLevelFollowsTheText)
{
    Node node;
    EXPECT_EQ(node.RunSurfaceLevel(), 9999.0f);
    // The rows run in this order on one node, so each starts from the state the previous one left.
    // The step from 12.75 to 13.75 keeps the length, and the step to a space goes from a level
    // back to blank.
    const std::pair<const char*, float> cases[] = {
        {"12.75", 12.75f}, {"12.75", 12.75f}, {"13.75", 13.75f}, {" ", 9999.0f}, {"", 9999.0f}, {"-0.5", -0.5f}, {"7", 7.0f},
    };
    for (const auto& [text, level] : cases) {
        node.m_SurfaceLevelText = text;
        EXPECT_EQ(node.RunSurfaceLevel(), level) << '"' << text << '"';
        // Both ways of reading the level must agree after every change of the text.
        EXPECT_EQ(node.RunSurfaceLevel(), node.SurfaceLevelForRun()) << '"' << text << '"';
    }
    // A copy reads its own text.
    Node copy;
    // The source still has the last text of the table, 7, and the copy must give that level before
    // its own text is changed.
    copy.CopyNodeData(&node);
    EXPECT_EQ(copy.RunSurfaceLevel(), 7.0f);
    copy.m_SurfaceLevelText = "8";
    EXPECT_EQ(copy.RunSurfaceLevel(), 8.0f);
    EXPECT_EQ(node.RunSurfaceLevel(), 7.0f);
}

// Links of the given kinds, owned by the test.
class Links {
public:
    // Returns a plain pointer that stays valid while more links are added: the vector may move its
    // unique_ptrs, but not the links they own. The tests declare their Links before the node, so
    // the links outlive it.
    CConveyance* Add(int kind)
    {
        m_Links.push_back(std::make_unique<CConveyance>());
        m_Links.back()->m_Kind = kind;
        return m_Links.back().get();
    }

private:
    std::vector<std::unique_ptr<CConveyance>> m_Links;
};

TEST_F(NodeTest, ConnectionsChangeWithAnyLinkOrItsPlaceInTheLists)
{
    Links links;
    CConveyance* a = links.Add(kKindPipe);
    CConveyance* b = links.Add(kKindPipe);
    CConveyance* route = links.Add(kKindOverflowRoute);
    CDeviceAtNode catchment;
    Node node;
    node.m_OutgoingLink = a;
    node.m_IncomingLinks.AddTail(a);
    node.m_IncomingLinks.AddTail(b);
    node.m_OutgoingRoutes.AddTail(route);
    node.m_Catchment = &catchment;
    node.m_X = 3;
    // Records the present links, catchment and position as the state that ConnectionsChanged
    // compares with.
    node.SaveConnections();
    EXPECT_FALSE(node.ConnectionsChanged());
    EXPECT_EQ(node.m_SavedX, 3.0);

    node.m_IncomingLinks.RemoveAll(); // the same links in another order
    node.m_IncomingLinks.AddTail(b);
    node.m_IncomingLinks.AddTail(a);
    EXPECT_TRUE(node.ConnectionsChanged());
    // Saving again after each change makes the next check depend on one new difference alone.
    node.SaveConnections();
    // The same route a second time brings in no new link, but the longer list still counts as a
    // change.
    node.m_OutgoingRoutes.AddTail(route);
    EXPECT_TRUE(node.ConnectionsChanged());
    node.SaveConnections();
    node.m_TwinPipe = b;
    EXPECT_TRUE(node.ConnectionsChanged());
    node.SaveConnections();
    node.m_Catchment = nullptr;
    EXPECT_TRUE(node.ConnectionsChanged());
}

TEST_F(NodeTest, LinkQueriesByKind)
{
    Links links;
    Node node;
    EXPECT_EQ(node.GetDeviceLink(), nullptr);
    // A node without links does not pass as having only pipes; the answer needs more than the
    // absence of other kinds.
    EXPECT_FALSE(node.HasOnlyPipeLinks());
    CConveyance* weir = links.Add(kKindWeir);
    CConveyance* brake = links.Add(kKindHydroBrake);
    // Routes and devices are mixed, with a plain route at the end, so taking the last list entry
    // would give the wrong link.
    node.m_OutgoingRoutes.AddTail(links.Add(kKindOverflowRoute));
    node.m_OutgoingRoutes.AddTail(weir);
    node.m_OutgoingRoutes.AddTail(links.Add(kKindPump));
    node.m_OutgoingRoutes.AddTail(brake);
    node.m_OutgoingRoutes.AddTail(links.Add(kKindOverflowRoute));
    EXPECT_EQ(node.GetDeviceLink(), brake); // the last of kind 16 or above

    node.m_OutgoingLink = links.Add(kKindPipe);
    node.m_IncomingLinks.AddTail(links.Add(kKindPipe));
    node.m_IncomingLinks.AddTail(links.Add(kKindOverflowRoute));
    node.m_IncomingLinks.AddTail(links.Add(kKindPump));
    // An incoming overflow route and pump do not spoil the answer, nor do the devices among the
    // outgoing routes. An incoming channel does, as the next check shows.
    EXPECT_TRUE(node.HasOnlyPipeLinks());
    node.m_IncomingLinks.AddTail(links.Add(kKindChannel));
    EXPECT_FALSE(node.HasOnlyPipeLinks());
}

TEST_F(NodeTest, RunPreparationSetsTheLevelsAndFlags)
{
    struct Case {
        const char* what;
        int kind;
        bool outgoing;
        std::vector<int> incoming;
        int connected;
        int onlyPipesIn;
    };
    // The outlet fed only by routes is the one case that is not connected. The lone basin counts
    // as connected without any link, yet its m_OnlyPipesIn is 0, so an empty incoming list is not
    // taken as only pipes.
    const std::vector<Case> cases = {
        {"outlet fed by a pipe", kKindNode, false, {kKindPipe}, 1, 1},
        {"outlet fed by routes only", kKindNode, false, {kKindOverflowRoute}, 0, 0},
        {"junction with a channel in", kKindNode, true, {kKindPipe, kKindChannel}, 1, 0},
        {"lone basin", kKindDetentionBasin, false, {}, 1, 0},
    };
    for (const Case& c : cases) {
        Links links;
        Node node;
        node.m_Kind = c.kind;
        // A leftover value from an earlier run, which the preparation has to clear.
        node.m_RationalFlowCorrection = 4.0f;
        if (c.outgoing) node.m_OutgoingLink = links.Add(kKindPipe);
        for (int kind : c.incoming) node.m_IncomingLinks.AddTail(links.Add(kind));
        node.PrepareForRun(nullptr);
        EXPECT_EQ(node.m_Connected, c.connected) << c.what;
        EXPECT_EQ(node.m_OnlyPipesIn, c.onlyPipesIn) << c.what;
        // The surface text is blank and no outlet levels are set, so both levels take 9999.
        EXPECT_EQ(node.m_SurfaceLevel, 9999.0f) << c.what;
        EXPECT_EQ(node.m_OutletLevel, 9999.0f) << c.what;
        EXPECT_EQ(node.m_RationalFlowCorrection, 0.0f) << c.what;
    }
}

TEST_F(NodeTest, WorkingCopiesPointAtTheCopiesOfTheSameIndex)
{
    Links links;
    CConveyance* out = links.Add(kKindPipe);
    CConveyance* twin = links.Add(kKindPipe);
    CConveyance* in = links.Add(kKindPipe);
    CConveyance* route = links.Add(kKindOverflowRoute);
    CDeviceAtNode catchment;
    Node node, downstream;
    node.m_OutgoingLink = out;
    node.m_TwinPipe = twin;
    node.m_IncomingLinks.AddTail(in);
    node.m_OutgoingRoutes.AddTail(route);
    node.m_Catchment = &catchment;
    node.m_DownstreamNode = &downstream;
    const int storms = 3;
    // The copies of the links, the catchment and the downstream node must exist before
    // LinkWorkingCopies runs, because it looks up the copy of the same index in each of them.
    for (int k = 0; k < storms; ++k) {
        for (CConveyance* link : {out, twin, in, route}) link->AddWorkingCopy(std::make_unique<CConveyance>());
        catchment.AddWorkingCopy(std::make_unique<CDeviceAtNode>());
    }
    downstream.CreateWorkingCopies(storms);
    node.CreateWorkingCopies(storms);
    node.LinkWorkingCopies();
    for (int k = 0; k < storms; ++k) {
        auto* copy = static_cast<Node*>(node.GetWorkingCopy(k));
        // Copy k may refer only to objects of index k. A pointer to the master or to another copy
        // would mix the data of different storms.
        EXPECT_EQ(copy->m_OutgoingLink, out->GetWorkingCopy(k)) << k;
        EXPECT_EQ(copy->m_TwinPipe, twin->GetWorkingCopy(k)) << k;
        EXPECT_EQ(copy->m_Catchment, catchment.GetWorkingCopy(k)) << k;
        EXPECT_EQ(copy->m_DownstreamNode, downstream.GetWorkingCopy(k)) << k;
        // A fatal check, so that the head of an empty list is never taken.
        ASSERT_EQ(copy->m_IncomingLinks.GetCount(), 1) << k;
        EXPECT_EQ(copy->m_IncomingLinks.GetHead(), in->GetWorkingCopy(k)) << k;
        ASSERT_EQ(copy->m_OutgoingRoutes.GetCount(), 1) << k;
        EXPECT_EQ(copy->m_OutgoingRoutes.GetHead(), route->GetWorkingCopy(k)) << k;
    }
}

// ---------------------------------------------------------------------------------------------
// Elements attached to a node

class SymbolAccess : public CPlanViewAccess {
public:
    std::unique_ptr<CDC> CreateViewDC(CPluvixView*) override { return nullptr; }
    // The one call that gives a drawing test something to work with: a memory context for the
    // catchment symbol. The other overrides return empty values because a view is never passed in.
    CDC* GetSymbolDC(CPluvixView*, PlanSymbol symbol, int) override
    {
        return symbol == PlanSymbol::Catchment ? m_Memory.get() : nullptr;
    }
    CRect GetVisibleRect(CPluvixView*) override { return {}; }
    cadshape* GetSelectedElement(CPluvixView*) override { return nullptr; }
    CVessaDoc* GetDocument(CPluvixView*) override { return nullptr; }
    CRect GetBlockRect(CPluvixView*) override { return {}; }
    void SetBlockRect(CPluvixView*, const CRect&) override {}
    void DiscardUndoHistory(CPluvixView*) override {}
    // Must be declared before m_Memory, whose initializer calls it; members are initialized in the
    // order of declaration.
    CRecordingDC m_Screen;
    std::unique_ptr<CDC> m_Memory = m_Screen.CreateCompatibleDC();
};

TEST(DeviceAtNode, KeepsItsOffsetFromItsNodeWhenScaled)
{
    Node node;
    node.m_X = 100;
    node.m_Y = 50;
    CDeviceAtNode attached;
    attached.m_Node = &node;
    attached.m_X = 109;
    attached.m_Y = 47;
    // The node's position is scaled and the offset kept: 100 * 2 + 9 = 209 and 50 * 2 - 3 = 97.
    // The node still has its old position at this point.
    attached.ScaleBy(2);
    EXPECT_EQ(attached.m_X, 209.0);
    EXPECT_EQ(attached.m_Y, 97.0);

    CDeviceAtNode loose;
    loose.m_X = 109;
    loose.m_Y = 47;
    // Without a node there is no offset to keep, so the position itself is scaled: 109 * 2 = 218
    // and 47 * 2 = 94.
    loose.ScaleBy(2);
    EXPECT_EQ(loose.m_X, 218.0);
    EXPECT_EQ(loose.m_Y, 94.0);
}

TEST(DeviceAtNode, DetachesOnlyFromANodeOfTheSameName)
{
    Node node, other, sameName;
    node.SetName("Pit1");
    other.SetName("PIT1");
    sameName.SetName("Pit1");
    CDeviceAtNode attached;
    attached.m_Node = &node;
    attached.m_DataComplete = 1;
    // Names are compared with regard to case, so PIT1 does not match Pit1. The result 1 goes with
    // a link that stays and 0 with one that was cleared.
    EXPECT_EQ(attached.DetachNode(&other), 1);
    EXPECT_EQ(attached.m_Node, &node);
    // A different object with the same name is enough: the match is by name and not by address.
    EXPECT_EQ(attached.DetachNode(&sameName), 0);
    EXPECT_EQ(attached.m_Node, nullptr);
}

TEST(DeviceAtNode, ConnectionsAndCopies)
{
    Node first, second;
    CDeviceAtNode attached;
    attached.m_Node = &first;
    attached.SaveConnections();
    EXPECT_FALSE(attached.ConnectionsChanged());
    // Another node counts as a change even though nothing else about the symbol differs.
    attached.m_Node = &second;
    EXPECT_TRUE(attached.ConnectionsChanged());

    attached.SetName("Cat1");
    attached.m_X = 4;
    CDeviceAtNode copy;
    copy.CopyDeviceData(&attached);
    // The copy points to the same node as its source; the node itself is not duplicated.
    EXPECT_EQ(copy.m_Node, &second);
    EXPECT_EQ(copy.m_Name, "Cat1");
    EXPECT_EQ(copy.m_X, 4.0);
}

TEST(DeviceAtNode, DrawsTheCatchmentSymbolOnlyWhileCatchmentsAreShown)
{
    SymbolAccess access;
    // Drawing gets its symbol bitmap through the installed access. The previous one is kept,
    // because access is a local object and must not stay installed after the test.
    CPlanViewAccess* previous = InstallPlanViewAccess(&access);
    const int shown = g_ShowCatchments;
    CRecordingDC dc;
    CDeviceAtNode catchment;
    catchment.m_Kind = kKindCatchment;
    // The half checks the rounding: the fraction is dropped, so the 18-unit symbol spans 30 - 9 =
    // 21 to 30 + 9 = 39 across, and 31 to 49 down.
    catchment.m_X = 30.5;
    catchment.m_Y = 40;
    g_ShowCatchments = 0;
    catchment.Draw(nullptr, &dc);
    EXPECT_TRUE(dc.Lines().empty());
    g_ShowCatchments = 1;
    catchment.Draw(nullptr, &dc);
    ASSERT_EQ(dc.Lines().size(), 1u);
    // A search limited to position 0 makes this a test of how the line begins; the text after the
    // coordinates is left open.
    EXPECT_EQ(dc.Lines()[0].rfind("BitBlt 21,31,39,49 ", 0), 0u) << dc.Lines()[0];
    EXPECT_NE(dc.Lines()[0].find("0,0,18,18 SRCINVERT"), std::string::npos) << dc.Lines()[0];
    g_ShowCatchments = shown;
    InstallPlanViewAccess(previous);
}

TEST(DeviceAtNode, PrintsAHexagonSizedByThePrintScale)
{
    CRecordingDC dc;
    CDeviceAtNode catchment;
    catchment.m_X = 100;
    catchment.m_Y = 200;
    g_PrintScale = 1.5;
    catchment.PrintShape(nullptr, &dc);
    // Reset before the checks, since a failing ASSERT leaves the test at once and would otherwise
    // keep the scale changed for later tests.
    g_PrintScale = 1.0;
    ASSERT_EQ(dc.Lines().size(), 1u);
    // At scale 1.5 the corners lie 12 units from the centre (8 * 1.5) and the sides' ends 6 units
    // above and below it (4 * 1.5). The first point is repeated to close the outline.
    EXPECT_EQ(dc.Lines()[0].rfind("Polyline 88,194 88,206 100,212 112,206 112,194 100,188 88,194 ", 0), 0u)
        << dc.Lines()[0];
}

TEST(DeviceAtNode, DrawingConstructorPlacesTheLabelBesideTheSymbol)
{
    CRecordingDC dc;
    CDeviceAtNode drawn(&dc, CPoint(5, 6));
    EXPECT_EQ(drawn.m_X, 5.0);
    // The label stands 11 units to the right of the symbol and is centred on it vertically, by
    // half the measured height of the placeholder text.
    EXPECT_EQ(drawn.m_LabelOffsetX, 11);
    EXPECT_EQ(drawn.m_LabelOffsetY, -(dc.GetTextExtent("?????").cy / 2));
    EXPECT_EQ(drawn.m_Node, nullptr);
    // Unlike a drawn node, the symbol takes no name from a counter and starts without a node
    // attached.
    EXPECT_EQ(drawn.m_Name, "");
}

} // namespace
