// The storm editor's model: deleting and replacing storms keeps every reference to the storms in
// step, pasting a pattern, the IFD intensities of the BOM tables, the bulk storms, OK's checks, the
// ensemble editor, the axis scale and the snapshot that makes Cancel leave the project unchanged.

#include "app/VessaDoc.h"
#include "hydrology/Catchment.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "rainfall/EnsembleStormEditor.h"
#include "rainfall/RainfallCommands.h"
#include "rainfall/StormSelection.h"
#include "rainfall/Hyetograph.h"
#include "rainfall/RainfallEditSnapshot.h"
#include "rainfall/Storm.h"
#include "rainfall/StormEditor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class StormEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        m_Document = std::make_unique<CVessaDoc>();
        m_Document->DeleteContents();
        g_StormList.DeleteAllAndClear();
        g_EnsembleMode = 0; // the storm editor serves projects of individual storms
        // An outlet (a plain node without an outgoing link) and a sub-catchment.
        m_Outlet = new Node();
        m_Outlet->SetName("Out");
        g_ShapeList->AddShape(m_Outlet);
        m_Catchment = new CCatchment();
        m_Catchment->SetName("C1");
        g_ShapeList->AddShape(m_Catchment);
    }
    void TearDown() override { m_Document.reset(); }

    // Storms "S1" ... "Sn", each with rain in its first period unless listed as empty, and the
    // outlet's tailwater list 1 ... n.
    void AddStorms(int count, std::vector<int> empty = {})
    {
        for (int i = 1; i <= count; ++i) {
            auto* storm = new CStorm(30.0f, 5.0f);
            storm->m_Name = "S" + std::to_string(i);
            storm->m_Ari = "10";
            if (std::find(empty.begin(), empty.end(), i) == empty.end()) storm->m_Pattern[0] = 10.0f * i;
            g_StormList.AddTail(storm);
            m_Outlet->m_OutletLevels.AddTail(new float(static_cast<float>(i)));
        }
    }
    std::vector<std::string> StormNames() const
    {
        std::vector<std::string> names;
        for (const CStorm* s : g_StormList) names.push_back(s->m_Name);
        return names;
    }
    std::vector<float> OutletLevels() const
    {
        std::vector<float> levels;
        for (const float* v : m_Outlet->m_OutletLevels) levels.push_back(*v);
        return levels;
    }
    std::vector<std::uint8_t> ProjectBytes()
    {
        CArchive ar(CArchive::store);
        m_Document->Serialize(ar);
        return ar.GetBytes();
    }

    CScriptedServices m_Scripted;
    ScopedServices m_Use{m_Scripted.Services()};
    std::unique_ptr<CVessaDoc> m_Document;
    Node* m_Outlet = nullptr;
    CCatchment* m_Catchment = nullptr;
};

TEST_F(StormEditorTest, DeletingStormThreeOfFiveRenumbersEveryReference)
{
    AddStorms(5);
    std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
    g_MajorStorms[0] = 0;
    g_MajorStorms[1] = 2;
    g_MajorStorms[2] = 4;
    m_Catchment->m_MajorStormChoice[0] = 4;
    m_Catchment->m_MajorStormChoice[1] = 3;
    m_Catchment->m_MinorStormChoice[0] = 2;
    CStormEditor editor;
    editor.Open();
    ASSERT_TRUE(editor.NextStorm());
    ASSERT_TRUE(editor.NextStorm());
    ASSERT_TRUE(editor.DeleteCurrentStorm());
    // Positions from 0: 2 (storm 3) is gone, 4 moves to 3; choices from 1: 3 becomes 0, 4 becomes 3.
    EXPECT_EQ((std::vector<int>{0, -1, 3, -1}), std::vector<int>(g_MajorStorms, g_MajorStorms + 4));
    EXPECT_EQ(3, m_Catchment->m_MajorStormChoice[0]);
    EXPECT_EQ(0, m_Catchment->m_MajorStormChoice[1]);
    EXPECT_EQ(2, m_Catchment->m_MinorStormChoice[0]);
    EXPECT_EQ((std::vector<std::string>{"S1", "S2", "S4", "S5"}), StormNames());
    EXPECT_EQ((std::vector<float>{1, 2, 4, 5}), OutletLevels());
    EXPECT_EQ(3, editor.m_StormNumber);
    EXPECT_EQ("S4", editor.m_Name);
    EXPECT_EQ(1, editor.m_Changed);
}

