// Pipe water levels and entry losses against hand calculations. The pipes run under Manning with
// n = 0.013, so that full capacities, friction losses and true normal depths can be worked out in
// closed form; part-full values follow the pipe's depth and velocity tables, and control depths
// were found by bisecting the Froude number of the part-full circle independently.

#include "analysis/Globals.h"
#include "app/ProjectData.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kArea600 = 3.14159 * 0.36 / 4.0;   // full area of a 600 mm barrel

class PipeWaterLevel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_FrictionFormula = 1;
        g_RunStormCount = 0;
    }
    void TearDown() override { g_OrderedNodes.RemoveAll(); }

    // A 600 mm pipe of its own roughness (n 0.013), 50 m long, falling 0.5 m from 10.5 to 10.0.
    static void MakeCircular(CPipe& pipe, float upstream = 10.5f, float downstream = 10.0f, float length = 50.0f)
    {
        pipe.m_Shape = CPipe::kShapeCircular;
        pipe.m_Diameter = 600.0f;
        pipe.m_Length = length;
        pipe.m_UpstreamInvert = upstream;
        pipe.m_DownstreamInvert = downstream;
        pipe.m_OwnRoughness = 1;
        pipe.m_RoughnessK = 0.6f;
        pipe.m_ManningN = 0.013f;
        pipe.m_AlternativeCoefficient = 60.0f;
    }
    static void MakeBox(CPipe& pipe, float upstream, float downstream, float length)
    {
        MakeCircular(pipe, upstream, downstream, length);
        pipe.m_Shape = CPipe::kShapeRectangular;
        pipe.m_Width = 1.2f;
        pipe.m_Height = 0.6f;
    }
    static void MakePit(CPit& pit, int method, float ku)
    {
        pit.m_PartFullMethod = method;
        pit.m_Ku = ku;
        pit.m_FactorValue = 1.0f;
        pit.m_NominalLoss = 40.0f;
    }
};

// ----- Inlet control

TEST_F(PipeWaterLevel, InletControlAtAHeadwallFollowsTheThreeCircularRegimes)
{
    // Slope 1 % is raised to 2.5 % for the relations.
    struct Case {
        float flow;
        double headwater;   // above the upstream invert
    };
    const Case cases[] = {
        {0.05f, 0.211015},   // low: h3
        {0.3f, 0.557440},    // h2 / D = 0.93
        {0.6f, 0.941454},    // h1 / D = 1.57
        {1.5f, 4.031344},
    };
    CHeadwall headwall;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        CPipe pipe(false);
        MakeCircular(pipe);
        pipe.m_UpstreamNode = &headwall;
        float level = 9.0f;
        pipe.ApplyInletControl(level, c.flow);
        EXPECT_NEAR(level, 10.5 + c.headwater, 1e-4 * (1.0 + c.headwater));
        // A level already above the headwater stays.
        level = 20.0f;
        pipe.ApplyInletControl(level, c.flow);
        EXPECT_EQ(level, 20.0f);
    }
}

TEST_F(PipeWaterLevel, InletControlOfABoxAndOfOtherUpstreamNodes)
{
    CHeadwall headwall;
    CPipe box(false);
    MakeBox(box, 10.5f, 10.0f, 50.0f);
    box.m_UpstreamNode = &headwall;
    float level = 0.0f;
    box.ApplyInletControl(level, 0.2f);   // h / H = 0.05: the weir relation
    EXPECT_NEAR(level, 10.5 + 0.212618, 1e-4);
    level = 0.0f;
    box.ApplyInletControl(level, 2.5f);   // h / H = 3.2: the orifice relation
    EXPECT_NEAR(level, 10.5 + 1.927026, 1e-3);
    level = 0.0f;
    box.ApplyInletControl(level, -1.0f);  // a negative flow is no flow
    EXPECT_NEAR(level, 10.5, 1e-6);

    // Two barrels each take half the flow.
    CPipe twin(false);
    MakeBox(twin, 10.5f, 10.0f, 50.0f);
    twin.m_UpstreamNode = &headwall;
    twin.m_Barrels = 2;
    float twinLevel = 0.0f;
    twin.ApplyInletControl(twinLevel, 0.4f);
    EXPECT_NEAR(twinLevel, 10.5 + 0.212618, 1e-4);

    CPit pit(CPit::Temporary{});
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    level = 0.0f;
    pipe.ApplyInletControl(level, 1.5f);
    EXPECT_EQ(level, 0.0f);
}

