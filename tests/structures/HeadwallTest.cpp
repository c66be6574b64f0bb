// The headwall: construction and names, its record, copies, completeness, the inlet-control capacity
// of its outgoing pipe against hand calculations, the split of an arriving flow between the culvert
// and an overflow route, run preparation, rows and imported rows.

#include "support/TestSupport.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class HeadwallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_PipeTypeList.RemoveAll();
        g_PitDataFormat = 1;
    }
    void TearDown() override
    {
        g_PipeTypeList.RemoveAll();
        g_RunStormCount = 0;
        g_PitDataFormat = 1;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// A pipe of barrels at inverts 0 (upstream) and -fall over the length, without a type.
std::unique_ptr<CPipe> CircularPipe(float diameter, int barrels, float fall, float length)
{
    auto pipe = std::make_unique<CPipe>(false);
    pipe->m_Shape = CPipe::kShapeCircular;
    pipe->m_Diameter = diameter;
    pipe->m_Barrels = barrels;
    pipe->m_UpstreamInvert = 0.0f;
    pipe->m_DownstreamInvert = -fall;
    pipe->m_Length = length;
    return pipe;
}

std::unique_ptr<CPipe> BoxPipe(float width, float height, int barrels)
{
    auto pipe = CircularPipe(0.0f, barrels, 1.0f, 50.0f);
    pipe->m_Shape = CPipe::kShapeRectangular;
    pipe->m_Width = width;
    pipe->m_Height = height;
    return pipe;
}

TEST_F(HeadwallTest, ConstructorsSetTheDefaultsAndTheNames)
{
    g_HeadwallNameCounter = 7;
    CHeadwall drawn(nullptr, CPoint(5, 6));
    EXPECT_EQ(drawn.GetName(), "HW7");
    EXPECT_EQ(g_HeadwallNameCounter, 8);
    CHeadwall read;
    EXPECT_EQ(read.GetName(), "HW8");
    EXPECT_EQ(g_HeadwallNameCounter, 9);
    EXPECT_EQ(read.m_Kind, kKindHeadwall);
    EXPECT_EQ(read.m_IsNode, 1);
    EXPECT_EQ(read.m_EntryLossCoefficient, "0.5");
    EXPECT_EQ(read.m_OnlyPipesIn, 0);
    EXPECT_EQ(read.m_DataComplete, 0);
    EXPECT_EQ(read.m_CapacityExceeded, 0);

    auto deleted = std::make_unique<CHeadwall>();
    g_CopiedElement = deleted.get();
    deleted.reset();
    EXPECT_EQ(g_CopiedElement, nullptr);

    auto made = CreateElementOfKind(kKindHeadwall);
    ASSERT_NE(dynamic_cast<CHeadwall*>(made.get()), nullptr);
    EXPECT_EQ(ClassifyStoredKind(kKindHeadwall), StoredKind::Element);
}

TEST_F(HeadwallTest, RecordIsTheNodeRecordAndTheEntryLossText)
{
    CHeadwall headwall;
    headwall.SetName("Culvert inlet");
    headwall.m_SurfaceLevelText = "14.2";
    headwall.m_BaseFlow = 0.01f;
    headwall.m_Comments = "east";
    headwall.m_EntryLossCoefficient = "0.7";
    const Bytes written = Write(headwall);

    Node plain;
    plain.CopyNodeData(&headwall);
    plain.m_Id = headwall.m_Id;
    Bytes expected = Write(plain);
    expected.push_back(3);
    for (char c : std::string("0.7")) expected.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(written, expected);

    CHeadwall read;
    CArchive in(written, "headwall.pvx");
    read.Serialize(in);
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(read.m_EntryLossCoefficient, "0.7");
    EXPECT_EQ(read.m_SurfaceLevelText, "14.2");
    EXPECT_EQ(read.m_Kind, kKindHeadwall);
    EXPECT_EQ(Write(read), written);

    // A record cut inside the text is refused.
    Bytes cut(written.begin(), written.end() - 1);
    CHeadwall damaged;
    CArchive ar(cut, "cut.pvx");
    EXPECT_THROW(damaged.Serialize(ar), CArchiveException);
}

TEST_F(HeadwallTest, CopiesAndCompleteness)
{
    CHeadwall source;
    source.SetName("H");
    source.m_EntryLossCoefficient = "0.9";
    source.m_SurfaceLevelText = "3";
    source.CreateWorkingCopies(2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        auto* copy = dynamic_cast<CHeadwall*>(source.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &source);
        EXPECT_EQ(copy->GetName(), "H");
        EXPECT_EQ(copy->m_EntryLossCoefficient, "0.9");
        EXPECT_EQ(copy->m_SurfaceLevelText, "3");
    }
    // A storm whose copy had nowhere to send the flow above the capacity marks the master; a
    // later storm without it does not clear the mark.
    static_cast<CHeadwall*>(source.GetWorkingCopy(0))->m_CapacityExceeded = 1;
    source.MergeWorkingCopyResults(0);
    source.MergeWorkingCopyResults(1);
    EXPECT_EQ(source.m_CapacityExceeded, 1);
    CHeadwall clear;
    clear.CreateWorkingCopies(1);
    clear.MergeWorkingCopyResults(0);
    EXPECT_EQ(clear.m_CapacityExceeded, 0);

    auto pipe = CircularPipe(600.0f, 1, 1.0f, 50.0f);
    struct Case {
        const char* overflow;
        const char* k;
        bool link;
        int complete;
    };
    for (const Case& c : {Case{"3", "0.5", true, 1}, Case{"", "0.5", true, 0}, Case{"3", "", true, 0},
                          Case{"3", "0.5", false, 0}}) {
        CHeadwall headwall;
        headwall.m_SurfaceLevelText = c.overflow;
        headwall.m_EntryLossCoefficient = c.k;
        headwall.m_OutgoingLink = c.link ? pipe.get() : nullptr;
        headwall.ValidateData();
        EXPECT_EQ(headwall.m_DataComplete, c.complete) << c.overflow << "|" << c.k << "|" << c.link;
    }
}

TEST_F(HeadwallTest, InletControlCapacityOfABoxCulvert)
{
    // Two 1.2 m wide barrels 1.0 m high (0.8 m in one case) at invert 0: unsubmerged below
    // H = 1.35 D: Q = 1.7 N B H^1.5; from there Q = 2.2 N B H^0.61 D^0.89.
    struct Case {
        float height;
        float level;
        double expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 4.08},                 // 1.7 × 2 × 1.2 × 1
        {1.0f, 1.34f, 6.328741551},         // just below 1.35 D
        {1.0f, 1.35f, 6.340704608},         // at 1.35 D: 2.2 × 2 × 1.2 × 1.35^0.61
        {0.8f, 2.0f, 6.607121729},          // 2.2 × 2 × 1.2 × 2^0.61 × 0.8^0.89
        {1.0f, 0.0f, 0.0},                  // no headwater
        {1.0f, -0.5f, 0.0},                 // below the invert
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto pipe = BoxPipe(1.2f, c.height, 2);
        CHeadwall headwall;
        headwall.m_OutgoingLink = pipe.get();
        EXPECT_NEAR(headwall.InletControlCapacity(c.level), c.expected, 1e-5 * (1.0 + c.expected));
    }

    // The headwater is measured from the pipe's upstream invert; without a level it is the overflow
    // level.
    auto pipe = BoxPipe(1.2f, 1.0f, 2);
    pipe->m_UpstreamInvert = 20.0f;
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    headwall.m_SurfaceLevelText = "21";
    EXPECT_NEAR(headwall.InletControlCapacity(), 4.08, 1e-5);
    EXPECT_NEAR(headwall.InletControlCapacity(21.0f), 4.08, 1e-5);
}

