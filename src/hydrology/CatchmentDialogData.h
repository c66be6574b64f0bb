#pragma once
// What the three sub-catchment dialogs exchange with CCatchment::EditData: "Sub-Catchment Data"
// (CSubCatchDlg) of the Okrim and initial/continuing-loss models, the storage-routing models'
// "Sub-Catchment Data" (CCatchmentEmulationDlg) and "Sub-Catchment Data (Rational Method)"
// (CRatCatchmentDlg).

#include "platform/Services.h"

#include <array>
#include <map>
#include <string>

class CCatchment;
class CLossModel;

class CCatchmentDlgData : public CDialogData {
public:
    CCatchment* m_Catchment = nullptr;   // the element edited (its own name is no rival)
    int m_Resource = 0;                  // 10009 / 10104 (CSubCatchDlg), 10030, 10039
    // The values as texts, by control identifier (name 176, area 244, comments 141, ...).
    std::map<int, std::string> m_Texts;
    CLossModel* m_Model = nullptr;       // the dialog's model
    int m_OwnModel = 0;                  // 0 "Default model", 1 "You specify"
    int m_DataLevel = 0;                 // 0 abbreviated, 1 more detailed, 2 comprehensive data
    // The entered times of the abbreviated and of the detailed data levels (paved or impervious,
    // supplementary, grassed or pervious), as typed; the dialog shows the set of its level.
    std::array<std::string, 3> m_AbbreviatedTimes;
    std::array<std::string, 3> m_DetailedTimes;
    float m_StartTimeOffset = 0.0f;      // min
    float m_RainfallFactor = 1.0f;
    std::array<int, 12> m_MinorStormChoice{};
    std::array<int, 12> m_MajorStormChoice{};
    int m_Modified = 0;                  // something differs from the opening values

    std::string Text(int id) const
    {
        auto found = m_Texts.find(id);
        return found == m_Texts.end() ? std::string() : found->second;
    }
};

// A sub-catchment value as a dialog shows it: "%G", an unset value (below 0) as an empty text.
std::string CatchmentValueText(float value);
// The value of such a text: an empty text is unset (-1).
float CatchmentTextValue(const std::string& text);

// The advice on a grassed (pervious) flow path of length L (m), slope S (%) and roughness n, the
// first that applies ("A maximum overland sheet flow path length of 20m is recommended ..."), or an
// empty text.
std::string OverlandFlowPathAdvice(float length, float slope, float roughness);

// The storage-routing type of the runoff-routing layout (RORB 6, RAFTS 8, WBNM 7); -1 for none.
int RunoffRoutingLayoutType(int layout);
