// The pressure solver against closed forms of small networks, its error codes and the loading rules of
// its records.

#include "PressureNetworkFixture.h"

#include "app/ProjectGlobals.h"
#include "solvers/GradientSolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace pressure_test;

namespace {

// Root of a function that changes sign once between lo and hi.
double Bisect(const std::function<double(double)>& f, double lo, double hi)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((f(lo) < 0.0) == (f(mid) < 0.0))
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

void ExpectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

// ---------------------------------------------------------------------------------------------------
// One pipe between two fixed heads, each friction formula.

struct OnePipeCase {
    const char* m_Name;
    std::uint8_t m_Formula;
    float m_Roughness;
    // Head loss in m of a 300 mm pipe of the given length and entry loss K carrying q L/s.
    std::function<double(double q, double length, double minorLoss)> m_Loss;
};

// The flow in L/s at which a pipe loses dh metres.
double FlowForLoss(const OnePipeCase& c, double dh, double length, double minorLoss)
{
    return Bisect([&](double q) { return c.m_Loss(q, length, minorLoss) - dh; }, 0.0, 3000.0);
}

const OnePipeCase kOnePipeCases[] = {
    {"Darcy-Weisbach, k 0.3 mm", kDarcyWeisbach, 0.3f,
     // (f L/D + K) V^2/2g, f by Colebrook-White with the solver's viscosity; Re is near 7e5 here, where
     // the solver's explicit friction factor is within 0.01 % of it.
     [](double q, double length, double minorLoss) {
         const double v = q / 1000.0 / Area(300.0);
         const double f = ColebrookWhite(0.3, 300.0, v * 0.3 / kViscositySi);
         return (f * length / 0.3 + minorLoss) * v * v / (2.0 * kG);
     }},
    {"Chezy-Manning, n 0.013", kChezyManning, 0.013f,
     // c Q^2 with Manning's V = 1.49/n R^(2/3) S^(1/2) in ft and K V^2/2g.
     [](double q, double length, double minorLoss) {
         return ManningResistance(length, 300.0, 0.013, minorLoss) * q * q;
     }},
    {"Hazen-Williams, C 120", kHazenWilliams, 120.0f,
     // In ft and cfs: 4.72 L Q^1.85 / (C^1.85 D^4.87) + K Q^2 / (2 g A^2), g = 32.2.
     [](double q, double length, double minorLoss) {
         const double d = 300.0 / 304.8, area = kPi * d * d / 4.0, cfs = q / 28.32;
         const double loss = 4.72 * (length / kFoot) * std::pow(cfs, 1.85) / (std::pow(120.0, 1.85) * std::pow(d, 4.87)) +
                             minorLoss * cfs * cfs / (2.0 * 32.2 * area * area);
         return loss * kFoot;
     }},
};

TEST_F(PressureNetworkTest, OnePipeBetweenTwoFixedHeadsCarriesTheClosedFormFlow)
{
    for (const OnePipeCase& c : kOnePipeCases) {
        SCOPED_TRACE(c.m_Name);
        EmptyPressureRecords();
        FixedHead(50001, 10.0f);
        FixedHead(150001, 8.0f);
        Pipe(1, 50001, 150001, 100.0f, 300.0f, c.m_Roughness, 0.5f);
        const Solution s = SolveLists(c.m_Formula);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_TRUE(s.m_Stats.m_Converged);
        ExpectRelative(s.m_Flows[1], FlowForLoss(c, 2.0, 100.0, 0.5), 0.001, "flow");
    }
}

// The same link slot holds a pipe that differs from the one before in one thing at a time: its
// length, diameter, roughness, entry loss or friction formula. Each solution's flow is the closed
// form of its own pipe between heads 2 m apart (Manning: 2 = c Q^2; Hazen-Williams by its formula),
// whatever the solution before it worked out.
TEST_F(PressureNetworkTest, APipeInTheSameSlotAsTheOneBeforeTakesItsOwnResistance)
{
    struct Case {
        const char* m_Name;
        std::uint8_t m_Formula;
        float m_Length;
        float m_Diameter;
        float m_Roughness;
        float m_MinorLoss;
    };
    const Case cases[] = {
        {"first pipe", kChezyManning, 100.0f, 300.0f, 0.013f, 0.5f},
        {"longer", kChezyManning, 160.0f, 300.0f, 0.013f, 0.5f},
        {"wider", kChezyManning, 160.0f, 375.0f, 0.013f, 0.5f},
        {"rougher", kChezyManning, 160.0f, 375.0f, 0.016f, 0.5f},
        {"more entry loss", kChezyManning, 160.0f, 375.0f, 0.016f, 1.5f},
        {"first pipe again", kChezyManning, 100.0f, 300.0f, 0.013f, 0.5f},
        {"Hazen-Williams", kHazenWilliams, 100.0f, 300.0f, 120.0f, 0.5f},
        {"Manning again", kChezyManning, 100.0f, 300.0f, 0.013f, 0.5f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.m_Name);
        EmptyPressureRecords();
        FixedHead(50001, 10.0f);
        FixedHead(150001, 8.0f);
        Pipe(1, 50001, 150001, t.m_Length, t.m_Diameter, t.m_Roughness, t.m_MinorLoss);
        const Solution s = SolveLists(t.m_Formula);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_TRUE(s.m_Stats.m_Converged);
        double expected = 0.0;
        if (t.m_Formula == kChezyManning) {
            expected = std::sqrt(2.0 / ManningResistance(t.m_Length, t.m_Diameter, t.m_Roughness, t.m_MinorLoss));
        } else {
            expected = FlowForLoss(kOnePipeCases[2], 2.0, t.m_Length, t.m_MinorLoss);
        }
        ExpectRelative(s.m_Flows[1], expected, 0.001, "flow");
    }
}

// The same pipe split by a junction 60 m along: the flow as for 100 m and the junction's head 10 m
// less the first part's loss (same Q, D and friction in both parts, K 0.5 at the entry).
TEST_F(PressureNetworkTest, PipeSplitByAJunctionGivesTheClosedFormHead)
{
    for (const OnePipeCase& c : kOnePipeCases) {
        SCOPED_TRACE(c.m_Name);
        EmptyPressureRecords();
        Junction(1);
        FixedHead(50001, 10.0f);
        FixedHead(150001, 8.0f);
        Pipe(1, 50001, 1, 60.0f, 300.0f, c.m_Roughness, 0.5f);
        Pipe(2, 1, 150001, 40.0f, 300.0f, c.m_Roughness, 0.0f);
        const Solution s = SolveLists(c.m_Formula);
        ASSERT_EQ(s.m_Code, 0);
        const double q = FlowForLoss(c, 2.0, 100.0, 0.5);
        ExpectRelative(s.m_Flows[1], q, 0.001, "first part");
        ExpectRelative(s.m_Flows[2], q, 0.001, "second part");
        ExpectRelative(10.0 - s.m_Heads[1], c.m_Loss(q, 60.0, 0.5), 0.002, "loss to the junction");
    }
}

// Two parallel pipes of different sizes between two junctions, fed and drained by a 450 mm pipe each
// (Manning, n 0.013): with dh = c Q^2 per pipe, the pair acts as c = 1 / (1/sqrt(ca) + 1/sqrt(cb))^2,
// Q = sqrt(3 m / (c1 + c + c4)) and each branch carries Q x (1/sqrt(ci)) / (1/sqrt(ca) + 1/sqrt(cb)).
TEST_F(PressureNetworkTest, TwoParallelPipesShareTheFlowByTheirResistance)
{
    Junction(1);
    Junction(2);
    FixedHead(50001, 10.0f);
    FixedHead(150002, 7.0f);
    Pipe(1, 50001, 1, 50.0f, 450.0f, 0.013f);
    Pipe(2, 1, 2, 80.0f, 300.0f, 0.013f);
    Pipe(3, 1, 2, 80.0f, 375.0f, 0.013f);
    Pipe(4, 2, 150002, 50.0f, 450.0f, 0.013f);
    const Solution s = SolveLists(kChezyManning);
    ASSERT_EQ(s.m_Code, 0);

    const double c1 = ManningResistance(50.0, 450.0, 0.013, 0.0);
    const double ca = ManningResistance(80.0, 300.0, 0.013, 0.0);
    const double cb = ManningResistance(80.0, 375.0, 0.013, 0.0);
    const double sa = 1.0 / std::sqrt(ca), sb = 1.0 / std::sqrt(cb);
    const double pair = 1.0 / ((sa + sb) * (sa + sb));
    const double q = std::sqrt(3.0 / (2.0 * c1 + pair));
    ExpectRelative(s.m_Flows[1], q, 0.001, "feed");
    ExpectRelative(s.m_Flows[2], q * sa / (sa + sb), 0.001, "300 mm branch");
    ExpectRelative(s.m_Flows[3], q * sb / (sa + sb), 0.001, "375 mm branch");
    ExpectRelative(s.m_Flows[4], q, 0.001, "drain");
    EXPECT_NEAR(s.m_Heads[1], 10.0 - c1 * q * q, 0.002);
    EXPECT_NEAR(s.m_Heads[2], 7.0 + c1 * q * q, 0.002);
}

// Inflows of 10 L/s at each of three junctions in a chain reach the outlet as 30 L/s; each head stands
// above the next by c Q^2 of the pipe between (Manning, 50 m of 375 mm, n 0.013).
TEST_F(PressureNetworkTest, InflowsAddUpAlongAChain)
{
    for (int id = 1; id <= 3; ++id) {
        Junction(id);
        Demand(id, -10.0f);
    }
    FixedHead(150003, 2.0f);
    Pipe(1, 1, 2, 50.0f, 375.0f, 0.013f);
    Pipe(2, 2, 3, 50.0f, 375.0f, 0.013f);
    Pipe(3, 3, 150003, 50.0f, 375.0f, 0.013f);
    const Solution s = SolveLists(kChezyManning);
    ASSERT_EQ(s.m_Code, 0);
    EXPECT_NEAR(s.m_Flows[1], 10.0, 0.01);
    EXPECT_NEAR(s.m_Flows[2], 20.0, 0.01);
    EXPECT_NEAR(s.m_Flows[3], 30.0, 0.01);
    const double c = ManningResistance(50.0, 375.0, 0.013, 0.0);
    const double h3 = 2.0 + c * 900.0, h2 = h3 + c * 400.0, h1 = h2 + c * 100.0;
    EXPECT_NEAR(s.m_Heads[3], h3, 0.001);
    EXPECT_NEAR(s.m_Heads[2], h2, 0.001);
    EXPECT_NEAR(s.m_Heads[1], h1, 0.001);
}

// A junction between three fixed heads (10, 5 and a third), equal pipes of 100 m, 300 mm, n 0.013; the
// third pipe runs from the junction to the third head, with or without a check valve.
struct CheckValveCase {
    const char* m_Name;
    float m_ThirdHead;
    bool m_CheckValve;
    double m_Junction; // closed-form head of the junction
    bool m_Closed;     // the third pipe carries no flow
};

// Heads by continuity with Q = sqrt(|dh| / c) in each pipe (c cancels):
// 12 m with a check valve: the valve closes and the junction sits midway, 7.5 m;
// 12 m without: sqrt(10 - h) + sqrt(12 - h) = sqrt(h - 5), h = 9.0866 m (bisection);
// 3 m with a check valve, flowing forward: sqrt(10 - h) = sqrt(h - 5) + sqrt(h - 3), h = 6.1803 m.
const CheckValveCase kCheckValveCases[] = {
    {"check valve facing a higher head closes", 12.0f, true, 7.5, true},
    {"plain pipe carries the reverse flow", 12.0f, false,
     Bisect([](double h) { return std::sqrt(10 - h) + std::sqrt(12 - h) - std::sqrt(h - 5); }, 5.0, 10.0), false},
    {"check valve with forward flow stays open", 3.0f, true,
     Bisect([](double h) { return std::sqrt(10 - h) - std::sqrt(h - 5) - std::sqrt(h - 3); }, 5.0, 10.0), false},
};

TEST_F(PressureNetworkTest, CheckValvePipesPassFlowOneWayOnly)
{
    const double c = ManningResistance(100.0, 300.0, 0.013, 0.0);
    for (const CheckValveCase& t : kCheckValveCases) {
        SCOPED_TRACE(t.m_Name);
        EmptyPressureRecords();
        Junction(1);
        FixedHead(50001, 10.0f);
        FixedHead(150001, 5.0f);
        FixedHead(60001, t.m_ThirdHead);
        Pipe(1, 50001, 1, 100.0f, 300.0f, 0.013f);
        Pipe(2, 1, 150001, 100.0f, 300.0f, 0.013f);
        Pipe(3, 1, 60001, 100.0f, 300.0f, 0.013f, 0.0f, t.m_CheckValve);
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_TRUE(s.m_Stats.m_Converged);
        EXPECT_NEAR(s.m_Heads[1], t.m_Junction, 0.002);
        const double h = t.m_Junction;
        ExpectRelative(s.m_Flows[1], std::sqrt((10.0 - h) / c), 0.001, "from 10 m");
        ExpectRelative(s.m_Flows[2], std::sqrt((h - 5.0) / c), 0.001, "to 5 m");
        if (t.m_Closed) {
            EXPECT_NEAR(s.m_Flows[3], 0.0, 0.001);
        } else {
            const double third = t.m_ThirdHead;
            const double expected = h > third ? std::sqrt((h - third) / c) : -std::sqrt((third - h) / c);
            ExpectRelative(s.m_Flows[3], expected, 0.001, "third pipe");
        }
    }
}

// A control valve between two junctions on a line from 10 m to 0 m (two pipes of 100 m, 300 mm,
// n 0.013; valve 300 mm, K 2).
TEST_F(PressureNetworkTest, ControlValveOpenActiveAndClosed)
{
    auto build = [](float setting, float downstreamHead) {
        EmptyPressureRecords();
        Junction(1);
        Junction(2);
        FixedHead(50001, 10.0f);
        FixedHead(150002, downstreamHead);
        Pipe(1, 50001, 1, 100.0f, 300.0f, 0.013f);
        Valve(120001, 1, 2, 300.0f, setting, 2.0f);
        Pipe(2, 2, 150002, 100.0f, 300.0f, 0.013f);
    };
    const double c = ManningResistance(100.0, 300.0, 0.013, 0.0);
    const double cv = ManningResistance(0.0, 300.0, 0.0, 2.0); // K V^2/2g only

    {
        SCOPED_TRACE("setting 2 m, upstream head well above it: open, a minor loss only");
        build(2.0f, 0.0f);
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        // 10 m = (2c + cv) Q^2.
        const double q = std::sqrt(10.0 / (2.0 * c + cv));
        ExpectRelative(s.m_Flows[1], q, 0.001, "flow");
        EXPECT_NEAR(s.m_Heads[1], 10.0 - c * q * q, 0.002);
        EXPECT_NEAR(s.m_Heads[2], c * q * q, 0.002);
    }
    {
        SCOPED_TRACE("setting 8 m: active, the upstream head held at 8 m");
        build(8.0f, 0.0f);
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        // The first pipe loses 10 - 8 m: Q = sqrt(2 / c); the second carries it on to 0 m.
        const double q = std::sqrt(2.0 / c);
        EXPECT_NEAR(s.m_Heads[1], 8.0, 0.002);
        ExpectRelative(s.m_Flows[1], q, 0.001, "flow");
        ExpectRelative(s.m_Flows[2], q, 0.001, "flow on");
        EXPECT_NEAR(s.m_Heads[2], c * q * q, 0.002);
    }
    {
        SCOPED_TRACE("downstream head 12 m above the upstream 10 m: closed");
        build(2.0f, 12.0f);
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_NEAR(s.m_Flows[1], 0.0, 0.001);
        EXPECT_NEAR(s.m_Flows[2], 0.0, 0.001);
        EXPECT_NEAR(s.m_Heads[1], 10.0, 0.001);
        EXPECT_NEAR(s.m_Heads[2], 12.0, 0.001);
    }
}

// Two pits as the basic model lays them out: pit 1's outlet pipe ends at the auxiliary junction 200 001
// (elevation -999 m), whose end valve (10 x D, setting 1.5 m, so it sustains 1.5 - 999 m and stays
// open) passes into pit 2, with the back-flow bypass 350 001 beside it; pit 2 drains to its outlet head
// 150 002 at 2 m; both pits have one-way surface connections to heads at 30 m. 25 L/s enter pit 1.
// Closed form (Manning, n 0.013): every head lies c Q^2 above the next, the end valve adds
// 0.05 V^2/2g at 3,750 mm (below 0.01 mm here) and the surface connections and the bypass carry nothing.
TEST_F(PressureNetworkTest, PitsJoinedThroughAnEndValveAsTheBasicModelLaysThemOut)
{
    Junction(1);
    Junction(2);
    Junction(200001, kPressureAuxiliaryElevation);
    FixedHead(50001, 30.0f);
    FixedHead(50002, 30.0f);
    FixedHead(150002, 2.0f);
    Demand(1, -25.0f);
    Pipe(1, 1, 200001, 40.0f, 375.0f, 0.013f, 0.5f);
    Valve(200001, 200001, 2, 3750.0f, 1.5f, 0.05f);
    Pipe(350001, 2, 200001, 0.1f, 375.0f, 0.012f, 0.1f, true, g_PressurePipes3);
    Pipe(2, 2, 150002, 60.0f, 375.0f, 0.013f, 0.5f);
    Pipe(50001, 1, 50001, 0.1f, 562.5f, 0.012f, 0.1f, true, g_PressurePipes3);
    Pipe(50002, 2, 50002, 0.1f, 562.5f, 0.012f, 0.1f, true, g_PressurePipes3);
    const Solution s = SolveLists(kChezyManning);
    ASSERT_EQ(s.m_Code, 0);
    EXPECT_TRUE(s.m_Stats.m_Converged);
    EXPECT_NEAR(s.m_Flows[1], 25.0, 0.01);
    EXPECT_NEAR(s.m_Flows[2], 25.0, 0.01);
    const double h2 = 2.0 + ManningResistance(60.0, 375.0, 0.013, 0.5) * 625.0;
    const double h1 = h2 + ManningResistance(40.0, 375.0, 0.013, 0.5) * 625.0;
    EXPECT_NEAR(s.m_Heads[2], h2, 0.001);
    EXPECT_NEAR(s.m_Heads[1], h1, 0.001);
}

// ---------------------------------------------------------------------------------------------------
// Error codes.

TEST_F(PressureNetworkTest, NetworkWithoutFixedHeadIsRefusedUntouched)
{
    Junction(1);
    Junction(2);
    Pipe(1, 1, 2, 50.0f, 300.0f, 0.013f);
    const Solution s = SolveLists(kChezyManning);
    EXPECT_EQ(s.m_Code, kPressureErrorNoFixedHead);
    EXPECT_EQ(s.m_Code, 211);
    EXPECT_EQ(s.m_Flows[1], kUntouched);
    EXPECT_EQ(s.m_Heads[1], kUntouched);
}

TEST_F(PressureNetworkTest, NodeWithoutLinkIsRefused)
{
    struct Case {
        const char* m_Name;
        bool m_LooseJunction;
    };
    for (const Case c : {Case{"a junction", true}, Case{"a fixed head", false}}) {
        SCOPED_TRACE(c.m_Name);
        EmptyPressureRecords();
        Junction(1);
        FixedHead(150001, 1.0f);
        Pipe(1, 1, 150001, 50.0f, 300.0f, 0.013f);
        if (c.m_LooseJunction)
            Junction(2);
        else
            FixedHead(50002, 3.0f);
        const Solution s = SolveLists(kChezyManning);
        EXPECT_EQ(s.m_Code, kPressureErrorUnconnectedNode);
        EXPECT_EQ(s.m_Code, 200);
        EXPECT_EQ(s.m_Flows[1], kUntouched);
        EXPECT_EQ(s.m_Heads[1], kUntouched);
    }
}

// Two junctions joined only to each other: their heads are undetermined and elimination stops at one
// of them, whose id comes back.
TEST_F(PressureNetworkTest, SingularEquationsNameTheNode)
{
    Junction(1);
    Junction(5);
    Junction(6);
    FixedHead(150001, 1.0f);
    Pipe(1, 1, 150001, 50.0f, 300.0f, 0.013f);
    Pipe(5, 5, 6, 50.0f, 300.0f, 0.013f);
    const Solution s = SolveLists(kChezyManning);
    EXPECT_TRUE(s.m_Code == 5 || s.m_Code == 6) << s.m_Code;
    EXPECT_EQ(s.m_Heads[1], kUntouched);
}

// Node ids of pressure numbers of 10 000 or more would fall among the ids of other roles (the surface
// head of number 10 001 is id 60 001, the overtopping head of number 1), so they are refused.
TEST_F(PressureNetworkTest, PressureNumbersOfTenThousandOrMoreAreRefused)
{
    struct Case {
        int m_JunctionId;
        int m_FixedHeadId;
        int m_Code;
    };
    const Case cases[] = {
        {9999, 59999, 0},                           // the largest number, its own junction and surface head
        {10000, 150001, kPressureErrorNumberLimit}, // number 10 000 as a junction
        {1, 60000, kPressureErrorNumberLimit},      // 10 000 + 50 000: the surface head of number 10 000
        {210000, 150001, kPressureErrorNumberLimit}, // 200 000 + 10 000: an outlet's end junction
        {0, 150001, kPressureErrorNumberLimit},     // no number 0
        {50001, 150001, kPressureErrorNumberLimit}, // a fixed-head id in the junction list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_JunctionId);
        SCOPED_TRACE(c.m_FixedHeadId);
        EmptyPressureRecords();
        Junction(c.m_JunctionId);
        FixedHead(c.m_FixedHeadId, 1.0f);
        Pipe(1, c.m_JunctionId, c.m_FixedHeadId, 50.0f, 300.0f, 0.013f);
        const Solution s = SolveLists(kChezyManning, 10000);
        EXPECT_EQ(s.m_Code, c.m_Code);
        if (c.m_Code != 0) {
            EXPECT_EQ(s.m_Flows[1], kUntouched);
        }
    }
}

TEST_F(PressureNetworkTest, CallsThatCannotBeCarriedOutAreRefusedUntouched)
{
    auto build = [](float diameter) {
        EmptyPressureRecords();
        Junction(40);
        FixedHead(150040, 1.0f);
        Pipe(40, 40, 150040, 50.0f, diameter, 0.013f);
        Demand(40, -5.0f);
    };
    build(300.0f);
    EXPECT_EQ(SolveLists(kChezyManning, 41).m_Code, 0);
    // Arrays sized for pressure numbers up to 39 cannot take the results of number 40.
    const Solution shortArrays = SolveLists(kChezyManning, 40);
    EXPECT_EQ(shortArrays.m_Code, kPressureErrorBadInput);
    EXPECT_EQ(shortArrays.m_Heads[39], kUntouched);
    EXPECT_EQ(SolveLists(3, 41).m_Code, kPressureErrorBadInput); // no such head-loss formula
    build(0.0f);
    EXPECT_EQ(SolveLists(kChezyManning, 41).m_Code, kPressureErrorBadInput);
    build(NAN);
    EXPECT_EQ(SolveLists(kChezyManning, 41).m_Code, kPressureErrorBadInput);
}

// ---------------------------------------------------------------------------------------------------
// Loading.

// Lengths below 1.1 m load as 0: the friction length becomes 0.1 D and, under Darcy-Weisbach, the
// friction factor 0.018, so 0.1 m = (0.018 x 0.1 + 0.5) V^2/2g between two heads 0.1 m apart:
// V = sqrt(2 x 9.81 x 0.1 / 0.5018) = 1.9774 m/s, Q = 1.9774 x 0.070686 m2 = 139.77 L/s.
TEST_F(PressureNetworkTest, ShortPipesUseAFrictionLengthOfOneTenthOfTheDiameter)
{
    const double expected = std::sqrt(2.0 * kG * 0.1 / (0.018 * 0.1 + 0.5)) * Area(300.0) * 1000.0;
    for (float length : {1.0f, 0.5f, 0.1f, 0.0f}) {
        SCOPED_TRACE(length);
        EmptyPressureRecords();
        FixedHead(50001, 10.0f);
        FixedHead(150001, 9.9f);
        Pipe(1, 50001, 150001, length, 300.0f, 0.3f, 0.5f);
        const Solution s = SolveLists(kDarcyWeisbach);
        ASSERT_EQ(s.m_Code, 0);
        ExpectRelative(s.m_Flows[1], expected, 0.001, "flow");
    }
    // 1.1 m is a real length: Colebrook-White friction over 1.1 m.
    EmptyPressureRecords();
    FixedHead(50001, 10.0f);
    FixedHead(150001, 9.9f);
    Pipe(1, 50001, 150001, 1.1f, 300.0f, 0.3f, 0.5f);
    const Solution s = SolveLists(kDarcyWeisbach);
    ASSERT_EQ(s.m_Code, 0);
    ExpectRelative(s.m_Flows[1], DarcyFlow(0.1, 1.1, 300.0, 0.3, 0.5), 0.001, "1.1 m");
}

// A junction feeding a fixed head through 50 m of 375 mm (Manning, n 0.013): Q = the inflow,
// head = outlet + c Q^2.
TEST_F(PressureNetworkTest, RecordsTheLoaderCannotPlaceAreSkipped)
{
    const double c = ManningResistance(50.0, 375.0, 0.013, 0.0);
    auto build = [] {
        EmptyPressureRecords();
        Junction(1);
        Junction(2);
        FixedHead(150001, 2.0f);
        Pipe(1, 1, 150001, 50.0f, 375.0f, 0.013f);
        Pipe(2, 2, 1, 50.0f, 375.0f, 0.013f);
    };
    struct Case {
        const char* m_Name;
        std::function<void()> m_Add;
        double m_Inflow;  // L/s into junction 1 (through junction 2)
        double m_Outlet;  // m
    };
    const Case cases[] = {
        {"a pipe to an unknown node", [] { Pipe(3, 2, 77, 50.0f, 375.0f, 0.013f); }, 20.0, 2.0},
        {"a demand on an unknown node", [] { Demand(77, -50.0f); }, 20.0, 2.0},
        {"a valve into a fixed head", [] { Valve(120002, 2, 150001, 375.0f, 5.0f, 0.0f); }, 20.0, 2.0},
        {"a valve from an unknown node", [] { Valve(120002, 77, 2, 375.0f, 5.0f, 0.0f); }, 20.0, 2.0},
        {"a second fixed head of the same id", [] { FixedHead(150001, 0.5f); }, 20.0, 2.0},
        {"a later demand on the same node", [] { Demand(2, -30.0f); }, 30.0, 2.0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.m_Name);
        build();
        Demand(2, -20.0f);
        t.m_Add();
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_NEAR(s.m_Flows[1], t.m_Inflow, 0.01);
        EXPECT_NEAR(s.m_Flows[2], t.m_Inflow, 0.01);
        EXPECT_NEAR(s.m_Heads[1], t.m_Outlet + c * t.m_Inflow * t.m_Inflow, 0.001);
        EXPECT_EQ(s.m_Flows[3], kUntouched);
    }
}

// Results come back only for the outlet pipes' first barrels (ids below 50 000), the twin pipes' first
// barrels (ids 400 001 .. 419 999, at id - 400 000) and the nodes with ids below 50 000.
TEST_F(PressureNetworkTest, ResultsComeBackByIdForTheirRolesOnly)
{
    // Pressure number 1 with a pit's inner junction, a twin pipe to its own end head and a barrel.
    Junction(1);
    Junction(95001);
    FixedHead(50001, 9.0f);
    FixedHead(150001, 3.0f);
    FixedHead(400001, 3.0f);
    Demand(1, -40.0f);
    Pipe(95001, 1, 95001, 1.0f, 300.0f, 0.013f, 0.5f);
    Pipe(1, 95001, 150001, 30.0f, 300.0f, 0.013f);
    Pipe(300001, 95001, 150001, 30.0f, 300.0f, 0.013f, 0.0f, false, g_PressurePipes2);
    Pipe(400001, 1, 400001, 30.0f, 225.0f, 0.013f);
    // A barrel whose id has run into the twin range is still a barrel.
    Pipe(400002, 95001, 150001, 30.0f, 300.0f, 0.013f, 0.0f, false, g_PressurePipes2);
    Pipe(50001, 1, 50001, 0.1f, 250.0f, 0.012f, 0.1f, true, g_PressurePipes3);
    const Solution s = SolveLists(kChezyManning, 4);
    ASSERT_EQ(s.m_Code, 0);
    EXPECT_NE(s.m_Flows[1], kUntouched);
    EXPECT_NE(s.m_TwinFlows[1], kUntouched);
    EXPECT_NE(s.m_Heads[1], kUntouched);
    // 40 L/s leave node 1 by the entry-loss pipe and the twin; the entry-loss pipe feeds three equal
    // barrels, so the first barrel carries a third of it.
    EXPECT_NEAR(s.m_TwinFlows[1] + 3.0f * s.m_Flows[1], 40.0, 0.01);
    EXPECT_EQ(s.m_TwinFlows[2], kUntouched);
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(s.m_Flows[i], kUntouched) << i;
        EXPECT_EQ(s.m_Heads[i], kUntouched) << i;
    }
    EXPECT_EQ(s.m_TwinFlows[0], kUntouched);
    EXPECT_EQ(s.m_TwinFlows[3], kUntouched);
}

