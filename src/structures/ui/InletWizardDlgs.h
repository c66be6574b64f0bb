#pragma once
// The windows of the inlet capacity wizards: the HEC-22 wizard's street and swale dialogs
// (CInletInStreetDlg "HEC22 Inlet Capacity Wizard", CInletInSwaleDlg), the sag table wizard
// (CSagWizard1 "Sag Pit Wizard") and the sag pit parameter wizard (CSagWizardDlg "Inlet Capacity
// Parameters for a Sag Pit").

#include "structures/InletWizards.h"
#include "structures/PitDialogData.h"

#include <QDialog>

class CInletInStreetDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { kIdInletType = 1701, kIdGrateGroup = 1710, kIdGrateType = 1711, kIdField = 1720, kIdFieldLabel = 1740 };

    CInletInStreetDlg(CInletInStreetData& data, QWidget* parent = nullptr);
    // Shows the values the dialog last accepted and applies the inlet type's rules.
    void OnInitDialog();
    int DoModal();
    void OnInletTypeChosen(int type);
    void accept() override;

private:
    void ApplyTypeRules(int type);
    CInletInStreetData& m_Data;
};

class CInletInSwaleDlg : public QDialog {
    Q_OBJECT

public:
    enum : int { kIdInletType = 1801, kIdGrateType = 1811, kIdField = 1820, kIdFieldLabel = 1840 };

    CInletInSwaleDlg(CInletInSwaleData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    void OnInletTypeChosen(int type);
    void accept() override;

private:
    CInletInSwaleData& m_Data;
};

class CSagWizard1 : public QDialog {
    Q_OBJECT

public:
    enum : int { kIdPerimeter = 1901, kIdArea = 1902, kIdMaxDepth = 1903 };
    CSagWizard1(CSagWizard1Data& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    void accept() override;

private:
    CSagWizard1Data& m_Data;
};

class CSagWizardDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        kIdLeftSlope = 1951, kIdRightSlope = 1952, kIdCrossSlope = 1953, kIdPerimeter = 1954,
        kIdVcap1 = 1961, kIdVcap2 = 1962, kIdVcap3 = 1963, kIdCalculate = 1970, kIdSaveAndFinish = 1971,
    };
    CSagWizardDlg(CSagWizardData& data, QWidget* parent = nullptr);
    int DoModal();
    void OnCalculate();
    // Any box edited: the results go.
    void OnBoxEdited();

private:
    CSagWizardData& m_Data;
};

// Makes the four wizard windows available under their class names.
void RegisterInletWizardDialogs();
