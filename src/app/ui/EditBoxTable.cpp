/*
 * Shows a long table of texts through a fixed block of line edits, with a scroll bar choosing
 * which rows they hold. The texts live in one vector per column, reached by pointer, and a column
 * whose pointer is null is passed over; the edits hold just the rows in view. Moving the view
 * therefore stores the edits, changes the top row and loads them again, in that order. Pasting and
 * RemoveEmptyRows change the stored texts alone, so the edits show the result after the next load.
 * The two comparisons of filled rows rely on the count that RemoveEmptyRows leaves.
 */
#include "app/ui/EditBoxTable.h"

#include "app/EntryChecks.h"
#include "app/TextRoutines.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace {

// Forwards the Tab key of the table's last line edit to the table.
class CTabKeyFilter : public QObject {
public:
    // The parent is the watched widget itself, so the filter is deleted with it. The table is held
    // by reference and must stay in place as long as that widget can receive events.
    CTabKeyFilter(CEditBoxTable& table, QObject* parent) : QObject(parent), m_Table(table) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return m_Table.HandleTabKey(watched, event) != 0; }

private:
    CEditBoxTable& m_Table;
};

// The lines of a clipboard text: each ends at a carriage return and line feed, or at a line feed
// alone (the desktop's spreadsheets copy either); an unterminated last line counts.
std::vector<std::string> ClipboardLines(const std::string& text)
{
    // "a\r\n\r\nb\n" gives "a", "" and "b": a blank line in between keeps its place as a row,
    // while the final line feed adds no further one because start then equals the size.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

CEditBoxTable::CEditBoxTable(int visibleRows, int columns, int firstColumn1, int firstColumn2, int firstColumn3,
                             int firstColumn4)
    : m_VisibleRows(visibleRows), m_Columns(columns)
{
    m_FirstControl[0] = firstColumn1;
    m_FirstControl[1] = firstColumn2;
    m_FirstControl[2] = firstColumn3;
    m_FirstControl[3] = firstColumn4;
    m_LastControlColumn1 = firstColumn1 + visibleRows - 1;
    // The clamp keeps the index within the four first identifiers. With 10 visible rows, 2 columns
    // and a second column starting at 1020, the last control is 1029, the bottom right edit whose
    // Tab key is handled.
    const int lastColumn = std::clamp(columns, 1, 4) - 1;
    m_LastControl = m_FirstControl[lastColumn] + visibleRows - 1;
}

QWidget* CEditBoxTable::Control(int id) const
{
    if (!m_pDialog) return nullptr;
    return m_pDialog->findChild<QWidget*>(QString::number(id));
}

std::string& CEditBoxTable::Cell(int column, int row) const
{
    // The column's pointer must not be null. A row past the end grows the vector with empty texts,
    // so callers need not size it first, but growth invalidates references taken earlier to cells
    // of the same column.
    std::vector<std::string>& texts = *m_ColumnTexts[column];
    if (row >= static_cast<int>(texts.size())) texts.resize(row + 1);
    return texts[row];
}

int CEditBoxTable::ExchangeVisibleRows(bool save)
{
    // Saving writes to the rows last loaded (m_PreviousTopRow) and loading reads from m_TopRow, so
    // typed texts return to their own rows even if m_TopRow has already changed. The result is 1
    // when saving altered at least one stored text; loading gives 0.
    int changed = 0;
    for (int i = 0; i < m_VisibleRows; ++i) {
        if (save) {
            for (int c = 0; c < m_Columns; ++c) {
                if (!m_ColumnTexts[c]) continue;
                auto* edit = qobject_cast<QLineEdit*>(Control(m_FirstControl[c] + i));
                if (!edit) continue;
                const std::string text = edit->text().toStdString();
                std::string& cell = Cell(c, m_PreviousTopRow + i);
                if (cell != text) changed = 1;
                cell = text;
            }
        } else {
            if (auto* label = qobject_cast<QLabel*>(Control(m_FirstRowNumberControl + i)))
                label->setText(QString::fromStdString(Format("%d", m_TopRow + i + 1)));
            for (int c = 0; c < m_Columns; ++c) {
                if (!m_ColumnTexts[c]) continue;
                if (auto* edit = qobject_cast<QLineEdit*>(Control(m_FirstControl[c] + i)))
                    edit->setText(QString::fromStdString(Cell(c, m_TopRow + i)));
            }
        }
    }
    if (!save) m_PreviousTopRow = m_TopRow;
    return changed;
}

void CEditBoxTable::InitScrollBar()
{
    auto* bar = qobject_cast<QAbstractSlider*>(Control(m_ScrollBar));
    if (!bar) return;
    // The value of the bar is the index of the top row: 25 rows with 10 visible give 0 to 15, and
    // a table that fits entirely gives 0 to 0.
    bar->setRange(0, std::max(0, m_TotalRows - m_VisibleRows));
    bar->setPageStep(std::max(1, m_VisibleRows));
    bar->setSingleStep(1);
    bar->update();
}

void CEditBoxTable::MoveScrollBox()
{
    if (auto* bar = qobject_cast<QAbstractSlider*>(Control(m_ScrollBar))) bar->setSliderPosition(m_TopRow);
}

int CEditBoxTable::OnScroll(int scrollCode, int thumbPosition, QWidget* scrollBar)
{
    if (!scrollBar || scrollBar != Control(m_ScrollBar)) return 0;
    // The last top row still fills the view. With 25 rows and 10 visible it is 15, so a page down
    // from row 8 asks for 18 and stops at 15.
    const int lastTop = std::max(0, m_TotalRows - m_VisibleRows);
    int top = m_TopRow;
    switch (scrollCode) {
    case SB_LINEUP: top -= 1; break;
    case SB_LINEDOWN: top += 1; break;
    case SB_PAGEUP: top -= m_VisibleRows; break;
    case SB_PAGEDOWN: top += m_VisibleRows; break;
    case SB_THUMBPOSITION: top = thumbPosition; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = lastTop; break;
    default: break;
    }
    top = std::clamp(top, 0, lastTop);
    if (top != m_TopRow) {
        // The edits must be stored before the load below overwrites them, otherwise what was typed
        // since the last load is lost.
        ExchangeVisibleRows(true);
        m_TopRow = top;
        MoveScrollBox();
        ExchangeVisibleRows(false);
    } else {
        // The slider may have moved itself; it shows the table's row.
        MoveScrollBox();
    }
    return 1;
}

int CEditBoxTable::HandleTabKey(QObject* receiver, QEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress) return 0;
    QWidget* last = Control(m_LastControl);
    if (!last || receiver != last) return 0;
    // Shift+Tab arrives as Key_Backtab and so keeps its usual effect of moving backwards.
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Tab) return 0;
    auto* edit = qobject_cast<QLineEdit*>(last);
    if (edit && !edit->text().isEmpty()) {
        // The focus goes to column 1 of the bottom visible row, and the scroll then brings the
        // next table row under it, so typing continues there. At the end of the table the view
        // stays and just the focus moves. With an empty last edit the key is still consumed and
        // the focus remains where it is.
        if (QWidget* column1 = Control(m_LastControlColumn1)) column1->setFocus(Qt::TabFocusReason);
        OnScroll(SB_LINEDOWN, 0, Control(m_ScrollBar));
    }
    return 1;
}

