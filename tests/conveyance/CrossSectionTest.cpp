/*
 * Checks a channel cross-section's geometry, its hydraulic results and its binary record against
 * values worked out by hand from simple shapes such as a rectangle and a vee. The geometry tests
 * set the points first, since the areas, widths and levels asked for afterwards come from them.
 * The record tests either write a section and read it back, or read bytes assembled field by field
 * for an older layout. What a read expects is steered by process-wide globals for the form, the
 * file version and the block format, so those tests set them before reading. The values they leave
 * behind carry over to the tests that run next.
 */
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Version.h"

#include "model/RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A channel 2 m wide with vertical sides 10 m high.
void MakeRectangle(CCrossSection& section)
{
    // The first list holds X and the second the level at that X. Two points sharing an X make a
    // vertical wall, here at X 0 and X 2, with the bed at level 0, so level and depth are the same
    // number until the section is shifted.
    section.SetPoints({0.0f, 0.0f, 2.0f, 2.0f}, {10.0f, 0.0f, 0.0f, 10.0f});
    section.m_MainN = "0.015";
}

// Serialize both writes and reads, depending on the mode of the archive, so the section cannot be
// passed as const.
std::vector<std::uint8_t> Store(CCrossSection& section)
{
    CArchive ar(CArchive::store);
    section.Serialize(ar);
    return ar.GetBytes();
}

// Results for the three subsections side by side, plus one top width for the whole section. With
// no banks set, the entire channel is counted under index 0.
struct Geometry {
    double area[3], perimeter[3], width;
};

// Takes a water level, not a depth. The two differ as soon as the lowest point is not at 0.
Geometry At(const CCrossSection& section, double level)
{
    Geometry g{};
    section.ComputeSubsectionGeometry(level, g.area[0], g.area[1], g.area[2], g.perimeter[0], g.perimeter[1],
                                      g.perimeter[2], g.width);
    return g;
}

TEST(CrossSectionTest, NewSectionRecordAndCopy)
{
    CCrossSection section;
    section.m_Name = "Kerb";
    // With no points the count is 0 and no coordinate pairs follow, neither after the count nor
    // after the eight texts, where the working points would stand. The 999999 values mark levels
    // not yet set, and -1 stands for the id and the two safe widths.
    const auto expected = RecordBytes()
                              .Int(0).Float(999999.0f).Float(0.0f).Float(0.0f).Float(0.0f)
                              .Text("").Text("").Text("").Text("").Text("").Text("").Text("").Text("")
                              .Float(999999.0f).Text("Kerb").Int(-1).Text("1")
                              .Float(0.3f).Float(0.3f).Float(0.6f).Int(0).Int(0).Float(-1.0f).Float(-1.0f).Int(0)
                              .Get();
    EXPECT_EQ(Store(section), expected);
    const CCrossSection copy(section);
    // A copy does not carry everything over: the factor is "1" and the name "Kerb" in the source,
    // yet both are empty in the copy.
    EXPECT_EQ(copy.m_FlowCorrectionFactor, "");
    EXPECT_EQ(copy.m_Name, "");
    EXPECT_EQ(copy.m_Id, -1);
}

TEST(CrossSectionTest, GeometryOfRectangleAndVee)
{
    CCrossSection rectangle;
    MakeRectangle(rectangle);
    Geometry g = At(rectangle, 0.5);
    // Water 0.5 deep and 2 wide gives an area of 1.0. The wetted perimeter is the bed plus both
    // walls, 0.5 + 2 + 0.5 = 3.0, and leaves out the free surface.
    EXPECT_NEAR(g.area[0], 1.0, 1e-6);
    EXPECT_NEAR(g.perimeter[0], 3.0, 1e-6);
    EXPECT_NEAR(g.width, 2.0, 1e-6);

    CCrossSection vee;
    vee.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
    // Each side runs 2 across for 1 up, so the top width is 4 times the depth: 0.5 gives 2, and
    // the inverse for a width of 3 gives 0.75.
    EXPECT_FLOAT_EQ(vee.TopWidthAtDepth(0.5f), 2.0f);
    EXPECT_NEAR(vee.FindDepthForTopWidth(3.0), 0.75, 0.001);
    // Above the points the water rises against the extended end slopes.
    EXPECT_NEAR(At(vee, 2.0).width, 8.0, 1e-3);
}