TEST_F(HeadwallTest, InletControlCapacityOfACircularCulvert)
{
    // A 1000 mm barrel falling 2 m over 50 m: S = 0.04, f = (S / 0.4)^0.05 = 0.891250938.
    // Below H = 0.8 D: Q = 1.5 N f H^1.9 D^0.6; above 1.2 D: Q = 1.62 N H^0.63 D^1.87; between
    // them, both ends included: Q = 1.38 N f H^1.5 D.
    struct Case {
        float diameter;
        int barrels;
        float level;
        double expected;
    };
    const Case cases[] = {
        {1000.0f, 1, 0.5f, 0.358207164},
        {1000.0f, 1, 0.79f, 0.854245565},   // just below 0.8 D
        {1000.0f, 1, 0.8f, 0.880063617},    // at 0.8 D
        {1000.0f, 1, 1.2f, 1.616780102},    // at 1.2 D
        {1000.0f, 1, 1.21f, 1.826710806},   // just above 1.2 D
        {600.0f, 3, 1.0f, 1.869730909},     // 1.62 × 3 × 1^0.63 × 0.6^1.87
        {1000.0f, 1, 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto pipe = CircularPipe(c.diameter, c.barrels, 2.0f, 50.0f);
        CHeadwall headwall;
        headwall.m_OutgoingLink = pipe.get();
        EXPECT_NEAR(headwall.InletControlCapacity(c.level), c.expected, 1e-5 * (1.0 + c.expected));
    }

    // The slope is held between 0.025 and 0.361: at H = 0.5 the 1.5 formula gives 0.349887372 at
    // the least slope and 0.399858772 at the greatest.
    struct SlopeCase {
        float fall;
        double expected;
    };
    for (const SlopeCase& c : {SlopeCase{1.0f, 0.349887372}, SlopeCase{-3.0f, 0.349887372},
                               SlopeCase{36.1f, 0.399858772}, SlopeCase{50.0f, 0.399858772}}) {
        SCOPED_TRACE(c.fall);
        auto pipe = CircularPipe(1000.0f, 1, c.fall, 100.0f);
        CHeadwall headwall;
        headwall.m_OutgoingLink = pipe.get();
        EXPECT_NEAR(headwall.InletControlCapacity(0.5f), c.expected, 2e-6);
    }
}

TEST_F(HeadwallTest, TheTypeDecidesTheShapeAndOnlyPipesHaveCapacity)
{
    auto type = std::make_unique<CPipeType>();
    type->m_Shape = CPipe::kShapeRectangular;
    g_PipeTypeList.AppendType(std::move(type));

    // A pipe of a box type uses the box formulas even when its own shape says circular.
    auto pipe = BoxPipe(1.2f, 1.0f, 2);
    pipe->m_Shape = CPipe::kShapeCircular;
    pipe->m_TypeIndex = 0;
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    EXPECT_NEAR(headwall.InletControlCapacity(1.0f), 4.08, 1e-5);

    CHeadwall without;
    EXPECT_EQ(without.InletControlCapacity(1.0f), 0.0f);
    CConveyance channel;
    channel.m_Kind = kKindChannel;
    channel.m_UpstreamInvert = 0.0f;
    without.m_OutgoingLink = &channel;
    EXPECT_EQ(without.InletControlCapacity(1.0f), 0.0f);
}

// A weir route of crest 10 m, C = 1.7 and L = 5 m; a culvert that takes 2 (h - 9)^0.5.
float WeirLevel(float q) { return 10.0f + static_cast<float>(std::pow(q / 8.5, 2.0 / 3.0)); }
float Culvert(float h) { return h > 9.0f ? 2.0f * std::sqrt(h - 9.0f) : 0.0f; }

TEST_F(HeadwallTest, SplitBalancesCulvertAndRoute)
{
    // By hand: the level h where 2 (h - 9)^0.5 + 8.5 (h - 10)^1.5 = Q, found by bisection.
    for (const float arriving : {3.0f, 6.0f, 20.0f}) {
        SCOPED_TRACE(arriving);
        double lo = 10.0;
        double hi = 20.0;
        for (int i = 0; i < 200; ++i) {
            const double h = (lo + hi) / 2.0;
            (2.0 * std::sqrt(h - 9.0) + 8.5 * std::pow(h - 10.0, 1.5) > arriving ? hi : lo) = h;
        }
        const double expected = 2.0 * std::sqrt(lo - 9.0);
        const float culvert = CHeadwall::SolveFlowSplit(arriving, Culvert(10.0f), 10.0f, WeirLevel, Culvert);
        EXPECT_NEAR(culvert, expected, 2e-3);
        EXPECT_GT(culvert, Culvert(10.0f));
    }

    // A route whose level for the whole excess is within 0.001 m of its crest leaves the capacity
    // at overflow.
    auto flat = [](float) { return 10.0005f; };
    EXPECT_EQ(CHeadwall::SolveFlowSplit(6.0f, 2.0f, 10.0f, flat, Culvert), 2.0f);

    EXPECT_EQ(services.Messages().Count(), 0);

    // A route whose level jumps (10 m below a bypass of 1, 11 m from there) keeps the level bracket
    // open however far the bypass bracket shrinks; the split still ends after its 100 steps, at one
    // side of the jump, and says so once per run, naming the headwall.
    auto jump = [](float q) { return q < 1.0f ? 10.0f : 11.0f; };
    auto takes = [](float h) { return h < 10.5f ? 3.0f : 4.5f; };
    const float culvert = CHeadwall::SolveFlowSplit(5.0f, 1.0f, 10.0f, jump, takes, "HW7");
    EXPECT_TRUE(culvert == 3.0f || culvert == 4.5f) << culvert;
    const std::string expected = "The flow at headwall HW7 could not be split between the culvert and the overflow route "
                                 "within 100 steps (the route's levels still 1.000 m apart).  The culvert is taken to "
                                 "carry " + std::string(culvert == 3.0f ? "3.000" : "4.500") + " cu.m/s.";
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{expected});
    CHeadwall::SolveFlowSplit(5.0f, 1.0f, 10.0f, jump, takes, "HW7");
    EXPECT_EQ(services.Messages().Count(), 1);
    ClearShownMessages();
}

