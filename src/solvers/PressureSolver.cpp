/*
 * Loads the network described by the global record lists into arrays, has it solved, and writes
 * flows and heads to the caller's spans by record id. The steps run in a fixed order: count the
 * records, size the arrays, load, check that the results fit, convert to feet and cfs, solve,
 * convert back. The counts taken first are upper limits that size the arrays; loading counts again
 * from zero and may skip records. Nodes and links are numbered from 1, so index 0 can mean "no
 * such node". The network, its solution and the id look-up table are kept per thread and reused,
 * so their state has to be reset for each call.
 */
#include "solvers/PressureSolver.h"

#include "solvers/Globals.h"
#include "solvers/GradientSolution.h"

#include <array>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace {

// Unit factors for the flow unit L/s: internal value = value / factor.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kLitresPerCfs = 28.32;
constexpr double kMillimetresPerFoot = 304.8;
// ConvertPressureNetworkUnits divides this by 0.3048 squared (about 0.092903), which gives 1.1e-5
// ft2/s back.
constexpr double kViscosity = 0.092903 * 1.1e-5; // m2/s, the default

// Results come back for these ids only.
constexpr std::int32_t kResultIdLimit = 50000;
// Both ends of the range are included. The offset is subtracted to get the index in twinFlows, so
// this first id goes to index 1.
constexpr std::int32_t kTwinResultFirst = kPressureTwinOffset + 1;
constexpr std::int32_t kTwinResultLast = 419999;

// The roles a junction record may have; fixed heads have the four below. Each offset listed in
// either array must also be in kNodeRoleOffsets: otherwise HasRole would accept an id for which
// RoleSlot returns -1, and no link could find that node.
constexpr std::array kJunctionOffsets{kPressureNodeOffset,      kPressureTwinEntryOffset, kPressurePitInnerOffset,
                                      kPressureOutletEndOffset, kPressureTwinEndOffset,   kPressurePitOutletOffset};
constexpr std::array kFixedHeadOffsets{kPressureSurfaceOffset, kPressureOvertoppingOffset, kPressureOutletHeadOffset,
                                       kPressureTwinOffset};

