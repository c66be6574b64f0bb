#include "exchange/cad/Globals.h"

std::string g_DxfPitLayer;
std::string g_DxfPipeLayer;

int g_PipeLengthsUnscaled = 0;

CDC* g_DxfScreenDC = nullptr;
double g_DxfScreenScale = 1000.0;
