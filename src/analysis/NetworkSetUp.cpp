// The analysis object and the set-up of the network for a run: the order of the nodes from the top
// of the network downstream (g_OrderedNodes), the outlets and upstream nodes of every node, the
// runoff-routing layout, and the clearing and allocation of the per-storm results.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "app/Messages.h"
#include "app/VessaDoc.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Services.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Globals.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <vector>

namespace {

// Gives null for a null element and for every other kind. Pumps are also cast to COverflowRoute in
// MarkReversedRoutes, so it is the kind test, not the cast, that keeps them out here.
COverflowRoute* AsRoute(cadshape* element)
{
    return element && element->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(element) : nullptr;
}

// A route or device delays its downstream node in the ordering: a stream always; otherwise a
// storage-routed route (not under the Rational Method, routing method above 0, not in the full
// unsteady model, not marked reversed). Pumps and plain translation routes do not.
bool RouteCountsForOrdering(const CConveyance& link)
{
    // Tested before the cast, because a pump can also be a COverflowRoute and would otherwise be
    // judged by its routing method.
    if (link.m_Kind == kKindPump) return false;
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    // A link that is not a COverflowRoute object counts by its kind alone, so ordinary pipes and
    // channels delay their downstream node.
    if (!route) return link.m_Kind != kKindOverflowRoute;
    if (route->IsStream()) return true;
    const bool fullUnsteady = g_UnsteadyHydraulics && !g_LiteHydraulics;
    // m_CarriedUphill is the mark set by MarkReversedRoutes. Once a route carries it, the route no
    // longer holds back its downstream node, and this is how a restart of the set-up gets past the
    // loop. A stream has already returned true above, so the mark does not release it.
    return !RationalMethodRun() && route->m_RoutingMethod > 0 && !fullUnsteady && !route->m_CarriedUphill;
}

// Lengths are held as text. Text that does not begin with a number reads as 0 and raises no error.
float ReadNumber(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// A pipe at a basin or headwall that a design may not size becomes analysis only (status 1), with
// the warning; false when its data are then incomplete (after saying so).
bool MarkForAnalysisOnly(CConveyance& pipe, const char* warning)
{
    // A pipe whose status is already 1 or 2 passes without a message and without a check of its
    // data, so the warning appears when the status is changed here and not on later set-ups.
    if (pipe.m_Status == 1 || pipe.m_Status == 2) return true;
    AfxMessageBox(Format(warning, pipe.GetName().c_str()));
    pipe.m_Status = 1;
    if (pipe.m_DataComplete) return true;
    AfxMessageBox("Please specify levels and diameter for this pipe.");
    return false;
}

// Fills a float array of count entries with value.
void Fill(float* values, int count, float value)
{
    // A null array is skipped and a negative count is treated as 0, so the end pointer cannot fall
    // before the start.
    if (values) std::fill(values, values + std::max(count, 0), value);
}


// A channel's sections forget the peaks of the previous run.
void ResetSectionResults(CIrregularChannel& channel)
{
    for (int i = 0; i < channel.GetSectionCount(); ++i)
        if (CCrossSection* section = channel.GetSection(i)) section->m_PeakWaterLevel = -9999.0f;
}

void FreeSeriesList(CSafePtrList<float>& list)
{
    DeleteSeriesList(list);
}

} // namespace

// False when no default hydrological model is set. In that case storage-routed routes can still
// count in the ordering.
bool RationalMethodRun() { return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4; }

// Decides which incoming links stop a node from being a top node. For overflow routes it defers to
// RouteCountsForOrdering, which the walk applies to outgoing routes. The two must agree, or the
// walk would wait for a branch that never reports, or start a node too early.
bool LinkCountsForOrdering(const CConveyance& link)
{
    if (link.m_Kind == kKindPump) return false;
    if (link.m_Kind == kKindOverflowRoute) return RouteCountsForOrdering(link);
    return true;
}

// The network is taken from g_ShapeList at construction. Methods fall back to the global list only
// when this pointer is null, so replacing g_ShapeList later does not redirect an object that
// already has a network.
CNetworkAnalysis::CNetworkAnalysis(CVessaDoc* document) : m_Document(document), m_Network(g_ShapeList) {}

CNetworkAnalysis::~CNetworkAnalysis() = default;

// ---------------------------------------------------------------------------------------------
// SetUpNetwork

int CNetworkAnalysis::SetUpNetwork(int quiet, int allowReorder)
{
    // A restart follows only a newly marked route, and every restart marks at least one more route,
    // so the set-up ends after at most one restart per route.
    for (;;) {
        shapelist* network = m_Network ? m_Network : g_ShapeList;
        if (!network || !network->GetHead()) return 0;
        // The walk counts m_OrderingCount down and does not restore it, so every pass of the loop,
        // restarts included, has to begin again from the topology.
        if (!network->BuildTopology(1)) return 0;
        for (auto& section : g_OverflowCrossSectionList) section->ComputeBedLevel();

        // Top nodes are those with no incoming link that counts for the ordering. A node fed only
        // by a pump or a plain translation route is therefore a top node too. AddHead puts them in
        // reverse container order.
        CSafePtrList<Node> topNodes;
        for (cadshape* e = network->GetHead(); e; e = e->m_Next) {
            if (auto* node = dynamic_cast<Node*>(e); node && e->m_IsNode) {
                node->m_RunSetUp = 0;  // the visited flag of the walk
                bool fed = false;
                for (CConveyance* link : node->m_IncomingLinks)
                    if (link && LinkCountsForOrdering(*link)) fed = true;
                if (!fed) topNodes.AddHead(node);
                continue;
            }
            auto* link = dynamic_cast<CConveyance*>(e);
            if (!link || !e->m_IsLink) continue;
            // Applies to links of every kind, so it stands before the pipe-only checks. Two
            // missing ends are not taken for the same node.
            if (link->m_UpstreamNode && link->m_UpstreamNode == link->m_DownstreamNode) {
                AfxMessageBox(Format("ERROR: %s has the same upstream and downstream node.  Please fix this.  It may be "
                                     "difficult to see %s and you may need to move other shapes to expose it.",
                                     link->GetName().c_str(), link->GetName().c_str()));
                return 0;
            }
            // The checks below are for pipes. The downstream ends of other links are checked when
            // the walk leaves their upstream node.
            if (link->m_Kind != kKindPipe) continue;
            Node* up = link->m_UpstreamNode;
            if (!up) {
                AfxMessageBox(Format("Please draw a pit, node or detention basin at the upstream end of %s",
                                     link->GetName().c_str()));
                return 0;
            }
            const int upKind = up->m_Kind;
            if (upKind != kKindNode && upKind != kKindPit && upKind != kKindDetentionBasin && upKind != kKindHeadwall) {
                AfxMessageBox(Format("ERROR: %s must have a pit, node, headwall or detention basin at its upstream end",
                                     link->GetName().c_str()));
                return 0;
            }
            // The call on the right runs only for these two kinds, and the set-up stops only when
            // it reports incomplete data. A pipe that is merely switched to analysis only lets the
            // loop go on.
            if ((upKind == kKindDetentionBasin || upKind == kKindHeadwall) &&
                !MarkForAnalysisOnly(*link, "WARNING: Pipe %s leads out of a detention basin or headwall.  Such pipes "
                                            "cannot be designed.  This pipe has been marked for analysis only."))
                return 0;
            Node* down = link->m_DownstreamNode;
            if (!down) {
                AfxMessageBox(Format("Please draw a pit, node or detention basin at the downstream end of %s",
                                     link->GetName().c_str()));
                return 0;
            }
            // Unlike the upstream end, a headwall at the downstream end does not trigger the
            // change to analysis only.
            if (down->m_Kind == kKindDetentionBasin &&
                !MarkForAnalysisOnly(*link, "WARNING: Pipe %s leads into a culvert or detention basin.  Such pipes "
                                            "cannot be designed.  This pipe has been marked for analysis only."))
                return 0;
        }
        // With no top node, every node is fed by some link that counts, so there is nowhere to
        // begin and the set-up fails without a message.
        if (topNodes.IsEmpty()) return 0;

        // The sub-catchments of every node, in container order.
        std::map<const Node*, std::vector<CCatchment*>> catchments;
        for (cadshape* e = network->GetHead(); e; e = e->m_Next)
            if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr; catchment && catchment->m_Node)
                catchments[catchment->m_Node].push_back(catchment);

        // The walk.
        g_OrderedNodes.RemoveAll();
        // The cursor runs through topNodes once and is shared by the code for waiting nodes and by
        // nextStart, so a top node taken by one is not offered again by the other.
        POSITION cursor = topNodes.GetHeadPosition();
        Node* current = topNodes.GetNext(cursor);
        // The first node of the container that is neither visited nor waiting.
        auto firstFreeNode = [network]() -> Node* {
            // Finds nodes that became ready without being followed, for instance the second outlet
            // of a node where the flow divides. A count above 0 means the node still waits for a
            // branch, so it is passed over.
            for (cadshape* e = network->GetHead(); e; e = e->m_Next)
                if (auto* node = dynamic_cast<Node*>(e); node && e->m_IsNode && !node->m_RunSetUp &&
                                                         node->m_OrderingCount <= 0)
                    return node;
            return nullptr;
        };
        auto nextStart = [&]() -> Node* {
            while (cursor) {
                Node* node = topNodes.GetNext(cursor);
                if (node && !node->m_RunSetUp) return node;
            }
            return firstFreeNode();
        };
        bool restart = false;
        bool lookUpCatchment = true;
        while (current) {
            Node* node = current;
            if (lookUpCatchment) {
                node->m_Catchment = nullptr;
                const auto found = catchments.find(node);
                if (found != catchments.end()) {
                    if (found->second.size() > 1) {
                        AfxMessageBox(Format("You can have only one catchment at a node or pit.  See %s",
                                             node->GetName().c_str()),
                                      MB_OK | MB_ICONERROR);
                        return 0;
                    }
                    node->m_Catchment = found->second.front();
                }
            }
            lookUpCatchment = true;
            // The count falls by one for each counting link whose upstream node has been handled.
            // With a count of 2, the first branch leaves 1 and the walk turns elsewhere; the
            // second leaves 0 and the node joins the order, after both of its branches.
            if (node->m_OrderingCount > 0) {
                // Another branch has not arrived yet.
                Node* next = nullptr;
                while (cursor && !next) {
                    next = topNodes.GetNext(cursor);
                    if (next && next->m_RunSetUp) next = nullptr;
                }
                if (!next) next = firstFreeNode();
                // No unvisited node is ready, so the remaining nodes wait for one another, which
                // means a loop. If a route in it can be newly marked as reversed, the order is
                // built again; otherwise the user is told.
                if (!next) {
                    if (allowReorder && MarkReversedRoutes()) {
                        restart = true;
                        break;
                    }
                    AfxMessageBox(Format("Internal error setting up geometry somewhere near %s. This is often caused by "
                                         "links in opposing directions.  (eg a pipe from Pit Y to Pit X and another pipe "
                                         "from Pit X to Y).",
                                         node->GetName().c_str()) +
                                  "  Pluvix cannot handle links going round in circles.  If you cannot find and rectify "
                                  "the problem please contact Merelane.");
                    return 0;
                }
                node = next;
                // Only a node from topNodes can still be waiting here, since firstFreeNode returns
                // nodes with a count of 0 or less. Each such turn uses up part of the cursor, so
                // the search comes to an end.
                if (node->m_OrderingCount > 0) {
                    current = node;
                    lookUpCatchment = false;
                    continue;
                }
            }
            // The flag keeps a node from entering g_OrderedNodes twice. Later steps rely on one
            // place per node.
            if (!node->m_RunSetUp) {
                g_OrderedNodes.AddTail(node);
                node->m_RunSetUp = 1;
            }
            Node* next = nullptr;
            // Every counting route lowers the count of its downstream node, but only one successor
            // is followed at once. A node that becomes ready and is not followed is picked up
            // later by firstFreeNode.
            for (CConveyance* route : node->m_OutgoingRoutes) {
                if (!route) continue;
                if (!route->m_DownstreamNode) {
                    // The condition comes down to allowReorder set and quiet not set. The trial
                    // set-up that MarkReversedRoutes makes with (1, 0) therefore fails silently at
                    // this point.
                    if (!(quiet && allowReorder) && allowReorder)
                        AfxMessageBox(Format("Please draw a pit, node or detention basin at the downstream end of %s",
                                             route->GetName().c_str()));
                    return 0;
                }
                if (RouteCountsForOrdering(*route)) {
                    Node* down = route->m_DownstreamNode;
                    --down->m_OrderingCount;
                    if (!down->m_RunSetUp) next = down;
                }
            }
            // The outgoing link comes after the routes so that its downstream node replaces theirs
            // as the next one: the walk prefers to follow the pipe or channel line.
            if (CConveyance* link = node->m_OutgoingLink) {
                Node* down = link->m_DownstreamNode;
                if (!down) {
                    AfxMessageBox(Format("Please draw a pit, node or detention basin at the downstream end of %s",
                                         link->GetName().c_str()));
                    return 0;
                }
                --down->m_OrderingCount;
                if (!down->m_RunSetUp) next = down;
            }
            if (CConveyance* twin = node->m_TwinPipe) {
                Node* down = twin->m_DownstreamNode;
                if (!down) {
                    AfxMessageBox(Format("Please draw a pit, node or detention basin at the downstream end of %s",
                                         node->m_OutgoingLink ? node->m_OutgoingLink->GetName().c_str() : ""));
                    return 0;
                }
                --down->m_OrderingCount;
                // The twin pipe always lowers the count, but its downstream node is followed only
                // when neither a route nor the outgoing link has supplied a next node.
                if (!next && !down->m_RunSetUp) next = down;
            }
            current = next ? next : nextStart();
        }
        if (restart) continue;

        // The walk can also end with nodes left out, when a separate loop still waits after all
        // other nodes are done. The count shows this. MarkReversedRoutes is the last condition
        // because it rebuilds g_OrderedNodes and should run only when nodes are missing.
        int nodeCount = 0;
        for (cadshape* e = network->GetHead(); e; e = e->m_Next)
            if (e->m_IsNode && dynamic_cast<Node*>(e)) ++nodeCount;
        if (g_OrderedNodes.GetCount() < nodeCount && allowReorder && MarkReversedRoutes()) continue;

        // These steps need the final order. The layout also needs the m_Catchment pointers that
        // the walk has filled in.
        BuildNetworkOrderList(topNodes);
        if (!SetUpRunoffRoutingLayout()) return 0;

        // Outlet nodes.
        const bool fullUnsteady = g_UnsteadyHydraulics && !g_LiteHydraulics;
        // First gives each node its immediate successor; the loop after this one turns that into
        // the final outlet. A node that finds no successor points to itself, and this is what ends
        // a chain.
        for (Node* node : g_OrderedNodes) {
            Node* outlet = node;
            auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(node) : nullptr;
            // In this mode the basin is its own outlet, whatever leads out of it, so the chains of
            // the nodes upstream end at the basin.
            if (basin && basin->m_InitialLevelMode == 1) {
                outlet = node;
            } else if (CConveyance* link = node->m_OutgoingLink) {
                outlet = link->m_DownstreamNode;
                // When two pipes leave the node, the one with the lower upstream invert decides.
                // At equal inverts the outgoing link is kept.
                if (node->m_TwinPipe && node->m_TwinPipe->m_UpstreamInvert < link->m_UpstreamInvert)
                    outlet = node->m_TwinPipe->m_DownstreamNode;
            } else if (!node->m_OutgoingRoutes.IsEmpty()) {
                // Without a pipe or channel, a device link decides. Failing that, the route with
                // the lowest upstream invert is used, but only in the full unsteady model. In
                // other runs a node with nothing but plain routes remains its own outlet.
                if (CConveyance* device = node->GetDeviceLink()) {
                    outlet = device->m_DownstreamNode;
                } else if (fullUnsteady) {
                    // A starting value above any real invert. If it is still there after the loop,
                    // no route qualified, for instance because all were pumps, and the node stays
                    // its own outlet.
                    float lowest = 99999.0f;
                    for (CConveyance* route : node->m_OutgoingRoutes)
                        if (route && route->m_Kind != kKindPump && route->m_UpstreamInvert < lowest) {
                            lowest = route->m_UpstreamInvert;
                            outlet = route->m_DownstreamNode;
                        }
                    if (lowest >= 99998.0f) outlet = node;
                }
            }
            node->m_DownstreamNode = outlet;
        }
        // Replaces each successor by the successor's successor until nothing changes. For A to B
        // to C, with C pointing to itself, the first pass moves A from B to C and the second finds
        // no change. Going from the tail settles downstream nodes first, which keeps the number of
        // passes low.
        for (;;) {
            bool changed = false;
            for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
                Node* node = g_OrderedNodes.GetPrev(p);
                if (!node->m_DownstreamNode) return 0;
                Node* further = node->m_DownstreamNode->m_DownstreamNode;
                if (!further) return 0;
                if (further != node->m_DownstreamNode) {
                    node->m_DownstreamNode = further;
                    changed = true;
                }
            }
            if (!changed) break;
        }