// Whether id is a pressure number from 1 to kPressureNumberLimit - 1 plus one of the offsets.
template <std::size_t N>
bool HasRole(std::int32_t id, const std::array<std::int32_t, N>& offsets)
{
    for (std::int32_t offset : offsets) {
        // Subtracted in 64 bits, because a strongly negative id minus a positive offset could
        // overflow 32 bits.
        const std::int64_t number = static_cast<std::int64_t>(id) - offset;
        if (number >= 1 && number < kPressureNumberLimit) return true;
    }
    return false;
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Every node the solver loads has an id of one role: a pressure number from 1 to
// kPressureNumberLimit - 1 plus the role's offset. The roles' ranges do not overlap, so (role,
// number) is a slot of its own for each id.
constexpr std::array kNodeRoleOffsets{kPressureNodeOffset,       kPressureSurfaceOffset,   kPressureOvertoppingOffset,
                                      kPressureTwinEntryOffset,  kPressurePitInnerOffset,  kPressureOutletHeadOffset,
                                      kPressureOutletEndOffset,  kPressureTwinEndOffset,   kPressureTwinOffset,
                                      kPressurePitOutletOffset};

// Compares every pair in both directions, so the offsets may be listed in any order. Two offsets
// have to lie at least kPressureNumberLimit apart; equal offsets fail too.
constexpr bool RolesApart()
{
    for (std::size_t a = 0; a < kNodeRoleOffsets.size(); ++a)
        for (std::size_t b = 0; b < kNodeRoleOffsets.size(); ++b)
            if (a != b && kNodeRoleOffsets[a] <= kNodeRoleOffsets[b] &&
                kNodeRoleOffsets[b] - kNodeRoleOffsets[a] < kPressureNumberLimit)
                return false;
    return true;
}
static_assert(RolesApart(), "two node roles share ids");

// The slot of a node id; -1 for an id of no role.
int RoleSlot(std::int32_t id)
{
    // The slot is the role's index times kPressureNumberLimit plus the number: number 5 of the
    // role at index 2 gets 2 * kPressureNumberLimit + 5. As number stays below the limit, the slot
    // always lies inside a table of roles times limit entries.
    for (std::size_t role = 0; role < kNodeRoleOffsets.size(); ++role) {
        const std::int64_t number = static_cast<std::int64_t>(id) - kNodeRoleOffsets[role];
        if (number >= 1 && number < kPressureNumberLimit)
            return static_cast<int>(role) * kPressureNumberLimit + static_cast<int>(number);
    }
    return -1;
}

// Node look-up by record id: the first node loaded with an id wins. The table belongs to the thread
// and is emptied of what one load put in it when that load ends, so that a load allocates nothing.
class NodeIndex {
public:
    NodeIndex()
    {
        // Allocated on the thread's first load only. Zero marks a free slot, which works because
        // node indices start at 1.
        if (t_Nodes.empty()) t_Nodes.assign(kNodeRoleOffsets.size() * kPressureNumberLimit, 0);
        t_Filled.clear();
    }
    ~NodeIndex()
    {
        // Clears just the slots that were filled, so the cost follows the number of nodes loaded
        // and not the size of the table. Being in the destructor, it also runs when a load returns
        // early with an error; a slot left set would give the next network a node of this one.
        for (const int slot : t_Filled) t_Nodes[static_cast<std::size_t>(slot)] = 0;
        t_Filled.clear();
    }
    // All objects on a thread share one table, so destroying a copy would wipe entries the other
    // still needs. For the same reason only one index may be in use per thread at a time.
    NodeIndex(const NodeIndex&) = delete;
    NodeIndex& operator=(const NodeIndex&) = delete;

    // Returns 0 for an id that was not loaded and for an id of no role; callers test for 0 to skip
    // a record.
    int Find(std::int32_t id) const
    {
        const int slot = RoleSlot(id);
        return slot < 0 ? 0 : t_Nodes[static_cast<std::size_t>(slot)];
    }
    // Only ids of a role are loaded (LoadPressureNetwork checks them first).
    void Add(std::int32_t id, int node)
    {
        const int slot = RoleSlot(id);
        if (slot < 0 || t_Nodes[static_cast<std::size_t>(slot)] != 0) return;
        t_Nodes[static_cast<std::size_t>(slot)] = node;
        t_Filled.push_back(slot);
    }

private:
    static thread_local std::vector<int> t_Nodes;
    static thread_local std::vector<int> t_Filled;
};
thread_local std::vector<int> NodeIndex::t_Nodes;
thread_local std::vector<int> NodeIndex::t_Filled;

// Adds one pipe as the next link. Returns 0 both when the pipe is added and when it is skipped for
// an unknown end node; any other value ends the load.
int AddLink(PressureNetwork& net, const PressurePipeRecord& record, PressureLinkSource source, const NodeIndex& nodes)
{
    const int n1 = nodes.Find(record.m_FromNode);
    const int n2 = nodes.Find(record.m_ToNode);
    if (n1 == 0 || n2 == 0) return 0; // skipped
    // Checked after the end nodes, so unusable values in a skipped pipe do not fail the load.
    if (!AllFinite({record.m_Length, record.m_Diameter, record.m_Roughness, record.m_MinorLoss}) ||
        !(record.m_Diameter > 0.0f))
        return kPressureErrorBadInput;
    // Cannot run past the arrays: they were sized for every record in the lists, and each record
    // adds at most one link.
    const int k = ++net.m_Links;
    ++net.m_Pipes;
    net.m_LinkId[k] = record.m_LinkId;
    net.m_N1[k] = n1;
    net.m_N2[k] = n2;
    net.m_Type[k] = record.m_CheckValve != 0 ? kCheckValvePipe : kPlainPipe;
    net.m_Status[k] = kLinkOpen;
    net.m_Source[k] = source;
    // Lengths under 1.1 m, negative ones included, count as zero: 1.0 becomes 0, while 1.5 stays
    // 1.5. The comparison is in metres, so it has to happen before the unit conversion.
    net.m_L[k] = record.m_Length < 1.1f ? 0.0f : record.m_Length;
    net.m_D[k] = record.m_Diameter;
    net.m_Kc[k] = record.m_Roughness;
    net.m_Km[k] = record.m_MinorLoss;
    return 0;
}

// Whether every result of the loaded network has its place in the caller's arrays.
bool ResultsFit(const PressureNetwork& net, std::span<float> linkFlows, std::span<float> twinFlows,
                std::span<float> nodeHeads)
{
    auto fits = [](std::int64_t index, std::span<float> array) {
        return index >= 0 && index < static_cast<std::int64_t>(array.size());
    };
    for (int k = 1; k <= net.m_Links; ++k) {
        // These conditions mirror the ones SolvePressureNetwork uses when it writes the results
        // without bounds checks. Change both together.
        if (net.m_Source[k] != PressureLinkSource::Pipes) continue;
        const std::int32_t id = net.m_LinkId[k];
        // Link ids are not checked on loading, so a negative one can get here; it is below the
        // limit but fits no array, and the call is refused.
        if (id < kResultIdLimit && !fits(id, linkFlows)) return false;
        // Id kPressureTwinOffset + 7 goes to index 7, so twinFlows needs at least 8 elements.
        if (id >= kTwinResultFirst && id <= kTwinResultLast && !fits(id - kPressureTwinOffset, twinFlows))
            return false;
    }
    for (int i = 1; i <= net.m_Nodes; ++i)
        if (net.m_NodeId[i] < kResultIdLimit && !fits(net.m_NodeId[i], nodeHeads)) return false;
    return true;
}

} // namespace

