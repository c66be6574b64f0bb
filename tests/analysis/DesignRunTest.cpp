// Design runs: the pipe pass over the ordered nodes, the raise to specified outlet levels, the check
// of the outlet levels, the Rational Method loop's limit and the refusal of flow-control devices.
//
// The pipe type "RCP" (minimum cover 0.6 m, Manning n 0.013, minimum slope 0.005) has the sizes
// 300/30, 375/35 and 450/40 (internal diameter / wall, mm). The pits have no entry loss (Ku 0), so a
// size's capacity at a slope S is the Manning full-bore flow (D/4)^(2/3) sqrt(S) / n x pi D^2 / 4.

#include "RunFixture.h"

#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "overflow/OverflowRoute.h"

#include <memory>

namespace {

class DesignRunTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        g_FrictionFormula = 1;
        g_ChainageDownstream = 1;
        g_MinPitFreeboard = 0.15f;
        g_AllowSmallerPipes = 0;
        g_RunPurpose = 5;
        g_PipeTypeList.RemoveAll();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        type->m_MinCover = 0.6f;
        type->m_n = 0.013f;
        for (auto [diameter, wall] : {std::pair{300.0f, 30.0f}, {375.0f, 35.0f}, {450.0f, 40.0f}}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = std::to_string(static_cast<int>(diameter));
            size->m_InternalDiameter = diameter;
            size->m_WallThickness = wall;
            size->m_MinSlope = 0.005f;
            type->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.AppendType(std::move(type));
    }
    void TearDown() override
    {
        g_PipeTypeList.RemoveAll();
        RunTest::TearDown();
    }

    CPit* AddPit(const std::string& name, float surface)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_IsNode = 1;
        pit->m_Ku = 0.0f;
        pit->m_PartFullMethod = CPit::kSameKu;
        pit->m_SurfaceLevelText = std::to_string(surface);
        pit->m_SurfaceLevel = surface;
        pit->m_OutletLevel = surface;  // as the run preparation leaves it
        network.AddShape(pit);
        return pit;
    }
    Node* AddPlainNode(const std::string& name, float surface, float limit)
    {
        Node* node = AddNode(name);
        node->m_SurfaceLevelText = std::to_string(surface);
        node->m_SurfaceLevel = surface;
        node->m_OutletLevel = limit;
        return node;
    }
    CPipe* AddPipe(const std::string& name, Node* up, Node* down, float length, float flow)
    {
        auto* pipe = new CPipe(false);
        pipe->SetName(name);
        pipe->m_IsLink = 1;
        pipe->m_TypeIndex = 0;
        pipe->m_Length = length;
        pipe->m_RunPeakFlow = pipe->m_LargestPeakFlow = flow;
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        up->m_OutgoingLink = pipe;
        down->m_IncomingLinks.AddTail(pipe);
        network.AddShape(pipe);
        return pipe;
    }
    static void Order(std::initializer_list<Node*> nodes)
    {
        g_OrderedNodes.RemoveAll();
        for (Node* node : nodes) g_OrderedNodes.AddTail(node);
    }
};

