// Saved long sections: the definition record and the list in the project file, the route search
// between two nodes, the check that drops definitions whose route is gone, and the checks of the
// dialog that asks for the two end nodes.

#include "../model/NetworkFixture.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "platform/Archive.h"
#include "platform/DialogControl.h"
#include "platform/Version.h"
#include "view/Globals.h"
#include "view/LongSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test wires a small network by hand through Outlet and Device, then searches it or checks
// saved definitions against it. The definitions live in the global g_LongSections and their format
// follows the global g_FileVersion, so both have to be put back between tests.
class LongSectionTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // The list is global, so it is emptied before the test as well as after it. The tests
        // compare exact counts and titles, and a definition left by other code would upset them.
        DeleteLongSections();
    }
    void TearDown() override
    {
        DeleteLongSections();
        // The version tests set older file versions. Without this reset a later test would read
        // its list by the rules of the last version tried, for instance without the datum.
        g_FileVersion = "2020.05";
        NetworkTest::TearDown();
    }

    // A link of the kind from up to down that becomes up's outgoing link (its twin when up has
    // one already).
    TestLink* Outlet(Node* up, Node* down, int kind = kKindPipe, float length = 10.0f)
    {
        // The name "A-B" is what the route tests compare, so the expected link lists can be read
        // as node pairs.
        TestLink* link = AddLink(kind, up, down, up->GetName() + "-" + down->GetName());
        link->m_Length = length;
        // The order of calls decides the roles: the first outlet of a node becomes its main link,
        // the second its twin. A third would overwrite the twin, so a test gives a node at most
        // two.
        if (!up->m_OutgoingLink)
            up->m_OutgoingLink = link;
        else
            up->m_TwinPipe = link;
        return link;
    }
    // An orifice or weir from up to down among up's outgoing routes and devices.
    TestLink* Device(Node* up, Node* down, int kind = kKindOrifice)
    {
        // The "~" keeps a device's name apart from an outlet's "-", so a device that got into a
        // route would show up in the compared names.
        TestLink* link = AddLink(kind, up, down, up->GetName() + "~" + down->GetName());
        // A device goes into the node's route list and leaves m_OutgoingLink alone, so a basin
        // with devices only has no outlet for the search to follow.
        up->m_OutgoingRoutes.AddTail(link);
        return link;
    }

    // Holds names instead of link pointers, so a test can compare a whole route with one list of
    // strings.
    struct Route {
        int found = 0;
        std::vector<std::string> links;
        float length = 0.0f;
    };
    static Route Find(Node* top, Node* bottom, int anyConduit)
    {
        CSafePtrList<CConveyance> links;
        Route route;
        // The search fills both the link list and the length through its arguments. The names are
        // copied even when nothing is found, so links and length mean something only when found is
        // not 0.
        route.found = FindRouteBetweenNodes(top, bottom, links, route.length, anyConduit);
        for (CConveyance* link : links) route.links.push_back(link->GetName());
        return route;
    }

    static Bytes StoreList()
    {
        CArchive ar(CArchive::store);
        SerializeLongSections(ar);
        return ar.GetBytes();
    }

    static LongSectionDefinition* Definition(const std::string& title, const std::string& top,
                                             const std::string& bottom, float chainage, float datum)
    {
        // Nothing here deletes the record. Once it is in the list, its removal is left to
        // DeleteLongSections or to the function under test that empties the list.
        auto* definition = new LongSectionDefinition();
        definition->m_Title = title;
        definition->m_TopNodeName = top;
        definition->m_BottomNodeName = bottom;
        definition->m_StartingChainage = chainage;
        definition->m_DatumElevation = datum;
        g_LongSections.AddTail(definition);
        return definition;
    }

    static std::vector<std::string> Titles()
    {
        std::vector<std::string> titles;
        for (LongSectionDefinition* definition : g_LongSections) titles.push_back(definition->m_Title);
        return titles;
    }
};

// Stands in for a dialog control and counts the calls, so a test can tell which name field was
// given the focus, and that it happened once, without opening a window.
class FocusControl : public CDialogControl {
public:
    void SetFocus() override { ++m_Focused; }
    int m_Focused = 0;
};

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(LongSectionTest, NewDefinitionIsEmpty)
{
    const LongSectionDefinition definition;
    EXPECT_EQ(definition.m_Title, "");
    EXPECT_EQ(definition.m_TopNodeName, "");
    EXPECT_EQ(definition.m_BottomNodeName, "");
    EXPECT_EQ(definition.m_StartingChainage, 0.0f);
    EXPECT_EQ(definition.m_DatumElevation, 0.0f);
}

