// How a node shows itself on the plan: its symbol or circle, its marker on the index sheet, its
// printed outline and its label lines by label mode.

#include "PlanAccessDouble.h"

#include "analysis/Globals.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/RecordingDC.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Puts a test double in the place of the program's plan view, so that drawing a structure takes
// its symbol from the double and the requests can be checked. The double is a member of the
// fixture, so TearDown has to take it out again before the fixture is destroyed.
class NodeDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // Installing returns the access that was there before, which TearDown puts back.
        m_Previous = InstallPlanViewAccess(&access);
    }
    void TearDown() override
    {
        InstallPlanViewAccess(m_Previous);
        StartFreshProject();
    }

    // Builds the node through the factory, so that it has the class belonging to its kind. A kind
    // whose class is not a Node gives null, and the element is then deleted by its first owner;
    // ownership moves to the returned pointer only once the cast has succeeded.
    static std::unique_ptr<Node> MakeNode(int kind, double x, double y)
    {
        std::unique_ptr<cadshape> element = CreateElementOfKind(kind);
        auto* node = dynamic_cast<Node*>(element.get());
        if (!node) return nullptr;
        element.release();
        node->m_X = x;
        node->m_Y = y;
        return std::unique_ptr<Node>(node);
    }

    TestPlanAccess access;
    CPlanViewAccess* m_Previous = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Symbols

TEST_F(NodeDisplayTest, APlainNodeIsAnInvertedCircleDrawnTwiceToErase)
{
    CRecordingDC dc;
    auto node = MakeNode(kKindNode, 100.7, 50.2);
    node->Draw(nullptr, &dc);
    node->Draw(nullptr, &dc);
    // Corners (x - 3, y - 3) and (x + 4, y + 4), truncated: (97, 47) and (104, 54).
    const std::string circle = "Ellipse 97,47,104,54 pen=solid,0,#000000 brush=null rop=R2_NOT";
    EXPECT_EQ(dc.Lines(), (std::vector<std::string>{circle, circle}));
    // The inverting mode must not stay behind in the device context, where it would affect
    // whatever is drawn next.
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    // A plain node is drawn as a circle and asks the plan view for no symbol.
    EXPECT_TRUE(access.m_Asked.empty());
}

TEST_F(NodeDisplayTest, EveryStructureBlitsItsOwnSymbolCentredOnItsPosition)
{
    struct Case {
        int kind;
        PlanSymbol symbol;
    };
    const Case cases[] = {{kKindBridge, PlanSymbol::Bridge},
                          {kKindCulvert, PlanSymbol::Culvert},
                          {kKindPit, PlanSymbol::Pit},
                          {kKindDetentionBasin, PlanSymbol::DetentionBasin},
                          {kKindHeadwall, PlanSymbol::Headwall}};
    for (const Case& c : cases) {
        // A new context for each kind starts the numbering of its memory contexts and bitmaps
        // afresh, which is why the expected text can name mem1 and bitmap1 in every round.
        CRecordingDC dc;
        access.m_Symbols.clear();
        access.m_Asked.clear();
        access.AddSymbol(dc, c.symbol, 0);
        auto node = MakeNode(c.kind, 50.9, 30.1);
        ASSERT_TRUE(node) << c.kind;
        node->Draw(nullptr, &dc);
        node->Draw(nullptr, &dc);
        // Top left (int(50.9 - 9), int(30.1 - 9)) = (41, 21), 18 by 18, exclusive-or: twice erases.
        const std::string blit = "BitBlt 41,21,59,39 from=mem1[bitmap1] 0,0,18,18 SRCINVERT";
        EXPECT_EQ(dc.Lines(), (std::vector<std::string>{blit, blit})) << c.kind;
        ASSERT_EQ(access.m_Asked.size(), 2u);
        // The request names the symbol and its variant; a structure fresh from the factory asks
        // for variant 0, the one added above.
        EXPECT_EQ(access.m_Asked[0], std::make_pair(static_cast<int>(c.symbol), 0)) << c.kind;
    }
}

