// Irregular sections: building the transect from a cross-section (banks, stations, roughness and the
// tables), and the geometry the engine reads from it.

#include "CurrentProceduresTest.h"
#include "conveyance/CrossSection.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/Transect.h"
#include "solvers/UnitFactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kFoot = 0.3048;

class TransectTest : public CurrentProceduresTest {
protected:
    // The transect record is large (two 1500-station arrays): kept on the heap.
    std::unique_ptr<UnsteadyTransectRecord> m_Transect = std::make_unique<UnsteadyTransectRecord>();

    static void SetSection(CCrossSection& section, const std::vector<float>& x, const std::vector<float>& rl,
                           const char* mainN, const char* leftN = "", const char* rightN = "")
    {
        section.SetPoints(x, rl);
        section.m_MainN = mainN;
        section.m_LOBn = leftN;
        section.m_ROBn = rightN;
    }

    // The engine's section of a built transect, as the engine sets it up.
    UnsteadyCrossSection EngineSection() const
    {
        UnsteadyCrossSection xs;
        xs.m_Shape = kSectionIrregular;
        xs.m_Transect = m_Transect.get();
        xs.m_FullDepth = m_Transect->m_FullDepth;
        xs.m_FullArea = m_Transect->m_FullArea;
        xs.m_FullRadius = m_Transect->m_FullRadius;
        xs.m_MaxWidth = m_Transect->m_MaxWidth;
        xs.m_FullSectionFactor = xs.m_FullArea * std::cbrt(xs.m_FullRadius * xs.m_FullRadius);
        xs.m_MaxSectionFactor = xs.m_FullSectionFactor;
        return xs;
    }
};

// A channel 4 m wide between vertical walls 2 m high, n 0.03, one sub-section.
// Row i at water depth w = 2 i / 25 m: A = 4 w, P = 4 + 2 w, K = 1.486 / n A (A/P)^(2/3), so the
// radius (K n / 1.49 / A)^1.5 = (1.486 / 1.49)^1.5 A / P. In ft at the top: A = 8 / 0.3048²
// = 86.111283, R = 0.995977 × 86.111283 / (8 / 0.3048) = 3.267637.
TEST_F(TransectTest, WalledChannelTables)
{
    CCrossSection section;
    SetSection(section, {0.0f, 0.0f, 4.0f, 4.0f}, {2.0f, 0.0f, 0.0f, 2.0f}, "0.03");
    ASSERT_TRUE(BuildTransectFromCrossSection(*m_Transect, section));
    const UnsteadyTransectRecord& t = *m_Transect;
    EXPECT_EQ(t.m_PointCount, 4);
    EXPECT_EQ(t.m_TableSize, 26);
    EXPECT_NEAR(t.m_FullDepth, 2.0 / kFoot, 1e-5);
    EXPECT_NEAR(t.m_FullArea, 86.111283, 1e-4);
    EXPECT_NEAR(t.m_FullRadius, 3.267637, 1e-5);
    EXPECT_NEAR(t.m_MaxWidth, 4.0 / kFoot, 1e-5);
    EXPECT_FLOAT_EQ(t.m_MainChannelN, 0.03f);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t.m_AreaTable[i], i / 25.0, 1e-12);
        EXPECT_EQ(t.m_WidthTable[i], i == 0 ? 0.0 : 1.0);
    }
    // The radius rows relative to the top: (A/P)_i / (A/P)_25, at row 12 (w = 0.96 m)
    // (3.84 / 5.92) / (8 / 8) = 0.648649.
    EXPECT_NEAR(t.m_RadiusTable[12], 3.84 / 5.92, 1e-9);
    EXPECT_EQ(t.m_RadiusTable[0], 0.0);

    // What the engine reads: half way up, half the area; the radius between rows 12 and 13:
    // 3.267637 × (0.648649 + 4.16 / 6.08) / 2 = 2.177650.
    const UnsteadyCrossSection xs = EngineSection();
    const double half = t.m_FullDepth / 2.0;
    EXPECT_NEAR(SectionAreaAtDepth(xs, half), t.m_FullArea / 2.0, 1e-4);
    EXPECT_NEAR(SectionDepthForArea(xs, t.m_FullArea / 2.0), half, 1e-5);
    EXPECT_NEAR(SectionRadiusAtDepth(xs, half), 2.177650, 1e-5);
    EXPECT_NEAR(SectionRadiusForArea(xs, t.m_FullArea / 2.0), 2.177650, 1e-5);
    EXPECT_NEAR(SectionWidthAtDepth(xs, half), 4.0 / kFoot, 1e-4);
    // S = A R^(2/3) = 43.055642 × 2.177650^(2/3).
    EXPECT_NEAR(SectionFactorForArea(xs, t.m_FullArea / 2.0), 43.055642 * std::pow(2.177650, 2.0 / 3.0), 1e-3);
    EXPECT_FALSE(IsClosedSection(xs));
}

