#pragma once
// A child process with a chosen executable name, for tests of process enumeration: a copy of the
// system's sleep command under that name, started in a folder of the test's choosing. The child is
// killed and reaped when the object goes, whatever the test's outcome.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class SleepingProcess {
public:
    // Copies the sleep command to folder/name (when not there yet) and starts it.
    SleepingProcess(const std::string& folder, const std::string& name) : m_Path(folder + "/" + name)
    {
        namespace fs = std::filesystem;
        if (!fs::exists(m_Path)) {
            const char* sleepCommand = fs::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep";
            fs::copy_file(sleepCommand, m_Path);
            fs::permissions(m_Path, fs::perms::owner_all);
        }
        char* argv[] = {m_Path.data(), const_cast<char*>("600"), nullptr};
        if (posix_spawn(&m_Pid, m_Path.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + m_Path);
        // posix_spawn returns once the child runs the new program; this also waits for that, briefly.
        std::string link = "/proc/" + std::to_string(m_Pid) + "/exe";
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (fs::read_symlink(link, error).filename() == name) break;
            usleep(10000);
        }
    }
    ~SleepingProcess()
    {
        if (m_Pid <= 0) return;
        kill(m_Pid, SIGKILL);
        int status = 0;
        waitpid(m_Pid, &status, 0);
    }
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
    pid_t m_Pid = -1;
};

// Held by tests that start processes under the program's own names or count processes exactly, so
// that such tests, in this run or in a run of another build, do not see each other's processes.
class ProcessTestLock {
public:
    ProcessTestLock()
    {
        std::string path = (std::filesystem::temp_directory_path() / "pluvix-process-tests.lock").string();
        m_Fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_Fd >= 0) flock(m_Fd, LOCK_EX);
    }
    ~ProcessTestLock()
    {
        if (m_Fd >= 0) close(m_Fd);
    }
    ProcessTestLock(const ProcessTestLock&) = delete;
    ProcessTestLock& operator=(const ProcessTestLock&) = delete;

private:
    int m_Fd = -1;
};