TEST(CrossSectionTest, FlatEndGivesFarWallAndLidClosesTheTop)
{
    CCrossSection section;
    section.SetPoints({0.0f, 1.0f, 3.0f, 4.0f}, {1.0f, 1.0f, 0.0f, 1.0f});
    // The first segment is level, so extending it outwards would never reach higher water. A
    // working point far out at X -99999 closes that side instead.
    EXPECT_FLOAT_EQ(section.m_WorkX[0], -99999.0f);
    EXPECT_GT(At(section, 50000.0).width, 50000.0);

    CCrossSection box;
    MakeRectangle(box);
    box.m_LidLevel = 1.0f;
    const Geometry g = At(box, 3.0);
    // With the water at 3 and the lid at 1 the section runs full: there is no free surface, so the
    // width is 0, and the area stops at 2 x 1. The perimeter now counts the lid too: bed 2, walls
    // 1 + 1, lid 2.
    EXPECT_EQ(g.width, 0.0);
    EXPECT_NEAR(g.area[0], 2.0, 1e-6);
    EXPECT_NEAR(g.perimeter[0], 2.0 + 2.0 + 2.0, 1e-6);
}

TEST(CrossSectionTest, CriticalLevelOfARectangle)
{
    CCrossSection section;
    MakeRectangle(section);
    // A tiny flow returns exactly 0 instead of its computed depth, which would be about 0.0019 m
    // here.
    EXPECT_EQ(section.FindCriticalLevel(0.0005f), 0.0);
    struct Case { float flow; };
    for (const Case c : {Case{0.2f}, Case{1.0f}, Case{4.0f}}) {
        const double q = c.flow / 2.0;
        // Critical depth of a rectangle is the cube root of q²/g, with q the flow per metre of
        // width. A flow of 4 gives q = 2 and a depth of about 0.74 m. The tolerance is 0.4 % plus
        // 1 mm because the method searches for the level in steps and stops when close enough.
        const double expected = std::cbrt(q * q / 9.8);
        EXPECT_NEAR(section.FindCriticalLevel(c.flow), expected, 0.004 * expected + 0.001) << c.flow;
    }
    // A channel below the datum keeps its negative critical level.
    section.ShiftLevels(-5.0f);
    EXPECT_NEAR(section.FindCriticalLevel(1.0f), -5.0 + std::cbrt(0.25 / 9.8), 0.002);
}

TEST(CrossSectionTest, ACriticalLevelSearchThatRunsOutOfPassesIsReported)
{
    CScriptedServices services;
    // Declared after the services it refers to, so it is destroyed before them.
    ScopedServices use(services.Services());
    ClearShownMessages();
    // 5,000 m³/s in the 2 m rectangle has its critical depth at (2500² / 9.8)^(1/3) = 86.1 m. The search
    // starts 0.3 m above the first point, at 10.3 m, where the Froude number is far above 1, and climbs
    // at most 1 m a pass: after its 51 passes it stands at 61.3 m.
    CCrossSection section;
    MakeRectangle(section);
    section.m_ChannelDistance = "120";
    EXPECT_NEAR(section.FindCriticalLevel(5000.0f), 10.3 + 51.0, 1e-9);
    // While the name is empty the message identifies the section by its distance. Once a name is
    // set, the name is used even though the distance is still there.
    section.m_Name = "Kerb";
    section.FindCriticalLevel(5000.0f);
    EXPECT_EQ(services.Messages().Texts(),
              (std::vector<std::string>{
                  "The critical level of the cross-section at 120 m was not found in 51 passes; the last estimate "
                  "is used.",
                  "The critical level of cross-section Kerb was not found in 51 passes; the last estimate is used."}));
    // A search that settles says nothing.
    services.Messages().Clear();
    // The critical depth for this flow is about 0.74 m, well below the starting level of 10.3 m,
    // so the search has to come down and settles within its passes.
    section.FindCriticalLevel(4.0f);
    EXPECT_EQ(services.Messages().Count(), 0);
    ClearShownMessages();
}

