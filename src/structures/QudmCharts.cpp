/*
 * Pit head loss coefficients are read here from digitised charts, with two further estimates that
 * need no chart. FindQudmChart turns a chart number into a shared chart object, whose constructor
 * has copied its curves out of the constant tables, and the caller then runs Evaluate on it with
 * the flow and size ratios. The coefficient depends on the water depth in the pit, which itself
 * depends on the coefficient, so several families read, recompute the depth ratio and read again.
 * The caller's depth ratio is thus both first guess and result. Finished readings go through
 * RoundChartReading, and inputs that cannot be used give kNoReading.
 */
#include "structures/QudmCharts.h"

#include "app/Numeric.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGravity = 9.81f;
// What a reading gives when the chart cannot be read (the caller lists the pit as not calculated).
constexpr float kNoReading = kChartReadingError;

// Velocity head Vo^2 / 2g (m).
float VelocityHead(float vo) { return vo * vo / (2.0f * kGravity); }

// The depth ratio S/Do of a pit whose water stands the head loss K Vo^2 / 2g above the outlet obvert
// plus the head H above it.
float DepthRatio(float ku, float vo, float h, float outletDiameter)
{
    // The obvert stands one outlet diameter above the invert, hence the added diameter. With ku
    // 1.5, vo 2 m/s, h 0.1 m and an outlet of 0.6 m the velocity head is 0.204 m, so the ratio is
    // (0.306 + 0.1 + 0.6) / 0.6 = 1.68. The diameter is a divisor, so callers check it with
    // IsUsableLength first.
    return (ku * VelocityHead(vo) + h + outletDiameter) / outletDiameter;
}

// Rejects zero, negative, infinite and NaN lengths, so that a division by the outlet diameter
// cannot spread a meaningless value through the passes.
bool IsUsableLength(float length) { return std::isfinite(length) && length > 0.0f; }

// ---------------------------------------------------------------------------------------------------
// Chart 32: the curves (abscissa t, Ku) and the slope of the line the chart is read along.

constexpr int kChart32PointCount = 9;
// Row 0 is curve 'A' and row 1 curve 'B'. The last abscissa, 999, repeats the Ku of the point
// before it, which makes a flat tail for the reading line to meet however far right it starts.
constexpr float kChart32Abscissa[2][kChart32PointCount] = {
    {1.0f, 1.6f, 2.2f, 2.8f, 3.4f, 4.4f, 5.5f, 7.0f, 999.0f},
    {1.0f, 1.8f, 2.4f, 3.1f, 3.6f, 4.6f, 5.6f, 7.0f, 999.0f},
};
// Paired point by point with kChart32Abscissa; a point added to one table has to be added to the
// other and to kChart32PointCount.
constexpr float kChart32Ku[2][kChart32PointCount] = {
    {8.0f, 5.9f, 4.4f, 3.4f, 2.8f, 2.2f, 2.0f, 1.79f, 1.79f},
    {10.5f, 7.9f, 5.3f, 3.6f, 3.0f, 2.4f, 2.05f, 1.81f, 1.81f},
};

constexpr int kSlopePointCount = 22;
// The abscissa is Vo^2 / (2g Do), the velocity head as a ratio to the outlet diameter, not a head
// in metres. Each entry pairs with the same position in kSlope.
constexpr float kSlopeVelocityHead[kSlopePointCount] = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f,
                                                        0.5f, 0.6f,  0.7f, 0.8f,  0.9f, 1.0f,  1.1f, 1.2f,
                                                        1.4f, 1.6f,  1.8f, 2.0f,  2.5f, 3.0f};
// From a velocity head of 1.0 on the slopes follow 0.98 / f closely (0.544 at 1.8, 0.392 at 2.5,
// 0.327 at 3.0), which gives 0.49 at 2.0.
constexpr float kSlope[kSlopePointCount] = {10.0f, 6.5f,  4.83f, 3.79f, 3.21f, 2.75f, 2.38f, 2.17f,
                                            2.0f,  1.63f, 1.4f,  1.2f,  1.07f, 0.98f, 0.9f,  0.81f,
                                            0.72f, 0.61f, 0.55f, 0.49f, 0.39f, 0.32f};

// ---------------------------------------------------------------------------------------------------
// Charts 33, 34 and 37.

constexpr float kChart33DuDo[CChart33Family::kPointCount] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
// The correction per 0.1 of Qg/Qo against S/Do.
constexpr float kChart33DepthGrid[6] = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
// The correction is 0 at S/Do 2.5, so the stored curves hold as they are at that depth. At S/Do
// 1.5 and Qg/Qo 0.3 it adds 3 × 0.11 = 0.33.
constexpr float kChart33DepthCorrection[6] = {0.11f, 0.04f, 0.0f, -0.03f, -0.04f, -0.05f};

// One chart's curves under its number. The curve index is ten times Qg/Qo, a link that Evaluate
// uses to pick a curve, so the rows must stay in order and 0.1 apart.
struct Chart33Data {
    int number;
    float curves[CChart33Family::kCurveCount][CChart33Family::kPointCount];
};

// The tables are constexpr and so are ready before any chart object with static storage is
// constructed, whatever the order of the source files.
constexpr Chart33Data kChart33Data[] = {
    {33, {
        {-5.0f, -3.5f, -2.0f, -0.9f, -0.2f, 0.2f},  // Qg/Qo 0
        {-4.0f, -2.4f, -1.17f, -0.23f, 0.29f, 0.51f},  // Qg/Qo 0.1
        {-3.0f, -1.5f, -0.5f, 0.19f, 0.65f, 0.81f},  // Qg/Qo 0.2
        {-2.0f, -0.68f, 0.06f, 0.62f, 1.0f, 1.09f},  // Qg/Qo 0.3
        {-0.6f, 0.0f, 0.06f, 0.5f, 0.95f, 1.34f},  // Qg/Qo 0.4
        {0.15f, 0.59f, 1.0f, 1.28f, 1.5f, 1.53f},  // Qg/Qo 0.5
    }},
    {34, {
        {-5.0f, -3.1f, -1.61f, -0.61f, 0.06f, 0.3f},  // Qg/Qo 0
        {-3.7f, -2.1f, -0.9f, -0.12f, 0.43f, 0.66f},  // Qg/Qo 0.1
        {-2.3f, -1.25f, -0.31f, 0.34f, 0.82f, 0.99f},  // Qg/Qo 0.2
        {-1.25f, -0.5f, 0.25f, 0.78f, 1.13f, 1.22f},  // Qg/Qo 0.3
        {-0.45f, 0.25f, 0.75f, 1.125f, 1.41f, 1.46f},  // Qg/Qo 0.4
        {-0.25f, 0.78f, 1.125f, 1.47f, 1.66f, 1.69f},  // Qg/Qo 0.5
    }},
    {37, {
        {-3.5f, -1.8f, -0.8f, 0.01f, 0.44f, 0.66f},  // Qg/Qo 0
        {-2.1f, -1.1f, -0.3f, 0.36f, 0.76f, 0.91f},  // Qg/Qo 0.1
        {-1.2f, -0.44f, 0.2f, 0.72f, 1.0f, 1.08f},  // Qg/Qo 0.2
        {-0.35f, 0.16f, 0.56f, 0.99f, 1.18f, 1.32f},  // Qg/Qo 0.3
        {0.3f, 0.84f, 1.08f, 1.24f, 1.36f, 1.48f},  // Qg/Qo 0.4
        {0.95f, 1.16f, 1.32f, 1.44f, 1.55f, 1.64f},  // Qg/Qo 0.5
    }},
};

