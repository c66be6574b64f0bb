// One frame of the long-section animation: the water of each reach filled in blue, cut at a
// pipe's soffit, drawn as a wedge where a reach is dry at its upper end, and the previous frame's
// water cleared in white from the second frame on.

#include "LongSectionNetwork.h"

#include "exchange/cad/Globals.h"
#include "exchange/cad/LongSectionFrame.h"
#include "platform/RecordingDC.h"
#include "view/Animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class LongSectionFrameTest : public LongSectionNetworkTest {
protected:
    void SetUp() override
    {
        LongSectionNetworkTest::SetUp();
        animation.m_Route.AddTail(pa);
        animation.m_RouteLength = 50.0f;
        animation.m_BottomNode = b;
        animation.m_ScaleRatio = 10.0f;
        animation.m_Datum = 8.0f;
        animation.m_HighLevel = 12.0f;
        animation.m_TimeStep = 5.0f;
        a->m_PitKind = CPit::kSag;
        a->m_FullDepth = 0.25f;
        g_DxfScreenScale = 1.0;  // screen units = long-section units, so the numbers stay readable
    }
    void TearDown() override
    {
        a->m_LevelSeries = nullptr;
        a->m_SeriesC = nullptr;
        LongSectionNetworkTest::TearDown();
    }
    // PA with one reach; its levels at steps 0 and 1 (upstream, downstream each).
    void SetLevels(std::vector<float> levels)
    {
        pa->m_ReachCount = 1;
        auto* series = new float[levels.size()];
        std::copy(levels.begin(), levels.end(), series);
        pa->m_LevelSeriesPerStorm.AddTail(series);
    }
    std::vector<std::string> Draw(int n)
    {
        CRecordingDC dc;
        g_DxfScreenDC = &dc;
        EXPECT_EQ(DrawLongSectionAtTime(nullptr, &dc, n, animation), 1);
        g_DxfScreenDC = nullptr;
        return dc.Lines();
    }
    // The polygons of the colour; those of the pit (x from -1 to 1) only when asked for.
    static std::vector<std::string> Polygons(const std::vector<std::string>& lines, const char* colour,
                                             bool pit = false)
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind("Polygon", 0) == 0 && line.find(colour) != std::string::npos &&
                (pit || line.rfind("Polygon -1,", 0) != 0))
                found.push_back(line.substr(0, line.find(" fill=")));
        return found;
    }

    CAnimationData animation{nullptr};
    std::vector<float> pitLevels{10.5f, 12.3f};   // A's water level at steps 0 and 1
    std::vector<float> pondLevels{12.0f, 12.125f};  // A's ponded level
};

const char* const kBlue = "brush=solid,#0000FF";
const char* const kWhite = "brush=solid,#FFFFFF";

TEST_F(LongSectionFrameTest, FirstFrameClearsNothingLaterFramesClearTheirWater)
{
    SetLevels({10.75f, 9.75f, 10.75f, 9.75f});
    const std::vector<std::string> first = Draw(0);
    const std::vector<std::string> second = Draw(1);
    // Reach from x = 0 + 1 to 50 - 1; inverts (10.5 - 8) x 10 = 25 and 15; water 27.5 and 17.5;
    // soffits (+ 0.3 m) 28 and 18 (screen units are truncated: 27.5 -> 27).
    EXPECT_EQ(Polygons(first, kBlue), std::vector<std::string>{"Polygon 1,25 49,15 49,17 1,27"});
    EXPECT_TRUE(Polygons(first, kWhite).empty());
    EXPECT_EQ(Polygons(second, kWhite), std::vector<std::string>{"Polygon 1,27 49,17 49,18 1,28"});
    bool title = false;
    for (const std::string& line : second) title = title || line.find("\"T = 5 minutes\"") != std::string::npos;
    EXPECT_TRUE(title);
}

TEST_F(LongSectionFrameTest, SurchargedPipeIsCutAtItsSoffit)
{
    SetLevels({11.2f, 10.6f});
    // Water 32 and 26 lies above the soffits 28 and 18: the water polygon stops there.
    EXPECT_EQ(Polygons(Draw(0), kBlue), std::vector<std::string>{"Polygon 1,25 49,15 49,18 1,28"});
}

TEST_F(LongSectionFrameTest, ReachDryAtItsUpperEndIsAWedge)
{
    SetLevels({10.5f, 9.8f});
    // Dry at the start (water = invert 25), wet at the end (18 above 15): the start moves along
    // the invert from (1, 25) to (49, 15) to where it reaches 18: x = 1 + 48 x 7 / 10 = 34.6.
    EXPECT_EQ(Polygons(Draw(0), kBlue), std::vector<std::string>{"Polygon 34,18 49,15 49,18 34,18"});
}

TEST_F(LongSectionFrameTest, PitWaterAboveTheSurfaceIsDrawnAsPonding)
{
    SetLevels({10.75f, 9.75f, 10.75f, 9.75f});
    a->m_LevelSeries = pitLevels.data();
    a->m_SeriesC = pondLevels.data();
    std::vector<std::string> lines = Draw(1);
    // In the pit (x -1 to 1): blue from Iu 10.5 (25) up to the water 12.3 capped at the surface 12
    // (40); above it blue from 40 to the pond 12.125 (41), white from there to 12 + 0.25 + 1 (52).
    const std::vector<std::string> blue = Polygons(lines, kBlue, true);
    EXPECT_NE(std::find(blue.begin(), blue.end(), "Polygon -1,25 1,25 1,40 -1,40"), blue.end());
    EXPECT_NE(std::find(blue.begin(), blue.end(), "Polygon -1,40 1,40 1,41 -1,41"), blue.end());
    const std::vector<std::string> white = Polygons(lines, kWhite, true);
    EXPECT_NE(std::find(white.begin(), white.end(), "Polygon -1,41 1,41 1,52 -1,52"), white.end());
}

} // namespace
