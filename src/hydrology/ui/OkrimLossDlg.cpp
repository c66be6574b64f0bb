/*
 * Builds and runs the editor of a Horton/OKRIM loss model, whose soil is given either by a type
 * number or by the person's own depths and Horton parameters. OnInitDialog copies the model into
 * members and controls, and UpdateSoilControls then shows the fields that suit the soil choice. On
 * OK, accept reads the controls, checks those in use, notes whether anything differs and writes
 * the members to the model. The model is held by reference and is written nowhere else, so Cancel
 * leaves it as it was.
 */
#include "hydrology/ui/OkrimLossDlg.h"
#include "platform/HelpPages.h"

#include "app/EntryChecks.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/LossModel.h"
#include "hydrology/ui/LossModelEditing.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QLabel>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The controls of "Soil Parameters" shown only with "You specify", with their labels.
constexpr int kSoilParameterIds[] = {148, 149, 150, 151, 152, 155, 156, 157};
// Each label has the number of its field plus 1000, for example 1155 for field 155. Number 148 is
// the group box, which has no separate label.
constexpr int kSoilParameterLabels[] = {1149, 1150, 1151, 1152, 1155, 1156, 1157};
} // namespace

COkrimLossDlg::COkrimLossDlg(COkrimLossModel& model, QWidget* parent) : QDialog(parent), m_Model(model)
{
    setObjectName("COkrimLossDlg");
    setWindowTitle("Horton/OKRIM type hydrological model");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddLabelledEdit(grid, 0, "Model name", 176), kElementNameLength);
    AddLabelledEdit(grid, 1, "Paved (impervious) area depression storage (mm)", 153);
    AddLabelledEdit(grid, 2, "Supplementary area depression storage (mm)", 169);
    AddLabelledEdit(grid, 3, "Grassed (pervious) area depression storage (mm)", 154);

    QGroupBox* soilType = NewGroup(this, "Soil Type");
    auto* soilRow = new QHBoxLayout(soilType);
    // Made without a layout, so that the buttons can be placed by hand with the soil type field
    // 146 between them.
    QButtonGroup* source = NewRadioGroup(soilType, {{"Normal (1 to 4)", 131}, {"You specify", 132}});
    soilRow->addWidget(source->button(0));
    soilRow->addWidget(NewEdit(soilType, 146));
    soilRow->addWidget(source->button(1));
    layout->addWidget(soilType);
    // idClicked comes from a click and not from code that sets a button, so OnInitDialog has to
    // call UpdateSoilControls itself.
    connect(source, &QButtonGroup::idClicked, this, [this](int) { UpdateSoilControls(); });

    QGroupBox* parameters = NewGroup(this, "Soil Parameters", 148);
    auto* parameterGrid = new QGridLayout(parameters);
    // Fields 149 to 152 hold the depths for AMC 1 to 4: i = 2 gives "AMC = 3", field 151 and label
    // 1151.
    for (int i = 0; i < 4; ++i)
        AddLabelledEdit(parameterGrid, i, QString("Antecedent Rainfall Depth (mm) for AMC = %1").arg(i + 1), 149 + i,
                        1149 + i);
    AddLabelledEdit(parameterGrid, 4, "Horton Parameter fo (mm / hour)", 155, 1155);
    AddLabelledEdit(parameterGrid, 5, "Horton Parameter fc (mm / hour)", 156, 1156);
    AddLabelledEdit(parameterGrid, 6, "Horton Parameter k   (per hour)", 157, 1157);
    layout->addWidget(parameters);
    AddOverlandFlowGroup(this, layout);
    layout->addLayout(NewOkCancelRow(this, 3, "&Help", [] { OpenModelHelp(HelpPage::kOkrimModel); }));
    ArrangeDialog(this);
}

// The order matters when saving: the soil radio buttons are read before field 146, because
// m_SoilSource decides whether that field is read. With "You specify", m_SoilType keeps the text
// it had at opening, so accept writes the earlier soil type back.
void COkrimLossDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 176, m_Name);
    ExchangeText(&dx, 153, m_Paved);
    ExchangeText(&dx, 169, m_Supplementary);
    ExchangeText(&dx, 154, m_Grassed);
    ExchangeRadio(&dx, {131, 132}, m_SoilSource);
    // The soil type is taken only with "Normal (1 to 4)".
    if (!save || m_SoilSource == 0) ExchangeText(&dx, 146, m_SoilType);
    for (int i = 0; i < 4; ++i) ExchangeText(&dx, 149 + i, m_Amc[i]);
    ExchangeText(&dx, 155, m_F0);
    ExchangeText(&dx, 156, m_Fc);
    ExchangeText(&dx, 157, m_K);
    ExchangeRadio(&dx, {133, 134}, m_Equation);
}