TEST_F(StormEditorTest, DeletingTheLastOfThreeShowsStormTwoAndTheOnlyStormStays)
{
    AddStorms(3);
    CStormEditor editor;
    editor.Open();
    editor.NextStorm();
    editor.NextStorm();
    ASSERT_TRUE(editor.DeleteCurrentStorm());
    EXPECT_EQ(2, editor.m_StormNumber);
    EXPECT_EQ(2, editor.m_StormCount);
    EXPECT_EQ("S2", editor.m_Name);
    ASSERT_TRUE(editor.DeleteCurrentStorm());
    EXPECT_FALSE(editor.DeleteCurrentStorm());
    EXPECT_EQ((std::vector<std::string>{"S1"}), StormNames());
}

TEST_F(StormEditorTest, ReplacingAnEmptyStormKeepsTheReferencesToTheStormsAfterIt)
{
    // Storm 2 of 3 is named but holds no rain; the run slots name all three, a catchment storm 3.
    AddStorms(3, {2});
    std::fill(std::begin(g_MinorStorms), std::end(g_MinorStorms), -1);
    g_MinorStorms[0] = 0;
    g_MinorStorms[1] = 1;
    g_MinorStorms[2] = 2;
    m_Catchment->m_MinorStormChoice[0] = 3;
    m_Catchment->m_MinorStormChoice[1] = 2;
    CStormEditor editor;
    editor.Open();
    editor.NextStorm();
    ASSERT_TRUE(editor.AddEmptyStorm());
    // The empty storm is replaced: S1, S3 and the new storm, which is current as number 3.
    EXPECT_EQ((std::vector<std::string>{"S1", "S3", ""}), StormNames());
    EXPECT_EQ(3, editor.m_StormNumber);
    EXPECT_EQ(3, editor.m_StormCount);
    // Slot 1 named the replaced storm; slot 2 still names S3, now at position 1.
    EXPECT_EQ((std::vector<int>{0, -1, 1}), std::vector<int>(g_MinorStorms, g_MinorStorms + 3));
    EXPECT_EQ(2, m_Catchment->m_MinorStormChoice[0]);
    EXPECT_EQ(0, m_Catchment->m_MinorStormChoice[1]);
    // The outlet's list drops the replaced storm's entry and gains free discharge for the new one.
    EXPECT_EQ((std::vector<float>{1, 3, -999}), OutletLevels());
}

TEST_F(StormEditorTest, AddingAnEmptyStormIsRefusedWithoutNameAriOrRain)
{
    AddStorms(1, {1});
    CStormEditor editor;
    editor.Open();
    const struct {
        const char* name;
        const char* ari;
        const char* message;
    } cases[] = {{"", "10", kAddStormNeedsName}, {"S", "", kAddStormNeedsAri}, {"S", "10", kAddStormNeedsRain}};
    for (const auto& c : cases) {
        StormEditorValues values = editor.CurrentValues();
        values.name = c.name;
        values.ari = c.ari;
        editor.ApplyValues(values);
        m_Scripted.Messages().Clear();
        EXPECT_FALSE(editor.AddEmptyStorm()) << c.message;
        EXPECT_EQ(std::vector<std::string>{c.message}, m_Scripted.Messages().Texts());
        EXPECT_EQ(1, g_StormList.GetCount());
    }
}

TEST_F(StormEditorTest, ApplyKeepsWholeMinutesGrowsThePatternAndFormsLabels)
{
    AddStorms(1);
    CStormEditor editor;
    editor.Open();
    StormEditorValues values = editor.CurrentValues();
    values.duration = 32.6f;
    editor.ApplyValues(values);
    // 32.6 minutes is stored as 32; 32.6 / 5 + 0.999 = 7.5 periods > 7 held, so int(6.52 + 2.999) = 9.
    EXPECT_EQ(32, g_StormList.GetHead()->m_DurationMinutes);
    EXPECT_FLOAT_EQ(32.0f, g_StormList.GetHead()->m_Duration);
    EXPECT_EQ(9u, g_StormList.GetHead()->m_Pattern.size());
    EXPECT_EQ("0 to 5", editor.m_PeriodLabel);
    ASSERT_TRUE(editor.NextPeriod());
    EXPECT_EQ("5 to 10", editor.m_PeriodLabel);
    // A step below a minute: "%.1lf to %.1lf" of (k - 1) s and k s.
    values = editor.CurrentValues();
    values.step = 0.5f;
    editor.m_PatternStep = 0.5f;
    editor.m_CurrentPeriod = 3;
    EXPECT_EQ("1.0 to 1.5", editor.FormatPeriodLabel());
}

