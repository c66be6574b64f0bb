/*
 * Checks the program's shared helpers for messages, fallback memory allocation, text reports, the
 * clipboard and file handling. Scripted services stand in for the screen and printer and record
 * what is sent to them, so most tests call a helper and then look at the record. The texts already
 * shown and the number of the user-interface thread are globals, which the fixture puts back
 * around each test. File tests work mainly in temporary folders. Tests that end the process or
 * lower its limits do so in a child process.
 */
#include "app/Messages.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <omp.h>

#include "app/Globals.h"
#include "platform/Scripted.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The scripted services must be declared before the scope that installs them, because members are
// initialised in order of declaration and the second calls the first.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override { ClearShownMessages(); }
    void TearDown() override
    {
        ClearShownMessages();
        // One test makes thread 1 the user-interface thread; left so, later tests on thread 0
        // would be treated as running on a worker.
        g_UiThreadNumber = 0;
    }

    CScriptedServices s;
    ScopedServices use{s.Services()};
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps carriage returns and zero bytes as they are. A file that cannot be opened
    // reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(MessagesTest, ShowMessageOnceShowsEachTextOncePerRun)
{
    ShowMessageOnce("There is no Paved Area runoff");
    ShowMessageOnce("There is no Paved Area runoff");
    ShowMessageOnce("THERE IS NO PAVED AREA RUNOFF");    // case counts
    ASSERT_EQ(s.Messages().Count(), 2);
    RecordedMessage first = s.Messages().Messages()[0];
    EXPECT_EQ(first.text, "There is no Paved Area runoff");
    EXPECT_EQ(first.caption, "PLUVIX");
    EXPECT_EQ(first.style, unsigned(MB_ICONINFORMATION | MB_OK));
    EXPECT_EQ(g_ShownMessages.GetCount(), 2);

    ClearShownMessages();    // the run ended
    EXPECT_TRUE(g_ShownMessages.IsEmpty());
    ShowMessageOnce("There is no Paved Area runoff");
    // The recorder keeps its boxes when the shown texts are cleared, so the total is one box from
    // before and one from after.
    EXPECT_EQ(s.Messages().CountOf("There is no Paved Area runoff"), 2);
}

TEST_F(MessagesTest, ShowMessageOnceFromManyThreadsShowsOneBox)
{
    constexpr int kThreads = 8;
    // The latch releases all eight threads together, so that their 8 * 50 = 400 calls compete to
    // be the first with this text.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int repeat = 0; repeat < 50; ++repeat) ShowMessageOnce("shared text");
        });
    for (std::thread& thread : threads) thread.join();
    // Each plain thread has OpenMP number 0 outside a parallel region, so it counts as the
    // user-interface thread and the box appears without ShowQueuedMessages.
    EXPECT_EQ(s.Messages().CountOf("shared text"), 1);
    EXPECT_EQ(g_ShownMessages.GetCount(), 1);
}

TEST_F(MessagesTest, WorkersOfAParallelRunQueueTheirTextsForTheUserInterfaceThread)
{
    int teamSize = 1;
#pragma omp parallel num_threads(4)
    {
#pragma omp single
        // One thread of the team writes the shared variable, and the barrier that ends the single
        // block makes the others wait until it is set.
        teamSize = omp_get_num_threads();
        ShowMessageOnce("shared text");
        ShowMessageOnce("task " + std::to_string(omp_get_thread_num()));
    }
    // Four threads are only a request. With a team of one nothing would be queued, and the test
    // would prove nothing.
    if (teamSize < 2) GTEST_SKIP() << "no parallel team available";

    // Only the user-interface thread (number 0) showed anything during the region.
    for (const std::string& text : s.Messages().Texts()) EXPECT_TRUE(text == "shared text" || text == "task 0") << text;

    ShowQueuedMessages();
    std::vector<std::string> texts = s.Messages().Texts();
    // The order in which workers queue their texts is not fixed, so the texts are counted rather
    // than compared as a list; a multiset also keeps duplicates visible.
    std::multiset<std::string> shown(texts.begin(), texts.end());
    EXPECT_EQ(shown.count("shared text"), 1u);
    for (int thread = 0; thread < teamSize; ++thread) EXPECT_EQ(shown.count("task " + std::to_string(thread)), 1u);
    // One text per thread plus the shared one: a team of four gives 4 + 1 = 5 boxes, including
    // those thread 0 showed during the region.
    EXPECT_EQ(texts.size(), size_t(teamSize) + 1);

    ShowQueuedMessages();    // the queue was emptied
    EXPECT_EQ(s.Messages().Count(), teamSize + 1);
}

