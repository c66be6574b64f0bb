// The flow laws of the engine's structures, orifices and pumps against hand values. Each link runs
// between two outfalls of fixed level, so the heads stay as given and the relaxed flow of the trials
// settles on the law's value.

#include "UnsteadyEngineFixture.h"

#include "app/Globals.h"
#include "solvers/UnsteadyEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine_test;

namespace {

class UnsteadyEngineStructureTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
};

constexpr float kUpstreamInvert = 10.0f;
constexpr float kDownstreamInvert = 9.0f;

// The settled flow (m³/s) of the link that build adds between an upstream outfall held at level
// upstream (m) and a downstream one held at level downstream (m; at its invert 9.0 m means free).
double SettledFlow(float upstream, float downstream, const std::function<int(EngineNetwork&, int, int)>& build,
                   float downstreamInvert = kDownstreamInvert)
{
    EngineNetwork net;
    const int from = net.AddOutfall("Up", kUpstreamInvert, 2, upstream);
    const int to = net.AddOutfall("Down", downstreamInvert, 2, downstream);
    const int link = build(net, from, to);
    net.Finish(60.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    EXPECT_TRUE(message.empty()) << message;
    for (int k = 0; k < 40 && engine.IsReady(); ++k) EXPECT_NE(engine.AdvanceTimeStep(net.data, message), 0);
    return net.data.m_Links[static_cast<std::size_t>(link)].m_NewFlow * kCubicFoot;
}

struct LawCase {
    float upstream;    // m
    float downstream;  // m
    double expected;   // m³/s
};

void ExpectLaw(const std::vector<LawCase>& cases, const std::function<int(EngineNetwork&, int, int)>& build)
{
    for (const LawCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "upstream " << c.upstream << " m, downstream " << c.downstream << " m");
        EXPECT_NEAR(SettledFlow(c.upstream, c.downstream, build), c.expected, 2e-4 * std::fabs(c.expected) + 1e-6);
    }
}

// A weir structure of the given kind with its crest 0.2 m above the upstream invert.
std::function<int(EngineNetwork&, int, int)> Weir(int kind, float coefficient, float length, float sideSlope,
                                                 int shape)
{
    return [=](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, kind);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_WeirCoefficient = coefficient;
        s.m_SecondWeirCoefficient = coefficient;
        s.m_WeirLength = length;
        s.m_SideSlope = sideSlope;
        s.m_CrestHeight = 0.2f;
        UnsteadyCrossSection& section = net.data.m_Links[static_cast<std::size_t>(link)].m_Section;
        section.m_Shape = shape;
        section.m_ShapeParameters[0] = static_cast<float>(length / kFoot);
        section.m_ShapeParameters[2] = sideSlope;
        return link;
    };
}

// A structure of the given kind rated by a table of flows against heads or levels (kind 14 reads its
// second head table), its crest the given height above the upstream invert.
std::function<int(EngineNetwork&, int, int)> Rated(int kind, float crestHeight, std::vector<float> heads,
                                                  std::vector<float> flows)
{
    return [=](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, kind);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_CrestHeight = crestHeight;
        s.m_TableCount = static_cast<int>(heads.size());
        (kind == 14 ? s.m_SecondTableHeads : s.m_TableHeads) = net.KeepArray(heads);
        s.m_TableFlows = net.KeepArray(flows);
        return link;
    };
}

// A sag inlet of a 3-point capacity table (0, 0.05 and 0.12 m³/s at 0, 0.1 and 0.3 m), blocked 0.2,
// capped at cap m³/s (none below 0).
std::function<int(EngineNetwork&, int, int)> SagInlet(float cap)
{
    return [cap](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, 7);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_SagTableCount = 3;
        s.m_SagDepths = net.KeepArray({0.0f, 0.1f, 0.3f});
        s.m_SagCapacities = net.KeepArray({0.0f, 0.05f, 0.12f});
        s.m_BlockingFactor = 0.2f;
        s.m_CapacityCap = cap;
        return link;
    };
}

