// The text reports of the result commands on one small network: the quantities report, the Rational
// Method results table and the check-HGL tables, after a real Rational Method run.

#include "analysis/Globals.h"
#include "analysis/RunDriver.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Scripted.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Pit.h"
#include "support/TestSupport.h"
#include "view/Globals.h"
#include "view/HglCheck.h"
#include "view/Reports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Pits A (surface 12.0) and B (11.0) and the outlet node Out (10.0):
//   PA       A -> B    50 m, 10.5 -> 9.5, 300 mm, one barrel
//   LongPipeB B -> Out  40 m,  9.4 -> 9.0, 375 mm, two barrels
//   PX       C -> A    20 m, 11.0 -> 10.6, 300 mm, existing
// Sizes: "300" with a 600 mm trench, "375" with a 700 mm trench, both with 50 mm walls. A
// sub-catchment of 1 ha at A and at B under a Rational Method model.
class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        document = std::make_unique<CVessaDoc>();
        auto type = std::make_unique<CPipeType>();
        type->m_Name = "Concrete";
        for (const auto& [name, trench] : {std::pair<const char*, const char*>{"300", "600"}, {"375", "700"}}) {
            auto size = std::make_unique<CPipeSize>();
            size->m_NominalSize = name;
            size->m_InternalDiameter = static_cast<float>(std::atof(name));
            size->m_WallThickness = 50.0f;
            size->m_TrenchWidth = trench;
            type->m_Sizes.push_back(std::move(size));
        }
        g_PipeTypeList.RemoveAll();
        g_PipeTypeList.AppendType(std::move(type));

        a = AddPit("A", 0, 0, "12.0");
        b = AddPit("B", 100, 0, "11.0");
        out = new Node();
        out->SetName("Out");
        out->m_X = 200;
        out->m_SurfaceLevelText = "10.0";
        g_ShapeList->AddShape(out);
        pa = AddPipe("PA", a, b, 50.0f, 10.5f, 9.5f, 0, 1);
        pb = AddPipe("LongPipeB", b, out, 40.0f, 9.4f, 9.0f, 1, 2);
    }
    void TearDown() override
    {
        g_DefaultHydrologicalModel = nullptr;
        document.reset();
        g_PipeTypeList.RemoveAll();
        StartFreshProject();
    }

    CPit* AddPit(const char* name, double x, double y, const char* surface)
    {
        auto* pit = new CPit();
        pit->SetName(name);
        pit->m_PitKind = CPit::kIlludas;
        pit->m_X = x;
        pit->m_Y = y;
        pit->m_SurfaceLevelText = surface;
        g_ShapeList->AddShape(pit);
        return pit;
    }
    CPipe* AddPipe(const char* name, Node* up, Node* down, float length, float upInvert, float downInvert, int size,
                   int barrels, int status = 0)
    {
        auto* pipe = new CPipe();
        pipe->SetName(name);
        pipe->m_UpstreamNode = up;
        pipe->m_DownstreamNode = down;
        pipe->m_StartX = up->m_X;
        pipe->m_StartY = up->m_Y;
        pipe->m_EndX = down->m_X;
        pipe->m_EndY = down->m_Y;
        pipe->m_Length = length;
        pipe->m_UpstreamInvert = upInvert;
        pipe->m_DownstreamInvert = downInvert;
        pipe->m_TypeIndex = 0;
        pipe->m_SizeIndex = size;
        pipe->m_Diameter = size == 0 ? 300.0f : 375.0f;
        pipe->m_WallThickness = 50.0f;
        pipe->m_Barrels = barrels;
        pipe->m_Status = status;
        pipe->m_DownstreamChainage = length;
        g_ShapeList->AddShape(pipe);
        return pipe;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    std::unique_ptr<CVessaDoc> document;
    CPit* a = nullptr;
    CPit* b = nullptr;
    Node* out = nullptr;
    CPipe* pa = nullptr;
    CPipe* pb = nullptr;
};

const char* const kQuantitiesHeading = "SUMMARY OF QUANTITIES:\r\n\r\nPipe\t\tLength(m)\t\tMaterial\r\n";
const char* const kDetailHeading = "\r\n\r\nDETAILED QUANTITIES:\r\n\r\nPipe\t\tDia.\tLength\tExcn.\tLength\tAvg.\t\tMaterial\r\n"
                                   "\t\t\t\tVol.\t>1.2m\tdepth>1.2m\r\n"
                                   "\t\t(mm)\t(m)\t(cu.m)\t(m)\t(m)\r\n";

