// The project file: what is written reads back, old files get their documented values, refused and
// damaged files leave the open project alone, and saves with results keep a backup.

#include "TwoNodeNetwork.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "overflow/OverflowRoute.h"
#include "conveyance/MultiChannel.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/Version.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "model/RecordBytes.h"
#include "support/TestSupport.h"
#include "view/Globals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
    }
    void TearDown() override
    {
        m_Document.reset();
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
    }

    // A small project: a pit-free network of two nodes, a pipe and a sub-catchment, an ensemble
    // storm beside the individual one, a second model and options away from their defaults.
    void BuildProject()
    {
        Node* down = AddTwoNodeNetwork().down;
        auto* catchment = new CCatchment();
        catchment->SetName("S1");
        catchment->m_NodeName = "N1";
        catchment->m_Area = 1.5f;
        catchment->m_X = 5;
        catchment->m_Y = 5;
        g_ShapeList->AddShape(catchment);
        g_NamedNodes.AddTail(down);

        auto* burst = new CStorm(60.0f, 5.0f);
        burst->m_Aep = "1%";
        burst->m_DurationText = "1 hour";
        g_BurstStormList.AddTail(burst);
        g_HydrologicalModels.AddTail(new CLossModel("ILCL", 2));
        g_DefaultModelIndex = 1;

        g_MapScale = 2.5;
        g_RunDuration = 90.0f;
        g_MinPipeSlope = 0.005f;
        g_ClimateChangeFactor = 1.2f;
        g_OnGradeBlockageMode = 1;
        g_ProceduresVersion = 2020.061;
        g_MajorAep = "1%";
        g_EnsembleMode = 1;
        g_Arr87Procedures = 0; // follows the ensemble mode when read
        m_Document->m_TitleLine1 = "Smith Street";
        m_Document->m_JobDescription = "Stage 2";
        m_Document->m_DrawingSize = CSize(1280, 960);
        // Without results the log reads back as the empty rich text.
        g_RunLog = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n\\par }";
    }

    std::string Save(const std::string& name)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(m_Document->OnSaveDocument(path));
        return path;
    }

    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    TempFolder m_Folder;
    std::unique_ptr<CVessaDoc> m_Document;
};

TEST_F(ProjectFileTest, AProjectWrittenAndReadWritesTheSameBytesAgain)
{
    BuildProject();
    const std::string first = Save("a.pvx");
    g_MapScale = 1.0;
    ASSERT_TRUE(m_Document->OnOpenDocument(first));
    EXPECT_EQ(m_Scripted.Messages().Count(), 0);

    EXPECT_DOUBLE_EQ(g_MapScale, 2.5);
    EXPECT_FLOAT_EQ(g_ClimateChangeFactor, 1.2f);
    EXPECT_EQ(m_Document->m_TitleLine1, "Smith Street");
    EXPECT_EQ(g_StormList.GetCount(), 1);
    ASSERT_EQ(g_BurstStormList.GetCount(), 1);
    EXPECT_EQ(g_BurstStormList.GetHead()->m_Aep, "1%");
    ASSERT_EQ(g_HydrologicalModels.GetCount(), 2);
    EXPECT_EQ(g_DefaultHydrologicalModel, g_HydrologicalModels.GetTail());
    ASSERT_NE(g_ShapeList->FindNodeByName("N1"), nullptr);
    ASSERT_EQ(g_NamedNodes.GetCount(), 1);
    EXPECT_EQ(g_NamedNodes.GetHead()->m_Name, "Out");

    const std::string second = Save("b.pvx");
    const auto a = FileBytes(first), b = FileBytes(second);
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    EXPECT_EQ(at, a.size()) << "first difference at byte " << at << " of " << a.size() << " and " << b.size();
}