// ---------------------------------------------------------------------------------------------------
// The trial loop.

TEST_F(PressureNetworkTest, RelativeFlowToleranceIsDividedOncePerSolution)
{
    Junction(1);
    FixedHead(50001, 10.0f);
    FixedHead(150001, 8.0f);
    for (int k = 1; k <= 6; ++k) Pipe(k, k % 2 ? 50001 : 1, k % 2 ? 1 : 150001, 50.0f, 300.0f, 0.013f);
    struct Case {
        std::uint8_t m_Formula;
        double m_Expected; // 1e-7 / the head-loss exponent
    };
    for (const Case c : {Case{kChezyManning, 1e-7 / 2.0}, Case{kDarcyWeisbach, 1e-7 / 2.0},
                         Case{kHazenWilliams, 1e-7 / 1.85}}) {
        PressureNetwork net = LoadLists(c.m_Formula);
        GradientSolution solution(net);
        solution.InitialiseLinks();
        EXPECT_DOUBLE_EQ(solution.RelativeFlowTolerance(), c.m_Expected);
    }
}

// A pipe whose starting flow (1 ft/s) is already the solution converges at once, yet the convergence
// test waits for trial 4. Its heads lie c Q^2 apart with Q = A x 1 ft/s = 0.070686 ft2 x 28.32 L/s
// (Manning, 100 m of 300 mm, n 0.013).
TEST_F(PressureNetworkTest, ConvergenceIsTestedFromTheFourthTrial)
{
    const double d = 300.0 / 304.8, q = kPi * d * d / 4.0 * 28.32;
    FixedHead(50001, 10.0f);
    FixedHead(150001, static_cast<float>(10.0 - ManningResistance(100.0, 300.0, 0.013, 0.0) * q * q));
    Pipe(1, 50001, 150001, 100.0f, 300.0f, 0.013f);
    const Solution s = SolveLists(kChezyManning);
    ASSERT_EQ(s.m_Code, 0);
    EXPECT_TRUE(s.m_Stats.m_Converged);
    EXPECT_EQ(s.m_Stats.m_Trials, 4);
    EXPECT_EQ(s.m_Stats.m_Relaxation, 1.0);
    ExpectRelative(s.m_Flows[1], q, 0.001, "flow");
}

