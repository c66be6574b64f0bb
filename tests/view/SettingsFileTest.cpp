// The settings file "Pluvix.cfg": its bytes field by field, what reading takes from files of older
// versions, damaged and short files, and the working folder that becomes the file dialogs' folder.

#include "../model/RecordBytes.h"

#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "platform/Files.h"
#include "platform/Scripted.h"
#include "platform/Services.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the settings file from both sides. Writing tests compare the bytes of a written file with
// a record built by hand, while reading tests build a file for a given version and look at the
// globals, the ViewOptions and the dialogs' folder afterwards. Those globals and the folder
// outlive a test, so the fixture resets state around each one, and tests set further globals
// themselves before reading. Failures are checked twice, by the returned bool and by the messages
// that the scripted services collect.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        ResetViewGlobals();
        SetDefaultFileFolder(std::string());
        m_StartFolder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        SetDefaultFileFolder(std::string());
        // The current directory belongs to the whole process, so it is put back even if a read
        // moved it.
        std::filesystem::current_path(m_StartFolder);
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the file.
    void WriteBytes(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(WriteFileSafely(path, bytes)); }

    // Every field of a file of the version, the values chosen so that each field can be told apart.
    static RecordBytes FileOfVersion(const std::string& version, double v, const std::string& folder)
    {
        RecordBytes bytes;
        bytes.Text(version).Int(11).Int(12).Int(13);
        if (v > 1.32) bytes.Int(14);
        bytes.Int(15).Int(16).Int(17).Int(18);
        bytes.Int(2).Int(3).Int(4);          // friction formula, channel and cross-section modes
        if (v > 98.3) bytes.Int(0).Int(9);   // chainage upstream, spare 9
        if (v > 2000) bytes.Text(folder);
        if (v > 2005.08) bytes.Int(0);       // print as raster: not taken
        if (v > 2008.06) bytes.Int(1);       // balloons on
        bytes.Int(30);                       // interval: always 7 afterwards
        // The 64-bit time is stored as four 16-bit words, lowest first.
        bytes.Raw16(0x5678).Raw16(0x1234).Raw16(0).Raw16(0);  // last check 0x12345678
        if (v > 2014.13) bytes.Int(1);       // Large Text on
        return bytes;
    }

    TempFolder m_Folder;
    std::filesystem::path m_StartFolder;
    CScriptedServices services;
    // Must stay declared after services: members are built in order of declaration, and this one
    // takes its argument from services.
    ScopedServices useServices{services.Services()};
};

TEST_F(SettingsFileTest, WrittenBytesFollowTheLayoutFieldByField)
{
    g_FrictionFormula = 1;
    g_ChannelFrictionMode = 2;
    g_CrossSectionFrictionMode = 3;
    g_ChainageDownstream = 1;
    g_ChainageSpare = 5;
    g_PrintAsRaster = 1;
    g_PropertyBalloons = 1;
    g_UpdateCheckInterval = 7;
    g_LastUpdateCheck = 1700000000;  // 0x6553F100
    g_LargeText = 1;
    SetDefaultFileFolder(m_Folder.Path());
    const std::string path = m_Folder.File("Pluvix.cfg");
    // The options go out unchanged, zeros included; forcing some of them to 1 happens on reading
    // only.
    ASSERT_TRUE(WriteSettingsFile(path, ViewOptions{1, 1, 1, 0, 1, 1, 1, 0}, false));

    RecordBytes expected;
    expected.Text("2014.14").Int(1).Int(1).Int(1).Int(0).Int(1).Int(1).Int(1).Int(0);
    expected.Int(1).Int(2).Int(3).Int(1).Int(5).Text(m_Folder.Path());
    expected.Int(1).Int(1).Int(7);
    // 0x6553F100 splits into the low word 0xF100 and the high word 0x6553, followed by two zero
    // words.
    expected.Raw16(0xF100).Raw16(0x6553).Raw16(0).Raw16(0);
    expected.Int(1);
    Bytes written;
    ASSERT_TRUE(ReadWholeFile(path, written));
    EXPECT_EQ(written, expected.Get());
    // 8 version + 52 integers + (1 + L) folder + 12 for fields 16 to 18 + 8 time + 4 Large Text.
    EXPECT_EQ(written.size(), 85 + m_Folder.Path().size());
}

