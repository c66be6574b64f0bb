// The overflow route: construction and names, its record at each format and with results, refused
// damaged records, copies and working copies, the polyline after loading, the hooks the network
// reader and topology use, the data-complete rule and the renumbering of section ids.

#include "support/TestSupport.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectData.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "exchange/gis/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Globals.h"
#include "overflow/OverflowRoute.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Version.h"
#include "structures/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The routes read much of their surroundings from globals: file format, results flag, storm and
// step counts, models, sections. Each test starts from a new project and sets what it needs;
// TearDown puts back the globals listed there, so a new test that changes another one must see to
// it itself.
class OverflowRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs first, since the lines after it adjust the state it leaves. The tests count on its
        // default model being the Rational Method, type 4, at the head of g_HydrologicalModels.
        StartFreshProject();
        g_UnsteadyHydraulics = 0;
        g_LoadAborted = 0;
        g_OverflowCrossSectionList.clear();
    }
    void TearDown() override
    {
        // ReadRoute leaves the format of its last record behind, so the current one is put back
        // here.
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_OverflowCrossSectionList.clear();
        // The list owns what was added to it, so tests that use AddNode or AddShape need not
        // delete anything. This runs while the scripted services are still there.
        list.DeleteAll(nullptr);
    }

    // The node belongs to the list: the pointer is good until list.DeleteAll, after which a test
    // has to look the node up again.
    Node* AddNode(const std::string& name, double x, double y, int kind = kKindNode)
    {
        auto* node = new Node();
        node->SetName(name);
        node->m_Kind = kind;
        node->m_X = x;
        node->m_Y = y;
        list.AddShape(node);
        return node;
    }

    // The order of these members matters. useServices refers to services and so must come after
    // it; being destroyed in reverse order, it lets go before the services disappear.
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    shapelist list;
};

// Serialize both writes and reads, and the archive decides which: one made with CArchive::store
// collects bytes, one made from bytes, as in ReadInto, gives them back.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

