#pragma once
// "Hydrological Models" (resource 108): the project's list of hydrological models. The person
// chooses the default model, adds models of each kind, edits and deletes the default model and, for
// some default models, chooses the runoff-routing layout. Additions, edits, deletions and the
// choice of default take effect at once on g_HydrologicalModels and g_DefaultHydrologicalModel;
// after the first change Cancel reads "&Close".

#include <QDialog>

class CLossModel;

class CLossModelsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CLossModelsDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();

    // Buttons 6, 4, 13, 103 and 10: a new model of type 1, 4, 0, 6 or 2.
    void OnAddModel(int type);
    // Button 8, 7 and the selection of list 101.
    void OnEditDefaultModel();
    void OnDeleteDefaultModel();
    void OnSelectDefaultModel();

    // The editors: true when the person pressed OK and something changed.
    bool EditRationalModel(CLossModel& model);
    bool EditIlClModel(CLossModel& model);
    bool EditStorageRoutingModel(CLossModel& model);
    bool EditOkrimModel(CLossModel& model);
    bool EditModel(CLossModel& model);

    int m_Layout = -1;          // -1 none, 0 RORB, 1 RAFTS, 2 WBNM
    int m_LayoutAtOpening = -1;
    int m_Changed = 0;

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;

private:
    void MarkChanged();
    void ShowLayoutChoice();
};

// Makes the dialog available to Project / Hydrological Models.
void RegisterLossModelsDialog();
