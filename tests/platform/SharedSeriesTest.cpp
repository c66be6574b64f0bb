#include "platform/SharedSeries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

namespace {

// Every value of a stored entry read back, bit for bit, against the values written.
void ExpectSameBits(const float* read, const std::vector<float>& written)
{
    ASSERT_NE(read, nullptr);
    for (std::size_t i = 0; i < written.size(); ++i) ASSERT_TRUE(SameBits(read[i], written[i])) << "value " << i;
}

} // namespace

// A packed series reads back with exactly the bits it was written with, whatever its values: a
// hydrograph that rises from and falls back to zero, values that differ in every bit from the one
// before (their differences wrap round 32 bits), the special values of floating point, and series of
// one to five values.
TEST(PackedSeries, EverySeriesReadsBackBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    std::vector<float> hydrograph(3751, 0.0f);
    for (int i = 300; i < 2600; ++i) hydrograph[static_cast<std::size_t>(i)] = 0.4f * std::sin(static_cast<float>(i - 300) / 2300.0f * 3.14159f);
    std::vector<float> level(3751, 10.2f);
    for (int i = 100; i < 3751; ++i) level[static_cast<std::size_t>(i)] = 10.2f + 0.001f * static_cast<float>(i % 700);
    std::vector<float> everyBit;
    for (std::uint32_t i = 0; i < 64; ++i) {
        const std::uint32_t bits = (i % 2 ? 0xffffffffu : 0u) ^ (i * 0x9e3779b9u);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        everyBit.push_back(value);
    }
    struct Case {
        const char* what;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"a hydrograph from zero back to zero", hydrograph},
        {"a level that holds, then moves at every step", level},
        {"every bit changes", everyBit},
        {"special values", {0.0f, -0.0f, nan, -nan, inf, -inf, tiny, -tiny, big, -big, 1.0f, 1.0f, -1.0f}},
        {"one value", {-9999.0f}},
        {"two values", {0.0f, 0.5f}},
        {"three values", {0.5f, 0.0f, 0.5f}},
        {"four values", {1.0f, 2.0f, 3.0f, 4.0f}},
        {"five values", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = static_cast<int>(c.values.size());
        float* packed = CompactSeries(NewArray(c.values), count);
        ASSERT_TRUE(IsCompactSeries(packed));
        EXPECT_FALSE(IsSharedSeries(packed));
        EXPECT_EQ(CompactSeriesLength(packed), count);
        EXPECT_EQ(CompactSeriesCount(), 1);
        const StoredSeries read(packed);
        ExpectSameBits(read.Values(), c.values);
        // Made an array again, it holds the same values and the handle is let go.
        float* expanded = ExpandSeries(packed);
        EXPECT_FALSE(IsCompactSeries(expanded));
        EXPECT_EQ(CompactSeriesCount(), 0);
        ExpectSameBits(expanded, c.values);
        DeleteSeries(expanded);
    }
    EXPECT_EQ(CompactSeriesBytes(), 0);
}

// A series that holds for long stretches and moves by little takes far fewer bytes packed than its
// four bytes a value: the hydrograph above, zero for 300 steps and for the last 1,151, is 3,751
// values (15,004 bytes); packed, its two stretches at zero take a few bytes and each of its 2,300
// changing values at most four, as its rise and fall move its bits by little from step to step.
TEST(PackedSeries, AHydrographTakesLessThanItsArray)
{
    std::vector<float> hydrograph(3751, 0.0f);
    for (int i = 300; i < 2600; ++i) hydrograph[static_cast<std::size_t>(i)] = 0.4f * std::sin(static_cast<float>(i - 300) / 2300.0f * 3.14159f);
    float* packed = CompactSeries(NewArray(hydrograph), 3751);
    ASSERT_TRUE(IsCompactSeries(packed));
    EXPECT_LE(CompactSeriesBytes(), 938 + 4 * 2300 + 1);
    EXPECT_LT(CompactSeriesBytes(), 15004 * 2 / 3);
    DeleteSeries(packed);
    EXPECT_EQ(CompactSeriesCount(), 0);
}

