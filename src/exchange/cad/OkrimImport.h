#pragma once
// The files of the older Okrim program. The readers themselves are members of the network
// container (shapelist::ImportOkrimPipeFile, ComputeOkrimLayout, ImportOkrimRunFile).

#include <string>

class CVessaDoc;

// The plan window's client size that the layout of an imported pipe file works from (the drawing
// is made k times as large).
inline constexpr int kOkrimClientWidth = 1024;
inline constexpr int kOkrimClientHeight = 768;

// What the Okrim import command says.
inline constexpr const char* kOkrimRunFileFilter = "Okrim Run & Rainfall Data Files (*.dat) ||";
inline constexpr const char* kOkrimRunFileTitle = "Read OKRIM Run & Rainfall Data File";
inline constexpr const char* kOkrimPipeFileFilter = "Okrim Pipe Data Files (*.dat) ||";
inline constexpr const char* kOkrimPipeFileTitle = "Read OKRIM Pipe Data File";
inline constexpr const char* kOkrimPipeProblemsMessage =
    "There were problems with the Pipe file. The Run and Rainfall file will not be read.  Please correct the "
    "following problems in the pipe file, and try again.";
inline constexpr const char* kOkrimNotesTitle = "Notes on Okrim File";
inline constexpr const char* kOkrimRunFileError = "Error reading Okrim Run and Rainfall file";
// A pipe data file that ends before its "end" line: empty, damaged or cut short.
inline constexpr const char* kOkrimPipeFileEndedMessage =
    "ERROR: %s ended before its \"end\" line.  The file is empty, damaged or cut short.  Nothing was imported.";

// Both files of an Okrim project into the document's project: the pipe file, then (unless the pipe
// file left notes) the run file when one is given. Messages go through the message service. Returns
// the pipe import's result; runResult (when given) the run file's: 1 read, 0 refused, -1 not read.
int ImportOkrimFiles(CVessaDoc& document, const std::string& runFile, const std::string& pipeFile,
                     int* runResult = nullptr);
