// The orifice: defaults, its rating against hand calculations, validation by shape, copies and its
// own part of the record at each format.

#include "FlowControlFixture.h"

#include "overflow/Orifice.h"

namespace {

using OrificeTest = FlowControlTest;

// Both the diameter and the rectangle are filled so that no text of the record is empty. The
// position 21 is deliberately not the midpoint 20 of the ends 10 and 30: a copy or read that
// worked it out anew would be caught.
void FillOrifice(COrifice& orifice)
{
    orifice.SetName("OR1");
    orifice.m_Diameter = "150";
    orifice.m_DischargeCoefficient = 0.65;
    orifice.m_Rectangular = COrifice::kShapeRectangular;
    orifice.m_Height = "500";
    orifice.m_Width = "20000";
    orifice.m_CrestLevel = 4.25f;
    orifice.m_UpstreamInvert = 4.25f;
    orifice.m_DownstreamInvert = 4.25f;
    orifice.m_StartX = 10.0;
    orifice.m_EndX = 30.0;
    orifice.m_X = 21.0;
    orifice.m_Y = -2.0;
}

TEST_F(OrificeTest, ConstructorsSetTheDefaultsAndWithdrawTheBasicModel)
{
    COrifice read;
    EXPECT_EQ(g_BasicModelAvailable, 0);
    // The first constructor has cleared the flag, so it is raised again to test the drawing
    // constructor by itself.
    g_BasicModelAvailable = 1;
    COrifice drawn(nullptr, CPoint(5, 6));
    EXPECT_EQ(g_BasicModelAvailable, 0);
    for (COrifice* orifice : {&read, &drawn}) {
        EXPECT_EQ(orifice->m_Kind, kKindOrifice);
        EXPECT_EQ(orifice->GetName(), "");
        EXPECT_EQ(orifice->m_DischargeCoefficient, 0.61);
        EXPECT_EQ(orifice->m_Rectangular, COrifice::kShapeCircular);
        EXPECT_EQ(orifice->m_Diameter, "");
        EXPECT_EQ(orifice->m_Height, "");
        EXPECT_EQ(orifice->m_Width, "");
        EXPECT_EQ(orifice->m_CrestLevel, -1.0f);   // the route's unset crest level
        EXPECT_EQ(orifice->GetRuntimeClass(), RUNTIME_CLASS(CPump));
    }
}

TEST_F(OrificeTest, RatingAgainstHandCalculations)
{
    struct Case {
        const char* diameter;
        double cd;
        float head;
        double flow;   // L/s
    };
    const Case cases[] = {
        // 0.61 × √19.6 × 3.14159 × 0.1² × 0.25 × 1000
        {"100", 0.61, 1.0f, 21.2103},
        // four times the area, twice the head: × 4 √2
        {"200", 0.61, 2.0f, 21.2103 * 4.0 * 1.41421356},
        {"100", 0.8, 1.0f, 21.2103 * 0.8 / 0.61},
        {"", 0.61, 3.0f, 0.0},        // a new orifice passes nothing
        {"100", 0.61, 0.0f, 0.0},
        {"100", 0.61, -0.5f, 0.0},    // water below the orifice: nothing, not a root of a negative
    };
    // The free function takes the diameter as the text the user typed, in millimetres, and returns
    // litres per second; an empty text counts as no opening and gives 0.
    for (const Case& c : cases) {
        EXPECT_NEAR(OrificeFlowAtHead(c.diameter, c.cd, c.head), c.flow, 0.001) << c.diameter << " " << c.head;
    }
    COrifice orifice;
    orifice.m_Diameter = "100";
    // The member must agree with the free function, here with the default coefficient 0.61 and a
    // diameter of 100.
    EXPECT_NEAR(orifice.FlowAtHead(1.0f), 21.2103, 0.001);
    // The rating reads the diameter whatever the shape.
    orifice.m_Rectangular = COrifice::kShapeRectangular;
    EXPECT_NEAR(orifice.FlowAtHead(1.0f), 21.2103, 0.001);
}

TEST_F(OrificeTest, CompleteWhenItsShapeIsSized)
{
    struct Case {
        int shape;
        const char *diameter, *height, *width;
        int complete;
    };
    // Sizes count only for the chosen shape: a circle with a filled rectangle is incomplete, and a
    // rectangle needs both height and width, whatever the diameter says.
    const Case cases[] = {
        {COrifice::kShapeCircular, "100", "", "", 1},
        {COrifice::kShapeCircular, "", "500", "600", 0},
        {COrifice::kShapeRectangular, "", "500", "600", 1},
        {COrifice::kShapeRectangular, "100", "500", "", 0},
        {COrifice::kShapeRectangular, "100", "", "600", 0},
    };
    NodePair nodes;
    for (const Case& c : cases) {
        COrifice orifice;
        nodes.Attach(orifice);
        orifice.m_Rectangular = c.shape;
        orifice.m_Diameter = c.diameter;
        orifice.m_Height = c.height;
        orifice.m_Width = c.width;
        orifice.ValidateData();
        EXPECT_EQ(orifice.m_DataComplete, c.complete) << c.shape << c.diameter << c.height << c.width;
        // For the rows that were complete this shows that sizes alone are not enough; ValidateData
        // must also take back a 1 it gave earlier.
        orifice.m_UpstreamNode = nullptr;
        orifice.ValidateData();
        EXPECT_EQ(orifice.m_DataComplete, 0);
    }
}

TEST_F(OrificeTest, CopiesAndWorkingCopiesTakeEveryOwnField)
{
    COrifice source;
    FillOrifice(source);
    COrifice copy;
    copy.CopyOrificeData(&source);
    source.CreateWorkingCopies(1);
    ASSERT_EQ(source.GetWorkingCopyCount(), 1);
    auto* working = dynamic_cast<COrifice*>(source.GetWorkingCopy(0));
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working->m_Master, &source);
    // The direct copy and the working copy go through the same checks, so a field added to one
    // path and forgotten in the other fails.
    for (COrifice* o : {&copy, working}) {
        EXPECT_EQ(o->GetName(), "OR1");
        EXPECT_EQ(o->m_Diameter, "150");
        EXPECT_EQ(o->m_DischargeCoefficient, 0.65);
        EXPECT_EQ(o->m_Rectangular, COrifice::kShapeRectangular);
        EXPECT_EQ(o->m_Height, "500");
        EXPECT_EQ(o->m_Width, "20000");
        EXPECT_EQ(o->m_CrestLevel, 4.25f);
        EXPECT_EQ(o->m_DownstreamInvert, 4.25f);
        EXPECT_EQ(o->m_X, 21.0);
        EXPECT_EQ(o->m_Y, -2.0);
        EXPECT_EQ(o->m_EndX, 30.0);
    }
}