        // Upstream-node sets.
        for (Node* node : g_OrderedNodes) node->m_UpstreamNodes.RemoveAll();
        // Runs from the top so that the upstream node of a pipe is handled before the node it
        // feeds. Only pipes contribute; channels, routes and pumps do not extend the set.
        for (Node* node : g_OrderedNodes)
            for (CConveyance* link : node->m_IncomingLinks)
                if (link && link->m_Kind == kKindPipe && link->m_UpstreamNode) {
                    node->AppendUpstreamNodes(link->m_UpstreamNode);
                    node->m_UpstreamNodes.AddTail(link->m_UpstreamNode);
                }
        return 1;
    }
}

// Makes a trial set-up in which overflow routes, other than streams, do not affect the order, then
// marks the routes that run against that order. Returns 1 only if a route was newly marked. The
// trial overwrites g_OrderedNodes, so after a 1 the caller has to begin the set-up again.
int CNetworkAnalysis::MarkReversedRoutes()
{
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    std::vector<COverflowRoute*> routes;
    for (cadshape* e = network->GetHead(); e; e = e->m_Next)
        if (auto* route = e->m_Kind == kKindOverflowRoute || e->m_Kind == kKindPump ? dynamic_cast<COverflowRoute*>(e)
                                                                                      : nullptr)
            routes.push_back(route);
    // Without a route or pump nothing can be marked: the walk is not made again.
    if (routes.empty()) return 0;
    // Routing method 0 makes RouteCountsForOrdering ignore a route that is not a stream. Pumps
    // keep their method, since they do not count in the ordering anyway.
    for (COverflowRoute* route : routes) {
        route->m_SavedRoutingMethod = route->m_RoutingMethod;
        if (route->m_Kind == kKindOverflowRoute) route->m_RoutingMethod = 0;
    }
    // The second argument must be 0: with reordering allowed, the trial could call this method
    // again and recurse.
    SetUpNetwork(1, 0);
    std::map<const Node*, int> position;
    int index = 0;
    for (const Node* node : g_OrderedNodes) position.emplace(node, index++);
    int marked = 0;
    for (COverflowRoute* route : routes) {
        // Restored before the position test, so that a route skipped by the continue below also
        // gets its own method back.
        route->m_RoutingMethod = route->m_SavedRoutingMethod;
        const auto up = position.find(route->m_UpstreamNode);
        const auto down = position.find(route->m_DownstreamNode);
        if (up == position.end() || down == position.end()) continue;
        // Only a route marked now counts: one marked before cannot make the set-up come out
        // differently, and restarting for it would go round for ever beside a genuine loop.
        if (down->second < up->second && !route->m_CarriedUphill) {
            // For example, a route from the node at position 5 to the node at position 2 runs
            // backwards and is marked; one from 2 to 5 is left alone.
            route->m_CarriedUphill = 1;
            marked = 1;
        }
    }
    return marked;
}

