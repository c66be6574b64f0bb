#pragma once
// The two cross-sections of the route hydraulics and run tests, with their hand-calculation values,
// and the fixture that puts them into a fresh project's overflow cross-section data base.

#include "support/TestSupport.h"

#include "analysis/Globals.h"
#include "app/Messages.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "overflow/Globals.h"
#include "platform/Scripted.h"

#include <gtest/gtest.h>

#include <memory>

inline constexpr int kRoadId = 1;
inline constexpr int kChannelId = 2;

// A V road section, 20 m wide and 0.5 m deep at its ends, its low point 10 m from either end (cross
// fall 1 in 20), n 0.02. At depth d: A = 20 d², P = 2 d √401, surface width 40 d. Its safe values:
// 0.5 m (major storms), 0.2 m (minor storms), 0.6 m²/s.
inline std::unique_ptr<CCrossSection> RoadSection()
{
    auto section = std::make_unique<CCrossSection>();
    section->m_Id = kRoadId;
    section->m_Name = "Road";
    section->SetPoints({0.0f, 10.0f, 20.0f}, {0.5f, 0.0f, 0.5f});
    section->m_MainN = "0.02";
    section->m_SafeDepthMajor = 0.5f;
    section->m_SafeDepthMinor = 0.2f;
    section->m_SafeDepthVelocity = 0.6f;
    return section;
}

// A rectangular channel 10 m wide and 1 m deep with vertical walls, n 0.015 unless given. At depth
// d: A = 10 d, P = 10 + 2 d, surface width 10.
inline std::unique_ptr<CCrossSection> ChannelSection(const char* n = "0.015")
{
    auto section = std::make_unique<CCrossSection>();
    section->m_Id = kChannelId;
    section->m_Name = "Channel";
    section->SetPoints({0.0f, 0.0f, 10.0f, 10.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    section->m_MainN = n;
    return section;
}

// A fresh project whose data base holds the road and the channel, with scripted services and the
// messages of the run forgotten; the basic model unless a test says otherwise.
class RouteSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartFreshProject();
        ClearShownMessages();
        g_OverflowCrossSectionList.clear();
        g_OverflowCrossSectionList.push_back(RoadSection());
        g_OverflowCrossSectionList.push_back(ChannelSection());
    }
    void TearDown() override
    {
        g_OverflowCrossSectionList.clear();
        g_UnsteadyHydraulics = 0;
        g_LiteHydraulics = 0;
        g_RunPurpose = 0;
        g_RunStormCount = 0;
        g_LevelsAssignedMessageShown = 0;
        ClearShownMessages();
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};
