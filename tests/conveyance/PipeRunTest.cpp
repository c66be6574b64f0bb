// The pipe before and after a run: rounding, the entry-loss decision, the roughness of the run,
// default chainages, the flow-oscillation check and the travel time.

#include "support/TestSupport.h"
#include "../app/TwoNodeNetwork.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "conveyance/PipeType.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Pump.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "solvers/Globals.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class PipeRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_FrictionFormula = 0;
        g_ProceduresVersion = 2010.0;
        g_EnsembleMode = 0;
        g_ChainageDownstream = 0;
    }
    void TearDown() override
    {
        g_PipeTypeList.RemoveAll();
        g_EnsembleMode = 0;
        g_RunStormCount = 0;
        g_ResultsAvailable = 0;
    }

    // A circular pipe of 300 mm, 20 m long, falling 1 m.
    static std::unique_ptr<CPipe> Pipe()
    {
        auto pipe = std::make_unique<CPipe>(false);
        pipe->SetName("P7");
        pipe->m_Diameter = 300.0f;
        pipe->m_BarrelArea = 3.14159f * 0.09f / 4.0f;
        pipe->m_Length = 20.0f;
        pipe->m_UpstreamInvert = 11.0f;
        pipe->m_DownstreamInvert = 10.0f;
        pipe->m_SizeIndex = 0;
        return pipe;
    }
};

TEST_F(PipeRunTest, LengthAndInvertsAreRoundedToTheMillimetreAHalfAwayFromZero)
{
    struct Case {
        float length, upstream, downstream;
        float roundedLength, roundedUpstream, roundedDownstream;
    };
    const Case cases[] = {
        {10.0004f, 10.0006f, -2.0006f, 10.0f, 10.001f, -2.001f},
        {5.0f, 0.0004f, -0.0004f, 5.0f, 0.0f, 0.0f},
        {123.4567f, -12.3456f, -9999.0f, 123.457f, -12.346f, -9999.0f},
        // A negative length is rounded as the inverts are, and one on a millimetre stays put.
        {-10.0006f, 1.0f, 0.5f, -10.001f, 1.0f, 0.5f},
        {-12.345f, 1.0f, 0.5f, -12.345f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        auto pipe = Pipe();
        pipe->m_Length = c.length;
        pipe->m_UpstreamInvert = c.upstream;
        pipe->m_DownstreamInvert = c.downstream;
        pipe->PrepareForRun(nullptr);
        EXPECT_FLOAT_EQ(pipe->m_Length, c.roundedLength) << c.length;
        EXPECT_FLOAT_EQ(pipe->m_UpstreamInvert, c.roundedUpstream) << c.upstream;
        EXPECT_FLOAT_EQ(pipe->m_DownstreamInvert, c.roundedDownstream) << c.downstream;
    }
}

// Reading a project with results prepares every pipe for a run, which rounds its length and
// inverts to the millimetre. Values already on a millimetre, negative ones too, must come back
// unchanged from any number of saves and opens.
TEST_F(PipeRunTest, NegativeLengthsAndInvertsSurviveSavesAndOpensOfAProjectWithResults)
{
    CScriptedServices scripted;
    ScopedServices useServices{scripted.Services()};
    TempFolder folder;
    auto document = std::make_unique<CVessaDoc>();
    document->DeleteContents();
    const TwoNodeNetwork network = AddTwoNodeNetwork();
    CPipe* pipe = network.pipe;
    pipe->m_Length = -12.345f;
    pipe->m_UpstreamInvert = -1.234f;
    pipe->m_DownstreamInvert = -2.5f;
    // Results are kept in the file only when the default model is not the Rational Method.
    auto* model = new CLossModel("ILCL", 2);
    g_HydrologicalModels.AddTail(model);
    g_DefaultHydrologicalModel = model;
    g_DefaultModelIndex = 1;
    g_ResultsAvailable = 1;
    g_RunStormCount = 1;
    g_StepCounts[0] = 3;
    // The results of the one storm hold every node's stored water levels, as a run leaves them: the
    // reader refuses results without them.
    for (Node* node : {network.up, network.down}) {
        node->m_LevelSeriesPerStorm.AddTail(NewResultSeries(3));
        node->m_SeriesCPerStorm.AddTail(NewResultSeries(3));
    }

    auto fileBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string path = folder.File("negative.pvx");
    ASSERT_TRUE(document->OnSaveDocument(path));
    std::vector<char> once;
    for (int cycle = 1; cycle <= 6; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(document->OnOpenDocument(path)) << scripted.Messages().Last().text;
        ASSERT_EQ(g_ResultsAvailable, 1);
        ASSERT_TRUE(document->OnSaveDocument(path));
        const CPipe* read = nullptr;
        for (cadshape* e = g_ShapeList->m_Head; e; e = e->m_Next)
            if (auto* p = dynamic_cast<const CPipe*>(e)) read = p;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_Length, -12.345f);
        EXPECT_EQ(read->m_UpstreamInvert, -1.234f);
        EXPECT_EQ(read->m_DownstreamInvert, -2.5f);
        // The first preparation may fill in what a run derives (chainages); from then on the file
        // stays the same byte for byte.
        if (cycle == 1) once = fileBytes(path);
        else EXPECT_TRUE(fileBytes(path) == once) << "the saved file changed";
    }
    document.reset();
    g_ResultsAvailable = 0;
}