// ---------------------------------------------------------------------------------------------------
// Charts 35 to 47.

constexpr float kChart35DuDo[CChart35Family::kPointCount] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
// The spacing is uneven: the last interval, 3.0 to 4.0, is twice as wide as the others, so a group
// has to be found by search and not by arithmetic.
constexpr float kChart35DepthGrid[CChart35Family::kGroupCount] = {1.5f, 2.0f, 2.5f, 3.0f, 4.0f};

// Two points that the digitised curves lack, taken halfway between the straight line along the
// curve and the straight line across the neighbouring depth ratios: chart 42 at S/Do 2.0
// ((0.5 + 0.96) / 2 = 0.73 and (0.8 + 0.6) / 2 = 0.7) and chart 46 at S/Do 2.5
// ((1.24 + 1.62) / 2 = 1.43 and (1.84 + 1.56) / 2 = 1.7), both on the first curve at Du/Do 0.7.
constexpr float kChart42FilledPoint = 0.715f;
constexpr float kChart46FilledPoint = 1.565f;

// The groups follow kChart35DepthGrid. Of the two curves in a group, the first holds at Qu/Qo 1
// and the second is reached near Qu/Qo 0.5, through the weight in EvaluateWithSubmergence.
struct Chart35Data {
    int number;
    float groups[CChart35Family::kGroupCount][2][CChart35Family::kPointCount];
};

constexpr Chart35Data kChart35Data[] = {
    {35, {
        {{1.13f, 1.4f, 1.56f, 1.68f, 1.76f}, {1.8f, 1.8f, 1.8f, 1.8f, 1.8f}},  // S/Do 1.5
        {{1.08f, 1.24f, 1.4f, 1.5f, 1.56f}, {1.6f, 1.64f, 1.68f, 1.74f, 1.76f}},  // S/Do 2
        {{0.83f, 1.04f, 1.2f, 1.29f, 1.33f}, {1.55f, 1.61f, 1.65f, 1.625f, 1.5f}},  // S/Do 2.5
        {{0.8f, 0.92f, 1.04f, 1.06f, 1.06f}, {1.44f, 1.52f, 1.76f, 1.72f, 1.44f}},  // S/Do 3
        {{0.8f, 0.84f, 0.92f, 1.0f, 1.0f}, {1.4f, 1.48f, 1.52f, 1.44f, 1.32f}},  // S/Do 4
    }},
    {36, {
        {{1.52f, 1.64f, 1.8f, 1.96f, 2.12f}, {1.92f, 2.16f, 2.4f, 2.6f, 2.9f}},  // S/Do 1.5
        {{1.24f, 1.4f, 1.54f, 1.66f, 1.78f}, {1.82f, 1.89f, 1.97f, 2.04f, 2.08f}},  // S/Do 2
        {{1.04f, 1.2f, 1.32f, 1.42f, 1.5f}, {1.56f, 1.72f, 1.77f, 1.8f, 1.82f}},  // S/Do 2.5
        {{0.94f, 1.12f, 1.24f, 1.31f, 1.34f}, {1.45f, 1.52f, 1.56f, 1.58f, 1.58f}},  // S/Do 3
        {{0.78f, 0.96f, 1.12f, 1.24f, 1.2f}, {1.36f, 1.44f, 1.49f, 1.49f, 1.44f}},  // S/Do 4
    }},
    {38, {
        {{2.7f, 2.66f, 2.5f, 2.31f, 2.08f}, {2.0f, 2.12f, 2.12f, 2.04f, 1.84f}},  // S/Do 1.5
        {{2.26f, 2.2f, 2.12f, 2.0f, 1.84f}, {1.72f, 1.82f, 1.84f, 1.84f, 1.77f}},  // S/Do 2
        {{2.0f, 1.94f, 1.85f, 1.77f, 1.69f}, {1.63f, 1.69f, 1.69f, 1.69f, 1.54f}},  // S/Do 2.5
        {{1.8f, 1.72f, 1.63f, 1.6f, 1.6f}, {1.52f, 1.6f, 1.62f, 1.62f, 1.6f}},  // S/Do 3
        {{1.72f, 1.6f, 1.48f, 1.4f, 1.4f}, {1.47f, 1.71f, 1.52f, 1.52f, 1.48f}},  // S/Do 4
    }},
    {39, {
        {{3.4f, 2.8f, 2.56f, 2.44f, 1.84f}, {2.2f, 2.2f, 2.2f, 2.3f, 2.5f}},  // S/Do 1.5
        {{2.8f, 2.4f, 2.16f, 2.04f, 2.0f}, {1.8f, 1.8f, 1.88f, 1.98f, 2.1f}},  // S/Do 2
        {{2.62f, 2.16f, 1.98f, 1.82f, 1.78f}, {1.64f, 1.7f, 1.76f, 1.82f, 1.9f}},  // S/Do 2.5
        {{2.3f, 1.88f, 1.68f, 1.66f, 1.64f}, {1.52f, 1.62f, 1.68f, 1.72f, 1.74f}},  // S/Do 3
        {{2.06f, 1.7f, 1.54f, 1.46f, 1.43f}, {1.46f, 1.52f, 1.56f, 1.58f, 1.54f}},  // S/Do 4
    }},
    {42, {
        {{0.8f, 0.8f, 1.0f, 1.25f, 1.52f}, {1.9f, 1.92f, 2.0f, 2.4f, 2.8f}},  // S/Do 1.5
        {{0.5f, kChart42FilledPoint, 0.96f, 1.24f, 1.34f}, {1.72f, 1.75f, 1.88f, 2.1f, 2.23f}},  // S/Do 2
        {{0.16f, 0.6f, 1.0f, 1.14f, 1.24f}, {1.58f, 1.66f, 1.72f, 1.78f, 1.82f}},  // S/Do 2.5
        {{0.5f, 0.7f, 0.92f, 1.08f, 1.13f}, {1.2f, 1.44f, 1.58f, 1.62f, 1.64f}},  // S/Do 3
        {{0.5f, 0.7f, 0.91f, 1.08f, 1.14f}, {1.04f, 1.28f, 1.42f, 1.52f, 1.52f}},  // S/Do 4
    }},
    {43, {
        {{2.0f, 1.68f, 1.62f, 1.62f, 1.62f}, {1.64f, 1.88f, 2.08f, 2.29f, 2.52f}},  // S/Do 1.5
        {{1.82f, 1.52f, 1.44f, 1.4f, 1.4f}, {1.5f, 1.68f, 1.88f, 2.06f, 2.24f}},  // S/Do 2
        {{1.78f, 1.5f, 1.38f, 1.32f, 1.34f}, {1.52f, 1.6f, 1.72f, 1.8f, 1.9f}},  // S/Do 2.5
        {{1.8f, 1.46f, 1.32f, 1.28f, 1.32f}, {1.5f, 1.53f, 1.56f, 1.61f, 1.64f}},  // S/Do 3
        {{1.74f, 1.4f, 1.28f, 1.22f, 1.2f}, {1.6f, 1.58f, 1.56f, 1.55f, 1.54f}},  // S/Do 4
    }},
    {46, {
        {{2.1f, 2.1f, 2.1f, 2.1f, 1.1f}, {2.3f, 2.3f, 2.3f, 2.3f, 2.3f}},  // S/Do 1.5
        {{1.68f, 1.84f, 1.92f, 2.0f, 2.03f}, {2.0f, 2.02f, 2.02f, 1.98f, 1.92f}},  // S/Do 2
        {{1.24f, kChart46FilledPoint, 1.62f, 1.72f, 1.8f}, {1.78f, 1.94f, 2.02f, 1.94f, 1.7f}},  // S/Do 2.5
        {{1.15f, 1.56f, 1.72f, 1.72f, 1.72f}, {1.64f, 1.88f, 1.88f, 1.74f, 1.54f}},  // S/Do 3
        {{1.1f, 1.44f, 1.56f, 1.55f, 1.54f}, {1.48f, 1.8f, 1.88f, 1.76f, 1.44f}},  // S/Do 4
    }},
    {47, {
        {{3.26f, 2.86f, 2.68f, 2.67f, 2.66f}, {3.0f, 2.8f, 2.68f, 2.67f, 2.66f}},  // S/Do 1.5
        {{3.0f, 2.58f, 2.5f, 2.47f, 2.44f}, {3.2f, 2.42f, 2.4f, 2.4f, 2.4f}},  // S/Do 2
        {{2.9f, 2.42f, 2.11f, 1.97f, 1.92f}, {2.24f, 2.32f, 2.3f, 2.24f, 2.11f}},  // S/Do 2.5
        {{2.65f, 2.3f, 2.12f, 2.05f, 2.0f}, {1.9f, 2.0f, 2.0f, 1.96f, 1.92f}},  // S/Do 3
        {{2.6f, 2.12f, 1.98f, 1.92f, 1.91f}, {1.68f, 1.74f, 1.74f, 1.72f, 1.66f}},  // S/Do 4
    }},
};

