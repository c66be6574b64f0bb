#pragma once
// Project-wide display options of the plan view.

#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/SafePtrList.h"

#include <cstdint>
#include <string>

extern double g_NodeSymbolSize;      // drawing units
extern int g_ShowBackground;
extern int g_ShowCatchments;
extern int g_ShowOverflowRoutes;
extern COLORREF g_BackgroundColour;  // colour of every background shape
extern int g_PrintCurrentWindowOnly;
extern int g_PrintAsRaster;
// Program setting: the drawing may grow beyond 32000 drawing units (zoom does not stop there).
extern int g_AllowLargeDrawing;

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
// The element under the last context menu, on which the element commands of the menu act.
extern cadshape* g_ContextElement;
// The "Hide zero flows" choice of Customise Text.
extern int g_HideZeroFlows;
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

// Program settings kept in the settings file "Pluvix.cfg" (view/SettingsFile.h).
extern int g_PropertyBalloons;            // View / Property Balloons
extern int g_UpdateCheckInterval;         // days between update checks at start-up
extern std::int64_t g_LastUpdateCheck;    // time of the last successful update check, seconds since 1970

// The plan view's state.
// Mouse mode: 1 normal, 2 moving the picked element, 3 and 4 picking the top and bottom node of a
// DXF long-section route, 0 while a drawing tool or the index sheet owns the mouse.
extern int g_MouseMode;
extern int g_ShowFloodMapping;            // View / Flood Mapping
extern int g_FloodMappingAvailable;
extern int g_PipeSizesChanged;            // pipe dimensions are refreshed from the data base before the next paint
extern int g_RedrawAfterTopology;         // a topology change needs a full repaint
extern int g_LargeCoordinates;            // drawing coordinates of 32767 and above are possible
class Node;
// The top and bottom node picked on the plan for a DXF long-section route (not owned).
extern Node* g_RouteTopNode;
extern Node* g_RouteBottomNode;

class CTraceFrame;
// The graph windows open at once (null: a free slot) and how many are open; a new graph takes the
// first free slot, or reuses the oldest window when all are taken.
inline constexpr int kTraceFrameSlots = 12;
extern CTraceFrame* g_TraceFrames[kTraceFrameSlots];
extern int g_TraceFrameCount;
// Set while the time-series graphs being opened are a high early discharge basin's water levels.
extern int g_HedBasinGraph;
// The result-table windows open at once, at most kTableFrameSlots (a null slot is free; the windows
// are owned by the plan view), and the creation number of the next one handed out (never reset).
class CTableFrame;
inline constexpr int kTableFrameSlots = 12;
extern CTableFrame* g_TableFrames[kTableFrameSlots];
extern int g_TableFrameCounter;
// The results storm box of the plan view (a drop-down list, owned by the view; null while the view
// has not made it): its selection chooses the storm whose results the plan shows.
class QComboBox;
extern QComboBox* g_ResultsStormCombo;

// The pipe long-section windows open at once, in the order they were opened (owned by the plan view's
// windows: DeleteGraphWindows deletes them).
class CPipeLongSectDlg;
extern CSafePtrList<CPipeLongSectDlg> g_LongSectionWindows;

// The program-wide state of the plan view as the view's construction sets it: the settings at their
// defaults (balloons off, an update check every 7 days, never checked yet), flood mapping off,
// normal mouse mode, no pending redraws, no context element, zero flows shown, no route nodes picked,
// no graph or table window open (the windows themselves belong to the view).
void ResetViewGlobals();
