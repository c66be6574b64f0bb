// What the pump and the three flow-control devices write into the unsteady network model: their
// link, structure, orifice, pump and curve records at the counters' current values, the model nodes
// they join (a pit's underground junction, a parabolic weir's pit surface, a high-early-discharge
// basin's storage node), and the raise of the procedures version that parabolic weirs need, made once
// before the storms run.

#include "FlowControlFixture.h"

#include "model/Shapelist.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The counters as a list, so two states compare in one expectation.
std::vector<int> Counts(const UnsteadyModelCounters& c)
{
    return {c.nodes,      c.outfalls,  c.links,  c.conduits, c.structures, c.storages,
            c.transects,  c.curves,    c.orifices, c.pumps,  c.outlets};
}

// A model whose nodes have been written: the links come after them and find their indices there.
//   node 0  detention basin               invert 10.0
//   node 1  upstream pit, surface         invert 12.0
//   node 2  upstream pit, junction        invert  9.5
//   node 3  downstream pit, surface       invert 11.0
//   node 4  downstream pit, junction      invert  8.0
//   node 5  plain node                    invert  7.0
//   node 6  the basin's separate storage  invert 10.0 (only with a high-early-discharge arrangement)
// The counters start past records other elements wrote, so every index shows where it came from.
class FlowControlModelTest : public FlowControlTest {
protected:
    void SetUp() override
    {
        FlowControlTest::SetUp();
        basin.SetName("Basin");
        upstreamPit.SetName("PitU");
        downstreamPit.SetName("PitD");
        plain.SetName("N5");
        basin.m_ModelIndices.node = 0;
        upstreamPit.m_ModelIndices.node = 1;
        upstreamPit.m_ModelIndices.secondNode = 2;
        downstreamPit.m_ModelIndices.node = 3;
        downstreamPit.m_ModelIndices.secondNode = 4;
        plain.m_ModelIndices.node = 5;
        const float inverts[] = {10.0f, 12.0f, 9.5f, 11.0f, 8.0f, 7.0f, 10.0f};
        data.m_Nodes.resize(7);
        for (std::size_t i = 0; i < 7; ++i) data.m_Nodes[i].m_InvertLevel = inverts[i];
        data.m_Links.resize(6);
        data.m_Structures.resize(4);
        data.m_Orifices.resize(3);
        data.m_Pumps.resize(3);
        data.m_Curves.resize(4);
        data.m_CurveOwners.resize(2, nullptr);
        counters.nodes = 7;
        counters.links = 3;
        counters.structures = 2;
        counters.orifices = 1;
        counters.pumps = 1;
        counters.curves = 2;
    }
    void TearDown() override
    {
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        FlowControlTest::TearDown();
    }

    static void Join(CConveyance& link, Node& upstream, Node& downstream)
    {
        link.m_UpstreamNode = &upstream;
        link.m_DownstreamNode = &downstream;
    }
    // The counters after the element wrote: those named advanced by one each.
    std::vector<int> Advanced(std::initializer_list<int UnsteadyModelCounters::*> fields) const
    {
        UnsteadyModelCounters after = before;
        for (int UnsteadyModelCounters::*field : fields) ++(after.*field);
        return Counts(after);
    }
    void Write(cadshape& element)
    {
        before = counters;
        element.AddToHydraulicModel(0, data, counters);
    }

    CDetentionBasin basin;
    CPit upstreamPit;
    CPit downstreamPit;
    Node plain;
    UnsteadyNetworkData data;
    UnsteadyModelCounters counters;
    UnsteadyModelCounters before;
};


