// The plan view's result tables, the peak values it copies to the clipboard, the notes copy and the
// results storm box.

#include "view/ui/PluvixView.h"

#include "analysis/Globals.h"
#include "app/CommandIds.h"
#include "app/Messages.h"
#include "app/ui/MainFrame.h"
#include "model/Cadshape.h"
#include "model/Globals.h"
#include "model/Cadshape.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "view/Globals.h"
#include "model/Conveyance.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "view/CrossSectionChart.h"
#include "view/PipeLongSection.h"
#include "view/ElementCharts.h"
#include "view/ResultTables.h"
#include "view/ui/PipeLongSectDlg.h"
#include "view/ui/TableFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>

namespace {

// The three tab stops of the peak tables, in dialog template units.
const std::vector<int> kPeakTableTabStops = {220, 250, 295};

// The wait cursor while a table command works.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to an object's lifetime gives the restore on early returns too, and the deleted copies keep
    // a second destructor from popping a cursor it did not push.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A message takes the place of the copy: when there is one, the clipboard keeps what it held.
void CopyOrSay(const ClipboardCopy& copy)
{
    if (!copy.message.empty())
        AfxMessageBox(copy.message);
    else
        CopyTextToClipboard(copy.text);
}

} // namespace

// Several menus carry the same command under their own ids, so up to three ids lead to one
// handler. The entry in m_Handlers is made even without a frame; only the frame's own command
// needs one.
void CPluvixView::ConnectResultCommands()
{
    const std::pair<int, std::function<void()>> handlers[] = {
        {kIdViewStorageTables, [this] { OnViewStorageTables(); }},
        {kIdViewHydrographTables, [this] { OnViewHydrographTables(); }},
        {kIdCatchmentHydrographTables, [this] { OnViewHydrographTables(); }},
        {kIdViewHglTables, [this] { OnViewWaterLevelTables(); }},
        {kIdViewWaterLevelTables, [this] { OnViewWaterLevelTables(); }},
        {kIdUpstreamWaterLevelTables, [this] { OnViewWaterLevelTables(); }},
        {kIdViewTailwaterTables, [this] { OnViewTailwaterTables(); }},
        {kIdDownstreamWaterLevelTables, [this] { OnViewTailwaterTables(); }},
        {kIdViewPeakFlowTable, [this] { OnViewPeakFlowTable(); }},
        {kIdCatchmentPeakFlowTable, [this] { OnViewPeakFlowTable(); }},
        {kIdViewPeakHglTable, [this] { OnViewPeakHglTable(); }},
        {kIdBasinPeakHglTable, [this] { OnViewPeakHglTable(); }},
        {kIdCopyPeakFlows, [this] { OnCopyPeakFlows(); }},
        {kIdCopyPeakHgls, [this] { OnCopyPeakHgls(); }},
        {kIdCopyBasinPeakHgls, [this] { OnCopyPeakHgls(); }},
        {kIdCopyBasinPeakVolumes, [this] { OnCopyPeakVolumes(); }},
        {kIdCopyNotes, [this] { OnCopyNotesToSpreadsheet(); }},
        {kIdViewHvsQGraph, [this] { OnViewHvsQGraph(); }},
        {kIdStorageVsElevationGraph, [this] { OnStorageVsElevationGraph(); }},
        {kIdViewMaxWaterLevelProfile, [this] { OnViewMaxWaterLevelProfile(); }},
        {kIdLongSection, [this] { OnLongSection(); }},
    };
    for (const auto& [id, handler] : handlers) {
        m_Handlers[id] = handler;
        if (!m_Frame) continue;
        m_Frame->FindOrAddCommand(id, QString());
        // The id is copied into the closure because the structured binding refers to an element of
        // the local array, which is gone when the command fires.
        m_Frame->ConnectCommand(id, [this, id = id] { RunCommand(id); });
    }
}

