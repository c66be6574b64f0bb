/*
 * Builds a one-field dialog in code and moves a float between edit control 104 and m_TimeStep
 * through the exchange helpers. The registered handler copies the caller's value in, runs DoModal,
 * which fills the control before exec, and copies the value back after OK.
 */
#include "exchange/gis/ui/TuflowDlg.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "exchange/gis/ExportCommands.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CTuflowDlg::CTuflowDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CTuflowDlg");
    setWindowTitle("TUFLOW");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    AddLabelledEdit(grid, 0, "Hydrograph Time Step (mins)", 104);
    layout->addLayout(grid);
    QLabel* note = NewLabel(this, "Note:  Making the time step bigger reduces both file sizes and accuracy.");
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CTuflowDlg::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    resize(320, 140);
    ArrangeDialog(this);
}

void CTuflowDlg::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeFloat(&dx, 104, m_TimeStep);
}

void CTuflowDlg::accept()
{
    CDataExchange dx{true, this};
    // The entry is read into a local, so a refused number such as 20 leaves m_TimeStep as it was.
    // The early return skips QDialog::accept, which is what keeps exec running.
    float step = m_TimeStep;
    if (!ExchangeFloat(&dx, 104, step) || !CheckFloatRange(&dx, 104, step, 0.1f, 10.0f)) return;
    m_TimeStep = step;
    QDialog::accept();
}

int CTuflowDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterTuflowDialog()
{
    DialogService().RegisterDialog("CTuflowDlg", [](CDialogData& data) {
        auto& values = static_cast<CTuflowData&>(data);
        CTuflowDlg dialog(DialogParentWindow());
        dialog.m_TimeStep = static_cast<float>(values.m_TimeStep);
        if (dialog.DoModal() != IDOK) return IDCANCEL;
        // Reached only after OK, so a cancel leaves the caller's time step untouched.
        values.m_TimeStep = dialog.m_TimeStep;
        return IDOK;
    });
}
