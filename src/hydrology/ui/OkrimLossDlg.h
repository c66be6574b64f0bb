#pragma once
// "Horton/OKRIM type hydrological model" (resource 109): the editor of a Horton / Okrim model
// (type 1). It works on copies of the model's values and writes them back on OK.

#include <QDialog>

#include <string>

class COkrimLossModel;

class COkrimLossDlg : public QDialog {
    Q_OBJECT

public:
    explicit COkrimLossDlg(COkrimLossModel& model, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // "Normal (1 to 4)" or "You specify": which soil controls show.
    void UpdateSoilControls();

    int m_Changed = 0;

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;

private:
    void Exchange(bool save);

    COkrimLossModel& m_Model;
    std::string m_Name, m_Paved, m_Supplementary, m_Grassed, m_SoilType, m_Amc[4], m_F0, m_Fc, m_K;
    int m_SoilSource = 0;
    int m_Equation = 1;
};