// ---------------------------------------------------------------------------------------------------
// Charts 48 and 53.

constexpr float kChart48DuDo[CChart48Family::kPointCount] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f};

// One row for each Qu/Qo from 0.3 to 0.9 in steps of 0.1, so the row index is ten times the ratio
// less 3. The negative values take part in the interpolation; only the final rounding brings a
// negative result up to 0.
constexpr float kChart48Curves[CChart48Family::kCurveCount][CChart48Family::kPointCount] = {
    {1.3f, 1.5f, 1.65f, 1.8f, 1.82f, 1.84f, 1.86f, 1.88f, 1.9f},  // 0.3
    {0.75f, 1.1f, 1.38f, 1.5f, 1.6f, 1.7f, 1.73f, 1.76f, 1.79f},  // 0.4
    {0.0f, 0.6f, 1.0f, 1.24f, 1.38f, 1.5f, 1.6f, 1.66f, 1.72f},  // 0.5
    {-0.85f, 0.0f, 0.5f, 0.87f, 1.1f, 1.29f, 1.4f, 1.48f, 1.56f},  // 0.6
    {-1.6f, -0.75f, 0.0f, 0.48f, 0.8f, 1.05f, 1.24f, 1.37f, 1.46f},  // 0.7
    {-1.6f, -1.5f, -0.6f, 0.05f, 0.5f, 0.8f, 1.03f, 1.2f, 1.32f},  // 0.8
    {-1.6f, -1.5f, -1.2f, -0.5f, 0.1f, 0.5f, 0.78f, 1.0f, 1.23f},  // 0.9
};

// ---------------------------------------------------------------------------------------------------
// Chart 52.

constexpr float kChart52WidthGrid[CChart52Family::kRowCount] = {1.0f, 1.1f, 1.2f, 1.35f, 1.5f, 1.75f, 2.0f};
constexpr float kChart52LateralGrid[CChart52Family::kLateralCount] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f};
// The abscissa is (Qu/Qo)(Do/Du), shared by kChart52Factor and by the columns of kChart52Third.
constexpr float kChart52FlowGrid[CChart52Family::kFlowCount] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                                                0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
// Multiplies the value read from kChart52First. It depends on the flow ratio alone, while the
// factor for the second coefficient also varies with the pit width.
constexpr float kChart52Factor[CChart52Family::kFlowCount] = {0.0f,  0.99f, 0.96f, 0.91f, 0.84f, 0.75f,
                                                              0.63f, 0.5f,  0.36f, 0.2f,  0.0f};

