// CUnsteadyEngine: the momentum solution of conduits, the flow classes, the node balance and the
// storage geometry. Engine units throughout: ft, ft², ft³, cfs, s.

#include "solvers/UnsteadyEngine.h"

#include "app/Numeric.h"
#include "solvers/UnitFactor.h"
#include "solvers/CrossSectionGeometry.h"
#include "solvers/UnsteadyEngineInternal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using namespace unsteady_engine;

namespace {

// The flow classes of UnsteadyLinkRecord::m_FlowClass.
enum : int {
    kDry = 0,
    kUpstreamDry = 1,
    kDownstreamDry = 2,
    kSubcritical = 3,
    kSupercritical = 4,
    kUpstreamCritical = 5,
    kDownstreamCritical = 6,
};

float Sign(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// The width of the bands beyond the thresholds of the normal-flow limits (|N| = 1, F = 1) in which
// the limits hold in part.
constexpr float kLimitBand = 0.1f;

// r^(2/3).
float TwoThirdsPower(float r) { return CubeRootFloat(r * r); }

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// The flags of a kept section reading.
constexpr std::uint8_t kAreaHeld = 1;
constexpr std::uint8_t kWidthHeld = 2;

} // namespace

// ---------------------------------------------------------------------------------------------
// Section values as the momentum solution sees them

float CUnsteadyEngine::NormalDepth(int j, float q) const
{
    if (m_LinkType[j] != kUnsteadyConduitLink) return 0.0f;
    return static_cast<float>(SectionNormalDepth(m_Sections[j], m_Beta[j], m_FullFlow[j], q));
}

float CUnsteadyEngine::CriticalDepth(int j, float q) const
{
    const double* steps = m_CriticalFlowSteps.data() + static_cast<std::size_t>(j) * kCriticalFlowSteps;
    return static_cast<float>(SectionCriticalDepth(m_Sections[j], std::fabs(q), steps, m_CriticalFlowStepsRise[j] != 0));
}

float CUnsteadyEngine::SlotArea(int j, float y) const
{
    const UnsteadyCrossSection& section = m_Sections[j];
    const bool slotted = m_ClosedShape[j] && y > section.m_FullDepth;
    const float slot = slotted ? static_cast<float>(SectionSlotWidth(section, y)) : 0.0f;
    const float area = slot > 0.0f ? section.m_FullArea + (y - section.m_FullDepth) * slot
                                   : static_cast<float>(SectionAreaAtDepth(section, y));
    return std::max(area, 1e-4f);
}

float CUnsteadyEngine::SlotRadius(int j, float y) const
{
    const UnsteadyCrossSection& section = m_Sections[j];
    const float radius = m_ClosedShape[j] && y > section.m_FullDepth ? section.m_FullRadius
                                                                     : static_cast<float>(SectionRadiusAtDepth(section, y));
    return std::max(radius, 1e-4f);
}

int CUnsteadyEngine::FindSectionReading(int j, float y) const
{
    const SectionReadings& readings = m_SectionReadings[static_cast<std::size_t>(j)];
    const std::uint32_t key = Bits(y);
    for (int k = 0; k < kSectionReadings; ++k)
        if (readings.depth[k] == key && readings.held[k] != 0) return k;
    return -1;
}

int CUnsteadyEngine::NewSectionReading(int j, float y) const
{
    SectionReadings& readings = m_SectionReadings[static_cast<std::size_t>(j)];
    const int k = readings.next;
    readings.next = static_cast<std::uint8_t>((k + 1) % kSectionReadings);
    readings.depth[k] = Bits(y);
    readings.held[k] = 0;
    return k;
}

void CUnsteadyEngine::SlotAreaAndRadius(int j, float y, float& area, float& radius) const
{
    int k = FindSectionReading(j, y);
    SectionReadings& readings = m_SectionReadings[static_cast<std::size_t>(j)];
    if (k >= 0 && (readings.held[k] & kAreaHeld) != 0) {
        area = readings.area[k];
        radius = readings.radius[k];
        return;
    }
    ReadSlotAreaAndRadius(j, y, area, radius);
    if (k < 0) k = NewSectionReading(j, y);
    readings.area[k] = area;
    readings.radius[k] = radius;
    readings.held[k] |= kAreaHeld;
}

void CUnsteadyEngine::ReadSlotAreaAndRadius(int j, float y, float& area, float& radius) const
{
    const UnsteadyCrossSection& section = m_Sections[j];
    if (m_ClosedShape[j] && y > section.m_FullDepth) {
        area = SlotArea(j, y);
        radius = SlotRadius(j, y);
        return;
    }
    double a = 0.0;
    double r = 0.0;
    if (section.m_Shape == kSectionCircular && section.m_FullDepth > 0.0f)
        CircleSectionAreaAndRadiusAtDepth(section, y, a, r);
    else
        SectionAreaAndRadiusAtDepth(section, y, a, r);
    area = std::max(static_cast<float>(a), 1e-4f);
    radius = std::max(static_cast<float>(r), 1e-4f);
}

void CUnsteadyEngine::SlotAreaRadiusAndWidth(int j, float y, float& area, float& radius, float& width) const
{
    int k = FindSectionReading(j, y);
    SectionReadings& readings = m_SectionReadings[static_cast<std::size_t>(j)];
    const std::uint8_t held = k >= 0 ? readings.held[k] : 0;
    if (held == (kAreaHeld | kWidthHeld)) {
        area = readings.area[k];
        radius = readings.radius[k];
        width = readings.width[k];
        return;
    }
    const UnsteadyCrossSection& section = m_Sections[j];
    if (held == kAreaHeld) {
        area = readings.area[k];
        radius = readings.radius[k];
        width = ReadTopWidth(j, y);
    } else if (held == kWidthHeld) {
        ReadSlotAreaAndRadius(j, y, area, radius);
        width = readings.width[k];
    } else if (!(y >= 0.04f * section.m_FullDepth) || !(y < section.m_FullDepth)) {
        ReadSlotAreaAndRadius(j, y, area, radius);
        width = ReadTopWidth(j, y);
    } else {
        // Between the least depth TopWidth reads at and the crown, the three come from one reading.
        double a = 0.0;
        double r = 0.0;
        double w = 0.0;
        SectionAreaRadiusAndWidthAtDepth(section, y, a, r, w);
        area = std::max(static_cast<float>(a), 1e-4f);
        radius = std::max(static_cast<float>(r), 1e-4f);
        width = static_cast<float>(w);
    }
    if (k < 0) k = NewSectionReading(j, y);
    readings.area[k] = area;
    readings.radius[k] = radius;
    readings.width[k] = width;
    readings.held[k] = kAreaHeld | kWidthHeld;
}

bool CUnsteadyEngine::ReadCriticalEndConduit(int j, float y, float yc, float& width, float& middleWidth, float& area,
                                             float& radius, float& middleArea, float& middleRadius, float& criticalArea,
                                             float& criticalRadius) const
{
    const float middle = std::max(kDryDepth, (y + yc) / 2.0f);
    if (middle != (y + yc) / 2.0f) {
        width = TopWidth(j, y);
        middleWidth = TopWidth(j, middle);
        return false;
    }
    SlotAreaRadiusAndWidth(j, y, area, radius, width);
    SlotAreaRadiusAndWidth(j, middle, middleArea, middleRadius, middleWidth);
    SlotAreaAndRadius(j, yc, criticalArea, criticalRadius);
    return true;
}

float CUnsteadyEngine::TopWidth(int j, float y) const
{
    int k = FindSectionReading(j, y);
    SectionReadings& readings = m_SectionReadings[static_cast<std::size_t>(j)];
    if (k >= 0 && (readings.held[k] & kWidthHeld) != 0) return readings.width[k];
    const float width = ReadTopWidth(j, y);
    if (k < 0) k = NewSectionReading(j, y);
    readings.width[k] = width;
    readings.held[k] |= kWidthHeld;
    return width;
}

float CUnsteadyEngine::ReadTopWidth(int j, float y) const
{
    const UnsteadyCrossSection& section = m_Sections[j];
    if (m_After2012081 && y >= section.m_FullDepth) return 0.001f * section.m_MaxWidth;
    return static_cast<float>(SectionWidthAtDepth(section, std::max(y, 0.04f * section.m_FullDepth)));
}

// ---------------------------------------------------------------------------------------------
// Conduit flow

float CUnsteadyEngine::NormalFlowLimitShare(float absN, float F)
{
    if (absN < 1.0f || F >= 1.0f) return 1.0f;
    const float bySlope = (1.0f + kLimitBand - absN) / kLimitBand;
    const float byFroude = (F - (1.0f - kLimitBand)) / kLimitBand;
    return std::clamp(std::max(bySlope, byFroude), 0.0f, 1.0f);
}

bool CUnsteadyEngine::EndIsDrowned(int j, float q, float depthAboveOffset)
{
    // Critical and normal depth both rise with the flow, so depths found for a larger flow bound
    // those of this one from above; a flow found before is reused as it stands.
    // The critical depth never exceeds the full depth: water standing at or above the crown drowns the end.
    if (depthAboveOffset >= m_Sections[j].m_FullDepth) return true;
    const float flow = std::fabs(q);
    EndDepthMemory& memory = m_EndDepthMemory[static_cast<std::size_t>(j)];
    if (flow <= memory.criticalFlow && depthAboveOffset >= memory.critical) return true;
    if (flow <= memory.normalFlow && depthAboveOffset >= memory.normal) return true;
    if (flow != memory.criticalFlow) {
        memory.critical = CriticalDepth(j, flow);
        memory.criticalFlow = flow;
    }
    m_EndDepths[0] = memory.critical;
    if (depthAboveOffset >= memory.critical) return true;
    if (flow != memory.normalFlow) {
        memory.normal = NormalDepth(j, flow);
        memory.normalFlow = flow;
    }
    m_EndDepths[1] = memory.normal;
    return depthAboveOffset >= memory.normal;
}

void CUnsteadyEngine::FindEndDepths(int j, float q)
{
    const float flow = std::fabs(q);
    EndDepthMemory& memory = m_EndDepthMemory[static_cast<std::size_t>(j)];
    if (flow != memory.criticalFlow) {
        memory.critical = CriticalDepth(j, flow);
        memory.criticalFlow = flow;
    }
    if (flow != memory.normalFlow) {
        memory.normal = NormalDepth(j, flow);
        memory.normalFlow = flow;
    }
    m_EndDepths[0] = memory.critical;
    m_EndDepths[1] = memory.normal;
}

int CUnsteadyEngine::FindFlowClass(int j, float q, float h1, float h2, float y1, float y2)
{
    const int n1 = m_Upstream[j];
    const int n2 = m_Downstream[j];
    const float upOffset = m_UpstreamOffset[j];
    const float downOffset = m_DownstreamOffset[j];

    // Both ends wet: critical at a raised end unless the water there stands at or above the
    // critical or the normal depth of the flow over the end.
    if (y1 > kDryDepth && y2 > kDryDepth) {
        if (q < 0.0f) {
            if (upOffset <= 0.0f || EndIsDrowned(j, q, m_Depth[n1] - upOffset)) return kSubcritical;
            FindEndDepths(j, q);
            return kUpstreamCritical;
        }
        if (downOffset <= 0.0f || EndIsDrowned(j, q, m_Depth[n2] - downOffset)) return kSubcritical;
        FindEndDepths(j, q);
        return kDownstreamCritical;
    }
    if (y1 <= kDryDepth && y2 <= kDryDepth) return kDry;
    int flowClass;
    if (y2 <= kDryDepth) {
        const float z2 = m_Invert[n2] + downOffset;
        flowClass = h1 < z2 ? kDownstreamDry : downOffset > 0.0f ? kDownstreamCritical : kSubcritical;
    } else {
        const float z1 = m_Invert[n1] + upOffset;
        flowClass = h2 < z1 ? kUpstreamDry : upOffset > 0.0f ? kUpstreamCritical : kSubcritical;
    }
    if (flowClass == kUpstreamCritical || flowClass == kDownstreamCritical) FindEndDepths(j, q);
    return flowClass;
}

float CUnsteadyEngine::ComputeConduitFlow(int j, double dt)
{
    const float d = static_cast<float>(dt);
    const int n1 = m_Upstream[j];
    const int n2 = m_Downstream[j];
    const UnsteadyCrossSection& section = m_Sections[j];
    const float yFull = section.m_FullDepth;
    const float aFull = section.m_FullArea;
    const float barrels = m_Barrels[j];
    const float length = m_ModifiedLength[j];

    // 1, 2. Heads and depths at the two ends.
    const float z1 = m_Invert[n1] + m_UpstreamOffset[j];
    const float z2 = m_Invert[n2] + m_DownstreamOffset[j];
    float h1 = std::max(m_Invert[n1] + m_Depth[n1], z1);
    float h2 = std::max(m_Invert[n2] + m_Depth[n2], z2);
    float y1 = std::max(h1 - z1, kDryDepth);
    float y2 = std::max(h2 - z2, kDryDepth);
    const float q = m_FlowPerBarrel[j];
    const float qOld = m_OldFlow[j] / barrels;

    // 3. Flow class.
    int flowClass = FindFlowClass(j, q, h1, h2, y1, y2);

    // 4. End adjustments and the surface area the conduit lends its end nodes.
    float middleWidth = -1.0f;   // the top width at mid depth, when read
    float a1, r1, a2, r2, am, rm;
    bool read = false;           // the areas and radii of steps 5 to 8 already read with the widths
    {
        const float e = std::max(kDryDepth, (y2 + kDryDepth) / 2.0f);
        const float g = std::max(kDryDepth, (y1 + kDryDepth) / 2.0f);
        const float m = std::max(kDryDepth, (y1 + y2) / 2.0f);
        double up = 0.0;
        double down = 0.0;
        switch (flowClass) {
        case kDry:
            up = down = 0.5 * 1e-4 * length;
            break;
        case kUpstreamDry:
            up = m_UpstreamOffset[j] <= 0.0f ? (TopWidth(j, e) + TopWidth(j, kDryDepth)) * length / 4.0f : 0.0f;
            down = (TopWidth(j, e) + TopWidth(j, y2)) * length / 4.0f;
            y1 = kDryDepth;
            break;
        case kDownstreamDry:
            up = (TopWidth(j, g) + TopWidth(j, y1)) * length / 4.0f;
            down = m_DownstreamOffset[j] <= 0.0f ? (TopWidth(j, g) + TopWidth(j, kDryDepth)) * length / 4.0f : 0.0f;
            y2 = kDryDepth;
            break;
        case kUpstreamCritical: {
            const float yc = m_EndDepths[0];
            float w2, wm;
            read = ReadCriticalEndConduit(j, y2, yc, w2, wm, a2, r2, am, rm, a1, r1);
            up = 0.0;
            down = (w2 + wm) * length / 2.0f;
            y1 = yc;
            h1 = z1 + yc;
            break;
        }
        case kDownstreamCritical: {
            const float b = std::min(m_EndDepths[0], m_EndDepths[1]);
            float w1, wm;
            read = ReadCriticalEndConduit(j, y1, b, w1, wm, a1, r1, am, rm, a2, r2);
            up = (w1 + wm) * length / 2.0f;
            down = 0.0;
            y2 = b;
            h2 = z2 + b;
            break;
        }
        default: {
            // The ends stay as they are: the widths are read with the areas and radii there.
            float w1, w2;
            if (m == (y1 + y2) / 2.0f) {
                SlotAreaRadiusAndWidth(j, y1, a1, r1, w1);
                SlotAreaRadiusAndWidth(j, y2, a2, r2, w2);
                SlotAreaRadiusAndWidth(j, m, am, rm, middleWidth);
                read = true;
            } else {
                middleWidth = TopWidth(j, m);
                w1 = TopWidth(j, y1);
                w2 = TopWidth(j, y2);
            }
            up = (middleWidth + w1) * length / 4.0f;
            down = (middleWidth + w2) * length / 4.0f;
            break;
        }
        }
        m_UpstreamContribution[j] = up;
        m_DownstreamContribution[j] = down;
    }

    if (m_FirstTrial) {
        m_HeldEndDepth[j] = flowClass == kDownstreamCritical ? y2
                            : flowClass == kSubcritical && m_DownstreamOffset[j] > 0.0f ? -1.0f : -2.0f;
    }

    // 5 to 8. Areas and radii at the ends and in the middle.
    const float ym = (y1 + y2) / 2.0f;
    if (!read) {
        SlotAreaAndRadius(j, y1, a1, r1);
        SlotAreaAndRadius(j, y2, a2, r2);
        SlotAreaAndRadius(j, ym, am, rm);
    }

    // 9. Dry conduits and closed links carry nothing.
    if (flowClass == kDry || flowClass == kUpstreamDry || flowClass == kDownstreamDry || m_Closed[j]) {
        const float area = (a1 + a2) / 2.0f;
        m_Area[j] = area;
        m_FlowPerBarrel[j] = 0.0f;
        m_DownstreamHead[j] = h2;
        m_Froude[j] = 0.0f;
        m_NewDepth[j] = std::min(ym, yFull);
        m_NewVolume[j] = area * m_Length[j] * barrels;
        m_FlowClass[j] = static_cast<std::uint8_t>(flowClass);
        SplitConduitVolume(j, a1, a2);
        return 0.0f;
    }

    // 10. Weighted area and radius.
    const float aBar = 2.0f / 3.0f * am + a1 / 6.0f + a2 / 6.0f;
    const float rBar = 2.0f / 3.0f * rm + r1 / 6.0f + r2 / 6.0f;

    // 11. Head difference and slope ratio.
    const float dh = h1 - h2;
    const float slope = m_Slope[j];
    const float N = dh / length / slope;
    const float absN = std::fabs(N);

    // 12. Inertial damping.
    float aPrime = aBar;
    float rPrime = rBar;
    if (m_InertialDamping) {
        const float damping = absN <= 0.1f ? 1.0f : absN >= 1.0f ? 0.0f : (1.0f - absN) / 0.9f;
        const float aEnd = dh >= 0.0f ? a1 : a2;
        const float rEnd = dh >= 0.0f ? r1 : r2;
        aPrime = aEnd + damping * (aBar - aEnd);
        rPrime = rEnd + damping * (rBar - rEnd);
    }

    // 13. Velocity.
    const float v = std::min(std::fabs(q) / std::max(1e-4f, aBar), 50.0f);

    // 14. Froude number.
    float F = 0.0f;
    if (ym > kDryDepth) {
        // A closed section part full has the hydraulic depth A / W at mid depth; both were read
        // already when the ends were left as they are.
        const bool readAtMiddle = middleWidth > 0.0f && ym >= 0.04f * yFull && ym < yFull && am > 1e-4f;
        const double D = readAtMiddle && m_ClosedShape[j] ? am / middleWidth : SectionHydraulicDepth(section, ym);
        F = static_cast<float>(ComputeFroudeNumber(v, D));
    }
    if (flowClass == kSubcritical && F > 1.0f) flowClass = kSupercritical;

    // 15. Friction, pressure and local losses.
    FrictionPowerMemory& power = m_FrictionPowerMemory[static_cast<std::size_t>(j)];
    const float frictionRadius = std::max(1e-4f, rPrime);
    if (frictionRadius != power.radius) power = {frictionRadius, std::pow(frictionRadius, 1.33333f)};
    const float friction = d * m_RoughnessFactor[j] / power.power * v;
    const float h2Prime = std::fabs(dh) < 0.001f ? h1 : h2;
    const float pressure = d * kGravity * std::max(1e-4f, aPrime) * (h2Prime - h1) / length;
    float losses = 0.0f;
    if (m_HasLosses[j]) {
        const float absQ = std::fabs(q);
        float sum = 0.0f;
        if (a1 > 0.0f) sum += m_EntryLoss[j] * absQ / a1;
        if (aFull > 0.0f) sum += m_ExitLoss[j] * absQ / aFull;
        if (aBar > 0.0f) sum += m_AverageLoss[j] * absQ / aBar;
        losses = 0.5f * d / length * sum;
    }
    float Q = (qOld - pressure) / (1.0f + friction + losses);

    // 16. Limits. The normal-flow limits (16.2 to 16.4) hold where the water surface falls more
    // gently than the bed (|N| < 1) or the flow is supercritical (F >= 1). Just beyond those
    // thresholds, for |N| up to 1 + kLimitBand and F down to 1 - kLimitBand, they hold in part, in
    // proportion to the distance from the threshold: a limit switched fully on or off at the
    // threshold cuts the flow at once (by a quarter when the pipe leaves a pit with an entry loss)
    // where the momentum equation gives it back only over many sub-steps, so that a pipe carrying a
    // steady inflow near uniform flow (N close to 1) or near critical flow swung in a saw-tooth by
    // up to a third between model steps, its peaks well above the inflow.
    const float entryLoss = m_EntryLoss[j];
    // 16.1 Inlet control of an outlet pipe's barrel.
    if (m_After2018_07 && m_InletControl[j]) {
        const float H = (h1 - z1) * kFootInMetres;
        const float Dm = yFull * kFootInMetres;
        float Qm;
        if (section.m_Shape == kSectionCircular) {
            const float s = std::max(slope, 0.025f) / 0.4f;
            if (H / Dm < 0.812f) Qm = 1.5f * std::pow(s, 0.05f) * std::pow(H, 1.9f) * std::pow(Dm, 0.6f);
            else if (H / Dm < 1.202f * std::pow(s, 0.0575f)) Qm = 1.38f * std::pow(s, 0.05f) * std::pow(H, 1.5f) * Dm;
            else Qm = 1.62f * std::pow(H, 0.63f) * std::pow(Dm, 1.87f);
        } else {
            const float B = section.m_MaxWidth * kFootInMetres;
            if (H / Dm < 1.336f) Qm = 1.7f * std::pow(H, 1.5f) * B;
            else Qm = 2.2f * std::pow(H, 0.61f) * std::pow(Dm, 0.89f) * B;
        }
        Q = std::min(Q, Qm / kCubicFootInCubicMetres);
    }
    const float limitShare = NormalFlowLimitShare(absN, F);
    if (limitShare > 0.0f) {
        float limited = Q;
        // 16.2 Entrance limit.
        if (m_After2018_07 && limited > 0.0f && entryLoss > 0.05f) {
            const float Qm = limited * kCubicFootInCubicMetres;
            float yc;
            if (section.m_Shape == kSectionCircular) {
                yc = 0.053f * std::pow(Qm, 0.52f) / m_FullDepthPower[j];
            } else {
                const float B = section.m_MaxWidth * kFootInMetres;
                yc = std::cbrt(Qm * Qm / (B * B * 9.82f));
            }
            const float head = std::max(0.0f, h1 - z1 - std::min(yFull, yc / kFootInMetres));
            limited = std::min(limited, std::sqrt(kTwiceGravity * head / entryLoss) * std::min(a1, aFull));
        }
        // 16.3 Normal flow downstream.
        if (limited > 0.0f && h1 <= m_CrownLevel[n1]) {
            const float beta = m_Beta[j];
            float Qn = beta * a1 * TwoThirdsPower(r1);
            const float Qn0 = Qn;   // the conveyance at the entrance's own depth
            EntranceFlowMemory& memory = m_EntranceFlowMemory[static_cast<std::size_t>(j)];
            if (m_ModelSwitch == 1 && entryLoss > 0.001f && y1 < yFull && memory.flow >= 0.0f &&
                memory.depth == Bits(y1) && memory.area == Bits(a1)) {
                // The search below depends on nothing else: it found this flow before.
                Qn = memory.flow;
            } else if (m_ModelSwitch == 1 && entryLoss > 0.001f && y1 < yFull) {
                // The depth just inside the entrance, where the entry loss has been spent. The
                // search reads the section at depths no other step reads again: past the kept
                // readings.
                float y = 0.8f * y1;
                const auto conveyance = [&](float depth) {
                    float area, radius;
                    ReadSlotAreaAndRadius(j, depth, area, radius);
                    return beta * area * TwoThirdsPower(radius);
                };
                const auto entranceDepth = [&](float flow) {
                    const float ratio = flow / a1;
                    return y1 - entryLoss * ratio * ratio / kTwiceGravity;
                };
                // Below 0.9 of a circle's full depth the conveyance rises with the depth, so that
                // conveyances read before at other depths bound it: those at the ends of the
                // bracket, the entrance's own, and the last two the searches before read for this
                // conduit. Where the bounds, widened far beyond the rounding of a reading, already
                // settle which half the bisection keeps and that it goes on, the reading is
                // skipped: the bisection visits the same depths and ends at the same depth with
                // the same conveyance as when it reads every one.
                const bool bounded = section.m_Shape == kSectionCircular && beta > 0.0f && y1 <= 0.9f * yFull;
                float lowFlow = 0.0f;                    // no more than the conveyance on [low, high]
                float highFlow = bounded ? Qn0 : 0.0f;   // no less than it
                float low = 0.0f;
                float high = y1;
                bool read = !bounded;   // Qn is the conveyance at y
                if (read) Qn = conveyance(y);
                for (int k = 0; k < 20; ++k) {
                    if (!read) {
                        float below = lowFlow;
                        float above = highFlow;
                        for (int m = 0; m < 2; ++m) {
                            const float depth = memory.readDepth[m];
                            if (!(depth >= 0.0f)) continue;
                            if (depth <= y) below = std::max(below, memory.readFlow[m]);
                            if (depth >= y) above = std::min(above, memory.readFlow[m]);
                        }
                        if (y - entranceDepth(below * (1.0f - 1e-5f)) > 0.0011f) {
                            high = y;
                            y = (low + high) / 2.0f;
                            continue;
                        }
                        if (entranceDepth(above * (1.0f + 1e-5f)) - y > 0.0011f) {
                            low = y;
                            y = (low + high) / 2.0f;
                            continue;
                        }
                        Qn = conveyance(y);
                        read = true;
                        memory.readDepth[memory.nextRead] = y;
                        memory.readFlow[memory.nextRead] = Qn;
                        memory.nextRead ^= 1;
                    }
                    const float yEntrance = entranceDepth(Qn);
                    if (std::fabs(y - yEntrance) < 0.001f) break;
                    if (y > yEntrance) {
                        high = y;
                        highFlow = Qn;
                    } else {
                        low = y;
                        lowFlow = Qn;
                    }
                    y = (low + high) / 2.0f;
                    read = !bounded;
                    if (read) Qn = conveyance(y);
                }
                if (!read) Qn = conveyance(y);
                if (Qn >= 0.0f) {
                    memory.depth = Bits(y1);
                    memory.area = Bits(a1);
                    memory.flow = Qn;
                }
            }
            limited = std::min(limited, Qn);
        }
        // 16.4 Normal flow upstream.
        if (limited < 0.0f && h2Prime <= m_CrownLevel[n2])
            limited = std::max(limited, -m_Beta[j] * a2 * TwoThirdsPower(r2));
        Q += limitShare * (limited - Q);
    }

    // 17. Relaxation, and the rules for a change of direction and dry ends. The first trial of a
    // sub-step relaxes neither the flows nor the depths: its nodes take the whole continuity step
    // (UpdateNodeDepth), so its flows take the whole momentum step from the flows the sub-step
    // started with; relaxing only the flows made them lag the depths at every sub-step.
    if (!m_FirstTrial) Q = (1.0f - m_Omega) * q + m_Omega * Q;
    if (Q * q < 0.0f) Q = kNoFlow * Sign(Q);
    else if (Q > 0.0f && q > 0.0f && m_Depth[n1] <= kDryDepth) Q = kNoFlow;
    else if (Q < 0.0f && q < 0.0f && m_Depth[n2] <= kDryDepth) Q = -kNoFlow;
    if (Q < 0.0f && m_FlapGate[j]) Q = 0.0f;
    {
        const int from = Q > 0.0f ? n1 : Q < 0.0f ? n2 : -1;
        if (from >= 0 && m_NodeType[from] == kUnsteadyOutfall && m_Outfalls[m_Nodes[from].m_SubIndex].m_FlapGate)
            Q = 0.0f;
    }

    // 18. Results.
    m_Area[j] = aBar;
    m_FlowPerBarrel[j] = Q;
    m_Froude[j] = F;
    m_FlowClass[j] = static_cast<std::uint8_t>(flowClass);
    m_NewDepth[j] = std::min(ym, yFull);
    m_NewVolume[j] = barrels * std::min(aBar, aFull) * m_Length[j];
    m_DownstreamHead[j] = y2 + z2;
    SplitConduitVolume(j, a1, a2);
    if (!m_FirstTrial && (flowClass == kDownstreamCritical || m_HeldEndDepth[j] >= 0.0f)) {
        const float held = m_HeldEndDepth[j];
        const float y2Held = held >= 0.0f ? held : held == -1.0f ? std::max(m_Depth[n2] - m_DownstreamOffset[j], kDryDepth) : y2;
        if (y2Held != y2) HoldFreeEndDepth(j, y1, a1, y2Held);
    }
    return barrels * Q;
}

// ---------------------------------------------------------------------------------------------
// Other links and outfalls

float CUnsteadyEngine::ComputeOtherLinkFlow(int j, double d)
{
    // 1, 2.
    const float c = m_NewFlow[j];
    bool relax = true;
    float q = 0.0f;
    const int type = m_LinkType[j];
    const bool open = m_Setting[j] != 0.0f && !m_Closed[j];
    switch (type) {
    case kUnsteadyConduitLink:
        q = open ? ComputeDummyConduitFlow(j) : 0.0f;
        break;
    case kUnsteadyPumpLink:
        // 3. The pump law includes the limit by its upstream node.
        q = open ? ComputePumpFlow(j, d) : 0.0f;
        break;
    case kUnsteadyOrificeLink:
        q = open ? ComputeOrificeFlow(j) : 0.0f;
        relax = m_Orifices[m_Links[j].m_SubIndex].m_FlowLaw == 1;
        break;
    case kUnsteadyStructureLink: {
        const int kind = m_Structures[m_Links[j].m_SubIndex].m_StructureKind;
        if (kind == 9) q = c;   // the pit's inlet (kind 8) set it in this trial
        else q = open ? ComputeStructureFlow(j) : 0.0f;
        relax = kind != 8 && kind != 9;
        break;
    }
    case kUnsteadyOutletLink:
        q = open ? ComputeOutletFlow(j) : 0.0f;
        break;
    default:
        break;
    }

    // 4. Flap gates.
    if (q < 0.0f && m_FlapGate[j]) q = 0.0f;
    {
        const int from = q > 0.0f ? m_Upstream[j] : q < 0.0f ? m_Downstream[j] : -1;
        if (from >= 0 && m_NodeType[from] == kUnsteadyOutfall && m_Outfalls[m_Nodes[from].m_SubIndex].m_FlapGate)
            q = 0.0f;
    }
    // 5. Relaxation (not in the first trial of a sub-step, as for conduits).
    if (relax && !m_FirstTrial) q = (1.0f - m_Omega) * c + m_Omega * q;
    // 6. A change of direction passes through a small flow.
    if (q * m_OldFlow[j] < 0.0f) q = kNoFlow * Sign(q);
    return q;
}

void CUnsteadyEngine::SetOutfallDepths()
{
    for (int j : m_OutfallLinks) {
        const bool conduit = m_LinkType[j] == kUnsteadyConduitLink;
        const float perBarrel = conduit ? std::fabs(m_NewFlow[j]) / m_Barrels[j] : 0.0f;
        bool depthsFound = false;
        float yn = 0.0f;
        float yc = 0.0f;
        for (int end = 0; end < 2; ++end) {
            const int node = end == 0 ? m_Downstream[j] : m_Upstream[j];
            if (m_NodeType[node] != kUnsteadyOutfall) continue;
            const UnsteadyOutfallRecord& outfall = m_Outfalls[m_Nodes[node].m_SubIndex];
            const float offset = end == 0 ? m_DownstreamOffset[j] : m_UpstreamOffset[j];
            if (outfall.m_OutfallType == 2) {
                m_Depth[node] = outfall.m_FixedLevel - m_Invert[node];
                continue;
            }
            if (conduit && !depthsFound) {
                FindEndDepths(j, perBarrel);
                yc = m_EndDepths[0];
                yn = m_EndDepths[1];
                depthsFound = true;
            }
            float depth = outfall.m_OutfallType == 0 ? std::min(yn, yc) : yn;
            if (offset > 0.0f) depth = 0.0f;
            m_Depth[node] = depth;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Nodes

// Volume accounting. A junction keeps no volume of its own: its water is in the conduits around it,
// and its depth follows from the surface area those conduits lend it. That area is the derivative of
// the water the conduits hold only roughly: a conduit held at critical depth at one end lends its
// whole surface to the other end, and the class changes at other depths on the rising limb than on
// the falling one, so depths found from inflow / area alone keep water the conduits do not hold, or
// hold water that never came (a few per cent of a storm in networks of hundreds of pits whose pipes
// drop into their pits). So every node keeps an account of the water it holds by continuity, and at
// the first trial of every sub-step compares it with the water its depth holds: its own storage (for
// a junction, its minimum or ponded area times its depth) and, of each conduit that meets it, the part
// of the conduit's volume in proportion to the flow area at its end, so that what a node holds
// depends on its own depth and hardly on its neighbours'. Each conduit's volume is counted once: at
// an end held at critical depth, or at an outfall, the part is held by the node at the other end; a
// change of holder moves the part between the two accounts. The difference is added to the water the
// node takes in over the sub-step, and within the sub-step the depth follows from the surface areas
// as the trials have it, so a node that holds too little or too much is put right over the next
// sub-step without changing how the trials converge.

void CUnsteadyEngine::SplitConduitVolume(int j, float a1, float a2)
{
    const float volume = m_NewVolume[j];
    const float up = volume * (a1 / (a1 + a2));
    m_UpstreamPart[j] = up;
    m_DownstreamPart[j] = volume - up;
}

// The depth at a free downstream end is min(yc, yn) of the trial flow, and the normal depth jumps to
// full depth as the flow reaches full-bore flow (from about 0.82 of full depth in a circular pipe);
// a pipe carrying about its full-bore flow would move its volume, and with it the depth of the pit
// that holds it, by a tenth of a metre from one trial to the next, so that the pit never settles.
// The same jump moves a raised end between drowned and free. Within a sub-step the parts are
// therefore reckoned at the end depth of the first trial (the flow the sub-step started with): the
// free end's depth where the end was free, the water depth at the end where it stood drowned. The
// node's account keeps continuity whatever its held volume.
void CUnsteadyEngine::HoldFreeEndDepth(int j, float y1, float a1, float y2)
{
    float a2, r2, am, rm;
    SlotAreaAndRadius(j, y2, a2, r2);
    SlotAreaAndRadius(j, (y1 + y2) / 2.0f, am, rm);
    const float aBar = 2.0f / 3.0f * am + a1 / 6.0f + a2 / 6.0f;
    const float volume = m_Barrels[j] * std::min(aBar, m_Sections[j].m_FullArea) * m_Length[j];
    const float up = volume * (a1 / (a1 + a2));
    m_UpstreamPart[j] = up;
    m_DownstreamPart[j] = volume - up;
}

// The split of a conduit's volume between its two ends moves with both end depths: as the pit at
// one end drains below the crown, the part of the other, still surcharged, end grows by up to half
// the conduit's volume although no water reached it. A surcharged pit's level moves over its own
// area only (a square metre), so that shift, taken as water the pit had yet to take in, swung its
// level by metres. So between two sub-steps each end keeps, of its part's change, what its own depth
// swept (the area the conduit lends it times its change of depth) and half of what is left of the
// conduit's change of volume; what its part changed beyond that is moved from the other end's
// account to its own with it. The move never exceeds what either part changed by (the water only
// changes ends), and after a sub-step that ran out of trials, whose depths need not follow its
// flows, the parts are only taken afresh.
void CUnsteadyEngine::MoveSplitShift(int j)
{
    const int n1 = m_Upstream[j];
    const int n2 = m_Downstream[j];
    const double up = m_UpstreamPart[j];
    const double down = m_DownstreamPart[j];
    const double y1 = m_Depth[n1];
    const double y2 = m_Depth[n2];
    if (m_LastPartsTaken[j] && m_LastTrialCount < kMaxTrials) {
        const double upChange = up - m_LastUpstreamPart[j];
        const double volumeChange = upChange + down - m_LastDownstreamPart[j];
        const double upSwept = m_UpstreamContribution[j] * (y1 - m_LastUpstreamDepth[j]);
        const double downSwept = m_DownstreamContribution[j] * (y2 - m_LastDownstreamDepth[j]);
        // Each end keeps what its own depth swept; the rest of the change is shared evenly.
        const double upShare = upSwept + 0.5 * (volumeChange - upSwept - downSwept);
        const double downChange = volumeChange - upChange;
        const double most = std::min(std::fabs(upChange), std::fabs(downChange));
        const double shift = std::clamp(upChange - upShare, -most, most);
        m_Account[n1] += shift;
        m_Account[n2] -= shift;
    }
    m_LastUpstreamPart[j] = up;
    m_LastDownstreamPart[j] = down;
    m_LastUpstreamDepth[j] = y1;
    m_LastDownstreamDepth[j] = y2;
    m_LastPartsTaken[j] = 1;
}

void CUnsteadyEngine::AssignConduitParts()
{
    for (int j : m_ConduitLinks) {
        const int n1 = m_Upstream[j];
        const int n2 = m_Downstream[j];
        std::uint8_t heldBy = 0;
        if (m_NodeType[n2] == kUnsteadyOutfall || m_FlowClass[j] == kDownstreamCritical) heldBy = 1;
        else if (m_NodeType[n1] == kUnsteadyOutfall || m_FlowClass[j] == kUpstreamCritical) heldBy = 2;
        const std::uint8_t was = m_PartsHeldBy[j];
        // Only a conduit whose ends each hold their own part, now and before, has a split to shift.
        if (heldBy == 0 && was == 0) MoveSplitShift(j);
        else m_LastPartsTaken[j] = 0;
        if (heldBy == was) continue;
        const double up = m_UpstreamPart[j];
        const double down = m_DownstreamPart[j];
        // What the upstream node held of the conduit before and holds now.
        const double before = was == 1 ? up + down : was == 2 ? 0.0 : up;
        const double after = heldBy == 1 ? up + down : heldBy == 2 ? 0.0 : up;
        m_Account[n1] += after - before;
        m_Account[n2] -= after - before;
        m_PartsHeldBy[j] = heldBy;
    }
}

void CUnsteadyEngine::FindHeldVolumes()
{
    for (int i : m_NonOutfallNodes) {
        if (m_NodeStorage[i] >= 0) {
            m_Held[i] = m_Volume[i];
        } else {
            const float ponded = m_PondedArea[i];
            const float area = ponded > 0.001f ? ponded : std::max(m_MinSurfaceArea, ponded);
            m_Held[i] = static_cast<double>(area) * m_Depth[i];
            // Above the crown a pit's level moves over at least the minimum surface area (RunTrial).
            if (ponded > 0.001f && ponded < m_MinSurfaceArea)
                m_Held[i] += static_cast<double>(m_MinSurfaceArea - ponded) *
                             std::max(0.0f, m_Invert[i] + m_Depth[i] - m_CrownLevel[i]);
        }
    }
    for (int j : m_ConduitLinks) {
        const double up = m_UpstreamPart[j];
        const double down = m_DownstreamPart[j];
        switch (m_PartsHeldBy[j]) {
        case 1: m_Held[m_Upstream[j]] += up + down; break;
        case 2: m_Held[m_Downstream[j]] += up + down; break;
        default:
            m_Held[m_Upstream[j]] += up;
            m_Held[m_Downstream[j]] += down;
            break;
        }
    }
}

// The water a node's depth owes its account, as much of it as the node may take in this sub-step
// (ft³): the node's depth moves over its surface area A by what it takes in (dV) and by this. Below
// its pipes' crowns a node's area is wide and the whole difference is applied. Above them its own
// area is all its level has (full pipes lend almost nothing): a difference left by a change of
// holder or of split would move the level by metres within a sub-step. There the correction may
// move the node by no more than the water it really takes in could raise it over its own area; the
// rest stays owed and is applied over the following sub-steps, at the latest once the level falls
// below the crowns. After a sub-step that ran out of trials the whole difference is applied: its
// depths need not follow its flows, and a level left standing far above its water (a front
// reaching a dry channel) must not be kept there. The account itself keeps only what the node
// takes in, so no water is lost or made.
double CUnsteadyEngine::OwedCorrection(int i, double dV, double A) const
{
    const double owed = m_Owed[i];
    if (m_Invert[i] + m_OldDepth[i] <= m_CrownLevel[i] || !m_LastSubStepSettled) return owed;
    const double own = m_OwnArea[i];
    const double bound = own > 0.0 ? std::fabs(dV) * A / own : 0.0;
    return std::clamp(owed, -bound, bound);
}

void CUnsteadyEngine::UpdateNodeDepth(int i, double dt, bool firstTrial)
{
    const double w = m_Weighting;
    const double oldArea = m_OldSurfaceArea[i];
    const double newArea = m_NewSurfaceArea[i];
    const double net = static_cast<double>(m_Inflow[i]) - m_Outflow[i];
    double dV;
    double A;
    if (oldArea != 0.0) {
        dV = (m_OldNetInflow[i] * (1.0 - w) + w * net) * dt;
        A = w * newArea + (1.0 - w) * oldArea;
    } else {
        dV = net * dt;
        A = newArea;
    }
    m_AccountGain[i] = dV;
    // 2.
    const bool storage = m_NodeStorage[i] >= 0;
    if (!storage && m_FullVolume[i] > 0.0f)
        m_Volume[i] = static_cast<float>(std::min<double>(m_FullVolume[i], std::max(0.0, m_OldVolume[i] + dV)));
    // 3, 4.
    m_Overflow[i] = 0.0f;
    if (firstTrial) m_CorrectionDepth[i] = 0.0;
    if (A > 0.0) {
        // The first trial of a sub-step takes the whole continuity step: relaxing it against the
        // depth at the start of the sub-step would keep only part of the step's inflow whenever the
        // trials stop at the second (a quarter lost at every such sub-step).
        const double omega = firstTrial ? 1.0 : m_Omega;
        const double applied = OwedCorrection(i, dV, A);
        // A node whose surface area changes many times over within the sub-step (the first water
        // reaching a dry conduit, a level crossing its pipes' crowns) is not served by a depth step
        // over its area: from a dry node 35 cfs over the 12.6 ft² of its own area stood 84 ft high
        // after one trial, and the flows it drove grew without end. Such a node's depth seeks, from
        // then on in the sub-step, the water its account holds, as what its depth holds (m_Held,
        // taken again at every trial) has it; what the correction left owed stays owed.
        if (!firstTrial && (newArea > 2.0 * oldArea || 2.0 * newArea < oldArea)) m_SeeksAccount[i] = 1;
        const bool seeks = m_SeeksAccount[i] != 0;
        double gain;
        double y;
        if (seeks) {
            gain = m_Account[i] + dV - m_Held[i] - (m_Owed[i] - applied);
            // The water still missing becomes depth at the rate at which the held water grows with
            // the depth now: slower than the surface area where a conduit falls freely out of the
            // node, and, once the level has passed the crowns of its pipes, its own area only. Not
            // over the surface area averaged with the start of the sub-step: a pit that rose past
            // its crowns in the sub-step has a tenth of the area it had below them, and taken over
            // the average each trial closed only a tenth of its missing depth, so that its level
            // crept for all 15 trials.
            const double heldA = m_HeldArea[i] > 0.0 ? m_HeldArea[i] : A;
            y = std::max(0.0, m_Depth[i] + omega * gain / heldA);
        } else {
            // The correction moves the depth by what it does at the first trial, over the area
            // of that trial: a conduit whose raised end turns free or drowned from trial to trial
            // halves or doubles the area it lends the node, and the owed water (a hundred cubic
            // feet and more at a trunk's pits) taken over each trial's area moved the depth's
            // target with it, so that the end and the node swapped states to the last trial. The
            // water taken in (dV) still follows each trial's area.
            if (firstTrial) m_CorrectionDepth[i] = applied / A;
            gain = dV + m_CorrectionDepth[i] * A;
            y = std::max(0.0, (m_OldDepth[i] + gain / A) * omega + m_Depth[i] * (1.0 - omega));
        }
        const float top = m_FullDepth[i] + m_SurchargeDepth[i];
        if (y > top) {
            // Only what the node cannot hold overflows: what is left once the node stands at its
            // top (a storage then holds its full volume; a junction's area took the rest).
            // (gain counts from the depth at the start of the sub-step, or, where the depth seeks
            // the account, from the present depth.)
            const double fromDepth = seeks ? m_Depth[i] : m_OldDepth[i];
            const double fromVolume = seeks ? m_Volume[i] : m_OldVolume[i];
            const double excess = storage ? gain - (m_FullVolume[i] - fromVolume) : gain - A * (top - fromDepth);
            m_Overflow[i] = static_cast<float>(std::max(0.0, excess / dt));
            m_AccountGain[i] -= m_Overflow[i] * dt;
            m_Volume[i] = m_FullVolume[i];
            m_Depth[i] = top;
        } else {
            m_Depth[i] = static_cast<float>(y);
            m_Volume[i] = NodeVolumeAtDepth(i, m_Depth[i]);
        }
    }
    // 5.
    if (m_Overflow[i] > 0.0f) m_LastOverflow[i] = m_Overflow[i];
}

float CUnsteadyEngine::NodeVolumeAtDepth(int i, float depth) const
{
    if (m_NodeStorage[i] >= 0) return StorageVolumeAtDepth(i, depth);
    return m_FullDepth[i] > 0.0f ? depth / m_FullDepth[i] * m_FullVolume[i] : 0.0f;
}

float CUnsteadyEngine::StorageVolumeAtDepth(int i, float depth) const
{
    if (depth == 0.0f) return 0.0f;
    if (depth >= m_FullDepth[i] && m_FullVolume[i] > 0.0f) return m_FullVolume[i];
    const UnsteadyStorageRecord& storage = m_Storages[m_NodeStorage[i]];
    const double L = GetUnitFactor(3);
    const double V = GetUnitFactor(5);
    const double ym = depth * L;
    if (storage.m_CurveIndex < 0) {
        const double e = storage.m_AreaExponent;
        return static_cast<float>(
            (storage.m_AreaCoefficient / (e + 1.0) * std::pow(ym, e + 1.0) + storage.m_ConstantArea * ym) / V);
    }
    return static_cast<float>(m_Curves[storage.m_CurveIndex].m_Table.GetVolumeForDepth(ym) / V);
}

double CUnsteadyEngine::StorageSurfaceArea(int i, float depth) const
{
    SurfaceAreaMemory& memory = m_SurfaceAreaMemory[static_cast<std::size_t>(i)];
    if (memory.known && memory.depth == Bits(depth)) return memory.area;
    const UnsteadyStorageRecord& storage = m_Storages[m_NodeStorage[i]];
    const double L = GetUnitFactor(3);
    double area;
    if (storage.m_CurveIndex < 0) {
        const double e = storage.m_AreaExponent;
        area = e != 0.0 ? storage.m_AreaCoefficient * std::pow(L * depth, e) + storage.m_ConstantArea
                        : storage.m_AreaCoefficient + storage.m_ConstantArea;
    } else {
        area = m_Curves[storage.m_CurveIndex].m_Table.Lookup(L * depth);
    }
    memory = {true, Bits(depth), area / (L * L)};
    return memory.area;
}
