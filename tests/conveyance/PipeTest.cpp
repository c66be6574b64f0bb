// The pipe element: construction and names, its record at each format, refused damaged records,
// copies and working copies, and a network section holding a pipe.

#include "support/TestSupport.h"
#include "../model/RecordBytes.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Scripted.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh project with scripted services installed. The members are built before
// SetUp runs, so StartFreshProject already sees the scripted services. services must stay declared
// ahead of useServices, which points into it and is therefore destroyed first.
class PipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
    }
    // The file version is a global that Read and the damaged-record test leave at an old format,
    // so it is put back before the next test.
    void TearDown() override { g_FileVersion = "2020.05"; }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

// A pipe with a rectangular section, survey points and services.
void FillPipe(CPipe& pipe)
{
    pipe.SetName("P7");
    pipe.m_Length = 42.0f;
    pipe.m_UpstreamInvert = 12.0f;
    pipe.m_DownstreamInvert = 11.5f;
    pipe.m_Status = CPipe::kStatusExisting;
    pipe.m_Shape = CPipe::kShapeRectangular;
    pipe.m_Width = 1.2f;
    pipe.m_Height = 0.9f;
    // The area of a rectangular section ignores the diameter, but the record still carries it, so
    // 1100 has to survive the round trip.
    pipe.m_Diameter = 1100.0f;
    pipe.m_SizeIndex = 3;
    pipe.m_TypeIndex = 1;
    pipe.m_OwnRoughness = 1;
    pipe.m_UpstreamChainage = 100.0f;
    pipe.m_DownstreamChainage = 142.0f;
    // Survey chainages and levels are parallel arrays, as are the three service arrays: entry i of
    // each describes the same point, here levels 14.0 at 100 and 14.5 at 120.
    pipe.m_SurveyChainages = {100.0f, 120.0f};
    pipe.m_SurveyLevels = {14.0f, 14.5f};
    pipe.m_ServiceChainages = {110.0f};
    pipe.m_ServiceLevels = {13.0f};
    pipe.m_ServiceHeights = {0.3f};
    pipe.m_WallThickness = 80.0f;
    pipe.m_Barrels = 3;
    pipe.m_NonReturnValve = 1;
    pipe.m_OscillationFlag = 1;
    pipe.m_HeadLossCoefficient = 0.5f;
}

// Takes the base class, so the same helper writes a whole pipe and the bare link that gives the
// expected start of its record.
Bytes Write(cadshape& element)
{
    CArchive ar(CArchive::store);
    element.Serialize(ar);
    return ar.GetBytes();
}


// The link part of a pipe record of that version: length 10, inverts 5 and 4.5, k 0.6, n 0.012, C 80,
// status 0, node names "N1" and "N2".
RecordBytes LinkRecord(double v)
{
    return LinkRecordOf(v, kKindPipe);
}

// Reads a hand-built record as the given version. The version must be set before Serialize, which
// picks the fields to read by it. The check on the remaining bytes catches a reader that skips a
// field the format has. The global keeps the old version afterwards, until TearDown.
std::unique_ptr<CPipe> Read(const char* version, const RecordBytes& bytes)
{
    g_FileVersion = version;
    auto pipe = std::make_unique<CPipe>(false);
    CArchive ar(bytes.Get(), "old.pvx");
    pipe->Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u) << version;
    return pipe;
}

