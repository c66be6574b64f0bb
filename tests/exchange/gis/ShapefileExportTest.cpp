// The six-layer shapefile set: the layers and columns written, values and map coordinates read back
// with shapelib, the base name of a chosen file, and result columns carried over from an earlier
// export.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/TwoNodeNetwork.h"
#include "app/VessaDoc.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ExportCommands.h"
#include "exchange/gis/ShapefileExport.h"
#include "platform/Scripted.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Column {
    std::string name;
    DBFFieldType type;
    int width;
};

std::vector<Column> ColumnsOf(const std::string& path)
{
    std::vector<Column> columns;
    DBFHandle table = DBFOpen(path.c_str(), "rb");
    if (!table) return columns;
    for (int j = 0; j < DBFGetFieldCount(table); ++j) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(table, j, name, &width, &decimals);
        columns.push_back({name, type, width});
    }
    DBFClose(table);
    return columns;
}

std::vector<std::string> NamesOf(const std::vector<Column>& columns)
{
    std::vector<std::string> names;
    for (const Column& c : columns) names.push_back(c.name);
    return names;
}

// The text of a column of a record, found by the column's name.
std::string Cell(const std::string& path, int record, const std::string& column)
{
    DBFHandle table = DBFOpen(path.c_str(), "rb");
    if (!table) return "<no table>";
    const int j = DBFGetFieldIndex(table, column.c_str());
    std::string text = j < 0 || record >= DBFGetRecordCount(table) ? "<none>" : DBFReadStringAttribute(table, record, j);
    DBFClose(table);
    return text;
}

int RecordCount(const std::string& path)
{
    DBFHandle table = DBFOpen(path.c_str(), "rb");
    if (!table) return -1;
    const int count = DBFGetRecordCount(table);
    DBFClose(table);
    return count;
}

// A cell of a table: its record, its column's name and its text.
struct CellText {
    int record;
    const char* column;
    const char* text;
};

// The table holds the given number of records, and the given cells read as given.
void ExpectCells(const std::string& path, int records, std::initializer_list<CellText> cells)
{
    ASSERT_EQ(RecordCount(path), records);
    for (const CellText& cell : cells)
        EXPECT_EQ(Cell(path, cell.record, cell.column), cell.text) << cell.record << " " << cell.column;
}

class ShapefileExportTest : public exchangefixture::GisExportTest {
protected:
    // Gives the pipe the worst-case results of a one-storm run: peak flow and water levels.
    void GivePipeResults(float flow)
    {
        CPipe* pipe = m_Network.pipe;
        delete[] pipe->m_PeakFlow;
        delete[] pipe->m_MaxUpstreamLevels;
        delete[] pipe->m_MaxDownstreamLevels;
        pipe->m_PeakFlow = new float[1]{flow};
        pipe->m_MaxUpstreamLevels = new float[1]{10.2f};
        pipe->m_MaxDownstreamLevels = new float[1]{9.7f};
        pipe->m_ResultCount = 1;
        g_ResultsAvailable = 1;
        g_RunStormCount = 1;
    }

    bool Export(bool withResults)
    {
        std::string failed, unfit;
        const bool written = WriteShapefileSet(*g_ShapeList, m_Base, withResults, failed, unfit);
        ClearImportedAttributes(*g_ShapeList);
        EXPECT_EQ(unfit, "");
        return written;
    }
};

