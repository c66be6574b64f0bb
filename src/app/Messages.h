#pragma once
// Shared routines through which every part of the program talks to the user and to the file system
// outside the document: messages shown once per run, the fallback array allocator, the report
// windows, printing a text report, the clipboard and three file routines that report their own
// failures.

#include <cstddef>
#include <span>
#include <string>

// Shows the text in an information box unless the same text (case counts) was already shown since
// the last ClearShownMessages. Safe to call from any thread. On a worker of a parallel run (a thread
// whose team number is not g_UiThreadNumber) the text is recorded and queued instead of shown; the
// run driver shows the queue on the user-interface thread after the parallel region with
// ShowQueuedMessages.
void ShowMessageOnce(const std::string& text);

// Shows the texts queued by workers of a parallel run, each once, in the order they were raised, and
// empties the queue. Called on the user-interface thread.
void ShowQueuedMessages();

// Forgets the texts shown so far (and any queued ones), so that each can appear again. The run driver
// calls it after every run.
void ClearShownMessages();

// The second allocator, called after the ordinary allocation of an array of count 4-byte values
// failed. On a worker of a parallel run it first warns that memory is short. It stores a new array of
// count values in *array, released with delete[] like any other array. When that fails as well (or
// the count is negative or too large for memory) it says the program will shut down and ends it at
// once.
void AllocateArrayFallback(float** array, long long count);
void AllocateArrayFallback(int** array, long long count);

// The texts of the fallback allocator.
inline constexpr const char* kMemoryShortWarning =
    "Windows is having difficulty allocating memory requested by Pluvix.  Pluvix may crash."
    "  If so, when you restart Pluvix you will have the chance to recover this file from an automatic backup."
    "  The backup may not include changes made in the last minute or so."
    "\n\nIf Pluvix manages to complete this analysis it is strongly recommended that you save the file, shut down "
    "Pluvix and restart it.";
inline constexpr const char* kMemoryExhaustedMessage =
    "Windows could not allocate memory requested by PLUVIX.\n\nPluvix will now shut down.";

// The modal report windows: plain text, and rich text (RTF when it begins with "{") with a second text
// shown beside it.
void ShowReportDialog(const std::string& text, const std::string& title);
void ShowRichReportDialog(const std::string& richText, const std::string& title, const std::string& secondText);

// Prints a text report on the text printer under the document name "PLUVIX". Without column widths
// (none, or the first is -1) each tab becomes one blank; with widths (one per column of a line) each
// tab pads its field with blanks to at least the column's width + 2 and at least 9 characters (1 when
// narrow), always ending in a blank. Carriage returns are dropped. The owner window is not used here:
// the printer service chooses the owner of its print dialog.
void PrintTextReport(const std::string& text, void* owner, std::span<const int> columnWidths, bool narrow);
inline void PrintTextReport(const std::string& text, void* owner, std::nullptr_t, bool narrow)
{
    PrintTextReport(text, owner, std::span<const int>(), narrow);
}

// Replaces the clipboard's contents with the text.
void CopyTextToClipboard(const std::string& text);

// True when the file can be opened for reading; otherwise says it cannot be found and returns false.
bool CheckFileExists(const std::string& path);

// Copies the file; false without a message when either file cannot be opened (a destination marked
// read-only among them), false with a message when writing fails. The destination is replaced only by
// a complete copy: a failed copy leaves an earlier destination file as it was.
bool CopyFileChecked(const std::string& source, const std::string& destination);

// Deletes the file, trying twice. False, with a message, only when the deletion is refused for want of
// permission; true otherwise (also when the file did not exist). A file marked read-only, or one in a
// folder marked read-only (no write bit for its owner), is refused whoever runs the program.
bool DeleteFileWithPermissionCheck(const std::string& path);

// "ERROR: You do not have write permission for <path>.  ..." of DeleteFileWithPermissionCheck, also
// shown when a project file cannot be written for want of permission.
std::string NoWritePermissionMessage(const std::string& path);

// The permission message when the folder that holds the file may not be written (the file itself
// may be writable): it names the folder.
std::string NoFolderWritePermissionMessage(const std::string& path);

// "ERROR - Unable to write to disk.  Check if the disk is full."
inline constexpr const char* kUnableToWriteToDiskMessage = "ERROR - Unable to write to disk.  Check if the disk is full.";
