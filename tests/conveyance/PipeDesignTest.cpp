// Pipe design against hand calculations. The pipes run under Manning with the type's n = 0.013, so
// full-bore capacities are (D/4)^0.6667 sqrt(S) / n x pi D^2 / 4; the pits have no entry loss
// (Ku 0), so each size's capacity at a design slope is known in closed form. Levels were worked out
// by hand from the design rules: the upstream top from the cover, the downstream top from the cover
// or the minimum slope, the survey points and service crossings on the top line, then the smallest
// size that carries the peak flow with the head between the upstream design limit and the
// downstream level.

#include "analysis/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kTolerance = 2e-4f;

struct SizeSpec {
    float diameter;
    float wall;
    float minSlope = 0.005f;
    int excluded = 0;
};

class PipeDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_FrictionFormula = 1;
        g_ChainageDownstream = 1;
        g_PipeTypeList.RemoveAll();
        g_OrderedNodes.RemoveAll();
    }
    void TearDown() override
    {
        g_PipeTypeList.RemoveAll();
        g_OrderedNodes.RemoveAll();
    }

    // One circular type "RCP" (minimum cover 0.6, n 0.013) with the sizes given.
    static void MakeType(const std::vector<SizeSpec>& sizes)
    {
        g_PipeTypeList.RemoveAll();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        type->m_MinCover = 0.6f;
        type->m_n = 0.013f;
        for (const SizeSpec& spec : sizes) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = std::to_string(static_cast<int>(spec.diameter));
            size->m_InternalDiameter = spec.diameter;
            size->m_WallThickness = spec.wall;
            size->m_MinSlope = spec.minSlope;
            size->m_ExcludedFromDesign = spec.excluded;
            type->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.AppendType(std::move(type));
    }
    static void MakeStandardType()
    {
        MakeType({{300, 30}, {375, 35}, {450, 40}, {525, 45}, {600, 50}});
    }

    // A node's surface level and design level limit.
    static void SetLevels(Node& node, float surface, float limit)
    {
        node.m_SurfaceLevelText = std::to_string(surface);
        node.m_SurfaceLevel = surface;
        node.m_OutletLevel = limit;
    }
    // A pit without entry losses whose limit is its surface less the freeboard.
    static void MakePit(CPit& pit, const std::string& name, float surface)
    {
        pit.SetName(name);
        pit.m_Ku = 0.0f;
        pit.m_PartFullMethod = CPit::kSameKu;
        SetLevels(pit, surface, surface - g_MinPitFreeboard);
    }
    static void Connect(CPipe& pipe, const std::string& name, Node& upstream, Node& downstream, float length,
                        float flow)
    {
        pipe.SetName(name);
        pipe.m_TypeIndex = 0;
        pipe.m_Length = length;
        pipe.m_RunPeakFlow = flow;
        pipe.m_LargestPeakFlow = flow;
        pipe.m_UpstreamNode = &upstream;
        pipe.m_DownstreamNode = &downstream;
        upstream.m_OutgoingLink = &pipe;
        downstream.m_IncomingLinks.AddTail(&pipe);
    }
    static void SetSize(CPipe& pipe, int index)
    {
        const CPipeSize* size = g_PipeTypeList.GetPipeType(0)->GetSize(index);
        pipe.m_SizeIndex = index;
        pipe.m_Diameter = size->m_InternalDiameter;
        pipe.m_WallThickness = size->m_WallThickness;
        pipe.m_BarrelArea = 3.14159f * pipe.m_Diameter * pipe.m_Diameter / 4e6f;
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
};

// ---------------------------------------------------------------------------------------------
// The three-pipe network: pit A (20.0) -> P1 -> pit B (19.0) -> P2 -> pit C (18.2) -> P3 -> outlet O
// (17.5, free). P2 has a survey point at chainage 30 (ground 18.4); P3 crosses a service at
// chainage 20 (underside 17.3, 0.2 high).

class ThreePipeNetwork : public PipeDesignTest {
protected:
    void SetUp() override
    {
        PipeDesignTest::SetUp();
        MakeStandardType();
        MakePit(m_A, "A", 20.0f);
        MakePit(m_B, "B", 19.0f);
        MakePit(m_C, "C", 18.2f);
        m_O.SetName("O");
        SetLevels(m_O, 17.5f, -999.0f);
        Connect(m_P1, "P1", m_A, m_B, 50.0f, 0.2f);
        Connect(m_P2, "P2", m_B, m_C, 60.0f, 0.3f);
        Connect(m_P3, "P3", m_C, m_O, 40.0f, 0.35f);
        m_P2.m_SurveyChainages = {30.0f};
        m_P2.m_SurveyLevels = {18.4f};
        m_P3.m_ServiceChainages = {20.0f};
        m_P3.m_ServiceLevels = {17.3f};
        m_P3.m_ServiceHeights = {0.2f};
    }

    CPit m_A, m_B, m_C;
    Node m_O;
    CPipe m_P1{false}, m_P2{false}, m_P3{false};
};

