// Runs a project through "pvx run" with the basic model and keeps what a comparison of two runs
// reads: the summary, the peaks at full precision and the TS1 files at the 0.1-minute step.
#pragma once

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

struct BasicRunOutcome {
    int code = 0;
    std::string out;
    std::string peaks;
    std::map<std::string, std::string> series;   // the TS1 files by name
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the generated bench project of pits pits and storms storms into the folder, quietly (its
// counts go to standard output); the project's path, or empty when it could not be written.
inline std::string WriteBenchProject(const TempFolder& folder, int pits, int storms)
{
    const std::string project = folder.File("bench.pvx");
    testing::internal::CaptureStdout();
    const int code = BenchProjectWrite(pits, storms, project);
    (void)testing::internal::GetCapturedStdout();
    return code == 0 ? project : std::string();
}

// options: the run's own switches and thread count; the model and outputs are set here.
inline BasicRunOutcome RunBasicModel(const TempFolder& folder, const std::string& project, const std::string& name,
                                     RunOptions options)
{
    options.model = "basic";
    options.peaks = folder.File(name + ".csv");
    options.ts1 = folder.File(name);
    options.ts1Step = 0.1;
    std::filesystem::create_directory(options.ts1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    BasicRunOutcome outcome;
    outcome.code = ProjectRun(project, options);
    outcome.out = testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
    outcome.peaks = ReadWholeFile(options.peaks);
    for (const auto& file : std::filesystem::directory_iterator(options.ts1))
        outcome.series[file.path().filename().string()] = ReadWholeFile(file.path().string());
    std::filesystem::remove_all(options.ts1);
    return outcome;
}

// Every storm's water balance line says the difference is within 0.01 % of what came in.
inline void ExpectWaterKept(const std::string& out, int storms)
{
    const std::regex line(R"(difference (-?[0-9.]+) m3 \((-?[0-9.]+) %\))");
    int lines = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it, ++lines)
        EXPECT_LE(std::fabs(std::atof((*it)[2].str().c_str())), 0.01) << (*it)[0].str();
    EXPECT_EQ(lines, storms) << out;
}
