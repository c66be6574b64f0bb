/*
 * Shows the project options in one dialog and writes them back to the caller's CProjOptionsData.
 * DoModal fills the controls through OnInitDialog, the handlers then show, hide and enable them,
 * and accept reads them back, checks ranges and decides whether m_Changed is set. Exchange serves
 * both directions. The default hydrological model is the exception: choosing one changes the
 * globals and the sub-catchments at once, without waiting for OK.
 */
#include "app/ui/ProjOptionsDlg.h"
#include "platform/HelpPages.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/ModelList.h"
#include "model/Shapelist.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "structures/Globals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Control ids double as object names: OnInitDialog finds the list by the text "143".
constexpr int kModelList = 143;
constexpr int kTimeStep = 105;

QGroupBox* RadioBox(QWidget* parent, const QString& title, int groupId,
                    std::initializer_list<std::pair<QString, int>> buttons)
{
    QGroupBox* box = NewGroup(parent, title, groupId);
    auto* layout = new QVBoxLayout(box);
    NewRadioGroup(parent, buttons, layout);
    return box;
}

// Works for check boxes and radio buttons alike, and also for hidden ones. An id that is missing
// or is not a button counts as not checked.
bool IsChecked(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(DialogItem(dialog, id));
    return button && button->isChecked();
}

} // namespace

// Builds and connects the controls but puts no project values in them; OnInitDialog does that. The
// dialog keeps a reference to data, so data must outlive it.
CProjOptionsDlg::CProjOptionsDlg(CProjOptionsData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CProjOptionsDlg");
    setWindowTitle("Project Options");
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    left->addWidget(NewLabel(this, "Default Hydrological Model", 1523));
    QComboBox* models = NewDropList(this, kModelList);
    left->addWidget(models);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the list in OnInitDialog does not change the default model.
    connect(models, &QComboBox::activated, this, [this] { OnSelchangeDefaultModel(); });

    QGroupBox* step = NewGroup(this, "Calculation time step");
    auto* stepLayout = new QGridLayout(step);
    QButtonGroup* stepRadios = NewRadioGroup(this, {{"Set by PLUVIX", 1247}, {"You specify (mins)", 1248}});
    stepLayout->addWidget(RadioOf(stepRadios, 0), 0, 0);
    stepLayout->addWidget(RadioOf(stepRadios, 1), 1, 0);
    stepLayout->addWidget(NewEdit(this, kTimeStep), 1, 1);
    // The clicked signal is not sent when code sets a button, so OnInitDialog has to bring the
    // time step field into the matching state itself.
    connect(RadioOf(stepRadios, 0), &QRadioButton::clicked, this, [this] { OnProgramTimeStep(); });
    connect(RadioOf(stepRadios, 1), &QRadioButton::clicked, this, [this] { OnUserTimeStep(); });
    left->addWidget(step);

    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Default Sag Pit Blocking Factor (0 to 1.0)", 1029);
    AddLabelledEdit(grid, 1, "Default On Grade Pit Blocking Factor (0 to 1.0)", 1030);
    AddLabelledEdit(grid, 2, "Climate Change Rainfall Multiplier", 1033);
    AddLabelledEdit(grid, 3, "Minimum pit freeboard (mm)", 1027);
    AddLabelledEdit(grid, 4, "Minimum fall across pits (mm)", 1028);
    AddLabelledEdit(grid, 5, "Minimum clearance\nto services (mm)", 1031);
    left->addLayout(grid);
    QGroupBox* pipes = NewGroup(this, QString());
    NewRadioGroup(this, {{"Pipes cannot be smaller", 134}, {"Pipes can be smaller", 135}}, new QVBoxLayout(pipes));
    left->addWidget(pipes);

    right->addWidget(RadioBox(this, "For Detention Basins specify", 1498,
                              {{"Surface Area vs Elevation", 1197}, {"Volume vs Elevation", 1497}}));
    right->addWidget(RadioBox(this, "Chainage increases", 0, {{"Going upstream", 1246}, {"Going downstream", 132}}));
    right->addWidget(RadioBox(this, "Pipe Friction Formula", 1520, {{"Colebrook-White", 1193}, {"Manning's", 1195}}));
    QCheckBox* arr2019 = NewCheck(this, "Use ARR2019 procedures", 1533);
    connect(arr2019, &QCheckBox::clicked, this, [this] { OnEnsembleProcedures(); });
    right->addWidget(arr2019);
    QGroupBox* selection = NewGroup(this, "For major/minor storms select", 1524);
    QButtonGroup* selectionRadios =
        NewRadioGroup(this, {{"Ensembles of Storms", 1619}, {"One storm per ensemble", 1620}, {"Individual Storms", 1621}},
                      new QVBoxLayout(selection));
    // The middle button, 1620, needs no handler because OnEnsembleProcedures keeps it hidden.
    connect(RadioOf(selectionRadios, 0), &QRadioButton::clicked, this, [this] { OnStormSelection(); });
    connect(RadioOf(selectionRadios, 2), &QRadioButton::clicked, this, [this] { OnStormSelection(); });
    right->addWidget(selection);
    right->addWidget(RadioBox(this, "Use and report", 1525, {{"Mean results", 138}, {"Median storm results", 1637}}));
    right->addWidget(RadioBox(this, "with storm data for", 1526, {{"Bursts only", 1638}, {"Complete storms", 139}}));
    QGroupBox* spacing = NewGroup(this, QString(), 1502);
    auto* spacingLayout = new QGridLayout(spacing);
    spacingLayout->addWidget(NewLabel(this, "Maximum spacing of solution points (m)", 1483), 0, 0);
    spacingLayout->addWidget(NewEdit(this, 1032), 0, 1);
    spacingLayout->addWidget(NewLabel(this, "(unsteady flow model)", 1484), 1, 0);
    right->addWidget(spacing);
    right->addWidget(NewCheck(this, "Enable multi core processing", 1531));
    right->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(NewOkCancelRow(this, 3, "&Help", [this] { OnHelp(); }));
    ArrangeDialog(this);
}