TEST_F(UnsteadyEngineStructureTest, TransverseWeirFlowsByHeadToThePowerOneAndAHalfAndDrownsByVillemonte)
{
    // Q = Cw L h^1.5 with Cw = 1.7, L = 2 m, crest at 10.2 m: h = 0.1 m gives 3.4 × 0.0316228 =
    // 0.107517; 0.3 m 3.4 × 0.164317 = 0.558677; 0.5 m 3.4 × 0.353553 = 1.202082. Downstream at
    // 10.35 m: r = 0.15 / 0.3, factor (1 − 0.5^1.5)^0.385 = 0.845389, Q = 0.472299.
    ExpectLaw({{10.3f, 9.0f, 0.107517}, {10.5f, 9.0f, 0.558677}, {10.7f, 9.0f, 1.202082}, {10.5f, 10.35f, 0.472299},
               {10.15f, 9.0f, 0.0}},
              Weir(0, 1.7f, 2.0f, 0.0f, 4));
}

// Water falling back over a weir from a node whose invert lies above the crest: only the water
// standing above that node's invert goes. Crest at 10.2 m, downstream invert 11.0 m, upstream
// outfall dry at 10.0 m; Q = −Cw L y^1.5 with y the depth over the downstream invert: an empty
// downstream node gives nothing (not 3.4 × 0.8^1.5 = 2.433 m³/s of water it never had), 0.3 m of
// water gives −3.4 × 0.164317 = −0.558677.
TEST_F(UnsteadyEngineStructureTest, WeirBelowTheInvertOfTheNodeItDrainsBackFromPassesOnlyThatNodesWater)
{
    for (const LawCase& c : {LawCase{10.0f, 11.0f, 0.0}, LawCase{10.0f, 11.3f, -0.558677}}) {
        SCOPED_TRACE(testing::Message() << "downstream " << c.downstream << " m");
        const double q = SettledFlow(c.upstream, c.downstream, Weir(0, 1.7f, 2.0f, 0.0f, 4), 11.0f);
        EXPECT_NEAR(q, c.expected, 2e-4 * std::fabs(c.expected) + 1e-6);
    }
}

TEST_F(UnsteadyEngineStructureTest, SideFlowWeirFlowsByHeadToTheFivethirdsPower)
{
    // Q = Cw L h^(5/3) = 1.7 × 2 × 0.3^(5/3) = 3.4 × 0.134442 = 0.457103. Drowned at r = 0.5:
    // (1 − 0.5^1.6666666)^0.385 = (1 − 0.314980)^0.385 = 0.864459, Q = 0.395148.
    ExpectLaw({{10.5f, 9.0f, 0.457103}, {10.5f, 10.35f, 0.395148}}, Weir(1, 1.7f, 2.0f, 0.0f, 4));
}

TEST_F(UnsteadyEngineStructureTest, VNotchWeirFlowsByHeadToThePowerTwoAndAHalf)
{
    // Q = z Cw h^2.5 with z = 1, Cw = 1.38: h = 0.1 m 0.00436394, 0.2 m 0.0246861, 0.4 m 0.139646.
    // Drowned by 0.2 m at h = 0.4 m: (1 − 0.5^2.5)^0.385 = 0.927842, Q = 0.129569.
    ExpectLaw({{10.3f, 9.0f, 0.00436394}, {10.4f, 9.0f, 0.0246861}, {10.6f, 9.0f, 0.139646}, {10.6f, 10.4f, 0.129569}},
              Weir(2, 1.38f, 0.0f, 1.0f, 6));
}

TEST_F(UnsteadyEngineStructureTest, TrapezoidalWeirAddsItsSlopingSides)
{
    // Bottom 1 m, side slope 0.5, Cw 1.7, h = 0.2 m: 1.7 × 1 × 0.2^1.5 = 0.152053 plus
    // 0.5 × 1.7 × 0.2^2.5 = 0.0152052, Q = 0.167258.
    ExpectLaw({{10.4f, 9.0f, 0.167258}}, Weir(3, 1.7f, 1.0f, 0.5f, 5));
}