TEST_F(NodeDisplayTest, APitsSymbolShowsSagLidAndShortCapacity)
{
    struct Case {
        int pitKind;
        int lid;
        int capacityLimited;
        int waterLost;
        int results;
        int variant;
    };
    // The variant is a sum: 1 for a sag pit, 2 for a bolted lid, 4 for a run that found the
    // capacity limited or water lost. A sag pit with a lid and limited capacity gives 1 + 2 + 4 =
    // 7. The third pit kind counts like an on-grade pit.
    const Case cases[] = {
        {CPit::kOnGrade, 0, 0, 0, 0, 0}, {CPit::kSag, 0, 0, 0, 0, 1},   {CPit::kOnGrade, 1, 0, 0, 0, 2},
        {CPit::kSag, 1, 0, 0, 0, 3},     {CPit::kOnGrade, 0, 1, 0, 1, 4}, {CPit::kSag, 0, 0, 1, 1, 5},
        {CPit::kSag, 1, 1, 0, 1, 7},     {CPit::kIlludas, 0, 0, 0, 0, 0},
        // Run flags count only while results are shown.
        {CPit::kSag, 0, 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        CPit pit;
        pit.m_PitKind = c.pitKind;
        pit.BoltDownLid() = c.lid;
        pit.m_CapacityLimited = c.capacityLimited;
        pit.m_WaterLost = c.waterLost;
        g_ResultsAvailable = c.results;
        EXPECT_EQ(PitSymbolVariant(pit), c.variant) << c.pitKind << c.lid << c.capacityLimited << c.waterLost;
    }
    g_ResultsAvailable = 0;
    // A node that is no pit has no variants and gets 0.
    Node plain;
    EXPECT_EQ(PitSymbolVariant(plain), 0);
}

TEST_F(NodeDisplayTest, WithoutAPlanViewAStructureDrawsNothing)
{
    // With no access installed there is nobody to ask for a bitmap, so Draw has to return without
    // output.
    InstallPlanViewAccess(nullptr);
    CRecordingDC dc;
    auto pit = MakeNode(kKindPit, 10, 10);
    pit->Draw(nullptr, &dc);
    EXPECT_TRUE(dc.Lines().empty());
    InstallPlanViewAccess(&access);
}

TEST_F(NodeDisplayTest, TheMarkerIsACircleOfFourUnitsOverTheZoom)
{
    CRecordingDC dc;
    g_DrawingZoom = 2.0;
    // A pit serves here to show that the marker is a circle for a structure too; no symbol was
    // added to the double.
    auto node = MakeNode(kKindPit, 101, 51);
    node->DrawNodeMarker(nullptr, &dc);
    // r = int(4 / 2) = 2 about (int(101 / 2), int(51 / 2)) = (50, 25).
    ASSERT_EQ(dc.Lines().size(), 1u);
    EXPECT_EQ(dc.Lines()[0], "Ellipse 48,23,52,27 pen=solid,0,#000000 brush=null rop=R2_NOT");
}

TEST_F(NodeDisplayTest, PrintedOutlinesAreSizedByThePrintScale)
{
    g_PrintScale = 1.5; // a = int(4 × 1.5) = 6
    struct Case {
        int kind;
        std::string line;
    };
    // The centre is the truncated position (100, 200), so the outline runs from 94 to 106 and from
    // 194 to 206. The polylines repeat their first point to close the square or the triangle.
    const Case cases[] = {
        {kKindNode, "Ellipse 94,194,106,206 pen=solid,0,#000000 brush=null rop=R2_NOT"},
        {kKindPit, "Polyline 94,206 94,194 106,194 106,206 94,206 pen=solid,0,#000000 rop=R2_NOT"},
        {kKindDetentionBasin, "Polyline 94,206 100,194 106,206 94,206 pen=solid,0,#000000 rop=R2_NOT"},
        {kKindHeadwall, "Polyline 94,206 100,194 106,206 94,206 pen=solid,0,#000000 rop=R2_NOT"},
    };
    for (const Case& c : cases) {
        auto node = MakeNode(c.kind, 100.8, 200.3);
        g_PrintScale = 1.5; // every element constructor sets it back to 1
        CRecordingDC dc;
        node->PrintShape(nullptr, &dc);
        EXPECT_EQ(dc.Lines(), std::vector<std::string>{c.line}) << c.kind;
    }
    g_PrintScale = 1.0;
}

// ---------------------------------------------------------------------------------------------
// Labels

struct LabelCase {
    // Also becomes the name of the test case, so each text has to be unique and hold only letters,
    // digits and spaces.
    const char* what;
    int kind;
    int mode;
    int results;
    int complete;
    std::string line1;
    std::string line2;
    // A COLORREF holds blue, green and red from the high byte down. An expected 0xFFFFFF means
    // that the caller's starting white was left alone.
    COLORREF colour;
};

class NodeLabelTest : public NodeDisplayTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(NodeLabelTest, ShowsWhatTheLabelModeAsks)
{
    const LabelCase& c = GetParam();
    auto node = MakeNode(c.kind, 0, 0);
    // 25 characters long, so that the cut to 22 drops exactly the last three, \".XY\".
    node->SetName("Twenty five characters.XY");
    node->m_DataComplete = c.complete;
    node->m_SurfaceLevelText = "14.000";
    node->m_SurfaceLevel = 14.0f;
    // The three storms differ, so a label taken from a storm other than the displayed one, index
    // 1, would show a wrong number.
    node->m_HighestLevelPerStorm = {10.5f, 12.34f, 11.0f};
    node->m_SecondValuePerStorm = {0.0f, 3.25f, 0.0f};
    CConveyance outlet;
    node->m_OutgoingLink = &outlet;
    if (auto* pit = dynamic_cast<CPit*>(node.get())) {
        // A pit without a size can be labelled with question marks alone, which would hide the
        // text under test.
        pit->m_FamilyIndex = 0;
        pit->m_SizeIndex = 0;
        pit->m_Ku = 1.5f;
        pit->m_PeakPondingDepth = {0.0f, 0.15f, 0.0f};
    }
    g_NodeLabelMode = c.mode;
    g_ResultsAvailable = c.results;
    g_DisplayedStormIndex = 1;
    g_UnsteadyHydraulics = 0;

    // Both lines start filled, so an expected empty line proves that GetLabelText cleared it and
    // did not merely leave it.
    std::string line1 = "x", line2 = "x";
    COLORREF colour = 0xFFFFFF; // the callers start the colour as white
    node->GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, c.line1);
    EXPECT_EQ(line2, c.line2);
    EXPECT_EQ(colour, c.colour);
    g_ResultsAvailable = 0;
}

