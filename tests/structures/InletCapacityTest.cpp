#include "structures/InletCapacity.h"

#include "app/EntryChecks.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

// The street of a newly opened dialog on a grade of 1 %.
StreetInletData Street(int inletType)
{
    StreetInletData data;
    data.inletType = inletType;
    data.grade = 1.0;
    return data;
}

// Captured flow text by approach flow text.
std::map<std::string, std::string> ByApproach(const std::vector<InletTableRow>& rows)
{
    std::map<std::string, std::string> out;
    for (const InletTableRow& row : rows) out[row.x] = row.y;
    return out;
}

TEST(InletCapacityTest, ApproachFlowsOfStreetAndSwaleTables)
{
    const std::vector<double> street = GenerateApproachFlows(false);
    ASSERT_EQ(street.size(), 38u);
    const std::vector<double> swale = GenerateApproachFlows(true);
    ASSERT_EQ(swale.size(), 48u);
    const double expected[] = {0,    0.005, 0.01, 0.015, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1,
                               0.125, 0.15, 0.175, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9,
                               1.0,  1.1,  1.2,  1.3,  1.4,  1.5,  1.6,  1.7,  1.8,  1.9,  2.0};
    for (std::size_t i = 0; i < 38; ++i) {
        EXPECT_NEAR(street[i], expected[i], 1e-9) << i;
        EXPECT_NEAR(swale[i], expected[i], 1e-9) << i;
    }
    for (std::size_t i = 38; i < 48; ++i) EXPECT_NEAR(swale[i], 2.0 + 0.2 * static_cast<double>(i - 37), 1e-9) << i;
    // The texts of the table read as the rounded flows.
    const auto rows = GenerateStreetInletTable(Street(kGrateInStreet));
    EXPECT_EQ(rows[18].x, "0.3");
    EXPECT_EQ(rows[27].x, "1");
    EXPECT_EQ(rows[37].x, "2");
}

TEST(InletCapacityTest, StreetInletTablesAtThreeApproachFlows)
{
    struct Case {
        const char* what;
        int type;
        double kerb, grateLength, grateWidth;
        const char *at01, *at05, *at2;
    };
    const Case cases[] = {
        {"grate", kGrateInStreet, 2.4, 0.6, 0.45, "0.048", "0.136", "0.226"}, // the kerb length is ignored
        {"kerb", kKerbInStreet, 2.4, 0.6, 0.45, "0.048", "0.124", "0.274"},   // the grate is ignored
        {"kerb and grate", kKerbAndGrateInStreet, 2.4, 0.6, 0.45, "0.072", "0.215", "0.428"},
    };
    for (const Case& c : cases) {
        StreetInletData data = Street(c.type);
        data.kerbLength = c.kerb;
        data.grateLength = c.grateLength;
        data.grateWidth = c.grateWidth;
        const auto rows = GenerateStreetInletTable(data);
        ASSERT_EQ(rows.size(), 38u) << c.what;
        EXPECT_EQ(rows[0].x, "0");
        EXPECT_EQ(rows[0].y, "0.000");
        auto table = ByApproach(rows);
        EXPECT_EQ(table["0.1"], c.at01) << c.what;
        EXPECT_EQ(table["0.5"], c.at05) << c.what;
        EXPECT_EQ(table["2"], c.at2) << c.what;
        std::vector<float> x, y;
        InletTablePoints(rows, x, y);
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_LE(y[i], x[i] + 1e-6f) << c.what << " row " << i;
            if (i > 0) {
                EXPECT_GE(y[i], y[i - 1]) << c.what << " row " << i;
            }
        }
    }
}

