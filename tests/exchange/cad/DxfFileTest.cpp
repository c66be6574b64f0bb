// DXF drawings in and out: the background read, the network import with its scale and joining, the
// plan and background exports read back by GDAL and by the program's own reader, and damaged files
// refused with the project unchanged.

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/cad/DxfCommands.h"
#include "exchange/cad/DxfFile.h"
#include "exchange/cad/Globals.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "structures/Pit.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------------------------
// A small DXF writer for the fixtures: group code / value pairs.

struct DxfText {
    std::string text;
    DxfText& G(int code, const std::string& value)
    {
        text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    DxfText& G(int code, double value)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
        return G(code, std::string(buffer));
    }
    DxfText& Layers(const std::vector<std::string>& names)
    {
        G(0, "SECTION").G(2, "TABLES").G(0, "TABLE").G(2, "LAYER").G(70, std::to_string(names.size()));
        for (const auto& n : names) G(0, "LAYER").G(2, n).G(70, "0").G(62, "7").G(6, "CONTINUOUS");
        return G(0, "ENDTAB").G(0, "ENDSEC");
    }
    DxfText& BeginEntities() { return G(0, "SECTION").G(2, "ENTITIES"); }
    DxfText& Line(const std::string& layer, double x1, double y1, double x2, double y2)
    {
        return G(0, "LINE").G(8, layer).G(10, x1).G(20, y1).G(30, 0.0).G(11, x2).G(21, y2).G(31, 0.0);
    }
    DxfText& Circle(const std::string& layer, double x, double y, double r)
    {
        return G(0, "CIRCLE").G(8, layer).G(10, x).G(20, y).G(30, 0.0).G(40, r);
    }
    DxfText& Arc(const std::string& layer, double x, double y, double r, double a1, double a2)
    {
        return G(0, "ARC").G(8, layer).G(10, x).G(20, y).G(30, 0.0).G(40, r).G(50, a1).G(51, a2);
    }
    DxfText& Insert(const std::string& layer, double x, double y)
    {
        return G(0, "INSERT").G(8, layer).G(2, "PITBLOCK").G(10, x).G(20, y).G(30, 0.0);
    }
    DxfText& Text(const std::string& layer, double x, double y, double height, const std::string& value)
    {
        return G(0, "TEXT").G(8, layer).G(10, x).G(20, y).G(30, 0.0).G(40, height).G(1, value);
    }
    DxfText& PolyLine(const std::string& layer, const std::vector<std::pair<double, double>>& vertices)
    {
        G(0, "LWPOLYLINE").G(8, layer).G(90, std::to_string(vertices.size())).G(70, "0");
        for (const auto& [x, y] : vertices) G(10, x).G(20, y);
        return *this;
    }
    std::string End() { return G(0, "ENDSEC").G(0, "EOF").text; }
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CountOf(const std::string& text, const std::string& needle)
{
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

class DxfFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_ProgramFolder = PLUVIX_SOURCE_RES_DIR;
    }
    void TearDown() override
    {
        m_Document.reset();
        DeleteBackgroundShapes();
        g_DxfPipeLayer.clear();
        g_DxfPitLayer.clear();
        g_DxfBackgroundLayer.clear();
        g_PipeLengthsUnscaled = 0;
    }

    // The import dialog answers with these layers and keeps the layers it was offered.
    void AnswerLayers(const std::string& pipes, const std::string& pits, const std::string& background)
    {
        m_Services.Dialogs().RegisterDialog("CReadDXFDlg", [=, this](CDialogData& data) {
            auto& layers = static_cast<CReadDXFData&>(data);
            m_OfferedLayers = layers.m_LayerNames;
            layers.m_PipeLayer = pipes;
            layers.m_PitLayer = pits;
            layers.m_BackgroundLayer = background;
            return IDOK;
        });
    }

    std::vector<CBkgShape*> Background() const
    {
        return std::vector<CBkgShape*>(g_BackgroundShapes.begin(), g_BackgroundShapes.end());
    }

    TempFolder m_Folder;
    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
    std::vector<std::string> m_OfferedLayers;
};

// ---------------------------------------------------------------------------------------------
// Network import

