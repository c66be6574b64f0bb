// Pit inlet capacity (sag and on-grade tables, the old inlet relations, blockage and lid), the pond
// geometry, the capture of a basic-model step, the on-grade bypass and inlet sizing in design runs.
// Expected values are worked by hand from the tables given.

#include "PitFixture.h"

#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "rainfall/Storm.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// A link standing in for an overflow route or an outlet pipe, with a flow series of its own.
struct TestLink {
    explicit TestLink(int kind, int steps = 8)
        : series(static_cast<std::size_t>(steps), 0.0f)
    {
        link.m_Kind = kind;
        link.m_CurrentSeries = series.data();
    }
    ~TestLink() { link.m_CurrentSeries = nullptr; }
    CConveyance link;
    std::vector<float> series;
};

class PitInletTest : public PitFixture {
protected:
    // Sag table with four points: (0, 0), (0.25, 0.05), (0.5, 0.08), (0.75, 0.1).
    static PitFixture::SizeTables SagFour()
    {
        return {{}, {}, {0.0f, 0.25f, 0.5f, 0.75f}, {0.0f, 0.05f, 0.08f, 0.1f}, "S4"};
    }
    // On-grade table: (0, 0), (0.05, 0.05), (0.1, 0.08), (0.2, 0.12); the first point captures all.
    static PitFixture::SizeTables OnGradeFour()
    {
        return {{0.0f, 0.05f, 0.1f, 0.2f}, {0.0f, 0.05f, 0.08f, 0.12f}, {}, {}, "G4"};
    }
};

TEST_F(PitInletTest, SagTablesAreReadAlongLinesAndParabolas)
{
    const int family = AddFamily("Sag", {SagFour(),
                                         {{}, {}, {0.0f, 0.3f}, {0.0f, 0.15f}, "two"},
                                         {{}, {}, {0.0f, 0.3f}, {0.1f, 0.1f}, "flat"},
                                         {{}, {}, {0.0f, 0.1f, 0.2f, 0.3f}, {0.0f, 0.05f, 0.1f, 0.1f}, "level end"}});
    struct Case { int size; float blocking; float depth; double expected; };
    const Case cases[] = {
        {1, 0.0f, 0.15f, 0.075},     // the straight line through two points
        {1, 0.0f, 0.4f, 0.2},        // extended beyond the last point
        {1, 0.5f, 0.15f, 0.0375},    // blockage halves it
        {2, 0.0f, 0.9f, 0.1},        // two equal capacities hold at any depth
        {0, 0.0f, 0.375f, 0.0675},   // equally near two points: the lower one's parabola, 0.24x - 0.16x²
        {0, 0.5f, 0.375f, 0.03375},
        {0, 0.0f, 0.625f, 0.09125},  // the parabola through the last three points
        {0, 0.0f, 2.0f, 0.1},        // beyond the table never below the last capacity
        {3, 0.0f, 2.0f, 0.1},        // equal last capacities hold beyond the table
        {0, 0.0f, -0.1f, 0.0},       // no depth, no capacity
    };
    for (const Case& c : cases) {
        auto pit = MakePit(CPit::kSag, family, c.size);
        pit->m_BlockingFactor = c.blocking;
        EXPECT_NEAR(pit->ComputeInletCapacity(c.depth), c.expected, 1e-6) << c.size << " at " << c.depth;
    }
}

TEST_F(PitInletTest, OnGradeTablesCaptureUpToTheirFlow)
{
    const int family = AddFamily("On grade", {OnGradeFour(),
                                              {{0.0f, 0.2f}, {0.0f, 0.1f}, {}, {}, "two"},
                                              {{0.0f, 0.2f}, {0.05f, 0.05f}, {}, {}, "flat"}});
    struct Case { int size; int mode; float blocking; float approach; double expected; };
    const Case cases[] = {
        {0, 0, 0.0f, 0.03f, 0.03},        // all of it up to the first point that captures everything
        {0, 0, 0.5f, 0.03f, 0.015},
        {0, 0, 0.0f, 0.07f, 0.0644},      // parabola through the first three points: 1.2x - 4x²
        {0, 0, 0.0f, 0.15f, 0.103333},    // parabola through the last three points
        {0, 0, 0.0f, 0.5f, 0.12},         // beyond the table at least the last captured flow
        {0, 0, 0.2f, 0.08f, 0.05504},     // old blockage theory: read at 0.08, times 0.8
        {0, 1, 0.2f, 0.08f, 0.064},       // new theory: read at 0.08 / 0.8 = 0.1, times 0.8
        {1, 0, 0.0f, 0.1f, 0.05},         // a line through two points
        {1, 0, 0.0f, 0.3f, 0.15},
        {2, 0, 0.0f, 0.3f, 0.05},         // two equal captured flows
    };
    for (const Case& c : cases) {
        g_OnGradeBlockageMode = c.mode;
        auto pit = MakePit(CPit::kOnGrade, family, c.size);
        pit->m_BlockingFactor = c.blocking;
        EXPECT_NEAR(pit->ComputeInletCapacity(c.approach), c.expected, 1e-6) << c.size << " at " << c.approach;
    }
}

