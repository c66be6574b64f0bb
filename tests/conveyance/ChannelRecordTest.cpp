// The channel elements' records: round trips at each format the readers know, the fields that older
// files lack, refused damaged counts, construction and names, copies and working copies, and the
// element factory's cases.

#include "support/TestSupport.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts channel elements through in-memory archives and compares the bytes with records built by
// hand, so both the field values and their order in a record are pinned. The global file version
// selects the format a record is read in, and the results flag together with the default model
// decides whether peak values are part of it. The fixture starts each test from a fresh project
// and puts those globals back afterwards, so a test may change them freely. Tests fill an element,
// write it, read it into a new object and usually write that again, because equal bytes also cover
// stored fields that have no check of their own.
class ChannelRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
    }
    // The version loops leave the global at whatever case ran last, so it is restored here. The
    // model pointer is cleared while the model still exists, since m_Model is destroyed only with
    // the fixture, after this call.
    void TearDown() override
    {
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_DefaultHydrologicalModel = nullptr;
    }
    // Results are stored only with a default model other than the Rational Method.
    void HoldResults()
    {
        // The fixture owns the model and the global merely points at it, so it has to be set again
        // whenever m_Model is replaced.
        m_Model = std::make_unique<CLossModel>("ILCL", 2);
        g_DefaultHydrologicalModel = m_Model.get();
        g_ResultsAvailable = 1;
    }

    // Declared before the scope object that is built from it; members are destroyed in reverse
    // order, so the services outlive their use.
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::unique_ptr<CLossModel> m_Model;
};

// Takes a non-const element because the same Serialize both stores and loads, with the archive's
// mode choosing the direction.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}

// Reads a record under the current g_FileVersion, so callers set the version first. The element is
// built with false, which leaves the name counters alone. A reader that expects too few fields
// leaves bytes behind and fails the check on the remainder, which prints the version.
template <class T>
std::unique_ptr<T> Read(const Bytes& bytes)
{
    auto element = std::make_unique<T>(false);
    CArchive ar(bytes, "channel.pvx");
    element->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << g_FileVersion;
    return element;
}

// A section read back recomputes its safe widths from its safe depths; a section that has been
// through a file once holds them already.
void SettleSafeWidths(CCrossSection& section)
{
    section.m_SafeWidthMajor = section.TopWidthAtDepth(section.m_SafeDepthMajor);
    section.m_SafeWidthMinor = section.TopWidthAtDepth(section.m_SafeDepthMinor);
}

// A V-shaped section with banks, roughness and loss coefficients.
std::unique_ptr<CCrossSection> MakeSection(float bed, const char* distance)
{
    auto section = std::make_unique<CCrossSection>();
    // With bed 12 the levels are 14, 12 and 14 at offsets 0, 5 and 10, the bank is at 14 and the
    // peak level at 13. Expected records elsewhere rely on that peak being bed + 1.
    section->SetPoints({0.0f, 5.0f, 10.0f}, {bed + 2.0f, bed, bed + 2.0f});
    section->m_MainN = "0.035";
    section->m_ChannelDistance = distance;
    section->m_ContractionCoef = 0.1f;
    section->m_ExpansionCoef = 0.3f;
    section->m_BankLevel = bed + 2.0f;
    section->m_PeakVelocity = 1.5;
    section->m_PeakWaterLevel = bed + 1.0f;
    // Must follow SetPoints, because the widths are measured on the section's points.
    SettleSafeWidths(*section);
    return section;
}

// Uses the same length, inverts and roughness as LinkRecord, and leaves the end nodes unset.
void FillLink(CConveyance& link)
{
    link.SetName("C9");
    link.m_Length = 120.0f;
    link.m_UpstreamInvert = 12.0f;
    link.m_DownstreamInvert = 11.4f;
    link.m_ManningN = 0.03f;
}

Bytes SectionBytes(CCrossSection& section)
{
    CArchive ar(CArchive::store);
    section.Serialize(ar);
    return ar.GetBytes();
}

