// The pit element: construction and defaults, its record at each format of the project file,
// refused damaged records, copies and working copies, validation, imported rows, the container's
// refresh and the element factory.

#include "PitFixture.h"

#include "../model/RecordBytes.h"

#include "exchange/gis/ImportRow.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes depend on the globals that choose the layout, such as g_PitDataFormat and
// g_ResultsAvailable, so a test sets those before it calls this.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// Reads a pit record as if the file had the given version. The version is a global that the
// serialising code consults, so it is set before Serialize and stays set after the return. If
// remaining is passed, it receives the number of bytes left unread; zero means that the reader
// took exactly what the record holds. The Temporary constructor keeps the read from advancing the
// pit name counter.
std::unique_ptr<CPit> Read(const std::string& version, const Bytes& bytes, std::size_t* remaining = nullptr)
{
    g_FileVersion = version;
    CArchive ar(bytes, "pits.pvx");
    auto pit = std::make_unique<CPit>(CPit::Temporary{});
    pit->Serialize(ar);
    if (remaining) *remaining = ar.GetRemaining();
    return pit;
}

// A node's own inflow hydrograph named "xyz" of 30 minutes in 5-minute steps, as a file of that
// version holds it.
RecordBytes HydrographRecord(double v)
{
    RecordBytes bytes;
    if (v >= 2017.01) bytes.Float(0.0f);
    if (v >= 1.15) bytes.Float(-99.0f);
    bytes.Float(30.0f).Float(5.0f).Text("xyz").Text("");
    if (v > 2004.25) bytes.Text("");
    // 30 minutes in steps of 5 give 30 / 5 + 1 = 7 ordinates, so the count 7 must agree with the
    // seven floats after it. The single non-zero value is the third, which the version test looks
    // up as m_Pattern[2].
    bytes.Int(7).Float(0).Float(0).Float(1.5f).Float(0).Float(0).Float(0).Float(0);
    if (v > 2001.06) bytes.Int(-1).Float(-1.0f);
    if (v > 2004.02) {
        bytes.Float(-1.0f).Float(-1.0f).Int(1);
        for (int i = 0; i < 10; ++i) bytes.Text("");
    }
    if (v > 2008.06) bytes.Text("").Text("");
    if (v > 2016.04) bytes.Text("").Text("").Int(30);
    if (v > 2016.05) bytes.Int(0);
    if (v > 2016.11) bytes.Int(0);
    return bytes;
}

// The element and node parts of a pit named "P1" without results, as a file of that version holds
// them.
RecordBytes NodePart(double v)
{
    RecordBytes bytes;
    if (v > 2001.132) bytes.Int(31);
    bytes.Text("P1").Int(kKindPit).Text("").Int(1).Int(4).Int(4);
    // Coordinates are whole numbers before 2001.11 and doubles from then on. The two forms differ
    // in size, so taking the wrong branch would shift every later field.
    if (v < 2001.11)
        bytes.Int(10).Int(20);
    else
        bytes.Double(10).Double(20);
    bytes.Int(0).Int(1).Int(0);
    if (v > 1.12) bytes.Int(0);
    if (v > 1.16) bytes.Int(0).Int(2);
    if (v > 2016.04) bytes.Text("").Text("");
    if (v > 2016.09) bytes.Int(0);
    bytes.Text("P1").Int(0).Int(0);
    if (v > 1.08) bytes.Int(0);
    if (v > 2017.02) bytes.Int(0);
    if (v > 1.21) bytes.Text("20.5");
    // The base flow of 0.02 and the inflow hydrograph belong to the node part after 1.24. PitPart
    // writes them for versions below 1.25, so the two conditions must stay complementary: a record
    // holds them once, in one part or the other.
    if (v > 1.24) bytes.Float(0.02f).Append(HydrographRecord(v).Get());
    if (v > 2000.12) bytes.Int(-1);
    if (v > 2003.21) bytes.Int(0);
    return bytes;
}

// What the pit's own part of a file of each version holds, and what reading it gives. The pit is a
// sag pit (kind 1) or an on-grade pit (kind 2) with coefficients 0, 0, 0, 3.5, blocking 0.25, base
// flow on, Ku 1.2, family 3 size 2, existing, full depth 0.25, nominal loss 40 with method 2, factor
// "1.5", a pond table (20.5, 10) (21.0, 30), chart "32", alignment 1, width "900", Ku locked, own
// fall "45", safe depths 0.2 and 0.35.
struct VersionCase {
    const char* version;
    int kind;
    // 1.5 where the file has no Ku, which is the value a new pit starts with.
    float ku;
    // The record holds 0 after 2000.14; an older file has no lid field and is expected to read as
    // 1.
    int lid;
    int usesDefault;
    int method;
    float nominal;
    const char* factor;
    // Zero stands for a record without a pond table. The test derives both m_HasPondTable and the
    // expected full volume from it.
    int pondPoints;
    // Also decides the expected alignment and width, since the three fields entered the record
    // together: without a chart they are -1 and an empty text.
    const char* chart;
    int kuLocked;
    const char* ownFall;
    // Files that lack the safe depths read as 0.25 and 0.3, not as the 99999 that a newly
    // constructed pit carries.
    float minorSafe;
    float majorSafe;
};

// Appends the fields in file order, each under the version condition at which it entered or left
// the record. Most conditions are strict, so a file whose version equals the threshold still has
// the older layout; the Ku lock uses >= and is present from 2020.05 itself.
RecordBytes PitPart(const VersionCase& c)
{
    const double v = VersionNumber(c.version);
    RecordBytes bytes;
    bytes.Text("20.5").Int(4).Text("note").Float(0).Float(0).Float(0).Float(3.5f).Float(0.25f).Int(c.kind);
    // Sag pits of these versions carry 36 further integers that on-grade pits lack. The reader has
    // to step over them, or the base flow flag and all that follows would be read from the wrong
    // place.
    if (c.kind == 1 && v < 2000.16)
        for (int i = 0; i < 36; ++i) bytes.Int(77);
    if (v < 1.25) bytes.Int(9).Float(0.02f);
    // Base flow on, user inflow off.
    bytes.Int(1).Int(0);
    if (v < 1.25) bytes.Append(HydrographRecord(v).Get());
    // A field that only the earliest files hold. Version 1.01 is the case that has it, and that
    // case has no Ku.
    if (v < 1.02) bytes.Int(5);
    if (v > 1.02) bytes.Float(1.2f);
    // The old pit type index, the default blocking flag and the lid flag stand in this order, but
    // they came in at three different versions. The cases 99.22, 99.23, 2000.14 and 2000.15
    // separate them.
    if (v > 99.212) bytes.Int(0);
    if (v > 99.22) bytes.Int(1);
    if (v > 2000.14) bytes.Int(0);
    bytes.Int(3).Int(2).Int(1).Float(0.25f);
    if (v > 2001.01) bytes.Float(40.0f).Int(2);
    if (v > 2003.36) bytes.Text("1.5");
    // A block found only in a short span of versions. The test checks no values from it, only that
    // the reader passes it correctly; 2006.05 is the case inside the span.
    if (v > 2006.03 && v < 2006.06) {
        bytes.Int(2).Int(0).Text("a").Text("b").Text("c");
        for (int i = 0; i < 4; ++i) bytes.Float(1.0f);
    }
    // The table is a point count followed by pairs of elevation and area. Full depth 0.25 above
    // the surface at 20.5 is 20.75, halfway to 21.0, where the area is 20. The volume up to there
    // is (10 + 20) / 2 x 0.25 = 3.75, which replaces the stored 3.5 of a sag pit.
    if (v > 2006.12) bytes.Int(2).Float(20.5f).Float(10.0f).Float(21.0f).Float(30.0f);
    if (v > 2008) bytes.Text("32").Int(1).Text("900");
    // Written between the pit width and the own fall, although it entered the format after both
    // the own fall and the safe depths.
    if (v >= 2020.05) bytes.Int(1);
    if (v > 2016.02) bytes.Int(1).Text("45");
    if (v > 2017.08) bytes.Float(0.2f);
    // The major safe depth came in later than the minor one, so 2017.09 reads 0.2 from the file
    // but still gets 0.3 for this one.
    if (v > 2017.12) bytes.Float(0.4f);
    return bytes;
}

