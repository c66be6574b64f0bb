#pragma once
// The storm selections of the Project menu: "Select Major and Minor Storms" (AEPs and burst
// durations of the ensembles), "Select storms for analysis" (storms picked from the ensembles) and
// "Select default storms for analysis" (storms of an individual-storm project).

#include "rainfall/StormDialogData.h"

#include <QDialog>

class QComboBox;
class QListWidget;

class CSelect2016StormsDlg : public QDialog {
    Q_OBJECT

public:
    CSelect2016StormsDlg(CSelect2016StormsData& data, QWidget* parent = nullptr);
    // A click on the duration box of that index; shift: Shift was held.
    void OnDurationClicked(int index, bool shift);
    // Checks the shorter boxes down to a checked one or the 5-minute box.
    void ExtendDurationRange(int index);
    void OnClearAllDurations();
    void accept() override;

private:
    void ReadFlags();
    CSelect2016StormsData& m_Data;
    std::string m_InitialMajor;
    std::string m_InitialMinor;
    int m_InitialDurations[kStandardDurationCount];
};

// The check box control of a standard duration index.
int StandardDurationControl(int index);

class CSelectIndividualStorms : public QDialog {
    Q_OBJECT

public:
    CSelectIndividualStorms(CSelectIndividualStormsData& data, QWidget* parent = nullptr);
    void OnAddStorm();
    void OnRemoveStorm();
    void OnRemoveAllStorms();
    void Refresh();
    void accept() override;

private:
    CSelectIndividualStormsData& m_Data;
    int m_Count = 0;
    QListWidget* m_List = nullptr;
};

class CSelectStormsDialog : public QDialog {
    Q_OBJECT

public:
    CSelectStormsDialog(CSelectStormsData& data, QWidget* parent = nullptr);
    void SetChoice(int choice);
    void FillAriList();
    void accept() override;

private:
    CSelectStormsData& m_Data;
    const CSafePtrList<CStorm>* m_Storms = nullptr;
    int m_InitialChoice = 0;
    int m_InitialPositions[kRunStormChoices];
    std::string m_InitialAri;
    QListWidget* m_List = nullptr;
};

// "Select Major and Minor AEP" of the Rational Method.
class CSelectMajorMinorRat2016Dlg : public QDialog {
    Q_OBJECT

public:
    CSelectMajorMinorRat2016Dlg(CSelectMajorMinorRatData& data, QWidget* parent = nullptr);
    bool ImportBomDepths();
    void OnImportBomData();
    void accept() override;

private:
    void ReadChoices();
    void Refresh();
    CSelectMajorMinorRatData& m_Data;
};
