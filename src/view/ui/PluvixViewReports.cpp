// The view's report, chart and check commands: the quantities report, the last run's log, the
// check-HGL tables, the Rational Method results table and the peak charts of an element.

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Messages.h"
#include "app/ui/MainFrame.h"
#include "model/Cadshape.h"
#include "overflow/OverflowRoute.h"
#include "view/Globals.h"
#include "view/HglCheck.h"
#include "view/Reports.h"
#include "view/SummaryChart.h"
#include "view/ui/PluvixView.h"
#include "view/ui/ResultsSummaryChart.h"

#include <QAction>

// Registers the report and chart commands with the main frame and carries them out. The quantities
// and check-HGL texts are built in a local string, then shown, printed or copied to the clipboard,
// while the run log is read from globals. The chart commands share one method and work on
// g_ContextElement, so that must be set before they run. Without a frame nothing is registered.
void CPluvixView::ConnectReportCommands()
{
    if (!m_Frame) return;
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdQuantitiesView, [this] { OnQuantitiesView(); }},
        {kIdQuantitiesPrint, [this] { OnQuantitiesPrint(); }},
        {kIdQuantitiesCopy, [this] { OnQuantitiesCopy(); }},
        {kIdLastRunReport, [this] { OnViewLastRunReport(); }},
        {kIdCopyCheckHgl, [this] { OnCopyCheckHglToSpreadsheet(); }},
        {kIdViewPeakDepthChart, [this] { OnPeakChart(kSummaryChartDepth); }},
        {kIdViewPeakVxDChart, [this] { OnPeakChart(kSummaryChartDxV); }},
        {kIdViewPeakFlowChart, [this] { OnPeakChart(kSummaryChartFlowOrHgl); }},
        {kIdCatchmentPeakFlowChart, [this] { OnPeakChart(kSummaryChartFlowOrHgl); }},
        {kIdViewPeakHglChart, [this] { OnPeakChart(kSummaryChartFlowOrHgl); }},
        {kIdBasinPeakHglChart, [this] { OnPeakChart(kSummaryChartFlowOrHgl); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        // The chart commands live in the context menus only: the frame keeps an action for each.
        m_Frame->FindOrAddCommand(id, QString());
        // The id is copied into the lambda because the loop's binding is gone by the time the
        // command fires.
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
}

// The leading :: selects the free function; without it this method would call itself without end.
void CPluvixView::WriteQuantitiesReport(std::string& text) { ::WriteQuantitiesReport(text); }

void CPluvixView::OnQuantitiesView()
{
    std::string text;
    WriteQuantitiesReport(text);
    ShowReportDialog(text, std::string());
}

void CPluvixView::OnQuantitiesPrint()
{
    std::string text;
    WriteQuantitiesReport(text);
    PrintTextReport(text, this, nullptr, false);
}

void CPluvixView::OnQuantitiesCopy()
{
    std::string text;
    WriteQuantitiesReport(text);
    CopyTextToClipboard(text);
}

void CPluvixView::OnViewLastRunReport()
{
    // The results caption box is refreshed first; the log keeps its title.
    DrawResultsCaption();
    // g_RunLog2 serves as the title, with "Run Log" standing in when it is empty.
    ShowRichReportDialog(g_RunLog, g_RunLog2.empty() ? std::string("Run Log") : g_RunLog2, std::string());
}

void CPluvixView::OnCopyCheckHglToSpreadsheet()
{
    std::string text;
    // When the writer returns false the clipboard keeps what it held.
    if (WriteCheckHglText(&m_Document, text)) CopyTextToClipboard(text);
}

void CPluvixView::WriteRationalResultsTable(std::string& text)
{
    // The caller's string receives the table as well as the clipboard.
    if (::WriteRationalResultsTable(&m_Document, text)) CopyTextToClipboard(text);
}

void CPluvixView::OnPeakChart(int mode)
{
    cadshape* element = g_ContextElement;
    if (!element) return;
    // The limit stays 0 for elements that are not overflow routes, and for routes in the flow or
    // HGL mode.
    float safe = 0.0f;
    if (auto* route = dynamic_cast<COverflowRoute*>(element)) {
        // A depth chart takes the major limit when g_RunStormSet is 1 and the minor limit for any
        // other value, such as 0 or 2.
        if (mode == kSummaryChartDepth) safe = g_RunStormSet == 1 ? route->m_SafeDepthMajor : route->m_SafeDepthMinor;
        if (mode == kSummaryChartDxV) safe = route->m_SafeDepthVelocity;
    }
    ShowResultsSummaryChart(element, mode, safe, this);
}
