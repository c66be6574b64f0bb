// Database blocks of every format, written here field by field from the block's record layouts (not
// by the program's writer), read with the program's reader; the old pit list in both directions; and
// the import of old-format files into a project.

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

#include "model/RecordBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// ----- The data base the blocks carry, with every field away from its default.

struct SizeFields {
    std::string nominal;
    float diameter, spare, wall, width, height;
    int excluded;
    float slope;
    std::string trench;
};

struct TypeFields {
    std::string name;
    float k, n, C, cover;
    int shape;
    std::vector<SizeFields> sizes;
};

struct PitFields {
    std::string name, comment;
    std::array<float, 7> caps;  // CAP1 to CAP4, VCAP1 to VCAP3
};

const std::vector<TypeFields> kTypes = {
    {"RCP", 0.45f, 0.013f, 95.0f, 0.75f, 0,
     {{"300", 290.0f, 1.5f, 40.0f, 0.0f, 0.0f, 0, 0.002f, "700"},
      {"375", 366.0f, 2.5f, 45.0f, 0.0f, 0.0f, 1, 0.003f, "800"}}},
    // Its n of 0.3 lies outside 0.005 to 0.2.
    {"Box", 0.6f, 0.3f, 90.0f, 0.45f, 1, {{"", 0.0f, 0.0f, 100.0f, 1.2f, 0.6f, 0, 0.004f, "2000"}}},
};

const std::vector<PitFields> kOldPits = {
    {"SA1", "kerb", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}},
    {"SA2", "", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}},
};

// ----- The block, as the layout tables give it for a format.

void PutPit(RecordBytes& b, const PitFields& pit)
{
    b.Text(pit.name).Text(pit.comment);
    for (float c : pit.caps) b.Float(c);
}

// One family "Grate" of one size "G1": on-grade (0, 0), (0.1, 0.05); sag (0, 0.02), (0.2, 0.3).
void PutFamilies(RecordBytes& b)
{
    b.Int(1).Text("Grate").Int(1);
    PutPit(b, {"G1", "grate", {0, 0, 0, 0, 0, 0, 0}});
    b.Int(2).Float(0.0f).Float(0.0f).Float(0.1f).Float(0.05f);
    b.Int(2).Float(0.0f).Float(0.02f).Float(0.2f).Float(0.3f);
}

// One section "Kerb" stored with id 5 and no points.
void PutSection(RecordBytes& b, int format)
{
    b.Int(0);                                    // point count, no points
    b.Float(10.0f).Float(11.0f);                 // bed level, bank level
    b.Float(0.1f).Float(0.3f);                   // contraction, expansion
    b.Text("").Text("").Text("").Text("0.05");   // left bank X, right bank X, LOB distance, LOB n
    b.Text("").Text("0.015").Text("").Text("0.06");  // channel distance, main n, ROB distance, ROB n
    b.Float(12.5f).Text("Kerb").Int(5);          // lid level, name, id
    if (format >= 13) b.Text("0.8");             // flow correction factor
    if (format >= 14) b.Float(0.25f).Float(0.2f).Float(0.5f);  // safe depths major, minor, depth x velocity
    if (format >= 20) b.Int(1).Int(1);           // overbanks present
    if (format >= 21) b.Float(1.0f).Float(1.0f).Int(0);  // safe widths, safe by width
}

std::vector<std::uint8_t> BlockOfFormat(int format, int pitDataFormat, bool withSection = true)
{
    RecordBytes b;
    b.Raw16(static_cast<std::uint16_t>(format)).Raw16(static_cast<std::uint16_t>(kTypes.size()));
    if (format >= 14) b.Int(pitDataFormat);
    if (format >= 4) b.Text("Old data");
    for (const TypeFields& t : kTypes) {
        b.Text(t.name).Float(t.k);
        if (format >= 2 && format <= 4) b.Float(7.0f);  // the unused value
        if (format >= 5) b.Float(t.n);
        b.Raw16(static_cast<std::uint16_t>(t.sizes.size()));
        if (format >= 6) b.Float(t.C);
        if (format >= 7) b.Float(t.cover);
        if (format >= 10) b.Int(t.shape);
        for (const SizeFields& s : t.sizes) {
            b.Text(s.nominal).Float(s.diameter);
            if (format >= 3) b.Float(s.spare);
            if (format >= 8) b.Float(s.wall);
            if (format >= 10) b.Float(s.width).Float(s.height);
            if (format >= 11) b.Int(s.excluded);
            if (format >= 18) b.Float(s.slope);
            if (format >= 19) b.Text(s.trench);
        }
    }
    const int pitFormat = format < 14 ? 0 : pitDataFormat;
    if (format == 14 && pitFormat == 0) {
        PutFamilies(b);  // format 14 carries the family layout whatever its pit format
    } else if (pitFormat <= 0) {
        if (format >= 9) {
            b.Int(static_cast<std::int32_t>(kOldPits.size()));
            for (const PitFields& pit : kOldPits) PutPit(b, pit);
        }
    } else {
        PutFamilies(b);
    }
    if (format >= 12) {
        b.Int(withSection ? 1 : 0);
        if (withSection) PutSection(b, format);
    }
    return b.Get();
}

