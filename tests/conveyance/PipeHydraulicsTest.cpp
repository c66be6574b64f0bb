// Pipe hydraulics against hand calculations: full-bore capacity under the three friction formulas,
// friction length, part-full depth, flow and velocity, flow areas, critical depth, soffits and the
// rectangular pipe's equivalent circle. Expected values were worked out independently (the
// Colebrook-White capacity by iterating the implicit friction factor, critical depths by solving
// Q² T = g A³ on the circular section).

#include "analysis/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "structures/DetentionBasin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class PipeHydraulics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_FrictionFormula = 0;
        g_RunStormCount = 0;
    }

    // A circular pipe of its own roughness: k 0.6 mm, n 0.013, C 60.
    static void MakeCircular(CPipe& pipe, float diameter, float length, float upstream, float downstream)
    {
        pipe.m_Shape = CPipe::kShapeCircular;
        pipe.m_Diameter = diameter;
        pipe.m_Length = length;
        pipe.m_UpstreamInvert = upstream;
        pipe.m_DownstreamInvert = downstream;
        pipe.m_OwnRoughness = 1;
        pipe.m_RoughnessK = 0.6f;
        pipe.m_ManningN = 0.013f;
        pipe.m_AlternativeCoefficient = 60.0f;
    }
    static void MakeRectangular(CPipe& pipe, float width, float height, float length, float upstream, float downstream)
    {
        MakeCircular(pipe, 0.0f, length, upstream, downstream);
        pipe.m_Shape = CPipe::kShapeRectangular;
        pipe.m_Width = width;
        pipe.m_Height = height;
    }
};

TEST_F(PipeHydraulics, FullBoreCapacityUnderEachFormula)
{
    struct Case {
        int formula;
        double expected;   // m³/s, 375 mm at 1 %
    };
    const Case cases[] = {{0, 0.199822}, {1, 0.175330}, {2, 0.202903}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        g_FrictionFormula = c.formula;
        CPipe pipe(false);
        MakeCircular(pipe, 375.0f, 50.0f, 10.5f, 10.0f);
        EXPECT_NEAR(pipe.ComputeFullCapacity(0.01f), c.expected, c.expected * 2e-4);
        EXPECT_NEAR(pipe.ComputeFullCapacity(-99.0f), c.expected, c.expected * 2e-4);   // slope from the inverts
        // Without an upstream structure there is no entry loss to share the fall with.
        EXPECT_NEAR(pipe.ComputeCapacityWithLosses(0.01f, 0.0f), c.expected, c.expected * 2e-4);
        // Two barrels carry twice as much.
        pipe.m_Barrels = 2;
        EXPECT_NEAR(pipe.ComputeFullCapacity(0.01f), 2 * c.expected, c.expected * 4e-4);
    }
}

TEST_F(PipeHydraulics, LevelOrAdversePipesHaveNoCapacity)
{
    for (float downstream : {10.0f, 10.2f}) {
        CPipe pipe(false);
        MakeCircular(pipe, 375.0f, 50.0f, 10.0f, downstream);
        EXPECT_EQ(pipe.ComputeFullCapacity(-99.0f), 0.0f);
        EXPECT_EQ(pipe.ComputeNormalDepth(0.05f), 0.375f);   // any flow surcharges it
    }
    CPipe noLength(false);
    EXPECT_EQ(noLength.ComputeFullCapacity(-99.0f), 0.0f);
    EXPECT_EQ(noLength.ComputeCapacityWithLosses(0.01f, 0.3f), 0.0f);
}

TEST_F(PipeHydraulics, NewPipesUseAFrictionLengthOfAtLeastTenTimesTheirFall)
{
    g_FrictionFormula = 1;
    struct Case {
        int status;
        double expected;   // m of loss for 0.2 m³/s in 375 mm, n 0.013
    };
    const Case cases[] = {{CPipe::kStatusNew, 0.130121}, {CPipe::kStatusExisting, 0.065061},
                          {CPipe::kStatusNewFixed, 0.065061}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CPipe pipe(false);
        MakeCircular(pipe, 375.0f, 5.0f, 11.0f, 10.0f);
        pipe.m_Status = c.status;
        EXPECT_NEAR(pipe.ComputeFrictionLoss(0.2f), c.expected, c.expected * 2e-4);
    }
    CPipe pipe(false);
    MakeCircular(pipe, 375.0f, 5.0f, 11.0f, 10.0f);
    EXPECT_EQ(pipe.ComputeFrictionLoss(0.00009f), 0.0f);
}

