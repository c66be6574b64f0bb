// Network topology: snapping link ends and sub-catchments onto nodes, following a moved node, and
// rebuilding every node's outgoing and incoming lists from the links' end nodes under the rules of
// connection.

#include "model/Shapelist.h"

#include "analysis/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/DeviceAtNode.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"

#include <cmath>
#include <string>

namespace {

// A link end keeps its node up to this squared distance...
constexpr float kKeepNodeDistance = 150.0f;
// ...and takes the nearest node below this one.
constexpr float kSnapDistance = 86.0f;
// A sub-catchment attaches to a node below this squared distance.
constexpr float kCatchmentDistance = 350.0f;
// A moved node keeps its sub-catchment while nearer than this (truncated squared distance)...
constexpr int kCatchmentKeepDistance = 351;
// ...and takes a sub-catchment without a node within this one.
constexpr int kCatchmentTakeDistance = 349;

// The outlet level that means "discharges freely".
constexpr float kFreeOutletLevel = -999.0f;
// The type code of the Rational Method among the hydrological models.
constexpr int kRationalMethodType = 4;

// These kinds compete for a node's m_OutgoingLink and m_TwinPipe in BuildTopology and always raise
// the ordering count of their downstream node; the kinds of IsRouteOrDeviceKind go to
// m_OutgoingRoutes instead.
bool IsPipeOrChannelKind(int kind)
{
    return kind == kKindPipe || kind == kKindChannel || kind == kKindIrregularChannel || kind == kKindMultiChannel;
}

bool IsRouteOrDeviceKind(int kind)
{
    // The range test relies on the kind codes from kKindPump to kKindWeir being consecutive: a new
    // kind numbered between them becomes a device here and in BuildTopology, which repeats the
    // same range.
    return kind == kKindOverflowRoute || (kind >= kKindPump && kind <= kKindWeir);
}

bool IsBridgeOrCulvert(const Node* node)
{
    // A null node gives false, so callers need no check of their own.
    return node && (node->m_Kind == kKindBridge || node->m_Kind == kKindCulvert);
}

void ShowTopologyError(const std::string& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// The node's name, or the words that stand for it when it has none.
std::string NameOrNoLabel(const Node* node, const char* noLabel)
{
    return node->m_Name.empty() ? std::string(noLabel) : node->m_Name;
}

// Pads a list of owned outlet levels with free-discharge entries up to count.
void PadOutletLevels(CSafePtrList<float>& levels, int count)
{
    while (levels.GetCount() < count) levels.AddTail(new float(kFreeOutletLevel));
}

// Squared distance truncated to an integer, as the moves compare it.
int TruncatedDistance(cadshape* element, double x, double y)
{
    // Truncation makes nearly equal distances tie: 40.9 and 40.2 both become 40, and a link end
    // then stays on the node it has.
    return static_cast<int>(element->DistanceSquaredTo(x, y));
}

// Restores the container's cursor when a snap ends.
class CursorKeeper {
public:
    // Snapping calls FindNearest, which leaves the shared cursor on its result. Saving the cursor
    // here and putting it back in the destructor covers each early return, so a caller that is
    // walking with NextElement can snap elements on the way.
    explicit CursorKeeper(shapelist& list) : m_List(list), m_Cursor(list.m_Cursor) {}
    ~CursorKeeper() { m_List.m_Cursor = m_Cursor; }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

private:
    shapelist& m_List;
    cadshape* m_Cursor;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Snapping

void shapelist::SnapLinkToNodes(CPluvixView*, cadshape* element)
{
    if (!element) return;
    CursorKeeper keepCursor(*this);
    const int kind = element->m_Kind;
    // Kinds outside these three groups, nodes among them, pass through unchanged.
    if (kind == kKindCatchment) SnapCatchment(element);
    else if (IsPipeOrChannelKind(kind) || IsRouteOrDeviceKind(kind)) SnapLinkEnds(element);
}

void shapelist::SnapLinkEnds(cadshape* element)
{
    auto* link = dynamic_cast<CConveyance*>(element);
    if (!link) return;

    // One end at the point: keep its node while near, else the nearest node near enough, else none.
    auto snapEnd = [this, link](Node*& endNode, double x, double y) {
        // The keeping distance is wider than the taking distance, so an attached end does not drop
        // off after a small shift. With a squared distance of 120 an end that has this node keeps
        // it, while an end without a node stays free, because 120 is not below 86.
        if (endNode && endNode->DistanceSquaredTo(x, y) <= kKeepNodeDistance) return;
        auto* nearest = dynamic_cast<Node*>(FindNearest(x, y, kNearestNodesOnly));
        if (nearest && nearest->DistanceSquaredTo(x, y) < kSnapDistance) {
            // endNode is a reference to the link's own member, so this assignment attaches the
            // link. ValidateData comes after it because completeness is to be derived with the new
            // node in place.
            endNode = nearest;
            link->ValidateData();
        } else {
            endNode = nullptr;
            link->m_DataComplete = 0;
        }
    };

    if (link->m_Kind == kKindOverflowRoute) {
        // The vertices of a route run against the flow: the first vertex belongs to the downstream
        // node and the last one to the upstream node. Swapping them would reverse the route. When
        // no end vertices can be had, both ends keep the nodes they have.
        double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
        if (GetRouteEndVertices(*link, firstX, firstY, lastX, lastY)) {
            snapEnd(link->m_DownstreamNode, firstX, firstY);
            snapEnd(link->m_UpstreamNode, lastX, lastY);
        }
        // This is tested after the ends are snapped, because the upstream node may just have
        // become a detention basin; spill option 2 is then put back to 0.
        if (link->m_UpstreamNode && link->m_UpstreamNode->m_Kind == kKindDetentionBasin &&
            GetRouteSpillOption(*link) == 2)
            SetRouteSpillOption(*link, 0);
        return;
    }
    snapEnd(link->m_UpstreamNode, link->m_StartX, link->m_StartY);
    snapEnd(link->m_DownstreamNode, link->m_EndX, link->m_EndY);
}

namespace {

// Places a sub-catchment beside its node when it lies almost on it.
void PlaceBesideNode(cadshape& catchment, const Node& node)
{
    // The offsets used below put the symbol outside the box that is tested, so a second call
    // leaves it alone. A plain node at (100, 200) with a catchment at (105, 195) gives dx = -5 and
    // dy = 5, and the catchment goes to (109, 192), where |dx| = 9 is no longer under 8. The
    // squared distance is then 81 + 64 = 145, well inside the 350 that keeps it attached.
    const double dx = node.m_X - catchment.m_X;
    const double dy = node.m_Y - catchment.m_Y;
    if (node.m_Kind == kKindNode) {
        if (std::fabs(dx) < 8 && std::fabs(dy) < 8) {
            catchment.m_X = node.m_X + 9;
            catchment.m_Y = node.m_Y - 8;
        }
    } else if (std::fabs(dx) < 10 && std::fabs(dy) < 10) {
        // For the other node kinds the new dy is 14, outside the limit of 10, and the squared
        // distance is 49 + 196 = 245, still below 350.
        catchment.m_X = node.m_X + 7;
        catchment.m_Y = node.m_Y - 14;
    }
}

} // namespace

void shapelist::SnapCatchment(cadshape* element)
{
    auto* device = dynamic_cast<CDeviceAtNode*>(element);
    if (!device) return;

    if (Node* node = device->m_Node) {
        // The node's back pointer is renewed before the distance is known. If the catchment turns
        // out to be too far away, one of the two clearing steps further down takes it off again.
        node->m_Catchment = device;
        if (node->DistanceSquaredTo(element->m_X, element->m_Y) < kCatchmentDistance) {
            PlaceBesideNode(*element, *node);
            return;
        }
    }
    auto* nearest = dynamic_cast<Node*>(FindNearest(element->m_X, element->m_Y, kNearestNodesOnly));
    Node* old = device->m_Node;
    // This handles a change to a different node. When the nearest node is still the old one, the
    // distance test above has already failed for it, so the next test fails as well and the last
    // branch does the clearing.
    if (old && old != nearest && old->m_Catchment == device) old->m_Catchment = nullptr;

    if (nearest && nearest->DistanceSquaredTo(element->m_X, element->m_Y) < kCatchmentDistance) {
        device->m_Node = nearest;
        // A node registers one catchment. A second one is pointed at the node but not registered
        // there: the node keeps the first, and the newcomer is marked incomplete after the
        // message.
        if (nearest->m_Catchment && nearest->m_Catchment != device) {
            AfxMessageBox(Format("ERROR:  You can have only one catchment at %s.", nearest->m_Name.c_str()), MB_OK);
            element->m_DataComplete = 0;
        } else {
            nearest->m_Catchment = device;
            element->ValidateData();
            PlaceBesideNode(*element, *nearest);
        }
    } else {
        // A node left behind forgets the catchment it registered.
        if (old && old->m_Catchment == device) old->m_Catchment = nullptr;
        device->m_Node = nullptr;
        element->m_DataComplete = 0;
    }
}

int shapelist::ReconnectNetwork(CPluvixView* view, int report)
{
    // The walk follows m_Next and not the cursor, since snapping searches the chain itself. All
    // ends must be settled before BuildTopology, which reads only the end node pointers and does
    // not look at positions.
    for (cadshape* e = m_Head; e; e = e->m_Next) SnapLinkToNodes(view, e);
    return BuildTopology(report);
}

// ---------------------------------------------------------------------------------------------
// The rules of connection

int shapelist::BuildTopology(int report)
{
    // 1. Every node starts without connections.
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        // The second step appends to these lists and fills only empty slots, so a rebuild without
        // this reset would register links twice and report false second outlets. RemoveAll drops
        // the pointers only; the links stay in the chain. A node's m_Catchment is not touched, as
        // snapping maintains it.
        auto* node = dynamic_cast<Node*>(e);
        if (!node) continue;
        node->m_OutgoingLink = nullptr;
        node->m_TwinPipe = nullptr;
        node->m_RunSetUp = 0;
        node->m_OutgoingRoutes.RemoveAll();
        node->m_IncomingLinks.RemoveAll();
        node->m_OrderingCount = 0;
    }

    const bool basicOrLite = !g_UnsteadyHydraulics || g_LiteHydraulics;
    // Routes and devices count towards the ordering only with a default hydrological model that is
    // not the Rational Method, and only under the basic or lite hydraulics. Without a default
    // model this is false.
    const bool storageRoutedRoutesCount =
        g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != kRationalMethodType && basicOrLite;

    // 2. Every link registers at its end nodes; every element re-derives its completeness.
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        auto* link = dynamic_cast<CConveyance*>(e);
        if (!link) {
            // A node can come up here before its links have registered, because the chain is not
            // in flow order. For that reason the upstream node is validated again each time a link
            // registers with it.
            e->ValidateData();
            continue;
        }
        const int kind = link->m_Kind;
        if (Node* up = link->m_UpstreamNode) {
            if (kind == kKindOverflowRoute || (kind >= kKindPump && kind <= kKindWeir)) {
                // The bans on bridges, culverts and Illudas pits concern overflow routes only;
                // pumps and the other devices in the range register without these checks. There is
                // no limit on the number of routes from one node.
                if (kind == kKindOverflowRoute) {
                    if (IsBridgeOrCulvert(up)) {
                        ShowTopologyError(Format(
                            "ERROR: You cannot have an overflow route from a culvert or bridge.  See %s",
                            up->m_Name.c_str()));
                        return 0;
                    }
                    if (up->m_Kind == kKindPit && IsIlludasPit(*up)) {
                        ShowTopologyError("ERROR: You cannot have an overflow route from an Illudas pit " + up->m_Name);
                        return 0;
                    }
                }
                if (up->m_OutgoingRoutes.IsEmpty()) g_RedrawAllPending = 1;
                up->m_OutgoingRoutes.AddTail(link);
                up->ValidateData();
            } else if (IsPipeOrChannelKind(kind)) {
                // A pit may have two outgoing pipes. The first fills m_OutgoingLink, the second
                // passes this test with m_TwinPipe still empty and becomes the twin, and a third
                // finds the twin taken and ends the build. A channel beside a pipe does not
                // qualify and falls under the rule of one outgoing link.
                const bool pitWithPipeOut = up->m_Kind == kKindPit && up->m_OutgoingLink &&
                                            up->m_OutgoingLink->m_Kind == kKindPipe && kind == kKindPipe;
                if (pitWithPipeOut) {
                    if (up->m_TwinPipe) {
                        ShowTopologyError("ERROR: You can have only two outgoing pipes from " +
                                          NameOrNoLabel(up, " (the offending node, pit etc has no label)."));
                        return 0;
                    }
                } else if (up->m_OutgoingLink) {
                    // This is the one rule that depends on report. With 0 the build goes on
                    // silently: the extra link takes the twin slot if it is free, otherwise
                    // neither slot, but it still registers at its downstream node. The other rules
                    // show their message and stop whatever report is.
                    if (report) {
                        std::string text = "ERROR: You can have only one outgoing link (other than overflow routes) from " +
                                           NameOrNoLabel(up, " (the offending node, pit etc has no label).");
                        if (up->m_Kind == kKindNode) {
                            text += "\n\nHowever, you can use an overflow route at this node to model flow splitting "
                                    "with the Full Unsteady hydraulic model.";
                        }
                        ShowTopologyError(text);
                        return 0;
                    }
                    g_RedrawAllPending = 1;
                }
                if (kind == kKindPipe && IsBridgeOrCulvert(up)) {
                    ShowTopologyError("ERROR: You cannot have a pipe from a bridge or culvert.  See node " +
                                      NameOrNoLabel(up, " (the offending bridge or culvert has no label)."));
                    return 0;
                }
                if (!up->m_OutgoingLink) {
                    up->m_OutgoingLink = link;
                } else if (!up->m_TwinPipe) {
                    up->m_TwinPipe = link;
                    // Of two pipes, the one with the lower upstream obvert ends up in
                    // m_OutgoingLink. With a first pipe at 12.5 and a second at 12.1 the two
                    // change places; with equal obverts the first to register stays. The old
                    // outgoing pipe has to be stored as the twin before its slot is overwritten.
                    if (up->m_OutgoingLink->m_Kind == kKindPipe && kind == kKindPipe &&
                        GetPipeUpstreamObvert(*link) < GetPipeUpstreamObvert(*up->m_OutgoingLink)) {
                        up->m_TwinPipe = up->m_OutgoingLink;
                        up->m_OutgoingLink = link;
                    }
                }
                if (up->m_Kind == kKindNode) {
                    // A node that gains an outgoing link no longer ends the network, so the exact
                    // name "Outlet" is replaced. With the counter at 7 it becomes "Node7" and the
                    // counter moves on to 8.
                    if (up->m_Name == "Outlet") up->SetName(Format("Node%d", g_NodeNameCounter++));
                    g_RedrawAllPending = 1;
                }
                up->ValidateData();
            }
        }
        if (Node* down = link->m_DownstreamNode) {
            if (kind == kKindPipe && IsBridgeOrCulvert(down)) {
                ShowTopologyError("ERROR: You cannot have a pipe to a bridge or culvert.  See node " +
                                  NameOrNoLabel(down, " (the offending bridge or culvert has no label)."));
                return 0;
            }
            // Links of all kinds enter the incoming list, but the ordering count may be smaller.
            // Two pipes and an overflow route give three incoming links and a count of 2, or 3
            // when routes count in this run and this one routes its flow.
            down->m_IncomingLinks.AddTail(link);
            if (IsPipeOrChannelKind(kind)) ++down->m_OrderingCount;
            else if (IsRouteOrDeviceKind(kind) && storageRoutedRoutesCount && RouteRoutesItsFlow(*link))
                ++down->m_OrderingCount;
        }
        // Links with one end or none also reach this line, so each link is validated once its ends
        // have been dealt with.
        link->ValidateData();
    }

    // 3. The basic and lite models cannot split a plain node's flow between a link and a route.
    if (basicOrLite) {
        // This needs a pass of its own: the link and the route of a node can come in either order
        // in the chain, so both are known only after the second step. Pits, basins and other kinds
        // are exempt.
        for (cadshape* e = m_Head; e; e = e->m_Next) {
            auto* node = dynamic_cast<Node*>(e);
            if (!node || node->m_Kind != kKindNode || !node->m_OutgoingLink) continue;
            bool routeOrPump = false;
            // m_OutgoingRoutes also holds the other devices, so the kind is checked; a pump counts
            // like an overflow route here.
            for (CConveyance* route : node->m_OutgoingRoutes)
                if (route->m_Kind == kKindOverflowRoute || route->m_Kind == kKindPump) routeOrPump = true;
            if (!routeOrPump) continue;
            const char* text =
                g_UnsteadyHydraulics
                    ? "ERROR: You cannot have both an overflow route and a link from a simple node with the Lite "
                      "hydraulic model.  See %s"
                    : "ERROR: You cannot have both an overflow route and a link from a simple node with the basic "
                      "(superseded) hydraulic model.  See %s";
            ShowTopologyError(Format(text, node->m_Name.c_str()) +
                              ".  You can use the Full Unsteady hydraulic model to analyse this.");
            return 0;
        }
    }

    // 4. Every outlet has an outlet level for every storm of both storm lists.
    const int stormCount = g_StormList.GetCount();
    const int ensembleCount = g_EnsembleStormList ? g_EnsembleStormList->GetCount() : 0;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        auto* node = dynamic_cast<Node*>(e);
        // An outlet is a plain node without an outgoing link; routes leaving it do not change
        // that. The padding only adds entries: with three storms and one stored level, that level
        // is kept and two entries of -999 follow. Levels beyond the storm count remain.
        if (!node || node->m_Kind != kKindNode || node->m_OutgoingLink) continue;
        PadOutletLevels(node->m_OutletLevels, stormCount);
        PadOutletLevels(node->m_EnsembleOutletLevels, ensembleCount);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Following a moved element

void shapelist::ReattachLinksToNode(CPluvixView* view, CDC*, cadshape* moved)
{
    if (!moved) return;
    auto* movedNode = moved->m_IsNode ? dynamic_cast<Node*>(moved) : nullptr;
    if (!movedNode) {
        auto* link = dynamic_cast<CConveyance*>(moved);
        if (!link) {
            // A sub-catchment moved or dropped on the plan is snapped to the node beside it.
            if (moved->m_Kind == kKindCatchment) SnapLinkToNodes(view, moved);
            // No rebuild is needed here, because BuildTopology neither reads nor sets the tie
            // between a catchment and its node.
            return;
        }
        Node* upstreamBefore = link->m_UpstreamNode;
        SnapLinkToNodes(view, moved);
        if (link->m_UpstreamNode != upstreamBefore) BuildTopology(1);
        return;
    }

    // One end of a link at the point, with the end's node.
    auto followEnd = [movedNode](CConveyance& link, Node*& endNode, double x, double y) {
        // Three cases follow. An end on another node changes over only if the moved node is
        // strictly nearer. An end on the moved node lets go above 86. A free end is taken below
        // 86. At a truncated distance of exactly 86 an attached end stays and a free one remains
        // free.
        const int movedDistance = TruncatedDistance(movedNode, x, y);
        if (endNode && endNode != movedNode) {
            if (movedDistance < TruncatedDistance(endNode, x, y)) endNode = movedNode;
        } else if (endNode == movedNode) {
            if (movedDistance > static_cast<int>(kSnapDistance)) {
                endNode = nullptr;
                link.m_DataComplete = 0;
                g_RedrawAllPending = 1;
            }
        } else if (movedDistance < static_cast<int>(kSnapDistance)) {
            endNode = movedNode;
            link.ValidateData();
            g_RedrawAllPending = 1;
        }
    };

    for (cadshape* e = m_Head; e; e = e->m_Next) {
        if (e == moved) continue;
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            // These kinds are followed by their drawn vertices, with the last vertex at the
            // upstream end, and one without end vertices is passed over. The other links use their
            // start point for upstream and their end point for downstream.
            if (link->m_Kind == kKindOverflowRoute || link->m_Kind == kKindPump || link->m_Kind == kKindHydroBrake) {
                double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
                if (!GetRouteEndVertices(*link, firstX, firstY, lastX, lastY)) continue;
                followEnd(*link, link->m_UpstreamNode, lastX, lastY);
                followEnd(*link, link->m_DownstreamNode, firstX, firstY);
            } else {
                followEnd(*link, link->m_UpstreamNode, link->m_StartX, link->m_StartY);
                followEnd(*link, link->m_DownstreamNode, link->m_EndX, link->m_EndY);
            }
        } else if (e->m_Kind == kKindCatchment) {
            auto* device = dynamic_cast<CDeviceAtNode*>(e);
            if (!device) continue;
            // An attached catchment lets go from 351 and a free one is taken up to 349, so at a
            // truncated distance of 350 nothing changes either way.
            const int movedDistance = TruncatedDistance(movedNode, e->m_X, e->m_Y);
            bool changed = false;
            if (device->m_Node == movedNode) {
                if (movedDistance >= kCatchmentKeepDistance) {
                    // The registration is cleared only if it is this catchment's, since the node
                    // may have registered a different one.
                    if (movedNode->m_Catchment == device) movedNode->m_Catchment = nullptr;
                    device->m_Node = nullptr;
                    changed = true;
                }
            } else if (device->m_Node) {
                if (movedDistance < TruncatedDistance(device->m_Node, e->m_X, e->m_Y)) {
                    if (device->m_Node->m_Catchment == device) device->m_Node->m_Catchment = nullptr;
                    device->m_Node = movedNode;
                    changed = true;
                }
            } else if (movedDistance <= kCatchmentTakeDistance) {
                device->m_Node = movedNode;
                changed = true;
            }
            if (changed) {
                // Only an empty place is filled, so a catchment already registered at the node is
                // not displaced. The registration precedes ValidateData so that completeness is
                // derived from the final state.
                if (device->m_Node && !device->m_Node->m_Catchment) device->m_Node->m_Catchment = device;
                e->ValidateData();
                g_RedrawAllPending = 1;
            }
        }
    }
    // The rebuild waits until the whole chain has been followed, because it works from the final
    // end nodes of all links.
    BuildTopology(1);
}

bool shapelist::DisconnectElement(cadshape* element)
{
    if (!element) return false;
    auto* removedNode = element->m_IsNode ? dynamic_cast<Node*>(element) : nullptr;
    bool incomplete = false;
    for (cadshape* e = m_Head; e; e = e->m_Next) {
        // Skipping the element itself is what leaves its own end nodes or node in place, and it
        // also lets the call work whether or not the element is still in the chain.
        if (e == element) continue;
        // Every element forgets a removed node (by the element's own rule), and nothing keeps a
        // pointer to the element that leaves: a link or sub-catchment that loses its node is
        // incomplete.
        if (removedNode && !e->DetachNode(removedNode)) incomplete = true;
        // ForgetReferencesTo stands first in the condition because it must run for every element,
        // also when a link or a catchment leaves. Its result matters only when a node is removed.
        if (ForgetReferencesTo(*e, element) && removedNode && !e->m_IsNode) {
            e->m_DataComplete = 0;
            incomplete = true;
        }
    }
    if (auto* link = dynamic_cast<CConveyance*>(element)) {
        // This follows the loop so that the upstream node judges its completeness without the link
        // that has left.
        if (link->m_UpstreamNode) link->m_UpstreamNode->ValidateData();
    }
    if (removedNode) {
        // Its connections are found again when it comes back (ReattachLinksToNode).
        removedNode->m_OutgoingLink = nullptr;
        removedNode->m_TwinPipe = nullptr;
        removedNode->m_Catchment = nullptr;
        removedNode->m_OutgoingRoutes.RemoveAll();
        removedNode->m_IncomingLinks.RemoveAll();
        removedNode->m_UpstreamNodes.RemoveAll();
        removedNode->m_UpstreamCatchments.RemoveAll();
        removedNode->m_DownstreamNode = nullptr;
    }
    // The flag is set only in branches that require a removed node, so removing a link or a
    // catchment gives false.
    return incomplete;
}

void shapelist::RemoveSelfLoops()
{
    cadshape* e = m_Head;
    while (e) {
        // The successor is read first, because the element may be deleted before the walk moves
        // on.
        cadshape* next = e->m_Next;
        auto* link = dynamic_cast<CConveyance*>(e);
        // The first test keeps links with two free ends: their end nodes are both null and would
        // otherwise compare as equal.
        if (link && link->m_UpstreamNode && link->m_UpstreamNode == link->m_DownstreamNode) {
            // The link is unlinked and uncounted while it still exists; RemoveShape does not
            // delete it, so the delete that follows is the only one.
            RemoveShape(link);
            delete link;
        }
        e = next;
    }
}
