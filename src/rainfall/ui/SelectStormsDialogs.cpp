/*
 * Four dialogs that choose which storms or AEPs an analysis uses: major and minor AEPs with burst
 * durations, single ensemble storms, storms by run or by ARI, and AEPs with imported rainfall
 * depths. Each one fills its controls from m_Data, updates m_Data as the user works, and validates
 * in its own accept before closing. Storms are stored as zero-based positions in the storm list,
 * with -1 for an unused slot, so a position is valid only while that list keeps its order.
 * Controls are found by number, which ties the number ranges to the loops that use them.
 */
#include "rainfall/ui/SelectStormsDialogs.h"
#include "app/ui/DialogLayout.h"
#include "platform/HelpPages.h"

#include "app/Messages.h"
#include "app/ui/DialogExchange.h"
#include "platform/Text.h"
#include "rainfall/EnsembleImport.h"
#include "rainfall/RationalDepths.h"
#include "rainfall/Storm.h"
#include "rainfall/ui/StormDialogKit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace stormkit;

namespace {

// The order is the index used for the check boxes, for m_SelectedDurations and for
// m_UnavailableDurations, so an entry cannot be moved on its own. A missing entry would still
// compile and leave a null text at the end.
constexpr const char* kStandardDurationTexts[kStandardDurationCount] = {
    "5 minutes", "10 minutes", "15 minutes", "20 minutes", "25 minutes", "30 minutes", "45 minutes",
    "1 hour",    "1.5 hours",  "2 hours",    "3 hours",    "4.5 hours",  "6 hours",    "9 hours",
    "12 hours",  "18 hours",   "24 hours",   "30 hours",   "36 hours",   "48 hours",   "72 hours",
    "96 hours",  "120 hours",  "144 hours",  "168 hours"};

// Both signals go to virtual slots, so OK runs the accept of the derived dialog with its checks.
// The box is returned for callers that add a button of their own.
QDialogButtonBox* OkCancel(QDialog* dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

void FillCombo(QComboBox* combo, const std::vector<std::string>& items)
{
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
}

} // namespace

// The control numbers come in two runs. Indexes 0 to 20 map to 1559 to 1579, and index 21 ("96
// hours") starts again at 1590, so index 24 is 1593.
int StandardDurationControl(int index) { return index < 21 ? 1559 + index : 1590 + index - 21; }

// ---------------------------------------------------------------------------------------------

CSelect2016StormsDlg::CSelect2016StormsDlg(CSelect2016StormsData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CSelect2016StormsDlg");
    setWindowTitle("Select Major and Minor Storms");
    auto* layout = new QVBoxLayout(this);
    auto* aeps = new QGridLayout;
    aeps->addWidget(new QLabel("Major storm AEP", this), 0, 0);
    auto* major = Named(new QComboBox(this), 1617);
    aeps->addWidget(major, 0, 1);
    aeps->addWidget(new QLabel("Minor storm AEP", this), 1, 0);
    auto* minor = Named(new QComboBox(this), 111);
    aeps->addWidget(minor, 1, 1);
    layout->addLayout(aeps);
    // Both lists offer the same labels, taken from the ensemble storms of the project.
    const std::vector<std::string> labels = AepLabelsPresent(g_EnsembleStormList);
    FillCombo(major, labels);
    FillCombo(minor, labels);
    auto* group = new QGroupBox("Burst Durations", this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < kStandardDurationCount; ++i) {
        auto* box = Named(new CShiftCheckBox(kStandardDurationTexts[i], group), StandardDurationControl(i));
        // Fills the grid by columns of 13: index 12 is the last row of the first column, and index
        // 13 ("4.5 hours" being 11) starts the second column at the top.
        grid->addWidget(box, i % 13, i / 13);
        // clicked comes from the user only, not from setChecked, so filling a range or clearing
        // the boxes does not come back through this handler.
        connect(box, &QCheckBox::clicked, this, [this, i, box] { OnDurationClicked(i, box->ShiftHeld()); });
    }
    layout->addWidget(group);
    auto* clear = Button(this, 1648, "Clear All Durations");
    connect(clear, &QPushButton::clicked, this, &CSelect2016StormsDlg::OnClearAllDurations);
    layout->addWidget(clear);
    OkCancel(this, layout);

    // The starting choices are kept for accept, because the flags in m_Data are overwritten on
    // each click and could not show what changed.
    m_InitialMajor = m_Data.m_MajorAep;
    m_InitialMinor = m_Data.m_MinorAep;
    std::copy(m_Data.m_SelectedDurations, m_Data.m_SelectedDurations + kStandardDurationCount, m_InitialDurations);
    CDataExchange dx{false, this};
    ExchangeText(&dx, 1617, m_Data.m_MajorAep);
    ExchangeText(&dx, 111, m_Data.m_MinorAep);
    for (int i = 0; i < kStandardDurationCount; ++i) {
        ExchangeCheck(&dx, StandardDurationControl(i), m_Data.m_SelectedDurations[i]);
        // A duration flagged as unavailable stays visible but cannot be clicked.
        DialogItem(this, StandardDurationControl(i))->setEnabled(!m_Data.m_UnavailableDurations[i]);
    }
    ArrangeDialog(this);
}

void CSelect2016StormsDlg::ReadFlags()
{
    CDataExchange dx{true, this};
    for (int i = 0; i < kStandardDurationCount; ++i) ExchangeCheck(&dx, StandardDurationControl(i), m_Data.m_SelectedDurations[i]);
}

void CSelect2016StormsDlg::OnDurationClicked(int index, bool shift)
{
    // The click has already checked the box: it was unchecked before.
    auto* box = qobject_cast<QCheckBox*>(DialogItem(this, StandardDurationControl(index)));
    // Index 0 has no earlier box to extend to, and a Shift-click that unchecks a box leaves its
    // neighbours alone. ReadFlags comes afterwards so that it picks up the boxes checked by the
    // range as well.
    if (shift && index > 0 && box->isChecked()) ExtendDurationRange(index);
    ReadFlags();
}

// Checks the boxes below the clicked one until it meets one that is already checked. With 3
// checked, a Shift-click on 7 adds 6, 5 and 4 and stops; with none checked earlier, it fills down
// to 0.
void CSelect2016StormsDlg::ExtendDurationRange(int index)
{
    for (int k = index - 1; k >= 0; --k) {
        auto* box = qobject_cast<QCheckBox*>(DialogItem(this, StandardDurationControl(k)));
        if (box->isChecked()) break;
        box->setChecked(true);
    }
}

void CSelect2016StormsDlg::OnClearAllDurations()
{
    for (int i = 0; i < kStandardDurationCount; ++i) {
        qobject_cast<QCheckBox*>(DialogItem(this, StandardDurationControl(i)))->setChecked(false);
        // setChecked does not emit clicked, so the stored flags have to be cleared here too.
        m_Data.m_SelectedDurations[i] = 0;
    }
}

void CSelect2016StormsDlg::accept()
{
    // The AEPs go to local variables first, so a refusal leaves the stored ones untouched.
    std::string major;
    std::string minor;
    CDataExchange dx{true, this};
    ExchangeText(&dx, 1617, major);
    ExchangeText(&dx, 111, minor);
    if (major.empty() || minor.empty()) {
        AfxMessageBox("Please select AEP for both major and minor storms.");
        return;
    }
    ReadFlags();
    if (std::none_of(m_Data.m_SelectedDurations, m_Data.m_SelectedDurations + kStandardDurationCount,
                     [](int flag) { return flag != 0; })) {
        AfxMessageBox("ERROR: Please select at least one storm duration.");
        return;
    }
    m_Data.m_MajorAep = major;
    m_Data.m_MinorAep = minor;
    // Compares the end result with the start, so a duration that was checked and unchecked again
    // does not count as a change.
    m_Data.m_Changed = major != m_InitialMajor || minor != m_InitialMinor ||
                       !std::equal(m_InitialDurations, m_InitialDurations + kStandardDurationCount, m_Data.m_SelectedDurations);
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

CSelectIndividualStorms::CSelectIndividualStorms(CSelectIndividualStormsData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CSelectIndividualStorms");
    setWindowTitle(QString::fromStdString(m_Data.m_Title));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("AEP", this), 0, 0);
    auto* aep = Named(new QComboBox(this), 1635);
    grid->addWidget(aep, 0, 1);
    grid->addWidget(new QLabel("Burst Duration", this), 1, 0);
    auto* duration = Named(new QComboBox(this), 1632);
    grid->addWidget(duration, 1, 1);
    grid->addWidget(Label(this, 102, "Storm"), 2, 0);
    auto* storm = Named(new QComboBox(this), 1633);
    grid->addWidget(storm, 2, 1);
    layout->addLayout(grid);
    FillCombo(aep, AepLabelsPresent(g_EnsembleStormList));
    FillCombo(duration, DurationTextsPresent(g_EnsembleStormList));
    // The entries "Storm 1" to "Storm 10" take indexes 0 to 9. OnAddStorm looks for these texts in
    // the storm names and recognises the last entry by the word "All", so rewording them changes
    // what is matched.
    for (int i = 1; i <= 10; ++i) storm->addItem(QString::fromStdString(Format("Storm %d", i)));
    storm->addItem("All 10 storms");
    for (QComboBox* combo : {aep, duration, storm}) {
        // The selection is cleared before the signal is connected. Refresh would otherwise run
        // while the list, the count label and the buttons it looks up do not exist yet.
        combo->setCurrentIndex(-1);
        connect(combo, &QComboBox::currentIndexChanged, this, &CSelectIndividualStorms::Refresh);
    }
    auto* add = Button(this, 1634, "Add Storm");
    connect(add, &QPushButton::clicked, this, &CSelectIndividualStorms::OnAddStorm);
    layout->addWidget(add);
    m_List = Named(new QListWidget(this), 1386);
    connect(m_List, &QListWidget::currentRowChanged, this, &CSelectIndividualStorms::Refresh);
    layout->addWidget(m_List);
    layout->addWidget(Label(this, 1219, ""));
    auto* removeRow = new QHBoxLayout;
    auto* remove = Button(this, 1638, "Remove Storm");
    auto* removeAll = Button(this, 1636, "Remove All Storms");
    connect(remove, &QPushButton::clicked, this, &CSelectIndividualStorms::OnRemoveStorm);
    connect(removeAll, &QPushButton::clicked, this, &CSelectIndividualStorms::OnRemoveAllStorms);
    removeRow->addWidget(remove);
    removeRow->addWidget(removeAll);
    layout->addLayout(removeRow);
    OkCancel(this, layout);

    // Unused slots are skipped, and a position that is not found in the list gets a blank row, so
    // that it still counts and can be removed. Row n must belong to m_Positions[n], which requires
    // the used slots to come first.
    for (int position : m_Data.m_Positions) {
        if (position < 0) continue;
        POSITION at = g_EnsembleStormList ? g_EnsembleStormList->FindIndex(position) : nullptr;
        m_List->addItem(at ? QString::fromStdString(g_EnsembleStormList->GetAt(at)->m_Name) : QString());
        ++m_Count;
    }
    m_List->setCurrentRow(-1);
    Refresh();
    ArrangeDialog(this);
}

// Works out the count text and the state of the buttons from m_Count and the current selections.
// It runs after each change of a combo or of the list row, so a handler that wants another state
// must set it afterwards.
void CSelectIndividualStorms::Refresh()
{
    findChild<QLabel*>("1219")->setText(
        QString::fromStdString(m_Count == 1 ? std::string("1 Storm Selected") : Format("%d Storms Selected", m_Count)));
    findChild<QPushButton*>("1636")->setEnabled(m_Count > 0);
    findChild<QPushButton*>("1638")->setEnabled(m_Count > 0 && m_List->currentRow() >= 0);
    auto* aep = findChild<QComboBox*>("1635");
    auto* duration = findChild<QComboBox*>("1632");
    auto* storm = findChild<QComboBox*>("1633");
    // For "5 min" the storm choice is hidden and fixed to the first entry, which also satisfies
    // the test for the Add button below.
    const bool fiveMinutes = duration->currentText() == "5 min";
    storm->setVisible(!fiveMinutes);
    findChild<QLabel*>("102")->setVisible(!fiveMinutes);
    if (fiveMinutes && storm->currentIndex() != 0) {
        // Without the blocker, changing the index would call Refresh again from inside itself.
        const QSignalBlocker block(storm);
        storm->setCurrentIndex(0);
    }
    findChild<QPushButton*>("1634")->setEnabled(aep->currentIndex() >= 0 && duration->currentIndex() >= 0 &&
                                                storm->currentIndex() >= 0);
}

// Adds the storms that match the chosen AEP, duration and storm text, in list order. A single
// choice stops at the first match; "All" goes on until the list or the free slots run out.
void CSelectIndividualStorms::OnAddStorm()
{
    if (m_Count >= kRunStormChoices) {
        AfxMessageBox("You have reached the limit of 12 storms.");
        return;
    }
    const std::string aep = findChild<QComboBox*>("1635")->currentText().toStdString();
    const std::string duration = findChild<QComboBox*>("1632")->currentText().toStdString();
    const std::string stormText =
        duration == "5 min" ? std::string("Storm 1") : findChild<QComboBox*>("1633")->currentText().toStdString();
    const bool all = stormText.find("All") != std::string::npos;
    // Counts every storm passed, matching or not, because the value stored is the place in the
    // whole ensemble list and not among the matches.
    int position = 0;
    for (const CStorm* storm : *g_EnsembleStormList) {
        if (storm->m_Aep == aep && storm->m_DurationText == duration &&
            (all || storm->m_Name.find(stormText) != std::string::npos)) {
            // The limit is tested again for each match, since "All" can reach it halfway. With 5
            // of 12 slots in use, 7 storms are added and the eighth match brings up the message.
            if (m_Count >= kRunStormChoices) {
                AfxMessageBox("You have reached the limit of 12 storms.");
                break;
            }
            m_List->addItem(QString::fromStdString(storm->m_Name));
            m_Data.m_Positions[m_Count++] = position;
            if (!all) break;
        }
        ++position;
    }
    m_Data.m_Changed = 1;
    Refresh();
    // Must follow Refresh, which would enable the button again for the same selection. It stays
    // off until another Refresh, such as after a new choice in a combo, and this tells accept that
    // no selection is pending.
    findChild<QPushButton*>("1634")->setEnabled(false);
}

void CSelectIndividualStorms::OnRemoveStorm()
{
    const int row = m_List->currentRow();
    if (row < 0 || row >= m_Count) return;
    // takeItem gives up ownership of the row, so it has to be deleted here.
    delete m_List->takeItem(row);
    // Closes the gap so that rows and slots still correspond. Removing row 1 from 4, 7, 9 leaves
    // 4, 9 and then -1.
    for (int i = row; i < kRunStormChoices - 1; ++i) m_Data.m_Positions[i] = m_Data.m_Positions[i + 1];
    m_Data.m_Positions[kRunStormChoices - 1] = -1;
    --m_Count;
    m_Data.m_Changed = 1;
    Refresh();
}

void CSelectIndividualStorms::OnRemoveAllStorms()
{
    m_List->clear();
    std::fill(m_Data.m_Positions, m_Data.m_Positions + kRunStormChoices, -1);
    m_Count = 0;
    m_Data.m_Changed = 1;
    Refresh();
}

// An enabled Add button means a complete selection that has not been added, so the user is asked
// about it. After Yes the conditions are tested again: if a storm was added, the button is off and
// the dialog closes; if nothing matched and the list is empty, the loop ends at the message below.
void CSelectIndividualStorms::accept()
{
    auto* add = findChild<QPushButton*>("1634");
    while (m_Count > 0 || add->isEnabled()) {
        if (add->isEnabled() && AfxMessageBox("Do you want to add the selected storm to the list?", MB_YESNO) == IDYES) {
            OnAddStorm();
            continue;
        }
        QDialog::accept();
        return;
    }
    AfxMessageBox("Please select at least one storm, or click Cancel.");
}

// ---------------------------------------------------------------------------------------------

CSelectStormsDialog::CSelectStormsDialog(CSelectStormsData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CSelectStormsDialog");
    setWindowTitle(QString::fromStdString(m_Data.m_Title));
    // In ensemble mode the list is reached through a pointer that may be null, hence the tests of
    // m_Storms further on. That mode also forces the choice of individual storms.
    m_Storms = g_EnsembleMode ? g_EnsembleStormList : &g_StormList;
    if (g_EnsembleMode) m_Data.m_Choice = 1;
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* group = Named(new QGroupBox("Storms to analyse", this), 1376);
    auto* groupLayout = new QVBoxLayout(group);
    auto* choices = new QButtonGroup(group);
    // The place in this table is the value of m_Choice: 0 for all storms, 1 for selected storms, 2
    // for an ARI.
    const struct {
        int id;
        const char* text;
    } kChoices[3] = {{284, "All storms"}, {285, "Select storms"}, {286, "Select ARI"}};
    for (int i = 0; i < 3; ++i) {
        auto* radio = Named(new QRadioButton(kChoices[i].text, group), kChoices[i].id);
        choices->addButton(radio, i);
        groupLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, i] { SetChoice(i); });
    }
    left->addWidget(group);
    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, 1201, "Run"), 0, 0);
    grid->addWidget(Label(this, 1202, "Storm"), 0, 1);
    // Slot i uses label 1203 + i and combo 106 + i; SetChoice and accept rely on the same
    // numbering.
    for (int i = 0; i < kRunStormChoices; ++i) {
        grid->addWidget(Label(this, 1203 + i, Format("%d", i + 1).c_str()), i + 1, 0);
        auto* combo = Named(new QComboBox(this), 106 + i);
        int number = 1;
        if (m_Storms)
            for (const CStorm* storm : *m_Storms) {
                // Each storm gets an entry, with a numbered text if it has no name. That keeps the
                // combo index equal to the position in the storm list, which accept stores
                // directly.
                combo->addItem(QString::fromStdString(storm->m_Name.empty() ? Format("Storm %d", number) : storm->m_Name));
                ++number;
            }
        // A position that is negative or beyond the end of the present list shows as no selection.
        combo->setCurrentIndex(m_Data.m_Positions[i] >= 0 && m_Data.m_Positions[i] < combo->count() ? m_Data.m_Positions[i] : -1);
        grid->addWidget(combo, i + 1, 1);
    }
    left->addLayout(grid);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(Label(this, 1215, "ARI (years)"));
    auto* ari = Named(new QComboBox(this), 1548);
    // Lists each ARI text once, in the order of first appearance, and leaves out storms without
    // one.
    if (m_Storms)
        for (const CStorm* storm : *m_Storms)
            if (!storm->m_Ari.empty() && ari->findText(QString::fromStdString(storm->m_Ari), Qt::MatchExactly) < 0)
                ari->addItem(QString::fromStdString(storm->m_Ari));
    ari->setCurrentIndex(-1);
    // activated is sent for the user's choices only, so setting the index in SetChoice does not
    // fill the list a second time.
    connect(ari, &QComboBox::activated, this, &CSelectStormsDialog::FillAriList);
    right->addWidget(ari);
    m_List = Named(new QListWidget(this), 1386);
    right->addWidget(m_List);
    auto* buttons = OkCancel(this, right);
    auto* help = Button(this, 9, "&Help");
    buttons->addButton(help, QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [] { HelpService().OpenHelpPage(HelpPage::kSelectStorms); });
    layout->addLayout(right);

    // These copies must be taken before SetChoice. With choice 2 it runs FillAriList, which
    // rewrites m_Positions, and accept would then compare against altered values.
    m_InitialChoice = m_Data.m_Choice;
    std::copy(m_Data.m_Positions, m_Data.m_Positions + kRunStormChoices, m_InitialPositions);
    m_InitialAri = m_Data.m_Ari;
    m_Data.m_Changed = 0;
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {284, 285, 286}, m_Data.m_Choice);
    SetChoice(m_Data.m_Choice);
    // With the radio buttons hidden, the user cannot leave the choice that ensemble mode has
    // forced.
    if (g_EnsembleMode)
        for (QWidget* w : {static_cast<QWidget*>(group), DialogItem(this, 1215), DialogItem(this, 1548)}) w->hide();
    ArrangeDialog(this);
}

