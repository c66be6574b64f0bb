// CUnsteadyEngine: the flow laws of pumps, orifices, outlets, conduits without a section and the
// structure links (weirs, culvert and pipe entrances, pit inlets, bridges, hydro-brakes, tabulated
// ratings). Each returns a flow in cfs, positive from the upstream to the downstream node. Many laws
// are written in SI and convert at the end.

#include "solvers/UnsteadyEngine.h"

#include "app/Numeric.h"
#include "solvers/CircularSectionTables.h"
#include "solvers/UnitFactor.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngineInternal.h"

#include <algorithm>
#include <cmath>

using namespace unsteady_engine;

namespace {

constexpr float kPi = 3.14159265f;

// The Villemonte factor of a submerged weir or rating: (1 - r^e)^0.385.
float Submergence(float r, float exponent)
{
    const float base = 1.0f - std::pow(std::max(r, 0.0f), exponent);
    return std::pow(std::max(base, 0.0f), 0.385f);
}

// The two parts of a weir's free flow (m³/s) at head hm (m): the rectangular or notch part and, for a
// trapezoidal weir, the flow through its sloping sides.
struct WeirParts {
    float first = 0.0f;
    float second = 0.0f;
};

WeirParts ComputeWeirParts(const UnsteadyLinkRecord& link, const UnsteadyStructureRecord& s, float hm, float sign)
{
    const float Cw = s.m_WeirCoefficient;
    const float n = s.m_EndContractions;
    const float Lw = link.m_Section.m_MaxWidth * kFootInMetres;
    WeirParts parts;
    switch (s.m_StructureKind) {
    case 0:
        parts.first = Cw * Lw * (1.0f - 0.1f * n * hm) * std::pow(hm, 1.5f);
        break;
    case 1:
        parts.first = sign < 0.0f ? Cw * Lw * (1.0f - 0.1f * n * hm) * std::pow(hm, 1.5f)
                                  : Cw * Lw * std::pow(hm, 5.0f / 3.0f);
        break;
    case 2:
        parts.first = s.m_SideSlope * Cw * std::pow(hm, 2.5f);
        break;
    case 3: {
        const float bottom = static_cast<float>(
            SectionWidthAtDepth(link.m_Section, (1.0f - link.m_Setting) * link.m_Section.m_FullDepth) * kFootInMetres);
        parts.first = Cw * bottom * (1.0f - 0.1f * n * hm) * std::pow(hm, 1.5f);
        parts.second = s.m_SideSlope * Cw * std::pow(hm, 2.5f);
        break;
    }
    default:
        break;
    }
    parts.first /= kCubicFootWeir;
    parts.second /= kCubicFootWeir;
    return parts;
}

} // namespace

CUnsteadyEngine::StructureHeads CUnsteadyEngine::FindStructureHeads(int j) const
{
    const int n1 = m_Upstream[j];
    const int n2 = m_Downstream[j];
    StructureHeads heads;
    heads.H1 = 0.65f * m_Depth[n1] + 0.35f * m_OldDepth[n1] + m_Invert[n1];
    heads.H2 = 0.65f * m_Depth[n2] + 0.35f * m_OldDepth[n2] + m_Invert[n2];
    heads.s = heads.H1 >= heads.H2 ? 1.0f : -1.0f;
    heads.U = std::max(heads.H1, heads.H2);
    heads.D = std::min(heads.H1, heads.H2);
    return heads;
}

float CUnsteadyEngine::DrainedLevel(int j, float s, float crest) const
{
    const float from = s < 0.0f ? m_Invert[m_Downstream[j]] : m_Invert[m_Upstream[j]];
    return std::max(crest, from);
}

// ---------------------------------------------------------------------------------------------
// Start-up values

float CUnsteadyEngine::WeirFlowForHead(int j, float h) const
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const WeirParts parts = ComputeWeirParts(link, m_Structures[link.m_SubIndex], h * kFootInMetres, 1.0f);
    return parts.first + parts.second;
}