// ----- The project the blocks are read into.

class DataBaseFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        Clear();
        g_MinPipeSlope = 0.005f;
        // What an earlier read left: a title, one of each record.
        g_PipeTypeList.m_Title = "Kept title";
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "Own";
        g_PipeTypeList.AppendType(std::move(type));
        auto pit = std::make_unique<CPitSize>();
        pit->m_Name = "Kept pit";
        g_OldPitTypeList.push_back(std::move(pit));
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Kept family";
        g_PitFamilyList.push_back(std::move(family));
        auto section = std::make_unique<CCrossSection>();
        section->m_Name = "Kept section";
        section->m_Id = 0;
        g_OverflowCrossSectionList.push_back(std::move(section));
        g_PitDataFormat = 1;
        g_DataBaseFormat = 21;
        g_CrossSectionIdsRenumbered = 0;
    }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        g_PipeTypeList.RemoveAll();
        g_PipeTypeList.m_Title.clear();
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        g_OverflowCrossSectionList.clear();
        g_PitDataFormat = 1;
    }

    static std::vector<std::string> OldPitNames()
    {
        std::vector<std::string> names;
        for (const auto& pit : g_OldPitTypeList) names.push_back(pit->m_Name);
        return names;
    }
    static std::vector<std::string> FamilyNames()
    {
        std::vector<std::string> names;
        for (const auto& family : g_PitFamilyList) names.push_back(family->m_Name);
        return names;
    }
    static std::vector<std::string> TypeNames()
    {
        std::vector<std::string> names;
        for (const auto& type : g_PipeTypeList.m_Types) names.push_back(type->m_Name);
        return names;
    }
};

using Names = std::vector<std::string>;

