/*
 * Edits the project's description and comments in a modal dialog that works on copies. The
 * registered handler fills the dialog's members, DoModal shows them in the edits, accept reads
 * them back, and only IDOK carries them to the caller, so Cancel changes nothing.
 */
#include "app/ui/JobDescriptionDlg.h"
#include "platform/HelpPages.h"

#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CJobDescriptionDlg::CJobDescriptionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CJobDescriptionDlg");
    setWindowTitle("Job Description");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewMultiEdit(this, 102));
    layout->addWidget(NewLabel(this, "Comments"));
    QPlainTextEdit* comments = NewMultiEdit(this, 1010);
    comments->setMinimumHeight(120);
    layout->addWidget(comments);
    layout->addLayout(NewOkCancelRow(this, 9, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kDescription); }));
    resize(420, 320);
    ArrangeDialog(this);
}

void CJobDescriptionDlg::OnInitDialog()
{
    CDataExchange dx{false, this};
    ExchangeText(&dx, 1010, m_Comments);
    ExchangeText(&dx, 102, m_Description);
}

void CJobDescriptionDlg::accept()
{
    // Read before QDialog::accept ends the dialog, since the handler takes the members as soon as
    // DoModal returns.
    CDataExchange dx{true, this};
    ExchangeText(&dx, 1010, m_Comments);
    ExchangeText(&dx, 102, m_Description);
    QDialog::accept();
}

int CJobDescriptionDlg::DoModal()
{
    // Must come before exec; otherwise the edits would open empty and OK would replace both texts
    // with nothing.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterJobDescriptionDialog()
{
    DialogService().RegisterDialog("CJobDescriptionDlg", [](CDialogData& data) {
        auto& values = static_cast<CJobDescriptionData&>(data);
        CJobDescriptionDlg dialog;
        dialog.m_Comments = values.m_Comments;
        dialog.m_Description = values.m_Description;
        if (dialog.DoModal() != IDOK) return IDCANCEL;
        values.m_Comments = dialog.m_Comments;
        values.m_Description = dialog.m_Description;
        return IDOK;
    });
}
