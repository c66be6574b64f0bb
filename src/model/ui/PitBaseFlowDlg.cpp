/*
 * Lets the user edit the base flow of a node directly in the caller's data object. DoModal fills
 * the controls through OnInitDialog before the dialog runs, and accept writes back only once the
 * entry has passed its checks. Cancel is left to QDialog, so the data then keep their opening
 * values and a cleared changed flag.
 */
#include "model/ui/PitBaseFlowDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

CPitBaseFlowDlg::CPitBaseFlowDlg(CPitBaseFlowData& data, QWidget* parent) : QDialog(parent), m_Data(data)
{
    setObjectName("CPitBaseFlowDlg");
    setWindowTitle("Baseflow into Pit");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(this, "Baseflow"), 0, 0);
    grid->addWidget(NewEdit(this, kIdBaseFlow), 0, 1);
    grid->addWidget(NewLabel(this, "cu.m/s"), 0, 2);
    layout->addLayout(grid);
    QGroupBox* group = NewGroup(this, "Flow enters", kIdFlowEntersGroup);
    auto* groupLayout = new QVBoxLayout(group);
    NewRadioGroup(group, {{"Inside the pit", kIdInsidePit}, {"At the surface", kIdAtSurface}}, groupLayout);
    layout->addWidget(group);
    layout->addLayout(NewOkCancelRow(this, kIdHelp, "&Help", [] { HelpService().OpenHelpPage(HelpPage::kBaseflow); }));
    ArrangeDialog(this);
}

void CPitBaseFlowDlg::OnInitDialog()
{
    // The opening values are kept before anything is edited, because accept compares against them.
    m_OpenFlow = m_Data.m_BaseFlow;
    m_OpenEnters = m_Data.m_FlowEnters;
    m_Data.m_Changed = 0;
    if (!m_Data.m_IsPit) {
        ShowItem(this, kIdFlowEntersGroup, false);
        setWindowTitle("Baseflow into node");
    }
    CDataExchange dx{false, this};
    ExchangeFloat(&dx, kIdBaseFlow, m_Data.m_BaseFlow);
    ExchangeRadio(&dx, {kIdInsidePit, kIdAtSurface}, m_Data.m_FlowEnters);
}

int CPitBaseFlowDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPitBaseFlowDlg::accept()
{
    CDataExchange dx{true, this};
    // The entry goes into a local first, so a refused value leaves the caller's data as they were
    // and the dialog open.
    float flow = 0.0f;
    if (!ExchangeFloat(&dx, kIdBaseFlow, flow) || !CheckFloatRange(&dx, kIdBaseFlow, flow, 0.0f, 9999.0f)) return;
    // For a plain node the hidden buttons are not read and the stored choice passes through.
    int enters = m_Data.m_FlowEnters;
    if (m_Data.m_IsPit) ExchangeRadio(&dx, {kIdInsidePit, kIdAtSurface}, enters);
    m_Data.m_BaseFlow = flow;
    m_Data.m_FlowEnters = enters;
    // Typing 0.7 over an opening 0.5 and going back to 0.5 before OK gives 0.
    m_Data.m_Changed = flow != m_OpenFlow || enters != m_OpenEnters ? 1 : 0;
    QDialog::accept();
}
