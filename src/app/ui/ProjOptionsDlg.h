#pragma once
// "Project Options" (resource 10094): the project-wide options of Project / Options.

#include "app/ProjectOptionsData.h"

#include <QDialog>

class CProjOptionsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CProjOptionsDlg(CProjOptionsData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // OK: the exchange, the range checks and the change detection; the dialog stays open on a
    // refusal.
    void accept() override;
    // Cancel acts as OK once the default model was changed.
    void reject() override;

    // Handlers of the controls.
    void OnSelchangeDefaultModel();  // 143
    void OnProgramTimeStep();        // 1247
    void OnUserTimeStep();           // 1248
    void OnEnsembleProcedures();     // 1533
    void OnStormSelection();         // 1619, 1621
    void OnHelp();

private:
    void Exchange(bool save, bool& ok);
    void ShowTimeStepOfUser();

    CProjOptionsData& m_Data;
    // The values the dialog's own controls may change, as they were on opening.
    int m_InitialHiddenOption4 = 0;
    int m_InitialResultIndex = 0;
    int m_InitialCompleteStorms = 0;
    int m_InitialEnsembleMode = 0;
    int m_InitialSelectionMode = 0;
    int m_InitialBasinIndex = 0;
};

// Makes "CProjOptionsDlg" available to Project / Options.
void RegisterProjOptionsDialog();
