// The pipe's records in the unsteady models: its conduit link with the closed section in feet, its
// reaches, where it starts and ends at the structures' nodes, the entry structures of pits and
// basins, and the lengthening of a pipe marked as oscillating.

#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "solvers/Globals.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Bridge.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Builds pipes in memory, has each write itself into the unsteady model through
// AddToHydraulicModel, and compares the resulting records with hand-worked values. The fixture
// owns the record vectors, the counters and two plain end nodes; Circular supplies a standard pipe
// that the tests then alter. Node records must be placed before the pipe is added, because offsets
// are measured from their inverts and new nodes are numbered from the node counter. Tests that
// loop over cases share the fixture between passes, so they reset the counters themselves, and
// where stale records or globals matter they also renew the data and call SetUp again.
class PipeRunRecordTest : public ::testing::Test {
protected:
    // Also called by hand inside looping tests. It puts the procedures version back to 2010.0 and
    // the ensemble mode to 0, so a case must assign its own values after this call.
    void SetUp() override
    {
        StartFreshProject();
        g_FrictionFormula = 1;
        g_ProceduresVersion = 2010.0;
        g_EnsembleMode = 0;
        // Place and the accessors index these vectors without a bounds check, so the sizes must
        // stay above the highest index a test uses. The largest case here, a pit entry with three
        // reaches, takes six nodes and four links.
        m_Data.m_Nodes.resize(12);
        m_Data.m_Links.resize(12);
        m_Data.m_Conduits.resize(12);
        m_Data.m_Structures.resize(4);
    }
    // These globals outlive the fixture; left set, they could change the results of tests that run
    // later in the same process.
    void TearDown() override
    {
        g_EnsembleMode = 0;
        g_OscillationCheckFlag = 0;
        g_OscillationDampingUsed = 0;
    }

    // A node whose node record (at the index) the node's own registration has written.
    void Place(Node& node, int index, float invert)
    {
        node.m_ModelIndices.node = index;
        m_Data.m_Nodes[static_cast<std::size_t>(index)].m_InvertLevel = invert;
        // The counter is the next free index, not the number of calls. With nodes placed at 0, 1
        // and 2 it stands at 3, and a node added by the pipe becomes node 3. Taking the maximum
        // keeps it from falling when a lower index is placed later.
        m_Counters.nodes = std::max(m_Counters.nodes, index + 1);
    }
    // A structure's second node at the index.
    void PlaceSecond(Node& node, int index, float invert)
    {
        node.m_ModelIndices.secondNode = index;
        m_Data.m_Nodes[static_cast<std::size_t>(index)].m_InvertLevel = invert;
        m_Counters.nodes = std::max(m_Counters.nodes, index + 1);
    }

    // A circular pipe of 300 mm in two barrels, 30 m from invert 10.0 to 9.7, between two nodes.
    std::unique_ptr<CPipe> Circular()
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->SetName("P7");
        pipe->m_Diameter = 300.0f;
        // Area of one barrel in square metres, about 0.0707. It is set by hand, so a test that
        // changes the diameter or shape leaves it at the 300 mm value.
        pipe->m_BarrelArea = 3.14159f * 0.09f / 4.0f;
        pipe->m_Barrels = 2;
        pipe->m_Length = 30.0f;
        pipe->m_UpstreamInvert = 10.0f;
        pipe->m_DownstreamInvert = 9.7f;
        pipe->m_OwnRoughness = 1;
        pipe->m_ManningN = 0.013f;
        pipe->m_RoughnessK = 0.6f;
        pipe->m_EntryLossApplies = 0;
        // The pipe points at fixture members, so it must not outlive the fixture. A test with a
        // structure at either end replaces the pointer afterwards.
        pipe->m_UpstreamNode = &m_Up;
        pipe->m_DownstreamNode = &m_Down;
        // The inverts lie below the pipe's ends on purpose: 10.0 - 9.9 gives an upstream offset of
        // 0.1 m and 9.7 - 9.5 a downstream one of 0.2 m. These calls overwrite records 0 and 1, so
        // a structure using either index must be placed after Circular returns.
        Place(m_Up, 0, 9.9f);
        Place(m_Down, 1, 9.5f);
        return pipe;
    }

    UnsteadyLinkRecord& Link(int i) { return m_Data.m_Links[static_cast<std::size_t>(i)]; }
    UnsteadyNodeRecord& NodeRecord(int i) { return m_Data.m_Nodes[static_cast<std::size_t>(i)]; }
    UnsteadyConduitRecord& Conduit(int i) { return m_Data.m_Conduits[static_cast<std::size_t>(i)]; }
    UnsteadyStructureRecord& Structure(int i) { return m_Data.m_Structures[static_cast<std::size_t>(i)]; }

    Node m_Up;
    Node m_Down;
    UnsteadyNetworkData m_Data;
    UnsteadyModelCounters m_Counters;
};

