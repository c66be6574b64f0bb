#include "analysis/StormTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// An element operation that throws in one storm's task (an index outside a hydrograph) costs that
// storm only: every other storm runs, and the failure comes back to the driver.
TEST(StormTasks, AnExceptionStaysInItsStormsTask)
{
    constexpr int kStorms = 16;
    std::vector<std::atomic<int>> runs(kStorms);
    const std::vector<StormTaskFailure> failures = RunStormTasks(kStorms, [&](int k) {
        runs[static_cast<std::size_t>(k)]++;
        std::vector<float> hydrograph(4);
        if (k == 3 || k == 11) (void)hydrograph.at(static_cast<std::size_t>(k) + 4);
    });
    for (int k = 0; k < kStorms; ++k) EXPECT_EQ(runs[static_cast<std::size_t>(k)], 1) << k;
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].runIndex, 3);
    EXPECT_EQ(failures[1].runIndex, 11);
    EXPECT_FALSE(failures[0].reason.empty());
    EXPECT_TRUE(RunStormTasks(0, [](int) { throw std::logic_error("never run"); }).empty());
}

} // namespace
