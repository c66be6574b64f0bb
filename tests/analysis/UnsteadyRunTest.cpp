// Lite and full unsteady runs from the Analyse commands to stored results: the model build from the
// elements, the storm's steps through the dynamic-wave engine, the results in the elements' per-storm
// arrays, the failures a storm reports, and parallel runs that give the sequential run's results.

#include "RunCommands.h"
#include "RunFixture.h"
#include "ShippedFiles.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "analysis/RunDriver.h"
#include "analysis/UnsteadyAnalysis.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Scripted.h"
#include "platform/SharedSeries.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "solvers/UnsteadyNetworkData.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class UnsteadyRunTest : public DocumentRunTest {
protected:
    // Every pit of the generated network an on-grade inlet that captures all the flow that reaches
    // it (its capture table takes every approach flow whole up to 1 m³/s; a run refuses unlimited
    // inlets).
    void GiveEveryPitAFullInlet()
    {
        const int family = AddFullCaptureInletFamily();
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (auto* pit = dynamic_cast<CPit*>(e)) {
                pit->m_PitKind = CPit::kOnGrade;
                pit->m_FamilyIndex = family;
                pit->m_SizeIndex = 0;
            }
    }

    // Draws the link from one node to the other and adds it to the network.
    static void Join(CConveyance* link, Node* from, Node* to)
    {
        link->m_IsLink = 1;
        JoinLink(*link, from, to);
        g_ShapeList->AddShape(link);
    }

    // The integral (m³) of a per-step flow series of count values at step dt minutes (trapezoids).
    static double Volume(const float* series, int count, float dt)
    {
        double v = 0.0;
        for (int k = 1; k < count; ++k) v += 0.5 * (series[k - 1] + series[k]) * dt * 60.0;
        return v;
    }

    // The run's first storm keeps its water within 0.1 %: what the sub-catchments gave (their runoff
    // series over the storm's steps) = what left at the outfalls + what the model holds at the end +
    // what flooded.
    static void ExpectRunoffBalance(const RunSummary& summary)
    {
        const CStorm* storm = g_StormList.GetHead();
        const float dt = storm->m_StorageStep;
        const int count = g_StepCounts[0];
        double in = 0.0;
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (const auto* catchment = dynamic_cast<const CCatchment*>(e))
                in += Volume(StoredSeries(catchment->m_CurrentSeries).Values(), count, dt);
        const double out = summary.outfallVolumes.at(0);
        const double stored = summary.endStoredVolumes.at(0);
        const double flooded = summary.floodedVolumes.at(0);
        ASSERT_GT(in, 10.0);
        EXPECT_NEAR((out + stored + flooded) / in, 1.0, 0.001)
            << "in " << in << " m³, out " << out << " m³, stored " << stored << " m³, flooded " << flooded << " m³";
    }

    // What leaves the generated network over the storm (m³): through P1 into the outlet and over the
    // overflow route OF1 beside it.
    double OutletVolume(int count, float dt) const
    {
        const StoredSeries overRoute(Find<CConveyance>("OF1")->m_CurrentSeries);
        EXPECT_NE(overRoute.Values(), nullptr);
        return Volume(StoredSeries(Find<CPipe>("P1")->m_CurrentSeries).Values(), count, dt) +
               (overRoute ? Volume(overRoute.Values(), count, dt) : 0.0);
    }
};

// ---------------------------------------------------------------------------------------------
// The generated dendritic network

TEST_F(UnsteadyRunTest, FullAndLiteRunsOfPitsAndPipesCompleteWithResultsAtEveryElement)
{
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, 6, 1);
        GiveEveryPitAFullInlet();
        services.Messages().Clear();
        const RunSummary summary = Run(model);
        EXPECT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        EXPECT_EQ(summary.stormsFailed, 0);
        ASSERT_EQ(g_RunStormCount, 1);
        for (int i = 1; i <= 6; ++i) {
            const auto* pipe = Find<CPipe>("P" + std::to_string(i));
            ASSERT_NE(pipe, nullptr);
            ASSERT_GE(pipe->m_ResultCount, 1);
            // Every pit's sub-catchment gives about 0.03 m³/s at the storm's peak; each pipe carries
            // at least its own pit's peak and never more than all the pits upstream could give.
            EXPECT_GT(pipe->m_PeakFlow[0], 0.005f) << pipe->GetName();
            EXPECT_LT(pipe->m_PeakFlow[0], 6 * 0.06f) << pipe->GetName();
            const auto* pit = Find<Node>("Pit" + std::to_string(i));
            ASSERT_FALSE(pit->m_HighestLevelPerStorm.empty());
            // The water stays in the pit: above its outlet invert, below its surface.
            EXPECT_GT(pit->m_HighestLevelPerStorm[0], pipe->m_UpstreamInvert);
            EXPECT_LT(pit->m_HighestLevelPerStorm[0], std::stof(pit->m_SurfaceLevelText));
        }
    }
}

// Mass balance over the storm: what the pits take in reaches the outlet once the network has drained
// (no storage or flooding in this network), within 0.1 %. In: 6 pits × ½ × 3600 s × 0.03 m³/s
// = 324 m³. The storm of the speed measurements lasts 120 minutes, so the run lasts as long as the
// engine's benchmark: (120 + 5) × 1.5 = 187.5 minutes.
TEST_F(UnsteadyRunTest, WhatThePitsTakeInLeavesAtTheOutletWithinAThousandth)
{
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, 6, 1);
        UseTriangularPitInflows();
        ASSERT_TRUE(Run(model).completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        ASSERT_NE(GetRunStorm(0), nullptr);
        EXPECT_NEAR(g_StepCounts[0] * GetRunStorm(0)->m_ComputationStep, 187.5, 1e-3);
        const CStorm* storm = g_StormList.GetHead();
        const double out = OutletVolume(g_StepCounts[0], storm->m_StorageStep);
        EXPECT_NEAR(out / 324.0, 1.0, 0.001) << "out " << out << " m³";
    }
}

// A run of one storm on one thread shows its progress in whole percents that only rise, each text
// the driver's own sentence followed by one step of the bar (the driver writes the text into a
// buffer it keeps, so that the storm's steps allocate nothing).
TEST_F(UnsteadyRunTest, AStormOnOneThreadShowsItsProgressInRisingWholePercents)
{
    GenerateDendriticProject(document, 6, 1);
    UseTriangularPitInflows();
    ASSERT_TRUE(Run("full").completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
    const std::vector<std::string> calls = services.Progress().ProgressBarCalls();
    int texts = 0;
    int last = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].rfind("Text ", 0) != 0) continue;
        ++texts;
        const int percent = last + 1;   // the least the next can be
        int shown = -1;
        for (int p = percent; p <= 100 && shown < 0; ++p)
            if (calls[k] == "Text \"Running hydraulics for 1 storm, " + std::to_string(p) +
                                "% complete.  Press ESC to terminate run.\"")
                shown = p;
        ASSERT_GE(shown, percent) << calls[k] << " after " << last << "%";
        ASSERT_LT(k + 1, calls.size());
        EXPECT_EQ(calls[k + 1], "Step");
        last = shown;
    }
    // The storm runs 187.5 minutes: its progress is shown at many of its percents.
    EXPECT_GE(texts, 20);
    EXPECT_GE(last, 90);
}

