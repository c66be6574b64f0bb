// The hydro-brake: defaults, its rating from the head table, validation, copies and working copies,
// and its own part of the record at each format.

#include "FlowControlFixture.h"

#include "overflow/HydroBrake.h"

namespace {

using HydroBrakeTest = FlowControlTest;

// The order is that of m_Coefficients and of the record.
// ConstructorsSetTheDefaultsAndWithdrawTheBasicModel compares these values exactly, so a digit
// changed here or in the constructors fails it.
const double kDefaults[kHydroBrakeCoefficientCount] = {0.326, 0.164, 1.539,        1.258,
                                                       2.523, 0.845, -0.173210142, 0.533140816};

// The slope changes at the middle row, from 10 L/s per metre to 5, so a rating that drew one line
// from the first row to the last would give 7.5 instead of 10 at 1 m.
void FillTable(CHydroBrake& brake)
{
    brake.SetTable({0.0f, 1.0f, 2.0f},     // head losses, m
                   {0.0f, 10.0f, 15.0f});  // flows, L/s
}

// A hydro-brake with every own field away from its default.
void FillHydroBrake(CHydroBrake& brake)
{
    brake.SetName("HB1");
    FillTable(brake);
    brake.m_CrestLevel = 12.75f;
    brake.m_StoredTexts[0] = "first";
    brake.m_StoredTexts[1] = "second";
    // Each coefficient gets a value of its own, 0.5 to 7.5, so one that is skipped or swapped
    // shows. Halves are exact in binary, which lets the copies and bytes be compared for equality.
    for (int i = 0; i < kHydroBrakeCoefficientCount; ++i) brake.m_Coefficients[i] = i + 0.5;
    brake.m_StartX = 1.0;
    brake.m_StartY = 2.0;
    brake.m_EndX = 3.0;
    brake.m_EndY = 4.0;
    brake.m_X = 2.5;
    brake.m_Y = 3.5;
    brake.m_UpstreamInvert = 12.75f;
    brake.m_DownstreamInvert = 12.75f;
}

TEST_F(HydroBrakeTest, ConstructorsSetTheDefaultsAndWithdrawTheBasicModel)
{
    CHydroBrake read;
    EXPECT_EQ(g_BasicModelAvailable, 0);
    // Set back to 1 because the first constructor has already cleared it; otherwise the check
    // after the drawing constructor would pass without that constructor doing anything.
    g_BasicModelAvailable = 1;
    CHydroBrake drawn(nullptr, CPoint(5, 6));
    EXPECT_EQ(g_BasicModelAvailable, 0);
    for (CHydroBrake* brake : {&read, &drawn}) {
        EXPECT_EQ(brake->m_Kind, kKindHydroBrake);
        EXPECT_EQ(brake->GetName(), "");
        EXPECT_EQ(brake->m_SpillMode, 1);
        EXPECT_EQ(brake->m_CrestLevel, -9999.0f);
        EXPECT_EQ(brake->m_StoredTexts[0], "");
        EXPECT_EQ(brake->m_StoredTexts[1], "");
        for (int i = 0; i < kHydroBrakeCoefficientCount; ++i) EXPECT_EQ(brake->m_Coefficients[i], kDefaults[i]) << i;
        // The devices share the pump's run-time class.
        EXPECT_EQ(brake->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    }
}

TEST_F(HydroBrakeTest, RatingInterpolatesTheTableInLitresPerSecond)
{
    CHydroBrake brake;
    EXPECT_EQ(brake.FlowAtHead(1.0f), -999.0f);   // no table yet
    FillTable(brake);
    struct Case {
        float head, flow;
    };
    // Between rows the flow is linear: 1.5 m gives 10 + 0.5 × 5 = 12.5. Outside the table the
    // nearest segment is carried on and nothing is clamped: 3 m gives 15 + 1 × 5 = 20, and -1 m
    // gives 0 - 1 × 10 = -10.
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 10.0f}, {1.5f, 12.5f}, {3.0f, 20.0f}, {-1.0f, -10.0f}};
    for (const Case& c : cases) EXPECT_NEAR(brake.FlowAtHead(c.head), c.flow, 1e-5) << c.head;
}

