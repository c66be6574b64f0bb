#include "exchange/cad/Globals.h"

std::string g_DxfPitLayer;
std::string g_DxfPipeLayer;

int g_PipeLengthsUnscaled = 0;