TEST_F(PipeWaterLevel, DrownedHeadwallPipeStillGetsTheInletControlHeadwater)
{
    CHeadwall headwall;
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &headwall;
    float level = pipe.ComputeUpstreamHgl(10.7f, 0.6f);   // tailwater above the downstream soffit
    EXPECT_LT(level, 10.5f + 0.9f);
    pipe.ApplyInletControl(level, 0.6f);
    EXPECT_NEAR(level, 10.5 + 0.941454, 1e-3);
}

// ----- Control depth

TEST_F(PipeWaterLevel, ControlDepthOfABoxIsItsLossAdjustedCriticalDepth)
{
    CPipe box(false);
    MakeBox(box, 10.5f, 10.0f, 50.0f);
    float depth = 0.2f;
    box.RaiseToControlDepth(depth, 0.5f, 1.5f);   // (1.5 (0.5 / 1.2)² / 9.8)^(1/3)
    EXPECT_NEAR(depth, 0.298411, 1e-5);
    depth = 0.35f;
    box.RaiseToControlDepth(depth, 0.5f, 1.5f);
    EXPECT_EQ(depth, 0.35f);
}

TEST_F(PipeWaterLevel, ControlDepthOfACircleBisectsTheFroudeNumber)
{
    struct Case {
        float depth;
        float coefficient;
        double expected;
    };
    const Case cases[] = {
        {0.157724f, 1.5f, 0.223336},   // supercritical at the start: raised to Fr = 1 / sqrt(1.5)
        {0.157724f, 0.5f, 0.168955},
        {0.30f, 1.5f, 0.30},           // Froude number already below the target
        {0.157724f, 0.0f, 0.157724},   // no loss, no control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coefficient);
        CPipe pipe(false);
        MakeCircular(pipe);
        float depth = c.depth;
        pipe.RaiseToControlDepth(depth, 0.1f, c.coefficient);
        EXPECT_NEAR(depth, c.expected, 0.0011);
    }
}

// The control depth as the halving search of the entry finds it: from the depth to 5 m, the upper
// bound moving down while the Froude number of the part-full circle at the midpoint is below
// 1 / sqrt(K), until the bounds are 1 mm apart; the last midpoint.
float BisectedControlDepth(const CPipe& pipe, float depth, float flow, float coefficient)
{
    CCircularChannel circle(false);
    circle.m_Diameter = pipe.m_Diameter;
    circle.m_Length = pipe.m_Length;
    circle.m_UpstreamInvert = pipe.m_UpstreamInvert;
    circle.m_DownstreamInvert = pipe.m_DownstreamInvert;
    circle.m_ManningN = 0.013f;
    const float q = flow / static_cast<float>(std::max(pipe.m_Barrels, 1));
    const auto froude = [&](float y) {
        const auto s = circle.ComputeSectionProperties(static_cast<double>(pipe.m_UpstreamInvert) + y, pipe.m_Length, flow);
        if (s.width <= 0.0) return 0.0;
        if (s.area <= 0.0) return 1.0e30;
        return q / (s.area * std::sqrt(9.8f * s.area / s.width));
    };
    const double target = 1.0 / std::sqrt(static_cast<double>(coefficient));
    if (coefficient <= 0.0f || target > froude(depth)) return depth;
    float low = depth, high = 5.0f, middle = depth;
    while (high - low > 0.001f) {
        middle = (low + high) / 2.0f;
        if (target > froude(middle))
            high = middle;
        else
            low = middle;
    }
    return middle;
}

TEST_F(PipeWaterLevel, ControlDepthIsTheHalvingSearchsLastMidpointForEveryCircle)
{
    // Barrels from 100 mm to 3.6 m, level, falling and rising, short and zero length, one and three
    // barrels; flows from a trickle to far beyond capacity, coefficients from 0.05 to 8, and start
    // depths from a film to the crown.
    struct Pipe {
        float diameter;
        float upstream;
        float downstream;
        float length;
        int barrels;
    };
    const Pipe pipes[] = {
        {100.0f, 10.05f, 10.0f, 12.0f, 1},  {225.0f, 31.417f, 30.983f, 47.3f, 1}, {375.0f, 5.0f, 5.0f, 20.0f, 1},
        {600.0f, 10.5f, 10.0f, 50.0f, 1},   {600.0f, 10.5f, 10.0f, 50.0f, 3},    {900.0f, 2.1f, 2.3f, 80.0f, 1},
        {1350.0f, -3.27f, -3.4f, 0.0f, 1},  {2100.0f, 101.9f, 100.0f, 150.0f, 2}, {3600.0f, 12.0f, 11.0f, 400.0f, 1},
    };
    const float flows[] = {0.0004f, 0.003f, 0.02f, 0.1f, 0.37f, 1.0f, 2.9f, 8.0f, 30.0f};
    const float coefficients[] = {0.05f, 0.3f, 0.5f, 1.0f, 1.5f, 2.7f, 8.0f};
    const float fractions[] = {0.0001f, 0.01f, 0.1f, 0.3f, 0.55f, 0.8f, 0.97f, 1.0f};
    int raised = 0;
    for (const Pipe& p : pipes) {
        CPipe pipe(false);
        MakeCircular(pipe, p.upstream, p.downstream, p.length);
        pipe.m_Diameter = p.diameter;
        pipe.m_Barrels = p.barrels;
        for (float flow : flows)
            for (float coefficient : coefficients)
                for (float fraction : fractions) {
                    const float start = fraction * p.diameter / 1000.0f;
                    const float expected = BisectedControlDepth(pipe, start, flow, coefficient);
                    float depth = start;
                    pipe.RaiseToControlDepth(depth, flow, coefficient);
                    ASSERT_EQ(depth, expected) << p.diameter << " mm, " << flow << " m3/s, K " << coefficient
                                               << ", from " << start;
                    if (depth != start) ++raised;
                }
    }
    EXPECT_GT(raised, 500);   // most cases are raised, so the search itself is what is compared
}