// Reads the radio buttons into a local variable, so a click changes what is shown but not
// m_SoilSource, which is taken over in Exchange. Hidden fields keep their texts and come back if
// the choice is reversed.
void COkrimLossDlg::UpdateSoilControls()
{
    CDataExchange dx{true, this};
    int source = 0;
    ExchangeRadio(&dx, {131, 132}, source);
    const bool user = source == 1;
    for (int id : kSoilParameterIds) ShowItem(this, id, user);
    for (int id : kSoilParameterLabels) ShowItem(this, id, user);
    ShowItem(this, 146, !user);
}

void COkrimLossDlg::OnInitDialog()
{
    m_Name = m_Model.m_Name;
    m_Paved = m_Model.m_FirstInitialLoss;
    // The model numbers its initial losses and the dialog names them: first is paved, second is
    // grassed, third is supplementary. accept must use the same pairing.
    m_Grassed = m_Model.m_SecondInitialLoss;
    m_Supplementary = m_Model.m_ThirdInitialLoss;
    m_SoilSource = m_Model.m_SoilSource;
    // The model holds a number while the field needs text; "%g" drops trailing zeros, so 3 appears
    // as "3" and 2.5 as "2.5".
    m_SoilType = Format("%g", static_cast<double>(m_Model.m_SoilType));
    for (int i = 0; i < 4; ++i) m_Amc[i] = m_Model.m_AmcDepths[i];
    m_F0 = m_Model.m_UserF0;
    m_Fc = m_Model.m_UserFc;
    m_K = m_Model.m_UserK;
    m_Equation = m_Model.m_OverlandFlowEquation;
    m_Changed = 0;
    Exchange(false);
    // Needs the radio buttons already set by Exchange(false), as it reads the choice from them.
    UpdateSoilControls();
}

int COkrimLossDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void COkrimLossDlg::accept()
{
    Exchange(true);
    if (m_SoilSource == 0) {
        // The class library's number check of the soil type.
        if (!CheckItemIsNumber(this, 146)) return;
        const double soil = TextToDouble(m_SoilType);
        if (m_SoilType.empty() || soil < 1.0 || soil > 5.0) {
            AfxMessageBox("Please enter a number between 1 and 5.");
            FocusItem(this, 146);
            return;
        }
    }
    if (!CheckEditedModelName(this, m_Model.m_Name)) return;
    for (int id : {153, 169, 154})
        if (!CheckItemInRange(this, id, "0", "1000")) return;
    // These fields are hidden with the other choice, so a refusal there would concern something
    // the person cannot see. Their texts are still read and written to the model unchecked in that
    // case.
    if (m_SoilSource == 1) {
        for (int id : {149, 150, 151, 152})
            if (!CheckItemInRange(this, id, "0", "1000")) return;
        if (!CheckItemInRange(this, 157, "0.1", "10")) return;
        if (!CheckItemInRange(this, 155, "0", "1000")) return;
        if (!CheckItemInRange(this, 156, "0", "500")) return;
    }
    // The soil type is compared as a number, so "3" and "3.0" are the same; the other fields are
    // compared as texts, where that would count as a change.
    const float soilType = static_cast<float>(TextToDouble(m_SoilType));
    bool changed = m_Name != m_Model.m_Name || m_Paved != m_Model.m_FirstInitialLoss ||
                   m_Grassed != m_Model.m_SecondInitialLoss || m_Supplementary != m_Model.m_ThirdInitialLoss ||
                   m_SoilSource != m_Model.m_SoilSource || soilType != m_Model.m_SoilType || m_F0 != m_Model.m_UserF0 ||
                   m_Fc != m_Model.m_UserFc || m_K != m_Model.m_UserK || m_Equation != m_Model.m_OverlandFlowEquation;
    // The depths are compared before any assignment to the model; after the writes below no
    // difference would be left to find.
    for (int i = 0; i < 4; ++i) changed = changed || m_Amc[i] != m_Model.m_AmcDepths[i];
    if (changed) m_Changed = 1;
    m_Model.m_SoilSource = m_SoilSource;
    m_Model.m_Name = m_Name;
    m_Model.m_FirstInitialLoss = m_Paved;
    m_Model.m_SecondInitialLoss = m_Grassed;
    m_Model.m_ThirdInitialLoss = m_Supplementary;
    m_Model.m_UserK = m_K;
    m_Model.m_SoilType = soilType;
    for (int i = 0; i < 4; ++i) m_Model.m_AmcDepths[i] = m_Amc[i];
    m_Model.m_UserF0 = m_F0;
    m_Model.m_UserFc = m_Fc;
    // Compares with the model's old equation, so it has to precede the assignment. The message
    // offers no way back, and the new equation is stored.
    if (m_Equation != m_Model.m_OverlandFlowEquation) AfxMessageBox(kEquationChangeMessage);
    m_Model.m_OverlandFlowEquation = m_Equation;
    QDialog::accept();
}
