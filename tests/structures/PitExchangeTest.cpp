// The pit in the unsteady model and its exchange rows and records.

#include "PitFixture.h"

#include "support/ExchangeTextReader.h"
#include "support/TestSupport.h"
#include "app/Globals.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "solvers/UnsteadyNetworkData.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

// Drives one pit through its two kinds of output: the records it adds to the unsteady network
// data, and the text rows, XML, MapInfo and shapefile records it writes. Each test takes a
// complete pit from Pit, changes the few fields it is about, calls one writer and compares the
// outcome exactly or within a small tolerance. Model supplies the record arrays and counters, and
// the pit enters it as node 0. Many expected values also depend on globals such as the procedures
// version, the lite flag and the results flag, so these must be set before the pit is added or
// written. Pipes, routes and storms are linked by plain pointer and belong to the test.
class PitExchangeTest : public PitFixture {
protected:
    void SetUp() override
    {
        PitFixture::SetUp();
        // Unit scale and zero offsets leave only the sign of y to differ between drawing and map,
        // so the expected coordinates can be read straight from m_X and m_Y.
        g_MapScale = 1.0;
        g_MapOffset = 0.0;
        g_MapOriginX = 0.0;
        g_MapOriginY = 0.0;
        // A baseline later than 2012.06, the value at which the ponded area expectations change.
        // Tests of older behaviour overwrite it after SetUp.
        g_ProceduresVersion = 2020.01;
        g_EnsembleMode = 0;
        // One size, S1, at index 0, with a three-point on-grade table and a two-point sag table.
        // The table counts 3 and 2 expected in the structure records come from here.
        m_Family = AddFamily("Fam", {{{0.0f, 0.1f, 0.2f}, {0.0f, 0.08f, 0.12f}, {0.0f, 0.1f}, {0.0f, 0.05f}, "S1"}});
    }
    void TearDown() override
    {
        // Globals outlive a test, so the flags raised by the lite and overflow link tests are
        // lowered here. The map settings and the version need no reset, as SetUp assigns them
        // afresh.
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_EnsembleMode = 0;
        PitFixture::TearDown();
    }

    // A complete pit of the family at drawing point (3, 4), map point (3, -4).
    std::unique_ptr<CPit> Pit(int kind)
    {
        // An Illudas pit has neither family nor size, so both indices are -1. Its records then
        // show empty or N/A cells in those places.
        auto pit = MakePit(kind, kind == CPit::kIlludas ? -1 : m_Family, kind == CPit::kIlludas ? -1 : 0);
        pit->SetName("P1");
        pit->m_Id = 5;
        pit->m_X = 3.0;
        pit->m_Y = 4.0;
        // The surface level is held as text. The model tests expect it as the number 12.5 and the
        // writers print the text.
        pit->m_SurfaceLevelText = "12.5";
        pit->m_Ku = 1.5f;
        pit->m_BlockingFactor = 0.5f;
        // The fourth coefficient has two uses: for a sag pit it is the ponding volume, here 7 m³,
        // while the old row format prints it as the fourth on-grade coefficient.
        pit->m_Coefficients[3] = 7.0f;
        pit->m_FullDepth = 0.3f;
        // Without this flag a row shrinks to name, type, position and identity, as the incomplete
        // pit in the Version 15 rows shows.
        pit->m_DataComplete = 1;
        return pit;
    }

    // Diameter is in millimetres and inverts are in metres, with a fixed fall of 1 m. The pit gets
    // only the raw pointer, so the caller must hold the returned pipe for as long as the pit is
    // used.
    static std::unique_ptr<CPipe> Outlet(float diameter, float upstreamInvert, int barrels = 1)
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->m_Diameter = diameter;
        pipe->m_UpstreamInvert = upstreamInvert;
        pipe->m_DownstreamInvert = upstreamInvert - 1.0f;
        pipe->m_Barrels = barrels;
        return pipe;
    }

    // Records enough for one pit; the node part writes the pit's surface node as record 0.
    struct Model {
        UnsteadyNetworkData data;
        UnsteadyModelCounters counters;
        Model()
        {
            // Two nodes, because a connected pit fills a surface node and a pit node below it. One
            // record of each other kind is enough for a single pit, so a Model takes one Add only.
            data.m_Nodes.resize(2);
            data.m_Links.resize(1);
            data.m_Structures.resize(1);
            data.m_Storages.resize(1);
            data.m_Curves.resize(1);
            data.m_CurveOwners.resize(1);
        }
        // The flag must be set before the call: a pit that is not connected gets no node record,
        // and then nothing else is added either.
        void Add(CPit& pit)
        {
            pit.m_Connected = 1;   // as the run's preparation finds a pit with links
            pit.AddToHydraulicModel(0, data, counters);
        }
        // Index 0 is the number Add passes in for the surface node. The pit node takes the next
        // free record, 1, which the pit keeps as secondNode.
        UnsteadyNodeRecord& Surface() { return data.m_Nodes[0]; }
        UnsteadyNodeRecord& PitNode() { return data.m_Nodes[1]; }
    };

    int m_Family = -1;
};

// Area in m² of a 600 mm pipe: 0.6² = 0.36, so about 0.28274. The five-decimal pi is close enough
// for the tolerances used with it.
constexpr double kArea600 = 3.14159 * 0.36 / 4.0;

