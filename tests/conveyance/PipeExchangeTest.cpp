// The pipe's exchange records and texts: MapInfo, shapefile and XML records with their survey and
// service points, spreadsheet rows, plan label, hover text, DXF line and the checks of imported rows.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/DBField.h"
#include "exchange/gis/ImportRow.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "support/ExchangeTextReader.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Everything written to a temporary file.
class CapturedFile {
public:
    // std::tmpfile opens a binary update stream, so the line ends come back exactly as the writers
    // put them, and the file disappears when it is closed.
    CapturedFile() : m_File(std::tmpfile()) {}
    ~CapturedFile()
    {
        // std::fclose must not be given a null pointer, which is what std::tmpfile returns when no
        // file could be made.
        if (m_File) std::fclose(m_File);
    }
    // A copy would hold the same stream and close it a second time.
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;
    std::FILE* Get() const { return m_File; }
    // Reads the file from its start, whatever has been written so far. The position is back at the
    // end afterwards, so a test may call this repeatedly and get the whole text again.
    std::string Text() const
    {
        // An update stream needs a flush or a reposition between writing and reading; without one
        // the read that follows is undefined.
        std::fflush(m_File);
        std::rewind(m_File);
        std::string text;
        char buffer[512];
        // The byte count of each read goes to append, so a short last block adds only what was
        // read and not the rest of the buffer.
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_File)) > 0) text.append(buffer, n);
        return text;
    }

private:
    std::FILE* m_File;
};

// Fixture with a small, fixed project: two pipe types, two nodes and a map transform whose results
// are easy to work out by hand. The pipes built here refer to the types by index and to the nodes
// by address, so they are valid only while the fixture stands.
class PipeExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the settings below, so that they are made on the fresh project.
        StartFreshProject();
        g_PipeTypeList.RemoveAll();
        // Some tests rewrite column numbers in the global field table, so it is set up again for
        // each test.
        InitGisAttributeFields();
        // Drawing (x, y) is map ((x - 100) / 2 + 1000, (100 - y) / 2 + 5000).
        g_MapScale = 2.0;
        // One offset serves both axes, and y changes sign. Drawing (300, 60) becomes 200 / 2 +
        // 1000 = 1100 and 40 / 2 + 5000 = 5020, the downstream end in the expected texts.
        g_MapOffset = 100.0;
        g_MapOriginX = 1000.0;
        g_MapOriginY = 5000.0;
        // Formula 0 exports the k value. Tests that look at the roughness of the other formulas
        // set 1 or 2 themselves.
        g_FrictionFormula = 0;
        // With 1, a data row measures from the upstream node; the data row test switches to 0 for
        // one case and back.
        g_ChainageDownstream = 1;

        auto circular = std::make_unique<CPipeType>();
        circular->m_Name = "RCP";
        // k and n differ for both types, so an expected roughness shows which of the two was
        // exported.
        circular->m_k = 0.6f;
        circular->m_n = 0.013f;
        // The name is also the diameter in millimetres: atof turns "375" into 375.0. The order
        // matters, since 375 is reached as size index 1.
        for (const char* name : {"300", "375"}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = name;
            size->m_InternalDiameter = static_cast<float>(std::atof(name));
            circular->m_Sizes.push_back(std::move(size));
        }
        // The list takes ownership, and the order of appending fixes the indices the pipes use:
        // RCP is type 0 and RCBC type 1.
        g_PipeTypeList.AppendType(std::move(circular));

        auto box = std::make_unique<CPipeType>();
        box->m_Name = "RCBC";
        box->m_Shape = 1;
        box->m_k = 0.3f;
        box->m_n = 0.014f;
        // Box sizes carry width and height in metres and no nominal name. An imported row finds
        // the second one as "0.6W x 0.3H".
        for (const auto& [w, h] : {std::pair{1.2f, 0.9f}, std::pair{0.6f, 0.3f}}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_Width = w;
            size->m_Height = h;
            box->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.AppendType(std::move(box));

        // The nodes stand on the end points that Connect gives the pipe, map (1000, 5000) and
        // (1100, 5020).
        m_Up.SetName("N1");
        m_Up.m_X = 100.0;
        m_Up.m_Y = 100.0;
        m_Up.m_SurfaceLevelText = "12";
        m_Down.SetName("N2");
        m_Down.m_X = 300.0;
        m_Down.m_Y = 60.0;
        // The two surface levels differ, so that the cover at the two ends differs too; the label
        // test relies on it.
        m_Down.m_SurfaceLevelText = "11";
    }
    void TearDown() override
    {
        // One test points this global at a model on its own stack, so it is cleared here whatever
        // way that test ended.
        g_DefaultHydrologicalModel = nullptr;
        g_PipeTypeList.RemoveAll();
        StartFreshProject();
    }

    // Joins a pipe to the fixture's two nodes, which it refers to but does not own. The
    // completeness flag is set directly; tests of incomplete pipes take it back afterwards.
    void Connect(CPipe& pipe)
    {
        pipe.m_UpstreamNode = &m_Up;
        pipe.m_DownstreamNode = &m_Down;
        // The drawing ends are set as well as the nodes, at the same coordinates.
        pipe.m_StartX = 100.0;
        pipe.m_StartY = 100.0;
        pipe.m_EndX = 300.0;
        pipe.m_EndY = 60.0;
        pipe.m_DataComplete = 1;
    }

    // 375 mm RCP, 50 m from invert 10.5 to 10.0 (1.00 %), map (1000, 5000) to (1100, 5020).
    std::unique_ptr<CPipe> Circular()
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->SetName("P1");
        pipe->m_Id = 7;
        Connect(*pipe);
        // The length is a value of its own and not the distance between the map ends, which is
        // about 102. The survey and service tests therefore show that a point is placed by its
        // share of the length: chainage 25 of 50 lies halfway, at map (1050, 5010).
        pipe->m_Length = 50.0f;
        pipe->m_UpstreamInvert = 10.5f;
        pipe->m_DownstreamInvert = 10.0f;
        // Indices into the type list of SetUp: type 0 is RCP and its size 1 is 375.
        pipe->m_TypeIndex = 0;
        pipe->m_SizeIndex = 1;
        pipe->m_Shape = CPipe::kShapeCircular;
        // Millimetres here, while the box below gives its width and height in metres.
        pipe->m_Diameter = 375.0f;
        pipe->m_WallThickness = 0.0f;
        pipe->m_UpstreamChainage = 0.0f;
        pipe->m_DownstreamChainage = 50.0f;
        return pipe;
    }

    // Two barrels of 1.2 m x 0.9 m RCBC, status 3, 100 m from invert 20.0 to 19.5 (0.50 %).
    std::unique_ptr<CPipe> Rectangular()
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->SetName("Box");
        pipe->m_Id = 8;
        Connect(*pipe);
        pipe->m_Length = 100.0f;
        pipe->m_UpstreamInvert = 20.0f;
        pipe->m_DownstreamInvert = 19.5f;
        // Type 1 is RCBC and its size 0 the 1.2 x 0.9 entry, so the pipe's own dimensions agree
        // with the list.
        pipe->m_TypeIndex = 1;
        pipe->m_SizeIndex = 0;
        pipe->m_Shape = CPipe::kShapeRectangular;
        pipe->m_Width = 1.2f;
        pipe->m_Height = 0.9f;
        pipe->m_Barrels = 2;
        // The exports are expected to write this status as plain "New".
        pipe->m_Status = CPipe::kStatusNewInvertFixed;
        pipe->m_UpstreamChainage = 0.0f;
        pipe->m_DownstreamChainage = 100.0f;
        return pipe;
    }

    // One run storm: the worst case is entry 0.
    static void GiveResults(CPipe& pipe, float flow, float upstreamLevel, float downstreamLevel)
    {
        // These are globals and stay set for later pipes in the same test, so a test that then
        // wants the texts without results has to switch g_ResultsAvailable off again.
        g_ResultsAvailable = 1;
        g_RunStormCount = 1;
        g_DisplayedStormIndex = 0;
        // Must come before the entries are written. Two entries leave room for the worst case at 0
        // and the one storm.
        pipe.AllocatePeakArrays(2);
        pipe.m_PeakFlow[0] = flow;
        pipe.m_MaxUpstreamLevels[0] = upstreamLevel;
        pipe.m_MaxDownstreamLevels[0] = downstreamLevel;
    }

    // Declared ahead of m_UseServices, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the scripted services outlast their use.
    CScriptedServices m_Services;
    ScopedServices m_UseServices{m_Services.Services()};
    Node m_Up;
    Node m_Down;
};

