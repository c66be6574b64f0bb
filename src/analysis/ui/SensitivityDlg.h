#pragma once
// "Sensitivity Testing": the five percentage changes with which the sensitivity run repeats the
// major-storm analysis. The texts are taken as typed; OK hands them back in CSensitivityData.

#include "analysis/RunCommands.h"

#include <QDialog>

class CSensitivityDlg : public QDialog {
public:
    enum : int {
        kIdPavedArea = 144, kIdSupplementaryArea = 103, kIdGrassedArea = 145, kIdPavedTime = 105,
        kIdGrassedTime = 106, kIdHelp = 9,
    };
    explicit CSensitivityDlg(CSensitivityData& data, QWidget* parent = nullptr);
    // Shows the data's texts.
    void OnInitDialog();
    int DoModal();
    // OK: the texts into the data, then the dialog closes.
    void accept() override;

private:
    void Exchange(bool save);
    CSensitivityData& m_Data;
};

// Makes the dialog available to command 32902 ("CSensitivityDlg").
void RegisterSensitivityDialog();