// ----- Entry head loss

TEST_F(PipeWaterLevel, EntryLossOfEachUpstreamStructure)
{
    const double v = 0.1 / kArea600;           // 0.35368 m/s
    const double head = v * v * 0.5 / 9.8;     // velocity head
    struct Case {
        const char* what;
        int kind;          // 0 none, 1 plain node, 8 pit, 9 basin, 14 headwall
        int option;        // basin outlet type; pit method
        int full;
        double expected;
    };
    const Case cases[] = {
        {"no node", 0, 0, 1, 0.0},
        {"plain node", 1, 0, 1, 0.0},
        {"basin with a pit outlet", 9, CDetentionBasin::kOutletPitOrSump, 0, 0.5 * head},
        {"basin with a culvert", 9, CDetentionBasin::kOutletCircularCulvert, 0, 0.0},
        {"headwall", 14, 0, 0, 0.7 * head},
        {"pit running full", 8, CPit::kSameKu, 1, 1.5 * head},
        {"pit with a fixed drop", 8, CPit::kNominalLoss, 0, 0.04},
        {"pit part full, Ku", 8, CPit::kSameKu, 0, 0.148863},
        {"pit part full, Ku x factor", 8, CPit::kMultiplyKu, 0, 0.148863},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node plain;
        CPit pit(CPit::Temporary{});
        CDetentionBasin basin;
        CHeadwall headwall;
        CPipe pipe(false);
        MakeCircular(pipe);
        switch (c.kind) {
        case 1: pipe.m_UpstreamNode = &plain; break;
        case 8:
            MakePit(pit, c.option, c.option == CPit::kMultiplyKu ? 0.75f : 1.5f);
            pit.m_FactorValue = c.option == CPit::kMultiplyKu ? 2.0f : 1.0f;
            pipe.m_UpstreamNode = &pit;
            break;
        case 9:
            basin.m_OutletType = c.option;
            basin.m_EntryLoss = 0.5f;
            pipe.m_UpstreamNode = &basin;
            break;
        case 14:
            headwall.m_EntryLossCoefficient = "0.7";
            pipe.m_UpstreamNode = &headwall;
            break;
        default: break;
        }
        int full = c.full;
        EXPECT_NEAR(pipe.ComputeInletHeadLoss(0.1f, full, 0.0f), c.expected, 1e-3 * (1.0 + 10.0 * c.expected));
        EXPECT_EQ(full, c.full);
    }
}

// The full-pipe capacity shares the fall between friction and the entry loss. Under Manning both
// grow with V², so for the 600 mm pipe at 1 % (fall 0.5 m over 50 m, n 0.013, R = 0.15 m):
//   0.5 = V² (L n² / R^1.3334 + K / 19.6) = V² (50 × 0.013² / 0.0796893 + K / 19.6)
//       = V² (0.106037 + K / 19.6)
//   headwall K 0.5:              V = √(0.5 / 0.131547) = 1.94960 m/s, Q = V × 0.282743 = 0.551235 m³/s
//   basin pit/sump outlet K 1.5: V = √(0.5 / 0.182567) = 1.65491 m/s, Q = 0.467913 m³/s
//   no entry loss:               V = 0.15^0.6667 × 0.1 / 0.013 = 2.17148 m/s, Q = 0.613972 m³/s
// Two barrels carry twice the flow of one at the same velocity.
TEST_F(PipeWaterLevel, CapacityWithAnEntryLossSharesTheFallWithFriction)
{
    struct Case {
        const char* what;
        int kind;   // 1 plain node, 9 basin with a pit or sump outlet, 14 headwall
        int barrels;
        double capacity;
    };
    const Case cases[] = {
        {"plain node", 1, 1, 0.613972},
        {"headwall", 14, 1, 0.551235},
        {"headwall, two barrels", 14, 2, 2 * 0.551235},
        {"basin with a pit outlet", 9, 1, 0.467913},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node plain;
        CDetentionBasin basin;
        basin.m_OutletType = CDetentionBasin::kOutletPitOrSump;
        basin.m_EntryLoss = 1.5f;
        CHeadwall headwall;
        headwall.m_EntryLossCoefficient = "0.5";
        CPipe pipe(false);
        MakeCircular(pipe);
        pipe.m_Barrels = c.barrels;
        pipe.m_UpstreamNode = c.kind == 9 ? static_cast<Node*>(&basin) : c.kind == 14 ? &headwall : &plain;
        EXPECT_NEAR(pipe.ComputeCapacityWithLosses(0.01f, 0.0f), c.capacity, c.capacity * 2e-4);
        pipe.m_UpstreamNode = nullptr;
    }
}

