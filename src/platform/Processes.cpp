/*
 * Lists processes by the numeric folder names in /proc and finds a program's name through its exe
 * link. The list is a snapshot: a process may end before its id is passed to the other functions,
 * which then return an empty name or false.
 */
#include "platform/Processes.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <limits.h>
#include <string_view>
#include <unistd.h>

std::optional<std::vector<int>> ListProcessIds()
{
    DIR* folder = ::opendir("/proc");
    if (!folder) return std::nullopt;
    std::vector<int> ids;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each call and read before closedir can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        std::string_view name = entry->d_name;
        int pid = 0;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a number, which leaves out entries such as "self".
        if (error == std::errc() && end == name.data() + name.size() && pid > 0) ids.push_back(pid);
        errno = 0;
    }
    bool failed = errno != 0;
    ::closedir(folder);
    if (failed) return std::nullopt;
    return ids;
}

std::string ProcessExecutableName(int pid)
{
    if (pid <= 0) return std::string();
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX];
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink cuts a long target without notice, so a completely filled buffer is treated as a
    // failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    // An executable replaced or removed while it runs is shown with this suffix.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CanSignalProcess(int pid)
{
    // Signal 0 only checks existence and permission. Zero and negative ids would address process
    // groups, hence the first test.
    return pid > 0 && ::kill(pid, 0) == 0;
}