void PressureNetwork::ResetKeepingArrays()
{
    // Swapping hands the old vectors to a network with default counts and options, which is then
    // moved back. The vectors still hold the last call's values until AllocatePressureNetwork
    // overwrites them. An array left out of this list would lose its memory on every call.
    PressureNetwork fresh;
    fresh.m_NodeId.swap(m_NodeId);
    fresh.m_Elevation.swap(m_Elevation);
    fresh.m_BaseDemand.swap(m_BaseDemand);
    fresh.m_Demand.swap(m_Demand);
    fresh.m_H.swap(m_H);
    fresh.m_FixedHeadNode.swap(m_FixedHeadNode);
    fresh.m_LinkId.swap(m_LinkId);
    fresh.m_N1.swap(m_N1);
    fresh.m_N2.swap(m_N2);
    fresh.m_Type.swap(m_Type);
    fresh.m_Status.swap(m_Status);
    fresh.m_Source.swap(m_Source);
    fresh.m_D.swap(m_D);
    fresh.m_L.swap(m_L);
    fresh.m_Kc.swap(m_Kc);
    fresh.m_Km.swap(m_Km);
    fresh.m_R.swap(m_R);
    fresh.m_Q.swap(m_Q);
    fresh.m_ValveLink.swap(m_ValveLink);
    fresh.m_ValveNode.swap(m_ValveNode);
    *this = std::move(fresh);
}

void EmptyPressureRecords()
{
    g_PressurePipes3.DeleteAllAndClear();
    g_PressurePipes2.DeleteAllAndClear();
    g_PressurePipes.DeleteAllAndClear();
    g_PressureValves.DeleteAllAndClear();
    g_PressureJunctions.DeleteAllAndClear();
    g_PressureFixedHeads.DeleteAllAndClear();
    g_PressureNodeDemands.DeleteAllAndClear();
}

