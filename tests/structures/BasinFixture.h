/*
 * Sets up the project globals, one basin, its two pipes and a downstream node, so that a test can
 * route flow without a whole project. SetUp gives the elements their data but leaves them
 * unjoined; a test that needs links or series calls Connect and then prepares the basin. The
 * elements hold raw pointers into the fixture's vectors, so a vector that is reassigned must have
 * its pointer set again. TearDown cuts the links and puts the globals back.
 */
#pragma once
// A detention basin with an outlet pipe to a downstream node and an inflow pipe, with the run-time
// series a basic-model run gives them, for the storage, outlet and routing tests.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "platform/Scripted.h"
#include "rainfall/Globals.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BasinFixture : public ::testing::Test {
protected:
    static constexpr int kSteps = 40;

    void SetUp() override
    {
        // The resets come first because the settings below would otherwise be lost.
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_PitDataFormat = 1;
        g_PitFamilyList.clear();
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_BasinStorageByArea = 1;
        g_FrictionFormula = 1;
        g_ProceduresVersion = 2020.05;
        g_EnsembleMode = 0;
        // The default model is a global that outlives the test, so it is kept here and TearDown
        // restores it.
        m_SavedDefaultModel = g_DefaultHydrologicalModel;
        g_DefaultHydrologicalModel = nullptr;

        basin.m_Name = "B1";
        basin.m_StorageLevels = {10.0f, 11.0f, 12.0f};
        basin.m_StorageValues = {100.0f, 400.0f, 900.0f}; // a square plan, side 10 m + 10 m per metre
        basin.m_OutletType = CDetentionBasin::kOutletOrifice;
        basin.m_OrificeByDiameter = 1;
        basin.m_OrificeDiameter = "150";
        // Half of the 150 mm diameter is 0.075 m, so the orifice's invert is 10.075 - 0.075 =
        // 10.0, the basin's floor.
        basin.m_OrificeCentreLevel = "10.075";
        basin.m_OrificeCentreNotGiven = 0;

        outlet.m_Shape = CPipe::kShapeCircular;
        outlet.m_Diameter = 375.0f;
        outlet.m_Barrels = 1;
        outlet.m_Length = 20.0f;
        outlet.m_UpstreamInvert = 9.9f;
        // A fall of 0.2 m over 20 m gives a slope of 1 %.
        outlet.m_DownstreamInvert = 9.7f;
        outlet.m_ManningN = 0.013f;
        outlet.m_OwnRoughness = 1;
        outlet.m_RoughnessK = 0.6f;
        // The area of one 375 mm barrel: π/4 × 0.375² = 0.110447 m².
        outlet.m_BarrelArea = 0.110447f;

        inlet.m_Shape = CPipe::kShapeCircular;
        inlet.m_Diameter = 450.0f;
        inlet.m_Length = 30.0f;
        inlet.m_UpstreamInvert = 11.0f;
        inlet.m_DownstreamInvert = 10.5f;
    }
    void TearDown() override
    {
        // The pipes are declared after the basin and so are destroyed before it; unlinking here
        // keeps the basin from holding pointers to them by then.
        basin.m_OutgoingLink = nullptr;
        basin.m_IncomingLinks.RemoveAll();
        basin.m_OutgoingRoutes.RemoveAll();
        g_PitFamilyList.clear();
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_BasinStorageByArea = 1;
        g_FrictionFormula = 0;
        g_RunStormCount = 0;
        g_DefaultHydrologicalModel = m_SavedDefaultModel;
    }

    // Joins the outlet pipe (basin to the downstream node) and gives every element its series.
    void Connect(bool withInlet = false)
    {
        basin.m_OutgoingLink = &outlet;
        outlet.m_UpstreamNode = &basin;
        outlet.m_DownstreamNode = &downstream;
        // A tailwater of 9.0 is below the outlet pipe's downstream invert of 9.7, so it does not
        // hold the outflow back.
        downstreamLevels.assign(kSteps, 9.0f);
        downstream.m_LevelSeries = downstreamLevels.data();
        outletFlows.assign(kSteps, 0.0f);
        outlet.m_CurrentSeries = outletFlows.data();
        levels.assign(kSteps, 0.0f);
        outletLevels.assign(kSteps, 0.0f);
        results.assign(kSteps, 0.0f);
        basin.m_LevelSeries = levels.data();
        basin.m_SeriesC = outletLevels.data();
        basin.m_CurrentSeries = results.data();
        if (withInlet) {
            inletFlows.assign(kSteps, 0.0f);
            inlet.m_CurrentSeries = inletFlows.data();
            inlet.m_DownstreamNode = &basin;
            basin.m_IncomingLinks.AddTail(&inlet);
        }
    }

    // A pit family of one size whose sag capacity rises linearly with the ponded depth.
    static int AddPitFamily()
    {
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = "Sumps";
        auto size = std::make_unique<CPitSize>();
        size->m_Name = "S1";
        size->m_SagDepth = {0.0f, 1.0f, 2.0f};
        size->m_SagCapacity = {0.0f, 0.2f, 0.4f};
        // Ownership of the size passes to the family, and that of the family to the global list
        // below, which TearDown empties.
        family->AppendSize(std::move(size));
        g_PitFamilyList.push_back(std::move(family));
        return static_cast<int>(g_PitFamilyList.size()) - 1;
    }

    // Declared before useServices, which refers to it and is destroyed first.
    CScriptedServices services;
    ScopedServices useServices{services.Services()};
    CDetentionBasin basin;
    CPipe outlet{false};
    CPipe inlet{false};
    Node downstream;
    std::vector<float> downstreamLevels, outletFlows, inletFlows, levels, outletLevels, results;

private:
    CLossModel* m_SavedDefaultModel = nullptr;
};
