#pragma once
// The element classes by kind code: the one place where the container's generic code (the network
// reader, topology, snapping) meets the concrete classes built on the node and link bases.
//
// The network reader re-creates every element from the kind code stored before its record through
// CreateElementOfKind. The topology rules and the snapping read a few values that only the concrete
// classes hold (a pipe's obvert, a pit's kind, an overflow route's polyline and options, the node
// named by a sub-catchment); they ask for them through the functions below, so that each element
// class adds its own case here and nowhere else.

#include "platform/Geometry.h"

#include <memory>
#include <string>

class CDC;
class cadshape;
class CConveyance;
class Node;

// What the network reader does with an entry of a kind code.
enum class StoredKind {
    Element,  // an element of this program: created and read
    Skipped,  // a code that is never written (11 circular channel, 13 stream): nothing is read
    Unknown,  // a code this program cannot read: the section is damaged or of a later version
};

StoredKind ClassifyStoredKind(int kind);

// A new element of the kind by its class's default constructor; null when the program has no class
// stored under that code.
std::unique_ptr<cadshape> CreateElementOfKind(int kind);

// Copies the data of one element into another of the same kind by the kind's own copy operation
// (for a link its end nodes too, for a sub-catchment its node). False, with nothing copied, when the
// kinds differ or the kind has no copy operation (the circular channel, kind 11).
bool CopyElementData(cadshape& destination, const cadshape& source);

// A new element made by the drawing constructor of the kind at the point (the tools of the Draw
// menu): plain node, pipe, prismatic, irregular and multiple channel, overflow route, stream (an
// overflow route marked as a storage-routing stream), bridge, on-grade pit, detention basin,
// sub-catchment, headwall, pump, orifice and weir. Null for any other kind.
std::unique_ptr<cadshape> CreateDrawnElement(int kind, CDC* dc, CPoint point);

// The element `gone` leaves for good: the holder lets go of every pointer it keeps to it (a link's
// end nodes, a sub-catchment's node, a node's sub-catchment, outgoing and incoming links, twin pipe
// and their snapshots, the run's lists, a working copy's master). True when the holder was
// connected to it (end node, node, sub-catchment, outgoing or incoming link).
bool ForgetReferencesTo(cadshape& holder, const cadshape* gone);

// A node moved by (dx, dy) with its attachments: its sub-catchment moves by the whole delta; its
// outgoing link and its twin pipe move their start by the delta and their mid point by half of it;
// each incoming pipe or channel (kinds 2, 3, 4, 12) its end by the delta and its mid point by half,
// each incoming overflow route or device its head vertex (downstream end) by the delta; each
// outgoing overflow route or device its tail vertex (upstream end) by the delta.
void MoveNodeAttachments(Node& node, double dx, double dy);

// The test of an area selection of the plan (the rectangle in drawing units, edges included). By
// crossing: an overflow route with a polyline segment that has an end inside the rectangle or
// crosses a side of it, another link whose segment from start to end does so; by enclosure: a route
// with every vertex inside, another link with both ends inside. A node or a sub-catchment: its
// position inside, either way.
bool IsElementInArea(const cadshape& element, const CRect& area, bool crossing);

// The element is about to be destroyed: the program-wide lists that may hold it (the elements in
// view, the project's named nodes, the nodes of the last run in order) let go of it.
void DropFromProgramLists(cadshape* element);

// ----- Pipes (kind 2)

// The top of the pipe's barrel at its upstream end: the upstream invert plus the pipe's height
// (rectangular pipes) or its diameter. A link that is not a pipe object gives its upstream invert.
float GetPipeUpstreamObvert(const CConveyance& pipe);

// ----- Culverts (kind 7)

// The invert of the culvert's barrels at its inlet, which lowers the invert of the culvert's node in
// the unsteady model; false for a node that is not a culvert.
bool GetCulvertInletLevel(const Node& node, float& level);

// ----- Multiple channels (kind 12)

// The lowest upstream invert among a multiple channel's member channels (from 9999); any other link
// gives its own upstream invert. Culverts start their outlet node there.
float GetLowestMemberUpstreamInvert(const CConveyance& link);

// ----- Pits (kind 8)

// True for a pit of the simple sag kind (pit kind 0), from which no overflow route may leave.
bool IsIlludasPit(const Node& node);
// True when the pit's main data (its surface level and pit size) are given; true for any other node.
bool PitHasMainData(const Node& node);
// True for a pit (kind 8) without a pit size: a data-base size in the family format, an old pit
// type in the old format. False for any other node.
bool PitLacksSize(const Node& node);
// True for a sag pit (pit kind 1).
bool IsSagPit(const Node& node);
// The pit's pressure-change coefficient Ku; 0 for any other node.
float GetPitKu(const Node& node);
// The pit's peak ponding depth of run storm index (m); false for any other node or without a result
// at that index.
bool GetPitPeakPondingDepth(const Node& node, int index, float& depth);
// Which of the eight pit symbols of the plan shows the pit: 1 for a sag pit, plus 2 with a
// bolted-down lid, plus 4 while the results shown found the pit's inlet or outlet short of
// capacity (water lost or capacity limited). 0 for any other node.
int PitSymbolVariant(const Node& node);

// ----- Overflow routes and the flow-control links drawn like them (kinds 5, 15 to 18)

// True when the route's polyline holds at least one vertex; an element that keeps no polyline
// counts as having one.
bool RouteHasVertex(const cadshape& element);
// The first vertex (the downstream end) and the last vertex (the upstream end) of the route's
// polyline; false when it has none.
bool GetRouteEndVertices(const CConveyance& route, double& firstX, double& firstY, double& lastX, double& lastY);
// Moves the route's end vertices onto its nodes.
void SnapRouteEndsToNodes(CConveyance& route);
// The route's spill mode (0 weir, 1 level-discharge table, 2 not chosen yet), and its change.
int GetRouteSpillOption(const CConveyance& route);
void SetRouteSpillOption(CConveyance& route, int option);
// The level of the route's spill crest, and the level upstream of its spill that passes the flow
// (never below the crest). Headwalls split their arriving flow with them.
float GetRouteSpillCrestLevel(const CConveyance& route);
float GetRouteSpillLevelForFlow(CConveyance& route, float flow);
// True when the route routes its flow (routing method other than 0, simple translation) and is not
// marked by the run's set-up.
bool RouteRoutesItsFlow(const CConveyance& route);
// The route's routing method (0 simple translation, 1 by cross-section, others); 0 for an element
// that keeps none.
int GetRouteRoutingMethod(const CConveyance& route);
// The route's routed outflow at the step of the storm being run; 0 for an element that keeps none.
float GetRouteRoutedOutflow(const CConveyance& route, int step);
// Sets the peak flow that a design run keeps for the route.
void SetRouteDesignPeakFlow(CConveyance& route, float flow);

// Points an overflow route's current outflow at entry stormIndex of its per-storm outflows; false
// when it has fewer entries. An element that is not an overflow route gives true.
bool SelectRouteOutflow(CConveyance& link, int stormIndex);

// ----- Sub-catchments (kind 10)

// The name of the node that the sub-catchment's record named.
std::string GetCatchmentNodeName(const cadshape& element);
// Points a sub-catchment's current hydrograph at entry stormIndex of its per-storm hydrographs;
// false when it has fewer entries. An element that is not a sub-catchment gives true.
bool SelectCatchmentHydrograph(cadshape& element, int stormIndex);
// The sub-catchment's peak flow of run storm index (cu.m/s); false for an element that is not a
// sub-catchment or has no result at that index.
bool GetCatchmentPeakFlow(const cadshape& element, int index, float& flow);
