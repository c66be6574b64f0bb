#include "solvers/UnsteadyNetworkData.h"

#include <algorithm>
#include <cstring>

void CopyUnsteadyName(char (&field)[kUnsteadyNameLength], std::string_view name)
{
    const std::size_t length = std::min(name.size(), kUnsteadyNameLength - 1);
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, kUnsteadyNameLength - length);
}

UnsteadyLinkRecord& UnsteadyNetworkData::SetUpStructureLink(int linkIndex, int structureIndex, std::string_view name,
                                                            int upstreamNode, int downstreamNode)
{
    UnsteadyLinkRecord& link = LinkAt(linkIndex);
    CopyUnsteadyName(link.m_Name, name);
    link.m_LinkType = kUnsteadyStructureLink;
    link.m_SubIndex = structureIndex;
    link.m_UpstreamNode = upstreamNode;
    link.m_DownstreamNode = downstreamNode;
    link.m_Section.m_FullDepth = 9999.0f;
    return link;
}

void UnsteadyNetworkData::ThrowOutside(const char* what, int index, std::size_t size)
{
    throw std::out_of_range("The hydraulic model has no " + std::string(what) + " record " + std::to_string(index) +
                            " (it holds " + std::to_string(size) + ").");
}