TEST_F(HeadwallTest, SplitFlowChoosesItsCase)
{
    auto pipe = CircularPipe(1000.0f, 1, 2.0f, 50.0f);
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    headwall.m_SurfaceLevelText = "0.8";
    headwall.PrepareForRun(nullptr);
    const float atOverflow = headwall.m_InletCapacityAtOverflow;
    EXPECT_NEAR(atOverflow, 0.880063617, 1e-5);

    // Not above the capacity at overflow: all of it enters the culvert.
    EXPECT_EQ(headwall.SplitFlow(0.5f, 1), 0.5f);
    EXPECT_EQ(headwall.SplitFlow(atOverflow, 1), atOverflow);
    // Above it without a route, or with the split flag 0: the capacity at the overflow level.
    headwall.m_InletCapacityAtOverflow = 0.7f;   // the stored value is not what is given back
    EXPECT_EQ(headwall.SplitFlow(3.0f, 1), atOverflow);
    CConveyance route;
    route.m_Kind = kKindOverflowRoute;
    route.m_UpstreamInvert = 0.8f;
    headwall.m_OutgoingRoutes.AddTail(&route);
    EXPECT_EQ(headwall.SplitFlow(3.0f, 0), atOverflow);
    // With the flag and a route whose spill level does not rise with the flow, the culvert keeps
    // the capacity at overflow.
    EXPECT_EQ(headwall.SplitFlow(3.0f, 1), 0.7f);
    headwall.m_OutgoingRoutes.RemoveAll();
}

