// The ratings of culvert barrels serve both the culvert's headwater search and the basin (circular
// barrels for an outlet rated as a culvert, box barrels for a rectangular conduit outlet): every
// caller gets the flow worked by hand from the barrel formulas, in inlet control, in outlet control
// with a drowned outlet under the three friction formulas, and nothing without head.

#include "support/TestSupport.h"
#include "conveyance/Globals.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "structures/Culvert.h"
#include "structures/CulvertBarrelRating.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// An outgoing channel ending at a node whose level series is fixed.
class Outlet : public CConveyance {
public:
    explicit Outlet(float downstreamLevel)
    {
        m_Kind = kKindChannel;
        m_CurrentSeries = m_Flows.data();
        m_DownstreamNode = &m_End;
        m_EndLevels.fill(downstreamLevel);
        m_End.m_LevelSeries = m_EndLevels.data();
    }
    ~Outlet() override
    {
        m_CurrentSeries = nullptr;
        m_DownstreamNode = nullptr;
        m_End.m_LevelSeries = nullptr;
    }
    std::array<float, 4> m_Flows{};
    std::array<float, 4> m_EndLevels{};
    Node m_End;
};

struct Case {
    int formula;
    int barrels;
    float size;       // mm
    float level;      // headwater
    float downstream; // level of the outlet's downstream node; -9999 none
    float length;     // m, at 1 %
    float manningN;
    double flow;      // by hand, below
    double tolerance;
};

// Barrels at invert 10 with Ke 0.5, k 0.6 mm and C 70.
void MakeBarrels(CDetentionBasin& structure, const Case& c)
{
    structure.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    structure.m_OutletSize = c.size;
    structure.m_ConduitCount = c.barrels;
    structure.m_OutletLength = c.length;
    structure.m_OutletSlope = 1.0f;
    structure.m_OutletInvert = 10.0f;
    structure.m_OutletManningN = c.manningN;
    structure.m_OutletRoughnessK = 0.6f;
    structure.m_OutletChezyC = 70.0f;
    structure.m_EntryLoss = 0.5f;
}