TEST_F(StormEditorTest, PastingTwelveRowsSetsStepDurationAndPattern)
{
    AddStorms(1);
    CStormEditor editor;
    editor.Open();
    std::string text;
    for (int k = 0; k < 12; ++k) text += std::to_string(5 * k) + "\t" + std::to_string(10 + k) + "\r\n";
    editor.Paste(text);
    const CStorm& storm = *g_StormList.GetHead();
    EXPECT_TRUE(m_Scripted.Messages().Texts().empty());
    // 12 line ends x step 5 = 60 minutes; the pattern grows to int(12 + 2.999) = 14 periods.
    EXPECT_FLOAT_EQ(5.0f, storm.m_PatternStep);
    EXPECT_FLOAT_EQ(60.0f, storm.m_Duration);
    EXPECT_FLOAT_EQ(60.0f, editor.m_Duration);
    EXPECT_GE(storm.m_Pattern.size(), 14u);
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(10.0f + k, storm.m_Pattern[static_cast<size_t>(k)]);
    EXPECT_FLOAT_EQ(10.0f, editor.m_PeriodIntensity);
    EXPECT_EQ("0 to 5", editor.m_PeriodLabel);
    EXPECT_EQ(1, editor.m_Changed);
}

TEST_F(StormEditorTest, PasteRefusals)
{
    const struct {
        std::optional<std::string> text;
        const char* message;
        float firstValue; // period 1 afterwards (it held 10)
        float step;       // step afterwards (it was 5)
    } cases[] = {
        {std::nullopt, kPasteEmptyClipboard, 10.0f, 5.0f},
        {std::string("0\t1\r\n0.5\t2\r\n"), kPasteStepRange, 10.0f, 5.0f},
        {std::string("0\t1\r\n241\t2\r\n"), kPasteStepRange, 10.0f, 5.0f},
        // The step is the time of the second row, taken before the rows are read.
        {std::string("1\t7\r\n2\t8\r\n"), kPasteStartAtZero, 10.0f, 2.0f},
        {std::string("0\t7\r\n2\t8\r\n3\t9\r\n"), kPasteConstantStep, 7.0f, 2.0f},
        {std::string("0\t7\r\n2\t\r\n"), kPasteNotRecognised, 7.0f, 2.0f},
        {std::string("0\t7\r\n2\t-1\r\n"), kPasteNotRecognised, 7.0f, 2.0f},
    };
    for (const auto& c : cases) {
        g_StormList.DeleteAllAndClear();
        m_Outlet->m_OutletLevels.DeleteAllAndClear();
        AddStorms(1);
        CStormEditor editor;
        editor.Open();
        m_Scripted.Messages().Clear();
        editor.Paste(c.text);
        ASSERT_EQ(1, m_Scripted.Messages().Count()) << c.message;
        EXPECT_EQ(c.message, m_Scripted.Messages().Last().text);
        EXPECT_FLOAT_EQ(c.firstValue, g_StormList.GetHead()->m_Pattern[0]) << c.message;
        EXPECT_FLOAT_EQ(c.step, g_StormList.GetHead()->m_PatternStep) << c.message;
    }
}

TEST_F(StormEditorTest, BomIntensityFromTheTableOfCoefficients)
{
    g_BomPolynomialTable = "ARI,coefficient A,B,C,D,E,F,G\r\n10,3.5,-0.6,0.01,0,0,0,0\r\n";
    std::string error;
    // x = ln 2; e^(3.5 - 0.6 x + 0.01 x^2) = e^(3.5 - 0.415888 + 0.004805) = e^3.088917 = 21.9525
    EXPECT_NEAR(21.9525, GetBomIntensity(2.0, 10, error), 0.001);
    EXPECT_DOUBLE_EQ(-1.0, GetBomIntensity(2.0, 100, error));
    EXPECT_EQ("ERROR: Could not find 100, in the BOM data.", error);
}