// Counts records, not what will be loaded: LoadPressureNetwork may end up with fewer fixed heads,
// pipes and valves.
int CountPressureNetwork(PressureNetwork& net)
{
    net.m_Junctions = g_PressureJunctions.GetCount();
    // Kept separately because loading sets m_Junctions back to zero, while the place of the fixed
    // heads depends on this number.
    net.m_ListJunctions = net.m_Junctions;
    net.m_FixedHeads = g_PressureFixedHeads.GetCount();
    net.m_Nodes = net.m_Junctions + net.m_FixedHeads;
    net.m_Pipes = g_PressurePipes.GetCount() + g_PressurePipes2.GetCount() + g_PressurePipes3.GetCount();
    net.m_Valves = g_PressureValves.GetCount();
    net.m_Links = net.m_Pipes + net.m_Valves;
    return net.m_FixedHeads == 0 ? kPressureErrorNoFixedHead : 0;
}

int AllocatePressureNetwork(PressureNetwork& net)
{
    try {
        // One element more than the count, since index 0 is unused. assign() reuses memory that is
        // already large enough, so repeated calls with networks of similar size need not allocate.
        const std::size_t nodes = static_cast<std::size_t>(net.m_Nodes) + 1;
        const std::size_t links = static_cast<std::size_t>(net.m_Links) + 1;
        net.m_NodeId.assign(nodes, 0);
        net.m_Elevation.assign(nodes, 0.0f);
        net.m_BaseDemand.assign(nodes, 0.0f);
        net.m_Demand.assign(nodes, 0.0f);
        net.m_H.assign(nodes, 0.0);
        net.m_FixedHeadNode.assign(static_cast<std::size_t>(net.m_FixedHeads) + 1, 0);
        net.m_LinkId.assign(links, 0);
        net.m_N1.assign(links, 0);
        net.m_N2.assign(links, 0);
        net.m_Type.assign(links, 0);
        net.m_Status.assign(links, 0);
        net.m_Source.assign(links, PressureLinkSource::Pipes);
        net.m_D.assign(links, 0.0f);
        net.m_L.assign(links, 0.0f);
        net.m_Kc.assign(links, 0.0f);
        net.m_Km.assign(links, 0.0f);
        net.m_R.assign(links, 0.0f);
        net.m_Q.assign(links, 0.0f);
        net.m_ValveLink.assign(static_cast<std::size_t>(net.m_Valves) + 1, 0);
        net.m_ValveNode.assign(static_cast<std::size_t>(net.m_Valves) + 1, 0);
    } catch (const std::bad_alloc&) {
        return kPressureErrorArrays;
    }
    return 0;
}