// Hand calculations from the barrel formulas. Inlet control (H = headwater - invert, S = 0.025 for
// slopes up to 2.5 %, f = (S / 0.4)^0.05 = 0.870551): H < 0.8 D: 1.5 N f H^1.9 D^0.6;
// H > 1.2 D: 1.62 N H^0.63 D^1.87; between: 1.38 N f H^1.5 D. Outlet control with the outlet
// drowned (the downstream level T above the barrels' outlet soffit 10 + D - 0.01 L):
// N (3.14159 / 4) D² sqrt(2 g (h - T) / (Kf + Ke + 1)), Kf = 2 g n² L / (D / 4)^(4/3) (Manning),
// 78.4 L / (C² D) (the third formula) or Colebrook-White's 1.325 / ln(k / 3700 D + 5.74 / Re^0.9)²
// x L / D, Re = Q D / (0.7853975 D² 1.14e-6), solved for Q. The flow is the smaller of the two.
TEST(CulvertBarrelRating, CircularBarrelsAgainstHandCalculation)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    const Case cases[] = {
        // Inlet control: 1.5 x 0.870551 x 0.3^1.9 x 0.6^0.6.
        {1, 1, 600.0f, 10.3f, 9.0f, 20.0f, 0.013f, 0.0975678, 2e-6},
        // Inlet control at H = D: 1.38 x 0.870551 x 0.6^1.5 x 0.6.
        {1, 1, 600.0f, 10.6f, 9.0f, 20.0f, 0.013f, 0.3350049, 2e-6},
        // Inlet control at H = 1.5 m: 1.62 x 2 x 1.5^0.63 x 0.6^1.87.
        {1, 2, 600.0f, 11.5f, 9.0f, 20.0f, 0.013f, 1.6092568, 4e-6},
        // Drowned at 10.9: Kf = 19.6 x 0.013² x 20 / 0.15^(4/3) = 0.8315;
        // 0.282743 x sqrt(19.6 x 0.6 / 2.3315) below the inlet's 0.8046.
        {1, 1, 600.0f, 11.5f, 10.9f, 20.0f, 0.013f, 0.6350439, 2e-6},
        // Drowned at 10.5, 200 m of n 0.02: Kf = 19.68; 2 x 0.282743 x sqrt(19.6 x 1.5 / 21.18).
        {1, 2, 600.0f, 12.0f, 10.5f, 200.0f, 0.02f, 0.6663386, 2e-6},
        // The third formula, C 70: Kf = 78.4 x 150 / (70² x 0.75) = 3.2;
        // 2 x 0.441786 x sqrt(19.6 x 0.4 / 4.7).
        {2, 2, 750.0f, 11.0f, 10.6f, 150.0f, 0.0f, 1.1411721, 3e-6},
        // Colebrook-White, 400 m of 900 mm, k 0.6 mm, drowned at 10.6: Q = 0.70137 solves the
        // energy equation with its own Reynolds number (the rating stops within 0.1 %).
        {0, 1, 900.0f, 11.2f, 10.6f, 400.0f, 0.0f, 0.7013733, 1e-3},
        // Less than 1 mm of head: nothing.
        {1, 1, 600.0f, 10.0005f, 9.0f, 20.0f, 0.013f, 0.0, 1e-9},
        // The downstream level above the headwater: nothing.
        {1, 1, 600.0f, 11.0f, 11.2f, 20.0f, 0.013f, 0.0, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "formula " << c.formula << ", " << c.barrels << " x " << c.size
                                        << " mm, L " << c.length << ", level " << c.level << ", downstream "
                                        << c.downstream);
        g_FrictionFormula = c.formula;
        Outlet outlet(c.downstream);

        // The culvert's headwater search, the shared rating and a basin whose outlet is rated as a
        // culvert for its high-early-discharge check all give the same flow.
        CCulvert culvert;
        MakeBarrels(culvert, c);
        culvert.m_OutgoingLink = &outlet;
        EXPECT_NEAR(culvert.ComputeBarrelFlow(c.level, 0.0f, 2), c.flow, c.tolerance);
        EXPECT_NEAR(culvert.CulvertBarrelFlow(c.level, 2), c.flow, c.tolerance);
        const CulvertBarrelRating rating = RateCircularCulvertBarrels(culvert, c.level, 2);
        EXPECT_NEAR(rating.flow, c.flow, c.tolerance);
        EXPECT_FALSE(rating.passLimitReached);
        culvert.m_OutgoingLink = nullptr;

        CDetentionBasin basin;
        MakeBarrels(basin, c);
        basin.m_OneCulvertPass = 1;
        basin.m_OutgoingLink = &outlet;
        float tailwater = 0.0f;
        EXPECT_NEAR(basin.CircularOutletFlow(c.level, tailwater, 2, 0), c.flow, c.tolerance);
        basin.m_OutgoingLink = nullptr;
    }
    g_FrictionFormula = 0;
}

struct BoxCase {
    int barrels;
    float width;      // m
    float height;     // m
    float level;      // headwater
    float downstream; // level of the outlet's downstream node
    float length;     // m, at 1 %
    float manningN;
    double flow;      // by hand, below
};

