// TUFLOW ".ts1" time series of the last run: file names, the layout of the three files per storm,
// resampled flows, and the command's questions and messages.

#include "analysis/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/ExportCommands.h"
#include "exchange/gis/Ts1Export.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Globals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Ts1ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        // A pipe P1 whose flow rises by 0.1 m³/s a minute over 10 stored steps of 1 minute, and a
        // sub-catchment C1 with a runoff of 0.05 m³/s a minute.
        m_Pipe = new CPipe();
        m_Pipe->SetName("P1");
        m_Pipe->m_StormSeries.AddTail(Ramp(0.1f));
        g_ShapeList->AddShape(m_Pipe);
        m_Catchment = new CCatchment();
        m_Catchment->SetName("C1");
        m_Catchment->m_StormSeries.AddTail(Ramp(0.05f));
        m_Catchment->m_SecondRunoff.AddTail(Ramp(0.0f));
        g_ShapeList->AddShape(m_Catchment);

        m_Storm.m_Name = "AR&R 10 year, 1 hour storm";
        m_Storm.m_Ari = "10";
        m_Storm.m_Duration = 60.0f;
        m_Storm.m_ComputationStep = 1.0f;
        g_RunStorms.RemoveAll();
        g_RunStorms.AddTail(&m_Storm);
        g_RunStormCount = 1;
        g_StepCounts.assign(500, 0);
        g_StepCounts[0] = 10;
        g_ResultsAvailable = 1;
        g_EnsembleMode = 0;

        m_Model.m_Name = "Urban";
        m_Model.m_FirstInitialLoss = "1";
        m_Model.m_SecondInitialLoss = "2.5";
        m_Model.m_ThirdInitialLoss = "4";
        m_Model.m_SoilType = 3.0f;
        g_DefaultHydrologicalModel = &m_Model;
    }
    void TearDown() override
    {
        g_RunStorms.RemoveAll();
        g_RunStormCount = 0;
        g_ResultsAvailable = 0;
        g_DefaultHydrologicalModel = nullptr;
    }

    static float* Ramp(float perMinute)
    {
        auto* values = new float[10];
        for (int i = 0; i < 10; ++i) values[i] = perMinute * static_cast<float>(i);
        return values;
    }

    CVessaDoc m_Document;
    TempFolder m_Folder;
    CStorm m_Storm{60.0f, 1.0f};
    COkrimLossModel m_Model;
    CPipe* m_Pipe = nullptr;
    CCatchment* m_Catchment = nullptr;
};

TEST_F(Ts1ExportTest, ThreeFilesPerStormInTheLayoutOfTheFormat)
{
    std::string last[3], failed;
    const std::string base = m_Folder.File("Job");
    // Step 2 min over 10 steps of 1 min: m = int(10 x 1 / 2 - 2) = 3 rows at 2, 4 and 6 minutes.
    ASSERT_TRUE(WriteTs1Files(*g_ShapeList, base, 2.0, "/jobs/Job.pvx", last, failed));
    EXPECT_EQ(last[0], base + "_Pipes_10 year 60 min.ts1");
    EXPECT_EQ(last[1], base + "_Channels_10 year 60 min.ts1");
    EXPECT_EQ(last[2], base + "_Catchments_10 year 60 min.ts1");
    const std::string head = "! File created from: /jobs/Job.pvx\r\n"
                             "! Storm event:AR&R 10 year_1 hour storm\r\n"
                             "! Default OKRIM model: Urban, 1, 2.5, 4, Soil Type = 3\r\n"
                             "! Timestep: 2 min\r\n";
    EXPECT_EQ(ReadFile(last[0]), head + "! Number of links: 1\r\n1,3\r\nStart_Index,1\r\nEnd_Index,3\r\nTime (min),P1\r\n"
                                        "2.000,0.200\r\n4.000,0.400\r\n6.000,0.600");
    // No other links: n = 0 and rows of the time only.
    EXPECT_EQ(ReadFile(last[1]), head + "! Number of links: 0\r\n0,3\r\nStart_Index\r\nEnd_Index\r\nTime (min)\r\n"
                                        "2.000\r\n4.000\r\n6.000");
    EXPECT_EQ(ReadFile(last[2]), head + "! Number of catchments: 1\r\n1,3\r\nStart_Index,1\r\nEnd_Index,3\r\n"
                                        "Time (min),C1\r\n2.000,0.100\r\n4.000,0.200\r\n6.000,0.300");
}

