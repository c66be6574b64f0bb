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

// Checks how elements are made from a tool number, how data passes from one element to another,
// and how an element is matched against a rectangle. Each test begins with a fresh project while
// scripted platform services stand in for the real ones. The elements are built directly, without
// a plan view, so every expected value follows from the numbers set in the test itself.
class DrawnElements : public ::testing::Test {
protected:
    void SetUp() override { StartFreshProject(); }
    CScriptedServices m_Scripted;
    // Declared after m_Scripted because its initializer calls Services() on it; members are
    // destroyed in reverse order, so the scripted services outlive their use here.
    ScopedServices m_Use{m_Scripted.Services()};
};

TEST_F(DrawnElements, EachToolMakesItsKindAtThePoint)
{
    struct Case {
        int tool;
        int kind;
    };
    // Tool and kind agree in each row but one: tool 13 makes kind 5, the same kind as tool 5.
    const Case cases[] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {8, 8},  {9, 9},
                          {10, 10}, {12, 12}, {13, 5},  {14, 14}, {15, 15}, {17, 17}, {18, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        std::unique_ptr<cadshape> element = CreateDrawnElement(c.tool, nullptr, CPoint(120, 80));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->m_Kind, c.kind);
        EXPECT_EQ(element->m_X, 120);
        EXPECT_EQ(element->m_Y, 80);
        // Two tools can give one kind, so the stream flag is what tells their routes apart. The
        // kind is tested as well as the class, which passes over a derived class with a kind of
        // its own.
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
    // The name is copied but the id is not: the target stays a separate element.
    EXPECT_NE(copy.m_Id, node.m_Id);

    CPipe pipe;
    pipe.m_Length = 42.0f;
    pipe.m_UpstreamNode = &node;
    CPipe pipeCopy;
    EXPECT_TRUE(CopyElementData(pipeCopy, pipe));
    EXPECT_EQ(pipeCopy.m_Length, 42.0f);
    // The pointer is copied as it stands, so both pipes now refer to the same node; no second node
    // is made.
    EXPECT_EQ(pipeCopy.m_UpstreamNode, &node);

    // Differing kinds are refused with false, and so is copying an element onto itself.
    EXPECT_FALSE(CopyElementData(pipeCopy, node));
    EXPECT_FALSE(CopyElementData(pipe, pipe));
}

TEST_F(DrawnElements, AnAreaTakesWhatItCrossesOrWhatItEncloses)
{
    // Edges count as inside on all sides: x = 200 is in and x = 201 is out, whereas MFC's
    // CRect::PtInRect leaves out the right and bottom edges.
    const CRect area(100, 100, 200, 200);
    // A route with vertices (150, 150) head, (250, 150), (250, 250) tail: one vertex inside.
    COverflowRoute route;
    route.AddVertex(CPoint(250, 250));
    route.AddVertex(CPoint(250, 150));
    route.AddVertex(CPoint(150, 150));
    // A route that passes through the area without a vertex inside: (50, 150) to (250, 150).
    COverflowRoute through;
    through.AddVertex(CPoint(250, 150));
    through.AddVertex(CPoint(50, 150));
    // A route wholly inside, edges included.
    COverflowRoute inside;
    inside.AddVertex(CPoint(200, 200));
    inside.AddVertex(CPoint(100, 100));
    // Runs straight down x = 150 from y = 50 to y = 250. Both ends are outside, so testing the
    // ends alone would miss it.
    CPipe crossingPipe;
    crossingPipe.m_StartX = 150;
    crossingPipe.m_StartY = 50;
    crossingPipe.m_EndX = 150;
    crossingPipe.m_EndY = 250;
    // Touches the left edge at x = 100 and the edge at y = 200, and still counts as enclosed.
    CPipe enclosedPipe;
    enclosedPipe.m_StartX = 100;
    enclosedPipe.m_StartY = 120;
    enclosedPipe.m_EndX = 190;
    enclosedPipe.m_EndY = 200;
    Node nodeOnEdge;
    nodeOnEdge.m_X = 200;
    nodeOnEdge.m_Y = 150;
    Node nodeOutside;
    nodeOutside.m_X = 201;
    nodeOutside.m_Y = 150;

    struct Case {
        const cadshape* element;
        // Expected answers with the last argument true and false. An enclosed element also counts
        // as crossing; a node is a single point, so its two answers agree.
        bool crossing, enclosed;
    };
    const Case cases[] = {{&route, true, false},        {&through, true, false},     {&inside, true, true},
                          {&crossingPipe, true, false}, {&enclosedPipe, true, true}, {&nodeOnEdge, true, true},
                          {&nodeOutside, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsElementInArea(*c.element, area, true), c.crossing) << c.element->m_Kind;
        EXPECT_EQ(IsElementInArea(*c.element, area, false), c.enclosed) << c.element->m_Kind;
    }
}

} // namespace
