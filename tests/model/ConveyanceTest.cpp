/*
 * Tests CConveyance, the link element of a drainage network drawing, from its defaults and
 * connections through its file record, its records in the unsteady model and its per-storm working
 * copies to drawing and scaling. The element reads much of its context from globals: file version,
 * storm and step counts, default loss model, map scale. A test therefore sets those first, builds
 * links and nodes with the small helpers, then checks fields, bytes or recorded drawing calls. The
 * LinkTest fixture resets the globals around each test and owns the loss model that a global
 * points at. Older file versions are checked against hand-built bytes, the current one by writing,
 * reading and writing again.
 */
#include "model/Conveyance.h"

#include "analysis/Globals.h"
#include "exchange/gis/Globals.h"
#include "app/VessaDoc.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "RecordBytes.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "platform/Version.h"
#include "rainfall/Globals.h"
#include "solvers/UnsteadyNetworkData.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fresh project with the file version of the current writer and no results.
class LinkTest : public ::testing::Test {
protected:
    // The globals steer what Serialize reads and writes, so a value left by an earlier test would
    // change the record layout. The reset comes first because the assignments after it must
    // survive it.
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_ProceduresVersion = 2020.061;
        g_EnsembleMode = 0;
    }
    // The fixture's members are destroyed after this runs, so the loss model is still alive during
    // the reset even though a global may point at it.
    void TearDown() override
    {
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
    }

    // Results of a run of the given storms (steps per storm) with an initial loss / continuing loss
    // model as default, so that records hold their results blocks.
    void UseResults(std::vector<int> steps, int unsteady)
    {
        // The global holds a plain pointer, so the fixture keeps the model alive. On a second call
        // the old model is freed here and the global is repointed on the next line, before
        // anything can read it.
        m_Model = std::make_unique<CLossModel>("ILCL", 2);
        g_DefaultHydrologicalModel = m_Model.get();
        g_ResultsAvailable = 1;
        g_RunStormCount = static_cast<int>(steps.size());
        // The entries past the given storms keep whatever they held; g_RunStormCount is what
        // limits the storms in use.
        for (std::size_t i = 0; i < steps.size(); ++i) g_StepCounts[i] = steps[i];
        g_UnsteadyHydraulics = unsteady;
    }

    static std::vector<std::uint8_t> Write(CConveyance& link)
    {
        CArchive ar(CArchive::store);
        link.Serialize(ar);
        return ar.GetBytes();
    }
    // Reads a record into a new link. Bytes left over mean that reader and writer disagree on the
    // layout. The check does not stop the test, so the caller still gets the link and its own
    // expectations still run.
    static std::unique_ptr<CConveyance> Read(const std::vector<std::uint8_t>& bytes, int kind)
    {
        auto link = std::make_unique<CConveyance>();
        link->m_Kind = kind;
        CArchive ar(bytes, "test.pvx");
        link->Serialize(ar);
        EXPECT_EQ(ar.GetRemaining(), 0u);
        return link;
    }

    // Owner of the model behind g_DefaultHydrologicalModel; empty until UseResults is called.
    std::unique_ptr<CLossModel> m_Model;
};

// Makes a node that no link knows yet. Links refer to nodes by plain pointer, so the test must
// keep the returned owner alive for as long as a link uses it.
std::unique_ptr<Node> MakeNode(const char* name, double x, double y)
{
    auto node = std::make_unique<Node>();
    node->SetName(name);
    node->m_X = x;
    node->m_Y = y;
    return node;
}

// A link of the kind between two points.
std::unique_ptr<CConveyance> MakeLink(int kind, double xs, double ys, double xe, double ye)
{
    auto link = std::make_unique<CConveyance>();
    link->m_Kind = kind;
    link->m_StartX = xs;
    link->m_StartY = ys;
    link->m_EndX = xe;
    link->m_EndY = ye;
    // The link's own position starts halfway between its ends. For a pump it is the place of the
    // symbol and can move on its own, so the pump tests overwrite it.
    link->m_X = (xs + xe) / 2;
    link->m_Y = (ys + ye) / 2;
    return link;
}

