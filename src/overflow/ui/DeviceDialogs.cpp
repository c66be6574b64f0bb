/*
 * Runs the property dialogs of the flow-control devices and registers each under the name by which
 * the rest of the program opens it. A constructor builds the fields, fills them from the data
 * object it is given and keeps that data for the answer. On OK, accept reads the fields, checks
 * them one after another and stays open at the first refusal. Fields are found again by their
 * number, which is also the Qt object name, so a number used at creation must match the one used
 * for reading, checking and hiding. The caller learns of an edit from the changed flag in the data
 * and from the IDOK or IDCANCEL result.
 */
#include "overflow/ui/DeviceDialogs.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "app/TextRoutines.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/ui/DialogParts.h"
#include "exchange/gis/ImportRow.h"
#include "overflow/ui/SectionGraph.h"
#include "model/Cadshape.h"
#include "model/ElementKinds.h"
#include "model/Node.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace {

// The hydro-brake table shows this many rows at a time and scrolls over the rest. The row controls
// are numbered upwards from 203, 215 and 1066, so a larger value must not let these runs of
// numbers meet: with 8 rows, head losses take 203 to 210 and flows 215 to 222.
constexpr int kVisibleRows = 8;

// Only spaces and tabs count as blank, besides the empty text; a text holding a line break is not
// blank.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Checks the button with this index, or clears the whole group when the index is negative or has
// no button.
void Check(QButtonGroup* group, int index)
{
    if (index >= 0 && group->button(index)) {
        group->button(index)->setChecked(true);
        return;
    }
    // An exclusive Qt group does not let its checked button be unchecked, so exclusivity is lifted
    // while the buttons are cleared and then restored.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    group->setExclusive(true);
}

// The graph of a hydro-brake's table: head loss against flow.
class CHeadLossGraph : public QWidget {
public:
    // The dialog is both Qt parent, which deletes the graph, and the source of the numbers, so the
    // plain pointer needs no separate release.
    explicit CHeadLossGraph(CHydroBrakeDlg* dialog) : QWidget(dialog), m_Dialog(dialog)
    {
        setObjectName("277");
        setMinimumSize(260, 220);
    }

protected:
    // Draws from the dialog's stored columns, not from the edit fields. A typed value shows only
    // after the visible rows have been read into the columns and update has been called.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        std::vector<float> heads, flows;
        for (std::size_t i = 0; i < m_Dialog->HeadLosses().size(); ++i) {
            // The line ends at the first row without a head loss; rows below such a gap are not
            // drawn. Both lists grow together, so they keep the same length.
            if (Blank(m_Dialog->HeadLosses()[i])) break;
            heads.push_back(static_cast<float>(TextToDouble(m_Dialog->HeadLosses()[i])));
            flows.push_back(static_cast<float>(TextToDouble(m_Dialog->Flows()[i])));
        }
        GraphScale scale;
        // Flow is passed as the first series and head loss as the second, in the order of the two
        // captions. The tick labels need the scale that this call fills in, so they are drawn only
        // when it succeeds.
        if (DrawGraphFrameAndLine(painter, size(), "Flow (l/s)", "Headloss (m)", flows, heads, -1000000.0f, 1000000.0f,
                                  scale))
            DrawTickLabels(painter, scale, false);
    }

private:
    CHydroBrakeDlg* m_Dialog;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// CPumpDlg

