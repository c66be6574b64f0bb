// The pipe in analysis and design runs: the preparation before every run, the pipe's records in the
// dynamic-wave engine of the lite and full unsteady models (its conduit, its closed section and the
// entry structure that models the loss at its entry from a pit or a basin), the flow-oscillation
// check after an unsteady run, the travel time used by routing and the routing lag reset.
//
// The engine nodes of the structures: a pit hands its flow to its pipes at its pit node (its second
// node record, below its surface node); headwalls, culverts and bridges at the second node they add
// at their outlet; a basin with a pit or sump outlet at its pit node, and any other basin at its main
// node.

#include "conveyance/Pipe.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "model/Node.h"
#include "platform/SharedSeries.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "solvers/Globals.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyNetworkData.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double kFoot = 0.3048;

// Rounds a level or length to the millimetre, a half away from zero.
float RoundToMillimetre(float value)
{
    const double scaled = 1000.0 * static_cast<double>(value);
    return static_cast<float>(std::trunc(value >= 0.0f ? scaled + 0.5 : scaled - 0.5) / 1000.0);
}

CPit* UpstreamPit(Node* node)
{
    return node && node->m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
}

CDetentionBasin* UpstreamBasin(Node* node)
{
    return node && node->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(node) : nullptr;
}

bool NewerProcedures(double threshold) { return g_ProceduresVersion > threshold || g_EnsembleMode; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Preparation before a run

void CPipe::PrepareForRun(CStorm*)
{
    // 1. Rounding to the millimetre. The length is rounded as the inverts are, a half away from
    // zero: rounding a negative length a half upwards would take a millimetre off it at every
    // preparation, and every reading of a project with results prepares its pipes.
    m_Length = RoundToMillimetre(m_Length);
    m_UpstreamInvert = RoundToMillimetre(m_UpstreamInvert);
    m_DownstreamInvert = RoundToMillimetre(m_DownstreamInvert);

    // 2. The full-bore capacity at the slope of the inverts.
    m_FullCapacity = ComputeFullCapacity(-99.0f);

    // 3. Does the pipe's entry take the loss of its upstream structure?
    const int barrels = BarrelDivisor();
    if (!m_UpstreamNode) {
        m_EntryLossApplies = 0;
    } else if (CPit* pit = UpstreamPit(m_UpstreamNode)) {
        m_EntryLossApplies = 1;
        const double surface = TextToDouble(pit->m_SurfaceLevelText);
        const double ku = pit->m_Ku;
        if (NewerProcedures(2012.051)) {
            const double dm = m_Diameter / 1000.0;
            const double circle = 3.1416 * dm * dm / 4.0;
            const double v = circle > 0.0 ? m_FullCapacity / barrels / circle : 0.0;
            const double depth = surface - m_UpstreamInvert - GetSoffitHeight() / 2.0;
            if (depth > ku * v * v * 0.5 / 9.8) m_EntryLossApplies = 0;
        }
        if (NewerProcedures(2015.1) && pit->BoltDownLid()) m_EntryLossApplies = 0;
        if (ku < 0.05) m_EntryLossApplies = 0;

        if (m_EntryLossApplies) {
            const double v = m_BarrelArea > 0.0f ? m_FullCapacity / m_BarrelArea / barrels : 0.0;
            bool pumpIn = false;
            POSITION pos = pit->m_IncomingLinks.GetHeadPosition();
            while (pos) {
                const CConveyance* link = pit->m_IncomingLinks.GetNext(pos);
                if (link && link->m_Kind == kKindPump) pumpIn = true;
            }
            if (surface - GetUpstreamObvert() > ku * v * v * 0.5 / 9.8 || pumpIn || g_ProceduresVersion > 2018.07)
                m_EntryLossApplies = 0;
        }
    } else if (CDetentionBasin* basin = UpstreamBasin(m_UpstreamNode);
               basin && basin->m_OutletType != CDetentionBasin::kOutletPitOrSump) {
        const bool conduitOutlet = basin->m_OutletType == CDetentionBasin::kOutletCircularCulvert ||
                                   basin->m_OutletType == CDetentionBasin::kOutletRectangularCulvert;
        m_EntryLossApplies = g_ProceduresVersion > 2018.07 && conduitOutlet ? 0 : 1;
    } else {
        m_EntryLossApplies = 0;
    }

    // 4. The roughness of the run.
    const CPipeType* type = GetPipeType();
    if (g_FrictionFormula == 0) {
        if (!m_OwnRoughness && type) {
            m_RoughnessK = type->m_k;
            m_ManningN = type->m_n;
        }
        if (m_ManningN < 0.0001f)
            m_ManningN = static_cast<float>(0.034 * std::pow(m_RoughnessK / 25.4 / 12.0, 1.0 / 6.0));
    } else if (!m_OwnRoughness && type) {
        m_ManningN = type->m_n;
    }

    // 5. Default chainages.
    if (m_UpstreamChainage < 0.001f && m_DownstreamChainage < 0.001f) {
        if (g_ChainageDownstream) {
            m_DownstreamChainage = m_Length;
            m_UpstreamChainage = 0.0f;
        } else {
            m_UpstreamChainage = m_Length;
            m_DownstreamChainage = 0.0f;
        }
    }

    // 6. The section's equivalent circle.
    if (m_Shape == kShapeRectangular)
        ComputeEquivalentDiameter();
    else
        m_AreaRatioFactor = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// The unsteady models

bool CPipe::HasEntryStructure() const
{
    if (UpstreamPit(m_UpstreamNode)) return m_EntryLossApplies != 0;
    if (const CDetentionBasin* basin = UpstreamBasin(m_UpstreamNode)) {
        const int type = basin->m_OutletType;
        if (type == CDetentionBasin::kOutletPitOrSump) return false;
        const bool conduitOutlet =
            type == CDetentionBasin::kOutletCircularCulvert || type == CDetentionBasin::kOutletRectangularCulvert;
        return !(g_ProceduresVersion > 2018.07 && conduitOutlet);
    }
    return false;
}

void CPipe::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // 1. The conduit itself.
    CConveyance::AddToHydraulicModel(copyIndex, data, counters);
    const int linkIndex = m_ModelIndices.link;
    const int conduitIndex = m_ModelIndices.conduit;

    auto startAt = [&](int node) {
        if (node < 0) return;
        UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
        link.m_UpstreamNode = node;
        link.m_UpstreamOffset = m_UpstreamInvert - data.NodeAt(node).m_InvertLevel;
    };

    // 2. A non-return valve is the conduit's flap gate.
    data.LinkAt(linkIndex).m_FlapGate = m_NonReturnValve;

    Node* upstream = m_UpstreamNode;
    const int upstreamKind = upstream ? upstream->m_Kind : -1;
    // 3. Below a headwall, newer procedures model the barrel's entry by inlet control.
    if (upstreamKind == kKindHeadwall) {
        if (g_ProceduresVersion > 2018.07) {
            const auto* headwall = dynamic_cast<const CHeadwall*>(upstream);
            UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
            link.m_InletControl = 1;
            link.m_EntryLoss = headwall ? static_cast<float>(TextToDouble(headwall->m_EntryLossCoefficient)) : 0.0f;
        } else {
            startAt(upstream->m_ModelIndices.secondNode);
        }
    }
    // 4. Below a bridge or a culvert the pipe starts at the structure's outlet node.
    if (upstreamKind == kKindBridge || upstreamKind == kKindCulvert) startAt(upstream->m_ModelIndices.secondNode);

    // 5. Into a pit the pipe ends at the pit node.
    if (m_DownstreamNode && m_DownstreamNode->m_Kind == kKindPit && m_DownstreamNode->m_ModelIndices.secondNode >= 0) {
        const int node = m_DownstreamNode->m_ModelIndices.secondNode;
        UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
        link.m_DownstreamNode = node;
        link.m_DownstreamOffset = m_DownstreamInvert - data.NodeAt(node).m_InvertLevel;
    }

    // 6. The real number of barrels.
    UnsteadyConduitRecord& conduit = data.ConduitAt(conduitIndex);
    conduit.m_Barrels = BarrelDivisor();

    // 7. A pipe marked as oscillating is lengthened in the model when the damping is on.
    if (m_ReachCount <= 1 && m_OscillationFlag && g_OscillationCheckFlag) {
        if (g_ProceduresVersion < 2011.139 && !g_EnsembleMode && m_Length < 20.001f) {
            const float d = m_Diameter / 1000.0f;
            conduit.m_ModifiedLength = std::max(std::min(12.0f, 20.0f * d), m_Length + 5.0f);
        }
        g_OscillationDampingUsed = 1;
    }

    // 8. The section; 9. the roughness as Manning's n.
    SetModelSection(linkIndex, conduitIndex, -1, data);
    conduit.m_Roughness = g_FrictionFormula == 1 ? GetRoughness().n : GetEquivalentManningN();

    // 10. The extra loss at the pipe's end.
    data.LinkAt(linkIndex).m_ExitLoss = m_HeadLossCoefficient;

    // 11. The entry from the upstream structure.
    CPit* pit = UpstreamPit(upstream);
    CDetentionBasin* basin = UpstreamBasin(upstream);
    int entryStructure = -1;
    if (basin && basin->m_OutletType == CDetentionBasin::kOutletPitOrSump) {
        startAt(basin->m_PitNodeIndex);
        data.LinkAt(linkIndex).m_EntryLoss = 4.0f;
    } else if (pit && !m_EntryLossApplies) {
        data.LinkAt(linkIndex).m_EntryLoss = std::max(0.0f, pit->m_Ku);
        startAt(pit->m_ModelIndices.secondNode);
    } else if (pit || basin) {
        if (!HasEntryStructure()) {
            // A conduit outlet of a basin under the newer procedures: inlet control.
            UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
            link.m_EntryLoss = basin->m_EntryLoss + 1.0f;
            link.m_InletControl = 1;
        } else {
            // 12. The entry structure: a node in front of the pipe, reached from the structure's
            // node through a structure link.
            const int node = counters.nodes;
            const int structureLink = counters.links;
            const int structureIndex = counters.structures;
            float invert = m_UpstreamInvert;
            if (upstream->m_TwinPipe) {
                const float own = upstream->m_OutgoingLink ? upstream->m_OutgoingLink->m_UpstreamInvert : m_UpstreamInvert;
                invert = std::min(own, upstream->m_TwinPipe->m_UpstreamInvert);
            }
            UnsteadyNodeRecord& entry = data.NodeAt(node);
            CopyUnsteadyName(entry.m_Name, m_Name);
            entry.m_NodeType = kUnsteadyJunction;
            entry.m_InvertLevel = invert;
            entry.m_FullDepth = 9999.0f;
            entry.m_InitialDepth = 0.0f;
            entry.m_SurchargeDepth = 0.0f;
            entry.m_PondedArea = NewerProcedures(2012.051) ? static_cast<float>(BarrelDivisor()) * m_BarrelArea : 0.0f;
            ++counters.nodes;
            startAt(node);

            const int from = pit ? pit->m_ModelIndices.secondNode : basin->m_ModelIndices.node;
            UnsteadyLinkRecord& link = data.SetUpStructureLink(structureLink, structureIndex, m_Name, from, node);
            link.m_Section.m_Shape = 0;
            link.m_Setting = 1.0f;
            ++counters.links;

            UnsteadyStructureRecord& structure = data.StructureAt(structureIndex);
            CopyUnsteadyName(structure.m_Name, m_Name);
            structure.m_LinkIndex = linkIndex;
            ++counters.structures;

            if (pit) {
                structure.m_StructureKind = 10;
                link.m_EntryLoss = pit->m_Ku;
                structure.m_CapacityCap = pit->MaxOutletFlowAtSurface(this);
            } else if (basin->m_OutletType != CDetentionBasin::kOutletOrifice) {
                const float c = basin->m_EntryLoss + 1.0f;
                link.m_EntryLoss = c;
                // The barrel entrance reads the barrel's slope from its length field.
                structure.m_BarrelLength = m_Length > 0.0f ? (m_UpstreamInvert - m_DownstreamInvert) / m_Length : 0.0f;
                structure.m_Barrels = BarrelDivisor();
                structure.m_DischargeCoefficient = c > 0.0f ? 1.0f / std::sqrt(c) : 0.0f;
                if (basin->m_OutletType == CDetentionBasin::kOutletCircularCulvert) {
                    structure.m_StructureKind = 4;
                    structure.m_Diameter = m_Diameter / 1000.0f;
                } else {
                    structure.m_StructureKind = 5;
                    structure.m_Width = m_Width;
                    structure.m_Height = m_Height;
                }
            } else {
                const double orifice = TextToDouble(basin->m_OrificeDiameter);
                if (!(orifice > 0.0))
                    throw std::invalid_argument(Format("basin %s: orifice diameter \"%s\"", basin->m_Name.c_str(),
                                                       basin->m_OrificeDiameter.c_str()));
                structure.m_StructureKind = 11;
                link.m_EntryLoss = static_cast<float>(2.6874496103198067 * std::pow(m_Diameter / orifice, 4.0));
                structure.m_Diameter = static_cast<float>(orifice / 1000.0);
                const double lowest = basin->m_StorageLevels.empty() ? data.NodeAt(from).m_InvertLevel
                                                                     : basin->m_StorageLevels.front();
                link.m_UpstreamOffset =
                    static_cast<float>(TextToDouble(basin->m_OrificeCentreLevel) - orifice / 2000.0 - lowest);
            }
            m_ModelIndices.secondNode = node;
            m_ModelIndices.secondLink = structureLink;
            m_ModelIndices.structure = structureIndex;
            entryStructure = structureIndex;
        }
    }

    // 13. The computational reaches. The entry structure controls the pipe's first reach.
    AddReachesToModel(data, counters);
    if (entryStructure >= 0) data.StructureAt(entryStructure).m_LinkIndex = m_FirstReachLink;
}

void CPipe::SetModelSection(int linkIndex, int, int transectIndex, UnsteadyNetworkData& data)
{
    UnsteadyCrossSection& section = data.LinkAt(linkIndex).m_Section;
    if (m_Shape == kShapeRectangular) {
        const float depth = static_cast<float>(m_Height / kFoot);
        const float width = static_cast<float>(m_Width / kFoot);
        const float area = width * depth;
        const float radius = width + depth > 0.0f ? area / (2.0f * (width + depth)) : 0.0f;
        section.m_Shape = 3;
        section.m_FullDepth = depth;
        section.m_MaxWidth = width;
        section.m_FullArea = area;
        section.m_FullRadius = radius;
        section.m_FullSectionFactor = area * std::pow(radius, 2.0f / 3.0f);
        const float wetted = width + 2.0f * depth;
        const float reduced = 0.97f * area;
        section.m_MaxSectionFactor = wetted > 0.0f ? reduced * std::pow(reduced / wetted, 2.0f / 3.0f) : 0.0f;
    } else {
        SetCircularSection(section, static_cast<float>(m_Diameter / 1000.0 / kFoot));
    }
    section.m_TransectIndex = transectIndex;
}

// ---------------------------------------------------------------------------------------------
// After a run

bool CPipe::CheckFlowOscillation()
{
    if ((g_EnsembleMode && g_StormSelectionMode == 0) || m_OscillationFlag) return false;
    const double area = static_cast<double>(m_BarrelArea) * BarrelDivisor();
    const int storms = std::clamp(g_RunStormCount, 0, kMaxRunStorms);

    // The direction and the last peak and trough carry over from one storm to the next.
    int rising = 0;
    double lastPeak = 0.0;
    double lastTrough = 0.0;
    POSITION pos = m_StormSeries.GetHeadPosition();
    for (int i = 0; i < storms && pos; ++i) {
        const float* entry = m_StormSeries.GetNext(pos);
        if (!entry || i >= m_ResultCount || !m_PeakFlow || area <= 0.0) continue;
        const double peak = m_PeakFlow[i];
        if (!(std::fabs(peak / area) > 0.15)) continue;
        const StoredSeries values(entry);
        const float* s = values.Values();
        int count = 0;
        for (int j = 1; j <= g_StepCounts[i] - 6; ++j) {
            const double change = static_cast<double>(s[j]) - s[j - 1];
            const int was = rising;
            if (change > 0.001) rising = 1;
            else if (change < -0.001) rising = 0;
            if (was == 1 && rising == 0) {
                lastPeak = s[j - 1];
                if ((lastPeak - lastTrough) / peak > 0.2 && lastPeak > 0.3 * peak) ++count;
                if (lastPeak > 0.9 * peak && lastPeak - lastTrough > 0.1 * peak) count += 13;
            } else if (was == 0 && rising == 1) {
                lastTrough = s[j - 1];
                if ((lastPeak - lastTrough) / peak > 0.2 && lastPeak > 0.3 * peak) ++count;
            }
            if (count > 15) {
                g_OscillationFoundFlag = 1;
                m_OscillationFlag = 1;
                return true;
            }
        }
    }
    return false;
}

float CPipe::GetTravelTime()
{
    if (m_Length <= 0.0f) return 0.0f;
    const float slope = (m_UpstreamInvert - m_DownstreamInvert) / m_Length;
    double diameter = m_Diameter;
    if (m_Shape == kShapeRectangular) {
        const double perimeter = 2.0 * (m_Width + m_Height);
        diameter = perimeter > 0.0 ? 4000.0 * m_Width * m_Height / perimeter : 0.0;
    } else if (m_SizeIndex < 0) {
        const CPipeType* type = GetPipeType();
        if (const CPipeSize* first = type ? type->GetSize(0) : nullptr) diameter = first->m_InternalDiameter;
    }
    const double flow = ComputeCapacityWithLosses(slope, 0.0f);
    const double dm = diameter / 1000.0;
    const double circle = 3.14159 * dm * dm / 4.0;
    const double velocity = circle > 0.0 ? flow / BarrelDivisor() / circle : 0.0;
    return static_cast<float>(m_Length / std::max(3.0, velocity) / 60.0);
}

void CPipe::ResetRoutingLagForRun() { m_RoutingLag = 1; }