TEST(CrossSectionTest, ManningFlowOfARectangle)
{
    CCrossSection section;
    MakeRectangle(section);
    // Manning's formula: area x R^(2/3) x sqrt(slope) / n. The hydraulic radius R is area 1.0 over
    // perimeter 3.0, which gives a flow of about 1.01 m³/s.
    const double expected = 1.0 * std::pow(1.0 / 3.0, 2.0 / 3.0) * std::sqrt(0.001) / 0.015;
    EXPECT_NEAR(section.ComputeManningFlow(0.5, 0.001), expected, 1e-4);
}

TEST(CrossSectionTest, DatabaseFormReadBack)
{
    g_SerializingProjectFile = 0;
    g_DataBaseFormat = 21;
    struct Case { int byWidth; float widthMajor; float depthMajor; float expectWidth; float expectDepth; };
    // The by-width flag decides which of the two stored values wins, and the other is worked out
    // again from the shape. In this vee the width is 4 times the depth: with flag 0 the depth 0.25
    // turns the width 99 into 1.0, and with flag 1 the width 3 turns the depth 0.1 into 0.75.
    for (const Case c : {Case{0, 99.0f, 0.25f, 1.0f, 0.25f}, Case{1, 3.0f, 0.1f, 3.0f, 0.75f}}) {
        CCrossSection section;
        section.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
        section.ComputeBedLevel();
        section.m_SafeDepthMajor = c.depthMajor;
        section.m_SafeWidthMajor = c.widthMajor;
        section.m_SafeByWidth = c.byWidth;
        CArchive in(Store(section));
        CCrossSection read;
        read.Serialize(in);
        EXPECT_TRUE(in.IsBufferEmpty());
        EXPECT_FLOAT_EQ(read.m_SafeWidthMajor, c.expectWidth) << c.byWidth;
        EXPECT_NEAR(read.m_SafeDepthMajor, c.expectDepth, 0.0015) << c.byWidth;
        EXPECT_EQ(read.m_WorkX, section.m_WorkX);
    }
}

TEST(CrossSectionTest, OldDatabaseRecordWithBankOnTheWrongSide)
{
    g_SerializingProjectFile = 0;
    g_DataBaseFormat = 12;
    CCrossSection section;
    // The bed lies right of the right bank at X 2.
    section.SetPoints({0.0f, 2.0f, 4.0f, 6.0f}, {2.0f, 1.0f, 0.0f, 2.0f});
    // Taken literally, the main channel would end at X 2 while the lowest point is at X 4, inside
    // the right overbank.
    section.m_RightBankX = "2";
    section.m_ROBn = "0.05";
    section.m_MainN = "0.02";
    auto bytes = Store(section);
    // Storing writes the newest layout even with format 12 set, and later formats only appended
    // fields, so cutting the tail gives the old record. From the end these are two safe widths and
    // their flag, two presence flags, three safe depth values, and the factor "1" as a length byte
    // and one character.
    bytes.resize(bytes.size() - 4 * 3 - 4 * 2 - 4 * 3 - 2); // without the fields of later formats
    CArchive in(bytes);
    CCrossSection read;
    read.Serialize(in);
    EXPECT_TRUE(in.IsBufferEmpty());
    // Reading moves the roles one place left: the old main channel becomes the left overbank with
    // its n of 0.02, and the old right overbank, from X 2 to the last point at X 6, becomes the
    // main channel with n 0.05.
    EXPECT_EQ(read.m_LOBPresent, 1);
    EXPECT_EQ(read.m_ROBPresent, 0);
    EXPECT_EQ(read.m_LOBn, "0.02");
    EXPECT_EQ(read.m_MainN, "0.05");
    EXPECT_EQ(read.m_LeftBankX, "2");
    EXPECT_EQ(read.m_RightBankX, "6");
    g_DataBaseFormat = 21;
}