TEST_F(ReportsTest, QuantitiesSumNewPipesBySizeAndTheirTrenches)
{
    AddPit("C", 0, 100, "12.0");
    AddPipe("PX", g_ShapeList->FindNodeByName("C"), a, 20.0f, 11.0f, 10.6f, 0, 1, 2);
    std::string text;
    WriteQuantitiesReport(text);
    // PA: bedding = 0.05 wall + 0.05 = 0.10 m; depths 12 - 10.5 + 0.1 = 1.6 and 11 - 9.5 + 0.1 = 1.6;
    //     volume 0.6 x 50 x 1.6 = 48.0; all 50 m deeper than 1.2 m at an average of 1.60.
    // LongPipeB: width 700 + (2 - 1)(375 + 200) = 1275 mm; depths 11 - 9.4 + 0.1 = 1.7 and
    //     10 - 9.0 + 0.1 = 1.1; volume 1.275 x 40 x 1.4 = 71.4; deeper than 1.2 m for
    //     (1.7 - 1.2) / 0.6 x 40 = 33.33 m at an average of (1.7 + 1.2) / 2 = 1.45.
    // Totals: 300 mm 50 m; 375 mm 2 x 40 = 80 m; volume 119.4; 83.33 m deep at
    //     (50 x 1.6 + 33.33 x 1.45) / 83.33 = 1.54. The existing PX counts nowhere.
    const std::string expected = std::string(kQuantitiesHeading) +
                                 "300mm\t\t50\t\tConcrete\r\n"
                                 "375mm\t\t80\t\tConcrete\r\n"
                                 "\r\nTotal Excavation Volume = 119.4 cu.m.\r\n"
                                 "83 metres of trench deeper than 1.2 metres, with an average depth of 1.54 metres." +
                                 kDetailHeading +
                                 "LongPipeB\t375\t40.0\t71.4\t33.3\t1.45\t\tConcrete\r\n"
                                 "PA\t\t300\t50.0\t48.0\t50.0\t1.60\t\tConcrete\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ReportsTest, QuantitiesSkipAndNameAPipeWithoutAType)
{
    // Without the check the pipe's missing size was read through a null record.
    CPit* d = AddPit("D", 0, 50, "12.0");
    CPipe* untyped = AddPipe("PU", d, a, 30.0f, 11.0f, 10.6f, 0, 1);
    untyped->m_TypeIndex = -1;
    untyped->m_SizeIndex = -1;
    std::string text;
    WriteQuantitiesReport(text);
    EXPECT_NE(text.find("300mm\t\t50\t\tConcrete\r\n"), std::string::npos) << "PU adds nothing to the 300 mm total";
    EXPECT_EQ(text.find("PU\t"), std::string::npos) << "no detailed row";
    EXPECT_NE(text.find("\r\nNot included (no pipe type or size):\r\nPU\r\n"), std::string::npos);
}

TEST_F(ReportsTest, QuantitiesRowsLongerThanTheirBufferAreCutButKeepTheirLineEnd)
{
    // A type name of 60 characters: "375mm\t\t80\t\t" (11) + 60 = 71 stays whole; the detailed row of
    // LongPipeB is "LongPipeB\t375\t40.0\t71.4\t33.3\t1.45\t\t" (36) + 60 = 96 and stays whole too, and
    // a pipe name of 40 characters makes PA's row 40 + "\t300\t50.0\t48.0\t50.0\t1.60\t\t" (26) + 60
    // = 126: cut to 99 characters, then its line end.
    g_PipeTypeList.GetPipeType(0)->m_Name = std::string(60, 'M');
    pa->SetName(std::string(40, 'N'));
    std::string text;
    WriteQuantitiesReport(text);
    const std::string cut = std::string(40, 'N') + "\t300\t50.0\t48.0\t50.0\t1.60\t\t" + std::string(99 - 40 - 26, 'M');
    ASSERT_EQ(cut.size(), 99u);
    EXPECT_NE(text.find("\r\n" + cut + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("LongPipeB\t375\t40.0\t71.4\t33.3\t1.45\t\t" + std::string(60, 'M') + "\r\n"), std::string::npos);
}

TEST_F(ReportsTest, QuantitiesOfANetworkWithoutPipes)
{
    g_ShapeList->DeleteAll(document.get());
    std::string text;
    WriteQuantitiesReport(text);
    EXPECT_EQ(text, std::string(kQuantitiesHeading) + "\r\nTotal Excavation Volume = 0.0 cu.m.\r\n"
                                                      "No sections of the trench are deeper than 1.2 metres." +
                        kDetailHeading);
}

} // namespace

namespace {

// The fixture's sub-catchments and a Rational Method model, and a run of it.
class RationalReportsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        rational.m_MajorIntensity6Min = 150.0f;
        rational.m_MajorIntensity1Hour = 60.0f;
        rational.m_MajorIntensity12Hour = 10.0f;
        rational.m_MajorIntensity72Hour = 3.0f;
        rational.m_MajorAri = 100.0f;
        g_DefaultHydrologicalModel = &rational;
        g_Arr87Procedures = 1;
        // An ARR87 model runs only with its C values given; a pervious C10 of 0 keeps the
        // pervious areas out of CA, as the worked values below assume.
        rational.m_PerviousC10 = "0";
        ca = AddCatchment("CA", a);
        cb = AddCatchment("CB", b);
    }
    CCatchment* AddCatchment(const char* name, Node* node)
    {
        auto* catchment = new CCatchment();
        catchment->SetName(name);
        catchment->m_Node = node;
        catchment->m_X = node->m_X - 10.0;
        catchment->m_Y = node->m_Y - 10.0;
        catchment->m_Area = 1.0f;
        catchment->m_PavedPercent = 60.0f;
        catchment->m_SupplementaryPercent = 0.0f;
        catchment->m_GrassedPercent = 40.0f;
        catchment->m_PavedTime = 6.0f;
        catchment->m_GrassedTime = 6.0f;
        catchment->m_SupplementaryTime = 6.0f;
        catchment->m_ImperviousC = 0.9f;
        catchment->m_PerviousC = 0.5f;
        catchment->m_Model = &rational;
        node->m_Catchment = catchment;
        g_ShapeList->AddShape(catchment);
        return catchment;
    }
    void Run()
    {
        CRunDriver driver(document.get());
        driver.OnAnalyseMajorBasic();
        ASSERT_EQ(g_ResultsAvailable, 1) << services.Messages().Last().text;
    }
    CLossModel rational{"Rational", 4};
    CCatchment* ca = nullptr;
    CCatchment* cb = nullptr;
};

