// Per-storm working copies driven by the container: made only for parallel runs, linked copy by
// copy, merged back in storm order, deleted whenever the network changes.

#include "NetworkFixture.h"

#include "analysis/Globals.h"

#include <vector>

namespace {

class WorkingCopies : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        up = AddNode("Up", 0, 0);
        down = AddNode("Down", 100, 0);
        pipe = AddLink(kKindPipe, up, down);
        g_ParallelRun = 1;
    }
    void TearDown() override
    {
        g_ParallelRun = 0;
        NetworkTest::TearDown();
    }

    Node* up = nullptr;
    Node* down = nullptr;
    TestLink* pipe = nullptr;
};

TEST_F(WorkingCopies, EveryElementGetsOneCopyPerStormLinkedToTheSameStormsCopies)
{
    ASSERT_EQ(list.BuildTopology(1), 1);
    list.CreateWorkingCopies(3);
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) {
        ASSERT_EQ(e->GetWorkingCopyCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(e->GetWorkingCopy(k)->m_Master, e);
            EXPECT_EQ(e->GetWorkingCopy(k)->m_Next, nullptr);   // never in the chain
        }
    }
    for (int k = 0; k < 3; ++k) {
        auto* copy = static_cast<CConveyance*>(pipe->GetWorkingCopy(k));
        EXPECT_EQ(copy->m_UpstreamNode, up->GetWorkingCopy(k));
        EXPECT_EQ(copy->m_DownstreamNode, down->GetWorkingCopy(k));
        EXPECT_EQ(static_cast<Node*>(up->GetWorkingCopy(k))->m_OutgoingLink, copy);
    }
    EXPECT_EQ(list.CountElements(), 3);
}

TEST_F(WorkingCopies, WithoutAParallelRunExistingCopiesGoAndNoneAreMade)
{
    list.CreateWorkingCopies(2);
    ASSERT_EQ(up->GetWorkingCopyCount(), 2);
    g_ParallelRun = 0;
    list.CreateWorkingCopies(2);
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) EXPECT_EQ(e->GetWorkingCopyCount(), 0);
}

TEST_F(WorkingCopies, ResultsMergeBackInStormOrder)
{
    list.CreateWorkingCopies(3);
    for (int k = 0; k < 3; ++k) {
        pipe->GetWorkingCopy(k)->m_CurrentSeries = new float[1]{100.0f + k};
        static_cast<Node*>(up->GetWorkingCopy(k))->m_LevelSeriesPerStorm.AddTail(new float[1]{10.0f + k});
    }
    list.MergeWorkingCopyResults();

    std::vector<float> flows;
    for (float* series : pipe->m_StormSeries) flows.push_back(series[0]);
    EXPECT_EQ(flows, (std::vector<float>{100.0f, 101.0f, 102.0f}));
    std::vector<float> levels;
    for (float* series : up->m_LevelSeriesPerStorm) levels.push_back(series[0]);
    EXPECT_EQ(levels, (std::vector<float>{10.0f, 11.0f, 12.0f}));
    // The copies stay until the next run or change deletes them, and no longer own what they gave.
    EXPECT_EQ(pipe->GetWorkingCopyCount(), 3);
    EXPECT_EQ(pipe->GetWorkingCopy(0)->m_CurrentSeries, nullptr);
}

TEST_F(WorkingCopies, NothingToMergeWithoutCopies)
{
    list.MergeWorkingCopyResults();
    EXPECT_TRUE(pipe->m_StormSeries.IsEmpty());
    shapelist empty;
    empty.MergeWorkingCopyResults();
}

TEST_F(WorkingCopies, RemovingAnyElementDeletesEveryElementsCopies)
{
    Node* spare = AddNode("Spare", 500, 500);
    list.CreateWorkingCopies(2);
    list.RemoveShape(spare);
    delete spare;
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) EXPECT_EQ(e->GetWorkingCopyCount(), 0);
}

} // namespace

namespace {

// Copies made and merged one storm at a time, in the order storms start and end in a parallel run
// (the last storm first): each storm's copies exist only between its start and its end, are linked
// among themselves, and leave their results in the storm's own entries.
TEST_F(WorkingCopies, StormCopiesLiveFromTheirStormsStartToItsEndAndMergeIntoTheirOwnEntries)
{
    ASSERT_EQ(list.BuildTopology(1), 1);
    list.OpenStormCopies(3);
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) {
        ASSERT_EQ(e->GetWorkingCopyCount(), 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(e->GetWorkingCopy(k), nullptr);
    }
    auto run = [&](int k) {
        list.CreateStormCopies(k);
        auto* copy = static_cast<CConveyance*>(pipe->GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, pipe);
        EXPECT_EQ(copy->m_UpstreamNode, up->GetWorkingCopy(k));
        EXPECT_EQ(copy->m_DownstreamNode, down->GetWorkingCopy(k));
        EXPECT_EQ(static_cast<Node*>(up->GetWorkingCopy(k))->m_OutgoingLink, copy);
        copy->m_CurrentSeries = new float[1]{100.0f + k};
        static_cast<Node*>(up->GetWorkingCopy(k))->m_LevelSeriesPerStorm.AddTail(new float[1]{10.0f + k});
    };
    // Storm 2 starts and ends; storms 1 and 0 start; storm 0 ends before storm 1.
    run(2);
    list.MergeStormCopies(2);
    EXPECT_EQ(pipe->GetWorkingCopy(2), nullptr);
    run(1);
    run(0);
    EXPECT_EQ(pipe->GetWorkingCopy(2), nullptr);
    list.MergeStormCopies(0);
    EXPECT_EQ(pipe->GetWorkingCopy(0), nullptr);
    EXPECT_NE(pipe->GetWorkingCopy(1), nullptr);
    list.MergeStormCopies(1);
    list.CloseStormCopies();

    std::vector<float> flows;
    for (float* series : pipe->m_StormSeries) flows.push_back(series ? series[0] : -1.0f);
    EXPECT_EQ(flows, (std::vector<float>{100.0f, 101.0f, 102.0f}));
    std::vector<float> levels;
    for (float* series : up->m_LevelSeriesPerStorm) levels.push_back(series ? series[0] : -1.0f);
    EXPECT_EQ(levels, (std::vector<float>{10.0f, 11.0f, 12.0f}));
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) EXPECT_EQ(e->GetWorkingCopyCount(), 0);
    EXPECT_EQ(list.CountElements(), 3);
}

TEST_F(WorkingCopies, WithoutAParallelRunNoStormCopiesAreOpened)
{
    list.CreateWorkingCopies(2);
    g_ParallelRun = 0;
    list.OpenStormCopies(2);
    list.CreateStormCopies(0);
    for (cadshape* e : std::vector<cadshape*>{up, down, pipe}) EXPECT_EQ(e->GetWorkingCopyCount(), 0);
}

} // namespace
