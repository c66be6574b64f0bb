// The unsteady run object: the network model of a storm, built from the elements' records, its
// starting levels, the engine and the base-flow warm-up.

#include "analysis/UnsteadyAnalysis.h"

#include "analysis/Globals.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "solvers/UnsteadyEngine.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

// The starting levels go into the records unconverted, but once the engine exists the code here
// reads depths and inverts back as feet and multiplies by this to get metres. Check on which side
// of the engine's creation a new line stands before using a record's level.
constexpr float kFoot = 0.3048f;
constexpr float kCubicFoot = 0.028316846592f;

// The node takes part in the network: it has an outgoing link, is a basin, has outgoing routes or
// devices, or has an incoming link that is not a route.
bool TakesPart(const Node& node)
{
    if (node.m_OutgoingLink || node.m_Kind == kKindDetentionBasin || !node.m_OutgoingRoutes.IsEmpty()) return true;
    for (const CConveyance* link : node.m_IncomingLinks)
        if (link && link->m_Kind != kKindOverflowRoute) return true;
    // Nothing but overflow routes, or nothing at all, arrives here and nothing leaves. CountNode
    // then counts no records for the node, and the starting-level passes skip it.
    return false;
}

bool IsSagPit(const Node& node)
{
    const auto* pit = node.m_Kind == kKindPit ? dynamic_cast<const CPit*>(&node) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag;
}

// CountNode and BuildModel both ask this function, so the outfall and link counted for
// infiltration are the ones written later. Changing the test in one place alone would make the
// count check fail.
bool Infiltrates(const CDetentionBasin& basin) { return basin.m_FloorPermeable || basin.m_WallsPermeable; }

// The links into a node other than overflow routes.
int NonRouteIncomingCount(const Node& node)
{
    int count = 0;
    for (const CConveyance* link : node.m_IncomingLinks)
        if (link && link->m_Kind != kKindOverflowRoute) ++count;
    return count;
}

// Adds up what the node will write in its AddToHydraulicModel. The counts size the record arrays
// and are compared with the written totals afterwards, so a change to what an element writes needs
// the same change here.
void CountNode(const Node& node, UnsteadyModelCounters& c)
{
    if (!TakesPart(node)) return;
    const bool lite = g_LiteHydraulics != 0;
    const bool routes = !node.m_OutgoingRoutes.IsEmpty();
    const int kind = node.m_Kind;
    ++c.nodes;
    if (kind == kKindDetentionBasin) {
        const auto& basin = static_cast<const CDetentionBasin&>(node);
        ++c.storages;
        ++c.curves;
        // The outlet arrangement adds a junction behind the storage. A pit or sump joins it with
        // one structure link; high early discharge uses two links, one structure and one orifice.
        // A basin with a sump and a permeable floor comes to 3 nodes, 2 links and 2 structures.
        if (basin.m_OutletType == CDetentionBasin::kOutletPitOrSump && basin.GetOutletPipe()) {
            ++c.nodes, ++c.junctions, ++c.links, ++c.structures;
        } else if (basin.m_HighEarlyDischarge && basin.GetOutletPipe()) {
            ++c.nodes, ++c.junctions, c.links += 2, ++c.structures, ++c.orifices;
        }
        if (Infiltrates(basin)) ++c.nodes, ++c.outfalls, ++c.links, ++c.structures;
        // The basin is already counted as a storage; going on would count it a second time as an
        // outfall or junction.
        return;
    }
    if (kind == kKindPit) {
        // A sag pit's surface node is a storage in either model; an on-grade pit without an outlet is
        // an outfall, like a plain node.
        if (IsSagPit(node))
            ++c.storages;
        else if (!node.m_OutgoingLink && !routes)
            ++c.outfalls;
        else if (lite || routes)
            ++c.junctions;
        if (IsSagPit(node) && static_cast<const CPit&>(node).m_HasPondTable) ++c.curves;
    } else if (!node.m_OutgoingLink && (!routes || (lite && kind == kKindNode && NonRouteIncomingCount(node) < 2))) {
        // The lite model's routes run outside the engine: a plain node that drains only by routes
        // and takes in fewer than two other links is an outfall of the engine, as the node writes
        // itself.
        ++c.outfalls;
    } else {
        ++c.junctions;
    }
    // These kinds have a further node joined to the first by a structure link. A headwall with an
    // outgoing link therefore counts 2 nodes, 2 junctions, 1 link and 1 structure; a culvert has
    // one more structure link.
    if (kind == kKindHeadwall || kind == kKindBridge || kind == kKindCulvert || kind == kKindPit)
        ++c.nodes, ++c.junctions, ++c.links, ++c.structures;
    if (kind == kKindCulvert) ++c.links, ++c.structures;
    if (kind == kKindBridge) ++c.transects;
}

