// The folder file dialogs start in when their caller names none.

#include "platform/Services.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultFileFolderTest, StartingPathJoinsTheDefaultFolderWithABareFileName)
{
    SetDefaultFileFolder(std::string());
    FileChoice choice;
    choice.initialPath = "*.dxf";
    EXPECT_EQ(StartingPathOfChoice(choice), "*.dxf");

    SetDefaultFileFolder("/data/jobs");
    EXPECT_EQ(StartingPathOfChoice(choice), "/data/jobs/*.dxf");
    choice.initialPath.clear();
    EXPECT_EQ(StartingPathOfChoice(choice), "/data/jobs");
    // A path with its own folder is left as it is.
    choice.initialPath = "/elsewhere/a.pvx";
    EXPECT_EQ(StartingPathOfChoice(choice), "/elsewhere/a.pvx");
    SetDefaultFileFolder(std::string());
}

} // namespace