// Fixes the stored layout: a count, then for each definition the title, top node, bottom node,
// starting chainage and datum. A change in this order would make existing project files
// unreadable.
TEST_F(LongSectionTest, ListBytesAndRoundTrip)
{
    Definition("P1 to P9", "P1", "P9", 12.5f, 97.25f);
    Definition("A to B", "A", "B", 0.0f, -3.0f);
    const Bytes expected = RecordBytes()
                               .Int(2)
                               .Text("P1 to P9")
                               .Text("P1")
                               .Text("P9")
                               .Float(12.5f)
                               .Float(97.25f)
                               .Text("A to B")
                               .Text("A")
                               .Text("B")
                               .Float(0.0f)
                               .Float(-3.0f)
                               .Get();
    const Bytes written = StoreList();
    EXPECT_EQ(written, expected);

    // Reading replaces what the list held.
    Definition("old", "X", "Y", 1, 1);
    // The list now holds three definitions. A reader that appended would leave five, and the
    // titles below would not match.
    CArchive ar(written, "t.pvx");
    SerializeLongSections(ar);
    // An empty buffer shows that the reader took exactly the bytes the writer made, with no field
    // skipped or read twice.
    EXPECT_TRUE(ar.IsBufferEmpty());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"P1 to P9", "A to B"}));
    EXPECT_EQ(g_LongSections.GetHead()->m_DatumElevation, 97.25f);
    // Storing again compares every field at once, so a value read into the wrong member is caught
    // even though only one datum is checked by name.
    EXPECT_EQ(StoreList(), written);
}

TEST_F(LongSectionTest, DatumIsReadOnlyAfterVersion98_57)
{
    struct Case {
        const char* version;
        bool hasDatum;
    };
    // The limit is exclusive: 98.57 itself has no datum and 98.571 has one.
    const std::vector<Case> cases = {{"98.5", false}, {"98.57", false}, {"98.571", true}, {"2020.05", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_FileVersion = c.version;
        RecordBytes bytes;
        bytes.Int(1).Text("T to B").Text("T").Text("B").Float(4.0f);
        // The datum is written only where the version should have it. A reader with the wrong
        // limit then either leaves four bytes unread or runs past the end.
        if (c.hasDatum) bytes.Float(55.5f);
        CArchive ar(bytes.Get(), "t.pvx");
        SerializeLongSections(ar);
        EXPECT_TRUE(ar.IsBufferEmpty());
        // An assertion that stops the test, because the next lines use the head of the list. The
        // count stays 1 in each round since reading replaces the definition of the round before.
        ASSERT_EQ(g_LongSections.GetCount(), 1);
        EXPECT_EQ(g_LongSections.GetHead()->m_StartingChainage, 4.0f);
        EXPECT_EQ(g_LongSections.GetHead()->m_DatumElevation, c.hasDatum ? 55.5f : 0.0f);
    }
}

TEST_F(LongSectionTest, ListIsReadOnlyAfterVersion1_29AndEmptiedWhatever)
{
    struct Case {
        const char* version;
        std::int32_t count;
        int read;
    };
    const std::vector<Case> cases = {
        {"1.29", 1, 0}, {"1.291", 1, 1}, {"2020.05", 0, 0}, {"2020.05", -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " count " + std::to_string(c.count));
        g_FileVersion = c.version;
        Definition("held", "X", "Y", 0, 0);
        // The bytes always hold a count and one record without a datum. That suits 1.291, which is
        // older than the datum; for the other cases the record must stay unread.
        const Bytes bytes = RecordBytes().Int(c.count).Text("T to B").Text("T").Text("B").Float(0).Get();
        CArchive ar(bytes, "t.pvx");
        SerializeLongSections(ar);
        EXPECT_EQ(g_LongSections.GetCount(), c.read);
        // Three positions are possible: the end when the record is read, 4 when only the count is
        // taken (0 or -5), and 0 for version 1.29, where not even the count may be touched because
        // the bytes belong to whatever follows.
        EXPECT_EQ(ar.GetPosition(), c.read ? bytes.size() : (VersionNumber(c.version) > 1.29 ? 4u : 0u));
    }
}

// A damaged file has to end in a CArchiveException with an empty list. The huge count comes with a
// single text, so the reader must fail when the bytes run out and not depend on the count being
// believable.
TEST_F(LongSectionTest, DamagedListsAreClearErrors)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"a count of a thousand million", RecordBytes().Int(1000000000).Text("T").Get()},
        {"second record ends early",
         RecordBytes().Int(2).Text("A to B").Text("A").Text("B").Float(0).Float(0).Text("C to D").Text("C").Get()},
        {"text longer than the file", RecordBytes().Int(1).Append({0xFF}).Raw16(0x7000).Double(0).Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Definition("held", "X", "Y", 0, 0);
        CArchive ar(c.bytes, "bad.pvx");
        EXPECT_THROW(SerializeLongSections(ar), CArchiveException);
        // Both the definition held before and any record read before the failure must be gone; in
        // the second case one whole record precedes the broken one.
        EXPECT_TRUE(g_LongSections.IsEmpty());   // the sanitizer build sees a record left undeleted
    }
}

