/*
 * Turns kind codes into concrete elements and lets code that holds only a base reference reach
 * data of the concrete classes. Creation, drawing and copying switch on the kind code; the small
 * queries and setters cast to the class they need and fall back to a neutral answer when the cast
 * fails, so an element of another class may be passed. SelectRouteOutflow sets the series that
 * GetRouteRoutedOutflow reads, so a storm is selected before its steps are asked for. The last
 * functions move, test and detach elements; ForgetReferencesTo handles one holder per call,
 * DropFromProgramLists the shared lists.
 */
#include "model/ElementKinds.h"

#include "analysis/Globals.h"
#include "app/PlanGeometry.h"
#include "structures/Globals.h"

#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"
#include "overflow/HydroBrake.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Pump.h"
#include "overflow/Weir.h"
#include "structures/Bridge.h"
#include "structures/Pit.h"
#include "structures/Culvert.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"

#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "platform/SharedSeries.h"

// Each element class adds its case to the functions of this file when it joins the program. Until
// a kind's class is present, no element of that kind can exist (the reader refuses its code), so
// the answers given here for such kinds are those of an element without the class's own data.

StoredKind ClassifyStoredKind(int kind)
{
    // The codes answered with Element are the same ones that have a case in CreateElementOfKind. A
    // code added here alone would be accepted and then give a null element; one added there alone
    // would still be reported as Unknown.
    switch (kind) {
    case kKindCircularChannel:
    case kKindStream:
        return StoredKind::Skipped;
    case kKindNode:
    case kKindPipe:
    case kKindOverflowRoute:
    case kKindChannel:
    case kKindIrregularChannel:
    case kKindMultiChannel:
    case kKindCatchment:
    case kKindPump:
    case kKindHydroBrake:
    case kKindOrifice:
    case kKindWeir:
    case kKindPit:
    case kKindDetentionBasin:
    case kKindHeadwall:
    case kKindBridge:
    case kKindCulvert:
        return StoredKind::Element;
    default:
        return StoredKind::Unknown;
    }
}

std::unique_ptr<cadshape> CreateElementOfKind(int kind)
{
    switch (kind) {
    case kKindNode:
        return std::make_unique<Node>();
    case kKindPipe:
        return std::make_unique<CPipe>();
    case kKindOverflowRoute:
        return std::make_unique<COverflowRoute>();
    case kKindChannel:
        return std::make_unique<CChannel>();
    case kKindIrregularChannel:
        return std::make_unique<CIrregularChannel>();
    case kKindMultiChannel:
        return std::make_unique<CMultiChannel>();
    case kKindCatchment:
        return std::make_unique<CCatchment>();
    case kKindPump:
        return std::make_unique<CPump>();
    case kKindHydroBrake:
        return std::make_unique<CHydroBrake>();
    case kKindOrifice:
        return std::make_unique<COrifice>();
    case kKindWeir:
        return std::make_unique<CWeir>();
    case kKindPit:
        return std::make_unique<CPit>();
    case kKindDetentionBasin:
        return std::make_unique<CDetentionBasin>();
    case kKindHeadwall:
        return std::make_unique<CHeadwall>();
    case kKindBridge:
        return std::make_unique<CBridge>();
    case kKindCulvert:
        return std::make_unique<CCulvert>();
    // Null covers the two skipped codes as well as unknown ones, so the result has to be tested
    // before use.
    default:
        return nullptr;
    }
}

float GetPipeUpstreamObvert(const CConveyance& link)
{
    // The cast goes by the object's class, not by its kind code. It is made on the address because
    // a failed pointer cast gives null, while a failed reference cast would throw.
    if (const auto* pipe = dynamic_cast<const CPipe*>(&link)) return pipe->GetUpstreamObvert();
    return link.m_UpstreamInvert;
}

bool GetCulvertInletLevel(const Node& node, float& level)
{
    const auto* culvert = dynamic_cast<const CCulvert*>(&node);
    // The level is written only on success, so the caller's earlier value survives a false result.
    if (!culvert) return false;
    level = culvert->m_OutletInvert;
    return true;
}

