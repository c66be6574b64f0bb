// The pit in the unsteady model (its surface node, pit node, inlet structure and pond storage) and
// its rows and records in the exchange formats: spreadsheet data and results rows, XML, MapInfo and
// shapefile.

#include "structures/Pit.h"
#include "structures/PondStorage.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/MapTransform.h"
#include "app/TextRoutines.h"
#include "conveyance/Pipe.h"
#include "exchange/gis/DBField.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Shapelist.h"
#include "overflow/Orifice.h"
#include "overflow/OverflowRoute.h"
#include "overflow/Weir.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/Globals.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159;
// The longest step series a storm may ask a sag pit to keep.
constexpr double kMaxStepSeriesLength = 10000000.0;

bool LiteModel()
{
    return g_UnsteadyHydraulics != 0 && g_LiteHydraulics != 0;
}

// With two or more storms the index is the one just past the storms' own: three storms use 0 to 2
// and this gives 3. A single storm is its own worst case at index 0.
int WorstCaseEntry()
{
    return g_RunStormCount >= 2 ? g_RunStormCount : 0;
}

// Accepts null and returns null for anything but a pipe, so callers can pass a link without
// testing it first.
const CPipe* AsPipe(const CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(link) : nullptr;
}

// Full area of one barrel (m²).
float BarrelArea(const CPipe& pipe)
{
    if (pipe.m_Shape == CPipe::kShapeRectangular) return pipe.m_Height * pipe.m_Width;
    // The diameter is in millimetres, hence the divisor of 4 times 1,000,000; a rectangular
    // section is already in metres. A diameter of 375 gives 3.14159 * 140625 / 4000000, about
    // 0.110 m².
    const double d = pipe.m_Diameter;
    return static_cast<float>(kPi * d * d / 4000000.0);
}

