// Network topology: the rules of connection with their messages, registration of outgoing, twin and
// incoming links, snapping of link ends and the following of a moved node.

#include "NetworkFixture.h"

#include "analysis/Globals.h"
#include "model/DeviceAtNode.h"
#include "model/ElementKinds.h"
#include "overflow/OverflowRoute.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Topology = NetworkTest;

// One row of the table of refused networks. The build function gets the running fixture by
// reference, so its lambdas capture nothing and add to that test's own list; message is compared
// with the whole text shown, not a part of it.
struct IllegalLayout {
    const char* what;
    std::function<void(NetworkTest&)> build;
    std::string message;
};

// Each layout breaks one rule; BuildTopology shows exactly that rule's message and returns 0.
TEST_F(Topology, EachIllegalLayoutGivesExactlyItsMessage)
{
    // This tail belongs to the message for a plain node under the basic model. The pit rows below
    // expect the same sentence without it, so it is joined on in one row and not built into the
    // comparison.
    const char* hint = "\n\nHowever, you can use an overflow route at this node to model flow splitting with the Full "
                       "Unsteady hydraulic model.";
    const std::vector<IllegalLayout> layouts = {
        {"route from a culvert",
         [](NetworkTest& b) {
             b.AddLink(kKindOverflowRoute, b.AddNode("Cul1", 0, 0, kKindCulvert), b.AddNode("N1", 50, 0));
         },
         "ERROR: You cannot have an overflow route from a culvert or bridge.  See Cul1"},
        {"route from a bridge",
         [](NetworkTest& b) {
             b.AddLink(kKindOverflowRoute, b.AddNode("Br1", 0, 0, kKindBridge), nullptr);
         },
         "ERROR: You cannot have an overflow route from a culvert or bridge.  See Br1"},
        {"pipe from a bridge",
         [](NetworkTest& b) {
             b.AddLink(kKindPipe, b.AddNode("Br1", 0, 0, kKindBridge), nullptr);
         },
         "ERROR: You cannot have a pipe from a bridge or culvert.  See node Br1"},
        {"pipe from an unnamed culvert",
         [](NetworkTest& b) {
             b.AddLink(kKindPipe, b.AddNode("", 0, 0, kKindCulvert), nullptr);
         },
         "ERROR: You cannot have a pipe from a bridge or culvert.  See node  (the offending bridge or culvert has no "
         "label)."},
        {"pipe to a culvert",
         [](NetworkTest& b) {
             b.AddLink(kKindPipe, b.AddNode("N1", 0, 0), b.AddNode("Cul1", 50, 0, kKindCulvert));
         },
         "ERROR: You cannot have a pipe to a bridge or culvert.  See node Cul1"},
        {"two channels from a plain node",
         [](NetworkTest& b) {
             Node* n = b.AddNode("N1", 0, 0);
             b.AddLink(kKindChannel, n, nullptr);
             b.AddLink(kKindChannel, n, nullptr);
         },
         std::string("ERROR: You can have only one outgoing link (other than overflow routes) from N1") + hint},
        {"a channel and a pipe from a pit",
         [](NetworkTest& b) {
             Node* pit = b.AddNode("Pit1", 0, 0, kKindPit);
             b.AddLink(kKindChannel, pit, nullptr);
             b.AddLink(kKindPipe, pit, nullptr);
         },
         "ERROR: You can have only one outgoing link (other than overflow routes) from Pit1"},
        {"two channels from an unnamed pit",
         [](NetworkTest& b) {
             Node* pit = b.AddNode("", 0, 0, kKindPit);
             b.AddLink(kKindChannel, pit, nullptr);
             b.AddLink(kKindChannel, pit, nullptr);
         },
         "ERROR: You can have only one outgoing link (other than overflow routes) from  (the offending node, pit etc "
         "has no label)."},
        {"three pipes from a pit",
         [](NetworkTest& b) {
             Node* pit = b.AddNode("Pit1", 0, 0, kKindPit);
             for (int i = 0; i < 3; ++i) b.AddLink(kKindPipe, pit, nullptr);
         },
         "ERROR: You can have only two outgoing pipes from Pit1"},
        {"route and channel from a plain node, basic model",
         [](NetworkTest& b) {
             Node* n = b.AddNode("N1", 0, 0);
             b.AddLink(kKindChannel, n, nullptr);
             b.AddLink(kKindOverflowRoute, n, nullptr);
         },
         "ERROR: You cannot have both an overflow route and a link from a simple node with the basic (superseded) "
         "hydraulic model.  See N1.  You can use the Full Unsteady hydraulic model to analyse this."},
        {"pump and channel from a plain node, lite model",
         [](NetworkTest& b) {
             // The model flags are set here, inside the build step, because the loop puts both
             // back to 0 just before it calls build. Setting them any earlier would be undone.
             g_UnsteadyHydraulics = 1;
             g_LiteHydraulics = 1;
             Node* n = b.AddNode("N1", 0, 0);
             b.AddLink(kKindPump, n, nullptr);
             b.AddLink(kKindChannel, n, nullptr);
         },
         "ERROR: You cannot have both an overflow route and a link from a simple node with the Lite hydraulic "
         "model.  See N1.  You can use the Full Unsteady hydraulic model to analyse this."},
    };
    for (const IllegalLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // The flags are globals and the last row sets both to 1. Resetting them before each build
        // makes each row start from the basic model, whatever order the rows stand in.
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        services.Messages().Clear();
        layout.build(*this);
        EXPECT_EQ(list.BuildTopology(1), 0);
        // An ASSERT, since the two checks after it read the last message and mean nothing without
        // one. Demanding exactly one message also shows that a layout does not set off a second
        // rule. If it fails, the remaining rows are not run.
        ASSERT_EQ(services.Messages().Count(), 1);
        EXPECT_EQ(services.Messages().Last().text, layout.message);
        EXPECT_EQ(services.Messages().Last().style, static_cast<unsigned>(MB_OK | MB_ICONERROR));
        // Empties the list, so that BuildTopology in the next round judges that round's layout
        // alone. Without it the broken rule of this row would still be there and be reported
        // again.
        list.DeleteAll(nullptr);
    }
}

