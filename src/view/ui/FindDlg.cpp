/*
 * Asks for the label of a component and returns the typed text through the caller's CFindData. The
 * registered handler starts the box with the caller's label and writes the new one back only after
 * OK; the search itself is left to the caller.
 */
#include "view/ui/FindDlg.h"
#include "app/ui/DialogLayout.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CFindDlg::CFindDlg(const std::string& label, QWidget* parent) : QDialog(parent)
{
    setObjectName("CFindDlg");
    setWindowTitle("Find a System Component");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Label", this));
    m_Label = new QLineEdit(QString::fromStdString(label), this);
    m_Label->setObjectName("143");
    layout->addWidget(m_Label);
    auto* note = new QLabel("Note:  The drawing will be scrolled so that the specified component appears in the top left corner.  "
                            "It may appear elsewhere on screen if the drawing is scrolled fully right or down.",
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is fixed at 360 so that the wrapped note gets a sensible line length; the height
    // follows from the controls, so they must be in the layout by now.
    resize(360, sizeHint().height());
    ArrangeDialog(this);
}

// The text comes back as typed, in UTF-8: it is not trimmed, and it may be empty.
std::string CFindDlg::Label() const { return m_Label->text().toStdString(); }

void RegisterFindDialog()
{
    DialogService().RegisterDialog("CFindDlg", [](CDialogData& data) {
        auto* values = dynamic_cast<CFindData*>(&data);
        if (!values) return IDCANCEL;
        CFindDlg dialog(values->m_Label);
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        values->m_Label = dialog.Label();
        return IDOK;
    });
}
