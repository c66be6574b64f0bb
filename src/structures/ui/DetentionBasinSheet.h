#pragma once
// The property sheet "Detention Basin": the data page CDetentionBasinDlg (the current form "Data",
// or the older form "Detention Basin" with the conduit fields), the initial water level page
// CDetnBasinInitWLDlg (current form only) and the infiltration page CInfiltrationPage, or
// CInfiltrationPageNA when the basins store volumes. The pages edit CDetentionBasinSheetData; the
// basin takes the values back in CDetentionBasin::EditData.

#include "app/ui/EditBoxTable.h"
#include "app/ui/PageSheet.h"
#include "structures/BasinDialogData.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QTabWidget;
class COrificeWizard;

class CDetentionBasinDlg : public QWidget {
public:
    CDetentionBasinDlg(CDetentionBasinSheetData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();
    void OnOutletType(int type);
    void OnHighEarlyDischarge();
    void OnFamilyChosen();
    void OnPasteTable();
    void OnSizingWizard();
    CEditBoxTable& Table() { return m_Table; }
    // Runs the orifice sizing wizard; a test replaces it.
    std::function<bool(COrificeWizard&)> m_RunWizard;

private:
    void ShowForType(int type);
    void Exchange(bool save);
    void MarkModified() { m_Data.m_DataModified = 1; }
    CDetentionBasinSheetData& m_Data;
    CEditBoxTable m_Table;
    bool m_Initialised = false;   // set once the controls show the data
};

class CDetnBasinInitWLDlg : public QWidget {
public:
    CDetnBasinInitWLDlg(CDetentionBasinSheetData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();

private:
    CDetentionBasinSheetData& m_Data;
    int m_OpenMode = 0;
    std::string m_OpenMinor, m_OpenMajor;
};

class CInfiltrationPage : public QWidget {
public:
    CInfiltrationPage(CDetentionBasinSheetData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();
    void ApplyPermeability();
    CEditBoxTable& Table() { return m_Table; }

private:
    CDetentionBasinSheetData& m_Data;
    CEditBoxTable m_Table;
    int m_OpenFloor = 0, m_OpenWalls = 0;
    float m_OpenConductivity = 0.0f;
    std::vector<std::string> m_OpenLevels, m_OpenPerimeters;
};

class CInfiltrationPageNA : public QWidget {
public:
    explicit CInfiltrationPageNA(QWidget* parent);
};

class CDetentionBasinSheet : public CPageSheet {
public:
    explicit CDetentionBasinSheet(CDetentionBasinSheetData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;
    CDetentionBasinDlg* DataPage() const { return m_DataPage; }
    CDetnBasinInitWLDlg* InitialLevelPage() const { return m_InitPage; }
    CInfiltrationPage* Infiltration() const { return m_Infiltration; }

protected:
    bool LeavePage(QWidget* page) override;
    void OnPageShown(QWidget* page) override;

private:
    CDetentionBasinDlg* m_DataPage = nullptr;
    CDetnBasinInitWLDlg* m_InitPage = nullptr;
    CInfiltrationPage* m_Infiltration = nullptr;
    bool m_Visited[3] = {true, false, false};
};

void RegisterDetentionBasinSheet();