TEST_F(PipeHydraulics, ColebrookWhiteFrictionLossMatchesTheCapacityItCameFrom)
{
    // At the full-bore capacity of a 1 % pipe the friction slope is 1 %: 0.5 m over 50 m.
    CPipe pipe(false);
    MakeCircular(pipe, 375.0f, 50.0f, 10.5f, 10.0f);
    pipe.m_Status = CPipe::kStatusExisting;
    EXPECT_NEAR(pipe.ComputeFrictionLoss(0.199822f), 0.5, 0.5 * 0.02);
    // As a coefficient of the velocity head (V = 1.809 m/s) it is the same loss.
    const double velocityHead = 1.80922 * 1.80922 / 19.6;
    EXPECT_NEAR(pipe.ComputeFrictionLossCoefficient(0.199822f) * velocityHead, 0.5, 0.5 * 0.03);
}

TEST_F(PipeHydraulics, FrictionLossByManningAndTheCoefficientFormula)
{
    // 0.3 m³/s in an existing 450 mm pipe 80 m long, and in a 0.9 x 0.6 box: V = 1.88628 m/s and
    // 0.555556 m/s; R = 0.1125 m and 0.18 m.
    struct Case {
        int formula;
        bool box;
        double loss;   // m
    };
    const Case cases[] = {
        {1, false, 80.0 * std::pow(0.013 * 1.88628 / std::pow(0.1125, 2.0 / 3.0), 2.0)},
        {2, false, 80.0 * 1.88628 * 1.88628 / (3600.0 * 0.1125)},
        {1, true, 80.0 * std::pow(0.013 * 0.555556 / std::pow(0.18, 2.0 / 3.0), 2.0)},
        {2, true, 80.0 * 0.555556 * 0.555556 / (3600.0 * 0.18)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula * 10 + c.box);
        g_FrictionFormula = c.formula;
        CPipe pipe(false);
        if (c.box)
            MakeRectangular(pipe, 0.9f, 0.6f, 80.0f, 10.8f, 10.0f);
        else
            MakeCircular(pipe, 450.0f, 80.0f, 10.8f, 10.0f);
        pipe.m_Status = CPipe::kStatusExisting;
        EXPECT_NEAR(pipe.ComputeFrictionLoss(0.3f), c.loss, c.loss * 5e-4);
        if (!c.box) {
            // The same loss as a multiple of the velocity head.
            const double velocityHead = 1.88628 * 1.88628 / 19.6;
            EXPECT_NEAR(pipe.ComputeFrictionLossCoefficient(0.3f) * velocityHead, c.loss, c.loss * 5e-4);
        }
    }
}

TEST_F(PipeHydraulics, PartFullDepthAndFlowOfACircularPipe)
{
    CPipe pipe(false);
    MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);
    const float full = pipe.ComputeFullCapacity(-99.0f);
    ASSERT_GT(full, 0.0f);
    struct Case {
        double flowRatio;
        double depthRatio;
    };
    const Case cases[] = {{0.0158, 0.1}, {0.25, 0.34}, {0.5, 0.5}, {0.95, 0.785}, {1.0, 0.82}, {1.0001, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flowRatio);
        EXPECT_NEAR(pipe.ComputeNormalDepth(static_cast<float>(full * c.flowRatio)), 0.6 * c.depthRatio, 1e-4);
    }
    EXPECT_EQ(pipe.m_FullCapacity, full);
    EXPECT_EQ(pipe.ComputeNormalDepth(0.00009f), 0.0f);
    // Read the other way; above 0.82 D the last interval goes on past the full capacity.
    EXPECT_NEAR(pipe.ComputeFlowAtDepth(0.3f), 0.5 * full, full * 1e-4);
    EXPECT_NEAR(pipe.ComputeFlowAtDepth(0.54f), (1.0 + 0.08 / 0.07 * 0.1) * full, full * 1e-4);
    EXPECT_EQ(pipe.ComputeFlowAtDepth(0.0009f), 0.0f);
}

