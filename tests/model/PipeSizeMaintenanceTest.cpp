/*
 * Checks how the pipes of a network stay in step with the shared table of pipe types when sizes
 * are removed, changed or matched by diameter, and how a node picks its largest incoming pipe. The
 * fixture refills the global g_PipeTypeList before each test, and a pipe refers to it only by type
 * and size index, so the expected values depend on the order in which types and sizes are
 * appended. Each test adds pipes to the fixture's list, runs one operation and reads the pipes'
 * fields back.
 */
#include "NetworkFixture.h"

#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"

#include <memory>

namespace {

class PipeSizeMaintenanceTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_PipeTypeList.RemoveAll();
        auto concrete = std::make_unique<CPipeType>();
        concrete->m_Name = "RCP";
        concrete->m_Shape = 0;
        // Size indices 0 to 3 are 300, 375, 450 and 525; the wall is a tenth of the diameter, so
        // index 2 has 45.
        for (float diameter : {300.0f, 375.0f, 450.0f, 525.0f}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_InternalDiameter = diameter;
            size->m_WallThickness = diameter / 10.0f;
            concrete->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.AppendType(std::move(concrete));
        auto box = std::make_unique<CPipeType>();
        box->m_Shape = 1;
        auto boxSize = std::make_unique<CPipeSize>();
        boxSize->m_Width = 1.2f;
        boxSize->m_Height = 0.6f;
        box->m_Sizes.push_back(std::move(boxSize));
        g_PipeTypeList.AppendType(std::move(box));
    }
    void TearDown() override
    {
        NetworkTest::TearDown();
        g_PipeTypeList.RemoveAll();
    }

    CPipe* AddPipe(int typeIndex, int sizeIndex, float diameter = 0.0f, Node* down = nullptr)
    {
        auto* pipe = new CPipe();
        pipe->m_TypeIndex = typeIndex;
        pipe->m_SizeIndex = sizeIndex;
        pipe->m_Diameter = diameter;
        pipe->m_DownstreamNode = down;
        list.AddShape(pipe);
        return pipe;
    }
};

TEST_F(PipeSizeMaintenanceTest, RemovedSizeMovesItsPipesAndCloseTheGap)
{
    CPipe* atRemoved = AddPipe(0, 2);
    CPipe* above = AddPipe(0, 3);
    CPipe* below = AddPipe(0, 1);
    CPipe* otherType = AddPipe(1, 3);
    // Size 2 of type 0 goes and its pipes move to size 1. Index 3 drops to 2 to close the gap,
    // while index 1 lies below it and stays.
    list.RenumberPipeSizes(0, 2, 1);
    EXPECT_EQ(atRemoved->m_SizeIndex, 1);
    EXPECT_EQ(above->m_SizeIndex, 2);
    EXPECT_EQ(below->m_SizeIndex, 1);
    EXPECT_EQ(otherType->m_SizeIndex, 3);
}

TEST_F(PipeSizeMaintenanceTest, PipesTakeTheirSizesDimensionsAndTheirTypesShape)
{
    CPipe* circular = AddPipe(0, 2, 999.0f);
    CPipe* box = AddPipe(1, 0);
    CPipe* missingSize = AddPipe(0, 7, 123.0f);
    CPipe* noType = AddPipe(-1, 0, 55.0f);
    noType->m_Shape = CPipe::kShapeCircular;
    list.RefreshPipeSizes();
    EXPECT_FLOAT_EQ(circular->m_Diameter, 450.0f);
    EXPECT_FLOAT_EQ(circular->m_WallThickness, 45.0f);
    EXPECT_EQ(box->m_Shape, 1);
    EXPECT_FLOAT_EQ(box->m_Width, 1.2f);
    EXPECT_FLOAT_EQ(box->m_Height, 0.6f);
    EXPECT_FLOAT_EQ(missingSize->m_Diameter, 123.0f); // no such size: only the shape follows the type
    EXPECT_EQ(missingSize->m_Shape, 0);
    EXPECT_FLOAT_EQ(noType->m_Diameter, 55.0f);       // a pipe without a type is left alone
}

TEST_F(PipeSizeMaintenanceTest, SizeIndicesFollowTheDiameterWithinHalfAMillimetre)
{
    // 375.4 is 0.4 from size 1 (375), so it matches; 376.0 below is 1.0 away and keeps its old
    // index.
    CPipe* near = AddPipe(0, 0, 375.4f);
    CPipe* far = AddPipe(0, 3, 376.0f);
    // Type 5 lies beyond the two types in the table, so there are no sizes to compare and the
    // index stays.
    CPipe* noType = AddPipe(5, 2, 300.0f);
    list.MatchPipeSizeIndices();
    EXPECT_EQ(near->m_SizeIndex, 1);
    EXPECT_EQ(far->m_SizeIndex, 3);
    EXPECT_EQ(noType->m_SizeIndex, 2);
}

TEST_F(PipeSizeMaintenanceTest, LargestIncomingPipeIsTheFirstOfTheLargest)
{
    Node* pit = AddNode("J1", 0, 0);
    EXPECT_EQ(pit->GetLargestIncomingPipe(), nullptr);
    // The overflow route heads the incoming links, so the search has to pass over a link that is
    // not a pipe.
    TestLink* route = AddLink(kKindOverflowRoute, nullptr, pit);
    CPipe* small = AddPipe(0, 0, 300.0f, pit);
    CPipe* firstLarge = AddPipe(0, 2, 450.0f, pit);
    CPipe* secondLarge = AddPipe(0, 2, 450.0f, pit);
    for (CConveyance* link : {static_cast<CConveyance*>(route), static_cast<CConveyance*>(small),
                              static_cast<CConveyance*>(firstLarge), static_cast<CConveyance*>(secondLarge)})
        pit->m_IncomingLinks.AddTail(link);
    // Both large pipes are 450, so a later equal diameter must not replace the first one found.
    EXPECT_EQ(pit->GetLargestIncomingPipe(), firstLarge);
}

} // namespace
