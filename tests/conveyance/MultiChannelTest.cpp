// The multiple channel: construction, its record with members of each kind, refused damaged records,
// member copies and working copies, completeness, the data row, bank levels and the basic model's
// flow split between the members.

#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "solvers/UnsteadyNetworkData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins the global settings that decide how channels are stored and calculated, so each test starts
// without results, in the basic model and with friction mode 1. Tests that need another setting
// change it themselves, and TearDown takes back what would reach beyond the fixture.
class MultiChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_UnsteadyHydraulics = 0;
        g_ChannelFrictionMode = 1;
        // The note of messages already shown is global too; without clearing it, a report made
        // once a run could stay silent in a later test.
        ClearShownMessages();
    }
    void TearDown() override
    {
        ClearShownMessages();
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        // Points at the model owned by this fixture, so it has to be cleared before the fixture is
        // destroyed.
        g_DefaultHydrologicalModel = nullptr;
        g_UnsteadyHydraulics = 0;
    }
    // Makes the project look as if a run had finished. Records then carry result values such as
    // the peak velocity, which are left out otherwise.
    void HoldResults()
    {
        m_Model = std::make_unique<CLossModel>("ILCL", 2);
        g_DefaultHydrologicalModel = m_Model.get();
        g_ResultsAvailable = 1;
    }

    // Declared before useServices, which is built from it and must be destroyed first.
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::unique_ptr<CLossModel> m_Model;
};

// The bytes depend on global state as well as on the element: with results held, the record gains
// the result values.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// The check for remaining bytes makes each read a test that the reader consumes exactly what was
// written. It is an EXPECT because a fatal assertion cannot stand in a function that returns a
// value.
std::unique_ptr<CMultiChannel> Read(const Bytes& bytes)
{
    auto channel = std::make_unique<CMultiChannel>(false);
    CArchive ar(bytes, "multi.pvx");
    channel->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    return channel;
}

// The fall is fixed at 0.4 over a length of 80, a grade of 0.5 %. The bank level is the invert
// plus the depth: an invert of 10 and a depth of 1.5 give 11.5 upstream and 11.1 downstream.
std::unique_ptr<CChannel> MakePrismatic(const char* name, float invert, float depth)
{
    auto channel = std::make_unique<CChannel>(false);
    channel->SetName(name);
    channel->m_Length = 80.0f;
    channel->m_UpstreamInvert = invert;
    channel->m_DownstreamInvert = invert - 0.4f;
    channel->m_ManningN = 0.03f;
    channel->m_BaseWidth = 2.0f;
    channel->m_LeftSlope = 1.5f;
    channel->m_RightSlope = 2.0f;
    channel->m_Depth = depth;
    return channel;
}

// Holds one V-shaped section, 8 wide, with its bed at 10 and both banks at 12. The safe widths are
// worked out here so that the bytes written before and after a read can match.
std::unique_ptr<CIrregularChannel> MakeIrregular(const char* name)
{
    auto channel = std::make_unique<CIrregularChannel>(false);
    channel->SetName(name);
    channel->m_Length = 90.0f;
    channel->m_UpstreamInvert = 10.2f;
    channel->m_DownstreamInvert = 9.8f;
    auto section = std::make_unique<CCrossSection>();
    section->SetPoints({0.0f, 4.0f, 8.0f}, {12.0f, 10.0f, 12.0f});
    section->m_MainN = "0.035";
    section->m_ChannelDistance = "0";
    // As a section read back has them: widths from its safe depths.
    section->m_SafeWidthMajor = section->TopWidthAtDepth(section->m_SafeDepthMajor);
    section->m_SafeWidthMinor = section->TopWidthAtDepth(section->m_SafeDepthMinor);
    channel->AddSection(std::move(section));
    channel->m_RepresentativeSection = 0;
    return channel;
}

// Falls 0.5 over a length of 50. Members made with the same diameter differ in nothing but their
// name, which the equal-share test relies on.
std::unique_ptr<CCircularChannel> MakeCircular(const char* name, float diameter)
{
    auto channel = std::make_unique<CCircularChannel>(false);
    channel->SetName(name);
    channel->m_Length = 50.0f;
    channel->m_UpstreamInvert = 10.5f;
    channel->m_DownstreamInvert = 10.0f;
    channel->m_ManningN = 0.013f;
    channel->m_Diameter = diameter;
    return channel;
}

// A multiple channel with one member of each kind.
void FillThreeKinds(CMultiChannel& multi)
{
    // The order counts: the tests expect the prismatic member at index 0, the irregular one at 1
    // and the circular one at 2. A failed assertion here leaves this helper but not the calling
    // test.
    multi.SetName("MC4");
    ASSERT_TRUE(multi.AddMember(MakePrismatic("Chnl1", 10.0f, 1.5f)));
    ASSERT_TRUE(multi.AddMember(MakeIrregular("Crk2")));
    ASSERT_TRUE(multi.AddMember(MakeCircular("Circ3", 900.0f)));
}