TEST_F(ThreePipeNetwork, SizesCoversAndInvertsFollowTheRules)
{
    ASSERT_EQ(m_P1.Design(), 1);
    ASSERT_EQ(m_P2.Design(), 1);
    ASSERT_EQ(m_P3.Design(), 1);
    EXPECT_EQ(m_Services.Messages().Count(), 0);

    struct Expected {
        const CPipe* pipe;
        int sizeIndex;
        float diameter, upstreamInvert, downstreamInvert;
    };
    // P1: 300 carries 0.166 m3/s at the head slope 1.48 / 50, so 375; tops at the cover 19.4 / 18.4.
    // P2: the incoming 375 is the smallest allowed; the survey point lifts the slope to 1/150 with
    // the upstream top at 18.0; 375 carries 0.257 at 1.285 / 60, 450 carries 0.417.
    // P3: the service lowers the upstream top to 17.5 at slope 0.015; 450 (the incoming size)
    // carries 0.492 at 1.19 / 40.
    const Expected expected[] = {
        {&m_P1, 1, 375.0f, 18.99f, 17.99f},
        {&m_P2, 2, 450.0f, 17.51f, 17.11f},
        {&m_P3, 2, 450.0f, 17.01f, 16.41f},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.pipe->m_Name);
        EXPECT_EQ(e.pipe->m_SizeIndex, e.sizeIndex);
        EXPECT_FLOAT_EQ(e.pipe->m_Diameter, e.diameter);
        EXPECT_NEAR(e.pipe->m_UpstreamInvert, e.upstreamInvert, kTolerance);
        EXPECT_NEAR(e.pipe->m_DownstreamInvert, e.downstreamInvert, kTolerance);
        EXPECT_FLOAT_EQ(e.pipe->m_DesignDownstreamLimit, -9999.0f);
    }
    // The cover at P2's survey point is exactly the minimum; P3's top clears the service by 0.1.
    const float p2Top = m_P2.m_UpstreamInvert + 0.49f - 30.0f * (m_P2.m_UpstreamInvert - m_P2.m_DownstreamInvert) / 60.0f;
    EXPECT_NEAR(18.4f - p2Top, 0.6f, kTolerance);
    const float p3Top = m_P3.m_UpstreamInvert + 0.49f - 20.0f * (m_P3.m_UpstreamInvert - m_P3.m_DownstreamInvert) / 40.0f;
    EXPECT_NEAR(17.3f - p3Top, 0.1f, kTolerance);
    // The far chainages follow the lengths.
    EXPECT_FLOAT_EQ(m_P2.m_DownstreamChainage, 60.0f);
    // The limits downstream stay at the pits' freeboard: the friction lines lie above them.
    EXPECT_NEAR(m_B.m_OutletLevel, 18.85f, kTolerance);
    EXPECT_NEAR(m_C.m_OutletLevel, 18.05f, kTolerance);
}

TEST_F(ThreePipeNetwork, TheProjectMinimumSlopeIsNotChanged)
{
    g_MinPipeSlope = 0.0123f;
    m_P1.Design();
    m_P2.Design();
    m_P3.Design();
    EXPECT_FLOAT_EQ(g_MinPipeSlope, 0.0123f);
    // The trial's minimum slope is the size's own.
    EXPECT_FLOAT_EQ(m_P3.m_DesignMinSlope, 0.005f);
}

TEST_F(ThreePipeNetwork, AFixedPipeBelowANewOneIsOnlyVerified)
{
    m_P1.Design();
    SetSize(m_P2, 0);
    m_P2.m_Status = CPipe::kStatusExisting;
    // The new pipe arrives at 17.99: an existing pipe leaving at or below that drains it.
    struct Case {
        float downstreamInvert;
        int result;
    };
    for (const Case c : {Case{17.0f, 1}, Case{18.2f, 0}}) {
        SCOPED_TRACE(c.downstreamInvert);
        m_Services.Messages().Clear();
        m_P2.m_UpstreamInvert = 18.5f;
        m_P2.m_DownstreamInvert = c.downstreamInvert;
        EXPECT_EQ(m_P2.Design(), c.result);
        EXPECT_FLOAT_EQ(m_P2.m_UpstreamInvert, 18.5f);
        EXPECT_FLOAT_EQ(m_P2.m_DownstreamInvert, c.downstreamInvert);
        EXPECT_EQ(m_P2.m_SizeIndex, 0);
        if (c.result == 0)
            EXPECT_EQ(m_Services.Messages().Texts(),
                      std::vector<std::string>{"P2 is too high to drain the system.  Try lowering this pipe or "
                                               "reducing the minimum pipe slope."});
        else
            EXPECT_EQ(m_Services.Messages().Count(), 0);
    }
}

TEST_F(PipeDesignTest, AnExistingPipeLowersTheDownstreamLimitByItsLossesButNotBelowItsObvert)
{
    MakeStandardType();
    Node up, down;
    CPipe pipe(false);
    Connect(pipe, "E", up, down, 50.0f, 0.1f);
    SetSize(pipe, 0);
    pipe.m_Status = CPipe::kStatusExisting;
    pipe.m_UpstreamInvert = 9.5f;
    pipe.m_DownstreamInvert = 9.0f;
    // Manning friction of 0.1 m3/s in 300 mm over 50 m: (0.013 x 1.41471 / 0.075^0.6667)^2 x 50.
    const float friction = 0.53479f;
    struct Case {
        float downstreamLimit, expected;
    };
    const Case cases[] = {
        {12.0f, 10.0f - friction},   // the loss line is lower
        {9.2f, 9.3f},                // raised to the downstream obvert
        {9.4f, 9.4f},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.downstreamLimit);
        SetLevels(up, 11.0f, 10.0f);
        SetLevels(down, 10.5f, c.downstreamLimit);
        EXPECT_EQ(pipe.Design(), 1);
        EXPECT_NEAR(down.m_OutletLevel, c.expected, kTolerance);
    }
}