// A circular culvert of 0.9 m, 20 m long, discharge coefficient 0.8, its invert at the upstream node.
int Culvert(EngineNetwork& net, int from, int to)
{
    const int link = net.AddStructure(from, to, 4);
    UnsteadyStructureRecord& s = net.Structure(link);
    s.m_Diameter = 0.9f;
    s.m_BarrelLength = 20.0f;
    s.m_DischargeCoefficient = 0.8f;
    s.m_Barrels = 1;
    return link;
}

TEST_F(UnsteadyEngineStructureTest, CulvertEntranceTakesTheLesserOfInletControlAndBarrelFlow)
{
    // f = (20 / 40)^0.05 = 0.965936.
    // E = 0.5 m < 0.812 D: 1.5 f E^1.9 D^0.6 = 1.5 × 0.965936 × 0.267943 × 0.938740 = 0.364442.
    // E = 1.0 m < 1.202 D: 1.38 f E^1.5 D = 1.38 × 0.965936 × 0.9 = 1.199693.
    // E = 2.0 m: 1.62 E^0.63 D^1.87 = 1.62 × 1.547565 × 0.821178 = 2.058721.
    // The barrels would pass more each time (at E = 1.0: √(19.62 × 2.0) × 0.636173 × 0.8 = 3.188).
    // Downstream at 11.0 m above upstream 10.5 m: no inlet control, the full barrels flow back:
    // −√(19.62 × 0.5) × 0.636173 × 0.8 = −1.594040.
    ExpectLaw({{10.5f, 9.0f, 0.364442}, {11.0f, 9.0f, 1.199693}, {12.0f, 9.0f, 2.058721}, {10.5f, 11.0f, -1.594040}},
              Culvert);
}

TEST_F(UnsteadyEngineStructureTest, HeadTableRatingsInterpolateAndDrown)
{
    const auto levels = Rated(6, 0.0f, {10.0f, 10.5f, 11.0f}, {0.0f, 0.4f, 1.2f});
    // Upstream level 10.25 m: 0.2; 10.75 m: 0.8; drowned at 10.5 m under 11.0 m:
    // 1.2 × (1 − 0.5^1.5)^0.385 = 1.2 × 0.845389 = 1.014467.
    ExpectLaw({{10.25f, 9.0f, 0.2}, {10.75f, 9.0f, 0.8}, {11.0f, 10.5f, 1.014467}}, levels);

    const auto heads = Rated(14, 0.2f, {0.0f, 0.5f, 1.0f}, {0.0f, 0.3f, 0.5f});
    // Crest at 10.2 m: head 0.25 m gives 0.15, 0.8 m gives 0.42; below the crest nothing.
    ExpectLaw({{10.45f, 9.0f, 0.15}, {11.0f, 9.0f, 0.42}, {10.1f, 9.0f, 0.0}}, heads);
}

TEST_F(UnsteadyEngineStructureTest, HydroBrakeTableOfLitresPerSecondByHeadOverItsOutletLevel)
{
    // The outlet level (10.2 m) and the engine's levels are compared in the same unit: upstream
    // 10.7 m is 0.5 m of head, 20 L/s; 10.95 m is 0.75 m, 25 L/s; with the water downstream at
    // 10.5 m the head is 0.45 m, 18 L/s; upstream below the outlet level nothing flows.
    // The outlet level is kept where weirs keep their crest height.
    const auto brake = Rated(16, 10.2f, {0.0f, 0.5f, 1.0f}, {0.0f, 20.0f, 30.0f});
    ExpectLaw({{10.7f, 9.0f, 0.020}, {10.95f, 9.0f, 0.025}, {10.95f, 10.5f, 0.018}, {10.1f, 9.0f, 0.0}}, brake);
}