TEST_F(PitExchangeTest, SagPitWithoutPondTableGetsFunctionalStorage)
{
    auto pit = Pit(CPit::kSag);
    pit->m_FullDepth = 1.0f;
    // Two barrels, so that a result which ignored the barrel count would show in the pit node's
    // ponded area.
    auto outlet = Outlet(600.0f, 10.0f, 2);
    pit->m_OutgoingLink = outlet.get();
    CStorm storm;
    storm.m_RunLength = 60.0f;
    storm.m_ComputationStep = 0.7f;
    pit->m_RunStorm = &storm;

    Model model;
    model.Add(*pit);
    EXPECT_EQ(model.counters.nodes, 2);
    EXPECT_EQ(model.counters.links, 1);
    EXPECT_EQ(model.counters.structures, 1);
    EXPECT_EQ(model.counters.storages, 1);
    EXPECT_EQ(model.counters.outfalls, 0);
    EXPECT_EQ(model.counters.curves, 0);

    // E = 2 x 7 / 1 = 14: the pond holds its whole volume, 7 m³, at its full depth of 1 m
    // (E/4 + 3E/4 y² integrates to E/2 over 0..1).
    const UnsteadyStorageRecord& storage = model.data.m_Storages[0];
    // A curve index of -1 means the pond area comes from constant + coefficient x depth^exponent
    // and not from a table.
    EXPECT_EQ(storage.m_CurveIndex, -1);
    // E/4 = 14/4 = 3.5 and 3E/4 = 10.5, the two parts of the area formula.
    EXPECT_NEAR(storage.m_ConstantArea, 3.5f, 1e-5);
    EXPECT_NEAR(storage.m_AreaCoefficient, 10.5f, 1e-5);
    EXPECT_NEAR(storage.m_ConstantArea + storage.m_AreaCoefficient / 3.0f, 7.0f, 1e-5);
    EXPECT_EQ(storage.m_AreaExponent, 2.0f);
    UnsteadyNodeRecord& surface = model.Surface();
    // The ponded area is the storage area at full depth: 3.5 + 10.5 x 1² = 14.
    EXPECT_NEAR(surface.m_PondedArea, 14.0f, 1e-5);
    EXPECT_EQ(surface.m_NodeType, kUnsteadyStorage);
    EXPECT_EQ(surface.m_SubIndex, 0);
    EXPECT_FLOAT_EQ(surface.m_InvertLevel, 12.5f);
    EXPECT_EQ(surface.m_FullDepth, 1.0f);
    EXPECT_EQ(surface.m_SurchargeDepth, 0.0f);

    UnsteadyNodeRecord& node = model.PitNode();
    EXPECT_STREQ(node.m_Name, "P1");
    EXPECT_EQ(node.m_NodeType, kUnsteadyJunction);
    EXPECT_EQ(node.m_InvertLevel, 10.0f);
    // Outside the lite model the pit node gets this fixed large depth. The lite test expects one
    // worked out from the levels instead.
    EXPECT_EQ(node.m_FullDepth, 9999.0f);
    EXPECT_EQ(node.m_SurchargeDepth, 0.0f);
    // Twice the outlet area times its two barrels: 2 x 0.28274 x 2 = 1.131.
    EXPECT_NEAR(node.m_PondedArea, 2.0 * kArea600 * 2.0, 1e-5);

    const UnsteadyLinkRecord& link = model.data.m_Links[0];
    EXPECT_STREQ(link.m_Name, "P1");
    EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
    EXPECT_EQ(link.m_SubIndex, 0);
    // The inlet is a link from the surface node down to the pit node, and its sub-index leads to
    // the structure record.
    EXPECT_EQ(link.m_UpstreamNode, 0);
    EXPECT_EQ(link.m_DownstreamNode, 1);
    EXPECT_EQ(link.m_BypassLink, -1);

    const UnsteadyStructureRecord& structure = model.data.m_Structures[0];
    const CPitSize* size = pit->GetPitSize();
    // Stops the test here if the size lookup fails, because the checks below dereference the
    // pointer.
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(structure.m_StructureKind, 7);
    EXPECT_EQ(structure.m_SagTableCount, 2);
    // Addresses are compared, not contents. The record only refers to the tables of the pit size,
    // so these must stay in place for as long as the network data is used.
    EXPECT_EQ(structure.m_SagDepths, size->m_SagDepth.data());       // the data base's own table
    EXPECT_EQ(structure.m_SagCapacities, size->m_SagCapacity.data());
    // -1 stands for no cap on the inlet flow. The lite sag pit below is the case that gets a
    // positive one.
    EXPECT_EQ(structure.m_CapacityCap, -1.0f);
    EXPECT_EQ(structure.m_BlockingFactor, 0.5f);
    EXPECT_EQ(pit->m_ModelIndices.secondNode, 1);
    EXPECT_EQ(pit->m_ModelIndices.link, 0);
    EXPECT_EQ(pit->m_ModelIndices.structure, 0);
    // For a sag pit this index leads to its storage record, which is why it is 0 although no
    // outfall was counted. The pond table test reads the storage through it.
    EXPECT_EQ(pit->m_ModelIndices.outfall, 0);

    // int(60 / 0.7 + 0.999) + 1 = 87 steps of stored volume for the storm.
    ASSERT_EQ(pit->m_StepSeries.size(), 1u);
    // 60 / 0.7 is 85.71, adding 0.999 gives 86.71, the cut to a whole number leaves 86, and the
    // last 1 makes 87.
    EXPECT_EQ(pit->m_StepSeries[0].size(), 87u);
}

