/*
 * Browses and edits the members of a multiple channel held in the caller's CMultiChannelDlgData,
 * whose own functions carry out each addition, edit and deletion. m_Position is the zero-based
 * member shown, or -1 for none. OnInitDialog brings it back into range and redraws the controls
 * from the data, so the handlers change the data first and call it last. MarkChanged sets the
 * record's flag and disables Cancel, and reject tests that button's state to decide whether the
 * dialog may close.
 */
#include "conveyance/ui/MultiChannelDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "conveyance/ui/DialogParts.h"
#include "model/Node.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

CMultiChannelDlg::CMultiChannelDlg(CMultiChannelDlgData& data, QWidget* parent)
    : QDialog(parent), m_Data(data), m_NameText(data.m_Name), m_OpeningName(data.m_Name)
{
    setObjectName("CMultiChannelDlg");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_Name = AddEditRow(grid, 0, "Name", 143, this);

    auto* browse = new QHBoxLayout;
    layout->addLayout(browse);
    // This text and the range below only hold the place until OnInitDialog sets both at the end of
    // the constructor.
    m_Current = new QLabel("Channel 1 of 1 (undefined type)", this);
    m_Current->setObjectName("1030");
    browse->addWidget(m_Current, 1);
    m_ScrollBar = new QScrollBar(Qt::Vertical, this);
    m_ScrollBar->setObjectName("1255");
    m_ScrollBar->setRange(0, 1);
    m_ScrollBar->setFixedHeight(40);
    browse->addWidget(m_ScrollBar);

    auto* memberButtons = new QHBoxLayout;
    layout->addLayout(memberButtons);
    m_Edit = AddButton(memberButtons, "Edit channel data", 1252, this);
    m_Delete = AddButton(memberButtons, "Delete this channel", 1251, this);
    auto* addButtons = new QHBoxLayout;
    layout->addLayout(addButtons);
    auto* addPrismatic = AddButton(addButtons, "Add prismatic channel", 1250, this);
    auto* addIrregular = AddButton(addButtons, "Add irregular channel", 1253, this);
    auto* addCircular = AddButton(addButtons, "Add circular channel", 1254, this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* ok = AddButton(buttons, "OK", 1, this);
    ok->setDefault(true);
    m_Cancel = AddButton(buttons, "Cancel", 2, this);
    auto* help = AddButton(buttons, "Help", 9, this);

    connect(ok, &QPushButton::clicked, this, &CMultiChannelDlg::accept);
    connect(m_Cancel, &QPushButton::clicked, this, &CMultiChannelDlg::reject);
    connect(help, &QPushButton::clicked, this, &CMultiChannelDlg::OnHelp);
    connect(m_Edit, &QPushButton::clicked, this, &CMultiChannelDlg::OnEditChannelData);
    connect(m_Delete, &QPushButton::clicked, this, &CMultiChannelDlg::OnDeleteChannel);
    connect(addPrismatic, &QPushButton::clicked, this, &CMultiChannelDlg::OnAddPrismaticChannel);
    connect(addIrregular, &QPushButton::clicked, this, &CMultiChannelDlg::OnAddIrregularChannel);
    connect(addCircular, &QPushButton::clicked, this, &CMultiChannelDlg::OnAddCircularChannel);
    // Only line steps browse here; page and drag actions move to no other member. Qt raises this
    // signal before it settles the bar's value, so the value that OnInitDialog sets from
    // m_Position is the one that stays.
    connect(m_ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub) OnScroll(-1);
        if (action == QAbstractSlider::SliderSingleStepAdd) OnScroll(1);
    });
    // Cleared at opening, so that on return the flag speaks only of changes made in this run.
    data.m_Changed = 0;
    OnInitDialog();
    ArrangeDialog(this);
}