TEST_F(PipeDesignTest, ARectangularNewPipeIsLeftAsItIs)
{
    MakeStandardType();
    Node up, down;
    SetLevels(up, 11.0f, 10.0f);
    SetLevels(down, 10.0f, -999.0f);
    CPipe pipe(false);
    Connect(pipe, "Box", up, down, 50.0f, 5.0f);
    pipe.m_Shape = CPipe::kShapeRectangular;
    pipe.m_UpstreamInvert = 9.0f;
    pipe.m_DownstreamInvert = 8.0f;
    EXPECT_EQ(pipe.Design(), 1);
    EXPECT_FLOAT_EQ(pipe.m_UpstreamInvert, 9.0f);
    EXPECT_FLOAT_EQ(pipe.m_DownstreamInvert, 8.0f);
    EXPECT_EQ(pipe.m_SizeIndex, -1);
}

TEST_F(PipeDesignTest, NoSizeBigEnoughKeepsTheLargestAfterOneMessage)
{
    MakeStandardType();
    Node up, down;
    SetLevels(up, 11.0f, 10.85f);
    SetLevels(down, 10.0f, -999.0f);
    CPipe pipe(false);
    Connect(pipe, "Big", up, down, 50.0f, 20.0f);
    EXPECT_EQ(pipe.Design(), 1);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{"Cannot find a big enough pipe for pipe Big"});
    EXPECT_EQ(pipe.m_SizeIndex, 4);
    EXPECT_FLOAT_EQ(pipe.m_Diameter, 600.0f);
    // 25 lowerings of 0.1 m below the cover line 10.4 at the upstream end.
    EXPECT_NEAR(pipe.m_UpstreamInvert + 0.65f, 10.4f - 2.5f, 0.01f);
}

TEST_F(PipeDesignTest, AlignedSoffitsKeepTheTopBelowTheLowestIncomingTop)
{
    // An existing 300 mm pipe arrives at the plain node U with invert 10.5 (top 10.83); the new pipe
    // needs 375 mm. Inverts only: the upstream top 11.4 at the cover puts the invert at 10.99, above
    // the incoming invert, so it drops to 10.5. Soffits: the top 10.83 puts the invert at 10.42.
    MakeStandardType();
    struct Case {
        int align;
        float upstreamInvert;
    };
    for (const Case c : {Case{0, 10.5f}, Case{1, 10.42f}}) {
        SCOPED_TRACE(c.align);
        g_AlignSoffits = c.align;
        Node top, u, o;
        SetLevels(top, 14.0f, 13.0f);
        SetLevels(u, 12.0f, 11.9f);
        SetLevels(o, 10.0f, -999.0f);
        CPipe existing(false), pipe(false);
        Connect(existing, "E", top, u, 30.0f, 0.1f);
        SetSize(existing, 0);
        existing.m_Status = CPipe::kStatusExisting;
        existing.m_UpstreamInvert = 11.0f;
        existing.m_DownstreamInvert = 10.5f;
        Connect(pipe, "P", u, o, 50.0f, 0.3f);
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_EQ(pipe.m_SizeIndex, 1);
        EXPECT_NEAR(pipe.m_UpstreamInvert, c.upstreamInvert, kTolerance);
        EXPECT_NEAR(pipe.m_DownstreamInvert, 8.99f, kTolerance);
    }
}

TEST_F(PipeDesignTest, LowestIncomingLevelsTakeThePitDropAndTheTops)
{
    MakeStandardType();
    struct Case {
        int align;
        bool pit;
        float lowest, lowestTop;
    };
    const Case cases[] = {
        {0, false, 10.2f, 999999.0f},
        {1, false, 10.2f, 10.61f},    // 375 arriving at 10.2: top 10.2 + 0.375 + 0.035, below the 300's 10.63
        {0, true, 10.17f, 999999.0f}, // the pit's 30 mm drop
        {1, true, 10.17f, 10.61f},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << " " << c.pit);
        g_AlignSoffits = c.align;
        Node a, b, plain;
        CPit pit;
        Node& junction = c.pit ? static_cast<Node&>(pit) : plain;
        CPipe first(false), second(false), out(false);
        Connect(first, "1", a, junction, 20.0f, 0.1f);
        Connect(second, "2", b, junction, 20.0f, 0.1f);
        SetSize(first, 0);
        SetSize(second, 1);
        first.m_UpstreamInvert = 10.5f;
        first.m_DownstreamInvert = 10.3f;    // top 10.63
        second.m_UpstreamInvert = 10.5f;
        second.m_DownstreamInvert = 10.2f;
        out.m_UpstreamNode = &junction;
        float top = 0.0f;
        EXPECT_NEAR(out.GetLowestIncomingDownstreamLevel(top), c.lowest, 1e-5f);
        EXPECT_NEAR(top, c.lowestTop, 1e-4f);
    }
    // A node without incoming pipes.
    Node lonely;
    CPipe out(false);
    out.m_UpstreamNode = &lonely;
    float top = 0.0f;
    EXPECT_FLOAT_EQ(out.GetLowestIncomingDownstreamLevel(top), 999999.0f);
}

// ---------------------------------------------------------------------------------------------
// The size search

