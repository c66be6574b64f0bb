/*
 * Carries out the paste, reverse and find commands on plan elements. Pasting runs from the name
 * rule through creation and data copying to a free name, and only then hands the element to the
 * list. Finding is split into steps: one function picks the incomplete element, another gives the
 * point that shows it, and a third words the message. Kind numbers choose the behaviour in most
 * places, while class casts reach the fields of links and routes.
 */
#include "model/ElementCommands.h"

#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Globals.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "platform/Text.h"
#include "structures/Bridge.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <memory>
#include <utility>

// The counter returned is the global itself, so a caller that advances it changes the numbering of
// later elements. For an unsupported kind both outputs are left untouched.
bool GetPasteNameRule(int kind, const char*& format, int*& counter)
{
    switch (kind) {
    case kKindNode: format = "N%d"; counter = &g_NodeNameCounter; return true;
    case kKindPipe: format = "P%d"; counter = &g_PipeNameCounter; return true;
    case kKindChannel: format = "Ch%d"; counter = &g_ChannelNameCounter; return true;
    case kKindIrregularChannel: format = "Crk%d"; counter = &g_IrregularChannelNameCounter; return true;
    case kKindOverflowRoute: format = "OF%d"; counter = &g_OverflowRouteNameCounter; return true;
    case kKindBridge: format = "B%d"; counter = &g_BridgeCounter; return true;
    case kKindPit: format = "Pit%d"; counter = &g_PitNameCounter; return true;
    case kKindDetentionBasin: format = "Basin%d"; counter = &g_BasinNameCounter; return true;
    case kKindCatchment: format = "Cat%d"; counter = &g_CatchmentNameCounter; return true;
    case kKindMultiChannel: format = "MC%d"; counter = &g_MultiChannelNameCounter; return true;
    case kKindHeadwall: format = "HW%d"; counter = &g_HeadwallNameCounter; return true;
    case kKindPump: format = "P%d"; counter = &g_OverflowRouteNameCounter; return true;
    case kKindHydroBrake: format = "H%d"; counter = &g_OverflowRouteNameCounter; return true;
    case kKindOrifice: format = "O%d"; counter = &g_OverflowRouteNameCounter; return true;
    case kKindWeir: format = "W%d"; counter = &g_OverflowRouteNameCounter; return true;
    default: return false;
    }
}

cadshape* PasteElementCopy(shapelist& list, const cadshape& copied, double dx, double dy)
{
    const char* format = nullptr;
    int* counter = nullptr;
    if (!GetPasteNameRule(copied.m_Kind, format, counter)) return nullptr;
    // The default constructor advances the kind's name counter.
    std::unique_ptr<cadshape> element = CreateElementOfKind(copied.m_Kind);
    // The unique_ptr frees the new element on this early return, but the name counter keeps the
    // step taken by the constructor.
    if (!element || !CopyElementData(*element, copied)) return nullptr;

    // The name from the counter. Two elements of one name would be taken for one another by every
    // look-up by name (the project file joins links to their nodes by name), so a name that the
    // network already holds is passed over: pumps share the letter P with pipes, and imported or
    // renamed elements may carry any counter's name.
    std::string name = Format(format, *counter);
    // With the counter at 7 and P7 and P8 taken, the loop stops at P9 and leaves the counter at 9.
    // The upper bound keeps the increment from overflowing an int.
    while (!list.IsNameUnique(name, nullptr) && *counter < 2147483647) {
        ++*counter;
        name = Format(format, *counter);
    }
    element->SetName(name);

    // A sub-catchment loses its node before the move, whereas a link keeps its nodes until it has
    // been added to the list.
    if (copied.m_Kind == kKindCatchment) static_cast<CDeviceAtNode&>(*element).m_Node = nullptr;
    if (copied.GetWorkingCopyCount() > 0) element->CreateWorkingCopies(copied.GetWorkingCopyCount());
    element->MoveBy(dx, dy);
    // The copied data may have been complete, but the paste has no attachment yet, so the flag is
    // reset after the copying.
    if (element->m_IsLink || element->m_Kind == kKindCatchment) element->m_DataComplete = 0;
    // Ownership leaves the unique_ptr here; from now on the list holds the element and the
    // returned pointer is only a reference to it.
    cadshape* added = element.release();
    list.AddShape(added);
    if (auto* link = dynamic_cast<CConveyance*>(added)) {
        link->m_UpstreamNode = nullptr;
        link->m_DownstreamNode = nullptr;
    }
    return added;
}

