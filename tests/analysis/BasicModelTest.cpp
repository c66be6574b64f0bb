// The basic hydraulic model on real pits and pipes: a drowned chain of pits whose grade lines come
// from the pressure solution, checked against a hand calculation.

#include "PitPipeFixture.h"

#include "analysis/NetworkAnalysis.h"
#include "analysis/RunCommands.h"

#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "platform/Text.h"
#include "solvers/Globals.h"
#include "structures/Pit.h"

#include <cmath>

namespace {

class BasicModelTest : public PitPipeRunTest {
public:
    // The drowned chain with Manning's n and one steady storm of 10 minutes chosen for the major
    // storms. Returns Pit2.
    CPit* BuildSteadyChain(CPit*& pit1)
    {
        g_FrictionFormula = 1;
        const DrownedChain chain = AddDrownedChain(10.0f);
        g_EnsembleMode = 0;
        g_MajorStormChoice = 0;
        pit1 = chain.pit1;
        return chain.pit2;
    }
};

TEST_F(BasicModelTest, ADrownedChainOfPitsFollowsTheHandBackwaterCalculation)
{
    // Pit1 -> P1 -> Pit2 -> P2 -> Out, each pipe 50 m of 300 mm at Manning n 0.013, 0.05 m³/s of
    // base flow entering each pit, the outlet held at 101.0 (above both soffits, so both pipes run
    // full). Full-pipe Manning friction: hf = n² L V² / R^(4/3), R = D / 4 = 0.075,
    // R^(4/3) = 0.031622, A = 0.0706858 m²; entry loss Ku V² / 2g with Ku = 1.5.
    //   P2, Q = 0.10: V² = 2.001405, hf = 0.000169 × 50 × 2.001405 / 0.031622 = 0.53481,
    //                 entry = 1.5 × 2.001405 / 19.62 = 0.15301; Pit2 = 101 + 0.68782 = 101.6878.
    //   P1, Q = 0.05: V² = 0.500351, hf = 0.13370, entry = 0.03825; Pit1 = 101.6878 + 0.17195
    //                 = 101.8598.
    CPit* pit1 = nullptr;
    CPit* pit2 = BuildSteadyChain(pit1);
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    EXPECT_EQ(services.Messages().Count(), 0);
    ASSERT_EQ(g_ResultsAvailable, 1);
    // The solver's Chezy-Manning law (4.66 n² L Q² / D^5.33 in feet) rounds the SI constant
    // 10.29 and the exponent 16/3: a few millimetres here.
    EXPECT_NEAR(pit2->m_HighestLevelPerStorm[0], 101.6878f, 0.005f);
    EXPECT_NEAR(pit1->m_HighestLevelPerStorm[0], 101.8598f, 0.005f);
    EXPECT_EQ(driver.m_Summary.unconvergedSolutions, 0);
}

} // namespace

namespace {

TEST_F(BasicModelTest, PitsFullToTheirSurfaceInThePressureNetworkCreateNoWater)
{
    // The chain above with its surfaces below the grade line of the flows (Pit1 101.75 against its
    // 101.86, Pit2 101.6 against 101.69) and the flows arriving at the surface of pits without a
    // ponding limit: the pits stand at their surfaces and the pressure network passes what it can of
    // what reaches them. Nothing may leave the outlet pipe faster than the 0.05 + 0.05 = 0.10 m³/s
    // that arrives, and what it does not pass stays in the pits' ponds: the 0.1 m³/s that enters over
    // the run (every step of 0.1 minute, 6 s × 0.1 m³/s = 0.6 m³) leaves at the outlet or is held,
    // none is lost, within 0.5 %. Before, what the pits could not pass vanished (13.3 of 208.8 m³).
    g_FrictionFormula = 1;
    CPit* pit1 = AddPit("Pit1", 0.05f);
    CPit* pit2 = AddPit("Pit2", 0.05f);
    for (CPit* pit : {pit1, pit2}) {
        pit->m_PitKind = CPit::kIlludas;
        pit->m_BaseFlowOn = 1;
    }
    pit1->m_SurfaceLevelText = "101.75";
    pit2->m_SurfaceLevelText = "101.6";
    Node* out = AddNode("Out");
    out->m_SurfaceLevelText = "105";
    out->m_OutletLevels.AddTail(new float(101.0f));
    AddPipe(pit1, pit2, 100.2f, 100.1f);
    CPipe* last = AddPipe(pit2, out, 100.0f, 99.9f);
    AddStorm("Steady", 30.0f);
    g_EnsembleMode = 0;
    g_MajorStormChoice = 0;
    CRunDriver driver(nullptr);
    driver.OnAnalyseMajorBasic();
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_LE(last->m_PeakFlow[0], 0.1001f);
    EXPECT_GT(last->m_PeakFlow[0], 0.09f);
    ASSERT_EQ(driver.m_Summary.waterBalances.size(), 1u);
    const StormWaterBalance& balance = driver.m_Summary.waterBalances[0];
    const float dt = GetRunStorm(0)->m_ComputationStep;
    const double steps = balance.nodeInflow / (0.1 * dt * 60.0);
    EXPECT_NEAR(steps, std::round(steps), 1e-4);
    EXPECT_GE(steps, 30.0 / dt);
    EXPECT_DOUBLE_EQ(balance.lost, 0.0);
    EXPECT_GT(balance.stored, 1.0);
    EXPECT_NEAR(balance.outflow + balance.stored, balance.nodeInflow, 0.005 * balance.nodeInflow);
}

} // namespace

