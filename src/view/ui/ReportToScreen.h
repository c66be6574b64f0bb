#pragma once
// The modal report windows: CReportToScreen shows a plain-text report (import reports, the
// quantities report, ...), CRichReportToScreen a rich-text one (the run log) with a Copy button.
// Neither computes anything; each shows the strings it was given, which it copies.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

class CReportToScreen : public QDialog {
public:
    CReportToScreen(const std::string& text, const std::string& caption, QWidget* parent = nullptr);

    QPlainTextEdit* Report() const { return m_Report; }

private:
    std::string m_Text;
    std::string m_Caption;
    QPlainTextEdit* m_Report = nullptr;   // control 1030
    QLineEdit* m_FocusSink = nullptr;     // control 1041, out of sight
};

inline constexpr const char* kRichReportDefaultHint =
    "Hint:  You can copy this report and paste it into a word processor.  If you need to find say a problem overflow "
    "route you can then copy its name and paste it into a search window (Ctrl-f) in PLUVIX.";

class CRichReportToScreen : public QDialog {
public:
    // hint: replaces the default hint when not empty.
    CRichReportToScreen(const std::string& text, const std::string& caption, const std::string& hint,
                        QWidget* parent = nullptr);

    // Button 108: the whole report onto the clipboard, formatting kept; nothing left selected.
    void OnCopy();
    QTextEdit* Report() const { return m_Report; }

private:
    std::string m_Text;
    std::string m_Caption;
    std::string m_Hint;
    QTextEdit* m_Report = nullptr;        // control 1526
    QLabel* m_HintLabel = nullptr;        // control 1471
    QPushButton* m_Copy = nullptr;        // control 108
};