TEST_F(FlowControlModelTest, PumpWritesAPumpLinkWithItsOwnTableAsTheCurve)
{
    CPump pump;
    pump.SetName("Pump1");
    Join(pump, basin, downstreamPit);
    // one user row: start level 10.5, 0.2 m³/s, framed to four entries
    pump.SetPumpTable(std::vector<std::string>{"10.5"}, std::vector<std::string>{"0.2"});
    Write(pump);

    EXPECT_EQ(Counts(counters), Advanced({&UnsteadyModelCounters::links, &UnsteadyModelCounters::pumps,
                                          &UnsteadyModelCounters::curves}));
    EXPECT_EQ(pump.m_ModelIndices.link, 3);
    EXPECT_EQ(pump.m_FirstReachLink, 3);
    EXPECT_EQ(pump.m_LastReachLink, 3);
    const UnsteadyLinkRecord& link = data.m_Links[3];
    EXPECT_STREQ(link.m_Name, "Pump1");
    EXPECT_EQ(link.m_LinkType, kUnsteadyPumpLink);
    EXPECT_EQ(link.m_SubIndex, 1);
    EXPECT_EQ(link.m_UpstreamNode, 0);      // the basin node
    EXPECT_EQ(link.m_DownstreamNode, 4);    // the pit's junction below its inlet, not its surface
    EXPECT_EQ(link.m_Section.m_FullDepth, 0.0f);   // pumps have no section

    const UnsteadyPumpRecord& record = data.m_Pumps[1];
    EXPECT_EQ(record.m_CurveIndex, 2);
    EXPECT_EQ(record.m_MaxFlow, 0.2f);      // the flow of the table's last entry, m³/s
    const UnsteadyCurveRecord& curve = data.m_Curves[2];
    EXPECT_EQ(curve.m_Table.m_TypeCode, 7); // the curve of pump type 3
    EXPECT_EQ(curve.m_PointCount, 4);
    EXPECT_EQ(curve.m_X, pump.GetTableLevels().data());   // the pump's own arrays
    EXPECT_EQ(curve.m_Y, pump.GetTableFlows().data());
    EXPECT_EQ(std::vector<float>(curve.m_X, curve.m_X + 4),
              (std::vector<float>{-999.0f, static_cast<float>(10.5 - 0.0001), 10.5f, 9999.0f}));
    EXPECT_EQ(std::vector<float>(curve.m_Y, curve.m_Y + 4), (std::vector<float>{0.0f, 0.0f, 0.2f, 0.2f}));
    ASSERT_EQ(data.m_CurveOwners.size(), 3u);
    EXPECT_EQ(data.m_CurveOwners[2], &pump);
    EXPECT_EQ(data.m_CurveOwners[1], nullptr);
}

TEST_F(FlowControlModelTest, PumpLeavesAHighEarlyDischargeBasinFromItsStorageNode)
{
    CPump pump;
    pump.SetName("Pump1");
    Join(pump, basin, plain);
    pump.SetPumpTable(std::vector<std::string>{"10.5", "11"}, std::vector<std::string>{"0.2", "0.4"});
    basin.m_HedStorageNodeIndex = 6;   // written by the basin before the links
    Write(pump);
    EXPECT_EQ(data.m_Links[3].m_UpstreamNode, 6);
    EXPECT_EQ(data.m_Links[3].m_DownstreamNode, 5);
    EXPECT_EQ(data.m_Pumps[1].m_MaxFlow, 0.4f);
    EXPECT_EQ(data.m_Curves[2].m_PointCount, 5);
}

