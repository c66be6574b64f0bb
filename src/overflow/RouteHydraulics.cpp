// The hydraulics of an overflow route's cross-section and spill: normal and critical depth, depth ×
// velocity, the largest safe flow, the travel time, the flow over the spill at an upstream level and
// the level for a spill flow. SI units throughout: m, m³/s, m/s, m²/s; times in minutes.
//
// None of these operations changes the route's data; the spill operations write the step's value
// into the run's series (the route's flow series, the upstream node's level series).

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "model/Node.h"
#include "overflow/HydroBrake.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The exponent of the hydraulic radius in the route's Manning flows, 2/3 in double precision.
constexpr double kTwoThirds = 2.0 / 3.0;
// The bisections stop once their bracket is this narrow (m).
constexpr double kDepthTolerance = 0.001;
// A bracket of levels stored as floats stops shrinking at the float spacing of the level (above about
// 16 000 m it exceeds the tolerance): the bisection then ends where it stands. Halving a bracket of
// any real section to a millimetre takes far fewer passes than this.
constexpr int kMaxBisectionPasses = 100;

// Which parts of the section carry flow in a Manning sum.
enum class WettedPart {
    ByArea,       // parts whose flow area exceeds 1e-5 m²
    ByPerimeter,  // parts whose wetted perimeter exceeds 1e-4 m
};

// Flow area, water-surface width and Manning flow of the section at a water level. The flow is the
// flow correction factor times the sum over the wetted parts of (A / n) (A / P)^(2/3) √S; a part
// without a positive roughness carries nothing, and neither does a slope that is not positive.
struct SectionAtLevel {
    double area = 0.0;
    double width = 0.0;
    double flow = 0.0;
};

// The section's Manning's n of the main channel and the left and right overbanks, and its flow
// correction factor, read from their texts once for a search that evaluates the section many times.
struct SectionRoughness {
    double n[3] = {};
    double flowCorrection = 0.0;
};

SectionRoughness ReadRoughness(const CCrossSection& section)
{
    return {{TextToDouble(section.m_MainN), TextToDouble(section.m_LOBn), TextToDouble(section.m_ROBn)},
            TextToDouble(section.m_FlowCorrectionFactor)};
}

SectionAtLevel EvaluateSection(const CCrossSection& section, double level, double slope, WettedPart wetted,
                               const SectionRoughness* read = nullptr)
{
    double a[3] = {};
    double p[3] = {};
    SectionAtLevel result;
    section.ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], result.width);
    result.area = a[0] + a[1] + a[2];
    if (!(slope > 0.0)) return result;
    const SectionRoughness roughness = read ? *read : ReadRoughness(section);
    const double rootSlope = std::sqrt(slope);
    double flow = 0.0;
    for (int i = 0; i < 3; ++i) {
        const bool counts = wetted == WettedPart::ByArea ? a[i] > 1e-5 : p[i] > 1e-4;
        const double n = roughness.n[i];
        if (!counts || !(n > 0.0) || !(p[i] > 0.0)) continue;
        flow += a[i] / n * std::pow(a[i] / p[i], kTwoThirds) * rootSlope;
    }
    result.flow = roughness.flowCorrection * flow;
    return result;
}

// A section that a depth can be measured in: it has both its ends.
bool HasGroundLine(const CCrossSection* section) { return section && section->GetPointCount() >= 2; }

// The lower of the section's two end levels: the level at which the route overtops its section.
float TopLevel(const CCrossSection& section)
{
    return std::min(section.m_UserRL.front(), section.m_UserRL.back());
}

// The outcome of a normal-depth bisection.
struct DepthSearch {
    float depth = 0.0f;      // above the bed
    double width = 0.0;      // water-surface width at the last level probed
    bool overtops = false;   // the first probe, just below the top, carries less than the flow
};

