// The six-layer MapInfo set: the header text and column declarations of each ".mif" file, the
// objects in map coordinates and the MID rows, the coordinate systems to choose from, the export
// command's projection question, and result columns carried over from an earlier export.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/TwoNodeNetwork.h"
#include "app/VessaDoc.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ExportCommands.h"
#include "exchange/gis/MifExport.h"
#include "exchange/gis/ShapefileExport.h"
#include "platform/Scripted.h"
#include "hydrology/Catchment.h"
#include "overflow/OverflowRoute.h"
#include "structures/Headwall.h"
#include "platform/Files.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

const std::string kHeader = std::string(kDefaultMifHeader) + "CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n";

// The pipe layer's declarations with a result suffix, as the layout of the pipe layer gives them.
std::string PipeDeclarations(int count, const std::string& carried, const std::string& suffix)
{
    return "Columns " + std::to_string(count) +
           "\n  Name char (11)\n  PLUVIXid decimal (5,0)\n"
           "  Length char (7)\n  UpStreamIL char (8)\n  DownStrmIL char (8)\n"
           "  Slope_pct char (6)\n  Type char (100)\n  NomDia char (20)\n"
           "  Roughness char (5)\n  Status char (8)\n  NumPipes char (3)\n" +
           carried + "  Flow_" + suffix + " char (7)\n  V_" + suffix + " char(5)\nData\n\n";
}

class MifExportTest : public exchangefixture::GisExportTest {};

TEST_F(MifExportTest, GoldenPipeSurveyServiceAndEmptyLayers)
{
    m_Network.pipe->m_SurveyChainages = {25.0f};
    m_Network.pipe->m_SurveyLevels = {12.5f};
    m_Network.pipe->m_ServiceChainages = {10.0f};
    m_Network.pipe->m_ServiceLevels = {9.1f};
    m_Network.pipe->m_ServiceHeights = {0.3f};
    std::string failed;
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kHeader, "", failed));

    // Map coordinates: X = (x - 100) / 2 + 1000, Y = (100 - y) / 2 + 5000. The pipe runs from drawing
    // (10, 10) to (60, 10): map (955, 5045) to (980, 5045), each "%10lf"; the survey point at chainage
    // 25 lies at (967.5, 5045), the crossing at chainage 10 at (960, 5045), each "%.6f".
    EXPECT_EQ(ReadText(m_Base + "_Pipes.mif"), kHeader + PipeDeclarations(13, "", "") +
                                                   "Pline\n  2\n955.000000 5045.000000\n980.000000 5045.000000\n");
    // Without results both result columns read "N/A". Length 50 m "%.2f", inverts "%.3f", slope
    // (10 - 9.5) / 50 = 1 % "%.2f".
    const std::string pipeRow = ReadText(m_Base + "_Pipes.mid");
    const std::string rowStart = "\"P1\"," + std::to_string(m_Network.pipe->m_Id) + ",\"50.00\",\"10.000\",\"9.500\",\"1.00\",";
    EXPECT_EQ(pipeRow.substr(0, rowStart.size()), rowStart);
    const std::string rowEnd = ",\"N/A\",\"N/A\"\n";
    ASSERT_GE(pipeRow.size(), rowEnd.size());
    EXPECT_EQ(pipeRow.substr(pipeRow.size() - rowEnd.size()), rowEnd);
    EXPECT_EQ(std::count(pipeRow.begin(), pipeRow.end(), '\n'), 1);

    EXPECT_EQ(ReadText(m_Base + "_Survey.mif"),
              kHeader + "Columns 1\n  Elev char (8)\nData\n\nPoint 967.500000 5045.000000\n");
    EXPECT_EQ(ReadText(m_Base + "_Survey.mid"), "\"12.5\"\n");
    EXPECT_EQ(ReadText(m_Base + "_Services.mif"),
              kHeader + "Columns 2\n  BottomEl char (8)\n  ServHt char (6)\nData\n\nPoint 960.000000 5045.000000\n");
    EXPECT_EQ(ReadText(m_Base + "_Services.mid"), "\"9.1\",\"0.3\"\n");

    // Layers without elements still get both files: a header, the declarations and no rows.
    EXPECT_EQ(ReadText(m_Base + "_Catchments.mif"),
              kHeader +
                  "Columns 24\n  Name char (11)\n  PLUVIXid decimal (5,0)\n  Area_ha char (9)\n"
                  "  PavedPct char (5)\n  GrassedPct char (5)\n  SuppPct char (5)\n"
                  "  PavedTime char (4)\n  GrassTime char (4)\n  SuppTime char (4)\n"
                  "  PavedLen char (6)\n  GrassedLen char (6)\n  SuppLen char (6)\n"
                  "  PavedSlope char (5)\n  GrassSlope char (5)\n  SuppSlope char (5)\n"
                  "  PavedRough char (7)\n  GrassRough char (7)\n  SuppRough char (7)\n"
                  "  LagTime char (4)\n  LagFactor char (4)\n  GutterLen char (6)\n"
                  "  GutSlope char (6)\n  GutQFactor char (6)\n  Flow_ char (7)\nData\n\n");
    EXPECT_EQ(ReadText(m_Base + "_Catchments.mid"), "");
    EXPECT_EQ(ReadText(m_Base + "_OverflowRoutes.mif"),
              kHeader +
                  "Columns 18\n  Name char (11)\n  PLUVIXid decimal (5,0)\n"
                  "  TravelTime char (5)\n  SpillLevel char (9)\n  CrestLen char (6)\n"
                  "  WeirCoeff char (4)\n  CrossSect char (100)\n  SafeDmajor char (6)\n"
                  "  SafeDminor char (6)\n  SafeDxV char (5)\n  Slope_pct char (5)\n"
                  "  pctDS_Area char (5)\n  US_IL char (8)\n  DS_IL char(8)\n  Length char(8)\n"
                  "  Flow_ char (8)\n  D_ char (5)\n  DxV_ char (5)\nData\n\n");
    const std::string nodes = ReadText(m_Base + "_Nodes.mif");
    EXPECT_EQ(nodes.substr(0, kHeader.size() + 11), kHeader + "Columns 13\n");
    EXPECT_NE(nodes.find("  BlockFactr char (4)\n  BoltDnLid char (3)\n  HGL_ char (8)\nData\n\n"), std::string::npos);
}