// The same with the sub-catchments' runoff through on-grade inlets that capture it all: in = out +
// what the model still holds at the end + what flooded, within 0.1 %. The runoff reaches each pit's
// surface node and passes its inlet structure into the pit, whose pipe falls 0.05 m into the next
// pit; the pits' depths found from the pipes' surface areas alone lost 0.28 % of it on the way.
// The generated sag pits (a run refuses Illudas pits in the unsteady models), whose inlets take
// 0.5 m³/s at 50 mm of ponding and spill over routes to the next pit, keep it the same way.
// Out is what the outfalls took in (at P1 and at the end of OF1): the pipes' flows alternate by
// about 1 % from one model step to the next, and P1's stored flows, taken every ten model steps,
// catch one side of it (their trapezoidal sum was 0.66 % short with the sag pits, 0.08 % over with
// the on-grade inlets).
TEST_F(UnsteadyRunTest, WhatTheSubCatchmentsGiveLeavesAtTheOutletWithinAThousandth)
{
    for (const bool sag : {false, true})
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        SCOPED_TRACE(sag ? "generated sag pits" : "on-grade pits");
        GenerateDendriticProject(document, 6, 1);
        if (!sag) GiveEveryPitAFullInlet();
        const RunSummary summary = Run(model);
        ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        // Water the inlets have not taken yet stays on the pits' surfaces at the end of the storm.
        ASSERT_NO_FATAL_FAILURE(ExpectRunoffBalance(summary));
    }
}

// A generated network of 200 pits, each pipe arriving 0.05 m above the invert of the pit it enters,
// keeps its water in both models: in = 200 pits × ½ × 3600 s × 0.03 m³/s = 10,800 m³ = out at P1 +
// what the model holds at the end + what flooded, within 0.1 %. The pipes that fall into their pits
// lend their whole surface to their upstream pits while they run free and half of it once drowned,
// at other depths as the pits fill than as they empty; the depths found from those areas alone lost
// 0.3 % of the water here (3.8 % at 500 pits, 18 % at 2,000).
TEST_F(UnsteadyRunTest, GeneratedNetworkOfHundredsOfPitsKeepsItsWaterBalance)
{
    constexpr int kPits = 200;
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, kPits, 1);
        UseTriangularPitInflows();
        const RunSummary summary = Run(model);
        ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        const CStorm* storm = g_StormList.GetHead();
        const double in = kPits * 54.0;
        const double out = Volume(StoredSeries(Find<CPipe>("P1")->m_CurrentSeries).Values(), g_StepCounts[0], storm->m_StorageStep);
        const double stored = summary.endStoredVolumes.at(0);
        const double flooded = summary.floodedVolumes.at(0);
        EXPECT_NEAR((out + stored + flooded) / in, 1.0, 0.001)
            << "out " << out << " m³, stored " << stored << " m³, flooded " << flooded << " m³";
    }
}

// The level at the entry of a pipe that leaves a pit is the pit's level less the entry loss; with
// the outlet held 0.2 m above P2's top the pit stands above it and the pipe runs full, and the loss
// is Ku v² / 2g, v = q / (π d² / 4), with the pit's Ku (1.5) and the pipe's flow q at the step (a
// plain node would pass its level as it stands).
TEST_F(UnsteadyRunTest, PipeLeavingAPitStartsBelowThePitLevelByItsEntryLoss)
{
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, 3, 1);
        UseTriangularPitInflows();
        Find<Node>("Out")->m_OutletLevels.AddTail(new float(Find<CPipe>("P2")->GetUpstreamObvert() + 0.2f));
        ASSERT_TRUE(Run(model).completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        const auto* pipe = Find<CPipe>("P2");
        const auto* pit = Find<CPit>("Pit2");
        ASSERT_EQ(pit->m_Ku, 1.5f);
        const double area = 3.14159265 * pipe->m_Diameter * pipe->m_Diameter / 4.0e6;
        int checked = 0;
        const StoredSeries flows(pipe->m_CurrentSeries);
        const StoredSeries levels(pit->m_LevelSeries);
        for (int k = 0; k < g_StepCounts[0] && static_cast<std::size_t>(k) < pipe->m_RunUpstreamLevels.size(); ++k) {
            const double q = flows.Values()[k];
            const double v = q / area;
            const double loss = v < 0.01 ? 0.0 : 1.5 * v * v / (2.0 * 9.8);
            EXPECT_NEAR(pipe->m_RunUpstreamLevels[static_cast<std::size_t>(k)], levels.Values()[k] - loss, 2e-4) << k;
            if (loss > 0.01) ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

// The run flags of a pit: none where the water stays in the pits; an on-grade pit without an
// overflow route (the full model asks a route of every sag pit, not of on-grade pits) whose inflow
// (2 m³/s at the surface, where its 300 mm pipe takes about 0.1) fills it to the surface is flagged
// for its freeboard (level within g_MinPitFreeboard of the surface) and for the water it loses:
// what its pit cannot take has nowhere to go.
TEST_F(UnsteadyRunTest, PitsAreFlaggedForFreeboardAndLostWater)
{
    for (const bool flooded : {false, true}) {
        SCOPED_TRACE(flooded ? "flooded" : "quiet");
        GenerateDendriticProject(document, 3, 1);
        GiveEveryPitAFullInlet();
        UseTriangularPitInflows();
        auto* pit3 = Find<CPit>("Pit3");
        if (flooded) {
            auto* route = Find<CConveyance>("OF3");
            ASSERT_NE(route, nullptr);
            g_ShapeList->RemoveShape(route);
            delete route;
            pit3->m_UserInflowOn = 1;
            pit3->m_InflowHydrograph.m_Pattern = {0.0f, 2.0f, 0.0f};
        }
        ASSERT_TRUE(Run("full").completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        // (The pit below Pit3 takes the surcharged flow of P3 and may fill too.)
        for (const char* name : flooded ? std::vector<const char*>{"Pit3"} : std::vector<const char*>{"Pit1", "Pit2", "Pit3"}) {
            SCOPED_TRACE(name);
            const auto* pit = Find<CPit>(name);
            EXPECT_EQ(pit->m_CapacityLimited, flooded ? 1 : 0);
            EXPECT_EQ(pit->m_WaterLost, flooded ? 1 : 0);
            EXPECT_EQ(pit->m_SurfaceOverflow, 0);
        }
    }
}

// A sealed sag pit of a lite run stands 100 m above its surface in the model; its pond level is the
// ponding depth of the water it holds (none: its lid lets nothing in) above its surface level, not
// the model's level 100 m up.
TEST_F(UnsteadyRunTest, SealedSagPitOfALiteRunKeepsItsPondAtItsSurface)
{
    GenerateDendriticProject(document, 3, 1);
    GiveEveryPitAFullInlet();
    UseTriangularPitInflows();
    auto* pit = Find<CPit>("Pit3");
    pit->m_PitKind = CPit::kSag;
    pit->m_FullDepth = 0.3f;
    pit->m_Coefficients[3] = 5.0f;
    pit->BoltDownLid() = 1;
    ASSERT_TRUE(Run("lite").completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
    const float surface = pit->SurfaceLevelForRun();
    const StoredSeries tailwater(pit->m_SeriesC);
    ASSERT_TRUE(tailwater);
    for (int k = 0; k < g_StepCounts[0]; ++k) EXPECT_NEAR(tailwater.Values()[k], surface, 1e-4f) << k;
}

// ---------------------------------------------------------------------------------------------
// Parallel storms

// Three storms on three threads, each on its own run object and working copies, give exactly the
// per-storm arrays of the same storms run one after the other.
TEST_F(UnsteadyRunTest, ParallelStormsGiveTheSequentialRunsPerStormArrays)
{
    // A pipe's peak profile is the highest level at each of its points over all the storms, whether
    // the storms ran one after the other or side by side.
    struct Results {
        std::vector<float> peaks, levels, profiles;
        std::vector<std::vector<float>> series;
    };
    auto take = [&] {
        Results r;
        for (int i = 1; i <= 6; ++i) {
            const auto* pipe = Find<CPipe>("P" + std::to_string(i));
            const auto* pit = Find<Node>("Pit" + std::to_string(i));
            if (pipe->m_MaxLevels) r.profiles.insert(r.profiles.end(), pipe->m_MaxLevels, pipe->m_MaxLevels + pipe->m_ReachCount + 1);
            for (int k = 0; k <= 3; ++k) {
                r.peaks.push_back(pipe->m_PeakFlow[k]);
                r.levels.push_back(pit->m_HighestLevelPerStorm[static_cast<std::size_t>(k)]);
            }
            int k = 0;
            for (const float* entry : pipe->m_StormSeries) {
                const StoredSeries stored(entry);
                const float* series = stored.Values();
                r.series.emplace_back(series, series + g_StepCounts[static_cast<std::size_t>(k)]);
                ++k;
            }
        }
        return r;
    };
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, 6, 3);
        GiveEveryPitAFullInlet();
        // The storms run largest first (their peaks are 134, 97 and 60 mm/h), so that the last
        // storm's profile is not the highest.
        g_MajorStormChoice = 1;
        std::fill(std::begin(g_MajorStorms), std::end(g_MajorStorms), -1);
        g_MajorStorms[0] = 2;
        g_MajorStorms[1] = 1;
        g_MajorStorms[2] = 0;
        ASSERT_TRUE(Run(model, 1).completed);
        const Results sequential = take();
        ASSERT_TRUE(Run(model, 3).completed);
        const Results parallel = take();
        EXPECT_EQ(parallel.peaks, sequential.peaks);
        EXPECT_EQ(parallel.levels, sequential.levels);
        ASSERT_EQ(sequential.profiles.size(), 12u);
        EXPECT_EQ(parallel.profiles, sequential.profiles);
        ASSERT_EQ(parallel.series.size(), sequential.series.size());
        EXPECT_EQ(parallel.series, sequential.series);
    }
}

// ---------------------------------------------------------------------------------------------
// Failures of a storm

// A pit whose records hold one structure fewer than the model build counted for it.
class PitShortOfAStructure : public CPit {
public:
    void AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters) override
    {
        CPit::AddToHydraulicModel(copyIndex, data, counters);
        --counters.links;
        --counters.structures;
    }
};

// Replaces the element of the name by the replacement (which takes its data and its links).
void Replace(const std::string& name, CPit* replacement)
{
    CPit* old = nullptr;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (e->GetName() == name) old = dynamic_cast<CPit*>(e);
    ASSERT_NE(old, nullptr);
    replacement->CopyFrom(old);
    replacement->CopyStructureData(old);
    replacement->SetName(name);
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next) {
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            if (link->m_UpstreamNode == old) link->m_UpstreamNode = replacement;
            if (link->m_DownstreamNode == old) link->m_DownstreamNode = replacement;
        }
        if (auto* catchment = dynamic_cast<CCatchment*>(e); catchment && catchment->m_Node == old)
            catchment->m_Node = replacement;
    }
    g_ShapeList->RemoveShape(old);
    delete old;
    g_ShapeList->AddShape(replacement);
}