// Section values of a 300 mm circle and a 1.2 m by 0.6 m box, worked out by hand in feet.
void ExpectCircularSection(const UnsteadyCrossSection& section)
{
    EXPECT_EQ(section.m_Shape, 1);
    EXPECT_EQ(section.m_TransectIndex, -1);
    // 0.3 m / 0.3048 = 0.984252 ft. The area is then π / 4 × 0.984252² = 0.760856 square feet and
    // the hydraulic radius a quarter of the diameter, 0.246063 ft. The section describes a single
    // barrel.
    EXPECT_NEAR(section.m_FullDepth, 0.984252, 1e-5);
    EXPECT_NEAR(section.m_MaxWidth, 0.984252, 1e-5);
    EXPECT_NEAR(section.m_FullArea, 0.760856, 1e-5);
    EXPECT_NEAR(section.m_FullRadius, 0.246063, 1e-5);
    // Section factor is area times hydraulic radius to the power 2/3: 0.760856 × 0.246063^(2/3) =
    // 0.298767. The maximum below is 1.08 times that, since a circular pipe conveys most when
    // slightly less than full.
    EXPECT_NEAR(section.m_FullSectionFactor, 0.298767, 1e-5);
    EXPECT_NEAR(section.m_MaxSectionFactor, 0.322669, 1e-5);
}

TEST_F(PipeRunRecordTest, CircularPipeInTheLiteModel)
{
    auto pipe = Circular();
    // The valve and the head loss coefficient are set away from zero so that the flap gate and
    // exit loss checks below cannot pass on a default record.
    pipe->m_NonReturnValve = 1;
    pipe->m_HeadLossCoefficient = 0.5f;
    pipe->AddToHydraulicModel(0, m_Data, m_Counters);

    EXPECT_EQ(m_Counters.nodes, 2);
    EXPECT_EQ(m_Counters.links, 1);
    EXPECT_EQ(m_Counters.conduits, 1);
    EXPECT_EQ(m_Counters.structures, 0);
    const UnsteadyLinkRecord& link = Link(0);
    EXPECT_STREQ(link.m_Name, "P7");
    EXPECT_EQ(link.m_LinkType, kUnsteadyConduitLink);
    EXPECT_EQ(link.m_UpstreamNode, 0);
    EXPECT_EQ(link.m_DownstreamNode, 1);
    // Offsets stay in metres, unlike the section, which is in feet.
    EXPECT_NEAR(link.m_UpstreamOffset, 0.1f, 1e-5);
    EXPECT_NEAR(link.m_DownstreamOffset, 0.2f, 1e-5);
    EXPECT_EQ(link.m_FlapGate, 1);
    EXPECT_EQ(link.m_InletControl, 0);
    EXPECT_FLOAT_EQ(link.m_EntryLoss, 0.0f);
    EXPECT_FLOAT_EQ(link.m_ExitLoss, 0.5f);
    ExpectCircularSection(link.m_Section);
    EXPECT_EQ(Conduit(0).m_Barrels, 2);
    EXPECT_FLOAT_EQ(Conduit(0).m_Roughness, 0.013f);
    EXPECT_FLOAT_EQ(Conduit(0).m_Length, 30.0f);
    // The pipe keeps the indices of its own records, which is how the tests with several reaches
    // find them again.
    EXPECT_EQ(pipe->m_ModelIndices.link, 0);
    EXPECT_EQ(pipe->m_ModelIndices.conduit, 0);
}

