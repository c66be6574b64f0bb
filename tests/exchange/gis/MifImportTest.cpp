// The MapInfo MIF/MID set import: a network exported as a MIF set and read back into an empty
// project, the sub-catchment lag columns, and damaged or refused sets that leave the project as it
// was.

#include "exchange/ExchangeFixture.h"

#include "app/VessaDoc.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ImportRow.h"
#include "exchange/gis/MifExport.h"
#include "exchange/gis/MifImport.h"
#include "exchange/gis/ShapefileImport.h"
#include "model/Globals.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace exchangefixture;

const std::string kCoordSys = "CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)";

class MifImportTest : public GisImportTest {
protected:
    // The fixture network with a survey point, a service crossing and an overflow route from the pit
    // to the outlet, exported as a MIF set with a non-earth coordinate system.
    Network BuildAndExport()
    {
        Network network = BuildNetwork(1);
        network.pipe->m_SurveyChainages = {40.0f};
        network.pipe->m_SurveyLevels = {12.5f};
        network.pipe->m_ServiceChainages = {20.0f};
        network.pipe->m_ServiceLevels = {9.1f};
        network.pipe->m_ServiceHeights = {0.3f};
        network.pit->m_MinorSafeDepth = 0.2f;
        auto* route = new COverflowRoute();
        route->SetName("R1");
        route->m_Id = 5;
        route->m_UpstreamNode = network.pit;
        route->m_DownstreamNode = network.out;
        g_ShapeList->AddShape(route);
        g_ShapeList->BuildTopology(0);
        std::string failed;
        EXPECT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kDefaultMifHeader + kCoordSys + "\n", "", failed)) << failed;
        return network;
    }

    std::string Snapshot()
    {
        const std::string path = m_Folder.File("snapshot" + std::to_string(m_Snapshots++) + ".xml");
        EXPECT_TRUE(m_Document->WriteXmlFile(path));
        return ReadFile(path);
    }

    int m_Snapshots = 0;
};

TEST_F(MifImportTest, ExportedSetComesBackIntoAnEmptyProject)
{
    BuildAndExport();
    EmptyProject(*m_Document);

    EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Pipes.mif"), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
    EXPECT_TRUE(m_Services.Reports().Reports().empty());
    EXPECT_EQ(g_ShapeList->CountElements(), 5);
    EXPECT_EQ(g_NetworkFromGis, 1);
    // The node layer's header lines before "Columns" become the project's header text.
    EXPECT_EQ(m_Document->m_MapInfoHeader, kDefaultMifHeader + kCoordSys + "\n");

    // The fit sets the transform the network was exported with (see the fixture).
    EXPECT_DOUBLE_EQ(g_MapOffset, 50.0);
    EXPECT_NEAR(g_MapScale, 15.0, 1e-5);
    EXPECT_NEAR(g_MapOriginX, 1000.0, 1e-3);
    EXPECT_NEAR(g_MapOriginY, 2000.0, 1e-3);

    auto* pit = dynamic_cast<CPit*>(g_ShapeList->FindByName("P1"));
    auto* out = dynamic_cast<Node*>(g_ShapeList->FindByName("Out"));
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1"));
    auto* catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName("C1"));
    auto* route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName("R1"));
    ASSERT_TRUE(pit && out && pipe && catchment && route);
    ExpectFixtureNetworkBack(out, pit, pipe, catchment);
    // Ids: the node and route layers carry them. Loss: the pipe builder is given none and the
    // sub-catchment builder has no id cell, so those take new ids.
    EXPECT_EQ(out->m_Id, 1);
    EXPECT_EQ(pit->m_Id, 2);
    EXPECT_EQ(route->m_Id, 5);
    EXPECT_NE(catchment->m_Id, 4);
    EXPECT_EQ(pit->m_PitKind, CPit::kSag);
    EXPECT_FLOAT_EQ(pit->m_FullDepth, 0.3f);
    EXPECT_FLOAT_EQ(pit->m_BlockingFactor, 0.5f);
    EXPECT_FLOAT_EQ(pit->FullPondVolume(), 2.0f);
    EXPECT_EQ(pit->m_ImportedWithFamilies, 1);
    // Loss: the layer has no column for the safe ponding depths.
    EXPECT_FLOAT_EQ(pit->m_MinorSafeDepth, 99999.0f);
    EXPECT_EQ(pipe->m_SizeIndex, 0);
    EXPECT_FLOAT_EQ(catchment->m_PavedTime, 5.0f);
    EXPECT_FLOAT_EQ(catchment->m_GrassedTime, 10.0f);

    // The route joins the pit to the outlet with a polyline: its vertex chain runs from the
    // downstream end (first vertex) to the upstream end (last vertex).
    EXPECT_EQ(route->m_UpstreamNode, pit);
    EXPECT_EQ(route->m_DownstreamNode, out);
    ASSERT_NE(route->GetFirstVertex(), nullptr);
    EXPECT_NEAR(route->GetFirstVertex()->m_X, 1250.0, 1e-3);
    EXPECT_NEAR(route->GetFirstVertex()->m_Y, 200.0, 1e-3);
    EXPECT_NEAR(route->GetLastVertex()->m_X, 50.0, 1e-3);
    EXPECT_NEAR(route->GetLastVertex()->m_Y, 50.0, 1e-3);
}

