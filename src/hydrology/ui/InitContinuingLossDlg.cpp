/*
 * Builds and runs the editor of a continuing-loss model in two forms chosen by a resource number,
 * one of them with a pasted table in place of the single pervious initial loss. DoModal loads the
 * members and controls through OnInitDialog before the event loop starts; accept reads the
 * controls back, checks them and then writes to the model by reference. Cancel leaves the model
 * untouched, since nothing before the end of accept writes to it. The caller reads m_Changed
 * together with the result.
 */
#include "hydrology/ui/InitContinuingLossDlg.h"
#include "platform/HelpPages.h"

#include "app/ui/DialogExchange.h"
#include "app/ui/DialogLayout.h"
#include "hydrology/LossModel.h"
#include "hydrology/ui/LossModelEditing.h"
#include "platform/Services.h"

#include <QLabel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both forms give their fields the same control numbers (169 to 172 and 176), so Exchange serves
// either one. The model is kept by reference and must outlive the dialog.
CInitContinuingLossDlg::CInitContinuingLossDlg(CContinuingLossModel& model, int resource, QWidget* parent)
    : QDialog(parent), m_Model(model), m_Resource(resource)
{
    // The layout follows the resource while accept tests the model's type, so 10103 has to go with
    // a model of type 9, as EditIlClModel passes it.
    const bool oeh = resource == 10103;
    setObjectName("CInitContinuingLossDlg");
    setWindowTitle(oeh ? "Initial Loss - Continuing Loss Model with NSW OEH data" : "Initial Loss - Continuing Loss Model");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    FitFieldToLength(AddLabelledEdit(grid, 0, "Model Name", 176), kElementNameLength);
    AddLabelledEdit(grid, 1, oeh ? "Effective Impervious Area Initial Loss (mm)" : "Impervious Area Initial Loss (mm)", 169);
    AddLabelledEdit(grid, 2,
                    oeh ? "Effective Impervious Area Continuing Loss (mm/hr)" : "Impervious Area Continuing Loss (mm/hr)",
                    170);
    if (oeh) {
        grid->addWidget(NewLabel(this, "Remaining Area Initial Loss Data"), 3, 0);
        QPushButton* paste = NewButton(this, "Paste ->", 107);
        connect(paste, &QPushButton::clicked, this, [this] { OnPasteBurstLosses(); });
        grid->addWidget(paste, 4, 0);
        QPlainTextEdit* table = NewMultiEdit(this, 171);
        // Read-only, so new text enters through OnPasteBurstLosses, which tests its format first.
        table->setReadOnly(true);
        table->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Spans rows 3 and 4 beside the label and the paste button, which is why the next field
        // goes to row 5.
        grid->addWidget(table, 3, 1, 2, 1);
        AddLabelledEdit(grid, 5, "Remaining Area Continuing Loss (mm/h)", 172);
    } else {
        AddLabelledEdit(grid, 3, "Pervious Area Initial Loss (mm)", 171);
        AddLabelledEdit(grid, 4, "Pervious Area Continuing Loss (mm/hr)", 172);
    }
    AddOverlandFlowGroup(this, layout);
    if (oeh) {
        layout->addWidget(NewLabel(this,
            "Note:\n1.  The Remaining Area is usually the Indirectly Connected Area composed of impervious and pervious "
            "areas interacting with each other.  Or it could be a separate pervious area such as parks, ovals, bushland "
            "etc. having a different initial loss.\n2.  Total Area = Effective Impervious Area + Remaining Area."));
    }
    layout->addLayout(NewOkCancelRow(this, 173, "&Help", [] { OpenModelHelp(HelpPage::kIlClModel); }));
    ArrangeDialog(this);
}

