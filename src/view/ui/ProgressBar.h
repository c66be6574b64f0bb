#pragma once
// The progress control of the analysis runs and the unsteady engine: a progress bar placed inside one
// pane of the status bar, with an optional label written in the pane to its left. While it is there
// the pane's own text is kept, and it is put back when the control goes away.
//
// Panes: pane 0 is the status bar's message area (its message is the pane's text; the pane reaches
// from the left edge to the first widget the status bar holds on its right); pane n (n >= 1) is the
// status bar's n-th label.

#include <QProgressBar>
#include <QRect>
#include <QString>

class QLabel;
class QStatusBar;

class CProgressBar : public QProgressBar {
    Q_OBJECT

public:
    // Empty label and saved text, no place yet; the main frame's status bar is used.
    Q_INVOKABLE CProgressBar();
    // As above with the status bar to use (null: the main frame's), then Create.
    CProgressBar(const QString& label, int size, int maximum, bool smooth, int pane, QStatusBar* statusBar);
    // Clear.
    ~CProgressBar() override;

    // Makes the control in the pane with the label before it, taking size percent of the rest of the
    // pane, range 0 to maximum with a step of 1; 1 on success, 0 when there is no status bar or the
    // pane does not exist.
    int Create(const QString& label, int size, int maximum, bool smooth, int pane);
    // A new label, and the control laid out again. 0 when the control has not been made.
    int SetText(const QString& label);
    // Range and step size; 0 when the control has not been made.
    int SetRange(int lower, int upper, int step);
    // Each shows the control first. SetStep returns the step before; StepIt moves the position on by
    // one step (back to the lower end when that passes the upper end) and returns the position
    // before. 0 when the control has not been made.
    int SetStep(int step);
    int StepIt();
    // Hides the control and puts back the pane's text: the text it had before, or the idle message
    // in pane 0.
    void Clear();

    // True once Create succeeded, until the status bar goes.
    bool HasWindow() const { return m_HasWindow; }
    bool IsSmooth() const { return m_Smooth; }
    int GetStep() const { return m_Step; }
    QString GetLabel() const { return m_Label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStatusBar* StatusBar() const;
    QLabel* PaneLabel(QStatusBar* bar, int pane) const;
    // The pane's rectangle in the status bar; empty when the pane does not exist.
    QRect PaneRect(QStatusBar* bar, int pane) const;
    QString PaneText(QStatusBar* bar, int pane) const;
    void SetPaneText(QStatusBar* bar, int pane, const QString& text);
    // Places the control in its pane after the label.
    void Layout();

    int m_Size = 100;          // percent of the pane's width after the label
    int m_Pane = 0;
    QString m_Label;
    QString m_SavedText;       // the pane's text before the control was made
    QRect m_LastRect;          // where the control was last placed
    QStatusBar* m_StatusBar = nullptr; // the status bar given; null: the main frame's
    QStatusBar* m_UsedBar = nullptr;   // the status bar the control was made in
    bool m_HasWindow = false;
    bool m_Creating = false;
    bool m_Smooth = false;
    int m_Step = 1;
    int m_PaneMinimumWidth = 0;        // of a label pane, before the bar held it at its width
};
