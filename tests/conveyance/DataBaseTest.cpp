/*
 * Checks the pipe, pit and overflow section data base by writing the globals through a storing
 * archive, reading the bytes back through a loading one and comparing the result. Some tests use
 * blocks spelled out byte by byte, to reach old formats, damaged data and values the writer would
 * not give. Others go through real files in the test output directory to cover saving, loading,
 * the connection text and replacing the default data base. The lists are globals shared by all
 * tests, so the fixture empties them before and after each one, and several tests call SetUp
 * midway so that what they then see can only come from the bytes read.
 */
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"

#include "model/RecordBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Holds the helpers that move the global lists to and from bytes. SerializeDataBase works in both
// directions, and the archive it is given decides which, so Write and Read differ only in how they
// build that archive.
class DataBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_PipeTypeList.RemoveAll();
        g_PipeTypeList.m_Title.clear();
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        g_OverflowCrossSectionList.clear();
        // Pit format 1 makes Write use the family layout. The 17-byte block and the family round
        // trips depend on it, and a test that reads an older block leaves 0 here until the next
        // SetUp.
        g_PitDataFormat = 1;
        // Sizes read from formats without a stored slope take this value, so the format 1 test
        // expects 0.005 on its size.
        g_MinPipeSlope = 0.005f;
    }
    // Runs the same clearing again, so records and the pit format of the last test do not reach
    // tests outside this fixture.
    void TearDown() override { SetUp(); }

    static std::vector<std::uint8_t> Write()
    {
        CArchive ar(CArchive::store);
        g_PipeTypeList.SerializeDataBase(ar);
        return ar.GetBytes();
    }
    // The bytes are taken by value because the archive takes them over; a caller that still needs
    // its block, such as the round trip test, passes a copy. An exception from the reader passes
    // through to the caller.
    static void Read(std::vector<std::uint8_t> bytes)
    {
        CArchive ar(std::move(bytes), "test.db1");
        g_PipeTypeList.SerializeDataBase(ar);
    }

    // A data base with two types, a pit family with both tables and two sections.
    static void FillSample()
    {
        g_PipeTypeList.m_Title = "Sample";
        auto rcp = std::make_unique<CPipeType>();
        rcp->m_Name = "RCP";
        rcp->m_n = 0.013f;
        for (const char* name : {"300", "375"}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = name;
            size->m_InternalDiameter = static_cast<float>(std::atof(name));
            size->m_MinSlope = 0.004f;
            size->m_TrenchWidth = "700";
            rcp->AppendSize(size);
        }
        g_PipeTypeList.AppendType(std::move(rcp));
        auto box = std::make_unique<CPipeType>();
        box->m_Name = "Box";
        box->m_Shape = 1;
        // This size keeps its nominal size unset, as a box is given by width and height. The
        // connection text therefore shows the type name and a tab with nothing after it.
        auto size = std::make_unique<CPipeSize>();
        size->m_Width = 1.2f;
        size->m_Height = 0.6f;
        size->m_ExcludedFromDesign = 1;
        box->AppendSize(size);
        g_PipeTypeList.AppendType(std::move(box));

        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Grate";
        auto pit = std::make_unique<CPitSize>();
        pit->m_Name = "S1";
        pit->m_Comment = "kerb inlet";
        pit->m_OnGradeFlow = {0.0f, 0.1f};
        pit->m_OnGradeCaptured = {0.0f, 0.05f};
        pit->m_SagDepth = {0.0f, 0.2f};
        pit->m_SagCapacity = {0.0f, 0.3f};
        family->AppendSize(std::move(pit));
        g_PitFamilyList.push_back(std::move(family));

        for (const char* name : {"Kerb", "Swale"}) {
            auto section = std::make_unique<CCrossSection>();
            section->m_Name = name;
            // The list size before the push is the position the section will get: 0 for Kerb, 1
            // for Swale. Ids that match positions let a read leave the renumbered flag at 0.
            section->m_Id = static_cast<int>(g_OverflowCrossSectionList.size());
            // A V-shaped section with its lowest point at 0 and sides that run 2 across for 1 up,
            // so the top width is four times the depth: a depth of 0.3 gives 1.2.
            section->SetPoints({0.0f, 2.0f, 4.0f}, {1.0f, 0.0f, 1.0f});
            section->m_MainN = "0.015";
            section->ComputeBedLevel();
            section->m_SafeWidthMajor = section->m_SafeWidthMinor = 1.2f; // top width at the safe depths
            g_OverflowCrossSectionList.push_back(std::move(section));
        }
    }
};

