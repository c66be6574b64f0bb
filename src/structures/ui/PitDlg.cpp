/*
 * Runs the modal "Drainage Pit" editor on a CPitDlgData. The constructor builds the widgets,
 * DoModal fills them through OnInitDialog, and accept reads them back, checks them and decides
 * whether the pit counts as changed. The chosen kind of pit controls which fields are visible and
 * what the four shared coefficient boxes mean, while a chosen pit type fills and locks those
 * boxes. A copy of the data taken at opening is the reference for detecting changes.
 */
#include "structures/ui/PitDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "model/Shapelist.h"
#include "model/Globals.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/ui/PitTables.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QLabel>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The same four boxes serve both kinds and are only relabelled. The fourth is a volume for a sag
// pit but a coefficient for an on-grade pit.
const char* const kSagLabels[4] = {"VCAP1", "VCAP2", "VCAP3", "Max. ponded volume (cu.m)"};
const char* const kOnGradeLabels[4] = {"CAP1", "CAP2", "CAP3", "CAP4"};

// A missing item or one that is not a button counts as unchecked, because the cast then gives
// null.
bool IsChecked(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    return button && button->isChecked();
}

} // namespace

CPitDlg::CPitDlg(CPitDlgData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitDlg");
    setWindowTitle("Drainage Pit");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left);
    layout->addLayout(right);

    QGroupBox* kinds = NewGroup(this, "This is a");
    auto* kindLayout = new QVBoxLayout(kinds);
    QButtonGroup* kindGroup = NewRadioGroup(
        kinds, {{"simple sag pit (as per ILLUDAS)", kIdIlludas}, {"sag pit", kIdSag}, {"on-grade pit", kIdOnGrade}},
        kindLayout);
    left->addWidget(kinds);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Name", kIdName)->setMaxLength(40);
    AddLabelledEdit(grid, 1, "Surface Elev. (m)", kIdSurface);
    AddLabelledEdit(grid, 2, "Headloss coefficient ku", kIdKu);
    grid->addWidget(NewLabel(this, "Pit Type", kIdPitTypeLabel), 3, 0);
    grid->addWidget(NewDropList(this, kIdPitType), 3, 1);
    // The boxes and their labels are addressed as first id plus 0 to 3 throughout, so both id
    // ranges must stay consecutive.
    for (int i = 0; i < 4; ++i) AddLabelledEdit(grid, 4 + i, kSagLabels[i], kIdCoefficient1 + i, kIdCoefficientLabel1 + i);
    AddLabelledEdit(grid, 8, "Max. ponded depth (m)", kIdFullDepth, kIdFullDepthLabel);
    left->addLayout(grid);
    left->addWidget(NewLabel(this, "", kIdRelation));
    left->addWidget(NewLabel(this, "", kIdExponent));
    left->addWidget(NewLabel(this, "", kIdWhere));
    left->addStretch();

    QGroupBox* blocking = NewBlockingGroup(this, kIdBlockingGroup, kIdBlockingDefault, kIdBlockingOwn, kIdBlockingBox);
    right->addWidget(blocking);
    right->addWidget(NewCheck(this, "Pit has bolt down impermeable lid", kIdLid));
    right->addWidget(NewLabel(this, "Notes"));
    right->addWidget(NewMultiEdit(this, kIdNotes));
    QPushButton* baseflow = NewButton(this, "&Baseflow...", kIdBaseflow);
    QPushButton* hydrograph = NewButton(this, "&Inflow Hydrograph...", kIdHydrograph);
    QPushButton* wizard = NewButton(this, "Inlet Capacity &Wizard", kIdWizard);
    for (QPushButton* button : {baseflow, hydrograph, wizard}) right->addWidget(button);
    right->addLayout(NewOkCancelRow(this, kIdHelp, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kOldPit); }));

    // The button id is used directly as the kind, so the button order must agree with Kind(),
    // Exchange() and the CPit constants.
    connect(kindGroup, &QButtonGroup::idClicked, this, [this](int kind) { OnKindChosen(kind); });
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so
    // OnInitDialog has to show the type's coefficients itself.
    connect(qobject_cast<QComboBox*>(DialogItem(this, kIdPitType)), QOverload<int>::of(&QComboBox::activated), this,
            [this](int position) { OnPitTypeChosen(position); });
    connect(baseflow, &QPushButton::clicked, this, &CPitDlg::OnBaseflow);
    connect(hydrograph, &QPushButton::clicked, this, &CPitDlg::OnInflowHydrograph);
    connect(wizard, &QPushButton::clicked, this, &CPitDlg::OnWizard);
    ArrangeDialog(this);
}

