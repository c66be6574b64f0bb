// The element operations behind the plan view's element commands: Paste Shape's names, places and
// cleared connections, Reverse Direction, the flood-mapping straight line and the look-ups of Find.

#include "NetworkFixture.h"

#include "conveyance/Globals.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "model/ElementCommands.h"
#include "overflow/Globals.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "structures/Culvert.h"
#include "structures/Globals.h"
#include "structures/Pit.h"

namespace {

// Exercises paste, reversal, the search for incomplete elements and the straight-line choice on
// elements held in the fixture's list. Tests put their elements into that list first, because
// pasting adds the copy there and checks new names against those already in it. The name counters
// are globals that element constructors advance, so tests that expect exact names set the counters
// again once the originals exist.
class ElementCommandsTest : public NetworkTest {
protected:
    // Hands back the pointer with its own type, so a test can set the fields of a CPipe or CPit
    // without a cast.
    template <class T>
    T* Add(T* element)
    {
        list.AddShape(element);
        return element;
    }
};

TEST_F(ElementCommandsTest, PastedPipeAndPumpShareTheLetterPButNeverAName)
{
    // Both counters at 5: the pipe's default constructor moves the pipe counter to 6 -> "P6"; the
    // pump's moves the overflow-route counter to 6 -> "P6" again, which the pipe now carries, so the
    // pump takes "P7" and the counter stays at 7.
    g_PipeNameCounter = 5;
    g_OverflowRouteNameCounter = 5;
    auto* pipe = Add(new CPipe());
    // Renaming the originals takes "P6" and "P7" out of use, so only the pasted copies compete for
    // them.
    pipe->SetName("Pipe1");
    auto* pump = Add(new CPump());
    pump->SetName("Pump1");
    // Building the two originals has already advanced both counters, so they go back to 5 to make
    // the pasted names predictable.
    g_PipeNameCounter = 5;
    g_OverflowRouteNameCounter = 5;

    // The order matters: the pipe is pasted first and finds "P6" free, which leaves the pump to
    // step on to "P7".
    cadshape* pastedPipe = PasteElementCopy(list, *pipe, 0, 0);
    cadshape* pastedPump = PasteElementCopy(list, *pump, 0, 0);
    ASSERT_NE(pastedPipe, nullptr);
    ASSERT_NE(pastedPump, nullptr);
    EXPECT_EQ(pastedPipe->GetName(), "P6");
    EXPECT_EQ(pastedPump->GetName(), "P7");
    // The pump's search for a free name moves only the overflow-route counter; the pipe counter
    // stays where the pipe's own paste left it.
    EXPECT_EQ(g_PipeNameCounter, 6);
    EXPECT_EQ(g_OverflowRouteNameCounter, 7);
}

TEST_F(ElementCommandsTest, PasteNamesFollowTheTableOfKinds)
{
    // Every counter at 1: each default constructor advances its counter to 2 before the name is made.
    struct Case {
        cadshape* element;
        const char* name;
    };
    g_NodeNameCounter = g_PipeNameCounter = g_ChannelNameCounter = g_PitNameCounter = g_CatchmentNameCounter = 1;
    g_MultiChannelNameCounter = g_OverflowRouteNameCounter = 1;
    const Case cases[] = {
        {Add(new Node()), "N2"},         {Add(new CPipe()), "P2"},        {Add(new CChannel()), "Ch2"},
        {Add(new CPit()), "Pit2"},       {Add(new CCatchment()), "Cat2"}, {Add(new CMultiChannel()), "MC2"},
        {Add(new COverflowRoute()), "OF2"},
    };
    // An original called "Original N2" cannot clash with the "N2" its copy should receive. Without
    // this the originals could still hold the generated names, and the copies would have to move
    // on to higher numbers.
    for (const Case& c : cases) c.element->SetName(std::string("Original ") + c.name);
    // Creating the originals used up the first numbers, so each counter starts again from 1 before
    // the pastes.
    g_NodeNameCounter = g_PipeNameCounter = g_ChannelNameCounter = g_PitNameCounter = g_CatchmentNameCounter = 1;
    g_MultiChannelNameCounter = g_OverflowRouteNameCounter = 1;
    for (const Case& c : cases) {
        cadshape* pasted = PasteElementCopy(list, *c.element, 0, 0);
        ASSERT_NE(pasted, nullptr) << c.name;
        EXPECT_EQ(pasted->GetName(), c.name);
        EXPECT_EQ(pasted->m_Kind, c.element->m_Kind);
    }
}

TEST_F(ElementCommandsTest, PastingTwiceAtOnePointGivesTwoCopiesThereUnderTwoNames)
{
    g_PitNameCounter = 10;
    auto* pit = Add(new CPit());
    pit->SetName("Pit A");
    pit->m_X = 100;
    pit->m_Y = 200;
    pit->m_DataComplete = 1;
    // The copy's position (100, 200) lands on the clicked point (40, 50): dx = -60, dy = -150.
    cadshape* first = PasteElementCopy(list, *pit, -60, -150);
    // The offset is applied to the untouched original, not to the previous copy, so the second
    // paste lands on (40, 50) too instead of moving a further (-60, -150).
    cadshape* second = PasteElementCopy(list, *pit, -60, -150);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->m_X, 40.0);
    EXPECT_DOUBLE_EQ(first->m_Y, 50.0);
    EXPECT_DOUBLE_EQ(second->m_X, 40.0);
    EXPECT_DOUBLE_EQ(second->m_Y, 50.0);
    EXPECT_NE(first->GetName(), second->GetName());
    // One original and two copies: the paste puts each copy into the list itself, so a caller must
    // not add it again.
    EXPECT_EQ(list.CountElements(), 3);
    // A node keeps its completeness; only links and sub-catchments start incomplete.
    EXPECT_EQ(first->m_DataComplete, 1);
}

