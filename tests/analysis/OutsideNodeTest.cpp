// After each pressure solution of a basic-model step the nodes outside the pressure network are
// worked out again. A node whose downstream level and incoming pipes' upstream levels are what they
// were when it was last worked out in the step, with no neighbour in the network, would write again
// exactly what it wrote, so the step leaves it as it is. The generated dendritic network of 30 pits,
// whose two storms surcharge part of it and make steps of several solutions, must give with and
// without that shortcut the same summary, the same peaks at full precision and the same flows and
// levels at every 0.1-minute step (the TS1 files), and keep the storms' water.

#include "RunCommands.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

namespace {

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunOutcome {
    int code = 0;
    std::string out;
    std::string peaks;
    std::map<std::string, std::string> series;   // the TS1 files by name
};

RunOutcome RunBasicModel(const TempFolder& folder, const std::string& project, const std::string& name, bool rework)
{
    RunOptions options;
    options.model = "basic";
    options.peaks = folder.File(name + ".csv");
    options.ts1 = folder.File(name);
    options.ts1Step = 0.1;
    std::filesystem::create_directory(options.ts1);
    options.threads = 1;
    options.reworkOutside = rework;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunOutcome outcome;
    outcome.code = ProjectRun(project, options);
    outcome.out = testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
    outcome.peaks = ReadWholeFile(options.peaks);
    for (const auto& file : std::filesystem::directory_iterator(options.ts1))
        outcome.series[file.path().filename().string()] = ReadWholeFile(file.path().string());
    return outcome;
}

TEST(OutsideNodes, LeavingUnmovedNodesAsTheyAreGivesTheSameRunAsWorkingThemAllOut)
{
    TempFolder folder;
    const std::string project = folder.File("bench.pvx");
    testing::internal::CaptureStdout();
    ASSERT_EQ(BenchProjectWrite(30, 2, project), 0);
    (void)testing::internal::GetCapturedStdout();

    const RunOutcome every = RunBasicModel(folder, project, "every", true);
    const RunOutcome kept = RunBasicModel(folder, project, "kept", false);
    ASSERT_EQ(every.code, 0) << every.out;
    ASSERT_EQ(kept.code, 0) << kept.out;

    // Both storms keep their water: each balance differs by no more than 0.01 % of what came in.
    const std::regex balance(R"(difference (-?[0-9.]+) m3 \((-?[0-9.]+) %\))");
    int balances = 0;
    for (auto it = std::sregex_iterator(kept.out.begin(), kept.out.end(), balance); it != std::sregex_iterator();
         ++it, ++balances)
        EXPECT_LE(std::fabs(std::atof((*it)[2].str().c_str())), 0.01) << (*it)[0].str();
    EXPECT_EQ(balances, 2) << kept.out;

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