// Every element kind the program has, each with its own record, in one project.
TEST_F(ProjectFileTest, ANetworkOfEveryKindWritesTheSameBytesAgain)
{
    BuildProject();
    auto place = [](cadshape* e, const char* name, double x, double y) {
        e->SetName(name);
        e->m_X = x;
        e->m_Y = y;
        g_ShapeList->AddShape(e);
    };
    auto* pit = new CPit();
    pit->m_FullDepth = 0.2f; // an unset (negative) depth reads back as 0
    place(pit, "Pit1", 100, 10);
    place(new CDetentionBasin(), "Basin1", 150, 10);
    place(new CHeadwall(), "HW1", 200, 10);
    place(new CBridge(), "B1", 250, 10);
    place(new CCulvert(), "Cul1", 300, 10);
    auto link = [](CConveyance* e, const char* name, double x1, double x2) {
        e->SetName(name);
        e->m_StartX = x1;
        e->m_EndX = x2;
        e->m_StartY = e->m_EndY = 40;
        e->m_X = (x1 + x2) / 2;
        e->m_Y = 40;
        e->m_Length = 30.0f;
        return e;
    };
    g_ShapeList->AddShape(link(new CChannel(), "Chnl1", 100, 130));
    g_ShapeList->AddShape(link(new CIrregularChannel(), "Crk1", 130, 160));
    g_ShapeList->AddShape(link(new CMultiChannel(), "MC1", 130, 160));
    const char* routeNames[] = {"OF1", "Pump1", "HB1", "Or1", "W1"};
    int next = 0;
    for (COverflowRoute* route : {new COverflowRoute(), static_cast<COverflowRoute*>(new CPump()),
                                  static_cast<COverflowRoute*>(new CHydroBrake()),
                                  static_cast<COverflowRoute*>(new COrifice()), static_cast<COverflowRoute*>(new CWeir())}) {
        link(route, routeNames[next++], 160, 190);
        route->AppendVertex(190, 40); // downstream end first
        route->AppendVertex(175, 50);
        route->AppendVertex(160, 40);
        route->FindMiddleVertex();
        // Its direction and position, as drawing and reading give them.
        route->SetDirectionFromSegment(route->GetMiddleVertex());
        route->SnapEndsToNodes();
        g_ShapeList->AddShape(route);
    }

    // Reading offers the basic model whenever the network holds a bridge.
    g_BasicModelAvailable = 1;
    // The program checks every element's data after each change; so does reading.
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) e->ValidateData();
    const std::string first = Save("all.pvx");
    ASSERT_TRUE(m_Document->OnOpenDocument(first)) << m_Scripted.Messages().Last().text;
    int kinds = 0;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) ++kinds;
    EXPECT_EQ(kinds, 17);
    const auto a = FileBytes(first), b = FileBytes(Save("again.pvx"));
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    EXPECT_EQ(at, a.size()) << "first difference at byte " << at << " of " << a.size() << " and " << b.size();
}

TEST_F(ProjectFileTest, ReadValuesThatAreResetOrKeptToTheirRules)
{
    BuildProject();
    g_MaxSolutionPointSpacing = "100";
    g_UseMultiCore = 0;
    g_ChannelFrictionMode = 2;
    g_EnsembleResultKind = 1;
    g_ShowOverflowRoutes = 0;
    m_Document->m_ScaleFactors = {0.0f, 2.0f, 1.0f, 1.0f};
    const std::string path = Save("a.pvx");

    struct Size {
        int cx, cy, wantX, wantY;
    };
    for (Size size : {Size{800, 800, 1066, 800}, Size{1000, 200, 1000, 750}, Size{1280, 960, 1280, 960}}) {
        m_Document->m_DrawingSize = CSize(size.cx, size.cy);
        Save("sized.pvx");
        ASSERT_TRUE(m_Document->OnOpenDocument(m_Folder.File("sized.pvx")));
        EXPECT_EQ(m_Document->m_DrawingSize.cx, size.wantX);
        EXPECT_EQ(m_Document->m_DrawingSize.cy, size.wantY);
    }
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_MaxSolutionPointSpacing, "50");
    EXPECT_EQ(g_UseMultiCore, 1);
    EXPECT_EQ(g_ChannelFrictionMode, 1);
    EXPECT_EQ(g_EnsembleResultKind, 0);
    EXPECT_EQ(g_ShowOverflowRoutes, 1);
    EXPECT_FLOAT_EQ(m_Document->m_ScaleFactors[0], 1.0f);
    EXPECT_FLOAT_EQ(m_Document->m_ScaleFactors[1], 2.0f);
}

