#include "exchange/cad/Globals.h"

std::string g_DxfPitLayer;
std::string g_DxfPipeLayer;
