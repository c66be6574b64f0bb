// The XML network file: the text of the export, the import into an empty project and into the
// project it came from, a damaged file, and the builders' refusals in the import report.

#include "exchange/ExchangeFixture.h"

#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/ImportRow.h"
#include "exchange/gis/XmlFile.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace exchangefixture;

// The blocks of a file in sorted order. An import adds the elements of a file to the front of the
// network, so the next export names them in another order; and sub-catchment blocks are read without
// their id (the file's sub-catchment rows have no id cell), so their id lines are left out.
std::vector<std::string> SortedBlocks(const std::string& text)
{
    std::vector<std::string> blocks;
    std::istringstream in(text);
    std::string line, block;
    bool catchment = false;
    while (std::getline(in, line)) {
        if (line.rfind("<Catchment>", 0) == 0) catchment = true;
        if (!(catchment && line.rfind("<PLUVIXid>", 0) == 0)) block += line + "\n";
        if (line.rfind("</", 0) == 0) {
            blocks.push_back(block);
            block.clear();
            catchment = false;
        }
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

class XmlFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_PitDataFormat = 1;
        g_FrictionFormula = 1; // Manning: the file names the type's n
        g_ChainageDownstream = 1;

        LoadPipeTypes();
        LoadPitFamily();
        // A model of the "other models" table, whose cells carry the file's percentages as they are.
        UseOkrimDefaultModel(*m_Document);
    }

    void TearDown() override
    {
        m_Document.reset();
        ClearDataBase();
    }

    // The small network of the golden text (the fixture network with the pit's safe pond depths).
    // Its map transform is the one a fresh import of this network sets, so that an import into an
    // empty project puts every element back where it was.
    void BuildNetwork()
    {
        const Network network = exchangefixture::BuildNetwork(0);
        network.pit->m_MinorSafeDepth = 0.2f;
        network.pit->m_MajorSafeDepth = 0.4f;
    }

    std::string Export()
    {
        const std::string path = m_Folder.File("export" + std::to_string(m_Exports++) + ".xml");
        EXPECT_TRUE(m_Document->WriteXmlFile(path));
        return ReadFile(path);
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
    int m_Exports = 0;
};

// Expected text written from the line layouts of the four blocks: newest element first; a text-mode
// file stores each line feed as CR LF, so the pit's lines (ending CR LF in the block) and the
// catchment's id line end CR CR LF. Numbers: "%g" of 80, 11, 9.5, 0.013 (the type's n under
// Manning), 1.5, 60, 40, 0, 5, 2, 10; "%.2f" of Ku 1.5; "%.3f" of the pond depths 0.3, 0.2, 0.4;
// coordinates "%lf": 1000 + 7/15 = 1000.466667, 2000 + 14/15 = 2000.933333.
TEST_F(XmlFileTest, ExportWritesTheBlocksInTheLayoutsOfTheFile)
{
    BuildNetwork();
    const std::string expected =
        "<Catchment>\r\n"
        "<Name>C1\r\n"
        "<PLUVIXid>4\r\r\n"
        "<Area_ha>1.5\r\n"
        "<PavedPct>60\r\n"
        "<GrassedPct>40\r\n"
        "<SuppPct>0\r\n"
        "<PavedTime>5\r\n"
        "<SuppTime>2\r\n"
        "<GrassTime>10\r\n"
        "<Xcoord>1000.466667\r\n"
        "<Ycoord>2000.933333\r\n"
        "</Catchment>\r\n"
        "<Pipe>\r\n"
        "<Name>Pipe1\r\n"
        "<FromNode>P1\r\n"
        "<ToNode>Out\r\n"
        "<PLUVIXid>3\r\n"
        "<Length>80\r\n"
        "<UpStreamIL>11\r\n"
        "<DownStrmIL>9.5\r\n"
        "<Type>RCP\r\n"
        "<NomDia>375\r\n"
        "<Roughness>0.013\r\n"
        "<Status>New\r\n"
        "<NumPipes>1\r\n"
        "<U_S_Xcoord>1000.000000\r\n"
        "<U_S_Ycoord>2000.000000\r\n"
        "<D_S_Xcoord>1080.000000\r\n"
        "<D_S_Ycoord>1990.000000\r\n"
        "</Pipe>\r\n"
        "<Node>\r\r\n"
        "<PLUVIXid>2\r\r\n"
        "<Name>P1\r\r\n"
        "<Type>Sag\r\r\n"
        "<Family>Fam\r\r\n"
        "<Size>S1\r\r\n"
        "<PondingVol>2\r\r\n"
        "<Ku>1.50\r\r\n"
        "<SurfaceEl>12.0\r\r\n"
        "<PondDepth>0.300\r\r\n"
        "<SafePondDepthMinor>0.200\r\r\n"
        "<SafePondDepthMajor>0.400\r\r\n"
        "<BlockFactr>0.5\r\r\n"
        "<BoltDnLid>No\r\r\n"
        "<Xcoord>1000.000000\r\r\n"
        "<Ycoord>2000.000000\r\r\n"
        "</Node>\r\r\n"
        "<Node>\r\n"
        "<PLUVIXid>1\r\n"
        "<Name>Out\r\n"
        "<Type>Node\r\n"
        "<SurfaceEl>10.5\r\n"
        "<Xcoord>1080.000000\r\n"
        "<Ycoord>1990.000000\r\n"
        "</Node>\r\n";
    EXPECT_EQ(Export(), expected);
}

TEST_F(XmlFileTest, ExportRefusesTheOldPitDataFormat)
{
    BuildNetwork();
    g_PitDataFormat = 0;
    EXPECT_FALSE(m_Document->WriteXmlFile(m_Folder.File("old.xml")));
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{kXmlOldPitFormatExportMessage});
}

