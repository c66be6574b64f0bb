#pragma once
// View / Animation: the water levels of the last run played along a long section, frame after
// frame, one frame for each stored time step of a chosen storm. This file holds the model side:
// the command (asking for the route, measuring it and running the "CAnimation" dialog through the
// dialog service) and the animation's record, which the dialog and the frame painter
// (DrawLongSectionAtTime, exchange/cad/LongSectionFrame.h) share.

#include "platform/SafePtrList.h"
#include "platform/Services.h"

#include <string>

class CConveyance;
class CVessaDoc;
class Node;

inline constexpr const char* kAnimationNeedsPremiumMessage = "Animation is only available after a premium model run.";
inline constexpr const char* kAnimationInvalidNodesMessage = "Error: Invalid node name(s).";
inline constexpr const char* kAnimationNoPathMessage =
    "There is a problem with this path.  Must be able to find a path from start to finish via pipes and "
    "channels (not overflow routes).";
inline constexpr const char* kAnimationRouteCaption = "Animation Route";

// The screen scale of the animation: 1000, divided by 10 until routeLength x scale <= 32000.
double ComputeAnimationScreenScale(float routeLength);

// The record of one animation ("CAnimation" dialog data).
class CAnimationData : public CDialogData {
public:
    explicit CAnimationData(CVessaDoc* document) : m_Document(document) {}

    // The dialog's initialisation of the model: frame 0, the screen scale (g_DxfScreenScale) and the
    // window in long-section units for the route, the first storm of the run made current. The
    // storm that the plan shows is remembered, so that RestoreStormChoice can give it back.
    void Initialise();
    // Makes the run storm's results current and takes its stored time step; the frame index stays.
    void SelectStorm(int stormIndex);
    // Gives the plan back the results of the storm it showed before the animation (the plan's
    // storm choice, g_DisplayedStormIndex).
    void RestoreStormChoice();
    // The number of frames of the selected storm (its stored steps).
    int FrameCount() const;
    // The wait between two frames: int(40 / speed) ms in single precision (20 at speed 2).
    int FrameWaitMilliseconds() const;

    int m_FrameIndex = 0;
    CSafePtrList<CConveyance> m_Route;   // top to bottom; not owned
    float m_RouteLength = 0.0f;          // m
    float m_ScaleRatio = 0.0f;           // horizontal to 1 vertical
    float m_Datum = 0.0f;                // m
    float m_HighLevel = 0.0f;            // m
    double m_WindowWidth = 0.0;          // long-section units
    double m_WindowHeight = 0.0;
    double m_OriginX = 0.0;
    double m_OriginY = 0.0;
    CVessaDoc* m_Document = nullptr;
    std::string m_Caption;
    float m_Speed = 2.0f;
    float m_TimeStep = 0.0f;             // minutes between two stored steps of the selected storm
    int m_StormIndex = 0;                // the selected run storm
    Node* m_BottomNode = nullptr;
    int m_PlanStormIndex = 0;            // the storm the plan showed when the animation opened
};

// View / Animation (command 32981): refuses without a full unsteady run; asks for the route with
// the "CAddLongSection" dialog (remembered names, caption "Animation Route", any conduit) until a
// valid route is given or the person cancels; measures it and runs the "CAnimation" dialog. When it
// closes the speed goes to g_AnimationSpeed (the project is marked modified when it changed).
void RunAnimationCommand(CVessaDoc* document);