// ---------------------------------------------------------------------------------------------
// The route

TEST_F(LongSectionTest, RouteFollowsOutletsDownToTheBottomNode)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Node* d = AddNode("D", 30, 0);
    Outlet(a, b, kKindPipe, 12.5f);
    Outlet(b, c, kKindPipe, 7.25f);
    Outlet(c, d);
    // C has an outlet of its own, so the search must stop on reaching C: 12.5 + 7.25 = 19.75,
    // while going on to D would give 29.75.
    const Route route = Find(a, c, 0);
    EXPECT_EQ(route.found, 1);
    EXPECT_EQ(route.links, (std::vector<std::string>{"A-B", "B-C"}));
    EXPECT_FLOAT_EQ(route.length, 19.75f);

    // Upstream is no route, nor is a node to itself.
    EXPECT_EQ(Find(c, a, 1).found, 0);
    // B does have an outlet, so this fails because top and bottom are the same node, not for want
    // of a link.
    EXPECT_EQ(Find(b, b, 1).found, 0);
    EXPECT_EQ(Find(d, a, 1).found, 0);
    EXPECT_EQ(Find(nullptr, a, 1).found, 0);
    // The failed searches above are silent. Reporting a missing route is left to the caller, as
    // the dialog does.
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(LongSectionTest, DeadEndOfTheMainPipeIsLeftForTheTwin)
{
    Node* a = AddNode("A", 0, 0);
    Node* x = AddNode("X", 10, 10);
    Node* y = AddNode("Y", 20, 10);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Outlet(a, x);   // main pipe, leads to a dead end two links down
    Outlet(x, y);
    Outlet(a, b);   // twin
    Outlet(b, c);
    // The pass over A-X and X-Y has to be thrown away, length included, before the twin is tried;
    // otherwise the length would come out as 40 instead of 20.
    const Route route = Find(a, c, 0);
    EXPECT_EQ(route.found, 1);
    EXPECT_EQ(route.links, (std::vector<std::string>{"A-B", "B-C"}));
    EXPECT_FLOAT_EQ(route.length, 20.0f);
    // Without the twin: no route, the list holding the last pass.
    a->m_TwinPipe = nullptr;
    const Route none = Find(a, c, 0);
    EXPECT_EQ(none.found, 0);
}

TEST_F(LongSectionTest, RouteGoesOnBelowAnOrificeWithoutIt)
{
    Node* a = AddNode("A", 0, 0);
    Node* basin = AddNode("Basin", 10, 0, kKindDetentionBasin);
    Node* d = AddNode("D", 20, 0);
    Node* e = AddNode("E", 30, 0);
    Node* f = AddNode("F", 30, 10);
    Outlet(a, basin);
    Device(basin, f, kKindWeir);
    Device(basin, d, kKindOrifice);   // the last orifice or weir decides
    Outlet(d, e);
    Outlet(f, e);
    // D and F both drain to E, so the route exists either way and only the link names show which
    // device was followed. The device adds neither a link nor length: 10 + 10 = 20.
    const Route route = Find(a, e, 0);
    EXPECT_EQ(route.found, 1);
    EXPECT_EQ(route.links, (std::vector<std::string>{"A-Basin", "D-E"}));
    EXPECT_FLOAT_EQ(route.length, 20.0f);
    // The search can also start at a node that has devices but no outlet.
    EXPECT_EQ(Find(basin, e, 0).links, (std::vector<std::string>{"D-E"}));
}