int LoadPressureNetwork(PressureNetwork& net)
{
    // Ids of pressure numbers of kPressureNumberLimit or more would fall into the ids of other roles
    // and join different nodes into one.
    for (const PressureJunctionRecord& record : g_PressureJunctions)
        if (!HasRole(record.m_NodeId, kJunctionOffsets)) return kPressureErrorNumberLimit;
    for (const PressureFixedHeadRecord& record : g_PressureFixedHeads)
        if (!HasRole(record.m_NodeId, kFixedHeadOffsets)) return kPressureErrorNumberLimit;

    // From here on the counts are those of the records actually loaded. The arrays keep their
    // size, so entries past the new counts stay zero.
    net.m_Nodes = net.m_Junctions = net.m_FixedHeads = 0;
    net.m_Links = net.m_Pipes = net.m_Valves = 0;
    NodeIndex nodes;

    for (const PressureJunctionRecord& record : g_PressureJunctions) {
        if (!AllFinite({record.m_Elevation})) return kPressureErrorBadInput;
        const int i = ++net.m_Junctions;
        ++net.m_Nodes;
        net.m_NodeId[i] = record.m_NodeId;
        net.m_Elevation[i] = record.m_Elevation;
        // A second junction with the same id still takes an index of its own, but look-ups keep
        // finding the first.
        nodes.Add(record.m_NodeId, i);
    }
    for (const PressureFixedHeadRecord& record : g_PressureFixedHeads) {
        // A fixed head whose id is already loaded is dropped before it is counted, which keeps the
        // fixed heads' indices without gaps.
        if (nodes.Find(record.m_NodeId) != 0) continue;
        if (!AllFinite({record.m_Head})) return kPressureErrorBadInput;
        const int t = ++net.m_FixedHeads;
        // With 5 junctions in the list, the second fixed head becomes node 7. Junctions therefore
        // always come first, which IsJunction and the elimination in SparseSymmetricSolver rely
        // on.
        const int i = net.m_ListJunctions + t;
        ++net.m_Nodes;
        net.m_NodeId[i] = record.m_NodeId;
        // A fixed head keeps its head in the elevation array for now; ConvertPressureNetworkUnits
        // copies it to m_H once it is in feet.
        net.m_Elevation[i] = record.m_Head;
        net.m_FixedHeadNode[t] = i;
        nodes.Add(record.m_NodeId, i);
    }
    for (const PressureNodeDemandRecord& record : g_PressureNodeDemands) {
        const int i = nodes.Find(record.m_NodeId);
        if (i == 0) continue;
        if (!AllFinite({record.m_Demand})) return kPressureErrorBadInput;
        // Assigned, not added: if a node has several demand records, the last one counts.
        net.m_BaseDemand[i] = record.m_Demand;
    }
    const std::pair<const PressureRecordList<PressurePipeRecord>*, PressureLinkSource> pipeLists[] = {
        {&g_PressurePipes, PressureLinkSource::Pipes},
        {&g_PressurePipes2, PressureLinkSource::Pipes2},
        {&g_PressurePipes3, PressureLinkSource::Pipes3},
    };
    for (const auto& [list, source] : pipeLists)
        for (const PressurePipeRecord& record : *list)
            if (const int error = AddLink(net, record, source, nodes)) return error;
    for (const PressureValveRecord& record : g_PressureValves) {
        const int n1 = nodes.Find(record.m_FromNode);
        const int n2 = nodes.Find(record.m_ToNode);
        // Unlike a pipe, a valve may not end at a fixed head; such a valve is skipped without an
        // error.
        if (n1 == 0 || n2 == 0 || !net.IsJunction(n1) || !net.IsJunction(n2)) continue;
        if (!AllFinite({record.m_Diameter, record.m_Setting, record.m_MinorLoss}) || !(record.m_Diameter > 0.0f))
            return kPressureErrorBadInput;
        // Valves are loaded after all pipes, so their link indices follow those of the pipes.
        // Their m_L keeps the zero from allocation.
        const int k = ++net.m_Links;
        const int v = ++net.m_Valves;
        net.m_LinkId[k] = record.m_LinkId;
        net.m_N1[k] = n1;
        net.m_N2[k] = n2;
        net.m_Type[k] = kControlValve;
        net.m_Status[k] = kLinkActive;
        net.m_Source[k] = PressureLinkSource::Valves;
        net.m_D[k] = record.m_Diameter;
        net.m_Kc[k] = record.m_Setting;
        net.m_Km[k] = record.m_MinorLoss;
        net.m_ValveLink[v] = k;
        // The setting is measured from the elevation of the valve's from-node.
        net.m_ValveNode[v] = n1;
    }

    // A single period with one demand multiplier of 1.0.
    for (int i = 1; i <= net.m_Nodes; ++i) net.m_Demand[i] = net.m_BaseDemand[i];
    return 0;
}