TEST_F(ElementCommandsTest, PastedLinkAndCatchmentLeaveTheirNodesAndStartIncomplete)
{
    Node* up = AddNode("Up", 0, 0);
    Node* down = AddNode("Down", 100, 0);
    auto* pipe = Add(new CPipe());
    pipe->m_UpstreamNode = up;
    pipe->m_DownstreamNode = down;
    pipe->m_StartX = 0;
    pipe->m_EndX = 100;
    pipe->m_X = 50;
    pipe->m_DataComplete = 1;
    auto* catchment = Add(new CCatchment());
    catchment->m_Node = up;
    catchment->m_DataComplete = 1;

    // The offset (10, 20) moves the ends along with the pipe: the start goes from x = 0 to 10 and
    // the end from 100 to 110. The cast also gives null if the paste returns null, which the next
    // assertion catches.
    auto* pastedPipe = dynamic_cast<CPipe*>(PasteElementCopy(list, *pipe, 10, 20));
    auto* pastedCatchment = dynamic_cast<CCatchment*>(PasteElementCopy(list, *catchment, 10, 20));
    ASSERT_TRUE(pastedPipe && pastedCatchment);
    // Copying a pipe's data carries its node pointers over, so the paste has to clear them
    // afterwards. Otherwise the moved copy would still be connected to the nodes of the original.
    EXPECT_EQ(pastedPipe->m_UpstreamNode, nullptr);
    EXPECT_EQ(pastedPipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(pastedPipe->m_DataComplete, 0);
    EXPECT_DOUBLE_EQ(pastedPipe->m_StartX, 10.0);
    EXPECT_DOUBLE_EQ(pastedPipe->m_EndX, 110.0);
    EXPECT_EQ(pastedCatchment->m_Node, nullptr);
    EXPECT_EQ(pastedCatchment->m_DataComplete, 0);
    // The originals keep their connections.
    EXPECT_EQ(pipe->m_UpstreamNode, up);
    EXPECT_EQ(catchment->m_Node, up);
}

TEST_F(ElementCommandsTest, CulvertsAreNotPasted)
{
    auto* culvert = Add(new CCulvert());
    // A refused paste returns null and leaves the list at its one element, so callers must test
    // the result before using it.
    EXPECT_EQ(PasteElementCopy(list, *culvert, 0, 0), nullptr);
    EXPECT_EQ(list.CountElements(), 1);
}

TEST_F(ElementCommandsTest, ReverseDirectionSwapsTheNodesAndTheEnds)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 100, 50);
    TestLink* link = AddLink(kKindPipe, a, b, "P1");
    // The link holds its node pointers and its end coordinates separately, so both pairs have to
    // be swapped. Swapping only one would leave the ends drawn at the wrong nodes.
    ReverseLinkDirection(*link);
    EXPECT_EQ(link->m_UpstreamNode, b);
    EXPECT_EQ(link->m_DownstreamNode, a);
    EXPECT_DOUBLE_EQ(link->m_StartX, 100.0);
    EXPECT_DOUBLE_EQ(link->m_StartY, 50.0);
    EXPECT_DOUBLE_EQ(link->m_EndX, 0.0);
    EXPECT_DOUBLE_EQ(link->m_EndY, 0.0);
}

TEST_F(ElementCommandsTest, ReversedRouteTurnsItsPolylineRound)
{
    // Chain (downstream first): (0,0) (10,0) (20,0) (30,0). Reversed: (30,0) (20,0) (10,0) (0,0);
    // three segments, the middle vertex one and a half steps... 3 / 2 = 1 step from the first:
    // (20,0); the route points from its next vertex (10,0) to it.
    auto* route = Add(new COverflowRoute());
    // Each vertex goes to the end of the chain, so the first one appended, (0,0), is the
    // downstream end.
    for (double x : {0.0, 10.0, 20.0, 30.0}) route->AppendVertex(x, 0.0);
    // Sets the middle before the turn: one step from the first vertex is (10,0). After the turn
    // the same step gives (20,0), so the check below can tell an outdated middle from a current
    // one.
    route->FindMiddleVertex();
    ReverseLinkDirection(*route);
    std::vector<double> xs;
    for (const PolyPoint* v = route->GetFirstVertex(); v; v = v->m_Next) xs.push_back(v->m_X);
    EXPECT_EQ(xs, (std::vector<double>{30.0, 20.0, 10.0, 0.0}));
    ASSERT_NE(route->GetMiddleVertex(), nullptr);
    EXPECT_DOUBLE_EQ(route->GetMiddleVertex()->m_X, 20.0);
    // The start and end describe the segment at the middle, 10 to 20, not the ends of the polyline
    // at 0 and 30.
    EXPECT_DOUBLE_EQ(route->m_StartX, 10.0);
    EXPECT_DOUBLE_EQ(route->m_EndX, 20.0);
}

