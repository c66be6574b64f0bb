// The long-section drawing: the DXF primitives, the entities written for a small route, the same
// steps drawn on a device context, the datum rounding and the writer's refusals.

#include "LongSectionNetwork.h"

#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "exchange/cad/DxfWriter.h"
#include "exchange/cad/Globals.h"
#include "exchange/cad/LongSectionDrawing.h"
#include "structures/DetentionBasin.h"
#include "model/Globals.h"
#include "platform/RecordingDC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the long-section drawing by reading its output back. The primitive tests send one entity
// at a time through a temporary file, while the fixture's Draw writes a whole route to ls.dxf;
// ReadEntities then splits the text into entities that the tests count, search by text or match by
// coordinates. Tests with a recording device context look at the recorded calls instead. The
// writers take the screen context, the scale and the handle counter from globals, so each test
// sets those it depends on first, and a context is cleared again before it goes out of scope.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One entity of the ENTITIES section: its type and its group codes with their values.
struct Entity {
    std::string type;
    // A multimap keeps both values when a code occurs twice in one entity. find may return either
    // of them, so Get suits codes that occur once.
    std::multimap<int, std::string> groups;
    std::string Get(int code) const
    {
        auto it = groups.find(code);
        return it == groups.end() ? std::string() : it->second;
    }
    // Get gives an empty string for a code the entity lacks, and std::stod throws on that. Loops
    // over mixed entities therefore test the type before they ask for a coordinate.
    double Number(int code) const { return std::stod(Get(code)); }
};

// DXF text comes as pairs of lines, a group code and then its value. Code 0 opens a new entity and
// the codes after it belong to that entity, up to ENDSEC or the end of the text. The text must
// contain "ENTITIES\n".
std::vector<Entity> ReadEntities(const std::string& dxf)
{
    // The 9 is the length of "ENTITIES\n", so reading starts on a code line; one line off and
    // every code would be taken for a value.
    std::istringstream in(dxf.substr(dxf.find("ENTITIES\n") + 9));
    std::vector<Entity> entities;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        // std::stoi skips leading blanks, so "  0" from a writer and "0" from the finished file
        // give the same group.
        const int group = std::stoi(code);
        if (group == 0) {
            if (value == "ENDSEC") break;
            entities.push_back(Entity{value, {}});
        } else if (!entities.empty()) {
            entities.back().groups.emplace(group, value);
        }
    }
    return entities;
}

// An empty layer counts the type on all layers; otherwise group 8, the layer name, must match
// exactly.
int Count(const std::vector<Entity>& entities, const std::string& type, const std::string& layer = "")
{
    int n = 0;
    for (const Entity& e : entities)
        if (e.type == type && (layer.empty() || e.Get(8) == layer)) ++n;
    return n;
}

// Compares the whole text, so "0" does not find "50.00". The result points into the vector passed
// in, which must outlive it; nullptr means no such text.
const Entity* FindText(const std::vector<Entity>& entities, const std::string& text)
{
    for (const Entity& e : entities)
        if (e.type == "TEXT" && e.Get(1) == text) return &e;
    return nullptr;
}