TEST_F(Topology, LegalLayoutsPassInEveryModel)
{
    // The same channel and overflow route from a plain node that the table above refuses under the
    // basic model. Only the flags differ: with unsteady at 1 and lite at 0 the build returns 1 and
    // shows nothing.
    Node* n = AddNode("N1", 0, 0);
    AddLink(kKindChannel, n, nullptr);
    AddLink(kKindOverflowRoute, n, nullptr);
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    EXPECT_EQ(list.BuildTopology(1), 1);   // the full model splits the flow
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(Topology, LinksRegisterAtTheirNodes)
{
    Node* up = AddNode("Up", 0, 0);
    Node* down = AddNode("Down", 100, 0);
    TestLink* channel = AddLink(kKindChannel, up, down);
    TestLink* route = AddLink(kKindOverflowRoute, up, down);
    TestLink* weir = AddLink(kKindWeir, up, down);
    // The node Up has a channel as well as a route and a weir. With the report flag at 1 the basic
    // model would refuse that mix, so the full model is chosen before the build.
    g_UnsteadyHydraulics = 1;

    EXPECT_EQ(list.BuildTopology(1), 1);
    // The three links share both nodes, and their kind decides where they go. The channel takes
    // the single outgoing place, while the weir joins the overflow route in the list of routes, so
    // no twin arises.
    EXPECT_EQ(up->m_OutgoingLink, channel);
    EXPECT_EQ(up->m_TwinPipe, nullptr);
    // Copied into vectors so that the order is compared as well as the content. The weir was added
    // last, stands first in the chain and is therefore registered first.
    EXPECT_EQ(std::vector<CConveyance*>(up->m_OutgoingRoutes.begin(), up->m_OutgoingRoutes.end()),
              (std::vector<CConveyance*>{weir, route}));   // in walk order, newest first
    EXPECT_EQ(std::vector<CConveyance*>(down->m_IncomingLinks.begin(), down->m_IncomingLinks.end()),
              (std::vector<CConveyance*>{weir, route, channel}));
    EXPECT_EQ(down->m_OrderingCount, 1);   // routes count only when they route their flow
    EXPECT_EQ(g_RedrawAllPending, 1);

    // A rebuild starts from empty lists.
    EXPECT_EQ(list.BuildTopology(1), 1);
    // Both lists are filled by appending, so a build that did not clear them first would leave 6
    // incoming links and 4 routes here instead of 3 and 2.
    EXPECT_EQ(down->m_IncomingLinks.GetCount(), 3);
    EXPECT_EQ(up->m_OutgoingRoutes.GetCount(), 2);
}

TEST_F(Topology, WithoutTheReportFlagASecondLinkBecomesTheTwin)
{
    Node* n = AddNode("N1", 0, 0);
    TestLink* first = AddLink(kKindChannel, n, nullptr);
    TestLink* second = AddLink(kKindChannel, n, nullptr);
    TestLink* third = AddLink(kKindChannel, n, nullptr);
    // With the flag at 0 the rule of one outgoing link is not enforced: three channels from a
    // plain node, which would be refused with flag 1, give a result of 1 and no message.
    EXPECT_EQ(list.BuildTopology(0), 1);
    EXPECT_EQ(services.Messages().Count(), 0);
    // Walk order is newest first.
    EXPECT_EQ(n->m_OutgoingLink, third);
    EXPECT_EQ(n->m_TwinPipe, second);
    (void)first;   // the third link met is not registered
}

TEST_F(Topology, TwoPipesFromAPitKeepTheFirstAsOutgoingWhenTheirObvertsAreEqual)
{
    // A pit may have two outgoing pipes, so the report flag can stay at 1. Neither pipe is given
    // levels, which leaves their obverts equal; the pipe met first, the newer one, then keeps the
    // outgoing place and the older becomes the twin.
    Node* pit = AddNode("Pit1", 0, 0, kKindPit);
    TestLink* older = AddLink(kKindPipe, pit, nullptr);
    TestLink* newer = AddLink(kKindPipe, pit, nullptr);
    EXPECT_EQ(list.BuildTopology(1), 1);
    EXPECT_EQ(pit->m_OutgoingLink, newer);
    EXPECT_EQ(pit->m_TwinPipe, older);
}

TEST_F(Topology, APlainNodeNamedOutletThatGetsALinkIsRenamed)
{
    Node* outlet = AddNode("Outlet", 0, 0);
    Node* lower = AddNode("outlet", 0, 50);
    // Set only after both nodes exist, because making a node also takes a number. From here the
    // rename is the sole user: it takes 7 for the name and leaves 8.
    g_NodeNameCounter = 7;   // every new node takes a number from it too
    AddLink(kKindPipe, outlet, nullptr);
    AddLink(kKindPipe, lower, nullptr);
    EXPECT_EQ(list.BuildTopology(1), 1);
    EXPECT_EQ(outlet->m_Name, "Node7");
    EXPECT_EQ(g_NodeNameCounter, 8);
    // The comparison with "Outlet" minds upper and lower case. The lower-case node also has an
    // outgoing pipe but keeps its name, which is why the counter moved by one and not by two.
    EXPECT_EQ(lower->m_Name, "outlet");
}

TEST_F(Topology, OutletsGetAnOutletLevelForEveryStormOfBothLists)
{
    std::vector<CStorm*> storms;
    for (int i = 0; i < 3; ++i) storms.push_back(new CStorm(30.0f, 5.0f));
    // Two storms go into the ordinary list and one into the ensemble list. The different counts
    // show that each list of levels is matched to its own list of storms.
    g_StormList.AddTail(storms[0]);
    g_StormList.AddTail(storms[1]);
    g_EnsembleStormList->AddTail(storms[2]);

    Node* outlet = AddNode("Out", 0, 0);
    Node* junction = AddNode("J", 0, 0);
    AddLink(kKindPipe, junction, outlet);
    // One level is already there for two storms. The build must keep 12.5 at the head and only
    // fill up the missing entry at the tail with -999, so levels that were entered survive a
    // rebuild.
    outlet->m_OutletLevels.AddTail(new float(12.5f));

    EXPECT_EQ(list.BuildTopology(1), 1);
    ASSERT_EQ(outlet->m_OutletLevels.GetCount(), 2);
    EXPECT_EQ(*outlet->m_OutletLevels.GetHead(), 12.5f);
    EXPECT_EQ(*outlet->m_OutletLevels.GetTail(), -999.0f);
    ASSERT_EQ(outlet->m_EnsembleOutletLevels.GetCount(), 1);
    EXPECT_EQ(*outlet->m_EnsembleOutletLevels.GetHead(), -999.0f);
    // The junction has a link leaving it, so it is no outlet and gets no levels, although it is
    // built in the same pass.
    EXPECT_TRUE(junction->m_OutletLevels.IsEmpty());

    // The storm lists are globals that outlive this test and hold plain pointers. They are emptied
    // before the storms are deleted, so that they never point at freed storms.
    g_StormList.RemoveAll();
    g_EnsembleStormList->RemoveAll();
    for (CStorm* storm : storms) delete storm;
}

// One position of a link's start against its own node and, if wanted, a second one. Two limits on
// the squared distance are at work: a wide one for keeping the node a link already has, and a
// narrow one for taking a new node.
struct SnapCase {
    const char* what;
    double endOffset;      // distance of the start point from its node along x
    double otherNodeAt;    // x of a second node relative to the start point; 0 for none
    int expected;          // 0 none, 1 the node it had, 2 the other node
};

TEST_F(Topology, LinkEndsKeepTheirNodeUpTo150AndSnapBelow86)
{
    // The rows stand on both sides of each limit. 12² = 144 is within 150, so the old node stays;
    // 13² = 169 is beyond it, so the link must look for another node, which it takes at 85 but not
    // at 86.
    const std::vector<SnapCase> cases = {
        {"12 units away (144) keeps its node", 12, 0, 1},
        {"13 units away (169) without another node is detached", 13, 0, 0},
        {"13 units away with a node at squared distance 85", 13, std::sqrt(85.0), 2},
        {"13 units away with a node at squared distance 86", 13, std::sqrt(86.0), 0},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = AddNode("Up", 0, 0);
        Node* down = AddNode("Down", 500, 0);
        // The second node has the same x as the start point and is shifted along y by otherNodeAt,
        // so its squared distance from the link's start is the square of that value, 85 or 86. The
        // value 0 means that no second node is made.
        Node* other = c.otherNodeAt != 0 ? AddNode("Other", c.endOffset, c.otherNodeAt) : nullptr;
        TestLink* link = AddLink(kKindChannel, node, down);
        // Only the coordinate is changed; m_UpstreamNode still points at the old node. That is the
        // state snapping has to settle: keep the pointer, replace it or clear it.
        link->m_StartX = c.endOffset;
        // Set to 1 first, so that the 0 expected for a detached link can only come from the
        // snapping.
        link->m_DataComplete = 1;
        list.SnapLinkToNodes(nullptr, link);
        Node* expected = c.expected == 0 ? nullptr : c.expected == 1 ? node : other;
        EXPECT_EQ(link->m_UpstreamNode, expected);
        // The downstream end has not moved from its node, so settling the start must leave this
        // pointer alone in each row, also when the start is detached.
        EXPECT_EQ(link->m_DownstreamNode, down);
        if (!expected) {
            EXPECT_EQ(link->m_DataComplete, 0);
        }
        // The nodes of this row would otherwise stay within reach of the next row's link and could
        // be snapped to.
        list.DeleteAll(nullptr);
    }
}

TEST_F(Topology, SnappingRestoresTheCursor)
{
    Node* a = AddNode("A", 0, 0);
    TestLink* link = AddLink(kKindChannel, nullptr, nullptr);
    link->m_StartX = 3;
    link->m_StartY = 0;
    // Snapping searches the list for nodes but must hand the list's cursor back as it found it, or
    // a caller that is in the middle of its own walk would go on from the wrong element.
    list.m_Cursor = a;
    list.SnapLinkToNodes(nullptr, link);
    EXPECT_EQ(link->m_UpstreamNode, a);
    EXPECT_EQ(list.m_Cursor, a);
}

TEST_F(Topology, ReconnectNetworkSnapsThenBuilds)
{
    Node* up = AddNode("Up", 0, 0);
    Node* down = AddNode("Down", 100, 0);
    // The link knows no nodes, only coordinates: its start is at squared distance 8 from Up and
    // its end at 25 from Down, both below 86. Building registers links through their node
    // pointers, so the nodes can only know this link if the snapping came first.
    TestLink* link = AddLink(kKindChannel, nullptr, nullptr);
    link->m_StartX = 2;
    link->m_StartY = 2;
    link->m_EndX = 100;
    link->m_EndY = 5;
    EXPECT_EQ(list.ReconnectNetwork(nullptr, 1), 1);
    EXPECT_EQ(link->m_UpstreamNode, up);
    EXPECT_EQ(link->m_DownstreamNode, down);
    EXPECT_EQ(up->m_OutgoingLink, link);
    EXPECT_EQ(down->m_IncomingLinks.GetHead(), link);
}

TEST_F(Topology, AMovedNodeTakesNearEndsAndLetsFarOnesGo)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 100, 0);
    TestLink* toA = AddLink(kKindChannel, a, b);   // starts at A
    // Three units short is a squared distance of 9, well within the limit for keeping B. The gap
    // is left so that a nearer node can win this end later in the test.
    toA->m_EndX = 97;                              // ends 3 units short of B
    TestLink* loose = AddLink(kKindChannel, nullptr, b);
    loose->m_StartX = 300;
    loose->m_StartY = 0;

    // A moves next to the loose end: it takes that end; its own link's start is now too far.
    a->m_X = 305;
    list.ReattachLinksToNode(nullptr, nullptr, a);
    EXPECT_EQ(loose->m_UpstreamNode, a);
    EXPECT_EQ(toA->m_UpstreamNode, nullptr);
    EXPECT_EQ(toA->m_DataComplete, 0);
    EXPECT_EQ(a->m_OutgoingLink, loose);   // the topology was rebuilt

    // A node that comes nearer to an end than its node takes it.
    Node* c = AddNode("C", 98, 0);
    list.ReattachLinksToNode(nullptr, nullptr, c);
    EXPECT_EQ(toA->m_DownstreamNode, c);
    EXPECT_EQ(loose->m_DownstreamNode, b);   // its end lies on B
}