// Rows follow kChart52WidthGrid (B/Do) and columns kChart52LateralGrid (Dl/Do). The values lead to
// the coefficient that Evaluate returns.
constexpr float kChart52First[CChart52Family::kRowCount][CChart52Family::kLateralCount] = {
    {1.92f, 1.78f, 1.68f, 1.6f, 1.54f, 1.5f, 1.46f, 1.44f},  // 1
    {2.01f, 1.85f, 1.73f, 1.65f, 1.58f, 1.52f, 1.48f, 1.45f},  // 1.1
    {2.12f, 1.94f, 1.79f, 1.69f, 1.61f, 1.55f, 1.5f, 1.46f},  // 1.2
    {2.25f, 2.03f, 1.88f, 1.75f, 1.65f, 1.59f, 1.53f, 1.5f},  // 1.35
    {2.39f, 2.12f, 1.95f, 1.8f, 1.7f, 1.62f, 1.56f, 1.51f},  // 1.5
    {2.6f, 2.25f, 2.03f, 1.88f, 1.75f, 1.66f, 1.6f, 1.55f},  // 1.75
    {2.8f, 2.36f, 2.12f, 1.95f, 1.81f, 1.71f, 1.64f, 1.57f},  // 2
};

// Same layout as kChart52First, for the second coefficient. It is multiplied by a factor from
// kChart52Third.
constexpr float kChart52Second[CChart52Family::kRowCount][CChart52Family::kLateralCount] = {
    {0.9f, 1.2f, 1.15f, 1.25f, 1.33f, 1.4f, 1.46f, 1.48f},  // 1
    {1.08f, 1.16f, 1.25f, 1.31f, 1.37f, 1.43f, 1.48f, 1.48f},  // 1.1
    {1.25f, 1.3f, 1.35f, 1.38f, 1.41f, 1.45f, 1.48f, 1.49f},  // 1.2
    {1.42f, 1.44f, 1.45f, 1.46f, 1.47f, 1.48f, 1.49f, 1.49f},  // 1.35
    {1.56f, 1.55f, 1.54f, 1.53f, 1.52f, 1.51f, 1.5f, 1.5f},  // 1.5
    {1.69f, 1.65f, 1.62f, 1.59f, 1.55f, 1.53f, 1.52f, 1.51f},  // 1.75
    {1.85f, 1.75f, 1.7f, 1.65f, 1.61f, 1.58f, 1.53f, 1.52f},  // 2
};

// Rows follow B/Do as in the other two tables, but the columns are flow ratios, so this table has
// eleven columns and not eight.
constexpr float kChart52Third[CChart52Family::kRowCount][CChart52Family::kFlowCount] = {
    {0.0f, 0.0f, 0.99f, 0.98f, 0.96f, 0.9f, 0.82f, 0.7f, 0.52f, 0.29f, 0.0f},  // 1
    {0.0f, 0.0f, 0.99f, 0.96f, 0.92f, 0.86f, 0.77f, 0.64f, 0.48f, 0.27f, 0.0f},  // 1.1
    {0.0f, 0.0f, 0.98f, 0.95f, 0.9f, 0.82f, 0.72f, 0.59f, 0.43f, 0.26f, 0.0f},  // 1.2
    {0.0f, 0.0f, 0.97f, 0.94f, 0.87f, 0.78f, 0.68f, 0.55f, 0.4f, 0.23f, 0.0f},  // 1.35
    {0.0f, 0.99f, 0.96f, 0.91f, 0.84f, 0.75f, 0.65f, 0.51f, 0.36f, 0.21f, 0.0f},  // 1.5
    {0.0f, 0.99f, 0.95f, 0.89f, 0.81f, 0.72f, 0.61f, 0.48f, 0.34f, 0.19f, 0.0f},  // 1.75
    {0.0f, 0.98f, 0.93f, 0.86f, 0.78f, 0.68f, 0.57f, 0.45f, 0.31f, 0.16f, 0.0f},  // 2
};

// Reads rows row - 1 and row of a table with the given row reader and interpolates between them
// linearly at B/Do (between the B/Do grid values of the two rows, extended below the first).
template <typename ReadRow>
float ReadBetweenWidthRows(int row, float bDo, ReadRow readRow)
{
    // Needs a row from 1 to kRowCount - 1, since both row - 1 and row are read. The reader is
    // passed in so that tables with different column grids can share this step.
    float lower = readRow(row - 1);
    float upper = readRow(row);
    return InterpolateTwoPoints(bDo, lower, kChart52WidthGrid[row - 1], upper, kChart52WidthGrid[row]);
}

// ---------------------------------------------------------------------------------------------------
// The grate flow increment.

constexpr float kGrateFlowGrid[6] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
// The increment for S/Do of 2.5 and above, where it no longer depends on Du/Do.
constexpr float kGrateFlowDeep[6] = {0.0f, 0.025f, 0.12f, 0.22f, 0.38f, 0.5f};

} // namespace

float RoundChartReading(float ku)
{
    if (!std::isfinite(ku)) return kNoReading;
    ku = std::max(0.0f, ku);
    return std::floor((ku + 0.005f) * 100.0f) / 100.0f;
}

// Finds the part of the coefficient due to grate flow from three curves against Qg/Qo, for S/Do
// 1.5, 2.0 and 2.5, and interpolates between the two around sDo. Outside that range the end curve
// holds, so sDo needs no clamping by the caller. For sDo 2.25, duDo 0.8 and qgQo 0.3 the middle
// curve gives 0.6 × 0.3 + 0.18 = 0.36, the deep one 0.22, and the result is 0.29.
float ComputeGrateFlowIncrement(float sDo, float duDo, float qgQo)
{
    if (qgQo < 0.01f) return 0.0f;
    float x = duDo - 0.5f;
    // Each point of the middle and shallow curves is itself a straight line in Du/Do, measured
    // from 0.5, so the curves are rebuilt for every call.
    const float middle[6] = {0.0f,
                             0.1428571f * x,
                             0.2857143f * x + 0.1f,
                             0.6f * x + 0.18f,
                             0.8333333f * x + 0.35f,
                             1.4285714f * x + 0.4f};
    const float shallow[6] = {0.0f,
                              0.1666667f * x,
                              0.4285714f * x + 0.1f,
                              0.530303f * x + 0.25f,
                              1.1111112f * x + 0.4f,
                              1.3333334f * x + 0.4f};
    // Above 0.49 the deep increment is the flow ratio itself, which carries on past the table's
    // last point, where both give 0.5.
    float deepValue = qgQo > 0.49f ? qgQo : InterpolateTable(qgQo, kGrateFlowGrid, kGrateFlowDeep, 6);
    if (sDo >= 2.5f) return deepValue;
    float middleValue = InterpolateTable(qgQo, kGrateFlowGrid, middle, 6);
    if (sDo > 2.0f) return InterpolateTwoPoints(sDo, middleValue, 2.0f, deepValue, 2.5f);
    float shallowValue = InterpolateTable(qgQo, kGrateFlowGrid, shallow, 6);
    if (sDo > 1.5f) return InterpolateTwoPoints(sDo, shallowValue, 1.5f, middleValue, 2.0f);
    return shallowValue;
}