// Ratings, the hydro-brake and the sag inlet pass, like the weirs, only the water standing above the
// invert of the node the flow comes from, read as if it stood that high above the crest. Each law
// runs back from a downstream node whose invert (10.5 or 11.0 m) lies above its crest to an empty
// upstream node at 10.0 m, and the hydro-brake also forward from an upstream node whose invert lies
// above its outlet level; an empty node gives nothing (where the levels alone would give the flow
// at its invert), and water standing on it gives the law's flow for that depth:
// - kind 6, crest 10.0 m, downstream invert 10.5 m: empty (not −0.4); 0.25 m of water reads the
//   table at 10.25 m: −0.2;
// - kind 14, crest 10.2 m, downstream invert 11.0 m: empty (not −0.42 at 0.8 m); 0.25 m: −0.15;
// - kind 16, outlet 10.2 m, downstream invert 11.0 m: empty (not −26 L/s); 0.25 m: −10 L/s =
//   −0.010; outlet 9.8 m under an upstream node at 10.0 m, downstream free at 9.0 m: empty (not
//   8 L/s at 0.2 m); 0.25 m: 10 L/s (not 18 L/s at 0.45 m);
// - kind 7, grate at 10.0 m, blocking 0.2, downstream invert 10.5 m: empty (not the capacity at
//   0.5 m); 0.2 m: −0.085 × 0.8 = −0.068.
TEST_F(UnsteadyEngineStructureTest, RatingsHydroBrakeAndSagInletPassOnlyTheWaterOfTheNodeTheyDrainFrom)
{
    struct Case {
        const char* law;
        std::function<int(EngineNetwork&, int, int)> build;
        float upstream, downstream, downstreamInvert;
        double expected;
    };
    const auto sag = SagInlet(-1.0f);
    const auto levels = Rated(6, 0.0f, {10.0f, 10.5f, 11.0f}, {0.0f, 0.4f, 1.2f});
    const auto heads = Rated(14, 0.2f, {0.0f, 0.5f, 1.0f}, {0.0f, 0.3f, 0.5f});
    const auto brake = Rated(16, 10.2f, {0.0f, 0.5f, 1.0f}, {0.0f, 20.0f, 30.0f});
    const auto lowBrake = Rated(16, 9.8f, {0.0f, 0.5f, 1.0f}, {0.0f, 20.0f, 30.0f});
    const Case cases[] = {
        {"level table, empty", levels, 10.0f, 10.5f, 10.5f, 0.0},
        {"level table, 0.25 m", levels, 10.0f, 10.75f, 10.5f, -0.2},
        {"head table, empty", heads, 10.0f, 11.0f, 11.0f, 0.0},
        {"head table, 0.25 m", heads, 10.0f, 11.25f, 11.0f, -0.15},
        {"hydro-brake back, empty", brake, 10.0f, 11.0f, 11.0f, 0.0},
        {"hydro-brake back, 0.25 m", brake, 10.0f, 11.25f, 11.0f, -0.010},
        {"hydro-brake under its node, empty", lowBrake, 10.0f, 9.0f, 9.0f, 0.0},
        {"hydro-brake under its node, 0.25 m", lowBrake, 10.25f, 9.0f, 9.0f, 0.010},
        {"sag inlet, empty", sag, 10.0f, 10.5f, 10.5f, 0.0},
        {"sag inlet, 0.2 m", sag, 10.0f, 10.7f, 10.5f, -0.068},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.law);
        const double q = SettledFlow(c.upstream, c.downstream, c.build, c.downstreamInvert);
        EXPECT_NEAR(q, c.expected, 2e-4 * std::fabs(c.expected) + 1e-6);
    }
}

