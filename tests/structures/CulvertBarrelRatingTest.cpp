// The ratings of culvert barrels serve both the culvert's headwater search and the basin (circular
// barrels for an outlet rated as a culvert, box barrels for a rectangular conduit outlet): each
// caller gets the values it gave before they were shared, across inlet control, outlet control,
// drowned outlets and the three friction formulas.

#include "support/TestSupport.h"
#include "conveyance/Globals.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "structures/Culvert.h"
#include "structures/CulvertBarrelRating.h"

#include <gtest/gtest.h>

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
    float flow;       // what both ratings gave before they were shared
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

TEST(CulvertBarrelRating, BothCallersKeepTheirFormerValues)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    const Case cases[] = {
        {1, 1, 600.0f, 10.3f, 9.0f, 20.0f, 0.013f, 0.0975678936f},      // inlet control, shallow
        {1, 1, 600.0f, 10.8f, 9.0f, 20.0f, 0.013f, 0.541507661f},
        {1, 2, 600.0f, 11.5f, 9.0f, 20.0f, 0.013f, 1.60925674f},
        {1, 1, 600.0f, 13.0f, 9.0f, 20.0f, 0.013f, 1.2452147f},
        {1, 2, 600.0f, 11.5f, 10.5f, 20.0f, 0.013f, 1.60925674f},
        {1, 1, 600.0f, 11.0f, 10.9f, 20.0f, 0.013f, 0.259256065f},      // drowned outlet
        {1, 3, 900.0f, 12.0f, -9999.0f, 20.0f, 0.013f, 6.17616177f},    // no downstream level
        {0, 2, 1200.0f, 12.5f, 10.2f, 20.0f, 0.013f, 8.11551571f},
        {1, 1, 600.0f, 10.0005f, 9.0f, 20.0f, 0.013f, 0.0f},            // below 1 mm of head
        {1, 1, 600.0f, 11.5f, 9.0f, 200.0f, 0.03f, 0.292561382f},       // outlet control
        {1, 2, 600.0f, 10.7f, 9.0f, 200.0f, 0.03f, 0.482504576f},
        {1, 1, 600.0f, 12.0f, 10.2f, 300.0f, 0.02f, 0.301577687f},
        {0, 1, 900.0f, 11.2f, 9.0f, 400.0f, 0.0f, 1.3507241f},          // Colebrook-White
        {1, 1, 600.0f, 10.45f, 9.0f, 500.0f, 0.03f, 0.142322555f},
        {1, 1, 600.0f, 10.55f, 9.0f, 500.0f, 0.03f, 0.14714843f},
        {1, 1, 600.0f, 10.6f, 9.0f, 800.0f, 0.02f, 0.176809072f},
        {2, 2, 750.0f, 11.0f, 9.0f, 150.0f, 0.0f, 1.89194965f},         // the third formula
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "formula " << c.formula << ", " << c.barrels << " x " << c.size
                                        << " mm, L " << c.length << ", level " << c.level);
        g_FrictionFormula = c.formula;
        const float tolerance = 2e-6f * std::max(1.0f, c.flow);
        Outlet outlet(c.downstream);

        CCulvert culvert;
        MakeBarrels(culvert, c);
        culvert.m_OutgoingLink = &outlet;
        EXPECT_NEAR(culvert.ComputeBarrelFlow(c.level, 0.0f, 2), c.flow, tolerance);
        EXPECT_NEAR(culvert.CulvertBarrelFlow(c.level, 2), c.flow, tolerance);
        const CulvertBarrelRating rating = RateCircularCulvertBarrels(culvert, c.level, 2);
        EXPECT_NEAR(rating.flow, c.flow, tolerance);
        EXPECT_FALSE(rating.passLimitReached);
        culvert.m_OutgoingLink = nullptr;

        // A basin whose outlet is rated as a culvert for its high-early-discharge check.
        CDetentionBasin basin;
        MakeBarrels(basin, c);
        basin.m_OneCulvertPass = 1;
        basin.m_OutgoingLink = &outlet;
        float tailwater = 0.0f;
        EXPECT_NEAR(basin.CircularOutletFlow(c.level, tailwater, 2, 0), c.flow, tolerance);
        basin.m_OutgoingLink = nullptr;
    }
    g_FrictionFormula = 0;
}

struct BoxCase {
    int formula;
    int barrels;
    float width;      // m
    float height;     // m
    float level;      // headwater
    float downstream; // level of the outlet's downstream node; -9999 none
    float length;     // m, at 1 %
    float manningN;
    float flow;       // what both ratings gave before they were shared
};

TEST(CulvertBarrelRating, BoxBarrelsKeepTheirFormerValues)
{
    StartFreshProject();
    CScriptedServices services;
    ScopedServices use{services.Services()};
    const BoxCase cases[] = {
        {1, 1, 1.2f, 0.9f, 10.3f, 9.0f, 20.0f, 0.013f, 0.335206538f},      // inlet control
        {1, 2, 1.2f, 0.9f, 11.6f, 11.0f, 20.0f, 0.013f, 5.37463665f},      // drowned outlet
        {1, 1, 1.2f, 0.9f, 12.5f, 9.0f, 20.0f, 0.013f, 4.2036171f},
        {1, 3, 2.4f, 1.5f, 12.0f, -9999.0f, 20.0f, 0.013f, 33.0687447f},   // no downstream level
        {0, 1, 1.2f, 0.9f, 11.5f, 9.0f, 200.0f, 0.0f, 3.07819009f},        // Colebrook-White
        {2, 2, 1.5f, 1.2f, 11.5f, 10.5f, 150.0f, 0.0f, 8.79213238f},       // the third formula
        {1, 1, 0.6f, 0.6f, 11.0f, 9.0f, 400.0f, 0.03f, 0.238130957f},      // outlet control
        {1, 2, 0.9f, 0.6f, 10.5f, 9.0f, 300.0f, 0.02f, 1.0818733f},
        {1, 1, 1.2f, 0.9f, 11.0f, 11.2f, 20.0f, 0.013f, 0.0f},             // tailwater above the headwater
        {1, 1, 1.2f, 0.9f, 10.0005f, 9.0f, 20.0f, 0.013f, 0.0f},           // below 1 mm of head
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "formula " << c.formula << ", " << c.barrels << " x " << c.width << " x "
                                        << c.height << ", L " << c.length << ", level " << c.level);
        g_FrictionFormula = c.formula;
        const float tolerance = 2e-6f * std::max(1.0f, c.flow);
        Outlet outlet(c.downstream);
        const auto make = [&c](CDetentionBasin& structure) {
            MakeBarrels(structure, Case{c.formula, c.barrels, c.width, c.level, c.downstream, c.length, c.manningN, 0});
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
    g_FrictionFormula = 1;
    Outlet outlet(9.0f);
    CCulvert culvert;
    CDetentionBasin basin;
    for (CDetentionBasin* structure : {static_cast<CDetentionBasin*>(&culvert), &basin}) {
        MakeBarrels(*structure, Case{1, 1, 1.2f, 11.5f, 9.0f, 1.0f, 0.013f, 0});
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
    Case c{1, 1, 600.0f, 11.0f, 9.0f, 20.0f, 0.013f, 0.0f};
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
