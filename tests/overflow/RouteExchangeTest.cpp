// The overflow route's exchange records: golden MapInfo, XML and spreadsheet texts, the shapefile
// row read back through shapelib, names with quotes, markup and tabs, and routes without nodes.

#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "exchange/gis/DBField.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "structures/DetentionBasin.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// What a writer put into a temporary file.
std::string ReadBack(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

class RouteExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // Map X = drawing x - 50, map Y = 50 - drawing y.
        g_MapScale = 1.0;
        g_MapOffset = 50.0;
        g_MapOriginX = 0.0;
        g_MapOriginY = 0.0;
        auto section = std::make_unique<CCrossSection>();
        section->m_Id = 0;
        section->m_Name = "Road";
        g_OverflowCrossSectionList.push_back(std::move(section));

        basin.SetName("B1");
        basin.m_Kind = kKindDetentionBasin;
        basin.m_X = 150.0;
        basin.m_Y = 30.0;
        down.SetName("N2");
        down.m_X = 250.0;
        down.m_Y = 80.0;

        route.SetName("OF1");
        route.m_Id = 7;
        route.m_UpstreamNode = &basin;
        route.m_DownstreamNode = &down;
        route.m_TravelTime = 2.5f;
        route.m_SectionId = 0;
        route.m_Slope = "2";
        route.m_DownstreamAreaShare = 50.0f;
        route.m_UpstreamInvert = 50.5f;
        route.m_DownstreamInvert = 50.0f;
        route.m_Length = 40.0f;
        route.m_ReachLength = "40";
        route.m_CrestLevel = 51.2f;
        route.m_CrestLength = 10.0f;
        route.m_WeirCoefficient = 1.7f;
        route.m_SpillMode = COverflowRoute::kSpillWeir;
        route.m_RoutingMethod = COverflowRoute::kRoutingSection;
    }
    void TearDown() override
    {
        g_OverflowCrossSectionList.clear();
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
    }

    std::string Mid()
    {
        std::FILE* file = std::tmpfile();
        route.WriteMifRecord(nullptr, file);
        std::string text = ReadBack(file);
        std::fclose(file);
        return text;
    }
    std::string Mif()
    {
        std::FILE* file = std::tmpfile();
        route.WriteMifRecord(file, nullptr);
        std::string text = ReadBack(file);
        std::fclose(file);
        return text;
    }
    // Results of a one-storm basic run: 0.8 m³/s at the upstream end, 0.9 with the downstream
    // share; a route without section has no depth and velocity.
    void GiveResults()
    {
        g_ResultsAvailable = 1;
        g_RunStormCount = 1;
        g_UnsteadyHydraulics = 0;
        model = std::make_unique<CLossModel>("ILCL", 2);
        g_DefaultHydrologicalModel = model.get();
        route.AllocatePeakArrays(2);
        route.m_PeakFlow[0] = 0.8f;
        route.m_RoutePeakFlow = 0.9f;
        route.m_SectionId = -1;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::unique_ptr<CLossModel> model;
    CDetentionBasin basin;
    Node down;
    COverflowRoute route;
};

TEST_F(RouteExchangeTest, MapInfoRecordOfARouteOutOfABasin)
{
    // The line from the upstream node (100, 20) to the downstream node (200, -30), "%10lf".
    EXPECT_EQ(Mif(), "Pline\n  2\n100.000000  20.000000\n200.000000 -30.000000\n");
    // The values in the columns of the route layer's header: TravelTime, SpillLevel, CrestLen,
    // WeirCoeff, CrossSect, SafeDmajor, SafeDminor, SafeDxV, Slope_pct, pctDS_Area, US_IL, DS_IL,
    // Length, and without results three N/A for the peaks.
    EXPECT_EQ(Mid(), "\"OF1\",7,\"2.5\",\"51.2\",\"10\",\"1.7\",\"Road\",\"0.3\",\"0.3\",\"0.6\",\"2\",\"50\","
                     "\"50.5\",\"50\",\"40\",\"N/A\",\"N/A\",\"N/A\"\n");
}

TEST_F(RouteExchangeTest, MapInfoRowWithoutSpillLengthOrSection)
{
    // Out of a plain node no spill level; a crest length and coefficient of -1 are not given; no
    // length, no inverts.
    Node plain;
    plain.SetName("N1");
    route.m_UpstreamNode = &plain;
    route.m_CrestLength = -1.0f;
    route.m_WeirCoefficient = -1.0f;
    route.m_SectionId = 5;
    route.m_Length = 0.0f;
    EXPECT_EQ(Mid(), "\"OF1\",7,\"2.5\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"0.3\",\"0.3\",\"0.6\",\"2\",\"50\","
                     "\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"N/A\",\"N/A\"\n");
}