// Node blocks of the other node kinds: a headwall names its Ku text; a base inflow above 0 is named.
TEST_F(XmlFileTest, HeadwallBlockNamesItsKuAndBaseInflow)
{
    g_MapOffset = 0.0;
    g_MapScale = 1.0;
    g_MapOriginX = 0.0;
    g_MapOriginY = 0.0;
    auto* headwall = new CHeadwall();
    headwall->SetName("H1");
    headwall->m_Id = 7;
    headwall->m_X = 10.0;
    headwall->m_Y = -20.0;
    headwall->m_EntryLossCoefficient = "0.5";
    headwall->m_BaseFlow = 0.25f;
    g_ShapeList->AddShape(headwall);
    EXPECT_EQ(Export(), "<Node>\r\n<PLUVIXid>7\r\n<Name>H1\r\n<Type>Headwall\r\n<Ku>0.5\r\n<BaseFlow>0.25\r\n"
                        "<Xcoord>10.000000\r\n<Ycoord>20.000000\r\n</Node>\r\n");
}

TEST_F(XmlFileTest, ExportImportExportGivesTheSameFile)
{
    BuildNetwork();
    // Ids such that a sub-catchment made before the pipe would take the pipe's id if the import did
    // not keep new elements clear of the ids in the file.
    g_ShapeList->FindByName("C1")->m_Id = 9;
    g_ShapeList->FindByName("Pipe1")->m_Id = 4;
    const std::string first = Export();
    const std::string path = m_Folder.File("network.xml");
    WriteFile(path, first);

    m_Document->DeleteContents();
    ASSERT_EQ(g_ShapeList->GetHead(), nullptr);
    // As in a new project: the sub-catchment (whose block has no id and comes first) must not take
    // an id that a later block of the file gives to its pipe.
    g_NextElementId = 1;
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(m_Services.Reports().Reports().size(), 0u);
    EXPECT_TRUE(g_ShapeList->FindById(4, kKindPipe));
    EXPECT_EQ(m_Document->m_ImportIntoEmptyDrawing, 1);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    // The fit: scale 1200 / 80 = 15 (900 / 10 = 90 is larger), the least X and the top node at 50.
    EXPECT_DOUBLE_EQ(g_MapScale, 15.0);
    EXPECT_DOUBLE_EQ(g_MapOriginX, 1000.0);
    EXPECT_DOUBLE_EQ(g_MapOriginY, 2000.0);
    EXPECT_EQ(m_Document->m_DrawingSize, CSize(1280, 960));
    EXPECT_EQ(m_Services.Reports().Reports().size(), 0u);
    const std::string second = Export();
    EXPECT_EQ(SortedBlocks(second), SortedBlocks(first));
    ASSERT_EQ(SortedBlocks(first).size(), 4u);

    // Into the project it came from: every element is found again, none is added or moved.
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(m_Document->m_ImportIntoEmptyDrawing, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(Export(), second);
}

// Overflow routes travel through the file too: a route from a headwall with its weir comes back
// between the same nodes, with a polyline, and the file written again holds the same blocks.
TEST_F(XmlFileTest, OverflowRoutesFromHeadwallsRoundTrip)
{
    BuildNetwork();
    auto* headwall = new CHeadwall();
    headwall->SetName("H1");
    headwall->m_Id = 5;
    headwall->m_X = 650.0; // map (1040, 1996)
    headwall->m_Y = 110.0;
    headwall->m_EntryLossCoefficient = "0.5";
    g_ShapeList->AddShape(headwall);
    auto* route = new COverflowRoute();
    route->SetName("R1");
    route->m_Id = 6;
    route->m_UpstreamNode = headwall;
    route->m_DownstreamNode = dynamic_cast<Node*>(g_ShapeList->FindByName("Out"));
    route->m_TravelTime = 2.5f;
    route->m_TravelTimeMode = 1;
    route->m_CrestLevel = 12.0f;
    route->m_CrestLength = 3.0f;
    route->m_WeirCoefficient = 1.7f;
    route->m_SpillMode = COverflowRoute::kSpillWeir;
    g_ShapeList->AddShape(route);
    headwall->m_OutgoingRoutes.AddTail(route);

    const std::string first = Export();
    EXPECT_NE(first.find("<OverFlowRoute>\r\n<Name>R1\r\n<PLUVIXid>6\r\n<TravelTime>2.5\r\n<SpillLevel>12\r\n"
                         "<CrestLen>3\r\n<WeirCoeff>1.7\r\n"),
              std::string::npos)
        << first;
    const std::string path = m_Folder.File("routes.xml");
    WriteFile(path, first);
    m_Document->DeleteContents();
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    const auto* back = dynamic_cast<const COverflowRoute*>(g_ShapeList->FindById(6, kKindOverflowRoute));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_UpstreamNode, g_ShapeList->FindById(5, kKindHeadwall));
    EXPECT_EQ(back->m_DownstreamNode, g_ShapeList->FindById(1, kKindNode));
    EXPECT_GE(back->GetVertexCount(), 2);
    EXPECT_EQ(back->m_SpillMode, COverflowRoute::kSpillWeir);
    EXPECT_EQ(SortedBlocks(Export()), SortedBlocks(first));

    // The same file again finds the route between its nodes: no second copy.
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(g_ShapeList->CountElements(), 6);
}

