#pragma once
// "Drainage Pit" of the old pit data format: kind, name, levels, Ku and the inlet relation given by
// its coefficients or taken from an old pit type.

#include "structures/PitDialogData.h"

#include <QDialog>

class CPitDlg : public QDialog {
    Q_OBJECT

public:
    enum : int {
        kIdIlludas = 1201, kIdSag = 1202, kIdOnGrade = 1203,
        kIdName = 1210, kIdSurface = 1211, kIdKu = 1212, kIdPitType = 1213, kIdPitTypeLabel = 1214,
        kIdCoefficient1 = 1215,   // to 1218
        kIdCoefficientLabel1 = 1219, // to 1222
        kIdRelation = 1223, kIdExponent = 1224, kIdWhere = 1225,
        kIdFullDepth = 1226, kIdFullDepthLabel = 1227,
        kIdBlockingGroup = 1230, kIdBlockingDefault = 1231, kIdBlockingOwn = 1232, kIdBlockingBox = 1233,
        kIdLid = 1234, kIdNotes = 1235,
        kIdBaseflow = 1240, kIdHydrograph = 1241, kIdWizard = 1242, kIdHelp = 1243,
    };

    CPitDlg(CPitDlgData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    void accept() override;

    void OnKindChosen(int kind);
    void OnPitTypeChosen(int position);
    void OnWizard();
    void OnBaseflow();
    void OnInflowHydrograph();
    int Kind() const;

private:
    void ApplyKindRules(int kind);
    void ShowTypeCoefficients(int position, int kind);
    void Exchange(bool save);
    void AfterSubDialogChange();
    bool DiffersFromOpening() const;

    CPitDlgData& m_Data;
    CPitDlgData m_Open;
};
