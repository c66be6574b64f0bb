// A pipe's survey data: order by chainage in both chainage directions, plan points and chainages,
// thinning of long surveys, the cover over the pipe, the highest ground, trench widths and
// quantities, and the cover and services report rows.

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "platform/Scripted.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class PipeSurveyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_ChainageDownstream = 1;
        g_PipeTypeList.RemoveAll();
    }
    void TearDown() override
    {
        g_ChainageDownstream = 1;
        g_PipeTypeList.RemoveAll();
    }

    // A circular pipe of 600 mm with a 50 mm wall, 100 m long from invert 10 to invert 9, between a
    // pit with surface 12 and a plain node with surface 11. Its top is 10.65 upstream, 9.65 downstream.
    void Connect(CPipe& pipe)
    {
        pipe.SetName("P1");
        pipe.m_Length = 100.0f;
        pipe.m_UpstreamInvert = 10.0f;
        pipe.m_DownstreamInvert = 9.0f;
        pipe.m_Diameter = 600.0f;
        pipe.m_WallThickness = 50.0f;
        m_Pit.m_SurfaceLevelText = "12";
        m_Node.m_SurfaceLevelText = "11";
        pipe.m_UpstreamNode = &m_Pit;
        pipe.m_DownstreamNode = &m_Node;
    }
    // A circular type "RCP" (minimum cover 0.6) whose first size is 450 mm with a 50 mm wall.
    void AddPipeType()
    {
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "RCP";
        type->m_MinCover = 0.6f;
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = "450";
        size->m_InternalDiameter = 450.0f;
        size->m_WallThickness = 50.0f;
        type->m_Sizes.push_back(std::move(size));
        g_PipeTypeList.AppendType(std::move(type));
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    CPit m_Pit;
    Node m_Node;
    CPipe m_Pipe{false};
};

// ---------------------------------------------------------------------------------------------
// Order and chainages

TEST_F(PipeSurveyTest, OrderingGivesDefaultChainagesAndAscendingArrays)
{
    struct Case {
        int downstream;
        float expectedUp, expectedDown;
    };
    for (const Case c : {Case{1, 0.0f, 42.0f}, Case{0, 42.0f, 0.0f}}) {
        SCOPED_TRACE(c.downstream);
        g_ChainageDownstream = c.downstream;
        CPipe pipe(false);
        pipe.m_Length = 42.0f;
        pipe.m_SurveyChainages = {30.0f, 20.0f, 10.0f};
        pipe.m_SurveyLevels = {3.0f, 2.0f, 1.0f};
        pipe.m_ServiceChainages = {25.0f, 5.0f};
        pipe.m_ServiceLevels = {8.5f, 7.5f};
        pipe.m_ServiceHeights = {0.3f, 0.6f};
        pipe.OrderSurveyDataByChainage();
        EXPECT_FLOAT_EQ(pipe.m_UpstreamChainage, c.expectedUp);
        EXPECT_FLOAT_EQ(pipe.m_DownstreamChainage, c.expectedDown);
        EXPECT_EQ(pipe.m_SurveyChainages, (std::vector<float>{10.0f, 20.0f, 30.0f}));
        EXPECT_EQ(pipe.m_SurveyLevels, (std::vector<float>{1.0f, 2.0f, 3.0f}));
        // Each crossing keeps its level and height.
        EXPECT_EQ(pipe.m_ServiceChainages, (std::vector<float>{5.0f, 25.0f}));
        EXPECT_EQ(pipe.m_ServiceLevels, (std::vector<float>{7.5f, 8.5f}));
        EXPECT_EQ(pipe.m_ServiceHeights, (std::vector<float>{0.6f, 0.3f}));
    }

    // Chainages already given stay; ascending arrays stay.
    CPipe pipe(false);
    pipe.m_Length = 42.0f;
    pipe.m_UpstreamChainage = 100.0f;
    pipe.m_DownstreamChainage = 142.0f;
    pipe.m_SurveyChainages = {110.0f, 120.0f};
    pipe.m_SurveyLevels = {1.0f, 2.0f};
    pipe.OrderSurveyDataByChainage();
    EXPECT_FLOAT_EQ(pipe.m_UpstreamChainage, 100.0f);
    EXPECT_EQ(pipe.m_SurveyLevels, (std::vector<float>{1.0f, 2.0f}));
}

