#pragma once
// The crash backup: independently of the person's own saves, the plan view writes the whole project
// to "~temp.pvx" after data edits, at most once a minute. A program that ends normally removes it; a
// backup found at the next start is left by a run that ended abnormally and is offered for recovery.
//
// The backup lies in the person's own folder "pluvix-<user id>" of the temporary folder, made with
// access for its owner only. A folder or file that is a link, belongs to someone else or may be
// written by others is never used, so that nobody else can read a person's project, plant a file for
// them to recover, or redirect their backup elsewhere.

#include <cstdint>
#include <string>
#include <vector>

class CVessaDoc;

// The backup file's name inside the person's folder.
inline constexpr const char* kCrashBackupName = "~temp.pvx";
// The question asked at start-up when a backup is found.
inline constexpr const char* kRecoverCrashBackupQuestion =
    "A backup data file is available because of abnormal shutdown of PLUVIX.  It may not contain all of "
    "your most recent changes.  Would you like to recover it?";
// Edits closer together than this write one backup.
inline constexpr double kCrashBackupIntervalSeconds = 60.0;

// The backup's full path: "<temporary folder>/pluvix-<user id>/~temp.pvx". With create the folder is
// made when missing. Empty when the folder does not exist (without create), cannot be made, or is not
// the person's own private folder: then there is no backup.
std::string CrashBackupPath(bool create = false);

// Seconds since the process started, the fraction dropped.
double ProcessClockSeconds();

// True when an edit at clock seconds after a backup at lastBackupTime is to write a new backup: more
// than 60 seconds lie between them (the first edit, with lastBackupTime at -121, always writes one).
bool CrashBackupDue(double clockSeconds, double lastBackupTime);

// Writes what File / Save would write for the document to the backup file. False, without a message,
// when there is no backup path or the file cannot be written; an earlier backup then stays as it was.
bool WriteCrashBackupFile(CVessaDoc& document, const std::string& path);

// The bytes of a backup file that is safe to read: a plain file, not a link, of the person's own,
// that nobody else may write. False when there is no such file.
bool ReadOwnBackupFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// At the first start-up update: when a backup is found, asks kRecoverCrashBackupQuestion. No deletes
// the backup (saying so when that is not permitted). Yes empties the network, reads the backup into
// the document and leaves it untitled and modified, so that Save asks for a name and never writes
// over the project that was open when the backup was made. True when a backup was recovered.
bool OfferCrashBackupRecovery(CVessaDoc& document, const std::string& path);

// Removes the backup (normal exit); a failure is ignored.
void RemoveCrashBackup(const std::string& path);
