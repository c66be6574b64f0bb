#pragma once
// Program-wide state of the element framework and the network container.

#include "platform/SafePtrList.h"

class Node;
class cadshape;
class shapelist;

// The id the next element constructed takes (then the counter advances).
extern int g_NextElementId;

// The network container of the open project; made by the document (null before).
extern shapelist* g_ShapeList;

// Element counters: links other than overflow routes and kind 15, elements with the node flag,
// detention basins, irregular channels and sub-catchments. Adding and removing elements keeps them;
// emptying the network and the document's DeleteContents set them to 0.
extern int g_LinkCount;
extern int g_NodeCount;
extern int g_BasinCount;
extern int g_IrregularChannelCount;
extern int g_CatchmentCount;

// The number in the default name "N%d" of the next plain node.
extern int g_NodeNameCounter;
// The handle of the next DXF entity written.
extern int g_DxfHandleCounter;

// Set by code that must stop the reading of a network (the network section then ends after the
// entry being read); cleared before every load and import.
extern int g_LoadAborted;
// Set when a node's outgoing connections changed: the plan view redraws the whole plan at its next
// update and clears it.
extern int g_RedrawAllPending;
// Nodes that the project names in its file (an item of the project file); not owned. Emptying the
// network empties it too.
extern CSafePtrList<Node> g_NamedNodes;
// 1 once the person has accepted the reference link for scaling lengths off the drawing.
extern int g_ScaleConfirmed;
// The cumulative zoom of the drawing: every zoom of the container multiplies it, and the plan view
// sets it back to 2.0 at every initial update and after cropping or extending the drawing.
extern double g_DrawingZoom;
// The elements in view, rebuilt by shapelist::UpdateVisibility; not owned. Taking an element out of
// the network or emptying the network takes it out of this list too.
extern CSafePtrList<cadshape> g_VisibleElements;
