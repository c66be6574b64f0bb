// Building the dynamic-wave engine: the conversion of the records to engine units, the storage and
// pump tables it builds, the start-up checks and what an engine that failed them does.

#include "UnsteadyEngineFixture.h"

#include "app/Globals.h"
#include "solvers/UnsteadyEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace engine_test;

namespace {

const char kStartCheckMessage[] = "ERROR: There was a problem starting the unsteady model.  Please contact Merelane.";
const char kTableMessage[] = "ERROR: There was a problem with a table having non-increasing values in the left column.  "
                             "If you can't find and fix it please contact Merelane.";
const char kInitialisingMessage[] = "ERROR: There was a problem initialising the unsteady model.  Please contact Merelane.";

class UnsteadyEngineSetUpTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
};

std::vector<std::pair<double, double>> Entries(CLookupTable& table)
{
    std::vector<std::pair<double, double>> entries;
    double x = 0.0;
    double y = 0.0;
    for (int more = table.GetFirstEntry(x, y); more; more = table.GetNextEntry(x, y)) entries.emplace_back(x, y);
    return entries;
}

void ExpectEntries(CLookupTable& table, const std::vector<std::pair<double, double>>& expected)
{
    const auto entries = Entries(table);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_NEAR(entries[i].first, expected[i].first, 1e-5) << "entry " << i;
        EXPECT_NEAR(entries[i].second, expected[i].second, 1e-3 * std::fabs(expected[i].second) + 1e-6) << "entry " << i;
    }
}

TEST_F(UnsteadyEngineSetUpTest, RecordsAreConvertedOnceToFeetAndCubicFeet)
{
    EngineNetwork net;
    const int a = net.AddJunction("A", 30.48f, 3.048f, 0.9290304f);   // 100 ft, 10 ft, 10 ft²
    const int b = net.AddOutfall("B", 27.432f, 2, 28.956f);            // 90 ft, fixed at 95 ft
    const int pipe = net.AddCircularConduit(a, b, 60.96f, 0.6096f, 0.013f, 0.3048f, 0.1524f);
    const int weir = net.AddStructure(a, b, 0);
    net.Structure(weir).m_WeirLength = 1.524f;   // 5 ft
    net.Structure(weir).m_CrestHeight = 0.6096f; // 2 ft
    const int culvert = net.AddStructure(a, b, 4);
    net.Structure(culvert).m_CrestHeight = -0.3048f;
    net.data.m_Links[static_cast<std::size_t>(culvert)].m_Section.m_FullDepth = 0.9144f;   // 3 ft
    net.data.m_Links[static_cast<std::size_t>(culvert)].m_Section.m_FullArea = 0.09290304f; // 1 ft²
    const int orifice = net.AddOrifice(a, b, 0, 3, 0.6f, 0.3048f, 0.6096f, 0.9144f);
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(message.empty()) << message;

    const UnsteadyNodeRecord& nodeA = net.data.m_Nodes[static_cast<std::size_t>(a)];
    EXPECT_NEAR(nodeA.m_InvertLevel, 100.0, 1e-4);
    EXPECT_NEAR(nodeA.m_PondedArea, 10.0, 1e-4);
    EXPECT_NEAR(net.data.m_Outfalls[0].m_FixedLevel, 95.0, 1e-4);
    const UnsteadyLinkRecord& pipeLink = net.data.m_Links[static_cast<std::size_t>(pipe)];
    const UnsteadyConduitRecord& conduit = net.data.m_Conduits[0];
    EXPECT_NEAR(conduit.m_Length, 200.0, 1e-3);
    EXPECT_NEAR(conduit.m_ModifiedLength, 200.0, 1e-3);   // none given: the length
    EXPECT_NEAR(pipeLink.m_UpstreamOffset, 1.0, 1e-5);
    EXPECT_NEAR(pipeLink.m_DownstreamOffset, 0.5, 1e-5);
    // Slope (100 + 1 − 90 − 0.5) / 200 = 0.0525; beta = 1.486 √0.0525 / 0.013 = 26.1915.
    EXPECT_NEAR(conduit.m_Slope, 0.0525, 1e-6);
    EXPECT_NEAR(conduit.m_Beta, 26.1915, 1e-3);
    // Roughness factor 32.2 (0.013 / 1.486)² = 0.00246436.
    EXPECT_NEAR(conduit.m_RoughnessFactor, 0.00246436, 1e-7);
    // The node reaches at least as deep as the pipe's crown: offset 1 ft + diameter 2 ft = 3 ft
    // against its own 10 ft; the weir's and culvert's unlimited sections reach far higher.
    EXPECT_GT(nodeA.m_FullDepth, 9999.0f);

    const UnsteadyLinkRecord& weirLink = net.data.m_Links[static_cast<std::size_t>(weir)];
    EXPECT_NEAR(weirLink.m_UpstreamOffset, 2.0, 1e-5);
    EXPECT_NEAR(weirLink.m_DownstreamOffset, 2.0, 1e-5);
    EXPECT_NEAR(weirLink.m_Section.m_MaxWidth, 5.0, 1e-5);
    EXPECT_NEAR(net.Structure(weir).m_CrestHeight, 2.0, 1e-5);
    const UnsteadyLinkRecord& culvertLink = net.data.m_Links[static_cast<std::size_t>(culvert)];
    EXPECT_NEAR(culvertLink.m_UpstreamOffset, -1.0, 1e-5);
    EXPECT_NEAR(culvertLink.m_DownstreamOffset, -1.0, 1e-5);
    EXPECT_NEAR(culvertLink.m_Section.m_FullDepth, 3.0, 1e-5);
    EXPECT_NEAR(culvertLink.m_Section.m_FullArea, 1.0, 1e-5);
    const UnsteadyLinkRecord& orificeLink = net.data.m_Links[static_cast<std::size_t>(orifice)];
    EXPECT_NEAR(orificeLink.m_Section.m_FullDepth, 1.0, 1e-5);
    EXPECT_NEAR(orificeLink.m_Section.m_MaxWidth, 2.0, 1e-5);
    EXPECT_NEAR(orificeLink.m_Section.m_FullArea, 2.0, 1e-5);
    EXPECT_NEAR(orificeLink.m_UpstreamOffset, 3.0, 1e-5);
}

