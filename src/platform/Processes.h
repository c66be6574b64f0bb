#pragma once
// The running processes of the machine, read from /proc.

#include <optional>
#include <string>
#include <vector>

// The ids of all running processes; nothing when the process list cannot be read.
std::optional<std::vector<int>> ListProcessIds();

// The file name (without folder) of the process's executable; empty when it cannot be read
// (a process of another user, a kernel thread, a process that has just ended).
std::string ProcessExecutableName(int pid);

// True when this program may send the process a signal, and so could end it. Nothing is sent.
bool CanSignalProcess(int pid);