TEST_F(PipeHydraulics, PartFullVelocityRatios)
{
    CPipe pipe(false);
    MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);
    pipe.m_Barrels = 2;
    const float full = pipe.ComputeFullCapacity(-99.0f);
    pipe.m_FullCapacity = full;
    // Full-bore velocity of one barrel carrying its half of the full capacity.
    const double fullBore = full / 2.0 / (3.14159 * 0.36 / 4.0);
    struct Case {
        double flowRatio;
        double velocityRatio;
    };
    const Case cases[] = {{0.05, 0.3125}, {0.25, 0.845}, {0.5, 1.0}, {0.999, 1.1299}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flowRatio);
        EXPECT_NEAR(pipe.ComputeVelocityForFlow(static_cast<float>(full * c.flowRatio)), c.velocityRatio * fullBore,
                    fullBore * 1e-3);
    }
    // At the full capacity and above: the full-bore velocity of the flow itself.
    EXPECT_NEAR(pipe.ComputeVelocityForFlow(full), fullBore, fullBore * 1e-4);
    EXPECT_NEAR(pipe.ComputeVelocityForFlow(2 * full), 2 * fullBore, fullBore * 1e-4);
    EXPECT_EQ(pipe.ComputeVelocityForFlow(-0.1f), 1.0f);
}

TEST_F(PipeHydraulics, VelocityAtADepthUsesTheWetArea)
{
    CPipe pipe(false);
    MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);
    struct Case {
        float depth;
        double area;   // m² of one barrel
    };
    const Case cases[] = {{0.15f, 0.0552766}, {0.3f, 3.14159 * 0.09 / 2.0},
                          {0.45f, 3.14159 * 0.09 - 0.0552766}, {0.8f, 3.14159 * 0.09}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_NEAR(pipe.ComputeVelocityAtDepth(0.1f, c.depth), 0.1 / c.area, 0.1 / c.area * 1e-4);
    }
    EXPECT_EQ(pipe.ComputeVelocityAtDepth(0.00009f, 0.3f), 0.0f);
    EXPECT_EQ(pipe.ComputeVelocityAtDepth(0.1f, 0.0009f), 0.0f);

    CPipe box(false);
    MakeRectangular(box, 1.2f, 0.6f, 100.0f, 11.0f, 10.0f);
    EXPECT_NEAR(box.ComputeVelocityAtDepth(0.36f, 0.3f), 1.0, 1e-5);
    EXPECT_NEAR(box.ComputeVelocityAtDepth(0.72f, 2.0f), 1.0, 1e-5);   // no deeper than the box
}

TEST_F(PipeHydraulics, CriticalDepthAgreesWithTheExactSection)
{
    struct Case {
        float flow;
        int barrels;
        double exactDepth;   // m, solved on the circle for the flow of one barrel
    };
    const Case cases[] = {{0.2f, 1, 0.288980}, {0.4f, 2, 0.288980}, {0.8f, 1, 0.555957}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        CPipe pipe(false);
        MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);
        pipe.m_Barrels = c.barrels;
        EXPECT_NEAR(pipe.ComputeCriticalLevel(c.flow, 10.0f) - 10.0f, c.exactDepth, c.exactDepth * 0.03);
    }
    CPipe pipe(false);
    MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);
    EXPECT_NEAR(pipe.ComputeCriticalLevel(50.0f, 10.0f), 10.6f, 1e-5);   // never above the soffit

    CPipe box(false);
    MakeRectangular(box, 1.2f, 0.6f, 100.0f, 11.0f, 10.0f);
    EXPECT_NEAR(box.ComputeCriticalLevel(0.5f, 10.0f), 10.260686f, 1e-4);
    EXPECT_NEAR(box.ComputeCriticalLevel(20.0f, 10.0f), 10.6f, 1e-5);
}

