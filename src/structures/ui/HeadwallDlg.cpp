/*
 * Edits a headwall's texts in members of the dialog, so Cancel leaves the caller's data as it was.
 * DoModal copies the data into the members and from there into the boxes; OK reads the boxes back,
 * runs the checks and writes the data only after they have passed. A check that fails puts up its
 * message and leaves the dialog open.
 */
#include "structures/ui/HeadwallDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CHeadwallDlg::CHeadwallDlg(CHeadwallDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CHeadwallDlg");
    setWindowTitle("Headwall");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Name", kIdName)->setMaxLength(40);
    AddLabelledEdit(grid, 1, "K (entry)", kIdEntryLoss);
    AddLabelledEdit(grid, 2, "Overflow level (m)", kIdOverflowLevel);
    layout->addLayout(grid);
    layout->addWidget(NewLabel(this, "Notes"));
    layout->addWidget(NewMultiEdit(this, kIdNotes));
    layout->addLayout(NewOkCancelRow(this, kIdHelp, "&Help", [this] { OnHelp(); }));
    ArrangeDialog(this);
}

void CHeadwallDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdName, m_Name);
    ExchangeText(&dx, kIdEntryLoss, m_EntryLossCoefficient);
    ExchangeText(&dx, kIdOverflowLevel, m_OverflowLevel);
    ExchangeText(&dx, kIdNotes, m_Comments);
}

void CHeadwallDlg::OnInitDialog()
{
    m_Name = m_Data.m_Name;
    m_Comments = m_Data.m_Comments;
    m_EntryLossCoefficient = m_Data.m_EntryLossCoefficient;
    m_OverflowLevel = m_Data.m_OverflowLevel;
    Exchange(false);
}

int CHeadwallDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CHeadwallDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kHeadwall); }

void CHeadwallDlg::accept()
{
    // Only the members take the typed texts here; m_Data still holds the old ones for the
    // comparison below.
    Exchange(true);
    if (m_Name.empty()) {
        AfxMessageBox("Please enter a name for this headwall");
        FocusItem(this, kIdName);
        return;
    }
    if (!CheckItemInRange(this, kIdEntryLoss, "0", "10")) return;
    if (!CheckItemInRange(this, kIdOverflowLevel, "-999.0", "20000")) return;
    // Compared as texts, so 0.5 retyped as 0.50 counts as a change.
    const bool changed = m_Name != m_Data.m_Name || m_Comments != m_Data.m_Comments ||
                         m_EntryLossCoefficient != m_Data.m_EntryLossCoefficient ||
                         m_OverflowLevel != m_Data.m_OverflowLevel;
    // Without a shape list there is nothing to compare the name with, and it is accepted.
    if (g_ShapeList && !g_ShapeList->IsNameUnique(m_Name, m_Data.m_Headwall)) {
        AfxMessageBox(m_Name + " is already used.  Please specify a different headwall name.");
        FocusItem(this, kIdName);
        return;
    }
    // Written in both cases, so a 1 from an earlier run does not survive an unchanged OK.
    m_Data.m_Changed = changed ? 1 : 0;
    m_Data.m_Name = m_Name;
    m_Data.m_Comments = m_Comments;
    m_Data.m_EntryLossCoefficient = m_EntryLossCoefficient;
    m_Data.m_OverflowLevel = m_OverflowLevel;
    QDialog::accept();
}

void RegisterHeadwallDialog()
{
    // The cast is unchecked: a caller using this name must pass a CHeadwallDlgData.
    DialogService().RegisterDialog("CHeadwallDlg", [](CDialogData& data) {
        CHeadwallDlg dialog(static_cast<CHeadwallDlgData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