// Pit A (20.0) -> P1, 50 m, 0.25 m³/s -> outlet O (19.0, free).
// Limit at A: 20.0 - 0.15 = 19.85. Tops at the cover: u = 19.4, w = 18.4, slope 0.02; downstream
// level q = 18.4 - 0.03 = 18.37. Head slope (19.85 - 18.37) / 50 = 0.0296: 300 carries
// 0.0597 x sqrt(0.0296) / 0.013 x 0.0707 = 0.166 (too little); 375 carries 0.166 x 1.25^(8/3) = 0.301.
// The next smaller size at (19.85 - (0.3 + 17.99)) / 50 = 0.0312 carries only 0.170. So 375, upstream
// invert 19.4 - 0.41 = 18.99, downstream 18.99 - 1.0 = 17.99.
TEST_F(DesignRunTest, PipePassChoosesTheSizeByHand)
{
    CPit* a = AddPit("A", 20.0f);
    Node* o = AddPlainNode("O", 19.0f, -999.0f);
    CPipe* p1 = AddPipe("P1", a, o, 50.0f, 0.25f);
    Order({a, o});
    CBasicAnalysis analysis(nullptr);
    float excess = -1.0f;
    ASSERT_EQ(analysis.DesignPipes(excess), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
    EXPECT_FLOAT_EQ(excess, 0.0f);
    EXPECT_EQ(p1->m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(p1->m_Diameter, 375.0f);
    EXPECT_NEAR(p1->m_UpstreamInvert, 18.99f, 2e-4f);
    EXPECT_NEAR(p1->m_DownstreamInvert, 17.99f, 2e-4f);
    EXPECT_EQ(p1->m_DataComplete, 1);
    EXPECT_NEAR(a->m_OutletLevel, 19.85f, 1e-5f);
}

// The same pipe ends at plain node B (19.0) whose outgoing pipe P2 is existing: P1 must reach P2's
// upstream invert. 0.0005 m above the designed 17.99 is no raise; 0.01 m above raises P1 by 0.01 m
// and names it. The minimum slope still holds: 0.005 x 50 + 18.00 - 18.99 < 0, no upstream raise.
TEST_F(DesignRunTest, SpecifiedOutletLevelRaisesThePipeAboveAMillimetre)
{
    const struct {
        float above;
        float downstreamInvert;
        int messages;
    } cases[] = {{0.0005f, 17.99f, 0}, {0.01f, 18.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.above);
        network.DeleteAll(nullptr);
        services.Messages().Clear();
        CPit* a = AddPit("A", 20.0f);
        Node* b = AddPlainNode("B", 19.0f, 19.0f);
        Node* o = AddPlainNode("O", 18.0f, -999.0f);
        CPipe* p1 = AddPipe("P1", a, b, 50.0f, 0.25f);
        CPipe* p2 = AddPipe("P2", b, o, 40.0f, 0.25f);
        p2->m_Status = CPipe::kStatusExisting;
        p2->m_SizeIndex = 2;
        p2->m_Diameter = 450.0f;
        p2->m_WallThickness = 40.0f;
        p2->m_UpstreamInvert = 17.99f + c.above;
        p2->m_DownstreamInvert = 17.0f;
        Order({a, b, o});
        CBasicAnalysis analysis(nullptr);
        float excess = 0.0f;
        ASSERT_EQ(analysis.DesignPipes(excess), 1);
        ASSERT_NEAR(p1->m_DownstreamInvert, 17.99f, 2e-4f);
        RaiseToOutletLevels(excess);
        EXPECT_NEAR(p1->m_DownstreamInvert, c.downstreamInvert, 2e-4f);
        EXPECT_FLOAT_EQ(p1->m_UpstreamRaise, 0.0f);
        ASSERT_EQ(services.Messages().Count(), c.messages);
        if (c.messages) {
            EXPECT_EQ(services.Messages().Last().text,
                      "In order to meet the specified pipe outlet level it was necessary to violate cover requirement "
                      "and/or service clearance and/or minimum slope on P1");
        }
    }
}

// Two pipes with specified outlet levels: the first in node order needs 0.3 m, the last 0.0001 m. The
// raise is made for the first although the last needs none.
TEST_F(DesignRunTest, LargestExcessDecidesTheRaise)
{
    Node* n1 = AddPlainNode("N1", 12.0f, 12.0f);
    Node* n2 = AddPlainNode("N2", 12.0f, 12.0f);
    Node* n3 = AddPlainNode("N3", 12.0f, 12.0f);
    Node* n4 = AddPlainNode("N4", 12.0f, 12.0f);
    CPipe* r1 = AddPipe("R1", n1, n2, 50.0f, 0.1f);
    CPipe* r2 = AddPipe("R2", n3, n4, 50.0f, 0.1f);
    for (CPipe* pipe : {r1, r2}) {
        pipe->m_Shape = CPipe::kShapeRectangular;
        pipe->m_UpstreamInvert = 11.0f;
        pipe->m_DownstreamInvert = 10.0f;
    }
    r1->m_DesignDownstreamLimit = 10.3f;
    r2->m_DesignDownstreamLimit = 10.0001f;
    Order({n1, n3, n2, n4});
    CBasicAnalysis analysis(nullptr);
    float excess = 0.0f;
    ASSERT_EQ(analysis.DesignPipes(excess), 1);
    EXPECT_NEAR(excess, 0.3f, 1e-5f);
    RaiseToOutletLevels(excess);
    EXPECT_NEAR(r1->m_DownstreamInvert, 10.3f, 1e-5f);
    EXPECT_NEAR(r2->m_DownstreamInvert, 10.0f, 1e-5f);
    EXPECT_EQ(services.Messages().Count(), 1);
}

TEST_F(DesignRunTest, PipeTooLowToDrainIsRefusedAfterTheDesign)
{
    Node* a = AddPlainNode("A", 20.0f, 20.0f);
    Node* b = AddPlainNode("B", 19.0f, 19.0f);
    Node* o = AddPlainNode("O", 18.0f, -999.0f);
    CPipe* p1 = AddPipe("P1", a, b, 50.0f, 0.1f);
    CPipe* p2 = AddPipe("P2", b, o, 40.0f, 0.1f);
    p1->m_DownstreamInvert = 17.0f;
    p2->m_Status = CPipe::kStatusExisting;
    p2->m_UpstreamInvert = 17.5f;
    g_RunPurpose = 7;
    EXPECT_EQ(CheckDesignOutletLevels(), 1);
    g_RunPurpose = 5;
    EXPECT_EQ(CheckDesignOutletLevels(), 0);
    EXPECT_EQ(services.Messages().Last().text, "PLUVIX design is unsatisfactory.  P1  is too low to drain to the "
                                               "downstream system.  You will need to adjust the design manually.");
    p2->m_UpstreamInvert = 17.0005f;
    EXPECT_EQ(CheckDesignOutletLevels(), 1);
}

// A fixed downstream invert ends where it was fixed whatever the raise did.
TEST_F(DesignRunTest, FixedDownstreamInvertIsPutBack)
{
    Node* a = AddPlainNode("A", 20.0f, 20.0f);
    Node* b = AddPlainNode("B", 19.0f, 19.0f);
    CPipe* p = AddPipe("P", a, b, 50.0f, 0.1f);
    p->m_Status = CPipe::kStatusNewInvertFixed;
    p->m_DesignDownstreamLimit = 17.25f;
    p->m_DownstreamInvert = 17.4f;
    RaiseToOutletLevels(0.0f);
    EXPECT_FLOAT_EQ(p->m_DownstreamInvert, 17.25f);
}

// Travel times that keep moving stop the loop after its limit, with a message; times that settle
// end it at once.
TEST_F(DesignRunTest, RationalDesignLoopEnds)
{
    Node* a = AddPlainNode("A", 20.0f, 20.0f);
    Node* b = AddPlainNode("B", 19.0f, 19.0f);
    CPipe* p = AddPipe("P", a, b, 60.0f, 0.1f);
    p->m_Diameter = 300.0f;
    p->m_BarrelArea = 0.0707f;
    int runs = 0;
    const auto run = [&] { return ++runs, 1; };
    // Each design lengthens the pipe by 100 m: its travel time grows by at least 100 / 3 / 60 min.
    EXPECT_EQ(SettleRationalDesign(run, [&] { p->m_Length += 100.0f; return 1; }, 7), 0);
    EXPECT_EQ(runs, 7);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_NE(services.Messages().Last().text.find("did not settle: after 7 rounds"), std::string::npos);
    runs = 0;
    EXPECT_EQ(SettleRationalDesign(run, [] { return 1; }, 7), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(SettleRationalDesign([] { return 0; }, [] { return 1; }, 7), -1);
}

TEST_F(DesignRunTest, ViewDesignRefusesFlowControlDevices)
{
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    AddLink(a, b, 30.0f, kKindWeir)->SetName("W1");
    AddLink(a, b, 30.0f, kKindPipe);
    CRunDriver driver(nullptr);
    driver.OnRunDesign();
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Cannot design a system that contains hydrobrakes or orifices (e.g.W1)."});
    EXPECT_EQ(g_RunMode, 2);  // nothing of the design ran
}

} // namespace

namespace {

// The whole view's design on the network of PipePassChoosesTheSizeByHand: the 0.25 m³/s entering
// pit A runs through the minor storm, the new pipe takes that peak and the size and inverts of the
// hand calculation there (375 mm, 18.99 and 17.99).
TEST_F(DesignRunTest, ViewDesignRunsTheMinorStormsAndSizesTheNewPipe)
{
    CPit* a = AddPit("A", 20.0f);
    a->m_BaseFlow = 0.25f;
    a->m_BaseFlowOn = 0;  // inside the pit
    Node* o = AddPlainNode("O", 19.0f, -999.0f);
    CPipe* p1 = AddPipe("P1", a, o, 50.0f, 0.0f);
    o->m_IncomingLinks.RemoveAll();
    a->m_OutgoingLink = nullptr;
    p1->m_SizeIndex = 0;
    p1->m_Diameter = 300.0f;
    p1->m_WallThickness = 30.0f;
    p1->m_UpstreamInvert = 19.0f;
    p1->m_DownstreamInvert = 18.0f;
    p1->m_LargestPeakFlow = 5.0f;  // from an earlier run: not a flow of this design
    AddStorm("Minor", 10.0f);
    g_EnsembleMode = 0;
    g_MinorStormChoice = 0;
    services.Messages().QueueAnswer(IDYES);

    CRunDriver driver(nullptr);
    driver.OnRunDesign();

    EXPECT_EQ(services.Messages().Texts(),
              (std::vector<std::string>{"Pipe sizes are likely to be changed.  You might wish to save the file before "
                                        "the design run.  Do you wish to proceed with the design run now?",
                                        "Design is complete.  You should now run an analysis using major or minor "
                                        "storms"}));
    EXPECT_EQ(driver.m_DesignCompleted, 1);
    EXPECT_EQ(g_RunMode, 2);
    EXPECT_EQ(g_RunPurpose, 5);
    EXPECT_NEAR(p1->m_RunPeakFlow, 0.25f, 1e-6f);
    EXPECT_NEAR(p1->m_LargestPeakFlow, 0.25f, 1e-6f);
    EXPECT_EQ(p1->m_SizeIndex, 1);
    EXPECT_NEAR(p1->m_UpstreamInvert, 18.99f, 2e-4f);
    EXPECT_NEAR(p1->m_DownstreamInvert, 17.99f, 2e-4f);
}

TEST_F(DesignRunTest, ViewDesignAnsweredNoChangesNoPipe)
{
    CPit* a = AddPit("A", 20.0f);
    Node* o = AddPlainNode("O", 19.0f, -999.0f);
    CPipe* p1 = AddPipe("P1", a, o, 50.0f, 0.25f);
    p1->m_SizeIndex = 0;
    p1->m_Diameter = 300.0f;
    AddStorm("Minor", 10.0f);
    services.Messages().QueueAnswer(IDNO);
    CRunDriver driver(nullptr);
    driver.OnRunDesign();
    EXPECT_EQ(services.Messages().Count(), 1);
    EXPECT_EQ(p1->m_SizeIndex, 0);
    EXPECT_EQ(driver.m_DesignCompleted, 0);
}

} // namespace

namespace {

// The design step of a sag pit. Its pond holds 7 m³ at its full depth of 1 m over a surface at 10.0
// (the frustum of the pit's pond: 2.375 m³ at 0.5 m, 3.5 m³ at 0.651 m); the family has size A
// capturing 0.1 m³/s and size B 0.3 m³/s at 1 m of depth (linear in depth), A in place.
class DesignPitStepTest : public DesignRunTest {
protected:
    void SetUp() override
    {
        DesignRunTest::SetUp();
        g_PitDataFormat = 1;
        g_PitFamilyList.clear();
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Sag";
        for (auto [name, capacity] : {std::pair{"A", 0.1f}, {"B", 0.3f}}) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = name;
            size->m_SagDepth = {0.0f, 1.0f};
            size->m_SagCapacity = {0.0f, capacity};
            family->AppendSize(std::move(size));
        }
        g_PitFamilyList.push_back(std::move(family));
        g_RunMode = 0;
        pit = AddPit("S", 10.0f);
        pit->m_PitKind = CPit::kSag;
        pit->m_FamilyIndex = 0;
        pit->m_SizeIndex = 0;
        pit->m_FullDepth = 1.0f;
        pit->m_Coefficients[3] = 7.0f;
        pit->m_BlockingFactor = 0.0f;
        pit->m_MinorSafeDepth = 0.5f;
        Order({pit});
    }
    void TearDown() override
    {
        g_PitFamilyList.clear();
        DesignRunTest::TearDown();
    }
    CPit* pit = nullptr;
};

// Minor storms: 3.5 m³ is 1.125 m³ above the 2.375 m³ of the safe depth, 0.01875 m³/s over a 1-minute
// step. A captures 0.1 x 0.651 = 0.0651 at the pond's depth, so the demand is 0.0839; B (0.1953) is
// the smallest size that meets it and leaves -0.1114 m³/s, so the pond empties.
TEST_F(DesignPitStepTest, MinorStormPondAboveTheSafeDepthGrowsTheInlet)
{
    g_RunStormSet = 2;
    pit->m_StoredVolume = 3.5f;
    CBasicAnalysis analysis(nullptr);
    ASSERT_EQ(analysis.UpdateNodeLevels(0, 10, -1, 1.0f), 1);
    EXPECT_EQ(pit->m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(pit->m_StoredVolume, 0.0f);
    EXPECT_EQ(pit->m_DesignTooSmall, 0);
}

// Major storms: 8 m³ is 1 m³ above the full pond, 0.01667 m³/s into the route over a 1-minute step.
// In a design of pipes alone the route takes it. In a design of pits and pipes the route may carry
// 0.01: the surplus 0.00667 goes to the inlet, where B (0.3 at the full depth against A's 0.1) takes
// it and more, so the route carries nothing (not a negative flow).
TEST_F(DesignPitStepTest, MajorStormSpillGoesToTheRouteUpToItsCapacity)
{
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    route->m_IsLink = 1;
    route->m_SafeFlowMajor = 0.01f;
    route->m_RoutingMethod = 0;
    route->m_CurrentSeries = new float[11]();
    route->m_StormSeries.AddTail(route->m_CurrentSeries);
    network.AddShape(route);
    pit->m_OutgoingRoutes.AddTail(route);
    g_RunStormSet = 1;
    for (int purpose : {5, 6}) {
        SCOPED_TRACE(purpose);
        g_RunPurpose = purpose;
        pit->m_SizeIndex = 0;
        pit->m_StoredVolume = 8.0f;
        route->m_RoutePeakFlow = 0.0f;
        CBasicAnalysis analysis(nullptr);
        ASSERT_EQ(analysis.UpdateNodeLevels(0, 10, -1, 1.0f), 1);
        EXPECT_FLOAT_EQ(pit->m_StoredVolume, 7.0f);
        EXPECT_EQ(pit->m_SizeIndex, purpose == 6 ? 1 : 0);
        const float expected = purpose == 6 ? 0.0f : 1.0f / 60.0f;
        EXPECT_NEAR(route->m_CurrentSeries[0], expected, 1e-6f);
        EXPECT_NEAR(route->m_RoutePeakFlow, expected, 1e-6f);
    }
    pit->m_OutgoingRoutes.RemoveAll();
}

} // namespace

namespace {

// The document's design on the network of PipePassChoosesTheSizeByHand, with every pit sized in the
// first pass: the pipe keeps the 375 mm of the hand calculation (300 mm would need a grade line
// about 3.4 m above the outlet's: (0.25 / 0.166)^2 x 0.0296 x 50), the completion message comes
// once, after the second pass, and no report follows; the design leaves no results.
TEST_F(DesignRunTest, DocumentDesignCompletesOnceWhenEveryPitIsSized)
{
    CPit* a = AddPit("A", 20.0f);
    a->m_BaseFlow = 0.25f;
    a->m_BaseFlowOn = 0;
    Node* o = AddPlainNode("O", 19.0f, -999.0f);
    CPipe* p1 = AddPipe("P1", a, o, 50.0f, 0.0f);
    p1->m_SizeIndex = 0;
    p1->m_Diameter = 300.0f;
    p1->m_WallThickness = 30.0f;
    AddStorm("Design", 10.0f);
    g_EnsembleMode = 0;
    g_MinorStormChoice = g_MajorStormChoice = 0;
    g_MinorStorms[0] = g_MajorStorms[0] = 0;
    g_PitDataFormat = 1;
    g_OverflowCrossSectionList.push_back(std::make_unique<CCrossSection>());
    services.Messages().QueueAnswer(IDYES);

    CRunDriver driver(nullptr);
    driver.OnDocumentRunDesign();

    EXPECT_EQ(services.Messages().Texts(),
              (std::vector<std::string>{"Doing a design run will change pipe and pit sizes.  The old sizes will be "
                                        "lost.  Do you want to proceed?",
                                        "Design is complete.  You should now run major and minor storms to check if "
                                        "freeboard at pits and flow in overflow routes is OK."}));
    EXPECT_EQ(driver.m_DesignCompleted, 1);
    EXPECT_EQ(g_RunPurpose, 6);
    EXPECT_EQ(g_ResultsAvailable, 0);
    EXPECT_EQ(p1->m_SizeIndex, 1);
    EXPECT_NEAR(p1->m_UpstreamInvert, 18.99f, 2e-4f);
    EXPECT_NEAR(p1->m_DownstreamInvert, 17.99f, 2e-4f);
    g_OverflowCrossSectionList.clear();
}

TEST_F(DesignRunTest, DocumentDesignNeedsOverflowSections)
{
    Node* a = AddPlainNode("A", 20.0f, 20.0f);
    AddPipe("P1", a, AddPlainNode("O", 19.0f, -999.0f), 50.0f, 0.1f);
    g_MinorStorms[0] = g_MajorStorms[0] = 0;
    g_PitDataFormat = 1;
    g_OverflowCrossSectionList.clear();
    services.Messages().QueueAnswer(IDYES);
    CRunDriver driver(nullptr);
    driver.OnDocumentRunDesign();
    EXPECT_EQ(services.Messages().Last().text,
              "You must add cross section shapes to the Overflow Route Data Base (under the Project Menu item) and "
              "assign them to every overflow route before you can design pits.");
    EXPECT_EQ(driver.m_DesignCompleted, 0);
}

} // namespace
