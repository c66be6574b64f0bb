#pragma once
// The pit data base editor of the current format: "Pit Data Base" (CPitDialog) with its families
// and sizes, the family name dialog "Pit Type" (CPitTypeName) and the size sheet "Pit Properties"
// (CPitSizeSheet: CPitProperties, COnGradeCapacity, CSagCapacity).

#include "app/ui/EditBoxTable.h"
#include "structures/PitDataBaseEditing.h"

#include <QDialog>
#include <QWidget>

class QListWidget;
class QTabWidget;

class CPitDialog : public QDialog {
    Q_OBJECT

public:
    enum : int {
        kIdFamilies = 1301, kIdSizes = 1302,
        kIdFamilyAdd = 1303, kIdFamilyRemove = 1304, kIdFamilyProperties = 1305,
        kIdSizeAdd = 1306, kIdSizeRemove = 1307, kIdSizeProperties = 1308, kIdHelp = 1309, kIdNote = 1310,
    };

    CPitDialog(CPitDialogData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    void OnFamilySelected(int position);
    void OnFamilyAdd();
    void OnFamilyProperties();
    void OnFamilyRemove();
    void OnSizeAdd();
    void OnSizeProperties();
    void OnSizeRemove();

    int SelectedFamily() const { return m_Family; }
    QListWidget* FamilyList() const { return m_Families; }
    QListWidget* SizeList() const { return m_Sizes; }

private:
    void Refresh();
    void FillSizes();
    CPitFamily* Family() const;

    CPitDialogData& m_Data;
    QListWidget* m_Families = nullptr;
    QListWidget* m_Sizes = nullptr;
    int m_Family = -1;
    int m_DeleteConfirmed = 0;
};

class CPitTypeName : public QDialog {
    Q_OBJECT

public:
    enum : int { kIdName = 1350 };
    CPitTypeName(CPitTypeNameData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;

private:
    CPitTypeNameData& m_Data;
};

// A capacity table page: "On Grade Data" or "Sag Data".
class CCapacityPage : public QWidget {
    Q_OBJECT

public:
    enum : int { kIdColumn1 = 1410, kIdColumn2 = 1420, kIdRowNumber = 1430, kIdScroll = 1440,
                 kIdPaste = 1441, kIdCopy = 1442, kIdWizard = 1443 };

    // The caller's arrays; rows and modified are the sheet's counters of this table.
    CCapacityPage(QWidget* parent, std::vector<std::string>& column1, std::vector<std::string>& column2, int& rows,
                  int& modified);
    void OnInitDialog();
    // Reads the table: an edit or a new count of filled rows sets the modified flag.
    void ReadTable();
    void ShowTable();
    void OnPasteData();
    void OnCopyData();
    // Puts generated rows in place of the whole table and shows it.
    void SetRows(const std::vector<std::pair<std::string, std::string>>& rows);
    virtual bool OnKillActive() = 0;
    CEditBoxTable& Table() { return m_Table; }

protected:
    std::vector<std::string>& m_Column1;
    std::vector<std::string>& m_Column2;
    int& m_Rows;
    int& m_Modified;
    CEditBoxTable m_Table;
    // The first two rows filled in both columns, else the message.
    bool FirstTwoRowsFilled();
};

class COnGradeCapacity : public CCapacityPage {
    Q_OBJECT

public:
    explicit COnGradeCapacity(QWidget* parent, CPitSizeSheetData& data);
    bool OnKillActive() override;
    void OnHec22Wizard();
};

class CSagCapacity : public CCapacityPage {
    Q_OBJECT

public:
    explicit CSagCapacity(QWidget* parent, CPitSizeSheetData& data);
    bool OnKillActive() override;
    void OnTableWizard();
};

class CPitProperties : public QWidget {
    Q_OBJECT

public:
    enum : int { kIdName = 1401, kIdComments = 1402 };
    CPitProperties(QWidget* parent, CPitSizeSheetData& data);
    void OnInitDialog();
    bool OnKillActive();

private:
    CPitSizeSheetData& m_Data;
    std::string m_OpenName, m_OpenComment;
};

class CPitSizeSheet : public QDialog {
    Q_OBJECT

public:
    CPitSizeSheet(CPitSizeSheetData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;
    bool SetActivePage(int index);

    CPitProperties* General() { return m_General; }
    COnGradeCapacity* OnGrade() { return m_OnGrade; }
    CSagCapacity* Sag() { return m_Sag; }
    QTabWidget* Tabs() { return m_Tabs; }

private:
    bool LeavePage(int index);

    CPitSizeSheetData& m_Data;
    QTabWidget* m_Tabs = nullptr;
    CPitProperties* m_General = nullptr;
    COnGradeCapacity* m_OnGrade = nullptr;
    CSagCapacity* m_Sag = nullptr;
    int m_Current = 0;
    bool m_Switching = false;
    bool m_Visited[3] = {true, false, false};
};