// The link record of a file of that version: length 120, inverts 12 and 11.4, n 0.03, node names.
RecordBytes LinkRecord(double v, int kind)
{
    return LinkRecordOf(v, kind, {0.0, 120.0f, 12.0f, 11.4f, 0.0f, 0.03f, 0.0f});
}

TEST_F(ChannelRecordTest, ConstructorsSetDefaultsAndNames)
{
    // Fixed starting values make the generated names predictable.
    g_IrregularChannelNameCounter = 3;
    g_ChannelNameCounter = 1;
    g_CircularChannelNameCounter = 1;

    CIrregularChannel drawn(nullptr, CPoint(10, 20));
    // The irregular channel takes the current counter for its name and advances it afterwards: 3
    // gives Crk3 and leaves 4. The prismatic channel below does it the other way round.
    EXPECT_EQ(drawn.GetName(), "Crk3");
    EXPECT_EQ(g_IrregularChannelNameCounter, 4);
    EXPECT_EQ(drawn.m_Kind, kKindIrregularChannel);
    EXPECT_EQ(drawn.GetSectionCount(), 1);
    EXPECT_EQ(drawn.m_RepresentativeSection, -1);
    EXPECT_EQ(drawn.m_StartX, 10.0);
    EXPECT_EQ(drawn.m_EndY, 20.0);

    // Default construction still advances the counter, from 4 to 5, but adds no section, unlike
    // construction at a point.
    CIrregularChannel read;
    EXPECT_EQ(read.GetSectionCount(), 0);
    EXPECT_EQ(g_IrregularChannelNameCounter, 5);

    // The counter is advanced before the name is formed.
    CChannel prismatic(nullptr, CPoint(0, 0));
    EXPECT_EQ(prismatic.GetName(), "Chnl2");
    EXPECT_EQ(g_ChannelNameCounter, 2);
    EXPECT_EQ(prismatic.m_Kind, kKindChannel);
    EXPECT_EQ(prismatic.GetSectionCount(), 2);
    EXPECT_EQ(prismatic.m_RepresentativeSection, 0);
    EXPECT_EQ(prismatic.m_BaseWidth, -1.0f);
    EXPECT_EQ(prismatic.m_Roofed, 0);

    CCircularChannel circular;
    // The circular counter moves from 1 to 2 although the name stays empty.
    EXPECT_EQ(circular.GetName(), "");
    EXPECT_EQ(circular.m_Kind, kKindCircularChannel);
    EXPECT_EQ(circular.GetSectionCount(), 0);
    EXPECT_EQ(circular.m_Diameter, -1.0f);
    EXPECT_EQ(g_CircularChannelNameCounter, 2);

    // Channels made inside a computation count nothing.
    const int irregular = g_IrregularChannelNameCounter, channel = g_ChannelNameCounter;
    CChannel box(false);
    CCircularChannel pipe(false);
    EXPECT_EQ(g_IrregularChannelNameCounter, irregular);
    EXPECT_EQ(g_ChannelNameCounter, channel);
}