TEST_F(PitExchangeTest, SagPitPondTableBecomesACurve)
{
    auto pit = Pit(CPit::kSag);
    pit->m_HasPondTable = 1;
    // Elevations are levels, not depths, and start at the surface level of 12.5. They reach the
    // curve unchanged.
    pit->m_PondElevations = {12.5f, 12.7f, 12.9f};
    pit->m_PondAreas = {0.0f, 20.0f, 60.0f};
    Model model;
    model.Add(*pit);
    EXPECT_EQ(model.counters.curves, 1);
    // Without an outlet the node part first takes the surface node for an outfall; as a storage it
    // uses the first storage record and no outfall.
    EXPECT_EQ(model.counters.storages, 1);
    EXPECT_EQ(model.counters.outfalls, 0);
    EXPECT_EQ(model.data.m_Nodes[0].m_NodeType, kUnsteadyStorage);
    // Must hold before the index is cast to an unsigned type below, where -1 would turn into a
    // huge subscript.
    ASSERT_EQ(pit->m_ModelIndices.outfall, 0);
    const UnsteadyStorageRecord& storage = model.data.m_Storages[static_cast<std::size_t>(pit->m_ModelIndices.outfall)];
    EXPECT_EQ(storage.m_CurveIndex, 0);
    const UnsteadyCurveRecord& curve = model.data.m_Curves[0];
    EXPECT_EQ(curve.m_Table.m_TypeCode, 0);
    // The curve points into the pit's own vectors, so the pit must outlive the network data and
    // the vectors must not grow in the meantime.
    EXPECT_EQ(curve.m_X, pit->m_PondElevations.data());
    EXPECT_EQ(curve.m_Y, pit->m_PondAreas.data());
    EXPECT_EQ(curve.m_PointCount, 3);
    // The owner array runs parallel to the curves: entry 0 names the pit that supplied curve 0.
    EXPECT_EQ(model.data.m_CurveOwners[0], pit.get());
    // Without an outlet pipe the pit node sits at the surface with a ponded area of 1.
    EXPECT_FLOAT_EQ(model.PitNode().m_InvertLevel, 12.5f);
    EXPECT_EQ(model.PitNode().m_PondedArea, 1.0f);
}

TEST_F(PitExchangeTest, SagPitWithOverflowRouteMayFillToTheRoute)
{
    struct Case {
        float routeInvertAboveSurface;
        float fullDepth;
        float surfaceFullDepth;
    };
    // The surface node's depth is the larger of the pit's full depth and the route's height above
    // the surface: max(0.3, 0.4) = 0.4, then max(0.3, 0.1) = 0.3.
    for (const Case& c : {Case{0.4f, 0.3f, 0.4f}, Case{0.1f, 0.3f, 0.3f}}) {
        SCOPED_TRACE(c.routeInvertAboveSurface);
        auto pit = Pit(CPit::kSag);
        pit->m_FullDepth = c.fullDepth;
        COverflowRoute route;
        route.m_UpstreamInvert = 12.5f + c.routeInvertAboveSurface;
        pit->m_OutgoingRoutes.AddTail(&route);
        Model model;
        model.Add(*pit);
        // A tolerance is needed because the height comes from 12.5 + 0.4 less 12.5 in single
        // precision, which does not give back exactly 0.4.
        EXPECT_NEAR(model.Surface().m_FullDepth, c.surfaceFullDepth, 1e-5);
        // The route brings a surcharge depth of 2, where the sag pit without a route had 0.
        EXPECT_EQ(model.Surface().m_SurchargeDepth, 2.0f);
    }
}

TEST_F(PitExchangeTest, OnGradePitPondedAreaAndReverseFlowArea)
{
    struct Case {
        double procedures;
        int ensemble;
        bool route;
        float pondedArea;
    };
    // Twice the area of the single-barrel outlet, about 0.5655, expected once an overflow route
    // leaves the pit.
    const float b = static_cast<float>(2.0 * kArea600);
    // Without a route, version 2012.051 still counts with the older procedures and 2012.06 with
    // the later ones. Ensemble mode gives 9999 even at 2012.05, and a route replaces either value
    // with the area worked out from the outlet.
    const Case cases[] = {
        {2012.05, 0, false, std::numeric_limits<float>::infinity()},
        {2012.051, 0, false, std::numeric_limits<float>::infinity()},
        {2012.06, 0, false, 9999.0f},
        {2012.05, 1, false, 9999.0f},
        {2012.05, 0, true, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedures);
        g_ProceduresVersion = c.procedures;
        g_EnsembleMode = c.ensemble;
        auto pit = Pit(CPit::kOnGrade);
        auto outlet = Outlet(600.0f, 11.0f);
        pit->m_OutgoingLink = outlet.get();
        COverflowRoute route;
        if (c.route) pit->m_OutgoingRoutes.AddTail(&route);
        Model model;
        model.Add(*pit);
        // This comparison accepts two equal infinities, which the first two cases rely on.
        EXPECT_FLOAT_EQ(model.Surface().m_PondedArea, c.pondedArea);
        const UnsteadyStructureRecord& structure = model.data.m_Structures[0];
        EXPECT_EQ(structure.m_StructureKind, 8);
        EXPECT_EQ(structure.m_TableCount, 3);
        // Again an address: the on-grade tables stay with the pit size and are not copied into the
        // record.
        EXPECT_EQ(structure.m_ApproachFlows, pit->GetPitSize()->m_OnGradeFlow.data());
        EXPECT_EQ(structure.m_CapturedFlows, pit->GetPitSize()->m_OnGradeCaptured.data());
        EXPECT_EQ(structure.m_SagTableCount, 2);
        EXPECT_FLOAT_EQ(structure.m_DischargeCoefficient, 0.025f);
        EXPECT_NEAR(structure.m_ReverseFlowArea, kArea600, 1e-6);
        EXPECT_EQ(model.counters.outfalls, 0);
        EXPECT_TRUE(pit->m_StepSeries.empty());
    }

    // Later procedures: the outlet's barrels count, and a larger incoming pipe sets the area.
    g_ProceduresVersion = 2020.01;
    auto pit = Pit(CPit::kOnGrade);
    auto outlet = Outlet(600.0f, 11.0f, 2);
    auto big = Outlet(900.0f, 12.0f);
    pit->m_OutgoingLink = outlet.get();
    {
        // A new Model for each call, because the counters move on with every pit and the arrays
        // have room for one.
        Model model;
        model.Add(*pit);
        // Both barrels count: 2 x 0.28274 = 0.5655.
        EXPECT_NEAR(model.data.m_Structures[0].m_ReverseFlowArea, 2.0 * kArea600, 1e-6);
    }
    pit->m_IncomingLinks.AddTail(big.get());
    {
        Model model;
        model.Add(*pit);
        // The 900 mm pipe has 0.6362 m², more than the 0.5655 of the two outlet barrels, so it
        // sets the area.
        EXPECT_NEAR(model.data.m_Structures[0].m_ReverseFlowArea, 3.14159 * 0.81 / 4.0, 1e-6);
    }
    // Without an outlet pipe, an orifice leaving the pit: three times its area.
    pit->m_OutgoingLink = nullptr;
    COrifice orifice;
    // The orifice diameter is text in millimetres: "200" gives 0.2² = 0.04 in the area, and three
    // times that area is about 0.0942 m².
    orifice.m_Diameter = "200";
    orifice.m_CrestLevel = 11.8f;
    pit->m_OutgoingRoutes.AddTail(&orifice);
    Model model;
    model.Add(*pit);
    EXPECT_NEAR(model.data.m_Structures[0].m_ReverseFlowArea, 3.0 * 3.14159 * 0.04 / 4.0, 1e-6);
    EXPECT_FLOAT_EQ(model.PitNode().m_InvertLevel, 11.8f);   // the orifice's crest
}

