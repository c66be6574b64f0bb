/*
 * Keeps the saved long section definitions, finds the chain of links between two nodes, and
 * measures that chain so a drawing can be scaled. Definitions hold node names, not pointers, so
 * checking and measuring look the nodes up in the network again and then search for the route. The
 * route search and the plain measuring walk share one rule for choosing the link below a node, but
 * only the search backtracks from dead ends. The list g_LongSections owns its definitions:
 * loading, appending, checking and deleting all work on it.
 */
#include "view/LongSection.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Numeric.h"
#include "conveyance/Pipe.h"
#include "model/Cadshape.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "platform/Archive.h"
#include "platform/DialogControl.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Definitions and their list

void LongSectionDefinition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_Title << m_TopNodeName << m_BottomNodeName << m_StartingChainage << m_DatumElevation;
        return;
    }
    ar >> m_Title >> m_TopNodeName >> m_BottomNodeName >> m_StartingChainage;
    // Files up to 98.57 hold no datum. Reading one there would swallow the first four bytes of
    // whatever follows, so the member keeps the value it had at construction.
    if (VersionNumber(g_FileVersion) > 98.57) ar >> m_DatumElevation;
}

void SerializeLongSections(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(g_LongSections.GetCount());
        for (LongSectionDefinition* definition : g_LongSections) definition->Serialize(ar);
        return;
    }
    // Loading replaces the list even when the file brings no definitions: for versions up to 1.29
    // the function returns here with an empty list and the archive position unmoved.
    DeleteLongSections();
    const double version = VersionNumber(g_FileVersion);
    if (version <= 1.29) return;
    const std::int32_t count = ar.ReadInt();
    if (count <= 0) return;
    // Three texts of at least their one length byte and one or two floats each.
    ar.CheckCount(static_cast<std::uint64_t>(count), version > 98.57 ? 11 : 7);
    // The records are held here until the whole block is read. If a read throws, the unique
    // pointers free what was made and g_LongSections stays empty rather than half filled.
    std::vector<std::unique_ptr<LongSectionDefinition>> read;
    read.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto definition = std::make_unique<LongSectionDefinition>();
        definition->Serialize(ar);
        read.push_back(std::move(definition));
    }
    for (auto& definition : read) g_LongSections.AddTail(definition.release());
}

void DeleteLongSections() { g_LongSections.DeleteAllAndClear(); }

// The title is built from the names passed in, while later look-ups use the names taken from the
// nodes themselves. The list owns the new definition; the returned pointer is for filling in
// further fields and must not be deleted.
LongSectionDefinition* AppendLongSectionDefinition(std::string_view topName, std::string_view bottomName,
                                                   const Node& top, const Node& bottom)
{
    auto* definition = new LongSectionDefinition();
    definition->m_Title = std::string(topName) + " to " + std::string(bottomName);
    definition->m_TopNodeName = top.GetName();
    definition->m_BottomNodeName = bottom.GetName();
    g_LongSections.AddTail(definition);
    return definition;
}

// ---------------------------------------------------------------------------------------------
// The route

namespace {

using LinkSet = std::unordered_set<const CConveyance*>;

bool IsOrificeOrWeir(int kind) { return kind == kKindOrifice || kind == kKindWeir; }

// A node's main outlet, or its twin pipe when the main outlet is a dead end; null when that is
// missing or a dead end too.
CConveyance* OutletBelow(const Node& node, const LinkSet& deadEnds)
{
    CConveyance* link = node.m_OutgoingLink;
    // The twin is tried only when a main outlet exists and is marked dead; a node without a main
    // outlet gives null here even if it has a twin.
    if (link && deadEnds.count(link)) link = node.m_TwinPipe;
    if (link && deadEnds.count(link)) link = nullptr;
    return link;
}

// The link that a route takes below the node: its outlet (or twin); failing that, the outlet of the
// node below the last orifice or weir that leaves the node.
CConveyance* NextLinkBelow(const Node& node, const LinkSet& deadEnds)
{
    CConveyance* link = OutletBelow(node, deadEnds);
    if (link) return link;
    bool foundDevice = false;
    // Each device overwrites the result of the one before, so the last one decides even when it
    // yields null. The link returned is the outlet beyond the device, so the device itself enters
    // neither the route nor its length.
    for (CConveyance* device : node.m_OutgoingRoutes) {
        if (!device || !IsOrificeOrWeir(device->m_Kind)) continue;
        foundDevice = true;
        link = device->m_DownstreamNode ? OutletBelow(*device->m_DownstreamNode, deadEnds) : nullptr;
    }
    return foundDevice ? link : nullptr;
}

} // namespace

