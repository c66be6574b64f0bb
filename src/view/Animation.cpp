/*
 * Runs the animation of water levels along a route between two nodes, from the question for the
 * route to the clean-up after the dialog. RunAnimationCommand fills one CAnimationData with the
 * route, its scale ratio and its levels; Initialise derives the screen scale and window from them,
 * and SelectStorm makes a storm's results current. Those results are shared with the plan through
 * g_ShapeList, so the plan's storm must be restored at the end.
 */
#include "view/Animation.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/VessaDoc.h"
#include "exchange/cad/Globals.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "view/LongSection.h"

double ComputeAnimationScreenScale(float routeLength)
{
    // A length of 500 tries 1000 and 100 and stops at 10, as 5000 fits. The lower limit on the
    // scale ends the loop even for an infinite length.
    double scale = 1000.0;
    while (routeLength * scale > 32000.0 && scale > 1e-6) scale /= 10.0;
    return scale;
}

void CAnimationData::Initialise()
{
    m_FrameIndex = 0;
    m_PlanStormIndex = g_DisplayedStormIndex;
    // The datum must be set before the window height below, which is measured from it.
    if (m_Document) m_Datum = m_Document->m_LongSectionDatum;  // the datum the route was measured to
    g_DxfScreenScale = ComputeAnimationScreenScale(m_RouteLength);
    const double L = m_RouteLength;
    // The width leaves 5 % of the length free on each side. With L 300, levels 12 and 10 and ratio
    // 50, the window is 330 by 120, with its origin at -15 and 118.8.
    m_WindowWidth = 1.1 * L;
    m_WindowHeight = (m_HighLevel - m_Datum) * static_cast<double>(m_ScaleRatio) + L / 15.0;
    m_OriginX = -0.05 * L;
    m_OriginY = 0.99 * m_WindowHeight;
    SelectStorm(0);
}

void CAnimationData::SelectStorm(int stormIndex)
{
    m_StormIndex = stormIndex;
    if (g_ShapeList) g_ShapeList->SelectStormResults(stormIndex);
    // A null entry still uses up an index. If no storm matches, the former time step stays.
    int i = 0;
    for (CStorm* storm : g_RunStorms) {
        if (i++ == stormIndex && storm) m_TimeStep = storm->m_StorageStep;
    }
}

void CAnimationData::RestoreStormChoice()
{
    if (g_ShapeList && g_ResultsAvailable) g_ShapeList->SelectStormResults(m_PlanStormIndex);
}

int CAnimationData::FrameCount() const { return StepCountOf(m_StormIndex); }

int CAnimationData::FrameWaitMilliseconds() const
{
    // The negated test also catches NaN, so neither that nor zero reaches the division. Speed 3
    // waits 13 ms.
    if (!(m_Speed > 0.0f)) return 0;
    return static_cast<int>(40.0f / m_Speed);
}

void RunAnimationCommand(CVessaDoc* document)
{
    if (!document) return;
    if (g_UnsteadyHydraulics == 0 || g_LiteHydraulics == 1) {
        AfxMessageBox(kAnimationNeedsPremiumMessage);
        return;
    }
    CAnimationData animation(document);
    for (;;) {
        CAddLongSectionData ask(document);
        ask.m_FromName = document->m_AnimationFromName;
        ask.m_ToName = document->m_AnimationToName;
        ask.m_Caption = kAnimationRouteCaption;
        ask.m_AnyConduit = 1;
        if (DialogService().RunDialog("CAddLongSection", ask) != IDOK) return;
        Node* top = g_ShapeList ? g_ShapeList->FindNodeByName(ask.m_FromName) : nullptr;
        Node* bottom = g_ShapeList ? g_ShapeList->FindNodeByName(ask.m_ToName) : nullptr;
        bool valid = false;
        if (!top || !bottom) {
            AfxMessageBox(kAnimationInvalidNodesMessage);
        } else {
            // The names are remembered before the search, and a failed search clears them again
            // below.
            document->m_AnimationFromName = ask.m_FromName;
            document->m_AnimationToName = ask.m_ToName;
            if (FindRouteBetweenNodes(top, bottom, animation.m_Route, animation.m_RouteLength, 1))
                valid = true;
            else
                AfxMessageBox(kAnimationNoPathMessage);
        }
        // An invalid choice empties both names, so the next round of the dialog starts blank.
        if (!valid) {
            document->m_AnimationFromName.clear();
            document->m_AnimationToName.clear();
            continue;
        }
        // This must come before the dialog, because Initialise computes the window height from the
        // ratio and the high level.
        animation.m_ScaleRatio = MeasureLongSectionRoute(document, 1, document->m_LongSectionDatum,
                                                         animation.m_HighLevel, top, bottom, 0);
        animation.m_BottomNode = bottom;
        animation.m_Caption = Format("Animation from %s to %s", ask.m_FromName.c_str(), ask.m_ToName.c_str());
        animation.m_Speed = g_AnimationSpeed;
        animation.m_PlanStormIndex = g_DisplayedStormIndex;
        DialogService().RunDialog("CAnimation", animation);
        // The animation made its own storm's results current: the plan gets its storm back.
        animation.RestoreStormChoice();
        // The comparison must precede the assignment, or a changed speed would never mark the
        // project as modified.
        if (animation.m_Speed != g_AnimationSpeed) document->SetModifiedFlag(true);
        g_AnimationSpeed = animation.m_Speed;
        return;
    }
}