TEST_F(PitExchangeTest, PitNodeSitsAtTheLowestOutlet)
{
    auto pit = Pit(CPit::kOnGrade);
    auto outlet = Outlet(600.0f, 11.0f);
    auto twin = Outlet(300.0f, 10.6f);
    pit->m_OutgoingLink = outlet.get();
    // The twin pipe is held apart from the outgoing link, so both inverts must be looked at. The
    // lower of 11.0 and 10.6 wins.
    pit->m_TwinPipe = twin.get();
    Model model;
    model.Add(*pit);
    EXPECT_FLOAT_EQ(model.PitNode().m_InvertLevel, 10.6f);
}

TEST_F(PitExchangeTest, LiteModelDepthsAndBoltedLid)
{
    // Both flags stay raised for all three blocks. The last block also lowers the version, so it
    // has to stay last.
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 1;
    {
        // A bolted-down lid: the surface node 100 m up, the inlet fully blocked.
        auto pit = Pit(CPit::kOnGrade);
        pit->BoltDownLid() = 1;
        auto outlet = Outlet(600.0f, 11.0f);
        pit->m_OutgoingLink = outlet.get();
        Model model;
        model.Add(*pit);
        EXPECT_FLOAT_EQ(model.Surface().m_InvertLevel, 112.5f);
        // The bolted lid overrides the pit's own blocking factor of 0.5.
        EXPECT_EQ(model.data.m_Structures[0].m_BlockingFactor, 1.0f);
        EXPECT_EQ(model.Surface().m_FullDepth, 0.0f);
        EXPECT_EQ(model.Surface().m_SurchargeDepth, 0.0f);
        // The depth runs from the outlet invert up to the raised surface node: 112.5 - 11.0 =
        // 101.5.
        EXPECT_FLOAT_EQ(model.PitNode().m_FullDepth, 101.5f);
        EXPECT_EQ(model.data.m_Links[0].m_Section.m_FullDepth, 0.0f);
        EXPECT_EQ(model.data.m_Structures[0].m_CapacityCap, -1.0f);
    }
    {
        // A sag pit: both nodes deeper by the pond, the outlet's flow at the surface as the cap.
        auto pit = Pit(CPit::kSag);
        auto outlet = Outlet(600.0f, 11.0f);
        pit->m_OutgoingLink = outlet.get();
        Model model;
        model.Add(*pit);
        EXPECT_FLOAT_EQ(model.Surface().m_FullDepth, 0.3f);
        // From the outlet invert to the surface is 12.5 - 11.0 = 1.5, and the pond adds 0.3. The
        // link section gets the same 1.8.
        EXPECT_FLOAT_EQ(model.PitNode().m_FullDepth, 1.8f);
        EXPECT_FLOAT_EQ(model.data.m_Links[0].m_Section.m_FullDepth, 1.8f);
        EXPECT_FLOAT_EQ(model.data.m_Structures[0].m_CapacityCap, pit->MaxOutletFlowAtSurface(outlet.get()));
        // The line above compares the cap with the pit's own calculation, so this one makes sure
        // that the two do not agree merely by both being zero.
        EXPECT_GT(model.data.m_Structures[0].m_CapacityCap, 0.0f);
        EXPECT_GT(model.Surface().m_PondedArea, 0.0f);
    }
    {
        // Before 2012.06 neither node has a ponded area.
        g_ProceduresVersion = 2012.05;
        auto pit = Pit(CPit::kSag);
        Model model;
        model.Add(*pit);
        EXPECT_EQ(model.Surface().m_PondedArea, 0.0f);
        EXPECT_EQ(model.PitNode().m_PondedArea, 0.0f);
    }
}

TEST_F(PitExchangeTest, NothingBeyondTheNodeWithoutANodeRecord)
{
    auto pit = Pit(CPit::kSag);
    Model model;
    // Calls the pit directly, because Model::Add would set the connected flag and the pit would
    // then get its nodes.
    pit->AddToHydraulicModel(0, model.data, model.counters);
    EXPECT_EQ(model.counters.nodes, 0);
    // -1 marks a pit without a node record. The call ends before any link or stored volume series
    // is made.
    EXPECT_EQ(pit->m_ModelIndices.node, -1);
    EXPECT_EQ(model.counters.links, 0);
    EXPECT_TRUE(pit->m_StepSeries.empty());
}

TEST_F(PitExchangeTest, BadStormStepIsAnError)
{
    auto pit = Pit(CPit::kSag);
    CStorm storm;
    // 1e9 / 0.01 is 1e11 steps, far beyond the range of an int, so the count has to be refused and
    // not converted.
    storm.m_RunLength = 1.0e9f;
    storm.m_ComputationStep = 0.01f;
    pit->m_RunStorm = &storm;
    Model model;
    EXPECT_THROW(model.Add(*pit), std::invalid_argument);
    storm.m_RunLength = 60.0f;
    // A zero step would be the divisor in the step count, so it is refused even though the run
    // length is now ordinary.
    storm.m_ComputationStep = 0.0f;
    Model second;
    EXPECT_THROW(second.Add(*pit), std::invalid_argument);
}

