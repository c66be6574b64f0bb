#pragma once
// What a result graph window shows and does, without the window: the series, titles and axes of one
// x-y graph of at most two series, its labelled level lines, its reference lines and note, the
// drawing of the graph on any device context (screen, printer page or a recording one), the numbers
// it copies and its volume report. The graph window (view/ui/TraceFrame.h) is this data in a
// top-level window; the element charts fill it through cadshape::OpenResultChart.

#include "platform/DC.h"
#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class CPluvixView;

// A straight reference line of a graph, in the units of its axes: seven 32-bit fields.
struct GraphLineRecord {
    float x1 = -9999.0f;
    float y1 = -9999.0f;
    float x2 = -9999.0f;
    float y2 = -9999.0f;
    COLORREF colour = 0;
    int width = 8;     // logical units of the drawing
    int penStyle = 0;  // PS_SOLID, PS_DOT, ...
};

// A horizontal level line of a graph.
struct GraphLevelLine {
    float level = -999999.0f;
    std::string label;
    int extend = 0;  // the y range reaches the level
};

// Everything one graph window is given when a chart opens (the slot protocol of the graph windows
// applies it: level lines first, then reference lines, data and note).
struct ResultChart {
    std::vector<float> x;
    std::vector<float> y1;
    std::vector<float> y2;        // empty: one series
    std::string xTitle;
    std::string yTitle;
    std::string windowTitle;
    std::vector<GraphLineRecord> referenceLines;
    bool hasReferenceLines = false;  // a list was given (an empty list changes nothing either)
    COLORREF colour1 = RGB(0, 0, 0);
    COLORREF colour2 = RGB(128, 128, 128);
    std::vector<GraphLevelLine> levelLines;
    std::string note;
    // Set while the chart is one of the high early discharge basin's water levels: the series
    // legends read "HED" and "Main" (g_HedBasinGraph when the chart was opened).
    bool hedBasinGraph = false;
};

// Drawing modes of CTraceGraph::DrawGraph.
inline constexpr int kGraphOnScreen = 1;
inline constexpr int kGraphOnPrinter = 3;

inline constexpr int kMaxGraphLevelLines = 3;
inline constexpr int kGraphReferenceLineSlots = 6;
// Pure red marks a critical-depth reference line; pure blue the water surface of a profile.
inline constexpr COLORREF kCriticalDepthColour = RGB(255, 0, 0);
inline constexpr COLORREF kProfileColour = RGB(0, 0, 255);
inline constexpr const char* kCriticalDepthLegend = "Critical Depth";

class CTraceGraph {
public:
    CTraceGraph();
    virtual ~CTraceGraph() = default;
    CTraceGraph(const CTraceGraph&) = default;
    CTraceGraph& operator=(const CTraceGraph&) = default;

    // Stores n, the series and the three titles (the second series only when given), computes the
    // axes and takes the window title as the caption.
    void SetGraphData(int n, const float* y1, const float* x, const std::string& xTitle, const std::string& yTitle,
                      const std::string& windowTitle, const float* y2, COLORREF colour1, COLORREF colour2);
    // The next of the three level lines; with extend set the y range reaches the level. A fourth
    // line is not added.
    void AddLevelLine(float level, const std::string& label, int extend);
    // Copies the first six records of the list into the reference-line slots; null changes nothing.
    void SetReferenceLines(const std::vector<GraphLineRecord>* lines);
    // A window reused for a new graph: no level lines, the y seed back to -999999, no reference
    // lines and no note.
    void ClearForNewGraph();
    // Fills the graph from a chart in the order of the slot protocol: level lines, reference lines,
    // data, note.
    void ApplyChart(const ResultChart& chart);

    // Draws the graph (mode kGraphOnScreen or kGraphOnPrinter) with the text scale; nothing without
    // points. The device's size is its HORZRES × VERTRES (the printable area of a printer).
    void DrawGraph(CDC* dc, int mode, double textScale) const;
    // The x of the last point whose value exceeds 0.85 × the running maximum (the first x when none
    // does) and the series maximum.
    void FindLabelPosition(const std::vector<float>& series, float& labelX, float& maximum) const;

    // The numbers as Copy Numbers to Clipboard puts them on the clipboard.
    std::string FormatNumbersText() const;
    // The Volume item of the Properties menu: the x title holds "Time" and the y title "cu.m".
    bool IsVolumeCommandEnabled() const;
    // The two lines of the volume report; false (nothing to report) unless the y title holds
    // "cu. m" or "cu.m" and the x title "mins".
    bool ComputeVolumeReport(std::string& line1, std::string& line2) const;

    // ----- The commands of the graph window's menu that need no window.
    // Edit / Copy Numbers to Clipboard.
    void OnCopyNumbers() const;
    // Properties / Volume: the volume report in CReportVolume; nothing unless its titles allow it.
    void OnVolume() const;
    // File / Print on the printer's device context (device and port name its caption): the printing
    // dialog for the text scale, then one page "PLUVIX" with the graph. False when cancelled or the
    // job could not be started (nothing printed).
    bool PrintGraph(CDC* printer, const std::string& device, const std::string& port) const;

    // ----- Members, in declared order.
    std::string m_Note;
    GraphLineRecord m_ReferenceLines[kGraphReferenceLineSlots];
    CPluvixView* m_Owner = nullptr;
    float m_LevelValues[kMaxGraphLevelLines];
    float m_YSeed = -999999.0f;
    int m_LevelCount = 0;
    std::string m_LevelLabels[kMaxGraphLevelLines];
    int m_CreationNumber = 0;
    int m_PointCount = 0;
    COLORREF m_Colour1 = 0;
    COLORREF m_Colour2 = 0;
    std::vector<float> m_Y1;
    std::vector<float> m_Y2;
    std::vector<float> m_X;
    std::string m_XTitle;
    std::string m_YTitle;
    std::string m_WindowTitle;
    float m_XMax = 0.0f, m_XMin = 0.0f, m_XStep = 0.0f;
    float m_YMax = 0.0f, m_YMin = 0.0f, m_YStep = 0.0f;
    // The legends of a high early discharge basin's water levels ("HED" and "Main").
    bool m_HedBasinGraph = false;

protected:
    // The window took a new caption (the graph window shows it).
    virtual void OnCaptionChanged() {}
};

// What the volume report shows: two lines (the second may be empty).
class CReportVolumeData : public CDialogData {
public:
    std::string m_Line1;
    std::string m_Line2;
};

// What the printing dialog ("CPrnFontDlg") shows and returns: its caption, the font scaling factor
// (0.02 to 50), the extent (0 full diagram, 1 current window only) and the image (0 vector, 1 raster).
// For the plan's printing it also carries the printer: the settings that its Setup button starts
// from (null: Setup changes nothing) and, only when the person chose a printer with Setup, the
// chosen settings and the printer's driver, device and port names.
class CPrinterSettings;
class CPrnFontData : public CDialogData {
public:
    std::string m_Caption;
    float m_FontScale = 1.0f;
    int m_Extent = 0;
    int m_Image = 0;
    std::shared_ptr<CPrinterSettings> m_PrinterSettings;
    std::shared_ptr<CPrinterSettings> m_LockedSettings;
    std::string m_DriverName;
    std::string m_DeviceName;
    std::string m_PortName;
};

// True when the text holds the part, ignoring the case of ASCII letters.
bool ContainsNoCase(const std::string& text, const std::string& part);
