/*
 * Defines the integer flag shared across the GIS exchange, zero at start.
 */
#include "exchange/gis/Globals.h"

int g_NetworkFromGis;