// ---------------------------------------------------------------------------------------------
// MapInfo

TEST_F(PipeExchangeTest, MifLineAndMidRowOfACircularPipeWithoutResults)
{
    // Slope is (10.5 - 10.0) / 50 = 1.00 %. Status "New" and count "1" are not set by Circular, so
    // they come from a new pipe's own defaults. The last two cells are the peaks, which read "N/A"
    // because no results were given.
    auto pipe = Circular();
    CapturedFile mif, mid;
    pipe->WriteMifRecord(mif.Get(), mid.Get());
    EXPECT_EQ(mif.Text(), "Pline\n  2\n1000.000000 5000.000000\n1100.000000 5020.000000\n");
    EXPECT_EQ(mid.Text(),
              "\"P1\",7,\"50.00\",\"10.500\",\"10.000\",\"1.00\",\"RCP\",\"375\",\"0.6\",\"New\",\"1\",\"N/A\",\"N/A\"\n");
}

// A MID row with the optional parts filled in: an imported attribute sits between the barrel count
// and the two peaks, and the peaks are numbers instead of "N/A".
TEST_F(PipeExchangeTest, MidRowOfARectangularPipeWithResultsUnderTheChezyFormula)
{
    // Under the third formula the exported roughness is the type's k; status 3 goes out as "New".
    g_FrictionFormula = 2;
    auto pipe = Rectangular();
    // Full at both ends: 2.5 m³/s through two barrels of 1.08 m² is 1.157 m/s.
    GiveResults(*pipe, 2.5f, 21.0f, 20.5f);
    // Quotes inside a cell are doubled in the row, so Zone "A" is expected as "Zone ""A""".
    pipe->m_ImportedAttributes.AddTail(new std::string("Zone \"A\""));
    CapturedFile mid;
    // A null MIF stream leaves out the geometry and writes the row alone.
    pipe->WriteMifRecord(nullptr, mid.Get());
    EXPECT_EQ(mid.Text(), "\"Box\",8,\"100.00\",\"20.000\",\"19.500\",\"0.50\",\"RCBC\",\"1.2W x 0.9H\",\"0.3\",\"New\","
                          "\"2\",\"Zone \"\"A\"\"\",\"2.500\",\"1.2\"\n");
}

// The pipe's own roughness counts only while m_OwnRoughness is set, and then as k under formula 0
// and as n under formula 1. Formula 2 keeps the type's k, 0.6, with or without the flag.
TEST_F(PipeExchangeTest, ExportedRoughnessFollowsTheFormulaAndTheOwnValues)
{
    struct Case {
        int formula;
        int own;
        const char* expected;
    };
    // Own n 0.011 and own k 1.5; the type has n 0.013 and k 0.6.
    for (const Case c : {Case{0, 0, "0.6"}, Case{1, 0, "0.013"}, Case{2, 0, "0.6"}, Case{0, 1, "1.5"},
                         Case{1, 1, "0.011"}, Case{2, 1, "0.6"}}) {
        SCOPED_TRACE(testing::Message() << c.formula << " " << c.own);
        g_FrictionFormula = c.formula;
        auto pipe = Circular();
        // Both own values are filled in whatever the flag says, so the cases with flag 0 also
        // prove that they are then ignored.
        pipe->m_OwnRoughness = c.own;
        pipe->m_ManningN = 0.011f;
        pipe->m_RoughnessK = 1.5f;
        CapturedFile mid;
        pipe->WriteMifRecord(nullptr, mid.Get());
        // The row's closing line feed is cut off before the cells are split.
        const auto fields = exchange_test::SplitMidRow(mid.Text().substr(0, mid.Text().size() - 1));
        // Stops the test here, since the next step reads through the optional.
        ASSERT_TRUE(fields.has_value());
        // Counted from 0: name, id, length, two inverts, slope, type and size come first, which
        // puts the roughness at 8.
        EXPECT_EQ(fields->at(8), c.expected);
    }
}

// The survey and service points are exported apart from each other, so a pipe that has only
// crossings writes nothing to the survey files.
TEST_F(PipeExchangeTest, ThreeServiceCrossingsWithoutSurveyGiveThreePoints)
{
    auto pipe = Circular();
    // Entry i of the three lists makes up one crossing: its chainage, its bottom level and its
    // height. The lists must keep the same length.
    pipe->m_ServiceChainages = {10.0f, 25.0f, 40.0f};
    pipe->m_ServiceLevels = {11.2f, 11.0f, 10.75f};
    pipe->m_ServiceHeights = {0.3f, 0.15f, 1.0f};
    CapturedFile mif, mid, surveyMif, surveyMid;
    pipe->WriteServicesMifRecords(mif.Get(), mid.Get());
    pipe->WriteSurveyMifRecords(surveyMif.Get(), surveyMid.Get());
    // Chainages 10, 25 and 40 of 50 m lie at 1/5, 1/2 and 4/5 of the way from N1 to N2.
    EXPECT_EQ(mif.Text(), "Point 1020.000000 5004.000000\nPoint 1050.000000 5010.000000\n"
                          "Point 1080.000000 5016.000000\n");
    EXPECT_EQ(mid.Text(), "\"11.2\",\"0.3\"\n\"11\",\"0.15\"\n\"10.75\",\"1\"\n");
    EXPECT_EQ(surveyMif.Text(), "");
    EXPECT_EQ(surveyMid.Text(), "");

    // The MID row gives the survey level in full, 12.3456, while the XML record below rounds the
    // same value to 12.346.
    pipe->m_SurveyChainages = {25.0f};
    pipe->m_SurveyLevels = {12.3456f};
    CapturedFile pointMif, pointMid;
    pipe->WriteSurveyMifRecords(pointMif.Get(), pointMid.Get());
    EXPECT_EQ(pointMif.Text(), "Point 1050.000000 5010.000000\n");
    EXPECT_EQ(pointMid.Text(), "\"12.3456\"\n");
}