// Hand calculations for box barrels of width B and height D under Manning: inlet control
// 1.7 N B H^1.5 for H < 1.35 D, else 2.2 N B H^0.61 D^0.89; outlet control with the outlet drowned
// M = N B D sqrt(2 g (h - T) / (Kf + Ke + 1)), Kf = 2 g n² L / (Dh / 4)^(4/3), Dh = 2 B D / (B + D),
// reached by the rating's relaxation from the inlet-control flow.
TEST(CulvertBarrelRating, BoxBarrelsAgainstHandCalculation)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    g_FrictionFormula = 1;
    const BoxCase cases[] = {
        // Inlet control, H = 0.3 m: 1.7 x 1.2 x 0.3^1.5.
        {1, 1.2f, 0.9f, 10.3f, 9.0f, 20.0f, 0.013f, 0.3352062},
        // Inlet control, H = 2.5 m above 1.35 D: 2.2 x 1.2 x 2.5^0.61 x 0.9^0.89.
        {1, 1.2f, 0.9f, 12.5f, 9.0f, 20.0f, 0.013f, 4.2036173},
        // Drowned at 9.5 after 300 m of n 0.02: Dh = 0.72, Kf = 19.6 x 0.02² x 300 / 0.18^(4/3) =
        // 23.14, M = 2 x 0.9 x 0.6 x sqrt(19.6 x 1.0 / 24.64) = 0.963187, below the inlet's
        // Qic = 1.081873. The relaxation starts at Qic and its weight halves at once (M - Q falls
        // where the direction before the first pass counts as rising), so Q_j = M + (Qic - M) / 2^j;
        // it stops once the flow it started the pass with is within 0.5 % of M (j - 1 = 5):
        // Q_6 = 0.963187 + 0.118686 / 64.
        {2, 0.9f, 0.6f, 10.5f, 9.5f, 300.0f, 0.02f, 0.9650419},
        // The downstream level above the headwater: nothing.
        {1, 1.2f, 0.9f, 11.0f, 11.2f, 20.0f, 0.013f, 0.0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.barrels << " x " << c.width << " x " << c.height << ", L " << c.length
                                        << ", level " << c.level << ", downstream " << c.downstream);
        const double tolerance = 2e-6 * std::max(1.0, c.flow);
        Outlet outlet(c.downstream);
        const auto make = [&c](CDetentionBasin& structure) {
            MakeBarrels(structure, Case{1, c.barrels, c.width, c.level, c.downstream, c.length, c.manningN, 0, 0});
            structure.m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
            structure.m_OutletHeight = c.height;
        };
        CCulvert culvert;
        make(culvert);
        culvert.m_OutgoingLink = &outlet;
        EXPECT_NEAR(culvert.ComputeBarrelFlow(c.level, 0.0f, 2), c.flow, tolerance);
        culvert.m_OutgoingLink = nullptr;

        CDetentionBasin basin;
        make(basin);
        basin.m_OutgoingLink = &outlet;
        EXPECT_NEAR(basin.RectangularOutletFlow(c.level, 2), c.flow, tolerance);
        basin.m_OutgoingLink = nullptr;
    }

    // Short box barrels that do not discharge into a pipe keep their own section: the basin's
    // outlet passes water as the culvert's does.
    Outlet outlet(9.0f);
    CCulvert culvert;
    CDetentionBasin basin;
    for (CDetentionBasin* structure : {static_cast<CDetentionBasin*>(&culvert), &basin}) {
        MakeBarrels(*structure, Case{1, 1, 1.2f, 11.5f, 9.0f, 1.0f, 0.013f, 0, 0});
        structure->m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
        structure->m_OutletHeight = 0.9f;
        structure->m_OutgoingLink = &outlet;
    }
    const float shortBarrels = culvert.ComputeBarrelFlow(11.5f, 0.0f, 2);
    EXPECT_GT(shortBarrels, 1.0f);
    EXPECT_EQ(basin.RectangularOutletFlow(11.5f, 2), shortBarrels);
    culvert.m_OutgoingLink = nullptr;
    basin.m_OutgoingLink = nullptr;
    g_FrictionFormula = 0;
}

TEST(CulvertBarrelRating, NothingWithoutAnOutletOrBarrels)
{
    StartFreshProject();
    Case c{1, 1, 600.0f, 11.0f, 9.0f, 20.0f, 0.013f, 0.0, 0.0};
    CCulvert culvert;
    MakeBarrels(culvert, c);
    EXPECT_EQ(RateCircularCulvertBarrels(culvert, 11.0f, 0).flow, 0.0f);
    Outlet outlet(9.0f);
    culvert.m_OutgoingLink = &outlet;
    culvert.m_ConduitCount = 0;
    EXPECT_EQ(RateCircularCulvertBarrels(culvert, 11.0f, 0).flow, 0.0f);
    culvert.m_ConduitCount = 1;
    culvert.m_OutletSize = 0.0f;
    EXPECT_EQ(RateCircularCulvertBarrels(culvert, 11.0f, 0).flow, 0.0f);
    culvert.m_OutgoingLink = nullptr;
}

} // namespace