TEST_F(PipeDesignTest, SizeStepsPassMarkedSizesAndCloseSizesWhenAPipeFollows)
{
    // 300 fails; the next entry is 375 unless it is marked; the entry after the next is taken when
    // it is less than 5.1 % larger and a pipe leaves the downstream node.
    struct Case {
        const char* title;
        std::vector<SizeSpec> sizes;
        bool pipeBelow;
        float diameter;
    };
    const Case cases[] = {
        {"plain steps", {{300, 30}, {375, 35}, {450, 40}}, true, 375.0f},
        {"close size, pipe below", {{300, 30}, {375, 35}, {390, 35}, {450, 40}}, true, 390.0f},
        {"close size, outlet below", {{300, 30}, {375, 35}, {390, 35}, {450, 40}}, false, 375.0f},
        {"5.1 % is no longer close", {{300, 30}, {375, 35}, {394.2f, 35}, {450, 40}}, true, 375.0f},
        {"marked close size", {{300, 30}, {375, 35}, {390, 35, 0.005f, 1}, {450, 40}}, true, 375.0f},
        {"marked next size", {{300, 30}, {375, 35, 0.005f, 1}, {450, 40}}, true, 450.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MakeType(c.sizes);
        Node up, down, below;
        SetLevels(up, 12.0f, 11.9f);
        SetLevels(down, 10.0f, 9.9f);
        SetLevels(below, 9.0f, -999.0f);
        CPipe pipe(false), next(false);
        Connect(pipe, "P", up, down, 50.0f, 0.3f);
        if (c.pipeBelow) Connect(next, "N", down, below, 50.0f, 0.3f);
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, c.diameter);
    }
}

TEST_F(PipeDesignTest, AHeadwallLimitsTheSizeByItsInletControl)
{
    // From overflow level 12.0 the 300 (top 11.4 at the cover, invert 11.07) carries 0.215 m3/s with
    // the head 11.85 - 9.37 over 50 m, but its inlet takes only 1.62 x 0.93^0.63 x 0.3^1.87 = 0.163
    // at the overflow level; the 375 takes 0.261.
    MakeStandardType();
    struct Case {
        bool headwall;
        float diameter;
    };
    for (const Case c : {Case{false, 300.0f}, Case{true, 375.0f}}) {
        SCOPED_TRACE(c.headwall);
        CHeadwall headwall;
        headwall.m_EntryLossCoefficient = "0";
        Node plain, down;
        Node& up = c.headwall ? static_cast<Node&>(headwall) : plain;
        SetLevels(up, 12.0f, 11.85f);
        SetLevels(down, 10.0f, -999.0f);
        CPipe pipe(false);
        Connect(pipe, "P", up, down, 50.0f, 0.19f);
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, c.diameter);
    }
}

TEST_F(PipeDesignTest, APipeThatCannotBeDesignedStopsTheDesignWithAMessage)
{
    struct Case {
        const char* title;
        bool downstreamNode;
        float length;
        bool sizes;
        const char* message;
    };
    const Case cases[] = {
        {"no downstream node", false, 50.0f, true, "Pipe P cannot be designed: it needs a node at each end and a length."},
        {"no length", true, 0.0f, true, "Pipe P cannot be designed: it needs a node at each end and a length."},
        {"no sizes", true, 50.0f, false, "Pipe P cannot be designed: its pipe type has no sizes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.sizes) MakeStandardType();
        else MakeType({});
        m_Services.Messages().Clear();
        Node up, down;
        SetLevels(up, 12.0f, 11.85f);
        SetLevels(down, 10.0f, -999.0f);
        CPipe pipe(false);
        Connect(pipe, "P", up, down, c.length, 0.1f);
        if (!c.downstreamNode) pipe.m_DownstreamNode = nullptr;
        EXPECT_EQ(pipe.Design(), 0);
        EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{c.message});
    }
}

TEST_F(PipeDesignTest, WithoutSmallerPipesTheSizeNeverDropsBelowTheIncomingPipe)
{
    MakeStandardType();
    struct Case {
        int allowSmaller;
        float diameter;
    };
    for (const Case c : {Case{0, 600.0f}, Case{1, 300.0f}}) {
        SCOPED_TRACE(c.allowSmaller);
        g_AllowSmallerPipes = c.allowSmaller;
        Node top, u, o;
        SetLevels(top, 14.0f, 13.0f);
        SetLevels(u, 12.0f, 11.9f);
        SetLevels(o, 10.0f, -999.0f);
        CPipe existing(false), pipe(false);
        Connect(existing, "E", top, u, 30.0f, 0.01f);
        SetSize(existing, 4);
        existing.m_Status = CPipe::kStatusExisting;
        existing.m_UpstreamInvert = 11.0f;
        existing.m_DownstreamInvert = 10.5f;
        Connect(pipe, "P", u, o, 50.0f, 0.01f);
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, c.diameter);
    }
}