TEST_F(MessagesTest, FallbackAllocationOnTheUserInterfaceThreadIsSilent)
{
    float* floats = nullptr;
    AllocateArrayFallback(&floats, 1000);
    ASSERT_NE(floats, nullptr);
    floats[999] = 1.5f;
    delete[] floats;    // released like an ordinary array

    int* ints = nullptr;
    // A count of 0 still gives a pointer that is not null, as new[] does, and it must be released
    // in the same way.
    AllocateArrayFallback(&ints, 0);
    EXPECT_NE(ints, nullptr);
    delete[] ints;
    EXPECT_EQ(s.Messages().Count(), 0);
}

TEST_F(MessagesTest, FallbackAllocationOnAWorkerWarnsFirst)
{
    g_UiThreadNumber = 1;    // this thread (number 0) is then a worker of the run
    int* ints = nullptr;
    AllocateArrayFallback(&ints, 10);
    ASSERT_NE(ints, nullptr);
    ints[9] = 9;
    delete[] ints;
    // The warning appears at once, without ShowQueuedMessages, although the caller counts as a
    // worker; the allocation then succeeds as usual.
    ASSERT_EQ(s.Messages().Count(), 1);
    EXPECT_EQ(s.Messages().Last().text,
              "Windows is having difficulty allocating memory requested by Pluvix.  Pluvix may crash."
              "  If so, when you restart Pluvix you will have the chance to recover this file from an automatic "
              "backup.  The backup may not include changes made in the last minute or so.\n\nIf Pluvix manages to "
              "complete this analysis it is strongly recommended that you save the file, shut down Pluvix and "
              "restart it.");
    EXPECT_EQ(s.Messages().Last().style, unsigned(MB_OK));
}

TEST(MessagesDeathTest, FallbackThatFailsShutsTheProgramDown)
{
    // The threadsafe style runs the test program afresh for the child instead of carrying on from
    // a fork, which matters when threads may already have been started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No services installed: the headless message box writes the text to standard error.
    for (long long count : {LLONG_MAX, -1LL}) {
        float* floats = nullptr;
        // Neither the largest count, whose size in bytes cannot be represented, nor a negative one
        // can be allocated. Both must end in an ordinary exit with the failure code, not in an
        // uncaught exception. The pattern is a regular expression, hence the escaped full stops.
        EXPECT_EXIT(AllocateArrayFallback(&floats, count), ::testing::ExitedWithCode(EXIT_FAILURE),
                    "PLUVIX: Windows could not allocate memory requested by PLUVIX\\.\n\nPluvix will now shut down\\.")
            << count;
    }
}