// Ordering twice gives what ordering once gave, as a project opened, saved and opened again must.
// Points in no order (falling at the start, rising at the end) stay as stored: turned round, (5, 3, 4)
// would become (4, 3, 5), fall at the start again and be turned back at the next opening.
TEST_F(PipeSurveyTest, OrderingTwiceChangesNothingMore)
{
    struct Case {
        std::vector<float> stored, ordered;
    };
    const Case cases[] = {
        {{5.0f, 3.0f, 4.0f}, {5.0f, 3.0f, 4.0f}},
        {{0.0f, -1.0f, 7.0f, 2.0f, 9.0f}, {0.0f, -1.0f, 7.0f, 2.0f, 9.0f}},
        {{9.0f, 4.0f, 6.0f, 1.0f}, {1.0f, 6.0f, 4.0f, 9.0f}},   // falling at both ends: turned round
        {{30.0f, 20.0f}, {20.0f, 30.0f}},
        {{20.0f, 20.0f, 10.0f}, {20.0f, 20.0f, 10.0f}},          // the first two do not fall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        CPipe pipe(false);
        pipe.m_Length = 42.0f;
        pipe.m_SurveyChainages = c.stored;
        pipe.m_SurveyLevels = c.stored;
        pipe.m_ServiceChainages = c.stored;
        pipe.m_ServiceLevels = c.stored;
        pipe.m_ServiceHeights = c.stored;
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            pipe.OrderSurveyDataByChainage();
            EXPECT_EQ(pipe.m_SurveyChainages, c.ordered);
            EXPECT_EQ(pipe.m_SurveyLevels, c.ordered);
            EXPECT_EQ(pipe.m_ServiceChainages, c.ordered);
            EXPECT_EQ(pipe.m_ServiceHeights, c.ordered);
        }
    }
}

TEST_F(PipeSurveyTest, ChainageOfAPlanPoint)
{
    // Drawn 10 units long for 100 m: 10 m per drawing unit.
    m_Pipe.m_Length = 100.0f;
    m_Pipe.m_StartX = 0.0;
    m_Pipe.m_StartY = 0.0;
    m_Pipe.m_EndX = 10.0;
    m_Pipe.m_EndY = 0.0;
    m_Pipe.m_UpstreamChainage = 50.0f;
    m_Pipe.m_DownstreamChainage = 150.0f;
    struct Case {
        int downstream;
        double x, y;
        bool on;
        float chainage;
    };
    const Case cases[] = {
        {1, 9.5, 0.0, true, 145.0f},    // 95% of the drawn length
        {1, 5.0, 0.5, true, 100.25f},   // beside the line: its distance from the start counts
        {1, 10.5, 0.0, false, 0.0f},    // beyond the downstream end
        {1, 0.0, 0.0, false, 0.0f},     // at the start point itself
        {0, 9.5, 0.0, true, 155.0f},    // chainage rising upstream: from the downstream chainage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downstream << " " << c.x << "," << c.y);
        g_ChainageDownstream = c.downstream;
        float chainage = -1.0f;
        EXPECT_EQ(m_Pipe.ComputeChainageAtPoint(c.x, c.y, chainage), c.on);
        if (c.on) {
            EXPECT_NEAR(chainage, c.chainage, 0.01f);
        }
    }
}

TEST_F(PipeSurveyTest, PlanPointOfAChainage)
{
    Node up, down;
    up.m_X = 0.0;
    up.m_Y = 0.0;
    down.m_X = 10.0;
    down.m_Y = 20.0;
    m_Pipe.m_UpstreamNode = &up;
    m_Pipe.m_DownstreamNode = &down;
    m_Pipe.m_Length = 100.0f;
    struct Case {
        int downstream;
        float upChainage, downChainage, chainage;
        bool on;
        double x, y;
    };
    const Case cases[] = {
        {1, 50.0f, 150.0f, 75.0f, true, 2.5, 5.0},
        {1, 50.0f, 150.0f, 50.0f, true, 0.0, 0.0},
        {1, 50.0f, 150.0f, 160.0f, false, 11.0, 22.0},   // beyond the end: still placed
        {0, 100.0f, 0.0f, 25.0f, true, 7.5, 15.0},       // measured from the downstream node
        {0, 100.0f, 0.0f, -10.0f, false, 11.0, 22.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.downstream << " " << c.chainage);
        g_ChainageDownstream = c.downstream;
        m_Pipe.m_UpstreamChainage = c.upChainage;
        m_Pipe.m_DownstreamChainage = c.downChainage;
        double x = 0.0, y = 0.0;
        EXPECT_EQ(m_Pipe.GetPointAtChainage(c.chainage, x, y), c.on);
        EXPECT_NEAR(x, c.x, 1e-5);
        EXPECT_NEAR(y, c.y, 1e-5);
    }
}