// Takes the first free slot of g_TableFrames or, when all are taken, recycles an open frame. The
// caller gets a frame ready for appending texts and still has to fill and show it.
CTableFrame* CPluvixView::OpenTableFrame()
{
    CTableFrame* frame = nullptr;
    int free = -1;
    // The test on free ends the search at the first empty slot; free stays -1 when there is none.
    for (int i = 0; i < kTableFrameSlots && free < 0; ++i)
        if (!g_TableFrames[i]) free = i;
    if (free >= 0) {
        // The view's window rectangle on the screen: its left half, lowered by 20 pixels a slot.
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        const int left = topLeft.x();
        const int top = topLeft.y() + 20 * free;
        const int right = (topLeft.x() + width()) / 2;
        const int bottom = static_cast<int>(0.6 * (topLeft.y() + height())) + 20 * free;
        // A QRect made from two points includes both corners, hence the -1: left 0 and right 500
        // give a frame 500 pixels wide, not 501.
        frame = new CTableFrame(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), this);
        g_TableFrames[free] = frame;
    } else {
        frame = FindOldestTableFrame();
        // ShowResultTables appends to the header and body texts, so a recycled frame must be reset
        // before it is handed out.
        frame->ResetTable();
    }
    // A recycled frame gets a new number as well and so counts as the newest. Without that, a set
    // of several tables could keep landing in the same frame.
    frame->m_CreationNumber = g_TableFrameCounter++;
    return frame;
}

// A message in the set stands for the whole result: it is shown and no frame is opened. Otherwise
// each table gets a frame of its own, and once the slots run out the later tables replace older
// ones.
void CPluvixView::ShowResultTables(const ResultTableSet& set)
{
    if (!set.message.empty()) {
        AfxMessageBox(set.message);
        return;
    }
    for (const ResultTable& table : set.tables) {
        CTableFrame* frame = OpenTableFrame();
        frame->m_pView = this;
        frame->m_HeaderText += table.header;
        frame->m_BodyText += table.body;
        frame->m_Title = table.title;
        if (table.peakTabStops) frame->SetTabStops(kPeakTableTabStops);
        // The texts and tab stops have to be in place before this call, which comes before the
        // frame is shown. showNormal also brings back a recycled frame that was minimised.
        frame->UpdateTexts();
        frame->showNormal();
    }
}

void CPluvixView::OnViewStorageTables()
{
    // The element is dereferenced below, so the command does nothing without one. The test comes
    // before the wait cursor, as in the other table commands.
    if (!g_ContextElement) return;
    WaitCursor wait;
    ShowResultTables(BuildStormTables(*g_ContextElement, StormTableKind::kStorage));
}

void CPluvixView::OnViewHydrographTables()
{
    if (!g_ContextElement) return;
    WaitCursor wait;
    ShowResultTables(BuildStormTables(*g_ContextElement, StormTableKind::kHydrograph));
}

void CPluvixView::OnViewWaterLevelTables()
{
    if (!g_ContextElement) return;
    WaitCursor wait;
    ShowResultTables(BuildStormTables(*g_ContextElement, StormTableKind::kWaterLevel));
}

void CPluvixView::OnViewTailwaterTables()
{
    if (!g_ContextElement) return;
    WaitCursor wait;
    ShowResultTables(BuildStormTables(*g_ContextElement, StormTableKind::kTailwater));
}

void CPluvixView::OnViewPeakFlowTable()
{
    if (!g_ContextElement) return;
    WaitCursor wait;
    // The flag picks the quantity: false gives peak flows here, true gives peak levels in
    // OnViewPeakHglTable.
    ShowResultTables(BuildPeakTable(*g_ContextElement, false));
}

void CPluvixView::OnViewPeakHglTable()
{
    if (!g_ContextElement) return;
    WaitCursor wait;
    ShowResultTables(BuildPeakTable(*g_ContextElement, true));
}

