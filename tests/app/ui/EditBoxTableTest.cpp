/*
 * Drives CEditBoxTable, which shows two columns of texts, held outside it, through a few rows of
 * edit boxes and a scroll bar. The fixture builds a real dialog whose widgets carry their control
 * numbers as object names, points the table at it and at the two columns, and fills the boxes.
 * Texts go from the columns to the boxes and back through ExchangeVisibleRows, with m_TopRow
 * choosing which rows are on view; scrolling and Tab save the boxes before they move that row.
 * Paste, removal of empty rows and the value checks are tested on the columns themselves, with a
 * scripted clipboard and message list.
 */
#include "app/ui/EditBoxTable.h"

#include "platform/Scripted.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A dialog with 5 visible rows of two columns over 20 rows: row numbers 200.., column 1 300..,
// column 2 400.., scroll bar 500.
constexpr int kVisible = 5;
// The top row can run from 0 to 15 (20 - 5), the limit that the scrolling tests expect.
constexpr int kTotal = 20;

class EditBoxTableTest : public ::testing::Test {
protected:
    EditBoxTableTest() : m_Table(kVisible, 2, 300, 400), m_Use(m_Services.Services())
    {
        // Every widget has the dialog as its parent, so the dialog deletes them all and nothing
        // here frees them.
        auto* grid = new QGridLayout(&m_Dialog);
        for (int i = 0; i < kVisible; ++i) {
            auto* number = new QLabel(&m_Dialog);
            number->setObjectName(QString::number(200 + i));
            grid->addWidget(number, i, 0);
            for (int c = 0; c < 2; ++c) {
                auto* edit = new QLineEdit(&m_Dialog);
                // The column sets the hundreds and the row the units: column 2 (c = 1) in the last
                // row (i = 4) is 300 + 100 + 4 = 404.
                edit->setObjectName(QString::number(300 + 100 * c + i));
                grid->addWidget(edit, i, 1 + c);
            }
        }
        m_Bar = new QScrollBar(Qt::Vertical, &m_Dialog);
        m_Bar->setObjectName("500");
        grid->addWidget(m_Bar, 0, 3, kVisible, 1);
        m_Column1.resize(kTotal);
        m_Column2.resize(kTotal);
        for (int r = 0; r < kTotal; ++r) {
            // The texts give away their row: row 7 holds "70" and "7", so one box's text tells
            // which row is at the top.
            m_Column1[r] = std::to_string(r * 10);
            m_Column2[r] = std::to_string(r);
        }
        m_Table.m_pDialog = &m_Dialog;
        m_Table.m_TotalRows = kTotal;
        m_Table.m_FirstRowNumberControl = 200;
        m_Table.m_ScrollBar = 500;
        m_Table.m_ColumnTexts[0] = &m_Column1;
        m_Table.m_ColumnTexts[1] = &m_Column2;
        // The dialog, the row total and the scroll bar's number have to be set before this, as the
        // bar's range comes from them.
        m_Table.InitScrollBar();
        // False writes the columns into the boxes; true reads the boxes back into the columns.
        m_Table.ExchangeVisibleRows(false);
        m_Table.Attach();
    }

    QLineEdit* Edit(int id) { return m_Dialog.findChild<QLineEdit*>(QString::number(id)); }
    QString Label(int id) { return m_Dialog.findChild<QLabel*>(QString::number(id))->text(); }

    QDialog m_Dialog;
    QScrollBar* m_Bar = nullptr;
    std::vector<std::string> m_Column1, m_Column2;
    // Declared after the dialog and the columns it points to, so it is destroyed before them.
    CEditBoxTable m_Table;
    CScriptedServices m_Services;
    // Built from m_Services, so it must stay declared after it; it is also destroyed first, while
    // the scripted services still exist.
    ScopedServices m_Use;
};

TEST_F(EditBoxTableTest, ConstructorWorksOutTheLastControls)
{
    EXPECT_EQ(304, m_Table.m_LastControlColumn1);  // 300 + 5 - 1
    EXPECT_EQ(404, m_Table.m_LastControl);          // last column in use: 400 + 5 - 1
    CEditBoxTable four(3, 4, 10, 20, 30, 40);
    // With four columns the last one counts: 40 + 3 - 1 = 42.
    EXPECT_EQ(42, four.m_LastControl);
    EXPECT_EQ(0, four.m_TopRow);
    EXPECT_EQ(0, four.m_FilledRows);
}

