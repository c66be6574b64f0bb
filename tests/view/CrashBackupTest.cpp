// The crash backup: its per-user private place, when an edit writes one, what a later start offers,
// and that a recovered backup becomes an untitled project that cannot overwrite another one.

#include "../app/TwoNodeNetwork.h"

#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Files.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"
#include "view/CrashBackup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CrashBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMP");
        m_OldTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        ::setenv("TMP", m_Temp.Path().c_str(), 1);
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        AddTwoNodeNetwork();
        m_Document->m_TitleLine1 = "Backed up";
    }
    void TearDown() override
    {
        m_Document.reset();
        if (m_OldTmp)
            ::setenv("TMP", m_OldTmp->c_str(), 1);
        else
            ::unsetenv("TMP");
    }

    std::string PrivateFolder() const { return m_Temp.Path() + "/pluvix-" + std::to_string(::geteuid()); }

    TempFolder m_Temp;
    TempFolder m_Projects;
    std::optional<std::string> m_OldTmp;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
};

TEST_F(CrashBackupTest, BackupLiesInThePersonsOwnPrivateFolder)
{
    EXPECT_EQ(CrashBackupPath(false), "");  // nothing made yet
    const std::string path = CrashBackupPath(true);
    EXPECT_EQ(path, PrivateFolder() + "/~temp.pvx");
    struct stat info {};
    ASSERT_EQ(::lstat(PrivateFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(CrashBackupPath(false), path);
}

TEST_F(CrashBackupTest, FolderOthersCanWriteOrALinkInItsPlaceGivesNoBackup)
{
    ASSERT_EQ(::mkdir(PrivateFolder().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(PrivateFolder().c_str(), 0777), 0);
    EXPECT_EQ(CrashBackupPath(true), "");
    EXPECT_FALSE(WriteCrashBackupFile(*m_Document, CrashBackupPath(true)));

    std::filesystem::remove(PrivateFolder());
    ASSERT_EQ(::symlink(m_Projects.Path().c_str(), PrivateFolder().c_str()), 0);
    EXPECT_EQ(CrashBackupPath(true), "");
}

TEST_F(CrashBackupTest, OneBackupPerMinuteAndTheFirstEditAlwaysWritesOne)
{
    // The view starts with the last backup at -121 s: an edit at clock 0 writes one.
    EXPECT_TRUE(CrashBackupDue(0.0, -121.0));
    // A backup at 10 s: edits up to 70 s write none, the next one does.
    EXPECT_FALSE(CrashBackupDue(40.0, 10.0));
    EXPECT_FALSE(CrashBackupDue(70.0, 10.0));
    EXPECT_TRUE(CrashBackupDue(71.0, 10.0));
}

TEST_F(CrashBackupTest, BackupHoldsWhatSaveWrites)
{
    const std::string path = CrashBackupPath(true);
    ASSERT_TRUE(WriteCrashBackupFile(*m_Document, path));
    const std::string saved = m_Projects.File("saved.pvx");
    ASSERT_TRUE(m_Document->OnSaveDocument(saved));
    std::vector<std::uint8_t> backup, file;
    ASSERT_TRUE(ReadWholeFile(path, backup));
    ASSERT_TRUE(ReadWholeFile(saved, file));
    EXPECT_EQ(backup, file);
}

TEST_F(CrashBackupTest, RecoveredBackupIsAnUntitledModifiedProject)
{
    // A project opened from a file was being edited when the program ended abnormally.
    const std::string original = m_Projects.File("original.pvx");
    ASSERT_TRUE(m_Document->OnSaveDocument(original));
    m_Document->SetPathName(original, false);
    m_Document->m_TitleLine1 = "Edited";
    const std::string path = CrashBackupPath(true);
    ASSERT_TRUE(WriteCrashBackupFile(*m_Document, path));

    // The next start: another project is open (here an empty new one named on the command line).
    m_Document->DeleteContents();
    m_Document->SetPathName(m_Projects.File("other.pvx"), false);
    m_Scripted.Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(OfferCrashBackupRecovery(*m_Document, path));
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{kRecoverCrashBackupQuestion});
    EXPECT_EQ(m_Document->m_TitleLine1, "Edited");
    EXPECT_NE(g_ShapeList->FindByName("P1"), nullptr);
    EXPECT_EQ(m_Document->GetPathName(), "");
    EXPECT_EQ(m_Document->GetTitle(), "Untitled");
    EXPECT_TRUE(m_Document->IsModified());
}

TEST_F(CrashBackupTest, DecliningDeletesTheBackupAndKeepsTheProject)
{
    const std::string path = CrashBackupPath(true);
    ASSERT_TRUE(WriteCrashBackupFile(*m_Document, path));
    m_Document->m_TitleLine1 = "Open";
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(OfferCrashBackupRecovery(*m_Document, path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(m_Document->m_TitleLine1, "Open");
}

TEST_F(CrashBackupTest, NoBackupOrALinkedOrForeignFileIsNotOffered)
{
    const std::string path = CrashBackupPath(true);
    EXPECT_FALSE(OfferCrashBackupRecovery(*m_Document, path));

    // A link planted in the backup's place is never followed.
    const std::string planted = m_Projects.File("planted.pvx");
    ASSERT_TRUE(m_Document->OnSaveDocument(planted));
    ASSERT_EQ(::symlink(planted.c_str(), path.c_str()), 0);
    EXPECT_FALSE(OfferCrashBackupRecovery(*m_Document, path));
    std::filesystem::remove(path);

    // A file that others may write is not offered either.
    ASSERT_TRUE(WriteCrashBackupFile(*m_Document, path));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    EXPECT_FALSE(OfferCrashBackupRecovery(*m_Document, path));
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(CrashBackupTest, NormalExitRemovesTheBackup)
{
    const std::string path = CrashBackupPath(true);
    ASSERT_TRUE(WriteCrashBackupFile(*m_Document, path));
    RemoveCrashBackup(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    RemoveCrashBackup(path);  // a second time: nothing to do, no failure
}

} // namespace
