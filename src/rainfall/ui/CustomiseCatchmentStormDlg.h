#pragma once
// "Customise storms for this sub-catchment": the time lag and rainfall multiplier of a sub-catchment
// and, for each run position of the minor and of the major storms, the storm of g_StormList it takes.

#include "rainfall/StormDialogData.h"

#include <QDialog>

class CCustomiseCatchmentStormDlg : public QDialog {
    Q_OBJECT

public:
    CCustomiseCatchmentStormDlg(CCatchmentStormChoiceData& data, QWidget* parent = nullptr);
    void accept() override;
    // Radio buttons 131 and 1217: the rows switch to the minor (false) or major (true) choices.
    void ShowChoices(bool major);

private:
    void SaveRows();
    void ShowRows();
    CCatchmentStormChoiceData& m_Data;
    int m_MinorChoices[kRunStormChoices];
    int m_MajorChoices[kRunStormChoices];
    int m_ShowingMajor = 0;
};
