#include "platform/SharedSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

float* NewArray(const std::vector<float>& values)
{
    auto* array = new float[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// A series is shared only when every value has the same bits; whatever it becomes, it reads back
// value for value as it was written.
TEST(SharedSeries, OnlyASeriesOfOneValueIsSharedAndEveryValueReadsBack)
{
    struct Case {
        const char* what;
        std::vector<float> values;
        bool shared;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"all zero", std::vector<float>(3750, 0.0f), true},
        {"a level that never moved", std::vector<float>(3750, 12.345f), true},
        {"no level", std::vector<float>(5, -9999.0f), true},
        {"one value", {0.25f}, true},
        {"the last step differs", {0.0f, 0.0f, 0.0f, 0.001f}, false},
        {"the first step differs", {0.5f, 0.0f, 0.0f, 0.0f}, false},
        {"zero and negative zero", {0.0f, -0.0f, 0.0f}, false},
        {"a hydrograph", {0.0f, 0.1f, 0.3f, 0.2f, 0.05f, 0.0f}, false},
        {"not a number", {nan, nan, nan}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.values.size());
        float* own = NewArray(c.values);
        float* kept = ShareIfConstant(own, count);
        EXPECT_EQ(IsSharedSeries(kept), c.shared);
        EXPECT_EQ(kept == own, !c.shared);
        for (int i = 0; i < count; ++i) ASSERT_TRUE(SameBits(kept[i], c.values[static_cast<std::size_t>(i)])) << i;
        DeleteSeries(kept);
    }
    EXPECT_EQ(SharedSeriesCount(), 0);
}

// Storms and elements with the same constant series of the same length hold one array; another value
// or another length is another array. Each holder lets go of it on its own, and the array goes with
// the last of them, also when a list of series is emptied.
TEST(SharedSeries, HoldersOfTheSameSeriesShareOneArrayUntilTheLastLetsGo)
{
    float* a = ShareIfConstant(NewArray(std::vector<float>(100, 0.0f)), 100);
    float* b = ShareIfConstant(NewArray(std::vector<float>(100, 0.0f)), 100);
    float* other = ShareIfConstant(NewArray(std::vector<float>(100, 1.0f)), 100);
    float* shorter = ShareIfConstant(NewArray(std::vector<float>(99, 0.0f)), 99);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_NE(a, shorter);
    EXPECT_EQ(SharedSeriesCount(), 3);
    // Sharing a shared array again takes no second hold on it.
    EXPECT_EQ(ShareIfConstant(a, 100), a);
    DeleteSeries(a);
    EXPECT_EQ(SharedSeriesCount(), 3);
    EXPECT_EQ(b[99], 0.0f);

    CSafePtrList<float> list;
    list.AddTail(b);
    list.AddTail(nullptr);
    list.AddTail(other);
    list.AddTail(NewArray({1.0f, 2.0f}));
    DeleteSeriesList(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(SharedSeriesCount(), 1);
    DeleteSeries(shorter);
    EXPECT_EQ(SharedSeriesCount(), 0);
}

// A shared array is read-only: a write into it stops the program rather than change the series of
// every storm that holds it.
TEST(SharedSeriesDeathTest, AWriteIntoASharedArrayStopsTheProgram)
{
    float* shared = ShareIfConstant(NewArray(std::vector<float>(10, 0.0f)), 10);
    ASSERT_TRUE(IsSharedSeries(shared));
    EXPECT_DEATH(
        {
            volatile float* target = shared;
            target[3] = 1.0f;
        },
        "");
    EXPECT_EQ(shared[3], 0.0f);
    DeleteSeries(shared);
}
