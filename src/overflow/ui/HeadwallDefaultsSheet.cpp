/*
 * Shows the overflow routes' weir page on its own, over a fresh block of spill data, and copies
 * the result into the headwall defaults once the page's checks pass. The constructor opens the
 * page by hand, accept goes through LeavePage before it writes, and cancelling leaves the defaults
 * as they were.
 */
#include "overflow/ui/HeadwallDefaultsSheet.h"

#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "overflow/ui/OverflowRouteSheet.h"
#include "platform/HelpPages.h"
#include "platform/Services.h"

#include <QTabWidget>

#include <algorithm>

CHeadwallOverflowDefaultsSheet::CHeadwallOverflowDefaultsSheet(CHeadwallOverflowDefaults& defaults, QWidget* parent)
    : CPageSheet("Headwall Overflow Route Default Values",
                 [] { HelpService().OpenHelpPage(HelpPage::kOverflowRoute); }, parent),
      m_Defaults(defaults)
{
    setObjectName("CHeadwallOverflowDefaultsDlg");
    // Both flags must be set before Activate, whose one-time opening step reads them to hide the
    // crest level and disable the table choice.
    m_Spill.m_Headwall = 1;
    m_Spill.m_DisableTable = 1;
    m_Page = new COflowDlgEx(m_Spill, nullptr, this);
    Tabs()->addTab(m_Page, "Weir Data");
    ShowPageUnchecked(m_Page);
    m_Page->Activate();
    ArrangeDialog(this);
}

int CHeadwallOverflowDefaultsSheet::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

bool CHeadwallOverflowDefaultsSheet::LeavePage(QWidget* page)
{
    return page != m_Page || m_Page->OnKillActive();
}

void CHeadwallOverflowDefaultsSheet::accept()
{
    if (!LeavePage(m_Page)) return;
    m_Defaults.m_SpillMode = m_Spill.m_Mode;
    m_Defaults.m_WeirCoefficient = m_Spill.m_Coefficient;
    m_Defaults.m_CrestLength = m_Spill.m_CrestLength;
    m_Defaults.m_Levels.clear();
    m_Defaults.m_Flows.clear();
    const std::size_t rows = std::min(m_Spill.m_Levels.size(), m_Spill.m_Flows.size());
    // Copying ends at the first blank level: levels 1, 2, blank, 5 give two rows.
    for (std::size_t i = 0; i < rows && !m_Spill.m_Levels[i].empty(); ++i) {
        m_Defaults.m_Levels.push_back(m_Spill.m_Levels[i]);
        m_Defaults.m_Flows.push_back(m_Spill.m_Flows[i]);
    }
    QDialog::accept();
}

void RegisterHeadwallOverflowDefaultsSheet()
{
    DialogService().RegisterDialog("CHeadwallOverflowDefaultsDlg", [](CDialogData& data) {
        CHeadwallOverflowDefaultsSheet sheet(static_cast<CHeadwallOverflowDefaults&>(data), DialogParentWindow());
        return sheet.DoModal();
    });
}
