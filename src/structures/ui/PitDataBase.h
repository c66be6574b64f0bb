#pragma once
// "Pit Data Base" of the old pit data format (CPitDataBase): the grate records of g_OldPitTypeList
// with the coefficients of the sag and on-grade inlet relations.

#include "structures/PitFamily.h"

#include <QDialog>

#include <string>

class CPitDataBase : public QDialog {
    Q_OBJECT

public:
    enum : int {
        kIdTypes = 1601, kIdNewName = 1602, kIdNewNameLabel = 1603,
        kIdVcap1 = 1611, kIdVcap2 = 1612, kIdVcap3 = 1613, kIdCap1 = 1614, kIdCap2 = 1615, kIdCap3 = 1616, kIdCap4 = 1617,
        kIdComments = 1618, kIdAdd = 1620, kIdDelete = 1621,
    };

    CPitDataBase(COldPitDataBaseData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    // Writes the shown values into the current record; false (with the message) when all seven
    // coefficients are 0.
    bool StoreCurrent();
    void OnTypeChosen(int position);
    void OnAddPit();
    void OnDeletePit();
    void accept() override;
    void reject() override;
    bool IsAdding() const { return m_Adding != 0; }
    CPitSize* Current() const { return m_Current; }

private:
    void Load(int position);
    void FillList();
    void ShowAdding(bool adding);

    COldPitDataBaseData& m_Data;
    CPitSize* m_Current = nullptr;
    int m_Position = -1;
    int m_Adding = 0;
};