TEST_F(UnsteadyRunTest, RecordsThatDisagreeWithTheCountsStopTheStormWithTheirCode)
{
    GenerateDendriticProject(document, 2, 1);
    Replace("Pit2", new PitShortOfAStructure());
    const RunSummary summary = Run("full");
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(summary.stormsFailed, 1);
    EXPECT_EQ(services.Messages().CountOf("Error 5 in setting up the hydraulic model.  Please contact Merelane."), 1);
    EXPECT_EQ(g_ResultsAvailable, 0);
}

// P1 of the generated network ends at a plain node "N1", from which an irregular channel "C1" 50 m
// long carries the water to the outlet in a V 1 m wide and depth m deep, falling 0.5 m; the channel
// uses the section given (0-based, -1 none) in the unsteady models.
CIrregularChannel* AddChannelBelowP1(float depth, int representative)
{
    auto find = [](const std::string& name) -> cadshape* {
        for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
            if (e->GetName() == name) return e;
        return nullptr;
    };
    auto* out = dynamic_cast<Node*>(find("Out"));
    auto* p1 = dynamic_cast<CPipe*>(find("P1"));
    auto* n1 = new Node();
    n1->SetName("N1");
    n1->m_IsNode = 1;
    n1->m_X = out->m_X - 20.0;
    n1->m_Y = out->m_Y;
    n1->m_SurfaceLevelText = "12.00";
    g_ShapeList->AddShape(n1);
    // P1 keeps its levels (10 m at its end) and the channel falls on from there, so that no pipe
    // steps up into Pit1.
    p1->m_DownstreamNode = n1;

    auto* channel = new CIrregularChannel();
    channel->SetName("C1");
    channel->m_IsLink = 1;
    channel->m_Length = 50.0f;
    channel->m_UpstreamInvert = 10.0f;
    channel->m_DownstreamInvert = 9.5f;
    channel->m_ManningN = 0.03f;
    for (float invert : {10.0f, 9.5f}) {
        auto section = std::make_unique<CCrossSection>();
        section->SetPoints({0.0f, 0.5f, 1.0f}, {invert + depth, invert, invert + depth});
        section->m_MainN = "0.03";
        channel->AddSection(std::move(section));
    }
    channel->m_RepresentativeSection = representative;
    JoinLink(*channel, n1, out);
    g_ShapeList->AddShape(channel);
    return channel;
}

// The channel below P1 is a V 1 m wide: 0.05 m deep it holds at most about 0.006 m³/s at n 0.03 and
// 1 % (A = 0.025 m², R ≈ 0.025 m, 0.025 × 0.085 × 0.1 / 0.03), while the three pits pass up to
// 0.09 m³/s: the water rises above the section and the storm stops with the message naming the
// channel, whether the storm ran on the user-interface thread or in a task of a parallel run (where
// the driver shows it after the loop). No storm is taken as complete. The same channel 1 m deep
// (A = 0.5 m², R ≈ 0.22 m: about 0.6 m³/s) carries the storm: the storm fails for the water above
// the section, not for the section itself.
TEST_F(UnsteadyRunTest, AnIrregularChannelOvertoppedFailsTheStormWithItsMessageInEveryThread)
{
    const std::string text = "Error: The water level in C1 has risen above the cross section you specified.  Please "
                             "provide additional Elevation data for this cross section.";
    for (float depth : {0.05f, 1.0f}) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::to_string(depth) + " m deep, threads " + std::to_string(threads));
            GenerateDendriticProject(document, 3, 2);
            GiveEveryPitAFullInlet();
            UseTriangularPitInflows();
            AddChannelBelowP1(depth, 0);

            services.Messages().Clear();
            const RunSummary summary = Run("full", threads);
            const bool overtopped = depth < 0.5f;
            EXPECT_EQ(summary.completed, !overtopped);
            EXPECT_EQ(summary.stormsFailed >= 1, overtopped);
            EXPECT_EQ(services.Messages().CountOf(text), overtopped ? 1 : 0)
                << (services.Messages().Count() ? services.Messages().Last().text : "");
            EXPECT_EQ(g_ResultsAvailable, overtopped ? 0 : 1);
        }
    }
}