TEST_F(PitInletTest, LidFullBlockageAndIlludasPits)
{
    const int family = AddFamily("F", {SagFour(), OnGradeFour()});
    auto sag = MakePit(CPit::kSag, family, 0);
    auto onGrade = MakePit(CPit::kOnGrade, family, 1);
    auto illudas = MakePit(CPit::kIlludas);
    for (CPit* pit : {sag.get(), onGrade.get()}) {
        EXPECT_GT(pit->ComputeInletCapacity(0.15f), 0.0f);
        pit->m_BlockingFactor = 1.0f;
        EXPECT_EQ(pit->ComputeInletCapacity(0.15f), 0.0f);
        pit->m_BlockingFactor = 0.0f;
        pit->BoltDownLid() = 1;
        EXPECT_EQ(pit->ComputeInletCapacity(0.15f), 0.0f);
    }
    for (float blocking : {0.0f, 0.5f, 0.9999f}) {
        illudas->m_BlockingFactor = blocking;
        EXPECT_EQ(illudas->ComputeInletCapacity(0.0f), 9999.0f) << blocking;
    }
    illudas->BoltDownLid() = 1;
    EXPECT_EQ(illudas->ComputeInletCapacity(0.0f), 0.0f);
}

TEST_F(PitInletTest, OldInletRelations)
{
    g_PitDataFormat = 0;
    auto sag = MakePit(CPit::kSag);
    sag->m_Coefficients[0] = 0.01f;
    sag->m_Coefficients[1] = 0.5f;
    sag->m_Coefficients[2] = 1.5f;
    sag->m_BlockingFactor = 0.5f;
    EXPECT_NEAR(sag->ComputeInletCapacity(0.16f), 0.5 * (0.01 + 0.5 * 0.064), 1e-6);
    EXPECT_EQ(sag->ComputeInletCapacity(-0.2f), 0.0f);

    auto onGrade = MakePit(CPit::kOnGrade);
    onGrade->m_Coefficients[0] = 0.001f;
    onGrade->m_Coefficients[1] = 0.5f;
    onGrade->m_Coefficients[2] = -1.0f;
    onGrade->m_Coefficients[3] = 2.0f;
    EXPECT_NEAR(onGrade->ComputeInletCapacity(0.1f), 0.041, 1e-6);
}

TEST_F(PitInletTest, AnotherSizeCanBeAskedFor)
{
    const int family = AddFamily("F", {SagFour(), {{}, {}, {0.0f, 0.3f}, {0.0f, 0.15f}, "two"}});
    auto pit = MakePit(CPit::kSag, family, 0);
    EXPECT_NEAR(pit->ComputeInletCapacity(0.15f, g_PitFamilyList[0]->GetSize(1)), 0.075, 1e-6);
    // Without a size in the data base the pit has no capacity.
    pit->m_SizeIndex = 5;
    EXPECT_EQ(pit->ComputeInletCapacity(0.15f), 0.0f);
}

TEST_F(PitInletTest, InfiniteCapacityOnlyWhenTheTableEndsCapturingAll)
{
    const int family = AddFamily("F", {OnGradeFour(), {{0.0f, 0.2f}, {0.0f, 0.2f}, {}, {}, "all"}});
    auto pit = MakePit(CPit::kOnGrade, family, 0);
    EXPECT_FALSE(pit->HasInfiniteInletCapacity());
    pit->m_SizeIndex = 1;
    EXPECT_TRUE(pit->HasInfiniteInletCapacity());
    pit->m_PitKind = CPit::kSag;
    EXPECT_FALSE(pit->HasInfiniteInletCapacity());
}

TEST_F(PitInletTest, SagInletAreaFromItsCapacityAtATenthOfAMetre)
{
    const int family = AddFamily("F", {{{}, {}, {0.0f, 1.0f}, {0.0f, 0.539f}, "line"}});
    auto pit = MakePit(CPit::kSag, family, 0);
    EXPECT_NEAR(pit->EstimateSagPitArea(), 0.0625 * 0.0625, 1e-7);
    pit->m_PitKind = CPit::kOnGrade;
    EXPECT_EQ(pit->EstimateSagPitArea(), -1.0f);
    pit->m_PitKind = CPit::kSag;
    g_PitDataFormat = 0;
    EXPECT_EQ(pit->EstimateSagPitArea(), -1.0f);
}