TEST_F(ProjectFileTest, TheRunLogBecomesRichTextAndIsDroppedWithoutResults)
{
    g_HydrologicalModels.AddTail(new CLossModel("ILCL", 2));
    g_DefaultModelIndex = 1;
    g_RunLog = "Surcharge at these locations:\r\nYou cannot rely on these results.";
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 5;
    // Results are read back only for a project whose default model is not the Rational Method.
    const std::string path = Save("log.pvx");
    g_RunLog.clear();
    ASSERT_TRUE(m_Document->OnOpenDocument(path)) << m_Scripted.Messages().Last().text;
    EXPECT_EQ(g_RunLog, "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}Surcharge "
                        "at:\\line \\cf2 You cannot rely on these results.\\cf1 \n\\par }");

    g_ResultsAvailable = 0;
    Save("nolog.pvx");
    ASSERT_TRUE(m_Document->OnOpenDocument(m_Folder.File("nolog.pvx")));
    EXPECT_EQ(g_RunLog, "{\\rtf1\\ansi\\deff0{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n\\par }");
}

// Refused and damaged files: a message, false, and the open project exactly as it was.
TEST_F(ProjectFileTest, RefusedAndDamagedFilesLeaveTheOpenProjectAlone)
{
    BuildProject();
    const std::string good = Save("good.pvx");
    const std::vector<std::uint8_t> bytes = FileBytes(good);

    auto writeFile = [&](const std::string& name, const std::vector<std::uint8_t>& content) {
        std::ofstream out(m_Folder.File(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return m_Folder.File(name);
    };
    auto versionFile = [&](const std::string& version) {
        CArchive ar(CArchive::store);
        ar << version << std::string("2099.01");
        return writeFile(version + ".pvx", ar.GetBytes());
    };
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {versionFile("2021.01"), "PLUVIX cannot read this file.  It was created with a later version of PLUVIX.  "
                                 "Suggest you update to the latest version of PLUVIX."},
        {versionFile("2019.01UK"), "PLUVIX cannot read this file.  It was created with the UK version of PLUVIX."},
        {writeFile("short.pvx", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)), ""},
        {m_Folder.File("missing.pvx"), "Cannot open the file " + m_Folder.File("missing.pvx") + "."},
    };
    for (const Case& c : cases) {
        const int before = m_Scripted.Messages().Count();
        EXPECT_FALSE(m_Document->OnOpenDocument(c.path)) << c.path;
        ASSERT_EQ(m_Scripted.Messages().Count(), before + 1) << c.path;
        if (!c.message.empty()) {
            EXPECT_EQ(m_Scripted.Messages().Last().text, c.message);
        }
        // The open project is unchanged: it writes the same file as before.
        EXPECT_EQ(FileBytes(Save("again.pvx")), bytes) << c.path;
        EXPECT_NE(g_ShapeList->FindNodeByName("N1"), nullptr);
    }
}