TEST_F(DataBaseTest, EmptyDataBaseIsSeventeenBytes)
{
    // Format 21 and a type count of 0 in two bytes each, pit format 1 in four, one byte for the
    // empty title, then family and section counts of 0 in four bytes each: 2 + 2 + 4 + 1 + 4 + 4 =
    // 17.
    const std::vector<std::uint8_t> expected = {0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Write(), expected);
    EXPECT_EQ(g_DataBaseFormat, 21);
}

TEST_F(DataBaseTest, WriteReadWriteGivesIdenticalBytesAndRecords)
{
    FillSample();
    const auto first = Write();
    // Empties the lists between the two writes; without it the second write could match the first
    // even if the read did nothing.
    SetUp();
    Read(first);
    EXPECT_EQ(Write(), first);
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 2);
    EXPECT_EQ(g_PipeTypeList.m_Title, "Sample");
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, "RCP");
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->GetSize(1)->m_NominalSize, "375");
    EXPECT_EQ(g_PipeTypeList.GetPipeType(1)->GetSize(0)->m_ExcludedFromDesign, 1);
    ASSERT_EQ(g_PitFamilyList.size(), 1u);
    EXPECT_EQ(g_PitFamilyList[0]->GetSize(0)->m_SagCapacity, (std::vector<float>{0.0f, 0.3f}));
    ASSERT_EQ(g_OverflowCrossSectionList.size(), 2u);
    EXPECT_EQ(g_OverflowCrossSectionList[1]->m_Name, "Swale");
    EXPECT_EQ(g_CrossSectionIdsRenumbered, 0);
}

TEST_F(DataBaseTest, FormatOneFileReadsWithDefaults)
{
    // Starts from the current format so that the 1 expected after the read must have come from the
    // file.
    g_DataBaseFormat = 21;
    // Format 1 and one type in two bytes each, the name and k, a two-byte size count of 1, then
    // the nominal size and diameter. Title, n, C, cover, shape and the later size fields are
    // absent and must come from defaults.
    const auto bytes = RecordBytes().Append({1, 0, 1, 0}).Text("RCP").Float(0.6f).Append({1, 0}).Text("375").Float(375.0f).Get();
    // Gives the list one record, so that the check at the end can tell a list left alone from one
    // that was emptied.
    g_OverflowCrossSectionList.push_back(std::make_unique<CCrossSection>());
    Read(bytes);
    const CPipeType* type = g_PipeTypeList.GetPipeType(0);
    ASSERT_NE(type, nullptr);
    EXPECT_FLOAT_EQ(type->m_k, 0.6f);
    EXPECT_FLOAT_EQ(type->m_n, 0.012f);
    EXPECT_FLOAT_EQ(type->m_C, 80.0f);
    EXPECT_FLOAT_EQ(type->m_MinCover, 0.6f);
    EXPECT_EQ(type->m_Shape, 0);
    const CPipeSize* size = type->GetSize(0);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->m_Spare, 0.0f);
    EXPECT_EQ(size->m_WallThickness, 0.0f);
    EXPECT_EQ(size->m_ExcludedFromDesign, 0);
    EXPECT_FLOAT_EQ(size->m_MinSlope, 0.005f);
    EXPECT_EQ(size->m_TrenchWidth, "650");
    EXPECT_EQ(g_PitDataFormat, 0);
    EXPECT_EQ(g_DataBaseFormat, 1);
    EXPECT_EQ(g_OverflowCrossSectionList.size(), 1u); // no sections in the file: the list stays
}

TEST_F(DataBaseTest, ManningNOutsideRangeIsReplaced)
{
    struct Case { float stored; float expected; };
    // Both ends of the range are kept: 0.005 and 0.2 read back as stored, while 0.004 and 0.3 fall
    // outside and become 0.016. The block holds one type without sizes, whose name is followed by
    // k at 0.3 and then the n under test.
    for (const Case c : {Case{0.3f, 0.016f}, Case{0.2f, 0.2f}, Case{0.004f, 0.016f}, Case{0.005f, 0.005f}}) {
        // Format 5: title, unused value, n.
        const auto bytes = RecordBytes().Append({5, 0, 1, 0}).Text("T").Text("A").Float(0.3f)
                               .Float(c.stored).Append({0, 0}).Get();
        Read(bytes);
        EXPECT_FLOAT_EQ(g_PipeTypeList.GetPipeType(0)->m_n, c.expected) << c.stored;
    }
}

