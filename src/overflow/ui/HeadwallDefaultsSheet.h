#pragma once
// "Headwall Overflow Route Default Values": the overflow routes' weir page (COflowDlgEx) placed
// without a route, for headwalls (no crest level) and without the table, which gives the spill of
// every overflow route that leaves a headwall in a project of an older format.

#include "app/ui/PageSheet.h"
#include "overflow/RouteSheet.h"

class CHeadwallOverflowDefaults;
class COflowDlgEx;

class CHeadwallOverflowDefaultsSheet : public CPageSheet {
public:
    explicit CHeadwallOverflowDefaultsSheet(CHeadwallOverflowDefaults& defaults, QWidget* parent = nullptr);
    int DoModal();
    // The page's checks, then its values into the defaults.
    void accept() override;
    COflowDlgEx* WeirPage() const { return m_Page; }

protected:
    bool LeavePage(QWidget* page) override;

private:
    CHeadwallOverflowDefaults& m_Defaults;
    RouteSpillPageData m_Spill;
    COflowDlgEx* m_Page = nullptr;
};

// Makes the sheet available to the document's upgrade of older projects
// ("CHeadwallOverflowDefaultsDlg").
void RegisterHeadwallOverflowDefaultsSheet();
