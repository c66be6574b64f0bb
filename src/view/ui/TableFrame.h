#pragma once
// The result-table window: a top-level window of the plan view that shows a tab-separated text table
// as a fixed header above a scrolling body, under a caption. Its menu closes it, closes every table
// window, and copies the whole table to the clipboard. At most 12 are open at once (g_TableFrames);
// CPluvixView::OpenTableFrame hands them out.

#include <QWidget>

#include <string>
#include <vector>

class CPluvixView;
class QMenuBar;
class QPlainTextEdit;

// The table window's commands (menu resource 191).
inline constexpr int kIdTableClose = 32870;
inline constexpr int kIdTableCloseAll = 32885;
inline constexpr int kIdTableCopy = 57634;

class CTableFrame : public QWidget {
    Q_OBJECT

public:
    // A window at the rectangle (screen coordinates) with an empty caption.
    CTableFrame(const QRect& frame, QWidget* parent);
    ~CTableFrame() override;

    // Back to the state of a new window: empty title and texts, the default tab stops.
    void ResetTable();
    // Tab stops in dialog template units on both texts.
    void SetTabStops(const std::vector<int>& dialogUnits);
    // The caption, the header text and the body text from the members.
    void UpdateTexts();
    // The commands of the menu.
    void OnClose();
    void OnCloseAll();
    void OnCopyToClipboard();
    // Runs the menu command with that id; false when the window has none.
    bool RunCommand(int id);

    QPlainTextEdit* BodyEdit() const { return m_BodyEdit; }
    QPlainTextEdit* HeaderEdit() const { return m_HeaderEdit; }

    std::string m_BodyText;
    std::string m_HeaderText;
    std::string m_Title;
    CPluvixView* m_pView = nullptr;
    int m_CreationNumber = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QMenuBar* m_MenuBar = nullptr;
    QPlainTextEdit* m_BodyEdit = nullptr;    // child 999
    QPlainTextEdit* m_HeaderEdit = nullptr;  // child 998
};

// The open table window with the lowest creation number (the first in slot order on equal numbers);
// null when none is open.
CTableFrame* FindOldestTableFrame();
// Deletes every table window and frees every slot.
void DeleteTableFrames();
