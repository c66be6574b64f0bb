#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "platform/Archive.h"

#include "model/RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A channel 2 m wide with vertical sides 10 m high.
void MakeRectangle(CCrossSection& section)
{
    section.SetPoints({0.0f, 0.0f, 2.0f, 2.0f}, {10.0f, 0.0f, 0.0f, 10.0f});
    section.m_MainN = "0.015";
}

std::vector<std::uint8_t> Store(CCrossSection& section)
{
    CArchive ar(CArchive::store);
    section.Serialize(ar);
    return ar.GetBytes();
}

struct Geometry {
    double area[3], perimeter[3], width;
};

Geometry At(const CCrossSection& section, double level)
{
    Geometry g{};
    section.ComputeSubsectionGeometry(level, g.area[0], g.area[1], g.area[2], g.perimeter[0], g.perimeter[1],
                                      g.perimeter[2], g.width);
    return g;
}

TEST(CrossSectionTest, NewSectionRecordAndCopy)
{
    CCrossSection section;
    section.m_Name = "Kerb";
    const auto expected = RecordBytes()
                              .Int(0).Float(999999.0f).Float(0.0f).Float(0.0f).Float(0.0f)
                              .Text("").Text("").Text("").Text("").Text("").Text("").Text("").Text("")
                              .Float(999999.0f).Text("Kerb").Int(-1).Text("1")
                              .Float(0.3f).Float(0.3f).Float(0.6f).Int(0).Int(0).Float(-1.0f).Float(-1.0f).Int(0)
                              .Get();
    EXPECT_EQ(Store(section), expected);
    const CCrossSection copy(section);
    EXPECT_EQ(copy.m_FlowCorrectionFactor, "");
    EXPECT_EQ(copy.m_Name, "");
    EXPECT_EQ(copy.m_Id, -1);
}

TEST(CrossSectionTest, GeometryOfRectangleAndVee)
{
    CCrossSection rectangle;
    MakeRectangle(rectangle);
    Geometry g = At(rectangle, 0.5);
    EXPECT_NEAR(g.area[0], 1.0, 1e-6);
    EXPECT_NEAR(g.perimeter[0], 3.0, 1e-6);
    EXPECT_NEAR(g.width, 2.0, 1e-6);

    CCrossSection vee;
    vee.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(vee.TopWidthAtDepth(0.5f), 2.0f);
    EXPECT_NEAR(vee.FindDepthForTopWidth(3.0), 0.75, 0.001);
    // Above the points the water rises against the extended end slopes.
    EXPECT_NEAR(At(vee, 2.0).width, 8.0, 1e-3);
}