// ---------------------------------------------------------------------------------------------
// The pond

// A sag pit with a full ponded volume of 7 m³ at a full depth of 1 m above its surface at 10 m: the
// frustum's plan area is 3 m² at the surface and 12 m² at full depth.
std::unique_ptr<CPit> SevenCubicMetrePond(int family = -1, int size = -1)
{
    auto pit = std::make_unique<CPit>(CPit::Temporary{});
    pit->m_PitKind = CPit::kSag;
    pit->m_FamilyIndex = family;
    pit->m_SizeIndex = size;
    pit->m_FullDepth = 1.0f;
    pit->m_Coefficients[3] = 7.0f;
    pit->m_SurfaceLevelText = "10";
    pit->m_SurfaceLevel = 10.0f;
    pit->m_BlockingFactor = 0.0f;
    return pit;
}

TEST_F(PitInletTest, PondDepthAndVolumeOfTheFrustum)
{
    auto pit = SevenCubicMetrePond();
    struct Case { float volume; double depth; };
    for (const Case& c : {Case{7.0f, 1.0}, Case{0.0f, 0.0}, Case{3.5f, std::cbrt(4.5) - 1.0}, Case{2.375f, 0.5},
                          Case{50.0f, 1.0}}) {
        EXPECT_NEAR(pit->PondingDepthFor(c.volume), c.depth, 1e-5) << c.volume;
        EXPECT_NEAR(pit->GetPondingDepth(c.volume, 0, 0), c.depth, 1e-5) << c.volume;
    }
    pit->m_StoredVolume = 3.5f;
    EXPECT_NEAR(pit->PondingDepthFor(-1.0f), std::cbrt(4.5) - 1.0, 1e-5);

    EXPECT_NEAR(pit->PondVolumeAtLevel(11.0f), 7.0, 1e-4);
    EXPECT_NEAR(pit->PondVolumeAtLevel(10.5f), 2.375, 1e-4);
    EXPECT_EQ(pit->PondVolumeAtLevel(9.0f), 0.0f);

    // Not a sag pit, or no full depth: no pond.
    pit->m_FullDepth = 0.0005f;
    EXPECT_EQ(pit->PondingDepthFor(3.5f), 0.0f);
    pit->m_FullDepth = 1.0f;
    pit->m_PitKind = CPit::kOnGrade;
    EXPECT_EQ(pit->PondingDepthFor(3.5f), 0.0f);
}

TEST_F(PitInletTest, PondTableGivesVolumeAndInTheFullUnsteadyModelDepth)
{
    auto pit = SevenCubicMetrePond();
    pit->m_HasPondTable = 1;
    pit->m_PondElevations = {10.0f, 11.0f};
    pit->m_PondAreas = {2.0f, 4.0f};
    EXPECT_NEAR(pit->PondVolumeAtLevel(11.0f), 3.0, 1e-6);
    EXPECT_NEAR(pit->PondVolumeAtLevel(10.5f), 1.25, 1e-6);
    EXPECT_NEAR(pit->PondVolumeAtLevel(12.0f), 7.0, 1e-6);   // the last area above the table
    EXPECT_EQ(pit->PondVolumeAtLevel(9.5f), 0.0f);

    // The basic model keeps the frustum's depth; the full unsteady model reads the table.
    EXPECT_NEAR(pit->PondingDepthFor(1.25f), std::cbrt(1.0 + 1.25) - 1.0, 1e-5);
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    EXPECT_NEAR(pit->PondingDepthFor(1.25f), 0.5, 1e-5);
    EXPECT_NEAR(pit->PondingDepthFor(1.5f), (std::sqrt(10.0) - 2.0) / 2.0, 1e-5);
}

TEST_F(PitInletTest, StepCapacityOfASagPitReadsTheDepthOfItsStoredVolume)
{
    const int family = AddFamily("F", {{{}, {}, {0.0f, 1.0f}, {0.0f, 0.5f}, "line"}});
    auto pit = SevenCubicMetrePond(family, 0);
    pit->m_MinorSafeDepth = 0.2f;
    pit->m_MajorSafeDepth = 0.4f;
    EXPECT_NEAR(pit->ComputeStepInletCapacity(3.5f), 0.5 * (std::cbrt(4.5) - 1.0), 1e-5);

    // With the Rational Method the depth is the full depth, limited by the safe depth of the run.
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    struct Case { int set; int lite; double expected; };
    for (const Case& c : {Case{2, 0, 0.1}, Case{1, 0, 0.2}, Case{1, 1, 0.5}}) {
        g_RunStormSet = c.set;
        g_LiteHydraulics = c.lite;
        EXPECT_NEAR(pit->ComputeStepInletCapacity(0.0f), c.expected, 1e-6) << c.set << c.lite;
    }
}

