#include "structures/QudmCharts.h"

#include "platform/Scripted.h"
#include "structures/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The inputs of one chart reading, with neutral defaults: no velocity (the depth ratio then follows
// from H and Do alone), 1 m outlet, no pit width.
struct Reading {
    float duDo = 1.0f;
    float qgQo = 0.0f;
    float sDo = 2.0f;
    float quQo = 1.0f;
    float h = 0.0f;
    float vo = 0.0f;
    float outletDiameter = 1.0f;
    float pitWidth = 0.0f;
    float lateralDiameter = 0.0f;
    float second = 0.0f;
    std::string text;

    float Read(const CQudmChart& chart)
    {
        return chart.Evaluate(duDo, qgQo, sDo, quQo, h, vo, outletDiameter, pitWidth, lateralDiameter, second, text);
    }
};

// Outlet velocity giving the velocity head ratio Vo^2 / (2 g Do) = f.
float VelocityFor(float f, float outletDiameter) { return std::sqrt(f * 2.0f * 9.81f * outletDiameter); }

TEST(QudmChartsTest, GlobalChartsCarryTheirNumbersAndNames)
{
    struct Case {
        int number;
        const char* name;
    };
    const Case cases[] = {{32, "A1-4"},  {33, "A1-5"},  {34, "A1-6"},  {35, "A1-7"},  {36, "A1-8"},  {37, "A1-9"},
                          {38, "A1-10"}, {39, "A1-11"}, {42, "A1-14"}, {43, "A1-15"}, {46, "A1-18"}, {47, "A1-19"},
                          {48, "A1-20"}, {52, "A1-24"}, {53, "A1-25"}, {99, "H-O"},
                          {100, "QUDM Table 5.21.7 (part full pipe)"}};
    for (const Case& c : cases) {
        const CQudmChart* chart = FindQudmChart(c.number);
        ASSERT_NE(chart, nullptr) << c.number;
        EXPECT_EQ(chart->GetChartNumber(), c.number);
        EXPECT_EQ(chart->GetDisplayName(), c.name);
    }
    for (int number : {0, 31, 40, 41, 44, 45, 49, 50, 51, 54, 98, 101})
        EXPECT_EQ(FindQudmChart(number), nullptr) << number;
}

TEST(QudmChartsTest, TablesHoldTheDigitisedCurves)
{
    // Corners and inner cells of every table, read back through the family's accessors.
    EXPECT_FLOAT_EQ(g_QudmChart33.GetValue(0, 0), -5.0f);
    EXPECT_FLOAT_EQ(g_QudmChart33.GetValue(5, 5), 1.53f);
    EXPECT_FLOAT_EQ(g_QudmChart33.GetValue(4, 2), 0.06f);
    EXPECT_FLOAT_EQ(g_QudmChart34.GetValue(4, 3), 1.125f);
    EXPECT_FLOAT_EQ(g_QudmChart37.GetValue(0, 3), 0.01f);
    EXPECT_FLOAT_EQ(g_QudmChart37.GetValue(5, 0), 0.95f);

    EXPECT_FLOAT_EQ(g_QudmChart35.GetValue(2, 1, 3), 1.625f);
    EXPECT_FLOAT_EQ(g_QudmChart36.GetValue(4, 0, 4), 1.2f);
    EXPECT_FLOAT_EQ(g_QudmChart38.GetValue(4, 1, 1), 1.71f);
    EXPECT_FLOAT_EQ(g_QudmChart39.GetValue(0, 0, 0), 3.4f);
    EXPECT_FLOAT_EQ(g_QudmChart43.GetValue(4, 1, 0), 1.6f);
    EXPECT_FLOAT_EQ(g_QudmChart46.GetValue(0, 0, 4), 1.1f);
    EXPECT_FLOAT_EQ(g_QudmChart47.GetValue(1, 1, 0), 3.2f);
    // The two points the curves lack lie between their neighbours along the curve and across the
    // depth ratios.
    EXPECT_FLOAT_EQ(g_QudmChart42.GetValue(1, 0, 1), 0.715f);
    EXPECT_FLOAT_EQ(g_QudmChart46.GetValue(2, 0, 1), 1.565f);

    for (int curve = 0; curve < CChart48Family::kCurveCount; ++curve)
        for (int point = 0; point < CChart48Family::kPointCount; ++point)
            EXPECT_EQ(g_QudmChart48.GetValue(curve, point), g_QudmChart53.GetValue(curve, point));
    EXPECT_FLOAT_EQ(g_QudmChart48.GetValue(0, 0), 1.3f);
    EXPECT_FLOAT_EQ(g_QudmChart48.GetValue(6, 8), 1.23f);
    EXPECT_FLOAT_EQ(g_QudmChart53.GetValue(3, 0), -0.85f);

    EXPECT_FLOAT_EQ(g_QudmChart52.GetFactor(1), 0.99f);
    EXPECT_FLOAT_EQ(g_QudmChart52.GetFactor(10), 0.0f);
    EXPECT_FLOAT_EQ(g_QudmChart52.GetDlDoValue(0, 6, 0), 2.8f);
    EXPECT_FLOAT_EQ(g_QudmChart52.GetDlDoValue(1, 0, 1), 1.2f);
    EXPECT_FLOAT_EQ(g_QudmChart52.GetFlowRatioValue(4, 1), 0.99f);
    EXPECT_FLOAT_EQ(g_QudmChart52.GetFlowRatioValue(0, 1), 0.0f);

    // A number the family does not serve leaves its tables empty; bad indices are ignored.
    CChart33Family other(35);
    CChart35Family none(33);
    EXPECT_EQ(other.GetValue(0, 0), 0.0f);
    EXPECT_EQ(none.GetValue(2, 1, 3), 0.0f);
    other.SetCurve(6, {1, 1, 1, 1, 1, 1});
    other.SetCurve(-1, {1, 1, 1, 1, 1, 1});
    none.SetCurve(0, 2, {1, 1, 1, 1, 1});
    for (int curve = 0; curve < CChart33Family::kCurveCount; ++curve)
        EXPECT_EQ(other.GetValue(curve, 0), 0.0f);
    EXPECT_EQ(none.GetValue(0, 1, 0), 0.0f);
}

