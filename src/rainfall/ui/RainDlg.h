#pragma once
// "Rainfall Data": the editor of the individual storms of the project, one storm at a time with its
// hyetograph. The editing itself is the model's CStormEditor; the dialog moves values between its
// controls and the editor and runs the editor's commands.

#include "rainfall/StormEditor.h"

#include <QDialog>

#include <ctime>

class CHyetographView;
class QLabel;

class CRainDlg : public QDialog {
    Q_OBJECT

public:
    CRainDlg(int resourceId, QWidget* parent = nullptr);

    // Reads the controls into the editor and the current storm; false after a refused value.
    virtual bool ApplyEdits();
    // Shows the editor's values in the controls and redraws the hyetograph.
    void ExchangeData(bool save);
    void DrawHyetograph();

    // The controls' commands (buttons, scroll bars, Enter in the intensity edit).
    void OnAddNewStorm();
    void OnAddArr87Storm();
    void OnAddArr87Storms();
    void OnAddSyntheticStorm();
    void OnDeleteStorm();
    void OnPaste();
    void OnStormLineUp();
    void OnStormLineDown();
    void OnPeriodLineUp();
    void OnPeriodLineDown();
    void OnEnterInIntensity();

    void accept() override;

    CStormEditor& Editor() { return m_Editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    CStormEditor m_Editor;
    CHyetographView* m_Hyetograph = nullptr;
    QLabel* m_UnitsLabel = nullptr;
    bool m_Applying = false;
    std::time_t m_LastEnter = 0;
};