// Every format from 1 to 21, with the old pit list and (from format 14) with pit families: each
// field present in the format reads as written, each absent one takes the default of the layout
// tables. The trench widths of formats below 19 are the single-pipe widths of the trench rule for a
// = 300 (550 mm), a = 375 (650), a box 1.2 m wide (a = 1200: 1800) and, before format 10 made it a
// box, the same size as a circular one with no nominal diameter (a = 0: 550).
TEST_F(DataBaseFormatsTest, EveryFormatReadsItsFieldsAndDefaultsTheRest)
{
    for (int format = 1; format <= 21; ++format) {
        for (int pitFormat : {0, 1}) {
            if (format < 14 && pitFormat == 1) continue;  // no pit format in the header before 14
            SCOPED_TRACE(testing::Message() << "format " << format << ", pit data format " << pitFormat);
            SetUp();
            CArchive ar(BlockOfFormat(format, pitFormat), "old.db1");
            g_PipeTypeList.SerializeDataBase(ar);
            const auto from = [format](int first) { return format >= first; };

            EXPECT_EQ(g_DataBaseFormat, format);
            EXPECT_EQ(g_PitDataFormat, from(14) ? pitFormat : 0);
            EXPECT_EQ(g_PipeTypeList.m_Title, from(4) ? "Old data" : "Kept title");
            ASSERT_EQ(TypeNames(), (Names{"RCP", "Box"}));

            const CPipeType& rcp = *g_PipeTypeList.m_Types[0];
            EXPECT_FLOAT_EQ(rcp.m_k, 0.45f);
            EXPECT_FLOAT_EQ(rcp.m_n, from(5) ? 0.013f : 0.012f);
            EXPECT_FLOAT_EQ(rcp.m_C, from(6) ? 95.0f : 80.0f);
            EXPECT_FLOAT_EQ(rcp.m_MinCover, from(7) ? 0.75f : 0.6f);
            EXPECT_EQ(rcp.m_Shape, 0);
            ASSERT_EQ(rcp.GetSizeCount(), 2);
            const char* defaultTrench[] = {"550", "650"};
            for (int i = 0; i < 2; ++i) {
                const CPipeSize& size = *rcp.m_Sizes[static_cast<std::size_t>(i)];
                const SizeFields& written = kTypes[0].sizes[static_cast<std::size_t>(i)];
                EXPECT_EQ(size.m_NominalSize, written.nominal);
                EXPECT_FLOAT_EQ(size.m_InternalDiameter, written.diameter);
                EXPECT_FLOAT_EQ(size.m_Spare, from(3) ? written.spare : 0.0f);
                EXPECT_FLOAT_EQ(size.m_WallThickness, from(8) ? written.wall : 0.0f);
                EXPECT_EQ(size.m_ExcludedFromDesign, from(11) ? written.excluded : 0);
                EXPECT_FLOAT_EQ(size.m_MinSlope, from(18) ? written.slope : 0.005f);
                EXPECT_EQ(size.m_TrenchWidth, from(19) ? written.trench : defaultTrench[i]);
                EXPECT_EQ(size.m_Id, -1);
            }

            const CPipeType& box = *g_PipeTypeList.m_Types[1];
            EXPECT_EQ(box.m_Shape, from(10) ? 1 : 0);
            EXPECT_FLOAT_EQ(box.m_n, from(5) ? 0.016f : 0.012f);
            EXPECT_FLOAT_EQ(box.m_C, from(6) ? 90.0f : 80.0f);
            EXPECT_FLOAT_EQ(box.m_MinCover, from(7) ? 0.45f : 0.6f);
            ASSERT_EQ(box.GetSizeCount(), 1);
            const CPipeSize& boxSize = *box.m_Sizes[0];
            EXPECT_FLOAT_EQ(boxSize.m_Width, from(10) ? 1.2f : 0.0f);
            EXPECT_FLOAT_EQ(boxSize.m_Height, from(10) ? 0.6f : 0.0f);
            EXPECT_FLOAT_EQ(boxSize.m_WallThickness, from(8) ? 100.0f : 0.0f);
            EXPECT_EQ(boxSize.m_TrenchWidth, from(19) ? "2000" : from(10) ? "1800" : "550");

            // Pit data: the old list from format 9 (not in format 14, whose family layout is passed
            // over), the families when the pit format says so; otherwise both lists as they were.
            const bool oldList = from(9) && g_PitDataFormat == 0 && format != 14;
            const bool families = g_PitDataFormat > 0;
            if (oldList) {
                ASSERT_EQ(OldPitNames(), (Names{"SA1", "SA2"}));
                for (std::size_t i = 0; i < kOldPits.size(); ++i) {
                    const CPitSize& pit = *g_OldPitTypeList[i];
                    EXPECT_EQ(pit.m_Comment, kOldPits[i].comment);
                    const std::array<float, 7> caps = {pit.m_CAP1,  pit.m_CAP2,  pit.m_CAP3, pit.m_CAP4,
                                                       pit.m_VCAP1, pit.m_VCAP2, pit.m_VCAP3};
                    EXPECT_EQ(caps, kOldPits[i].caps);
                    EXPECT_EQ(pit.GetOnGradeCount(), 0);
                    EXPECT_EQ(pit.GetSagCount(), 0);
                }
            } else {
                EXPECT_EQ(OldPitNames(), (Names{"Kept pit"}));
            }
            if (families) {
                ASSERT_EQ(FamilyNames(), (Names{"Grate"}));
                const CPitSize& grate = *g_PitFamilyList[0]->GetSize(0);
                EXPECT_EQ(grate.m_Name, "G1");
                EXPECT_EQ(grate.m_OnGradeCaptured, (std::vector<float>{0.0f, 0.05f}));
                // A sag table starting at depth 0 has no capacity there.
                EXPECT_EQ(grate.m_SagCapacity, (std::vector<float>{0.0f, 0.3f}));
            } else {
                EXPECT_EQ(FamilyNames(), (Names{"Kept family"}));
            }

            // Overflow sections from format 12, renumbered by position.
            ASSERT_EQ(g_OverflowCrossSectionList.size(), 1u);
            const CCrossSection& section = *g_OverflowCrossSectionList[0];
            if (!from(12)) {
                EXPECT_EQ(section.m_Name, "Kept section");
                EXPECT_EQ(g_CrossSectionIdsRenumbered, 0);
                continue;
            }
            EXPECT_EQ(section.m_Name, "Kerb");
            EXPECT_EQ(section.m_Id, 0);
            EXPECT_EQ(g_CrossSectionIdsRenumbered, 1);
            EXPECT_FLOAT_EQ(section.m_LidLevel, 12.5f);
            EXPECT_FLOAT_EQ(section.m_ContractionCoef, 0.1f);
            EXPECT_EQ(section.m_MainN, "0.015");
            EXPECT_EQ(section.m_ROBn, "0.06");
            EXPECT_EQ(section.m_FlowCorrectionFactor, from(13) ? "0.8" : "1");
            EXPECT_FLOAT_EQ(section.m_SafeDepthMajor, from(14) ? 0.25f : 0.3f);
            EXPECT_FLOAT_EQ(section.m_SafeDepthMinor, from(14) ? 0.2f : 0.3f);
            EXPECT_FLOAT_EQ(section.m_SafeDepthVelocity, from(14) ? 0.5f : 0.6f);
            // Stored from format 20; before, a blank bank position means no overbank.
            EXPECT_EQ(section.m_LOBPresent, from(20) ? 1 : 0);
            EXPECT_EQ(section.m_ROBPresent, from(20) ? 1 : 0);
        }
    }
}

