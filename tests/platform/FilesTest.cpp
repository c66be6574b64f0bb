// Whole files in and out: the safe writer replaces a file only with a complete new one, keeps its
// permissions, writes through links, refuses files marked read-only and leaves nothing behind when it
// fails; the reader tells a folder and a file too large for memory from a readable file.

#include "platform/Files.h"
#include "platform/RegularFile.h"

#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(FilesTest, TheTargetIsReplacedOnlyByACommittedFile)
{
    TempFolder folder;
    const std::string path = folder.File("a.pvx");
    WriteText(path, "old contents");

    {
        CSafeFileWriter out;
        ASSERT_TRUE(out.Open(path));
        ASSERT_TRUE(out.Write(std::string(200000, 'x')));   // more than one buffer's worth
        EXPECT_EQ(ReadFileText(path), "old contents");          // not yet
        out.Abandon();
    }
    EXPECT_EQ(ReadFileText(path), "old contents");
    EXPECT_EQ(FileNamesIn(folder.Path()), std::vector<std::string>{"a.pvx"});

    {
        CSafeFileWriter out;
        ASSERT_TRUE(out.Open(path));
        out.Write("never committed");
    }   // destroyed without Commit
    EXPECT_EQ(ReadFileText(path), "old contents");
    EXPECT_EQ(FileNamesIn(folder.Path()), std::vector<std::string>{"a.pvx"});

    CSafeFileWriter out;
    ASSERT_TRUE(out.Open(path));
    ASSERT_TRUE(out.Write("new "));
    ASSERT_TRUE(out.Write(std::string(100000, 'y')));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadFileText(path), "new " + std::string(100000, 'y'));
    EXPECT_EQ(FileNamesIn(folder.Path()), std::vector<std::string>{"a.pvx"});
    EXPECT_TRUE(static_cast<bool>(out.Result()));
}

