#pragma once
// What the three sub-catchment dialogs share: the name, area and notes, the choice between the
// default model and a model the user specifies, the data-level buttons, Customise Storms, the
// change detection and the checks of the name, the model choice and the overland flow path.

#include "hydrology/CatchmentDialogData.h"

#include <QDialog>

#include <functional>
#include <vector>

class QBoxLayout;
class QLabel;

class CCatchmentDlgBase : public QDialog {
    Q_OBJECT

public:
    CCatchmentDlgBase(CCatchmentDlgData& data, QWidget* parent);
    int DoModal();
    virtual void OnInitDialog();
    // Shows and hides the controls for the data level and the model choice.
    virtual void UpdateControls() = 0;

    // Handlers of the shared controls.
    void OnDefaultModel();          // 177
    void OnSpecifyModel();          // 1232
    void OnSelchangeModel();        // 257
    void OnDataLevel(int level);    // 242, 243, 270
    void OnCustomiseStorms();       // 1048

protected:
    // The rows of the shared controls.
    QBoxLayout* NewModelChoiceRow(const QString& defaultText);
    QBoxLayout* NewDataLevelRow();
    QBoxLayout* NewButtonRow(std::function<void()> onHelp);
    // The combo box 257 with the models the filter admits, the dialog's model selected.
    void FillModelList(const std::function<bool(const CLossModel*)>& admit);
    // The texts of the controls into the data (and back).
    void ExchangeTexts(bool save);
    // The time edits of the data level's set.
    virtual void SaveTimes() {}
    virtual void ShowTimes() {}
    // Changes of level the dialog makes (the time sets swap).
    virtual void ChangeLevel(int level) { m_Data.m_DataLevel = level; }
    // Closes the dialog so that the dialog of the chosen model opens.
    void CloseToReopen();
    // Whether a model change needs the dialog to close (the other family's dialog).
    virtual bool NeedsOtherDialog(const CLossModel* model) const;

    // ----- Checks of OK; each false keeps the dialog open.
    bool CheckName(const std::string& usedText);
    bool CheckRange(int id, const char* minText, const char* maxText);
    bool CheckModelChosen(const std::string& lastWords);
    // The advice on the pervious flow path; false when the person wants to change it.
    bool AcceptFlowPath(int lengthId, int slopeId, int roughnessId);
    // Sets the modified flag when something differs from the opening values.
    void DetectChanges();
    double Number(int id) const;
    bool IsChecked(int id) const;

    CCatchmentDlgData& m_Data;
    std::vector<CLossModel*> m_Models;   // the models of the combo box, in its order
    std::map<int, std::string> m_InitialTexts;
    std::array<std::string, 3> m_InitialAbbreviated, m_InitialDetailed;
    CLossModel* m_InitialModel = nullptr;
    int m_InitialOwnModel = 0;
    int m_InitialLevel = 0;
    int m_StormsChanged = 0;
};