float CUnsteadyEngine::OrificeFlowAtFullOpening(int j) const
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyOrificeRecord& orifice = m_Orifices[link.m_SubIndex];
    const float depth = link.m_Section.m_FullDepth;
    const float area = link.m_Section.m_FullArea;
    const float Cd = orifice.m_DischargeCoefficient;
    if (orifice.m_FlowLaw == 1) {
        const float head = link.m_Setting * depth;
        return link.m_Setting * area * Cd * std::sqrt(kTwiceGravity * head);
    }
    const float W = depth > 0.0f ? area / depth : 0.0f;
    return 2.0f / 3.0f * Cd * W * std::sqrt(kTwiceGravity) * std::pow(depth, 1.5f);
}

// ---------------------------------------------------------------------------------------------
// Conduits without a section, pumps, orifices and outlets

float CUnsteadyEngine::ComputeDummyConduitFlow(int j) const
{
    const int n1 = m_Upstream[j];
    if (m_NodeStorage[n1] < 0) return m_Inflow[n1] + m_Overflow[n1];
    const UnsteadyCrossSection& section = m_Sections[j];
    const float y = m_Depth[n1] - m_UpstreamOffset[j];
    if (y <= 0.0f) return 0.0f;
    if (y >= section.m_FullDepth) return m_FullFlow[j];
    return static_cast<float>(SectionFactorForArea(section, SectionAreaAtDepth(section, y)) * m_Beta[j]);
}

float CUnsteadyEngine::ComputePumpFlow(int j, double d) const
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyPumpRecord& pump = m_Pumps[link.m_SubIndex];
    const CLookupTable& curve = m_Curves[pump.m_CurveIndex].m_Table;
    const int n1 = m_Upstream[j];
    const int n2 = m_Downstream[j];
    const double L = GetUnitFactor(3);
    double value = 0.0;
    switch (pump.m_PumpType) {
    case 0:
        value = curve.StepLookup(m_Volume[n1] * static_cast<double>(GetUnitFactor(5)));
        break;
    case 1:
        value = curve.StepLookup(m_Depth[n1] * L);
        break;
    case 2: {
        const double gain = (static_cast<double>(m_Depth[n2]) + m_Invert[n2]) - (static_cast<double>(m_Depth[n1]) + m_Invert[n1]);
        value = curve.Lookup(gain * L);
        break;
    }
    case 3:
        value = curve.Lookup(m_Depth[n1] * L);
        break;
    default:
        break;
    }
    float q = std::max(0.0f, static_cast<float>(value / GetUnitFactor(9)));

    // The upstream node cannot give more than it holds and receives.
    const float w = 0.5f;
    if (m_NodeStorage[n1] < 0 && pump.m_PumpType >= 1 && pump.m_PumpType <= 3) {
        const double depth = ((m_Inflow[n1] - m_Outflow[n1] - q) * w + m_OldNetInflow[n1] * (1.0f - w)) * d /
                                 m_NewSurfaceArea[n1] +
                             m_OldDepth[n1];
        if (depth <= 0.0) q = m_Inflow[n1];
    } else if (m_FullVolume[n1] > 0.0f) {
        q = std::min(q, static_cast<float>(m_Volume[n1] / d) + m_Inflow[n1]);
    }
    return std::max(q, 0.0f);
}