// A value that holds, or whose bits rise by the same amount at every step, costs nothing after the
// stretch starts: the stretch is one count. Worked by hand (1.0f has the bits 0x3f800000 = B; a
// number takes a byte per seven bits):
// - 3,000 zeros: one stretch of 3,000 (token 6,001: 2 bytes);
// - 3,000 values of 1.0: B (token 4B: 5 bytes), then -B (token 2(2B - 1): 5 bytes), then a stretch
//   of 2,998 (token 5,997: 2 bytes): 12 bytes;
// - 1,000 zeros, 1,000 values whose bits are B, B + 1 ... B + 999, then 1,000 values holding there:
//   a stretch of 1,000 (2 bytes), B (5 bytes), 1 - B (5 bytes), a stretch of 998 (2 bytes), -1 (token
//   2: 1 byte), a stretch of 999 (2 bytes): 17 bytes.
TEST(PackedSeries, AStretchThatHoldsOrRisesSteadilyTakesOneCount)
{
    auto fromBits = [](std::uint32_t bits) {
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::vector<float> ramp(3000, 0.0f);
    for (std::uint32_t i = 1000; i < 3000; ++i) ramp[i] = fromBits(0x3f800000u + std::min(i - 1000u, 999u));
    struct Case {
        const char* what;
        std::vector<float> values;
        long long bytes;
    };
    const Case cases[] = {
        {"zeros", std::vector<float>(3000, 0.0f), 2},
        {"a value that holds", std::vector<float>(3000, 1.0f), 12},
        {"a steady rise between two holds", ramp, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float* packed = CompactSeries(NewArray(c.values), static_cast<int>(c.values.size()));
        ASSERT_TRUE(IsCompactSeries(packed));
        EXPECT_EQ(CompactSeriesBytes(), c.bytes);
        ExpectSameBits(StoredSeries(packed).Values(), c.values);
        DeleteSeries(packed);
        EXPECT_EQ(CompactSeriesBytes(), 0);
    }
}

// What is not an array of its own stays as it is: null, a shared array, and a packed series (packed
// once only). Entries of a list are packed, read and expanded in their places; emptying the list
// lets go of every kind of entry.
TEST(PackedSeries, ListEntriesArePackedReadAndExpandedInPlace)
{
    EXPECT_EQ(CompactSeries(nullptr, 10), nullptr);
    float* shared = ShareIfConstant(NewArray(std::vector<float>(10, 2.0f)), 10);
    EXPECT_EQ(CompactSeries(shared, 10), shared);
    float* packed = CompactSeries(NewArray({0.0f, 0.25f, 0.5f, 0.25f, 0.0f}), 5);
    EXPECT_EQ(CompactSeries(packed, 5), packed);
    EXPECT_EQ(ShareIfConstant(packed, 5), packed);
    EXPECT_EQ(ExpandSeries(shared), shared);

    CSafePtrList<float> list;
    list.AddTail(shared);
    list.AddTail(nullptr);
    const POSITION third = list.AddTail(packed);
    list.AddTail(CompactSeries(NewArray({7.0f, 8.0f}), 2));
    EXPECT_EQ(ExpandEntry(list, nullptr), nullptr);
    float* own = ExpandEntry(list, third);
    EXPECT_EQ(list.GetAt(third), own);
    ExpectSameBits(own, {0.0f, 0.25f, 0.5f, 0.25f, 0.0f});
    own[4] = 1.0f; // an expanded entry is the caller's to write
    EXPECT_EQ(StoredSeries(list.GetAt(third)).Values()[4], 1.0f);
    EXPECT_EQ(StoredSeries(list.GetTail()).Values()[1], 8.0f);
    EXPECT_FALSE(StoredSeries(nullptr));
    EXPECT_EQ(CompactSeriesCount(), 1);
    DeleteSeriesList(list);
    EXPECT_EQ(CompactSeriesCount(), 0);
    EXPECT_EQ(SharedSeriesCount(), 0);
}

// A packed entry is no array: a reader that indexes it instead of reading it through StoredSeries
// stops the program rather than read values that are not the series.
TEST(PackedSeriesDeathTest, IndexingAPackedEntryStopsTheProgram)
{
    float* packed = CompactSeries(NewArray({1.0f, 2.0f, 3.0f}), 3);
    ASSERT_TRUE(IsCompactSeries(packed));
    EXPECT_DEATH(
        {
            volatile const float* source = packed;
            std::printf("%f\n", static_cast<double>(source[1]));
        },
        "");
    DeleteSeries(packed);
}