TEST_F(PipeRunTest, PreparationStoresTheFullCapacityFromTheInverts)
{
    auto pipe = Pipe();
    pipe->m_FullCapacity = 0.0f;
    pipe->PrepareForRun(nullptr);
    EXPECT_GT(pipe->m_FullCapacity, 0.0f);
    EXPECT_FLOAT_EQ(pipe->m_FullCapacity, pipe->ComputeFullCapacity(0.05f));
}

// The entry takes the pit's loss unless the pit's water over the pipe already exceeds the velocity
// head the loss would take, the loss is negligible, a pump feeds the pit, the lid is bolted down or
// the procedures are recent. The pit's surface is given as a height above the pipe's soffit in
// metres plus a multiple of that velocity head Ku V² / 2g (about 2 m here).
TEST_F(PipeRunTest, EntryLossDecisionBelowAPit)
{
    struct Case {
        const char* what;
        double procedures;
        int ensemble;
        float ku;
        double metres, heads;
        bool lid;
        bool pump;
        int expected;
    };
    const Case cases[] = {
        {"low water over the pipe", 2010.0, 0, 1.5f, 0.0, 0.5, false, false, 1},
        {"deep water over the pipe", 2010.0, 0, 1.5f, 0.0, 2.0, false, false, 0},
        {"negligible loss", 2010.0, 0, 0.04f, 0.0, 0.0, false, false, 0},
        {"a pump feeds the pit", 2010.0, 0, 1.5f, 0.0, 0.5, false, true, 0},
        {"recent procedures", 2018.08, 0, 1.5f, 0.0, 0.5, false, false, 0},
        {"bolted lid, old procedures", 2014.0, 0, 1.5f, 0.0, 0.5, true, false, 1},
        {"bolted lid after 2015.1", 2016.0, 0, 1.5f, 0.0, 0.5, true, false, 0},
        {"bolted lid under the ensembles", 2010.0, 1, 1.5f, 0.0, 0.5, true, false, 0},
        {"after 2015.1 without a lid", 2016.0, 0, 1.5f, 0.0, 0.5, false, false, 1},
        // Measured from mid-height (0.15 m below the soffit) the same water is deep from 2012.051 on.
        {"water over mid-height, old", 2010.0, 0, 1.5f, -0.15, 1.05, false, false, 1},
        {"water over mid-height, newer", 2013.0, 0, 1.5f, -0.15, 1.05, false, false, 0},
        {"water over mid-height, ensembles", 2010.0, 1, 1.5f, -0.15, 1.05, false, false, 0},
    };
    for (const Case& c : cases) {
        g_ProceduresVersion = c.procedures;
        g_EnsembleMode = c.ensemble;
        CPump pump;
        CPit pit{CPit::Temporary{}};
        pit.m_Ku = c.ku;
        pit.BoltDownLid() = c.lid ? 1 : 0;
        pit.m_SurfaceLevelText = "11.3";
        if (c.pump) pit.m_IncomingLinks.AddTail(&pump);
        auto pipe = Pipe();
        pipe->m_UpstreamNode = &pit;
        pipe->PrepareForRun(nullptr);

        const double v = pipe->m_FullCapacity / pipe->m_BarrelArea;
        const double head = 1.5 * v * v * 0.5 / 9.8;
        ASSERT_GT(head, 1.0);
        pit.m_SurfaceLevelText = std::to_string(pipe->GetUpstreamObvert() + c.metres + c.heads * head);
        pipe->PrepareForRun(nullptr);
        EXPECT_EQ(pipe->m_EntryLossApplies, c.expected) << c.what;
        EXPECT_EQ(pipe->HasEntryStructure(), c.expected == 1) << c.what;
    }
}

