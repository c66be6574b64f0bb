/*
 * Checks how folders are chosen from environment variables, how paths are joined, and how marker
 * files and the running executable are found. Each test that depends on a variable sets it through
 * a guard object, which puts the old value back when its scope ends, so tests don't affect one
 * another or the shell's own settings. The folder functions are called afresh after each change
 * and must follow the new values.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/TestSupport.h"

namespace {

// Sets (or, with nullopt, removes) an environment variable for the lifetime of the object.
class EnvironmentVariable {
public:
    // The old value is copied before anything changes, since the pointer from getenv may not stay
    // valid after setenv. An empty string sets the variable to empty, which is not the same as
    // removing it.
    EnvironmentVariable(const char* name, std::optional<std::string> value) : m_Name(name)
    {
        if (const char* old = std::getenv(name)) m_Old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (m_Old)
            setenv(m_Name, m_Old->c_str(), 1);
        else
            unsetenv(m_Name);
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_Name;
    // Empty when the variable was not set before, which tells the destructor to remove it and not
    // to set it to "".
    std::optional<std::string> m_Old;
};

} // namespace

TEST(Paths, JoinPath)
{
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Exactly one slash joins the parts however many of them bring one: "/x/" and "/y" give
    // "/x/y". An empty part adds no slash.
    for (const Case& test : {Case{"/x", "y", "/x/y"}, Case{"/x/", "y", "/x/y"}, Case{"/x", "/y", "/x/y"},
                             Case{"/x/", "/y", "/x/y"}, Case{"", "y", "y"}, Case{"/x", "", "/x"}})
        EXPECT_EQ(JoinPath(test.a, test.b), test.joined) << test.a << " + " << test.b;
}

TEST(Paths, ProgramFolderFromEnvironmentElseSourceResources)
{
    {
        // The block ends this guard before the next one starts. The trailing slash in the value is
        // dropped from the result.
        EnvironmentVariable program("PLUVIX_PROGRAM_DIR", "/opt/pluvix/share/");
        EXPECT_EQ(ProgramFolder(), "/opt/pluvix/share");
    }
    EnvironmentVariable program("PLUVIX_PROGRAM_DIR", std::nullopt);
    // The test executable has no share/pluvix beside it, so the source tree's resources are used.
    EXPECT_EQ(ProgramFolder(), PLUVIX_SOURCE_RES_DIR);
}

TEST(Paths, ProgramDataFolderOrderOfChoice)
{
    EnvironmentVariable home("HOME", "/home/someone");
    struct Case {
        std::optional<std::string> dataDir;
        std::optional<std::string> xdgDataHome;
        const char* expected;
    };
    // The program's own variable wins, then XDG_DATA_HOME, then the folder under HOME. An empty
    // value counts as unset, and a relative XDG_DATA_HOME is passed over.
    const Case cases[] = {
        {"/data/pluvix/", "/xdg", "/data/pluvix"},
        {std::nullopt, "/xdg", "/xdg/pluvix"},
        {"", "/xdg", "/xdg/pluvix"},
        {std::nullopt, "relative", "/home/someone/.local/share/pluvix"},
        {std::nullopt, std::nullopt, "/home/someone/.local/share/pluvix"},
    };
    for (const Case& test : cases) {
        // Declared inside the loop, so both variables are restored before the next case sets them.
        EnvironmentVariable data("PLUVIX_DATA_DIR", test.dataDir);
        EnvironmentVariable xdg("XDG_DATA_HOME", test.xdgDataHome);
        EXPECT_EQ(ProgramDataFolder(), test.expected) << test.dataDir.value_or("(unset)");
    }
}

TEST(Paths, ProgramDataFolderIsCreatedOnlyWhenAsked)
{
    TempFolder folder;
    std::string wanted = folder.File("a/b");
    EnvironmentVariable data("PLUVIX_DATA_DIR", wanted);
    EXPECT_EQ(ProgramDataFolder(), wanted);
    EXPECT_FALSE(std::filesystem::exists(wanted));
    // Passing true creates the folder and returns the same path; the plain call above must leave
    // the disk untouched.
    EXPECT_EQ(ProgramDataFolder(true), wanted);
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST(Paths, TemporaryFolderTakesOnlyExistingFolders)
{
    TempFolder first, second;
    std::string missing = first.File("missing");
    struct Case {
        std::optional<std::string> tmp;
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    // TMP is tried first, then TMPDIR, then "/tmp". A variable naming a missing folder is skipped
    // as if it were unset, and a trailing slash is dropped.
    const Case cases[] = {
        {first.Path(), second.Path(), first.Path()},
        {missing, second.Path(), second.Path()},
        {std::nullopt, second.Path() + "/", second.Path()},
        {missing, missing, "/tmp"},
        {std::nullopt, std::nullopt, "/tmp"},
    };
    for (const Case& test : cases) {
        EnvironmentVariable tmp("TMP", test.tmp);
        EnvironmentVariable tmpdir("TMPDIR", test.tmpdir);
        EXPECT_EQ(TemporaryFolder(), test.expected) << test.tmp.value_or("(unset)");
    }
}

TEST(Paths, MarkerFileExistsWhenItCanBeOpened)
{
    TempFolder folder;
    EnvironmentVariable data("PLUVIX_DATA_DIR", folder.Path());
    EXPECT_FALSE(MarkerFileExists("PVXBackup.no"));
    // The unnamed stream creates the file and closes it at the end of the statement, before the
    // next check.
    std::ofstream(folder.File("PVXBackup.no"));    // an empty file is enough
    EXPECT_TRUE(MarkerFileExists("PVXBackup.no"));
    EXPECT_FALSE(MarkerFileExists("pvxbackup.no"));    // names are exact on this system
    // Linux lets a folder be opened for reading, so a successful open alone would not tell it from
    // a file.
    std::filesystem::create_directory(folder.File("ReadResults.no"));
    EXPECT_FALSE(MarkerFileExists("ReadResults.no"));    // a folder is not a marker file
}

TEST(Paths, ExecutablePathIsThisProgram)
{
    std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Compares the files themselves and not the spelling of their paths.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}