TEST_F(PipeDesignTest, AFixedDropPitKeepsTheSizeByTakingTheFallOfTheNextSize)
{
    // Pit U (limit 11.0) drains to node D (surface 9.0, limit 8.85) over 50 m. The 300's top starts
    // at 11.03, the downstream top at 8.4: slope 0.0526, with the head 11.0 - 8.37 the 300 carries
    // 0.22176 m3/s. With a fixed drop (of 0 mm) the 300 may take the next size's extra 0.075 m of
    // fall: full-bore 0.22490 at 0.0541 carries the 0.2234; the downstream limit then follows its
    // obvert 0.3 + 7.995. With another pressure-change choice the 375 is taken, unless an outlet lies
    // within two pipes: then the next smaller size is tried, and the 300 carries 0.2252 with its top
    // kept (head 11.0 - (0.3 + 7.99)), so the limit below follows the 300's friction loss of 2.669.
    MakeStandardType();
    struct Case {
        int method;
        bool outletBelow;
        float diameter, upstreamInvert, downstreamInvert, downstreamLimit;
    };
    const Case cases[] = {
        {CPit::kNominalLoss, false, 300.0f, 10.7f, 7.995f, 8.295f},
        {CPit::kSameKu, false, 375.0f, 10.62f, 7.99f, 8.85f},
        {CPit::kSameKu, true, 300.0f, 10.7f, 7.995f, 8.33098f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.outletBelow);
        CPit pit, pitBelow;
        Node down, outlet;
        Node& below = c.outletBelow ? outlet : static_cast<Node&>(pitBelow);
        MakePit(pit, "U", 12.0f);
        pit.m_OutletLevel = 11.0f;
        pit.m_PartFullMethod = c.method;
        pit.m_NominalLoss = 0.0f;
        SetLevels(down, 9.0f, 8.85f);
        SetLevels(below, 8.0f, -999.0f);
        CPipe pipe(false), next(false);
        Connect(pipe, "P", pit, down, 50.0f, 0.2234f);
        Connect(next, "N", down, below, 50.0f, 0.2234f);
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, c.diameter);
        EXPECT_NEAR(pipe.m_UpstreamInvert, c.upstreamInvert, kTolerance);
        EXPECT_NEAR(pipe.m_DownstreamInvert, c.downstreamInvert, kTolerance);
        EXPECT_NEAR(down.m_OutletLevel, c.downstreamLimit, kTolerance);
    }
}

// ---------------------------------------------------------------------------------------------
// The next smaller size

TEST_F(PipeDesignTest, TheNextSmallerSizeIsTakenOnlyWhenItIsAStepSmallerAndCarriesTheFlow)
{
    // A 450 mm pipe from a pit (limit 11.85) with inverts 10.0 / 9.5 over 50 m. The 375 candidate has
    // the head 11.85 - (0.375 + 9.5) over 50 m: 0.348 m3/s at a slope of 0.0395.
    struct Case {
        const char* title;
        std::vector<SizeSpec> sizes;
        int status;
        bool service;
        float flow;
        int result;
        int sizeIndex;
        float diameter;
        float incomingDiameter = 0.0f;   // a pipe entering the pit; 0 none
        int allowSmaller = 0;
    };
    const std::vector<SizeSpec> standard = {{300, 30}, {375, 35}, {450, 40}};
    const Case cases[] = {
        {"taken", standard, CPipe::kStatusNew, false, 0.3f, 1, 1, 375.0f},
        {"too small for the flow", standard, CPipe::kStatusNew, false, 0.4f, 0, 2, 450.0f},
        {"fixed pipe", standard, CPipe::kStatusNewFixed, false, 0.3f, 0, 2, 450.0f},
        {"existing pipe", standard, CPipe::kStatusExisting, false, 0.3f, 0, 2, 450.0f},
        {"service crossing", standard, CPipe::kStatusNew, true, 0.3f, 0, 2, 450.0f},
        {"less than a step smaller", {{300, 30}, {430, 35}, {450, 40}}, CPipe::kStatusNew, false, 0.3f, 0, 2, 450.0f},
        {"marked size passed over", {{375, 30}, {400, 35, 0.005f, 1}, {450, 40}}, CPipe::kStatusNew, false, 0.3f, 1,
         0, 375.0f},
        {"smaller than the pipe coming in", standard, CPipe::kStatusNew, false, 0.3f, 0, 2, 450.0f, 376.0f},
        {"smaller allowed", standard, CPipe::kStatusNew, false, 0.3f, 1, 1, 375.0f, 376.0f, 1},
        {"marked first size", {{375, 30, 0.005f, 1}, {450, 40}}, CPipe::kStatusNew, false, 0.3f, 0, 1, 450.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MakeType(c.sizes);
        CPit pit;
        Node down;
        MakePit(pit, "U", 12.0f);
        SetLevels(down, 11.0f, 10.0f);
        CPipe pipe(false);
        Connect(pipe, "P", pit, down, 50.0f, c.flow);
        SetSize(pipe, static_cast<int>(c.sizes.size()) - 1);
        pipe.m_Status = c.status;
        pipe.m_UpstreamInvert = 10.0f;
        pipe.m_DownstreamInvert = 9.5f;
        g_AllowSmallerPipes = c.allowSmaller;
        Node above;
        CPipe incoming(false);
        if (c.incomingDiameter > 0.0f) {
            Connect(incoming, "I", above, pit, 20.0f, 0.1f);
            incoming.m_Diameter = c.incomingDiameter;
        }
        if (c.service) {
            pipe.m_ServiceChainages = {10.0f};
            pipe.m_ServiceLevels = {5.0f};
            pipe.m_ServiceHeights = {0.1f};
        }
        float slope = 0.01f, top = 9.99f;
        EXPECT_EQ(pipe.TryNextSmallerSize(slope, top), c.result);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, c.diameter);
        EXPECT_EQ(pipe.m_SizeIndex, c.sizeIndex);
        if (c.result) {
            // The top stays: the invert rises by the difference of the diameters.
            const float rise = (450.0f - c.diameter) / 1000.0f;
            EXPECT_NEAR(pipe.m_UpstreamInvert, 10.0f + rise, 1e-5f);
            EXPECT_FLOAT_EQ(pipe.m_DownstreamInvert, 9.5f);
            EXPECT_NEAR(top, 9.99f - rise, 1e-5f);
            EXPECT_NEAR(slope, (0.5f + rise) / 50.0f, 1e-6f);
        } else {
            EXPECT_FLOAT_EQ(pipe.m_UpstreamInvert, 10.0f);
            EXPECT_FLOAT_EQ(slope, 0.01f);
            EXPECT_FLOAT_EQ(top, 9.99f);
        }
    }
}