// ---------------------------------------------------------------------------------------------
// XML

TEST_F(PipeExchangeTest, XmlOfACircularPipeWithResultsSurveyAndService)
{
    auto pipe = Circular();
    // Full at both ends: 0.123 m³/s through 0.1104 m² is 1.114 m/s.
    GiveResults(*pipe, 0.123f, 11.0f, 10.6f);
    // A survey point and a service crossing add a record each after the pipe's own. Chainage 40 of
    // 50 gives 1000 + 0.8 x 100 = 1080 and 5000 + 0.8 x 20 = 5016.
    pipe->m_SurveyChainages = {25.0f};
    pipe->m_SurveyLevels = {12.3456f};
    pipe->m_ServiceChainages = {40.0f};
    pipe->m_ServiceLevels = {11.2f};
    pipe->m_ServiceHeights = {0.3f};
    std::string text;
    pipe->WriteXml(text);
    // Values run to the end of their line without a closing tag; only the three records are
    // closed. The peak velocity has two decimals here, 1.11, against one in the MID row.
    EXPECT_EQ(text, "<Pipe>\n<Name>P1\n<FromNode>N1\n<ToNode>N2\n<PLUVIXid>7\n<Length>50\n"
                    "<UpStreamIL>10.5\n<DownStrmIL>10\n<Type>RCP\n<NomDia>375\n<Roughness>0.6\n"
                    "<Status>New\n<NumPipes>1\n<MaxPipeFlow>0.123\n<MaxUsHGL>11.000\n<MaxDsHGL>10.600\n"
                    "<MaxPipeV>1.11\n<U_S_Xcoord>1000.000000\n<U_S_Ycoord>5000.000000\n"
                    "<D_S_Xcoord>1100.000000\n<D_S_Ycoord>5020.000000\n</Pipe>\n"
                    "<PipeSurvey>\n<PipeName>P1\n<Xcoord>1050.000000\n<Ycoord>5010.000000\n"
                    "<Elev>12.346\n</PipeSurvey>\n"
                    "<Services>\n<PipeName>P1\n<Xcoord>1080.000000\n<Ycoord>5016.000000\n"
                    "<BottomEl>11.200\n<ServHt>0.3\n</Services>\n");
}

// Without results the four peak elements are left out, where a MID row would say "N/A". The size
// is written in millimetres, "1200 x 900", and not in the "1.2W x 0.9H" form of the MID row.
TEST_F(PipeExchangeTest, XmlOfARectangularPipeWithoutResults)
{
    // The XML roughness under the third formula is the type's k, which the import reads back under
    // it; a pipe drawn against the flow gives its end point as the upstream coordinates.
    g_FrictionFormula = 2;
    auto pipe = Rectangular();
    // Only the coordinates change places: FromNode and ToNode stay N1 and N2.
    pipe->m_Direction = 0;
    std::string text;
    pipe->WriteXml(text);
    EXPECT_EQ(text, "<Pipe>\n<Name>Box\n<FromNode>N1\n<ToNode>N2\n<PLUVIXid>8\n<Length>100\n"
                    "<UpStreamIL>20\n<DownStrmIL>19.5\n<Type>RCBC\n<NomDia>1200 x 900\n<Roughness>0.3\n"
                    "<Status>New\n<NumPipes>2\n<U_S_Xcoord>1100.000000\n<U_S_Ycoord>5020.000000\n"
                    "<D_S_Xcoord>1000.000000\n<D_S_Ycoord>5000.000000\n</Pipe>\n");
}

// The XML roughness is the value of the project's friction formula, as the import reads it back: the
// pipe's own n under Manning and its own k under Colebrook-White, else the type's (n 0.013, k 0.6).
TEST_F(PipeExchangeTest, XmlRoughnessIsThatOfTheFrictionFormulaAndLeavesThePipeAlone)
{
    struct Case {
        int formula;
        int own;
        const char* expected;
    };
    for (const Case c : {Case{1, 1, "0.02"}, Case{0, 1, "1.5"}, Case{1, 0, "0.013"}, Case{0, 0, "0.6"}}) {
        SCOPED_TRACE(testing::Message() << "formula " << c.formula << " own " << c.own);
        g_FrictionFormula = c.formula;
        auto pipe = Circular();
        pipe->m_OwnRoughness = c.own;
        // The own values are set in all four cases, so those with flag 0 show that the type's
        // values win over them.
        pipe->m_RoughnessK = 1.5f;
        pipe->m_ManningN = 0.02f;
        std::string text;
        pipe->WriteXml(text);
        EXPECT_EQ(exchange_test::XmlLineValue(text, "Roughness"), c.expected);
        // The writer must pick the roughness without storing its choice in the pipe. Exact
        // comparison holds, as the same float constants were assigned above.
        EXPECT_EQ(pipe->m_RoughnessK, 1.5f);
        EXPECT_EQ(pipe->m_ManningN, 0.02f);
    }
}

// Names are free text, so each format has to protect its own special characters: XML by escaping,
// MID by quoting. The test reads the texts back instead of comparing the escaped form.
TEST_F(PipeExchangeTest, NamesWithMarkupCharactersRoundTripThroughXmlAndMid)
{
    // Holds all five characters for which XML has predefined entities.
    const std::string name = "A<1> & \"B\" 'c'";
    auto pipe = Circular();
    pipe->SetName(name);
    m_Up.SetName("N&1");
    // A survey point is needed to get a PipeSurvey record, whose PipeName repeats the pipe's name
    // and is checked too.
    pipe->m_SurveyChainages = {25.0f};
    pipe->m_SurveyLevels = {12.0f};
    std::string text;
    pipe->WriteXml(text);
    // No raw markup character is left inside an element's text.
    EXPECT_EQ(text.find(name), std::string::npos);
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(text, "Name")), name);
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(text, "FromNode")), "N&1");
    EXPECT_EQ(exchange_test::UnescapeXml(*exchange_test::XmlLineValue(text, "PipeName")), name);

    // In a MID row the comma separates cells and the quote ends one, so this name tests both.
    pipe->SetName("Pipe, \"6\" inch");
    CapturedFile mid;
    pipe->WriteMifRecord(nullptr, mid.Get());
    const std::string row = mid.Text();
    const auto fields = exchange_test::SplitMidRow(row.substr(0, row.size() - 1));
    ASSERT_TRUE(fields.has_value());
    // Thirteen cells are the full row of a pipe without imported attributes; a comma taken as a
    // separator would give more.
    ASSERT_EQ(fields->size(), 13u);
    EXPECT_EQ(fields->at(0), "Pipe, \"6\" inch");
    EXPECT_EQ(fields->at(1), "7");
}