TEST_F(UnsteadyEngineStructureTest, SagInletByCapacityTableWithBlockingAndCap)
{
    const auto sag = SagInlet;
    // Depths over the grate 0.05, 0.2 and 0.4 m: 0.025, 0.085 and (the last interval extended)
    // 0.155, each × (1 − 0.2): 0.02, 0.068, 0.124. A cap of 0.1 holds the last at 0.1.
    ExpectLaw({{10.05f, 9.0f, 0.02}, {10.2f, 9.0f, 0.068}, {10.4f, 9.0f, 0.124}}, sag(-1.0f));
    ExpectLaw({{10.4f, 9.0f, 0.1}}, sag(0.1f));
    // With the pit full above the grate the head is the difference of levels: 10.4 − 10.2 m = 0.2 m.
    ExpectLaw({{10.4f, 10.2f, 0.068}}, sag(-1.0f));
}

TEST_F(UnsteadyEngineStructureTest, BridgeLosesHeadWithTheSquareOfItsFlow)
{
    // R = 0.5 s²/m⁵, design level 11.0 m: Q = √(ΔH / R) × ((U − 10) / (11 − 10))².
    // 10.8 / 10.6: √0.4 × 0.64 = 0.404772; 11.0 / 10.5: 1.0; 10.4 / 10.3: √0.2 × 0.16 = 0.0715542.
    const auto bridge = [](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, 12);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_BridgeResistance = 0.5f;
        s.m_DesignLevel = 11.0f;
        return link;
    };
    ExpectLaw({{10.8f, 10.6f, 0.404772}, {11.0f, 10.5f, 1.0}, {10.4f, 10.3f, 0.0715542}}, bridge);
}

TEST_F(UnsteadyEngineStructureTest, InletOfTwoDimensionsByProceduresVersion)
{
    const auto inlet = [](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, 13);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_CrestHeight = 0.1f;
        s.m_InletDimensionA = 1.0f;
        s.m_InletDimensionB = 0.6f;
        return link;
    };
    // From 2017.13: F = √(0.75 × 9.8 × 0.36 / (4 × 1)) = 0.813327, Q = 0.9 F (U − c)², crest 10.1 m:
    // 0.2 m 0.0292798; 0.4 m 0.117119; drowned by 0.2 of 0.4 m: × (1 − 0.25)^0.385 = 0.895159,
    // 0.104840.
    ExpectLaw({{10.3f, 9.0f, 0.0292798}, {10.5f, 9.0f, 0.117119}, {10.5f, 10.3f, 0.104840}}, inlet);
    // Before 2017.13: F = √(0.75 × 9.8 × 0.36 / 2) = 1.150217 and the head is the difference of the
    // levels: 10.5 − 9.0 m, Q = 0.9 × 1.150217 × 2.25 = 2.329190.
    g_ProceduresVersion = 2016.0;
    ExpectLaw({{10.5f, 9.0f, 2.329190}}, inlet);
}

TEST_F(UnsteadyEngineStructureTest, CircularOrificeDeviceFlowsByOrificeLawAndFadesInBelowItsTop)
{
    // Diameter 0.3 m, invert 0.1 m above the upstream node, Cd 0.6 (K = 1 / Cd²), A = 0.0706858 m².
    // Upstream 11.0 m: Cd A √(2g × 0.9 m) with 2g = 64.4 ft/s² = 19.62912 m/s²:
    // 0.6 × 0.0706858 × 4.203103 = 0.178260. Upstream 10.3 m, below the top at 10.4 m: r = 2 / 3,
    // factor 0.5 + 0.5 sin(π / 6) = 0.75; 0.6 × 0.0706858 × √(19.62912 × 0.2) × 0.75 = 0.0630243.
    const auto orifice = [](EngineNetwork& net, int from, int to) {
        const int link = net.AddStructure(from, to, 17);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_Diameter = 0.3f;
        s.m_Height = 0.3f;
        s.m_CrestHeight = 0.1f;
        UnsteadyLinkRecord& record = net.data.m_Links[static_cast<std::size_t>(link)];
        record.m_Section.m_FullArea = 0.3f * 3.14159f * 0.3f / 4.0f;
        record.m_EntryLoss = 1.0f / (0.6f * 0.6f);
        return link;
    };
    ExpectLaw({{11.0f, 9.0f, 0.178260}, {10.3f, 9.0f, 0.0630243}}, orifice);
}

