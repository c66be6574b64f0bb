/*
 * Collects the input of the inlet capacity wizards in four modal windows. The street and swale
 * dialogs share one layout and act as two halves of one wizard: choosing a type that belongs to
 * the other half closes the dialog as accepted with a switch flag set, so a caller must look at
 * the flag as well as at IDOK. On OK both read their boxes into a copy, check it and only then
 * overwrite the caller's data. The sag table window hands its texts on as typed, while the sag pit
 * window computes its results itself and allows saving only while they match the boxes.
 */
#include "structures/ui/InletWizardDlgs.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLabel>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


namespace {

// The radio group of the inlet types or the grate types, from its first identifier.
QButtonGroup* TypeGroup(QWidget* parent, QBoxLayout* layout, const char* const* names, int count, int firstId)
{
    // Button i gets the group id i and the object name firstId + i. The click signal thus reports
    // the type's index, while the other helpers find the button by its control number: from 1701
    // on, the third inlet type has id 2 and the name "1703". The order of the names must therefore
    // follow the type values.
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(names[i], parent);
        radio->setObjectName(QString::number(firstId + i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

void CheckButton(QWidget* dialog, int id)
{
    // A number without a button behind it is skipped, which leaves the group as it was.
    if (auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id))) button->setChecked(true);
}

int CheckedIndex(QWidget* dialog, int firstId, int count, int fallback)
{
    // The result is the offset from firstId, which is the type value itself. The callers pass the
    // stored type as fallback, so it is kept when no button is checked.
    for (int i = 0; i < count; ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, firstId + i)); button && button->isChecked())
            return i;
    return fallback;
}

// Shows the refused range on the box of the check's label (the first box of that label).
void ReportRange(QWidget* dialog, const InletRangeCheck& failure, const char* const* labels, int count, int firstId)
{
    // The position of the label in the list is also the offset of its box from firstId.
    for (int i = 0; i < count; ++i)
        if (failure.label == labels[i]) {
            if (CheckItemInRange(dialog, firstId + i, failure.minText, failure.maxText)) {
                // The text passed where its number did not: name the range all the same.
                CheckNumberInRange("", EntryControl(dialog, firstId + i), failure.minText, failure.maxText, false, false);
            }
            return;
        }
}

// The layout of the HEC-22 wizard's dialogs: the inlet type and grate type groups on the left, the
// labelled boxes and OK / Cancel on the right. Returns the inlet type group.
QButtonGroup* BuildInletDialog(QDialog* dialog, const char* const* labels, int count, int inletId, int grateId,
                               int grateGroupId, int fieldId, int labelId)
{
    // Box and label numbers are counted up from fieldId and labelId: with 1720 and 1740, entry 11
    // has box 1731 and label 1751. The identifiers of both dialogs leave room for 20 boxes before
    // they run into the labels, and for nine grate types before they run into the boxes.
    dialog->setWindowTitle("HEC22 Inlet Capacity Wizard");
    auto* layout = new QHBoxLayout(dialog);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    QGroupBox* inlet = NewGroup(dialog, "Inlet Type");
    auto* inletLayout = new QVBoxLayout(inlet);
    // Inlet and grate radios sit in separate button groups, so a choice in one does not uncheck
    // the other. Only the inlet group is returned, because no code reacts to a click on a grate
    // type.
    QButtonGroup* inletGroup = TypeGroup(inlet, inletLayout, kInletTypeNames, 4, inletId);
    left->addWidget(inlet);
    QGroupBox* grate = NewGroup(dialog, "Grate Type", grateGroupId);
    auto* grateLayout = new QVBoxLayout(grate);
    TypeGroup(grate, grateLayout, kGrateTypeNames, kGrateTypeCount, grateId);
    left->addWidget(grate);
    auto* grid = new QGridLayout;
    for (int i = 0; i < count; ++i) AddLabelledEdit(grid, i, labels[i], fieldId + i, labelId + i);
    auto* right = new QVBoxLayout;
    right->addLayout(grid);
    right->addLayout(NewOkCancelRow(dialog));
    layout->addLayout(right);
    return inletGroup;
}

} // namespace

// =============================================================================================
// CInletInStreetDlg