TEST_F(DxfFileTest, NetworkImportBuildsJoinedPitsAndPipesThroughTheFit)
{
    const std::string path = m_Folder.File("site.dxf");
    WriteFile(path, DxfText()
                        .Layers({"PITS", "PIPES", "TREES", "EMPTY"})
                        .BeginEntities()
                        .Circle("PITS", 0, 0, 0.5)
                        .Circle("PITS", 100, 0, 0.5)
                        .Circle("PITS", 100, 60, 0.5)
                        .Insert("PITS", 100, 60)           // same centre as a circle: one pit
                        .Line("PIPES", 0, 0, 100, 0)
                        .Line("PIPES", 100, 0, 0, 0)       // the same line drawn backwards: dropped
                        .Line("PIPES", 100, 0, 100, 60)
                        .Line("PIPES", 50, 50, 50.1, 50.1) // shorter than radius / 3 both ways: dropped
                        .Line("TREES", 0, 60, 100, 60)
                        .End());
    AnswerLayers("PIPES", "PITS", "TREES");
    m_Services.Messages().QueueAnswer(IDYES); // drawn to scale
    EXPECT_DOUBLE_EQ(g_MapOffset, 50.0);       // a new project's margin, which the import keeps

    m_Document->ImportDxfFile(path, {});

    // Every layer of the table is offered, the empty one too.
    EXPECT_EQ(m_OfferedLayers, (std::vector<std::string>{"PITS", "PIPES", "TREES", "EMPTY"}));
    // Pit radius 0.5: scale s = 4 / 0.5 = 8; origin (min x, max y) = (0, 60); offset 50. A map point
    // (X, Y) lands on drawing (8 X + 50, 8 (60 - Y) + 50).
    EXPECT_DOUBLE_EQ(g_MapScale, 8.0);
    EXPECT_DOUBLE_EQ(g_MapOriginX, 0.0);
    EXPECT_DOUBLE_EQ(g_MapOriginY, 60.0);
    EXPECT_DOUBLE_EQ(g_NodeSymbolSize, 4.0);
    // Extents 100 x 60 brought to 640 : 480 give 100 x 75: 800 x 600 units, below 1280 x 960; plus
    // the margins 2 x 50.
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 1380);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 1060);

    ASSERT_EQ(g_ShapeList->CountElements(), 5);
    // Pits in record order, at the mapped centres, with default names; pipes run as drawn and are
    // joined to the pits at their ends.
    std::vector<cadshape*> pits;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->m_Kind == kKindPit) pits.insert(pits.begin(), e);
    ASSERT_EQ(pits.size(), 3u);
    const double centres[3][2] = {{50, 530}, {850, 530}, {850, 50}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(pits[i]->m_X, centres[i][0]) << i;
        EXPECT_DOUBLE_EQ(pits[i]->m_Y, centres[i][1]) << i;
        EXPECT_EQ(pits[i]->GetName().rfind("Pit", 0), 0u) << pits[i]->GetName();
        EXPECT_EQ(static_cast<CPit*>(pits[i])->m_PitKind, CPit::kOnGrade);
    }
    struct Link {
        const char* name;
        int from;
        int to;
    };
    for (const Link& l : {Link{"Pipe1", 0, 1}, Link{"Pipe2", 1, 2}}) {
        auto* pipe = static_cast<CPipe*>(g_ShapeList->FindByName(l.name, kKindPipe));
        ASSERT_NE(pipe, nullptr) << l.name;
        EXPECT_EQ(pipe->m_UpstreamNode, pits[l.from]) << l.name;
        EXPECT_EQ(pipe->m_DownstreamNode, pits[l.to]) << l.name;
    }
    // The background layer's line: map (0, 60)-(100, 60) is drawing (50, 50)-(850, 50).
    ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
    auto* line = dynamic_cast<CBkgLine*>(Background()[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->m_X1, 50.0);
    EXPECT_DOUBLE_EQ(line->m_Y1, 50.0);
    EXPECT_DOUBLE_EQ(line->m_X2, 850.0);
    EXPECT_DOUBLE_EQ(line->m_Y2, 50.0);

    // Two pipes: the scale question (answered Yes) and the direction hint.
    EXPECT_EQ(g_PipeLengthsUnscaled, 1);
    EXPECT_EQ(m_Services.Messages().CountOf(kDxfScaleQuestion), 1);
    EXPECT_EQ(m_Services.Messages().CountOf(kDxfDirectionHint), 1);
}

