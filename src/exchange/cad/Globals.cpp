/*
 * Defines the shared layer names, length flag and screen settings of the DXF exchange.
 */
#include "exchange/cad/Globals.h"

std::string g_DxfPitLayer;
std::string g_DxfPipeLayer;
std::string g_DxfBackgroundLayer;

int g_PipeLengthsUnscaled = 0;

CDC* g_DxfScreenDC = nullptr;
double g_DxfScreenScale = 1.0;
