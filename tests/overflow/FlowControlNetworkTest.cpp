// The pump and the three flow-control devices in the network section: each is re-created by its kind
// code as its own class and reads back to the same bytes; a device in a file takes the basic model out
// of the offer.

#include "FlowControlFixture.h"

#include "model/Shapelist.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"

#include <cstring>
#include <typeinfo>

namespace {

class FlowControlNetworkTest : public FlowControlTest {
protected:
    void TearDown() override
    {
        list.DeleteAll(nullptr);
        again.DeleteAll(nullptr);
        FlowControlTest::TearDown();
    }
    shapelist list;
    shapelist again;
};

Bytes WriteSection(shapelist& list)
{
    CArchive ar(CArchive::store);
    list.Serialize(ar);
    return ar.GetBytes();
}

TEST_F(FlowControlNetworkTest, EachKindComesBackAsItsOwnClass)
{
    auto* pump = new CPump();
    pump->SetName("P1");
    pump->SetPumpTable(std::vector<std::string>{"10"}, std::vector<std::string>{"0.2"});
    auto* brake = new CHydroBrake();
    brake->SetName("H1");
    brake->SetTable({0.0f, 1.0f, 2.0f}, {0.0f, 5.0f, 7.0f});
    brake->m_CrestLevel = 3.0f;
    auto* orifice = new COrifice();
    orifice->SetName("O1");
    orifice->m_Diameter = "150";
    auto* weir = new CWeir();
    weir->SetName("W1");
    weir->m_WeirType = kWeirVNotch;
    weir->m_SideSlope = "2";
    for (COverflowRoute* e : std::initializer_list<COverflowRoute*>{pump, brake, orifice, weir}) {
        e->m_IsLink = 1;
        // Drawn like routes: a polyline from the upstream to the downstream end.
        e->AppendVertex(0.0, 0.0);
        e->AppendVertex(20.0, 0.0);
        e->m_StartX = 20.0;
        e->m_EndX = 0.0;
        e->m_StartY = e->m_EndY = 0.0;
        e->m_X = 10.0; // a device sits in the middle of its two ends, where reading puts it
        e->m_Y = 0.0;
        list.AddShape(e);
    }
    const Bytes written = WriteSection(list);

    g_BasicModelAvailable = 1;
    CArchive ar(written, "net.pvx");
    again.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    EXPECT_EQ(g_BasicModelAvailable, 0);

    struct Expected {
        const char* name;
        int kind;
        const std::type_info& type;
    };
    const Expected expected[] = {
        {"P1", kKindPump, typeid(CPump)},
        {"H1", kKindHydroBrake, typeid(CHydroBrake)},
        {"O1", kKindOrifice, typeid(COrifice)},
        {"W1", kKindWeir, typeid(CWeir)},
    };
    for (const Expected& x : expected) {
        cadshape* e = again.m_Head;
        while (e && e->GetName() != x.name) e = e->m_Next;
        ASSERT_NE(e, nullptr) << x.name;
        EXPECT_EQ(e->m_Kind, x.kind);
        EXPECT_EQ(typeid(*e), x.type) << x.name;
        EXPECT_EQ(e->m_IsLink, 1);
        EXPECT_EQ(e->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    }
    EXPECT_EQ(WriteSection(again), written);
}

TEST_F(FlowControlNetworkTest, ARecordCutShortIsADamagedFile)
{
    auto* weir = new CWeir();
    weir->SetName("W1");
    weir->m_WeirCrestLevel = "12.5";
    list.AddShape(weir);
    Bytes written = WriteSection(list);
    written.resize(written.size() - 3);   // inside the last text
    CArchive ar(written, "net.pvx");
    EXPECT_THROW(again.Serialize(ar), CArchiveException);
}

// The spreadsheet data rows of pump-like links are the route's: a pump out of a basin gives its start
// level and, being a table, no weir values; a device leaving a pit leaves the three spill cells empty
// and gives the inverts its editing set.
TEST_F(FlowControlNetworkTest, DataRowsOfAPumpAndADevice)
{
    NodePair basinToNode(kKindDetentionBasin, kKindNode);
    CPump pump;
    pump.SetName("P1");
    pump.m_Id = 42;
    basinToNode.Attach(pump);
    pump.SetPumpTable(std::vector<std::string>{"10.5"}, std::vector<std::string>{"0.2"});
    pump.m_CrestLevel = 10.5f;
    pump.ValidateData();
    ASSERT_EQ(pump.m_DataComplete, 1);
    std::string row;
    pump.FormatDataRow(row);
    // name, nodes, travel time; "\t%.3f" start level and "\t\t" for a table; six empty section
    // cells; "\t\t%d" id; two empty invert cells (none set); no length
    EXPECT_EQ(row, "P1\tUp\tDown\t0\t10.500\t\t" "\t\t\t\t\t\t" "\t\t42" "\t\t" "\r\n");

    NodePair pitToNode(kKindPit, kKindNode);
    CWeir weir;
    weir.SetName("W1");
    weir.m_Id = 7;
    pitToNode.Attach(weir);
    weir.m_WeirType = kWeirVNotch;
    weir.m_SideSlope = "2";
    weir.m_WeirCrestLevel = "10.25";
    weir.m_CrestLevel = weir.m_UpstreamInvert = weir.m_DownstreamInvert = 10.25f;
    weir.m_Length = 3.5f;
    weir.ValidateData();
    ASSERT_EQ(weir.m_DataComplete, 1);
    weir.FormatDataRow(row);
    EXPECT_EQ(row, "W1\tUp\tDown\t0\t\t\t" "\t\t\t\t\t\t" "\t\t7" "\t10.25\t10.25" "\t3.5" "\r\n");

    // Incomplete: the name and the node names only.
    weir.m_SideSlope.clear();
    weir.ValidateData();
    weir.FormatDataRow(row);
    EXPECT_EQ(row, "W1\tUp\tDown\r\n");
}

} // namespace
