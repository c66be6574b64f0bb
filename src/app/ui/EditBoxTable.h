#pragma once
// A table of numbers longer than its dialog can show: a fixed block of line edits (a few rows of one
// to four columns) with a vertical scroll bar beside it is a window onto text arrays that hold every
// row. The dialog owns the table and the arrays; the table moves texts between the line edits and
// the arrays as the table scrolls, handles the scroll bar and the Tab key in the last line edit,
// pastes two columns from the clipboard, compacts the table and checks its first columns.
//
// Controls are found by their identifiers (the widgets' objectNames): a column's rows use
// consecutive identifiers from the column's first one, and so do the row-number labels.

#include <string>
#include <vector>

class QEvent;
class QObject;
class QWidget;

// What moved the scroll bar, in the order of the class library's scroll codes.
enum EditBoxScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

class CEditBoxTable {
public:
    // visibleRows rows of line edits; columns 1 to 4; the first control ids of the columns in use
    // (the others 0).
    CEditBoxTable(int visibleRows, int columns, int firstColumn1, int firstColumn2 = 0, int firstColumn3 = 0,
                  int firstColumn4 = 0);

    // save: the visible line edits into the arrays at the rows shown last; 1 when any text differs
    // from what its array held. Otherwise the arrays into the line edits at the top row and the row
    // numbers beside them; 0.
    int ExchangeVisibleRows(bool save);
    // The scroll bar's range becomes 0 to total rows - visible rows.
    void InitScrollBar();
    // A scroll of the table's scroll bar (other scroll bars give 0): moves the top row by the code,
    // within 0 and total rows - visible rows; when it moved, saves the visible rows, moves the scroll
    // box and shows the rows. 1 for the table's own scroll bar.
    int OnScroll(int scrollCode, int thumbPosition, QWidget* scrollBar);
    // A Tab pressed in the last line edit: when it holds text, the focus goes to the last line edit
    // of column 1 and the table scrolls down a line. 1 when the key was for the last line edit (the
    // dialog then leaves it alone), else 0.
    int HandleTabKey(QObject* receiver, QEvent* event);
    // Two tab-separated columns from the clipboard into columns 1 and 2; 1 when taken.
    int PasteTwoColumns();
    // Counts the rows whose column 1 holds text (the filled rows) and moves them, in order, before
    // the others in every column in use.
    void RemoveEmptyRows();
    // Every cell of the columns in use holds a number or nothing. The first that does not is brought
    // into view, takes the focus and is refused with "Please enter a number."; false then. Saves the
    // visible line edits first.
    bool CheckCellsAreNumbers();
    // Among the filled rows: two neighbouring rows with equal numbers in column 1.
    bool HasRepeatedColumn1Value() const;
    // Among the filled rows: a number in column 2 smaller than the one in the row above.
    bool Column2Decreases() const;

    // Connects the scroll bar's moves to OnScroll and the Tab key of the last line edit to
    // HandleTabKey. Call once the dialog holds the controls and the fields below are set.
    void Attach();

    int m_TopRow = 0;
    int m_PreviousTopRow = 0;
    int m_LastControl = 0;
    int m_LastControlColumn1 = 0;
    int m_FilledRows = 0;
    int m_VisibleRows = 0;
    int m_TotalRows = 0;                              // (dialog)
    int m_Columns = 0;
    int m_FirstRowNumberControl = 0;                  // (dialog)
    int m_FirstControl[4] = {0, 0, 0, 0};
    int m_ScrollBar = 0;                              // (dialog)
    std::vector<std::string>* m_ColumnTexts[4] = {nullptr, nullptr, nullptr, nullptr};  // (dialog)
    QWidget* m_pDialog = nullptr;                     // (dialog)

private:
    QWidget* Control(int id) const;
    std::string& Cell(int column, int row) const;
    void MoveScrollBox();
};