TEST_F(FlowControlModelTest, EachStormsPumpCopyPointsItsCurveAtItsOwnTable)
{
    CPump pump;
    pump.SetName("Pump1");
    Join(pump, basin, plain);
    pump.SetPumpTable(std::vector<std::string>{"10.5"}, std::vector<std::string>{"0.2"});
    pump.CreateWorkingCopies(2);
    UnsteadyNetworkData other = data;
    UnsteadyModelCounters otherCounters = counters;
    for (int k = 0; k < 2; ++k) {
        auto* copy = dynamic_cast<CPump*>(pump.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        Join(*copy, basin, plain);
        UnsteadyNetworkData& d = k == 0 ? data : other;
        copy->AddToHydraulicModel(k, d, k == 0 ? counters : otherCounters);
        EXPECT_EQ(d.m_Curves[2].m_X, copy->GetTableLevels().data());
        EXPECT_NE(d.m_Curves[2].m_X, pump.GetTableLevels().data());
        EXPECT_EQ(d.m_CurveOwners[2], copy);
    }
    EXPECT_NE(data.m_Curves[2].m_Y, other.m_Curves[2].m_Y);
}

TEST_F(FlowControlModelTest, HydroBrakeIsAStructureOnItsTableWithTheNoFlowLevelAsItIs)
{
    CHydroBrake brake;
    brake.SetName("HB1");
    Join(brake, upstreamPit, plain);
    brake.SetTable({0.0f, 0.5f, 1.5f}, {0.0f, 12.0f, 20.0f});   // head loss m, flow L/s
    brake.m_CrestLevel = 9.8f;
    Write(brake);

    EXPECT_EQ(Counts(counters),
              Advanced({&UnsteadyModelCounters::links, &UnsteadyModelCounters::structures}));
    EXPECT_EQ(brake.m_ModelIndices.link, 3);
    EXPECT_EQ(brake.m_LastReachLink, 3);
    EXPECT_EQ(brake.m_ModelIndices.structure, 2);
    const UnsteadyLinkRecord& link = data.m_Links[3];
    EXPECT_STREQ(link.m_Name, "HB1");
    EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
    EXPECT_EQ(link.m_SubIndex, 2);
    EXPECT_EQ(link.m_UpstreamNode, 2);      // the pit's junction
    EXPECT_EQ(link.m_DownstreamNode, 5);
    EXPECT_EQ(link.m_Section.m_FullDepth, 9999.0f);   // a structure without a section
    const UnsteadyStructureRecord& s = data.m_Structures[2];
    EXPECT_STREQ(s.m_Name, "HB1");
    EXPECT_EQ(s.m_StructureKind, 16);
    EXPECT_EQ(s.m_TableCount, 3);
    EXPECT_EQ(s.m_TableHeads, brake.GetTableLevels().data());
    EXPECT_EQ(s.m_TableFlows, brake.GetTableFlows().data());
    EXPECT_EQ(s.m_TableFlows[2], 20.0f);    // L/s as entered
    EXPECT_EQ(s.m_CrestHeight, 9.8f);       // the level itself, not a height over the junction's 9.5
}

TEST_F(FlowControlModelTest, CircularOrificeIsAStructureOfKind17)
{
    COrifice orifice;
    orifice.SetName("OR1");
    Join(orifice, upstreamPit, downstreamPit);
    orifice.m_Diameter = "100";
    orifice.m_DischargeCoefficient = 0.61;
    orifice.m_CrestLevel = 10.0f;
    Write(orifice);

    EXPECT_EQ(Counts(counters),
              Advanced({&UnsteadyModelCounters::links, &UnsteadyModelCounters::structures}));
    const UnsteadyLinkRecord& link = data.m_Links[3];
    EXPECT_STREQ(link.m_Name, "OR1");
    EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
    EXPECT_EQ(link.m_SubIndex, 2);
    EXPECT_EQ(link.m_UpstreamNode, 2);
    EXPECT_EQ(link.m_DownstreamNode, 4);
    // 100 × 3.14159 × 100 / 4,000,000 m²
    EXPECT_NEAR(link.m_Section.m_FullArea, 0.007853975, 1e-8);
    // 1 / 0.61²
    EXPECT_NEAR(link.m_EntryLoss, 2.687450, 1e-5);
    const UnsteadyStructureRecord& s = data.m_Structures[2];
    EXPECT_STREQ(s.m_Name, "OR1");
    EXPECT_EQ(s.m_StructureKind, 17);
    EXPECT_NEAR(s.m_Height, 0.1f, 1e-7);
    EXPECT_NEAR(s.m_Diameter, 0.1f, 1e-7);
    EXPECT_NEAR(s.m_CrestHeight, 0.5f, 1e-6);   // no-flow level 10.0 over the junction's 9.5
    EXPECT_EQ(orifice.m_ModelIndices.structure, 2);
}

TEST_F(FlowControlModelTest, RectangularOrificeIsAnOrificeLinkOfAClosedRectangle)
{
    COrifice orifice;
    orifice.SetName("OR2");
    Join(orifice, upstreamPit, downstreamPit);
    orifice.m_Rectangular = COrifice::kShapeRectangular;
    orifice.m_Height = "500";
    orifice.m_Width = "20000";
    orifice.m_DischargeCoefficient = 0.65;
    orifice.m_CrestLevel = 10.0f;
    Write(orifice);

    EXPECT_EQ(Counts(counters),
              Advanced({&UnsteadyModelCounters::links, &UnsteadyModelCounters::orifices}));
    const UnsteadyLinkRecord& link = data.m_Links[3];
    EXPECT_STREQ(link.m_Name, "OR2");
    EXPECT_EQ(link.m_LinkType, kUnsteadyOrificeLink);
    EXPECT_EQ(link.m_SubIndex, 1);
    EXPECT_EQ(link.m_UpstreamNode, 2);
    EXPECT_EQ(link.m_DownstreamNode, 4);
    EXPECT_EQ(link.m_Section.m_Shape, 3);
    EXPECT_FLOAT_EQ(link.m_Section.m_FullDepth, 0.5f);
    EXPECT_FLOAT_EQ(link.m_Section.m_MaxWidth, 20.0f);
    EXPECT_FLOAT_EQ(link.m_Section.m_FullArea, 10.0f);   // 0.5 m × 20 m
    EXPECT_FLOAT_EQ(link.m_UpstreamOffset, 0.5f);        // 10.0 - 9.5
    EXPECT_FLOAT_EQ(link.m_DownstreamOffset, 2.0f);      // 10.0 - 8.0
    EXPECT_EQ(data.m_Orifices[1].m_FlowLaw, 3);
    EXPECT_FLOAT_EQ(data.m_Orifices[1].m_DischargeCoefficient, 0.65f);
    EXPECT_EQ(orifice.m_ModelIndices.structure, -1);
    EXPECT_EQ(orifice.m_ModelIndices.link, 3);
}

TEST_F(FlowControlModelTest, WeirsOfEveryTypeWriteTheirStructureAndSection)
{
    struct Case {
        int type;
        int shape;
        int upstreamNode, downstreamNode;
        float crestHeight;
    };
    // Crest level text "10.25"; a parabolic weir joins the pits at their surfaces (invert 12.0),
    // every other type at their junctions (invert 9.5).
    const Case cases[] = {
        {kWeirRectangularTransverse, 4, 2, 4, 0.75f},
        {kWeirRectangularSideSpill, 4, 2, 4, 0.75f},
        {kWeirVNotch, 6, 2, 4, 0.75f},
        {kWeirTrapezoidal, 5, 2, 4, 0.75f},
        {kWeirParabolic, 0, 1, 3, -1.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UnsteadyNetworkData fresh = data;
        UnsteadyModelCounters start = counters;
        CWeir weir;
        weir.SetName("W1");
        Join(weir, upstreamPit, downstreamPit);
        weir.m_WeirType = c.type;
        weir.m_WeirCrestLength = "2";
        weir.m_Cdisch = "1.7";
        weir.m_SideSlope = "0.5";
        weir.m_WeirCrestLevel = "10.25";
        weir.SetParabola("0.2", "10");
        weir.AddToHydraulicModel(0, fresh, start);

        EXPECT_EQ(start.links, counters.links + 1);
        EXPECT_EQ(start.structures, counters.structures + 1);
        EXPECT_EQ(start.orifices, counters.orifices);
        const UnsteadyLinkRecord& link = fresh.m_Links[3];
        EXPECT_STREQ(link.m_Name, "W1");
        EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(link.m_SubIndex, 2);
        EXPECT_EQ(link.m_UpstreamNode, c.upstreamNode);
        EXPECT_EQ(link.m_DownstreamNode, c.downstreamNode);
        EXPECT_EQ(link.m_Section.m_Shape, c.shape);
        if (c.shape != 0) {
            EXPECT_NEAR(link.m_Section.m_ShapeParameters[0], 2.0 / 0.3048, 1e-5);   // bottom width, ft
            EXPECT_EQ(link.m_Section.m_ShapeParameters[2], 0.5f);
        } else {
            EXPECT_EQ(link.m_Section.m_ShapeParameters[0], 0.0f);
        }
        const UnsteadyStructureRecord& s = fresh.m_Structures[2];
        EXPECT_STREQ(s.m_Name, "W1");
        EXPECT_EQ(s.m_StructureKind, c.type);
        EXPECT_EQ(s.m_WeirCoefficient, 1.7f);
        EXPECT_EQ(s.m_SecondWeirCoefficient, 1.7f);
        EXPECT_EQ(s.m_WeirLength, 2.0f);
        EXPECT_EQ(s.m_SideSlope, 0.5f);
        EXPECT_EQ(s.m_InletDimensionA, 0.2f);
        EXPECT_EQ(s.m_InletDimensionB, 10.0f);
        EXPECT_FLOAT_EQ(s.m_CrestHeight, c.crestHeight);
        EXPECT_EQ(weir.m_ModelIndices.link, 3);
        EXPECT_EQ(weir.m_ModelIndices.structure, 2);
    }
}

TEST_F(FlowControlModelTest, WeirBetweenPlainNodesMeasuresItsCrestFromTheUpstreamNode)
{
    CWeir weir;
    weir.SetName("W2");
    Join(weir, basin, plain);
    weir.m_WeirType = kWeirParabolic;
    weir.m_WeirCrestLevel = "10.6";
    Write(weir);
    EXPECT_EQ(data.m_Links[3].m_UpstreamNode, 0);
    EXPECT_EQ(data.m_Links[3].m_DownstreamNode, 5);
    EXPECT_NEAR(data.m_Structures[2].m_CrestHeight, 0.6f, 1e-5);   // 10.6 over the basin's 10.0
}

TEST_F(FlowControlModelTest, ParabolicWeirsRaiseTheProceduresVersionOnceBeforeTheStorms)
{
    shapelist network;
    auto* weir = new CWeir();
    weir->SetName("W1");
    weir->m_WeirType = kWeirParabolic;
    network.AddShape(new CPump());
    network.AddShape(weir);

    // Building a storm's model leaves the project's version alone: the tasks of a parallel run
    // build theirs at the same time.
    g_ProceduresVersion = 2016.01;
    Join(*weir, basin, plain);
    Write(*weir);
    EXPECT_EQ(g_ProceduresVersion, 2016.01);

    struct Case {
        int unsteady;
        int type;
        double version;
        bool raised;
    };
    const Case cases[] = {
        {1, kWeirParabolic, 2016.01, true},
        {1, kWeirParabolic, 2017.12, true},
        {1, kWeirParabolic, 2017.13, false},
        {1, kWeirParabolic, 2019.06, false},     // never lowered
        {0, kWeirParabolic, 2016.01, false},     // the basic model builds no unsteady model
        {1, kWeirTrapezoidal, 2016.01, false},
    };
    for (const Case& c : cases) {
        g_UnsteadyHydraulics = c.unsteady;
        weir->m_WeirType = c.type;
        g_ProceduresVersion = c.version;
        EXPECT_EQ(RaiseProceduresVersionForParabolicWeirs(network), c.raised) << c.version;
        EXPECT_EQ(g_ProceduresVersion, c.raised ? 2017.13 : c.version) << c.version;
    }
    weir->m_UpstreamNode = nullptr;
    weir->m_DownstreamNode = nullptr;
    network.DeleteAll(nullptr);
}

} // namespace
