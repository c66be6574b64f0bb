// The engine's (x, y) tables: walking the entries, the interpolated and step lookups, the storage
// integrals of a (depth, area) table and the check of the left column.

#include "solvers/LookupTable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

CLookupTable Table(std::initializer_list<std::pair<double, double>> entries)
{
    CLookupTable table;
    for (const auto& [x, y] : entries) EXPECT_EQ(table.AddEntry(x, y), 1);
    return table;
}

const char* const kNotIncreasing = "ERROR: There was a problem with a table having non-increasing values in the left "
                                   "column.  If you can't find and fix it please contact Merelane.";

TEST(LookupTable, WalksItsEntriesInTheOrderAdded)
{
    CLookupTable table = Table({{3.0, 30.0}, {1.0, 10.0}});
    table.m_TypeCode = CLookupTable::kStorageVolumes;
    table.m_Id = 7;
    double x = -1.0, y = -1.0;
    ASSERT_EQ(table.GetFirstEntry(x, y), 1);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 30.0);
    ASSERT_EQ(table.GetNextEntry(x, y), 1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 10.0);
    // At the end the walk stops and leaves x and y as they were.
    EXPECT_EQ(table.GetNextEntry(x, y), 0);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 10.0);

    // Init empties the table for new entries and keeps what the table is.
    table.Init();
    EXPECT_EQ(table.m_TypeCode, CLookupTable::kStorageVolumes);
    EXPECT_EQ(table.m_Id, 0);
    EXPECT_EQ(table.GetEntryCount(), 0);
    EXPECT_EQ(table.GetFirstEntry(x, y), 0);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(table.GetNextEntry(x, y), 0);
    table.AddEntry(5.0, 50.0);
    EXPECT_EQ(table.Lookup(9.0), 50.0);

    table.DeleteEntries();
    EXPECT_EQ(table.GetEntryCount(), 0);
    EXPECT_EQ(table.Lookup(1.0), 0.0);
}

TEST(LookupTable, InterpolatesWithoutExtrapolating)
{
    const CLookupTable table = Table({{1.0, 10.0}, {2.0, 30.0}, {4.0, 50.0}});
    EXPECT_EQ(table.Lookup(0.0), 10.0);    // below the first x: the first y
    EXPECT_EQ(table.Lookup(1.0), 10.0);
    EXPECT_DOUBLE_EQ(table.Lookup(1.5), 20.0);
    EXPECT_DOUBLE_EQ(table.Lookup(2.0), 30.0);
    EXPECT_DOUBLE_EQ(table.Lookup(3.0), 40.0);
    EXPECT_EQ(table.Lookup(9.0), 50.0);    // beyond the last x: the last y
    // A jump (two entries at one x): at the x the first of them, past it the line from the second.
    const CLookupTable jump = Table({{0.0, 0.0}, {1.0, 10.0}, {1.0, 20.0}, {2.0, 30.0}});
    EXPECT_DOUBLE_EQ(jump.Lookup(1.0), 10.0);
    EXPECT_DOUBLE_EQ(jump.Lookup(1.5), 25.0);
    // A left column that falls back is walked in order: 1.5 is first reached by the entry at 2.
    EXPECT_DOUBLE_EQ(Table({{0.0, 0.0}, {2.0, 20.0}, {1.0, 10.0}}).Lookup(1.5), 15.0);
}

TEST(LookupTable, StepLookupTakesTheNextEntryAtAnExactX)
{
    const CLookupTable table = Table({{0.0, 1.0}, {1.0, 2.0}, {2.0, 3.0}});
    EXPECT_EQ(table.StepLookup(-1.0), 1.0);
    EXPECT_EQ(table.StepLookup(0.0), 2.0);
    EXPECT_EQ(table.StepLookup(0.5), 2.0);
    EXPECT_EQ(table.StepLookup(1.0), 3.0);
    EXPECT_EQ(table.StepLookup(2.0), 3.0);   // none exceeds: the last y
    EXPECT_EQ(table.StepLookup(5.0), 3.0);
}

TEST(LookupTable, StorageVolumeOfFrustums)
{
    // Areas 4 and 16 over a height of 1: 1/3 (4 + 16 + √64) = 28/3.
    const CLookupTable frustum = Table({{0.0, 4.0}, {1.0, 16.0}});
    EXPECT_EQ(frustum.GetVolumeForDepth(-1.0), 0.0);
    EXPECT_EQ(frustum.GetVolumeForDepth(0.0), 0.0);
    EXPECT_NEAR(frustum.GetVolumeForDepth(1.0), 28.0 / 3.0, 1e-12);
    // Half way √a = 3, a = 9: 0.5 / 3 (4 + 9 + 6) = 19/6.
    EXPECT_NEAR(frustum.GetVolumeForDepth(0.5), 19.0 / 6.0, 1e-12);
    // Beyond the table the frustum goes on: at 2, √a = 6: 2 / 3 (4 + 36 + 12) = 104/3.
    EXPECT_NEAR(frustum.GetVolumeForDepth(2.0), 104.0 / 3.0, 1e-12);

    // Several segments: the whole ones below, then a prism of 16 to 2: 28/3 + 16.
    const CLookupTable stepped = Table({{0.0, 4.0}, {1.0, 16.0}, {3.0, 16.0}});
    EXPECT_NEAR(stepped.GetVolumeForDepth(2.0), 28.0 / 3.0 + 16.0, 1e-12);
    EXPECT_NEAR(stepped.GetVolumeForDepth(3.0), 28.0 / 3.0 + 32.0, 1e-12);
    // A segment from an area of 0 is a cone: 9 × 3 / 3.
    EXPECT_NEAR(Table({{0.0, 0.0}, {3.0, 9.0}}).GetVolumeForDepth(3.0), 9.0, 1e-12);
}