TEST_F(EditBoxTableTest, ShowWritesRowNumbersAndTexts)
{
    EXPECT_EQ("1", Label(200));
    EXPECT_EQ("5", Label(204));
    EXPECT_EQ("40", Edit(304)->text());
    EXPECT_EQ("4", Edit(404)->text());
    EXPECT_EQ(0, m_Bar->minimum());
    EXPECT_EQ(15, m_Bar->maximum());  // 20 - 5
}

TEST_F(EditBoxTableTest, SaveReportsWhetherAnyTextChanged)
{
    // The boxes still hold what the fixture wrote, so saving them finds no change.
    EXPECT_EQ(0, m_Table.ExchangeVisibleRows(true));
    Edit(302)->setText("x");
    EXPECT_EQ(1, m_Table.ExchangeVisibleRows(true));
    EXPECT_EQ("x", m_Column1[2]);
    // Case counts.
    m_Column2[1] = "abc";
    // Row 1 was set to "abc" behind the box's back; the save compares the box with the stored
    // text, and a difference in case alone is a change.
    Edit(401)->setText("ABC");
    EXPECT_EQ(1, m_Table.ExchangeVisibleRows(true));
}

TEST_F(EditBoxTableTest, ScrollCodesMoveTheTopRowWithinItsRange)
{
    const struct {
        int code;
        int start;
        // The thumb position matters for SB_THUMBPOSITION alone, where it is held within 0 to 15;
        // SB_THUMBTRACK is given 9 and still leaves the top row at 3.
        int thumb;
        int expected;
    } cases[] = {
        {SB_LINEUP, 0, 0, 0},          {SB_LINEUP, 3, 0, 2},        {SB_LINEDOWN, 3, 0, 4},
        {SB_LINEDOWN, 15, 0, 15},      {SB_PAGEUP, 3, 0, 0},        {SB_PAGEUP, 12, 0, 7},
        {SB_PAGEDOWN, 14, 0, 15},      // 14 + 5 = 19, held at 20 - 5
        {SB_PAGEDOWN, 2, 0, 7},        {SB_THUMBPOSITION, 3, 9, 9}, {SB_THUMBPOSITION, 3, 99, 15},
        {SB_THUMBPOSITION, 3, -4, 0},  {SB_TOP, 9, 0, 0},           {SB_BOTTOM, 2, 0, 15},
        {SB_THUMBTRACK, 3, 9, 3},      {SB_ENDSCROLL, 3, 0, 3},
    };
    for (const auto& c : cases) {
        m_Table.m_TopRow = c.start;
        // The top row was changed directly, so the boxes must be refilled to match it. Otherwise
        // the save at the start of a scroll would write the previous case's rows over the wrong
        // ones.
        m_Table.ExchangeVisibleRows(false);
        // The result says that the bar is the table's, not that it moved: it is 1 even where the
        // top row stays put.
        EXPECT_EQ(1, m_Table.OnScroll(c.code, c.thumb, m_Bar)) << c.code << " from " << c.start;
        EXPECT_EQ(c.expected, m_Table.m_TopRow) << c.code << " from " << c.start;
        EXPECT_EQ(QString::number(c.expected * 10), Edit(300)->text());
        EXPECT_EQ(QString::number(c.expected + 1), Label(200));
        EXPECT_EQ(c.expected, m_Bar->sliderPosition());
    }
}

TEST_F(EditBoxTableTest, ScrollingSavesTheShownRowsFirst)
{
    Edit(300)->setText("typed");
    m_Table.OnScroll(SB_LINEDOWN, 0, m_Bar);
    // The text is stored under row 0, where it was typed, before row 1 moves into the same box.
    EXPECT_EQ("typed", m_Column1[0]);
    EXPECT_EQ("10", Edit(300)->text().toStdString());
}

TEST_F(EditBoxTableTest, ScrollingPastTheEndRewritesNothing)
{
    m_Table.OnScroll(SB_BOTTOM, 0, m_Bar);
    Edit(300)->setText("not saved yet");
    // The top row is already 15, so there is neither a save nor a refill: the typed text stays in
    // the box and the column keeps "150".
    EXPECT_EQ(1, m_Table.OnScroll(SB_LINEDOWN, 0, m_Bar));
    EXPECT_EQ(15, m_Table.m_TopRow);
    EXPECT_EQ("not saved yet", Edit(300)->text().toStdString());
    EXPECT_EQ("150", m_Column1[15]);
}

TEST_F(EditBoxTableTest, OtherScrollBarsAreNotTheTables)
{
    QScrollBar other(Qt::Vertical, &m_Dialog);
    EXPECT_EQ(0, m_Table.OnScroll(SB_LINEDOWN, 0, &other));
    EXPECT_EQ(0, m_Table.OnScroll(SB_LINEDOWN, 0, nullptr));
    EXPECT_EQ(0, m_Table.m_TopRow);
}

