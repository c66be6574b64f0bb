#pragma once
// Project-wide design options of pits, basins and node structures.

extern float g_MinFallAcrossPits;            // mm
extern float g_MinPitFreeboard;              // m below the surface level
extern float g_DefaultSagBlockingFactor;     // 0 to 1
extern float g_DefaultOnGradeBlockingFactor; // 0 to 1
extern int g_LegacyBlockingFile;             // an older project file without default blocking factors

#include "structures/PitFamily.h"

#include <memory>
#include <vector>

// The pit data base in the current format; pits refer to a family by position.
extern std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
// The pit data base in the old format: one record per pit type.
extern std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
// 0: the old pit list is in force; greater than 0: the pit families are.
extern int g_PitDataFormat;
extern int g_OnGradeBlockageMode;  // 1 the current blocking theory of on-grade pits, 0 the old one
extern int g_BasinStorageByArea;   // basin storage tables hold areas (1) or volumes (0)
// Numbers of the next drawn element's name, per kind.
extern int g_BridgeCounter;
extern int g_BasinNameCounter;
extern int g_CulvertNameCounter;
extern int g_PitNameCounter;
