// The result graph without its window: axes, level and reference lines, legends and headline as
// drawn on a recording device context, the numbers it copies and its volume report.

#include "platform/RecordingDC.h"
#include "platform/Scripted.h"
#include "view/TraceGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

CTraceGraph MakeGraph(const std::vector<float>& x, const std::vector<float>& y1, const std::string& yTitle,
                      const std::vector<float>& y2 = {}, const std::string& title = "Graph",
                      const std::string& xTitle = "Time (mins)")
{
    CTraceGraph graph;
    graph.SetGraphData(static_cast<int>(x.size()), y1.data(), x.data(), xTitle, yTitle, title,
                       y2.empty() ? nullptr : y2.data(), RGB(0, 0, 0), RGB(128, 128, 128));
    return graph;
}

std::vector<std::string> Drawn(const CTraceGraph& graph, int mode = kGraphOnScreen)
{
    CRecordingDC dc(CSize(1310, 1350), 96, mode == kGraphOnPrinter);
    graph.DrawGraph(&dc, mode, 1.0);
    return dc.Lines();
}

int CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

struct AxisCase {
    const char* what;
    std::vector<float> y1;
    std::vector<float> y2;
    const char* yTitle;
    float min, max, step;
};

TEST(TraceGraphAxes, FollowTheSeedsAndTheTitles)
{
    // Hand values of the axis routine: all 5.0 widens to 4.5..5.5, step 1/5 = 0.2, so 4.4..5.6;
    // all-zero flows give 0..0.1; 5.3..8.7 with the flow-rate minimum seed 0 spans 8.7, step
    // 8.7 / 5 = 1.74 -> 1, max int(8.7 + 0.9999) = 9; HGL 12.2..12.9 seeded by int(12.2 + 0.999) = 13
    // spans 0.8, step 0.16 -> 0.1, so 12.2..13.0. A second series 6..7 above a first 2..3 is scaled
    // from its own minimum: 6..7 with the max seed 3 -> 7 (range 1 at 6: step 0.2).
    const AxisCase cases[] = {
        {"constant", {5, 5, 5}, {}, "Water Level (m)", 4.4f, 5.6f, 0.2f},
        {"zero flow", {0, 0, 0}, {}, "Flow rate (cu.m/s)", 0.0f, 0.1f, 0.02f},
        {"flow", {5.3f, 8.7f, 6.0f}, {}, "Flow rate (cu.m/s)", 0.0f, 9.0f, 1.0f},
        {"HGL", {12.2f, 12.9f, 12.5f}, {}, "HGL (m)", 12.2f, 13.0f, 0.1f},
        {"second series", {2, 3, 2.5f}, {6, 7, 6.5f}, "Water Level (m)", 6.0f, 7.0f, 0.2f},
    };
    for (const AxisCase& c : cases) {
        const std::vector<float> x = {0, 5, 10};
        CTraceGraph graph = MakeGraph(x, c.y1, c.yTitle, c.y2);
        EXPECT_NEAR(graph.m_YMin, c.min, 1e-4) << c.what;
        EXPECT_NEAR(graph.m_YMax, c.max, 1e-4) << c.what;
        EXPECT_NEAR(graph.m_YStep, c.step, 1e-5) << c.what;
    }
}

TEST(TraceGraphAxes, AnExtendingLevelLineRaisesTheRangeToIt)
{
    // A pit whose surface (15.0) lies above all its levels (12.2..12.9): the y seed 15 is the max.
    CTraceGraph graph;
    graph.AddLevelLine(15.0f, "Surface Level", 1);
    graph.AddLevelLine(14.0f, "Ignored for the range", 0);
    const std::vector<float> x = {0, 5, 10}, y = {12.2f, 12.9f, 12.5f};
    graph.SetGraphData(3, y.data(), x.data(), "Time (mins)", "HGL (m)", "Pit HGL", nullptr, 0, 0);
    EXPECT_FLOAT_EQ(graph.m_YMax, 15.0f);
    EXPECT_EQ(graph.m_LevelCount, 2);
    // At most three level lines.
    graph.AddLevelLine(1, "a", 0);
    graph.AddLevelLine(2, "b", 0);
    EXPECT_EQ(graph.m_LevelCount, 3);
}

TEST(TraceGraphDrawing, NothingWithoutPoints)
{
    CTraceGraph graph;
    EXPECT_TRUE(Drawn(graph).empty());
}