TEST_F(ChannelRecordTest, IrregularRecordRoundTripsWithAndWithoutResults)
{
    // The case without results has to come first, as HoldResults stays in force until TearDown.
    for (const bool results : {false, true}) {
        SCOPED_TRACE(results);
        if (results) HoldResults();
        CIrregularChannel channel(false);
        FillLink(channel);
        channel.AddSection(MakeSection(12.0f, "0"));
        channel.AddSection(MakeSection(11.4f, "120"));
        channel.m_RepresentativeSection = 1;
        const Bytes written = Write(channel);

        auto read = Read<CIrregularChannel>(written);
        EXPECT_EQ(Write(*read), written);
        ASSERT_EQ(read->GetSectionCount(), 2);
        EXPECT_EQ(read->m_RepresentativeSection, 1);
        EXPECT_EQ(read->GetSection(1)->m_ChannelDistance, "120");
        // The written channel has a peak velocity of 1.5 in both passes. Without results it is not
        // stored, so the element read back keeps 0.
        EXPECT_EQ(read->GetSection(0)->m_PeakVelocity, results ? 1.5 : 0.0);

        // After the link record: count, representative section, the result groups, the sections.
        CConveyance link;
        link.CopyLinkData(&channel);
        // The id is assigned after the copy so that the plain link writes the same id as the
        // channel, which the byte comparison needs.
        link.m_Id = channel.m_Id;
        RecordBytes expected;
        expected.Append(Write(link)).Int(2).Int(1);
        // All result groups come before the first section record, one velocity and level pair per
        // section. The levels are bed + 1: 12 + 1 = 13 and 11.4 + 1 = 12.4.
        if (results) expected.Double(1.5).Float(13.0f).Double(1.5).Float(12.4f);
        expected.Append(SectionBytes(*channel.GetSection(0))).Append(SectionBytes(*channel.GetSection(1)));
        EXPECT_EQ(written, expected.Get());
    }
}

