// The bridge: construction and names, its record in every format, copies, the flow hand-over, run
// preparation, the unsteady models' records and the edit of its data.

#include "BridgeFixture.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "platform/Archive.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace bridge_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

class BridgeTest : public BridgeTestBase {};

// Takes a non-const reference because Serialize serves both directions: the same call stores or
// loads, depending on the archive it is given.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// A bridge with every field of its own set.
void Fill(CBridge& bridge)
{
    // The values set here differ from those a new bridge starts with (weir coefficient 1.55
    // against 1.7, for instance), so a field lost in a record or a copy shows up as its default.
    bridge.SetName("Rail bridge");
    bridge.m_Comments = "timber deck";
    bridge.m_PierType = 6;
    bridge.m_AbutmentType = CBridge::kAbutmentSpillthrough;
    bridge.m_PierWidth = "0.45";
    bridge.m_DeckSoffitLevel = "12.5";
    bridge.m_DeckTopLevel = "13.4";
    bridge.m_PierOffsets = {4.0f, 8.5f, 13.25f};
    bridge.m_WeirCoefficient = "1.55";
    bridge.m_ExpectedMaximumFlow = "85";
    bridge.m_UpstreamLevelAtFlow = "12.9";
    bridge.m_DownstreamLevelAtFlow = "12.6";
    // The arguments are left edge, width, bottom level, top level and Manning's n, so this opening
    // runs from x = 2 to x = 2 + 14 = 16. The edit test relies on that width.
    bridge.SetOpeningSection(Rectangle(2.0f, 14.0f, 9.0f, 13.0f, "0.045"));
    // Set once the section is in place, because SetOpeningSection replaces the opening and the
    // Rectangle call carries no bank position.
    bridge.GetOpeningSection().m_LeftBankX = "3";
}

TEST_F(BridgeTest, ConstructorsAdvanceTheCounterAndNameADrawnBridge)
{
    // The counter is global, so it gets a known start before anything is constructed; the numbers
    // below all follow from this 4.
    g_BridgeCounter = 4;
    g_BasicModelAvailable = 0;
    CBridge read;
    EXPECT_EQ(g_BridgeCounter, 5);
    EXPECT_EQ(read.GetName(), "");
    EXPECT_EQ(read.m_Kind, kKindBridge);
    EXPECT_EQ(read.m_IsNode, 1);
    EXPECT_EQ(read.m_DataComplete, 0);
    EXPECT_EQ(read.m_PierType, 0);
    EXPECT_EQ(read.m_AbutmentType, CBridge::kAbutmentNone);
    EXPECT_EQ(read.GetPierCount(), 0);
    EXPECT_EQ(read.m_WeirCoefficient, "1.7");
    EXPECT_TRUE(read.m_PierWidth.empty() && read.m_DeckSoffitLevel.empty() && read.m_DeckTopLevel.empty());
    EXPECT_EQ(read.GetOpeningSection().GetPointCount(), 0);
    // Default construction, the path used for loading, leaves this flag alone. Only the drawing
    // constructor below raises it.
    EXPECT_EQ(g_BasicModelAvailable, 0);

    // The drawn bridge takes the value between its two advances.
    CBridge drawn(nullptr, CPoint(10, 20));
    // The counter stands at 5 after the first bridge. The drawing constructor advances it to 6,
    // takes the name B6, then advances it again to 7.
    EXPECT_EQ(drawn.GetName(), "B6");
    EXPECT_EQ(g_BridgeCounter, 7);
    EXPECT_EQ(g_BasicModelAvailable, 1);
    EXPECT_EQ(drawn.m_X, 10.0);

    // Held by pointer so that the destructor runs at a chosen moment. It has to clear
    // g_CopiedElement when that points at the dying bridge, or a later paste would follow a
    // dangling pointer.
    auto deleted = std::make_unique<CBridge>();
    g_CopiedElement = deleted.get();
    deleted.reset();
    EXPECT_EQ(g_CopiedElement, nullptr);

    // Loading needs both halves to agree on the kind: the factory must build a CBridge for it and
    // the classifier must treat it as a stored element.
    auto made = CreateElementOfKind(kKindBridge);
    ASSERT_NE(dynamic_cast<CBridge*>(made.get()), nullptr);
    EXPECT_EQ(ClassifyStoredKind(kKindBridge), StoredKind::Element);
}

