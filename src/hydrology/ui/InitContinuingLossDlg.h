#pragma once
// "Initial Loss - Continuing Loss Model" (resource 110, type 2) and "Initial Loss - Continuing Loss
// Model with NSW OEH data" (resource 10103, type 9): the editor of an initial loss - continuing loss
// model. It works on texts copied from the model and writes them back on OK.

#include <QDialog>

#include <string>

class CContinuingLossModel;

class CInitContinuingLossDlg : public QDialog {
    Q_OBJECT

public:
    CInitContinuingLossDlg(CContinuingLossModel& model, int resource, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // "Paste ->" (107): the burst initial-loss table from the clipboard.
    void OnPasteBurstLosses();

    int m_Changed = 0;

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;

private:
    void Exchange(bool save);

    CContinuingLossModel& m_Model;
    int m_Resource;
    std::string m_Name, m_ImperviousInitial, m_ImperviousContinuing, m_PerviousInitial, m_PerviousContinuing;
    int m_Equation = 1;
};
