/*
 * Edits the time lag, rainfall multiplier and per-run storm choices of one sub-catchment. One set
 * of combo rows serves both the minor and the major choices: m_ShowingMajor tells which array the
 * rows stand for, SaveRows copies the rows into it and ShowRows fills them from it. The arrays are
 * working copies, and accept moves them to m_Data once both numbers have passed their checks, so
 * Cancel changes nothing.
 */
#include "rainfall/ui/CustomiseCatchmentStormDlg.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace stormkit;

CCustomiseCatchmentStormDlg::CCustomiseCatchmentStormDlg(CCatchmentStormChoiceData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CCustomiseCatchmentStormDlg");
    setWindowTitle("Customise storms for this sub-catchment");
    std::copy(data.m_MinorChoices, data.m_MinorChoices + kRunStormChoices, m_MinorChoices);
    std::copy(data.m_MajorChoices, data.m_MajorChoices + kRunStormChoices, m_MajorChoices);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("Time lag (mins)", Edit(this, 317));
    form->addRow("Rainfall multiplier", Edit(this, 102));
    layout->addLayout(form);
    auto* group = Named(new QGroupBox(this), 1376);
    auto* groupLayout = new QHBoxLayout(group);
    auto* sets = new QButtonGroup(group);
    auto* minor = Named(new QRadioButton("For minor storms", group), 131);
    auto* major = Named(new QRadioButton("For major storms", group), 1217);
    sets->addButton(minor, 0);
    sets->addButton(major, 1);
    groupLayout->addWidget(minor);
    groupLayout->addWidget(major);
    layout->addWidget(group);
    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, 1201, "Run"), 0, 0);
    grid->addWidget(Label(this, 1202, "Use Storm"), 0, 1);
    // Row i is tied together by control numbers: label 1203 + i and combo 106 + i. ShowRows and
    // SaveRows find the widgets again by these names, so the numbering must agree in all three
    // places.
    for (int i = 0; i < kRunStormChoices; ++i) {
        grid->addWidget(Label(this, 1203 + i, Format("%d", i + 1).c_str()), i + 1, 0);
        auto* combo = Named(new QComboBox(this), 106 + i);
        // Item 0 is the default storm, so a storm's item index equals its one-based place in
        // g_StormList. An unnamed third storm appears as "Storm 3" at index 3, and 3 is the number
        // stored as the choice.
        combo->addItem("Use Default Storm");
        int number = 1;
        for (const CStorm* storm : g_StormList) {
            combo->addItem(QString::fromStdString(storm->m_Name.empty() ? Format("Storm %d", number) : storm->m_Name));
            ++number;
        }
        grid->addWidget(combo, i + 1, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* help = Button(this, 9, "Help");
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kCustomiseStorms); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The clicked signal comes from the user and not from setChecked, so checking the minor button
    // below does not call ShowChoices. The constructor therefore fills the rows itself with
    // ShowRows.
    connect(minor, &QRadioButton::clicked, this, [this] { ShowChoices(false); });
    connect(major, &QRadioButton::clicked, this, [this] { ShowChoices(true); });
    layout->addWidget(buttons);

    CDataExchange dx{false, this};
    ExchangeFloat(&dx, 317, m_Data.m_TimeLag);
    ExchangeFloat(&dx, 102, m_Data.m_Multiplier);
    minor->setChecked(true);
    ShowRows();
    // With the group hidden the user cannot switch sets, so the rows stay on the minor choices.
    if (g_EnsembleMode) group->hide();
    ArrangeDialog(this);
}

void CCustomiseCatchmentStormDlg::ShowRows()
{
    const int* choices = m_ShowingMajor ? m_MajorChoices : m_MinorChoices;
    const int storms = g_StormList.GetCount();
    const bool allHidden = g_EnsembleMode && g_StormSelectionMode == 0;
    findChild<QLabel*>("1201")->setVisible(!allHidden);
    findChild<QLabel*>("1202")->setVisible(!allHidden);
    for (int i = 0; i < kRunStormChoices; ++i) {
        auto* combo = findChild<QComboBox*>(QString::number(106 + i));
        auto* number = findChild<QLabel*>(QString::number(1203 + i));
        // A row needs a storm at its position: with two storms in the list, at most the first two
        // rows are shown.
        const bool shown = !allHidden && i < storms && !IsCatchmentChoiceRowHidden(m_ShowingMajor != 0, i);
        combo->setVisible(shown);
        number->setVisible(shown);
        // A choice outside the list selects nothing. With three storms the combo has four items,
        // so a stored 5 gives index -1, and SaveRows then leaves that 5 untouched.
        combo->setCurrentIndex(choices[i] >= 0 && choices[i] < combo->count() ? choices[i] : -1);
    }
}

void CCustomiseCatchmentStormDlg::SaveRows()
{
    int* choices = m_ShowingMajor ? m_MajorChoices : m_MinorChoices;
    // The list may be longer than the rows or shorter, so the smaller count bounds the loop.
    // Choices beyond the last storm keep their stored values.
    const int storms = std::min(g_StormList.GetCount(), kRunStormChoices);
    for (int i = 0; i < storms; ++i) {
        const int index = findChild<QComboBox*>(QString::number(106 + i))->currentIndex();
        if (index >= 0) choices[i] = index;
    }
}

void CCustomiseCatchmentStormDlg::ShowChoices(bool major)
{
    // The rows must be saved before m_ShowingMajor changes, or the choices on screen would be
    // written into the other set's array.
    SaveRows();
    m_ShowingMajor = major ? 1 : 0;
    ShowRows();
}

void CCustomiseCatchmentStormDlg::accept()
{
    float timeLag = 0.0f;
    float multiplier = 0.0f;
    CDataExchange dx{true, this};
    // The range is tested only after the text has been read as a number. Either failure returns
    // before anything is stored, leaving the dialog open.
    if (!ExchangeFloat(&dx, 317, timeLag) || !CheckFloatRange(&dx, 317, timeLag, 0.0f, 500.0f)) return;
    if (!ExchangeFloat(&dx, 102, multiplier) || !CheckFloatRange(&dx, 102, multiplier, 0.0f, 5.0f)) return;
    // Only the set on screen can hold unsaved picks, since ShowChoices saved the other one when
    // the user switched away from it.
    SaveRows();
    m_Data.m_TimeLag = timeLag;
    m_Data.m_Multiplier = multiplier;
    std::copy(m_MinorChoices, m_MinorChoices + kRunStormChoices, m_Data.m_MinorChoices);
    std::copy(m_MajorChoices, m_MajorChoices + kRunStormChoices, m_Data.m_MajorChoices);
    QDialog::accept();
}