// The caller hands the new[] array to a link field or list, which frees it from then on. Do not
// give the same array to two links, or keep using it after the link is gone.
float* Series(std::initializer_list<float> values)
{
    float* array = new float[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

// ---------------------------------------------------------------------------------------------
// Defaults, copying and connections

TEST_F(LinkTest, NewLinkHasTheLinkDefaults)
{
    CConveyance link;
    EXPECT_EQ(link.m_IsLink, 1);
    EXPECT_EQ(link.m_IsNode, 0);
    EXPECT_EQ(link.m_Grip, CConveyance::kGripWhole);
    // Inverts and ends start at -9999 and not at 0, because 0 is an ordinary coordinate and level,
    // as the many links here that start at (0, 0) show.
    EXPECT_EQ(link.m_UpstreamInvert, -9999.0f);
    EXPECT_EQ(link.m_DownstreamInvert, -9999.0f);
    EXPECT_EQ(link.m_StartX, -9999.0);
    EXPECT_EQ(link.m_EndY, -9999.0);
    EXPECT_EQ(link.m_Direction, 1);
    EXPECT_EQ(link.m_RoutingLag, 1);
    for (int i = 0; i < CConveyance::kEnsembleValueCount; ++i) {
        EXPECT_EQ(link.m_EnsembleValuesA[i], -1.0f);
        EXPECT_EQ(link.m_EnsembleValuesB[i], -1.0f);
    }
}

TEST_F(LinkTest, CopyLinkDataTakesLinkFieldsButNotNamesResultsOrReservedInts)
{
    auto up = MakeNode("A", 0, 0);
    auto down = MakeNode("B", 10, 0);
    auto source = MakeLink(kKindPipe, 0, 0, 10, 0);
    source->SetName("P1");
    source->m_UpstreamNode = up.get();
    source->m_DownstreamNode = down.get();
    source->m_Length = 12.5f;
    source->m_ManningN = 0.013f;
    source->m_ReachCount = 3;
    // Index 11 is the last of the twelve ensemble entries, so a copy loop that stops short is
    // noticed.
    source->m_EnsembleValuesB[11] = 7.0f;
    source->m_ReservedInts[0] = 9;
    source->m_UpstreamNodeName = "A";
    // The source gets real peak arrays so that the null pointer expected in the copy means
    // something: a shared array would be freed twice.
    source->AllocatePeakArrays(2);

    CConveyance copy;
    copy.CopyLinkData(source.get());
    EXPECT_EQ(copy.GetName(), "P1");
    EXPECT_EQ(copy.m_Kind, kKindPipe);
    EXPECT_EQ(copy.m_UpstreamNode, up.get());
    EXPECT_EQ(copy.m_DownstreamNode, down.get());
    EXPECT_EQ(copy.m_Length, 12.5f);
    EXPECT_EQ(copy.m_ManningN, 0.013f);
    EXPECT_EQ(copy.m_ReachCount, 3);
    EXPECT_EQ(copy.m_EnsembleValuesB[11], 7.0f);
    EXPECT_EQ(copy.m_EndX, 10.0);
    // A reserved value of 9 in the source must read 0 here. The names left out are the stored node
    // names; the element's own name, P1, is copied.
    EXPECT_EQ(copy.m_ReservedInts[0], 0);
    EXPECT_TRUE(copy.m_UpstreamNodeName.empty());
    EXPECT_EQ(copy.m_PeakFlow, nullptr);
    // The id identifies one element, so a copy has its own even though it carries the same name.
    EXPECT_NE(copy.m_Id, source->m_Id);
}

TEST_F(LinkTest, DetachNodeComparesNamesExactlyAndClearsCompleteness)
{
    auto up = MakeNode("Pit1", 0, 0);
    auto down = MakeNode("Pit2", 10, 0);
    auto sameName = MakeNode("Pit1", 50, 50);
    auto otherCase = MakeNode("PIT2", 50, 50);
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->m_UpstreamNode = up.get();
    link->m_DownstreamNode = down.get();
    link->m_DataComplete = 1;

    // "PIT2" differs from "Pit2" in case only, so nothing is detached and the result stays 1, the
    // completeness set above.
    EXPECT_EQ(link->DetachNode(otherCase.get()), 1);
    EXPECT_EQ(link->m_DownstreamNode, down.get());
    // sameName is another object than the attached node, yet its equal name is enough to release
    // the upstream end. The result is then 0, since a link without one of its nodes is no longer
    // complete.
    EXPECT_EQ(link->DetachNode(sameName.get()), 0);
    EXPECT_EQ(link->m_UpstreamNode, nullptr);
    EXPECT_EQ(link->m_DownstreamNode, down.get());
}

TEST_F(LinkTest, ConnectionSnapshotSeesAChangedEnd)
{
    auto a = MakeNode("A", 0, 0);
    // Both nodes lie at the same point, so the change is seen from the attached node and not from
    // a moved coordinate.
    auto b = MakeNode("B", 0, 0);
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->m_UpstreamNode = a.get();
    // The snapshot is taken with the downstream end still unattached. Going from no node to a node
    // counts as a change too.
    link->SaveConnections();
    EXPECT_FALSE(link->ConnectionsChanged());
    link->m_DownstreamNode = b.get();
    EXPECT_TRUE(link->ConnectionsChanged());
}

TEST_F(LinkTest, FromToTextNamesTheNodesOrQuestionMarks)
{
    auto a = MakeNode("Pit 4", 0, 0);
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->m_UpstreamNode = a.get();
    std::string text = "Pipe P1";
    // The text is appended, so what the caller already put in the string stays in front.
    link->AppendFromToText(text);
    EXPECT_EQ(text, "Pipe P1 from Pit 4 to ????");
}

TEST_F(LinkTest, CompletenessNeedsBothNodesALengthAndForChannelsTheRoughnessInUse)
{
    auto a = MakeNode("A", 0, 0);
    auto b = MakeNode("B", 10, 0);
    struct Case {
        int kind;
        bool upstream;
        float length;
        int frictionMode;
        float manningN;
        bool pipeData;   // pipes: a type, a size and both inverts
        int complete;
    };
    // Each row changes one condition. A multiple channel passes with length 0. For a channel,
    // friction mode 1 looks at Manning's n, so 0 fails and 0.015 passes; in mode 0 the same 0.015
    // does not count, and the roughness that does was never given.
    const Case cases[] = {
        {kKindPipe, true, 10.0f, 1, 0.0f, true, 1},
        {kKindPipe, false, 10.0f, 1, 0.0f, true, 0},
        {kKindPipe, true, 0.0f, 1, 0.0f, true, 0},
        // A connected pipe with a length but no type, no size and no inverts is not complete.
        {kKindPipe, true, 10.0f, 1, 0.0f, false, 0},
        {kKindMultiChannel, true, 0.0f, 1, 0.0f, false, 1},
        {kKindChannel, true, 10.0f, 1, 0.0f, false, 0},
        {kKindChannel, true, 10.0f, 1, 0.015f, false, 1},
        {kKindChannel, true, 10.0f, 0, 0.015f, false, 0},
    };
    for (const Case& c : cases) {
        // Pipes are checked as the real element, whose own data counts too.
        std::unique_ptr<CConveyance> link;
        if (c.kind == kKindPipe) {
            // MakeLink would give a plain CConveyance, which knows nothing of types and sizes. The
            // pipe is held through the base pointer, so ValidateData is called the same way for
            // both sorts of link.
            auto pipe = std::make_unique<CPipe>(false);
            if (c.pipeData) {
                // Index 0 is a valid choice of type and size, so a check for completeness must not
                // take 0 to mean that nothing was chosen.
                pipe->m_TypeIndex = 0;
                pipe->m_SizeIndex = 0;
                pipe->m_UpstreamInvert = 10.0f;
                pipe->m_DownstreamInvert = 9.9f;
            }
            link = std::move(pipe);
        } else {
            link = MakeLink(c.kind, 0, 0, 10, 0);
        }
        link->m_UpstreamNode = c.upstream ? a.get() : nullptr;
        link->m_DownstreamNode = b.get();
        link->m_Length = c.length;
        link->m_ManningN = c.manningN;
        g_ChannelFrictionMode = c.frictionMode;
        link->ValidateData();
        EXPECT_EQ(link->m_DataComplete, c.complete)
            << "kind " << c.kind << " length " << c.length << (c.pipeData ? " with pipe data" : "");
    }
}

TEST_F(LinkTest, InfoTextShowsLevelsSlopeAndTheShownPeakFlow)
{
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->SetName("P7");
    link->m_Length = 20.0f;
    link->m_UpstreamInvert = 10.0f;
    link->m_DownstreamInvert = 9.8f;
    std::string text, title;
    ASSERT_TRUE(link->GetInfoText(text, title));
    EXPECT_EQ(title, "P7");
    // The slope is the fall over the length in percent: (10.0 - 9.8) / 20.0 = 0.01, shown as 1.0%.
    EXPECT_EQ(text, "\nLength = 20.0 m\nUpstream IL = 10.000\nDownstream IL = 9.800\nSlope = 1.0%");

    UseResults({5, 5, 5}, 0);
    // Three storms need four entries, one for each storm and one more at the end. The text shows
    // 0.250 from that last entry, not the 0.1 of the first storm.
    link->AllocatePeakArrays(4);
    link->m_PeakFlow[0] = 0.1f;
    link->m_PeakFlow[3] = 0.25f;
    link->GetInfoText(text, title);
    // The peak flow follows the first empty line, so only the text from there on is compared and
    // the geometry part checked above is not repeated.
    EXPECT_EQ(text.substr(text.find("\n\n")), "\n\nPeak Flow = 0.250 cu.m/s");

    auto multiple = MakeLink(kKindMultiChannel, 0, 0, 10, 0);
    // A multiple channel has no text of its own, which the false result tells the caller.
    EXPECT_FALSE(multiple->GetInfoText(text, title));
}

// ---------------------------------------------------------------------------------------------
// The link record

TEST_F(LinkTest, RecordWithResultsRoundTripsByteForByte)
{
    // Two storms of three and two steps. The different counts make a reader that uses one storm's
    // count for the other run out of step with the bytes.
    UseResults({3, 2}, 1);
    auto link = MakeLink(kKindPipe, 1.5, 2.5, 30.25, 40.125);
    link->SetName("P1");
    link->m_SubChannel = 0;
    link->m_Length = 42.0f;
    link->m_UpstreamInvert = 10.5f;
    link->m_DownstreamInvert = 10.0f;
    link->m_RoughnessK = 0.6f;
    link->m_ManningN = 0.013f;
    link->m_AlternativeCoefficient = 90.0f;
    link->m_Status = 2;
    link->m_Direction = -1;
    link->m_ReservedInts[2] = 5;
    link->m_EnsembleValuesA[3] = 1.25f;
    link->m_HeadLossCoefficient = 0.5f;
    // No nodes are attached, so writing must replace this name with an empty one; otherwise the
    // file would name a node the link no longer has.
    link->m_UpstreamNodeName = "stale";
    link->AllocatePeakArrays(3);
    for (int j = 0; j < 3; ++j) {
        link->m_PeakFlow[j] = 0.1f * j;
        link->m_Volume[j] = 10.0f * j;
    }
    // The third entries equal the running maximum of the first two: max(11, 12) = 12 upstream and
    // max(10.75, 10.5) = 10.75 downstream. The reader works out such maxima itself, so other
    // values here would come back changed and break the byte comparison.
    const float upstreamLevels[] = {11.0f, 12.0f, 12.0f};
    const float downstreamLevels[] = {10.75f, 10.5f, 10.75f};
    std::copy(std::begin(upstreamLevels), std::end(upstreamLevels), link->m_MaxUpstreamLevels);
    std::copy(std::begin(downstreamLevels), std::end(downstreamLevels), link->m_MaxDownstreamLevels);
    link->m_StormSeries.AddTail(Series({0.0f, 0.5f, 0.25f}));
    // A storm without a series is a null entry. It must come back as null in the same place, so
    // that list position and storm number stay equal.
    link->m_StormSeries.AddTail(nullptr);
    // One reach has two points, so the highest levels hold two values and a storm's levels hold
    // steps times points: 3 x 2 = 6 for the first storm and 2 x 2 = 4 for the second.
    link->m_ReachCount = 1;
    link->m_MaxLevels = Series({11.0f, 10.75f});
    link->m_LevelSeriesPerStorm.AddTail(Series({1, 2, 3, 4, 5, 6}));
    link->m_LevelSeriesPerStorm.AddTail(Series({7, 8, 9, 10}));

    const std::vector<std::uint8_t> first = Write(*link);
    EXPECT_TRUE(link->m_UpstreamNodeName.empty()) << "names are refreshed from the attached nodes";
    auto read = Read(first, kKindPipe);
    // Comparing the bytes covers the whole record at once, but a field that is neither written nor
    // read would still pass. The expectations below therefore check single values as well.
    EXPECT_EQ(Write(*read), first);

    EXPECT_EQ(read->m_Status, 2);
    EXPECT_EQ(read->m_Direction, -1);
    EXPECT_EQ(read->m_EndY, 40.125);
    EXPECT_EQ(read->m_HeadLossCoefficient, 0.5f);
    ASSERT_EQ(read->m_ResultCount, 3);
    EXPECT_EQ(read->m_PeakFlow[2], 0.2f);
    // Entry n of a pipe's highest levels is the running maximum of the storms read.
    EXPECT_EQ(read->m_MaxUpstreamLevels[2], 12.0f);
    ASSERT_EQ(read->m_StormSeries.GetCount(), 2);
    EXPECT_EQ(read->m_StormSeries.GetHead()[1], 0.5f);
    EXPECT_EQ(read->m_StormSeries.GetTail(), nullptr);
    ASSERT_EQ(read->m_LevelSeriesPerStorm.GetCount(), 2);
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetTail()[3], 10.0f);
}

TEST_F(LinkTest, StormWithoutLevelsKeepsItsPlaceAfterReading)
{
    UseResults({2, 2}, 1);
    auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
    link->m_ReachCount = 1;
    link->m_MaxLevels = Series({1.0f, 2.0f});
    // If the reader skipped the storm without levels, the second storm's levels would move to the
    // first place and be taken for the wrong storm.
    link->m_LevelSeriesPerStorm.AddTail(nullptr);
    link->m_LevelSeriesPerStorm.AddTail(Series({1, 2, 3, 4}));
    auto read = Read(Write(*link), kKindChannel);
    ASSERT_EQ(read->m_LevelSeriesPerStorm.GetCount(), 2);
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetHead(), nullptr);
    EXPECT_EQ(read->m_LevelSeriesPerStorm.GetTail()[0], 1.0f);
}

