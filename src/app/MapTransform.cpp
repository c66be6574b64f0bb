#include "app/MapTransform.h"

#include "app/Globals.h"

void MapToDrawing(double& x, double& y)
{
    x = (x - g_MapOriginX) * g_MapScale + g_MapOffset;
    y = g_MapOffset - (y - g_MapOriginY) * g_MapScale;
}

void DrawingToMap(double& x, double& y)
{
    if (g_MapScale == 0.0) {
        x = g_MapOriginX;
        y = g_MapOriginY;
        return;
    }
    x = (x - g_MapOffset) / g_MapScale + g_MapOriginX;
    y = (g_MapOffset - y) / g_MapScale + g_MapOriginY;
}