// Reads the radio buttons because m_Data.m_Kind stays at its old value until Exchange(true) runs.
// The stored kind is used only if no button is checked.
int CPitDlg::Kind() const
{
    const int ids[3] = {kIdIlludas, kIdSag, kIdOnGrade};
    for (int kind = 0; kind < 3; ++kind)
        if (IsChecked(const_cast<CPitDlg*>(this), ids[kind])) return kind;
    return m_Data.m_Kind;
}

// Moves the plain fields in either direction: to the widgets with false, to m_Data with true. The
// pit type and ku are left to the callers, since the type is a list position and reading ku can
// fail and must stop accept().
void CPitDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeRadio(&dx, {kIdIlludas, kIdSag, kIdOnGrade}, m_Data.m_Kind);
    ExchangeText(&dx, kIdName, m_Data.m_Name);
    ExchangeText(&dx, kIdSurface, m_Data.m_SurfaceLevel);
    for (int i = 0; i < 4; ++i) ExchangeText(&dx, kIdCoefficient1 + i, m_Data.m_Coefficients[i]);
    ExchangeText(&dx, kIdFullDepth, m_Data.m_FullDepth);
    ExchangeRadio(&dx, {kIdBlockingDefault, kIdBlockingOwn}, m_Data.m_BlockingChoice);
    ExchangeText(&dx, kIdBlockingBox, m_Data.m_BlockingFactor);
    ExchangeCheck(&dx, kIdLid, m_Data.m_Lid);
    ExchangeText(&dx, kIdNotes, m_Data.m_Comments);
}

void CPitDlg::OnInitDialog()
{
    m_Data.m_Changed = 0;
    // The snapshot must be taken after the flag is cleared and before anything is edited, as
    // DiffersFromOpening() compares against it.
    m_Open = m_Data;
    auto* types = qobject_cast<QComboBox*>(DialogItem(this, kIdPitType));
    types->clear();
    types->addItem("You specify inlet parameters");
    // An empty slot still gets a blank entry, which keeps list position p matched to
    // g_OldPitTypeList[p - 1].
    for (const auto& type : g_OldPitTypeList) types->addItem(QString::fromStdString(type ? type->m_Name : std::string()));
    // A stored type outside the list falls back to entry 0. With five types the count is 6, so a
    // stored 7 selects 0, and OK then saves 0, which counts as a change.
    types->setCurrentIndex(m_Data.m_OldPitType >= 0 && m_Data.m_OldPitType < types->count() ? m_Data.m_OldPitType : 0);
    Exchange(false);
    CDataExchange dx{false, this};
    ExchangeFloat(&dx, kIdKu, m_Data.m_Ku);
    if (!m_Data.m_DefaultLabel.empty()) SetItemText(this, kIdBlockingDefault, m_Data.m_DefaultLabel);
    // Has to follow Exchange(false), because it reads the blocking radio button. The type's
    // coefficients come later still, so that they replace the stored texts.
    ApplyKindRules(m_Data.m_Kind);
    if (types->currentIndex() > 0) ShowTypeCoefficients(types->currentIndex(), m_Data.m_Kind);
    ShowItem(this, kIdWizard, m_Data.m_Kind == CPit::kSag && types->currentIndex() == 0);
}

int CPitDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Takes the kind as a parameter because it also runs right after a click, before m_Data is
// updated. It changes only visibility and labels, so texts in hidden boxes survive a switch of
// kind.
void CPitDlg::ApplyKindRules(int kind)
{
    const bool inlet = kind != CPit::kIlludas;
    for (int id : {kIdPitType, kIdPitTypeLabel, kIdRelation, kIdExponent, kIdWhere, kIdLid, kIdBlockingGroup})
        ShowItem(this, id, inlet);
    for (int i = 0; i < 4; ++i) {
        ShowItem(this, kIdCoefficient1 + i, inlet);
        ShowItem(this, kIdCoefficientLabel1 + i, inlet);
        SetItemText(this, kIdCoefficientLabel1 + i, kind == CPit::kSag ? kSagLabels[i] : kOnGradeLabels[i]);
    }
    ShowItem(this, kIdFullDepth, kind == CPit::kSag);
    ShowItem(this, kIdFullDepthLabel, kind == CPit::kSag);
    if (kind == CPit::kSag) {
        SetItemText(this, kIdRelation, "Inlet Capacity (cu.m/s) = VCAP1  +  VCAP2 x V");
        SetItemText(this, kIdExponent, "VCAP3");
        SetItemText(this, kIdWhere, "where V is ponded volume (cu.m)");
    } else {
        SetItemText(this, kIdRelation, "Inlet Capacity = CAP1  +  CAP2 x Q  +  CAP3 x Q");
        SetItemText(this, kIdExponent, "CAP4");
        SetItemText(this, kIdWhere, "where Q is approach flow (cu.m/s)");
    }
    // The factor box appears only while the pit's own blocking is selected.
    if (inlet) ShowItem(this, kIdBlockingBox, IsChecked(this, kIdBlockingOwn));
}

// Position 0 means own parameters, so types count from 1: position 3 reads index 2. Position 0, a
// position past the end or an empty slot leaves the boxes untouched.
void CPitDlg::ShowTypeCoefficients(int position, int kind)
{
    const CPitSize* type = position > 0 && position <= static_cast<int>(g_OldPitTypeList.size())
                               ? g_OldPitTypeList[static_cast<std::size_t>(position - 1)].get()
                               : nullptr;
    if (!type) return;
    if (kind == CPit::kSag) {
        const float sag[3] = {type->m_VCAP1, type->m_VCAP2, type->m_VCAP3};
        for (int i = 0; i < 3; ++i) {
            SetItemText(this, kIdCoefficient1 + i, Format("%g", static_cast<double>(sag[i])));
            EnableItem(this, kIdCoefficient1 + i, false);
        }
        // A type supplies only three sag values; the ponded volume belongs to the pit. The box is
        // enabled explicitly because an on-grade type shown earlier may have locked it.
        EnableItem(this, kIdCoefficient1 + 3, true);
    } else {
        const float onGrade[4] = {type->m_CAP1, type->m_CAP2, type->m_CAP3, type->m_CAP4};
        for (int i = 0; i < 4; ++i) {
            SetItemText(this, kIdCoefficient1 + i, Format("%g", static_cast<double>(onGrade[i])));
            EnableItem(this, kIdCoefficient1 + i, false);
        }
    }
}

void CPitDlg::OnKindChosen(int kind)
{
    ApplyKindRules(kind);
    auto* types = qobject_cast<QComboBox*>(DialogItem(this, kIdPitType));
    ShowItem(this, kIdWizard, kind == CPit::kSag && types->currentIndex() <= 0);
}

// Going back to own parameters unlocks the boxes but keeps the last type's numbers as a starting
// point.
void CPitDlg::OnPitTypeChosen(int position)
{
    const int kind = Kind();
    if (position <= 0) {
        for (int i = 0; i < 4; ++i) EnableItem(this, kIdCoefficient1 + i, true);
    } else {
        ShowTypeCoefficients(position, kind);
    }
    ShowItem(this, kIdWizard, kind == CPit::kSag && position <= 0);
}

// Results are taken only after OK with a finished calculation. They go into the three VCAP boxes,
// not into m_Data, so they are saved and checked by accept() like typed values; the ponded volume
// is not touched.
void CPitDlg::OnWizard()
{
    CSagWizardData wizard;
    if (DialogService().RunDialog("CSagWizardDlg", wizard) != IDOK || !wizard.m_Calculated) return;
    for (int i = 0; i < 3; ++i) SetItemText(this, kIdCoefficient1 + i, wizard.m_Vcap[i]);
}

// The flag records changes that DiffersFromOpening() cannot see, since that compares only this
// dialog's own fields.
void CPitDlg::AfterSubDialogChange()
{
    m_Data.m_Changed = 1;
    // The change is in the pit already: the dialog can only be closed with OK.
    ShowItem(this, 2, false);
}

void CPitDlg::OnBaseflow()
{
    if (EditPitBaseFlow(m_Data)) AfterSubDialogChange();
}

void CPitDlg::OnInflowHydrograph()
{
    if (EditPitInflowHydrograph(m_Data)) AfterSubDialogChange();
}

