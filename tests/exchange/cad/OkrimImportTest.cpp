// The Okrim files: the pipe data file into the network (layout, records, chains, outlets, joins,
// sub-catchments, stops) and the run and rainfall file (loss model and storms).

#include "exchange/ExchangeFixture.h"

#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "overflow/OverflowRoute.h"
#include "conveyance/PipeType.h"
#include "exchange/cad/OkrimImport.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A record header of branch b, pit p with conduit-line form 0, catchment form w, then the long
// conduit line of a new pipe (K 1, no inlet, length 30, channel n 0.3, S 1, pipe roughness 0.6,
// rainfall ratio 1, no inflows).
std::string PipeRecord(const std::string& b, const std::string& p, int w = 9, int shape = 1,
                       const std::string& channelN = "0.3")
{
    return b + " " + p + " 0 " + std::to_string(w) + " 0 0\r\n1 0 30 0 " + channelN + " " + std::to_string(shape) +
           " 0.6 1 2 1 0 1.0 0 0 0\r\n";
}

// A "*4D," line: pit at (x, y), surface level, Ku, pipe RCP 375, inverts 99 and 98.5, downstream end.
std::string FourD(int x, int y, int dx, int dy, const std::string& level = "101.5")
{
    return "*4D," + std::to_string(x) + "," + std::to_string(y) + "," + level + ",0.5,x,RCP,375,99.0," +
           std::to_string(dx) + "," + std::to_string(dy) + ",98.5\r\n";
}

class OkrimImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        exchangefixture::LoadPipeTypes();
    }
    void TearDown() override
    {
        m_Document.reset();
        g_PipeTypeList.RemoveAll();
    }

    int ImportPipe(const std::string& text)
    {
        const std::string path = m_Folder.File("pipe.dat");
        WriteFile(path, text);
        m_Notes.clear();
        return g_ShapeList->ImportOkrimPipeFile(path, m_Notes, m_Document.get());
    }

    // Over a project of one node, the pipe file is refused (its messages are left to the caller)
    // and the project still holds that node only.
    void ExpectPipeFileRefused(const std::string& text)
    {
        g_ShapeList->DeleteAll(m_Document.get());
        g_ShapeList->AddShape(new Node(nullptr, CPoint(10, 10)));
        m_Services.Messages().Clear();
        EXPECT_EQ(ImportPipe(text), 0);
        EXPECT_EQ(g_ShapeList->CountElements(), 1);
    }
    int ImportRun(const std::string& text)
    {
        const std::string path = m_Folder.File("run.dat");
        WriteFile(path, text);
        return shapelist::ImportOkrimRunFile(path);
    }
    Node* NodeNamed(const std::string& name) { return g_ShapeList->FindNodeByName(name); }
    CPipe* PipeNamed(const std::string& name)
    {
        return dynamic_cast<CPipe*>(g_ShapeList->FindByName(name, kKindPipe));
    }

    CScriptedServices m_Services;
    ScopedServices m_Use{m_Services.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
    std::string m_Notes;
};

// Three pits of branch 1 on one horizontal line. Layout (client 1024 × 768, n = 3 so k = 2):
// width 2 × 1024 − 30 = 2018; x runs 100 .. 400 (the downstream ends included), y only 200, so only
// x limits: scale = (2018 − 200) / 300 = 6.06; offsets 100 / 6.06 − 100 and 100 / 6.06 − 200; scale
// halved to 3.03 (fewer than 10 pits). Pit 1.1 lands at (50, 50), pit 1.2 at 50 + 3.03 × 100 = 353,
// pit 1.3 at 656, and P1.3's downstream end at 50 + 3.03 × 300 = 959.
TEST_F(OkrimImportTest, ChainOfPitsIsJoinedByPipesAndLaidOut)
{
    const std::string file = "NOTES okrim test\r\n" + FourD(100, 200, 200, 200) + PipeRecord("1", "1") +
                             FourD(200, 200, 300, 200, "101.0") + PipeRecord("1", "2") +
                             FourD(300, 200, 400, 200, "100.5") + PipeRecord("1", "3") + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    EXPECT_EQ(m_Document->m_JobDescription, "NOTES");
    Node* p1 = NodeNamed("1.1");
    Node* p2 = NodeNamed("1.2");
    Node* p3 = NodeNamed("1.3");
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_NEAR(p1->m_X, 50.0, 1e-6);
    EXPECT_NEAR(p1->m_Y, 50.0, 1e-6);
    EXPECT_NEAR(p2->m_X, 50.0 + 1818.0 / 600.0 * 100.0, 1e-6);
    EXPECT_NEAR(p3->m_X, 50.0 + 1818.0 / 600.0 * 200.0, 1e-6);
    EXPECT_EQ(p1->m_SurfaceLevelText, "101.5");
    EXPECT_EQ(p2->m_SurfaceLevelText, "101.0");
    EXPECT_FLOAT_EQ(static_cast<CPit*>(p1)->m_Ku, 0.5f);
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 2018);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 2 * 768 - 30);

    CPipe* a = PipeNamed("P1.1");
    CPipe* b = PipeNamed("P1.2");
    CPipe* c = PipeNamed("P1.3");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->m_UpstreamNode, p1);
    EXPECT_EQ(a->m_DownstreamNode, p2);
    EXPECT_EQ(b->m_UpstreamNode, p2);
    EXPECT_EQ(b->m_DownstreamNode, p3);
    EXPECT_FLOAT_EQ(a->m_Length, 30.0f);
    EXPECT_FLOAT_EQ(a->m_RoughnessK, 0.6f);
    EXPECT_FLOAT_EQ(a->m_UpstreamInvert, 99.0f);
    EXPECT_FLOAT_EQ(a->m_DownstreamInvert, 98.5f);
    EXPECT_EQ(a->m_SizeIndex, 0);
    EXPECT_FLOAT_EQ(a->m_Diameter, 375.0f); // the size "375" of the type "RCP"
    // "end": the last pipe ends at a new node at its downstream end, without a name.
    ASSERT_NE(c->m_DownstreamNode, nullptr);
    EXPECT_NEAR(c->m_DownstreamNode->m_X, static_cast<int>(50.0 + 1818.0 / 600.0 * 300.0), 1e-6);
    EXPECT_EQ(c->m_DownstreamNode->GetName().rfind("Outlet", 0), std::string::npos);
}