// A conduit modelled longer than it is (old procedures lengthen pipes whose flows oscillated): the
// length factor is the length over the modified length, below 1, and both the slope and Manning's n
// are divided by it (n by its root), which steepens the slope and roughens the conduit.
TEST_F(UnsteadyEngineSetUpTest, ModifiedLengthScalesSlopeAndRoughnessByTheLengthFactor)
{
    g_ProceduresVersion = 2010.05;
    EngineNetwork net;
    const int a = net.AddJunction("A", 30.48f);                       // 100 ft
    const int b = net.AddOutfall("B", 30.1752f, 0);                   // 99 ft
    net.AddCircularConduit(a, b, 30.48f, 0.6096f, 0.013f);           // 100 ft long, 2 ft across
    net.data.m_Conduits[0].m_ModifiedLength = 38.1f;                  // 125 ft
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(message.empty()) << message;
    const UnsteadyConduitRecord& conduit = net.data.m_Conduits[0];
    EXPECT_NEAR(conduit.m_ModifiedLength, 125.0, 1e-3);
    // f = 100 / 125 = 0.8. Slope 1 / 100 / 0.8 = 0.0125. n' = 0.013 / √0.8 = 0.0145344;
    // roughness factor 32.2 (0.0145344 / 1.486)² = 0.00308045; beta = 1.486 √0.0125 / 0.0145344
    // = 11.4309.
    EXPECT_NEAR(conduit.m_Slope, 0.0125, 1e-6);
    EXPECT_NEAR(conduit.m_RoughnessFactor, 0.00308045, 1e-7);
    EXPECT_NEAR(conduit.m_Beta, 11.4309, 1e-3);
}

TEST_F(UnsteadyEngineSetUpTest, HydroBrakeOutletLevelIsConvertedLikeEveryOtherLevel)
{
    EngineNetwork net;
    const int a = net.AddJunction("A", 3.048f);
    const int b = net.AddOutfall("B", 0.0f, 0);
    const int brake = net.AddStructure(a, b, 16);
    net.Structure(brake).m_CrestHeight = 6.096f;   // the outlet level, 20 ft
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(message.empty()) << message;
    EXPECT_NEAR(net.Structure(brake).m_CrestHeight, 20.0, 1e-4);
}

