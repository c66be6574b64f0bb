// The route's peak results after a run: the normal depth and depth × velocity of a flow in its
// cross-section, the peak flows, depth, velocity and flood width of the worst case, and the unsafe
// flag.

#include "overflow/OverflowRoute.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "hydrology/Catchment.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "rainfall/Globals.h"
#include "structures/Pit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoThirds = 0.6666666666666666;

// Selects the method in the functions below: true reads the stored peak levels of the run and
// takes the slope from the inverts, false works from a normal depth and the slope text.
bool FullUnsteadyModel() { return g_UnsteadyHydraulics != 0 && g_LiteHydraulics == 0; }

// The section with the id; when none has it, the last section of the data base (none when the data
// base is empty).
CCrossSection* SectionOrLast(int id)
{
    CCrossSection* found = nullptr;
    for (const auto& section : g_OverflowCrossSectionList) {
        if (!section) continue;
        // Set before the id test, so a match leaves the loop with its own section, and a loop that
        // runs out leaves the last non-null one.
        found = section.get();
        if (section->m_Id == id) break;
    }
    return found;
}

struct SectionAtLevel {
    double area = 0.0;     // all three sub-sections
    double width = 0.0;    // water-surface width
    double flow = 0.0;     // Manning flow × flow correction factor
};

// Area and width do not depend on the slope, so callers that need only the geometry pass 0 and get
// a zero flow.
SectionAtLevel Evaluate(const CCrossSection& section, double level, double slope)
{
    double am = 0.0, al = 0.0, ar = 0.0, pm = 0.0, pl = 0.0, pr = 0.0, width = 0.0;
    section.ComputeSubsectionGeometry(level, am, al, ar, pm, pl, pr, width);
    // A negative slope is raised to 0, since its square root would be NaN and spread into the
    // flow.
    const double root = std::sqrt(std::max(slope, 0.0));
    // Each part has its own roughness, so its flow is found separately and then added. Area 2 m²,
    // perimeter 4 m, n 0.02 and slope 0.01 give 2 / 0.02 × 0.63 × 0.1, about 6.3 m³/s.
    auto manning = [root](double area, double perimeter, const std::string& nText) {
        const double n = TextToDouble(nText);
        // Keeps both divisions away from zero; the negated tests also turn a NaN into no flow.
        if (!(area > 1e-5) || !(perimeter > 0.0) || !(n > 0.0)) return 0.0;
        return area / n * std::pow(area / perimeter, kTwoThirds) * root;
    };
    SectionAtLevel result;
    result.area = am + al + ar;
    result.width = width;
    result.flow = TextToDouble(section.m_FlowCorrectionFactor) *
                  (manning(am, pm, section.m_MainN) + manning(al, pl, section.m_LOBn) + manning(ar, pr, section.m_ROBn));
    return result;
}

float EntryOf(const float* values, int entry, int count)
{
    return values && entry >= 0 && entry < count ? values[entry] : 0.0f;
}

// The peak runoff of the node's sub-catchment for a run entry; 0 without one.
float CatchmentPeak(const Node* node, int entry)
{
    const auto* catchment = node ? dynamic_cast<const CCatchment*>(node->m_Catchment) : nullptr;
    if (!catchment || entry < 0 || static_cast<std::size_t>(entry) >= catchment->m_PeakTotalFlow.size()) return 0.0f;
    return catchment->m_PeakTotalFlow[static_cast<std::size_t>(entry)];
}

bool HasCatchment(const Node* node) { return node && dynamic_cast<const CCatchment*>(node->m_Catchment); }

const CPit* SagPit(const Node* node)
{
    const auto* pit = node && node->m_Kind == kKindPit ? dynamic_cast<const CPit*>(node) : nullptr;
    return pit && pit->m_PitKind == CPit::kSag ? pit : nullptr;
}

} // namespace

float COverflowRoute::NormalDepthForFlow(float flow) const
{
    if (flow < 0.0005f || m_SectionId == -1) return 0.0f;
    CCrossSection* section = SectionOrLast(m_SectionId);
    if (!section || section->m_UserRL.empty()) return 0.0f;
    const double top = std::min(section->m_UserRL.front(), section->m_UserRL.back());
    const double bed = section->GetBedLevel();
    // The first probe lies 0.1 mm below the top. If a section 1 m deep carries too little there,
    // the bracket is 0.9999 to 1.0 and the search ends after one pass near full depth; a flow
    // above capacity therefore gives a depth just under the top.
    float z = static_cast<float>(top - 0.0001);
    if (top - bed <= 0.001) return static_cast<float>(z - bed);
    // Both forms give metres per metre: inverts of 11 m and 10 m over 50 m give 0.02, as does a
    // slope text of 2 percent.
    const double slope = FullUnsteadyModel() && m_Length > 0.0f
                             ? std::fabs(static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) / m_Length
                             : TextToDouble(m_Slope) / 100.0;
    double upper = top;
    double lower = bed;
    while (upper - lower > 0.001) {
        if (Evaluate(*section, z, slope).flow > flow)
            upper = z;
        else
            lower = z;
        z = static_cast<float>((upper + lower) / 2.0);
    }
    return static_cast<float>(z - bed);
}