// Block lines are read 98 characters at a time: the rest of a longer line arrives as a piece without
// a tag and is skipped, so a 150-character name line gives the first 92 characters of the name, of
// which the node keeps 40.
TEST_F(XmlFileTest, LongLinesArriveInPieces)
{
    BuildNetwork();
    const std::string name(150 - 6, 'A');
    const std::string path = m_Folder.File("long.xml");
    WriteFile(path, "<Node>\n<Name>" + name + "\n<Type>Node\n<Xcoord>1010\n<Ycoord>1995\n</Node>\n");
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    EXPECT_TRUE(g_ShapeList->FindByName(std::string(40, 'A'), kKindNode));
    EXPECT_EQ(g_ShapeList->CountElements(), 5);
}

// Names are written with markup characters as entities and read back as they were.
TEST_F(XmlFileTest, NamesWithMarkupCharactersComeBackAsTheyWere)
{
    BuildNetwork();
    g_ShapeList->FindByName("P1")->SetName("P<1> & \"x\"");
    const std::string path = m_Folder.File("names.xml");
    WriteFile(path, Export());
    m_Document->DeleteContents();
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    const cadshape* pit = g_ShapeList->FindByName("P<1> & \"x\"", kKindPit);
    ASSERT_TRUE(pit);
    const auto* pipe = dynamic_cast<const CPipe*>(g_ShapeList->FindById(3, kKindPipe));
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->m_UpstreamNode, pit);
}

// A file that ends inside a block is damaged: it is refused with its message, and the project is
// exactly as it was (before the mend a stop during an import emptied the whole project).
TEST_F(XmlFileTest, DamagedFileIsRefusedAndTheProjectIsUnchanged)
{
    BuildNetwork();
    const std::string before = Export();
    const std::string path = m_Folder.File("cut.xml");
    WriteFile(path, "<Node>\n<PLUVIXid>9\n<Name>New1\n<Type>Node\n<Xcoord>1010\n<Ycoord>1995\n</Node>\n"
                    "<Pipe>\n<Name>P9\n<FromNode>New1\n<ToNode>Out\n<Length>5");
    EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
    const std::string message = Format(kXmlUnclosedBlockMessage, path.c_str(), "Pipe");
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{message});
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(g_ShapeList->FindByName("New1"), nullptr);
    EXPECT_EQ(Export(), before);
}

// An element id the program cannot count on from (2147483647 + 1 overflowed) or a number that is not
// an id refuses the file on its line, and the project is unchanged.
TEST_F(XmlFileTest, IdsOutOfRangeAreRefusedOnTheirLine)
{
    BuildNetwork();
    const std::string before = Export();
    for (const char* id : {"2147483647", "-99999999999"}) {
        SCOPED_TRACE(id);
        const std::string path = m_Folder.File("ids.xml");
        WriteFile(path, "<Node>\n<Name>New1\n<Type>Node\n<Xcoord>1010\n<Ycoord>1995\n</Node>\n<Node>\n<PLUVIXid>" +
                            std::string(id) + "\n<Name>New2\n<Type>Node\n<Xcoord>1020\n<Ycoord>1995\n</Node>\n");
        m_Services.Messages().Clear();
        EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
        EXPECT_EQ(m_Services.Messages().Texts(),
                  std::vector<std::string>{Format("ERROR: Line 8 of %s holds the number %g, which is out of range.  "
                                                  "The file was not imported.",
                                                  path.c_str(), std::atof(id))});
        EXPECT_EQ(g_ShapeList->FindByName("New1"), nullptr);
        EXPECT_EQ(Export(), before);
    }
}