TEST(LookupTable, DepthForVolumeInvertsTheStorageIntegral)
{
    const CLookupTable stepped = Table({{10.0, 4.0}, {11.0, 16.0}, {13.0, 16.0}});
    EXPECT_EQ(stepped.GetDepthForVolume(0.0), 10.0);
    EXPECT_EQ(stepped.GetDepthForVolume(9e-5), 10.0);   // below 1e-4: the first depth
    EXPECT_NEAR(stepped.GetDepthForVolume(19.0 / 6.0), 10.5, 1e-12);
    EXPECT_NEAR(stepped.GetDepthForVolume(28.0 / 3.0), 11.0, 1e-12);
    EXPECT_NEAR(stepped.GetDepthForVolume(28.0 / 3.0 + 16.0), 12.0, 1e-12);
    EXPECT_NEAR(stepped.GetDepthForVolume(28.0 / 3.0 + 48.0), 14.0, 1e-12);   // past the top, the prism goes on

    // Where the area shrinks with depth (areas 16 then 4 over 1), half way √a = 3, a = 9, the volume
    // is 0.5 / 3 (16 + 9 + 12) = 37/6, and that volume is found again at half the height.
    const CLookupTable narrowing = Table({{0.0, 16.0}, {1.0, 4.0}});
    EXPECT_NEAR(narrowing.GetVolumeForDepth(0.5), 37.0 / 6.0, 1e-12);
    EXPECT_NEAR(narrowing.GetDepthForVolume(37.0 / 6.0), 0.5, 1e-12);
    for (const double depth : {0.1, 0.3, 0.9, 1.0}) {
        SCOPED_TRACE(depth);
        EXPECT_NEAR(narrowing.GetDepthForVolume(narrowing.GetVolumeForDepth(depth)), depth, 1e-9);
    }
}

TEST(LookupTable, EqualNeighbouringDepthsDivideByNothing)
{
    // A step in the area at depth 1: the segment of no height holds nothing.
    const CLookupTable table = Table({{0.0, 4.0}, {1.0, 4.0}, {1.0, 9.0}});
    EXPECT_NEAR(table.GetVolumeForDepth(1.0), 4.0, 1e-12);
    // Past the top the last segment, of no height, extends as a prism of its upper area: 4 + 9 × 1.
    EXPECT_NEAR(table.GetVolumeForDepth(2.0), 13.0, 1e-12);
    EXPECT_NEAR(table.GetDepthForVolume(13.0), 2.0, 1e-12);
    EXPECT_NEAR(table.GetDepthForVolume(2.0), 0.5, 1e-12);
}

TEST(LookupTable, OneEntryIsAPrism)
{
    const CLookupTable table = Table({{2.0, 5.0}});
    EXPECT_EQ(table.GetVolumeForDepth(1.0), 0.0);
    EXPECT_DOUBLE_EQ(table.GetVolumeForDepth(3.0), 5.0);
    EXPECT_DOUBLE_EQ(table.GetDepthForVolume(5.0), 3.0);
    EXPECT_EQ(CLookupTable().GetVolumeForDepth(1.0), 0.0);
    EXPECT_EQ(CLookupTable().GetDepthForVolume(1.0), 0.0);
}

TEST(LookupTable, CheckIncreasingAllowsAThousandthBack)
{
    // The tables' values come from single-precision arrays.
    const struct {
        std::initializer_list<float> xs;
        bool passes;
    } cases[] = {
        {{0.0f, 1.0f, 0.999f}, true},
        {{0.0f, 1.0f, 1.0f, 2.0f}, true},
        {{0.0f, 1.0f, 0.5f}, false},
        {{0.0f, 1.0f, 0.5f, 2.0f}, false},   // the check goes on past the fault
        {{5.0f}, true},
        {{}, true},
    };
    for (const auto& c : cases) {
        CLookupTable table;
        for (const float x : c.xs) table.AddEntry(x, 1.0);
        std::string message;
        table.CheckIncreasing(message);
        EXPECT_EQ(message, c.passes ? "" : kNotIncreasing);
    }
}

} // namespace