// Splitting a link into n reaches needs n - 1 nodes between them: 4 reaches give 4 links, 4
// conduits, 3 nodes and 3 junctions. A count of zero or less is taken as one reach, which adds no
// node.
void CountReaches(int reaches, UnsteadyModelCounters& c)
{
    const int n = std::max(1, reaches);
    c.links += n;
    c.conduits += n;
    c.nodes += n - 1;
    c.junctions += n - 1;
}

void CountLink(const CConveyance& link, UnsteadyModelCounters& c)
{
    switch (link.m_Kind) {
    case kKindOverflowRoute:
        static_cast<const COverflowRoute&>(link).CountModelRecords(c);
        return;
    // The multi-channel has no records of its own in the count; each member that exists is counted
    // as a separate channel with its own reaches, and a transect if it is irregular.
    case kKindMultiChannel: {
        const auto& multi = static_cast<const CMultiChannel&>(link);
        for (int i = 0; i < multi.GetMemberCount(); ++i)
            if (const CIrregularChannel* member = multi.GetMember(i)) {
                CountReaches(member->m_ReachCount, c);
                if (member->m_Kind == kKindIrregularChannel) ++c.transects;
            }
        return;
    }
    case kKindPump:
        ++c.pumps, ++c.curves, ++c.links;
        return;
    // A rectangular opening is counted as an orifice record and other shapes as a structure.
    // Either way one typed record goes with the one link, which keeps the link total equal to the
    // sum of the link types.
    case kKindOrifice: {
        const auto& orifice = static_cast<const COrifice&>(link);
        ++c.links;
        if (orifice.m_Rectangular == COrifice::kShapeRectangular)
            ++c.orifices;
        else
            ++c.structures;
        return;
    }
    case kKindHydroBrake:
    case kKindWeir:
        ++c.links, ++c.structures;
        return;
    case kKindPipe:
    case kKindChannel:
    case kKindIrregularChannel:
        CountReaches(link.m_ReachCount, c);
        if (link.m_Kind == kKindIrregularChannel) ++c.transects;
        // For a channel the pointer is null and the test fails. A pipe with an entry structure
        // needs one more node ahead of its reaches and a structure link to it.
        if (const auto* pipe = link.m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(&link) : nullptr;
            pipe && pipe->HasEntryStructure())
            ++c.nodes, ++c.junctions, ++c.links, ++c.structures;
        return;
    default:
        return;
    }
}

// The records of the counts, in their reset state.
void AllocateRecords(UnsteadyNetworkData& data, const UnsteadyModelCounters& c)
{
    // Allocate takes no arguments, so the counts have to be in place before it is called. They
    // stay in the data as the expected totals that CountMismatch compares with what was written.
    data.m_NodeCount = c.nodes;
    data.m_OutfallCount = c.outfalls;
    data.m_LinkCount = c.links;
    data.m_ConduitCount = c.conduits;
    data.m_JunctionCount = c.junctions;
    data.m_TransectCount = c.transects;
    data.m_StructureCount = c.structures;
    data.m_StorageCount = c.storages;
    data.m_CurveCount = c.curves;
    data.m_OrificeCount = c.orifices;
    data.m_PumpCount = c.pumps;
    data.m_OutletCount = c.outlets;
    data.Allocate();
    ResetUnsteadyNetworkData(data);
}