TEST_F(PipeRunRecordTest, CircularPipeInTheFullModelIsDividedIntoReaches)
{
    g_LiteHydraulics = 0;
    g_ProceduresVersion = 2013.0;
    auto pipe = Circular();
    // Three reaches need two interior nodes. Nodes 0 and 1 are taken by the ends, so the new ones
    // are 2 and 3 and the node count becomes 4.
    pipe->m_ReachCount = 3;
    pipe->m_HeadLossCoefficient = 0.5f;
    pipe->AddToHydraulicModel(0, m_Data, m_Counters);

    EXPECT_EQ(m_Counters.links, 3);
    EXPECT_EQ(m_Counters.conduits, 3);
    EXPECT_EQ(m_Counters.nodes, 4);
    // The first reach leaves the upstream node, the last one enters the downstream node and takes
    // the exit loss; every reach has the pipe's section, barrels and roughness.
    const UnsteadyLinkRecord& first = Link(pipe->m_FirstReachLink);
    const UnsteadyLinkRecord& last = Link(pipe->m_LastReachLink);
    EXPECT_EQ(first.m_UpstreamNode, 0);
    EXPECT_NEAR(first.m_UpstreamOffset, 0.1f, 1e-5);
    EXPECT_EQ(last.m_DownstreamNode, 1);
    EXPECT_FLOAT_EQ(last.m_ExitLoss, 0.5f);
    // The pipe's own link is not its last reach here, so its exit loss must be zero; otherwise the
    // loss would be charged twice along the pipe.
    EXPECT_FLOAT_EQ(Link(pipe->m_ModelIndices.link).m_ExitLoss, 0.0f);
    for (int i = 0; i < 3; ++i) {
        ExpectCircularSection(Link(i).m_Section);
        EXPECT_EQ(Conduit(i).m_Barrels, 2) << i;
        EXPECT_FLOAT_EQ(Conduit(i).m_Roughness, 0.013f) << i;
        EXPECT_FLOAT_EQ(Conduit(i).m_Length, 10.0f) << i;
    }
    // The interior nodes hold the barrels' area.
    EXPECT_NEAR(NodeRecord(2).m_PondedArea, 2.0f * pipe->m_BarrelArea, 1e-6);
}

// The link record first models a conduit max(1, 10 × fall, L) long; the pipe's reaches then give
// each conduit L / N, one reach included. So a 2 m pipe falling 0.5 m is 10 × 0.5 = 5 m long
// until its one reach makes it 2 / 1 = 2 m, a 0.5 m level pipe 0.5 m (not the 1 m floor), and a
// 30 m pipe of three reaches three conduits of 30 / 3 = 10 m. No modified length is set (the
// engine then takes the length).
TEST_F(PipeRunRecordTest, EachConduitOfAPipeIsItsLengthOverItsReaches)
{
    struct Case {
        float length, fall;
        int reaches;
        float conduit;
    };
    const Case cases[] = {
        {2.0f, 0.5f, 1, 2.0f},
        {0.5f, 0.0f, 1, 0.5f},
        {30.0f, 0.3f, 3, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        m_Counters = {};
        // Replacing the data empties the vectors, so SetUp has to follow to size them again.
        // Resizing alone would keep the records of the previous case.
        m_Data = UnsteadyNetworkData{};
        SetUp();
        auto pipe = Circular();
        pipe->m_Length = c.length;
        pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - c.fall;
        pipe->m_ReachCount = c.reaches;
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);
        // An assertion rather than an expectation, because the loop below would otherwise read
        // conduit records that this pipe never wrote.
        ASSERT_EQ(m_Counters.conduits, c.reaches);
        for (int i = 0; i < c.reaches; ++i) {
            EXPECT_FLOAT_EQ(Conduit(i).m_Length, c.conduit) << i;
            EXPECT_EQ(Conduit(i).m_ModifiedLength, 0.0f) << i;
        }
    }
}