// ---------------------------------------------------------------------------------------------
// Shapefile

TEST_F(PipeExchangeTest, ShapefileRecordReadsBackWithItsAttributes)
{
    // Writes one line and its row, closes both files and opens them again, so that what is checked
    // is the content on disk.
    TempFolder folder;
    // No extension: Shapelib adds its own for the shapes and the table, so both share this base
    // name.
    const std::string base = folder.File("pipes");
    auto pipe = Rectangular();
    GiveResults(*pipe, 2.5f, 21.0f, 20.5f);
    {
        SHPHandle shapes = SHPCreate(base.c_str(), SHPT_ARC);
        DBFHandle table = DBFCreate(base.c_str());
        ASSERT_TRUE(shapes && table);
        // Columns are created in this order, and the expected cells further down are listed in the
        // same order.
        for (int field : {GisField::Name, GisField::PluvixId, GisField::PipeLength, GisField::PipeUpstreamInvert,
                          GisField::PipeDownstreamInvert, GisField::PipeSlope, GisField::PipeType,
                          GisField::PipeNominalDiameter, GisField::PipeRoughness, GisField::PipeStatus,
                          GisField::PipeCount, GisField::PipeMaxFlow, GisField::PipeMaxVelocity})
            g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
        // Index -1 appends a new record; the next test makes two such calls and gets two records.
        pipe->WriteShapefileRecord(shapes, table, -1);
        // Closing completes the files, as Shapelib writes pending records and final headers then.
        // Reopening before that could find them unfinished.
        SHPClose(shapes);
        DBFClose(table);
    }
    SHPHandle shapes = SHPOpen(base.c_str(), "rb");
    DBFHandle table = DBFOpen(base.c_str(), "rb");
    ASSERT_TRUE(shapes && table);
    int count = 0;
    int type = 0;
    // Shapelib lets the two bounds arguments be null when they are not wanted.
    SHPGetInfo(shapes, &count, &type, nullptr, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(type, SHPT_ARC);
    SHPObject* line = SHPReadObject(shapes, 0);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->nVertices, 2);
    EXPECT_DOUBLE_EQ(line->padfX[0], 1000.0);
    EXPECT_DOUBLE_EQ(line->padfY[0], 5000.0);
    EXPECT_DOUBLE_EQ(line->padfX[1], 1100.0);
    EXPECT_DOUBLE_EQ(line->padfY[1], 5020.0);
    // SHPReadObject hands over an allocated object, which the caller has to free.
    SHPDestroyObject(line);

    ASSERT_EQ(DBFGetRecordCount(table), 1);
    const std::vector<std::string> expected = {"Box",  "8",           "100.00", "20.000", "19.500",
                                               "0.50", "RCBC",        "1.2W x 0.9H", "0.3",    "New",
                                               "2",    "2.500",       "1.2"};
    ASSERT_EQ(DBFGetFieldCount(table), static_cast<int>(expected.size()));
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        SCOPED_TRACE(i);
        // Copied into a string at once, because Shapelib reuses the returned buffer on a later
        // read. Leading blanks, which pad right-aligned numbers, are then removed.
        std::string cell = DBFReadStringAttribute(table, 0, i);
        while (!cell.empty() && cell.front() == ' ') cell.erase(cell.begin());
        EXPECT_EQ(cell, expected[static_cast<std::size_t>(i)]);
    }
    SHPClose(shapes);
    DBFClose(table);
}

// Extra columns are matched to the pipe's imported attributes by position alone: the first
// attribute goes to the first extra column. The test writes one record before and one after the
// results exist.
TEST_F(PipeExchangeTest, ShapefileRecordFillsTheExtraResultColumnsInListOrder)
{
    TempFolder folder;
    const std::string base = folder.File("pipes");
    DBFHandle table = DBFCreate(base.c_str());
    ASSERT_TRUE(table);
    for (int field = GisField::Name; field <= GisField::PluvixId; ++field)
        g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    for (int field = GisField::PipeLength; field <= GisField::PipeMaxVelocity; ++field)
        g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    // Two columns carried over from an earlier export.
    shapelist list;
    for (const char* name : {"Owner", "Zone"}) {
        auto* extra = new CDBField(name, 20);
        // The number of columns before the new one is added is the index the new one will get, so
        // this has to come before AddToDbf. The two extras become columns 13 and 14.
        extra->m_Column = DBFGetFieldCount(table);
        extra->AddToDbf(table);
        list.m_AttributeFields[shapelist::kPipeAttributeFields].AddTail(extra);
    }
    shapelist* previous = g_ShapeList;
    // The export reads the extra columns through this global. It points at a local here and is put
    // back once both records are written.
    g_ShapeList = &list;

    auto pipe = Circular();
    pipe->m_ImportedAttributes.AddTail(new std::string("Council"));
    pipe->m_ImportedAttributes.AddTail(new std::string("East"));
    // A null shape handle writes the table row only. This first record has no results; the second,
    // after GiveResults, has them.
    pipe->WriteShapefileRecord(nullptr, table, -1);
    GiveResults(*pipe, 0.123f, 11.0f, 10.6f);
    pipe->WriteShapefileRecord(nullptr, table, -1);
    g_ShapeList = previous;

    ASSERT_EQ(DBFGetRecordCount(table), 2);
    // Copies the cell, since the buffer Shapelib returns is overwritten by later reads.
    auto cell = [&](int record, int column) { return std::string(DBFReadStringAttribute(table, record, column)); };
    // Without results neither the carried-over columns nor the peaks are written.
    EXPECT_EQ(cell(0, 13), "");
    EXPECT_EQ(cell(0, 14), "");
    EXPECT_EQ(cell(0, g_GisFields[GisField::PipeMaxFlow].m_Column), "");
    EXPECT_EQ(cell(1, 13), "Council");
    EXPECT_EQ(cell(1, 14), "East");
    EXPECT_EQ(cell(1, g_GisFields[GisField::PipeMaxFlow].m_Column), "0.123");
    // 0.123 m³/s through 0.1104 m² is 1.114 m/s, kept to one decimal.
    EXPECT_EQ(cell(1, g_GisFields[GisField::PipeMaxVelocity].m_Column), "1.1");
    DBFClose(table);
    // The list holds plain pointers to fields made with new above, so they are freed here; the
    // pipe's attribute strings follow in the same way.
    list.m_AttributeFields[shapelist::kPipeAttributeFields].DeleteAllAndClear();
    pipe->m_ImportedAttributes.DeleteAllAndClear();
}

