// A detention basin in a run: preparation, the inflow hand-over, the basic model's level-pool step
// (mass conservation, empty and draining basins, high early discharge), the storage balance of the
// unsteady models, the engine records and the results row.

#include "BasinFixture.h"

#include "solvers/UnsteadyNetworkData.h"

#include <cmath>

namespace {

using BasinRoutingTest = BasinFixture;

// The outlet flow of the step before is copied to the present step as a first value, with very
// small flows of either sign set to zero and a larger reverse flow kept.
TEST_F(BasinRoutingTest, HandOverCarriesTheOutletFlowForwardAndKeepsTheInflow)
{
    Connect();
    struct Case {
        float previous, carried;
    } cases[] = {{0.05f, 0.05f}, {0.0009f, 0.0f}, {-0.0009f, 0.0f}, {-0.2f, -0.2f}};
    for (const Case& c : cases) {
        // Step 2 is the one before the step 3 handed over below, so this is the value to be
        // carried.
        outletFlows[2] = c.previous;
        float flow = 0.1f;
        basin.PassFlowToOutlet(flow, 0.02, 3, 0);
        EXPECT_FLOAT_EQ(outletFlows[3], c.carried) << c.previous;
    }
    // The two inflow arguments are added: 0.1 + 0.02 = 0.12.
    EXPECT_FLOAT_EQ(basin.m_Inflow, 0.12f);
    float flow = 0.3f;
    // Step 0 has no step before it to carry from, so the outlet starts at zero. The inflow held
    // until now moves to m_PreviousInflow, which gives the balance both ends of a step.
    basin.PassFlowToOutlet(flow, 0.0, 0, 0);
    EXPECT_FLOAT_EQ(outletFlows[0], 0.0f);
    EXPECT_FLOAT_EQ(basin.m_PreviousInflow, 0.12f);
    EXPECT_FLOAT_EQ(basin.m_Inflow, 0.3f);
}

// A circular outlet with no length of its own takes invert, size and slope from the outgoing pipe
// when the run is prepared.
TEST_F(BasinRoutingTest, PreparationTakesTheOutletFromThePipe)
{
    Connect();
    outlet.m_Barrels = 2;
    basin.m_InitialStorage = 50.0f;
    basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    basin.m_OutletLength = 0.0f;
    // Asked before PrepareForRun, to show that the query works out the level without storing it.
    const float derived = basin.GetDerivedOutletInvert();
    EXPECT_EQ(basin.m_OutletInvert, -1.0f); // asking for it leaves the basin as it was
    basin.PrepareForRun(nullptr);
    EXPECT_EQ(basin.m_ConduitCount, 2);
    EXPECT_DOUBLE_EQ(basin.m_Volume, 50.0);
    EXPECT_FLOAT_EQ(basin.m_OutletInvert, 9.9f);
    EXPECT_FLOAT_EQ(derived, 9.9f);
    EXPECT_FLOAT_EQ(basin.m_OutletSize, 375.0f);
    // The slope is in percent: (9.9 - 9.7) / 20 × 100 = 1.
    EXPECT_NEAR(basin.m_OutletSlope, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(basin.m_ExtraOutletArea, 0.5f * outlet.EstimateStoredVolume());
    EXPECT_EQ(basin.m_SurfaceLevelText, "10");

    // An orifice sits at the larger of the pipe's invert and its own.
    basin.m_OutletType = CDetentionBasin::kOutletOrifice;
    // The orifice's own invert is 10.075 - 0.075 = 10.0, which is above the pipe's 9.9.
    EXPECT_FLOAT_EQ(basin.GetDerivedOutletInvert(), 10.0f);
    // Without an outgoing link the outlet is at the floor.
    basin.m_OutgoingLink = nullptr;
    EXPECT_FLOAT_EQ(basin.GetDerivedOutletInvert(), 10.0f);
}

// With no table there is no level to find for a volume, so the initial 5 m³ is not taken up and
// the volume reads -1.
TEST_F(BasinRoutingTest, BasinWithoutATablePreparesNothing)
{
    basin.m_StorageLevels.clear();
    basin.m_StorageValues.clear();
    basin.m_InitialStorage = 5.0f;
    basin.PrepareForRun(nullptr);
    EXPECT_DOUBLE_EQ(basin.m_Volume, -1.0);
}

// Steps a basin through a storm of kSteps one-minute steps.
void RunStorm(CDetentionBasin& basin, const std::vector<float>& inflow, float baseFlow, double timeStep = 1.0)
{
    // The hand-over must come first in each step: it sets the inflow and the starting outlet flow
    // that ComputeWaterLevel then balances. The base flow is added here, as part of the flow
    // handed over.
    for (int k = 0; k < static_cast<int>(inflow.size()); ++k) {
        float flow = inflow[static_cast<std::size_t>(k)] + baseFlow;
        basin.PassFlowToOutlet(flow, 0.0, k, 0);
        basin.ComputeWaterLevel(k, timeStep, 0);
    }
}

// Checks the volume balance against sums made by hand: starting volume plus inflow must equal
// outflow plus what the table holds at the last level.
TEST_F(BasinRoutingTest, LevelPoolStepConservesVolume)
{
    Connect(true);
    // The outlet pipe starts below the floor, so the storage is the table's alone (no outlet area
    // below the pipe's soffit adds to it); the orifice stays at 10.0 m.
    outlet.m_UpstreamInvert = 9.5f;
    outlet.m_DownstreamInvert = 9.3f;
    basin.m_InitialStorage = 200.0f;
    basin.m_BaseFlow = 0.01f;
    basin.PrepareForRun(nullptr);
    for (int k = 0; k < kSteps; ++k)
        inletFlows[static_cast<std::size_t>(k)] = k < 10 ? 0.03f * k : std::max(0.0f, 0.3f - 0.02f * (k - 10));
    RunStorm(basin, inletFlows, basin.m_BaseFlow);

    // Inflow over the 39 one-minute steps, by hand: the inflow pipe's triangle, rising to 0.3 m³/s
    // at 10 minutes and back to 0 at 25, holds 0.5 x 25 x 60 x 0.3 = 225 m³; the base flow
    // 0.01 x 39 x 60 = 23.4 m³.
    const double inflowVolume = 225.0 + 23.4;
    // What left through the outlet, step by step.
    double outflowVolume = 0.0;
    // Each step lasts 60 s and its mean flow is half the sum of its two ends, hence the factor 30.
    // Step 0 is the starting state, so 40 values give 39 intervals.
    for (std::size_t i = 1; i < static_cast<std::size_t>(kSteps); ++i)
        outflowVolume += 30.0 * (static_cast<double>(outletFlows[i - 1]) + outletFlows[i]);
    // What the table holds at the final level: the plan is a square whose side is 10 m at 10 m and
    // grows by 10 m per metre, so V(h) = ((10 + 10 (h - 10))³ - 1000) / 30.
    const double finalLevel = levels[kSteps - 1];
    // At level 11 the side would be 20 m and the volume (8000 - 1000) / 30 = 233.3 m³.
    const double side = 10.0 + 10.0 * (finalLevel - 10.0);
    const double stored = (side * side * side - 1000.0) / 30.0;
    EXPECT_NEAR(200.0 + inflowVolume, outflowVolume + stored, 0.01);
    EXPECT_NEAR(basin.m_Volume, stored, 0.01);

    // The outlet drained part of the storm while the basin rose above its starting volume.
    EXPECT_GT(outflowVolume, 10.0);
    EXPECT_GT(basin.m_PeakVolume, 200.0);
    // The pipe's peak of 0.3 plus the base flow of 0.01.
    EXPECT_NEAR(basin.m_PeakInflow, 0.31, 1e-5);
    EXPECT_FLOAT_EQ(basin.m_HighestLevel, *std::max_element(levels.begin(), levels.end()));
}

// An empty basin reports its outlet's invert of 9.9 as the water level, not its floor of 10.0.
TEST_F(BasinRoutingTest, EmptyBasinWithoutInflowStaysEmptyAtItsOutletLevel)
{
    Connect();
    basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    // With a length of zero the outlet is taken from the pipe, which is where the 9.9 comes from.
    basin.m_OutletLength = 0.0f;
    basin.m_InitialStorage = 0.0f;
    basin.PrepareForRun(nullptr);
    ASSERT_FLOAT_EQ(basin.m_OutletInvert, 9.9f);
    RunStorm(basin, std::vector<float>(5, 0.0f), 0.0f);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(results[static_cast<std::size_t>(k)], 0.0f) << k;
        EXPECT_FLOAT_EQ(levels[static_cast<std::size_t>(k)], 9.9f) << k;
        EXPECT_FLOAT_EQ(outletFlows[static_cast<std::size_t>(k)], 0.0f) << k;
    }
}

// The steps are long for so small a basin: an outflow of 1 / 300 = 0.0033 m³/s would empty its 1
// m³ within one step of 5 minutes, so the step has to stop at the volume there is.
TEST_F(BasinRoutingTest, DrainingStepNeverLeavesANegativeVolume)
{
    Connect();
    basin.m_OrificeDiameter = "600";
    // With a diameter of 600 mm the invert is 10.3 - 0.3 = 10.0, so the outlet can drain the basin
    // down to its floor.
    basin.m_OrificeCentreLevel = "10.3";
    basin.m_StorageLevels = {10.0f, 10.5f};
    basin.m_StorageValues = {2.0f, 4.0f};
    basin.m_InitialStorage = 1.0f;
    basin.PrepareForRun(nullptr);
    RunStorm(basin, std::vector<float>(6, 0.0f), 0.0f, 5.0);
    for (int k = 0; k < 6; ++k) EXPECT_GE(results[static_cast<std::size_t>(k)], 0.0f) << k;
    EXPECT_GE(basin.m_Volume, 0.0);
    // Guards against a basin that keeps its volume non-negative by not draining.
    EXPECT_LT(basin.m_Volume, 1.0);
}

// While the outlet can pass the inflow, the flow goes straight through and nothing is stored.
TEST_F(BasinRoutingTest, HighEarlyDischargeOutletPassingTheInflowKeepsTheBasinEmpty)
{
    Connect();
    basin.m_HighEarlyDischarge = 1;
    basin.m_HedCrestLevel = 11.0f;
    basin.m_HedCrestLength = 5.0f;
    basin.m_InitialStorage = 0.0f;
    basin.PrepareForRun(nullptr);
    // The surface level is that of the high early discharge crest, where a plain basin with this
    // table gives 10.
    EXPECT_EQ(basin.m_SurfaceLevelText, "11");
    for (int k = 0; k < 4; ++k) {
        float flow = 0.01f;
        basin.PassFlowToOutlet(flow, 0.0, k, 0);
        basin.ComputeWaterLevel(k, 1.0, 0);
        const auto i = static_cast<std::size_t>(k);
        EXPECT_FLOAT_EQ(outletFlows[i], 0.01f) << k;
        EXPECT_DOUBLE_EQ(basin.m_Volume, 0.0) << k;
        const float upstream = outlet.ComputeUpstreamLevel(k, 1.0f);
        // The level is the pipe's upstream level plus the loss through the outlet, capped at the
        // outlet's invert because the basin itself is empty.
        const float expected = std::min(upstream + basin.OutletHeadLoss(0.01f), basin.m_OutletInvert);
        EXPECT_NEAR(levels[i], expected, 1e-5) << k;
    }
}

// Two ways of keeping level and volume in step under the unsteady models: a small basin takes its
// volume from the engine's level, a large one takes its level from its own volume balance.
TEST_F(BasinRoutingTest, SmallBasinInTheUnsteadyModelsFollowsTheEngineLevel)
{
    Connect();
    basin.m_StorageValues = {1.0f, 2.0f, 4.0f};
    basin.m_Volume = 0.5;
    levels[0] = 10.0f;
    // The engine's level for step 1. It must survive the update, and the starting volume of 0.5
    // gives way to the volume at this level.
    levels[1] = 11.0f;
    UnsteadyNetworkData data;
    g_UnsteadyHydraulics = 1;
    const double volume = basin.UpdateStorageForStep(1, 1.0, &data);
    EXPECT_NEAR(volume, basin.VolumeAtLevel(11.0, 0), 1e-6);
    EXPECT_FLOAT_EQ(levels[1], 11.0f);

    // A large basin keeps its balance and takes the level from it.
    basin.m_StorageValues = {100.0f, 400.0f, 900.0f};
    // The volume at level 11: (100 + 400 + √(100 × 400)) / 3 = 700 / 3 m³.
    basin.m_Volume = 700.0 / 3.0;
    // Deliberately not the level of the stored volume, so the 11 found below shows that the update
    // replaced it.
    levels[2] = 10.0f;
    basin.UpdateStorageForStep(2, 1.0, &data);
    EXPECT_NEAR(basin.m_Volume, 700.0 / 3.0, 1e-6);
    EXPECT_NEAR(levels[2], 11.0f, 1e-4);
}

// Flows in the link records are in ft³/s while the basin's volume is in m³, so the balance has to
// convert them.
TEST_F(BasinRoutingTest, BalanceReadsEngineFlowsInCubicFeet)
{
    Connect(true);
    UnsteadyNetworkData data;
    data.m_Links.resize(2);
    inlet.m_ModelIndices.link = 0;
    outlet.m_ModelIndices.link = 1;
    data.m_Links[0].m_NewFlow = 10.0f;
    data.m_Links[1].m_NewFlow = 4.0f;
    basin.m_Volume = 100.0;
    levels[0] = levels[1] = 10.5f;
    g_UnsteadyHydraulics = 1;
    basin.UpdateStorageForStep(1, 2.0, &data);
    // Two minutes are 120 s and the net inflow is 10 - 4 = 6 ft³/s, so the basin gains 720 ft³,
    // about 20.39 m³.
    EXPECT_NEAR(basin.m_Volume, 100.0 + 120.0 * 6.0 * 0.3048 * 0.3048 * 0.3048, 1e-4);
}

// ----- Engine records

class BasinRecordTest : public BasinFixture {
protected:
    void SetUp() override
    {
        BasinFixture::SetUp();
        // The records are made before the basin writes any, because the indexed accessors throw
        // beyond those that exist.
        data.m_Nodes.resize(6);
        data.m_Links.resize(6);
        data.m_Structures.resize(6);
        data.m_Storages.resize(2);
        data.m_Curves.resize(2);
        data.m_Orifices.resize(2);
        // The node part writes the basin's node first: record 0, at the outlet pipe's invert.
        basin.m_Connected = 1;
    }
    UnsteadyNetworkData data;
    // Each count is also the index of the next free record of its kind, so a second call writes
    // after the first instead of over it.
    UnsteadyModelCounters counters;
};

TEST_F(BasinRecordTest, PlainBasinIsAStorageNodeOverItsOwnTable)
{
    Connect();
    outlet.m_UpstreamInvert = 10.4f;   // above the floor, to which the basin's node reaches down
    // 700 / 3 m³ fills the basin to level 11, which is the initial depth of 1 m over the floor
    // checked below.
    basin.m_InitialStorage = 700.0f / 3.0f;
    basin.AddToHydraulicModel(0, data, counters);
    const UnsteadyNodeRecord& node = data.m_Nodes[0];
    EXPECT_FLOAT_EQ(node.m_InvertLevel, 10.0f);
    EXPECT_EQ(node.m_NodeType, kUnsteadyStorage);
    EXPECT_EQ(node.m_SubIndex, 0);
    EXPECT_FLOAT_EQ(node.m_FullDepth, 999.0f);
    EXPECT_NEAR(node.m_InitialDepth, 1.0f, 1e-4);
    EXPECT_EQ(data.m_Storages[0].m_CurveIndex, 0);
    EXPECT_EQ(data.m_Curves[0].m_Table.m_TypeCode, 0);
    // The curve points into the basin's own vectors, so they must not be resized or destroyed
    // while the records are in use.
    EXPECT_EQ(data.m_Curves[0].m_X, basin.m_StorageLevels.data());
    EXPECT_EQ(data.m_Curves[0].m_Y, basin.m_StorageValues.data());
    EXPECT_EQ(data.m_Curves[0].m_PointCount, 3);
    ASSERT_EQ(data.m_CurveOwners.size(), 1u);
    EXPECT_EQ(data.m_CurveOwners[0], &basin);
    EXPECT_EQ(counters.storages, 1);
    EXPECT_EQ(counters.curves, 1);
    EXPECT_EQ(counters.nodes, 1);
    EXPECT_EQ(basin.m_HedStorageNodeIndex, -1);

    // The same table now holds volumes instead of areas, and the curve's type code has to tell the
    // engine so. The second call takes curve 1.
    g_BasinStorageByArea = 0;
    basin.AddToHydraulicModel(0, data, counters);
    EXPECT_EQ(data.m_Curves[1].m_Table.m_TypeCode, 8);
}

// The basin's first node becomes a small junction at the outlet and the storage moves to a node of
// its own. Water passes over the weir from node 0 to node 1 when the junction is high, and returns
// by the orifice from node 1 to node 0.
TEST_F(BasinRecordTest, HighEarlyDischargeAddsAStorageNodeBehindAWeirAndAnOrifice)
{
    Connect();
    outlet.m_UpstreamInvert = 10.4f;
    outlet.m_Barrels = 2;
    basin.m_HighEarlyDischarge = 1;
    basin.m_HedCrestLevel = 11.0f;
    basin.m_HedCrestLength = 4.0f;
    basin.AddToHydraulicModel(0, data, counters);

    EXPECT_EQ(data.m_Nodes[0].m_NodeType, kUnsteadyJunction);
    // 1.5 × the 0.375 m diameter × 2 barrels × the 4 m crest length = 4.5 m².
    EXPECT_NEAR(data.m_Nodes[0].m_PondedArea, 1.5f * 0.375f * 2.0f * 4.0f, 1e-5);
    const UnsteadyNodeRecord& extra = data.m_Nodes[1];
    EXPECT_EQ(basin.m_HedStorageNodeIndex, 1);
    EXPECT_EQ(extra.m_NodeType, kUnsteadyStorage);
    EXPECT_EQ(extra.m_Owner, &basin);
    EXPECT_FLOAT_EQ(extra.m_InvertLevel, 10.0f);
    EXPECT_STREQ(extra.m_Name, "B1");

    const UnsteadyLinkRecord& weir = data.m_Links[0];
    EXPECT_EQ(weir.m_LinkType, kUnsteadyStructureLink);
    EXPECT_EQ(weir.m_UpstreamNode, 0);
    EXPECT_EQ(weir.m_DownstreamNode, 1);
    EXPECT_EQ(data.m_Structures[0].m_StructureKind, 0);
    EXPECT_FLOAT_EQ(data.m_Structures[0].m_WeirCoefficient, 1.6f);
    EXPECT_FLOAT_EQ(data.m_Structures[0].m_WeirLength, 4.0f);
    // The crest is measured from the floor: 11.0 - 10.0 = 1.0 m.
    EXPECT_NEAR(data.m_Structures[0].m_CrestHeight, 1.0f, 1e-5);

    const UnsteadyLinkRecord& back = data.m_Links[1];
    EXPECT_EQ(back.m_LinkType, kUnsteadyOrificeLink);
    EXPECT_EQ(back.m_UpstreamNode, 1);
    EXPECT_EQ(back.m_DownstreamNode, 0);
    EXPECT_EQ(back.m_Section.m_Shape, 1);
    // The return opening has the full area of both outlet barrels, about 0.221 m², not that of the
    // basin's 150 mm orifice.
    EXPECT_NEAR(back.m_Section.m_FullArea, 3.14159f / 4.0f * 0.375f * 0.375f * 2.0f, 1e-5);
    EXPECT_EQ(data.m_Orifices[0].m_FlowLaw, 1);
    EXPECT_FLOAT_EQ(data.m_Orifices[0].m_DischargeCoefficient, 0.65f);
    EXPECT_EQ(counters.nodes, 2);
    EXPECT_EQ(counters.links, 2);
    EXPECT_EQ(counters.structures, 1);
    EXPECT_EQ(counters.orifices, 1);
}

// The pit becomes a second node at the outlet pipe's invert, and the link from the basin to it
// follows the sag capacity table of the chosen pit size.
TEST_F(BasinRecordTest, PitSumpOutletAddsAPitFedOverTheSagTable)
{
    Connect();
    g_ProceduresVersion = 2019.0;
    basin.m_OutletType = CDetentionBasin::kOutletPitOrSump;
    basin.m_PitFamilyIndex = AddPitFamily();
    basin.m_PitSizeIndex = 0;
    basin.m_GrateLevelMode = 1;
    basin.m_GrateLevel = "10.2";
    basin.AddToHydraulicModel(0, data, counters);
    ASSERT_EQ(basin.m_PitNodeIndex, 1);
    const UnsteadyNodeRecord& pit = data.m_Nodes[1];
    EXPECT_FLOAT_EQ(pit.m_InvertLevel, 9.9f);
    EXPECT_NEAR(pit.m_PondedArea, 2.0f * outlet.m_BarrelArea, 1e-6);
    const UnsteadyStructureRecord& sag = data.m_Structures[0];
    EXPECT_EQ(sag.m_StructureKind, 7);
    EXPECT_EQ(sag.m_SagTableCount, 3);
    // The record borrows the table from the global pit list, so the family must outlive the
    // records.
    EXPECT_EQ(sag.m_SagDepths, g_PitFamilyList[0]->GetSize(0)->m_SagDepth.data());
    // The grate's own level of 10.2 is 0.2 m above the floor at 10.0.
    EXPECT_NEAR(sag.m_CrestHeight, 0.2f, 1e-5);
    EXPECT_EQ(data.m_Links[0].m_UpstreamNode, 0);
    EXPECT_EQ(data.m_Links[0].m_DownstreamNode, 1);
}

// Seepage is modelled as a link from the basin's node to an outfall far enough below for its level
// not to matter to the loss.
TEST_F(BasinRecordTest, InfiltrationDrainsToAnOutfallTenMetresDown)
{
    basin.m_FloorPermeable = 1;
    basin.m_HydraulicConductivity = 1e-5f;
    // The rating has to be built first, since the structure record points at its flows.
    basin.BuildInfiltrationRating();
    basin.m_ModelIndices.node = 0;   // the basin's own record
    data.m_Nodes[0].m_InvertLevel = 10.4f;
    // Record 0 is the basin's own node, so the node count starts at 1 and the outfall takes record
    // 1.
    int nodes = 1, outfalls = 0, links = 0, structures = 0;
    basin.AddInfiltrationToUnsteadyModel(data, nodes, outfalls, links, structures);
    EXPECT_EQ(data.m_Nodes[1].m_NodeType, kUnsteadyOutfall);
    // Ten metres below the node's invert: 10.4 - 10 = 0.4.
    EXPECT_NEAR(data.m_Nodes[1].m_InvertLevel, 0.4f, 1e-5);
    // The flap gate stops water from coming back out of the outfall.
    EXPECT_EQ(data.m_Links[0].m_FlapGate, 1);
    EXPECT_EQ(data.m_Structures[0].m_StructureKind, 6);
    EXPECT_EQ(data.m_Structures[0].m_TableCount, 2);
    EXPECT_EQ(data.m_Structures[0].m_TableFlows, basin.m_InfiltrationRatingFlows.data());
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(outfalls, 1);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(structures, 1);
}

TEST_F(BasinRoutingTest, ResultsRowShowsPeaksOfTheBasinAndItsOutlet)
{
    Connect();
    // The peak arrays must exist before a storm's value can be written to them.
    outlet.AllocatePeakArrays(1);
    outlet.m_PeakFlow[0] = 0.2f;
    basin.m_HighestLevelPerStorm = {10.5f};
    basin.m_PeakVolume = 123.46;
    basin.m_PeakOutflow = 0.25;
    std::string text;
    basin.FormatResultsRow(text, 0);
    // Levels have two decimals, volumes one and flows three, so 123.46 is shown as 123.5. The
    // basin's peak outflow of 0.250 comes before the pipe's peak flow of 0.200.
    EXPECT_EQ(text, "B1\t10.50\t123.5\t0.250\t0.200\t0.000\r\n");
}

} // namespace
