#pragma once
// "Select a Pattern from Australian Rainfall and Runoff" (one AR&R 1987 storm), "Add ARR87 Storms"
// (the first step of adding many) and "Synthetic Storm Data".

#include "rainfall/StormDialogData.h"
#include "rainfall/SyntheticStorm.h"

#include <QDialog>

class CARRDlg : public QDialog {
    Q_OBJECT

public:
    CARRDlg(CArr87StormData& data, QWidget* parent = nullptr);
    void accept() override;
    // Button 1292 "<- Calc": the average intensity of the ARI and duration under the 1987 IFD data.
    virtual void CalculateAverageIntensity();

private:
    CArr87StormData& m_Data;
};

class CAddStorms : public QDialog {
    Q_OBJECT

public:
    CAddStorms(CAddStormsData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    CAddStormsData& m_Data;
};

class CAddSyntheticOzStormDlg : public QDialog {
    Q_OBJECT

public:
    CAddSyntheticOzStormDlg(CSyntheticStormData& data, QWidget* parent = nullptr);
    void accept() override;

private:
    bool Exchange(bool save);
    CSyntheticStormData& m_Data;
};