TEST_F(PitExchangeTest, OverflowLinksEnteringThePit)
{
    g_UnsteadyHydraulics = 1;
    auto pit = Pit(CPit::kOnGrade);
    auto pipe = Outlet(300.0f, 13.0f);
    // The links get different numbers, so the expected list 7, 4, 9 shows exactly which were taken
    // and in what order.
    pipe->m_ModelIndices.link = 1;
    COverflowRoute split;   // divided into reaches: its last reach enters the pit
    // A divided route is entered by the number of its last reach, 7, and not by its own link
    // number, 6.
    split.m_LastReachLink = 7;
    split.m_ModelIndices.link = 6;
    COverflowRoute plain;
    plain.m_ModelIndices.link = 4;
    CWeir parabolic;
    parabolic.m_WeirType = kWeirParabolic;
    parabolic.m_ModelIndices.link = 9;
    // This weir keeps its default type and is left out, as are the pipe and the orifice. The two
    // routes and the parabolic weir are the links kept.
    CWeir transverse;
    transverse.m_ModelIndices.link = 10;
    COrifice orifice;
    orifice.m_ModelIndices.link = 11;
    // The casts give every element the one pointer type that the braced list needs.
    for (CConveyance* link : {static_cast<CConveyance*>(pipe.get()), static_cast<CConveyance*>(&split),
                              static_cast<CConveyance*>(&plain), static_cast<CConveyance*>(&parabolic),
                              static_cast<CConveyance*>(&transverse), static_cast<CConveyance*>(&orifice)})
        pit->m_IncomingLinks.AddTail(link);
    UnsteadyNetworkData data;
    data.m_Structures.resize(2);
    // The second structure record, so that writing to record 0 by mistake would show.
    pit->m_ModelIndices.structure = 1;

    pit->RegisterOverflowLinks(data);
    // The reference stays valid through the later calls because the structure array is not
    // resized. Each check therefore sees the latest state.
    const UnsteadyStructureRecord& structure = data.m_Structures[1];
    ASSERT_EQ(structure.m_LinkedLinkCount, 3);
    EXPECT_EQ(pit->m_OverflowLinkIndices, (std::vector<int>{7, 4, 9}));
    // The record points at the pit's own list, so it must be set anew whenever the list is
    // rebuilt, and the pit must outlive its use.
    EXPECT_EQ(structure.m_LinkedLinks, pit->m_OverflowLinkIndices.data());

    // Again: the old list goes first, not doubled.
    pit->RegisterOverflowLinks(data);
    EXPECT_EQ(structure.m_LinkedLinkCount, 3);

    // The lite model keeps none.
    g_LiteHydraulics = 1;
    // Registering again in the lite model clears the record as well as the list, so no pointer to
    // the earlier entries remains.
    pit->RegisterOverflowLinks(data);
    EXPECT_EQ(structure.m_LinkedLinkCount, 0);
    EXPECT_EQ(structure.m_LinkedLinks, nullptr);
    EXPECT_TRUE(pit->m_OverflowLinkIndices.empty());
}

// ---------------------------------------------------------------------------------------------
// Rows

TEST_F(PitExchangeTest, Version15Rows)
{
    {
        // Safe pond depths never given: the minor one's cell left empty (a paste of the row refuses
        // 99999.00, outside 0.05 to 5 m), no major one.
        auto pit = Pit(CPit::kSag);
        std::string row;
        pit->FormatDataRowWithId(row);
        // The row ends at the empty cell of the minor depth. A major depth that was never given
        // adds no cell at all.
        EXPECT_EQ(row, "P1\tSag\tFam\tS1\t7\t1.5\t12.5\t0.3\t0\t0.5\t3.000\t-4.000\tNo\t5\t1 x Ku\tNo\tNew\t\t\t\r\n");
        pit->m_MajorSafeDepth = 0.45f;
        pit->m_MinorSafeDepth = 0.2f;
        pit->m_PitWidthText = "900";
        pit->m_InflowAlignment = 0;
        pit->m_PartFullMethod = CPit::kQudmMethod;
        // The same string is passed again and must then hold the new row alone, so the formatter
        // replaces its content.
        pit->FormatDataRowWithId(row);
        EXPECT_EQ(row, "P1\tSag\tFam\tS1\t7\t1.5\t12.5\t0.3\t0\t0.5\t3.000\t-4.000\tNo\t5\tQUDM\tNo\tNew\t900\tNo\t0.20\t0.45\r\n");
    }
    {
        auto pit = Pit(CPit::kOnGrade);
        pit->BoltDownLid() = 1;
        pit->m_PitIs = CPit::kPitExisting;
        // The alignment has three states: 1 prints Yes, 0 prints No, and a pit that was never
        // given one leaves the cell empty.
        pit->m_InflowAlignment = 1;
        pit->m_PartFullMethod = CPit::kNominalLoss;
        pit->m_NominalLoss = 25.0f;
        pit->m_BaseFlow = 0.002f;
        // A pattern turns the cell before New or Existing to Yes. The pits without one print No
        // there.
        pit->m_InflowHydrograph.m_Pattern = {0.0f, 0.001f, 0.0f};
        std::string row;
        pit->FormatDataRowWithId(row);
        // The ponding volume and depth cells are empty although the pit still holds 7 and 0.3,
        // since they apply to sag pits. The row also has no safe depth cells.
        EXPECT_EQ(row, "P1\tOnGrade\tFam\tS1\t\t1.5\t12.5\t\t0.002\t0.5\t3.000\t-4.000\tYes\t5\t25mm\tYes\tExisting\t\tYes\r\n");
    }
    {
        auto pit = Pit(CPit::kIlludas);
        pit->m_PartFullMethod = CPit::kSameKu;
        pit->m_FactorText = "1.2";
        std::string row;
        pit->FormatDataRowWithId(row);
        // Besides the family and size, the blocking factor is left empty for an Illudas pit.
        EXPECT_EQ(row, "P1\tIlludas\t\t\t\t1.5\t12.5\t\t0\t\t3.000\t-4.000\tNo\t5\t1.2 x Ku\tNo\tNew\t\t\r\n");
    }
    {
        // An incomplete pit: only its name, position and identity.
        auto pit = Pit(CPit::kSag);
        pit->m_DataComplete = 0;
        std::string row;
        pit->FormatDataRowWithId(row);
        EXPECT_EQ(row, "P1\tOnGrade\t\t\t\t\t\t\t\t\t3.000\t-4.000\tNo\t5\t1 x Ku\r\n");
        // The old format has the coordinates one cell further right, in the twelfth, so the same
        // incomplete pit needs one more empty cell. This switch comes last because the rows above
        // expect the newer format.
        g_PitDataFormat = 0;
        pit->FormatDataRowWithId(row);
        EXPECT_EQ(row, "P1\tOnGrade\t\t\t\t\t\t\t\t\t\t3.000\t-4.000\tNo\t5\t1 x Ku\r\n");
    }
}