// Meaningful only after Exchange(true) has refreshed m_Data. Texts are compared as typed, so a
// surface level altered from "10" to "10.0" is a change. A new field of the dialog must be added
// here too, or editing it alone would go unreported.
bool CPitDlg::DiffersFromOpening() const
{
    bool differs = m_Data.m_Kind != m_Open.m_Kind || m_Data.m_Name != m_Open.m_Name ||
                   m_Data.m_SurfaceLevel != m_Open.m_SurfaceLevel || m_Data.m_Ku != m_Open.m_Ku ||
                   m_Data.m_OldPitType != m_Open.m_OldPitType || m_Data.m_FullDepth != m_Open.m_FullDepth ||
                   m_Data.m_BlockingChoice != m_Open.m_BlockingChoice ||
                   m_Data.m_BlockingFactor != m_Open.m_BlockingFactor || m_Data.m_Lid != m_Open.m_Lid ||
                   m_Data.m_Comments != m_Open.m_Comments;
    for (int i = 0; i < 4; ++i) differs = differs || m_Data.m_Coefficients[i] != m_Open.m_Coefficients[i];
    return differs;
}

// Any return before QDialog::accept() keeps the dialog open for correction. By then m_Data already
// holds the typed values, even if a later check refuses them.
void CPitDlg::accept()
{
    // 1. The fields.
    const int subDialogChange = m_Data.m_Changed;
    // An empty selection gives -1, which is stored as 0, own parameters.
    m_Data.m_OldPitType = std::max(0, qobject_cast<QComboBox*>(DialogItem(this, kIdPitType))->currentIndex());
    Exchange(true);
    CDataExchange dx{true, this};
    // Unlike the coefficients, ku has a hard limit: a value outside -5 to 15 stops the OK.
    if (!ExchangeFloat(&dx, kIdKu, m_Data.m_Ku) || !CheckFloatRange(&dx, kIdKu, m_Data.m_Ku, -5.0f, 15.0f)) return;
    // 2. The name.
    if (m_Data.m_Name.empty()) {
        AfxMessageBox("Please specify a name for this pit");
        FocusItem(this, kIdName);
        return;
    }
    // The uniqueness test is skipped when there is no shape list.
    if (g_ShapeList && !g_ShapeList->IsNameUnique(m_Data.m_Name, m_Data.m_Pit)) {
        AfxMessageBox(m_Data.m_Name + " is already used.  Please specify a different name.");
        FocusItem(this, kIdName);
        return;
    }
    // 3. Without a surface level nothing else is checked; what was typed still counts as a change.
    if (m_Data.m_SurfaceLevel.empty()) {
        // The condition groups as (sub-dialog change or difference) ? 1 : 0, so a baseflow edit
        // alone still gives 1.
        m_Data.m_Changed = subDialogChange || DiffersFromOpening() ? 1 : 0;
        QDialog::accept();
        return;
    }
    // 4. The coefficients: unusual values are only questioned.
    if (m_Data.m_Kind == CPit::kSag) {
        // The rows follow the box order, VCAP1 to VCAP3 and then the volume. A VCAP2 of 1.5 lies
        // outside 0 to 1 and is queried.
        const char* ranges[4][2] = {{"0", "10"}, {"0", "1"}, {"0", "1"}, {"0.1", "99999"}};
        for (int i = 0; i < 4; ++i)
            if (!CheckItemInRange(this, kIdCoefficient1 + i, ranges[i][0], ranges[i][1], false, true)) return;
    } else if (m_Data.m_Kind == CPit::kOnGrade) {
        const char* ranges[4][2] = {{"0", "10"}, {"0", "1"}, {"0", "1"}, {"0", "1"}};
        for (int i = 0; i < 4; ++i)
            if (!CheckItemInRange(this, kIdCoefficient1 + i, ranges[i][0], ranges[i][1], false, true)) return;
    }
    // 5. Surface level and blockage.
    if (!CheckItemInRange(this, kIdSurface, "-999.0", "20000")) return;
    // Choice 1 is the pit's own factor; with the default, the box is not checked.
    if (m_Data.m_BlockingChoice == 1 && !CheckItemInRange(this, kIdBlockingBox, "0", "1")) return;
    // 6.
    m_Data.m_Changed = subDialogChange || DiffersFromOpening() ? 1 : 0;
    QDialog::accept();
}