// The first mismatch between the counts made and the records written: 12 outlets down to 1 nodes;
// 0 when they agree.
int CountMismatch(const UnsteadyNetworkData& d, const UnsteadyModelCounters& w)
{
    // The tests run from the highest code down and the first difference wins, so if both outfalls
    // and nodes disagree the result is 2, not 1.
    if (w.outlets != d.m_OutletCount) return 12;
    if (w.pumps != d.m_PumpCount) return 11;
    if (w.storages != d.m_StorageCount) return 10;
    if (w.orifices != d.m_OrificeCount) return 9;
    if (w.curves != d.m_CurveCount) return 8;
    if (w.transects != d.m_TransectCount) return 7;
    // This one compares the written counts with each other: every link must also have been counted
    // under one type. With 3 conduits and 2 structures there must be 5 links; a writer that adds a
    // link without its type gives 6.
    if (w.links != w.conduits + w.structures + w.orifices + w.pumps + w.outlets) return 6;
    if (w.structures != d.m_StructureCount) return 5;
    if (w.conduits != d.m_ConduitCount) return 4;
    if (w.links != d.m_LinkCount) return 3;
    if (w.outfalls != d.m_OutfallCount) return 2;
    if (w.nodes != d.m_NodeCount) return 1;
    return 0;
}

// Calls fill for each interior reach node of a link split into reaches (they are made one after
// the other, from the first reach's downstream node on).
template <class Fill>
void FillInteriorNodes(const CConveyance& link, Fill&& fill)
{
    // A single reach has no interior node, and a negative first node means none was made. With 4
    // reaches and first node 10, fill gets 10, 11 and 12.
    if (link.m_ReachCount <= 1 || link.m_FirstReachNode < 0) return;
    for (int k = 0; k < link.m_ReachCount - 1; ++k) fill(link.m_FirstReachNode + k);
}

// Enters the element as the owner of the curve it just wrote.
void NoteCurveOwner(UnsteadyNetworkData& data, int curvesBefore, int curvesAfter, cadshape* element)
{
    // The curve count doubles as the next free index, so the last curve written is at curvesAfter
    // - 1: going from 2 to 3 enters the element in slot 2. An element that wrote no curve leaves
    // the list alone.
    if (curvesAfter > curvesBefore && curvesAfter - 1 < static_cast<int>(data.m_CurveOwners.size()))
        data.m_CurveOwners[static_cast<std::size_t>(curvesAfter - 1)] = element;
}

} // namespace

CUnsteadyAnalysis::CUnsteadyAnalysis(CVessaDoc* document) : CNetworkAnalysis(document) {}

// Defined here and not in the header because the header only forward-declares CUnsteadyEngine, and
// unique_ptr needs the complete type to delete it.
CUnsteadyAnalysis::~CUnsteadyAnalysis() = default;

// The first message stays; later ones are dropped, so the original cause is not replaced by an
// error that follows from it.
void CUnsteadyAnalysis::KeepMessage(const std::string& text)
{
    if (m_Message.empty()) m_Message = text;
}

// Besides counting, this resets the model indices of each working element. It has to run before
// the elements write their records; calling it on a built model would cut the elements off from
// their records.
UnsteadyModelCounters CUnsteadyAnalysis::CountModelRecords(int runIndex)
{
    UnsteadyModelCounters counts;
    for (cadshape* master = g_ShapeList ? g_ShapeList->GetHead() : nullptr; master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, runIndex);
        e->m_ModelIndices = UnsteadyModelIndices();
        if (e->m_IsNode) {
            if (const auto* node = dynamic_cast<const Node*>(e)) CountNode(*node, counts);
        } else if (e->m_IsLink) {
            if (const auto* link = dynamic_cast<const CConveyance*>(e)) CountLink(*link, counts);
        }
    }
    return counts;
}

