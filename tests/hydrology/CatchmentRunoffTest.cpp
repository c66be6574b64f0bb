// A sub-catchment's runoff per storm through its model: the arrays it keeps, and the same results
// whether the storms run one after the other or on working copies in parallel threads.

#include "../model/NetworkFixture.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <thread>
#include <vector>

namespace {

// Runs the fixture's storms through ComputeRunoff, on one catchment in turn and then with a
// working copy per storm on its own thread, and compares the arrays value by value. A storm is
// passed by setting m_Storm before the call; the call appends one array to each of the two lists
// and points the current-array members at them. Working copies do the same in their own lists, and
// merging moves the arrays to the master in storm order. The model list is shared by the threads
// and is set up beforehand.
class CatchmentRunoff : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // A project starts with the Rational Method as its only model; these tests bring their own.
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = nullptr;
        g_ClimateChangeFactor = 1.0f;
        // Under this version the storm's own 5-minute step is used; with 2020.01 the steps would
        // be one minute, and the 12 steps and 13 values below would not hold.
        g_ProceduresVersion = 2019.0;
        m_Model = new CContinuingLossModel(2);
        m_Model->m_Name = "ILCL";
        m_Model->m_ImperviousInitialLoss = "10";
        m_Model->m_ImperviousContinuingLoss = "0";
        m_Model->m_PerviousInitialLoss = "20";
        m_Model->m_PerviousContinuingLoss = "2.5";
        g_HydrologicalModels.AddTail(m_Model);
        for (int k = 0; k < 8; ++k) {
            auto storm = std::make_unique<CStorm>();
            // The first period rises from 20 to 90 over the eight storms, so results that end up
            // under the wrong storm show. Rain lasts 30 of the 60 minutes, which leaves time for
            // the flow to fall.
            storm->m_Pattern = {20.0f + 10.0f * static_cast<float>(k), 60.0f, 30.0f};
            storm->m_PatternStep = 10.0f;
            storm->m_Duration = 30.0f;
            storm->m_ComputationStep = 5.0f;
            storm->m_RunLength = 60.0f;
            m_Storms.push_back(std::move(storm));
        }
    }
    void TearDown() override
    {
        g_HydrologicalModels.DeleteAllAndClear();
        g_DefaultHydrologicalModel = nullptr;
        NetworkTest::TearDown();
    }

    static void Describe(CCatchment& c)
    {
        c.m_Area = 2.0f;
        c.m_EffectiveImperviousPercent = 40.0f;
        c.m_RemainingImperviousPercent = 10.0f;
        c.m_PerviousPercent = 50.0f;
        c.m_PavedTime = 5.0f;
        c.m_SupplementaryTime = 5.0f;
        c.m_GrassedTime = 15.0f;
    }

    CContinuingLossModel* m_Model = nullptr;
    std::vector<std::unique_ptr<CStorm>> m_Storms;
};

} // namespace

TEST_F(CatchmentRunoff, EachStormAppendsItsTwoArraysAndTheDefaultModelIsNotAssigned)
{
    CCatchment c;
    Describe(c);
    c.m_Storm = m_Storms[0].get();
    c.ComputeRunoff();
    EXPECT_EQ(g_DefaultHydrologicalModel, nullptr); // read only, never set from a storm's computation
    EXPECT_EQ(c.m_Model, m_Model);
    c.m_Storm = m_Storms[1].get();
    c.ComputeRunoff();
    ASSERT_EQ(c.m_StormSeries.GetCount(), 2);
    ASSERT_EQ(c.m_SecondRunoff.GetCount(), 2);
    // The current pointers refer to the arrays in the lists and are not copies.
    EXPECT_EQ(c.m_CurrentSeries, c.m_StormSeries.GetTail());
    EXPECT_EQ(c.m_CurrentSecondRunoff, c.m_SecondRunoff.GetTail());
    // 60 minutes at 5 minutes: 12 steps, 13 values; the total holds the pervious part.
    float peak = 0.0f;
    for (int k = 0; k <= 12; ++k) {
        EXPECT_GE(c.m_CurrentSeries[k] + 1e-6f, c.m_CurrentSecondRunoff[k]) << k;
        peak = std::max(peak, c.m_CurrentSeries[k]);
    }
    // If no rain got past the losses, the comparison above would hold for zeros alone.
    EXPECT_GT(peak, 0.0f);
}

TEST_F(CatchmentRunoff, ParallelWorkingCopiesGiveTheSequentialResults)
{
    CCatchment sequential;
    Describe(sequential);
    for (auto& storm : m_Storms) {
        sequential.m_Storm = storm.get();
        sequential.ComputeRunoff();
    }

    CCatchment master;
    Describe(master);
    // Comes before the copies are made, so that they start from the prepared fields.
    master.PrepareForRun(nullptr);
    const int count = static_cast<int>(m_Storms.size());
    master.m_PeakTotalFlow.assign(static_cast<std::size_t>(count) + 1, -9999.0f);
    master.m_PeakPavedFlow.assign(static_cast<std::size_t>(count) + 1, -9999.0f);
    master.m_PeakGrassedFlow.assign(static_cast<std::size_t>(count) + 1, -9999.0f);
    master.CreateWorkingCopies(count);
    std::vector<std::thread> tasks;
    for (int k = 0; k < count; ++k) {
        // The index is captured by value: by reference, a thread could see the loop's later value
        // and take another storm's copy.
        tasks.emplace_back([&, k] {
            auto* copy = static_cast<CCatchment*>(master.GetWorkingCopy(k));
            copy->m_Storm = m_Storms[static_cast<std::size_t>(k)].get();
            copy->ComputeRunoff();
        });
    }
    // Merging empties the copies' lists, so the threads must have finished with them.
    for (auto& task : tasks) task.join();
    for (int k = 0; k < count; ++k) master.MergeWorkingCopyResults(k);

    ASSERT_EQ(master.m_StormSeries.GetCount(), count);
    POSITION a = sequential.m_StormSeries.GetHeadPosition();
    POSITION b = master.m_StormSeries.GetHeadPosition();
    POSITION c = sequential.m_SecondRunoff.GetHeadPosition();
    POSITION d = master.m_SecondRunoff.GetHeadPosition();
    for (int k = 0; k < count; ++k) {
        const float* expected = sequential.m_StormSeries.GetNext(a);
        const float* got = master.m_StormSeries.GetNext(b);
        const float* expectedSecond = sequential.m_SecondRunoff.GetNext(c);
        const float* gotSecond = master.m_SecondRunoff.GetNext(d);
        for (int i = 0; i <= 12; ++i) {
            // Exact equality is asked for, since the same arithmetic on the same input has to give
            // the same floats in whichever order the threads run.
            EXPECT_EQ(got[i], expected[i]) << "storm " << k << " step " << i;
            EXPECT_EQ(gotSecond[i], expectedSecond[i]) << "storm " << k << " step " << i;
        }
    }
}
