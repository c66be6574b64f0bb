#include "rainfall/SyntheticStorm.h"

#include "app/EntryChecks.h"
#include "hydrology/LossModel.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <cmath>

std::vector<int> SyntheticBlockOrder(int blocks, int peakPosition)
{
    std::vector<int> order;
    if (blocks < 1) return order;
    // Block j (from 1) goes after the peak when j is a multiple of the divisor, else before it.
    const int divisor = peakPosition == 0 ? 2 : 3;
    const int after = (blocks - 1) / divisor;
    // The peak leaves room for exactly the blocks before it. For a duration that is a whole number of
    // blocks this is int(duration / 2 / block) or int(2 duration / 3 / block); for any other duration
    // the latter can lie one block later, which would push the last block onto the trailing value and
    // leave the first period empty.
    const int peak = blocks - 1 - after;
    order.reserve(static_cast<std::size_t>(blocks));
    order.push_back(peak);
    int nextBefore = peak - 1;
    int nextAfter = peak + 1;
    for (int j = 1; j < blocks; ++j) order.push_back(j % divisor == 0 ? nextAfter++ : nextBefore--);
    return order;
}

std::unique_ptr<CStorm> CSyntheticStormData::BuildStorm() const
{
    const float duration = m_StormDuration;
    const float block = m_BlockLength;
    if (!std::isfinite(duration) || !std::isfinite(block) || !(block > 0.0f)) return nullptr;
    const float quotient = duration / block;
    if (!(quotient >= 1.0f) || quotient >= static_cast<float>(kMaxSyntheticBlocks + 1)) return nullptr;

    auto storm = std::make_unique<CStorm>(duration, block);
    const int blocks = storm->GetPeriodCount();
    const std::vector<int> order = SyntheticBlockOrder(blocks, m_PeakPosition);

    const CLossModel model; // a default model: its own design intensities are not given
    const auto number = [](const std::string& text) { return static_cast<float>(TextToDouble(text)); };
    const float intensity6Min = number(m_Intensity6Min);
    const float intensity1Hour = number(m_Intensity1Hour);
    const float intensity12Hour = number(m_Intensity12Hour);
    const float intensity72Hour = number(m_Intensity72Hour);
    const auto intensity = [&](double minutes) -> double {
        return model.GetDesignIntensity(static_cast<float>(minutes), intensity6Min, intensity1Hour, intensity12Hour,
                                        intensity72Hour);
    };

    double t = block;
    const double peakIntensity = intensity(t);
    storm->m_Pattern[order[0]] = static_cast<float>(peakIntensity);
    double cumulativeDepth = peakIntensity * t / 60.0;
    for (int j = 1; j < blocks; ++j) {
        t += block;
        const double depth = intensity(t) * t / 60.0;
        storm->m_Pattern[order[j]] = static_cast<float>((depth - cumulativeDepth) / block * 60.0);
        cumulativeDepth = depth;
    }
    return storm;
}

std::unique_ptr<CStorm> CSyntheticStormData::BuildNamedStorm() const
{
    std::unique_ptr<CStorm> storm = BuildStorm();
    if (!storm) return nullptr;
    storm->m_Name = Format("%s year ARI synthetic storm", m_Ari.c_str());
    storm->m_IfdIntensities[kIfd6Min] = m_Intensity6Min;
    storm->m_IfdIntensities[kIfd1Hour] = m_Intensity1Hour;
    storm->m_IfdIntensities[kIfd12Hour] = m_Intensity12Hour;
    storm->m_IfdIntensities[kIfd72Hour] = m_Intensity72Hour;
    storm->m_PeakPosition = m_PeakPosition;
    return storm;
}