// ---------------------------------------------------------------------------------------------------

float CQudmChart::Evaluate(float, float, float&, float, float, float, float, float, float, float&, std::string&) const
{
    // The base chart reads nothing: it gives 0 and leaves the depth ratio, second coefficient and
    // text as the caller set them.
    return 0.0f;
}

// The shown number trails the chart number by 28, so chart 32 appears as A1-4 and chart 48 as
// A1-20. Families with another kind of name override this.
std::string CQudmChart::GetDisplayName() const { return Format("A1-%d", m_ChartNumber - 28); }

// ---------------------------------------------------------------------------------------------------

float CChart32Family::ReadSlopeTable(float velocityHeadRatio)
{
    // The cap is the slope at the table's first point, a velocity head ratio of 0.1, so smaller
    // ratios cannot give a steeper line.
    return std::min(10.0f, InterpolateTable(velocityHeadRatio, kSlopeVelocityHead, kSlope, kSlopePointCount));
}

// Solves for coefficient and depth in one go, without repeated passes. The slope is close to 1 /
// f, so the line Ku = slope (t - start) is the relation in DepthRatio turned round, and its
// crossing with the curve satisfies both. For curve 'A' with H 0 and f 0.2 the slope is 4.83 and
// the start 1; the line meets the second segment at t = 2.01, where Ku is 5.9 - 2.5 × 0.41 = 4.88.
float CChart32Family::Evaluate(float, float, float&, float, float h, float vo, float outletDiameter, float, float,
                               float&, std::string& text) const
{
    // The selector picks the table row below, so it must be set before the chart is read. Any
    // other value shows a message and gives the error reading.
    if (m_CurveSelector != 'A' && m_CurveSelector != 'B') {
        AfxMessageBox("Internal error for Chart 32.  Curve 'A' or 'B' not specified.  Please call Merelane.", MB_OK);
        return kChartReadingError;
    }
    if (!IsUsableLength(outletDiameter)) return kNoReading;
    const float* t = kChart32Abscissa[m_CurveSelector == 'A' ? 0 : 1];
    const float* k = kChart32Ku[m_CurveSelector == 'A' ? 0 : 1];

    float f = VelocityHead(vo) / outletDiameter;
    float slope = ReadSlopeTable(f);
    // A negative H counts as 0, which keeps the start of the line at 1 or more, the abscissa of
    // the curve's first point.
    float hDo = std::max(0.0f, h) / outletDiameter;
    // The line Ku = slope (t - start) meets the curve where a segment's own line crosses it.
    float start = hDo + 1.0f;
    float ku = k[kChart32PointCount - 1];
    for (int i = 0; i + 1 < kChart32PointCount; ++i) {
        float segmentSlope = (k[i + 1] - k[i]) / (t[i + 1] - t[i]);
        float denominator = segmentSlope - slope;
        // The last segment is accepted without a range test so that the search always ends with a
        // value. That segment is flat, so it gives 1.79 or 1.81 wherever the crossing falls.
        bool last = i + 2 == kChart32PointCount;
        // Parallel lines never cross; the last segment then keeps its own level.
        if (std::fabs(denominator) < 1e-9f) {
            if (last) ku = k[i];
            continue;
        }
        // Comes from setting k[i] + segmentSlope (t - t[i]) equal to slope (t - start) and solving
        // for t.
        float crossing = (segmentSlope * t[i] - k[i] - slope * start) / denominator;
        // Both ends count as inside, so a crossing exactly on a point is found by the earlier
        // segment and cannot slip between two.
        if ((crossing >= t[i] && crossing <= t[i + 1]) || last) {
            ku = k[i] + segmentSlope * (crossing - t[i]);
            break;
        }
    }
    text = Format("H/Do=%.1f, Vo2/(2gDo)=%.2f", hDo, f);
    return RoundChartReading(ku);
}

// ---------------------------------------------------------------------------------------------------

CChart33Family::CChart33Family(int chartNumber) : CQudmChart(chartNumber)
{
    // A chart number without an entry in the table copies no curves.
    for (const Chart33Data& data : kChart33Data) {
        if (data.number != chartNumber) continue;
        for (int curve = 0; curve < kCurveCount; ++curve) {
            std::array<float, kPointCount> values{};
            std::copy(std::begin(data.curves[curve]), std::end(data.curves[curve]), values.begin());
            SetCurve(curve, values);
        }
    }
}

// An index outside the curves is ignored without a message, which protects the array from a bad
// write.
void CChart33Family::SetCurve(int curve, const std::array<float, kPointCount>& values)
{
    if (curve < 0 || curve >= kCurveCount) return;
    std::copy(values.begin(), values.end(), m_Curves[curve]);
}

// Interpolates a base value m for Du/Do and Qg/Qo, then corrects it for depth in four passes, each
// using the depth that the previous coefficient gives. On chart 33 at Du/Do 0.8 and Qg/Qo 0.25, m
// lies halfway between 0.19 and 0.62, or 0.405; at S/Do 2.0 the correction adds 2.5 × 0.04 = 0.1.
float CChart33Family::Evaluate(float duDo, float qgQo, float& sDo, float, float h, float vo, float outletDiameter,
                               float, float, float& secondCoefficient, std::string& text) const
{
    // The ratio picks a curve by position: one that is not a number picks none.
    if (!IsUsableLength(outletDiameter) || std::isnan(qgQo)) return kNoReading;
    float q = std::clamp(qgQo, 0.0f, 0.5f);
    // The small addition keeps a ratio that sits on a curve from being cut to the curve below by
    // float error. At 0.5 the last curve is taken as it is, since there is no next one to
    // interpolate with.
    int j = std::min(kCurveCount - 1, static_cast<int>(10.0f * q + 0.00001f));
    float m = InterpolateTable(duDo, kChart33DuDo, m_Curves[j], kPointCount);
    if (j < kCurveCount - 1) {
        float next = InterpolateTable(duDo, kChart33DuDo, m_Curves[j + 1], kPointCount);
        m = InterpolateTwoPoints(q, m, static_cast<float>(j) / 10.0f, next, static_cast<float>(j + 1) / 10.0f);
    }
    float ku = 0.0f;
    for (int pass = 0; pass < 4; ++pass) {
        // The clamp stands at the head of the pass, so it bounds the caller's first guess and each
        // recomputed depth before the correction is read. The depth left after the final pass is
        // not clamped and goes back to the caller as computed.
        sDo = std::clamp(sDo, 1.5f, 4.0f);
        float correction = InterpolateTable(sDo, kChart33DepthGrid, kChart33DepthCorrection, 6);
        ku = std::max(0.0f, m + (q / 0.1f) * correction);
        sDo = DepthRatio(ku, vo, h, outletDiameter);
    }
    float result = RoundChartReading(ku);
    // These charts have a single coefficient, so the second output repeats the first.
    secondCoefficient = result;
    text = Format("Du/Do=%.2f, Qg/Qo=%.2f, S/Do=%.1f", duDo, q, sDo);
    return result;
}

