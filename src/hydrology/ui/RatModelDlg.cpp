/*
 * Edits one rational method model through copies of its values in public members. The caller fills
 * the members and runs DoModal; OnInitDialog remembers the opening values, loads the controls and
 * has UpdateControls pick the visible ones. accept reads everything back, checks the fields of the
 * chosen procedure and sets m_Changed if a value differs. Type 0 narrows the procedure choice and
 * can show the Extended Rational options. A stored procedure of 3 or 4 has no radio button, so
 * ProcedureFromRadios falls back on m_Procedure to keep it.
 */
#include "hydrology/ui/RatModelDlg.h"
#include "platform/HelpPages.h"

#include "app/ModelNameCheck.h"
#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/ui/LossModelEditing.h"
#include "platform/Services.h"

#include <QLabel>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Controls of each part of the dialog that the procedure shows or hides.
constexpr int kCTable[] = {104, 105, 106, 107, 1313, 1314, 1273, 1274};
// Shown for ARR87 (1), where these two values take the place of the minor and major coefficient
// table.
constexpr int kC10[] = {1311, 1312, 2311, 2312, 1298};
// Soil and 60 minute intensity, shown for AS 3500.3.2003 (2) only.
constexpr int kAs3500[] = {1306, 1304, 1305, 1307, 1263, 2263};
// Hidden for AS 3500.3.2003 and shown for the other procedures.
constexpr int kOverland[] = {1594, 133, 134, 1595};
// Shown only for type 0 while 1315 is chosen.
constexpr int kTimeArea[] = {1378, 1318, 1319, 1299};
constexpr int kProcedure[] = {1376, 1302, 1303, 1310};
// OnInitDialog sets these once and UpdateControls leaves them alone, since they depend on no radio
// button.
constexpr int kExtended[] = {1377, 1315, 1316};
} // namespace

CRatModelDlg::CRatModelDlg(int type, QWidget* parent) : QDialog(parent), m_Type(type)
{
    setObjectName("CRatModelDlg");
    setWindowTitle("Rational Method Model");
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QGridLayout;
    FitFieldToLength(AddLabelledEdit(nameRow, 0, "Model Name", 176), kElementNameLength);
    layout->addLayout(nameRow);

    QGroupBox* procedure = NewGroup(this, "Rational Method Procedure", 1376);
    auto* procedureRow = new QHBoxLayout(procedure);
    QButtonGroup* procedures =
        NewRadioGroup(procedure, {{"General", 1302}, {"ARR87", 1303}, {"AS 3500.3.2003", 1310}}, procedureRow);
    // idClicked comes from a click, not from code that checks a button, so OnInitDialog has to
    // call UpdateControls itself after loading the radios.
    connect(procedures, &QButtonGroup::idClicked, this, [this](int) { UpdateControls(); });
    layout->addWidget(procedure);

    auto* c10 = new QGridLayout;
    AddLabelledEdit(c10, 0, "Impervious Area C10 Value", 1311, 2311);
    AddLabelledEdit(c10, 1, "Pervious Area C10 Value", 1312, 2312);
    layout->addLayout(c10);
    layout->addWidget(NewLabel(this,
        "These C10 values are 10 year ARI runoff coefficients.  They will be adjusted automatically to suit the ARIs "
        "specified for major and minor storms.", 1298));

    QGroupBox* soil = NewGroup(this, "Soil is", 1306);
    auto* soilRow = new QHBoxLayout(soil);
    QButtonGroup* soils = NewRadioGroup(soil, {{"Clay", 1304}, {"Sandy", 1305}, {"Other", 1307}}, soilRow);
    connect(soils, &QButtonGroup::idClicked, this, [this](int) { UpdateControls(); });
    layout->addWidget(soil);
    auto* intensity = new QGridLayout;
    AddLabelledEdit(intensity, 0, "Rainfall Intensity for 60 minute, 10 Year storm", 1263, 2263);
    layout->addLayout(intensity);

    auto* table = new QGridLayout;
    table->addWidget(NewLabel(this, "Impervious"), 0, 1);
    table->addWidget(NewLabel(this, "Pervious"), 0, 2);
    table->addWidget(NewLabel(this, "Runoff coefficient C (minor storms)", 1313), 1, 0);
    table->addWidget(NewEdit(this, 104), 1, 1);
    table->addWidget(NewEdit(this, 106), 1, 2);
    table->addWidget(NewLabel(this, "Runoff coefficient C (major storms)", 1314), 2, 0);
    table->addWidget(NewEdit(this, 105), 2, 1);
    table->addWidget(NewEdit(this, 107), 2, 2);
    table->addWidget(NewLabel(this, "(minor)", 1273), 1, 3);
    table->addWidget(NewLabel(this, "(major)", 1274), 2, 3);
    layout->addLayout(table);

    QGroupBox* extended = NewGroup(this, "Extended Rational Method", 1377);
    auto* extendedRow = new QHBoxLayout(extended);
    QButtonGroup* extendedChoice =
        NewRadioGroup(extended, {{"Updated (October 2007)", 1315}, {"Original", 1316}}, extendedRow);
    connect(extendedChoice, &QButtonGroup::idClicked, this, [this](int) { UpdateControls(); });
    layout->addWidget(extended);
    QGroupBox* timeArea = NewGroup(this, "Time - Area Routing uses ", 1378);
    auto* timeAreaLayout = new QVBoxLayout(timeArea);
    QButtonGroup* timeAreaChoice = NewRadioGroup(timeArea,
        {{"Separate pervious and impervious areas", 1318}, {"Total sub-catchment area with calibration of Tc", 1319}},
        timeAreaLayout);
    connect(timeAreaChoice, &QButtonGroup::idClicked, this, [this](int) { UpdateControls(); });
    layout->addWidget(timeArea);
    layout->addWidget(NewLabel(this,
        "Note:  Separate pervious and impervious areas are probably more realistic.  Total area with calibration of Tc "
        "will give a closer match to peak flows from the standard rational method.", 1299));
    AddOverlandFlowGroup(this, layout, 1594, 1595);
    layout->addLayout(NewOkCancelRow(this, 57670, "&Help", [] { OpenModelHelp(HelpPage::kRationalModel); }));
    ArrangeDialog(this);
}

