#pragma once
// The project's map transform between drawing units (y grows downwards) and the real-world map
// coordinates of the exchange formats (y grows upwards). Its four values are project data
// (g_MapScale, g_MapOffset, g_MapOriginX, g_MapOriginY in app/Globals.h): the map point
// (g_MapOriginX, g_MapOriginY) lands on the drawing point (g_MapOffset, g_MapOffset) and one map
// unit is g_MapScale drawing units.

// Map to drawing coordinates, in place:
// x = (X - g_MapOriginX) * g_MapScale + g_MapOffset, y = g_MapOffset - (Y - g_MapOriginY) * g_MapScale.
void MapToDrawing(double& x, double& y);

// Drawing to map coordinates, in place, the exact inverse:
// X = (x - g_MapOffset) / g_MapScale + g_MapOriginX, Y = (g_MapOffset - y) / g_MapScale + g_MapOriginY.
// A scale of 0 (which collapses the whole map onto one drawing point) has no inverse: every drawing
// point then gives the map origin, never an infinite or undefined coordinate.
void DrawingToMap(double& x, double& y);
