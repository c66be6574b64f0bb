#pragma once
// The data of the dialogs of the GIS and time-series exports.

#include "platform/Services.h"

#include <string>

// "Customise GIS Files" ("CCustomiseGISResultNames"): the suffix of the result columns (at most 5
// characters, no blank) and the choice between new files (0) and adding results to existing files
// (1); with choice 0 at the start, "Add results to existing files" is disabled.
class CCustomiseGISResultNamesData : public CDialogData {
public:
    std::string m_Suffix;
    int m_Choice = 0;
};

// "TUFLOW" ("CTuflowDlg"): the hydrograph time step in minutes, 0.1 to 10.
class CTuflowData : public CDialogData {
public:
    double m_TimeStep = 1.0;
};

// "Choose Projection" ("CMapProjectionDlg"): the chosen category (combo box 105) and member (list
// box 106), -1 while none is chosen.
class CMapProjectionData : public CDialogData {
public:
    int m_Category = -1;
    int m_Member = -1;
};

// The texts the export commands show.
extern const char* const kShapefileExportIntroMessage;
extern const char* const kMifExportIntroMessage;
extern const char* const kShapefilesInconsistentMessage;
extern const char* const kTs1AfterEnsemblesMessage;
extern const char* const kTs1WithoutRunMessage;