// The same channel without a representative section has no section the unsteady models can use:
// the run is refused by the checks before any storm, with the message that asks for one (1
// channel), in both models; it never reaches the overtopping message.
TEST_F(UnsteadyRunTest, AnIrregularChannelWithoutARepresentativeSectionIsRefusedBeforeTheStorms)
{
    const std::string refusal =
        "The Full Unsteady and Lite hydraulic models require different data for irregular channels.  You need to "
        "change the data for 1 channels.  You need to select a cross section as being the most representative of the "
        "entire channel and specify an upstream and downstream invert level.\n\nThe actual elevations specified for "
        "the cross section are not important.  It is the shape of the cross section that is important.  The upstream "
        "and downstream invert levels will be used to adjust the cross section elevations up or down.";
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        GenerateDendriticProject(document, 3, 2);
        GiveEveryPitAFullInlet();
        UseTriangularPitInflows();
        AddChannelBelowP1(1.0f, -1);

        services.Messages().Clear();
        const RunSummary summary = Run(model);
        EXPECT_FALSE(summary.completed);
        EXPECT_EQ(summary.stormsRun + summary.stormsFailed, 0);
        EXPECT_EQ(services.Messages().CountOf(refusal), 1);
        for (const std::string& shown : services.Messages().Texts())
            EXPECT_EQ(shown.find("has risen above the cross section"), std::string::npos) << shown;
        EXPECT_EQ(g_ResultsAvailable, 0);
    }
}

// The outlet's fixed level lies below the invert of the pipe that reaches it (10 m in the generated
// network): the storm stops, naming the 1-based storm and that invert.
TEST_F(UnsteadyRunTest, AFixedOutletLevelBelowTheLowestIncomingInvertStopsTheStorm)
{
    GenerateDendriticProject(document, 2, 1);
    Find<Node>("Out")->m_OutletLevels.AddTail(new float(9.5f));
    const RunSummary summary = Run("full");
    EXPECT_FALSE(summary.completed);
    EXPECT_EQ(services.Messages().CountOf("Error:  At Out you have specified an unrealistic (low) fixed water level for "
                                          "storm 1.  Please specify a level above 10 or specify discharges freely to "
                                          "atmosphere."),
              1);
}

// A fixed outlet level above the pipe's invert is accepted and every node below it starts full to
// that level: the outlet's level series holds it from the first step.
TEST_F(UnsteadyRunTest, AFixedOutletLevelFillsTheNetworkBelowItFromTheStart)
{
    GenerateDendriticProject(document, 2, 1);
    Find<Node>("Out")->m_OutletLevels.AddTail(new float(10.2f));
    const RunSummary summary = Run("full");
    ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
    EXPECT_NEAR(Find<Node>("Out")->m_HighestLevelPerStorm[0], 10.2f, 1e-3f);
    // Pit1's outlet invert is 10.05 m + 1 % of P1's length: the pit stands at least at 10.2 m.
    EXPECT_GE(Find<Node>("Pit1")->m_HighestLevelPerStorm[0], 10.2f - 1e-3f);
}

// The engine refuses a pond table whose levels fall: each storm fails with the engine's message,
// which is shown once after the storm loop, and no storm runs on an engine without a state.
TEST_F(UnsteadyRunTest, AnEngineStartUpMessageFailsEveryStormAndIsShownOnceAfterTheLoop)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        GenerateDendriticProject(document, 2, 2);
        auto* pit = Find<CPit>("Pit2");
        pit->m_PitKind = CPit::kSag;
        pit->m_HasPondTable = 1;
        // From the pit's surface, past its ponded level, but falling on the way.
        const float surface = static_cast<float>(std::atof(pit->m_SurfaceLevelText.c_str()));
        pit->m_PondElevations = {surface, surface - 0.5f, surface + 1.0f};
        pit->m_PondAreas = {0.0f, 10.0f, 20.0f};
        services.Messages().Clear();
        const RunSummary summary = Run("full", threads);
        EXPECT_FALSE(summary.completed);
        EXPECT_EQ(summary.stormsFailed, threads == 1 ? 1 : 2);
        EXPECT_EQ(g_ResultsAvailable, 0);
        int engineMessages = 0;
        for (const std::string& text : services.Messages().Texts())
            if (text.rfind("Error 5", 0) != 0 && text.find("storms failed") == std::string::npos) ++engineMessages;
        EXPECT_EQ(engineMessages, 1);
        EXPECT_EQ(services.Messages().CountOf("Error 10 in setting up the hydraulic model.  Please contact Merelane."), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// A network of structures

// The generated network of three pits, changed: Pit3 is a sag pit with a pond whose pipe P3 now
// ends in a detention basin "B1" (100 m² from 0.5 m below P3's outlet to 2 m above it), which a pump
// "PU1" empties into Pit2 (0.02 m³/s once the basin stands 0.2 m deep). Every pit's inlet captures
// all the flow; every pit takes the triangular inflow of 54 m³.
class UnsteadyStructuresTest : public UnsteadyRunTest {
protected:
    void Build(bool withPump = true)
    {
        GenerateDendriticProject(document, 3, 1);
        GiveEveryPitAFullInlet();
        UseTriangularPitInflows();
        auto* sag = Find<CPit>("Pit3");
        sag->m_PitKind = CPit::kSag;
        sag->m_FullDepth = 0.3f;
        sag->m_Coefficients[3] = 5.0f;
        Node* pit2 = Find<Node>("Pit2");
        auto* p3 = Find<CPipe>("P3");
        const float floor = p3->m_DownstreamInvert - 0.5f;

        basin = new CDetentionBasin();
        basin->SetName("B1");
        basin->m_IsNode = 1;
        basin->m_X = pit2->m_X + 30.0;
        basin->m_Y = pit2->m_Y + 30.0;
        basin->m_SurfaceLevelText = Format("%.2f", floor + 2.5f);
        basin->m_OutletType = CDetentionBasin::kOutletNone;
        basin->m_StorageLevels = {floor, floor + 2.5f};
        basin->m_StorageValues = {100.0f, 100.0f};
        p3->m_DownstreamNode = basin;
        g_BasinStorageByArea = 1;
        g_ShapeList->AddShape(basin);
        if (!withPump) return;

        pump = new CPump();
        pump->SetName("PU1");
        // The pump cuts in 50 mm above the basin's floor (a run refuses a pump that starts at the floor).
        pump->SetPumpTable(std::vector<std::string>{Format("%.2f", floor + 0.05f), Format("%.2f", floor + 0.2f),
                                                    Format("%.2f", floor + 2.5f)},
                           std::vector<std::string>{"0", "0.02", "0.02"});
        JoinBasinToPit2(pump);
    }
    // Draws the device from the basin to Pit2 and adds it to the network.
    void JoinBasinToPit2(CPump* device)
    {
        Node* pit2 = Find<Node>("Pit2");
        device->AppendVertex(pit2->m_X, pit2->m_Y);
        device->AppendVertex(basin->m_X, basin->m_Y);
        Join(device, basin, pit2);
    }
    // A weir "W1" from the basin to Pit2, 1 m long (discharge coefficient 1.7, vertical sides), its
    // crest at the level (to the centimetre).
    void AddWeirToPit2(float crest)
    {
        auto* weir = new CWeir();
        weir->SetName("W1");
        weir->m_WeirType = kWeirRectangularTransverse;
        weir->m_WeirCrestLength = "1";
        weir->m_Cdisch = "1.7";
        weir->m_SideSlope = "0";
        weir->m_WeirCrestLevel = Format("%.2f", crest);
        weir->m_CrestLevel = static_cast<float>(std::atof(weir->m_WeirCrestLevel.c_str()));
        weir->m_UpstreamInvert = weir->m_CrestLevel;
        weir->m_DownstreamInvert = weir->m_CrestLevel;
        JoinBasinToPit2(weir);
    }
    // Runs the model over the storm and checks its water balance within 0.1 %: in = 3 pits × ½ ×
    // 3600 s × 0.03 m³/s = 162 m³ = out at P1 and over OF1 + what the model holds at the end + what
    // flooded. Out is what the outfalls took in: P1's stored flows, taken every ten model steps,
    // catch one side of the pipes' step-to-step alternation (0.08 % over in the run of the basin
    // and pump).
    void ExpectWaterBalance(const std::string& model)
    {
        services.Messages().Clear();
        const RunSummary summary = Run(model);
        ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        const double out = summary.outfallVolumes.at(0);
        const double stored = summary.endStoredVolumes.at(0);
        const double flooded = summary.floodedVolumes.at(0);
        EXPECT_NEAR((out + stored + flooded) / 162.0, 1.0, 0.001)
            << "out " << out << " m³, stored " << stored << " m³, flooded " << flooded << " m³";
    }
    CDetentionBasin* basin = nullptr;
    CPump* pump = nullptr;
};

// The model of every element kind of the network builds in both models and the storm runs; the
// water balance over the storm holds within 0.1 %: in = 3 pits × 54 m³ = 162 m³; out at P1 and over
// OF1, plus what the basin (below the pump's start) and the rest of the model hold at the end.
TEST_F(UnsteadyStructuresTest, BasinPumpAndSagPitRunAndKeepTheWaterBalance)
{
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        Build();
        ExpectWaterBalance(model);
        if (HasFailure()) return;
        // The pump carried at most its 0.02 m³/s.
        EXPECT_GT(Find<CPump>("PU1")->m_PeakFlow[0], 0.015f);
        EXPECT_LT(Find<CPump>("PU1")->m_PeakFlow[0], 0.0201f);
    }
}