CPumpDlg::CPumpDlg(CPumpDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPumpDlg");
    setWindowTitle("Pump");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    layout->addLayout(top);
    FitFieldToLength(AddLabelledEdit(top, 0, "Pump Name", 176), kElementNameLength);
    AddLabelledEdit(top, 1, "Pump starts when water\nlevel U/S rises to RL (m)", 104, 1500);
    auto* table = new QGridLayout;
    layout->addLayout(table);
    table->addWidget(NewLabel(this, "Water\nRL (m)", 200), 0, 0);
    table->addWidget(NewLabel(this, "Flow\n(cu.m/s)", 201), 0, 1);
    for (int i = 0; i < kMaxPumpRows; ++i) {
        QLineEdit* level = NewEdit(this, 203 + i);
        // The first level of the table only mirrors box 104, where the start level is typed, so
        // that the two cannot be edited apart.
        if (i == 0) level->setReadOnly(true);
        table->addWidget(level, i + 1, 0);
        table->addWidget(NewEdit(this, 215 + i), i + 1, 1);
    }
    auto* paste = NewButton(this, "Paste Table", 32924);
    layout->addWidget(paste, 0, Qt::AlignLeft);
    layout->addLayout(NewOkCancelRow(this, 57670, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kPump); }));
    connect(paste, &QPushButton::clicked, this, &CPumpDlg::OnPasteTable);
    // Keeps the mirrored first level in step with every change in box 104. Writing field 203 does
    // not lead back here, since only box 104 is connected.
    connect(findChild<QLineEdit*>("104"), &QLineEdit::textChanged, this, [this] {
        ReadControls();
        SetItemText(this, 203, m_Data.m_Levels[0]);
    });

    // The caption of the start level names the upstream element when it is known; the window title
    // changes only when both ends have names.
    if (!m_Data.m_UpstreamName.empty()) {
        SetItemText(this, 1500, Format("Pump starts when water level at %s rises to RL (m)", m_Data.m_UpstreamName.c_str()));
        if (!m_Data.m_DownstreamName.empty())
            setWindowTitle(QString::fromStdString(
                Format("Pump from %s to %s", m_Data.m_UpstreamName.c_str(), m_Data.m_DownstreamName.c_str())));
    }
    // The state at opening, against which accept decides whether anything was changed. It has to
    // be taken before the user can edit.
    m_Opening = m_Data;
    WriteControls();
    ArrangeDialog(this);
}

// Takes the first level from box 104 and not from its mirror 203, which is why the loop over the
// levels starts at 1 while that over the flows starts at 0.
void CPumpDlg::ReadControls()
{
    m_Data.m_Name = GetItemText(this, 176);
    m_Data.m_Levels[0] = GetItemText(this, 104);
    for (int i = 1; i < kMaxPumpRows; ++i) m_Data.m_Levels[i] = GetItemText(this, 203 + i);
    for (int i = 0; i < kMaxPumpRows; ++i) m_Data.m_Flows[i] = GetItemText(this, 215 + i);
}

void CPumpDlg::WriteControls()
{
    // Without the blocker, writing box 104 would fire its textChanged handler, which calls
    // ReadControls. That would read the rows not yet written back over m_Data, and a freshly
    // pasted table, or the data at opening, would be lost halfway through.
    const QSignalBlocker block(findChild<QLineEdit*>("104"));
    SetItemText(this, 176, m_Data.m_Name);
    SetItemText(this, 104, m_Data.m_Levels[0]);
    for (int i = 0; i < kMaxPumpRows; ++i) {
        SetItemText(this, 203 + i, m_Data.m_Levels[i]);
        SetItemText(this, 215 + i, m_Data.m_Flows[i]);
    }
}

// Overwrites the table from its first row with the first two tab-separated cells of each clipboard
// line. Rows beyond the pasted lines keep their texts: three lines replace rows 1 to 3 only. The
// texts are not checked here but on OK.
void CPumpDlg::OnPasteTable()
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) return;
    // WriteControls below rewrites every field, so the name and rows typed so far must be taken
    // into m_Data first.
    ReadControls();
    const std::vector<std::string> lines = ClipboardTextLines(*text);
    // Clipboard lines beyond the size of the table are dropped.
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(kMaxPumpRows); ++i) {
        ImportRow cells;
        SplitTabFields(lines[i], cells);
        m_Data.m_Levels[i] = cells.Cell(0);
        m_Data.m_Flows[i] = cells.Cell(1);
    }
    WriteControls();
}

