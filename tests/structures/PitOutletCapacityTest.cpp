// The capacity of a pit's outlet system against hand calculations: the orifice flow over the
// outlet's centre, the part-full raise, the second outlet, and the cap it puts on the outlet pipe's
// capacity with entry loss. The outlet is a 600 mm pipe under Manning (n 0.013) falling 0.5 m in
// 50 m from 10.0, so its centre is at 10.3 and its full capacity 0.61397 m³/s.

#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class PitOutletCapacity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_FrictionFormula = 1;
        MakePipe(m_Outlet, 10.0f);
        m_Outlet.m_UpstreamNode = &m_Pit;
        m_Pit.m_OutgoingLink = &m_Outlet;
        m_Pit.m_PartFullMethod = CPit::kSameKu;
        m_Pit.m_Ku = 1.0f;
        m_Pit.m_SurfaceLevelText = "10.8";
    }
    void TearDown() override { m_Pit.m_OutgoingLink = m_Pit.m_TwinPipe = nullptr; }

    static void MakePipe(CPipe& pipe, float upstream)
    {
        pipe.m_Shape = CPipe::kShapeCircular;
        pipe.m_Diameter = 600.0f;
        pipe.m_SizeIndex = 0;
        pipe.m_Length = 50.0f;
        pipe.m_UpstreamInvert = upstream;
        pipe.m_DownstreamInvert = upstream - 0.5f;
        pipe.m_OwnRoughness = 1;
        pipe.m_ManningN = 0.013f;
        pipe.m_RoughnessK = 0.6f;
    }

    CPit m_Pit{CPit::Temporary{}};
    CPipe m_Outlet{false};
};

TEST_F(PitOutletCapacity, OrificeFlowOverTheOutletCentre)
{
    // 0.5 m over the centre with K = 1: 0.282743 × sqrt(2 × 9.8 × 0.5); above the full capacity, so
    // no part-full raise.
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.8f), 0.885126, 1e-4);
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(-1.0f), 0.885126, 1e-4);   // the surface level
    EXPECT_FLOAT_EQ(m_Pit.m_SurfaceLevel, 10.8f);
    // Two barrels pass twice as much.
    m_Outlet.m_Barrels = 2;
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.8f), 2 * 0.885126, 2e-4);
    // K from Ku times the factor: 0.5 × 2.
    m_Outlet.m_Barrels = 1;
    m_Pit.m_PartFullMethod = CPit::kMultiplyKu;
    m_Pit.m_Ku = 0.5f;
    m_Pit.m_FactorValue = 2.0f;
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.8f), 0.885126, 1e-4);
}

TEST_F(PitOutletCapacity, UnlimitedOrNoneInTheSpecialCases)
{
    struct Case {
        const char* what;
        int lid;
        int method;
        int sizeIndex;
        float level;
        float expected;
    };
    const Case cases[] = {
        {"bolted-down lid", 1, CPit::kSameKu, 0, 10.8f, 99999.0f},
        {"fixed drop", 0, CPit::kNominalLoss, 0, 10.8f, 99999.0f},
        {"level below the outlet centre", 0, CPit::kSameKu, 0, 10.2f, 99999.0f},
        {"outlet without a size", 0, CPit::kSameKu, -1, 10.8f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Pit.BoltDownLid() = c.lid;
        m_Pit.m_PartFullMethod = c.method;
        m_Outlet.m_SizeIndex = c.sizeIndex;
        EXPECT_EQ(m_Pit.ComputeOutletCapacity(c.level), c.expected);
    }
}

TEST_F(PitOutletCapacity, PartFullFlowsRaiseASmallOrificeFlow)
{
    // 1 mm over the centre with K = 0.05: orifice 0.177025, normal depth 0.2224 m; the part-full
    // flows at 12 mm steps pass until the entry level plus its loss would exceed the pit's level.
    m_Pit.m_Ku = 0.05f;
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.301f), 0.276965, 5e-4);
    // With K = 1.5 and 50 mm over the centre the first deeper entry already loses too much.
    m_Pit.m_Ku = 1.5f;
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.35f), 0.228539, 2e-4);
}

TEST_F(PitOutletCapacity, SecondOutletAddsItsOrificeFlowAboveItsSoffit)
{
    CPipe twin(false);
    MakePipe(twin, 10.0f);
    twin.m_Diameter = 300.0f;
    m_Pit.m_TwinPipe = &twin;
    // 0.885126 plus 0.070686 × sqrt(2 × 9.8 × (10.8 - 10.3)).
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.8f), 0.885126 + 0.221282, 2e-4);
    // Below the second outlet's soffit it adds nothing.
    twin.m_UpstreamInvert = 10.6f;
    EXPECT_NEAR(m_Pit.ComputeOutletCapacity(10.8f), 0.885126, 1e-4);
}

TEST_F(PitOutletCapacity, SecondOutletAtOrAboveTheLevelPassesNothing)
{
    // The head over the second outlet's soffit is zero or negative: it adds no flow (never a NaN),
    // whatever the loss coefficient.
    CPipe twin(false);
    MakePipe(twin, 10.0f);
    twin.m_Diameter = 300.0f;
    for (float ku : {1.0f, 0.0f}) {
        m_Pit.m_Ku = ku;
        m_Pit.m_TwinPipe = nullptr;
        const float alone = m_Pit.ComputeOutletCapacity(10.8f);
        m_Pit.m_TwinPipe = &twin;
        for (float twinInvert : {10.5f, 10.6f, 11.0f}) {   // heads 0, -0.1, -0.5 over its soffit
            SCOPED_TRACE(testing::Message() << "Ku " << ku << ", invert " << twinInvert);
            twin.m_UpstreamInvert = twinInvert;
            EXPECT_EQ(m_Pit.ComputeOutletCapacity(10.8f), alone);
        }
    }
}

TEST_F(PitOutletCapacity, CapsTheOutletPipeCapacityWithEntryLoss)
{
    // At 5 % the pipe would pass well over 1 m³/s with the entry loss; the pit full to 10.8 passes
    // 0.885126.
    EXPECT_NEAR(m_Outlet.ComputeCapacityWithLosses(0.05f, 0.0f), 0.885126, 1e-4);
    m_Pit.m_SurfaceLevelText.clear();   // no surface level: 9999
    EXPECT_GT(m_Outlet.ComputeCapacityWithLosses(0.05f, 0.0f), 1.0f);
}

} // namespace