TEST_F(ElementCommandsTest, FindIncompletePassesOverTypedPipesAndPitsUnlessNothingElseIsIncomplete)
{
    // The chain is newest first: the pipe added last is looked at first.
    Node* node = AddNode("N1", 0, 0);
    node->m_DataComplete = 0;
    auto* pipe = Add(new CPipe());
    pipe->m_TypeIndex = 0;
    pipe->m_DataComplete = 0;
    // Both elements are incomplete and the pipe comes first in the chain, yet the node is
    // returned: the pipe is only a second choice.
    EXPECT_EQ(FindFirstIncompleteElement(list), node);
    node->m_DataComplete = 1;
    // With the node complete nothing better is left, so the pipe that was passed over is returned
    // after all.
    EXPECT_EQ(FindFirstIncompleteElement(list), pipe);
    pipe->m_DataComplete = 1;
    EXPECT_EQ(FindFirstIncompleteElement(list), nullptr);
}

TEST_F(ElementCommandsTest, FindPositionOfARouteIsTheMiddleOfItsMiddleSegment)
{
    // Vertices (0,0) (40,0) (40,60): two segments, middle vertex after 1 step = (40,0); its next is
    // (40,60): the middle (40,30).
    auto* route = Add(new COverflowRoute());
    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{40.0, 0.0}, std::pair{40.0, 60.0}}) route->AppendVertex(x, y);
    // The position fields get values that lie on no segment, so a result read from them instead of
    // from the polyline would fail the checks.
    route->m_X = -1;
    route->m_Y = -1;
    double x = 0, y = 0;
    GetFindPosition(*route, x, y);
    EXPECT_DOUBLE_EQ(x, 40.0);
    EXPECT_DOUBLE_EQ(y, 30.0);

    Node* node = AddNode("N", 7, 9);
    // An element that is not a route gives its own position, replacing the (40, 30) left in x and
    // y by the call before.
    GetFindPosition(*node, x, y);
    EXPECT_DOUBLE_EQ(x, 7.0);
    EXPECT_DOUBLE_EQ(y, 9.0);
}

TEST_F(ElementCommandsTest, StraightLineChoiceIsOfferedForRoutesOfTwoSegmentsAndTurnsOver)
{
    auto* route = Add(new COverflowRoute());
    route->AppendVertex(0, 0);
    route->AppendVertex(10, 0);
    EXPECT_FALSE(OffersStraightLineForFloodMapping(*route));  // one segment
    route->AppendVertex(10, 10);
    EXPECT_TRUE(OffersStraightLineForFloodMapping(*route));
    // The choice is read from the length measure mode, so the mode is set to a known value that
    // does not count as straight.
    route->m_LengthMeasureMode = 0;
    EXPECT_FALSE(IsTreatedAsStraightLine(*route));
    ToggleStraightLineForFloodMapping(*route);
    EXPECT_TRUE(IsTreatedAsStraightLine(*route));
    ToggleStraightLineForFloodMapping(*route);
    // Turning the choice over twice brings back exactly mode 0, not merely some other value that
    // is not straight.
    EXPECT_EQ(route->m_LengthMeasureMode, 0);
}

TEST_F(ElementCommandsTest, OffDrawingMessageNamesTheFamily)
{
    // The ending is the same for each family and is compared character by character, including the
    // leading space and the two spaces after "area.".
    const std::string rest = " with incomplete data that is off the drawing area.  Please choose View/Trim Drawing Edges. If the problem is "
                             "still not obvious, click anywhere and try Edit/Find???? again.";
    auto* catchment = Add(new CCatchment());
    auto* route = Add(new COverflowRoute());
    auto* pit = Add(new CPit());
    auto* pipe = Add(new CPipe());
    // The opening words change with the family, article included. Catchments and overflow routes
    // have words of their own, while a pit is reported as a node and a pipe as a link.
    EXPECT_EQ(IncompleteOffDrawingMessage(*catchment), "There is a catchment" + rest);
    EXPECT_EQ(IncompleteOffDrawingMessage(*route), "There is an overflow route" + rest);
    EXPECT_EQ(IncompleteOffDrawingMessage(*pit), "There is a node" + rest);
    EXPECT_EQ(IncompleteOffDrawingMessage(*pipe), "There is a link" + rest);
}

} // namespace
