// A basic-model step stops making pressure solutions once a solution leaves the whole state of the
// step as the solution before left it: every further solution would be built from the same state and
// repeat the last one. The generated dendritic network of 20 pits, whose two storms surcharge it,
// has such steps: "pvx run" with every solution made and with the steps ending once settled must
// give the same peaks, bit for bit, and keep the storms' water.

#include "RunCommands.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int code = 0;
    std::string out;
    std::string peaks;
};

Outcome RunBasic(const std::string& project, const std::string& peaks, bool solveSettled, int threads)
{
    RunOptions options;
    options.model = "basic";
    options.peaks = peaks;
    options.threads = threads;
    options.solveSettled = solveSettled;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.code = ProjectRun(project, options);
    outcome.out = testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
    outcome.peaks = ReadFile(peaks);
    return outcome;
}

// Every storm's water balance line says the difference is within 0.01 % of what came in.
void ExpectWaterKept(const std::string& out)
{
    const std::regex line(R"(difference (-?[0-9.]+) m3 \((-?[0-9.]+) %\))");
    int lines = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it, ++lines)
        EXPECT_LE(std::fabs(std::atof((*it)[2].str().c_str())), 0.01) << (*it)[0].str();
    EXPECT_EQ(lines, 2) << out;
}

TEST(SettledSteps, EndingASettledStepEarlyGivesTheSamePeaksAsMakingEverySolution)
{
    TempFolder folder;
    const std::string project = folder.File("bench.pvx");
    testing::internal::CaptureStdout();
    ASSERT_EQ(BenchProjectWrite(20, 2, project), 0);
    (void)testing::internal::GetCapturedStdout();

    const Outcome every = RunBasic(project, folder.File("every.csv"), true, 1);
    ASSERT_EQ(every.code, 0) << every.out;
    ExpectWaterKept(every.out);
    // The check run says how many steps settled and that no later solution of such a step moved
    // anything.
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(every.out, counts,
                                  std::regex(R"(settled steps: ([0-9]+), settled steps that moved after settling: ([0-9]+))")))
        << every.out;
    EXPECT_GT(std::atoi(counts[1].str().c_str()), 50);
    EXPECT_EQ(counts[2].str(), "0");
    ASSERT_GT(every.peaks.size(), 1000u);

    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const Outcome settled = RunBasic(project, folder.File("settled.csv"), false, threads);
        ASSERT_EQ(settled.code, 0) << settled.out;
        ExpectWaterKept(settled.out);
        EXPECT_EQ(settled.out.find("settled steps"), std::string::npos);
        EXPECT_TRUE(settled.peaks == every.peaks);
    }
}

} // namespace
