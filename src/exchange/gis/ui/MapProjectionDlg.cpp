/*
 * Lets the user choose a map projection in two steps, first a category and then one of its
 * members. Picking a category refills the member list through the selection signal, and accept()
 * requires both before it stores their positions. The registered handler passes the two indexes to
 * the caller on OK only. Nothing is preselected from the caller's data, so each opening starts
 * without a choice.
 */
#include "exchange/gis/ui/MapProjectionDlg.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "exchange/gis/ExportCommands.h"
#include "exchange/gis/MifExport.h"
#include "platform/Services.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CMapProjectionDlg::CMapProjectionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CMapProjectionDlg");
    setWindowTitle("Choose Projection");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "Category"));
    m_CategoryBox = NewDropList(this, 105);
    layout->addWidget(m_CategoryBox);
    layout->addWidget(NewLabel(this, "Category Members"));
    m_MemberList = new QListWidget(this);
    m_MemberList->setObjectName("106");
    layout->addWidget(m_MemberList);
    auto* row = new QHBoxLayout();
    row->addStretch();
    QPushButton* ok = NewButton(this, "OK", 1);
    ok->setDefault(true);
    QPushButton* cancel = NewButton(this, "Cancel", 2);
    connect(ok, &QPushButton::clicked, this, &CMapProjectionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CMapProjectionDlg::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(m_CategoryBox, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeCategory(); });
    resize(420, 320);
    ArrangeDialog(this);
}

void CMapProjectionDlg::OnInitDialog()
{
    // Clearing and filling the box changes its current index, which would otherwise run
    // OnSelchangeCategory() for a category the user did not pick.
    m_CategoryBox->blockSignals(true);
    m_CategoryBox->clear();
    for (const std::string& category : MapProjectionCategories())
        m_CategoryBox->addItem(QString::fromStdString(category));
    // Undoes Qt's automatic selection of the first item, so that accept() can tell that no
    // category was chosen.
    m_CategoryBox->setCurrentIndex(-1);
    m_CategoryBox->blockSignals(false);
    // With the signals blocked, nothing else empties the members.
    m_MemberList->clear();
}

void CMapProjectionDlg::OnSelchangeCategory()
{
    m_MemberList->clear();
    for (const std::string& member : MapProjectionMembers(m_CategoryBox->currentIndex()))
        m_MemberList->addItem(QString::fromStdString(member));
}

void CMapProjectionDlg::accept()
{
    if (m_CategoryBox->currentIndex() < 0) {
        AfxMessageBox("Please select a Category and Category Member");
        return;
    }
    // Qt keeps the current row apart from the selection, so a row can be current without being
    // selected; both are required.
    if (m_MemberList->currentRow() < 0 || m_MemberList->selectedItems().isEmpty()) {
        AfxMessageBox("Please select a Category Member");
        return;
    }
    // The member index counts within its category: the first member of the third category gives 2
    // and 0, so neither value identifies a projection alone.
    m_Category = m_CategoryBox->currentIndex();
    m_Member = m_MemberList->currentRow();
    QDialog::accept();
}

int CMapProjectionDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void RegisterMapProjectionDialog()
{
    DialogService().RegisterDialog("CMapProjectionDlg", [](CDialogData& data) {
        auto& values = static_cast<CMapProjectionData&>(data);
        CMapProjectionDlg dialog(DialogParentWindow());
        if (dialog.DoModal() != IDOK) return IDCANCEL;
        values.m_Category = dialog.m_Category;
        values.m_Member = dialog.m_Member;
        return IDOK;
    });
}