// A file of an old version (1.05): only the items every version holds, the data base block at the
// end, and no storms.
TEST_F(ProjectFileTest, AnOldFileGetsTheValuesOfItsAbsentItems)
{
    CArchive ar(CArchive::store);
    ar << std::string("1.05");
    ar << std::int32_t(0);                                              // no storms
    ar << std::int32_t(3) << std::string("spare") << std::int32_t(0) << std::int32_t(0);
    ar << 4.0 << 1.0 << 50.0 << 0.0 << 0.0;
    ar << std::string("T1") << std::string("T2") << std::string("T3");
    ar << std::int32_t(900) << std::int32_t(300);
    ar << std::int32_t(1) << std::int32_t(0) << std::int32_t(0) << std::int32_t(0);
    for (int i = 0; i < 5; ++i) ar << std::string("10");
    ar << std::string("job");
    ar << std::int32_t(1) << std::int32_t(1) << 60.0f << 1.0f << std::int32_t(0) << 0.01f << std::int32_t(0);
    // One storm only (the one a file without storms gets): flags past the first are cleared.
    const std::int16_t majorFlags[10] = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    for (std::int16_t flag : majorFlags) ar << flag;
    ar << std::int16_t(0);
    for (int i = 0; i < 10; ++i) ar << std::int16_t(i == 2 ? 1 : 0);
    ar << std::int16_t(0);
    ar.WriteCount(0);                                                   // no hydrological models
    ar << std::int32_t(0);                                              // an empty network
    CPipeTypeList empty;
    empty.SerializeDataBase(ar);                                        // the old place of the data base
    const std::string path = m_Folder.File("old.pvx");
    ASSERT_TRUE(ar.WriteToFile(path));

    g_FrictionFormula = 0;
    g_MinPitFreeboard = 0.5f;
    g_ChainageDownstream = 0;
    g_UserTimeStepSet = 0;
    g_ResultsEveryTimeStep = 0;
    g_ClimateChangeFactor = 2.0f;
    g_EnsembleMode = 1;
    for (int i = 0; i < kRunStormChoices; ++i) g_MajorStorms[i] = g_MinorStorms[i] = -1;
    ASSERT_TRUE(m_Document->OnOpenDocument(path)) << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
    EXPECT_EQ(g_FrictionFormula, 1);          // not in the file: the default, not the open project's
    EXPECT_FLOAT_EQ(g_MinPitFreeboard, 0.15f);
    EXPECT_EQ(g_ChainageDownstream, 1);
    EXPECT_EQ(g_UserTimeStepSet, 1);
    EXPECT_EQ(g_ResultsEveryTimeStep, 1);
    EXPECT_FLOAT_EQ(g_ClimateChangeFactor, 1.0f);
    EXPECT_EQ(g_EnsembleMode, 0);
    EXPECT_EQ(g_Arr87Procedures, 1);
    EXPECT_EQ(g_OnGradeBlockageMode, 1);      // no pits: the new theory without a question
    EXPECT_EQ(g_BasinStorageByArea, 1);
    EXPECT_DOUBLE_EQ(g_ProceduresVersion, 2020.061);
    ASSERT_EQ(g_StormList.GetCount(), 1);     // a file without storms gets one of 30 minutes
    EXPECT_FLOAT_EQ(g_StormList.GetHead()->m_Duration, 30.0f);
    EXPECT_EQ(g_MajorStorms[0], 0);           // the old storm flags become storm numbers
    EXPECT_EQ(g_MajorStorms[1], -1);
    EXPECT_EQ(g_MinorStorms[0], -1);
    EXPECT_EQ(m_Document->m_DrawingSize.cx, 900);
    EXPECT_EQ(m_Document->m_DrawingSize.cy, 675);
    EXPECT_EQ(m_Document->m_TitleLine2, "T2");
}