void CMultiChannelDlg::OnInitDialog()
{
    m_Name->setText(QString::fromStdString(m_NameText));
    const int count = m_Data.GetMemberCount();
    // A position out of range falls back to the first member: 3 with a count of 3 becomes 0. With
    // no members it becomes -1.
    if (m_Position < 0 || m_Position >= count) m_Position = count > 0 ? 0 : -1;
    if (const CIrregularChannel* member = m_Data.GetMember(m_Position)) {
        const char* kind = member->m_Kind == kKindChannel           ? "prismatic"
                           : member->m_Kind == kKindCircularChannel ? "circular channel"
                                                                    : "irregular";
        m_Current->setText(QString::fromStdString(Format("Channel %d of %d (%s)", m_Position + 1, count, kind)));
        m_Current->setVisible(true);
    } else {
        m_Current->setVisible(false);
    }
    m_ScrollBar->setVisible(count >= 2);
    {
        const QSignalBlocker block(m_ScrollBar);
        // The maximum is the last position, 2 for three members. With one member or none it is
        // held at 1, and the bar is hidden.
        m_ScrollBar->setRange(0, std::max(count - 1, 1));
        m_ScrollBar->setValue(std::max(m_Position, 0));
    }
    m_Edit->setEnabled(count > 0);
    m_Delete->setEnabled(count > 0);
    const auto nodeName = [](const Node* node) { return node ? node->m_Name : std::string("????"); };
    setWindowTitle(QString::fromStdString(Format("Multi channel from %s to %s", nodeName(m_Data.m_UpstreamNode).c_str(),
                                                 nodeName(m_Data.m_DownstreamNode).c_str())));
}

// Nothing in this class enables Cancel again, so after the first change the dialog can be closed
// only through accept.
void CMultiChannelDlg::MarkChanged()
{
    m_Data.m_Changed = 1;
    m_Cancel->setEnabled(false);
}

void CMultiChannelDlg::AddMember(int kind)
{
    // Changed before the member's dialog runs, whatever its outcome.
    MarkChanged();
    const int position = m_Data.AddMember(kind);
    // A returned position outside the list is put right by OnInitDialog, which then shows the
    // first member.
    m_Position = position;
    OnInitDialog();
}

void CMultiChannelDlg::OnAddPrismaticChannel() { AddMember(kKindChannel); }
void CMultiChannelDlg::OnAddIrregularChannel() { AddMember(kKindIrregularChannel); }
void CMultiChannelDlg::OnAddCircularChannel() { AddMember(kKindCircularChannel); }

void CMultiChannelDlg::OnEditChannelData()
{
    // Unlike an addition, an edit counts as a change only when EditMember reports one, so a
    // cancelled edit can leave Cancel usable. The display is redrawn either way.
    if (m_Data.EditMember(m_Position)) MarkChanged();
    OnInitDialog();
}

void CMultiChannelDlg::OnDeleteChannel()
{
    if (!m_Data.GetMember(m_Position)) return;
    if (AfxMessageBox(Format("Are you sure you want to delete this channel (%d of %d)?", m_Position + 1,
                             m_Data.GetMemberCount()),
                      MB_YESNO) == IDNO)
        return;
    m_Data.DeleteMember(m_Position);
    MarkChanged();
    // Makes OnInitDialog show the first remaining member rather than a neighbour of the deleted
    // one; with none left the position stays -1.
    m_Position = -1;
    OnInitDialog();
}

void CMultiChannelDlg::OnScroll(int direction)
{
    // Browsing stops at both ends and does not wrap: with three members a step down at position 2
    // stays at 2, and a step up at 0 stays at 0.
    if (direction < 0 && m_Position > 0) --m_Position;
    if (direction > 0 && m_Position >= 0 && m_Position < m_Data.GetMemberCount() - 1) ++m_Position;
    OnInitDialog();
}

void CMultiChannelDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kMultiChannel); }

void CMultiChannelDlg::accept()
{
    m_NameText = m_Name->text().toStdString();
    // The flag is only ever raised here, so member changes made earlier stay recorded even when
    // the name is the same.
    if (m_NameText != m_OpeningName) m_Data.m_Changed = 1;
    m_Data.m_Name = m_NameText;
    QDialog::accept();
}

void CMultiChannelDlg::reject()
{
    // Once changed, only OK leaves the dialog (Esc and the close box included).
    if (!m_Cancel->isEnabled()) return;
    QDialog::reject();
}

void RegisterMultiChannelDialog()
{
    DialogService().RegisterDialog("CMultiChannelDlg", [](CDialogData& data) {
        CMultiChannelDlg dialog(static_cast<CMultiChannelDlgData&>(data), DialogParentWindow());
        // As reject refuses to close after a change, a cancelled run means that the record's
        // members were not altered through this dialog.
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}