TEST_F(Ts1ExportTest, AStepBelowTheRunStepTakesTheRunStep)
{
    std::string last[3], failed;
    // 0.5 min below the run's 1 min: step 1 min, m = int(10 - 2) = 8 rows.
    ASSERT_TRUE(WriteTs1Files(*g_ShapeList, m_Folder.File("Job"), 0.5, "p", last, failed));
    const std::string text = ReadFile(last[0]);
    EXPECT_NE(text.find("! Timestep: 1 min\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n1,8\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n8.000,0.800"), std::string::npos);
    EXPECT_EQ(text.find("9.000"), std::string::npos);
}

TEST_F(Ts1ExportTest, NinetyStepsOfAMinuteAtTwoMinutesGiveFortyThreeRows)
{
    for (cadshape* e : {static_cast<cadshape*>(m_Pipe), static_cast<cadshape*>(m_Catchment)}) {
        e->m_StormSeries.DeleteAllArraysAndClear();
        e->m_StormSeries.AddTail(new float[90]());
    }
    g_StepCounts[0] = 90;
    std::string last[3], failed;
    ASSERT_TRUE(WriteTs1Files(*g_ShapeList, m_Folder.File("Job"), 2.0, "p", last, failed));
    const std::string text = ReadFile(last[0]);
    EXPECT_NE(text.find("\r\n1,43\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n86.000,0.000"), std::string::npos);
    EXPECT_EQ(text.find("88.000"), std::string::npos);
}

TEST_F(Ts1ExportTest, FileNamesStayInTheChosenFolder)
{
    struct Case {
        const char* chosen;
        const char* base;
    };
    for (const Case& c : {Case{"/d/Job.ts1", "/d/Job"}, Case{"/d/Job_Pipes_10 year 60 min.ts1", "/d/Job"},
                          Case{"/d/Job_Catchments_X.ts1", "/d/Job"}, Case{"/d/Job", "/d/Job"},
                          Case{"/d.v2/Job_Channels_a.b.ts1", "/d.v2/Job"}})
        EXPECT_EQ(Ts1BaseName(c.chosen), c.base) << c.chosen;

    // Under the ensemble procedures the storm's name makes the file name: separators and the other
    // characters a file name cannot hold become "_".
    g_EnsembleMode = 1;
    m_Storm.m_Name = "../1% AEP: 60 min/burst*3";
    EXPECT_EQ(Ts1StormPart(0), ".._1% AEP_ 60 min_burst_3.ts1");
    std::string last[3], failed;
    const std::string folder = m_Folder.File("out");
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(WriteTs1Files(*g_ShapeList, folder + "/Job", 2.0, "p", last, failed));
    EXPECT_EQ(last[0], folder + "/Job_Pipes_.._1% AEP_ 60 min_burst_3.ts1");
    EXPECT_TRUE(std::filesystem::exists(last[0]));
    g_EnsembleMode = 0;
}