TEST_F(DxfFileTest, ImportScaleKeepsTheDrawingWithinItsLimits)
{
    struct Case {
        const char* name;
        double radius;   // 0: pits as block inserts only
        double width, height;
        double scale, symbol;
    } cases[] = {
        // s = 4 / 0.5 = 8; 1000 × 8 = 8000 ≤ 25600 and 600 × 8 = 4800 ≤ 19200: no factor.
        {"metres", 0.5, 1000, 600, 8.0, 4.0},
        // s = 4 / 500 = 0.008; 1,000,000 × 0.008 = 8000 fits.
        {"millimetres", 500, 1000000, 600000, 0.008, 4.0},
        // 5000 × 8 = 40000 > 25600: t = min(25600 / 40000, 19200 / 8000) = 0.64; s = 5.12, symbol 2.56.
        {"wide site", 0.5, 5000, 1000, 5.12, 2.56},
        // No circle: radius = 5 % of the shortest line (the 1000 high side of 5000 × 1000) = 50:
        // s = 0.08; 5000 × 0.08 = 400 fits.
        {"inserts only", 0.0, 5000, 1000, 0.08, 4.0},
        // A circle of negative radius (a damaged file) measures nothing either: as above.
        {"negative radius", -1.0, 5000, 1000, 0.08, 4.0},
    };
    for (const Case& c : cases) {
        StartFreshProject();
        m_Document->DeleteContents();
        DxfText dxf;
        dxf.BeginEntities();
        for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{c.width, 0.0}, std::pair{c.width, c.height}}) {
            if (c.radius != 0)
                dxf.Circle("PITS", x, y, c.radius);
            else
                dxf.Insert("PITS", x, y);
        }
        dxf.Line("PIPES", 0, 0, c.width, 0).Line("PIPES", c.width, 0, c.width, c.height);
        const std::string path = m_Folder.File(std::string(c.name) + ".dxf");
        WriteFile(path, dxf.End());
        DXFfile reader(m_Document.get(), nullptr);
        ASSERT_EQ(reader.ImportNetwork(path, "PIPES", "PITS", ""), 1) << c.name;
        EXPECT_NEAR(g_MapScale, c.scale, 1e-12) << c.name;
        EXPECT_NEAR(g_NodeSymbolSize, c.symbol, 1e-12) << c.name;
        EXPECT_EQ(g_ShapeList->CountElements(), 5) << c.name;
    }
}

TEST_F(DxfFileTest, SegmentsWithoutNumbersOrLengthAreDropped)
{
    DXFfile reader(m_Document.get(), nullptr);
    reader.AddPipeSegment(0, 0, std::nan(""), 0);
    reader.AddPipeSegment(0, 0, 0.2, -0.3);   // below 0.33333 both ways before any pit circle
    EXPECT_EQ(reader.KeptSegmentCount(), 0);
    reader.AddPipeSegment(0, 0, 0.2, 0.4);    // 0.4 is not below 0.33333
    reader.AddPipeSegment(0.2, 0.4, 0, 0);    // the same line reversed
    EXPECT_EQ(reader.KeptSegmentCount(), 1);
}

TEST_F(DxfFileTest, BackgroundAlreadyThereStaysInPlaceOnTheMap)
{
    // Old transform: offset 0, scale 2, origin (100, 300): the drawing point (40, 60) is map
    // X = 40 / 2 + 100 = 120, Y = 300 - 60 / 2 = 270.
    g_MapOffset = 0.0;
    g_MapScale = 2.0;
    g_MapOriginX = 100.0;
    g_MapOriginY = 300.0;
    g_BackgroundShapes.AddTail(new CBkgLine(40, 60, 40, 60, 0));
    const std::string path = m_Folder.File("net.dxf");
    WriteFile(path, DxfText()
                        .BeginEntities()
                        .Circle("PITS", 100, 200, 0.5)
                        .Circle("PITS", 200, 200, 0.5)
                        .Line("PIPES", 100, 200, 200, 200)
                        .End());
    DXFfile reader(m_Document.get(), nullptr);
    ASSERT_EQ(reader.ImportNetwork(path, "PIPES", "PITS", ""), 1);
    // New transform: scale 8, origin (100, 200), offset 0: map (120, 270) is drawing
    // ((120 - 100) × 8, (200 - 270) × 8) = (160, -560).
    auto* line = static_cast<CBkgLine*>(Background()[0]);
    EXPECT_DOUBLE_EQ(line->m_X1, 160.0);
    EXPECT_DOUBLE_EQ(line->m_Y1, -560.0);
}

