/*
 * Asks for two node names and hands them back only after they pass a check against the network.
 * The constructor fills both entries from the caller's data; accept copies the entries into a
 * trial object, has AcceptNames judge it, and closes the dialog on success. Registration lets
 * callers open it by name with g_ShapeList as the network.
 */
#include "view/ui/AddLongSectionDlg.h"
#include "app/ui/DialogLayout.h"

#include "app/ui/DialogExchange.h"
#include "model/Globals.h"
#include "model/Shapelist.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kFromControl = 102;
constexpr int kToControl = 103;

} // namespace

CAddLongSection::CAddLongSection(CAddLongSectionData& data, const shapelist& network, QWidget* parent)
    : QDialog(parent), m_Data(data), m_Network(network)
{
    setObjectName("CAddLongSection");
    setWindowTitle(data.m_Caption.empty() ? QString("Add a Long Section") : QString::fromStdString(data.m_Caption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    auto* from = new QLineEdit(this);
    // Each entry carries its control number as object name, the number by which the exchange calls
    // below refer to it.
    from->setObjectName(QString::number(kFromControl));
    auto* to = new QLineEdit(this);
    to->setObjectName(QString::number(kToControl));
    form->addRow("From pit (or node)", from);
    form->addRow("To pit (or node)", to);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CDataExchange dx{false, this};
    ExchangeText(&dx, kFromControl, m_Data.m_FromName);
    ExchangeText(&dx, kToControl, m_Data.m_ToName);
    ArrangeDialog(this);
}

void CAddLongSection::accept()
{
    // The names are taken only when they pass, so that Cancel after a refusal changes nothing.
    CAddLongSectionData tried(m_Data);
    CDataExchange dx{true, this};
    ExchangeText(&dx, kFromControl, tried.m_FromName);
    ExchangeText(&dx, kToControl, tried.m_ToName);
    // A refusal returns before QDialog::accept, so the dialog stays open for another try.
    if (!tried.AcceptNames(m_Network, EntryControl(this, kFromControl), EntryControl(this, kToControl))) return;
    m_Data.m_FromName = tried.m_FromName;
    m_Data.m_ToName = tried.m_ToName;
    QDialog::accept();
}

void RegisterAddLongSectionDialog()
{
    DialogService().RegisterDialog("CAddLongSection", [](CDialogData& data) {
        auto& names = static_cast<CAddLongSectionData&>(data);
        // Used when g_ShapeList is null. It is declared before the dialog because the dialog holds
        // a reference to it and must not outlive it.
        const shapelist empty;
        CAddLongSection dialog(names, g_ShapeList ? *g_ShapeList : empty, DialogParentWindow());
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
