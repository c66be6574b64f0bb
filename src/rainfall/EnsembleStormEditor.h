#pragma once
// The ensemble rainfall dialog's model (CRainARR2016Dlg): the ensemble of one AEP and burst duration,
// the storm of it shown, and the edits that change the storms of the ensemble list in use.

#include "platform/SafePtrList.h"

#include <string>
#include <vector>

class CStorm;

// The values the dialog reads from its controls in one apply.
struct EnsembleEditorValues {
    std::string aep;
    std::string burstDuration;
    std::string name;
    std::string comments;
    float intensity = 0.0f; // mm/h of the current period
    float duration = 30.0f; // minutes
    float preburst = 0.0f;  // mm, 0 to 100
    float amc = 3.0f;       // 1 to 4
};

inline constexpr const char* kEnsembleAmcQuestion =
    "Changing the AMC for this storm will also change it for all other storms with the same AEP.  OK to proceed?";
inline constexpr const char* kEnsembleDurationQuestion =
    "Do you want to change the storm duration for all other storms with the same burst duration?";
inline constexpr const char* kEnsemblePreburstQuestion =
    "Changing the pre-burst depth for this storm will change it for all other storms with the same burst duration "
    "and AEP.  OK to proceed?";

class CEnsembleStormEditor {
public:
    CEnsembleStormEditor() = default;

    // The AEP labels and burst-duration texts of the storms of the list in use.
    void FillEnsembleLists();
    // Opening: the first storm of the list in use chooses the ensemble shown.
    void Open();
    // The ensemble of m_Aep and m_BurstDuration; its first storm is shown.
    void SelectEnsemble();
    // Applies what the controls hold. False when the person declined a question: then nothing after
    // that question was applied and the dialog stays where it is.
    bool ApplyValues(const EnsembleEditorValues& values);
    EnsembleEditorValues CurrentValues() const;
    // The name edit's text becomes the current storm's name at once.
    void SetName(const std::string& name);

    void ResizePattern();
    std::string FormatPeriodLabel() const;
    int PeriodCount() const;
    float GetCurrentPeriodValue() const;

    // Moves after a successful apply; true when it moved.
    bool PreviousStorm();
    bool NextStorm();
    bool PreviousPeriod();
    bool NextPeriod();

    std::vector<std::string> m_AepLabels;
    std::vector<std::string> m_DurationTexts;

    CStorm* m_CurrentStorm = nullptr;
    CSafePtrList<CStorm> m_Ensemble;
    int m_StormCount = 0;
    int m_StormNumber = 1;
    int m_CurrentPeriod = 1;
    float m_PatternStep = 5.0f;
    int m_Redraw = 0;
    std::string m_Aep;
    std::string m_BurstDuration;
    std::string m_Name;
    std::string m_Comments;
    float m_Duration = 30.0f;
    float m_Amc = 3.0f;
    float m_Preburst = 0.0f;
    float m_PeriodIntensity = 0.0f;
    std::string m_PeriodLabel = "0 to 5";
    std::string m_CountLabel;

private:
    void LoadStorm(CStorm* storm);
    bool Declined(const std::string& editedAep, const std::string& editedDuration);
};
