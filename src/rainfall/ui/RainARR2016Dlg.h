#pragma once
// "AR&R 2019 Rainfall Ensembles": the ensemble storms of the project, one ensemble (AEP and burst
// duration) at a time, with the imports of the storms and of their pre-burst depths. The editing is
// the model's CEnsembleStormEditor.

#include "rainfall/EnsembleStormEditor.h"

#include <QDialog>

class CHyetographView;
class QComboBox;

class CRainARR2016Dlg : public QDialog {
    Q_OBJECT

public:
    explicit CRainARR2016Dlg(QWidget* parent = nullptr);

    // Reads the controls into the editor; false after a refused value or a declined question, when
    // the dialog stays where it is.
    bool ApplyEdits();
    void ExchangeData(bool save);
    void FillEnsembleLists();

    void OnAddStorms();
    void OnImportPreburst();
    void OnBomData();
    void OnComboChanged(QComboBox* combo, int previousIndex);
    void OnStormLineUp();
    void OnStormLineDown();
    void OnPeriodLineUp();
    void OnPeriodLineDown();
    void accept() override;

    CEnsembleStormEditor& Editor() { return m_Editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void UpdateButtons();
    CEnsembleStormEditor m_Editor;
    CHyetographView* m_Hyetograph = nullptr;
    QComboBox* m_AepCombo = nullptr;
    QComboBox* m_DurationCombo = nullptr;
    bool m_Applying = false;
    bool m_Filling = false;
};
