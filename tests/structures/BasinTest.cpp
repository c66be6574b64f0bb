// The detention basin: construction and names, its record at each format (with and without
// results), refused damaged records, copies and working copies, completeness, imported rows and the
// spreadsheet data row.

#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "exchange/gis/ImportRow.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>


namespace {

using Bytes = std::vector<std::uint8_t>;

// Reaches the basin's own part of the record, which follows the node record.
class BasinPart : public CDetentionBasin {
public:
    using CDetentionBasin::ReadBasinPart;
    using CDetentionBasin::WriteBasinPart;
};

class BasinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests refer to pit families by their position in the global list, so families left over
        // from elsewhere would shift the indices.
        StartFreshProject();
        g_PitFamilyList.clear();
    }
    void TearDown() override
    {
        // The tests change these globals directly. The version in particular decides how a record
        // is read, so leaving an old one set would change the layout a later test expects.
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_PitFamilyList.clear();
    }

    CScriptedServices services;
    // Declared after the services it installs: members are built in this order and destroyed in
    // reverse, so the services outlive their use.
    ScopedServices useServices{services.Services()};
};

// A basin whose every data field differs from its default.
void FillBasin(CDetentionBasin& basin)
{
    basin.SetName("Pond A");
    basin.m_Comments = "north";
    basin.m_SurfaceLevelText = "12.5";
    basin.m_BaseFlow = 0.02f;
    basin.m_GrateLevelMode = 1;
    basin.m_GrateLevel = "10.2";
    basin.m_InitialLevelMode = 1;
    basin.m_MinorInitialLevel = "10.1";
    basin.m_MajorInitialLevel = "10.3";
    basin.m_InfiltrationLevels = {10.0f, 11.0f, 12.0f};
    basin.m_InfiltrationPerimeters = {40.0f, 44.0f, 48.0f};
    basin.m_FloorPermeable = 1;
    // Floor and walls get different values, so exchanging the two flags in the record would be
    // noticed.
    basin.m_WallsPermeable = 0;
    basin.m_HydraulicConductivity = 1e-5f;
    basin.m_PitFamilyIndex = 2;
    basin.m_PitSizeIndex = 1;
    basin.m_HighEarlyDischarge = 1;
    basin.m_HedCrestLevel = 11.2f;
    basin.m_HedCrestLength = 3.5f;
    basin.m_EntryLoss = 0.7f;
    basin.m_StorageLevels = {10.0f, 11.0f, 12.5f};
    basin.m_StorageValues = {100.0f, 250.0f, 600.0f};
    basin.m_InitialStorage = 15.0f;
    basin.m_OutletSize = 450.0f;
    basin.m_OutletLength = 6.0f;
    basin.m_OutletHeight = 0.6f;
    basin.m_ConduitCount = 2;
    basin.m_OutletType = CDetentionBasin::kOutletOrifice;
    basin.m_OutletRoughnessK = 0.6f;
    basin.m_OutletManningN = 0.014f;
    basin.m_OutletChezyC = 75.0f;
    basin.m_OutletInvert = 9.8f;
    basin.m_OutletSlope = 1.5f;
    basin.m_OrificeByDiameter = 1;
    // Diameter, centre level and weir coefficient are texts, so they have to come back character
    // for character and not as reformatted numbers.
    basin.m_OrificeDiameter = "225";
    basin.m_OrificeCentreLevel = "10.05";
    basin.m_OrificeCentreNotGiven = 0;
    basin.m_WeirCoefficient = "1.6";
}

// Stores the whole element through Serialize, the node record included, and returns the bytes for
// comparison.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// Stores the basin's own part alone, so that its layout can be compared without the node record in
// front.
Bytes WritePart(BasinPart& basin)
{
    CArchive ar(CArchive::store);
    basin.WriteBasinPart(ar);
    return ar.GetBytes();
}