TEST_F(StormEditorTest, BomIntensityFromTheIfdTable)
{
    g_BomPolynomialTable = "DURATION,1 Year,2 Years,100 Years\r\n5Mins,100,120,250\r\n30Mins,40,48,99.99\r\n"
                           "1Hr,30,36,70\r\n1.5Hrs,22,27,55\r\n";
    std::string error;
    EXPECT_DOUBLE_EQ(48.0, GetBomIntensity(0.5, 2, error)); // 0.5 hours: the key of 30 minutes
    EXPECT_DOUBLE_EQ(70.0, GetBomIntensity(1.0, 100, error));
    EXPECT_DOUBLE_EQ(55.0, GetBomIntensity(1.5, 100, error));
    EXPECT_DOUBLE_EQ(-1.0, GetBomIntensity(1.0, 1000, error));
    EXPECT_EQ("Error: Could not find 1000 years in the BOM data", error);
    EXPECT_DOUBLE_EQ(-1.0, GetBomIntensity(3.0, 2, error));
    EXPECT_EQ("ERROR: Could not find 3Hrs, in the BOM data.  You should try copying the table of coefficients from "
              "the BOM website.",
              error);
    g_BomPolynomialTable = "DURATION,2 Years\r\n";
    EXPECT_DOUBLE_EQ(-1.0, GetBomIntensity(1.0, 1, error));
    EXPECT_EQ("Error:  Could not find 1 Year in the BOM data.", error);
    g_BomPolynomialTable = "nonsense";
    EXPECT_DOUBLE_EQ(-1.0, GetBomIntensity(1.0, 1, error));
    EXPECT_EQ(kBomNotRecognisable, error);
}

TEST_F(StormEditorTest, BulkStormsReplaceTheEmptyStormAndNameByIntensity)
{
    AddStorms(1, {1});
    g_BomPolynomialTable = "DURATION,100 Years\r\n30Mins,99.99\r\n1Hr,70.04\r\n";
    CAddStormsData choices;
    choices.m_Method = 0;
    choices.m_ZoneIndex = 2;
    choices.m_AriChosen[6] = 1; // 100 years
    choices.m_Amc[6] = 2.5;
    choices.m_DurationChosen[5] = 1; // 30 minutes
    choices.m_DurationChosen[7] = 1; // 1 hour
    CStormEditor editor;
    editor.Open();
    ASSERT_TRUE(editor.GenerateArr87Storms(choices));
    // 99.99 mm/h names with no decimals, 70.04 with one.
    EXPECT_EQ((std::vector<std::string>{"AR&R 100 year, 30 minutes storm, average 100 mm/h, Zone 3",
                                        "AR&R 100 year, 1 hour storm, average 70.0 mm/h, Zone 3"}),
              StormNames());
    EXPECT_EQ("100", g_StormList.GetTail()->m_Ari);
    EXPECT_FLOAT_EQ(2.5f, g_StormList.GetTail()->m_Amc);
    EXPECT_EQ(2, editor.m_StormNumber);
    // The replaced empty storm's outlet entry went; each new storm brought one.
    EXPECT_EQ((std::vector<float>{-999, -999}), OutletLevels());
    // A duration the table lacks ends the generation with its message; the storms made stay.
    choices.m_DurationChosen[9] = 1; // 2 hours
    m_Scripted.Messages().Clear();
    EXPECT_FALSE(editor.GenerateArr87Storms(choices));
    EXPECT_EQ(4, g_StormList.GetCount());
    EXPECT_EQ(1, m_Scripted.Messages().Count());
}

TEST_F(StormEditorTest, BulkDurationTexts)
{
    EXPECT_EQ("45 minutes", BulkDurationText(45));
    EXPECT_EQ("1 hour", BulkDurationText(60));
    EXPECT_EQ("1.5 hours", BulkDurationText(90));
    EXPECT_EQ("72 hours", BulkDurationText(4320));
}