TEST(TraceGraphDrawing, LevelLinesAtMinus999AndEmptyLabelsAreLeftOut)
{
    CTraceGraph graph;
    graph.AddLevelLine(-999.0f, "Not drawn", 0);
    graph.AddLevelLine(0.5f, "", 0);
    graph.AddLevelLine(0.8f, "Obvert", 0);
    CTraceGraph drawn = graph;
    const std::vector<float> x = {0, 10}, y = {0, 1};
    drawn.SetGraphData(2, y.data(), x.data(), "Time (mins)", "Depth (m)", "Depth", nullptr, 0, 0);
    const auto lines = Drawn(drawn);
    // Axis 0..1 (step 0.2): levels 0.5 and 0.8 map to y 500 and 800.
    EXPECT_EQ(CountContaining(lines, "LineTo 0,500 -> 1000,500 pen=dot"), 1);
    EXPECT_EQ(CountContaining(lines, "LineTo 0,800 -> 1000,800 pen=dot"), 1);
    EXPECT_EQ(CountContaining(lines, "pen=dot,1,#000000"), 2);
    EXPECT_EQ(CountContaining(lines, "\"Obvert\""), 1);
    EXPECT_EQ(CountContaining(lines, "TextOut 990,803 \"Obvert\""), 1);
    EXPECT_EQ(CountContaining(lines, "Not drawn"), 0);
}

TEST(TraceGraphDrawing, EverySlotOfTheReferenceLinesIsDrawn)
{
    // Six records copied into the six slots: all six are drawn (the oldest graphs drew only four).
    std::vector<GraphLineRecord> records;
    for (int i = 0; i < 7; ++i)
        records.push_back({0.0f, static_cast<float>(i) / 10.0f, 10.0f, static_cast<float>(i) / 10.0f,
                           RGB(0, 10 * (i + 1), 0), 2, PS_SOLID});
    CTraceGraph graph;
    graph.SetReferenceLines(&records);
    const std::vector<float> x = {0, 10}, y = {0, 1};
    graph.SetGraphData(2, y.data(), x.data(), "Time (mins)", "Depth (m)", "Depth", nullptr, 0, 0);
    const auto lines = Drawn(graph);
    for (int i = 0; i < 6; ++i) {
        const std::string pen = "pen=solid,2,#00" + std::string(i == 0 ? "0A" : i == 1 ? "14" : i == 2 ? "1E" : i == 3 ? "28" : i == 4 ? "32" : "3C") + "00";
        EXPECT_EQ(CountContaining(lines, pen), 1) << "slot " << i;
    }
    // The seventh record is not copied.
    EXPECT_EQ(CountContaining(lines, "pen=solid,2,#004600"), 0);
    EXPECT_EQ(CountContaining(lines, "Critical Depth"), 0);
}

TEST(TraceGraphDrawing, ARedReferenceLineAddsTheCriticalDepthLegendAndTheNote)
{
    const std::vector<GraphLineRecord> red = {{0.0f, 0.2f, 10.0f, 0.1f, RGB(255, 0, 0), 1, PS_DOT}};
    CTraceGraph graph;
    graph.SetReferenceLines(&red);
    graph.SetReferenceLines(nullptr);  // no list: nothing changes
    graph.m_Note = "Vmax = 1.25 m/s";
    const std::vector<float> x = {0, 10}, y = {0, 1};
    graph.SetGraphData(2, y.data(), x.data(), "Distance(m) from U/S end", "Elevation (m)", "C1 Maximum Water Levels",
                       nullptr, RGB(0, 0, 255), 0);
    const auto lines = Drawn(graph);
    // The recording measures "Critical Depth" 14 × 36 = 504 units wide: from 855 it would end at
    // 1359, past the picture's right edge at 1310 − 250 = 1060 (less 10 to spare), so the legend
    // moves 1359 − 1050 = 309 to the left. The note (15 × 36 = 540 units) then ends 20 before the
    // legend's line at 391: it starts at 371 − 540 = −169 rather than at 300.
    EXPECT_EQ(CountContaining(lines, "LineTo 391,1050 -> 521,1050"), 1);
    EXPECT_EQ(CountContaining(lines, "TextOut 546,1020 \"Critical Depth\""), 1);
    EXPECT_EQ(CountContaining(lines, "TextOut -169,1020 \"Vmax = 1.25 m/s\""), 1);
}

