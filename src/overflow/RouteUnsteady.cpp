// The overflow route in the lite and full unsteady models: which records the route writes (one rule
// for the writer and for the model build's count), the records themselves and the irregular section
// of its reaches.
//
// What a route is in the model:
// - a stream (RORB or WBNM layout) only carries the spill of a detention basin (in the lite model
//   also of a headwall) into a free outfall of its own;
// - in the lite model a route that leaves a plain node without an outgoing link but with two or more
//   other incoming links is a 20 m outlet channel to a free outfall, so the node can drain;
// - in the full model, and in the lite model below a basin or headwall, the route is a channel of
//   its own cross-section, split into its reaches, that starts at a structure node fed by the spill
//   of the upstream pit, basin or headwall and ends at its downstream node or, where the water has
//   nowhere to go (always in the lite model), at an outfall of its own;
// - any other route has no place in the model (the time loop hands it its flow).
//
// A culvert's overtopping is its own road structure; a route leaving a culvert starts at the
// culvert's node and adds no spill of its own (its spill values are not asked for below a culvert).

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "conveyance/CrossSection.h"
#include "model/Node.h"
#include "platform/Text.h"
#include "solvers/Transect.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>

namespace {

bool LiteRun() { return g_LiteHydraulics != 0; }

const CPit* AsPit(const Node* node)
{
    return node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
}

const CDetentionBasin* AsBasin(const Node* node)
{
    return node && node->m_Kind == kKindDetentionBasin ? dynamic_cast<const CDetentionBasin*>(node) : nullptr;
}

// Incoming links of the node that are not overflow routes (the node's own record counts them the
// same way when it decides between a junction and an outfall).
int CountNonRouteIncoming(const Node& node)
{
    int count = 0;
    for (const CConveyance* link : node.m_IncomingLinks)
        if (link && link->m_Kind != kKindOverflowRoute) ++count;
    return count;
}

// The first level of a basin's storage table, else the invert of the node's model node.
float BaseLevel(const Node& node, const UnsteadyNetworkData& data)
{
    if (const CDetentionBasin* basin = AsBasin(&node); basin && !basin->m_StorageLevels.empty())
        return basin->m_StorageLevels.front();
    const int index = node.m_ModelIndices.node;
    return index >= 0 && static_cast<std::size_t>(index) < data.m_Nodes.size()
               ? data.m_Nodes[static_cast<std::size_t>(index)].m_InvertLevel
               : 0.0f;
}

// The spill of a route out of a basin or headwall as a structure: a head table (spill mode 1) or a
// weir, with its crest above the base level of the node (for a route's channel, also not below the
// lowest route leaving the node).
void WriteSpillStructure(const COverflowRoute& route, const Node& upstream, const UnsteadyNetworkData& data,
                         bool lowestRoute, UnsteadyStructureRecord& structure)
{
    if (route.m_SpillMode == COverflowRoute::kSpillTable) {
        structure.m_StructureKind = 6;
        structure.m_TableCount = static_cast<std::int32_t>(std::min(route.m_SpillLevels.size(), route.m_SpillFlows.size()));
        structure.m_TableHeads = route.m_SpillLevels.data();
        structure.m_TableFlows = route.m_SpillFlows.data();
    } else {
        structure.m_StructureKind = 0;
        structure.m_WeirCoefficient = route.m_WeirCoefficient;
        structure.m_EndContractions = 0.0f;
        structure.m_WeirLength = route.m_CrestLength;
    }
    // The crest stands at the spill level, and never below the lowest route or device leaving the
    // node whose invert is known (a node whose routes have no inverts yet spills at its crest).
    const float base = BaseLevel(upstream, data);
    structure.m_CrestHeight = route.m_CrestLevel - base;
    if (!lowestRoute) return;
    float lowest = 9999.0f;
    for (const CConveyance* link : upstream.m_OutgoingRoutes)
        if (link && link->m_UpstreamInvert > -998.0f) lowest = std::min(lowest, link->m_UpstreamInvert);
    if (lowest < 9999.0f) structure.m_CrestHeight = std::max(structure.m_CrestHeight, lowest - base);
}

// Puts the route's lite-model stand-ins for its length and inverts in place and the route's own
// values back when it goes.
class LiteLevels {
public:
    explicit LiteLevels(COverflowRoute& route)
        : m_Route(route), m_Length(route.m_Length), m_Upstream(route.m_UpstreamInvert),
          m_Downstream(route.m_DownstreamInvert)
    {
    }
    ~LiteLevels()
    {
        m_Route.m_Length = m_Length;
        m_Route.m_UpstreamInvert = m_Upstream;
        m_Route.m_DownstreamInvert = m_Downstream;
    }
    LiteLevels(const LiteLevels&) = delete;
    LiteLevels& operator=(const LiteLevels&) = delete;

private:
    COverflowRoute& m_Route;
    float m_Length;
    float m_Upstream;
    float m_Downstream;
};

} // namespace

