/*
 * Sizes, frees and resets the record arrays of the unsteady engine and fills the fields that
 * structure links have in common. The counts must be set before Allocate, which takes the length
 * of each array from its own count. Resetting works in place on the records that exist, so before
 * Allocate it changes nothing. Allocating again or freeing leaves pointers into the old arrays
 * dangling.
 */
#include "solvers/UnsteadyNetworkData.h"

#include <algorithm>
#include <cstring>

#include "app/Globals.h"

void CopyUnsteadyName(char (&field)[kUnsteadyNameLength], std::string_view name)
{
    // One byte is kept for the terminator: a name of 50 bytes is cut to 41, and one of 5 bytes is
    // followed by 37 zeros.
    const std::size_t length = std::min(name.size(), kUnsteadyNameLength - 1);
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, kUnsteadyNameLength - length);
}

UnsteadyLinkRecord& UnsteadyNetworkData::SetUpStructureLink(int linkIndex, int structureIndex, std::string_view name,
                                                            int upstreamNode, int downstreamNode)
{
    // An index outside the links throws here, before any field has changed; structureIndex is
    // stored unchecked.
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

namespace {

template <class T>
void MakeRecords(std::vector<T>& records, std::int32_t count)
{
    // Clearing first makes resize build every record anew; otherwise records of an earlier storm
    // would survive. A negative count must not reach the cast, where it would become a huge size.
    records.clear();
    if (count > 0) records.resize(static_cast<std::size_t>(count));
}

template <class T>
void FreeVector(std::vector<T>& records)
{
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<T>().swap(records);
}

} // namespace

void UnsteadyNetworkData::Allocate()
{
    MakeRecords(m_Nodes, m_NodeCount);
    MakeRecords(m_Outfalls, m_OutfallCount);
    MakeRecords(m_Links, m_LinkCount);
    MakeRecords(m_Conduits, m_ConduitCount);
    MakeRecords(m_Structures, m_StructureCount);
    MakeRecords(m_Storages, m_StorageCount);
    MakeRecords(m_Curves, m_CurveCount);
    m_CurveOwners.assign(static_cast<std::size_t>(std::max(m_CurveCount, 0)), nullptr);
    MakeRecords(m_Transects, m_TransectCount);
    MakeRecords(m_Orifices, m_OrificeCount);
    MakeRecords(m_Pumps, m_PumpCount);
    MakeRecords(m_Outlets, m_OutletCount);
}

void UnsteadyNetworkData::FreeRecords()
{
    FreeVector(m_Nodes);
    FreeVector(m_Outfalls);
    FreeVector(m_Links);
    FreeVector(m_Conduits);
    FreeVector(m_Structures);
    FreeVector(m_Storages);
    FreeVector(m_Curves);
    FreeVector(m_CurveOwners);
    FreeVector(m_Transects);
    FreeVector(m_Orifices);
    FreeVector(m_Pumps);
    FreeVector(m_Outlets);
}

void ResetUnsteadyNetworkData(UnsteadyNetworkData& data)
{
    for (UnsteadyNodeRecord& node : data.m_Nodes) node = UnsteadyNodeRecord();
    const std::int32_t outfallType = g_ProceduresVersion > 2018.07 ? 1 : 0;
    for (UnsteadyOutfallRecord& outfall : data.m_Outfalls) {
        outfall = UnsteadyOutfallRecord();
        outfall.m_OutfallType = outfallType;
    }
    for (UnsteadyLinkRecord& link : data.m_Links) {
        link = UnsteadyLinkRecord();
        link.m_UpstreamNode = -1;
        link.m_DownstreamNode = -1;
        link.m_Section.m_TransectIndex = -1;
        // The reset state differs from a newly made link: depth and area start at 99999 instead of
        // 0, and the transect index at -1.
        link.m_Section.m_FullDepth = 99999.0f;
        link.m_Section.m_FullArea = 99999.0f;
        link.m_Setting = 1.0f;
    }
    for (UnsteadyConduitRecord& conduit : data.m_Conduits) conduit = UnsteadyConduitRecord();
    for (UnsteadyOutletRecord& outlet : data.m_Outlets) outlet = UnsteadyOutletRecord();
    for (UnsteadyStructureRecord& structure : data.m_Structures) structure = UnsteadyStructureRecord();
    for (UnsteadyStorageRecord& storage : data.m_Storages) storage = UnsteadyStorageRecord();
    for (UnsteadyCurveRecord& curve : data.m_Curves) {
        curve.m_Table.DeleteEntries();
        curve.m_Table.Init();
        curve.m_Table.m_TypeCode = 0;
    }
    for (UnsteadyOrificeRecord& orifice : data.m_Orifices) orifice = UnsteadyOrificeRecord();
}