// Makes a catchment at the given place without linking it to a node; that is left to the call
// under test. AddShape hands it to the list, so a test deletes it through DeleteAll and not by
// itself.
CDeviceAtNode* AddCatchment(NetworkTest& t, double x, double y)
{
    auto* catchment = new CDeviceAtNode();
    catchment->m_Kind = kKindCatchment;
    catchment->m_X = x;
    catchment->m_Y = y;
    t.list.AddShape(catchment);
    return catchment;
}

TEST_F(Topology, ACatchmentDroppedOnANodeIsPlacedBesideIt)
{
    // Places are given as offsets from the node, which stands at (100, 100). A negative y offset
    // is a smaller y, which lies above the node in the plan.
    struct Case {
        int nodeKind;
        double dx, dy;              // where the catchment is dropped, from the node
        double expectX, expectY;    // where it ends, from the node
    };
    // A catchment that lies almost on its node goes to a fixed spot that depends on the kind of
    // node; otherwise it stays where it was dropped. For a pit the distance alone does not decide:
    // (9, -9) at squared distance 162 is moved, yet (10, 3) at 109 stays, which fits a limit on
    // each axis.
    const std::vector<Case> cases = {
        {kKindPit, 5, 5, 7, -14},
        {kKindNode, 5, 5, 9, -8},
        {kKindNode, 8, 0, 8, 0},    // not almost on a plain node: stays
        {kKindPit, 9, -9, 7, -14},
        {kKindPit, 10, 3, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodeKind);
        Node* node = AddNode("N", 100, 100, c.nodeKind);
        CDeviceAtNode* catchment = AddCatchment(*this, 100 + c.dx, 100 + c.dy);
        list.SnapLinkToNodes(nullptr, catchment);
        // The connection is made in both directions in each row, also in those where the catchment
        // is not moved. Attaching and placing are thus two separate decisions.
        EXPECT_EQ(catchment->m_Node, node);
        EXPECT_EQ(node->m_Catchment, catchment);
        EXPECT_EQ(catchment->m_X, 100 + c.expectX);
        EXPECT_EQ(catchment->m_Y, 100 + c.expectY);
        list.DeleteAll(nullptr);
    }
}

