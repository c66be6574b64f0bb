// A basic-model step stops making pressure solutions once a solution leaves the whole state of the
// step as an earlier solution of the step left it: every further solution would be built from a
// state seen before and repeat the solutions that followed it, one after another (the state stood
// still) or in turns (two states alternate). The step ends where its last solution would have left
// it. The generated dendritic network of 30 pits, whose two storms surcharge it, has both kinds of
// step: "pvx run" with every solution made and with the steps ending once settled must give the
// same peaks and the same flows at every step (the TS1 files at the 0.1-minute step), and keep the
// storms' water.

#include "BasicRunOutcome.h"

#include "analysis/NetworkAnalysis.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using Outcome = BasicRunOutcome;

Outcome RunBasic(const TempFolder& folder, const std::string& project, const std::string& name, bool solveSettled,
                 int threads)
{
    RunOptions options;
    options.threads = threads;
    options.solveSettled = solveSettled;
    return RunBasicModel(folder, project, name, options);
}

TEST(SettledSteps, EndingASettledStepEarlyGivesTheSamePeaksAsMakingEverySolution)
{
    TempFolder folder;
    const std::string project = WriteBenchProject(folder, 30, 2);
    ASSERT_FALSE(project.empty());

    const Outcome every = RunBasic(folder, project, "every", true, 1);
    ASSERT_EQ(every.code, 0) << every.out;
    ExpectWaterKept(every.out, 2);
    // The check run says how many steps settled and that no later solution of such a step moved
    // anything.
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(every.out, counts,
                                  std::regex(R"(settled steps: ([0-9]+) \(in a cycle of solutions: ([0-9]+)\), )"
                                             R"(settled steps that moved after settling: ([0-9]+))")))
        << every.out;
    EXPECT_GT(std::atoi(counts[1].str().c_str()), 100);
    EXPECT_GT(std::atoi(counts[2].str().c_str()), 0);
    EXPECT_EQ(counts[3].str(), "0");
    ASSERT_GT(every.peaks.size(), 1000u);
    // Pits and nodes, pipes and routes, for each of the two storms.
    ASSERT_GE(every.series.size(), 6u);

    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const Outcome settled = RunBasic(folder, project, "settled", false, threads);
        ASSERT_EQ(settled.code, 0) << settled.out;
        ExpectWaterKept(settled.out, 2);
        EXPECT_EQ(settled.out.find("settled steps"), std::string::npos);
        // The same summary (the trial-limit stops too), but for the time taken.
        const std::regex time(R"(time: [0-9.]+ s)");
        const std::regex counts(R"(pressure solutions: [^\n]*\n)");
        EXPECT_EQ(std::regex_replace(settled.out, time, ""),
                  std::regex_replace(std::regex_replace(every.out, counts, ""), time, ""));
        EXPECT_TRUE(settled.peaks == every.peaks);
        ASSERT_EQ(settled.series.size(), every.series.size());
        for (const auto& [file, text] : every.series) {
            const auto it = settled.series.find(file);
            ASSERT_NE(it, settled.series.end()) << file;
            EXPECT_TRUE(it->second == text) << file;
        }
    }
}

// Where a step whose solutions go round a cycle may stop, and how many of the solutions it leaves
// out would have stopped at the trial limit, for a step of at most 9 solutions. Solution n after the
// last one made repeats solution n - period (worked by hand: "U" a solution that stopped at the
// limit, "-" one that converged).
TEST(SettledSteps, ACycleOfSolutionsEndsWhereTheLastSolutionWouldLeaveTheStep)
{
    struct Case {
        const char* made;   // the solutions made
        int period;
        int stopAfter;
        int unconvergedLeftOut;
    };
    const Case cases[] = {
        // The state stood still after solution 2: 3 to 9 repeat solution 2.
        {"-U", 1, 2, 7},
        {"U-", 1, 2, 0},
        // After solution 3 as after 1: 4 5 6 7 8 9 repeat 2 3 2 3 2 3.
        {"-U-", 2, 3, 3},
        // After solution 4 as after 2: 5 repeats 3 and is still made, so that the step ends in the
        // state of solution 9; 6 7 8 9 repeat 4 3 4 3.
        {"--U-", 2, 5, 2},
        // After solution 5 as after 2: 6 (made) repeats 3; 7 8 9 repeat 4 5 3.
        {"--U--", 3, 6, 1},
        // After solution 8 as after 7: 9 repeats 8.
        {"UUUUUUUU", 1, 8, 1},
        // Every solution made: nothing is left out.
        {"-UUUUUUU-", 1, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.made) + ", cycle of " + std::to_string(c.period));
        std::vector<bool> unconverged;
        for (const char* flag = c.made; *flag; ++flag) unconverged.push_back(*flag == 'U');
        const SolutionCycleEnd end = EndOfSolutionCycle(unconverged, c.period, 9);
        EXPECT_EQ(end.stopAfter, c.stopAfter);
        EXPECT_EQ(end.unconvergedLeftOut, c.unconvergedLeftOut);
    }
}

} // namespace
