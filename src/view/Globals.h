#pragma once
// Project-wide display options of the plan view.

#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/SafePtrList.h"

#include <string>

extern double g_NodeSymbolSize;      // drawing units
extern int g_ShowBackground;
extern int g_ShowCatchments;
extern int g_ShowOverflowRoutes;
// 2 while the picked element is being moved on the plan (pump-like links then draw only their two
// lines).
extern int g_MouseMode;
extern COLORREF g_BackgroundColour;  // colour of every background shape
extern int g_PrintCurrentWindowOnly;
extern int g_PrintAsRaster;

// What each element family shows as its label.
extern int g_PipeLabelMode;
extern int g_NodeLabelMode;
extern int g_ChannelLabelMode;       // prismatic and circular channels
extern int g_IrregularLabelMode;
extern int g_CatchmentLabelMode;     // 0 name, 1 peak flow, 2 nothing
extern int g_OverflowRouteLabelMode;

class cadshape;

// The element held for Paste; every element's destructor clears it when it points at that element.
extern cadshape* g_CopiedElement;
// Device units per drawing unit while printing; every element constructor sets it back to 1.
extern double g_PrintScale;
// The label fonts of the plan (owned by the view; the large one while View / Large Text is on) and
// the label text height used while printing.
extern CFont g_LabelFont;
extern CFont g_LargeLabelFont;
extern int g_PrintLabelHeight;

class CBkgShape;
// The background drawing of the plan (lines, polylines, arcs and texts); the objects are owned by
// the list.
extern CSafePtrList<CBkgShape> g_BackgroundShapes;
// The last run's log (rich text) and its title line, shown by the plan view and kept with the
// project.
extern std::string g_RunLog;
extern std::string g_RunLog2;
// Three settings of the plan view that the project file carries.
extern int g_ViewSetting1;
extern int g_ViewSetting2;
extern int g_ViewSetting3;

class LongSectionDefinition;
// The project's saved long sections, in the order they were added; the records are owned by the
// list.
extern CSafePtrList<LongSectionDefinition> g_LongSections;
// The plan view's state: -1 the program runs without a plan view (the harness), 0 the view exists
// but has not been shown yet (a project named on the command line is read before), 1 shown.
extern int g_PlanViewState;
