// The shapefile set import: a small network exported and read back into an empty project, snapping
// of links and sub-catchments to the nodes, damaged tables and shape files refused with the project
// left as it was, and a stop during the import.

#include "exchange/ExchangeFixture.h"

#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/Globals.h"
#include "exchange/gis/ShapefileExport.h"
#include "exchange/gis/ShapefileImport.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/FileAndProcessChecks.h"
#include "support/TestSupport.h"
#include "view/BkgShape.h"
#include "view/Globals.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace exchangefixture;

class ShapefileImportTest : public GisImportTest {
protected:
    // The fixture network with pit size S2, a survey point at chainage 40 and a service crossing at 20.
    void BuildNetwork()
    {
        const Network network = exchangefixture::BuildNetwork(1);
        CPipe* pipe = network.pipe;
        pipe->m_UpstreamChainage = 0.0f;
        pipe->m_DownstreamChainage = 80.0f;
        pipe->m_SurveyChainages = {40.0f};
        pipe->m_SurveyLevels = {12.5f};
        pipe->m_ServiceChainages = {20.0f};
        pipe->m_ServiceLevels = {9.1f};
        pipe->m_ServiceHeights = {0.3f};
    }

    void ExportSet()
    {
        std::string failed, unfit;
        ASSERT_TRUE(WriteShapefileSet(*g_ShapeList, m_Base, false, failed, unfit)) << failed;
        ClearImportedAttributes(*g_ShapeList);
    }

    // The project as the XML export writes it: every element and its data.
    std::string Snapshot()
    {
        const std::string path = m_Folder.File("snapshot" + std::to_string(m_Snapshots++) + ".xml");
        EXPECT_TRUE(m_Document->WriteXmlFile(path));
        return ReadFile(path);
    }

    void EmptyProject() { exchangefixture::EmptyProject(*m_Document); }

    int m_Snapshots = 0;
};

TEST_F(ShapefileImportTest, ExportedNetworkComesBackIntoAnEmptyProject)
{
    BuildNetwork();
    ExportSet();
    EmptyProject();

    EXPECT_NE(m_Document->ImportShapefileSet(m_Base + "_Pipes.shp"), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
    EXPECT_TRUE(m_Services.Reports().Reports().empty());
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(g_NetworkFromGis, 1);

    // The fit sets the transform the network was exported with (see BuildNetwork).
    EXPECT_DOUBLE_EQ(g_MapOffset, 50.0);
    EXPECT_NEAR(g_MapScale, 15.0, 1e-5);
    EXPECT_NEAR(g_MapOriginX, 1000.0, 1e-3);
    EXPECT_NEAR(g_MapOriginY, 2000.0, 1e-3);

    auto* pit = dynamic_cast<CPit*>(g_ShapeList->FindByName("P1"));
    auto* out = dynamic_cast<Node*>(g_ShapeList->FindByName("Out"));
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1"));
    auto* catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName("C1"));
    ExpectFixtureNetworkBack(out, pit, pipe, catchment);
    ASSERT_TRUE(pit && pipe);
    EXPECT_EQ(pit->m_Kind, kKindPit);
    EXPECT_EQ(pit->m_Id, 2);
    EXPECT_EQ(out->m_Id, 1);
    EXPECT_EQ(pipe->m_Id, 3);
}