// Reads the buttons into a local, so the const_cast, needed to fill CDataExchange, changes no
// member. With no button checked index is -1 and m_Procedure is returned, so a stored 3 comes back
// as 3.
int CRatModelDlg::ProcedureFromRadios() const
{
    CDataExchange dx{true, const_cast<CRatModelDlg*>(this)};
    int index = -1;
    ExchangeRadio(&dx, {1302, 1303, 1310}, index);
    return index < 0 ? m_Procedure : index;
}

// With save true the controls go into the members, otherwise the members into the controls. A save
// happens before accept has checked anything, so the members are good for use only once DoModal
// returns IDOK.
void CRatModelDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 176, m_Name);
    if (save) {
        m_Procedure = ProcedureFromRadios();
    } else {
        // 3 and 4 become -1 here, which leaves the three buttons unchecked.
        int index = m_Procedure <= 2 ? m_Procedure : -1;
        ExchangeRadio(&dx, {1302, 1303, 1310}, index);
    }
    ExchangeText(&dx, 1311, m_ImperviousC10);
    ExchangeText(&dx, 1312, m_PerviousC10);
    ExchangeRadio(&dx, {1304, 1305, 1307}, m_Soil);
    ExchangeText(&dx, 1263, m_Intensity60Min10Year);
    ExchangeText(&dx, 104, m_MinorImperviousC);
    ExchangeText(&dx, 106, m_MinorPerviousC);
    ExchangeText(&dx, 105, m_MajorImperviousC);
    ExchangeText(&dx, 107, m_MajorPerviousC);
    ExchangeRadio(&dx, {1315, 1316}, m_ExtendedChoice);
    ExchangeRadio(&dx, {1318, 1319}, m_TimeAreaChoice);
    ExchangeRadio(&dx, {133, 134}, m_Equation);
}