// Pits that all lie at one point: neither span limits the scale, which stays 1; offsets 100 − 100
// and 100 − 200, halved scale 0.5: both pits land at (50, 50), not at infinity.
TEST_F(OkrimImportTest, PitsAtOnePointAreLaidOutWithoutDividingByZero)
{
    const std::string file = FourD(100, 200, 100, 200) + PipeRecord("1", "1") + FourD(100, 200, 100, 200) +
                             PipeRecord("2", "1") + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    for (const char* name : {"1.1", "2.1"}) {
        Node* pit = NodeNamed(name);
        ASSERT_NE(pit, nullptr);
        EXPECT_TRUE(std::isfinite(pit->m_X) && std::isfinite(pit->m_Y)) << name;
        EXPECT_NEAR(pit->m_X, 50.0, 1e-6) << name;
        EXPECT_NEAR(pit->m_Y, 50.0, 1e-6) << name;
    }
}

TEST_F(OkrimImportTest, OnePitKeepsItsFileCoordinates)
{
    ASSERT_EQ(ImportPipe(FourD(120, 340, 150, 370) + PipeRecord("1", "1") + "end\r\n"), 1);
    Node* pit = NodeNamed("1.1");
    ASSERT_NE(pit, nullptr);
    EXPECT_DOUBLE_EQ(pit->m_X, 120.0);
    EXPECT_DOUBLE_EQ(pit->m_Y, 340.0);
    // The pipe's downstream end is the file's (scale 1, offsets 0).
    CPipe* pipe = PipeNamed("P1.1");
    ASSERT_TRUE(pipe && pipe->m_DownstreamNode);
    EXPECT_DOUBLE_EQ(pipe->m_DownstreamNode->m_X, 150.0);
    EXPECT_DOUBLE_EQ(pipe->m_DownstreamNode->m_Y, 370.0);
}

TEST_F(OkrimImportTest, EachElementTakesOnlyTheCommentsReadSinceThePreviousRecord)
{
    const std::string file = "NOTES first\r\n" + FourD(100, 100, 200, 100) + PipeRecord("1", "1") +
                             "* second\r\n" + FourD(200, 100, 300, 200) + PipeRecord("1", "2") + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    EXPECT_EQ(NodeNamed("1.1")->m_Comments, "NOTES first\r\n");
    EXPECT_EQ(NodeNamed("1.2")->m_Comments, "* second\r\n");
}

TEST_F(OkrimImportTest, OutLinesNameTheirOutletsFromTwo)
{
    const std::string file = FourD(100, 100, 150, 150) + PipeRecord("1", "1") + "out\r\n" +
                             FourD(300, 300, 350, 350) + PipeRecord("2", "1") + "OUT\r\n" + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    Node* first = PipeNamed("P1.1")->m_DownstreamNode;
    Node* second = PipeNamed("P2.1")->m_DownstreamNode;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetName(), "Outlet2");
    EXPECT_EQ(second->GetName(), "Outlet3");
}

TEST_F(OkrimImportTest, AddLineJoinsTheBranchesAndEndCarriesTheJoinOn)
{
    // Branch 2 joins branch 1 at pit 1.1; at "end" the joining pipe is re-pointed to the node that
    // 1.1's own pipe ends at.
    const std::string file = FourD(100, 100, 200, 100) + PipeRecord("1", "1") + FourD(100, 300, 100, 200) +
                             PipeRecord("2", "1") + "add 2 to 1\r\n" + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    CPipe* join = PipeNamed("P2.1");
    CPipe* main = PipeNamed("P1.1");
    ASSERT_TRUE(join && main && main->m_DownstreamNode);
    EXPECT_EQ(join->m_DownstreamNode, main->m_DownstreamNode);
}

