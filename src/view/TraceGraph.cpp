/*
 * Holds one result graph as copied points, titles, level lines and reference lines, draws it to a
 * screen or printer device, and gives its numbers and volumes as text. ApplyChart is the usual way
 * in: it adds the level lines first, because those marked to extend raise m_YSeed, which
 * SetGraphData then uses to scale the y axis. DrawGraph changes no member and works in a plot
 * square of 1000 by 1000 units, whatever the device. Much of the behaviour is chosen by words
 * found in the titles, so rewording a title can change labels, headline, units or volume figures.
 * ClearForNewGraph must run between unrelated graphs, since m_YSeed and the lines otherwise carry
 * over.
 */
#include "view/TraceGraph.h"

#include "app/Messages.h"
#include "app/Numeric.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

// Both texts are lowered before the search, so "hgl" matches "HGL". An empty part is found in
// every text.
bool ContainsNoCase(const std::string& text, const std::string& part)
{
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

namespace {

// Case matters here, unlike in ContainsNoCase: a title with "flow" but no "Flow" does not match
// "Flow".
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A tick label: "0" for a value below 1e-5 in magnitude, else "%G" (at most 48 characters).
std::string TickText(double value)
{
    // Ticks are computed as i * step + minimum in floats, so the zero tick can come out as a tiny
    // remainder such as 1.5E-08, which "%G" would print in full.
    if (std::fabs(value) < 1e-5) return "0";
    return Format("%G", value).substr(0, 48);
}

// Angles are in tenths of a degree, so 2700 is 270 degrees. A negative height asks for the height
// of the characters, a positive one for that of the whole cell.
CFont MakeFont(int height, int weight, int escapement, int orientation, std::uint8_t quality = DEFAULT_QUALITY)
{
    CFont font;
    font.CreateFont(height, 0, escapement, orientation, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_SWISS, "Arial");
    return font;
}

} // namespace

CTraceGraph::CTraceGraph()
{
    // Marks every level slot as unused; DrawGraph skips levels that are not above -999.
    for (float& level : m_LevelValues) level = -999999.0f;
}

// Copies the caller's arrays, so they need not outlive the call; x and y1, and y2 when given, must
// each hold n values. Level lines that should stretch the axis must be added before this, as the
// scale is worked out here and not when drawing.
void CTraceGraph::SetGraphData(int n, const float* y1, const float* x, const std::string& xTitle,
                               const std::string& yTitle, const std::string& windowTitle, const float* y2,
                               COLORREF colour1, COLORREF colour2)
{
    // A negative count or a missing array gives an empty graph, which DrawGraph leaves undrawn.
    // The titles and colours are still taken over.
    if (n < 0 || !y1 || !x) n = 0;
    m_PointCount = n;
    m_XTitle = xTitle;
    m_YTitle = yTitle;
    m_WindowTitle = windowTitle;
    m_Colour1 = colour1;
    m_Colour2 = colour2;
    const auto count = static_cast<std::size_t>(n);
    m_Y1.assign(y1, y1 + count);
    m_X.assign(x, x + count);
    m_Y2.clear();
    if (y2) m_Y2.assign(y2, y2 + count);

    if (n > 0) {
        // An HGL axis is seeded with at least the first value rounded up to a whole metre: 12.3 +
        // 0.999 = 13.299 becomes 13, while 12.0 stays 12. A higher seed from a level line wins.
        if (ContainsNoCase(m_YTitle, "HGL"))
            m_YSeed = std::max(m_YSeed, static_cast<float>(static_cast<int>(m_Y1[0] + 0.999f)));
        ComputeAxisScale(m_XMax, m_XMin, m_XStep, m_X.data(), n, -999999.0f, 999999.0f);
        // Flow graphs pass 0 as the starting minimum; the others pass a value so large that
        // ordinary data lies below it.
        const float minSeed = ContainsNoCase(m_YTitle, "Flow rate") ? 0.0f : 999999.0f;
        ComputeAxisScale(m_YMax, m_YMin, m_YStep, m_Y1.data(), n, m_YSeed, minSeed);
        // The top is kept as the seed for the next call, so new data set without ClearForNewGraph
        // in between is scaled from the old top.
        m_YSeed = m_YMax;
        if (!m_Y2.empty()) ComputeAxisScale(m_YMax, m_YMin, m_YStep, m_Y2.data(), n, m_YMax, 999999.0f);
    }
    OnCaptionChanged();
}

// A line beyond the last slot is dropped silently and does not stretch the axis either. With
// extend set, the level only raises m_YSeed, so it takes effect at the next SetGraphData.
void CTraceGraph::AddLevelLine(float level, const std::string& label, int extend)
{
    if (m_LevelCount >= kMaxGraphLevelLines) return;
    m_LevelValues[m_LevelCount] = level;
    m_LevelLabels[m_LevelCount] = label;
    ++m_LevelCount;
    if (extend && level > m_YSeed) m_YSeed = level;
}

// Copies as many records as there are slots and ignores the rest. A shorter list leaves the later
// slots as they were, and null changes nothing.
void CTraceGraph::SetReferenceLines(const std::vector<GraphLineRecord>* lines)
{
    if (!lines) return;
    const std::size_t count = std::min<std::size_t>(lines->size(), kGraphReferenceLineSlots);
    for (std::size_t i = 0; i < count; ++i) m_ReferenceLines[i] = (*lines)[i];
}

// Resets what would leak into the next graph, above all m_YSeed, which SetGraphData leaves at the
// last axis top. The points and titles stay until SetGraphData replaces them.
void CTraceGraph::ClearForNewGraph()
{
    m_LevelCount = 0;
    for (int i = 0; i < kMaxGraphLevelLines; ++i) {
        m_LevelValues[i] = -999999.0f;
        m_LevelLabels[i].clear();
    }
    m_YSeed = -999999.0f;
    for (GraphLineRecord& line : m_ReferenceLines) line = GraphLineRecord();
    m_Note.clear();
}

// Adds to the level lines already present, so a caller showing a fresh chart has to clear first.
// The level lines must come before SetGraphData for their extend flag to count.
void CTraceGraph::ApplyChart(const ResultChart& chart)
{
    for (const GraphLevelLine& line : chart.levelLines) AddLevelLine(line.level, line.label, line.extend);
    if (chart.hasReferenceLines) SetReferenceLines(&chart.referenceLines);
    m_HedBasinGraph = chart.hedBasinGraph;
    // The shorter of x and y1 sets the point count, so SetGraphData never reads past either. A
    // second series with fewer points than that is left out altogether.
    const int n = static_cast<int>(std::min(chart.x.size(), chart.y1.size()));
    const bool second = !chart.y2.empty() && chart.y2.size() >= static_cast<std::size_t>(n);
    SetGraphData(n, chart.y1.data(), chart.x.data(), chart.xTitle, chart.yTitle, chart.windowTitle,
                 second ? chart.y2.data() : nullptr, chart.colour1, chart.colour2);
    m_Note = chart.note;
}

// Gives the highest value and the x of the last point above 85% of the maximum so far, which is
// usually just past the peak. For values 0, 10, 9, 4 at x = 0, 1, 2, 3 it gives x = 2 and maximum
// 10, since 9 exceeds 8.5 and 4 does not. An empty series gives x = 0 and -999999.
void CTraceGraph::FindLabelPosition(const std::vector<float>& series, float& labelX, float& maximum) const
{
    const std::size_t n = std::min(series.size(), m_X.size());
    labelX = n > 0 ? m_X[0] : 0.0f;
    maximum = -999999.0f;
    for (std::size_t i = 0; i < n; ++i) {
        maximum = std::max(maximum, series[i]);
        if (series[i] > 0.85f * maximum) labelX = m_X[i];
    }
}

// Draws from back to front: frame, grid, level and reference lines, series, then texts. The device
// context is handed back as it came. The pens and fonts are locals, so each must be deselected
// before it is destroyed.
void CTraceGraph::DrawGraph(CDC* dc, int mode, double textScale) const
{
    const int n = m_PointCount;
    if (!dc || n <= 0 || m_X.size() < static_cast<std::size_t>(n) || m_Y1.size() < static_cast<std::size_t>(n)) return;
    const bool printer = mode == kGraphOnPrinter;
    // Print-outs use half the text size for the same scale: at 1.0 the axis titles are 40 units
    // high instead of 80.
    if (printer) textScale /= 2.0;
    const int width = dc->GetDeviceCaps(HORZRES);
    const int height = dc->GetDeviceCaps(VERTRES);
    // Both layouts leave 250 units below the plot for tick labels and title. Above it a window has
    // 1100 - 1000 = 100 units, a page 250, which makes room for the page title.
    const int windowHeight = printer ? 1500 : 1350;
    const int originY = printer ? 1250 : 1100;

    const int saved = dc->SaveDC();
    // The mapping mode has to come first, because the fixed modes ignore the extents. The negative
    // viewport height makes y grow upwards.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(1310, windowHeight);
    dc->SetViewportExt(width, -height);
    // Puts the plot's lower left corner 250 units from the left edge. The products are formed in
    // 64 bits so that a high device resolution cannot overflow them.
    dc->SetViewportOrg(static_cast<int>(static_cast<long long>(width) * 250 / 1310),
                       static_cast<int>(static_cast<long long>(height) * originY / windowHeight));
    dc->SetBkMode(TRANSPARENT);

    const float xRange = m_XMax - m_XMin;
    const float yRange = m_YMax - m_YMin;
    // A zero range gives a scale of 0 instead of a division by zero, and the values then all fall
    // on the axis.
    const float xScale = xRange != 0.0f ? 1000.0f / xRange : 0.0f;
    const float yScale = yRange != 0.0f ? 1000.0f / yRange : 0.0f;
    // With an x axis from 0 to 50 the scale is 20, so 12.5 is drawn at 250. Nothing is clamped: a
    // value outside the axis range lands outside the frame.
    auto X = [&](float value) { return static_cast<int>((value - m_XMin) * xScale); };
    auto Y = [&](float value) { return static_cast<int>((value - m_YMin) * yScale); };

    // Frame and titles.
    dc->SelectStockObject(BLACK_PEN);
    dc->Rectangle(0, 0, 1000, 1000);
    const int titleHeight = static_cast<int>(-80 * textScale);
    CFont yTitleFont = MakeFont(titleHeight, FW_BOLD, 2700, 900);
    CFont* oldFont = dc->SelectObject(&yTitleFont);
    // The title runs down the page with the tops of its letters towards the axis.
    dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc->SetTextColor(RGB(0, 0, 0));
    if (printer)
        dc->TextOut(-205, 450, m_YTitle);
    else
        dc->TextOut(-225, 550, m_YTitle);
    CFont xTitleFont = MakeFont(titleHeight, FW_BOLD, 0, 0);
    dc->SelectObject(&xTitleFont);
    dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc->TextOut(500, -230, m_XTitle);

    // Grid.
    CPen gridPen(PS_SOLID, 1, RGB(190, 190, 190));
    CPen* oldPen = dc->SelectObject(&gridPen);
    if (m_XStep > 0.0f) {
        int t = static_cast<int>(m_XStep * xScale);
        // Counts only the lines inside the frame: a range of 50 in steps of 10 gives 5 - 0.9999,
        // cut to 4, at 200, 400, 600 and 800. The little that is left over absorbs float error in
        // the quotient.
        const int count = static_cast<int>(xRange / m_XStep - 0.9999f);
        for (int i = 0; i < count; ++i) {
            dc->MoveTo(t, 0);
            dc->LineTo(t, 1000);
            t = static_cast<int>(xScale * m_XStep + t);
        }
    }
    if (m_YStep > 0.0f) {
        int t = static_cast<int>(m_YStep * yScale);
        const int count = static_cast<int>(yRange / m_YStep - 0.999f);
        for (int i = 0; i < count; ++i) {
            dc->MoveTo(0, t);
            dc->LineTo(1000, t);
            t = static_cast<int>(yScale * m_YStep + t);
        }
    }

    // Pens and the level-line font.
    const int seriesWidth = printer ? 4 : 6;
    CPen pen1(PS_SOLID, seriesWidth, m_Colour1);
    CPen pen2(PS_SOLID, seriesWidth, m_Colour2);
    // The width must stay 1, since GDI draws wider pens of this style as solid lines.
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    CFont levelFont = MakeFont(static_cast<int>(-60 * textScale), FW_NORMAL, 0, 0);

    // The top of the highest text written above the plot (the page title of a print-out goes
    // above it).
    int textTop = 1000;

    // Level lines.
    dc->SelectObject(&dotted);
    dc->SelectObject(&levelFont);
    for (int i = 0; i < m_LevelCount && i < kMaxGraphLevelLines; ++i) {
        // Written as a negated comparison so that a NaN level is skipped along with the unused
        // slots.
        if (!(m_LevelValues[i] > -999.0f)) continue;
        const int y = Y(m_LevelValues[i]);
        dc->MoveTo(0, y);
        dc->LineTo(1000, y);
        if (m_LevelLabels[i].empty()) continue;
        // A label stands on its line; one that would rise out of the plot (a line at the top of the
        // axis), over the headline, hangs under its line instead.
        if (y + 3 + dc->GetTextExtent(m_LevelLabels[i]).cy > 1000) {
            dc->SetTextAlign(TA_RIGHT | TA_TOP);
            dc->TextOut(990, y - 3, m_LevelLabels[i]);
        } else {
            dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
            dc->TextOut(990, y + 3, m_LevelLabels[i]);
        }
    }

    // Reference lines: every slot in use is drawn (all six that SetReferenceLines fills).
    CFont legendFont = MakeFont(60, FW_NORMAL, 0, 0, PROOF_QUALITY);
    for (const GraphLineRecord& line : m_ReferenceLines) {
        // An x1 below -9998 marks a slot that holds no line.
        if (line.x1 < -9998.0f) continue;
        CPen linePen(line.penStyle, line.width, line.colour);
        dc->SelectObject(&linePen);
        dc->MoveTo(X(line.x1), Y(line.y1));
        dc->LineTo(X(line.x2), Y(line.y2));
        // The colour alone tells that a line is the critical depth line and brings up its legend.
        // m_Note is drawn only in this branch, so without such a line it does not appear.
        if (line.colour == kCriticalDepthColour) {
            // The legend moves left as far as its text would run past the right edge of the picture
            // (a narrow window, or letters wider than the picture is high), and the note before it
            // as far as it would run into the legend's line, at most to the picture's left edge.
            dc->SelectObject(&legendFont);
            const CSize extent = dc->GetTextExtent(kCriticalDepthLegend);
            // The text starts at 855 and may reach 1050. A legend 250 units wide would end at
            // 1105, so everything moves left by 55.
            const int shift = std::max(0, 855 + extent.cx - (1310 - 250 - 10));
            dc->MoveTo(700 - shift, 1050);
            dc->LineTo(830 - shift, 1050);
            dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
            dc->TextOut(855 - shift, 1020, kCriticalDepthLegend);
            if (!m_Note.empty()) {
                // With that shift of 55 the note must end by 625, so a note 400 units wide starts
                // at 225 instead of 300.
                const int noteEnd = 700 - shift - 20;
                const int noteX = std::max(-250 + 10, std::min(300, noteEnd - dc->GetTextExtent(m_Note).cx));
                dc->TextOut(noteX, 1020, m_Note);
            }
            textTop = std::max(textTop, 1020 + extent.cy);
        }
        // Takes linePen out of the device context before it is destroyed at the end of this pass.
        dc->SelectObject(&dotted);
    }

    // Series 1.
    dc->SelectObject(&pen1);
    const bool second = m_Y2.size() >= static_cast<std::size_t>(n);
    // A profile is drawn segment by segment so that its last segment can start at a different
    // point. Here m_Y1 is the water surface and m_Y2 the bed.
    if (m_Colour1 == kProfileColour) {
        for (int i = 1; i < n; ++i) {
            const auto a = static_cast<std::size_t>(i - 1);
            const auto b = static_cast<std::size_t>(i);
            float startX = m_X[a];
            float startY = m_Y1[a];
            // The water surface of a profile rising from a dry bed starts where it leaves the bed.
            if (i == n - 1 && second && std::fabs(m_Y1[a] - m_Y2[a]) < 0.001f && m_Y1[b] > m_Y2[b] + 0.001f) {
                // Finds where the bed reaches the final water level and draws a level surface from
                // there. With the bed falling from 10 at x = 0 to 9 at x = 100 and water at 9.25,
                // the start is 100 * 0.75 / 1 = 75. A flat bed has no such crossing, so startX
                // stays at the previous point.
                const float bedFall = m_Y2[a] - m_Y2[b];
                if (bedFall != 0.0f) startX = m_X[a] + (m_X[b] - m_X[a]) * (m_Y1[a] - m_Y1[b]) / bedFall;
                startY = m_Y1[b];
            }
            dc->MoveTo(X(startX), Y(startY));
            dc->LineTo(X(m_X[b]), Y(m_Y1[b]));
        }
    } else {
        std::vector<CPoint> points(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)] = CPoint(X(m_X[i]), Y(m_Y1[i]));
        dc->Polyline(points.data(), n);
    }

    // Second series with the legends.
    if (second) {
        float labelX = 0.0f, maximum = 0.0f;
        dc->SelectObject(&levelFont);
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        dc->SetTextColor(RGB(0, 0, 0));
        FindLabelPosition(m_Y1, labelX, maximum);
        std::string label1;
        // Starts 20 units right of the point found, with the top of the text level with the peak.
        // Volume and depth graphs replace this with fixed places.
        CPoint at(static_cast<int>((labelX - m_XMin) * xScale + 20), static_cast<int>((maximum - m_YMin) * yScale));
        // The order of the tests matters: the basin flag overrides whatever the title says, and
        // "Inflow" is what remains for a graph that is not a profile. Profiles with neither word
        // in the title get no label.
        if (m_HedBasinGraph) {
            label1 = "HED";
        } else if (Contains(m_YTitle, "Volume")) {
            label1 = "Basin Only";
            at = CPoint(50, 800);
        } else if (Contains(m_YTitle, "Depth")) {
            label1 = "U/S End";
            at = CPoint(800, 900);
        } else if (m_Colour1 != kProfileColour) {
            label1 = "Inflow";
        }
        if (!label1.empty()) dc->TextOut(at.x, at.y, label1);

        dc->SelectObject(&pen2);
        std::vector<CPoint> points(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)] = CPoint(X(m_X[i]), Y(m_Y2[i]));
        dc->Polyline(points.data(), n);

        dc->SetTextColor(RGB(128, 128, 128));
        FindLabelPosition(m_Y2, labelX, maximum);
        std::string label2;
        // Set 7% of the axis range, or 70 units, below the second series' peak, which keeps the
        // two labels apart when both peaks are about equal.
        at = CPoint(static_cast<int>((labelX - m_XMin) * xScale + 20),
                    static_cast<int>((maximum - 0.07f * yRange - m_YMin) * yScale));
        if (m_HedBasinGraph) {
            label2 = "Main";
        } else if (m_Colour1 == kProfileColour) {
        } else if (Contains(m_YTitle, "Volume")) {
            label2 = "Basin + Outlet Pipe";
            at = CPoint(50, 900);
        } else if (Contains(m_YTitle, "Depth")) {
            label2 = "D/S End";
            at = CPoint(800, 800);
        } else {
            label2 = "Outflow";
        }
        if (!label2.empty()) dc->TextOut(at.x, at.y, label2);
        dc->SetTextColor(RGB(0, 0, 0));
    }

    // Headline.
    dc->SelectObject(&levelFont);
    dc->SetTextAlign(TA_CENTER | TA_BOTTOM);
    if (Contains(m_YTitle, "Flow")) {
        // The headline covers both series, so it gives the larger of the two peaks.
        float h = FindMaximum(m_Y1.data(), n);
        if (second) h = std::max(h, FindMaximum(m_Y2.data(), n));
        // Fewer decimals for larger flows: 123.4 shows as 123, 12.34 as 12.3, 1.234 as 1.23 and
        // 0.1234 as 0.123. A flow of exactly 100 still gets one decimal.
        const char* format = h > 100.0f  ? "Maximum flow = %.0f cu.m/s"
                             : h > 10.0f ? "Maximum flow = %.1f cu.m/s"
                             : h > 1.0f  ? "Maximum flow = %.2f cu.m/s"
                                         : "Maximum flow = %.3f cu.m/s";
        const std::string headline = Format(format, h);
        dc->TextOut(500, 1010, headline);
        textTop = std::max(textTop, 1010 + dc->GetTextExtent(headline).cy);
    } else if (Contains(m_YTitle, "HGL")) {
        const std::string headline = Format("Maximum HGL = %.2f m", FindMaximum(m_Y1.data(), n));
        dc->TextOut(500, 1010, headline);
        textTop = std::max(textTop, 1010 + dc->GetTextExtent(headline).cy);
    }

    // Tick labels.
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    if (m_XStep > 0.0f) {
        // The small addition keeps a quotient such as 4.99999 from being cut to 4. The labels are
        // then spread evenly over the 1000 units, and with k = 0 the loop ends before dividing by
        // it.
        const int k = static_cast<int>(xRange / m_XStep + 0.0001f);
        for (int i = 0; i <= k && k > 0; ++i)
            dc->TextOut(static_cast<int>(1000LL * i / k), printer ? -10 : -15, TickText(i * m_XStep + m_XMin));
    }
    if (m_YStep > 0.0f) {
        TEXTMETRIC metrics;
        // Must be read while the level font is selected, because the tick labels are written in
        // that font.
        dc->GetTextMetrics(&metrics);
        // Lowered by half its height, the bottom of the label sits so that the label is centred on
        // its tick.
        dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
        const int k = static_cast<int>(yRange / m_YStep + 0.001f);
        for (int i = 0; i <= k && k > 0; ++i)
            dc->TextOut(-15, static_cast<int>(1000LL * i / k) - metrics.tmHeight / 2, TickText(i * m_YStep + m_YMin));
    }

    // The page title of a print-out, in the size asked for unless that would not fit across the
    // page or between the headline (or legend) and the top of the page: then as large as fits.
    const int pageTitleHeight = static_cast<int>(-100 * textScale);
    CFont pageTitleFont = MakeFont(pageTitleHeight, FW_BOLD, 0, 0);
    CFont fittedTitleFont;
    if (printer) {
        dc->SelectObject(&pageTitleFont);
        CSize extent = dc->GetTextExtent(m_WindowTitle);
        // The page ends at 1250 and 10 units are kept free. With the texts below reaching 1080,
        // the title has 1240 - 1090 = 150 units of height.
        const int pageTop = originY - 10;
        const int widthRoom = 1310 - 2 * 20;
        const int heightRoom = pageTop - (textTop + 10);
        // The tighter of the two limits decides, so the title keeps its proportions and is never
        // enlarged.
        double factor = 1.0;
        if (extent.cx > widthRoom) factor = std::min(factor, static_cast<double>(widthRoom) / extent.cx);
        if (heightRoom > 0 && extent.cy > heightRoom) factor = std::min(factor, static_cast<double>(heightRoom) / extent.cy);
        if (factor < 1.0) {
            // Kept at -1 or below, since a height of 0 would make GDI choose its default size.
            fittedTitleFont = MakeFont(std::min(-1, static_cast<int>(pageTitleHeight * factor)), FW_BOLD, 0, 0);
            dc->SelectObject(&fittedTitleFont);
            extent = dc->GetTextExtent(m_WindowTitle);
        }
        // The title is centred at 405, the middle of a page running from -250 to 1060. With texts
        // up to 1080 and a title 100 units high, its top goes to 1190 instead of 1150, and never
        // above pageTop.
        dc->SetTextAlign(TA_CENTER | TA_TOP);
        // It hangs from 1150 unless its letters would reach down to the texts under it: then it
        // rises until it clears them.
        dc->TextOut(405, std::min(std::max(1150, textTop + 10 + extent.cy), pageTop), m_WindowTitle);
    }
    // The original pen and font go back in first, so that none of the local ones is still selected
    // when they are destroyed on return.
    if (oldPen) dc->SelectObject(oldPen);
    if (oldFont) dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
}

