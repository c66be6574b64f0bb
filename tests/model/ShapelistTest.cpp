// The network container: chain and counters, look-ups, positions, the shown storm's results and
// the text lines of the legacy imports.

#include "NetworkFixture.h"

#include "analysis/Globals.h"
#include "exchange/cad/Globals.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// An element at a fixed squared distance from every point, with a label that holds the point when
// asked to.
class Marker : public cadshape {
public:
    // Links are made as channels, so the kind filter case can tell them from nodes by m_Kind,
    // while m_IsNode decides whether the preference for nodes applies.
    Marker(float distance, bool node, bool label = false) : m_Distance(distance), m_Label(label)
    {
        m_IsNode = node ? 1 : 0;
        m_Kind = node ? kKindNode : kKindChannel;
    }
    // The point is ignored, so a test can set an exact value. The numbers stand in for squared
    // distances, hence a limit of 50 is about 7 drawing units, not 50.
    float DistanceSquaredTo(double, double) override { return m_Distance; }
    bool IsOnLabel(CPluvixView*, double, double) override { return m_Label; }
    float m_Distance;
    bool m_Label;
};

using Shapelist = NetworkTest;

TEST_F(Shapelist, AddShapePutsTheNewestFirstAndCountsByKind)
{
    Node* a = AddNode("A", 0, 0);
    Node* basin = AddNode("Basin", 10, 0, kKindDetentionBasin);
    AddLink(kKindChannel, a, basin);
    AddLink(kKindOverflowRoute, a, basin);
    AddLink(kKindPump, a, basin);
    AddLink(kKindIrregularChannel, a, basin);
    auto* catchment = new CDeviceAtNode();
    catchment->m_Kind = kKindCatchment;
    list.AddShape(catchment);

    EXPECT_EQ(list.m_Head, catchment);
    EXPECT_EQ(list.m_Cursor, catchment);
    // Two nodes, four links and the catchment make 7. The element count takes in the route and the
    // pump, which the link counter below leaves out.
    EXPECT_EQ(list.CountElements(), 7);
    EXPECT_EQ(g_LinkCount, 2);   // routes and pumps are not counted
    // A detention basin counts twice, as a node and as a basin. In the same way the irregular
    // channel is in g_LinkCount and in its own counter.
    EXPECT_EQ(g_NodeCount, 2);
    EXPECT_EQ(g_BasinCount, 1);
    EXPECT_EQ(g_IrregularChannelCount, 1);
    EXPECT_EQ(g_CatchmentCount, 1);

    // This global list holds plain pointers to elements of the network. DeleteAll has to empty it
    // along with the chain, or its entries would outlive the network they belong to.
    g_NamedNodes.AddTail(a);
    // The last run's order of the nodes goes with them: the HGL check and the reports of the next
    // project read it.
    g_OrderedNodes.AddTail(a);
    g_OrderedNodes.AddTail(basin);
    list.DeleteAll(nullptr);
    EXPECT_EQ(list.m_Head, nullptr);
    EXPECT_EQ(list.CountElements(), 0);
    EXPECT_TRUE(g_NamedNodes.IsEmpty());
    EXPECT_TRUE(g_OrderedNodes.IsEmpty());
    for (int counter : {g_LinkCount, g_NodeCount, g_BasinCount, g_IrregularChannelCount, g_CatchmentCount})
        EXPECT_EQ(counter, 0);
}

TEST_F(Shapelist, RemoveShapeUnlinksAndUncountsWithoutDeleting)
{
    Node* oldest = AddNode("A", 0, 0);
    Node* middle = AddNode("B", 0, 0);
    Node* head = AddNode("C", 0, 0);

    // The chain is C, B, A and AddShape left the cursor on C. Removing the head moves both m_Head
    // and m_Cursor on to B.
    list.RemoveShape(head);
    EXPECT_EQ(list.m_Head, middle);
    EXPECT_EQ(list.m_Cursor, middle);
    EXPECT_EQ(list.CountElements(), 2);
    EXPECT_EQ(g_NodeCount, 2);
    // RemoveShape hands the element back to the caller, who must delete it. Anything read from it
    // has to be read before this.
    delete head;

    list.RemoveShape(oldest);
    EXPECT_EQ(list.m_Cursor, nullptr);   // the element that followed the last one
    EXPECT_EQ(middle->m_Next, nullptr);
    delete oldest;

    // An element that was never added must change neither the chain nor the counters. If the kind
    // were uncounted without first finding the element, g_NodeCount would fall to 0 here.
    Node stranger;
    list.RemoveShape(&stranger);
    EXPECT_EQ(list.CountElements(), 1);
    EXPECT_EQ(g_NodeCount, 1);
}