struct COverflowRoute::ModelPlan {
    enum class Shape {
        Nothing,         // not in the model
        SpillToOutfall,  // a stream's spill structure into a free outfall
        OutletChannel,   // lite model: a 20 m channel from a plain node to a free outfall
        Channel,         // the route's channel with its reaches
    };
    Shape shape = Shape::Nothing;
    bool structure = false;        // a spill structure with its node and link in front of the channel
    bool sharedStructure = false;  // an on-grade pit's bypass structure, one for all its routes
    bool countsShared = false;     // this route counts the shared structure
    bool outfall = false;          // the channel ends at an outfall of its own
};

COverflowRoute::ModelPlan COverflowRoute::PlanModelRecords() const
{
    ModelPlan plan;
    const Node* upstream = m_UpstreamNode;
    const Node* downstream = m_DownstreamNode;
    if (!upstream || !downstream) return plan;
    const bool lite = LiteRun();
    const int kind = upstream->m_Kind;
    if (lite && kind != kKindNode && kind != kKindDetentionBasin && kind != kKindHeadwall) return plan;

    if (m_StreamFlag) {
        // In the lite model the time loop takes a headwall's stream flow from the spill link too.
        const bool spills = kind == kKindDetentionBasin || (lite && kind == kKindHeadwall);
        if (spills) plan.shape = ModelPlan::Shape::SpillToOutfall;
        return plan;
    }

    if (lite && kind == kKindNode) {
        // A node that drains through its own outgoing link needs no second way out.
        if (!upstream->m_OutgoingLink && CountNonRouteIncoming(*upstream) >= 2)
            plan.shape = ModelPlan::Shape::OutletChannel;
        return plan;
    }

    plan.shape = ModelPlan::Shape::Channel;
    if (const CPit* pit = AsPit(upstream)) {
        if (pit->m_PitKind == CPit::kSag) {
            plan.structure = m_SagWeirType != kSagWeirNone;
        } else if (pit->m_PitKind >= CPit::kOnGrade) {
            plan.structure = true;
            plan.sharedStructure = upstream->m_OutgoingRoutes.GetCount() > 1;
            // The first route of the pit that is written as a channel counts the bypass.
            const CConveyance* first = nullptr;
            for (const CConveyance* link : upstream->m_OutgoingRoutes) {
                const auto* route = dynamic_cast<const COverflowRoute*>(link);
                if (route && route->m_Kind < kKindPump && !route->m_StreamFlag && route->m_DownstreamNode) {
                    first = route;
                    break;
                }
            }
            plan.countsShared = first == this;
        } else {
            plan.structure = true;
        }
    } else {
        plan.structure = kind == kKindDetentionBasin || kind == kKindHeadwall;
    }
    plan.outfall = lite || (!downstream->m_OutgoingLink && downstream->m_OutgoingRoutes.IsEmpty());
    return plan;
}

void COverflowRoute::CountModelRecords(UnsteadyModelCounters& counts) const
{
    const ModelPlan plan = PlanModelRecords();
    switch (plan.shape) {
    case ModelPlan::Shape::Nothing:
        return;
    case ModelPlan::Shape::SpillToOutfall:
        counts.nodes += 1;
        counts.outfalls += 1;
        counts.links += 1;
        counts.structures += 1;
        return;
    case ModelPlan::Shape::OutletChannel:
        counts.links += 1;
        counts.conduits += 1;
        counts.transects += 1;
        counts.nodes += 1;
        counts.outfalls += 1;
        return;
    case ModelPlan::Shape::Channel:
        break;
    }
    const int reaches = std::max(1, m_ReachCount);
    counts.links += reaches;
    counts.conduits += reaches;
    counts.nodes += reaches - 1;
    counts.junctions += reaches - 1;
    counts.transects += 1;
    if (plan.structure && (!plan.sharedStructure || plan.countsShared)) {
        counts.nodes += 1;
        counts.junctions += 1;
        counts.links += 1;
        counts.structures += 1;
    }
    if (plan.outfall) {
        counts.nodes += 1;
        counts.outfalls += 1;
    }
}

