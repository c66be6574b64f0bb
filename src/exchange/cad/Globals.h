#pragma once
// Project-wide settings of the DXF exchange.

#include <string>

class CDC;

extern std::string g_DxfPitLayer;        // layer of the pits in a DXF network import
extern std::string g_DxfPipeLayer;       // layer of the pipes
extern std::string g_DxfBackgroundLayer; // layer read as background by a network import (may be empty)

// Set by the DXF network import: the imported pipes' lengths still have to be scaled off the
// drawing (shapelist::ScalePipeLengths clears it).
extern int g_PipeLengthsUnscaled;

// While set, the DXF drawing primitives (DxfWriter.h) also draw their entity on this device
// context, every coordinate multiplied by g_DxfScreenScale (drawing units to pixels). Whoever sets
// it sets it back to null before returning, so that file-only writers never draw.
extern CDC* g_DxfScreenDC;
extern double g_DxfScreenScale;