TEST_F(StormEditorTest, OkChecks)
{
    AddStorms(2);
    CStormEditor editor;
    editor.Open();
    StormEditorValues before = editor.CurrentValues();
    StormEditorValues values = before;
    values.ari = "";
    editor.ApplyValues(values);
    EXPECT_FALSE(editor.CheckOk(before));
    EXPECT_EQ(kOkNeedsAri, m_Scripted.Messages().Last().text);
    values.ari = "5";
    values.name = "";
    editor.ApplyValues(values);
    EXPECT_FALSE(editor.CheckOk(before));
    EXPECT_EQ(kOkNeedsName, m_Scripted.Messages().Last().text);
    values.name = "Renamed";
    editor.ApplyValues(values);
    EXPECT_TRUE(editor.CheckOk(before));
    EXPECT_EQ(1, editor.m_Changed);
}

TEST_F(StormEditorTest, SnapshotRestoreLeavesTheProjectByteIdentical)
{
    AddStorms(3);
    g_MajorStorms[0] = 2;
    m_Catchment->m_MajorStormChoice[0] = 3;
    g_BomPolynomialTable = "DURATION,1 Year\r\n";
    const std::vector<std::uint8_t> before = ProjectBytes();
    const CStorm* first = g_StormList.GetHead();
    {
        CRainfallEditSnapshot snapshot(g_StormList);
        CStormEditor editor;
        editor.Open();
        editor.NextStorm();
        editor.DeleteCurrentStorm();
        editor.AddEmptyStorm();
        g_Ifd2Year1Hour = "40";
        g_BomPolynomialTable.clear();
        snapshot.Restore();
    }
    EXPECT_EQ(before, ProjectBytes());
    EXPECT_EQ(first, g_StormList.GetHead()); // the very storms come back
    {
        CRainfallEditSnapshot snapshot(g_StormList);
        CStormEditor editor;
        editor.Open();
        editor.DeleteCurrentStorm();
        snapshot.Commit();
    }
    EXPECT_EQ((std::vector<std::string>{"S2", "S3"}), StormNames());
}

TEST(NiceAxisScale, HandCalculatedScales)
{
    const struct {
        double largest, maximum, interval;
    } cases[] = {
        {0.0, 1.0, 0.2},      // below 0.0001: 0 to 1 by 0.2
        {23.0, 24.0, 2.0},    // c = 4.6: interval 2; int(11.5 + 0.9999) = 12 intervals
        {150.0, 160.0, 20.0}, // c = 30 -> 3 x 10: interval 20; int(7.5 + 0.9999) = 8
        {50.0, 50.0, 5.0},    // c = 10 stays (at most 10), d = 1: interval 5; int(10 + 0.9999) = 10
        {0.3, 0.3, 0.05},     // c = 0.06 -> 6 x 0.01: interval 0.05; int(6 + 0.9999) = 6
    };
    for (const auto& c : cases) {
        const AxisScale scale = ComputeNiceAxisScale(c.largest);
        EXPECT_NEAR(c.interval, scale.interval, 1e-12) << c.largest;
        EXPECT_NEAR(c.maximum, scale.maximum, 1e-9) << c.largest;
        EXPECT_DOUBLE_EQ(0.0, scale.minimum);
    }
}

class EnsembleEditorTest : public StormEditorTest {
protected:
    void SetUp() override
    {
        StormEditorTest::SetUp();
        g_EnsembleMode = 1;
        g_EnsembleStormList = &g_BurstStormList;
        g_BurstStormList.DeleteAllAndClear();
        for (const char* aep : {"1%", "1%", "5%"}) {
            auto* storm = new CStorm(1080.0f, 7.5f);
            storm->m_Aep = aep;
            storm->m_DurationText = "18 hour";
            storm->m_Name = std::string(aep) + " storm";
            g_BurstStormList.AddTail(storm);
        }
    }
};

TEST_F(EnsembleEditorTest, PeriodLabelsFollowTheDuration)
{
    CEnsembleStormEditor editor;
    editor.Open();
    EXPECT_EQ("1%", editor.m_Aep);
    EXPECT_EQ(2, editor.m_StormCount);
    EXPECT_EQ("of 2 in this ensemble", editor.m_CountLabel);
    // 1080 minutes at 7.5: whole numbers of int(7.5) = 7.
    EXPECT_EQ("0 to 7", editor.m_PeriodLabel);
    ASSERT_TRUE(editor.NextPeriod());
    EXPECT_EQ("7 to 14", editor.m_PeriodLabel);
    // 30 minutes at 7.5: "%.0lf" of 7.5 and 15 (7.5 prints as 8, rounding half to even).
    editor.m_Duration = 30.0f;
    EXPECT_EQ("8 to 15", editor.FormatPeriodLabel());
}

