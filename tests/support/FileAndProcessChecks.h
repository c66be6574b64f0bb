#pragma once
// Helpers of the tests that look at files on the disk and of the tests that run a check inside a
// child process under a resource limit (file size, address space).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The whole content of a file, or nothing when it cannot be read.
std::string ReadFileText(const std::string& path);
// The names in a folder, sorted, so that a test can see that nothing was left behind.
std::vector<std::string> FileNamesIn(const std::string& folder);
// The permission bits of a file (0 when there is none).
unsigned FileMode(const std::string& path);

// An address-space limit cannot be tested where the address sanitizer reserves its shadow memory.
#if defined(PLUVIX_ADDRESS_SANITIZER)
inline constexpr bool kMemoryLimitsWork = false;
#else
inline constexpr bool kMemoryLimitsWork = true;
#endif

// Limits this process's address space to what it uses now plus `extra` bytes. Blocks of a megabyte
// and more are then always mapped afresh, so that none is served from memory the process already
// holds. For a child process only; false when the limit could not be set.
bool LimitAddressSpace(std::uint64_t extra);

// Runs `body` twice, first with a folder and then with a named pipe standing at `path` (neither
// is a file a reader may take); each is removed again after its run, and the run is named in the
// trace of any failure.
void WithNonFileAt(const std::string& path, const std::function<void()>& body);

// Ends the test program with exit code 1 and a line naming `what` when the scope is not left within
// `seconds`: a read that hangs fails its test at once instead of holding up the whole run until the
// test runner's own time limit. One at a time.
class FinishWithin {
public:
    FinishWithin(unsigned seconds, const char* what);
    ~FinishWithin();
    FinishWithin(const FinishWithin&) = delete;
    FinishWithin& operator=(const FinishWithin&) = delete;
};

// A check inside a child process: a failure is written to the child's error stream, which the death
// test shows, and ends the child with exit code 1.
#define CHILD_CHECK(condition)                                                                   \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "line %d: %s does not hold\n", __LINE__, #condition);            \
            std::_Exit(1);                                                                       \
        }                                                                                        \
    } while (0)
