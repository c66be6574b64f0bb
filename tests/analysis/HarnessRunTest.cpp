// "pvx run" takes the window's path: it reads the project as File / Open does, runs only what the
// window's Analyse commands would run (every element's data complete) and stops where the checks
// before a run stop the window, with the same messages and exit code 1. Each case writes the
// harness's generated network of two pits, Pit1 (to the outlet Out by P1 and OF1) and Pit2 (to Pit1
// by P2 and OF2), with one storm, changed as the case says, to a project file and runs it.

#include "RunCommands.h"
#include "RunFixture.h"

#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A change to the generated network, and what the harness says of the project so changed.
struct Change {
    const char* name;
    std::function<void()> change;
    std::string said;
};

class HarnessRunTest : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
    void TearDown() override { StartFreshProject(); }

    // The generated network, changed, saved as job.pvx; its path.
    std::string WriteProject(const std::function<void()>& change)
    {
        const std::string path = m_Folder.File("job.pvx");
        CVessaDoc document;
        GenerateDendriticProject(document, 2, 1);
        change();
        EXPECT_TRUE(document.OnSaveDocument(path));
        return path;
    }

    struct Outcome {
        int code;
        std::string out;
        std::string err;
    };
    Outcome Run(const std::string& path, const RunOptions& options)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = ProjectRun(path, options);
        Outcome outcome{code, "", ""};
        outcome.out = testing::internal::GetCapturedStdout();
        outcome.err = testing::internal::GetCapturedStderr();
        return outcome;
    }
    static RunOptions Model(const std::string& model)
    {
        RunOptions options;
        options.model = model;
        return options;
    }
    // The network with the change, run in each model; the check sees each outcome.
    void RunInEveryModel(const Change& c, const std::function<void(const Outcome&)>& check)
    {
        const std::string path = WriteProject(c.change);
        for (const char* model : {"basic", "lite", "full"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + model);
            check(Run(path, Model(model)));
        }
    }

    TempFolder m_Folder;
};

// The generated network runs; the header of its run log names the project file as the window's
// caption does ("job.pvx - PLUVIX", up to its "-"), not "Untitled".
TEST_F(HarnessRunTest, ACompleteProjectRunsAndItsLogNamesTheFile)
{
    const Outcome outcome = Run(WriteProject([] {}), Model("basic"));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("storms run: 1, failed: 0, stopped: 0"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("pvx: [Run Log for job.pvx  run at "), std::string::npos) << outcome.err;
}

// A run of the lite or full unsteady model says how many of the engine's sub-steps reached its limit
// of 15 trials, per storm, on its summary line and in its run log; the two storms of the generated
// two-pit network drain quietly and have none, which shows as 0. The basic model has no such
// sub-steps and says nothing of them.
TEST_F(HarnessRunTest, TheSubStepsAtTheTrialLimitAreShownPerStormAfterAnUnsteadyRun)
{
    const std::string path = m_Folder.File("two-storms.pvx");
    {
        CVessaDoc document;
        GenerateDendriticProject(document, 2, 2);
        ASSERT_TRUE(document.OnSaveDocument(path));
    }
    for (const char* model : {"basic", "lite", "full"}) {
        SCOPED_TRACE(model);
        RunOptions options = Model(model);
        options.log = m_Folder.File(std::string(model) + ".rtf");
        const Outcome outcome = Run(path, options);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        const std::string log = ReadFileText(options.log);
        const std::string line = "sub-steps at the trial limit: 0 (storm 1: 0, storm 2: 0), time: ";
        const std::string text = "\\line \\line Sub-steps of the unsteady hydraulic model that reached its limit of 15 "
                                 "trials: 0 in Storm 1, 0 in Storm 2.\\line ";
        if (std::string(model) == "basic") {
            EXPECT_EQ(outcome.out.find("trial limit"), std::string::npos) << outcome.out;
            EXPECT_EQ(log.find("limit of 15 trials"), std::string::npos) << log;
        } else {
            EXPECT_NE(outcome.out.find("storms run: 2, failed: 0, stopped: 0, unconverged solutions: 0, " + line),
                      std::string::npos)
                << outcome.out;
            EXPECT_NE(log.find(text), std::string::npos) << log;
        }
    }
}

