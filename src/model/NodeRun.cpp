// What a node does in an analysis run: its preparation before a storm, the hand-over of its inflow to
// its outgoing link at every step, its water level in the basic hydraulic model, its record in the
// lite and full unsteady models and the split of its outflow between a main pipe and a twin pipe.
// Flows in m³/s, levels in metres, time in minutes.

#include "model/Node.h"

#include "analysis/Globals.h"
#include "app/Numeric.h"
#include "conveyance/CrossSection.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/MultiChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "model/ElementKinds.h"
#include "overflow/Weir.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The value of a per-step series at a step; fallback when the series is missing or the step negative.
float SeriesValue(const float* series, int step, float fallback = 0.0f)
{
    return series && step >= 0 ? series[step] : fallback;
}

void SetSeriesValue(float* series, int step, float value)
{
    if (series && step >= 0) series[step] = value;
}

void SetRunLevel(std::vector<float>& levels, int step, float value)
{
    if (step >= 0 && static_cast<std::size_t>(step) < levels.size()) levels[static_cast<std::size_t>(step)] = value;
}

CPipe* AsPipe(CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
}

bool LiteModel() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics != 0; }

bool RationalMethodRun() { return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4; }

// The lowest downstream invert among a multiple channel's barrels (from 9999); any other link gives
// its own downstream invert.
float LowestMemberDownstreamInvert(const CConveyance& link)
{
    const auto* multi = dynamic_cast<const CMultiChannel*>(&link);
    if (!multi) return link.m_DownstreamInvert;
    float lowest = 9999.0f;
    for (int i = 0; i < multi->GetMemberCount(); ++i)
        if (const CIrregularChannel* member = multi->GetMember(i)) lowest = std::min(lowest, member->m_DownstreamInvert);
    return lowest;
}

// The upstream invert of the link as the node's record takes it: a multiple channel's lowest barrel.
float OutgoingInvert(const CConveyance& link)
{
    return link.m_Kind == kKindMultiChannel ? GetLowestMemberUpstreamInvert(link) : link.m_UpstreamInvert;
}

// The surface area a weir entering a node needs at least: types 0 and 1 by their crest length w
// (0.75 w²), a V notch by its side slope b ((0.6 b)²) and a trapezoidal weir by both ((a + 0.4 b)²).
float WeirPondedArea(const CConveyance& link)
{
    const auto* weir = dynamic_cast<const CWeir*>(&link);
    if (!weir || weir->m_WeirType < 0) return 0.0f;
    const float a = static_cast<float>(std::atof(weir->m_WeirCrestLength.c_str()));
    const float b = static_cast<float>(std::atof(weir->m_SideSlope.c_str()));
    switch (weir->m_WeirType) {
    case kWeirRectangularTransverse:
    case kWeirRectangularSideSpill:
        return a * a * 0.75f;
    case kWeirVNotch:
        return (0.6f * b) * (0.6f * b);
    case kWeirTrapezoidal:
        return (a + 0.4f * b) * (a + 0.4f * b);
    default:
        return 0.0f;
    }
}