// A DXF drawing of the set's base name comes in as the background, in the place it was written from
// once the fit has set the export's transform again (the fixture's: offset 50, scale 15, origin
// (1000, 2000); the line from the pit to the outlet, (50, 50) to (1250, 200) in the drawing).
TEST_F(MifImportTest, DrawingBesideTheSetComesBackAsBackground)
{
    BuildAndExport();
    g_ProgramFolder = PLUVIX_SOURCE_RES_DIR;
    g_BackgroundShapes.AddTail(new CBkgLine(50, 50, 1250, 200, 0));
    m_Document->WriteBackgroundDxf(m_Base + ".dxf");
    EmptyProject(*m_Document);
    DeleteBackgroundShapes();
    g_ShowBackground = 0;

    EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
    EXPECT_EQ(g_ShowBackground, 1);
    ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
    auto* line = dynamic_cast<CBkgLine*>(*g_BackgroundShapes.begin());
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->m_X1, 50.0, 1e-6);
    EXPECT_NEAR(line->m_Y1, 50.0, 1e-6);
    EXPECT_NEAR(line->m_X2, 1250.0, 1e-6);
    EXPECT_NEAR(line->m_Y2, 200.0, 1e-6);
    DeleteBackgroundShapes();
}

// A second import of the same set into the project that holds it finds every element again.
TEST_F(MifImportTest, ImportIntoTheProjectThatWroteItChangesNothing)
{
    BuildAndExport();
    m_Document->m_MapInfoHeader = kDefaultMifHeader + kCoordSys + "\n";
    const std::string before = Snapshot();
    EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 5);
    EXPECT_DOUBLE_EQ(g_MapScale, 15.0);
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1"));
    ASSERT_TRUE(pipe);
    // The pipe row removes the pipe's survey points and crossings; the survey and service layers
    // bring them back.
    EXPECT_EQ(pipe->m_SurveyChainages.size(), 1u);
    EXPECT_EQ(pipe->m_ServiceChainages.size(), 1u);
}