// Checks run from the name over single cells to the table as a whole, because closing up the rows
// and comparing levels rely on cells that are already known to be numbers or empty.
void CPumpDlg::accept()
{
    ReadControls();
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please enter a name for this pump.");
        return;
    }
    // Every level and flow of the table is a number or nothing (the first level is typed in its own box).
    if (!CheckItemIsNumber(this, 104) || !CheckItemsAreNumbers(this, 204, kMaxPumpRows - 1) ||
        !CheckItemsAreNumbers(this, 215, kMaxPumpRows))
        return;
    // The first row is required, and a blank flow is tested apart from one that is too small. The
    // later steps count on this row being there.
    if (Blank(m_Data.m_Flows[0]) || TextToDouble(m_Data.m_Flows[0]) < 0.001) {
        AfxMessageBox("Please enter a minimum flow of 0.001 in the first line of the table.");
        return;
    }
    // Rows 2 to 8 left wholly empty between filled rows are closed up, so that the table has no gap;
    // a row with only one of its two texts is refused.
    std::array<std::string, kMaxPumpRows> levels, flows;
    // Both the number of rows kept and the index of the next free one. It starts at 1 because the
    // first row is taken over as it stands. With rows 1, 2 and 4 filled, row 4 moves to index 2
    // and the count ends at 3.
    int filled = 1;
    levels[0] = m_Data.m_Levels[0];
    flows[0] = m_Data.m_Flows[0];
    for (int k = 1; k < kMaxPumpRows; ++k) {
        const bool level = !Blank(m_Data.m_Levels[k]), flow = !Blank(m_Data.m_Flows[k]);
        if (!level && !flow) continue;
        if (level != flow) {
            // The focus goes to the empty one of the two cells: to the flow when the level is
            // given, otherwise to the level.
            FocusItem(this, level ? 215 + k : 203 + k);
            AfxMessageBox(Format("Please enter both a water level and a flow in line %d of the table, or leave the "
                                 "line empty.",
                                 k + 1));
            return;
        }
        levels[static_cast<std::size_t>(filled)] = m_Data.m_Levels[k];
        flows[static_cast<std::size_t>(filled)] = m_Data.m_Flows[k];
        ++filled;
    }
    // Compares neighbours after the gaps are closed, and equal levels are refused too. The loop
    // does not stop at the first fault, so the message names the last one: for 10, 10.5, 10.5,
    // 10.2 it names 10.2.
    std::string message;
    for (int k = 1; k < filled; ++k)
        if (TextToDouble(levels[static_cast<std::size_t>(k)]) <= TextToDouble(levels[static_cast<std::size_t>(k - 1)]))
            message = Format("Error:  Levels must increase moving down the table (e.g. %s should be higher than the "
                             "line above",
                             levels[static_cast<std::size_t>(k)].c_str());
    if (!message.empty()) {
        AfxMessageBox(message);
        return;
    }
    // Copies all the rows and not just the filled ones; those past the count are empty strings,
    // which wipes the old texts of rows that moved up.
    for (int k = 0; k < kMaxPumpRows; ++k) {
        m_Data.m_Levels[k] = levels[static_cast<std::size_t>(k)];
        m_Data.m_Flows[k] = flows[static_cast<std::size_t>(k)];
    }
    m_Data.m_RowCount = filled;
    WriteControls();
    // The comparison is by text and comes after closing up, so "1.0" in place of "1", or a gap
    // removed, counts as a change.
    bool changed = m_Data.m_Name != m_Opening.m_Name;
    for (int k = 0; k < kMaxPumpRows; ++k)
        if (m_Data.m_Levels[k] != m_Opening.m_Levels[k] || m_Data.m_Flows[k] != m_Opening.m_Flows[k]) changed = true;
    if (changed) m_Data.m_Changed = 1;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// CHydroBrakeDlg