TEST_F(MessagesTest, PrintTextReportLaysOutColumns)
{
    struct Case {
        const char* text;
        std::vector<int> widths;
        bool narrow;
        const char* printed;
    };
    // A tab pads the field before it to its column's width + 2, and when not narrow to at least 9.
    // With widths {5, 3}, "ab" takes max(5 + 2, 9) = 9 characters, or 7 when narrow; with width 12
    // a field takes 14. The last field has no tab after it and is not padded.
    const Case cases[] = {
        // Padded to the minimum field width of 9.
        {"ab\tcdef\tx", {5, 3}, false, "ab       cdef     x"},
        // Narrow: padded to width + 2, and always at least one blank.
        {"ab\tcdef\tx", {5, 3}, true, "ab     cdef x"},
        // A field longer than its column gets one blank; a field already ending in one gets none.
        {"abcdefghij\tx", {5}, false, "abcdefghij x"},
        {"abcdefghij \tx", {5}, false, "abcdefghij x"},
        // An empty field still ends in a blank.
        {"\tx", {0}, true, "  x"},
        // A line feed starts again at the first column; carriage returns are dropped.
        {"a\tb\r\nc\td", {12, 1}, false, "a             b\nc             d"},
        // Columns past the given widths pad only to the minimum width.
        {"a\tb\tc\td", {12}, true, "a             b c d"},
        // Without widths, or with -1 first, every tab is one blank.
        {"a\tb\r\nc\t\td", {}, false, "a b\nc  d"},
        {"a\tb\r\nc\t\td", {-1, 20}, false, "a b\nc  d"},
    };
    TempFolder folder;
    const char* oldTmp = std::getenv("TMP");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards that
    // pointer only tells whether the variable was set at all.
    std::string savedTmp = oldTmp ? oldTmp : "";
    // The report is written to a temporary file in the folder named by TMP, so pointing it at an
    // empty folder lets the test see whatever is left behind.
    setenv("TMP", folder.Path().c_str(), 1);
    for (const Case& test : cases) PrintTextReport(test.text, nullptr, test.widths, test.narrow);
    if (oldTmp)
        setenv("TMP", savedTmp.c_str(), 1);
    else
        unsetenv("TMP");

    std::vector<RecordedPrint> printed = s.Reports().Printed();
    // The loop uses the same index for both lists, so a differing count has to stop the test here.
    ASSERT_EQ(printed.size(), std::size(cases));
    for (size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(printed[i].contents, cases[i].printed) << "case " << i;
        EXPECT_EQ(printed[i].documentName, "PLUVIX");
        EXPECT_EQ(fs::path(printed[i].path).parent_path(), fs::path(folder.Path()));
        // Finding the prefix at position 0 means the name starts with it; what follows may differ
        // from print to print.
        EXPECT_EQ(fs::path(printed[i].path).filename().string().rfind("~temp.out", 0), 0u) << printed[i].path;
        EXPECT_FALSE(fs::exists(printed[i].path)) << "temporary file left behind";
    }
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(MessagesTest, PrintTextReportNeverWritesThroughAFileSomeoneLeftInTheSharedFolder)
{
    // Someone else's link by the old fixed name, pointing at a file of the person's: printing
    // writes a fresh file of its own beside it and leaves both alone.
    TempFolder folder;
    // If printing opened the fixed name, it would follow the link and overwrite this file.
    const std::string victim = folder.File("victim.txt");
    { std::ofstream(victim) << "keep me"; }
    const fs::path planted = fs::path(folder.Path()) / "~temp.out";
    fs::create_symlink(victim, planted);
    const char* oldTmp = std::getenv("TMP");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMP", folder.Path().c_str(), 1);
    PrintTextReport("first", nullptr, nullptr, false);
    PrintTextReport("second", nullptr, nullptr, false);
    if (oldTmp)
        setenv("TMP", savedTmp.c_str(), 1);
    else
        unsetenv("TMP");

    std::ifstream in(victim);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
    // This looks at the link itself, so replacing it with an ordinary file would be noticed.
    EXPECT_TRUE(fs::is_symlink(planted));
    const std::vector<RecordedPrint> printed = s.Reports().Printed();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].contents, "first");
    EXPECT_EQ(printed[1].contents, "second");
    EXPECT_NE(fs::path(printed[0].path), planted);
    EXPECT_NE(printed[0].path, printed[1].path);
}

TEST_F(MessagesTest, PrintTextReportTakesPlainArraysAndNone)
{
    const int widths[] = {5, 3};
    PrintTextReport("ab\tcdef\tx", nullptr, widths, false);
    // Without widths each tab becomes one blank, so the minimum of 9 does not apply even though
    // narrow is false.
    PrintTextReport("ab\tcdef\tx", nullptr, nullptr, false);
    std::vector<RecordedPrint> printed = s.Reports().Printed();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].contents, "ab       cdef     x");
    EXPECT_EQ(printed[1].contents, "ab cdef x");
}