void CPluvixView::OnCopyPeakFlows()
{
    if (g_ContextElement) CopyOrSay(FormatPeakFlows(*g_ContextElement));
}

void CPluvixView::OnCopyPeakHgls()
{
    if (g_ContextElement) CopyOrSay(FormatPeakHgls(*g_ContextElement));
}

void CPluvixView::OnCopyPeakVolumes()
{
    if (g_ContextElement) CopyOrSay(FormatPeakVolumes(*g_ContextElement));
}

void CPluvixView::OnCopyNotesToSpreadsheet()
{
    // The notes come from the whole shape list, so this copy needs no context element, unlike the
    // peak value copies.
    if (g_ShapeList) CopyTextToClipboard(FormatNotesForSpreadsheet(*g_ShapeList));
}

// Shows the chart's message, or nothing at all when it has no points, or the chart itself. Callers
// must have checked g_ContextElement, which is dereferenced here without a test.
void CPluvixView::ShowElementChart(const ElementChart& chart)
{
    if (!chart.message.empty()) {
        AfxMessageBox(chart.message);
        return;
    }
    if (chart.x.empty()) return;
    // The size of x is the only count passed on, so y, and y2 when present, must hold at least as
    // many values. Empty lines and an empty y2 go over as null pointers.
    g_ContextElement->OpenResultChart(this, static_cast<int>(chart.x.size()), chart.x.data(), chart.y.data(), chart.xTitle,
                                      chart.yTitle, chart.title, chart.lines.empty() ? nullptr : &chart.lines,
                                      chart.y2.empty() ? nullptr : chart.y2.data(), chart.colour1, chart.colour2);
}

void CPluvixView::ShowCrossSectionChart(CCrossSection& section, const std::string& chainage, CConveyance& channel)
{
    // The peak flow of the result entry: the worst case after two or more storms, else the one storm.
    const int r = g_RunStormCount < 2 ? 0 : g_RunStormCount;
    // Entries 0 to n-1 belong to the storms and entry n to the worst case. One storm reads entry
    // 0; three storms read entry 3, which needs an m_ResultCount of at least 4. A missing array or
    // too few entries gives 0.
    const float peakFlow = channel.m_PeakFlow && r < channel.m_ResultCount ? channel.m_PeakFlow[r] : 0.0f;
    const CrossSectionChartData chart =
        BuildCrossSectionChart(section, chainage, channel.GetName(), g_ResultsAvailable != 0, peakFlow);
    channel.OpenResultChart(this, static_cast<int>(chart.x.size()), chart.x.data(), chart.y.data(), chart.xTitle,
                            chart.yTitle, chart.title, chart.lines.empty() ? nullptr : &chart.lines, nullptr,
                            chart.seriesColour, chart.seriesColour);
}

void CPluvixView::OnViewHvsQGraph()
{
    if (g_ContextElement) ShowElementChart(BuildHeadDischargeChart(*g_ContextElement));
}

void CPluvixView::OnStorageVsElevationGraph()
{
    if (g_ContextElement) ShowElementChart(BuildStorageElevationChart(*g_ContextElement));
}

void CPluvixView::OnViewMaxWaterLevelProfile()
{
    if (g_ContextElement) ShowElementChart(BuildMaxWaterLevelProfile(*g_ContextElement));
}

void CPluvixView::OnLongSection()
{
    cadshape* element = g_ContextElement;
    if (!element) return;
    switch (element->m_Kind) {
    case kKindChannel:
    case kKindIrregularChannel: {
        // Two kinds share this branch, so the cast decides: an element that is no
        // CIrregularChannel ends the command without a chart.
        auto* channel = dynamic_cast<CIrregularChannel*>(element);
        if (!channel) return;
        ChannelSectionViews views = BuildChannelSectionViews(*channel);
        // One chart opens per section. The views object has to live through the loop, which works
        // on its sections by reference.
        for (auto& [section, chainage] : views.sections) ShowCrossSectionChart(*section, chainage, *channel);
        break;
    }
    case kKindOverflowRoute: OnViewMaxWaterLevelProfile(); break;
    case kKindPipe: {
        auto* pipe = dynamic_cast<CPipe*>(element);
        // The preparation must succeed before the window opens; otherwise the command ends here.
        if (pipe && PreparePipeLongSection(*pipe)) OpenPipeLongSection(*pipe, this);
        break;
    }
    default: break;
    }
}