TEST_F(HeadwallTest, FlowHandOver)
{
    auto pipe = CircularPipe(1000.0f, 1, 2.0f, 50.0f);
    pipe->AllocatePeakArrays(3);
    float series[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pipe->m_CurrentSeries = series;
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    headwall.m_SurfaceLevelText = "0.8";
    headwall.PrepareForRun(nullptr);   // capacity at overflow 0.880063617
    g_DefaultHydrologicalModel->m_Type = 2;

    struct Case {
        int purpose;
        float local;
        double incoming;
        float expected;
    };
    const Case cases[] = {
        {7, 0.5f, 1.5, 2.0f},          // an analysis passes everything on
        {6, 0.5f, 1.5, 0.880063617f},  // a design passes the culvert's share only (no route: the capacity)
        {6, 0.2f, 0.3, 0.5f},          // a design within the capacity passes everything
        {7, 0.0005f, 0.0, 0.0f},       // below 0.001 m³/s nothing
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(step);
        g_RunPurpose = c.purpose;
        float flow = c.local;
        headwall.PassFlowToOutlet(flow, c.incoming, step, 1);
        EXPECT_NEAR(flow, c.expected, 1e-6);
        EXPECT_NEAR(series[step], c.expected, 1e-6);
        EXPECT_NEAR(headwall.m_HandedOverFlow, c.expected, 1e-6);
        ++step;
    }
    EXPECT_EQ(pipe->m_RunPeakFlow, 2.0f);
    EXPECT_EQ(pipe->m_LargestPeakFlow, 2.0f);
    EXPECT_EQ(pipe->m_PeakFlow[1], 2.0f);
    EXPECT_EQ(pipe->m_PeakFlow[0], 0.0f);

    // Under the Rational Method the node's reduction comes off; a small negative result is none.
    g_RunPurpose = 7;
    g_DefaultHydrologicalModel->m_Type = 4;
    headwall.m_RationalFlowCorrection = 0.3f;
    float flow = 1.0f;
    headwall.PassFlowToOutlet(flow, 0.0, 0, 0);
    EXPECT_NEAR(series[0], 0.7f, 1e-6);
    flow = 0.2f;
    headwall.PassFlowToOutlet(flow, 0.0, 1, 0);
    EXPECT_EQ(series[1], 0.0f);
    pipe->m_CurrentSeries = nullptr;
    g_RunPurpose = 0;
}

TEST_F(HeadwallTest, RunPreparation)
{
    auto pipe = BoxPipe(1.2f, 1.0f, 2);
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    headwall.m_SurfaceLevelText = "1";
    headwall.m_OnlyPipesIn = 1;
    struct Case {
        int purpose;
        int stormSet;
        float designLevel;
    };
    for (const Case& c : {Case{7, 1, 0.85f}, Case{6, 2, 0.85f}, Case{6, 1, 1.0f}}) {
        g_RunPurpose = c.purpose;
        g_RunStormSet = c.stormSet;
        headwall.PrepareForRun(nullptr);
        EXPECT_EQ(headwall.m_OutletLevel, c.designLevel) << c.purpose << " " << c.stormSet;
        EXPECT_EQ(headwall.m_SurfaceLevel, 1.0f);
        EXPECT_EQ(headwall.m_OnlyPipesIn, 0);
        EXPECT_NEAR(headwall.m_InletCapacityAtOverflow, 4.08, 1e-5);
    }
    g_RunPurpose = 0;
    g_RunStormSet = 0;
}

TEST_F(HeadwallTest, UnsteadyModelRecords)
{
    struct Case {
        bool box;
        float length;
        float catchmentArea;
        int kind;
        float slope;        // % in the structure's length field
        float pondedArea;   // of the headwall's own node
    };
    const Case cases[] = {
        // Two 600 mm barrels falling 1 m over 50 m: slope 2 % held at 2.5; pond (2 × 0.6)².
        {false, 50.0f, 0.0f, 4, 2.5f, 1.44f},
        // Falling 1 m over 2 m: 50 % held at 36.1; a 5 ha sub-catchment asks for 2.5 m².
        {false, 2.0f, 5.0f, 4, 36.1f, 2.5f},
        // Two 0.2 m wide boxes: (2 × 0.2)² is below the least pond of 0.5 m²; slope 10 %.
        {true, 10.0f, 0.0f, 5, 10.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto pipe = c.box ? BoxPipe(0.2f, 0.3f, 2) : CircularPipe(600.0f, 2, 1.0f, c.length);
        pipe->m_Length = c.length;
        pipe->m_UpstreamInvert = 4.0f;
        pipe->m_DownstreamInvert = 3.0f;
        pipe->m_BarrelArea = 0.28f;
        CCatchment catchment;
        catchment.m_Area = c.catchmentArea;
        CHeadwall headwall;
        headwall.SetName("HW9");
        headwall.m_OutgoingLink = pipe.get();
        headwall.m_EntryLossCoefficient = "0.25";
        if (c.catchmentArea > 0.0f) headwall.m_Catchment = &catchment;

        UnsteadyNetworkData data;
        data.m_Nodes.resize(3);
        data.m_Links.resize(2);
        data.m_Structures.resize(2);
        // The headwall's own node record is the node's; here it is the first record.
        headwall.m_Connected = 1;
        UnsteadyModelCounters counters;
        counters.links = 1;
        counters.structures = 1;
        headwall.AddToHydraulicModel(0, data, counters);

        EXPECT_EQ(counters.nodes, 2);
        EXPECT_EQ(counters.links, 2);
        EXPECT_EQ(counters.structures, 2);
        EXPECT_EQ(headwall.m_ModelIndices.secondNode, 1);
        EXPECT_EQ(headwall.m_ModelIndices.link, 1);
        EXPECT_EQ(headwall.m_ModelIndices.structure, 1);
        const UnsteadyNodeRecord& junction = data.m_Nodes[1];
        EXPECT_STREQ(junction.m_Name, "HW9");
        EXPECT_EQ(junction.m_NodeType, kUnsteadyJunction);
        EXPECT_EQ(headwall.m_ModelIndices.node, 0);
        EXPECT_EQ(junction.m_FullDepth, data.m_Nodes[0].m_FullDepth);
        EXPECT_EQ(junction.m_InvertLevel, 4.0f);
        EXPECT_EQ(junction.m_PondedArea, 0.28f);
        const UnsteadyLinkRecord& link = data.m_Links[1];
        EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(link.m_SubIndex, 1);
        EXPECT_EQ(link.m_UpstreamNode, 0);
        EXPECT_EQ(link.m_DownstreamNode, 1);
        EXPECT_EQ(link.m_Section.m_FullDepth, 9999.0f);
        EXPECT_EQ(link.m_Setting, 1.0f);
        EXPECT_EQ(link.m_FlapGate, 0);
        const UnsteadyStructureRecord& structure = data.m_Structures[1];
        EXPECT_EQ(structure.m_StructureKind, c.kind);
        EXPECT_EQ(structure.m_Barrels, 2);
        EXPECT_NEAR(structure.m_BarrelLength, c.slope, 1e-4);
        EXPECT_EQ(structure.m_CrestHeight, 0.0f);
        EXPECT_FLOAT_EQ(structure.m_DischargeCoefficient, 2.0f);   // 1 / sqrt(0.25)
        if (c.box) {
            EXPECT_EQ(structure.m_Width, 0.2f);
            EXPECT_EQ(structure.m_Height, 0.3f);
        } else {
            EXPECT_FLOAT_EQ(structure.m_Diameter, 0.6f);
        }
        EXPECT_NEAR(data.m_Nodes[0].m_PondedArea, c.pondedArea, 1e-5);
    }

    // No discharge factor without a positive K; nothing beyond the node without a pipe.
    auto pipe = CircularPipe(600.0f, 1, 1.0f, 50.0f);
    CHeadwall headwall;
    headwall.m_OutgoingLink = pipe.get();
    headwall.m_EntryLossCoefficient = "0";
    headwall.m_Connected = 1;
    UnsteadyNetworkData data;
    data.m_Nodes.resize(2);
    data.m_Links.resize(1);
    data.m_Structures.resize(1);
    UnsteadyModelCounters counters;
    EXPECT_THROW(headwall.AddToHydraulicModel(0, data, counters), std::invalid_argument);
    headwall.m_OutgoingLink = nullptr;
    headwall.m_EntryLossCoefficient = "0.5";
    UnsteadyModelCounters untouched;
    headwall.AddToHydraulicModel(0, data, untouched);
    EXPECT_EQ(untouched.nodes, 1);
    EXPECT_EQ(untouched.links, 0);
    EXPECT_EQ(untouched.structures, 0);
}

TEST_F(HeadwallTest, Rows)
{
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 5000.0;
    CHeadwall headwall;
    headwall.SetName("HW3");
    headwall.m_Id = 17;
    headwall.m_X = 150.0;
    headwall.m_Y = 30.0;
    headwall.m_EntryLossCoefficient = "0.6";
    headwall.m_SurfaceLevelText = "12.4";
    headwall.m_BaseFlow = 0.01f;

    std::string text;
    headwall.FormatDataRow(text);
    EXPECT_EQ(text, "HW3\tHeadwall\t\t\t\t\t\t0.6\t12.4\t0.01\t\t1050.000\t5010.000\r\n");
    headwall.FormatDataRowWithId(text);
    EXPECT_EQ(text, "HW3\tHeadwall\t\t\t\t0.6\t12.4\t\t0.01\t\t1050.000\t5010.000\t\t17\r\n");
    g_PitDataFormat = 0;
    headwall.FormatDataRowWithId(text);
    EXPECT_EQ(text, "HW3\tHeadwall\t\t\t\t\t\t0.6\t12.4\t0.01\t\t1050.000\t5010.000\r\n");

    g_RunStormCount = 2;
    headwall.m_HighestLevelPerStorm = {11.0f, 11.5f, 11.8f};
    headwall.m_LargestFlow = 1.234f;
    headwall.m_CheckLevel = 11.9f;
    headwall.FormatResultsRow(text, 0);
    EXPECT_EQ(text, "HW3\t11.80\t\t1.234\t\t0.60\t\tNone\r\n");
    headwall.m_CapacityExceeded = 1;
    headwall.FormatResultsRow(text, 0);
    EXPECT_EQ(text, "HW3\t11.80\t\t1.234\t\t0.60\t\tHeadwall height/system capacity\r\n");

    CConveyance route;
    route.m_Kind = kKindOverflowRoute;
    route.AllocatePeakArrays(3);
    route.m_PeakFlow[2] = 0.25f;
    headwall.m_OutgoingRoutes.AddTail(&route);
    headwall.m_CapacityExceeded = 0;
    headwall.FormatResultsRow(text, 0);
    EXPECT_EQ(text, "HW3\t11.80\t\t1.234\t\t0.60\t0.250\tHeadwall height/system capacity\r\n");
    route.m_PeakFlow[2] = 0.001f;
    headwall.FormatResultsRow(text, 0);
    EXPECT_EQ(text, "HW3\t11.80\t\t1.234\t\t0.60\t0.001\tNone\r\n");
    headwall.FormatResultsRow(text, 1);
    EXPECT_EQ(text, "HW3\t11.90\t1.234\t\t0.50\t0.001\r\n");
    // One storm: entry 0.
    g_RunStormCount = 1;
    route.m_PeakFlow[0] = 0.5f;
    headwall.FormatResultsRow(text, 0);
    EXPECT_EQ(text, "HW3\t11.00\t\t1.234\t\t1.40\t0.500\tHeadwall height/system capacity\r\n");
    headwall.m_OutgoingRoutes.RemoveAll();
}

TEST_F(HeadwallTest, ImportedRowCheck)
{
    struct Case {
        int pitFormat;
        std::vector<std::pair<int, std::string>> cells;
        bool ok;
        std::string report;
    };
    const Case cases[] = {
        {1, {{5, "0.5"}, {6, "12"}, {8, "0.1"}}, true, "H1 Headwall\r\n"},
        {1, {{5, "5.0"}}, true, "H1 Headwall\r\n"},
        {1, {}, true, "H1 Headwall\r\n"},
        {1, {{5, "5.1"}}, false, "H1 Headwall\t?? 5.1 ??\r\n"},
        {1, {{5, "-0.1"}}, false, "H1 Headwall\t?? -0.1 ??\r\n"},
        {1, {{5, "10"}}, false, "H1 Headwall\t?? 10 ??\r\n"},   // the dialog takes 10, an import not
        {1, {{5, "0.5"}, {8, "N/A"}}, true, "H1 Headwall\r\n"},
        {1, {{5, "0.5"}, {6, "20001"}}, false, "H1 Node\t?? 20001 ??\r\n"},
        {1, {{5, "0.5"}, {8, "1000"}}, false, "H1 Node\t?? 1000 ??\r\n"},
        {0, {{5, "0.5"}, {8, "1000"}, {9, "1"}}, true, "H1 Headwall\r\n"},   // old layout: base flow in cell 9
        {0, {{5, "0.5"}, {9, "1000"}}, false, "H1 Node\t?? 1000 ??\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        g_PitDataFormat = c.pitFormat;
        ImportRow row;
        row.SetCell(0, "H1");
        row.SetCell(1, "Headwall");
        for (const auto& [cell, text] : c.cells) row.SetCell(cell, text);
        std::string report;
        EXPECT_EQ(CHeadwall::ValidateImportRow(row, report), c.ok);
        EXPECT_EQ(report, c.report);
    }
}

TEST_F(HeadwallTest, NetworkSectionRoundTripWithAHeadwall)
{
    shapelist list;
    auto* headwall = new CHeadwall();
    headwall->m_EntryLossCoefficient = "0.8";
    headwall->m_SurfaceLevelText = "7.5";
    list.AddShape(headwall);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const Bytes written = out.GetBytes();

    shapelist read;
    CArchive in(written, "network.pvx");
    read.Serialize(in);
    const CHeadwall* readHeadwall = nullptr;
    for (cadshape* e = read.m_Head; e; e = e->m_Next)
        if (auto* h = dynamic_cast<CHeadwall*>(e)) readHeadwall = h;
    ASSERT_NE(readHeadwall, nullptr);
    EXPECT_EQ(readHeadwall->GetName(), headwall->GetName());
    EXPECT_EQ(readHeadwall->m_EntryLossCoefficient, "0.8");

    CArchive again(CArchive::store);
    read.Serialize(again);
    EXPECT_EQ(again.GetBytes(), written);
    read.DeleteAll(nullptr);
    list.DeleteAll(nullptr);
}

} // namespace
