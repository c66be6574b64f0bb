#pragma once
// The dialogs of the pump and the flow-control devices: CPumpDlg, CHydroBrakeDlg, COrificeDlg with
// its COrificeWizard, and CWeirDlg. Each edits the texts of its CDialogData and checks them on OK.

#include "app/ui/EditBoxTable.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;

class CPumpDlg : public QDialog {
public:
    explicit CPumpDlg(CPumpDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void OnPasteTable();

private:
    void ReadControls();
    void WriteControls();
    CPumpDlgData& m_Data;
    CPumpDlgData m_Opening;
};

class CHydroBrakeDlg : public QDialog {
public:
    explicit CHydroBrakeDlg(CHydroBrakeDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void OnPasteData();
    const std::vector<std::string>& HeadLosses() const { return m_HeadLosses; }
    const std::vector<std::string>& Flows() const { return m_Flows; }

private:
    void ReadControls();
    CHydroBrakeDlgData& m_Data;
    std::vector<std::string> m_HeadLosses;
    std::vector<std::string> m_Flows;
    CEditBoxTable m_Table;
    QWidget* m_Graph = nullptr;
};

// The orifice sizing wizard: in no-flow mode (mode 1, opened from the orifice dialog) the first level
// is the no-flow level, in centre-line mode (0, from the detention basin page) the orifice's centre
// line.
class COrificeWizard : public QDialog {
public:
    explicit COrificeWizard(int mode, const std::string& firstText, QWidget* parent = nullptr);
    void accept() override;
    std::string m_FirstText;
    double m_Diameter = 0.0;
    int m_Mode = 0;
};

class COrificeDlg : public QDialog {
public:
    explicit COrificeDlg(COrificeDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void OnSizingWizard();
    // Runs the wizard; a test replaces it.
    std::function<bool(COrificeWizard&)> m_RunWizard;

private:
    void ShowShape();
    COrificeDlgData& m_Data;
    COrificeDlgData m_Opening;
    QButtonGroup* m_Shape = nullptr;
};

class CWeirDlg : public QDialog {
public:
    explicit CWeirDlg(CWeirDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void SetType(int index);

private:
    void UpdateControls();
    CWeirDlgData& m_Data;
    CWeirDlgData m_Opening;
    QButtonGroup* m_Type = nullptr;
    bool m_ParabolicWithheld = false;
};

void RegisterDeviceDialogs();