std::string WriteToString(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::rewind(file);
    std::string text;
    // c is an int because EOF lies outside the range of character values; a char could not tell
    // the two apart.
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

TEST(DxfPrimitives, WriteTheEntityTemplatesWithHexadecimalHandles)
{
    // Each entity takes the next handle, so the start value fixes those expected below: 1009,
    // 100A, 100B.
    g_DxfHandleCounter = 0x1009;
    g_DxfScreenDC = nullptr;
    const std::string line = WriteToString([](std::FILE* f) { WriteDxfLineEntity(f, 1, 2, 3, 4.5, "1"); });
    EXPECT_EQ(line, "  0\nLINE\n  5\n1009\n  8\n1\n  10\n1.000000\n 20\n2.000000\n 30\n0.0\n"
                    " 11\n3.000000\n 21\n4.500000\n 31\n0.0\n");
    // After 1009 comes 100A. A SOLID from (0, 0) to (10, 5) lists (0,0), (0,5), (10,0), (10,5).
    const std::string solid = WriteToString([](std::FILE* f) { WriteDxfSolidRect(f, 0, 0, 10, 5.0f, "PITS"); });
    EXPECT_EQ(solid, "  0\nSOLID\n  5\n100A\n  8\nPITS\n 10\n0.000000\n 20\n0.000000\n 11\n0.000000\n 21\n5.000000\n"
                     " 12\n10.000000\n 22\n0.000000\n 13\n10.000000\n 23\n5.000000\n");
    const std::string rotated =
        WriteToString([](std::FILE* f) { WriteDxfText(f, "Pit 1", 2, 3, 1.5f, "PIT_NAMES", 1, 90.0f); });
    EXPECT_EQ(rotated, "  0\nTEXT\n  5\n100B\n  8\nPIT_NAMES\n 10\n2.000000\n 20\n3.000000\n 30\n0.0\n 40\n1.5\n"
                       " 1\nPit 1\n 50\n90\n 72\n1\n 11\n2.000000\n 21\n3.000000\n");
    // With alignment 1, unrotated text gets value 4 in group 72 where the rotated text above got
    // 1; with alignment 0 the group is left out.
    const std::string flat = WriteToString([](std::FILE* f) { WriteDxfText(f, "a", 0, 0, 1.0f, "3", 1, 0.0f); });
    EXPECT_NE(flat.find(" 50\n0\n 72\n4\n"), std::string::npos);
    const std::string plain = WriteToString([](std::FILE* f) { WriteDxfText(f, "a", 0, 0, 1.0f, "3", 0, 0.0f); });
    EXPECT_EQ(plain.find(" 72\n"), std::string::npos);
    // Arrow head at (0, 0) pointing along x: tips at (cos 15°, ±sin 15°) = (0.965926, ±0.258819).
    const std::vector<Entity> arrow =
        ReadEntities("ENTITIES\n" + WriteToString([](std::FILE* f) { WriteDxfArrowHead(f, 0, 0, 0.0, "ARROW_HEADS"); }));
    ASSERT_EQ(arrow.size(), 2u);
    EXPECT_NEAR(arrow[0].Number(11), 0.965926, 1e-6);
    EXPECT_NEAR(arrow[0].Number(21), 0.258819, 1e-6);
    EXPECT_NEAR(arrow[1].Number(21), -0.258819, 1e-6);
}

TEST(DxfPrimitives, EchoOnTheScreenInWholePixels)
{
    // With a null file the writers only draw. Coordinates are multiplied by g_DxfScreenScale and
    // cut to whole pixels, and an arrow head becomes one polyline, tip to point to tip, instead of
    // the two LINEs of the file.
    CRecordingDC dc;
    g_DxfScreenDC = &dc;
    g_DxfScreenScale = 10.0;
    WriteDxfLineEntity(nullptr, 1.05, 2.0, 3.0, 4.0, "1");   // 10.5 -> 10
    WriteDxfArrowHead(nullptr, 10.0, 0.0, 0.0, "ARROW_HEADS");  // tips (109.66, ±2.59) -> (109, 2), (109, -2)
    // Cleared before the first ASSERT, which may leave the test early and would leave the global
    // pointing at a dead context.
    g_DxfScreenDC = nullptr;
    ASSERT_EQ(dc.Lines().size(), 2u);
    // rfind with position 0 asks whether the text starts this way, so anything recorded after the
    // coordinates does not matter.
    EXPECT_EQ(dc.Lines()[0].rfind("LineTo 10,20 -> 30,40", 0), 0u) << dc.Lines()[0];
    EXPECT_EQ(dc.Lines()[1].rfind("Polyline 109,2 100,0 109,-2", 0), 0u) << dc.Lines()[1];
}

// The datum is measured - longest / ratio / 10, taken to the nearest metre. A longest of 0 leaves
// the rounding alone to be seen: 12.5 must give 13, which rules out rounding halves to the even
// number, 12.
TEST(DxfLongSectionDatum, RoundsToTheNearestMetreAlsoBelowZero)
{
    const struct {
        float measured, longest, ratio, datum;
    } cases[] = {
        {12.4f, 0.0f, 10.0f, 12.0f},
        {12.5f, 0.0f, 10.0f, 13.0f},
        {-3.7f, 0.0f, 10.0f, -4.0f},  // not -3: a negative datum must not round towards zero
        {-3.2f, 0.0f, 10.0f, -3.0f},
        {8.5f, 90.0f, 10.0f, 8.0f},   // 8.5 - 90 / 10 / 10 = 7.6 -> 8
        {1.0f, 100.0f, 2.0f, -4.0f},  // 1 - 5 = -4
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ComputeDxfLongSectionDatum(c.measured, c.longest, c.ratio), c.datum) << c.measured;
}

TEST(DxfPreviewScale, ShrinksByTensForLongRoutes)
{
    // One sample for each power of ten. The lengths at which the scale changes lie somewhere
    // between 25 and 40 and between 40 and 400; the test does not fix them.
    EXPECT_DOUBLE_EQ(ComputePreviewScreenScale(25.0f), 1000.0);
    EXPECT_DOUBLE_EQ(ComputePreviewScreenScale(40.0f), 100.0);
    EXPECT_DOUBLE_EQ(ComputePreviewScreenScale(400.0f), 10.0);
}

class LongSectionDrawingTest : public LongSectionNetworkTest {
protected:
    void SetUp() override
    {
        LongSectionNetworkTest::SetUp();
        savedFolder = g_ProgramFolder;
        g_ProgramFolder = folder.Path();
        // The temporary stream is closed at the end of the statement, so the template is complete
        // on disk before a test draws. Its codes have leading blanks on purpose, since the first
        // test checks that they are gone from the output.
        std::ofstream(folder.File("template.dxf")) << "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
        definition = Save(a, out);
    }
    // These globals outlive the fixture. The chainage direction goes back to 1 because one test
    // sets it to 0, which would mirror the drawings of later tests.
    void TearDown() override
    {
        g_ProgramFolder = savedFolder;
        g_ChainageDownstream = 1;
        g_DxfScreenDC = nullptr;
        LongSectionNetworkTest::TearDown();
    }
    // Draws with scale ratio 10 and datum 8, so a level L lies at y = (L - 8) x 10; surface 12
    // gives 40. C0 is the chainage of the route's start. The raw text stays in dxf for checks on
    // the file's head and tail.
    std::vector<Entity> Draw(int results = 0, float C0 = 0.0f)
    {
        const std::string path = folder.File("ls.dxf");
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(DrawLongSectionDrawing(list, *definition, style, path, results, 10.0f, 8.0f, C0, nullptr), 1);
        dxf = ReadFile(path);
        return ReadEntities(dxf);
    }

    TempFolder folder;
    std::string savedFolder;
    LongSectionDefinition* definition = nullptr;
    LongSectionStyle style;
    std::string dxf;
};

TEST_F(LongSectionDrawingTest, RouteWithoutResultsGivesTheTableNodesAndPipes)
{
    const std::vector<Entity> e = Draw();
    EXPECT_EQ(dxf.rfind("0\nSECTION\n2\nENTITIES\n", 0), 0u);  // template head without its leading blanks
    EXPECT_EQ(dxf.substr(dxf.size() - 15), "0\nENDSEC\n0\nEOF\n");
    // The drawing starts its handles at 1000, whatever the primitive tests left in the counter.
    EXPECT_EQ(e.front().Get(5), "1000");
    // LINEs: 4 table + 1 arrows line + 3 node verticals + 2 ground lines + 2 x 4 arrow-head lines +
    // 2 x (invert + soffit) = 22. TEXTs: datum + 5 row titles + 3 x (chainage, name, surface) +
    // 2 x (size, grade, 2 inverts) = 23. SOLIDs: pits A and B.
    EXPECT_EQ(Count(e, "LINE"), 22);
    EXPECT_EQ(Count(e, "TEXT"), 23);
    EXPECT_EQ(Count(e, "SOLID", "PITS"), 2);
    EXPECT_EQ(Count(e, "LINE", "ARROW_HEADS"), 8);
    EXPECT_EQ(Count(e, "TEXT", "PIT_NAMES"), 3);
    EXPECT_EQ(Count(e, "TEXT", "HGL_TEXT"), 0);

    // O = 90 (the only saved route), S = 1: T = 0.75; rows: Chainage -5 x 90 / 30 = -15, table
    // bottom -90 / 5 = -18.
    const Entity* chainage = FindText(e, "50.00");
    ASSERT_NE(chainage, nullptr);
    EXPECT_DOUBLE_EQ(chainage->Number(10), 50.0 + 1.0);  // x + O x S / 90
    EXPECT_DOUBLE_EQ(chainage->Number(20), -15.0);
    EXPECT_EQ(chainage->Get(40), "0.75");
    ASSERT_NE(FindText(e, "0"), nullptr);  // the top node's chainage 0
    ASSERT_NE(FindText(e, "Datum El. 8"), nullptr);
    // PA: invert (0, (10.5 - 8) x 10 = 25) to (50, 15); soffit 0.3 m higher: 28 to 18.
    bool invert = false, soffit = false;
    for (const Entity& line : e) {
        if (line.type != "LINE") continue;
        // The ground line from A to B also runs from x = 0 to 50, from 40 down to 30, so the ends
        // in x alone do not single out the pipe and both heights are compared. The 0.3 m diameter
        // puts the soffit 3 units above the invert.
        if (line.Number(10) == 0.0 && line.Number(11) == 50.0) {
            invert = invert || (std::abs(line.Number(20) - 25.0) < 1e-4 && std::abs(line.Number(21) - 15.0) < 1e-4);
            soffit = soffit || (std::abs(line.Number(20) - 28.0) < 1e-4 && std::abs(line.Number(21) - 18.0) < 1e-4);
        }
    }
    EXPECT_TRUE(invert);
    EXPECT_TRUE(soffit);
    // Grade of PA (10.5 - 9.5) / 50 = 2.00 % at the middle (25, O / 30 = 3); sizes without a type.
    const Entity* grade = FindText(e, "2.00%");
    ASSERT_NE(grade, nullptr);
    EXPECT_DOUBLE_EQ(grade->Number(10), 25.0);
    EXPECT_DOUBLE_EQ(grade->Number(20), 3.0);
    EXPECT_NE(FindText(e, "300mm"), nullptr);
    EXPECT_NE(FindText(e, "10.500"), nullptr);
    // Pit B's SOLID: x 50 -/+ 0.4, from PB's upstream invert (9.4 - 8) x 10 = 14 to the surface 30.
    for (const Entity& s : e)
        if (s.type == "SOLID" && std::abs(s.Number(10) - 49.6) < 1e-4) {
            // In the corner order of WriteDxfSolidRect, group 20 is the bottom of the rectangle
            // and group 23 its top. The bottom follows PB's 9.4, the lower of the two inverts at
            // B, not PA's 9.5.
            EXPECT_NEAR(s.Number(20), 14.0, 1e-4);
            EXPECT_NEAR(s.Number(23), 30.0, 1e-4);
        }
}

TEST_F(LongSectionDrawingTest, TwinBarrelsOutletNamesAndStartingChainage)
{
    pb->m_Barrels = 2;
    out->SetName("MAIN OUTLET");
    // The saved route refers to its nodes by name, so the definition has to follow the renamed
    // node.
    definition->m_BottomNodeName = "MAIN OUTLET";
    const std::vector<Entity> e = Draw(0, 100.0f);
    EXPECT_NE(FindText(e, "2 x 375 mm"), nullptr);
    // A and B keep their names. Under the name "Out" the same node does get its text, as the three
    // names in the test above show.
    EXPECT_EQ(Count(e, "TEXT", "PIT_NAMES"), 2);  // no name for the outlet
    EXPECT_NE(FindText(e, "100.00"), nullptr);
    // The starting chainage of 100 plus the route length of 90; A at the top has 100.00.
    EXPECT_NE(FindText(e, "190.00"), nullptr);
}

TEST_F(LongSectionDrawingTest, ChainageIncreasingUpstreamPutsTheTopNodeAtTheRouteEnd)
{
    g_ChainageDownstream = 0;
    const std::vector<Entity> e = Draw();
    // Top node A at x = Lr = 90: its vertical from the table bottom -18 to (12 - 8) x 10 = 40.
    bool topVertical = false;
    for (const Entity& line : e)
        if (line.type == "LINE" && line.Number(10) == 90.0 && line.Number(11) == 90.0 &&
            std::abs(line.Number(20) + 18.0) < 1e-4 && std::abs(line.Number(21) - 40.0) < 1e-4)
            topVertical = true;
    EXPECT_TRUE(topVertical);
    EXPECT_NE(FindText(e, "90.00"), nullptr);  // A's chainage
    EXPECT_NE(FindText(e, "0"), nullptr);      // Out's chainage at x = 0
}

TEST_F(LongSectionDrawingTest, ResultsAddTheHglRowAndFlows)
{
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    // One value per pipe, as there is one storm. Flows are written in L/s: 0.125 x 1000 = 125.
    float upA[1] = {10.9f}, downA[1] = {10.1f}, flowA[1] = {0.125f};
    float upB[1] = {9.9f}, downB[1] = {9.2f}, flowB[1] = {0.2f};
    pa->m_MaxUpstreamLevels = upA;
    pa->m_MaxDownstreamLevels = downA;
    pa->m_PeakFlow = flowA;
    pa->m_ResultCount = 1;
    pb->m_MaxUpstreamLevels = upB;
    pb->m_MaxDownstreamLevels = downB;
    pb->m_PeakFlow = flowB;
    pb->m_ResultCount = 1;
    const std::vector<Entity> e = Draw(1);
    for (CPipe* pipe : {pa, pb}) {
        // The pipes point at this function's local arrays. They are detached as soon as the
        // drawing is done, ahead of the ASSERT that could end the test with the pointers still
        // set.
        pipe->m_MaxUpstreamLevels = pipe->m_MaxDownstreamLevels = pipe->m_PeakFlow = nullptr;
        pipe->m_ResultCount = 0;
    }
    // Reset here because no TearDown shown does it; g_ResultsAvailable is put back by the network
    // fixture.
    g_RunStormCount = 0;
    // Five table lines: the fifth at -4 x 90 / 15 = -24; rows move down by O / 15 = 6.
    int tableLines = 0;
    // A table line is on layer "1", spans the whole route from 0 to 90 and is level; the last
    // condition keeps out anything that slopes.
    for (const Entity& line : e)
        if (line.type == "LINE" && line.Get(8) == "1" && line.Number(10) == 0.0 && line.Number(11) == 90.0 &&
            line.Number(20) == line.Number(21))
            ++tableLines;
    EXPECT_EQ(tableLines, 5);
    EXPECT_NE(FindText(e, "HGL"), nullptr);
    // An upstream and a downstream level for each of the two pipes.
    EXPECT_EQ(Count(e, "TEXT", "HGL_TEXT"), 4);
    EXPECT_NE(FindText(e, "125L/s"), nullptr);
    EXPECT_NE(FindText(e, "200L/s"), nullptr);
    const Entity* chainage = FindText(e, "50.00");
    ASSERT_NE(chainage, nullptr);
    EXPECT_DOUBLE_EQ(chainage->Number(20), -21.0);  // -15 - 6
    EXPECT_EQ(Count(e, "LINE", "HGL"), 2);          // one grade line per pipe
}

TEST_F(LongSectionDrawingTest, DeviceContextWithoutFileDrawsEverythingAndWritesNothing)
{
    CRecordingDC dc;
    g_DxfScreenScale = 10.0;
    EXPECT_EQ(DrawLongSectionDrawing(list, *definition, style, "", 0, 10.0f, 8.0f, 0.0f, &dc), 1);
    // The drawing must let go of the caller's context, which is a local object here.
    EXPECT_EQ(g_DxfScreenDC, nullptr);
    int lines = 0, texts = 0, fills = 0, polylines = 0;
    for (const std::string& l : dc.Lines()) {
        lines += l.rfind("LineTo", 0) == 0;
        texts += l.rfind("TextOut", 0) == 0;
        fills += l.rfind("FillRect", 0) == 0;
        polylines += l.rfind("Polyline", 0) == 0;
    }
    // The same entities as the file: 22 - 8 arrow lines drawn as 4 polylines.
    EXPECT_EQ(lines, 14);
    EXPECT_EQ(polylines, 4);
    EXPECT_EQ(texts, 23);
    EXPECT_EQ(fills, 2);
    EXPECT_FALSE(std::ifstream(folder.File("ls.dxf")).good());
}

TEST_F(LongSectionDrawingTest, MissingTemplateOrUnopenableFileIsReportedAndNothingDrawn)
{
    std::remove(folder.File("template.dxf").c_str());
    CRecordingDC dc;
    // A context is passed along to show that the template is looked for before anything is drawn:
    // dc stays empty.
    EXPECT_EQ(DrawLongSectionDrawing(list, *definition, style, folder.File("a.dxf"), 0, 10.0f, 8.0f, 0.0f, &dc), 0);
    ASSERT_EQ(services.Messages().Messages().size(), 1u);
    EXPECT_EQ(services.Messages().Messages()[0].text, "Check that TEMPLATE.DXF is in the " + folder.Path() + " directory");
    EXPECT_EQ(services.Messages().Messages()[0].caption, "ERROR - File not found");
    EXPECT_TRUE(dc.Lines().empty());
    EXPECT_EQ(g_DxfScreenDC, nullptr);

    // The template is back, so the second refusal can only come from the output path, whose folder
    // does not exist.
    std::ofstream(folder.File("template.dxf")) << "ENTITIES\n";
    const std::string bad = folder.File("no-such-folder/a.dxf");
    EXPECT_EQ(DrawLongSectionDrawing(list, *definition, style, bad, 0, 10.0f, 8.0f, 0.0f, nullptr), 0);
    EXPECT_EQ(services.Messages().Texts().back(),
              "Unable to open " + bad + ".  Check that it is not already open in another application.");
}

} // namespace