// The basin of the fixture above, 20 m² in plan, spills over a weir to Pit2 in place of the pump:
// a rectangular transverse crest 1 m long, Cdisch 1.7. In = 3 pits × ½ × 3600 s × 0.03 m³/s =
// 162 m³; it leaves at P1 or over OF1 or stays in the model, and out + stored + flooded = in within
// 0.1 %.
// With the crest above Pit2's invert the basin spills to the pit; with the crest 0.8 m below it
// the pit's water falls back over the weir into the basin, and an empty pit must give none:
// before, the empty pit fed the weir 1.7 × 1 × 0.81^1.5 ≈ 1.24 m³/s and the run came out with
// 2.4 times its inflow. Weirs are links of the full model only.
TEST_F(UnsteadyStructuresTest, ABasinSpillingOverAWeirToAPitKeepsTheWaterBalance)
{
    struct Case {
        const char* name;
        float crestAbovePitInvert;   // m
    };
    for (const Case& c : {Case{"crest above the pit's invert", 0.1f}, Case{"crest below the pit's invert", -0.81f}}) {
        SCOPED_TRACE(c.name);
        Build(false);
        basin->m_StorageValues = {20.0f, 20.0f};
        // Pit2's underground junction lies at the invert of its outgoing pipe.
        const float crest = Find<CPipe>("P2")->m_UpstreamInvert + c.crestAbovePitInvert;
        AddWeirToPit2(crest);

        ExpectWaterBalance("full");
        if (HasFailure()) return;
        EXPECT_GT(std::fabs(Find<CWeir>("W1")->m_PeakFlow[0]), 0.001f);
    }
}

// The overflow route "OFB" from Pit3 into the basin, ending 1 m above the basin's floor: a link whose
// downstream end lies above the floor, which the check of a basin the solution did not reach names.
COverflowRoute* AddRouteIntoTheBasin(CDetentionBasin& basin, Node& from, int sectionId)
{
    auto* route = new COverflowRoute();
    route->SetName("OFB");
    route->m_IsLink = 1;
    JoinLink(*route, &from, &basin);
    route->AppendVertex(basin.m_X, basin.m_Y);
    route->AppendVertex(from.m_X, from.m_Y);
    route->FindMiddleVertex();
    route->m_Length = 40.0f;
    SetRoadRouteData(*route, sectionId);
    route->m_DownstreamInvert = basin.m_StorageLevels.front() + 1.0f;
    route->FillSlopeFromInverts();
    g_ShapeList->AddShape(route);
    return route;
}

const char* const kBasinNotSolved = "ERROR:  The solution of the unsteady flow equations failed to converge at B1. This "
                                    "may be because the D/S invert level of OFB is above the basin floor.  Try lowering the "
                                    "invert level";

// A run whose solution reached the basin keeps its highest level, and the check finds nothing to
// report although OFB ends above the basin's floor.
TEST_F(UnsteadyStructuresTest, ABasinTheSolutionReachedIsNotReportedAsFailing)
{
    Build();
    AddRouteIntoTheBasin(*basin, *Find<Node>("Pit3"), Find<COverflowRoute>("OF1")->m_SectionId);
    services.Messages().Clear();
    ASSERT_TRUE(Run("full").completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
    EXPECT_GT(basin->m_HighestLevel, basin->m_StorageLevels.front());
    EXPECT_EQ(services.Messages().CountOf(kBasinNotSolved), 0);
}

// A basin that no solution reached keeps the start value of its highest level (-99999 m, set by the
// reset of the run's results): the check names it and the first link that ends above its floor, a
// route only outside the lite model, and stops there.
TEST_F(UnsteadyStructuresTest, ABasinTheSolutionDidNotReachIsReportedWithTheLinkAboveItsFloor)
{
    struct Case {
        int lite;
        int shown;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.lite);
        Build(false);
        AddRouteIntoTheBasin(*basin, *Find<Node>("Pit3"), Find<COverflowRoute>("OF1")->m_SectionId);
        g_UnsteadyHydraulics = 1;
        g_LiteHydraulics = c.lite;
        g_RunMode = 2;
        CNetworkAnalysis setUp(&document);
        ASSERT_EQ(setUp.SetUpNetwork(1, 1), 1);
        ASSERT_EQ(setUp.ResetResults(nullptr, -1), 1);
        services.Messages().Clear();
        EXPECT_EQ(ReportBasinsThatFailedToConverge(), c.shown);
        EXPECT_EQ(services.Messages().CountOf(kBasinNotSolved), c.shown);
    }
}