TEST_F(EnsembleEditorTest, DecliningTheAmcQuestionLeavesTheRestOfTheApplyUnapplied)
{
    CEnsembleStormEditor editor;
    editor.Open();
    EnsembleEditorValues values = editor.CurrentValues();
    values.amc = 2.0f;
    values.preburst = 12.0f;
    values.duration = 1200.0f;
    m_Scripted.Messages().QueueAnswer(IDNO);
    EXPECT_FALSE(editor.ApplyValues(values));
    EXPECT_EQ(std::vector<std::string>{kEnsembleAmcQuestion}, m_Scripted.Messages().Texts());
    for (const CStorm* storm : g_BurstStormList) {
        EXPECT_FLOAT_EQ(3.0f, storm->m_Amc);
        EXPECT_FLOAT_EQ(0.0f, storm->m_PreburstDepth);
        EXPECT_FLOAT_EQ(1080.0f, storm->m_Duration);
    }
    // Yes to all three: the AMC for the AEP, the duration for the burst duration, the pre-burst for both.
    m_Scripted.Messages().Clear();
    for (int i = 0; i < 3; ++i) m_Scripted.Messages().QueueAnswer(IDYES);
    EXPECT_TRUE(editor.ApplyValues(values));
    EXPECT_EQ(3, m_Scripted.Messages().Count());
    const std::vector<CStorm*> storms(g_BurstStormList.begin(), g_BurstStormList.end());
    EXPECT_FLOAT_EQ(2.0f, storms[1]->m_Amc);
    EXPECT_FLOAT_EQ(3.0f, storms[2]->m_Amc);
    EXPECT_FLOAT_EQ(1200.0f, storms[2]->m_Duration);
    EXPECT_FLOAT_EQ(12.0f, storms[1]->m_PreburstDepth);
    EXPECT_FLOAT_EQ(0.0f, storms[2]->m_PreburstDepth);
}

} // namespace

namespace {

TEST(HyetographDrawing, BarsOfThePeriodsOnTheNiceScale)
{
    CStorm storm(30.0f, 10.0f);
    storm.m_Pattern = {20.0f, 45.0f, 10.0f, 0.0f};
    HyetographSpec spec;
    spec.storm = &storm;
    spec.duration = 30.0f;
    spec.step = 10.0f;
    CRecordingDC dc;
    DrawHyetograph(dc, CRect(0, 0, 655, 675), spec);
    std::vector<std::string> bars;
    bool titles[2] = {};
    for (const std::string& line : dc.Lines()) {
        if (line.rfind("Rectangle ", 0) == 0) bars.push_back(line.substr(0, line.find(" pen=")));
        if (line.find("\"Time (mins)\"") != std::string::npos) titles[0] = line.rfind("TextOut 500,-230 ", 0) == 0;
        if (line.find("\"Intensity (mm/h)\"") != std::string::npos)
            titles[1] = line.rfind("TextOut -225,400 ", 0) == 0 && line.find("esc2700") != std::string::npos;
    }
    // Three periods (int(30 / 10 + 0.999)); the intensity axis: M = 45, c = 9, interval 5, maximum
    // int(9 + 0.9999) x 5 = 45; the time axis: M = 30, c = 6, interval 5, maximum 30.
    // Bar i spans (i - 1) x 10 .. i x 10 minutes: x = t / 30 x 1000; height v / 45 x 1000.
    // (The recording lists each rectangle normalised: left, bottom 0, right, top.)
    EXPECT_EQ((std::vector<std::string>{"Rectangle 0,0,333,444", "Rectangle 333,0,666,1000", "Rectangle 666,0,1000,222"}),
              bars);
    EXPECT_TRUE(titles[0]);
    EXPECT_TRUE(titles[1]);
    // Without a storm only the white background.
    CRecordingDC empty;
    DrawHyetograph(empty, CRect(0, 0, 100, 100), HyetographSpec());
    ASSERT_EQ(1u, empty.Lines().size());
    EXPECT_EQ("FillSolidRect 0,0,100,100 #FFFFFF", empty.Lines()[0]);
}

TEST_F(StormEditorTest, CatchmentStormChoicesComeBackOnlyOnOk)
{
    float lag = 5.0f;
    float factor = 1.0f;
    std::array<int, kRunStormChoices> minor{};
    std::array<int, kRunStormChoices> major{};
    major[0] = 2;
    int answer = IDCANCEL;
    m_Scripted.Dialogs().RegisterDialog("CCustomiseCatchmentStormDlg", [&answer](CDialogData& data) {
        auto& values = static_cast<CCatchmentStormChoiceData&>(data);
        EXPECT_EQ(2, values.m_MajorChoices[0]);
        values.m_TimeLag = 20.0f;
        values.m_MinorChoices[3] = 1;
        return answer;
    });
    EXPECT_FALSE(EditCatchmentStormChoices(lag, factor, minor, major));
    EXPECT_FLOAT_EQ(5.0f, lag);
    EXPECT_EQ(0, minor[3]);
    answer = IDOK;
    EXPECT_TRUE(EditCatchmentStormChoices(lag, factor, minor, major));
    EXPECT_FLOAT_EQ(20.0f, lag);
    EXPECT_EQ(1, minor[3]);
}

} // namespace