// Writes the document's list of elements by following each line downstream: node, catchment,
// outgoing routes, outgoing link, then the next node. It borrows m_RunSetUp as its visited flag,
// so it must run after the walk has finished with it. Without a document the flags are still
// handled but nothing is listed.
void CNetworkAnalysis::BuildNetworkOrderList(CSafePtrList<Node>& topNodes)
{
    if (m_Document) m_Document->m_NetworkOrderList.RemoveAll();
    for (Node* node : g_OrderedNodes) node->m_RunSetUp = 0;
    std::vector<Node*> starts;
    for (Node* node : topNodes)
        if (node) starts.push_back(node);
    // The ordered nodes follow the top nodes as starts, to reach nodes that lie on no line of
    // outgoing links from a top node. Nodes already listed come round again here, and that is when
    // their twin pipes are added.
    for (Node* node : g_OrderedNodes) starts.push_back(node);
    auto append = [this](cadshape* e) {
        if (m_Document && e) m_Document->m_NetworkOrderList.AddTail(e);
    };
    for (Node* start : starts) {
        Node* node = start;
        // A start that is already listed adds only its twin pipe, and the line then continues from
        // the twin's downstream node if that is not yet listed.
        if (node->m_RunSetUp) {
            if (!node->m_TwinPipe) continue;
            append(node->m_TwinPipe);
            node = node->m_TwinPipe->m_DownstreamNode;
            if (!node || node->m_RunSetUp) continue;
        }
        while (node && !node->m_RunSetUp) {
            append(node);
            node->m_RunSetUp = 1;
            append(node->m_Catchment);
            for (CConveyance* route : node->m_OutgoingRoutes) append(route);
            // Only the outgoing link is followed. Routes are listed beside their node, but their
            // downstream nodes are left to other starts.
            if (!node->m_OutgoingLink) break;
            append(node->m_OutgoingLink);
            node = node->m_OutgoingLink->m_DownstreamNode;
        }
    }
    // The visited flags stay set, as the walk leaves them.
    for (Node* node : g_OrderedNodes) node->m_RunSetUp = 1;
}