TEST_F(BridgeTest, RecordIsTheNodeTheOpeningAndTheBridgeFields)
{
    CBridge bridge;
    Fill(bridge);
    const Bytes written = Write(bridge);

    // The node record, the section's record, then the bridge's own fields in their order.
    Node plain;
    // The expected record is built from a plain node holding the bridge's node data, which shows
    // that the bridge adds nothing of its own to the node part.
    plain.CopyNodeData(&bridge);
    // The id is set separately so that both records carry the same one; a difference here would
    // fail the byte comparison.
    plain.m_Id = bridge.m_Id;
    CArchive expected(CArchive::store);
    plain.Serialize(expected);
    bridge.GetOpeningSection().Serialize(expected);
    // The bridge's own fields go to a separate archive because their bytes are needed twice:
    // appended to the expected record here, and compared with the end of the rewritten one below.
    CArchive own(CArchive::store);
    // Pier type 6, then the pier count 3, then abutment type 4. The count sits between the two
    // types, not directly before the offsets it governs.
    own << std::int32_t{6} << std::int32_t{3} << std::int32_t{4} << "0.45" << "12.5" << "13.4";
    // The three offsets follow without a count of their own, then the four texts that later
    // formats added one after another.
    own << 4.0f << 8.5f << 13.25f << "1.55" << "85" << "12.9" << "12.6";
    Bytes whole = expected.GetBytes();
    whole.insert(whole.end(), own.GetBytes().begin(), own.GetBytes().end());
    EXPECT_EQ(written, whole);

    // A global switch, raised for this one load and put back at once so that the later Serialize
    // calls in this test run without it.
    g_SerializingProjectFile = 1;
    CBridge read;
    CArchive in(written, "bridge.pvx");
    read.Serialize(in);
    g_SerializingProjectFile = 0;
    // The load must use up the record exactly; a byte too many or too few would shift whatever
    // element follows in a project file.
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(read.m_Kind, kKindBridge);
    EXPECT_EQ(read.GetName(), "Rail bridge");
    EXPECT_EQ(read.m_Comments, "timber deck");
    EXPECT_EQ(read.m_PierType, 6);
    EXPECT_EQ(read.m_AbutmentType, 4);
    EXPECT_EQ(read.m_PierOffsets, bridge.m_PierOffsets);
    EXPECT_EQ(read.m_PierWidth, "0.45");
    EXPECT_EQ(read.m_DeckSoffitLevel, "12.5");
    EXPECT_EQ(read.m_DeckTopLevel, "13.4");
    EXPECT_EQ(read.m_WeirCoefficient, "1.55");
    EXPECT_EQ(read.m_ExpectedMaximumFlow, "85");
    EXPECT_EQ(read.m_UpstreamLevelAtFlow, "12.9");
    EXPECT_EQ(read.m_DownstreamLevelAtFlow, "12.6");
    EXPECT_EQ(read.GetOpeningSection().m_UserX, bridge.GetOpeningSection().m_UserX);
    EXPECT_EQ(read.GetOpeningSection().m_UserRL, bridge.GetOpeningSection().m_UserRL);
    EXPECT_EQ(read.GetOpeningSection().m_MainN, "0.045");
    EXPECT_EQ(read.GetOpeningSection().m_LeftBankX, "3");
    // Written again, the bridge's own part is the same bytes.
    const Bytes again = Write(read);
    // Guards the iterator arithmetic below: with fewer bytes than the bridge's own part, the start
    // position would lie before the beginning of the buffer. The node and section records in front
    // are not compared.
    ASSERT_GE(again.size(), own.GetBytes().size());
    EXPECT_TRUE(std::equal(own.GetBytes().begin(), own.GetBytes().end(), again.end() - static_cast<std::ptrdiff_t>(own.GetBytes().size())));

    // A record cut in its last text is refused.
    Bytes cut(written.begin(), written.end() - 1);
    CBridge damaged;
    CArchive ar(cut, "cut.pvx");
    EXPECT_THROW(damaged.Serialize(ar), CArchiveException);
}