TEST_F(MessagesTest, ReportsAndClipboardGoThroughTheServices)
{
    ShowReportDialog("body", "Errors");
    ShowRichReportDialog("{\\rtf1 log}", "Run Log", "");
    CopyTextToClipboard("a\tb\r\n");
    std::vector<RecordedReport> reports = s.Reports().Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "body");
    EXPECT_EQ(reports[0].title, "Errors");
    EXPECT_FALSE(reports[0].rich);
    EXPECT_EQ(reports[1].text, "{\\rtf1 log}");
    EXPECT_EQ(reports[1].title, "Run Log");
    EXPECT_TRUE(reports[1].rich);
    // Comparing with an optional also tells an empty clipboard apart from one holding text. Tabs
    // and line ends must arrive unchanged.
    EXPECT_EQ(s.Clipboard().Text(), std::optional<std::string>("a\tb\r\n"));
}

TEST_F(MessagesTest, CheckFileExists)
{
    TempFolder folder;
    std::ofstream(folder.File("here.pvx")) << "x";
    EXPECT_TRUE(CheckFileExists(folder.File("here.pvx")));
    EXPECT_EQ(s.Messages().Count(), 0);

    // The "%s" in the name must come out literally, which would fail if the path were used as a
    // format string. A folder is reported as missing too, because only a file counts.
    for (const std::string& path : {folder.File("gone 100%s.pvx"), folder.Path()}) {
        EXPECT_FALSE(CheckFileExists(path));
        EXPECT_EQ(s.Messages().Last().text, "Error:  Can't find the file " + path +
                                                 ".  It may be missing, or it may be in use by another application.");
    }
}

TEST_F(MessagesTest, CopyFileChecked)
{
    TempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain C string would
    // stop. The pieces add up to 5 + 1 + 6 + 2 + 5 + 1 = 20 bytes, and the literal's closing zero
    // is the 21st.
    const std::string bytes("first\0second\r\nthird\xff", 21);
    std::ofstream(folder.File("source.bin"), std::ios::binary) << bytes;
    // The old contents are longer than the 21 new bytes, so a copy that did not shorten the target
    // would leave a tail.
    std::ofstream(folder.File("target.bin"), std::ios::binary) << "much longer old contents of the target";

    EXPECT_TRUE(CopyFileChecked(folder.File("source.bin"), folder.File("target.bin")));
    EXPECT_EQ(ReadFile(folder.File("target.bin")), bytes);

    // Copying a file onto itself leaves it as it was.
    EXPECT_TRUE(CopyFileChecked(folder.File("source.bin"), folder.File("source.bin")));
    EXPECT_EQ(ReadFile(folder.File("source.bin")), bytes);

    // Files that cannot be opened: false without a message, and no destination made.
    EXPECT_FALSE(CopyFileChecked(folder.File("missing.bin"), folder.File("new.bin")));
    EXPECT_FALSE(fs::exists(folder.File("new.bin")));
    EXPECT_FALSE(CopyFileChecked(folder.Path(), folder.File("new.bin")));
    EXPECT_FALSE(fs::exists(folder.File("new.bin")));
    EXPECT_FALSE(CopyFileChecked(folder.File("source.bin"), folder.File("no folder/new.bin")));
    EXPECT_EQ(s.Messages().Count(), 0);

    // On Linux this device opens normally but fails every write as a full disk would. Unlike the
    // failures to open above, a failed write shows a message.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(CopyFileChecked(folder.File("source.bin"), "/dev/full"));
        ASSERT_EQ(s.Messages().Count(), 1);
        EXPECT_EQ(s.Messages().Last().text, "ERROR - Unable to write to disk.  Check if the disk is full.");
    }
}

TEST_F(MessagesTest, DeleteFileWithPermissionCheck)
{
    TempFolder folder;
    std::ofstream(folder.File("old.mif")) << "x";
    EXPECT_TRUE(DeleteFileWithPermissionCheck(folder.File("old.mif")));
    EXPECT_FALSE(fs::exists(folder.File("old.mif")));
    // A file that does not exist counts as deleted, so a caller need not check for it first.
    EXPECT_TRUE(DeleteFileWithPermissionCheck(folder.File("old.mif")));    // already gone
    EXPECT_EQ(s.Messages().Count(), 0);

    // The system refuses to delete this file even for the administrator.
    EXPECT_FALSE(DeleteFileWithPermissionCheck("/proc/self/status"));
    EXPECT_EQ(s.Messages().Last().text,
              "ERROR: You do not have write permission for /proc/self/status.  If you cannot change permissions "
              "please ask your system administrator to do if for you.");
}

