// A whole storm event routed through a detention basin by the basic model: the volume that came in
// equals the volume that went out plus what is still held, the basin never holds less than nothing,
// and the outflow peak is lower and later than the inflow peak.

#include "BasinFixture.h"

#include <algorithm>
#include <cmath>

namespace {

using BasinEventTest = BasinFixture;

TEST_F(BasinEventTest, TriangularStormConservesVolumeAndAttenuatesThePeak)
{
    Connect(true);
    // Three hours of one-minute steps: a triangular hydrograph peaking at 0.4 m3/s after 20 minutes
    // and ending after 60, then two hours of draining.
    constexpr int steps = 180;
    constexpr double dt = 1.0;
    downstreamLevels.assign(steps, 9.0f);
    downstream.m_LevelSeries = downstreamLevels.data();
    outletFlows.assign(steps, 0.0f);
    outlet.m_CurrentSeries = outletFlows.data();
    inletFlows.assign(steps, 0.0f);
    inlet.m_CurrentSeries = inletFlows.data();
    levels.assign(steps, 0.0f);
    outletLevels.assign(steps, 0.0f);
    results.assign(steps, 0.0f);
    basin.m_LevelSeries = levels.data();
    basin.m_SeriesC = outletLevels.data();
    basin.m_CurrentSeries = results.data();
    basin.m_InitialStorage = 0.0f;
    basin.PrepareForRun(nullptr);

    for (int k = 0; k < steps; ++k) {
        const double t = k * dt;
        inletFlows[static_cast<std::size_t>(k)] =
            static_cast<float>(t <= 20.0 ? 0.02 * t : std::max(0.0, 0.4 - 0.01 * (t - 20.0)));
    }
    for (int k = 0; k < steps; ++k) {
        float flow = inletFlows[static_cast<std::size_t>(k)];
        basin.PassFlowToOutlet(flow, 0.0, k, 0);
        basin.ComputeWaterLevel(k, dt, 0);
    }

    // Trapezoidal volumes over the event, as the level-pool step accounts them.
    double inVolume = 0.0, outVolume = 0.0;
    for (int k = 1; k < steps; ++k) {
        const auto i = static_cast<std::size_t>(k);
        inVolume += 60.0 * dt * (inletFlows[i - 1] + inletFlows[i]) / 2.0;
        outVolume += 60.0 * dt * (outletFlows[i - 1] + outletFlows[i]) / 2.0;
    }
    ASSERT_NEAR(inVolume, 720.0, 1e-3); // 0.4 m3/s × 60 min × 60 s / 2
    const double stored = basin.m_Volume;
    EXPECT_LT(std::abs(inVolume - outVolume - stored) / inVolume, 1e-4)
        << "in " << inVolume << " out " << outVolume << " stored " << stored;

    for (int k = 0; k < steps; ++k) EXPECT_GE(results[static_cast<std::size_t>(k)], 0.0f) << k;

    const auto inPeak = std::max_element(inletFlows.begin(), inletFlows.end());
    const auto outPeak = std::max_element(outletFlows.begin(), outletFlows.end());
    EXPECT_GT(*outPeak, 0.0f);
    EXPECT_LT(*outPeak, 0.6f * *inPeak);
    EXPECT_GT(outPeak - outletFlows.begin(), inPeak - inletFlows.begin());
    // The basin has drained most of the event by the end.
    EXPECT_LT(stored, 0.5 * inVolume);
}

} // namespace