// Returns 1 with the links in downstream order and their summed length, else 0, when route and
// length may hold a partial walk that callers must ignore. The top node itself is not compared
// with bottom, and a null bottom matches nothing. The search ends because each failed pass marks a
// link that was not yet dead, and dead links are not chosen again.
int FindRouteBetweenNodes(Node* top, Node* bottom, CSafePtrList<CConveyance>& route, float& length, int anyConduit)
{
    route.RemoveAll();
    length = 0.0f;
    if (!top) return 0;
    LinkSet deadEnds;
    for (;;) {
        // One pass from the top node; every pass that fails marks one more link as a dead end.
        route.RemoveAll();
        LinkSet onRoute;
        CConveyance* link = NextLinkBelow(*top, deadEnds);
        if (!link) return 0;
        // With pipes only, a first link of another kind ends the search at once, without trying a
        // twin.
        if (!anyConduit && link->m_Kind != kKindPipe) return 0;
        route.AddTail(link);
        onRoute.insert(link);
        length = link->m_Length;
        CConveyance* previous = nullptr;
        bool restart = false;
        while (link->m_Kind == kKindPipe || (anyConduit && link->m_Kind != kKindOverflowRoute) ||
               IsOrificeOrWeir(link->m_Kind)) {
            // This stops the whole search instead of marking a dead end, so no other branch is
            // tried after the message.
            if (link->m_Kind == kKindMultiChannel || link->m_Kind >= kKindPump) {
                AfxMessageBox(kRouteThroughDeviceMessage, MB_OK);
                return 0;
            }
            // The link was added to the route and its length counted before this test, so the link
            // that reaches the bottom node is included.
            Node* below = link->m_DownstreamNode;
            if (below && below == bottom) return 1;
            CConveyance* next = below ? NextLinkBelow(*below, deadEnds) : nullptr;
            // A link already on the route would lead round the same loop for ever.
            if (!next || onRoute.count(next)) {
                // Example: P1 leads to node A, whose main outlet P2 ends at an outfall and whose
                // twin P3 reaches the bottom. Pass one walks P1, P2 and marks P2; pass two walks
                // P1, finds P2 dead at A, takes P3 and succeeds.
                deadEnds.insert(link);
                restart = true;
                break;
            }
            route.AddTail(next);
            onRoute.insert(next);
            length += next->m_Length;
            // Trails the current link by one, so that the link leading into a wrong kind can be
            // marked after the loop.
            previous = link;
            link = next;
        }
        if (restart) continue;
        // The route ran into a link of another kind: the link that led there is a dead end (the
        // link itself when it is the first of the route).
        deadEnds.insert(previous ? previous : link);
    }
}

// Removes at most one definition per call: the first whose nodes or route cannot be found is
// deleted and 0 returned, leaving the later ones unchecked. A caller that wants the whole list
// checked must repeat until it gets 1, which an empty list gives too.
int CheckLongSectionDefinitions(const shapelist& network)
{
    POSITION pos = g_LongSections.GetHeadPosition();
    while (pos) {
        // GetNext moves pos on to the following entry, so the position of this one is kept for
        // RemoveAt.
        const POSITION at = pos;
        LongSectionDefinition* definition = g_LongSections.GetNext(pos);
        Node* top = network.FindNodeByName(definition->m_TopNodeName);
        Node* bottom = network.FindNodeByName(definition->m_BottomNodeName);
        CSafePtrList<CConveyance> route;
        float length = 0.0f;
        if (!top || !bottom || !FindRouteBetweenNodes(top, bottom, route, length, 1)) {
            g_LongSections.RemoveAt(at);
            delete definition;
            return 0;
        }
    }
    return 1;
}

int CheckLongSectionDefinitions()
{
    if (g_ShapeList) return CheckLongSectionDefinitions(*g_ShapeList);
    const shapelist empty;
    return CheckLongSectionDefinitions(empty);
}

// ---------------------------------------------------------------------------------------------
// The dialog's data

CAddLongSectionData::CAddLongSectionData(CVessaDoc* owner) : m_Owner(owner), m_AnyConduit(g_UnsteadyHydraulics) {}