// A basin at the foot of the route is drawn at the top of its storage table; drawing it leaves the
// basin's own surface-level text as it was, so exporting a long section changes nothing in the project.
TEST_F(LongSectionDrawingTest, ABasinIsDrawnAtTheTopOfItsTableAndKeepsItsOwnText)
{
    auto* basin = new CDetentionBasin();
    basin->SetName("Basin");
    basin->m_X = 200;
    basin->m_Y = 50;
    // Deliberately at odds with the storage table, whose highest level is 10.75, so the text in
    // the drawing tells which of the two was used.
    basin->m_SurfaceLevelText = "99.0";
    basin->m_StorageLevels = {8.5f, 9.5f, 10.75f};
    basin->m_StorageValues = {0.0f, 100.0f, 400.0f};
    list.AddShape(basin);
    // PB is moved from Out to the basin on both sides: out of the old node's incoming links, then
    // its own downstream node and the basin's incoming links. The route is saved again afterwards,
    // as the definition from SetUp still ends at Out.
    out->m_IncomingLinks.RemoveAll();
    pb->m_DownstreamNode = basin;
    basin->m_IncomingLinks.AddTail(pb);
    definition = Save(a, basin);

    const std::vector<Entity> e = Draw();
    EXPECT_NE(FindText(e, "10.750"), nullptr);
    EXPECT_EQ(FindText(e, "99.000"), nullptr);
    EXPECT_EQ(basin->m_SurfaceLevelText, "99.0");
}