// A folder or a file without its owner's write bit is read-only, whoever runs the program: the
// superuser, to whom the system refuses nothing, is refused too.
TEST_F(MessagesTest, DeleteFileInReadOnlyFolderIsRefused)
{
    TempFolder folder;
    std::string inner = folder.File("locked");
    fs::create_directory(inner);
    std::ofstream(inner + "/out.shp") << "x";
    chmod(inner.c_str(), 0555);
    // A failed EXPECT does not leave the test, so the folder always gets its write permission back
    // on the next line and can be emptied afterwards.
    EXPECT_FALSE(DeleteFileWithPermissionCheck(inner + "/out.shp"));
    chmod(inner.c_str(), 0755);
    EXPECT_TRUE(fs::exists(inner + "/out.shp"));
    EXPECT_EQ(s.Messages().Last().text, "ERROR: You do not have write permission for " + inner +
                                            "/out.shp.  If you cannot change permissions please ask your system "
                                            "administrator to do if for you.");
}

// A file marked read-only is not deleted either (the default data base's replacement relies on it);
// a link is deleted whatever the mark of the file it names.
TEST_F(MessagesTest, DeleteFileMarkedReadOnlyIsRefused)
{
    TempFolder folder;
    const std::string locked = folder.File("Pluvix.db1");
    std::ofstream(locked) << "x";
    chmod(locked.c_str(), 0444);
    // The relative target is resolved from the link's own folder, so the link names the read-only
    // file beside it.
    fs::create_symlink("Pluvix.db1", folder.File("link.db1"));

    EXPECT_FALSE(DeleteFileWithPermissionCheck(locked));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_EQ(s.Messages().Last().text, "ERROR: You do not have write permission for " + locked +
                                            ".  If you cannot change permissions please ask your system "
                                            "administrator to do if for you.");
    EXPECT_TRUE(DeleteFileWithPermissionCheck(folder.File("link.db1")));
    EXPECT_FALSE(fs::is_symlink(folder.File("link.db1")));
    EXPECT_TRUE(fs::exists(locked));
    // The only message is the refusal for the file itself; deleting the link said nothing.
    EXPECT_EQ(s.Messages().Count(), 1);
}

// A copy that cannot be completed (a file-size limit, as a full disk) says so and leaves the earlier
// destination whole, with no partial file beside it.
TEST_F(MessagesTest, AFailedCopyKeepsTheEarlierDestination)
{
    TempFolder folder;
    std::ofstream(folder.File("source.bin"), std::ios::binary) << std::string(100000, 's');
    std::ofstream(folder.File("target.bin"), std::ios::binary) << "earlier";
    // Runs in a child process because the lowered limit would otherwise hold for all later tests;
    // a process without privileges cannot raise a hard limit again.
    const auto child = [&] {
        // The default action of this signal ends the process, so the child reaches its checks only
        // if the copy itself copes with passing the limit.
        std::signal(SIGXFSZ, SIG_DFL);
        // The source has 100,000 bytes and the limit is 4,096, so the copy fails after it has
        // begun writing.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        const bool copied = CopyFileChecked(folder.File("source.bin"), folder.File("target.bin"));
        const std::string kept = ReadFile(folder.File("target.bin"));
        const auto entries = std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
        const std::string message = s.Messages().Last().text;
        // The child's values go to standard error because its exit code alone would not tell which
        // condition failed.
        std::fprintf(stderr, "copied %d, target \"%.20s\", %d entries, message \"%s\"\n", copied, kept.c_str(),
                     static_cast<int>(entries), message.c_str());
        // Two entries mean just the source and the target, with no partial file. _Exit skips
        // destructors, so the child does not clean up objects that the parent still uses.
        std::_Exit(!copied && kept == "earlier" && entries == 2 &&
                           message == "ERROR - Unable to write to disk.  Check if the disk is full."
                       ? 0
                       : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}