// Moves values from m_Data to the controls when save is false, and back when it is true. Each
// numeric step runs only while ok is still true, so the first refused field ends the chain and the
// later ones are not looked at.
void CProjOptionsDlg::Exchange(bool save, bool& ok)
{
    CDataExchange dx{save, this};
    ok = true;
    ExchangeRadio(&dx, {1247, 1248}, m_Data.m_UserTimeStepSet);
    ExchangeText(&dx, kTimeStep, m_Data.m_TimeStepText);
    ok = ok && ExchangeFloat(&dx, 1029, m_Data.m_SagBlockingFactor) && CheckFloatRange(&dx, 1029, m_Data.m_SagBlockingFactor, 0.0f, 1.0f);
    // This factor has no range check here; accept checks it against 0 to 1.
    ok = ok && ExchangeFloat(&dx, 1030, m_Data.m_OnGradeBlockingFactor);
    ok = ok && ExchangeFloat(&dx, 1033, m_Data.m_ClimateChangeFactor) &&
         CheckFloatRange(&dx, 1033, m_Data.m_ClimateChangeFactor, 0.1f, 1.5f);
    // The freeboard is checked against whole-number bounds, as typed in millimetres.
    ok = ok && ExchangeFloat(&dx, 1027, m_Data.m_MinPitFreeboard) &&
         CheckIntRange(&dx, 1027, static_cast<int>(m_Data.m_MinPitFreeboard), 0, 500);
    ok = ok && ExchangeFloat(&dx, 1028, m_Data.m_MinFallAcrossPits) &&
         CheckFloatRange(&dx, 1028, m_Data.m_MinFallAcrossPits, 0.0f, 500.0f);
    ok = ok && ExchangeFloat(&dx, 1031, m_Data.m_MinServiceClearance) &&
         CheckFloatRange(&dx, 1031, m_Data.m_MinServiceClearance, 25.0f, 900.0f);
    // After a refusal the options below keep the values they had in m_Data, while fields read
    // before the refused one may already be stored.
    if (!ok) return;
    ExchangeRadio(&dx, {134, 135}, m_Data.m_AllowSmallerPipes);
    ExchangeRadio(&dx, {1197, 1497}, m_Data.m_BasinStorageIndex);
    ExchangeRadio(&dx, {1246, 132}, m_Data.m_ChainageDownstream);
    ExchangeRadio(&dx, {1193, 1195}, m_Data.m_FrictionFormula);
    ExchangeCheck(&dx, 1533, m_Data.m_EnsembleMode);
    ExchangeRadio(&dx, {1619, 1620, 1621}, m_Data.m_StormSelectionMode);
    // Without the beta features these buttons stay hidden, so the stored choice is left alone and
    // accept sees no change in it. The complete-storms choice below follows the same rule with its
    // own switch.
    if (g_BetaFeatures) ExchangeRadio(&dx, {138, 1637}, m_Data.m_EnsembleResultIndex);
    if (g_CompleteStormsEnabled) ExchangeRadio(&dx, {1638, 139}, m_Data.m_UseCompleteStorms);
    ExchangeText(&dx, 1032, m_Data.m_MaxSolutionPointSpacing);
    ExchangeCheck(&dx, 1531, m_Data.m_UseMultiCore);
}