// The old sag relation VCAP1 + VCAP2 x^VCAP3 takes the ponded volume in m³ (the sag pit wizard's
// example: VCAP1 0, VCAP2 0.141, VCAP3 0.5), here of a pond of 7 m³ at 1 m.
TEST_F(PitInletTest, OldSagRelationIsReadAtThePondedVolume)
{
    g_PitDataFormat = 0;
    auto pit = SevenCubicMetrePond();
    pit->m_Coefficients[0] = 0.0f;
    pit->m_Coefficients[1] = 0.141f;
    pit->m_Coefficients[2] = 0.5f;
    // 3.5 m³ stored: 0.141 √3.5 (its depth, 0.651 m, would give only 0.141 √0.651 = 0.114).
    EXPECT_NEAR(pit->ComputeStepInletCapacity(3.5f), 0.141 * std::sqrt(3.5), 1e-6);
    // More than the full pond is held to it: 0.141 √7.
    EXPECT_NEAR(pit->ComputeStepInletCapacity(50.0f), 0.141 * std::sqrt(7.0), 1e-6);

    // The Rational Method takes the full pond, or the pond up to the safe depth of a minor-storm
    // run: 2.375 m³ up to 0.5 m (b = 3 m², ∫ (√3 (1 + y))² dy from 0 to 0.5 = 3 (1.5³ - 1) / 3).
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    pit->m_MinorSafeDepth = 0.5f;
    pit->m_MajorSafeDepth = 1.05f;
    g_RunStormSet = 1;
    EXPECT_NEAR(pit->ComputeStepInletCapacity(0.0f), 0.141 * std::sqrt(7.0), 1e-6);
    g_RunStormSet = 2;
    EXPECT_NEAR(pit->ComputeStepInletCapacity(0.0f), 0.141 * std::sqrt(2.375), 1e-5);
    g_DefaultHydrologicalModel = nullptr;
    g_RunStormSet = 1;

    // A one-minute step of 1 m³/s into the empty pit: the pond that would form is full (7 m³), so
    // the pit captures 0.141 √7 = 0.37305 m³/s and stores the rest, 60 (1 - 0.37305) m³. A pit of
    // an old file whose full depth is 0 captures the same: its relation needs no depth.
    for (float fullDepth : {1.0f, 0.0f}) {
        pit->m_FullDepth = fullDepth;
        CStorm storm(30.0f, 5.0f);
        storm.m_ComputationStep = 1.0f;
        pit->PrepareForRun(&storm);
        TestLink outlet(kKindPipe);
        pit->m_OutgoingLink = &outlet.link;
        float flow = 1.0f;
        pit->PassFlowToOutlet(flow, 0.0, 0, 0);
        const double captured = 0.141 * std::sqrt(7.0);
        EXPECT_NEAR(pit->m_CapturedFlow, captured, 1e-6) << fullDepth;
        EXPECT_NEAR(outlet.series[0], captured, 1e-6) << fullDepth;
        EXPECT_NEAR(pit->m_StoredVolume, 60.0 * (1.0 - captured), 1e-4) << fullDepth;
        pit->m_OutgoingLink = nullptr;
    }
}