// Works in place, so it must run exactly once per load; a second run would divide the values
// again.
void ConvertPressureNetworkUnits(PressureNetwork& net)
{
    net.m_Viscosity = kViscosity / (kMetresPerFoot * kMetresPerFoot);
    for (int i = 1; i <= net.m_Nodes; ++i) {
        net.m_Elevation[i] = NarrowToFloat(net.m_Elevation[i] / kMetresPerFoot);
        net.m_BaseDemand[i] = NarrowToFloat(net.m_BaseDemand[i] / kLitresPerCfs);
        net.m_Demand[i] = NarrowToFloat(net.m_Demand[i] / kLitresPerCfs);
    }
    for (int t = 1; t <= net.m_FixedHeads; ++t) {
        const int i = net.m_FixedHeadNode[t];
        // Has to follow the loop above, so that the head is copied in feet: 30.48 m arrives here
        // as 100 ft.
        net.m_H[i] = net.m_Elevation[i];
    }
    for (int k = 1; k <= net.m_Links; ++k) {
        net.m_D[k] = NarrowToFloat(net.m_D[k] / kMillimetresPerFoot);
        if (net.m_Type[k] == kControlValve) {
            // For a valve m_Kc holds the setting in metres, not a roughness, so it is converted
            // here and the pipe conversions below are passed over.
            net.m_Kc[k] = NarrowToFloat(net.m_Kc[k] / (kMetresPerFoot * net.m_SpGrav));
            continue;
        }
        net.m_L[k] = NarrowToFloat(net.m_L[k] / kMetresPerFoot);
        // Only under Darcy-Weisbach is the roughness a length, given in mm: 3.048 mm becomes 0.01
        // ft. The other formulas use their coefficient as given.
        if (net.m_Formula == kDarcyWeisbach) net.m_Kc[k] = NarrowToFloat(net.m_Kc[k] / 1000.0 / kMetresPerFoot);
    }
}

int SolvePressureNetwork(std::span<float> linkFlows, std::span<float> twinFlows, std::span<float> nodeHeads,
                         std::uint8_t headLossFormula, PressureSolutionStats* stats)
{
    // Cleared before the first possible return, so that a failed call does not leave the figures
    // of an earlier one.
    if (stats) *stats = PressureSolutionStats{};
    if (headLossFormula > kChezyManning) return kPressureErrorBadInput;

    // The thread's network and solution of its last call, whose memory this call uses again; every
    // call starts from a new network's counts and options (AllocatePressureNetwork zero-fills the
    // arrays it sizes).
    thread_local PressureNetwork t_Network;
    // Built once per thread on t_Network, so each call must refill that same object and not
    // replace it with another.
    thread_local GradientSolution t_Solution(t_Network);
    PressureNetwork& net = t_Network;
    net.ResetKeepingArrays();
    // Must come after the reset, which puts the formula back to its default.
    net.m_Formula = headLossFormula;
    if (const int error = CountPressureNetwork(net)) return error;
    if (const int error = AllocatePressureNetwork(net)) return error;
    try {
        // Loading can run out of memory too, since the look-up table and its list of filled slots
        // may have to grow.
        if (const int error = LoadPressureNetwork(net)) return error;
    } catch (const std::bad_alloc&) {
        return kPressureErrorArrays;
    }
    // Done before solving, so that a call with arrays too short fails without any result having
    // been written.
    if (!ResultsFit(net, linkFlows, twinFlows, nodeHeads)) return kPressureErrorBadInput;
    ConvertPressureNetworkUnits(net);

    try {
        if (const int error = t_Solution.Solve(stats)) return error;
    } catch (const std::bad_alloc&) {
        return kPressureErrorSolutionArrays;
    }

    for (int k = 1; k <= net.m_Links; ++k) {
        // Flows of the other two pipe lists and of the valves are not handed back, nor are those
        // of ids between the two result ranges.
        if (net.m_Source[k] != PressureLinkSource::Pipes) continue;
        const std::int32_t id = net.m_LinkId[k];
        const float flow = net.m_Q[k] * static_cast<float>(kLitresPerCfs);
        if (id < kResultIdLimit)
            linkFlows[static_cast<std::size_t>(id)] = flow;
        else if (id >= kTwinResultFirst && id <= kTwinResultLast)
            twinFlows[static_cast<std::size_t>(id - kPressureTwinOffset)] = flow;
    }
    // Covers junctions and fixed heads alike; m_H goes from feet back to metres, so 100 ft is
    // returned as 30.48.
    for (int i = 1; i <= net.m_Nodes; ++i)
        if (net.m_NodeId[i] < kResultIdLimit)
            nodeHeads[static_cast<std::size_t>(net.m_NodeId[i])] = NarrowToFloat(net.m_H[i] * kMetresPerFoot);
    return 0;
}
