// The weir: defaults, the five ratings against hand calculations, validation by type and upstream
// node, copies and its own part of the record.

#include "FlowControlFixture.h"

#include "overflow/Weir.h"

namespace {

using WeirTest = FlowControlTest;

// The type, the texts and the parabola distance ("12" against the default "10") all differ from
// what the constructors set, so a copy or a record that leaves one of them out is noticed in the
// tests below.
void FillWeir(CWeir& weir)
{
    weir.SetName("W1");
    weir.m_WeirType = kWeirTrapezoidal;
    weir.m_WeirCrestLength = "2";
    weir.m_Cdisch = "1.7";
    weir.m_SideSlope = "3";
    weir.m_WeirCrestLevel = "15.2";
    weir.SetParabola("0.2", "12");
    weir.m_CrestLevel = 15.2f;
    weir.m_UpstreamInvert = 15.2f;
    weir.m_DownstreamInvert = 15.2f;
    weir.m_X = 7.0;
    weir.m_Y = 8.0;
}

TEST_F(WeirTest, ConstructorsSetTheDefaultsAndWithdrawTheBasicModel)
{
    CWeir read;
    EXPECT_EQ(g_BasicModelAvailable, 0);
    // Set back to 1 because the first constructor has already made it 0. Without this line the
    // second check would pass even if the drawing constructor left the flag alone.
    g_BasicModelAvailable = 1;
    CWeir drawn(nullptr, CPoint(5, 6));
    EXPECT_EQ(g_BasicModelAvailable, 0);
    for (CWeir* weir : {&read, &drawn}) {
        EXPECT_EQ(weir->m_Kind, kKindWeir);
        EXPECT_EQ(weir->GetName(), "");
        EXPECT_EQ(weir->m_WeirType, kWeirRectangularTransverse);
        const std::string* texts[] = {&weir->m_WeirCrestLength, &weir->m_Cdisch, &weir->m_SideSlope,
                                      &weir->m_WeirCrestLevel, &weir->GetParabolaHeight()};
        for (const std::string* text : texts) EXPECT_EQ(*text, "");
        EXPECT_EQ(weir->GetParabolaDistance(), "10");
        // A weir answers with the runtime class of CPump, so GetRuntimeClass cannot tell the two
        // apart. Code that needs to know has to look at m_Kind or use dynamic_cast.
        EXPECT_EQ(weir->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    }
}

TEST_F(WeirTest, RatingsAgainstHandCalculations)
{
    struct Case {
        int type;
        double length, c, slope, height, distance;
        float head;
        double flow;   // m³/s
    };
    // The factors are powers of the head 0.5: 0.35355339 is 0.5^1.5, 0.31498026 is 0.5^(5/3) and
    // 0.17677670 is 0.5^2.5. A side spill uses 5/3 for a positive head, but 1.5 with a minus sign
    // for a negative one. The trapezoid is the rectangle's flow plus the V notch's. For the
    // parabola, 100 / 0.8 is 10² / (4 × 0.2), and the flow grows with the square of the head.
    const Case cases[] = {
        {kWeirRectangularTransverse, 2, 1.7, 0, 0, 0, 0.5f, 1.7 * 2 * 0.35355339},     // 1.202
        {kWeirRectangularSideSpill, 2, 1.7, 0, 0, 0, 0.5f, 1.7 * 2 * 0.31498026},      // 1.071
        {kWeirRectangularSideSpill, 2, 1.7, 0, 0, 0, -0.5f, -1.7 * 2 * 0.35355339},    // flows back
        {kWeirVNotch, 99, 1.7, 2, 0, 0, 0.5f, 1.7 * 2 * 0.17677670},                   // L plays no part
        {kWeirTrapezoidal, 2, 1.7, 2, 0, 0, 0.5f, 1.7 * 2 * 0.35355339 + 1.7 * 2 * 0.17677670},
        // 0.9 × √(0.75 × 9.8 × 100 / 0.8) = 27.28; × 0.1²
        {kWeirParabolic, 0, 0, 0, 0.2, 10, 0.1f, 0.27279766},
        {kWeirParabolic, 0, 0, 0, 0.0, 10, 0.1f, 0.0},        // no height: no parabola
        {kWeirRectangularTransverse, 2, 1.7, 0, 0, 0, 0.0f, 0.0},
        {kWeirRectangularTransverse, 2, 1.7, 0, 0, 0, -0.5f, 0.0},   // below the crest
        {kWeirVNotch, 0, 1.7, 2, 0, 0, -0.5f, 0.0},
        {kWeirParabolic, 0, 0, 0, 0.2, 10, -0.1f, 0.0},
        {7, 2, 1.7, 2, 0.2, 10, 0.5f, 0.0},                  // a type never stored
    };
    for (const Case& c : cases) {
        WeirRatingData data;
        data.type = c.type;
        data.crestLength = c.length;
        data.coefficient = c.c;
        data.sideSlope = c.slope;
        data.parabolaHeight = c.height;
        data.parabolaDistance = c.distance;
        // The head is a float and the hand values are rounded, so the comparison leaves 2e-6
        // instead of asking for equality.
        EXPECT_NEAR(WeirFlowAtHead(data, c.head), c.flow, 2e-6) << c.type << " at " << c.head;
    }
}

TEST_F(WeirTest, FlowAtHeadReadsTheTextsAsNumbers)
{
    CWeir weir;
    weir.m_WeirType = kWeirRectangularTransverse;
    // Only the leading number of the text counts: "2 m" is read as 2, which gives 1.7 × 2 ×
    // 0.35355339 = 1.2020815.
    weir.m_WeirCrestLength = "2 m";
    weir.m_Cdisch = "1.7";
    EXPECT_NEAR(weir.FlowAtHead(0.5f), 1.2020815, 2e-6);
    weir.m_Cdisch.clear();   // an empty text is 0
    EXPECT_EQ(weir.FlowAtHead(0.5f), 0.0f);

    weir.m_WeirType = kWeirParabolic;
    weir.SetParabola("0.2", "10");
    EXPECT_NEAR(weir.FlowAtHead(0.1f), 0.27279766, 2e-6);
}

TEST_F(WeirTest, CompleteByTypeAndUpstreamNode)
{
    struct Case {
        int type;
        const char *length, *cdisch, *slope, *crestLevel;
        int upstreamKind;   // 0: no upstream node
        int complete;
    };
    // Each type asks only for the texts that its own equation uses. The parabolic weir depends on
    // the node instead: a pit, headwall or culvert needs nothing more, a detention basin needs a
    // crest level, and a plain node or a bridge is incomplete even with one. Without an upstream
    // node, or with an unknown type such as 5, the weir is never complete.
    const Case cases[] = {
        {kWeirRectangularTransverse, "2", "1.7", "", "", kKindPit, 1},
        {kWeirRectangularTransverse, "", "1.7", "", "", kKindPit, 0},
        {kWeirRectangularSideSpill, "2", "", "", "", kKindPit, 0},
        {kWeirVNotch, "", "", "2", "", kKindPit, 1},     // an empty Cdisch passes
        {kWeirVNotch, "2", "1.7", "", "", kKindPit, 0},
        {kWeirTrapezoidal, "2", "1.7", "2", "", kKindPit, 1},
        {kWeirTrapezoidal, "2", "1.7", "", "", kKindPit, 0},
        {kWeirParabolic, "", "", "", "", kKindDetentionBasin, 0},
        {kWeirParabolic, "", "", "", "10.5", kKindDetentionBasin, 1},
        {kWeirParabolic, "", "", "", "10.5", kKindNode, 0},
        {kWeirParabolic, "", "", "", "10.5", kKindBridge, 0},
        {kWeirParabolic, "", "", "", "", kKindPit, 1},
        {kWeirParabolic, "", "", "", "", kKindHeadwall, 1},
        {kWeirParabolic, "", "", "", "", kKindCulvert, 1},
        {kWeirParabolic, "", "", "", "10.5", 0, 0},
        {kWeirRectangularTransverse, "2", "1.7", "", "", 0, 0},
        {5, "2", "1.7", "2", "10.5", kKindPit, 0},
    };
    for (const Case& c : cases) {
        // NodePair has to be given a kind, so the rows with kind 0 borrow a plain node. Its
        // pointer is taken away again after Attach.
        NodePair nodes(c.upstreamKind == 0 ? kKindNode : c.upstreamKind);
        CWeir weir;
        nodes.Attach(weir);
        if (c.upstreamKind == 0) weir.m_UpstreamNode = nullptr;
        weir.m_WeirType = c.type;
        weir.m_WeirCrestLength = c.length;
        weir.m_Cdisch = c.cdisch;
        weir.m_SideSlope = c.slope;
        weir.m_WeirCrestLevel = c.crestLevel;
        // The flag starts at the opposite of the expected value, so a ValidateData that did not
        // write it would fail in every row.
        weir.m_DataComplete = 1 - c.complete;
        weir.ValidateData();
        EXPECT_EQ(weir.m_DataComplete, c.complete)
            << "type " << c.type << " upstream " << c.upstreamKind << " " << c.length << "/" << c.cdisch << "/"
            << c.slope << "/" << c.crestLevel;
    }
}

TEST_F(WeirTest, CopiesAndWorkingCopiesTakeEveryOwnField)
{
    CWeir source;
    FillWeir(source);
    CWeir copy;
    copy.CopyWeirData(&source);
    source.CreateWorkingCopies(2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    // The cast succeeds only if the working copy was created as a CWeir and not as an object of a
    // base class.
    auto* working = dynamic_cast<CWeir*>(source.GetWorkingCopy(1));
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->m_Master, &source);
    for (CWeir* w : {&copy, working}) {
        EXPECT_EQ(w->GetName(), "W1");
        EXPECT_EQ(w->m_WeirType, kWeirTrapezoidal);
        EXPECT_EQ(w->m_WeirCrestLength, "2");
        EXPECT_EQ(w->m_Cdisch, "1.7");
        EXPECT_EQ(w->m_SideSlope, "3");
        EXPECT_EQ(w->m_WeirCrestLevel, "15.2");
        EXPECT_EQ(w->GetParabolaHeight(), "0.2");
        EXPECT_EQ(w->GetParabolaDistance(), "12");
        EXPECT_EQ(w->m_CrestLevel, 15.2f);
        EXPECT_EQ(w->m_UpstreamInvert, 15.2f);
        EXPECT_EQ(w->m_X, 7.0);
        // The flow ties the copied texts together: 1.7 × 2 × 0.3^1.5 + 1.7 × 3 × 0.3^2.5 is about
        // 0.559 + 0.251 = 0.810 m³/s. Losing the length, the coefficient, the slope or the type
        // would change it.
        EXPECT_EQ(w->FlowAtHead(0.3f), source.FlowAtHead(0.3f));
    }
}

TEST_F(WeirTest, RecordEndsWithTheTypeAndFourTexts)
{
    CWeir weir;
    FillWeir(weir);
    RecordBytes own;
    // The order is fixed: type, crest length, coefficient, side slope, crest level. The parabola
    // is not in this part.
    own.Int(kWeirTrapezoidal).Text("2").Text("1.7").Text("3").Text("15.2");
    EXPECT_EQ(WriteOwnPart(weir), own.Get());
    const Bytes written = WriteRecord(weir);
    EXPECT_TRUE(EndsWith(written, own.Get()));

    // The same part is read at every format.
    for (const char* version : {"1.5", "2001.05", "2020.05"}) {
        CWeir read;
        ReadOwnPart(read, own.Get(), version);
        EXPECT_EQ(read.m_WeirType, kWeirTrapezoidal) << version;
        EXPECT_EQ(read.m_WeirCrestLevel, "15.2") << version;
    }

    auto read = ReadRecord(kKindWeir, written, kCurrentVersion);
    auto* again = dynamic_cast<CWeir*>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_SideSlope, "3");
    EXPECT_EQ(again->GetParabolaDistance(), "12");   // carried by the route's part
    // Writing the weir that was read must give the same bytes, which also covers the fields that
    // are not compared one by one here.
    EXPECT_EQ(WriteRecord(*again), written);
}

TEST_F(WeirTest, EditDataRefusesWithoutAnUpstreamNodeOrWithAnIncompleteBasin)
{
    int runs = 0;
    // The scripted dialog cancels, so EditData returns FALSE whether or not the window opened. The
    // counter is what tells a refusal from a cancelled edit.
    services.Dialogs().RegisterDialog("CWeirDlg", [&](CDialogData&) {
        ++runs;
        return IDCANCEL;
    });
    CWeir weir;
    EXPECT_FALSE(weir.EditData(nullptr));
    EXPECT_EQ(services.Messages().Last().text, "Please draw an upstream node before specifying data for this weir.");
    EXPECT_EQ(runs, 0);

    NodePair basin(kKindDetentionBasin);
    basin.Attach(weir);
    basin.upstream.m_DataComplete = 0;
    EXPECT_FALSE(weir.EditData(nullptr));
    EXPECT_EQ(services.Messages().Last().text,
              "Please specify data for the upstream detention basin before specifying data for this weir.");
    EXPECT_EQ(runs, 0);

    // An incomplete node of another kind does not stop the edit.
    NodePair plain(kKindNode);
    plain.Attach(weir);
    plain.upstream.m_DataComplete = 0;
    // Cleared so that the count of 0 below speaks of this edit alone and not of the two refusals
    // before it.
    services.Messages().Clear();
    EXPECT_FALSE(weir.EditData(nullptr));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(WeirTest, EditDataMapsTheParabolicTypeAndSetsTheLevels)
{
    NodePair nodes(kKindDetentionBasin);
    // An incomplete basin would make EditData refuse before the dialog runs.
    nodes.upstream.m_DataComplete = 1;
    CWeir weir;
    nodes.Attach(weir);
    weir.SetName("W1");
    weir.m_WeirType = kWeirParabolic;
    weir.SetParabola("0.2", "10");
    CWeirDlgData shown;
    services.Dialogs().RegisterDialog("CWeirDlg", [&](CDialogData& d) {
        auto& data = dynamic_cast<CWeirDlgData&>(d);
        // Copied before the edits below overwrite the data, so the checks on "shown" see what the
        // weir itself put in.
        shown = data;
        data.m_TypeIndex = kWeirDialogParabolicIndex;
        data.m_CrestLevel = "14.5";
        data.m_ParabolaHeight = "0.3";
        data.m_ParabolaDistance = "20";
        data.m_Name = "W2";
        data.m_Changed = 1;
        return IDOK;
    });
    EXPECT_TRUE(weir.EditData(nullptr));
    EXPECT_EQ(shown.m_TypeIndex, kWeirDialogParabolicIndex);
    EXPECT_EQ(shown.m_UpstreamNode, &nodes.upstream);
    EXPECT_EQ(shown.m_ParabolaHeight, "0.2");
    EXPECT_EQ(shown.m_ParabolaDistance, "10");
    EXPECT_EQ(weir.GetName(), "W2");
    EXPECT_EQ(weir.m_WeirType, kWeirParabolic);
    EXPECT_EQ(weir.GetParabolaHeight(), "0.3");
    EXPECT_EQ(weir.GetParabolaDistance(), "20");
    EXPECT_EQ(weir.m_WeirCrestLevel, "14.5");
    // The one level typed, "14.5", ends up in the text and as a number in the crest level and in
    // both inverts.
    EXPECT_EQ(weir.m_CrestLevel, 14.5f);
    EXPECT_EQ(weir.m_UpstreamInvert, 14.5f);
    EXPECT_EQ(weir.m_DownstreamInvert, 14.5f);

    // The other types keep their number as the index.
    CWeirDlgData data;
    weir.m_WeirType = kWeirVNotch;
    // FillDialogData and ApplyDialogData are called directly here, without a dialog. For these
    // types the index and the stored type are the same number in both directions.
    weir.FillDialogData(data);
    EXPECT_EQ(data.m_TypeIndex, kWeirVNotch);
    data.m_TypeIndex = kWeirTrapezoidal;
    weir.ApplyDialogData(data);
    EXPECT_EQ(weir.m_WeirType, kWeirTrapezoidal);
}

} // namespace
