#pragma once
// Project-wide settings of the DXF exchange.

#include <string>

extern std::string g_DxfPitLayer;  // layer of the pits in a DXF network import
extern std::string g_DxfPipeLayer; // layer of the pipes

// Set by the DXF network import: the imported pipes' lengths still have to be scaled off the
// drawing (shapelist::ScalePipeLengths clears it).
extern int g_PipeLengthsUnscaled;
