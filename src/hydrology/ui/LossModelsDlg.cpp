/*
 * Lets the person manage the global list of hydrological models, working on the live objects and
 * not on a copy. The add and edit buttons lead to EditModel, which picks an editor by the model's
 * type; a true result means that OK was pressed with a change, and the combo box is then brought
 * into step with the list. Models are looked up by the name shown in the combo box, so row texts
 * and model names must stay equal. The layout choice is the exception to the immediate effect: it
 * reaches the caller only through OK.
 */
#include "hydrology/ui/LossModelsDlg.h"
#include "platform/HelpPages.h"

#include "app/VessaDoc.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "hydrology/ModelList.h"
#include "hydrology/ui/EmulationLossModelDlg.h"
#include "hydrology/ui/InitContinuingLossDlg.h"
#include "hydrology/ui/LossModelEditing.h"
#include "hydrology/ui/OkrimLossDlg.h"
#include "hydrology/ui/RatModelDlg.h"
#include "platform/Services.h"

#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// The note, the group box and its three radio buttons, shown or hidden together by
// ShowLayoutChoice.
constexpr int kLayoutControls[] = {1375, 1376, 1377, 1378, 1379};

// The callers use the result without a test, so control 101 has to exist and be a QComboBox.
QComboBox* ModelList(QWidget* dialog) { return qobject_cast<QComboBox*>(DialogItem(dialog, 101)); }
} // namespace

CLossModelsDlg::CLossModelsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CLossModelsDlg");
    setWindowTitle("Hydrological Models");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(this, "Default Model for Design and Analysis Runs"));
    QComboBox* list = NewDropList(this, 101);
    // Qt sends activated for a choice by the person, not for setCurrentIndex, so filling the list
    // or selecting a row in code does not run OnSelectDefaultModel.
    connect(list, &QComboBox::activated, this, [this](int) { OnSelectDefaultModel(); });
    layout->addWidget(list);
    auto* modelButtons = new QHBoxLayout;
    QPushButton* edit = NewButton(this, "Edit Default Model", 8);
    QPushButton* remove = NewButton(this, "Delete Default Model", 7);
    connect(edit, &QPushButton::clicked, this, [this] { OnEditDefaultModel(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteDefaultModel(); });
    modelButtons->addWidget(edit);
    modelButtons->addWidget(remove);
    layout->addLayout(modelButtons);
    layout->addWidget(NewLabel(this,
        "Note:  If you want to edit a model other than the default model, make it the default model temporarily."));

    auto* addButtons = new QGridLayout;
    // The third value is the type handed to OnAddModel, not the button's number. Type 6 stands for
    // the whole storage-routing family, as its editor offers the choice among 6, 7 and 8.
    const struct {
        const char* text;
        int id;
        int type;
    } kAdd[] = {{"Add Horton/OKRIM Model", 6, 1},       {"Add Rational Method Model", 4, 4},
                {"Add Extended Rational Model", 13, 0}, {"Add Storage Routing Model", 103, 6},
                {"Add IL / CL Model", 10, 2}};
    int i = 0;
    for (const auto& add : kAdd) {
        QPushButton* button = NewButton(this, add.text, add.id);
        // Copied so that the lambda captures a value; add is a reference that ends with its pass
        // of the loop, long before a click.
        const int type = add.type;
        connect(button, &QPushButton::clicked, this, [this, type] { OnAddModel(type); });
        // Two buttons to a row: the fifth, with i = 4, goes to row 2, column 0.
        addButtons->addWidget(button, i / 2, i % 2);
        ++i;
    }
    layout->addLayout(addButtons);

    layout->addWidget(NewLabel(this,
        "In addition to the Horton/Okrim model, you may use one of the following models in this project.  If you "
        "wish, you may select one.", 1375));
    QGroupBox* routing = NewGroup(this, QString(), 1376);
    auto* routingRow = new QHBoxLayout(routing);
    NewRadioGroup(routing, {{"RORB", 1377}, {"RAFTS", 1378}, {"WBNM", 1379}}, routingRow);
    layout->addWidget(routing);
    layout->addLayout(NewOkCancelRow(this, 9, "&Help", [] { OpenModelHelp(HelpPage::kHydrologicalModels); }));
    ArrangeDialog(this);
}