// A solution that never converges goes through the relaxations 1.0, 0.75, 0.5 and 0.25 and ends
// without error, saying so, with the last trial's flows.
TEST_F(PressureNetworkTest, SolutionThatDoesNotConvergeSaysSo)
{
    Junction(1);
    FixedHead(50001, 10.0f);
    FixedHead(150001, 8.0f);
    Pipe(1, 50001, 1, 60.0f, 300.0f, 0.013f);
    Pipe(2, 1, 150001, 40.0f, 300.0f, 0.013f);
    PressureNetwork net = LoadLists(kChezyManning);
    net.m_MaxTrials = 3; // the convergence test starts at trial 4
    GradientSolution solution(net);
    PressureSolutionStats stats;
    EXPECT_EQ(solution.Solve(&stats), 0);
    EXPECT_FALSE(stats.m_Converged);
    EXPECT_EQ(stats.m_Trials, 12);
    EXPECT_EQ(stats.m_Relaxation, 0.25);
    // Three full Newton trials already come close to sqrt(2 / c) (in cfs here).
    const double c = ManningResistance(100.0, 300.0, 0.013, 0.0);
    EXPECT_NEAR(net.m_Q[1] * 28.32, std::sqrt(2.0 / c), 0.01 * std::sqrt(2.0 / c));
}

} // namespace