// An element whose data are incomplete keeps the window's Analyse commands disabled: the harness
// names it and runs nothing, in every model.
TEST_F(HarnessRunTest, AnIncompleteElementIsNamedAndNothingRuns)
{
    // What is said: the element named.
    const Change cases[] = {
        {"a pit without a pit family", [] { Find<CPit>("Pit1")->m_FamilyIndex = -1; }, "pit Pit1"},
        {"an overflow route without a cross-section", [] { Find<COverflowRoute>("OF1")->m_SectionId = -1; }, "route OF1"},
        {"a pipe of length 0", [] { Find<CPipe>("P1")->m_Length = 0.0f; }, "pipe P1"},
        {"an overflow route from a basin with a weir coefficient of -1",
         [] {
             // A basin without a low-level outlet beside Pit1, spilling to it over a weir.
             Node* pit = Find<Node>("Pit1");
             auto* basin = new CDetentionBasin();
             basin->SetName("B1");
             basin->m_IsNode = 1;
             basin->m_X = pit->m_X;
             basin->m_Y = pit->m_Y + 60.0;
             basin->m_SurfaceLevelText = pit->m_SurfaceLevelText;
             basin->m_OutletType = CDetentionBasin::kOutletNone;
             basin->m_StorageLevels = {15.0f, 16.0f};
             basin->m_StorageValues = {100.0f, 100.0f};
             g_ShapeList->AddShape(basin);
             auto* route = new COverflowRoute();
             route->SetName("OFB");
             JoinLink(*route, basin, pit);
             route->AppendVertex(pit->m_X, pit->m_Y);
             route->AppendVertex(basin->m_X, basin->m_Y);
             route->FindMiddleVertex();
             route->m_Length = 60.0f;
             SetRoadRouteData(*route, Find<COverflowRoute>("OF1")->m_SectionId);
             route->m_DownstreamAreaShare = 0.0f;
             route->m_SpillMode = COverflowRoute::kSpillWeir;
             route->m_WeirCoefficient = -1.0f;
             g_ShapeList->AddShape(route);
         },
         "route OFB"},
    };
    for (const Change& c : cases)
        RunInEveryModel(c, [&c](const Outcome& outcome) {
            EXPECT_EQ(outcome.code, 1);
            EXPECT_NE(outcome.err.find("pvx: the data of 1 element are incomplete, so the Analyse commands are disabled: " +
                                       c.said + "\n"),
                      std::string::npos)
                << outcome.err;
            EXPECT_EQ(outcome.out, "");
        });
}

// What the checks before a run refuse, the harness refuses with the same message: a storm of 0
// minutes among the run's storms, and two pits that drain into each other (P1 turned to run from
// Pit1 to Pit2). Before, the basic model ran the loop and lost the two pits' runoff, and the
// unsteady models failed with an error that named nothing.
TEST_F(HarnessRunTest, TheChecksBeforeARunRefuseAStormOfNoTimeAndALoopInEveryModel)
{
    // What is said: the message of the check.
    const Change cases[] = {
        {"a storm of 0 minutes", [] { g_StormList.GetHead()->m_Duration = 0.0f; },
         "pvx: [PLUVIX] ERROR:  The storm Storm 1 lasts 0 minutes.  Please give it a duration (under Project/Rainfall "
         "data) or leave it out of the storms to run, then try again.\n"},
        {"two pits that drain into each other",
         [] { JoinLink(*Find<CPipe>("P1"), Find<Node>("Pit1"), Find<Node>("Pit2")); },
         "pvx: [PLUVIX] ERROR:  The links of the network go round in a loop through P1 (from Pit1 to Pit2): the water "
         "comes back to where it started.  PLUVIX cannot analyse links that go round in circles.  Please reverse or "
         "delete one of the links of the loop, then try again.\n"},
    };
    for (const Change& c : cases)
        RunInEveryModel(c, [&c](const Outcome& outcome) {
            EXPECT_EQ(outcome.code, 1);
            EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
            EXPECT_EQ(outcome.err.find("Error 5"), std::string::npos);
            EXPECT_NE(outcome.out.find("storms run: 0, failed: 0"), std::string::npos) << outcome.out;
        });
}

