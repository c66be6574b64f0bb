#include "model/ElementKinds.h"

#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "conveyance/PrismaticChannel.h"
#include "hydrology/Catchment.h"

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
    case kKindChannel:
    case kKindIrregularChannel:
    case kKindCatchment:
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
    case kKindChannel:
        return std::make_unique<CChannel>();
    case kKindIrregularChannel:
        return std::make_unique<CIrregularChannel>();
    case kKindCatchment:
        return std::make_unique<CCatchment>();
    default:
        return nullptr;
    }
}

float GetPipeUpstreamObvert(const CConveyance& link)
{
    if (const auto* pipe = dynamic_cast<const CPipe*>(&link)) return pipe->GetUpstreamObvert();
    return link.m_UpstreamInvert;
}

bool IsIlludasPit(const Node&)
{
    return false;
}

bool RouteHasVertex(const cadshape&)
{
    return true;
}

bool GetRouteEndVertices(const CConveyance&, double&, double&, double&, double&)
{
    return false;
}

void SnapRouteEndsToNodes(CConveyance&) {}

int GetRouteSpillOption(const CConveyance&)
{
    return 0;
}

void SetRouteSpillOption(CConveyance&, int) {}

bool RouteRoutesItsFlow(const CConveyance&)
{
    return false;
}

std::string GetCatchmentNodeName(const cadshape& element)
{
    const auto* catchment = dynamic_cast<const CCatchment*>(&element);
    return catchment ? catchment->m_NodeName : std::string();
}