// One list of pairs serves both directions: false fills the controls, true reads them. A new field
// needs an entry here as well as in OnInitDialog and accept, or its edits are lost.
void CInitContinuingLossDlg::Exchange(bool save)
{
    CDataExchange dx{save, this};
    ExchangeText(&dx, 176, m_Name);
    ExchangeText(&dx, 169, m_ImperviousInitial);
    ExchangeText(&dx, 170, m_ImperviousContinuing);
    ExchangeText(&dx, 171, m_PerviousInitial);
    ExchangeText(&dx, 172, m_PerviousContinuing);
    ExchangeRadio(&dx, {133, 134}, m_Equation);
}

void CInitContinuingLossDlg::OnInitDialog()
{
    m_Name = m_Model.m_Name;
    m_ImperviousInitial = m_Model.m_ImperviousInitialLoss;
    m_ImperviousContinuing = m_Model.m_ImperviousContinuingLoss;
    m_PerviousInitial = m_Model.m_PerviousInitialLoss;
    m_PerviousContinuing = m_Model.m_PerviousContinuingLoss;
    m_Equation = m_Model.m_OverlandFlowEquation;
    m_Changed = 0;
    Exchange(false);
}

int CInitContinuingLossDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CInitContinuingLossDlg::OnPasteBurstLosses()
{
    const std::optional<std::string> text = ClipboardService().GetText();
    if (!text) {
        AfxMessageBox("The clipboard is empty.  Please copy data to the clipboard from ARR data hub.", MB_OK, "Error");
        return;
    }
    // Both marks must be present, the section tag and the column heads from 50 down to 1;
    // otherwise the table keeps its earlier content. The whole clipboard text is stored, not just
    // the part that matched.
    if (text->find("[BURSTIL]") != std::string::npos && text->find("),50,20,10,5,2,1") != std::string::npos) {
        SetItemText(this, 171, *text);
        // Set at once, so a paste counts as a change even when the table equals the model's. After
        // Cancel the caller ignores it.
        m_Changed = 1;
        return;
    }
    AfxMessageBox("Data format is not recognised.  Please copy Probability Neutral Burst Initial Loss data from ARR "
                  "data hub and try again.",
                  MB_OK, "Error");
}

void CInitContinuingLossDlg::accept()
{
    Exchange(true);
    // The checks stop at the first refusal, before anything is written, so the model is not left
    // half updated. Its name is still the one at opening here.
    if (!CheckEditedModelName(this, m_Model.m_Name)) return;
    if (!CheckItemInRange(this, 169, "0", "100")) return;
    // For type 9 control 171 holds a whole table, not one number, so the range check does not
    // apply.
    if (m_Model.m_Type != 9 && !CheckItemInRange(this, 171, "0", "100")) return;
    if (!CheckItemInRange(this, 170, "0", "10")) return;
    if (!CheckItemInRange(this, 172, "0", "10")) return;
    // Texts are compared, not numbers: "10" retyped as "10.0" counts as a change. This has to come
    // before the assignments below, after which both sides would be equal.
    if (m_Name != m_Model.m_Name || m_ImperviousInitial != m_Model.m_ImperviousInitialLoss ||
        m_ImperviousContinuing != m_Model.m_ImperviousContinuingLoss ||
        m_PerviousInitial != m_Model.m_PerviousInitialLoss ||
        m_PerviousContinuing != m_Model.m_PerviousContinuingLoss || m_Equation != m_Model.m_OverlandFlowEquation)
        m_Changed = 1;
    m_Model.m_Name = m_Name;
    m_Model.m_ImperviousInitialLoss = m_ImperviousInitial;
    m_Model.m_ImperviousContinuingLoss = m_ImperviousContinuing;
    m_Model.m_PerviousInitialLoss = m_PerviousInitial;
    m_Model.m_PerviousContinuingLoss = m_PerviousContinuing;
    // Needs the model's old equation, so it stands before the assignment. The message only
    // informs; the change goes ahead.
    if (m_Equation != m_Model.m_OverlandFlowEquation) AfxMessageBox(kEquationChangeMessage);
    m_Model.m_OverlandFlowEquation = m_Equation;
    QDialog::accept();
}