TEST_F(PipeTest, ConstructorsSetTheDefaultsAndTheNames)
{
    // The counter holds the number the next pipe takes: 4 names the drawn pipe and becomes 5, the
    // default constructor moves it to 6, and CPipe(false) leaves it at 6. Temporary pipes can
    // therefore be made without using up names.
    g_PipeNameCounter = 4;
    // Set to 1 beforehand so that the drawn pipe's clearing of the flag shows.
    g_ScaleConfirmed = 1;
    CPipe drawn(nullptr, CPoint(10, 20));
    EXPECT_EQ(drawn.GetName(), "Pipe4");
    EXPECT_EQ(g_PipeNameCounter, 5);
    EXPECT_EQ(g_ScaleConfirmed, 0);
    EXPECT_EQ(drawn.m_Kind, kKindPipe);
    EXPECT_EQ(drawn.m_IsLink, 1);

    CPipe read;   // the default constructor counts too
    EXPECT_EQ(g_PipeNameCounter, 6);
    CPipe temporary(false);
    EXPECT_EQ(g_PipeNameCounter, 6);
    EXPECT_EQ(temporary.m_Barrels, 1);
    EXPECT_EQ(temporary.m_Shape, CPipe::kShapeCircular);
    EXPECT_EQ(temporary.m_SizeIndex, -1);
    EXPECT_EQ(temporary.m_TypeIndex, -1);
    EXPECT_EQ(temporary.m_AreaRatioFactor, 1.0f);
    EXPECT_EQ(temporary.m_EntryLossApplies, 1);
    EXPECT_EQ(temporary.m_TrenchVolume, -1.0f);
    // An invert of -9999 means not given. The completeness cases further down depend on this
    // default.
    EXPECT_EQ(temporary.m_UpstreamInvert, -9999.0f);
}