TEST_F(PipeWaterLevel, PartFullEntryLossThatFillsTheEntrySetsTheFullFlag)
{
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    int full = 0;
    // Control depth 0.484 m, 1.5 w² / 2g = 0.259 m: above the soffit, so Ku V² / 2g + D - y + extra.
    EXPECT_NEAR(pipe.ComputeInletHeadLoss(0.45f, full, 0.0f), 0.414023, 2e-3);
    EXPECT_EQ(full, 1);
}

// The pipe remembers the part-full entry losses it worked out; asked again it gives the same loss,
// full flag and full capacity, and once anything the loss reads has changed it works the loss out
// anew. Hand values (600 mm at 1 %, n 0.013, Ku 1.5): 0.45 m3/s loses 0.414023 m and fills the
// entry, 0.1 m3/s loses 0.148863 m; the full capacity is 0.613972 m3/s, and with n doubled half that.
TEST_F(PipeWaterLevel, AnEntryLossAskedAgainIsTheOneItsArgumentsGive)
{
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        pipe.m_FullCapacity = 0.0f;
        int full = 0;
        EXPECT_NEAR(pipe.ComputeInletHeadLoss(0.45f, full, 0.0f), 0.414023, 2e-3);
        EXPECT_EQ(full, 1);
        EXPECT_NEAR(pipe.m_FullCapacity, 0.613972, 2e-4);
        full = 0;
        EXPECT_NEAR(pipe.ComputeInletHeadLoss(0.1f, full, 0.0f), 0.148863, 2e-3);
        EXPECT_EQ(full, 0);
    }

    // Each change of what the loss reads gives the loss of a pipe that never computed one before.
    struct Change {
        const char* what;
        void (*apply)(CPipe&, CPit&);
    };
    const Change changes[] = {
        {"Manning n doubled", [](CPipe& p, CPit&) { p.m_ManningN = 0.026f; }},
        {"diameter 450 mm", [](CPipe& p, CPit&) { p.m_Diameter = 450.0f; }},
        {"two barrels", [](CPipe& p, CPit&) { p.m_Barrels = 2; }},
        {"flatter", [](CPipe& p, CPit&) { p.m_DownstreamInvert = 10.3f; }},
        {"longer", [](CPipe& p, CPit&) { p.m_Length = 80.0f; }},
        {"Ku 3", [](CPipe&, CPit& q) { q.m_Ku = 3.0f; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        CPit freshPit(CPit::Temporary{});
        MakePit(freshPit, CPit::kSameKu, 1.5f);
        CPipe fresh(false);
        MakeCircular(fresh);
        fresh.m_UpstreamNode = &freshPit;
        change.apply(fresh, freshPit);
        CPit usedPit(CPit::Temporary{});
        MakePit(usedPit, CPit::kSameKu, 1.5f);
        CPipe used(false);
        MakeCircular(used);
        used.m_UpstreamNode = &usedPit;
        for (float flow : {0.1f, 0.45f}) {
            int full = 0;
            (void)used.ComputeInletHeadLoss(flow, full, 0.0f);
        }
        change.apply(used, usedPit);
        for (float flow : {0.1f, 0.45f}) {
            int full = 0;
            int freshFull = 0;
            const float expected = fresh.ComputeInletHeadLoss(flow, freshFull, 0.0f);
            EXPECT_EQ(used.ComputeInletHeadLoss(flow, full, 0.0f), expected) << flow;
            EXPECT_EQ(full, freshFull) << flow;
            EXPECT_EQ(used.m_FullCapacity, fresh.m_FullCapacity) << flow;
        }
    }
    pipe.m_ManningN = 0.026f;
    EXPECT_NEAR(pipe.ComputeFullCapacity(-99.0f), 0.613972 / 2.0, 1e-4);
}

TEST_F(PipeWaterLevel, FixedDropAppliesWhateverTheFlowButNotToStillWater)
{
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kNominalLoss, 1.5f);
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    for (float flow : {0.05f, 0.45f, 2.0f}) {
        int full = 0;
        EXPECT_FLOAT_EQ(pipe.ComputeInletHeadLoss(flow, full, 0.3f), 0.04f);
    }
    int full = 0;
    EXPECT_EQ(pipe.ComputeInletHeadLoss(0.002f, full, 0.0f), 0.0f);   // V below 0.01 m/s
}

