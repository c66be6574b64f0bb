/*
 * Loads the pipe and pit data base that the build produces and checks the real output, not a small
 * sample. A single load through the pipe type list fills that list and the global pit family list,
 * and the tests then read these globals directly. Loading again before each test and emptying the
 * lists afterwards keeps the tests independent of each other. The checks run from exact names and
 * counts, through the shape of the capacity tables and comparisons between neighbouring sizes, to
 * recomputing one size's tables with the inlet functions and comparing the floats for equality.
 */
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "structures/Globals.h"
#include "structures/InletCapacity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The default data base as the build wrote it from res/database/Pluvix.db1.txt.
class DefaultDataBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset goes first, so that it cannot wipe out what the load below brings in.
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_DefaultDataBasePath = std::string(PLUVIX_TEST_OUTPUT_DIR) + "/no-default.db1";
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // empty lists; TearDown still runs.
        ASSERT_TRUE(g_PipeTypeList.LoadDataBase(PLUVIX_DEFAULT_DATABASE_FILE))
            << "the build writes " << PLUVIX_DEFAULT_DATABASE_FILE;
    }
    void TearDown() override
    {
        g_PipeTypeList.RemoveAll();
        g_PitFamilyList.clear();
        g_OverflowCrossSectionList.clear();
    }

    // Gives a borrowed pointer to the first family of that name, or null. It dangles once TearDown
    // clears the list.
    static const CPitFamily* Family(const std::string& name)
    {
        for (const auto& family : g_PitFamilyList) {
            if (family->m_Name == name) return family.get();
        }
        return nullptr;
    }
};

