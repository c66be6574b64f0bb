#pragma once
// "Headwall" (resource 10033): name, entry loss coefficient, overflow level and notes of a headwall.

#include "structures/Headwall.h"

#include <QDialog>

class CHeadwallDlg : public QDialog {
    Q_OBJECT

public:
    // Control identifiers (objectNames).
    static constexpr int kIdName = 1001;
    static constexpr int kIdEntryLoss = 1002;
    static constexpr int kIdOverflowLevel = 1003;
    static constexpr int kIdNotes = 1004;
    static constexpr int kIdHelp = 9;

    CHeadwallDlg(CHeadwallDlgData& data, QWidget* parent = nullptr);
    // Shows the headwall's texts and remembers them.
    void OnInitDialog();
    int DoModal();
    // OK: the name and range checks; the texts go back into the data, with whether any changed.
    void accept() override;
    void OnHelp();

private:
    void Exchange(bool save);

    CHeadwallDlgData& m_Data;
    std::string m_Name, m_Comments, m_EntryLossCoefficient, m_OverflowLevel;
};

// Makes "CHeadwallDlg" available to the headwall's Edit Data.
void RegisterHeadwallDialog();