int CUnsteadyAnalysis::BuildModel(CStorm& storm, int stormNumber, int runIndex)
{
    (void)storm;
    // Must come before m_RunIndex is changed: FreeModel files the previous storm's totals under
    // the index still held there, and its flooded volume is read there before being set to zero
    // below.
    FreeModel();
    m_RunIndex = runIndex;
    m_StormFloodedVolume = 0.0;
    // The steps read the pipes' remembered results on this thread: their tables are made now.
    CPipe::PrepareThreadMemos();
    // 1. Time step; 2. counting pass; 3. allocation; 4. reset.
    m_Data = UnsteadyNetworkData();
    // Minutes to seconds: a step of 5 becomes 300.
    m_Data.m_TimeStep = static_cast<double>(g_TimeStep) * 60.0;
    const UnsteadyModelCounters counts = CountModelRecords(runIndex);
    AllocateRecords(m_Data, counts);

    // 5 to 7. Nodes in network order, the basins' infiltration, then links in chain order.
    UnsteadyModelCounters written;
    bool overran = false;
    try {
        // The nodes write first, so their records exist before any link is written. The written
        // counts start at zero and are passed from element to element, each carrying on where the
        // last one stopped.
        for (Node* master : g_OrderedNodes) {
            Node* node = WorkingElement(master, runIndex);
            const int before = written.curves;
            node->AddToHydraulicModel(runIndex, m_Data, written);
            NoteCurveOwner(m_Data, before, written.curves, node);
        }
        for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
            auto* basin = master->m_Kind == kKindDetentionBasin
                              ? dynamic_cast<CDetentionBasin*>(WorkingElement(master, runIndex))
                              : nullptr;
            if (basin && Infiltrates(*basin))
                basin->AddInfiltrationToUnsteadyModel(m_Data, written.nodes, written.outfalls, written.links,
                                                      written.structures);
        }
        for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
            cadshape* e = WorkingElement(master, runIndex);
            if (!e->m_IsLink) continue;
            const int before = written.curves;
            e->AddToHydraulicModel(runIndex, m_Data, written);
            NoteCurveOwner(m_Data, before, written.curves, e);
        }
    } catch (const std::out_of_range&) {
        // A writer went past the records counted for it: the counts disagree.
        overran = true;
    }

    // 8. Count check (a writer that ran past its records is a mismatch of nodes at least).
    int code = CountMismatch(m_Data, written);
    if (!code && overran) code = 1;
    if (code) {
        KeepMessage(Format("Error %d in setting up the hydraulic model.  Please contact Merelane.", code));
        return 0;
    }

    // 9 to 12. Pits' overflow links, fixed outfall levels, starting levels and depths.
    if (!SetStartingConditions(stormNumber, runIndex)) return 0;

    // 13. The engine. A start-up message fails the storm: the engine has no initial state.
    m_Data.m_ModelSwitch = 1;
    std::string message;
    // The engine is held locally until it has proved ready. On failure m_Engine stays empty, and
    // the next FreeModel records no totals for a storm that never started. A failure in the
    // warm-up below comes after the hand-over, so that storm does get its entries.
    auto engine = std::make_unique<CUnsteadyEngine>(m_Data, message);
    if (!message.empty() || !engine->IsReady()) {
        KeepMessage(message.empty() ? std::string("Error in setting up the hydraulic model.  Please contact Merelane.")
                                    : message);
        return 0;
    }
    m_Engine = std::move(engine);

    // 14. Base-flow warm-up.
    return WarmUpBaseFlows(runIndex);
}