// A base flow that reaches the basin during the warm-up moves its starting level: every storm fails
// with the base-flow message, whichever thread ran it (each storm of the parallel run checks it
// too), and the message is shown once.
TEST_F(UnsteadyStructuresTest, BaseFlowsThatMoveABasinFailEveryStormOnEveryThread)
{
    const std::string text = "Pluvix had a problem calculating initial conditions at B1.  Baseflows and detention basins "
                             "are a bad mix.  Please change all baseflows to inflow hydrographs.";
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        Build();
        for (int s = 1; s < 3; ++s) {
            auto* storm = new CStorm(*g_StormList.GetHead());
            storm->m_Name = "Storm " + std::to_string(s + 1);
            g_StormList.AddTail(storm);
        }
        Find<CPit>("Pit3")->m_BaseFlow = 0.01f;
        services.Messages().Clear();
        const RunSummary summary = Run("full", threads);
        EXPECT_FALSE(summary.completed);
        EXPECT_EQ(summary.stormsFailed, threads == 1 ? 1 : 3);
        EXPECT_EQ(services.Messages().CountOf(text), 1);
    }
}

// The pump fixture grown to every structure an engineer meets on one street: the sag pit Pit3 drains
// into the basin B1, which the pump PU1 empties into Pit2 and which, in the full model, spills over
// the weir W1 to Pit2 once it stands 0.4 m deep (the Lite model refuses weirs); Pit2 is an on-grade pit whose inlet takes half of the flow that reaches
// it, the rest passing over its overflow route OF2 to Pit1; Pit1's pipe P1 ends at the road culvert
// C1 (one 450 mm barrel, road crest 1.5 m above its invert), whose pipe PC reaches the outlet.
// In = 3 pits × ½ × 3600 s × 0.03 m³/s = 162 m³ (the triangular pit inflows); out at the outlet +
// stored at the end + flooded = in within 0.1 %, in both models. Pit2's inflow arrives at the grate,
// so half of it (peak ½ × 0.03 m³/s) passes over OF2. Before, the lite run counted the bypass both as
// flooded and as flow along OF2: 27 m³ (½ × 54 m³) too much, in + 17 %.
TEST_F(UnsteadyStructuresTest, ANetworkOfEveryStructureKeepsTheWaterBalanceAndCarriesFlowThroughBypassAndCulvert)
{
    for (const char* model : {"full", "lite"}) {
        SCOPED_TRACE(model);
        Build();
        // Pit2's inlet takes half of every approach flow.
        Find<CPit>("Pit2")->m_FamilyIndex = AddHalfCaptureInletFamily();
        // Its inflow arrives on the road, at the grate.
        Find<CPit>("Pit2")->m_UserInflowOn = 1;

        if (std::string(model) == "full") AddWeirToPit2(basin->m_StorageLevels.front() + 0.4f);

        // P1 now ends at the node N1, 40 m short of the outlet, at its old outlet invert; a channel
        // 3 m wide at the bottom and 2 m deep runs 20 m from N1 to the culvert C1 and on 20 m to the
        // outlet, falling 0.1 m along each reach.
        Node* outlet = Find<Node>("Out");
        auto* p1 = Find<CPipe>("P1");
        const float invert = p1->m_DownstreamInvert;
        auto* n1 = new Node();
        n1->SetName("N1");
        n1->m_IsNode = 1;
        n1->m_X = outlet->m_X - 40.0;
        n1->m_Y = outlet->m_Y;
        n1->m_SurfaceLevelText = Format("%.2f", invert + 2.2f);
        g_ShapeList->AddShape(n1);
        p1->m_DownstreamNode = n1;
        p1->m_EndX = n1->m_X;
        p1->m_EndY = n1->m_Y;

        const float culvertInvert = invert - 0.1f;
        auto* culvert = new CCulvert();
        culvert->SetName("C1");
        culvert->m_IsNode = 1;
        culvert->m_X = outlet->m_X - 20.0;
        culvert->m_Y = outlet->m_Y;
        culvert->m_SurfaceLevelText = Format("%.2f", culvertInvert + 2.0f);
        culvert->m_OutletType = CDetentionBasin::kOutletCircularCulvert;
        culvert->m_OutletSize = 450.0f;
        culvert->m_OutletLength = 12.0f;
        culvert->m_OutletSlope = 1.0f;
        culvert->m_OutletManningN = 0.013f;
        culvert->m_OutletInvert = culvertInvert;
        culvert->m_ConduitCount = 1;
        culvert->m_HedCrestLevel = culvertInvert + 1.5f;
        culvert->m_HedCrestLength = 10.0f;
        culvert->m_StorageLevels = {culvertInvert, culvertInvert + 2.0f};
        culvert->m_StorageValues = {10.0f, 10.0f};
        g_ShapeList->AddShape(culvert);

        const auto channel = [&](const char* name, Node* from, Node* to, float top) {
            auto* c = new CIrregularChannel();
            c->SetName(name);
            c->m_Length = 20.0f;
            c->m_UpstreamInvert = top;
            c->m_DownstreamInvert = top - 0.1f;
            c->m_ManningN = 0.03f;
            for (float bed : {top, top - 0.1f}) {
                auto section = std::make_unique<CCrossSection>();
                section->SetPoints({0.0f, 2.0f, 5.0f, 7.0f}, {bed + 2.0f, bed, bed, bed + 2.0f});
                section->m_MainN = "0.03";
                c->AddSection(std::move(section));
            }
            c->m_RepresentativeSection = 0;
            Join(c, from, to);
        };
        channel("CH1", n1, culvert, invert);
        channel("CH2", culvert, outlet, culvertInvert);
        outlet->m_SurfaceLevelText = Format("%.2f", culvertInvert - 0.1f + 1.8f);

        ExpectWaterBalance(model);
        if (HasFailure()) return;
        EXPECT_GT(Find<CConveyance>("OF2")->m_PeakFlow[0], 0.0f);
        EXPECT_GT(Find<CConveyance>("CH2")->m_PeakFlow[0], 0.001f);
    }
}

