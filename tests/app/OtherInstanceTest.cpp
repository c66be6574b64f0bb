/*
 * Checks how running processes are counted by executable name, by starting sleeping child
 * processes under chosen file names and asking for the count while they live. A copy lasts as long
 * as its SleepingProcess object, so scope and clear() decide what the next count sees.
 */
#include "app/OtherInstance.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "platform/Paths.h"
#include "support/SleepingProcess.h"
#include "support/TestSupport.h"

namespace {

std::string Upper(std::string text)
{
    // std::toupper is undefined for negative values other than EOF, hence the cast through
    // unsigned char.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST(OtherInstance, ExecutableFileNameIsTheUpperCaseBaseName)
{
    std::string base = std::filesystem::path(ExecutablePath()).filename().string();
    EXPECT_EQ(GetExecutableFileName(), Upper(base));
    EXPECT_EQ(GetExecutableFileName().find('/'), std::string::npos);
}

TEST(OtherInstance, ThisProcessCountsItself)
{
    // Other copies of this test program may be running beside it, so at least one.
    std::string name = GetExecutableFileName();
    EXPECT_GE(OtherInstance::CountRunningCopies(name), 1);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_GE(OtherInstance::CountRunningCopies(lower), 1);
}

TEST(OtherInstance, CountsCopiesOfTheNameIgnoringCaseAndStopsAtTwo)
{
    // Declared before the folder and the copies, so it is destroyed after them and still held
    // while they end.
    ProcessTestLock lock;    // no "PLUVIX.EXE" of another test may run meanwhile
    TempFolder folder;
    // The process id keeps a parallel run from adding to the exact counts below.
    const std::string name = "pluvix-probe-" + std::to_string(getpid());
    EXPECT_EQ(OtherInstance::CountRunningCopies(Upper(name)), 0);
    std::vector<std::unique_ptr<SleepingProcess>> copies;
    copies.push_back(std::make_unique<SleepingProcess>(folder.Path(), name));
    EXPECT_EQ(OtherInstance::CountRunningCopies(Upper(name)), 1);
    EXPECT_EQ(OtherInstance::CountRunningCopies(name), 1);    // the name asked is compared in upper case
    copies.push_back(std::make_unique<SleepingProcess>(folder.Path(), name));
    copies.push_back(std::make_unique<SleepingProcess>(folder.Path(), name));
    // Three copies run, yet the answer is 2, because the count is capped there.
    EXPECT_EQ(OtherInstance::CountRunningCopies(Upper(name)), 2);
    copies.clear();
    EXPECT_EQ(OtherInstance::CountRunningCopies(Upper(name)), 0);
}

TEST(OtherInstance, TheProgramsOwnNamesCountWhateverThisProgramIsCalled)
{
    ProcessTestLock lock;
    for (const char* name : {"Pluvix.exe", "pluvixw8.EXE"}) {
        TempFolder folder;
        SleepingProcess copy(folder.Path(), name);
        // The name asked for belongs to no process started here, so the count comes from the copy
        // under the program's own name.
        EXPECT_GE(OtherInstance::CountRunningCopies("SOME-OTHER-NAME-" + std::to_string(getpid())), 1) << name;
    }
}

TEST(OtherInstance, SecondCopyOfThisProgramIsDetected)
{
    TempFolder folder;
    // The copy bears this test program's file name, so together with the test itself two processes
    // match.
    SleepingProcess copy(folder.Path(), std::filesystem::path(ExecutablePath()).filename().string());
    EXPECT_TRUE(OtherInstance().IsAnotherCopyRunning());
}

TEST(OtherInstance, NamesOutsideTheAllowedLengthsCountNothing)
{
    EXPECT_EQ(OtherInstance::CountRunningCopies(""), 0);
    EXPECT_EQ(OtherInstance::CountRunningCopies(std::string(261, 'A')), 0);
}