void CRatModelDlg::UpdateControls()
{
    const int procedure = ProcedureFromRadios();
    // 3 and 4 use the coefficient table as General does, but the test procedure <= 2 below hides
    // the radio group for them, so the user cannot switch such a model to another procedure.
    const bool general = procedure == 0 || procedure == 3 || procedure == 4;
    const bool as3500 = procedure == 2;
    for (int id : kProcedure) ShowItem(this, id, procedure <= 2);
    for (int id : kCTable) ShowItem(this, id, general);
    for (int id : kC10) ShowItem(this, id, procedure == 1);
    for (int id : kAs3500) ShowItem(this, id, as3500);
    for (int id : kOverland) ShowItem(this, id, !as3500);
    CDataExchange dx{true, this};
    // Read from the buttons because m_ExtendedChoice still holds the value from before the click.
    // Hidden buttons keep their state, so this also works when OnInitDialog has hidden the group.
    int extendedChoice = -1;
    ExchangeRadio(&dx, {1315, 1316}, extendedChoice);
    for (int id : kTimeArea) ShowItem(this, id, m_Type == 0 && extendedChoice == 0);
}

void CRatModelDlg::OnInitDialog()
{
    m_Changed = 0;
    m_NameAtOpening = m_Name;
    // accept compares by position, so the order of these texts and of the options below must match
    // its two arrays.
    const std::string* texts[8] = {&m_Name, &m_ImperviousC10, &m_PerviousC10, &m_Intensity60Min10Year,
                                   &m_MinorImperviousC, &m_MinorPerviousC, &m_MajorImperviousC, &m_MajorPerviousC};
    for (int i = 0; i < 8; ++i) m_TextsAtOpening[i] = *texts[i];
    const int options[5] = {m_Procedure, m_Soil, m_ExtendedChoice, m_TimeAreaChoice, m_Equation};
    for (int i = 0; i < 5; ++i) m_OptionsAtOpening[i] = options[i];
    Exchange(false);
    // For type 0 only ARR87 can still be clicked.
    if (m_Type == 0) {
        setWindowTitle("Extended Rational Method Model");
        EnableItem(this, 1302, false);
        EnableItem(this, 1310, false);
    }
    UpdateControls();
    for (int id : kExtended) ShowItem(this, id, m_Type == 0 && g_LegacyRationalModelFile);
}

// The members must be filled before this call, because OnInitDialog takes them as the opening
// values.
int CRatModelDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CRatModelDlg::accept()
{
    Exchange(true);
    if (m_Name.empty()) {
        AfxMessageBox("Please specify a name for this model");
        FocusItem(this, 176);
        return;
    }
    // The name is compared with the one at opening, so leaving it alone, or changing it and typing
    // it back, skips CheckModelName.
    if (m_Name != m_NameAtOpening) {
        CWidgetControl control(DialogItem(this, 176));
        if (!CheckModelName(m_Name, &control)) return;
    }
    // Only the visible coefficient or intensity fields are checked. Procedures 0, 3 and 4 all take
    // the last branch.
    if (m_Procedure == 1) {
        for (int id : {1311, 1312})
            if (!CheckItemInRange(this, id, "0", "1.5")) return;
    } else if (m_Procedure == 2) {
        if (!CheckItemInRange(this, 1263, "1", "200")) return;
    } else {
        for (int id : {104, 105, 106, 107})
            if (!CheckItemInRange(this, id, "0", "1.5")) return;
    }
    const std::string* texts[8] = {&m_Name, &m_ImperviousC10, &m_PerviousC10, &m_Intensity60Min10Year,
                                   &m_MinorImperviousC, &m_MinorPerviousC, &m_MajorImperviousC, &m_MajorPerviousC};
    // Texts are compared as typed, so 0.9 retyped as 0.90 counts as a change. This runs after the
    // last check, so a refused OK leaves m_Changed at 0.
    for (int i = 0; i < 8; ++i)
        if (*texts[i] != m_TextsAtOpening[i]) m_Changed = 1;
    const int options[5] = {m_Procedure, m_Soil, m_ExtendedChoice, m_TimeAreaChoice, m_Equation};
    for (int i = 0; i < 5; ++i)
        if (options[i] != m_OptionsAtOpening[i]) m_Changed = 1;
    // Index 4 is the place of m_Equation in the options arrays and has to follow if their order
    // changes. The message does not stop the dialog from closing.
    if (m_Equation != m_OptionsAtOpening[4]) AfxMessageBox(kEquationChangeMessage);
    QDialog::accept();
}
