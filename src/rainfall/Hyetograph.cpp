/*
 * Turns a storm's pattern into a picture in three stages: it finds the largest value shown,
 * derives a rounded scale for each axis, then draws titles, grid, labels and data in logical
 * units. Both axes map their range onto 0 to 1000, so the drawing code never deals with pixels.
 * The device context's state is saved before the mapping changes and restored at the end.
 */
#include "rainfall/Hyetograph.h"

#include "platform/DC.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cmath>

// Scales a fifth of the maximum into the range above 1 up to 10, with d as the power of ten taken
// out. For 37, c is 7.4 and d is 1, so the interval is 5 and the maximum 40; for 100, c is 2 and d
// is 10, giving 20 and 100.
AxisScale ComputeNiceAxisScale(double maxValue)
{
    AxisScale scale;
    const double m = std::max(maxValue, -999999.0);
    if (m < 0.0001) return scale; // 0 to 1 by 0.2
    double c = m / 5.0;
    double d = 1.0;
    while (c > 10.0) {
        c /= 10.0;
        d *= 10.0;
    }
    while (c <= 1.0) {
        c *= 10.0;
        d /= 10.0;
    }
    scale.interval = c >= 5.0 ? 5.0 * d : c >= 2.0 ? 2.0 * d : d;
    // Adding 0.9999 rounds up to a whole interval but leaves an exact multiple alone: 37 / 5 = 7.4
    // becomes 8, while 100 / 20 = 5 stays 5.
    scale.maximum = static_cast<int>(m / scale.interval + 0.9999) * scale.interval;
    scale.minimum = 0.0;
    return scale;
}

namespace {

void SelectArial(CDC& dc, CFont& font, int height, int escapement)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfFaceName = "Arial";
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
}

} // namespace

void DrawHyetograph(CDC& dc, const CRect& client, const HyetographSpec& spec)
{
    // Filled before the mapping mode changes because client is in device units.
    dc.FillSolidRect(client, RGB(255, 255, 255));
    const CStorm* storm = spec.storm;
    if (!storm || spec.step <= 0.0f) return;

    const int saved = dc.SaveDC();
    // The mode must be set first, since the fixed mapping modes ignore the extents. The negative
    // height makes y grow upwards: in a client of 655 x 675 pixels the origin lands at 125, 550.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1310, -1350);
    dc.SetViewportExt(client.Width(), client.Height());
    dc.SetWindowOrg(-250, 1100);
    dc.SetViewportOrg(client.left, client.top);
    dc.SetBkMode(TRANSPARENT);

    // A part period counts as a whole one: 32 minutes by 5 gives 7, and 30 by 5 stays 6. A line
    // needs one point more than the periods, to close the last one.
    const int periods = static_cast<int>(spec.duration / spec.step + 0.999);
    const int points = spec.bars ? periods : periods + 1;
    // Periods beyond the end of the pattern read as 0.
    auto valueAt = [&](int i) {
        return i >= 0 && i < static_cast<int>(storm->m_Pattern.size()) ? storm->m_Pattern[static_cast<size_t>(i)] : 0.0f;
    };
    double largest = -999999.0;
    for (int i = 0; i < points; ++i) largest = std::max(largest, static_cast<double>(valueAt(i)));
    const AxisScale vertical = ComputeNiceAxisScale(largest);
    const double lastTime = spec.bars ? periods * spec.step : (points - 1) * spec.step;
    const AxisScale horizontal = ComputeNiceAxisScale(lastTime);
    // The division is sound even for empty data, because the default scale has a maximum of 1.
    auto x = [&](double t) { return static_cast<int>(t / horizontal.maximum * 1000.0); };
    auto y = [&](double v) { return static_cast<int>(v / vertical.maximum * 1000.0); };

    // Titles.
    CFont titleFont;
    SelectArial(dc, titleFont, 80, 0);
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.TextOut(500, -230, "Time (mins)");
    CFont sideFont;
    SelectArial(dc, sideFont, 80, 2700);
    dc.TextOut(-225, 400, spec.verticalTitle);

    // Frame and horizontal grid lines.
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&thin);
    dc.MoveTo(0, 0);
    dc.LineTo(1000, 0);
    dc.LineTo(1000, 1000);
    dc.LineTo(0, 1000);
    dc.LineTo(0, 0);
    CFont tickFont;
    SelectArial(dc, tickFont, 60, 0);
    // The half rounds the quotient to the nearest whole number, so a result just below 8 does not
    // lose the top grid line.
    const int verticalSteps = static_cast<int>(vertical.maximum / vertical.interval + 0.5);
    for (int k = 0; k <= verticalSteps; ++k) {
        const double value = k * vertical.interval;
        dc.MoveTo(0, y(value));
        dc.LineTo(1000, y(value));
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(-15, y(value) + 30, Format("%G", value));
    }
    const int horizontalSteps = static_cast<int>(horizontal.maximum / horizontal.interval + 0.5);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    for (int k = 0; k <= horizontalSteps; ++k) {
        const double time = k * horizontal.interval;
        dc.TextOut(x(time), -15, Format("%G", time));
    }

    if (spec.bars) {
        CPen barPen(PS_SOLID, 4, RGB(0, 0, 0));
        CBrush barBrush(RGB(0, 128, 128));
        dc.SelectObject(&barPen);
        dc.SelectObject(&barBrush);
        for (int i = 1; i <= periods; ++i)
            dc.Rectangle(x((i - 1) * spec.step), y(valueAt(i - 1)), x(i * spec.step), 0);
    } else {
        CPen linePen(PS_SOLID, 8, RGB(0, 0, 0));
        dc.SelectObject(&linePen);
        for (int i = 0; i < points; ++i) {
            if (i == 0)
                dc.MoveTo(x(0), y(valueAt(0)));
            else
                dc.LineTo(x(i * spec.step), y(valueAt(i)));
        }
    }
    dc.RestoreDC(saved);
}