TEST_F(LongSectionTest, ChannelsCountOnlyWithTheAnyConduitFlag)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Node* d = AddNode("D", 30, 0);
    Outlet(a, b);
    Outlet(b, c, kKindChannel);
    Outlet(c, d, kKindIrregularChannel);
    EXPECT_EQ(Find(a, d, 0).found, 0);
    // The flag admits both channel kinds, so one search crosses a pipe, a channel and an irregular
    // channel.
    const Route route = Find(a, d, 1);
    EXPECT_EQ(route.found, 1);
    EXPECT_EQ(route.links, (std::vector<std::string>{"A-B", "B-C", "C-D"}));
    // A channel as the first link of a pipes-only search.
    EXPECT_EQ(Find(b, d, 0).found, 0);
    EXPECT_EQ(Find(b, d, 1).found, 1);
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(LongSectionTest, OverflowRoutesNeverCount)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Outlet(a, b);
    Outlet(b, c, kKindOverflowRoute);
    // The overflow route is B's outgoing link here, so it is refused for its kind, even with the
    // any-conduit flag set.
    EXPECT_EQ(Find(a, c, 1).found, 0);
    EXPECT_EQ(Find(b, c, 1).found, 0);   // the route as the first link: tried once, then given up
}

TEST_F(LongSectionTest, PumpsAndMultipleChannelsAreRefusedWithAMessage)
{
    struct Case {
        int kind;
        int anyConduit;
        int messages;
    };
    const std::vector<Case> cases = {
        {kKindPump, 1, 1}, {kKindMultiChannel, 1, 1}, {kKindHydroBrake, 1, 1},
        {kKindPump, 0, 0},   // a pipes-only search stops before the pump without a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The rounds reuse the same node names, so the network and the recorded messages are
        // cleared first. Nodes of the round before must not be used after this.
        list.DeleteAll(nullptr);
        services.Messages().Clear();
        Node* a = AddNode("A", 0, 0);
        Node* b = AddNode("B", 10, 0);
        Node* d = AddNode("D", 20, 0);
        Outlet(a, b);
        Outlet(b, d, c.kind);
        EXPECT_EQ(Find(a, d, c.anyConduit).found, 0);
        EXPECT_EQ(services.Messages().Count(), c.messages);
        if (c.messages) {
            EXPECT_EQ(services.Messages().Last().text,
                      "Sorry.  Animations are not available for paths that include pumps or multi channels.");
        }
    }
}

TEST_F(LongSectionTest, LoopsInTheNetworkEndTheSearch)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Node* z = AddNode("Z", 40, 0);
    Outlet(a, b);
    Outlet(b, c);
    Outlet(c, a);   // back to the top
    // Z is joined to nothing, so the search would circle A, B, C for good unless it limits itself.
    // A fault here shows as a hanging test, not a failed one.
    EXPECT_EQ(Find(a, z, 1).found, 0);
}

// ---------------------------------------------------------------------------------------------
// Saved definitions

TEST_F(LongSectionTest, NewDefinitionTakesTheTypedNamesForItsTitle)
{
    Node* a = AddNode("Pit A", 0, 0);
    Node* b = AddNode("Pit B", 10, 0);
    Definition("first", "X", "Y", 0, 0);
    // The typed names differ from the nodes' in letter case to separate the two sources: the title
    // keeps the typing, while the stored names are the nodes' own.
    LongSectionDefinition* added = AppendLongSectionDefinition("pit a", "PIT B", *a, *b);
    EXPECT_EQ(g_LongSections.GetTail(), added);
    EXPECT_EQ(added->m_Title, "pit a to PIT B");
    EXPECT_EQ(added->m_TopNodeName, "Pit A");
    EXPECT_EQ(added->m_BottomNodeName, "Pit B");
    EXPECT_EQ(added->m_StartingChainage, 0.0f);
    EXPECT_EQ(added->m_DatumElevation, 0.0f);
}

TEST_F(LongSectionTest, CheckRemovesOneBrokenDefinitionAtATime)
{
    Node* a = AddNode("A", 0, 0);
    Node* b = AddNode("B", 10, 0);
    Node* c = AddNode("C", 20, 0);
    Outlet(a, b);
    Outlet(b, c, kKindChannel);   // a route of any conduit
    Definition("good", "A", "C", 0, 0);
    Definition("gone", "A", "Q", 0, 0);
    Definition("upstream", "C", "A", 0, 0);
    Definition("case", "a", "c", 0, 0);   // names are looked up ignoring case
    Definition("top gone", "Q", "C", 0, 0);

    std::vector<int> results;
    // A result of 0 means one definition was removed and the check must be called again; 1 means
    // the rest are good. Three of the five are broken, hence 0, 0, 0, 1. The limit of ten turns a
    // check that never gives 1 into a failure instead of an endless loop.
    for (int i = 0; i < 10; ++i) {
        results.push_back(CheckLongSectionDefinitions(list));
        if (results.back() == 1) break;
    }
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"good", "case"}));
}