void ReadInto(cadshape& element, const Bytes& bytes)
{
    CArchive ar(bytes, "route.pvx");
    element.Serialize(ar);
    // Without this a reader that stopped before the end of the record would pass, although in a
    // whole file the next element would then start in the wrong place.
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

// A route of three vertices with a value in every stored field.
void FillRoute(COverflowRoute& route)
{
    route.SetName("OF7");
    route.m_Length = 42.0f;
    route.m_UpstreamInvert = 12.0f;
    route.m_DownstreamInvert = 11.5f;
    route.AppendVertex(10.5, 20.25);
    route.AppendVertex(30.0, 40.0);
    route.AppendVertex(50.0, 45.0);
    // As drawn: the link's end points and position follow the middle segment.
    route.FindMiddleVertex();
    // Needs the middle vertex found just before. With three vertices that is the second, (30, 40),
    // and its segment runs to (50, 45), so the link's X becomes 40, the value the round trip
    // expects.
    route.SetDirectionFromSegment(route.GetMiddleVertex());
    route.m_TravelTime = 3.5f;
    route.m_SpillMode = COverflowRoute::kSpillTable;
    route.m_WeirCoefficient = 1.7f;
    route.m_CrestLength = 3.0f;
    route.m_CrestLevel = 10.2f;
    // Levels and flows are parallel lists, one entry of each per row, so they must be kept at the
    // same length.
    route.m_SpillLevels = {10.2f, 10.5f, 11.0f};
    route.m_SpillFlows = {0.0f, 0.8f, 2.5f};
    route.m_SectionId = 4;
    route.m_Slope = "2.5";
    route.m_DownstreamAreaShare = 30.0f;
    route.m_SafeDepthMajor = 0.25f;
    route.m_SafeDepthMinor = 0.2f;
    route.m_SafeDepthVelocity = 0.5f;
    route.m_SafeDepthMode = 1;
    route.m_StreamLagFactor = "1.3";
    route.m_ReachLength = "55";
    route.m_RoutingTexts[0] = "a";
    route.m_RoutingTexts[1] = "0.8";
    route.m_RoutingTexts[2] = "1.2";
    route.m_RoutingMethod = COverflowRoute::kRoutingXAy;
    route.m_KcMSource = 1;
    route.m_ChannelCondition = 2;
    route.m_SagWeirType = COverflowRoute::kSagWeirTable;
    route.m_SagWeirTexts[0] = "4";
    route.m_SagWeirTexts[1] = "0.1";
    route.m_SagWeirTexts[2] = "12";
    route.m_SagWeirDepths = {0.15f, 0.3f};
    route.m_SagWeirFlows = {0.3f, 0.9f};
    route.m_RoutePeakFlow = 0.9f;
    route.m_TravelTimeMode = 1;
    route.m_LengthMeasureMode = 0;
}

// The points come in list order, which starts at the downstream end and finishes at the upstream
// end.
std::vector<std::pair<double, double>> Vertices(const COverflowRoute& route)
{
    std::vector<std::pair<double, double>> points;
    for (const PolyPoint* v = route.GetFirstVertex(); v; v = v->m_Next) points.emplace_back(v->m_X, v->m_Y);
    return points;
}

// The link part of a route record (kind 5) as a file of that version holds it: length 10, inverts
// 5 and 4.5, node names "N1" and "N2" from 99.09 on.
RecordBytes LinkRecord(double v, int kind = kKindOverflowRoute, const Bytes& linkResults = {})
{
    return LinkRecordOf(v, kind, {}, linkResults);
}

// The first appearance of the vertex class in a stream, then later vertices by the class's index 1.
Bytes VertexTag(bool first)
{
    // The high bit marks a reference to a class already in the stream and the low bits are its
    // index. Index 1 holds because no other class comes earlier in these records; the first vertex
    // then gets object index 2.
    if (!first) return {0x01, 0x80};
    // The 9 is the length of the class name PolyPoint, whose characters follow; a renamed class
    // would need both changed.
    Bytes tag = {0xFF, 0xFF, 0x00, 0x00, 9, 0};
    for (char c : std::string("PolyPoint")) tag.push_back(static_cast<std::uint8_t>(c));
    return tag;
}

void AppendVertex(RecordBytes& bytes, double v, bool first, int x, int y)
{
    bytes.Append(VertexTag(first));
    // The newest format is tested first, because a version above 2001.1 is above 2000.13 as well.
    // A vertex takes 16 bytes as doubles and 8 in the two older forms.
    if (v > 2001.1)
        bytes.Double(x).Double(y);
    else if (v > 2000.13)
        bytes.Float(static_cast<float>(x)).Float(static_cast<float>(y));
    else
        bytes.Int(x).Int(y);
}

// Where a hand-made record is to be damaged.
struct Damage {
    // These defaults are the true numbers of rows that RoutePart writes. Changing one alters just
    // the count in the record, not the rows behind it, so the reader meets a count its data does
    // not support.
    std::int32_t spillRows = 2;
    std::int32_t sagRows = 1;
};

// The route part as a file of version v holds it: vertices (0, 0), (10, 0), (10, 20); travel time
// 12.5; spill mode 1 with two rows; names "Up", "Down"; section 4, slope "2.5", share 30; safe
// values 0.25, 0.2, 0.5 with mode 1; routing texts and method 6; Kc and m model "RORB model" chosen;
// stream flag 1 where a file holds it; channel condition 2; sag-pit weir type 2 with one row; peak
// flow 0.9; own position (250, 260) for kinds above 14; travel-time mode 0; length-measure mode 0.
RecordBytes RoutePart(double v, int kind = kKindOverflowRoute, Damage damage = {})
{
    // Each bound names the last format without the item, so the comparisons are strict: a 2001.062
    // record has no routing texts, a 2001.1 record has. The items must stay in this order, since
    // nothing in the bytes marks where one ends.
    RecordBytes bytes;
    bytes.Int(3);
    AppendVertex(bytes, v, true, 0, 0);
    AppendVertex(bytes, v, false, 10, 0);
    AppendVertex(bytes, v, false, 10, 20);
    bytes.Float(12.5f);
    if (v > 1.1) {
        bytes.Raw16(1).Float(1.7f).Float(3.0f).Float(10.2f).Int(damage.spillRows);
        bytes.Float(10.2f).Float(0.0f).Float(10.5f).Float(0.8f);
    }
    // These come on top of the names N1 and N2 in the link part, and differ from them so that a
    // test can tell which pair the reader kept.
    if (v > 99.19) bytes.Text("Up").Text("Down");
    if (v > 2000.2) bytes.Int(4).Text("2.5").Float(30.0f);
    if (v > 2001) bytes.Float(0.25f).Float(0.2f).Float(0.5f).Int(1);
    if (v > 2001.062) bytes.Text("1.3").Text("55").Text("a").Text("0.8").Text("1.2").Int(6);
    // A text the reader passes over without keeping it. Formats after 2002.01 still hold its
    // place, and the writer puts an empty text there.
    if (v > 2002.01) bytes.Text("dropped");
    if (v > 2002.08) bytes.Text("RORB model").Int(1);
    // The stream flag is stored in a narrow range of formats, above 2002.081 up to 2002.082.
    // Missing it would shift the channel condition by four bytes.
    if (v > 2002.081 && v <= 2002.082) bytes.Int(1);
    if (v > 2002.081) bytes.Int(2);
    // The row count comes before the weir type and the three texts, while the rows themselves come
    // after them.
    if (v > 2006.05) {
        bytes.Int(damage.sagRows).Int(2).Text("4").Text("0.1").Text("12");
        bytes.Float(0.15f).Float(0.3f);
    }
    if (v > 2009.03) bytes.Float(0.9f);
    // Only kinds above kKindHeadwall have a stored position; a plain route takes its position from
    // the middle segment of its polyline.
    if (kind > kKindHeadwall && v > 2012.12) bytes.Double(250).Double(260);
    if (v > 2016.01) bytes.Int(0);
    if (v > 2018.04) bytes.Int(0);
    return bytes;
}

RecordBytes RouteRecord(double v, int kind = kKindOverflowRoute, Damage damage = {})
{
    return LinkRecord(v, kind).Append(RoutePart(v, kind, damage).Get());
}

// The format is taken from g_FileVersion, so it is set before reading. The route is new for each
// call, so items the record lacks show the values the constructor or the reader gives them.
std::unique_ptr<COverflowRoute> ReadRoute(const char* version, const RecordBytes& bytes)
{
    g_FileVersion = version;
    auto route = std::make_unique<COverflowRoute>();
    CArchive ar(bytes.Get(), "old.pvx");
    route->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << version;
    return route;
}

// ---------------------------------------------------------------------------------------------

TEST_F(OverflowRouteTest, ConstructorsSetTheDefaultsAndTheNames)
{
    g_OverflowRouteNameCounter = 4;
    COverflowRoute read;
    EXPECT_EQ(g_OverflowRouteNameCounter, 5);   // every route counts, named or not
    EXPECT_EQ(read.m_Kind, kKindOverflowRoute);
    EXPECT_EQ(read.m_IsLink, 1);
    EXPECT_EQ(read.GetVertexCount(), 0);
    EXPECT_EQ(read.CountSegments(), 0);
    EXPECT_EQ(read.m_LengthMeasureMode, 1);
    EXPECT_EQ(read.m_SpillMode, COverflowRoute::kSpillNotChosen);
    EXPECT_EQ(read.m_TravelTimeMode, 0);
    EXPECT_EQ(read.m_SagWeirType, -1);
    EXPECT_EQ(read.m_SagWeirTexts[2], "10");
    EXPECT_EQ(read.m_RoutingMethod, COverflowRoute::kRoutingTranslation);
    EXPECT_EQ(read.m_SafeDepthMajor, 0.3f);
    EXPECT_EQ(read.m_SafeDepthMinor, 0.3f);
    EXPECT_EQ(read.m_SafeDepthVelocity, 0.6f);
    EXPECT_EQ(read.m_SectionId, -1);
    EXPECT_EQ(read.m_DownstreamAreaShare, -1.0f);
    EXPECT_EQ(read.m_WeirCoefficient, -1.0f);
    EXPECT_EQ(read.m_CrestLength, -1.0f);
    EXPECT_EQ(read.m_CrestLevel, -1.0f);
    EXPECT_EQ(read.m_Slope, "");

    // The drawing constructor takes the first section whose name holds "Dummy" and the slope "1".
    for (auto [name, id] : {std::pair{"Kerb", 0}, std::pair{"My Dummy", 7}, std::pair{"Dummy 2", 8}}) {
        // Kerb must not match, My Dummy matches although the word is not at the start, and Dummy 2
        // must lose because it comes later in the list.
        auto section = std::make_unique<CCrossSection>();
        section->m_Name = name;
        section->m_Id = id;
        g_OverflowCrossSectionList.push_back(std::move(section));
    }
    COverflowRoute drawn(nullptr, CPoint(12, 34));
    // The name takes the counter as it stood before this route: 5 after the first constructor, so
    // OF5, and the counter goes on to 6.
    EXPECT_EQ(drawn.GetName(), "OF5");
    EXPECT_EQ(g_OverflowRouteNameCounter, 6);
    EXPECT_EQ(Vertices(drawn), (std::vector<std::pair<double, double>>{{12, 34}}));
    EXPECT_EQ(drawn.m_SectionId, 7);
    EXPECT_EQ(drawn.m_Slope, "1");

    // With no section to choose, the drawing constructor leaves the id at -1 and the slope empty
    // instead of pairing a slope with no section.
    g_OverflowCrossSectionList.clear();
    COverflowRoute withoutDummy(nullptr, CPoint(0, 0));
    EXPECT_EQ(withoutDummy.GetName(), "OF6");
    EXPECT_EQ(withoutDummy.m_SectionId, -1);
    EXPECT_EQ(withoutDummy.m_Slope, "");
}

TEST_F(OverflowRouteTest, RecordRoundTripsByteForByte)
{
    // The two kinds differ in the record: the pump carries a position of its own, the route does
    // not.
    for (int kind : {kKindOverflowRoute, kKindPump}) {
        SCOPED_TRACE(kind);
        COverflowRoute route;
        FillRoute(route);
        route.m_Kind = kind;
        if (kind == kKindPump) {
            // Pump-like links keep a position of their own.
            route.m_X = 250.0;
            route.m_Y = 260.0;
        }
        const Bytes written = Write(route);

        COverflowRoute read;
        ReadInto(read, written);
        // Comparing the bytes covers each stored field at once; the checks that follow say which
        // one is wrong when it fails and show that the values were really taken in.
        EXPECT_EQ(Write(read), written);
        EXPECT_EQ(read.m_Kind, kind);
        EXPECT_EQ(Vertices(read), Vertices(route));
        EXPECT_EQ(read.m_SpillFlows, route.m_SpillFlows);
        EXPECT_EQ(read.m_SagWeirDepths, route.m_SagWeirDepths);
        EXPECT_EQ(read.m_SagWeirTexts[1], "0.1");
        EXPECT_EQ(read.m_RoutingTexts[2], "1.2");
        EXPECT_EQ(read.m_LengthMeasureMode, 0);
        // The pump keeps the stored 250. The route's 40 is the midpoint of its middle segment,
        // from x = 30 to x = 50.
        EXPECT_EQ(read.m_X, kind == kKindPump ? 250.0 : 40.0);
    }
}

TEST_F(OverflowRouteTest, RecordLaysOutTheRoutePartAfterTheLinkPart)
{
    // A pump-like kind carries its own position; the current format holds every item.
    COverflowRoute route;
    route.m_Kind = kKindPump;
    route.SetName("L1");
    route.AppendVertex(0, 0);
    route.AppendVertex(10, 0);
    route.AppendVertex(10, 20);
    route.m_TravelTime = 12.5f;
    route.m_SpillMode = COverflowRoute::kSpillTable;
    route.m_WeirCoefficient = 1.7f;
    route.m_CrestLength = 3.0f;
    route.m_CrestLevel = 10.2f;
    route.m_SpillLevels = {10.2f, 10.5f};
    route.m_SpillFlows = {0.0f, 0.8f};
    route.m_SectionId = 4;
    route.m_Slope = "2.5";
    route.m_DownstreamAreaShare = 30.0f;
    route.m_SafeDepthMajor = 0.25f;
    route.m_SafeDepthMinor = 0.2f;
    route.m_SafeDepthVelocity = 0.5f;
    route.m_SafeDepthMode = 1;
    route.m_StreamLagFactor = "1.3";
    route.m_ReachLength = "55";
    route.m_RoutingTexts[0] = "a";
    route.m_RoutingTexts[1] = "0.8";
    route.m_RoutingTexts[2] = "1.2";
    route.m_RoutingMethod = 6;
    auto* model = new CLossModel("RORB model", 6);
    g_HydrologicalModels.AddTail(model);
    // The record holds the model's name, not the pointer, which is why it must be the same text as
    // in RoutePart.
    route.m_KcMModel = model;
    route.m_KcMSource = 1;
    route.m_ChannelCondition = 2;
    route.m_SagWeirType = 2;
    route.m_SagWeirTexts[0] = "4";
    route.m_SagWeirTexts[1] = "0.1";
    route.m_SagWeirTexts[2] = "12";
    route.m_SagWeirDepths = {0.15f};
    route.m_SagWeirFlows = {0.3f};
    route.m_RoutePeakFlow = 0.9f;
    route.m_X = 250;
    route.m_Y = 260;
    route.m_LengthMeasureMode = 0;

    // The first part of the expected record is written by a plain link with the same link data.
    // That leaves the link's own layout to its own tests and checks here just what the route adds.
    CConveyance link;
    link.CopyLinkData(&route);
    // The id is part of the record and belongs to the element, so it is set by hand to make the
    // two link parts agree.
    link.m_Id = route.m_Id;
    Bytes expected = Write(link);
    // The written text where older formats held a dropped one is empty.
    RecordBytes part = RoutePart(2020.05, kKindPump);
    Bytes routePart = part.Get();
    const std::string dropped = "dropped";
    const auto at = std::search(routePart.begin(), routePart.end(), dropped.begin(), dropped.end());
    // Must hold before the next step, which writes to the byte in front of the match.
    ASSERT_NE(at, routePart.end());
    *(at - 1) = 0;
    // The byte before the characters is the text's length, now 0. Taking out the seven characters
    // leaves an empty text, which is a single 0 byte.
    routePart.erase(at, at + static_cast<long>(dropped.size()));
    // The names written are those of the attached nodes: none here.
    const std::string names = "\x02Up\x04" "Down";
    // The search includes the two length bytes, 2 and 4, so it finds the pair of names as a whole
    // and not the letters somewhere else.
    const auto namesAt = std::search(routePart.begin(), routePart.end(), names.begin(), names.end());
    ASSERT_NE(namesAt, routePart.end());
    const auto erased = routePart.erase(namesAt, namesAt + static_cast<long>(names.size()));
    // Two empty texts, one 0 byte each, go where the seven bytes of the names were. erase returns
    // that place, since the old iterator is no longer valid.
    routePart.insert(erased, {0, 0});
    expected.insert(expected.end(), routePart.begin(), routePart.end());
    EXPECT_EQ(Write(route), expected);
}

TEST_F(OverflowRouteTest, RecordFieldsAtTheirFormats)
{
    // Two models of the same name: the last one is taken; a name differing in case is not.
    auto* first = new CLossModel("RORB model", 6);
    auto* last = new CLossModel("RORB model", 6);
    g_HydrologicalModels.AddTail(first);
    g_HydrologicalModels.AddTail(last);
    g_HydrologicalModels.AddTail(new CLossModel("rorb model", 6));

    struct Case {
        const char* version;   // vertices: integers to 2000.13, floats to 2001.1, then doubles
        // Each flag says whether the record holds that item. Where it is false, the checks below
        // expect the value an older file gives, which is mostly but not always the constructor's.
        bool spill, names, section, safe, routing, kcm, channel, sag, peak, travelMode, measureMode;
        int streamFlag;
    };
    // The formats sit on both sides of each bound in RoutePart, so turning a > into a >= in the
    // reader fails at least one row.
    const std::vector<Case> cases = {
        {"1.1", false, false, false, false, false, false, false, false, false, false, false, 0},
        {"99.19", true, false, false, false, false, false, false, false, false, false, false, 0},
        {"2000.13", true, true, false, false, false, false, false, false, false, false, false, 0},
        {"2000.2", true, true, false, false, false, false, false, false, false, false, false, 0},
        {"2001", true, true, true, false, false, false, false, false, false, false, false, 0},
        {"2001.05", true, true, true, true, false, false, false, false, false, false, false, 0},
        {"2001.062", true, true, true, true, false, false, false, false, false, false, false, 0},
        {"2001.1", true, true, true, true, true, false, false, false, false, false, false, 1},
        {"2002.08", true, true, true, true, true, false, false, false, false, false, false, 1},
        {"2002.081", true, true, true, true, true, true, false, false, false, false, false, 1},
        {"2002.0815", true, true, true, true, true, true, true, false, false, false, false, 1},
        {"2002.082", true, true, true, true, true, true, true, false, false, false, false, 1},
        {"2002.083", true, true, true, true, true, true, true, false, false, false, false, 1},
        {"2006.05", true, true, true, true, true, true, true, false, false, false, false, 1},
        {"2006.06", true, true, true, true, true, true, true, true, false, false, false, 1},
        {"2009.03", true, true, true, true, true, true, true, true, false, false, false, 1},
        {"2009.04", true, true, true, true, true, true, true, true, true, false, false, 1},
        {"2016.01", true, true, true, true, true, true, true, true, true, false, false, 1},
        {"2016.02", true, true, true, true, true, true, true, true, true, true, false, 1},
        {"2018.04", true, true, true, true, true, true, true, true, true, true, false, 1},
        {"2018.05", true, true, true, true, true, true, true, true, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The formats are compared as numbers, so 2002.0815 lies between 2002.081 and 2002.082.
        const double v = VersionNumber(c.version);
        auto route = ReadRoute(c.version, RouteRecord(v));
        EXPECT_EQ(Vertices(*route), (std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 20}}));
        // The link's end points and position follow the middle segment: from (10, 20) to (10, 0).
        EXPECT_EQ(route->m_StartY, 20.0);
        EXPECT_EQ(route->m_EndY, 0.0);
        EXPECT_EQ(route->m_Y, 10.0);
        // A travel time the program computed (mode 0) is computed again: section 4 is not in the data
        // base, which gives 0.01.
        EXPECT_EQ(route->m_TravelTime, c.travelMode ? 0.01f : 12.5f);
        // Without stored spill data the mode stays at 2, not chosen, and the crest level at the
        // unset -1.
        EXPECT_EQ(route->m_SpillMode, c.spill ? 1 : 2);
        EXPECT_EQ(route->GetSpillRowCount(), c.spill ? 2 : 0);
        EXPECT_EQ(route->m_CrestLevel, c.spill ? 10.2f : -1.0f);
        // There are three outcomes: the route's own names win where they are stored, 99.19 falls
        // back to the link's N1, and 1.1 has no names.
        EXPECT_EQ(route->m_UpstreamNodeName, c.names ? "Up" : (v > 99.08 ? "N1" : ""));
        EXPECT_EQ(route->m_SectionId, c.section ? 4 : -1);
        EXPECT_EQ(route->m_Slope, c.section ? "2.5" : "");
        EXPECT_EQ(route->m_DownstreamAreaShare, c.section ? 30.0f : -1.0f);
        EXPECT_EQ(route->m_SafeDepthMinor, c.safe ? 0.2f : 0.3f);
        EXPECT_EQ(route->m_SafeDepthMode, c.safe ? 1 : 0);
        EXPECT_EQ(route->m_RoutingMethod, c.routing ? 6 : 0);
        EXPECT_EQ(route->m_ReachLength, c.routing ? "55" : "");
        EXPECT_EQ(route->m_RoutingTexts[1], c.routing ? "0.8" : "");
        // Up to 2001.062 the method is not stored and the flag stays 0. From 2001.1 method 6 makes
        // the route a stream, so the flag is 1 even where the file holds none.
        EXPECT_EQ(route->m_StreamFlag, c.streamFlag);
        EXPECT_EQ(route->m_KcMModel, c.kcm ? last : nullptr);
        EXPECT_EQ(route->m_KcMSource, c.kcm ? 1 : 0);
        EXPECT_EQ(route->m_ChannelCondition, c.channel ? 2 : 0);
        EXPECT_EQ(route->m_SagWeirType, c.sag ? 2 : -1);
        EXPECT_EQ(route->GetSagWeirRowCount(), c.sag ? 1 : 0);
        EXPECT_EQ(route->m_SagWeirTexts[2], c.sag ? "12" : "10");
        EXPECT_EQ(route->m_RoutePeakFlow, c.peak ? 0.9f : 0.0f);
        // An older file gives mode 1, not the constructor's 0: its travel time counts as typed and
        // is kept at 12.5 instead of being computed again.
        EXPECT_EQ(route->m_TravelTimeMode, c.travelMode ? 0 : 1);
        EXPECT_EQ(route->m_LengthMeasureMode, c.measureMode ? 0 : 1);
    }
}

