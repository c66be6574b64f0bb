// The pipe long section: the checks of Conveyance / Long Section before the window opens, the
// window's frame, storm choice and values, and what it draws, on a small network of hand-set levels:
//
//   N1 (plain node, surface 12.0) --Pipe1--> B1 (detention basin, storage table to 12.5)
//   Pipe1: 50 m, inverts 10.0 and 9.5, circular 600 mm, wall 60 mm, one survey point at chainage 20
//          with ground 13.0 (chainage increases downstream, 0 at N1).
//
// Frame: lowest 9.5 (the lower invert), highest 13.0 (the survey point) → x factor 1000 ÷ 50 = 20,
// y factor 1000 ÷ 3.5 = 285.714; so Y(12.0) = 2.5 × 285.714 = 714, Y(12.5) = 857, Y(13.0) = 1000,
// Y(10.0) = 142, Y(10.6) = 314 (upstream soffit), Y(10.1) = 171 (downstream soffit), Y(9.5) = 0.

#include "../model/NetworkFixture.h"

#include "analysis/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/RecordingDC.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "view/PipeLongSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class PipeLongSectionTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_ChainageDownstream = 1;
        g_DefaultHydrologicalModel = nullptr;
        g_BasinStorageByArea = 0;
        g_EnsembleMode = 0;
        up = AddNode("N1", 0, 0);
        up->m_SurfaceLevelText = "12.0";
        basin = new CDetentionBasin();
        basin->SetName("B1");
        basin->m_StorageLevels = {9.0f, 10.0f, 12.5f};
        basin->m_StorageValues = {0.0f, 100.0f, 400.0f};
        list.AddShape(basin);
        pipe = new CPipe();
        pipe->SetName("Pipe1");
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = basin;
        pipe->m_Length = 50.0f;
        pipe->m_UpstreamInvert = 10.0f;
        pipe->m_DownstreamInvert = 9.5f;
        pipe->m_Diameter = 600.0f;
        pipe->m_WallThickness = 60.0f;
        pipe->m_UpstreamChainage = 0.0f;
        pipe->m_DownstreamChainage = 50.0f;
        pipe->m_SurveyChainages = {20.0f};
        pipe->m_SurveyLevels = {13.0f};
        list.AddShape(pipe);
        up->m_OutgoingLink = pipe;
    }
    void TearDown() override
    {
        g_ResultsAvailable = 0;
        g_RunStorms.RemoveAll();
        g_RunStormCount = 0;
        g_EnsembleMode = 0;
        NetworkTest::TearDown();
    }

    // A run of the named storms: results available, the step counts given.
    void Run(const std::vector<std::string>& names, int storeSet = 1)
    {
        storms.clear();
        g_RunStorms.RemoveAll();
        for (const std::string& name : names) {
            storms.push_back(std::make_unique<CStorm>());
            storms.back()->m_Name = name;
            g_RunStorms.AddTail(storms.back().get());
        }
        g_RunStormCount = static_cast<int>(names.size());
        g_StepCounts.assign(names.size(), 4);
        g_RunStormSet = storeSet;
        g_ResultsAvailable = 1;
    }
    // The pipe's per-storm grade levels and flows, and the upstream node's water levels.
    void Results(const std::vector<float>& upGrade, const std::vector<float>& downGrade, const std::vector<float>& flow,
                 const std::vector<float>& nodeLevel)
    {
        const int n = static_cast<int>(upGrade.size());
        pipe->AllocatePeakArrays(n);
        std::copy(upGrade.begin(), upGrade.end(), pipe->m_MaxUpstreamLevels);
        std::copy(downGrade.begin(), downGrade.end(), pipe->m_MaxDownstreamLevels);
        std::copy(flow.begin(), flow.end(), pipe->m_PeakFlow);
        pipe->m_UpstreamNode->m_HighestLevelPerStorm = nodeLevel;
    }

    // Downstream a sag pit "P2" with run surface 12.0 and pond depths 0.1, 0.3 and worst 0.3, after a
    // run of storms "a" and "b".
    void SagPitDownstreamAfterARun()
    {
        auto* pit = new CPit();
        pit->SetName("P2");
        pit->m_PitKind = CPit::kSag;
        pit->m_SurfaceLevelText = "12.0";
        pit->m_SurfaceLevel = 12.0f;
        pit->m_PeakPondingDepth = {0.1f, 0.3f, 0.3f};
        list.AddShape(pit);
        pipe->m_DownstreamNode = pit;
        Run({"a", "b"});
        Results({10.4f, 10.5f, 10.5f}, {9.9f, 10.1f, 10.1f}, {0.2f, 0.3f, 0.3f}, {10.9f, 11.2f, 11.2f});
    }

    static std::string Drawn(const CPipeLongSection& section)
    {
        CRecordingDC dc(CSize(1700, 1000));
        section.Draw(dc, 1700, 1000);
        return dc.Text();
    }
    static bool Has(const std::string& drawn, const std::string& part) { return drawn.find(part) != std::string::npos; }
    static int Count(const std::string& drawn, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = drawn.find(part); at != std::string::npos; at = drawn.find(part, at + 1)) ++n;
        return n;
    }
    // The recorded line of the text (its position and alignment).
    static std::string TextLine(const std::string& drawn, const std::string& text)
    {
        const std::size_t at = drawn.find("\"" + text + "\"");
        if (at == std::string::npos) return std::string();
        const std::size_t begin = drawn.rfind('\n', at) + 1;
        return drawn.substr(begin, drawn.find('\n', at) - begin);
    }

    Node* up = nullptr;
    CDetentionBasin* basin = nullptr;
    CPipe* pipe = nullptr;
    std::vector<std::unique_ptr<CStorm>> storms;
};