TEST_F(ShapefileExportTest, LayersColumnsValuesAndMapCoordinates)
{
    m_Network.pipe->m_SurveyChainages = {25.0f};
    m_Network.pipe->m_SurveyLevels = {12.5f};
    m_Network.pipe->m_ServiceChainages = {10.0f};
    m_Network.pipe->m_ServiceLevels = {9.1f};
    m_Network.pipe->m_ServiceHeights = {0.3f};
    ASSERT_TRUE(Export(false));

    // Without sub-catchments and overflow routes those layers make no files.
    for (const char* layer : {"_Pipes", "_Nodes", "_Survey", "_Services"})
        for (const char* extension : {".shp", ".shx", ".dbf"})
            EXPECT_TRUE(std::filesystem::exists(m_Base + layer + extension)) << layer << extension;
    for (const char* layer : {"_OverflowRoutes", "_Catchments"})
        EXPECT_FALSE(std::filesystem::exists(m_Base + layer + ".shp")) << layer;

    const std::vector<Column> pipeColumns = ColumnsOf(m_Base + "_Pipes.dbf");
    EXPECT_EQ(NamesOf(pipeColumns), (std::vector<std::string>{"Name", "PLUVIXid", "Length", "UpStreamIL", "DownStrmIL",
                                                              "Slope_pct", "Type", "NomDia", "Roughness", "Status",
                                                              "NumPipes"}));
    // Widths of the column table; only PLUVIXid is numeric. Without results no result columns.
    const std::vector<int> widths = {41, 5, 7, 8, 8, 6, 100, 20, 5, 8, 3};
    for (std::size_t j = 0; j < pipeColumns.size() && j < widths.size(); ++j) {
        EXPECT_EQ(pipeColumns[j].width, widths[j]) << pipeColumns[j].name;
        EXPECT_EQ(pipeColumns[j].type, j == 1 ? FTInteger : FTString) << pipeColumns[j].name;
    }
    EXPECT_EQ(NamesOf(ColumnsOf(m_Base + "_Nodes.dbf")),
              (std::vector<std::string>{"Name", "PLUVIXid", "Type", "Family", "Size", "PondingVol", "Ku", "SurfaceEl",
                                        "PondDepth", "BaseFlow", "BlockFactr", "BoltDnLid"}));
    EXPECT_EQ(NamesOf(ColumnsOf(m_Base + "_Survey.dbf")), (std::vector<std::string>{"Elev"}));
    EXPECT_EQ(NamesOf(ColumnsOf(m_Base + "_Services.dbf")), (std::vector<std::string>{"BottomEl", "ServHt"}));

    // Pipe P1: 50 m, inverts 10 and 9.5: slope 0.5 / 50 x 100 = 1.00 %.
    ASSERT_NO_FATAL_FAILURE(ExpectCells(m_Base + "_Pipes.dbf", 1,
                                        {{0, "Name", "P1"}, {0, "Length", "50.00"}, {0, "UpStreamIL", "10.000"},
                                         {0, "DownStrmIL", "9.500"}, {0, "Slope_pct", "1.00"}, {0, "Status", "New"}}));

    // Nodes newest first: "Out" was added after "N1".
    ASSERT_NO_FATAL_FAILURE(ExpectCells(m_Base + "_Nodes.dbf", 2,
                                        {{0, "Name", "Out"}, {1, "Name", "N1"}, {1, "Type", "Node"},
                                         {1, "Family", "N/A"}, {1, "Ku", "N/A"}, {1, "BaseFlow", "0"}}));

    EXPECT_EQ(Cell(m_Base + "_Survey.dbf", 0, "Elev"), "12.5");
    EXPECT_EQ(Cell(m_Base + "_Services.dbf", 0, "BottomEl"), "9.1");
    EXPECT_EQ(Cell(m_Base + "_Services.dbf", 0, "ServHt"), "0.3");

    // Map coordinates: X = (x - 100) / 2 + 1000, Y = (100 - y) / 2 + 5000. The pipe runs from drawing
    // (10, 10) to (60, 10): map (955, 5045) to (980, 5045); the survey point at chainage 25 lies at
    // drawing (35, 10): map (967.5, 5045); the crossing at chainage 10 at drawing (20, 10): (960, 5045).
    struct Shape {
        std::string file;
        int type;
        std::vector<double> xs;
    };
    for (const Shape& expected : {Shape{"_Pipes", SHPT_ARC, {955.0, 980.0}}, Shape{"_Nodes", SHPT_POINT, {980.0}},
                                  Shape{"_Survey", SHPT_POINT, {967.5}}, Shape{"_Services", SHPT_POINT, {960.0}}}) {
        SHPHandle shp = SHPOpen((m_Base + expected.file).c_str(), "rb");
        ASSERT_NE(shp, nullptr) << expected.file;
        int count = 0, type = 0;
        SHPGetInfo(shp, &count, &type, nullptr, nullptr);
        EXPECT_EQ(type, expected.type) << expected.file;
        SHPObject* object = SHPReadObject(shp, 0);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->nVertices, static_cast<int>(expected.xs.size())) << expected.file;
        for (int v = 0; v < object->nVertices; ++v) {
            EXPECT_DOUBLE_EQ(object->padfX[v], expected.xs[static_cast<std::size_t>(v)]) << expected.file;
            EXPECT_DOUBLE_EQ(object->padfY[v], 5045.0) << expected.file;
        }
        SHPDestroyObject(object);
        SHPClose(shp);
    }
}