float CUnsteadyEngine::ComputeOrificeFlow(int j)
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyOrificeRecord& orifice = m_Orifices[link.m_SubIndex];
    const float z1 = m_Invert[m_Upstream[j]];
    const auto [H1, H2, s, U, D] = FindStructureHeads(j);
    const UnsteadyCrossSection& section = m_Sections[j];
    const float yFull = section.m_FullDepth;
    const float aFull = section.m_FullArea;
    const float Cd = orifice.m_DischargeCoefficient;
    const float transition = orifice.m_WeirTransitionCoefficient;

    // 1.
    const float a = z1 + m_UpstreamOffset[j];
    const float e = U - std::max(D, a);
    if (e <= 1e-4f) return 0.0f;
    const float h = a + yFull;
    // 2. Opening ratio of a side orifice that the water does not cover.
    const float l = orifice.m_OrificeType == 0 && U < h ? (U - a) / yFull : 1.0f;
    m_NewDepth[j] = yFull * l;
    // 3, 4.
    float Q;
    if (orifice.m_FlowLaw == 1) {
        Q = l == 1.0f ? m_Setting[j] * aFull * Cd * std::sqrt(kTwiceGravity * e)
                      : m_Setting[j] * aFull * transition * std::pow(l, 1.5f);
    } else {
        const float W = aFull / yFull;
        const float root = std::sqrt(kTwiceGravity);
        // The part of the opening above the water passes nothing.
        const float above = std::pow(std::max(0.0f, U - h), 1.5f);
        if (l < 1.0f) {
            Q = std::pow(l, 1.5f) * aFull * transition;
            if (D > a) Q *= Submergence((D - a) / (U - a), 1.5f);
        } else if (D > h) {
            Q = std::sqrt(kTwiceGravity * (U - D)) * aFull * Cd;
        } else if (D < a) {
            Q = root * 2.0f / 3.0f * Cd * W * (std::pow(U - a, 1.5f) - above);
        } else {
            Q = root * 2.0f / 3.0f * Cd * W * (std::pow(U - D, 1.5f) - above) +
                std::sqrt(kTwiceGravity * (U - D)) * (D - a) * aFull / (h - a) * Cd;
        }
    }
    // 5.
    return s * Q;
}

float CUnsteadyEngine::ComputeOutletFlow(int j) const
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyOutletRecord& outlet = m_Outlets[link.m_SubIndex];
    const int n1 = m_Upstream[j];
    const float head = std::max(0.0f, m_Depth[n1] - m_UpstreamOffset[j]);
    const double x = GetUnitFactor(3) * static_cast<double>(head);
    const double Q = GetUnitFactor(9);
    if (outlet.m_CurveIndex >= 0) return static_cast<float>(m_Curves[outlet.m_CurveIndex].m_Table.Lookup(x) / Q);
    const double limit = outlet.m_DepthLimit;
    if (x <= limit) return static_cast<float>(outlet.m_Coefficient * std::sqrt(x) / Q);
    return static_cast<float>(outlet.m_Coefficient * (std::sqrt(x - limit) + std::sqrt(limit)) / Q);
}

// ---------------------------------------------------------------------------------------------
// Structures