TEST_F(HydroBrakeTest, CompleteWithBothNodesAndATable)
{
    NodePair nodes;
    CHydroBrake brake;
    nodes.Attach(brake);
    brake.ValidateData();
    EXPECT_EQ(brake.m_DataComplete, 0);
    FillTable(brake);
    brake.ValidateData();
    EXPECT_EQ(brake.m_DataComplete, 1);
    // The table stays in place, so the fall back to incomplete comes from the missing node alone.
    brake.m_DownstreamNode = nullptr;
    brake.ValidateData();
    EXPECT_EQ(brake.m_DataComplete, 0);
}

TEST_F(HydroBrakeTest, CopyTakesEveryOwnFieldAndThePlacement)
{
    // Declared before the brakes, so the nodes are destroyed after the devices that point at them.
    NodePair nodes;
    CHydroBrake source;
    FillHydroBrake(source);
    nodes.Attach(source);
    CHydroBrake copy;
    // Raised after the last constructor call, so that the check below it proves
    // CreateWorkingCopies itself clears the flag.
    g_BasicModelAvailable = 1;
    copy.CopyHydroBrakeData(&source);
    EXPECT_EQ(copy.GetName(), "HB1");
    EXPECT_EQ(Levels(copy), Levels(source));
    EXPECT_EQ(Flows(copy), Flows(source));
    EXPECT_EQ(copy.m_CrestLevel, 12.75f);
    EXPECT_EQ(copy.m_StoredTexts[0], "first");
    EXPECT_EQ(copy.m_StoredTexts[1], "second");
    for (int i = 0; i < kHydroBrakeCoefficientCount; ++i) EXPECT_EQ(copy.m_Coefficients[i], i + 0.5);
    EXPECT_EQ(copy.m_StartX, 1.0);
    EXPECT_EQ(copy.m_EndY, 4.0);
    EXPECT_EQ(copy.m_X, 2.5);
    EXPECT_EQ(copy.m_Y, 3.5);
    EXPECT_EQ(copy.m_UpstreamInvert, 12.75f);
    EXPECT_EQ(copy.m_DownstreamInvert, 12.75f);
    EXPECT_EQ(copy.m_UpstreamNode, &nodes.upstream);

    source.CreateWorkingCopies(2);
    EXPECT_EQ(g_BasicModelAvailable, 0);   // a copy is a new device too
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        // The cast fails if the working copies are made as a base class, which would lose the head
        // table and the rating with it.
        auto* working = dynamic_cast<CHydroBrake*>(source.GetWorkingCopy(k));
        ASSERT_NE(working, nullptr);
        EXPECT_EQ(working->m_Master, &source);
        EXPECT_EQ(working->m_Kind, kKindHydroBrake);
        EXPECT_EQ(working->m_StoredTexts[1], "second");
        EXPECT_EQ(working->FlowAtHead(1.5f), source.FlowAtHead(1.5f));
    }
}

TEST_F(HydroBrakeTest, OwnPartIsTheCoefficientsTheTextsAndTheNoFlowLevel)
{
    CHydroBrake brake;
    FillHydroBrake(brake);
    RecordBytes expected;
    // The expected bytes are laid out by hand instead of being read back, so a change of order
    // made in both the writer and the reader still fails here.
    for (int i = 0; i < kHydroBrakeCoefficientCount; ++i) expected.Double(i + 0.5);
    expected.Text("first").Text("second").Float(12.75f);
    EXPECT_EQ(WriteOwnPart(brake), expected.Get());
    // The whole record ends with it.
    EXPECT_TRUE(EndsWith(WriteRecord(brake), expected.Get()));
}

TEST_F(HydroBrakeTest, OwnPartAtEachFormat)
{
    struct Case {
        const char* version;
        bool level;
    };
    // 2009.07 is the last format here without the no-flow level and 2009.071 the first with it;
    // the two rows hold the boundary from both sides.
    const Case cases[] = {
        {"2005.01", false}, {"2009.07", false}, {"2009.071", true}, {"2009.08", true}, {"2020.05", true},
    };
    for (const Case& c : cases) {
        RecordBytes bytes;
        for (double d : kDefaults) bytes.Double(d * 2.0);
        bytes.Text("a").Text("b");
        if (c.level) bytes.Float(8.5f);
        CHydroBrake brake;
        // A value other than the default, so an older record has to put -9999 back and can't pass
        // by leaving the field alone.
        brake.m_CrestLevel = 3.0f;
        ReadOwnPart(brake, bytes.Get(), c.version);
        EXPECT_EQ(brake.m_CrestLevel, c.level ? 8.5f : -9999.0f) << c.version;
        EXPECT_EQ(brake.m_Coefficients[7], kDefaults[7] * 2.0) << c.version;
        EXPECT_EQ(brake.m_StoredTexts[1], "b") << c.version;
        // Written again, the level is always there.
        g_FileVersion = kCurrentVersion;
        const Bytes written = WriteOwnPart(brake);
        // The doubles and texts take the same room in each format, so an older record grows by
        // just the four bytes of the float level.
        EXPECT_EQ(written.size(), bytes.Get().size() + (c.level ? 0u : 4u)) << c.version;
    }
}