TEST_F(PitExchangeTest, Version1Rows)
{
    g_PitDataFormat = 0;
    auto sag = Pit(CPit::kSag);
    sag->m_Coefficients[0] = 0.1f;
    sag->m_Coefficients[1] = 0.2f;
    sag->m_Coefficients[2] = 0.3f;
    std::string row;
    sag->FormatDataRow(row);
    // A sag pit uses three coefficients. The fourth cell is empty and the fourth stored value goes
    // to the ponding volume cell after it.
    EXPECT_EQ(row, "P1\tSag\t0.1\t0.2\t0.3\t\t7\t1.5\t12.5\t0\t0.5\t3.000\t-4.000\r\n");
    // The "Version 15" operation writes this row too while the old format is in force.
    std::string same;
    sag->FormatDataRowWithId(same);
    EXPECT_EQ(same, row);

    auto onGrade = Pit(CPit::kOnGrade);
    // Overwrites the 7 set by Pit. An on-grade pit prints all four coefficients and leaves the
    // ponding volume cell empty.
    for (int i = 0; i < 4; ++i) onGrade->m_Coefficients[i] = static_cast<float>(i + 1);
    onGrade->FormatDataRow(row);
    EXPECT_EQ(row, "P1\tOnGrade\t1\t2\t3\t4\t\t1.5\t12.5\t0\t0.5\t3.000\t-4.000\r\n");

    auto illudas = Pit(CPit::kIlludas);
    illudas->m_BaseFlow = 0.01f;
    illudas->FormatDataRow(row);
    EXPECT_EQ(row, "P1\tIlludas\t\t\t\t\t\t1.5\t12.5\t0.01\t\t3.000\t-4.000\r\n");
}