TEST_F(UnsteadyEngineStructureTest, BasinOutletPipeEntersThroughAnOrifice)
{
    // The entrance of a 0.3 m outlet pipe whose invert lies 0.1 m above the basin's (10.1 m), entry
    // loss 0.5: with the basin at 11.0 m and the pipe free, √(2g × 0.9 m / 0.5) × 0.0706858 m² =
    // 5.944103 × 0.0706858 = 0.420164; at 10.3 m, below the pipe's top at 10.4 m,
    // √(2g × 0.2 / 0.5) × 0.0706858 × (0.5 + 0.5 sin(π / 6)) = 2.802080 × 0.0706858 × 0.75 = 0.148550.
    const auto entrance = [](EngineNetwork& net, int from, int to) {
        const int pipe = net.AddCircularConduit(from, to, 20.0f, 0.3f, 0.013f, 0.1f, 0.0f);
        const int link = net.AddStructure(from, to, 11);
        UnsteadyStructureRecord& s = net.Structure(link);
        s.m_Diameter = 0.3f;
        s.m_LinkIndex = pipe;
        UnsteadyLinkRecord& record = net.data.m_Links[static_cast<std::size_t>(link)];
        record.m_UpstreamOffset = 0.1f;
        record.m_EntryLoss = 0.5f;
        return link;
    };
    ExpectLaw({{11.0f, 9.0f, 0.420164}, {10.3f, 9.0f, 0.148550}}, entrance);
}

TEST_F(UnsteadyEngineStructureTest, RectangularOrificeOfTheCombinedLawInItsFourRanges)
{
    // A side orifice 0.2 m high and 0.5 m wide with its sill at 10.1 m, Cd 0.6, √(2g) = 4.430477:
    // half covered (upstream 10.2 m): weir flow 2/3 Cd W √(2g) 0.1^1.5 = 0.0280206;
    // both sides above the top (10.8 / 10.5 m): Cd A √(2g × 0.3) = 0.06 × 2.426656 = 0.145600;
    // free, upstream 10.5 m: 2/3 Cd W √(2g) (0.4^1.5 − 0.2^1.5) = 0.886095 × 0.163539 = 0.144911;
    // downstream between sill and top (10.5 / 10.2 m): 0.886095 × (0.3^1.5 − 0.2^1.5) +
    // √(2g × 0.3) × 0.1 × 0.1 / 0.2 × 0.6 = 0.0663458 + 0.0727998 = 0.139146.
    const auto orifice = [](EngineNetwork& net, int from, int to) {
        return net.AddOrifice(from, to, 0, 3, 0.6f, 0.2f, 0.5f, 0.1f);
    };
    ExpectLaw({{10.2f, 9.0f, 0.0280206}, {10.8f, 10.5f, 0.145600}, {10.5f, 9.0f, 0.144911}, {10.5f, 10.2f, 0.139146}},
              orifice);
    // The orifice equation (law 1) over the whole opening: Cd A √(2g × 0.4 m) = 0.06 × 2.802080.
    const auto equation = [](EngineNetwork& net, int from, int to) {
        return net.AddOrifice(from, to, 1, 1, 0.6f, 0.2f, 0.5f, 0.1f);
    };
    ExpectLaw({{10.5f, 9.0f, 0.168125}}, equation);
}

