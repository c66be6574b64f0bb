// The Okrim files: the pipe data file into the network (layout, records, chains, outlets, joins,
// sub-catchments, stops) and the run and rainfall file (loss model and storms).

#include "exchange/ExchangeFixture.h"

#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "exchange/cad/OkrimImport.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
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

TEST_F(OkrimImportTest, JoinAtAPitWithoutALinkEndsThereWithANote)
{
    // Pit 1.1 carries a prismatic channel, which leaves it without a pipe: at "end" the joining pipe
    // P2.1 stays on 1.1 and a note says so.
    const std::string file = FourD(100, 100, 200, 100) + PipeRecord("1", "1", 9, 3) + FourD(100, 300, 100, 200) +
                             PipeRecord("2", "1") + "add 2 to 1\r\n" + "end\r\n";
    ASSERT_EQ(ImportPipe(file), 1);
    EXPECT_EQ(PipeNamed("P2.1")->m_DownstreamNode, NodeNamed("1.1"));
    EXPECT_EQ(m_Notes, "The branch joined at 1.1 has no pipe leaving its pit; the join ends at that pit.\r\n");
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
        {"branch without a pipe", FourD(1, 1, 5, 5) + PipeRecord("1", "1", 9, 3) + FourD(9, 9, 5, 5) +
                                      PipeRecord("2", "1") + "add 1 to 2\r\nend\r\n",
         "ERROR: Branch 1 has no pipe or channel leaving 1.1, so it cannot be joined to branch 2."},
        {"unknown type", "*4D,1,1,100,0.5,x,VCP,375,99,5,5,98\r\n" + PipeRecord("1", "1") + "end\r\n",
         "VCP not found in the pipe data base.  Fix the data base or ask 4D Solutions for help."},
        {"unknown size", "*4D,1,1,100,0.5,x,RCP,999,99,5,5,98\r\n" + PipeRecord("1", "1") + "end\r\n",
         "999 pipe diameter not found in the pipe data base.  Fix the data base or ask 4D Solutions for help."},
        {"no end line", FourD(1, 1, 5, 5) + PipeRecord("1", "1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ShapeList->DeleteAll(m_Document.get());
        g_ShapeList->AddShape(new Node(nullptr, CPoint(10, 10)));
        m_Services.Messages().Clear();
        EXPECT_EQ(ImportPipe(c.file), 0);
        EXPECT_EQ(g_ShapeList->CountElements(), 1);
        if (c.message.empty())
            EXPECT_EQ(m_Services.Messages().Count(), 0);
        else
            EXPECT_EQ(m_Services.Messages().Last().text, c.message);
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

} // namespace