TEST_F(OkrimImportTest, JoinAtAPitWithAChannelCarriesOnAlongTheChannel)
{
    // Pit 1.1 carries a prismatic channel C1.1, open at its downstream end: at "end" the channel ends
    // at a new node at 1.1 + (50, 50) and the joining pipe P2.1 is re-pointed to that node.
    const std::string file = FourD(100, 100, 200, 100) + PipeRecord("1", "1", 9, 3) + FourD(100, 300, 100, 200) +
                             PipeRecord("2", "1") + "add 2 to 1\r\n" + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    auto* channel = dynamic_cast<CChannel*>(g_ShapeList->FindByName("C1.1", kKindChannel));
    ASSERT_TRUE(channel && channel->m_DownstreamNode);
    Node* pit = NodeNamed("1.1");
    EXPECT_EQ(channel->m_UpstreamNode, pit);
    EXPECT_NEAR(channel->m_DownstreamNode->m_X, pit->m_X + 50.0, 1.0);
    EXPECT_NEAR(channel->m_DownstreamNode->m_Y, pit->m_Y + 50.0, 1.0);
    EXPECT_EQ(PipeNamed("P2.1")->m_DownstreamNode, channel->m_DownstreamNode);
    EXPECT_EQ(m_Notes, "");
}

// A basin record (K 10): two storage rows, initial level 10.5; the basin ends the pipe of pit 1.1
// that comes before it, and the low-level outlet note is given once.
TEST_F(OkrimImportTest, BasinRecordTakesItsStorageRows)
{
    auto* basin = new CDetentionBasin();
    basin->m_Name = "1.2";
    basin->m_X = 400;
    basin->m_Y = 400;
    g_ShapeList->AddShape(basin);
    g_BasinStorageByArea = 1;
    const std::string file = FourD(100, 100, 400, 400) + PipeRecord("1", "1") +
                             "1 2 0 9 0 0\r\n10 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n2\r\n10 0 0\r\n11 500 0\r\n"
                             "10.5\r\nend\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    ASSERT_EQ(basin->m_StorageLevels.size(), 2u);
    EXPECT_FLOAT_EQ(basin->m_StorageLevels[1], 11.0f);
    EXPECT_FLOAT_EQ(basin->m_StorageValues[1], 500.0f);
    EXPECT_EQ(g_BasinStorageByArea, 0);
    EXPECT_EQ(basin->m_MinorInitialLevel, "10.5");
    EXPECT_EQ(PipeNamed("P1.1")->m_DownstreamNode, basin);
    EXPECT_EQ(m_Notes, "You will need to enter details for detention basin low level outlet manually.\r\n");
}