int CUnsteadyAnalysis::SetStartingConditions(int stormNumber, int runIndex)
{
    // Runs after the links have been written and the counts checked, so that the pits work on a
    // complete set of records.
    for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next)
        if (auto* pit = master->m_Kind == kKindPit ? dynamic_cast<CPit*>(WorkingElement(master, runIndex)) : nullptr)
            pit->RegisterOverflowLinks(m_Data);

    // 10. Fixed outfall levels of plain nodes and on-grade pits.
    const bool lite = g_LiteHydraulics != 0;
    for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
        auto* node = master->m_IsNode ? dynamic_cast<Node*>(WorkingElement(master, runIndex)) : nullptr;
        if (!node || !TakesPart(*node) || node->m_ModelIndices.node < 0) continue;
        const bool onGrade = node->m_Kind == kKindPit && !IsSagPit(*node);
        if (node->m_Kind != kKindNode && !onGrade) continue;
        UnsteadyNodeRecord& record = m_Data.NodeAt(node->m_ModelIndices.node);
        if (record.m_NodeType != kUnsteadyOutfall && record.m_NodeType != kUnsteadyStorage) continue;
        if (record.m_NodeType != kUnsteadyOutfall) continue;   // a storage has no outfall record
        UnsteadyOutfallRecord& outfall = m_Data.OutfallAt(record.m_SubIndex);
        const float tailwater = TailwaterLevel(*node, stormNumber);
        // Levels below -998 mean that no fixed level was given, which the outfall keeps as type 0.
        // Type 2 goes with a level in m_FixedLevel, and the starting levels further down rely on
        // that pairing.
        if (tailwater < -998.0f) {
            outfall.m_OutfallType = 0;
            continue;
        }
        outfall.m_OutfallType = 2;
        if (lite || node->m_OutgoingRoutes.IsEmpty()) {
            outfall.m_FixedLevel = tailwater;
            // The fixed level may not lie below the lowest invert of the links coming in. With
            // inverts 10.2 and 10.5, a level of 10.0 is refused and 10.2 is accepted. If there are
            // no incoming links the 9999 remains and the test is skipped.
            float lowest = 9999.0f;
            for (const CConveyance* link : node->m_IncomingLinks)
                if (link) lowest = std::min(lowest, link->m_DownstreamInvert);
            if (lowest < 9999.0f && lowest > tailwater) {
                KeepMessage(Format("Error:  At %s you have specified an unrealistic (low) fixed water level for storm "
                                   "%d.  Please specify a level above %g or specify discharges freely to atmosphere.",
                                   node->GetName().c_str(), stormNumber + 1, static_cast<double>(lowest)));
                return 0;
            }
        } else {
            // In a full run the outgoing routes are part of the engine's network, so a node that
            // has them cannot also be held at a fixed level. Lite runs take the branch above
            // because their routes run outside the engine.
            KeepMessage(Format("Error: In the Full Unsteady hydraulic model you cannot have a fixed water level at %s "
                               "(storm %d). Please fix this error.",
                               node->GetName().c_str(), stormNumber + 1));
            return 0;
        }
    }

    // 11. Starting levels of the terminal nodes.
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!TakesPart(*node) || node->m_ModelIndices.node < 0) continue;
        // The downstream node is read from the master element, and a node counts as terminal if it
        // has none or points to itself. Nodes without a level series are passed over, as there is
        // nowhere to store the level.
        const bool terminal = !master->m_DownstreamNode || master->m_DownstreamNode == master;
        if (!terminal || !node->m_LevelSeries) continue;
        // Stands for no starting level. It remains for a terminal node that is neither a basin nor
        // an outfall with a fixed level, and it lies far enough down that every depth worked out
        // from it becomes zero.
        float start = -9999.0f;
        if (auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(node) : nullptr) {
            // A basin that already holds water starts at the level of that volume; an almost empty
            // one keeps the first value of its level series.
            if (basin->m_Volume > 1e-4)
                start = static_cast<float>(basin->LevelAtVolume(basin->m_Volume));
            else
                start = node->m_LevelSeries[0];
        } else if (const UnsteadyNodeRecord& record = m_Data.NodeAt(node->m_ModelIndices.node);
                   record.m_NodeType == kUnsteadyOutfall && m_Data.OutfallAt(record.m_SubIndex).m_OutfallType == 2) {
            start = m_Data.OutfallAt(record.m_SubIndex).m_FixedLevel;
        }
        node->m_LevelSeries[0] = start;
    }

    // 12. Starting depths: every node below its terminal node's starting level fills to it.
    int result = 1;
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        if (!TakesPart(*node) || node->m_ModelIndices.node < 0) continue;
        Node* terminalMaster = master->m_DownstreamNode ? master->m_DownstreamNode : master;
        const Node* terminal = WorkingElement(terminalMaster, runIndex);
        // All nodes draining to the same terminal node share its level, as if the water stood flat
        // behind it. With u = 12.0, an invert of 11.2 starts 0.8 deep and an invert of 12.5 starts
        // dry. This needs the terminal levels of the loop above to be complete.
        const float u = terminal->m_LevelSeries ? terminal->m_LevelSeries[0] : -9999.0f;
        auto fill = [&](int index) {
            if (index < 0) return;
            UnsteadyNodeRecord& record = m_Data.NodeAt(index);
            record.m_InitialDepth = std::max(0.0f, u - record.m_InvertLevel);
        };
        fill(node->m_ModelIndices.node);
        fill(node->m_ModelIndices.secondNode);
        if (auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(node) : nullptr) {
            const float floor = basin->m_StorageLevels.empty() ? 0.0f : basin->m_StorageLevels.front();
            // The volume is worked out again from the level so that the two agree at the start. At
            // or below the first storage level, or with no level at all, the basin is empty.
            basin->m_Volume = u > floor ? basin->VolumeAtLevel(u, 0) : 0.0;
            if (CPipe* pipe = basin->GetOutletPipe(); pipe && pipe->HasEntryStructure())
                fill(WorkingElement(pipe, runIndex)->m_ModelIndices.secondNode);
        }
        for (CConveyance* incoming : node->m_IncomingLinks) {
            // Each link is filled through the node it runs into, so its entry node and interior
            // nodes take that node's level. Routes are left out in lite runs, which means the
            // outfall handling at the end of this loop applies to full runs.
            if (!incoming || (incoming->m_Kind == kKindOverflowRoute && g_LiteHydraulics)) continue;
            CConveyance* link = WorkingElement(incoming, runIndex);
            fill(link->m_ModelIndices.secondNode);
            FillInteriorNodes(*link, fill);
            if (auto* multi = link->m_Kind == kKindMultiChannel ? dynamic_cast<CMultiChannel*>(link) : nullptr)
                for (int m = 0; m < multi->GetMemberCount(); ++m)
                    if (CIrregularChannel* member = multi->GetMember(m)) {
                        // Members have upstream nodes and reaches of their own, which the
                        // multi-channel's own indices do not cover.
                        if (member->m_UpstreamNode) fill(member->m_UpstreamNode->m_ModelIndices.secondNode);
                        FillInteriorNodes(*member, fill);
                    }
            if (auto* route = link->m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(link) : nullptr;
                route && route->m_ModelOutfallNode >= 0) {
                UnsteadyNodeRecord& end = m_Data.NodeAt(route->m_ModelOutfallNode);
                if (end.m_NodeType == kUnsteadyOutfall) {
                    UnsteadyOutfallRecord& outfall = m_Data.OutfallAt(end.m_SubIndex);
                    // A route that ends in its own outfall is held at the downstream level if that
                    // stands above the route's invert: u = 5.6 over an invert of 5.0 gives a fixed
                    // level and a depth of 0.6. Otherwise the outfall becomes type 1 and starts
                    // dry.
                    if (u > route->m_DownstreamInvert) {
                        outfall.m_OutfallType = 2;
                        outfall.m_FixedLevel = u;
                        end.m_InitialDepth = u - route->m_DownstreamInvert;
                    } else {
                        outfall.m_OutfallType = 1;
                        end.m_InitialDepth = 0.0f;
                    }
                }
            }
        }
        // Uses the depth that fill has just set on the second node, so it has to follow it. With a
        // full depth of 1.5 and a surcharge depth of 0.3, a starting depth of 2.0 fails the storm.
        // Pits with no starting level are not tested, and after the first failure the test is
        // skipped.
        if (result && node->m_Kind == kKindPit && u > -998.0f && node->m_ModelIndices.secondNode >= 0) {
            const UnsteadyNodeRecord& pitNode = m_Data.NodeAt(node->m_ModelIndices.secondNode);
            if (pitNode.m_InitialDepth > pitNode.m_FullDepth + pitNode.m_SurchargeDepth) {
                KeepMessage(Format("Error: Water level at %s is causing initial inundation of %s.  Pluvix cannot analyse "
                                   "this situation.",
                                   terminal->GetName().c_str(), node->GetName().c_str()));
                result = 0;
            }
        }
    }
    return result;
}