TEST_F(UnsteadyEngineSetUpTest, PumpCurveStartsAtDepthZeroWhenItsFirstLevelIsTheInvert)
{
    EngineNetwork net;
    const int well = net.AddStorage("Well", 10.0f, 50.0f);
    const int out = net.AddOutfall("Out", 12.0f, 0);
    net.AddPump(well, out, {10.0f, 10.5f, 11.2f}, {0.0f, 0.02f, 0.05f});
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(message.empty()) << message;
    // Depths in m above the wet well's invert, flows in m³/s.
    ExpectEntries(net.data.m_Curves[0].m_Table, {{0.0, 0.0}, {0.5, 0.02}, {1.2, 0.05}});
    // The pump's largest flow in cfs, with the engine's flow factor 0.02832: 0.05 / 0.02832.
    EXPECT_NEAR(net.data.m_Pumps[0].m_MaxFlow, 1.765537, 1e-5);
    EXPECT_EQ(net.data.m_Pumps[0].m_PumpType, 3);
}

TEST_F(UnsteadyEngineSetUpTest, StorageTablesOfAreasAndOfVolumes)
{
    EngineNetwork net;
    // Areas by level: depth above the first level.
    const int areas = net.AddStorageTable("Areas", 20.0f, 0, {20.0f, 21.0f, 22.5f}, {100.0f, 150.0f, 400.0f});
    // Volumes by level, the table starting 0.5 m above the invert: a 1 m² shaft up to 1 mm below the
    // table, then layers of 200 m² (100 m³ over 0.5 m) and 200 m² (200 m³ over 1 m), the second
    // starting 1 mm above the first.
    const int volumes = net.AddStorageTable("Volumes", 10.0f, 8, {10.5f, 11.0f, 12.0f}, {0.0f, 100.0f, 300.0f});
    const int out = net.AddOutfall("Out", 5.0f, 0);
    net.AddCircularConduit(areas, out, 50.0f, 0.3f, 0.013f);
    net.AddCircularConduit(volumes, out, 50.0f, 0.3f, 0.013f);
    auto engine = net.Start(60.0);
    ASSERT_TRUE(engine->IsReady());
    ExpectEntries(net.data.m_Curves[0].m_Table, {{0.0, 100.0}, {1.0, 150.0}, {2.5, 400.0}});
    ExpectEntries(net.data.m_Curves[1].m_Table,
                  {{0.0, 1.0}, {0.499, 1.0}, {0.5, 200.0}, {1.0, 200.0}, {1.001, 200.0}, {2.001, 200.0}});
}

TEST_F(UnsteadyEngineSetUpTest, StorageTableOfVolumesKeepsItsFirstVolumeAndEqualLevels)
{
    EngineNetwork net;
    // The table holds 20 m³ at its first level, which is the invert, and two volumes at 10.5 m.
    const int basin = net.AddStorageTable("Basin", 10.0f, 8, {10.0f, 10.5f, 10.5f, 11.0f},
                                          {20.0f, 70.0f, 100.0f, 150.0f});
    // A second table 0.5 m above its invert, holding 12 m³ at its first level.
    const int raised = net.AddStorageTable("Raised", 10.0f, 8, {10.5f, 11.0f}, {12.0f, 62.0f});
    const int out = net.AddOutfall("Out", 5.0f, 0);
    net.AddCircularConduit(basin, out, 50.0f, 0.3f, 0.013f);
    net.AddCircularConduit(raised, out, 50.0f, 0.3f, 0.013f);
    auto engine = net.Start(60.0);
    ASSERT_TRUE(engine->IsReady());

    // The first 20 m³ in a bottom layer 1 mm thick (20 000 m²) under the first layer; 10.5 m holds
    // the last volume given, 100 m³: 80 m³ over 0.5 m (160 m²), then 50 m³ over 0.5 m (100 m²).
    CLookupTable& table = net.data.m_Curves[0].m_Table;
    ExpectEntries(table, {{0.0, 20000.0}, {0.001, 20000.0}, {0.001, 160.0}, {0.501, 160.0}, {0.502, 100.0},
                          {1.002, 100.0}});
    for (const auto& [depth, area] : Entries(table)) EXPECT_TRUE(std::isfinite(area)) << depth;
    // The stored volumes at the table's levels; the 1 mm between the two layers adds
    // 0.001 / 3 × (160 + 100 + √16000) = 0.129 m³.
    EXPECT_NEAR(table.GetVolumeForDepth(0.001), 20.0, 1e-3);
    EXPECT_NEAR(table.GetVolumeForDepth(0.501), 100.0, 1e-3);
    EXPECT_NEAR(table.GetVolumeForDepth(1.002), 150.129, 1e-3);

    // The shaft under the raised table holds its first 12 m³: 12 / 0.499 m².
    ExpectEntries(net.data.m_Curves[1].m_Table, {{0.0, 24.048096}, {0.499, 24.048096}, {0.5, 100.0}, {1.0, 100.0}});
}

