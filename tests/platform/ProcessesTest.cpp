/*
 * Checks process listing, naming and signalling on three kinds of process: the test itself, ids
 * that name no single process, and a child whose executable is deleted while it runs.
 */
#include "platform/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <unistd.h>

#include "platform/Paths.h"
#include "support/SleepingProcess.h"
#include "support/TestSupport.h"

TEST(Processes, ThisProcessIsListedNamedAndSignalable)
{
    std::optional<std::vector<int>> ids = ListProcessIds();
    ASSERT_TRUE(ids.has_value());
    EXPECT_NE(std::find(ids->begin(), ids->end(), getpid()), ids->end());
    EXPECT_EQ(ProcessExecutableName(getpid()), std::filesystem::path(ExecutablePath()).filename().string());
    EXPECT_TRUE(CanSignalProcess(getpid()));
}

TEST(Processes, MissingProcessHasNoNameAndCannotBeSignalled)
{
    // To kill(), 0 means the caller's process group and -1 every process it may signal, so both
    // must be refused as ids.
    for (int pid : {INT_MAX, 0, -1}) {
        EXPECT_EQ(ProcessExecutableName(pid), "") << pid;
        EXPECT_FALSE(CanSignalProcess(pid)) << pid;
    }
}

TEST(Processes, NameOfAChildWhoseExecutableWasDeleted)
{
    TempFolder folder;
    SleepingProcess child(folder.Path(), "pluvix probe child");
    EXPECT_EQ(ProcessExecutableName(child.Pid()), "pluvix probe child");
    // Linux then adds " (deleted)" to the /proc link, which must not show in the name.
    std::filesystem::remove(child.Path());
    EXPECT_EQ(ProcessExecutableName(child.Pid()), "pluvix probe child");
    EXPECT_TRUE(CanSignalProcess(child.Pid()));
}