// Creates the box on first use and afterwards only refills it. The view is its Qt parent and
// deletes it, while g_ResultsStormCombo is a plain pointer to it.
void CPluvixView::FillResultsStormBox(const std::vector<std::string>& entries)
{
    if (!g_ResultsStormCombo) {
        // A drop-down list as wide as a vertical scroll bar and 61 average characters, hidden until
        // the plan's drawing shows it.
        auto* box = new QComboBox(this);
        box->setObjectName("1");
        box->setFont(font());
        box->setFixedWidth(verticalScrollBar()->sizeHint().width() + 61 * fontMetrics().averageCharWidth());
        box->move(0, 0);
        box->hide();
        connect(box, &QComboBox::currentIndexChanged, this, [this] { OnResultsStormChange(); });
        g_ResultsStormCombo = box;
    }
    // Without the blocker the refill would run OnResultsStormChange. With index 2 stored, clear()
    // would report -1 and the first addItem 0, each overwriting g_DisplayedStormIndex, and the
    // last call would then select 0 instead of 2.
    const QSignalBlocker blocker(g_ResultsStormCombo);
    g_ResultsStormCombo->clear();
    for (const std::string& entry : entries) g_ResultsStormCombo->addItem(QString::fromStdString(entry));
    // An index beyond the entries leaves the box without a selection; the stored index does not
    // change.
    g_ResultsStormCombo->setCurrentIndex(g_DisplayedStormIndex);
    InvalidatePlan();
}

QComboBox* CPluvixView::ResultsStormBox() const { return g_ResultsStormCombo; }

// The storms come first in run order, then the worst case if there were two or more. Three storms
// take indices 0 to 2 and the worst case 3, the same numbering ShowCrossSectionChart uses for the
// peak flows. In the excluded modes the box is emptied.
void CPluvixView::FillResultsStormBoxFromRun()
{
    std::vector<std::string> entries;
    if (g_ResultsAvailable && !IsRationalDefault() && !(g_EnsembleMode && g_StormSelectionMode == 0)) {
        for (const CStorm* storm : g_RunStorms) entries.push_back(storm->m_Name);
        if (g_RunStormCount > 1) entries.push_back(g_RunStormSet == 1 ? "Worst case major storm" : "Worst case minor storm");
    }
    FillResultsStormBox(entries);
}

// Called at the end of a run. Without results the entries passed in are ignored and the box is
// emptied, so no storm of an earlier run can be picked.
void CPluvixView::ShowRunResults(const std::vector<std::string>& stormEntries)
{
    FillResultsStormBox(g_ResultsAvailable ? stormEntries : std::vector<std::string>());
    DrawResultsCaption();
    InvalidatePlan();
    viewport()->update();
}

void CPluvixView::OnResultsStormChange()
{
    if (!g_ResultsStormCombo) return;
    // In this mode a pick changes neither the stored index nor the plan;
    // FillResultsStormBoxFromRun offers no storms in it either.
    if (g_EnsembleMode && g_StormSelectionMode == 0) return;
    g_DisplayedStormIndex = g_ResultsStormCombo->currentIndex();
    InvalidatePlan();
    // repaint() draws at once, whereas the update() in ShowRunResults only queues a paint.
    viewport()->repaint();
    // The keys go back to the plan (Delete, the arrows of the scroll bars).
    setFocus(Qt::OtherFocusReason);
}