// Stores the choice and shows only the controls that belong to it. Hidden combos keep their
// selection, so switching to another choice and back loses nothing.
void CSelectStormsDialog::SetChoice(int choice)
{
    m_Data.m_Choice = choice;
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {284, 285, 286}, choice);
    const int storms = m_Storms ? m_Storms->GetCount() : 0;
    for (int i = 0; i < kRunStormChoices; ++i) {
        // There are never more rows than storms: a project with 5 storms shows 5 of the slots.
        const bool shown = choice == 1 && i < storms;
        DialogItem(this, 106 + i)->setVisible(shown);
        DialogItem(this, 1203 + i)->setVisible(shown);
    }
    for (int id : {1201, 1202}) DialogItem(this, id)->setVisible(choice == 1);
    const bool ari = choice == 2 && !g_EnsembleMode;
    // The storm list appears whenever the choice is 2, while the ARI label and combo also need
    // ensemble mode to be off.
    for (int id : {1215, 1548, 1386}) DialogItem(this, id)->setVisible(ari || (id == 1386 && choice == 2));
    if (choice == 2) {
        auto* combo = findChild<QComboBox*>("1548");
        // An ARI that is no longer among the entries gives index -1; FillAriList then keeps the
        // stored text and searches with that.
        combo->setCurrentIndex(combo->findText(QString::fromStdString(m_Data.m_Ari), Qt::MatchExactly));
        FillAriList();
    }
}

