/*
 * Holds the storage behind the project's rainfall state, which the commands, imports and dialogs
 * share; having static storage, the numbers and position arrays start at zero and the texts empty.
 */
#include "rainfall/Globals.h"

CSafePtrList<CStorm> g_StormList;
CSafePtrList<CStorm> g_BurstStormList;
CSafePtrList<CStorm> g_CompleteStormList;
// The address of a static object is a constant, so this is set before any constructor runs and
// never starts null; code that follows the pointer works on whichever list is in use.
CSafePtrList<CStorm>* g_EnsembleStormList = &g_BurstStormList;

int g_EnsembleMode;
int g_Arr87Procedures;
int g_UseCompleteStorms;
int g_EnsembleResultKind;
int g_LegacyEnsembleFile;
float g_ClimateChangeFactor;
int g_StormSelectionMode;
std::string g_MajorAep;
std::string g_MinorAep;

int g_SelectedDurations[kStandardDurationCount];

std::string g_MajorIfdTable;
std::string g_MinorIfdTable;
std::string g_IfdDepthsTable;
std::string g_RationalIfdDepthsTable;

std::string g_Ifd2Year1Hour;
std::string g_Ifd2Year12Hour;
std::string g_Ifd2Year72Hour;
std::string g_Ifd50Year1Hour;
std::string g_Ifd50Year12Hour;
std::string g_Ifd50Year72Hour;
std::string g_IfdF2;
std::string g_IfdF50;
std::string g_IfdSkew;

int g_MajorStorms[kRunStormChoices];
int g_MinorStorms[kRunStormChoices];
int g_MajorEnsembleStorms[kRunStormChoices];
int g_MinorEnsembleStorms[kRunStormChoices];
int g_MajorStormChoice;
int g_MinorStormChoice;
std::string g_MajorStormAri;
std::string g_MinorStormAri;

int g_CompleteStormsEnabled;
std::string g_BomPolynomialTable;
std::string g_Ifd2YearSpare;
std::string g_Ifd50YearSpare;
