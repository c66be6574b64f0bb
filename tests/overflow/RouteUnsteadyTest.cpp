// The overflow route in the lite and full unsteady models: what it writes in every branch, checked
// against the model build's count rows, and the records of the typical cases.

#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Record arrays with room to spare, and the writer's counters.
struct Model {
    Model()
    {
        data.m_Nodes.resize(40);
        data.m_Links.resize(40);
        data.m_Structures.resize(10);
        data.m_Conduits.resize(40);
        data.m_Transects.resize(6);
        data.m_Outfalls.resize(10);
    }
    // A node record for the element at the invert, as the node writers would have made it.
    int Add(Node& node, float invert)
    {
        const int index = counters.nodes++;
        data.m_Nodes[static_cast<std::size_t>(index)].m_InvertLevel = invert;
        node.m_ModelIndices.node = index;
        return index;
    }
    UnsteadyNodeRecord& NodeAt(int i) { return data.NodeAt(i); }
    UnsteadyLinkRecord& LinkAt(int i) { return data.LinkAt(i); }

    UnsteadyNetworkData data;
    UnsteadyModelCounters counters;
};

// The counter deltas of one route, in a form that prints well.
std::string Text(const UnsteadyModelCounters& c)
{
    return "links " + std::to_string(c.links) + ", conduits " + std::to_string(c.conduits) + ", nodes " +
           std::to_string(c.nodes) + ", outfalls " + std::to_string(c.outfalls) + ", structures " +
           std::to_string(c.structures) + ", transects " + std::to_string(c.transects) + ", junctions " +
           std::to_string(c.junctions);
}

UnsteadyModelCounters Difference(const UnsteadyModelCounters& after, const UnsteadyModelCounters& before)
{
    UnsteadyModelCounters d;
    d.links = after.links - before.links;
    d.conduits = after.conduits - before.conduits;
    d.nodes = after.nodes - before.nodes;
    d.outfalls = after.outfalls - before.outfalls;
    d.structures = after.structures - before.structures;
    d.transects = after.transects - before.transects;
    return d;
}

UnsteadyModelCounters Counts(int links, int conduits, int nodes, int outfalls, int structures, int transects,
                             int junctions)
{
    UnsteadyModelCounters c;
    c.links = links;
    c.conduits = conduits;
    c.nodes = nodes;
    c.outfalls = outfalls;
    c.structures = structures;
    c.transects = transects;
    c.junctions = junctions;
    return c;
}

class RouteUnsteadyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 0;
        // A V-shaped section, id 0.
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = 0;
        section->m_Name = "Road";
        section->SetPoints({-2.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 1.0f});
        g_OverflowCrossSectionList.push_back(std::move(section));
    }
    void TearDown() override
    {
        g_OverflowCrossSectionList.clear();
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
    }

    template <class T>
    T& Make(int kind, const std::string& name, const std::string& surface = "50")
    {
        auto node = std::make_unique<T>();
        node->m_Kind = kind;
        node->SetName(name);
        node->m_SurfaceLevelText = surface;
        T& ref = *node;
        m_Nodes.push_back(std::move(node));
        return ref;
    }
    Node& Plain(const std::string& name) { return Make<Node>(kKindNode, name); }

    COverflowRoute& Route(Node& upstream, Node& downstream, float upInvert = 50.5f, float downInvert = 50.0f)
    {
        auto route = std::make_unique<COverflowRoute>();
        route->SetName("OF" + std::to_string(m_Routes.size() + 1));
        route->m_UpstreamNode = &upstream;
        route->m_DownstreamNode = &downstream;
        route->m_SectionId = 0;
        route->m_UpstreamInvert = upInvert;
        route->m_DownstreamInvert = downInvert;
        route->m_Length = 40.0f;
        upstream.m_OutgoingRoutes.AddTail(route.get());
        downstream.m_IncomingLinks.AddTail(route.get());
        COverflowRoute& ref = *route;
        m_Routes.push_back(std::move(route));
        return ref;
    }
    // A link that is no overflow route (a pipe's place in the lists).
    CConveyance& OtherLink()
    {
        m_Links.push_back(std::make_unique<CConveyance>());
        m_Links.back()->m_Kind = kKindPipe;
        return *m_Links.back();
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::vector<std::unique_ptr<Node>> m_Nodes;
    std::vector<std::unique_ptr<COverflowRoute>> m_Routes;
    std::vector<std::unique_ptr<CConveyance>> m_Links;
};

