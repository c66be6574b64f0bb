#pragma once
// "Rational Method Model" (resource 10019, type 4) and "Extended Rational Method Model" (resource
// 10064, type 0): the procedure that gives the runoff coefficients, the coefficients, the Extended
// Rational options and the overland flow equation. The caller copies the values in and, after OK
// with a change, back (CLossModelsDlg::EditRationalModel).

#include <QDialog>

#include <string>

class CRatModelDlg : public QDialog {
    Q_OBJECT

public:
    // type: 4 Rational Method, 0 Extended Rational Method.
    explicit CRatModelDlg(int type, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // Which controls the procedure, soil and Extended Rational choices show.
    void UpdateControls();

    int m_Type;
    std::string m_Name;
    int m_Procedure = 1;           // 0 General, 1 ARR87, 2 AS 3500.3.2003 (3, 4 of old files as General)
    std::string m_ImperviousC10, m_PerviousC10;
    int m_Soil = 0;
    std::string m_Intensity60Min10Year;
    std::string m_MinorImperviousC, m_MinorPerviousC, m_MajorImperviousC, m_MajorPerviousC;
    int m_ExtendedChoice = 0;      // 0 "Updated (October 2007)", 1 "Original"
    int m_TimeAreaChoice = 0;      // 0 separate areas, 1 total area with calibration of Tc
    int m_Equation = 1;
    int m_Changed = 0;

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;

private:
    void Exchange(bool save);
    int ProcedureFromRadios() const;

    std::string m_NameAtOpening;
    std::string m_TextsAtOpening[8];
    int m_OptionsAtOpening[5] = {};
};