TEST_F(OverflowRouteTest, StreamFlagOfOneFormatComesBeforeTheChannelCondition)
{
    // 2002.0815 holds a stream flag and the channel condition; the flag is read from the file even
    // when the routing method does not make the route a stream.
    for (auto [version, flag] : {std::pair{"2002.0815", 0}, std::pair{"2002.0815", 1}}) {
        const double v = VersionNumber(version);
        RecordBytes bytes = LinkRecord(v);
        bytes.Int(1);
        AppendVertex(bytes, v, true, 5, 5);
        bytes.Float(1.0f).Raw16(0).Float(1.7f).Float(3.0f).Float(10.2f).Int(0);
        bytes.Text("Up").Text("Down").Int(-1).Text("").Float(50.0f);
        bytes.Float(0.3f).Float(0.3f).Float(0.6f).Int(0);
        bytes.Text("").Text("").Text("").Text("").Text("").Int(0);
        // In order: the dropped text, the model name, the Kc and m source, the stream flag and the
        // channel condition. The 3 differs from both flags, so a reader that skipped the flag
        // would report 0 or 1 as the channel condition.
        bytes.Text("").Text("").Int(0).Int(flag).Int(3);
        auto route = ReadRoute(version, bytes);
        EXPECT_EQ(route->m_StreamFlag, flag);
        EXPECT_EQ(route->m_ChannelCondition, 3);
        EXPECT_EQ(route->m_RoutingMethod, 0);
        EXPECT_EQ(route->GetVertexCount(), 1);
        // A single vertex is a valid route, with no segment.
        EXPECT_EQ(route->CountSegments(), 0);
    }
}

