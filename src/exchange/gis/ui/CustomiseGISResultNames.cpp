/*
 * Asks for the suffix of the result fields and whether results go into new or existing files. The
 * registered handler seeds the dialog from the caller's data; OnInitDialog() moves the members
 * into the controls, and accept() moves the controls back after checking the suffix. The caller's
 * data changes only when the dialog ends with OK.
 */
#include "exchange/gis/ui/CustomiseGISResultNames.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "exchange/gis/ExportCommands.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CCustomiseGISResultNames::CCustomiseGISResultNames(QWidget* parent) : QDialog(parent)
{
    setObjectName("CCustomiseGISResultNames");
    setWindowTitle("Customise GIS Files");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    QLineEdit* suffix = AddLabelledEdit(grid, 0, "Suffix for result fields in the GIS", 102);
    suffix->setMaxLength(5);
    layout->addLayout(grid);
    NewRadioGroup(this, {{"Create new files", 131}, {"Add results to existing files", 132}}, layout);
    QLabel* note = NewLabel(this,
                            "Note:  If you add results to existing files it is your responsibility to ensure that the "
                            "existing GIS files are current.  ie pipes, pits etc in the GIS are an exact match for those "
                            "currently in PLUVIX.  If you are unsure you should choose create new files ");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(NewOkCancelRow(this));
    resize(380, 220);
    ArrangeDialog(this);
}

void CCustomiseGISResultNames::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeText(&dx, 102, m_Suffix);
    ExchangeRadio(&dx, {131, 132}, m_Choice);
    // A dialog opened with choice 0 thus offers new files only; adding to existing files can be
    // picked only when the caller starts with another value.
    if (m_Choice == 0) EnableItem(this, 132, false);
}

void CCustomiseGISResultNames::accept()
{
    CDataExchange dx{true, this};
    // Read into locals first, so that a refused suffix leaves both members as they were.
    std::string suffix;
    int choice = m_Choice;
    ExchangeText(&dx, 102, suffix);
    ExchangeRadio(&dx, {131, 132}, choice);
    // A space anywhere refuses the text: "a b" keeps the dialog open with the focus back on the
    // edit, while an empty suffix passes.
    if (suffix.find(' ') != std::string::npos) {
        FocusItem(this, 102);
        AfxMessageBox("Please don't use spaces in this prefix");
        return;
    }
    m_Suffix = suffix;
    m_Choice = choice;
    QDialog::accept();
}

int CCustomiseGISResultNames::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterCustomiseGISResultNamesDialog()
{
    DialogService().RegisterDialog("CCustomiseGISResultNames", [](CDialogData& data) {
        auto& values = static_cast<CCustomiseGISResultNamesData&>(data);
        CCustomiseGISResultNames dialog(DialogParentWindow());
        dialog.m_Suffix = values.m_Suffix;
        dialog.m_Choice = values.m_Choice;
        // Returning here leaves the caller's suffix and choice untouched after a cancel.
        if (dialog.DoModal() != IDOK) return IDCANCEL;
        values.m_Suffix = dialog.m_Suffix;
        values.m_Choice = dialog.m_Choice;
        return IDOK;
    });
}