TEST(CrossSectionTest, FlatEndGivesFarWallAndLidClosesTheTop)
{
    CCrossSection section;
    section.SetPoints({0.0f, 1.0f, 3.0f, 4.0f}, {1.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(section.m_WorkX[0], -99999.0f);
    EXPECT_GT(At(section, 50000.0).width, 50000.0);

    CCrossSection box;
    MakeRectangle(box);
    box.m_LidLevel = 1.0f;
    const Geometry g = At(box, 3.0);
    EXPECT_EQ(g.width, 0.0);
    EXPECT_NEAR(g.area[0], 2.0, 1e-6);
    EXPECT_NEAR(g.perimeter[0], 2.0 + 2.0 + 2.0, 1e-6);
}

TEST(CrossSectionTest, CriticalLevelOfARectangle)
{
    CCrossSection section;
    MakeRectangle(section);
    EXPECT_EQ(section.FindCriticalLevel(0.0005f), 0.0);
    struct Case { float flow; };
    for (const Case c : {Case{0.2f}, Case{1.0f}, Case{4.0f}}) {
        const double q = c.flow / 2.0;
        const double expected = std::cbrt(q * q / 9.8);
        EXPECT_NEAR(section.FindCriticalLevel(c.flow), expected, 0.004 * expected + 0.001) << c.flow;
    }
    // A channel below the datum keeps its negative critical level.
    section.ShiftLevels(-5.0f);
    EXPECT_NEAR(section.FindCriticalLevel(1.0f), -5.0 + std::cbrt(0.25 / 9.8), 0.002);
}

TEST(CrossSectionTest, ManningFlowOfARectangle)
{
    CCrossSection section;
    MakeRectangle(section);
    const double expected = 1.0 * std::pow(1.0 / 3.0, 2.0 / 3.0) * std::sqrt(0.001) / 0.015;
    EXPECT_NEAR(section.ComputeManningFlow(0.5, 0.001), expected, 1e-4);
}

TEST(CrossSectionTest, DatabaseFormReadBack)
{
    g_SerializingProjectFile = 0;
    g_DataBaseFormat = 21;
    struct Case { int byWidth; float widthMajor; float depthMajor; float expectWidth; float expectDepth; };
    for (const Case c : {Case{0, 99.0f, 0.25f, 1.0f, 0.25f}, Case{1, 3.0f, 0.1f, 3.0f, 0.75f}}) {
        CCrossSection section;
        section.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
        section.ComputeBedLevel();
        section.m_SafeDepthMajor = c.depthMajor;
        section.m_SafeWidthMajor = c.widthMajor;
        section.m_SafeByWidth = c.byWidth;
        CArchive in(Store(section));
        CCrossSection read;
        read.Serialize(in);
        EXPECT_TRUE(in.IsBufferEmpty());
        EXPECT_FLOAT_EQ(read.m_SafeWidthMajor, c.expectWidth) << c.byWidth;
        EXPECT_NEAR(read.m_SafeDepthMajor, c.expectDepth, 0.0015) << c.byWidth;
        EXPECT_EQ(read.m_WorkX, section.m_WorkX);
    }
}

TEST(CrossSectionTest, OldDatabaseRecordWithBankOnTheWrongSide)
{
    g_SerializingProjectFile = 0;
    g_DataBaseFormat = 12;
    CCrossSection section;
    // The bed lies right of the right bank at X 2.
    section.SetPoints({0.0f, 2.0f, 4.0f, 6.0f}, {2.0f, 1.0f, 0.0f, 2.0f});
    section.m_RightBankX = "2";
    section.m_ROBn = "0.05";
    section.m_MainN = "0.02";
    auto bytes = Store(section);
    bytes.resize(bytes.size() - 4 * 3 - 4 * 2 - 4 * 3 - 2); // without the fields of later formats
    CArchive in(bytes);
    CCrossSection read;
    read.Serialize(in);
    EXPECT_TRUE(in.IsBufferEmpty());
    EXPECT_EQ(read.m_LOBPresent, 1);
    EXPECT_EQ(read.m_ROBPresent, 0);
    EXPECT_EQ(read.m_LOBn, "0.02");
    EXPECT_EQ(read.m_MainN, "0.05");
    EXPECT_EQ(read.m_LeftBankX, "2");
    EXPECT_EQ(read.m_RightBankX, "6");
    g_DataBaseFormat = 21;
}

TEST(CrossSectionTest, SymmetryOfCrownedSections)
{
    struct Case { const char* what; std::vector<float> x, rl; bool symmetric; };
    const std::vector<Case> cases = {
        {"crowned road", {0, 1, 4, 7, 8}, {0.3f, 0.15f, 0.3f, 0.15f, 0.3f}, true},
        {"even point count", {0, 1, 3, 4}, {0.3f, 0.15f, 0.15f, 0.3f}, false},
        {"vee", {0, 2, 4}, {1, 0, 1}, false},
        {"uneven sides", {0, 1, 4, 7, 8}, {0.3f, 0.15f, 0.3f, 0.16f, 0.3f}, false},
        {"crown off centre", {0, 1, 4.5f, 7, 8}, {0.3f, 0.15f, 0.3f, 0.15f, 0.3f}, false},
    };
    for (const Case& c : cases) {
        CCrossSection section;
        section.SetPoints(c.x, c.rl);
        EXPECT_EQ(section.IsSymmetric(), c.symmetric) << c.what;
    }
}

TEST(CrossSectionTest, WaterEdgesDepthsAndVelocity)
{
    CCrossSection vee;
    vee.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
    double left = 0.0, right = 0.0;
    vee.FindWaterEdges(0.5, left, right);
    EXPECT_NEAR(left, 1.0, 1e-6);
    EXPECT_NEAR(right, 3.0, 1e-6);
    EXPECT_NEAR(vee.GetWaterDepthAtOffset(0.8, 1.0), 0.3, 1e-6);
    EXPECT_EQ(vee.GetWaterDepthAtOffset(0.2, 0.5), 0.0);

    CCrossSection rectangle;
    MakeRectangle(rectangle);
    EXPECT_NEAR(rectangle.ComputeMainChannelVelocity(0.5, 1.5), 1.5, 1e-5);
    const double k = 1.0 * std::pow(0.5, 0.6667) / 0.015;
    EXPECT_NEAR(rectangle.ComputeStripEnergySum(0.5), k * k * k, 1e-6 * k * k * k);
}

TEST(CrossSectionTest, FloodWidthsFromTheLowestPoint)
{
    struct Case { const char* what; std::vector<float> x, rl; double depth, left, right; };
    const std::vector<Case> cases = {
        {"vee", {0, 2, 4}, {1, 0, 1}, 0.5, 1.0, 1.0},
        {"flat bed, measured from its middle", {0, 1, 3, 4}, {1, 0, 0, 1}, 0.5, 1.5, 1.5},
        {"lopsided", {0, 1, 5}, {1, 0, 2}, 0.5, 0.5, 1.0},
        {"too shallow", {0, 2, 4}, {1, 0, 1}, 0.0005, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        CCrossSection section;
        section.SetPoints(c.x, c.rl);
        double left = -1.0, right = -1.0;
        section.GetFloodWidthsAtDepth(c.depth, left, right);
        EXPECT_NEAR(left, c.left, 1e-6) << c.what;
        EXPECT_NEAR(right, c.right, 1e-6) << c.what;
    }
}

} // namespace