int CEditBoxTable::PasteTwoColumns()
{
    const std::optional<std::string> clipboard = ClipboardService().GetText();
    if (!clipboard) {
        AfxMessageBox(std::string("The clipboard is empty.  Please copy data to the clipboard from Excel.") +
                      "  The data should be 2 columns wide, by at least 3 rows long.");
        return 0;
    }
    const std::vector<std::string> lines = ClipboardLines(*clipboard);
    // Lines beyond the table's size are ignored; rows the clipboard does not reach are cleared
    // further down, so no older values remain below the pasted ones.
    const int rows = std::min(static_cast<int>(lines.size()), m_TotalRows);
    for (int row = 0; row < rows; ++row) {
        std::array<std::string, 2> cells;
        SplitClipboardRow(lines[row], cells);
        if (!CheckNumberTextInRange(cells[0], nullptr, "0", "99999", false, false) ||
            !CheckNumberTextInRange(cells[1], nullptr, "0", "9999", false, false)) {
            AfxMessageBox("The data format on the clipboard is not recognised.  Please copy the data again.");
            return 0;
        }
        if (m_ColumnTexts[0]) Cell(0, row) = cells[0];
        if (m_ColumnTexts[1]) Cell(1, row) = cells[1];
    }
    for (int row = rows; row < m_TotalRows; ++row) {
        if (m_ColumnTexts[0]) Cell(0, row).clear();
        if (m_ColumnTexts[1]) Cell(1, row).clear();
    }
    return 1;
}

