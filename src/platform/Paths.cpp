/*
 * Works out folders from environment variables first and falls back step by step to fixed places,
 * so each folder function returns some path even when nothing is configured. Results pass through
 * WithoutTrailingSlash, and JoinPath puts the parts together. File-system queries use error codes
 * instead of exceptions, and a failed query counts as "not there".
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The value of an environment variable, or empty when it is unset.
std::string Environment(const char* name)
{
    // getenv returns null for an unset variable, which std::string must not be built from. Callers
    // cannot tell unset from set but empty, and treat both as unset.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Without HOME, the account database entry of the effective user decides.
    if (const passwd* user = getpwuid(geteuid()); user && user->pw_dir) return user->pw_dir;
    return "/tmp";
}

} // namespace

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    // An absolute second part is still appended, unlike with the / operator of std::filesystem:
    // "a/" and "/b" give "a/b".
    if (aSlash && bSlash) return a + b.substr(1);
    if (aSlash || bSlash) return a + b;
    return a + "/" + b;
}

std::string ExecutablePath()
{
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFolder()
{
    // A configured folder is taken as it is, without checking that it exists.
    std::string configured = Environment("PLUVIX_PROGRAM_DIR");
    if (!configured.empty()) return WithoutTrailingSlash(configured);
    std::string executable = ExecutablePath();
    if (!executable.empty()) {
        // For /opt/x/bin/app this gives /opt/x/share/pluvix; the ".." is resolved in the text
        // alone.
        fs::path installed = (fs::path(executable).parent_path() / ".." / "share" / "pluvix").lexically_normal();
        if (IsFolder(installed.string())) return WithoutTrailingSlash(installed.string());
    }
    return WithoutTrailingSlash(PLUVIX_SOURCE_RES_DIR);
}

std::string ProgramDataFolder(bool create)
{
    std::string folder = Environment("PLUVIX_DATA_DIR");
    if (folder.empty()) {
        std::string xdg = Environment("XDG_DATA_HOME");
        // The desktop's rules ignore a relative data home.
        if (!xdg.empty() && xdg.front() == '/')
            folder = JoinPath(xdg, "pluvix");
        else
            folder = JoinPath(HomeFolder(), ".local/share/pluvix");
    }
    folder = WithoutTrailingSlash(folder);
    if (create) {
        std::error_code ignored;
        fs::create_directories(folder, ignored);
    }
    return folder;
}

std::string TemporaryFolder()
{
    for (const char* name : {"TMP", "TMPDIR"}) {
        std::string folder = Environment(name);
        if (IsFolder(folder)) return WithoutTrailingSlash(folder);
    }
    return "/tmp";
}

bool CanOpenForReading(const std::string& path)
{
    if (path.empty()) return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // Opening a folder read-only succeeds, so the type has to be checked. Asking the open
    // descriptor tests the very file that was opened.
    bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return isFile;
}

bool MarkerFileExists(const std::string& name)
{
    return CanOpenForReading(JoinPath(ProgramDataFolder(), name));
}