// The run on the fixture (ARR87 intensities, 100-year storms): the impervious C of 0.9 becomes 1.0
// and the pervious C (no C10 given) 0, so each sub-catchment's CA = 0.6 x 1.0 + 0.4 x 0 = 0.6 ha;
// its Tc is 6 minutes, where I = the given 6-minute intensity, 150 mm/h; Q = 0.6 x 150 / 360 = 0.250.
TEST_F(RationalReportsTest, RationalTableFollowsTheNetworkFromTheTop)
{
    Run();
    std::string text = " ";
    ASSERT_TRUE(WriteRationalResultsTable(document.get(), text));
    const std::string heading =
        "PIT & NODE DETAILS\t\t\tVersion 3\t\t\t\t\t\t\t\t\t\tPIPE DETAILS\n"
        " Node\t Area \tImpervious\tPervious\tImpervious\tPervious\t Sum \t  Tc\t  I \tArriving Flow \t Inflow \tBase Inflow"
        "\t\tLength\tU/S IL\tD/S IL\tSlope\tDia\tRough\tNom.Capacity\tUnder\tV\t\tHeadloss\t HGL \t Free- \tOverflow\tConstraint"
        "\n     \t (ha) \t  %  \t  %  \t   C   \t   C   \tCA (ha)\t (min)\t(mm/h)\t(cu.m/s)\t(cu.m/s)\t(cu.m/s)"
        "\t\t(m)\t(m)\t(m)\t(%)\t(mm)\t(mm)\t(cu.m/s)\tpressure\t(m/sec)\t\tCoeff (Ku)\t(m)\t board \t(cu.m/s)\n";
    ASSERT_EQ(text.substr(0, heading.size()), heading);
    const std::vector<std::string> rows = [&] {
        std::vector<std::string> lines;
        std::size_t start = heading.size();
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }();
    ASSERT_GE(rows.size(), 3u);
    // A: slope (10.5 - 9.5) / 50 = 2.00 %; Manning full capacity of 300 mm at 2 %:
    //    0.070686 x 0.075^(2/3) x 0.02^0.5 / 0.013 = 0.137; under pressure with the HGL at the
    //    surface, so the freeboard is 12.000 - 12.000 + 0.001 = "0.00" and the constraint is the
    //    outlet system.
    EXPECT_EQ(rows[0], "A       \t0.600\t60\t40\t1\t0\t0.600\t 6.0\t 150\t0.250\t0.164\t0.000\t\t"
                       "50\t10.500\t9.500\t2.00\t300\t0.013\t0.137\tYes\t2.3\t\t1.5\t12.000\t0.00\t\tOutlet System");
    // B: CA 1.2 ha arriving at Tc 6.3 min; 1.2 x 148 / 360 = 0.493. Freeboard 11.0 - 10.169 + 0.001;
    //    the surface is above the HGL and nothing limits the inlet: "None".
    EXPECT_EQ(rows[1], "B       \t1.200\t60\t40\t1\t0\t1.200\t 6.3\t 148\t0.493\t0.407\t0.000\t\t"
                       "40\t9.400\t9.000\t1.00\t375\t0.013\t0.351\tYes\t2.0\t\t1.5\t10.169\t0.83\t\tNone");
    // The outlet, a plain node: no sub-catchment cells, its HGL in the HGL column.
    EXPECT_EQ(rows[2], "Out     \t1.200\t\t\t\t\t1.200\t 6.5\t 146\t0.488\t0.000\t0.000\t\t\t\t\t\t\t\t\t\t\t\t\t9.322");
    EXPECT_NE(text.find("\r\n* Partial Area" + std::string(17, '\t') +
                        "Note:\tThe pipe Nominal Capacity may be exceeded if the pipe is pressurised.\r\n"),
              std::string::npos);
    // Sub-catchments: impervious 0.6 ha, pervious 0.4 ha, Q = CA x I / 360 = 0.250.
    EXPECT_NE(text.find("\n\nSUB-CATCHMENT DETAILS\nCatchment\tImperv.\tPervious\tImperv.\tPervious\t Sum \t Tc  \t  I   \t   Q\n"
                        "         \t (ha) \t (ha)  \t C\t C\tCA (ha)\t(min) \t(mm/h)\t(cu.m/s)\n"
                        "CA      \t0.600\t0.400\t1.00\t 0.00\t 0.600\t6.0\t 150\t 0.250\r\n"
                        "CB      \t0.600\t0.400\t1.00\t 0.00\t 0.600\t6.0\t 150\t 0.250\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n\nLINK FLOWS\nNode\tItem    \tMax.Flow\tMax. Vel.\tMax U/S\tMax D/S\t\tMax Width\tMax DxV\n"
                        "\t\t(cu.m/s)\t (m/s)\tHGL (m)\tHGL (m)\t\t (m)\t (sq.m/s)\n"
                        "A\tCA      \t0.250\r\n"
                        "\tPA      \t0.164\t2.3\t11.591\t10.169\t\r\n"
                        "B\tCB      \t0.250\r\n"
                        "\tLongPipeB\t0.407\t2.0\t9.910\t9.322\t\r\n"),
              std::string::npos);
}

