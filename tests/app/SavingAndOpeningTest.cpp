// How project and database files reach the disk and come back: a save replaces a file only with a
// complete one, refuses a file marked read-only, writes through links and keeps permissions, and
// reports a file-size limit; an open refuses a folder and a file too large for memory with one
// message and keeps the open project.

#include "TwoNodeNetwork.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The messages the person gets.
std::string PermissionMessage(const std::string& path)
{
    return "ERROR: You do not have write permission for " + path +
           ".  If you cannot change permissions please ask your system administrator to do if for you.";
}

std::string DataBasePermissionMessage(const std::string& path)
{
    return "ERROR: PLUVIX needs to write to " + path +
           ".  You do not have write permission for this file.  If you cannot set write permissions, ask your "
           "System Administratot to do it for you.";
}

constexpr const char* kDiskMessage = "ERROR - Unable to write to disk.  Check if the disk is full.";

class SavingAndOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        AddTwoNodeNetwork();
        m_Document->m_TitleLine1 = "Kept";
    }
    void TearDown() override
    {
        m_Document.reset();
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_PipeTypeList.RemoveAll();
    }

    // The open project is the one the fixture built.
    bool ProjectKept() const { return m_Document->m_TitleLine1 == "Kept" && g_ShapeList->FindNodeByName("N1"); }

    std::string Save(const std::string& name)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(m_Document->OnSaveDocument(path));
        return path;
    }

    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
};

} // namespace

// Save As onto a file marked read-only (no write bit for its owner, whoever runs the program) is
// refused with the permission message; the file keeps its bytes and mode and the document its name.
TEST_F(SavingAndOpeningTest, SaveAsOntoAReadOnlyFileIsRefused)
{
    const std::string locked = Save("locked.pvx");
    const std::string before = ReadFileText(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    m_Document->m_TitleLine1 = "Changed";
    m_Document->SetPathName(m_Folder.File("a.pvx"), false);
    m_Document->SetModifiedFlag();

    m_Scripted.Files().QueuePath(locked);
    EXPECT_FALSE(m_Document->DoSave(std::string()));
    EXPECT_EQ(m_Scripted.Messages().Last().text, PermissionMessage(locked));
    EXPECT_EQ(m_Scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(ReadFileText(locked), before);
    EXPECT_EQ(FileMode(locked), 0444u);
    EXPECT_EQ(m_Document->GetPathName(), m_Folder.File("a.pvx"));
    EXPECT_TRUE(m_Document->IsModified());
    EXPECT_EQ(FileNamesIn(m_Folder.Path()), std::vector<std::string>{"locked.pvx"});
}

// A writable file in a folder marked read-only cannot be replaced (the new file is made beside it): the
// message names the folder as the cause, and the file keeps its bytes.
TEST_F(SavingAndOpeningTest, SavingInAReadOnlyFolderNamesTheFolder)
{
    fs::create_directory(m_Folder.File("locked"));
    const std::string path = m_Folder.File("locked/a.pvx");
    std::ofstream(path) << "earlier";
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(m_Folder.File("locked").c_str(), 0555), 0);

    EXPECT_FALSE(m_Document->OnSaveDocument(path));
    EXPECT_EQ(m_Scripted.Messages().Last().text,
              "ERROR: You do not have write permission for the folder " + m_Folder.File("locked") + ", so " + path +
                  " cannot be written there.  If you cannot change permissions please ask your system administrator "
                  "to do if for you.");
    EXPECT_EQ(m_Scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    ::chmod(m_Folder.File("locked").c_str(), 0755);
    EXPECT_EQ(ReadFileText(path), "earlier");
    EXPECT_EQ(FileNamesIn(m_Folder.File("locked")), std::vector<std::string>{"a.pvx"});
}

// A backup marked read-only stays as it is, with the permission message; the save itself goes on.
TEST_F(SavingAndOpeningTest, AReadOnlyBackupIsNotReplacedAndTheSaveGoesOn)
{
    auto* model = new CLossModel("ILCL", 2);
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    const std::string path = m_Folder.File("a.pvx");
    const std::string backup = m_Folder.File("a_Backup.pvx");
    std::ofstream(backup) << "the backup the engineer locked";
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);
    m_Document->SetPathName(path, false);
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 3;
    m_Scripted.Dialogs().RegisterDialog("CSaveResultsDlg", [](CDialogData&) { return 1; });

    EXPECT_TRUE(m_Document->DoSave(path));
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{PermissionMessage(backup)});
    EXPECT_EQ(ReadFileText(backup), "the backup the engineer locked");
    EXPECT_EQ(FileMode(backup), 0444u);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(m_Document->GetPathName(), path);
    EXPECT_EQ(g_ResultsAvailable, 1);
}