TEST_F(DxfFileTest, RefusedImportLeavesTheProjectAsItWas)
{
    static constexpr char kDamaged[] = "\x01\x02\xFF garbage\n\0\n";
    // The layers the dialog will choose (stored in the project).
    g_DxfPipeLayer = "PIPES";
    g_DxfPitLayer = "PITS";
    // A background shape in drawing units, and the transform of the project.
    g_BackgroundShapes.AddTail(new CBkgLine(10, 20, 30, 40, 0));
    g_MapScale = 2.0;
    g_MapOriginX = 500.0;
    // (A first copy put back settles what a read of the copy normalises.)
    m_Document->RestoreProjectCopy(m_Document->KeepProjectCopy());
    const std::vector<std::uint8_t> before = m_Document->KeepProjectCopy();

    struct Case {
        const char* name;
        std::string contents;     // empty: no file at all
        std::string message;
    } cases[] = {
        {"missing.dxf", "", kDxfReadErrorMessage},
        {"damaged.dxf", std::string(kDamaged, sizeof kDamaged - 1),
         "There are no lines on Layer PIPES of the DXF file.  Ensure all pipes are shown on this layer and try again."},
        // Pipes but no pits; the background layer's text was read before the refusal.
        {"nopits.dxf", DxfText().BeginEntities().Text("TREES", 1, 1, 2, "Oak").Line("PIPES", 0, 0, 10, 0).End(),
         "There are no pits on Layer PITS of the DXF file.  Ensure some pits are shown on this layer and try "
         "again."},
    };
    AnswerLayers("PIPES", "PITS", "TREES");
    // A folder and a named pipe are no drawings: the library read a folder as a file that never ends
    // (the program hung), and a pipe waited for a writer.
    std::filesystem::create_directory(m_Folder.File("folder.dxf"));
    ASSERT_EQ(::mkfifo(m_Folder.File("pipe.dxf").c_str(), 0600), 0);
    const Case more[] = {
        {"folder.dxf", "", kDxfReadErrorMessage},
        {"pipe.dxf", "", kDxfReadErrorMessage},
        // A line from -1e308 to 1e308 made the scale 0 and put the pits at (-nan, 50): the number is
        // refused on its line (the value line of group 10 of the LINE, line 22).
        {"huge.dxf",
         DxfText()
             .BeginEntities()
             .Circle("PITS", 0, 0, 1)
             .G(0, "LINE").G(8, "PIPES").G(10, "-1e308").G(20, "50").G(11, "1e308").G(21, "50")
             .Circle("PITS", 5, 0, 1)
             .End(),
         "ERROR: Line 22 of " + m_Folder.File("huge.dxf") +
             " holds the number -1e+308, which is out of range.  The file was not imported."},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(more), std::end(more));
    for (const Case& c : all) {
        const std::string path = m_Folder.File(c.name);
        if (!c.contents.empty()) WriteFile(path, c.contents);
        m_Services.Messages().Clear();
        m_Document->ImportDxfFile(path, {});
        EXPECT_EQ(m_Services.Messages().Last().text, c.message) << c.name;
        EXPECT_EQ(g_ShapeList->CountElements(), 0) << c.name;
        ASSERT_EQ(g_BackgroundShapes.GetCount(), 1) << c.name;
        EXPECT_DOUBLE_EQ(static_cast<CBkgLine*>(Background()[0])->m_X2, 30.0) << c.name;
        EXPECT_DOUBLE_EQ(g_MapScale, 2.0) << c.name;
        EXPECT_DOUBLE_EQ(g_MapOriginX, 500.0) << c.name;
        EXPECT_EQ(m_Document->KeepProjectCopy(), before) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Background read

TEST_F(DxfFileTest, BackgroundReadKeepsOrderAndConvertsOnlyNewShapes)
{
    // Transform: scale 1, offset 0, origin (0, 100): drawing x = X, y = 100 - Y.
    g_MapOffset = 0.0;
    g_MapOriginY = 100.0;
    auto* earlier = new CBkgLine(1, 2, 3, 4, 0);
    g_BackgroundShapes.AddTail(earlier);
    const std::string path = m_Folder.File("plan.DXF");
    WriteFile(path, DxfText()
                        .BeginEntities()
                        .Line("A", 0, 0, 10, 10)
                        .Arc("B", 10, 20, 1, 0, 90)
                        .Circle("B", 50, 50, 5)
                        .Text("C", 5, 6, 2.0, "Lot 4")
                        .PolyLine("D", {{0, 0}, {10, 0}, {10, 10}})
                        .End());
    DXFfile reader(m_Document.get(), nullptr);
    ASSERT_EQ(reader.ReadBackgroundFile(path), 1);

    const std::vector<CBkgShape*> shapes = Background();
    ASSERT_EQ(shapes.size(), 6u);
    // Newest first in front of the earlier shape; the poly-line behind it.
    auto* text = dynamic_cast<CBkgText*>(shapes[0]);
    auto* circle = dynamic_cast<CBkgArc*>(shapes[1]);
    auto* arc = dynamic_cast<CBkgArc*>(shapes[2]);
    auto* line = dynamic_cast<CBkgLine*>(shapes[3]);
    auto* poly = dynamic_cast<CBkgPolyLine*>(shapes[5]);
    ASSERT_TRUE(text && circle && arc && line && poly);
    EXPECT_EQ(shapes[4], earlier);
    EXPECT_DOUBLE_EQ(earlier->m_Y2, 4.0);   // not converted
    // The text of height 2 becomes 3 (× 1.5, × scale 1) at drawing (5, 94).
    EXPECT_EQ(text->m_Text, "Lot 4");
    EXPECT_DOUBLE_EQ(text->m_Height, 3.0);
    EXPECT_DOUBLE_EQ(text->m_Y, 94.0);
    // The arc from 0 to 90 degrees of radius 1 about (10, 20): start (11, 20), end (10, 21), in
    // drawing units (11, 80) and (10, 79), within the reader's 57.29578 degrees to the radian.
    EXPECT_NEAR(arc->m_StartX, 11.0, 1e-9);
    EXPECT_NEAR(arc->m_StartY, 80.0, 1e-9);
    EXPECT_NEAR(arc->m_EndX, 10.0, 1e-5);
    EXPECT_NEAR(arc->m_EndY, 79.0, 1e-9);
    // The circle starts and ends at (centre x + 2 r, centre y) = (60, 50): drawing (60, 50).
    EXPECT_DOUBLE_EQ(circle->m_StartX, 60.0);
    EXPECT_DOUBLE_EQ(circle->m_EndX, 60.0);
    EXPECT_DOUBLE_EQ(circle->m_LeftX, 45.0);
    EXPECT_DOUBLE_EQ(line->m_Y2, 90.0);
    EXPECT_EQ(poly->m_Coordinates, (std::vector<double>{0, 100, 10, 100, 10, 90}));

    // A file whose name lacks ".dxf" is skipped without a word.
    const std::string other = m_Folder.File("plan.txt");
    WriteFile(other, ReadFile(path));
    EXPECT_EQ(reader.ReadBackgroundFile(other), 1);
    EXPECT_EQ(g_BackgroundShapes.GetCount(), 6);
    // An unreadable one says so and adds nothing.
    EXPECT_EQ(reader.ReadBackgroundFile(m_Folder.File("none.dxf")), 0);
    EXPECT_EQ(m_Services.Messages().Last().text, kDxfReadErrorMessage);
    EXPECT_EQ(g_BackgroundShapes.GetCount(), 6);
}

// ---------------------------------------------------------------------------------------------
// Exports

class DxfExportTest : public DxfFileTest {
protected:
    // Two pits joined by a pipe without a pipe type, and a background circle and line. Map
    // transform: scale 0.5, offset 0, origin (1000, 2000): map X = 2 x + 1000, Y = 2000 - 2 y.
    void BuildPlan()
    {
        g_MapOffset = 0.0;
        g_MapScale = 0.5;
        g_MapOriginX = 1000.0;
        g_MapOriginY = 2000.0;
        auto* upper = new CPit(nullptr, CPoint(100, 100), CPit::kOnGrade);
        g_ShapeList->AddShape(upper);
        auto* lower = new CPit(nullptr, CPoint(300, 100), CPit::kOnGrade);
        g_ShapeList->AddShape(lower);
        auto* pipe = new CPipe(nullptr, CPoint(100, 100));
        pipe->m_StartX = 100;
        pipe->m_StartY = 100;
        pipe->m_EndX = 300;
        pipe->m_EndY = 100;
        g_ShapeList->AddShape(pipe);
        g_ShapeList->ReconnectNetwork(nullptr, 0);
        // A circle of radius 10 units about (200, 50): map radius 20 about (1400, 1900).
        g_BackgroundShapes.AddTail(new CBkgArc(190, 210, 40, 60, 220, 220, 50, 50, 0));
        g_BackgroundShapes.AddTail(new CBkgLine(0, 0, 50, 0, 0));
    }
};

TEST_F(DxfExportTest, PlanIsWrittenThroughTheTemplateInMapUnits)
{
    BuildPlan();
    const std::string path = m_Folder.File("plan");
    m_Document->ExportDxfPlan(path);
    const std::string text = ReadFile(path + ".dxf");   // ".dxf" added to a name without "."
    ASSERT_FALSE(text.empty());

    // The template's head with its leading blanks dropped, its tail up to "EOF".
    EXPECT_EQ(text.rfind("0\nSECTION\n2\nHEADER\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 15), "0\nENDSEC\n0\nEOF\n");
    // First entity: the oldest pit, handle 1000, a circle of radius 4 / 0.5 = 8 at map (1200, 1800).
    const std::size_t entities = text.find("ENTITIES\n");
    ASSERT_NE(entities, std::string::npos);
    const std::string first =
        "  0\nCIRCLE\n  5\n1000\n  8\nPITS\n 10\n1200.000000\n 20\n1800.000000\n 30\n0.0\n 40\n8.000000\n"
        "  0\nTEXT\n  5\n1001\n  8\nPITS_TEXT\n 62\n     7\n";
    EXPECT_EQ(text.substr(entities + 9, first.size()), first);
    EXPECT_EQ(CountOf(text, "\nCIRCLE\n"), 3);   // two pits and the background circle
    EXPECT_EQ(CountOf(text, "\nLINE\n"), 2);     // the pipe and the background line
    EXPECT_EQ(CountOf(text, "  8\nPITS_TEXT\n"), 2);
    EXPECT_EQ(CountOf(text, "  8\nPIPES_TEXT\n"), 0);   // a pipe without a pipe type has no label
    // The pipe from map (1200, 1800) to (1600, 1800).
    EXPECT_NE(text.find("  8\nPIPES\n 10\n1200.000000\n 20\n1800.000000\n 30\n0.0\n 11\n1600.000000\n"),
              std::string::npos);
    EXPECT_NE(text.find("  0\nCIRCLE\n  5\n1005\n  8\nBACKGROUND\n 10\n1400.000000\n 20\n1900.000000\n 30\n0.0\n"
                        " 40\n20.000000\n"),
              std::string::npos);

    // The program's own reader takes every entity back as background: 3 circles, 2 lines, 2 texts.
    DeleteBackgroundShapes();
    DXFfile reader(m_Document.get(), nullptr);
    ASSERT_EQ(reader.ReadBackgroundFile(path + ".dxf"), 1);
    EXPECT_EQ(g_BackgroundShapes.GetCount(), 7);
}

TEST_F(DxfExportTest, PlanAndBackgroundReadByGdal)
{
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogrinfo is not installed";
    BuildPlan();
    const std::string plan = m_Folder.File("plan.dxf");
    m_Document->ExportDxfPlan(plan);
    const std::string background = m_Folder.File("background.dxf");
    m_Document->WriteBackgroundDxf(background);
    for (const auto& [path, features] : {std::pair{plan, 7}, std::pair{background, 2}}) {
        const std::string report = m_Folder.File("ogrinfo.txt");
        const std::string command = "ogrinfo -al -so '" + path + "' > '" + report + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(report);
        EXPECT_NE(ReadFile(report).find("Feature Count: " + std::to_string(features)), std::string::npos)
            << ReadFile(report);
    }
}

TEST_F(DxfExportTest, BackgroundExportWritesArcsCirclesAndClosesTheSections)
{
    BuildPlan();
    g_DxfHandleCounter = 0x20;   // the background export goes on from the current handle
    // An arc of a quarter circle, radius 10 units, from (210, 50) to (200, 40): map radius 20 about
    // (1400, 1900), from 0 to 90 degrees.
    g_BackgroundShapes.AddTail(new CBkgArc(190, 210, 40, 60, 210, 200, 50, 40, 0));
    const std::string path = m_Folder.File("Job.dxf");
    m_Document->WriteBackgroundDxf(path);
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("  0\nCIRCLE\n  5\n20\n  8\nBACKGROUND\n"), std::string::npos);
    EXPECT_NE(text.find("  0\nLINE\n  5\n21\n  8\nBACKGROUND\n"), std::string::npos);
    EXPECT_NE(text.find("  0\nARC\n  5\n22\n  8\nBACKGROUND\n 10\n1400.000000\n 20\n1900.000000\n 30\n0.0\n"
                        " 40\n20.000000\n 50\n0.000000\n 51\n90.000000\n"),
              std::string::npos);
    EXPECT_EQ(CountOf(text, "PITS"), CountOf(ReadFile(PLUVIX_SOURCE_RES_DIR "/template.dxf"), "PITS"));
    EXPECT_EQ(text.substr(text.size() - 15), "0\nENDSEC\n0\nEOF\n");
}

TEST_F(DxfExportTest, MissingTemplateIsReported)
{
    BuildPlan();
    g_ProgramFolder = m_Folder.Path();
    const std::string expected = "Check that TEMPLATE.DXF is in the " + m_Folder.Path() + " directory";
    m_Document->ExportDxfPlan(m_Folder.File("plan.dxf"));
    EXPECT_EQ(m_Services.Messages().Last().text, expected);
    EXPECT_EQ(m_Services.Messages().Last().caption, "ERROR - File not found");
    EXPECT_FALSE(std::ifstream(m_Folder.File("plan.dxf")).good());
    // The background export makes no file either.
    EXPECT_FALSE(m_Document->WriteBackgroundDxf(m_Folder.File("bkg.dxf")));
    EXPECT_FALSE(std::ifstream(m_Folder.File("bkg.dxf")).good());
}

// A drawing that cannot be written whole (here a file-size limit, as a full disk) is named with the
// reason; the earlier drawing keeps its bytes and no partial or empty file is left. A folder marked
// read-only is named as the cause.
TEST_F(DxfExportTest, ExportsThatCannotBeWrittenSaySoAndLeaveTheEarlierFiles)
{
    BuildPlan();
    const std::string plan = m_Folder.File("plan.dxf");
    const std::string background = m_Folder.File("bkg.dxf");
    std::ofstream(plan) << "earlier plan";
    std::ofstream(background) << "earlier background";
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        CHILD_CHECK(!m_Document->WriteDxfPlanFile(plan));
        CHILD_CHECK(m_Services.Messages().Last().text ==
                    "The file " + plan + " could not be written (File too large).  The file on disk is unchanged.");
        CHILD_CHECK(!m_Document->WriteBackgroundDxf(background));
        CHILD_CHECK(m_Services.Messages().Last().text == "The file " + background +
                                                             " could not be written (File too large).  The file on "
                                                             "disk is unchanged.");
        CHILD_CHECK(ReadFile(plan) == "earlier plan");
        CHILD_CHECK(ReadFile(background) == "earlier background");
        CHILD_CHECK(FileNamesIn(m_Folder.Path()) == (std::vector<std::string>{"bkg.dxf", "plan.dxf"}));
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");

    std::filesystem::create_directory(m_Folder.File("locked"));
    const std::string locked = m_Folder.File("locked/plan.dxf");
    ASSERT_EQ(::chmod(m_Folder.File("locked").c_str(), 0555), 0);
    EXPECT_FALSE(m_Document->WriteDxfPlanFile(locked));
    EXPECT_EQ(m_Services.Messages().Last().text,
              "ERROR: You do not have write permission for the folder " + m_Folder.File("locked") + ", so " + locked +
                  " cannot be written there.  If you cannot change permissions please ask your system administrator "
                  "to do if for you.");
    ::chmod(m_Folder.File("locked").c_str(), 0755);
    EXPECT_TRUE(FileNamesIn(m_Folder.File("locked")).empty());

    // With room, the drawing replaces the earlier one.
    EXPECT_TRUE(m_Document->WriteDxfPlanFile(plan));
    EXPECT_EQ(ReadFile(plan).rfind("0\nSECTION\n", 0), 0u);
}

TEST(DxfPlanNames, ProposedAndChosenNames)
{
    EXPECT_EQ(DefaultDxfPlanName("C:\\Jobs\\Site.A\\plan.pvx"), "C:\\Jobs\\Site.dxf");
    EXPECT_EQ(DxfPlanPath("plan"), "plan.dxf");
    EXPECT_EQ(DxfPlanPath("plan.v2"), "plan.v2");
    EXPECT_EQ(DxfPlanPath("/home/a.b/plan"), "/home/a.b/plan.dxf");
}

} // namespace