TEST_F(TransectTest, DepthsAboveTheTableExtendOnlyWhenAsked)
{
    CCrossSection section;
    SetSection(section, {0.0f, 0.0f, 4.0f, 4.0f}, {2.0f, 0.0f, 0.0f, 2.0f}, "0.03");
    ASSERT_TRUE(BuildTransectFromCrossSection(*m_Transect, section));
    const UnsteadyCrossSection xs = EngineSection();
    const double yf = xs.m_FullDepth, af = xs.m_FullArea;
    EXPECT_NEAR(SectionAreaAtDepth(xs, 1.2 * yf), af, 1e-4);
    EXPECT_NEAR(SectionDepthForArea(xs, 1.2 * af), yf, 1e-5);
    // With "ExtrapolateXS.yes" the last interval goes on (the area rises by Af / 25 a step), and the
    // depth for an area follows it.
    g_ExtrapolateSections = 1;
    EXPECT_NEAR(SectionAreaAtDepth(xs, 1.2 * yf), 1.2 * af, 1e-3);
    EXPECT_NEAR(SectionDepthForArea(xs, 1.2 * af), 1.2 * yf, 1e-5);
}

// A main channel 4 m wide and 1 m deep between vertical banks at 10 and 14 m, with floodplains
// 10 m wide to walls 3 m high at 0 and 24 m: n 0.05 on the floodplains, 0.025 in the channel.
TEST_F(TransectTest, CompoundChannelWeighsTheConveyanceOfItsSubsections)
{
    CCrossSection section;
    SetSection(section, {0.0f, 0.0f, 10.0f, 10.0f, 14.0f, 14.0f, 24.0f, 24.0f},
               {3.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 3.0f}, "0.025", "0.05", "0.05");
    section.m_LeftBankX = "10";
    section.m_RightBankX = "14";
    ASSERT_TRUE(BuildTransectFromCrossSection(*m_Transect, section));
    const UnsteadyTransectRecord& t = *m_Transect;
    EXPECT_FLOAT_EQ(t.m_LeftBankStation, static_cast<float>(10.0f / 0.3048f));
    EXPECT_FLOAT_EQ(t.m_LeftN, 0.05f);
    EXPECT_FLOAT_EQ(t.m_MainN, 0.025f);

    // Hand values, in ft, at water depth w (m): in the channel only (w <= 1): A = 4 w, P = 4 + 2 w;
    // above it the channel (A = 4 w, P = 4 + 1 + 1, both bank walls below the water belonging to it)
    // and two floodplains (A = 10 (w − 1), P = 10 + (w − 1)) each with its own n:
    // R = (Σ 1.486 / n A (A/P)^(2/3) × 0.025 / 1.49 / ΣA)^1.5.
    // Row 25 (w = 3): A = 559.723342 ft², R = 2.822502 ft; Wm = 24 m = 78.740157 ft.
    EXPECT_NEAR(t.m_FullDepth, 3.0 / kFoot, 1e-5);
    EXPECT_NEAR(t.m_FullArea, 559.723342, 1e-3);
    EXPECT_NEAR(t.m_FullRadius, 2.822502, 1e-5);
    EXPECT_NEAR(t.m_MaxWidth, 78.740157, 1e-4);
    // Row 8 (w = 0.96, channel only): A = 41.333416, R = 2.119549, W = 4 m.
    EXPECT_NEAR(t.m_AreaTable[8] * t.m_FullArea, 41.333416, 1e-4);
    EXPECT_NEAR(t.m_RadiusTable[8] * t.m_FullRadius, 2.119549, 1e-5);
    EXPECT_NEAR(t.m_WidthTable[8] * t.m_MaxWidth, 4.0 / kFoot, 1e-4);
    // Row 9 (w = 1.08, the floodplains just flooded): A = 63.722350, R = 1.561239 (less than the
    // channel alone had: the shallow rough floodplains add area but little conveyance), W = 24 m.
    EXPECT_NEAR(t.m_AreaTable[9] * t.m_FullArea, 63.722350, 1e-4);
    EXPECT_NEAR(t.m_RadiusTable[9] * t.m_FullRadius, 1.561239, 1e-5);
    EXPECT_NEAR(t.m_WidthTable[9], 1.0, 1e-12);
}