float GetLowestMemberUpstreamInvert(const CConveyance& link)
{
    const auto* channels = dynamic_cast<const CMultiChannel*>(&link);
    if (!channels) return link.m_UpstreamInvert;
    // Members at 12.4, 11.9 and 12.1 give 11.9. A multiple channel without members, or with null
    // entries only, returns the 9999 itself and not the link's own invert.
    float lowest = 9999.0f;
    for (int i = 0; i < channels->GetMemberCount(); ++i) {
        const CIrregularChannel* member = channels->GetMember(i);
        if (member && member->m_UpstreamInvert < lowest) lowest = member->m_UpstreamInvert;
    }
    return lowest;
}

bool IsIlludasPit(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    return pit && pit->m_PitKind == CPit::kIlludas;
}

bool PitHasMainData(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    // Index 0 is a valid choice; only a negative index counts as not given. All three values must
    // be present for a pit to pass.
    return !pit || (!pit->m_SurfaceLevelText.empty() && pit->m_FamilyIndex >= 0 && pit->m_SizeIndex >= 0);
}

bool PitLacksSize(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    if (!pit) return false;
    // The program-wide data format decides which index counts, so the same pit can have a size
    // under one format and lack it under the other.
    return g_PitDataFormat > 0 ? pit->m_SizeIndex < 0 : pit->m_OldPitTypeIndex < 0;
}

bool IsSagPit(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    return pit && pit->m_PitKind == CPit::kSag;
}

float GetPitKu(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    return pit ? pit->m_Ku : 0.0f;
}

bool GetPitPeakPondingDepth(const Node& node, int index, float& depth)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    // The negative test comes before the conversion to std::size_t, which would turn -1 into a
    // huge index. An empty vector refuses every index, and depth then keeps its old value.
    if (!pit || index < 0 || index >= static_cast<int>(pit->m_PeakPondingDepth.size())) return false;
    depth = pit->m_PeakPondingDepth[static_cast<std::size_t>(index)];
    return true;
}

int PitSymbolVariant(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    if (!pit) return 0;
    // The three properties add up like separate bits, so each sum from 0 to 7 stands for one
    // combination: a sag pit with a bolted-down lid that lost water gives 1 + 2 + 4 = 7.
    int variant = pit->m_PitKind == CPit::kSag ? 1 : 0;
    if (pit->BoltDownLid()) variant += 2;
    // The marks count only while results are available; otherwise values still held in the pit
    // would show up in its symbol.
    if (g_ResultsAvailable && (pit->m_WaterLost || pit->m_CapacityLimited)) variant += 4;
    return variant;
}

bool RouteHasVertex(const cadshape& element)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&element);
    return !route || route->GetFirstVertex() != nullptr;
}

bool GetRouteEndVertices(const CConveyance& link, double& firstX, double& firstY, double& lastX, double& lastY)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    // The outputs are written only past this test. The last vertex gets no test of its own, so a
    // polyline with a first vertex must also have a last one.
    if (!route || !route->GetFirstVertex()) return false;
    const PolyPoint* first = route->GetFirstVertex();
    const PolyPoint* last = route->GetLastVertex();
    firstX = first->m_X;
    firstY = first->m_Y;
    lastX = last->m_X;
    lastY = last->m_Y;
    return true;
}

void SnapRouteEndsToNodes(CConveyance& link)
{
    if (auto* route = dynamic_cast<COverflowRoute*>(&link)) route->SnapEndsToNodes();
}

int GetRouteSpillOption(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    return route ? route->m_SpillMode : 0;
}

float GetRouteSpillCrestLevel(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    return route ? route->m_CrestLevel : link.m_UpstreamInvert;
}

float GetRouteSpillLevelForFlow(CConveyance& link, float flow)
{
    auto* route = dynamic_cast<COverflowRoute*>(&link);
    // For a link that is not a route the flow plays no part: the crest function falls back to the
    // upstream invert.
    return route ? route->SpillLevelForFlow(flow, -1) : GetRouteSpillCrestLevel(link);
}