TEST_F(OrificeTest, OwnPartAtEachFormat)
{
    COrifice orifice;
    FillOrifice(orifice);
    RecordBytes full;
    // The crest level 4.25 is not among these bytes, unlike the hydro-brake's level: for an
    // orifice it travels in the route part of the record, before this one.
    full.Text("150").Double(0.65).Int(1).Text("500").Text("20000");
    EXPECT_EQ(WriteOwnPart(orifice), full.Get());
    EXPECT_TRUE(EndsWith(WriteRecord(orifice), full.Get()));

    struct Case {
        const char* version;
        bool shape;
    };
    // The shape, height and width come in after 2018.03. Older records end with the coefficient.
    const Case cases[] = {{"2009.01", false}, {"2018.03", false}, {"2018.031", true}, {"2020.05", true}};
    for (const Case& c : cases) {
        RecordBytes bytes;
        bytes.Text("225").Double(0.7);
        if (c.shape) bytes.Int(1).Text("300").Text("400");
        COrifice read;
        // Preset to rectangular so that an older record has to make the orifice circular again;
        // otherwise a reader that left the field alone would pass.
        read.m_Rectangular = COrifice::kShapeRectangular;
        ReadOwnPart(read, bytes.Get(), c.version);
        EXPECT_EQ(read.m_Diameter, "225") << c.version;
        EXPECT_EQ(read.m_DischargeCoefficient, 0.7) << c.version;
        EXPECT_EQ(read.m_Rectangular, c.shape ? 1 : 0) << c.version;
        EXPECT_EQ(read.m_Height, c.shape ? "300" : "") << c.version;
        EXPECT_EQ(read.m_Width, c.shape ? "400" : "") << c.version;
    }
}

TEST_F(OrificeTest, WholeRecordReadsBackToTheSameBytes)
{
    COrifice orifice;
    FillOrifice(orifice);
    const Bytes written = WriteRecord(orifice);
    auto read = ReadRecord(kKindOrifice, written, kCurrentVersion);
    auto* again = dynamic_cast<COrifice*>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_Width, "20000");
    EXPECT_EQ(again->m_CrestLevel, 4.25f);
    // The stored position comes back as 21, not as the midpoint 20 of the two ends.
    EXPECT_EQ(again->m_X, 21.0);
    EXPECT_EQ(WriteRecord(*again), written);
}

