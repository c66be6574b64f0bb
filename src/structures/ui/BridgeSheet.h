#pragma once
// The property sheet "Bridge": the bridge page CBridgeDlg (deck, piers, abutments and the opening
// section) and CUnsteadyBridgePage ("Simplified Flow Properties"). The pages edit CBridgeDlgData and
// the working copy of the opening section it holds; the bridge takes the values back in
// CBridge::EditData.

#include "app/ui/EditBoxTable.h"
#include "app/ui/PageSheet.h"
#include "structures/Bridge.h"

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

class QTabWidget;

class CBridgeDlg : public QWidget {
public:
    enum : int {
        kIdName = 176, kIdDeckTop = 1150, kIdWeirCoefficient = 1151, kIdSoffit = 1152, kIdPierWidth = 1153,
        kIdPierType0 = 1160,        // the nine pier radios 1160 .. 1168
        kIdAbutment0 = 1170,        // the five abutment radios 1170 .. 1174
        kIdPierNote = 1180, kIdComments = 141,
        kIdNGroup = 1181, kIdLOBn = 1182, kIdMainN = 1183, kIdROBn = 1184,
        kIdLeftBankX = 1185, kIdRightBankX = 1186, kIdLeftBankLabel = 1187, kIdRightBankLabel = 1188,
        kIdBankGroup = 1189, kIdStationGroup = 1190,
        kIdStationX = 203, kIdStationRL = 215, kIdStationScroll = 1065, kIdStationRow = 1066,
        kIdPierX = 1140, kIdPierScroll = 1082, kIdPierRow = 1074,
    };
    CBridgeDlg(CBridgeDlgData& data, QWidget* parent);
    void OnInitDialog();
    // Writes the page back into the data and the working section and checks it; false keeps the page.
    bool OnKillActive();
    void OnAbutment(int type);
    int PierRows() const { return m_PierTable.m_FilledRows; }

private:
    void Exchange(bool save);
    bool Validate();
    CBridgeDlgData& m_Data;
    CEditBoxTable m_Stations;
    CEditBoxTable m_PierTable;
    std::vector<std::string> m_X, m_RL, m_Piers;
};

class CUnsteadyBridgePage : public QWidget {
public:
    enum : int { kIdFlow = 102, kIdUpstream = 103, kIdDownstream = 104 };
    CUnsteadyBridgePage(CBridgeDlgData& data, QWidget* parent);
    void OnInitDialog();
    bool OnKillActive();

private:
    CBridgeDlgData& m_Data;
    std::string m_Open[3];
};

class CBridgeSheet : public CPageSheet {
public:
    explicit CBridgeSheet(CBridgeDlgData& data, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;
    CBridgeDlg* BridgePage() const { return m_Bridge; }
    CUnsteadyBridgePage* FlowPage() const { return m_Flow; }

protected:
    bool LeavePage(QWidget* page) override;

private:
    CBridgeDlg* m_Bridge = nullptr;
    CUnsteadyBridgePage* m_Flow = nullptr;
};

void RegisterBridgeSheet();
