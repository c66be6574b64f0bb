#pragma once
// Whole files in and out: how the bytes of a project, a database or a text reach the disk and come
// back from it.
//
// Writing goes through one routine, CSafeFileWriter. The bytes are written to a new file in the
// target's own folder, flushed to the disk, given the target's permissions and only then renamed over
// the target, so a full disk, a file-size limit or a crash part-way leaves the earlier file as it
// was, and no partial file is left behind. A target marked read-only, or one in a folder marked
// read-only, is refused, a symbolic link is
// written through to the file it names, and a device (such as /dev/null) is written in place.
//
// Reading takes the whole file into memory at once, in one block of the file's size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// What became of a file operation, and why it failed.
struct FileResult {
    enum Kind {
        ok,
        isFolder,      // the path names a folder
        readOnly,      // the target is marked read-only (see IsReadOnly)
        cannotCreate,  // the new file could not be made (folder missing, name too long, ...)
        folderReadOnly,  // the new file may not be made in the target's folder (no write permission
                         // for the folder, or a read-only file system), whatever the target's own mark
        writeFailed,   // writing, flushing or renaming failed (disk full, file-size limit, ...)
        cannotOpen,    // reading: the file is missing or may not be read
        tooLarge,      // reading: the file is larger than the memory the program can have for it
        readFailed,    // reading: the system reported an error part-way
    };

    Kind kind = ok;
    int systemError = 0;  // the system's error number of the failed step; 0 when there is none

    explicit operator bool() const { return kind == ok; }
    // True when the failure is for want of permission: a read-only target, or the system refusing
    // access (also on a read-only file system).
    bool IsPermissionProblem() const;
    // True when the cause is the folder that holds the file rather than the file itself.
    bool IsFolderProblem() const { return kind == folderReadOnly; }
    // The reason in a few words for a message, e.g. "No space left on device"; empty when ok.
    std::string Reason() const;
};

// True when the path names a file or folder that exists and must not be written: its owner's write
// permission bit is clear (the read-only mark, decided from the bits whoever runs the program, the
// superuser included), or the system refuses this program write access to it. Links are followed.
bool IsReadOnly(const std::string& path);

// The path with every symbolic link along the file's own name followed to the file it names (the
// links of the folders above it are left as they are). A name that is not a link comes back as it
// is. Fails with the system's error for a loop of links.
bool ResolveFileLinks(const std::string& path, std::string& resolved, int* systemError = nullptr);

// Writes a whole file safely (see the top of this file).
//
//     CSafeFileWriter out;
//     if (!out.Open(path)) ... out.Result() says why
//     out.Write(bytes, size); ...
//     if (!out.Commit()) ... out.Result() says why; the earlier file is unchanged
//
// A writer destroyed without Commit leaves the earlier file as it was and removes its new file.
class CSafeFileWriter {
public:
    CSafeFileWriter() = default;
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // Starts a new file that will take the place of path. Refuses a folder and a target marked
    // read-only; fails when the new file cannot be made in the target's folder.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_Fd >= 0; }
    // Appends bytes. Once a write failed, every later one fails too and Commit removes the new file.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes the new file to the disk, gives it the target's permissions and renames it over the
    // target. On failure the new file is removed and the target is as it was.
    bool Commit();
    // Hands every byte written so far to the disk, so that Commit has only the rename left. On
    // failure the new file is removed and the target is as it was.
    bool Flush();
    // Removes the new file; the target is as it was.
    void Abandon();

    // The outcome of the last step that failed, or ok.
    const FileResult& Result() const { return m_Result; }
    // The file that is written: the path given to Open with its links followed.
    const std::string& Target() const { return m_Target; }

private:
    bool Fail(FileResult::Kind kind, int systemError);
    bool FlushBuffer();

    int m_Fd = -1;
    bool m_InPlace = false;     // a device or pipe: written directly, nothing renamed
    bool m_KeepMode = false;    // the target exists: its permissions and owner go to the new file
    unsigned m_Mode = 0;
    unsigned m_Owner = 0;
    unsigned m_Group = 0;
    std::string m_Target;
    std::string m_Temporary;
    std::vector<char> m_Buffer;
    FileResult m_Result;
};

// A set of files that belong together (the layers of an exchange set, a drawing), each written
// through a C stream into memory and put in place with CSafeFileWriter once all are complete. Every
// file is written out and flushed to the disk before the first one replaces its target, so a full
// disk or a file-size limit leaves every target as it was and no partial file behind.
//
//     CSafeFileSet files;
//     std::FILE* out = files.Open(path);   // null when the memory stream cannot be made
//     std::fputs(..., out); ...
//     if (!files.Commit()) ... files.FailedPath() and files.Result() say which and why
class CSafeFileSet {
public:
    CSafeFileSet() = default;
    ~CSafeFileSet();
    CSafeFileSet(const CSafeFileSet&) = delete;
    CSafeFileSet& operator=(const CSafeFileSet&) = delete;

    // A stream whose bytes become the file path at Commit; null when it cannot be made.
    std::FILE* Open(const std::string& path);
    // The finished bytes of the file path.
    void Add(const std::string& path, std::string bytes);
    // Writes the files in the order they were opened or added; false when any cannot be written.
    bool Commit();
    // Drops every file; nothing is written.
    void Abandon();

    const std::string& FailedPath() const { return m_FailedPath; }
    const FileResult& Result() const { return m_Result; }

private:
    struct Entry {
        std::string path;
        bool fromStream = false;
        std::FILE* stream = nullptr;
        char* data = nullptr;
        std::size_t size = 0;
        std::string bytes;
    };
    // A deque: the streams write through pointers to their entry's fields, which must not move.
    std::deque<Entry> m_Entries;
    std::string m_FailedPath;
    FileResult m_Result;
};

// The whole-file form of CSafeFileWriter.
FileResult WriteFileSafely(const std::string& path, const void* data, std::size_t size);
inline FileResult WriteFileSafely(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteFileSafely(path, bytes.data(), bytes.size());
}

// Reads a whole file into bytes, allocating once for the file's size, so that a file of N bytes takes
// N bytes of memory. A folder, a file that cannot be opened and a file that cannot be held in memory
// are told apart in the result; on failure bytes are left as they were.
FileResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes);