TEST_F(DataBaseTest, FormatFourteenWithOldPitFormatLeavesPitListsAlone)
{
    FillSample();
    // Format 14, no types, pit data format 0, title, then one family in the family layout.
    const auto bytes = RecordBytes().Append({14, 0, 0, 0}).Int(0).Text("").Int(1).Text("F").Int(0).Int(0).Get();
    // The family F has to be read past even though it is not kept, because the section count comes
    // right after it. The emptied section list below shows that the reader reached that count,
    // while Grate stays in the family list.
    Read(bytes);
    EXPECT_EQ(g_PitDataFormat, 0);
    ASSERT_EQ(g_PitFamilyList.size(), 1u);
    EXPECT_EQ(g_PitFamilyList[0]->m_Name, "Grate");
    EXPECT_TRUE(g_OverflowCrossSectionList.empty()); // the file's empty section list
}

TEST_F(DataBaseTest, SagTableStartingAtZeroDepthHasZeroCapacity)
{
    // One family with one size: name, comment and seven coefficients, an on-grade count of 0, then
    // the sag points (0, 0.02) and (0.1, 0.05). The capacity at depth 0 reads as 0 and the second
    // point is unchanged; the last Int is the section count.
    const auto bytes = RecordBytes().Append({21, 0, 0, 0}).Int(1).Text("").Int(1).Text("F").Int(1)
                           .Text("S").Text("").Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0)
                           .Int(0).Int(2).Float(0.0f).Float(0.02f).Float(0.1f).Float(0.05f).Int(0).Get();
    Read(bytes);
    const CPitSize* size = g_PitFamilyList.at(0)->GetSize(0);
    EXPECT_EQ(size->m_SagCapacity, (std::vector<float>{0.0f, 0.05f}));
    EXPECT_EQ(size->GetOnGradeCount(), 0);
}

TEST_F(DataBaseTest, SectionIdsAreRenumberedByPosition)
{
    FillSample();
    // Breaks the match between id and position that FillSample sets up. The writer stores the 7 as
    // it stands, and the reader puts back 0 and raises the flag; the second section already has
    // its position as id.
    g_OverflowCrossSectionList[0]->m_Id = 7;
    const auto bytes = Write();
    Read(bytes);
    EXPECT_EQ(g_OverflowCrossSectionList[0]->m_Id, 0);
    EXPECT_EQ(g_OverflowCrossSectionList[1]->m_Id, 1);
    EXPECT_EQ(g_CrossSectionIdsRenumbered, 1);
}

TEST_F(DataBaseTest, RefusedOrDamagedBlocksChangeNothing)
{
    FillSample();
    const auto good = Write();
    // Must follow Write, which sets the format to 21. The value 17 occurs in none of the blocks,
    // so finding it after a failed read proves that the format was not touched either.
    g_DataBaseFormat = 17;
    struct Case { const char* what; std::vector<std::uint8_t> bytes; };
    std::vector<Case> cases;
    auto newer = good;
    // The format is stored low byte first, so this turns 21 into 22, one above the newest format
    // the reader accepts.
    newer[0] = 22;
    cases.push_back({"newer format", newer});
    // The cut falls inside the last section, after the types and families have been read. It shows
    // that nothing is put into the global lists until the whole block has been read.
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 5)});
    auto hugeTypes = good;
    // Bytes 2 and 3 are the type count, which becomes 65535 while the block still holds two types.
    hugeTypes[2] = 0xFF;
    hugeTypes[3] = 0xFF;
    cases.push_back({"type count beyond the bytes", hugeTypes});
    cases.push_back({"negative family count",
                     RecordBytes().Append({21, 0, 0, 0}).Int(1).Text("").Int(-1).Int(0).Get()});
    cases.push_back({"table count beyond the bytes",
                     RecordBytes().Append({21, 0, 0, 0}).Int(1).Text("").Int(1).Text("F").Int(1).Text("S").Text("")
                         .Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Float(0).Int(100000).Get()});
    // The zeros leave room for 101 points of two floats (808 bytes), so the block is not simply
    // too short for its count.
    cases.push_back({"section with too many points",
                     RecordBytes().Append({21, 0, 0, 0}).Int(1).Text("").Int(0).Int(1).Int(101)
                         .Append(std::vector<std::uint8_t>(2000, 0)).Get()});
    for (const auto& c : cases) {
        EXPECT_THROW(Read(c.bytes), CArchiveException) << c.what;
        EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 2) << c.what;
        EXPECT_EQ(g_PitFamilyList.size(), 1u) << c.what;
        EXPECT_EQ(g_OverflowCrossSectionList.size(), 2u) << c.what;
        EXPECT_EQ(g_DataBaseFormat, 17) << c.what;
    }
}