// The read-only mark is the owner's write bit, whoever runs the program (these tests run as the
// superuser in CI, to whom the system itself refuses nothing).
TEST(FilesTest, ReadOnlyTargetsAndFoldersAreRefusedAndKeepTheirBytesAndMode)
{
    TempFolder folder;
    const std::string locked = folder.File("locked.pvx");
    WriteText(locked, "kept");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    const std::string link = folder.File("link.pvx");
    fs::create_symlink("locked.pvx", link);

    struct Case {
        const char* what;
        std::string path;
        FileResult::Kind kind;
    } cases[] = {
        {"a file without its owner's write bit", locked, FileResult::readOnly},
        {"a link to such a file", link, FileResult::readOnly},
        {"a folder", folder.Path(), FileResult::isFolder},
        {"a file in a missing folder", folder.File("none/a.pvx"), FileResult::cannotCreate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileResult result = WriteFileSafely(c.path, "new", 3);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_FALSE(static_cast<bool>(result));
    }
    EXPECT_TRUE(WriteFileSafely(locked, "new", 3).IsPermissionProblem());
    EXPECT_EQ(ReadFileText(locked), "kept");
    EXPECT_EQ(FileMode(locked), 0444u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileNamesIn(folder.Path()), (std::vector<std::string>{"link.pvx", "locked.pvx"}));

    EXPECT_TRUE(IsReadOnly(locked));
    EXPECT_TRUE(IsReadOnly(link));
    ::chmod(locked.c_str(), 0644);
    EXPECT_FALSE(IsReadOnly(locked));
    EXPECT_FALSE(IsReadOnly(folder.File("missing.pvx")));   // nothing there to protect
    ::chmod(folder.Path().c_str(), 0555);
    EXPECT_TRUE(IsReadOnly(folder.Path()));
    ::chmod(folder.Path().c_str(), 0755);
}

TEST(FilesTest, ARewrittenFileKeepsItsModeAndANewFileFollowsTheCreationMask)
{
    TempFolder folder;
    const std::string path = folder.File("shared.db1");
    WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(static_cast<bool>(WriteFileSafely(path, "new", 3)));
    EXPECT_EQ(FileMode(path), 0640u);
    EXPECT_EQ(ReadFileText(path), "new");

    // A new file gets what any program's new file gets: 0666 without the mask's bits, 0666 & ~027 =
    // 0640.
    const mode_t mask = ::umask(027);
    const FileResult made = WriteFileSafely(folder.File("new.db1"), "n", 1);
    ::umask(mask);
    ASSERT_TRUE(static_cast<bool>(made));
    EXPECT_EQ(FileMode(folder.File("new.db1")), 0640u);
}

TEST(FilesTest, ALinkIsWrittenThroughToItsFile)
{
    TempFolder folder;
    fs::create_directory(folder.File("real"));
    const std::string real = folder.File("real/a.pvx");
    WriteText(real, "old");
    fs::create_symlink("real/a.pvx", folder.File("first.pvx"));        // relative to the link's folder
    fs::create_symlink(folder.File("first.pvx"), folder.File("second.pvx"));  // a chain of two
    fs::create_symlink("real/later.pvx", folder.File("dangling.pvx"));

    ASSERT_TRUE(static_cast<bool>(WriteFileSafely(folder.File("second.pvx"), "new", 3)));
    EXPECT_TRUE(fs::is_symlink(folder.File("second.pvx")));
    EXPECT_TRUE(fs::is_symlink(folder.File("first.pvx")));
    EXPECT_EQ(ReadFileText(real), "new");

    // A link to a file not made yet makes that file.
    ASSERT_TRUE(static_cast<bool>(WriteFileSafely(folder.File("dangling.pvx"), "made", 4)));
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling.pvx")));
    EXPECT_EQ(ReadFileText(folder.File("real/later.pvx")), "made");

    std::string resolved;
    ASSERT_TRUE(ResolveFileLinks(folder.File("second.pvx"), resolved));
    EXPECT_EQ(resolved, folder.File("real/a.pvx"));

    // A loop of links is an error, not a hang.
    fs::create_symlink("loop-b", folder.File("loop-a"));
    fs::create_symlink("loop-a", folder.File("loop-b"));
    int error = 0;
    EXPECT_FALSE(ResolveFileLinks(folder.File("loop-a"), resolved, &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(WriteFileSafely(folder.File("loop-a"), "x", 1).kind, FileResult::cannotCreate);
}

TEST(FilesTest, ADeviceTakesTheBytesInPlace)
{
    if (!fs::exists("/dev/null") || !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/null or /dev/full";
    EXPECT_TRUE(static_cast<bool>(WriteFileSafely("/dev/null", "x", 1)));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    const FileResult full = WriteFileSafely("/dev/full", std::string(100000, 'x').data(), 100000);
    EXPECT_EQ(full.kind, FileResult::writeFailed);
    EXPECT_EQ(full.systemError, ENOSPC);
    EXPECT_EQ(full.Reason(), "No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A file-size limit: the write that passes it fails with EFBIG instead of the system ending the
// program, the earlier file stays and no partial file is left. The child starts with the signal's
// default action, as a program does.
TEST(FilesTest, AFileSizeLimitFailsTheWriteAndLeavesTheEarlierFile)
{
    TempFolder folder;
    const std::string path = folder.File("a.pvx");
    WriteText(path, "old");
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        const std::string big(10000, 'x');
        const FileResult result = WriteFileSafely(path, big.data(), big.size());
        CHILD_CHECK(result.kind == FileResult::writeFailed);
        CHILD_CHECK(result.systemError == EFBIG);
        CHILD_CHECK(ReadFileText(path) == "old");
        CHILD_CHECK(FileNamesIn(folder.Path()) == std::vector<std::string>{"a.pvx"});
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

TEST(FilesTest, ReadingTellsAFolderAMissingFileAndAFileOfUnknownSizeApart)
{
    TempFolder folder;
    const std::string path = folder.File("a.bin");
    const std::string bytes("ab\0\xff\r\n", 6);
    WriteText(path, bytes);

    std::vector<std::uint8_t> read{9, 9};
    ASSERT_TRUE(static_cast<bool>(ReadWholeFile(path, read)));
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    EXPECT_EQ(read.capacity(), read.size());   // one block of the file's size

    struct Case {
        const char* what;
        std::string path;
        FileResult::Kind kind;
    } cases[] = {
        {"a folder", folder.Path(), FileResult::isFolder},
        {"a missing file", folder.File("missing.bin"), FileResult::cannotOpen},
        {"no name", "", FileResult::cannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> untouched{1, 2, 3};
        EXPECT_EQ(ReadWholeFile(c.path, untouched).kind, c.kind);
        EXPECT_EQ(untouched, (std::vector<std::uint8_t>{1, 2, 3}));
    }

    // Files of the system report no size but have contents.
    std::vector<std::uint8_t> status;
    ASSERT_TRUE(static_cast<bool>(ReadWholeFile("/proc/self/status", status)));
    EXPECT_NE(std::string(status.begin(), status.end()).find("Name:"), std::string::npos);
}

// Only regular files are read. A named pipe without a writer blocked the program for good, and
// /dev/zero was read until the memory ran out; a link to a file is read as the file.
TEST(FilesTest, OnlyRegularFilesAreRead)
{
    TempFolder folder;
    const std::string file = folder.File("file.txt");
    std::ofstream(file) << "data";
    const std::string pipe = folder.File("pipe.pvx");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = folder.File("link.txt");
    std::filesystem::create_symlink(file, link);

    struct Case {
        const char* what;
        std::string path;
        FileResult::Kind kind;
    } cases[] = {
        {"a file", file, FileResult::ok},
        {"a link to a file", link, FileResult::ok},
        {"a folder", folder.Path(), FileResult::isFolder},
        {"a named pipe", pipe, FileResult::cannotOpen},
        {"an endless device", "/dev/zero", FileResult::cannotOpen},
        {"a missing file", folder.File("missing"), FileResult::cannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckRegularFile(c.path).kind, c.kind);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(ReadWholeFile(c.path, bytes).kind, c.kind);
        std::FILE* opened = OpenRegularFile(c.path);
        EXPECT_EQ(opened != nullptr, c.kind == FileResult::ok);
        if (opened) {
            char text[8] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, opened), 4u);
            std::fclose(opened);
        }
    }
}