CInletInStreetDlg::CInletInStreetDlg(CInletInStreetData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CInletInStreetDlg");
    QButtonGroup* inletGroup = BuildInletDialog(this, kStreetFieldLabels, kStreetFieldCount, kIdInletType, kIdGrateType,
                                                kIdGrateGroup, kIdField, kIdFieldLabel);
    // idClicked comes from the user's clicks and not from setChecked, so OnInitDialog can preset a
    // type without starting a switch to the swale dialog.
    connect(inletGroup, &QButtonGroup::idClicked, this, [this](int type) { OnInletTypeChosen(type); });
    ArrangeDialog(this);
}

void CInletInStreetDlg::OnInitDialog()
{
    CheckButton(this, kIdInletType + m_Data.m_InletType);
    CheckButton(this, kIdGrateType + m_Data.m_GrateType);
    for (int i = 0; i < kStreetFieldCount; ++i) SetItemText(this, kIdField + i, m_Data.m_Texts[i]);
    // Needed as an explicit call, since checking the button above does not run OnInletTypeChosen.
    ApplyTypeRules(m_Data.m_InletType);
}

int CInletInStreetDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CInletInStreetDlg::ApplyTypeRules(int type)
{
    // Grate controls go for kKerbInStreet and the kerb box goes for kGrateInStreet; another type
    // keeps both. Hidden and disabled controls keep their contents, and accept still reads them.
    const bool grate = type != kKerbInStreet;
    const bool kerb = type != kGrateInStreet;
    ShowItem(this, kIdGrateGroup, grate);
    for (int i : {12, 13}) {  // width and length of the grate
        EnableItem(this, kIdField + i, grate);
        EnableItem(this, kIdFieldLabel + i, grate);
    }
    // Box 11 is the one entry that depends on the kerb.
    EnableItem(this, kIdField + 11, kerb);
    EnableItem(this, kIdFieldLabel + 11, kerb);
}

void CInletInStreetDlg::OnInletTypeChosen(int type)
{
    // The swale type has a dialog of its own. Closing through done bypasses accept, so the boxes
    // are neither checked nor stored; the caller gets IDOK with m_SwitchToSwale set and the other
    // values as they were.
    if (type == kGrateInSwale) {
        m_Data.m_SwitchToSwale = 1;
        QDialog::done(QDialog::Accepted);
        return;
    }
    ApplyTypeRules(type);
}

void CInletInStreetDlg::accept()
{
    // Starting from a copy carries over the members without a control here and leaves m_Data
    // untouched when a range check fails.
    CInletInStreetData typed = m_Data;
    typed.m_InletType = CheckedIndex(this, kIdInletType, 4, m_Data.m_InletType);
    typed.m_GrateType = CheckedIndex(this, kIdGrateType, kGrateTypeCount, m_Data.m_GrateType);
    for (int i = 0; i < kStreetFieldCount; ++i) typed.m_Texts[i] = GetItemText(this, kIdField + i);
    if (const auto failure = FindStreetRangeFailure(typed.Values())) {
        ReportRange(this, *failure, kStreetFieldLabels, kStreetFieldCount, kIdField);
        return;
    }
    // Clears a flag left by an earlier switch, so that this OK is not taken for another one.
    typed.m_SwitchToSwale = 0;
    m_Data = typed;
    QDialog::accept();
}

// =============================================================================================
// CInletInSwaleDlg

CInletInSwaleDlg::CInletInSwaleDlg(CInletInSwaleData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CInletInSwaleDlg");
    // The grate group gets the id 0 because this dialog does not show or hide it.
    QButtonGroup* inletGroup = BuildInletDialog(this, kSwaleFieldLabels, kSwaleFieldCount, kIdInletType, kIdGrateType,
                                                0, kIdField, kIdFieldLabel);
    connect(inletGroup, &QButtonGroup::idClicked, this, [this](int type) { OnInletTypeChosen(type); });
    ArrangeDialog(this);
}

