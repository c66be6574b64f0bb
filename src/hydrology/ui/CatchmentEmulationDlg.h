#pragma once
// "Sub-Catchment Data" (resource 10030) of a sub-catchment whose model is a storage-routing model
// (RORB, WBNM, RAFTS layouts) or the runoff-coefficient model.

#include "hydrology/ui/CatchmentDlgBase.h"

class CCatchmentEmulationDlg : public CCatchmentDlgBase {
    Q_OBJECT

public:
    explicit CCatchmentEmulationDlg(CCatchmentDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void UpdateControls() override;
    void accept() override;
    void OnHelp();

private:
    QLabel* m_SlopeCaption = nullptr;
    QLabel* m_ManningCaption = nullptr;
};