TEST_F(PipeRunRecordTest, RectangularPipeHasAClosedBoxInFeetAndTheEquivalentManningN)
{
    for (int lite : {1, 0}) {
        g_LiteHydraulics = lite;
        // Formula 0 selects Colebrook-White, so the pipe's Manning n of 0.02 must not reach the
        // engine as it stands.
        g_FrictionFormula = 0;
        m_Counters = {};
        auto pipe = Circular();
        pipe->m_Shape = CPipe::kShapeRectangular;
        pipe->m_Width = 1.2f;
        pipe->m_Height = 0.6f;
        pipe->m_Barrels = 3;
        pipe->m_ManningN = 0.02f;
        pipe->m_ReachCount = lite ? 1 : 3;
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);

        for (int i = 0; i < pipe->m_ReachCount; ++i) {
            const UnsteadyCrossSection& section = Link(i).m_Section;
            EXPECT_EQ(section.m_Shape, 3);
            // In feet the box is 3.937008 wide and 1.968504 deep. The full radius counts all four
            // sides: 7.750016 / (2 × 5.905512) = 0.656168, giving a full section factor of
            // 7.750016 × 0.656168^(2/3) = 5.852112.
            EXPECT_NEAR(section.m_FullDepth, 1.968504, 1e-5);
            EXPECT_NEAR(section.m_MaxWidth, 3.937008, 1e-5);
            EXPECT_NEAR(section.m_FullArea, 7.750016, 1e-4);
            EXPECT_NEAR(section.m_FullRadius, 0.656168, 1e-5);
            EXPECT_NEAR(section.m_FullSectionFactor, 5.852112, 1e-4);
            // This equals the factor for 0.97 of the full area with the roof left out of the
            // wetted perimeter: 7.517516 / (3.937008 + 2 × 1.968504) = 0.954724, and 7.517516 ×
            // 0.954724^(2/3) = 7.288861. It exceeds the full value because a dry roof adds no
            // friction.
            EXPECT_NEAR(section.m_MaxSectionFactor, 7.288861, 1e-4);
            EXPECT_EQ(Conduit(i).m_Barrels, 3);
            // Under Colebrook-White the engine gets the Manning n of equal full-bore velocity.
            EXPECT_FLOAT_EQ(Conduit(i).m_Roughness, pipe->GetEquivalentManningN());
            // Shows that a conversion took place; the comparison above would also hold if
            // GetEquivalentManningN just returned the Manning n.
            EXPECT_NE(Conduit(i).m_Roughness, 0.02f);
        }
    }
}

TEST_F(PipeRunRecordTest, TheRealBarrelCountIsWritten)
{
    auto pipe = Circular();
    // 300 does not fit in an unsigned byte, where it would wrap to 300 - 256 = 44, so the check
    // fails if the count is narrowed or capped on its way to the record.
    pipe->m_Barrels = 300;
    pipe->AddToHydraulicModel(0, m_Data, m_Counters);
    EXPECT_EQ(Conduit(0).m_Barrels, 300);
}

TEST_F(PipeRunRecordTest, ThePipeStartsAndEndsAtTheStructuresNodes)
{
    {
        // Into a pit: the pit node below its surface node.
        CPit pit{CPit::Temporary{}};
        auto pipe = Circular();
        pipe->m_DownstreamNode = &pit;
        Place(pit, 1, 12.0f);
        PlaceSecond(pit, 2, 9.6f);
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);
        // Had the surface node at 12.0 been used, the offset would be 9.7 - 12.0 = -2.3 m. From
        // the pit's second node it is 9.7 - 9.6 = 0.1 m.
        EXPECT_EQ(Link(0).m_DownstreamNode, 2);
        EXPECT_NEAR(Link(0).m_DownstreamOffset, 0.1f, 1e-5);
    }
    {
        // Below a bridge: its outlet node.
        CBridge bridge;
        m_Counters = {};
        auto pipe = Circular();
        pipe->m_UpstreamNode = &bridge;
        Place(bridge, 0, 9.0f);
        PlaceSecond(bridge, 2, 9.95f);
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);
        EXPECT_EQ(Link(0).m_UpstreamNode, 2);
        // 10.0 - 9.95, measured from the bridge's second node and not from its first node at 9.0.
        EXPECT_NEAR(Link(0).m_UpstreamOffset, 0.05f, 1e-5);
    }
}