float CUnsteadyEngine::ComputeStructureFlow(int j)
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyStructureRecord& st = m_Structures[link.m_SubIndex];
    const int n2 = m_Downstream[j];
    const float z1 = m_Invert[m_Upstream[j]];
    const auto [H1, H2, s, U, D] = FindStructureHeads(j);
    const float dH = (U - D) * kFootInMetres;
    const float c = z1 + st.m_CrestHeight / kFootInMetres;

    switch (st.m_StructureKind) {
    case 0:
    case 1:
    case 2:
    case 3:
        return ComputeWeirFlow(j, U, D, s);

    case 4:
    case 5:
        return ComputeCulvertFlow(j, H1, H2);

    // The ratings, the hydro-brake and the sag inlet, like the weirs, pass only the water standing
    // above the invert of the node the flow comes from: where that invert lies above the crest (or
    // the outlet level), the water above it is read as if it stood that high above the crest.
    case 6: {
        // Flow by upstream level, reduced when the water downstream rises over the crest.
        const float w = DrainedLevel(j, s, c);
        if (U <= w) return 0.0f;
        float Q = InterpolateTable((c + U - w) * kFootInMetres, st.m_TableHeads, st.m_TableFlows, st.m_TableCount);
        if (D > w) Q *= Submergence((D - w) / (U - w), 1.5f);
        return s * Q / kCubicFootShort;
    }

    case 14: {
        // Flow by head over the crest.
        const float w = DrainedLevel(j, s, c);
        if (w > U) return 0.0f;
        float Q = InterpolateTable((U - w) * kFootInMetres, st.m_SecondTableHeads, st.m_TableFlows, st.m_TableCount);
        if (D > w) Q *= Submergence((D - w) / (U - w), 1.5f);
        return s * Q / kCubicFootShort;
    }

    case 16: {
        // Hydro-brake: flows in L/s by head over its outlet level (converted to ft with the records).
        const float outlet = DrainedLevel(j, s, st.m_CrestHeight);
        if (std::fabs(U - D) < 1e-4f || outlet > U) return 0.0f;
        const float head = std::fabs(U - std::max(outlet, D)) * kFootInMetres;
        const float Q = InterpolateTable(head, st.m_TableHeads, st.m_TableFlows, st.m_TableCount);
        return s * Q / kLitresPerCubicFoot;
    }

    case 7: {
        // Sag inlet.
        if (st.m_BlockingFactor > 0.999f) return 0.0f;
        const float w = DrainedLevel(j, s, c);
        float head;
        if (D < w) {
            if (U < w) return 0.0f;
            head = (U - w) * kFootInMetres;
        } else {
            head = dH;
        }
        float capacity =
            InterpolateTable(head, st.m_SagDepths, st.m_SagCapacities, st.m_SagTableCount) * (1.0f - st.m_BlockingFactor);
        if (st.m_CapacityCap >= 0.0f) capacity = std::min(capacity, st.m_CapacityCap);
        return s * capacity / kCubicFootShort;
    }

    case 8:
        return ComputeOnGradeInletFlow(j, U, D, s);

    case 10: {
        // Pipe entrance from a pit: an entrance loss law, blended with the pipe's own flow.
        const int pipe = st.m_LinkIndex;
        const float K = std::max(m_EntryLoss[j], 0.05f);
        const float invert = m_Invert[n2];
        const float y = D - invert;
        const UnsteadyCrossSection& section = m_Sections[pipe];
        const float A = static_cast<float>(y < section.m_FullDepth ? SectionAreaAtDepth(section, U - invert)
                                                                    : SectionAreaAtDepth(section, y));
        const float Qe = std::sqrt(kTwiceGravity * (U - D) / K) * m_Barrels[pipe] * A;
        return (3.0f * m_NewFlow[pipe] + s * Qe) / 4.0f;
    }

    case 11:
    case 17: {
        // An orifice entrance: the basin outlet pipe's (11) or a circular orifice device's (17).
        const bool device = st.m_StructureKind == 17;
        const float C = device ? c : z1 + m_UpstreamOffset[j] / kFootInMetres;
        const float T = C + st.m_Diameter / kFootInMetres;
        const float a = std::max(C, U);
        const float b = std::max(C, D);
        const float K = m_EntryLoss[j];
        const float barrels = device ? static_cast<float>(st.m_Barrels) : m_Barrels[st.m_LinkIndex];
        const float area = device ? m_Sections[j].m_FullArea : m_Sections[st.m_LinkIndex].m_FullArea;
        float Q = s * std::sqrt((a - b) * kTwiceGravity / K) * barrels * area;
        if (T > a) {
            const float r = (a - C) / (T - C);
            Q *= 0.5f + 0.5f * std::sin((r - 0.5f) * 3.14159f);
        }
        return Q;
    }

    case 12: {
        // Bridge: head loss in proportion to the flow squared, scaled by the depth at the design level.
        float Q = std::sqrt(dH / st.m_BridgeResistance);
        const float scale = (U - z1) / (st.m_DesignLevel / kFootInMetres - z1);
        Q *= scale * scale;
        return s * Q / kCubicFootInCubicMetres;
    }

    case 13: {
        // An inlet given by two dimensions.
        if (U <= c + 0.001f) return 0.0f;
        const float a = st.m_InletDimensionA;
        const float b = st.m_InletDimensionB;
        const float k = m_Before2017_13 ? 2.0f : 4.0f;
        const float F = std::sqrt(0.75f * 9.8f * b * b / (k * a));
        const float G = m_Before2017_13 ? dH : (U - c) * kFootInMetres;
        float Q = 0.9f * F * G * G;
        if (D > c) Q *= Submergence((D - c) / (U - c), 2.0f);
        return s * Q / kCubicFootShort;
    }

    default:
        return 0.0f;
    }
}