TEST_F(Shapelist, ReverseOrderAndTheCursorWalk)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 0, 0);
    Node* c = AddNode("C", 0, 0);
    // AddNode leaves the chain as C, B, A, so reversing it gives the order in which the elements
    // were made.
    list.ReverseOrder();
    std::vector<cadshape*> walked;
    for (cadshape* e = list.StartWalk(); e; e = list.NextElement()) walked.push_back(e);
    EXPECT_EQ(walked, (std::vector<cadshape*>{a, b, c}));
    EXPECT_EQ(list.NextElement(), nullptr);   // null stays null
}

TEST_F(Shapelist, NameLookupsFollowTheirCaseRules)
{
    Node* pit = AddNode("Pit1", 0, 0, kKindPit);
    Node* basin = AddNode("Basin1", 0, 0, kKindDetentionBasin);
    Node* outlet = AddNode("Outlet", 0, 0);
    TestLink* pipe = AddLink(kKindPipe, pit, outlet, "Pipe1");
    AddLink(kKindChannel, pit, outlet, "Chnl1");

    EXPECT_EQ(list.FindByName("PIPE1"), pipe);
    // The name matches without regard to case, so it is the kind filter that gives null here.
    EXPECT_EQ(list.FindByName("pipe1", kKindChannel), nullptr);
    EXPECT_EQ(list.FindNodeByName("pipe1"), nullptr);
    EXPECT_EQ(list.FindNodeByName("OUTLET"), outlet);
    EXPECT_EQ(list.FindPitByName("pit1"), pit);
    // A basin is a node too, but the pit look-up asks for the exact kind.
    EXPECT_EQ(list.FindPitByName("basin1"), nullptr);
    EXPECT_EQ(list.FindBasinByName("BASIN1"), basin);
    EXPECT_EQ(list.FindById(pipe->m_Id), pipe);
    EXPECT_EQ(list.FindById(pipe->m_Id, kKindChannel), nullptr);

    // Links between nodes and node names compare exactly.
    EXPECT_EQ(list.FindLinkBetween("Pit1", "Outlet", kKindPipe), pipe);
    EXPECT_EQ(list.FindLinkBetween("pit1", "Outlet", kKindPipe), nullptr);
    EXPECT_TRUE(list.NodeNameExists("Outlet"));
    EXPECT_FALSE(list.NodeNameExists("outlet"));
    // The case matches this time. The answer is false because Pipe1 is a link, and only node names
    // are searched.
    EXPECT_FALSE(list.NodeNameExists("Pipe1"));

    // A name differing only in case is the pipe's own, and taken for every other element.
    EXPECT_TRUE(list.IsNameUnique("PIPE1", pipe));
    EXPECT_FALSE(list.IsNameUnique("PIPE1", pit));
    EXPECT_TRUE(list.IsNameUnique("Pipe2", pit));
}

TEST_F(Shapelist, FindNodeInNetworkSearchesTheProjectsNetwork)
{
    Node* node = AddNode("J1", 0, 0);
    // The static look-up reads the global container, so the old pointer is kept and put back at
    // the end. Otherwise later tests would see a list that the fixture has already destroyed.
    shapelist* previous = g_ShapeList;
    g_ShapeList = &list;
    EXPECT_EQ(shapelist::FindNodeInNetwork("j1"), node);
    g_ShapeList = nullptr;
    EXPECT_EQ(shapelist::FindNodeInNetwork("j1"), nullptr);
    g_ShapeList = previous;
}

TEST_F(Shapelist, HasCompleteBasin)
{
    Node* basin = AddNode("B", 0, 0, kKindDetentionBasin);
    basin->m_DataComplete = 0;
    EXPECT_FALSE(list.HasCompleteBasin());
    basin->m_DataComplete = 1;
    EXPECT_TRUE(list.HasCompleteBasin());
}

TEST_F(Shapelist, ExtentsStartFromTheFirstElement)
{
    // The value -1 lies outside the coordinates used below. It shows that an empty network writes
    // nothing, and that the second call does not take the old values into its minimum.
    double minX = -1, minY = -1, maxX = -1, maxY = -1;
    list.GetExtents(minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, -1);   // an empty network leaves them alone

    AddNode("A", 100, 50);
    AddNode("B", 20, 70);
    AddNode("C", 60, 10);
    list.GetExtents(minX, minY, maxX, maxY);
    // B gives the smallest x and the largest y, C the smallest y and A the largest x, so no single
    // element could give the right answer by itself.
    EXPECT_EQ(minX, 20);
    EXPECT_EQ(minY, 10);
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(maxY, 70);
}

