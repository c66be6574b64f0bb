#pragma once
// Project-wide design options of pits, basins and node structures.

extern float g_MinFallAcrossPits;            // mm
extern float g_MinPitFreeboard;              // m below the surface level
extern float g_DefaultSagBlockingFactor;     // 0 to 1
extern float g_DefaultOnGradeBlockingFactor; // 0 to 1
extern int g_LegacyBlockingFile;             // an older project file without default blocking factors
