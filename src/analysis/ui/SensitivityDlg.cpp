/*
 * Builds a modal form of five percentage fields and carries their texts to and from the caller's
 * data. DoModal fills the fields before showing the form, accept reads them back on OK, and Cancel
 * skips that read.
 */
#include "analysis/ui/SensitivityDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CSensitivityDlg::CSensitivityDlg(CSensitivityData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("107");
    setWindowTitle("Sensitivity Testing");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "Repeat the analysis with these changes"));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Each id ties a row to its line in Exchange, so a new row needs an entry in both.
    const struct {
        const char* label;
        int id;
    } rows[] = {{"Paved areas", kIdPavedArea},
                {"Supplementary areas", kIdSupplementaryArea},
                {"Grassed areas", kIdGrassedArea},
                {"Paved entry times", kIdPavedTime},
                {"Grassed entry times", kIdGrassedTime}};
    int row = 0;
    for (const auto& r : rows) {
        AddLabelledEdit(grid, row, r.label, r.id);
        grid->addWidget(NewLabel(this, "%"), row, 2);
        ++row;
    }
    layout->addLayout(NewOkCancelRow(this, kIdHelp, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kSensitivity); }));
    ArrangeDialog(this);
}

// One list serves both directions: false shows the data, true stores the fields.
void CSensitivityDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, kIdPavedArea, m_Data.m_PavedArea);
    ExchangeText(&dx, kIdSupplementaryArea, m_Data.m_SupplementaryArea);
    ExchangeText(&dx, kIdGrassedArea, m_Data.m_GrassedArea);
    ExchangeText(&dx, kIdPavedTime, m_Data.m_PavedTime);
    ExchangeText(&dx, kIdGrassedTime, m_Data.m_GrassedTime);
}

void CSensitivityDlg::OnInitDialog() { Exchange(false); }

int CSensitivityDlg::DoModal()
{
    OnInitDialog();
    // Closing by Esc or the window's button also gives IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSensitivityDlg::accept()
{
    // Must precede the base call, so the data are current when exec() returns.
    Exchange(true);
    QDialog::accept();
}

void RegisterSensitivityDialog()
{
    // The cast is unchecked: callers using this name must pass a CSensitivityData.
    DialogService().RegisterDialog("CSensitivityDlg", [](CDialogData& data) {
        CSensitivityDlg dialog(static_cast<CSensitivityData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