// A position the project cannot hold refuses the file on the line that gives it, through the import
// command, and leaves the project as it was, whether it held the network of the file or was empty.
// The file carries every kind of position: the nodes', the ends of a pipe and of an overflow route,
// a sub-catchment's, a service crossing's and a survey point's. Besides numbers that are not finite
// or beyond a thousand million, a map position that the transform (scale 15, origin (1000, 2000),
// offset 50; a fresh import of these nodes sets the same) carries beyond it: map Y -7e7 lands at
// drawing y = 50 + (7e7 + 2000) * 15, about 1.05e9, and map X 7e7 at about 1.05e9 too; nodes of an
// empty drawing are placed as they are and fitted, so a node's X of 7e7 is refused only into the network.
TEST_F(XmlFileTest, PositionsOutOfRangeAreRefusedOnTheirLine)
{
    BuildNetwork();
    const std::string file = Export() +
                             "<OverFlowRoute>\r\n<Name>R1\r\n<TravelTime>2.5\r\n<U_S_Xcoord>1000\r\n<U_S_Ycoord>2000\r\n"
                             "<D_S_Xcoord>1080\r\n<D_S_Ycoord>1990\r\n</OverFlowRoute>\r\n"
                             "<Services>\r\n<PipeName>Pipe1\r\n<BottomEl>10\r\n<ServHt>0.3\r\n<Xcoord>1040\r\n"
                             "<Ycoord>1995\r\n</Services>\r\n"
                             "<PipeSurvey>\r\n<PipeName>Pipe1\r\n<Elev>12\r\n<Xcoord>1040\r\n<Ycoord>1995\r\n</PipeSurvey>\r\n";
    struct Position {
        const char* block; // the position's line is the first line after this that starts with the tag
        const char* tag;
    };
    const Position positions[] = {
        {"<Node>\r\n<PLUVIXid>1\r\n", "<Xcoord>"}, {"<Node>\r\r\n<PLUVIXid>2\r\r\n", "<Ycoord>"},
        {"<Pipe>\r\n", "<U_S_Xcoord>"},              {"<Pipe>\r\n", "<D_S_Ycoord>"},
        {"<OverFlowRoute>\r\n", "<U_S_Ycoord>"},     {"<OverFlowRoute>\r\n", "<D_S_Xcoord>"},
        {"<Catchment>\r\n", "<Xcoord>"},             {"<Catchment>\r\n", "<Ycoord>"},
        {"<Services>\r\n", "<Xcoord>"},              {"<PipeSurvey>\r\n", "<Ycoord>"},
    };
    struct Case {
        Position position;
        const char* number;
        const char* named; // as the message gives it
        bool intoNetworkOnly;
    };
    std::vector<Case> cases;
    for (const Position& position : positions)
        for (const auto& [number, named] : {std::pair{"1e20", "1e+20"}, std::pair{"nan", "nan"}, std::pair{"inf", "inf"}})
            cases.push_back({position, number, named, false});
    cases.push_back({positions[3], "-7e7", "-7e+07", false});
    cases.push_back({positions[8], "-7e7", "-7e+07", false});
    cases.push_back({positions[0], "7e7", "7e+07", true});

    const std::string path = m_Folder.File("positions.xml");
    for (const bool intoNetwork : {true, false}) {
        m_Document->DeleteContents();
        if (intoNetwork) BuildNetwork();
        // The file as written imports without a word.
        WriteFile(path, file);
        m_Services.Files().QueuePath(path);
        m_Services.Messages().Clear();
        ASSERT_NE(m_Document->ImportXmlFile(), 0u);
        ASSERT_EQ(m_Services.Messages().Count(), 0) << m_Services.Messages().Texts()[0];
        ASSERT_EQ(g_ShapeList->CountElements(), 5);
        ASSERT_TRUE(g_ShapeList->FindByName("R1", kKindOverflowRoute));
        m_Document->DeleteContents();
        if (intoNetwork) BuildNetwork();
        m_Document->SetModifiedFlag(false);
        const std::string before = Export();
        const double scale = g_MapScale, originX = g_MapOriginX, originY = g_MapOriginY;

        for (const Case& c : cases) {
            if (c.intoNetworkOnly && !intoNetwork) continue;
            SCOPED_TRACE(std::string(c.position.block) + c.position.tag + c.number +
                         (intoNetwork ? " into the network" : " into an empty project"));
            std::string text = file;
            const std::size_t start = text.find(std::string("\n") + c.position.tag, text.find(c.position.block)) + 1;
            const std::size_t end = text.find('\r', start);
            text.replace(start, end - start, std::string(c.position.tag) + c.number);
            WriteFile(path, text);
            const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(start), '\n');

            m_Services.Files().QueuePath(path);
            m_Services.Messages().Clear();
            EXPECT_EQ(m_Document->ImportXmlFile(), 0u);
            EXPECT_EQ(m_Services.Messages().Texts(),
                      std::vector<std::string>{Format("ERROR: Line %ld of %s holds the number %s, which is out of range.  "
                                                      "The file was not imported.",
                                                      line, path.c_str(), c.named)});
            EXPECT_EQ(Export(), before);
            EXPECT_EQ(g_MapScale, scale);
            EXPECT_EQ(g_MapOriginX, originX);
            EXPECT_EQ(g_MapOriginY, originY);
            EXPECT_FALSE(m_Document->IsModified());
        }
    }
}

// A stop during the import (here raised while the message about a pipe row is up) ends it with the
// project as it was before the import: before the mend the whole network was cleared.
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

