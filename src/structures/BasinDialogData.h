#pragma once
// What the sheet "Detention Basin" shows and returns: the data page (current form "Data" or the
// older form "Detention Basin" with the conduit fields), the initial water level page and the
// infiltration page. The pages hold numbers as the texts typed; the basin takes them back only when
// the sheet closes with OK and a page reports a change.

#include "platform/Services.h"

#include <functional>
#include <string>
#include <vector>

class CDetentionBasinSheetData : public CDialogData {
public:
    static constexpr int kTableRows = 99;

    // ----- Data page.
    int m_OlderForm = 0;                 // 1: the older page with the conduit fields
    int m_StorageByArea = 1;             // g_BasinStorageByArea
    int m_FrictionFormula = 0;           // g_FrictionFormula: 0 k, 1 n, 2 C
    std::string m_Name;
    std::string m_Notes;
    std::string m_InitialStorage;
    std::string m_OutletSize;            // 103: diameter (mm) or width (m)
    std::string m_Height;                // 106: height, or the orifice centre level
    std::string m_Length;
    std::string m_EntryLoss;
    std::string m_Roughness;
    std::string m_OutletInvert;
    std::string m_Slope;
    std::string m_CrestLevel;
    std::string m_CrestLength;
    std::string m_GrateLevel;
    std::string m_OrificeDiameter;
    std::string m_WeirCoefficient;
    int m_ConduitCount = 1;
    int m_OutletType = 1;
    int m_HighEarlyDischarge = 0;
    int m_GrateMode = 0;                 // 0 at the basin's minimum elevation, 1 at elevation
    int m_PitFamily = -1;
    int m_PitSize = -1;
    int m_OrificeByDiameter = 1;
    int m_OrificeCentreNotGiven = 0;
    double m_OutgoingInvert = -9999.0;   // upstream invert of the outgoing pipe, -9999 without
    double m_OutgoingFlowArea = 0.5;     // flow area of the outgoing pipe (all barrels)
    double m_RoutesLowestLevel = 99999.0;  // lowest level of the complete outgoing routes and devices
    std::vector<std::string> m_Levels;   // storage table, kTableRows texts each
    std::vector<std::string> m_Storage;
    std::vector<std::string> m_FamilyNames;
    std::vector<std::vector<std::string>> m_SizeNames;
    // The plan area that a sag pit of that family and size is estimated to have (m²).
    std::function<double(int family, int size)> m_EstimatePitArea;
    // True when no other element of the network has that name (case-insensitive).
    std::function<bool(const std::string& name)> m_IsNameUnique;
    int m_DataModified = 0;

    // ----- Initial water level page (current form only).
    int m_InitialLevelMode = 0;          // 0 set by the program, 1 user
    std::string m_MinorLevel;
    std::string m_MajorLevel;
    int m_InitialLevelModified = 0;

    // ----- Infiltration page (storage by area only).
    int m_FloorPermeable = 0;
    int m_WallsPermeable = 0;
    float m_Conductivity = 0.0f;
    std::vector<std::string> m_PerimeterLevels;
    std::vector<std::string> m_Perimeters;
    int m_InfiltrationModified = 0;
};
