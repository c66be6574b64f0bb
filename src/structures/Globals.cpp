#include "structures/Globals.h"

float g_MinFallAcrossPits;
float g_MinPitFreeboard;
float g_DefaultSagBlockingFactor;
float g_DefaultOnGradeBlockingFactor;
int g_LegacyBlockingFile;