void SetRouteSpillOption(CConveyance& link, int option)
{
    // A link of another class is left as it is without notice, and GetRouteSpillOption goes on
    // giving 0 for it.
    if (auto* route = dynamic_cast<COverflowRoute*>(&link)) route->m_SpillMode = option;
}

bool RouteRoutesItsFlow(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    // A routing method other than translation is not enough: while m_PreviousStepInflow is set the
    // answer stays false.
    return route && route->m_RoutingMethod != COverflowRoute::kRoutingTranslation && !route->m_PreviousStepInflow;
}

int GetRouteRoutingMethod(const CConveyance& link)
{
    const auto* route = ElementAs<const COverflowRoute>(&link);
    return route ? route->m_RoutingMethod : 0;
}

float GetRouteRoutedOutflow(const CConveyance& link, int step)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    // A route whose current series is still null reads as no flow. Only negative steps are caught
    // here, so the caller must keep the step within the length of the series.
    if (!route || !route->m_CurrentOutflowSeries || step < 0) return 0.0f;
    return route->m_CurrentOutflowSeries[step];
}

void SetRouteDesignPeakFlow(CConveyance& link, float flow)
{
    if (auto* route = dynamic_cast<COverflowRoute*>(&link)) route->m_RoutePeakFlow = flow;
}

std::string GetCatchmentNodeName(const cadshape& element)
{
    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    return catchment ? catchment->m_NodeName : std::string();
}

bool SelectRouteOutflow(CConveyance& link, int stormIndex)
{
    auto* route = dynamic_cast<COverflowRoute*>(&link);
    // The kind is tested besides the class because links of other kinds can be COverflowRoute
    // objects too, as the pump's case in CopyElementData shows. They have nothing to select, which
    // counts as success.
    if (!route || link.m_Kind != kKindOverflowRoute) return true;
    const POSITION pos = route->m_OutflowSeriesPerStorm.FindIndex(stormIndex);
    // On false the current series is still the one selected before, so it must not be read as
    // belonging to this storm.
    if (!pos) return false;
    route->m_CurrentOutflowSeries = ExpandEntry(route->m_OutflowSeriesPerStorm, pos);
    return true;
}

bool SelectCatchmentHydrograph(cadshape& element, int stormIndex)
{
    auto* catchment = dynamic_cast<CCatchment*>(&element);
    // Works like SelectRouteOutflow, except that the class alone decides; on false the earlier
    // hydrograph stays current.
    if (!catchment) return true;
    const POSITION pos = catchment->m_SecondRunoff.FindIndex(stormIndex);
    if (!pos) return false;
    catchment->m_CurrentSecondRunoff = ExpandEntry(catchment->m_SecondRunoff, pos);
    return true;
}