TEST_F(ShapefileExportTest, APipeWithoutSurveyPointsStillGetsSurveyAndServicesFiles)
{
    ASSERT_TRUE(Export(false));
    EXPECT_EQ(RecordCount(m_Base + "_Survey.dbf"), 0);
    EXPECT_EQ(RecordCount(m_Base + "_Services.dbf"), 0);
}

TEST_F(ShapefileExportTest, BasinsAndHeadwallsWriteNodeRows)
{
    auto* basin = new CDetentionBasin();
    basin->SetName("Basin1");
    basin->m_SurfaceLevelText = "12.5";
    g_ShapeList->AddShape(basin);
    auto* headwall = new CHeadwall();
    headwall->SetName("HW1");
    headwall->m_EntryLossCoefficient = "0.7";
    g_ShapeList->AddShape(headwall);
    ASSERT_TRUE(Export(false));
    // Newest first: HW1, Basin1, Out, N1.
    ASSERT_NO_FATAL_FAILURE(ExpectCells(m_Base + "_Nodes.dbf", 4,
                                        {{0, "Type", "Headwall"}, {0, "Ku", "0.7"}, {0, "BoltDnLid", "N/A"},
                                         {1, "Type", "Detention Basin"}, {1, "Ku", "N/A"}, {1, "SurfaceEl", "12.5"}}));
}

TEST_F(ShapefileExportTest, AnIdWiderThanItsColumnWidensTheColumn)
{
    // "PLUVIXid" is 5 digits wide; 1234567 needs 7.
    m_Network.pipe->m_Id = 1234567;
    ASSERT_TRUE(Export(false));
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "PLUVIXid"), "1234567");
    EXPECT_EQ(ColumnsOf(m_Base + "_Pipes.dbf")[1].width, 7);
}

TEST_F(ShapefileExportTest, BaseNameIsCutAtAnUnderscoreOfTheFileNameOnly)
{
    struct Case {
        const char* chosen;
        const char* base;
    };
    for (const Case& c : {Case{"/data/MyJob.shp", "/data/MyJob"}, Case{"/data/MyJob_Pipes.shp", "/data/MyJob"},
                          Case{"/data/Job_Nodes.shp", "/data/Job"}, Case{"/my_data/Job.shp", "/my_data/Job"},
                          Case{"/my_data/A_B_Pipes.shp", "/my_data/A_B"}, Case{"/my_data/_x.shp", "/my_data/_x"},
                          Case{"Job_Nodes.shp", "Job"}})
        EXPECT_EQ(ShapefileSetBaseName(c.chosen), c.base) << c.chosen;
}

TEST_F(ShapefileExportTest, ResultColumnsOfEarlierExportsAreCarriedOverOnce)
{
    // 10-year run: Flow_10Yr 0.5, then a 100-year run added to the same files: Flow_100Yr 0.8.
    GivePipeResults(0.5f);
    ShapefileResultNames names = RenameResultFields("10Yr");
    ASSERT_TRUE(Export(true));

    GivePipeResults(0.8f);
    names = RenameResultFields("100Yr");
    ASSERT_TRUE(ReadExistingShapefileResults(*g_ShapeList, m_Base, names));
    ASSERT_TRUE(Export(true));
    const std::vector<std::string> base = {"Name",      "PLUVIXid", "Length", "UpStreamIL", "DownStrmIL", "Slope_pct",
                                           "Type",      "NomDia",   "Roughness", "Status",  "NumPipes"};
    std::vector<std::string> expected = base;
    for (const char* name : {"Flow_10Yr", "V_10Yr", "Flow_100Yr", "V_100Yr"}) expected.push_back(name);
    EXPECT_EQ(NamesOf(ColumnsOf(m_Base + "_Pipes.dbf")), expected);
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "Flow_10Yr"), "0.500");
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "Flow_100Yr"), "0.800");

    // A third export keeps one copy of each earlier result column; the layer's own columns (the
    // "V" of "PLUVIXid") are never carried over.
    names = RenameResultFields("2Yr");
    ASSERT_TRUE(ReadExistingShapefileResults(*g_ShapeList, m_Base, names));
    ASSERT_TRUE(Export(true));
    expected.push_back("Flow_2Yr");
    expected.push_back("V_2Yr");
    EXPECT_EQ(NamesOf(ColumnsOf(m_Base + "_Pipes.dbf")), expected);
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "Flow_10Yr"), "0.500");
}

