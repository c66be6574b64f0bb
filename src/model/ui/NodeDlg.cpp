/*
 * Edits a plain node and registers four node dialogs by name with the dialog service. OnInitDialog
 * takes the values from the caller's data into string members and on to the controls; accept
 * brings them back the same way, writing to the data once the checks have passed. Base flow and
 * inflow hydrograph do not wait for that OK: the first goes into the data when its sub-dialog
 * returns, the second is handed over as a pointer into the node. The dialog is to be run through
 * DoModal, which fills the controls.
 */
#include "model/ui/NodeDlg.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "model/ui/OutletNodeDlg.h"
#include "model/ui/PitBaseFlowDlg.h"
#include "model/ui/PitHydrographDlg.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::string DateLikeNameWarning(const char* spreadsheet)
{
    return std::string("This name looks too much like a date.  This naming system is likely ") + "to cause problems when you copy data to " +
           spreadsheet + ".  We recommend you use a different naming convention " +
           "(eg use a letter in the name or use backslashes instead of forward slashes).";
}

CNodeDlg::CNodeDlg(CNodeDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CNodeDlg");
    setWindowTitle("Node");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    QLineEdit* name = AddLabelledEdit(grid, 0, "Name", 143);
    name->setMaxLength(40);
    AddLabelledEdit(grid, 1, "Surface Level (m)", 102);
    layout->addLayout(grid);
    layout->addWidget(NewLabel(this, "Comments"));
    layout->addWidget(NewMultiEdit(this, 141));
    auto* buttons = new QHBoxLayout;
    QPushButton* hydrograph = NewButton(this, "&Inflow Hydrograph...", 11);
    QPushButton* baseflow = NewButton(this, "&Baseflow...", 10);
    connect(hydrograph, &QPushButton::clicked, this, [this] { OnInflowHydrograph(); });
    connect(baseflow, &QPushButton::clicked, this, [this] { OnBaseflow(); });
    buttons->addWidget(hydrograph);
    buttons->addWidget(baseflow);
    layout->addLayout(buttons);
    layout->addLayout(NewOkCancelRow(this));
    ArrangeDialog(this);
}

// With save true the controls are read into the members, with false the members are written to the
// controls; m_Data is not touched either way.
void CNodeDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 143, m_Name);
    ExchangeText(&dx, 102, m_SurfaceLevel);
    ExchangeText(&dx, 141, m_Comments);
}

void CNodeDlg::OnInitDialog()
{
    m_Name = m_Data.m_Name;
    m_SurfaceLevel = m_Data.m_SurfaceLevel;
    m_Comments = m_Data.m_Comments;
    m_DateWarningGiven = 0;
    Exchange(false);
}

int CNodeDlg::DoModal()
{
    // Must come before exec: the constructor only builds the controls and puts no values in them.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CNodeDlg::AfterSubDialogChange()
{
    m_Data.m_DataChanged = 1;
    // Once the node has changed, the dialog can only be closed with OK.
    EnableItem(this, 2, false);
}

void CNodeDlg::OnBaseflow()
{
    CPitBaseFlowData baseFlow;
    baseFlow.m_BaseFlow = m_Data.m_BaseFlow;
    baseFlow.m_IsPit = 0;
    // OK alone is not enough: without m_Changed the data is not marked as changed and Cancel stays
    // enabled.
    if (DialogService().RunDialog("CPitBaseFlowDlg", baseFlow) == IDOK && baseFlow.m_Changed) {
        m_Data.m_BaseFlow = baseFlow.m_BaseFlow;
        AfterSubDialogChange();
    }
    FocusItem(this, 1);
}

void CNodeDlg::OnInflowHydrograph()
{
    CPitHydrographData hydrograph;
    // The sub-dialog gets the node's own hydrograph, not a copy, so there is nothing to take back
    // afterwards. The pointer is null when the data has no node.
    hydrograph.m_Hydrograph = m_Data.m_Node ? &m_Data.m_Node->m_InflowHydrograph : nullptr;
    if (DialogService().RunDialog("CPitHydrographDlg", hydrograph) == IDOK && hydrograph.m_Changed) AfterSubDialogChange();
    FocusItem(this, 1);
}

void CNodeDlg::accept()
{
    Exchange(true);
    if (m_Name.empty()) {
        AfxMessageBox("Please enter the node name");
        FocusItem(this, 143);
        return;
    }
    // The warning stops only the first OK. The flag then stays set while the dialog is open, so a
    // second OK with the same or another date-like name goes on to the next checks.
    if (LooksLikeDate(m_Name) && !m_DateWarningGiven) {
        AfxMessageBox(DateLikeNameWarning("Exel"));
        FocusItem(this, 143);
        m_DateWarningGiven = 1;
        return;
    }
    if (g_ShapeList && !g_ShapeList->IsNameUnique(m_Name, m_Data.m_Node)) {
        AfxMessageBox(m_Name + " is already used.  Please specify a different node name.");
        return;
    }
    // The surface level, as the pit and outlet dialogs take it; a plain node may have none.
    if (!CheckItemInRange(this, 102, "-999.0", "20000", true)) return;
    // Reached only when every check has passed; a refused OK leaves these three values in the data
    // as they were.
    m_Data.m_Name = m_Name;
    m_Data.m_SurfaceLevel = m_SurfaceLevel;
    m_Data.m_Comments = m_Comments;
    QDialog::accept();
}

// Each entry builds its dialog on the stack, runs it and returns IDOK or IDCANCEL. The casts are
// unchecked, so a caller must pair each name with its own data type, for example "CNodeDlg" with
// CNodeDlgData.
void RegisterNodeDialogs()
{
    DialogService().RegisterDialog("CNodeDlg", [](CDialogData& data) {
        CNodeDlg dialog(static_cast<CNodeDlgData&>(data));
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("COutletNodeDlg", [](CDialogData& data) {
        COutletNodeDlg dialog(static_cast<COutletNodeDlgData&>(data));
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CPitBaseFlowDlg", [](CDialogData& data) {
        CPitBaseFlowDlg dialog(static_cast<CPitBaseFlowData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CPitHydrographDlg", [](CDialogData& data) {
        CPitHydrographDlg dialog(1014, static_cast<CPitHydrographData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
