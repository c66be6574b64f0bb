/*
 * Finds out whether the program already runs by upper-casing its own executable's file name and
 * counting the processes that carry it or one of two fixed names. The calling process is itself in
 * the count, which is why two is the threshold.
 */
#include "app/OtherInstance.h"

#include "platform/Paths.h"
#include "platform/Processes.h"

#include <cctype>

namespace {

std::string UpperCase(std::string text)
{
    // toupper is undefined for negative values, so a char above 127 must pass through unsigned
    // char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string GetExecutableFileName()
{
    std::string path = ExecutablePath();
    size_t slash = path.rfind('/');
    return UpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool OtherInstance::IsAnotherCopyRunning()
{
    return CountRunningCopies(GetExecutableFileName().substr(0, 99)) >= 2;
}

int OtherInstance::CountRunningCopies(const std::string& upperName)
{
    if (upperName.empty() || upperName.size() > 260) return 0;
    const std::string name = UpperCase(upperName);
    std::optional<std::vector<int>> ids = ListProcessIds();
    if (!ids) return 0;
    int count = 0;
    for (int pid : *ids) {
        // A process whose executable cannot be read (another user's, one that has just ended) has no
        // name and never matches.
        std::string processName = UpperCase(ProcessExecutableName(pid));
        if (processName.empty()) continue;
        if (processName != name && processName != "PLUVIX.EXE" && processName != "PLUVIXW8.EXE") continue;
        if (!CanSignalProcess(pid)) continue;
        // The caller only asks for two, so the remaining processes need not be queried.
        if (++count >= 2) break;
    }
    return count;
}