TEST_F(PipeLongSectionTest, CommandRefusesMissingDataAndReadsTheBasinSurfaceFromItsTable)
{
    // A basin without storage data is named; nothing opens.
    std::vector<float> levels = basin->m_StorageLevels;
    basin->m_StorageLevels.clear();
    basin->m_StorageValues.clear();
    EXPECT_FALSE(PreparePipeLongSection(*pipe));
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Please enter data for B1 before displaying this long section."});
    basin->m_StorageLevels = levels;
    basin->m_StorageValues = {0.0f, 100.0f, 400.0f};

    // The basin's surface is its top storage level, though its own surface-level text is empty: the
    // downstream end passes and the upstream surface is checked after it. Looking changes nothing of
    // the basin.
    services.Messages().Clear();
    up->m_SurfaceLevelText = "";
    EXPECT_FALSE(PreparePipeLongSection(*pipe));
    EXPECT_EQ(basin->m_SurfaceLevelText, "");
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Please enter upstream node surface level before displaying this long section"});
    up->m_SurfaceLevelText = "12.0";
    double level = 0.0;
    ASSERT_TRUE(NodeSurfaceLevel(basin, level));
    EXPECT_DOUBLE_EQ(level, 12.5);
    // A basin whose text says something else still shows the top of its table, and keeps its text.
    basin->m_SurfaceLevelText = "14.2";
    EXPECT_TRUE(PreparePipeLongSection(*pipe));
    EXPECT_DOUBLE_EQ(CPipeLongSection(*pipe).m_DownstreamSurface, 12.5);
    EXPECT_EQ(basin->m_SurfaceLevelText, "14.2");
    basin->m_SurfaceLevelText = "";

    // A plain node downstream without a surface level is refused first.
    services.Messages().Clear();
    Node* n2 = AddNode("N2", 10, 0);
    pipe->m_DownstreamNode = n2;
    EXPECT_FALSE(PreparePipeLongSection(*pipe));
    EXPECT_EQ(services.Messages().Texts(),
              std::vector<std::string>{"Please enter downstream node surface level before displaying this long section"});
    n2->m_SurfaceLevelText = "11.0";
    up->m_SurfaceLevelText = "12.0";
    services.Messages().Clear();
    EXPECT_TRUE(PreparePipeLongSection(*pipe));
    EXPECT_EQ(services.Messages().Count(), 0);

    // An upstream node of another kind (a culvert) or a missing end opens nothing, silently.
    up->m_Kind = kKindCulvert;
    EXPECT_FALSE(PreparePipeLongSection(*pipe));
    up->m_Kind = kKindNode;
    pipe->m_DownstreamNode = nullptr;
    EXPECT_FALSE(PreparePipeLongSection(*pipe));
    EXPECT_EQ(services.Messages().Count(), 0);
}

