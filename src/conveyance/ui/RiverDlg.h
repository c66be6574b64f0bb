#pragma once
// The irregular channel dialog (CRiverDlg): name, length, roof, the inverts and the representative
// section of the unsteady models, and the channel's cross-sections one at a time (points, banks,
// Manning's n, distances, coefficients) with a plot of the shown section. It edits the copies of the
// sections in CRiverDlgData; the channel takes them only after "Save and Close" with a change.

#include "app/ui/EditBoxTable.h"
#include "conveyance/IrregularChannel.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QScrollBar;

class CRiverDlg : public QDialog {
    Q_OBJECT

public:
    CRiverDlg(CRiverDlgData& data, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

    void LoadSection(int index);
    // Writes the dialog's values into the shown section; complain shows why it cannot.
    bool StoreSection(bool complain);
    bool ValidateSection();
    // Section navigation: -1 the previous section, +1 the next.
    void OnSectionScroll(int direction);
    void OnAddSection();
    void OnCopySectionPoints();
    void OnDeleteSection();
    void OnPasteSection();
    void OnScaleOffLength();
    void OnKillFocusBank();
    void OnKillFocusPoint();
    void OnHelp();
    int DisplayedSection() const { return m_Displayed; }
    // The points of the shown section as the plot draws them.
    const std::vector<std::string>& XTexts() const { return m_X; }
    const std::vector<std::string>& RLTexts() const { return m_RL; }

private:
    CCrossSection& Displayed() const;
    // The dialog's fields into its members (the point table's visible rows included).
    void ReadFields();
    // The members into the fields.
    void ShowFields();
    int FilledRowCount() const;

    CRiverDlgData& m_Data;
    int m_Displayed = 0;
    std::vector<std::string> m_X;
    std::vector<std::string> m_RL;
    CEditBoxTable m_Points;
    // Values as opened.
    int m_InitialRoofed = 0;
    std::string m_InitialLength, m_InitialUpstream, m_InitialDownstream, m_InitialRepresentative;
    QCheckBox* m_Roofed = nullptr;
    QScrollBar* m_Sections = nullptr;
    QPushButton* m_Cancel = nullptr;
    QPushButton* m_CopyPoints = nullptr;
    QWidget* m_Plot = nullptr;
};

// Makes the dialog available to the irregular channel's edit operation.
void RegisterRiverDialog();