TEST_F(OkrimImportTest, StopsAreReportedAndLeaveTheProjectAsItWas)
{
    struct Case {
        const char* what;
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"pit without *4D", PipeRecord("9", "9") + "end\r\n", "ERROR: 9.9 not found."},
        {"missing branch", FourD(1, 1, 5, 5) + PipeRecord("1", "1") + "add 1 to 7\r\nend\r\n",
         "ERROR: The drawing does not contain branch 7"},
        {"channel without side slope",
         FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 0 30 0 0.03 3 0.6 1 2 0 0 1.0 0 0 0\r\nend\r\n",
         "ERROR: The channel of 1.1 has depth 1, base width 2 and side slope 0.  The depth and side slope must be "
         "above 0 and the base width at least 0."},
        {"missing overflow destination",
         FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 2 30 0 0.03 1 0.6 0 0 0 0 1.0 0 0 0\r\n0.1 0.2 0.3 0.4 0.1\r\n"
                             "1 9 2.0\r\nend\r\n",
         "Error: 1.9 not found on drawing."},
        {"negative overflow time",
         FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 2 30 0 0.03 1 0.6 0 0 0 0 1.0 0 0 0\r\n0.1 0.2 0.3 0.4 0.1\r\n"
                             "1 1 -2\r\nend\r\n",
         "ERROR: The overflow of 1.1 has a travel time of -2 minutes; it cannot be negative."},
        {"negative inflow",
         FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 0 30 0 0.03 1 0.6 0 0 0 0 1.0 0 0 2\r\n0.1 -0.2\r\nend\r\n",
         "ERROR: 1.1 has an inflow of -0.2 cu.m/s; inflows cannot be negative."},
        {"Colebrook-White channel (a note, no message)",
         FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 0 30 0 -0.3 3 0.6 1 2 1 0 1.0 0 0 0\r\nend\r\n", ""},
        {"unknown type", "*4D,1,1,100,0.5,x,VCP,375,99,5,5,98\r\n" + PipeRecord("1", "1") + "end\r\n",
         "VCP not found in the pipe data base.  Fix the data base or ask 4D Solutions for help."},
        {"unknown size", "*4D,1,1,100,0.5,x,RCP,999,99,5,5,98\r\n" + PipeRecord("1", "1") + "end\r\n",
         "999 pipe diameter not found in the pipe data base.  Fix the data base or ask 4D Solutions for help."},
        {"no end line", FourD(1, 1, 5, 5) + PipeRecord("1", "1"),
         " ended before its \"end\" line.  The file is empty, damaged or cut short.  Nothing was imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPipeFileRefused(c.file);
        if (c.message.empty())
            EXPECT_EQ(m_Services.Messages().Count(), 0);
        else
            EXPECT_TRUE(m_Services.Messages().Last().text.ends_with(c.message)) << m_Services.Messages().Last().text;
    }
}

// Numbers beyond anything a network holds (a pit at 1e20, a conduit line of 1e10, a value that is
// not a number) stop the import on the line that holds them, and the project is as it was. Before
// they were turned into whole numbers and positions without a check (undefined behaviour).
TEST_F(OkrimImportTest, NumbersOutOfRangeStopThePipeImportOnTheirLine)
{
    struct Case {
        const char* what;
        std::string file;
        int line;
        const char* number;
    };
    const Case cases[] = {
        {"pit position", "Title\r\n" + FourD(1, 1, 5, 5) + "*4D,1e20,1,100,0.5,x,RCP,375,99,5,5,98\r\n" +
                             PipeRecord("1", "1") + "end\r\n",
         3, "1e+20"},
        {"conduit line K", FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1e10 0 30 0 0.3 1 0.6 1 2 1 0 1.0 0 0 0\r\nend\r\n", 3,
         "1e+10"},
        {"record header", FourD(1, 1, 5, 5) + "1 1 -1e20 9 0 0\r\n1 0 30 0 0.3 1 0.6 1 2 1 0 1.0 0 0 0\r\nend\r\n", 2,
         "-1e+20"},
        {"not a number", FourD(1, 1, 5, 5) + "1 1 0 9 0 0\r\n1 0 nan 0 0.3 1 0.6 1 2 1 0 1.0 0 0 0\r\nend\r\n", 3,
         "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPipeFileRefused(c.file);
        EXPECT_EQ(m_Services.Messages().Last().text,
                  Format("ERROR: Line %d of %s holds the number %s, which is out of range.  The file was not imported.",
                         c.line, m_Folder.File("pipe.dat").c_str(), c.number));
    }
}

TEST_F(OkrimImportTest, NumbersOutOfRangeStopTheRunFileOnTheirLine)
{
    const int storms = g_StormList.GetCount();
    const int models = g_HydrologicalModels.GetCount();
    struct Case {
        const char* what;
        std::string file;
        int line;
        const char* number;
    };
    const Case cases[] = {
        {"block count", "1 1 1e10\r\nT\r\n", 1, "1e+10"},
        {"storm count", "0 0 1\r\nT\r\n0 0 0 0 0 0 5 0\r\n2 5 3 2 0 0 0\r\n1e20\r\n", 5, "1e+20"},
        // A pattern step of 1e-300 gives 1e301 periods: refused as too many, not turned into a count.
        {"pattern step", "0 0 1\r\nT\r\n0 0 0 0 0 0 5 0\r\n2 5 3 2 0 0 0\r\n1\r\n3 1e9 1e-300 0 0\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        EXPECT_EQ(ImportRun(c.file), 0);
        EXPECT_EQ(g_StormList.GetCount(), storms);
        EXPECT_EQ(g_HydrologicalModels.GetCount(), models);
        if (c.line > 0)
            EXPECT_EQ(m_Services.Messages().Last().text,
                      Format("ERROR: Line %d of %s holds the number %s, which is out of range.  The file was not "
                             "imported.",
                             c.line, m_Folder.File("run.dat").c_str(), c.number));
        else
            EXPECT_NE(m_Services.Messages().Last().text.find("at most 360 can be read"), std::string::npos);
    }
}

// W = -1: area 2, paved 40 %, paved time 5, grassed 50 %, grassed time 12, lag 3; supplementary
// 100 − 40 − 50 = 10 %. The areal-pattern note comes once for the two sub-catchments.
TEST_F(OkrimImportTest, CatchmentLineMakesTheSubCatchmentAndNotesOnce)
{
    auto record = [](const std::string& b) {
        return b + " 1 0 -1 1 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n2 40 5 0\r\n50 12 3\r\n";
    };
    const std::string file =
        FourD(100, 100, 200, 100) + record("1") + FourD(300, 100, 400, 100) + record("2") + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    auto* catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName("A1.1", kKindCatchment));
    ASSERT_NE(catchment, nullptr);
    EXPECT_EQ(catchment->m_Node, NodeNamed("1.1"));
    EXPECT_FLOAT_EQ(catchment->m_Area, 2.0f);
    EXPECT_FLOAT_EQ(catchment->m_PavedPercent, 40.0f);
    EXPECT_FLOAT_EQ(catchment->m_GrassedPercent, 50.0f);
    EXPECT_FLOAT_EQ(catchment->m_SupplementaryPercent, 10.0f);
    EXPECT_FLOAT_EQ(catchment->m_PavedTime, 5.0f);
    EXPECT_FLOAT_EQ(catchment->m_GrassedTime, 12.0f);
    EXPECT_FLOAT_EQ(catchment->m_LagTime, 3.0f);
    EXPECT_EQ(m_Notes,
              " Okrim style areal patterns are not supported in PLUVIX.  These are handled differently.  You will "
              "need to remove them from the OKRIM file and specify different storms for different sub-catchments "
              "within PLUVIX. (eg pit A1.1)\r\n\r\n");
}

TEST_F(OkrimImportTest, CatchmentItemsFAndKOfOppositeSignStopTheImport)
{
    // W = 0, items a..o: b 1, c 40, f 5, k -3, i 1, j 50.
    const std::string line = "2 1 40 0 0 5 10 2 1 50 -3 20 1 4 0";
    const std::string file = FourD(1, 1, 5, 5) + "1 1 0 0 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n" +
                             line + "\r\nend\r\n";
    EXPECT_EQ(ImportPipe(file), 0);
    EXPECT_EQ(m_Services.Messages().Last().text,
              "ERROR: Can't convert data.  In line P4* items f and k must have same sign, or both be zero.  The "
              "offending line is:\n\n" +
                  line);
}

TEST_F(OkrimImportTest, ColebrookWhiteChannelStopsWithANoteThatIsShown)
{
    const std::string path = m_Folder.File("cw.dat");
    WriteFile(path, FourD(1, 1, 5, 5) + PipeRecord("1", "1", 9, 3, "-0.6") + "end\r\n");
    EXPECT_EQ(ImportOkrimFiles(*m_Document, "", path), 0);
    ASSERT_EQ(m_Services.Reports().Reports().size(), 1u);
    EXPECT_EQ(m_Services.Reports().Reports()[0].text,
              "PLUVIX does not support the Colebrook White equation for channels.\r\n");
    EXPECT_EQ(m_Services.Reports().Reports()[0].title, "Notes on Okrim File");
}

// ----- The run and rainfall file

// Two blocks: the first with three storms (kinds 3, 4 and 5), the second with one.
const char* const kRunFile = "1 1 2\r\n"
                             "Block one\r\n"
                             "0 0 0 0 0 0 -5 0\r\n"
                             "2.0 5.0 3 2.5 0 0 0\r\n"
                             "3\r\n"
                             "3 10 5 0 0\r\n50 60\r\n0\r\n"
                             "4 10 5 0 0\r\n1\r\n2\r\n0\r\n"
                             "5 60 0 0 0\r\n1 10 30\r\n2\r\n7 1 2\r\n"
                             "Block two\r\n"
                             "0 0 3.0\r\n"
                             "1\r\n"
                             "3 10 5 0 0\r\n7 8\r\n0\r\n";

TEST_F(OkrimImportTest, RunFileMakesTheLossModelAndTheStorms)
{
    g_StormList.DeleteAllAndClear();
    g_StormList.AddTail(new CStorm());
    g_StormList.GetHead()->m_Name = "Default";
    auto* own = new CCatchment();
    own->m_OwnModel = 1;
    g_ShapeList->AddShape(own);
    auto* plain = new CCatchment();
    g_ShapeList->AddShape(plain);
    const int models = g_HydrologicalModels.GetCount();

    ASSERT_EQ(ImportRun(kRunFile), 1) << m_Services.Messages().Last().text;
    EXPECT_EQ(g_AllowSmallerPipes, 1); // P = -5
    ASSERT_EQ(g_HydrologicalModels.GetCount(), models + 1);
    auto* model = dynamic_cast<COkrimLossModel*>(g_DefaultHydrologicalModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_Name, "Imported from Okrim");
    EXPECT_EQ(model->m_FirstInitialLoss, "2.0");
    EXPECT_EQ(model->m_SecondInitialLoss, "5.0");
    EXPECT_EQ(model->m_ThirdInitialLoss, "0");
    EXPECT_FLOAT_EQ(model->m_SoilType, 3.0f);
    EXPECT_EQ(plain->m_Model, model);
    EXPECT_NE(own->m_Model, model); // the model the user chose stays

    // The default storm gave way; the four imported storms follow in file order.
    ASSERT_EQ(g_StormList.GetCount(), 4);
    POSITION pos = g_StormList.GetHeadPosition();
    CStorm* s1 = g_StormList.GetNext(pos);
    CStorm* s2 = g_StormList.GetNext(pos);
    CStorm* s3 = g_StormList.GetNext(pos);
    CStorm* s4 = g_StormList.GetNext(pos);
    EXPECT_EQ(s1->m_Name, "Block one Pattern 1");
    EXPECT_EQ(s2->m_Name, "Block one Pattern 2");
    EXPECT_EQ(s3->m_Name, "AR&R 10 year, 60 minute storm, average 30 mm/h, Zone 1");
    EXPECT_EQ(s4->m_Name, "Block two");
    // 60 minutes is position 7 of the standard durations: the storm is the one-hour burst.
    EXPECT_EQ(s3->m_DurationMinutes, 60);
    EXPECT_FLOAT_EQ(s3->m_Amc, 2.5f);
    ASSERT_EQ(s1->m_Pattern.size(), 2u);
    EXPECT_FLOAT_EQ(s1->m_Pattern[1], 60.0f);
    EXPECT_FLOAT_EQ(s1->m_Amc, 2.5f);
    // Depths 1 and 2 mm per 5 minutes: 1 × 60 / 5 = 12 and 24 mm/h.
    ASSERT_EQ(s2->m_Pattern.size(), 2u);
    EXPECT_FLOAT_EQ(s2->m_Pattern[0], 12.0f);
    EXPECT_FLOAT_EQ(s2->m_Pattern[1], 24.0f);
    EXPECT_FLOAT_EQ(s2->m_PatternStep, 5.0f);
    EXPECT_EQ(s2->m_DurationMinutes, 10);
    EXPECT_FLOAT_EQ(s4->m_Amc, 3.0f);
}

TEST_F(OkrimImportTest, RunFileWithoutStormsKeepsTheStormsThereWere)
{
    g_StormList.DeleteAllAndClear();
    g_StormList.AddTail(new CStorm());
    g_StormList.AddTail(new CStorm());
    ASSERT_EQ(ImportRun("0 0 1\r\nTitle\r\n0 0 0 0 0 0 5 0\r\n2 5 3 2 0 0 0\r\n0\r\n"), 1);
    EXPECT_EQ(g_StormList.GetCount(), 2);
    EXPECT_EQ(g_AllowSmallerPipes, 0);
}

TEST_F(OkrimImportTest, RunFileWithABadStormIsRefusedWhole)
{
    struct Case {
        const char* what;
        const char* storm;
        const char* message;
    };
    const Case cases[] = {
        {"step 0", "3 10 0 0 0\r\n50 60\r\n0\r\n",
         "ERROR: Storm 1 of \"T\" has a pattern step of 0 minutes.  The Run and Rainfall file was not imported."},
        {"zone 0", "5 90 0 0 0\r\n0 10 30\r\n0\r\n",
         "ERROR: The design storm of 90 minutes is for zone 0; zones are 1 to 8.  The Run and Rainfall file was "
         "not imported."},
        {"duration not listed", "5 100 0 0 0\r\n1 10 30\r\n0\r\n",
         "ERROR: The design storm of 100 minutes is not of a standard duration.  The Run and Rainfall file was not "
         "imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Services.Messages().Clear();
        const int storms = g_StormList.GetCount();
        const int models = g_HydrologicalModels.GetCount();
        EXPECT_EQ(ImportRun(std::string("0 0 1\r\nT\r\n0 0 0 0 0 0 5 0\r\n2 5 3 2 0 0 0\r\n1\r\n") + c.storm), 0);
        EXPECT_EQ(m_Services.Messages().Last().text, c.message);
        EXPECT_EQ(g_StormList.GetCount(), storms);
        EXPECT_EQ(g_HydrologicalModels.GetCount(), models);
    }
}

TEST_F(OkrimImportTest, RunFileWithoutHeaderIsRefused)
{
    EXPECT_EQ(ImportRun("\r\n\r\n"), 0);
}

// One pit record of pit 1.1 at (100, 100) (one pit keeps its file coordinates) whose long conduit line
// is written item by item: K, I, length 30, -, channel n, S, pipe roughness 0.6, depth, base width,
// side slope, -, rainfall ratio 1.0, -, -, V; then the record's further lines as given.
std::string OnePitFile(int inlet, double channelN, int shape, const std::string& geometry, int inflows,
                       const std::string& further, const std::string& more = "")
{
    return FourD(100, 100, 200, 100) + "1 1 0 9 0 0\r\n" + "1 " + std::to_string(inlet) + " 30 0 " +
           Format("%g", channelN) + " " + std::to_string(shape) + " 0.6 " + geometry + " 0 1.0 0 0 " +
           std::to_string(inflows) + "\r\n" + further + more + "end\r\n";
}

// The overflow of a pit: I = 1 (on-grade inlet line of five values) goes to the node 20 right and 50
// below the pit, a new plain node at (120, 150), with the least travel time 0.01 min (no destination
// line); I = 2 goes to the destination line's node 1.2 with its travel time 3.5 min.
TEST_F(OkrimImportTest, OverflowRoutesLeaveThePitsWithAnInlet)
{
    ASSERT_EQ(ImportPipe(OnePitFile(1, 0.03, 1, "0 0 0", 0, "0.1 0.2 0.3 0.4 0.1\r\n")), 1);
    auto* route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName("O1.1", kKindOverflowRoute));
    Node* pit = NodeNamed("1.1");
    ASSERT_TRUE(route && pit);
    EXPECT_EQ(route->m_UpstreamNode, pit);
    ASSERT_NE(route->m_DownstreamNode, nullptr);
    EXPECT_EQ(route->m_DownstreamNode->m_Kind, kKindNode);
    EXPECT_DOUBLE_EQ(route->m_DownstreamNode->m_X, 120.0);
    EXPECT_DOUBLE_EQ(route->m_DownstreamNode->m_Y, 150.0);
    EXPECT_FLOAT_EQ(route->m_TravelTime, 0.01f);
    EXPECT_EQ(route->m_SpillMode, COverflowRoute::kSpillNotChosen);
    EXPECT_EQ(route->m_DestinationFlag, 0);
    EXPECT_EQ(route->m_DataComplete, 1);
    EXPECT_EQ(pit->m_OutgoingRoutes.GetCount(), 1);
    // The route has its default polyline: a vertex at each end and two between.
    ASSERT_NE(route->GetFirstVertex(), nullptr);
    EXPECT_EQ(route->CountSegments(), 3);

    g_ShapeList->DeleteAll(m_Document.get());
    const std::string twoPits = FourD(100, 100, 200, 100) +
                                "1 1 0 9 0 0\r\n1 2 30 0 0.03 1 0.6 0 0 0 0 1.0 0 0 0\r\n0.1 0.2 0.3 0.4 0.1\r\n"
                                "1 2 3.5\r\n" +
                                FourD(200, 100, 300, 100) + PipeRecord("1", "2") + "end\r\n";
    ASSERT_EQ(ImportPipe(twoPits), 1);
    route = dynamic_cast<COverflowRoute*>(g_ShapeList->FindByName("O1.1", kKindOverflowRoute));
    ASSERT_TRUE(route);
    EXPECT_EQ(route->m_DownstreamNode, NodeNamed("1.2"));
    EXPECT_EQ(route->m_DestinationFlag, 1);
    EXPECT_FLOAT_EQ(route->m_TravelTime, 3.5f);
}

// S = 3: a prismatic channel C1.1 of depth 1.5 m, base width 2 m and side slope 4 (horizontal per
// vertical): banks 1 / 4 = 0.25, Manning n 0.035, length 30. S = 4: an irregular channel with one
// cross-section; its two section points are read and not used; the completion message comes once.
TEST_F(OkrimImportTest, ChannelsOfBothShapes)
{
    ASSERT_EQ(ImportPipe(OnePitFile(0, 0.035, 3, "1.5 2 4", 0, "")), 1);
    auto* channel = dynamic_cast<CChannel*>(g_ShapeList->FindByName("C1.1", kKindChannel));
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->m_UpstreamNode, NodeNamed("1.1"));
    EXPECT_EQ(NodeNamed("1.1")->m_OutgoingLink, channel);
    EXPECT_FLOAT_EQ(channel->m_Length, 30.0f);
    EXPECT_FLOAT_EQ(channel->m_Depth, 1.5f);
    EXPECT_FLOAT_EQ(channel->m_BaseWidth, 2.0f);
    EXPECT_FLOAT_EQ(channel->m_LeftSlope, 0.25f);
    EXPECT_FLOAT_EQ(channel->m_RightSlope, 0.25f);
    EXPECT_FLOAT_EQ(channel->m_ManningN, 0.035f);
    EXPECT_EQ(PipeNamed("P1.1"), nullptr);
    EXPECT_EQ(m_Services.Messages().Count(), 0);

    g_ShapeList->DeleteAll(m_Document.get());
    const std::string irregular = FourD(100, 100, 200, 100) +
                                  "1 1 0 9 0 0\r\n1 0 30 0 0.04 4 0.6 0 0 0 0 1.0 0 0 0\r\n2\r\n0 10\r\n5 9\r\n" +
                                  FourD(200, 100, 300, 100) +
                                  "1 2 0 9 0 0\r\n1 0 20 0 0.04 4 0.6 0 0 0 0 1.0 0 0 0\r\n2\r\n0 10\r\n5 9\r\nend\r\n";
    ASSERT_EQ(ImportPipe(irregular), 1);
    auto* creek = dynamic_cast<CIrregularChannel*>(g_ShapeList->FindByName("C1.1", kKindIrregularChannel));
    ASSERT_TRUE(creek);
    EXPECT_EQ(creek->GetSectionCount(), 1);
    EXPECT_FLOAT_EQ(creek->m_Length, 30.0f);
    EXPECT_FLOAT_EQ(creek->m_ManningN, 0.04f);
    EXPECT_EQ(creek->m_DownstreamNode, NodeNamed("1.2"));
    EXPECT_NE(g_ShapeList->FindByName("C1.2", kKindIrregularChannel), nullptr);
    EXPECT_EQ(m_Services.Messages().Texts(),
              std::vector<std::string>{"You will need to complete the data for irregular channels manually.\r\n"});
}

// V = 9999: one base inflow (0.05 cu.m/s), the pit's constant-inflow flag cleared; V = 3: three
// inflow values, not a hydrograph; V = -2: two values over two lines, a hydrograph.
TEST_F(OkrimImportTest, InflowsByTheirCount)
{
    struct Case {
        int count;
        std::string lines;
        std::vector<float> values;
        int hydrograph;
    };
    const Case cases[] = {{3, "0.1 0.2\r\n0.3\r\n", {0.1f, 0.2f, 0.3f}, 0}, {-2, "0.4\r\n0.5\r\n", {0.4f, 0.5f}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        g_ShapeList->DeleteAll(m_Document.get());
        ASSERT_EQ(ImportPipe(OnePitFile(0, 0.03, 1, "0 0 0", c.count, c.lines)), 1);
        auto* pit = dynamic_cast<CPit*>(NodeNamed("1.1"));
        ASSERT_TRUE(pit);
        EXPECT_EQ(pit->m_InflowHydrograph.m_Pattern, c.values);
        EXPECT_EQ(pit->m_UserInflowOn, c.hydrograph);
    }
    g_ShapeList->DeleteAll(m_Document.get());
    ASSERT_EQ(ImportPipe(OnePitFile(0, 0.03, 1, "0 0 0", 9999, "0.05\r\n")), 1);
    auto* pit = dynamic_cast<CPit*>(NodeNamed("1.1"));
    ASSERT_TRUE(pit);
    EXPECT_FLOAT_EQ(pit->m_BaseFlow, 0.05f);
    EXPECT_EQ(pit->m_BaseFlowOn, 0);
}

// The sub-catchment's time mode (data level) by the catchment line: W = -1 times given (0); W = 0 by
// the sign of item f: above 0 times given (0), 0 times from lengths, slopes and roughness 0.05 (1),
// below 0 gutter flow (2) with factor -f = 2, gutter length g = 100, slope h = 1 % and lag factor
// min(1, n / (g / -f / sqrt(h / 100) / 60)) = min(1, 4 / (100 / 2 / 0.1 / 60)) = 4 / 8.333 = 0.48;
// W = 2 gutter flow (2) with the line's lag factor 0.5.
TEST_F(OkrimImportTest, SubCatchmentTimeModeFollowsTheCatchmentLine)
{
    struct Case {
        int form;
        const char* line;
        int level;
        float lag;
    };
    const Case cases[] = {
        {-1, "2 40 5 0 50 12 3", 0, 3.0f},
        {0, "2 1 40 0 0 5 10 2 1 50 3 20 1 4 0", 0, 4.0f},
        {0, "2 1 40 0 0 0 10 2 1 50 0 20 1 4 0", 1, 4.0f},
        {0, "2 1 40 0 0 -2 100 1 1 50 -0.03 20 1 4 0", 2, 0.48f},
        {2, "2 40 100 1 2 5 0 50 20 1 0.03 12 0.5 0", 2, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        g_ShapeList->DeleteAll(m_Document.get());
        const std::string file = FourD(100, 100, 200, 100) + "1 1 0 " + std::to_string(c.form) +
                                 " 0 0\r\n1 0 30 0 0.3 1 0.6 0 0 0 0 1.0 0 0 0\r\n" + c.line + "\r\nend\r\n";
        ASSERT_EQ(ImportPipe(file), 1);
        auto* catchment = dynamic_cast<CCatchment*>(g_ShapeList->FindByName("A1.1", kKindCatchment));
        ASSERT_TRUE(catchment);
        EXPECT_EQ(catchment->m_DataLevel, c.level);
        EXPECT_NEAR(catchment->m_LagTime, c.lag, 1e-5f);
        if (c.form == 0 && c.level == 1) {
            EXPECT_FLOAT_EQ(catchment->m_PavedRoughness, 0.05f);
            EXPECT_FLOAT_EQ(catchment->m_GrassedRoughness, 0.05f);
        }
        if (c.level == 2) {
            EXPECT_FLOAT_EQ(catchment->m_GutterFlowFactor, 2.0f);
            EXPECT_FLOAT_EQ(catchment->m_GutterLength, 100.0f);
            EXPECT_FLOAT_EQ(catchment->m_GutterSlope, 1.0f);
        }
    }
}

} // namespace
