#pragma once
// "Node" (resource 141): name, surface level, comments, base flow and own inflow hydrograph of a
// plain node.

#include "model/NodeDialogData.h"

#include <QDialog>

class CNodeDlg : public QDialog {
    Q_OBJECT

public:
    CNodeDlg(CNodeDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // OK: the name's checks; the values go back into the data.
    void accept() override;
    // Buttons 10 "&Baseflow..." and 11 "&Inflow Hydrograph...".
    void OnBaseflow();
    void OnInflowHydrograph();

private:
    void Exchange(bool save);
    void AfterSubDialogChange();

    CNodeDlgData& m_Data;
    std::string m_Name, m_SurfaceLevel, m_Comments;
    int m_DateWarningGiven = 0;
};

// Makes "CNodeDlg", "COutletNodeDlg" and the node inflow dialogs ("CPitBaseFlowDlg",
// "CPitHydrographDlg") available to the nodes' Edit Data.
void RegisterNodeDialogs();

// Text of the warning on a name that a spreadsheet would read as a date; the plain node's text
// says "Exel", the outlet node's "Excel".
std::string DateLikeNameWarning(const char* spreadsheet);