// The record's optional fields, each present or absent as a file of some version or format holds
// them, read back at their thresholds on either side.
struct StoredFields {
    // Listed in the order in which they stand in the record. safe covers three floats, flags two
    // integers, and widths two floats plus the by-width integer.
    bool bank, lid, name, id, factor, safe, flags, widths;
};

// A V-shaped channel 4 m wide and 2 m deep whose fields all differ from a new section's.
std::vector<std::uint8_t> RecordWith(const StoredFields& p, int safeByWidth)
{
    CCrossSection v;
    v.SetPoints({0.0f, 2.0f, 4.0f}, {2.0f, 0.0f, 2.0f});
    RecordBytes b;
    b.Int(3);
    for (int i = 0; i < 3; ++i) b.Float(v.m_UserX[static_cast<std::size_t>(i)]).Float(v.m_UserRL[static_cast<std::size_t>(i)]);
    b.Float(0.0f);
    if (p.bank) b.Float(1.5f);
    b.Float(0.1f).Float(0.3f);
    b.Text("").Text("").Text("").Text("").Text("12.5").Text("0.02").Text("").Text("");
    // The working points have no count of their own, so the reader must know their number from the
    // point count at the start.
    for (std::size_t i = 0; i < v.m_WorkX.size(); ++i) b.Float(v.m_WorkX[i]).Float(v.m_WorkRL[i]);
    if (p.lid) b.Float(1.8f);
    if (p.name) b.Text("Swale");
    if (p.id) b.Int(4);
    if (p.factor) b.Text("1.2");
    if (p.safe) b.Float(0.25f).Float(0.2f).Float(0.5f);
    if (p.flags) b.Int(0).Int(0);
    // These widths contradict the stored depths on purpose. The sides rise 1 in 1, so the width is
    // twice the depth and 0.25 and 0.2 would give 0.5 and 0.4. The test can thus tell which value
    // won.
    if (p.widths) b.Float(1.0f).Float(3.0f).Int(safeByWidth);
    return b.Get();
}