TEST_F(ChannelRecordTest, IrregularRecordOfOlderFiles)
{
    // Peak values are read only while results are held, so without this call the velocity and
    // level bytes would be left over or taken for section data.
    HoldResults();
    CCrossSection section;
    section.SetPoints({0.0f, 1.0f}, {1.0f, 0.0f});
    // Written once, before the loop changes the version, and spliced into every older record; the
    // section part therefore has to read alike in all four versions.
    const Bytes sectionBytes = SectionBytes(section);

    struct Case {
        const char* version;
        bool representative;   // stored after 2005.13
        bool velocity;         // after 2005.14
        bool level;            // after 2008.07
    };
    // Each of the last three versions is the newest that still lacks one more field, which tests
    // the boundary itself: 2005.14 has the representative section but no velocity, and 2005.13 has
    // neither.
    const Case cases[] = {
        {"2010.01", true, true, true},
        {"2008.07", true, true, false},
        {"2005.14", true, false, false},
        {"2005.13", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Set before Read, which takes the version from the global, while LinkRecord is given it
        // as a number.
        g_FileVersion = c.version;
        const double v = std::atof(c.version);
        RecordBytes bytes = LinkRecord(v, kKindIrregularChannel);
        bytes.Int(1);
        if (c.representative) bytes.Int(0);
        if (c.velocity) bytes.Double(2.5);
        if (c.level) bytes.Float(7.0f);
        bytes.Append(sectionBytes);
        auto channel = Read<CIrregularChannel>(bytes.Get());
        ASSERT_EQ(channel->GetSectionCount(), 1);
        // Fields missing from the file keep their defaults: -1 for no representative section, 0
        // for the velocity and -9999 for the level.
        EXPECT_EQ(channel->m_RepresentativeSection, c.representative ? 0 : -1);
        EXPECT_EQ(channel->GetSection(0)->m_PeakVelocity, c.velocity ? 2.5 : 0.0);
        EXPECT_EQ(channel->GetSection(0)->m_PeakWaterLevel, c.level ? 7.0f : -9999.0f);
        EXPECT_EQ(channel->m_Length, 120.0f);
    }
}

TEST_F(ChannelRecordTest, DamagedSectionCountsAreRefused)
{
    // One negative count, one far beyond what the few remaining bytes could hold, and the largest
    // 32-bit value.
    for (const std::int32_t count : {-1, 1000000, 0x7fffffff}) {
        SCOPED_TRACE(count);
        CIrregularChannel channel(false);
        CConveyance link;
        RecordBytes bytes;
        bytes.Append(Write(link)).Int(count).Int(0);
        CIrregularChannel read(false);
        CArchive ar(bytes.Get(), "damaged.pvx");
        // Only the archive's own exception passes; a failed allocation or another exception type
        // would fail the test.
        EXPECT_THROW(read.Serialize(ar), CArchiveException);
    }
}

TEST_F(ChannelRecordTest, PrismaticRecordRoundTripsAndOlderFiles)
{
    HoldResults();
    CChannel channel(false);
    FillLink(channel);
    channel.m_LeftSlope = 1.5f;
    channel.m_RightSlope = 2.0f;
    channel.m_BaseWidth = 3.0f;
    channel.m_Depth = 1.2f;
    channel.m_Roofed = 1;
    channel.m_PeakVelocity = 2.25;
    // The generated sections hold the safe widths that a read gives them, so the record reads back
    // into the same bytes: at the safe depth 0.3 the trapezoid is 3 + 1.5 x 0.3 + 2 x 0.3 = 4.05 m wide.
    channel.BuildCrossSections();
    for (int i : {0, 1}) {
        EXPECT_FLOAT_EQ(channel.GetSection(i)->m_SafeWidthMajor, 4.05f);
        EXPECT_FLOAT_EQ(channel.GetSection(i)->m_SafeWidthMinor, 4.05f);
    }
    const Bytes written = Write(channel);
    auto read = Read<CChannel>(written);
    EXPECT_EQ(Write(*read), written);
    EXPECT_EQ(read->m_Roofed, 1);
    EXPECT_EQ(read->m_PeakVelocity, 2.25);
    EXPECT_EQ(read->GetSection(1)->m_UserRL, channel.GetSection(1)->m_UserRL);

    // The tail after the irregular channel's record: X1, X2, W, D, roofed and the peak velocity.
    const Bytes tail = RecordBytes().Float(1.5f).Float(2.0f).Float(3.0f).Float(1.2f).Int(1).Double(2.25).Get();
    // Stops the test if the record is shorter than the tail, since the iterator computed on the
    // next line would then lie before the start of the buffer.
    ASSERT_GT(written.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.end() - static_cast<std::ptrdiff_t>(tail.size())));

    struct Case {
        const char* version;
        bool sections;   // after 2008.07
        bool roofed;     // after 98.61
        bool velocity;   // after 2005.14
    };
    // As a number 98.61 is below 2005.14, so it serves as the oldest format here, with neither the
    // roofed flag nor the velocity.
    const Case cases[] = {
        {"2008.07", false, true, true},
        {"2005.14", false, true, false},
        {"98.61", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_FileVersion = c.version;
        RecordBytes bytes = LinkRecord(std::atof(c.version), kKindChannel);
        // In these versions the dimensions follow the link record directly, with no section count
        // between: both slopes 0, width 2, depth 1.
        bytes.Float(0.0f).Float(0.0f).Float(2.0f).Float(1.0f);
        if (c.roofed) bytes.Int(1);
        if (c.velocity) bytes.Double(0.75);
        auto old = Read<CChannel>(bytes.Get());
        EXPECT_EQ(old->GetSectionCount(), 2);   // the default sections stay
        EXPECT_EQ(old->m_RepresentativeSection, 0);
        EXPECT_EQ(old->m_BaseWidth, 2.0f);
        EXPECT_EQ(old->m_Roofed, c.roofed ? 1 : 0);
        EXPECT_EQ(old->m_PeakVelocity, c.velocity ? 0.75 : 0.0);
    }
    // A prismatic channel's representative section is always the first, whatever the file says.
    g_FileVersion = "2010.01";
    RecordBytes bytes = LinkRecord(2010.01, kKindChannel);
    // Section count 0 and representative section 5, then slopes, width, depth, roofed and
    // velocity. The velocity is present because results are still held.
    bytes.Int(0).Int(5).Float(0.0f).Float(0.0f).Float(2.0f).Float(1.0f).Int(0).Double(0.0);
    EXPECT_EQ(Read<CChannel>(bytes.Get())->m_RepresentativeSection, 0);
}

TEST_F(ChannelRecordTest, CircularRecordRoundTrips)
{
    for (const bool results : {false, true}) {
        SCOPED_TRACE(results);
        if (results) HoldResults();
        CCircularChannel channel(false);
        FillLink(channel);
        channel.m_Diameter = 900.0f;
        channel.m_PeakVelocity = 1.25;
        const Bytes written = Write(channel);
        auto read = Read<CCircularChannel>(written);
        EXPECT_EQ(Write(*read), written);
        EXPECT_EQ(read->m_Diameter, 900.0f);
        EXPECT_EQ(read->m_PeakVelocity, results ? 1.25 : 0.0);

        CConveyance link;
        link.CopyLinkData(&channel);
        link.m_Id = channel.m_Id;
        RecordBytes expected;
        // A circular record has no section count or sections: the diameter follows the link data,
        // then the velocity if results are held.
        expected.Append(Write(link)).Float(900.0f);
        if (results) expected.Double(1.25);
        EXPECT_EQ(written, expected.Get());
    }
}

TEST_F(ChannelRecordTest, CopiesAndWorkingCopiesOwnTheirSections)
{
    CChannel channel(false);
    FillLink(channel);
    channel.m_BaseWidth = 2.0f;
    channel.m_Depth = 1.0f;
    channel.m_LeftSlope = channel.m_RightSlope = 1.0f;
    channel.m_Roofed = 1;
    // Sections are generated from the dimensions above, and must exist before the working copies
    // are made for the copies to have any to duplicate.
    channel.BuildCrossSections();
    channel.CreateWorkingCopies(2);
    ASSERT_EQ(channel.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        // The cast proves that a copy keeps the full channel type, without which the roofed flag
        // and base width would be lost.
        auto* copy = dynamic_cast<CChannel*>(channel.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &channel);
        EXPECT_EQ(copy->m_Roofed, 1);
        EXPECT_EQ(copy->m_BaseWidth, 2.0f);
        EXPECT_EQ(copy->GetName(), "C9");
        ASSERT_EQ(copy->GetSectionCount(), 2);
        // Different addresses with equal points show that the section was duplicated and not
        // shared.
        EXPECT_NE(copy->GetSection(0), channel.GetSection(0));
        EXPECT_EQ(copy->GetSection(0)->m_UserX, channel.GetSection(0)->m_UserX);
    }

    CIrregularChannel irregular(false);
    FillLink(irregular);
    irregular.AddSection(MakeSection(1.0f, "0"));
    irregular.m_RepresentativeSection = 0;
    irregular.CreateWorkingCopies(1);
    auto* copy = dynamic_cast<CIrregularChannel*>(irregular.GetWorkingCopy(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Kind, kKindIrregularChannel);
    EXPECT_EQ(copy->m_RepresentativeSection, 0);
    EXPECT_EQ(copy->GetSection(0)->m_MainN, "0.035");

    CCircularChannel circular(false);
    FillLink(circular);
    circular.m_Diameter = 600.0f;
    CCircularChannel other(false);
    other.CopyCircularData(&circular);
    EXPECT_EQ(other.m_Diameter, 600.0f);
    // CopyCircularData brings the link data along with the diameter, so no separate CopyLinkData
    // call is needed.
    EXPECT_EQ(other.m_Length, 120.0f);
}

TEST_F(ChannelRecordTest, NetworkSectionRoundTripWithChannels)
{
    shapelist list;
    Node* nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i] = new Node();
        nodes[i]->SetName("N" + std::to_string(i + 1));
        // The nodes stand at x = 0, 100 and 200, and the link ends below have to match these
        // positions.
        nodes[i]->m_X = 100.0 * i;
        list.AddShape(nodes[i]);
    }
    auto* creek = new CIrregularChannel(false);
    FillLink(*creek);
    creek->SetName("Creek");
    creek->AddSection(MakeSection(12.0f, "0"));
    creek->AddSection(MakeSection(11.4f, "120"));
    creek->m_RepresentativeSection = 0;
    creek->m_UpstreamNode = nodes[0];
    creek->m_DownstreamNode = nodes[1];
    // Links are re-attached to the nodes at their ends.
    creek->m_StartX = creek->m_StartY = creek->m_EndY = 0.0;
    creek->m_EndX = 100.0;
    list.AddShape(creek);
    auto* drain = new CChannel(false);
    FillLink(*drain);
    drain->SetName("Drain");
    drain->m_BaseWidth = 2.0f;
    drain->m_Depth = 1.0f;
    // Vertical sides make a rectangle, so the width at the safe depth is simply 2 + 0 x 0.3 + 0 x
    // 0.3 = 2 m.
    drain->m_LeftSlope = drain->m_RightSlope = 0.0f;
    drain->BuildCrossSections();
    SettleSafeWidths(*drain->GetSection(0));
    SettleSafeWidths(*drain->GetSection(1));
    drain->m_UpstreamNode = nodes[1];
    drain->m_DownstreamNode = nodes[2];
    // Runs from N2 at x = 100 to N3 at x = 200, so both links meet at the middle node.
    drain->m_StartX = 100.0;
    drain->m_EndX = 200.0;
    drain->m_StartY = drain->m_EndY = 0.0;
    list.AddShape(drain);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const Bytes written = out.GetBytes();

    shapelist read;
    CArchive in(written, "network.pvx");
    read.Serialize(in);
    const CIrregularChannel* readCreek = nullptr;
    const CChannel* readDrain = nullptr;
    for (cadshape* e = read.m_Head; e; e = e->m_Next) {
        // CChannel is tried first, because a prismatic channel that also passes as a
        // CIrregularChannel would otherwise end up in readCreek.
        if (auto* c = dynamic_cast<CChannel*>(e))
            readDrain = c;
        else if (auto* i = dynamic_cast<CIrregularChannel*>(e))
            readCreek = i;
    }
    ASSERT_NE(readCreek, nullptr);
    ASSERT_NE(readDrain, nullptr);
    EXPECT_EQ(readCreek->GetSectionCount(), 2);
    ASSERT_NE(readCreek->m_UpstreamNode, nullptr);
    EXPECT_EQ(readCreek->m_UpstreamNode->GetName(), "N1");
    EXPECT_EQ(readDrain->m_BaseWidth, 2.0f);
    ASSERT_NE(readDrain->m_DownstreamNode, nullptr);
    EXPECT_EQ(readDrain->m_DownstreamNode->GetName(), "N3");

    // Writing the list that was read covers the whole network: nodes, links, sections and their
    // order.
    CArchive again(CArchive::store);
    read.Serialize(again);
    EXPECT_EQ(again.GetBytes(), written);
    // The elements were created with plain new and the test keeps no other owner for them, so both
    // lists are emptied explicitly. readCreek and readDrain must not be used after this.
    read.DeleteAll(nullptr);
    list.DeleteAll(nullptr);
}

TEST_F(ChannelRecordTest, FactoryMakesStoredChannelKindsOnly)
{
    EXPECT_EQ(ClassifyStoredKind(kKindChannel), StoredKind::Element);
    EXPECT_EQ(ClassifyStoredKind(kKindIrregularChannel), StoredKind::Element);
    // A circular channel can serialise itself, yet its kind is skipped when classified and the
    // factory returns null for it, so the two answers agree.
    EXPECT_EQ(ClassifyStoredKind(kKindCircularChannel), StoredKind::Skipped);
    EXPECT_NE(dynamic_cast<CChannel*>(CreateElementOfKind(kKindChannel).get()), nullptr);
    auto irregular = CreateElementOfKind(kKindIrregularChannel);
    ASSERT_NE(irregular, nullptr);
    // Checks the kind as well as the pointer, since a prismatic channel would also be a non-null
    // result.
    EXPECT_EQ(irregular->m_Kind, kKindIrregularChannel);
    EXPECT_EQ(CreateElementOfKind(kKindCircularChannel), nullptr);
}

} // namespace
