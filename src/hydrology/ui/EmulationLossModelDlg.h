#pragma once
// "Storage Routing Hydrological Model" (resource 10029): the editor of a storage-routing model in the
// manner of RORB (type 6), WBNM (7) or RAFTS (8). The caller copies the model's values in and, after
// OK with a change, back (CLossModelsDlg::EditStorageRoutingModel).

#include <QDialog>

#include <string>

class CEmulationLossModelDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEmulationLossModelDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    // The rules of the model type and of the loss kind (on opening and after each radio button).
    void ApplyTypeRule();
    void ApplyLossKindRule();

    int m_Type = 6;          // 6 RORB, 7 WBNM, 8 RAFTS
    int m_LossKind = 0;      // 0 constant, 1 proportional
    std::string m_Name;
    std::string m_ImperviousInitial, m_PerviousInitial;
    std::string m_ImperviousContinuing, m_ImperviousProportional, m_PerviousContinuing, m_PerviousProportional;
    std::string m_RoutingParameter, m_RoutingExponent;
    int m_Changed = 0;

    // OK: the checks, then the values into the model; the dialog stays open on a refusal.
    void accept() override;

private:
    void Exchange(bool save);
    int TypeFromRadios();
    int LossKindFromRadios();
    void SetTypeRadio(int type);

    int m_TypeAtOpening = 6;
    int m_LossKindAtOpening = 0;
    std::string m_Texts[9];  // the texts as the dialog opened
};