TEST_F(EditBoxTableTest, ScrollBarArrowsScrollTheTable)
{
    // This goes through the bar itself instead of calling OnScroll, so it also tests that the
    // table is connected to the bar.
    m_Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(1, m_Table.m_TopRow);
    m_Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // 1 + 5 = 6: a page is the five visible rows, not the page step of 10 that a QScrollBar starts
    // with.
    EXPECT_EQ(6, m_Table.m_TopRow);
    EXPECT_EQ(6, m_Bar->value());
    EXPECT_EQ("60", Edit(300)->text().toStdString());
}

TEST_F(EditBoxTableTest, TabInTheLastControl)
{
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Empty: swallowed, nothing scrolls.
    Edit(404)->clear();
    EXPECT_EQ(1, m_Table.HandleTabKey(Edit(404), &tab));
    EXPECT_EQ(0, m_Table.m_TopRow);
    // Another control, or another key: not the table's.
    EXPECT_EQ(0, m_Table.HandleTabKey(Edit(403), &tab));
    EXPECT_EQ(0, m_Table.HandleTabKey(Edit(404), &other));
    // With text: one line down, the focus on column 1's last row.
    Edit(404)->setText("7");
    m_Dialog.show();
    m_Dialog.activateWindow();
    // The application reports a focus widget only for an active window, so the focus check below
    // depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_Dialog));
    EXPECT_EQ(1, m_Table.HandleTabKey(Edit(404), &tab));
    EXPECT_EQ(1, m_Table.m_TopRow);
    // Box 404 showed row 4 while the top row was 0, so its text is saved there before the scroll;
    // box 304 then shows row 5.
    EXPECT_EQ("7", m_Column2[4]);
    EXPECT_EQ(Edit(304), QApplication::focusWidget());
    m_Dialog.hide();
}

TEST_F(EditBoxTableTest, PasteOfThreeLinesEmptiesTheRest)
{
    // 10 rows, as the edge case names.
    m_Table.m_TotalRows = 10;
    // The line end after the last row does not begin a fourth one.
    m_Services.Clipboard().Put("5\t1.5\r\n10\t2.5\r\n20\t4\r\n");
    EXPECT_EQ(1, m_Table.PasteTwoColumns());
    EXPECT_EQ("5", m_Column1[0]);
    EXPECT_EQ("2.5", m_Column2[1]);
    EXPECT_EQ("20", m_Column1[2]);
    for (int r = 3; r < 10; ++r) {
        EXPECT_EQ("", m_Column1[r]) << r;
        EXPECT_EQ("", m_Column2[r]) << r;
    }
    // Rows beyond the table's rows are not the table's.
    EXPECT_EQ("100", m_Column1[10]);
}

TEST_F(EditBoxTableTest, PasteOfATwelveRowTable)
{
    std::string text;
    // The third cell shows that only the first two columns are taken. The last line begins with 60
    // and 33.
    for (int r = 0; r < 12; ++r) text += std::to_string(5 * (r + 1)) + "\t" + std::to_string(r * 3) + "\tignored\r\n";
    m_Services.Clipboard().Put(text);
    EXPECT_EQ(1, m_Table.PasteTwoColumns());
    EXPECT_EQ("5", m_Column1[0]);
    EXPECT_EQ("60", m_Column1[11]);  // 5 x 12
    EXPECT_EQ("33", m_Column2[11]);  // 3 x 11
    EXPECT_EQ("", m_Column1[12]);
    EXPECT_EQ("", m_Column2[19]);
    // The boxes need the pasted texts before any scroll, because scrolling first writes the boxes
    // back into the columns.
    m_Table.ExchangeVisibleRows(false);
    m_Table.OnScroll(SB_PAGEDOWN, 0, m_Bar);
    m_Table.OnScroll(SB_PAGEDOWN, 0, m_Bar);
    // Two pages down put row 10, counted from 0, at the top: 5 x 11 = 55. Box 302 then shows row
    // 12, the first one without data.
    EXPECT_EQ("55", Edit(300)->text().toStdString());  // row 11 at the top
    EXPECT_EQ("", Edit(302)->text().toStdString());
    EXPECT_TRUE(m_Services.Messages().Texts().empty());
}

TEST_F(EditBoxTableTest, PasteTakesLineFeedsAndAnUnterminatedLastLine)
{
    m_Services.Clipboard().Put("1\t2\n3\t4\n5\t6");
    EXPECT_EQ(1, m_Table.PasteTwoColumns());
    EXPECT_EQ("3", m_Column1[1]);
    EXPECT_EQ("6", m_Column2[2]);
    EXPECT_EQ("", m_Column1[3]);
}