TEST(TraceGraphDrawing, TheFlowHeadlineTakesItsDecimalsFromTheMaximum)
{
    const struct {
        float peak;
        const char* text;
    } cases[] = {{100.0f, "Maximum flow = 100.0 cu.m/s"}, {100.5f, "Maximum flow = 100 cu.m/s"},
                 {10.0f, "Maximum flow = 10.00 cu.m/s"}, {1.0f, "Maximum flow = 1.000 cu.m/s"},
                 {1.5f, "Maximum flow = 1.50 cu.m/s"}};
    for (const auto& c : cases) {
        const std::vector<float> x = {0, 5}, y = {0, c.peak};
        const auto lines = Drawn(MakeGraph(x, y, "Flow rate (cu.m/s)"));
        EXPECT_EQ(CountContaining(lines, std::string("\"") + c.text + "\""), 1) << c.peak;
    }
    const std::vector<float> x = {0, 5}, y = {12.2f, 12.345f};
    EXPECT_EQ(CountContaining(Drawn(MakeGraph(x, y, "HGL (m)")), "\"Maximum HGL = 12.35 m\""), 1);
    EXPECT_EQ(CountContaining(Drawn(MakeGraph(x, y, "Water Level (m)")), "Maximum"), 0);
}

TEST(TraceGraphDrawing, SeriesLegendsFollowTheTitlesAndTheBasinFlag)
{
    const std::vector<float> x = {0, 5, 10}, y1 = {0, 2, 1}, y2 = {0, 1, 1.5f};
    auto legends = [&](const char* yTitle, bool hed) {
        CTraceGraph graph;
        graph.m_HedBasinGraph = hed;
        graph.SetGraphData(3, y1.data(), x.data(), "Time (mins)", yTitle, "G", y2.data(), 0, RGB(128, 128, 128));
        const auto lines = Drawn(graph);
        std::string found;
        for (const char* label : {"\"Inflow\"", "\"Outflow\"", "\"HED\"", "\"Main\"", "\"U/S End\"", "\"D/S End\"",
                                  "\"Basin Only\"", "\"Basin + Outlet Pipe\""})
            if (CountContaining(lines, label)) found += label;
        return found;
    };
    EXPECT_EQ(legends("Flow (cu.m/s)", false), "\"Inflow\"\"Outflow\"");
    EXPECT_EQ(legends("Water Level (m)", true), "\"HED\"\"Main\"");
    EXPECT_EQ(legends("Depth (m)", false), "\"U/S End\"\"D/S End\"");
    EXPECT_EQ(legends("Volume (cu.m)", false), "\"Basin Only\"\"Basin + Outlet Pipe\"");
}

TEST(TraceGraphDrawing, TheTitleOfThePageIsPrintedOnlyOnPaperAboveTheHeadline)
{
    const std::vector<float> x = {0, 5}, y = {0, 1};
    const CTraceGraph graph = MakeGraph(x, y, "Flow rate (cu.m/s)", {}, "Pipe 1 Hydrograph - Storm");
    EXPECT_EQ(CountContaining(Drawn(graph, kGraphOnPrinter), "TextOut 405,1150 \"Pipe 1 Hydrograph - Storm\""), 1);
    EXPECT_EQ(CountContaining(Drawn(graph, kGraphOnScreen), "Pipe 1 Hydrograph - Storm"), 0);
    // On paper the text scale is halved, and the recording measures a character 6/10 of the height
    // wide. The title may take 1310 − 40 = 1270 across and reach up to the page top 1250 − 10; it
    // hangs from 1150 or, to clear the headline (1010 up to 1010 + its height), from 1010 + headline
    // + 10 + its own height.
    //  - scale 1: title 50 high, 25 × 30 = 750 wide; headline 30 high: 1040 + 10 + 50 < 1150.
    //  - scale 2: title 100 high, 1500 wide: 1270 / 1500 = 0.8467 of it, -84 high; headline 60:
    //    1070 + 10 + 84 = 1164.
    //  - scale 4: title 200 high, 3000 wide (0.4233) and room for 1240 − 1140 = 100 high (0.5):
    //    -84 high; headline 120: 1130 + 10 + 84 = 1224.
    //  - "P1" at scale 4: 240 wide, but 200 high in a room of 100: -100 high, 1130 + 10 + 100 = 1240.
    const struct {
        const char* title;
        double scale;
        const char* line;
    } cases[] = {{"Pipe 1 Hydrograph - Storm", 1.0, "TextOut 405,1150 \"Pipe 1 Hydrograph - Storm\" font=\"Arial\",-50,"},
                 {"Pipe 1 Hydrograph - Storm", 2.0, "TextOut 405,1164 \"Pipe 1 Hydrograph - Storm\" font=\"Arial\",-84,"},
                 {"Pipe 1 Hydrograph - Storm", 4.0, "TextOut 405,1224 \"Pipe 1 Hydrograph - Storm\" font=\"Arial\",-84,"},
                 {"P1", 4.0, "TextOut 405,1240 \"P1\" font=\"Arial\",-100,"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.scale));
        CRecordingDC dc(CSize(1310, 1500), 96, true);
        MakeGraph(x, y, "Flow rate (cu.m/s)", {}, c.title).DrawGraph(&dc, kGraphOnPrinter, c.scale);
        EXPECT_EQ(CountContaining(dc.Lines(), c.line), 1);
    }
}