// Rebuilds the list and m_Positions from the storms whose ARI text equals the stored one. The
// comparison is by text, so "10" and "10.0" are different ARIs.
void CSelectStormsDialog::FillAriList()
{
    auto* combo = findChild<QComboBox*>("1548");
    if (combo->currentIndex() >= 0) m_Data.m_Ari = combo->currentText().toStdString();
    m_List->clear();
    int count = 0;
    int position = 0;
    std::fill(m_Data.m_Positions, m_Data.m_Positions + kRunStormChoices, -1);
    if (m_Storms) {
        for (const CStorm* storm : *m_Storms) {
            if (storm->m_Ari == m_Data.m_Ari) {
                // The warning comes only when a further match is found after the slots are full;
                // exactly twelve matches give none.
                if (count == kRunStormChoices) {
                    AfxMessageBox(Format("Warning: Only the first twelve %s year ARI storms will be analysed.", m_Data.m_Ari.c_str()));
                    break;
                }
                m_List->addItem(QString::fromStdString(storm->m_Name));
                m_Data.m_Positions[count++] = position;
            }
            ++position;
        }
    }
}

void CSelectStormsDialog::accept()
{
    // The combos are the source for choice 1, because a visit to the ARI choice may have
    // overwritten m_Positions with its matches.
    if (m_Data.m_Choice == 1)
        for (int i = 0; i < kRunStormChoices; ++i) m_Data.m_Positions[i] = findChild<QComboBox*>(QString::number(106 + i))->currentIndex();
    m_Data.m_Changed = m_Data.m_Choice != m_InitialChoice || m_Data.m_Ari != m_InitialAri ||
                       !std::equal(m_InitialPositions, m_InitialPositions + kRunStormChoices, m_Data.m_Positions);
    // Gaps between the slots are accepted; one slot with a storm is enough.
    if (m_Data.m_Choice == 1 &&
        std::none_of(m_Data.m_Positions, m_Data.m_Positions + kRunStormChoices, [](int p) { return p >= 0; })) {
        AfxMessageBox("Please select at least one storm.");
        return;
    }
    if (m_Data.m_Choice == 2 && m_Data.m_Ari.empty()) {
        AfxMessageBox("Please select ARI.");
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The place of a button in these lists is the value of the choice and also the index of its
// caption. In the minor list, 133 is choice 2 and 135 is choice 4.
constexpr std::initializer_list<int> kMinorAepButtons = {1625, 132, 133, 134, 135, 136};
constexpr std::initializer_list<int> kMajorAepButtons = {147, 148, 149, 150};

} // namespace

CSelectMajorMinorRat2016Dlg::CSelectMajorMinorRat2016Dlg(CSelectMajorMinorRatData& data, QWidget* parent)
    : QDialog(parent), m_Data(data)
{
    setObjectName("CSelectMajorMinorRat2016Dlg");
    setWindowTitle("Select Major and Minor AEP");
    auto* layout = new QGridLayout(this);
    // Builds one group of radio buttons, pairing the ids with the captions in order. The flag
    // major decides which table a click in the group clears.
    auto addGroup = [this](const char* title, std::initializer_list<int> ids, const RationalAepChoice* choices,
                           bool major) {
        auto* group = new QGroupBox(title, this);
        auto* groupLayout = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        int i = 0;
        for (int id : ids) {
            auto* radio = Named(new QRadioButton(choices[i].caption, group), id);
            buttons->addButton(radio, i++);
            groupLayout->addWidget(radio);
            // Only the table of the clicked group is dropped, so the other import stays usable.
            // The empty table is what makes accept ask for an import.
            connect(radio, &QRadioButton::clicked, this, [this, major] {
                // A new choice needs its table imported again.
                (major ? m_Data.m_MajorTable : m_Data.m_MinorTable).clear();
                ReadChoices();
                Refresh();
            });
        }
        return group;
    };
    layout->addWidget(addGroup("Minor Storm AEP", kMinorAepButtons, kRationalMinorAeps, false), 0, 0);
    layout->addWidget(addGroup("Major Storm AEP", kMajorAepButtons, kRationalMajorAeps, true), 0, 1);
    auto* minorTable = Named(new QPlainTextEdit(this), 1626);
    auto* majorTable = Named(new QPlainTextEdit(this), 1627);
    for (QPlainTextEdit* edit : {minorTable, majorTable}) edit->setReadOnly(true);
    layout->addWidget(minorTable, 1, 0);
    layout->addWidget(majorTable, 1, 1);
    auto* sourceGroup = new QGroupBox("Rainfall Data", this);
    auto* sourceLayout = new QVBoxLayout(sourceGroup);
    auto* sources = new QButtonGroup(sourceGroup);
    auto* current = Named(new QRadioButton("Use current BOM IFDs", sourceGroup), 151);
    auto* old = Named(new QRadioButton("Use 1987 IFDs", sourceGroup), 152);
    sources->addButton(current, 0);
    sources->addButton(old, 1);
    sourceLayout->addWidget(current);
    sourceLayout->addWidget(old);
    layout->addWidget(sourceGroup, 2, 0);
    auto* actions = new QVBoxLayout;
    auto* import = Button(this, 1628, "Import BOM data");
    auto* location = Button(this, 1629, "Location");
    actions->addWidget(import);
    actions->addWidget(location);
    layout->addLayout(actions, 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 3, 0, 1, 2);
    connect(import, &QPushButton::clicked, this, &CSelectMajorMinorRat2016Dlg::OnImportBomData);
    connect(location, &QPushButton::clicked, this,
            [] { ShowReportDialog(g_RationalIfdDepthsTable, "Location and date of BOM data"); });
    // Choosing the 1987 data closes the dialog at once. The call names QDialog::accept, so it
    // passes by this class's own accept and needs neither AEPs nor imported tables.
    connect(old, &QRadioButton::clicked, this, [this] {
        m_Data.m_IfdSource = 1;
        QDialog::accept();
    });
    // Minor choices 1 and 3 are not offered. They are hidden instead of left out, so that the
    // buttons after them keep their values.
    DialogItem(this, 132)->hide();
    DialogItem(this, 134)->hide();
    Refresh();
    ArrangeDialog(this);
}

void CSelectMajorMinorRat2016Dlg::ReadChoices()
{
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, kMinorAepButtons, m_Data.m_MinorChoice);
    ExchangeRadio(&dx, kMajorAepButtons, m_Data.m_MajorChoice);
    ExchangeRadio(&dx, {151, 152}, m_Data.m_IfdSource);
    // If neither source is checked, the current BOM data counts as chosen.
    if (m_Data.m_IfdSource < 0) m_Data.m_IfdSource = 0;
}