class PitRecordVersions : public PitFixture, public ::testing::WithParamInterface<VersionCase> {};

// Builds a record by the version's rules, reads it back and checks two things: that no byte is
// left over, and that fields the version lacks take their fallback values. A field read under the
// wrong condition shows up as leftover bytes, a read error or wrong values further on.
TEST_P(PitRecordVersions, ReadsOnlyTheFieldsOfItsVersion)
{
    const VersionCase& c = GetParam();
    // With a project minimum in place, the empty own fall text expected from older files also
    // shows that reading does not fill it in from that minimum.
    g_MinFallAcrossPits = 30.0f;
    RecordBytes bytes = NodePart(VersionNumber(c.version));
    bytes.Append(PitPart(c).Get());
    // Starts at a value other than zero, so that the zero expected below can only come from Read.
    std::size_t remaining = 99;
    auto pit = Read(c.version, bytes.Get(), &remaining);
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(pit->m_Kind, kKindPit);
    EXPECT_EQ(pit->m_Name, "P1");
    EXPECT_EQ(pit->m_SurfaceLevelText, "20.5");
    // The record holds the surface level as text only; the number is derived while reading.
    EXPECT_EQ(pit->m_SurfaceLevel, 20.5f);
    EXPECT_EQ(pit->m_ImportedWithFamilies, 4);
    EXPECT_EQ(pit->m_Comments, "note");
    EXPECT_EQ(pit->m_PitKind, c.kind);
    EXPECT_EQ(pit->m_BlockingFactor, 0.25f);
    EXPECT_EQ(pit->m_BaseFlowOn, 1);
    // The same result is expected wherever the record keeps the base flow, in the pit part of old
    // files or in the node part of later ones.
    EXPECT_EQ(pit->m_BaseFlow, 0.02f);
    EXPECT_EQ(pit->m_InflowHydrograph.m_Pattern[2], 1.5f);
    EXPECT_EQ(pit->m_Ku, c.ku);
    EXPECT_EQ(pit->BoltDownLid(), c.lid);
    EXPECT_EQ(pit->m_UsesDefaultBlocking, c.usesDefault);
    EXPECT_EQ(pit->m_FamilyIndex, 3);
    EXPECT_EQ(pit->m_SizeIndex, 2);
    EXPECT_EQ(pit->m_PitIs, CPit::kPitExisting);
    EXPECT_EQ(pit->m_FullDepth, 0.25f);
    EXPECT_EQ(pit->m_PartFullMethod, c.method);
    EXPECT_EQ(pit->m_NominalLoss, c.nominal);
    EXPECT_EQ(pit->m_FactorText, c.factor);
    EXPECT_EQ(pit->m_HasPondTable, c.pondPoints > 0 ? 1 : 0);
    EXPECT_EQ(static_cast<int>(pit->m_PondElevations.size()), c.pondPoints);
    // A sag pit with a pond table takes its full volume from the table: (10 + 20) / 2 x 0.25.
    EXPECT_FLOAT_EQ(pit->FullPondVolume(), c.kind == 1 && c.pondPoints ? 3.75f : 3.5f);
    EXPECT_EQ(pit->m_ChartText, c.chart);
    EXPECT_EQ(pit->m_InflowAlignment, *c.chart ? 1 : -1);
    EXPECT_EQ(pit->m_PitWidthText, *c.chart ? "900" : "");
    EXPECT_EQ(pit->m_KuLocked, c.kuLocked);
    EXPECT_EQ(pit->m_OwnFallText, c.ownFall);
    EXPECT_EQ(pit->m_OwnFall, *c.ownFall ? 1 : 0);
    EXPECT_FLOAT_EQ(pit->m_MinorSafeDepth, c.minorSafe);
    EXPECT_FLOAT_EQ(pit->m_MajorSafeDepth, c.majorSafe);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, PitRecordVersions,
    ::testing::Values(
        VersionCase{"1.01", 2, 1.5f, 1, 0, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"1.24", 1, 1.2f, 1, 0, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"99.212", 2, 1.2f, 1, 0, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"99.22", 2, 1.2f, 1, 0, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"99.23", 2, 1.2f, 1, 1, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2000.14", 1, 1.2f, 1, 1, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2000.15", 1, 1.2f, 0, 1, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2001.01", 2, 1.2f, 0, 1, 0, 35.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2001.02", 2, 1.2f, 0, 1, 2, 40.0f, "1", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2003.37", 2, 1.2f, 0, 1, 2, 40.0f, "1.5", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2006.05", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2006.12", 2, 1.2f, 0, 1, 2, 40.0f, "1.5", 0, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2006.13", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "", 0, "", 0.25f, 0.3f},
        VersionCase{"2008.01", 2, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "", 0.25f, 0.3f},
        VersionCase{"2016.03", 2, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "45", 0.25f, 0.3f},
        VersionCase{"2017.05", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "45", 0.25f, 0.3f},
        VersionCase{"2017.09", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "45", 0.2f, 0.3f},
        VersionCase{"2017.13", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "45", 0.2f, 0.4f},
        VersionCase{"2020.04", 2, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 0, "45", 0.2f, 0.4f},
        VersionCase{"2020.05", 1, 1.2f, 0, 1, 2, 40.0f, "1.5", 2, "32", 1, "45", 0.2f, 0.4f}));

