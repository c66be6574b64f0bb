/*
 * Asks whether an imported background replaces the existing one or joins it, and returns the
 * choice as 0 or 1. The registered function copies the caller's choice into the dialog, DoModal
 * shows it, accept reads the buttons back, and the choice reaches the caller only after OK.
 */
#include "view/ui/AddReplaceBkgDlg.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "view/BkgShape.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAddReplaceBkgDlg::CAddReplaceBkgDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAddReplaceBkgDlg");
    setWindowTitle("Add to or Replace Existing Background");
    auto* layout = new QVBoxLayout(this);
    QLabel* text = NewLabel(this, "You can either replace the existing background layer or add the imported data to "
                                  "it.  You should only add to the existing layer if the new background is different "
                                  "(eg adding contours to an existing layer containing property boundaries).");
    text->setWordWrap(true);
    layout->addWidget(text);
    NewRadioGroup(this, {{"Replace existing background", 131}, {"Add to existing background", 132}}, layout);
    auto* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAddReplaceBkgDlg::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    resize(380, 170);
    ArrangeDialog(this);
}

// The buttons are set here and not in the constructor, because m_Choice is assigned between
// construction and DoModal; 0 stands for button 131 and 1 for 132.
void CAddReplaceBkgDlg::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {131, 132}, m_Choice);
}

void CAddReplaceBkgDlg::accept()
{
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, {131, 132}, m_Choice);
    QDialog::accept();
}

// Calling exec directly would skip OnInitDialog and show the buttons without the stored choice.
int CAddReplaceBkgDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterAddReplaceBkgDialog()
{
    DialogService().RegisterDialog("CAddReplaceBkgDlg", [](CDialogData& data) {
        auto& values = static_cast<CAddReplaceBkgData&>(data);
        CAddReplaceBkgDlg dialog(DialogParentWindow());
        dialog.m_Choice = values.m_Choice;
        // Leaving here on Cancel keeps the caller's m_Choice as it was.
        if (dialog.DoModal() != IDOK) return IDCANCEL;
        values.m_Choice = dialog.m_Choice;
        return IDOK;
    });
}
