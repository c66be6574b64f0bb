#pragma once
// A property sheet: a dialog with a tab per page, OK, Cancel and Help. A page is left only when
// its check (LeavePage) lets it go; a refused tab change keeps the page shown. Derived sheets add
// their pages to Tabs() and say how each page is left.

#include <QDialog>

#include <functional>

class QTabWidget;

class CPageSheet : public QDialog {
public:
    // The title, the tabs, and the OK / Cancel / Help row whose Help calls onHelp.
    CPageSheet(const QString& title, std::function<void()> onHelp, QWidget* parent = nullptr);
    // Leaves the page shown and shows that one; false when the page shown refused to be left.
    bool SetActivePage(QWidget* page);
    // Shows the page without leaving the one shown (after a refusal on OK).
    void ShowPageUnchecked(QWidget* page);
    QTabWidget* Tabs() const { return m_Tabs; }
    QWidget* CurrentPage() const { return m_Current; }

protected:
    // The checks of leaving a page; false keeps it.
    virtual bool LeavePage(QWidget* page) = 0;
    // Called when a page has been made the one shown.
    virtual void OnPageShown(QWidget*) {}

private:
    QTabWidget* m_Tabs = nullptr;
    QWidget* m_Current = nullptr;
    bool m_Switching = false;
};
