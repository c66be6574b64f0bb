/*
 * Edits the parameters of a RORB, RAFTS or WBNM loss model in a modal dialog. The caller sets the
 * members before DoModal and reads them back after IDOK, with m_Changed telling whether anything
 * differs from the opening values. Two radio groups, model type and loss kind, decide which fields
 * are shown, enabled and captioned; the type rule runs first and ends by calling the loss-kind
 * rule.
 */
#include "hydrology/ui/EmulationLossModelDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/ui/LossModelEditing.h"
#include "platform/Services.h"

#include <QLabel>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CEmulationLossModelDlg::CEmulationLossModelDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CEmulationLossModelDlg");
    setWindowTitle("Storage Routing Hydrological Model");
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QGridLayout;
    FitFieldToLength(AddLabelledEdit(nameRow, 0, "Model Name", 176), kElementNameLength);
    layout->addLayout(nameRow);

    auto* groups = new QHBoxLayout;
    QGroupBox* typeBox = NewGroup(this, "Model Type");
    auto* typeLayout = new QVBoxLayout(typeBox);
    QButtonGroup* types = NewRadioGroup(typeBox, {{"RORB", 1384}, {"RAFTS", 1385}, {"WBNM", 1386}}, typeLayout);
    // idClicked comes from user clicks and not from radios set in code, so OnInitDialog has to
    // apply the rules itself.
    connect(types, &QButtonGroup::idClicked, this, [this](int) { ApplyTypeRule(); });
    QGroupBox* lossBox = NewGroup(this, "Continuing Loss Type");
    auto* lossLayout = new QVBoxLayout(lossBox);
    QButtonGroup* kinds = NewRadioGroup(lossBox, {{"Constant", 131}, {"Proportional", 132}}, lossLayout);
    connect(kinds, &QButtonGroup::idClicked, this, [this](int) { ApplyLossKindRule(); });
    groups->addWidget(typeBox);
    groups->addWidget(lossBox);
    layout->addLayout(groups);

    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Impervious Area Initial Loss (mm)", 169);
    // 170 and 177 share one place, as do 172 and 178: the loss kind shows one of each pair.
    AddLabelledEdit(grid, 1, "Impervious Area Continuing Loss (mm/h)", 170, 1170);
    grid->addWidget(NewEdit(this, 177), 1, 2);
    AddLabelledEdit(grid, 2, "Pervious Area Initial Loss (mm)", 171);
    AddLabelledEdit(grid, 3, "Pervious Area Continuing Loss (mm/h)", 172, 1172);
    grid->addWidget(NewEdit(this, 178), 3, 2);
    AddLabelledEdit(grid, 4, "Kc", 179, 180);
    AddLabelledEdit(grid, 5, "m", 181, 182);
    layout->addLayout(grid);
    layout->addLayout(NewOkCancelRow(this, 173, "&Help", [] { OpenModelHelp(HelpPage::kStorageRoutingModel); }));
    ArrangeDialog(this);
}

// The radio order differs from the type numbers: index 0 is type 6 (RORB), 1 is type 8 (RAFTS) and
// 2 is type 7 (WBNM). Any other index falls back to 6. SetTypeRadio holds the reverse mapping, and
// both must change together.
int CEmulationLossModelDlg::TypeFromRadios()
{
    CDataExchange dx{true, this};
    int index = 0;
    ExchangeRadio(&dx, {1384, 1385, 1386}, index);
    return index == 1 ? 8 : index == 2 ? 7 : 6;
}

int CEmulationLossModelDlg::LossKindFromRadios()
{
    CDataExchange dx{true, this};
    int kind = 0;
    ExchangeRadio(&dx, {131, 132}, kind);
    // A negative index, meaning no button is checked, is read as Constant.
    return kind < 0 ? 0 : kind;
}

void CEmulationLossModelDlg::SetTypeRadio(int type)
{
    CDataExchange dx{false, this};
    int index = type == 8 ? 1 : type == 7 ? 2 : 0;
    ExchangeRadio(&dx, {1384, 1385, 1386}, index);
}

// Moves the values between members and controls in the direction given by save. The loss kind is
// the radio index itself, while the type has to go through the mapping functions.
void CEmulationLossModelDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 176, m_Name);
    ExchangeText(&dx, 169, m_ImperviousInitial);
    ExchangeText(&dx, 170, m_ImperviousContinuing);
    ExchangeText(&dx, 177, m_ImperviousProportional);
    ExchangeText(&dx, 171, m_PerviousInitial);
    ExchangeText(&dx, 172, m_PerviousContinuing);
    ExchangeText(&dx, 178, m_PerviousProportional);
    ExchangeText(&dx, 179, m_RoutingParameter);
    ExchangeText(&dx, 181, m_RoutingExponent);
    ExchangeRadio(&dx, {131, 132}, m_LossKind);
    if (save)
        m_Type = TypeFromRadios();
    else
        SetTypeRadio(m_Type);
}

