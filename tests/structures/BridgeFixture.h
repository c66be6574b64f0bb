#pragma once
// Shared pieces of the bridge tests: rectangular sections, channels with a fixed upstream level and a
// bridge wired between an approach channel and an outgoing channel.

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/ProjectGlobals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "model/Globals.h"
#include "platform/Scripted.h"
#include "structures/Bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bridge_test {

// A rectangle of the width from x = left, bed at the level, walls up to the top, all main channel.
inline std::unique_ptr<CCrossSection> Rectangle(float left, float width, float bed, float top, const char* n = "0.03")
{
    auto section = std::make_unique<CCrossSection>();
    section->SetPoints({left, left, left + width, left + width}, {top, bed, bed, top});
    section->m_MainN = n;
    return section;
}

// An irregular channel whose upstream level in the basic model is fixed by the test.
class FixedLevelChannel : public CIrregularChannel {
public:
    FixedLevelChannel() : CIrregularChannel(false) {}
    float ComputeUpstreamLevel(int, float) override { return m_Level; }
    float m_Level = 0.0f;
};

// A bridge between an approach channel (one section) and an outgoing channel (one section), with
// the run series of a few steps.
struct BridgeRig {
    explicit BridgeRig(std::unique_ptr<CCrossSection> approachSection, std::unique_ptr<CCrossSection> downstreamSection)
    {
        approach.AddSection(std::move(approachSection));
        downstream.AddSection(std::move(downstreamSection));
        bridge.m_IncomingLinks.AddTail(&approach);
        bridge.m_OutgoingLink = &downstream;
        downstream.m_CurrentSeries = flows.data();
        bridge.m_LevelSeries = levels.data();
        bridge.m_SeriesC = tailwaters.data();
        bridge.m_HighestLevel = -9999.0f;
    }
    ~BridgeRig()
    {
        bridge.m_IncomingLinks.RemoveAll();
        bridge.m_OutgoingLink = nullptr;
        bridge.m_LevelSeries = bridge.m_SeriesC = nullptr;
        downstream.m_CurrentSeries = nullptr;
    }
    BridgeRig(const BridgeRig&) = delete;
    BridgeRig& operator=(const BridgeRig&) = delete;

    // The level upstream of the bridge at the step for the flow and the tailwater.
    float Level(int step, float flow, float tailwater)
    {
        flows[static_cast<std::size_t>(step)] = flow;
        downstream.m_Level = tailwater;
        bridge.ComputeWaterLevel(step, 60.0, 0);
        return levels[static_cast<std::size_t>(step)];
    }

    FixedLevelChannel approach;
    FixedLevelChannel downstream;
    CBridge bridge;
    std::vector<float> flows = std::vector<float>(4, 0.0f);
    std::vector<float> levels = std::vector<float>(4, -1.0f);
    std::vector<float> tailwaters = std::vector<float>(4, -1.0f);
};

class BridgeTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProjectGlobals(ProjectGlobalsReset::Construct, [](const std::string&) { return false; });
        ResetProjectGlobals(ProjectGlobalsReset::Clear, [](const std::string&) { return false; });
        g_FileVersion = "2020.05";
        g_ResultsAvailable = 0;
        g_LoadAborted = 0;
    }

    CScriptedServices services;
    ScopedServices useServices{services.Services()};
};

} // namespace bridge_test
