#include "app/Messages.h"

#include "app/Globals.h"
#include "platform/Files.h"
#include "platform/RegularFile.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Guards g_ShownMessages and the queue of texts raised by workers of a parallel run.
std::mutex s_ShownMessagesLock;
std::vector<std::string> s_QueuedMessages;

bool OnUiThread() { return omp_get_thread_num() == g_UiThreadNumber; }

template <class T>
void AllocateFallback(T** array, long long count)
{
    static_assert(sizeof(T) == 4);
    if (!array) return;
    if (!OnUiThread()) AfxMessageBox(kMemoryShortWarning, MB_OK);
    T* block = nullptr;
    if (count >= 0 && static_cast<unsigned long long>(count) <= PTRDIFF_MAX / sizeof(T))
        block = new (std::nothrow) T[static_cast<size_t>(count)];
    if (!block) {
        AfxMessageBox(kMemoryExhaustedMessage, MB_OK);
        // The crash backup is what the next start offers to recover; nothing else is saved.
        std::_Exit(EXIT_FAILURE);
    }
    *array = block;
}

// The report as the text printer gets it (see PrintTextReport).
std::string LayOutReport(const std::string& text, std::span<const int> widths, bool narrow)
{
    std::string out;
    out.reserve(text.size());
    if (widths.empty() || widths[0] == -1) {
        for (char c : text) {
            if (c == '\t')
                out += ' ';
            else if (c != '\r')
                out += c;
        }
        return out;
    }
    const size_t minimumWidth = narrow ? 1 : 9;
    size_t column = 0;
    size_t fieldLength = 0;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\t') {
            // A column past the given widths has no width of its own: the other two rules apply.
            long long limit = column < widths.size() ? static_cast<long long>(widths[column]) + 1 : -1;
            while (fieldLength == 0 || out.back() != ' ' || static_cast<long long>(fieldLength) <= limit ||
                   fieldLength < minimumWidth) {
                out += ' ';
                ++fieldLength;
            }
            ++column;
            fieldLength = 0;
            continue;
        }
        out += c;
        if (c == '\n') {
            column = 0;
            fieldLength = 0;
        } else {
            ++fieldLength;
        }
    }
    return out;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void ShowMessageOnce(const std::string& text)
{
    {
        std::lock_guard lock(s_ShownMessagesLock);
        for (const std::string* shown : g_ShownMessages)
            if (*shown == text) return;
        g_ShownMessages.AddTail(new std::string(text));
        if (!OnUiThread()) {
            s_QueuedMessages.push_back(text);
            return;
        }
    }
    // Only the thread that recorded the text gets here, so the box appears once; it is shown without
    // the lock so that other tasks are not held up while it is on screen.
    AfxMessageBox(text, MB_ICONINFORMATION | MB_OK);
}

void ShowQueuedMessages()
{
    std::vector<std::string> queued;
    {
        std::lock_guard lock(s_ShownMessagesLock);
        queued.swap(s_QueuedMessages);
    }
    for (const std::string& text : queued) AfxMessageBox(text, MB_ICONINFORMATION | MB_OK);
}

void ClearShownMessages()
{
    std::lock_guard lock(s_ShownMessagesLock);
    g_ShownMessages.DeleteAllAndClear();
    s_QueuedMessages.clear();
}

void AllocateArrayFallback(float** array, long long count) { AllocateFallback(array, count); }
void AllocateArrayFallback(int** array, long long count) { AllocateFallback(array, count); }

void ShowReportDialog(const std::string& text, const std::string& title)
{
    ReportService().ShowReport(text, title);
}

void ShowRichReportDialog(const std::string& richText, const std::string& title, const std::string& secondText)
{
    ReportService().ShowRichReport(richText, title, secondText);
}

void PrintTextReport(const std::string& text, void* /*owner*/, std::span<const int> columnWidths, bool narrow)
{
    std::string path = JoinPath(TemporaryFolder(), "~temp.outXXXXXX");
    int fd = ::mkstemp(path.data());
    if (fd < 0) return;
    bool written = WriteAll(fd, LayOutReport(text, columnWidths, narrow));
    if (::close(fd) != 0) written = false;
    if (written) ReportService().PrintTextFile("PLUVIX", path);
    ::unlink(path.c_str());
}

void CopyTextToClipboard(const std::string& text) { ClipboardService().SetText(text); }

bool CheckFileExists(const std::string& path)
{
    if (CanOpenForReading(path)) return true;
    AfxMessageBox("Error:  Can't find the file " + path +
                  ".  It may be missing, or it may be in use by another application.");
    return false;
}

bool CopyFileChecked(const std::string& source, const std::string& destination)
{
    // Copying a file onto itself would empty it when the destination is created.
    std::error_code error;
    if (std::filesystem::equivalent(source, destination, error)) return true;

    if (!CanOpenForReading(source)) return false;
    std::FILE* in = OpenRegularFile(source);
    if (!in) return false;
    CSafeFileWriter out;
    if (!out.Open(destination)) {
        std::fclose(in);
        return false;
    }
    bool readFailed = false;
    bool writeFailed = false;
    char buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0 && !out.Write(buffer, n)) {
            writeFailed = true;
            break;
        }
        if (n < sizeof buffer) {
            readFailed = std::ferror(in) != 0;
            break;
        }
    }
    std::fclose(in);
    if (readFailed) return false;   // the writer, abandoned, leaves the destination as it was
    if (writeFailed || !out.Commit()) {
        AfxMessageBox(kUnableToWriteToDiskMessage);
        return false;
    }
    return true;
}

std::string NoWritePermissionMessage(const std::string& path)
{
    return "ERROR: You do not have write permission for " + path +
           ".  If you cannot change permissions please ask your system administrator to do if for you.";
}

std::string NoFolderWritePermissionMessage(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    return "ERROR: You do not have write permission for the folder " + folder + ", so " + path +
           " cannot be written there.  If you cannot change permissions please ask your system administrator to do "
           "if for you.";
}

bool DeleteFileWithPermissionCheck(const std::string& path)
{
    // The read-only mark of the file (a link has none of its own) or of its folder protects the file
    // from deletion, also for the superuser, to whom the system itself refuses nothing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if ((!S_ISLNK(info.st_mode) && IsReadOnly(path)) || IsReadOnly(folder)) {
            AfxMessageBox(NoWritePermissionMessage(path));
            return false;
        }
    }
    if (::unlink(path.c_str()) == 0 || ::unlink(path.c_str()) == 0) return true;
    if (errno == EACCES || errno == EPERM) {
        AfxMessageBox(NoWritePermissionMessage(path));
        return false;
    }
    return true;
}