// With the old pit format in force the block carries the old pit list: its count, then per record
// the size name, the comment and the seven coefficients; the header's pit format is 0. Reading it
// back refills the old list and leaves the families alone.
TEST_F(DataBaseFormatsTest, OldPitFormatWritesTheOldPitListAndReadsItBack)
{
    Clear();
    g_PipeTypeList.m_Title = "Old data";
    for (const TypeFields& t : kTypes) {
        auto type = std::make_unique<CPipeType>();
        type->m_Name = t.name;
        type->m_k = t.k;
        type->m_n = t.n;
        type->m_C = t.C;
        type->m_MinCover = t.cover;
        type->m_Shape = t.shape;
        for (const SizeFields& s : t.sizes) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = s.nominal;
            size->m_InternalDiameter = s.diameter;
            size->m_Spare = s.spare;
            size->m_WallThickness = s.wall;
            size->m_Width = s.width;
            size->m_Height = s.height;
            size->m_ExcludedFromDesign = s.excluded;
            size->m_MinSlope = s.slope;
            size->m_TrenchWidth = s.trench;
            type->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.AppendType(std::move(type));
    }
    for (const PitFields& p : kOldPits) {
        auto pit = std::make_unique<CPitSize>();
        pit->m_Name = p.name;
        pit->m_Comment = p.comment;
        pit->m_CAP1 = p.caps[0];
        pit->m_CAP2 = p.caps[1];
        pit->m_CAP3 = p.caps[2];
        pit->m_CAP4 = p.caps[3];
        pit->m_VCAP1 = p.caps[4];
        pit->m_VCAP2 = p.caps[5];
        pit->m_VCAP3 = p.caps[6];
        g_OldPitTypeList.push_back(std::move(pit));
    }
    // A family in memory is not part of an old-format block.
    auto family = std::make_unique<CPitFamily>();
    family->m_Name = "Unused";
    g_PitFamilyList.push_back(std::move(family));
    g_PitDataFormat = 0;

    CArchive out(CArchive::store);
    g_PipeTypeList.SerializeDataBase(out);
    // The program writes an n outside the range as it holds it; only reading replaces it.
    EXPECT_EQ(out.GetBytes(), BlockOfFormat(21, 0, false));

    g_OldPitTypeList.clear();
    g_PitDataFormat = 1;
    CArchive in(out.GetBytes(), "old-pits.db1");
    g_PipeTypeList.SerializeDataBase(in);
    EXPECT_EQ(g_PitDataFormat, 0);
    EXPECT_EQ(OldPitNames(), (Names{"SA1", "SA2"}));
    EXPECT_FLOAT_EQ(g_OldPitTypeList[1]->m_VCAP3, 0.7f);
    EXPECT_EQ(FamilyNames(), (Names{"Unused"}));
}