TEST_F(PipeHydraulics, RectangularPipesWorkThroughTheirEquivalentCircle)
{
    CPipe box(false);
    MakeRectangular(box, 1.2f, 0.6f, 100.0f, 11.0f, 10.0f);
    box.m_Status = CPipe::kStatusExisting;
    box.ComputeFullCapacity(0.01f);
    EXPECT_NEAR(box.m_Diameter, 915.3876f, 0.01f);
    EXPECT_NEAR(box.m_BarrelArea, 0.658112f, 1e-5f);
    EXPECT_NEAR(box.m_AreaRatioFactor, (0.658112 / 0.72) * (0.658112 / 0.72), 1e-5);
    // The velocity is that of the equivalent circle; the flow goes through the whole box.
    g_FrictionFormula = 1;
    const double velocity = std::pow(0.9153876 / 4.0, 2.0 / 3.0) * 0.1 / 0.013;
    EXPECT_NEAR(box.ComputeFullCapacity(0.01f), velocity * 0.72, velocity * 0.72 * 2e-4);
    EXPECT_NEAR(box.GetUpstreamObvert(), 11.6f, 1e-6f);
    EXPECT_NEAR(box.GetDownstreamObvert(), 10.6f, 1e-6f);

    // Part-full depth of a box by Manning's formula on the open section, and the flow above its
    // capacity.
    const float full = box.ComputeFullCapacity(-99.0f);
    const float depth = box.ComputeNormalDepth(0.5f);
    const double radius = 1.2 * depth / (2.0 * depth + 1.2);
    EXPECT_NEAR(std::pow(radius, 2.0 / 3.0) * 0.1 / 0.013 * 1.2 * depth, 0.5, 0.5 * 0.02);
    EXPECT_EQ(box.ComputeNormalDepth(full * 1.01f), 0.6f);
    EXPECT_NEAR(box.ComputeVelocityForFlow(0.5f), 0.5 / (1.2 * depth), 1e-4);
}

TEST_F(PipeHydraulics, EquivalentRoughnessIsFoundAtOnePercentOnFlatterPipes)
{
    g_FrictionFormula = 1;
    CPipe flat(false);
    MakeCircular(flat, 375.0f, 100.0f, 10.5f, 10.0f);   // 0.5 %
    CPipe steep(false);
    MakeCircular(steep, 375.0f, 100.0f, 11.0f, 10.0f);  // 1 %
    // Steps of 0.05 mm up to 1 mm, then of 0.1 mm: 1.55 mm still carries more than Manning's
    // 0.17532 m³/s, 1.65 mm (0.17454 m³/s) no longer does.
    const float k = steep.GetEquivalentRoughnessK();
    EXPECT_NEAR(k, 1.65f, 1e-4f);
    EXPECT_EQ(flat.GetEquivalentRoughnessK(), k);
    EXPECT_EQ(steep.GetRoughnessForFormula(), 0.013f);

    g_FrictionFormula = 0;
    EXPECT_EQ(steep.GetEquivalentRoughnessK(), 0.6f);
    EXPECT_EQ(steep.GetRoughnessForFormula(), 0.6f);
}

TEST_F(PipeHydraulics, EquivalentManningNGivesTheColebrookWhiteVelocity)
{
    CPipe pipe(false);
    MakeCircular(pipe, 375.0f, 50.0f, 10.5f, 10.0f);
    // 1.80922 m/s at 1 % for k 0.6 mm.
    const double n = std::pow(0.375 / 4.0, 0.6666667) * 0.1 / 1.80922;
    EXPECT_NEAR(pipe.GetEquivalentManningN(), n, n * 2e-4);
}

// A pipe leaving a detention basin falls from the higher of its upstream invert and the basin's
// lowest storage level. Manning, 300 mm, n 0.013, 20 m from invert 10.00 to 9.90:
//   basin floor 10.40: S = (10.40 - 9.90) / 20 = 0.025
//     V = (0.3 / 4)^0.6667 × √0.025 / 0.013 = 0.177829 × 0.158114 / 0.013 = 2.16287 m/s
//     Q = V × 3.14159 × 0.3² / 4 = 2.16287 × 0.0706858 = 0.152884 m³/s
//   from the invert: S = 0.10 / 20 = 0.005
//     V = 0.177829 × 0.0707107 / 0.013 = 0.967264 m/s, Q = 0.0683718 m³/s
TEST_F(PipeHydraulics, CapacityBelowABasinFallsFromItsLowestStorageLevel)
{
    g_FrictionFormula = 1;
    struct Case {
        const char* what;
        int node;                   // 0 none, 1 plain node, 9 detention basin
        std::vector<float> levels;  // the basin's storage levels
        double capacity;
    };
    const Case cases[] = {
        {"no upstream node", 0, {}, 0.0683718},
        {"plain node", 1, {}, 0.0683718},
        {"basin floor above the invert", 9, {10.4f, 11.0f, 12.0f}, 0.152884},
        {"basin floor below the invert", 9, {9.95f, 11.0f}, 0.0683718},
        {"basin without a storage table", 9, {}, 0.0683718},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node plain;
        CDetentionBasin basin;
        basin.m_StorageLevels = c.levels;
        basin.m_StorageValues.assign(c.levels.size(), 100.0f);
        CPipe pipe(false);
        MakeCircular(pipe, 300.0f, 20.0f, 10.0f, 9.9f);
        pipe.m_UpstreamNode = c.node == 1 ? &plain : c.node == 9 ? &basin : nullptr;
        EXPECT_NEAR(pipe.ComputeFullCapacity(-99.0f), c.capacity, c.capacity * 2e-4);
        // The normal depth keeps the same capacity, and a given slope is taken as given.
        pipe.ComputeNormalDepth(0.01f);
        EXPECT_NEAR(pipe.m_FullCapacity, c.capacity, c.capacity * 2e-4);
        EXPECT_NEAR(pipe.ComputeFullCapacity(0.005f), 0.0683718, 0.0683718 * 2e-4);
        pipe.m_UpstreamNode = nullptr;
    }
}

