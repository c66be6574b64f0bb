#include "platform/Files.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest chain of links followed before the name counts as a loop (the system's own limit).
constexpr int kMaxLinkHops = 40;
// Bytes collected before they are handed to the system.
constexpr std::size_t kWriteBufferSize = 64 * 1024;
// How much of the file's name the new file's name keeps, so that it stays within the system's
// limit of 255 bytes.
constexpr std::size_t kMaxNameInTemporary = 200;

// A file-size limit makes the system stop the program at the write that passes it, before the write
// can report the failure. The program rather reports it and keeps the earlier file: with the signal
// ignored the write fails with EFBIG. Checked at every file written, so that it holds whatever was
// done to the signal since; a handler someone installed on purpose is left in place.
void IgnoreFileSizeSignal()
{
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool IsReadOnlyFile(const std::string& path, const struct stat& info)
{
    return !(info.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Eight characters that make the new file's name unique among the files that may be written beside
// the same target at the same time.
std::string UniqueSuffix()
{
    static std::mutex lock;
    static std::mt19937_64 generator{std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32)};
    std::uint64_t value;
    {
        std::lock_guard guard(lock);
        value = generator();
    }
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += kDigits[value % 36];
        value /= 36;
    }
    return suffix;
}

// Makes the folder's change of entries (the rename) durable too. A folder that cannot be flushed
// leaves the file written all the same.
void FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Reads until the end of a file whose size is not known in advance (pipes, files of /proc).
FileResult ReadToEnd(int fd, std::vector<std::uint8_t>& buffer)
{
    std::size_t used = buffer.size();
    for (;;) {
        if (used == buffer.size()) {
            try {
                buffer.resize(used < 65536 ? 65536 : used * 2);
            } catch (const std::bad_alloc&) {
                return {FileResult::tooLarge, ENOMEM};
            } catch (const std::length_error&) {
                return {FileResult::tooLarge, EFBIG};
            }
        }
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {FileResult::readFailed, errno};
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    buffer.resize(used);
    return {};
}

} // namespace

bool FileResult::IsPermissionProblem() const
{
    if (kind == readOnly || kind == folderReadOnly) return true;
    if (kind == ok || kind == isFolder || kind == tooLarge) return false;
    return systemError == EACCES || systemError == EPERM || systemError == EROFS;
}

std::string FileResult::Reason() const
{
    switch (kind) {
    case ok: return std::string();
    case isFolder: return "it is a folder";
    case readOnly: return "it is read-only";
    case tooLarge: return "it is too large to be held in memory";
    default: break;
    }
    return systemError != 0 ? std::string(std::strerror(systemError)) : std::string("unknown error");
}

bool IsReadOnly(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
    return IsReadOnlyFile(path, info);
}

bool ResolveFileLinks(const std::string& path, std::string& resolved, int* systemError)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = current;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            if (systemError) *systemError = errno;
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative link names a file from the link's own folder.
        if (target.empty() || target.front() != '/') {
            const std::string folder = FolderOf(current);
            target = (folder == "/" ? std::string("/") : folder + "/") + target;
        }
        current = target;
    }
    if (systemError) *systemError = ELOOP;
    return false;
}

// ----- Writing

CSafeFileWriter::~CSafeFileWriter()
{
    Abandon();
}

bool CSafeFileWriter::Fail(FileResult::Kind kind, int systemError)
{
    Abandon();
    m_Result = {kind, systemError};
    return false;
}

void CSafeFileWriter::Abandon()
{
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
    if (!m_Temporary.empty()) {
        ::unlink(m_Temporary.c_str());
        m_Temporary.clear();
    }
    m_Buffer.clear();
}

