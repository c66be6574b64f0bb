/*
 * Turns one channel section into chart data: ground points, title and extra straight lines. The
 * ground arrays come first, as the water lines and bank markers are both worked out from them.
 * Without ground points only the title is filled.
 */
#include "view/CrossSectionChart.h"

#include "app/Numeric.h"
#include "conveyance/CrossSection.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>

CrossSectionChartData BuildCrossSectionChart(CCrossSection& section, const std::string& chainageText,
                                             const std::string& channelName, bool withResults, float peakFlow)
{
    CrossSectionChartData chart;
    chart.x = section.m_UserX;
    chart.y = section.m_UserRL;
    // Offsets and levels are cut to the shorter list, so each x has its y.
    const std::size_t n = std::min(chart.x.size(), chart.y.size());
    chart.x.resize(n);
    chart.y.resize(n);
    char* end = nullptr;
    const double chainage = std::strtod(chainageText.c_str(), &end);
    // strtod leaves end at the start of the text when it finds no number; without this test such
    // text would read as 0 and be titled as the upstream node.
    const bool isNumber = end != chainageText.c_str();
    chart.title = isNumber && chainage < 0.01 ? Format("%s - At Upstream Node", channelName.c_str())
                                              : Format("%s - %s m from Upstream Node", channelName.c_str(), chainageText.c_str());
    if (n == 0) return chart;
    const std::vector<float>& x = chart.x;
    const std::vector<float>& y = chart.y;

    if (withResults) {
        // The peak water surface over every stretch where the ground lies below it.
        const float a = std::min(section.m_LidLevel, section.m_PeakWaterLevel);
        auto blue = [&](float from, float to) {
            chart.lines.push_back({from, a, to, a, RGB(0, 0, 255), 8, PS_SOLID});
        };
        // Water standing at the first point opens a stretch there; later ones open where the
        // ground drops to the level and close where it rises above it.
        bool open = y[0] <= a;
        float start = x[0];
        for (std::size_t i = 1; i < n; ++i) {
            if (y[i - 1] > a && y[i] <= a) {
                open = true;
                start = InterpolateTwoPoints(a, x[i - 1], y[i - 1], x[i], y[i]);
            } else if (open && y[i] > a) {
                blue(start, InterpolateTwoPoints(a, x[i - 1], y[i - 1], x[i], y[i]));
                open = false;
            }
        }
        // A stretch still open at the end runs to the last offset.
        if (open) blue(start, x[n - 1]);

        // The critical level of the peak flow between its water edges.
        const double c = section.FindCriticalLevel(peakFlow);
        double left = x[0];
        double right = x[n - 1];
        section.FindWaterEdges(c, left, right);
        chart.lines.push_back({static_cast<float>(left), static_cast<float>(c), static_cast<float>(right),
                               static_cast<float>(c), RGB(255, 0, 0), 1, PS_DOT});
    }

    // The bank markers, from the ground up to the bank-full level.
    const float bankFull = std::min(y[0], y[n - 1]);
    // Bank-full is the lower end of the profile: ends at 5.2 and 4.9 give 4.9.
    for (const std::string* text : {&section.m_LeftBankX, &section.m_RightBankX}) {
        if (text->empty()) continue;
        const float offset = static_cast<float>(std::atof(text->c_str()));
        for (std::size_t i = 1; i < n; ++i) {
            if (offset < x[i - 1] || offset > x[i]) continue;
            const float ground = InterpolateTwoPoints(offset, y[i - 1], x[i - 1], y[i], x[i]);
            chart.lines.push_back({offset, ground, offset, bankFull, RGB(0, 0, 0), 1, PS_DOT});
            // An offset on a point shared by two segments gets one marker; an offset outside the
            // profile gets none.
            break;
        }
    }
    return chart;
}
