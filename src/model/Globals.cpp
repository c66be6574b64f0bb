/*
 * Gives the shared counters, flags and lists one definition with start-up values; integers without
 * an initialiser start at 0.
 */
#include "model/Globals.h"

int g_NextElementId = 1;

shapelist* g_ShapeList = nullptr;

int g_LinkCount;
int g_NodeCount;
int g_BasinCount;
int g_IrregularChannelCount;
int g_CatchmentCount;

int g_NodeNameCounter = 1;
int g_DxfHandleCounter = 4096;

int g_LoadAborted = 0;
int g_RedrawAllPending = 0;
CSafePtrList<Node> g_NamedNodes;
int g_ScaleConfirmed = 0;
double g_DrawingZoom = 2.0;
CSafePtrList<cadshape> g_VisibleElements;