CHydroBrakeDlg::CHydroBrakeDlg(CHydroBrakeDlgData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_HeadLosses(kHydroBrakeDialogRows), m_Flows(kHydroBrakeDialogRows),
      m_Table(kVisibleRows, 2, 203, 215)
{
    setObjectName("CHydroBrakeDlg");
    setWindowTitle("Hydrobrake");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* top = new QGridLayout;
    left->addLayout(top);
    FitFieldToLength(AddLabelledEdit(top, 0, "Name", 176), kElementNameLength);
    AddLabelledEdit(top, 1, "No-flow RL (m)", 142, 1501);
    auto* grid = new QGridLayout;
    left->addLayout(grid);
    grid->addWidget(NewLabel(this, "Headloss (m)", 200), 0, 1);
    grid->addWidget(NewLabel(this, "Flow (l/s)", 201), 0, 2);
    for (int i = 0; i < kVisibleRows; ++i) {
        grid->addWidget(NewLabel(this, QString::number(i + 1), 1066 + i), i + 1, 0);
        grid->addWidget(NewEdit(this, 203 + i), i + 1, 1);
        grid->addWidget(NewEdit(this, 215 + i), i + 1, 2);
    }
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName("1065");
    grid->addWidget(bar, 1, 3, kVisibleRows, 1);
    auto* paste = NewButton(this, "Paste data", 1326);
    left->addWidget(paste, 0, Qt::AlignLeft);
    left->addLayout(NewOkCancelRow(this));
    m_Graph = new CHeadLossGraph(this);
    layout->addWidget(m_Graph, 1);

    // The eight visible rows are a window onto the two full columns. The table holds pointers to
    // these member vectors, and it must know its dialog, row count and columns before it is
    // attached or exchanges any rows.
    m_Table.m_pDialog = this;
    m_Table.m_TotalRows = kHydroBrakeDialogRows;
    m_Table.m_FirstRowNumberControl = 1066;
    m_Table.m_ScrollBar = 1065;
    m_Table.m_ColumnTexts[0] = &m_HeadLosses;
    m_Table.m_ColumnTexts[1] = &m_Flows;
    // Qt emits actionTriggered before the bar takes its new value, so the visible texts are stored
    // under the rows they were typed in, before the window moves on.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (m_Table.ExchangeVisibleRows(true)) {
            m_Data.m_Changed = 1;
            m_Table.RemoveEmptyRows();
        }
    });
    m_Table.Attach();
    connect(paste, &QPushButton::clicked, this, &CHydroBrakeDlg::OnPasteData);
    // Leaving a flow field completes a row, so the columns are read and the graph redrawn at that
    // point. A head loss typed alone is picked up with the next such reading.
    for (int i = 0; i < kVisibleRows; ++i)
        connect(findChild<QLineEdit*>(QString::number(215 + i)), &QLineEdit::editingFinished, this, [this] {
            ReadControls();
            m_Graph->update();
        });

    SetItemText(this, 176, m_Data.m_Name);
    SetItemText(this, 142, m_Data.m_NoFlowLevel);
    for (int i = 0; i < kHydroBrakeDialogRows; ++i) {
        m_HeadLosses[static_cast<std::size_t>(i)] = m_Data.m_HeadLosses[i];
        m_Flows[static_cast<std::size_t>(i)] = m_Data.m_Flows[i];
    }
    // The argument gives the direction: true reads the visible fields into the columns, false
    // shows the columns in the fields. The columns must therefore be filled before this call.
    m_Table.ExchangeVisibleRows(false);
    m_Table.InitScrollBar();
    ArrangeDialog(this);
}

// Removing empty rows can shift the texts below them, so the visible rows are shown again at the
// end. Otherwise the fields would hold the old arrangement, and the next reading would store it
// over the closed-up columns.
void CHydroBrakeDlg::ReadControls()
{
    m_Data.m_Name = GetItemText(this, 176);
    m_Data.m_NoFlowLevel = GetItemText(this, 142);
    m_Table.ExchangeVisibleRows(true);
    m_Table.RemoveEmptyRows();
    m_Table.ExchangeVisibleRows(false);
}

void CHydroBrakeDlg::OnPasteData()
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) {
        AfxMessageBox(std::string("The clipboard is empty.  Please copy data to the clipboard from Excel.") +
                          "  The data should be 2 columns wide, by at least 3 rows long with X in the first " +
                          "column and Y in the second column.",
                      MB_OK, "Error");
        return;
    }
    const std::vector<std::string> lines = ClipboardTextLines(*text);
    // Lines beyond the table's capacity are ignored without a message.
    const int rows = std::min(static_cast<int>(lines.size()), kHydroBrakeDialogRows);
    // The lines are checked before any is taken, so that a refused paste leaves the table as it was.
    std::vector<std::array<std::string, 2>> taken;
    for (int i = 0; i < rows && i < static_cast<int>(lines.size()); ++i) {
        std::array<std::string, 2> cells;
        // Head losses may run from 0 to 99999 and flows from 0 to 9999. One bad line refuses the
        // whole paste, so a line of column headings copied along with the numbers is enough to
        // stop it.
        SplitClipboardRow(lines[static_cast<std::size_t>(i)], cells);
        // A cell that is not a number at all (which the range check would read as 0) is refused too.
        if (!IsNumberText(cells[0]) || !IsNumberText(cells[1]) ||
            !CheckNumberTextInRange(cells[0], nullptr, "0", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "0", "9999", false, false)) {
            AfxMessageBox("The data format on the clipboard is not recognised.  Please copy the data again.", MB_OK,
                          "Error");
            return;
        }
        taken.push_back(cells);
    }
    // The paste replaces the table as a whole: rows past the last pasted line are cleared, unlike
    // in the pump's table, where they stay.
    for (std::size_t i = 0; i < m_HeadLosses.size(); ++i) {
        m_HeadLosses[i] = i < taken.size() ? taken[i][0] : std::string();
        m_Flows[i] = i < taken.size() ? taken[i][1] : std::string();
    }
    // The window goes back to the first row before the texts are shown, so that the user sees the
    // start of the new data wherever the table was scrolled to.
    m_Table.m_TopRow = 0;
    m_Table.ExchangeVisibleRows(false);
    m_Table.InitScrollBar();
    m_Data.m_Changed = 1;
    m_Graph->update();
}