TEST_F(UnsteadyEngineStructureTest, PumpCurveByDepthAboveTheUpstreamInvert)
{
    // Levels 10.0, 10.5, 11.0 m pump 0, 0.05, 0.1 m³/s; the first level lies at the upstream invert,
    // so the curve starts at depth 0: 10.25 m pumps 0.025, 10.75 m 0.075, 11.5 m the last 0.1. The
    // wet well is a storage of 10 km², whose level the pump does not noticeably lower. The pump law
    // converts with the engine's flow factor 0.02832 m³/s per cfs, read back here with the exact
    // 0.028316846592: × 0.99988866.
    for (const LawCase& c : std::vector<LawCase>{{10.25f, 9.0f, 0.025}, {10.75f, 9.0f, 0.075}, {11.5f, 9.0f, 0.1}}) {
        EngineNetwork net;
        const int well = net.AddStorage("Well", kUpstreamInvert, 1e7f);
        net.data.m_Nodes[static_cast<std::size_t>(well)].m_InitialDepth = c.upstream - kUpstreamInvert;
        const int out = net.AddOutfall("Out", kDownstreamInvert, 0);
        const int pump = net.AddPump(well, out, {10.0f, 10.5f, 11.0f}, {0.0f, 0.05f, 0.1f});
        net.Finish(60.0);
        std::string message;
        CUnsteadyEngine engine(net.data, message);
        ASSERT_TRUE(engine.IsReady()) << message;
        for (int k = 0; k < 20; ++k) ASSERT_NE(engine.AdvanceTimeStep(net.data, message), 0) << message;
        EXPECT_NEAR(net.data.m_Links[static_cast<std::size_t>(pump)].m_NewFlow * kCubicFoot, c.expected * 0.99988866, 2e-6)
            << c.upstream;
    }
}

TEST_F(UnsteadyEngineStructureTest, PumpThatWouldEmptyAJunctionPumpsItsInflow)
{
    // The curve asks 0.06 m³/s at every depth; the junction receives 0.01 m³/s and is empty. Pumping
    // 0.06 would take it below its invert, so the pump passes the 0.01 it receives.
    EngineNetwork net;
    const int sump = net.AddJunction("Sump", 10.0f);
    const int out = net.AddOutfall("Out", 9.0f, 0);
    const int pump = net.AddPump(sump, out, {10.0f, 11.0f}, {0.06f, 0.06f});
    net.Finish(5.0);
    std::string message;
    CUnsteadyEngine engine(net.data, message);
    ASSERT_TRUE(engine.IsReady()) << message;
    for (int k = 0; k < 40; ++k) {
        net.data.m_Nodes[static_cast<std::size_t>(sump)].m_LateralInflow = static_cast<float>(0.01 / kCubicFoot);
        ASSERT_NE(engine.AdvanceTimeStep(net.data, message), 0) << message;
    }
    EXPECT_NEAR(net.data.m_Links[static_cast<std::size_t>(pump)].m_NewFlow * kCubicFoot, 0.01, 1e-5);
}

TEST_F(UnsteadyEngineStructureTest, CaptureTableOfAnOnGradeInlet)
{
    const float x[] = {0.0f, 0.1f, 0.2f, 0.4f};
    const float y[] = {0.0f, 0.08f, 0.12f, 0.16f};
    // 0.05: the parabola through the first three points, y = x − 2x², gives 0.045.
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.05f, x, y, 4, 0.0f), 0.045, 1e-6);
    // 0.3: nearest point 0.2; the parabola through 0.1, 0.2, 0.4 (slope 0.466667 and curvature
    // −0.666667 from 0.1) gives 0.08 + 0.0933333 − 0.0266667 = 0.146667.
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.3f, x, y, 4, 0.0f), 0.146667, 1e-5);
    // 0.6 lies beyond the last point: at least its capture, 0.16.
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.6f, x, y, 4, 0.0f), 0.16, 1e-6);
    // Half blocked: 0.05 counts as 0.1, whose capture 0.08 is halved.
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.05f, x, y, 4, 0.5f), 0.04, 1e-6);
    // A table that captures everything up to its second point.
    const float xFull[] = {0.0f, 0.05f, 0.2f};
    const float yFull[] = {0.0f, 0.05f, 0.1f};
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.03f, xFull, yFull, 3, 0.0f), 0.03, 1e-6);
    // Two points: a straight line, or its flat value.
    const float xTwo[] = {0.0f, 0.2f};
    const float yTwo[] = {0.0f, 0.1f};
    const float yFlat[] = {0.1f, 0.1f};
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.1f, xTwo, yTwo, 2, 0.0f), 0.05, 1e-6);
    EXPECT_NEAR(CUnsteadyEngine::ComputeCaptureFromTable(0.1f, xTwo, yFlat, 2, 0.0f), 0.1, 1e-6);
}