TEST_F(PipeRunTest, EntryLossDecisionBelowOtherNodes)
{
    struct Case {
        const char* what;
        int node;   // 0 none, 1 plain node, 2 headwall, 3 basin
        int outletType;
        double procedures;
        int expected;
    };
    const Case cases[] = {
        {"no upstream node", 0, 0, 2010.0, 0},
        {"plain node", 1, 0, 2010.0, 0},
        {"headwall", 2, 0, 2010.0, 0},
        {"basin with an orifice outlet", 3, CDetentionBasin::kOutletOrifice, 2019.0, 1},
        {"basin with a circular conduit, old", 3, CDetentionBasin::kOutletCircularCulvert, 2018.07, 1},
        {"basin with a circular conduit, recent", 3, CDetentionBasin::kOutletCircularCulvert, 2019.0, 0},
        {"basin with a box conduit, recent", 3, CDetentionBasin::kOutletRectangularCulvert, 2019.0, 0},
        {"basin with a pit or sump outlet", 3, CDetentionBasin::kOutletPitOrSump, 2010.0, 0},
    };
    for (const Case& c : cases) {
        g_ProceduresVersion = c.procedures;
        Node node;
        CHeadwall headwall;
        CDetentionBasin basin;
        basin.m_OutletType = c.outletType;
        auto pipe = Pipe();
        pipe->m_EntryLossApplies = 1 - c.expected;
        pipe->m_UpstreamNode = c.node == 1 ? &node : c.node == 2 ? static_cast<Node*>(&headwall)
                                             : c.node == 3 ? static_cast<Node*>(&basin) : nullptr;
        pipe->PrepareForRun(nullptr);
        EXPECT_EQ(pipe->m_EntryLossApplies, c.expected) << c.what;
        EXPECT_EQ(pipe->HasEntryStructure(), c.expected == 1) << c.what;
    }
}

TEST_F(PipeRunTest, RoughnessOfTheRun)
{
    auto type = std::make_unique<CPipeType>();
    type->m_k = 0.6f;
    type->m_n = 0.0f;
    type->m_C = 70.0f;
    g_PipeTypeList.AppendType(std::move(type));

    // Colebrook-White: a type without Manning's n gives one derived from k in feet.
    auto pipe = Pipe();
    pipe->m_TypeIndex = 0;
    pipe->PrepareForRun(nullptr);
    EXPECT_FLOAT_EQ(pipe->m_RoughnessK, 0.6f);
    EXPECT_NEAR(pipe->m_ManningN, 0.0120365, 1e-6);

    // A pipe's own n stays; its own k gives n only when it has none.
    pipe = Pipe();
    pipe->m_TypeIndex = 0;
    pipe->m_OwnRoughness = 1;
    pipe->m_RoughnessK = 1.5f;
    pipe->m_ManningN = 0.011f;
    pipe->PrepareForRun(nullptr);
    EXPECT_FLOAT_EQ(pipe->m_ManningN, 0.011f);
    pipe->m_ManningN = 0.0f;
    pipe->PrepareForRun(nullptr);
    EXPECT_NEAR(pipe->m_ManningN, 0.034 * std::pow(1.5 / 304.8, 1.0 / 6.0), 1e-6);

    // Manning and the third formula: the type's n, the own coefficient untouched.
    g_PipeTypeList.GetPipeType(0)->m_n = 0.015f;
    for (int formula : {1, 2}) {
        g_FrictionFormula = formula;
        pipe = Pipe();
        pipe->m_TypeIndex = 0;
        pipe->m_AlternativeCoefficient = 55.0f;
        pipe->PrepareForRun(nullptr);
        EXPECT_FLOAT_EQ(pipe->m_ManningN, 0.015f) << formula;
        EXPECT_FLOAT_EQ(pipe->m_AlternativeCoefficient, 55.0f) << formula;
        EXPECT_FLOAT_EQ(pipe->m_RoughnessK, 0.0f) << formula;
    }
}

