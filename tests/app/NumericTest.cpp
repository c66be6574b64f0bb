/*
 * Checks the numeric helpers with values that can be worked by hand: interpolation in tables,
 * section and frustum geometry, axis limits, number formatting and cube roots. Where a helper has
 * many branches, a parameterised suite carries one named row per branch; the others get a plain
 * test. The section table tests share the global g_ExtrapolateSections, which their fixture sets
 * back to 0 after each test. The expected values also pin down what happens on empty tables,
 * coincident points and zero depths.
 */
#include "app/Globals.h"
#include "app/Numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// One lookup: xs and ys are parallel and must have the same length, since only the size of xs is
// passed on as the count. The name becomes part of the test's name, so it has to be unique and
// free of spaces.
struct TableCase {
    const char* name;
    std::vector<float> xs;
    std::vector<float> ys;
    float x;
    float expected;
};

class InterpolateTableCases : public ::testing::TestWithParam<TableCase> {};

TEST_P(InterpolateTableCases, FloatAndDoubleAgree)
{
    const TableCase& c = GetParam();
    int n = static_cast<int>(c.xs.size());
    EXPECT_FLOAT_EQ(c.expected, InterpolateTable(c.x, c.xs.data(), c.ys.data(), n));
    std::vector<double> xs(c.xs.begin(), c.xs.end());
    // The double tables are widened from the float ones, so both functions see the same points,
    // float rounding included. The looser 1e-5 allows for that rounding.
    std::vector<double> ys(c.ys.begin(), c.ys.end());
    EXPECT_NEAR(c.expected, InterpolateTableDouble(c.x, xs.data(), ys.data(), n), 1e-5);
}