// Covers a result vector that is empty or shorter than the storm count, so the callers need no
// size test of their own.
float ValueAt(const std::vector<float>& values, std::size_t index, float fallback)
{
    return index < values.size() ? values[index] : fallback;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The unsteady model

void CPit::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // The base class must go first, as it supplies the surface node that this method extends. Each
    // further record is taken at the current counter, its index is kept in the pit for later
    // calls, and the counter is then raised. Several records receive pointers into vectors of the
    // pit and of the data base, so those vectors must not be resized or replaced while the model
    // uses them.
    Node::AddToHydraulicModel(copyIndex, data, counters);
    const int surfaceIndex = m_ModelIndices.node;
    if (surfaceIndex < 0) return;

    const bool lite = LiteModel();
    const bool sag = m_PitKind == kSag;
    const float surface = SurfaceLevelForRun();
    const CPipe* outlet = AsPipe(m_OutgoingLink);
    const CPipe* twin = AsPipe(m_TwinPipe);
    const CConveyance* device = GetDeviceLink();
    const bool hasRoutes = !m_OutgoingRoutes.IsEmpty();
    const float fullVolume = FullPondVolume();
    const float fullDepth = m_FullDepth;

    UnsteadyNodeRecord& surfaceNode = data.NodeAt(surfaceIndex);
    // Under a bolted lid the lite model puts the surface node 100 m above the ground, so 12.5
    // becomes 112.5. The lite block near the end measures the pit node's full depth up to this
    // raised level.
    surfaceNode.m_InvertLevel = lite && BoltDownLid() ? surface + 100.0f : surface;

    // Twice the full area of all outlet barrels, or 1 without an outlet pipe. Two barrels of 375
    // mm give 2 * 0.110 * 2, about 0.44 m². It serves as the ponded area of the pit node and, when
    // there are overflow routes, of a surface node that is not a sag.
    const float b = outlet ? 2.0f * BarrelArea(*outlet) * static_cast<float>(outlet->m_Barrels) : 1.0f;

    // The pit node, at the lowest of the outlets.
    const int pitIndex = counters.nodes;
    UnsteadyNodeRecord& pitNode = data.NodeAt(pitIndex);
    CopyUnsteadyName(pitNode.m_Name, m_Name);
    // Without an outlet pipe the search for the lowest level starts at the surface, so a twin pipe
    // or device can still lower it.
    float invert = outlet ? outlet->m_UpstreamInvert : surface;
    if (twin) invert = std::min(invert, twin->m_UpstreamInvert);
    // The static_cast relies on GetDeviceLink returning links derived from COverflowRoute.
    if (device) invert = std::min(invert, static_cast<const COverflowRoute*>(device)->m_CrestLevel);
    pitNode.m_InvertLevel = invert;
    // The lite block further down replaces this depth with the real distance to the surface node.
    pitNode.m_FullDepth = 9999.0f;
    pitNode.m_SurchargeDepth = 0.0f;
    pitNode.m_InitialDepth = 0.0f;
    pitNode.m_NodeType = kUnsteadyJunction;
    pitNode.m_PondedArea = b;
    m_ModelIndices.secondNode = pitIndex;
    ++counters.nodes;

    // The inlet, from the surface node to the pit node.
    const int linkIndex = counters.links;
    const int structureIndex = counters.structures;
    UnsteadyLinkRecord& link = data.SetUpStructureLink(linkIndex, structureIndex, m_Name, surfaceIndex, pitIndex);
    link.m_FlapGate = 0;
    link.m_BypassLink = -1;
    m_ModelIndices.link = linkIndex;
    ++counters.links;

    UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
    CopyUnsteadyName(structure.m_Name, m_Name);
    m_ModelIndices.structure = structureIndex;
    ++counters.structures;

    // The tables are the data base's own arrays.
    const CPitSize* size = GetPitSize();
    // The count is that of the shorter column, so no index reaches past either array. Without a
    // size the fields are left as they are. The pointers become invalid if the data base's family
    // list is replaced, as a cancelled edit does.
    auto setSagTable = [&]() {
        if (!size) return;
        structure.m_SagTableCount =
            static_cast<std::int32_t>(std::min(size->m_SagDepth.size(), size->m_SagCapacity.size()));
        structure.m_SagDepths = size->m_SagDepth.data();
        structure.m_SagCapacities = size->m_SagCapacity.data();
    };

    if (sag) {
        structure.m_StructureKind = 7;
        setSagTable();

        // A sag pit's surface node is a storage. When the node part took it for an outfall (a pit
        // without an outlet), that outfall's place is given back so no outfall record stays empty.
        if (surfaceNode.m_NodeType == kUnsteadyOutfall && m_ModelIndices.outfall == counters.outfalls - 1)
            --counters.outfalls;
        const int storageIndex = counters.storages;
        UnsteadyStorageRecord& storage = data.StorageAt(storageIndex);
        // For a sag pit this index now names a storage record, so it has to be read together with
        // the node type.
        m_ModelIndices.outfall = storageIndex;
        ++counters.storages;
        surfaceNode.m_NodeType = kUnsteadyStorage;
        surfaceNode.m_SubIndex = storageIndex;
        surfaceNode.m_FullDepth = fullDepth;
        // The full depth has to reach at least the start of the lowest overflow route. With the
        // surface at 10.0, a full depth of 0.2 and the lowest route at 10.35, the node gets 0.35.
        // If the list holds null entries alone, lowest stays at its start value and the depth is
        // not touched.
        if (hasRoutes) {
            surfaceNode.m_SurchargeDepth = 2.0f;
            float lowest = std::numeric_limits<float>::max();
            for (const CConveyance* route : m_OutgoingRoutes)
                if (route) lowest = std::min(lowest, route->m_UpstreamInvert);
            if (lowest < std::numeric_limits<float>::max())
                surfaceNode.m_FullDepth = std::max(surfaceNode.m_FullDepth, lowest - surface);
        } else {
            surfaceNode.m_SurchargeDepth = 0.0f;
        }
        // A pond table becomes a curve that points straight at the pit's two vectors, with the
        // shorter one giving the count. A pond without a table takes no curve record and leaves
        // the curve counter alone.
        if (m_HasPondTable) {
            const int curveIndex = counters.curves;
            UnsteadyCurveRecord& curve = data.CurveAt(curveIndex);
            curve.m_Table.m_TypeCode = CLookupTable::kStorageAreas;
            curve.m_X = m_PondElevations.data();
            curve.m_Y = m_PondAreas.data();
            curve.m_PointCount = static_cast<std::int32_t>(std::min(m_PondElevations.size(), m_PondAreas.size()));
            if (static_cast<std::size_t>(curveIndex) < data.m_CurveOwners.size())
                data.m_CurveOwners[static_cast<std::size_t>(curveIndex)] = this;
            storage.m_CurveIndex = curveIndex;
            ++counters.curves;
        } else {
            // A pond whose area grows with the square of its depth and holds the full volume at the
            // full depth; a pond without depth or volume has no area.
            storage.m_CurveIndex = -1;
            const PondStorageTerms pond = ComputePondStorageTerms(fullVolume, fullDepth);
            storage.m_ConstantArea = pond.constantArea;
            storage.m_AreaCoefficient = pond.coefficient;
            storage.m_AreaExponent = pond.exponent;
            surfaceNode.m_PondedArea = pond.pondedArea;
        }

        // The storm's step series of the pond's stored volume.
        double steps = 0.0;
        if (m_RunStorm) {
            // Written as a negated test so that a step that is not a number is refused along with
            // zero and negative ones, before it is used as a divisor.
            if (!(m_RunStorm->m_ComputationStep > 0.0f))
                throw std::invalid_argument(Format("pit %s: computation step %g", m_Name.c_str(),
                                                   static_cast<double>(m_RunStorm->m_ComputationStep)));
            // Rounds a partial step up and leaves an exact quotient alone: 3600 / 60 gives 60,
            // while 3600 / 7 is 514.29 and gives 515.
            steps = std::floor(m_RunStorm->m_RunLength / m_RunStorm->m_ComputationStep + 0.999);
        }
        // The count is checked while it is still a double, because converting an infinite,
        // negative or huge value to an integer size would be undefined or ask for far too much
        // memory.
        if (!std::isfinite(steps) || steps < 0.0 || steps + 1.0 > kMaxStepSeriesLength)
            throw std::invalid_argument(Format("pit %s: %g steps in the storm", m_Name.c_str(), steps));
        // The extra entry leaves room for the value at the start, so 60 steps need 61 entries;
        // without a storm the series has one entry. Each call appends a series and keeps those
        // added before.
        m_StepSeries.emplace_back(static_cast<std::size_t>(steps) + 1, 0.0f);
    } else {
        if (lite) {
            surfaceNode.m_SurchargeDepth = 0.0f;
            surfaceNode.m_FullDepth = 0.0f;
            link.m_Section.m_FullDepth = 0.0f;
        }
        // Kind 7 marks the sag inlet above and kind 8 the rest, so a simple sag pit is modelled as
        // an on-grade inlet whose table has no practical limit.
        structure.m_StructureKind = 8;
        if (m_PitKind == kIlludas) {
            // A simple sag pit has no size and unlimited inlet capacity: it takes every approach flow.
            static constexpr float kTakesAll[2] = {0.0f, 1.0e6f};
            // One array serves as both columns, so captured flow equals approach flow along the
            // whole line: 0.35 arriving gives 0.35 taken. It is static because the record keeps
            // the pointer after this method returns.
            structure.m_TableCount = 2;
            structure.m_ApproachFlows = kTakesAll;
            structure.m_CapturedFlows = kTakesAll;
        } else if (size) {
            structure.m_TableCount =
                static_cast<std::int32_t>(std::min(size->m_OnGradeFlow.size(), size->m_OnGradeCaptured.size()));
            structure.m_ApproachFlows = size->m_OnGradeFlow.data();
            structure.m_CapturedFlows = size->m_OnGradeCaptured.data();
        }
        // A pit of kind 8 with a size carries its sag table as well as its on-grade table.
        setSagTable();
        structure.m_DischargeCoefficient = 0.025f;
        // The area through which water may come back up out of the pit.
        float area = 0.0f;
        if (outlet) {
            area = BarrelArea(*outlet);
            // Later procedures count all barrels and also look at the incoming pipes, and the
            // largest area wins. An outlet of one barrel with 0.11 m² and an incoming pipe of two
            // barrels with 0.07 m² each give 0.14 m². Earlier ones use a single outlet barrel.
            if (g_ProceduresVersion > 2019.02) {
                area *= static_cast<float>(outlet->m_Barrels);
                for (const CConveyance* incoming : m_IncomingLinks)
                    if (const CPipe* pipe = AsPipe(incoming))
                        area = std::max(area, BarrelArea(*pipe) * static_cast<float>(pipe->m_Barrels));
            }
        } else if (device) {
            // The orifice keeps its diameter as text in millimetres. The result is three times the
            // circle's area, so 300 gives about 0.212 m²; a device that is not an orifice gives 0.
            const auto* orifice = dynamic_cast<const COrifice*>(device);
            const double d = orifice ? TextToDouble(orifice->m_Diameter) : 0.0;
            area = static_cast<float>(3.0 * kPi * d * d / 4000000.0);
        }
        structure.m_ReverseFlowArea = area;
        // Without overflow routes the ponded area is 9999, or infinite under the older procedures
        // outside ensemble mode. Code that calculates with this field has to cope with both.
        if (hasRoutes)
            surfaceNode.m_PondedArea = b;
        else if (g_ProceduresVersion > 2012.051 || g_EnsembleMode)
            surfaceNode.m_PondedArea = 9999.0f;
        else
            surfaceNode.m_PondedArea = std::numeric_limits<float>::infinity();
    }

    // The cap stays at -1 unless the lite block sets it for a sag pit with an outlet pipe.
    structure.m_CapacityCap = -1.0f;
    // This block must come after the sag and on-grade branches, because it overwrites depths and
    // ponded areas that they have set.
    if (lite) {
        if (g_ProceduresVersion < 2012.06) surfaceNode.m_PondedArea = pitNode.m_PondedArea = 0.0f;
        surfaceNode.m_FullDepth = 0.0f;
        surfaceNode.m_SurchargeDepth = 0.0f;
        // Measured between the two inverts, so both must be final by now. With the surface at 10.0
        // and the pit at 8.8 it is 1.2; for a sag pit with a full depth of 0.2 the next lines
        // raise it to 1.4, and the inlet link takes the same depth.
        pitNode.m_FullDepth = surfaceNode.m_InvertLevel - pitNode.m_InvertLevel;
        pitNode.m_SurchargeDepth = 0.0f;
        if (sag) {
            surfaceNode.m_FullDepth += fullDepth;
            pitNode.m_FullDepth += fullDepth;
            link.m_Section.m_FullDepth = pitNode.m_FullDepth;
            if (outlet) structure.m_CapacityCap = MaxOutletFlowAtSurface(outlet);
        }
    }
    // The order decides: a simple sag pit is never blocked, even if its lid flag is set, then a
    // bolted lid closes the inlet completely, and otherwise the pit's own factor applies.
    structure.m_BlockingFactor = m_PitKind == kIlludas ? 0.0f : BoltDownLid() ? 1.0f : m_BlockingFactor;
}