// The equivalent Manning n takes its slope from the same top. Colebrook-White, k 0.6 mm, 300 mm:
//   basin floor 10.40, S = 0.025: s = √(19.6 × 0.3 × 0.025) = 0.383406
//     V = -2 s log10(0.6 / (3.7 × 300) + 2.8614e-6 / (0.3 s)) = -0.766812 × log10(0.000565418)
//       = 2.49032 m/s;  n = (0.3 / 4)^0.6666667 × √0.025 / V = 0.177845 × 0.158114 / 2.49032 = 0.0112916
//   from the invert, S = 0.005 is raised to 0.01: V = 1.56970 m/s, n = 0.177845 × 0.1 / 1.56970 = 0.0113299
TEST_F(PipeHydraulics, EquivalentManningNBelowABasinFallsFromItsLowestStorageLevel)
{
    CDetentionBasin basin;
    basin.m_StorageLevels = {10.4f, 11.0f};
    basin.m_StorageValues = {100.0f, 200.0f};
    CPipe pipe(false);
    MakeCircular(pipe, 300.0f, 20.0f, 10.0f, 9.9f);
    EXPECT_NEAR(pipe.GetEquivalentManningN(), 0.0113299, 0.0113299 * 2e-4);
    pipe.m_UpstreamNode = &basin;
    EXPECT_NEAR(pipe.GetEquivalentManningN(), 0.0112916, 0.0112916 * 2e-4);
    pipe.m_UpstreamNode = nullptr;
}

TEST_F(PipeHydraulics, StoredWaterSurfaceAndPeakVelocity)
{
    CPipe pipe(false);
    MakeCircular(pipe, 600.0f, 100.0f, 11.0f, 10.0f);   // 1 %: wet over 60 m
    EXPECT_NEAR(pipe.EstimateStoredVolume(), 0.625 * 0.6 * 60.0, 1e-3);
    CPipe box(false);
    MakeRectangular(box, 1.2f, 0.6f, 300.0f, 10.0f, 10.0f);   // level: at most 100 m
    box.m_Barrels = 2;
    EXPECT_NEAR(box.EstimateStoredVolume(), 1.2 * 100.0 * 2, 1e-3);

    // Worst case of a two-storm run: the third entry.
    g_RunStormCount = 2;
    pipe.AllocatePeakArrays(3);
    pipe.m_PeakFlow[2] = 0.2f;
    pipe.m_MaxUpstreamLevels[2] = 11.3f;     // half full upstream
    pipe.m_MaxDownstreamLevels[2] = 10.45f;  // shallower downstream: 0.45 m deep
    EXPECT_NEAR(pipe.GetPeakVelocity(-1), 0.2 / (3.14159 * 0.09 / 2.0), 1e-3);
    EXPECT_EQ(pipe.GetPeakVelocity(0), 0.0f);
    EXPECT_EQ(pipe.GetPeakVelocity(7), 0.0f);
}

