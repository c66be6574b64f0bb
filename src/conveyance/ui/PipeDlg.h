#pragma once
// The pipe dialog (CPipeDlg): name, type and size from the pipe data base, roughness, length, levels
// and slope, barrels, non-return valve, exit loss, the pipe's part in design runs and notes, with the
// trench quantities and the minimum cover of the pipe as typed. Its "Survey Data..." button edits the
// survey of the working copy in CPipeDlgData; nothing reaches the pipe before the pipe's edit
// operation takes the data after OK.

#include "conveyance/Pipe.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPipeDlg : public QDialog {
    Q_OBJECT

public:
    CPipeDlg(CPipeDlgData& data, QWidget* parent = nullptr);
    void accept() override;

    void OnSelectType(int index);
    void OnSelectSize(int index);
    void OnUseDefaultRoughness();
    void OnOwnRoughness();
    void OnKillFocusUpstreamInvert();
    void OnKillFocusDownstreamInvert();
    void OnKillFocusSlope();
    void OnKillFocusBarrels();
    void OnScaleOffLength();
    void OnSurveyData();
    void OnHelp();

private:
    void FollowShape(int shape);
    void FillSizes(bool withUnspecified);
    void SetDefaultRoughnessText();
    void SetOwnRoughnessText();
    void RefreshQuantities();
    void RefreshCover();
    void LevelsLeft(int field);
    // The texts that the quantities and the cover read, taken from the controls.
    void TakeLevelTexts();
    int TypeIndex() const;
    int SizeIndex() const;

    CPipeDlgData& m_Data;
    // The texts and values as opened, for the change test on OK.
    struct Opening {
        std::string name, length, upstream, downstream, roughness, notes;
        int status = 0, barrels = 1, ownRoughness = 0, typeIndex = -1, valve = 0;
        float exitLoss = 0.0f;
    } m_Opening;
    int m_DateWarningGiven = 0;
    QComboBox* m_Types = nullptr;
    QComboBox* m_Sizes = nullptr;
    QButtonGroup* m_Roughness = nullptr;
    QButtonGroup* m_Status = nullptr;
    QCheckBox* m_Valve = nullptr;
    QLabel* m_Note = nullptr;
    QLabel* m_Cover = nullptr;
};

// Makes the dialog available to the pipe's edit operation.
void RegisterPipeDialog();
