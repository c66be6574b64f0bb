#pragma once
// "Outlet Node" (resource 10002): name, surface level and comments of a node at an outlet of the
// network, and for every storm of the storm list in use its downstream condition: free discharge
// (-999) or a constant water level, with help to set one value for every storm of an ARI or AEP.

#include "model/NodeDialogData.h"

#include <QDialog>

#include <string>
#include <vector>

class CStorm;

class COutletNodeDlg : public QDialog {
    Q_OBJECT

public:
    COutletNodeDlg(COutletNodeDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    void accept() override;
    void reject() override;
    // The storm scroll bar: -1 the previous storm, +1 the next.
    void OnVScroll(int direction);
    void OnFreeDischarge();
    void OnConstantLevel();
    void OnHelp();

    bool StoreCurrentStorm();
    void ApplyToStormGroup();
    void ShowCurrentStorm();

    int m_CurrentStormNumber = 1;
    int m_StormCount = 0;
    std::vector<float> m_Levels;  // working copy, storm count + 1 entries

private:
    void Exchange(bool save);
    void ShowLevelControls(bool show);
    CStorm* StormAt(int number) const;  // 1-based

    COutletNodeDlgData& m_Data;
    std::string m_Name, m_SurfaceLevel, m_Comments, m_StormName, m_WaterLevel;
    int m_OutletChoice = 0;
    CStorm* m_CurrentStorm = nullptr;
    int m_DateWarningGiven = 0;
};