TEST_F(OverflowRouteTest, PumpPositionIsStoredAfter201212)
{
    for (auto [version, stored] : {std::pair{"2012.12", false}, std::pair{"2012.13", true}}) {
        SCOPED_TRACE(version);
        const double v = VersionNumber(version);
        auto route = ReadRoute(version, RouteRecord(v, kKindPump));
        EXPECT_EQ(route->m_Kind, kKindPump);
        // Pump-like links keep the position of their element record, or the stored one.
        EXPECT_EQ(route->m_X, stored ? 250.0 : 5.0);
        EXPECT_EQ(route->m_Y, stored ? 260.0 : 0.0);
    }
}

TEST_F(OverflowRouteTest, ResultSeriesRoundTripWithAbsentStorms)
{
    auto* model = new CLossModel("Paved and grassed", 3);
    g_HydrologicalModels.AddTail(model);
    // The Rational Method stores no results, so the default model must be another type for the
    // series to be written.
    g_DefaultHydrologicalModel = model;
    g_ResultsAvailable = 1;
    g_RunStormCount = 3;
    // The series carry no length of their own: the number of values for a storm comes from here,
    // both in writing and in reading, and the arrays below must have these sizes.
    g_StepCounts[0] = 4;
    g_StepCounts[1] = 2;
    g_StepCounts[2] = 3;

    COverflowRoute route;
    FillRoute(route);
    route.m_OutflowSeriesPerStorm.AddTail(new float[4]{1, 2, 3, 4});
    // A storm without results keeps its place as a null entry. Leaving it out would make the third
    // storm's series look like the second's.
    route.m_OutflowSeriesPerStorm.AddTail(nullptr);
    route.m_OutflowSeriesPerStorm.AddTail(new float[3]{7, 8, 9});
    route.m_PitOverflowSeriesPerStorm.AddTail(new float[4]{0.5f, 0.25f, 0, 0});
    route.m_PitOverflowSeriesPerStorm.AddTail(nullptr);
    route.m_PitOverflowSeriesPerStorm.AddTail(nullptr);
    const Bytes written = Write(route);

    COverflowRoute read;
    ReadInto(read, written);
    EXPECT_EQ(Write(read), written);
    ASSERT_EQ(read.m_OutflowSeriesPerStorm.GetCount(), 3);
    ASSERT_EQ(read.m_PitOverflowSeriesPerStorm.GetCount(), 3);
    // GetNext returns the entry at pos and moves pos on, so the three calls give the storms in
    // order.
    POSITION pos = read.m_OutflowSeriesPerStorm.GetHeadPosition();
    const float* storm0 = read.m_OutflowSeriesPerStorm.GetNext(pos);
    const float* storm1 = read.m_OutflowSeriesPerStorm.GetNext(pos);
    const float* storm2 = read.m_OutflowSeriesPerStorm.GetNext(pos);
    ASSERT_NE(storm0, nullptr);
    EXPECT_EQ(storm0[3], 4.0f);
    EXPECT_EQ(storm1, nullptr);
    ASSERT_NE(storm2, nullptr);
    EXPECT_EQ(storm2[2], 9.0f);
    EXPECT_EQ(read.m_PitOverflowSeriesPerStorm.GetHead()[1], 0.25f);
    EXPECT_EQ(read.m_PitOverflowSeriesPerStorm.GetTail(), nullptr);

    // With the Rational Method as default model no results are stored.
    g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    ASSERT_EQ(g_DefaultHydrologicalModel->m_Type, 4);
    COverflowRoute plain;
    FillRoute(plain);
    // The bytes written with results switched off are the yardstick; switched on again, the
    // Rational Method must add nothing to them, not even flags for absent storms.
    g_ResultsAvailable = 0;
    const Bytes withoutResults = Write(plain);
    g_ResultsAvailable = 1;
    EXPECT_EQ(Write(plain), withoutResults);
}

TEST_F(OverflowRouteTest, OlderResultBlocksHoldEverySeries)
{
    auto* model = new CLossModel("Paved and grassed", 3);
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 2;

    // 2008.07: the outflow series without a presence flag and no pit overflow series; 2016.05: both
    // series without flags.
    for (auto [version, pit] : {std::pair{"2008.07", false}, std::pair{"2016.05", true}}) {
        SCOPED_TRACE(version);
        const double v = VersionNumber(version);
        // The link's results: from 2016.05 a peak row of the one storm; its hydrograph, always present.
        RecordBytes linkResults;
        // The row of four peak values is in the 2016.05 record but not in the 2008.07 one. The two
        // values after it are the link's hydrograph, one for each of the two steps.
        if (v > 2016.04) linkResults.Float(0).Float(0).Float(0).Float(0);
        linkResults.Float(0).Float(0);
        RecordBytes bytes = LinkRecord(v, kKindOverflowRoute, linkResults.Get());
        bytes.Int(1);
        AppendVertex(bytes, v, true, 5, 5);
        bytes.Float(1.0f).Raw16(0).Float(1.7f).Float(3.0f).Float(10.2f).Int(0);
        bytes.Text("Up").Text("Down").Int(-1).Text("").Float(50.0f);
        bytes.Float(0.3f).Float(0.3f).Float(0.6f).Int(0);
        bytes.Text("").Text("").Text("").Text("").Text("").Int(0);
        bytes.Text("").Text("").Int(0).Int(0);
        // The series stand between the channel condition and the sag-pit weir data. A reader that
        // expected a presence flag here would take the first value, 1.5, for the flag and be out
        // of step from then on.
        bytes.Float(1.5f).Float(2.5f);
        if (pit) bytes.Float(0.1f).Float(0.2f);
        bytes.Int(0).Int(-1).Text("").Text("").Text("10");
        if (v > 2009.03) bytes.Float(0.0f);
        if (v > 2016.01) bytes.Int(1);
        auto route = ReadRoute(version, bytes);
        ASSERT_EQ(route->m_OutflowSeriesPerStorm.GetCount(), 1);
        EXPECT_EQ(route->m_OutflowSeriesPerStorm.GetHead()[1], 2.5f);
        // A file without pit overflow still gives the storm a null entry, so both lists keep one
        // entry per storm.
        ASSERT_EQ(route->m_PitOverflowSeriesPerStorm.GetCount(), 1);
        if (pit)
            EXPECT_EQ(route->m_PitOverflowSeriesPerStorm.GetHead()[1], 0.2f);
        else
            EXPECT_EQ(route->m_PitOverflowSeriesPerStorm.GetHead(), nullptr);
    }
}