TEST_F(PipeRunTest, UnsetChainagesDefaultByTheChainageDirection)
{
    for (int downstream : {0, 1}) {
        g_ChainageDownstream = downstream;
        auto pipe = Pipe();
        pipe->PrepareForRun(nullptr);
        EXPECT_FLOAT_EQ(pipe->m_DownstreamChainage, downstream ? 20.0f : 0.0f);
        EXPECT_FLOAT_EQ(pipe->m_UpstreamChainage, downstream ? 0.0f : 20.0f);
    }
    // Chainages given are kept.
    auto pipe = Pipe();
    pipe->m_UpstreamChainage = 100.0f;
    pipe->m_DownstreamChainage = 120.0f;
    pipe->PrepareForRun(nullptr);
    EXPECT_FLOAT_EQ(pipe->m_UpstreamChainage, 100.0f);
    EXPECT_FLOAT_EQ(pipe->m_DownstreamChainage, 120.0f);
}

TEST_F(PipeRunTest, TheRunUsesTheSectionsEquivalentCircle)
{
    auto pipe = Pipe();
    pipe->m_AreaRatioFactor = 0.5f;
    pipe->PrepareForRun(nullptr);
    EXPECT_FLOAT_EQ(pipe->m_AreaRatioFactor, 1.0f);

    pipe->m_Shape = CPipe::kShapeRectangular;
    pipe->m_Width = 1.2f;
    pipe->m_Height = 0.6f;
    pipe->PrepareForRun(nullptr);
    // The equivalent circle of a 1.2 m by 0.6 m box lies between the two sides.
    EXPECT_GT(pipe->m_Diameter, 600.0f);
    EXPECT_LT(pipe->m_Diameter, 1200.0f);
    EXPECT_LT(pipe->m_AreaRatioFactor, 1.0f);
}

// ----- After the run

class PipeOscillationTest : public PipeRunTest {
protected:
    static constexpr int kSteps = 40;

    // A pipe holding one storm's flows (m³/s) with the given peak.
    static std::unique_ptr<CPipe> PipeWithFlows(const std::vector<std::vector<float>>& storms)
    {
        auto pipe = Pipe();
        g_RunStormCount = static_cast<int>(storms.size());
        pipe->AllocatePeakArrays(g_RunStormCount + 1);
        for (std::size_t i = 0; i < storms.size(); ++i) {
            auto* series = new float[storms[i].size()];
            float peak = 0.0f;
            for (std::size_t j = 0; j < storms[i].size(); ++j) {
                series[j] = storms[i][j];
                peak = std::max(peak, series[j]);
            }
            pipe->m_StormSeries.AddTail(series);
            pipe->m_PeakFlow[i] = peak;
            g_StepCounts[i] = static_cast<int>(storms[i].size());
        }
        return pipe;
    }
    // Flows alternating between high and low every step.
    static std::vector<float> Oscillating(float high, float low)
    {
        std::vector<float> flows(kSteps);
        for (int j = 0; j < kSteps; ++j) flows[j] = j % 2 ? high : low;
        return flows;
    }
    // One spike of 0.2, then deep swings between 0.055 and 0, whose tops stay below 0.3 of the peak.
    static std::vector<float> Ripples()
    {
        std::vector<float> flows = Oscillating(0.055f, 0.0f);
        flows[1] = 0.2f;
        return flows;
    }
    // One smooth rise to the peak and fall.
    static std::vector<float> Smooth(float peak)
    {
        std::vector<float> flows(kSteps);
        for (int j = 0; j < kSteps; ++j) flows[j] = peak * (1.0f - std::fabs(j - 15.0f) / 25.0f);
        return flows;
    }
};