TEST_F(PitInletTest, RunPreparationDerivesTheRunValues)
{
    g_MinPitFreeboard = 0.15f;
    struct Case { int kind; int lid; const char* surface; float minor, major; float freeboard, minorAfter, majorAfter; };
    const Case cases[] = {
        {CPit::kSag, 0, "10", 99999.0f, 0.01f, 9.85f, 1.0f, 1.05f},   // out of range: from the full depth
        {CPit::kSag, 0, "10", 0.2f, 0.4f, 9.85f, 0.2f, 0.4f},         // in range: kept
        {CPit::kSag, 1, "10", 0.2f, 0.4f, 999999.0f, 0.2f, 0.4f},      // a lid has no freeboard limit
        {CPit::kOnGrade, 0, "", 99999.0f, 99999.0f, 9999.0f - 0.15f, 99999.0f, 99999.0f},
    };
    for (const Case& c : cases) {
        auto pit = SevenCubicMetrePond();
        pit->m_PitKind = c.kind;
        pit->BoltDownLid() = c.lid;
        pit->m_SurfaceLevelText = c.surface;
        pit->m_MinorSafeDepth = c.minor;
        pit->m_MajorSafeDepth = c.major;
        pit->m_FactorText = "1.75";
        pit->m_StoredVolume = 4.0f;
        pit->PrepareForRun(nullptr);
        EXPECT_EQ(pit->m_StoredVolume, 0.0f);
        EXPECT_EQ(pit->m_FactorValue, 1.75f);
        EXPECT_EQ(pit->m_SurfaceLevel, *c.surface ? 10.0f : 9999.0f);
        EXPECT_FLOAT_EQ(pit->m_FreeboardLimitLevel, c.freeboard) << c.kind << c.lid;
        EXPECT_FLOAT_EQ(pit->m_MinorSafeDepth, c.minorAfter) << c.minor;
        EXPECT_FLOAT_EQ(pit->m_MajorSafeDepth, c.majorAfter) << c.major;
    }
}

// ---------------------------------------------------------------------------------------------
// One basic-model step

TEST_F(PitInletTest, OnGradeCaptureLeavesTheBypassAsTheStepsVolume)
{
    const int family = AddFamily("F", {{{0.0f, 0.2f}, {0.0f, 0.1f}, {}, {}, "line"}});
    auto pit = MakePit(CPit::kOnGrade, family, 0);
    TestLink outlet(kKindPipe);
    outlet.link.AllocatePeakArrays(3);
    pit->m_OutgoingLink = &outlet.link;

    float flow = 0.1f;
    pit->PassFlowToOutlet(flow, 0.02, 2, 1);   // no storm: 5-minute steps
    EXPECT_NEAR(pit->m_CapturedFlow, 0.05, 1e-6);
    EXPECT_NEAR(pit->m_StoredVolume, 0.05 * 300, 1e-4);
    EXPECT_NEAR(outlet.series[2], 0.07, 1e-6);
    EXPECT_NEAR(outlet.link.m_RunPeakFlow, 0.07, 1e-6);
    EXPECT_NEAR(outlet.link.m_LargestPeakFlow, 0.07, 1e-6);
    EXPECT_NEAR(outlet.link.m_PeakFlow[1], 0.07, 1e-6);
    EXPECT_EQ(flow, 0.1f);

    // A lid captures nothing; a smaller flow later keeps the peaks.
    pit->BoltDownLid() = 1;
    flow = 0.1f;
    pit->PassFlowToOutlet(flow, 0.0, 3, 1);
    EXPECT_EQ(pit->m_CapturedFlow, 0.0f);
    EXPECT_EQ(outlet.series[3], 0.0f);
    EXPECT_NEAR(pit->m_StoredVolume, 30.0, 1e-4);
    EXPECT_NEAR(outlet.link.m_PeakFlow[1], 0.07, 1e-6);

    // The full unsteady model does nothing here.
    g_UnsteadyHydraulics = 1;
    pit->PassFlowToOutlet(flow, 0.5, 4, 1);
    EXPECT_EQ(outlet.series[4], 0.0f);
    outlet.link.FreePeakArrays();
}

TEST_F(PitInletTest, SagCaptureStoresWhatItCannotTake)
{
    const int family = AddFamily("F", {{{}, {}, {0.0f, 1.0f}, {0.0f, 0.5f}, "line"}});
    auto pit = SevenCubicMetrePond(family, 0);
    CStorm storm(30.0f, 5.0f);
    storm.m_ComputationStep = 1.0f;
    pit->PrepareForRun(&storm);
    TestLink outlet(kKindPipe);
    pit->m_OutgoingLink = &outlet.link;

    // 0.1 m³/s: the pond that would form (6 m³) gives capacity enough for all of it.
    float flow = 0.1f;
    pit->PassFlowToOutlet(flow, 0.0, 0, 0);
    EXPECT_NEAR(pit->m_CapturedFlow, 0.1, 1e-6);
    EXPECT_NEAR(pit->m_StoredVolume, 0.0, 1e-6);

    // 1 m³/s: the full pond gives 0.5 m³/s; the rest is stored.
    flow = 1.0f;
    pit->PassFlowToOutlet(flow, 0.0, 1, 0);
    EXPECT_NEAR(pit->m_CapturedFlow, 0.5, 1e-6);
    EXPECT_NEAR(pit->m_StoredVolume, 30.0, 1e-4);
    EXPECT_NEAR(outlet.series[1], 0.5, 1e-6);

    // In a design run of minor storms the pond is held at the minor safe depth.
    pit->m_StoredVolume = 0.0f;
    pit->m_MinorSafeDepth = 0.5f;
    g_RunPurpose = 6;
    g_RunStormSet = 2;
    pit->PassFlowToOutlet(flow, 0.0, 2, 0);
    EXPECT_NEAR(pit->m_CapturedFlow, 0.25, 1e-5);
}

