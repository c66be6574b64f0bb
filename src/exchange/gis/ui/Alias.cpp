/*
 * Asks the user to pick a pipe type or pit family and hands the list position back to the caller.
 * The title decides which of the two data base lists is shown and checked. The registered handler
 * copies title and choice into the dialog, runs it, and copies the choice out again. While the
 * dialog is open, the selection signal keeps m_Choice in step with the list, and accept() judges
 * that value.
 */
#include "exchange/gis/ui/Alias.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "exchange/gis/AliasData.h"
#include "platform/Services.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CAlias::CAlias(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAlias");
    auto* layout = new QVBoxLayout(this);
    m_List = NewDropList(this, 288);
    m_List->setMinimumContentsLength(30);
    layout->addWidget(m_List);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(m_List, &QComboBox::currentIndexChanged, this, [this](int index) { m_Choice = index; });
    resize(420, 100);
    ArrangeDialog(this);
}

void CAlias::OnInitDialog()
{
    setWindowTitle(QString::fromStdString(m_Title));
    // Qt makes the first item added to an empty list current. Unblocked, that signal would turn an
    // m_Choice of -1 into 0 before the last line here could show it.
    const QSignalBlocker quiet(m_List);
    m_List->clear();
    if (ListsPipeTypes()) {
        for (int i = 0; i < g_PipeTypeList.GetTypeCount(); ++i) {
            const CPipeType* type = g_PipeTypeList.GetPipeType(i);
            // A null entry still gets a blank line, so that a list index stays the index into the
            // data base list that accept() uses.
            m_List->addItem(QString::fromStdString(type ? type->m_Name : std::string()));
        }
    } else {
        for (const auto& family : g_PitFamilyList)
            m_List->addItem(QString::fromStdString(family ? family->m_Name : std::string()));
    }
    m_List->setCurrentIndex(m_Choice);
}

void CAlias::accept()
{
    if (m_Choice < 0) {
        AfxMessageBox("Please select a type from the list");
        return;
    }
    if (ListsPipeTypes()) {
        const CPipeType* type = g_PipeTypeList.GetPipeType(m_Choice);
        // A non-empty alias marks the type as taken; a null entry passes.
        if (type && !type->m_Alias.empty()) {
            AfxMessageBox("Please select a different pipe type.  This is already in use for a different pipe type.");
            return;
        }
    } else if (m_Choice < static_cast<int>(g_PitFamilyList.size())) {
        const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_Choice)].get();
        if (family && !family->m_Alias.empty()) {
            AfxMessageBox("Please select a different pit type.  This is already in use for a different pit type.");
            return;
        }
    }
    QDialog::accept();
}

int CAlias::DoModal()
{
    // Title and choice must be set before this call, since the list is filled from them here.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterAliasDialog()
{
    DialogService().RegisterDialog("CAlias", [](CDialogData& data) {
        auto& values = static_cast<CAliasData&>(data);
        CAlias dialog(DialogParentWindow());
        dialog.m_Title = values.m_Title;
        dialog.m_Choice = values.m_Choice;
        const int result = dialog.DoModal();
        // Esc keeps the choice as last selected: the node builder takes it either way.
        values.m_Choice = dialog.m_Choice;
        return result;
    });
}