// Outside the table the nearest interval is extended: in the uneven table the last slope is 90 / 3
// = 30, so 7 gives 100 + 3 × 30 = 190. Tables may fall as well as rise, and the falling rows
// expect the same numbers. Two x values about 1e-6 apart count as equal and give the first y, 10,
// where a plain interpolation would give about 30. A single point gives its y for an x elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Tables, InterpolateTableCases,
    ::testing::Values(
        TableCase{"RisingBelowFirst", {0, 1, 2}, {0, 10, 20}, -1.0f, -10.0f},
        TableCase{"RisingAboveLast", {0, 1, 2}, {0, 10, 20}, 3.0f, 30.0f},
        TableCase{"RisingOnInnerPoint", {0, 1, 2}, {0, 10, 20}, 1.0f, 10.0f},
        TableCase{"RisingUneven", {0, 1, 4}, {0, 10, 100}, 2.0f, 40.0f},
        TableCase{"RisingUnevenFirstInterval", {0, 1, 4}, {0, 10, 100}, 0.5f, 5.0f},
        TableCase{"RisingUnevenBeyondEnd", {0, 1, 4}, {0, 10, 100}, 7.0f, 190.0f},
        TableCase{"FallingInside", {2, 1, 0}, {20, 10, 0}, 0.5f, 5.0f},
        TableCase{"FallingUneven", {4, 1, 0}, {100, 10, 0}, 2.0f, 40.0f},
        TableCase{"FallingBeyondFirst", {4, 1, 0}, {100, 10, 0}, 7.0f, 190.0f},
        TableCase{"FallingBeyondLast", {4, 1, 0}, {100, 10, 0}, -1.0f, -10.0f},
        TableCase{"TwoPointsExtrapolated", {10, 20}, {1, 3}, 25.0f, 4.0f},
        TableCase{"EqualXGivesFirstY", {0, 1, 1.000001f, 2}, {0, 10, 50, 20}, 1.0000005f, 10.0f},
        TableCase{"OnePoint", {3}, {7}, 10.0f, 7.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterpolateTable, EmptyTableGivesMinus999)
{
    // The null arrays show that the count is tested before anything is read. A negative count is
    // treated as an empty table.
    EXPECT_FLOAT_EQ(-999.0f, InterpolateTable(1.0f, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(-999.0f, InterpolateTable(1.0f, nullptr, nullptr, -3));
}

// The points lie on y = x², a straight line of slope 2 in logarithms. So √10 gives 10, and the end
// intervals extend along the same line: 1000 gives 1e6 and 0.1 gives 0.01.
TEST(InterpolateLogLog, FollowsAPowerLawAndExtrapolates)
{
    const double xs[] = {1, 10, 100};
    const double ys[] = {1, 100, 10000};
    EXPECT_NEAR(10.0, InterpolateLogLog(std::sqrt(10.0), xs, ys, 3), 1e-9);
    EXPECT_NEAR(1e6, InterpolateLogLog(1000.0, xs, ys, 3), 1e-3);
    EXPECT_NEAR(0.01, InterpolateLogLog(0.1, xs, ys, 3), 1e-12);
    EXPECT_DOUBLE_EQ(100.0, InterpolateLogLog(10.0, xs, ys, 3));
}

TEST(InterpolateTwoPoints, TakesEachPointAsYThenX)
{
    // The points are (0, 10) and (2, 20), with the slope 5: x = 1 gives 15, and x = 4 lies beyond
    // the second point and gives 10 + 4 × 5 = 30.
    EXPECT_FLOAT_EQ(15.0f, InterpolateTwoPoints(1.0f, 10.0f, 0.0f, 20.0f, 2.0f));
    EXPECT_FLOAT_EQ(30.0f, InterpolateTwoPoints(4.0f, 10.0f, 0.0f, 20.0f, 2.0f));
    // Coincident points: the mean of the two values, never a division by zero.
    EXPECT_FLOAT_EQ(15.0f, InterpolateTwoPoints(9.0f, 10.0f, 3.0f, 20.0f, 3.0f));
}

TEST(InterpolateUniformTable, InterpolatesBetweenSamples)
{
    // Samples stand at 0, 2 and 4 when the spacing is 2, so 3 is half way between 10 and 30. The
    // function gets no count, so the positions asked for here stay within the samples. A spacing
    // of 0 gives 0 and not a division by zero.
    const float values[] = {0, 10, 30};
    EXPECT_FLOAT_EQ(0.0f, InterpolateUniformTable(0.0f, values, 2.0f));
    EXPECT_FLOAT_EQ(5.0f, InterpolateUniformTable(1.0f, values, 2.0f));
    EXPECT_FLOAT_EQ(20.0f, InterpolateUniformTable(3.0f, values, 2.0f));
    EXPECT_FLOAT_EQ(0.0f, InterpolateUniformTable(3.0f, values, 0.0f));
}

// Durations 5 to 20 follow 10 sqrt(d); 40 and 80 leave that curve, so the lines a duration picks show.
const char* const kIfdTable = "5\t22.36068\r\n10\t31.62278\r\n20\t44.72136\r\n40\t100\r\n80\t120\r\n";

// The table is text: one line per duration, with a tab before its value, and CR LF between lines.
// The last line may go without its line end, as several rows below do.
struct IfdCase {
    const char* name;
    const char* table;
    double duration;
    double expected;
};

class IfdCases : public ::testing::TestWithParam<IfdCase> {};

TEST_P(IfdCases, Interpolates)
{
    const IfdCase& c = GetParam();
    EXPECT_NEAR(c.expected, InterpolateIfdTableText(c.table, c.duration), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, IfdCases,
    ::testing::Values(
        IfdCase{"ShortDurationTakesFirstValueUnrounded", kIfdTable, 4.0, 22.36068},
        IfdCase{"FirstThreeLines", kIfdTable, 12.0, 34.6},
        IfdCase{"MovesOnOncePastMidpoint", kIfdTable, 16.0, 38.0},
        IfdCase{"JustBelowMidpoint", kIfdTable, 29.9, 67.5},
        IfdCase{"JustAboveMidpoint", kIfdTable, 30.1, 77.5},
        IfdCase{"AboveHundredUnrounded", kIfdTable, 50.0, 113.4992585056008},
        IfdCase{"RoundedToOneDecimal", "5\t57.26\r\n10\t57.26\r\n30\t57.26", 20.0, 57.3},
        IfdCase{"LargeNotRounded", "5\t123.45\r\n10\t123.45\r\n30\t123.45", 20.0, 123.45},
        IfdCase{"DurationCappedAt4320", "60\t77.45967\r\n1440\t379.4733\r\n4320\t657.2671\r\n10080\t1003.992", 10000.0,
                657.2671},
        IfdCase{"TwoLinesGiveMinusOne", "5\t10\r\n10\t20\r\n", 20.0, -1.0},
        IfdCase{"OneLineGivesMinusOne", "5\t10", 20.0, -1.0},
        IfdCase{"EmptyGivesMinusOne", "", 20.0, -1.0},
        IfdCase{"RepeatedDurationGivesMinusOne", "5\t10\r\n5\t20\r\n5\t30", 20.0, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The extrapolation switch is a global, so it is cleared after each test, even one that stops
// early; otherwise the next test would start with it on.
class SectionTable : public ::testing::Test {
protected:
    void TearDown() override { g_ExtrapolateSections = 0; }
};

// Five values span positions 0 to 1 in steps of 0.25. Going past 1 takes both the global switch
// and the last argument; with only one of them the last value 4 is held. With both, the last
// interval goes on: 4 + 0.2 / 0.25 = 4.8.
TEST_F(SectionTable, LastValueAtTheEndUnlessExtrapolationIsOn)
{
    const std::vector<double> linear = {0, 1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(4.0, InterpolateSectionTable(1.0, linear.data(), 5, true));
    EXPECT_DOUBLE_EQ(4.0, InterpolateSectionTable(1.2, linear.data(), 5, true));
    g_ExtrapolateSections = 1;
    EXPECT_DOUBLE_EQ(4.0, InterpolateSectionTable(1.2, linear.data(), 5, false));
    EXPECT_NEAR(4.8, InterpolateSectionTable(1.2, linear.data(), 5, true), 1e-12);
}

TEST_F(SectionTable, ParabolicCorrectionOnlyInFirstTwoIntervals)
{
    const std::vector<double> square = {0, 0.0625, 0.25, 0.5625, 1};   // x^2 at steps of 0.25
    // A straight line would give 0.025 at 0.1 and 0.175 at 0.4; the correction brings back x²
    // exactly. At 0.6, in the third interval, the plain line is expected: 0.25 + 0.4 × 0.3125 =
    // 0.375, not 0.36.
    EXPECT_NEAR(0.01, InterpolateSectionTable(0.1, square.data(), 5, false), 1e-12);
    EXPECT_NEAR(0.16, InterpolateSectionTable(0.4, square.data(), 5, false), 1e-12);
    EXPECT_NEAR(0.375, InterpolateSectionTable(0.6, square.data(), 5, false), 1e-12);
}

TEST_F(SectionTable, CorrectionKeptOnlyWhenPositiveAndResultNeverNegative)
{
    const std::vector<double> steep = {0, 0.5, 4, 4, 4};
    // The line gives 0.2 × 0.5 = 0.1. The parabola through 0, 0.5 and 4 would give 0.1 - 0.24 =
    // -0.14, so the correction is dropped. In the falling table the line itself gives -1.5, and
    // the result is held at 0.
    EXPECT_NEAR(0.1, InterpolateSectionTable(0.05, steep.data(), 5, false), 1e-12);
    const std::vector<double> falling = {0, -1, -2, -3};
    EXPECT_DOUBLE_EQ(0.0, InterpolateSectionTable(0.5, falling.data(), 4, false));
}

TEST_F(SectionTable, ThreePointTableStaysInsideTheTable)
{
    // The correction of the second interval would need a fourth point.
    const std::vector<double> three = {0, 1, 4};
    // Steps are 0.5 here, so 0.75 is half way from 1 to 4, and 1.25 goes half a step past the end:
    // 4 + 0.5 × 3 = 5.5. A table of one value has no interval to extend and returns that value
    // even with extrapolation on.
    EXPECT_NEAR(2.5, InterpolateSectionTable(0.75, three.data(), 3, false), 1e-12);
    g_ExtrapolateSections = 1;
    EXPECT_NEAR(5.5, InterpolateSectionTable(1.25, three.data(), 3, true), 1e-12);
    const std::vector<double> one = {2};
    EXPECT_DOUBLE_EQ(2.0, InterpolateSectionTable(0.5, one.data(), 1, true));
}

TEST(FitQuadraticThroughPoints, ParabolaLinesAndDegenerateCases)
{
    const float even[] = {0, 1, 2}, evenY[] = {1, 2, 5};   // y = x^2 + 1
    EXPECT_NEAR(10.0f, FitQuadraticThroughPoints(even, evenY, 3.0f), 1e-5);
    EXPECT_NEAR(3.25f, FitQuadraticThroughPoints(even, evenY, 1.5f), 1e-5);
    const float uneven[] = {1, 2, 4}, unevenY[] = {2, 5, 17};
    EXPECT_NEAR(10.0f, FitQuadraticThroughPoints(uneven, unevenY, 3.0f), 1e-4);
    const float same[] = {2, 2, 2}, sameY[] = {1, 2, 3};
    // With all three x equal there is no line either, and the result is 0. When just two coincide,
    // one of their points is left out: below, y = 9 is ignored in the first case and y = 5 in the
    // second.
    EXPECT_FLOAT_EQ(0.0f, FitQuadraticThroughPoints(same, sameY, 5.0f));
    const float lastTwo[] = {0, 2, 2}, lastTwoY[] = {0, 4, 9};   // the line through the first two
    EXPECT_FLOAT_EQ(2.0f, FitQuadraticThroughPoints(lastTwo, lastTwoY, 1.0f));
    const float firstTwo[] = {1, 1, 3}, firstTwoY[] = {5, 7, 11};   // the line through the last two
    EXPECT_FLOAT_EQ(9.0f, FitQuadraticThroughPoints(firstTwo, firstTwoY, 2.0f));
}

TEST(ComputeFrustumVolume, FrustumPrismAndPyramid)
{
    // The volume is h (A + B + √(AB)) / 3: (4 + 16 + 8) / 3 = 28 / 3, the same whichever area
    // comes first.
    EXPECT_NEAR(28.0 / 3.0, ComputeFrustumVolume(4, 16, 1), 1e-12);
    EXPECT_NEAR(28.0 / 3.0, ComputeFrustumVolume(16, 4, 1), 1e-12);
    // Nearly equal areas are taken as a prism, here on the larger area and not on the mean. An
    // area of 0.00005 counts as zero, giving the pyramid 9 × 3 / 3 = 9 exactly; the full formula
    // would add about 0.02.
    EXPECT_NEAR(5.00005 * 2, ComputeFrustumVolume(5, 5.00005, 2), 1e-12);
    EXPECT_NEAR(9.0, ComputeFrustumVolume(0.00005, 9, 3), 1e-12);
    EXPECT_NEAR(9.0, ComputeFrustumVolume(9, 0, 3), 1e-12);
}

struct SquareFrustumCase {
    double a, b, c, d, volume;
};

// The side, not the area, changes linearly with depth. Between areas 1 and 4 the side at half
// depth is 1.5, so the volume there is (1.5³ - 1³) / 3 = 2.375 / 3. Each row is run both ways:
// depth to volume, and the volume back to the same depth. The last row goes beyond the given
// height, where equal areas simply continue.
TEST(ComputeSquareFrustum, VolumeIsTheIntegralOfTheAreaAndDepthItsInverse)
{
    const SquareFrustumCase cases[] = {
        {1, 4, 1, 1, 7.0 / 3.0},             // side 1 to 2 over 1 m
        {1, 4, 1, 0.5, (3.375 - 1) / 3.0},   // half way
        {4, 1, 1, 0.5, (8 - 3.375) / 3.0},   // narrowing: side 2 to 1
        {3, 12, 2, 2, 7.0 * 3 * 2 / 3.0},    // pond: b and 4b over d hold 7 b d / 3
        {0, 9, 3, 3, 9.0},                   // from a point: a pyramid
        {2, 2, 1, 3, 6.0},                   // equal areas: a prism
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        EXPECT_NEAR(c.volume, ComputeSquareFrustumVolume(c.a, c.b, c.c, c.d), 1e-9);
        EXPECT_NEAR(c.d, ComputeSquareFrustumDepth(c.a, c.b, c.c, c.volume), 1e-9);
    }
}

TEST(ComputeSquareFrustum, ZeroDepthAndZeroAreaGiveNumbers)
{
    // With no height between the areas the second one is used: 5 × 2 = 10, and back 10 / 5 = 2.
    // Zero areas hold nothing, so the depth is 0 and not the result of a division by zero.
    EXPECT_DOUBLE_EQ(10.0, ComputeSquareFrustumVolume(1, 5, 0, 2));
    EXPECT_DOUBLE_EQ(2.0, ComputeSquareFrustumDepth(1, 5, 0, 10));
    EXPECT_DOUBLE_EQ(0.0, ComputeSquareFrustumDepth(0, 0, 1, 10));
    EXPECT_DOUBLE_EQ(0.0, ComputeSquareFrustumVolume(0, 0, 0, 1));
}

struct AxisCase {
    const char* name;
    std::vector<float> data;
    float startMax, startMin;
    float max, min, step;
};

class AxisCases : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisCases, RoundsLimitsToSteps)
{
    const AxisCase& c = GetParam();
    // Set to -1, which no row expects, so that an output left unwritten shows up. The absolute
    // part of the tolerances below serves limits of 0, where a relative one would vanish.
    float max = -1, min = -1, step = -1;
    ComputeAxisScale(max, min, step, c.data.data(), static_cast<int>(c.data.size()), c.startMax, c.startMin);
    EXPECT_NEAR(c.max, max, 1e-5f * std::fabs(c.max) + 1e-7f);
    EXPECT_NEAR(c.min, min, 1e-5f * std::fabs(c.min) + 1e-7f);
    EXPECT_NEAR(c.step, step, 1e-5f * c.step);
}

// The starting limits may be crossed, as in -7 as maximum and 3 as minimum, because the data then
// widens them. The limits go out to whole steps: -7 to 3 with the step 2 becomes -8 to 4. Equal
// values are spread to give the axis a length, and crossed limits without data end up as the axis
// of all zeros.
INSTANTIATE_TEST_SUITE_P(Data, AxisCases,
                         ::testing::Values(AxisCase{"AllZero", {0, 0}, 0, 0, 0.1f, 0, 0.02f},
                                           AxisCase{"FromZero", {3, 47}, 3, 3, 50, 0, 5},
                                           AxisCase{"EqualValuesWidened", {5, 5}, 5, 5, 5.6f, 4.4f, 0.2f},
                                           AxisCase{"Negative", {-7, 3}, -7, 3, 4, -8, 2},
                                           AxisCase{"Large", {1200, 38000}, -999999, 999999, 40000, 0, 5000},
                                           AxisCase{"NoDataCrossedSeeds", {}, -1000000, 1000000, 0.1f, 0, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindMaximum, StartsFromMinus999999)
{
    const float values[] = {1, 5, 3};
    EXPECT_FLOAT_EQ(5.0f, FindMaximum(values, 3));
    EXPECT_FLOAT_EQ(-999999.0f, FindMaximum(values, 0));
    // A value below the starting -999999 is not found, so -1e7 gives the same answer as an empty
    // array.
    const float low[] = {-1e7f};
    EXPECT_FLOAT_EQ(-999999.0f, FindMaximum(low, 1));
}

TEST(ChooseDecimalPlaces, ByMagnitude)
{
    // The limits 100 and 10 apply to the absolute value, and each belongs to the range with fewer
    // decimals.
    EXPECT_EQ(0, ChooseDecimalPlaces(100.0));
    EXPECT_EQ(0, ChooseDecimalPlaces(-100.0));
    EXPECT_EQ(1, ChooseDecimalPlaces(99.9));
    EXPECT_EQ(1, ChooseDecimalPlaces(-10.0));
    EXPECT_EQ(2, ChooseDecimalPlaces(9.99));
}

TEST(FormatFixedDecimals, ZeroToFourteenDecimals)
{
    std::string text = "keep";
    FormatFixedDecimals(3.14159, 2, text);
    EXPECT_EQ("3.14", text);
    FormatFixedDecimals(-2.75, 0, text);
    EXPECT_EQ("-3", text);
    FormatFixedDecimals(1.0, 14, text);
    EXPECT_EQ("1.00000000000000", text);
    FormatFixedDecimals(1e20, 1, text);
    EXPECT_EQ("100000000000000000000.0", text);
    // Set again to show that 15 decimals, and then a negative count, leave the caller's text as it
    // was instead of clearing it.
    text = "keep";
    FormatFixedDecimals(1.0, 15, text);
    EXPECT_EQ("keep", text);
    FormatFixedDecimals(1.0, -1, text);
    EXPECT_EQ("keep", text);
}

TEST(CountCommas, CountsEveryComma)
{
    EXPECT_EQ(0, CountCommas(""));
    EXPECT_EQ(3, CountCommas("a,,b,"));
}

TEST(CubeRoot, ExactCubesAndTheLibraryToTheLastPlaces)
{
    // Exact cubes: 27 = 3³, 0.001 = 0.1³, 1e-30 = (1e-10)³, 8e21 = (2e7)³, −64 = (−4)³.
    for (const auto& [x, root] : std::vector<std::pair<double, double>>{
             {27.0, 3.0}, {0.001, 0.1}, {1e-30, 1e-10}, {8e21, 2e7}, {-64.0, -4.0}, {1.0, 1.0}})
        EXPECT_NEAR(CubeRoot(x), root, 4e-16 * std::fabs(root)) << x;
    // Compared exactly, since a tolerance relative to 0 would be 0. NaN is unequal to itself and
    // so needs isnan.
    EXPECT_EQ(CubeRoot(0.0), 0.0);
    EXPECT_TRUE(std::isnan(CubeRoot(std::nan(""))));
    EXPECT_EQ(CubeRoot(INFINITY), INFINITY);
    // Across the range the engine uses, within a few units in the last place of std::cbrt.
    for (double x = 1e-12; x < 1e6; x *= 1.37) EXPECT_NEAR(CubeRoot(x), std::cbrt(x), 1e-15 * std::cbrt(x)) << x;
}

TEST(CubeRootFloat, ExactCubesAndWithinOneUnitInTheLastPlace)
{
    // Cubes worked by hand: 8 = 2³, 27 = 3³, 0.125 = 0.5³, 1000 = 10³, 1e-6 = 0.01³, 3.375 = 1.5³,
    // 1e-12 = 1e-4³ (the least radius the engine reads, squared, is 1e-8: 2.1544347e-3).
    for (const auto& [x, root] : std::vector<std::pair<float, double>>{{8.0f, 2.0},
                                                                    {27.0f, 3.0},
                                                                    {0.125f, 0.5},
                                                                    {1000.0f, 10.0},
                                                                    {1e-6f, 0.01},
                                                                    {3.375f, 1.5},
                                                                    {1e-12f, 1e-4},
                                                                    {1e-8f, 2.15443469e-3},
                                                                    {1.0f, 1.0}})
        EXPECT_NEAR(CubeRootFloat(x), root, 1.2e-7 * root) << x;
    // Every exponent and a spread of mantissas of the positive normal floats (each 4099th bit
    // pattern): never more than one unit in the last place from the cube root taken in double.
    for (std::uint32_t bits = 0x00800000u; bits < 0x7f800000u; bits += 4099u) {
        // The loop runs from the least normal float up to, but not including, infinity. With 2²³
        // patterns per exponent, a step of 4099 takes about 2046 samples from each, and being odd
        // it keeps changing the lowest mantissa bits.
        const float x = std::bit_cast<float>(bits);
        const double exact = std::cbrt(static_cast<double>(x));
        const float root = CubeRootFloat(x);
        // The spacing of floats just above the rounded root; it grows with the root, so one fixed
        // tolerance would not serve the whole range.
        const double ulp = std::nextafter(static_cast<float>(exact), INFINITY) - static_cast<float>(exact);
        ASSERT_LE(std::fabs(root - exact), ulp) << x;
    }
    // What the bits cannot take is the library's: zero, negative, subnormal and non-finite x.
    EXPECT_EQ(CubeRootFloat(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CubeRootFloat(-27.0f), -3.0f);
    // A subnormal holds few significant bits, so 1e-42f is itself inexact; hence the tolerance of
    // one per cent.
    EXPECT_NEAR(CubeRootFloat(1e-42f), 1e-14, 1e-16);
    EXPECT_EQ(CubeRootFloat(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(CubeRootFloat(std::nanf(""))));
}

} // namespace
