#pragma once
// "Pit Inflow Hydrograph" (resource 1014): a node's own inflow hydrograph, one period at a time, with
// its graph; the editing is the model's CPitHydrographEditor, which works like the storm editor.

#include "model/NodeDialogData.h"
#include "model/PitHydrographEditor.h"

#include <QDialog>

class CHyetographView;

class CPitHydrographDlg : public QDialog {
    Q_OBJECT

public:
    // Control identifiers (those of the storm editor where the control is the same).
    enum : int {
        kIdDuration = 104,
        kIdStep = 127,
        kIdFlow = 128,
        kIdComments = 141,
        kIdPeriodLabel = 180,
        kIdPeriodBar = 278,
        kIdUnits = 1023,
        kIdPaste = 1326,
        kIdHelp = 106,
        kIdFlowEntersGroup = 1100,
        kIdInsidePit = 1101,
        kIdAtSurface = 1102,
    };

    CPitHydrographDlg(int resourceId, CPitHydrographData& data, QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    // Reads the fields into the editor (a step outside 0.1 to 360 is refused); false when refused.
    bool StoreFields();
    void OnPaste();
    void OnPeriodLineUp();
    void OnPeriodLineDown();
    // OK: the fields are stored; the hydrograph's fixed name and interval always pass the storm
    // editor's checks.
    void accept() override;
    // Esc: the hydrograph is edited in place, so closing stores and reports as OK does.
    void reject() override;

    CPitHydrographEditor& Editor() { return m_Editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFields();

    CPitHydrographData& m_Data;
    CPitHydrographEditor m_Editor;
    CHyetographView* m_Graph = nullptr;
    bool m_Storing = false;
};