TEST_F(PitInletTest, IlludasPitsReturnTheLastStepsExcess)
{
    auto pit = MakePit(CPit::kIlludas);
    TestLink outlet(kKindPipe);
    pit->m_OutgoingLink = &outlet.link;
    g_TimeStep = 1.0f;
    pit->m_StoredVolume = 6.0f;
    float flow = 0.1f;
    pit->PassFlowToOutlet(flow, 0.0, 0, 0);
    EXPECT_NEAR(pit->m_CapturedFlow, 0.2, 1e-6);
    EXPECT_EQ(pit->m_StoredVolume, 0.0f);
}

// A pipe of its own roughness (Manning n 0.013), 50 m long from the invert given down to 10 m, with a
// flow series and peak arrays for two storms.
struct OutletPipe {
    explicit OutletPipe(float diameter, float upstreamInvert) : series(4, 0.0f)
    {
        pipe.m_Shape = CPipe::kShapeCircular;
        pipe.m_Diameter = diameter;
        pipe.m_Length = 50.0f;
        pipe.m_UpstreamInvert = upstreamInvert;
        pipe.m_DownstreamInvert = 10.0f;
        pipe.m_OwnRoughness = 1;
        pipe.m_ManningN = 0.013f;
        pipe.m_RoughnessK = 0.6f;
        pipe.m_CurrentSeries = series.data();
        pipe.AllocatePeakArrays(2);
    }
    ~OutletPipe()
    {
        pipe.m_CurrentSeries = nullptr;
        pipe.FreePeakArrays();
    }
    CPipe pipe{false};
    std::vector<float> series;
};

TEST_F(PitInletTest, SecondOutletPipeTakesItsShareOfTheCapturedFlow)
{
    g_FrictionFormula = 1;
    auto pit = MakePit(CPit::kIlludas);
    pit->m_SurfaceLevelText = "12";

    // Two equal pipes at the same invert discharge equally at every level: each takes half.
    {
        OutletPipe main(600.0f, 10.5f);
        OutletPipe twin(600.0f, 10.5f);
        pit->m_OutgoingLink = &main.pipe;
        pit->m_TwinPipe = &twin.pipe;
        float flow = 0.3f;
        pit->PassFlowToOutlet(flow, 0.1, 2, 1);
        EXPECT_NEAR(main.series[2], 0.2, 1e-6);
        EXPECT_NEAR(twin.series[2], 0.2, 1e-6);
        // Each pipe's peaks are its own share.
        for (const OutletPipe* p : {&main, &twin}) {
            EXPECT_NEAR(p->pipe.m_RunPeakFlow, 0.2, 1e-6);
            EXPECT_NEAR(p->pipe.m_LargestPeakFlow, 0.2, 1e-6);
            EXPECT_NEAR(p->pipe.m_PeakFlow[1], 0.2, 1e-6);
        }
    }

    // A twin laid 0.5 m higher takes nothing of a flow that passes the main pipe below its invert
    // (10 L/s fills the 600 mm pipe a few centimetres deep).
    {
        OutletPipe main(600.0f, 10.5f);
        OutletPipe twin(600.0f, 11.0f);
        pit->m_OutgoingLink = &main.pipe;
        pit->m_TwinPipe = &twin.pipe;
        float flow = 0.01f;
        pit->PassFlowToOutlet(flow, 0.0, 1, 0);
        EXPECT_NEAR(main.series[1], 0.01, 1e-7);
        EXPECT_EQ(twin.series[1], 0.0f);
    }
    pit->m_OutgoingLink = pit->m_TwinPipe = nullptr;
}

TEST_F(PitInletTest, RationalMethodCorrectionIsTakenOffTheOutletFlow)
{
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    auto pit = MakePit(CPit::kIlludas);
    TestLink outlet(kKindPipe);
    pit->m_OutgoingLink = &outlet.link;
    struct Case { float correction; float expected; };
    for (const Case& c : {Case{0.03f, 0.07f}, Case{0.10005f, -0.00005f}, Case{0.2f, 0.0f}}) {
        pit->m_RationalFlowCorrection = c.correction;
        float flow = 0.1f;
        pit->PassFlowToOutlet(flow, 0.0, 0, 0);
        EXPECT_NEAR(outlet.series[0], c.expected, 1e-6) << c.correction;
    }
}

