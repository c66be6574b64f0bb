#include "model/ElementKinds.h"

#include "analysis/Globals.h"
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
#include "model/Node.h"

// Each element class adds its case to the functions of this file when it joins the program. Until
// a kind's class is present, no element of that kind can exist (the reader refuses its code), so
// the answers given here for such kinds are those of an element without the class's own data.

StoredKind ClassifyStoredKind(int kind)
{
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
    default:
        return nullptr;
    }
}

float GetPipeUpstreamObvert(const CConveyance& link)
{
    if (const auto* pipe = dynamic_cast<const CPipe*>(&link)) return pipe->GetUpstreamObvert();
    return link.m_UpstreamInvert;
}

bool GetCulvertInletLevel(const Node& node, float& level)
{
    const auto* culvert = dynamic_cast<const CCulvert*>(&node);
    if (!culvert) return false;
    level = culvert->m_OutletInvert;
    return true;
}

float GetLowestMemberUpstreamInvert(const CConveyance& link)
{
    const auto* channels = dynamic_cast<const CMultiChannel*>(&link);
    if (!channels) return link.m_UpstreamInvert;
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
    return !pit || (!pit->m_SurfaceLevelText.empty() && pit->m_FamilyIndex >= 0 && pit->m_SizeIndex >= 0);
}

bool PitLacksSize(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    if (!pit) return false;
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
    if (!pit || index < 0 || index >= static_cast<int>(pit->m_PeakPondingDepth.size())) return false;
    depth = pit->m_PeakPondingDepth[static_cast<std::size_t>(index)];
    return true;
}

int PitSymbolVariant(const Node& node)
{
    const auto* pit = dynamic_cast<const CPit*>(&node);
    if (!pit) return 0;
    int variant = pit->m_PitKind == CPit::kSag ? 1 : 0;
    if (pit->BoltDownLid()) variant += 2;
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
    return route ? route->SpillLevelForFlow(flow, -1) : GetRouteSpillCrestLevel(link);
}

void SetRouteSpillOption(CConveyance& link, int option)
{
    if (auto* route = dynamic_cast<COverflowRoute*>(&link)) route->m_SpillMode = option;
}

bool RouteRoutesItsFlow(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    return route && route->m_RoutingMethod != COverflowRoute::kRoutingTranslation && !route->m_PreviousStepInflow;
}

int GetRouteRoutingMethod(const CConveyance& link)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
    return route ? route->m_RoutingMethod : 0;
}

float GetRouteRoutedOutflow(const CConveyance& link, int step)
{
    const auto* route = dynamic_cast<const COverflowRoute*>(&link);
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
    if (!route || link.m_Kind != kKindOverflowRoute) return true;
    const POSITION pos = route->m_OutflowSeriesPerStorm.FindIndex(stormIndex);
    if (!pos) return false;
    route->m_CurrentOutflowSeries = route->m_OutflowSeriesPerStorm.GetAt(pos);
    return true;
}

bool SelectCatchmentHydrograph(cadshape& element, int stormIndex)
{
    auto* catchment = dynamic_cast<CCatchment*>(&element);
    if (!catchment) return true;
    const POSITION pos = catchment->m_SecondRunoff.FindIndex(stormIndex);
    if (!pos) return false;
    catchment->m_CurrentSecondRunoff = catchment->m_SecondRunoff.GetAt(pos);
    return true;
}

bool GetCatchmentPeakFlow(const cadshape& element, int index, float& flow)
{
    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    if (!catchment || index < 0 || index >= static_cast<int>(catchment->m_PeakTotalFlow.size())) return false;
    flow = catchment->m_PeakTotalFlow[static_cast<std::size_t>(index)];
    return true;
}
