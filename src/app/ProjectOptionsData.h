#pragma once
// What Project / Options ("Project Options", CProjOptionsDlg) exchanges with the document: the
// project-wide options in the dialog's own units, the values carried through the dialog without a
// control, and what the dialog decided.

#include "platform/Services.h"

#include <string>

class CProjOptionsData : public CDialogData {
public:
    // ----- Options with a control.
    int m_UserTimeStepSet = 0;           // 0 "Set by PLUVIX", 1 "You specify (mins)"
    std::string m_TimeStepText;          // minutes; empty: the program chooses
    float m_SagBlockingFactor = 0.0f;    // 0 to 1
    float m_OnGradeBlockingFactor = 0.0f;
    float m_ClimateChangeFactor = 1.0f;  // 0.1 to 1.5
    float m_MinPitFreeboard = 0.0f;      // mm
    float m_MinFallAcrossPits = 0.0f;    // mm
    float m_MinServiceClearance = 0.0f;  // mm
    int m_AllowSmallerPipes = 0;
    int m_BasinStorageIndex = 0;         // 0 "Surface Area vs Elevation", 1 "Volume vs Elevation"
    int m_ChainageDownstream = 0;
    int m_FrictionFormula = 0;           // 0 Colebrook-White, 1 Manning's
    int m_EnsembleMode = 0;              // "Use ARR2019 procedures"
    int m_StormSelectionMode = 0;
    int m_EnsembleResultIndex = 0;       // 0 "Mean results", 1 "Median storm results"
    int m_UseCompleteStorms = 0;
    std::string m_MaxSolutionPointSpacing;
    int m_UseMultiCore = 1;

    // ----- Carried without a control.
    int m_HiddenOption1 = 0;
    int m_HiddenOption2 = 0;
    float m_RunDuration = 0.0f;
    float m_HiddenFactor = 0.0f;
    int m_HiddenOption3 = 0;
    int m_HiddenOption4 = 0;
    int m_ResultsAtStorageStepOnly = 0;
    int m_ChannelFrictionMode = 0;
    int m_CrossSectionFrictionMode = 0;
    int m_OnGradeBlockageMode = 0;
    int m_HasCompleteBasin = 0;          // a detention basin has complete data
    int m_ResultsExist = 0;              // the project holds results

    // ----- What the dialog decided.
    int m_Changed = 0;                   // something changed (the default model among them)
};

// Fills the data from the project's options (the freeboard and the clearance in millimetres).
void FillProjectOptions(CProjOptionsData& data);