// A pit with every field set, in the current format.
void FillPit(CPit& pit, int kind)
{
    pit.SetName("Pit9");
    // Sets the text but not m_SurfaceLevel, which a read derives from it. A test that needs the
    // number without reading a record has to set it itself.
    pit.m_SurfaceLevelText = "15.25";
    pit.m_Comments = "kerb inlet";
    pit.m_PitKind = kind;
    pit.m_Coefficients[0] = 0.1f;
    pit.m_Coefficients[1] = 0.2f;
    pit.m_Coefficients[2] = 0.3f;
    // The fourth coefficient is the full pond volume of a sag pit. When the record has a pond
    // table, reading replaces this value with the volume from the table.
    pit.m_Coefficients[3] = 2.5f;
    pit.m_BlockingFactor = 0.5f;
    pit.m_BaseFlowOn = 1;
    pit.m_UserInflowOn = 1;
    pit.m_Ku = 2.25f;
    pit.m_UsesDefaultBlocking = 0;
    // BoltDownLid returns a reference, so the flag is set through the call.
    pit.BoltDownLid() = 1;
    pit.m_FamilyIndex = 1;
    pit.m_SizeIndex = 4;
    pit.m_PitIs = CPit::kPitExisting;
    // With the surface at 15.25 this puts the full pond level at 15.5, the level up to which the
    // pond tables in these tests are integrated.
    pit.m_FullDepth = 0.25f;
    pit.m_NominalLoss = 55.0f;
    pit.m_PartFullMethod = CPit::kQudmMethod;
    pit.m_FactorText = "1.25";
    pit.m_ChartText = "33 (0.5, 1.2)";
    pit.m_InflowAlignment = 0;
    pit.m_PitWidthText = "1200";
    pit.m_KuLocked = 1;
    pit.m_OwnFall = 1;
    pit.m_OwnFallText = "60";
    pit.m_MinorSafeDepth = 0.15f;
    pit.m_MajorSafeDepth = 0.3f;
}

// The pit part of the current format for FillPit without results or pond table.
RecordBytes CurrentPitPart(int kind)
{
    RecordBytes bytes;
    // The 1 is m_ImportedWithFamilies, which FillPit leaves at its default.
    bytes.Text("15.25").Int(1).Text("kerb inlet").Float(0.1f).Float(0.2f).Float(0.3f).Float(2.5f);
    // After the Ku of 2.25 come the old pit type index, the default blocking flag and the lid
    // flag. FillPit sets the last two to 0 and 1, so swapping them would be noticed.
    bytes.Float(0.5f).Int(kind).Int(1).Int(1).Float(2.25f).Int(0).Int(0).Int(1);
    bytes.Int(1).Int(4).Int(1).Float(0.25f).Float(55.0f).Int(1).Text("1.25");
    bytes.Int(0);   // no pond table
    bytes.Text("33 (0.5, 1.2)").Int(0).Text("1200").Int(1);
    bytes.Int(1).Text("60").Float(0.15f).Float(0.3f);
    return bytes;
}

// Takes the expected front part from a plain Node holding the same node data instead of spelling
// it out, so the test stays valid if the node record changes. Only the pit part is fixed field by
// field.
TEST_F(PitFixture, RecordIsTheNodeRecordThenThePitPart)
{
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kOnGrade);
    const Bytes written = Write(pit);
    Node node;
    node.CopyNodeData(&pit);
    // Id and kind are set by hand so that the node writes the same values as the pit; a plain node
    // has a kind of its own.
    node.m_Id = pit.m_Id;
    node.m_Kind = kKindPit;
    Bytes expected = Write(node);
    const Bytes pitPart = CurrentPitPart(CPit::kOnGrade).Get();
    expected.insert(expected.end(), pitPart.begin(), pitPart.end());
    EXPECT_EQ(written, expected);
}

struct RoundTripCase {
    const char* what;
    int kind;
    // Goes to g_PitDataFormat: 1 is the current layout with families and sizes, 0 the old one.
    int dataFormat;
    int results;      // 0 none, 1 with a loss model other than the Rational Method, 2 Rational Method
    bool pondTable;
    bool stepSeries;
};

class PitRoundTrips : public PitFixture, public ::testing::WithParamInterface<RoundTripCase> {};

// Writes a pit, reads it back and writes the copy again. Equal bytes show that nothing the record
// holds is lost or altered, and the checks after that cover values a symmetrical error in reading
// and writing could hide. The globals set at the top decide which blocks the record has, so they
// must not change between the three steps.
TEST_P(PitRoundTrips, WriteReadWriteIsByteIdentical)
{
    const RoundTripCase& c = GetParam();
    CLossModel losses("ILCL", 2);
    CLossModel rational("Rational Method", 4);
    g_PitDataFormat = c.dataFormat;
    g_DefaultHydrologicalModel = c.results == 2 ? &rational : &losses;
    g_ResultsAvailable = c.results ? 1 : 0;
    g_RunStormCount = 2;
    // The step counts differ between the storms, so a mix-up of the two would change the length of
    // a series.
    g_StepCounts[0] = 3;
    g_StepCounts[1] = 2;

    CPit pit(CPit::Temporary{});
    FillPit(pit, c.kind);
    pit.m_RunValue = 7.5f;
    pit.m_StormStoredVolume = {1.0f, 2.0f};
    // One entry for each of the two storms plus a last one for the whole run. The record holds
    // only the storm entries, so the last comes back as -9999.
    pit.m_PeakPondingDepth = {0.1f, 0.2f, 0.2f};
    pit.m_PeakStoredVolume = 3.0f;
    if (c.pondTable) {
        // Reading gives a sag pit the volume of its table up to its full depth: (4 + 12) / 2 x 0.25.
        pit.m_Coefficients[3] = 2.0f;
        pit.m_HasPondTable = 1;
        // Full depth is reached at 15.5, so the point at 16.0 adds nothing to the volume; it is
        // there to be kept in the table. The coefficient has to equal the volume of the table
        // beforehand, or the second write would differ from the first.
        pit.m_PondElevations = {15.25f, 15.5f, 16.0f};
        pit.m_PondAreas = {4.0f, 12.0f, 40.0f};
    }
    // The second storm has no series although its step count is 2. It must come back empty and not
    // as two zeros.
    if (c.stepSeries) pit.m_StepSeries = {{0.5f, 0.75f, 1.0f}, {}};

    const Bytes written = Write(pit);
    std::size_t remaining = 99;
    auto read = Read("2020.05", written, &remaining);
    EXPECT_EQ(remaining, 0u) << c.what;
    EXPECT_EQ(Write(*read), written) << c.what;
    EXPECT_EQ(read->m_Ku, 2.25f) << c.what;
    EXPECT_EQ(read->m_MajorSafeDepth, 0.3f) << c.what;
    // The volumes per storm are compared only when the loss model is not the Rational Method; for
    // that model the test relies on the byte comparison alone.
    if (c.results == 1 && c.kind == CPit::kSag) {
        EXPECT_EQ(read->m_StormStoredVolume, pit.m_StormStoredVolume);
    }
    if (c.results) {
        EXPECT_EQ(read->m_PeakPondingDepth, (std::vector<float>{0.1f, 0.2f, -9999.0f})) << c.what;
    }
    if (c.stepSeries && c.results && c.kind == CPit::kSag) {
        ASSERT_EQ(read->m_StepSeries.size(), 2u);
        EXPECT_EQ(read->m_StepSeries[0], (std::vector<float>{0.5f, 0.75f, 1.0f}));
        EXPECT_TRUE(read->m_StepSeries[1].empty());
        EXPECT_EQ(read->m_PeakStoredVolume, 3.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, PitRoundTrips,
    ::testing::Values(RoundTripCase{"on-grade", CPit::kOnGrade, 1, 0, false, false},
                      RoundTripCase{"sag with pond table", CPit::kSag, 1, 0, true, false},
                      RoundTripCase{"old data format", CPit::kSag, 0, 0, false, false},
                      RoundTripCase{"on-grade with results", CPit::kOnGrade, 1, 1, false, false},
                      RoundTripCase{"sag with results", CPit::kSag, 1, 1, false, false},
                      RoundTripCase{"sag with step series", CPit::kSag, 1, 1, true, true},
                      RoundTripCase{"sag, Rational Method results", CPit::kSag, 1, 2, false, true},
                      RoundTripCase{"Illudas with results", CPit::kIlludas, 1, 1, false, false}));

// Fixes the order of the result blocks, which a round trip cannot do, since a writer and a reader
// that agree on a wrong order would still pass. The expected bytes run from the factor text to the
// end of the record and are compared with its tail, so the node part and the early pit fields play
// no role.
TEST_F(PitFixture, ResultBlocksHoldTheirFieldsInOrder)
{
    CLossModel losses("ILCL", 2);
    g_DefaultHydrologicalModel = &losses;
    g_RunStormCount = 2;
    g_StepCounts[0] = 2;
    g_StepCounts[1] = 1;
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kSag);
    pit.m_RunValue = 7.5f;
    pit.m_StormStoredVolume = {1.0f, 2.0f};
    pit.m_PeakPondingDepth = {0.1f, 0.2f, 0.2f};
    pit.m_StepSeries = {{0.5f, 0.75f}, {0.25f}};
    pit.m_PeakStoredVolume = 3.0f;
    g_ResultsAvailable = 1;
    const Bytes with = Write(pit);

    // Items 13 and 14 follow the factor text; item 19 follows the Ku locked flag.
    RecordBytes expected;
    // After the factor come the stored volumes of both storms, the run value 7.5 and then the
    // ponding depths. Only two of the three depths are written; the entry for the whole run is
    // left out.
    expected.Text("1.25").Float(1.0f).Float(2.0f).Float(7.5f).Float(0.1f).Float(0.2f);
    expected.Int(0).Text("33 (0.5, 1.2)").Int(0).Text("1200").Int(1);
    // The flag that series are held, then for each storm a presence flag, a step count and the
    // values: 1, 2, 0.5, 0.75 for the first and 1, 1, 0.25 for the second. The peak stored volume
    // of 3.0 closes the block.
    expected.Int(1).Int(1).Int(2).Float(0.5f).Float(0.75f).Int(1).Int(1).Float(0.25f).Float(3.0f);
    expected.Int(1).Text("60").Float(0.15f).Float(0.3f);
    const Bytes& tail = expected.Get();
    // Stops the test if the record is shorter than the expected tail, because the iterator
    // subtraction below would then point before the beginning of the buffer.
    ASSERT_GE(with.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), with.end() - static_cast<std::ptrdiff_t>(tail.size())));
}