// Builds tab-separated text: the caption, a heading with units, then one row per point. The
// headings are chosen from the window title, not from the axis titles.
std::string CTraceGraph::FormatNumbersText() const
{
    const std::string& caption = m_WindowTitle;
    std::string text = caption;
    if (Contains(caption, "Maximum Water Levels") || Contains(caption, "from Upstream Node"))
        text += "\r\nDistance\t";
    else if (Contains(caption, "Volume"))
        text += "\r\nElev (m)\tVolume (cu.m)\r\n";
    else
        text += "\r\nTime\t";
    const int n = m_PointCount;
    const bool second = m_Y2.size() >= static_cast<std::size_t>(n) && n > 0;
    // Volume captions are left out of both branches because their heading already carries its
    // units.
    if (Contains(caption, "Hydrograph"))
        text += second ? "cu.m/s \tcu.m/s\r\n" : "cu.m/s\r\n";
    else if (!Contains(caption, "Volume"))
        text += "m\r\n";
    for (int i = 0; i < n; ++i) {
        std::string row = second ? Format("%G \t%G \t%G\n", m_X[i], m_Y1[i], m_Y2[i]) : Format("%G \t%G\n", m_X[i], m_Y1[i]);
        // Two or three "%G" numbers stay far below this limit, so the line end at the tail of the
        // row is not cut off.
        if (row.size() > 98) row = row.substr(0, 98);
        text += row;
    }
    return text;
}