TEST(InletCapacityTest, KerbInletOnlyTheOpeningUpstreamOfTheGrateIntercepts)
{
    StreetInletData data = Street(kKerbAndGrateInStreet);
    data.kerbLength = 0.6;
    data.grateLength = 0.6;
    data.grateWidth = 0.45;
    const StreetGutter gutter(data);
    EXPECT_EQ(gutter.KerbInterception(0.5), 0.0);
    // So the combined inlet with the kerb as long as the grate is the grate alone.
    StreetInletData grate = data;
    grate.inletType = kGrateInStreet;
    EXPECT_EQ(GenerateStreetInletTable(data)[22].y, GenerateStreetInletTable(grate)[22].y);
    // A kerb in a street has no grate even when grate dimensions were typed.
    StreetInletData kerb = data;
    kerb.inletType = kKerbInStreet;
    kerb.kerbLength = 2.4;
    StreetInletData kerbNoGrate = kerb;
    kerbNoGrate.grateLength = 0.0;
    kerbNoGrate.grateWidth = 0.0;
    const StreetGutter bare(kerbNoGrate);
    EXPECT_EQ(bare.GrateInterception(0.3), 0.0);
    EXPECT_EQ(GenerateStreetInletTable(kerb)[30].y, GenerateStreetInletTable(kerbNoGrate)[30].y);
}

// Hand calculation of the gutter flow: road crossfall 3 %, gutter 0.45 m at 5 % with a vertical face,
// half road 4 m, grade 1 %, AF 0.8.
TEST(InletCapacityTest, GutterFlowAndDepthByHand)
{
    const StreetGutter gutter(Street(kGrateInStreet));
    const double a = 0.45 * 0.05;           // 0.0225 m below the road line at the kerb
    const double s = a / 0.45;              // the face is vertical: 5 %
    const double k = 0.375 * 0.8 * 0.1;     // sqrt(0.01) = 0.1
    // Water within the gutter: a triangle of crossfall s only.
    // (The face at 90 degrees is converted with 0.0174533 per degree: its tangent is huge, not infinite.)
    const double within = k * std::pow(0.02, 8.0 / 3.0) / (0.012 * s);
    EXPECT_NEAR(gutter.FlowAtDepth(0.02), within, within * 1e-6);
    // Water 0.05 m deep at the kerb spreads over the road too.
    const double p = 0.05 - a;
    const double expected = k * (std::pow(p, 8.0 / 3.0) / (0.014 * 0.03) +
                                 (std::pow(0.05, 8.0 / 3.0) - std::pow(p, 8.0 / 3.0)) / (0.012 * s));
    EXPECT_NEAR(gutter.FlowAtDepth(0.05), expected, expected * 1e-6);
    // The depth iteration inverts the flow relation.
    for (double q : {0.001, 0.05, 0.5, 2.0}) {
        const double y = gutter.DepthForFlow(q, 1e-6);
        EXPECT_NEAR(gutter.FlowAtDepth(y), q, 1e-6) << q;
    }
}

// Hand calculation of the kerb opening's interception on the same street: 2.4 m of kerb, 0.1 m3/s.
TEST(InletCapacityTest, KerbInterceptionByHand)
{
    StreetInletData data = Street(kKerbInStreet);
    data.kerbLength = 2.4;
    const StreetGutter gutter(data);
    const double q = 0.1;
    const double a = 0.0225, v = 0.45, s = 0.05, sr = 0.03, si = 0.05;
    auto flow = [&](double y) {
        const double p = std::max(0.0, y - a);
        return 0.03 * (std::pow(p, 8.0 / 3.0) / (0.014 * sr) + (std::pow(y, 8.0 / 3.0) - std::pow(p, 8.0 / 3.0)) / (0.012 * s));
    };
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 60; ++i) ((flow((lo + hi) / 2) < q) ? lo : hi) = (lo + hi) / 2;
    const double y = lo;
    ASSERT_GT(y / s, 0.45); // the water spreads onto the road
    const double spread = (y - a) / sr + v;
    const double r = s / sr;
    const double e0 = 1.0 / (1.0 + r / (std::pow(1.0 + r / (spread / v - 1.0), 2.67) - 1.0));
    const double se = sr + (si - sr) * e0;
    const double lengthForAll = 0.817 * std::pow(q, 0.42) * std::pow(0.01, 0.3) * std::pow(1.0 / (0.012 * se), 0.6);
    ASSERT_GT(lengthForAll, 2.4); // a partial interception
    const double expected = (1.0 - std::pow(1.0 - 2.4 / lengthForAll, 1.8)) * q;
    EXPECT_NEAR(gutter.KerbInterception(q), expected, 1e-5);
    EXPECT_EQ(gutter.KerbInterception(0.0001), 0.0); // at or below 0.0001 m3/s nothing is computed
}

