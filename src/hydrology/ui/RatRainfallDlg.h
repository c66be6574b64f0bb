#pragma once
// "Rainfall Data for Rational Method" (resource 10014): the ARIs and design intensities of the
// minor and major storms under the 1987 IFD data.

#include "hydrology/RationalRainfallData.h"

#include <QDialog>

class CRatRainfallDlg : public QDialog {
    Q_OBJECT

public:
    explicit CRatRainfallDlg(CRatRainfallData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // OK: the checks of each column with an ARI; the dialog stays open on a refusal.
    void accept() override;
    void OnCurrentIfds();   // 151
    void OnArrWizard();     // 1292
    void OnHelp();

private:
    void Exchange(bool save);
    CRatRainfallData& m_Data;
    CRatRainfallData m_Initial;
};

// Makes "CRatRainfallDlg" available to the rainfall-data command.
void RegisterRatRainfallDialog();