TEST_F(EditBoxTableTest, PasteRefusesWhatItCannotRead)
{
    const std::string format = "The data format on the clipboard is not recognised.  Please copy the data again.";
    const struct {
        const char* text;
        const char* firstRowColumn2;  // what row 1 holds afterwards
    } cases[] = {
        {"1\t9999\r\n2\t10000\r\n", "9999"},   // 10000 is past the second column's 9999
        {"1\t1\r\n100000\t1\r\n", "1"},        // the first column ends at 99999
        {"1\t1\r\n-1\t1\r\n", "1"},
        {"1\t1\r\n2\r\n", "1"},                 // an empty second cell
    };
    for (const auto& c : cases) {
        m_Column1.assign(kTotal, "old");
        m_Column2.assign(kTotal, "old");
        // Messages pile up, so each case starts with an empty list to prove that it raises exactly
        // one.
        m_Services.Messages().Clear();
        m_Services.Clipboard().Put(c.text);
        EXPECT_EQ(0, m_Table.PasteTwoColumns()) << c.text;
        EXPECT_EQ(std::vector<std::string>{format}, m_Services.Messages().Texts()) << c.text;
        // Rows already taken keep their new texts; the rest stays.
        EXPECT_EQ(c.firstRowColumn2, m_Column2[0]) << c.text;
        // Each case fails in its second row. Column 1 keeps "old" even when the second cell is at
        // fault, so a row is stored only once both its cells have passed.
        EXPECT_EQ("old", m_Column1[1]) << c.text;
    }
}

TEST_F(EditBoxTableTest, PasteOfAnEmptyClipboard)
{
    m_Services.Clipboard().Put(std::nullopt);
    EXPECT_EQ(0, m_Table.PasteTwoColumns());
    EXPECT_EQ(std::vector<std::string>{"The clipboard is empty.  Please copy data to the clipboard from Excel.  The data "
                                       "should be 2 columns wide, by at least 3 rows long."},
              m_Services.Messages().Texts());
    // The columns are left as they were, unlike after a paste that succeeds, which empties the
    // remaining rows.
    EXPECT_EQ("0", m_Column1[0]);
}

TEST_F(EditBoxTableTest, RemoveEmptyRowsKeepsTheOrder)
{
    m_Column1.assign(kTotal, "");
    m_Column2.assign(kTotal, "");
    m_Column1[3] = "a";
    m_Column2[3] = "1";
    m_Column1[7] = "b";
    m_Column2[7] = "2";
    m_Column2[5] = "orphan";  // column 1 empty: moves back with the empty rows
    // A row counts as filled by its column 1 text, so rows 3 and 7 move up to 0 and 1 and give a
    // count of 2.
    m_Table.RemoveEmptyRows();
    EXPECT_EQ(2, m_Table.m_FilledRows);
    EXPECT_EQ("a", m_Column1[0]);
    EXPECT_EQ("1", m_Column2[0]);
    EXPECT_EQ("b", m_Column1[1]);
    EXPECT_EQ("2", m_Column2[1]);
    EXPECT_EQ("", m_Column1[2]);
    int orphans = 0;
    // Where the orphan ends up among the empty rows is left open; it must only survive exactly
    // once.
    for (int r = 2; r < kTotal; ++r) orphans += m_Column2[r] == "orphan";
    EXPECT_EQ(1, orphans);
}

TEST_F(EditBoxTableTest, ChecksOfTheFilledRows)
{
    m_Column1 = {"1", "2", "2.0", "", "3"};
    m_Column2 = {"5", "6", "7", "", "1"};
    // The lists above leave five entries, while the table counts 20 rows, so both columns are
    // filled up with empty texts.
    m_Column1.resize(kTotal);
    m_Column2.resize(kTotal);
    // This sets m_FilledRows, which starts at 0, and closes the gap at row 3, so "3" and "1" move
    // there from row 4.
    m_Table.RemoveEmptyRows();
    ASSERT_EQ(4, m_Table.m_FilledRows);
    EXPECT_TRUE(m_Table.HasRepeatedColumn1Value());  // 2 and 2.0 are one number
    EXPECT_TRUE(m_Table.Column2Decreases());         // 7 then 1
    // The rows now read 1, 2, 2.5, 3 and 5, 6, 7, 8, with no repeat and no decrease.
    m_Column1[2] = "2.5";
    m_Column2[3] = "8";
    EXPECT_FALSE(m_Table.HasRepeatedColumn1Value());
    EXPECT_FALSE(m_Table.Column2Decreases());
}

} // namespace