TEST_F(Topology, OnlyOneCatchmentPerNode)
{
    Node* node = AddNode("Pit9", 100, 100, kKindPit);
    CDeviceAtNode* first = AddCatchment(*this, 105, 105);
    CDeviceAtNode* second = AddCatchment(*this, 95, 95);
    list.SnapLinkToNodes(nullptr, first);
    // Both catchments are at squared distance 50 from the pit. The flag is set on the second so
    // that the refusal can be seen to clear it.
    second->m_DataComplete = 1;
    list.SnapLinkToNodes(nullptr, second);
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{"ERROR:  You can have only one catchment at Pit9."});
    // The refused catchment still points at the pit, but the pit goes on pointing at the first
    // one. Code that follows m_Node from a catchment can therefore not assume that the node points
    // back.
    EXPECT_EQ(second->m_Node, node);
    EXPECT_EQ(second->m_DataComplete, 0);
    EXPECT_EQ(node->m_Catchment, first);
}

TEST_F(Topology, ACatchmentFarFromEveryNodeIsDetached)
{
    Node* node = AddNode("N", 0, 0);
    CDeviceAtNode* catchment = AddCatchment(*this, 5, 5);
    list.SnapLinkToNodes(nullptr, catchment);
    ASSERT_EQ(node->m_Catchment, catchment);
    // An attached catchment is kept at 18² + 5² = 349. Moving it to x = 30 below gives 900 + 25 =
    // 925, which is too far; then the pointers on both sides are cleared and the data counts as
    // incomplete.
    catchment->m_X = 18;   // squared distance 349 from the node's new place below
    catchment->m_Y = 5;
    node->m_X = 0;
    node->m_Y = 0;
    list.SnapLinkToNodes(nullptr, catchment);
    EXPECT_EQ(catchment->m_Node, node);
    catchment->m_X = 30;
    list.SnapLinkToNodes(nullptr, catchment);
    EXPECT_EQ(catchment->m_Node, nullptr);
    EXPECT_EQ(catchment->m_DataComplete, 0);
    EXPECT_EQ(node->m_Catchment, nullptr);
}