// Needs the model indices that AddToHydraulicModel gives to this pit and to its incoming links, so
// it belongs after the links have been added. It collects the links whose flow arrives over the
// surface and hands their indices to the inlet structure.
void CPit::RegisterOverflowLinks(UnsteadyNetworkData& data)
{
    m_OverflowLinkIndices.clear();
    UnsteadyStructureRecord* structure = nullptr;
    if (m_ModelIndices.structure >= 0) {
        structure = &data.StructureAt(m_ModelIndices.structure);
        // The list has just been cleared, so a pointer from an earlier run must not stay in the
        // record. The early returns below then leave the structure with no linked links.
        structure->m_LinkedLinks = nullptr;
        structure->m_LinkedLinkCount = 0;
    }
    if (LiteModel() || m_IncomingLinks.IsEmpty() || !structure) return;
    for (const CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        const int kind = link->m_Kind;
        // Pipes, pumps, hydro-brakes and orifices are passed over, and of the weirs only the
        // parabolic type counts.
        if (kind == kKindPipe || kind == kKindPump || kind == kKindHydroBrake || kind == kKindOrifice) continue;
        if (kind == kKindWeir) {
            const auto* weir = dynamic_cast<const CWeir*>(link);
            if (!weir || weir->m_WeirType != kWeirParabolic) continue;
        }
        // The flow arrives through the link's last reach.
        const int index = link->m_LastReachLink >= 0 ? link->m_LastReachLink : link->m_ModelIndices.link;
        // A link without an index has no place in the model and is passed over.
        if (index >= 0) m_OverflowLinkIndices.push_back(index);
    }
    if (m_OverflowLinkIndices.empty()) return;
    // The address is taken after the loop because adding to the vector can move its storage. The
    // vector belongs to the pit, so the pointer holds until the next call clears or refills it.
    structure->m_LinkedLinks = m_OverflowLinkIndices.data();
    structure->m_LinkedLinkCount = static_cast<std::int32_t>(m_OverflowLinkIndices.size());
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet rows

namespace {

// The coordinates come in by value because DrawingToMap converts them in place; the pit's own
// position stays in drawing units.
std::string MapTail(double x, double y)
{
    DrawingToMap(x, y);
    return Format("\t%.3lf\t%.3lf", x, y);
}

// The pressure change coefficient as few digits as read back to the same value, so that a copy to a
// spreadsheet and a paste back keep the coefficient the pit had.
std::string KuText(float ku)
{
    char buffer[32];
    // The library call writes no terminating zero, so the string's length comes from result.ptr. A
    // Ku of 1.5 gives "1.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, ku);
    return std::string(buffer, result.ptr);
}

} // namespace

// Writes the old format's row. Each kind fills eleven columns before the map coordinates, with
// empty cells where a value does not apply, so the columns line up. The fourth coefficient sits in
// column 6 for an on-grade pit and in column 7 for a sag pit, where it is the ponded volume.
void CPit::FormatDataRow(std::string& text)
{
    const char* name = m_Name.c_str();
    // Kept in a named string because ku points into it until the row is formatted.
    const std::string kuText = KuText(m_Ku);
    const char* ku = kuText.c_str();
    const char* surface = m_SurfaceLevelText.c_str();
    const double baseFlow = m_BaseFlow;
    const double blocking = m_BlockingFactor;
    const float* c = m_Coefficients;
    switch (m_PitKind) {
    case kIlludas:
        text = Format("%s\tIlludas\t\t\t\t\t\t%s\t%s\t%g\t", name, ku, surface, baseFlow);
        break;
    case kSag:
        text = Format("%s\tSag\t%g\t%g\t%g\t\t%g\t%s\t%s\t%g\t%g", name, static_cast<double>(c[0]),
                      static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]), ku, surface,
                      baseFlow, blocking);
        break;
    default:
        text = Format("%s\tOnGrade\t%g\t%g\t%g\t%g\t\t%s\t%s\t%g\t%g", name, static_cast<double>(c[0]),
                      static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]), ku, surface,
                      baseFlow, blocking);
        break;
    }
    text += MapTail(m_X, m_Y);
    text += "\r\n";
}