TEST(InletCapacityTest, GrateInSwale)
{
    SwaleInletData data;
    data.grateLength = 0.9;
    data.grateWidth = 0.6;
    data.bedWidth = 1.0;
    data.channelDepth = 0.5;
    data.sideSlope = 4.0;
    data.manningN = 0.03;
    data.grade = 1.0;
    data.baseSlope = 2.0;
    const auto rows = GenerateSwaleInletTable(data);
    ASSERT_EQ(rows.size(), 48u);
    auto table = ByApproach(rows);
    EXPECT_EQ(table["0"], "0.000");
    EXPECT_EQ(table["0.1"], "0.059");
    EXPECT_EQ(table["0.5"], "0.206");
    EXPECT_EQ(table["2"], "0.555");
    EXPECT_EQ(table["4"], "0.891");
    EXPECT_EQ(rows.back().x, "4");
}

// The transverse slope of the side flow: the base's inward slope when the bed is wider than the
// grate (never flatter than 1 %), the side slope when the grate fills the bed.
TEST(InletCapacityTest, SwaleTransverseSlope)
{
    SwaleInletData data;
    data.grateLength = 0.9;
    data.grateWidth = 0.6;
    data.bedWidth = 1.0;
    data.channelDepth = 0.5;
    data.sideSlope = 4.0;
    data.manningN = 0.03;
    data.grade = 1.0;
    // ib 0.5 % and ib 1 % both give J = 100.
    data.baseSlope = 0.5;
    const double flat = SwaleCapturedFlow(data, 0.5);
    data.baseSlope = 1.0;
    EXPECT_EQ(SwaleCapturedFlow(data, 0.5), flat);
    // A grate as wide as the bed: J = z, whatever ib says.
    SwaleInletData full = data;
    full.bedWidth = 0.6;
    full.baseSlope = 50.0;
    const double atZ = SwaleCapturedFlow(full, 0.5);
    full.baseSlope = 0.0;
    EXPECT_EQ(SwaleCapturedFlow(full, 0.5), atZ);
    // By hand for that grate: depth from Manning, then the two efficiencies.
    const double q = 0.5;
    auto flow = [&](double y) {
        const double area = 0.6 * y + 4.0 * y * y;
        const double perimeter = 2.0 * y * std::sqrt(17.0) + 0.6;
        return area * std::pow(area / perimeter, 0.66666667) * 0.1 / 0.03;
    };
    double lo = 0.0, hi = 0.5;
    for (int i = 0; i < 60; ++i) ((flow((lo + hi) / 2) < q) ? lo : hi) = (lo + hi) / 2;
    const double y = lo;
    const double v = q / (0.6 * y + 4.0 * y * y);
    const double e = 0.6 / (4.0 * y + 0.6);
    const double v0 = 1.9953 * std::pow(0.9, 0.8696);
    const double rf = 1.0 - 0.295 * std::max(0.0, v - v0);
    const double rs = 1.0 / (1.0 + 0.0828 * std::pow(v, 1.8) * 4.0 / std::pow(0.9, 2.3));
    EXPECT_NEAR(atZ, (rs * (1.0 - e) + rf * e) * q, 2e-4);
}

TEST(InletCapacityTest, SplashOverVelocities)
{
    const double expected[kGrateTypeCount] = {1.9953, 2.0204, 1.9845, 2.087, 2.4379, 2.5261, 3.1844};
    for (int type = 0; type < kGrateTypeCount; ++type) {
        EXPECT_NEAR(GrateSplashOverVelocity(type, 1.0), expected[type], 1e-12) << kGrateTypeNames[type];
    }
    EXPECT_NEAR(GrateSplashOverVelocity(kGrateP50, 0.9), 3.1844 * std::pow(0.9, 0.4997), 1e-12);
}