TEST_F(OverflowRouteTest, DamagedRecordsAreClearReadErrors)
{
    const double v = 2020.05;
    struct Case {
        const char* what;
        RecordBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"negative vertex count", LinkRecord(v).Int(-1)});
    // The count claims 100 million vertices while eight bytes follow, so the reader has to fail on
    // the data it finds and not trust the count.
    cases.push_back({"vertex count beyond the file", LinkRecord(v).Int(100000000).Float(0).Float(0)});
    // A tag of 0 is how an archive stores a null object; the vertex list can't hold one.
    cases.push_back({"null vertex", LinkRecord(v).Int(1).Raw16(0)});
    {
        RecordBytes bytes = LinkRecord(v).Int(2);
        AppendVertex(bytes, v, true, 0, 0);
        bytes.Raw16(2);   // the first vertex again, by its object index
        cases.push_back({"a vertex twice", bytes});
    }
    {
        RecordBytes bytes = LinkRecord(v).Int(2);
        AppendVertex(bytes, v, true, 0, 0);
        cases.push_back({"record ends among the vertices", bytes});
    }
    // The first number in the braces replaces the spill row count and the second the sag-pit weir
    // row count; the other keeps its true value, so one fault is tested at a time.
    cases.push_back({"negative spill rows", RouteRecord(v, kKindOverflowRoute, {-3, 1})});
    cases.push_back({"spill rows beyond the file", RouteRecord(v, kKindOverflowRoute, {50000000, 1})});
    cases.push_back({"negative weir rows", RouteRecord(v, kKindOverflowRoute, {2, -1})});
    cases.push_back({"weir rows beyond the file", RouteRecord(v, kKindOverflowRoute, {2, 70000000})});
    {
        RecordBytes bytes = RouteRecord(v);
        Bytes cut = bytes.Get();
        // The last item is the four-byte length-measure mode, so one byte of it is left and the
        // fault lies at the very end of the record.
        cut.resize(cut.size() - 3);
        cases.push_back({"record ends early", RecordBytes().Append(cut)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_FileVersion = "2020.05";
        // Declared outside the try block, so a route left half read is also destroyed, and the
        // destructor has to cope with whatever was loaded.
        COverflowRoute route;
        CArchive ar(c.bytes.Get(), "damaged.pvx");
        try {
            route.Serialize(ar);
            ADD_FAILURE() << "read without error";
        } catch (const CArchiveException& e) {
            // The error carries the name given to the archive, which is what lets a user be told
            // which file is damaged.
            EXPECT_EQ(e.GetFileName(), "damaged.pvx");
        }
    }
}

TEST_F(OverflowRouteTest, CopyRouteDataCopiesTheRouteButNotItsResults)
{
    COverflowRoute source;
    FillRoute(source);
    // The fields from here to m_CarriedUphill are not set by FillRoute. Some are copied and some
    // are not, so each needs a value that differs from a new route's.
    source.m_StreamFlag = 1;
    source.m_PreviousStepInflow = 1;
    source.m_ModelOutfallNode = 8;
    source.m_SavedRoutingMethod = 3;
    source.m_Unsafe = 1;
    source.m_CarriedUphill = 1;
    source.m_UpstreamNodeName = "Up";

    COverflowRoute target;
    // The target starts with a vertex and longer tables of its own: the copy must replace them,
    // not add to them or leave rows over.
    target.AppendVertex(1, 1);
    target.m_SpillLevels = {1, 2, 3, 4};
    target.m_SpillFlows = {1, 2, 3, 4};
    target.CopyRouteData(&source);

    EXPECT_EQ(target.GetName(), "OF7");
    EXPECT_EQ(Vertices(target), Vertices(source));
    // The vertices must be new objects. If the two routes shared them, deleting one route would
    // leave the other with freed memory.
    EXPECT_NE(target.GetFirstVertex(), source.GetFirstVertex());
    ASSERT_NE(target.GetMiddleVertex(), nullptr);
    EXPECT_EQ(target.GetMiddleVertex()->m_X, 30.0);
    EXPECT_EQ(target.m_SpillLevels, source.m_SpillLevels);
    EXPECT_EQ(target.m_SpillFlows, source.m_SpillFlows);
    EXPECT_EQ(target.m_SagWeirFlows, source.m_SagWeirFlows);
    EXPECT_EQ(target.m_SagWeirTexts[0], "4");
    EXPECT_EQ(target.m_SagWeirTexts[2], "12");
    EXPECT_EQ(target.m_RoutingTexts[1], "0.8");
    EXPECT_EQ(target.m_ReachLength, "55");
    EXPECT_EQ(target.m_Slope, "2.5");
    EXPECT_EQ(target.m_SectionId, 4);
    EXPECT_EQ(target.m_Length, 42.0f);
    EXPECT_EQ(target.m_UpstreamInvert, 12.0f);
    EXPECT_EQ(target.m_StreamFlag, 1);
    EXPECT_EQ(target.m_PreviousStepInflow, 1);
    EXPECT_EQ(target.m_ModelOutfallNode, 8);
    EXPECT_EQ(target.m_SavedRoutingMethod, 3);
    EXPECT_EQ(target.m_SafeDepthVelocity, 0.5f);
    EXPECT_EQ(target.m_TravelTimeMode, 1);
    // Not copied.
    EXPECT_EQ(target.m_LengthMeasureMode, 1);
    EXPECT_EQ(target.m_RoutePeakFlow, 0.0f);
    EXPECT_EQ(target.m_Unsafe, 0);
    EXPECT_EQ(target.m_CarriedUphill, 0);
    EXPECT_EQ(target.m_UpstreamNodeName, "");
}

TEST_F(OverflowRouteTest, WorkingCopiesCountNamesAndMergeTheirSeries)
{
    COverflowRoute route;
    FillRoute(route);
    // Set after the route is built, since its constructor counts as well. Ten copies then take the
    // counter from 3 to 13, so working copies use up route names.
    g_OverflowRouteNameCounter = 3;
    route.CreateWorkingCopies(10);
    EXPECT_EQ(g_OverflowRouteNameCounter, 13);
    ASSERT_EQ(route.GetWorkingCopyCount(), 10);
    COverflowRoute drawn(nullptr, CPoint(0, 0));
    EXPECT_EQ(drawn.GetName(), "OF13");

    // A second call replaces the ten copies instead of adding two more, so pointers to earlier
    // copies are no longer good.
    route.CreateWorkingCopies(2);
    ASSERT_EQ(route.GetWorkingCopyCount(), 2);
    auto* copy0 = dynamic_cast<COverflowRoute*>(route.GetWorkingCopy(0));
    auto* copy1 = dynamic_cast<COverflowRoute*>(route.GetWorkingCopy(1));
    ASSERT_NE(copy0, nullptr);
    ASSERT_NE(copy1, nullptr);
    EXPECT_EQ(copy0->m_Master, &route);
    EXPECT_EQ(Vertices(*copy1), Vertices(route));

    // Each storm task fills its copy; the copy's list holds its current arrays.
    float* outflow0 = new float[3]{1, 2, 3};
    float* outflow1 = new float[3]{4, 5, 6};
    float* pit1 = new float[3]{0.1f, 0.2f, 0.3f};
    // The same array is entered as the current series and in the list. It is still one array, so
    // merging and deleting must treat it as one.
    copy0->m_CurrentOutflowSeries = outflow0;
    copy0->m_OutflowSeriesPerStorm.AddTail(outflow0);
    copy0->m_RoutePeakFlow = 2.0f;
    copy0->m_Unsafe = 1;
    copy1->m_CurrentOutflowSeries = outflow1;
    copy1->m_OutflowSeriesPerStorm.AddTail(outflow1);
    copy1->m_CurrentPitOverflowSeries = pit1;   // never entered in its list
    copy1->m_RoutePeakFlow = 0.5f;
    copy1->m_CarriedUphill = 1;
    route.m_RoutePeakFlow = 1.0f;

    // Each merge adds one entry to the end of the route's lists, so the copies must be merged in
    // storm order for the position to match the storm.
    route.MergeWorkingCopyResults(0);
    route.MergeWorkingCopyResults(1);
    ASSERT_EQ(route.m_OutflowSeriesPerStorm.GetCount(), 2);
    EXPECT_EQ(route.m_OutflowSeriesPerStorm.GetHead(), outflow0);
    EXPECT_EQ(route.m_OutflowSeriesPerStorm.GetTail(), outflow1);
    EXPECT_EQ(route.m_CurrentOutflowSeries, outflow1);
    ASSERT_EQ(route.m_PitOverflowSeriesPerStorm.GetCount(), 2);
    // Copy 0 had no pit overflow, yet a null entry is added for it; without that, pit1 would
    // appear as storm 0.
    EXPECT_EQ(route.m_PitOverflowSeriesPerStorm.GetHead(), nullptr);
    EXPECT_EQ(route.m_PitOverflowSeriesPerStorm.GetTail(), pit1);
    // The route keeps the largest of its own 1.0 and the copies' 2.0 and 0.5; the last merge does
    // not overwrite it.
    EXPECT_EQ(route.m_RoutePeakFlow, 2.0f);
    // Set by copy 0 and still set after copy 1, which did not have it: one storm is enough to mark
    // the route.
    EXPECT_EQ(route.m_Unsafe, 1);
    EXPECT_EQ(route.m_CarriedUphill, 1);
    // The copy gives its arrays away, list and current pointer both, so that deleting it later
    // does not free what the route now holds.
    EXPECT_TRUE(copy0->m_OutflowSeriesPerStorm.IsEmpty());
    EXPECT_EQ(copy1->m_CurrentPitOverflowSeries, nullptr);

    // The arrays now belong to the route alone (the sanitizer build finds a double free).
    route.DeleteWorkingCopies();
}

TEST_F(OverflowRouteTest, UnmergedWorkingCopiesFreeWhatTheyHold)
{
    COverflowRoute route;
    route.CreateWorkingCopies(1);
    auto* copy = dynamic_cast<COverflowRoute*>(route.GetWorkingCopy(0));
    ASSERT_NE(copy, nullptr);
    copy->m_CurrentOutflowSeries = new float[2]{1, 2};
    // This array is reachable in two ways and must be freed once. The pit overflow array below is
    // reachable through the current pointer alone and must still be freed.
    copy->m_OutflowSeriesPerStorm.AddTail(copy->m_CurrentOutflowSeries);
    copy->m_CurrentPitOverflowSeries = new float[2]{1, 2};
    route.DeleteWorkingCopies();   // the sanitizer build finds a leak or a double free
    EXPECT_EQ(route.GetWorkingCopyCount(), 0);
}

TEST_F(OverflowRouteTest, ReaderKeepsRoutesWithVerticesAndSnapsTheirEnds)
{
    Node* up = AddNode("Up", 100, 100);
    Node* down = AddNode("Down", 200, 100);
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    // 5² + 4² = 41 lies within the snapping distance, while the other end, 18² + 6² = 360, lies
    // outside it. The vertex list starts at the downstream end, so this one is compared with the
    // downstream node.
    route->AppendVertex(195, 104);   // downstream end, squared distance 41
    route->AppendVertex(150, 150);
    route->AppendVertex(118, 106);   // upstream end, squared distance 360
    route->FindMiddleVertex();
    route->m_UpstreamNode = up;
    route->m_DownstreamNode = down;
    list.AddShape(route);
    auto* empty = new COverflowRoute();
    empty->SetName("OF2");
    list.AddShape(empty);

    CArchive out(CArchive::store);
    list.Serialize(out);
    // Frees the nodes and routes, so up, down and route point at nothing from here on; down is
    // looked up again after the read.
    list.DeleteAll(nullptr);

    CArchive in(out.GetBytes(), "network.pvx");
    list.Serialize(in);
    std::vector<std::string> names;
    COverflowRoute* read = nullptr;
    for (cadshape* e = list.m_Head; e; e = e->m_Next) {
        names.push_back(e->m_Name);
        if (auto* r = dynamic_cast<COverflowRoute*>(e)) read = r;
    }
    // A route without a polyline is dropped.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Down", "OF1", "Up"}));
    ASSERT_NE(read, nullptr);
    down = list.FindNodeByName("Down");
    EXPECT_EQ(read->m_DownstreamNode, down);
    EXPECT_EQ(read->m_UpstreamNode, nullptr);   // 360 is too far
    // The first vertex moved onto its node; the position is the middle of the middle segment.
    EXPECT_EQ(Vertices(*read).front(), (std::pair<double, double>{200, 100}));
    EXPECT_EQ(Vertices(*read).back(), (std::pair<double, double>{118, 106}));
    // The middle vertex (150, 150) and the next one (118, 106) give (150 + 118) / 2 = 134 and (150
    // + 106) / 2 = 128.
    EXPECT_EQ(read->m_X, 134.0);
    EXPECT_EQ(read->m_Y, 128.0);
}

// A route of one segment: both of its ends are snapped, and its end points and position follow the
// snapped segment, so that the section written after a read is the section written after the next.
// Hand values: the vertices move to Down (200, 100) and Up (100, 100); the middle vertex is the first
// (0 steps), so the start point is Up's (100, 100), the end point Down's (200, 100) and the position
// their midpoint (150, 100).
TEST_F(OverflowRouteTest, SnappedEndsCarryTheEndPointsOfTheMiddleSegment)
{
    Node* up = AddNode("Up", 100, 100);
    Node* down = AddNode("Down", 200, 100);
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    route->AppendVertex(195, 104);   // downstream end, squared distance 41
    route->AppendVertex(103, 98);    // upstream end, squared distance 13
    route->FindMiddleVertex();
    route->SetDirectionFromSegment(route->GetMiddleVertex());
    route->m_UpstreamNode = up;
    route->m_DownstreamNode = down;
    list.AddShape(route);

    // Empties the list before reading, so a route pointer from an earlier call is no longer good.
    // The result is null if no route came back.
    auto readBack = [this](const Bytes& bytes) {
        list.DeleteAll(nullptr);
        CArchive in(bytes, "network.pvx");
        list.Serialize(in);
        COverflowRoute* read = nullptr;
        for (cadshape* e = list.m_Head; e; e = e->m_Next)
            if (auto* r = dynamic_cast<COverflowRoute*>(e)) read = r;
        return read;
    };
    auto writeList = [this] {
        CArchive out(CArchive::store);
        list.Serialize(out);
        return out.GetBytes();
    };

    // The argument is worked out before the call, so the list is written first and emptied
    // afterwards.
    COverflowRoute* read = readBack(writeList());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Vertices(*read).front(), (std::pair<double, double>{200, 100}));
    EXPECT_EQ(Vertices(*read).back(), (std::pair<double, double>{100, 100}));
    EXPECT_EQ(read->m_StartX, 100.0);
    EXPECT_EQ(read->m_StartY, 100.0);
    EXPECT_EQ(read->m_EndX, 200.0);
    EXPECT_EQ(read->m_EndY, 100.0);
    EXPECT_EQ(read->m_X, 150.0);
    EXPECT_EQ(read->m_Y, 100.0);
    // The first read moved the ends, so its section differs from the one drawn. From then on
    // nothing may move: reading and writing again has to give the same bytes.
    const Bytes first = writeList();
    ASSERT_NE(readBack(first), nullptr);
    EXPECT_EQ(writeList(), first);
}

