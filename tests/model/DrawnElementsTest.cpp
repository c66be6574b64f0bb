// The elements the drawing tools make and the copy of an element's data by its kind, which the undo
// history and Paste use.

#include "conveyance/Pipe.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class DrawnElements : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
};

TEST_F(DrawnElements, EachToolMakesItsKindAtThePoint)
{
    struct Case {
        int tool;
        int kind;
    };
    const Case cases[] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {8, 8},  {9, 9},
                          {10, 10}, {12, 12}, {13, 5},  {14, 14}, {15, 15}, {17, 17}, {18, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        std::unique_ptr<cadshape> element = CreateDrawnElement(c.tool, nullptr, CPoint(120, 80));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->m_Kind, c.kind);
        EXPECT_EQ(element->m_X, 120);
        EXPECT_EQ(element->m_Y, 80);
        if (auto* route = dynamic_cast<COverflowRoute*>(element.get()); route && c.kind == kKindOverflowRoute) {
            EXPECT_EQ(route->IsStream(), c.tool == kKindStream);
        }
    }
    // A drawn pit is on grade; kinds without a tool make nothing.
    auto pit = CreateDrawnElement(kKindPit, nullptr, CPoint(0, 0));
    EXPECT_EQ(static_cast<CPit*>(pit.get())->m_PitKind, CPit::kOnGrade);
    EXPECT_EQ(CreateDrawnElement(kKindCulvert, nullptr, CPoint(0, 0)), nullptr);
    EXPECT_EQ(CreateDrawnElement(kKindHydroBrake, nullptr, CPoint(0, 0)), nullptr);
    EXPECT_EQ(CreateDrawnElement(0, nullptr, CPoint(0, 0)), nullptr);
}

TEST_F(DrawnElements, DataAreCopiedOnlyBetweenElementsOfOneKind)
{
    Node node;
    node.SetName("N7");
    node.m_SurfaceLevelText = "21.4";
    Node copy;
    EXPECT_TRUE(CopyElementData(copy, node));
    EXPECT_EQ(copy.GetName(), "N7");
    EXPECT_EQ(copy.m_SurfaceLevelText, "21.4");
    EXPECT_NE(copy.m_Id, node.m_Id);

    CPipe pipe;
    pipe.m_Length = 42.0f;
    pipe.m_UpstreamNode = &node;
    CPipe pipeCopy;
    EXPECT_TRUE(CopyElementData(pipeCopy, pipe));
    EXPECT_EQ(pipeCopy.m_Length, 42.0f);
    EXPECT_EQ(pipeCopy.m_UpstreamNode, &node);

    EXPECT_FALSE(CopyElementData(pipeCopy, node));
    EXPECT_FALSE(CopyElementData(pipe, pipe));
}

} // namespace