// Velocity is flow / area, so the product is flow × depth / area: 0.5 m³/s at 0.2 m depth through
// 1 m² gives 0.1 m²/s. The width is 0 on an early return, but is still set when the area is zero.
float COverflowRoute::DepthVelocityAndWidth(float flow, float depth, double& width) const
{
    width = 0.0;
    if (flow < 0.0005f || m_SectionId == -1) return 0.0f;
    CCrossSection* section = SectionOrLast(m_SectionId);
    if (!section) return 0.0f;
    const SectionAtLevel at = Evaluate(*section, section->GetBedLevel() + depth, 0.0);
    width = at.width;
    return at.area > 0.0 ? static_cast<float>(flow * depth / at.area) : 0.0f;
}

void COverflowRoute::ComputePeakResults(float& flow1, float& flow2, float& depth, float& velocity,
                                        float& depthVelocity, double& width)
{
    // A run of one storm reads entry 0; a run of five reads entry 5, the one after entries 0 to 4.
    // EntryOf gives 0 when the results do not reach that far.
    const int k = g_RunStormCount > 1 ? g_RunStormCount : 0;
    flow1 = flow2 = depth = velocity = depthVelocity = 0.0f;
    width = 0.0;
    // At least 1, because n is a divisor and also the index of the downstream end in m_MaxLevels.
    const int n = std::max(1, m_ReachCount);

    if (FullUnsteadyModel() && m_Kind < kKindPump) {
        flow1 = EntryOf(m_PeakFlow, k, m_ResultCount);
        flow2 = EntryOf(m_PeakOutflow, k, m_ResultCount);
        CCrossSection* section = FindCrossSection();
        const double bed = section ? section->GetBedLevel() : 0.0;
        auto at = [&](double d) { return section ? Evaluate(*section, bed + d, 0.0) : SectionAtLevel(); };
        // Tiny flows or areas count as still water, so a nearly dry end cannot produce a huge
        // velocity.
        auto speed = [](double q, double area) { return q >= 0.001 && area >= 0.0001 ? q / area : 0.0; };
        // Without peak levels both ends fall back to their inverts, which makes their depths zero.
        const double levelUp = m_MaxLevels ? m_MaxLevels[0] : m_UpstreamInvert;
        const double levelDown = m_MaxLevels ? m_MaxLevels[n] : m_DownstreamInvert;
        const double dU = levelUp - m_UpstreamInvert;
        const double dD = levelDown - m_DownstreamInvert;
        const SectionAtLevel up = at(dU);
        const SectionAtLevel down = at(dD);
        const double vU = speed(flow1, up.area);
        const double vD = speed(flow2, down.area);
        double d = 0.0, v = 0.0, dv = 0.0, w = 0.0;
        const CPit* sag = SagPit(m_DownstreamNode);
        // With a sag pit downstream, only the upstream end sets the starting values.
        if (sag) {
            d = dU, v = vU, dv = vU * dU, w = up.width;
        } else {
            // Each maximum is taken on its own. Ends of 0.3 m at 1 m/s and 0.1 m at 2 m/s give
            // depth 0.3, velocity 2 and a product of 0.3, not 0.6.
            d = std::max(dU, dD), v = std::max(vU, vD), dv = std::max(vU * dU, vD * dD), w = std::max(up.width, down.width);
        }
        if ((g_ProceduresVersion > 2013.12 || g_EnsembleMode) && m_MaxLevels) {
            // The share is a percentage, spread evenly over the reaches: a peak of 0.4 m³/s at 50
            // percent over 4 reaches is 0.05 each.
            const double share = CatchmentPeak(m_DownstreamNode, k) * m_DownstreamAreaShare / 100.0 / n;
            double q = flow2;
            for (int j = 1; j <= n - 1; ++j) {
                const double level = m_MaxLevels[n - j];
                if (sag) {
                    const float safe = g_RunPurpose == 8 ? sag->m_MinorSafeDepth : sag->m_MajorSafeDepth;
                    // Points whose level is below the pit's surface level plus its safe depth are
                    // left out of the maxima.
                    if (sag->SurfaceLevelForRun() + safe > level) continue;
                }
                q -= share;
                // j counts upstream from the downstream end, while m_MaxLevels counts down from
                // the upstream end, hence n - j. Inverts of 11 m and 10 m with n = 4 give 10.25 m
                // at j = 1, matched with m_MaxLevels[3].
                const double dj = level - (m_DownstreamInvert + (static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) * j / n);
                const SectionAtLevel node = at(dj);
                const double vj = q >= 0.001 && node.area > 0.0 ? q / node.area : 0.0;
                d = std::max(d, dj);
                v = std::max(v, vj);
                w = std::max(w, node.width);
                dv = std::max(dv, vj * dj);
            }
        }
        depth = static_cast<float>(d);
        velocity = static_cast<float>(v);
        depthVelocity = static_cast<float>(dv);
        width = w;
    } else {
        flow1 = EntryOf(m_PeakFlow, k, m_ResultCount);
        flow2 = m_RoutePeakFlow;
        const bool rational = g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
        if (rational) {
            flow2 = EntryOf(m_PeakFlow, 0, m_ResultCount);
            if (HasCatchment(m_DownstreamNode))
                flow2 += CatchmentPeak(m_DownstreamNode, 0) * m_DownstreamAreaShare / 100.0f;
        } else if (g_EnsembleMode && g_LiteHydraulics) {
            if (g_ResultsFromOldVersion) {
                flow2 = flow1;
                if (HasCatchment(m_DownstreamNode))
                    flow2 += CatchmentPeak(m_DownstreamNode, m_CriticalStormIndex) * m_DownstreamAreaShare / 100.0f;
            } else {
                flow2 = EntryOf(m_PeakOutflow, k, m_ResultCount);
            }
        }
        // The larger flow governs; depth comes first because the product and width are evaluated
        // at it.
        const float q = std::max(flow1, flow2);
        depth = NormalDepthForFlow(q);
        depthVelocity = DepthVelocityAndWidth(q, depth, width);
        // Dividing the product by the depth gives back flow / area; a zero depth would divide by
        // zero.
        velocity = depth > 0.0f ? depthVelocity / depth : 0.0f;
    }

    // The flag is only ever raised here, so an earlier value of 1 survives a later result within
    // the limits. A value equal to its limit does not raise it.
    if (g_RunPurpose == 7) {
        if (depth > m_SafeDepthMajor || depthVelocity > m_SafeDepthVelocity) m_Unsafe = 1;
    } else if (g_RunPurpose == 8) {
        if (depth > m_SafeDepthMinor || depthVelocity > m_SafeDepthVelocity) m_Unsafe = 1;
    }
}

