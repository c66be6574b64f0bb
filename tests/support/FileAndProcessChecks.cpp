/*
 * Reads files back from the disk and bounds a process's memory and running time. The time bound
 * rests on one process-wide alarm: FinishWithin stores its text in g_Unfinished, which the SIGALRM
 * handler prints before ending the program. Leaving the scope cancels the alarm.
 */
#include "support/FileAndProcessChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <csignal>
#include <cstring>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned FileMode(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

bool LimitAddressSpace(std::uint64_t extra)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    // The first field is the total mapped size in pages: 5000 pages of 4096 bytes and an extra of
    // 1048576 give a limit of 21528576 bytes.
    statm >> pages;
    const auto limit = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + extra);
    // The hard limit drops too, so an unprivileged process cannot raise it again.
    const rlimit bound{limit, limit};
    return setrlimit(RLIMIT_AS, &bound) == 0;
}

namespace {

// Holds the caller's pointer, not a copy, so the text must outlive the FinishWithin object.
const char* g_Unfinished = "";

extern "C" void EndUnfinished(int)
{
    // Only async-signal-safe calls here.
    const char before[] = "\nFAILED: did not finish in time: ";
    ssize_t written = ::write(STDERR_FILENO, before, sizeof before - 1);
    written += ::write(STDERR_FILENO, g_Unfinished, std::strlen(g_Unfinished));
    written += ::write(STDERR_FILENO, "\n", 1);
    static_cast<void>(written);
    std::_Exit(1);
}

} // namespace

FinishWithin::FinishWithin(unsigned seconds, const char* what)
{
    g_Unfinished = what;
    std::signal(SIGALRM, EndUnfinished);
    ::alarm(seconds);
}

FinishWithin::~FinishWithin()
{
    ::alarm(0);
    std::signal(SIGALRM, SIG_DFL);
}

void WithNonFileAt(const std::string& path, const std::function<void()>& body)
{
    {
        SCOPED_TRACE("a folder");
        // Nothing may stand at the path beforehand; a failure here leaves the whole function, so
        // the pipe case is skipped too.
        ASSERT_TRUE(std::filesystem::create_directory(path));
        body();
        std::filesystem::remove(path);
    }
    {
        SCOPED_TRACE("a named pipe");
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        body();
        std::filesystem::remove(path);
    }
}