// Damaged sets and refused imports into an empty project: each ends with its message and leaves the
// project as it was, with no element, the identity transform and the old header text.
TEST_F(MifImportTest, DamagedSetsAreRefusedWithTheProjectUnchanged)
{
    auto replace = [this](const char* layer, const std::string& from, const std::string& to) {
        const std::string path = m_Base + layer;
        std::string text = ReadFile(path);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteFile(path, text);
    };
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"pipe of three vertices",
         [&] { replace("_Pipes.mif", "Pline\n  2\n", "Pline\n  3\n1000 2000\n"); },
         Format(kMifImportPipePolylineMessage, 1, 3)},
        {"route of three vertices",
         [&] { replace("_OverflowRoutes.mif", "Pline\n  2\n", "Pline 3\n1000 2000\n"); },
         Format(kMifImportRoutePolylineMessage, 1, 3)},
        {"node column missing",
         [&] { replace("_Nodes.mif", "  BoltDnLid char (3)\n", ""); },
         "ERROR: The field 'BoltDnLid' was not found in the file " + m_Base + "_Nodes.mif"},
        {"catchment column missing",
         [&] { replace("_Catchments.mif", "  GutQFactor char (6)\n", ""); },
         "ERROR: The field 'GutQFactor' was not found in the file " + m_Base + "_Catchments.mif"},
        {"pipe layer missing",
         [&] { std::filesystem::remove(m_Base + "_Pipes.mif"); },
         Format(kMifImportOpenFailedMessage, (m_Base + "_Pipes.mif").c_str())},
        {"route rows missing",
         [&] { std::filesystem::remove(m_Base + "_OverflowRoutes.mid"); },
         Format(kMifImportInUseMessage, (m_Base + "_OverflowRoutes.mid").c_str())},
        {"non-plotting object",
         [&] { replace("_Nodes.mif", "Data\n\n", "Data\n\nnone\n"); },
         kMifImportNonPlottingMessage},
        {"one node only",
         [&] {
             const std::string mif = ReadFile(m_Base + "_Nodes.mif");
             WriteFile(m_Base + "_Nodes.mif", mif.substr(0, mif.rfind("Point")));
             const std::string mid = ReadFile(m_Base + "_Nodes.mid");
             WriteFile(m_Base + "_Nodes.mid", mid.substr(0, mid.find('\n') + 1));
         },
         kShapefileImportTooFewNodesMessage},
        // A row lost from a ".mid" file would pair every later object with the wrong row.
        {"node row missing",
         [&] {
             const std::string mid = ReadFile(m_Base + "_Nodes.mid");
             WriteFile(m_Base + "_Nodes.mid", mid.substr(mid.find('\n') + 1));
         },
         Format(kMifImportRowsDoNotMatchMessage, (m_Base + "_Nodes.mif").c_str(), (m_Base + "_Nodes.mid").c_str())},
        // An id the program cannot count on from (2147483647 + 1 overflowed) stops the import on its row.
        {"id out of range",
         [&] {
             std::string mid = ReadFile(m_Base + "_Nodes.mid");
             const std::size_t from = mid.find("\",") + 2;
             mid.replace(from, mid.find(',', from) - from, "2147483647");
             WriteFile(m_Base + "_Nodes.mid", mid);
         },
         Format("ERROR: Line 1 of %s holds the number 2.14748e+09, which is out of range.  The file was not imported.",
                (m_Base + "_Nodes.mid").c_str())},
        {"extra catchment row",
         [&] {
             WriteFile(m_Base + "_Catchments.mid", ReadFile(m_Base + "_Catchments.mid") + "\"C9\",9,\"1\"\n");
         },
         Format(kMifImportRowsDoNotMatchMessage, (m_Base + "_Catchments.mif").c_str(),
                (m_Base + "_Catchments.mid").c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Document->DeleteContents();
        BuildAndExport();
        c.damage();
        EmptyProject(*m_Document);
        m_Document->m_MapInfoHeader = kDefaultMifHeader;
        m_Services.Messages().Clear();

        EXPECT_EQ(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
        ASSERT_EQ(m_Services.Messages().Count(), 1);
        EXPECT_EQ(m_Services.Messages().Texts()[0], c.message);
        EXPECT_EQ(g_ShapeList->CountElements(), 0);
        EXPECT_DOUBLE_EQ(g_MapScale, 1.0);
        EXPECT_EQ(m_Document->m_MapInfoHeader, kDefaultMifHeader);
        EXPECT_EQ(g_NetworkFromGis, 0);
    }
}

// A position the set cannot hold: a coordinate that is not finite or beyond a thousand million, or one
// that the map transform would carry beyond it (the fixture's scale 15: map y -7e7 lands at drawing
// 50 + (7e7 + 2000) * 15, about 1.05e9). The set is refused on the line of the ".mif" file that holds
// it, and the project is as it was, whether it held the network (imported from the set before it was
// damaged) or was empty.
TEST_F(MifImportTest, PositionsOutOfRangeAreRefusedOnTheirLine)
{
    struct Position {
        const char* layer;
        const char* object;  // the position's line is the first that begins with this, or a line after it
        int linesAfter;
        int word;            // 0 for x, 1 for y
    };
    const Position node{"_Nodes.mif", "Point ", 0, 1};
    const Position pipeVertex{"_Pipes.mif", "Pline\n", 3, 1};  // the second vertex of the polyline
    const Position catchment{"_Catchments.mif", "Point ", 0, 0};
    const Position survey{"_Survey.mif", "Point ", 0, 1};
    struct Case {
        Position position;
        const char* number;
        const char* named;  // as the message gives it
    };
    std::vector<Case> cases;
    for (const Position& position : {node, pipeVertex, catchment, survey})
        for (const auto& [number, named] : {std::pair{"1e20", "1e+20"}, std::pair{"nan", "nan"}, std::pair{"inf", "inf"}})
            cases.push_back({position, number, named});
    cases.push_back({pipeVertex, "-7e7", "-7e+07"});

    BuildAndExport();
    for (const bool intoEmptyProject : {false, true}) {
        EmptyProject(*m_Document);
        m_Services.Messages().Clear();
        if (!intoEmptyProject) {
            ASSERT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
        }
        ASSERT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        const std::string before = Snapshot();
        const double scale = g_MapScale;
        const std::string header = m_Document->m_MapInfoHeader;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.position.layer) + " " + c.number + (intoEmptyProject ? " into an empty project" : ""));
            const std::string path = m_Base + c.position.layer;
            const std::string clean = ReadFile(path);
            std::string mif = clean;
            std::size_t start = mif.find(c.position.object);
            ASSERT_NE(start, std::string::npos);
            for (int k = 0; k < c.position.linesAfter; ++k) start = mif.find('\n', start) + 1;
            const std::size_t end = mif.find('\n', start);
            std::vector<std::string> words;
            for (std::size_t at = mif.find_first_not_of(' ', start); at < end; at = mif.find_first_not_of(' ', at)) {
                const std::size_t to = std::min(mif.find(' ', at), end);
                words.push_back(mif.substr(at, to - at));
                at = to;
            }
            const std::size_t first = words[0] == "Point" ? 1 : 0;
            ASSERT_EQ(words.size(), first + 2);
            words[first + static_cast<std::size_t>(c.position.word)] = c.number;
            std::string line = words[0];
            for (std::size_t k = 1; k < words.size(); ++k) line += " " + words[k];
            mif.replace(start, end - start, line);
            WriteFile(path, mif);
            const long lineNumber = 1 + std::count(mif.begin(), mif.begin() + static_cast<long>(start), '\n');

            m_Services.Messages().Clear();
            EXPECT_EQ(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
            EXPECT_EQ(m_Services.Messages().Texts(),
                      std::vector<std::string>{Format("ERROR: Line %ld of %s holds the number %s, which is out of "
                                                      "range.  The file was not imported.",
                                                      lineNumber, path.c_str(), c.named)});
            EXPECT_EQ(Snapshot(), before);
            EXPECT_DOUBLE_EQ(g_MapScale, scale);
            EXPECT_EQ(m_Document->m_MapInfoHeader, header);
            WriteFile(path, clean);
        }
    }
}

