// The results of a run saved with the project and read back: the storms of the run, the worst case
// and every storm's peaks come back as the run left them; results that do not belong to the run
// storms the project names are refused with the program's message.

#include "RunCommands.h"

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Every per-storm peak the plan, the tables and the charts show, worst case included, by element.
std::map<std::string, std::vector<float>> Peaks()
{
    std::map<std::string, std::vector<float>> peaks;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        std::vector<float>& values = peaks[e->GetName()];
        if (auto* node = dynamic_cast<Node*>(e)) {
            values = node->m_HighestLevelPerStorm;
        } else if (auto* catchment = dynamic_cast<CCatchment*>(e)) {
            values = catchment->m_PeakTotalFlow;
        } else if (auto* link = dynamic_cast<CConveyance*>(e); link && link->m_PeakFlow) {
            values.assign(link->m_PeakFlow, link->m_PeakFlow + link->m_ResultCount);
            if (auto* pipe = dynamic_cast<CPipe*>(e))
                values.insert(values.end(), pipe->m_MaxUpstreamLevels, pipe->m_MaxUpstreamLevels + link->m_ResultCount);
        }
    }
    return peaks;
}

std::vector<std::string> RunStormNames()
{
    std::vector<std::string> names;
    for (const CStorm* storm : g_RunStorms) names.push_back(storm->m_Name);
    return names;
}

class StoredResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // Three pits with their sub-catchments and overflow routes, two storms of 182.5 minutes.
        GenerateDendriticProject(m_Document, 3, 2);
        // Its pits use the new blocking theory, as a new project's do.
        g_OnGradeBlockageMode = 1;
    }
    void TearDown() override
    {
        if (g_ShapeList) g_ShapeList->DeleteWorkingCopies();
        g_RunStorms.RemoveAll();
        g_BurstStormList.DeleteAllAndClear();
        StartFreshProject();
    }
    // The major storms run in a model, one after the other.
    void Run(void (CRunDriver::*analyse)())
    {
        CRunDriver driver(&m_Document);
        driver.m_ThreadCount = 1;
        (driver.*analyse)();
        ASSERT_TRUE(driver.m_Summary.completed) << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
        ASSERT_EQ(g_RunStormCount, 2);
    }

    TempFolder m_Folder;
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    CVessaDoc m_Document;
};

} // namespace

// In each hydraulic model (the basic model's results come from projects that offer it).
TEST_F(StoredResultsTest, TheResultsOfARunComeBackWithTheProject)
{
    const struct {
        const char* model;
        void (CRunDriver::*analyse)();
    } models[] = {{"basic", &CRunDriver::OnAnalyseMajorBasic},
                  {"lite", &CRunDriver::OnAnalyseMajorLite},
                  {"full", &CRunDriver::OnAnalyseMajorFull}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.model);
        Run(m.analyse);
        const auto peaks = Peaks();
        // The worst case of a node is its highest level over the storms: a level, not the mark of none.
        const std::vector<float>& pit1 = peaks.at("Pit1");
        ASSERT_EQ(pit1.size(), 3u);
        ASSERT_GT(pit1[2], -999.0f);
        const std::string path = m_Folder.File(std::string(m.model) + ".pvx");
        ASSERT_TRUE(m_Document.OnSaveDocument(path));

        m_Scripted.Messages().Clear();
        ASSERT_TRUE(m_Document.OnOpenDocument(path));
        EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});
        ASSERT_TRUE(g_ResultsAvailable);
        EXPECT_EQ(RunStormNames(), (std::vector<std::string>{"Storm 1", "Storm 2"}));
        EXPECT_EQ(g_RunStormCount, 2);
        // The plan shows the worst case.
        EXPECT_EQ(g_DisplayedStormIndex, 2);
        const auto read = Peaks();
        for (const auto& [name, values] : peaks) {
            SCOPED_TRACE(name);
            ASSERT_EQ(read.at(name).size(), values.size());
            for (std::size_t k = 0; k < values.size(); ++k) EXPECT_FLOAT_EQ(read.at(name)[k], values[k]) << "entry " << k;
        }
        TearDown();
        SetUp();
    }
}

// Results saved for two storms in a project whose major storms are now only the first: they are not
// the results of its run storms, so the project opens without them and says so.
TEST_F(StoredResultsTest, ResultsThatAreNotThoseOfTheRunStormsAreRefused)
{
    Run(&CRunDriver::OnAnalyseMajorLite);
    g_MajorStormChoice = 1;
    std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
    g_MajorStorms[0] = 0;
    const std::string path = m_Folder.File("other-storms.pvx");
    ASSERT_TRUE(m_Document.OnSaveDocument(path));

    m_Scripted.Messages().Clear();
    ASSERT_TRUE(m_Document.OnOpenDocument(path));
    EXPECT_EQ(m_Scripted.Messages().Texts(),
              std::vector<std::string>{"There was a problem reading results.  Unable to recover results stored in file.  "
                                       "You will need to re-run the job."});
    EXPECT_FALSE(g_ResultsAvailable);
    EXPECT_EQ(g_RunStormCount, 0);
    EXPECT_TRUE(g_RunStorms.IsEmpty());
    // The network itself is there.
    EXPECT_EQ(g_ShapeList->CountElements(), 3 + 3 + 3 + 3 + 1);
}

// Ensembles of storms: two ensembles of the 1 % AEP, each of four constant bursts in 5-minute
// periods (10 minutes at 40, 70, 100 and 130 mm/h, 15 minutes at 30, 60, 90 and 120 mm/h). The
// plan shows the median storm of the critical ensemble, which is not the storm of the highest peak:
// it is what the project shows again when it is opened.
TEST_F(StoredResultsTest, EnsembleStatisticsComeBackAsTheRunFormedThem)
{
    UseTwoBurstEnsembles();
    CRunDriver driver(&m_Document);
    driver.m_ThreadCount = 1;
    driver.OnAnalyseMajorLite();
    ASSERT_TRUE(driver.m_Summary.completed) << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
    ASSERT_EQ(g_RunStormCount, 8);
    const auto peaks = Peaks();
    // Every peak grows with the burst's intensity: the worst case (entry 8) is a median storm's, below
    // the highest peak of the run.
    for (const char* name : {"Pit1", "P1", "Cat1"}) {
        const std::vector<float>& values = peaks.at(name);
        ASSERT_GE(values.size(), 9u) << name;
        EXPECT_LT(values[8], *std::max_element(values.begin(), values.begin() + 8)) << name;
    }
    const std::string path = m_Folder.File("ensembles.pvx");
    ASSERT_TRUE(m_Document.OnSaveDocument(path));

    m_Scripted.Messages().Clear();
    ASSERT_TRUE(m_Document.OnOpenDocument(path));
    EXPECT_EQ(m_Scripted.Messages().Texts(), std::vector<std::string>{});
    ASSERT_TRUE(g_ResultsAvailable);
    ASSERT_EQ(g_RunStormCount, 8);
    EXPECT_EQ(g_DisplayedStormIndex, 8);
    const auto read = Peaks();
    for (const char* name : {"Pit1", "Pit2", "Pit3", "Out", "P1", "P2", "P3", "Cat1", "Cat2", "Cat3", "OF1"}) {
        SCOPED_TRACE(name);
        ASSERT_GE(read.at(name).size(), 9u);
        EXPECT_FLOAT_EQ(read.at(name)[8], peaks.at(name)[8]);
    }
}