// Writes two survey points and one crossing to separate point files, then reads both pairs back.
// The point tables have their own column layout, so the shared field table is bound anew for each.
TEST_F(PipeExchangeTest, SurveyAndServicePointsGoToTheirShapefiles)
{
    TempFolder folder;
    const std::string surveyBase = folder.File("survey");
    const std::string serviceBase = folder.File("services");
    auto pipe = Circular();
    pipe->m_SurveyChainages = {10.0f, 40.0f};
    pipe->m_SurveyLevels = {12.5f, 11.25f};
    pipe->m_ServiceChainages = {25.0f};
    pipe->m_ServiceLevels = {11.2f};
    pipe->m_ServiceHeights = {0.3f};
    {
        // The export binds the columns of each point table.
        SHPHandle surveyShapes = SHPCreate(surveyBase.c_str(), SHPT_POINT);
        DBFHandle surveyTable = DBFCreate(surveyBase.c_str());
        SHPHandle serviceShapes = SHPCreate(serviceBase.c_str(), SHPT_POINT);
        DBFHandle serviceTable = DBFCreate(serviceBase.c_str());
        ASSERT_TRUE(surveyShapes && surveyTable && serviceShapes && serviceTable);
        // The column number tells the writer which cell to fill, and must match the order in which
        // AddToDbf creates the columns right after.
        g_GisFields[GisField::Name].m_Column = 0;
        g_GisFields[GisField::SurveyLevel].m_Column = 1;
        g_GisFields[GisField::Name].AddToDbf(surveyTable);
        g_GisFields[GisField::SurveyLevel].AddToDbf(surveyTable);
        pipe->WriteSurveyShapefileRecords(surveyShapes, surveyTable);
        // Name keeps column 0 from the survey table; only the two service fields need a number.
        g_GisFields[GisField::ServiceBottomLevel].m_Column = 1;
        g_GisFields[GisField::ServiceHeight].m_Column = 2;
        g_GisFields[GisField::Name].AddToDbf(serviceTable);
        g_GisFields[GisField::ServiceBottomLevel].AddToDbf(serviceTable);
        g_GisFields[GisField::ServiceHeight].AddToDbf(serviceTable);
        // Must follow the binding of the service columns, as the writer finds its cells through
        // the same global fields.
        pipe->WriteServicesShapefileRecords(serviceShapes, serviceTable);
        SHPClose(surveyShapes);
        DBFClose(surveyTable);
        SHPClose(serviceShapes);
        DBFClose(serviceTable);
    }
    // Turns a null cell into an empty text, then drops leading blanks, so that numbers compare the
    // same whatever their padding.
    auto trimmed = [](const char* cell) {
        std::string text = cell ? cell : "";
        while (!text.empty() && text.front() == ' ') text.erase(text.begin());
        return text;
    };
    SHPHandle shapes = SHPOpen(surveyBase.c_str(), "rb");
    DBFHandle table = DBFOpen(surveyBase.c_str(), "rb");
    ASSERT_TRUE(shapes && table);
    ASSERT_EQ(DBFGetRecordCount(table), 2);
    // Chainages 10 and 40 of 50 m are 0.2 and 0.8 of the way: 1000 + 0.2 x 100 = 1020 and 5000 +
    // 0.2 x 20 = 5004 for the first.
    const double expectedX[] = {1020.0, 1080.0};
    const double expectedY[] = {5004.0, 5016.0};
    const char* expectedLevel[] = {"12.5", "11.25"};
    // Shape i and table record i describe the same point, so one index serves both files.
    for (int i = 0; i < 2; ++i) {
        SHPObject* point = SHPReadObject(shapes, i);
        ASSERT_NE(point, nullptr);
        EXPECT_DOUBLE_EQ(point->padfX[0], expectedX[i]);
        EXPECT_DOUBLE_EQ(point->padfY[0], expectedY[i]);
        SHPDestroyObject(point);
        EXPECT_EQ(trimmed(DBFReadStringAttribute(table, i, 0)), "P1");
        EXPECT_EQ(trimmed(DBFReadStringAttribute(table, i, 1)), expectedLevel[i]);
    }
    SHPClose(shapes);
    DBFClose(table);

    shapes = SHPOpen(serviceBase.c_str(), "rb");
    table = DBFOpen(serviceBase.c_str(), "rb");
    ASSERT_TRUE(shapes && table);
    ASSERT_EQ(DBFGetRecordCount(table), 1);
    SHPObject* point = SHPReadObject(shapes, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_DOUBLE_EQ(point->padfX[0], 1050.0);
    EXPECT_DOUBLE_EQ(point->padfY[0], 5010.0);
    SHPDestroyObject(point);
    EXPECT_EQ(trimmed(DBFReadStringAttribute(table, 0, 0)), "P1");
    EXPECT_EQ(trimmed(DBFReadStringAttribute(table, 0, 1)), "11.2");
    EXPECT_EQ(trimmed(DBFReadStringAttribute(table, 0, 2)), "0.3");
    SHPClose(shapes);
    DBFClose(table);
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet rows

TEST_F(PipeExchangeTest, DataRowsOfCompletePipes)
{
    // After the barrel count the row names the node that chainages start from and its chainage,
    // then lists the survey as chainage and level pairs. Each pair ends with a tab, so a tab
    // stands before the line end.
    auto circular = Circular();
    circular->m_SurveyChainages = {25.0f};
    circular->m_SurveyLevels = {12.3456f};
    std::string row;
    circular->FormatDataRow(row);
    EXPECT_EQ(row, "P1\tN1\tN2\t50\t10.500\t10.000\t1.00\tRCP\t375\t375\t0.6\tNew\t1\tN1\t0\t25\t12.3456\t\r\n");

    // Chainages increasing upstream are measured from the downstream node.
    g_ChainageDownstream = 0;
    // The starting node changes from N1 at 0 to N2 at 50, while the survey pair keeps its chainage
    // of 25.
    circular->FormatDataRow(row, 0);
    EXPECT_EQ(row, "P1\tN1\tN2\t50\t10.500\t10.000\t1.00\tRCP\t375\t375\t0.6\tNew\t1\tN2\t50\t25\t12.3456\t\r\n");
    // Set back, because the rows below expect N1 at 0 again.
    g_ChainageDownstream = 1;

    // An unset invert leaves its cell and the slope empty.
    circular->m_UpstreamInvert = -9999.0f;
    circular->m_Status = CPipe::kStatusExisting;
    circular->FormatDataRow(row);
    EXPECT_EQ(row, "P1\tN1\tN2\t50\t\t10.000\t\tRCP\t375\t375\t0.6\tExisting\t1\tN1\t0\t25\t12.3456\t\r\n");

    // A box fills the nominal size cell and leaves the diameter cell after it empty. Without a
    // survey the row ends right after the starting chainage.
    auto box = Rectangular();
    box->m_Status = CPipe::kStatusNewFixed;
    box->FormatDataRow(row);
    EXPECT_EQ(row, "Box\tN1\tN2\t100\t20.000\t19.500\t0.50\tRCBC\t1.2W x 0.9H\t\t0.3\tNewFixed\t2\tN1\t0\t\r\n");

    // Complete data but no size in the data base: no row.
    box->m_SizeIndex = 5;
    // The row still holds the box's text from the call before, so the empty result shows that it
    // is cleared and not merely left alone.
    box->FormatDataRow(row);
    EXPECT_EQ(row, "");
}

// A lone downstream node keeps the empty cell before it, so N2 stays in the third column. Missing
// cells at the end of the row are dropped.
TEST_F(PipeExchangeTest, DataRowsOfIncompletePipesNameTheNodesTheyHave)
{
    struct Case {
        bool up;
        bool down;
        const char* expected;
    };
    for (const Case c : {Case{true, true, "P1\tN1\tN2\r\n"}, Case{true, false, "P1\tN1\r\n"},
                         Case{false, true, "P1\t\tN2\r\n"}, Case{false, false, "P1\r\n"}}) {
        auto pipe = Circular();
        pipe->m_DataComplete = 0;
        pipe->m_UpstreamNode = c.up ? &m_Up : nullptr;
        pipe->m_DownstreamNode = c.down ? &m_Down : nullptr;
        // Old text in the row proves that it is replaced and not appended to.
        std::string row = "old";
        pipe->FormatDataRow(row);
        EXPECT_EQ(row, c.expected);
    }
}

TEST_F(PipeExchangeTest, ResultsRowsPlainAndDetailed)
{
    auto pipe = Circular();
    GiveResults(*pipe, 0.123f, 11.0f, 10.6f);
    // The capacity is worked out on a second pipe, so that the call cannot affect the one being
    // tested. As it comes from the program's own method, the rows check the figure's place and its
    // three decimals, not the hydraulics.
    auto reference = Circular();
    const std::string capacity = Format("%.3f", static_cast<double>(reference->ComputeFullCapacity(-99.0f)));

    // Under pressure from the soffit upstream, 10.5 + 0.375.
    std::string row;
    // The level at the upstream end is exactly the soffit here, so the limit itself counts as
    // pressure; 10.8 is below it and gives "No". The velocity 1.1 belongs to the stored peak of
    // 0.123 m³/s, as the 0.2 passed in would give 1.8.
    pipe->FormatResultsRow(row, 10.875f, 0.2f, 0);
    EXPECT_EQ(row, "50\t10.500\t10.000\t1.00\t375\t0.6\t" + capacity + "\tYes\t1.1\t");
    pipe->FormatResultsRow(row, 10.8f, 0.2f, 0);
    EXPECT_EQ(row, "50\t10.500\t10.000\t1.00\t375\t0.6\t" + capacity + "\tNo\t1.1\t");

    // Check levels differ from the peak levels 11.0 and 10.6, so the detailed rows show which pair
    // they use.
    pipe->m_CheckUpstreamLevel = 10.95f;
    pipe->m_CheckDownstreamLevel = 10.45f;
    CLossModel losses("Losses", 2);
    g_DefaultHydrologicalModel = &losses;
    // The detailed row starts with the name and the flow passed in, and has no pressure cell.
    pipe->FormatResultsRow(row, 10.8f, 0.2f, 1);
    EXPECT_EQ(row, "P1\t0.200\t50\t10.500\t10.000\t1.00\t375\t0.6\t" + capacity + "\t1.1\t10.450\t0.500\t10.950");

    // The default model decides the detailed layout. With this one the row is just two soffits,
    // 10.5 + 0.375 and 10.0 + 0.375, followed by the two check levels.
    CLossModel rational("Rational", 4);
    g_DefaultHydrologicalModel = &rational;
    pipe->FormatResultsRow(row, 10.8f, 0.2f, 1);
    EXPECT_EQ(row, "10.875\t10.375\t10.950\t10.450");
    // Cleared while the two local models still exist, so the global does not point at a dead
    // object.
    g_DefaultHydrologicalModel = nullptr;

    pipe->m_DataComplete = 0;
    pipe->FormatResultsRow(row, 10.8f, 0.2f, 0);
    EXPECT_EQ(row, "");
}

TEST_F(PipeExchangeTest, ABoxRunsUnderPressureFromItsOwnHeight)
{
    // A 1.2 m x 0.9 m box is full 0.9 m above its invert, whatever its equivalent diameter.
    auto box = Rectangular();
    // The limit is 20.0 + 0.9 = 20.9, so 20.9 gives "Yes" and 20.85 "No". A circle with the same
    // 1.08 m² would be about 1.17 m across and would put the limit near 21.17, where both levels
    // would give "No".
    std::string row;
    box->FormatResultsRow(row, 20.9f, 2.0f, 0);
    EXPECT_NE(row.find("\t1.2W x 0.9H\t0.3\t"), std::string::npos) << row;
    EXPECT_NE(row.find("\tYes\t"), std::string::npos) << row;
    box->FormatResultsRow(row, 20.85f, 2.0f, 0);
    EXPECT_NE(row.find("\tNo\t"), std::string::npos) << row;
}

// ---------------------------------------------------------------------------------------------
// Plan label and hover text

TEST_F(PipeExchangeTest, LabelByMode)
{
    // The name is expected in white, the flow in yellow and the remaining modes in green.
    constexpr COLORREF kGreen = RGB(96, 223, 15);
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    constexpr COLORREF kYellow = RGB(255, 255, 0);
    struct Case {
        int mode;
        const char* line1;
        const char* line2;
        COLORREF colour;
    };
    // Mode 7 shows the smaller cover of the two ends: 11 - 10.375 = 0.625 downstream against 12 -
    // 10.875 = 1.125 upstream. Mode 8 gives no text but still sets the colour.
    auto pipe = Circular();
    GiveResults(*pipe, 0.123f, 11.0f, 10.6f);
    for (const Case c : {Case{0, "P1", "", kWhite}, Case{1, "0.123", "", kYellow}, Case{2, "375mm", "", kGreen},
                         Case{3, "50m", "", kGreen}, Case{4, "1%", "", kGreen}, Case{5, "50m", "375mm", kGreen},
                         Case{6, "10.50m", "10.00m", kGreen}, Case{7, "0.625", "", kGreen}, Case{8, "", "", kGreen},
                         Case{9, "11.00", "10.60", kGreen}}) {
        SCOPED_TRACE(c.mode);
        g_PipeLabelMode = c.mode;
        // Filled beforehand so that a mode with one line or none is seen to empty the texts it
        // does not use.
        std::string line1 = "x", line2 = "y";
        COLORREF colour = kWhite;
        pipe->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, c.line1);
        EXPECT_EQ(line2, c.line2);
        EXPECT_EQ(colour, c.colour);
    }

    // Without results the flow and level modes show the name.
    g_ResultsAvailable = 0;
    for (const int mode : {1, 9}) {
        g_PipeLabelMode = mode;
        std::string line1, line2;
        COLORREF colour = 0;
        pipe->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, "P1");
    }
}