TEST_F(MifImportTest, RefusedBeforeAnyFileIsRead)
{
    BuildAndExport();
    const std::string before = Snapshot();

    EXPECT_EQ(m_Document->ImportMifSet(m_Folder.File("Job.mif")), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), kMifImportNoUnderscoreMessage);

    // A Rational Method default model: nothing is read.
    auto* rational = new COkrimLossModel();
    rational->m_Type = 4;
    g_HydrologicalModels.AddTail(rational);
    CLossModel* okrim = g_DefaultHydrologicalModel;
    g_DefaultHydrologicalModel = rational;
    EXPECT_EQ(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), kMifImportNeedsOkrimModelMessage);
    EXPECT_EQ(m_Document->OnImportMapinfo(), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), kMifImportNeedsOkrimModelMessage);
    g_DefaultHydrologicalModel = okrim;

    g_PitDataFormat = 0;
    EXPECT_EQ(m_Document->OnImportMapinfo(), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), kShapefileImportOldPitFormatMessage);
    g_PitDataFormat = 1;
    EXPECT_EQ(Snapshot(), before);
}

// A hand-written set: two nodes and one sub-catchment per case, no links. The lag column read is the
// lag factor when a gutter length is given, else the lag time; an empty quoted field is an empty cell.
// The row gives lag time 10 and lag factor 0.8 (a lag factor lies in 0 to 1 for the row check).
TEST_F(MifImportTest, SubCatchmentTakesLagFactorOnlyWithAGutterLength)
{
    const std::string header = std::string(kDefaultMifHeader) + kCoordSys + "\n";
    const std::string nodes =
        header +
        "Columns 13\n  Name char (11)\n  PLUVIXid decimal (5,0)\n  Type char (16)\n"
        "  Family char (100)\n  Size char (100)\n  PondingVol char (8)\n  Ku char (5)\n"
        "  SurfaceEl char (8)\n  PondDepth char (5)\n  BaseFlow char (6)\n"
        "  BlockFactr char (4)\n  BoltDnLid char (3)\n  HGL_ char (8)\nData\n\n"
        "Point 100.0 200.0\nPoint 180.0 190.0\n";
    const std::string nodeRows = "\"A\",0,\"Node\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"10\",\"N/A\",\"0\",\"N/A\",\"N/A\",\"N/A\"\n"
                                 "\"B\",0,\"Node\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"9\",\"N/A\",\"0\",\"N/A\",\"N/A\",\"N/A\"\n";
    const std::string empty = header + "Columns 1\n  Elev char (8)\nData\n\n";
    const std::string pipes = header +
                              "Columns 11\n  Name char (11)\n  PLUVIXid decimal (5,0)\n  Length char (7)\n"
                              "  UpStreamIL char (8)\n  DownStrmIL char (8)\n  Slope_pct char (6)\n  Type char (100)\n"
                              "  NomDia char (20)\n  Roughness char (5)\n  Status char (8)\n  NumPipes char (3)\nData\n\n";
    const std::string routes = header +
                               "Columns 12\n  Name char (11)\n  PLUVIXid decimal (5,0)\n  TravelTime char (5)\n"
                               "  SpillLevel char (9)\n  CrestLen char (6)\n  WeirCoeff char (4)\n"
                               "  CrossSect char (100)\n  SafeDmajor char (6)\n  SafeDminor char (6)\n"
                               "  SafeDxV char (5)\n  Slope_pct char (5)\n  pctDS_Area char (5)\nData\n\n";
    const std::string catchments =
        header +
        "Columns 24\n  Name char (11)\n  PLUVIXid decimal (5,0)\n  Area_ha char (9)\n"
        "  PavedPct char (5)\n  GrassedPct char (5)\n  SuppPct char (5)\n"
        "  PavedTime char (4)\n  GrassTime char (4)\n  SuppTime char (4)\n"
        "  PavedLen char (6)\n  GrassedLen char (6)\n  SuppLen char (6)\n"
        "  PavedSlope char (5)\n  GrassSlope char (5)\n  SuppSlope char (5)\n"
        "  PavedRough char (7)\n  GrassRough char (7)\n  SuppRough char (7)\n"
        "  LagTime char (4)\n  LagFactor char (4)\n  GutterLen char (6)\n"
        "  GutSlope char (6)\n  GutQFactor char (6)\n  Flow_ char (7)\nData\n\n"
        "Point 100.0 200.0\n";
    struct Case {
        const char* gutter;
        float lag;  // lag time 10 or lag factor 0.8, by the gutter length
    };
    for (const Case& c : {Case{"", 10.0f}, Case{"50", 0.8f}}) {
        SCOPED_TRACE(c.gutter);
        EmptyProject(*m_Document);
        WriteFile(m_Base + "_Nodes.mif", nodes);
        WriteFile(m_Base + "_Nodes.mid", nodeRows);
        WriteFile(m_Base + "_Pipes.mif", pipes);
        WriteFile(m_Base + "_Pipes.mid", "");
        WriteFile(m_Base + "_OverflowRoutes.mif", routes);
        WriteFile(m_Base + "_OverflowRoutes.mid", "");
        WriteFile(m_Base + "_Survey.mif", empty);
        WriteFile(m_Base + "_Survey.mid", "");
        WriteFile(m_Base + "_Catchments.mif", catchments);
        WriteFile(m_Base + "_Catchments.mid", std::string("\"C1\",0,\"2\",\"50\",\"30\",\"20\",\"5\",\"10\",\"8\",") +
                                                  "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"10\",\"0.8\",\"" +
                                                  c.gutter + "\",\"\",\"\",\"N/A\"\n");
        EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
        EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        auto* catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName("C1"));
        ASSERT_TRUE(catchment) << (m_Services.Reports().Reports().empty() ? "" : m_Services.Reports().Reports()[0].text);
        EXPECT_EQ(catchment->m_Node, g_ShapeList->FindByName("A"));
        EXPECT_FLOAT_EQ(catchment->m_Area, 2.0f);
        EXPECT_FLOAT_EQ(catchment->m_LagTime, c.lag);
        m_Services.Messages().Clear();
    }
}