TEST_F(PipeWaterLevel, ThreeBarrelsLoseWhatOneBarrelLosesWithAThirdOfTheFlow)
{
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    CPipe single(false);
    MakeCircular(single);
    single.m_UpstreamNode = &pit;
    CPipe triple(false);
    MakeCircular(triple);
    triple.m_UpstreamNode = &pit;
    triple.m_Barrels = 3;

    int full = 0;
    EXPECT_NEAR(triple.ComputeInletHeadLoss(0.3f, full, 0.0f), 0.148863, 2e-3);
    EXPECT_NEAR(triple.ComputeNormalDepth(0.3f), single.ComputeNormalDepth(0.1f), 1e-5);
    float a = 0.157724f, b = 0.157724f;
    triple.RaiseToControlDepth(a, 0.3f, 1.5f);
    single.RaiseToControlDepth(b, 0.1f, 1.5f);
    EXPECT_FLOAT_EQ(a, b);
    EXPECT_NEAR(triple.ComputeUpstreamHgl(10.0f, 0.45f), single.ComputeUpstreamHgl(10.0f, 0.15f), 1e-4);
}

TEST_F(PipeWaterLevel, EstimatedCoefficientComesFromTheIncomingPipes)
{
    // An outlet running east; incoming pipes from the west (aligned) and from 60 degrees off.
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kQudmMethod, 9.0f);
    CPipe outlet(false);
    MakeCircular(outlet);
    outlet.m_UpstreamNode = &pit;
    outlet.m_StartX = 0.0;
    outlet.m_StartY = 0.0;
    outlet.m_EndX = 50.0;
    outlet.m_EndY = 0.0;
    pit.m_OutgoingLink = &outlet;
    int full = 0;
    // No incoming pipe: 2.0 (compare Ku = 2.0 used directly).
    CPit reference(CPit::Temporary{});
    MakePit(reference, CPit::kSameKu, 2.0f);
    CPipe other(false);
    MakeCircular(other);
    other.m_UpstreamNode = &reference;
    EXPECT_FLOAT_EQ(outlet.ComputeInletHeadLoss(0.1f, full, 0.0f), other.ComputeInletHeadLoss(0.1f, full, 0.0f));

    CPipe inflow(false);
    inflow.m_StartX = -50.0;
    inflow.m_StartY = 0.0;
    inflow.m_EndX = 0.0;
    inflow.m_EndY = 0.0;
    pit.m_IncomingLinks.AddTail(&inflow);
    EXPECT_FLOAT_EQ(pit.EstimateLossCoefficient(), 0.5f);
    EXPECT_NEAR(outlet.ComputeInletHeadLoss(0.1f, full, 0.0f), 0.071016, 2e-3);
    inflow.m_StartX = -25.0;
    inflow.m_StartY = -43.30127;   // 60 degrees off the outlet's line
    EXPECT_FLOAT_EQ(pit.EstimateLossCoefficient(), 1.0f);
    inflow.m_StartY = -10.0;       // about 22 degrees
    EXPECT_FLOAT_EQ(pit.EstimateLossCoefficient(), 0.75f);
    EXPECT_NEAR(outlet.ComputeInletHeadLoss(0.1f, full, 0.0f), 0.096923, 2e-3);
    pit.m_IncomingLinks.RemoveAll();
    pit.m_OutgoingLink = nullptr;
}

// ----- Upstream level for a tailwater level

TEST_F(PipeWaterLevel, TailwaterAtTheDownstreamSoffitCountsAsDrowned)
{
    CPipe pipe(false);
    MakeCircular(pipe);
    // Friction loss of 0.5 m³/s over 50 m: 50 (0.013 V / 0.15^0.6667)² = 0.331560, V = 1.76839 m/s,
    // above the normal-depth level 10.5 + 0.414035.
    const float soffit = pipe.GetDownstreamObvert();
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(soffit, 0.5f), soffit + 0.331560, 1e-4);
    // Just below the soffit the outlet is free: the steep pipe runs at its normal depth.
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(soffit - 0.001f, 0.5f), 10.914035, 1e-4);
    // The normal-depth level wins over a low friction line: 10.5 + 0.237269 against 10.6 + 0.053056.
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(10.6f, 0.2f), 10.737269, 1e-4);
}