TEST(CrossSectionTest, ProjectAndDatabaseFormsAtEveryThreshold)
{
    struct Case {
        bool projectForm;
        const char* version;
        int format;
        StoredFields stored;
    };
    // Rows come in pairs around a threshold: the last version without a field, then the first with
    // it. Versions order as decimal numbers, so 2000.2 means 2000.20 and falls between 2000.19 and
    // 2000.24. In the database form, format 12 brings four fields at once.
    const Case cases[] = {
        // Project form: the file version decides (the bank level also follows an old block's format).
        {true, "1.15", 1, {false, false, false, false, false, false, false, false}},
        {true, "1.16", 1, {true, false, false, false, false, false, false, false}},
        {true, "98.61", 1, {true, false, false, false, false, false, false, false}},
        {true, "98.62", 1, {true, true, false, false, false, false, false, false}},
        {true, "2000.18", 1, {true, true, false, false, false, false, false, false}},
        {true, "2000.19", 1, {true, true, true, false, false, false, false, false}},
        {true, "2000.2", 1, {true, true, true, true, false, false, false, false}},
        {true, "2000.24", 1, {true, true, true, true, false, false, false, false}},
        {true, "2000.25", 1, {true, true, true, true, true, false, false, false}},
        {true, "2001", 1, {true, true, true, true, true, false, false, false}},
        {true, "2001.01", 1, {true, true, true, true, true, true, false, false}},
        {true, "2010.06", 1, {true, true, true, true, true, true, false, false}},
        {true, "2010.07", 1, {true, true, true, true, true, true, true, false}},
        {true, "2016.13", 1, {true, true, true, true, true, true, true, false}},
        {true, "2016.14", 1, {true, true, true, true, true, true, true, true}},
        {true, "1.1", 12, {true, false, false, false, false, false, false, false}},
        // Database form: the block's format decides.
        {false, "1.1", 11, {false, false, false, false, false, false, false, false}},
        {false, "1.1", 12, {true, true, true, true, false, false, false, false}},
        {false, "1.1", 13, {true, true, true, true, true, false, false, false}},
        {false, "1.1", 14, {true, true, true, true, true, true, false, false}},
        {false, "1.1", 19, {true, true, true, true, true, true, false, false}},
        {false, "1.1", 20, {true, true, true, true, true, true, true, false}},
        {false, "1.1", 21, {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.projectForm ? "project " : "database ") + c.version + " / " +
                                 std::to_string(c.format);
        g_SerializingProjectFile = c.projectForm ? 1 : 0;
        g_FileVersion = c.version;
        g_DataBaseFormat = c.format;
        CArchive in(RecordWith(c.stored, 0));
        CCrossSection read;
        read.Serialize(in);
        // Leftover bytes would mean that a stored field was not read for this version or format.
        EXPECT_TRUE(in.IsBufferEmpty()) << what;
        const StoredFields& p = c.stored;
        EXPECT_EQ(read.m_BankLevel, p.bank ? 1.5f : 0.0f) << what;
        EXPECT_EQ(read.m_MainN, "0.02") << what;
        EXPECT_EQ(read.m_ChannelDistance, "12.5") << what;
        EXPECT_EQ(read.m_LidLevel, p.lid ? 1.8f : 999999.0f) << what;
        EXPECT_EQ(read.m_Name, p.name ? "Swale" : "") << what;
        EXPECT_EQ(read.m_Id, p.id ? 4 : -1) << what;
        EXPECT_EQ(read.m_FlowCorrectionFactor, p.factor ? "1.2" : "1") << what;
        EXPECT_EQ(read.m_SafeDepthMajor, p.safe ? 0.25f : 0.3f) << what;
        EXPECT_EQ(read.m_SafeDepthMinor, p.safe ? 0.2f : 0.3f) << what;
        EXPECT_EQ(read.m_SafeDepthVelocity, p.safe ? 0.5f : 0.6f) << what;
        // Widths follow from the depths (top width 2 x depth) except in project files of 2010.06 and
        // older, which keep the new section's -1.
        const bool derived = !c.projectForm || VersionNumber(c.version) > 2010.06;
        // Depths win while the by-width flag is 0, so even the widths 1.0 and 3.0 stored from
        // 2016.14 on are replaced, by 0.5 and 0.4. Format 11 stores neither, and its default depth
        // of 0.3 gives 0.6.
        EXPECT_FLOAT_EQ(read.m_SafeWidthMajor, derived ? 2.0f * read.m_SafeDepthMajor : -1.0f) << what;
        EXPECT_FLOAT_EQ(read.m_SafeWidthMinor, derived ? 2.0f * read.m_SafeDepthMinor : -1.0f) << what;
        EXPECT_EQ(read.m_SafeByWidth, 0) << what;
    }
    // Stored safe widths with the by-width flag give the depths back (3 decimals).
    for (const Case& c : {Case{true, "2016.14", 1, {true, true, true, true, true, true, true, true}},
                          Case{false, "1.1", 21, {true, true, true, true, true, true, true, true}}}) {
        g_SerializingProjectFile = c.projectForm ? 1 : 0;
        g_FileVersion = c.version;
        g_DataBaseFormat = c.format;
        CArchive in(RecordWith(c.stored, 1));
        CCrossSection read;
        read.Serialize(in);
        EXPECT_TRUE(in.IsBufferEmpty()) << c.version;
        EXPECT_EQ(read.m_SafeByWidth, 1) << c.version;
        EXPECT_FLOAT_EQ(read.m_SafeWidthMajor, 1.0f) << c.version;
        // Here the stored widths 1.0 and 3.0 win and are halved to depths of 0.5 and 1.5,
        // replacing the stored 0.25 and 0.2. The tolerance allows for the rounding.
        EXPECT_NEAR(read.m_SafeDepthMajor, 0.5f, 0.0015) << c.version;
        EXPECT_NEAR(read.m_SafeDepthMinor, 1.5f, 0.0015) << c.version;
    }
    // The globals outlive the test, so they are left at the database form and the newest layout.
    g_SerializingProjectFile = 0;
    g_FileVersion = "2020.05";
    g_DataBaseFormat = 21;
}

// A section written in the newest form reads back field for field in either form.
TEST(CrossSectionTest, RecordRoundTripInBothForms)
{
    for (int projectForm : {0, 1}) {
        g_SerializingProjectFile = projectForm;
        g_FileVersion = "2020.05";
        g_DataBaseFormat = 21;
        CCrossSection section;
        section.SetPoints({0.0f, 1.0f, 3.0f, 5.0f, 6.0f}, {2.0f, 1.0f, 0.0f, 1.0f, 2.0f});
        section.ComputeBedLevel();
        section.m_BankLevel = 2.0f;
        section.m_LidLevel = 1.9f;
        // The lowest point, X 3, lies between the banks at 1 and 5, and the banks and n values are
        // expected back unswapped.
        section.m_LeftBankX = "1";
        section.m_RightBankX = "5";
        section.m_LOBn = "0.05";
        section.m_ROBn = "0.06";
        section.m_MainN = "0.03";
        section.m_ChannelDistance = "20";
        section.m_LOBDistance = "21";
        section.m_ROBDistance = "22";
        section.m_ContractionCoef = 0.1f;
        section.m_ExpansionCoef = 0.3f;
        section.m_Name = "Creek";
        section.m_Id = 2;
        section.m_FlowCorrectionFactor = "1.1";
        section.m_LOBPresent = 1;
        section.m_ROBPresent = 1;
        const auto bytes = Store(section);
        CArchive in(bytes);
        CCrossSection read;
        read.Serialize(in);
        EXPECT_TRUE(in.IsBufferEmpty()) << projectForm;
        EXPECT_EQ(read.m_UserX, section.m_UserX);
        EXPECT_EQ(read.m_UserRL, section.m_UserRL);
        EXPECT_EQ(read.m_WorkX, section.m_WorkX);
        EXPECT_EQ(read.m_WorkRL, section.m_WorkRL);
        EXPECT_EQ(read.m_BedLevel, 0.0f);
        EXPECT_EQ(read.m_BankLevel, 2.0f);
        // Floats are stored in binary, so even 1.9 must come back exactly and needs no tolerance.
        EXPECT_EQ(read.m_LidLevel, 1.9f);
        EXPECT_EQ(read.m_LeftBankX, "1");
        EXPECT_EQ(read.m_RightBankX, "5");
        EXPECT_EQ(read.m_LOBn, "0.05");
        EXPECT_EQ(read.m_ROBn, "0.06");
        EXPECT_EQ(read.m_LOBDistance, "21");
        EXPECT_EQ(read.m_ROBDistance, "22");
        EXPECT_EQ(read.m_ContractionCoef, 0.1f);
        EXPECT_EQ(read.m_ExpansionCoef, 0.3f);
        EXPECT_EQ(read.m_Name, "Creek");
        EXPECT_EQ(read.m_Id, 2);
        EXPECT_EQ(read.m_FlowCorrectionFactor, "1.1");
        EXPECT_EQ(read.m_LOBPresent, 1);
        EXPECT_EQ(read.m_ROBPresent, 1);
    }
    g_SerializingProjectFile = 0;
}

TEST(CrossSectionTest, SymmetryOfCrownedSections)
{
    struct Case { const char* what; std::vector<float> x, rl; bool symmetric; };
    // The true case has a raised middle point with both halves mirrored around it. Each false case
    // breaks something: no middle point, a middle that is the lowest point, a level 0.01 higher on
    // one side, or mirrored levels with the crown at X 4.5 instead of 4.
    const std::vector<Case> cases = {
        {"crowned road", {0, 1, 4, 7, 8}, {0.3f, 0.15f, 0.3f, 0.15f, 0.3f}, true},
        {"even point count", {0, 1, 3, 4}, {0.3f, 0.15f, 0.15f, 0.3f}, false},
        {"vee", {0, 2, 4}, {1, 0, 1}, false},
        {"uneven sides", {0, 1, 4, 7, 8}, {0.3f, 0.15f, 0.3f, 0.16f, 0.3f}, false},
        {"crown off centre", {0, 1, 4.5f, 7, 8}, {0.3f, 0.15f, 0.3f, 0.15f, 0.3f}, false},
    };
    for (const Case& c : cases) {
        CCrossSection section;
        section.SetPoints(c.x, c.rl);
        EXPECT_EQ(section.IsSymmetric(), c.symmetric) << c.what;
    }
}

TEST(CrossSectionTest, WaterEdgesDepthsAndVelocity)
{
    CCrossSection vee;
    vee.SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
    double left = 0.0, right = 0.0;
    vee.FindWaterEdges(0.5, left, right);
    EXPECT_NEAR(left, 1.0, 1e-6);
    EXPECT_NEAR(right, 3.0, 1e-6);
    // At X 1 the bed is at 0.5, so water at 0.8 is 0.3 deep. At X 0.5 the bed is at 0.75, above
    // water at 0.2, and the depth is 0 rather than negative.
    EXPECT_NEAR(vee.GetWaterDepthAtOffset(0.8, 1.0), 0.3, 1e-6);
    EXPECT_EQ(vee.GetWaterDepthAtOffset(0.2, 0.5), 0.0);

    CCrossSection rectangle;
    MakeRectangle(rectangle);
    // The arguments are level and flow: 1.5 m³/s through an area of 1.0 m² gives 1.5 m/s.
    EXPECT_NEAR(rectangle.ComputeMainChannelVelocity(0.5, 1.5), 1.5, 1e-5);
    // The strip uses its depth of 0.5 in place of the hydraulic radius of 1/3, so k is about 42.
    // The exponent must stay 0.6667: with an exact 2/3 the cube would differ by about 7 parts in
    // 100,000, far beyond the tolerance of one in a million.
    const double k = 1.0 * std::pow(0.5, 0.6667) / 0.015;
    EXPECT_NEAR(rectangle.ComputeStripEnergySum(0.5), k * k * k, 1e-6 * k * k * k);
}

TEST(CrossSectionTest, FloodWidthsFromTheLowestPoint)
{
    struct Case { const char* what; std::vector<float> x, rl; double depth, left, right; };
    // Widths are measured to each side of the lowest point. The lopsided section rises 1 in 1 on
    // the left and 1 in 2 on the right, so a depth of 0.5 reaches 0.5 and 1.0. A depth of 0.0005
    // counts as dry, although the vee would hold water 0.001 wide on each side.
    const std::vector<Case> cases = {
        {"vee", {0, 2, 4}, {1, 0, 1}, 0.5, 1.0, 1.0},
        {"flat bed, measured from its middle", {0, 1, 3, 4}, {1, 0, 0, 1}, 0.5, 1.5, 1.5},
        {"lopsided", {0, 1, 5}, {1, 0, 2}, 0.5, 0.5, 1.0},
        {"too shallow", {0, 2, 4}, {1, 0, 1}, 0.0005, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        CCrossSection section;
        section.SetPoints(c.x, c.rl);
        // Starting from -1 makes the dry case fail if the call leaves the outputs untouched.
        double left = -1.0, right = -1.0;
        section.GetFloodWidthsAtDepth(c.depth, left, right);
        EXPECT_NEAR(left, c.left, 1e-6) << c.what;
        EXPECT_NEAR(right, c.right, 1e-6) << c.what;
    }
}

} // namespace
