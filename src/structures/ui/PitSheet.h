#pragma once
// The property sheet "Drainage Pit" of the current pit data format: the main page CPitDlgNew ("Pit
// Properties"), the pond page CPitUnsteadyDlg ("Pond Properties", sag pits) and the pressure-change
// page CQudmDlg ("QUDM", sag and on-grade pits). The pages edit CPitSheetData; the pit takes the
// values back in CPit::EditData.

#include "app/ui/EditBoxTable.h"
#include "structures/PitDialogData.h"

#include <QDialog>
#include <QWidget>

#include <string>

class QTabWidget;
class CPitSheet;

class CPitDlgNew : public QWidget {
    Q_OBJECT

public:
    enum : int {
        kIdSag = 1001, kIdOnGrade = 1002, kIdIlludas = 1003,
        kIdName = 1010, kIdSurface = 1011, kIdFamily = 1012, kIdFamilyLabel = 1013, kIdSize = 1014, kIdSizeLabel = 1015,
        kIdKu = 1016,
        kIdPartFullGroup = 1020, kIdNominal = 1021, kIdQudm = 1022, kIdSameKu = 1023, kIdMultiply = 1024,
        kIdNominalBox = 1025, kIdFactorBox = 1026,
        kIdLid = 1030, kIdPitIsGroup = 1031, kIdNew = 1032, kIdExisting = 1033,
        kIdBlockingGroup = 1034, kIdBlockingDefault = 1035, kIdBlockingOwn = 1036, kIdBlockingBox = 1037,
        kIdUnblockedLabel = 1038,
        kIdFallGroup = 1040, kIdFallDefault = 1041, kIdFallOwn = 1042, kIdFallBox = 1043,
        kIdNotes = 1044, kIdBaseflow = 1050, kIdHydrograph = 1051,
    };

    CPitDlgNew(CPitSheetData& data, CPitSheet* sheet);
    // Fills the controls and applies the kind and part-full rules (may ask the nominal-loss question).
    void OnInitDialog();
    // The checks of leaving the page; false keeps the page.
    bool OnKillActive();
    void OnKindChosen(int kind);
    void OnNominalLossChosen();
    void OnFamilyChosen();
    void OnBaseflow();
    void OnInflowHydrograph();
    int Kind() const;

private:
    void FillFamilies();
    void FillSizes(int family);
    void ApplyKindRules(int kind);
    void ExchangeFields(bool save);

    CPitSheetData& m_Data;
    CPitSheet* m_Sheet;
    CPitSheetData m_Open;           // the values the page was filled with
    bool m_PartFullHidden = false;
    int m_DateWarningGiven = 0;
};

class CPitUnsteadyDlg : public QWidget {
    Q_OBJECT

public:
    enum : int {
        kIdSpillDepth = 1101, kIdSpillVolume = 1102, kIdMinorDepth = 1103, kIdMajorDepth = 1104,
        kIdSimple = 1105, kIdTable = 1106,
        kIdElevation = 1110, kIdArea = 1120, kIdRowNumber = 1130, kIdScroll = 1140, kIdPaste = 1141,
        kIdElevationHeader = 1142, kIdAreaHeader = 1143, kIdNote = 1144,
    };

    CPitUnsteadyDlg(CPitSheetData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();
    void ApplyGeometryRule();
    void OnPasteTableData();
    CEditBoxTable& Table() { return m_Table; }

private:
    CPitSheetData& m_Data;
    CEditBoxTable m_Table;
    std::string m_Open[4];
    int m_OpenChoice = 0;
    std::vector<std::string> m_OpenElevations, m_OpenAreas;
};

class CQudmDlg : public QWidget {
    Q_OBJECT

public:
    enum : int { kIdAligned = 1501, kIdMisaligned = 132, kIdWidth = 179, kIdLocked = 1649 };

    CQudmDlg(CPitSheetData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();

private:
    CPitSheetData& m_Data;
};

class CPitSheet : public QDialog {
    Q_OBJECT

public:
    explicit CPitSheet(CPitSheetData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;

    // The kind rules' part: the pond page in the sheet (after the main page) or not.
    void ShowPondPage(bool show);
    bool HasPondPage() const;
    int PageCount() const;

    CPitDlgNew* MainPage() { return m_Main; }
    CPitUnsteadyDlg* PondPage() { return m_Pond; }
    CQudmDlg* QudmPage() { return m_Qudm; }
    QTabWidget* Tabs() { return m_Tabs; }
    // Shows the page, after the page being left accepted the move; false when it refused.
    bool SetActivePage(QWidget* page);

private:
    bool LeavePage(QWidget* page);
    void OnHelp();

    CPitSheetData& m_Data;
    QTabWidget* m_Tabs = nullptr;
    CPitDlgNew* m_Main = nullptr;
    CPitUnsteadyDlg* m_Pond = nullptr;
    CQudmDlg* m_Qudm = nullptr;
    QWidget* m_Current = nullptr;
    bool m_Switching = false;
    bool m_PondVisited = false;
    bool m_QudmVisited = false;
};
