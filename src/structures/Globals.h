#pragma once
// Project-wide design options of pits, basins and node structures.

#include "structures/PitFamily.h"
#include "structures/QudmCharts.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

extern float g_MinFallAcrossPits;            // mm
extern float g_MinPitFreeboard;              // m below the surface level
extern float g_DefaultSagBlockingFactor;     // 0 to 1
extern float g_DefaultOnGradeBlockingFactor; // 0 to 1
extern int g_LegacyBlockingFile;             // an older project file without default blocking factors
// 1: an on-grade inlet's table is read at the approach flow / (1 - blocking factor) before the
// blockage reduces the result; 0: the old theory, the table read at the approach flow itself.
extern int g_OnGradeBlockageMode;

// Names of the pits whose on-grade inlet capacity came out negative in the run, separated by ", ";
// emptied at the start of every storm and reported after the run.
extern std::string g_NegativeCapacityPits;

// Numbers of the next default element names ("Pit%d", "Basin%d", "HW%d", ...); every constructed
// element of the kind (also a copy or one read from a file) advances its counter.
extern int g_PitNameCounter;
extern int g_BasinNameCounter;
extern int g_HeadwallNameCounter;
extern int g_BridgeCounter;
extern int g_CulvertNameCounter;
// Set the first time a culvert's headwater ended drowned by the tailwater and the message was shown;
// never cleared while the program runs.
extern std::atomic<bool> g_CulvertDrownedMessageShown;
// Basin storage tables: 1 = surface area against level, 0 = volume against level.
extern int g_BasinStorageByArea;

// The pit data base in the current format; pits refer to a family by position.
extern std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
// The pit data base in the old format: one record per pit type.
extern std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
// 0: the old pit list is in force; greater than 0: the pit families are.
extern int g_PitDataFormat;

// The pit pressure-change charts, one object per chart, made with their chart numbers when the
// program starts and never changed afterwards (except chart 32's curve, set by each chart selection).
extern CChart32Family g_QudmChart32;
extern CChart33Family g_QudmChart33;
extern CChart33Family g_QudmChart34;
extern CChart35Family g_QudmChart35;
extern CChart35Family g_QudmChart36;
extern CChart33Family g_QudmChart37;
extern CChart35Family g_QudmChart38;
extern CChart35Family g_QudmChart39;
extern CChart35Family g_QudmChart42;
extern CChart35Family g_QudmChart43;
extern CChart35Family g_QudmChart46;
extern CChart35Family g_QudmChart47;
extern CChart48Family g_QudmChart48;
extern CChart52Family g_QudmChart52;
extern CChart48Family g_QudmChart53;
extern CChart99Family g_QudmChart99;
extern CChart100Family g_QudmChart100;