// The layout choice applies to default models of type 1, 2 or 9. Without a default model the type
// becomes -1, which matches none of them, so the controls are hidden.
void CLossModelsDlg::ShowLayoutChoice()
{
    const int type = g_DefaultHydrologicalModel ? g_DefaultHydrologicalModel->m_Type : -1;
    const bool show = type == 1 || type == 2 || type == 9;
    for (int id : kLayoutControls) ShowItem(this, id, show);
}

void CLossModelsDlg::OnInitDialog()
{
    QComboBox* list = ModelList(this);
    list->clear();
    // Rows are added in the order of g_HydrologicalModels, so that an index into that list also
    // serves as a row number.
    POSITION pos = g_HydrologicalModels.GetHeadPosition();
    while (pos) list->addItem(QString::fromStdString(g_HydrologicalModels.GetNext(pos)->m_Name));
    list->setCurrentIndex(HydrologicalModelIndex(g_DefaultHydrologicalModel));
    m_Changed = 0;
    ShowLayoutChoice();
    // m_Layout is set by the caller before DoModal; here it goes into the radio buttons, and the
    // copy lets accept detect a change.
    CDataExchange dx{false, this};
    ExchangeRadio(&dx, {1377, 1378, 1379}, m_Layout);
    m_LayoutAtOpening = m_Layout;
}