TEST(InletCapacityTest, SagTableOfPerimeterAndArea)
{
    const SagTable table = GenerateSagInletTable(2.4, 0.3, 0.5);
    ASSERT_TRUE(table.sensible);
    ASSERT_EQ(table.rows.size(), 52u);
    EXPECT_EQ(table.rows[0].x, "0");
    EXPECT_EQ(table.rows[0].y, "0");
    EXPECT_EQ(table.rows[51].x, "0.510");
    auto rows = ByApproach(table.rows);
    EXPECT_EQ(rows["0.100"], "0.126"); // weir
    EXPECT_EQ(rows["0.300"], "0.484"); // transition
    EXPECT_EQ(rows["0.500"], "0.629"); // orifice
    // Weir and orifice by hand.
    EXPECT_NEAR(SagInletCapacity(2.4, 0.3, 0.1), 1.66 * 2.4 * std::pow(0.1, 1.5), 1e-12);
    EXPECT_NEAR(SagInletCapacity(2.4, 0.3, 0.5), 0.67 * 0.3 * std::sqrt(19.6 * 0.5), 1e-12);
    std::vector<float> x, y;
    InletTablePoints(table.rows, x, y);
    for (std::size_t i = 1; i < y.size(); ++i) EXPECT_GE(y[i], y[i - 1]) << i;
}

TEST(InletCapacityTest, SagTableRowCounts)
{
    struct Case {
        double maxDepth;
        std::size_t rows;
        const char* last;
    };
    for (const Case& c : {Case{0.5, 52, "0.510"}, Case{1.0, 99, "1.010"}, Case{0.96, 98, "0.970"},
                          Case{0.0, 2, "0.010"}}) {
        const SagTable table = GenerateSagInletTable(2.4, 0.3, c.maxDepth);
        EXPECT_EQ(table.rows.size(), c.rows) << c.maxDepth;
        EXPECT_EQ(table.rows.back().x, c.last) << c.maxDepth;
    }
    // With H = 1 the step is H / 97: the last depth is 98 / 97 m.
    EXPECT_NEAR(TextToDouble(GenerateSagInletTable(2.4, 0.3, 1.0).rows.back().x), 98.0 / 97.0, 0.0005);
}

// For positive perimeters and areas the capacities only rise; the wizard reads its texts without range
// checks, and a negative area gives falling capacities.
TEST(InletCapacityTest, SagTableThatFallsKeepsOnlyItsFirstRow)
{
    for (double perimeter : {0.3, 2.4, 20.0}) {
        for (double area : {0.0, 0.01, 0.3, 5.0}) {
            EXPECT_TRUE(GenerateSagInletTable(perimeter, area, 2.0).sensible) << perimeter << " " << area;
        }
    }
    const SagTable table = GenerateSagInletTable(2.4, -0.3, 0.5);
    EXPECT_FALSE(table.sensible);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].y, "0");
    EXPECT_STREQ(kSagTableNotSensibleMessage,
                 "Sorry.  The wizard cannot calculate sensible values for this Perimeter and Area.");
}

TEST(InletCapacityTest, SagPitParameters)
{
    const float vcap2 = ComputeSagPitVcap2(2.0f, 2.0f, 3.0f, 2.0f);
    EXPECT_NEAR(vcap2, 1.66 * 2.0 / std::sqrt(555.5556), 1e-5);
    EXPECT_EQ(Format("%.3f", static_cast<double>(vcap2)), "0.141");
    EXPECT_EQ(ComputeSagPitVcap2(0.0f, 2.0f, 3.0f, 2.0f), 0.0f);
    EXPECT_EQ(ComputeSagPitVcap2(2.0f, 0.0f, 3.0f, 2.0f), 0.0f);
}