TEST_F(DataBaseTest, TooManySizesAreRefusedOnWriting)
{
    auto type = std::make_unique<CPipeType>();
    type->m_Shape = 1;
    // The size count is stored in 16 bits and ends at 65535, so 65536 would wrap to 0. The writer
    // has to throw instead of storing a count that disagrees with the sizes. The resize leaves
    // null pointers, which the loop below fills.
    type->m_Sizes.resize(65536);
    for (auto& size : type->m_Sizes) size = std::make_unique<CPipeSize>();
    g_PipeTypeList.AppendType(std::move(type));
    CArchive ar(CArchive::store);
    EXPECT_THROW(g_PipeTypeList.SerializeDataBase(ar), CArchiveException);
}

TEST_F(DataBaseTest, OldFormatFileIsNotRewrittenOnLoading)
{
    const auto dir = std::filesystem::path(TestOutputDir()) / "db-old";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "Pluvix.db1").string();
    const auto bytes = RecordBytes().Append({1, 0, 0, 0}).Get();
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 4); }
    EXPECT_TRUE(g_PipeTypeList.LoadDataBase(path));
    // Still the four bytes written above. A rewrite in the current format would take at least 17,
    // the length of an empty data base.
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    EXPECT_FALSE(g_PipeTypeList.LoadDataBase((dir / "missing.db1").string()));
}

TEST_F(DataBaseTest, SaveLoadAndConnectionText)
{
    FillSample();
    const auto dir = std::filesystem::path(TestOutputDir()) / "db-save";
    // A connection file left by an earlier run would make the checks that it does not exist fail,
    // so the directory starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Saving writes the connection text only when the target is this default path, compared
    // without regard to case. So pluvix.db1 counts as the default, while other.db1 and
    // pluvixus.db1, which merely begins alike, do not.
    g_DefaultDataBasePath = (dir / "Pluvix.db1").string();
    const auto connection = dir / "Pluvix Connection Data.txt";

    ASSERT_TRUE(g_PipeTypeList.SaveDataBase((dir / "other.db1").string()));
    EXPECT_FALSE(std::filesystem::exists(connection));
    ASSERT_TRUE(g_PipeTypeList.SaveDataBase((dir / "pluvixus.db1").string()));
    EXPECT_FALSE(std::filesystem::exists(connection));
    ASSERT_TRUE(g_PipeTypeList.SaveDataBase((dir / "pluvix.db1").string()));
    ASSERT_TRUE(std::filesystem::exists(connection));
    std::ifstream in(connection, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every line ends in a CR and a line feed written in text mode: CR CR LF.
    EXPECT_EQ(text, "CHANNEL DATA\r\r\nKerb\r\r\nSwale\r\r\nPIT DATA\r\r\nGrate\tS1\r\r\nPIPE DATA\r\r\n"
                    "RCP\t300\t375\r\r\nBox\t\r\r\n");

    // The lists still hold the sample here, so this gives the bytes that loading other.db1 into
    // emptied lists must reproduce.
    const auto saved = Write();
    SetUp();
    ASSERT_TRUE(g_PipeTypeList.LoadDataBase((dir / "other.db1").string()));
    EXPECT_EQ(Write(), saved);

    // With the old pit format in force the connection file is refused with one message. The
    // scripted service receives that message, so it can be counted.
    g_PitDataFormat = 0;
    CScriptedMessageService messages;
    PlatformServices installed;
    installed.messages = &messages;
    ScopedServices services(installed);
    EXPECT_FALSE(g_PipeTypeList.WriteConnectionDataFile(connection.string()));
    EXPECT_EQ(messages.Count(), 1);
}

TEST_F(DataBaseTest, ImportMergesEachDataBaseByChoice)
{
    FillSample();
    const auto file = Write();
    // The project: one type, one family, one section with id 0.
    SetUp();
    auto type = std::make_unique<CPipeType>();
    type->m_Name = "Own";
    g_PipeTypeList.AppendType(std::move(type));
    g_PitFamilyList.push_back(std::make_unique<CPitFamily>());
    g_OverflowCrossSectionList.push_back(std::make_unique<CCrossSection>());
    // The same id as Kerb in the file. Appending has to give the incoming sections new ids, so the
    // file's 0 and 1 become 1 and 2.
    g_OverflowCrossSectionList[0]->m_Id = 0;

    CArchive ar(file, "import.db1");
    // The choices come in the order pits, pipes, sections. Here the file adds one family to the
    // project's one and two sections to its one, and its types are passed over.
    ImportDataBase(ar, kImportAppend, kImportIgnore, kImportAppend);
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 1);
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, "Own");
    ASSERT_EQ(g_PitFamilyList.size(), 2u);
    EXPECT_EQ(g_PitFamilyList[1]->m_Name, "Grate");
    ASSERT_EQ(g_OverflowCrossSectionList.size(), 3u);
    EXPECT_EQ(g_OverflowCrossSectionList[1]->m_Id, 1);
    EXPECT_EQ(g_OverflowCrossSectionList[2]->m_Id, 2);

    // The first import has read its archive to the end, so the second needs a new one on the same
    // bytes. Replacing brings the families down from 2 to 1 and the types up from 1 to 2, while
    // the ignored sections stay at 3.
    CArchive again(file, "import.db1");
    ImportDataBase(again, kImportReplace, kImportReplace, kImportIgnore);
    EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 2);
    EXPECT_EQ(g_PitFamilyList.size(), 1u);
    EXPECT_EQ(g_OverflowCrossSectionList.size(), 3u);
}