// Searches the whole container, not just the ordered nodes, and stops at the first catchment whose
// model has type 6. A catchment without a model is passed over.
int CNetworkAnalysis::HasRorbCatchment()
{
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    for (cadshape* e = network->GetHead(); e; e = e->m_Next)
        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr)
            if (catchment->m_Model && catchment->m_Model->m_Type == 6) return 1;
    return 0;
}

// Works out the distance from each node to an outlet, then the area-weighted mean of these
// distances, and sets m_StreamLagFactor of each section-routed or RORB route to its length divided
// by that mean. Returns 0 after a message when the layout cannot serve a RORB model.
int CNetworkAnalysis::SetUpRunoffRoutingLayout()
{
    std::map<const Node*, double> distance;
    // Stands for no path to an outlet. Adding real lengths leaves the value far below 0, so the
    // mark carries upstream by itself and the tests for a negative distance catch it.
    for (Node* node : g_OrderedNodes) distance[node] = -1e10;
    std::string outlets;
    bool outletFound = false;
    for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
        Node* node = g_OrderedNodes.GetPrev(p);
        if (node->m_OutgoingLink || !node->m_OutgoingRoutes.IsEmpty()) continue;
        distance[node] = 0.0;
        // Several outlets are accepted unless a RORB catchment exists. The test of outletFound
        // comes first, so the container is searched only from the second outlet on.
        if (outletFound && HasRorbCatchment()) {
            AfxMessageBox("ERROR: You can have only one outlet node with a RORB model.  Ref: " + node->GetName() + ",  " +
                          outlets);
            return 0;
        }
        outletFound = true;
        outlets += node->GetName();
    }
    bool anyCatchment = false;
    for (Node* node : g_OrderedNodes)
        if (node->m_Catchment) anyCatchment = true;
    double sum = 0.0;
    double total = 0.0;
    std::vector<COverflowRoute*> collected;
    auto distanceOf = [&distance](const Node* node) {
        const auto it = distance.find(node);
        return it == distance.end() ? -1e10 : it->second;
    };
    // Goes from the tail so that the distance of a downstream node is known before the nodes above
    // it need it. A route to a node earlier in the order still finds the no-path value there.
    for (POSITION p = g_OrderedNodes.GetTailPosition(); p;) {
        Node* node = g_OrderedNodes.GetPrev(p);
        auto* catchment = dynamic_cast<CCatchment*>(node->m_Catchment);
        const double area = catchment ? catchment->m_Area : 0.0;
        if (CConveyance* link = node->m_OutgoingLink) {
            distance[node] = link->m_Length + distanceOf(link->m_DownstreamNode);
            const double d = distance[node];
            if (d < 0.0) continue;
            if (catchment) {
                sum += area * d;
                total += area;
            }
            if (!anyCatchment) sum += d;
            continue;
        }
        COverflowRoute* first = nullptr;
        // The first overflow route in the list stands for the node; pumps are passed over by
        // AsRoute. A node with no overflow route keeps the no-path value, unless it was set to 0
        // as an outlet.
        for (CConveyance* route : node->m_OutgoingRoutes)
            if ((first = AsRoute(route))) break;
        if (!first) continue;
        distance[node] = ReadNumber(first->m_ReachLength) + distanceOf(first->m_DownstreamNode);
        const double d = distance[node];
        const int method = first->m_RoutingMethod;
        // A RORB route with no path to an outlet is an error, whereas a route with another method
        // is simply skipped below.
        if (method == COverflowRoute::kRoutingRorb && d < -0.99) {
            AfxMessageBox(Format("There is a problem with the layout of this model.  PLUVIX cannot find a suitable path "
                                 "from %s to the system outlet node.  ",
                                 first->m_DownstreamNode ? first->m_DownstreamNode->GetName().c_str() : "") +
                          "A suitable path is via only (blue) RORB overflow routes, pipes or channels.");
            return 0;
        }
        if (d < 0.0) continue;
        if (catchment) total += area;
        if (method == COverflowRoute::kRoutingSection || method == COverflowRoute::kRoutingRorb) {
            if (catchment) sum += area * d;
            if (!anyCatchment) sum += d;
            collected.push_back(first);
        }
    }
    for (COverflowRoute* route : collected) {
        // Areas 2 and 3 at distances 100 and 200 give a sum of 800 and a total of 5, so the mean
        // is 160 and a route of length 80 gets 0.500. Without catchments the divisor is 1000, and
        // a length of 250 gives 0.250. With a divisor of 0 the old text is kept.
        const double divisor = anyCatchment ? (total > 0.0 ? sum / total : 0.0) : 1000.0;
        if (divisor != 0.0) route->m_StreamLagFactor = Format("%.3lf", ReadNumber(route->m_ReachLength) / divisor);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Results

int CNetworkAnalysis::ResetResults(CRunDriver*, int runIndex)
{
    // The reset before the first storm serves every storm of a sequential run.
    if (runIndex >= 1 && !g_ParallelRun) return 1;
    // Reached by the driver's own reset with a negative index, by the first storm, and by every
    // storm of a parallel run, each of which has its own working elements to clear.
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    if (!network) return 0;
    // The run-wide steps (undo history, the negative-capacity list, the step arrays of the previous
    // run) are done once by the driver before the storm loop, not in every storm task.
    if (runIndex < 0) {
        g_NegativeCapacityPits.clear();
        FreeStepArrays();
    }
    m_HasBasins = 0;
    for (cadshape* master = network->GetHead(); master; master = master->m_Next) {
        // The container holds the master elements; the results to clear are those of the element
        // this storm works on, which may be a copy.
        cadshape* e = WorkingElement(master, runIndex);
        if (!e) continue;
        if (e->m_Kind == kKindDetentionBasin) m_HasBasins = 1;
        if (e->m_Kind == kKindChannel || e->m_Kind == kKindIrregularChannel) {
            if (auto* channel = dynamic_cast<CIrregularChannel*>(e)) {
                ResetSectionResults(*channel);
                channel->m_PeakVelocity = 0.0;
            }
        } else if (e->m_Kind == kKindMultiChannel) {
            // The member channels hold cross sections of their own, so their peaks are cleared
            // through the multi-channel.
            if (auto* multi = dynamic_cast<CMultiChannel*>(e))
                for (int i = 0; i < multi->GetMemberCount(); ++i)
                    if (CIrregularChannel* member = multi->GetMember(i)) ResetSectionResults(*member);
        } else if (auto* route = AsRoute(e)) {
            route->m_Unsafe = 0;
            route->m_RoutePeakFlow = 0.0f;
            // Removes the mark left by MarkReversedRoutes, so a later set-up judges the route
            // afresh from the network as it then stands.
            route->m_CarriedUphill = 0;
        } else if (auto* headwall = e->m_Kind == kKindHeadwall ? dynamic_cast<CHeadwall*>(e) : nullptr) {
            headwall->m_CapacityExceeded = 0;
        }
        if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
            node->m_LargestFlow = 0.0f;
            // A copy must point to the outlet within its own storm's set of elements. The outlet
            // is read from the master and translated, because a pointer to the master's node would
            // mix the results of storms that run at the same time.
            if (g_ParallelRun && runIndex >= 0 && master != e) {
                auto* masterNode = static_cast<Node*>(master);
                node->m_DownstreamNode = WorkingElement(masterNode->m_DownstreamNode, runIndex);
            }
            if (g_RunMode == 2) {
                node->m_HighestLevel = -99999.0f;
                node->m_SurfaceOverflow = 0;
                // These casts extend the reset to what basins and pits hold beyond a plain node; a
                // node of another type passes through both untouched.
                if (auto* basin = dynamic_cast<CDetentionBasin*>(node)) {
                    basin->m_PeakInflow = -9999.0;
                    basin->m_PeakOutflow = -9999.0;
                }
                if (auto* pit = dynamic_cast<CPit*>(node)) {
                    pit->m_PeakStoredVolume = 0.0f;
                    pit->m_PeakSurfaceInflow = 0.0f;
                    pit->m_WaterLost = 0;
                    pit->m_CapacityLimited = 0;
                }
            }
        }
        if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            link->m_RunPeakFlow = 0.0f;
            if (g_RunMode == 2)
                for (std::string& text : link->m_ResultTexts) text.clear();
        }
    }
    // Comes after the clearing and uses the same runIndex, so the arrays are made on the elements
    // that were just reset.
    if (!AllocateStormResults(runIndex)) {
        AfxMessageBox("Out of memory.  Close other applications and try again.  If that fails, try rebooting.");
        return 0;
    }
    return 1;
}