// In walk order (newest first): which element FindNearest returns.
struct NearestCase {
    const char* what;
    std::vector<std::pair<float, bool>> elements;   // distance, is node; oldest first
    // 0 admits every element and 1 admits nodes only; otherwise the value is the kind wanted.
    int filter;
    int expected;                                    // index into elements, -1 for none
};

TEST_F(Shapelist, FindNearestPrefersNodesInsideTheSnappingRadius)
{
    // The walk meets each list from its end. In the first case the link at 30 is met first and the
    // node at 40 still replaces it, being inside the radius; in the fourth the node at 60 is
    // outside and does not. The search starts from 99999 and needs a smaller distance, so an
    // element at exactly 99999 is not found.
    const std::vector<NearestCase> cases = {
        {"link at 30 met before a node at 40", {{40, true}, {30, false}}, 0, 0},
        {"node at 40 met before a link at 30", {{30, false}, {40, true}}, 0, 1},
        {"the nearer of two nodes", {{20, true}, {40, true}}, 0, 0},
        {"a node outside the radius does not replace", {{60, true}, {30, false}}, 0, 1},
        {"plain nearest outside the radius", {{70, false}, {60, false}}, 0, 1},
        {"nodes only", {{10, false}, {200, true}}, 1, 1},
        {"nothing nearer than 99999", {{99999, true}}, 0, -1},
        {"kind filter", {{5, true}, {10, false}}, kKindChannel, 1},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<cadshape*> made;
        for (auto [distance, node] : c.elements) {
            made.push_back(new Marker(distance, node));
            list.AddShape(made.back());
        }
        cadshape* found = list.FindNearest(0, 0, c.filter);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : made[static_cast<std::size_t>(c.expected)]);
        // The cursor follows the result, also when nothing is found and it becomes null.
        EXPECT_EQ(list.m_Cursor, found);
        // Each case needs an empty chain, or the markers of the last one would compete. The
        // pointers in made must not be used after this.
        list.DeleteAll(nullptr);
    }
}

TEST_F(Shapelist, FindNearestWithAPitFilterReturnsOnlyPits)
{
    // The plain node and the basin are both nearer than the pit, so only the filter can pick the
    // pit.
    AddNode("Node", 0, 1);
    Node* pit = AddNode("Pit", 0, 20, kKindPit);
    AddNode("Basin", 0, 2, kKindDetentionBasin);
    EXPECT_EQ(list.FindNearest(0, 0, kKindPit), pit);
}

TEST_F(Shapelist, HitTest)
{
    int onLabel = -1;
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), nullptr);

    // The first element's label wins even over a near node.
    auto* far = new Marker(500, false);
    auto* node = new Marker(10, true);
    auto* labelled = new Marker(900, false, true);
    // Added in this order, the elements are walked as labelled, node, far.
    list.AddShape(far);
    list.AddShape(node);
    list.AddShape(labelled);
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), labelled);
    EXPECT_EQ(onLabel, 1);

    // Without a label hit a node within 50 is returned at once.
    labelled->m_Label = false;
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), node);
    EXPECT_EQ(onLabel, 0);

    // Otherwise the nearest element.
    node->m_Distance = 400;
    // At 400 the node is no longer returned at once, but it is still nearer than far at 500. At
    // 600 it loses to far.
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), node);
    node->m_Distance = 600;
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), far);
    EXPECT_EQ(onLabel, 0);

    // A later element's label ends the walk.
    far->m_Label = true;
    node->m_Distance = 1;
    // As a node at distance 1 it would be returned before the walk reached far. As a plain element
    // it lets the walk go on, and the label of far then wins over the smaller distance.
    node->m_IsNode = 0;
    EXPECT_EQ(list.HitTest(nullptr, 0, 0, &onLabel), far);
    EXPECT_EQ(onLabel, 1);
}

float* Series(float value)
{
    // Allocated with new[], as the per-storm lists release their entries as arrays.
    return new float[1]{value};
}

