/*
 * Keeps a copy of the project in a folder that belongs to the user alone, and offers it back at a
 * later start. CrashBackupPath settles where the copy lies, and the other functions take that path
 * and treat an empty one as no backup. The write side is throttled by whole seconds of the process
 * clock. The read side checks the file it has opened before OfferCrashBackupRecovery changes the
 * document.
 */
#include "view/CrashBackup.h"

#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const auto s_ProcessStart = std::chrono::steady_clock::now();

// A folder or file of this user that only this user may write, reached without a link.
bool IsPrivateEntry(const struct stat& info)
{
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string PrivateFolder(bool create)
{
    const std::string folder = JoinPath(TemporaryFolder(), "pluvix-" + std::to_string(::geteuid()));
    // An existing entry is no failure here: the checks below judge whatever already stands under
    // that name.
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat info {};
    // lstat reports a link as itself, so a link to a folder fails S_ISDIR.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !IsPrivateEntry(info) ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::string();
    return folder;
}

} // namespace

std::string CrashBackupPath(bool create)
{
    const std::string folder = PrivateFolder(create);
    return folder.empty() ? folder : JoinPath(folder, kCrashBackupName);
}

double ProcessClockSeconds()
{
    const auto elapsed = std::chrono::steady_clock::now() - s_ProcessStart;
    // The integer division drops the fraction: 59999 ms gives 59.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 1000);
}

bool CrashBackupDue(double clockSeconds, double lastBackupTime)
{
    return clockSeconds - lastBackupTime > kCrashBackupIntervalSeconds;
}

bool WriteCrashBackupFile(CVessaDoc& document, const std::string& path)
{
    if (path.empty()) return false;
    CArchive ar(CArchive::store);
    document.Serialize(ar);
    return static_cast<bool>(ar.WriteToFile(path));
}

bool ReadOwnBackupFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    if (path.empty()) return false;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a pipe.
    // The checks then use the descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IsPrivateEntry(info);
    std::vector<std::uint8_t> read;
    if (ok) {
        try {
            read.resize(static_cast<std::size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::size_t done = 0;
    // A read may return fewer bytes than asked for, so the loop goes on from done. End of file
    // before the size from fstat counts as failure.
    while (ok && done < read.size()) {
        const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The caller's bytes change only after a complete read.
    if (ok) bytes = std::move(read);
    return ok;
}

bool OfferCrashBackupRecovery(CVessaDoc& document, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadOwnBackupFile(path, bytes)) return false;
    if (AfxMessageBox(kRecoverCrashBackupQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        DeleteFileWithPermissionCheck(path);
        return false;
    }
    if (g_ShapeList) g_ShapeList->DeleteAll(&document);
    document.SetModifiedFlag(true);
    const bool read = document.ReadProjectBytes(std::move(bytes), path);
    // The backup is a copy of some project: it becomes a new, unsaved one.
    document.ClearPathName();
    document.SetModifiedFlag(true);
    return read;
}

void RemoveCrashBackup(const std::string& path)
{
    if (!path.empty()) ::unlink(path.c_str());
}