TEST_F(MifExportTest, CoordSysLinesOfTheProjectionTable)
{
    struct Case {
        int category, member;
        const char* line;
    };
    // Zone 47 has central meridian 99, 6 more per zone: zone 56 (member 9) 99 + 54 = 153; zone 58 165.
    const Case cases[] = {
        {0, 0, "CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)"},
        {1, 0,
         "CoordSys Earth Projection 8, 12, \"m\", 99, 0, 0.9996, 500000, 10000000 Bounds (-7745874.38492,1999.40969607) "
         "(8745874.38492,19998000.5903)"},
        {2, 11,
         "CoordSys Earth Projection 8, 13, \"m\", 165, 0, 0.9996, 500000, 10000000 Bounds (-7745874.38492,1999.40969607) "
         "(8745874.38492,19998000.5903)"},
        {3, 9,
         "CoordSys Earth Projection 8, 33, \"m\", 153, 0, 0.9996, 500000, 10000000 Bounds (-7745844.29605,2035.05684549) "
         "(8745844.29605,19997964.9432)"},
        {4, 0,
         "CoordSys Earth Projection 8, 12, \"m\", 149.0092948333, 0, 1.000086, 200000, 4510193.4939000001 Bounds "
         "(-8049883.48351,-5492668.06908) (8449883.48351,14513055.0569)"},
        {4, 1,
         "CoordSys Earth Projection 8, 12, \"m\", 141, 0, 0.99994, 300000, 5000000 Bounds (-7948679.1041,-5001401.27078) "
         "(8548679.1041,15001401.2708)"},
        {4, 8,
         "CoordSys Earth Projection 8, 12, \"m\", 155, 0, 0.99994, 300000, 5000000 Bounds (-7948679.1041,-5001401.27078) "
         "(8548679.1041,15001401.2708)"},
        {3, 12, ""},
        {5, 0, ""},
        {0, -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MapProjectionCoordSys(c.category, c.member), c.line) << c.category << "/" << c.member;
    EXPECT_EQ(MapProjectionMembers(3)[9], "MGA Zone 56 (GDA 94)");
    EXPECT_EQ(MapProjectionMembers(4)[8], "NSW Integrated Survey Grid (ISG) Zone 56/3");
    EXPECT_EQ(MapProjectionCategories().size(), 5u);
}

TEST_F(MifExportTest, CommandAsksForAProjectionOnceAndKeepsIt)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    for (int i = 0; i < 2; ++i) {
        services.Messages().QueueAnswer(IDYES);
        services.Files().QueuePath(m_Folder.File("New.mif"));
    }
    int asked = 0;
    services.Dialogs().RegisterDialog("CMapProjectionDlg", [&](CDialogData& data) {
        ++asked;
        auto& projection = static_cast<CMapProjectionData&>(data);
        projection.m_Category = 3;
        projection.m_Member = 9;
        return IDOK;
    });
    const std::string zone56 =
        "CoordSys Earth Projection 8, 33, \"m\", 153, 0, 0.9996, 500000, 10000000 Bounds (-7745844.29605,2035.05684549) "
        "(8745844.29605,19997964.9432)\n";
    m_Document.OnExportMapinfo();
    EXPECT_EQ(m_Document.m_MapInfoHeader, kDefaultMifHeader + zone56);
    m_Document.OnExportMapinfo();
    EXPECT_EQ(asked, 1);
    const std::string pipes = ReadText(m_Folder.File("New_Pipes.mif"));
    EXPECT_EQ(pipes.substr(0, m_Document.m_MapInfoHeader.size() + 10), m_Document.m_MapInfoHeader + "Columns 13");
    EXPECT_EQ(pipes.find("CoordSys", pipes.find("CoordSys") + 1), std::string::npos);
}

