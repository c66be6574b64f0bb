#pragma once
// The check at start-up that no other copy of the program is running.

#include <string>

// The message the application shows when another copy runs, before it ends.
inline constexpr const char* kAnotherCopyRunningMessage =
    "PLUVIX will not run because there is another copy running.  You can run only one copy at a time.";

// The file name of this program's executable, without its folder, in upper case.
std::string GetExecutableFileName();

class OtherInstance {
public:
    // True when at least two running processes carry this program's executable name: this one and
    // another copy.
    bool IsAnotherCopyRunning();

    // Counts the running processes whose executable name, in upper case, is the given name (compared
    // in upper case), "PLUVIX.EXE" or "PLUVIXW8.EXE", and which this user could end; stops at two.
    // Processes of other users do not count. 0 when the name is empty or longer than 260 characters,
    // or when the process list cannot be read.
    static int CountRunningCopies(const std::string& upperName);
};