TEST_F(SettingsFileTest, WrittenFileReadsBackAndTheFolderBecomesTheDialogFolderNotTheCurrentOne)
{
    g_ChainageDownstream = 0;
    g_ChainageSpare = 4;
    g_PropertyBalloons = 1;
    // All eight bytes differ, so a lost upper half or swapped words would show in the comparison.
    g_LastUpdateCheck = 0x0102030405060708LL;
    g_LargeText = 1;
    const std::string path = m_Folder.File("Pluvix.cfg");
    SetDefaultFileFolder(m_Folder.Path());
    // Only options 4 and 6 get telling values (6 and 8), because the others read back as 1
    // whatever the file holds.
    ASSERT_TRUE(WriteSettingsFile(path, ViewOptions{1, 1, 1, 6, 1, 8, 1, 1}, false));

    // From here each value is moved away from what was written, so that the checks below can pass
    // only if the file supplied it.
    ResetViewGlobals();
    g_ChainageDownstream = 1;
    g_ChainageSpare = 0;
    g_LargeText = 0;
    SetDefaultFileFolder(std::string());
    ViewOptions options = kDefaultViewOptions;
    EXPECT_TRUE(ReadSettingsFile(path, options));
    EXPECT_EQ(g_ChainageDownstream, 0);
    EXPECT_EQ(g_ChainageSpare, 4);
    EXPECT_EQ(g_PropertyBalloons, 1);
    EXPECT_EQ(g_LastUpdateCheck, 0x0102030405060708LL);
    EXPECT_EQ(g_LargeText, 1);
    EXPECT_EQ((options), (ViewOptions{1, 1, 1, 6, 1, 8, 1, 1}));
    EXPECT_EQ(DefaultFileFolder(), m_Folder.Path());
    // Reading sets the dialogs' folder but leaves the process's current directory alone.
    EXPECT_EQ(std::filesystem::current_path(), m_StartFolder);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(SettingsFileTest, OlderVersionsLackTheirLaterFieldsAndOptionsAreSetAsTheLayoutSays)
{
    struct Case {
        const char* version;
        // Must equal the number at the start of the version text, or FileOfVersion lays out fields
        // that the reader does not expect.
        double number;
        int balloons;
        int largeText;
        int option4;
        int chainageDownstream;
    };
    // Fields that a version lacks keep their defaults: balloons 0, Large Text 0, option 4 0,
    // chainage downstream 1.
    const Case cases[] = {
        {"1.30", 1.30, 0, 0, 0, 1},
        {"99.0", 99.0, 0, 0, 14, 0},
        {"2008.06", 2008.06, 0, 0, 14, 0},
        {"2014.13", 2014.13, 1, 0, 14, 0},
        {"2014.14Beta", 2014.14, 1, 1, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Every pass starts from the defaults again; otherwise a field missing from this version
        // would show the value read in the previous pass.
        ResetViewGlobals();
        g_LargeText = 0;
        g_ChainageDownstream = 1;
        g_PrintAsRaster = 0;
        const std::string path = m_Folder.File("old.cfg");
        WriteBytes(path, FileOfVersion(c.version, c.number, m_Folder.Path()).Get());
        ViewOptions options = kDefaultViewOptions;
        EXPECT_TRUE(ReadSettingsFile(path, options));
        // Options 1, 2, 3, 5, 7 and 8 are 1 after reading; 4 and 6 keep the file's values.
        EXPECT_EQ((options), (ViewOptions{1, 1, 1, c.option4, 1, 16, 1, 1}));
        EXPECT_EQ(g_FrictionFormula, 2);
        EXPECT_EQ(g_ChannelFrictionMode, 3);
        EXPECT_EQ(g_CrossSectionFrictionMode, 4);
        EXPECT_EQ(g_ChainageDownstream, c.chainageDownstream);
        EXPECT_EQ(g_PropertyBalloons, c.balloons);
        EXPECT_EQ(g_LargeText, c.largeText);
        // The file holds 30, which is read past but not kept.
        EXPECT_EQ(g_UpdateCheckInterval, 7);
        EXPECT_EQ(g_LastUpdateCheck, 0x12345678);
        // Ends as 1 for every version, whether the file has no such field (1.30) or stores 0 in it
        // (2008.06).
        EXPECT_EQ(g_PrintAsRaster, 1);
    }
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(SettingsFileTest, VersionNumberStopsAtTheFirstLetterOfBeta)
{
    // With the suffix ignored, a Beta file counts as 2014.14, which is above 2014.13, and so its
    // Large Text field is read.
    EXPECT_DOUBLE_EQ(SettingsVersionNumber("2014.14Beta"), 2014.14);
    // Text without a leading number gives 0, which lies below every version limit used in
    // FileOfVersion.
    EXPECT_DOUBLE_EQ(SettingsVersionNumber("Beta"), 0.0);
    EXPECT_DOUBLE_EQ(SettingsVersionNumber("2008.06"), 2008.06);
    EXPECT_DOUBLE_EQ(SettingsVersionNumber("x"), 0.0);
}

TEST_F(SettingsFileTest, MissingOrTinyFilesChangeNothingSilently)
{
    g_PropertyBalloons = 1;
    g_UpdateCheckInterval = 30;
    ViewOptions options{5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_FALSE(ReadSettingsFile(m_Folder.File("none.cfg"), options));
    // The length byte promises seven characters of version text but only one follows.
    WriteBytes(m_Folder.File("two.cfg"), Bytes{7, '2'});
    EXPECT_FALSE(ReadSettingsFile(m_Folder.File("two.cfg"), options));
    EXPECT_EQ((options), (ViewOptions{5, 5, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(g_PropertyBalloons, 1);
    // The one value that does change: the interval is 7 after these failed reads too.
    EXPECT_EQ(g_UpdateCheckInterval, 7);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(SettingsFileTest, ShortFileKeepsWhatWasReadAndSaysItFailed)
{
    // A 2008.06 file cut inside its time field: everything before it is taken.
    Bytes bytes = FileOfVersion("2014.14", 2014.14, m_Folder.Path()).Get();
    // The last 8 bytes are the 4 of Large Text and the upper 4 of the time, so the time field is
    // left with half its bytes.
    bytes.resize(bytes.size() - 8);
    const std::string path = m_Folder.File("short.cfg");
    WriteBytes(path, bytes);
    g_LargeText = 0;
    ViewOptions options = kDefaultViewOptions;
    EXPECT_FALSE(ReadSettingsFile(path, options));
    EXPECT_EQ(g_PropertyBalloons, 1);
    // The remaining half still holds 0x12345678, but a time that is only partly there is not
    // taken.
    EXPECT_EQ(g_LastUpdateCheck, 0);
    EXPECT_EQ(g_LargeText, 0);
    EXPECT_EQ(g_UpdateCheckInterval, 7);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{"Failed to read " + path});
}

TEST_F(SettingsFileTest, WorkingFolderThatNoLongerExistsIsNotTaken)
{
    // Set beforehand so that the test can tell a kept folder from one that was cleared.
    SetDefaultFileFolder(m_Folder.Path());
    const std::string path = m_Folder.File("gone.cfg");
    WriteBytes(path, FileOfVersion("2014.14", 2014.14, m_Folder.Path() + "/no-such-folder").Get());
    ViewOptions options = kDefaultViewOptions;
    // A folder that is missing does not make the read fail; just that field is passed over.
    EXPECT_TRUE(ReadSettingsFile(path, options));
    EXPECT_EQ(DefaultFileFolder(), m_Folder.Path());
}

TEST_F(SettingsFileTest, UnwritableFileIsReportedOnlyWhenAsked)
{
    // The parent folder does not exist, so the file cannot be created.
    const std::string path = m_Folder.File("no-folder/Pluvix.cfg");
    EXPECT_FALSE(WriteSettingsFile(path, kDefaultViewOptions, false));
    EXPECT_EQ(services.Messages().Count(), 0);
    // The silent attempt comes first, so the single message checked below can only stem from this
    // call.
    EXPECT_FALSE(WriteSettingsFile(path, kDefaultViewOptions, true));
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Pluvix needs to write to the file " + path +
                                       ", but was unable to do so.  Please check that you have write permission for "
                                       "this file.  If you cannot set permissions, ask your System Administrator to "
                                       "do it for you."});
}

TEST_F(SettingsFileTest, FolderTooLongForTheFieldIsStoredEmpty)
{
    // At 301 characters the path exceeds 255, the most that the one length byte before the text
    // can count.
    const std::string longFolder = "/" + std::string(300, 'x');
    SetDefaultFileFolder(longFolder);
    const std::string path = m_Folder.File("long.cfg");
    ASSERT_TRUE(WriteSettingsFile(path, kDefaultViewOptions, false));
    Bytes written;
    ASSERT_TRUE(ReadWholeFile(path, written));
    // The layout's 85 + L with L = 0: only the folder's zero length byte remains, and the other
    // fields are all still written.
    EXPECT_EQ(written.size(), 85u);
}

} // namespace