bool GetCatchmentPeakFlow(const cadshape& element, int index, float& flow)
{
    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    // The size is converted to int so that the comparison is signed, and flow is left alone when
    // the index is refused.
    if (!catchment || index < 0 || index >= static_cast<int>(catchment->m_PeakTotalFlow.size())) return false;
    flow = catchment->m_PeakTotalFlow[static_cast<std::size_t>(index)];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copying an element's data and the elements the drawing tools make

namespace {

// The copy operation of the class T when both elements are of that class.
template <class T, class Copy>
bool CopyAs(cadshape& destination, const cadshape& source, Copy copy)
{
    // Both objects are cast, so a kind code that does not match its object's class gives false
    // instead of a call on the wrong type. Calling through a member pointer still dispatches
    // virtually, which lets a derived class's copy run although T names the base.
    auto* to = dynamic_cast<T*>(&destination);
    const auto* from = dynamic_cast<const T*>(&source);
    if (!to || !from) return false;
    (to->*copy)(from);
    return true;
}

} // namespace

bool CopyElementData(cadshape& destination, const cadshape& source)
{
    // Equal kinds are required up front because the casts alone would let mixed pairs through: a
    // culvert and a detention basin both pass as CDetentionBasin. Copying an element onto itself
    // is refused as well.
    if (&destination == &source || destination.m_Kind != source.m_Kind) return false;
    switch (source.m_Kind) {
    case kKindNode:
        return CopyAs<Node>(destination, source, &Node::CopyNodeData);
    case kKindPipe:
        return CopyAs<CPipe>(destination, source, &CPipe::CopyPipeData);
    case kKindChannel:
        return CopyAs<CChannel>(destination, source, &CChannel::CopyChannelData);
    case kKindIrregularChannel:
        return CopyAs<CIrregularChannel>(destination, source, &CIrregularChannel::CopySectionsFrom);
    case kKindOverflowRoute:
    case kKindPump:
        return CopyAs<COverflowRoute>(destination, source, &COverflowRoute::CopyRouteData);
    case kKindBridge:
        return CopyAs<CBridge>(destination, source, &CBridge::CopyStructureData);
    case kKindCulvert:
    case kKindDetentionBasin:
        // A culvert's own copy overrides the basin's.
        return CopyAs<CDetentionBasin>(destination, source, &CDetentionBasin::CopyStructureData);
    case kKindPit:
        return CopyAs<CPit>(destination, source, &CPit::CopyStructureData);
    case kKindCatchment:
        return CopyAs<CCatchment>(destination, source, &CCatchment::CopyCatchmentData);
    case kKindMultiChannel:
        return CopyAs<CMultiChannel>(destination, source, &CMultiChannel::CopyChannelData);
    case kKindHeadwall:
        return CopyAs<CHeadwall>(destination, source, &CHeadwall::CopyStructureData);
    case kKindHydroBrake:
        return CopyAs<CHydroBrake>(destination, source, &CHydroBrake::CopyHydroBrakeData);
    case kKindOrifice:
        return CopyAs<COrifice>(destination, source, &COrifice::CopyOrificeData);
    case kKindWeir:
        return CopyAs<CWeir>(destination, source, &CWeir::CopyWeirData);
    default:
        return false;
    }
}

std::unique_ptr<cadshape> CreateDrawnElement(int kind, CDC* dc, CPoint point)
{
    // The drawable kinds differ from the readable ones: a culvert and a hydro-brake have no case
    // here and give null, while a stream can be drawn although CreateElementOfKind does not make
    // one.
    switch (kind) {
    case kKindNode:
        return std::make_unique<Node>(dc, point);
    case kKindPipe:
        return std::make_unique<CPipe>(dc, point);
    case kKindChannel:
        return std::make_unique<CChannel>(dc, point);
    case kKindIrregularChannel:
        return std::make_unique<CIrregularChannel>(dc, point);
    case kKindOverflowRoute:
        return std::make_unique<COverflowRoute>(dc, point);
    case kKindStream: {
        auto route = std::make_unique<COverflowRoute>(dc, point);
        // The object is built exactly like a plain overflow route; this flag is what sets a stream
        // apart.
        route->m_StreamFlag = 1;
        return route;
    }
    case kKindBridge:
        return std::make_unique<CBridge>(dc, point);
    case kKindPit:
        // A drawn pit starts as the default kind, on grade.
        return std::make_unique<CPit>(dc, point, CPit::kOnGrade);
    case kKindDetentionBasin:
        return std::make_unique<CDetentionBasin>(dc, point);
    case kKindCatchment:
        return std::make_unique<CCatchment>(dc, point);
    case kKindMultiChannel:
        return std::make_unique<CMultiChannel>(dc, point);
    case kKindHeadwall:
        return std::make_unique<CHeadwall>(dc, point);
    case kKindPump:
        return std::make_unique<CPump>(dc, point);
    case kKindOrifice:
        return std::make_unique<COrifice>(dc, point);
    case kKindWeir:
        return std::make_unique<CWeir>(dc, point);
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// References between elements

namespace {

template <class T>
void RemoveFromList(CSafePtrList<T>& list, const cadshape* gone)
{
    POSITION pos = list.GetHeadPosition();
    // GetNext moves pos on before the entry is removed, so the walk never continues from a removed
    // position. The loop does not stop at the first match: a list of A, G, G, B without G becomes
    // A, B.
    while (pos) {
        const POSITION here = pos;
        if (static_cast<const cadshape*>(list.GetNext(pos)) == gone) list.RemoveAt(here);
    }
}

template <class T>
void ClearIf(T*& pointer, const cadshape* gone)
{
    // Used for pointers whose loss does not count as a broken connection. Both sides are compared
    // as cadshape pointers, since pointers to a derived class and to its base need not hold the
    // same address.
    if (static_cast<const cadshape*>(pointer) == gone) pointer = nullptr;
}

} // namespace

bool ForgetReferencesTo(cadshape& holder, const cadshape* gone)
{
    // With a null argument every empty pointer would match in ClearIf and the clear lambda, and
    // the holder would be reported as connected to nothing.
    if (!gone || &holder == gone) return false;
    bool referred = false;
    // Unlike ClearIf, this also records the hit, so the choice between the two decides what the
    // function returns. The saved copies go through ClearIf and leave the answer unchanged.
    auto clear = [&referred, gone](auto*& pointer) {
        if (static_cast<const cadshape*>(pointer) != gone) return;
        pointer = nullptr;
        referred = true;
    };
    if (auto* link = dynamic_cast<CConveyance*>(&holder)) {
        clear(link->m_UpstreamNode);
        clear(link->m_DownstreamNode);
        ClearIf(link->m_SavedUpstreamNode, gone);
        ClearIf(link->m_SavedDownstreamNode, gone);
    }
    // The class tests are separate and not an else chain, so a holder that passes more than one of
    // them has all its pointers cleared.
    if (auto* device = dynamic_cast<CDeviceAtNode*>(&holder)) {
        clear(device->m_Node);
        ClearIf(device->m_SavedNode, gone);
    }
    if (auto* node = dynamic_cast<Node*>(&holder)) {
        clear(node->m_Catchment);
        clear(node->m_OutgoingLink);
        clear(node->m_TwinPipe);
        ClearIf(node->m_SavedCatchment, gone);
        ClearIf(node->m_SavedOutgoingLink, gone);
        ClearIf(node->m_SavedTwinPipe, gone);
        ClearIf(node->m_DownstreamNode, gone);
        // RemoveFromList reports nothing, so a removal is detected by the combined length. As
        // entries are only taken out, 2 + 3 before and 4 after can only mean that one was removed.
        const int before = node->m_OutgoingRoutes.GetCount() + node->m_IncomingLinks.GetCount();
        RemoveFromList(node->m_OutgoingRoutes, gone);
        RemoveFromList(node->m_IncomingLinks, gone);
        if (node->m_OutgoingRoutes.GetCount() + node->m_IncomingLinks.GetCount() != before) referred = true;
        RemoveFromList(node->m_SavedOutgoingRoutes, gone);
        RemoveFromList(node->m_SavedIncomingLinks, gone);
        RemoveFromList(node->m_UpstreamNodes, gone);
        RemoveFromList(node->m_UpstreamCatchments, gone);
    }
    // Losing the master is not a connection either, so referred stays as it is.
    if (holder.m_Master == gone) holder.m_Master = nullptr;
    return referred;
}

void MoveNodeAttachments(Node& node, double dx, double dy)
{
    // The node's own coordinates are not changed in this function, only those of what hangs on it.
    if (node.m_Catchment) node.m_Catchment->MoveBy(dx, dy);
    // The link leaving the node: its start follows the node, its mid point half as far.
    for (CConveyance* link : {node.m_OutgoingLink, node.m_TwinPipe}) {
        if (!link) continue;
        link->m_StartX += dx;
        link->m_StartY += dy;
        // The middle of 0 and 100 is 50; moving the start by 10 puts it at 55, which is half the
        // delta. When the nodes at both ends move by the same delta, the two halves add up to the
        // whole.
        link->m_X += dx / 2;
        link->m_Y += dy / 2;
    }
    for (CConveyance* link : node.m_IncomingLinks) {
        if (!link) continue;
        const int kind = link->m_Kind;
        // These kinds are drawn from stored start and end points, so their end is shifted. A link
        // outside this list moves only if it is a route object with a vertex.
        if (kind == kKindPipe || kind == kKindChannel || kind == kKindIrregularChannel || kind == kKindMultiChannel) {
            link->m_EndX += dx;
            link->m_EndY += dy;
            link->m_X += dx / 2;
            link->m_Y += dy / 2;
        } else if (auto* route = dynamic_cast<COverflowRoute*>(link)) {
            // The head of a route's polyline is its downstream end.
            if (PolyPoint* head = route->GetFirstVertex()) {
                // Only this vertex moves; the rest of the polyline stays in place.
                head->m_X += dx;
                head->m_Y += dy;
            }
        }
    }
    for (CConveyance* link : node.m_OutgoingRoutes) {
        auto* route = dynamic_cast<COverflowRoute*>(link);
        // The cast gives null for an empty entry as well as for a link of another class, so one
        // test skips both.
        if (!route) continue;
        if (PolyPoint* tail = route->GetLastVertex()) {
            tail->m_X += dx;
            tail->m_Y += dy;
        }
    }
}

bool IsElementInArea(const cadshape& element, const CRect& area, bool crossing)
{
    // The conversion to int cuts the fraction off towards zero, so 12.9 is tested as 12 and -0.5
    // as 0.
    auto point = [](double x, double y) { return CPoint(static_cast<int>(x), static_cast<int>(y)); };
    // The kind is tested too, so a route object of another kind, such as a pump, is judged further
    // down by its start and end points and not by its polyline.
    if (const auto* route = dynamic_cast<const COverflowRoute*>(&element); route && element.m_Kind == kKindOverflowRoute) {
        const PolyPoint* v = route->GetFirstVertex();
        if (!v) return false;
        // Enclosure fails at the first vertex outside, so the walk often ends early.
        if (!crossing) {
            for (; v; v = v->m_Next)
                if (!IsPointInRect(area, point(v->m_X, v->m_Y))) return false;
            return true;
        }
        // A single vertex forms no segment, and the loop below would never test it; it is treated
        // as a point.
        if (!v->m_Next) return IsPointInRect(area, point(v->m_X, v->m_Y));
        // The walk stops at the last vertex, because each step needs a following one to form a
        // segment.
        for (; v->m_Next; v = v->m_Next)
            if (LineCrossesRect(point(v->m_X, v->m_Y), point(v->m_Next->m_X, v->m_Next->m_Y), area)) return true;
        return false;
    }
    if (const auto* link = dynamic_cast<const CConveyance*>(&element)) {
        const CPoint start = point(link->m_StartX, link->m_StartY);
        const CPoint end = point(link->m_EndX, link->m_EndY);
        if (crossing) return LineCrossesRect(start, end, area);
        return IsPointInRect(area, start) && IsPointInRect(area, end);
    }
    // An element that is not a link has only its position to test, so crossing makes no
    // difference.
    return IsPointInRect(area, point(element.m_X, element.m_Y));
}

void DropFromProgramLists(cadshape* element)
{
    // Has to run while the element is still whole: the node flag is read and the cast to Node
    // needs the object's full type, which is gone once its base destructor runs.
    if (!element) return;
    while (POSITION pos = g_VisibleElements.Find(element)) g_VisibleElements.RemoveAt(pos);
    // An element without the node flag gives null here and skips both node lists. Each search
    // starts again from the list's head after a removal, so repeated entries go too.
    if (auto* node = element->m_IsNode ? dynamic_cast<Node*>(element) : nullptr) {
        while (POSITION pos = g_NamedNodes.Find(node)) g_NamedNodes.RemoveAt(pos);
        while (POSITION pos = g_OrderedNodes.Find(node)) g_OrderedNodes.RemoveAt(pos);
    }
}