TEST_F(RationalReportsTest, RoofsKeptApartMarkTheCombinedImperviousC)
{
    // A model that keeps roofs apart and half of CA's impervious area under roofs (0.3 ha > 0.001):
    // the run notes it and the table marks CA's impervious C with "*" and adds the note.
    rational.m_RationalProcedure = 2;
    ca->m_RoofedFraction = 0.5f;
    Run();
    EXPECT_EQ(g_RoofAreasUsed, 1);
    std::string text;
    ASSERT_TRUE(WriteRationalResultsTable(document.get(), text));
    // The first sub-catchment row follows the heading's "\n".
    const std::size_t row = text.find("\nCA      \t0.600\t0.400\t");
    ASSERT_NE(row, std::string::npos);
    const std::string line = text.substr(row + 1, text.find("\r\n", row + 1) - row - 1);
    EXPECT_NE(line.find("*\t "), std::string::npos) << line;
    EXPECT_NE(text.find("* Combined value based on C=1.0 for roofs and C=0.9 for other impervious.\r\n"), std::string::npos);

    // Without roofs a new Rational run clears the flag again.
    ca->m_RoofedFraction = 0.0f;
    Run();
    EXPECT_EQ(g_RoofAreasUsed, 0);
    ASSERT_TRUE(WriteRationalResultsTable(document.get(), text));
    EXPECT_EQ(text.find("* Combined value"), std::string::npos);
}

