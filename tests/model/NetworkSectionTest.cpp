// The network section of the project file: writing oldest first, reading by kind code, the codes
// that are skipped or refused, the stop flag, and re-attachment by name and distance.

#include "NetworkFixture.h"

#include "platform/Archive.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens the archive for storing, so the same Serialize that reads a section writes one here. An
// exception from an element's record passes through to the caller.
Bytes Write(shapelist& list)
{
    CArchive ar(CArchive::store);
    list.Serialize(ar);
    return ar.GetBytes();
}

// Takes the bytes by value so that they can move into the archive while the caller keeps its own
// copy. A test that reads into a local list clears it itself, also after a throw, because TearDown
// empties only the fixture's list.
void Read(shapelist& list, Bytes bytes)
{
    CArchive ar(std::move(bytes), "network.pvx");
    list.Serialize(ar);
}

// Four bytes in the machine's own order, as memcpy takes them; on a little-endian machine Int(3)
// is 03 00 00 00.
Bytes Int(std::int32_t value)
{
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Follows the chain from its head, where AddShape puts the newest element, so nodes added as
// First, Second, Third are listed in the opposite order.
std::vector<std::string> Names(const shapelist& list)
{
    std::vector<std::string> names;
    for (const cadshape* e = list.m_Head; e; e = e->m_Next) names.push_back(e->m_Name);
    return names;
}

using NetworkSection = NetworkTest;

TEST_F(NetworkSection, RoundTripKeepsTheOrderAndTheBytes)
{
    AddNode("First", 10, 20);
    Node* second = AddNode("Second", 30, 40);
    second->m_Comments = "Inlet at the park";
    second->m_SurfaceLevelText = "12.5";
    AddNode("Third", 50, 60);
    const Bytes written = Write(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Third", "Second", "First"}));   // reversed back

    shapelist read;
    Read(read, written);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"Third", "Second", "First"}));
    // Writing the list again compares the whole section, so a lost comment or surface level text
    // shows up here although the names alone would still match.
    EXPECT_EQ(Write(read), written);
    EXPECT_EQ(read.m_HasPits, 0);
    read.DeleteAll(nullptr);

    // The section is the count, then each element's kind code before its record, oldest first.
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Int(3) + Int(kKindNode));
}

// A node whose record cannot be written.
class UnwritableNode : public Node {
public:
    void Serialize(CArchive& ar) override { ar.ThrowError(CArchiveException::generic, "cannot be written"); }
};

// The failing node stands in the middle: writing runs oldest first, so First is already written
// and Third is not yet reached when the throw comes. The chain turned round for writing must be
// turned back on this path too.
TEST_F(NetworkSection, AFailedWriteLeavesTheChainNewestFirst)
{
    AddNode("First", 0, 0);
    auto* bad = new UnwritableNode();
    bad->SetName("Bad");
    list.AddShape(bad);
    AddNode("Third", 0, 0);
    EXPECT_THROW(Write(list), CArchiveException);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Third", "Bad", "First"}));
}

TEST_F(NetworkSection, TemplateWritesAnEmptyNetwork)
{
    Node* node = AddNode("A", 0, 0);
    AddNode("B", 0, 0);
    list.m_Template = 1;
    EXPECT_EQ(Write(list), Int(0));
    EXPECT_EQ(list.m_Head->m_Next, node);   // not reversed

    shapelist read;
    Read(read, Int(0));
    EXPECT_EQ(read.CountElements(), 0);
}

// The bytes of one node's record, as a one-node section writes them after its count and kind.
Bytes NodeRecord(NetworkTest&, const std::string& name)
{
    shapelist one;
    auto* node = new Node();
    node->SetName(name);
    one.AddShape(node);
    const Bytes section = Write(one);
    one.DeleteAll(nullptr);
    // Cuts off the count and the kind code, four bytes each, which leaves the bare record for the
    // sections built by hand.
    return Bytes(section.begin() + 8, section.end());
}

TEST_F(NetworkSection, CodesNeverWrittenAreSkippedButCounted)
{
    // The circular channel and the stream have a code but no record, so the next entry follows at
    // once. Both still use up part of the count: four entries give two nodes.
    const Bytes section = Int(4) + Int(kKindCircularChannel) + Int(kKindNode) + NodeRecord(*this, "A") +
                          Int(kKindStream) + Int(kKindNode) + NodeRecord(*this, "B");
    Read(list, section);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A"}));
}

TEST_F(NetworkSection, UnknownAndUnreadableCodesAreReadErrors)
{
    // A pipe has a kind code of its own, but a node's record follows it here, so this entry must
    // fail as well.
    for (int kind : {0, -1, 19, 1000, kKindPipe}) {
        SCOPED_TRACE(kind);
        shapelist read;
        const Bytes section = Int(2) + Int(kKindNode) + NodeRecord(*this, "A") + Int(kind) + NodeRecord(*this, "B");
        EXPECT_THROW(Read(read, section), CArchiveException);
        read.DeleteAll(nullptr);
    }
}

