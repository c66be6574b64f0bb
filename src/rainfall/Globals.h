#pragma once
// Project-wide state of the rainfall subsystem: the storm lists of the open project, the ensemble
// procedures and the major and minor storm choices of the runs.

#include "platform/SafePtrList.h"

#include <string>

class CStorm;

// Number of standard burst durations.
inline constexpr int kStandardDurationCount = 25;

// Number of per-run storm positions of the major and minor storm choices.
inline constexpr int kRunStormChoices = 12;

extern CSafePtrList<CStorm> g_StormList;          // individual storms
extern CSafePtrList<CStorm> g_BurstStormList;     // ensemble bursts
extern CSafePtrList<CStorm> g_CompleteStormList;  // ensemble complete storms (bursts with pre-burst)
extern CSafePtrList<CStorm>* g_EnsembleStormList; // the ensemble list in use: one of the two above

extern int g_EnsembleMode;          // 1 under the ensemble storm procedures
extern int g_Arr87Procedures;       // 1 under the 1987 rainfall procedures
extern int g_UseCompleteStorms;     // the ensemble list in use is the complete-storm list
extern int g_EnsembleResultKind;    // 1 mean of the critical ensembles, 0 their median storm
extern int g_LegacyEnsembleFile;    // the project file read was of version 2017.06 or older
extern float g_ClimateChangeFactor; // applied to design rainfall
extern int g_StormSelectionMode;    // 0 ensembles, 1 one storm per ensemble, 2 individual storms
extern std::string g_MajorAep;      // "1%"
extern std::string g_MinorAep;      // "20%"

// 1 for each standard burst duration (kStandardDurations of rainfall/Storm.h, same order) that runs
// of the ensemble storms take.
extern int g_SelectedDurations[kStandardDurationCount];

// Depth tables of the design rainfalls of the major and minor storms: one line per duration, the
// duration in minutes, a tab and the depth in mm, lines separated by "\r\n".
extern std::string g_MajorIfdTable;
extern std::string g_MinorIfdTable;

// The depths table of the last ensemble import, tab-separated: the heading lines of the agency's
// depths file and one line per standard duration (stored in the project file).
extern std::string g_IfdDepthsTable;
// The heading lines of the depth files of the last import for the Rational Method (stored in the
// project file).
extern std::string g_RationalIfdDepthsTable;

// The 1987 IFD parameters of the project, as typed: the 2-year and 50-year intensities (mm/h) of 1,
// 12 and 72 hours, the geographical factors F2 and F50 and the skewness G.
extern std::string g_Ifd2Year1Hour;
extern std::string g_Ifd2Year12Hour;
extern std::string g_Ifd2Year72Hour;
extern std::string g_Ifd50Year1Hour;
extern std::string g_Ifd50Year12Hour;
extern std::string g_Ifd50Year72Hour;
extern std::string g_IfdF2;
extern std::string g_IfdF50;
extern std::string g_IfdSkew;

// Storm positions in g_StormList (from 0; -1 unused) of the major and minor storms of each run
// position, and the same for the ensemble storms.
extern int g_MajorStorms[kRunStormChoices];
extern int g_MinorStorms[kRunStormChoices];
extern int g_MajorEnsembleStorms[kRunStormChoices];
extern int g_MinorEnsembleStorms[kRunStormChoices];
// Individual storms: how the major and minor storms are chosen (0 all storms of g_StormList, 1 the
// storms at the positions above, 2 the storms of one ARI, whose positions are held above too), and
// the ARI text of choice 2 (empty for the other choices).
extern int g_MajorStormChoice;
extern int g_MinorStormChoice;
extern std::string g_MajorStormAri;
extern std::string g_MinorStormAri;

// Complete storms may be used: the marker file "EnableCompleteStorms.yes" existed when the document
// was made.
extern int g_CompleteStormsEnabled;
// Texts of the older design-rainfall procedures, kept with the project.
extern std::string g_BomPolynomialTable;
extern std::string g_Ifd2YearSpare;
extern std::string g_Ifd50YearSpare;