// ReadControls comes first because the checks below look at the stored columns, which also hold
// the rows scrolled out of view.
void CHydroBrakeDlg::accept()
{
    ReadControls();
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please specify a name for this HydroBrake");
        return;
    }
    if (!CheckItemInRange(this, 142, "-999.0", "20000")) return;
    if (!m_Table.CheckCellsAreNumbers()) return;
    // As empty rows have been removed by now, this asks for three complete rows anywhere in what
    // was typed, not for the first three lines on the screen.
    for (int i = 0; i < 3; ++i)
        if (Blank(m_HeadLosses[static_cast<std::size_t>(i)]) || Blank(m_Flows[static_cast<std::size_t>(i)])) {
            AfxMessageBox("Please enter values for at least the first 3 lines of data.");
            return;
        }
    for (int i = 0; i < kHydroBrakeDialogRows; ++i) {
        m_Data.m_HeadLosses[i] = m_HeadLosses[static_cast<std::size_t>(i)];
        m_Data.m_Flows[i] = m_Flows[static_cast<std::size_t>(i)];
    }
    // OK marks the data as changed without comparing it with the state at opening, unlike the
    // pump, orifice and weir dialogs.
    m_Data.m_Changed = 1;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// COrificeWizard

COrificeWizard::COrificeWizard(int mode, const std::string& firstText, QWidget* parent)
    : QDialog(parent), m_FirstText(firstText), m_Mode(mode)
{
    setObjectName("COrificeWizard");
    setWindowTitle("Orifice Sizing Wizard");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "PLUVIX will calculate an orifice diameter based on the data below"));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Mode 1 asks for a no-flow elevation where any other mode asks for the orifice's centre line.
    // The same four fields serve both; only the captions here and the flag given to the sizing
    // differ.
    const bool noFlow = mode == 1;
    AddLabelledEdit(grid, 0, noFlow ? "No flow elev (m)" : "Orifice centre line elev. (m)", 1606, 1610);
    AddLabelledEdit(grid, 1, "Orifice C value", 1609);
    AddLabelledEdit(grid, 2, noFlow ? "Max U/S water elev (m)" : "Basin maximum water level (m)", 103, 1611);
    AddLabelledEdit(grid, 3,
                    noFlow ? "Required flow (cu.m/s) at above water level"
                           : "Required flow at maximum water level (cu.m/s)",
                    104, 1612);
    layout->addLayout(NewOkCancelRow(this));
    SetItemText(this, 1606, firstText);
    SetItemText(this, 1609, "0.61");
    ArrangeDialog(this);
}