TEST_F(NetworkSection, ARecordOfAnotherKindThanItsCodeIsRefused)
{
    Bytes record = NodeRecord(*this, "A");
    // The record begins with the id and the one-byte-long name; the kind follows.
    const std::int32_t pit = kKindPit;
    // Four bytes of id, one length byte and the letter A put the kind at offset 6; a longer name
    // would move it.
    std::memcpy(record.data() + 4 + 2, &pit, 4);
    EXPECT_THROW(Read(list, Int(1) + Int(kKindNode) + record), CArchiveException);
}

TEST_F(NetworkSection, ImpossibleCountsAreReadErrors)
{
    // A negative count, one far beyond the data, and a believable 3 with only one record behind
    // it.
    for (std::int32_t count : {-1, 1000000000, 3}) {
        SCOPED_TRACE(count);
        shapelist read;
        EXPECT_THROW(Read(read, Int(count) + Int(kKindNode) + NodeRecord(*this, "A")), CArchiveException);
        read.DeleteAll(nullptr);
    }
}

TEST_F(NetworkSection, StopFlagEndsTheSectionAfterTheEntryBeingRead)
{
    shapelist nodesOnly;
    auto* first = new Node();
    first->SetName("N1");
    auto* second = new Node();
    second->SetName("N2");
    nodesOnly.AddShape(first);
    nodesOnly.AddShape(second);
    const Bytes section = Write(nodesOnly);
    nodesOnly.DeleteAll(nullptr);

    // The flag is up before reading starts, yet one entry is still taken. It is N1 because the
    // section holds the oldest first.
    g_LoadAborted = 1;
    shapelist read;
    Read(read, section);
    EXPECT_EQ(Names(read), std::vector<std::string>{"N1"});
    read.DeleteAll(nullptr);
}

TEST_F(NetworkSection, LinksReattachByNameBelowSquaredDistance350)
{
    struct Case {
        const char* what;
        double dx, dy;          // start point relative to the upstream node
        const char* storedName; // the upstream name in the link's record
        bool attached;
    };
    // 18² + 5² = 324 + 25 = 349 is inside the limit, while 350 itself is already outside.
    const std::vector<Case> cases = {
        {"squared distance 349", 18, 5, "Up", true},
        {"squared distance 350", std::sqrt(350.0), 0, "Up", false},
        {"name differing in case", 0, 0, "uP", true},
        {"no node of that name", 0, 0, "Elsewhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* up = AddNode("Up", 100, 100);
        Node* down = AddNode("Down", 200, 100);
        TestLink* link = AddLink(kKindChannel, nullptr, nullptr);
        link->m_StartX = 100 + c.dx;
        link->m_StartY = 100 + c.dy;
        link->m_EndX = 200;
        link->m_EndY = 100;
        link->m_UpstreamNodeName = c.storedName;
        link->m_DownstreamNodeName = "Down";
        list.ReattachByNames();
        EXPECT_EQ(link->m_UpstreamNode, c.attached ? up : nullptr);
        EXPECT_EQ(link->m_DownstreamNode, down);
        // The next round adds its own Up and Down; nodes left over from this one would make the
        // search by name ambiguous.
        list.DeleteAll(nullptr);
    }
}

TEST_F(NetworkSection, NamedNodesDropNamesWithoutANodeAndWriteOnlyNodesOfTheNetwork)
{
    Node* a = AddNode("Alpha", 0, 0);
    Node* b = AddNode("Beta", 0, 0);
    CArchive out(CArchive::store);
    out << std::int32_t(3) << "ALPHA" << "Gone" << "beta";
    CArchive in(out.GetBytes(), "names.pvx");
    CSafePtrList<Node> named;
    list.ReadNamedNodes(in, named);
    ASSERT_EQ(named.GetCount(), 2);
    EXPECT_EQ(named.GetHead(), a);
    EXPECT_EQ(named.GetTail(), b);

    // RemoveShape unlinks the node without deleting it, so the named list still points at a live
    // node outside the network. The node is deleted only after WriteNamedNodes has had that
    // pointer in hand.
    list.RemoveShape(a);
    CArchive written(CArchive::store);
    list.WriteNamedNodes(written, named);
    delete a;
    CArchive expected(CArchive::store);
    expected << std::int32_t(1) << "Beta";
    EXPECT_EQ(written.GetBytes(), expected.GetBytes());
}

TEST_F(NetworkSection, NamedNodeCountsOf10000OrMoreAreReadAndDropped)
{
    AddNode("A", 0, 0);
    CArchive out(CArchive::store);
    out << std::int32_t(10000);
    for (int i = 0; i < 10000; ++i) out << "A";
    // The 77 behind the names shows that the dropped list was read to its end and the archive
    // stands at the next value.
    out << std::int32_t(77);
    CArchive in(out.GetBytes(), "names.pvx");
    CSafePtrList<Node> named;
    list.ReadNamedNodes(in, named);
    EXPECT_TRUE(named.IsEmpty());
    EXPECT_EQ(in.ReadInt(), 77);

    CArchive damaged(Int(50000) + Int(1), "names.pvx");
    EXPECT_THROW(list.ReadNamedNodes(damaged, named), CArchiveException);
}

} // namespace