TEST_F(XmlFileTest, StopDuringAnImportLeavesTheProjectAsItWas)
{
    BuildNetwork();
    const std::string before = Export();
    const std::string path = m_Folder.File("stop.xml");
    WriteFile(path, "<Node>\n<Name>New1\n<Type>Node\n<Xcoord>1010\n<Ycoord>1995\n</Node>\n"
                    "<Pipe>\n<Name>P9\n<FromNode>New1\n<ToNode>Out\n<Type>RCP\n<Status>Broken\n</Pipe>\n");
    StopOnMessage stopper;
    PlatformServices services = m_Services.Services();
    services.messages = &stopper;
    {
        ScopedServices use(services);
        EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
    }
    ASSERT_EQ(stopper.m_Texts.size(), 1u);
    EXPECT_EQ(stopper.m_Texts[0].rfind("ERROR: There is a problem with the following line of data\nP9 ", 0), 0u);
    EXPECT_EQ(g_LoadAborted, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(g_ShapeList->FindByName("New1"), nullptr);
    EXPECT_EQ(Export(), before);
}

TEST_F(XmlFileTest, UnreadableFileIsReportedAndChangesNothing)
{
    BuildNetwork();
    const std::string path = m_Folder.File("missing.xml");
    EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(m_Services.Messages().Texts(), std::vector<std::string>{"ERROR:  Cannot read from " + path});
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
}

// An import into an empty drawing whose nodes all lie at one point cannot be scaled: refused with
// a message, and the drawing stays empty.
TEST_F(XmlFileTest, FitRefusesNodesAtOnePoint)
{
    const std::string path = m_Folder.File("point.xml");
    WriteFile(path, "<Node>\n<Name>A\n<Type>Node\n<Xcoord>5\n<Ycoord>5\n</Node>\n"
                    "<Node>\n<Name>B\n<Type>Node\n<Xcoord>5\n<Ycoord>5\n</Node>\n");
    EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 1);
    EXPECT_EQ(g_ShapeList->GetHead(), nullptr);

    WriteFile(path, "<Pipe>\n<Name>P\n</Pipe>\n");
    EXPECT_EQ(m_Document->ReadXmlFile(path), 0u);
    EXPECT_EQ(m_Services.Messages().Count(), 2);
    EXPECT_EQ(g_ShapeList->GetHead(), nullptr);
}

// Fitting nodes spread 600 wide and 900 high: scale min(1200 / 600, 900 / 900) = 1; the least x lands
// at 50, the least flipped y at 50; the drawing becomes 1280 x 960.
TEST_F(XmlFileTest, FitScalesByTheLimitingSpan)
{
    const std::string path = m_Folder.File("fit.xml");
    WriteFile(path, "<Node>\n<Name>A\n<Type>Node\n<Xcoord>100\n<Ycoord>1000\n</Node>\n"
                    "<Node>\n<Name>B\n<Type>Node\n<Xcoord>700\n<Ycoord>100\n</Node>\n");
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    const cadshape* a = g_ShapeList->FindByName("A");
    const cadshape* b = g_ShapeList->FindByName("B");
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(g_MapScale, 1.0);
    EXPECT_DOUBLE_EQ(a->m_X, 50.0);  // least x
    EXPECT_DOUBLE_EQ(a->m_Y, 50.0);  // Y 1000 is the least flipped y
    EXPECT_DOUBLE_EQ(b->m_X, 650.0); // 50 + 600
    EXPECT_DOUBLE_EQ(b->m_Y, 950.0); // 50 + 900
    EXPECT_EQ(m_Document->m_DrawingSize, CSize(1280, 960));
}

