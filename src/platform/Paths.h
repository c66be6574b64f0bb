#pragma once
// The folders the program works in, and small file-system helpers.
//
// Program folder: where the shipped data lies (help pages, standard storms, templates).
// Program-data folder: the user's settings, default database and marker files.
// Temporary folder: reports to print and other short-lived files.

#include <string>

// $PLUVIX_PROGRAM_DIR when set; else <folder of the executable>/../share/pluvix when that folder
// exists; else the res/ folder of the source tree. Without a trailing slash.
std::string ProgramFolder();

// $PLUVIX_DATA_DIR when set; else $XDG_DATA_HOME/pluvix when that is an absolute path; else
// ~/.local/share/pluvix. With create, the folder is made when missing (a failure is not reported:
// later file operations in it fail and say so).
std::string ProgramDataFolder(bool create = false);

// $TMP when set and an existing folder; else $TMPDIR likewise; else /tmp.
std::string TemporaryFolder();

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();

// True when the path names a file (not a folder) that can be opened for reading. Nothing is read.
bool CanOpenForReading(const std::string& path);

// A marker file in the program-data folder ("PVXBackup.no") is present when it can be opened for
// reading; its contents are never read.
bool MarkerFileExists(const std::string& name);

// a + "/" + b, without doubling a slash; either part may be empty.
std::string JoinPath(const std::string& a, const std::string& b);