// The link record of a file of that version: length 120, inverts 12 and 11.4, n 0.03, node names.
RecordBytes LinkRecord(double v, int kind)
{
    return LinkRecordOf(v, kind, {0.0, 120.0f, 12.0f, 11.4f, 0.0f, 0.03f, 0.0f});
}

// ---------------------------------------------------------------------------------------------
// Construction and the factory

TEST_F(MultiChannelTest, ConstructorsNameAndCount)
{
    // Distinct start values show which counter moves. Making a multiple channel raises its own
    // counter and the irregular channels' counter as well.
    g_MultiChannelNameCounter = 5;
    g_IrregularChannelNameCounter = 8;
    CMultiChannel made;
    EXPECT_EQ(made.m_Kind, kKindMultiChannel);
    EXPECT_EQ(made.GetSectionCount(), 0);
    EXPECT_EQ(made.GetMemberCount(), 0);
    EXPECT_EQ(made.m_MemberCount, 0);
    EXPECT_EQ(g_MultiChannelNameCounter, 6);
    EXPECT_EQ(g_IrregularChannelNameCounter, 9);

    // The second channel raises the counter from 6 to 7 and takes the raised number as its name.
    // Unlike the one made without a position, it starts with a section.
    CMultiChannel drawn(nullptr, CPoint(10, 20));
    EXPECT_EQ(drawn.GetName(), "MC7");
    EXPECT_EQ(drawn.m_Kind, kKindMultiChannel);
    EXPECT_EQ(drawn.GetSectionCount(), 1);
    EXPECT_EQ(g_IrregularChannelNameCounter, 10);

    EXPECT_EQ(ClassifyStoredKind(kKindMultiChannel), StoredKind::Element);
    auto element = CreateElementOfKind(kKindMultiChannel);
    ASSERT_NE(dynamic_cast<CMultiChannel*>(element.get()), nullptr);
    EXPECT_EQ(element->m_Kind, kKindMultiChannel);
}

TEST_F(MultiChannelTest, OnlyChannelKindsBecomeMembers)
{
    CMultiChannel multi(false);
    auto stray = std::make_unique<CIrregularChannel>(false);
    // The object's class would be acceptable, so the refusal has to come from its stored kind.
    stray->m_Kind = kKindOverflowRoute;
    EXPECT_FALSE(multi.AddMember(std::move(stray)));
    EXPECT_FALSE(multi.AddMember(nullptr));
    ASSERT_TRUE(multi.AddMember(MakeCircular("C", 300.0f)));
    EXPECT_EQ(multi.GetMember(0)->m_SubChannel, 1);
    EXPECT_EQ(multi.m_MemberCount, 1);
    // With one member the valid index is 0. An index past the end is refused and changes nothing.
    EXPECT_FALSE(multi.DeleteMember(1));
    EXPECT_TRUE(multi.DeleteMember(0));
    EXPECT_EQ(multi.m_MemberCount, 0);
}

// ---------------------------------------------------------------------------------------------
// The record