// The tail is built first because both the incomplete and the complete row of the current format
// end with it. A complete pit in the old format is handed to FormatDataRow and gets no tail with
// lid, id and loss.
void CPit::FormatDataRowWithId(std::string& text)
{
    std::string tail = MapTail(m_X, m_Y);
    std::string loss;
    // A nominal loss of 50 writes "50mm"; the two methods based on Ku both write the factor text,
    // such as "0.5 x Ku".
    if (m_PartFullMethod == kNominalLoss)
        loss = Format("%gmm", static_cast<double>(m_NominalLoss));
    else if (m_PartFullMethod == kQudmMethod)
        loss = "QUDM";
    else
        loss = m_FactorText + " x Ku";
    tail += Format("\t%s\t%d\t%s", BoltDownLid() ? "Yes" : "No", m_Id, loss.c_str());

    // An incomplete pit keeps its name and tail only. The old format needs one more tab because
    // its rows have eleven columns before the coordinates and the current ones ten.
    if (!m_DataComplete) {
        text = Format(g_PitDataFormat == 0 ? "%s\tOnGrade\t\t\t\t\t\t\t\t\t%s\r\n" : "%s\tOnGrade\t\t\t\t\t\t\t\t%s\r\n",
                      m_Name.c_str(), tail.c_str());
        return;
    }
    if (g_PitDataFormat == 0) {
        FormatDataRow(text);
        return;
    }

    // The index is checked against the list, so a pit with no family (-1), or with an index past
    // the end, gets empty name cells and not an invalid access.
    const CPitFamily* family = m_FamilyIndex >= 0 && m_FamilyIndex < static_cast<int>(g_PitFamilyList.size())
                                   ? g_PitFamilyList[static_cast<std::size_t>(m_FamilyIndex)].get()
                                   : nullptr;
    const CPitSize* size = family ? family->GetSize(m_SizeIndex) : nullptr;
    const char* familyName = family ? family->m_Name.c_str() : "";
    const char* sizeName = size ? size->m_Name.c_str() : "";
    const char* name = m_Name.c_str();
    const std::string kuText = KuText(m_Ku);
    const char* ku = kuText.c_str();
    const char* surface = m_SurfaceLevelText.c_str();
    const double baseFlow = m_BaseFlow;
    const double blocking = m_BlockingFactor;
    // All three layouts fill ten columns. Volume and depth are left empty unless the pit is a sag,
    // and a simple sag pit also leaves family, size and blocking empty.
    switch (m_PitKind) {
    case kIlludas:
        text = Format("%s\tIlludas\t\t\t\t%s\t%s\t\t%g\t", name, ku, surface, baseFlow);
        break;
    case kSag:
        text = Format("%s\tSag\t%s\t%s\t%g\t%s\t%s\t%g\t%g\t%g", name, familyName, sizeName,
                      static_cast<double>(FullPondVolume()), ku, surface, static_cast<double>(m_FullDepth), baseFlow,
                      blocking);
        break;
    default:
        text = Format("%s\tOnGrade\t%s\t%s\t\t%s\t%s\t\t%g\t%g", name, familyName, sizeName, ku, surface, baseFlow,
                      blocking);
        break;
    }
    text += tail;
    // One value above 0.0005 is enough to count as an inflow of the pit's own, so a pattern of
    // zeros writes "No".
    const bool ownInflow = std::any_of(m_InflowHydrograph.m_Pattern.begin(), m_InflowHydrograph.m_Pattern.end(),
                                       [](float value) { return value > 0.0005f; });
    text += ownInflow ? "\tYes" : "\tNo";
    text += m_PitIs == kPitExisting ? "\tExisting" : "\tNew";
    // The width and alignment keep their columns when not given, so that the safe pond depths of a
    // sag pit always come in the same columns.
    text += "\t" + m_PitWidthText;
    text += "\t";
    if (m_InflowAlignment == 0)
        text += "No";
    else if (m_InflowAlignment == 1)
        text += "Yes";
    if (m_PitKind == kSag) {
        // A depth never given (99999) leaves its cell empty: the row must read back through the
        // pit check, which takes 0.05 to 5 m or nothing.
        text += "\t";
        if (!(m_MinorSafeDepth > 99990.0f)) text += Format("%.2f", static_cast<double>(m_MinorSafeDepth));
        if (!(m_MajorSafeDepth > 99990.0f)) text += Format("\t%.2f", static_cast<double>(m_MajorSafeDepth));
    }
    text += "\r\n";
}