// Refusals reach the import report, shown under "Errors" once it holds more than its heading.
TEST_F(XmlFileTest, RefusedRowsAreReportedUnderErrors)
{
    BuildNetwork();
    const std::string path = m_Folder.File("bad.xml");
    WriteFile(path,
              // a plain node with a surface level out of range: the validator's line
              "<Node>\n<Name>N5\n<Type>Node\n<SurfaceEl>30000\n<Xcoord>1010\n<Ycoord>1995\n</Node>\n"
              // a pipe between nodes that do not exist, far from every node
              "<Pipe>\n<Name>PX\n<FromNode>Nowhere\n<ToNode>Elsewhere\n<Length>5\n<Type>RCP\n<NomDia>375\n"
              "<U_S_Xcoord>5000\n<U_S_Ycoord>5000\n<D_S_Xcoord>5100\n<D_S_Ycoord>5000\n</Pipe>\n"
              // a sub-catchment of a node that does not exist (cell 1 comes from the nearest node:
              // none lies near 9000, 9000, but the nearest of all is named, so this one is attached)
              "<Catchment>\n<Name>C9\n<Area_ha>0\n<Xcoord>1000\n<Ycoord>2000\n</Catchment>\n");
    EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
    const auto reports = m_Services.Reports().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Errors");
    EXPECT_EQ(reports[0].text, std::string(kXmlReportHeading) +
                                   "N5 Node\t?? 30000 ??\r\n"
                                   "PX not created.  FromNode and/or ToNode do not exist.\r\n"
                                   "C9 \t?? 0 ??\r\n");
    EXPECT_EQ(g_ShapeList->FindByName("N5"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("PX"), nullptr);
    EXPECT_EQ(g_ShapeList->FindByName("C9"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Builders

ImportRow Row(std::initializer_list<std::pair<int, const char*>> cells)
{
    ImportRow row;
    for (const auto& [cell, text] : cells) row.SetCell(cell, text);
    return row;
}

TEST_F(XmlFileTest, NodeRowWithAnExistingIdRenamesOrReportsTheDuplicate)
{
    BuildNetwork();
    std::string report;
    const ImportRow row = Row({{0, "Outfall"}, {1, "Node"}, {10, "1040"}, {11, "2000"}, {13, "1"}});
    m_Document->m_ImportIntoEmptyDrawing = 0;
    EXPECT_TRUE(m_Document->ImportNodeRecord(row, report, false));
    const cadshape* renamed = g_ShapeList->FindById(1, kKindNode);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->m_Name, "Outfall");
    EXPECT_DOUBLE_EQ(renamed->m_X, 650.0); // (1040 - 1000) * 15 + 50
    EXPECT_DOUBLE_EQ(renamed->m_Y, 50.0);
    EXPECT_EQ(report, "");
    // The pipe into the moved node keeps its end on it.
    const auto* pipe = dynamic_cast<const CPipe*>(g_ShapeList->FindById(3, kKindPipe));
    ASSERT_TRUE(pipe);
    EXPECT_DOUBLE_EQ(pipe->m_EndX, 650.0);
    EXPECT_DOUBLE_EQ(pipe->m_EndY, 50.0);

    m_Document->m_ImportIntoEmptyDrawing = 1;
    const ImportRow again = Row({{0, "Other"}, {1, "Node"}, {10, "1"}, {11, "2"}, {13, "1"}});
    EXPECT_FALSE(m_Document->ImportNodeRecord(again, report, false));
    EXPECT_EQ(report, "Outfall and Other have duplicate PLUVIXid.  You should not specify a value for PLUVIXid "
                      "(ie leave the field blank).  If Pluvix has provided a value from a previous export, you "
                      "should not change it.\r\n");
    EXPECT_EQ(g_ShapeList->FindByName("Other"), nullptr);

    // A pit row with a pit's id is applied to that pit in both cases.
    const ImportRow pitRow = Row({{0, "P1b"}, {1, "Sag"}, {2, "Fam"}, {3, "S2"}, {4, "3"}, {5, "1"}, {6, "12"},
                                  {7, "0.3"}, {9, "0.5"}, {10, "1000"}, {11, "2000"}, {13, "2"}});
    report.clear();
    EXPECT_TRUE(m_Document->ImportNodeRecord(pitRow, report, false));
    EXPECT_EQ(report, "");
    const auto* pit = dynamic_cast<const CPit*>(g_ShapeList->FindById(2, kKindPit));
    ASSERT_TRUE(pit);
    EXPECT_EQ(pit->m_Name, "P1b");
    EXPECT_EQ(pit->m_SizeIndex, 1);
    EXPECT_FLOAT_EQ(pit->FullPondVolume(), 3.0f);
}

TEST_F(XmlFileTest, NodeRowWithoutPositionIsNotFound)
{
    std::string report;
    EXPECT_FALSE(m_Document->ImportNodeRecord(Row({{0, "J1"}, {1, "Node"}}), report, false));
    // A row its validator refuses is reported, and the builder goes on (true).
    EXPECT_TRUE(m_Document->ImportNodeRecord(
        Row({{0, "G1"}, {1, "OnGrade"}, {2, "Fam"}, {6, "1"}, {9, "0.2"}, {10, "1"}, {11, ""}}), report, false));
    EXPECT_EQ(g_ShapeList->GetHead(), nullptr);
    EXPECT_EQ(report, "J1  Node  Not found\r\nG1 Data is incomplete\r\n");
}

// Sub-catchment rows: a node that already has a sub-catchment renames and updates it; a missing
// node is reported; with a Rational Method model roofed 20 and impervious 30 give paved 50 % with a
// roofed share of 20 / 50 = 0.4.
TEST_F(XmlFileTest, CatchmentRowsFollowTheirNode)
{
    BuildNetwork();
    std::string report;
    EXPECT_TRUE(m_Document->ImportCatchmentRecord(
        Row({{0, "Renamed"}, {1, "P1"}, {2, "2"}, {3, "70"}, {4, "30"}, {5, "0"}, {6, "5"}, {7, "10"}, {8, "2"}}),
        report, 0));
    const auto* catchment = dynamic_cast<const CCatchment*>(g_ShapeList->FindById(4, kKindCatchment));
    ASSERT_TRUE(catchment);
    EXPECT_EQ(catchment->m_Name, "Renamed");
    EXPECT_FLOAT_EQ(catchment->m_Area, 2.0f);
    EXPECT_FLOAT_EQ(catchment->m_PavedPercent, 70.0f);

    EXPECT_FALSE(m_Document->ImportCatchmentRecord(Row({{0, "C7"}, {1, "Missing"}, {2, "1"}}), report, 0));
    EXPECT_EQ(report, "Catchment C7 not created. Node or Pit Missing does not exist.\r\n");

    auto* rational = new CLossModel("Rational Method", 4);
    g_HydrologicalModels.AddTail(rational);
    g_DefaultHydrologicalModel = rational;
    EXPECT_TRUE(m_Document->ImportCatchmentRecord(
        Row({{0, "C8"}, {1, "Out"}, {2, "1"}, {3, "20"}, {4, "30"}, {5, "50"}, {6, "5"}, {7, "10"}}), report, 0));
    const auto* c8 = dynamic_cast<const CCatchment*>(g_ShapeList->FindByName("C8", kKindCatchment));
    ASSERT_TRUE(c8);
    EXPECT_FLOAT_EQ(c8->m_PavedPercent, 50.0f);
    EXPECT_FLOAT_EQ(c8->m_RoofedFraction, 0.4f);
    EXPECT_EQ(c8->m_Node, g_ShapeList->FindByName("Out"));

    // The Rational Method check leaves its line open; the report still gets one line per row.
    report.clear();
    EXPECT_FALSE(m_Document->ImportCatchmentRecord(
        Row({{0, "C5"}, {1, "Out"}, {2, "0"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "1"}, {7, "1"}}), report, 0));
    EXPECT_EQ(report, "C5 \t?? 0 ??\r\n");
}

// Initial/continuing-loss models read the paste layout of the document: with 3 (EIA, pervious, RIA)
// cell 3 is the EIA and the pervious share is 100 - 60 = 40 unless cell 4 gives it; cells 9 and 12
// both given make the times come from lengths.
TEST_F(XmlFileTest, LossModelCatchmentRowsFollowThePasteLayout)
{
    BuildNetwork();
    auto* loss = new CContinuingLossModel(2);
    loss->m_Name = "ILCL";
    g_HydrologicalModels.AddTail(loss);
    g_DefaultHydrologicalModel = loss;
    m_Document->m_CatchmentPasteLayout = 3;
    std::string report;
    EXPECT_TRUE(m_Document->ImportCatchmentRecord(Row({{0, "C1"}, {1, "P1"}, {2, "2"}, {3, "60"}, {5, "10"}, {6, "4"},
                                                      {7, "9"}, {8, "3"}, {9, "50"}, {12, "2"}, {15, "0.02"}}),
                                                  report, 0));
    EXPECT_EQ(report, "");
    const auto* c = dynamic_cast<const CCatchment*>(g_ShapeList->FindById(4, kKindCatchment));
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->m_EffectiveImperviousPercent, 60.0f);
    EXPECT_FLOAT_EQ(c->m_PerviousPercent, 40.0f);
    EXPECT_FLOAT_EQ(c->m_RemainingImperviousPercent, 10.0f);
    EXPECT_FLOAT_EQ(c->m_SupplementaryTime, 3.0f);
    EXPECT_EQ(c->m_DataLevel, 1);
    EXPECT_FLOAT_EQ(c->m_PavedLength, 50.0f);
    EXPECT_FLOAT_EQ(c->m_PavedSlope, 2.0f);
    EXPECT_FLOAT_EQ(c->m_PavedRoughness, 0.02f);
}

// Pipe rows: a rectangular size of 1.2 m by 0.6 m matches "1200 x 600" and "1.2W x 0.6H"; a row for
// an existing pipe without survey cells empties its survey; 60 survey pairs read 53 and warn once.
TEST_F(XmlFileTest, PipeRowsMatchSizesAndReadSurveys)
{
    BuildNetwork();
    auto box = std::make_unique<CPipeType>();
    box->m_Name = "Box";
    box->m_Shape = CPipe::kShapeRectangular;
    auto size = std::make_unique<CPipeSize>();
    size->m_Width = 1.2f;
    size->m_Height = 0.6f;
    box->m_Sizes.push_back(std::move(size));
    g_PipeTypeList.AppendType(std::move(box));

    std::string report;
    ImportRow row = Row({{0, "Pipe1"}, {1, "P1"}, {2, "Out"}, {3, "80"}, {7, "Box"}, {8, "1200 x 600"}, {11, "New"}, {12, "1"}});
    for (int k = 0; k < 60; ++k) {
        row.SetCell(15 + 2 * k, std::to_string(k));
        row.SetCell(16 + 2 * k, "10");
    }
    EXPECT_TRUE(m_Document->ImportPipeRecord(row, report, -1));
    const auto* pipe = dynamic_cast<const CPipe*>(g_ShapeList->FindById(3, kKindPipe));
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->m_SizeIndex, 0);
    EXPECT_FLOAT_EQ(pipe->m_Width, 1.2f);
    EXPECT_EQ(pipe->m_Status, CPipe::kStatusNewFixed); // a box is never New
    EXPECT_EQ(pipe->m_SurveyChainages.size(), 53u);
    EXPECT_EQ(m_Services.Messages().CountOf("There are too many survey data points along a pipe.  Not all have been read."), 1);

    const ImportRow plain = Row({{0, "Pipe1"}, {1, "P1"}, {2, "Out"}, {7, "Box"}, {8, "1.2W x 0.6H"}});
    EXPECT_TRUE(m_Document->ImportPipeRecord(plain, report, -1));
    EXPECT_EQ(pipe->m_SurveyChainages.size(), 0u);
    EXPECT_EQ(pipe->m_SizeIndex, 0);
    EXPECT_EQ(g_ShapeList->CountElements(), 4);
    EXPECT_EQ(report, "");

    // An unknown type while the pipe has one keeps the old type.
    EXPECT_TRUE(m_Document->ImportPipeRecord(Row({{0, "Pipe1"}, {1, "P1"}, {2, "Out"}, {7, "Clay"}}), report, -1));
    EXPECT_EQ(pipe->m_TypeIndex, 1);
}

// Basin rows: created at their position, found again by id; the outlet type text chooses the outlet.
TEST_F(XmlFileTest, DetentionBasinRowsSetTheOutlet)
{
    BuildNetwork();
    std::string report;
    cadshape* created = m_Document->ImportDetentionBasinRecord(
        Row({{0, "B1"}, {4, "Orifice"}, {6, "150"}, {7, "9.2"}, {10, "1010"}, {11, "2000"}, {12, "yes"}, {13, "11.5"},
             {14, "4"}, {15, "40"}}),
        report, false);
    auto* basin = dynamic_cast<CDetentionBasin*>(created);
    ASSERT_TRUE(basin);
    EXPECT_EQ(basin->m_Id, 40);
    EXPECT_GE(g_NextElementId, 41);
    EXPECT_DOUBLE_EQ(basin->m_X, 200.0); // (1010 - 1000) * 15 + 50
    EXPECT_EQ(basin->m_OutletType, CDetentionBasin::kOutletOrifice);
    EXPECT_EQ(basin->m_OrificeDiameter, "150");
    EXPECT_EQ(basin->m_HighEarlyDischarge, 1);
    EXPECT_FLOAT_EQ(basin->m_HedCrestLevel, 11.5f);

    EXPECT_EQ(m_Document->ImportDetentionBasinRecord(
                  Row({{0, "B1 renamed"}, {4, "pit"}, {8, "fam"}, {9, "s2"}, {10, "1010"}, {11, "2000"}, {15, "40"}}),
                  report, false),
              basin);
    EXPECT_EQ(basin->m_Name, "B1 renamed");
    EXPECT_EQ(basin->m_OutletType, CDetentionBasin::kOutletPitOrSump);
    EXPECT_EQ(basin->m_PitFamilyIndex, 0);
    EXPECT_EQ(basin->m_PitSizeIndex, 1);
    EXPECT_EQ(basin->m_HighEarlyDischarge, 0);

    EXPECT_EQ(m_Document->ImportDetentionBasinRecord(Row({{0, "B2"}, {4, "None"}, {10, "1"}}), report, false), nullptr);
    EXPECT_EQ(report, "B2 Data is incomplete\r\n");
}

TEST_F(XmlFileTest, PipeRowBetweenTheSameNodeIsRefused)
{
    BuildNetwork();
    std::string report;
    EXPECT_FALSE(m_Document->ImportPipeRecord(Row({{0, "Loop"}, {1, "Out"}, {2, "Out"}, {7, "RCP"}, {8, "375"}}),
                                              report, -1));
    EXPECT_EQ(report, "Loop not created.  FromNode and ToNode are the same.  Please fix this.\r\n");
}

// A service point 12 units from the pipe (squared distance 144) is not added; at 9 units it is, at
// the chainage of its foot. The pipe runs from drawing (50, 50) to (1250, 200).
TEST_F(XmlFileTest, ServicePointsMustLieNearAPipe)
{
    BuildNetwork();
    auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindById(3, kKindPipe));
    ASSERT_TRUE(pipe);
    // The pipe's direction (1200, 150) has length sqrt(1200^2 + 150^2) = 1209.34; the unit normal is
    // (-150, 1200) / 1209.34. A point at distance d from the pipe's start along the normal:
    const double nx = -150.0 / 1209.3387, ny = 1200.0 / 1209.3387;
    std::string report;
    auto serviceAt = [&](double d) {
        double x = 50.0 + 100.0 * 1200.0 / 1209.3387 + d * nx;
        double y = 50.0 + 100.0 * 150.0 / 1209.3387 + d * ny;
        DrawingToMap(x, y);
        ImportRow row = Row({{0, ""}, {2, "5"}, {3, "0.3"}});
        row.SetCell(4, Format("%.6f", x));
        row.SetCell(5, Format("%.6f", y));
        return m_Document->ImportServiceRow(row, report, false);
    };
    EXPECT_FALSE(serviceAt(12.0));
    EXPECT_TRUE(serviceAt(9.0));
    ASSERT_EQ(pipe->m_ServiceChainages.size(), 1u);
    EXPECT_FLOAT_EQ(pipe->m_ServiceLevels[0], 5.0f);
}

} // namespace