TEST_F(PipeLongSectionTest, WithoutResultsDrawsPipeGroundCoversAndTexts)
{
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    const CPipeLongSection section(*pipe);
    EXPECT_EQ(section.m_Title, "Pipe1 Long Section");
    EXPECT_DOUBLE_EQ(section.m_Lowest, 9.5);
    EXPECT_DOUBLE_EQ(section.m_Highest, 13.0);
    EXPECT_DOUBLE_EQ(section.m_XFactor, 20.0);
    EXPECT_NEAR(section.m_YFactor, 1000.0 / 3.5, 1e-9);
    EXPECT_FALSE(section.m_ShowStormCombo);
    EXPECT_FALSE(section.m_ShowDescription);

    const std::string drawn = Drawn(section);
    // Walls, soffit and invert (thick pen).
    EXPECT_TRUE(Has(drawn, "LineTo 0,714 -> 0,314 pen=solid,12,#000000"));
    EXPECT_TRUE(Has(drawn, "LineTo 0,314 -> 1000,171 pen=solid,12,#000000"));
    EXPECT_TRUE(Has(drawn, "LineTo 1000,171 -> 1000,857 pen=solid,12,#000000"));
    EXPECT_TRUE(Has(drawn, "LineTo 0,142 -> 1000,0 pen=solid,12,#000000"));
    // Ground through the survey point at X(20) = 400 (thin pen).
    EXPECT_TRUE(Has(drawn, "LineTo 0,714 -> 400,1000 pen=solid,1,#000000"));
    EXPECT_TRUE(Has(drawn, "LineTo 400,1000 -> 1000,857 pen=solid,1,#000000"));
    // Node names 100 units below the inverts.
    EXPECT_TRUE(Has(TextLine(drawn, "N1"), "TextOut -20,42 "));
    EXPECT_TRUE(Has(TextLine(drawn, "B1"), "TextOut 1020,-100 "));
    // Covers: 12.0 − 10.0 − (60 + 600) ÷ 1000 = 1.34 and 12.5 − 9.5 − 0.66 = 2.34. The smallest cover
    // is the upstream end's (the survey point has 13.0 − (9.8 + 0.66) = 2.54), so it is not written
    // a third time.
    EXPECT_TRUE(Has(TextLine(drawn, "1.34m Cover"), "TextOut 5,734 "));
    EXPECT_TRUE(Has(TextLine(drawn, "2.34m Cover"), "TextOut 1000,877 "));
    EXPECT_EQ(Count(drawn, "m Cover\""), 2);
    // Level labels: soffit "%.3f" 10.600 above its leader (no water level), surface and invert.
    EXPECT_TRUE(Has(TextLine(drawn, "10.600"), "TextOut -160,314 "));
    EXPECT_TRUE(Has(TextLine(drawn, "12.000"), "TextOut -10,714 "));
    EXPECT_TRUE(Has(TextLine(drawn, "10.000"), "TextOut -10,142 "));
    EXPECT_TRUE(Has(TextLine(drawn, "12.500"), "TextOut 1010,857 "));
    EXPECT_TRUE(Has(TextLine(drawn, "9.500"), "TextOut 1010,0 "));
    // Slope (10.0 − 9.5) ÷ 50 × 100 = 1.00 %, centred under the middle X(25) = 500.
    EXPECT_TRUE(Has(TextLine(drawn, "Pipe Slope = 1.00%"), "TextOut 500,-250 "));
    EXPECT_TRUE(Has(TextLine(drawn, "Length = 50 metres,  Diameter = 600 mm"), "TextOut 500,-150 "));
    // Nothing of results: no blue.
    EXPECT_FALSE(Has(drawn, "#0000FF"));
    // The basin is drawn with the top of its table and left as it was.
    EXPECT_EQ(basin->m_SurfaceLevelText, "");
}