// "cu.m" also matches "cu.m/s", so flow graphs qualify as well as storage graphs.
// ComputeVolumeReport checks the titles by its own rules, so passing here does not promise a
// report.
bool CTraceGraph::IsVolumeCommandEnabled() const { return Contains(m_XTitle, "Time") && Contains(m_YTitle, "cu.m"); }

// Returns false with both lines empty when the titles do not show cubic metres against minutes.
// The second line is filled only when there is a complete second series.
bool CTraceGraph::ComputeVolumeReport(std::string& line1, std::string& line2) const
{
    line1.clear();
    line2.clear();
    if (!(Contains(m_YTitle, "cu. m") || Contains(m_YTitle, "cu.m")) || !Contains(m_XTitle, "mins")) return false;
    const int n = m_PointCount;
    const bool second = m_Y2.size() >= static_cast<std::size_t>(n) && n > 0;
    // Trapezium rule over minutes: each step holds the mean flow for 60 × Δx seconds.
    auto integrate = [&](const std::vector<float>& y) {
        double volume = 0.0;
        // Flows of 2 and 4 cu.m/s five minutes apart give 3 * 60 * 5 = 900 cu.m. Steps may be of
        // unequal length, and fewer than two points give 0.
        for (int i = 0; i + 1 < n; ++i) volume += (y[i] + y[i + 1]) * 0.5 * 60.0 * (m_X[i + 1] - m_X[i]);
        return volume;
    };
    // A storage graph holds volumes: its figure is the largest volume from the second point on, never
    // below 0, and its second series (when drawn) is read the same way rather than integrated.
    auto largest = [&](const std::vector<float>& y) {
        double volume = 0.0;
        for (int i = 1; i < n; ++i) volume = std::max(volume, static_cast<double>(y[i]));
        return volume;
    };
    // The whole title has to match exactly; any other wording is treated as a flow and integrated.
    const bool storage = m_YTitle == "Volume (cu.m)";
    const double v2 = !second ? 0.0 : storage ? largest(m_Y2) : integrate(m_Y2);
    if (storage) {
        const double v1 = largest(m_Y1);
        line1 = second ? Format("Total Inflow Volume = %.1f cu. m", v1) : Format("Maximum Volume = %.2f cu. m", v1);
    } else {
        const double v1 = integrate(m_Y1);
        line1 = second ? Format("Total Inflow Volume = %.1f cu. m", v1) : Format("Total Volume = %.1f cu. m", v1);
    }
    if (second) line2 = Format("Total Outflow Volume = %.1f cu. m", v2);
    line1 = line1.substr(0, 99);
    line2 = line2.substr(0, 99);
    return true;
}

void CTraceGraph::OnCopyNumbers() const { CopyTextToClipboard(FormatNumbersText()); }

// Shows nothing when the titles do not allow a volume to be worked out.
void CTraceGraph::OnVolume() const
{
    CReportVolumeData report;
    if (!ComputeVolumeReport(report.m_Line1, report.m_Line2)) return;
    DialogService().RunDialog("CReportVolume", report);
}

// Returns false when there is no printer, the dialog is cancelled or the document cannot be
// started. The dialog comes before StartDoc, so cancelling leaves no print job behind.
bool CTraceGraph::PrintGraph(CDC* printer, const std::string& device, const std::string& port) const
{
    if (!printer) return false;
    CPrnFontData options;
    options.m_Caption = "Printing to " + device + " on " + port;
    options.m_FontScale = 1.0f;
    if (DialogService().RunDialog("CPrnFontDlg", options) != IDOK) return false;
    if (printer->StartDoc("PLUVIX") <= 0) return false;
    printer->StartPage();
    // The whole graph goes on one page, at the text scale held in the options once the dialog has
    // closed.
    DrawGraph(printer, kGraphOnPrinter, options.m_FontScale);
    printer->EndPage();
    printer->EndDoc();
    return true;
}