// ---------------------------------------------------------------------------------------------------

CChart35Family::CChart35Family(int chartNumber) : CQudmChart(chartNumber)
{
    for (const Chart35Data& data : kChart35Data) {
        if (data.number != chartNumber) continue;
        for (int group = 0; group < kGroupCount; ++group)
            for (int which = 0; which < 2; ++which) {
                std::array<float, kPointCount> values{};
                std::copy(std::begin(data.groups[group][which]), std::end(data.groups[group][which]), values.begin());
                SetCurve(group, which, values);
            }
    }
}

// Only the two curves 0 and 1 exist in a group; any other index is ignored.
void CChart35Family::SetCurve(int group, int which, const std::array<float, kPointCount>& values)
{
    if (group < 0 || group >= kGroupCount || which < 0 || which > 1) return;
    std::copy(values.begin(), values.end(), m_Curves[group][which]);
}

// Pairs a chart with the one that supplies its water depth. The 0 for the rest is not a chart
// number, so FindQudmChart gives null and Evaluate reads the chart directly.
int CChart35Family::GetCompanionNumber() const
{
    switch (m_ChartNumber) {
    case 35: return 36;
    case 38: return 39;
    case 42: return 43;
    case 46: return 47;
    default: return 0;
    }
}

// Reads both curves in the two depth groups around sDo, blends each pair by the weight w and
// interpolates over depth. On chart 36 with Du/Do 0.8, Qu/Qo 0.5 and S/Do 2.25, w is 0.9975; the
// groups give 1.969 and 1.769, and the result is 1.87. The clamp changes the caller's sDo, and
// qgQo serves only the text.
float CChart35Family::EvaluateWithSubmergence(float duDo, float qgQo, float& sDo, float quQo, std::string& text) const
{
    sDo = std::clamp(sDo, 1.5f, 4.0f);
    // The weight is 0 at Qu/Qo 1, which leaves the first curve, and close to 1 at Qu/Qo 0.5. Below
    // that it passes 1, up to 1.33 at no upstream flow, and so extends beyond the second curve.
    float w = 1.33f * (1.0f - quQo * quQo);
    // Stops at the last group but one, so that lower + 1 is still a valid group when S/Do is 4.0.
    int lower = 0;
    while (lower + 2 < kGroupCount && sDo > kChart35DepthGrid[lower + 1]) ++lower;
    auto groupValue = [&](int group) {
        float first = InterpolateTable(duDo, kChart35DuDo, m_Curves[group][0], kPointCount);
        float second = InterpolateTable(duDo, kChart35DuDo, m_Curves[group][1], kPointCount);
        return first + w * (second - first);
    };
    float ku = InterpolateTwoPoints(sDo, groupValue(lower), kChart35DepthGrid[lower], groupValue(lower + 1),
                                    kChart35DepthGrid[lower + 1]);
    text = Format("Du/Do=%.2f, Qg/Qo=%.2f, S/Do=%.1f", duDo, std::clamp(qgQo, 0.0f, 0.5f), sDo);
    return RoundChartReading(ku);
}

float CChart35Family::Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo,
                               float outletDiameter, float, float, float& secondCoefficient, std::string& text) const
{
    // A null result from FindQudmChart stays null through the cast, so charts without a companion
    // skip the passes, read at the caller's sDo and leave the second coefficient alone.
    const auto* companion = dynamic_cast<const CChart35Family*>(FindQudmChart(GetCompanionNumber()));
    if (companion != nullptr) {
        if (!IsUsableLength(outletDiameter)) return kNoReading;
        // The companion chart gives the water depth in the pit that this chart is read at.
        int passes = m_ChartNumber == 46 ? 1 : 4;
        // Each pass reads the companion at the current depth and turns that coefficient into the
        // next depth. The second coefficient ends up as the companion's last reading, while the
        // text is rewritten by this chart's own reading at the end.
        for (int pass = 0; pass < passes; ++pass) {
            float kc = companion->EvaluateWithSubmergence(duDo, qgQo, sDo, quQo, text);
            sDo = DepthRatio(kc, vo, h, outletDiameter);
            secondCoefficient = kc;
        }
    }
    return EvaluateWithSubmergence(duDo, qgQo, sDo, quQo, text);
}

// ---------------------------------------------------------------------------------------------------

CChart48Family::CChart48Family(int chartNumber) : CQudmChart(chartNumber)
{
    // Loads the same curves whatever chart number is passed in.
    for (int curve = 0; curve < kCurveCount; ++curve) {
        std::array<float, kPointCount> values{};
        std::copy(std::begin(kChart48Curves[curve]), std::end(kChart48Curves[curve]), values.begin());
        SetCurve(curve, values);
    }
}

void CChart48Family::SetCurve(int curve, const std::array<float, kPointCount>& values)
{
    if (curve < 0 || curve >= kCurveCount) return;
    std::copy(values.begin(), values.end(), m_Curves[curve]);
}