// Sizes the orifice from the four entries. The results m_FirstText and m_Diameter are set only on
// success, so the caller reads them after the wizard has been accepted.
void COrificeWizard::accept()
{
    const std::string first = GetItemText(this, 1606), c = GetItemText(this, 1609), maximum = GetItemText(this, 103),
                      flow = GetItemText(this, 104);
    if (first.empty() || c.empty() || maximum.empty() || flow.empty()) {
        AfxMessageBox("Please complete all data or click Cancel");
        return;
    }
    if (!CheckItemInRange(this, 1606, "-100", "10000") || !CheckItemInRange(this, 1609, "0.51", "1") ||
        !CheckItemInRange(this, 103, "-100", "10000") || !CheckItemInRange(this, 104, "0.001", "1"))
        return;
    const std::optional<double> diameter = SizeOrificeDiameter(TextToDouble(first), TextToDouble(c),
                                                               TextToDouble(maximum), TextToDouble(flow), m_Mode == 1);
    // When no diameter comes back the wizard stays open with its entries, so that they can be
    // altered.
    if (!diameter) return;
    m_FirstText = first;
    m_Diameter = *diameter;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// COrificeDlg

COrificeDlg::COrificeDlg(COrificeDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data), m_Opening(data)
{
    setObjectName("COrificeDlg");
    setWindowTitle("Orifice");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddLabelledEdit(grid, 0, "Name", 176), kElementNameLength);
    auto* shape = NewGroup(this, "Orifice shape");
    auto* shapeLayout = new QHBoxLayout(shape);
    // The order of this list sets the stored shape: 0 is circular and 1 rectangular, as ShowShape
    // and accept take it.
    m_Shape = NewRadioGroup(this, {{"Circular", 1645}, {"Rectangular", 132}}, shapeLayout);
    grid->addWidget(shape, 1, 0, 1, 2);
    AddLabelledEdit(grid, 2, "Cd", 1549, 1502);
    AddLabelledEdit(grid, 3, "No flow elev (m)", 142, 1501);
    AddLabelledEdit(grid, 4, "Diameter (mm)", 139, 129);
    AddLabelledEdit(grid, 5, "Width (mm)", 179, 130);
    AddLabelledEdit(grid, 6, "Height (mm)", 106, 1116);
    auto* wizard = NewButton(this, "Sizing Wizard", 1467);
    layout->addWidget(wizard, 0, Qt::AlignLeft);
    layout->addLayout(
        NewOkCancelRow(this, 57670, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kOrifice); }));
    // idClicked comes from clicks and not from setChecked, so the constructor has to call
    // ShowShape itself after choosing the shape.
    connect(m_Shape, &QButtonGroup::idClicked, this, [this](int) { ShowShape(); });
    connect(wizard, &QPushButton::clicked, this, &COrificeDlg::OnSizingWizard);
    // The wizard is run through a callable, so the step that opens it modally can be replaced
    // without touching OnSizingWizard.
    m_RunWizard = [](COrificeWizard& w) { return w.exec() == QDialog::Accepted; };

    Check(m_Shape, m_Data.m_Shape);
    SetItemText(this, 176, m_Data.m_Name);
    SetItemText(this, 139, m_Data.m_Diameter);
    SetItemText(this, 106, m_Data.m_Height);
    SetItemText(this, 179, m_Data.m_Width);
    SetItemText(this, 1549, Format("%g", m_Data.m_DischargeCoefficient));
    SetItemText(this, 142, m_Data.m_NoFlowLevel);
    ShowShape();
    ArrangeDialog(this);
}

// Hiding a field does not clear it, so sizes typed for one shape are still there after switching
// to the other and back.
void COrificeDlg::ShowShape()
{
    const bool circular = m_Shape->checkedId() == 0;
    for (int id : {139, 129}) ShowItem(this, id, circular);
    for (int id : {179, 130, 106, 1116}) ShowItem(this, id, !circular);
}

// Starts the wizard in mode 1 with the current no-flow level. An existing diameter is replaced
// only after a Yes; any other answer leaves both the diameter and the level as they were.
void COrificeDlg::OnSizingWizard()
{
    COrificeWizard wizard(1, GetItemText(this, 142), this);
    if (!m_RunWizard(wizard)) return;
    const bool hadSize = !GetItemText(this, 139).empty();
    if (hadSize &&
        AfxMessageBox(Format("A %g mm orifice is required.  Do you want to change the orifice size to this?", wizard.m_Diameter),
                      MB_YESNO) != IDYES)
        return;
    SetItemText(this, 139, Format("%g", wizard.m_Diameter));
    SetItemText(this, 142, wizard.m_FirstText);
    m_Data.m_Changed = 1;
}