TEST_F(OrificeTest, EditDataShowsTheValuesAndTakesThemOnAChange)
{
    COrifice orifice;
    orifice.SetName("OR1");
    orifice.m_Diameter = "100";
    COrificeDlgData shown;
    // The handler holds this by reference, so one registered dialog serves both runs: OK without a
    // change first, then OK with one.
    int changed = 0;
    services.Dialogs().RegisterDialog("COrificeDlg", [&](CDialogData& d) {
        auto& data = dynamic_cast<COrificeDlgData&>(d);
        shown = data;
        data.m_Shape = COrifice::kShapeRectangular;
        data.m_Height = "500";
        data.m_Width = "20000";
        data.m_DischargeCoefficient = 0.7;
        data.m_NoFlowLevel = "3.5";
        data.m_Changed = changed;
        return IDOK;
    });
    // OK alone is not enough. With m_Changed at 0 the typed values are dropped and EditData
    // returns false. The checks on shown must come before the second run, which overwrites it.
    EXPECT_FALSE(orifice.EditData(nullptr));
    EXPECT_EQ(shown.m_NoFlowLevel, "-1");   // the route's unset crest level shows as a number
    EXPECT_EQ(shown.m_Diameter, "100");
    EXPECT_EQ(shown.m_DischargeCoefficient, 0.61);
    EXPECT_EQ(orifice.m_Rectangular, COrifice::kShapeCircular);

    changed = 1;
    EXPECT_TRUE(orifice.EditData(nullptr));
    EXPECT_EQ(orifice.m_Rectangular, COrifice::kShapeRectangular);
    EXPECT_EQ(orifice.m_Height, "500");
    EXPECT_EQ(orifice.m_Width, "20000");
    EXPECT_EQ(orifice.m_DischargeCoefficient, 0.7);
    // The typed level 3.5 is taken as the crest level and as both inverts.
    EXPECT_EQ(orifice.m_CrestLevel, 3.5f);
    EXPECT_EQ(orifice.m_UpstreamInvert, 3.5f);
    EXPECT_EQ(orifice.m_DownstreamInvert, 3.5f);
}

TEST_F(OrificeTest, SizingWizardDiameters)
{
    struct Case {
        double first, c, maximum, flow;
        bool noFlowMode;
        double diameter;   // mm; 0: refused with the wizard's head message
    };
    const Case cases[] = {
        // centre line 10, C 0.61, maximum 11, 0.05 m³/s: 1000 √((0.05 / 0.61 / √19.6) × 4 / π) = 153.5
        {10.0, 0.61, 11.0, 0.05, false, 154},
        // the same as an invert: 155 mm with the centre 0.0375 above it (H 0.9625), then 157 with the
        // centre half a diameter above it (H 0.9225: 156.7), and 157 again (H 0.9215: 156.7)
        {10.0, 0.61, 11.0, 0.05, true, 157},
        {10.0, 0.61, 10.0005, 0.05, false, 0},    // less than 1 mm of head
        {10.0, 0.61, 9.0, 0.05, false, 0},        // the maximum level below the centre line
        {10.0, 0.61, 10.038, 0.05, true, 0},      // 0.5 mm over the first centre
        // 1 m³/s under 12.5 mm of head: the first diameter, 1000 √((1 / 0.6 / √(19.6 × 0.0125)) × 4 / π)
        // = 2071 mm, would put the centre 1.0355 m above the invert, far above the maximum level
        // 10.05: no orifice below the water passes the flow, and the wizard says so
        {10.0, 0.6, 10.05, 1.0, true, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or the message of an earlier refusal would be counted against the
        // next case.
        services.Messages().Clear();
        // The first argument is the centre line of the orifice, or its invert when the last one is
        // true; then come the coefficient, the maximum water level and the flow in m³/s.
        const std::optional<double> d = SizeOrificeDiameter(c.first, c.c, c.maximum, c.flow, c.noFlowMode);
        if (c.diameter == 0) {
            EXPECT_FALSE(d.has_value()) << c.maximum;
            // A refusal gives exactly one message along with the empty result, even when the
            // sizing has gone through several steps first.
            EXPECT_EQ(services.Messages().Texts(),
                      std::vector<std::string>{"Please make the maximum water level higher"})
                << c.maximum;
        } else {
            ASSERT_TRUE(d.has_value()) << c.maximum;
            EXPECT_EQ(*d, c.diameter) << c.maximum << " " << c.noFlowMode;
            EXPECT_TRUE(services.Messages().Texts().empty());
        }
    }
}

} // namespace
