#pragma once
// The result graph window: a top-level window of the plan view that draws one graph (CTraceGraph)
// and offers its menu (resource 189): print, close, close all graphs, copy the picture or the
// numbers, and the volume under a hydrograph. At most twelve are open, in g_TraceFrames.

#include "view/TraceGraph.h"

#include <QWidget>

class CPluvixView;
class QAction;
class QMenuBar;
class QPrinter;

// The command ids of the graph window's menu.
inline constexpr int kIdGraphPrint = 57607;
inline constexpr int kIdGraphClose = 32844;
inline constexpr int kIdGraphCloseAll = 32878;
inline constexpr int kIdGraphCopyPicture = 57634;
inline constexpr int kIdGraphCopyNumbers = 32845;
inline constexpr int kIdGraphVolume = 32856;

class CTraceFrame : public QWidget, public CTraceGraph {
    Q_OBJECT

public:
    // A window of the view (owner) at the rectangle (screen coordinates) with the caption.
    CTraceFrame(CPluvixView* owner, const QRect& rect, const std::string& caption);
    ~CTraceFrame() override;

    // File / Close: one window fewer, and the window closes (and is deleted).
    void CloseGraphWindow();
    // File / Close All Graphs: every other open graph window, then this one.
    void OnCloseAllGraphs();
    // Edit / Copy Graph to Clipboard: the picture of the client area.
    void OnCopyGraph();
    // File / Print: the default printer, in landscape.
    void OnPrint();
    // Prints on the printer (a PDF file in the tests); false when nothing was printed.
    bool PrintTo(QPrinter& printer);
    // The client area as drawn on the screen.
    QImage RenderClientArea();
    // The menu command of the id; null when the menu has none.
    QAction* FindCommand(int id) const;
    QWidget* ClientArea() const { return m_Client; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void OnCaptionChanged() override;

private:
    void BuildMenu();
    QWidget* m_Client = nullptr;
    QMenuBar* m_MenuBar = nullptr;
    bool m_Closing = false;
};

// The open window of g_TraceFrames with the lowest creation number (the first in slot order on equal
// numbers); null when none is open.
CTraceFrame* FindOldestTraceFrame();
// The slot protocol: the chart in the first free slot's new window, or in the oldest window reused;
// counter is the view's creation counter (incremented before use). Returns the window shown.
CTraceFrame* OpenTraceFrame(CPluvixView* view, int& counter, const ResultChart& chart);
// Closes every open graph window (results cleared) and sets g_TraceFrameCount to 0.
void CloseAllTraceFrames();
// Registers CReportVolume and CPrnFontDlg with the dialog service.
void RegisterGraphDialogs();