// Saving: results are asked about once, a save with results first writes a backup without them.
TEST_F(ProjectFileTest, ASaveWithResultsKeepsABackupWithoutResults)
{
    BuildProject();
    const std::string path = Save("a.pvx");
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    m_Document->SetPathName(path, false);
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 3;
    int asked = 0;
    m_Scripted.Dialogs().RegisterDialog("CSaveResultsDlg", [&asked](CDialogData& data) {
        ++asked;
        static_cast<CSaveResultsData&>(data).m_DontAsk = 0;
        return 1;
    });
    ASSERT_TRUE(m_Document->DoSave(path));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_Document->GetPathName(), path);
    EXPECT_EQ(g_ResultsAvailable, 1);
    const std::string backup = m_Folder.File("a_Backup.pvx");
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_NE(FileBytes(backup), FileBytes(path));

    // The backup reads without results; the project itself with them.
    ASSERT_TRUE(m_Document->OnOpenDocument(backup));
    EXPECT_EQ(g_ResultsAvailable, 0);
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_ResultsAvailable, 1);

    // No, and do not ask again: no results, no backup, no question from then on.
    std::filesystem::remove(backup);
    m_Scripted.Dialogs().RegisterDialog("CSaveResultsDlg", [&asked](CDialogData& data) {
        ++asked;
        static_cast<CSaveResultsData&>(data).m_DontAsk = 1;
        return 2;
    });
    m_Document->SetPathName(path, false);
    ASSERT_TRUE(m_Document->DoSave(path));
    ASSERT_TRUE(m_Document->DoSave(path));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(g_ResultsAvailable, 1);
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_ResultsAvailable, 0);
}

TEST_F(ProjectFileTest, ARationalMethodProjectIsSavedWithoutResultsOrQuestions)
{
    BuildProject();
    g_DefaultModelIndex = 0;
    g_DefaultHydrologicalModel = g_HydrologicalModels.GetHead();
    ASSERT_EQ(g_DefaultHydrologicalModel->m_Type, 4);
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    const std::string path = m_Folder.File("r.pvx");
    m_Document->SetPathName(path, false);
    ASSERT_TRUE(m_Document->DoSave(path));
    EXPECT_EQ(g_ResultsAvailable, 1);
    EXPECT_TRUE(m_Scripted.Dialogs().DialogsRun().empty());
    EXPECT_FALSE(std::filesystem::exists(m_Folder.File("r_Backup.pvx")));
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_ResultsAvailable, 0);
}

// A data base file in the old pit format imported for its pipes, or not at all, leaves the project's
// pit families in force: the next save still holds them, and each pit keeps its family and size.
TEST_F(ProjectFileTest, ASaveAfterImportingAnOldPitFormatFileWithoutItsPitsKeepsThePits)
{
    // A format-17 block in the old pit format, laid out field by field: one type "VCP" with one size
    // "225", one old pit type "SA1", no overflow sections.
    RecordBytes file;
    file.Raw16(17).Raw16(1).Int(0).Text("Old");
    file.Text("VCP").Float(0.6f).Float(0.013f).Raw16(1).Float(80.0f).Float(0.6f).Int(0);
    file.Text("225").Float(225.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Int(0);
    file.Int(1).Text("SA1").Text("");
    for (int i = 0; i < 7; ++i) file.Float(0.0f);
    file.Int(0);

    for (int pipeChoice : {kImportIgnore, kImportAppend}) {
        SCOPED_TRACE(pipeChoice);
        m_Document.reset();
        SetUp();
        BuildProject();
        g_PitDataFormat = 1;
        g_PitFamilyList.clear();
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Grate";
        for (const char* name : {"S1", "S2"}) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = name;
            family->AppendSize(std::move(size));
        }
        g_PitFamilyList.push_back(std::move(family));
        auto* pit = new CPit();
        pit->SetName("Pit1");
        pit->m_X = 100;
        pit->m_Y = 10;
        pit->m_FullDepth = 0.2f;
        pit->m_FamilyIndex = 0;
        pit->m_SizeIndex = 1;
        g_ShapeList->AddShape(pit);

        CArchive ar(file.Get(), "old.db1");
        ImportDataBase(ar, kImportIgnore, pipeChoice, kImportIgnore);
        EXPECT_EQ(g_PitDataFormat, 1);

        ASSERT_TRUE(m_Document->OnOpenDocument(Save("after-import.pvx"))) << m_Scripted.Messages().Last().text;
        EXPECT_EQ(g_PitDataFormat, 1);
        ASSERT_EQ(g_PitFamilyList.size(), 1u);
        EXPECT_EQ(g_PitFamilyList[0]->m_Name, "Grate");
        EXPECT_EQ(g_PitFamilyList[0]->GetSizeCount(), 2);
        EXPECT_EQ(g_PipeTypeList.FindTypeByName("VCP"), pipeChoice == kImportAppend ? 0 : -1);
        const auto* read = dynamic_cast<const CPit*>(g_ShapeList->FindByName("Pit1"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_FamilyIndex, 0);
        EXPECT_EQ(read->m_SizeIndex, 1);
    }
}

} // namespace