// Must run before the dialog is shown. The opening values are copied first, because accept later
// compares the edited values with them.
void CProjOptionsDlg::OnInitDialog()
{
    m_InitialHiddenOption4 = m_Data.m_HiddenOption4;
    m_InitialResultIndex = m_Data.m_EnsembleResultIndex;
    m_InitialCompleteStorms = m_Data.m_UseCompleteStorms;
    m_InitialEnsembleMode = m_Data.m_EnsembleMode;
    m_InitialSelectionMode = m_Data.m_StormSelectionMode;
    m_InitialBasinIndex = m_Data.m_BasinStorageIndex;
    bool ok = true;
    Exchange(false, ok);

    auto* models = findChild<QComboBox*>(QString::number(kModelList));
    models->clear();
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos)
        if (const CLossModel* model = g_HydrologicalModels.GetNext(pos))
            models->addItem(QString::fromStdString(model->m_Name));
    const int index = g_DefaultHydrologicalModel ? HydrologicalModelIndex(g_DefaultHydrologicalModel) : -1;
    if (index >= 0) {
        models->setCurrentIndex(index);
    } else {
        // This sets the global and not just the list, so a project whose default is missing or not
        // found takes the first model as soon as the dialog opens. With no models at all, the
        // default is null and nothing is selected.
        g_DefaultHydrologicalModel = g_HydrologicalModels.IsEmpty() ? nullptr : g_HydrologicalModels.GetHead();
        models->setCurrentIndex(g_DefaultHydrologicalModel ? 0 : -1);
    }

    // With this flag set, the basin storage choice stays visible but cannot be changed.
    if (m_Data.m_HasCompleteBasin) {
        EnableItem(this, 1498, false);
        EnableItem(this, 1197, false);
        EnableItem(this, 1497, false);
    }
    // From here on, m_Changed becomes 1 through a new default model or through the comparison in
    // accept. reject relies on it starting at 0.
    m_Data.m_Changed = 0;

    if (m_Data.m_UserTimeStepSet) {
        EnableItem(this, kTimeStep, true);
        ShowTimeStepOfUser();
    } else {
        // When results exist, the step stays readable in the disabled field; otherwise the field
        // is emptied.
        if (!m_Data.m_ResultsExist) SetItemText(this, kTimeStep, "");
        EnableItem(this, kTimeStep, false);
    }

    // The comparison is on the text, so "50" hides the spacing group while "50.0" leaves it
    // visible. The hidden field still goes through the 10 to 1000 check in accept, which 50
    // passes.
    if (m_Data.m_MaxSolutionPointSpacing == "50")
        for (int id : {1032, 1483, 1484, 1502}) ShowItem(this, id, false);
    ShowItem(this, 1531, false);
    // The check box is hidden and forced on. Both the field and the box are set, because Exchange
    // reads the box back into the field on OK.
    m_Data.m_UseMultiCore = 1;
    if (auto* multi = qobject_cast<QCheckBox*>(DialogItem(this, 1531))) multi->setChecked(true);

    // Setting the check box from data does not send clicked, so the handler is called directly to
    // show or hide the storm groups.
    OnEnsembleProcedures();
}

