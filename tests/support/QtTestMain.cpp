// Entry point of the user-interface tests: one QApplication for the whole run, offscreen unless the
// environment names another platform.
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A copy of a test executable that a test starts to stand for a second running program: it only
    // waits the given number of seconds (at most ten minutes) and ends.
    if (const char* idle = std::getenv("PLUVIX_TEST_IDLE_SECONDS")) {
        sleep(static_cast<unsigned>(std::clamp(std::atoi(idle), 0, 600)));
        return 0;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