TEST_F(PipeRunRecordTest, BelowAHeadwallRecentProceduresUseInletControl)
{
    CHeadwall headwall;
    headwall.m_EntryLossCoefficient = "0.7";
    // 2018.07 is itself on the old side of the change: the comparison is strictly greater, so the
    // first pass expects neither inlet control nor an entry loss on the link.
    for (double procedures : {2018.07, 2019.0}) {
        g_ProceduresVersion = procedures;
        m_Counters = {};
        // A fresh link record makes sure that the zeros or values checked below come from this
        // pass.
        m_Data.m_Links[0] = UnsteadyLinkRecord{};
        auto pipe = Circular();
        pipe->m_UpstreamNode = &headwall;
        Place(headwall, 0, 9.0f);
        PlaceSecond(headwall, 2, 9.95f);
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);
        const bool recent = procedures > 2018.07;
        EXPECT_EQ(Link(0).m_UpstreamNode, 2) << procedures;
        EXPECT_NEAR(Link(0).m_UpstreamOffset, 0.05f, 1e-5);
        EXPECT_EQ(Link(0).m_InletControl, recent ? 1 : 0) << procedures;
        EXPECT_FLOAT_EQ(Link(0).m_EntryLoss, recent ? 0.7f : 0.0f) << procedures;
        // In both passes the headwall is expressed on the pipe's own link, without an extra
        // structure record.
        EXPECT_EQ(m_Counters.structures, 0);
    }
}

TEST_F(PipeRunRecordTest, APitWhoseLossTheEntryDoesNotTakeFeedsThePipeDirectly)
{
    CPit pit{CPit::Temporary{}};
    pit.m_Ku = 1.2f;
    auto pipe = Circular();
    pipe->m_UpstreamNode = &pit;
    pipe->m_EntryLossApplies = 0;
    Place(pit, 0, 12.0f);
    PlaceSecond(pit, 2, 9.8f);
    pipe->AddToHydraulicModel(0, m_Data, m_Counters);
    EXPECT_EQ(Link(0).m_UpstreamNode, 2);
    EXPECT_NEAR(Link(0).m_UpstreamOffset, 0.2f, 1e-5);
    // With no entry structure to carry it, the pit's Ku becomes the entry loss of the pipe's own
    // link.
    EXPECT_FLOAT_EQ(Link(0).m_EntryLoss, 1.2f);
    EXPECT_EQ(m_Counters.links, 1);
    EXPECT_EQ(m_Counters.structures, 0);
}