TEST_F(PipeWaterLevel, SteepPipeWithLowTailwaterRunsAtNormalDepth)
{
    CPipe pipe(false);
    MakeCircular(pipe);
    // Normal depth of 0.5 m³/s: 0.414 m, below the critical depth of 0.461 m.
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(9.0f, 0.5f), 10.5 + 0.414035, 1e-4);
    // So does a tailwater between the normal level at the outlet and the soffit.
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(10.55f, 0.5f), 10.914035, 1e-4);
}

TEST_F(PipeWaterLevel, MildPipeProfileApproachesTheNormalDepthOfItsSection)
{
    // 400 m at 0.2 %: the profile from the critical level at the outlet rises to the section's own
    // Manning normal depth well before the upstream end (the box's long fall is stepped reach by
    // reach).
    CPipe pipe(false);
    MakeCircular(pipe, 10.8f, 10.0f, 400.0f);
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(9.0f, 0.15f), 10.8 + 0.316251, 0.01);
    CPipe box(false);
    MakeBox(box, 10.8f, 10.0f, 400.0f);
    EXPECT_NEAR(box.ComputeUpstreamHgl(9.0f, 0.5f), 10.8 + 0.336762, 0.01);
    // Three box barrels carrying three times the flow stand at the same level.
    box.m_Barrels = 3;
    EXPECT_NEAR(box.ComputeUpstreamHgl(9.0f, 1.5f), 10.8 + 0.336762, 0.01);
    // A tailwater half a metre deep at the outlet has died away 400 m upstream; 50 m up it has not.
    EXPECT_NEAR(box.ComputeUpstreamHgl(10.5f, 1.5f), 10.8 + 0.336762, 0.01);
    CPipe shortBox(false);
    MakeBox(shortBox, 10.1f, 10.0f, 50.0f);
    EXPECT_GT(shortBox.ComputeUpstreamHgl(10.5f, 0.5f), 10.1f + 0.336762f + 0.05f);
}

TEST_F(PipeWaterLevel, ProfileAboveTheSoffitIsLimitedExceptBelowABasin)
{
    // 0.5 m³/s in a 600 mm pipe at 0.1 % exceeds its capacity: the profile fills the pipe.
    CPit pit(CPit::Temporary{});
    CPipe pipe(false);
    MakeCircular(pipe, 10.1f, 10.0f, 100.0f);
    pipe.m_UpstreamNode = &pit;
    EXPECT_NEAR(pipe.ComputeUpstreamHgl(9.0f, 0.5f), 10.6 + 0.663197, 1e-3);

    CDetentionBasin basin;
    pipe.m_UpstreamNode = &basin;
    const float level = pipe.ComputeUpstreamHgl(9.0f, 0.5f);
    EXPECT_GT(level, pipe.GetUpstreamObvert());
    EXPECT_GT(std::fabs(level - (10.6f + 0.663197f)), 0.01f);
}

// ----- Basic-model steps

TEST_F(PipeWaterLevel, UpstreamLevelOfAStepStoresTheRunLevels)
{
    Node upstream, downstream;
    std::vector<float> flows = {0.0f, 0.3f, 0.3f};
    std::vector<float> downstreamLevels = {0.0f, 10.9f, 10.1f};
    std::vector<float> depths(3, -1.0f);
    downstream.m_LevelSeries = downstreamLevels.data();
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &upstream;
    pipe.m_DownstreamNode = &downstream;
    pipe.m_CurrentSeries = flows.data();
    pipe.m_CurrentSecondSeries = depths.data();
    pipe.m_RunUpstreamLevels.assign(3, 0.0f);
    pipe.m_RunDownstreamLevels.assign(3, 0.0f);

    // Step 1, drowned: tailwater + friction loss.
    EXPECT_NEAR(pipe.ComputeUpstreamLevel(1, 1.0f), 11.019375, 1e-4);
    EXPECT_NEAR(depths[1], 0.519375, 1e-4);
    EXPECT_FLOAT_EQ(pipe.m_RunDownstreamLevels[1], 10.9f);
    // Step 2, free outlet on a steep pipe: normal depth 0.2959 m at both ends.
    EXPECT_NEAR(pipe.ComputeUpstreamLevel(2, 1.0f), 10.795904, 1e-4);
    EXPECT_NEAR(pipe.m_RunDownstreamLevels[2], 10.295904, 1e-4);
    EXPECT_NEAR(pipe.m_RunUpstreamLevels[2], 10.795904, 1e-4);

    // A non-return valve adds the full-bore velocity head but not to the stored depth.
    pipe.m_NonReturnValve = 1;
    EXPECT_NEAR(pipe.ComputeUpstreamLevel(1, 1.0f), 11.019375 + 0.057439, 1e-4);
    EXPECT_NEAR(depths[1], 0.519375, 1e-4);
    EXPECT_NEAR(pipe.m_RunUpstreamLevels[1], 11.076814, 1e-4);
    pipe.m_CurrentSeries = nullptr;
    pipe.m_CurrentSecondSeries = nullptr;
    downstream.m_LevelSeries = nullptr;
}