// Sets the global file version first, since the reader takes its layout from there, and leaves it
// set. Requiring that no bytes remain catches a field that the reader skips at that format, even
// when the values read look right.
void ReadPart(BasinPart& basin, const Bytes& bytes, const char* version)
{
    g_FileVersion = version;
    CArchive ar(bytes, "basin.pvx");
    basin.ReadBasinPart(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << version;
}

// The values a file of every format holds for the fields behind thresholds.
struct StoredValues {
    // Most of these values differ from what the constructor sets, such as 0.015 against -1 or
    // "1.9" against "1.7". A field that was read can so be told from one left at its default.
    float manningN = 0.015f;
    float chezyC = 70.0f;
    int floorPermeable = 1;
    int wallsPermeable = 1;
    float conductivity = 2e-6f;
    int orificeByDiameter = 0;
    std::string orificeDiameter = "300";
    std::string weirCoefficient = "1.9";
    std::string centreLevel = "9.9";
    int centreNotGiven = 0;
    int hed = 1;
    int family = 3;
    int size = 4;
    int initialMode = 1;
    std::string minorLevel = "9.5";
    std::string majorLevel = "9.7";
    int grateMode = 1;
    std::string grateLevel = "9.6";
};

// The basin's part of a record as a file of version v lays it out: outlet length 4, a two-row
// storage table and a one-row perimeter table; the results block, when given, after the family and
// size indices.
RecordBytes BasinPartBytes(double v, const StoredValues& s = {}, const RecordBytes* results = nullptr)
{
    // Builds the bytes by hand from the version thresholds instead of using the writer, so that
    // reader and writer cannot share a mistake unnoticed.
    RecordBytes bytes;
    bytes.Float(2.5f).Float(11.0f).Float(375.0f).Float(4.0f).Float(0.5f).Int(1).Int(1);
    bytes.Float(0.3f).Float(9.0f).Float(1.0f).Float(0.6f).Float(5.0f);
    // Most thresholds exclude their own version: 1.15 lacks these two fields and anything later
    // has them.
    if (v > 1.15) bytes.Float(s.manningN).Float(s.chezyC);
    // The row count comes first, then level and value in turn for each row, not one column after
    // the other.
    bytes.Int(2).Float(9.0f).Float(50.0f).Float(10.0f).Float(80.0f);
    // This threshold includes its own version, unlike the others here: 2006.21 already has the
    // perimeter table, without flags.
    if (v >= 2006.21) {
        // Up to 2007 the row count is a float. The 0.95 gives int(0.95 + 0.1) = 1, while plain
        // truncation would lose the row.
        if (v > 2007)
            bytes.Int(1);
        else
            bytes.Float(0.95f);   // a float count, rounded as int(count + 0.1)
        bytes.Float(9.0f).Float(30.0f);
        // Later than 2007 there are separate flags for floor and walls. After 2006.22 and up to
        // 2007 a single flag stands for both.
        if (v > 2007)
            bytes.Int(s.floorPermeable).Int(s.wallsPermeable).Float(s.conductivity);
        else if (v > 2006.22)
            bytes.Int(s.floorPermeable).Float(s.conductivity);
    }
    if (v > 1.22) bytes.Int(s.orificeByDiameter).Text(s.orificeDiameter);
    if (v > 1.27) bytes.Text(s.weirCoefficient);
    if (v > 98.6) bytes.Text(s.centreLevel).Int(s.centreNotGiven);
    if (v > 99.419) bytes.Int(s.hed);
    if (v > 2002.27) bytes.Int(s.family).Int(s.size);
    // The results sit in the middle of the record, so a wrong size would shift the fields behind
    // them. The caller has to pass a block that suits the version, as nothing is checked here.
    if (results) bytes.Append(results->Get());
    if (v > 2011.11) bytes.Int(s.initialMode).Text(s.minorLevel).Text(s.majorLevel);
    if (v > 2012.1) bytes.Int(s.grateMode).Text(s.grateLevel);
    return bytes;
}

TEST_F(BasinTest, ConstructorsSetTheDefaultsAndTheNames)
{
    g_BasinNameCounter = 4;
    CDetentionBasin drawn(nullptr, CPoint(10, 20));
    // The defaults advance the counter before the drawn basin takes its name.
    EXPECT_EQ(drawn.GetName(), "Basin5");
    EXPECT_EQ(g_BasinNameCounter, 5);
    EXPECT_EQ(drawn.m_X, 10.0);

    CDetentionBasin read;
    // The counter advances for the unnamed basin too, because setting the defaults does it, not
    // giving the name.
    EXPECT_EQ(g_BasinNameCounter, 6);
    EXPECT_EQ(read.GetName(), "");
    EXPECT_EQ(read.m_Kind, kKindDetentionBasin);
    EXPECT_EQ(read.m_IsNode, 1);
    EXPECT_EQ(read.m_DataComplete, 0);
    EXPECT_EQ(read.m_EntryLoss, 0.5f);
    EXPECT_EQ(read.m_OutletType, CDetentionBasin::kOutletCircularCulvert);
    EXPECT_EQ(read.m_ConduitCount, 1);
    EXPECT_EQ(read.m_OrificeByDiameter, 1);
    EXPECT_EQ(read.m_OrificeCentreNotGiven, 0);
    EXPECT_EQ(read.m_WeirCoefficient, "1.7");
    EXPECT_EQ(read.m_PitFamilyIndex, -1);
    EXPECT_EQ(read.m_PitSizeIndex, -1);
    EXPECT_EQ(read.m_HedStorageNodeIndex, -1);
    EXPECT_EQ(read.m_HighEarlyDischarge, 0);
    // A crest level of -1 stands for not entered; the completeness rule refuses high early
    // discharge while it is there.
    EXPECT_EQ(read.m_HedCrestLevel, -1.0f);
    EXPECT_EQ(read.m_InitialStorage, 0.0f);
    EXPECT_EQ(read.m_ExtraOutletArea, 0.0f);
    EXPECT_EQ(read.m_HydraulicConductivity, 0.0f);
    EXPECT_EQ(read.GetStorageRowCount(), 0);
    EXPECT_EQ(read.GetInfiltrationRowCount(), 0);
    EXPECT_EQ(read.m_GrateLevelMode, 0);
    EXPECT_EQ(read.m_InitialLevelMode, 0);

    // Made by the kind code of the network reader.
    auto made = CreateElementOfKind(kKindDetentionBasin);
    // The cast checks the real type, so a factory that made another element for this kind would
    // fail.
    ASSERT_NE(dynamic_cast<CDetentionBasin*>(made.get()), nullptr);
    EXPECT_EQ(ClassifyStoredKind(kKindDetentionBasin), StoredKind::Element);
}

TEST_F(BasinTest, DeletingTheCopiedBasinForgetsIt)
{
    auto basin = std::make_unique<CDetentionBasin>();
    basin->m_StorageLevels = {1.0f, 2.0f};
    basin->m_StorageValues = {3.0f, 4.0f};
    // Tables and working copies are filled in so that the destructor has more than an empty basin
    // to release.
    basin->CreateWorkingCopies(2);
    g_CopiedElement = basin.get();
    basin.reset();
    // The copied element is a plain pointer to the basin. The destructor has to clear it, or a
    // later paste could use a deleted object.
    EXPECT_EQ(g_CopiedElement, nullptr);
}

TEST_F(BasinTest, RecordRoundTripsEveryField)
{
    CDetentionBasin basin;
    FillBasin(basin);
    const Bytes written = Write(basin);

    CDetentionBasin read;
    CArchive ar(written, "basin.pvx");
    read.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    // Comparing the bytes of a second write covers the fields without a check of their own below.
    EXPECT_EQ(Write(read), written);

    EXPECT_EQ(read.GetName(), "Pond A");
    EXPECT_EQ(read.m_SurfaceLevelText, "12.5");
    EXPECT_EQ(read.m_StorageLevels, basin.m_StorageLevels);
    EXPECT_EQ(read.m_StorageValues, basin.m_StorageValues);
    EXPECT_EQ(read.m_InfiltrationLevels, basin.m_InfiltrationLevels);
    EXPECT_EQ(read.m_InfiltrationPerimeters, basin.m_InfiltrationPerimeters);
    EXPECT_EQ(read.m_FloorPermeable, 1);
    EXPECT_EQ(read.m_WallsPermeable, 0);
    EXPECT_EQ(read.m_HydraulicConductivity, 1e-5f);
    EXPECT_EQ(read.m_GrateLevel, "10.2");
    EXPECT_EQ(read.m_MajorInitialLevel, "10.3");
    EXPECT_EQ(read.m_OrificeCentreLevel, "10.05");
    EXPECT_EQ(read.m_WeirCoefficient, "1.6");
    EXPECT_EQ(read.m_OutletChezyC, 75.0f);
    EXPECT_EQ(read.m_ConduitCount, 2);
    EXPECT_EQ(read.m_HedCrestLength, 3.5f);
    // Reading changes nothing else: no surface level from the table, no result values.
    EXPECT_EQ(read.m_DataComplete, 0);
    // The initial storage of 15 was read, but the running volume keeps its unset value of -1:
    // reading does not start a run.
    EXPECT_EQ(read.m_Volume, -1.0);
    EXPECT_TRUE(read.m_BasinWorkArray.empty());
}

// A round trip alone would still pass if reader and writer changed in the same way. Spelling out
// the expected bytes fixes the order that existing files depend on.
TEST_F(BasinTest, BasinPartIsLaidOutInFileOrder)
{
    BasinPart basin;
    FillBasin(basin);
    RecordBytes expected;
    // The part opens with the early-discharge crest length and level, then outlet size, length,
    // height, barrel count and type; the type is 0 for an orifice.
    expected.Float(3.5f).Float(11.2f).Float(450.0f).Float(6.0f).Float(0.6f).Int(2).Int(0);
    expected.Float(0.6f).Float(9.8f).Float(1.5f).Float(0.7f).Float(15.0f).Float(0.014f).Float(75.0f);
    expected.Int(3).Float(10.0f).Float(100.0f).Float(11.0f).Float(250.0f).Float(12.5f).Float(600.0f);
    expected.Int(3).Float(10.0f).Float(40.0f).Float(11.0f).Float(44.0f).Float(12.0f).Float(48.0f);
    // Floor, walls and conductivity close the perimeter table. The orifice flag and diameter, weir
    // coefficient, centre level with its flag, and the early-discharge flag follow, in the order
    // in which the formats added them.
    expected.Int(1).Int(0).Float(1e-5f).Int(1).Text("225").Text("1.6").Text("10.05").Int(0).Int(1);
    expected.Int(2).Int(1).Int(1).Text("10.1").Text("10.3").Int(1).Text("10.2");
    EXPECT_EQ(WritePart(basin), expected.Get());
}

TEST_F(BasinTest, RecordFieldsAtTheirFormats)
{
    // Each row gives what must be read at one version. The versions stand on both sides of a
    // threshold, as with 2007.01 and 2007, so moving a limit or changing > to >= fails a row.
    struct Case {
        const char* version;
        float outletLength;
        float manningN;
        int infiltrationRows;
        int floorPermeable;
        int wallsPermeable;
        int orificeByDiameter;
        const char* weirCoefficient;
        int centreNotGiven;
        int hed;
        int family;
        int initialMode;
        int grateMode;
    };
    // Defaults where a format lacks an item: n -1, no perimeter table or flags, orifice by diameter
    // 1, weir coefficient "1.7", HED 0, family -1, modes 0; files up to 98.6 have no centre level.
    const Case cases[] = {
        {"2020.05", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 1, 1},
        {"2012.11", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 1, 1},
        {"2012.1", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 1, 0},
        {"2011.11", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 0, 0},
        {"2007.01", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 0, 0},
        {"2007", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 0, 0},     // one flag for floor and walls
        {"2006.221", 4.0f, 0.015f, 1, 1, 1, 0, "1.9", 0, 1, 3, 0, 0},
        {"2006.22", 4.0f, 0.015f, 1, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},   // the table without flags
        {"2006.21", 4.0f, 0.015f, 1, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},
        {"2006.2", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},
        {"2004.159", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},
        {"2004.15", 0.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},   // the outlet length is dropped
        {"2004.149", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 1, 3, 0, 0},
        {"2002.27", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 1, -1, 0, 0},
        {"99.419", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 0, 0, -1, 0, 0},
        {"98.6", 4.0f, 0.015f, 0, 0, 0, 0, "1.9", 1, 0, -1, 0, 0},
        {"1.27", 4.0f, 0.015f, 0, 0, 0, 0, "1.7", 1, 0, -1, 0, 0},
        {"1.22", 4.0f, 0.015f, 0, 0, 0, 1, "1.7", 1, 0, -1, 0, 0},
        {"1.15", 4.0f, -1.0f, 0, 0, 0, 1, "1.7", 1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The number from the version text drives the thresholds of the byte builder, while the
        // reader gets the text itself through the global.
        const double v = std::atof(c.version);
        BasinPart basin;
        ReadPart(basin, BasinPartBytes(v).Get(), c.version);
        // The bytes hold a length of 4 at each version. At 2004.15 the reader must still consume
        // the field but give 0; skipping it would shift what follows.
        EXPECT_EQ(basin.m_OutletLength, c.outletLength);
        EXPECT_EQ(basin.m_OutletManningN, c.manningN);
        EXPECT_EQ(basin.GetInfiltrationRowCount(), c.infiltrationRows);
        EXPECT_EQ(basin.m_FloorPermeable, c.floorPermeable);
        // At 2007 and 2006.221 the single stored flag has to reach the walls as well as the floor.
        EXPECT_EQ(basin.m_WallsPermeable, c.wallsPermeable);
        EXPECT_EQ(basin.m_OrificeByDiameter, c.orificeByDiameter);
        EXPECT_EQ(basin.m_WeirCoefficient, c.weirCoefficient);
        // Up to 98.6 no centre level is stored, so the reader itself has to set this flag to 1;
        // the constructor leaves it at 0.
        EXPECT_EQ(basin.m_OrificeCentreNotGiven, c.centreNotGiven);
        EXPECT_EQ(basin.m_HighEarlyDischarge, c.hed);
        EXPECT_EQ(basin.m_PitFamilyIndex, c.family);
        EXPECT_EQ(basin.m_InitialLevelMode, c.initialMode);
        EXPECT_EQ(basin.m_GrateLevelMode, c.grateMode);
        EXPECT_EQ(basin.m_StorageLevels, (std::vector<float>{9.0f, 10.0f}));
        EXPECT_EQ(basin.m_StorageValues, (std::vector<float>{50.0f, 80.0f}));
        EXPECT_EQ(basin.m_InitialStorage, 5.0f);

        // What was read is written in the newest layout and reads back to the same bytes.
        const Bytes once = WritePart(basin);
        // The bytes were written while an old version was still set, yet they are read as 2020.05.
        // This holds only because the writer does not follow the global version.
        BasinPart again;
        ReadPart(again, once, "2020.05");
        EXPECT_EQ(WritePart(again), once);
    }
}

TEST_F(BasinTest, ResultsBlockAtItsFormats)
{
    // The results block does not state its own size. Reader and writer take the number of storms
    // and the steps of each storm from these globals, so they must be set alike for both.
    g_ResultsAvailable = 1;
    g_RunStormCount = 2;
    g_StepCounts[0] = 3;
    g_StepCounts[1] = 2;

    BasinPart basin;
    FillBasin(basin);
    // One final volume for each storm, in storm order.
    basin.m_BasinWorkArray = {40.0f, 55.0f};
    // The series has exactly the three steps announced for the first storm. The second storm has
    // none, and the null must come back as null, not as a series of zeros.
    basin.m_StormSeries.AddTail(new float[3]{1.0f, 2.0f, 3.0f});
    basin.m_StormSeries.AddTail(nullptr);
    const Bytes written = WritePart(basin);

    BasinPart read;
    ReadPart(read, written, "2020.05");
    EXPECT_EQ(read.m_BasinWorkArray, basin.m_BasinWorkArray);
    ASSERT_EQ(read.m_StormSeries.GetCount(), 2);
    const float* first = read.m_StormSeries.GetAt(read.m_StormSeries.FindIndex(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[2], 3.0f);
    EXPECT_EQ(read.m_StormSeries.GetAt(read.m_StormSeries.FindIndex(1)), nullptr);
    EXPECT_EQ(WritePart(read), written);

    // The block sits between the family indices and the initial-level items.
    RecordBytes block;
    // Two final volumes come first, then for each storm a present flag, followed by its values
    // when the flag is 1.
    block.Float(40.0f).Float(55.0f).Int(1).Float(1.0f).Float(2.0f).Float(3.0f).Int(0);
    RecordBytes tail;
    tail.Int(1).Text("10.1").Text("10.3").Int(1).Text("10.2");
    const Bytes& b = block.Get();
    const Bytes& t = tail.Get();
    // Guards the iterator arithmetic below, which would otherwise step back past the start of the
    // record.
    ASSERT_GT(written.size(), b.size() + t.size());
    // The block is located by counting back from the end, over the known tail, so the check does
    // not depend on the length of the fields in front.
    EXPECT_EQ(Bytes(written.end() - static_cast<long>(b.size() + t.size()), written.end() - static_cast<long>(t.size())), b);

    // Older formats: 2016.05 stores no present flags, 2010.1 no series, 2005.14 no results at all.
    struct Case {
        const char* version;
        RecordBytes results;
        int seriesCount;
        std::size_t finalVolumes;
    };
    RecordBytes noFlags;
    // Without flags the values of both storms simply follow one another, three and then two, so a
    // storm without a series cannot be expressed and both come back.
    noFlags.Float(40.0f).Float(55.0f).Float(1.0f).Float(2.0f).Float(3.0f).Float(7.0f).Float(8.0f);
    RecordBytes volumesOnly;
    volumesOnly.Float(40.0f).Float(55.0f);
    const Case cases[] = {
        {"2016.05", noFlags, 2, 2},
        {"2010.1", volumesOnly, 0, 2},
        {"2005.14", RecordBytes(), 0, 0},
    };
    // As the builder does not fit the block to the version, each case brings the one its format
    // holds. Reading must end exactly at the last byte, which ReadPart checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const double v = std::atof(c.version);
        const RecordBytes bytes = BasinPartBytes(v, {}, &c.results);
        BasinPart old;
        ReadPart(old, bytes.Get(), c.version);
        EXPECT_EQ(old.m_StormSeries.GetCount(), c.seriesCount);
        EXPECT_EQ(old.m_BasinWorkArray.size(), c.finalVolumes);
    }

    // A culvert shares the record but never its results.
    BasinPart culvert;
    // The kind alone marks the object as a culvert. Its record must come out the same with results
    // switched on or off.
    culvert.m_Kind = kKindCulvert;
    g_ResultsAvailable = 0;
    const Bytes withoutResults = WritePart(culvert);
    g_ResultsAvailable = 1;
    EXPECT_EQ(WritePart(culvert), withoutResults);
}

// The stored-volume series read with the results come from the program's fallback allocator when
// ordinary allocation fails: in a child process whose address space cannot hold the series the
// program ends through the fallback (exit code EXIT_FAILURE after its message), not by an exception.
TEST_F(BasinTest, ResultSeriesThatCannotBeAllocatedGoThroughTheFallbackAllocator)
{
#if defined(PLUVIX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator does not work under an address-space limit";
#else
    constexpr int kSteps = 8 * 1024 * 1024;   // a series of 32 MiB
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = kSteps;
    RecordBytes results;
    // The whole series is really present in the record, so the read cannot fail for lack of data
    // before it tries to allocate.
    results.Float(40.0f).Int(1).Append(Bytes(static_cast<std::size_t>(kSteps) * 4, 0));
    const RecordBytes bytes = BasinPartBytes(2020.05, {}, &results);
    g_FileVersion = "2020.05";
    // Half the series more than the process uses now.
    const auto readWithLittleMemory = [&bytes] {
        // The archive is made before the limit applies, so that the memory it needs does not count
        // against the reading.
        CArchive ar(bytes.Get(), "basin.pvx");
        BasinPart basin;
        // 16 MiB more than is in use leaves room for small allocations but not for the series of
        // 32 MiB.
        LimitAddressSpace(16u << 20);
        basin.ReadBasinPart(ar);
        // A read that succeeds ends with code 0, which differs from the expected EXIT_FAILURE and
        // so fails the test.
        std::_Exit(0);
    };
    EXPECT_EXIT(readWithLittleMemory(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
#endif
}

TEST_F(BasinTest, DamagedRecordsAreRefused)
{
    struct Case {
        const char* what;
        const char* version;
        RecordBytes bytes;
    };
    // Gives the valid fields up to the storage row count, so that the count added by each case is
    // the first thing wrong in its record.
    auto prefix = [](double v) {
        RecordBytes bytes;
        bytes.Float(2.5f).Float(11.0f).Float(375.0f).Float(4.0f).Float(0.5f).Int(1).Int(1);
        bytes.Float(0.3f).Float(9.0f).Float(1.0f).Float(0.6f).Float(5.0f);
        if (v > 1.15) bytes.Float(0.015f).Float(70.0f);
        return bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"negative storage rows", "2020.05", prefix(2020.05).Int(-1)});
    cases.push_back({"huge storage rows", "2020.05", prefix(2020.05).Int(100000000).Float(1).Float(2)});
    // The count claims three rows, but the record holds one pair. The reader must refuse it
    // instead of returning a partly filled table.
    cases.push_back({"rows beyond the record", "2020.05", prefix(2020.05).Int(3).Float(1).Float(2)});
    cases.push_back({"negative perimeter rows", "2020.05", prefix(2020.05).Int(0).Int(-4)});
    cases.push_back({"negative float count", "2007", prefix(2007).Int(0).Float(-2.0f)});
    // Converting a NaN or an out-of-range float to int is undefined in C++, so the reader has to
    // test the float before the cast. The case after this one does the same with 1e30.
    cases.push_back({"undefined float count", "2007", prefix(2007).Int(0).Float(std::numeric_limits<float>::quiet_NaN())});
    cases.push_back({"huge float count", "2007", prefix(2007).Int(0).Float(1e30f)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_FileVersion = c.version;
        BasinPart basin;
        CArchive ar(c.bytes.Get(), "damaged.pvx");
        EXPECT_THROW(basin.ReadBasinPart(ar), CArchiveException);
    }

    // Results of a run with an impossible storm count or step count.
    g_ResultsAvailable = 1;
    // These counts come from the globals, not from the record, and are checked all the same. One
    // storm too many, a negative storm count and a negative step count must each be refused.
    for (const auto& [storms, steps] : {std::pair{kMaxRunStorms + 1, 1}, std::pair{-1, 1}, std::pair{1, -5}}) {
        SCOPED_TRACE(storms);
        g_RunStormCount = storms;
        g_StepCounts[0] = steps;
        RecordBytes block;
        // The block would be valid for one storm of one step, so the refusal can only be due to
        // the counts.
        block.Float(1.0f).Int(1).Float(2.0f);
        const RecordBytes bytes = BasinPartBytes(2020.05, {}, &block);
        BasinPart basin;
        g_FileVersion = "2020.05";
        CArchive ar(bytes.Get(), "damaged.pvx");
        EXPECT_THROW(basin.ReadBasinPart(ar), CArchiveException);
    }
}

TEST_F(BasinTest, CopiesAndWorkingCopies)
{
    CDetentionBasin source;
    FillBasin(source);
    source.m_Volume = 77.0;   // a run value: not copied

    CDetentionBasin target;
    // Copies what the user enters and leaves run values alone: the target's volume stays at -1
    // although the source has 77.
    target.CopyStructureData(&source);
    EXPECT_EQ(target.GetName(), "Pond A");
    EXPECT_EQ(target.m_Comments, "north");
    EXPECT_EQ(target.m_SurfaceLevelText, "12.5");
    EXPECT_EQ(target.m_StorageLevels, source.m_StorageLevels);
    EXPECT_EQ(target.m_InfiltrationPerimeters, source.m_InfiltrationPerimeters);
    EXPECT_EQ(target.m_OutletChezyC, 75.0f);
    EXPECT_EQ(target.m_OrificeCentreLevel, "10.05");
    EXPECT_EQ(target.m_GrateLevel, "10.2");
    EXPECT_EQ(target.m_MinorInitialLevel, "10.1");
    EXPECT_EQ(target.m_HydraulicConductivity, 1e-5f);
    EXPECT_EQ(target.m_Volume, -1.0);
    // The tables are the target's own.
    source.m_StorageLevels[0] = 5.0f;
    // Changing the source after the copy must not reach the target, which it would if both shared
    // one table.
    EXPECT_EQ(target.m_StorageLevels[0], 10.0f);
    // Put back so that the comparison of the two records below still holds.
    source.m_StorageLevels[0] = 10.0f;
    // The id is set equal by hand, so the byte comparison does not depend on whether copying takes
    // it over.
    target.m_Id = source.m_Id;
    EXPECT_EQ(Write(target), Write(source));

    g_RunStormCount = 3;
    const int counter = g_BasinNameCounter;
    source.CreateWorkingCopies(2);
    // Making a working copy moves the name counter on by one, as building any basin does, so two
    // copies add two.
    EXPECT_EQ(g_BasinNameCounter, counter + 2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    // The master gets one final volume for each of the three storms, not for each copy.
    EXPECT_EQ(source.m_BasinWorkArray.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        auto* copy = dynamic_cast<CDetentionBasin*>(source.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &source);
        EXPECT_EQ(copy->m_StorageValues, source.m_StorageValues);
        EXPECT_EQ(copy->m_BasinWorkArray.size(), 2u);
        copy->m_Volume = 10.0 * (k + 1);
        // The inflow peak is highest in the second copy and the outflow peak in the first, 3
        // against 2. A merge that took all peaks from one copy would fail.
        copy->m_PeakInflow = 1.0 + k;
        copy->m_PeakOutflow = 3.0 - k;
        copy->m_PeakVolume = 100.0 + k;
        copy->m_InitialStorage = 15.0f;
    }
    // The master starts with lower peaks than both copies, so the values checked below must come
    // from the merge.
    source.m_PeakInflow = 0.5;
    source.m_PeakOutflow = 0.5;
    source.m_PeakVolume = 0.0;
    source.MergeWorkingCopyResults(0);
    source.MergeWorkingCopyResults(1);
    // Copy k puts its volume into place k, hence 10 and 20. The third storm had no copy and stays
    // at zero.
    EXPECT_EQ(source.m_BasinWorkArray, (std::vector<float>{10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(source.m_PeakInflow, 2.0);
    EXPECT_EQ(source.m_PeakOutflow, 3.0);
    EXPECT_EQ(source.m_PeakVolume, 101.0);
    // The running volume ends as that of the copy merged last, not as a sum.
    EXPECT_EQ(source.m_Volume, 20.0);
    EXPECT_EQ(source.m_InitialStorage, 15.0f);
    source.DeleteWorkingCopies();
    EXPECT_EQ(source.GetWorkingCopyCount(), 0);
}

TEST_F(BasinTest, CompletenessRule)
{
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = "Sump";
    family->AppendSize(std::make_unique<CPitSize>());
    family->AppendSize(std::make_unique<CPitSize>());
    // The order fixes the indices the cases use: 0 is the family without sizes, 1 has two sizes,
    // and 2 is already beyond the list.
    g_PitFamilyList.push_back(std::make_unique<CPitFamily>());   // a family without sizes
    g_PitFamilyList.push_back(std::move(family));

    struct Case {
        const char* what;
        // Each case starts from a complete basin with a culvert outlet and changes only what its
        // label names, so a result of 0 has one cause.
        void (*change)(CDetentionBasin&);
        int complete;
    };
    const Case cases[] = {
        {"two storage rows", [](CDetentionBasin&) {}, 1},
        {"one storage row", [](CDetentionBasin& b) { b.m_StorageLevels.resize(1); b.m_StorageValues.resize(1); }, 0},
        {"orifice with both texts", [](CDetentionBasin& b) { b.m_OutletType = 0; }, 1},
        {"orifice without a diameter", [](CDetentionBasin& b) { b.m_OutletType = 0; b.m_OrificeDiameter.clear(); }, 0},
        {"orifice without a centre", [](CDetentionBasin& b) { b.m_OutletType = 0; b.m_OrificeCentreLevel.clear(); }, 0},
        {"culvert without orifice texts", [](CDetentionBasin& b) { b.m_OrificeDiameter.clear(); }, 1},
        {"pit with a size", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = 1; b.m_PitSizeIndex = 1; }, 1},
        {"pit size beyond the family", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = 1; b.m_PitSizeIndex = 2; }, 0},
        {"pit size negative", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = 1; b.m_PitSizeIndex = -1; }, 0},
        {"pit family without sizes", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = 0; b.m_PitSizeIndex = 0; }, 0},
        {"pit family beyond the list", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = 2; b.m_PitSizeIndex = 0; }, 0},
        {"pit family negative", [](CDetentionBasin& b) { b.m_OutletType = 4; b.m_PitFamilyIndex = -1; b.m_PitSizeIndex = 0; }, 0},
        {"HED with its weir", [](CDetentionBasin& b) { b.m_HighEarlyDischarge = 1; b.m_HedCrestLevel = 10.5f; b.m_HedCrestLength = 2.0f; }, 1},
        {"HED without a crest level", [](CDetentionBasin& b) { b.m_HighEarlyDischarge = 1; b.m_HedCrestLength = 2.0f; }, 0},
        {"HED without a crest length", [](CDetentionBasin& b) { b.m_HighEarlyDischarge = 1; b.m_HedCrestLevel = 10.5f; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDetentionBasin basin;
        basin.m_StorageLevels = {10.0f, 11.0f};
        basin.m_StorageValues = {100.0f, 200.0f};
        basin.m_OrificeDiameter = "150";
        basin.m_OrificeCentreLevel = "10.1";
        c.change(basin);
        // The flag starts at the opposite of the expected value, so ValidateData has to set it
        // both ways; a rule that only ever cleared it would fail.
        basin.m_DataComplete = 1 - c.complete;
        basin.ValidateData();
        EXPECT_EQ(basin.m_DataComplete, c.complete);
    }
}

TEST_F(BasinTest, ImportedRowCheck)
{
    struct Case {
        std::vector<std::pair<int, std::string>> cells;
        bool ok;
        std::string report;
    };
    // Cells 0, 4, 10 and 11 are enough for a row to pass. Cells 1 and 2 may be missing, but when
    // present they must lie in range.
    const std::vector<std::pair<int, std::string>> required = {{0, "B1"}, {4, "Orifice"}, {10, "1"}, {11, "2"}};
    auto with = [&](std::vector<std::pair<int, std::string>> extra) {
        auto cells = required;
        cells.insert(cells.end(), extra.begin(), extra.end());
        return cells;
    };
    // The limits show in pairs: 999999 passes in cell 2 and 1000000 does not. Refused values are
    // quoted after the name, while a missing required cell gives a single message instead.
    const Case cases[] = {
        {with({{1, "10.5"}, {2, "300"}}), true, "B1 Detention Basin\r\n"},
        {with({}), true, "B1 Detention Basin\r\n"},
        {with({{1, "-999.0"}, {2, "999999"}}), true, "B1 Detention Basin\r\n"},
        {with({{1, "20001"}, {2, "-1"}}), false, "B1 Detention Basin\t?? 20001 ??\t?? -1 ??\r\n"},
        {with({{2, "1000000"}}), false, "B1 Detention Basin\t?? 1000000 ??\r\n"},
        {{{0, "B1"}, {4, "Orifice"}, {11, "2"}}, false, "B1 Data is incomplete\r\n"},
    };
    for (const Case& c : cases) {
        ImportRow row;
        for (const auto& [cell, text] : c.cells) row.SetCell(cell, text);
        // Text from before the call must be gone afterwards, which shows that the report is
        // replaced and not appended to.
        std::string report = "old text";
        EXPECT_EQ(CDetentionBasin::ValidateImportRow(row, report), c.ok) << c.report;
        EXPECT_EQ(report, c.report);
    }
}

TEST_F(BasinTest, SurfaceLevelFromTheTable)
{
    CDetentionBasin basin;
    basin.m_SurfaceLevelText = "keep";
    // An empty table has no level to offer, so the text stays as the user left it.
    basin.SetSurfaceLevelFromTable();
    EXPECT_EQ(basin.m_SurfaceLevelText, "keep");
    basin.m_StorageLevels = {10.0f, 12.25f};
    basin.m_StorageValues = {1.0f, 2.0f};
    basin.SetSurfaceLevelFromTable();
    // The level of the last row is used, written with three decimals: 12.25 becomes "12.250".
    EXPECT_EQ(basin.m_SurfaceLevelText, "12.250");
}

TEST_F(BasinTest, DataRowsByOutletType)
{
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = "Grated sump";
    auto size = std::make_unique<CPitSize>();
    size->m_Name = "900 x 900";
    family->AppendSize(std::move(size));
    g_PitFamilyList.push_back(std::move(family));
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 5000.0;

    CDetentionBasin basin;
    basin.SetName("B2");
    basin.m_Id = 17;
    basin.m_X = 150.0;   // map X (150 - 50) / 2 + 1000 = 1050
    basin.m_Y = 30.0;    // map Y (50 - 30) / 2 + 5000 = 5010
    basin.m_StorageLevels = {10.0f, 10.5f, 11.25f};
    basin.m_StorageValues = {100.0f, 150.0f, 400.0f};
    basin.m_EntryLoss = 0.6f;
    basin.m_OrificeDiameter = "225";
    basin.m_OrificeCentreLevel = "10.1";
    basin.m_PitFamilyIndex = 0;
    basin.m_PitSizeIndex = 0;

    // The first storage row shares a line with the basin's other data. Each further row gets a
    // line of its own, with the name column left empty.
    const std::string rows = "\t10.5\t150\r\n\t11.25\t400\r\n";
    struct Case {
        int outlet;
        int hed;
        std::string first;
    };
    // The basin holds orifice and pit data throughout, but only the columns of the chosen outlet
    // type are filled. Empty columns keep their tabs, so that the coordinates stay in the same
    // place.
    const Case cases[] = {
        {0, 0, "B2\t10\t100\t\tOrifice\t\t225\t10.1\t\t\t1050.000\t5010.000\tNo\t\t\t17\r\n"},
        {1, 1, "B2\t10\t100\t\tCulvert\t0.6\t\t\t\t\t1050.000\t5010.000\tYes\t10.8\t4\t17\r\n"},
        {2, 0, "B2\t10\t100\t\tCulvert\t0.6\t\t\t\t\t1050.000\t5010.000\tNo\t\t\t17\r\n"},
        {3, 0, "B2\t10\t100\t\tNone\t\t\t\t\t\t1050.000\t5010.000\tNo\t\t\t17\r\n"},
        {4, 0, "B2\t10\t100\t\tPit/Sump\t\t\t\tGrated sump\t900 x 900\t1050.000\t5010.000\tNo\t\t\t17\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outlet);
        basin.m_OutletType = c.outlet;
        basin.m_HighEarlyDischarge = c.hed;
        // The crest is set in each case, yet it appears only beside "Yes"; with early discharge
        // off both of its columns stay empty.
        basin.m_HedCrestLevel = 10.8f;
        basin.m_HedCrestLength = 4.0f;
        basin.m_DataComplete = 1;
        std::string text;
        basin.FormatDataRowWithId(text);
        EXPECT_EQ(text, c.first + rows);
    }

    // A pit/sump outlet whose family does not resolve writes empty names.
    basin.m_OutletType = 4;
    basin.m_HighEarlyDischarge = 0;
    // The list holds one family, so index 5 finds nothing. The row is still written, with the two
    // name columns empty.
    basin.m_PitFamilyIndex = 5;
    std::string text;
    basin.FormatDataRowWithId(text);
    EXPECT_EQ(text, "B2\t10\t100\t\tPit/Sump\t\t\t\t\t\t1050.000\t5010.000\tNo\t\t\t17\r\n" + rows);

    // An incomplete basin, or one without a table, gives its name only.
    basin.m_DataComplete = 0;
    // The text still holds the previous row, and the expected result contains none of it, so the
    // method replaces its argument.
    basin.FormatDataRowWithId(text);
    EXPECT_EQ(text, "B2\r\n");
    basin.m_DataComplete = 1;
    // The basin is marked complete again, which leaves the missing table as the only reason for
    // writing the name alone.
    basin.m_StorageLevels.clear();
    basin.m_StorageValues.clear();
    basin.FormatDataRowWithId(text);
    EXPECT_EQ(text, "B2\r\n");
}

// Takes the basin through the whole network section, where the reader has to make the object from
// its stored kind before the record is read into it.
TEST_F(BasinTest, NetworkSectionRoundTripWithABasin)
{
    shapelist list;
    auto* basin = new CDetentionBasin();
    FillBasin(*basin);
    list.AddShape(basin);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const Bytes written = out.GetBytes();

    shapelist read;
    CArchive in(written, "network.pvx");
    read.Serialize(in);
    const CDetentionBasin* readBasin = nullptr;
    // Walks the list by its links and picks the basin by type, so other elements in the list would
    // not disturb the search.
    for (cadshape* e = read.m_Head; e; e = e->m_Next)
        if (auto* b = dynamic_cast<CDetentionBasin*>(e)) readBasin = b;
    ASSERT_NE(readBasin, nullptr);
    EXPECT_EQ(readBasin->GetName(), "Pond A");
    EXPECT_EQ(readBasin->m_StorageValues, basin->m_StorageValues);

    CArchive again(CArchive::store);
    read.Serialize(again);
    // Writing the network that was read must give the same bytes, which also covers what the list
    // stores around the basin.
    EXPECT_EQ(again.GetBytes(), written);
    // Both lists are emptied last, since the pointers compared above refer to elements inside
    // them.
    read.DeleteAll(nullptr);
    list.DeleteAll(nullptr);
}

} // namespace