// Expected texts worked from the label rules: names cut to 22 characters ("Twenty five characters"),
// an incomplete node "??" and 14 characters, highest level of storm 1 12.34 → "12.34", a basin's
// second value 3.25, freeboard 14.0 - 12.34 + 0.0001 = 1.6601 → "1.660", Ku 1.5 → "1.5".
INSTANTIATE_TEST_SUITE_P(
    Modes, NodeLabelTest,
    ::testing::Values(
        LabelCase{"incomplete", kKindNode, 0, 0, 0, "??Twenty five ch", "", 0xFFFFFF},
        LabelCase{"name", kKindNode, 0, 0, 1, "Twenty five characters", "", 0xFFFFFF},
        LabelCase{"level without results", kKindNode, 1, 0, 1, "Twenty five characters", "", 0xFFFFFF},
        LabelCase{"level", kKindNode, 1, 1, 1, "12.34", "", 0xFF7FFF},
        LabelCase{"basin level and second value", kKindDetentionBasin, 1, 1, 1, "12.34", "3.25", 0xFF7FFF},
        LabelCase{"pit level", kKindPit, 1, 1, 1, "12.34", "", 0xFF7FFF},
        LabelCase{"nothing", kKindNode, 2, 1, 1, "", "", 0x0FDF60},
        LabelCase{"pit freeboard", kKindPit, 3, 1, 1, "1.660", "", 0x0FDF60},
        LabelCase{"node freeboard", kKindNode, 3, 1, 1, "", "", 0x0FDF60},
        LabelCase{"pit freeboard without results", kKindPit, 3, 0, 1, "", "", 0x0FDF60},
        LabelCase{"surface level", kKindNode, 4, 0, 1, "14.000", "", 0x0FDF60},
        LabelCase{"pit Ku", kKindPit, 5, 0, 1, "1.5", "", 0x0FDF60},
        LabelCase{"node Ku", kKindNode, 5, 0, 1, "", "", 0x0FDF60}),
    [](const ::testing::TestParamInfo<LabelCase>& info) {
        // GoogleTest accepts no spaces in the name of a parameterized case, so they become
        // underscores.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// -9999 is the mark of a level a run did not compute (a design run computes none): neither line of
// a basin's label shows it.
TEST_F(NodeDisplayTest, LevelsNotComputedShowNoNumber)
{
    // Each line is judged on its own value. The last row marks the border: -998 still counts as
    // not computed, while -997.99 is printed like any other level.
    const struct {
        float level;
        float second;
        const char* line1;
        const char* line2;
    } cases[] = {
        {-9999.0f, -9999.0f, "", ""},
        {12.5f, -9999.0f, "12.50", ""},
        {-9999.0f, 11.25f, "", "11.25"},
        {-998.0f, -997.99f, "", "-997.99"},
    };
    auto basin = MakeNode(kKindDetentionBasin, 0, 0);
    basin->SetName("Basin1");
    basin->m_DataComplete = 1;
    CConveyance outlet;
    basin->m_OutgoingLink = &outlet;
    g_NodeLabelMode = 1;
    g_ResultsAvailable = 1;
    g_DisplayedStormIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        basin->m_HighestLevelPerStorm = {c.level};
        basin->m_SecondValuePerStorm = {c.second};
        std::string line1 = "x", line2 = "x";
        COLORREF colour = 0xFFFFFF;
        basin->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(line2, c.line2);
    }
    g_ResultsAvailable = 0;
}

TEST_F(NodeDisplayTest, APitWithoutASizeIsMarkedWithFourQuestionMarks)
{
    CPit pit;
    pit.SetName("Pit7");
    g_PitDataFormat = 1;
    std::string line1, line2;
    COLORREF colour = 0xFFFFFF;
    pit.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "????");
    // With a size chosen the name comes back, but the data are still not marked complete, so the
    // two question marks stay in front.
    pit.m_SizeIndex = 2;
    pit.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "??Pit7");
}