TEST_F(MultiChannelTest, RecordRoundTripsWithMembersOfEachKind)
{
    // The pass without results has to come first, because HoldResults leaves the results flag set
    // for the rest of the test.
    for (const bool results : {false, true}) {
        SCOPED_TRACE(results);
        if (results) HoldResults();
        CMultiChannel multi(false);
        FillThreeKinds(multi);
        multi.m_PeakVelocity = 2.25;
        // The channel and its member get different velocities, so a value read into the wrong one
        // would show.
        multi.GetMember(0)->m_PeakVelocity = 1.5;

        const Bytes written = Write(multi);
        auto read = Read(written);
        // Writing the channel again after reading compares the complete record, including values
        // that the checks below do not name.
        const Bytes again = Write(*read);
        // Fatal on a difference, since the loop below uses one length to index both records.
        ASSERT_EQ(again.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(again[i], written[i]) << "byte " << i;

        ASSERT_EQ(read->GetMemberCount(), 3);
        EXPECT_EQ(read->m_MemberCount, 3);
        EXPECT_EQ(read->GetName(), "MC4");
        const int kinds[] = {kKindChannel, kKindIrregularChannel, kKindCircularChannel};
        const char* names[] = {"Chnl1", "Crk2", "Circ3"};
        for (int i = 0; i < 3; ++i) {
            const CIrregularChannel* member = read->GetMember(i);
            EXPECT_EQ(member->m_Kind, kinds[i]);
            EXPECT_EQ(member->GetName(), names[i]);
            EXPECT_EQ(member->m_SubChannel, 1);
        }
        // The cast shows that the reader built an object of the right class and did not merely set
        // the kind number.
        const auto* prismatic = dynamic_cast<const CChannel*>(read->GetMember(0));
        ASSERT_NE(prismatic, nullptr);
        EXPECT_FLOAT_EQ(prismatic->m_Depth, 1.5f);
        EXPECT_EQ(read->GetMember(1)->GetSectionCount(), 1);
        const auto* circular = dynamic_cast<const CCircularChannel*>(read->GetMember(2));
        ASSERT_NE(circular, nullptr);
        EXPECT_FLOAT_EQ(circular->m_Diameter, 900.0f);
        // Without results the velocities are not stored, so the channel read back holds zero even
        // though the source had values.
        EXPECT_DOUBLE_EQ(read->m_PeakVelocity, results ? 2.25 : 0.0);
        EXPECT_DOUBLE_EQ(prismatic->m_PeakVelocity, results ? 1.5 : 0.0);
    }
}

TEST_F(MultiChannelTest, PeakVelocityIsTakenOnlyFromFilesAfter200514)
{
    HoldResults();
    struct Case {
        const char* version;
        bool stored;
    };
    // The two versions lie on either side of the change. The velocity follows the member count in
    // the newer record and is absent from the older one.
    for (const Case c : {Case{"2005.15", true}, Case{"2005.14", false}}) {
        SCOPED_TRACE(c.version);
        // The reader takes the version from this global, so it must agree with the version used to
        // build the bytes.
        g_FileVersion = c.version;
        RecordBytes bytes = LinkRecord(std::atof(c.version), kKindMultiChannel);
        bytes.Int(0);
        if (c.stored) bytes.Double(3.5);
        // Read also checks that nothing is left over, so a stored velocity that was skipped would
        // fail here too.
        auto read = Read(bytes.Get());
        EXPECT_EQ(read->GetMemberCount(), 0);
        EXPECT_DOUBLE_EQ(read->m_PeakVelocity, c.stored ? 3.5 : 0.0);
    }
}

TEST_F(MultiChannelTest, DamagedRecordsAreRefused)
{
    CMultiChannel empty(false);
    // No results are held, so the record ends with the member count and cutting four bytes removes
    // exactly that integer.
    const Bytes link = Write(empty);
    const Bytes linkPart(link.begin(), link.end() - 4);   // without the member count

    struct Case {
        const char* what;
        RecordBytes tail;
    };
    // The huge count is a valid positive integer, so it has to be judged against the bytes that
    // remain. The record with the wrong kind has further bytes after the kind, so it is not simply
    // too short; the last record announces a circular member and ends after one more integer.
    const Case cases[] = {
        {"negative count", RecordBytes().Int(-1)},
        {"count beyond the data", RecordBytes().Int(2000000000)},
        {"member of another kind", RecordBytes().Int(1).Int(kKindOverflowRoute).Int(0).Int(0)},
        {"record cut short", RecordBytes().Int(1).Int(kKindCircularChannel).Int(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBytes bytes;
        bytes.Append(linkPart).Append(c.tail.Get());
        // A new channel for each case, so that one refused record leaves no trace in the next.
        CMultiChannel channel(false);
        CArchive ar(bytes.Get(), "multi.pvx");
        EXPECT_THROW(channel.Serialize(ar), CArchiveException);
    }
}

TEST_F(MultiChannelTest, ARecordWithoutMembersIsIncomplete)
{
    Node up, down;
    CMultiChannel empty(false);
    auto read = Read(Write(empty));
    // Both ends are connected, which leaves the missing members as the reason for an incomplete
    // channel.
    read->m_UpstreamNode = &up;
    read->m_DownstreamNode = &down;
    read->ValidateData();
    EXPECT_EQ(read->m_DataComplete, 0);
}

// ---------------------------------------------------------------------------------------------
// Copies

TEST_F(MultiChannelTest, CopiesOwnCopiesOfTheMembers)
{
    Node up, down, otherUp;
    CMultiChannel source(false);
    FillThreeKinds(source);
    source.m_UpstreamNode = &up;
    source.m_DownstreamNode = &down;
    // The members were added before the channel had its nodes, so the nodes are handed down in a
    // separate step.
    source.GiveMembersEndNodes();

    CMultiChannel copy(false);
    // This member has to disappear: copying replaces the members, so the count becomes 3 and not
    // 4.
    copy.AddMember(MakeCircular("Old", 100.0f));
    copy.CopyChannelData(&source);
    ASSERT_EQ(copy.GetMemberCount(), 3);
    EXPECT_EQ(copy.m_MemberCount, 3);
    EXPECT_EQ(copy.GetName(), "MC4");
    EXPECT_EQ(copy.m_UpstreamNode, &up);
    for (int i = 0; i < 3; ++i) {
        const CIrregularChannel* mine = copy.GetMember(i);
        const CIrregularChannel* theirs = source.GetMember(i);
        EXPECT_NE(mine, theirs);
        EXPECT_EQ(mine->m_Kind, theirs->m_Kind);
        EXPECT_EQ(mine->GetName(), theirs->GetName());
        EXPECT_EQ(mine->m_UpstreamNode, &up);
        EXPECT_EQ(mine->m_DownstreamNode, &down);
        EXPECT_EQ(mine->m_SubChannel, 1);
    }
    EXPECT_FLOAT_EQ(dynamic_cast<CChannel*>(copy.GetMember(0))->m_BaseWidth, 2.0f);
    EXPECT_EQ(copy.GetMember(1)->GetSectionCount(), 1);
    // The copy goes down to the cross sections; a shared section would let an edit of one channel
    // alter the other.
    EXPECT_NE(copy.GetMember(1)->GetSection(0), source.GetMember(1)->GetSection(0));
    EXPECT_FLOAT_EQ(dynamic_cast<CCircularChannel*>(copy.GetMember(2))->m_Diameter, 900.0f);

    // The copy is independent of its source.
    source.DeleteAllMembers();
    EXPECT_EQ(copy.GetMemberCount(), 3);
    EXPECT_EQ(copy.GetMember(2)->GetName(), "Circ3");

    // Pasting appends copies without end nodes; appending a channel's own members doubles them.
    CMultiChannel pasted(false);
    // Set to show that pasted members do not pick up the node of the channel that receives them.
    pasted.m_UpstreamNode = &otherUp;
    pasted.AppendMemberCopies(&copy);
    // The list being read is the one that grows, so the copying has to stop at the three members
    // present at the start. The result is six.
    pasted.AppendMemberCopies(&pasted);
    ASSERT_EQ(pasted.GetMemberCount(), 6);
    EXPECT_EQ(pasted.m_MemberCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pasted.GetMember(i)->m_UpstreamNode, nullptr);
        EXPECT_EQ(pasted.GetMember(i)->m_DownstreamNode, nullptr);
    }
    // The last member is the second copy of the circular one, so the order is kept when the
    // members are doubled.
    EXPECT_EQ(pasted.GetMember(5)->GetName(), "Circ3");
}

TEST_F(MultiChannelTest, WorkingCopiesCarryTheirOwnMembersAndGiveBackTheirFlows)
{
    CMultiChannel multi(false);
    FillThreeKinds(multi);
    multi.CreateWorkingCopies(2);
    ASSERT_EQ(multi.GetWorkingCopyCount(), 2);
    // The copy has to be a multiple channel itself, since a plain channel would have no members to
    // carry flows.
    auto* copy = dynamic_cast<CMultiChannel*>(multi.GetWorkingCopy(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Master, &multi);
    ASSERT_EQ(copy->GetMemberCount(), 3);
    EXPECT_NE(copy->GetMember(0), multi.GetMember(0));

    // A storm's flows of the copy's members move to the matching members of the master, as the
    // entry of storm 1 (storm 0's, not merged yet, is empty).
    for (int i = 0; i < 3; ++i) copy->GetMember(i)->m_CurrentSeries = new float[2]{float(i), 1.0f};
    // Allocated with new[] because the merge hands the array over to the master and does not copy
    // it.
    copy->m_CurrentSeries = new float[2]{4.0f, 5.0f};
    multi.MergeWorkingCopyResults(1);
    for (int i = 0; i < 3; ++i) {
        // The pointer is given up by the copy, so the array has a single owner.
        EXPECT_EQ(copy->GetMember(i)->m_CurrentSeries, nullptr);
        ASSERT_EQ(multi.GetMember(i)->m_StormSeries.GetCount(), 2);
        // An empty entry keeps the place of storm 0, so that the position in the list stays equal
        // to the storm number even when storms finish out of order.
        EXPECT_EQ(multi.GetMember(i)->m_StormSeries.GetHead(), nullptr);
        EXPECT_FLOAT_EQ(multi.GetMember(i)->m_StormSeries.GetTail()[0], float(i));
    }
    ASSERT_EQ(multi.m_StormSeries.GetCount(), 2);
    EXPECT_FLOAT_EQ(multi.m_StormSeries.GetTail()[0], 4.0f);

    // Asking again replaces the two existing copies; adding to them would give three.
    multi.CreateWorkingCopies(1);
    EXPECT_EQ(multi.GetWorkingCopyCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Completeness, data row and bank levels

TEST_F(MultiChannelTest, CompleteWhenConnectedAndEveryMemberIsComplete)
{
    Node up, down;
    struct Case {
        const char* what;
        bool nodes;
        int members;          // complete prismatic members
        bool incompleteMember;
        int complete;
    };
    // Each incomplete case breaks one condition and meets the others, so a wrong result points at
    // the condition that was missed.
    const Case cases[] = {
        {"not connected", false, 1, false, 0},
        {"no members", true, 0, false, 0},
        {"one complete member", true, 1, false, 1},
        {"two complete members", true, 2, false, 1},
        {"a member without a length", true, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMultiChannel multi(false);
        if (c.nodes) {
            multi.m_UpstreamNode = &up;
            multi.m_DownstreamNode = &down;
        }
        for (int i = 0; i < c.members; ++i) multi.AddMember(MakePrismatic("P", 10.0f, 1.0f));
        if (c.incompleteMember) {
            auto bad = MakePrismatic("Bad", 10.0f, 1.0f);
            // A zero length makes this member incomplete, and one such member outweighs the
            // complete one beside it.
            bad->m_Length = 0.0f;
            multi.AddMember(std::move(bad));
        }
        multi.ValidateData();
        EXPECT_EQ(multi.m_DataComplete, c.complete);
        // Validation hands the end nodes down to the members, including null ones when the channel
        // is not connected.
        for (int i = 0; i < multi.GetMemberCount(); ++i) {
            EXPECT_EQ(multi.GetMember(i)->m_UpstreamNode, multi.m_UpstreamNode);
            EXPECT_EQ(multi.GetMember(i)->m_DownstreamNode, multi.m_DownstreamNode);
        }
    }
}

TEST_F(MultiChannelTest, DataRowHoldsTheFirstMembersNamesAndEachMemberOnItsOwnLine)
{
    Node up, down;
    up.SetName("N1");
    down.SetName("N2");
    CMultiChannel multi(false);
    multi.SetName("MC1");
    std::string row;
    // An unconnected channel without members still gives a row, holding just its own name and a
    // line end.
    multi.FormatDataRow(row);
    EXPECT_EQ(row, "MC1\r\n");

    multi.m_UpstreamNode = &up;
    multi.m_DownstreamNode = &down;
    multi.AddMember(MakePrismatic("First", 10.0f, 1.0f));
    multi.AddMember(MakePrismatic("Second", 10.0f, 1.0f));
    multi.ValidateData();
    // Fatal, because the full row below is expected for complete data.
    ASSERT_EQ(multi.m_DataComplete, 1);
    // The old text must vanish: the row is replaced and not appended to.
    row = "old text";
    multi.FormatDataRow(row, 1);
    // Built from the values in MakePrismatic: length 80, inverts 10 and 9.6, then the grade, 0.4 /
    // 80 = 0.50 %, followed by base width, side slopes, roughness and depth.
    const std::string memberRow = "Prismatic\t80\t10\t9.6\t0.50\t2\t1.5\t2\t0.03\t1\tNo\r\n";
    // The row starts with the first member's name and not with MC1. The second line has three tabs
    // in place of the name and nodes, which keeps its values under the same columns.
    EXPECT_EQ(row, "First\tN1\tN2\t" + memberRow + "\t\t\t" + memberRow);
}

TEST_F(MultiChannelTest, BankLevelsAreTheHighestOfTheMembers)
{
    CMultiChannel multi(false);
    // With no members the search for the highest level has nothing to raise its low starting
    // value, so that value comes back.
    EXPECT_FLOAT_EQ(multi.GetBankLevel(), -999999.0f);
    EXPECT_FLOAT_EQ(multi.GetUpstreamBankLevel(), -999999.0f);
    multi.AddMember(MakePrismatic("Low", 10.0f, 1.0f));
    // The highest member stands in the middle, so taking the first or the last would fail. Its
    // levels are 10.5 + 2 = 12.5 upstream and 10.1 + 2 = 12.1 downstream.
    multi.AddMember(MakePrismatic("High", 10.5f, 2.0f));
    multi.AddMember(MakePrismatic("Mid", 10.0f, 1.5f));
    EXPECT_FLOAT_EQ(multi.GetBankLevel(), 12.5f);
    EXPECT_FLOAT_EQ(multi.GetUpstreamBankLevel(), 12.5f);
    EXPECT_FLOAT_EQ(multi.GetDownstreamBankLevel(), 12.1f);
}

// ---------------------------------------------------------------------------------------------
// The unsteady models

TEST_F(MultiChannelTest, EachMemberBecomesALinkOfTheModelBetweenTheSharedNodes)
{
    UnsteadyNetworkData data;
    // There is room for more than the two links needed; the counters, not the vector sizes, tell
    // how much is in use.
    data.m_Nodes.resize(4);
    data.m_Links.resize(4);
    data.m_Conduits.resize(4);
    UnsteadyModelCounters counters;
    // The two nodes count as added already, and their indices are set by hand below.
    counters.nodes = 2;
    Node up, down;
    up.m_ModelIndices.node = 0;
    down.m_ModelIndices.node = 1;
    data.m_Nodes[0].m_InvertLevel = 9.0f;
    data.m_Nodes[1].m_InvertLevel = 8.0f;

    CMultiChannel multi(false);
    multi.m_UpstreamNode = &up;
    multi.m_DownstreamNode = &down;
    multi.AddMember(MakePrismatic("P", 10.0f, 1.5f));
    multi.AddMember(MakeCircular("C", 900.0f));
    multi.AddToHydraulicModel(0, data, counters);

    EXPECT_EQ(counters.links, 2);
    EXPECT_EQ(multi.m_ModelIndices.link, -1);   // the multiple channel itself adds no record
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const CIrregularChannel* member = multi.GetMember(i);
        EXPECT_EQ(member->m_UpstreamNode, &up);
        // Fatal because the index is used to look into the model's links; the links follow the
        // order of the members.
        ASSERT_EQ(member->m_ModelIndices.link, i);
        EXPECT_EQ(data.m_Links[static_cast<std::size_t>(i)].m_UpstreamNode, 0);
        EXPECT_EQ(data.m_Links[static_cast<std::size_t>(i)].m_DownstreamNode, 1);
    }
    // The prismatic member was prepared first: its trapezoid went in.
    EXPECT_EQ(data.m_Links[0].m_Section.m_Shape, 5);
    // The model holds lengths in feet: 1.5 / 0.3048 is about 4.92.
    EXPECT_NEAR(data.m_Links[0].m_Section.m_FullDepth, 1.5f / 0.3048f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// The flow split of the basic model

// A member whose upstream level rises with the square of its flow above the downstream level: the
// split then has a closed form. It counts the levels it was asked for.
class QuadraticMember : public CCircularChannel {
public:
    // Both ends share one invert, so a test can lift a member above the common level with a single
    // number.
    QuadraticMember(double resistance, float invert) : CCircularChannel(false), m_Resistance(resistance)
    {
        m_UpstreamInvert = invert;
        m_DownstreamInvert = invert;
        m_Length = 10.0f;
    }
    float ComputeUpstreamLevel(int step, float) override
    {
        ++m_Calls;
        // The flow comes from the member's own series and not from an argument, so the split has
        // to write a trial share there before it asks for the level.
        const double q = m_CurrentSeries[step];
        double level = m_DownstreamNode->m_LevelSeries[step] + m_Resistance * q * q;
        // Adds 1 on odd calls and takes 1 off on even ones, whatever the flow.
        if (m_Erratic) level += (m_Calls % 2) ? 1.0 : -1.0;
        return static_cast<float>(level);
    }
    double m_Resistance;
    int m_Calls = 0;
    bool m_Erratic = false;
};

// Supplies the series that a run would provide, as plain arrays that the nodes and channels only
// borrow. A test adds members, fills in flows and levels for a step, asks for the upstream level
// and reads the shares back through Share.
class FlowSplit : public MultiChannelTest {
protected:
    static constexpr int kSteps = 3;

    // The returned reference stays usable after the move, because the multiple channel now owns
    // the object.
    QuadraticMember& Add(double resistance, float invert = 8.0f)
    {
        auto member = std::make_unique<QuadraticMember>(resistance, invert);
        QuadraticMember* raw = member.get();
        m_Multi.AddMember(std::move(member));
        m_MemberFlows.emplace_back(kSteps, 0.0f);
        // Run again for each added member, so that the new member gets its flow row and the
        // preparation covers the complete set.
        Attach();
        return *raw;
    }
    // Every member's flow array points at its row of m_MemberFlows; the members share the end nodes.
    void Attach()
    {
        m_Multi.m_UpstreamNode = &m_Up;
        m_Multi.m_DownstreamNode = &m_Down;
        m_Multi.m_CurrentSeries = m_Flows;
        m_Up.m_LevelSeries = m_UpLevels;
        m_Down.m_LevelSeries = m_DownLevels;
        for (int i = 0; i < m_Multi.GetMemberCount(); ++i)
            m_Multi.GetMember(i)->m_CurrentSeries = m_MemberFlows[static_cast<std::size_t>(i)].data();
        // Comes last, once nodes, series and members are joined up.
        m_Multi.PrepareForRun(nullptr);
    }
    float Share(int member, int step) const { return m_MemberFlows[static_cast<std::size_t>(member)][step]; }
    void TearDown() override
    {
        // The series live in this fixture and were not allocated for the elements, so they are
        // detached before the elements are destroyed.
        m_Multi.m_CurrentSeries = nullptr;
        for (int i = 0; i < m_Multi.GetMemberCount(); ++i) m_Multi.GetMember(i)->m_CurrentSeries = nullptr;
        m_Up.m_LevelSeries = nullptr;
        m_Down.m_LevelSeries = nullptr;
        MultiChannelTest::TearDown();
    }

    Node m_Up, m_Down;
    CMultiChannel m_Multi{false};
    float m_Flows[kSteps] = {0.0f, 0.0f, 0.0f};
    float m_UpLevels[kSteps] = {0.0f, 0.0f, 0.0f};
    // A level of 10 stands above the default member invert of 8, so by default no member starts
    // above the water.
    float m_DownLevels[kSteps] = {10.0f, 10.0f, 10.0f};
    std::vector<std::vector<float>> m_MemberFlows;
};

TEST_F(FlowSplit, SharesGiveEveryMemberTheSameUpstreamLevel)
{
    // Levels 10 + q² and 10 + 4 q²: the same level needs q1 = 2 q2, so 1 m³/s splits 2/3 and 1/3 and
    // both rise 4/9 m.
    Add(1.0);
    Add(4.0);
    m_Flows[0] = 1.0f;
    const float level = m_Multi.ComputeUpstreamLevel(0, 1.0f);
    EXPECT_NEAR(level, 10.0 + 4.0 / 9.0, 0.002);
    EXPECT_NEAR(Share(0, 0), 2.0 / 3.0, 0.005);
    EXPECT_NEAR(Share(1, 0), 1.0 / 3.0, 0.005);
    // The tolerance is far tighter than for the single shares: the shares may be slightly out of
    // balance, but their sum must still equal the flow.
    EXPECT_NEAR(Share(0, 0) + Share(1, 0), 1.0, 1e-4);
}

TEST_F(FlowSplit, ALaterStepStartsFromThePreviousSplit)
{
    // Three equal members, the third carrying nothing at the step before: it takes its share again.
    Add(1.0);
    Add(1.0);
    Add(1.0);
    m_Flows[0] = 1.0f;
    // The split of step 0 is entered by hand as 0.6, 0.4 and 0, so an uneven start has to be
    // evened out.
    m_MemberFlows[0][0] = 0.6f;
    m_MemberFlows[1][0] = 0.4f;
    m_Flows[1] = 1.5f;
    // Equal members share 1.5 as 0.5 each, and each rises 0.5² = 0.25 above the downstream level
    // of 10.
    const float level = m_Multi.ComputeUpstreamLevel(1, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Share(i, 1), 0.5, 0.01) << i;
    EXPECT_NEAR(level, 10.25, 0.005);
}

TEST_F(FlowSplit, AMemberStartingAboveTheLevelCarriesNothing)
{
    Add(1.0);
    Add(4.0);
    // The other two settle at about 10.44, below 11, so the expected level and shares are those of
    // the split without this member.
    Add(1.0, 11.0f);   // its upstream invert lies above the common level
    m_Flows[0] = 1.0f;
    const float level = m_Multi.ComputeUpstreamLevel(0, 1.0f);
    EXPECT_FLOAT_EQ(Share(2, 0), 0.0f);
    EXPECT_NEAR(level, 10.0 + 4.0 / 9.0, 0.002);
    EXPECT_NEAR(Share(0, 0), 2.0 / 3.0, 0.005);
}

TEST_F(FlowSplit, AStiffMemberIsDroppedAndInTheBasicModelTriedAgain)
{
    // The second member needs 250000 m of head for half the flow: the first correction would drive
    // its share far below zero. It carries nothing instead, and the first member carries it all.
    Add(1.0);
    Add(1e6);
    m_Flows[0] = 1.0f;
    // Set to 1 first to see the member dropped and left dry; the basic model is tried afterwards
    // on the same step.
    g_UnsteadyHydraulics = 1;
    // The first member carries the whole flow of 1 and rises 1² = 1 above the level of 10.
    EXPECT_NEAR(m_Multi.ComputeUpstreamLevel(0, 1.0f), 11.0, 1e-4);
    EXPECT_FLOAT_EQ(Share(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(Share(1, 0), 0.0f);

    // The basic model gives a member below the level that carries nothing a trickle, and passes on.
    g_UnsteadyHydraulics = 0;
    m_Multi.ComputeUpstreamLevel(0, 1.0f);
    EXPECT_GT(Share(1, 0), 0.0f);
    // The trickle given to the second member must not push the first member's share below zero.
    EXPECT_GE(Share(0, 0), 0.0f);
}

TEST_F(FlowSplit, SmallFlowsGiveTheHigherOfTheLowestInvertAndTheDownstreamLevel)
{
    Add(1.0, 9.5f);
    Add(1.0, 9.2f);
    struct Case {
        float downstream;
        float expected;
    };
    // The lowest invert is 9.2: it decides when the downstream level is 9.0, but a downstream
    // level of 9.7 lies above it and is returned instead.
    for (const Case c : {Case{9.0f, 9.2f}, Case{9.7f, 9.7f}}) {
        m_DownLevels[0] = c.downstream;
        m_Flows[0] = 0.0009f;
        // Old shares of 0.3 have to be overwritten with zero and not merely left alone.
        m_MemberFlows[0][0] = m_MemberFlows[1][0] = 0.3f;
        EXPECT_FLOAT_EQ(m_Multi.ComputeUpstreamLevel(0, 1.0f), c.expected);
        EXPECT_FLOAT_EQ(Share(0, 0), 0.0f);
        EXPECT_FLOAT_EQ(Share(1, 0), 0.0f);
    }
}

TEST_F(FlowSplit, AnUnchangedStepReusesTheSplitAndThePreviousLevel)
{
    QuadraticMember& first = Add(1.0);
    Add(4.0);
    m_Flows[0] = 1.0f;
    // Deliberately not the balanced split of 2/3 and 1/3, so that a reused split can be told from
    // a new one. The same holds for the level 10.42 against the balanced 10.44.
    m_MemberFlows[0][0] = 0.7f;
    m_MemberFlows[1][0] = 0.3f;
    m_UpLevels[0] = 10.42f;
    // Flow and downstream level each move by 0.0005, little enough to count as unchanged.
    m_Flows[1] = 1.0005f;
    m_DownLevels[1] = 10.0005f;
    const int calls = first.m_Calls;
    EXPECT_FLOAT_EQ(m_Multi.ComputeUpstreamLevel(1, 1.0f), 10.42f);
    EXPECT_FLOAT_EQ(Share(0, 1), 0.7f);
    EXPECT_FLOAT_EQ(Share(1, 1), 0.3f);
    // No member was asked for a level, so the earlier result was reused and not calculated again.
    EXPECT_EQ(first.m_Calls, calls);

    // A downstream level that moved makes a new split.
    m_DownLevels[1] = 10.01f;
    // A move of 0.01 is enough for a new calculation. The rise of 4/9 grows with the square of the
    // flow, which gives about 10.455.
    EXPECT_NEAR(m_Multi.ComputeUpstreamLevel(1, 1.0f), 10.01 + 4.0 / 9.0 * 1.0005 * 1.0005, 0.002);
}

TEST_F(FlowSplit, OneMemberTakesTheWholeFlow)
{
    Add(2.0);
    m_Flows[0] = 0.5f;
    // With nobody to share with, the member's own curve gives the result: 2 x 0.5² = 0.5 above the
    // level of 10.
    EXPECT_NEAR(m_Multi.ComputeUpstreamLevel(0, 1.0f), 10.5, 1e-5);
    EXPECT_FLOAT_EQ(Share(0, 0), 0.5f);
}

TEST_F(FlowSplit, TheSplitStopsAfterAtMost51Passes)
{
    QuadraticMember& first = Add(1.0);
    QuadraticMember& second = Add(4.0);
    first.m_Erratic = true;   // its level jumps by 2 m from one call to the next: no pass settles
    // The name goes into the reported text checked below.
    m_Multi.SetName("MC4");
    m_Flows[0] = 1.0f;
    m_Multi.ComputeUpstreamLevel(0, 1.0f);
    // Each member is asked once outside the passes and once in each of the 51 passes, so the
    // steady member is counted alike.
    EXPECT_EQ(first.m_Calls, 1 + 51);
    EXPECT_EQ(second.m_Calls, 1 + 51);
    // The split that did not settle is reported, once a run.
    m_Multi.ComputeUpstreamLevel(0, 1.0f);
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"The flow shared between the channels of multiple channel MC4 did not settle "
                                       "within 51 passes; the last share and water level are used."});
}

TEST_F(MultiChannelTest, MembersOfRealChannelsSplitAndMatchTheirOwnLevels)
{
    Node up, down;
    // One value is enough for each series, since the test works on step 0 alone.
    float downLevels[1] = {10.2f};
    float upLevels[1] = {0.0f};
    down.m_LevelSeries = downLevels;
    up.m_LevelSeries = upLevels;

    // Two identical circular members share equally and reach each one's own level for half the flow.
    CMultiChannel twin(false);
    twin.m_UpstreamNode = &up;
    twin.m_DownstreamNode = &down;
    twin.AddMember(MakeCircular("A", 600.0f));
    twin.AddMember(MakeCircular("B", 600.0f));
    float flows[1] = {0.4f};
    float memberFlows[2][1] = {{0.0f}, {0.0f}};
    twin.m_CurrentSeries = flows;
    // Each member gets its own row, into which the split writes that member's share.
    for (int i = 0; i < 2; ++i) twin.GetMember(i)->m_CurrentSeries = memberFlows[i];
    twin.PrepareForRun(nullptr);
    const float level = twin.ComputeUpstreamLevel(0, 1.0f);
    // Compared as equal floats and not within a wide margin, since identical members leave nothing
    // to correct after an even start.
    EXPECT_FLOAT_EQ(memberFlows[0][0], 0.2f);
    EXPECT_FLOAT_EQ(memberFlows[1][0], 0.2f);

    auto alone = MakeCircular("Alone", 600.0f);
    alone->m_DownstreamNode = &down;
    // Half of the 0.4 given to the pair, so the lone channel should reach the same level as each
    // twin.
    float aloneFlow[1] = {0.2f};
    alone->m_CurrentSeries = aloneFlow;
    const float own = alone->ComputeUpstreamLevel(0, 1.0f);
    EXPECT_GT(own, 10.2f);
    EXPECT_FLOAT_EQ(level, own);

    // A single prismatic member behaves exactly as the channel on its own.
    CMultiChannel single(false);
    single.m_UpstreamNode = &up;
    single.m_DownstreamNode = &down;
    single.AddMember(MakePrismatic("P", 10.3f, 1.5f));
    float singleFlow[1] = {1.2f};
    float memberFlow[1] = {0.0f};
    single.m_CurrentSeries = singleFlow;
    single.GetMember(0)->m_CurrentSeries = memberFlow;
    single.PrepareForRun(nullptr);
    const float singleLevel = single.ComputeUpstreamLevel(0, 1.0f);

    auto channel = MakePrismatic("Q", 10.3f, 1.5f);
    channel->m_DownstreamNode = &down;
    channel->m_UpstreamNode = &up;
    // The lone channel gets the same end nodes and preparation as the member did, so the
    // comparison rests on equal conditions.
    channel->PrepareForRun(nullptr);
    float channelFlow[1] = {1.2f};
    channel->m_CurrentSeries = channelFlow;
    EXPECT_FLOAT_EQ(singleLevel, channel->ComputeUpstreamLevel(0, 1.0f));
    // A single member receives the complete flow of 1.2.
    EXPECT_FLOAT_EQ(memberFlow[0], 1.2f);

    // The series are local arrays, so they are detached from the channels and nodes before those
    // are destroyed.
    for (auto* multi : {&twin, &single}) {
        multi->m_CurrentSeries = nullptr;
        for (int i = 0; i < multi->GetMemberCount(); ++i) multi->GetMember(i)->m_CurrentSeries = nullptr;
    }
    alone->m_CurrentSeries = nullptr;
    channel->m_CurrentSeries = nullptr;
    down.m_LevelSeries = nullptr;
    up.m_LevelSeries = nullptr;
}

} // namespace