TEST_F(OverflowRouteTest, HooksAnswerForRoutesAndOtherLinks)
{
    COverflowRoute route;
    CConveyance other;
    double fx = 0, fy = 0, lx = 0, ly = 0;
    EXPECT_FALSE(RouteHasVertex(route));
    // A link that is not a route answers true, since a false here is what makes the reader drop an
    // element as a route without a polyline.
    EXPECT_TRUE(RouteHasVertex(other));
    EXPECT_FALSE(GetRouteEndVertices(route, fx, fy, lx, ly));
    EXPECT_FALSE(GetRouteEndVertices(other, fx, fy, lx, ly));

    route.AddVertex(CPoint(30, 40));
    route.AddVertex(CPoint(10, 20));   // prepended: the new downstream end
    EXPECT_TRUE(RouteHasVertex(route));
    ASSERT_TRUE(GetRouteEndVertices(route, fx, fy, lx, ly));
    EXPECT_EQ(fx, 10.0);
    EXPECT_EQ(fy, 20.0);
    EXPECT_EQ(lx, 30.0);
    EXPECT_EQ(ly, 40.0);

    EXPECT_EQ(GetRouteSpillOption(route), 2);
    SetRouteSpillOption(route, 0);
    EXPECT_EQ(route.m_SpillMode, 0);
    // For other links the answer is 0, not the 2 that a new route gives for a spill mode not yet
    // chosen.
    EXPECT_EQ(GetRouteSpillOption(other), 0);

    struct Case {
        int method;
        int previousStep;
        bool routes;
    };
    // Method 0, plain translation, does not route the flow; the others do, unless the route takes
    // its inflow from the previous step, which overrules the method.
    for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{3, 0, true}, Case{3, 1, false}}) {
        route.m_RoutingMethod = c.method;
        route.m_PreviousStepInflow = c.previousStep;
        EXPECT_EQ(RouteRoutesItsFlow(route), c.routes) << c.method << " " << c.previousStep;
    }
    EXPECT_FALSE(RouteRoutesItsFlow(other));

    EXPECT_EQ(ClassifyStoredKind(kKindOverflowRoute), StoredKind::Element);
    auto made = CreateElementOfKind(kKindOverflowRoute);
    ASSERT_NE(dynamic_cast<COverflowRoute*>(made.get()), nullptr);
}

TEST_F(OverflowRouteTest, MiddleVertexAndDirection)
{
    struct Case {
        int vertices;
        int middleIndex;
    };
    // The index is the number of segments halved and rounded down: 4 vertices have 3 segments,
    // which gives index 1.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{5, 2}}) {
        SCOPED_TRACE(c.vertices);
        COverflowRoute route;
        for (int i = 0; i < c.vertices; ++i) route.AppendVertex(10.0 * i, 0);
        EXPECT_EQ(route.CountSegments(), c.vertices - 1);
        route.FindMiddleVertex();
        ASSERT_NE(route.GetMiddleVertex(), nullptr);
        EXPECT_EQ(route.GetMiddleVertex()->m_X, 10.0 * c.middleIndex);
    }
    // A pump-like link keeps its end points.
    COverflowRoute pump;
    pump.m_Kind = kKindPump;
    pump.AppendVertex(0, 0);
    pump.AppendVertex(10, 0);
    // An x that is on no vertex, so any change made by SetDirectionFromSegment would show.
    pump.m_StartX = 7;
    pump.SetDirectionFromSegment(pump.GetFirstVertex());
    EXPECT_EQ(pump.m_StartX, 7.0);
}

