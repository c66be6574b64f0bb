// The pump: construction, the pump table built from the dialog's rows, its flow at a basin level,
// validation, working copies, the hit test and its record.

#include "FlowControlFixture.h"

#include "overflow/Pump.h"

#include <array>

namespace {

using PumpTest = FlowControlTest;

std::vector<std::string> Texts(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

TEST_F(PumpTest, ConstructorsGiveAnUnnamedTablePumpWithoutDeviceSideEffects)
{
    CPump read;
    CPump drawn(nullptr, CPoint(30, 40));
    for (CPump* pump : {&read, &drawn}) {
        EXPECT_EQ(pump->m_Kind, kKindPump);
        EXPECT_EQ(pump->GetName(), "");
        EXPECT_EQ(pump->m_SpillMode, 1);
        EXPECT_EQ(pump->m_WeirCoefficient, -1.0f);
        EXPECT_EQ(pump->m_CrestLength, -1.0f);
        EXPECT_EQ(pump->GetTableCount(), 0);
        EXPECT_EQ(pump->GetUserRowCount(), 0);
        EXPECT_EQ(pump->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    }
    EXPECT_EQ(drawn.m_X, 30.0);
    EXPECT_EQ(drawn.m_Y, 40.0);
    // Only the devices take the basic model out of the offer.
    EXPECT_EQ(g_BasicModelAvailable, 1);
}

TEST_F(PumpTest, OneRowIsFramedByThreeEntries)
{
    CPump pump;
    pump.SetPumpTable(Texts({"10.5"}), Texts({"0.2"}));
    ASSERT_EQ(pump.GetTableCount(), 4);
    const std::array<float, 4> levels = {-999.0f, static_cast<float>(10.5 - 0.0001), 10.5f, 9999.0f};
    const std::array<float, 4> flows = {0.0f, 0.0f, 0.2f, 0.2f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pump.GetTableLevels()[i], levels[i]) << i;
        EXPECT_EQ(pump.GetTableFlows()[i], flows[i]) << i;
    }
    EXPECT_EQ(pump.GetUserRowCount(), 1);
}

TEST_F(PumpTest, RowsAreReadAsTypedAndCutToTheDialogsEight)
{
    CPump pump;
    pump.SetPumpTable(Texts({"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                      Texts({"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}));
    EXPECT_EQ(pump.GetUserRowCount(), kMaxPumpRows);
    ASSERT_EQ(pump.GetTableCount(), 11);
    EXPECT_EQ(pump.GetTableLevels()[9], 8.0f);
    EXPECT_EQ(pump.GetTableFlows()[10], 0.8f);   // the last row's flow holds above it

    // A text is read as atof reads it: "12.5m" is 12.5, an empty or wordy text is 0.
    pump.SetPumpTable(Texts({"12.5m", "abc"}), Texts({"", "0.3"}));
    EXPECT_EQ(pump.GetTableLevels()[2], 12.5f);
    EXPECT_EQ(pump.GetTableLevels()[3], 0.0f);
    EXPECT_EQ(pump.GetTableFlows()[2], 0.0f);

    // No rows leave no table (rather than a frame around nothing).
    pump.SetPumpTable({}, {});
    EXPECT_EQ(pump.GetTableCount(), 0);
}

TEST_F(PumpTest, FlowAtLevelStartsAboveTheStartLevelAndFollowsTheTable)
{
    CPump pump;
    pump.SetPumpTable(Texts({"10", "11", "12"}), Texts({"0.1", "0.3", "0.2"}));
    pump.m_CrestLevel = 10.0f;   // the run's preparation takes the start level from row 1
    struct Case {
        float level;
        float flow;
    };
    const Case cases[] = {
        {5.0f, 0.0f},      // far below
        {10.0f, 0.0f},     // at the start level: nothing yet
        {10.5f, 0.2f},     // between rows 1 and 2
        {11.0f, 0.3f},
        {11.5f, 0.25f},    // a table may fall
        {12.0f, 0.2f},
        {50.0f, 0.2f},     // above the last row: its flow
    };
    for (const Case& c : cases) EXPECT_NEAR(pump.FlowAtLevel(c.level), c.flow, 1e-6) << c.level;

    // Never below 0, even when the table is.
    const std::vector<float> levels = {0.0f, 1.0f, 2.0f};
    const std::vector<float> flows = {0.0f, -1.0f, -2.0f};
    EXPECT_EQ(PumpFlowAtLevel(levels, flows, 0.0f, 1.5f), 0.0f);
    // An empty table delivers nothing.
    EXPECT_EQ(PumpFlowAtLevel({}, {}, 0.0f, 1.0f), 0.0f);
}

TEST_F(PumpTest, CompleteWithBothNodesAndATable)
{
    struct Case {
        bool upstream, downstream, table;
        int complete;
    };
    const Case cases[] = {
        {true, true, true, 1}, {false, true, true, 0}, {true, false, true, 0}, {true, true, false, 0},
    };
    NodePair nodes;
    for (const Case& c : cases) {
        CPump pump;
        pump.m_DataComplete = 1 - c.complete;
        if (c.upstream) pump.m_UpstreamNode = &nodes.upstream;
        if (c.downstream) pump.m_DownstreamNode = &nodes.downstream;
        if (c.table) pump.SetPumpTable(Texts({"3"}), Texts({"0.01"}));
        pump.ValidateData();
        EXPECT_EQ(pump.m_DataComplete, c.complete) << c.upstream << c.downstream << c.table;
    }
}

TEST_F(PumpTest, WorkingCopiesCarryTheTableAndPointBack)
{
    NodePair nodes;
    CPump pump;
    pump.SetName("P1");
    nodes.Attach(pump);
    pump.SetPumpTable(Texts({"10", "11"}), Texts({"0.1", "0.3"}));
    pump.m_CrestLevel = 10.0f;
    pump.CreateWorkingCopies(3);
    pump.CreateWorkingCopies(2);   // the old copies go first
    ASSERT_EQ(pump.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        auto* copy = dynamic_cast<CPump*>(pump.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &pump);
        EXPECT_EQ(copy->m_Kind, kKindPump);
        EXPECT_EQ(copy->GetName(), "P1");
        EXPECT_EQ(copy->m_SpillMode, 1);
        EXPECT_EQ(Levels(*copy), Levels(pump));
        EXPECT_EQ(Flows(*copy), Flows(pump));
        EXPECT_NE(copy->GetTableLevels().data(), pump.GetTableLevels().data());   // its own arrays
        EXPECT_EQ(copy->m_UpstreamNode, &nodes.upstream);
        EXPECT_EQ(copy->FlowAtLevel(10.5f), pump.FlowAtLevel(10.5f));
    }
}

TEST_F(PumpTest, HitTestMeasuresToTheTwoSegmentsThroughTheSymbol)
{
    CPump pump;
    pump.m_StartX = 0.0;
    pump.m_StartY = 0.0;
    pump.m_EndX = 100.0;
    pump.m_EndY = 0.0;
    pump.m_X = 50.0;   // the symbol stands 40 units off the straight line between the ends
    pump.m_Y = 40.0;
    EXPECT_FLOAT_EQ(pump.DistanceSquaredTo(50.0, 43.0), 9.0f);      // near the symbol
    EXPECT_FLOAT_EQ(pump.DistanceSquaredTo(25.0, 20.0), 0.0f);      // on the upstream leg
    EXPECT_FLOAT_EQ(pump.DistanceSquaredTo(75.0, 20.0), 0.0f);      // on the downstream leg
    EXPECT_FLOAT_EQ(pump.DistanceSquaredTo(50.0, 0.0), 1600.0f / 1.64f);   // the straight line is not the link
    EXPECT_FLOAT_EQ(pump.DistanceSquaredTo(-3.0, -4.0), 25.0f);     // beyond an end: to the end
}

TEST_F(PumpTest, RecordRoundTripsAndCarriesTheTable)
{
    CPump pump;
    pump.SetName("Pump A");
    pump.m_StartX = 10.0;
    pump.m_EndX = 90.0;
    pump.m_X = 50.5;
    pump.m_Y = 12.25;
    pump.SetPumpTable(Texts({"10", "11"}), Texts({"0.1", "0.3"}));
    pump.m_CrestLevel = 10.0f;

    const Bytes written = WriteRecord(pump);
    auto read = ReadRecord(kKindPump, written, kCurrentVersion);
    auto* again = dynamic_cast<CPump*>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    EXPECT_EQ(again->GetName(), "Pump A");
    EXPECT_EQ(again->m_SpillMode, 1);
    EXPECT_EQ(Levels(*again), Levels(pump));
    EXPECT_EQ(Flows(*again), Flows(pump));
    EXPECT_EQ(again->m_CrestLevel, 10.0f);
    EXPECT_EQ(again->m_X, 50.5);
    EXPECT_EQ(again->m_Y, 12.25);
    const Bytes rewritten = WriteRecord(*again);
    ASSERT_EQ(rewritten.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(rewritten[i], written[i]) << "byte " << i;
}

TEST_F(PumpTest, EditDataShowsTheUserRowsAndRebuildsTheTableOnAChange)
{
    NodePair nodes;
    CPump pump;
    pump.SetName("P1");
    nodes.Attach(pump);
    pump.SetPumpTable(Texts({"10.25", "11"}), Texts({"0.1", "0.35"}));

    CPumpDlgData shown;
    int answer = IDCANCEL;
    int changed = 1;
    services.Dialogs().RegisterDialog("CPumpDlg", [&](CDialogData& d) {
        auto& data = dynamic_cast<CPumpDlgData&>(d);
        shown = data;
        data.m_Name = "P2";
        data.m_Levels[2] = "12";
        data.m_Flows[2] = "0.5";
        data.m_RowCount = 3;
        data.m_Changed = changed;
        return answer;
    });

    EXPECT_FALSE(pump.EditData(nullptr));   // Cancel
    EXPECT_EQ(shown.m_Name, "P1");
    EXPECT_EQ(shown.m_UpstreamName, "Up");
    EXPECT_EQ(shown.m_DownstreamName, "Down");
    EXPECT_EQ(shown.m_Levels[0], "10.25");
    EXPECT_EQ(shown.m_Flows[1], "0.35");
    EXPECT_EQ(shown.m_Levels[2], "");
    EXPECT_EQ(shown.m_RowCount, 2);
    EXPECT_EQ(pump.GetUserRowCount(), 2);

    answer = IDOK;
    changed = 0;
    EXPECT_FALSE(pump.EditData(nullptr));   // OK without a change
    EXPECT_EQ(pump.GetName(), "P1");

    changed = 1;
    EXPECT_TRUE(pump.EditData(nullptr));
    EXPECT_EQ(pump.GetName(), "P2");
    ASSERT_EQ(pump.GetUserRowCount(), 3);
    EXPECT_EQ(pump.GetTableLevels()[4], 12.0f);
    EXPECT_EQ(pump.GetTableFlows()[5], 0.5f);
    EXPECT_EQ(pump.GetTableLevels()[1], static_cast<float>(10.25 - 0.0001));
}

} // namespace