// Normal depth of the flow in the section by bisection between the bed and the top: the first probe
// lies 0.1 mm below the top (computed in double, stored as a float, as every later probe); a probe
// that carries more than the flow lowers the upper end, any other raises the lower end, and the next
// probe is the middle of the new bracket. testFirst: the bracket is tested before each pass (else
// after). A section less than 1 mm deep gives its probe's depth at once.
DepthSearch BisectNormalDepth(CCrossSection& section, float flow, double slope, bool testFirst,
                              const SectionRoughness* read = nullptr)
{
    DepthSearch search;
    const SectionRoughness roughness = read ? *read : ReadRoughness(section);
    const double top = TopLevel(section);
    const double bed = section.GetBedLevel();
    float z = static_cast<float>(top - 0.0001);
    if (top - bed <= kDepthTolerance) {
        search.depth = static_cast<float>(z - bed);
        search.width = EvaluateSection(section, z, slope, WettedPart::ByArea, &roughness).width;
        return search;
    }
    double upper = top;
    double lower = bed;
    bool first = true;
    for (int pass = 0; pass < kMaxBisectionPasses; ++pass) {
        if (testFirst && !(upper - lower > kDepthTolerance)) break;
        const SectionAtLevel at = EvaluateSection(section, z, slope, WettedPart::ByArea, &roughness);
        search.width = at.width;
        if (first && at.flow < flow) search.overtops = true;
        first = false;
        if (at.flow > flow)
            upper = z;
        else
            lower = z;
        const float next = static_cast<float>((upper + lower) / 2.0);
        const bool stalled = next == z;
        z = next;
        if (stalled || (!testFirst && !(upper - lower > kDepthTolerance))) break;
    }
    search.depth = static_cast<float>(z - bed);
    return search;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Sections

CCrossSection* COverflowRoute::FindCrossSectionOrLast() const
{
    CCrossSection* last = nullptr;
    for (const auto& section : g_OverflowCrossSectionList) {
        if (!section) continue;
        if (section->m_Id == m_SectionId) return section.get();
        last = section.get();
    }
    return last;
}

void COverflowRoute::FillSlopeFromInverts() { FillSlopeFromInverts(m_Length); }

void COverflowRoute::FillSlopeFromInverts(double length)
{
    if (!(length > 0.0)) return;
    const double slope = (static_cast<double>(m_UpstreamInvert) - static_cast<double>(m_DownstreamInvert)) / length * 100.0;
    std::string text = Format("%.2f", slope);
    const double kept = std::atof(text.c_str());
    if (slope != 0.0 && std::fabs(kept - slope) > 0.01 * std::fabs(slope)) text = Format("%.3g", slope);
    m_Slope = text;
}

double COverflowRoute::GetNormalDepthSlope() const
{
    // The full unsteady model takes the slope of the route's own levels.
    if (g_UnsteadyHydraulics && !g_LiteHydraulics && m_Length > 0.0f)
        return std::fabs(static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) / m_Length;
    return TextToDouble(m_Slope) / 100.0;
}

// ---------------------------------------------------------------------------------------------
// Depths

const double* COverflowRoute::ReadSectionRoughness(const CCrossSection& section)
{
    RoughnessRead& read = m_RoughnessRead;
    const std::string* texts[4] = {&section.m_MainN, &section.m_LOBn, &section.m_ROBn, &section.m_FlowCorrectionFactor};
    bool same = read.section == &section;
    for (int i = 0; i < 4 && same; ++i) same = read.texts[i] == *texts[i];
    if (!same) {
        read.section = &section;
        for (int i = 0; i < 4; ++i) {
            read.texts[i] = *texts[i];
            read.values[i] = TextToDouble(*texts[i]);
        }
    }
    return read.values;
}

float COverflowRoute::DepthForFlow(float flow)
{
    CCrossSection* section = FindCrossSection();
    if (!HasGroundLine(section)) return 0.0f;
    const double* values = ReadSectionRoughness(*section);
    const SectionRoughness roughness{{values[0], values[1], values[2]}, values[3]};
    return BisectNormalDepth(*section, flow, GetNormalDepthSlope(), false, &roughness).depth;
}

float COverflowRoute::NormalDepthForFlow(float flow)
{
    if (flow < 0.0005f || m_SectionId == -1) return 0.0f;
    CCrossSection* section = FindCrossSectionOrLast();
    if (!HasGroundLine(section)) return 0.0f;
    const double* values = ReadSectionRoughness(*section);
    const SectionRoughness roughness{{values[0], values[1], values[2]}, values[3]};
    return BisectNormalDepth(*section, flow, GetNormalDepthSlope(), true, &roughness).depth;
}

float COverflowRoute::CriticalDepthForFlow(float flow)
{
    CCrossSection* section = FindCrossSection();
    if (!HasGroundLine(section)) return 0.0f;
    return static_cast<float>(section->FindCriticalLevel(flow) - section->GetBedLevel());
}

float COverflowRoute::DepthTimesVelocity(float flow, float depth)
{
    if (flow < 0.001f || depth < 0.001f) return 0.0f;
    CCrossSection* section = FindCrossSection();
    if (!HasGroundLine(section)) return 0.0f;
    const double area =
        EvaluateSection(*section, static_cast<double>(section->GetBedLevel()) + depth, 0.0, WettedPart::ByArea).area;
    if (!(area > 0.0)) return 0.0f;
    return static_cast<float>(flow / area * depth);
}

float COverflowRoute::DepthVelocityAndWidth(float flow, float depth, double& width)
{
    width = 0.0;
    if (flow < 0.0005f || m_SectionId == -1) return 0.0f;
    CCrossSection* section = FindCrossSectionOrLast();
    if (!HasGroundLine(section)) return 0.0f;
    const SectionAtLevel at =
        EvaluateSection(*section, static_cast<double>(section->GetBedLevel()) + depth, 0.0, WettedPart::ByArea);
    width = at.width;
    if (!(at.area > 0.0)) return 0.0f;
    return static_cast<float>(flow * depth / at.area);
}

// ---------------------------------------------------------------------------------------------
// Safe flow and travel time

float COverflowRoute::ComputeSafeFlow(double& depth, std::string slopeText, int sectionId)
{
    if (depth == 0.0) return 0.0f;
    const double slopePercent = TextToDouble(slopeText.empty() ? m_Slope : slopeText);
    if (!(slopePercent > 0.0)) return 0.0f;
    CCrossSection* section = FindCrossSection(sectionId);
    if (!HasGroundLine(section) || !(depth > 0.001)) return 0.0f;

    const double bed = section->GetBedLevel();
    const SectionRoughness roughness = ReadRoughness(*section);
    const double safeDepthVelocity = m_SafeDepthVelocity;
    double upper = depth;
    double lower = 0.0;
    double flow = 0.0;
    for (int pass = 0; pass < kMaxBisectionPasses; ++pass) {
        const SectionAtLevel at = EvaluateSection(*section, bed + depth, slopePercent / 100.0, WettedPart::ByPerimeter, &roughness);
        flow = at.flow;
        const double velocity = at.area > 1e-4 ? at.flow / at.area : 0.0;
        // The whole depth is safe: its flow is the safe flow.
        if (pass == 0 && safeDepthVelocity >= velocity * depth) break;
        if (velocity * depth > safeDepthVelocity)
            upper = depth;
        else
            lower = depth;
        depth = (upper + lower) / 2.0;
        if (!(upper - lower > kDepthTolerance)) break;
    }
    return static_cast<float>(flow);
}

float COverflowRoute::ComputeTravelTime()
{
    if (m_ReachLength.empty()) return m_TravelTime;
    CCrossSection* section = FindCrossSection();
    if (!HasGroundLine(section)) return 0.01f;
    double depth = m_SafeDepthMajor;
    const float flow = ComputeSafeFlow(depth, std::string(), -1);
    const double area =
        EvaluateSection(*section, static_cast<double>(section->GetBedLevel()) + depth, 0.0, WettedPart::ByArea).area;
    const double velocity = area > 0.0 ? flow / area : 0.0;
    // Water that does not move (no slope, no roughness, no safe flow) takes the shortest time.
    if (!(velocity > 0.0)) return 0.1f;
    const double tenths = TextToDouble(m_ReachLength) / velocity / 60.0 * 10.0 + 0.5;
    // A time beyond a hundred million minutes is no time a run reaches.
    const double whole = std::trunc(std::min(tenths, 1e9));
    return static_cast<float>(std::max(0.1, whole / 10.0));
}

// ---------------------------------------------------------------------------------------------
// Spill

float COverflowRoute::SpillFlowAtLevel(float level, int step)
{
    float flow = 0.0f;
    if (level > m_CrestLevel) {
        const int rows = std::min(GetSpillRowCount(), static_cast<int>(m_SpillFlows.size()));
        if (m_Kind >= kKindHydroBrake) {
            // The device table gives litres per second at the head above the crest.
            flow = HydroBrakeFlowAtHead(std::span<const float>(m_SpillLevels.data(), rows),
                                        std::span<const float>(m_SpillFlows.data(), rows), level - m_CrestLevel) /
                   1000.0f;
        } else if (m_SpillMode == kSpillTable) {
            flow = rows > 0 ? InterpolateTable(level, m_SpillLevels.data(), m_SpillFlows.data(), rows) : 0.0f;
        } else {
            const double head = static_cast<double>(level) - m_CrestLevel;
            flow = static_cast<float>(static_cast<double>(m_WeirCoefficient) * m_CrestLength * std::pow(head, 1.5));
        }
    }
    if (!(flow > 0.0f)) flow = 0.0f;
    if (m_CurrentSeries && step >= 0) m_CurrentSeries[step] = flow;
    return flow;
}

float COverflowRoute::SpillLevelForFlow(float flow, int step)
{
    if (!(flow > 0.0f)) return m_CrestLevel;
    float level = m_CrestLevel;
    if (m_SpillMode == kSpillTable) {
        const int rows = std::min(GetSpillRowCount(), static_cast<int>(m_SpillFlows.size()));
        if (rows > 0) level = InterpolateTable(flow, m_SpillFlows.data(), m_SpillLevels.data(), rows);
    } else {
        const double weir = static_cast<double>(m_WeirCoefficient) * m_CrestLength;
        if (weir > 0.0) {
            level = static_cast<float>(m_CrestLevel + std::pow(flow / weir, 0.66667));
        } else {
            ShowMessageOnce(Format(kSpillWeirMissingMessage, m_Name.c_str()));
        }
    }
    level = std::max(level, m_CrestLevel);
    if (step >= 0 && m_UpstreamNode && m_UpstreamNode->m_LevelSeries) m_UpstreamNode->m_LevelSeries[step] = level;
    return level;
}

// ---------------------------------------------------------------------------------------------
// Flood width of the older procedures

double COverflowRoute::ComputeFloodWidthOld()
{
    CCrossSection* section = FindCrossSection();
    if (!HasGroundLine(section)) return 0.0;
    const double bed = section->GetBedLevel();
    if (g_UnsteadyHydraulics && !g_LiteHydraulics) {
        // The widest water surface at the reach ends of the engine's peak levels.
        const int n = m_ReachCount;
        if (!m_MaxLevels || n < 1) return 0.0;
        const double up = m_UpstreamInvert;
        const double down = m_DownstreamInvert;
        auto widthAtDepth = [&](double depth) {
            return EvaluateSection(*section, bed + depth, 0.0, WettedPart::ByArea).width;
        };
        double width = std::max(widthAtDepth(m_MaxLevels[0] - up), widthAtDepth(m_MaxLevels[n] - down));
        if (g_ProceduresVersion > 2013.12 || g_EnsembleMode)
            for (int j = 1; j < n; ++j)
                width = std::max(width, widthAtDepth(m_MaxLevels[n - j] - (down + (up - down) * j / n)));
        return width;
    }
    const float flow = m_RoutePeakFlow;
    if (flow < 0.0005f) return 0.0;
    const DepthSearch search = BisectNormalDepth(*section, flow, TextToDouble(m_Slope) / 100.0, false);
    // A peak that its section cannot carry at the top overtops the route.
    if (search.overtops) return 999.0;
    return search.width;
}