TEST_F(PipeExchangeTest, LabelFlowKeepsThreeFiguresOrAFixedWidth)
{
    struct Case {
        float flow;
        const char* text;
    };
    g_PipeLabelMode = 1;
    auto pipe = Circular();
    for (const Case c : {Case{123.456f, "123"}, Case{0.0123f, "0.012"}, Case{1234.5f, "1234.5"},
                         Case{12345.6f, "12346"}, Case{0.5f, "0.5"}, Case{0.000123f, "0.000"}}) {
        SCOPED_TRACE(c.flow);
        GiveResults(*pipe, c.flow, 11.0f, 10.6f);
        std::string line1, line2;
        COLORREF colour = 0;
        pipe->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, c.text);
    }
}

// Two kinds of unfinished pipe are told apart: one marked complete but lacking something essential
// shows question marks, one marked incomplete shows its name.
TEST_F(PipeExchangeTest, LabelOfIncompletePipesAndOfSeveralBarrels)
{
    g_PipeLabelMode = 3;
    std::string line1, line2;
    COLORREF colour = 0;
    // Without an end node, a length or a pipe type.
    for (int lack = 0; lack < 4; ++lack) {
        SCOPED_TRACE(lack);
        // A new pipe for each round, so that one thing is lacking at a time.
        auto pipe = Circular();
        if (lack == 0) pipe->m_UpstreamNode = nullptr;
        if (lack == 1) pipe->m_DownstreamNode = nullptr;
        if (lack == 2) pipe->m_Length = 0.0f;
        // The type list holds two entries, so index 7 finds no type.
        if (lack == 3) pipe->m_TypeIndex = 7;
        pipe->GetLabelText(line1, line2, colour);
        EXPECT_EQ(line1, "?????");
        EXPECT_EQ(line2, "");
    }
    auto pipe = Circular();
    // The name replaces the length that mode 3 would show, and it comes in green, not in the white
    // of mode 0.
    pipe->m_DataComplete = 0;
    pipe->GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "P1");
    EXPECT_EQ(colour, RGB(96, 223, 15));

    g_PipeLabelMode = 2;
    pipe->m_DataComplete = 1;
    // More than one barrel puts the count in front of the size; the single pipe of the test before
    // had no prefix.
    pipe->m_Barrels = 3;
    pipe->GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "3 x 375mm");
    auto box = Rectangular();
    box->GetLabelText(line1, line2, colour);
    EXPECT_EQ(line1, "2 x 1.2 x 0.9m");
}