// An on-grade pit: surface node S and pit node P; its inlet (kind 8) from S to P, and its bypass
// route (kind 9) from S to an outfall.
struct OnGradePit {
    EngineNetwork net;
    int surface = -1, pit = -1, inlet = -1, bypass = -1;
};

void MakeOnGradePit(OnGradePit& p, float blocking, bool withBypass)
{
    p.surface = p.net.AddJunction("S", 10.0f);
    p.pit = p.net.AddJunction("P", 8.0f);
    const int out = p.net.AddOutfall("Out", 7.0f, 0);
    const int below = p.net.AddOutfall("Below", 7.5f, 0);
    p.inlet = p.net.AddStructure(p.surface, p.pit, 8);
    UnsteadyStructureRecord& s = p.net.Structure(p.inlet);
    s.m_TableCount = 4;
    s.m_ApproachFlows = p.net.KeepArray({0.0f, 0.1f, 0.2f, 0.4f});
    s.m_CapturedFlows = p.net.KeepArray({0.0f, 0.08f, 0.12f, 0.16f});
    s.m_SagTableCount = 2;
    s.m_SagDepths = p.net.KeepArray({0.0f, 0.3f});
    s.m_SagCapacities = p.net.KeepArray({0.0f, 0.2f});
    s.m_BlockingFactor = blocking;
    s.m_ThresholdDepth = 0.0f;
    if (withBypass) {
        p.bypass = p.net.AddStructure(p.surface, out, 9);
        p.net.data.m_Links[static_cast<std::size_t>(p.inlet)].m_BypassLink = p.bypass;
    }
    p.net.AddCircularConduit(p.pit, below, 20.0f, 0.6f, 0.013f);
}

TEST_F(UnsteadyEngineStructureTest, OnGradeInletPassesOnWhatItDoesNotCapture)
{
    struct Case {
        const char* name;
        float blocking;
        bool bypass;
        double approach;   // m³/s
        double captured;   // m³/s
        double bypassed;   // m³/s, with a bypass route
        int overflowFlag;
    };
    const Case cases[] = {
        // Blocked: nothing captured, the whole approach runs on along the bypass route.
        {"blocked, with a bypass", 1.0f, true, 0.05, 0.0, 0.05, 0},
        // 0.3 m³/s approach: the capture table takes 0.146667 (above); the rest has nowhere to go.
        {"open, without a bypass", 0.0f, false, 0.3, 0.146667, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnGradePit p;
        MakeOnGradePit(p, c.blocking, c.bypass);
        auto engine = p.net.Start(10.0);
        ASSERT_TRUE(engine->IsReady());
        ASSERT_TRUE(p.net.Advance(*engine, 30, [&](UnsteadyNetworkData&) { p.net.SetInflow(p.surface, c.approach); }));
        const UnsteadyNetworkData& data = p.net.data;
        EXPECT_NEAR(data.m_Links[static_cast<std::size_t>(p.inlet)].m_NewFlow * kCubicFoot, c.captured, 1e-4);
        if (c.bypass) {
            EXPECT_NEAR(data.m_Links[static_cast<std::size_t>(p.bypass)].m_NewFlow * kCubicFoot, c.bypassed, 1e-6);
        }
        EXPECT_EQ(data.m_Nodes[static_cast<std::size_t>(p.surface)].m_BypassOverflow, c.overflowFlag);
    }
}

} // namespace