int CLossModelsDlg::DoModal()
{
    OnInitDialog();
    exec();
    return result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Called after a change that has already taken effect. Control 2 is the Cancel button, which can
// no longer undo it, hence the new caption. Repeated calls do no harm.
void CLossModelsDlg::MarkChanged()
{
    m_Changed = 1;
    SetItemText(this, 2, "&Close");
}

// Serves types 0 and 4. The dialog works on copies, so the model stays as it was unless OK is
// pressed with a change; the type itself is not copied back.
bool CLossModelsDlg::EditRationalModel(CLossModel& model)
{
    CRatModelDlg dialog(model.m_Type, this);
    dialog.m_Name = model.m_Name;
    dialog.m_Procedure = model.m_RationalProcedure;
    dialog.m_ImperviousC10 = model.m_ImperviousC10;
    dialog.m_PerviousC10 = model.m_PerviousC10;
    dialog.m_Soil = model.m_Soil;
    dialog.m_Intensity60Min10Year = model.m_Intensity60Min10Year;
    dialog.m_MinorImperviousC = model.m_MinorImperviousC;
    dialog.m_MinorPerviousC = model.m_MinorPerviousC;
    dialog.m_MajorImperviousC = model.m_MajorImperviousC;
    dialog.m_MajorPerviousC = model.m_MajorPerviousC;
    // 0 "Original"; 1 "Updated" with separate areas; 2 "Updated" with the total area.
    dialog.m_ExtendedChoice = model.m_ExtendedRationalProcedure == 0 ? 1 : 0;
    // Two choices in the dialog stand for one value in the model. Procedure 0 gives choices 1 and
    // 0, procedure 1 gives 0 and 0, procedure 2 gives 0 and 1.
    dialog.m_TimeAreaChoice = model.m_ExtendedRationalProcedure == 2 ? 1 : 0;
    dialog.m_Equation = model.m_OverlandFlowEquation;
    if (dialog.DoModal() != IDOK || !dialog.m_Changed) return false;
    MarkChanged();
    model.m_Name = dialog.m_Name;
    model.m_RationalProcedure = dialog.m_Procedure;
    model.m_ImperviousC10 = dialog.m_ImperviousC10;
    model.m_PerviousC10 = dialog.m_PerviousC10;
    model.m_Soil = dialog.m_Soil;
    model.m_Intensity60Min10Year = dialog.m_Intensity60Min10Year;
    model.m_MinorImperviousC = dialog.m_MinorImperviousC;
    model.m_MinorPerviousC = dialog.m_MinorPerviousC;
    model.m_MajorImperviousC = dialog.m_MajorImperviousC;
    model.m_MajorPerviousC = dialog.m_MajorPerviousC;
    // The inverse of the split above. m_ExtendedChoice is tested first, so with "Original" the
    // result is 0 whatever m_TimeAreaChoice holds; choices 0 and 1 give 2, choices 0 and 0 give 1.
    model.m_ExtendedRationalProcedure = dialog.m_ExtendedChoice == 1 ? 0 : dialog.m_TimeAreaChoice == 1 ? 2 : 1;
    model.m_OverlandFlowEquation = dialog.m_Equation;
    return true;
}

// Unlike the rational and storage-routing editors, this dialog writes to the model itself on OK,
// so there is nothing to copy back. MarkChanged is left to the callers of EditModel. A model of
// another class gives false.
bool CLossModelsDlg::EditIlClModel(CLossModel& model)
{
    auto* ilcl = dynamic_cast<CContinuingLossModel*>(&model);
    if (!ilcl) return false;
    // The resource picks the form of the dialog and must agree with the type, which the dialog's
    // own checks test.
    CInitContinuingLossDlg dialog(*ilcl, model.m_Type == 9 ? 10103 : 110, this);
    return dialog.DoModal() == IDOK && dialog.m_Changed;
}

bool CLossModelsDlg::EditOkrimModel(CLossModel& model)
{
    auto* okrim = dynamic_cast<COkrimLossModel*>(&model);
    if (!okrim) return false;
    COkrimLossDlg dialog(*okrim, this);
    return dialog.DoModal() == IDOK && dialog.m_Changed;
}

// Values travel through the dialog's public members in both directions. A field added to the model
// needs a line in both blocks, or an edit to it is dropped.
bool CLossModelsDlg::EditStorageRoutingModel(CLossModel& model)
{
    auto* routing = dynamic_cast<CEmulationLossModel*>(&model);
    if (!routing) return false;
    CEmulationLossModelDlg dialog(this);
    dialog.m_Name = routing->m_Name;
    dialog.m_Type = routing->m_Type;
    dialog.m_LossKind = routing->m_LossKind;
    dialog.m_ImperviousInitial = routing->m_FirstInitialLoss;
    dialog.m_PerviousInitial = routing->m_SecondInitialLoss;
    dialog.m_ImperviousContinuing = routing->m_ImperviousContinuingLoss;
    dialog.m_ImperviousProportional = routing->m_ImperviousProportionalLoss;
    dialog.m_PerviousContinuing = routing->m_PerviousContinuingLoss;
    dialog.m_PerviousProportional = routing->m_PerviousProportionalLoss;
    dialog.m_RoutingParameter = routing->m_RoutingParameter;
    dialog.m_RoutingExponent = routing->m_RoutingExponent;
    if (dialog.DoModal() != IDOK || !dialog.m_Changed) return false;
    // The type is written back too, as the dialog can turn the model into another of the family,
    // for example from 6 to 7. The object's class stays the same.
    routing->m_Type = dialog.m_Type;
    routing->m_Name = dialog.m_Name;
    routing->m_FirstInitialLoss = dialog.m_ImperviousInitial;
    routing->m_SecondInitialLoss = dialog.m_PerviousInitial;
    routing->m_LossKind = dialog.m_LossKind;
    routing->m_ImperviousContinuingLoss = dialog.m_ImperviousContinuing;
    routing->m_ImperviousProportionalLoss = dialog.m_ImperviousProportional;
    routing->m_PerviousContinuingLoss = dialog.m_PerviousContinuing;
    routing->m_PerviousProportionalLoss = dialog.m_PerviousProportional;
    routing->m_RoutingParameter = dialog.m_RoutingParameter;
    routing->m_RoutingExponent = dialog.m_RoutingExponent;
    MarkChanged();
    return true;
}

// Dispatch goes by m_Type and not by class: an extended rational model is a COkrimLossModel object
// with type 0, yet it belongs in the rational editor.
bool CLossModelsDlg::EditModel(CLossModel& model)
{
    switch (model.m_Type) {
    case 0:
    case 4: return EditRationalModel(model);
    case 1: return EditOkrimModel(model);
    case 2:
    case 9: return EditIlClModel(model);
    case 6:
    case 7:
    case 8: return EditStorageRoutingModel(model);
    default: return false;  // type 3 has no editor
    }
}

// The new model is edited before it joins the list. If EditModel returns false, the unique_ptr
// frees it and the list is unchanged.
void CLossModelsDlg::OnAddModel(int type)
{
    std::unique_ptr<CLossModel> model;
    switch (type) {
    case 1: model = std::make_unique<COkrimLossModel>(); break;
    case 4: model = std::make_unique<CLossModel>(); break;
    case 0:
        model = std::make_unique<COkrimLossModel>();
        // The constructor does not take the type here, so it is set before EditModel reads it to
        // choose the editor.
        model->m_Type = 0;
        break;
    case 6: model = std::make_unique<CEmulationLossModel>(); break;
    default: model = std::make_unique<CContinuingLossModel>(2); break;
    }
    if (EditModel(*model)) {
        MarkChanged();
        QComboBox* list = ModelList(this);
        list->addItem(QString::fromStdString(model->m_Name));
        // Read before the model is added, since the list is not empty afterwards.
        const bool first = g_HydrologicalModels.IsEmpty();
        // Ownership passes on here. The name had to be read earlier, because model is null after
        // release.
        AddHydrologicalModel(model.release());
        if (first) list->setCurrentIndex(0);
    }
    FocusItem(this, 1);
}

void CLossModelsDlg::OnEditDefaultModel()
{
    QComboBox* list = ModelList(this);
    const int index = list->currentIndex();
    if (index < 0) {
        AfxMessageBox("You should first select a model in the box (click on it).  Then click on the \"Edit Model "
                      "Details\" button.",
                      MB_OK | MB_ICONERROR, "Error");
        return;
    }
    // The selected row is taken as the default model and found by its text, so two models of one
    // name could not be told apart.
    CLossModel* model = FindHydrologicalModel(list->currentText().toStdString());
    if (model && EditModel(*model)) {
        MarkChanged();
        // The edit may have renamed the model; with the old text left in the row, the next lookup
        // by name would miss it.
        list->setItemText(index, QString::fromStdString(model->m_Name));
        list->setCurrentIndex(index);
    }
    FocusItem(this, 1);
}

void CLossModelsDlg::OnSelectDefaultModel()
{
    QComboBox* list = ModelList(this);
    // If no model has this name, the default stays as it was. The change is marked in either case,
    // even when the same row is chosen again.
    if (CLossModel* model = FindHydrologicalModel(list->currentText().toStdString()))
        g_DefaultHydrologicalModel = model;
    MarkChanged();
    // Comes after the assignment, since it reads the type of the new default model.
    ShowLayoutChoice();
}

void CLossModelsDlg::OnDeleteDefaultModel()
{
    if (!g_DefaultHydrologicalModel) return;
    if (AfxMessageBox("Are you sure you want to delete the " + g_DefaultHydrologicalModel->m_Name + " model?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QComboBox* list = ModelList(this);
    if (list->count() > 1) {
        // Removes the selected row while the call below deletes the default model, so the two have
        // to denote the same model at this point.
        list->removeItem(list->currentIndex());
        list->setCurrentIndex(0);
        DeleteDefaultHydrologicalModel();
        MarkChanged();
        FocusItem(this, 1);
    } else {
        AfxMessageBox("You cannot delete all models.  Please leave at least one intact.", MB_OK | MB_ICONERROR, "Warning");
    }
}

// An incomplete rational model leads to a question, not a refusal: No closes the dialog with the
// data as it is, Yes opens the editor and leaves this dialog open, so OK has to be pressed again.
void CLossModelsDlg::accept()
{
    CDataExchange dx{true, this};
    ExchangeRadio(&dx, {1377, 1378, 1379}, m_Layout);
    const CLossModel* model = g_DefaultHydrologicalModel;
    // Incomplete means type 4 with procedure 1 and no pervious C10 text; other types and
    // procedures pass without a question.
    if (model && model->m_Type == 4 && model->m_RationalProcedure == 1 && model->m_PerviousC10.empty()) {
        if (AfxMessageBox("Data is incomplete for this model.  Would you like to edit the data for this model now?",
                          MB_YESNO) == IDYES) {
            OnEditDefaultModel();
            return;
        }
    }
    // The layout is compared only here, so a new choice followed by Cancel does not count as a
    // change.
    if (m_Layout != m_LayoutAtOpening) m_Changed = 1;
    QDialog::accept();
}

void RegisterLossModelsDialog()
{
    // Copies the layout in, runs the dialog and copies the results out. The layout goes back only
    // after OK, while m_Changed goes back after Cancel as well.
    DialogService().RegisterDialog("CLossModelsDlg", [](CDialogData& data) {
        auto& values = static_cast<CLossModelsData&>(data);
        CLossModelsDlg dialog;
        dialog.m_Layout = values.m_Layout;
        const int result = dialog.DoModal();
        // The list has changed already, whichever button closed the dialog.
        values.m_Changed = dialog.m_Changed;
        if (result == IDOK) values.m_Layout = dialog.m_Layout;
        return result;
    });
}