void CSelectMajorMinorRat2016Dlg::Refresh()
{
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, kMinorAepButtons, m_Data.m_MinorChoice);
    ExchangeRadio(&dx, kMajorAepButtons, m_Data.m_MajorChoice);
    ExchangeRadio(&dx, {151, 152}, m_Data.m_IfdSource);
    ExchangeText(&dx, 1626, m_Data.m_MinorTable);
    ExchangeText(&dx, 1627, m_Data.m_MajorTable);
    // The location report can be opened only when there is text to show.
    DialogItem(this, 1629)->setEnabled(!g_RationalIfdDepthsTable.empty());
}

// Imports for the two choices and stores the tables and the location text whatever the result. The
// caller decides by the return value what to do with them, and needs both choices set beforehand.
bool CSelectMajorMinorRat2016Dlg::ImportBomDepths()
{
    DialogItem(this, 1629)->setEnabled(false);
    RationalDepthTables tables;
    const bool imported = ImportRationalDepthTables(m_Data.m_MinorChoice, m_Data.m_MajorChoice, tables);
    m_Data.m_MinorTable = tables.minorTable;
    m_Data.m_MajorTable = tables.majorTable;
    g_RationalIfdDepthsTable = tables.location;
    return imported;
}

void CSelectMajorMinorRat2016Dlg::OnImportBomData()
{
    ReadChoices();
    if (m_Data.m_MinorChoice < 0 || m_Data.m_MajorChoice < 0) {
        AfxMessageBox("Please select both minor and major AEPs before proceeding.");
        return;
    }
    if (!ImportBomDepths()) {
        // After a failed import both tables are emptied, so that accept does not take a partial
        // result for a complete one.
        m_Data.m_MinorTable.clear();
        m_Data.m_MajorTable.clear();
    }
    Refresh();
}

void CSelectMajorMinorRat2016Dlg::accept()
{
    ReadChoices();
    if (m_Data.m_MinorChoice < 0 || m_Data.m_MajorChoice < 0) {
        AfxMessageBox("Please specify both minor and major AEPs, or click Cancel.");
        return;
    }
    // Two filled tables are the condition for closing; otherwise OK offers the import.
    if (!m_Data.m_MinorTable.empty() && !m_Data.m_MajorTable.empty()) {
        QDialog::accept();
        return;
    }
    // Minor choices 2 and 4 need a second file, so the question names the number of files to have
    // ready.
    const char* question = m_Data.m_MinorChoice == 2 || m_Data.m_MinorChoice == 4
                               ? "You need to import two BOM CSV files.  Are you ready to proceed?"
                               : "You need to import one BOM CSV file.  Are you ready to proceed?";
    // A successful import does not close the dialog. Refresh shows the new tables, and the next OK
    // finds them filled and closes.
    if (AfxMessageBox(question, MB_YESNO) == IDYES && ImportBomDepths()) Refresh();
}
