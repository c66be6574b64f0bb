#pragma once
// Table look-ups and small numeric routines shared by the elements, the hydrology, the solvers and
// the graph windows. None keeps state, allocates in the time-step loops or talks to the user.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

// Linear interpolation in a table of n points whose x values either rise or fall along the table.
// Beyond either end the first or last interval is extended; nothing is clamped. When the two x values
// of the interval differ by less than 0.00001 the interval's first y is returned.
// InterpolateTable works in float and returns -999.0 for n <= 0.
float InterpolateTable(float x, const float* xs, const float* ys, int n);
double InterpolateTableDouble(double x, const double* xs, const double* ys, int n);
// The same on log10 of x, xs and ys (all positive); returns 10 to the interpolated power.
double InterpolateLogLog(double x, const double* xs, const double* ys, int n);

// The value at x on the line through (xA, yA) and (xB, yB): note the order, y before x. When the two
// x are closer than 1e-12 the mean of the two y.
float InterpolateTwoPoints(float x, float yA, float xA, float yB, float xB);

// Linear interpolation in a table sampled at 0, step, 2 step, ...; the caller keeps x within
// [0, (n - 1) step).
float InterpolateUniformTable(float x, const float* values, float step);

// The value for a storm duration (minutes) from a text table of "duration\tvalue" lines separated by
// "\r\n", durations rising: a parabola through three neighbouring lines in log-log space, the
// duration capped at 4320 minutes; the first value for durations below 5 minutes; -1.0 for a table
// of fewer than three lines. Results below 100 are rounded to one decimal.
double InterpolateIfdTableText(const std::string& table, double duration);

// True when the project lets section tables extend past their last point (g_ExtrapolateSections).
bool SectionTablesExtrapolate();

// Look-up in a table of n >= 3 values sampled evenly over the relative position 0 to 1, with a
// parabolic correction in the first two intervals; never below 0. Past the end the last value,
// unless allowExtrapolation and g_ExtrapolateSections are both set (the last interval is extended).
// Inline: the dynamic-wave engine reads its section tables a dozen times per conduit and trial.
// The second form reads several tables of n values at one x, the position found once: values[k] is
// what the first gives for tables[k].
template <int N>
inline void InterpolateSectionTables(double x, const double* const (&tables)[N], int n, bool allowExtrapolation,
                                     double (&values)[N])
{
    // A table of one value (or none) has no interval to interpolate in.
    if (n < 2) {
        for (int k = 0; k < N; ++k) values[k] = n == 1 ? (tables[k][0] > 0.0 ? tables[k][0] : 0.0) : 0.0;
        return;
    }
    // The position in intervals of 1 / (n - 1); no division, as the engine reads tables in its
    // innermost loop.
    const double position = x * (n - 1);
    // Positions below 0 use the first interval.
    int i = position > 0.0 ? (position < n ? static_cast<int>(position) : n) : 0;
    if (i >= n - 1) {
        if (!(allowExtrapolation && SectionTablesExtrapolate())) {
            for (int k = 0; k < N; ++k) values[k] = tables[k][n - 1];
            return;
        }
        i = n - 2;
    }
    const double t = position - i;   // the share of the interval
    for (int k = 0; k < N; ++k) {
        const double* table = tables[k];
        double v = table[i] + (table[i + 1] - table[i]) * t;
        // The parabolic correction of the first two intervals needs the point after the interval.
        if (i < 2 && i + 2 < n) {
            const double q = v + (t - 1.0) * t * (table[i + 2] / 2 + table[i] / 2 - table[i + 1]);
            if (q > 0) v = q;
        }
        values[k] = v > 0.0 ? v : 0.0;
    }
}

inline double InterpolateSectionTable(double x, const double* values, int n, bool allowExtrapolation)
{
    const double* const tables[1] = {values};
    double value[1];
    InterpolateSectionTables(x, tables, n, allowExtrapolation, value);
    return value[0];
}