// The peaks form a block of their own after a blank line, and drop out entirely when there are no
// results.
TEST_F(PipeExchangeTest, HoverTexts)
{
    auto pipe = Circular();
    GiveResults(*pipe, 0.123f, 11.0f, 10.6f);
    std::string text, title;
    EXPECT_TRUE(pipe->GetInfoText(text, title));
    EXPECT_EQ(title, "P1");
    EXPECT_EQ(text, "375 mm RCP\nLength = 50.0 m\nUpstream IL = 10.500\nDownstream IL = 10.000\nSlope = 1.0%"
                    "\n\nPeak Flow = 0.123 cu.m/s\nPeak V = 1.1 m/s");

    // GiveResults set this global for the whole test, and the box has been given no peaks of its
    // own.
    g_ResultsAvailable = 0;
    auto box = Rectangular();
    EXPECT_TRUE(box->GetInfoText(text, title));
    EXPECT_EQ(title, "Box");
    EXPECT_EQ(text, "2 x 1.2 x 0.9 m RCBC\nLength = 100.0 m\nUpstream IL = 20.000\nDownstream IL = 19.500"
                    "\nSlope = 0.5%");
}

// ---------------------------------------------------------------------------------------------
// DXF

TEST_F(PipeExchangeTest, DxfLineOnTheSizeLayer)
{
    // An empty layer name makes the writer build one from "PIPES" and the size; a given name is
    // used as it stands.
    struct Case {
        bool box;
        std::string layer;
        std::string expectedLayer;
    };
    for (const Case& c : {Case{false, "", "PIPES375"}, Case{true, "", "PIPES1.2 x 0.9"}, Case{false, "L7", "L7"}}) {
        SCOPED_TRACE(c.expectedLayer);
        auto pipe = c.box ? Rectangular() : Circular();
        // The handle is written in hexadecimal, hence "2A" in the record. The counter is set anew
        // for each case, because writing moves it on.
        g_DxfHandleCounter = 0x2A;
        CapturedFile dxf;
        pipe->WriteDxf(nullptr, dxf.Get(), c.layer);
        EXPECT_EQ(dxf.Text(), "  0\nLINE\n  5\n2A\n  8\n" + c.expectedLayer +
                                  "\n 10\n1000.000000\n 20\n5000.000000\n 30\n0.0\n 11\n1100.000000\n 21\n"
                                  "5020.000000\n 31\n0.0\n");
        // One line uses up exactly one handle, which keeps handles in a drawing distinct.
        EXPECT_EQ(g_DxfHandleCounter, 0x2B);
    }
}

// ---------------------------------------------------------------------------------------------
// Imported rows

ImportRow MakeRow(const std::vector<std::string>& cells)
{
    // The cells are numbered from 0 in the order given; a shorter list leaves the later ones
    // unset.
    ImportRow row;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) row.SetCell(i, cells[static_cast<std::size_t>(i)]);
    return row;
}