TEST_F(PitExchangeTest, ResultsRowsAndTheirConstraint)
{
    struct Case {
        const char* what;
        int kind;
        float peak;
        float ponding;
        float stored;
        bool route;
        float overflow;
        const char* row;
    };
    // A peak at or within a hair of the surface gives Outlet System, even with water stored: 10 -
    // 9.9995 counts as no freeboard. Otherwise stored water in a sag, or overflow from an on-grade
    // pit, gives Inlet Capacity. Ponding level and volume are filled for sag pits alone, and
    // overflow only where a route exists.
    const Case cases[] = {
        {"sag below surface", CPit::kSag, 9.5f, 0.0f, 0.0f, false, 0.0f,
         "P1\t9.50\t10.00\t0.250\t0.0\t0.50\t\tNone\r\n"},
        {"sag at surface", CPit::kSag, 9.9995f, 0.05f, 0.4f, false, 0.0f,
         "P1\t10.00\t10.05\t0.250\t0.4\t0.00\t\tOutlet System\r\n"},
        {"sag storing", CPit::kSag, 9.2f, 0.12f, 0.5f, false, 0.0f,
         "P1\t9.20\t10.12\t0.250\t0.5\t0.80\t\tInlet Capacity\r\n"},
        {"on-grade bypassing", CPit::kOnGrade, 9.0f, 0.0f, 0.0f, true, 0.05f,
         "P1\t9.00\t\t0.250\t\t1.00\t0.050\tInlet Capacity\r\n"},
        {"on-grade capturing all", CPit::kOnGrade, 9.0f, 0.0f, 0.0f, true, 0.0f,
         "P1\t9.00\t\t0.250\t\t1.00\t0.000\tNone\r\n"},
        {"on-grade surcharged", CPit::kOnGrade, 10.3f, 0.0f, 0.0f, false, 0.0f,
         "P1\t10.30\t\t0.250\t\t0.00\t\tOutlet System\r\n"},
    };
    g_ResultsAvailable = 1;
    // Two storms make index 2 the entry that is read, the one after the storms, for the worst
    // case. The arrays below therefore have three values with the peak in the last.
    g_RunStormCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pit = Pit(c.kind);
        pit->m_SurfaceLevelText = "10";
        // Each peak starts at index 2. Freeboard is the surface level less the peak, held at zero:
        // 10 - 9.2 = 0.80, while 10.3 prints 0.00.
        pit->m_HighestLevelPerStorm = {0.0f, 0.0f, c.peak};
        pit->m_PeakPondingDepth = {0.0f, 0.0f, c.ponding};
        pit->m_PeakStoredVolume = c.stored;
        pit->m_PeakSurfaceInflow = 0.25f;
        COverflowRoute route;
        // The route's peak arrays must exist, with three entries, before index 2 is written.
        route.AllocatePeakArrays(3);
        route.m_PeakFlow[2] = c.overflow;
        if (c.route) pit->m_OutgoingRoutes.AddTail(&route);
        std::string row;
        pit->FormatResultsRow(row, 0);
        EXPECT_EQ(row, c.row);
    }

    // The check layout: the check level in place of the peak, no constraint.
    auto pit = Pit(CPit::kSag);
    pit->m_SurfaceLevelText = "10";
    pit->m_HighestLevelPerStorm = {0.0f, 0.0f, 9.5f};
    pit->m_PeakPondingDepth = {0.0f, 0.0f, 0.0f};
    pit->m_CheckLevel = 9.87f;
    std::string row;
    pit->FormatResultsRow(row, 1);
    // The freeboard still comes from the peak, 10 - 9.5 = 0.50, and not from the check level,
    // which would give 0.13.
    EXPECT_EQ(row, "P1\t9.87\t10.00\t0.000\t0.0\t0.50\t\r\n");
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(PitExchangeTest, XmlElement)
{
    auto sag = Pit(CPit::kSag);
    std::string xml;
    sag->WriteXml(xml);
    // Safe pond depths never given write no tag, so that the pit reads back through the import's
    // check (0.05 to 5 m or nothing); given ones are written.
    EXPECT_EQ(xml, "<Node>\r\n<PLUVIXid>5\r\n<Name>P1\r\n<Type>Sag\r\n<Family>Fam\r\n<Size>S1\r\n<PondingVol>7\r\n"
                   "<Ku>1.50\r\n<SurfaceEl>12.5\r\n<PondDepth>0.300\r\n<BlockFactr>0.5\r\n<BoltDnLid>No\r\n"
                   "<Xcoord>3.000000\r\n<Ycoord>-4.000000\r\n</Node>\r\n");
    sag->m_MinorSafeDepth = 0.25f;
    sag->m_MajorSafeDepth = 0.35f;
    // Cleared before each call, so that the text compared comes from that call alone.
    xml.clear();
    sag->WriteXml(xml);
    // The neighbouring tags are part of the search text, so the check covers the position of the
    // safe depths as well as their values.
    EXPECT_NE(xml.find("<PondDepth>0.300\r\n<SafePondDepthMinor>0.250\r\n<SafePondDepthMajor>0.350\r\n<BlockFactr>"),
              std::string::npos);

    auto onGrade = Pit(CPit::kOnGrade);
    onGrade->m_InflowAlignment = 1;
    onGrade->m_PitWidthText = "1200";
    onGrade->m_BaseFlow = 0.003f;
    onGrade->BoltDownLid() = 1;
    // The highest level is written only when results are available, which is why the first sag
    // element has no MaxHGL tag.
    g_ResultsAvailable = 1;
    onGrade->m_HighestLevelPerStorm = {11.25f};
    xml.clear();
    onGrade->WriteXml(xml);
    EXPECT_EQ(xml, "<Node>\r\n<PLUVIXid>5\r\n<Name>P1\r\n<Type>OnGrade\r\n<Family>Fam\r\n<Size>S1\r\n<PondingVol>7\r\n"
                   "<Ku>1.50\r\n<SurfaceEl>12.5\r\n<PitMisaligned>Yes\r\n<PitWidth>1200\r\n<BaseFlow>0.003\r\n"
                   "<BlockFactr>0.5\r\n<BoltDnLid>Yes\r\n<MaxHGL>11.250\r\n<Xcoord>3.000000\r\n"
                   "<Ycoord>-4.000000\r\n</Node>\r\n");

    // An Illudas pit has no family: its tags say so.
    auto illudas = Pit(CPit::kIlludas);
    illudas->m_InflowAlignment = 0;
    xml.clear();
    illudas->WriteXml(xml);
    // In XML an Illudas pit is written with the type Sag, unlike the rows and map records, which
    // print Illudas.
    EXPECT_NE(xml.find("<Type>Sag\r\n<Family>N/A\r\n<Size>N/A\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<PitMisaligned>No\r\n"), std::string::npos);
}

std::string ReadFile(std::FILE* file)
{
    // The writer leaves the position at the end of the file. Going back to the start is also what
    // the C library requires between writing and reading the same stream.
    std::rewind(file);
    std::string text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

TEST_F(PitExchangeTest, MapInfoRecord)
{
    auto sag = Pit(CPit::kSag);
    std::FILE* mif = std::tmpfile();
    std::FILE* mid = std::tmpfile();
    ASSERT_TRUE(mif && mid);
    sag->WriteMifRecord(mif, mid);
    EXPECT_EQ(ReadFile(mif), "Point   3.000000  -4.000000\n");
    // The identity is the one field without quotes. The last field is the peak level, N/A as long
    // as there are no results.
    EXPECT_EQ(ReadFile(mid),
              "\"P1\",5,\"Sag\",\"Fam\",\"S1\",\"7\",\"1.50\",\"12.5\",\"0.3\",\"0\",\"0.5\",\"No\",\"N/A\"\n");
    std::fclose(mif);
    std::fclose(mid);

    // With results: the carried-over attribute texts and the peak HGL of the worst case.
    g_ResultsAvailable = 1;
    g_RunStormCount = 2;
    auto illudas = Pit(CPit::kIlludas);
    illudas->BoltDownLid() = 1;
    illudas->m_HighestLevelPerStorm = {1.0f, 2.0f, 11.256f};
    // The list holds a pointer to a heap string, so the test has to empty it with
    // DeleteAllAndClear at the end.
    illudas->m_ImportedAttributes.AddTail(new std::string("Council"));
    mid = std::tmpfile();
    ASSERT_TRUE(mid);
    // With no geometry file only the attribute row is written.
    illudas->WriteMifRecord(nullptr, mid);
    // The carried-over text goes between the lid and the peak level, making 14 fields, and 11.256
    // is rounded to 11.26.
    EXPECT_EQ(ReadFile(mid), "\"P1\",5,\"Illudas\",\"N/A\",\"N/A\",\"N/A\",\"1.50\",\"12.5\",\"N/A\",\"0\",\"0.5\","
                             "\"Yes\",\"Council\",\"11.26\"\n");
    std::fclose(mid);
    illudas->m_ImportedAttributes.DeleteAllAndClear();
}

TEST_F(PitExchangeTest, NamesWithMarkupCharactersRoundTripThroughXmlAndMid)
{
    // Holds all five characters that XML reserves, and the comma and quotes also test the
    // splitting of a MID row.
    const std::string name = "Pit <A> & \"B\", 'c'";
    auto sag = Pit(CPit::kSag);
    sag->SetName(name);
    sag->m_SurfaceLevelText = "<12>";
    std::string xml;
    sag->WriteXml(xml);
    // The raw name must not appear anywhere, which shows that it was escaped and not just copied.
    EXPECT_EQ(xml.find(name), std::string::npos);
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(xml, "Name")), name);
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(xml, "SurfaceEl")), "<12>");

    std::FILE* mid = std::tmpfile();
    ASSERT_TRUE(mid);
    sag->WriteMifRecord(nullptr, mid);
    const std::string row = ReadFile(mid);
    std::fclose(mid);
    // The final line break is cut off first, so that it does not end up in the last field.
    const auto fields = exchange_test::SplitMidRow(row.substr(0, row.size() - 1));
    ASSERT_TRUE(fields.has_value());
    ASSERT_EQ(fields->size(), 13u);
    EXPECT_EQ(fields->at(0), name);
    EXPECT_EQ(fields->at(1), "5");
    EXPECT_EQ(fields->at(7), "<12>");
}