int CUnsteadyAnalysis::WarmUpBaseFlows(int runIndex)
{
    std::vector<std::pair<int, float>> sources;   // node record, base flow (cfs)
    for (Node* master : g_OrderedNodes) {
        Node* node = WorkingElement(master, runIndex);
        // Base flows of 0.001 m³/s or less are ignored. Writing the test as a negated comparison
        // also drops a value that is not a number.
        if (!TakesPart(*node) || node->m_ModelIndices.node < 0 || !(node->m_BaseFlow > 0.001f)) continue;
        int index = node->m_ModelIndices.node;
        // The flow enters at the pit's second node unless m_BaseFlowOn is set or there is no such
        // node.
        if (const auto* pit = node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr)
            if (!pit->m_BaseFlowOn && node->m_ModelIndices.secondNode >= 0) index = node->m_ModelIndices.secondNode;
        sources.emplace_back(index, node->m_BaseFlow / kCubicFoot);
    }
    // Without base flows the engine is not advanced at all, and the storm begins from the depths
    // set earlier.
    if (sources.empty()) return 1;

    // Starting levels of the basins, to see after the warm-up whether the base flows moved them.
    std::vector<std::pair<const CDetentionBasin*, float>> basinLevels;
    for (Node* master : g_OrderedNodes) {
        const Node* node = WorkingElement(master, runIndex);
        if (const auto* basin = node->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(node) : nullptr;
            basin && basin->m_ModelIndices.node >= 0) {
            const UnsteadyNodeRecord& r = m_Data.NodeAt(basin->m_ModelIndices.node);
            basinLevels.emplace_back(basin, (r.m_Depth + r.m_InvertLevel) * kFoot);
        }
    }

    // Routes stay out of the settling test in lite runs.
    std::vector<std::uint8_t> skipped(m_Data.m_Links.size(), 0);
    if (g_LiteHydraulics)
        for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
            if (master->m_Kind != kKindOverflowRoute) continue;
            const auto* route = static_cast<const CConveyance*>(WorkingElement(master, runIndex));
            for (int j : {route->m_ModelIndices.link, route->m_ModelIndices.secondLink, route->m_FirstReachLink,
                          route->m_LastReachLink})
                if (j >= 0 && j < static_cast<int>(skipped.size())) skipped[static_cast<std::size_t>(j)] = 1;
        }

    // The warm-up lasts at most one hour of model time and the flows rise over the first twelfth.
    // With 60 s steps n is 60 and ramp is 5, so steps 0 to 4 carry 0, 0.2, 0.4, 0.6 and 0.8 of the
    // flow. Steps longer than 300 s make ramp 0; the flow then starts in full and the division is
    // not reached.
    const int n = static_cast<int>(3600.0 / m_Data.m_TimeStep);
    const int ramp = n / 12;
    for (int i = 0; i < n; ++i) {
        // Cleared at every step because the flows are added below: several sources may share a
        // record, and without this the inflow would grow from step to step.
        for (auto& node : m_Data.m_Nodes) node.m_LateralInflow = 0.0f;
        for (const auto& [index, flow] : sources) {
            float q = flow;
            if (i < ramp) q *= static_cast<float>(i) / static_cast<float>(ramp);
            m_Data.m_Nodes[static_cast<std::size_t>(index)].m_LateralInflow += q;
        }
        std::string message;
        if (m_Engine->AdvanceTimeStep(m_Data, message) == CUnsteadyEngine::kStepFailed) {
            KeepMessage(message);
            return 0;
        }
        m_StormTrialLimitSubSteps = m_Engine->GetTrialLimitSubStepCount();
        bool settled = true;
        for (std::size_t j = 0; j < m_Data.m_Links.size(); ++j) {
            const UnsteadyLinkRecord& link = m_Data.m_Links[j];
            if (j < skipped.size() && skipped[j]) continue;
            // A link is steady when its flow changed by no more than a thousandth of the new flow:
            // from 1.999 to 2.000 passes, from 1.99 to 2.00 does not. The comparison is strict so
            // that a dry link, with zero on both sides, counts as steady.
            if (std::fabs(link.m_NewFlow - link.m_OldFlow) > 0.001f * link.m_NewFlow) {
                settled = false;
                break;
            }
        }
        // Steady flows are not accepted until twice the ramp has passed, since small flows early
        // on could look settled. With ramp 5 the earliest exit is at i = 11. Running out of steps
        // unsettled is not an error; the basin check below still follows.
        if (i > 2 * ramp && settled) break;
    }

    // The check runs for every storm, whichever thread runs it.
    for (const auto& [basin, start] : basinLevels) {
        const UnsteadyNodeRecord& r = m_Data.NodeAt(basin->m_ModelIndices.node);
        const float level = (r.m_Depth + r.m_InvertLevel) * kFoot;
        // A basin may drift by up to 2 mm. Beyond that its level no longer matches the starting
        // volume set earlier, and the storm is given up.
        if (std::fabs(level - start) > 0.002f) {
            KeepMessage(Format("Pluvix had a problem calculating initial conditions at %s.  Baseflows and detention "
                               "basins are a bad mix.  Please change all baseflows to inflow hydrographs.",
                               basin->GetName().c_str()));
            return 0;
        }
    }
    return 1;
}