TEST(QudmChartsTest, RoundsToTwoDecimalsAndNeverBelowZero)
{
    struct Case {
        float value;
        float expected;
    };
    const Case cases[] = {{1.9008f, 1.9f}, {1.994f, 1.99f}, {1.996f, 2.0f}, {0.0049f, 0.0f},
                          {-0.3f, 0.0f},   {12.3456f, 12.35f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(RoundChartReading(c.value), c.expected) << c.value;
    EXPECT_LE(RoundChartReading(NAN), -98.0f);
    EXPECT_LE(RoundChartReading(INFINITY), -98.0f);
}

TEST(QudmChartsTest, GrateFlowIncrement)
{
    struct Case {
        float sDo, duDo, qgQo, expected;
    };
    // x = Du/Do - 0.5 = 0.4 where the curves depend on it.
    const Case cases[] = {
        {2.0f, 0.9f, 0.009f, 0.0f},                       // too little grate flow
        {3.0f, 0.9f, 0.3f, 0.22f},                        // deep: a grid point
        {3.0f, 0.9f, 0.15f, 0.0725f},                     // deep: between 0.025 and 0.12
        {2.5f, 0.9f, 0.6f, 0.6f},                         // deep beyond 0.49: the ratio itself
        {2.0f, 0.9f, 0.2f, 0.2857143f * 0.4f + 0.1f},     // middle curve
        {2.0f, 0.9f, 0.55f, 1.1154762f},                  // middle curve extended beyond 0.5
        {1.5f, 0.9f, 0.4f, 1.1111112f * 0.4f + 0.4f},     // shallow curve
        {1.0f, 0.9f, 0.4f, 1.1111112f * 0.4f + 0.4f},     // below 1.5: the shallow curve
        {2.25f, 0.9f, 0.3f, (0.42f + 0.22f) / 2.0f},      // halfway between middle and deep
        {1.75f, 0.9f, 0.3f, (0.4621212f + 0.42f) / 2.0f}, // halfway between shallow and middle
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeGrateFlowIncrement(c.sDo, c.duDo, c.qgQo), c.expected, 1e-5f)
            << c.sDo << " " << c.qgQo;
}

TEST(QudmChartsTest, Chart32SlopeTable)
{
    struct Case {
        float f, expected;
    };
    const Case cases[] = {{0.5f, 2.0f}, {0.55f, 1.815f}, {2.0f, 0.49f}, {1.9f, 0.52f},
                          {0.05f, 10.0f} /* 13.5 extended, at most 10 */, {3.5f, 0.25f}};
    for (const Case& c : cases) EXPECT_NEAR(CChart32Family::ReadSlopeTable(c.f), c.expected, 1e-5f) << c.f;
}

TEST(QudmChartsTest, Chart32ReadsWhereTheLineMeetsTheCurve)
{
    CChart32Family chart(32);
    struct Case {
        char curve;
        float f, h, outletDiameter, expected;
        const char* text;
    };
    const Case cases[] = {
        // Slope 2, the line Ku = 2 (t - 1) meets curve A between (2.2, 4.4) and (2.8, 3.4) at
        // t = 10.06667 / 3.66667 = 2.74545: Ku = 3.4909.
        {'A', 0.5f, 0.0f, 0.5f, 3.49f, "H/Do=0.0, Vo2/(2gDo)=0.50"},
        // Curve B between (2.4, 5.3) and (3.1, 3.6): t = 13.12857 / 4.42857 = 2.96452, Ku = 3.92903.
        {'B', 0.5f, 0.0f, 0.5f, 3.93f, "H/Do=0.0, Vo2/(2gDo)=0.50"},
        // A head below the obvert counts as none.
        {'A', 0.5f, -1.0f, 0.5f, 3.49f, "H/Do=0.0, Vo2/(2gDo)=0.50"},
        // H/Do = 1, slope 0.98: Ku = 0.98 (t - 2) meets (3.4, 2.8)-(4.4, 2.2) at t = 6.8 / 1.58, Ku = 2.2577.
        {'A', 1.0f, 0.5f, 0.5f, 2.26f, "H/Do=1.0, Vo2/(2gDo)=1.00"},
        // Deep water: the line meets the flat end of the curve.
        {'A', 1.0f, 10.0f, 0.5f, 1.79f, "H/Do=20.0, Vo2/(2gDo)=1.00"},
        {'B', 1.0f, 10.0f, 0.5f, 1.81f, "H/Do=20.0, Vo2/(2gDo)=1.00"},
        // A velocity head so large that the slope table falls below zero: no crossing, the flat end.
        {'A', 6.0f, 0.0f, 0.5f, 1.79f, "H/Do=0.0, Vo2/(2gDo)=6.00"},
    };
    for (const Case& c : cases) {
        chart.SetCurveSelector(c.curve);
        Reading r;
        r.h = c.h;
        r.outletDiameter = c.outletDiameter;
        r.vo = VelocityFor(c.f, c.outletDiameter);
        r.sDo = 7.0f;
        r.second = 3.0f;
        EXPECT_FLOAT_EQ(r.Read(chart), c.expected) << c.curve << " " << c.f << " " << c.h;
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.sDo, 7.0f);
        EXPECT_EQ(r.second, 3.0f);
    }
}

TEST(QudmChartsTest, Chart32WithoutCurveSaysSo)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    CChart32Family chart(32);
    Reading r;
    r.vo = 1.0f;
    r.text = "before";
    // An error reading that no caller takes for a coefficient (they accept readings above -98).
    EXPECT_LE(r.Read(chart), -98.0f);
    ASSERT_EQ(services.Messages().Count(), 1);
    EXPECT_EQ(services.Messages().Last().text,
              "Internal error for Chart 32.  Curve 'A' or 'B' not specified.  Please call Merelane.");
    EXPECT_EQ(services.Messages().Last().style & MB_TYPEMASK, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(r.text, "before");
}

TEST(QudmChartsTest, Chart33FamilyReadings)
{
    struct Case {
        int number;
        float duDo, qgQo, h, outletDiameter, expected, sDoAfter;
        const char* text;
    };
    const Case cases[] = {
        // Grid point; the first pass at S/Do 3 (correction -0.03) gives way to S/Do 2 (+0.04):
        // 0.19 + 2 x 0.04.
        {33, 0.8f, 0.2f, 0.5f, 0.5f, 0.27f, 2.0f, "Du/Do=0.80, Qg/Qo=0.20, S/Do=2.0"},
        // The curve read below zero gives 0.
        {33, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 2.0f, "Du/Do=0.50, Qg/Qo=0.00, S/Do=2.0"},
        // Between curves and columns: at Du/Do 0.72 curve 0.2 is -0.18 and curve 0.3 is 0.356, so
        // 0.088 at Qg/Qo 0.25; S/Do 2.2 corrects by 2.5 x 0.024: 0.148.
        {34, 0.72f, 0.25f, 0.6f, 0.5f, 0.15f, 2.2f, "Du/Do=0.72, Qg/Qo=0.25, S/Do=2.2"},
        // Qg/Qo limited to 0.5, Du/Do beyond 1.0 along the last interval: 1.64 + 0.09, no correction
        // at S/Do 2.5.
        {37, 1.1f, 0.8f, 0.75f, 0.5f, 1.73f, 2.5f, "Du/Do=1.10, Qg/Qo=0.50, S/Do=2.5"},
        // Deep water: S/Do limited to 4 (correction -0.05): 1.53 - 5 x 0.05.
        {33, 1.0f, 0.5f, 4.0f, 0.5f, 1.28f, 9.0f, "Du/Do=1.00, Qg/Qo=0.50, S/Do=9.0"},
    };
    for (const Case& c : cases) {
        Reading r;
        r.duDo = c.duDo;
        r.qgQo = c.qgQo;
        r.h = c.h;
        r.outletDiameter = c.outletDiameter;
        r.sDo = 3.0f;
        float ku = r.Read(*FindQudmChart(c.number));
        EXPECT_FLOAT_EQ(ku, c.expected) << c.number << " " << c.duDo << " " << c.qgQo;
        EXPECT_FLOAT_EQ(r.second, c.expected);
        EXPECT_NEAR(r.sDo, c.sDoAfter, 1e-5f);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(QudmChartsTest, Chart33IteratesOnTheDepth)
{
    // Du/Do 0.9, Qg/Qo 0.35: M = (1.0 + 0.95) / 2 = 0.975. Velocity head 2.5^2 / 19.62 = 0.31855 m.
    // Pass 1 at S/Do 2.0: 0.975 + 3.5 x 0.04 = 1.115, S/Do = (1.115 x 0.31855 + 0.1 + 0.45) / 0.45
    // = 2.01152; passes 2 to 4 settle at Ku 1.11229, S/Do 2.00960.
    Reading r;
    r.duDo = 0.9f;
    r.qgQo = 0.35f;
    r.h = 0.1f;
    r.outletDiameter = 0.45f;
    r.vo = 2.5f;
    r.sDo = 2.0f;
    EXPECT_FLOAT_EQ(r.Read(g_QudmChart33), 1.11f);
    EXPECT_NEAR(r.sDo, 2.00960f, 1e-4f);
    EXPECT_EQ(r.text, "Du/Do=0.90, Qg/Qo=0.35, S/Do=2.0");
}

TEST(QudmChartsTest, Chart35FamilyOwnReading)
{
    struct Case {
        float duDo, sDo, quQo, expected, sDoAfter;
        const char* text;
    };
    // Chart 36, which reads no companion. Qg/Qo 0.7 is shown limited to 0.5.
    const Case cases[] = {
        {0.8f, 2.0f, 1.0f, 1.54f, 2.0f, "Du/Do=0.80, Qg/Qo=0.50, S/Do=2.0"}, // all main-pipe flow: first curve
        {0.8f, 2.0f, 0.0f, 2.11f, 2.0f, "Du/Do=0.80, Qg/Qo=0.50, S/Do=2.0"}, // w = 1.33: 1.54 + 1.33 x 0.43
        // w = 0.9975; at Du/Do 0.85 the groups give 2.00399 (S/Do 2) and 1.78396 (2.5): 1.89398.
        {0.85f, 2.25f, 0.5f, 1.89f, 2.25f, "Du/Do=0.85, Qg/Qo=0.50, S/Do=2.2"},
        {0.8f, 5.0f, 1.0f, 1.12f, 4.0f, "Du/Do=0.80, Qg/Qo=0.50, S/Do=4.0"}, // S/Do limited to 4, stored back
        {0.8f, 1.0f, 1.0f, 1.8f, 1.5f, "Du/Do=0.80, Qg/Qo=0.50, S/Do=1.5"},  // and to 1.5
        // Du/Do below 0.6 along the first interval: 0.76 (S/Do 3) and 0.6 (S/Do 4), halfway 0.68.
        {0.5f, 3.5f, 1.0f, 0.68f, 3.5f, "Du/Do=0.50, Qg/Qo=0.50, S/Do=3.5"},
    };
    for (const Case& c : cases) {
        float sDo = c.sDo;
        std::string text;
        float ku = g_QudmChart36.EvaluateWithSubmergence(c.duDo, 0.7f, sDo, c.quQo, text);
        EXPECT_FLOAT_EQ(ku, c.expected) << c.duDo << " " << c.sDo << " " << c.quQo;
        EXPECT_FLOAT_EQ(sDo, c.sDoAfter);
        EXPECT_EQ(text, c.text);
        // Read as a chart of its own, it gives the same and leaves the second coefficient alone.
        Reading r;
        r.duDo = c.duDo;
        r.qgQo = 0.7f;
        r.sDo = c.sDo;
        r.quQo = c.quQo;
        r.second = -5.0f;
        EXPECT_FLOAT_EQ(r.Read(g_QudmChart36), c.expected);
        EXPECT_EQ(r.second, -5.0f);
    }
}

TEST(QudmChartsTest, Chart35FamilyReadsItsCompanionForTheDepth)
{
    // Still water (Vo = 0): the companion's first reading sets S/Do = (H + Do) / Do = 2.0 for good.
    Reading still;
    still.duDo = 0.8f;
    still.sDo = 3.0f;
    still.h = 0.5f;
    still.outletDiameter = 0.5f;
    EXPECT_FLOAT_EQ(still.Read(g_QudmChart35), 1.4f); // chart 35, S/Do 2.0, first curve at 0.8
    EXPECT_FLOAT_EQ(still.second, 1.54f);             // chart 36 at the same point
    EXPECT_FLOAT_EQ(still.sDo, 2.0f);

    // Chart 38 with companion 39, Du/Do 0.75, Qu/Qo 0.6 (w = 0.8512), H 0.2 m, Vo 1.8 m/s, Do 0.6 m:
    // the companion reads 1.86 at S/Do 2.2, then 2.02, 1.99 and 1.99 as S/Do settles at
    // (1.99 x 0.16514 + 0.8) / 0.6 = 1.88104; chart 38 there reads 1.95270.
    Reading moving;
    moving.duDo = 0.75f;
    moving.sDo = 2.2f;
    moving.quQo = 0.6f;
    moving.h = 0.2f;
    moving.vo = 1.8f;
    moving.outletDiameter = 0.6f;
    EXPECT_FLOAT_EQ(moving.Read(g_QudmChart38), 1.95f);
    EXPECT_FLOAT_EQ(moving.second, 1.99f);
    EXPECT_NEAR(moving.sDo, 1.88104f, 1e-4f);
    EXPECT_EQ(moving.text, "Du/Do=0.75, Qg/Qo=0.00, S/Do=1.9");

    // Chart 46 reads its companion 47 once: the depth comes from that one reading.
    Reading once = moving;
    float sDo = once.sDo = 2.2f;
    std::string text;
    float kc = g_QudmChart47.EvaluateWithSubmergence(once.duDo, once.qgQo, sDo, once.quQo, text);
    float expectedDepth = (kc * 1.8f * 1.8f / (2.0f * 9.81f) + 0.2f + 0.6f) / 0.6f;
    float expectedKu = g_QudmChart46.EvaluateWithSubmergence(once.duDo, once.qgQo, expectedDepth, once.quQo, text);
    EXPECT_FLOAT_EQ(once.Read(g_QudmChart46), expectedKu);
    EXPECT_FLOAT_EQ(once.second, kc);
    EXPECT_FLOAT_EQ(once.sDo, expectedDepth);
}

TEST(QudmChartsTest, Chart48FamilyReadings)
{
    struct Case {
        float duDo, quQo, qgQo, expected;
        const char* text;
    };
    // H 0.5 m, Do 0.5 m, still water: S/Do is 2.0 after the first pass (which reads at 3.0).
    const Case cases[] = {
        {0.8f, 0.5f, 0.0f, 1.24f, "Du/Do=0.80, Qg/Qo=0.00, S/Do=2.0"},  // grid point
        // Between curves and columns: 1.282 (0.5) and 0.939 (0.6) at Du/Do 0.83, 1.1791 at 0.53.
        {0.83f, 0.53f, 0.0f, 1.18f, "Du/Do=0.83, Qg/Qo=0.00, S/Do=2.0"},
        {0.8f, 0.2f, 0.0f, 1.8f, "Du/Do=0.80, Qg/Qo=0.00, S/Do=2.0"},   // Qu/Qo limited to 0.3
        {1.4f, 1.0f, 0.0f, 1.46f, "Du/Do=1.40, Qg/Qo=0.00, S/Do=2.0"},  // to 0.9; Du/Do extended past 1.3
        {0.5f, 0.9f, 0.0f, 0.0f, "Du/Do=0.50, Qg/Qo=0.00, S/Do=2.0"},   // -1.6 read as 0
        // Grate inflow: 1.38 plus the middle curve at Qg/Qo 0.3 (0.6 x 0.4 + 0.18) at S/Do 2.0.
        {0.9f, 0.5f, 0.3f, 1.8f, "Du/Do=0.90, Qg/Qo=0.30, S/Do=2.0"},
    };
    for (const Case& c : cases)
        for (const CQudmChart* chart : {static_cast<const CQudmChart*>(&g_QudmChart48), FindQudmChart(53)}) {
            Reading r;
            r.duDo = c.duDo;
            r.quQo = c.quQo;
            r.qgQo = c.qgQo;
            r.sDo = 3.0f;
            r.h = 0.5f;
            r.outletDiameter = 0.5f;
            r.second = -5.0f;
            EXPECT_FLOAT_EQ(r.Read(*chart), c.expected) << c.duDo << " " << c.quQo << " " << c.qgQo;
            EXPECT_EQ(r.text, c.text);
            EXPECT_EQ(r.second, -5.0f);
        }
}

TEST(QudmChartsTest, Chart52Readings)
{
    struct Case {
        float outletDiameter, pitWidth, lateralDiameter, duDo, quQo, expected, second;
        const char* text;
    };
    const Case cases[] = {
        // 0.99 x 1.92 = 1.9008; the lateral coefficient is 0.9 x 0 there.
        {1.0f, 1.0f, 0.6f, 1.0f, 0.1f, 1.9f, 0.0f, "Dl/Do=0.60, B/Do=1.00, (Qu/Qo)(Do/Du)=0.10"},
        // B/Do 1.275, Dl/Do 0.85, (Qu/Qo)(Do/Du) 0.45: first table 1.74 (1.2) and 1.815 (1.35), so
        // 1.7775, times 0.795: 1.41311. Second table 1.365 and 1.455, so 1.41; third table 0.86 and
        // 0.825, so 0.8425: 1.18793.
        {0.4f, 0.51f, 0.34f, 0.8f, 0.36f, 1.41f, 1.19f, "Dl/Do=0.85, B/Do=1.27, (Qu/Qo)(Do/Du)=0.45"},
        // B/Do limited to 1.999: 1.75 + 0.996 x 0.06 = 1.80976, times 0.75; second table 1.60976
        // times the third's 0.72 - 0.996 x 0.04 = 0.68016: 1.09490.
        {0.5f, 1.5f, 0.5f, 1.0f, 0.5f, 1.36f, 1.09f, "Dl/Do=1.00, B/Do=2.00, (Qu/Qo)(Do/Du)=0.50"},
        // A lateral wider than the chart is read at its last column: 1.44 x 0.75 and 1.48 x 0.9.
        {0.5f, 0.5f, 0.8f, 1.0f, 0.5f, 1.08f, 1.33f, "Dl/Do=1.30, B/Do=1.00, (Qu/Qo)(Do/Du)=0.50"},
    };
    for (const Case& c : cases) {
        Reading r;
        r.outletDiameter = c.outletDiameter;
        r.pitWidth = c.pitWidth;
        r.lateralDiameter = c.lateralDiameter;
        r.duDo = c.duDo;
        r.quQo = c.quQo;
        r.sDo = 2.7f;
        EXPECT_FLOAT_EQ(r.Read(g_QudmChart52), c.expected) << c.pitWidth << " " << c.lateralDiameter;
        EXPECT_FLOAT_EQ(r.second, c.second) << c.pitWidth << " " << c.lateralDiameter;
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.sDo, 2.7f);
    }

    // The lateral ratio carries no jump as it passes the last columns.
    float previous = -1.0f;
    for (int step = 0; step < 60; ++step) {
        float dl = 1.1f + 0.01f * static_cast<float>(step);
        Reading r;
        r.pitWidth = 1.0f;
        r.lateralDiameter = dl;
        r.quQo = 0.5f;
        float ku = r.Read(g_QudmChart52);
        if (previous >= 0.0f) {
            EXPECT_LE(std::fabs(ku - previous), 0.011f) << dl;
        }
        previous = ku;
    }

    Reading noWidth;
    noWidth.pitWidth = 0.005f;
    noWidth.second = 4.0f;
    EXPECT_FLOAT_EQ(noWidth.Read(g_QudmChart52), -999.0f);
    EXPECT_EQ(noWidth.text, "Chart 52 requires you to specify the pit width.");
    EXPECT_EQ(noWidth.second, 4.0f);
}

TEST(QudmChartsTest, HareOrmeAddsTheGrateIncrementToTheJunctionLoss)
{
    struct Case {
        float qgQo, junctionLoss, expected;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 1.2f, 1.2f, "Qg/Qo=0.00, S/Do=2.0"},
        // The middle curve at Qg/Qo 0.3 and Du/Do 0.9: 0.42 (the first pass read the deep curve).
        {0.3f, 1.2f, 1.62f, "Qg/Qo=0.30, S/Do=2.0"},
        // Never below zero; the depth follows the raw loss: (0.5 + 0.5 - 0.4 x 0.625) / 0.5.
        {0.0f, -0.4f, 0.0f, "Qg/Qo=0.00, S/Do=1.5"},
    };
    for (const Case& c : cases) {
        Reading r;
        r.duDo = 0.9f;
        r.qgQo = c.qgQo;
        r.sDo = 3.0f;
        r.h = 0.5f;
        r.outletDiameter = 0.5f;
        r.vo = c.junctionLoss < 0.0f ? VelocityFor(1.25f, 0.5f) : 0.0f;
        r.second = c.junctionLoss;
        EXPECT_FLOAT_EQ(r.Read(g_QudmChart99), c.expected) << c.qgQo << " " << c.junctionLoss;
        EXPECT_FLOAT_EQ(r.second, c.expected);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(QudmChartsTest, PartFullChartAndBaseReadNothing)
{
    for (const CQudmChart* chart : {static_cast<const CQudmChart*>(&g_QudmChart100), FindQudmChart(100)}) {
        Reading r;
        r.text = "kept";
        r.second = 2.5f;
        r.sDo = 3.3f;
        EXPECT_EQ(r.Read(*chart), 0.0f);
        EXPECT_EQ(r.text, "kept");
        EXPECT_EQ(r.second, 2.5f);
        EXPECT_EQ(r.sDo, 3.3f);
    }
}

TEST(QudmChartsTest, UnreadableInputsGiveNoReading)
{
    g_QudmChart32.SetCurveSelector('A');
    for (int number : {32, 33, 35, 48, 52, 99}) {
        Reading r;
        r.outletDiameter = 0.0f;
        r.pitWidth = 1.0f;
        r.vo = 1.0f;
        EXPECT_LE(r.Read(*FindQudmChart(number)), -98.0f) << number;
    }
    g_QudmChart32.SetCurveSelector(0);

    // A ratio that is not a number gives no curve to read; no reading is ever not a number.
    for (int number : {33, 34, 37, 35, 36, 38, 39, 42, 43, 46, 47, 48, 52, 53, 99}) {
        for (int which = 0; which < 3; ++which) {
            Reading r;
            r.pitWidth = 1.0f;
            r.lateralDiameter = 0.8f;
            (which == 0 ? r.qgQo : which == 1 ? r.quQo : r.duDo) = NAN;
            float ku = r.Read(*FindQudmChart(number));
            EXPECT_FALSE(std::isnan(ku)) << number << " " << which;
            bool picksCurveByRatio = (which == 0 && (number == 33 || number == 34 || number == 37)) ||
                                     (which == 1 && (number == 48 || number == 53));
            if (picksCurveByRatio) {
                EXPECT_LE(ku, -98.0f) << number << " " << which;
            }
        }
    }
}

TEST(QudmChartsTest, PipeDirectionsAndDeflections)
{
    struct Case {
        double x1, y1, x2, y2, tolerance, expected;
    };
    const Case cases[] = {
        {0, 10, 0.3, 0, 0.5, 4.712385},          // across less than the tolerance, going down
        {0, 0, 0.3, 10, 0.5, 1.570795},          // going up
        {0, 0, 10, 10, 0.5, 0.7853982},          // atan(1)
        {10, 10, 0, 0, 0.5, 0.7853982 + 3.14159}, // towards smaller x
        {0, 10, 0.3, 0, 0.00001, std::atan(-10 / 0.3)},
        {0, 0, 0, 0, 0.00001, 1.570795},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputePipeDirection(c.x1, c.y1, c.x2, c.y2, c.tolerance), c.expected, 1e-6);

    EXPECT_NEAR(ComputeDeflection(0.3, 0.1), 0.2, 1e-9);
    EXPECT_NEAR(ComputeDeflection(0.0, 3.14159), 3.14159, 1e-9);
    // Either side of straight down: -1.5 and 4.7 point almost the same way.
    EXPECT_NEAR(ComputeDeflection(-1.5, 4.7), 6.28318 - 6.2, 1e-9);
    EXPECT_NEAR(ComputeDeflection(4.0, 0.0), 6.28318 - 4.0, 1e-9);
}

TEST(QudmChartsTest, MillsEquation)
{
    // Outlet of 0.6 m at invert 10.0 pointing along x; the pit's water at 10.3 (below the obvert).
    const double kOutlet = 0.6, kInvert = 10.0, kLevel = 10.3;
    auto pipe = [](double diameter, double invert, double flow, double direction) {
        return MillsInflowPipe{diameter, invert, flow, direction};
    };
    struct Case {
        const char* what;
        double surface;
        std::vector<MillsInflowPipe> pipes;
        double level;
        float expected;
    };
    const std::vector<Case> cases = {
        {"straight pipe of the outlet's size", 0.0, {pipe(0.6, 10.05, 0.2, 0.0)}, kLevel, 0.5f},
        {"equal surface and pipe flow", 0.2, {pipe(0.6, 10.05, 0.2, 0.0)}, kLevel, 2.5f},
        {"no flow", 0.0004, {pipe(0.6, 10.05, 0.0005, 0.0)}, kLevel, 0.5f},
        {"smaller straight pipe", 0.0, {pipe(0.45, 10.1, 0.2, 0.0)}, kLevel, 0.0f},
        {"pipe at 90 degrees", 0.0, {pipe(0.6, 10.05, 0.2, 1.570795)}, kLevel, 2.5f},
        {"pipe entering high", 0.0, {pipe(0.6, 10.2, 0.2, 0.0)}, kLevel, 2.5f},
        // Surcharged pit (water above the obvert 10.6) and a pipe whose centre is above the water.
        {"pipe falling into a surcharged pit", 0.0, {pipe(0.6, 10.6, 0.2, 0.0)}, 10.8, 4.5f},
        // One third deflected: 2/3 + 0.5 = 1.1667, one decimal.
        {"one third deflected", 0.0, {pipe(0.6, 10.05, 0.2, 0.0), pipe(0.6, 10.05, 0.1, 1.2)}, kLevel, 1.2f},
        // Opposed pipes (180 degrees apart): 2 x 0.5 + 0.5 + 1.
        {"opposed pipes", 0.0, {pipe(0.6, 10.05, 0.1, 0.0), pipe(0.6, 10.05, 0.1, 3.14159)}, kLevel, 2.5f},
        // Two pipes on either side of straight down are nearly parallel, not opposed.
        {"either side of down", 0.0, {pipe(0.6, 10.05, 0.1, -1.5), pipe(0.6, 10.05, 0.1, 4.7)}, kLevel, 2.5f},
        // Opposed pipes falling into a surcharged pit, all surface flow: 0.5 + 4 + 1 = 5.5, the most.
        {"the largest", 0.3, {pipe(0.6, 10.6, 0.1, 0.0), pipe(0.6, 10.6, 0.1, 3.14159)}, 10.8, 5.5f},
        // Small pipes entering high but below the water count as deflected: 2 x 0.4 + 0.5 + 4 x 0.6
        // - 0.5 + 1.
        {"high small pipes", 0.3, {pipe(0.3, 10.6, 0.1, 0.0), pipe(0.3, 10.6, 0.1, 3.14159)}, 10.8, 4.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ComputeKuMills(c.surface, kOutlet, kInvert, 0.0, c.level, c.pipes), c.expected) << c.what;
}

TEST(QudmChartsTest, PartFullEstimate)
{
    const double tenDegrees = 10.0 * 3.14159 / 180.0;
    struct Case {
        const char* what;
        std::vector<PartFullInflow> inflows;
        float expected;
    };
    const std::vector<Case> cases = {
        {"no incoming link", {}, 2.0f},
        {"no incoming pipe", {{false, 1, 0.0}}, 2.0f},
        {"one straight pipe", {{true, 1, 0.0}}, 0.5f},
        {"one pipe at 10 degrees", {{true, 1, tenDegrees}}, 0.75f},
        {"one pipe at 4 degrees", {{true, 1, 0.4 * tenDegrees}}, 0.5f},
        {"one pipe at 50 degrees", {{true, 1, 5.0 * tenDegrees}}, 1.0f},
        {"two pipes", {{true, 1, 0.0}, {true, 1, 0.0}}, 1.0f},
        {"twin barrels", {{true, 2, 0.0}}, 1.0f},
        {"a channel and a pipe", {{false, 1, 1.0}, {true, 1, 0.0}}, 0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(EstimatePartFullLossCoefficient(c.inflows), c.expected) << c.what;
}

} // namespace