TEST_F(RationalReportsTest, CheckHglRecomputesFromTheOutletWithoutTouchingTheRun)
{
    Run();
    // The check works in its own values: the run's peak levels stay as they are.
    const float runUpstream = pb->m_MaxUpstreamLevels[0];
    const float runDownstream = pb->m_MaxDownstreamLevels[0];
    const std::vector<float> runSteps = pb->m_RunUpstreamLevels;
    const std::vector<float> runLevelsB = b->m_HighestLevelPerStorm;
    rational.m_Type = 0;  // the pipe-and-pit table of the extended Rational Method
    std::string first;
    ASSERT_TRUE(WriteCheckHglText(document.get(), first));
    EXPECT_EQ(pb->m_MaxUpstreamLevels[0], runUpstream);
    EXPECT_EQ(pb->m_MaxDownstreamLevels[0], runDownstream);
    EXPECT_EQ(pb->m_RunUpstreamLevels, runSteps);
    EXPECT_EQ(b->m_HighestLevelPerStorm, runLevelsB);

    // Out keeps its run HGL 9.322, below LongPipeB's downstream obvert 9.0 + 0.375: part full. Its
    // 0.407 m3/s exceed the two barrels' full capacity (0.351), so normal depth is the full 0.375 m:
    // downstream 9.0 + 0.375 = 9.375, upstream 9.4 + 0.375 = 9.775.
    EXPECT_NEAR(pb->m_CheckDownstreamLevel, 9.375f, 1e-4f);
    EXPECT_NEAR(pb->m_CheckUpstreamLevel, 9.775f, 1e-4f);
    // B: 9.775 + Ku V^2/2g with V = 0.407 / (2 x pi 0.375^2 / 4) = 1.8425 m/s: 1.5 x 0.17303 = 0.2595.
    EXPECT_NEAR(b->m_CheckLevel, 10.0345f, 2e-3f);
    // PA runs full below B (obvert 9.8 < 10.0345): upstream = downstream + its friction loss.
    EXPECT_NEAR(pa->m_CheckDownstreamLevel, b->m_CheckLevel, 1e-5f);
    EXPECT_NEAR(pa->m_CheckUpstreamLevel, b->m_CheckLevel + pa->ComputeFrictionLoss(pa->m_PeakFlow[0]), 1e-4f);

    EXPECT_EQ(first.rfind("Results of a simplified bottom up HGL analysis.\n", 0), 0u);
    EXPECT_NE(first.find("\r\n\r\nPIPE DETAILS\t\t\t\t\t\t\t\t\t\t\t\t\tPIT & NODE DETAILS\n"), std::string::npos);
    // Bottom up: Out first (13 empty pipe columns, its HGL), then B with LongPipeB's row.
    const std::size_t outRow = first.find("\t\t\t\t\t\t\t\t\t\t\t\t\tOut     \t\t\t9.322\r\n");
    const std::size_t bRow = first.find("LongPipeB\t0.407\t40\t9.400\t9.000\t1.00\t375\t0.013\t0.351\t2.0\t9.375\t0.400\t9.775\tB       \t1.5\t0.260\t10.035\t0.97\t\t\r\n");
    EXPECT_NE(outRow, std::string::npos);
    EXPECT_NE(bRow, std::string::npos);
    EXPECT_LT(outRow, bRow);
    EXPECT_NE(first.find("\r\nSUB-CATCHMENT DETAILS\r\nName\tMax\tImpervious\tPervious\tImpervious\tPervious\tDue to Storm\r\n"),
              std::string::npos);

    std::string second;
    ASSERT_TRUE(WriteCheckHglText(document.get(), second));
    EXPECT_EQ(second, first) << "a second check starts from the run again";
}