// ---------------------------------------------------------------------------------------------
// The on-grade bypass

TEST_F(PitInletTest, BypassGoesToTheFirstOutgoingRoute)
{
    const int family = AddFamily("F", {{{0.0f, 0.2f}, {0.0f, 0.1f}, {}, {}, "line"}});
    auto pit = MakePit(CPit::kOnGrade, family, 0);
    pit->SetName("Pit1");
    pit->m_SurfaceLevel = 10.0f;
    pit->m_BaseFlowOn = 1;
    pit->m_BaseFlow = 0.05f;
    TestLink pump(kKindPump);
    TestLink route(kKindOverflowRoute);
    TestLink upstreamRoute(kKindOverflowRoute);
    upstreamRoute.link.m_RoutingLag = 2;
    upstreamRoute.series = {0.1f, 0.07f, 0.0f, 0.0f, 0.0f, 0.0f};
    upstreamRoute.link.m_CurrentSeries = upstreamRoute.series.data();
    pit->m_OutgoingRoutes.AddTail(&pump.link);
    pit->m_OutgoingRoutes.AddTail(&route.link);
    pit->m_IncomingLinks.AddTail(&upstreamRoute.link);

    // Step 1: only the base flow (the route's flow arrives two steps late): 0.05, of which 0.025 goes on.
    pit->SplitApproachFlow(1, 1.0f);
    EXPECT_NEAR(route.series[1], 0.025, 1e-6);
    // Step 3: base flow + the route's flow of step 1 = 0.12; capture 0.06.
    pit->SplitApproachFlow(3, 1.0f);
    EXPECT_NEAR(route.series[3], 0.06, 1e-6);
    EXPECT_EQ(pump.series[3], 0.0f);

    // A pit full to its surface hands nothing over.
    std::vector<float> levels(8, 10.0f);
    pit->m_LevelSeries = levels.data();
    route.series[4] = -1.0f;
    pit->SplitApproachFlow(4, 1.0f);
    EXPECT_EQ(route.series[4], -1.0f);
    pit->m_LevelSeries = nullptr;
    pit->m_OutgoingRoutes.RemoveAll();
    pit->m_IncomingLinks.RemoveAll();
}

