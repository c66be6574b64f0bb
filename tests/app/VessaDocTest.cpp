/*
 * Drives the document and the default data base functions with scripted message boxes, checking
 * failed opens and saves, the state a new program starts in, and how a data base file is loaded,
 * refused or installed. The results are read from globals such as g_PipeTypeList and g_StormList,
 * which outlive a single test, so some tests empty the pipe type list before loading or when they
 * end. Where a document is made, the scripted services are put in force first, so that its
 * messages are recorded instead of shown.
 */
#include "app/VessaDoc.h"

#include "platform/Scripted.h"

#include <gtest/gtest.h>

// A file that cannot be opened or written is reported and changes nothing.
TEST(VessaDoc, OpeningAndSavingFailuresAreReportedAndChangeNothing)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    CVessaDoc document;
    document.SetPathName("/projects/a.pvx", false);

    scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(document.OpenDocumentFile("/projects/b.pvx"));
    // The path must stay on a.pvx, because the save below writes to it and names it in its
    // message.
    EXPECT_EQ(document.GetPathName(), "/projects/a.pvx");
    EXPECT_EQ(scripted.Messages().Last().text,
              "Cannot open the file /projects/b.pvx.");
    EXPECT_EQ(scripted.Messages().Last().style, MB_OK | MB_ICONERROR);

    document.SetModifiedFlag();
    // The folder of the path does not exist, so the write fails. The modified flag has to survive
    // that: it is what still tells that the edits are not on disk.
    EXPECT_FALSE(document.DoFileSave());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(scripted.Messages().Last().text,
              "The file /projects/a.pvx could not be written (No such file or directory).  The file on disk is "
              "unchanged.");
    EXPECT_EQ(scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    // One box for the failed open and one for the failed save; neither asked a further question.
    EXPECT_EQ(scripted.Messages().Count(), 2);
}

#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A data base of one pipe type, written by the program's own writer.
void WriteOneTypeDataBase(const std::string& path, const std::string& typeName)
{
    // A list of its own, so that writing the file leaves g_PipeTypeList as it was.
    CPipeTypeList types;
    auto type = std::make_unique<CPipeType>();
    type->m_Name = typeName;
    types.AppendType(std::move(type));
    // The result also tells whether the connection-data text beside the default data base could be
    // written, which does not matter here.
    types.SaveDataBase(path);
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_TRUE(std::filesystem::exists(path));
}

} // namespace

TEST(VessaDoc, ANewProgramHasOneRationalModelOneStormAndAnEmptyNetwork)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    CVessaDoc document;
    // Asserted, not expected, as are the storm count and the network pointer below: the lines that
    // follow dereference what these checks guarantee.
    ASSERT_EQ(g_HydrologicalModels.GetCount(), 1);
    EXPECT_EQ(g_DefaultHydrologicalModel, g_HydrologicalModels.GetHead());
    EXPECT_EQ(g_DefaultHydrologicalModel->m_Type, 4);
    EXPECT_TRUE(HasRationalMethodModel());
    ASSERT_EQ(g_StormList.GetCount(), 1);
    EXPECT_FLOAT_EQ(g_StormList.GetHead()->m_Duration, 30.0f);
    ASSERT_NE(g_ShapeList, nullptr);
    EXPECT_EQ(g_ShapeList->m_Head, nullptr);
    // The offset is 0 after construction and becomes 50 only through DeleteContents, so the pair
    // of checks tells the two states apart.
    EXPECT_DOUBLE_EQ(g_MapOffset, 0.0);
    document.DeleteContents();
    EXPECT_DOUBLE_EQ(g_MapOffset, 50.0);
    EXPECT_EQ(document.m_TitleLine2, "TITLE BLOCK LINE 2");
    // The default model is an entry of this list, so its pointer must become null with the
    // clearing, or it would name a model the list no longer holds.
    document.ClearHydrologicalModels();
    EXPECT_FALSE(HasRationalMethodModel());
    EXPECT_EQ(g_DefaultHydrologicalModel, nullptr);
}

TEST(VessaDoc, ANewProjectLoadsTheDefaultDataBase)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    TempFolder folder;
    CVessaDoc document;
    g_DefaultDataBasePath = folder.File("Default.db1");
    WriteOneTypeDataBase(g_DefaultDataBasePath, "Concrete");
    // Emptied first, so that the one type counted below can only come from the file.
    g_PipeTypeList.RemoveAll();
    ASSERT_TRUE(document.NewDocumentFile());
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 1);
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, "Concrete");

    // Without a default data base the new project starts with no pipe types, and no message.
    g_DefaultDataBasePath = folder.File("missing.db1");
    // Concrete is still in the list from the load above; with it removed, the count of 0 shows
    // that a missing file adds nothing.
    g_PipeTypeList.RemoveAll();
    ASSERT_TRUE(document.NewDocumentFile());
    EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 0);
    EXPECT_EQ(scripted.Messages().Count(), 0);
}