// The base value m depends on Du/Do and Qu/Qo only and is found once; the passes then add the
// grate flow increment, the one part that changes with depth. At Du/Do 0.8 and Qu/Qo 0.45, m lies
// halfway between 1.5 and 1.24, or 1.37.
float CChart48Family::Evaluate(float duDo, float qgQo, float& sDo, float quQo, float h, float vo, float outletDiameter,
                               float, float, float&, std::string& text) const
{
    if (!IsUsableLength(outletDiameter) || std::isnan(quQo)) return kNoReading;
    float q = std::clamp(quQo, 0.3f, 0.9f);
    // Here j is ten times the Qu/Qo of the curve at or below the ratio, so j - 3 is its row. The
    // clamp keeps the row inside the table, and at 9 there is no next curve to interpolate with.
    int j = std::clamp(static_cast<int>(10.0f * q + 0.01f), 3, 9);
    float m = InterpolateTable(duDo, kChart48DuDo, m_Curves[j - 3], kPointCount);
    if (j < 9) {
        float next = InterpolateTable(duDo, kChart48DuDo, m_Curves[j - 2], kPointCount);
        m = InterpolateTwoPoints(q, m, static_cast<float>(j - 3) / 10.0f + 0.3f, next,
                                 static_cast<float>(j - 2) / 10.0f + 0.3f);
    }
    float ku = 0.0f;
    for (int pass = 0; pass < 3; ++pass) {
        // With Qg/Qo under 0.01 the increment is 0 and every pass gives the same coefficient. A
        // negative sum is carried into the depth as it is and becomes 0 only in the final
        // rounding.
        ku = ComputeGrateFlowIncrement(sDo, duDo, qgQo) + m;
        sDo = DepthRatio(ku, vo, h, outletDiameter);
    }
    text = Format("Du/Do=%.2f, Qg/Qo=%.2f, S/Do=%.1f", duDo, qgQo, sDo);
    return RoundChartReading(ku);
}

// ---------------------------------------------------------------------------------------------------

CChart52Family::CChart52Family(int chartNumber) : CQudmChart(chartNumber)
{
    std::copy(std::begin(kChart52Factor), std::end(kChart52Factor), m_Factor);
    for (int row = 0; row < kRowCount; ++row) {
        std::array<float, kLateralCount> first{};
        std::array<float, kLateralCount> second{};
        std::array<float, kFlowCount> third{};
        std::copy(std::begin(kChart52First[row]), std::end(kChart52First[row]), first.begin());
        std::copy(std::begin(kChart52Second[row]), std::end(kChart52Second[row]), second.begin());
        std::copy(std::begin(kChart52Third[row]), std::end(kChart52Third[row]), third.begin());
        SetDlDoRow(0, row, first);
        SetDlDoRow(1, row, second);
        SetFlowRatioRow(row, third);
    }
}

// Table 0 leads to the returned coefficient and table 1 to the second one; other table or row
// indexes are ignored.
void CChart52Family::SetDlDoRow(int table, int row, const std::array<float, kLateralCount>& values)
{
    if (table < 0 || table > 1 || row < 0 || row >= kRowCount) return;
    std::copy(values.begin(), values.end(), m_DlDoTables[table][row]);
}

void CChart52Family::SetFlowRatioRow(int row, const std::array<float, kFlowCount>& values)
{
    if (row < 0 || row >= kRowCount) return;
    std::copy(values.begin(), values.end(), m_FlowRatioTable[row]);
}

// Needs no passes, because nothing read here depends on the water depth; the depth ratio is left
// untouched. Each coefficient is a value read at Dl/Do and B/Do times a flow factor. With Dl/Do
// 1.0, B/Do 1.3 and a flow ratio of 0.5 the first is 1.637 × 0.75 = 1.23 and the second 1.45 ×
// 0.793 = 1.15.
float CChart52Family::Evaluate(float duDo, float, float&, float quQo, float, float, float outletDiameter,
                               float pitWidth, float lateralDiameter, float& secondCoefficient,
                               std::string& text) const
{
    // The pit width is needed only by this chart, so its absence is reported in the text as well
    // as by the error reading.
    if (pitWidth < 0.01f) {
        text = "Chart 52 requires you to specify the pit width.";
        return kNoReading;
    }
    // Du/Do is tested too because the flow ratio below divides by it.
    if (!IsUsableLength(outletDiameter) || !(duDo > 0.0f)) return kNoReading;
    // The lateral ratio is read within the charted range: beyond 1.3 the last column holds.
    float dlDo = std::min(lateralDiameter / outletDiameter, kChart52LateralGrid[kLateralCount - 1]);
    // The cap just under the last grid value makes pits wider than twice the outlet read as if at
    // 2.0.
    float bDo = std::min(1.999f, pitWidth / outletDiameter);
    // The search leaves row as the upper of the two rows around B/Do: at 1.3 it stops at 3,
    // between 1.2 and 1.35. Starting at 1 keeps row - 1 valid for pits narrower than the outlet.
    int row = 1;
    while (row + 1 < kRowCount && !(kChart52WidthGrid[row] > bDo)) ++row;
    float flowRatio = quQo / duDo;

    float t = ReadBetweenWidthRows(row, bDo, [&](int r) {
        return InterpolateTable(dlDo, kChart52LateralGrid, m_DlDoTables[0][r], kLateralCount);
    });
    float factor = InterpolateTable(flowRatio, kChart52FlowGrid, m_Factor, kFlowCount);
    float ku = RoundChartReading(factor * t);

    float lateral = ReadBetweenWidthRows(row, bDo, [&](int r) {
        return InterpolateTable(dlDo, kChart52LateralGrid, m_DlDoTables[1][r], kLateralCount);
    });
    // The flow factor is interpolated between the same two width rows as the lateral value, and
    // the two are multiplied only afterwards.
    float lateralFactor = ReadBetweenWidthRows(row, bDo, [&](int r) {
        return InterpolateTable(flowRatio, kChart52FlowGrid, m_FlowRatioTable[r], kFlowCount);
    });
    secondCoefficient = RoundChartReading(lateral * lateralFactor);

    text = Format("Dl/Do=%.2f, B/Do=%.2f, (Qu/Qo)(Do/Du)=%.2f", dlDo, bDo, flowRatio);
    return ku;
}

// ---------------------------------------------------------------------------------------------------

float CChart99Family::Evaluate(float duDo, float qgQo, float& sDo, float, float h, float vo, float outletDiameter,
                               float, float, float& secondCoefficient, std::string& text) const
{
    if (!IsUsableLength(outletDiameter)) return kNoReading;
    // The second coefficient is an input here: the caller puts the junction loss in it before the
    // call. It is saved first because the result overwrites it, so a repeated call needs the
    // junction loss set again or the grate increment is added twice.
    float junctionLoss = secondCoefficient;
    float ku = 0.0f;
    for (int pass = 0; pass < 3; ++pass) {
        ku = ComputeGrateFlowIncrement(sDo, duDo, qgQo) + junctionLoss;
        sDo = DepthRatio(ku, vo, h, outletDiameter);
    }
    float result = RoundChartReading(ku);
    secondCoefficient = result;
    text = Format("Qg/Qo=%.2f, S/Do=%.1f", qgQo, sDo);
    return result;
}