bool CEditBoxTable::CheckCellsAreNumbers()
{
    // The check reads the stored texts, so the visible edits are stored first. This also allows
    // the reload below to replace them without losing input.
    ExchangeVisibleRows(true);
    for (int row = 0; row < m_TotalRows; ++row) {
        for (int c = 0; c < m_Columns; ++c) {
            if (!m_ColumnTexts[c]) continue;
            const std::string& text = Cell(c, row);
            if (text.find_first_not_of(" \t") == std::string::npos || IsWholeNumberText(text)) continue;
            // The row comes into view (as the top row when it was out of it) before the refusal.
            if (row < m_TopRow || row >= m_TopRow + m_VisibleRows) {
                // Near the end the clamp puts the row lower in the view: with 25 rows and 10
                // visible, row 20 gives top row 15 and appears in the sixth edit, which the
                // identifier below finds as row - m_TopRow = 5.
                m_TopRow = std::clamp(row, 0, std::max(0, m_TotalRows - m_VisibleRows));
                MoveScrollBox();
                ExchangeVisibleRows(false);
            }
            if (auto* edit = qobject_cast<QLineEdit*>(Control(m_FirstControl[c] + row - m_TopRow))) {
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
            AfxMessageBox(kNotANumberMessage);
            return false;
        }
    }
    return true;
}

void CEditBoxTable::RemoveEmptyRows()
{
    m_FilledRows = 0;
    if (!m_ColumnTexts[0]) return;
    // Column 1 alone decides whether a row is filled. The order lists filled rows first and the
    // others after them, each in their former sequence: "5", "", "7" gives 0, 2, 1 and a filled
    // count of 2.
    std::vector<int> order;
    for (int row = 0; row < m_TotalRows; ++row)
        if (!Cell(0, row).empty()) order.push_back(row);
    m_FilledRows = static_cast<int>(order.size());
    if (m_FilledRows == 0) return;
    for (int row = 0; row < m_TotalRows; ++row)
        if (Cell(0, row).empty()) order.push_back(row);
    for (int c = 0; c < m_Columns; ++c) {
        if (!m_ColumnTexts[c]) continue;
        // The same order is applied to each column, so the cells of a row stay together. The copy
        // is needed because writing in place would overwrite texts still to be moved.
        std::vector<std::string> moved;
        moved.reserve(order.size());
        for (int row : order) moved.push_back(Cell(c, row));
        for (int row = 0; row < m_TotalRows; ++row) Cell(c, row) = moved[row];
    }
}

bool CEditBoxTable::HasRepeatedColumn1Value() const
{
    if (!m_ColumnTexts[0]) return false;
    // Neighbouring filled rows are compared as numbers, not as texts. m_FilledRows must be
    // current, and fewer than two filled rows give false.
    for (int row = 1; row < m_FilledRows; ++row)
        if (TextToDouble(Cell(0, row)) == TextToDouble(Cell(0, row - 1))) return true;
    return false;
}

bool CEditBoxTable::Column2Decreases() const
{
    if (!m_ColumnTexts[1]) return false;
    // Equal neighbours are accepted: 0, 5, 5 gives false, while 0, 5, 3 gives true at the last
    // pair.
    for (int row = 1; row < m_FilledRows; ++row)
        if (TextToDouble(Cell(1, row)) < TextToDouble(Cell(1, row - 1))) return true;
    return false;
}

void CEditBoxTable::Attach()
{
    if (auto* bar = qobject_cast<QAbstractSlider*>(Control(m_ScrollBar))) {
        // actionTriggered comes after the slider position has changed but before its value
        // follows, so the position OnScroll sets is the one that takes effect. Attach is to be
        // called once, since a second connection would make each step move two rows.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: OnScroll(SB_LINEUP, 0, bar); break;
            case QAbstractSlider::SliderSingleStepAdd: OnScroll(SB_LINEDOWN, 0, bar); break;
            case QAbstractSlider::SliderPageStepSub: OnScroll(SB_PAGEUP, 0, bar); break;
            case QAbstractSlider::SliderPageStepAdd: OnScroll(SB_PAGEDOWN, 0, bar); break;
            case QAbstractSlider::SliderToMinimum: OnScroll(SB_TOP, 0, bar); break;
            case QAbstractSlider::SliderToMaximum: OnScroll(SB_BOTTOM, 0, bar); break;
            // Dragging reports SliderMove, which ends here; the rows change when the slider is
            // released.
            default: break;
            }
        });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar,
                         [this, bar] { OnScroll(SB_THUMBPOSITION, bar->sliderPosition(), bar); });
    }
    if (QWidget* last = Control(m_LastControl)) last->installEventFilter(new CTabKeyFilter(*this, last));
}