TEST_F(MifExportTest, CancelledProjectionWritesNothing)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    services.Messages().QueueAnswer(IDYES);
    services.Files().QueuePath(m_Folder.File("New.mif"));
    services.Dialogs().RegisterDialog("CMapProjectionDlg", [](CDialogData&) { return IDCANCEL; });
    m_Document.OnExportMapinfo();
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File("New_Pipes.mif")));
    EXPECT_EQ(m_Document.m_MapInfoHeader, kDefaultMifHeader);
}

TEST_F(MifExportTest, ResultColumnsOfAnEarlierSetAreCarriedOver)
{
    // An earlier export with suffix "A": P1's flow 0.5 and velocity 1.2 in fields 11 and 12.
    const std::string id = std::to_string(m_Network.pipe->m_Id);
    WriteText(m_Base + "_Pipes.mif", kHeader + PipeDeclarations(13, "", "A"));
    WriteText(m_Base + "_Pipes.mid",
              "\"P1\"," + id + ",\"50.00\",\"10.000\",\"9.500\",\"1.00\",\"T\",\"375\",\"0.6\",\"New\",\"1\",\"0.500\",\"1.2\"\n");
    std::string failed;
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base + "Old", kHeader, "", failed)); // the other layers, empty of rows
    for (const char* layer : {"_Nodes", "_OverflowRoutes", "_Catchments"})
        for (const char* extension : {".mif", ".mid"})
            std::filesystem::copy_file(m_Base + "Old" + layer + extension, m_Base + layer + extension);
    // The node layer's rows, one per node in chain order (newest first).
    WriteText(m_Base + "_Nodes.mid", "\"Out\",2\n\"N1\",1\n");

    ASSERT_TRUE(ReadExistingMifResults(*g_ShapeList, m_Base, "B"));
    // Fields 11 and 12 of P1's row are the carried-over values.
    ASSERT_EQ(m_Network.pipe->m_ImportedAttributes.GetCount(), 2);
    EXPECT_EQ(*m_Network.pipe->m_ImportedAttributes.GetHead(), "0.500");
    EXPECT_EQ(*m_Network.pipe->m_ImportedAttributes.GetTail(), "1.2");
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kHeader, "B", failed));
    const std::string expected = kHeader + PipeDeclarations(15, "  Flow_A char (7)\n  V_A char(5)\n", "B");
    EXPECT_EQ(ReadText(m_Base + "_Pipes.mif").substr(0, expected.size()), expected);
    ClearImportedAttributes(*g_ShapeList);

    // A row that names another pipe makes the set inconsistent.
    WriteText(m_Base + "_Pipes.mid", "\"P9\"," + id + "\n");
    EXPECT_FALSE(ReadExistingMifResults(*g_ShapeList, m_Base, "B"));
    ClearImportedAttributes(*g_ShapeList);
}

// Every row holds as many values as its layer declares columns, with results and without: a
// MapInfo reader takes a row's values by position.
TEST_F(MifExportTest, EveryRowHoldsTheDeclaredNumberOfValues)
{
    auto* catchment = new CCatchment();
    catchment->SetName("C1");
    catchment->m_Node = m_Network.up;
    m_Network.up->m_Catchment = catchment;
    g_ShapeList->AddShape(catchment);
    auto* route = new COverflowRoute();
    route->SetName("R1");
    route->m_UpstreamNode = m_Network.up;
    route->m_DownstreamNode = m_Network.down;
    m_Network.up->m_OutgoingRoutes.AddTail(route);
    g_ShapeList->AddShape(route);

    // The values of a row: fields between commas outside double quotes.
    const auto valueCount = [](const std::string& row) {
        int count = 1;
        bool quoted = false;
        for (char c : row) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) ++count;
        }
        return count;
    };
    std::string failed;
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kHeader, "", failed));
    for (const char* layer : {"_Pipes", "_Nodes", "_Catchments", "_OverflowRoutes"}) {
        SCOPED_TRACE(layer);
        const std::string mif = ReadText(m_Base + layer + ".mif");
        const std::size_t at = mif.find("Columns ");
        ASSERT_NE(at, std::string::npos);
        const int declared = std::atoi(mif.c_str() + at + 8);
        std::istringstream rows(ReadText(m_Base + layer + ".mid"));
        std::string row;
        int count = 0;
        while (std::getline(rows, row)) {
            ++count;
            EXPECT_EQ(valueCount(row), declared) << row;
        }
        EXPECT_GT(count, 0);
    }
    // The sub-catchment's one result column.
    const std::string catchmentRow = ReadText(m_Base + "_Catchments.mid");
    EXPECT_EQ(catchmentRow.substr(catchmentRow.size() - 7), ",\"N/A\"\n");
}