bool CSafeFileWriter::Open(const std::string& path)
{
    Abandon();
    m_Result = {};
    m_InPlace = false;
    m_KeepMode = false;
    m_Target.clear();
    IgnoreFileSizeSignal();

    if (path.empty()) return Fail(FileResult::cannotCreate, ENOENT);
    int error = 0;
    if (!ResolveFileLinks(path, m_Target, &error)) return Fail(FileResult::cannotCreate, error);

    struct stat info {};
    if (::stat(m_Target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Fail(FileResult::isFolder, EISDIR);
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe cannot be replaced by a file: it takes the bytes itself.
            m_Fd = ::open(m_Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
            if (m_Fd < 0) return Fail(FileResult::cannotCreate, errno);
            m_InPlace = true;
            return true;
        }
        if (IsReadOnlyFile(m_Target, info)) return Fail(FileResult::readOnly, EACCES);
        m_KeepMode = true;
        m_Mode = info.st_mode & 07777;
        m_Owner = info.st_uid;
        m_Group = info.st_gid;
    } else if (errno != ENOENT) {
        return Fail(FileResult::cannotCreate, errno);
    }

    // The new file lies beside the target, so that the rename stays on one file system. It is
    // created with the permissions a new file gets (the user's file-creation mask applies).
    const std::string folder = FolderOf(m_Target);
    // A folder marked read-only keeps its files as they are, as a file marked read-only does, whoever
    // runs the program: the new file could not take the target's place in it.
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) && IsReadOnlyFile(folder, folderInfo))
        return Fail(FileResult::folderReadOnly, EACCES);
    const std::string name = NameOf(m_Target).substr(0, kMaxNameInTemporary);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = (folder == "/" ? std::string("/") : folder + "/") + "." + name + "." + UniqueSuffix() + ".part";
        m_Fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_Fd >= 0) {
            m_Temporary = std::move(temporary);
            return true;
        }
        if (errno == EACCES || errno == EPERM || errno == EROFS) return Fail(FileResult::folderReadOnly, errno);
        if (errno != EEXIST) return Fail(FileResult::cannotCreate, errno);
    }
    return Fail(FileResult::cannotCreate, EEXIST);
}

bool CSafeFileWriter::FlushBuffer()
{
    std::size_t written = 0;
    while (written < m_Buffer.size()) {
        const ssize_t n = ::write(m_Fd, m_Buffer.data() + written, m_Buffer.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(FileResult::writeFailed, errno);
        }
        if (n == 0) return Fail(FileResult::writeFailed, EIO);
        written += static_cast<std::size_t>(n);
    }
    m_Buffer.clear();
    return true;
}

