#pragma once
// Project-wide state of the GIS exchange.

extern int g_NetworkFromGis; // the network was imported in real-world coordinates
