/*
 * Asks whether a length is measured straight or along the polyline and returns 0 or 1 in the
 * caller's CLineMeasuringData. A click on a radio button stores its choice in m_Choice, accept
 * refuses to close while that is still -1, and the registered handler copies the choice out after
 * OK.
 */
#include "view/ui/LineMeasuringDlg.h"
#include "app/ui/DialogLayout.h"

#include "overflow/OverflowRoute.h"
#include "platform/Services.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CLineMeasuringDlg::CLineMeasuringDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CLineMeasuringDlg");
    setWindowTitle("Measuring Length");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Scale off length as a:", this);
    auto* groupLayout = new QVBoxLayout(group);
    const struct {
        const char* text;
        int control;
        int choice;
    } kButtons[] = {{"Straight Line", 1495, 0}, {"Polyline", 1496, 1}};
    for (const auto& entry : kButtons) {
        auto* button = new QRadioButton(entry.text, group);
        button->setObjectName(QString::number(entry.control));
        // The lambda captures this copy by value, since kButtons and entry are gone when the
        // constructor returns and the click comes later.
        const int choice = entry.choice;
        // A click sets the choice at once.
        connect(button, &QRadioButton::clicked, this, [this, choice] { m_Choice = choice; });
        groupLayout->addWidget(button);
    }
    layout->addWidget(group);
    auto* note = new QLabel(QString("Note:  If the overflow route is drawn accurately you should choose the poly line length.  If the "
                                    "overflow route represents a kerb and gutter it may be drawn schematically to provide visual "
                                    "separation from the pipe below it.  In this case you ") +
                                "should choose the straight line length to represent the straight line distance between the upstream "
                                "and downstream pits.",
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    // accept is virtual, so the signal reaches the override below and its check, although the
    // connection names QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
    ArrangeDialog(this);
}

void CLineMeasuringDlg::accept()
{
    // No button starts checked, so OK pressed straight away arrives here with -1 and the dialog
    // stays open.
    if (m_Choice == -1) {
        AfxMessageBox("Please select either the straight line button or the polyline button.");
        return;
    }
    QDialog::accept();
}

void RegisterLineMeasuringDialog()
{
    DialogService().RegisterDialog("CLineMeasuringDlg", [](CDialogData& data) {
        auto* values = dynamic_cast<CLineMeasuringData*>(&data);
        if (!values) return IDCANCEL;
        // A new dialog is made for each call, so a choice made earlier is not offered again.
        CLineMeasuringDlg dialog;
        // The only way out is OK once a button was clicked; closing the window leaves no choice.
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        values->m_Choice = dialog.Choice();
        return IDOK;
    });
}
