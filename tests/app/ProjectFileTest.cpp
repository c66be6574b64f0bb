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
#include "view/LongSection.h"
#include "ProjectCommands.h"
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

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
    AddElementsOfEveryKind();
    // Reading offers the basic model whenever the network holds a bridge.
    g_BasicModelAvailable = 1;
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

// Opening a file says nothing about the project being closed: a second outgoing channel at N1 (a
// break of the rules of connection that a save reports) is not reported when another file is opened,
// nor when a damaged file is refused and the open project kept.
TEST_F(ProjectFileTest, OpeningAFileSaysNothingAboutTheTopologyOfTheProjectBeingClosed)
{
    BuildProject();
    const std::string good = Save("good.pvx");
    auto* second = new CChannel();
    second->SetName("Chnl1");
    second->m_StartX = 10;
    second->m_StartY = 10;
    second->m_EndX = 60;
    second->m_EndY = 10;
    second->m_UpstreamNode = g_ShapeList->FindNodeByName("N1");
    second->m_DownstreamNode = g_ShapeList->FindNodeByName("Out");
    g_ShapeList->AddShape(second);
    const std::vector<std::uint8_t> bytes = FileBytes(good);
    WriteBytes(m_Folder.File("cut.pvx"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));

    const int before = m_Scripted.Messages().Count();
    ASSERT_FALSE(m_Document->OnOpenDocument(m_Folder.File("cut.pvx")));
    // Only the refusal of the damaged file.
    EXPECT_EQ(m_Scripted.Messages().Count(), before + 1);
    EXPECT_NE(m_Scripted.Messages().Last().text.find("damaged"), std::string::npos);
    // The kept project still has its channel; the good file then opens without a word.
    bool channelKept = false;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next) channelKept = channelKept || e->m_Name == "Chnl1";
    EXPECT_TRUE(channelKept);
    ASSERT_TRUE(m_Document->OnOpenDocument(good));
    EXPECT_EQ(m_Scripted.Messages().Count(), before + 1);
}