TEST_F(OverflowRouteTest, DrawnLengthDecidesTheMeasureMode)
{
    // A polyline of 60 + 38.6 drawing units; a map scale of 1.
    struct Case {
        const char* what;
        int network;
        float stored;
        float polyline;
        int mode;
    };
    // The stored length is divided by the drawn one: 100 / 98.6 = 1.0142 counts as measured along
    // the polyline, mode 0, and 100 / 98.5 = 1.0152 does not. The limit lies between them.
    const std::vector<Case> cases = {
        {"ratio 1.0142", 1, 100.0f, 98.6f, 0},
        {"ratio 1.0152", 1, 100.0f, 98.5f, 1},
        {"not a GIS network", 0, 100.0f, 98.6f, 7},
        {"no stored length", 1, 0.0f, 98.6f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_NetworkFromGis = c.network;
        COverflowRoute route;
        route.AppendVertex(0, 0);
        route.AppendVertex(60, 0);
        route.AppendVertex(60, c.polyline - 60);
        route.m_Length = c.stored;
        // 7 is not a mode in use: finding it afterwards proves that the check left the field
        // alone.
        route.m_LengthMeasureMode = 7;
        route.CheckDrawnLength();
        EXPECT_EQ(route.m_Length, c.stored);
        EXPECT_EQ(route.m_LengthMeasureMode, c.mode);
    }
}

TEST_F(OverflowRouteTest, MeasuringLengthAsksOnlyForThreeVertices)
{
    // The scripted answer 0 chooses the straight line. It is registered from the start, so a
    // question asked too early would show in the list of dialogs run.
    services.Dialogs().RegisterDialog("CLineMeasuringDlg", [](CDialogData& data) {
        static_cast<CLineMeasuringData&>(data).m_Choice = 0;
        return IDOK;
    });
    COverflowRoute route;
    route.AppendVertex(0, 0);
    route.AppendVertex(30, 40);
    // The line is 50 drawing units long and comes out as 100, so the argument 4.0 doubles the
    // length, it does not multiply it by four.
    route.MeasureDrawnLength(4.0, true);   // two vertices: no question, along the polyline
    EXPECT_EQ(route.m_Length, 100.0f);
    EXPECT_EQ(route.m_LengthMeasureMode, 0);
    EXPECT_TRUE(services.Dialogs().DialogsRun().empty());

    route.AppendVertex(30, 0);
    route.MeasureDrawnLength(1.0, true);   // straight line chosen: from (0, 0) to (30, 0)
    EXPECT_EQ(route.m_Length, 30.0f);
    EXPECT_EQ(route.m_LengthMeasureMode, 1);
    // With false there is no question and the polyline is measured, so the earlier choice of the
    // straight line is not remembered.
    route.MeasureDrawnLength(1.0, false);
    EXPECT_EQ(route.m_Length, 90.0f);
    EXPECT_EQ(route.m_LengthMeasureMode, 0);
    EXPECT_EQ(services.Dialogs().DialogsRun(), std::vector<std::string>{"CLineMeasuringDlg"});
}

TEST_F(OverflowRouteTest, ValidateDataMarksIncompleteRoutes)
{
    Node* pit = AddNode("P", 0, 0);
    Node* basin = AddNode("B", 0, 0, kKindDetentionBasin);
    Node* down = AddNode("D", 0, 0);
    auto* rorb = new CLossModel("RORB", 6);
    g_HydrologicalModels.AddTail(rorb);

    struct Case {
        const char* what;
        std::function<void(COverflowRoute&)> change;
        int complete;
    };
    // Each row changes the complete route set up in the loop, mostly in one respect, so a wrong
    // result points at one rule.
    const std::vector<Case> cases = {
        {"complete", [](COverflowRoute&) {}, 1},
        {"no upstream node", [](COverflowRoute& r) { r.m_UpstreamNode = nullptr; }, 0},
        {"no share given", [](COverflowRoute& r) { r.m_DownstreamAreaShare = -1.0f; }, 0},
        {"typed travel time of 0", [](COverflowRoute& r) { r.m_TravelTime = 0.0f; }, 0},
        {"computed travel time of 0",
         [](COverflowRoute& r) {
             // A time of 0 is refused when it was typed but accepted in mode 0, where the program
             // works it out.
             r.m_TravelTime = 0.0f;
             r.m_TravelTimeMode = 0;
         },
         1},
        {"section routing without a reach length", [](COverflowRoute& r) { r.m_RoutingMethod = 1; }, 0},
        {"no section with pit data", [](COverflowRoute& r) { r.m_SectionId = -1; }, 0},
        {"basin with a weir coefficient", [basin](COverflowRoute& r) { r.m_UpstreamNode = basin; }, 1},
        {"basin without a weir coefficient",
         [basin](COverflowRoute& r) {
             r.m_UpstreamNode = basin;
             r.m_WeirCoefficient = 0.0f;
         },
         0},
        {"basin table of one row",
         [basin](COverflowRoute& r) {
             r.m_UpstreamNode = basin;
             r.m_SpillMode = 1;
             // One level and flow pair does not make a table to interpolate in, so a basin with a
             // single row is incomplete.
             r.m_SpillLevels = {1};
             r.m_SpillFlows = {1};
         },
         0},
        {"RORB stream without a reach length",
         [rorb](COverflowRoute& r) {
             r.m_StreamFlag = 1;
             g_DefaultHydrologicalModel = rorb;
         },
         0},
        {"RORB stream with a reach length",
         [rorb](COverflowRoute& r) {
             r.m_StreamFlag = 1;
             r.m_ReachLength = "120";
             // Without a section the route would fail the pit data rule, but a RORB stream is
             // judged by its reach length instead.
             r.m_SectionId = -1;
             g_DefaultHydrologicalModel = rorb;
         },
         1},
    };
    CLossModel* rational = g_DefaultHydrologicalModel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The RORB rows change the default model, so it is put back for each case; otherwise the
        // rows after them would be checked as RORB routes.
        g_DefaultHydrologicalModel = rational;
        g_PitDataFormat = 1;
        COverflowRoute route;
        route.m_UpstreamNode = pit;
        route.m_DownstreamNode = down;
        // 0 is a share that has been given; the unset value is -1, which the third row uses.
        route.m_DownstreamAreaShare = 0.0f;
        route.m_TravelTime = 5.0f;
        route.m_TravelTimeMode = 1;
        route.m_SectionId = 0;
        route.m_SpillMode = 0;
        route.m_WeirCoefficient = 1.7f;
        c.change(route);
        route.ValidateData();
        EXPECT_EQ(route.m_DataComplete, c.complete);
    }
    // A RORB stream takes the RORB method and, without a chosen model, the default model.
    g_DefaultHydrologicalModel = rorb;
    COverflowRoute stream;
    stream.m_UpstreamNode = pit;
    stream.m_DownstreamNode = down;
    stream.m_StreamFlag = 1;
    // ValidateData does more than check here: it also sets the stream's routing method and model,
    // so it has to run before code that relies on them.
    stream.ValidateData();
    EXPECT_EQ(stream.m_RoutingMethod, COverflowRoute::kRoutingRorb);
    EXPECT_EQ(stream.m_KcMModel, rorb);
}

TEST_F(OverflowRouteTest, RenumberedSectionIdsCarryTheRoutesWithThem)
{
    // The ids are neither sorted nor equal to the positions, so using one for the other gives a
    // wrong answer.
    for (int id : {7, 3, 9}) {
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = id;
        g_OverflowCrossSectionList.push_back(std::move(section));
    }
    struct Case {
        int before;
        int after;
        int kind;
    };
    // A section's new id is its position in the list: 9 is third and becomes 2. An id that matches
    // no section stays as it is, and so does the pump's 9, since only plain routes are carried
    // along.
    const std::vector<Case> cases = {
        {9, 2, kKindOverflowRoute}, {7, 0, kKindOverflowRoute}, {3, 1, kKindOverflowRoute},
        {5, 5, kKindOverflowRoute},   // matches no section
        {-1, -1, kKindOverflowRoute}, {9, 9, kKindPump},
    };
    std::vector<COverflowRoute*> routes;
    for (const Case& c : cases) {
        auto* route = new COverflowRoute();
        route->m_Kind = c.kind;
        route->m_SectionId = c.before;
        list.AddShape(route);
        routes.push_back(route);
    }
    RenumberCrossSectionIds(g_OverflowCrossSectionList, &list);
    EXPECT_EQ(g_OverflowCrossSectionList[0]->m_Id, 0);
    EXPECT_EQ(g_OverflowCrossSectionList[1]->m_Id, 1);
    EXPECT_EQ(g_OverflowCrossSectionList[2]->m_Id, 2);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(routes[i]->m_SectionId, cases[i].after) << i;

    // A route that refers to an id two sections had takes the first one's position.
    g_OverflowCrossSectionList[0]->m_Id = 4;
    g_OverflowCrossSectionList[2]->m_Id = 4;
    routes[0]->m_SectionId = 4;
    // Without an element list the sections are still renumbered but no route follows, so the route
    // keeps its 4.
    RenumberCrossSectionIds(g_OverflowCrossSectionList, nullptr);
    EXPECT_EQ(routes[0]->m_SectionId, 4);
    // The call before has already numbered the sections by position, so the shared id must be set
    // up again.
    g_OverflowCrossSectionList[0]->m_Id = 4;
    g_OverflowCrossSectionList[2]->m_Id = 4;
    RenumberCrossSectionIds(g_OverflowCrossSectionList, &list);
    EXPECT_EQ(routes[0]->m_SectionId, 0);
}

} // namespace