TEST_F(LinkTest, RationalMethodProjectWritesNoResultsBlock)
{
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    // The size without results is the yardstick: a project using the rational method must come
    // back to exactly this size although results are flagged as available.
    const std::size_t without = Write(*link).size();
    UseResults({4}, 0);
    const std::size_t with = Write(*link).size();
    EXPECT_GT(with, without);
    CLossModel rational("Rational Method", 4);
    g_DefaultHydrologicalModel = &rational;
    EXPECT_EQ(Write(*link).size(), without);
    // The model is a local variable, so the global must let go of it before the function ends;
    // TearDown runs after that.
    g_DefaultHydrologicalModel = nullptr;
}

// Damaged results blocks: each is refused with the archive's exception, without a huge allocation.
TEST_F(LinkTest, DamagedResultsBlockIsARefusedRead)
{
    UseResults({2}, 1);
    auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
    link->m_ReachCount = 1;
    link->m_MaxLevels = Series({1.0f, 2.0f});
    link->m_LevelSeriesPerStorm.AddTail(Series({1, 2, 3, 4}));
    const std::vector<std::uint8_t> good = Write(*link);
    // The record ends with: N, N + 1 levels, c, c levels, head-loss coefficient.
    const std::size_t countAt = good.size() - 4 - 4 * 4 - 4;
    const std::size_t reachesAt = countAt - 2 * 4 - 4;

    // Overwrites four bytes of a copy, low byte first as in the file, so the good record can be
    // used again for the next case.
    auto patched = [&](std::size_t at, std::int32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    // The correct count is 2 steps x 2 points = 4. The reach count 0x40000000 is chosen because
    // its size in bytes, times 4, is 2 to the power 32, which becomes 0 in 32-bit arithmetic and
    // would slip past a length check done that way.
    const std::vector<std::vector<std::uint8_t>> damaged = {
        patched(countAt, 6),          // a level count that disagrees with steps × points
        patched(countAt, 0x7FFFFFFF), // more levels than bytes
        patched(reachesAt, 0x40000000),
    };
    for (const auto& bytes : damaged) {
        CConveyance target;
        target.m_Kind = kKindChannel;
        CArchive ar(bytes, "damaged.pvx");
        EXPECT_THROW(target.Serialize(ar), CArchiveException);
    }

    // Here the bytes are good and the storm count is not. The count comes from a global and not
    // from the record, so the reader has to check it against the limit itself.
    g_RunStormCount = kMaxRunStorms + 1;
    CConveyance target;
    CArchive ar(good, "damaged.pvx");
    EXPECT_THROW(target.Serialize(ar), CArchiveException);
}


// The link part up to its node names: the sub-channel flag, ends (0, 0)-(10, 0), length 10, inverts
// 5 and 4.5, the fourth levels value 0.6, status 3, direction 1, reserved 1 2 3, ensemble values i
// and -i, n 0.012, alternative coefficient 80.
RecordBytes LinkPartBeforeNames(double v, int subChannel = 1)
{
    RecordBytes bytes;
    // The comparisons are strict, so a field first appears in the version after the number named.
    // Version 2015.02 is the first used here that has the sub-channel flag.
    if (v > 2015.01) bytes.Int(subChannel);
    // The four end coordinates take 32 bytes as doubles and 16 as floats. Choosing the wrong width
    // would shift all the values after them.
    if (v >= 2001.11)
        bytes.Double(0).Double(0).Double(10).Double(0);
    else
        bytes.Float(0).Float(0).Float(10).Float(0);
    bytes.Float(10).Float(5).Float(4.5f).Float(0.6f).Int(3).Int(1).Int(1).Int(2).Int(3);
    // The two arrays alternate, one value of each per step, so entry 11 of the second array is
    // -11.
    for (int i = 0; i < 12; ++i) bytes.Float(static_cast<float>(i)).Float(static_cast<float>(-i));
    if (v > 1.09) bytes.Float(0.012f);
    if (v > 1.13) bytes.Float(80.0f);
    return bytes;
}

TEST_F(LinkTest, RecordFieldsAtTheirVersions)
{
    struct Case {
        const char* version;
        float manningN;
        float k;
        float alternative;
        int status;
        int subChannel;
        float headLoss;
    };
    // The versions are picked on both sides of a change in the layout or in the meaning of a
    // value. For example, 1.34 and 1.35 hold the same status 3, yet only the later one keeps it,
    // and 2011.17 is the first with a head-loss coefficient.
    const Case cases[] = {
        {"1.05", 0.6f, 0.0f, 0.0f, 0, 0, 0.0f},      // the fourth value is Manning's n
        {"1.10", 0.012f, 0.0f, 0.0f, 0, 0, 0.0f},    // the fourth value is dropped
        {"1.34", 0.012f, 0.6f, 80.0f, 0, 0, 0.0f},   // status 3 reads as 0 below 1.35
        {"1.35", 0.012f, 0.6f, 80.0f, 3, 0, 0.0f},
        {"2001.10", 0.012f, 0.6f, 80.0f, 3, 0, 0.0f}, // ends as floats
        {"2011.16", 0.012f, 0.6f, 80.0f, 3, 0, 0.0f},
        {"2011.17", 0.012f, 0.6f, 80.0f, 3, 0, 0.25f},
        {"2015.02", 0.012f, 0.6f, 80.0f, 3, 1, 0.25f},
    };
    for (const Case& c : cases) {
        g_FileVersion = c.version;
        // The global steers the reader and v steers the bytes built here, so both must come from
        // the same string. Versions run from 1.x through 99.x to 2001 and later, so comparing them
        // as numbers keeps them in order.
        const double v = VersionNumber(c.version);
        RecordBytes bytes = LinkElementPart(v, kKindPipe);
        bytes.Append(LinkPartBeforeNames(v).Get());
        // The 1.x records end without node names and without node references. The test after this
        // one covers version 99.0, where references take the place of names.
        if (v > 99.08) bytes.Text("N1").Text("N2");
        if (v > 2011.16) bytes.Float(0.25f);

        CArchive ar(bytes.Get(), "old.pvx");
        CConveyance link;
        link.Serialize(ar);
        SCOPED_TRACE(c.version);
        // Nothing left over means that the reader consumed the fields of this version and no
        // others.
        EXPECT_EQ(ar.GetRemaining(), 0u);
        EXPECT_EQ(link.m_ManningN, c.manningN);
        EXPECT_EQ(link.m_RoughnessK, c.k);
        EXPECT_EQ(link.m_AlternativeCoefficient, c.alternative);
        EXPECT_EQ(link.m_Status, c.status);
        EXPECT_EQ(link.m_SubChannel, c.subChannel);
        EXPECT_EQ(link.m_HeadLossCoefficient, c.headLoss);
        EXPECT_EQ(link.m_EndX, 10.0);
        EXPECT_EQ(link.m_DownstreamInvert, 4.5f);
        EXPECT_EQ(link.m_ReservedInts[2], 3);
        EXPECT_EQ(link.m_EnsembleValuesB[11], -11.0f);
        EXPECT_EQ(link.m_UpstreamNodeName, v > 99.08 ? "N1" : "");
    }
}

TEST_F(LinkTest, EndNodeReferencesOfFilesBefore99_08)
{
    g_FileVersion = "99.0";
    RecordBytes bytes = LinkElementPart(99.0, kKindPipe);
    bytes.Append(LinkPartBeforeNames(99.0).Get());
    bytes.Int(0); // two null object references, 16 bits each
    CArchive ar(bytes.Get(), "old.pvx");
    CConveyance link;
    // A name set beforehand shows that reading a record with null references clears the field and
    // does not merely leave it alone.
    link.m_UpstreamNodeName = "old";
    link.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    EXPECT_EQ(link.m_UpstreamNodeName, "");
    EXPECT_EQ(link.m_DownstreamNodeName, "");
}

// A route's results block of one storm of two steps at each version: peak table from 2016.04 on
// (one row up to 2019.05, then two), the route's depths from 2016.09, storm flags from 2016.05,
// levels along the link from 2008.07.
TEST_F(LinkTest, ResultsBlockAtItsVersions)
{
    UseResults({2}, 1);
    // Neighbouring versions differ by one part of the block. Because the limits are strict,
    // 2016.05 has the peak table but no storm flags yet, which start with 2016.06; likewise
    // 2019.05 still has one row and 2019.06 has two.
    const char* versions[] = {"2005.14", "2005.15", "2008.08", "2016.05", "2016.06", "2016.10", "2019.05", "2019.06"};
    for (const char* version : versions) {
        g_FileVersion = version;
        const double v = VersionNumber(version);
        RecordBytes bytes = LinkElementPart(v, kKindOverflowRoute);
        bytes.Append(LinkPartBeforeNames(v, 0).Get()).Text("N1").Text("N2");
        if (v > 2005.14) {
            if (v > 2016.04) {
                const int rows = v > 2019.05 ? 2 : 1;
                for (int j = 0; j < rows; ++j) {
                    // The first value of a row is the peak flow and the third the larger peak,
                    // which the expectations below pick out as 0.5 and 0.75. The depth is the
                    // first of the two values added later.
                    bytes.Float(0.5f).Float(100.0f).Float(0.75f).Float(1.5f);
                    if (v > 2016.09) bytes.Float(0.2f).Float(0.3f);
                }
            }
            if (v > 2016.05) bytes.Int(1);
            bytes.Float(0.25f).Float(0.5f);
            // One reach, its two highest levels, then the count 4 for two steps at two points,
            // followed by those four levels.
            if (v > 2008.07) bytes.Int(1).Float(5.5f).Float(5.0f).Int(4).Float(1).Float(2).Float(3).Float(4);
        }
        // The head-loss coefficient belongs to the link part but stands behind the results block,
        // so a block read to the wrong length would spoil it as well.
        if (v > 2011.16) bytes.Float(0.0f);

        CArchive ar(bytes.Get(), "results.pvx");
        CConveyance link;
        link.m_Kind = kKindOverflowRoute;
        link.Serialize(ar);
        SCOPED_TRACE(version);
        EXPECT_EQ(ar.GetRemaining(), 0u);
        const bool block = v > 2005.14;
        EXPECT_EQ(link.m_StormSeries.GetCount(), block ? 1 : 0);
        EXPECT_EQ(link.m_LevelSeriesPerStorm.GetCount(), v > 2008.07 ? 1 : 0);
        if (v > 2016.04) {
            // One storm gives two entries in memory whether the file holds one row or two. With
            // one row the second entry has nothing to read and stays 0, as the peak flow check
            // below shows.
            ASSERT_EQ(link.m_ResultCount, 2);
            EXPECT_EQ(link.m_LargerPeak[0], 0.75f);
            EXPECT_EQ(link.m_Depth[0], v > 2016.09 ? 0.2f : 0.0f);
            EXPECT_EQ(link.m_PeakFlow[1], v > 2019.05 ? 0.5f : 0.0f);
        } else {
            EXPECT_EQ(link.m_ResultCount, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The unsteady model

struct ModelFixture {
    // Holds the records that links write into. The arrays are made beforehand and are not expected
    // to grow; the counters say how many entries are taken and so which index comes next.
    UnsteadyNetworkData data;
    // Nodes 0 and 1 belong to the two end nodes, so counting starts at 2 and the first node made
    // between two reaches gets index 2.
    UnsteadyModelCounters counters{.nodes = 2};
    std::unique_ptr<Node> up = MakeNode("U", 0, 0);
    std::unique_ptr<Node> down = MakeNode("D", 10, 0);

    ModelFixture()
    {
        data.m_Nodes.resize(8);
        data.m_Links.resize(8);
        data.m_Conduits.resize(8);
        // Offsets in the link records are measured from these inverts: a link invert of 10.0 at
        // the upstream node gives 10.0 - 9.9 = 0.1.
        data.NodeAt(0).m_InvertLevel = 9.9f;
        data.NodeAt(1).m_InvertLevel = 9.3f;
        // The link finds its end records through these indices, so they must be set before Add is
        // called.
        up->m_ModelIndices.node = 0;
        down->m_ModelIndices.node = 1;
    }
    void Add(CConveyance& link)
    {
        link.m_UpstreamNode = up.get();
        link.m_DownstreamNode = down.get();
        link.AddToHydraulicModel(0, data, counters);
    }
    // Call this after Add: the reaches are split from the link record and conduit that Add made.
    void AddReaches(CConveyance& link) { link.AddReachesToModel(data, counters); }
};

TEST_F(LinkTest, LinkWritesOneLinkAndOneConduitWithOffsetsFromTheNodeInverts)
{
    ModelFixture model;
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->SetName("A very long link name of more than forty-two");
    link->m_Length = 20.0f;
    link->m_UpstreamInvert = 10.0f;
    link->m_DownstreamInvert = 9.5f;
    model.Add(*link);

    EXPECT_EQ(model.counters.links, 1);
    EXPECT_EQ(model.counters.conduits, 1);
    EXPECT_EQ(model.counters.nodes, 2);
    EXPECT_EQ(link->m_ModelIndices.link, 0);
    EXPECT_EQ(link->m_ModelIndices.conduit, 0);
    const UnsteadyLinkRecord& record = model.data.m_Links[0];
    // The record holds at most 40 characters of the name; the rest is cut off.
    EXPECT_EQ(std::string(record.m_Name), "A very long link name of more than forty");
    EXPECT_EQ(record.m_UpstreamNode, 0);
    EXPECT_EQ(record.m_DownstreamNode, 1);
    // Upstream 10.0 - 9.9 = 0.1 and downstream 9.5 - 9.3 = 0.2. Both are compared with a tolerance
    // because the float differences are not exact.
    EXPECT_NEAR(record.m_UpstreamOffset, 0.1f, 1e-5);
    EXPECT_NEAR(record.m_DownstreamOffset, 0.2f, 1e-5);
    EXPECT_EQ(record.m_LinkType, kUnsteadyConduitLink);
    EXPECT_EQ(record.m_SubIndex, 0);
    EXPECT_EQ(model.data.m_Conduits[0].m_Barrels, 1);
}

// Modelled length max(1, 10 × fall, length) of the link record alone; a link whose reaches are added
// then takes length / N, also for one reach. (Pipes always add their reaches: see the pipe's own
// model tests.)
TEST_F(LinkTest, ModelledLength)
{
    struct Case {
        float length;
        float fall;
        bool reaches;
        float modelled;
    };
    // For the first row max(1, 10 x 0.5, 2) = 5. The second row is the same link after its single
    // reach is added, which gives 2 / 1 = 2. In the third neither the fall nor the length reaches
    // the minimum of 1.
    const Case cases[] = {
        {2.0f, 0.5f, false, 5.0f},  // a short steep link is modelled longer
        {2.0f, 0.5f, true, 2.0f},   // a channel's reaches replace the length
        {0.5f, 0.0f, false, 1.0f},
        {30.0f, 0.5f, false, 30.0f},
    };
    for (const Case& c : cases) {
        ModelFixture model;
        auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
        link->m_Length = c.length;
        link->m_UpstreamInvert = 10.0f;
        link->m_DownstreamInvert = 10.0f - c.fall;
        model.Add(*link);
        if (c.reaches) model.AddReaches(*link);
        EXPECT_FLOAT_EQ(model.data.m_Conduits[0].m_Length, c.modelled) << c.length << " m, fall " << c.fall;
        // A single reach uses the link's own record, so the count stays at 1 with or without
        // reaches.
        EXPECT_EQ(model.counters.links, 1);
    }
}

TEST_F(LinkTest, LinkFromAHeadwallOrCulvertStartsAtItsSecondModelNode)
{
    for (int kind : {kKindHeadwall, kKindCulvert}) {
        ModelFixture model;
        model.up->m_Kind = kind;
        // Node 5 stands for the outlet side of the structure. Its invert of 9.0 gives the offset
        // 9.5 - 9.0 = 0.5, where the node's first record at 9.9 would give a negative one.
        model.up->m_ModelIndices.secondNode = 5;
        model.data.NodeAt(5).m_InvertLevel = 9.0f;
        auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
        link->m_UpstreamInvert = 9.5f;
        link->m_DownstreamInvert = 9.3f;
        model.Add(*link);
        EXPECT_EQ(model.data.m_Links[0].m_UpstreamNode, 5);
        EXPECT_NEAR(model.data.m_Links[0].m_UpstreamOffset, 0.5f, 1e-5);
    }
}

TEST_F(LinkTest, ThreeReachesAroundTheLinksOwnMiddleRecord)
{
    ModelFixture model;
    auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
    link->SetName("C1");
    link->m_Length = 30.0f;
    link->m_UpstreamInvert = 10.0f;
    link->m_DownstreamInvert = 9.4f;
    link->m_ReachCount = 3;
    model.Add(*link);
    // Losses and roughness are filled in between the two calls, since AddReaches spreads what the
    // link's records hold at that moment.
    UnsteadyLinkRecord& own = model.data.m_Links[0];
    own.m_EntryLoss = 0.5f;
    own.m_ExitLoss = 1.0f;
    model.data.m_Conduits[0].m_Roughness = 0.03f;
    model.AddReaches(*link);

    EXPECT_EQ(model.counters.links, 3);
    EXPECT_EQ(model.counters.conduits, 3);
    // Three reaches need two nodes between them, so the count goes from 2 to 4.
    EXPECT_EQ(model.counters.nodes, 4);
    // Reach 0 is link 1 from the upstream node to node 2, the middle reach the link's own record
    // from node 2 to node 3, reach 2 link 2 from node 3 to the downstream node.
    const auto& links = model.data.m_Links;
    EXPECT_EQ(links[1].m_UpstreamNode, 0);
    EXPECT_EQ(links[1].m_DownstreamNode, 2);
    EXPECT_EQ(links[0].m_UpstreamNode, 2);
    EXPECT_EQ(links[0].m_DownstreamNode, 3);
    EXPECT_EQ(links[2].m_UpstreamNode, 3);
    EXPECT_EQ(links[2].m_DownstreamNode, 1);
    // The fall of 0.6 is shared evenly, 0.2 per reach, so the inner nodes lie at 9.8 and 9.6. Over
    // 10 m per reach that is the slope of 0.02 checked below.
    EXPECT_NEAR(model.data.m_Nodes[2].m_InvertLevel, 9.8f, 1e-5);
    EXPECT_NEAR(model.data.m_Nodes[3].m_InvertLevel, 9.6f, 1e-5);
    EXPECT_EQ(model.data.m_Nodes[2].m_FullDepth, 9999.0f);
    // Only the outer ends have offsets, 10.0 - 9.9 and 9.4 - 9.3. The inner nodes are placed at
    // the reach inverts, so the offsets there are 0.
    EXPECT_NEAR(links[1].m_UpstreamOffset, 0.1f, 1e-5);
    EXPECT_EQ(links[0].m_UpstreamOffset, 0.0f);
    EXPECT_NEAR(links[2].m_DownstreamOffset, 0.1f, 1e-5);
    // The entry loss moves to the first reach and the exit loss to the last, and the middle record
    // gives up both. Left in place, they would be counted again inside the link.
    EXPECT_EQ(links[1].m_EntryLoss, 0.5f);
    EXPECT_EQ(links[2].m_ExitLoss, 1.0f);
    EXPECT_EQ(links[0].m_EntryLoss, 0.0f);
    EXPECT_EQ(links[0].m_ExitLoss, 0.0f);
    EXPECT_EQ(std::string(links[2].m_ParentName), "C1");
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(model.data.m_Conduits[c].m_Length, 10.0f);
        EXPECT_NEAR(model.data.m_Conduits[c].m_Slope, 0.02f, 1e-5);
        EXPECT_EQ(model.data.m_Conduits[c].m_Roughness, 0.03f);
    }
    // These indices cover just the records that were added. The link's own index stays 0, although
    // its record now describes the middle reach.
    EXPECT_EQ(link->m_FirstReachLink, 1);
    EXPECT_EQ(link->m_FirstReachNode, 2);
    EXPECT_EQ(link->m_LastReachLink, 2);
    EXPECT_EQ(link->m_ModelIndices.link, 0);
}

// Every reach carries the barrel count of the link's own conduit, however many barrels there are.
TEST_F(LinkTest, ReachesKeepABarrelCountOfThreeHundred)
{
    ModelFixture model;
    auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
    link->m_Length = 30.0f;
    link->m_UpstreamInvert = 10.0f;
    link->m_DownstreamInvert = 9.4f;
    link->m_ReachCount = 3;
    model.Add(*link);
    // 300 does not fit in eight bits; a count passed through a byte would arrive as 300 - 256 =
    // 44. It is set after Add because Add writes a count of its own.
    model.data.m_Conduits[0].m_Barrels = 300;
    model.AddReaches(*link);
    ASSERT_EQ(model.counters.conduits, 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(model.data.m_Conduits[c].m_Barrels, 300) << c;
}

TEST_F(LinkTest, RecordsBeyondThoseMadeAreRefused)
{
    ModelFixture model;
    // There is room for the link's own record and no more. Add succeeds, and the first added reach
    // must raise an exception instead of writing past the end of the array.
    model.data.m_Links.resize(1);
    auto link = MakeLink(kKindChannel, 0, 0, 10, 0);
    link->m_Length = 30.0f;
    link->m_UpstreamInvert = 10.0f;
    link->m_DownstreamInvert = 9.4f;
    link->m_ReachCount = 3;
    model.Add(*link);
    EXPECT_THROW(model.AddReaches(*link), std::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// Working copies

TEST_F(LinkTest, CopiesPointAtTheMatchingNodeCopiesAndMergeBackInStormOrder)
{
    UseResults({2, 2, 2}, 1);
    auto up = MakeNode("U", 0, 0);
    auto down = MakeNode("D", 10, 0);
    auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
    link->m_UpstreamNode = up.get();
    link->m_DownstreamNode = down.get();
    link->m_ReachCount = 1;
    link->AllocatePeakArrays(4);
    link->m_MaxLevels = Series({5.0f, 5.0f});
    for (int k = 0; k < 3; ++k) {
        // Copy k of a node and copy k of the link belong to the same storm, so nodes and link must
        // get their copies in the same order.
        up->AddWorkingCopy(std::make_unique<Node>());
        down->AddWorkingCopy(std::make_unique<Node>());
        auto copy = std::make_unique<CConveyance>();
        copy->CopyLinkData(link.get());
        copy->m_Kind = kKindPipe;
        // CopyLinkData leaves results out, so the copy needs peak arrays of its own. It has all
        // four entries but fills just entry k, its own storm.
        copy->AllocatePeakArrays(4);
        copy->m_PeakFlow[k] = 1.0f + k;
        copy->m_PeakOutflow[k] = 2.0f;
        copy->m_MaxUpstreamLevels[k] = 20.0f + k;
        copy->m_CurrentSeries = Series({static_cast<float>(k), 0.0f});
        copy->m_CurrentLevelSeries = Series({static_cast<float>(k), 0, 0, 0});
        // The same array is now reachable from two places in the copy. Merging has to move it to
        // the master once and clear both, or it would be freed twice.
        copy->m_LevelSeriesPerStorm.AddTail(copy->m_CurrentLevelSeries);
        copy->m_MaxLevels = Series({4.0f + 2 * k, 5.5f - k});
        link->AddWorkingCopy(std::move(copy));
    }

    // CopyLinkData copied the pointers to the master's nodes. This call redirects them to the node
    // copies with the same index, so that storms calculated side by side do not share nodes.
    link->LinkWorkingCopies();
    auto* copy1 = static_cast<CConveyance*>(link->GetWorkingCopy(1));
    EXPECT_EQ(copy1->m_UpstreamNode, up->GetWorkingCopy(1));
    EXPECT_EQ(copy1->m_DownstreamNode, down->GetWorkingCopy(1));
    EXPECT_EQ(copy1->m_Master, link.get());

    // The merge runs in storm order here and without BeginWorkingCopies; the next test calls that
    // first and merges in other orders.
    for (int k = 0; k < 3; ++k) link->MergeWorkingCopyResults(k);
    ASSERT_EQ(link->m_StormSeries.GetCount(), 3);
    ASSERT_EQ(link->m_LevelSeriesPerStorm.GetCount(), 3);
    int k = 0;
    // The macro evaluates its arguments once, so k++ counts one storm per series.
    for (float* series : link->m_StormSeries) EXPECT_EQ(series[0], static_cast<float>(k++));
    k = 0;
    for (float* levels : link->m_LevelSeriesPerStorm) EXPECT_EQ(levels[0], static_cast<float>(k++));
    EXPECT_EQ(link->m_PeakFlow[0], 1.0f);
    EXPECT_EQ(link->m_PeakFlow[2], 3.0f);
    EXPECT_EQ(link->m_MaxUpstreamLevels[1], 21.0f);
    // The highest of the three copies point by point: max(4, 6, 8) = 8 and max(5.5, 4.5, 3.5) =
    // 5.5. The two maxima come from different storms.
    EXPECT_EQ(link->m_MaxLevels[0], 8.0f);
    EXPECT_EQ(link->m_MaxLevels[1], 5.5f);
    // The copy must have let go of the arrays, since the master now frees them.
    EXPECT_TRUE(copy1->m_LevelSeriesPerStorm.IsEmpty());
    EXPECT_EQ(copy1->m_CurrentSeries, nullptr);
    // Deleting the copies frees nothing that the master now holds (the sanitizer build checks).
    link->DeleteWorkingCopies();
    EXPECT_EQ(link->m_LevelSeriesPerStorm.GetHead()[0], 0.0f);
}

// Copies come back in the order their storms end, not storm order: each storm's series and peaks
// still land in its own entries, the peak profile is the highest of the three storms' (the profile
// of an earlier run, 9 m at the downstream end, is dropped whichever copy comes first), and each
// storm's own profile stays with the link until the copies are deleted.
TEST_F(LinkTest, CopiesMergedInAnyOrderGiveTheSameResultsAsInStormOrder)
{
    UseResults({2, 2, 2}, 1);
    // The later orders begin with the last and with the middle storm, so appending the series in
    // the order of arrival would put them in the wrong places.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        auto link = MakeLink(kKindPipe, 0, 0, 10, 0);
        link->m_ReachCount = 1;
        link->AllocatePeakArrays(4);
        link->m_MaxLevels = Series({5.0f, 9.0f});
        // Tells the link how many storms to expect before the first merge, so a storm that ends
        // early can be put in its own place.
        link->BeginWorkingCopies(3);
        for (int k = 0; k < 3; ++k) {
            auto copy = std::make_unique<CConveyance>();
            copy->CopyLinkData(link.get());
            copy->m_Kind = kKindPipe;
            copy->m_ReachCount = 1;
            copy->AllocatePeakArrays(4);
            copy->m_PeakFlow[k] = 1.0f + k;
            copy->m_CurrentSeries = Series({static_cast<float>(k), 0.0f});
            // The second series goes through the same ordering as the first. Its values 10, 11 and
            // 12 keep it distinguishable from the first series' 0, 1 and 2.
            copy->m_CurrentSecondSeries = Series({10.0f + k});
            copy->m_MaxLevels = Series({4.0f + 2 * k, 5.5f - k});   // {4, 5.5}, {6, 4.5}, {8, 3.5}
            link->AddWorkingCopy(std::move(copy));
        }
        for (int k : order) link->MergeWorkingCopyResults(k);
        // The profiles are stored by storm number, whatever the order of merging. The 9.0 that the
        // link held before must not show up in them or in the maxima below.
        EXPECT_EQ(link->m_StormPeakProfiles,
                  (std::vector<std::vector<float>>{{4.0f, 5.5f}, {6.0f, 4.5f}, {8.0f, 3.5f}}));
        link->DeleteWorkingCopies();
        ASSERT_EQ(link->m_StormSeries.GetCount(), 3);
        ASSERT_EQ(link->m_SecondSeriesPerStorm.GetCount(), 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(link->m_StormSeries.GetAt(link->m_StormSeries.FindIndex(k))[0], static_cast<float>(k));
            EXPECT_EQ(link->m_SecondSeriesPerStorm.GetAt(link->m_SecondSeriesPerStorm.FindIndex(k))[0], 10.0f + k);
            EXPECT_EQ(link->m_PeakFlow[k], 1.0f + k);
        }
        EXPECT_EQ(link->m_MaxLevels[0], 8.0f);
        EXPECT_EQ(link->m_MaxLevels[1], 5.5f);
        // The storms' own profiles go with the copies.
        EXPECT_TRUE(link->m_StormPeakProfiles.empty());
    }
}

TEST_F(LinkTest, ACopyNeverMergedFreesItsOwnSeries)
{
    CConveyance master;
    auto copy = std::make_unique<CConveyance>();
    // Unlike in the merge test, this array is not in the copy's per-storm list as well. With no
    // merge to take it over, the copy itself has to free it.
    copy->m_CurrentLevelSeries = Series({1, 2});
    copy->m_CurrentSecondSeries = Series({3});
    master.AddWorkingCopy(std::move(copy));
    master.DeleteWorkingCopies(); // the sanitizer build reports a leak or a double free
    EXPECT_EQ(master.GetWorkingCopyCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(LinkTest, SquaredDistanceToTheSegment)
{
    struct Case {
        double xs, ys, xe, ye, x, y;
        float expected;
    };
    // Beside the segment the distance is measured at right angles, 3 x 3 = 9; past an end it is
    // measured to that end, 3 x 3 + 4 x 4 = 25. For (0, 100) and the diagonal the nearest point is
    // (50, 50), giving 50 x 50 + 50 x 50 = 5000. No square root is taken, so callers must compare
    // with squared limits.
    const Case cases[] = {
        {10, 0, 10, 100, 13, 50, 9.0f},     // vertical, beside
        {10, 0, 10, 100, 10, 104, 16.0f},   // vertical, below its lower end: to that end
        {10, 0, 10, 100, 13, -4, 25.0f},    // vertical, above: to the upper end
        {0, 20, 100, 20, 50, 25, 25.0f},    // horizontal, above
        {0, 20, 100, 20, 103, 24, 25.0f},   // horizontal, past the end
        {0, 0, 100, 100, 0, 100, 5000.0f},  // diagonal, foot in the middle
        {0, 0, 100, 100, -3, -4, 25.0f},    // diagonal, foot before the start
    };
    for (const Case& c : cases) {
        auto link = MakeLink(kKindPipe, c.xs, c.ys, c.xe, c.ye);
        EXPECT_FLOAT_EQ(link->DistanceSquaredTo(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(LinkTest, LabelOffsetBesideTheLink)
{
    struct Case {
        int kind;
        double xs, ys, xe, ye;
        int offsetX, offsetY;
    };
    CRecordingDC dc;
    // The height is taken from the same device context that PlaceLabel gets, so the expected
    // offset does not depend on a fixed font size.
    const int textHeight = dc.GetTextExtent("?").cy;
    // In the drawing y grows downwards, so a link from (0, 0) to (100, 100) falls to the right.
    // That is the one direction here whose offset also takes off the text height; the others are
    // plain distances of 2 or 3.
    const Case cases[] = {
        {kKindPipe, 10, 0, 10, 100, 3, 0},            // vertical
        {kKindPipe, 0, 0, 100, 0, 0, 3},              // horizontal
        {kKindPipe, 0, 0, 100, 100, 2, -(2 + textHeight)}, // falling to the right: tan d < 0
        {kKindPipe, 0, 100, 100, 0, 2, 2},
        {kKindPump, 0, 0, 100, 0, 0, 18},             // six times the offset for flow-control links
    };
    for (const Case& c : cases) {
        auto link = MakeLink(c.kind, c.xs, c.ys, c.xe, c.ye);
        link->PlaceLabel(&dc);
        EXPECT_EQ(link->m_LabelOffsetX, c.offsetX) << c.xs << "," << c.ys << " " << c.xe << "," << c.ye;
        EXPECT_EQ(link->m_LabelOffsetY, c.offsetY) << c.xs << "," << c.ys << " " << c.xe << "," << c.ye;
    }
}

TEST_F(LinkTest, LabelNameSplitsNamesOfTwentyCharactersOrMore)
{
    struct Case {
        const char* name;
        int complete;
        const char* line1;
        const char* line2;
    };
    // The split comes after a space, which stays at the end of the first line. A name without
    // spaces stays whole and the second line is emptied, while a name under twenty characters
    // leaves the second line as it was. The marks for incomplete data are put in front without
    // moving the split. Length is counted in characters, so a two-byte character counts once.
    const Case cases[] = {
        {"Nineteen characters", 1, "Nineteen characters", "kept"},
        {"Twenty characters 20", 1, "Twenty ", "characters 20"},
        {"ABCDEFGHIJKLMNOPQRST U", 1, "ABCDEFGHIJKLMNOPQRST ", "U"},
        {"Twenty characters 20", 0, "??Twenty ", "characters 20"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""},
        {"Main street trunk drain line", 1, "Main street ", "trunk drain line"},
        {"Culvert 15.25 m\u00b2 xy", 1, "Culvert 15.25 m\u00b2 xy", "kept"}, // 19 characters in 20 bytes
    };
    for (const Case& c : cases) {
        CConveyance link;
        link.SetName(c.name);
        link.m_DataComplete = c.complete;
        std::string line1, line2 = "kept";
        COLORREF colour = 0xFFFFFF;
        link.FormatLabelName(line1, line2, colour);
        EXPECT_EQ(line1, c.line1) << c.name;
        EXPECT_EQ(line2, c.line2) << c.name;
    }
}

TEST_F(LinkTest, ScalingKeepsEndsOnNodesAtTheirOffset)
{
    auto node = MakeNode("A", 100, 50);
    auto link = MakeLink(kKindPipe, 103, 50, 200, 80);
    link->m_UpstreamNode = node.get();
    // The node is still at its old position here. The start is worked out as 100 x 2 + 3 = 203:
    // the node's position is scaled but the 3 units between node and link end are not. The free
    // end is simply doubled, from 200 to 400.
    link->ScaleBy(2.0);
    EXPECT_EQ(link->m_StartX, 203.0);
    EXPECT_EQ(link->m_StartY, 100.0);
    EXPECT_EQ(link->m_EndX, 400.0);
    EXPECT_EQ(link->m_X, (203.0 + 400.0) / 2);

    auto pump = MakeLink(kKindPump, 0, 0, 100, 0);
    pump->m_X = 30;
    pump->ScaleBy(2.0);
    // The pump's symbol scales from its own position, 30 to 60, and does not return to the middle
    // of the ends, which would be 100.
    EXPECT_EQ(pump->m_X, 60.0);
}

TEST_F(LinkTest, GripsAndDragging)
{
    CRecordingDC dc;
    auto link = MakeLink(kKindPipe, 0, 0, 100, 0);
    EXPECT_EQ(link->PickGrip(CPoint(3, 4)), CConveyance::kGripStart);
    EXPECT_EQ(link->PickGrip(CPoint(97, 0)), CConveyance::kGripEnd);
    EXPECT_EQ(link->PickGrip(CPoint(12, 0)), CConveyance::kGripWhole);
    // Squared distance 100 is still within an end's grip: 6² + 8² = 100 from the start, 10² from the
    // end; 11² = 121 is not.
    EXPECT_EQ(link->PickGrip(CPoint(6, 8)), CConveyance::kGripStart);
    EXPECT_EQ(link->PickGrip(CPoint(90, 0)), CConveyance::kGripEnd);
    EXPECT_EQ(link->PickGrip(CPoint(89, 0)), CConveyance::kGripWhole);

    auto pump = MakeLink(kKindPump, 0, 0, 100, 0);
    pump->m_X = 40;
    // The point is 40 from one end and 60 from the other, so neither end is picked. PickGrip comes
    // first because DragGrip is not told which grip to move.
    pump->PickGrip(CPoint(40, 0));
    pump->DragGrip(&dc, CPoint(40, 0), CPoint(45, 5));
    // The symbol follows the drag of (5, 5), while the ends of a pump stay where they are.
    EXPECT_EQ(pump->m_X, 45.0);
    EXPECT_EQ(pump->m_Y, 5.0);
    EXPECT_EQ(pump->m_StartX, 0.0);
    EXPECT_EQ(pump->m_EndX, 100.0);
}

TEST_F(LinkTest, DrawingTwiceDrawsTheSameExclusiveOrLine)
{
    CRecordingDC dc;
    // The fractions show that coordinates are rounded and not cut off: 0.4 becomes 0, 0.6 becomes
    // 1 and 99.5 becomes 100.
    auto link = MakeLink(kKindPipe, 0.4, 0.6, 99.5, 50.2);
    link->m_Status = 2;
    link->Draw(nullptr, &dc);
    ASSERT_EQ(dc.Lines().size(), 1u);
    EXPECT_EQ(dc.Lines()[0], "LineTo 0,1 -> 100,50 pen=solid,1,#FF8000 rop=R2_NOTXORPEN");
    // In this raster mode a second identical line restores the pixels beneath. A line that
    // differed in position, pen or colour would leave marks on the screen.
    link->Draw(nullptr, &dc);
    EXPECT_EQ(dc.Lines()[1], dc.Lines()[0]);
}

TEST_F(LinkTest, SelectionGripsAreDrawnOnceAndErasedOnce)
{
    CRecordingDC dc;
    auto link = MakeLink(kKindPipe, 0, 0, 100, 0);
    link->Select(&dc);
    // Inverting the same rectangle twice restores it, so a second Select must draw nothing;
    // otherwise the grips would vanish while the link still counts as selected. The same holds for
    // Deselect the other way round.
    link->Select(&dc);
    // Two calls, one rectangle for each end.
    EXPECT_EQ(dc.Lines().size(), 2u);
    EXPECT_EQ(dc.Lines()[0], "InvertRect -10,-10,10,10");
    link->Deselect(&dc);
    link->Deselect(&dc);
    EXPECT_EQ(dc.Lines().size(), 4u);
    EXPECT_EQ(link->m_Selected, 0);
}

TEST_F(LinkTest, DirectionAngle)
{
    auto link = MakeLink(kKindPipe, 0, 0, 0, 10);
    // The expected value is half of the ten-decimal pi used for the angles. The comparison allows
    // just a few units in the last place, so a more exact pi would fail it.
    EXPECT_DOUBLE_EQ(link->GetAngle(1), 1.57079632675);
    link->m_Direction = -1;
    EXPECT_DOUBLE_EQ(link->GetAngle(1), -1.57079632675);
    auto left = MakeLink(kKindPipe, 10, 0, 0, 0);
    EXPECT_DOUBLE_EQ(left->GetAngle(1), 3.1415926535);
}

TEST_F(LinkTest, EndsFollowTheirNodesExceptTwinPipesAfterLoading)
{
    auto up = MakeNode("U", 0, 0);
    auto down = MakeNode("D", 100, 40);
    // The two pipes are drawn 6 units apart between the same nodes, and neither starts or ends
    // exactly on them.
    auto main = MakeLink(kKindPipe, 2, 3, 98, 37);
    auto twin = MakeLink(kKindPipe, 2, 6, 98, 43);
    for (CConveyance* link : {main.get(), twin.get()}) {
        link->m_UpstreamNode = up.get();
        link->m_DownstreamNode = down.get();
    }
    main->UpdateEndPoints();
    EXPECT_EQ(main->m_StartX, 0.0);
    EXPECT_EQ(main->m_EndY, 40.0);
    // The middle is worked out again after the ends have moved: (0 + 100) / 2.
    EXPECT_EQ(main->m_X, 50.0);

    // The upstream node is what tells that two pipes run side by side. Snapping both would lay
    // them exactly on top of each other.
    up->m_OutgoingLink = main.get();
    up->m_TwinPipe = twin.get();
    twin->SnapEndsToNodes();
    EXPECT_EQ(twin->m_StartY, 6.0) << "one of two pipes between the same nodes keeps its drawn ends";

    auto pump = MakeLink(kKindPump, 2, 3, 98, 37);
    pump->m_UpstreamNode = up.get();
    pump->SnapEndsToNodes();
    // A pump keeps its drawn ends even though a node is attached.
    EXPECT_EQ(pump->m_StartX, 2.0);
}

TEST_F(LinkTest, RotationGrowsTheDrawingToHoldBothEnds)
{
    CVessaDoc document;
    document.m_DrawingSize = CSize(100, 100);
    auto link = MakeLink(kKindPipe, 0, 0, 80, 10);
    link->MoveAndRotate(0, 0, 120, 5, 0.0, &document);
    EXPECT_EQ(link->m_EndX, 200.0);
    // The far end lands at 80 + 120 = 200 and the width grows to 250, which leaves 50 units beyond
    // it. The height is large enough already and stays as it was.
    EXPECT_EQ(document.m_DrawingSize, CSize(250, 100));
}

TEST_F(LinkTest, DxfLineAndArrowInMapCoordinates)
{
    // Drawing units become map units by taking off the offset, dividing by the scale and adding
    // the origin. So x = 150 gives (150 - 50) / 2 + 1000 = 1050.
    g_MapScale = 2.0;
    g_MapOffset = 50.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;
    // Handles are written in hexadecimal, and 4096 reads as 1000. The line and the two arrow
    // strokes take 1000, 1001 and 1002, which leaves the counter at 4099. Handles must not repeat
    // within a DXF file.
    g_DxfHandleCounter = 4096;
    auto link = MakeLink(kKindPipe, 50, 50, 150, 50);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    link->WriteDxf(nullptr, file, "PIPES");
    link->WriteDxfArrow(file, "5");
    // The stream was just written to; it has to be repositioned before it may be read.
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    const std::string line = "  0\nLINE\n  5\n1000\n  8\nPIPES\n 10\n1000.000000\n 20\n2000.000000\n 30\n0.0\n"
                             " 11\n1050.000000\n 21\n2000.000000\n 31\n0.0\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(0, line.size()), line);
    // The arrow: two strokes back from the position (100, 50), 10 drawing units long, on layer "1",
    // their ends truncated to whole drawing units.
    EXPECT_NE(text.find("  5\n1001\n  8\n1\n 10\n1025.000000\n 20\n2000.000000\n"), std::string::npos);
    // A stroke reaches back 10 x cos 30 = 8.66, cut to 8, and sideways a hair under 5, cut to 4.
    // At scale 2 that is 4 and 2 map units, hence 1025 - 4 = 1021 and 2000 - 2 = 1998.
    EXPECT_NE(text.find(" 11\n1021.000000\n 21\n1998.000000\n"), std::string::npos);
    EXPECT_NE(text.find(" 11\n1021.000000\n 21\n2002.000000\n"), std::string::npos);
    EXPECT_EQ(g_DxfHandleCounter, 4099);
}

TEST_F(LinkTest, FlowArrowPointsDownstream)
{
    CRecordingDC dc;
    auto link = MakeLink(kKindPipe, 0, 0, 100, 0);
    link->DrawFlowArrow(&dc);
    ASSERT_EQ(dc.Lines().size(), 2u);
    // The half angle lies a hair under 30 degrees, so 8 sin of it truncates to 3.
    EXPECT_EQ(dc.Lines()[0], "LineTo 50,0 -> 44,-3 pen=solid,0,#000000 rop=R2_COPYPEN");
    EXPECT_EQ(dc.Lines()[1], "LineTo 50,0 -> 44,3 pen=solid,0,#000000 rop=R2_COPYPEN");

    g_ShowOverflowRoutes = 0;
    auto route = MakeLink(kKindOverflowRoute, 0, 0, 100, 0);
    // With overflow routes hidden nothing is drawn, so the count stays at the two strokes of the
    // pipe's arrow.
    route->DrawFlowArrow(&dc);
    EXPECT_EQ(dc.Lines().size(), 2u);
}

TEST_F(LinkTest, LengthScaledOffTheDrawingFromTheLongestOtherLink)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    shapelist list;
    // The scale is found by searching the global shape list, so the test puts its own list there
    // and must put the old one back before the local list is destroyed.
    shapelist* previous = std::exchange(g_ShapeList, &list);
    g_ScaleConfirmed = 0;
    g_NetworkFromGis = 0;

    auto target = MakeLink(kKindPipe, 0, 0, 30, 40);   // drawn 50 long
    auto shorter = MakeLink(kKindPipe, 0, 0, 10, 0);
    shorter->m_Length = 15.0f;
    auto longer = MakeLink(kKindChannel, 0, 0, 0, 20); // drawn 20, 40 m long: 2 m per unit
    longer->SetName("C9");
    longer->m_Length = 40.0f;
    auto route = MakeLink(kKindOverflowRoute, 0, 0, 1, 0);
    // The route has the greatest length, but overflow routes do not count as a reference. Next
    // comes C9 with 40 m, ahead of the 15 m of the shorter pipe.
    route->m_Length = 500.0f;
    for (CConveyance* link : {target.get(), shorter.get(), longer.get(), route.get()}) list.AddShape(link);

    // Not drawn to scale: the person declines.
    services.Messages().QueueAnswer(IDNO);
    // A result of -1 means that the person declined. The second question, about the reference
    // link, is then not asked, so there is one message.
    EXPECT_EQ(target->GetScaledLength(), -1.0);
    EXPECT_EQ(services.Messages().Count(), 1);

    services.Messages().QueueAnswer(IDYES);
    services.Messages().QueueAnswer(IDYES);
    target->m_Length = 7.0f;
    // C9 gives 40 / 20 = 2 m per drawing unit, and the target is drawn 50 units long: 50 x 2 =
    // 100.
    EXPECT_DOUBLE_EQ(target->GetScaledLength(), 100.0);
    EXPECT_EQ(target->m_Length, 7.0f) << "the stored length is kept";
    EXPECT_EQ(services.Messages().Last().text,
              "This length will be calculated based on the length specified for C9.  You should only continue if C9 is "
              "drawn accurately and its specified length of 40 metres is correct.  Continue?");
    EXPECT_EQ(g_ScaleConfirmed, 1);

    // Once accepted the reference is not asked about again; a network from GIS data is to scale.
    g_NetworkFromGis = 1;
    // The scale passed around is squared. For C9 it is 40 x 40 / (20 x 20) = 4, and the length is
    // the square root of 4 x 50 x 50, which is 100. Passing 2 here would give too short a length.
    // This call also stores the length in the target.
    EXPECT_DOUBLE_EQ(target->SetLengthFromScale(4.0), 100.0);
    services.Messages().Clear();
    double factor = 0.0;
    EXPECT_EQ(target->GetDrawingScale(factor), 1);
    EXPECT_DOUBLE_EQ(factor, 4.0);
    EXPECT_EQ(services.Messages().Count(), 0);

    // Without another link of known length there is no scale.
    EXPECT_EQ(longer->GetDrawingScale(factor), 1) << "the target itself now has a length";
    target->m_Length = 0.0f;
    shorter->m_Length = 0.0f;
    // With both lengths cleared, just the overflow route still has one and it does not count, so
    // the call fails with a message.
    EXPECT_EQ(longer->GetDrawingScale(factor), 0);
    EXPECT_EQ(services.Messages().Last().text.rfind("Error:  You need to specify the length", 0), 0u);

    while (list.GetHead()) list.RemoveShape(list.GetHead());
    g_ShapeList = previous;
    g_ScaleConfirmed = 0;
    g_NetworkFromGis = 0;
}

} // namespace
