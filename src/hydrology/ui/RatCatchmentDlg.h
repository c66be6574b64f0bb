#pragma once
// "Sub-Catchment Data (Rational Method)" (resource 10039) of a sub-catchment whose model is the
// Rational or the Extended Rational Method.

#include "hydrology/ui/CatchmentDlgBase.h"

class CRatCatchmentDlg : public CCatchmentDlgBase {
    Q_OBJECT

public:
    explicit CRatCatchmentDlg(CCatchmentDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void UpdateControls() override;
    void accept() override;
    void OnHelp();

private:
    void SaveTimes() override;
    void ShowTimes() override;
    bool Roofs() const;

    QLabel* m_TimeCaption = nullptr;
    QLabel* m_RoofedHeading = nullptr;
    QLabel* m_ImperviousHeading = nullptr;
    QLabel* m_PerviousHeading = nullptr;
    std::vector<QWidget*> m_TimeWidgets;
    std::vector<QWidget*> m_DetailedWidgets;
    std::vector<QWidget*> m_GutterWidgets;
};