TEST_F(UnsteadyEngineSetUpTest, VolumesInCubicFeetOrByTheOldProceduresFactor)
{
    // A storage of constant 10 m² at 1 m depth holds 10 m³: 10 / 0.02832 = 353.107 in the engine's
    // cubic feet; before procedures version 2018.02 the volume factor is 0.3048: 10 / 0.3048 = 32.808.
    for (const auto& [version, expected] : std::vector<std::pair<double, double>>{{2018.02, 353.107}, {2018.01, 32.808}}) {
        g_ProceduresVersion = version;
        EngineNetwork net;
        const int tank = net.AddStorage("Tank", 10.0f, 10.0f);
        net.data.m_Nodes[static_cast<std::size_t>(tank)].m_InitialDepth = 1.0f;
        net.Finish(60.0);
        std::string message;
        CUnsteadyEngine engine(net.data, message);
        ASSERT_TRUE(message.empty()) << message;
        EXPECT_NEAR(net.data.m_Nodes[static_cast<std::size_t>(tank)].m_Volume, expected, 1e-3) << version;
    }
}

TEST_F(UnsteadyEngineSetUpTest, StartUpChecksFailTheEngineWithTheirMessage)
{
    struct Case {
        const char* name;
        void (*spoil)(EngineNetwork&);
        const char* message;
    };
    const Case cases[] = {
        {"initial depth above the node", [](EngineNetwork& net) { net.data.m_Nodes[0].m_InitialDepth = 12.0f; },
         kStartCheckMessage},
        {"pump levels falling", [](EngineNetwork& net) { net.data.m_Curves[0].m_PointCount = 3; }, kTableMessage},
        {"link to a node that was not written", [](EngineNetwork& net) { net.data.m_Links[0].m_DownstreamNode = 7; },
         kInitialisingMessage},
        {"more links counted than written", [](EngineNetwork& net) { net.data.m_LinkCount = 3; }, kInitialisingMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineNetwork net;
        const int a = net.AddJunction("A", 10.0f, 2.0f);
        const int b = net.AddOutfall("B", 9.0f, 0);
        net.AddCircularConduit(a, b, 20.0f, 0.3f, 0.013f);
        // Its third level (10.4 m) lies below the second: a table that only the check refuses.
        net.AddPump(a, b, {10.0f, 10.6f, 10.4f}, {0.0f, 0.01f, 0.02f});
        net.data.m_Curves[0].m_PointCount = 2;
        net.Finish(60.0);
        c.spoil(net);
        std::string message;
        CUnsteadyEngine engine(net.data, message);
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(engine.IsReady());
        // An engine that did not start is never advanced as if it had.
        std::string stepMessage;
        EXPECT_EQ(engine.AdvanceTimeStep(net.data, stepMessage), CUnsteadyEngine::kStepFailed);
        EXPECT_FALSE(stepMessage.empty());
    }
}

TEST_F(UnsteadyEngineSetUpTest, NetworkWithoutLinksStartsAndAdvances)
{
    EngineNetwork net;
    const int tank = net.AddStorage("Tank", 10.0f, 10.0f);
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(engine.IsReady()) << message;
    net.data.m_Nodes[static_cast<std::size_t>(tank)].m_LateralInflow = 1.0f;
    EXPECT_EQ(engine.AdvanceTimeStep(net.data, message), CUnsteadyEngine::kStepDone);
    // Without links no trial runs, so the node keeps its depth.
    EXPECT_EQ(engine.GetTrialCount(), 0);
    EXPECT_EQ(net.data.m_Nodes[static_cast<std::size_t>(tank)].m_Depth, 0.0f);
}

} // namespace