TEST_F(TransectTest, BlankBanksFallBackToTheEndPointsAndTheLowerEndSetsTheDepth)
{
    CCrossSection section;
    // Ends at 3 m and 2 m above a bed at 0.5 m: Yf = 1.5 m from the lower end.
    SetSection(section, {-2.0f, 0.0f, 3.0f, 5.0f}, {3.0f, 0.5f, 0.5f, 2.0f}, "0.04");
    ASSERT_TRUE(BuildTransectFromCrossSection(*m_Transect, section));
    EXPECT_FLOAT_EQ(m_Transect->m_LeftBankStation, -2.0f / 0.3048f);
    EXPECT_FLOAT_EQ(m_Transect->m_RightBankStation, 5.0f / 0.3048f);
    EXPECT_NEAR(m_Transect->m_FullDepth, 1.5 / kFoot, 1e-5);
    EXPECT_FLOAT_EQ(m_Transect->m_StationLevels[1], 0.5f / 0.3048f);
    // Overbank n left blank take the main channel's.
    EXPECT_FLOAT_EQ(m_Transect->m_LeftN, 0.04f);
    EXPECT_FLOAT_EQ(m_Transect->m_RightN, 0.04f);
}

TEST_F(TransectTest, FlowCorrectionFactorDividesTheRoughness)
{
    CCrossSection section;
    SetSection(section, {0.0f, 0.0f, 4.0f, 4.0f}, {2.0f, 0.0f, 0.0f, 2.0f}, "0.03", "0.06", "0.09");
    const struct {
        double version;
        int ensembles;
        const char* factor;
        float mainN;
    } cases[] = {
        {2020.061, 0, "1.5", 0.02f},   // current procedures: 0.03 / 1.5
        {2014.09, 0, "1.5", 0.03f},    // not above 2014.09
        {2014.09, 1, "1.5", 0.02f},    // ensembles
        {2020.061, 0, "", 0.03f},      // a blank factor (a copied section) corrects nothing
        {2020.061, 0, "0", 0.03f},     // nor does a factor of 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        g_ProceduresVersion = c.version;
        g_EnsembleMode = c.ensembles;
        section.m_FlowCorrectionFactor = c.factor;
        *m_Transect = UnsteadyTransectRecord();
        ASSERT_TRUE(BuildTransectFromCrossSection(*m_Transect, section));
        EXPECT_FLOAT_EQ(m_Transect->m_MainN, c.mainN);
        EXPECT_FLOAT_EQ(m_Transect->m_MainChannelN, c.mainN);
        EXPECT_FLOAT_EQ(m_Transect->m_LeftN, 2.0f * c.mainN);
        EXPECT_FLOAT_EQ(m_Transect->m_RightN, 3.0f * c.mainN);
        EXPECT_TRUE(std::isfinite(m_Transect->m_FullRadius));
    }
}