// A second import of the same set into the project that holds it places the elements through the
// project's transform and finds every element again by its id: nothing is added.
TEST_F(ShapefileImportTest, ImportIntoAProjectUsesItsTransform)
{
    BuildNetwork();
    ExportSet();
    const std::string before = Snapshot();
    EXPECT_NE(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_DOUBLE_EQ(g_MapScale, 15.0);
    auto* out = g_ShapeList->FindByName("Out");
    ASSERT_TRUE(out);
    EXPECT_NEAR(out->m_X, 1250.0, 1e-3);
    EXPECT_NEAR(out->m_Y, 200.0, 1e-3);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ShapefileImportTest, BaseNameIsCutAtTheUnderscoreOfTheFileName)
{
    struct Case {
        const char* path;
        bool found;
        const char* base;
    };
    for (const Case& c : {Case{"/gis/Job_Nodes.shp", true, "/gis/Job"}, Case{"/gis/A_B_Pipes.shp", true, "/gis/A_B"},
                          Case{"/My_GIS/Job.shp", true, "/My"}, Case{"/gis/Job.shp", false, ""},
                          Case{"_.shp", false, ""}}) {
        std::string base;
        EXPECT_EQ(ShapefileImportBaseName(c.path, base), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(base, c.base) << c.path;
        }
    }
}

TEST_F(ShapefileImportTest, RefusalsBeforeReadingChangeNothing)
{
    BuildNetwork();
    const std::string before = Snapshot();

    EXPECT_EQ(m_Document->ImportShapefileSet(m_Folder.File("Job.shp")), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{kShapefileImportNoUnderscoreMessage});

    // An underscore in a folder name only: the base is the folder cut there, whose node files do not exist.
    const std::string folder = m_Folder.File("My_GIS");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(m_Document->ImportShapefileSet(folder + "/Job.shp"), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(),
              Format(kShapefileImportFailedLayerMessage, m_Folder.File("My").c_str(), "Nodes"));

    g_PitDataFormat = 0;
    EXPECT_EQ(m_Document->OnImportShapefiles(), 0u);
    EXPECT_EQ(m_Services.Messages().Texts().back(), kShapefileImportOldPitFormatMessage);
    g_PitDataFormat = 1;
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(ShapefileImportTest, OneNodeIsNotEnough)
{
    BuildNetwork();
    ExportSet();
    // Keep one node record: rewrite the node layer with only its first point.
    SHPHandle shp = SHPCreate((m_Base + "_Nodes").c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate((m_Base + "_Nodes.dbf").c_str());
    DBFAddField(dbf, "Name", FTString, 41, 0);
    double x = 1000.0, y = 2000.0;
    SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
    SHPWriteObject(shp, -1, point);
    SHPDestroyObject(point);
    DBFWriteStringAttribute(dbf, 0, 0, "P1");
    SHPClose(shp);
    DBFClose(dbf);
    EmptyProject();
    EXPECT_EQ(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{kShapefileImportTooFewNodesMessage});
    EXPECT_EQ(g_ShapeList->GetHead(), nullptr);
}

// Cuts a shape index file to its 100-byte header and makes the header count `records` records
// (the file length in 16-bit words, big-endian, at byte 24).
void CutIndexToAHeaderCounting(const std::string& path, std::uint32_t records)
{
    std::filesystem::resize_file(path, 100);
    const std::uint32_t words = 50 + 4 * records;
    const unsigned char length[4] = {static_cast<unsigned char>(words >> 24), static_cast<unsigned char>(words >> 16),
                                     static_cast<unsigned char>(words >> 8), static_cast<unsigned char>(words)};
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(24);
    file.write(reinterpret_cast<const char*>(length), 4);
}

// Damaged files: a table cut short, a table that is not a table, and a shape file whose records are
// cut off. Each is refused with the layer's message, and the project is exactly as it was (the
// layers read before the damaged one are taken back too).
TEST_F(ShapefileImportTest, DamagedFilesAreRefusedAndTheProjectIsUnchanged)
{
    struct Case {
        const char* file;
        const char* layer;
        std::function<void(const std::string&)> damage;
    };
    const auto cut = [](std::uintmax_t keep) {
        return [keep](const std::string& path) {
            std::filesystem::resize_file(path, std::min(keep, std::filesystem::file_size(path)));
        };
    };
    const auto cutLast = [](std::uintmax_t drop) {
        return [drop](const std::string& path) {
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - drop);
        };
    };
    const auto garbage = [](const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "not a table";
    };
    const auto bareIndexHeader = [](const std::string& path) { CutIndexToAHeaderCounting(path, 1 << 27); };
    for (const Case& c : {Case{"_Pipes.dbf", "Pipes", cutLast(20)}, Case{"_Catchments.dbf", "Catchments", garbage},
                          Case{"_Nodes.dbf", "Nodes", cut(10)}, Case{"_Pipes.shp", "Pipes", cutLast(20)},
                          Case{"_Survey.shp", "Survey", cutLast(8)}, Case{"_Nodes.shx", "Nodes", bareIndexHeader}}) {
        SCOPED_TRACE(c.file);
        m_Document->DeleteContents();
        BuildNetwork();
        ExportSet();
        c.damage(m_Base + c.file);
        // Into the project as it stands, and into an empty one.
        const std::string before = Snapshot();
        m_Services.Messages().Clear();
        EXPECT_EQ(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
        EXPECT_EQ(m_Services.Messages().Texts(),
                  std::vector<std::string>{Format(kShapefileImportFailedLayerMessage, m_Base.c_str(), c.layer)});
        EXPECT_EQ(Snapshot(), before);

        EmptyProject();
        m_Services.Messages().Clear();
        EXPECT_EQ(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
        EXPECT_EQ(m_Services.Messages().Count(), 1);
        EXPECT_EQ(g_ShapeList->GetHead(), nullptr);
        EXPECT_DOUBLE_EQ(g_MapScale, 1.0);
    }
}

// The most address space this process has held (kB), as the kernel counts it.
long PeakAddressSpaceKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return std::atol(line.c_str() + 7);
    return -1;
}

// An index file cut to a header that counts 134 million records: the set is refused before room is
// reserved for them (eight bytes a record and more, a gigabyte and a half of address space for a file
// of 100 bytes), so the import leaves the process's peak address space as it was, within 256 MB.
TEST_F(ShapefileImportTest, ABareIndexHeaderIsRefusedWithoutReservingRoomForItsRecords)
{
    BuildNetwork();
    ExportSet();
    CutIndexToAHeaderCounting(m_Base + "_Nodes.shx", 1u << 27);
    EmptyProject();
    EXPECT_EXIT(
        {
            const long before = PeakAddressSpaceKb();
            CHILD_CHECK(before > 0);
            CHILD_CHECK(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp") == 0u);
            CHILD_CHECK(PeakAddressSpaceKb() - before < 256 * 1024);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A vertex the set cannot hold: a coordinate that is not finite or beyond a thousand million, or one
// that the map transform would carry beyond it (scale 15: map y -7e7 lands at drawing 50 + (7e7 +
// 2000) * 15, about 1.05e9). The set is refused with the record of the shape file that holds it, and
// the project is as it was, whether it held the network (imported from the set before it was damaged)
// or was empty.
TEST_F(ShapefileImportTest, VerticesOutOfRangeAreRefusedWithTheirRecord)
{
    struct Vertex {
        const char* layer;
        int record;  // from 1
        int vertex;  // -1 for the last
        bool y;
    };
    const Vertex node{"_Nodes", 2, 0, false};
    const Vertex pipeEnd{"_Pipes", 1, -1, true};
    const Vertex catchment{"_Catchments", 1, 0, true};
    const Vertex survey{"_Survey", 1, 0, false};
    struct Case {
        Vertex vertex;
        double number;
        const char* named;  // as the message gives it
    };
    std::vector<Case> cases;
    for (const Vertex& vertex : {node, pipeEnd, catchment, survey})
        for (const auto& [number, named] : {std::pair{1e20, "1e+20"}, std::pair{std::nan(""), "nan"},
                                            std::pair{std::numeric_limits<double>::infinity(), "inf"}})
            cases.push_back({vertex, number, named});
    cases.push_back({pipeEnd, -7e7, "-7e+07"});

    BuildNetwork();
    ExportSet();
    for (const bool intoEmptyProject : {false, true}) {
        EmptyProject();
        m_Services.Messages().Clear();
        if (!intoEmptyProject) {
            ASSERT_NE(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
        }
        ASSERT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        const std::string before = Snapshot();
        const double scale = g_MapScale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.vertex.layer) + " " + c.named + (intoEmptyProject ? " into an empty project" : ""));
            const std::string path = m_Base + c.vertex.layer + ".shp";
            const std::string clean = ReadFile(path);
            SHPHandle shp = SHPOpen((m_Base + c.vertex.layer).c_str(), "r+b");
            ASSERT_NE(shp, nullptr);
            SHPObject* shape = SHPReadObject(shp, c.vertex.record - 1);
            ASSERT_NE(shape, nullptr);
            const int vertex = c.vertex.vertex < 0 ? shape->nVertices - 1 : c.vertex.vertex;
            (c.vertex.y ? shape->padfY : shape->padfX)[vertex] = c.number;
            SHPComputeExtents(shape);
            EXPECT_EQ(SHPWriteObject(shp, c.vertex.record - 1, shape), c.vertex.record - 1);
            SHPDestroyObject(shape);
            SHPClose(shp);

            m_Services.Messages().Clear();
            EXPECT_EQ(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
            EXPECT_EQ(m_Services.Messages().Texts(),
                      std::vector<std::string>{Format("ERROR: Record %d of %s holds the number %s, which is out of "
                                                      "range.  The file was not imported.",
                                                      c.vertex.record, path.c_str(), c.named)});
            EXPECT_EQ(Snapshot(), before);
            EXPECT_DOUBLE_EQ(g_MapScale, scale);
            WriteFile(path, clean);
        }
    }
}

// A stop during the import (raised here while the pipe check's message about a bad status is up)
// leaves the project as it was; before the mend the whole network and background were cleared.
class StopOnMessage final : public CMessageService {
public:
    int ShowMessage(const std::string& text, const std::string&, unsigned, const std::function<void()>&) override
    {
        m_Texts.push_back(text);
        g_LoadAborted = 1;
        return IDOK;
    }
    std::vector<std::string> m_Texts;
};

TEST_F(ShapefileImportTest, StopDuringAnImportLeavesTheProjectAsItWas)
{
    BuildNetwork();
    ExportSet();
    DBFHandle dbf = DBFOpen((m_Base + "_Pipes.dbf").c_str(), "r+b");
    ASSERT_NE(dbf, nullptr);
    DBFWriteStringAttribute(dbf, 0, DBFGetFieldIndex(dbf, "Status"), "Broken");
    DBFWriteStringAttribute(dbf, 0, DBFGetFieldIndex(dbf, "Name"), "Pipe9");
    DBFWriteIntegerAttribute(dbf, 0, DBFGetFieldIndex(dbf, "PLUVIXid"), 0);
    DBFClose(dbf);
    // The nodes come in under new names, so that the import has changed the project before the stop.
    dbf = DBFOpen((m_Base + "_Nodes.dbf").c_str(), "r+b");
    ASSERT_NE(dbf, nullptr);
    for (int i = 0; i < DBFGetRecordCount(dbf); ++i) DBFWriteIntegerAttribute(dbf, i, DBFGetFieldIndex(dbf, "PLUVIXid"), 0);
    DBFClose(dbf);

    const std::string before = Snapshot();
    StopOnMessage stopper;
    PlatformServices services = m_Services.Services();
    services.messages = &stopper;
    {
        ScopedServices use(services);
        EXPECT_EQ(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
    }
    ASSERT_EQ(stopper.m_Texts.size(), 1u);
    EXPECT_EQ(stopper.m_Texts[0].rfind("ERROR: There is a problem with the following line of data\nPipe9", 0), 0u);
    EXPECT_EQ(g_LoadAborted, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(g_ShapeList->FindByName("Pipe9"), nullptr);
    EXPECT_EQ(Snapshot(), before);
}

// Snapping: a pipe end 11 units from a node (squared 121) has no node, at 9 units it joins. The
// set is read into an empty project, whose fit gives the exported transform back (same nodes).
TEST_F(ShapefileImportTest, LinksAndCatchmentsSnapToNodesWithinTheirLimits)
{
    struct Case {
        double pipeOffset;
        double catchmentOffset;
        bool joins;
    };
    for (const Case& c : {Case{9.0, 15.0, true}, Case{11.0, 20.0, false}}) {
        SCOPED_TRACE(c.pipeOffset);
        m_Document->DeleteContents();
        BuildNetwork();
        auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1"));
        cadshape* catchment = g_ShapeList->FindByName("C1");
        ASSERT_TRUE(pipe && catchment);
        pipe->m_StartX = 50.0 + c.pipeOffset;
        // A sub-catchment without a node is written at its own position; the pit is at (50, 50).
        static_cast<CCatchment*>(catchment)->m_Node = nullptr;
        static_cast<CPit*>(g_ShapeList->FindByName("P1"))->m_Catchment = nullptr;
        catchment->m_X = 50.0 + c.catchmentOffset;
        catchment->m_Y = 50.0;
        ExportSet();
        EmptyProject();

        CScriptedServices services;
        ScopedServices use(services.Services());
        EXPECT_NE(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
        EXPECT_EQ(g_ShapeList->FindByName("Pipe1") != nullptr, c.joins);
        // 15 units: squared 225 < 350, attached; 20 units: squared 400 >= 350, not at a node.
        EXPECT_EQ(g_ShapeList->FindByName("C1") != nullptr, c.joins);
        const auto reports = services.Reports().Reports();
        if (!c.joins) {
            ASSERT_GE(reports.size(), 2u);
            EXPECT_EQ(reports[0].text, "Some pipes were not imported because the following data contains error(s):\r\n\r\n"
                                       "Pipe1 has no upstream and/or downstream node - ignored\r\n");
            EXPECT_EQ(reports[0].title, "Errors");
            EXPECT_EQ(reports.back().text,
                      "Some catchments were not imported because the following data contains error(s):\r\n\r\n"
                      "C1 is not at a node - ignored\r\n");
            EXPECT_EQ(reports.back().title, "Errors");
        }
    }
}

// A folder or a named pipe that bears the name of the set's background drawing is no drawing: the
// import finishes (the DXF library reads a folder as a file that never ends, and a pipe waits for a
// writer) and passes it over as it passes over a drawing that is not there, without a word.
TEST_F(ShapefileImportTest, FolderOrPipeNamedLikeTheDrawingIsPassedOver)
{
    BuildNetwork();
    ExportSet();
    WithNonFileAt(m_Base + ".dxf", [&] {
        EmptyProject();
        g_ShowBackground = 0;
        m_Services.Messages().Clear();
        {
            const FinishWithin deadline(30, "the import of a set beside a folder or a pipe named like its drawing");
            EXPECT_NE(m_Document->ImportShapefileSet(m_Base + "_Nodes.shp"), 0u);
        }
        EXPECT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        EXPECT_EQ(g_ShapeList->CountElements(), 4);
        EXPECT_TRUE(g_BackgroundShapes.IsEmpty());
        EXPECT_EQ(g_ShowBackground, 0);
    });
}

} // namespace

TEST(ShapefileSetBackground, DrawingBesideTheSetComesBackAsBackground)
{
    // The export writes the background beside the set; the import of the set into an empty project
    // reads it back, in the same place once the fit has set the same transform.
    CScriptedServices services;
    ScopedServices use(services.Services());
    TempFolder folder;
    StartFreshProject();
    g_ProgramFolder = PLUVIX_SOURCE_RES_DIR;
    auto document = std::make_unique<CVessaDoc>();
    document->DeleteContents();
    InitGisAttributeFields();
    g_PitDataFormat = 1;
    g_MapOffset = 50.0;
    g_MapScale = 15.0;
    g_MapOriginX = 1000.0;
    g_MapOriginY = 2000.0;
    // Two nodes at map (1000, 2000) and (1080, 1990): a fresh import scales by
    // min(1200 / 80, 900 / 10) = 15 and puts the first at (50, 50), as here.
    for (auto [name, x, y] : {std::tuple{"A", 50.0, 50.0}, std::tuple{"B", 1250.0, 200.0}}) {
        auto* node = new Node();
        node->SetName(name);
        node->m_X = x;
        node->m_Y = y;
        g_ShapeList->AddShape(node);
    }
    g_BackgroundShapes.AddTail(new CBkgLine(50, 50, 1250, 200, 0));
    g_ShowBackground = 0;
    services.Messages().QueueAnswer(IDYES);
    services.Files().QueuePath(folder.File("Job.shp"));
    document->OnExportShapefiles();
    ASSERT_TRUE(std::ifstream(folder.File("Job.dxf")).good());

    document->DeleteContents();
    g_MapOffset = 0.0;
    g_MapScale = 1.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
    ASSERT_TRUE(g_BackgroundShapes.IsEmpty());
    EXPECT_NE(document->ImportShapefileSet(folder.File("Job_Nodes.shp")), 0u);
    ASSERT_EQ(g_BackgroundShapes.GetCount(), 1);
    auto* line = dynamic_cast<CBkgLine*>(*g_BackgroundShapes.begin());
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->m_X1, 50.0, 1e-6);
    EXPECT_NEAR(line->m_Y1, 50.0, 1e-6);
    EXPECT_NEAR(line->m_X2, 1250.0, 1e-6);
    EXPECT_NEAR(line->m_Y2, 200.0, 1e-6);
    EXPECT_EQ(g_ShowBackground, 1);
    document.reset();
    DeleteBackgroundShapes();
}