std::string CChart99Family::GetDisplayName() const { return "H-O"; }

std::string CChart100Family::GetDisplayName() const { return "QUDM Table 5.21.7 (part full pipe)"; }

// ---------------------------------------------------------------------------------------------------

const CQudmChart* FindQudmChart(int chartNumber)
{
    // The objects are shared by the whole program and must not be deleted by the caller. An
    // unknown number gives null, which callers have to test for.
    switch (chartNumber) {
    case 32: return &g_QudmChart32;
    case 33: return &g_QudmChart33;
    case 34: return &g_QudmChart34;
    case 35: return &g_QudmChart35;
    case 36: return &g_QudmChart36;
    case 37: return &g_QudmChart37;
    case 38: return &g_QudmChart38;
    case 39: return &g_QudmChart39;
    case 42: return &g_QudmChart42;
    case 43: return &g_QudmChart43;
    case 46: return &g_QudmChart46;
    case 47: return &g_QudmChart47;
    case 48: return &g_QudmChart48;
    case 52: return &g_QudmChart52;
    case 53: return &g_QudmChart53;
    case 99: return &g_QudmChart99;
    case 100: return &g_QudmChart100;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------

double ComputePipeDirection(double x1, double y1, double x2, double y2, double verticalTolerance)
{
    // Nearly equal x would make the slope huge or undefined, so the direction is set to straight
    // down (three quarters of a turn) or straight up (one quarter). Two identical points count as
    // up.
    if (std::fabs(x2 - x1) < verticalTolerance) return y1 > y2 ? 4.712385 : 1.570795;
    double direction = std::atan((y2 - y1) / (x2 - x1));
    // The arctangent covers only directions towards larger x, so half a turn is added for the
    // others: from (0, 0) to (-1, 1) gives -0.785 + 3.14159 = 2.356. Results run from about -1.57
    // to 4.71 radians.
    if (x1 > x2) direction += 3.14159;
    return direction;
}

// Gives the smaller angle between two directions, from 0 to half a turn, without telling left from
// right. Directions 4.6 and -1.4 differ by 6.0, which folds to 0.28.
double ComputeDeflection(double direction, double otherDirection)
{
    constexpr double kFullTurn = 6.28318;
    double d = std::fmod(std::fabs(direction - otherDirection), kFullTurn);
    if (d > kFullTurn / 2.0) d = kFullTurn - d;
    return d;
}

// Sorts each inflow pipe's peak flow into falling, deflected or straight, then builds the
// coefficient from their shares of the total. With a surface inflow of 0.1 and one straight,
// smaller pipe carrying 0.3 it is 0.5 + 4 × 0.1 / 0.4 - 0.5 = 1.0. Without pipes the surface share
// is 1 and the result is 4.0.
float ComputeKuMills(double surfaceInflow, double outletDiameter, double outletUpstreamInvert,
                     double outletDirection, double pitPeakWaterLevel, std::span<const MillsInflowPipe> pipes)
{
    double outletObvert = outletUpstreamInvert + outletDiameter;
    double qs = surfaceInflow;
    double qDeflected = 0.0;
    double qStraight = 0.0;
    bool allSmaller = true;
    double spread = 0.0;
    for (size_t i = 0; i < pipes.size(); ++i) {
        const MillsInflowPipe& pipe = pipes[i];
        // A pipe counts as smaller only when it is at least 0.01 below the outlet diameter; one
        // pipe that is not cancels the reduction for all.
        if (pipe.diameter + 0.01 > outletDiameter) allSmaller = false;
        // Comparing with the earlier pipes only covers each pair once and leaves the widest angle
        // between any two inflows.
        for (size_t k = 0; k < i; ++k) spread = std::max(spread, ComputeDeflection(pipe.direction, pipes[k].direction));
        // The pit's water is above the outlet obvert yet below the middle of this pipe's end, so
        // its flow drops onto the water and is counted with the surface inflow. This test comes
        // first and wins over the direction.
        if (pitPeakWaterLevel > outletObvert && pitPeakWaterLevel < pipe.downstreamInvert + pipe.diameter / 2.0) {
            qs += pipe.peakFlow;
        } else if (ComputeDeflection(pipe.direction, outletDirection) >= 0.7853975 ||
                   pipe.downstreamInvert + pipe.diameter > outletObvert + outletDiameter / 4.0) {
            // Deflected means a turn of 45 degrees or more, or a pipe whose obvert is over a
            // quarter of the outlet diameter above the outlet's.
            qDeflected += pipe.peakFlow;
        } else {
            qStraight += pipe.peakFlow;
        }
    }
    double q = qStraight + qDeflected + qs;
    // Written as a negated comparison so that a NaN total also ends here, before the divisions. A
    // pit with practically no flow gets 0.5.
    if (!(q >= 0.001) || !std::isfinite(q)) return 0.5f;
    double ku = 2.0 * qDeflected / q + 0.5 + 4.0 * qs / q;
    if (allSmaller) ku -= 0.5;
    // Two inflows more than 135 degrees apart come in nearly against each other, which adds 1.0.
    if (spread > 2.3561925) ku += 1.0;
    ku = std::floor(10.0 * ku + 0.5) / 10.0;
    // With no negative flows the sum already lies between 0 and 5.5, the top being 0.5 + 4 + 1;
    // the clamp holds that range for other input.
    return static_cast<float>(std::clamp(ku, 0.0, 5.5));
}

float EstimatePartFullLossCoefficient(std::span<const PartFullInflow> inflows)
{
    bool pipeSeen = false;
    float estimate = 0.5f;
    for (const PartFullInflow& inflow : inflows) {
        if (!inflow.isPipe) continue;
        // A second pipe settles the answer whatever the angles are, so the loop can stop here.
        // Inflows that are not pipes were skipped before and do not count.
        if (pipeSeen || inflow.barrels > 1) return 1.0f;
        pipeSeen = true;
        if (inflow.deflection > 0.7853975) return 1.0f;
        if (inflow.deflection > 0.08726638888888888) estimate = 0.75f;
    }
    // The running estimate starts at 0.5, so pipeSeen is what tells a straight pipe from no pipe.
    return pipeSeen ? estimate : 2.0f;
}