TEST_F(PipeLongSectionTest, TheSizeUnderThePipeComesFromItsTypeOrItsOwnDiameter)
{
    // A concrete type whose size 1 is nominal "675" (internal 660 mm).
    auto type = std::make_unique<CPipeType>();
    type->m_Name = "Concrete";
    for (const char* nominal : {"600", "675"}) {
        auto size = std::make_unique<CPipeSize>();
        size->m_NominalSize = nominal;
        size->m_InternalDiameter = nominal[1] == '0' ? 590.0f : 660.0f;
        type->AppendSize(size);
    }
    g_PipeTypeList.RemoveAll();
    g_PipeTypeList.AppendType(std::move(type));
    const struct Case {
        int typeIndex;
        int sizeIndex;
        float diameter;
        const char* text;
    } cases[] = {
        {0, 1, 660.0f, "Length = 50 metres,  Diameter = 675 mm"},   // the type's nominal size
        {-1, 0, 600.0f, "Length = 50 metres,  Diameter = 600 mm"},  // no type: the diameter given
        {-1, 0, 0.0f, "Length = 50 metres"},                        // neither: the length alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pipe->m_TypeIndex = c.typeIndex;
        pipe->m_SizeIndex = c.sizeIndex;
        pipe->m_Diameter = c.diameter;
        const std::string drawn = Drawn(CPipeLongSection(*pipe));
        EXPECT_TRUE(Has(TextLine(drawn, c.text), "TextOut 500,-150 "));
        EXPECT_FALSE(Has(drawn, "Diameter =  mm"));
    }
    g_PipeTypeList.RemoveAll();
    pipe->m_TypeIndex = -1;
}

TEST_F(PipeLongSectionTest, MinimumCoverInsideThePipeAndServicesAreDrawn)
{
    // Survey points at 20 (13.0) and 25 (11.0): at 25 the pipe's outside top is 10.0 − 0.01 × 25 +
    // 0.66 = 10.41, cover 0.59, the smallest; written at (X(25) + 25, Y(11.0) + 50) = (525, 428 + 50).
    pipe->m_SurveyChainages = {20.0f, 25.0f};
    pipe->m_SurveyLevels = {13.0f, 11.0f};
    // A service of 0.2 m with its underside at 11.5 at chainage 30, clearance 0.3 m:
    // x = X(30) = 600; Y(11.2) = 485, Y(11.5) = 571, Y(11.7) = 628, Y(12.0) = 714 (rectangles are
    // recorded with the smaller y first).
    pipe->m_ServiceChainages = {30.0f};
    pipe->m_ServiceLevels = {11.5f};
    pipe->m_ServiceHeights = {0.2f};
    g_MinServiceClearance = 0.3f;
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    const std::string drawn = Drawn(CPipeLongSection(*pipe));
    EXPECT_TRUE(Has(TextLine(drawn, "0.59m Cover"), "TextOut 525,478 "));
    EXPECT_EQ(Count(drawn, "m Cover\""), 3);
    EXPECT_TRUE(Has(drawn, "Rectangle 590,485,610,571 pen=solid,1,#FFFF00 brush=solid,#FFFF00"));
    EXPECT_TRUE(Has(drawn, "Rectangle 590,628,610,714 pen=solid,1,#FFFF00 brush=solid,#FFFF00"));
    EXPECT_TRUE(Has(drawn, "Rectangle 590,571,610,628 pen=solid,1,#FF0000 brush=solid,#FF0000"));
}