// After reading, every pipe orders its survey data by the project's chainage direction (defaults for
// unset end chainages, ascending survey and service points), with the direction of the file being
// read. Part 0.5: chainages increasing upstream put 0 downstream and the length (50) upstream.
TEST_F(ProjectFileTest, PipesOrderTheirSurveyDataByTheChainageDirectionOfTheFileRead)
{
    CPipe* pipe = AddTwoNodeNetwork().pipe;
    pipe->m_UpstreamChainage = pipe->m_DownstreamChainage = 0.0f;
    pipe->m_SurveyChainages = {40.0f, 10.0f};
    pipe->m_SurveyLevels = {1.0f, 2.0f};
    pipe->m_ServiceChainages = {30.0f, 20.0f};
    pipe->m_ServiceLevels = {5.0f, 6.0f};
    pipe->m_ServiceHeights = {0.3f, 0.4f};
    g_ChainageDownstream = 0;
    const std::string path = Save("upstream.pvx");
    g_ChainageDownstream = 1;
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_ChainageDownstream, 0);
    CPipe* read = nullptr;
    for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
        if (e->m_Kind == kKindPipe) read = dynamic_cast<CPipe*>(e);
    ASSERT_NE(read, nullptr);
    EXPECT_FLOAT_EQ(read->m_UpstreamChainage, 50.0f);
    EXPECT_FLOAT_EQ(read->m_DownstreamChainage, 0.0f);
    EXPECT_EQ(read->m_SurveyChainages, (std::vector<float>{10.0f, 40.0f}));
    EXPECT_EQ(read->m_SurveyLevels, (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(read->m_ServiceChainages, (std::vector<float>{20.0f, 30.0f}));
    EXPECT_EQ(read->m_ServiceLevels, (std::vector<float>{6.0f, 5.0f}));
    EXPECT_EQ(read->m_ServiceHeights, (std::vector<float>{0.4f, 0.3f}));
}

// After reading, saved long sections whose nodes are gone or between whose nodes no route runs are
// dropped; the others keep their order and their datum.
TEST_F(ProjectFileTest, SavedLongSectionsWithoutARouteAreDroppedAfterReading)
{
    BuildProject();
    auto define = [](const char* top, const char* bottom, float datum) {
        auto* definition = new LongSectionDefinition();
        definition->m_Title = std::string(top) + " to " + bottom;
        definition->m_TopNodeName = top;
        definition->m_BottomNodeName = bottom;
        definition->m_DatumElevation = datum;
        g_LongSections.AddTail(definition);
    };
    define("Out", "N1", 1.0f);   // the route runs from N1 down to Out, not up
    define("N1", "Out", 2.0f);
    define("N1", "Gone", 3.0f);  // no such node
    define("n1", "OUT", 4.0f);   // names are looked up ignoring case
    const std::string path = Save("sections.pvx");
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    ASSERT_EQ(g_LongSections.GetCount(), 2);
    EXPECT_EQ(g_LongSections.GetHead()->m_Title, "N1 to Out");
    EXPECT_FLOAT_EQ(g_LongSections.GetHead()->m_DatumElevation, 2.0f);
    EXPECT_EQ(g_LongSections.GetTail()->m_Title, "n1 to OUT");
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

TEST_F(ProjectFileTest, AProjectWithResultsOfMoreStormsThanAFileHoldsIsSavedWithoutThem)
{
    // A run may hold 501 storms, a project file the results of 500 at the most: the project is saved
    // whole without results, says so, reads back, and the results stay in memory.
    BuildProject();
    g_ResultsAvailable = 1;
    g_RunStormCount = kMaxRunStorms + 1;
    g_StepCounts.assign(static_cast<std::size_t>(kMaxRunStorms + 1), 3);
    const std::string path = Save("many.pvx");
    EXPECT_EQ(m_Scripted.Messages().CountOf("The results of the last run are not saved with the project: a project "
                                            "file holds the results of at most 500 storms, and the run had 501."),
              1);
    EXPECT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(g_RunStormCount, kMaxRunStorms + 1);
    ASSERT_TRUE(m_Document->OnOpenDocument(path));
    EXPECT_EQ(g_ResultsAvailable, 0);
    EXPECT_EQ(g_RunStormCount, 0);
    ASSERT_NE(g_ShapeList, nullptr);
    EXPECT_GT(g_ShapeList->CountElements(), 0);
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

// A data base file in the old pit format imported for its pipes, or not at all, or with the dialog's
// default choices (pits: append, which is refused with a message), leaves the project's pit families
// in force: the next save still holds them, and each pit keeps its family and size.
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

    const std::pair<int, int> choices[] = {
        {kImportIgnore, kImportIgnore}, {kImportIgnore, kImportAppend}, {kImportAppend, kImportIgnore}};
    for (const auto& [pitChoice, pipeChoice] : choices) {
        SCOPED_TRACE(testing::Message() << "pits " << pitChoice << " pipes " << pipeChoice);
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
        const int messages = m_Scripted.Messages().Count();
        ImportDataBase(ar, pitChoice, pipeChoice, kImportIgnore);
        EXPECT_EQ(g_PitDataFormat, 1);
        EXPECT_EQ(m_Scripted.Messages().Count(), messages + (pitChoice == kImportAppend ? 1 : 0));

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

std::string LastMessage(CScriptedServices& scripted, int before)
{
    return scripted.Messages().Count() > before ? scripted.Messages().Last().text : std::string();
}

// Files of every kind of version, written item by item from the file layout (tools/pvx
// ProjectFixture), read to their end with the values the layout gives absent items.
TEST_F(ProjectFileTest, FilesOfEveryVersionReadToTheirEndWithTheirDefaults)
{
    struct Case {
        const char* version;
        float climateFactor;   // item 14 from 2017.02 on, else 1.0
        int ensembleMode;      // items 69-73 and 113-120 (written 1), else 0
        int resultsEveryStep;  // item 18 after 2013.03 (written 0), else 1
        const char* majorAep;  // item 119 (written "2%") after 2016.04, else the default "1%"
        int longSections;      // item 77 after 1.29: "N1 to Out" (the other names a missing node)
    } cases[] = {
        {"1.05", 1.0f, 0, 1, "1%", 0},
        {"1.3", 1.0f, 0, 1, "1%", 1},
        {"98.58", 1.0f, 0, 1, "1%", 1},
        {"2000.2", 1.0f, 0, 1, "1%", 1},
        {"2001.10", 1.0f, 0, 1, "1%", 1},
        {"2010.05", 1.0f, 0, 1, "1%", 1},
        {"2016.04", 1.0f, 0, 0, "1%", 1},
        {"2016.051", 1.0f, 1, 0, "2%", 1},
        {"2016.07Beta", 1.0f, 1, 0, "2%", 1},
        {"2017.019", 1.0f, 1, 0, "2%", 1},
        {"2017.02", 1.3f, 1, 0, "2%", 1},
        {"2019.06", 1.3f, 1, 0, "2%", 1},
        {"2020.012", 1.3f, 1, 0, "2%", 1},
        {"2020.05", 1.3f, 1, 0, "2%", 1},
        {"2020.05Beta", 1.3f, 1, 0, "2%", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        g_MajorAep = "1%";
        const std::string path = m_Folder.File("v.pvx");
        WriteBytes(path, WriteProjectFixture(*m_Document, c.version));
        const int before = m_Scripted.Messages().Count();
        ASSERT_TRUE(m_Document->OnOpenDocument(path)) << LastMessage(m_Scripted, before);
        EXPECT_FLOAT_EQ(g_ClimateChangeFactor, c.climateFactor);
        EXPECT_EQ(g_EnsembleMode, c.ensembleMode);
        EXPECT_EQ(g_ResultsEveryTimeStep, c.resultsEveryStep);
        EXPECT_EQ(g_MajorAep, c.majorAep);
        EXPECT_EQ(g_MaxSolutionPointSpacing, "50");
        EXPECT_EQ(m_Document->m_TitleLine2, "B");
        EXPECT_EQ(g_StormList.GetCount(), 1);
        // Every version holds a network of every element kind (its fields: OldRecordsTest).
        EXPECT_EQ(g_ShapeList->CountElements(), 17);
        // Saved long sections: "N1 to Out" has its route; "Pit1 to Gone" never has one. Files up
        // to 1.29 hold none.
        EXPECT_EQ(g_LongSections.GetCount(), c.longSections);
    }
}

// The list of named nodes may hold nodes without a name; each is stored as an empty text of one byte.
// A long such list (4000 entries, 4000 bytes, where the rest of the file is shorter than 4 x 4000
// bytes) is saved and opened again with every entry.
TEST_F(ProjectFileTest, AListOfNodesWithoutNamesSavesAndOpensAgain)
{
    AddTwoNodeNetwork();
    auto* unnamed = new Node();
    unnamed->SetName("");
    g_ShapeList->AddShape(unnamed);
    for (int i = 0; i < 4000; ++i) g_NamedNodes.AddTail(unnamed);
    for (const char* name : {"first.pvx", "second.pvx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_Document->OnOpenDocument(Save(name))) << LastMessage(m_Scripted, 0);
        ASSERT_EQ(g_NamedNodes.GetCount(), 4000);
        EXPECT_EQ(g_NamedNodes.GetHead()->GetName(), "");
    }
}

// The run storm set is corrected on reading when the other set's list fits the run (it names exactly
// the run's storm count) and the storm list holds another number of storms; the corrected set stays
// at the next opening. Three storms, a run of two; a list fits with entries {0, 1, -1, ...}.
// When both lists fit and both choices are 0, either set could have been run, and each correction
// would undo the other at the next opening: the stored set stays.
TEST_F(ProjectFileTest, TheRunStormSetCorrectedOnReadingStaysAtTheNextOpening)
{
    struct Case {
        const char* what;
        int set, majorChoice, minorChoice;
        bool majorFits, minorFits;
        int read;
    };
    const Case cases[] = {
        {"major set, only the minor list fits", 1, 0, 0, false, true, 2},
        {"minor set, only the major list fits", 2, 0, 0, true, false, 1},
        {"major set, both fit, both choices 0", 1, 0, 0, true, true, 1},
        {"minor set, both fit, both choices 0", 2, 0, 0, true, true, 2},
        {"major set, both fit, a minor choice", 1, 0, 1, true, true, 2},
        {"major set, a major choice", 1, 1, 0, false, true, 1},
        {"minor set, neither fits", 2, 0, 0, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_StormList.DeleteAllAndClear();
        for (int i = 0; i < 3; ++i) g_StormList.AddTail(new CStorm(30.0f * (i + 1), 5.0f));
        g_RunStormCount = 2;
        g_StepCounts[0] = g_StepCounts[1] = 0;
        g_RunStormSet = c.set;
        g_MajorStormChoice = c.majorChoice;
        g_MinorStormChoice = c.minorChoice;
        for (int i = 0; i < kRunStormChoices; ++i) g_MajorStorms[i] = g_MinorStorms[i] = -1;
        g_MajorStorms[0] = g_MinorStorms[0] = 0;
        if (c.majorFits) g_MajorStorms[1] = 1;
        if (c.minorFits) g_MinorStorms[1] = 1;
        const std::string first = Save("first.pvx");
        ASSERT_TRUE(m_Document->OnOpenDocument(first));
        EXPECT_EQ(g_RunStormSet, c.read);
        const std::string second = Save("second.pvx");
        ASSERT_TRUE(m_Document->OnOpenDocument(second));
        EXPECT_EQ(g_RunStormSet, c.read);
        EXPECT_EQ(FileBytes(Save("third.pvx")), FileBytes(second));
    }
}

// A file of the newest record layout holds a network of every kind, storms of the three lists, two
// models, a background of every shape, long sections and (or not) results; it reads, and the project
// saved from it, results and all, writes the same bytes when saved again after reopening.
TEST_F(ProjectFileTest, ARichFileOfEveryKindReadsAndSavesToAFixedPoint)
{
    for (bool results : {false, true}) {
        SCOPED_TRACE(results ? "with results" : "without results");
        const std::string path = m_Folder.File("rich.pvx");
        ProjectFixtureOptions options;
        options.results = results;
        WriteBytes(path, WriteProjectFixture(*m_Document, "2020.05", options));
        const int before = m_Scripted.Messages().Count();
        ASSERT_TRUE(m_Document->OnOpenDocument(path)) << LastMessage(m_Scripted, before);
        EXPECT_EQ(g_ShapeList->CountElements(), 17);
        EXPECT_EQ(g_BackgroundShapes.GetCount(), 4);
        EXPECT_EQ(g_BurstStormList.GetCount(), 1);
        EXPECT_EQ(g_CompleteStormList.GetCount(), 1);
        ASSERT_EQ(g_HydrologicalModels.GetCount(), 5);
        EXPECT_EQ(g_DefaultHydrologicalModel, g_HydrologicalModels.GetTail());
        EXPECT_EQ(g_ResultsAvailable, results ? 1 : 0);
        EXPECT_EQ(g_RunStormCount, results ? 1 : 0);
        ASSERT_EQ(g_LongSections.GetCount(), 1);
        EXPECT_EQ(g_LongSections.GetHead()->m_Title, "N1 to Out");
        EXPECT_FLOAT_EQ(g_LongSections.GetHead()->m_DatumElevation, 5.0f);
        const std::string second = Save("second.pvx");
        ASSERT_TRUE(m_Document->OnOpenDocument(second)) << LastMessage(m_Scripted, before);
        EXPECT_EQ(g_ResultsAvailable, results ? 1 : 0);
        EXPECT_EQ(g_ShapeList->CountElements(), 17);
        const auto a = FileBytes(second), b = FileBytes(Save("third.pvx"));
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        EXPECT_EQ(at, a.size()) << "first difference at byte " << at << " of " << a.size() << " and " << b.size();

    }
}

// Reading starts from the documented defaults: an item that the file's version lacks never keeps
// the value of the project open before. Expected values: Part-given defaults of the constructor,
// the program's start values (animation speed 2.0, element id counter 1) and File / Close's name
// counters 1; texts without a default are empty.
TEST_F(ProjectFileTest, AnOldFileTakesTheDefaultsOfTheItemsItLacksNotThoseOfTheProjectOpenBefore)
{
    auto setEveryItem = [] {
        g_ResultsVersion = "2019.01";
        g_MinorIfdTable = g_MajorIfdTable = g_IfdDepthsTable = g_RationalIfdDepthsTable = "open";
        g_BomPolynomialTable = "open";
        for (std::string* text : {&g_Ifd2Year1Hour, &g_Ifd2Year12Hour, &g_Ifd2YearSpare, &g_Ifd2Year72Hour,
                                  &g_Ifd50Year1Hour, &g_Ifd50Year12Hour, &g_Ifd50YearSpare, &g_Ifd50Year72Hour,
                                  &g_IfdF2, &g_IfdF50, &g_IfdSkew})
            *text = "open";
        for (int& selected : g_SelectedDurations) selected = 1;
        g_MajorStormAri = "100";
        g_MinorStormAri = "5";
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = 1;
        g_RunLog2 = "open";
        g_ViewSetting1 = g_ViewSetting2 = g_ViewSetting3 = 9;
        for (int* counter : NameCounterAddresses()) *counter = 99;
        g_NextElementId = 900;
        g_AnimationSpeed = 7.0f;
        g_BurstStormList.AddTail(new CStorm(60.0f, 5.0f));
        g_CompleteStormList.AddTail(new CStorm(60.0f, 5.0f));
    };

    // The items, not the elements, are the subject here: an empty network, so that no element's
    // construction moves the name counters or the id counter.
    ProjectFixtureOptions emptyNetwork;
    emptyNetwork.network = [](CArchive& ar) { ar << std::int32_t(0); };

    // Version 1.3: none of items 2 to 16, 18, 19, 56 to 60, 68 to 73, 75, 79 to 81 and 84 to 121,
    // and of the storms block only S1.
    setEveryItem();
    WriteBytes(m_Folder.File("v13.pvx"), WriteProjectFixture(*m_Document, "1.3", emptyNetwork));
    ASSERT_TRUE(m_Document->OnOpenDocument(m_Folder.File("v13.pvx")));
    EXPECT_EQ(g_ResultsVersion, "");
    EXPECT_EQ(g_MinorIfdTable, "");
    EXPECT_EQ(g_MajorIfdTable, "");
    EXPECT_EQ(g_IfdDepthsTable, "");
    EXPECT_EQ(g_RationalIfdDepthsTable, "");
    EXPECT_EQ(g_BomPolynomialTable, "");
    EXPECT_EQ(g_Ifd2Year1Hour, "");
    EXPECT_EQ(g_IfdSkew, "");
    EXPECT_EQ(g_Ifd50YearSpare, "");
    for (int selected : g_SelectedDurations) EXPECT_EQ(selected, 0);
    EXPECT_EQ(g_MajorStormAri, "");
    EXPECT_EQ(g_MinorStormAri, "");
    EXPECT_EQ(g_UnsteadyHydraulics, 0);
    EXPECT_EQ(g_LiteHydraulics, 0);
    EXPECT_EQ(g_RunLog2, "");
    EXPECT_EQ(g_ViewSetting1, 0);
    EXPECT_EQ(g_ViewSetting2, 0);
    EXPECT_EQ(g_ViewSetting3, 0);
    for (int counter : NameCounters()) EXPECT_EQ(counter, 1);
    EXPECT_EQ(g_NextElementId, 1);
    EXPECT_FLOAT_EQ(g_AnimationSpeed, 2.0f);
    EXPECT_EQ(g_BurstStormList.GetCount(), 0);
    EXPECT_EQ(g_CompleteStormList.GetCount(), 0);
    EXPECT_EQ(g_EnsembleStormList, &g_BurstStormList);

    // Version 2010.05: items 57, 80, 81, 90, 94 and 100 are there (the fixture's values); 2, 8 to
    // 11, 59, 69, 70 and 112, S2, S16 and S17 are not.
    setEveryItem();
    WriteBytes(m_Folder.File("v2010.pvx"), WriteProjectFixture(*m_Document, "2010.05", emptyNetwork));
    ASSERT_TRUE(m_Document->OnOpenDocument(m_Folder.File("v2010.pvx")));
    EXPECT_EQ(g_ResultsVersion, "");
    EXPECT_EQ(g_MinorIfdTable, "");
    EXPECT_EQ(g_RationalIfdDepthsTable, "");
    EXPECT_EQ(g_BomPolynomialTable, "");
    EXPECT_EQ(g_Ifd2Year1Hour, "IFD 4");          // S4 to S14 are in files after 99.321
    EXPECT_EQ(g_IfdSkew, "IFD 14");
    for (int selected : g_SelectedDurations) EXPECT_EQ(selected, 0);
    EXPECT_EQ(g_MajorStormAri, "");
    EXPECT_EQ(g_MinorStormAri, "");
    EXPECT_EQ(g_LiteHydraulics, 0);               // item 57, written 0
    EXPECT_EQ(g_RunLog2, "");
    EXPECT_EQ(g_ViewSetting1, 3);                 // items 80 and 81
    EXPECT_EQ(g_ViewSetting3, 5);
    EXPECT_EQ(NameCounters()[0], 70);             // item 90, written 70 to 81
    EXPECT_EQ(NameCounters()[11], 81);
    EXPECT_EQ(g_NextElementId, 400);              // item 94
    EXPECT_FLOAT_EQ(g_AnimationSpeed, 3.0f);      // item 100
    EXPECT_EQ(g_BurstStormList.GetCount(), 0);
    EXPECT_EQ(g_CompleteStormList.GetCount(), 0);
}

// A file without the element id counter (2002.1 and older) leaves the counter above every id the
// file gave its elements, so that a new element never shares an id. Three plain nodes with the ids
// 5, 3 and 17 in a file of version 2002.05, in the node record of that version: the counter ends at
// 17 + 1 = 18, not at 1 + 3 constructed nodes = 4 (which the node of id 5 would meet next).
TEST_F(ProjectFileTest, AFileWithoutTheIdCounterLeavesItAboveEveryElementId)
{
    ProjectFixtureOptions options;
    options.network = [](CArchive& ar) {
        const int ids[] = {5, 3, 17};
        ar << std::int32_t(3);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "N" + std::to_string(i + 1);
            ar << std::int32_t(kKindNode);
            // Common record: id (after 2001.132), name, kind, comments, data complete, label
            // offset, position as doubles (from 2001.11), selected, is node, is link, label side
            // (after 1.12), the two printout levels (after 1.16).
            ar << std::int32_t(ids[i]) << name << std::int32_t(kKindNode) << std::string() << std::int32_t(1)
               << std::int32_t(0) << std::int32_t(0) << 10.0 * (i + 1) << 10.0 << std::int32_t(0) << std::int32_t(1)
               << std::int32_t(0) << std::int32_t(0) << std::int32_t(0) << std::int32_t(2);
            // Node: name, two reserved ints, no outlet levels, surface level, base flow and the
            // inflow hydrograph (a storm record of 2002.05: AMC, duration, step, name,
            // description, pattern count and values, two legacy values), the reserved int of
            // files after 2000.12.
            ar << name << std::int32_t(0) << std::int32_t(0) << std::int32_t(0) << std::string("100") << 0.0f;
            ar << 3.0f << 30.0f << 5.0f << std::string() << std::string() << std::int32_t(7);
            for (int k = 0; k < 7; ++k) ar << 0.0f;
            ar << std::int32_t(-1) << -1.0f << std::int32_t(-1);
        }
    };
    WriteBytes(m_Folder.File("ids.pvx"), WriteProjectFixture(*m_Document, "2002.05", options));
    g_NextElementId = 900;
    ASSERT_TRUE(m_Document->OnOpenDocument(m_Folder.File("ids.pvx")))
        << (m_Scripted.Messages().Count() ? m_Scripted.Messages().Last().text : "");
    ASSERT_EQ(g_ShapeList->CountElements(), 3);
    ASSERT_NE(g_ShapeList->FindNodeByName("N3"), nullptr);
    EXPECT_EQ(g_ShapeList->FindNodeByName("N3")->m_Id, 17);
    EXPECT_EQ(g_NextElementId, 18);
}

} // namespace

namespace {

// The harness lists a version number with every digit it holds and no more.
TEST(ExactNumberText, AVersionNumberKeepsEveryDigitItHolds)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{2018.02, "2018.02"}, {2016.0405, "2016.0405"}, {2020.061, "2020.061"}, {2011.13, "2011.13"},
                 {2016.0, "2016"}};
    for (const auto& c : cases) EXPECT_EQ(ExactNumberText(c.value), c.text);
}

} // namespace
