#pragma once
// "Project / Pit Data Base...": the editing run of the pit data base. In the current format the
// editor CPitDialog changes g_PitFamilyList in place, inside a backup that Cancel puts back; each
// size is edited in the sheet "Pit Properties" (CPitSizeSheet) and each family name in "Pit Type"
// (CPitTypeName). In the old format the grate data dialog CPitDataBase edits g_OldPitTypeList.

#include "platform/Services.h"
#include "structures/PitFamily.h"

#include <string>
#include <vector>

// "CPitDialog".
class CPitDialogData : public CDialogData {
public:
    int m_NetworkHasPits = 0;   // taken when the editor opens: removing families and sizes is refused
    int m_Changed = 0;          // an edit reached the data base
};

// "CPitTypeName": one family name.
class CPitTypeNameData : public CDialogData {
public:
    std::string m_Name;
};

// "CPitSizeSheet": the three pages of a size, every number held as the text typed (99 rows each).
class CPitSizeSheetData : public CDialogData {
public:
    CPitSizeSheetData();

    std::string m_Name;
    std::string m_Comment;
    std::vector<std::string> m_OnGradeFlow, m_OnGradeCaptured;  // Qa, Qin
    std::vector<std::string> m_SagDepth, m_SagCapacity;         // D, Qin
    int m_OnGradeRows = 0;
    int m_SagRows = 0;
    int m_GeneralModified = 0;
    int m_OnGradeModified = 0;
    int m_SagModified = 0;

    bool AnyPageModified() const { return m_GeneralModified || m_OnGradeModified || m_SagModified; }
};

inline constexpr const char* kPitSizeNeedsOnGradeData = "Please enter some On Grade Data, or press Cancel.";
inline constexpr const char* kPitSizeNeedsSagData = "Please enter some Sag Data, or press Cancel.";

// The sheet filled from a size: name, comment, one row per table point ("%g" each).
void FillPitSizeSheet(const CPitSize& size, CPitSizeSheetData& data);
// The size takes name, comment and both tables from the filled rows of the pages (each cell read as
// a decimal number).
void ApplyPitSizeSheet(const CPitSizeSheetData& data, CPitSize& size);
// Runs the sheet until it is cancelled (false) or closed with OK with both tables begun (true); a
// table without its first cell draws its message and the sheet opens again.
bool RunPitSizeSheet(CPitSizeSheetData& data);

// The whole editing run of the command; true when the data base changed (the document is then to be
// marked modified and the pits have reloaded their inlet coefficients).
bool EditPitDataBase();
