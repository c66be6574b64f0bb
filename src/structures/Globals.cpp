#include "structures/Globals.h"

float g_MinFallAcrossPits;
float g_MinPitFreeboard;
float g_DefaultSagBlockingFactor;
float g_DefaultOnGradeBlockingFactor;
int g_LegacyBlockingFile;
int g_OnGradeBlockageMode;
int g_PitNameCounter = 1;
std::string g_NegativeCapacityPits;

std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
int g_PitDataFormat = 1;
