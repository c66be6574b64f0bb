#include "structures/Globals.h"

float g_MinFallAcrossPits;
float g_MinPitFreeboard;
float g_DefaultSagBlockingFactor;
float g_DefaultOnGradeBlockingFactor;
int g_LegacyBlockingFile;

std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
int g_PitDataFormat = 1;
int g_OnGradeBlockageMode;
int g_BasinStorageByArea;
int g_BridgeCounter;
int g_BasinNameCounter;
int g_CulvertNameCounter;
int g_PitNameCounter;