TEST_F(Ts1ExportTest, TwoStormsOfOneAriAndDurationKeepTheirOwnFiles)
{
    // A second 10-year 60-minute storm whose flows are twice the first's: its files carry its run
    // number, and the first storm's files keep the first storm's flows.
    CStorm second{60.0f, 1.0f};
    second.m_Name = "AR&R 10 year, 1 hour storm, second pattern";
    second.m_Ari = "10";
    second.m_Duration = 60.0f;
    second.m_ComputationStep = 1.0f;
    g_RunStorms.AddTail(&second);
    g_RunStormCount = 2;
    g_StepCounts[1] = 10;
    m_Pipe->m_StormSeries.AddTail(Ramp(0.2f));
    m_Catchment->m_StormSeries.AddTail(Ramp(0.1f));
    m_Catchment->m_SecondRunoff.AddTail(Ramp(0.0f));
    std::string last[3], failed;
    const std::string base = m_Folder.File("Job");
    ASSERT_TRUE(WriteTs1Files(*g_ShapeList, base, 2.0, "p", last, failed));
    EXPECT_EQ(last[0], base + "_Pipes_10 year 60 min Run 2.ts1");
    // At 2 minutes: 0.1 x 2 = 0.200 in the first storm, 0.2 x 2 = 0.400 in the second.
    EXPECT_NE(ReadFile(base + "_Pipes_10 year 60 min.ts1").find("\r\n2.000,0.200\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(last[0]).find("\r\n2.000,0.400\r\n"), std::string::npos);
    g_RunStorms.RemoveAll();
}

TEST_F(Ts1ExportTest, CommandAsksForTheFileAndStepAndSaysWhatItWrote)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    services.Dialogs().RegisterDialog("CTuflowDlg", [](CDialogData& data) {
        dynamic_cast<CTuflowData&>(data).m_TimeStep = 2.0;
        return IDOK;
    });
    const std::string chosen = m_Folder.File("Job_Pipes_10 year 60 min.ts1");
    services.Files().QueuePath(chosen);
    m_Document.ExportTs1Files();
    ASSERT_EQ(services.Files().Requests().size(), 1u);
    EXPECT_EQ(services.Files().Requests()[0].filter, "Tuflow TS1 Files (*.ts1) ||");
    const std::string base = m_Folder.File("Job");
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"PLUVIX has created 3 .ts1 files - 3 per storm (eg " + base +
                                       "_Pipes_10 year 60 min.ts1, " + base + "_Channels_10 year 60 min.ts1 and " +
                                       base + "_Catchments_10 year 60 min.ts1)"});

    // After a run of ensembles the command only says why it cannot export.
    services.Messages().Clear();
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    m_Document.ExportTs1Files();
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{kTs1AfterEnsemblesMessage});
    EXPECT_EQ(services.Files().Requests().size(), 1u);
    g_EnsembleMode = 0;

    // Results read with a project hold no run storms: nothing to write, and the command says so
    // rather than reporting 0 files created.
    services.Messages().Clear();
    g_RunStorms.RemoveAll();
    m_Document.ExportTs1Files();
    EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{kTs1WithoutRunMessage});
    EXPECT_EQ(services.Files().Requests().size(), 1u);
    g_RunStorms.AddTail(&m_Storm);

    // A file that cannot be created is named.
    services.Messages().Clear();
    services.Files().QueuePath(m_Folder.File("no-folder/Job.ts1"));
    m_Document.ExportTs1Files();
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Unable to write to file " + m_Folder.File("no-folder/Job_Pipes_10 year 60 min.ts1") +
                                       ".  If this file is in use by another application please close it and try "
                                       "again."});
}

TEST_F(Ts1ExportTest, TwelveDCommandWritesTheConnectionDataOrSaysItFailed)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    const std::string path = m_Folder.File("PluvixConnectionData.txt");
    services.Files().QueuePath(path);
    g_PitDataFormat = 1;
    m_Document.Export12dConnectionData();
    ASSERT_EQ(services.Files().Requests().size(), 1u);
    EXPECT_EQ(services.Files().Requests()[0].initialPath, "PluvixConnectionData.txt");
    EXPECT_EQ(services.Messages().Count(), 0);
    EXPECT_EQ(ReadFile(path).rfind("CHANNEL DATA\r\r\n", 0), 0u);

    // Old-format pit data: the old-format message, then the failure message; no file.
    std::filesystem::remove(path);
    g_PitDataFormat = 0;
    services.Files().QueuePath(path);
    m_Document.Export12dConnectionData();
    ASSERT_EQ(services.Messages().Count(), 2);
    EXPECT_EQ(services.Messages().Last().text, "ERROR: Failed to write PluvixConnectionData.txt");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