TEST_F(PipeRunRecordTest, APitWhoseLossTheEntryTakesGetsAnEntryStructure)
{
    struct Case {
        int reaches;
        double procedures;
        float twinInvert;   // above 9000: no twin pipe
    };
    // The first case is the plain one: one reach, no twin, older procedures. The second combines
    // three reaches, later procedures and a twin pipe whose invert of 9.9 is lower than this
    // pipe's 10.0.
    const Case cases[] = {{1, 2010.0, 9999.0f}, {3, 2013.0, 9.9f}};
    for (const Case& c : cases) {
        g_ProceduresVersion = c.procedures;
        m_Counters = {};
        m_Data = UnsteadyNetworkData{};
        SetUp();
        // Assigned again because SetUp has just put the version back to 2010.0.
        g_ProceduresVersion = c.procedures;
        CPit pit{CPit::Temporary{}};
        pit.m_Ku = 1.2f;
        pit.m_SurfaceLevelText = "12.0";
        CPipe twin(false);
        twin.m_UpstreamInvert = c.twinInvert;
        auto pipe = Circular();
        pipe->m_ReachCount = c.reaches;
        pipe->m_UpstreamNode = &pit;
        pipe->m_EntryLossApplies = 1;
        pit.m_OutgoingLink = pipe.get();
        if (c.twinInvert < 9000.0f) pit.m_TwinPipe = &twin;
        Place(pit, 0, 12.0f);
        PlaceSecond(pit, 2, 9.8f);
        m_Down.m_ModelIndices.node = 1;
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);

        // Node 3, link 1 and structure 0 are the entry's; the pipe starts at the new node.
        const float invert = c.twinInvert < 9000.0f ? 9.9f : 10.0f;
        EXPECT_EQ(pipe->m_ModelIndices.secondNode, 3);
        EXPECT_EQ(pipe->m_ModelIndices.secondLink, 1);
        EXPECT_EQ(pipe->m_ModelIndices.structure, 0);
        EXPECT_EQ(m_Counters.structures, 1);
        // The pipe's link and the entry link make two, and each reach beyond the first adds one
        // link and one node: three reaches give four links and six nodes.
        EXPECT_EQ(m_Counters.links, 2 + (c.reaches - 1));
        EXPECT_EQ(m_Counters.nodes, 4 + (c.reaches - 1));
        const UnsteadyNodeRecord& entry = NodeRecord(3);
        EXPECT_STREQ(entry.m_Name, "P7");
        EXPECT_EQ(entry.m_NodeType, kUnsteadyJunction);
        // The entry node sits at the lower of the two pipe inverts. With the twin that is
        // min(10.0, 9.9) = 9.9, which leaves this pipe starting 0.1 m above the node.
        EXPECT_FLOAT_EQ(entry.m_InvertLevel, invert);
        EXPECT_FLOAT_EQ(entry.m_FullDepth, 9999.0f);
        // Versions above 2012.051 give the node the area of both barrels, 2 × 0.0707 = 0.141
        // square metres; the earlier version leaves it at zero.
        EXPECT_FLOAT_EQ(entry.m_PondedArea, c.procedures > 2012.051 ? 2.0f * pipe->m_BarrelArea : 0.0f);
        const UnsteadyLinkRecord& first = Link(pipe->m_FirstReachLink);
        EXPECT_EQ(first.m_UpstreamNode, 3);
        EXPECT_NEAR(first.m_UpstreamOffset, 10.0f - invert, 1e-5);

        const UnsteadyLinkRecord& link = Link(1);
        EXPECT_STREQ(link.m_Name, "P7");
        EXPECT_EQ(link.m_LinkType, kUnsteadyStructureLink);
        EXPECT_EQ(link.m_SubIndex, 0);
        // Flow runs from the pit's second node through the entry link to the new node, and from
        // there into the first reach. The pit's Ku is charged on this link.
        EXPECT_EQ(link.m_UpstreamNode, 2);
        EXPECT_EQ(link.m_DownstreamNode, 3);
        EXPECT_EQ(link.m_Section.m_Shape, 0);
        EXPECT_FLOAT_EQ(link.m_Section.m_FullDepth, 9999.0f);
        EXPECT_FLOAT_EQ(link.m_Setting, 1.0f);
        EXPECT_FLOAT_EQ(link.m_EntryLoss, 1.2f);

        const UnsteadyStructureRecord& structure = Structure(0);
        EXPECT_STREQ(structure.m_Name, "P7");
        EXPECT_EQ(structure.m_StructureKind, 10);
        // The entrance controls the pipe's first reach.
        EXPECT_EQ(structure.m_LinkIndex, pipe->m_FirstReachLink);
        EXPECT_FLOAT_EQ(structure.m_CapacityCap, pit.MaxOutletFlowAtSurface(pipe.get()));
        // Without this check the comparison above would also pass if both sides were zero.
        EXPECT_GT(structure.m_CapacityCap, 0.0f);
        // The pit is declared first and so destroyed last. Clearing the pointers keeps it from
        // holding addresses of pipes that are already gone.
        pit.m_OutgoingLink = nullptr;
        pit.m_TwinPipe = nullptr;
    }
}