namespace {

TEST_F(ProjectFileTest, HeadwallOverflowDefaultsReachOnlyRoutesLeavingHeadwalls)
{
    auto* headwall = new CHeadwall();
    headwall->SetName("HW1");
    auto* pit = new CPit();
    pit->SetName("Pit1");
    g_ShapeList->AddShape(headwall);
    g_ShapeList->AddShape(pit);
    auto* fromHeadwall = new COverflowRoute();
    fromHeadwall->m_UpstreamNode = headwall;
    auto* fromPit = new COverflowRoute();
    fromPit->m_UpstreamNode = pit;
    g_ShapeList->AddShape(fromHeadwall);
    g_ShapeList->AddShape(fromPit);

    CHeadwallOverflowDefaults table;
    table.m_SpillMode = COverflowRoute::kSpillTable;
    table.m_Levels = {"10.5", "11m", "x"};
    table.m_Flows = {"0", "2.5", "3"};
    m_Document->ApplyHeadwallOverflowDefaults(table);
    EXPECT_EQ(fromHeadwall->m_SpillMode, COverflowRoute::kSpillTable);
    EXPECT_EQ(fromHeadwall->m_SpillLevels, (std::vector<float>{10.5f, 11.0f, 0.0f}));
    EXPECT_EQ(fromHeadwall->m_SpillFlows, (std::vector<float>{0.0f, 2.5f, 3.0f}));
    EXPECT_TRUE(fromPit->m_SpillLevels.empty());

    CHeadwallOverflowDefaults weir;
    weir.m_SpillMode = COverflowRoute::kSpillWeir;
    weir.m_WeirCoefficient = "1.7";
    weir.m_CrestLength = "12";
    m_Document->ApplyHeadwallOverflowDefaults(weir);
    EXPECT_EQ(fromHeadwall->m_SpillMode, COverflowRoute::kSpillWeir);
    EXPECT_FLOAT_EQ(fromHeadwall->m_WeirCoefficient, 1.7f);
    EXPECT_FLOAT_EQ(fromHeadwall->m_CrestLength, 12.0f);
    EXPECT_FLOAT_EQ(fromPit->m_WeirCoefficient, -1.0f);
}

} // namespace

namespace {

TEST(BackupName, OnlyTheFilesExtensionChangesInAnyCase)
{
    const struct {
        const char* project;
        const char* backup;
    } cases[] = {
        {"/jobs/a.pvx", "/jobs/a_Backup.pvx"},
        {"/jobs/A.PVX", "/jobs/A_Backup.PVX"},
        {"/jobs/old.pvx.d/a.pvx", "/jobs/old.pvx.d/a_Backup.pvx"},
        {"/jobs/x_Backup.pvx", "/jobs/x_Backup.pvx"},
        {"/jobs/x_BACKUP.pvx", "/jobs/x_BACKUP.pvx"},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupPathFor(c.project), c.backup) << c.project;
}

} // namespace