namespace {

TEST_F(StormEditorTest, SelectionCommandsStoreOnlyOnOk)
{
    CLossModel model("IL CL", 2);
    CLossModel* previous = g_DefaultHydrologicalModel;
    g_DefaultHydrologicalModel = &model;
    g_EnsembleMode = 1;
    g_EnsembleStormList = &g_BurstStormList;
    auto* storm = new CStorm(60.0f, 5.0f);
    storm->m_Aep = "1%";
    storm->m_DurationText = "1 hour";
    g_BurstStormList.AddTail(storm);
    g_StormSelectionMode = 0;
    std::fill(std::begin(g_SelectedDurations), std::end(g_SelectedDurations), 0);
    g_SelectedDurations[3] = 1; // 20 minutes: no storm has it, so the preparation clears it
    int answer = IDCANCEL;
    m_Scripted.Dialogs().RegisterDialog("CSelect2016StormsDlg", [&answer](CDialogData& data) {
        auto& values = static_cast<CSelect2016StormsData&>(data);
        EXPECT_EQ(0, values.m_SelectedDurations[3]);
        EXPECT_EQ(1, values.m_UnavailableDurations[3]);
        EXPECT_EQ(0, values.m_UnavailableDurations[7]);
        values.m_SelectedDurations[7] = 1;
        values.m_MajorAep = "1%";
        values.m_Changed = 1;
        return answer;
    });
    RainfallCommandResult result = RunSelectMajorMinorStormsCommand();
    EXPECT_FALSE(result.modified);
    // Cancel keeps the AEPs and the chosen durations, but a duration no storm has is switched off in
    // the project too.
    EXPECT_EQ(0, g_SelectedDurations[3]);
    EXPECT_EQ(0, g_SelectedDurations[7]);
    answer = IDOK;
    result = RunSelectMajorMinorStormsCommand();
    EXPECT_TRUE(result.modified);
    EXPECT_EQ(0, g_SelectedDurations[3]);
    EXPECT_EQ(1, g_SelectedDurations[7]);

    // Individual storms: choice 1 with positions 2 and 0 stores them first, the rest -1.
    g_EnsembleMode = 0;
    m_Scripted.Dialogs().RegisterDialog("CSelectStormsDialog", [](CDialogData& data) {
        auto& values = static_cast<CSelectStormsData&>(data);
        EXPECT_EQ("Select Major Storms", values.m_Title);
        std::fill(std::begin(values.m_Positions), std::end(values.m_Positions), -1);
        values.m_Choice = 1;
        values.m_Positions[1] = 2;
        values.m_Positions[4] = 0;
        values.m_Changed = 1;
        return IDOK;
    });
    result = RunSelectStormsCommand(kMajorStormSet);
    EXPECT_TRUE(result.discardResults);
    EXPECT_EQ(1, g_MajorStormChoice);
    EXPECT_EQ((std::vector<int>{2, 0, -1}), std::vector<int>(g_MajorStorms, g_MajorStorms + 3));
    g_DefaultHydrologicalModel = previous;
}

} // namespace