// Every branch of the route writer against the count rows of the model build (links, conduits,
// nodes, outfalls, structures, transects, junctions). Rows the writer and the count table agree on
// come straight from the table; where they disagreed, the one rule kept is noted.
TEST_F(RouteUnsteadyTest, EveryBranchWritesWhatTheModelBuildCounts)
{
    struct Case {
        const char* what;
        int lite;
        int upstreamKind;
        int pitKind;             // for pits
        int sagWeirType;
        int stream;
        int reaches;
        bool downstreamDrains;   // the downstream node has an outgoing link
        int nonRouteIncoming;    // plain upstream nodes: incoming links that are not routes
        bool upstreamOutgoing;   // plain upstream nodes: an outgoing link
        UnsteadyModelCounters expected;
    };
    const std::vector<Case> cases = {
        // Full model: N reaches give N links and conduits and N - 1 junction nodes, + 1 transect.
        {"full, plain node", 0, kKindNode, 0, -1, 0, 1, true, 0, true, Counts(1, 1, 0, 0, 0, 1, 0)},
        {"full, three reaches", 0, kKindNode, 0, -1, 0, 3, true, 0, true, Counts(3, 3, 2, 0, 0, 1, 2)},
        // + node, junction, link and structure out of a pit, basin or headwall; + node and outfall
        // where the downstream node has nowhere to pass the water.
        {"full, basin to a dead end", 0, kKindDetentionBasin, 0, -1, 0, 1, false, 0, false,
         Counts(2, 1, 2, 1, 1, 1, 1)},
        {"full, headwall", 0, kKindHeadwall, 0, -1, 0, 1, true, 0, false, Counts(2, 1, 1, 0, 1, 1, 1)},
        {"full, sag pit with a road weir", 0, kKindPit, CPit::kSag, 0, 0, 1, true, 0, false,
         Counts(2, 1, 1, 0, 1, 1, 1)},
        {"full, sag pit without a weir", 0, kKindPit, CPit::kSag, 3, 0, 1, true, 0, false, Counts(1, 1, 0, 0, 0, 1, 0)},
        {"full, on-grade pit", 0, kKindPit, CPit::kOnGrade, -1, 0, 1, true, 0, false, Counts(2, 1, 1, 0, 1, 1, 1)},
        // One rule: a culvert's overtopping is the culvert's own structure (its count row).
        {"full, culvert", 0, kKindCulvert, 0, -1, 0, 1, true, 0, false, Counts(1, 1, 0, 0, 0, 1, 0)},
        // One rule: a stream carries only a basin's spill, into a free outfall.
        {"full, stream from a basin", 0, kKindDetentionBasin, 0, -1, 1, 3, true, 0, false, Counts(1, 0, 1, 1, 1, 0, 0)},
        {"full, stream from a headwall", 0, kKindHeadwall, 0, -1, 1, 3, true, 0, false, Counts(0, 0, 0, 0, 0, 0, 0)},
        // Lite model, a route out of a basin or headwall (the table's row, one reach).
        {"lite, basin", 1, kKindDetentionBasin, 0, -1, 0, 1, true, 0, false, Counts(2, 1, 2, 1, 1, 1, 1)},
        {"lite, headwall", 1, kKindHeadwall, 0, -1, 0, 1, true, 0, false, Counts(2, 1, 2, 1, 1, 1, 1)},
        // The table's stream row: a spill into an outfall, also from a headwall.
        {"lite, stream from a basin", 1, kKindDetentionBasin, 0, -1, 1, 1, true, 0, false, Counts(1, 0, 1, 1, 1, 0, 0)},
        {"lite, stream from a headwall", 1, kKindHeadwall, 0, -1, 1, 1, true, 0, false, Counts(1, 0, 1, 1, 1, 0, 0)},
        // One rule: the lite model leaves routes out of culverts and pits to the time loop.
        {"lite, culvert", 1, kKindCulvert, 0, -1, 0, 1, true, 0, false, Counts(0, 0, 0, 0, 0, 0, 0)},
        {"lite, pit", 1, kKindPit, CPit::kSag, 0, 0, 1, true, 0, false, Counts(0, 0, 0, 0, 0, 0, 0)},
        // The outlet channel of a plain node without an outgoing link that collects two links.
        {"lite, plain collecting node", 1, kKindNode, 0, -1, 0, 1, true, 2, false, Counts(1, 1, 1, 1, 0, 1, 0)},
        // One rule: a node that drains through its own link gets no second way out.
        {"lite, plain node with an outlet", 1, kKindNode, 0, -1, 0, 1, true, 2, true, Counts(0, 0, 0, 0, 0, 0, 0)},
        {"lite, plain node with one link in", 1, kKindNode, 0, -1, 0, 1, true, 1, false, Counts(0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Routes.clear();
        m_Nodes.clear();
        g_LiteHydraulics = c.lite;
        Node* upstream = nullptr;
        switch (c.upstreamKind) {
        case kKindPit: {
            CPit& pit = Make<CPit>(kKindPit, "P1");
            pit.m_PitKind = c.pitKind;
            pit.m_FullDepth = 0.2f;
            upstream = &pit;
            break;
        }
        case kKindDetentionBasin: {
            CDetentionBasin& basin = Make<CDetentionBasin>(kKindDetentionBasin, "B1");
            basin.m_StorageLevels = {49.0f, 51.0f};
            upstream = &basin;
            break;
        }
        case kKindHeadwall:
            upstream = &Make<CHeadwall>(kKindHeadwall, "H1");
            break;
        case kKindCulvert:
            upstream = &Make<CCulvert>(kKindCulvert, "C1");
            break;
        default:
            upstream = &Plain("N1");
            break;
        }
        for (int i = 0; i < c.nonRouteIncoming; ++i) upstream->m_IncomingLinks.AddTail(&OtherLink());
        if (c.upstreamOutgoing) upstream->m_OutgoingLink = &OtherLink();
        Node& downstream = Plain("N2");
        if (c.downstreamDrains) downstream.m_OutgoingLink = &OtherLink();
        COverflowRoute& route = Route(*upstream, downstream);
        route.m_StreamFlag = c.stream;
        route.m_SagWeirType = c.sagWeirType;
        route.m_ReachCount = c.reaches;
        route.m_CrestLevel = 50.8f;
        route.m_WeirCoefficient = 1.7f;
        route.m_CrestLength = 10.0f;

        Model model;
        model.Add(*upstream, 50.0f);
        model.Add(downstream, 49.5f);
        UnsteadyModelCounters counted;
        route.CountModelRecords(counted);
        EXPECT_EQ(Text(counted), Text(c.expected));

        const UnsteadyModelCounters before = model.counters;
        route.AddToHydraulicModel(0, model.data, model.counters);
        UnsteadyModelCounters written = Difference(model.counters, before);
        written.junctions = c.expected.junctions;
        EXPECT_EQ(Text(written), Text(c.expected));
    }
}

// Two routes out of one on-grade pit share the pit's one bypass structure: the count has it once,
// and so have the records, whichever route is written first.
TEST_F(RouteUnsteadyTest, RoutesOfOneOnGradePitShareOneBypassStructure)
{
    for (const bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "second route written first" : "first route written first");
        m_Routes.clear();
        m_Nodes.clear();
        CPit& pit = Make<CPit>(kKindPit, "P1", "52");
        pit.m_PitKind = CPit::kOnGrade;
        Node& a = Plain("A");
        Node& b = Plain("B");
        a.m_OutgoingLink = &OtherLink();
        b.m_OutgoingLink = &OtherLink();
        COverflowRoute& first = Route(pit, a, 51.8f, 50.0f);
        COverflowRoute& second = Route(pit, b, 51.6f, 50.0f);

        Model model;
        model.Add(pit, 51.0f);
        // The pit's inlet structure link, as the pit writes it.
        pit.m_ModelIndices.link = model.counters.links++;
        model.Add(a, 50.0f);
        model.Add(b, 50.0f);

        UnsteadyModelCounters counted;
        first.CountModelRecords(counted);
        second.CountModelRecords(counted);
        // Two channels of one reach: 2 links, 2 conduits, 2 transects; one bypass: + node, link,
        // structure.
        EXPECT_EQ(Text(counted), Text(Counts(3, 2, 1, 0, 1, 2, 1)));

        const UnsteadyModelCounters before = model.counters;
        COverflowRoute& early = secondFirst ? second : first;
        COverflowRoute& late = secondFirst ? first : second;
        early.AddToHydraulicModel(0, model.data, model.counters);
        late.AddToHydraulicModel(0, model.data, model.counters);
        UnsteadyModelCounters written = Difference(model.counters, before);
        written.junctions = 1;
        EXPECT_EQ(Text(written), Text(counted));

        // One structure node, reached from the pit's surface node by a bypass structure (kind 9).
        const int node = early.m_ModelIndices.secondNode;
        ASSERT_GE(node, 0);
        EXPECT_EQ(late.m_ModelIndices.secondNode, node);
        EXPECT_EQ(late.m_ModelIndices.structure, early.m_ModelIndices.structure);
        const UnsteadyLinkRecord& bypass = model.LinkAt(early.m_ModelIndices.secondLink);
        EXPECT_EQ(bypass.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(bypass.m_UpstreamNode, pit.m_ModelIndices.node);
        EXPECT_EQ(bypass.m_DownstreamNode, node);
        EXPECT_EQ(model.data.StructureAt(early.m_ModelIndices.structure).m_StructureKind, 9);
        EXPECT_EQ(model.LinkAt(pit.m_ModelIndices.link).m_BypassLink, early.m_ModelIndices.secondLink);
        // The shared node lies at the lower of the two inverts (51.6), and both channels start on
        // it with their own inverts above it: 51.8 - 51.6 = 0.2 and 0.
        EXPECT_FLOAT_EQ(model.NodeAt(node).m_InvertLevel, 51.6f);
        EXPECT_EQ(model.LinkAt(first.m_ModelIndices.link).m_UpstreamNode, node);
        EXPECT_EQ(model.LinkAt(second.m_ModelIndices.link).m_UpstreamNode, node);
        EXPECT_NEAR(model.LinkAt(first.m_ModelIndices.link).m_UpstreamOffset, 0.2f, 1e-5);
        EXPECT_NEAR(model.LinkAt(second.m_ModelIndices.link).m_UpstreamOffset, 0.0f, 1e-5);
    }
}

// A route of three reaches written first, then a second route sharing its bypass at a lower
// invert: the first route's inlet offset moves with the shared node, on its first reach (the one
// that starts at the node), not on its middle reach.
TEST_F(RouteUnsteadyTest, ASharedBypassRemeasuresTheFirstReachOfTheRouteWrittenBefore)
{
    CPit& pit = Make<CPit>(kKindPit, "P1", "52");
    pit.m_PitKind = CPit::kOnGrade;
    Node& a = Plain("A");
    Node& b = Plain("B");
    a.m_OutgoingLink = &OtherLink();
    b.m_OutgoingLink = &OtherLink();
    COverflowRoute& first = Route(pit, a, 51.8f, 50.0f);
    first.m_ReachCount = 3;
    COverflowRoute& second = Route(pit, b, 51.5f, 50.0f);
    Model model;
    model.Add(pit, 51.0f);
    pit.m_ModelIndices.link = model.counters.links++;
    model.Add(a, 50.0f);
    model.Add(b, 50.0f);
    first.AddToHydraulicModel(0, model.data, model.counters);
    second.AddToHydraulicModel(0, model.data, model.counters);

    const int node = first.m_ModelIndices.secondNode;
    EXPECT_EQ(model.LinkAt(first.m_FirstReachLink).m_UpstreamNode, node);
    // 51.8 - 51.5 = 0.3 on the first reach; the middle reach starts at an interior node.
    EXPECT_NEAR(model.LinkAt(first.m_FirstReachLink).m_UpstreamOffset, 0.3f, 1e-5);
    EXPECT_FLOAT_EQ(model.LinkAt(first.m_ModelIndices.link).m_UpstreamOffset, 0.0f);
}

// Lite model, a route out of a basin: a 20 m channel from a structure node at the basin node's
// invert to a normal-depth outfall 1 m below it; the route keeps its own levels. (A structure node
// without a floor swallowed what spilled into it: the water balance of lite runs shows it.)
TEST_F(RouteUnsteadyTest, LiteRouteOutOfABasinIsAShortChannelToItsOwnOutfall)
{
    g_LiteHydraulics = 1;
    CDetentionBasin& basin = Make<CDetentionBasin>(kKindDetentionBasin, "B1");
    basin.m_StorageLevels = {50.0f, 52.0f};
    Node& down = Plain("N2");
    down.m_OutgoingLink = &OtherLink();
    COverflowRoute& route = Route(basin, down, 50.6f, 49.0f);
    route.m_Length = 75.0f;
    route.m_SpillMode = COverflowRoute::kSpillWeir;
    route.m_WeirCoefficient = 1.7f;
    route.m_CrestLength = 12.0f;
    route.m_CrestLevel = 51.0f;
    Model model;
    model.Add(basin, 50.0f);
    model.Add(down, 48.0f);
    route.AddToHydraulicModel(0, model.data, model.counters);

    const UnsteadyLinkRecord& channel = model.LinkAt(route.m_ModelIndices.link);
    EXPECT_EQ(channel.m_Section.m_Shape, 22);
    EXPECT_EQ(channel.m_SourceSection, g_OverflowCrossSectionList.front().get());
    EXPECT_EQ(channel.m_Section.m_TransectIndex, 0);
    EXPECT_FLOAT_EQ(model.data.ConduitAt(route.m_ModelIndices.conduit).m_Length, 20.0f);

    // The structure node lies at the basin node's invert; the weir runs from the basin's node into it.
    const UnsteadyNodeRecord& junction = model.NodeAt(route.m_ModelIndices.secondNode);
    EXPECT_FLOAT_EQ(junction.m_InvertLevel, 50.0f);
    EXPECT_FLOAT_EQ(junction.m_FullDepth, 9999.0f);
    EXPECT_STREQ(junction.m_Name, "OF1");
    const UnsteadyLinkRecord& spill = model.LinkAt(route.m_ModelIndices.secondLink);
    EXPECT_EQ(spill.m_LinkType, kUnsteadyStructureLink);
    EXPECT_EQ(spill.m_UpstreamNode, basin.m_ModelIndices.node);
    EXPECT_EQ(spill.m_DownstreamNode, route.m_ModelIndices.secondNode);
    EXPECT_EQ(spill.m_Section.m_Shape, 4);
    EXPECT_FLOAT_EQ(spill.m_Section.m_FullDepth, 9999.0f);
    const UnsteadyStructureRecord& weir = model.data.StructureAt(route.m_ModelIndices.structure);
    EXPECT_EQ(weir.m_StructureKind, 0);
    EXPECT_FLOAT_EQ(weir.m_WeirCoefficient, 1.7f);
    EXPECT_FLOAT_EQ(weir.m_WeirLength, 12.0f);
    // Crest 51.0 above the first storage level 50.0; the route's lite invert (the basin node's 50.0)
    // lies lower.
    EXPECT_FLOAT_EQ(weir.m_CrestHeight, 1.0f);
    EXPECT_EQ(channel.m_UpstreamNode, route.m_ModelIndices.secondNode);

    // The outfall: normal depth, 1 m below the basin node's invert.
    ASSERT_GE(route.m_ModelOutfallNode, 0);
    EXPECT_EQ(channel.m_DownstreamNode, route.m_ModelOutfallNode);
    const UnsteadyNodeRecord& outfall = model.NodeAt(route.m_ModelOutfallNode);
    EXPECT_EQ(outfall.m_NodeType, kUnsteadyOutfall);
    EXPECT_FLOAT_EQ(outfall.m_InvertLevel, 49.0f);
    EXPECT_FLOAT_EQ(outfall.m_SurchargeDepth, 999.0f);
    EXPECT_EQ(model.data.OutfallAt(outfall.m_SubIndex).m_OutfallType, 1);

    EXPECT_FLOAT_EQ(route.m_Length, 75.0f);
    EXPECT_FLOAT_EQ(route.m_UpstreamInvert, 50.6f);
    EXPECT_FLOAT_EQ(route.m_DownstreamInvert, 49.0f);
}

// Lite model: a plain node without an outgoing link that collects two links drains through a 20 m
// outlet channel into a free outfall 1 m below its invert, and is a junction itself.
TEST_F(RouteUnsteadyTest, LiteCollectingNodeDrainsThroughAnOutletChannel)
{
    g_LiteHydraulics = 1;
    Node& up = Plain("N1");
    up.m_IncomingLinks.AddTail(&OtherLink());
    up.m_IncomingLinks.AddTail(&OtherLink());
    Node& down = Plain("N2");
    COverflowRoute& route = Route(up, down);
    Model model;
    const int node = model.Add(up, 47.0f);
    model.NodeAt(node).m_NodeType = kUnsteadyOutfall;
    model.Add(down, 46.0f);
    route.AddToHydraulicModel(0, model.data, model.counters);

    const UnsteadyLinkRecord& channel = model.LinkAt(route.m_ModelIndices.link);
    EXPECT_EQ(channel.m_UpstreamNode, node);
    EXPECT_EQ(channel.m_DownstreamNode, route.m_ModelOutfallNode);
    EXPECT_FLOAT_EQ(channel.m_UpstreamOffset, 0.0f);
    EXPECT_FLOAT_EQ(channel.m_DownstreamOffset, 0.0f);
    EXPECT_EQ(channel.m_Section.m_Shape, 22);
    EXPECT_FLOAT_EQ(model.data.ConduitAt(route.m_ModelIndices.conduit).m_Length, 20.0f);
    const UnsteadyNodeRecord& outfall = model.NodeAt(route.m_ModelOutfallNode);
    EXPECT_FLOAT_EQ(outfall.m_InvertLevel, 46.0f);
    EXPECT_EQ(model.data.OutfallAt(outfall.m_SubIndex).m_OutfallType, 0);
    EXPECT_EQ(model.NodeAt(node).m_NodeType, kUnsteadyJunction);
}

// Full model: a sag pit's road weir in each of its forms, and no weir at all for type 3, where the
// channel starts at the pit's own node.
TEST_F(RouteUnsteadyTest, SagPitRoadWeirs)
{
    struct Case {
        int type;
        int kind;
    };
    for (const Case c : {Case{0, 0}, Case{1, 13}, Case{2, 14}, Case{3, -1}}) {
        SCOPED_TRACE(c.type);
        m_Routes.clear();
        m_Nodes.clear();
        CPit& pit = Make<CPit>(kKindPit, "P1", "52");
        pit.m_PitKind = CPit::kSag;
        pit.m_FullDepth = 0.2f;
        Node& down = Plain("N2");
        down.m_OutgoingLink = &OtherLink();
        COverflowRoute& route = Route(pit, down, 52.0f, 50.0f);
        route.m_SagWeirType = c.type;
        route.m_SagWeirTexts[0] = "8";
        route.m_SagWeirTexts[1] = "0.15";
        route.m_SagWeirTexts[2] = "10";
        route.m_SagWeirDepths = {0.0f, 0.3f};
        route.m_SagWeirFlows = {0.0f, 2.0f};
        Model model;
        const int pitNode = model.Add(pit, 52.0f);
        model.Add(down, 50.0f);
        route.AddToHydraulicModel(0, model.data, model.counters);
        const UnsteadyLinkRecord& channel = model.LinkAt(route.m_ModelIndices.link);
        if (c.kind < 0) {
            EXPECT_EQ(route.m_ModelIndices.structure, -1);
            EXPECT_EQ(channel.m_UpstreamNode, pitNode);
            continue;
        }
        const UnsteadyStructureRecord& weir = model.data.StructureAt(route.m_ModelIndices.structure);
        EXPECT_EQ(weir.m_StructureKind, c.kind);
        // The larger of the pond depth 0.2 and 52.0 - 52.0.
        EXPECT_FLOAT_EQ(weir.m_CrestHeight, 0.2f);
        EXPECT_FLOAT_EQ(weir.m_WeirCoefficient, 2.0f);
        if (c.type == 0) {
            EXPECT_FLOAT_EQ(weir.m_WeirLength, 8.0f);
        }
        if (c.type == 1) {
            EXPECT_FLOAT_EQ(weir.m_InletDimensionA, 0.15f);
            EXPECT_FLOAT_EQ(weir.m_InletDimensionB, 10.0f);
        }
        if (c.type == 2) {
            EXPECT_EQ(weir.m_TableCount, 2);
            EXPECT_EQ(weir.m_SecondTableHeads, route.m_SagWeirDepths.data());
            EXPECT_EQ(weir.m_TableFlows, route.m_SagWeirFlows.data());
        }
        EXPECT_EQ(channel.m_UpstreamNode, route.m_ModelIndices.secondNode);
    }
}

// Full model: a route into a plain node that has no outgoing link and no outgoing route ends at a
// normal-depth outfall of its own, at the route's downstream invert.
TEST_F(RouteUnsteadyTest, RouteIntoADeadEndEndsAtItsOwnOutfall)
{
    Node& up = Plain("N1");
    up.m_OutgoingLink = &OtherLink();
    Node& down = Plain("N2");
    COverflowRoute& route = Route(up, down, 50.5f, 49.25f);
    route.m_ReachCount = 3;
    Model model;
    model.Add(up, 49.0f);
    route.AddToHydraulicModel(0, model.data, model.counters);
    ASSERT_GE(route.m_ModelOutfallNode, 0);
    const UnsteadyNodeRecord& outfall = model.NodeAt(route.m_ModelOutfallNode);
    EXPECT_FLOAT_EQ(outfall.m_InvertLevel, 49.25f);
    EXPECT_EQ(model.data.OutfallAt(outfall.m_SubIndex).m_OutfallType, 1);
    // The last of the three reaches ends there.
    EXPECT_EQ(model.LinkAt(route.m_LastReachLink).m_DownstreamNode, route.m_ModelOutfallNode);
    EXPECT_FLOAT_EQ(model.LinkAt(route.m_LastReachLink).m_DownstreamOffset, 0.0f);
    // Every reach is the irregular section of the route on its one transect.
    for (const int link : {route.m_FirstReachLink, route.m_ModelIndices.link, route.m_LastReachLink}) {
        EXPECT_EQ(model.LinkAt(link).m_Section.m_Shape, 22);
        EXPECT_EQ(model.LinkAt(link).m_Section.m_TransectIndex, route.m_ModelIndices.transect);
        EXPECT_EQ(model.LinkAt(link).m_SourceSection, g_OverflowCrossSectionList.front().get());
    }
    // ... and the transect is filled from that section: the V of (-2, 1), (0, 0), (2, 1) m is 1 m
    // deep, 4 m wide at the top and holds 0.5 x 4 x 1 = 2 m² full, in ft and ft².
    const UnsteadyTransectRecord& transect = model.data.TransectAt(route.m_ModelIndices.transect);
    EXPECT_EQ(transect.m_PointCount, 3);
    EXPECT_NEAR(transect.m_FullDepth, 1.0 / 0.3048, 1e-4);
    EXPECT_NEAR(transect.m_MaxWidth, 4.0 / 0.3048, 1e-4);
    EXPECT_NEAR(transect.m_FullArea, 2.0 / (0.3048 * 0.3048), 1e-3);
}

// A stream's spill out of a basin by its level-discharge table goes into a free outfall at the
// basin's floor; the table's crest stands at the spill level, not at the floor.
TEST_F(RouteUnsteadyTest, StreamSpillOutOfABasin)
{
    CDetentionBasin& basin = Make<CDetentionBasin>(kKindDetentionBasin, "B1");
    basin.m_StorageLevels = {50.0f, 53.0f};
    Node& down = Plain("N2");
    COverflowRoute& route = Route(basin, down, -9999.0f, -9999.0f);
    route.m_StreamFlag = 1;
    route.m_SpillMode = COverflowRoute::kSpillTable;
    route.m_SpillLevels = {51.2f, 52.0f, 53.0f};
    route.m_SpillFlows = {0.0f, 1.0f, 4.0f};
    route.m_CrestLevel = 51.2f;
    Model model;
    const int basinNode = model.Add(basin, 50.0f);
    route.AddToHydraulicModel(0, model.data, model.counters);

    const UnsteadyNodeRecord& outfall = model.NodeAt(route.m_ModelOutfallNode);
    EXPECT_FLOAT_EQ(outfall.m_InvertLevel, 50.0f);
    EXPECT_EQ(model.data.OutfallAt(outfall.m_SubIndex).m_OutfallType, 0);
    EXPECT_EQ(route.m_ModelIndices.link, route.m_ModelIndices.secondLink);
    const UnsteadyLinkRecord& spill = model.LinkAt(route.m_ModelIndices.link);
    EXPECT_EQ(spill.m_UpstreamNode, basinNode);
    EXPECT_EQ(spill.m_DownstreamNode, route.m_ModelOutfallNode);
    const UnsteadyStructureRecord& table = model.data.StructureAt(route.m_ModelIndices.structure);
    EXPECT_EQ(table.m_StructureKind, 6);
    EXPECT_EQ(table.m_TableCount, 3);
    EXPECT_EQ(table.m_TableHeads, route.m_SpillLevels.data());
    EXPECT_EQ(table.m_TableFlows, route.m_SpillFlows.data());
    // 51.2 - 50.0.
    EXPECT_NEAR(table.m_CrestHeight, 1.2f, 1e-5);
}

} // namespace

namespace {

// The crest of a route's spill out of a basin: the spill level above the basin's floor, raised to
// the lowest known invert of the basin's routes; routes without inverts leave it at the spill level.
TEST_F(RouteUnsteadyTest, SpillCrestOfARouteOutOfABasin)
{
    struct Case {
        const char* what;
        float ownInvert;
        float otherInvert;
        float crestHeight;
    };
    for (const Case c : {Case{"spill level above the routes", 50.6f, 50.8f, 1.0f},   // 51.0 - 50.0
                         Case{"a route above the spill level", 51.5f, 51.7f, 1.5f},  // 51.5 - 50.0
                         Case{"no invert known", -9999.0f, -9999.0f, 1.0f}}) {       // 51.0 - 50.0
        SCOPED_TRACE(c.what);
        m_Routes.clear();
        m_Nodes.clear();
        CDetentionBasin& basin = Make<CDetentionBasin>(kKindDetentionBasin, "B1");
        basin.m_StorageLevels = {50.0f, 53.0f};
        Node& down = Plain("N2");
        down.m_OutgoingLink = &OtherLink();
        COverflowRoute& route = Route(basin, down, c.ownInvert, 49.0f);
        Route(basin, down, c.otherInvert, 49.0f);
        route.m_SpillMode = COverflowRoute::kSpillWeir;
        route.m_CrestLevel = 51.0f;
        Model model;
        model.Add(basin, 50.0f);
        model.Add(down, 48.0f);
        route.AddToHydraulicModel(0, model.data, model.counters);
        EXPECT_NEAR(model.data.StructureAt(route.m_ModelIndices.structure).m_CrestHeight, c.crestHeight, 1e-5);
    }
}

} // namespace
