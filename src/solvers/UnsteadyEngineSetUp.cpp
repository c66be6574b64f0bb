// CUnsteadyEngine: construction, unit conversion, initial state and the exchange with the records.

#include "solvers/UnsteadyEngine.h"

#include "app/Globals.h"
#include "rainfall/Globals.h"
#include "solvers/UnitFactor.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngineInternal.h"
#include "structures/DetentionBasin.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace unsteady_engine;

namespace {

// Three texts separate the ways construction can fail: this one for a node that starts deeper than
// it may, the next for bad indices or an exception while the arrays are filled, the last for an
// exception in StartUp.
const char kStartCheckMessage[] = "ERROR: There was a problem starting the unsteady model.  Please contact Merelane.";
const char kInitialisingMessage[] = "ERROR: There was a problem initialising the unsteady model.  Please contact Merelane.";
const char kStartingFlowModelMessage[] =
    "ERROR: There was a problem starting the unsteady flow model.  Please contact Merelane";

bool IsWeir(int kind) { return kind >= 0 && kind <= 3; }

// An index has to lie below both the stated count and the real vector size, because the engine
// later indexes raw pointers that carry no length. The sign is tested first, so the cast to size_t
// never sees a negative value.
template <class T>
bool InRange(int index, const std::vector<T>& records, int count)
{
    return index >= 0 && index < count && static_cast<std::size_t>(index) < records.size();
}

// A table the records point at: present whenever it has entries.
bool TablePresent(int count, const void* values) { return count <= 0 || values != nullptr; }

} // namespace

// Takes over the caller's records, converts them in place, builds the engine's arrays and writes
// the initial state back. A failure is reported only through message, and m_Ready is set on the
// last line alone, so an early return leaves it untouched. The steps depend on each other:
// conversion needs checked indices, the arrays copy converted records, and StartUp works on the
// filled arrays.
CUnsteadyEngine::CUnsteadyEngine(UnsteadyNetworkData& data, std::string& message)
{
    // 1. The time step, the model switch, the counts and the record arrays of the data.
    m_TimeStep = data.m_TimeStep;
    m_ModelSwitch = data.m_ModelSwitch;
    m_NodeCount = data.m_NodeCount;
    m_LinkCount = data.m_LinkCount;
    m_CurveCount = data.m_CurveCount;
    m_TransectCount = data.m_TransectCount;
    m_JunctionCount = data.m_JunctionCount;
    m_OutfallCount = data.m_OutfallCount;
    m_StorageCount = data.m_StorageCount;
    m_ConduitCount = data.m_ConduitCount;
    m_OrificeCount = data.m_OrificeCount;
    m_PumpCount = data.m_PumpCount;
    m_StructureCount = data.m_StructureCount;
    m_OutletCount = data.m_OutletCount;
    // These are plain pointers into the caller's vectors, not copies. The vectors must not be
    // resized or destroyed while the engine lives, or these pointers and those that SetUpLink
    // stores in the records dangle.
    m_Nodes = data.m_Nodes.data();
    m_Links = data.m_Links.data();
    m_Structures = data.m_Structures.data();
    m_Conduits = data.m_Conduits.data();
    m_Transects = data.m_Transects.data();
    m_Outfalls = data.m_Outfalls.data();
    m_Storages = data.m_Storages.data();
    m_Curves = data.m_Curves.data();
    m_Orifices = data.m_Orifices.data();
    m_Pumps = data.m_Pumps.data();
    m_Outlets = data.m_Outlets.data();

    // The table of small circular flows' normal depths is made now, not inside a step.
    PrepareSectionTables();

    // 2. Settings.
    m_InertialDamping = 1;
    m_MaxSubStep = static_cast<std::int32_t>(kMaxSubStep);
    m_CourantFactor = 1.0f;
    // Zero means that no setting was given; StartUp then takes its built-in minimum area.
    m_MinSurfaceAreaSetting = 0.0f;

    const double version = g_ProceduresVersion;
    // The flags are fixed here for the engine's life. Watch the bounds: version 2013.13 itself
    // still counts as old for the box barrels, while 2017.13 itself is no longer before 2017.13.
    // The box barrel and on-grade capture flags also need ensemble mode 0.
    m_After2012081 = version > 2012.081;
    m_After2018_07 = version > 2018.07;
    m_OldBoxBarrels = version <= 2013.13 && g_EnsembleMode == 0;
    m_Before2017_13 = version < 2017.13;
    m_OldOnGradeCapture = version <= 2015.03 && g_EnsembleMode == 0;

    // Records that point outside the arrays cannot be converted or solved: the model was not built
    // as its counts say.
    if (!CheckRecordIndices(data)) {
        message = kInitialisingMessage;
        return;
    }

    // 3. Conversion to engine units, link set-up and the start-up checks.
    ConvertUnits(data, message);
    // ConvertUnits returns nothing, so the text is the only sign of failure. The caller must pass
    // in an empty string, since text left over from earlier would end construction here.
    if (!message.empty()) return;

    // 4.
    m_ElapsedStepTime = 0.0;
    m_Weighting = 0.5f;

    // 5. The engine's own arrays and the initial state of every node and link.
    try {
        // BuildArrays must come first: it sizes the vectors that InitialiseNodesAndLinks then
        // writes by index.
        BuildArrays(data);
        InitialiseNodesAndLinks(data);
    } catch (const std::exception&) {
        message = kInitialisingMessage;
        return;
    }

    // 6. Start-up.
    if (m_LinkCount > 0) {
        try {
            StartUp(data);
        } catch (const std::exception&) {
            message = kStartingFlowModelMessage;
            return;
        }
    }
    // This also runs for a network without links, for which StartUp is skipped, so the records
    // hold the initial node state in that case too.
    WriteState(data);
    m_Ready = true;
}

CUnsteadyEngine::~CUnsteadyEngine()
{
    // The lookup tables sit in the caller's curve records and were filled by ConvertUnits, so
    // those records must still exist when the engine is destroyed.
    for (int i = 0; i < m_CurveCount; ++i) m_Curves[i].m_Table.DeleteEntries();
}