TEST_F(DefaultDataBaseTest, HoldsTheTypicalPitFamilies)
{
    EXPECT_EQ(g_DataBaseFormat, 21);
    EXPECT_EQ(g_PitDataFormat, 1);
    const char* const names[] = {"Kerb inlet, no grate (2 % grade)", "Kerb inlet with 900 x 450 grate (2 % grade)",
                                 "Grated field inlet in swale", "Junction pit"};
    // Fatal on a mismatch, because the loop below indexes the list by position; the families must
    // also stand in this order.
    ASSERT_EQ(g_PitFamilyList.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(g_PitFamilyList[i]->m_Name, names[i]);
    EXPECT_EQ(Family(names[0])->GetSizeCount(), 4);
    EXPECT_EQ(Family(names[1])->GetSizeCount(), 5);
    EXPECT_EQ(Family(names[2])->GetSizeCount(), 2);
    EXPECT_EQ(Family(names[3])->GetSizeCount(), 1);
}

// Every table starts at (0, 0), its x values rise, its capacities never fall, and no on-grade point
// captures more than arrives.
TEST_F(DefaultDataBaseTest, TablesAreSensibleAndMonotonic)
{
    for (const auto& family : g_PitFamilyList) {
        for (const auto& pit : family->m_Sizes) {
            const std::string what = family->m_Name + " / " + pit->m_Name;
            EXPECT_FALSE(pit->m_Comment.empty()) << what;
            // Holds references, so both tables of a pit go through the same checks without copying
            // the vectors.
            struct Table {
                const std::vector<float>& x;
                const std::vector<float>& y;
            };
            for (const Table& t : {Table{pit->m_OnGradeFlow, pit->m_OnGradeCaptured}, Table{pit->m_SagDepth, pit->m_SagCapacity}}) {
                // Two points are the minimum because the second sag point is read by index further
                // down.
                ASSERT_GE(t.x.size(), 2u) << what;
                ASSERT_EQ(t.x.size(), t.y.size()) << what;
                EXPECT_EQ(t.x[0], 0.0f) << what;
                EXPECT_EQ(t.y[0], 0.0f) << what;
                // Equal neighbouring x values fail, while a flat stretch of y passes, as the
                // junction pit with its zero capacities needs.
                for (std::size_t i = 1; i < t.x.size(); ++i) {
                    EXPECT_GT(t.x[i], t.x[i - 1]) << what << " point " << i;
                    EXPECT_GE(t.y[i], t.y[i - 1]) << what << " point " << i;
                }
            }
            // The margin absorbs rounding where the whole flow is captured: 0.050001 out of 0.05
            // passes, 0.0502 does not.
            for (int i = 0; i < pit->GetOnGradeCount(); ++i) {
                const auto k = static_cast<std::size_t>(i);
                EXPECT_LE(pit->m_OnGradeCaptured[k], pit->m_OnGradeFlow[k] + 0.00001f) << what << " point " << i;
            }
            // At the largest tabulated flow some water has to pass by the inlet.
            EXPECT_LT(pit->m_OnGradeCaptured.back(), pit->m_OnGradeFlow.back()) << what;
            EXPECT_LE(pit->m_SagCapacity[1], 0.5f) << what;
        }
    }
}

// A longer lintel never captures less, on grade or in sag; a grate adds to the kerb opening.
TEST_F(DefaultDataBaseTest, LongerInletsCaptureMore)
{
    const CPitFamily* kerb = Family("Kerb inlet, no grate (2 % grade)");
    const CPitFamily* grated = Family("Kerb inlet with 900 x 450 grate (2 % grade)");
    ASSERT_TRUE(kerb && grated);
    for (const CPitFamily* family : {kerb, grated}) {
        // Compares sizes 0 with 1, 1 with 2 and 2 with 3; the grated family's fifth size stays
        // out.
        for (int s = 1; s < 4; ++s) {
            const CPitSize& shorter = *family->GetSize(s - 1);
            const CPitSize& longer = *family->GetSize(s);
            // Identical x values let the capacities be compared index by index, without
            // interpolation.
            ASSERT_EQ(shorter.m_OnGradeFlow, longer.m_OnGradeFlow);
            ASSERT_EQ(shorter.m_SagDepth, longer.m_SagDepth);
            for (std::size_t i = 0; i < shorter.m_OnGradeFlow.size(); ++i)
                EXPECT_GE(longer.m_OnGradeCaptured[i], shorter.m_OnGradeCaptured[i]) << longer.m_Name << " point " << i;
            for (std::size_t i = 0; i < shorter.m_SagDepth.size(); ++i)
                EXPECT_GE(longer.m_SagCapacity[i], shorter.m_SagCapacity[i]) << longer.m_Name << " point " << i;
            // At 2 m3/s the longer inlet takes strictly more.
            EXPECT_GT(longer.m_OnGradeCaptured.back(), shorter.m_OnGradeCaptured.back()) << longer.m_Name;
        }
    }
    // Relies on both families listing their first four lintel lengths in the same order.
    for (int s = 0; s < 4; ++s) {
        EXPECT_GT(grated->GetSize(s)->m_OnGradeCaptured.back(), kerb->GetSize(s)->m_OnGradeCaptured.back()) << s;
    }
    const CPitFamily* swale = Family("Grated field inlet in swale");
    ASSERT_TRUE(swale);
    EXPECT_GT(swale->GetSize(1)->m_OnGradeCaptured.back(), swale->GetSize(0)->m_OnGradeCaptured.back());
    EXPECT_EQ(swale->GetSize(0)->GetOnGradeCount(), 48);
    EXPECT_FLOAT_EQ(swale->GetSize(0)->m_OnGradeFlow.back(), 4.0f);
}

// The stored tables are those the inlet relations give for the inputs the text names.
TEST_F(DefaultDataBaseTest, TablesComeFromTheInletRelations)
{
    const CPitFamily* kerb = Family("Kerb inlet, no grate (2 % grade)");
    ASSERT_TRUE(kerb);
    // The name check below ties index 2 to the 2.4 used as kerb length in both calculations.
    const CPitSize& pit = *kerb->GetSize(2);
    EXPECT_EQ(pit.m_Name, "Lintel 2.4 m");
    // Fields not set here keep their defaults, so a changed default also shows up as a difference
    // from the stored table.
    StreetInletData street;
    street.inletType = kKerbInStreet;
    street.grade = 2.0;
    street.kerbLength = 2.4;
    // Both calculations share these vectors, so InletTablePoints has to replace their contents and
    // not append.
    std::vector<float> x, y;
    InletTablePoints(GenerateStreetInletTable(street), x, y);
    // Vector equality has no tolerance: the stored numbers must read back as the very same floats.
    EXPECT_EQ(pit.m_OnGradeFlow, x);
    EXPECT_EQ(pit.m_OnGradeCaptured, y);
    InletTablePoints(GenerateSagInletTable(2.4, 0.24, 0.5).rows, x, y);
    EXPECT_EQ(pit.m_SagDepth, x);
    EXPECT_EQ(pit.m_SagCapacity, y);

    const CPitSize& junction = *Family("Junction pit")->GetSize(0);
    for (float captured : junction.m_OnGradeCaptured) EXPECT_EQ(captured, 0.0f);
    for (float capacity : junction.m_SagCapacity) EXPECT_EQ(capacity, 0.0f);
}

TEST_F(DefaultDataBaseTest, PipeTypesAndBoxCulverts)
{
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 4);
    const CPipeType& box = *g_PipeTypeList.m_Types[3];
    EXPECT_EQ(box.m_Name, "Box culvert");
    EXPECT_EQ(box.m_Shape, 1);
    for (const auto& size : box.m_Sizes) {
        EXPECT_GT(size->m_Width, 0.0f);
        EXPECT_GT(size->m_Height, 0.0f);
    }
    // Shape 0 is sized by its internal diameter, unlike the box above, which needs a width and a
    // height.
    for (const auto& type : g_PipeTypeList.m_Types) {
        if (type->m_Shape != 0) continue;
        for (const auto& size : type->m_Sizes) EXPECT_GT(size->m_InternalDiameter, 0.0f) << type->m_Name;
    }
}

} // namespace