// The controls are filled here, so calling exec directly would show them without the project's
// values.
int CProjOptionsDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CProjOptionsDlg::ShowTimeStepOfUser()
{
    // A step of 0.5 is shown as "0.5"; a step of 99 or more leaves the field empty for the user to
    // fill.
    SetItemText(this, kTimeStep, g_TimeStep < 99.0f ? Format("%2g", static_cast<double>(g_TimeStep)) : std::string());
}

void CProjOptionsDlg::OnProgramTimeStep()
{
    if (!m_Data.m_ResultsExist) SetItemText(this, kTimeStep, "");
    EnableItem(this, kTimeStep, false);
}

// Each click puts the step from g_TimeStep back in the field, replacing anything typed there.
void CProjOptionsDlg::OnUserTimeStep()
{
    EnableItem(this, kTimeStep, true);
    ShowTimeStepOfUser();
}

// The storm selection group appears only with the ARR2019 procedures. Turning them on also
// switches multi core processing on; turning them off leaves it as it is.
void CProjOptionsDlg::OnEnsembleProcedures()
{
    const bool ensemble = IsChecked(this, 1533);
    if (ensemble) {
        m_Data.m_UseMultiCore = 1;
        if (auto* multi = qobject_cast<QCheckBox*>(DialogItem(this, 1531))) multi->setChecked(true);
    }
    for (int id : {1524, 1619, 1621}) ShowItem(this, id, ensemble);
    ShowItem(this, 1620, false);
    // The result groups depend on the same check box, so their visibility is worked out again.
    OnStormSelection();
}

// The two groups follow different rules. Mean or median needs the beta features, ARR2019 and
// "Ensembles of Storms"; bursts or complete storms needs ARR2019 and g_CompleteStormsEnabled,
// whichever selection is made. With the beta features off and the other switches on, just the
// second group shows.
void CProjOptionsDlg::OnStormSelection()
{
    const bool ensemble = IsChecked(this, 1533);
    const bool results = g_BetaFeatures && ensemble && IsChecked(this, 1619);
    for (int id : {1525, 138, 1637}) ShowItem(this, id, results);
    const bool complete = ensemble && g_CompleteStormsEnabled;
    for (int id : {1526, 1638, 139}) ShowItem(this, id, complete);
}

// Applies the model at once. Names are compared ignoring case and the first match wins; without a
// match nothing changes.
void CProjOptionsDlg::OnSelchangeDefaultModel()
{
    const std::string name = GetItemText(this, kModelList);
    CLossModel* chosen = nullptr;
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos && !chosen) {
        CLossModel* model = g_HydrologicalModels.GetNext(pos);
        if (model && NamesEqualIgnoringCase(model->m_Name, name)) chosen = model;
    }
    if (!chosen) return;
    // Must be read before the global is replaced, since ApplyDefaultModelToCatchments needs to
    // know what the old default was.
    const bool oldRational = IsRationalMethodModel(g_DefaultHydrologicalModel);
    g_DefaultHydrologicalModel = chosen;
    // The change cannot be cancelled any more, so the Cancel button now reads Close, and m_Changed
    // makes reject go through accept.
    SetItemText(this, 2, "&Close");
    m_Data.m_Changed = 1;
    // Sub-catchments drop their own model when the default crosses the Rational Method, and those
    // without their own model follow the default.
    ApplyDefaultModelToCatchments(oldRational);
    g_DefaultModelIndex = HydrologicalModelIndex(g_DefaultHydrologicalModel);
}