// The value at x of the parabola y = y0 + g (x - x0) + f (x - x0)^2 through three points.
float FitQuadraticThroughPoints(const float xs[3], const float ys[3], float x);

// Volume of a frustum with plan areas a and b at its two ends (either order) and height h.
double ComputeFrustumVolume(double a, double b, double h);
// Volume up to depth d of a storage with area a at depth 0 and area b at depth c whose square root
// of the area grows linearly with depth.
double ComputeSquareFrustumVolume(double a, double b, double c, double d);
// The depth at which that storage holds the volume v (the inverse of the above).
double ComputeSquareFrustumDepth(double a, double b, double c, double v);

// Rounded axis limits and tick step of a graph over n values, starting from startMax and startMin.
void ComputeAxisScale(float& outMax, float& outMin, float& outStep, const float* data, int n, float startMax,
                      float startMin);

// The largest of n values, starting from -999999 (so n <= 0 gives -999999).
float FindMaximum(const float* values, int n);

// Decimals to show a number with: 0 from 100 on, 1 from 10 on, else 2.
int ChooseDecimalPlaces(double x);

// Writes x with a fixed count of 0 to 14 decimals ("%.2f" for 2) into buffer; any other count leaves
// buffer untouched.
void FormatFixedDecimals(double x, int decimals, std::string& buffer);

// Number of "," characters in the text.
int CountCommas(const std::string& text);

// The cube root of x, within a few units in the last place of std::cbrt and about twice as fast: a
// start from the exponent bits, two Halley steps and a Newton step. For the section geometry of the
// dynamic-wave engine, which takes cube roots in every trial.
inline double CubeRoot(double x)
{
    if (!(x > 0.0)) return x == 0.0 || std::isnan(x) ? x : -CubeRoot(-x);
    if (std::isinf(x)) return x;
    double y = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) / 3 + 0x2a9f7893782da1ceULL);
    double y3 = y * y * y;
    y *= (y3 + 2.0 * x) / (2.0 * y3 + x);
    y3 = y * y * y;
    y *= (y3 + 2.0 * x) / (2.0 * y3 + x);
    return y - (y * y * y - x) / (3.0 * y * y);
}

// The cube root of a float the C library's way to the bit (std::cbrt(float) here): the mantissa m in
// [0.5, 1) gives a quadratic start u, one rational step u (u³ + 2m) / (2u³ + m) in double refines
// it, a cube root of 2 to the power of the exponent's remainder by 3 scales it, and the exponent
// divided by 3 is added to the result's. The library splits and rebuilds the exponent with two
// calls more; this works on the bits. Zero, negative, subnormal and non-finite x are left to
// std::cbrt. bench/NumericBench.cpp compares the two over every positive float. For the conveyance
// of the dynamic-wave engine's conduits, which takes a cube root in every trial and whose results
// must not move with it.
inline float CubeRootFloat(float x)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t biased = (bits >> 23) & 0xffu;
    if (biased == 0u || biased == 0xffu || (bits >> 31) != 0u) return std::cbrt(x);
    static constexpr double kCubeRootOf2 = 1.2599210498948731648;
    static constexpr double kCubeRootOf4 = 1.5874010519681994748;
    static constexpr double kScale[5] = {1.0 / kCubeRootOf4, 1.0 / kCubeRootOf2, 1.0, kCubeRootOf2, kCubeRootOf4};
    // x = m 2^e with m in [0.5, 1).
    const int e = static_cast<int>(biased) - 126;
    const float m = std::bit_cast<float>((bits & 0x007fffffu) | (126u << 23));
    const float u = static_cast<float>(0.492659620528969547 + (0.697570460207922770 - 0.191502161678719066 * m) * m);
    const float u3 = u * u * u;
    const float root = static_cast<float>(u * (u3 + 2.0 * m) / (2.0 * u3 + m) * kScale[2 + e % 3]);
    // root lies in [0.5, 1.26) and the cube root of a normal float is normal: adding e / 3 to its
    // exponent scales it exactly.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(root) + (static_cast<std::uint32_t>(e / 3) << 23));
}