// Sizes the per-storm arrays of nodes, links and catchments and fills them with starting values.
// Returns 0 if memory runs out; ResetResults then shows the message. Elements handled before the
// failure keep their new arrays.
int CNetworkAnalysis::AllocateStormResults(int runIndex)
{
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    if (!network) return 0;
    // A negative storm count is treated as 0. There is one entry more than there are storms: 10
    // storms give 11 entries, and none still gives one.
    const int count = std::max(g_RunStormCount, 0);
    const int entries = count + 1;
    try {
        for (cadshape* master = network->GetHead(); master; master = master->m_Next) {
            cadshape* e = runIndex < 0 ? master : WorkingElement(master, runIndex);
            if (!e) continue;
            if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
                // assign both resizes and overwrites, so a repeated call leaves no value from an
                // earlier run, even when the size is unchanged.
                node->m_HighestLevelPerStorm.assign(static_cast<std::size_t>(entries), -9999.0f);
                node->m_SecondValuePerStorm.assign(static_cast<std::size_t>(entries), -9999.0f);
                if (auto* pit = dynamic_cast<CPit*>(node)) pit->m_PeakPondingDepth.assign(static_cast<std::size_t>(entries), -9999.0f);
            } else if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
                link->AllocatePeakArrays(entries);
                // The link arrays are plain pointers, so they are tested for null here as well as
                // covered by the catch below. The two level arrays are required and filled for
                // pipes alone.
                if (!link->m_PeakFlow) return 0;
                if (link->m_Kind == kKindPipe) {
                    if (!link->m_MaxUpstreamLevels || !link->m_MaxDownstreamLevels) return 0;
                    Fill(link->m_MaxUpstreamLevels, entries, -9999.0f);
                    Fill(link->m_MaxDownstreamLevels, entries, -9999.0f);
                }
            } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
                catchment->m_PeakTotalFlow.assign(static_cast<std::size_t>(entries), 0.0f);
                catchment->m_PeakPavedFlow.assign(static_cast<std::size_t>(entries), 0.0f);
                catchment->m_PeakGrassedFlow.assign(static_cast<std::size_t>(entries), 0.0f);
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Releases the time series of the previous run from the elements of the container and clears the
// pointers to the current series. ResetResults calls it only for a negative runIndex, since it
// would otherwise take series away from storms still using them.
void CNetworkAnalysis::FreeStepArrays()
{
    shapelist* network = m_Network ? m_Network : g_ShapeList;
    if (!network) return;
    // The tests are separate rather than a chain of else branches, because an element can pass
    // more than one: an overflow route is also a link and must release both groups of series. Each
    // current pointer is set to null with its list, so that it cannot be left on a deleted series.
    auto freeElement = [](cadshape* e) {
        FreeSeriesList(e->m_StormSeries);
        e->m_CurrentSeries = nullptr;
        if (auto* catchment = dynamic_cast<CCatchment*>(e)) {
            FreeSeriesList(catchment->m_SecondRunoff);
            catchment->m_CurrentSecondRunoff = nullptr;
        }
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            FreeSeriesList(link->m_LevelSeriesPerStorm);
            link->m_CurrentLevelSeries = nullptr;
            FreeSeriesList(link->m_SecondSeriesPerStorm);
            link->m_CurrentSecondSeries = nullptr;
        }
        if (auto* route = dynamic_cast<COverflowRoute*>(e)) {
            FreeSeriesList(route->m_OutflowSeriesPerStorm);
            route->m_CurrentOutflowSeries = nullptr;
            FreeSeriesList(route->m_PitOverflowSeriesPerStorm);
            route->m_CurrentPitOverflowSeries = nullptr;
        }
        if (auto* node = dynamic_cast<Node*>(e)) {
            FreeSeriesList(node->m_LevelSeriesPerStorm);
            FreeSeriesList(node->m_SeriesBPerStorm);
            FreeSeriesList(node->m_SeriesCPerStorm);
            node->m_LevelSeries = node->m_SeriesB = node->m_SeriesC = nullptr;
        }
    };
    for (cadshape* e = network->GetHead(); e; e = e->m_Next) {
        freeElement(e);
        // Members of a multi-channel are reached through their owner and hold series of their own,
        // so they go through the same release.
        if (auto* multi = dynamic_cast<CMultiChannel*>(e))
            for (int i = 0; i < multi->GetMemberCount(); ++i)
                if (CIrregularChannel* member = multi->GetMember(i)) freeElement(member);
    }
}