TEST_F(PipeWaterLevel, FlowFromLevelsSharesTheHeadWithTheEntryLoss)
{
    Node plain, downstream;
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    std::vector<float> upstreamLevels = {11.6f, 10.55f, 10.0f};
    std::vector<float> downstreamLevels = {10.9f, 10.0f, 10.1f};
    plain.m_LevelSeries = upstreamLevels.data();
    pit.m_LevelSeries = upstreamLevels.data();
    downstream.m_LevelSeries = downstreamLevels.data();
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &plain;
    pipe.m_DownstreamNode = &downstream;

    // Head 11.6 - max(10.9, 10.6) = 0.7 m, all friction.
    EXPECT_NEAR(pipe.ComputeFlowFromLevels(0, 1.0f, 0), 0.726462, 1e-3);
    EXPECT_EQ(pipe.ComputeFlowFromLevels(1, 1.0f, 0), 9999.0f);   // below the upstream soffit
    EXPECT_EQ(pipe.ComputeFlowFromLevels(2, 1.0f, 0), 0.0f);      // flow would run uphill
    // From a pit: 0.7 = V² (L n² / R^1.3334 + Ku / 2g).
    pipe.m_UpstreamNode = &pit;
    EXPECT_NEAR(pipe.ComputeFlowFromLevels(0, 1.0f, 0), 0.553642, 1e-3);
    plain.m_LevelSeries = pit.m_LevelSeries = downstream.m_LevelSeries = nullptr;
}

TEST_F(PipeWaterLevel, DischargeForLevels)
{
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    pit.m_NominalLoss = 50.0f;
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    struct Case {
        const char* what;
        float upstream;
        float downstream;
        double expected;
    };
    const Case cases[] = {
        {"equal levels", 10.8f, 10.7996f, 0.0},
        {"below the upstream invert", 10.45f, 9.0f, 0.0},
        // Part full: depth 0.3 - 0.05 = 0.25 m, y / D = 0.4167, Q / Qfull = 0.3611, Qfull 0.61397.
        {"part full", 10.8f, 9.0f, 0.221712},
        // The tailwater stands higher above its invert than the water at the entry.
        {"backed up", 10.8f, 10.45f, 0.133027},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(pipe.ComputeDischargeForLevels(c.upstream, c.downstream), c.expected, 5e-4);
    }
    // Above the soffit plus the drop: the capacity at the slope (11.4 - 10.6) / 50, here from a plain
    // node without entry loss.
    Node plain;
    pipe.m_UpstreamNode = &plain;
    EXPECT_NEAR(pipe.ComputeDischargeForLevels(11.4f, 10.0f), 0.776620, 1e-3);
}

TEST_F(PipeWaterLevel, SurchargedUpstreamEnd)
{
    std::vector<float> levels = {11.15f, 11.12f, 11.0f};
    std::vector<float> outletLevels = {11.2f, 10.9f, 10.0f};
    std::vector<float> flows = {0.1f, 0.1f, 0.1f};
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_CurrentSeries = flows.data();
    pipe.m_RunUpstreamLevels = {10.7f, 10.7f, 10.7f};

    Node plain;
    plain.m_LevelSeries = levels.data();
    pipe.m_UpstreamNode = &plain;
    EXPECT_TRUE(pipe.IsUpstreamEndSurcharged(0));
    EXPECT_TRUE(pipe.IsUpstreamEndSurcharged(1));
    EXPECT_FALSE(pipe.IsUpstreamEndSurcharged(2));

    // A pit with a fixed drop of 40 mm: the level must clear the soffit by the drop.
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kNominalLoss, 1.5f);
    pit.m_LevelSeries = levels.data();
    pipe.m_UpstreamNode = &pit;
    EXPECT_TRUE(pipe.IsUpstreamEndSurcharged(0));
    EXPECT_FALSE(pipe.IsUpstreamEndSurcharged(1));

    // A basin: its outlet water level against the soffit.
    CDetentionBasin basin;
    basin.m_SeriesC = outletLevels.data();
    basin.m_LevelSeries = levels.data();
    pipe.m_UpstreamNode = &basin;
    EXPECT_TRUE(pipe.IsUpstreamEndSurcharged(0));
    EXPECT_FALSE(pipe.IsUpstreamEndSurcharged(1));

    plain.m_LevelSeries = pit.m_LevelSeries = basin.m_LevelSeries = nullptr;
    basin.m_SeriesC = nullptr;
    pipe.m_CurrentSeries = nullptr;
}