float CUnsteadyEngine::ComputeWeirFlow(int j, float U, float D, float s)
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyStructureRecord& st = m_Structures[link.m_SubIndex];
    const UnsteadyCrossSection& section = m_Sections[j];
    const float z1 = m_Invert[m_Upstream[j]];
    const float yFull = section.m_FullDepth;

    // 1, 2. Effective crest and head. The head is the water standing above the crest at the node
    // the flow comes from: where that node's invert lies above the crest (water falling back from a
    // higher pit), only the water above its invert can go, or an empty node would still feed the
    // weir and the model would gain water it never received.
    const float t = (1.0f - m_Setting[j]) * yFull + z1 + st.m_CrestHeight;
    const float w = DrainedLevel(j, s, t);
    const float h = U - w;
    const float top = z1 + st.m_CrestHeight + yFull;
    if (h <= 1e-4f || t == top) {
        m_NewDepth[j] = 0.0f;
        m_FlowClass[j] = 0;
        return 0.0f;
    }
    // 3.
    m_FlowClass[j] = D < w ? (s < 0.0f ? 5 : 6) : 3;
    m_NewDepth[j] = h;
    // 4. Water over the top of the opening: orifice flow through the open area.
    if (U >= top) {
        const float open = section.m_FullArea - static_cast<float>(SectionAreaAtDepth(section, yFull - (top - t)));
        return s * st.m_DischargeCoefficient * open * std::sqrt(kTwiceGravity * h);
    }
    // 5. Free weir flow.
    WeirParts parts = ComputeWeirParts(link, st, h * kFootInMetres, s);
    // 6. Submergence.
    if (D > w) {
        static constexpr float kExponents[4] = {1.5f, 1.6666666f, 2.5f, 1.5f};
        const float r = (D - w) / h;
        parts.first *= Submergence(r, kExponents[st.m_StructureKind]);
        parts.second *= Submergence(r, 2.5f);
    }
    // 7.
    return s * (parts.first + parts.second);
}

float CUnsteadyEngine::ComputeCulvertFlow(int j, float H1, float H2) const
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyStructureRecord& st = m_Structures[link.m_SubIndex];
    const bool circular = st.m_StructureKind == 4;
    const float z1 = m_Invert[m_Upstream[j]];
    const float N = static_cast<float>(st.m_Barrels);

    // 1. Inlet control, only with the water falling through the barrels.
    float Qi = 0.0f;
    if (H1 > H2) {
        const float E = (H1 - z1) * kFootInMetres;
        if (circular) {
            const float Dc = st.m_Diameter;
            const float f = std::pow(st.m_BarrelLength / 40.0f, 0.05f);
            if (E < 0.812f * Dc) Qi = 1.5f * N * f * std::pow(E, 1.9f) * std::pow(Dc, 0.6f);
            else if (E < 1.202f * Dc) Qi = 1.38f * N * f * std::pow(E, 1.5f) * Dc;
            else Qi = 1.62f * N * std::pow(E, 0.63f) * std::pow(Dc, 1.87f);
        } else {
            const float Hb = st.m_Height;
            const float B = st.m_Width;
            if (E < 1.336f * Hb) Qi = 1.7f * N * std::pow(E, 1.5f) * B;
            else Qi = 2.2f * N * std::pow(E, 0.61f) * std::pow(Hb, 0.89f) * B;
        }
    }

    // 2. Barrel flow.
    const float e = (H1 < H2 ? H2 - m_Invert[m_Downstream[j]] : H1 - z1) * kFootInMetres;
    float A;
    float r;
    if (circular) {
        A = N * kPi * st.m_Diameter * st.m_Diameter / 4.0f;
        r = static_cast<float>(InterpolateSectionTable(e / st.m_Diameter, kCircularAreaByDepth, kCircularTableSize, false));
    } else {
        A = N * st.m_Height * st.m_Width;
        r = e / st.m_Height;
    }
    r = std::max(r, 0.0f);
    float Qb = std::sqrt(19.62f * std::fabs(H1 - H2) * kFootInMetres) * A * st.m_DischargeCoefficient;
    if (H1 < H2) Qb = -Qb;
    if (r < 1.0f) Qb *= circular || m_OldBoxBarrels ? std::pow(r, 1.5f) : r;

    // 3.
    return std::min(Qi, Qb) / (kFootInMetres * kFootInMetres * kFootInMetres);
}