TEST_F(PipeOscillationTest, AnOscillatingPipeIsMarked)
{
    // Two deep swings at the peak weigh as much as many smaller ones.
    std::vector<float> swings(kSteps, 0.05f);
    swings[10] = swings[12] = 0.2f;
    for (const std::vector<float>& flows : {Oscillating(0.2f, 0.05f), Oscillating(0.2f, 0.12f), swings}) {
        auto pipe = PipeWithFlows({flows});
        g_OscillationFoundFlag = 0;
        EXPECT_TRUE(pipe->CheckFlowOscillation());
        EXPECT_EQ(pipe->m_OscillationFlag, 1);
        EXPECT_EQ(g_OscillationFoundFlag, 1);
        // A marked pipe is not tested again.
        EXPECT_FALSE(pipe->CheckFlowOscillation());
    }
}

TEST_F(PipeOscillationTest, SteadyOrSlowFlowsAreNotMarked)
{
    struct Case {
        const char* what;
        std::vector<std::vector<float>> storms;
    };
    // 0.005 m³/s through a 300 mm barrel is 0.07 m/s, too slow for the check.
    const Case cases[] = {
        {"one smooth hydrograph", {Smooth(0.2f)}},
        {"smooth hydrographs in two storms", {Smooth(0.2f), Smooth(0.1f)}},
        {"oscillating below 0.15 m/s", {Oscillating(0.005f, 0.001f)}},
        {"small ripples", {Oscillating(0.2f, 0.19f)}},
        {"ripples far below the peak", {Ripples()}},
    };
    for (const Case& c : cases) {
        auto pipe = PipeWithFlows(c.storms);
        g_OscillationFoundFlag = 0;
        EXPECT_FALSE(pipe->CheckFlowOscillation()) << c.what;
        EXPECT_EQ(pipe->m_OscillationFlag, 0) << c.what;
        EXPECT_EQ(g_OscillationFoundFlag, 0) << c.what;
    }
}

TEST_F(PipeOscillationTest, EnsemblesOfStormsAreNotTested)
{
    g_EnsembleMode = 1;
    g_StormSelectionMode = 0;
    auto pipe = PipeWithFlows({Oscillating(0.2f, 0.05f)});
    EXPECT_FALSE(pipe->CheckFlowOscillation());
    g_StormSelectionMode = 2;
    EXPECT_TRUE(pipe->CheckFlowOscillation());
}

TEST_F(PipeRunTest, TravelTimeAtNoLessThanThreeMetresASecond)
{
    // 300 m of 300 mm pipe at 0.1 % flows well below 3 m/s: 300 / 3 / 60 minutes; flat, the same.
    for (float fall : {0.3f, 0.0f}) {
        auto pipe = Pipe();
        pipe->m_Length = 300.0f;
        pipe->m_UpstreamInvert = 10.0f + fall;
        pipe->m_DownstreamInvert = 10.0f;
        EXPECT_FLOAT_EQ(pipe->GetTravelTime(), 300.0f / 3.0f / 60.0f) << fall;
    }
    // Steep, the pipe flows faster; the velocity is that of one barrel.
    auto pipe = Pipe();
    pipe->m_Length = 300.0f;
    pipe->m_UpstreamInvert = 40.0f;
    pipe->m_DownstreamInvert = 10.0f;
    const float single = pipe->GetTravelTime();
    EXPECT_LT(single, 300.0f / 3.0f / 60.0f);
    EXPECT_GT(single, 0.0f);
    pipe->m_Barrels = 2;
    EXPECT_FLOAT_EQ(pipe->GetTravelTime(), single);
}

TEST_F(PipeRunTest, RoutingLagIsResetToOneStep)
{
    auto pipe = Pipe();
    pipe->m_RoutingLag = 7;
    pipe->ResetRoutingLagForRun();
    EXPECT_EQ(pipe->m_RoutingLag, 1);
}

} // namespace