TEST_F(DataBaseTest, NewDefaultReplacesTheOldOnlyWhenItsCopyIsSound)
{
    const auto dir = std::filesystem::path(TestOutputDir()) / "db-default";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g_DefaultDataBasePath = (dir / "Pluvix.db1").string();
    auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (dir / name).string();
    };
    // Taken before FillSample, so the default file starts as an empty data base that cannot be
    // mistaken for the sample.
    const auto empty = Write();
    FillSample();
    const auto sample = Write();
    put("Pluvix.db1", empty);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };

    struct Case { const char* what; std::string chosen; bool ok; };
    // The order matters: the two failing choices come first and must leave the default empty, and
    // only the last one changes it. The damaged file stops after three bytes, halfway through the
    // type count.
    const std::vector<Case> cases = {
        {"missing", (dir / "missing.db1").string(), false},
        {"damaged", put("damaged.db1", {21, 0, 5}), false},
        {"sound", put("sample.db1", sample), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceDefaultDataBase(c.chosen), c.ok) << c.what;
        EXPECT_EQ(read(g_DefaultDataBasePath), c.ok ? sample : empty) << c.what;
        // The new copy must not stay behind under its working name, whether the replacement
        // succeeds or fails.
        EXPECT_FALSE(std::filesystem::exists(dir / "Pluvix_new.db1")) << c.what;
    }
    // The default that was replaced is kept under this name with its bytes unchanged.
    EXPECT_EQ(read((dir / "Pluvix_old.db1").string()), empty);
    EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 2); // the project's data bases are not touched
}

TEST_F(DataBaseTest, TableWithUnevenArraysWritesThePointsBothHold)
{
    auto family = std::make_unique<CPitFamily>();
    auto pit = std::make_unique<CPitSize>();
    // Three flows against two captured values: the table is written with the shorter length, as
    // (0.1, 0.05) and (0.2, 0.1), and the flow of 0.3 without a partner is dropped.
    pit->m_OnGradeFlow = {0.1f, 0.2f, 0.3f};
    pit->m_OnGradeCaptured = {0.05f, 0.1f};
    family->AppendSize(std::move(pit));
    g_PitFamilyList.push_back(std::move(family));
    Read(Write());
    const CPitSize* read = g_PitFamilyList.at(0)->GetSize(0);
    EXPECT_EQ(read->m_OnGradeFlow, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(read->m_OnGradeCaptured, (std::vector<float>{0.05f, 0.1f}));
}

} // namespace