namespace {

TEST_F(BasicModelTest, SolutionsThatDoNotConvergeAreCountedPerStormAndReported)
{
    // Pit1 -> Pit2 -> Out with the pits' surfaces at 100.5. "Free" holds the outlet at 99.0, below
    // the outlet pipe's invert of 99.9: the pipes run free and every solution converges. "Drowned"
    // holds it at 101.0, half a metre above both surfaces: the water of the outlet stands in the
    // pipes and spills from the pits, and the pressure solutions of its steps stop at the solver's
    // trial limit. The count belongs to "Drowned" alone, in a sequential and in a parallel run.
    g_FrictionFormula = 1;
    CPit* pit1 = AddPit("Pit1", 0.01f);
    CPit* pit2 = AddPit("Pit2", 0.01f);
    pit1->m_SurfaceLevelText = "100.5";
    pit2->m_SurfaceLevelText = "100.5";
    Node* out = AddNode("Out");
    out->m_SurfaceLevelText = "105";
    out->m_OutletLevels.AddTail(new float(99.0f));
    out->m_OutletLevels.AddTail(new float(101.0f));
    AddPipe(pit1, pit2, 100.2f, 100.1f);
    AddPipe(pit2, out, 100.0f, 99.9f);
    AddStorm("Free", 20.0f);
    AddStorm("Drowned", 20.0f);
    g_EnsembleMode = 0;
    g_MajorStormChoice = 0;
    g_UseMultiCore = 1;
    for (const int parallel : {0, 1}) {
        services.Messages().Clear();
        CRunDriver driver(nullptr);
        driver.m_ParallelBasicModel = parallel;
        driver.m_ThreadCount = 2;
        driver.OnAnalyseMajorBasic();
        const RunSummary& summary = driver.m_Summary;
        ASSERT_EQ(summary.unconvergedByStorm.size(), 2u) << parallel;
        EXPECT_EQ(summary.unconvergedByStorm[0], 0) << parallel;
        EXPECT_GT(summary.unconvergedByStorm[1], 0) << parallel;
        EXPECT_EQ(summary.unconvergedSolutions, summary.unconvergedByStorm[1]) << parallel;
        EXPECT_LE(summary.unconvergedSolutions, summary.pressureSolutions) << parallel;
        // The run keeps its results (the last trial is taken) and says which storm it was.
        EXPECT_EQ(g_ResultsAvailable, 1) << parallel;
        const int n = summary.unconvergedSolutions;
        EXPECT_EQ(services.Messages().CountOf(Format("WARNING: The pressure calculations stopped at their trial limit "
                                                     "without converging in %d solutions (Drowned: %d).  Check the "
                                                     "levels near surcharged pipes.",
                                                     n, n)),
                  1)
            << parallel;
    }
}

} // namespace

namespace {

TEST_F(BasicModelTest, SensitivityTestingRepeatsTheMajorStormAnalysis)
{
    // The steady chain of the first test: OK in the sensitivity dialog runs the major storms with
    // the hydraulic model the project holds (here the basic model) as the sensitivity run.
    CPit* pit1 = nullptr;
    BuildSteadyChain(pit1);
    g_UnsteadyHydraulics = 0;
    g_LiteHydraulics = 0;
    g_RunPurpose = 8;
    services.Dialogs().RegisterDialog("CSensitivityDlg", [](CDialogData&) { return IDOK; });
    CRunDriver driver(nullptr);
    ASSERT_TRUE(RunSensitivityTesting(driver));
    EXPECT_EQ(services.Messages().Count(), 0);
    ASSERT_EQ(g_ResultsAvailable, 1);
    EXPECT_EQ(g_RunPurpose, 7);
    EXPECT_EQ(g_SensitivityRun, 1);
    EXPECT_EQ(g_RunStormSet, 1);
    EXPECT_EQ(g_UnsteadyHydraulics, 0);
    EXPECT_NEAR(pit1->m_HighestLevelPerStorm[0], 101.8598f, 0.005f);
}

} // namespace