// Each case changes one cell of a valid row, so a failure can only come from that cell. The result
// and the wording of the report are both checked.
TEST_F(PipeExchangeTest, ImportRowChecks)
{
    // By index: 0 name, 1 and 2 nodes, 3 length, 4 and 5 inverts, 8 size, 10 roughness, 11 status,
    // 12 barrels. Cells 6, 7 and 9 stay empty and raise no complaint.
    const std::vector<std::string> good = {"P9", "N1", "N2", "50", "10.5", "10.0", "", "", "375", "", "0.013", "New", "1"};
    struct Case {
        int cell;
        std::string value;
        bool skipLevels;
        bool ok;
    };
    // Values sit on both sides of the limits: length 0.1 passes and 0.05 fails, invert -999 passes
    // and -1000 fails, 400 barrels pass and 401 fail. An empty size fails, unlike an empty length,
    // status or count, and the status is case sensitive, so "new" is refused.
    const std::vector<Case> cases = {
        {0, "P9", false, true},
        {3, "", false, true},          // empty numeric cells pass
        {3, "0.1", false, true},
        {3, "0.05", false, false},
        {3, "10000", false, false},
        {4, "-999", false, true},
        {4, "-1000", false, false},
        {4, "-1000", true, true},      // the skip flag passes over the inverts
        {5, "20001", false, false},
        {8, "999", false, false},
        {8, "", false, false},
        {8, "999", true, true},        // and the size
        {8, "300", false, true},
        {10, "31", false, false},
        {10, "0.0009", false, false},
        {10, "31", true, false},       // but not the roughness
        {11, "", false, true},
        {11, "Existing", false, true},
        {11, "NewFixed", false, true},
        {11, "Old", false, false},
        {11, "new", false, false},
        {12, "2.5", false, false},
        {12, "0", false, false},
        {12, "400", false, true},
        {12, "401", false, false},
        {12, "", false, true},
    };
    const CPipeType* circular = g_PipeTypeList.GetPipeType(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " '" << c.value << "'");
        std::vector<std::string> cells = good;
        cells[static_cast<std::size_t>(c.cell)] = c.value;
        std::string report;
        EXPECT_EQ(CPipe::ValidateImportRow(MakeRow(cells), report, circular, c.skipLevels), c.ok);
        EXPECT_EQ(report, c.ok ? "P9 \r\n" : "P9 \t?? " + c.value + " ??\r\n");
    }

    // Every failed cell is reported, in cell order.
    std::vector<std::string> cells = good;
    cells[3] = "0";
    cells[11] = "X";
    std::string report;
    EXPECT_FALSE(CPipe::ValidateImportRow(MakeRow(cells), report, circular, false));
    EXPECT_EQ(report, "P9 \t?? 0 ??\t?? X ??\r\n");

    // A missing node name ends the check with a single sentence instead of a list of cells. The
    // report string still holds the text of the call before, so this also shows that it is
    // replaced.
    cells = good;
    cells[2] = "";
    EXPECT_FALSE(CPipe::ValidateImportRow(MakeRow(cells), report, circular, false));
    EXPECT_EQ(report, "P9 Data is incomplete\r\n");

    // Without a pipe type the size cannot be looked up. This message, unlike the others, ends
    // without a line break.
    EXPECT_FALSE(CPipe::ValidateImportRow(MakeRow(good), report, nullptr, false));
    EXPECT_EQ(report, "P9 - Pipe Type not found in data base.");

    // Box sizes are named by width and height.
    const CPipeType* box = g_PipeTypeList.GetPipeType(1);
    // The last two name a size that exists, but in the forms the XML and the DXF layer use, and
    // the import does not accept those.
    for (const auto& [size, ok] : {std::pair{"0.6W x 0.3H", true}, std::pair{"1200 x 900", false},
                                   std::pair{"1.2 x 0.9", false}}) {
        cells = good;
        cells[8] = size;
        EXPECT_EQ(CPipe::ValidateImportRow(MakeRow(cells), report, box, false), ok) << size;
    }
}

// After the name, cells are read in threes: chainage, bottom level, height. An empty chainage ends
// the reading, so the two 9s after it are ignored.
TEST_F(PipeExchangeTest, ServiceCellsAreTakenAsTriples)
{
    CPipe pipe(false);
    std::string report;
    EXPECT_TRUE(pipe.ValidateServicesImportRow(MakeRow({"P1", "10", "11.2", "0.3", "25", "11", "0.025", "", "9", "9"}),
                                               report));
    // Unlike the report on a pipe row, this one has no line break.
    EXPECT_EQ(report, "P1 ");
    EXPECT_EQ(pipe.m_ServiceChainages, (std::vector<float>{10.0f, 25.0f}));
    EXPECT_EQ(pipe.m_ServiceLevels, (std::vector<float>{11.2f, 11.0f}));
    EXPECT_EQ(pipe.m_ServiceHeights, (std::vector<float>{0.3f, 0.025f}));

    struct Case {
        std::vector<std::string> cells;
        const char* badChainage;
    };
    // Whichever cell of a triple is wrong, the report quotes the triple's chainage: the level
    // -1000 is reported as "10". Heights are tried just outside the range, at 0.02 and 5.1, where
    // 0.025 passed above.
    for (const Case& c : {Case{{"P1", "10", "11.2", "0.3", "20", "11", "5.1"}, "20"},
                          Case{{"P1", "1000000", "11.2", "0.3"}, "1000000"},
                          Case{{"P1", "10", "-1000", "0.3"}, "10"},
                          Case{{"P1", "10", "11.2", ""}, "10"},
                          Case{{"P1", "10", "11.2", "0.02"}, "10"}}) {
        SCOPED_TRACE(c.badChainage);
        // Old entries are put in first to show that a failure empties all three lists, with
        // nothing kept from before. In the first case the good triple at 10 is dropped along with
        // the bad one at 20.
        pipe.m_ServiceChainages = {1.0f};
        pipe.m_ServiceLevels = {1.0f};
        pipe.m_ServiceHeights = {1.0f};
        EXPECT_FALSE(pipe.ValidateServicesImportRow(MakeRow(c.cells), report));
        EXPECT_EQ(report, std::string("P1 \t?? ") + c.badChainage + " ??");
        EXPECT_EQ(pipe.GetServiceCount(), 0);
        EXPECT_TRUE(pipe.m_ServiceLevels.empty());
        EXPECT_TRUE(pipe.m_ServiceHeights.empty());
    }
    // Bad cells go into the report alone; the user gets no message for them.
    EXPECT_EQ(m_Services.Messages().Count(), 0);
}

TEST_F(PipeExchangeTest, AServiceRowOfMoreThanFortyCrossingsReadsFortyAndWarnsOnce)
{
    // A row holds 122 cells: forty full triples and the start of a forty-first.
    ImportRow row;
    row.SetCell(0, "P1");
    // Crossing i takes cells 1 + 3i to 3 + 3i, so the last one, i = 39, ends at cell 120.
    for (int i = 0; i < 40; ++i) {
        row.SetCell(1 + 3 * i, Format("%d", i));
        row.SetCell(2 + 3 * i, "10");
        row.SetCell(3 + 3 * i, "0.5");
    }
    // Cell 121 starts a forty-first crossing, which is what sets off the warning.
    row.SetCell(121, "40");
    CPipe pipe(false);
    std::string report;
    // Passing the limit is no failure: the row is accepted and its first forty crossings are kept.
    EXPECT_TRUE(pipe.ValidateServicesImportRow(row, report));
    EXPECT_EQ(pipe.GetServiceCount(), 40);
    EXPECT_EQ(pipe.m_ServiceChainages.back(), 39.0f);
    // One message in total and one with this text together mean that the warning came once and
    // nothing else was shown.
    EXPECT_EQ(m_Services.Messages().Count(), 1);
    EXPECT_EQ(m_Services.Messages().CountOf(
                  "There are too many service data points along a pipe.  Not all have been read."),
              1);
}

} // namespace