// Saving a project opened through a link writes the file the link names, which keeps its mode;
// the link stays a link.
TEST_F(SavingAndOpeningTest, SavingThroughALinkWritesItsFileAndKeepsItsMode)
{
    const std::string plain = Save("plain.pvx");
    fs::create_directory(m_Folder.File("jobs"));
    const std::string real = m_Folder.File("jobs/a.pvx");
    std::ofstream(real) << "earlier";
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const std::string link = m_Folder.File("a.pvx");
    fs::create_symlink("jobs/a.pvx", link);
    m_Document->SetPathName(link, false);
    m_Document->SetModifiedFlag();

    ASSERT_TRUE(m_Document->DoFileSave());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileText(real), ReadFileText(plain));
    EXPECT_EQ(FileMode(real), 0600u);
    EXPECT_EQ(FileNamesIn(m_Folder.File("jobs")), std::vector<std::string>{"a.pvx"});
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
}

// A file-size limit ends the save with a message instead of ending the program; the earlier file
// stays and no partial file is left.
TEST_F(SavingAndOpeningTest, AFileSizeLimitFailsTheSaveWithAMessage)
{
    const std::string path = Save("a.pvx");
    const std::string before = ReadFileText(path);
    ASSERT_GT(before.size(), 1000u);
    m_Document->m_TitleLine1 = "Changed";
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        CHILD_CHECK(!m_Document->OnSaveDocument(path));
        CHILD_CHECK(m_Scripted.Messages().Last().text ==
                    "The file " + path + " could not be written (File too large).  The file on disk is unchanged.");
        CHILD_CHECK(ReadFileText(path) == before);
        CHILD_CHECK(FileNamesIn(m_Folder.Path()) == std::vector<std::string>{"a.pvx"});
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// Database saves: a file marked read-only is refused with the database's permission message; a
// file-size limit gets the disk message; either way the earlier file stays as it was.
TEST_F(SavingAndOpeningTest, DataBaseSavesRefuseReadOnlyFilesAndSurviveAFileSizeLimit)
{
    auto type = std::make_unique<CPipeType>();
    type->m_Name = std::string(3000, 'T');   // a data base of some size
    g_PipeTypeList.AppendType(std::move(type));
    const std::string locked = m_Folder.File("locked.db1");
    std::ofstream(locked) << "earlier data base";
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);

    EXPECT_FALSE(g_PipeTypeList.SaveDataBase(locked));
    EXPECT_EQ(m_Scripted.Messages().Last().text, DataBasePermissionMessage(locked));
    EXPECT_EQ(ReadFileText(locked), "earlier data base");
    EXPECT_EQ(FileMode(locked), 0444u);

    const std::string other = m_Folder.File("other.db1");
    std::ofstream(other) << "earlier data base";
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        CHILD_CHECK(!g_PipeTypeList.SaveDataBase(other));
        CHILD_CHECK(m_Scripted.Messages().Last().text == kDiskMessage);
        CHILD_CHECK(ReadFileText(other) == "earlier data base");
        CHILD_CHECK(FileNamesIn(m_Folder.Path()) == (std::vector<std::string>{"locked.db1", "other.db1"}));
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// The first start's install of the default data base cannot leave a partial file that every later
// start would stumble over: a copy that fails leaves no default, and the next start installs it.
TEST_F(SavingAndOpeningTest, AFailedInstallOfTheDefaultDataBaseLeavesNoFile)
{
    auto type = std::make_unique<CPipeType>();
    type->m_Name = std::string(3000, 'S');
    g_PipeTypeList.AppendType(std::move(type));
    const std::string shipped = m_Folder.File("shipped.db1");
    ASSERT_TRUE(g_PipeTypeList.SaveDataBase(shipped));
    fs::create_directory(m_Folder.File("data"));
    g_DefaultDataBasePath = m_Folder.File("data/Pluvix.db1");

    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        CHILD_CHECK(!InstallDefaultDataBase(shipped));
        CHILD_CHECK(m_Scripted.Messages().Last().text == kDiskMessage);
        CHILD_CHECK(FileNamesIn(m_Folder.File("data")).empty());
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");

    // The next start, with room on the disk.
    g_PipeTypeList.RemoveAll();
    ASSERT_TRUE(InstallDefaultDataBase(shipped));
    ASSERT_TRUE(g_PipeTypeList.LoadDataBase(g_DefaultDataBasePath));
    ASSERT_EQ(g_PipeTypeList.GetTypeCount(), 1);
    EXPECT_EQ(g_PipeTypeList.GetPipeType(0)->m_Name, std::string(3000, 'S'));
    EXPECT_EQ(ReadFileText(g_DefaultDataBasePath), ReadFileText(shipped));
}

// Choosing a new default data base: a default marked read-only stays, with the permission message;
// a default that is a link to a shared file gets the new data written through to that file.
TEST_F(SavingAndOpeningTest, ANewDefaultDataBaseRespectsAReadOnlyOrLinkedDefault)
{
    auto type = std::make_unique<CPipeType>();
    type->m_Name = "Chosen";
    g_PipeTypeList.AppendType(std::move(type));
    const std::string chosen = m_Folder.File("chosen.db1");
    ASSERT_TRUE(g_PipeTypeList.SaveDataBase(chosen));

    g_DefaultDataBasePath = m_Folder.File("Pluvix.db1");
    std::ofstream(g_DefaultDataBasePath) << "the locked default";
    ASSERT_EQ(::chmod(g_DefaultDataBasePath.c_str(), 0444), 0);
    EXPECT_FALSE(ReplaceDefaultDataBase(chosen));
    EXPECT_EQ(m_Scripted.Messages().Last().text, PermissionMessage(g_DefaultDataBasePath));
    EXPECT_EQ(ReadFileText(g_DefaultDataBasePath), "the locked default");
    EXPECT_EQ(FileMode(g_DefaultDataBasePath), 0444u);

    fs::create_directory(m_Folder.File("shared"));
    std::ofstream(m_Folder.File("shared/Pluvix.db1")) << "the shared default";
    fs::create_directory(m_Folder.File("data"));
    g_DefaultDataBasePath = m_Folder.File("data/Pluvix.db1");
    fs::create_symlink("../shared/Pluvix.db1", g_DefaultDataBasePath);
    EXPECT_TRUE(ReplaceDefaultDataBase(chosen));
    EXPECT_TRUE(fs::is_symlink(g_DefaultDataBasePath));
    EXPECT_EQ(ReadFileText(m_Folder.File("shared/Pluvix.db1")), ReadFileText(chosen));
    EXPECT_EQ(ReadFileText(m_Folder.File("data/Pluvix_old.db1")), "the shared default");
}

// A folder named as the project gets the one line every file that cannot be opened gets.
TEST_F(SavingAndOpeningTest, AFolderGivenAsTheProjectIsRefusedWithOneLine)
{
    const std::string open = Save("open.pvx");
    m_Document->SetPathName(open, false);
    const std::string folder = m_Folder.File("x.pvx");
    fs::create_directory(folder);

    EXPECT_FALSE(m_Document->OpenDocumentFile(folder));
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{"Cannot open the file " + folder + "."});
    EXPECT_EQ(m_Scripted.Messages().Last().style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(m_Document->GetPathName(), open);
    EXPECT_TRUE(ProjectKept());
}

// A file larger than the memory the program may have is refused with a message naming it, and the
// open project stays (here the limit is the address space of a child process).
TEST_F(SavingAndOpeningTest, AFileTooLargeForMemoryIsRefusedAndTheProjectKept)
{
    if (!kMemoryLimitsWork) GTEST_SKIP() << "the address sanitizer needs more address space than any limit";
    const std::string open = Save("open.pvx");
    m_Document->SetPathName(open, false);
    const std::string big = m_Folder.File("big.pvx");
    std::ofstream(big) << "";
    fs::resize_file(big, std::uintmax_t(2) << 30);   // 2 GiB, with no blocks on the disk
    const auto child = [&] {
        CHILD_CHECK(LimitAddressSpace(std::uint64_t(256) << 20));
        CHILD_CHECK(!m_Document->OpenDocumentFile(big));
        CHILD_CHECK(m_Scripted.Messages().Texts() ==
                    std::vector<std::string>{"The file " + big +
                                             " is too large to open: there is not enough memory to read it.  The "
                                             "open project is unchanged."});
        CHILD_CHECK(m_Document->GetPathName() == open);
        CHILD_CHECK(ProjectKept());
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A project file takes its own size in memory while it is read, not two or three times that: a
// 96 MiB file (a project followed by unused bytes) opens with 96 MiB and a margin of 64 MiB free.
TEST_F(SavingAndOpeningTest, AProjectIsReadWithinOneCopyOfItsBytes)
{
    if (!kMemoryLimitsWork) GTEST_SKIP() << "the address sanitizer needs more address space than any limit";
    m_Document->m_TitleLine1 = "Large";
    const std::string large = Save("large.pvx");
    constexpr std::uintmax_t kSize = std::uintmax_t(96) << 20;
    fs::resize_file(large, kSize);
    m_Document->m_TitleLine1 = "Kept";
    const auto child = [&] {
        CHILD_CHECK(LimitAddressSpace(kSize + (std::uint64_t(64) << 20)));
        CHILD_CHECK(m_Document->OpenDocumentFile(large));
        CHILD_CHECK(m_Document->m_TitleLine1 == "Large");
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