TEST_F(PipeWaterLevel, PitEntryThatFillsCountsAsSurcharged)
{
    // Ku 1.5, 0.45 m³/s at the normal depth: the entry fills although the pit's level is low.
    std::vector<float> levels = {10.6f};
    std::vector<float> flows = {0.45f};
    CPit pit(CPit::Temporary{});
    MakePit(pit, CPit::kSameKu, 1.5f);
    pit.m_LevelSeries = levels.data();
    CPipe pipe(false);
    MakeCircular(pipe);
    pipe.m_UpstreamNode = &pit;
    pipe.m_CurrentSeries = flows.data();
    pipe.m_RunUpstreamLevels = {10.5f};
    EXPECT_TRUE(pipe.IsUpstreamEndSurcharged(0));
    pit.m_LevelSeries = nullptr;
    pipe.m_CurrentSeries = nullptr;
}

// ----- Pit outlet water levels along the ordered nodes

class PitOutletWaterLevels : public PipeWaterLevel {
protected:
    void SetUp() override
    {
        PipeWaterLevel::SetUp();
        // top (pit, Ku 1.5) -> upper pipe -> middle (pit, Ku 2.0) -> lower pipe -> outlet (plain node)
        MakePit(m_Top, CPit::kSameKu, 1.5f);
        MakePit(m_Middle, CPit::kSameKu, 2.0f);
        MakeCircular(m_Upper, 11.5f, 11.0f);
        MakeCircular(m_Lower, 11.0f, 10.5f);
        Connect(m_Top, m_Upper, m_Middle, 0.3f);
        Connect(m_Middle, m_Lower, m_Outlet, 0.5f);
        m_Top.m_WaterLevel = m_Middle.m_WaterLevel = m_Outlet.m_WaterLevel = -1.0f;
        g_OrderedNodes.AddTail(&m_Top);
        g_OrderedNodes.AddTail(&m_Middle);
        g_OrderedNodes.AddTail(&m_Outlet);
    }
    void TearDown() override
    {
        m_Top.m_OutgoingLink = m_Middle.m_OutgoingLink = nullptr;
        PipeWaterLevel::TearDown();
    }
    static void Connect(Node& from, CPipe& pipe, Node& to, float peakFlow)
    {
        from.m_OutgoingLink = &pipe;
        pipe.m_UpstreamNode = &from;
        pipe.m_DownstreamNode = &to;
        pipe.m_LargestPeakFlow = peakFlow;
    }
    CPit m_Top{CPit::Temporary{}};
    CPit m_Middle{CPit::Temporary{}};
    Node m_Outlet;
    CPipe m_Upper{false};
    CPipe m_Lower{false};
};

TEST_F(PitOutletWaterLevels, WholeChainFromTheOutlet)
{
    SetPitOutletWaterLevels();
    // Outlet: critical level of 0.5 m³/s above 10.5.
    EXPECT_NEAR(m_Outlet.m_WaterLevel, 10.961087, 1e-3);
    // Middle: steep lower pipe at normal depth 0.414 m, plus 2.0 V² / 2g with V = 1.76839.
    EXPECT_NEAR(m_Middle.m_WaterLevel, 11.733137, 1e-3);
    // Top: the upper pipe is drowned (11.733 > 11.6): + friction 0.119375, + 1.5 V² / 2g.
    EXPECT_NEAR(m_Top.m_WaterLevel, 11.938670, 1e-3);
}

TEST_F(PitOutletWaterLevels, StartingPartWayLeavesTheNodesBelowAlone)
{
    m_Middle.m_WaterLevel = 11.2f;   // below the upper pipe's downstream soffit
    POSITION position = g_OrderedNodes.FindIndex(0);
    SetPitOutletWaterLevels(position);
    EXPECT_EQ(m_Outlet.m_WaterLevel, -1.0f);
    EXPECT_EQ(m_Middle.m_WaterLevel, 11.2f);   // has an outgoing pipe: not reset to a critical level
    // Upper pipe free: normal depth 0.2959 m (above the tailwater), + 1.5 V² / 2g.
    EXPECT_NEAR(m_Top.m_WaterLevel, 11.5 + 0.295904 + 0.086158, 1e-3);
}

} // namespace