// Reports the worst case over the storms that were run. Pond level and stored volume are filled
// for a sag pit only, and the overflow cell stays empty when the pit has no outgoing route.
void CPit::FormatResultsRow(std::string& text, int checkLayout)
{
    const std::size_t k = static_cast<std::size_t>(WorstCaseEntry());
    const float surface = SurfaceLevelForRun();
    const float peak = ValueAt(m_HighestLevelPerStorm, k, m_HighestLevel);
    const bool sag = m_PitKind == kSag;
    const std::string pondLevel =
        sag ? Format("%.2lf", static_cast<double>(surface + ValueAt(m_PeakPondingDepth, k, 0.0f))) : std::string();
    const std::string stored = sag ? Format("%.1f", static_cast<double>(m_PeakStoredVolume)) : std::string();
    // A level above the ground gives no negative freeboard: surface 10.0 with a peak of 10.2 gives
    // 0.
    const double freeboard = std::max(0.0f, surface - peak);
    std::string overflowText;
    float overflow = 0.0f;
    if (const CConveyance* route = FirstOutgoingRoute()) {
        // The index is tested against the route's own result count, so a route without results
        // writes 0.000.
        if (route->m_PeakFlow && static_cast<int>(k) < route->m_ResultCount) overflow = route->m_PeakFlow[k];
        overflowText = Format("%.3f", static_cast<double>(overflow));
    }
    // This layout reports m_CheckLevel as the level and has no constraint column, but its
    // freeboard still comes from the peak level found above.
    if (checkLayout) {
        text = Format("%s\t%.2f\t%s\t%.3f\t%s\t%.2f\t%s\r\n", m_Name.c_str(), static_cast<double>(m_CheckLevel),
                      pondLevel.c_str(), static_cast<double>(m_PeakSurfaceInflow), stored.c_str(), freeboard,
                      overflowText.c_str());
        return;
    }
    const char* constraint = "None";
    // The order matters. A water level within 1 mm of the surface or above it is put down to the
    // outlet, even if water also ponds or passes by. Only with the level lower than that do a
    // stored volume in a sag or an overflow from an on-grade pit point to the inlet.
    if (peak >= surface - 0.001f)
        constraint = "Outlet System";
    else if ((sag && m_PeakStoredVolume > 0.001f) || (m_PitKind == kOnGrade && overflow > 0.0001f))
        constraint = "Inlet Capacity";
    text = Format("%s\t%.2f\t%s\t%.3f\t%s\t%.2f\t%s\t%s\r\n", m_Name.c_str(), static_cast<double>(peak),
                  pondLevel.c_str(), static_cast<double>(m_PeakSurfaceInflow), stored.c_str(), freeboard,
                  overflowText.c_str(), constraint);
}

