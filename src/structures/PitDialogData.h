#pragma once
// What the pit's Edit Data exchanges with its windows: the property sheet "Drainage Pit" of the
// current pit data format ("CPitSheet": the main page, the pond page and the pressure-change page)
// and the single dialog "Drainage Pit" of the old format ("CPitDlg"). The windows hold every number
// as the text typed; CPit::EditData fills the data from the pit and takes the values back.
//
// The base flow and the inflow hydrograph are edited through their own dialogs from the pages and
// reach the pit when those dialogs close (EditPitBaseFlow, EditPitInflowHydrograph); the data's
// step flag makes sure that the pit's undo step is recorded once, before the first change.

#include "platform/Services.h"

#include <string>
#include <vector>

class CPit;
class CPluvixView;

// Shared by the two windows: the pit edited, the view for its undo step.
class CPitEditData : public CDialogData {
public:
    CPit* m_Pit = nullptr;
    CPluvixView* m_View = nullptr;
    int m_StepRecorded = 0;  // the undo step of this edit is recorded
};

// Opens "Baseflow into Pit" on the pit; on OK with a change the base flow and where it enters are
// in the pit (after the undo step). True when the pit changed.
bool EditPitBaseFlow(CPitEditData& edit);
// Opens "Pit Inflow Hydrograph" on a copy of the pit's hydrograph; on OK with a change the copy and
// where the flow enters are in the pit (after the undo step). True when the pit changed.
bool EditPitInflowHydrograph(CPitEditData& edit);

// The sheet "Drainage Pit" of the current pit data format.
class CPitSheetData : public CPitEditData {
public:
    enum : int { kMainPage = 0, kPondPage = 1, kQudmPage = 2 };

    // Main page "Pit Properties" (CPitDlgNew)
    int m_Kind = 2;                     // 0 simple sag, 1 sag, 2 on-grade
    std::string m_Name;
    std::string m_SurfaceLevel;
    int m_FamilyIndex = -1;
    int m_SizeIndex = -1;
    float m_Ku = 1.5f;
    int m_PartFullMethod = 3;           // 0 nominal loss, 1 QUDM, 2 same Ku, 3 multiply Ku
    std::string m_NominalLoss;          // mm
    std::string m_FactorText = "1";
    int m_Lid = 0;
    int m_PitIs = 0;                    // 0 new, 1 existing
    int m_BlockingChoice = 0;           // 0 default, 1 own value
    std::string m_BlockingFactor;
    int m_OwnFall = 0;                  // 0 default fall, 1 own fall
    std::string m_OwnFallText;          // mm
    std::string m_Comments;
    std::string m_DefaultLabel;         // "Use default value of %g"
    int m_MainModified = 0;

    // Pond page "Pond Properties" (CPitUnsteadyDlg)
    std::string m_SpillDepth;           // full depth, m
    std::string m_SpillVolume;          // cu.m, with the simple geometry
    std::string m_MinorSafeDepth;
    std::string m_MajorSafeDepth;
    int m_PondChoice = 0;               // 0 simple geometry, 1 table, -1 neither
    std::vector<std::string> m_PondElevations;  // 99 texts
    std::vector<std::string> m_PondAreas;       // 99 texts
    int m_PondModified = 0;

    // Pressure-change page "QUDM" (CQudmDlg), sag and on-grade pits only
    int m_Alignment = -1;               // 0 aligned, 1 misaligned
    std::string m_PitWidth;             // mm
    int m_KuLocked = 0;

    int m_StartPage = kMainPage;        // the page shown first
};

// The single dialog "Drainage Pit" of the old pit data format.
class CPitDlgData : public CPitEditData {
public:
    int m_Kind = 2;
    std::string m_Name;
    std::string m_SurfaceLevel;
    float m_Ku = 1.5f;
    int m_OldPitType = 0;               // 0 own coefficients, else position in g_OldPitTypeList + 1
    std::string m_Coefficients[4];      // CAP1..CAP4, or VCAP1..VCAP3 and the maximum ponded volume
    std::string m_FullDepth;            // "Max. ponded depth (m)"
    int m_BlockingChoice = 0;
    std::string m_BlockingFactor;
    int m_Lid = 0;
    std::string m_Comments;
    std::string m_DefaultLabel;
    int m_Changed = 0;
};

// "Inlet Capacity Parameters for a Sag Pit" (CSagWizardDlg): the three results as texts, taken by
// the old pit dialog when the wizard ends with "Save and Finish" after a calculation.
class CSagWizardData : public CDialogData {
public:
    std::string m_Vcap[3];
    int m_Calculated = 0;
};

// The messages of the pit sheet's pond test after it closed.
inline constexpr const char* kPitPondDataMissing = "Please enter Pond Data";
inline constexpr const char* kPitPondTableTooShort = "Please specify Pond Data";