void COverflowRoute::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    m_ModelOutfallNode = -1;
    const ModelPlan plan = PlanModelRecords();
    if (plan.shape == ModelPlan::Shape::Nothing) return;
    Node& upstream = *m_UpstreamNode;
    Node& downstream = *m_DownstreamNode;
    const bool lite = LiteRun();

    // A free or normal-depth outfall node of the route's own.
    auto addOutfall = [&](float invert, std::int32_t outfallType) {
        const int node = counters.nodes;
        const int outfall = counters.outfalls;
        UnsteadyNodeRecord& record = data.NodeAt(node);
        CopyUnsteadyName(record.m_Name, m_Name);
        record.m_InvertLevel = invert;
        record.m_InitialDepth = 0.0f;
        record.m_SurchargeDepth = 999.0f;
        record.m_NodeType = kUnsteadyOutfall;
        record.m_SubIndex = outfall;
        data.OutfallAt(outfall).m_OutfallType = outfallType;
        ++counters.nodes;
        ++counters.outfalls;
        m_ModelOutfallNode = node;
        m_ModelIndices.outfall = outfall;
        return node;
    };

    if (plan.shape == ModelPlan::Shape::SpillToOutfall) {
        const int from = upstream.m_ModelIndices.node;
        const int node = addOutfall(BaseLevel(upstream, data), 0);
        const int link = counters.links;
        const int structureIndex = counters.structures;
        data.SetUpStructureLink(link, structureIndex, m_Name, from, node);
        UnsteadyLinkRecord& record = data.LinkAt(link);
        record.m_UpstreamOffset = 0.0f;
        record.m_DownstreamOffset = 0.0f;
        UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
        CopyUnsteadyName(structure.m_Name, m_Name);
        WriteSpillStructure(*this, upstream, data, false, structure);
        ++counters.links;
        ++counters.structures;
        m_ModelIndices.link = link;
        m_ModelIndices.secondLink = link;
        m_ModelIndices.structure = structureIndex;
        return;
    }

    // The lite model routes the water through a short channel below the node's invert.
    LiteLevels keep(*this);
    if (lite) {
        const int node = upstream.m_ModelIndices.node;
        const float invert = node >= 0 ? data.NodeAt(node).m_InvertLevel : m_UpstreamInvert;
        m_Length = 20.0f;
        m_UpstreamInvert = invert;
        m_DownstreamInvert = invert - 1.0f;
    }
    const CCrossSection* section = FindCrossSection();
    const int transect = counters.transects;
    m_ModelIndices.transect = transect;
    data.LinkAt(counters.links).m_SourceSection = section;
    CConveyance::AddToHydraulicModel(copyIndex, data, counters);
    ++counters.transects;
    const int own = m_ModelIndices.link;
    {
        UnsteadyLinkRecord& link = data.LinkAt(own);
        link.m_Section.m_Shape = 22;
        link.m_SourceSection = section;
        link.m_Section.m_TransectIndex = transect;
    }

    if (plan.shape == ModelPlan::Shape::OutletChannel) {
        const int upstreamNode = upstream.m_ModelIndices.node;
        const float invert = upstreamNode >= 0 ? data.NodeAt(upstreamNode).m_InvertLevel : m_UpstreamInvert;
        const int node = addOutfall(invert - 1.0f, 0);
        UnsteadyLinkRecord& link = data.LinkAt(own);
        link.m_DownstreamNode = node;
        link.m_UpstreamOffset = 0.0f;
        link.m_DownstreamOffset = 0.0f;
        data.ConduitAt(m_ModelIndices.conduit).m_Length = 20.0f;
        if (upstreamNode >= 0) data.NodeAt(upstreamNode).m_NodeType = kUnsteadyJunction;
        return;
    }

    // a. The channel ends at its downstream node when that node is in the model.
    if (const int node = downstream.m_ModelIndices.node; node >= 0)
        data.LinkAt(own).m_DownstreamOffset = m_DownstreamInvert - data.NodeAt(node).m_InvertLevel;

    // b. The spill from the upstream node into the channel.
    if (plan.structure) {
        const CPit* pit = AsPit(&upstream);
        const COverflowRoute* sibling = nullptr;
        if (plan.sharedStructure) {
            for (const CConveyance* link : upstream.m_OutgoingRoutes) {
                const auto* route = dynamic_cast<const COverflowRoute*>(link);
                if (route && route != this && route->m_Kind < kKindPump && route->m_ModelIndices.link >= 0 &&
                    route->m_ModelIndices.secondNode >= 0) {
                    sibling = route;
                    break;
                }
            }
        }
        if (sibling) {
            m_ModelIndices.secondLink = sibling->m_ModelIndices.secondLink;
            m_ModelIndices.structure = sibling->m_ModelIndices.structure;
            m_ModelIndices.secondNode = sibling->m_ModelIndices.secondNode;
            UnsteadyNodeRecord& shared = data.NodeAt(m_ModelIndices.secondNode);
            shared.m_InvertLevel = std::min(shared.m_InvertLevel, m_UpstreamInvert);
            // The route written before starts its first reach at the shared node too.
            const int first = sibling->m_FirstReachLink >= 0 ? sibling->m_FirstReachLink : sibling->m_ModelIndices.link;
            data.LinkAt(first).m_UpstreamOffset = sibling->m_UpstreamInvert - shared.m_InvertLevel;
        } else {
            const int linkIndex = counters.links;
            const int structureIndex = counters.structures;
            const int node = counters.nodes;
            m_ModelIndices.secondLink = linkIndex;
            m_ModelIndices.structure = structureIndex;
            m_ModelIndices.secondNode = node;
            ++counters.links;
            ++counters.structures;
            ++counters.nodes;

            UnsteadyNodeRecord& junction = data.NodeAt(node);
            CopyUnsteadyName(junction.m_Name, m_Name);
            // The lite model's upstream invert here is that of the upstream node (above): a node below
            // it without end would swallow whatever spills into it.
            junction.m_InvertLevel = m_UpstreamInvert;
            junction.m_NodeType = kUnsteadyJunction;
            junction.m_FullDepth = 9999.0f;
            junction.m_InitialDepth = 0.0f;
            junction.m_SurchargeDepth = 0.0f;

            int from = upstream.m_ModelIndices.node;
            if (const CDetentionBasin* basin = AsBasin(&upstream);
                basin && basin->m_HighEarlyDischarge && basin->m_HedStorageNodeIndex >= 0)
                from = basin->m_HedStorageNodeIndex;
            UnsteadyLinkRecord& link = data.SetUpStructureLink(linkIndex, structureIndex, m_Name, from, node);
            link.m_Section.m_Shape = 4;
            link.m_Setting = 1.0f;
            link.m_FlapGate = 0;

            UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
            CopyUnsteadyName(structure.m_Name, m_Name);
            if (pit && pit->m_PitKind >= CPit::kOnGrade) {
                structure.m_StructureKind = 9;
                if (pit->m_ModelIndices.link >= 0) data.LinkAt(pit->m_ModelIndices.link).m_BypassLink = linkIndex;
            } else if (pit && pit->m_PitKind == CPit::kSag) {
                const double surface = pit->SurfaceLevelForRun();
                structure.m_CrestHeight =
                    static_cast<float>(std::max<double>(pit->m_FullDepth, m_UpstreamInvert - surface));
                structure.m_WeirCoefficient = 2.0f;
                switch (m_SagWeirType) {
                case kSagWeirRectangular:
                    structure.m_StructureKind = 0;
                    structure.m_WeirLength = static_cast<float>(TextToDouble(m_SagWeirTexts[0]));
                    break;
                case kSagWeirParabolic:
                    structure.m_StructureKind = 13;
                    structure.m_InletDimensionA = static_cast<float>(TextToDouble(m_SagWeirTexts[1]));
                    structure.m_InletDimensionB = static_cast<float>(TextToDouble(m_SagWeirTexts[2]));
                    break;
                case kSagWeirTable:
                    structure.m_StructureKind = 14;
                    structure.m_TableCount =
                        static_cast<std::int32_t>(std::min(m_SagWeirDepths.size(), m_SagWeirFlows.size()));
                    structure.m_SecondTableHeads = m_SagWeirDepths.data();
                    structure.m_TableFlows = m_SagWeirFlows.data();
                    break;
                default:
                    break;
                }
            } else if (!pit) {
                WriteSpillStructure(*this, upstream, data, true, structure);
            }
        }
        UnsteadyLinkRecord& link = data.LinkAt(own);
        link.m_UpstreamNode = m_ModelIndices.secondNode;
        link.m_UpstreamOffset = m_UpstreamInvert - data.NodeAt(m_ModelIndices.secondNode).m_InvertLevel;
    }

    // c. An outfall of the route's own where the water has nowhere to go.
    if (plan.outfall) {
        const int node = addOutfall(m_DownstreamInvert, 1);
        UnsteadyLinkRecord& link = data.LinkAt(own);
        link.m_DownstreamNode = node;
        link.m_DownstreamOffset = 0.0f;
        if (lite) {
            if (const CPit* pit = AsPit(&upstream); pit && pit->m_PitKind == CPit::kSag)
                link.m_UpstreamOffset = pit->m_FullDepth;
        }
    }

    // d. The reaches.
    AddReachesToModel(data, counters);
}

void COverflowRoute::SetModelSection(int linkIndex, int, int transectIndex, UnsteadyNetworkData& data)
{
    const int own = m_ModelIndices.link;
    const CCrossSection* section = own >= 0 ? data.LinkAt(own).m_SourceSection : nullptr;
    if (!section) section = FindCrossSection();
    UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
    link.m_Section.m_Shape = 22;
    link.m_SourceSection = section;
    link.m_Section.m_TransectIndex = transectIndex;
    link.m_Section.m_Transect = &data.TransectAt(transectIndex);
    if (section) BuildTransectFromCrossSection(*link.m_Section.m_Transect, *section);
}
