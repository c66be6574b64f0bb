/*
 * Builds the zoom, crop and extend dialogs and registers them by name with the dialog service.
 * Each registered handler builds its dialog from the caller's data object, runs it modally and
 * writes the result back only after OK. A cancelled dialog therefore leaves the caller's data
 * unchanged. Crop and extend share one class, told apart by a flag.
 */
#include "view/ui/ZoomDlg.h"
#include "app/ui/DialogLayout.h"


#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CZoomDlg::CZoomDlg(double factor, QWidget* parent) : QDialog(parent), m_Factor(factor)
{
    setObjectName("CZoomDlg");
    setWindowTitle("Zoom");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Magnification factor", this));
    // Six significant digits are shown, while m_Factor keeps the full value until accept()
    // replaces it.
    m_Edit = new QLineEdit(QString::number(factor, 'g', 6), this);
    m_Edit->setObjectName("115");
    layout->addWidget(m_Edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ArrangeDialog(this);
}

// OK arrives here through the virtual accept(). On refused input the base accept() is not called,
// so the dialog stays open with the focus in the field and m_Factor as it was.
void CZoomDlg::accept()
{
    // The class library's range check of a double field: a number between 0.1 and 10.
    bool ok = false;
    const double value = m_Edit->text().trimmed().toDouble(&ok);
    if (!ok) {
        AfxMessageBox("Please enter a number.");
        m_Edit->setFocus();
        return;
    }
    // Both limits are themselves accepted.
    if (value < 0.1 || value > 10.0) {
        AfxMessageBox("Please enter a number between 0.1 and 10.");
        m_Edit->setFocus();
        return;
    }
    m_Factor = value;
    QDialog::accept();
}

CCropDrgDlg::CCropDrgDlg(bool extend, int choice, QWidget* parent) : QDialog(parent)
{
    setObjectName(extend ? "CExtendDrgDlg" : "CCropDrgDlg");
    setWindowTitle(extend ? "Extend Drawing Boundaries" : "Crop Drawing Boundaries");
    auto* layout = new QVBoxLayout(this);
    m_Group = new QButtonGroup(this);
    const struct {
        const char* text;
        int control;
    } kChoices[] = {{"Left and Top", 103}, {"Right and Top", 105}, {"Left and Bottom", 106}, {"Right and Bottom", 104}};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(kChoices[i].text, this);
        button->setObjectName(QString::number(kChoices[i].control));
        button->setChecked(i == choice);
        // The button's id is its index 0 to 3, not its control number: "Left and Bottom" is
        // control 106 but choice 2. Reordering kChoices would change the meaning of m_Choice.
        m_Group->addButton(button, i);
        layout->addWidget(button);
    }
    if (!extend) layout->addWidget(new QLabel("Hint: After making one of these changes choose View/Index Sheet to see its effect.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ArrangeDialog(this);
}

// Gives -1 while no button is checked, matching the initial m_Choice.
int CCropDrgDlg::Choice() const { return m_Group->checkedId(); }

void RegisterZoomDialogs()
{
    DialogService().RegisterDialog("CZoomDlg", [](CDialogData& data) {
        auto& values = static_cast<CZoomData&>(data);
        CZoomDlg dialog(values.m_Factor);
        if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
        values.m_Factor = dialog.Factor();
        return IDOK;
    });
    for (bool extend : {false, true}) {
        // The flag is captured by value because the handler outlives this loop turn.
        DialogService().RegisterDialog(extend ? "CExtendDrgDlg" : "CCropDrgDlg", [extend](CDialogData& data) {
            auto& values = static_cast<CDrawingAreaData&>(data);
            CCropDrgDlg dialog(extend, values.m_Choice);
            if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
            values.m_Choice = dialog.Choice();
            return IDOK;
        });
    }
}