TEST_F(PipeLongSectionTest, GroundWithoutSurveyIsOneLineAndFollowsAnUpstreamChainage)
{
    pipe->m_SurveyChainages.clear();
    pipe->m_SurveyLevels.clear();
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    // Highest is now the basin's 12.5: y factor 1000 ÷ 3 → Y(12.0) = 833, Y(12.5) = 1000.
    std::string drawn = Drawn(CPipeLongSection(*pipe));
    EXPECT_TRUE(Has(drawn, "LineTo 0,833 -> 1000,1000 pen=solid,1,#000000"));
    EXPECT_EQ(Count(drawn, "pen=solid,1,#000000 rop"), Count(drawn, "LineTo") - 4 - Count(drawn, "pen=solid,1,#0000FF"));

    // Chainage increasing upstream: the ground is drawn from the downstream end; a point at
    // chainage 30 from a start of 50 lies 20 m down the pipe (X = 400).
    g_ChainageDownstream = 0;
    pipe->m_UpstreamChainage = 50.0f;
    pipe->m_DownstreamChainage = 0.0f;
    pipe->m_SurveyChainages = {30.0f};
    pipe->m_SurveyLevels = {13.0f};
    drawn = Drawn(CPipeLongSection(*pipe));
    EXPECT_TRUE(Has(drawn, "LineTo 1000,857 -> 400,1000 pen=solid,1,#000000"));
    EXPECT_TRUE(Has(drawn, "LineTo 400,1000 -> 0,714 pen=solid,1,#000000"));
}

TEST_F(PipeLongSectionTest, SeveralStormsStartOnTheWorstCaseAndFollowTheChoice)
{
    // Storm 1: grades 10.4 / 9.9, 0.2 m³/s; storm 2: 10.5 / 10.1, 0.3 m³/s; worst case as storm 2.
    // Node N1 levels 10.9, 11.2, 11.2.
    Run({"1% AEP 30 min", "1% AEP 60 min"});
    Results({10.4f, 10.5f, 10.5f}, {9.9f, 10.1f, 10.1f}, {0.2f, 0.3f, 0.3f}, {10.9f, 11.2f, 11.2f});
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    CPipeLongSection section(*pipe);
    EXPECT_EQ(section.m_Title, "Pipe1 - Maximum Flow and HGLs for the Selected Storm");
    EXPECT_TRUE(section.m_ShowStormCombo);
    EXPECT_FALSE(section.m_ShowDescription);
    EXPECT_EQ(section.m_StormNames,
              (std::vector<std::string>{"1% AEP 30 min", "1% AEP 60 min", "Worst case major storm"}));
    EXPECT_EQ(section.m_Selection, 2);
    EXPECT_EQ(section.m_Entry, 2);
    EXPECT_NEAR(section.m_UpstreamNodeLevel, 11.2, 1e-6);

    std::string drawn = Drawn(section);
    // The grade 10.5 is below the soffit 10.6, which is below the node's 11.2: a short drop from the
    // soffit, then the grade line from x = 10; Y(10.5) = 1.0 × 285.714 = 285, Y(10.1) = 171.
    EXPECT_TRUE(Has(drawn, "LineTo 0,314 -> 10,285 pen=solid,1,#0000FF"));
    EXPECT_TRUE(Has(drawn, "LineTo 10,285 -> 1000,171 pen=solid,1,#0000FF"));
    EXPECT_TRUE(Has(drawn, "LineTo 20,285 -> 140,285 pen=solid,1,#0000FF"));
    EXPECT_TRUE(Has(TextLine(drawn, "10.500"), "TextOut 20,285 "));
    // Node level 11.2 above the soffit: written above its leader (Y(11.2) = 485); the soffit below.
    EXPECT_TRUE(Has(drawn, "LineTo -10,485 -> -270,485 pen=solid,1,#0000FF"));
    EXPECT_TRUE(Has(TextLine(drawn, "11.200"), "align=TA_RIGHT|TA_BOTTOM"));
    EXPECT_TRUE(Has(TextLine(drawn, "10.600"), "align=TA_RIGHT|TA_TOP"));
    // Depths 10.5 − 10.0 = 0.5 and 10.1 − 9.5 = 0.6 (full) differ: two velocities. Circular 0.6 m at
    // 0.5 m deep: θ = 2 acos(1 − 2 × 0.5 ÷ 0.6) = 4.60104, A = 0.36 ÷ 8 × (θ − sin θ) = 0.25177 m²,
    // V = 0.3 ÷ 0.25177 = 1.19 m/s; full: A = π × 0.09 = 0.28274, V = 1.06 m/s.
    EXPECT_EQ(section.FlowText(), "Qmax = 0.300 cu.m/s,  Vmax = 1.19 to 1.06 m/s");

    // The first storm: grades 10.4 and 9.9 give equal depths of 0.4 m: one velocity,
    // θ = 2 acos(−1/3) = 3.82127, A = 0.045 × (θ + 0.62854) = 0.20024, V = 0.2 ÷ 0.20024 = 1.00.
    section.SelectStorm(0);
    EXPECT_EQ(section.m_Entry, 0);
    EXPECT_EQ(section.FlowText(), "Qmax = 0.200 cu.m/s,  Vmax = 1.00 m/s");
    EXPECT_NEAR(section.m_UpstreamNodeLevel, 10.9, 1e-6);
    // The frame stays as it opened.
    EXPECT_DOUBLE_EQ(section.m_Highest, 13.0);
    drawn = Drawn(section);
    // 10.4 below the soffit, but the node's 10.9 is above it: still the drop; Y(10.4) = 257.
    EXPECT_TRUE(Has(drawn, "LineTo 0,314 -> 10,257 pen=solid,1,#0000FF"));
}