// Nodes, end points and vertices must turn together, or the drawn ends would no longer match the
// nodes. The inverts and m_Direction are not swapped here.
void ReverseLinkDirection(CConveyance& link)
{
    std::swap(link.m_UpstreamNode, link.m_DownstreamNode);
    std::swap(link.m_StartX, link.m_EndX);
    std::swap(link.m_StartY, link.m_EndY);
    if (auto* route = dynamic_cast<COverflowRoute*>(&link)) route->ReverseVertices();
}

cadshape* FindFirstIncompleteElement(const shapelist& list)
{
    // Remembers the first incomplete element in the same pass, as the fallback when each
    // incomplete one is a pipe with a type or a pit with a size. For example, a typed pipe
    // followed by an incomplete weir gives the weir; the typed pipe alone gives the pipe.
    cadshape* anyIncomplete = nullptr;
    for (cadshape* e = list.GetHead(); e; e = e->m_Next) {
        if (e->m_DataComplete) continue;
        if (!anyIncomplete) anyIncomplete = e;
        // The cast relies on the kind test before it; a type index of 0 or more counts as a chosen
        // type.
        if (e->m_Kind == kKindPipe && static_cast<const CPipe*>(e)->m_TypeIndex >= 0) continue;
        if (e->m_Kind == kKindPit && !PitLacksSize(static_cast<const Node&>(*e))) continue;
        return e;
    }
    return anyIncomplete;
}

// The element is not const because the middle vertex of a route is searched for again. The plain
// position is set first, so it remains the answer whenever no middle vertex is found.
void GetFindPosition(cadshape& element, double& x, double& y)
{
    x = element.m_X;
    y = element.m_Y;
    if (element.m_Kind != kKindOverflowRoute) return;
    auto* route = dynamic_cast<COverflowRoute*>(&element);
    if (!route) return;
    route->FindMiddleVertex();
    const PolyPoint* middle = route->GetMiddleVertex();
    if (!middle) return;
    // A route of one vertex has no next one: its middle is that vertex.
    const PolyPoint* next = middle->m_Next ? middle->m_Next : middle;
    // A middle vertex at (10, 20) with the next at (30, 40) gives (20, 30).
    x = (middle->m_X + next->m_X) / 2.0;
    y = (middle->m_Y + next->m_Y) / 2.0;
}

std::string IncompleteOffDrawingMessage(const cadshape& element)
{
    // Catchments and overflow routes are tested before the node flag so that they get their own
    // wording; whatever is left is called a link.
    const char* what = element.m_Kind == kKindCatchment       ? "There is a catchment"
                       : element.m_Kind == kKindOverflowRoute ? "There is an overflow route"
                       : element.m_IsNode                     ? "There is a node"
                                                              : "There is a link";
    return std::string(what) +
           " with incomplete data that is off the drawing area.  Please choose View/Trim Drawing Edges. If the problem is "
           "still not obvious, click anywhere and try Edit/Find???? again.";
}

bool OffersStraightLineForFloodMapping(const cadshape& element)
{
    if (element.m_Kind != kKindOverflowRoute) return false;
    const auto* route = dynamic_cast<const COverflowRoute*>(&element);
    return route && route->CountSegments() >= 2;
}

bool IsTreatedAsStraightLine(const cadshape& element)
{
    // Unlike the offer above, this tests the class and not the kind, so an element of a class
    // derived from COverflowRoute is accepted too.
    const auto* route = dynamic_cast<const COverflowRoute*>(&element);
    return route && route->m_LengthMeasureMode == 1;
}

void ToggleStraightLineForFloodMapping(cadshape& element)
{
    // Mode 1 goes to 0 and any other mode goes to 1, so two calls restore the mode only if it was
    // 0 or 1. Elements that are not routes are left unchanged.
    if (auto* route = dynamic_cast<COverflowRoute*>(&element)) route->m_LengthMeasureMode = route->m_LengthMeasureMode == 1 ? 0 : 1;
}
