/*
 * Builds and runs the sub-catchment dialog for storage-routing and runoff-coefficient models on
 * top of the shared base dialog. The constructor creates the controls, OnInitDialog chooses which
 * models may be offered, and UpdateControls shows the fields the current model needs. On OK the
 * texts are saved first, then checked, and the dialog closes once the checks have passed.
 */
#include "hydrology/ui/CatchmentEmulationDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "platform/Services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// A missing model gives -1, which matches none of the type numbers compared here.
int ModelType(const CLossModel* model) { return model ? model->m_Type : -1; }

} // namespace

CCatchmentEmulationDlg::CCatchmentEmulationDlg(CCatchmentDlgData& data, QWidget* parent) : CCatchmentDlgBase(data, parent)
{
    setObjectName("CCatchmentEmulationDlg");
    setWindowTitle("Sub-Catchment Data");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    AddLabelledEdit(grid, 0, "Sub-catchment name", 176)->setMaxLength(40);
    AddLabelledEdit(grid, 1, "Area (ha)", 244);
    AddLabelledEdit(grid, 2, "Impervious Area (% of total)", 1366);
    m_SlopeCaption = NewLabel(this, "Depends on Model");
    grid->addWidget(m_SlopeCaption, 3, 0);
    grid->addWidget(NewEdit(this, 1367), 3, 1);
    m_ManningCaption = NewLabel(this, "Manning's n");
    grid->addWidget(m_ManningCaption, 4, 0);
    grid->addWidget(NewEdit(this, 1369), 4, 1);
    layout->addLayout(grid);
    layout->addLayout(NewModelChoiceRow("Default model"));
    layout->addWidget(NewLabel(this, "Comment"));
    layout->addWidget(NewMultiEdit(this, 141));
    layout->addLayout(NewButtonRow([this] { OnHelp(); }));
    ArrangeDialog(this);
}

void CCatchmentEmulationDlg::OnInitDialog()
{
    const CLossModel* defaultModel = g_DefaultHydrologicalModel;
    const bool rationalDefault = ModelType(defaultModel) == 4;
    const int routingType = RunoffRoutingLayoutType(g_RunoffRoutingLayout);
    // The offer depends on the default model: type 4 as default admits types 4 and 0, otherwise
    // types 0, 1 and 2 plus the type of the current routing layout. A negative layout type means
    // there is none to add.
    FillModelList([&](const CLossModel* m) {
        if (rationalDefault) return m->m_Type == 4 || m->m_Type == 0;
        return (routingType >= 0 && m->m_Type == routingType) || m->m_Type == 0 || m->m_Type == 1 || m->m_Type == 2;
    });
    CCatchmentDlgBase::OnInitDialog();
}

void CCatchmentEmulationDlg::UpdateControls()
{
    const int type = ModelType(m_Data.m_Model);
    const bool rafts = type == 8;
    // Slope and Manning's n go into the RAFTS storage coefficient; the RORB and WBNM calculations
    // make no use of them, so their fields are hidden.
    const bool hidden = type == 6 || type == 7;
    if (rafts) m_SlopeCaption->setText("Sub Catchment Slope (%)");
    m_SlopeCaption->setVisible(!hidden);
    m_ManningCaption->setVisible(!hidden);
    ShowItem(this, 1367, !hidden);
    ShowItem(this, 1369, !hidden);
    ShowItem(this, 257, m_Data.m_OwnModel != 0);
}

void CCatchmentEmulationDlg::accept()
{
    // Saving comes first because CheckName reads the saved text. A failed check returns without
    // closing, so the user can correct the entry.
    ExchangeTexts(true);
    if (!CheckName(" is already used.  Please specify a different catchment name.")) return;
    if (!CheckModelChosen("Default Model button.")) return;
    if (!CheckRange(244, "0.0001", "99999") || !CheckRange(1366, "0", "100")) return;
    // The limits suit RaftsStorageCoefficient: a slope of at least 0.01 keeps the coefficient
    // above zero, and 0.01 to 0.1 is the span of its roughness table.
    if (ModelType(m_Data.m_Model) == 8 && (!CheckRange(1367, "0.01", "30") || !CheckRange(1369, "0.01", "0.1"))) return;
    DetectChanges();
    QDialog::accept();
}

void CCatchmentEmulationDlg::OnHelp()
{
    switch (ModelType(m_Data.m_Model)) {
    case 6: HelpService().OpenHelpPage(HelpPage::kRorbLayout); break;
    case 7: HelpService().OpenHelpPage(HelpPage::kWbnmLayout); break;
    case 8: HelpService().OpenHelpPage(HelpPage::kRaftsLayout); break;
    default: HelpService().OpenHelpPage(HelpPage::kIntroduction); break;
    }
}