TEST_F(PipeRunRecordTest, BasinOutletsModelThePipesEntry)
{
    struct Case {
        const char* what;
        int outletType;
        double procedures;
        int kind;            // entry structure kind, -1 none
        float entryLoss;     // of the entry structure link, or of the pipe without one
        int inletControl;
    };
    // The versions 2018.0 and 2019.0 stand on either side of the move to inlet control: the same
    // circular outlet has an entry structure in the old one and a flag on the pipe's link in the
    // recent one. The orifice loss equals (300 / 150)^4 / 0.61² = 16 / 0.3721 = 42.999194.
    const Case cases[] = {
        {"circular conduit, old", CDetentionBasin::kOutletCircularCulvert, 2018.0, 4, 1.5f, 0},
        {"box conduit, old", CDetentionBasin::kOutletRectangularCulvert, 2018.0, 5, 1.5f, 0},
        {"circular conduit, recent", CDetentionBasin::kOutletCircularCulvert, 2019.0, -1, 1.5f, 1},
        {"orifice", CDetentionBasin::kOutletOrifice, 2019.0, 11, 42.999194f, 0},
        {"pit or sump", CDetentionBasin::kOutletPitOrSump, 2019.0, -1, 4.0f, 0},
    };
    for (const Case& c : cases) {
        g_ProceduresVersion = c.procedures;
        m_Counters = {};
        m_Data = UnsteadyNetworkData{};
        SetUp();
        g_ProceduresVersion = c.procedures;
        CDetentionBasin basin;
        basin.SetName("B1");
        basin.m_OutletType = c.outletType;
        basin.m_EntryLoss = 0.5f;
        basin.m_OrificeDiameter = "150";
        // The orifice's centre level less half its diameter gives its invert, 9.6 - 0.075 = 9.525,
        // which is 0.525 m above the lowest storage level of 9.0.
        basin.m_OrificeCentreLevel = "9.6";
        basin.m_StorageLevels = {9.0f, 10.0f, 11.0f};
        basin.m_PitNodeIndex = 2;
        auto pipe = Circular();
        pipe->m_UpstreamNode = &basin;
        pipe->m_Shape = c.outletType == CDetentionBasin::kOutletRectangularCulvert ? CPipe::kShapeRectangular
                                                                                   : CPipe::kShapeCircular;
        pipe->m_Width = 0.9f;
        pipe->m_Height = 0.45f;
        // Runs before the records are written, with the basin and shape already in place, as the
        // pipe settles its entry here. The diameter is read back only afterwards, so the
        // expectation follows the value the pipe then holds.
        pipe->PrepareForRun(nullptr);
        ASSERT_EQ(pipe->HasEntryStructure(), c.kind >= 0) << c.what;
        const float diameter = pipe->m_Diameter;
        Place(basin, 0, 9.0f);
        NodeRecord(2).m_InvertLevel = 9.9f;
        // Node 2 was filled directly, without Place, so the counter has to be raised by hand. At
        // 2, a new entry node would take index 2 and overwrite the basin's pit node.
        m_Counters.nodes = 3;
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);

        EXPECT_EQ(Link(0).m_InletControl, c.inletControl) << c.what;
        if (c.kind < 0) {
            EXPECT_EQ(m_Counters.structures, 0) << c.what;
            EXPECT_FLOAT_EQ(Link(0).m_EntryLoss, c.entryLoss) << c.what;
            if (c.outletType == CDetentionBasin::kOutletPitOrSump) {
                EXPECT_EQ(Link(0).m_UpstreamNode, 2) << c.what;
                EXPECT_NEAR(Link(0).m_UpstreamOffset, 0.1f, 1e-5) << c.what;
            }
            continue;
        }
        EXPECT_EQ(m_Counters.structures, 1) << c.what;
        const UnsteadyLinkRecord& link = Link(1);
        const UnsteadyStructureRecord& structure = Structure(0);
        EXPECT_EQ(link.m_UpstreamNode, 0) << c.what;
        EXPECT_EQ(link.m_DownstreamNode, 3) << c.what;
        EXPECT_EQ(Link(0).m_UpstreamNode, 3) << c.what;
        EXPECT_EQ(structure.m_StructureKind, c.kind) << c.what;
        EXPECT_NEAR(link.m_EntryLoss, c.entryLoss, 1e-4) << c.what;
        // The structure refers to the pipe's link 0, whose entrance it controls, and not to its
        // own link 1.
        EXPECT_EQ(structure.m_LinkIndex, 0) << c.what;
        if (c.kind == 11) {
            EXPECT_FLOAT_EQ(structure.m_Diameter, 0.15f);
            // The orifice's invert above the basin's lowest storage level.
            EXPECT_NEAR(link.m_UpstreamOffset, 9.6f - 0.075f - 9.0f, 1e-5);
            continue;
        }
        EXPECT_EQ(structure.m_Barrels, 2) << c.what;
        // Despite its name, the field holds the pipe's slope here: a fall of 0.3 m over 30 m is
        // 0.01.
        EXPECT_NEAR(structure.m_BarrelLength, 0.3f / 30.0f, 1e-6) << c.what;
        // The coefficient follows from the total loss of 1.5: 1 / √1.5 = 0.816.
        EXPECT_NEAR(structure.m_DischargeCoefficient, 1.0f / std::sqrt(1.5f), 1e-6) << c.what;
        if (c.kind == 4) {
            EXPECT_FLOAT_EQ(structure.m_Diameter, diameter / 1000.0f) << c.what;
        } else {
            EXPECT_FLOAT_EQ(structure.m_Width, 0.9f) << c.what;
            EXPECT_FLOAT_EQ(structure.m_Height, 0.45f) << c.what;
        }
    }
}