void CInletInSwaleDlg::OnInitDialog()
{
    // The stored inlet type is ignored here: this dialog stands for kGrateInSwale alone, whatever
    // street type the data may still hold.
    CheckButton(this, kIdInletType + static_cast<int>(kGrateInSwale));
    CheckButton(this, kIdGrateType + m_Data.m_GrateType);
    for (int i = 0; i < kSwaleFieldCount; ++i) SetItemText(this, kIdField + i, m_Data.m_Texts[i]);
}

int CInletInSwaleDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CInletInSwaleDlg::OnInletTypeChosen(int type)
{
    // A click on the type already in force changes nothing. A street type is stored before
    // closing, so the caller knows which one was chosen; the boxes are dropped unread.
    if (type == kGrateInSwale) return;
    m_Data.m_InletType = type;
    m_Data.m_SwitchToStreet = 1;
    QDialog::done(QDialog::Accepted);
}

void CInletInSwaleDlg::accept()
{
    CInletInSwaleData typed = m_Data;
    typed.m_GrateType = CheckedIndex(this, kIdGrateType, kGrateTypeCount, m_Data.m_GrateType);
    for (int i = 0; i < kSwaleFieldCount; ++i) typed.m_Texts[i] = GetItemText(this, kIdField + i);
    // Converted once, so that the range check and the width check below judge the same numbers.
    const SwaleInletData values = typed.Values();
    if (const auto failure = FindSwaleRangeFailure(values)) {
        ReportRange(this, *failure, kSwaleFieldLabels, kSwaleFieldCount, kIdField);
        return;
    }
    // Comes after the ranges, so the width rule is applied only to values that have passed them.
    if (FindSwaleGrateWidthError(values)) {
        AfxMessageBox(kSwaleGrateWidthMessage);
        return;
    }
    // Overwrites a street type that may remain in the data from before the switch.
    typed.m_InletType = kGrateInSwale;
    typed.m_SwitchToStreet = 0;
    m_Data = typed;
    QDialog::accept();
}

// =============================================================================================
// CSagWizard1

CSagWizard1::CSagWizard1(CSagWizard1Data& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CSagWizard1");
    setWindowTitle("Sag Pit Wizard");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "This wizard fills the table using the weir equation for low depths, the orifice "
                                     "equation for high depths and an intermediate value in the transition range (ref "
                                     "FHWA Circular 12 - Pavement Drainage)."));
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Pit perimeter accepting inflow (m)", kIdPerimeter);
    AddLabelledEdit(grid, 1, "Clear opening area (sq.m)", kIdArea);
    AddLabelledEdit(grid, 2, "Maximum ponded depth (m)", kIdMaxDepth);
    layout->addLayout(grid);
    layout->addLayout(NewOkCancelRow(this));
    ArrangeDialog(this);
}

void CSagWizard1::OnInitDialog()
{
    SetItemText(this, kIdPerimeter, m_Data.m_Perimeter);
    SetItemText(this, kIdArea, m_Data.m_Area);
    SetItemText(this, kIdMaxDepth, m_Data.m_MaxDepth);
}

int CSagWizard1::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSagWizard1::accept()
{
    m_Data.m_Perimeter = GetItemText(this, kIdPerimeter);
    m_Data.m_Area = GetItemText(this, kIdArea);
    m_Data.m_MaxDepth = GetItemText(this, kIdMaxDepth);
    QDialog::accept();
}

// =============================================================================================
// CSagWizardDlg