// Importing a file in the old pit format for its pipes or sections, or with every choice "Ignore",
// leaves the project's pit format and pit lists as they were, and so does importing a file in the
// current format into a project in the old one. A save after it therefore still holds the pits.
TEST_F(DataBaseFormatsTest, ImportWithoutPitsKeepsTheProjectsPitFormat)
{
    struct Case {
        int projectPitFormat;
        int fileFormat, filePitFormat;
        int pipeChoice, sectionChoice;
        Names types;
    };
    const Case cases[] = {
        {1, 17, 0, kImportIgnore, kImportIgnore, {"Own"}},
        {1, 17, 0, kImportAppend, kImportAppend, {"Own", "RCP", "Box"}},
        {1, 9, 0, kImportReplace, kImportIgnore, {"RCP", "Box"}},
        {0, 21, 1, kImportIgnore, kImportIgnore, {"Own"}},
        {0, 21, 1, kImportAppend, kImportIgnore, {"Own", "RCP", "Box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "project pit format " << c.projectPitFormat << ", file format "
                                        << c.fileFormat << "/" << c.filePitFormat << ", pipes " << c.pipeChoice);
        SetUp();
        g_PitDataFormat = c.projectPitFormat;
        CArchive ar(BlockOfFormat(c.fileFormat, c.filePitFormat), "import.db1");
        ImportDataBase(ar, kImportIgnore, c.pipeChoice, c.sectionChoice);
        EXPECT_EQ(g_PitDataFormat, c.projectPitFormat);
        EXPECT_EQ(OldPitNames(), (Names{"Kept pit"}));
        EXPECT_EQ(FamilyNames(), (Names{"Kept family"}));
        EXPECT_EQ(TypeNames(), c.types);
        EXPECT_EQ(g_OverflowCrossSectionList.size(), c.sectionChoice == kImportAppend ? 2u : 1u);
    }
}

// Pits taken from a file bring its pit format with them: replace puts them in place of every pit
// record of the project, append puts the file's records after the project's when both are of one
// format. Appending pits of the other format is refused with a message (the project keeps one format
// and its next save would drop the other). A file that holds no pit data (older than format 9) gives
// no pits, whatever the choice, and changes nothing.
TEST_F(DataBaseFormatsTest, ImportedPitsBringTheirFormat)
{
    struct Case {
        int projectPitFormat;
        int fileFormat, filePitFormat, pitChoice;
        int pitFormat;
        Names oldPits, families;
        const char* message;
    };
    const Case cases[] = {
        {1, 17, 0, kImportAppend, 1, {"Kept pit"}, {"Kept family"}, kOldPitsIntoFamiliesMessage},
        {1, 17, 0, kImportReplace, 0, {"SA1", "SA2"}, {}, nullptr},
        {1, 21, 1, kImportAppend, 1, {"Kept pit"}, {"Kept family", "Grate"}, nullptr},
        {1, 21, 1, kImportReplace, 1, {"Kept pit"}, {"Grate"}, nullptr},
        {0, 17, 0, kImportAppend, 0, {"Kept pit", "SA1", "SA2"}, {"Kept family"}, nullptr},
        {0, 21, 1, kImportAppend, 0, {"Kept pit"}, {"Kept family"}, kFamiliesIntoOldPitsMessage},
        {1, 8, 0, kImportAppend, 1, {"Kept pit"}, {"Kept family"}, nullptr},
        {1, 8, 0, kImportReplace, 1, {"Kept pit"}, {"Kept family"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "project pit format " << c.projectPitFormat << ", file format "
                                        << c.fileFormat << "/" << c.filePitFormat << ", pits " << c.pitChoice);
        SetUp();
        CScriptedServices scripted;
        ScopedServices use(scripted.Services());
        g_PitDataFormat = c.projectPitFormat;
        CArchive ar(BlockOfFormat(c.fileFormat, c.filePitFormat), "import.db1");
        ImportDataBase(ar, c.pitChoice, kImportIgnore, kImportIgnore);
        EXPECT_EQ(g_PitDataFormat, c.pitFormat);
        EXPECT_EQ(OldPitNames(), c.oldPits);
        EXPECT_EQ(FamilyNames(), c.families);
        EXPECT_EQ(TypeNames(), (Names{"Own"}));
        EXPECT_EQ(scripted.Messages().Texts(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

} // namespace