TEST(TraceGraphDrawing, ALevelLabelThatWouldRiseOutOfThePlotHangsUnderItsLine)
{
    // HGL 12.2..12.9 with the surface at 15 (axis 12..15): Y(15) = 1000, Y(14.85) = 950, Y(14.25) =
    // 750. A label 60 high standing on a line at y stays in the plot while y + 3 + 60 <= 1000.
    CTraceGraph graph;
    graph.AddLevelLine(15.0f, "Surface Level", 1);
    graph.AddLevelLine(14.85f, "Freeboard", 0);
    graph.AddLevelLine(14.25f, "Obvert", 0);
    const std::vector<float> x = {0, 5, 10}, y = {12.2f, 12.9f, 12.5f};
    graph.SetGraphData(3, y.data(), x.data(), "Time (mins)", "HGL (m)", "Pit HGL", nullptr, 0, 0);
    ASSERT_FLOAT_EQ(graph.m_YMin, 12.0f);
    const auto lines = Drawn(graph);
    EXPECT_EQ(CountContaining(lines, "TextOut 990,997 \"Surface Level\" font=\"Arial\",-60,w400 align=TA_RIGHT|TA_TOP"), 1);
    EXPECT_EQ(CountContaining(lines, "TextOut 990,947 \"Freeboard\" font=\"Arial\",-60,w400 align=TA_RIGHT|TA_TOP"), 1);
    EXPECT_EQ(CountContaining(lines, "TextOut 990,753 \"Obvert\" font=\"Arial\",-60,w400 align=TA_RIGHT|TA_BOTTOM"), 1);
}

TEST(TraceGraphNumbers, AHydrographWithTwoSeriesCopiesThreeColumns)
{
    const std::vector<float> x = {0, 0.5f, 1}, y1 = {0, 0.125f, 2}, y2 = {0, 0.1f, 1.5f};
    const CTraceGraph graph = MakeGraph(x, y1, "Flow rate (cu.m/s)", y2, "R1 Hydrograph - Storm 1");
    EXPECT_EQ(graph.FormatNumbersText(), "R1 Hydrograph - Storm 1\r\nTime\tcu.m/s \tcu.m/s\r\n"
                                         "0 \t0 \t0\n0.5 \t0.125 \t0.1\n1 \t2 \t1.5\n");
    const CTraceGraph storage = MakeGraph({100, 101}, {0, 250}, "Volume (cu.m)", {}, "B1 Volume", "Elevation (m)");
    EXPECT_EQ(storage.FormatNumbersText(), "B1 Volume\r\nElev (m)\tVolume (cu.m)\r\n100 \t0\n101 \t250\n");
    const CTraceGraph levels = MakeGraph({0, 5}, {1, 2}, "HGL (m)", {}, "Pit HGL  - S");
    EXPECT_EQ(levels.FormatNumbersText(), "Pit HGL  - S\r\nTime\tm\r\n0 \t1\n5 \t2\n");
    const CTraceGraph profile = MakeGraph({0, 5}, {1, 2}, "Elevation (m)", {}, "C1 Maximum Water Levels");
    EXPECT_EQ(profile.FormatNumbersText(), "C1 Maximum Water Levels\r\nDistance\tm\r\n0 \t1\n5 \t2\n");
}

TEST(TraceGraphNumbers, CopyNumbersGoesToTheClipboard)
{
    CScriptedServices services;
    ScopedServices use(services.Services());
    MakeGraph({0, 5}, {1, 2}, "HGL (m)", {}, "Pit HGL  - S").OnCopyNumbers();
    EXPECT_EQ(services.Clipboard().GetText().value_or(""), "Pit HGL  - S\r\nTime\tm\r\n0 \t1\n5 \t2\n");
}