TEST_F(NodeDisplayTest, ASagPitInAnUnsteadyRunShowsItsPondedLevelAboveItsPeakLevel)
{
    CPit pit;
    pit.SetName("Pit7");
    pit.m_PitKind = CPit::kSag;
    pit.m_SizeIndex = 0;
    pit.m_DataComplete = 1;
    pit.m_SurfaceLevel = 20.0f;
    pit.m_HighestLevelPerStorm = {19.0f, 19.87f};
    pit.m_PeakPondingDepth = {0.0f, 0.15f};
    g_NodeLabelMode = 1;
    g_ResultsAvailable = 1;
    g_DisplayedStormIndex = 1;
    std::string line1, line2;
    COLORREF colour = 0xFFFFFF;
    // In the unsteady model the first line is the surface level plus the storm's peak ponding
    // depth, and the peak level moves to the second line.
    g_UnsteadyHydraulics = 1;
    pit.GetLabelText(line1, line2, colour);
    // 20.0 + 0.15 = 20.15 above the peak level 19.87.
    EXPECT_EQ(line1, "20.15");
    EXPECT_EQ(line2, "19.87");
    // The basic model shows the peak level alone.
    g_UnsteadyHydraulics = 0;
    pit.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "19.87");
    EXPECT_EQ(line2, "");
    // A storm index past the results shows no level.
    g_DisplayedStormIndex = 5;
    pit.GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "");
    g_ResultsAvailable = 0;
}

} // namespace