// ---------------------------------------------------------------------------------------------
// XML, MapInfo and shapefile records

namespace {

struct PitNames {
    const CPitFamily* family = nullptr;
    const CPitSize* size = nullptr;
};

// In the old format both pointers stay null, and a size is looked up only through a family that
// exists. Callers therefore have to test each pointer before use.
PitNames FindNames(const CPit& pit)
{
    PitNames names;
    if (g_PitDataFormat > 0 && pit.m_FamilyIndex >= 0 && pit.m_FamilyIndex < static_cast<int>(g_PitFamilyList.size())) {
        names.family = g_PitFamilyList[static_cast<std::size_t>(pit.m_FamilyIndex)].get();
        if (names.family) names.size = names.family->GetSize(pit.m_SizeIndex);
    }
    return names;
}

const char* TypeName(int kind)
{
    return kind == CPit::kIlludas ? "Illudas" : kind == CPit::kSag ? "Sag" : "OnGrade";
}

} // namespace

// Each value is a tag with its text up to the end of the line and no closing tag; only the node
// itself is closed. Names and typed texts go through EscapeXmlText because they may contain
// characters that XML reserves.
void CPit::WriteXml(std::string& text)
{
    const PitNames names = FindNames(*this);
    const bool sag = m_PitKind == kSag;
    text += "<Node>\r\n";
    text += Format("<PLUVIXid>%d\r\n", m_Id);
    text += "<Name>" + EscapeXmlText(m_Name) + "\r\n";
    // A simple sag pit is written as "Sag" here, unlike in TypeName, but the pond depth tags below
    // are still left out for it because they test for kSag.
    text += Format("<Type>%s\r\n", m_PitKind == kOnGrade ? "OnGrade" : "Sag");
    // A pit without a family (an Illudas pit) names none, as its MapInfo record does.
    text += "<Family>" + EscapeXmlText(names.family ? names.family->m_Name : std::string("N/A")) + "\r\n";
    text += "<Size>" + EscapeXmlText(names.size ? names.size->m_Name : std::string("N/A")) + "\r\n";
    text += Format("<PondingVol>%g\r\n", static_cast<double>(FullPondVolume()));
    text += Format("<Ku>%.2f\r\n", static_cast<double>(m_Ku));
    text += "<SurfaceEl>" + EscapeXmlText(m_SurfaceLevelText) + "\r\n";
    if (sag) {
        text += Format("<PondDepth>%.3f\r\n", static_cast<double>(m_FullDepth));
        // A safe depth never given (99999) writes no tag: the import takes 0.05 to 5 m or nothing,
        // and would refuse the whole pit for it.
        if (!(m_MinorSafeDepth > 99990.0f))
            text += Format("<SafePondDepthMinor>%.3f\r\n", static_cast<double>(m_MinorSafeDepth));
        if (!(m_MajorSafeDepth > 99990.0f))
            text += Format("<SafePondDepthMajor>%.3f\r\n", static_cast<double>(m_MajorSafeDepth));
    }
    if (m_InflowAlignment == 1)
        text += "<PitMisaligned>Yes\r\n";
    else if (m_InflowAlignment == 0)
        text += "<PitMisaligned>No\r\n";
    if (!m_PitWidthText.empty()) text += "<PitWidth>" + EscapeXmlText(m_PitWidthText) + "\r\n";
    if (m_BaseFlow > 0.0f) text += Format("<BaseFlow>%g\r\n", static_cast<double>(m_BaseFlow));
    text += Format("<BlockFactr>%g\r\n", static_cast<double>(m_BlockingFactor));
    text += BoltDownLid() ? "<BoltDnLid>Yes\r\n" : "<BoltDnLid>No\r\n";
    // The level is written only while results are available, and it falls back to the overall
    // highest level when the storm entry does not exist.
    if (g_ResultsAvailable) {
        const float peak = ValueAt(m_HighestLevelPerStorm, static_cast<std::size_t>(WorstCaseEntry()), m_HighestLevel);
        text += Format("<MaxHGL>%.3f\r\n", static_cast<double>(peak));
    }
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    text += Format("<Xcoord>%lf\r\n", x);
    text += Format("<Ycoord>%lf\r\n", y);
    text += "</Node>\r\n";
}