TEST_F(Topology, AMovedNodeKeepsItsCatchmentBelow351AndTakesOneWithin349)
{
    Node* node = AddNode("N", 0, 0);
    CDeviceAtNode* attached = AddCatchment(*this, 18, 5);   // 349
    // Only this catchment is given the node beforehand. The two lie at the same distance on
    // opposite sides, so the first call tests keeping with one and taking with the other.
    attached->m_Node = node;
    CDeviceAtNode* loose = AddCatchment(*this, -18, -5);    // 349
    list.ReattachLinksToNode(nullptr, nullptr, node);
    EXPECT_EQ(attached->m_Node, node);
    EXPECT_EQ(loose->m_Node, node);

    node->m_X = -1;   // 19² + 5² = 386 from the first, 17² + 5² = 314 from the second
    list.ReattachLinksToNode(nullptr, nullptr, node);
    EXPECT_EQ(attached->m_Node, nullptr);
    EXPECT_EQ(loose->m_Node, node);
}

TEST_F(Topology, AMovedCatchmentIsSnappedToTheNodeBesideIt)
{
    // Dropped 5 right and 5 below a pit: attached and placed 7 right and 14 above it.
    Node* pit = AddNode("Pit1", 100, 100, kKindPit);
    CDeviceAtNode* catchment = AddCatchment(*this, 105, 105);
    // The method for a moved node is given a catchment here, and the outcome is that of snapping
    // the catchment itself: the pit at (100, 100) plus (7, -14) gives (107, 86), as in the first
    // row of the placing table.
    list.ReattachLinksToNode(nullptr, nullptr, catchment);
    EXPECT_EQ(catchment->m_Node, pit);
    EXPECT_EQ(pit->m_Catchment, catchment);
    EXPECT_EQ(catchment->m_X, 107);
    EXPECT_EQ(catchment->m_Y, 86);
}