TEST(TraceGraphVolume, ATriangularHydrographHoldsItsVolume)
{
    // 0 -> 1 -> 0 m³/s over 20 minutes: half of 1 m³/s × 1200 s = 600 m³.
    std::string line1, line2;
    ASSERT_TRUE(MakeGraph({0, 10, 20}, {0, 1, 0}, "Flow rate (cu.m/s)").ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Total Volume = 600.0 cu. m");
    EXPECT_EQ(line2, "");
    // With an outflow of 0 -> 0.5 -> 0.5: inflow 600 m³; outflow (0.25 + 0.5) × 600 s = 450 m³.
    ASSERT_TRUE(MakeGraph({0, 10, 20}, {0, 1, 0}, "Flow (cu.m/s)", {0, 0.5f, 0.5f}).ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Total Inflow Volume = 600.0 cu. m");
    EXPECT_EQ(line2, "Total Outflow Volume = 450.0 cu. m");
    // One point: no area.
    ASSERT_TRUE(MakeGraph({0}, {3}, "Flow rate (cu.m/s)").ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Total Volume = 0.0 cu. m");
}

TEST(TraceGraphVolume, AStorageGraphReportsItsLargestVolumeFromTheSecondPoint)
{
    std::string line1, line2;
    ASSERT_TRUE(MakeGraph({0, 5, 10}, {900, 12.5f, 7}, "Volume (cu.m)").ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Maximum Volume = 12.50 cu. m");
    ASSERT_TRUE(MakeGraph({0, 5, 10}, {5, -1, -2}, "Volume (cu.m)").ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Maximum Volume = 0.00 cu. m");
    // With a second storage series its line is its own largest volume from the second point (40),
    // not the trapezium sum of volumes as if they were flows ((900 + 40) x 150 + (40 + 30) x 150).
    ASSERT_TRUE(MakeGraph({0, 5, 10}, {900, 12.5f, 7}, "Volume (cu.m)", {900, 40, 30}).ComputeVolumeReport(line1, line2));
    EXPECT_EQ(line1, "Total Inflow Volume = 12.5 cu. m");
    EXPECT_EQ(line2, "Total Outflow Volume = 40.0 cu. m");
}

TEST(TraceGraphVolume, TheTitlesDecideWhetherThereIsAReport)
{
    const struct {
        const char* xTitle;
        const char* yTitle;
        bool menu;
        bool report;
    } cases[] = {
        {"Time (mins)", "Flow rate (cu.m/s)", true, true},
        {"Time (hours)", "Flow rate (cu.m/s)", true, false},  // the report wants "mins"
        {"Time (mins)", "Flow (cu. m/s)", false, true},        // the menu wants "cu.m"
        {"Time (mins)", "HGL (m)", false, false},
        {"Elevation (m)", "Volume (cu.m)", false, false},
    };
    for (const auto& c : cases) {
        const CTraceGraph graph = MakeGraph({0, 10}, {0, 1}, c.yTitle, {}, "G", c.xTitle);
        std::string line1, line2;
        EXPECT_EQ(graph.IsVolumeCommandEnabled(), c.menu) << c.xTitle << " / " << c.yTitle;
        EXPECT_EQ(graph.ComputeVolumeReport(line1, line2), c.report) << c.xTitle << " / " << c.yTitle;
    }
    CScriptedServices services;
    ScopedServices use(services.Services());
    MakeGraph({0, 10}, {0, 1}, "HGL (m)").OnVolume();
    EXPECT_TRUE(services.Dialogs().DialogsRun().empty());
}

TEST(TraceGraphReuse, ANewGraphInAReusedWindowForgetsTheOldOne)
{
    const std::vector<GraphLineRecord> red = {{0, 1, 10, 1, RGB(255, 0, 0), 1, PS_DOT}};
    CTraceGraph graph;
    graph.AddLevelLine(50.0f, "Surface Level", 1);
    graph.SetReferenceLines(&red);
    graph.m_Note = "Vmax = 2.00 m/s";
    const std::vector<float> x = {0, 10}, y = {1, 2};
    graph.SetGraphData(2, y.data(), x.data(), "Time (mins)", "HGL (m)", "Old", nullptr, 0, 0);
    ASSERT_FLOAT_EQ(graph.m_YMax, 50.0f);
    graph.ClearForNewGraph();
    graph.SetGraphData(2, y.data(), x.data(), "Time (mins)", "Water Level (m)", "New", nullptr, 0, 0);
    EXPECT_EQ(graph.m_LevelCount, 0);
    EXPECT_TRUE(graph.m_Note.empty());
    EXPECT_LT(graph.m_ReferenceLines[0].x1, -9998.0f);
    // 1..2 alone: range 1 from 1 (half of it is not above 1): step 0.2, so 1..2.
    EXPECT_FLOAT_EQ(graph.m_YMax, 2.0f);
    EXPECT_FLOAT_EQ(graph.m_YMin, 1.0f);
}

} // namespace