// A set that cannot be written whole (a file-size limit, as a full disk) changes none of the files of
// the earlier set and leaves no partial or empty file; the failed file and the reason are given.
TEST_F(MifExportTest, ASetThatCannotBeWrittenLeavesTheEarlierSet)
{
    std::string failed;
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, "Version 1\n", "", failed));
    const std::vector<std::string> names = FileNamesIn(m_Folder.Path());
    ASSERT_EQ(names.size(), 12u);
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(ReadText(m_Folder.File(name)));

    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{200, 200};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        std::string failedPath;
        FileResult result;
        CHILD_CHECK(!WriteMifSet(*g_ShapeList, m_Base, kHeader, "", failedPath, &result));
        CHILD_CHECK(failedPath == m_Base + "_Pipes.mif");
        CHILD_CHECK(result.Reason() == "File too large");
        CHILD_CHECK(FileNamesIn(m_Folder.Path()) == names);
        for (std::size_t i = 0; i < names.size(); ++i) CHILD_CHECK(ReadText(m_Folder.File(names[i])) == before[i]);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

} // namespace

// Plain node rows: name, id, type ("Node" or "Headwall"), "N/A" for family, size and ponding volume,
// Ku ("N/A", a headwall's coefficient "%.2f"), the surface level text, "N/A" for pond depth, the base
// flow "%g", "N/A" for blocking factor and lid, then "N/A" in the result column without results, or
// the peak level "%.2f" with them.
TEST_F(MifExportTest, PlainNodeAndHeadwallRows)
{
    m_Network.up->m_Id = 7;
    m_Network.up->m_SurfaceLevelText = "10.5";
    m_Network.up->m_BaseFlow = 0.25f;
    auto* headwall = new CHeadwall();
    headwall->SetName("HW");
    headwall->m_Id = 9;
    headwall->m_X = 100.0;
    headwall->m_Y = 100.0;
    headwall->m_EntryLossCoefficient = "0.5";
    headwall->m_SurfaceLevelText = "9";
    g_ShapeList->AddShape(headwall);
    const std::string out = std::to_string(m_Network.down->m_Id);
    std::string failed;
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kHeader, "", failed));

    // Chain order, newest first: HW at drawing (100, 100) = map (1000, 5000); Out (60, 10) = map
    // ((60 - 100) / 2 + 1000, (100 - 10) / 2 + 5000) = (980, 5045); N1 (10, 10) = (955, 5045).
    const std::string mif = ReadText(m_Base + "_Nodes.mif");
    const std::string points = "Point 1000.000000 5000.000000\nPoint 980.000000 5045.000000\n"
                               "Point 955.000000 5045.000000\n";
    ASSERT_GE(mif.size(), points.size());
    EXPECT_EQ(mif.substr(mif.size() - points.size()), points);
    EXPECT_EQ(ReadText(m_Base + "_Nodes.mid"),
              "\"HW\",9,\"Headwall\",\"N/A\",\"N/A\",\"N/A\",\"0.50\",\"9\",\"N/A\",\"0\",\"N/A\",\"N/A\",\"N/A\"\n"
              "\"Out\"," + out + ",\"Node\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"\",\"N/A\",\"0\",\"N/A\",\"N/A\",\"N/A\"\n"
              "\"N1\",7,\"Node\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"10.5\",\"N/A\",\"0.25\",\"N/A\",\"N/A\",\"N/A\"\n");

    // With results (one storm: entry 0) N1's peak level 10.254 is written "%.2f".
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    m_Network.up->m_HighestLevel = 10.254f;
    m_Network.up->m_HighestLevelPerStorm = {10.254f};
    ASSERT_TRUE(WriteMifSet(*g_ShapeList, m_Base, kHeader, "100Yr", failed));
    const std::string rows = ReadText(m_Base + "_Nodes.mid");
    const std::string n1 = "\"N1\",7,\"Node\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"10.5\",\"N/A\",\"0.25\",\"N/A\",\"N/A\",\"10.25\"\n";
    ASSERT_GE(rows.size(), n1.size());
    EXPECT_EQ(rows.substr(rows.size() - n1.size()), n1);
}