TEST_F(RouteExchangeTest, MapInfoRowWithResults)
{
    GiveResults();
    std::string* attribute = new std::string("Zone \"A\"");
    route.m_ImportedAttributes.AddTail(attribute);
    // The carried-over text, then the larger peak 0.9, velocity and depth × velocity 0.
    EXPECT_EQ(Mid(), "\"OF1\",7,\"2.5\",\"51.2\",\"10\",\"1.7\",\"N/A\",\"0.3\",\"0.3\",\"0.6\",\"2\",\"50\","
                     "\"50.5\",\"50\",\"40\",\"Zone \"\"A\"\"\",\"0.900\",\"0.00\",\"0.00\"\n");
    route.m_ImportedAttributes.DeleteAllAndClear();
}

TEST_F(RouteExchangeTest, XmlBlock)
{
    std::string text;
    route.WriteXml(text);
    EXPECT_EQ(text, "<OverFlowRoute>\n<Name>OF1\n<PLUVIXid>7\n<TravelTime>2.5\n<SpillLevel>51.2\n<CrestLen>10\n"
                    "<WeirCoeff>1.7\n<CrossSect>Road\n<SafeDmajor>0.300\n<SafeDminor>0.300\n<SafeDxV>0.60\n"
                    "<Slope>2\n<DSAreaPct>50\n<USIL>50.500\n<DSIL>50.000\n<Len>40\n<U_S_Xcoord>100.000000\n"
                    "<U_S_Ycoord>20.000000\n<D_S_Xcoord>200.000000\n<D_S_Ycoord>-30.000000\n</OverFlowRoute>\n");

    // Without a crest length no spill tags; unset inverts and a short length are left out; with
    // results the four peak values.
    route.m_CrestLength = -1.0f;
    route.m_UpstreamInvert = -9999.0f;
    route.m_ReachLength = "0.01";
    GiveResults();
    text.clear();
    route.WriteXml(text);
    EXPECT_EQ(text, "<OverFlowRoute>\n<Name>OF1\n<PLUVIXid>7\n<TravelTime>2.5\n<SafeDmajor>0.300\n"
                    "<SafeDminor>0.300\n<SafeDxV>0.60\n<Slope>2\n<DSAreaPct>50\n<MaxFlow>0.900\n<MaxV>0.00\n"
                    "<MaxD>0.000\n<MaxDxV>0.00\n<U_S_Xcoord>100.000000\n<U_S_Ycoord>20.000000\n"
                    "<D_S_Xcoord>200.000000\n<D_S_Ycoord>-30.000000\n</OverFlowRoute>\n");
}

// A name or text with quotes, markup, commas or tabs stays one value in every format.
TEST_F(RouteExchangeTest, NamesAreEscapedForEachFormat)
{
    route.SetName("A \"big\", <one> & co");
    route.m_Slope = "2<3";
    std::string xml;
    route.WriteXml(xml);
    EXPECT_NE(xml.find("<Name>A &quot;big&quot;, &lt;one&gt; &amp; co\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Slope>2&lt;3\n"), std::string::npos) << xml;
    EXPECT_EQ(Mid().rfind("\"A \"\"big\"\", <one> & co\",7,", 0), 0u);

    route.SetName("Left\tRight");
    route.m_DataComplete = 1;
    std::string row;
    route.FormatDataRow(row);
    EXPECT_EQ(row.rfind("Left Right\tB1\tN2\t40\t", 0), 0u) << row;
}

TEST_F(RouteExchangeTest, SpreadsheetRows)
{
    route.m_DataComplete = 1;
    std::string row;
    route.FormatDataRow(row);
    // Method 1 gives the reach length; out of a basin the crest level "%.3f", length and
    // coefficient; the section's cells; two tabs and the id; the inverts; the length.
    EXPECT_EQ(row, "OF1\tB1\tN2\t40\t51.200\t10\t1.7\tRoad\t0.3\t0.3\t0.6\t2\t50\t\t7\t50.5\t50\t40\r\n");
    route.m_DataComplete = 0;
    route.FormatDataRow(row);
    EXPECT_EQ(row, "OF1\tB1\tN2\r\n");
}