TEST_F(HydroBrakeTest, WholeRecordReadsBackToTheSameBytes)
{
    CHydroBrake brake;
    FillHydroBrake(brake);
    const Bytes written = WriteRecord(brake);
    // The object is made from the kind code, and the cast below checks that this gives a
    // hydro-brake and not a plain route.
    auto read = ReadRecord(kKindHydroBrake, written, kCurrentVersion);
    auto* again = dynamic_cast<CHydroBrake*>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_CrestLevel, 12.75f);
    EXPECT_EQ(Flows(*again), Flows(brake));
    EXPECT_EQ(again->m_StoredTexts[0], "first");
    EXPECT_EQ(WriteRecord(*again), written);
}

TEST_F(HydroBrakeTest, CutRecordIsADamagedFile)
{
    CHydroBrake brake;
    FillHydroBrake(brake);
    Bytes written = WriteOwnPart(brake);
    written.resize(written.size() - 2);   // the no-flow level cut short
    CHydroBrake again;
    // SerializeOwnPart is called directly, so the format must be set by hand. With 2009.07 or
    // older the level would not be read and the cut never reached.
    g_FileVersion = kCurrentVersion;
    CArchive ar(written, "net.pvx");
    EXPECT_THROW(again.SerializeOwnPart(ar), CArchiveException);
}

TEST_F(HydroBrakeTest, EditDataShowsTheTableAndTakesTheFilledRows)
{
    CHydroBrake brake;
    brake.SetName("HB1");
    FillTable(brake);
    CHydroBrakeDlgData shown;
    // The handler plays the user: it runs inside EditData, first saves what the dialog was given,
    // then types over it. It writes to shown by reference, so the checks can follow the call.
    services.Dialogs().RegisterDialog("CHydroBrakeDlg", [&](CDialogData& d) {
        auto& data = dynamic_cast<CHydroBrakeDlgData&>(d);
        shown.m_NoFlowLevel = data.m_NoFlowLevel;
        shown.m_HeadLosses[2] = data.m_HeadLosses[2];
        shown.m_Flows[2] = data.m_Flows[2];
        shown.m_HeadLosses[3] = data.m_HeadLosses[3];
        data.m_Name = "HB2";
        data.m_NoFlowLevel = "21.5";
        data.m_HeadLosses[3] = "2.5";   // a row without a flow is not taken
        data.m_HeadLosses[4] = "3";
        data.m_Flows[4] = "18";
        data.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(brake.EditData(nullptr));
    EXPECT_EQ(shown.m_NoFlowLevel, "");   // no no-flow level yet
    EXPECT_EQ(shown.m_HeadLosses[2], "2");
    EXPECT_EQ(shown.m_Flows[2], "15");
    EXPECT_EQ(shown.m_HeadLosses[3], "");

    EXPECT_EQ(brake.GetName(), "HB2");
    // One typed level goes to three places, the crest level and both inverts; the data row and the
    // record use them separately.
    EXPECT_EQ(brake.m_CrestLevel, 21.5f);
    EXPECT_EQ(brake.m_UpstreamInvert, 21.5f);
    EXPECT_EQ(brake.m_DownstreamInvert, 21.5f);
    // Row 3 has a head but no flow and is skipped, and row 4 closes the gap, so the table has four
    // rows and not five.
    EXPECT_EQ(Levels(brake), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Flows(brake), (std::vector<float>{0.0f, 10.0f, 15.0f, 18.0f}));

    CHydroBrakeDlgData again;
    brake.FillDialogData(again);
    EXPECT_EQ(again.m_NoFlowLevel, "21.5");
}

} // namespace