TEST_F(ShapefileExportTest, ASetThatDoesNotMatchTheNetworkIsNotConsistent)
{
    const ShapefileResultNames names = RenameResultFields("5Yr");
    // No tables at all.
    EXPECT_FALSE(ReadExistingShapefileResults(*g_ShapeList, m_Base, names));
    ClearImportedAttributes(*g_ShapeList);
    ASSERT_TRUE(Export(false));
    // A renamed pipe no longer matches its record.
    m_Network.pipe->SetName("P9");
    EXPECT_FALSE(ReadExistingShapefileResults(*g_ShapeList, m_Base, names));
    ClearImportedAttributes(*g_ShapeList);
    EXPECT_TRUE(m_Network.pipe->m_ImportedAttributes.IsEmpty());
}

TEST_F(ShapefileExportTest, CommandAsksForResultNamesAndWritesTheSet)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    GivePipeResults(0.25f);
    std::string suffixShown;
    int choiceShown = -1;
    services.Dialogs().RegisterDialog("CCustomiseGISResultNames", [&](CDialogData& data) {
        auto& names = dynamic_cast<CCustomiseGISResultNamesData&>(data);
        suffixShown = names.m_Suffix;
        choiceShown = names.m_Choice;
        names.m_Suffix = "Q5";
        return IDOK;
    });
    services.Messages().QueueAnswer(IDYES);
    services.Files().QueuePath(m_Folder.File("Job_Nodes.shp"));
    m_Document.OnExportShapefiles();
    ASSERT_EQ(services.Files().Requests().size(), 1u);
    EXPECT_EQ(services.Files().Requests()[0].filter, "ESRI Shapefiles (*.shp) ||");
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{kShapefileExportIntroMessage});
    // No run storms named "<n> year": no default suffix; no existing set: new files.
    EXPECT_EQ(suffixShown, "");
    EXPECT_EQ(choiceShown, 0);
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "Flow_Q5"), "0.250");
    EXPECT_TRUE(g_ShapeList->m_AttributeFields[0].IsEmpty());

    // A second export into the same set offers to add to it; No to the introduction writes nothing.
    services.Messages().QueueAnswer(IDNO);
    m_Document.OnExportShapefiles();
    EXPECT_EQ(services.Files().Requests().size(), 1u);
}

TEST_F(ShapefileExportTest, CommandReportsALayerThatCannotBeCreated)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    services.Messages().QueueAnswer(IDYES);
    services.Files().QueuePath(m_Folder.File("missing-folder/Job.shp"));
    m_Document.OnExportShapefiles();
    ASSERT_EQ(services.Messages().Count(), 2);
    EXPECT_EQ(services.Messages().Last().text, kCannotOpenShapefilesMessage);
}

// File / Export / Shapefiles on a disk that takes no more (a file-size limit): the person is told
// which file could not be written and why, and every file of the earlier set keeps its bytes; no
// partial or empty file is left.
TEST_F(ShapefileExportTest, CommandThatCannotWriteTheSetSaysSoAndKeepsTheEarlierSet)
{
    ASSERT_TRUE(Export(false));
    const std::vector<std::string> names = FileNamesIn(m_Folder.Path());
    ASSERT_EQ(names.size(), 12u);
    std::vector<std::string> before;
    for (const std::string& name : names) before.push_back(ReadFileText(m_Folder.File(name)));
    m_Network.pipe->SetName("Renamed");

    CScriptedServices services;
    ScopedServices use(services.Services());
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{100, 100};
        CHILD_CHECK(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        services.Messages().QueueAnswer(IDYES);
        services.Files().QueuePath(m_Folder.File("Job_Nodes.shp"));
        m_Document.OnExportShapefiles();
        CHILD_CHECK(services.Messages().Count() == 2);
        CHILD_CHECK(services.Messages().Last().text == "The file " + m_Base + "_Pipes.shp" +
                                                           " could not be written (File too large).  The file on "
                                                           "disk is unchanged.");
        CHILD_CHECK(FileNamesIn(m_Folder.Path()) == names);
        for (std::size_t i = 0; i < names.size(); ++i)
            CHILD_CHECK(ReadFileText(m_Folder.File(names[i])) == before[i]);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");

    // With room the set is replaced whole, and reads back with the new name.
    services.Messages().QueueAnswer(IDYES);
    services.Files().QueuePath(m_Folder.File("Job_Nodes.shp"));
    m_Document.OnExportShapefiles();
    EXPECT_EQ(Cell(m_Base + "_Pipes.dbf", 0, "Name"), "Renamed");
    EXPECT_EQ(FileNamesIn(m_Folder.Path()), names);
}

} // namespace