TEST_F(PipeSurveyTest, OldSurveyTexts)
{
    struct Case {
        std::string text;
        float chainage, level;
    };
    const Case cases[] = {
        {"12.5 101.25", 12.5f, 101.25f},
        {"  7   -3.5e1", 7.0f, -35.0f},
        {"40", 40.0f, 0.0f},
        {std::string(95, ' ') + "3 4" + std::string(10, ' ') + "9", 3.0f, 4.0f},
        {std::string(98, ' ') + "3 4", 3.0f, 0.0f},   // the level lies beyond the first 100 characters
    };
    for (const Case& c : cases) {
        float chainage = -1.0f, level = -1.0f;
        CPipe::ParseOldSurveyText(c.text, chainage, level);
        EXPECT_FLOAT_EQ(chainage, c.chainage) << c.text;
        EXPECT_FLOAT_EQ(level, c.level) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Thinning

// A survey falling 0.0525 m per metre from 60 at chainage 0, with a peak at chainage 20 (which makes
// chainage 19 a trough).
void FallingSurvey(CPipe& pipe, int count)
{
    pipe.m_SurveyChainages.clear();
    pipe.m_SurveyLevels.clear();
    for (int j = 0; j < count; ++j) {
        pipe.m_SurveyChainages.push_back(static_cast<float>(j));
        pipe.m_SurveyLevels.push_back(60.0f - 0.0525f * j + (j == 20 ? 1.0f : 0.0f));
    }
}

TEST_F(PipeSurveyTest, LongSurveysKeepTheirEndsPeaksTroughsAndGradeControls)
{
    Connect(m_Pipe);
    m_Pipe.m_Length = 49.0f;
    m_Pipe.m_UpstreamChainage = 0.0f;
    m_Pipe.m_DownstreamChainage = 49.0f;

    FallingSurvey(m_Pipe, 49);
    m_Pipe.ThinSurveyPoints();
    EXPECT_EQ(m_Pipe.GetSurveyPointCount(), 49);

    struct Case {
        const char* surface;
        std::vector<float> kept;
    };
    const Case cases[] = {
        // The grade lines flatter than the ground's fall meet it last at chainage 48 (chainage 49, the
        // last point, takes no part).
        {"100", {0.0f, 19.0f, 20.0f, 48.0f, 49.0f}},
        // ... unless that meeting lies above the upstream surface.
        {"55", {0.0f, 19.0f, 20.0f, 49.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        m_Pit.m_SurfaceLevelText = c.surface;
        FallingSurvey(m_Pipe, 50);
        m_Pipe.ThinSurveyPoints();
        EXPECT_EQ(m_Pipe.m_SurveyChainages, c.kept);
        ASSERT_EQ(m_Pipe.m_SurveyLevels.size(), c.kept.size());
        EXPECT_FLOAT_EQ(m_Pipe.m_SurveyLevels[2], 60.0f - 0.0525f * 20 + 1.0f);
        EXPECT_FLOAT_EQ(m_Pit.m_SurfaceLevel, std::stof(c.surface));
    }

    // A deep trough controls every grade line; the point after it now stands above both neighbours.
    FallingSurvey(m_Pipe, 60);
    m_Pipe.m_SurveyLevels[30] = 40.0f;
    m_Pit.m_SurfaceLevelText = "100";
    m_Pipe.ThinSurveyPoints();
    EXPECT_EQ(m_Pipe.m_SurveyChainages, (std::vector<float>{0.0f, 19.0f, 20.0f, 30.0f, 31.0f, 59.0f}));
}

// ---------------------------------------------------------------------------------------------
// Cover and ground

TEST_F(PipeSurveyTest, MinimumCoverText)
{
    Connect(m_Pipe);
    struct Case {
        const char* what;
        int downstream;
        const char* upSurface;
        const char* downSurface;
        std::vector<float> chainages, levels;
        const char* text;
    };
    const Case cases[] = {
        {"survey point", 1, "12", "11", {20.0f, 40.0f}, {12.0f, 11.0f}, "Min. cover = 0.75 m at Chg 40"},
        {"survey, chainage rising upstream", 0, "12", "11", {60.0f, 80.0f}, {11.0f, 12.0f},
         "Min. cover = 0.75 m at Chg 60"},
        {"downstream end", 1, "12", "10.5", {}, {}, "Min. cover = 0.85 m at downstream end"},
        {"upstream end", 1, "10.9", "11", {40.0f}, {11.0f}, "Min. cover = 0.25 m at upstream end"},
        {"no upstream surface", 1, " ", "11", {40.0f}, {11.0f}, ""},
        {"no downstream surface", 1, "12", "", {40.0f}, {11.0f}, ""},
        {"nothing small", 1, "20000", "20000", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ChainageDownstream = c.downstream;
        m_Pipe.m_UpstreamChainage = c.downstream ? 0.0f : 100.0f;
        m_Pipe.m_DownstreamChainage = c.downstream ? 100.0f : 0.0f;
        m_Pit.m_SurfaceLevelText = c.upSurface;
        m_Node.m_SurfaceLevelText = c.downSurface;
        m_Pipe.m_SurveyChainages = c.chainages;
        m_Pipe.m_SurveyLevels = c.levels;
        m_Pipe.m_CoverText = "old";
        m_Pipe.DescribeMinimumCover();
        EXPECT_EQ(m_Pipe.m_CoverText, c.text);
    }
}

TEST_F(PipeSurveyTest, CoverAtTheEndsDependsOnTheNodeKinds)
{
    Connect(m_Pipe);
    CDetentionBasin basin;
    basin.m_SurfaceLevelText = "10.5";
    // An upstream basin is not looked at by the cover text; a downstream one is.
    m_Pipe.m_UpstreamNode = &basin;
    m_Pipe.DescribeMinimumCover();
    EXPECT_EQ(m_Pipe.m_CoverText, "Min. cover = 1.35 m at downstream end");
    EXPECT_EQ(m_Pipe.FormatUpstreamCover(), "");

    m_Pipe.m_UpstreamNode = &m_Pit;
    EXPECT_EQ(m_Pipe.FormatUpstreamCover(), "1.35");
    EXPECT_EQ(m_Pipe.FormatDownstreamCover(), "");   // a plain node
    m_Pipe.m_DownstreamNode = &basin;
    EXPECT_EQ(m_Pipe.FormatDownstreamCover(), "0.85");

    // A box: the top is the invert plus the height plus the wall.
    m_Pipe.m_Shape = CPipe::kShapeRectangular;
    m_Pipe.m_Height = 1.2f;
    m_Pipe.m_WallThickness = 100.0f;
    EXPECT_EQ(m_Pipe.FormatUpstreamCover(), "0.70");
}

TEST_F(PipeSurveyTest, SmallestCoverWithItsChainageAndGround)
{
    Connect(m_Pipe);
    m_Pipe.m_UpstreamChainage = 0.0f;
    m_Pipe.m_DownstreamChainage = 100.0f;
    m_Pipe.m_SurveyChainages = {40.0f, 70.0f};
    m_Pipe.m_SurveyLevels = {11.0f, 10.5f};
    float chainage = -1.0f, ground = -1.0f;
    EXPECT_NEAR(m_Pipe.FindMinimumCover(chainage, ground), 0.55f, 1e-5f);
    EXPECT_FLOAT_EQ(chainage, 70.0f);
    EXPECT_FLOAT_EQ(ground, 10.5f);

    // The downstream end is the lowest.
    m_Node.m_SurfaceLevelText = "9.9";
    EXPECT_NEAR(m_Pipe.FindMinimumCover(chainage, ground), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(chainage, 100.0f);
    EXPECT_FLOAT_EQ(ground, 9.9f);

    // Nothing known.
    m_Pipe.m_SurveyChainages.clear();
    m_Pipe.m_SurveyLevels.clear();
    m_Pit.m_SurfaceLevelText.clear();
    m_Node.m_SurfaceLevelText.clear();
    EXPECT_FLOAT_EQ(m_Pipe.FindMinimumCover(chainage, ground), 999999.0f);
}

TEST_F(PipeSurveyTest, HighestGroundAlongThePipe)
{
    Connect(m_Pipe);
    EXPECT_FLOAT_EQ(m_Pipe.GetHighestSurfaceLevel(), 12.0f);
    m_Pipe.m_SurveyLevels = {11.0f, 12.5f};
    m_Pipe.m_SurveyChainages = {10.0f, 20.0f};
    EXPECT_FLOAT_EQ(m_Pipe.GetHighestSurfaceLevel(), 12.5f);

    CDetentionBasin basin;
    basin.m_StorageLevels = {9.0f, 11.0f, 13.2f};
    m_Pipe.m_DownstreamNode = &basin;
    EXPECT_FLOAT_EQ(m_Pipe.GetHighestSurfaceLevel(), 13.2f);

    CPipe bare(false);
    EXPECT_FLOAT_EQ(bare.GetHighestSurfaceLevel(), -99999.0f);
}

// ---------------------------------------------------------------------------------------------
// Trench quantities

TEST_F(PipeSurveyTest, TrenchWidths)
{
    CPipeType circular;
    CPipeType box;
    box.m_Shape = 1;
    struct Case {
        const CPipeType* type;
        const char* nominal;
        float width;          // box width, m
        const char* trench;   // the size's trench-width text
        int barrels;
        float expected;
    };
    const Case cases[] = {
        {&circular, "450", 0.0f, "", 3, 2050.0f},
        {&circular, "450", 0.0f, "", 1, 750.0f},
        {&circular, "300", 0.0f, "", 1, 550.0f},
        {&circular, "1350", 0.0f, "", 2, 1550.0f + 1950.0f},
        {&circular, "450", 0.0f, "900", 2, 900.0f + 650.0f},
        {&box, "", 1.2f, "", 2, 1400.0f + 1800.0f},
        {&box, "", 0.45f, "", 1, 750.0f},   // 450 mm, not a hair above it
        {&box, "", 0.6f, "1000", 3, 1000.0f + 2 * 800.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nominal << " " << c.width << " " << c.trench << " x" << c.barrels);
        CPipeSize size;
        size.m_NominalSize = c.nominal;
        size.m_Width = c.width;
        size.m_TrenchWidth = c.trench;
        m_Pipe.m_Barrels = c.barrels;
        EXPECT_FLOAT_EQ(m_Pipe.ComputeTrenchWidth(*c.type, size), c.expected);
    }
}

TEST_F(PipeSurveyTest, TrenchQuantities)
{
    AddPipeType();
    // The 450 mm size: bedding 0.1 m, trench 0.75 m wide.
    struct Case {
        const char* what;
        int downstream;
        const char* upSurface;
        const char* downSurface;
        std::vector<float> chainages, levels;
        float volume, deepLength, deepDepth;
    };
    const Case cases[] = {
        {"deep everywhere", 1, "11.5", "10.5", {}, {}, 120.0f, 100.0f, 1.6f},
        {"shallow everywhere", 1, "11", "10", {}, {}, 82.5f, 0.0f, 0.0f},
        // Depths 1.6, 1.1, 1.6: the deep parts are 40 m at each end.
        {"shallow in the middle", 1, "11.5", "10.5", {50.0f}, {10.5f}, 101.25f, 80.0f, 1.4f},
        {"chainage rising upstream", 0, "11.5", "10.5", {50.0f}, {10.5f}, 101.25f, 80.0f, 1.4f},
        // Points beyond either end lie outside the trench.
        {"points beyond the ends", 1, "11.5", "10.5", {-10.0f, 50.0f, 100.5f, 120.0f},
         {0.0f, 10.5f, 10.5f, 50.0f}, 101.25f, 80.0f, 1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ChainageDownstream = c.downstream;
        CPipe pipe(false);
        Connect(pipe);
        m_Pit.m_SurfaceLevelText = c.upSurface;
        m_Node.m_SurfaceLevelText = c.downSurface;
        pipe.m_SurveyChainages = c.chainages;
        pipe.m_SurveyLevels = c.levels;
        if (!c.downstream) {
            std::reverse(pipe.m_SurveyChainages.begin(), pipe.m_SurveyChainages.end());
            std::reverse(pipe.m_SurveyLevels.begin(), pipe.m_SurveyLevels.end());
        }
        ASSERT_EQ(pipe.ComputeTrenchQuantities(0, 0, 10.0f, 9.0f), 1);
        EXPECT_NEAR(pipe.m_TrenchVolume, c.volume, 1e-3);
        EXPECT_NEAR(pipe.m_DeepTrenchLength, c.deepLength, 1e-3);
        EXPECT_NEAR(pipe.m_DeepTrenchDepth, c.deepDepth, 1e-4);
    }
}

TEST_F(PipeSurveyTest, TrenchQuantitiesNeedASizeALengthAndAPitOrNodeUpstream)
{
    AddPipeType();
    CDetentionBasin basin;
    basin.m_SurfaceLevelText = "11.5";
    struct Case {
        const char* what;
        int sizeIndex;
        float length;
        Node* upstream;
    };
    const Case cases[] = {
        {"no size", -1, 100.0f, &m_Pit},
        {"size outside the type", 3, 100.0f, &m_Pit},
        {"no length", 0, 0.0f, &m_Pit},
        {"basin upstream", 0, 100.0f, &basin},
        {"no upstream node", 0, 100.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPipe pipe(false);
        Connect(pipe);
        pipe.m_Length = c.length;
        pipe.m_UpstreamNode = c.upstream;
        pipe.m_TrenchVolume = 5.0f;
        pipe.m_DeepTrenchLength = 5.0f;
        EXPECT_EQ(pipe.ComputeTrenchQuantities(0, c.sizeIndex, 10.0f, 9.0f), 0);
        EXPECT_FLOAT_EQ(pipe.m_TrenchVolume, 0.0f);
        EXPECT_FLOAT_EQ(pipe.m_DeepTrenchLength, 0.0f);
    }

    // The far end's chainage follows the length; the pipe's own size and inverts are used.
    CPipe pipe(false);
    Connect(pipe);
    m_Pit.m_SurfaceLevelText = "11.5";
    m_Node.m_SurfaceLevelText = "10.5";
    pipe.m_UpstreamChainage = 20.0f;
    pipe.m_DownstreamChainage = 0.0f;
    pipe.m_TypeIndex = 0;
    pipe.m_SizeIndex = 0;
    EXPECT_EQ(pipe.ComputeTrenchQuantitiesForOwnSize(), 1);
    EXPECT_FLOAT_EQ(pipe.m_DownstreamChainage, 120.0f);
    EXPECT_NEAR(pipe.m_TrenchVolume, 120.0f, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Report rows

TEST_F(PipeSurveyTest, CoverReportRow)
{
    AddPipeType();
    Connect(m_Pipe);
    m_Pipe.m_Diameter = 450.0f;
    m_Pipe.m_TypeIndex = 0;
    m_Pipe.m_SizeIndex = 0;
    m_Pipe.m_DataComplete = 1;
    m_Pipe.m_UpstreamChainage = 0.0f;
    m_Pipe.m_DownstreamChainage = 100.0f;
    m_Pipe.m_SurveyChainages = {50.0f};
    // The top at chainage 50 is 10 + 0.5 - 0.5 = 10.0.
    struct Case {
        float ground;
        const char* row;
    };
    const Case cases[] = {
        {10.75f, "P1\tRCP\t450\t0.6\t0.75\r\n"},
        {10.597f, "P1\tRCP\t450\t0.6\t0.60\r\n"},   // within 5 mm of the minimum
        {10.55f, "P1\tRCP\t450\t0.6\t0.55\tUnsafe\r\n"},
    };
    for (const Case& c : cases) {
        m_Pipe.m_SurveyLevels = {c.ground};
        std::string row = "old";
        m_Pipe.FormatCoverReportRow(row);
        EXPECT_EQ(row, c.row) << c.ground;
    }

    std::string row = "old";
    m_Pipe.m_DataComplete = 0;
    m_Pipe.FormatCoverReportRow(row);
    EXPECT_EQ(row, "");
    m_Pipe.m_DataComplete = 1;
    m_Pipe.m_SizeIndex = 4;
    m_Pipe.FormatCoverReportRow(row);
    EXPECT_EQ(row, "");
    m_Pipe.m_SizeIndex = 0;
    m_Pipe.m_SurveyChainages.clear();
    m_Pipe.m_SurveyLevels.clear();
    m_Pit.m_SurfaceLevelText.clear();
    m_Node.m_SurfaceLevelText.clear();
    m_Pipe.FormatCoverReportRow(row);
    EXPECT_EQ(row, "");
}

TEST_F(PipeSurveyTest, ServicesReportRow)
{
    m_Pipe.SetName("P1");
    std::string row = "old";
    m_Pipe.FormatServicesReportRow(row);
    EXPECT_EQ(row, "");
    m_Pipe.m_ServiceChainages = {10.0f, 20.5f};
    m_Pipe.m_ServiceLevels = {11.5f, 11.0f};
    m_Pipe.m_ServiceHeights = {0.3f, 0.45f};
    m_Pipe.FormatServicesReportRow(row);
    EXPECT_EQ(row, "P1\t10\t11.5\t0.3\t20.5\t11\t0.45\r\n");
}

} // namespace