// Every refusal returns before QDialog::accept, which keeps the dialog open with the user's
// entries.
void CProjOptionsDlg::accept()
{
    bool ok = true;
    Exchange(true, ok);
    if (!ok) return;
    if (!CheckItemInRange(this, 1030, "0", "1", false, false)) return;
    // Model types 6 and 7 have the step checked against 0.005 to 120 whoever sets it. Other types,
    // and a missing default model (-1), check it against 0.001 to 1 when the user specifies it.
    const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
    if (type == 6 || type == 7) {
        if (!CheckItemInRange(this, kTimeStep, "0.005", "120", !m_Data.m_UserTimeStepSet, false)) return;
    } else if (m_Data.m_UserTimeStepSet) {
        if (!CheckItemInRange(this, kTimeStep, "0.001", "1", false, false)) return;
    }
    if (!CheckItemInRange(this, 1032, "10", "1000", false, false)) return;

    const float typedStep = static_cast<float>(TextToDouble(m_Data.m_TimeStepText));
    // Some values are compared with those on opening and others with the globals. The step may
    // differ by 1 percent: with a g_TimeStep of 0.5, a typed 0.503 is no change but 0.51 is.
    // Freeboard and clearance are typed in millimetres and held in metres, so a global of 0.15 is
    // compared as 150; 150.5 is no change and 152 is. The test can set m_Changed but does not
    // clear it.
    if (m_Data.m_HiddenOption4 != m_InitialHiddenOption4 || m_Data.m_EnsembleResultIndex != m_InitialResultIndex ||
        m_Data.m_UseCompleteStorms != m_InitialCompleteStorms || m_Data.m_EnsembleMode != m_InitialEnsembleMode ||
        m_Data.m_StormSelectionMode != m_InitialSelectionMode || m_Data.m_BasinStorageIndex != m_InitialBasinIndex ||
        m_Data.m_HiddenOption1 != g_HiddenOption1 || m_Data.m_HiddenOption2 != g_HiddenOption2 ||
        m_Data.m_RunDuration != g_RunDuration ||
        (m_Data.m_UserTimeStepSet && (typedStep < 0.99f * g_TimeStep || typedStep > 1.01f * g_TimeStep)) ||
        m_Data.m_AllowSmallerPipes != g_AllowSmallerPipes ||
        std::fabs(m_Data.m_MinPitFreeboard - g_MinPitFreeboard * 1000.0f) > 1.0f ||
        std::fabs(m_Data.m_MinServiceClearance - g_MinServiceClearance * 1000.0f) > 1.0f ||
        m_Data.m_HiddenFactor != g_HiddenFactor || m_Data.m_ResultsAtStorageStepOnly != g_ResultsAtStorageStepOnly)
        m_Data.m_Changed = 1;
    QDialog::accept();
}

// A new default model is already in force by now, so the caller has to get IDOK and the other
// options too. Escape and closing the window also come here, and a refused check in accept keeps
// the dialog open.
void CProjOptionsDlg::reject()
{
    if (m_Data.m_Changed) {
        accept();
        return;
    }
    QDialog::reject();
}

void CProjOptionsDlg::OnHelp() { HelpService().OpenHelpPage(HelpPage::kProjectOptions); }

void RegisterProjOptionsDialog()
{
    // Whoever runs this dialog by name must pass a CProjOptionsData, because the cast is not
    // checked. The dialog edits that object directly.
    DialogService().RegisterDialog("CProjOptionsDlg", [](CDialogData& data) {
        CProjOptionsDlg dialog(static_cast<CProjOptionsData&>(data), DialogParentWindow());
        return dialog.DoModal();
    });
}
