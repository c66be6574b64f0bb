/*
 * Keeps the page shown in step with the tab bar. QTabWidget moves the tab before it reports the
 * change, so the handler first puts the old page back and then asks SetActivePage, which moves on
 * when LeavePage agrees. m_Switching is set around the sheet's own tab moves so that they do not
 * start this handler again.
 */
#include "app/ui/PageSheet.h"

#include "app/ui/DialogLayout.h"

#include <QBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

CPageSheet::CPageSheet(const QString& title, std::function<void()> onHelp, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    layout->addWidget(m_Tabs);
    layout->addLayout(NewOkCancelRow(this, 9, "Help", std::move(onHelp)));
    connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_Switching) return;
        QWidget* target = m_Tabs->widget(index);
        // Adding the first page also reports a change; that page becomes the current one with no
        // check.
        if (!m_Current) m_Current = target;
        if (target == m_Current) return;
        // The tab moved already: go back until the page shown has been left.
        m_Switching = true;
        m_Tabs->setCurrentWidget(m_Current);
        m_Switching = false;
        SetActivePage(target);
    });
}

bool CPageSheet::SetActivePage(QWidget* page)
{
    if (!m_Current) m_Current = m_Tabs->currentWidget();
    if (page == m_Current) return true;
    if (!LeavePage(m_Current)) return false;
    ShowPageUnchecked(page);
    return true;
}

void CPageSheet::ShowPageUnchecked(QWidget* page)
{
    m_Switching = true;
    m_Tabs->setCurrentWidget(page);
    m_Switching = false;
    m_Current = page;
    OnPageShown(page);
}