// Nothing is written to m_Data until every check has passed, so a refused OK leaves the data as it
// was.
void COrificeDlg::accept()
{
    const std::string name = GetItemText(this, 176);
    // checkedId is -1 when no button is checked, and this turns it into 0, the circular shape.
    const int shape = std::max(0, m_Shape->checkedId());
    if (name.empty()) {
        AfxMessageBox("Please specify a name for this Orifice");
        return;
    }
    // Only the sizes of the chosen shape are checked: height 10 to 3000 and width 10 to 50000 mm,
    // or diameter 5 to 750 mm. The hidden ones could not be corrected by the user, yet are stored
    // below as they stand.
    if (shape == 1) {
        if (!CheckItemInRange(this, 106, "10", "3000") || !CheckItemInRange(this, 179, "10", "50000")) return;
    } else if (!CheckItemInRange(this, 139, "5", "750")) {
        return;
    }
    if (!CheckItemInRange(this, 1549, "0.6", "0.9")) return;
    if (!CheckItemInRange(this, 142, "-999.0", "20000")) return;
    m_Data.m_Name = name;
    m_Data.m_Shape = shape;
    m_Data.m_Diameter = GetItemText(this, 139);
    m_Data.m_Height = GetItemText(this, 106);
    m_Data.m_Width = GetItemText(this, 179);
    m_Data.m_DischargeCoefficient = TextToDouble(GetItemText(this, 1549));
    m_Data.m_NoFlowLevel = GetItemText(this, 142);
    if (m_Data.m_Name != m_Opening.m_Name || m_Data.m_Shape != m_Opening.m_Shape ||
        m_Data.m_Diameter != m_Opening.m_Diameter || m_Data.m_Height != m_Opening.m_Height ||
        m_Data.m_Width != m_Opening.m_Width || m_Data.m_DischargeCoefficient != m_Opening.m_DischargeCoefficient ||
        m_Data.m_NoFlowLevel != m_Opening.m_NoFlowLevel)
        m_Data.m_Changed = 1;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// CWeirDlg

CWeirDlg::CWeirDlg(CWeirDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data), m_Opening(data)
{
    setObjectName("CWeirDlg");
    setWindowTitle("Weir Properties");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddLabelledEdit(grid, 0, "Name", 176), kElementNameLength);
    auto* type = NewGroup(this, "Weir type");
    auto* typeLayout = new QVBoxLayout(type);
    // The position in this list is the type index that UpdateControls and accept test. The
    // parabolic weir is therefore 4 here, while its stored type is 13, so the index must not be
    // stored as the type unconverted.
    m_Type = NewRadioGroup(this,
                           {{"Rectangular (transverse)", 1477},
                            {"Rectangular (side spill)", 1590},
                            {"V notch", 1591},
                            {"Trapezoidal", 1480},
                            {"Parabolic (broad crested)", 1478}},
                           typeLayout);
    grid->addWidget(type, 1, 0, 1, 2);
    AddLabelledEdit(grid, 2, "Cdisch", 1587, 1588);
    AddLabelledEdit(grid, 3, "Crest Elev (m)", 109, 1111);
    AddLabelledEdit(grid, 4, "Crest Length (m)", 107, 1128);
    grid->addWidget(NewLabel(this, "measured at right angles to direction of flow", 1131), 5, 1);
    AddLabelledEdit(grid, 6, "Side Slope X        (X Horiz to 1 Vert)", 1461, 1589);
    grid->addWidget(NewLabel(this,
                             "You define the parabola by specifying just one point (at say 10 m from the low point) "
                             "along the road centre line:",
                             1481),
                    7, 0, 1, 2);
    AddLabelledEdit(grid, 8, "Horizontal distance from low point (m)", 110, 1130);
    AddLabelledEdit(grid, 9, "Height above low point (m)", 108, 1129);
    grid->addWidget(
        NewLabel(this, "The weir equation is Q = Cdisch x L x H^k where k depends on the weir type you select.", 1640),
        10, 0, 1, 2);
    layout->addLayout(
        NewOkCancelRow(this, 57670, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kWeir); }));
    connect(m_Type, &QButtonGroup::idClicked, this, &CWeirDlg::SetType);

    SetItemText(this, 176, m_Data.m_Name);
    SetItemText(this, 1587, m_Data.m_Cdisch);
    SetItemText(this, 109, m_Data.m_CrestLevel);
    SetItemText(this, 107, m_Data.m_CrestLength);
    SetItemText(this, 1461, m_Data.m_SideSlope);
    SetItemText(this, 110, m_Data.m_ParabolaDistance);
    SetItemText(this, 108, m_Data.m_ParabolaHeight);
    const Node* upstream = m_Data.m_UpstreamNode;
    // The parabolic type is offered only below a detention basin, a headwall or a sag pit; without
    // an upstream node it is withheld. This has to be settled before the first UpdateControls.
    m_ParabolicWithheld = !(upstream && (upstream->m_Kind == kKindDetentionBasin || upstream->m_Kind == kKindHeadwall ||
                                         (upstream->m_Kind == kKindPit && IsSagPit(*upstream))));
    UpdateControls();
    ArrangeDialog(this);
}

void CWeirDlg::SetType(int index)
{
    m_Data.m_TypeIndex = index;
    UpdateControls();
}