TEST_F(PipeHydraulics, RoughnessAndSizeComeFromThePipeType)
{
    auto type = std::make_unique<CPipeType>();
    type->m_k = 0.6f;
    type->m_n = 0.013f;
    type->m_C = 60.0f;
    auto size = std::make_unique<CPipeSize>();
    size->m_InternalDiameter = 375.0f;
    type->AppendSize(size);
    g_PipeTypeList.AppendType(std::make_unique<CPipeType>());
    g_PipeTypeList.AppendType(std::move(type));

    struct Case {
        int typeIndex;
        int sizeIndex;
        double capacity;   // m³/s at 1 % by Colebrook-White
    };
    const Case cases[] = {
        {1, 0, 0.199822},    // the type's k
        {1, -1, 0.199822},   // no size yet: the type's first size
        {2, 0, 0.0},         // an index outside the data base gives no roughness and no size
        {-1, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeIndex);
        CPipe pipe(false);
        MakeCircular(pipe, c.sizeIndex < 0 ? 0.0f : 375.0f, 50.0f, 10.5f, 10.0f);
        pipe.m_OwnRoughness = 0;
        pipe.m_RoughnessK = 5.0f;   // not used without own roughness
        pipe.m_TypeIndex = c.typeIndex;
        pipe.m_SizeIndex = c.sizeIndex;
        if (c.capacity > 0.0)
            EXPECT_NEAR(pipe.ComputeCapacityWithLosses(0.01f, 0.0f), c.capacity, c.capacity * 2e-4);
        else
            EXPECT_EQ(pipe.GetRoughness().k, 0.0f);
    }
    g_PipeTypeList.RemoveAll();
}

} // namespace

// The pipe remembers its last full capacity; asked again after a change of anything the capacity
// reads, it gives the changed pipe's capacity. Hand values by Manning (n 0.013) at the inverts'
// slope: Q = A (D/4)^(2/3) S^(1/2) / n per barrel, a box through its equivalent circle
// De = (A^1.66667 / P^0.66667 / 0.3117)^0.375 with the flow through W x H.
TEST_F(PipeHydraulics, ARememberedFullCapacityFollowsEveryChangeOfWhatItReads)
{
    struct Change {
        const char* what;
        void (*apply)(CPipe&);
        double expected;   // m³/s
    };
    const auto circular = [](CPipe& p) { MakeCircular(p, 600.0f, 50.0f, 10.5f, 10.0f); };
    const auto box = [](CPipe& p) { MakeRectangular(p, 1.2f, 0.6f, 50.0f, 10.5f, 10.0f); };
    const Change circularChanges[] = {
        {"as it was", [](CPipe&) {}, 0.614012},
        {"Manning n doubled", [](CPipe& p) { p.m_ManningN = 0.026f; }, 0.307006},
        {"diameter 450 mm", [](CPipe& p) { p.m_Diameter = 450.0f; }, 0.285106},
        {"two barrels", [](CPipe& p) { p.m_Barrels = 2; }, 1.228023},
        {"flatter", [](CPipe& p) { p.m_DownstreamInvert = 10.3f; }, 0.388335},
        {"higher upstream", [](CPipe& p) { p.m_UpstreamInvert = 11.0f; }, 0.868343},
        {"shorter", [](CPipe& p) { p.m_Length = 25.0f; }, 0.868343},
        {"the formula with C 60", [](CPipe&) { g_FrictionFormula = 2; }, 0.657036},
    };
    const Change boxChanges[] = {
        {"box as it was", [](CPipe&) {}, 2.072140},
        {"box narrower", [](CPipe& p) { p.m_Width = 0.9f; }, 1.421083},
        {"box taller", [](CPipe& p) { p.m_Height = 0.9f; }, 3.586940},
    };
    const auto check = [](void (*make)(CPipe&), const Change& change) {
        SCOPED_TRACE(change.what);
        g_FrictionFormula = 1;
        CPipe pipe(false);
        make(pipe);
        pipe.m_Status = CPipe::kStatusExisting;
        // The capacity before the change is remembered, at the inverts' slope and at 1 %.
        (void)pipe.ComputeFullCapacity(-99.0f);
        (void)pipe.ComputeFullCapacity(0.01f);
        (void)pipe.ComputeFullCapacity(-99.0f);
        change.apply(pipe);
        EXPECT_NEAR(pipe.ComputeFullCapacity(-99.0f), change.expected, change.expected * 2e-4);
        EXPECT_NEAR(pipe.ComputeFullCapacity(-99.0f), change.expected, change.expected * 2e-4);   // asked again
    };
    for (const Change& change : circularChanges) check(circular, change);
    for (const Change& change : boxChanges) check(box, change);
}