TEST(InletCapacityTest, StreetRangeChecksInTheDialogsOrder)
{
    StreetInletData good = Street(kKerbAndGrateInStreet);
    good.kerbLength = 2.4;
    good.grateLength = 0.6;
    good.grateWidth = 0.45;
    EXPECT_FALSE(FindStreetRangeFailure(good).has_value());

    struct Case {
        const char* what;
        void (*change)(StreetInletData&);
        const char *label, *minText, *maxText;
    };
    const Case cases[] = {
        {"grade 50 %", [](StreetInletData& d) { d.grade = 50.0; }, "Longitudinal Grade (%)", "0.1", "45"},
        {"grade 40 %", [](StreetInletData& d) { d.grade = 40.0; }, "Longitudinal Grade (%)", "0.1", "30"},
        {"flat gutter", [](StreetInletData& d) { d.gutterCrossfall = 0.0; }, "Gutter Crossfall (%)", "0.1", "99"},
        {"flat inlet", [](StreetInletData& d) { d.inletGutterCrossfall = 0.0; }, "Inlet Gutter Crossfall (%)", "0.1", "99"},
        {"deep gutter", [](StreetInletData& d) { d.gutterDepth = 1.5; }, "Gutter Depth (m)", ".1", "1"},
        {"face", [](StreetInletData& d) { d.gutterFaceSlope = 10.0; }, "Gutter Face Slope (degrees)", "20", "90"},
        {"gutter n before road n", [](StreetInletData& d) { d.gutterN = d.roadN = 0.05; }, "Manning's n of Gutter", ".012", ".03"},
        {"road n", [](StreetInletData& d) { d.roadN = 0.011; }, "Manning's n of Road", ".012", ".03"},
        {"gutter width", [](StreetInletData& d) { d.gutterWidth = 3.0; }, "Gutter Width (m)", ".1", "2"},
        {"half road", [](StreetInletData& d) { d.halfRoadWidth = 25.0; }, "Half Road Width (including gutter) (m)", "1", "20"},
        {"crossfall", [](StreetInletData& d) { d.roadCrossfall = 0.0; }, "Road Crossfall (%)", "0.1", "20"},
        {"factor", [](StreetInletData& d) { d.adjustmentFactor = 1.2; }, "Adjustment Factor", ".5", "1"},
        {"grate length", [](StreetInletData& d) { d.grateLength = 0.0; }, "Length of Grate (m)", ".1", "20"},
        {"grate width", [](StreetInletData& d) { d.grateWidth = 6.0; }, "Width of Depressed Gutter or Grate (m)", ".1", "5"},
        {"kerb", [](StreetInletData& d) { d.kerbLength = 0.0; }, "Kerb Inlet Length (m)", "0.1", "20"},
    };
    for (const Case& c : cases) {
        StreetInletData data = good;
        c.change(data);
        const auto failure = FindStreetRangeFailure(data);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->label, c.label) << c.what;
        EXPECT_EQ(failure->minText, c.minText) << c.what;
        EXPECT_EQ(failure->maxText, c.maxText) << c.what;
    }
    // The inlet type decides which dimensions are checked.
    StreetInletData grate = good;
    grate.inletType = kGrateInStreet;
    grate.kerbLength = 0.0;
    EXPECT_FALSE(FindStreetRangeFailure(grate).has_value());
    StreetInletData kerb = good;
    kerb.inletType = kKerbInStreet;
    kerb.grateLength = kerb.grateWidth = 0.0;
    EXPECT_FALSE(FindStreetRangeFailure(kerb).has_value());
}

TEST(InletCapacityTest, SwaleRangeChecks)
{
    SwaleInletData data;
    data.grateLength = 0.9;
    data.grateWidth = 0.6;
    data.bedWidth = 1.0;
    data.channelDepth = 0.5;
    data.sideSlope = 4.0;
    data.manningN = 0.03;
    data.grade = 1.0;
    EXPECT_FALSE(FindSwaleRangeFailure(data).has_value());
    EXPECT_FALSE(FindSwaleGrateWidthError(data));
    SwaleInletData rough = data;
    rough.manningN = 0.2;
    rough.grateWidth = 40.0;
    EXPECT_EQ(FindSwaleRangeFailure(rough)->label, "Manning's n of Channel");
    SwaleInletData wide = data;
    wide.grateWidth = 1.2;
    EXPECT_FALSE(FindSwaleRangeFailure(wide).has_value());
    EXPECT_TRUE(FindSwaleGrateWidthError(wide));
    EXPECT_STREQ(kSwaleGrateWidthMessage, "ERROR:  Width of Grate cannot be greater than Channel Bed Width");
}

} // namespace