// ---------------------------------------------------------------------------------------------
// Checks of the record indices

bool CUnsteadyEngine::CheckRecordIndices(const UnsteadyNetworkData& data) const
{
    // A count may be smaller than its vector, in which case the surplus records are ignored; it
    // may not be negative or larger.
    auto countFits = [](int count, std::size_t size) { return count >= 0 && static_cast<std::size_t>(count) <= size; };
    if (!countFits(m_NodeCount, data.m_Nodes.size()) || !countFits(m_LinkCount, data.m_Links.size()) ||
        !countFits(m_ConduitCount, data.m_Conduits.size()) || !countFits(m_OutfallCount, data.m_Outfalls.size()) ||
        !countFits(m_TransectCount, data.m_Transects.size()) ||
        !countFits(m_StructureCount, data.m_Structures.size()) ||
        !countFits(m_StorageCount, data.m_Storages.size()) || !countFits(m_CurveCount, data.m_Curves.size()) ||
        !countFits(m_OrificeCount, data.m_Orifices.size()) || !countFits(m_PumpCount, data.m_Pumps.size()) ||
        !countFits(m_OutletCount, data.m_Outlets.size()))
        return false;
    // Writing the test as a negated comparison also turns away NaN, for which every comparison is
    // false. Infinity passes the first half and is caught by isfinite.
    if (!(m_TimeStep > 0.0) || !std::isfinite(m_TimeStep)) return false;

    for (int i = 0; i < m_CurveCount; ++i) {
        const UnsteadyCurveRecord& curve = data.m_Curves[static_cast<std::size_t>(i)];
        // A curve without points may have null arrays. One with points needs both, as ConvertUnits
        // and ConvertStorage read m_X and m_Y without a further test.
        if (curve.m_PointCount < 0 || (curve.m_PointCount > 0 && (!curve.m_X || !curve.m_Y))) return false;
    }
    for (int i = 0; i < m_NodeCount; ++i) {
        const UnsteadyNodeRecord& node = data.m_Nodes[static_cast<std::size_t>(i)];
        switch (node.m_NodeType) {
        case kUnsteadyJunction:
            break;
        case kUnsteadyOutfall:
            if (!InRange(node.m_SubIndex, data.m_Outfalls, m_OutfallCount)) return false;
            break;
        case kUnsteadyStorage: {
            if (!InRange(node.m_SubIndex, data.m_Storages, m_StorageCount)) return false;
            const int curve = data.m_Storages[static_cast<std::size_t>(node.m_SubIndex)].m_CurveIndex;
            // A negative curve index is valid here and marks a functional storage, for which
            // ConvertStorage returns before it touches a table.
            if (curve >= 0 && !InRange(curve, data.m_Curves, m_CurveCount)) return false;
            break;
        }
        default:
            return false;
        }
    }
    for (int j = 0; j < m_LinkCount; ++j) {
        const UnsteadyLinkRecord& link = data.m_Links[static_cast<std::size_t>(j)];
        if (!InRange(link.m_UpstreamNode, data.m_Nodes, m_NodeCount) ||
            !InRange(link.m_DownstreamNode, data.m_Nodes, m_NodeCount))
            return false;
        switch (link.m_LinkType) {
        case kUnsteadyConduitLink: {
            if (!InRange(link.m_SubIndex, data.m_Conduits, m_ConduitCount)) return false;
            // Flows are divided by the barrel count in InitialiseNodesAndLinks and StartUp, so a
            // conduit needs at least one barrel.
            if (data.m_Conduits[static_cast<std::size_t>(link.m_SubIndex)].m_Barrels < 1) return false;
            // The transect index counts only for irregular sections; for other shapes it is
            // neither checked here nor used by SetUpLink.
            if (link.m_Section.m_Shape == kSectionIrregular &&
                !InRange(link.m_Section.m_TransectIndex, data.m_Transects, m_TransectCount))
                return false;
            break;
        }
        case kUnsteadyPumpLink: {
            if (!InRange(link.m_SubIndex, data.m_Pumps, m_PumpCount)) return false;
            // Unlike a storage or an outlet, a pump must have a curve: ConvertUnits and SetUpLink
            // index m_Curves with this value directly, so a negative index is refused.
            if (!InRange(data.m_Pumps[static_cast<std::size_t>(link.m_SubIndex)].m_CurveIndex, data.m_Curves,
                         m_CurveCount))
                return false;
            break;
        }
        case kUnsteadyOrificeLink:
            if (!InRange(link.m_SubIndex, data.m_Orifices, m_OrificeCount)) return false;
            break;
        case kUnsteadyStructureLink: {
            if (!InRange(link.m_SubIndex, data.m_Structures, m_StructureCount)) return false;
            const UnsteadyStructureRecord& s = data.m_Structures[static_cast<std::size_t>(link.m_SubIndex)];
            // Kinds 10 and 11 name another link, which has to be a conduit with a valid conduit
            // record. That link's own sub-index is tested here because the outer loop may not have
            // reached it yet.
            if (s.m_StructureKind == 10 || s.m_StructureKind == 11) {
                if (!InRange(s.m_LinkIndex, data.m_Links, m_LinkCount)) return false;
                const UnsteadyLinkRecord& pipe = data.m_Links[static_cast<std::size_t>(s.m_LinkIndex)];
                if (pipe.m_LinkType != kUnsteadyConduitLink ||
                    !InRange(pipe.m_SubIndex, data.m_Conduits, m_ConduitCount))
                    return false;
            }
            if (s.m_StructureKind == 8) {
                // The bypass link is optional and a negative index means none. The entries of
                // m_LinkedLinks are not optional, so each one must name an existing link.
                if (link.m_BypassLink >= 0 && !InRange(link.m_BypassLink, data.m_Links, m_LinkCount)) return false;
                if (s.m_LinkedLinkCount < 0 || !TablePresent(s.m_LinkedLinkCount, s.m_LinkedLinks)) return false;
                for (int k = 0; k < s.m_LinkedLinkCount; ++k)
                    if (!InRange(s.m_LinkedLinks[k], data.m_Links, m_LinkCount)) return false;
                if (!TablePresent(s.m_TableCount, s.m_ApproachFlows) || !TablePresent(s.m_TableCount, s.m_CapturedFlows))
                    return false;
            }
            // Which tables must be present depends on the kind. A count of zero or less passes
            // with null pointers. Kind 8 meets two of these tests, its own above and this one, so
            // the conditions are separate ifs and not a chain.
            if (s.m_StructureKind == 7 || s.m_StructureKind == 8)
                if (!TablePresent(s.m_SagTableCount, s.m_SagDepths) || !TablePresent(s.m_SagTableCount, s.m_SagCapacities))
                    return false;
            if (s.m_StructureKind == 6 || s.m_StructureKind == 16)
                if (!TablePresent(s.m_TableCount, s.m_TableHeads) || !TablePresent(s.m_TableCount, s.m_TableFlows))
                    return false;
            // Kind 14 is checked on the second head table, but it shares m_TableCount and
            // m_TableFlows with kinds 6 and 16.
            if (s.m_StructureKind == 14)
                if (!TablePresent(s.m_TableCount, s.m_SecondTableHeads) || !TablePresent(s.m_TableCount, s.m_TableFlows))
                    return false;
            break;
        }
        case kUnsteadyOutletLink: {
            if (!InRange(link.m_SubIndex, data.m_Outlets, m_OutletCount)) return false;
            const int curve = data.m_Outlets[static_cast<std::size_t>(link.m_SubIndex)].m_CurveIndex;
            if (curve >= 0 && !InRange(curve, data.m_Curves, m_CurveCount)) return false;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Unit conversion and link set-up

void CUnsteadyEngine::ConvertUnits(UnsteadyNetworkData& data, std::string& message)
{
    // L divides lengths, L * L areas and L * L * L volumes; Q divides flows. With L = 0.3048 an
    // invert level of 3.048 becomes 10. The results overwrite the input, so a second run over the
    // same records would divide them again.
    const float L = GetUnitFactor(3);
    const float Q = GetUnitFactor(9);

    // 1 to 3. Nodes, outfalls and storages.
    for (int i = 0; i < m_NodeCount; ++i) {
        UnsteadyNodeRecord& node = m_Nodes[i];
        // The invert level has to be converted before ConvertStorage is called for this node,
        // because that method multiplies it by L again to get back to the units of the curve.
        node.m_InvertLevel /= L;
        node.m_FullDepth /= L;
        node.m_SurchargeDepth /= L;
        node.m_InitialDepth /= L;
        node.m_PondedArea /= L * L;
        node.m_FullVolume /= L * L * L;
        if (node.m_NodeType == kUnsteadyOutfall) {
            UnsteadyOutfallRecord& outfall = m_Outfalls[node.m_SubIndex];
            outfall.m_FixedLevel /= L;
            node.m_OutfallLink = &outfall;
        } else if (node.m_NodeType == kUnsteadyStorage) {
            ConvertStorage(data, node);
        }
    }

    // 4. Links by type.
    for (int j = 0; j < m_LinkCount; ++j) {
        UnsteadyLinkRecord& link = m_Links[j];
        switch (link.m_LinkType) {
        case kUnsteadyPumpLink: {
            UnsteadyCurveRecord& curve = m_Curves[m_Pumps[link.m_SubIndex].m_CurveIndex];
            // The curve points are still in input units, so the converted invert is multiplied
            // back by L. The table then holds heights above the upstream invert: with an invert of
            // 10 and a point at 12.5, the entry is 2.5. This relies on the node loop having run
            // already.
            const double base = static_cast<double>(L) * m_Nodes[link.m_UpstreamNode].m_InvertLevel;
            // The table is emptied before it is filled, since AddEntry would otherwise add to
            // entries it already held.
            curve.m_Table.DeleteEntries();
            curve.m_Table.Init();
            for (int k = 0; k < curve.m_PointCount; ++k) curve.m_Table.AddEntry(curve.m_X[k] - base, curve.m_Y[k]);
            break;
        }
        case kUnsteadyConduitLink: {
            UnsteadyConduitRecord& conduit = m_Conduits[link.m_SubIndex];
            conduit.m_Length /= L;
            // A modified length of 1e-4 or less counts as not given and becomes the real length.
            // The length factor in SetUpLink is then 1, which leaves slope and roughness as they
            // are and keeps the division there away from zero.
            conduit.m_ModifiedLength = conduit.m_ModifiedLength > 1e-4f ? conduit.m_ModifiedLength / L : conduit.m_Length;
            link.m_UpstreamOffset /= L;
            link.m_DownstreamOffset /= L;
            // Conduits start without flow whatever the record says; InitialiseNodesAndLinks later
            // passes this zero to NormalDepth.
            link.m_InitialFlow = 0.0f;
            break;
        }
        case kUnsteadyStructureLink: {
            UnsteadyStructureRecord& s = m_Structures[link.m_SubIndex];
            const int kind = s.m_StructureKind;
            if (IsWeir(kind)) {
                s.m_WeirLength /= L;
                // The width is copied after the weir length has been divided, so both are in ft.
                // In the same way the converted crest is written back to m_CrestHeight, which then
                // equals the upstream offset.
                link.m_Section.m_MaxWidth = s.m_WeirLength;
                link.m_UpstreamOffset = s.m_CrestHeight / L;
                s.m_CrestHeight = link.m_UpstreamOffset;
                link.m_FlapGate = 0;
                s.m_EndContractions = 0.0f;
                s.m_SecondWeirCoefficient = 0.0f;
            } else if (kind == 4 || kind == 5 || kind > 15) {
                // Here only the offset receives the converted crest. m_CrestHeight itself stays in
                // input units for these kinds, with kind 16 as the one exception below, so code
                // that reads it has to know the kind.
                link.m_UpstreamOffset = s.m_CrestHeight / L;
                link.m_Section.m_FullDepth /= L;
                link.m_Section.m_FullArea /= L * L;
                // The hydro-brake's outlet level is a level like every other: in ft from here on.
                if (kind == 16) s.m_CrestHeight /= L;
            }
            if (kind == 10) s.m_CapacityCap /= Q;
            // This stands after the branches because they may still change the upstream offset.
            // Both ends of a structure link therefore share one offset, which SetUpLink uses for
            // both end nodes.
            link.m_DownstreamOffset = link.m_UpstreamOffset;
            break;
        }
        case kUnsteadyOrificeLink:
            link.m_Section.m_FullDepth /= L;
            link.m_Section.m_MaxWidth /= L;
            link.m_Section.m_FullArea /= L * L;
            link.m_UpstreamOffset /= L;
            link.m_DownstreamOffset /= L;
            break;
        default:
            break;
        }
    }

    // 5. Link set-up.
    for (int j = 0; j < m_LinkCount; ++j) SetUpLink(data, j);

    // 6. Checks.
    for (int i = 0; i < m_NodeCount; ++i) {
        const UnsteadyNodeRecord& node = m_Nodes[i];
        // The limit is the full depth, possibly raised by the links, plus the surcharge depth.
        // With 5 and 1, an initial depth of 6 passes and 6.5 fails. A table error found in the
        // next loop replaces this text.
        if (node.m_InitialDepth > node.m_FullDepth + node.m_SurchargeDepth) message = kStartCheckMessage;
    }
    for (int i = 0; i < m_CurveCount; ++i) {
        std::string tableMessage;
        m_Curves[i].m_Table.CheckIncreasing(tableMessage);
        if (!tableMessage.empty()) {
            // Only the first curve that fails is reported.
            message = tableMessage;
            break;
        }
    }
}

// Links a storage node with its record and rebuilds the curve's table in input units, either as
// areas by depth or, from stored volumes, as layers of constant area. Node and storage point at
// each other afterwards, so neither record may move.
void CUnsteadyEngine::ConvertStorage(UnsteadyNetworkData&, UnsteadyNodeRecord& node)
{
    UnsteadyStorageRecord& storage = m_Storages[node.m_SubIndex];
    node.m_StorageLink = &storage;
    storage.m_Node = &node;
    if (storage.m_CurveIndex < 0) return;   // functional storage, evaluated in SI
    UnsteadyCurveRecord& curve = m_Curves[storage.m_CurveIndex];
    storage.m_Curve = &curve;
    CLookupTable& table = curve.m_Table;
    table.DeleteEntries();
    table.Init();
    const int n = curve.m_PointCount;
    // An empty curve keeps its empty table; going on would read x[0], which does not exist.
    if (n == 0) return;
    const float* x = curve.m_X;
    const float* y = curve.m_Y;

    if (table.m_TypeCode != CLookupTable::kStorageVolumes) {
        // Levels and areas: depth (m) above the first level, and the area.
        for (int k = 0; k < n; ++k) table.AddEntry(static_cast<double>(x[k]) - x[0], y[k]);
        return;
    }

    // Stored volumes by level become a step profile of layer areas (m² over depth in m), each layer
    // after the first starting a gap of 1 mm above the one below.
    constexpr double kLayerGap = 0.001;
    // Levels that lie within a gap of the level before hold one volume, the last one given: a layer
    // without height would have an infinite area.
    std::vector<double> levels{x[0]};
    std::vector<double> volumes{y[0]};
    for (int k = 1; k < n; ++k) {
        // The distance is measured from the level that was kept, not from the last one read.
        // Levels 10, 10.0006 and 10.0012 give two entries: the second merges into 10, the third
        // lies 0.0012 above 10 and is kept.
        if (std::fabs(static_cast<double>(x[k]) - levels.back()) < kLayerGap) {
            volumes.back() = y[k];
        } else {
            levels.push_back(x[k]);
            volumes.push_back(y[k]);
        }
    }
    // The volume stored at the first level lies below it: in the shaft under the table when the
    // table starts above the node's invert (1 m² when the table starts empty), else in a bottom layer
    // one gap thick, on which the first layer stands.
    const double invert = static_cast<double>(GetUnitFactor(3)) * node.m_InvertLevel;
    const double firstVolume = std::max(0.0, volumes[0]);
    double depth = 0.0;
    if (levels[0] - invert > kLayerGap) {
        const double shaftTop = levels[0] - invert - kLayerGap;
        // Worked example: invert 10, first level 12 and first volume 4 give a shaft top of 1.999
        // and an area of 4 / 1.999, about 2.001. The first layer then starts at depth 2, one gap
        // above the shaft.
        const double shaftArea = firstVolume > 0.0 ? firstVolume / shaftTop : 1.0;
        table.AddEntry(0.0, shaftArea);
        table.AddEntry(shaftTop, shaftArea);
        depth = levels[0] - invert;
    } else if (firstVolume > 0.0) {
        // A first volume of 0.5 becomes an area of 500 over 0.001 of depth, which again makes 0.5.
        // With no first volume nothing is added, and the layers start at depth 0.
        table.AddEntry(0.0, firstVolume / kLayerGap);
        table.AddEntry(kLayerGap, firstVolume / kLayerGap);
        depth = kLayerGap;
    }
    for (std::size_t k = 1; k < levels.size(); ++k) {
        const double height = levels[k] - levels[k - 1];
        // The merging above keeps the height from being zero. A volume that falls with rising
        // level would give a negative area and is held at 0.
        const double area = std::max(0.0, (volumes[k] - volumes[k - 1]) / height);
        // Levels 10, 11 and 12 with volumes 0, 5 and 15 over an invert of 10 give area 5 from 0 to
        // 1, then area 10 from 1.001 to 2.001. The gap keeps two areas from sharing one depth, but
        // depths drift upwards by 1 mm for each layer after the first.
        if (k > 1) depth += kLayerGap;
        table.AddEntry(depth, area);
        depth += height;
        table.AddEntry(depth, area);
    }
}

// Connects a link with the records it uses, derives the fixed quantities of its type and finally
// deepens its end nodes. It expects converted records, and it has to run before BuildArrays, which
// copies the results.
void CUnsteadyEngine::SetUpLink(UnsteadyNetworkData& data, int j)
{
    UnsteadyLinkRecord& link = m_Links[j];
    link.m_Nodes = m_Nodes;
    link.m_Links = m_Links;
    const float Q = GetUnitFactor(9);
    switch (link.m_LinkType) {
    case kUnsteadyConduitLink: {
        UnsteadyConduitRecord& conduit = m_Conduits[link.m_SubIndex];
        UnsteadyCrossSection& section = link.m_Section;
        link.m_ConduitRecord = &conduit;
        // The section's pointers are set before BuildArrays copies the section into m_Sections.
        section.m_Conduit = &conduit;
        section.m_OwnerLink = &link;
        if (section.m_Shape == kSectionIrregular) {
            UnsteadyTransectRecord& transect = m_Transects[section.m_TransectIndex];
            section.m_Transect = &transect;
            // The transect's dimensions are taken over without division by L, and the full depth
            // is later added to offsets in ft, so they must arrive in ft. They replace whatever
            // the section held, and the roughness comes from the transect's main channel.
            section.m_FullDepth = transect.m_FullDepth;
            section.m_MaxWidth = transect.m_MaxWidth;
            section.m_FullArea = transect.m_FullArea;
            section.m_FullRadius = transect.m_FullRadius;
            section.m_FullSectionFactor = section.m_FullArea * std::pow(section.m_FullRadius, 2.0f / 3.0f);
            section.m_MaxSectionFactor = section.m_FullSectionFactor;
            conduit.m_Roughness = transect.m_MainChannelN;
        }
        // 1. Slope, with a fall of at least 0.01 ft.
        float fall = m_Nodes[link.m_UpstreamNode].m_InvertLevel + link.m_UpstreamOffset -
                     m_Nodes[link.m_DownstreamNode].m_InvertLevel - link.m_DownstreamOffset;
        // Small falls of either sign become +0.01, so a fall of -0.005 over 100 ft gives a slope
        // of 0.0001. A larger adverse fall keeps its negative sign, which is why m_Beta takes the
        // absolute value of the slope.
        if (std::fabs(fall) < 0.01f) fall = 0.01f;
        conduit.m_Slope = fall / conduit.m_Length;
        // 2, 3. The length factor and the roughness.
        const float f = conduit.m_Length / conduit.m_ModifiedLength;
        conduit.m_Slope /= f;
        // Dividing n by the root of f balances the division of the slope by f: in m_Beta the
        // factor cancels. With f = 0.25 the root of the slope and n both double, so the full flow
        // does not depend on the modified length.
        const float n = conduit.m_Roughness / std::sqrt(f);
        conduit.m_RoughnessFactor = kGravity * (n / 1.486f) * (n / 1.486f);
        // 4, 5.
        conduit.m_Beta = section.m_Shape != kSectionNone ? 1.486f * std::sqrt(std::fabs(conduit.m_Slope)) / n : 0.0f;
        link.m_FullFlow = section.m_FullSectionFactor * conduit.m_Beta;
        conduit.m_MaxFlow = section.m_MaxSectionFactor * conduit.m_Beta;
        // 6.
        conduit.m_HasLosses = link.m_EntryLoss != 0.0f || link.m_ExitLoss != 0.0f || link.m_AverageLoss != 0.0f;
        break;
    }
    case kUnsteadyPumpLink: {
        UnsteadyPumpRecord& pump = m_Pumps[link.m_SubIndex];
        UnsteadyCurveRecord& curve = m_Curves[pump.m_CurveIndex];
        link.m_PumpRecord = &pump;
        link.m_Curve = &curve;
        pump.m_PumpType = curve.m_Table.m_TypeCode - 4;
        link.m_Section.m_FullDepth = 0.0f;
        // The flow is read from the raw point, which is still in input units, and so is divided by
        // Q here. A curve without points gives 0.
        pump.m_MaxFlow = curve.m_PointCount > 0 ? curve.m_Y[curve.m_PointCount - 1] / Q : 0.0f;
        break;
    }
    case kUnsteadyOrificeLink: {
        UnsteadyOrificeRecord& orifice = m_Orifices[link.m_SubIndex];
        link.m_OrificeRecord = &orifice;
        const float area = link.m_Section.m_FullArea;
        // The flow at full opening per unit of area; an orifice without area gets 0 instead of a
        // division by zero.
        orifice.m_WeirTransitionCoefficient = area > 0.0f ? OrificeFlowAtFullOpening(j) / area : 0.0f;
        break;
    }
    case kUnsteadyStructureLink: {
        UnsteadyStructureRecord& s = m_Structures[link.m_SubIndex];
        link.m_StructureRecord = &s;
        s.m_OwnerLink = &link;
        s.m_Links = m_Links;
        s.m_Conduits = m_Conduits;
        s.m_Nodes = m_Nodes;
        const int kind = s.m_StructureKind;
        if (((kind == 0 || kind == 1) && link.m_Section.m_Shape == kSectionOpenRectangular) || kind == 2 || kind == 3) {
            if (kind == 0 || kind == 1) s.m_SideSlope = 0.0f;
            const float depth = link.m_Section.m_FullDepth;
            // The coefficient is chosen so that C * A * sqrt(2 * g * h), with h the full depth,
            // equals the weir flow at that same head. The two formulas then meet where the opening
            // is just full. A zero depth or area gives a coefficient of 0.
            const float denominator = std::sqrt(kTwiceGravity * depth) * link.m_Section.m_FullArea;
            s.m_DischargeCoefficient = denominator > 0.0f ? WeirFlowForHead(j, depth) / denominator : 0.0f;
            s.m_WorkingFields[0] = s.m_WorkingFields[1] = 0.0f;
        } else if (kind != 6) {
            // Weirs of kind 0 or 1 whose section is not open rectangular also end up here. Kind 6
            // keeps the working field it came with.
            s.m_WorkingFields[0] = 200.0f;
        }
        break;
    }
    case kUnsteadyOutletLink: {
        UnsteadyOutletRecord& outlet = m_Outlets[link.m_SubIndex];
        link.m_OutletRecord = &outlet;
        // Without a curve the link's m_Curve is left as it was, so m_CurveIndex decides whether it
        // may be used.
        if (outlet.m_CurveIndex >= 0) link.m_Curve = &m_Curves[outlet.m_CurveIndex];
        break;
    }
    default:
        break;
    }
    (void)data;

    // The end nodes are at least as deep as the link reaches into them.
    const float fullDepth = link.m_Section.m_FullDepth;
    // Taking the maximum makes the result independent of the order of the links. A node 3 ft deep
    // with a 4 ft pipe entering 0.5 ft above its invert becomes 4.5 ft deep. Storage nodes keep
    // their given depth.
    UnsteadyNodeRecord& upstream = m_Nodes[link.m_UpstreamNode];
    UnsteadyNodeRecord& downstream = m_Nodes[link.m_DownstreamNode];
    if (upstream.m_NodeType != kUnsteadyStorage)
        upstream.m_FullDepth = std::max(upstream.m_FullDepth, fullDepth + link.m_UpstreamOffset);
    if (downstream.m_NodeType != kUnsteadyStorage)
        downstream.m_FullDepth = std::max(downstream.m_FullDepth, fullDepth + link.m_DownstreamOffset);
}

// ---------------------------------------------------------------------------------------------
// The engine's arrays and the initial state

void CUnsteadyEngine::BuildArrays(const UnsteadyNetworkData&)
{
    const auto nodes = static_cast<std::size_t>(m_NodeCount);
    const auto links = static_cast<std::size_t>(m_LinkCount);

    m_NodeType.assign(nodes, 0);
    // The value -1 marks a node that is not a storage.
    m_NodeStorage.assign(nodes, -1);
    m_SurfaceAreaMemory.assign(nodes, SurfaceAreaMemory{});
    for (auto* v : {&m_Invert, &m_FullDepth, &m_SurchargeDepth, &m_PondedArea, &m_CrownLevel, &m_FullVolume, &m_Depth,
                    &m_OldDepth, &m_Volume, &m_OldVolume, &m_StepStartVolume, &m_Inflow, &m_Outflow, &m_Overflow,
                    &m_LastOverflow, &m_NewLateralFlow, &m_OldNetInflow, &m_LateralInflow})
        v->assign(nodes, 0.0f);
    m_BypassOverflow.assign(nodes, 0);
    m_OnGradeSurface.assign(nodes, 0);
    m_NodeOutfallVolume.assign(nodes, 0.0);
    m_Account.assign(nodes, 0.0);
    m_Held.assign(nodes, 0.0);
    m_Owed.assign(nodes, 0.0);
    m_CorrectionDepth.assign(nodes, 0.0);
    m_AccountGain.assign(nodes, 0.0);
    // Every node's account starts out stale; ReadInputs sets the mark again when depth or volume
    // was changed from outside.
    m_AccountStale.assign(nodes, 1);
    m_NonOutfallNodes.clear();
    m_Chambers.clear();
    for (std::size_t i = 0; i < nodes; ++i) {
        const UnsteadyNodeRecord& node = m_Nodes[i];
        m_NodeType[i] = static_cast<std::uint8_t>(node.m_NodeType);
        if (node.m_NodeType == kUnsteadyStorage) m_NodeStorage[i] = node.m_SubIndex;
        if (node.m_NodeType != kUnsteadyOutfall) m_NonOutfallNodes.push_back(static_cast<int>(i));
        m_Invert[i] = node.m_InvertLevel;
        m_FullDepth[i] = node.m_FullDepth;
        m_SurchargeDepth[i] = node.m_SurchargeDepth;
        m_PondedArea[i] = node.m_PondedArea;
        m_BypassOverflow[i] = node.m_BypassOverflow != 0;
        m_LateralInflow[i] = node.m_LateralInflow;
        m_LastOverflow[i] = node.m_LastOverflow;
        // The separate storage of a basin with a high-early-discharge arrangement keeps its own
        // mass balance.
        if (node.m_NodeType == kUnsteadyStorage && node.m_Owner) {
            // The owner may be an object of another class; the cast then gives null and the node
            // gets no chamber.
            const auto* basin = dynamic_cast<const CDetentionBasin*>(node.m_Owner);
            if (basin && basin->m_HighEarlyDischarge) {
                Chamber chamber;
                chamber.node = static_cast<int>(i);
                chamber.basin = basin;
                m_Chambers.push_back(std::move(chamber));
            }
        }
    }

    m_LinkType.assign(links, 0);
    m_Upstream.assign(links, 0);
    m_Downstream.assign(links, 0);
    m_Sections.assign(links, UnsteadyCrossSection{});
    for (auto* v : {&m_ClosedShape, &m_FlapGate, &m_Closed, &m_InletControl, &m_HasLosses, &m_FlowClass, &m_Bypassed})
        v->assign(links, 0);
    for (auto* v : {&m_UpstreamOffset, &m_DownstreamOffset, &m_EntryLoss, &m_ExitLoss, &m_AverageLoss, &m_Setting,
                    &m_OldFlow, &m_NewFlow, &m_NewDepth, &m_NewVolume, &m_FullFlow, &m_Froude, &m_Length,
                    &m_ModifiedLength, &m_RoughnessFactor, &m_Slope, &m_Beta, &m_Area, &m_DownstreamHead,
                    &m_FlowPerBarrel})
        v->assign(links, 0.0f);
    m_Barrels.assign(links, 1.0f);
    m_UpstreamPart.assign(links, 0.0f);
    m_DownstreamPart.assign(links, 0.0f);
    m_PartsHeldBy.assign(links, 0);
    for (auto* v : {&m_LastUpstreamPart, &m_LastDownstreamPart, &m_LastUpstreamDepth, &m_LastDownstreamDepth})
        v->assign(links, 0.0);
    m_LastPartsTaken.assign(links, 0);
    m_HeldEndDepth.assign(links, -2.0f);
    m_EndDepthMemory.assign(links, EndDepthMemory{});
    m_SectionReadings.assign(links, SectionReadings{});
    m_EntranceFlowMemory.assign(links, EntranceFlowMemory{});
    m_FrictionPowerMemory.assign(links, FrictionPowerMemory{});
    m_FullDepthPower.assign(links, 0.0f);
    // One flat array holds kCriticalFlowSteps values per link, so the row of link j starts at j *
    // kCriticalFlowSteps.
    m_CriticalFlowSteps.assign(links * kCriticalFlowSteps, 0.0);
    m_CriticalFlowStepsRise.assign(links, 0);
    m_ConduitLinks.clear();
    m_OtherLinks.clear();
    m_OutfallLinks.clear();
    m_IrregularLinks.clear();
    for (std::size_t j = 0; j < links; ++j) {
        const UnsteadyLinkRecord& link = m_Links[j];
        const int index = static_cast<int>(j);
        m_LinkType[j] = static_cast<std::uint8_t>(link.m_LinkType);
        m_Upstream[j] = link.m_UpstreamNode;
        m_Downstream[j] = link.m_DownstreamNode;
        m_UpstreamOffset[j] = link.m_UpstreamOffset;
        m_DownstreamOffset[j] = link.m_DownstreamOffset;
        // The section is copied, so a later change to the record's section does not reach the
        // engine.
        m_Sections[j] = link.m_Section;
        m_ClosedShape[j] = IsClosedSection(link.m_Section);
        m_EntryLoss[j] = link.m_EntryLoss;
        m_ExitLoss[j] = link.m_ExitLoss;
        m_AverageLoss[j] = link.m_AverageLoss;
        m_FlapGate[j] = link.m_FlapGate != 0;
        m_InletControl[j] = link.m_InletControl != 0;
        m_Setting[j] = link.m_Setting;
        m_FullFlow[j] = link.m_FullFlow;
        const bool conduit = link.m_LinkType == kUnsteadyConduitLink;
        if (conduit) {
            const UnsteadyConduitRecord& c = m_Conduits[link.m_SubIndex];
            m_Barrels[j] = static_cast<float>(c.m_Barrels);
            m_Length[j] = c.m_Length;
            m_ModifiedLength[j] = c.m_ModifiedLength;
            m_RoughnessFactor[j] = c.m_RoughnessFactor;
            m_Slope[j] = c.m_Slope;
            m_Beta[j] = c.m_Beta;
            m_HasLosses[j] = c.m_HasLosses;
            m_FullDepthPower[j] = std::pow(m_Sections[j].m_FullDepth * kFootInMetres, 0.3f);
        }
        if (conduit)
            m_CriticalFlowStepsRise[j] =
                FillCriticalFlowSteps(m_Sections[j], m_CriticalFlowSteps.data() + j * kCriticalFlowSteps);
        // Each link enters exactly one of the two lists. A conduit without a shape goes to
        // m_OtherLinks although its type is still conduit, so code that tests m_LinkType will
        // still treat it as one.
        if (conduit && link.m_Section.m_Shape != kSectionNone) m_ConduitLinks.push_back(index);
        else m_OtherLinks.push_back(index);
        if (conduit && link.m_Section.m_Shape == kSectionIrregular) m_IrregularLinks.push_back(index);
        if (m_Nodes[link.m_UpstreamNode].m_NodeType == kUnsteadyOutfall ||
            m_Nodes[link.m_DownstreamNode].m_NodeType == kUnsteadyOutfall)
            m_OutfallLinks.push_back(index);
        // The chambers were collected in the node loop, which therefore has to run before this
        // one.
        for (Chamber& chamber : m_Chambers) {
            if (link.m_UpstreamNode == chamber.node) chamber.upstreamOf.push_back(index);
            if (link.m_DownstreamNode == chamber.node) chamber.downstreamOf.push_back(index);
        }
    }

    // The work arrays.
    m_NodeConverged.assign(nodes, 0);
    m_OldSurfaceArea.assign(nodes, 0.0);
    m_NewSurfaceArea.assign(nodes, 0.0);
    m_OwnArea.assign(nodes, 0.0);
    m_SeeksAccount.assign(nodes, 0);
    m_HeldArea.assign(nodes, 0.0);
    m_UpstreamContribution.assign(links, 0.0);
    m_DownstreamContribution.assign(links, 0.0);
}

void CUnsteadyEngine::InitialiseNodesAndLinks(UnsteadyNetworkData&)
{
    for (int i = 0; i < m_NodeCount; ++i) {
        // The crown starts at the invert, and StartUp raises it to the highest conduit crown. A
        // node that no conduit touches keeps its invert level.
        m_CrownLevel[i] = m_Invert[i];
        m_OldDepth[i] = m_Depth[i] = m_Nodes[i].m_InitialDepth;
        m_FullVolume[i] = 0.0f;
        // The full volume is in place before the volume at the starting depth is worked out.
        m_FullVolume[i] = NodeVolumeAtDepth(i, m_FullDepth[i]);
        m_Volume[i] = m_OldVolume[i] = NodeVolumeAtDepth(i, m_Depth[i]);
        m_NewLateralFlow[i] = 0.0f;
    }
    for (int j = 0; j < m_LinkCount; ++j) {
        m_OldFlow[j] = m_NewFlow[j] = m_Links[j].m_InitialFlow;
        m_NewDepth[j] = 0.0f;
        m_NewVolume[j] = 0.0f;
        m_Closed[j] = 0;
        // NormalDepth gets the flow of a single barrel. Links of other types keep depth 0.
        if (m_LinkType[j] == kUnsteadyConduitLink) m_NewDepth[j] = NormalDepth(j, m_Links[j].m_InitialFlow / m_Barrels[j]);
    }
}

void CUnsteadyEngine::StartUp(UnsteadyNetworkData&)
{
    // 1.
    std::fill(m_Inflow.begin(), m_Inflow.end(), 0.0f);
    m_VariableStep = 0.0f;
    // 2.
    const float L = GetUnitFactor(3);
    // A given setting is an area in input units and is divided by L * L; the default is already in
    // square feet.
    m_MinSurfaceArea = m_MinSurfaceAreaSetting != 0.0f ? m_MinSurfaceAreaSetting / (L * L) : 12.566f;
    // 3. The work arrays are made with the other arrays, cleared.
    // 4.
    for (int i = 0; i < m_NodeCount; ++i) {
        m_Inflow[i] = m_NewLateralFlow[i];
        m_Outflow[i] = 0.0f;
        m_Volume[i] = NodeVolumeAtDepth(i, m_Depth[i]);
    }
    // 5.
    for (int j = 0; j < m_LinkCount; ++j) {
        if (m_LinkType[j] != kUnsteadyConduitLink) continue;
        m_FlowPerBarrel[j] = m_NewFlow[j] / m_Barrels[j];
        m_Area[j] = static_cast<float>(SectionAreaAtDepth(m_Sections[j], m_NewDepth[j]));
        // The volume covers all barrels and uses the real length, not the modified one: 2 ft² over
        // 100 ft in 3 barrels makes 600 ft³.
        m_NewVolume[j] = m_Area[j] * m_Length[j] * m_Barrels[j];
        const float fullDepth = m_Sections[j].m_FullDepth;
        const int n1 = m_Upstream[j];
        const int n2 = m_Downstream[j];
        // An invert of 10, an offset of 0.5 and a full depth of 2 give a crown of 12.5; of several
        // conduits the highest counts.
        m_CrownLevel[n1] = std::max(m_CrownLevel[n1], m_Invert[n1] + m_UpstreamOffset[j] + fullDepth);
        m_CrownLevel[n2] = std::max(m_CrownLevel[n2], m_Invert[n2] + m_DownstreamOffset[j] + fullDepth);
    }
}

// ---------------------------------------------------------------------------------------------
// Exchange with the records

void CUnsteadyEngine::ReadInputs(const UnsteadyNetworkData&)
{
    for (int i = 0; i < m_NodeCount; ++i) {
        const UnsteadyNodeRecord& node = m_Nodes[i];
        m_LateralInflow[i] = node.m_LateralInflow;
        m_LastOverflow[i] = node.m_LastOverflow;
        // A depth set from outside (a basin's own balance) replaces the water the node held.
        if (m_Depth[i] != node.m_Depth || m_Volume[i] != node.m_Volume) m_AccountStale[i] = 1;
        // The copy must follow the comparison above, which would otherwise find no difference.
        // Exact comparison works because WriteNodeExchange hands out these same values, so an
        // untouched record matches.
        m_Depth[i] = node.m_Depth;
        m_Volume[i] = node.m_Volume;
        m_BypassOverflow[i] = node.m_BypassOverflow != 0;
    }
}

// The method is const for the engine but changes the caller's records through m_Nodes. ReadInputs
// takes depth, volume, last overflow and the bypass mark back from here; the overflow goes
// outwards only.
void CUnsteadyEngine::WriteNodeExchange() const
{
    for (int i = 0; i < m_NodeCount; ++i) {
        UnsteadyNodeRecord& node = m_Nodes[i];
        node.m_Volume = m_Volume[i];
        node.m_Overflow = m_Overflow[i];
        node.m_Depth = m_Depth[i];
        node.m_LastOverflow = m_LastOverflow[i];
        node.m_BypassOverflow = m_BypassOverflow[i];
    }
}

void CUnsteadyEngine::WriteState(UnsteadyNetworkData&) const
{
    WriteNodeExchange();
    for (int i = 0; i < m_NodeCount; ++i) {
        UnsteadyNodeRecord& node = m_Nodes[i];
        node.m_FullDepth = m_FullDepth[i];
        node.m_CrownLevel = m_CrownLevel[i];
        node.m_Inflow = m_Inflow[i];
        node.m_Outflow = m_Outflow[i];
        node.m_OldVolume = m_OldVolume[i];
        node.m_StepStartVolume = m_StepStartVolume[i];
        node.m_FullVolume = m_FullVolume[i];
        node.m_OldDepth = m_OldDepth[i];
        node.m_NewLateralFlow = m_NewLateralFlow[i];
        node.m_OldNetInflow = m_OldNetInflow[i];
    }
    for (int j = 0; j < m_LinkCount; ++j) {
        UnsteadyLinkRecord& link = m_Links[j];
        link.m_OldFlow = m_OldFlow[j];
        link.m_NewFlow = m_NewFlow[j];
        link.m_NewDepth = m_NewDepth[j];
        link.m_NewVolume = m_NewVolume[j];
        link.m_Froude = m_Froude[j];
        link.m_FlowClass = m_FlowClass[j];
        link.m_Closed = m_Closed[j];
        // Pumps, orifices, structures and outlets have no conduit record, and their m_SubIndex
        // counts in another array, so the type must be tested before m_Conduits is indexed.
        if (m_LinkType[j] == kUnsteadyConduitLink) {
            UnsteadyConduitRecord& conduit = m_Conduits[link.m_SubIndex];
            conduit.m_Area = m_Area[j];
            conduit.m_DownstreamHead = m_DownstreamHead[j];
            conduit.m_FlowPerBarrel = m_FlowPerBarrel[j];
        }
    }
}