TEST_F(TransectTest, RoughnessSetIsTakenWholeOrNotAtAll)
{
    UnsteadyTransectRecord& t = *m_Transect;
    ASSERT_TRUE(SetTransectRoughness(t, 0.0f, 0.0f, 0.03f));
    EXPECT_EQ(t.m_LeftN, 0.03f);
    EXPECT_EQ(t.m_RightN, 0.03f);
    ASSERT_TRUE(SetTransectRoughness(t, 0.05f, 0.0f, 0.0f));   // 0 keeps the stored value
    EXPECT_EQ(t.m_LeftN, 0.05f);
    EXPECT_EQ(t.m_RightN, 0.03f);
    EXPECT_EQ(t.m_MainN, 0.03f);
    EXPECT_FALSE(SetTransectRoughness(t, 0.07f, 0.08f, -0.01f));
    EXPECT_EQ(t.m_LeftN, 0.05f);
    EXPECT_EQ(t.m_RightN, 0.03f);
    EXPECT_EQ(t.m_MainN, 0.03f);
}

TEST_F(TransectTest, StationsBeyondTheLimitAreIgnored)
{
    UnsteadyTransectRecord& t = *m_Transect;
    EXPECT_EQ(AddTransectStation(t, 1.0f, 5.0f), kTransectStationAdded);
    EXPECT_EQ(AddTransectStation(t, 0.5f, 4.0f), kTransectStationOutOfOrder);   // kept all the same
    EXPECT_EQ(t.m_PointCount, 2);
    for (int i = 2; i < UnsteadyTransectRecord::kMaxPoints; ++i) AddTransectStation(t, 1.0f + i, 0.0f);
    EXPECT_EQ(t.m_PointCount, 1500);
    EXPECT_EQ(AddTransectStation(t, 9999.0f, 9.0f), kTransectStationIgnored);
    EXPECT_EQ(t.m_PointCount, 1500);
    EXPECT_EQ(t.m_StationOffsets[1499], 1500.0f);
}

TEST_F(TransectTest, SectionsThatHoldNoWaterBuildNoTables)
{
    struct Case {
        const char* name;
        std::vector<float> x, rl;
    };
    const Case cases[] = {
        {"two points", {0.0f, 4.0f}, {1.0f, 1.0f}},
        {"no points", {}, {}},
        {"ends below the bed", {0.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCrossSection section;
        SetSection(section, c.x, c.rl, "0.03");
        EXPECT_FALSE(BuildTransectFromCrossSection(*m_Transect, section));
        EXPECT_EQ(m_Transect->m_FullDepth, 0.0f);
        EXPECT_EQ(m_Transect->m_FullArea, 0.0f);
        const UnsteadyCrossSection xs = EngineSection();
        for (const double v : {0.0, 1.0}) {
            EXPECT_EQ(SectionAreaAtDepth(xs, v), 0.0);
            EXPECT_EQ(SectionDepthForArea(xs, v), 0.0);
            EXPECT_EQ(SectionRadiusAtDepth(xs, v), 0.0);
            EXPECT_EQ(SectionFactorForArea(xs, v), 0.0);
            EXPECT_EQ(SectionFactorSlope(xs, v), 0.0);
        }
    }
}

TEST(UnitFactor, EngineUnitsByQuantityAndProcedures)
{
    const double saved = g_ProceduresVersion;
    g_ProceduresVersion = 2018.02;
    EXPECT_EQ(GetUnitFactor(3), 0.3048f);
    EXPECT_EQ(GetUnitFactor(5), 0.02832f);
    EXPECT_EQ(GetUnitFactor(9), 0.02832f);
    EXPECT_EQ(GetUnitFactor(12), 0.02832f);
    EXPECT_EQ(GetUnitFactor(0), 1097280.0f);
    EXPECT_EQ(GetUnitFactor(4), 9.2903e-6f);
    EXPECT_EQ(GetUnitFactor(8), 1e-6f);
    // Below 2018.02 every quantity below flow, volumes too, takes 0.3048.
    g_ProceduresVersion = 2018.01;
    EXPECT_EQ(GetUnitFactor(5), 0.3048f);
    EXPECT_EQ(GetUnitFactor(0), 0.3048f);
    EXPECT_EQ(GetUnitFactor(9), 0.02832f);
    g_ProceduresVersion = saved;
}

} // namespace
