#pragma once
// "Baseflow into Pit" ("Baseflow into node" for a plain node): the constant base flow of a node and,
// for a pit, where it enters.

#include "model/NodeDialogData.h"

#include <QDialog>

class CPitBaseFlowDlg : public QDialog {
    Q_OBJECT

public:
    // Control identifiers.
    enum : int { kIdBaseFlow = 1099, kIdFlowEntersGroup = 1100, kIdInsidePit = 1101, kIdAtSurface = 1102, kIdHelp = 9 };

    CPitBaseFlowDlg(CPitBaseFlowData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // OK: the flow must lie between 0 and 9999; the changed flag tells whether anything differs
    // from the opening values.
    void accept() override;

private:
    CPitBaseFlowData& m_Data;
    float m_OpenFlow = 0.0f;
    int m_OpenEnters = -1;
};