// A default data base that is damaged, or of a format newer than this program's, is reported, and
// the new project starts with empty data bases (pit families in force) instead of ending the program.
TEST(VessaDoc, ADamagedOrNewerDefaultDataBaseIsReportedAndANewProjectStartsEmpty)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    TempFolder folder;
    CVessaDoc document;
    g_DefaultDataBasePath = folder.File("Default.db1");
    WriteOneTypeDataBase(g_DefaultDataBasePath, "Concrete");
    std::vector<std::uint8_t> sound;
    {
        std::ifstream in(g_DefaultDataBasePath, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Guards the two edits below, which overwrite byte 0 and step back three bytes from the end.
    ASSERT_GT(sound.size(), 10u);
    std::vector<std::uint8_t> newer = sound;
    // Only this byte differs from the sound file, so the format number alone causes the refusal.
    newer[0] = 22;  // the format number, a 16-bit word at the head
    // The head stays sound and the data ends three bytes early, so reading fails only after part
    // of the file was taken in.
    const std::vector<std::uint8_t> truncated(sound.begin(), sound.end() - 3);

    for (const auto& bytes : {truncated, newer}) {
        {
            // The stream has a block of its own because it must be closed, and its buffer written
            // out, before NewDocumentFile reads the file.
            std::ofstream out(g_DefaultDataBasePath, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // What the project before held.
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "Earlier";
        // Each list gets an entry and the format is set to 0, so the empty lists and the format 1
        // checked below must be the work of NewDocumentFile.
        g_PipeTypeList.AppendType(std::move(type));
        g_PitFamilyList.push_back(std::make_unique<CPitFamily>());
        g_OldPitTypeList.push_back(std::make_unique<CPitSize>());
        g_OverflowCrossSectionList.push_back(std::make_unique<CCrossSection>());
        g_PitDataFormat = 0;
        // Messages add up over both rounds, so each round compares with its own start; the second
        // starts one higher than the first.
        const int shown = scripted.Messages().Count();

        bool made = false;
        ASSERT_NO_THROW(made = document.NewDocumentFile());
        // A refused data base does not make the new project itself fail.
        EXPECT_TRUE(made);
        EXPECT_EQ(g_PipeTypeList.GetTypeCount(), 0);
        EXPECT_TRUE(g_PitFamilyList.empty());
        EXPECT_TRUE(g_OldPitTypeList.empty());
        EXPECT_TRUE(g_OverflowCrossSectionList.empty());
        EXPECT_EQ(g_PitDataFormat, 1);
        ASSERT_EQ(scripted.Messages().Count(), shown + 1);
        EXPECT_EQ(scripted.Messages().Last().text,
                  "The file \"" + g_DefaultDataBasePath +
                      "\" cannot be read: it is damaged or was written by an unknown version of the program.  "
                      "The new project starts with empty pipe, pit and overflow route data bases.");
    }
}

TEST(VessaDoc, TheShippedDataBaseIsInstalledOnlyWhenNoDefaultExists)
{
    CScriptedServices scripted;
    ScopedServices use(scripted.Services());
    TempFolder folder;
    const std::string shipped = folder.File("Pluvix.db1");
    WriteOneTypeDataBase(shipped, "Shipped");
    // The folder "data" does not exist yet, so the install has to make it before it can copy.
    g_DefaultDataBasePath = folder.File("data/Pluvix.db1");
    EXPECT_EQ(ShippedDataBasePath(folder.Path()), shipped);
    ASSERT_TRUE(InstallDefaultDataBase(shipped));
    ASSERT_TRUE(g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath));
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, "Shipped");

    // A default the user already has is kept.
    WriteOneTypeDataBase(g_DefaultDataBasePath, "Edited");
    // True means that a default is in place, not that a copy was made.
    EXPECT_TRUE(InstallDefaultDataBase(shipped));
    // Shipped is still loaded here; finding Edited at index 0 shows that a load replaces the list
    // instead of adding to it.
    ASSERT_TRUE(g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath));
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, "Edited");

    g_DefaultDataBasePath = folder.File("other/Pluvix.db1");
    // Neither a default nor a file to copy exists, the case that returns false.
    EXPECT_FALSE(InstallDefaultDataBase(folder.File("nothing.db1")));
    g_PipeTypeList.RemoveAll();
}

// The program's own default data base, written at build time, reads back with its types.
TEST(VessaDoc, TheBuiltDefaultDataBaseReads)
{
    // This folder holds no data base, so the lookup has to fall back to the one made by the build.
    const std::string built = ShippedDataBasePath("/nonexistent");
    if (!std::filesystem::exists(built)) GTEST_SKIP() << "no default data base built";
    ASSERT_TRUE(g_PipeTypeList.LoadDataBase(built));
    // A lower bound, so that adding types to the data base does not break the test.
    EXPECT_GE(g_PipeTypeList.GetTypeCount(), 4);
    g_PipeTypeList.RemoveAll();
}