bool CAddLongSectionData::AcceptNames(const shapelist& network, CDialogControl* fromControl,
                                      CDialogControl* toControl) const
{
    // The focus moves before the message, so the user returns to the field at fault; either
    // control may be null.
    if (!network.NodeNameExists(m_FromName)) {
        if (fromControl) fromControl->SetFocus();
        AfxMessageBox(Format(kNodeDoesNotExistFormat, m_FromName.c_str()));
        return false;
    }
    if (!network.NodeNameExists(m_ToName)) {
        if (toControl) toControl->SetFocus();
        AfxMessageBox(Format(kNodeDoesNotExistFormat, m_ToName.c_str()));
        return false;
    }
    Node* from = network.FindNodeByName(m_FromName);
    Node* to = network.FindNodeByName(m_ToName);
    CSafePtrList<CConveyance> route;
    float length = 0.0f;
    if (FindRouteBetweenNodes(from, to, route, length, m_AnyConduit)) return true;
    // If the search stopped at a device it has already shown its own message, and this one follows
    // it.
    AfxMessageBox(std::string(kNoRouteMessage) + (m_AnyConduit ? kNoRouteAnyConduitHint : kNoRoutePipesOnlyHint));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Measuring a route

float SurfaceLevelOfText(const Node& node) { return static_cast<float>(std::atof(node.m_SurfaceLevelText.c_str())); }

std::string DrawnSurfaceLevelText(const Node& node)
{
    const auto* basin = node.m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(&node) : nullptr;
    if (basin && !basin->m_StorageLevels.empty()) return basin->TableSurfaceLevelText();
    return node.m_SurfaceLevelText;
}

float DrawnSurfaceLevel(const Node& node) { return static_cast<float>(std::atof(DrawnSurfaceLevelText(node).c_str())); }

namespace {

bool IsChannel(int kind) { return kind == kKindChannel || kind == kKindIrregularChannel; }

// The main outlet below a node for the measurement: its outgoing link, else its twin pipe, else the
// outgoing link of the node below the last orifice or weir that leaves it.
CConveyance* MainOutletBelow(const Node& node)
{
    // With an empty set nothing is a dead end, so this walk does not backtrack and can follow
    // another path than FindRouteBetweenNodes.
    const LinkSet none;
    return NextLinkBelow(node, none);
}

// The highest ground of a link: a pipe's highest surface along it, a channel's bank level.
void RaiseToLinkGround(CConveyance& link, float& high)
{
    // The cast relies on m_Kind matching the real class. Links that are neither pipes nor channels
    // leave the level unchanged.
    if (link.m_Kind == kKindPipe)
        high = std::max(high, static_cast<CPipe&>(link).GetHighestSurfaceLevel());
    else if (IsChannel(link.m_Kind))
        high = std::max(high, link.GetBankLevel());
}

} // namespace

float RoundScaleRatioDown(float ratio)
{
    // Zero, negative and infinite ratios would keep one of the loops below running for ever, so
    // they are returned unchanged, as is NaN.
    if (!(ratio > 0.0f) || !std::isfinite(ratio)) return ratio;
    float power = 1.0f;
    float r = ratio;
    while (r > 10.0f) {
        r /= 10.0f;
        power *= 10.0f;
    }
    while (r <= 1.0f) {
        r *= 10.0f;
        power /= 10.0f;
    }
    // Here r lies above 1 and up to 10. So 37 becomes 3.7 times 10 and gives 20, and 0.07 becomes
    // 7 times 0.01 and gives 0.05. An exact 10 stays 10 and gives 5.
    const float step = r >= 5.0f ? 5.0f : (r >= 2.0f ? 2.0f : 1.0f);
    return step * power;
}

float MeasureLongSectionRoute(CVessaDoc* /*document*/, int withResults, float& lowLevel, float& highLevel, Node* top,
                              Node* bottom, int dxf)
{
    highLevel = top ? SurfaceLevelOfText(*top) : 0.0f;
    float length = 0.0f;
    float lowestInvert = 99999.0f;
    const bool results = withResults && g_ResultsAvailable;
    CConveyance* link = top ? MainOutletBelow(*top) : nullptr;
    // The topology checks keep loops out of a network; a walk that comes back to a link stops.
    std::unordered_set<const CConveyance*> walked;
    while (link && walked.insert(link).second) {
        length += link->m_Length;
        lowestInvert = std::min(lowestInvert, link->m_DownstreamInvert);
        RaiseToLinkGround(*link, highLevel);
        if (results && link->m_UpstreamNode) {
            Node& upstream = *link->m_UpstreamNode;
            // This writes to the model: an unset level is filled in and stays on the node, where
            // later drawing and measuring code can read it.
            if (!IsDrawingWaterLevelSet(upstream.m_WaterLevel))
                upstream.m_WaterLevel = upstream.GetStartWaterLevel();
            highLevel = std::max(highLevel, upstream.m_WaterLevel);
            if (!dxf && upstream.m_Kind == kKindPit) {
                const auto& pit = static_cast<const CPit&>(upstream);
                // A sag pit needs room above its ponding depth: surface 20 and full depth 0.3
                // raise the top to at least 21.3.
                if (pit.m_PitKind == CPit::kSag)
                    highLevel = std::max(highLevel, SurfaceLevelOfText(pit) + pit.m_FullDepth + 1.0f);
            }
        }
        Node* below = link->m_DownstreamNode;
        // If bottom is null or off this path, the walk runs on to the last link.
        if (!below || below == bottom) break;
        link = MainOutletBelow(*below);
    }
    const float values[2] = {lowestInvert, highLevel};
    float axisMax = 0.0f;
    float axisMin = 0.0f;
    float step = 0.0f;
    ComputeAxisScale(axisMax, axisMin, step, values, 2, -999999.0f, 999999.0f);
    // Only the axis minimum is used; the high level stays unrounded, so the range runs from a
    // rounded low to the true high.
    lowLevel = axisMin;
    const float range = highLevel - lowLevel;
    // For a length of 100 and a range of 5 this gives 10; the DXF branch gets about 13.66, which
    // rounds down to 10.
    if (!dxf) return length * 0.5f / range;
    return RoundScaleRatioDown(length * 0.6827586206896552f / range);
}

// Returns the longest route among the saved definitions. If one starts at top, its length goes to
// routeLength and its ground and water levels raise highLevel; the last such definition wins.
// Otherwise both outputs keep the caller's values, so the caller must set them first.
float MeasureSavedLongSections(const shapelist& network, CVessaDoc* /*document*/, Node* top, float& routeLength,
                               int withResults, float& highLevel)
{
    float longest = 0.0f;
    LongSectionDefinition* mine = nullptr;
    for (LongSectionDefinition* definition : g_LongSections) {
        Node* from = network.FindNodeByName(definition->m_TopNodeName);
        Node* to = network.FindNodeByName(definition->m_BottomNodeName);
        CSafePtrList<CConveyance> route;
        float length = 0.0f;
        // A failed search can leave the length of its last partial walk, which must not count
        // towards the longest.
        if (!from || !to || !FindRouteBetweenNodes(from, to, route, length, 1)) length = 0.0f;
        longest = std::max(longest, length);
        if (from && from == top) {
            routeLength = length;
            mine = definition;
        }
    }
    if (!mine) return longest;
    Node* from = network.FindNodeByName(mine->m_TopNodeName);
    Node* to = network.FindNodeByName(mine->m_BottomNodeName);
    CSafePtrList<CConveyance> route;
    float length = 0.0f;
    if (!FindRouteBetweenNodes(from, to, route, length, 1)) return longest;
    const bool results = withResults && g_ResultsAvailable;
    for (CConveyance* link : route) {
        if (link->m_Kind == kKindPipe) {
            RaiseToLinkGround(*link, highLevel);
            // Unset water levels are skipped here, not filled in as MeasureLongSectionRoute does.
            if (results && link->m_UpstreamNode && IsDrawingWaterLevelSet(link->m_UpstreamNode->m_WaterLevel))
                highLevel = std::max(highLevel, link->m_UpstreamNode->m_WaterLevel);
        } else if (IsChannel(link->m_Kind)) {
            RaiseToLinkGround(*link, highLevel);
        }
    }
    return longest;
}

float MeasureSavedLongSections(CVessaDoc* document, Node* top, float& routeLength, int withResults, float& highLevel)
{
    // Without a network no node can be found, so the result is 0 and the outputs stay as they
    // were.
    if (g_ShapeList) return MeasureSavedLongSections(*g_ShapeList, document, top, routeLength, withResults, highLevel);
    const shapelist empty;
    return MeasureSavedLongSections(empty, document, top, routeLength, withResults, highLevel);
}