// Gives the running total since the engine was built, so a storm's share is the difference between
// two calls. It needs the engine and m_RunIndex as they were during the storm, and returns zero in
// full runs.
double CUnsteadyAnalysis::RouteOutfallVolume() const
{
    if (!m_Engine || !g_LiteHydraulics) return 0.0;
    double volume = 0.0;
    for (cadshape* master = m_Network ? m_Network->GetHead() : nullptr; master; master = master->m_Next) {
        const auto* route = master->m_Kind == kKindOverflowRoute
                                ? dynamic_cast<const COverflowRoute*>(WorkingElement(master, m_RunIndex))
                                : nullptr;
        if (!route || route->m_ModelOutfallNode < 0 || !route->m_UpstreamNode) continue;
        const int kind = route->m_UpstreamNode->m_Kind;
        if (kind == kKindDetentionBasin || kind == kKindHeadwall || kind == kKindCulvert)
            volume += m_Engine->GetOutfallVolume(route->m_ModelOutfallNode) * kCubicFoot;
    }
    return volume;
}

void CUnsteadyAnalysis::FreeModel()
{
    // The totals can be read only while the engine and records still exist, so they are saved
    // first. With no engine nothing is added, which makes a repeated call harmless to the
    // per-storm lists.
    if (m_Engine) {
        m_TrialLimitStepsByStorm.emplace_back(m_RunIndex, m_StormTrialLimitSubSteps);
        UnsteadyEngineWork work;
        work.subSteps = m_Engine->GetSubStepCount();
        work.trials = m_Engine->GetTrialCount();
        work.links = static_cast<int>(m_Data.m_Links.size());
        m_EngineWorkByStorm.emplace_back(m_RunIndex, work);
        double stored = 0.0;
        // Node and link volumes are in cubic feet here and are converted once, as a sum.
        for (const UnsteadyNodeRecord& node : m_Data.m_Nodes) stored += node.m_Volume;
        for (const UnsteadyLinkRecord& link : m_Data.m_Links) stored += link.m_NewVolume;
        m_EndStoredVolumeByStorm.emplace_back(m_RunIndex, stored * kCubicFoot);
        // m_StormOutfallStart is in the engine's cubic feet and is subtracted before the
        // conversion. The start values in the lines below are already in m³ and are subtracted
        // after it; mixing the two would give wrong totals.
        m_OutfallVolumeByStorm.emplace_back(m_RunIndex, (m_Engine->GetOutfallVolume() - m_StormOutfallStart) * kCubicFoot);
        m_FloodedVolumeByStorm.emplace_back(m_RunIndex, m_StormFloodedVolume);
        m_StormHeldVolumeChange = m_Engine->GetHeldVolume() * kCubicFoot - m_StormStartHeldVolume;
        m_StormUncapturedVolume = m_Engine->GetUncapturedVolume() * kCubicFoot - m_StormStartUncapturedVolume;
        m_StormRouteOutfallVolume = RouteOutfallVolume() - m_StormStartRouteOutfallVolume;
    }
    // Cleared after its value has gone into the per-storm list, so that the next storm does not
    // inherit it.
    m_StormTrialLimitSubSteps = 0;
    // The engine was built on these records, so it goes before they are freed.
    m_Engine.reset();
    m_Data.FreeRecords();
}