TEST_F(PipeLongSectionTest, OneStormShowsEntryZeroAndAStormAboveTheFrameIsNotRescaled)
{
    Run({"Only"});
    // The grade 14.0 is above the frame's 13.0: Y(14.0) = 4.5 × 285.714 = 1285, beyond the top.
    Results({14.0f}, {13.5f}, {0.5f}, {14.2f});
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    // With results the frame covers the upstream water level and grades of the worst-case entry
    // (entry 0 after one storm): highest 14.2.
    CPipeLongSection section(*pipe);
    EXPECT_EQ(section.m_StormNames, std::vector<std::string>{"Only"});
    EXPECT_EQ(section.m_Selection, 0);
    EXPECT_DOUBLE_EQ(section.m_Highest, static_cast<double>(14.2f));
    EXPECT_NEAR(section.m_UpstreamGrade, 14.0, 1e-6);

    // Opened without results first: the frame ends at 13.0, and a later storm above it draws past
    // the top (Y(14.0) = 1285).
    g_ResultsAvailable = 0;
    CPipeLongSection fixed(*pipe);
    fixed.m_WithResults = true;
    fixed.SelectStorm(0);
    EXPECT_EQ(fixed.Y(14.0), 1285);
}

TEST_F(PipeLongSectionTest, EnsemblesShowTheCriticalEntryNamedInTheDescription)
{
    // Ensemble statistics of a minor run: the combo is hidden and empty, the description names the
    // critical storm, and the values are those of the worst-case (critical) entry 2, not storm 1's.
    Run({"a", "b"}, 2);
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    Results({10.2f, 10.3f, 10.45f}, {9.8f, 9.9f, 10.0f}, {0.1f, 0.15f, 0.25f}, {10.4f, 10.5f, 10.7f});
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    CPipeLongSection section(*pipe);
    EXPECT_EQ(section.m_Title, "Pipe1 - Maximum Flow and HGLs");
    EXPECT_FALSE(section.m_ShowStormCombo);
    EXPECT_TRUE(section.m_ShowDescription);
    EXPECT_EQ(section.m_Description, "Critical minor storm");
    EXPECT_EQ(section.m_Entry, 2);
    EXPECT_NEAR(section.m_UpstreamGrade, 10.45, 1e-6);
    EXPECT_NEAR(section.m_PeakFlow, 0.25, 1e-6);

    g_StormSelectionMode = 1;
    g_RunStormSet = 1;
    EXPECT_EQ(CPipeLongSection(*pipe).m_Description, "Worst case major storm");
}

TEST_F(PipeLongSectionTest, SagPitPondLevelUsesTheWorstCaseWhateverStorm)
{
    // Downstream a sag pit: pond depths 0.1, 0.3 and worst 0.3 over its run surface 12.0:
    // "Pond RL 12.300" right-aligned at (X(50) + 300, Y(12.0) + 400) = (1300, 1114), also for storm 1.
    SagPitDownstreamAfterARun();
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    CPipeLongSection section(*pipe);
    section.SelectStorm(0);
    const std::string drawn = Drawn(section);
    EXPECT_TRUE(Has(TextLine(drawn, "Pond RL 12.300"), "TextOut 1300,1114 "));
    EXPECT_TRUE(Has(TextLine(drawn, "Pond RL 12.300"), "align=TA_RIGHT"));
}