// The critical level of the last cross-section of a prismatic or irregular channel for a flow; false
// when the channel has no section.
bool ChannelCriticalLevel(const CConveyance& link, float flow, float& level)
{
    const auto* channel = dynamic_cast<const CIrregularChannel*>(&link);
    if (!channel || channel->GetSectionCount() == 0) return false;
    CCrossSection* last = channel->GetSection(channel->GetSectionCount() - 1);
    if (!last) return false;
    level = static_cast<float>(last->FindCriticalLevel(flow));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Preparation

void Node::PrepareForRun(CStorm*)
{
    m_SurfaceLevel = SurfaceLevelForRun();
    m_OutletLevel = m_SurfaceLevel;
    m_RationalAccumulator = 0.0f;
    if (m_Kind == kKindNode) m_OnlyPipesIn = 1;
    if (m_OutgoingLink || m_Kind == kKindDetentionBasin || !m_OutgoingRoutes.IsEmpty()) {
        m_Connected = 1;
    } else {
        m_Connected = 0;
        for (CConveyance* link : m_IncomingLinks)
            if (link && link->m_Kind != kKindOverflowRoute) m_Connected = 1;
    }
    if (m_Kind == kKindNode)
        for (CConveyance* link : m_IncomingLinks)
            if (link && link->m_Kind != kKindPipe) m_OnlyPipesIn = 0;
    m_RationalFlowCorrection = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Flow hand-over

void Node::PassFlowToOutlet(float& flow, double extraFlow, int step, int runStormIndex)
{
    const float local = flow;
    if (CConveyance* link = m_OutgoingLink) {
        float q = static_cast<float>(local + extraFlow);
        if (RationalMethodRun()) {
            q -= m_RationalFlowCorrection;
            if (q < -0.0001f) q = 0.0f;
        }
        SetSeriesValue(link->m_CurrentSeries, step, q);
        link->m_RunPeakFlow = std::max(link->m_RunPeakFlow, q);
        link->m_LargestPeakFlow = std::max(link->m_LargestPeakFlow, link->m_RunPeakFlow);
        if (link->m_PeakFlow && runStormIndex >= 0 && runStormIndex < link->m_ResultCount)
            link->m_PeakFlow[runStormIndex] = std::max(link->m_PeakFlow[runStormIndex], q);
    }
    m_HandedOverFlow = m_Kind == kKindHeadwall ? static_cast<float>(local + extraFlow) : local;
}

// ---------------------------------------------------------------------------------------------
// The basic model's water level

int Node::ComputeWaterLevel(int step, double timeStep, int flag)
{
    const auto stepLength = static_cast<float>(timeStep);
    if (CConveyance* link = m_OutgoingLink) {
        CPipe* pipe = AsPipe(link);
        if (flag == 0 && pipe) {
            bool otherIncoming = false;
            for (const CConveyance* incoming : m_IncomingLinks)
                if (incoming && incoming->m_Kind != kKindPipe) otherIncoming = true;
            if (otherIncoming) {
                // The pipe takes no more than the node's level at the surface drives through it.
                SetSeriesValue(m_LevelSeries, step, m_SurfaceLevel);
                const float q = link->ComputeFlowFromLevels(step, stepLength, flag);
                if (SeriesValue(link->m_CurrentSeries, step) + 0.001f > q) {
                    SetSeriesValue(link->m_CurrentSeries, step, q);
                    return 1;
                }
            }
        }
        float level = 0.0f;
        if (!pipe) {
            level = link->ComputeUpstreamLevel(step, stepLength);
        } else {
            const float q = SeriesValue(pipe->m_CurrentSeries, step);
            const float z = pipe->m_DownstreamInvert;
            const Node* downstream = pipe->m_DownstreamNode;
            const float tailwater = downstream ? SeriesValue(downstream->m_LevelSeries, step, z) : z;
            const float critical = pipe->ComputeCriticalLevel(q, z);
            const float normalDepth = pipe->ComputeNormalDepth(q);
            const float normal = z + normalDepth;
            if (critical < normal) {
                SetRunLevel(pipe->m_RunDownstreamLevels, step, std::max(critical, tailwater));
                level = pipe->ComputeUpstreamHgl(tailwater, q);
            } else {
                SetRunLevel(pipe->m_RunDownstreamLevels, step, std::max(normal, tailwater));
                level = std::max(normalDepth + pipe->m_UpstreamInvert, tailwater);
            }
            SetRunLevel(pipe->m_RunUpstreamLevels, step, level);
        }
        SetSeriesValue(m_LevelSeries, step, level);
        return 1;
    }

    // An outlet. Its first outgoing route or device, when it has one, carries the local inflow on.
    CConveyance* route = nullptr;
    for (CConveyance* candidate : m_OutgoingRoutes)
        if (candidate) {
            route = candidate;
            break;
        }
    float* routeFlow = route ? route->m_CurrentSeries : nullptr;
    if (route) {
        float q = m_Catchment ? SeriesValue(m_Catchment->m_CurrentSeries, step) : 0.0f;
        q += m_BaseFlow + GetInflowHydrographValue(step, stepLength);
        SetSeriesValue(routeFlow, step, q);
    }
    if (m_OutletLevel > -998.0f && !route) {
        SetSeriesValue(m_LevelSeries, step, m_OutletLevel);
        return 1;
    }
    if (m_IncomingLinks.IsEmpty() && !route) return 1;

    auto addToRoute = [routeFlow, step](float q) {
        if (routeFlow && step >= 0) routeFlow[step] += q;
    };
    float control = -9999.0f;
    for (CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        const int kind = link->m_Kind;
        if (kind == kKindPipe) {
            CPipe* pipe = AsPipe(link);
            if (!pipe) continue;
            const float q = SeriesValue(pipe->m_CurrentSeries, std::max(step - 1, 0));
            const float z = pipe->m_DownstreamInvert;
            control = std::min(pipe->ComputeCriticalLevel(q, z), z + pipe->ComputeNormalDepth(q));
        } else if (kind == kKindChannel || kind == kKindIrregularChannel) {
            float level = 0.0f;
            if (ChannelCriticalLevel(*link, SeriesValue(link->m_CurrentSeries, step), level)) control = level;
        } else if (kind == kKindOverflowRoute || kind == kKindPump) {
            if (!route) continue;
            // As the step's hand-over takes a route's water: routed through its section, its routed
            // outflow of the step before; routed otherwise, its routed outflow of the step;
            // translated, its inflow of its lag before.
            const int method = kind == kKindOverflowRoute ? GetRouteRoutingMethod(*link) : 0;
            if (method == 1) {
                if (step >= 1) addToRoute(GetRouteRoutedOutflow(*link, step - 1));
            } else if (method > 1 && !RationalMethodRun()) {
                addToRoute(GetRouteRoutedOutflow(*link, step));
            } else if (step - link->m_RoutingLag >= 0) {
                addToRoute(SeriesValue(link->m_CurrentSeries, step - link->m_RoutingLag));
            }
            continue;
        } else {
            continue;
        }
        if (route && step > 0) addToRoute(SeriesValue(link->m_CurrentSeries, step - 1));
    }
    const float level = std::max(control, m_OutletLevel);
    SetSeriesValue(m_LevelSeries, step, level);
    SetSeriesValue(m_SeriesC, step, level);
    m_HighestLevel = std::max(m_HighestLevel, level);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The unsteady model's node record

void Node::AddToHydraulicModel(int, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // A node with nowhere to pass flow is not in the model; an index of an earlier storm must not
    // lead the structures' or links' records to another node's record.
    if (!m_Connected) {
        m_ModelIndices.node = -1;
        return;
    }
    const bool lite = LiteModel();
    const int index = counters.nodes;
    UnsteadyNodeRecord& record = data.NodeAt(index);
    m_ModelIndices.node = index;
    ++counters.nodes;
    CopyUnsteadyName(record.m_Name, m_Name);
    record.m_NodeType = kUnsteadyJunction;
    record.m_SubIndex = 0;
    record.m_PondedArea = 0.0f;

    float e = SurfaceLevelForRun();
    const bool hasRoutes = !m_OutgoingRoutes.IsEmpty();
    int nonRouteIncoming = 0;
    const CConveyance* onlyNonRoute = nullptr;
    for (const CConveyance* link : m_IncomingLinks)
        if (link && link->m_Kind != kKindOverflowRoute) {
            ++nonRouteIncoming;
            onlyNonRoute = link;
        }

    if (lite && m_Kind == kKindNode && !m_OutgoingLink && !hasRoutes && nonRouteIncoming == 1)
        e = std::max(e, onlyNonRoute->m_DownstreamInvert);
    if (m_OutgoingLink) {
        if (m_OutgoingLink->m_Kind == kKindMultiChannel)
            e = std::min(e, GetLowestMemberUpstreamInvert(*m_OutgoingLink));
        else
            e = m_OutgoingLink->m_UpstreamInvert;
    }
    if (m_TwinPipe) e = std::min(e, m_TwinPipe->m_UpstreamInvert);
    if (!lite && m_Kind != kKindDetentionBasin)
        for (const CConveyance* route : m_OutgoingRoutes)
            if (route && route->m_Kind < kKindPump) e = std::min(e, route->m_UpstreamInvert);
    if (const CConveyance* device = GetDeviceLink()) e = std::min(e, device->m_UpstreamInvert);

    float culvertInlet = 0.0f;
    bool outfall = false;
    if (m_Kind == kKindCulvert && GetCulvertInletLevel(*this, culvertInlet)) {
        e = std::min(e, culvertInlet);
    } else if (m_OutgoingLink) {
        e = std::min(e, OutgoingInvert(*m_OutgoingLink));
    } else if (!hasRoutes) {
        outfall = true;
    } else if (lite && m_Kind == kKindNode && nonRouteIncoming < 2) {
        outfall = true;
    }
    if (outfall) {
        record.m_NodeType = kUnsteadyOutfall;
        record.m_SubIndex = counters.outfalls;
        m_ModelIndices.outfall = counters.outfalls;
        ++counters.outfalls;
    }

    for (const CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        const int kind = link->m_Kind;
        if ((kind == kKindOverflowRoute && lite) || kind == kKindPump) continue;
        if (kind == kKindMultiChannel) {
            e = std::min(e, LowestMemberDownstreamInvert(*link));
        } else if (kind == kKindHydroBrake) {
            e = std::min(e, link->m_UpstreamInvert);
        } else {
            e = std::min(e, link->m_DownstreamInvert);
            if (kind == kKindWeir) record.m_PondedArea = std::max(record.m_PondedArea, WeirPondedArea(*link));
        }
    }

    record.m_InvertLevel = e;
    record.m_InitialDepth = 0.0f;
    record.m_FullDepth = 9999.0f;
    record.m_SurchargeDepth = 0.0f;
    if (m_OutgoingLink && m_OutgoingLink->m_Kind == kKindPipe)
        record.m_PondedArea = std::max(record.m_PondedArea, m_OutgoingLink->GetReachPondedArea());
}

// ---------------------------------------------------------------------------------------------
// The twin-pipe split

float Node::ComputeTwinPipeFlowSplit(CPipe* mainPipe, CPipe* twinPipe, int step)
{
    if (!mainPipe || !twinPipe) return 1.0f;
    CPipe* pipes[2] = {mainPipe, twinPipe};
    float obvert[2] = {};
    float area[2] = {};
    for (int p = 0; p < 2; ++p) {
        CPipe& pipe = *pipes[p];
        pipe.ComputeEquivalentDiameter();
        if (pipe.m_Shape == CPipe::kShapeRectangular) {
            obvert[p] = pipe.m_UpstreamInvert + pipe.m_Height;
            area[p] = pipe.m_Width * pipe.m_Height;
        } else {
            obvert[p] = pipe.m_UpstreamInvert + pipe.m_Diameter / 1000.0f;
            area[p] = 3.14159f * pipe.m_Diameter * pipe.m_Diameter / 4000000.0f;
        }
    }
    const float da = mainPipe->m_Diameter;
    const float db = twinPipe->m_Diameter;

    // The levels of the table reach from the lower invert to the top of the node.
    float top = std::max(std::max(obvert[0], obvert[1]), std::max(da, db) / 2000.0f - 999.0f);
    const auto* pit = m_Kind == kKindPit ? dynamic_cast<const CPit*>(this) : nullptr;
    const bool hasSurface = m_SurfaceLevelText.find_first_not_of(" \t") != std::string::npos;
    if (pit && pit->m_PitKind == CPit::kSag)
        top = SurfaceLevelForRun() + pit->m_FullDepth;
    else if (hasSurface)
        top = std::max(top, SurfaceLevelForRun());
    const float lowest = std::min(mainPipe->m_UpstreamInvert, twinPipe->m_UpstreamInvert);
    const float levelStep = std::max(std::min(da, db) / 20000.0f, (top - lowest) / 998.0f);
    const float flow = SeriesValue(mainPipe->m_CurrentSeries, step);

    constexpr int kMaxLevels = 997;
    // The table is built at every step of the node: its room is kept per thread.
    thread_local std::vector<float> totals;
    thread_local std::vector<float> shares;
    totals.clear();
    shares.clear();
    totals.reserve(kMaxLevels + 2);
    shares.reserve(kMaxLevels + 2);
    totals.push_back(0.0f);
    const float areaSum = area[0] + area[1];
    if (std::fabs(mainPipe->m_UpstreamInvert - twinPipe->m_UpstreamInvert) < 0.001f)
        shares.push_back(areaSum > 0.0f ? area[0] / areaSum : 0.5f);
    else
        shares.push_back(twinPipe->m_UpstreamInvert >= mainPipe->m_UpstreamInvert ? 1.0f : 0.0f);
    for (int j = 1; j <= kMaxLevels; ++j) {
        const float level = static_cast<float>(j) * levelStep + lowest;
        const float qa = mainPipe->ComputeDischargeForLevels(level, -999.0f);
        const float qb = twinPipe->ComputeDischargeForLevels(level, -999.0f);
        const float total = qa + qb;
        totals.push_back(total);
        shares.push_back(total < 0.0005f ? 0.5f : qa / total);
        if (total > flow || level > top) break;
    }
    totals.push_back(99999.0f);
    shares.push_back(shares.back());

    const float share = InterpolateTable(flow, totals.data(), shares.data(), static_cast<int>(totals.size()));
    SetSeriesValue(twinPipe->m_CurrentSeries, step, flow * (1.0f - share));
    SetSeriesValue(mainPipe->m_CurrentSeries, step, flow * share);
    return share;
}