TEST_F(Topology, ARemovedLinkLeavesItsNodesAndKeepsItsEnds)
{
    // A pipe and routes from one plain node: legal under the full unsteady model.
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 50, 0);
    TestLink* pipe = AddLink(kKindPipe, a, b);
    TestLink* route = AddLink(kKindOverflowRoute, a, b);
    TestLink* other = AddLink(kKindOverflowRoute, a, b);
    // The links must be registered at their nodes before their removal can be tested; AddLink sets
    // only the link's own pointers.
    ASSERT_EQ(list.BuildTopology(0), 1);
    ASSERT_EQ(a->m_OutgoingRoutes.GetCount(), 2);

    // Removal takes two steps: RemoveShape takes the element out of the chain, then
    // DisconnectElement clears what the nodes hold of it. For a link the second step returns
    // false, for the node in the next test true.
    list.RemoveShape(pipe);
    EXPECT_FALSE(list.DisconnectElement(pipe));
    EXPECT_EQ(a->m_OutgoingLink, nullptr);
    EXPECT_EQ(b->m_IncomingLinks.GetCount(), 2);
    // The link itself keeps its node pointers; only the nodes forget the link. It can thus still
    // tell where it belonged after it has left the network.
    EXPECT_EQ(pipe->m_UpstreamNode, a);
    EXPECT_EQ(pipe->m_DownstreamNode, b);

    // Only the route that goes leaves the node's list of routes.
    list.RemoveShape(route);
    list.DisconnectElement(route);
    ASSERT_EQ(a->m_OutgoingRoutes.GetCount(), 1);
    EXPECT_EQ(a->m_OutgoingRoutes.GetHead(), other);
    EXPECT_EQ(b->m_IncomingLinks.GetCount(), 1);
    // Once out of the list these two are no longer deleted with it, so the test has to do that.
    // The second route is still in the list and stays with it.
    delete pipe;
    delete route;
}