bool CSafeFileWriter::Write(const void* data, std::size_t size)
{
    if (m_Fd < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (m_Buffer.capacity() < kWriteBufferSize) m_Buffer.reserve(kWriteBufferSize);
        const std::size_t room = kWriteBufferSize - m_Buffer.size();
        const std::size_t take = size < room ? size : room;
        m_Buffer.insert(m_Buffer.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (m_Buffer.size() == kWriteBufferSize && !FlushBuffer()) return false;
    }
    return true;
}

bool CSafeFileWriter::Commit()
{
    if (m_Fd < 0) {
        if (m_Result) m_Result = {FileResult::cannotCreate, EBADF};
        return false;
    }
    if (!FlushBuffer()) return false;

    if (m_InPlace) {
        // Devices and pipes may have nothing to flush.
        if (::fsync(m_Fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            return Fail(FileResult::writeFailed, errno);
        const int fd = m_Fd;
        m_Fd = -1;
        if (::close(fd) != 0) return Fail(FileResult::writeFailed, errno);
        return true;
    }

    if (::fsync(m_Fd) != 0) return Fail(FileResult::writeFailed, errno);
    if (m_KeepMode) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        // Only the superuser (or a member of the group) may give the file away; otherwise it
        // belongs to whoever saved it, as any new file would.
        if (m_Owner != ::geteuid() || m_Group != ::getegid()) (void)::fchown(m_Fd, m_Owner, m_Group);
        (void)::fchmod(m_Fd, static_cast<mode_t>(m_Mode));
    }
    const int fd = m_Fd;
    m_Fd = -1;
    if (::close(fd) != 0) return Fail(FileResult::writeFailed, errno);
    if (::rename(m_Temporary.c_str(), m_Target.c_str()) != 0) return Fail(FileResult::writeFailed, errno);
    m_Temporary.clear();
    FlushFolder(FolderOf(m_Target));
    return true;
}

bool CSafeFileWriter::Flush()
{
    if (m_Fd < 0) return false;
    if (!FlushBuffer()) return false;
    if (m_InPlace) return true;
    if (::fsync(m_Fd) != 0) return Fail(FileResult::writeFailed, errno);
    return true;
}

// ----- Sets of files

CSafeFileSet::~CSafeFileSet()
{
    Abandon();
}

void CSafeFileSet::Abandon()
{
    for (Entry& entry : m_Entries) {
        if (entry.stream) std::fclose(entry.stream);
        std::free(entry.data);
    }
    m_Entries.clear();
}

std::FILE* CSafeFileSet::Open(const std::string& path)
{
    Entry& entry = m_Entries.emplace_back();
    entry.path = path;
    entry.fromStream = true;
    entry.stream = ::open_memstream(&entry.data, &entry.size);
    return entry.stream;
}

void CSafeFileSet::Add(const std::string& path, std::string bytes)
{
    Entry& entry = m_Entries.emplace_back();
    entry.path = path;
    entry.bytes = std::move(bytes);
}

bool CSafeFileSet::Commit()
{
    m_FailedPath.clear();
    m_Result = {};
    const auto fail = [&](const std::string& path, FileResult result) {
        m_FailedPath = path;
        m_Result = result;
        Abandon();
        return false;
    };
    // The streams' bytes, complete.
    for (Entry& entry : m_Entries) {
        if (!entry.fromStream) continue;
        if (!entry.stream) return fail(entry.path, {FileResult::writeFailed, ENOMEM});
        const bool bad = std::ferror(entry.stream) != 0;
        const bool closed = std::fclose(entry.stream) == 0;
        entry.stream = nullptr;
        if (bad || !closed) return fail(entry.path, {FileResult::writeFailed, ENOMEM});
        entry.bytes.assign(entry.data ? entry.data : "", entry.size);
        std::free(entry.data);
        entry.data = nullptr;
    }
    // Every file written and on the disk before the first takes its target's place.
    std::vector<std::unique_ptr<CSafeFileWriter>> writers;
    for (Entry& entry : m_Entries) {
        auto writer = std::make_unique<CSafeFileWriter>();
        if (!writer->Open(entry.path) || !writer->Write(entry.bytes) || !writer->Flush())
            return fail(entry.path, writer->Result());
        writers.push_back(std::move(writer));
    }
    for (std::size_t i = 0; i < writers.size(); ++i)
        if (!writers[i]->Commit()) return fail(m_Entries[i].path, writers[i]->Result());
    Abandon();
    return true;
}

FileResult WriteFileSafely(const std::string& path, const void* data, std::size_t size)
{
    CSafeFileWriter out;
    if (out.Open(path) && out.Write(data, size)) out.Commit();
    return out.Result();
}

// ----- Reading

namespace {

FileResult RegularFileKind(const struct stat& info)
{
    if (S_ISDIR(info.st_mode)) return {FileResult::isFolder, EISDIR};
    if (!S_ISREG(info.st_mode)) return {FileResult::cannotOpen, EINVAL};
    return {};
}

// Opens a regular file for reading without blocking on a pipe; -1 with the result otherwise.
int OpenRegularFileDescriptor(const std::string& path, FileResult& result)
{
    if (path.empty()) {
        result = {FileResult::cannotOpen, ENOENT};
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result = {errno == EISDIR ? FileResult::isFolder : FileResult::cannotOpen, errno};
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = {FileResult::cannotOpen, errno};
        ::close(fd);
        return -1;
    }
    result = RegularFileKind(info);
    if (!result) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace

FileResult CheckRegularFile(const std::string& path)
{
    struct stat info {};
    if (path.empty()) return {FileResult::cannotOpen, ENOENT};
    if (::stat(path.c_str(), &info) != 0) return {FileResult::cannotOpen, errno};
    return RegularFileKind(info);
}

std::FILE* OpenRegularFile(const std::string& path)
{
    FileResult result;
    const int fd = OpenRegularFileDescriptor(path, result);
    if (fd < 0) {
        errno = result.systemError;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    FileResult opened;
    const int fd = OpenRegularFileDescriptor(path, opened);
    if (fd < 0) return opened;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return {FileResult::cannotOpen, errno};

    std::vector<std::uint8_t> buffer;
    if (info.st_size == 0) {
        // No size known in advance (a file of /proc): read in growing steps.
        const FileResult read = ReadToEnd(fd, buffer);
        if (!read) return read;
        bytes = std::move(buffer);
        return {};
    }

    // One block of the file's size, the only copy of the bytes the program makes.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > buffer.max_size() || size > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        return {FileResult::tooLarge, EFBIG};
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return {FileResult::tooLarge, ENOMEM};
    } catch (const std::length_error&) {
        return {FileResult::tooLarge, EFBIG};
    }
    std::size_t used = 0;
    while (used < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {FileResult::readFailed, errno};
        }
        if (got == 0) break;  // the file became shorter while it was read
        used += static_cast<std::size_t>(got);
    }
    buffer.resize(used);
    bytes = std::move(buffer);
    return {};
}