namespace {

TEST_F(OverflowRouteTest, DataRowsOfCompleteAndIncompleteRoutes)
{
    Node* up = AddNode("Up", 0, 0);
    Node* basin = AddNode("B", 0, 0, kKindDetentionBasin);
    Node* down = AddNode("Down", 0, 0);
    auto section = std::make_unique<CCrossSection>();
    section->m_Name = "Kerb";
    section->m_Id = 4;
    g_OverflowCrossSectionList.push_back(std::move(section));

    struct Case {
        const char* what;
        std::function<void(COverflowRoute&)> change;
        std::string row;   // "#" stands for the element id
    };
    const std::vector<Case> cases = {
        {"stream", [](COverflowRoute& r) { r.m_RoutingMethod = 6; }, ""},
        {"incomplete", [](COverflowRoute& r) { r.m_DataComplete = 0; }, "OF1\tUp\tDown\r\n"},
        {"incomplete, upstream node only",
         [](COverflowRoute& r) {
             r.m_DataComplete = 0;
             r.m_DownstreamNode = nullptr;
         },
         "OF1\tUp\r\n"},
        {"incomplete, downstream node only",
         [](COverflowRoute& r) {
             r.m_DataComplete = 0;
             r.m_UpstreamNode = nullptr;
         },
         "OF1\t\tDown\r\n"},
        {"incomplete, no node",
         [](COverflowRoute& r) {
             r.m_DataComplete = 0;
             r.m_UpstreamNode = r.m_DownstreamNode = nullptr;
         },
         "OF1\r\n"},
        {"travel time, section, inverts and length", [](COverflowRoute&) {},
         "OF1\tUp\tDown\t3.5\t\t\t\tKerb\t0.25\t0.2\t0.5\t2.5\t30\t\t#\t12\t11.5\t42\r\n"},
        {"reach length from a basin's weir",
         [basin](COverflowRoute& r) {
             // Method 1 puts the reach length 55 in the travel time cell. The basin's weir fills
             // the next three cells with level, length and coefficient; section 9 is not in the
             // list, so its cells stay empty, as do those of the unset invert and of the zero
             // length.
             r.m_RoutingMethod = 1;
             r.m_UpstreamNode = basin;
             r.m_SpillMode = 0;
             r.m_SectionId = 9;
             r.m_UpstreamInvert = -9999.0f;
             r.m_Length = 0.0f;
         },
         "OF1\tB\tDown\t55\t10.200\t3\t1.7\t\t\t\t\t\t\t\t#\t\t\r\n"},
        {"a basin's table",
         [basin](COverflowRoute& r) {
             r.m_UpstreamNode = basin;
             // With a table the start level is still given, but the weir length and coefficient
             // cells are empty, because the table takes their place.
             r.m_SpillMode = 1;
         },
         "OF1\tB\tDown\t3.5\t10.200\t\t\tKerb\t0.25\t0.2\t0.5\t2.5\t30\t\t#\t12\t11.5\t42\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverflowRoute route;
        FillRoute(route);
        route.SetName("OF1");
        route.m_RoutingMethod = 0;
        route.m_DataComplete = 1;
        route.m_UpstreamNode = up;
        route.m_DownstreamNode = down;
        // The change comes after the common values, so that it can overrule any of them.
        c.change(route);
        std::string expected = c.row;
        // The id is given when the route is built and depends on what was built before, so it
        // can't be written into the table of cases.
        if (const auto at = expected.find('#'); at != std::string::npos)
            expected.replace(at, 1, std::to_string(route.m_Id));
        // The old text must be gone afterwards: the row replaces the string, and a stream leaves
        // it empty.
        std::string row = "old";
        route.FormatDataRow(row);
        EXPECT_EQ(row, expected);
    }
}

TEST_F(OverflowRouteTest, ImportRowChecks)
{
    struct Case {
        const char* what;
        int recordType;
        std::vector<std::pair<int, std::string>> cells;   // set over the good row
        int accepted;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"good row", 0, {}, 1, "R1\r\n"},
        {"no downstream node", 0, {{2, ""}}, 0, "R1 Data is incomplete\r\n"},
        {"spill level without a crest length", 0, {{5, ""}}, 0, "R1 Data is incomplete\r\n"},
        {"weir coefficient of 5", 0, {{6, "5"}}, 0, "R1\t?? 5 ??\r\n"},
        {"spill level N/A skips the spill and invert checks", 0,
         {{4, "N/A"}, {5, ""}, {6, "5"}, {15, "30000"}}, 1, "R1\r\n"},
        {"every bad value is reported", 0, {{3, "0.05"}, {5, "1000"}, {16, "-1000"}}, 0,
         "R1\t?? 0.05 ??\t?? 1000 ??\t?? -1000 ??\r\n"},
        {"no upstream invert: no invert checks", 0, {{15, ""}, {16, "-1000"}}, 1, "R1\r\n"},
        {"length 0 of record type 0", 0, {{3, "0"}}, 1, "R1\r\n"},
        {"length 0 of another record type", 1, {{3, "0"}}, 0, "R1\t?? 0 ??\r\n"},
        {"record type 6 takes its spill from cells 7 to 9", 6, {{6, "5"}, {9, "4.5"}}, 0, "R1\t?? 4.5 ??\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportRow row;
        // Cells 7 to 9 repeat the spill values of cells 4 to 6, so the good row suits both layouts
        // and a case can spoil the one that record type should ignore.
        const std::vector<std::pair<int, std::string>> good = {
            {0, "R1"}, {1, "Up"}, {2, "Down"}, {3, "25"}, {4, "10.2"}, {5, "3"}, {6, "1.7"},
            {7, "10.2"}, {8, "3"}, {9, "1.7"}, {15, "12"}, {16, "11.5"}};
        for (const auto& [cell, text] : good) row.SetCell(cell, text);
        for (const auto& [cell, text] : c.cells) row.SetCell(cell, text);
        // The check adds its line to the report and keeps what is there, since one report collects
        // the lines of a whole import. A refused row is still named in it.
        std::string report = "before\r\n";
        EXPECT_EQ(COverflowRoute::ValidateImportRow(row, report, c.recordType), c.accepted);
        EXPECT_EQ(report, "before\r\n" + c.report);
    }
    // Bad rows are told through the report alone; no message box may stop an import row by row.
    EXPECT_TRUE(services.Messages().Messages().empty());
}

} // namespace

namespace {

TEST_F(OverflowRouteTest, DefaultPolylineBendsNearBothEnds)
{
    struct Case {
        const char* what;
        double ux, uy, dx, dy;
        std::vector<std::pair<double, double>> vertices;   // after the import's vertex at the upstream node
    };
    // The bends lie 10 in from each end and 10 to the side, for nodes 100 apart. The vertices run
    // from the downstream node to the upstream one, against the flow.
    const std::vector<Case> cases = {
        {"eastwards: set off to negative y", 0, 0, 100, 0, {{100, 0}, {90, -10}, {10, -10}, {0, 0}}},
        {"southwards (dy > dx): set off to negative x", 0, 0, 0, 100, {{0, 100}, {-10, 90}, {-10, 10}, {0, 0}}},
        {"westwards (dy > dx): set off to negative y", 100, 50, 0, 50, {{0, 50}, {10, 40}, {90, 40}, {100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* up = AddNode("U", c.ux, c.uy);
        Node* down = AddNode("D", c.dx, c.dy);
        COverflowRoute route;
        // This vertex stays as the upstream end of the finished polyline; the other three are put
        // in front of it.
        route.AppendVertex(c.ux, c.uy);
        route.m_UpstreamNode = up;
        route.m_DownstreamNode = down;
        route.BuildDefaultPolyline();
        EXPECT_EQ(Vertices(route), c.vertices);
        // The link follows the middle segment, from its upstream vertex to its downstream vertex.
        EXPECT_EQ(route.m_EndX, c.vertices[1].first);
        EXPECT_EQ(route.m_StartX, c.vertices[2].first);
        EXPECT_EQ(route.m_X, (c.vertices[1].first + c.vertices[2].first) / 2);
        list.DeleteAll(nullptr);
    }
    COverflowRoute alone;
    // Without its nodes there is nothing to draw between, and the route is left without vertices.
    alone.BuildDefaultPolyline();
    EXPECT_EQ(alone.GetVertexCount(), 0);
}

TEST_F(OverflowRouteTest, ResultSeriesLongerThanTheFileAreReadErrors)
{
    auto* model = new CLossModel("Paved and grassed", 3);
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 2;
    COverflowRoute route;
    FillRoute(route);
    route.m_OutflowSeriesPerStorm.AddTail(new float[2]{1, 2});
    route.m_PitOverflowSeriesPerStorm.AddTail(nullptr);
    const Bytes written = Write(route);

    // The lengths come from the step counts, not from the record. This makes the reader expect 50
    // million values, 200 MB, where two were written, and it must stop with a read error.
    g_StepCounts[0] = 50000000;
    COverflowRoute read;
    CArchive ar(written, "results.pvx");
    EXPECT_THROW(read.Serialize(ar), CArchiveException);
}

} // namespace

namespace {

// Showing a storm's results points a route at that storm's outflow; a route without it stops the walk.
TEST_F(OverflowRouteTest, StormResultsSelectTheRoutesOutflow)
{
    // This list hides the fixture's. It must be emptied by the test itself, after the arrays have
    // been taken out.
    shapelist list;
    auto* route = new COverflowRoute();
    route->AppendVertex(0, 0);
    route->AppendVertex(10, 0);
    list.AddShape(route);
    // These arrays are on the stack, while a route frees the series it holds as if made with
    // new[]. They are lent to it for this test.
    float outflow[2][3] = {{1, 2, 3}, {4, 5, 6}};
    route->m_OutflowSeriesPerStorm.AddTail(outflow[0]);
    EXPECT_TRUE(list.SelectStormResults(0));
    EXPECT_EQ(route->m_CurrentOutflowSeries, outflow[0]);
    // The route has one series, for storm 0, so storm 1 can't be shown and the call says so
    // instead of pointing past the end of the list.
    EXPECT_FALSE(list.SelectStormResults(1));
    route->m_OutflowSeriesPerStorm.AddTail(outflow[1]);
    EXPECT_TRUE(list.SelectStormResults(1));
    EXPECT_EQ(route->m_CurrentOutflowSeries, outflow[1]);
    // Both the list and the current pointer are cleared before the route is deleted, or its
    // destructor would try to free the stack arrays.
    route->m_OutflowSeriesPerStorm.RemoveAll();
    route->m_CurrentOutflowSeries = nullptr;
    list.DeleteAll(nullptr);
}

} // namespace