TEST_F(Topology, ARemovedNodeLeavesNoLinkOrCatchmentOnIt)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 50, 0);
    TestLink* pipe = AddLink(kKindPipe, a, b);
    pipe->m_DataComplete = 1;
    CDeviceAtNode* catchment = AddCatchment(*this, 55, 5);
    // Dropped 5 right and 5 below B, so the snapping attaches it to B and not to A. The removal
    // then has both a pipe and a catchment to detach.
    list.SnapLinkToNodes(nullptr, catchment);
    ASSERT_EQ(list.BuildTopology(0), 1);
    ASSERT_EQ(b->m_Catchment, catchment);

    list.RemoveShape(b);
    EXPECT_TRUE(list.DisconnectElement(b));
    EXPECT_EQ(pipe->m_DownstreamNode, nullptr);
    EXPECT_EQ(pipe->m_DataComplete, 0);
    EXPECT_EQ(catchment->m_Node, nullptr);
    EXPECT_EQ(b->m_Catchment, nullptr);
    EXPECT_TRUE(b->m_IncomingLinks.IsEmpty());
    // The node is freed before the last build, so that build has to get by with no element
    // pointing at it. The pipe stays in the list with its downstream end empty, which still gives
    // a result of 1.
    delete b;
    EXPECT_EQ(list.BuildTopology(0), 1);
}