// Checks the record twice: reading and writing again must give the same bytes, and those bytes
// must match a layout built by hand. The second check is needed because a reader and writer that
// swapped the same two fields would still agree with each other.
TEST_F(PipeTest, RecordRoundTripsByteForByte)
{
    CPipe pipe(false);
    FillPipe(pipe);
    const Bytes written = Write(pipe);

    CPipe read(false);
    CArchive ar(written, "pipe.pvx");
    read.Serialize(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
    // Comparing the rewritten bytes covers the recorded fields together. The separate checks below
    // tell which part went wrong.
    EXPECT_EQ(Write(read), written);
    EXPECT_EQ(read.m_SurveyLevels, pipe.m_SurveyLevels);
    EXPECT_EQ(read.m_ServiceHeights, pipe.m_ServiceHeights);
    EXPECT_EQ(read.m_Barrels, 3);
    // The pipe part of the record has no area field, so 1.08 has to be worked out from the width
    // and height on reading.
    EXPECT_EQ(read.m_BarrelArea, 1.2f * 0.9f);   // a rectangular section's own area
    EXPECT_EQ(read.m_Status, CPipe::kStatusExisting);

    // The pipe part follows the link part: width, height, shape, diameter, size, type, ...
    CConveyance link;
    // A plain link given the pipe's link data writes the expected first part of the record. The
    // loss coefficient and the id are set separately, because this part must equal the pipe's own
    // bytes exactly.
    link.CopyLinkData(&pipe);
    link.m_HeadLossCoefficient = pipe.m_HeadLossCoefficient;
    link.m_Id = pipe.m_Id;
    const Bytes linkPart = Write(link);
    RecordBytes pipePart;
    pipePart.Float(1.2f).Float(0.9f).Int(1).Float(1100.0f).Int(3).Int(1).Int(1).Float(100.0f).Float(142.0f);
    // Both counts, two survey points and one service, come before either array. The survey points
    // then follow as chainage and level pairs, not as one array after the other.
    pipePart.Int(2).Int(1).Float(100.0f).Float(14.0f).Float(120.0f).Float(14.5f);
    // The single service is a triple of chainage 110, level 13 and height 0.3. The wall thickness,
    // the barrels and the two flags close the record.
    pipePart.Float(110.0f).Float(13.0f).Float(0.3f).Float(80.0f).Int(3).Int(1).Int(1);
    Bytes expected = linkPart;
    expected.insert(expected.end(), pipePart.Get().begin(), pipePart.Get().end());
    EXPECT_EQ(written, expected);
}

// Goes from the newest format to the oldest. Each block builds the record by hand with just the
// fields of its version, and Read checks that it is used up to the last byte.
TEST_F(PipeTest, RecordFieldsAtTheirFormats)
{
    // 2010.05: everything, a circular 375 mm pipe of two barrels.
    {
        RecordBytes bytes = LinkRecord(2010.05);
        // Shape 0 is circular and the diameter is in millimetres while the area is in square
        // metres: 0.375 m across gives 3.14159 x 0.140625 / 4 = 0.11045.
        bytes.Float(0).Float(0).Int(0).Float(375.0f).Int(2).Int(0).Int(0).Float(5).Float(15);
        bytes.Int(1).Int(1).Float(6).Float(9).Float(7).Float(3).Float(0.2f);
        bytes.Float(40.0f).Int(2).Int(1).Int(1);
        auto pipe = Read("2010.05", bytes);
        EXPECT_EQ(pipe->m_Diameter, 375.0f);
        EXPECT_NEAR(pipe->m_BarrelArea, 3.14159 * 0.375 * 0.375 / 4, 1e-7);
        EXPECT_EQ(pipe->m_UpstreamChainage, 5.0f);
        EXPECT_EQ(pipe->GetServiceCount(), 1);
        EXPECT_EQ(pipe->m_ServiceHeights[0], 0.2f);
        EXPECT_EQ(pipe->m_OscillationFlag, 1);
        EXPECT_EQ(pipe->m_NonReturnValve, 1);
        EXPECT_EQ(pipe->m_Barrels, 2);
    }
    // 2002.22: no service count, non-return valve or oscillation flag.
    {
        RecordBytes bytes = LinkRecord(2002.22);
        bytes.Float(0).Float(0).Int(0).Float(375.0f).Int(2).Int(0).Int(0).Float(5).Float(15);
        // A single count stands here, so the 1 is followed directly by the survey point (6, 9),
        // then the wall thickness 40 and the two barrels.
        bytes.Int(1).Float(6).Float(9).Float(40.0f).Int(2);
        auto pipe = Read("2002.22", bytes);
        EXPECT_EQ(pipe->GetSurveyPointCount(), 1);
        EXPECT_EQ(pipe->GetServiceCount(), 0);
        EXPECT_EQ(pipe->m_WallThickness, 40.0f);
        EXPECT_EQ(pipe->m_Barrels, 2);
        EXPECT_EQ(pipe->m_OscillationFlag, 0);
    }
    // 1.34: a rectangular pipe marked new cannot be resized: it reads as fixed. No barrels yet.
    {
        RecordBytes bytes = LinkRecord(1.34);
        // The link part carries status 0, so the fixed status checked below can come only from the
        // rule for rectangular pipes.
        bytes.Float(1.2f).Float(0.6f).Int(1).Float(0).Int(0).Int(0).Int(0).Float(0).Float(10);
        // No survey points, then the wall thickness. The record ends there, so the barrels stay at
        // their default of 1.
        bytes.Int(0).Float(50.0f);
        auto pipe = Read("1.34", bytes);
        EXPECT_EQ(pipe->m_Status, CPipe::kStatusNewFixed);
        EXPECT_EQ(pipe->m_Shape, CPipe::kShapeRectangular);
        EXPECT_EQ(pipe->m_Barrels, 1);
        EXPECT_NEAR(pipe->m_BarrelArea, 0.72f, 1e-6f);
    }
    // 1.115: the old survey texts and then the survey arrays, which replace them.
    {
        RecordBytes bytes = LinkRecord(1.115);
        bytes.Float(300.0f).Int(0).Int(0).Int(0).Float(2).Float(12);
        // The count of the old texts is two bytes, low byte first, and each text holds a chainage
        // and a level. These two points must be gone once the array with the one point (3, 22) has
        // been read.
        bytes.Append({2, 0}).Text("2 20.5").Text("7 21");
        bytes.Int(1).Float(3).Float(22);
        auto pipe = Read("1.115", bytes);
        EXPECT_EQ(pipe->m_SurveyChainages, std::vector<float>{3.0f});
        EXPECT_EQ(pipe->m_SurveyLevels, std::vector<float>{22.0f});
        // The format ends with the survey array, so the wall thickness keeps its default.
        EXPECT_EQ(pipe->m_WallThickness, 0.0f);
    }
    // 1.06: chainages from the length; the old survey texts are the survey.
    {
        RecordBytes bytes = LinkRecord(1.06);
        bytes.Float(300.0f).Int(0).Int(0).Int(0);
        bytes.Append({2, 0}).Text("2 20.5").Text("7 21");
        auto pipe = Read("1.06", bytes);
        EXPECT_EQ(pipe->m_UpstreamChainage, 0.0f);
        // The record has no chainages: the upstream end is taken as 0 and the downstream end as
        // the link's length of 10.
        EXPECT_EQ(pipe->m_DownstreamChainage, 10.0f);
        EXPECT_EQ(pipe->m_SurveyChainages, (std::vector<float>{2.0f, 7.0f}));
        EXPECT_EQ(pipe->m_SurveyLevels, (std::vector<float>{20.5f, 21.0f}));
    }
}

TEST_F(PipeTest, DamagedSurveyCountsAreRefused)
{
    struct Case {
        std::int32_t points;
        std::int32_t services;
    };
    // Negative counts, counts far larger than the record, and a subtle one. Three points need six
    // floats, exactly the six four-byte values left after the counts, so the survey itself would
    // fit but nothing would remain for the wall thickness.
    for (const Case& c : {Case{-1, 0}, Case{0, -2}, Case{100000000, 0}, Case{0, 50000000}, Case{3, 0}}) {
        SCOPED_TRACE(c.points);
        RecordBytes bytes = LinkRecord(2010.05);
        bytes.Float(0).Float(0).Int(0).Float(375.0f).Int(2).Int(0).Int(0).Float(5).Float(15);
        bytes.Int(c.points).Int(c.services).Float(6).Float(9).Float(40.0f).Int(2).Int(1).Int(1);
        // Set here rather than through Read, which expects the record to be read to its end.
        g_FileVersion = "2010.05";
        CPipe pipe(false);
        CArchive ar(bytes.Get(), "damaged.pvx");
        EXPECT_THROW(pipe.Serialize(ar), CArchiveException);
    }
}

TEST_F(PipeTest, CopiesTakeTheSurveyButNotTheServices)
{
    CPipe source(false);
    FillPipe(source);
    // The section changes by plain assignment after FillPipe, so the copies must get their area
    // from the 600 mm diameter, 0.2827 m², and not the box's 1.08.
    source.m_Shape = CPipe::kShapeCircular;
    source.m_Diameter = 600.0f;
    source.CreateWorkingCopies(2);
    ASSERT_EQ(source.GetWorkingCopyCount(), 2);
    for (int k = 0; k < 2; ++k) {
        // The cast shows that the working copies are full pipes and not just links.
        auto* copy = dynamic_cast<CPipe*>(source.GetWorkingCopy(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_Master, &source);
        EXPECT_EQ(copy->GetName(), "P7");
        EXPECT_EQ(copy->m_SurveyChainages, source.m_SurveyChainages);
        EXPECT_EQ(copy->m_SurveyLevels, source.m_SurveyLevels);
        EXPECT_EQ(copy->GetServiceCount(), 0);
        EXPECT_EQ(copy->m_Barrels, 3);
        EXPECT_EQ(copy->m_HeadLossCoefficient, 0.5f);
        EXPECT_EQ(copy->m_NonReturnValve, 1);
        EXPECT_NEAR(copy->m_BarrelArea, 3.14159 * 0.36 / 4, 1e-7);
        // The ponded area counts all the barrels: 3 x 0.2827 = 0.848 m².
        EXPECT_NEAR(copy->GetReachPondedArea(), 3 * 3.14159 * 0.36 / 4, 1e-6);
    }
    // A copy target keeps its own service crossings.
    CPipe target(false);
    target.m_ServiceChainages = {1.0f};
    target.m_ServiceLevels = {2.0f};
    target.m_ServiceHeights = {0.1f};
    // The source has a service at level 13, so a level still at 2 shows that the target's own
    // arrays were not overwritten.
    target.CopyPipeData(&source);
    EXPECT_EQ(target.GetServiceCount(), 1);
    EXPECT_EQ(target.m_ServiceLevels[0], 2.0f);
}

// A connected pipe with a length is complete only with a type, a size, both inverts and, when it
// sets its own roughness, a value for the project's friction formula. The basic data flag (what
// the plan label asks for) needs only the connection, the length and the type.
TEST_F(PipeTest, CompletenessNeedsATypeASizeBothInvertsAndTheOwnRoughnessInUse)
{
    Node up, down;
    up.SetName("A");
    down.SetName("B");
    struct Case {
        const char* what;
        int type, size;
        float upstream, downstream;
        int own;        // own roughness
        int formula;    // g_FrictionFormula
        float k, n, c;  // the pipe's own k, n and C
        int complete, basic;
    };
    // Each row departs from the complete first one. A type or size of -1 is missing, and so is an
    // invert of -9999 or -1000, while -999 is a real level. In the rows with a missing roughness
    // the other two values are filled in, so only the one used by the formula can decide.
    const Case cases[] = {
        {"complete", 0, 2, 10.0f, 9.8f, 0, 1, 0.0f, 0.0f, 0.0f, 1, 1},
        {"nothing but nodes and length", -1, -1, -9999.0f, -9999.0f, 0, 1, 0.0f, 0.0f, 0.0f, 0, 0},
        {"no type", -1, 2, 10.0f, 9.8f, 0, 1, 0.0f, 0.0f, 0.0f, 0, 0},
        {"no size", 0, -1, 10.0f, 9.8f, 0, 1, 0.0f, 0.0f, 0.0f, 0, 1},
        {"no upstream invert", 0, 2, -9999.0f, 9.8f, 0, 1, 0.0f, 0.0f, 0.0f, 0, 1},
        {"no downstream invert", 0, 2, 10.0f, -1000.0f, 0, 1, 0.0f, 0.0f, 0.0f, 0, 1},
        {"an invert of -999 is given", 0, 2, -999.0f, -999.0f, 0, 1, 0.0f, 0.0f, 0.0f, 1, 1},
        {"own n under Manning", 0, 2, 10.0f, 9.8f, 1, 1, 0.0f, 0.013f, 0.0f, 1, 1},
        {"own n missing under Manning", 0, 2, 10.0f, 9.8f, 1, 1, 0.6f, 0.0f, 60.0f, 0, 1},
        {"own k under Colebrook-White", 0, 2, 10.0f, 9.8f, 1, 0, 0.6f, 0.0f, 0.0f, 1, 1},
        {"own k missing under Colebrook-White", 0, 2, 10.0f, 9.8f, 1, 0, 0.0f, 0.013f, 60.0f, 0, 1},
        {"own C under the third formula", 0, 2, 10.0f, 9.8f, 1, 2, 0.0f, 0.0f, 60.0f, 1, 1},
        {"own C missing under the third formula", 0, 2, 10.0f, 9.8f, 1, 2, 0.6f, 0.013f, 0.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ValidateData reads the formula from this global, so it has to be set before the call.
        g_FrictionFormula = c.formula;
        CPipe pipe(false);
        pipe.SetName("P1");
        pipe.m_UpstreamNode = &up;
        pipe.m_DownstreamNode = &down;
        pipe.m_Length = 20.0f;
        pipe.m_TypeIndex = c.type;
        pipe.m_SizeIndex = c.size;
        pipe.m_UpstreamInvert = c.upstream;
        pipe.m_DownstreamInvert = c.downstream;
        pipe.m_OwnRoughness = c.own;
        pipe.m_RoughnessK = c.k;
        pipe.m_ManningN = c.n;
        pipe.m_AlternativeCoefficient = c.c;
        pipe.ValidateData();
        EXPECT_EQ(pipe.m_DataComplete, c.complete);
        EXPECT_EQ(pipe.m_BasicDataComplete, c.basic);
        // Without a length or a node the pipe is incomplete whatever its own data.
        pipe.m_Length = 0.0f;
        // Validating the same pipe again must also clear flags that the first call set.
        pipe.ValidateData();
        EXPECT_EQ(pipe.m_DataComplete, 0);
        EXPECT_EQ(pipe.m_BasicDataComplete, 0);
        // The length is restored so that the missing node alone makes the pipe incomplete.
        pipe.m_Length = 20.0f;
        pipe.m_DownstreamNode = nullptr;
        pipe.ValidateData();
        EXPECT_EQ(pipe.m_DataComplete, 0);
    }
    // The formula is global and would otherwise stay at the last row's value.
    g_FrictionFormula = 0;
}

// An incomplete pipe's data row names the pipe and its nodes, so that it shows in the table.
TEST_F(PipeTest, APipeWithoutTypeSizeOrInvertsWritesTheIncompleteDataRow)
{
    Node up, down;
    up.SetName("A");
    down.SetName("B");
    CPipe pipe(false);
    pipe.SetName("P1");
    pipe.m_UpstreamNode = &up;
    pipe.m_DownstreamNode = &down;
    pipe.m_Length = 20.0f;
    pipe.ValidateData();
    // Starts with text in it to show that the row is replaced and not appended to.
    std::string row = "old";
    pipe.FormatDataRow(row);
    EXPECT_EQ(row, "P1\tA\tB\r\n");
}

// Writes two nodes and a pipe, reads them into a second list and writes that again. The pipe's
// record holds node names, not pointers, so the read pipe has to be joined to the nodes of its own
// list.
TEST_F(PipeTest, NetworkSectionRoundTripWithAPipe)
{
    shapelist list;
    auto* up = new Node();
    up->SetName("Up");
    up->m_X = 0;
    up->m_Y = 0;
    // The shapes are made with new and left to the list, whose DeleteAll at the end disposes of
    // them.
    list.AddShape(up);
    auto* down = new Node();
    down->SetName("Down");
    down->m_X = 100;
    down->m_Y = 0;
    list.AddShape(down);
    auto* pipe = new CPipe(false);
    FillPipe(*pipe);
    pipe->m_UpstreamNode = up;
    pipe->m_DownstreamNode = down;
    pipe->m_StartX = pipe->m_StartY = pipe->m_EndY = 0;
    pipe->m_EndX = 100;
    list.AddShape(pipe);

    CArchive out(CArchive::store);
    list.Serialize(out);
    const Bytes written = out.GetBytes();

    shapelist read;
    CArchive in(written, "network.pvx");
    read.Serialize(in);
    const CPipe* readPipe = nullptr;
    for (cadshape* e = read.m_Head; e; e = e->m_Next)
        if (auto* p = dynamic_cast<CPipe*>(e)) readPipe = p;
    ASSERT_NE(readPipe, nullptr);
    ASSERT_NE(readPipe->m_UpstreamNode, nullptr);
    EXPECT_EQ(readPipe->m_UpstreamNode->GetName(), "Up");
    EXPECT_EQ(readPipe->m_Barrels, 3);
    EXPECT_NEAR(GetPipeUpstreamObvert(*readPipe), 12.9f, 1e-5f);   // invert + the box's height

    CArchive again(CArchive::store);
    read.Serialize(again);
    EXPECT_EQ(again.GetBytes(), written);
    // readPipe points into this list, so the list is emptied only after the last check that uses
    // it.
    read.DeleteAll(nullptr);
    list.DeleteAll(nullptr);
}

} // namespace
