#pragma once
// The check every reader of a file makes before it reads: only a regular file (links followed) is
// read. A folder reads as an endless empty file in some libraries, a named pipe blocks until a
// writer comes, and a device such as /dev/zero never ends. ReadWholeFile (platform/Files.h) makes
// the same check.

#include "platform/Files.h"

#include <cstdio>
#include <string>

// ok; isFolder; cannotOpen with EINVAL for a pipe, a device or a socket, or with the system's error
// when the path names nothing.
FileResult CheckRegularFile(const std::string& path);

// std::fopen(path, "rb") of a regular file only: null (errno set) for anything CheckRegularFile
// refuses. Opening never blocks, even on a named pipe.
std::FILE* OpenRegularFile(const std::string& path);