// Shows the fields the chosen type needs. The order matters: the first steps set visibility for
// parabolic or not, and the later ones hide more for single types. Run the other way round, the
// general step would bring those fields back.
void CWeirDlg::UpdateControls()
{
    if (m_ParabolicWithheld) {
        ShowItem(this, 1478, false);
        // A weir stored as parabolic whose upstream node no longer allows it falls back to
        // transverse. As the opening copy still holds 4, the next OK reports a change.
        if (m_Data.m_TypeIndex == kWeirDialogParabolicIndex) m_Data.m_TypeIndex = 0;
    }
    const int type = m_Data.m_TypeIndex;
    // Setting the button from code does not raise idClicked, so this does not call SetType again.
    Check(m_Type, type);
    const bool parabolic = type == kWeirDialogParabolicIndex;
    for (int id : {1587, 1588, 107, 1128, 1131, 1461, 1589, 1640}) ShowItem(this, id, !parabolic);
    for (int id : {110, 1130, 108, 1129, 1481}) ShowItem(this, id, parabolic);
    const Node* upstream = m_Data.m_UpstreamNode;
    // No crest level is asked for below a headwall, whatever the type, nor for a parabolic weir
    // below a pit.
    const bool hideCrest =
        upstream && (upstream->m_Kind == kKindHeadwall || (upstream->m_Kind == kKindPit && parabolic));
    ShowItem(this, 109, !hideCrest);
    ShowItem(this, 1111, !hideCrest);
    // The caption is reset on each pass because the V notch below changes it; otherwise "Bottom
    // Elev" would remain after switching to another type.
    SetItemText(this, 1111, "Crest Elev (m)");
    if (type == 0 || type == 1) {
        ShowItem(this, 1461, false);
        ShowItem(this, 1589, false);
    }
    // A V notch has no crest length, and its level is that of the lowest point of the notch.
    if (type == 2) {
        for (int id : {107, 1128, 1131}) ShowItem(this, id, false);
        SetItemText(this, 1111, "Bottom Elev (m)");
    }
}

void CWeirDlg::accept()
{
    // Hidden fields are read as well, so numbers entered for another type are kept when the type
    // is switched.
    m_Data.m_Name = GetItemText(this, 176);
    m_Data.m_Cdisch = GetItemText(this, 1587);
    m_Data.m_CrestLevel = GetItemText(this, 109);
    m_Data.m_CrestLength = GetItemText(this, 107);
    m_Data.m_SideSlope = GetItemText(this, 1461);
    m_Data.m_ParabolaDistance = GetItemText(this, 110);
    m_Data.m_ParabolaHeight = GetItemText(this, 108);
    if (m_Data.m_TypeIndex != m_Opening.m_TypeIndex || m_Data.m_CrestLevel != m_Opening.m_CrestLevel ||
        m_Data.m_CrestLength != m_Opening.m_CrestLength || m_Data.m_Cdisch != m_Opening.m_Cdisch ||
        m_Data.m_SideSlope != m_Opening.m_SideSlope || m_Data.m_ParabolaDistance != m_Opening.m_ParabolaDistance ||
        m_Data.m_ParabolaHeight != m_Opening.m_ParabolaHeight || m_Data.m_Name != m_Opening.m_Name)
        m_Data.m_Changed = 1;
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please specify a name for this Weir");
        return;
    }
    const int type = m_Data.m_TypeIndex;
    // The parabola is checked by its one point alone: height 0.1 to 1.0 m and distance 1 to 1000
    // m. Its coefficient and crest length are hidden and play no part in the check.
    if (type == kWeirDialogParabolicIndex) {
        if (!CheckItemInRange(this, 108, "0.1", "1.0") || !CheckItemInRange(this, 110, "1.0", "1000.0")) return;
    } else {
        if (!CheckItemInRange(this, 1587, "1", "3")) return;
        // A hidden crest level is not checked, since the user could not see or correct the field
        // that blocks OK.
        if (IsItemVisible(this, 109) && !CheckItemInRange(this, 109, "-999.0", "20000")) return;
        if (type != 2 && !CheckItemInRange(this, 107, "0.1", "100")) return;
        if (type == 3 && !CheckItemInRange(this, 1461, "0.1", "10")) return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

void RegisterDeviceDialogs()
{
    // Each handler casts the general data object to the class its dialog needs, without a check,
    // so a caller must pass the data class that belongs to the name. The parent window is looked
    // up when the dialog opens, not at registration.
    DialogService().RegisterDialog("CPumpDlg", [](CDialogData& data) {
        CPumpDlg dialog(static_cast<CPumpDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CHydroBrakeDlg", [](CDialogData& data) {
        CHydroBrakeDlg dialog(static_cast<CHydroBrakeDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("COrificeDlg", [](CDialogData& data) {
        COrificeDlg dialog(static_cast<COrificeDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    DialogService().RegisterDialog("CWeirDlg", [](CDialogData& data) {
        CWeirDlg dialog(static_cast<CWeirDlgData&>(data), DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