TEST_F(RationalReportsTest, QudmTableRowsAndAnEmptyPipeLeavesItsTimeOfFlowEmpty)
{
    // C drains to A through PC with no sub-catchment above it: the pipe carries nothing.
    CPit* c = AddPit("C", 0, -100, "12.5");
    AddPipe("PC", c, a, 30.0f, 11.3f, 11.0f, 0, 1);
    Run();
    std::string text;
    ASSERT_TRUE(WriteCheckHglText(document.get(), text));
    EXPECT_EQ(text.rfind("This provides a simplified analysis using QUDM procedures", 0), 0u);
    EXPECT_NE(text.find("\n\nVersion 8.0\nARI = 100\nLOCATION\t\tTIME\t"), std::string::npos);
    auto rowOf = [&](const std::string& name) {
        const std::size_t at = text.find("\n" + name + std::string(8 - name.size(), ' ') + "\t");
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find("\r\n", at) - at - 1);
    };
    auto cells = [](const std::string& row) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = row.find('\t', start)) != std::string::npos; start = end + 1)
            out.push_back(row.substr(start, end - start));
        out.push_back(row.substr(start));
        return out;
    };
    const std::vector<std::string> rowC = cells(rowOf("C"));
    ASSERT_GE(rowC.size(), 56u);
    EXPECT_EQ(rowC[27], "0.000") << "Qpipe";
    EXPECT_EQ(rowC[32], "") << "no velocity, no time of flow (it was infinite)";
    const std::vector<std::string> rowB = cells(rowOf("B"));
    ASSERT_GE(rowB.size(), 56u);
    // B: Qg = 0.407 - 0.164 = 0.243 from the surface; grade (9.4 - 9.0) / 40 = 1.0 %; two barrels.
    EXPECT_EQ(rowB[1], "CB");
    EXPECT_EQ(rowB[18], "0.243");
    EXPECT_EQ(rowB[28], "40.0");
    EXPECT_EQ(rowB[29], "1.0");
    EXPECT_EQ(rowB[30], "2 x 375");
    // Chart 32 reads "A1-4"; the surcharged outlet pipe gives "full" and "N/A".
    EXPECT_EQ(rowB[33], "A1-4");
    EXPECT_EQ(rowB[44], "full");
    EXPECT_EQ(rowB[45], "N/A");
    EXPECT_EQ(rowB[55], "B");
    // The outlet without a sub-catchment or outgoing link but with a run HGL: the short row.
    EXPECT_EQ(rowOf("Out"), "Out     " + std::string(16, '\t'));
}

TEST_F(RationalReportsTest, AnOnGradePitBypassingToItsRouteIsLimitedByItsInlet)
{
    // A is an on-grade pit without inlet data: all its flow bypasses by OF1 to B, and 20 % of B's
    // sub-catchment flow is counted on the route.
    auto* route = new COverflowRoute();
    route->SetName("OF1");
    route->m_UpstreamNode = a;
    route->m_DownstreamNode = b;
    route->AppendVertex(b->m_X, b->m_Y);
    route->AppendVertex(a->m_X, a->m_Y);
    route->m_Length = 100.0f;
    route->m_UpstreamInvert = 12.0f;  // along the surface from A (12.0) to B (11.0): 1 in 100
    route->m_DownstreamInvert = 11.0f;
    route->m_Slope = "1";
    route->m_TravelTime = 1.0f;
    route->m_DownstreamAreaShare = 20.0f;
    g_ShapeList->AddShape(route);
    a->m_PitKind = CPit::kOnGrade;
    Run();
    std::string text;
    ASSERT_TRUE(WriteRationalResultsTable(document.get(), text));
    // A: the route carries the pit's 0.250; the surface is above the HGL and an on-grade pit's route
    // flows (0.250 > 0.0001): "Inlet Capacity".
    const std::size_t rowA = text.find("\nA       \t");
    ASSERT_NE(rowA, std::string::npos);
    const std::string lineA = text.substr(rowA + 1, text.find("\r\n", rowA) - rowA - 1);
    EXPECT_EQ(lineA.substr(lineA.size() - std::string("\t0.250\tInlet Capacity").size()), "\t0.250\tInlet Capacity");
    // Link flows: with the procedures of 2020 the route adds 20 % of CB's 0.250: 0.250 + 0.050.
    EXPECT_NE(text.find("\r\n\tOF1     \t0.300\t\t\t\t\t0.00\t0.00\r\n"), std::string::npos);
    g_ProceduresVersion = 2016.11;
    ASSERT_TRUE(WriteRationalResultsTable(document.get(), text));
    EXPECT_NE(text.find("\r\n\tOF1     \t0.250\t\t\t\t\t0.00\t0.00\r\n"), std::string::npos) << "up to 2016.11 without the share";

    // The pipe-and-pit check: A's HGL from PA's upstream end (no flow: normal depth 0 at the invert
    // 10.5 above the friction line) plus no entry loss; freeboard 12.0 - 10.5 + 0.001; overflow 0.250.
    rational.m_Type = 0;
    ASSERT_TRUE(WriteCheckHglText(document.get(), text));
    EXPECT_NE(text.find("\tA       \t1.5\t0.000\t10.500\t1.50\t0.250\t\r\n"), std::string::npos);
}

} // namespace
