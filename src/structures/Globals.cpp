#include "structures/Globals.h"

float g_MinFallAcrossPits;
float g_MinPitFreeboard;
float g_DefaultSagBlockingFactor;
float g_DefaultOnGradeBlockingFactor;
int g_LegacyBlockingFile;

int g_BasinNameCounter = 1;
int g_HeadwallNameCounter = 1;
int g_BasinStorageByArea = 1;

std::vector<std::unique_ptr<CPitFamily>> g_PitFamilyList;
std::vector<std::unique_ptr<CPitSize>> g_OldPitTypeList;
int g_PitDataFormat = 1;