TEST_F(Topology, ANodeMovedWithItsAttachmentsTakesEveryConnectionAlong)
{
    // N at (100, 100) moved by (20, -10): the outgoing pipe's start by (20, -10) and its mid point by
    // (10, -5); the incoming channel's end by the delta and its mid point by half; the incoming
    // route's head vertex (its downstream end) and the outgoing route's tail vertex (its upstream
    // end) by the delta; the sub-catchment by the delta.
    g_UnsteadyHydraulics = 1;
    g_LiteHydraulics = 0;
    Node* n = AddNode("N", 100, 100);
    Node* down = AddNode("D", 200, 100);
    Node* up = AddNode("U", 0, 100);
    TestLink* out = AddLink(kKindPipe, n, down);
    out->m_X = 150;
    out->m_Y = 100;
    TestLink* in = AddLink(kKindChannel, up, n);
    in->m_X = 50;
    in->m_Y = 100;
    auto* inRoute = new COverflowRoute();
    inRoute->m_UpstreamNode = up;
    inRoute->m_DownstreamNode = n;
    // Vertices are added from upstream to downstream, and each new one goes to the head.
    // GetFirstVertex therefore gives the downstream end, (100, 100) for this route, and
    // GetLastVertex the upstream end.
    inRoute->AddVertex(CPoint(0, 100));
    inRoute->AddVertex(CPoint(60, 80));
    inRoute->AddVertex(CPoint(100, 100));  // the head: downstream end
    list.AddShape(inRoute);
    auto* outRoute = new COverflowRoute();
    outRoute->m_UpstreamNode = n;
    outRoute->m_DownstreamNode = down;
    outRoute->AddVertex(CPoint(100, 100));  // the tail: upstream end
    outRoute->AddVertex(CPoint(200, 100));
    list.AddShape(outRoute);
    CDeviceAtNode* catchment = AddCatchment(*this, 109, 92);
    // Connected by hand in both directions and placed at (9, -8) from the node, so no snapping
    // shifts it before the move. The expected (129, 82) is then purely (109, 92) plus the delta.
    catchment->m_Node = n;
    n->m_Catchment = catchment;
    ASSERT_EQ(list.BuildTopology(0), 1);

    // Only the attachments are checked. The end that lies at the other node must stay, and so the
    // mid point moves by half the delta: x from 150 to 160 for the outgoing pipe, from 50 to 60
    // for the incoming channel.
    MoveNodeAttachments(*n, 20, -10);
    EXPECT_EQ(out->m_StartX, 120);
    EXPECT_EQ(out->m_StartY, 90);
    EXPECT_EQ(out->m_EndX, 200);
    EXPECT_EQ(out->m_X, 160);
    EXPECT_EQ(out->m_Y, 95);
    EXPECT_EQ(in->m_EndX, 120);
    EXPECT_EQ(in->m_EndY, 90);
    EXPECT_EQ(in->m_StartX, 0);
    EXPECT_EQ(in->m_X, 60);
    EXPECT_EQ(in->m_Y, 95);
    EXPECT_EQ(inRoute->GetFirstVertex()->m_X, 120);
    EXPECT_EQ(inRoute->GetFirstVertex()->m_Y, 90);
    EXPECT_EQ(inRoute->GetLastVertex()->m_X, 0);
    EXPECT_EQ(outRoute->GetLastVertex()->m_X, 120);
    EXPECT_EQ(outRoute->GetLastVertex()->m_Y, 90);
    EXPECT_EQ(outRoute->GetFirstVertex()->m_X, 200);
    EXPECT_EQ(catchment->m_X, 129);
    EXPECT_EQ(catchment->m_Y, 82);
}

TEST_F(Topology, RemoveSelfLoopsTakesOutLinksFromANodeToItself)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    AddLink(kKindPipe, a, a);
    TestLink* kept = AddLink(kKindPipe, a, b);
    // Both ends of this link are null and so equal to each other, yet it is no loop and must
    // survive. A plain comparison of the two pointers would take it out.
    TestLink* loose = AddLink(kKindPipe, nullptr, nullptr);
    list.RemoveSelfLoops();
    // Five elements were added and only the loop from A to A goes. The chain runs newest first, so
    // the loose link is the head and the kept pipe follows it.
    EXPECT_EQ(list.CountElements(), 4);
    EXPECT_EQ(list.m_Head, loose);
    EXPECT_EQ(loose->m_Next, kept);
}

} // namespace