TEST_F(PitExchangeTest, ShapefileRecordThroughTheNodeColumns)
{
    // The column definitions must be set up before the loop below adds them to the table.
    InitGisAttributeFields();
    TempFolder folder;
    const std::string base = folder.File("nodes");
    SHPHandle shapes = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle table = DBFCreate(base.c_str());
    ASSERT_TRUE(shapes && table);
    // Relies on the node columns being consecutive in the enumeration, from the name to the
    // highest level.
    for (int field = GisField::Name; field <= GisField::NodeMaxHgl; ++field)
        g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    shapelist list;
    auto* extra = new CDBField("Owner", 20);
    // Taken before the field is added: the present number of columns is the index the new one will
    // get.
    extra->m_Column = DBFGetFieldCount(table);
    extra->AddToDbf(table);
    list.m_AttributeFields[shapelist::kNodeAttributeFields].AddTail(extra);
    shapelist* previous = g_ShapeList;
    // The global points at a local list while the records are written, so the former pointer must
    // be put back before that list is destroyed.
    g_ShapeList = &list;

    g_ResultsAvailable = 1;
    // No storms makes index 0 the worst case, so one level per pit is enough.
    g_RunStormCount = 0;
    auto sag = Pit(CPit::kSag);
    sag->m_HighestLevelPerStorm = {11.256f};
    sag->m_ImportedAttributes.AddTail(new std::string("Council"));
    sag->WriteShapefileRecord(shapes, table, 0);
    auto onGrade = Pit(CPit::kIlludas);
    onGrade->m_SurfaceLevelText.clear();
    // A level of -999 stands for none reached and must give an empty cell, not a number.
    onGrade->m_HighestLevelPerStorm = {-999.0f};
    onGrade->WriteShapefileRecord(shapes, table, 1);
    g_ShapeList = previous;

    auto cell = [&](int record, int field) {
        // Copied into a string at once, because the library returns a pointer to a buffer that its
        // next read may overwrite.
        return std::string(DBFReadStringAttribute(table, record, g_GisFields[static_cast<std::size_t>(field)].m_Column));
    };
    EXPECT_EQ(cell(0, GisField::Name), "P1");
    EXPECT_EQ(DBFReadIntegerAttribute(table, 0, 1), 5);
    EXPECT_EQ(cell(0, GisField::NodeType), "Sag");
    EXPECT_EQ(cell(0, GisField::NodeFamily), "Fam");
    EXPECT_EQ(cell(0, GisField::NodeSize), "S1");
    EXPECT_EQ(cell(0, GisField::NodePondingVolume), "7");
    EXPECT_EQ(cell(0, GisField::NodeKu), "1.5");
    EXPECT_EQ(cell(0, GisField::NodeSurfaceLevel), "12.5");
    EXPECT_EQ(cell(0, GisField::NodePondDepth), "0.3");
    EXPECT_EQ(cell(0, GisField::NodeBaseFlow), "0");
    EXPECT_EQ(cell(0, GisField::NodeBlockage), "0.5");
    EXPECT_EQ(cell(0, GisField::NodeBoltedLid), "No");
    EXPECT_EQ(cell(0, GisField::NodeMaxHgl), "11.26");
    // The carried-over text lands in the extra column because both are first in their lists.
    EXPECT_STREQ(DBFReadStringAttribute(table, 0, extra->m_Column), "Council");

    EXPECT_EQ(cell(1, GisField::NodeType), "Illudas");
    EXPECT_EQ(cell(1, GisField::NodeFamily), "");
    EXPECT_EQ(cell(1, GisField::NodePondingVolume), "N/A");
    EXPECT_EQ(cell(1, GisField::NodePondDepth), "N/A");
    EXPECT_EQ(cell(1, GisField::NodeSurfaceLevel), "");
    EXPECT_EQ(cell(1, GisField::NodeMaxHgl), "");     // no level reached

    // The library allocates the object it returns, so it has to be destroyed after the coordinates
    // are checked.
    SHPObject* point = SHPReadObject(shapes, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_DOUBLE_EQ(point->padfX[0], 3.0);
    EXPECT_DOUBLE_EQ(point->padfY[0], -4.0);
    SHPDestroyObject(point);
    // Both files are closed while the temporary folder still exists, so none is open when the
    // folder object is destroyed.
    SHPClose(shapes);
    DBFClose(table);
    sag->m_ImportedAttributes.DeleteAllAndClear();
    list.m_AttributeFields[shapelist::kNodeAttributeFields].DeleteAllAndClear();
}

} // namespace