TEST_F(PipeDesignTest, TheNextSmallerSizeMustKeepMoreThanItsMinimumSlope)
{
    MakeType({{375, 35, 0.02f}, {450, 40}});
    CPit pit;
    Node down;
    MakePit(pit, "U", 12.0f);
    SetLevels(down, 11.0f, 10.0f);
    CPipe pipe(false);
    Connect(pipe, "P", pit, down, 50.0f, 0.1f);
    SetSize(pipe, 1);
    pipe.m_UpstreamInvert = 10.0f;
    pipe.m_DownstreamInvert = 9.5f;
    pipe.m_DesignMinSlope = 0.005f;
    float slope = 0.01f, top = 9.99f;
    // The raise of 0.075 gives a slope of 0.0115, below the 375's minimum of 0.02.
    EXPECT_EQ(pipe.TryNextSmallerSize(slope, top), 0);
    EXPECT_EQ(pipe.m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(pipe.m_WallThickness, 40.0f);
    EXPECT_FLOAT_EQ(pipe.m_UpstreamInvert, 10.0f);
    EXPECT_FLOAT_EQ(pipe.m_DesignMinSlope, 0.005f);
}

TEST_F(PipeDesignTest, TheGradeFlattensTowardsTheMinimumSlopeWithinTheRoomBelowTheLimit)
{
    // A 300 mm pipe (wall 30) from 10.0 to 9.0 over 50 m, slope 0.02, minimum slope 0.005: the
    // excess fall is 0.75; the room is the upstream obvert 10.3 above the upstream limit.
    MakeStandardType();
    struct Case {
        const char* title;
        float limit, slope;
        float upstreamInvert, newSlope, top;
    };
    const Case cases[] = {
        {"room smaller than the excess", 10.0f, 0.02f, 9.7f, 0.014f, 10.03f},
        {"excess smaller than the room", 9.0f, 0.02f, 9.25f, 0.005f, 9.58f},
        {"no room", 10.5f, 0.02f, 10.0f, 0.02f, 0.0f},
        {"already at the minimum slope", 9.0f, 0.005f, 10.0f, 0.005f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Node up, down;
        SetLevels(up, 11.0f, c.limit);
        SetLevels(down, 10.0f, 9.5f);
        CPipe pipe(false);
        Connect(pipe, "P", up, down, 50.0f, 0.1f);
        SetSize(pipe, 0);
        pipe.m_DesignMinSlope = 0.005f;
        pipe.m_UpstreamInvert = 10.0f;
        pipe.m_DownstreamInvert = 9.0f;
        float slope = c.slope, top = 0.0f;
        pipe.ApplyGrade(slope, top);
        EXPECT_NEAR(pipe.m_UpstreamInvert, c.upstreamInvert, 1e-5f);
        EXPECT_FLOAT_EQ(pipe.m_DownstreamInvert, 9.0f);
        EXPECT_NEAR(slope, c.newSlope, 1e-6f);
        EXPECT_NEAR(top, c.top, 1e-5f);
    }
}

// ---------------------------------------------------------------------------------------------
// Cover and services on the top line

TEST_F(PipeDesignTest, SurveyPointsLowerTheTopLine)
{
    // Tops 12.0 / 11.0 over 100 m (slope 0.01), minimum cover 0.6, minimum slope 0.005.
    struct Case {
        const char* title;
        float chainage, ground;
        int chainageDownstream;
        float u, w, s;
    };
    const Case cases[] = {
        {"clear", 50.0f, 12.2f, 1, 12.0f, 11.0f, 0.01f},
        // (11.9 - 0.6) - 0.005 x 50 = 11.05 lies above the downstream top: the slope reaches the point.
        {"flatter to the point", 50.0f, 11.9f, 1, 11.6f, 11.0f, 0.006f},
        // (11.2 - 0.6) - 0.005 x 50 = 10.35 lies below the downstream top.
        {"flat below the point", 50.0f, 11.2f, 1, 10.85f, 10.35f, 0.005f},
        {"0.0005 m from the upstream end", 0.0005f, 5.0f, 1, 12.0f, 11.0f, 0.01f},
        {"0.0005 m from the downstream end", 99.9995f, 5.0f, 1, 12.0f, 11.0f, 0.01f},
        // Chainage increasing upstream: the point at chainage 150 lies 50 m below the upstream end.
        {"chainage upstream", 150.0f, 11.9f, 0, 11.6f, 11.0f, 0.006f},
    };
    MakeStandardType();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        g_ChainageDownstream = c.chainageDownstream;
        CPipe pipe(false);
        pipe.m_TypeIndex = 0;
        pipe.m_Length = 100.0f;
        pipe.m_DesignMinSlope = 0.005f;
        pipe.m_CoverText = "old";
        if (c.chainageDownstream) pipe.m_UpstreamChainage = 0.0f;
        else pipe.m_DownstreamChainage = 100.0f;
        pipe.m_SurveyChainages = {c.chainage};
        pipe.m_SurveyLevels = {c.ground};
        float u = 12.0f, w = 11.0f, s = 0.01f;
        pipe.LowerForCover(u, w, s);
        EXPECT_NEAR(u, c.u, 1e-4f);
        EXPECT_NEAR(w, c.w, 1e-4f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_TRUE(pipe.m_CoverText.empty());
        if (c.chainageDownstream) EXPECT_FLOAT_EQ(pipe.m_DownstreamChainage, 100.0f);
        else EXPECT_FLOAT_EQ(pipe.m_UpstreamChainage, 200.0f);
    }
}

TEST_F(PipeDesignTest, ServiceCrossingsKeepTheirClearanceFromTheTopLine)
{
    // Tops 12.0 / 11.0 over 100 m; a crossing at chainage 50 where the top is 11.5; clearance 0.1.
    struct Case {
        const char* title;
        float underside, height;
        float u, w, s;
    };
    const Case cases[] = {
        {"top exactly at the clearance below", 11.6f, 0.2f, 12.0f, 11.0f, 0.01f},
        {"top exactly at the clearance above", 11.2f, 0.2f, 12.0f, 11.0f, 0.01f},
        {"flatter to pass under", 11.55f, 0.2f, 11.9f, 11.0f, 0.009f},
        // 11.2 - 0.1 - 0.005 x 50 = 10.85 lies below the downstream top.
        {"flat under the crossing", 11.2f, 0.5f, 11.35f, 10.85f, 0.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CPipe pipe(false);
        pipe.m_Length = 100.0f;
        pipe.m_DownstreamChainage = 100.0f;
        pipe.m_DesignMinSlope = 0.005f;
        pipe.m_ServiceChainages = {50.0f};
        pipe.m_ServiceLevels = {c.underside};
        pipe.m_ServiceHeights = {c.height};
        float u = 12.0f, w = 11.0f, s = 0.01f;
        pipe.LowerForServices(u, w, s);
        EXPECT_NEAR(u, c.u, 1e-4f);
        EXPECT_NEAR(w, c.w, 1e-4f);
        EXPECT_NEAR(s, c.s, 1e-6f);
    }
}

TEST_F(PipeDesignTest, TheWholePipePassesUnderACrossingItsTopLineClears)
{
    // Tops 12.0 / 11.0 over 100 m: at chainage 50 the 300 mm pipe (wall 30) is 11.5 on top and 11.14
    // at its outside bottom. A crossing 0.1 high whose top plus the clearance (10.7) lies below that
    // bottom leaves the pipe; one whose top plus the clearance (11.2) reaches into the pipe, though
    // the top line clears it, puts the pipe under it: the top 0.1 below the underside at the minimum
    // slope, 10.9 at chainage 50.
    MakeStandardType();
    struct Case {
        float underside;
        float upstreamInvert, downstreamInvert;
    };
    for (const Case c : {Case{10.5f, 11.67f, 10.67f}, Case{11.0f, 10.82f, 10.32f}}) {
        SCOPED_TRACE(c.underside);
        Node up, down;
        SetLevels(up, 12.6f, 12.5f);
        SetLevels(down, 11.6f, -999.0f);
        CPipe pipe(false);
        Connect(pipe, "P", up, down, 100.0f, 0.05f);
        pipe.m_ServiceChainages = {50.0f};
        pipe.m_ServiceLevels = {c.underside};
        pipe.m_ServiceHeights = {0.1f};
        ASSERT_EQ(pipe.Design(), 1);
        EXPECT_FLOAT_EQ(pipe.m_Diameter, 300.0f);
        EXPECT_NEAR(pipe.m_UpstreamInvert, c.upstreamInvert, kTolerance);
        EXPECT_NEAR(pipe.m_DownstreamInvert, c.downstreamInvert, kTolerance);
        EXPECT_EQ(m_Services.Messages().Count(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The second stage

class SizeReduction : public PipeDesignTest {
protected:
    // A 450 mm pipe from pit U to node D, inverts 10.0 / 9.5 over 50 m, design flow 0.1, with the
    // downstream level accepted at 10.2 (above the outlet soffit: the outlet is drowned). The 375
    // copy sits at 10.075 / 9.575 and sees U's level at 10.2 + its friction loss 0.16267.
    void SetUp() override
    {
        PipeDesignTest::SetUp();
        MakeStandardType();
        MakePit(m_U, "U", 11.0f);
        SetLevels(m_D, 11.0f, 10.5f);
        m_D.m_DesignWaterLevel = 10.2f;
        Connect(m_Pipe, "P", m_U, m_D, 50.0f, 0.1f);
        SetSize(m_Pipe, 2);
        m_Pipe.m_UpstreamInvert = 10.0f;
        m_Pipe.m_DownstreamInvert = 9.5f;
        g_OrderedNodes.AddTail(&m_U);
        g_OrderedNodes.AddTail(&m_D);
    }

    CPit m_U;
    Node m_D;
    CPipe m_Pipe{false};
    static constexpr float kUpstreamLevel = 10.2f + 0.16267f;
};

TEST_F(SizeReduction, OneSizeSmallerIsAcceptedBelowTheFreeboard)
{
    EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 1);
    EXPECT_EQ(m_Pipe.m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(m_Pipe.m_Diameter, 375.0f);
    EXPECT_FLOAT_EQ(m_Pipe.m_WallThickness, 35.0f);
    EXPECT_NEAR(m_Pipe.m_UpstreamInvert, 10.075f, 1e-5f);
    EXPECT_NEAR(m_Pipe.m_DownstreamInvert, 9.575f, 1e-5f);
    EXPECT_EQ(m_Pipe.m_SizeReductions, 1);
    EXPECT_EQ(m_Pipe.m_ReductionFinished, 0);
    EXPECT_NEAR(m_U.m_DesignWaterLevel, kUpstreamLevel, 2e-4f);
}

// A smaller size that cannot carry the design flow at its grade runs under pressure. With 0.5 m³/s
// and a free outlet (accepted level 9.0) the 375 copy at slope 0.01 carries only 0.301 x
// sqrt(0.01 / 0.0296) = 0.175 full, and its critical depth reaches the soffit; full-pipe friction
// over 50 m is (0.5 x 0.013 / (0.11045 x 0.09375^(2/3)))^2 x 50 = 4.067 m above its soffit
// 9.575 + 0.375, so U would stand at 14.02, far above 11.0 - 0.15 - 0.025 (not at the soffit of its
// upstream end, 10.45): the reduction finishes.
TEST_F(SizeReduction, ASmallerSizeRunningUnderPressureKeepsItsFrictionLoss)
{
    m_Pipe.m_RunPeakFlow = m_Pipe.m_LargestPeakFlow = 0.5f;
    m_D.m_DesignWaterLevel = 9.0f;
    EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 0);
    EXPECT_EQ(m_Pipe.m_ReductionFinished, 1);
    EXPECT_EQ(m_Pipe.m_SizeIndex, 2);
    EXPECT_NEAR(m_U.m_WaterLevel, 9.95f + 4.067f, 0.02f);
}

TEST_F(SizeReduction, TheSmallerPipeLeavesNoHigherThanThePipesComingIn)
{
    // A pipe arrives at U at 10.05; less the 30 mm drop the copy's upstream invert may not pass
    // 10.02. Its downstream invert 9.575 already lies below 10.02 - 0.005 x 50.
    Node above;
    CPipe feeder(false);
    Connect(feeder, "F", above, m_U, 30.0f, 0.05f);
    SetSize(feeder, 0);
    feeder.m_UpstreamInvert = 10.3f;
    feeder.m_DownstreamInvert = 10.05f;
    EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 1);
    EXPECT_NEAR(m_Pipe.m_UpstreamInvert, 10.02f, 1e-5f);
    EXPECT_NEAR(m_Pipe.m_DownstreamInvert, 9.575f, 1e-5f);
}

TEST_F(SizeReduction, AReductionThatReachesTheFreeboardFinishes)
{
    struct Case {
        const char* title;
        float surface;
        int excludedBelow;
        int sizeIndex;
    };
    const Case cases[] = {
        // 10.363 + 0.025 lies above 10.5 - 0.15.
        {"freeboard", 10.5f, 0, 2},
        // 10.363 lies below 10.53 - 0.15, but not with the 25 mm margin.
        {"margin", 10.53f, 0, 2},
        {"marked smaller size", 11.0f, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MakePit(m_U, "U", c.surface);
        g_PipeTypeList.GetPipeType(0)->GetSize(1)->m_ExcludedFromDesign = c.excludedBelow;
        m_Pipe.m_ReductionFinished = 0;
        EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 0);
        EXPECT_EQ(m_Pipe.m_ReductionFinished, 1);
        EXPECT_EQ(m_Pipe.m_SizeIndex, c.sizeIndex);
        EXPECT_FLOAT_EQ(m_Pipe.m_UpstreamInvert, 10.0f);
        EXPECT_EQ(m_Pipe.m_SizeReductions, 0);
        // A finished pipe is not tried again.
        MakePit(m_U, "U", 20.0f);
        g_PipeTypeList.GetPipeType(0)->GetSize(1)->m_ExcludedFromDesign = 0;
        EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 0);
        EXPECT_EQ(m_Pipe.m_SizeIndex, 2);
    }
}

TEST_F(SizeReduction, PitsUpstreamAreTestedWithTheirNewLevels)
{
    // Pit V drains to U through a 600 mm pipe drowned by U's new level: V's level is that level plus
    // the feeder's friction loss of 0.00199.
    CPit v;
    CPipe feeder(false);
    Connect(feeder, "F", v, m_U, 30.0f, 0.05f);
    SetSize(feeder, 4);
    feeder.m_UpstreamInvert = 9.9f;
    feeder.m_DownstreamInvert = 9.7f;
    m_U.m_UpstreamNodes.AddTail(&v);
    m_D.m_UpstreamNodes.AddTail(&m_U);
    m_D.m_UpstreamNodes.AddTail(&v);
    g_OrderedNodes.AddHead(&v);
    struct Case {
        float surface;
        int result;
    };
    for (const Case c : {Case{10.5f, 0}, Case{12.0f, 1}}) {
        SCOPED_TRACE(c.surface);
        MakePit(v, "V", c.surface);
        v.m_DesignWaterLevel = 0.0f;
        m_Pipe.m_ReductionFinished = 0;
        EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), c.result);
        EXPECT_NEAR(v.m_WaterLevel, kUpstreamLevel + 0.00199f, 3e-4f);
        EXPECT_EQ(m_Pipe.m_ReductionFinished, 1 - c.result);
        // Accepted levels move up the network with the reduction.
        EXPECT_FLOAT_EQ(v.m_DesignWaterLevel, c.result ? v.m_WaterLevel : 0.0f);
    }
}

TEST_F(SizeReduction, NotForTheFirstSizeOrAFixedPipe)
{
    struct Case {
        int sizeIndex, status;
    };
    for (const Case c : {Case{0, CPipe::kStatusNew}, Case{2, CPipe::kStatusNewFixed}, Case{2, CPipe::kStatusNewInvertFixed}}) {
        SCOPED_TRACE(testing::Message() << c.sizeIndex << " " << c.status);
        SetSize(m_Pipe, c.sizeIndex);
        m_Pipe.m_Status = c.status;
        EXPECT_EQ(m_Pipe.TryReduceSize(g_OrderedNodes), 0);
        EXPECT_EQ(m_Pipe.m_SizeIndex, c.sizeIndex);
        EXPECT_EQ(m_Pipe.m_ReductionFinished, 0);
    }
}

} // namespace