TEST_F(Shapelist, SelectStormResultsPointsAtTheStormsEntries)
{
    Node* node = AddNode("A", 0, 0);
    TestLink* link = AddLink(kKindChannel, node, nullptr);
    for (int storm = 0; storm < 3; ++storm) {
        // The values name their origin: 10 plus the storm for levels, 20 plus the storm for the C
        // series. A wrong index or a mixed-up list shows in the number.
        node->m_LevelSeriesPerStorm.AddTail(Series(10.0f + storm));
        node->m_SeriesCPerStorm.AddTail(Series(20.0f + storm));
    }
    // The link gets entries for storms 0 and 1 only, one fewer than the node, to reach the short
    // list case below.
    link->m_StormSeries.AddTail(Series(30.0f));
    link->m_StormSeries.AddTail(Series(31.0f));

    EXPECT_TRUE(list.SelectStormResults(1));
    EXPECT_EQ(node->m_LevelSeries[0], 11.0f);
    EXPECT_EQ(node->m_SeriesC[0], 21.0f);
    // No B series was added. The pointer is null, yet the call still succeeds.
    EXPECT_EQ(node->m_SeriesB, nullptr);
    EXPECT_EQ(link->m_CurrentSeries[0], 31.0f);

    // A link's short list keeps its last entry; a node's short list stops the walk.
    EXPECT_TRUE(list.SelectStormResults(2));
    EXPECT_EQ(link->m_CurrentSeries[0], 31.0f);
    EXPECT_EQ(node->m_LevelSeries[0], 12.0f);
    // Storm numbers start at 0, so the node's three entries end at storm 2.
    EXPECT_FALSE(list.SelectStormResults(3));

    node->m_LevelSeriesPerStorm.DeleteAllArraysAndClear();
    node->m_SeriesCPerStorm.DeleteAllArraysAndClear();
}

TEST_F(Shapelist, ScalePipeLengthsFromAReferenceLink)
{
    g_PipeLengthsUnscaled = 1;
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 30, 40);    // drawn 50 units long
    Node* c = AddNode("C", 30, 140);   // drawn 100 units from B
    TestLink* reference = AddLink(kKindPipe, a, b);
    TestLink* other = AddLink(kKindPipe, b, c);
    // This channel joins the same nodes as the second pipe, so it would also become 50 if the kind
    // were not checked.
    TestLink* channel = AddLink(kKindChannel, b, c);
    channel->m_Length = 7.0f;

    reference->m_Length = 0.0f;   // no true length given: nothing happens
    list.ScalePipeLengths(nullptr, reference);
    EXPECT_EQ(g_PipeLengthsUnscaled, 1);
    EXPECT_EQ(other->m_Length, 10.0f);

    // The reference is 25 long and drawn 50, which gives 0.5 per unit. The other pipe, drawn 100,
    // becomes 50, whatever length it had before.
    reference->m_Length = 25.0f;
    list.ScalePipeLengths(nullptr, reference);
    EXPECT_FLOAT_EQ(reference->m_Length, 25.0f);
    EXPECT_FLOAT_EQ(other->m_Length, 50.0f);
    EXPECT_EQ(channel->m_Length, 7.0f);   // pipes only
    EXPECT_EQ(g_PipeLengthsUnscaled, 0);
}

TEST(ShapelistLines, IsCommentLine)
{
    // The words count in any case but only at the very start of the line, so " sta" fails, and
    // "st" and "no" are too short. A star counts after blanks or tabs, but not behind other text.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"STATION 1", true}, {"start", true}, {"Note: levels", true}, {"  * comment", true},
        {"\t*", true},       {"st", false},   {" sta", false},        {"PIPE1 * 2", false},
        {"", false},         {"no", false},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(shapelist::IsCommentLine(text), expected) << '"' << text << '"';
    EXPECT_FALSE(shapelist::IsCommentLine(nullptr));
}

TEST(ShapelistLines, ReadTrimmedLineKeepsTheLineEndAndSplitsLongLines)
{
    TempFolder folder;
    const std::string path = folder.File("lines.txt");
    {
        // Binary mode keeps "\r\n" as written on every platform. The inner block closes the
        // stream, so the text is in the file before it is opened for reading.
        std::ofstream out(path, std::ios::binary);
        out << "  \tFirst line\r\n" << std::string(300, 'x') << "\nlast";
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Larger than the longest line, so the split after 255 characters below comes from the
    // function's own limit and not from the buffer.
    char buffer[400];
    ASSERT_NE(shapelist::ReadTrimmedLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_STREQ(buffer, "First line\r\n");
    ASSERT_NE(shapelist::ReadTrimmedLine(buffer, sizeof buffer, file), nullptr);
    EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
    ASSERT_NE(shapelist::ReadTrimmedLine(buffer, sizeof buffer, file), nullptr);
    // The next call goes on where the last one stopped: 255 + 45 = 300 characters, and the line
    // end comes with the last piece.
    EXPECT_EQ(std::string(buffer), std::string(45, 'x') + "\n");
    char small[6];
    ASSERT_NE(shapelist::ReadTrimmedLine(small, sizeof small, file), nullptr);
    // The last line has no line end and none is added. Null comes only from the call after it.
    EXPECT_STREQ(small, "last");
    EXPECT_EQ(shapelist::ReadTrimmedLine(buffer, sizeof buffer, file), nullptr);
    std::fclose(file);
}

} // namespace