// The Rational Method results table is the program's only for a Rational Method project: asked of
// another project, the harness says so and neither runs nor writes a table.
TEST_F(HarnessRunTest, ARationalMethodTableOfAnotherProjectIsRefused)
{
    RunOptions options;
    options.rationalTable = m_Folder.File("table.txt");
    const Outcome outcome = Run(WriteProject([] {}), options);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("pvx: the Rational Method results table needs a project whose default hydrological "
                               "model is the Rational Method; this project's is not\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(std::filesystem::exists(options.rationalTable));
}

// Memory running out during a run: the run's own allocator and its fallback both fail, the program
// says so ("Windows could not allocate memory requested by PLUVIX." and that it will shut down) and
// ends with a failure code rather than a crash, and the project file is as it was. The run is the
// harness's real run of a generated network of 30 pits and 64 storms (a storm works on about 2 MB of
// per-step series and keeps about 0.3 MB of them packed, some 19 MB over the storms), in a child
// process whose address space may grow by only 8 MB beyond what the test holds.
TEST_F(HarnessRunTest, ARunThatRunsOutOfMemoryStopsWithItsMessageAndKeepsTheProject)
{
    const std::string path = m_Folder.File("big.pvx");
    {
        CVessaDoc document;
        GenerateDendriticProject(document, 30, 64);
        ASSERT_TRUE(document.OnSaveDocument(path));
    }
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(path);
    const std::string errors = m_Folder.File("stderr.txt");
    // The program's store of packed series is set up before the limit, as in a session that has
    // run before.
    ASSERT_GE(CompactSeriesCount(), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(90);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        // The address space in use now, and 8 MB more at most.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0) ::_exit(91);
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(92);
        RunOptions options;
        options.model = "basic";
        ProjectRun(path, options);
        // The run came through: the limit was not reached.
        ::_exit(93);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::ostringstream said;
    said << std::ifstream(errors).rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said.str();
    EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE) << said.str();
    EXPECT_NE(said.str().find("Windows could not allocate memory requested by PLUVIX.\n\nPluvix will now shut down."),
              std::string::npos)
        << said.str();
    EXPECT_EQ(bytes(path), before);
}

} // namespace

namespace {

// --peaks lists, for every link and node, each storm's peak and then the worst case, which is the
// largest of the storms' peaks (two storms, no ensemble); the worst-case flows are those of --out.
TEST_F(HarnessRunTest, ThePeaksFileHoldsEveryStormAndTheWorstCaseOfEachElement)
{
    const std::string path = m_Folder.File("two.pvx");
    {
        CVessaDoc document;
        GenerateDendriticProject(document, 2, 2);
        ASSERT_TRUE(document.OnSaveDocument(path));
    }
    RunOptions options = Model("basic");
    options.peaks = m_Folder.File("peaks.csv");
    options.out = m_Folder.File("out.csv");
    const Outcome outcome = Run(path, options);
    ASSERT_EQ(outcome.code, 0) << outcome.err;

    // name -> entries of the flow column (links) or the level column (nodes).
    std::map<std::string, std::vector<double>> flows;
    std::map<std::string, std::vector<double>> levels;
    std::istringstream peaks(ReadFileText(options.peaks));
    std::string line;
    std::getline(peaks, line);
    EXPECT_EQ(line, "kind,name,entry,peak flow (m3/s),peak upstream level (m),peak downstream level (m),peak level (m)\r");
    while (std::getline(peaks, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_GE(cells.size(), 4u) << line;
        const std::size_t entry = std::stoul(cells[2]);
        auto& column = cells[3].empty() ? levels[cells[1]] : flows[cells[1]];
        EXPECT_EQ(column.size(), entry) << line;
        column.push_back(std::stod(cells[3].empty() ? cells.back() : cells[3]));
    }
    for (const char* link : {"P1", "P2", "OF1", "OF2"}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(flows[link].size(), 3u);
        EXPECT_EQ(flows[link][2], std::max(flows[link][0], flows[link][1]));
        char text[32];
        std::snprintf(text, sizeof text, ",%.4f,", flows[link][2]);
        EXPECT_NE(ReadFileText(options.out).find(std::string(link) + text), std::string::npos);
    }
    EXPECT_GT(flows["P1"][0], 0.0);
    for (const char* node : {"Pit1", "Pit2"}) {
        SCOPED_TRACE(node);
        ASSERT_EQ(levels[node].size(), 3u);
        EXPECT_EQ(levels[node][2], std::max(levels[node][0], levels[node][1]));
    }
}

} // namespace
