#pragma once
// "Sub-Catchment Data" (resources 10009 and 10104) of a sub-catchment whose model is the Okrim
// model or an initial/continuing-loss model.

#include "hydrology/ui/CatchmentDlgBase.h"

class CSubCatchDlg : public CCatchmentDlgBase {
    Q_OBJECT

public:
    explicit CSubCatchDlg(CCatchmentDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void UpdateControls() override;
    // OK: the checks in order; the dialog stays open on a refusal.
    void accept() override;
    // Leaving the paved or the supplementary percentage completes the others.
    void OnKillfocusPaved();
    void OnKillfocusSupplementary();
    void OnHelp();

private:
    void SaveTimes() override;
    void ShowTimes() override;
    void ChangeLevel(int level) override;

    QLabel* m_TimeCaption = nullptr;
    QLabel* m_LagCaption = nullptr;
    QLabel* m_RoughnessCaption = nullptr;
    std::vector<QWidget*> m_DetailedWidgets;   // flow-path rows: levels 1 and 2
    std::vector<QWidget*> m_GutterWidgets;     // gutter rows: level 2
    std::vector<QLabel*> m_ColumnHeadings;
};

// Makes "CSubCatchDlg", "CCatchmentEmulationDlg" and "CRatCatchmentDlg" available to
// CCatchment::EditData.
void RegisterCatchmentDialogs();