// Reads two hand-made records that differ in their version and in one word. Both must give the
// same pit with no bytes left over.
TEST_F(PitFixture, StepSeriesOfVersion2016_051CarryAnExtraWord)
{
    CLossModel losses("ILCL", 2);
    g_DefaultHydrologicalModel = &losses;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 2;
    for (const char* version : {"2016.051", "2016.052"}) {
        const double v = VersionNumber(version);
        RecordBytes bytes = NodePart(v);
        // The node's results block: the per-storm maxima, peak level and flow, one storm's flag and
        // its two steps of two series.
        bytes.Float(1).Float(0).Float(1).Float(0).Int(1).Float(1).Float(1).Float(1).Float(1);
        bytes.Text("20.5").Int(1).Text("").Float(0).Float(0).Float(0).Float(0).Float(0).Int(1).Int(0).Int(0);
        // Ku, old type index, default blocking, lid, no family and no size as -1, new pit, full
        // depth, nominal loss, method and factor.
        bytes.Float(1.5f).Int(0).Int(1).Int(0).Int(-1).Int(-1).Int(0).Float(0.2f).Float(35).Int(0).Text("1");
        // With one storm this is one stored volume, 2.0, followed by the run value 7.0.
        bytes.Float(2.0f).Float(7.0f);                 // item 13
        bytes.Float(0.15f);                            // item 14
        bytes.Int(0);                                  // item 16
        bytes.Text("").Int(-1).Text("");               // item 17
        bytes.Int(1).Int(1).Int(2);                    // item 19: series held, storm 0 present, 2 steps
        // The extra word stands between the step count and the values. A reader that missed it
        // would take it for the first step value and shift the rest by one.
        if (std::string(version) == "2016.051") bytes.Int(12345);
        // Two step values, as the count says, then the peak stored volume.
        bytes.Float(0.5f).Float(0.75f).Float(3.0f);
        bytes.Int(0).Text("");                         // item 20; no safe depths before 2017.08
        std::size_t remaining = 99;
        auto pit = Read(version, bytes.Get(), &remaining);
        EXPECT_EQ(remaining, 0u) << version;
        ASSERT_EQ(pit->m_StepSeries.size(), 1u) << version;
        EXPECT_EQ(pit->m_StepSeries[0], (std::vector<float>{0.5f, 0.75f})) << version;
        EXPECT_EQ(pit->m_PeakStoredVolume, 3.0f) << version;
        EXPECT_EQ(pit->m_StormStoredVolume, std::vector<float>{2.0f}) << version;
        EXPECT_EQ(pit->m_PeakPondingDepth, (std::vector<float>{0.15f, -9999.0f})) << version;
    }
}

// Damages a good record in several ways and expects CArchiveException each time, so that a broken
// file is refused and not read into a half-filled pit.
TEST_F(PitFixture, DamagedCountsAreReadErrors)
{
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kSag);
    const Bytes good = Write(pit);
    // The pond table count sits after the factor text: 4 ints, 2 texts and 4 floats from the end.
    const std::size_t tailSize = RecordBytes()
                                     .Int(0)
                                     .Text("33 (0.5, 1.2)")
                                     .Int(0)
                                     .Text("1200")
                                     .Int(1)
                                     .Int(1)
                                     .Text("60")
                                     .Float(0.15f)
                                     .Float(0.3f)
                                     .Get()
                                     .size();
    const std::size_t countAt = good.size() - tailSize;
    // A negative count, one far beyond what the rest of the record could hold, and the largest
    // 32-bit value, which would overflow if multiplied by the size of a point in 32 bits.
    for (const std::int32_t count : {-1, 1000000, 0x7fffffff}) {
        Bytes damaged = good;
        // Overwrites the four bytes of the count in place, so the record keeps its length and only
        // the count is wrong.
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&count), 4, damaged.begin() + static_cast<std::ptrdiff_t>(countAt));
        g_FileVersion = "2020.05";
        CArchive ar(damaged, "damaged.pvx");
        CPit read(CPit::Temporary{});
        EXPECT_THROW(read.Serialize(ar), CArchiveException) << count;
    }
    // A record cut short is an error too, and a run storm count beyond the largest run.
    {
        // Three bytes less cuts into the last field, the four-byte major safe depth, so everything
        // before it is still whole.
        const Bytes cut(good.begin(), good.end() - 3);
        g_FileVersion = "2020.05";
        CArchive ar(cut, "cut.pvx");
        CPit read(CPit::Temporary{});
        EXPECT_THROW(read.Serialize(ar), CArchiveException);
    }
    {
        CLossModel losses("ILCL", 2);
        g_DefaultHydrologicalModel = &losses;
        g_ResultsAvailable = 1;
        g_RunStormCount = kMaxRunStorms + 1;
        g_FileVersion = "2020.05";
        CArchive ar(good, "storms.pvx");
        CPit read(CPit::Temporary{});
        EXPECT_THROW(read.Serialize(ar), CArchiveException);
        // Put back so that the oversized count does not outlive this block.
        g_RunStormCount = 0;
    }
}