// MapInfo pairs the two files by order, so the point and the attribute line of a pit must be
// written in the same turn. The fields must also keep the order of the columns declared in the MIF
// header.
void CPit::WriteMifRecord(std::FILE* mif, std::FILE* mid)
{
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    if (mif) std::fprintf(mif, "Point %10lf %10lf\n", x, y);
    if (!mid) return;
    auto quoted = [](const std::string& value) { return QuoteMidText(value); };
    const PitNames names = FindNames(*this);
    const bool sag = m_PitKind == kSag;
    // The id is the one bare number among the fields built here; the other numbers are quoted as
    // text, since several of those columns may hold "N/A" instead.
    std::string line = quoted(m_Name) + "," + Format("%d", m_Id) + "," + quoted(TypeName(m_PitKind));
    if (names.family) {
        line += "," + quoted(names.family->m_Name);
        line += "," + quoted(names.size ? names.size->m_Name : std::string());
    } else {
        line += ",\"N/A\",\"N/A\"";
    }
    line += "," + quoted(sag ? Format("%g", static_cast<double>(FullPondVolume())) : std::string("N/A"));
    line += "," + quoted(Format("%.2f", static_cast<double>(m_Ku)));
    line += "," + quoted(m_SurfaceLevelText);
    line += "," + quoted(sag ? Format("%g", static_cast<double>(m_FullDepth)) : std::string("N/A"));
    line += "," + quoted(Format("%g", static_cast<double>(m_BaseFlow)));
    line += "," + quoted(Format("%g", static_cast<double>(m_BlockingFactor)));
    line += "," + quoted(BoltDownLid() ? "Yes" : "No");
    line += MifResultsTail() + "\n";
    // The finished line goes out with fputs, so a percent sign in a name is not taken for a format
    // code.
    std::fputs(line.c_str(), mid);
}

