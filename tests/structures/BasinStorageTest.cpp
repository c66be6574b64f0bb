// Ratings of the detention basin: volume and level on area and volume tables, each outlet type
// against hand calculations, the free-outlet marker, spill and infiltration.

#include "BasinFixture.h"

#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "overflow/OverflowRoute.h"

#include <cmath>

namespace {

using BasinStorageTest = BasinFixture;

// Gravity in m/s² for the expected values. The tolerance of many flow checks is 1e-6, so this must
// stay the value the basin code uses: 9.81 would move an orifice flow of 0.0459 m³/s by about
// 2e-5.
constexpr double kG = 9.8;

// Equal areas reduce each layer to a prism, so the exact answer is 250 m² times the depth; 1.7 m
// gives 425 m³. The level is then recovered from the volume just computed, which ties the two
// methods to each other.
TEST_F(BasinStorageTest, EqualAreasHoldAreaTimesDepthAndInvertExactly)
{
    basin.m_StorageLevels = {5.0f, 6.0f, 8.0f};
    basin.m_StorageValues = {250.0f, 250.0f, 250.0f};
    // The depths take in the floor, a table row at 1.0, the top row at 3.0 and, with 4.5, a point
    // 1.5 m above the table where the volume has to go on growing to 1125 m³.
    for (double depth : {0.0, 0.3, 1.0, 1.7, 3.0, 4.5}) {
        const double volume = basin.VolumeAtLevel(5.0 + depth, 0);
        EXPECT_NEAR(volume, 250.0 * depth, 1e-3) << depth;
        if (depth > 0.0) {
            EXPECT_NEAR(basin.LevelAtVolume(volume), 5.0 + depth, 1e-5) << depth;
        }
    }
}

// The side of the square, not its area, varies linearly between rows, so the volume to depth h is
// 100((1 + h)³ - 1)/3. The first full layer holds 233.3 m³; averaging the end areas of 100 and 400
// would give 250.
TEST_F(BasinStorageTest, SquarePlanAreaTableMatchesHandCalculation)
{
    // Side 10 m at level 10, 20 m at 11, 30 m at 12 and, above the table, 40 m at 13.
    struct Case {
        double level, volume;
    } cases[] = {
        {9.5, 0.0},
        {10.0, 0.0},
        {10.5, 100.0 * (1.5 * 1.5 * 1.5 - 1.0) / 3.0},
        {11.0, 700.0 / 3.0},
        {12.0, 100.0 * (27.0 - 1.0) / 3.0},
        {13.0, 100.0 * (64.0 - 1.0) / 3.0},
    };
    for (const Case& c : cases) {
        // The tolerance is relative for large volumes and falls back to 1e-3 m³ when the expected
        // volume is below 1, since a purely relative one would be zero for the empty cases.
        EXPECT_NEAR(basin.VolumeAtLevel(c.level, 0), c.volume, 1e-3 * std::max(1.0, c.volume)) << c.level;
        // Zero volume has no single level, since 9.5 and 10.0 both give it, so the inverse is
        // checked for positive volumes alone.
        if (c.volume > 0.0) {
            EXPECT_NEAR(basin.LevelAtVolume(c.volume), c.level, 1e-4) << c.level;
        }
    }
}

// A bottom area of zero has to work in both directions. The volume is 90 × 3 / 3 = 90 m³, a third
// of the 270 m³ prism over the top area.
TEST_F(BasinStorageTest, ConeLayerHoldsOneThirdOfTheTopPrism)
{
    basin.m_StorageLevels = {0.0f, 3.0f};
    basin.m_StorageValues = {0.0f, 90.0f};
    EXPECT_NEAR(basin.VolumeAtLevel(3.0, 0), 90.0, 1e-4);
    // At half the height the area is a quarter, 22.5 m², so the volume is 22.5 × 1.5 / 3 = 11.25
    // m³, one eighth of the whole.
    EXPECT_NEAR(basin.VolumeAtLevel(1.5, 0), 90.0 / 8.0, 1e-4);
    EXPECT_NEAR(basin.LevelAtVolume(90.0 / 8.0), 1.5, 1e-4);
}

TEST_F(BasinStorageTest, VolumeTableInterpolatesAndExtendsItsLastSegment)
{
    // With this switch at 0 the second column holds volumes instead of areas, and both methods
    // interpolate it linearly.
    g_BasinStorageByArea = 0;
    basin.m_StorageLevels = {2.0f, 3.0f, 4.0f};
    basin.m_StorageValues = {0.0f, 100.0f, 300.0f};
    // Level 3.25 is a quarter of the way from 100 to 300, hence 150. Level 5.0 lies one metre
    // above the table and continues the last slope of 200 m³ per metre, hence 500.
    struct Case {
        double level, volume;
    } cases[] = {{2.5, 50.0}, {3.0, 100.0}, {3.25, 150.0}, {5.0, 500.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(basin.VolumeAtLevel(c.level, 0), c.volume, 1e-3) << c.level;
        EXPECT_NEAR(basin.LevelAtVolume(c.volume), c.level, 1e-4) << c.level;
    }
    // Below the first row the volume is held at zero; carrying the first slope downwards would
    // give -100.
    EXPECT_DOUBLE_EQ(basin.VolumeAtLevel(1.0, 0), 0.0);
}

TEST_F(BasinStorageTest, TinyVolumesAndShortTablesGiveTheFloor)
{
    // The comparison is exact: 0.0009 m³ would stand about 9 micrometres deep on the 100 m² floor,
    // yet the floor level itself is expected.
    EXPECT_DOUBLE_EQ(basin.LevelAtVolume(0.0009), 10.0);
    EXPECT_DOUBLE_EQ(basin.LevelAtVolume(-5.0), 10.0);
    // One row forms no layer, so its level is returned whatever the volume, and the volume stays
    // zero even above that level.
    basin.m_StorageLevels = {7.0f};
    basin.m_StorageValues = {50.0f};
    EXPECT_DOUBLE_EQ(basin.LevelAtVolume(100.0), 7.0);
    EXPECT_DOUBLE_EQ(basin.VolumeAtLevel(8.0, 1), 0.0);
    // Both columns are emptied together so that they keep the same length. The volume method has
    // to cope with having no first row to read.
    basin.m_StorageLevels.clear();
    basin.m_StorageValues.clear();
    EXPECT_DOUBLE_EQ(basin.VolumeAtLevel(8.0, 1), 0.0);
}

// Up to level 11.0 the table alone gives 100 × 1.5 = 150 m³. The second argument decides whether
// the 5 m² of extra area is added.
TEST_F(BasinStorageTest, ExtraOutletAreaCountsBelowTheOutletSoffitOnlyWhenAsked)
{
    Connect();
    basin.m_StorageLevels = {9.5f, 10.5f, 12.0f};
    basin.m_StorageValues = {100.0f, 100.0f, 100.0f};
    basin.m_ExtraOutletArea = 5.0f;
    // The outlet soffit is at 10.275: only the layer starting at 9.5 gets the extra area.
    EXPECT_NEAR(basin.VolumeAtLevel(11.0, 0), 150.0, 1e-3);
    // A layer is judged by its bottom level and then gets the extra area over its whole height: 5
    // × 1 = 5 m³ for 9.5 to 10.5, not 5 × 0.775 up to the soffit.
    EXPECT_NEAR(basin.VolumeAtLevel(11.0, 1), 155.0, 1e-3);
    // The basic model's level for a volume counts the extra area, the unsteady models' does not.
    EXPECT_NEAR(basin.LevelAtVolume(155.0), 11.0, 1e-4);
    g_UnsteadyHydraulics = 1;
    EXPECT_NEAR(basin.LevelAtVolume(150.0), 11.0, 1e-4);
}

TEST_F(BasinStorageTest, RecomputeStoredVolumeUsesTheTableAlone)
{
    Connect();
    basin.m_ExtraOutletArea = 50.0f;
    basin.m_HighestLevel = 11.0f;
    // The impossible start value proves that the stored volume is really rewritten from the
    // highest level.
    basin.m_Volume = -1.0;
    basin.RecomputeStoredVolume();
    // The plain table volume to level 11 is expected. The 50 m² of extra area, if counted, would
    // show at once against 233.3 m³.
    EXPECT_NEAR(basin.m_Volume, 700.0 / 3.0, 1e-3);
    // A highest level of -999 stands for no level, and then the stored volume has to be left as it
    // was.
    basin.m_HighestLevel = -999.0f;
    basin.m_Volume = 5.0;
    basin.RecomputeStoredVolume();
    EXPECT_DOUBLE_EQ(basin.m_Volume, 5.0);
}

// ----- Outlets

TEST_F(BasinStorageTest, OrificeByDiameterAgainstHandCalculation)
{
    // Enough water is stored that the near-empty check, tested at the end, does not turn these
    // flows to zero.
    basin.m_Volume = 100.0;
    const double area = 1.9163699 / 4.0 * 0.15 * 0.15; // 0.61 × pi/4 × D²
    struct Case {
        float level, tailwater;
        double flow;
    } cases[] = {
        {11.0f, 9.0f, area * std::sqrt(2 * kG * (11.0 - 10.075))},        // free, above the centre
        {11.0f, 10.5f, area * std::sqrt(2 * kG * 0.5)},                   // drowned above the centre
        {10.1f, 9.0f, area * std::sqrt(2 * kG * 0.075) * (0.1 / 0.15)},  // part full, head capped at D/2
        {10.05f, 9.0f, area * std::sqrt(2 * kG * 0.05) * (0.05 / 0.15)}, // part full
        {10.0f, 9.0f, 0.0},                                               // at the orifice invert
        {10.5f, 10.6f, 0.0},                                              // tailwater above the level
    };
    // At level 11.0 with a free outlet the head is 0.925 m to the centre and the flow about 0.0459
    // m³/s. At 10.1 the water is 0.1 m deep in a 0.15 m opening: the head is capped at 0.075 and
    // the flow scaled by 0.1 / 0.15, giving about 0.0087.
    for (const Case& c : cases)
        EXPECT_NEAR(basin.OrificeFlow(c.level, c.tailwater), c.flow, 1e-6) << c.level << " " << c.tailwater;
    // A stored volume of 0.0005 m³ counts as empty, so nothing flows although the level passed in
    // is a metre above the invert.
    basin.m_Volume = 0.0005;
    EXPECT_FLOAT_EQ(basin.OrificeFlow(11.0f, 9.0f), 0.0f);
    // High early discharge lifts the near-empty check, so the same call now gives a flow.
    basin.m_HighEarlyDischarge = 1;
    EXPECT_GT(basin.OrificeFlow(11.0f, 9.0f), 0.0f);
}

TEST_F(BasinStorageTest, OlderOrificeSettlesOnTheShortConduitEquation)
{
    // Zero selects the older equation, which treats the outlet as a short conduit of the given
    // size in millimetres, length, roughness and barrel count.
    basin.m_OrificeByDiameter = 0;
    basin.m_OutletSize = 300.0f;
    basin.m_ConduitCount = 2;
    basin.m_OutletLength = 10.0f;
    basin.m_OutletManningN = 0.013f;
    basin.m_EntryLoss = 0.5f;
    const double d = 0.3;
    // Manning friction does not depend on the flow: Kf is about 1.05 here, and with 1.0 for the
    // exit and 0.5 for the entry the two barrels pass about 0.43 m³/s under a head of 1.2 m.
    const double kf = 2 * kG * 0.013 * 0.013 * 10.0 / std::pow(d / 4.0, 4.0 / 3.0);
    const double expected = 2 * 3.14159 / 4.0 * d * d * std::sqrt(2 * kG * 1.2 / (kf + 1.0 + 0.5));
    EXPECT_NEAR(basin.OrificeFlow(11.2f, 10.0f), expected, 1e-4);
    EXPECT_FLOAT_EQ(basin.OrificeFlow(10.0f, 10.0f), 0.0f);

    // Formula 0 works from the roughness height, where friction depends on the flow. No closed
    // answer is used: the friction is recomputed from the returned flow, which must then satisfy
    // the equation within 0.5 %.
    g_FrictionFormula = 0;
    basin.m_OutletRoughnessK = 0.6f;
    const float q = basin.OrificeFlow(11.2f, 10.0f);
    // The Reynolds number belongs to one barrel, so the flow is halved before it is divided by the
    // barrel area.
    const double re = q / 2 * d / (0.7853975 * d * d * 1.14e-6);
    const double log = std::log(0.6 / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
    // The factor 1.325 is 0.25 × (ln 10)², which turns the usual form with log10 into one with the
    // natural logarithm.
    const double kfCw = 1.325 / (log * log) * 10.0 / d;
    EXPECT_NEAR(q, 2 * 3.14159 / 4.0 * d * d * std::sqrt(2 * kG * 1.2 / (kfCw + 1.5)), 0.005 * q);
}

TEST_F(BasinStorageTest, InletControlByOutletTypeAgainstHandCalculation)
{
    basin.m_OutletInvert = 10.0f;
    basin.m_ConduitCount = 2;
    const double f = std::pow(0.025 / 0.4, 0.05); // slope 1 % is taken as 0.025
    struct Case {
        int type;
        float level;
        double flow;
    } cases[] = {
        {CDetentionBasin::kOutletRectangularCulvert, 10.5f, 1.7 * 2 * 1.2 * std::pow(0.5, 1.5)},
        {CDetentionBasin::kOutletRectangularCulvert, 11.0f, 2.2 * 2 * 1.2 * std::pow(0.6, 0.89)},
        {CDetentionBasin::kOutletCircularCulvert, 10.3f, 1.5 * 2 * f * std::pow(0.3, 1.9) * std::pow(0.6, 0.6)},
        {CDetentionBasin::kOutletCircularCulvert, 10.6f, 1.38 * 2 * f * std::pow(0.6, 1.5) * 0.6},
        {CDetentionBasin::kOutletCircularCulvert, 11.0f, 1.62 * 2 * std::pow(0.6, 1.87)},
        {CDetentionBasin::kOutletCircularCulvert, 10.0005f, 0.0},
    };
    // The levels put the water below and above the top of the rectangular barrel, and at half,
    // exactly full and above full for the circular one. The last case is only 0.5 mm deep and
    // counts as no flow.
    for (const Case& c : cases) {
        basin.m_OutletType = c.type;
        // The size is a width in metres for a rectangular culvert but a diameter in millimetres
        // for a circular one, so 1.2 and 600 are both right.
        basin.m_OutletSize = c.type == CDetentionBasin::kOutletRectangularCulvert ? 1.2f : 600.0f;
        basin.m_OutletHeight = 0.6f;
        basin.m_OutletSlope = 1.0f;
        EXPECT_NEAR(basin.OutletInletControlFlow(c.level), c.flow, 1e-5 * std::max(1.0, c.flow))
            << c.type << " " << c.level;
    }
    // Steep barrels are capped at a slope of 0.361.
    basin.m_OutletSlope = 50.0f;
    // The basin still has the circular 600 mm type of the last case, so only the slope differs
    // from the 10.3 case above. Uncapped, 50 % would give a factor of 1.011 instead of 0.995.
    EXPECT_NEAR(basin.OutletInletControlFlow(10.3f),
                1.5 * 2 * std::pow(0.361 / 0.4, 0.05) * std::pow(0.3, 1.9) * std::pow(0.6, 0.6), 1e-6);
}

TEST_F(BasinStorageTest, OutletHeadLossAgainstHandCalculation)
{
    // Orifice: the velocity head through the vena contracta.
    const double v = 0.02 / (3.14159 / 4.0 * 0.15 * 0.15);
    // The velocity of 1.13 m/s in the full opening is divided by 0.61 for the contracted jet,
    // which gives a head loss of about 0.176 m.
    EXPECT_NEAR(basin.OutletHeadLoss(0.02f), v * v / (2 * kG * 0.61 * 0.61), 1e-5);
    // Circular conduit of two barrels under Manning: (Kf + Ke + 1) v² / 2g per barrel.
    basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    basin.m_OutletSize = 300.0f;
    basin.m_ConduitCount = 2;
    basin.m_OutletLength = 12.0f;
    basin.m_OutletManningN = 0.015f;
    basin.m_EntryLoss = 0.5f;
    const double kf = 2 * kG * 0.015 * 0.015 * 12.0 / std::pow(0.3 / 4.0, 4.0 / 3.0);
    // Half of the 0.2 m³/s goes through each barrel, and the loss is that of one barrel, about
    // 0.324 m, because parallel barrels share the same head difference.
    const double vb = 0.1 / (3.14159 / 4.0 * 0.09);
    EXPECT_NEAR(basin.OutletHeadLoss(0.2f), (kf + 1.5) * vb * vb / (2 * kG), 1e-5);
    // Another friction formula than the three gives no friction.
    g_FrictionFormula = 7;
    EXPECT_NEAR(basin.OutletHeadLoss(0.2f), 1.5 * vb * vb / (2 * kG), 1e-5);
    basin.m_OutletType = CDetentionBasin::kOutletPitOrSump;
    // A pit or sump outlet reports no head loss here, whatever the flow.
    EXPECT_FLOAT_EQ(basin.OutletHeadLoss(0.2f), 0.0f);
}

TEST_F(BasinStorageTest, NoOutgoingLinkMeansNoOutflowForEveryType)
{
    // Plenty of water and a high level leave the absent link as the only reason for a zero flow.
    basin.m_Volume = 1000.0;
    for (int type : {0, 1, 2, 3, 4}) {
        basin.m_OutletType = type;
        float tailwater = 9.0f;
        EXPECT_FLOAT_EQ(basin.OutletFlow(11.5f, tailwater, 3, 1.0f), 0.0f) << type;
    }
}

TEST_F(BasinStorageTest, FreeOutletMarkerGivesTheFreeDischargeNotMinusOne)
{
    Connect();
    basin.m_Volume = 1000.0;
    basin.m_OutletInvert = 10.0f;
    float tailwater = -999.0f;
    const float flow = basin.OutletFlow(11.0f, tailwater, 2, 1.0f);
    EXPECT_NEAR(flow, 1.9163699 / 4.0 * 0.0225 * std::sqrt(2 * kG * 0.925), 1e-6);
    // The flow is also stored in the outgoing link's series at the step asked for, not just
    // returned.
    EXPECT_FLOAT_EQ(outletFlows[2], flow);
}

TEST_F(BasinStorageTest, OutletFlowIsCappedByWhatTheBasinHolds)
{
    Connect(true);
    basin.m_Volume = 0.6; // 0.01 m³/s over a one-minute step
    inletFlows[1] = 0.002f;
    float tailwater = -999.0f;
    // Uncapped, the orifice would pass about 0.046 m³/s. The cap is the stored 0.6 m³ / 60 s =
    // 0.010 plus the inflow of the step before, 0.002 at step 1, which makes 0.012.
    const float flow = basin.OutletFlow(11.0f, tailwater, 2, 1.0f);
    EXPECT_NEAR(flow, 0.012, 1e-6);
    EXPECT_FLOAT_EQ(outletFlows[2], flow);
}

TEST_F(BasinStorageTest, CapTakesAnIncomingRouteLaggedByItsRoutingLagWhereTheLagApplies)
{
    Connect();
    COverflowRoute route;
    route.m_Kind = kKindOverflowRoute;
    route.m_RoutingLag = 3;
    // Each step that may be read has its own value, and the others are zero. Reading a wrong step
    // would therefore leave the cap at 0.010.
    std::vector<float> routed = {0.0f, 0.0f, 0.004f, 0.0f, 0.002f, 0.0f};
    route.m_CurrentOutflowSeries = routed.data();
    basin.m_IncomingLinks.AddTail(&route);
    CLossModel rational("Rational Method", 4);
    // At step 5 with 0.6 m³ stored over a one-minute step (0.01 m³/s): the route's routed outflow of
    // step 5 - 3 = 2 (0.004) where its lag applies, else of step 4 (0.002), one step late like a pipe.
    struct Case {
        int method;
        bool rationalMethod;
        double cap;
    };
    const Case cases[] = {
        {COverflowRoute::kRoutingTranslation, false, 0.014},   // simple translation: the lag applies
        {COverflowRoute::kRoutingSection, false, 0.012},       // a routing route: one step
        {COverflowRoute::kRoutingSection, true, 0.014},        // the Rational Method: the lag
    };
    for (const Case& c : cases) {
        route.m_RoutingMethod = c.method;
        g_DefaultHydrologicalModel = c.rationalMethod ? &rational : nullptr;
        basin.m_Volume = 0.6;
        float tailwater = -999.0f;
        EXPECT_NEAR(basin.OutletFlow(11.0f, tailwater, 5, 1.0f), c.cap, 1e-6) << c.method << c.rationalMethod;
    }
    // The global points at a local model, so it is cleared before that model goes out of scope.
    g_DefaultHydrologicalModel = nullptr;
    // The route must not keep a pointer to the local vector, which is destroyed before the route.
    route.m_CurrentOutflowSeries = nullptr;
}

// An outgoing channel whose upstream level rises with the flow handed to it.
class RisingLink : public CConveyance {
public:
    // The level depends on the flow already stored for the step, so outlet flow and tailwater have
    // to be solved together.
    float ComputeUpstreamLevel(int step, float) override { return 10.2f + 5.0f * m_CurrentSeries[step]; }
};

// With 0.0374 m³/s the tailwater rises to about 10.387, and the remaining head of 0.613 m gives
// the same flow back. Stopping at the first tailwater of 10.2 would give about 0.0427.
TEST_F(BasinStorageTest, TailwaterIterationSettlesOnTheOutletLinksLevel)
{
    RisingLink link;
    std::vector<float> flows(4, 0.0f);
    link.m_CurrentSeries = flows.data();
    basin.m_OutgoingLink = &link;
    basin.m_Volume = 1000.0;
    float tailwater = 10.2f;
    const float q = basin.OutletFlow(11.0f, tailwater, 1, 1.0f);
    // This tolerance is tight because the tailwater handed back must belong to the very flow left
    // in the series; the flow itself may be 1 % off where the iteration stops.
    EXPECT_NEAR(tailwater, 10.2f + 5.0f * flows[1], 1e-6);
    EXPECT_NEAR(q, 1.9163699 / 4.0 * 0.0225 * std::sqrt(2 * kG * (11.0 - tailwater)), 0.01 * q);
    EXPECT_NEAR(flows[1], q, 0.01 * q);
    // The link is a local object, so the basin has to drop its pointer before the link ends.
    basin.m_OutgoingLink = nullptr;
}

TEST_F(BasinStorageTest, CircularOutletWithAShallowEntranceGivesItsInletControlFlow)
{
    Connect();
    basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    basin.m_OutletSize = 375.0f;
    basin.m_OutletInvert = 9.9f;
    basin.m_OutletSlope = 1.0f;
    basin.m_OutletLength = 20.0f;
    float tailwater = 0.0f;
    const float qic = basin.OutletInletControlFlow(9.92f);
    // These two guards prove that the case really is a trickle, positive but under 0.001 m³/s.
    // Without them the equality below could pass for another reason.
    ASSERT_GT(qic, 0.0f);
    ASSERT_LT(qic, 0.001f);
    EXPECT_FLOAT_EQ(basin.CircularOutletFlow(9.92f, tailwater, 0, 0), qic);
}

TEST_F(BasinStorageTest, SubmergedCircularOutletObeysTheEnergyEquationAtItsTailwater)
{
    Connect();
    basin.m_OutletType = CDetentionBasin::kOutletCircularCulvert;
    basin.m_OutletSize = 375.0f;
    basin.m_OutletInvert = 9.9f;
    basin.m_OutletSlope = 1.0f;
    basin.m_OutletLength = 20.0f;
    basin.m_EntryLoss = 0.5f;
    // Either inlet control or the energy equation may govern at each level, so the checks state
    // the bounds first and test the energy equation only when it governs.
    for (float level : {10.8f, 11.5f}) {
        float tailwater = 0.0f;
        const float q = basin.CircularOutletFlow(level, tailwater, 0, 0);
        const float qic = basin.OutletInletControlFlow(level);
        ASSERT_GT(q, 0.0f);
        EXPECT_LE(q, qic);
        EXPECT_LT(tailwater, level);
        // Unless inlet control governs, the flow is the barrel's energy equation at the tailwater.
        if (q < qic) {
            // Friction is taken from the outgoing pipe at the returned flow, since it can vary
            // with it. The 1.5 is the entry loss of 0.5 plus one velocity head at the exit.
            const double kf = outlet.ComputeFrictionLossCoefficient(q);
            const double energy = 3.14159 / 4.0 * 0.375 * 0.375 * std::sqrt(2 * kG * (level - tailwater) / (kf + 1.5));
            EXPECT_NEAR(q, energy, 0.02 * q) << level;
        }
    }
    // A drowned outlet whose tailwater stands above the basin passes nothing.
    downstreamLevels[0] = 12.0f;
    // The method sets the tailwater itself from the downstream level of 12.0, which is above the
    // basin's 11.0, so the start value here does not matter.
    float tailwater = 0.0f;
    EXPECT_FLOAT_EQ(basin.CircularOutletFlow(11.0f, tailwater, 0, 0), 0.0f);
}

TEST_F(BasinStorageTest, RectangularOutletStaysWithinInletControlAndStopsWhenDrowned)
{
    Connect();
    basin.m_OutletType = CDetentionBasin::kOutletRectangularCulvert;
    basin.m_OutletSize = 0.9f;
    basin.m_OutletHeight = 0.45f;
    basin.m_OutletLength = 15.0f;
    basin.m_OutletInvert = 9.9f;
    basin.m_OutletSlope = 1.0f;
    basin.m_OutletManningN = 0.013f;
    basin.m_EntryLoss = 0.5f;
    const float q = basin.RectangularOutletFlow(11.0f, 0);
    EXPECT_GT(q, 0.0f);
    // Inlet control is an upper bound: barrel and tailwater can lower the flow but not raise it.
    EXPECT_LE(q, basin.OutletInletControlFlow(11.0f));
    downstreamLevels[0] = 11.5f;
    EXPECT_NEAR(basin.RectangularOutletFlow(11.0f, 0), 0.0, 1e-9);
}

TEST_F(BasinStorageTest, PitSumpOutletIsTheSmallerOfTheInletAndThePipe)
{
    Connect();
    basin.m_OutletType = CDetentionBasin::kOutletPitOrSump;
    basin.m_PitFamilyIndex = AddPitFamily();
    basin.m_PitSizeIndex = 0;
    basin.m_OutletInvert = 9.9f;
    basin.m_EntryLoss = 1.0f;
    // Depth 0.5 m above the floor: the sag table gives 0.1 m³/s.
    EXPECT_NEAR(basin.PitSumpInletCapacity(0.5f), 0.1, 1e-6);
    // For this outlet type the depth is measured from the basin floor at 10.0, not from the outlet
    // invert at 9.9.
    EXPECT_NEAR(basin.OutletInletControlFlow(10.5f), 0.1, 1e-6);
    const float q = basin.PitSumpOutletFlow(10.5f);
    EXPECT_GT(q, 0.0f);
    EXPECT_LE(q, 0.1f + 1e-6f);
    // Shallow over the pipe's downstream soffit: the pipe governs.
    const float shallow = basin.PitSumpOutletFlow(10.05f);
    EXPECT_LT(shallow, basin.OutletInletControlFlow(10.05f));
    // A size index that names no size gives zero capacity.
    basin.m_PitSizeIndex = 5;
    EXPECT_FLOAT_EQ(basin.PitSumpInletCapacity(0.5f), 0.0f);
}

TEST_F(BasinStorageTest, PitSumpOutletPipeTakesTheReynoldsNumberOfOneBarrel)
{
    // Two 375 mm barrels, 1000 m long, k 0.6 mm, from a sump whose inlet takes Qic = 0.2 m³/s at
    // 1 m; head 11.0 - 10.075 = 0.925 m over the downstream soffit, Ke 1. Each barrel carries 0.1:
    // Re = 0.1 x 0.375 / (0.7853975 x 0.375² x 1.14e-6) = 297834, Swamee-Jain
    // lambda = 0.25 / log10(0.6 / (3700 x 0.375) + 5.74 / Re^0.9)² = 0.0229474, and
    // Q = 2 x 3.14159 / 4 x 0.375² x sqrt(2 x 9.8 x 0.925 / (lambda x 1000 / 0.375 + 1)) = 0.119264
    // (the Reynolds number of the whole 0.2 would give 0.120269).
    Connect();
    g_FrictionFormula = 0;
    outlet.m_Barrels = 2;
    // The great length makes friction dominate, so the flow reacts clearly to the Reynolds number
    // used.
    outlet.m_Length = 1000.0f;
    basin.m_OutletType = CDetentionBasin::kOutletPitOrSump;
    basin.m_PitFamilyIndex = AddPitFamily();
    basin.m_PitSizeIndex = 0;
    basin.m_OutletInvert = 9.9f;
    basin.m_EntryLoss = 1.0f;
    ASSERT_NEAR(basin.OutletInletControlFlow(11.0f), 0.2, 1e-6);
    // The tolerance is far smaller than the 0.001 between the two readings, so using the flow of
    // both barrels in the Reynolds number would fail.
    EXPECT_NEAR(basin.PitSumpOutletFlow(11.0f), 0.119264, 2e-6);
}

// ----- Spill
// ----- Spill

TEST_F(BasinStorageTest, SpillSumsTheRoutesAndStoresEachRoutesFlow)
{
    COverflowRoute weir;
    weir.m_Kind = kKindOverflowRoute;
    weir.m_SpillMode = COverflowRoute::kSpillWeir;
    weir.m_WeirCoefficient = 1.7f;
    weir.m_CrestLength = 5.0f;
    weir.m_CrestLevel = 12.0f;
    COverflowRoute table;
    table.m_Kind = kKindOverflowRoute;
    table.m_SpillMode = COverflowRoute::kSpillTable;
    table.m_CrestLevel = 11.5f;
    table.m_SpillLevels = {11.5f, 12.5f};
    table.m_SpillFlows = {0.0f, 2.0f};
    // The series start at -1 so that a step left unwritten shows up.
    std::vector<float> weirFlows(5, -1.0f), tableFlows(5, -1.0f);
    weir.m_CurrentSeries = weirFlows.data();
    table.m_CurrentSeries = tableFlows.data();
    basin.m_OutgoingRoutes.AddTail(&weir);
    basin.m_OutgoingRoutes.AddTail(&table);

    const double weirFlow = 1.7 * 5.0 * std::pow(0.5, 1.5);
    EXPECT_NEAR(basin.SpillFlow(12.5f, 3), weirFlow + 2.0, 1e-5);
    EXPECT_NEAR(weirFlows[3], weirFlow, 1e-5);
    EXPECT_NEAR(tableFlows[3], 2.0, 1e-6);
    // Level 11.75 is a quarter of the way up the spill table, hence 0.5, but below the weir crest
    // at 12.0. The weir's step must still be written, as zero over the -1.
    EXPECT_NEAR(basin.SpillFlow(11.75f, 1), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(weirFlows[1], 0.0f);
    // Without routes nothing spills. The list also gives up its pointers before the two local
    // routes end.
    basin.m_OutgoingRoutes.RemoveAll();
    EXPECT_FLOAT_EQ(basin.SpillFlow(12.5f, 3), 0.0f);
}

// ----- Infiltration

TEST_F(BasinStorageTest, InfiltrationThroughTheFloorAlone)
{
    basin.m_FloorPermeable = 1;
    basin.m_HydraulicConductivity = 1e-5f;
    basin.BuildInfiltrationRating();
    ASSERT_EQ(basin.GetInfiltrationRatingCount(), 2);
    // Floor infiltration does not vary with the level, so two rows suffice, the second 100 m above
    // the floor: 100 m² × 1e-5 m/s = 1e-3 m³/s at both.
    EXPECT_FLOAT_EQ(basin.m_InfiltrationRatingLevels[1], 110.0f);
    EXPECT_NEAR(basin.InfiltrationAtLevel(10.7f), 1e-3, 1e-9);
    basin.m_FloorPermeable = 0;
    basin.BuildInfiltrationRating();
    EXPECT_EQ(basin.GetInfiltrationRatingCount(), 0);
    EXPECT_FLOAT_EQ(basin.InfiltrationAtLevel(10.7f), 0.0f);
}

TEST_F(BasinStorageTest, InfiltrationThroughSlopingSquareWalls)
{
    // Square plan, side 10 m at 10 and 20 m at 11: each wall leans out 5 m over 1 m of height.
    basin.m_FloorPermeable = 1;
    basin.m_WallsPermeable = 1;
    basin.m_HydraulicConductivity = 1e-5f;
    basin.m_InfiltrationLevels = {10.0f, 11.0f};
    basin.m_InfiltrationPerimeters = {40.0f, 80.0f};
    basin.BuildInfiltrationRating();
    // One layer is rated in ten equal parts, which makes eleven rows; row 10 is the top at 11.0.
    ASSERT_EQ(basin.GetInfiltrationRatingCount(), 11);
    const double floor = 100.0 * 1e-5;
    // Four trapezoids with a mean width of 15 m and a sloping length of 5.10 m give about 306 m²
    // of wall, and 0.00306 m³/s.
    const double walls = 4.0 * 15.0 * std::sqrt(1.0 + 25.0) * 1e-5;
    EXPECT_NEAR(basin.m_InfiltrationRatingFlows[0], floor, 1e-9);
    EXPECT_NEAR(basin.m_InfiltrationRatingLevels[10], 11.0, 1e-5);
    EXPECT_NEAR(basin.m_InfiltrationRatingFlows[10], floor + walls, 1e-8);
    // At half depth the side is 15 m, so the mean width is 12.5 m and the sloping length 2.55 m.
    // Level 10.5 falls on a row of the rating, so no interpolation error enters.
    const double halfWalls = 4.0 * 12.5 * std::sqrt(0.25 + 6.25) * 1e-5;
    EXPECT_NEAR(basin.InfiltrationAtLevel(10.5f), floor + halfWalls, 1e-8);
}

TEST_F(BasinStorageTest, InfiltrationThroughVerticalRectangularWalls)
{
    // A 20 m by 10 m plan with vertical walls: 60 m² of wall per metre of depth.
    basin.m_StorageLevels = {10.0f, 12.0f};
    basin.m_StorageValues = {200.0f, 200.0f};
    basin.m_WallsPermeable = 1;
    basin.m_HydraulicConductivity = 2e-6f;
    basin.m_InfiltrationLevels = {10.0f, 12.0f};
    // The perimeter has to come from this table: a square of 200 m² would have only 56.6 m.
    basin.m_InfiltrationPerimeters = {60.0f, 60.0f};
    basin.BuildInfiltrationRating();
    ASSERT_EQ(basin.GetInfiltrationRatingCount(), 11);
    // The floor is not permeable in this test, so infiltration starts from zero at the floor and
    // comes from the walls alone.
    EXPECT_FLOAT_EQ(basin.m_InfiltrationRatingFlows[0], 0.0f);
    EXPECT_NEAR(basin.m_InfiltrationRatingFlows[10], 120.0 * 2e-6, 1e-10);
}

TEST_F(BasinStorageTest, InfiltrationHydrographNearTheFloorTakesNoMoreThanArrives)
{
    basin.m_FloorPermeable = 1;
    basin.m_HydraulicConductivity = 1e-4f; // 0.01 m³/s through the floor
    basin.BuildInfiltrationRating();
    // At the floor only the arriving 0.004 can soak away. At 0.5 mm more arrives than the floor
    // takes, so 0.01 applies. At 0.5 m deep the stored water feeds the full 0.01 although nothing
    // arrives.
    const float stepLevels[] = {10.0f, 10.0005f, 10.5f};
    const float inflow[] = {0.004f, 0.02f, 0.0f};
    std::vector<float> out;
    basin.ComputeInfiltrationHydrograph(out, stepLevels, 3, inflow);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0], 0.004, 1e-7);
    EXPECT_NEAR(out[1], 0.01, 1e-7);
    EXPECT_NEAR(out[2], 0.01, 1e-7);
}

} // namespace