TEST_F(PitFixture, NegativeFullDepthReadsAsZeroAndATinyMajorSafeDepthIsRepaired)
{
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kSag);
    // -0.001 is the full depth a new pit starts with, so a pit saved without a depth comes back
    // with 0.
    pit.m_FullDepth = -0.001f;
    pit.m_MajorSafeDepth = 0.005f;
    auto read = Read("2020.05", Write(pit));
    EXPECT_EQ(read->m_FullDepth, 0.0f);
    EXPECT_FLOAT_EQ(read->m_MajorSafeDepth, 0.05f);
}

// The list has three entries, so the valid indices are 0 to 2. A stored 7 becomes 2, the last
// entry, and a stored 1 stays as it is.
TEST_F(PitFixture, OldPitTypeIndexIsClampedToTheOldList)
{
    for (int i = 0; i < 3; ++i) g_OldPitTypeList.push_back(std::make_unique<CPitSize>());
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kOnGrade);
    pit.m_OldPitTypeIndex = 7;
    EXPECT_EQ(Read("2020.05", Write(pit))->m_OldPitTypeIndex, 2);
    pit.m_OldPitTypeIndex = 1;
    EXPECT_EQ(Read("2020.05", Write(pit))->m_OldPitTypeIndex, 1);
}

// Sends a pit and a plain node through the container, which has to create the right class for each
// stored element. The second write must match the first, which also covers the order of the
// elements.
TEST_F(PitFixture, NetworkSectionRoundTripWithAPit)
{
    shapelist list;
    auto* pit = new CPit(CPit::Temporary{});
    FillPit(*pit, CPit::kSag);
    list.AddShape(pit);
    auto* node = new Node();
    node->SetName("Out");
    list.AddShape(node);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const Bytes written = out.GetBytes();

    shapelist read;
    CArchive in(written, "network.pvx");
    read.Serialize(in);
    EXPECT_EQ(read.m_HasPits, 1);
    const CPit* readPit = nullptr;
    // Walks the linked list and finds the pit by its dynamic type, which fails if the container
    // had created a plain node in its place.
    for (cadshape* e = read.m_Head; e; e = e->m_Next)
        if (auto* p = dynamic_cast<CPit*>(e)) readPit = p;
    ASSERT_NE(readPit, nullptr);
    EXPECT_EQ(readPit->GetName(), "Pit9");
    EXPECT_EQ(readPit->m_PitKind, CPit::kSag);
    EXPECT_EQ(readPit->m_OwnFallText, "60");

    CArchive again(CArchive::store);
    read.Serialize(again);
    EXPECT_EQ(again.GetBytes(), written);
    // The elements were allocated with new, and both lists are emptied explicitly before they go
    // out of scope. readPit must not be used after this.
    read.DeleteAll(nullptr);
    list.DeleteAll(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(PitFixture, ANewPitHasThePitDefaults)
{
    g_MinFallAcrossPits = 30.0f;
    g_PitNameCounter = 4;
    CPit pit;
    // The default constructor advances the counter although it leaves the name empty.
    EXPECT_EQ(g_PitNameCounter, 5);
    EXPECT_EQ(pit.GetName(), "");
    EXPECT_EQ(pit.m_Kind, kKindPit);
    EXPECT_EQ(pit.m_IsNode, 1);
    EXPECT_EQ(pit.m_PitKind, CPit::kOnGrade);
    EXPECT_EQ(pit.m_Ku, 1.5f);
    EXPECT_EQ(pit.m_FamilyIndex, -1);
    EXPECT_EQ(pit.m_SizeIndex, -1);
    // -9999 marks a coefficient that has not been given; validation in the old data format treats
    // it as missing.
    for (float c : pit.m_Coefficients) EXPECT_EQ(c, -9999.0f);
    EXPECT_EQ(pit.m_MinorSafeDepth, 99999.0f);
    EXPECT_EQ(pit.m_MajorSafeDepth, 99999.0f);
    EXPECT_EQ(pit.m_PartFullMethod, CPit::kMultiplyKu);
    EXPECT_EQ(pit.m_FactorText, "1");
    EXPECT_EQ(pit.m_NominalLoss, 35.0f);
    EXPECT_EQ(pit.m_FullDepth, -0.001f);
    EXPECT_EQ(pit.m_UsesDefaultBlocking, 1);
    EXPECT_EQ(pit.m_InflowAlignment, -1);
    EXPECT_EQ(pit.m_ImportedWithFamilies, 1);
    EXPECT_EQ(pit.m_LabelOffsetX, 6);
    EXPECT_EQ(pit.m_LabelOffsetY, 6);
    EXPECT_EQ(pit.m_DataComplete, 0);

    // Incomplete until it has a surface level, a family and a size.
    pit.ValidateData();
    EXPECT_EQ(pit.m_DataComplete, 0);
    pit.m_SurfaceLevelText = "10";
    pit.ValidateData();
    EXPECT_EQ(pit.m_DataComplete, 0);
    pit.m_FamilyIndex = 0;
    pit.ValidateData();
    EXPECT_EQ(pit.m_DataComplete, 0);
    // The family alone is enough to count as inlet data, while the pit stays incomplete until it
    // also has a size. The two flags therefore change at different steps.
    EXPECT_EQ(pit.m_InletDataGiven, 1);
    pit.m_SizeIndex = 0;
    pit.ValidateData();
    EXPECT_EQ(pit.m_DataComplete, 1);

    // A temporary pit leaves the counter alone, so reading files and making scratch pits does not
    // use up names.
    CPit temporary(CPit::Temporary{});
    EXPECT_EQ(g_PitNameCounter, 5);
}

// The counter is advanced first and then used: 7 becomes 8 and the pit is Pit8. Using it before
// advancing would give the number of the previous pit again.
TEST_F(PitFixture, ADrawnPitIsNamedFromTheAdvancedCounter)
{
    g_PitNameCounter = 7;
    CRecordingDC dc;
    CPit drawn(&dc, CPoint(100, 200), CPit::kSag);
    EXPECT_EQ(drawn.GetName(), "Pit8");
    EXPECT_EQ(g_PitNameCounter, 8);
    EXPECT_EQ(drawn.m_PitKind, CPit::kSag);
    EXPECT_EQ(drawn.m_X, 100.0);
    EXPECT_EQ(drawn.m_Y, 200.0);
    // The label is moved left by half the width of five characters plus 12, with integer division.
    // A measured width of 40, for example, gives -(40 / 2) - 12 = -32.
    EXPECT_EQ(drawn.m_LabelOffsetX, -(dc.GetTextExtent("?????").cx / 2) - 12);
    EXPECT_EQ(drawn.m_LabelOffsetY, 6);

    // Without a device context there is nothing to measure the text with, so the label keeps the
    // default offset of 6. The pit is still named and counted.
    CPit imported(nullptr, CPoint(0, 0), CPit::kIlludas);
    EXPECT_EQ(imported.GetName(), "Pit9");
    EXPECT_EQ(imported.m_LabelOffsetX, 6);
}

TEST_F(PitFixture, FactoryMakesPitsOfKind8)
{
    EXPECT_EQ(ClassifyStoredKind(kKindPit), StoredKind::Element);
    auto element = CreateElementOfKind(kKindPit);
    ASSERT_NE(dynamic_cast<CPit*>(element.get()), nullptr);
    EXPECT_EQ(element->m_Kind, kKindPit);

    auto pit = MakePit(CPit::kIlludas);
    EXPECT_TRUE(IsIlludasPit(*pit));
    // The answer follows the current pit kind, not the kind the pit was made with.
    pit->m_PitKind = CPit::kSag;
    EXPECT_FALSE(IsIlludasPit(*pit));
    // The check accepts any node, and one that is not a pit gives false.
    Node node;
    EXPECT_FALSE(IsIlludasPit(node));
}

// ---------------------------------------------------------------------------------------------
// Copies

TEST_F(PitFixture, CopyStructureDataLeavesTheLossAndDesignChoicesAtTheirDefaults)
{
    // FillPit gives values that differ from the defaults, for instance the factor 1.25 against 1,
    // so a default found in the copy proves that the field was not copied.
    CPit source(CPit::Temporary{});
    FillPit(source, CPit::kSag);
    source.m_HasPondTable = 1;
    source.m_PondElevations = {15.25f, 16.0f};
    source.m_PondAreas = {1.0f, 9.0f};
    source.m_StoredVolume = 1.75f;
    source.m_SurfaceLevel = 15.25f;

    CPit copy(CPit::Temporary{});
    copy.CopyStructureData(&source);
    EXPECT_EQ(copy.GetName(), "Pit9");
    EXPECT_EQ(copy.m_SurfaceLevelText, "15.25");
    EXPECT_EQ(copy.m_KuLocked, 1);
    EXPECT_EQ(copy.BoltDownLid(), 1);
    EXPECT_EQ(copy.m_UsesDefaultBlocking, 0);
    EXPECT_EQ(copy.m_Ku, 2.25f);
    EXPECT_EQ(copy.m_Comments, "kerb inlet");
    EXPECT_EQ(copy.m_Coefficients[3], 2.5f);
    EXPECT_EQ(copy.m_FullDepth, 0.25f);
    EXPECT_EQ(copy.m_BlockingFactor, 0.5f);
    EXPECT_EQ(copy.m_PitKind, CPit::kSag);
    EXPECT_EQ(copy.m_FamilyIndex, 1);
    EXPECT_EQ(copy.m_SizeIndex, 4);
    EXPECT_EQ(copy.m_StoredVolume, 1.75f);
    EXPECT_EQ(copy.m_BaseFlowOn, 1);
    EXPECT_EQ(copy.m_UserInflowOn, 1);
    EXPECT_EQ(copy.m_HasPondTable, 1);
    EXPECT_EQ(copy.m_PondAreas, source.m_PondAreas);
    EXPECT_EQ(copy.m_SurfaceLevel, 15.25f);
    EXPECT_EQ(copy.m_OwnFall, 1);
    EXPECT_EQ(copy.m_OwnFallText, "60");
    // Not copied: the copy keeps its defaults.
    EXPECT_EQ(copy.m_MinorSafeDepth, 99999.0f);
    EXPECT_EQ(copy.m_PartFullMethod, CPit::kMultiplyKu);
    EXPECT_EQ(copy.m_FactorText, "1");
    EXPECT_EQ(copy.m_PitIs, CPit::kPitNew);
    EXPECT_EQ(copy.m_InflowAlignment, -1);
    EXPECT_EQ(copy.m_PitWidthText, "");
    EXPECT_EQ(copy.m_ChartText, "");
}

// Each working copy computes one storm, and its results are then merged into the master. The test
// covers making the copies, which results are merged as the largest value, which as the latest and
// which by storm, and how the run mode affects a flag.
TEST_F(PitFixture, WorkingCopiesAreMadeAndMergedInStormOrder)
{
    g_RunStormCount = 2;
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kSag);
    pit.m_PeakPondingDepth = {-9999.0f, -9999.0f, -9999.0f};
    // A leftover of the wrong length. CreateWorkingCopies must replace it with one zero for each
    // storm of the run, so that merging storm 1 has a place to write to.
    pit.m_StormStoredVolume = {5.0f};
    pit.m_PeakStoredVolume = 2.0f;
    pit.CreateWorkingCopies(2);
    pit.CreateWorkingCopies(2);   // a second call replaces the copies
    ASSERT_EQ(pit.GetWorkingCopyCount(), 2);
    EXPECT_EQ(pit.m_StormStoredVolume, (std::vector<float>{0.0f, 0.0f}));
    for (int k = 0; k < 2; ++k) {
        auto* copy = dynamic_cast<CPit*>(pit.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &pit);
        EXPECT_EQ(copy->m_Ku, 2.25f);
        EXPECT_EQ(copy->m_StormStoredVolume.size(), 2u);
        // Starts the copy's depths at 0 instead of -9999, so that the storms it did not compute
        // hold a value that must not displace a real one in the merge.
        copy->m_PeakPondingDepth = {0.0f, 0.0f, 0.0f};
    }
    // The loop above has already checked that both copies are pits, so a static cast is enough
    // here.
    auto* first = static_cast<CPit*>(pit.GetWorkingCopy(0));
    auto* second = static_cast<CPit*>(pit.GetWorkingCopy(1));
    first->m_StoredVolume = 0.5f;
    first->m_PeakStoredVolume = 1.0f;
    first->m_PeakPondingDepth[0] = 0.12f;
    first->m_CapacityLimited = 1;
    second->m_StoredVolume = 0.25f;
    second->m_PeakStoredVolume = 3.0f;
    second->m_PeakPondingDepth[1] = 0.2f;
    second->m_WaterLost = 1;
    second->m_PeakSurfaceInflow = 0.4f;

    struct ModeCase { int ensemble, selection, expectedLimited; };
    // The capacity flag is not passed on when ensemble mode is on and the selection mode is 0. In
    // the other two combinations it is, and the water lost flag is merged in all three.
    for (const ModeCase& mode : {ModeCase{1, 0, 0}, ModeCase{1, 2, 1}, ModeCase{0, 0, 1}}) {
        g_EnsembleMode = mode.ensemble;
        g_StormSelectionMode = mode.selection;
        // Both flags are cleared first so that each mode shows the effect of its own merge and not
        // what the previous round left behind.
        pit.m_CapacityLimited = pit.m_WaterLost = 0;
        pit.MergeWorkingCopyResults(0);
        pit.MergeWorkingCopyResults(1);
        EXPECT_EQ(pit.m_CapacityLimited, mode.expectedLimited);
        EXPECT_EQ(pit.m_WaterLost, 1);
    }
    // This is the value of the copy merged last, not the larger 0.5 of the first one, so the order
    // of the merge calls matters. The peak below is the largest of 2.0, 1.0 and 3.0 instead, and
    // repeating the merge in three modes does not change it.
    EXPECT_EQ(pit.m_StoredVolume, 0.25f);
    EXPECT_EQ(pit.m_PeakStoredVolume, 3.0f);
    // The second copy has 0 for this storm, and merging it after the first leaves the 0.12 in
    // place.
    EXPECT_EQ(pit.m_PeakPondingDepth[0], 0.12f);
    EXPECT_EQ(pit.m_PeakPondingDepth[1], 0.2f);
    EXPECT_EQ(pit.m_PeakSurfaceInflow, 0.4f);
    // Copy k fills entry k with its stored volume.
    EXPECT_EQ(pit.m_StormStoredVolume, (std::vector<float>{0.5f, 0.25f}));
    pit.DeleteWorkingCopies();
    EXPECT_EQ(pit.GetWorkingCopyCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Validation, own values and texts

TEST_F(PitFixture, ValidationByKindAndFormat)
{
    // c1 is the first coefficient, which in the old format takes the place of family and size as
    // the sign that inlet data was given.
    struct Case { const char* what; int kind; int format; float c1; int family; int size; const char* surface; int complete; int inlet; };
    // The surface level is needed by every kind, and without it the inlet flag stays 0 even when
    // family and size are set. A family without a size sets the inlet flag but leaves the pit
    // incomplete.
    const Case cases[] = {
        {"Illudas needs a surface level only", CPit::kIlludas, 1, -9999.0f, -1, -1, "5", 1, 0},
        {"no surface level", CPit::kIlludas, 1, -9999.0f, -1, -1, "", 0, 0},
        {"sag without a size", CPit::kSag, 1, -9999.0f, 2, -1, "5", 0, 1},
        {"sag with family and size", CPit::kSag, 1, -9999.0f, 2, 0, "5", 1, 1},
        {"family but no surface", CPit::kOnGrade, 1, -9999.0f, 2, 0, "", 0, 0},
        {"old format without CAP1", CPit::kOnGrade, 0, -9999.0f, -1, -1, "5", 0, 0},
        {"old format with CAP1", CPit::kOnGrade, 0, 0.01f, -1, -1, "5", 1, 1},
    };
    for (const Case& c : cases) {
        g_PitDataFormat = c.format;
        auto pit = MakePit(c.kind, c.family, c.size);
        pit->m_Coefficients[0] = c.c1;
        pit->m_SurfaceLevelText = c.surface;
        pit->ValidateData();
        EXPECT_EQ(pit->m_DataComplete, c.complete) << c.what;
        EXPECT_EQ(pit->m_InletDataGiven, c.inlet) << c.what;
    }
}

TEST_F(PitFixture, OwnFallOrTheProjectMinimum)
{
    g_MinFallAcrossPits = 30.0f;
    auto pit = MakePit(CPit::kSag);
    // The text alone has no effect: until m_OwnFall is set, the project minimum applies.
    pit->m_OwnFallText = "45";
    EXPECT_EQ(pit->GetOwnValueOrDefault(), 30.0f);
    pit->m_OwnFall = 1;
    EXPECT_EQ(pit->GetOwnValueOrDefault(), 45.0f);
}

TEST_F(PitFixture, HoverTextByKind)
{
    const int family = AddFamily("Kerb inlet", {{{}, {}, {}, {}, "900 x 600"}});
    auto sag = MakePit(CPit::kSag, family, 0);
    sag->SetName("S1");
    sag->m_SurfaceLevelText = "12.5";
    // 1.25 is held exactly in binary, so rounding to one decimal is a tie and goes to the even
    // digit: the text shows 1.2, not 1.3.
    sag->m_Ku = 1.25f;
    sag->m_BlockingFactor = 0.5f;
    // A volume of 12.4 is shown without decimals as 12, while the 2.0 set further down is shown
    // with one.
    sag->m_Coefficients[3] = 12.4f;
    sag->m_FullDepth = 0.3f;
    std::string text, title;
    EXPECT_TRUE(sag->GetInfoText(text, title));
    EXPECT_EQ(title, "S1 (sag)");
    EXPECT_EQ(text, "Kerb inlet\n900 x 600\nSurface RL = 12.5\nKu = 1.2, \tBlockage = 50%\nFull Volume = 12 cu.m, \tFull Depth = 0.3 m");

    g_ResultsAvailable = 1;
    g_RunStormCount = 2;
    // The last entry is the peak over the run. At 12.6 it lies 0.1 above the surface at 12.5, and
    // the text gives a freeboard of 0.000 instead of a negative one.
    sag->m_HighestLevelPerStorm = {12.0f, 12.6f, 12.6f};
    // The peak depth equals the full depth of 0.3, and the text then gives it as more than 0.30 m,
    // not as a plain value.
    sag->m_PeakPondingDepth = {0.0f, 0.3f, 0.3f};
    sag->m_Coefficients[3] = 2.0f;
    EXPECT_TRUE(sag->GetInfoText(text, title));
    EXPECT_EQ(text, "Kerb inlet\n900 x 600\nSurface RL = 12.5\nKu = 1.2, \tBlockage = 50%\nFull Volume = 2.0 cu.m, "
                    "\tFull Depth = 0.3 m\n\nPeak HGL = 12.60m, \tMin. freeboard = 0.000m\nPeak ponded depth > 0.30m");

    // An Illudas pit shows neither inlet, blockage nor pond lines. Results are still switched on
    // at this point, yet no peak lines are expected for this pit, which has been given none.
    auto illudas = MakePit(CPit::kIlludas);
    illudas->SetName("I1");
    illudas->m_SurfaceLevelText = "3";
    illudas->BoltDownLid() = 1;
    EXPECT_TRUE(illudas->GetInfoText(text, title));
    EXPECT_EQ(title, "I1 (Illudas)");
    EXPECT_EQ(text, "Surface RL = 3, bolt down lid\nKu = 1.5");
}

// ---------------------------------------------------------------------------------------------
// Imported rows

ImportRow Row(std::initializer_list<std::pair<int, const char*>> cells)
{
    // Cells that are not listed stay unset, which lets a case leave a cell out instead of giving
    // it an empty text.
    ImportRow row;
    for (const auto& [cell, text] : cells) row.SetCell(cell, text);
    return row;
}

TEST_F(PitFixture, ImportedRowsAreCheckedByType)
{
    // Two cells are out of range, 120 in cell 5 and 150 in cell 17. Both must appear in the
    // report, so checking goes on after the first bad value.
    const ImportRow sag = Row({{0, "P1"}, {1, "Sag"}, {2, "F"}, {4, "3"}, {5, "120"}, {6, "10"}, {7, "0.3"}, {8, "0"},
                               {9, "0.5"}, {10, "1"}, {11, "2"}, {17, "150"}});
    std::string report;
    EXPECT_FALSE(CPit::ValidateImportRow(sag, report));
    EXPECT_EQ(report, "P1 Sag \t?? 120 ??\t?? 150 ??\r\n");

    struct Case { const char* what; ImportRow row; bool ok; const char* report; };
    // Three forms of refusal are told apart. A missing cell replaces the type with a message, a
    // bad value is quoted after the type, and an unknown type ends the text right after its name,
    // without a line end. The 7 in cell 9 of the Illudas row is ignored, but its surface level is
    // checked when present.
    const Case cases[] = {
        {"good on-grade row", Row({{0, "G1"}, {1, "OnGrade"}, {2, "F"}, {6, "10"}, {8, "0"}, {9, "0.2"}, {10, "1"}, {11, "2"}}),
         true, "G1 OnGrade \r\n"},
        {"on-grade without cell 11", Row({{0, "G2"}, {1, "OnGrade"}, {2, "F"}, {6, "10"}, {8, "0"}, {9, "0.2"}, {10, "1"}}),
         false, "G2 Data is incomplete\r\n"},
        // The base inflow may be left out: the XML network file names it only when above 0.
        {"sag row without a base inflow", Row({{0, "S2"}, {1, "Sag"}, {2, "F"}, {4, "3"}, {6, "10"}, {7, "0.3"},
                                               {9, "0.5"}, {10, "1"}, {11, "2"}}),
         true, "S2 Sag \r\n"},
        {"Illudas needs cell 8 only", Row({{0, "I1"}, {1, "Illudas"}, {8, "0"}, {9, "7"}}), true, "I1 Illudas \r\n"},
        {"Illudas with a bad surface level", Row({{0, "I2"}, {1, "Illudas"}, {6, "-1000"}, {8, "0"}}), false,
         "I2 Illudas \t?? -1000 ??\r\n"},
        {"unknown type", Row({{0, "X"}, {1, "Junction"}, {8, "0"}}), false, "X Junction "},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(CPit::ValidateImportRow(c.row, text), c.ok) << c.what;
        EXPECT_EQ(text, c.report) << c.what;
    }
}

TEST_F(PitFixture, OldLayoutRowsAreCheckedByTheOldRules)
{
    // Format 0 selects the old column layout, in which the same cell numbers hold other values.
    // Cell 6, the surface level in the current layout, is a volume for a sag pit here.
    g_PitDataFormat = 0;
    struct Case { const char* what; ImportRow row; bool ok; const char* report; };
    // Unlike the current layout, an unknown type such as Node is accepted. For an Illudas pit the
    // values -50 and 7 would lie in inlet cells, which are not looked at.
    const Case cases[] = {
        {"on-grade incomplete", Row({{0, "G"}, {1, "OnGrade"}, {2, "1"}}), false, "G Data is incomplete\r\n"},
        {"sag with a bad volume", Row({{0, "S"}, {1, "Sag"}, {2, "1"}, {6, "10000"}, {10, "0.5"}}), false,
         "S Sag \t?? 10000 ??\r\n"},
        {"Illudas skips the inlet cells", Row({{0, "I"}, {1, "Illudas"}, {2, "-50"}, {10, "7"}}), true, "I Illudas \r\n"},
        {"any other type is not refused for it", Row({{0, "J"}, {1, "Node"}}), true, "J Node \r\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(CPit::ValidateImportRow(c.row, text), c.ok) << c.what;
        EXPECT_EQ(text, c.report) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The data base refresh

TEST_F(PitFixture, UpdatePitsReloadsTheCoefficientsOfEveryPit)
{
    const int family = AddFamily("F", {{{}, {}, {}, {}, "A"}});
    CPitSize* size = g_PitFamilyList[0]->GetSize(0);
    // The four CAP values belong to on-grade pits and the three VCAP values to sag pits. All seven
    // differ, so a coefficient taken from the wrong set would be seen.
    size->m_CAP1 = 1.0f;
    size->m_CAP2 = 2.0f;
    size->m_CAP3 = 3.0f;
    size->m_CAP4 = 4.0f;
    size->m_VCAP1 = 5.0f;
    size->m_VCAP2 = 6.0f;
    size->m_VCAP3 = 7.0f;

    shapelist network;
    auto onGrade = MakePit(CPit::kOnGrade, family, 0);
    auto sag = MakePit(CPit::kSag, family, 0);
    // There is no fourth VCAP value: this coefficient is the pit's own full volume, and the
    // refresh must leave it alone.
    sag->m_Coefficients[3] = 9.5f;
    auto illudas = MakePit(CPit::kIlludas, family, 0);
    auto noFamily = MakePit(CPit::kSag);
    // The family has a single size, so index 3 is out of range. Such a pit must be passed over,
    // not looked up beyond the end of the list.
    auto badSize = MakePit(CPit::kSag, family, 3);
    for (CPit* pit : {onGrade.get(), sag.get(), illudas.get(), noFamily.get(), badSize.get()}) network.AddShape(pit);
    network.UpdatePits();
    EXPECT_EQ(std::vector<float>(onGrade->m_Coefficients, onGrade->m_Coefficients + 4),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(std::vector<float>(sag->m_Coefficients, sag->m_Coefficients + 4),
              (std::vector<float>{5.0f, 6.0f, 7.0f, 9.5f}));
    // These keep the -9999 they started with. The Illudas pit is among them although its family
    // and size are valid.
    for (CPit* untouched : {illudas.get(), noFamily.get(), badSize.get()})
        EXPECT_EQ(untouched->m_Coefficients[0], -9999.0f);
    // The container lends the pits here; it must not delete them.
    while (network.GetHead()) network.RemoveShape(network.GetHead());
}

// A sag pit's pond volume, taken from its table when read, keeps its size however large: a
// volume past the int range in litres is not wrapped round.
TEST_F(PitFixture, APondVolumeBeyondTheIntRangeInLitresIsKeptWhenRead)
{
    CLossModel losses("ILCL", 2);
    g_DefaultHydrologicalModel = &losses;
    CPit pit(CPit::Temporary{});
    FillPit(pit, CPit::kSag);
    // Up to the full depth (0.25 m above the surface at 15.25) the table holds 4e9 x 0.25 = 1e9 m3.
    pit.m_HasPondTable = 1;
    // Both areas are equal, so their mean is exact and the result does not depend on
    // interpolation.
    pit.m_PondElevations = {15.25f, 15.5f};
    pit.m_PondAreas = {4.0e9f, 4.0e9f};
    // 1e9 cubic metres are 1e12 litres, far above the 32-bit limit of about 2.1e9. The 2.5 that
    // FillPit stores as the volume has to be replaced by the full value from the table.
    const auto read = Read("2020.05", Write(pit));
    EXPECT_FLOAT_EQ(read->m_Coefficients[3], 1.0e9f);
}

} // namespace
