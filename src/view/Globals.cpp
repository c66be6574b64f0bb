/*
 * Defines the shared state of the plan view and sets part of it back to its defaults. Variables
 * without an initialiser start at zero because they have static storage. ResetViewGlobals repeats
 * the starting values of those it covers, so a changed default must be changed in both places.
 */
#include "view/Globals.h"

double g_NodeSymbolSize;
int g_ShowBackground;
int g_ShowCatchments;
int g_ShowOverflowRoutes;
COLORREF g_BackgroundColour;
int g_PrintCurrentWindowOnly;
int g_PrintAsRaster;
int g_AllowLargeDrawing;

int g_PipeLabelMode;
int g_NodeLabelMode;
int g_ChannelLabelMode;
int g_IrregularLabelMode;
int g_CatchmentLabelMode;
int g_OverflowRouteLabelMode;

cadshape* g_CopiedElement = nullptr;
cadshape* g_ContextElement = nullptr;
int g_HideZeroFlows = 0;
double g_PrintScale = 1.0;
CFont g_LabelFont;
CFont g_LargeLabelFont;
int g_PrintLabelHeight;
CSafePtrList<CBkgShape> g_BackgroundShapes;
std::string g_RunLog;
std::string g_RunLog2;
int g_ViewSetting1;
int g_ViewSetting2;
int g_ViewSetting3;
CSafePtrList<LongSectionDefinition> g_LongSections;
int g_PlanViewState = -1;

int g_PropertyBalloons;
int g_UpdateCheckInterval = 7;
std::int64_t g_LastUpdateCheck;
int g_MouseMode = 1;
int g_ShowFloodMapping;
int g_FloodMappingAvailable;
int g_PipeSizesChanged;
int g_RedrawAfterTopology;
// Linux takes 32-bit drawing coordinates.
int g_LargeCoordinates = 1;
Node* g_RouteTopNode = nullptr;
Node* g_RouteBottomNode = nullptr;
CTraceFrame* g_TraceFrames[kTraceFrameSlots] = {};
int g_TraceFrameCount = 0;
int g_HedBasinGraph = 0;
CTableFrame* g_TableFrames[kTableFrameSlots] = {};
int g_TableFrameCounter = 0;
CSafePtrList<CPipeLongSectDlg> g_LongSectionWindows;
QComboBox* g_ResultsStormCombo = nullptr;

// Display options, label modes, fonts, run logs, the copied element, the plan view state and the
// table window counter are left as they are.
void ResetViewGlobals()
{
    g_PropertyBalloons = 0;
    g_UpdateCheckInterval = 7;
    g_LastUpdateCheck = 0;
    g_MouseMode = 1;
    g_ShowFloodMapping = 0;
    g_FloodMappingAvailable = 0;
    g_PipeSizesChanged = 0;
    g_RedrawAfterTopology = 0;
    g_LargeCoordinates = 1;
    g_ContextElement = nullptr;
    g_HideZeroFlows = 0;
    g_RouteTopNode = nullptr;
    g_RouteBottomNode = nullptr;
    // Only the pointers are dropped here; no window is closed or deleted, so the owner must still
    // deal with them.
    for (CTraceFrame*& frame : g_TraceFrames) frame = nullptr;
    g_TraceFrameCount = 0;
    g_HedBasinGraph = 0;
    for (CTableFrame*& slot : g_TableFrames) slot = nullptr;
    g_LongSectionWindows.RemoveAll();
}
