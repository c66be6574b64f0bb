#pragma once
// The state every pit test starts from: a fresh project in the current pit data format with an
// empty pit data base, no results, the basic model, and helpers to build pit families.

#include "support/TestSupport.h"
#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "hydrology/Globals.h"
#include "model/Globals.h"
#include "platform/Scripted.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class PitFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        g_PitDataFormat = 1;
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        g_OnGradeBlockageMode = 0;
        g_NegativeCapacityPits.clear();
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_RunStormSet = 1;
        g_RunPurpose = 7;
        g_TimeStep = 1.0f;
        m_SavedDefaultModel = g_DefaultHydrologicalModel;
        g_DefaultHydrologicalModel = nullptr;
    }
    void TearDown() override
    {
        g_PitFamilyList.clear();
        g_OldPitTypeList.clear();
        g_PitDataFormat = 1;
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_RunStormCount = 0;
        g_DefaultHydrologicalModel = m_SavedDefaultModel;
    }

    // Appends a family holding one size per table and returns its position. Each table is given as
    // x values and y values; sag tables go to every size's sag arrays, on-grade tables to the
    // on-grade arrays.
    struct SizeTables {
        std::vector<float> onGradeFlow, onGradeCaptured, sagDepth, sagCapacity;
        std::string name;
    };
    static int AddFamily(const std::string& name, const std::vector<SizeTables>& sizes)
    {
        auto family = std::make_unique<CPitFamily>();
        family->m_Name = name;
        for (const SizeTables& tables : sizes) {
            auto size = std::make_unique<CPitSize>();
            size->m_Name = tables.name;
            size->m_OnGradeFlow = tables.onGradeFlow;
            size->m_OnGradeCaptured = tables.onGradeCaptured;
            size->m_SagDepth = tables.sagDepth;
            size->m_SagCapacity = tables.sagCapacity;
            family->AppendSize(std::move(size));
        }
        g_PitFamilyList.push_back(std::move(family));
        return static_cast<int>(g_PitFamilyList.size()) - 1;
    }

    static std::unique_ptr<CPit> MakePit(int kind, int family = -1, int size = -1)
    {
        auto pit = std::make_unique<CPit>(CPit::Temporary{});
        pit->m_PitKind = kind;
        pit->m_FamilyIndex = family;
        pit->m_SizeIndex = size;
        pit->m_BlockingFactor = 0.0f;
        return pit;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};

private:
    CLossModel* m_SavedDefaultModel = nullptr;
};