float CUnsteadyEngine::ComputeOnGradeInletFlow(int j, float U, float D, float s)
{
    const UnsteadyLinkRecord& link = m_Links[j];
    const UnsteadyStructureRecord& st = m_Structures[link.m_SubIndex];
    const int surface = m_Upstream[j];
    const int bypass = link.m_BypassLink;
    const float z1 = m_Invert[surface];
    const float blocking = st.m_BlockingFactor;

    // 1. The approach flow: what falls on the surface and what the linked links bring.
    float C = m_LateralInflow[surface];
    for (int k = 0; k < st.m_LinkedLinkCount; ++k) C += m_NewFlow[st.m_LinkedLinks[k]];
    if (C < 0.0f) {
        // Nothing approaches, so nothing is captured or passed on.
        if (bypass >= 0) m_NewFlow[bypass] = 0.0f;
        return 0.0f;
    }

    // 2. Capture.
    float P = 0.0f;
    if (blocking < 0.999f)
        P = ComputeCaptureFromTable(C * kCubicFootInCubicMetres, st.m_ApproachFlows, st.m_CapturedFlows,
                                    st.m_TableCount, blocking);

    // 3. The level the bypass flow runs at.
    float G = z1;
    if (bypass >= 0) {
        const int end = m_Downstream[bypass];
        const float depth = m_Depth[end];
        G = std::max(depth > 0.0f ? depth + m_Invert[end] : depth, z1);
    }
    m_Depth[surface] = G - z1;
    // The surface holds what the bypass level gives it, whatever came before.
    m_AccountStale[surface] = 1;
    m_OnGradeSurface[surface] = 1;

    if (blocking < 0.999f) {
        // 4. Shallow flow captures less; water rising through the pit comes out through the grate.
        const float f = U - D;
        if (st.m_ThresholdDepth > 0.001f) {
            if (s > 0.0f) {
                const float factor = std::sqrt(f / (st.m_ThresholdDepth / kFootInMetres));
                if (factor < 1.0f) P *= factor;
            } else {
                P = std::sqrt(f / (st.m_ReverseFlowDepth / kFootInMetres)) * st.m_ReverseFlowArea;
            }
        }
        // 5. With a bypass, a ponded grate takes at least its sag capacity.
        if (bypass >= 0 && s > 0.0f) {
            float J = 0.0f;
            if (D < z1)
                J = InterpolateTable((G - z1) * kFootInMetres, st.m_SagDepths, st.m_SagCapacities, st.m_SagTableCount);
            else if (D < G)
                J = InterpolateTable((G - D) * kFootInMetres, st.m_SagDepths, st.m_SagCapacities, st.m_SagTableCount);
            const float K = (1.0f - blocking) * J;
            if (P <= K && (m_OldOnGradeCapture || P * 1.01f / kCubicFootInCubicMetres > m_LateralInflow[surface]))
                P = K;
        }
    }

    // 6.
    const float flow = s * P / kCubicFootShort;
    // 7. What the inlet does not capture runs on.
    if (bypass >= 0) m_NewFlow[bypass] = C - flow;
    else if (C - flow > 0.001f) m_BypassOverflow[surface] = 1;
    return flow;
}

float CUnsteadyEngine::ComputeCaptureFromTable(float approach, const float* x, const float* y, int n, float beta)
{
    if (n <= 0) return 0.0f;
    const float open = 1.0f - beta;
    // 1.
    const float a = approach / open;
    if (n == 1) return open * std::min(a, y[0]);
    // 2.
    if (x[1] >= a && std::fabs(x[1] - y[1]) < 0.001f) return open * a;
    // 3.
    if (n == 2) {
        if (std::fabs(y[1] - y[0]) < 0.001f) return open * y[1];
        return open * InterpolateTable(a, x, y, 2);
    }
    // 4. A parabola through the three points around the nearest one.
    int nearest = 1;
    float best = std::fabs(x[1] - a);
    for (int i = 2; i <= n - 2; ++i) {
        const float distance = std::fabs(x[i] - a);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    float v = FitQuadraticThroughPoints(x + nearest - 1, y + nearest - 1, a);
    v = std::min(a, v);
    if (a > x[nearest + 1]) v = std::max(v, y[nearest + 1]);
    return open * v;
}