double COverflowRoute::GetPeakFloodWidth()
{
    if (!g_EnsembleMode && g_ProceduresVersion < 2016.12) return ComputeFloodWidthOld();
    float q1 = 0.0f, q2 = 0.0f, d = 0.0f, v = 0.0f, dv = 0.0f;
    double width = 0.0;
    // Only the width is used, but the call can also raise m_Unsafe.
    ComputePeakResults(q1, q2, d, v, dv, width);
    return width;
}

double COverflowRoute::ComputeFloodWidthOld() const
{
    if (FullUnsteadyModel()) {
        CCrossSection* section = FindCrossSection();
        if (!section || !m_MaxLevels) return 0.0;
        const int n = std::max(1, m_ReachCount);
        const double bed = section->GetBedLevel();
        auto widthAt = [&](double depth) { return Evaluate(*section, bed + depth, 0.0).width; };
        double width = std::max(widthAt(m_MaxLevels[0] - m_UpstreamInvert), widthAt(m_MaxLevels[n] - m_DownstreamInvert));
        if (g_ProceduresVersion > 2013.12 || g_EnsembleMode) {
            for (int j = 1; j <= n - 1; ++j) {
                const double invert =
                    m_DownstreamInvert + (static_cast<double>(m_UpstreamInvert) - m_DownstreamInvert) * j / n;
                width = std::max(width, widthAt(m_MaxLevels[n - j] - invert));
            }
        }
        return width;
    }
    const float flow = m_RoutePeakFlow;
    if (flow < 0.0005f) return 0.0;
    CCrossSection* section = SectionOrLast(m_SectionId);
    if (!section || section->m_UserRL.empty()) return 0.0;
    const double top = std::min(section->m_UserRL.front(), section->m_UserRL.back());
    const double bed = section->GetBedLevel();
    // The slope text suffices, because the full unsteady model has already returned above.
    const double slope = TextToDouble(m_Slope) / 100.0;
    float z = static_cast<float>(top - 0.0001);
    double upper = top;
    double lower = bed;
    bool first = true;
    while (upper - lower > 0.001) {
        const double capacity = Evaluate(*section, z, slope).flow;
        // The flow overtops the section.
        if (first && capacity < flow) return 999.0;
        // Only the first probe tells of overtopping; later probes that carry less than the flow
        // are ordinary steps of the search.
        first = false;
        if (capacity > flow)
            upper = z;
        else
            lower = z;
        z = static_cast<float>((upper + lower) / 2.0);
    }
    // Evaluated again because z has moved to the middle of the final bracket since the last probe.
    return Evaluate(*section, z, slope).width;
}