void CPit::WriteShapefileRecord(SHPHandle shapes, DBFHandle attributes, int recordIndex)
{
    double x = m_X;
    double y = m_Y;
    DrawingToMap(x, y);
    if (shapes) {
        // The point is owned here and has to be destroyed after writing. The index -1 appends it
        // to the shapes, while the attributes go to recordIndex, so the caller has to count
        // records in the same order for the two to match.
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        if (point) {
            SHPWriteObject(shapes, -1, point);
            SHPDestroyObject(point);
        }
    }
    if (!attributes) return;
    // WriteValue takes a text, an integer or a floating-point number through three pointers; each
    // call here passes one of them and null for the other two.
    auto writeText = [&](int field, const std::string& value) {
        g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, recordIndex, value.c_str(), nullptr, nullptr);
    };
    auto writeNumber = [&](int field, float value) {
        const double number = value;
        g_GisFields[static_cast<std::size_t>(field)].WriteValue(attributes, recordIndex, nullptr, nullptr, &number);
    };
    const PitNames names = FindNames(*this);
    const bool sag = m_PitKind == kSag;
    writeText(GisField::Name, m_Name);
    g_GisFields[GisField::PluvixId].WriteValue(attributes, recordIndex, nullptr, &m_Id, nullptr);
    writeText(GisField::NodeType, TypeName(m_PitKind));
    // Without a family both fields are left unwritten, where the MapInfo record writes "N/A".
    if (names.family) {
        writeText(GisField::NodeFamily, names.family->m_Name);
        if (names.size) writeText(GisField::NodeSize, names.size->m_Name);
    }
    writeText(GisField::NodePondingVolume, sag ? Format("%g", static_cast<double>(FullPondVolume())) : "N/A");
    writeNumber(GisField::NodeKu, m_Ku);
    if (!m_SurfaceLevelText.empty()) writeText(GisField::NodeSurfaceLevel, m_SurfaceLevelText);
    if (sag)
        writeNumber(GisField::NodePondDepth, m_FullDepth);
    else
        writeText(GisField::NodePondDepth, "N/A");
    writeNumber(GisField::NodeBaseFlow, m_BaseFlow);
    writeNumber(GisField::NodeBlockage, m_BlockingFactor);
    writeText(GisField::NodeBoltedLid, BoltDownLid() ? "Yes" : "No");

    const float peak = ValueAt(m_HighestLevelPerStorm, static_cast<std::size_t>(WorstCaseEntry()), m_HighestLevel);
    // The negated test also turns away a level that is not a number. Without results, or with a
    // level at or below the -998 mark, the record ends here, and neither the carried-over
    // attributes nor the highest level is written.
    if (!g_ResultsAvailable || !(peak > -998.0f)) return;
    WriteCarriedOverAttributes(attributes, recordIndex, shapelist::kNodeAttributeFields);
    writeText(GisField::NodeMaxHgl, Format("%.2f", static_cast<double>(peak)));
}