// The Lite commands, major and minor, refuse a network that holds a weir or an orifice before the run
// begins: the one message, nothing run and the purpose of the last run kept. The full unsteady model
// takes the same network (the weir's water balance above).
TEST_F(UnsteadyStructuresTest, TheLiteCommandsRefuseWeirsAndOrifices)
{
    const std::string text = "You cannot run systems with with weirs or orifices in the Lite hydraulic model.  Please "
                             "run the Full Unsteady hydraulic model instead.";
    for (const bool orifice : {false, true}) {
        for (const bool minor : {false, true}) {
            SCOPED_TRACE(std::string(orifice ? "orifice" : "weir") + (minor ? ", minor" : ", major"));
            Build(false);
            JoinBasinToPit2(orifice ? static_cast<CPump*>(new COrifice()) : new CWeir());
            g_RunPurpose = 0;
            services.Messages().Clear();
            CRunDriver driver(&document);
            if (minor)
                driver.OnAnalyseMinorLite();
            else
                driver.OnAnalyseMajorLite();
            EXPECT_EQ(services.Messages().Texts(), std::vector<std::string>{text});
            EXPECT_EQ(g_RunPurpose, 0);
            EXPECT_EQ(driver.m_Summary.stormsRun, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The storage-step procedure of the pipes leaving pits

// The structures fixture without its pump, B1 emptying through a pit or sump ("Full capture": sag
// capacity 0.5 m³/s at 0.2 m, 10 m³/s at 1 m; its grate at B1's floor) into the pipe "PB" (300 mm,
// 20 m, leaving the sump 0.4 m below the grate and falling 0.2 m) to an outlet of its own, "Out2".
class PitOutletProcedureTest : public UnsteadyStructuresTest {
protected:
    CPipe* BuildBasinWithPitOutlet(int outletType = CDetentionBasin::kOutletPitOrSump)
    {
        Build(false);
        basin->m_OutletType = outletType;
        basin->m_PitFamilyIndex = AddFullCaptureInletFamily();
        basin->m_PitSizeIndex = 0;
        auto* pipe = new CPipe();
        pipe->SetName("PB");
        pipe->m_IsLink = 1;
        pipe->m_Length = 20.0f;
        // The pipe leaves the sump below the basin's floor, where the grate lies.
        basin->m_GrateLevel = Format("%.2f", basin->m_StorageLevels.front());
        pipe->m_UpstreamInvert = static_cast<float>(std::atof(basin->m_GrateLevel.c_str())) - 0.4f;
        pipe->m_DownstreamInvert = pipe->m_UpstreamInvert - 0.2f;
        pipe->m_Diameter = 300.0f;
        SetFixedPipeData(*pipe);
        pipe->m_DataComplete = 1;
        // An outlet of its own: a full-model outlet takes one pipe.
        auto* out = new Node();
        out->SetName("Out2");
        out->m_IsNode = 1;
        out->m_X = basin->m_X + 20.0;
        out->m_Y = basin->m_Y;
        out->m_SurfaceLevelText = Format("%.2f", pipe->m_DownstreamInvert + 1.5f);
        g_ShapeList->AddShape(out);
        Join(pipe, basin, out);
        return pipe;
    }
};

// Yes to the storage-step question marks the pipes that leave a pit (P1 to P3 leave Pit1 to Pit3)
// and the pipe below a basin's pit or sump outlet; the pipe below a basin with an orifice outlet
// stays unmarked. No marks nothing.
TEST_F(PitOutletProcedureTest, AcceptingTheStorageStepProcedureMarksThePipesLeavingPits)
{
    struct Case {
        const char* name;
        int answer;
        int outletType;
        int pitPipesMarked;
        int basinPipeMarked;
    };
    const Case cases[] = {
        {"Yes, pit or sump outlet", IDYES, CDetentionBasin::kOutletPitOrSump, 1, 1},
        {"Yes, orifice outlet", IDYES, CDetentionBasin::kOutletOrifice, 1, 0},
        {"No, pit or sump outlet", IDNO, CDetentionBasin::kOutletPitOrSump, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPipe* below = BuildBasinWithPitOutlet(c.outletType);
        g_RunMode = 2;
        g_UnsteadyHydraulics = 1;
        g_KeepAllStepResults = 1;
        g_StorageStepQuestionAsked = 0;
        g_PitOutletPipeSwitch = 0;
        services.Messages().Clear();
        services.Messages().QueueAnswer(c.answer);
        StoreTimeStep(0.005f, 0);
        ASSERT_EQ(services.Messages().Count(), 1);
        EXPECT_EQ(services.Messages().Last().text.rfind("As from Version 2013.04 PLUVIX no longer stores results", 0), 0u);
        for (const char* name : {"P1", "P2", "P3"}) EXPECT_EQ(Find<CPipe>(name)->m_ProcedureFlag, c.pitPipesMarked) << name;
        EXPECT_EQ(below->m_ProcedureFlag, c.basinPipeMarked);
        EXPECT_EQ(g_PitOutletPipeSwitch, c.pitPipesMarked);
        EXPECT_EQ(g_KeepAllStepResults, c.pitPipesMarked ? 0 : 1);
        EXPECT_FLOAT_EQ(g_TimeStep, 0.005f);
    }
}

// The pipe below B1's pit or sump outlet, marked, carries at every step the flow of the basin's
// outlet structure (the sag inlet from the basin into the pit below it); unmarked, the flow of its
// own conduit. The storm is run again by hand over its first 40 minutes, after a full run has set
// the project up, and each stored flow is compared with the engine's record of that step (ft³/s ×
// 0.3048³). While the basin fills, the pit below it and the pipe fill behind the inlet, so the two
// flows differ at some step: the comparison tells them apart.
TEST_F(PitOutletProcedureTest, APipeBelowABasinsPitOutletCarriesTheOutletStructuresFlowWhenMarked)
{
    constexpr float kCubicFoot = 0.028316846592f;
    for (int marked : {1, 0}) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        CPipe* below = BuildBasinWithPitOutlet();
        below->m_ProcedureFlag = marked;
        services.Messages().Clear();
        const RunSummary summary = Run("full");
        ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");

        CStorm* storm = GetRunStorm(0);
        ASSERT_NE(storm, nullptr);
        CUnsteadyAnalysis analysis(&document);
        ASSERT_EQ(analysis.PrepareStorm(*storm, 0), 1);
        analysis.ResetLinkStartValues(0);
        ASSERT_EQ(analysis.BuildModel(*storm, StormPosition(storm), 0), 1);
        ASSERT_GE(basin->m_PitLinkIndex, 0);
        const int own = below->m_ModelIndices.link;
        ASSERT_GE(own, 0);
        const int steps = static_cast<int>(40.0f / storm->m_ComputationStep);
        double largestGap = 0.0;   // largest |structure flow - conduit flow|, m³/s
        for (int k = 0; k < steps; ++k) {
            ASSERT_EQ(analysis.RunTimeStep(k, *storm, 0), 1) << k;
            const float structure = analysis.m_Data.m_Links[static_cast<std::size_t>(basin->m_PitLinkIndex)].m_NewFlow * kCubicFoot;
            const float conduit = analysis.m_Data.m_Links[static_cast<std::size_t>(own)].m_NewFlow * kCubicFoot;
            EXPECT_FLOAT_EQ(below->m_CurrentSeries[k], marked ? structure : conduit) << "step " << k;
            largestGap = std::max(largestGap, static_cast<double>(std::fabs(structure - conduit)));
        }
        analysis.FreeModel();
        EXPECT_GT(largestGap, 1e-4);
        if (HasFailure()) return;
    }
}

// The mark is the pipe's own, not its working copies': a parallel run of two storms, each storm on
// its own copies, gives the marked pipe the flows of the run of the same storms one after the other.
TEST_F(PitOutletProcedureTest, AParallelRunHonoursTheMarkOfThePipeBelowTheBasin)
{
    CPipe* below = BuildBasinWithPitOutlet();
    below->m_ProcedureFlag = 1;
    auto* second = new CStorm(*g_StormList.GetHead());
    second->m_Name = "Storm 2";
    g_StormList.AddTail(second);
    auto take = [&] {
        std::vector<std::vector<float>> series;
        int k = 0;
        for (const float* entry : below->m_StormSeries) {
            const StoredSeries stored(entry);
            const float* values = stored.Values();
            series.emplace_back(values, values + g_StepCounts[static_cast<std::size_t>(k)]);
            ++k;
        }
        return series;
    };
    ASSERT_TRUE(Run("full", 1).completed);
    const auto sequential = take();
    ASSERT_TRUE(Run("full", 2).completed);
    const auto parallel = take();
    ASSERT_EQ(sequential.size(), 2u);
    EXPECT_EQ(parallel, sequential);
}

// ---------------------------------------------------------------------------------------------
// Suspect flows

// The sum of the network's inflows is the sub-catchments' peaks and the nodes' base flows; a link
// whose peak exceeds 1.5 times that sum is suspect.
TEST_F(UnsteadyRunTest, LinksOfPeaksAboveOneAndAHalfTimesTheInflowsAreReportedOnce)
{
    GenerateDendriticProject(document, 3, 1);
    ASSERT_TRUE(Run("full").completed);
    double sum = 0.0;
    for (cadshape* e = g_ShapeList->GetHead(); e; e = e->m_Next)
        if (const auto* catchment = dynamic_cast<const CCatchment*>(e)) sum += catchment->m_PeakTotalFlow[0];
    const std::string bigStep = "  We recommend you reduce the time step (under Project / Options menu item) and re-run.";
    const std::string smallStep = "  We recommend you attend to any warnings issued by Pluvix.  If there is still a problem "
                                  "after all warnings are eliminated please contact Merelane.";
    services.Messages().Clear();
    EXPECT_EQ(CheckSuspectFlows(), 0);
    EXPECT_EQ(services.Messages().Count(), 0);

    Find<CPipe>("P1")->m_PeakFlow[0] = static_cast<float>(1.5 * sum * 1.01);
    g_TimeStep = 0.05f;
    EXPECT_EQ(CheckSuspectFlows(), 1);
    EXPECT_EQ(services.Messages().Last().text, "Flows look suspect in 1 link." + bigStep);

    Find<CPipe>("P2")->m_PeakFlow[0] = static_cast<float>(1.5 * sum * 1.01);
    g_TimeStep = 0.005f;
    EXPECT_EQ(CheckSuspectFlows(), 2);
    EXPECT_EQ(services.Messages().Last().text, "Flows look suspect in 2 links." + smallStep);
    EXPECT_EQ(services.Messages().Count(), 2);
}


// Overflow routes of any length in the full model. Two pits of the generated network in the storm
// of 60 mm/h at its peak: the pit Pit2 passes what its inlet does not take over the route OF2, down
// the road (a V 20 m wide and 0.5 m deep, Manning n 0.02), to the sag pit Pit1, and the route also
// carries the given share of the runoff of Pit1's own sub-catchment, which enters along it.
// A route of 50 m or more has three reaches (solution points at most 50 m apart) and so does a
// shorter one that carries a share; before, the share given to the interior reach nodes at every
// model step stayed there and the next step's was added to it, so the route filled to the top of
// its section, whatever its length or the pit it leaves, and the storm failed with "The water level
// in OF2 has risen above the cross section".
// Hand bound of the route's depth: it never carries more than both sub-catchments (0.15 ha each)
// give at the storm's peak intensity, Q = 2 × 1500 m² × 0.060 m/h / 3600 s = 0.05 m³/s, and its
// water stands at most at the normal depth of that flow on its slope S (a triangular section of
// side slope z = 20: A = z y², R = z y / (2 √(1 + z²)), y = (Q n (2 √(1 + z²) / z)^(2/3) / (z √S))^(3/8),
// 0.066 m to 0.084 m on these slopes), 10 % allowed for the flow's build-up.
// Water balance: what the sub-catchments give = what left at the outfalls + what the model holds at
// the end + what flooded, within 0.1 %.
TEST_F(UnsteadyRunTest, OverflowRoutesOfAnyLengthCarryTheirShareInTheFullModel)
{
    struct Case {
        const char* name;
        int pitKind;
        float length;   // m, of the route and of the pipe beside it
        float share;    // % of Pit1's sub-catchment's runoff
        int reaches;
    };
    const Case cases[] = {
        {"on-grade pit, 45 m route without a share", CPit::kOnGrade, 45.0f, 0.0f, 1},
        {"on-grade pit, 45 m route with a share", CPit::kOnGrade, 45.0f, 100.0f, 3},
        {"on-grade pit, 60 m route without a share", CPit::kOnGrade, 60.0f, 0.0f, 3},
        {"on-grade pit, 60 m route with a share", CPit::kOnGrade, 60.0f, 100.0f, 3},
        {"on-grade pit, 75 m route with half a share", CPit::kOnGrade, 75.0f, 50.0f, 3},
        {"on-grade pit, 160 m route with a share", CPit::kOnGrade, 160.0f, 100.0f, 5},
        {"sag pit, 60 m route with a share", CPit::kSag, 60.0f, 100.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenerateDendriticProject(document, 2, 1);
        auto* pit2 = Find<CPit>("Pit2");
        if (c.pitKind == CPit::kOnGrade) {
            // An inlet that takes half of the flow that reaches it.
            pit2->m_PitKind = CPit::kOnGrade;
            pit2->m_FamilyIndex = AddHalfCaptureInletFamily();
            pit2->m_SizeIndex = 0;
        }
        auto* route = Find<COverflowRoute>("OF2");
        route->m_Length = c.length;
        SetRoadRouteData(*route, route->m_SectionId);
        route->m_DownstreamAreaShare = c.share;
        Find<CPipe>("P2")->m_Length = c.length;

        services.Messages().Clear();
        const RunSummary summary = Run("full");
        ASSERT_TRUE(summary.completed) << (services.Messages().Count() ? services.Messages().Last().text : "");
        EXPECT_EQ(route->m_ReachCount, c.reaches);

        // The route's peak depth at every solution point below the hand bound.
        const double slope = (route->m_UpstreamInvert - route->m_DownstreamInvert) / c.length;
        ASSERT_GT(slope, 0.0);
        const double z = 20.0, n = 0.02, q = 0.05;
        const double bound = std::pow(q * n * std::pow(2.0 * std::sqrt(1.0 + z * z) / z, 2.0 / 3.0) / (z * std::sqrt(slope)),
                                      3.0 / 8.0);
        ASSERT_NE(route->m_MaxLevels, nullptr);
        const int reaches = route->m_ReachCount;
        for (int k = 0; k <= reaches; ++k) {
            const double invert = route->m_UpstreamInvert - (route->m_UpstreamInvert - route->m_DownstreamInvert) * k / reaches;
            EXPECT_LT(route->m_MaxLevels[k] - invert, 1.1 * bound) << "solution point " << k << " of " << reaches;
        }
        EXPECT_LT(route->m_Depth[0], 1.1 * bound);
        // The on-grade pit passes half its flow on; the sag pit takes it all in.
        if (c.pitKind == CPit::kOnGrade) {
            EXPECT_GT(route->m_PeakFlow[0], 0.001f);
        }

        ASSERT_NO_FATAL_FAILURE(ExpectRunoffBalance(summary));
        const float dt = g_StormList.GetHead()->m_StorageStep;
        const int count = g_StepCounts[0];

        // The route's downstream end delivers at least its share of Pit1's runoff and at most that
        // and all of Pit2's.
        const double delivered = Volume(StoredSeries(route->m_CurrentOutflowSeries).Values(), count, dt);
        const double own = Volume(StoredSeries(Find<CCatchment>("Cat1")->m_CurrentSeries).Values(), count, dt);
        const double above = Volume(StoredSeries(Find<CCatchment>("Cat2")->m_CurrentSeries).Values(), count, dt);
        EXPECT_GT(delivered, 0.995 * c.share / 100.0 * own) << "delivered " << delivered << " m³";
        EXPECT_LT(delivered, 1.005 * (c.share / 100.0 * own + above)) << "delivered " << delivered << " m³";
    }
}

} // namespace