TEST_F(LongSectionTest, CheckWithoutANetworkDropsEveryDefinition)
{
    // The pointer is put back before the fixture's TearDown runs. The checks between are EXPECTs,
    // which do not leave the test early and so cannot skip that.
    shapelist* held = g_ShapeList;
    g_ShapeList = nullptr;
    Definition("one", "A", "B", 0, 0);
    EXPECT_EQ(CheckLongSectionDefinitions(), 0);
    EXPECT_EQ(CheckLongSectionDefinitions(), 1);
    g_ShapeList = held;
}

// ---------------------------------------------------------------------------------------------
// The dialog's checks

TEST_F(LongSectionTest, DialogTakesItsConduitChoiceFromTheRunType)
{
    // The constructor reads the run type, so the global has to be set before the object is made.
    g_UnsteadyHydraulics = 1;
    EXPECT_EQ(CAddLongSectionData(nullptr).m_AnyConduit, 1);
    g_UnsteadyHydraulics = 0;
    const CAddLongSectionData data(nullptr);
    EXPECT_EQ(data.m_AnyConduit, 0);
    EXPECT_EQ(data.m_FromName, "");
    EXPECT_EQ(data.m_ToName, "");
    EXPECT_EQ(data.m_Caption, "");
}

TEST_F(LongSectionTest, DialogRefusesUnknownNamesAndMissingRoutes)
{
    Node* a = AddNode("Pit1", 0, 0);
    Node* b = AddNode("Pit2", 10, 0);
    Node* c = AddNode("Pit3", 20, 0);
    Outlet(a, b);
    Outlet(b, c, kKindChannel);
    AddLink(kKindPipe, nullptr, nullptr, "Pipe9");   // a link's name is no node's name

    // The flag picks the wording as well as the search, so both texts are compared in full.
    const std::string pipesOnly =
        "ERROR: There is no valid route between these two nodes. The FromPit must be upstream of the ToPit, and "
        "there must be continuous pipes between them.";
    const std::string anyConduit =
        "ERROR: There is no valid route between these two nodes. The FromPit must be upstream of the ToPit, and "
        "there must be continuous pipes or channels between them.  (Overflow routes don't count).";
    struct Case {
        const char* from;
        const char* to;
        int anyConduit;
        bool accepted;
        std::string message;
        int fromFocus;
        int toFocus;
    };
    // The names are checked first, From before To, and the first failure ends the check with one
    // message and the focus on that field. With two unknown names only From is reported. A missing
    // route moves no focus, since neither name is wrong by itself.
    const std::vector<Case> cases = {
        {"Pit1", "Pit2", 0, true, "", 0, 0},
        {"pit1", "Pit2", 0, false, "ERROR: pit1 does not exist.", 1, 0},   // letter case counts here
        {"Pit1", "Pit 2", 0, false, "ERROR: Pit 2 does not exist.", 0, 1},
        {"Nowhere", "Nothing", 1, false, "ERROR: Nowhere does not exist.", 1, 0},
        {"Pipe9", "Pit2", 1, false, "ERROR: Pipe9 does not exist.", 1, 0},
        {"", "Pit2", 1, false, "ERROR:  does not exist.", 1, 0},
        {"Pit2", "Pit1", 0, false, pipesOnly, 0, 0},
        {"Pit2", "Pit1", 1, false, anyConduit, 0, 0},
        {"Pit1", "Pit3", 0, false, pipesOnly, 0, 0},
        {"Pit1", "Pit3", 1, true, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " any " + std::to_string(c.anyConduit));
        services.Messages().Clear();
        CAddLongSectionData data(nullptr);
        data.m_FromName = c.from;
        data.m_ToName = c.to;
        // Replaces the choice the constructor took from the run type, so the cases do not depend
        // on that global.
        data.m_AnyConduit = c.anyConduit;
        FocusControl from;
        FocusControl to;
        EXPECT_EQ(data.AcceptNames(list, &from, &to), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(services.Messages().Count(), 0);
        } else {
            EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{c.message});
        }
        EXPECT_EQ(from.m_Focused, c.fromFocus);
        EXPECT_EQ(to.m_Focused, c.toFocus);
    }
    // Without controls the checks still speak.
    CAddLongSectionData data(nullptr);
    // The To name stays empty, which would be refused too, but the From name is checked first and
    // gives the only message.
    data.m_FromName = "X";
    services.Messages().Clear();
    EXPECT_FALSE(data.AcceptNames(list, nullptr, nullptr));
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{"ERROR: X does not exist."});
}

} // namespace