namespace {

// The records live for one solver call only: the step empties them after each call, and a reset of
// the program's globals leaves none behind.
TEST_F(PressureNetworkTest, RecordsAreEmptiedAfterACallAndByTheReset)
{
    auto fill = [] {
        Junction(1);
        FixedHead(150001, 1.0f);
        Demand(1, -1.0f);
        Pipe(1, 1, 150001, 50.0f, 300.0f, 0.013f);
        Pipe(300001, 1, 150001, 50.0f, 300.0f, 0.013f, 0.0f, false, g_PressurePipes2);
        Pipe(50001, 1, 150001, 0.1f, 250.0f, 0.012f, 0.1f, true, g_PressurePipes3);
        Valve(120001, 1, 1, 300.0f, 0.0f, 0.05f);
    };
    auto expectEmpty = [] {
        EXPECT_TRUE(g_PressureJunctions.IsEmpty());
        EXPECT_TRUE(g_PressureFixedHeads.IsEmpty());
        EXPECT_TRUE(g_PressureNodeDemands.IsEmpty());
        EXPECT_TRUE(g_PressurePipes.IsEmpty());
        EXPECT_TRUE(g_PressurePipes2.IsEmpty());
        EXPECT_TRUE(g_PressurePipes3.IsEmpty());
        EXPECT_TRUE(g_PressureValves.IsEmpty());
    };
    fill();
    EmptyPressureRecords();
    expectEmpty();
    fill();
    ResetProjectGlobals(ProjectGlobalsReset::Clear);
    expectEmpty();
}

// A thread solves network after network with the same memory: nothing of one network may reach the
// next. Two Manning networks on an outlet head of 2 m, 50 m pipes of 375 mm (dh = c Q^2 each): the
// larger one has a third junction (id 3) joined to junction 1 and a Darcy-Weisbach solution in
// between; in the smaller one a pipe and a demand name id 3, which is unknown there and skipped.
TEST_F(PressureNetworkTest, EachSolutionStartsFromNothingOfTheOneBefore)
{
    const double c = ManningResistance(50.0, 375.0, 0.013, 0.0);
    // The same pipes and demands on both; only the larger network has junction 3.
    auto network = [](bool thirdJunction) {
        EmptyPressureRecords();
        Junction(1);
        Junction(2);
        if (thirdJunction) Junction(3);
        FixedHead(150001, 2.0f);
        Pipe(1, 1, 150001, 50.0f, 375.0f, 0.013f);
        Pipe(2, 2, 1, 50.0f, 375.0f, 0.013f);
        Pipe(3, 3, 1, 50.0f, 375.0f, 0.013f);
        Demand(2, -20.0f);
        Demand(3, -10.0f);
    };
    auto larger = [&network] { network(true); };
    auto smaller = [&network] { network(false); };
    auto darcy = [] {
        EmptyPressureRecords();
        FixedHead(50001, 10.0f);
        FixedHead(150001, 8.0f);
        Pipe(1, 50001, 150001, 100.0f, 300.0f, 0.3f, 0.5f);
    };
    struct Case {
        const char* m_Name;
        std::function<void()> m_Build;
        double m_Outflow;   // L/s in pipe 1 into the outlet head
        bool m_ThirdPipe;   // pipe 3 is in the network
    };
    const Case cases[] = {
        {"larger", larger, 30.0, true},
        {"smaller after larger", smaller, 20.0, false},
        {"larger after smaller", larger, 30.0, true},
        {"smaller again", smaller, 20.0, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.m_Name);
        t.m_Build();
        const Solution s = SolveLists(kChezyManning);
        ASSERT_EQ(s.m_Code, 0);
        EXPECT_NEAR(s.m_Flows[1], t.m_Outflow, 0.01);
        EXPECT_NEAR(s.m_Flows[2], 20.0, 0.01);
        EXPECT_NEAR(s.m_Heads[1], 2.0 + c * t.m_Outflow * t.m_Outflow, 0.001);
        if (t.m_ThirdPipe) {
            EXPECT_NEAR(s.m_Flows[3], 10.0, 0.01);
        } else {
            EXPECT_EQ(s.m_Flows[3], kUntouched);
            EXPECT_EQ(s.m_Heads[3], kUntouched);
        }
        // A solution under another formula in between.
        darcy();
        const Solution d = SolveLists(kDarcyWeisbach);
        ASSERT_EQ(d.m_Code, 0);
        ExpectRelative(d.m_Flows[1], DarcyFlow(2.0, 100.0, 300.0, 0.3, 0.5), 0.001, "Darcy-Weisbach flow");
    }
}

} // namespace
