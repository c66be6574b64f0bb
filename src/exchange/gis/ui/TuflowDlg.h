#pragma once
// "TUFLOW": the time step of the hydrographs of a TS1 export.

#include <QDialog>

class CTuflowDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTuflowDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    float m_TimeStep = 1.0f;  // control 104, minutes, 0.1 to 10

    // OK: the number and its range; the dialog stays open on a refusal.
    void accept() override;
};

// Makes the dialog available to File / Export / Tuflow TS1 Files.
void RegisterTuflowDialog();