TEST_F(PipeLongSectionTest, HighEarlyDischargeBasinShowsItsMainStorageLevel)
{
    // B0, a basin with high early discharge, drains through Pipe0 to N1. Its water-level array
    // holds the level of the high-early-discharge storage (11.8); the level at the pipe is the main
    // storage's: the largest stored volume of the storm, 250 m³, in the table 10.0 → 0, 11.0 → 100,
    // 12.0 → 300 m³ lies at 11.0 + (250 − 100) ÷ 200 = 11.75.
    auto* hed = new CDetentionBasin();
    hed->SetName("B0");
    hed->m_HighEarlyDischarge = 1;
    hed->m_StorageLevels = {10.0f, 11.0f, 12.0f};
    hed->m_StorageValues = {0.0f, 100.0f, 300.0f};
    list.AddShape(hed);
    auto* volumes = new float[4]{0.0f, 120.0f, 250.0f, 90.0f};
    hed->m_StormSeries.AddTail(volumes);
    auto* pipe0 = new CPipe();
    pipe0->SetName("Pipe0");
    pipe0->m_UpstreamNode = hed;
    pipe0->m_DownstreamNode = up;
    pipe0->m_Length = 20.0f;
    pipe0->m_UpstreamInvert = 10.5f;
    pipe0->m_DownstreamInvert = 10.3f;
    pipe0->m_Diameter = 300.0f;
    pipe0->m_DownstreamChainage = 20.0f;
    list.AddShape(pipe0);
    hed->m_OutgoingLink = pipe0;
    Run({"only"});
    pipe0->AllocatePeakArrays(1);
    pipe0->m_MaxUpstreamLevels[0] = 10.75f;
    pipe0->m_MaxDownstreamLevels[0] = 10.6f;
    pipe0->m_PeakFlow[0] = 0.05f;
    hed->m_HighestLevelPerStorm = {11.8f};

    ASSERT_TRUE(PreparePipeLongSection(*pipe0));
    const CPipeLongSection section(*pipe0);
    EXPECT_NEAR(section.m_UpstreamNodeLevel, 11.75, 1e-6);
    const std::string drawn = Drawn(section);
    EXPECT_TRUE(Has(drawn, "\"11.750\""));
    EXPECT_FALSE(Has(drawn, "\"11.800\""));
}

TEST_F(PipeLongSectionTest, ChannelSectionsAfterAnUnsteadyRunFollowTheInvert)
{
    // An irregular channel of 2 reaches, 40 m, inverts 5.0 → 4.0; its representative section has
    // its bed at 2.0. Points 0, 1, 2 get the bed at 5.0, 4.5, 4.0, the highest levels 5.6, 5.1, 4.7
    // and titles "0", "20", "40".
    auto* channel = new CIrregularChannel();
    channel->SetName("Ch1");
    channel->m_Length = 40.0f;
    channel->m_UpstreamInvert = 5.0f;
    channel->m_DownstreamInvert = 4.0f;
    channel->m_ReachCount = 2;
    auto section = std::make_unique<CCrossSection>();
    section->SetPoints({0.0f, 2.0f, 4.0f}, {3.0f, 2.0f, 3.0f});
    channel->AddSection(std::move(section));
    channel->m_RepresentativeSection = 0;
    channel->m_MaxLevels = new float[3]{5.6f, 5.1f, 4.7f};
    list.AddShape(channel);
    g_UnsteadyHydraulics = 1;
    g_ResultsAvailable = 1;
    ChannelSectionViews views = BuildChannelSectionViews(*channel);
    ASSERT_EQ(views.sections.size(), 3u);
    const char* titles[] = {"0", "20", "40"};
    const float beds[] = {5.0f, 4.5f, 4.0f};
    const float levels[] = {5.6f, 5.1f, 4.7f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(views.sections[static_cast<std::size_t>(i)].second, titles[i]);
        EXPECT_NEAR(views.sections[static_cast<std::size_t>(i)].first->GetBedLevel(), beds[i], 1e-5);
        EXPECT_FLOAT_EQ(views.sections[static_cast<std::size_t>(i)].first->m_PeakWaterLevel, levels[i]);
    }
    // The channel's own section is untouched.
    EXPECT_FLOAT_EQ(channel->GetSection(0)->GetBedLevel(), 2.0f);

    // Without an unsteady run: the channel's own sections, titled by their chainage texts.
    g_UnsteadyHydraulics = 0;
    channel->GetSection(0)->m_ChannelDistance = "12.5";
    views = BuildChannelSectionViews(*channel);
    ASSERT_EQ(views.sections.size(), 1u);
    EXPECT_EQ(views.sections[0].first, channel->GetSection(0));
    EXPECT_EQ(views.sections[0].second, "12.5");
    g_UnsteadyHydraulics = 0;
}