// The roughness line carries the value of the project's friction formula, so that a pipe comes back
// from the file with the roughness it had: its own Manning n under Manning, its own k under
// Colebrook-White, and the type's value when it has none of its own.
TEST_F(XmlFileTest, PipeRoughnessComesBackUnderTheProjectsFormula)
{
    struct Case {
        int formula;
        bool own;
        const char* line;   // the roughness line of the file
        float n, k;         // the pipe's roughness after the import into an empty project
        int ownFlag;
    };
    // The type: n 0.013, k 0.3 mm. The pipe's own values: n 0.02, k 0.6 mm.
    const Case cases[] = {
        {1, true, "<Roughness>0.02", 0.02f, 0.0f, 1},
        {0, true, "<Roughness>0.6", 0.0f, 0.6f, 1},
        {1, false, "<Roughness>0.013", 0.0f, 0.0f, 0},
        {0, false, "<Roughness>0.3", 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.own ? " own" : " type"));
        m_Document->DeleteContents();
        g_FrictionFormula = c.formula;
        BuildNetwork();
        auto* pipe = dynamic_cast<CPipe*>(g_ShapeList->FindByName("Pipe1", kKindPipe));
        ASSERT_TRUE(pipe);
        pipe->m_OwnRoughness = c.own ? 1 : 0;
        pipe->m_ManningN = 0.02f;
        pipe->m_RoughnessK = 0.6f;
        const std::string text = Export();
        EXPECT_NE(text.find(std::string(c.line) + "\r\n"), std::string::npos) << text;
        const std::string path = m_Folder.File("roughness.xml");
        WriteFile(path, text);

        m_Document->DeleteContents();
        EXPECT_NE(m_Document->ReadXmlFile(path), 0u);
        const auto* back = dynamic_cast<const CPipe*>(g_ShapeList->FindByName("Pipe1", kKindPipe));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->m_OwnRoughness, c.ownFlag);
        if (c.ownFlag) {
            EXPECT_FLOAT_EQ(c.formula == 1 ? back->m_ManningN : back->m_RoughnessK, c.formula == 1 ? c.n : c.k);
        }
    }
}