TEST_F(PitInletTest, NegativeCapacityBypassesAllAndNamesThePitOnce)
{
    // The parabola through (0, 0), (0.1, 0), (0.2, 0.1) is 5x² - 0.5x: -0.0125 at 0.05.
    const int family = AddFamily("F", {{{0.0f, 0.1f, 0.2f}, {0.0f, 0.0f, 0.1f}, {}, {}, "dip"}});
    auto pit = MakePit(CPit::kOnGrade, family, 0);
    pit->SetName("Pit1");
    pit->m_SurfaceLevel = 10.0f;
    pit->m_BaseFlowOn = 1;
    pit->m_BaseFlow = 0.05f;
    TestLink route(kKindOverflowRoute);
    pit->m_OutgoingRoutes.AddTail(&route.link);
    EXPECT_NEAR(pit->ComputeInletCapacity(0.05f), -0.0125, 1e-6);

    g_NegativeCapacityPits = "Pit10";   // another pit whose name holds this one's
    for (int step = 0; step < 3; ++step) {
        pit->SplitApproachFlow(step, 1.0f);
        EXPECT_NEAR(route.series[static_cast<std::size_t>(step)], 0.05, 1e-6);
    }
    EXPECT_EQ(g_NegativeCapacityPits, "Pit10, Pit1");
    pit->m_OutgoingRoutes.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Inlet sizing in design runs

class PitSizingTest : public PitInletTest {
protected:
    void SetUp() override
    {
        PitInletTest::SetUp();
        g_RunPurpose = 6;
        // Captured flow = share x approach flow: sizes of share 0.3, 0.1, 0.2 and 0.1.
        m_Family = AddFamily("Lines", {{{0.0f, 1.0f}, {0.0f, 0.3f}, {}, {}, "B"},
                                       {{0.0f, 1.0f}, {0.0f, 0.1f}, {}, {}, "A"},
                                       {{0.0f, 1.0f}, {0.0f, 0.2f}, {}, {}, "C"},
                                       {{0.0f, 1.0f}, {0.0f, 0.1f}, {}, {}, "D"}});
        m_Pit = MakePit(CPit::kOnGrade, m_Family, 1);
        m_Pit->m_BaseFlowOn = 1;
        m_Pit->m_BaseFlow = 0.5f;
    }
    int m_Family = -1;
    std::unique_ptr<CPit> m_Pit;
};

TEST_F(PitSizingTest, DesignStartsFromTheSizeWhoseTableEndsLowest)
{
    m_Pit->m_SizeIndex = 2;
    EXPECT_EQ(m_Pit->SelectSmallestSize(), 1);
    EXPECT_EQ(m_Pit->m_SizeIndex, 1);   // the first of the two equal smallest
    m_Pit->m_PitIs = CPit::kPitExisting;
    m_Pit->m_SizeIndex = 2;
    EXPECT_EQ(m_Pit->SelectSmallestSize(), 0);
    EXPECT_EQ(m_Pit->m_SizeIndex, 2);
}

TEST_F(PitSizingTest, TheSmallestSizeThatCapturesTheDemandElseTheLargest)
{
    // The approach flow is 0.5: the sizes capture 0.15, 0.05, 0.1 and 0.05; size A (0.05) is in place.
    struct Case { float carried; int size; float carriedAfter; int result; };
    const Case cases[] = {
        {0.04f, 2, -0.01f, 1},   // demand 0.09: C (0.1) is the smallest that meets it
        {0.06f, 0, -0.04f, 1},   // demand 0.11: only B (0.15) meets it
        {0.0f, 1, 0.0f, 1},      // nothing to grow for
    };
    for (const Case& c : cases) {
        m_Pit->m_SizeIndex = 1;
        float carried = c.carried;
        EXPECT_EQ(m_Pit->SizeInletForStep(carried, 0, 1.0f, 0.0f), c.result) << c.carried;
        EXPECT_EQ(m_Pit->m_SizeIndex, c.size) << c.carried;
        EXPECT_NEAR(carried, c.carriedAfter, 1e-6) << c.carried;
    }
    // Sizes only grow: with C in place a demand that A would meet keeps C.
    m_Pit->m_SizeIndex = 2;
    float carried = -0.06f;
    EXPECT_EQ(m_Pit->SizeInletForStep(carried, 0, 1.0f, 0.0f), 1);
    EXPECT_EQ(m_Pit->m_SizeIndex, 2);
}

TEST_F(PitSizingTest, ALargestSizeThatStillSpillsTooMuchIsTooSmall)
{
    TestLink route(kKindOverflowRoute);
    route.series[0] = 0.05f;
    m_Pit->m_OutgoingRoutes.AddTail(&route.link);
    struct Case { float allowed; int result; int flagged; };
    for (const Case& c : {Case{0.1f, 1, 0}, Case{0.03f, 0, 1}}) {
        m_Pit->m_SizeIndex = 1;
        m_Pit->m_DesignTooSmall = 0;
        float carried = 0.2f;   // demand 0.25: B, the largest, leaves 0.1
        EXPECT_EQ(m_Pit->SizeInletForStep(carried, 0, 1.0f, c.allowed), c.result) << c.allowed;
        EXPECT_EQ(m_Pit->m_SizeIndex, 0);
        EXPECT_NEAR(carried, 0.1, 1e-6);
        EXPECT_EQ(m_Pit->m_DesignTooSmall, c.flagged) << c.allowed;
    }
    m_Pit->m_OutgoingRoutes.RemoveAll();

    m_Pit->m_PitIs = CPit::kPitExisting;
    float carried = 0.2f;
    EXPECT_EQ(m_Pit->SizeInletForStep(carried, 0, 1.0f, 0.0f), 0);
    EXPECT_NEAR(carried, 0.2, 1e-6);
}

TEST_F(PitSizingTest, ASagPitPondingAboveItsMinorSafeDepthIsTooSmall)
{
    const int family = AddFamily("Sag lines", {{{}, {}, {0.0f, 1.0f}, {0.0f, 0.1f}, "small"}});
    auto pit = SevenCubicMetrePond(family, 0);
    pit->m_MinorSafeDepth = 0.3f;
    pit->m_MajorSafeDepth = 0.8f;
    pit->m_StoredVolume = 3.5f;   // ponded 0.651 m
    struct Case { int set; int result; };
    for (const Case& c : {Case{2, 0}, Case{1, 1}}) {
        g_RunStormSet = c.set;
        pit->m_DesignTooSmall = 0;
        float carried = 0.1f;
        EXPECT_EQ(pit->SizeInletForStep(carried, 0, 1.0f, 0.0f), c.result) << c.set;
        EXPECT_EQ(pit->m_DesignTooSmall, c.result ? 0 : 1) << c.set;
    }
}

} // namespace