TEST_F(PipeRunRecordTest, ABasinOrificeWithoutADiameterIsRefused)
{
    g_ProceduresVersion = 2019.0;
    CDetentionBasin basin;
    basin.m_OutletType = CDetentionBasin::kOutletOrifice;
    // The diameter is held as text and may be empty. An orifice without a size must stop the run
    // with an exception instead of writing a record.
    basin.m_OrificeDiameter = "";
    auto pipe = Circular();
    pipe->m_UpstreamNode = &basin;
    pipe->m_EntryLossApplies = 1;
    Place(basin, 0, 9.0f);
    EXPECT_THROW(pipe->AddToHydraulicModel(0, m_Data, m_Counters), std::invalid_argument);
}

// A pipe marked as oscillating is lengthened in the model when the damping is on: in the oldest
// procedures a short single-reach pipe gets max(min(12, 20 D), L + 5) m; the damping counts as used
// whenever such a pipe is met.
TEST_F(PipeRunRecordTest, OscillatingPipesAreDamped)
{
    struct Case {
        const char* what;
        double procedures;
        int ensemble;
        float length, diameter;
        int reaches, marked, damping;
        float modifiedLength;  // 0: not lengthened
        // Tells whether the damping was counted as used, which is separate from lengthening: a
        // marked single-reach pipe counts with damping on even where its length stays unchanged,
        // while one of three reaches does not.
        int used;
    };
    // First case: 20 × 0.3 = 6 m is less than 10 + 5, so the result is 15 m. Second case: 20 × 1.0
    // = 20 m is cut to 12 m, which exceeds 2 + 5 = 7 m, so the result is 12 m.
    const Case cases[] = {
        {"short pipe", 2010.0, 0, 10.0f, 300.0f, 1, 1, 1, 15.0f, 1},
        {"very short large pipe", 2010.0, 0, 2.0f, 1000.0f, 1, 1, 1, 12.0f, 1},
        {"newer procedures", 2011.139, 0, 10.0f, 300.0f, 1, 1, 1, 0.0f, 1},
        {"ensembles", 2010.0, 1, 10.0f, 300.0f, 1, 1, 1, 0.0f, 1},
        {"longer pipe", 2010.0, 0, 20.001f, 300.0f, 1, 1, 1, 0.0f, 1},
        {"several reaches", 2010.0, 0, 10.0f, 300.0f, 3, 1, 1, 0.0f, 0},
        {"not marked", 2010.0, 0, 10.0f, 300.0f, 1, 0, 1, 0.0f, 0},
        {"damping off", 2010.0, 0, 10.0f, 300.0f, 1, 1, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        m_Counters = {};
        m_Data = UnsteadyNetworkData{};
        SetUp();
        g_ProceduresVersion = c.procedures;
        g_EnsembleMode = c.ensemble;
        g_OscillationCheckFlag = c.damping;
        // Cleared in each pass, since a 1 left by an earlier case would make the later cases that
        // expect 0 fail.
        g_OscillationDampingUsed = 0;
        auto pipe = Circular();
        pipe->m_Length = c.length;
        pipe->m_Diameter = c.diameter;
        pipe->m_ReachCount = c.reaches;
        pipe->m_OscillationFlag = c.marked;
        pipe->AddToHydraulicModel(0, m_Data, m_Counters);
        EXPECT_FLOAT_EQ(Conduit(0).m_ModifiedLength, c.modifiedLength) << c.what;
        EXPECT_EQ(g_OscillationDampingUsed.load(), c.used) << c.what;
    }
}

} // namespace