TEST_F(RouteExchangeTest, RouteWithoutItsUpstreamNodeWritesNoRecord)
{
    route.m_UpstreamNode = nullptr;
    EXPECT_EQ(Mif(), "");
    EXPECT_EQ(Mid(), "");
    std::string xml;
    route.WriteXml(xml);
    EXPECT_EQ(xml, "");
    const std::string base = TestOutputDir() + "/route-no-node";
    SHPHandle shapes = SHPCreate(base.c_str(), SHPT_ARC);
    ASSERT_NE(shapes, nullptr);
    route.WriteShapefileRecord(shapes, nullptr, -1);
    int count = -1;
    SHPGetInfo(shapes, &count, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    SHPClose(shapes);
}

// The shapefile arc and its attribute row, read back through shapelib.
TEST_F(RouteExchangeTest, ShapefileRecordReadBack)
{
    InitGisAttributeFields();
    const std::string base = TestOutputDir() + "/route-shapes";
    std::filesystem::create_directories(TestOutputDir());
    SHPHandle shapes = SHPCreate(base.c_str(), SHPT_ARC);
    DBFHandle table = DBFCreate(base.c_str());
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(table, nullptr);
    const int fields[] = {GisField::Name,
                          GisField::PluvixId,
                          GisField::RouteTravelTime,
                          GisField::RouteSpillLevel,
                          GisField::RouteCrestLength,
                          GisField::RouteWeirCoefficient,
                          GisField::RouteCrossSection,
                          GisField::RouteSafeDepthMajor,
                          GisField::RouteSafeDepthMinor,
                          GisField::RouteSafeDepthVelocity,
                          GisField::RouteSlope,
                          GisField::RouteDownstreamAreaPercent,
                          GisField::RouteUpstreamInvert,
                          GisField::RouteDownstreamInvert,
                          GisField::RouteLength,
                          GisField::RouteMaxFlow,
                          GisField::RouteMaxVelocity,
                          GisField::RouteMaxDepthVelocity};
    int column = 0;
    for (const int field : fields) {
        g_GisFields[static_cast<std::size_t>(field)].m_Column = column++;
        g_GisFields[static_cast<std::size_t>(field)].AddToDbf(table);
    }
    route.WriteShapefileRecord(shapes, table, -1);
    route.m_UpstreamInvert = -9999.0f;
    route.m_Length = -9999.0f;
    GiveResults();
    route.WriteShapefileRecord(shapes, table, -1);
    SHPClose(shapes);
    DBFClose(table);

    shapes = SHPOpen(base.c_str(), "rb");
    table = DBFOpen(base.c_str(), "rb");
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(table, nullptr);
    SHPObject* arc = SHPReadObject(shapes, 0);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->nVertices, 2);
    EXPECT_DOUBLE_EQ(arc->padfX[0], 100.0);
    EXPECT_DOUBLE_EQ(arc->padfY[0], 20.0);
    EXPECT_DOUBLE_EQ(arc->padfX[1], 200.0);
    EXPECT_DOUBLE_EQ(arc->padfY[1], -30.0);
    SHPDestroyObject(arc);
    auto cell = [&](int record, int field) {
        return std::string(DBFReadStringAttribute(table, record, g_GisFields[static_cast<std::size_t>(field)].m_Column));
    };
    EXPECT_EQ(cell(0, GisField::Name), "OF1");
    EXPECT_EQ(DBFReadIntegerAttribute(table, 0, g_GisFields[GisField::PluvixId].m_Column), 7);
    EXPECT_EQ(cell(0, GisField::RouteTravelTime), "2.5");
    EXPECT_EQ(cell(0, GisField::RouteSpillLevel), "51.2");
    EXPECT_EQ(cell(0, GisField::RouteCrestLength), "10");
    EXPECT_EQ(cell(0, GisField::RouteWeirCoefficient), "1.7");
    EXPECT_EQ(cell(0, GisField::RouteCrossSection), "Road");
    EXPECT_EQ(cell(0, GisField::RouteUpstreamInvert), "50.5");
    EXPECT_EQ(cell(0, GisField::RouteDownstreamInvert), "50");
    EXPECT_EQ(cell(0, GisField::RouteLength), "40");
    EXPECT_EQ(cell(0, GisField::RouteMaxFlow), "");
    // Unset inverts and length; the results of the run.
    EXPECT_EQ(cell(1, GisField::RouteUpstreamInvert), "N/A");
    EXPECT_EQ(cell(1, GisField::RouteDownstreamInvert), "N/A");
    EXPECT_EQ(cell(1, GisField::RouteLength), "-9999");
    EXPECT_EQ(cell(1, GisField::RouteCrossSection), "N/A");
    EXPECT_EQ(cell(1, GisField::RouteMaxFlow), "0.900");
    EXPECT_EQ(cell(1, GisField::RouteMaxVelocity), "0.00");
    EXPECT_EQ(cell(1, GisField::RouteMaxDepthVelocity), "0.00");
    SHPClose(shapes);
    DBFClose(table);
}

} // namespace