// Adapts the fields to the checked type. RORB fixes the impervious losses at 0 mm initial, 0 mm/h
// continuing or 10 % proportional and locks them. Switching to another type unlocks the fields but
// does not bring back the earlier texts.
void CEmulationLossModelDlg::ApplyTypeRule()
{
    const int type = TypeFromRadios();
    if (type == 6) {
        SetItemText(this, 180, "Kc");
        SetItemText(this, 169, "0");
        EnableItem(this, 169, false);
        SetItemText(this, 170, "0");
        SetItemText(this, 177, "10");
        EnableItem(this, 170, false);
        EnableItem(this, 177, false);
    } else {
        SetItemText(this, 180, type == 7 ? "Lag Parameter" : "BX");
        EnableItem(this, 169, true);
    }
    // The exponent and its caption are shown for RORB alone, since WBNM and RAFTS route with
    // constants.
    for (int id : {181, 182}) ShowItem(this, id, type == 6);
    // Has to follow, because it decides whether the impervious loss field now on view is enabled.
    ApplyLossKindRule();
}

// Shows one field of each overlapping pair and changes the caption to suit. It reads the type from
// the radios again, so it works both from ApplyTypeRule and from a click on the loss kind.
void CEmulationLossModelDlg::ApplyLossKindRule()
{
    const bool proportional = LossKindFromRadios() == 1;
    ShowItem(this, 170, !proportional);
    ShowItem(this, 172, !proportional);
    ShowItem(this, 177, proportional);
    ShowItem(this, 178, proportional);
    SetItemText(this, 1170, proportional ? "Impervious Area Proportional Loss (%)" : "Impervious Area Continuing Loss (mm/h)");
    SetItemText(this, 1172, proportional ? "Pervious Area Proportional Loss (%)" : "Pervious Area Continuing Loss (mm/h)");
    // Setting the visible field is enough: a change of loss kind runs this again for the other
    // one.
    EnableItem(this, proportional ? 177 : 170, TypeFromRadios() != 6);
}

void CEmulationLossModelDlg::OnInitDialog()
{
    m_Changed = 0;
    m_TypeAtOpening = m_Type;
    m_LossKindAtOpening = m_LossKind;
    // The order of this list must match the one in accept, because the texts are compared by
    // position.
    const std::string* texts[9] = {&m_Name, &m_ImperviousInitial, &m_PerviousInitial, &m_ImperviousContinuing,
                                   &m_ImperviousProportional, &m_PerviousContinuing, &m_PerviousProportional,
                                   &m_RoutingParameter, &m_RoutingExponent};
    // The copy is taken before ApplyTypeRule writes its fixed values, so a RORB model that opens
    // with other impervious losses counts as changed on OK.
    for (int i = 0; i < 9; ++i) m_Texts[i] = *texts[i];
    Exchange(false);
    ApplyTypeRule();
}

int CEmulationLossModelDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Saves the controls into the members, then checks them and stops at the first failure with the
// dialog still open. The members hold the new entries by then, even if the user goes on to cancel.
void CEmulationLossModelDlg::accept()
{
    Exchange(true);
    if (m_Name.empty()) {
        AfxMessageBox("Please enter a name for this model.");
        FocusItem(this, 176);
        return;
    }
    if (!CheckItemInRange(this, 169, "0", "20")) return;
    if (!CheckItemInRange(this, 171, "0", "150")) return;
    // The fields of the loss kind not chosen are hidden and so are not checked, although their
    // texts are saved.
    if (m_LossKind == 0) {
        if (!CheckItemInRange(this, 170, "0", "20")) return;
        if (!CheckItemInRange(this, 172, "0", "20")) return;
    } else {
        if (!CheckItemInRange(this, 177, "0", "40")) return;
        if (!CheckItemInRange(this, 178, "0", "90")) return;
    }
    // Field 179 has a different meaning for each type and so a different range: Kc from 0 to 999,
    // the WBNM lag parameter from 1.0 to 5.0 and BX from 0.1 to 15.
    if (m_Type == 6) {
        if (!CheckItemInRange(this, 179, "0", "999")) return;
        if (!CheckItemInRange(this, 181, "0.6", "1.0")) return;
    } else if (m_Type == 7) {
        if (!CheckItemInRange(this, 179, "1.0", "5.0")) return;
    } else if (!CheckItemInRange(this, 179, "0.1", "15")) {
        return;
    }
    const std::string* texts[9] = {&m_Name, &m_ImperviousInitial, &m_PerviousInitial, &m_ImperviousContinuing,
                                   &m_ImperviousProportional, &m_PerviousContinuing, &m_PerviousProportional,
                                   &m_RoutingParameter, &m_RoutingExponent};
    for (int i = 0; i < 9; ++i)
        if (*texts[i] != m_Texts[i]) m_Changed = 1;
    // The radio choices are not among the nine texts and are compared separately.
    if (m_Type != m_TypeAtOpening || m_LossKind != m_LossKindAtOpening) m_Changed = 1;
    QDialog::accept();
}