TEST_F(BridgeTest, OlderFormatsKeepTheDefaultsOfWhatTheyDoNotHold)
{
    // One format version, the texts a file of that version holds, and the field values expected
    // after loading it.
    struct Case {
        const char* version;
        std::vector<std::string> texts;   // the texts after the pier offsets
        const char* weir;
        const char* flow;
        const char* upstream;
        const char* downstream;
    };
    // The versions sit on both sides of each format change: 1.28 has no texts, 1.29 brings the
    // weir coefficient, 2006.05 the flow with one extra text, and 2006.07 has the two levels in
    // place of that extra text. A moved version limit in the loader makes a neighbouring case
    // fail.
    const Case cases[] = {
        {"1.28", {}, "1.7", "", "", ""},
        {"1.29", {"1.6"}, "1.6", "", "", ""},
        {"2006.04", {"1.6"}, "1.6", "", "", ""},
        // One text after the flow that is read and dropped.
        {"2006.05", {"1.6", "40", "unused"}, "1.6", "40", "", ""},
        {"2006.06", {"1.6", "40", "unused"}, "1.6", "40", "", ""},
        {"2006.07", {"1.6", "40", "10.5", "10.2"}, "1.6", "40", "10.5", "10.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CArchive out(CArchive::store);
        // Pier type 2, pier count 2, abutment type 1, then pier width, soffit and deck top. This
        // part is the same in all the versions tested.
        out << std::int32_t{2} << std::int32_t{2} << std::int32_t{1} << "0.3" << "5.5" << "6";
        out << 1.5f << 3.5f;
        for (const std::string& text : c.texts) out << text;
        // The loader decides from this global how many texts to read, so it must be set before the
        // load.
        g_FileVersion = c.version;
        CBridge bridge;
        CArchive in(out.GetBytes(), "old.pvx");
        // Calls the bridge's own part directly, so the archive needs no node or section record in
        // front.
        bridge.SerializeBridgeData(in);
        // Also proves that the dropped text of 2006.05 and 2006.06 is really read: skipping it in
        // the loader would leave bytes behind.
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_EQ(bridge.m_PierType, 2);
        EXPECT_EQ(bridge.m_AbutmentType, 1);
        EXPECT_EQ(bridge.m_PierOffsets, (std::vector<float>{1.5f, 3.5f}));
        EXPECT_EQ(bridge.m_PierWidth, "0.3");
        EXPECT_EQ(bridge.m_DeckSoffitLevel, "5.5");
        EXPECT_EQ(bridge.m_DeckTopLevel, "6");
        EXPECT_EQ(bridge.m_WeirCoefficient, c.weir);
        EXPECT_EQ(bridge.m_ExpectedMaximumFlow, c.flow);
        EXPECT_EQ(bridge.m_UpstreamLevelAtFlow, c.upstream);
        EXPECT_EQ(bridge.m_DownstreamLevelAtFlow, c.downstream);
    }
}

TEST_F(BridgeTest, DamagedPierCountsAreRefused)
{
    // A negative count, one far beyond what the archive holds, and one just too large. A count of
    // 3 needs 12 bytes of offsets where only 8 follow.
    for (std::int32_t count : {-1, 1000000000, 3}) {
        SCOPED_TRACE(count);
        CArchive out(CArchive::store);
        out << std::int32_t{0} << count << std::int32_t{0} << "" << "" << "";
        out << 1.0f << 2.0f;   // fewer offsets than a count of 3 needs, and no texts after them
        CBridge bridge;
        CArchive in(out.GetBytes(), "damaged.pvx");
        // The exception type matters: the huge count has to be refused as a damaged archive, not
        // surface as a failed allocation.
        EXPECT_THROW(bridge.SerializeBridgeData(in), CArchiveException);
    }
}

TEST_F(BridgeTest, WorkingCopiesHoldTheirOwnSectionAndPiers)
{
    CBridge source;
    Fill(source);
    source.CreateWorkingCopies(2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        // The cast shows that a copy is a full CBridge and not just a node; the assertion stops
        // the test before a null pointer is used.
        auto* copy = dynamic_cast<CBridge*>(source.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &source);
        EXPECT_EQ(copy->GetName(), "Rail bridge");
        EXPECT_EQ(copy->m_Comments, "timber deck");
        EXPECT_EQ(copy->m_PierType, 6);
        EXPECT_EQ(copy->m_AbutmentType, 4);
        EXPECT_EQ(copy->m_PierOffsets, source.m_PierOffsets);
        EXPECT_EQ(copy->m_PierWidth, "0.45");
        EXPECT_EQ(copy->m_DeckSoffitLevel, "12.5");
        EXPECT_EQ(copy->m_DeckTopLevel, "13.4");
        EXPECT_EQ(copy->m_WeirCoefficient, "1.55");
        EXPECT_EQ(copy->m_ExpectedMaximumFlow, "85");
        EXPECT_EQ(copy->m_UpstreamLevelAtFlow, "12.9");
        EXPECT_EQ(copy->m_DownstreamLevelAtFlow, "12.6");
        // Equal contents but separate objects: a run changes the opening of the bridge it
        // prepares, and a shared section would carry that change over to the source.
        EXPECT_NE(&copy->GetOpeningSection(), &source.GetOpeningSection());
        EXPECT_EQ(copy->GetOpeningSection().m_UserRL, source.GetOpeningSection().m_UserRL);
    }
    // A bridge has no data row with ids and keeps its completeness flag.
    std::string text = "kept";
    source.FormatDataRowWithId(text);
    EXPECT_EQ(text, "kept");
    source.m_DataComplete = 0;
    source.ValidateData();
    EXPECT_EQ(source.m_DataComplete, 0);
}

TEST_F(BridgeTest, FlowHandOverFeedsTheOutgoingChannelOnly)
{
    BridgeRig rig(Rectangle(0, 10, 0, 5), Rectangle(0, 10, 0, 5));
    // Taken off the sum of flow and extra when the rational model is the default; the other
    // model's cases ignore it.
    rig.bridge.m_RationalFlowCorrection = 0.5f;
    rig.downstream.m_RunPeakFlow = 0.0f;
    struct Case {
        float flow;
        double extra;
        bool rational;
        float handed;
    };
    CLossModel rational("Rational", 4);
    CLossModel other("Other", 2);
    // Other model: 1 + 2 = 3 is handed on, while 0.0004 + 0.0005 = 0.0009 counts as nothing.
    // Rational: 1 + 2 - 0.5 = 2.5, and 0.4 - 0.5 = -0.1 becomes zero, yet 0.3 + 0.19995 - 0.5 =
    // -0.00005 is handed on as it is.
    for (const Case& c : {Case{1.0f, 2.0f, false, 3.0f}, Case{0.0004f, 0.0005, false, 0.0f},
                          Case{1.0f, 2.0f, true, 2.5f}, Case{0.4f, 0.0, true, 0.0f},
                          Case{0.3f, 0.19995, true, -0.00005f}}) {
        g_DefaultHydrologicalModel = c.rational ? &rational : &other;
        float flow = c.flow;
        rig.bridge.PassFlowToOutlet(flow, c.extra, 1, 0);
        // The tolerance must stay well below 0.00005, or the last case could no longer be told
        // from zero.
        EXPECT_NEAR(rig.flows[1], c.handed, 1e-6) << c.flow << " + " << c.extra;
        EXPECT_EQ(flow, c.flow);
    }
    // The global points at models local to this test, so it is cleared before they go out of
    // scope.
    g_DefaultHydrologicalModel = nullptr;
    // The hand-over fills only the flow array: neither the channel's peak nor the bridge's own
    // handed-over flow is touched.
    EXPECT_EQ(rig.downstream.m_RunPeakFlow, 0.0f);
    EXPECT_EQ(rig.bridge.m_HandedOverFlow, 0.0f);
}

TEST_F(BridgeTest, RunPreparationGivesABridgeWithoutAbutmentsTheApproachSection)
{
    BridgeRig rig(Rectangle(0, 20, 1, 6), Rectangle(0, 10, 0, 5));
    // A second section, narrower than the first (18 against 20), so the result tells which of the
    // two the bridge takes: the last, nearest to it.
    rig.approach.AddSection(Rectangle(0, 18, 0.5f, 6, "0.04"));
    rig.bridge.SetOpeningSection(Rectangle(5, 10, 1, 6));
    // Left-over run state, which the preparation has to reset even when it keeps the opening.
    rig.bridge.m_RationalAccumulator = 3.0f;
    rig.bridge.m_Connected = 0;

    rig.bridge.m_AbutmentType = CBridge::kAbutment45DegreeWingwall;
    rig.bridge.PrepareForRun(nullptr);
    EXPECT_EQ(rig.bridge.GetOpeningSection().m_UserX, (std::vector<float>{5, 5, 15, 15}));
    EXPECT_EQ(rig.bridge.m_RationalAccumulator, 0.0f);
    EXPECT_EQ(rig.bridge.m_Connected, 1);

    rig.bridge.m_AbutmentType = CBridge::kAbutmentNone;
    rig.bridge.PrepareForRun(nullptr);
    const CCrossSection& opening = rig.bridge.GetOpeningSection();
    // The bridge must hold a copy; sharing the channel's section would let an edit of one change
    // the other.
    EXPECT_NE(&opening, rig.approach.GetSection(1));
    EXPECT_EQ(opening.m_UserX, (std::vector<float>{0, 0, 18, 18}));
    EXPECT_EQ(opening.m_MainN, "0.04");

    // A stored abutment type outside the known ones counts as none; without an approach channel the
    // bridge keeps its opening.
    rig.bridge.SetOpeningSection(Rectangle(5, 10, 1, 6));
    rig.bridge.m_AbutmentType = 9;
    rig.bridge.PrepareForRun(nullptr);
    EXPECT_EQ(rig.bridge.GetOpeningSection().m_UserX, (std::vector<float>{0, 0, 18, 18}));
    CBridge alone;
    alone.SetOpeningSection(Rectangle(5, 10, 1, 6));
    alone.PrepareForRun(nullptr);
    EXPECT_EQ(alone.GetOpeningSection().m_UserX, (std::vector<float>{5, 5, 15, 15}));
    EXPECT_EQ(alone.m_Connected, 1);
}

TEST_F(BridgeTest, RunPreparationMakesAPrismaticApproachBuildItsSectionsFirst)
{
    // A channel described by its dimensions alone, with no sections added; the preparation of the
    // bridge has to make it build them before the last can be taken.
    CChannel approach(false);
    approach.m_BaseWidth = 4.0f;
    approach.m_LeftSlope = 1.0f;
    approach.m_RightSlope = 2.0f;
    approach.m_Depth = 1.5f;
    approach.m_UpstreamInvert = 10.0f;
    approach.m_DownstreamInvert = 9.0f;
    approach.m_Length = 100.0f;
    approach.m_ManningN = 0.015f;
    CBridge bridge;
    bridge.m_IncomingLinks.AddTail(&approach);
    bridge.PrepareForRun(nullptr);
    ASSERT_EQ(approach.GetSectionCount(), 2);
    const CCrossSection& opening = bridge.GetOpeningSection();
    // The left bank spans 1 x 1.5 = 1.5, the base ends at 1.5 + 4 = 5.5 and the right bank at 5.5
    // + 2 x 1.5 = 8.5.
    EXPECT_EQ(opening.m_UserX, (std::vector<float>{0.0f, 1.5f, 5.5f, 8.5f}));
    // The bed lies at the downstream invert 9 and the top at 9 + 1.5 = 10.5, so the section comes
    // from the channel's downstream end, where the bridge stands.
    EXPECT_EQ(opening.m_UserRL, (std::vector<float>{10.5f, 9.0f, 9.0f, 10.5f}));
    EXPECT_EQ(opening.m_MainN, "0.015");
    // The link was put in by hand as a plain pointer to a local, so it is taken out by hand before
    // the two objects are destroyed.
    bridge.m_IncomingLinks.RemoveAll();
}

TEST_F(BridgeTest, UnsteadyRecordsMakeAStructureLinkToASecondJunction)
{
    BridgeRig rig(Rectangle(0, 20, 1, 6), Rectangle(0, 10, 0, 5));
    CBridge& bridge = rig.bridge;
    bridge.SetName("B12");
    bridge.m_Connected = 1;   // as the run's preparation finds it
    rig.downstream.m_UpstreamInvert = 2.25f;

    struct Case {
        const char* flow;
        const char* upstream;
        const char* downstream;
        float resistance;
    };
    // The resistance is the level difference divided by the flow squared: (11.5 - 11.1) / 20² =
    // 0.001. In the second case the difference of 0.01 is raised to 0.03, giving 0.03 / 10² =
    // 0.0003.
    for (const Case& c : {Case{"20", "11.5", "11.1", 0.4f / 400.0f}, Case{"10", "11.5", "11.49", 0.03f / 100.0f}}) {
        SCOPED_TRACE(c.flow);
        bridge.m_ExpectedMaximumFlow = c.flow;
        bridge.m_UpstreamLevelAtFlow = c.upstream;
        bridge.m_DownstreamLevelAtFlow = c.downstream;
        UnsteadyNetworkData data;
        // The record arrays are sized beforehand; the bridge writes at the positions the counters
        // give.
        data.m_Nodes.resize(3);
        data.m_Links.resize(3);
        data.m_Structures.resize(2);
        data.m_Transects.resize(2);
        UnsteadyModelCounters counters;
        // Links, structures and transects start above zero, as if other elements came first. An
        // index fixed at zero, or one counter used for another, then gives a wrong position.
        counters.links = 2;
        counters.structures = 1;
        counters.transects = 1;
        bridge.AddToHydraulicModel(0, data, counters);

        EXPECT_EQ(counters.nodes, 2);
        EXPECT_EQ(counters.links, 3);
        EXPECT_EQ(counters.structures, 2);
        EXPECT_EQ(counters.transects, 2);
        EXPECT_EQ(bridge.m_ModelIndices.node, 0);
        EXPECT_STREQ(data.m_Nodes[0].m_Name, "B12");
        EXPECT_EQ(bridge.m_ModelIndices.secondNode, 1);
        EXPECT_EQ(bridge.m_ModelIndices.link, 2);
        EXPECT_EQ(bridge.m_ModelIndices.structure, 1);
        EXPECT_EQ(bridge.m_ModelIndices.transect, 1);

        const UnsteadyNodeRecord& junction = data.m_Nodes[1];
        EXPECT_STREQ(junction.m_Name, "B12");
        EXPECT_EQ(junction.m_NodeType, kUnsteadyJunction);
        // The second junction lies at the upstream invert of the outgoing channel, set to 2.25
        // above, and takes its full depth from the bridge's first node.
        EXPECT_EQ(junction.m_InvertLevel, 2.25f);
        EXPECT_EQ(junction.m_FullDepth, data.m_Nodes[0].m_FullDepth);

        const UnsteadyLinkRecord& link = data.m_Links[2];
        EXPECT_STREQ(link.m_Name, "B12");
        EXPECT_STREQ(link.m_ParentName, "B12");
        EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
        // The link's sub-index is the position of its structure record, which is how the two are
        // tied together.
        EXPECT_EQ(link.m_SubIndex, 1);
        EXPECT_EQ(link.m_UpstreamNode, 0);
        EXPECT_EQ(link.m_DownstreamNode, 1);
        EXPECT_EQ(link.m_Section.m_FullDepth, 9999.0f);
        EXPECT_EQ(link.m_Section.m_Shape, 22);
        EXPECT_EQ(link.m_Section.m_TransectIndex, 1);
        // Points into the transect array itself, so it holds only as long as that array is not
        // reallocated.
        EXPECT_EQ(link.m_Section.m_Transect, &data.m_Transects[1]);
        EXPECT_EQ(link.m_SourceSection, &bridge.GetOpeningSection());
        EXPECT_EQ(link.m_Setting, 1.0f);
        EXPECT_EQ(link.m_FlapGate, 0);

        const UnsteadyStructureRecord& structure = data.m_Structures[1];
        EXPECT_STREQ(structure.m_Name, "B12");
        EXPECT_EQ(structure.m_StructureKind, 12);
        EXPECT_FLOAT_EQ(structure.m_BridgeResistance, c.resistance);
        // The design level is the upstream level at the calibration flow, the same in both cases.
        EXPECT_EQ(structure.m_DesignLevel, 11.5f);
    }

    // Without a flow to calibrate from the loss has no value.
    bridge.m_ExpectedMaximumFlow = "";
    UnsteadyNetworkData data;
    // Room for everything a bridge adds, so the exception below can only come from the empty flow
    // text.
    data.m_Nodes.resize(2);
    data.m_Links.resize(1);
    data.m_Structures.resize(1);
    data.m_Transects.resize(1);
    UnsteadyModelCounters counters;
    EXPECT_THROW(bridge.AddToHydraulicModel(0, data, counters), std::invalid_argument);
    // Nothing beyond the node's own record without an outgoing link.
    bridge.m_ExpectedMaximumFlow = "20";
    bridge.m_OutgoingLink = nullptr;
    // Fresh counters, since the call that threw may already have advanced some of them.
    counters = UnsteadyModelCounters{};
    bridge.AddToHydraulicModel(0, data, counters);
    EXPECT_EQ(counters.nodes, 1);
    EXPECT_EQ(counters.links, 0);
    EXPECT_EQ(counters.transects, 0);
}

TEST_F(BridgeTest, EditingWritesTheSheetBackOnlyAfterAChange)
{
    BridgeRig rig(Rectangle(0, 20, 1, 6), Rectangle(0, 10, 0, 5));
    CBridge& bridge = rig.bridge;
    Fill(bridge);
    const CCrossSection* before = &bridge.GetOpeningSection();

    struct Script {
        int button;
        int leftOnce;
        int flowChanged;
        int abutment;
    };
    Script script{IDOK, 0, 0, 0};
    CBridgeDlgData seen;
    // Registered once; it reads the script by reference, so each later assignment to script
    // changes how the next EditData call goes.
    services.Dialogs().RegisterDialog("CBridgeDlg", [&](CDialogData& d) {
        auto& data = dynamic_cast<CBridgeDlgData&>(d);
        // The incoming values are recorded before they are overwritten, so seen holds what the
        // bridge put into the sheet.
        seen.m_PierX = data.m_PierX;
        seen.m_FullForm = data.m_FullForm;
        seen.m_MainN = data.m_MainN;
        seen.m_LeftBankX = data.m_LeftBankX;
        seen.m_AbutmentType = data.m_AbutmentType;
        seen.m_ExpectedMaximumFlow = data.m_ExpectedMaximumFlow;
        data.m_LeftOnce = script.leftOnce;
        data.m_FlowPageChanged = script.flowChanged;
        data.m_AbutmentType = script.abutment;
        // These edits are made on every run, even the cancelled one, so an unchanged bridge proves
        // that EditData discarded them.
        data.m_MainN = "0.05";
        data.m_RightBankX = "14";
        data.m_PierX = {"2", "6.5"};
        data.m_Name = "Road bridge";
        data.m_UpstreamLevel = "13";
        data.m_Section = Rectangle(0, 8, 9, 13);
        return script.button;
    });

    // Cancel, and OK without a change, leave everything as it was.
    for (const Script& s : {Script{IDCANCEL, 1, 1, 1}, Script{IDOK, 0, 0, 1}}) {
        script = s;
        EXPECT_FALSE(bridge.EditData(nullptr));
        EXPECT_EQ(bridge.GetName(), "Rail bridge");
        EXPECT_EQ(&bridge.GetOpeningSection(), before);
        EXPECT_EQ(bridge.GetOpeningSection().m_MainN, "0.045");
    }
    EXPECT_EQ(seen.m_PierX, (std::vector<std::string>{"4", "8.5", "13.25"}));
    EXPECT_EQ(seen.m_FullForm, 1);
    EXPECT_EQ(seen.m_MainN, "0.045");
    EXPECT_EQ(seen.m_LeftBankX, "3");
    EXPECT_EQ(seen.m_AbutmentType, 4);
    EXPECT_EQ(seen.m_ExpectedMaximumFlow, "85");

    // Without abutments the bridge keeps its section but takes the n and bank texts.
    bridge.m_DataComplete = 0;
    // Only the flow page flag is set here and only the other one in the next step; either is
    // enough for OK to write back.
    script = Script{IDOK, 0, 1, CBridge::kAbutmentNone};
    EXPECT_TRUE(bridge.EditData(nullptr));
    EXPECT_EQ(&bridge.GetOpeningSection(), before);
    // Still 2 to 2 + 14 from the original opening, not the 0 to 8 of the section the dialog
    // returned.
    EXPECT_EQ(bridge.GetOpeningSection().m_UserX, (std::vector<float>{2, 2, 16, 16}));
    EXPECT_EQ(bridge.GetOpeningSection().m_MainN, "0.05");
    EXPECT_EQ(bridge.GetOpeningSection().m_RightBankX, "14");
    EXPECT_EQ(bridge.m_PierOffsets, (std::vector<float>{2.0f, 6.5f}));
    EXPECT_EQ(bridge.GetName(), "Road bridge");
    EXPECT_EQ(bridge.m_UpstreamLevelAtFlow, "13");
    EXPECT_EQ(bridge.m_AbutmentType, CBridge::kAbutmentNone);
    EXPECT_EQ(bridge.m_DataComplete, 1);

    // With abutments the edited section becomes the opening.
    script = Script{IDOK, 1, 0, CBridge::kAbutment30DegreeWingwall};
    EXPECT_TRUE(bridge.EditData(nullptr));
    EXPECT_EQ(bridge.GetOpeningSection().m_UserX, (std::vector<float>{0, 0, 8, 8}));
    // The n text is applied to the new section as well; the dialog set it apart from the section
    // itself.
    EXPECT_EQ(bridge.GetOpeningSection().m_MainN, "0.05");
    EXPECT_EQ(bridge.m_AbutmentType, CBridge::kAbutment30DegreeWingwall);

    // Downstream of a prismatic channel the sheet takes its reduced form.
    rig.downstream.m_Kind = kKindChannel;
    // The script is unchanged, so the sheet is accepted again and seen is refilled with the form
    // flag of this run.
    EXPECT_TRUE(bridge.EditData(nullptr));
    EXPECT_EQ(seen.m_FullForm, 0);
}

} // namespace
