#pragma once
// The runs of the inlet capacity wizards from the capacity pages of the pit data base: the HEC-22
// wizard's street and swale dialogs ("CInletInStreetDlg", "CInletInSwaleDlg"), which hand over to
// each other when the other kind of inlet is chosen, and the sag table wizard ("CSagWizard1"). The
// dialogs hold the texts typed; the generators of InletCapacity.h make the tables.

#include "platform/Services.h"
#include "structures/InletCapacity.h"

#include <string>
#include <vector>

// The boxes of the street dialog, in the order of StreetFieldLabels.
inline constexpr int kStreetFieldCount = 14;
extern const char* const kStreetFieldLabels[kStreetFieldCount];
inline constexpr int kSwaleFieldCount = 8;
extern const char* const kSwaleFieldLabels[kSwaleFieldCount];

class CInletInStreetData : public CDialogData {
public:
    CInletInStreetData();
    int m_InletType = kGrateInStreet;
    int m_GrateType = kGrateReticuline;
    std::string m_Texts[kStreetFieldCount];
    int m_SwitchToSwale = 0;   // closed because "Grate in Swale" was chosen
    StreetInletData Values() const;
};

class CInletInSwaleData : public CDialogData {
public:
    int m_InletType = kGrateInSwale;
    int m_GrateType = kGrateReticuline;
    std::string m_Texts[kSwaleFieldCount];
    int m_SwitchToStreet = 0;  // closed because a street inlet was chosen
    SwaleInletData Values() const;
};

class CSagWizard1Data : public CDialogData {
public:
    std::string m_Perimeter;  // m
    std::string m_Area;       // sq.m
    std::string m_MaxDepth;   // m
};

// "HEC22 Wizard": the generated on-grade table; false when the wizard was cancelled.
bool RunHec22Wizard(std::vector<InletTableRow>& rows);
// "Table Wizard": the generated sag table; false when cancelled or when the perimeter or the area is
// empty. A table that is not sensible shows its message and comes back with its first row only.
bool RunSagTableWizard(std::vector<InletTableRow>& rows);