TEST_F(PipeLongSectionTest, RectangularPipeTextsAndCovers)
{
    // A 1.2 m × 0.6 m box with 100 mm walls: covers 12.0 − 10.0 − 0.6 − 0.1 = 1.30 and
    // 12.5 − 9.5 − 0.7 = 2.30; the soffit is the invert + the height (Y(10.6) = 314 as before).
    pipe->m_Shape = CPipe::kShapeRectangular;
    pipe->m_Width = 1.2f;
    pipe->m_Height = 0.6f;
    pipe->m_WallThickness = 100.0f;
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    const std::string drawn = Drawn(CPipeLongSection(*pipe));
    EXPECT_TRUE(Has(drawn, "\"Length = 50.0 metres,  Width x Height = 1.2 x 0.6m\""));
    EXPECT_TRUE(Has(drawn, "\"1.30m Cover\""));
    EXPECT_TRUE(Has(drawn, "\"2.30m Cover\""));
    EXPECT_TRUE(Has(drawn, "LineTo 0,714 -> 0,314 pen=solid,12,#000000"));
}

TEST_F(PipeLongSectionTest, RationalMethodHidesTheStormChoiceAndShowsEntryZero)
{
    // Under the Rational Method the storm controls are hidden, entry 0 is shown whatever is chosen,
    // and no pond level is written.
    CLossModel rational("Rational", 4);
    g_DefaultHydrologicalModel = &rational;
    SagPitDownstreamAfterARun();
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    CPipeLongSection section(*pipe);
    EXPECT_FALSE(section.m_ShowStormCombo);
    EXPECT_FALSE(section.m_ShowDescription);
    EXPECT_EQ(section.m_Entry, 0);
    section.SelectStorm(2);
    EXPECT_EQ(section.m_Entry, 0);
    EXPECT_FALSE(Has(Drawn(section), "Pond RL"));
    g_DefaultHydrologicalModel = nullptr;
}

TEST_F(PipeLongSectionTest, PipeWithoutLengthOrFallStillDraws)
{
    // A pipe of no length whose ends and ground all lie at one level would give endless scales: the
    // frame keeps 1 mm and 1 mm of level (factors 1000 ÷ 0.001), and the slope reads 0.00 %.
    pipe->m_Length = 0.0f;
    pipe->m_UpstreamInvert = 12.0f;
    pipe->m_DownstreamInvert = 12.0f;
    pipe->m_SurveyChainages.clear();
    pipe->m_SurveyLevels.clear();
    basin->m_StorageLevels = {11.0f, 12.0f};
    basin->m_StorageValues = {0.0f, 10.0f};
    ASSERT_TRUE(PreparePipeLongSection(*pipe));
    const CPipeLongSection section(*pipe);
    EXPECT_DOUBLE_EQ(section.m_XFactor, 1.0e6);
    EXPECT_DOUBLE_EQ(section.m_YFactor, 1.0e6);
    const std::string drawn = Drawn(section);
    EXPECT_TRUE(Has(drawn, "\"Pipe Slope = 0.00%\""));
    // The wall rises 0.6 m × 1e6 = 600000 units (599999 after truncating the sum 12.0 + 0.6).
    EXPECT_TRUE(Has(drawn, "LineTo 0,0 -> 0,600000 pen=solid,12,#000000") ||
                Has(drawn, "LineTo 0,0 -> 0,599999 pen=solid,12,#000000"));
}

} // namespace