namespace {

// A project file of the given version holding exactly the items that version has, each with a
// recognisable value, no storms, models or elements. Written item by item from the file layout, apart
// from the program's own writer, so that the reader's version gates are checked against it.
std::vector<std::uint8_t> ProjectFileOfVersion(const std::string& versionText)
{
    const double v = VersionNumber(CutVersionText(versionText));
    auto after = [v](double threshold) { return v > threshold; };
    CArchive ar(CArchive::store);
    auto i32 = [&ar](int value) { ar << std::int32_t(value); };
    auto text = [&ar](const std::string& value) { ar << value; };
    text(versionText);                                                        // 1
    if (after(2014.08)) text("2099.01");                                      // 2
    if (after(2017.05)) { i32(0); text(""); }                                  // 3, 4
    if (after(2017.04)) { i32(-1); i32(-1); i32(0); for (int k = 0; k < 4; ++k) text("T"); } // 5-11
    if (after(2012.05)) text("");                                             // 12
    if (after(2020.012)) i32(0);                                              // 13
    if (v >= 2017.02) ar << 1.3f;                                             // 14
    if (after(2003.35)) text("");                                             // 15
    if (after(2001.0)) { CPipeTypeList none; none.SerializeDataBase(ar); }    // 16
    i32(0);                                                                   // 17: S1, no storms
    if (after(2012.09)) text("");                                             // S2
    if (after(99.321)) { i32(0); for (int k = 0; k < 11; ++k) text(""); }     // S3-S14
    if (after(2001.06)) i32(0);                                               // S15
    if (after(2016.04)) i32(0);                                               // S16
    if (after(2020.012)) i32(0);                                              // S17
    if (after(2013.03)) i32(0);                                               // 18
    if (after(2003.29)) ar << std::uint32_t(0x00FF00);                        // 19
    i32(0); text(""); i32(0); i32(0);                                         // 20-23
    ar << 4.0 << 1.0 << 50.0 << 0.0 << 0.0;                                   // 24-28
    text("A"); text("B"); text("C");                                          // 29-31
    i32(1280); i32(960);                                                      // 32
    i32(1); i32(0); i32(0); i32(0);                                           // 33-36
    for (int k = 0; k < 6; ++k) text("10");                                   // 37-42
    i32(1); i32(1); ar << 60.0f << 1.0f; i32(-1); ar << 0.01f; i32(0);        // 43-49
    for (int k = 0; k < 22; ++k) ar << std::int16_t(0);                       // 50-53
    if (after(1.06)) ar << 0.2f;                                              // 54
    ar.WriteCount(0);                                                         // 55
    if (after(2005.14)) {
        i32(0); i32(0); i32(2);                                               // 56
        if (after(2008.07)) { i32(0); i32(0); }                               // 57
        text("");                                                             // 58
        if (after(2017.09)) text("");                                         // 59
    }
    i32(0);                                                                   // 61: no elements
    if (after(1.09)) i32(0);                                                  // 62
    if (after(1.13)) { i32(0); i32(0); }                                      // 63, 64
    if (after(1.16)) { i32(0); text(""); }                                    // 65, 66
    if (after(1.17)) for (int k = 0; k < 24; ++k) i32(-1);                    // 67
    if (after(2017.05)) for (int k = 0; k < 24; ++k) i32(-1);                 // 68
    if (after(2016.11)) {
        for (int k = 0; k < 21; ++k) i32(0);                                  // 69
        if (after(2017.1)) for (int k = 0; k < 4; ++k) i32(0);                // 70
        if (after(2016.12)) i32(0);                                           // 71
        if (after(2016.121)) i32(1);                                          // 72
        if (after(2019.01)) { text("1%"); text("20%"); }                      // 73
    }
    if (after(1.19)) ar << 30.0f;                                             // 74
    if (after(2002.23)) ar << 0.1f;                                           // 75
    if (after(1.2)) i32(0);                                                   // 76
    if (after(1.29)) i32(0);                                                  // 77
    if (after(1.29)) for (int k = 0; k < 4; ++k) ar << 1.0f;                  // 78
    if (after(1.3)) ar.WriteCount(0);                                         // 79
    if (after(1.31)) i32(0);                                                  // 80
    if (after(2001.0)) { i32(0); i32(0); }                                    // 81
    if (after(98.3)) { i32(0); i32(0); }                                      // 82, 83
    if (after(98.44)) i32(0);                                                 // 84
    if (after(99.22) || (v > 98.579 && v < 98.581)) ar << 0.25f;              // 85
    if (after(99.422)) ar << 0.5f;                                            // 86
    if (after(2000.142)) i32(0);                                              // 87
    if (after(2000.15)) i32(0);                                               // 88
    if (v > 2000.19 && v < 2001.01) i32(0);                                   // 89
    if (after(2000.33)) for (int k = 0; k < 12; ++k) i32(1);                  // 90
    if (v < 2001.01) { CPipeTypeList none; none.SerializeDataBase(ar); }      // 91
    if (after(2001.061)) i32(0);                                              // 92
    if (after(2002.07)) i32(0);                                               // 93
    if (after(2002.1)) i32(1);                                                // 94
    if (after(2003.1)) i32(0);                                                // 95
    if (after(2004.3)) i32(1);                                                // 96
    if (after(2006.061)) text("100");                                         // 97
    if (after(2006.062)) { text(""); text(""); }                              // 98, 99
    if (after(2006.063)) ar << 2.0f;                                          // 100
    if (after(2006.2)) i32(1);                                                // 101
    if (after(2006.221)) i32(0);                                              // 102
    if (after(2007.17)) { i32(0); i32(0); }                                   // 103, 104
    if (after(2008.01)) i32(0);                                               // 105
    if (after(2008.02)) ar << 0.0f;                                           // 106
    if (after(2008.021)) text("");                                            // 107
    if (after(2010.04)) { i32(0); i32(0); i32(0); }                           // 108
    if (after(2010.09)) i32(0);                                               // 109
    if (after(2010.101)) i32(0);                                              // 110
    if (after(2011.13)) ar << 2020.061;                                       // 111
    if (after(2011.14)) { text(""); text(""); }                               // 112
    if (after(2016.04)) {                                                     // 113-120
        i32(1); i32(0); i32(0); i32(0); ar << 1.0f; i32(0); text("2%"); text("10%");
    }
    if (after(2017.07)) i32(1);                                               // 121
    return ar.GetBytes();
}

TEST_F(ProjectFileTest, FilesOfEveryVersionReadToTheirEndWithTheirDefaults)
{
    struct Case {
        const char* version;
        float climateFactor;   // item 14 from 2017.02 on, else 1.0
        int ensembleMode;      // items 69-73 and 113-120
        int resultsEveryStep;  // item 18 after 2013.03, else 1
        const char* majorAep;  // items 73 and 119
    } cases[] = {
        {"1.05", 1.0f, 0, 1, "1%"},
        {"2001.10", 1.0f, 0, 1, "1%"},
        {"2016.04", 1.0f, 0, 0, "1%"},
        {"2016.051", 1.0f, 1, 0, "2%"},
        {"2016.07Beta", 1.0f, 1, 0, "2%"},
        {"2017.019", 1.0f, 1, 0, "2%"},
        {"2017.02", 1.3f, 1, 0, "2%"},
        {"2020.05", 1.3f, 1, 0, "2%"},
    };
    for (const Case& c : cases) {
        g_MajorAep = "1%";
        const std::vector<std::uint8_t> bytes = ProjectFileOfVersion(c.version);
        const std::string path = m_Folder.File("v.pvx");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const int before = m_Scripted.Messages().Count();
        ASSERT_TRUE(m_Document->OnOpenDocument(path))
            << c.version << ": " << (m_Scripted.Messages().Count() > before ? m_Scripted.Messages().Last().text : "");
        EXPECT_FLOAT_EQ(g_ClimateChangeFactor, c.climateFactor) << c.version;
        EXPECT_EQ(g_EnsembleMode, c.ensembleMode) << c.version;
        EXPECT_EQ(g_ResultsEveryTimeStep, c.resultsEveryStep) << c.version;
        EXPECT_EQ(g_MajorAep, c.majorAep) << c.version;
        EXPECT_EQ(g_MaxSolutionPointSpacing, "50") << c.version;
        EXPECT_EQ(m_Document->m_TitleLine2, "B") << c.version;
        EXPECT_EQ(g_StormList.GetCount(), 1) << c.version;
    }
}

} // namespace
