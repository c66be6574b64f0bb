// After each pressure solution of a basic-model step the nodes outside the pressure network are
// worked out again. A node whose downstream level and incoming pipes' upstream levels are what they
// were when it was last worked out in the step, with no neighbour in the network, would write again
// exactly what it wrote, so the step leaves it as it is. The generated dendritic network of 30 pits,
// whose two storms surcharge part of it and make steps of several solutions, must give with and
// without that shortcut the same summary, the same peaks at full precision and the same flows and
// levels at every 0.1-minute step (the TS1 files), and keep the storms' water.

#include "BasicRunOutcome.h"

namespace {

BasicRunOutcome RunReworkingOutside(const TempFolder& folder, const std::string& project, const std::string& name, bool rework)
{
    RunOptions options;
    options.threads = 1;
    options.reworkOutside = rework;
    return RunBasicModel(folder, project, name, options);
}

TEST(OutsideNodes, LeavingUnmovedNodesAsTheyAreGivesTheSameRunAsWorkingThemAllOut)
{
    TempFolder folder;
    const std::string project = WriteBenchProject(folder, 30, 2);
    ASSERT_FALSE(project.empty());

    const BasicRunOutcome every = RunReworkingOutside(folder, project, "every", true);
    const BasicRunOutcome kept = RunReworkingOutside(folder, project, "kept", false);
    ASSERT_EQ(every.code, 0) << every.out;
    ASSERT_EQ(kept.code, 0) << kept.out;

    // Both storms keep their water.
    ExpectWaterKept(kept.out, 2);

    // The same summary but for the time taken, the same peaks, the same series.
    const std::regex time(R"(time: [0-9.]+ s)");
    EXPECT_EQ(std::regex_replace(kept.out, time, ""), std::regex_replace(every.out, time, ""));
    ASSERT_GT(every.peaks.size(), 1000u);
    EXPECT_TRUE(kept.peaks == every.peaks);
    // Pits and nodes, pipes and routes, for each of the two storms.
    ASSERT_GE(every.series.size(), 6u);
    ASSERT_EQ(kept.series.size(), every.series.size());
    for (const auto& [file, text] : every.series) {
        const auto it = kept.series.find(file);
        ASSERT_NE(it, kept.series.end()) << file;
        EXPECT_TRUE(it->second == text) << file;
    }
}

} // namespace