// Every pit the node builder makes or updates records whether its row was read in the pit-family
// layout (cells 2 and 3 family and size) or in the old layout (cells 2 to 4 capacity coefficients).
TEST_F(MifImportTest, PitRecordsWhetherItWasImportedWithPitFamilies)
{
    struct Case {
        int format;
        std::vector<const char*> cells;  // from cell 0
        int expected;
    };
    const std::vector<Case> cases = {
        {1, {"PX", "Sag", "Fam", "S1", "1", "1.5", "10", "0.2", "0", "0.5", "100", "200"}, 1},
        {0, {"PY", "Sag", "0.1", "0.2", "0.3", "", "1", "1.5", "10", "0", "0.5", "100", "200"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        g_PitDataFormat = c.format;
        ImportRow row;
        for (std::size_t i = 0; i < c.cells.size(); ++i) row.SetCell(static_cast<int>(i), c.cells[i]);
        std::string report;
        m_Document->ImportNodeRecord(row, report, true);
        auto* pit = dynamic_cast<CPit*>(g_ShapeList->FindByName(c.cells[0]));
        ASSERT_TRUE(pit) << report;
        EXPECT_EQ(pit->m_ImportedWithFamilies, c.expected);
    }
    g_PitDataFormat = 1;
}

// Lines are read whole, however long: a node layer with an extra column of 1500 characters in every
// row keeps each row with its object, and a long coordinate-system line stays whole in the header.
TEST_F(MifImportTest, LongLinesAreReadWhole)
{
    BuildAndExport();
    const std::string longText(1500, 'x');
    std::string mif = ReadFile(m_Base + "_Nodes.mif");
    mif.replace(mif.find("  HGL_ char (8)\n"), std::string("  HGL_ char (8)\n").size(),
                "  HGL_ char (8)\n  Notes char (254)\n");
    const std::string longCoordSys = kCoordSys + " " + std::string(1200, ' ') + "\n";
    mif.replace(mif.find(kCoordSys + "\n"), kCoordSys.size() + 1, longCoordSys);
    WriteFile(m_Base + "_Nodes.mif", mif);
    std::string mid = ReadFile(m_Base + "_Nodes.mid");
    for (std::size_t at = mid.find('\n'); at != std::string::npos; at = mid.find('\n', at + longText.size() + 4)) {
        mid.insert(at, ",\"" + longText + "\"");
    }
    WriteFile(m_Base + "_Nodes.mid", mid);
    EmptyProject(*m_Document);

    EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
    EXPECT_EQ(g_ShapeList->CountElements(), 5);
    EXPECT_EQ(g_ShapeList->FindByName("Out")->m_Id, 1);
    EXPECT_EQ(dynamic_cast<Node*>(g_ShapeList->FindByName("P1"))->m_SurfaceLevelText, "12.0");
    EXPECT_EQ(m_Document->m_MapInfoHeader, kDefaultMifHeader + longCoordSys);
}

// A "Line" object gives both ends on one line, in the pipe layer and in the route layer alike.
TEST_F(MifImportTest, LineObjectsAreReadInBothLinkLayers)
{
    BuildAndExport();
    for (const char* layer : {"_Pipes.mif", "_OverflowRoutes.mif"}) {
        std::string mif = ReadFile(m_Base + layer);
        const std::size_t at = mif.find("Pline\n  2\n");
        ASSERT_NE(at, std::string::npos);
        const std::size_t first = at + std::string("Pline\n  2\n").size();
        const std::size_t second = mif.find('\n', first) + 1;
        const std::size_t end = mif.find('\n', second) + 1;
        const std::string line = "Line " + mif.substr(first, second - first - 1) + " " +
                                 mif.substr(second, end - second - 1) + "\n";
        mif.replace(at, end - at, line);
        WriteFile(m_Base + layer, mif);
    }
    EmptyProject(*m_Document);
    EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1"));
    auto* route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName("R1"));
    ASSERT_TRUE(pipe && route);
    EXPECT_EQ(pipe->m_UpstreamNode, g_ShapeList->FindByName("P1"));
    EXPECT_EQ(pipe->m_DownstreamNode, g_ShapeList->FindByName("Out"));
    EXPECT_EQ(route->m_UpstreamNode, g_ShapeList->FindByName("P1"));
    EXPECT_EQ(route->m_DownstreamNode, g_ShapeList->FindByName("Out"));
}

TEST_F(MifImportTest, CheckMifFieldsFindsNamesInAnyCaseAndRewinds)
{
    const std::string path = m_Folder.File("fields.mif");
    WriteFile(path, "Columns 2\n  SURFACEEL char (8)\n  Elev char (8)\n");
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(CheckMifFields(path, file, {"SurfaceEL", "elev"}));
    std::string first;
    std::getline(file, first);
    EXPECT_EQ(first, "Columns 2");
    EXPECT_FALSE(CheckMifFields(path, file, {"Elev", "Ku", "BaseFlow"}));
    EXPECT_EQ(m_Services.Messages().Texts(),
              std::vector<std::string>{"ERROR: The field 'Ku' was not found in the file " + path});
}

// A folder or a named pipe that bears the name of the set's background drawing is no drawing: the
// import finishes (the DXF library reads a folder as a file that never ends, and a pipe waits for a
// writer) and passes it over as it passes over a drawing that is not there, without a word.
TEST_F(MifImportTest, FolderOrPipeNamedLikeTheDrawingIsPassedOver)
{
    BuildAndExport();
    WithNonFileAt(m_Base + ".dxf", [&] {
        EmptyProject(*m_Document);
        g_ShowBackground = 0;
        m_Services.Messages().Clear();
        {
            const FinishWithin deadline(30, "the import of a set beside a folder or a pipe named like its drawing");
            EXPECT_NE(m_Document->ImportMifSet(m_Base + "_Nodes.mif"), 0u);
        }
        EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        EXPECT_EQ(g_ShapeList->CountElements(), 5);
        EXPECT_TRUE(g_BackgroundShapes.IsEmpty());
        EXPECT_EQ(g_ShowBackground, 0);
    });
}

} // namespace
