#pragma once
// The "Overflow Cross Section Data Base" dialog (COverflowXS): one section of the overflow
// cross-section data base at a time, its points, overbanks, Manning's n, flow correction factor and
// safe values, with a drawing of the points being edited. Sections are stored in place when another
// is chosen, one is added and on OK (Esc and closing act as OK).

#include "app/ui/EditBoxTable.h"
#include "overflow/CrossSectionDataBase.h"

#include <QDialog>

#include <string>
#include <vector>

class CCrossSection;
class QButtonGroup;
class QCheckBox;
class QComboBox;

class COverflowXS : public QDialog {
public:
    explicit COverflowXS(COverflowXSData& data, QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

    void OnAddSection();
    void OnDeleteSection();
    void OnChooseSection(int index);
    void OnPaste();
    void OnSafeMode(int mode);
    void OnOverbank();
    int CurrentIndex() const { return m_Index; }
    // The table's texts as the graph draws them.
    const std::vector<std::string>& XTexts() const { return m_X; }
    const std::vector<std::string>& YTexts() const { return m_Y; }
    // Stores the controls into the current section; false, after the message, when refused.
    bool StoreSection();

private:
    void LoadSection();
    void EnableEditing(bool enable);
    // The table's visible edits into the texts (empty rows removed) and the float boxes with their
    // range checks; false when a box is refused.
    bool ReadControls();
    void WriteControls();
    // What the controls hold of the current section, to tell whether anything was typed.
    std::string EditedState() const;
    void UpdateSafeLabels();
    // The counterpart (width for a depth, depth for a width) of one safe value; -1 without a section.
    double Counterpart(double value) const;
    int FilledRows() const;

    COverflowXSData& m_Data;
    CCrossSectionList& m_List;
    int m_Index = -1;
    CCrossSection* m_Section = nullptr;
    std::vector<std::string> m_X;
    std::vector<std::string> m_Y;
    CEditBoxTable m_Table;
    int m_LeftOverbank = 0;
    int m_RightOverbank = 0;
    int m_SafeMode = 0;
    float m_SafeDepthMajor = 0.3f;
    float m_SafeDepthMinor = 0.3f;
    float m_SafeDepthVelocity = 0.6f;
    float m_SafeWidthMajor = -1.0f;
    float m_SafeWidthMinor = -1.0f;
    std::string m_LoadedState;
    QComboBox* m_Names = nullptr;
    QCheckBox* m_Left = nullptr;
    QCheckBox* m_Right = nullptr;
    QButtonGroup* m_Mode = nullptr;
    QWidget* m_Graph = nullptr;
};

void RegisterOverflowXSDialog();