CSagWizardDlg::CSagWizardDlg(CSagWizardData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CSagWizardDlg");
    setWindowTitle("Inlet Capacity Parameters for a Sag Pit");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "This dialog calculates VCAP1, VCAP2 and VCAP3 for a sag pit on a straight road "
                                     "from the slope and perimeter data.  Press Calculate, then Save and Finish."));
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Left Gutter Slope (%)", kIdLeftSlope);
    AddLabelledEdit(grid, 1, "Right Gutter Slope (%)", kIdRightSlope);
    AddLabelledEdit(grid, 2, "Road Cross Slope (%)", kIdCrossSlope);
    AddLabelledEdit(grid, 3, "Water inflow perimeter length (m)", kIdPerimeter);
    layout->addLayout(grid);
    for (int id : {kIdVcap1, kIdVcap2, kIdVcap3}) layout->addWidget(NewLabel(this, "", id));
    auto* buttons = new QHBoxLayout;
    QPushButton* calculate = NewButton(this, "Calculate", kIdCalculate);
    // Enter calculates instead of saving.
    calculate->setDefault(true);
    QPushButton* save = NewButton(this, "Save and Finish", kIdSaveAndFinish);
    QPushButton* cancel = NewButton(this, "Cancel", 2);
    for (QPushButton* button : {calculate, save, cancel}) buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(calculate, &QPushButton::clicked, this, &CSagWizardDlg::OnCalculate);
    // The flag is tested as well as the button being disabled, so the dialog cannot be accepted
    // from here without results.
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_Data.m_Calculated) QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited is sent for the user's typing only; text set by the program would not discard the
    // results.
    for (int id : {kIdLeftSlope, kIdRightSlope, kIdCrossSlope, kIdPerimeter})
        connect(qobject_cast<QLineEdit*>(DialogItem(this, id)), &QLineEdit::textEdited, this, [this] { OnBoxEdited(); });
    ArrangeDialog(this);
}

int CSagWizardDlg::DoModal()
{
    // Starts without results, even when the caller's data still has m_Calculated set from an
    // earlier run.
    OnBoxEdited();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSagWizardDlg::OnBoxEdited()
{
    for (int id : {kIdVcap1, kIdVcap2, kIdVcap3}) ShowItem(this, id, false);
    EnableItem(this, kIdSaveAndFinish, false);
    // The texts in m_Vcap stay as they are; this flag tells whether they belong to the present
    // entries.
    m_Data.m_Calculated = 0;
}

void CSagWizardDlg::OnCalculate()
{
    // The || stops at the first box that fails, so the user is told about one box at a time.
    if (!CheckItemInRange(this, kIdLeftSlope, "0", "50") || !CheckItemInRange(this, kIdRightSlope, "0", "50") ||
        !CheckItemInRange(this, kIdCrossSlope, "0", "50") || !CheckItemInRange(this, kIdPerimeter, "0", "10"))
        return;
    const auto value = [this](int id) { return static_cast<float>(TextToDouble(GetItemText(this, id))); };
    const float vcap2 = ComputeSagPitVcap2(value(kIdLeftSlope), value(kIdRightSlope), value(kIdCrossSlope), value(kIdPerimeter));
    // Only VCAP2 depends on the slopes and the perimeter; the other two are fixed. In the relation
    // VCAP1 + VCAP2 x V ^ VCAP3 this gives VCAP2 times the square root of V: with VCAP2 = 0.2 and
    // V = 4 the capacity is 0.4. The results go straight into the caller's data, so after Cancel
    // they may be there too, and only IDOK means that they were saved.
    m_Data.m_Vcap[0] = "0";
    // Rounded to three decimals before it is stored, so the label below shows exactly the text the
    // caller receives.
    m_Data.m_Vcap[1] = Format("%.3f", static_cast<double>(vcap2));
    m_Data.m_Vcap[2] = "0.5";
    const char* prefixes[3] = {"VCAP1 = ", "VCAP2 = ", "VCAP3 = "};
    const int ids[3] = {kIdVcap1, kIdVcap2, kIdVcap3};
    for (int i = 0; i < 3; ++i) {
        SetItemText(this, ids[i], prefixes[i] + m_Data.m_Vcap[i]);
        ShowItem(this, ids[i], true);
    }
    EnableItem(this, kIdSaveAndFinish, true);
    m_Data.m_Calculated = 1;
}

void RegisterInletWizardDialogs()
{
    // The names are the keys by which callers start the windows. The casts are unchecked, so each
    // name must be used with its own data type.
    DialogService().RegisterDialog("CInletInStreetDlg", [](CDialogData& data) {
        CInletInStreetDlg dialog(static_cast<CInletInStreetData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CInletInSwaleDlg", [](CDialogData& data) {
        CInletInSwaleDlg dialog(static_cast<CInletInSwaleData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CSagWizard1", [](CDialogData& data) {
        CSagWizard1 dialog(static_cast<CSagWizard1Data&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
    DialogService().RegisterDialog("CSagWizardDlg", [](CDialogData& data) {
        CSagWizardDlg dialog(static_cast<CSagWizardData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
