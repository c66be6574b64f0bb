// Ratings of a detention basin: stored volume and level, the low-level outlet of each type, spill
// over the outgoing routes and infiltration through floor and walls. Levels in m, volumes in m³,
// flows in m³/s, g = 9.8 m/s². The arithmetic is in doubles; results go into float fields.
//
// None of these operations changes the basin's data. The outlet ratings write only run-time
// series: the outlet link's flow of the step (the tailwater iteration) and the routes' spill flows.

#include "structures/DetentionBasin.h"

#include "structures/CulvertBarrelRating.h"

#include "app/EntryChecks.h"
#include "app/Messages.h"
#include "app/Numeric.h"
#include "analysis/Globals.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "structures/Globals.h"
#include "structures/Pit.h"
#include "structures/PitFamily.h"

#include <algorithm>
#include <cmath>

namespace {

// In m/s². The constant 78.4 in the Chezy branch below is 8 times this value, so the two have to
// change together.
constexpr double kGravity = 9.8;
// Kinematic viscosity of water in m²/s, used for the Reynolds numbers.
constexpr double kViscosity = 1.14e-6;
// Kept to five decimals. The 0.7853975 in the Reynolds numbers is a quarter of exactly this value,
// so both give the same barrel area.
constexpr double kPi = 3.14159;
// Marker of a tailwater that is not known: the outlet discharges freely.
constexpr float kFreeOutletMarker = -999.0f;

float* SeriesEntry(const cadshape* element, int step)
{
    // Null stands for a missing element, a missing series or a negative step, so callers may pass
    // step - 1 at step 0. The upper end is not checked: the step must lie within the series.
    return element && element->m_CurrentSeries && step >= 0 ? element->m_CurrentSeries + step : nullptr;
}

// The water level of a node at a step; -9999 when the node has no level series.
float NodeLevelAt(const Node* node, int step)
{
    return node && node->m_LevelSeries && step >= 0 ? node->m_LevelSeries[step] : -9999.0f;
}

bool RationalMethodIsDefault()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == 4;
}

// Friction loss of a conduit of (hydraulic) diameter d (m) and length (m) for a flow, as a multiple
// of the velocity head, by the project's friction formula; k in mm. 0 for a formula other than
// 0, 1 and 2, and for no flow under Colebrook-White.
double ConduitFrictionCoefficient(double d, double length, double flow, double k, double n, double c)
{
    // Written as a negated comparison so that a NaN diameter is turned away along with zero and
    // negative ones.
    if (!(d > 0.0)) return 0.0;
    switch (g_FrictionFormula) {
    case 0: {
        // Velocity times diameter over viscosity, the velocity being the flow over the full
        // circular area. For 0.07 m³/s in a 0.3 m barrel the velocity is 0.99 m/s and the number
        // about 260,000. The flow must be that of one barrel; its sign does not matter.
        const double re = std::fabs(flow) * d / (0.7853975 * d * d * kViscosity);
        if (!(re > 0.0)) return 0.0;
        // The 3700 joins the 3.7 of the formula with the 1000 that turns k from mm to m. The
        // logarithm is natural, which is why the numerator below is 1.325 and not the 0.25 that
        // goes with a base-10 logarithm.
        const double log = std::log(k / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
        if (log == 0.0) return 0.0;
        return 1.325 / (log * log) * length / d;
    }
    case 1:
        // Manning's loss with the hydraulic radius of a full barrel, d/4. Like the Chezy branch it
        // does not depend on the flow, so an iteration on the flow settles at once.
        return 2.0 * kGravity * n * n * length / std::pow(d / 4.0, 4.0 / 3.0);
    case 2:
        return c > 0.0 ? 78.4 * length / (c * c * d) : 0.0;
    default:
        return 0.0;
    }
}

// Full-barrel flow of n barrels of area a (each) under head h with loss coefficients k.
double BarrelFlow(double barrels, double area, double head, double k)
{
    // No head or no loss coefficient gives no flow, which also keeps the division and the square
    // root below defined.
    if (!(head > 0.0) || !(k > 0.0)) return 0.0;
    return barrels * area * std::sqrt(2.0 * kGravity * head / k);
}

// The spill of one outgoing route or flow-control link at an upstream level, stored at the step of
// the route's flow series.
float RouteSpillFlowAtLevel(CConveyance* link, float level, int step)
{
    // A link that is not an overflow route adds nothing to the spill.
    auto* route = dynamic_cast<COverflowRoute*>(link);
    return route ? route->SpillFlowAtLevel(level, step) : 0.0f;
}

} // namespace

CPipe* CDetentionBasin::GetOutletPipe() const
{
    return m_OutgoingLink && m_OutgoingLink->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(m_OutgoingLink) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Storage

double CDetentionBasin::VolumeAtLevel(double level, int includeExtraArea) const
{
    // The shorter of the two columns counts, so a level row without a value is never read. A
    // single row encloses no layer and gives volume 0, as does a level below the first row.
    const int n = std::min(GetStorageRowCount(), static_cast<int>(m_StorageValues.size()));
    if (n < 2 || level < m_StorageLevels[0]) return 0.0;
    const float* z = m_StorageLevels.data();
    const float* values = m_StorageValues.data();
    // The second column holds either volumes, which are interpolated directly, or plan areas,
    // which are summed layer by layer below.
    if (!g_BasinStorageByArea) return InterpolateTable(static_cast<float>(level), z, values, n);

    const CPipe* pipe = includeExtraArea ? GetOutletPipe() : nullptr;
    const double soffit = pipe ? pipe->GetUpstreamObvert() : 0.0;
    double total = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        if (z[i] > level) break;
        double a = values[i];
        double b = values[i + 1];
        // The extra area goes to both faces of each layer whose bottom lies below the pipe's
        // upstream obvert. The layer is not split at the obvert, so one that straddles it gets the
        // area over its full height.
        if (pipe && z[i] < soffit) {
            a += m_ExtraOutletArea;
            b += m_ExtraOutletArea;
        }
        const double dz = static_cast<double>(z[i + 1]) - z[i];
        // With rows at 10, 11 and 12, level 11.5 takes the whole first layer and 0.5 m of the
        // second. Level 12.3 takes the whole first layer and then 1.3 m of depth on the second,
        // whose own height is 1 m.
        const bool top = i + 2 == n;
        // Above the table the last layer's side slope carries on upwards.
        if (level >= z[i + 1] && !top)
            total += ComputeFrustumVolume(a, b, dz);
        else if (level >= z[i + 1] && top)
            total += level > z[i + 1] ? ComputeSquareFrustumVolume(a, b, dz, level - z[i]) : ComputeFrustumVolume(a, b, dz);
        else if (level > z[i])
            total += ComputeSquareFrustumVolume(a, b, dz, level - z[i]);
    }
    return total;
}

// Inverts VolumeAtLevel by going up the layers until the volume fits. The extra outlet area is
// counted only while g_UnsteadyHydraulics is 0, so a round trip returns the same level only if
// VolumeAtLevel was asked with the matching includeExtraArea.
double CDetentionBasin::LevelAtVolume(double volume) const
{
    const int n = std::min(GetStorageRowCount(), static_cast<int>(m_StorageValues.size()));
    if (n == 0) return 0.0;
    const float* z = m_StorageLevels.data();
    const float* values = m_StorageValues.data();
    // Less than a litre counts as empty and gives the lowest level of the table.
    if (volume < 0.001 || n < 2) return z[0];
    if (!g_BasinStorageByArea) return InterpolateTable(static_cast<float>(volume), values, z, n);

    const CPipe* pipe = g_UnsteadyHydraulics == 0 ? GetOutletPipe() : nullptr;
    const double soffit = pipe ? pipe->GetUpstreamObvert() : 0.0;
    double cumulative = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        double a = values[i];
        double b = values[i + 1];
        if (pipe && z[i] < soffit) {
            a += m_ExtraOutletArea;
            b += m_ExtraOutletArea;
        }
        const double dz = static_cast<double>(z[i + 1]) - z[i];
        const double layer = ComputeFrustumVolume(a, b, dz);
        // The last layer takes whatever remains, even beyond its own volume. With layers of 100
        // and 150 m³, a volume of 180 leaves 80 for the second layer, and a volume of 300 leaves
        // 200, more than that layer holds.
        if (volume <= cumulative + layer || i + 2 == n) return z[i] + ComputeSquareFrustumDepth(a, b, dz, volume - cumulative);
        cumulative += layer;
    }
    return z[n - 1];
}

void CDetentionBasin::RecomputeStoredVolume()
{
    // A highest level of -998 or lower counts as not computed. The stored volume then keeps its
    // former value instead of being set to 0.
    if (m_HighestLevel <= -998.0f || GetStorageRowCount() == 0) return;
    m_Volume = VolumeAtLevel(m_HighestLevel, 0);
}

// ---------------------------------------------------------------------------------------------
// The low-level outlet

float CDetentionBasin::OutletFlow(float level, float& tailwater, int step, float timeStep)
{
    CConveyance* link = m_OutgoingLink;
    if (!link) return 0.0f;
    if (m_OutletType == kOutletNone) return 0.0f;

    // Only the orifice and the circular outlet receive the tailwater. The circular rating may
    // write its own tailwater back through the reference, so callers pass a local copy to keep
    // that value out of the iteration.
    auto rate = [&](float& t) -> float {
        switch (m_OutletType) {
        case kOutletOrifice:
            return OrificeFlow(level, t);
        case kOutletCircularCulvert:
            return CircularOutletFlow(level, t, step, 0);
        case kOutletRectangularCulvert:
            return RectangularOutletFlow(level, step);
        case kOutletPitOrSump:
            return PitSumpOutletFlow(level);
        default:
            return 0.0f;
        }
    };

    // Other kinds, and a basin in its single culvert pass, are rated once: no tailwater iteration,
    // no write to the link's series and no cap on the flow.
    const bool basin = m_Kind == kKindDetentionBasin && !m_OneCulvertPass;
    float flow = 0.0f;
    // The marker is compared with a tolerance. In this branch the caller's tailwater keeps the
    // marker.
    if (std::fabs(tailwater - kFreeOutletMarker) <= 0.002f) {
        // No tailwater known: the outlet discharges freely, one pass at the outlet's own invert.
        float free = m_OutletInvert;
        flow = rate(free);
        if (float* at = basin ? SeriesEntry(link, step) : nullptr) *at = flow;
    } else {
        double relaxation = 1.0;
        int lastDirection = 0;
        int reversals = 0;
        // Each pass rates the outlet, puts the flow in the link's series and takes the link's
        // upstream level as the next tailwater, until that level moves by 2 mm or less. The
        // returned flow is the last rating, and tailwater leaves holding the last level.
        for (int pass = 0; pass < 21; ++pass) {
            float t = tailwater;
            flow = rate(t);
            if (!basin) break;
            // The series entry is updated before the link is asked for its upstream level, so that
            // the level can answer to this pass's flow. With relaxation at 1 the entry simply
            // becomes the new flow.
            float* at = SeriesEntry(link, step);
            if (at) {
                *at += static_cast<float>((flow - *at) * relaxation);
            }
            const float next = link->ComputeUpstreamLevel(step, timeStep);
            const float change = next - tailwater;
            tailwater = next;
            // A change of sign between passes shows that the level is swinging about the solution.
            // The first reversal is let through; from the second on, each one shrinks the step:
            // 0.7, 0.49, 0.343 and so on, until the factor falls below 0.1.
            const int direction = change > 0.0f ? 1 : (change < 0.0f ? -1 : 0);
            if (direction != 0 && lastDirection != 0 && direction != lastDirection) {
                if (++reversals > 1 && relaxation > 0.1) relaxation *= 0.7;
            }
            if (direction != 0) lastDirection = direction;
            if (std::fabs(change) <= 0.002f) break;
        }
    }
    if (!basin) return flow;

    // What the basin can deliver in the step.
    double cap = std::max(0.0, m_Volume) / (static_cast<double>(timeStep) * 60.0);
    // The stored volume spread over the step is the base of the cap, with timeStep in minutes: 90
    // m³ in 5 min gives 0.3 m³/s. A catchment flow of 0.1 m³/s in the same step lifts it to 0.4.
    if (const float* catchment = SeriesEntry(m_Catchment, step)) cap += *catchment;
    const bool rational = RationalMethodIsDefault();
    for (CConveyance* in : m_IncomingLinks) {
        if (!in) continue;
        if (in->m_Kind == kKindOverflowRoute) {
            // A route's routing lag applies when it carries its flow by simple translation, or
            // under the Rational Method; otherwise its outflow arrives one step late like a pipe's.
            const auto* route = dynamic_cast<const COverflowRoute*>(in);
            const bool lagApplies = route && route->m_RoutingMethod == COverflowRoute::kRoutingTranslation;
            // With a lag of 3, step 10 takes the route's outflow of step 7. While the step is
            // still smaller than the lag, nothing has arrived and the route adds nothing.
            const int lag = lagApplies || rational ? in->m_RoutingLag : 1;
            if (route && route->m_CurrentOutflowSeries && step - lag >= 0) cap += route->m_CurrentOutflowSeries[step - lag];
        } else if (const float* lagged = SeriesEntry(in, step - 1)) {
            cap += *lagged;
        }
    }
    // The series entry is overwritten as well, so the link does not carry more than the basin can
    // deliver. This holds for both the free and the iterated outlet.
    if (flow > cap) {
        flow = static_cast<float>(cap);
        if (float* at = SeriesEntry(link, step)) *at = flow;
    }
    return flow;
}

float CDetentionBasin::OrificeFlow(float level, float tailwater) const
{
    const double h = level;
    const double t = tailwater;
    // The orifice given by diameter keeps its sizes as text, the diameter in mm and the centre
    // level in m.
    if (m_OrificeByDiameter) {
        const double d = TextToDouble(m_OrificeDiameter) / 1000.0;
        if (!(d > 0.0)) return 0.0f;
        const double centre = TextToDouble(m_OrificeCentreLevel);
        double head = h - t;
        double fraction = 1.0;
        // Below the centre the tailwater no longer drowns the opening. With d = 0.3 and centre
        // 10.00, a level of 10.30 has head 0.30 to the centre. At 9.95 and a tailwater under the
        // invert at 9.85, the head is 0.10 and a third of the opening counts. The head is held to
        // d/2 while the opening is part full, so at the top of the orifice both cases meet at head
        // 0.15 and fraction 1.
        if (m_OrificeCentreNotGiven == 0 && t < centre) {
            if (h > centre + d / 2.0) {
                head = h - centre;
            } else {
                const double invert = centre - d / 2.0;
                if (t < invert) head = h - invert;
                head = std::min(head, d / 2.0);
                fraction = (h - invert) / d;
            }
        }
        if (head <= 0.0) return 0.0f;
        // An all but empty basin releases nothing, except with high early discharge, where the
        // orifice may run before any volume is stored.
        if (m_Volume < 0.001 && !m_HighEarlyDischarge) return 0.0f;
        // 1.9163699 is 0.61 times kPi, so this is a discharge coefficient of 0.61 on the circular
        // area. OutletHeadLoss inverts it with the same 0.61.
        return static_cast<float>(1.9163699 / 4.0 * d * d * std::sqrt(2.0 * kGravity * head) * fraction);
    }

    // The older orifice: a short conduit of the outlet size.
    if (!(h > t)) return 0.0f;
    const double d = m_OutletSize / 1000.0;
    if (!(d > 0.0)) return 0.0f;
    const double area = m_ConduitCount * kPi / 4.0 * d * d;
    double q = 0.0;
    // The friction depends on the flow, so the two are solved in turn until the flow moves by 0.5
    // % or less. The first pass starts from no flow, which under Colebrook-White means no
    // friction. The friction takes the flow of one barrel, while q is the total.
    for (int pass = 0;; ++pass) {
        const double kf = ConduitFrictionCoefficient(d, m_OutletLength, q / std::max(1, m_ConduitCount),
                                                     m_OutletRoughnessK, m_OutletManningN, m_OutletChezyC);
        const double next = area * std::sqrt(2.0 * kGravity * (h - t) / (kf + 1.0 + m_EntryLoss));
        if (!std::isfinite(next)) return 0.0f;
        const bool settled = std::fabs(next - q) <= 0.005 * next;
        q = next;
        if (settled) break;
        if (pass == 99) {
            ShowMessageOnce("The orifice flow of basin " + m_Name +
                            " did not settle in 100 passes; the last value is used.");
            break;
        }
    }
    return static_cast<float>(q);
}

float CDetentionBasin::PitSumpInletCapacity(float depth) const
{
    // An index outside the family list, an empty family slot or a size the family does not have
    // gives no capacity.
    if (m_PitFamilyIndex < 0 || m_PitFamilyIndex >= static_cast<int>(g_PitFamilyList.size())) return 0.0f;
    const CPitFamily* family = g_PitFamilyList[static_cast<std::size_t>(m_PitFamilyIndex)].get();
    if (!family || m_PitSizeIndex < 0 || m_PitSizeIndex >= family->GetSizeCount()) return 0.0f;
    // The capacity is worked out by a throwaway pit set up as a sag pit. Family and size are
    // filled in before the coefficients are loaded.
    CPit pit{CPit::Temporary{}};
    pit.m_PitKind = CPit::kSag;
    pit.m_FamilyIndex = m_PitFamilyIndex;
    pit.m_SizeIndex = m_PitSizeIndex;
    pit.LoadCapacityCoefficients();
    return pit.ComputeInletCapacity(depth);
}

float CDetentionBasin::OutletInletControlFlow(float level) const
{
    const double head = static_cast<double>(level) - m_OutletInvert;
    if (head < 0.001) return 0.0f;
    const double n = m_ConduitCount;
    // The inlet is rated on the depth over the lowest storage level, not on the head over the
    // outlet invert, though that head must still reach 1 mm.
    if (m_OutletType == kOutletPitOrSump)
        return GetStorageRowCount() > 0 ? PitSumpInletCapacity(level - m_StorageLevels[0]) : 0.0f;
    if (m_OutletType == kOutletRectangularCulvert) {
        // For a box outlet m_OutletSize is the width in metres; for a circular one it is the
        // diameter in mm.
        const double b = m_OutletSize;
        const double d = m_OutletHeight;
        // Weir-like entry up to 1.35 times the height, submerged entry above it. For a 1 m by 1 m
        // barrel the two formulas give 2.67 and 2.64 m³/s at the limit, so the rating is nearly
        // continuous there.
        if (head < 1.35 * d) return static_cast<float>(1.7 * n * b * std::pow(head, 1.5));
        return static_cast<float>(2.2 * n * b * std::pow(head, 0.61) * std::pow(d, 0.89));
    }
    const double d = m_OutletSize / 1000.0;
    // The slope's limits are compared as the slope is kept, in single precision: a slope typed as
    // 36.1 takes the upper limit.
    const float slope = m_OutletSlope;
    // The slope is kept in percent and limited to 0.025 to 0.361 as a ratio. A slope of 5 gives
    // 0.05 and a slope factor of 0.90; a slope of 1 is raised to 0.025.
    const double s = !(slope > 2.5f) ? 0.025 : (slope >= 36.1f ? 0.361 : slope / 100.0);
    const double slopeFactor = std::pow(s / 0.4, 0.05);
    // Three ranges of head over diameter: below 0.8, above 1.2, and the transition between them,
    // which includes both limits.
    if (head < 0.8 * d) return static_cast<float>(1.5 * n * slopeFactor * std::pow(head, 1.9) * std::pow(d, 0.6));
    if (head > 1.2 * d) return static_cast<float>(1.62 * n * std::pow(head, 0.63) * std::pow(d, 1.87));
    return static_cast<float>(1.38 * n * slopeFactor * std::pow(head, 1.5) * d);
}

float CDetentionBasin::CircularOutletFlow(float level, float& tailwater, int step, int tailwaterGiven)
{
    // The barrel rating works from the level and step alone and leaves the caller's tailwater as
    // it is.
    if (m_Kind == kKindCulvert || m_OneCulvertPass) return CulvertBarrelFlow(level, step);
    const float flow = RateCircularOutlet(level, tailwater, step, tailwaterGiven);
    // A tailwater worked out here may still be raised by an on-grade pit below the outlet.
    return tailwaterGiven ? flow : LimitByDownstreamOnGradePit(level, tailwater, step, flow);
}

float CDetentionBasin::RateCircularOutlet(float level, float& tailwater, int step, int tailwaterGiven)
{
    CPipe* pipe = GetOutletPipe();
    if (!pipe) return 0.0f;
    const double h = level;
    const double d = m_OutletSize / 1000.0;
    if (!(d > 0.0)) return 0.0f;
    const double n = m_ConduitCount;
    const double ke = m_EntryLoss;
    // Inlet control is the upper bound of the result: the paths below return the smaller of this
    // and the flow the barrel can pass against the tailwater.
    const double qic = OutletInletControlFlow(level);
    const double barrelArea = kPi / 4.0 * d * d;
    // The soffit at the downstream end. Invert 10.0, diameter 0.6 and a slope of 1 % over 30 m
    // give 10.3.
    const double soffit = static_cast<double>(m_OutletInvert) + d - m_OutletSlope / 100.0 * m_OutletLength;
    // A node without a level series gives -9999, which lies below any real level and so drops out
    // of the comparisons and maxima that follow.
    const double y = NodeLevelAt(pipe->m_DownstreamNode, step);
    const double downstreamInvert = pipe->m_DownstreamInvert;

    // The barrel's flow between headwater and tailwater, with friction taken at the flow estimate
    // q. It yields a better estimate, not a solved flow, and is 0 once the tailwater reaches the
    // headwater.
    auto energy = [&](double t, double q) {
        if (t >= h) return 0.0;
        const double kf = pipe->ComputeFrictionLossCoefficient(static_cast<float>(q));
        return BarrelFlow(n, barrelArea, h - t, kf + ke + 1.0);
    };

    double t = tailwater;
    double q = qic;
    if (!tailwaterGiven) {
        if (y > soffit) {
            // A drowned outlet.
            t = y;
        } else if ((h - m_OutletInvert) / d <= 1.0) {
            // The entrance is not submerged.
            if (qic < 0.001) {
                tailwater = static_cast<float>(y);
                return static_cast<float>(qic);
            }
            // The tailwater is the higher of the critical level and the node's level. If it lies
            // above the headwater, the flow was guessed too large and is halved before another
            // try.
            for (int pass = 0; pass < 20; ++pass) {
                t = std::max(static_cast<double>(pipe->ComputeCriticalLevel(static_cast<float>(q), pipe->m_DownstreamInvert)), y);
                if (t > h) {
                    q /= 2.0;
                    continue;
                }
                const double u = pipe->ComputeUpstreamHgl(static_cast<float>(t), static_cast<float>(q));
                if (u - t < 1e-5) break;
                // Losses grow with about the square of the flow, so the flow is scaled by the root
                // of available over computed loss: 0.36 m against 0.49 m gives a factor of 0.857.
                // The check above keeps a vanishing or negative loss out of the division.
                q *= std::sqrt((h - t) / (u - t));
                if (std::fabs(h - u) < 1e-4) break;
            }
            tailwater = static_cast<float>(t);
            return static_cast<float>(std::min(qic, q));
        } else {
            // The entrance is submerged: bracket the tailwater between the critical level and the
            // conduit's downstream soffit.
            const double g = (h - m_OutletInvert) / d;
            const double q0 = 0.44 * std::pow(g, 1.5) * d * d / std::sqrt(kGravity * d);
            double yc = pipe->ComputeCriticalLevel(static_cast<float>(q0), pipe->m_DownstreamInvert) - downstreamInvert;
            const double yn = pipe->ComputeNormalDepth(static_cast<float>(q0));
            // Only when the normal depth exceeds the critical depth is there a range to search.
            // Otherwise the critical level at the starting flow is the tailwater.
            if (yn > yc) {
                double low = yc + downstreamInvert;
                double high = soffit;
                q = q0;
                t = (low + high) / 2.0;
                // Halves the bracket until it is within 2 mm; a bracket of 0.4 m takes 8 passes.
                // The flow of each pass feeds the friction of the next.
                for (int pass = 0; high - low > 0.002 && pass < 60; ++pass) {
                    t = (low + high) / 2.0;
                    q = energy(t, q);
                    const double perBarrel = q / n / std::pow(d, 2.5);
                    yc = yc / d < 0.82 ? d * std::pow(perBarrel / 3.005, 0.51) : d * std::pow(perBarrel / 4.038, 0.287);
                    // A critical level above the trial tailwater means that the trial is too low,
                    // so it becomes the lower end.
                    if (yc + downstreamInvert > t)
                        low = t;
                    else
                        high = t;
                }
            } else {
                t = yc + downstreamInvert;
            }
        }
    }
    // The outlet level is never taken below the node's level, and this holds for a tailwater given
    // by the caller too. The level is reported back even when it stops the flow.
    t = std::max(t, y);
    tailwater = static_cast<float>(t);
    if (t >= h) return 0.0f;
    q = energy(t, q);
    return static_cast<float>(std::min(qic, q));
}

float CDetentionBasin::CulvertBarrelFlow(float level, int step) const
{
    const CulvertBarrelRating rating = RateCircularCulvertBarrels(*this, level, step);
    if (rating.passLimitReached)
        ShowMessageOnce(Format("Culvert %s: the barrel flow did not settle within %d trials; the last trial flow is "
                               "used.",
                               m_Name.c_str(), kMaxCulvertBarrelPasses));
    return rating.flow;
}

float CDetentionBasin::RectangularOutletFlow(float level, int step)
{
    return RateBoxCulvertBarrels(*this, level, step);
}

float CDetentionBasin::PitSumpOutletFlow(float level)
{
    CPipe* pipe = GetOutletPipe();
    if (!pipe) return 0.0f;
    const double qic = OutletInletControlFlow(level);
    // Diameter and barrel count come from the outgoing pipe here, not from the basin's own outlet
    // fields.
    const double d = pipe->m_Diameter / 1000.0;
    const double n = pipe->m_Barrels;
    // A zero inlet flow has to leave here, since the Reynolds number formed from it is a divisor
    // below.
    if (!(d > 0.0) || !(n > 0.0) || !(qic > 0.0)) return 0.0f;
    // The head is measured down to the pipe's downstream obvert; a level below that gives no flow.
    const double head = std::max(0.0, static_cast<double>(level) - pipe->GetDownstreamObvert());
    const double k = pipe->GetEquivalentRoughnessK();
    // The Reynolds number of one barrel, which carries its share of the flow, as the pipe's own
    // friction takes it.
    const double re = qic / n * d / (0.7853975 * d * d * kViscosity);
    const double log = std::log10(k / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
    // The base-10 form of the friction factor used in ConduitFrictionCoefficient.
    const double lambda = log != 0.0 ? 0.25 / (log * log) : 0.0;
    const double q = BarrelFlow(n, kPi / 4.0 * d * d, head, lambda * pipe->m_Length / d + m_EntryLoss);
    return static_cast<float>(std::min(qic, q));
}

float CDetentionBasin::OutletHeadLoss(float flow)
{
    const double q = flow;
    if (m_OutletType == kOutletOrifice && m_OrificeByDiameter) {
        const double d = TextToDouble(m_OrificeDiameter) / 1000.0;
        if (!(d > 0.0)) return 0.0f;
        const double v = q / (kPi / 4.0 * d * d);
        // The orifice formula solved for head: 0.1 m³/s through a 0.3 m opening runs at 1.41 m/s
        // and needs 0.27 m.
        return static_cast<float>(v * v / (2.0 * kGravity * 0.61 * 0.61));
    }
    if (m_OutletType == kOutletPitOrSump || m_OutletType == kOutletNone) return 0.0f;
    const double n = std::max(1, m_ConduitCount);
    double d = m_OutletSize / 1000.0;
    if (m_OutletType == kOutletRectangularCulvert) {
        const double b = m_OutletSize;
        const double height = m_OutletHeight;
        // The hydraulic diameter, four times the area over the perimeter: a box of 1.2 m by 0.6 m
        // gives 0.8 m.
        d = b + height > 0.0 ? 2.0 * b * height / (b + height) : 0.0;
    }
    if (!(d > 0.0)) return 0.0f;
    const double perBarrel = q / n;
    const double v = perBarrel / (kPi / 4.0 * d * d);
    const double kf = ConduitFrictionCoefficient(d, m_OutletLength, perBarrel, m_OutletRoughnessK, m_OutletManningN,
                                                 m_OutletChezyC);
    // Friction, entry loss and one velocity head lost at the exit, the same sum that OrificeFlow
    // divides by for the older orifice.
    return static_cast<float>((kf + m_EntryLoss + 1.0) * v * v / (2.0 * kGravity));
}

// ---------------------------------------------------------------------------------------------
// Spill

float CDetentionBasin::SpillFlow(float level, int step)
{
    // Each call also stores the routes' flows at this step, so the last level asked for decides
    // what their series hold.
    float total = 0.0f;
    for (CConveyance* route : m_OutgoingRoutes)
        if (route) total += RouteSpillFlowAtLevel(route, level, step);
    return total;
}

// ---------------------------------------------------------------------------------------------
// Infiltration

namespace {

// The plan at one end of a perimeter-table interval: a rectangle of the area and perimeter (long
// side first) or a square of side 4A/P.
void PlanSides(double area, double perimeter, bool rectangle, double& longSide, double& shortSide)
{
    if (rectangle) {
        // Solves 2(x + y) = P with xy = A for the longer side: area 200 and perimeter 60 give 20
        // by 10. P² must be at least 16A or the root is undefined, which the caller's test for a
        // rectangle ensures.
        longSide = (perimeter + std::sqrt(perimeter * perimeter - 16.0 * area)) / 4.0;
        shortSide = longSide > 0.0 ? area / longSide : 0.0;
    } else {
        longSide = shortSide = perimeter > 0.0 ? 4.0 * area / perimeter : 0.0;
    }
}

} // namespace

// Builds the table that InfiltrationAtLevel reads, so it has to run again after a change to the
// storage table, the perimeters, the conductivity or the permeable flags. Flows accumulate
// upwards: each point holds the floor's share plus that of all wetted wall below it.
void CDetentionBasin::BuildInfiltrationRating()
{
    m_InfiltrationRatingLevels.clear();
    m_InfiltrationRatingFlows.clear();
    // The old rating is already cleared, so a basin with nothing permeable ends with an empty
    // table and infiltrates nothing.
    if (!m_FloorPermeable && !m_WallsPermeable) return;
    const int storageRows = std::min(GetStorageRowCount(), static_cast<int>(m_StorageValues.size()));
    if (storageRows == 0) return;
    const double kc = m_HydraulicConductivity;
    const float floor = m_StorageLevels[0];
    const double floorFlow = m_FloorPermeable ? m_StorageValues[0] * kc : 0.0;
    const int rows = std::min(GetInfiltrationRowCount(), static_cast<int>(m_InfiltrationPerimeters.size()));
    if (!m_WallsPermeable || rows < 2) {
        // Without usable walls the flow is the same at every level. Two equal points 100 m apart
        // express that as a table that can be interpolated.
        m_InfiltrationRatingLevels = {floor, floor + 100.0f};
        m_InfiltrationRatingFlows = {static_cast<float>(floorFlow), static_cast<float>(floorFlow)};
        return;
    }
    auto areaAt = [&](float z) {
        return storageRows < 2 ? static_cast<double>(m_StorageValues[0])
                               : static_cast<double>(InterpolateTable(z, m_StorageLevels.data(), m_StorageValues.data(), storageRows));
    };
    m_InfiltrationRatingLevels.reserve(static_cast<std::size_t>(10 * (rows - 1) + 1));
    m_InfiltrationRatingFlows.reserve(static_cast<std::size_t>(10 * (rows - 1) + 1));
    // Levels are counted up from the storage floor by the height of each strip, so the first
    // perimeter row has to lie at that floor for the rating's levels to match the table's.
    double level = floor;
    double flow = floorFlow;
    m_InfiltrationRatingLevels.push_back(floor);
    m_InfiltrationRatingFlows.push_back(static_cast<float>(flow));
    for (int j = 0; j + 1 < rows; ++j) {
        const double y0 = m_InfiltrationLevels[static_cast<std::size_t>(j)];
        const double y1 = m_InfiltrationLevels[static_cast<std::size_t>(j + 1)];
        const double p0 = m_InfiltrationPerimeters[static_cast<std::size_t>(j)];
        const double p1 = m_InfiltrationPerimeters[static_cast<std::size_t>(j + 1)];
        const double a0 = areaAt(static_cast<float>(y0));
        const double a1 = areaAt(static_cast<float>(y1));
        double long0 = 0.0, short0 = 0.0, long1 = 0.0, short1 = 0.0;
        // An interval that starts from no area or perimeter opens from a point: its lower sides
        // stay 0 and only the upper plan decides between rectangle and square.
        if (p0 < 0.001 || a0 < 0.001) {
            PlanSides(a1, p1, p1 * p1 > 16.0 * 1.01 * a1, long1, short1);
        } else {
            // Both ends must be clearly longer than a square, by 1 % in P² over 16A, to be treated
            // as rectangles. Using one shape for both ends lets the sides change steadily between
            // them.
            const bool rectangle = p0 * p0 > 16.0 * 1.01 * a0 && p1 * p1 > 16.0 * 1.01 * a1;
            PlanSides(a0, p0, rectangle, long0, short0);
            PlanSides(a1, p1, rectangle, long1, short1);
        }
        // Ten strips per interval. The divisor 20 gives the move of one wall per strip, as a side
        // grows at both ends. The long walls lean by the change of the short side, hence gy in
        // longSlant, and the reverse for the short walls.
        const double h = (y1 - y0) / 10.0;
        const double gx = (long1 - long0) / 20.0;
        const double gy = (short1 - short0) / 20.0;
        const double longSlant = std::sqrt(gy * gy + h * h);
        const double shortSlant = std::sqrt(gx * gx + h * h);
        double x = long0;
        double y = short0;
        for (int s = 0; s < 10; ++s) {
            const double xHigh = x + 2.0 * gx;
            const double yHigh = y + 2.0 * gy;
            // Two trapezoids for each pair of walls, so the halves cancel. A plan growing from 20
            // by 10 to 30 by 20 over 2 m has strips 0.2 m high with a slant of 0.539 m, and the
            // first adds 33.4 m² times the conductivity.
            flow += kc * ((x + xHigh) * longSlant + (y + yHigh) * shortSlant);
            level += h;
            x = xHigh;
            y = yHigh;
            m_InfiltrationRatingLevels.push_back(static_cast<float>(level));
            m_InfiltrationRatingFlows.push_back(static_cast<float>(flow));
        }
    }
}

float CDetentionBasin::InfiltrationAtLevel(float level) const
{
    const int n = std::min(GetInfiltrationRatingCount(), static_cast<int>(m_InfiltrationRatingFlows.size()));
    // An empty table means nothing permeable or a rating not yet built; both give 0.
    if (n == 0) return 0.0f;
    if (n == 1) return std::max(0.0f, m_InfiltrationRatingFlows[0]);
    return std::max(0.0f, InterpolateTable(level, m_InfiltrationRatingLevels.data(), m_InfiltrationRatingFlows.data(), n));
}

void CDetentionBasin::ComputeInfiltrationHydrograph(std::vector<float>& out, const float* levels, int count,
                                                    const float* inflow) const
{
    // The output has one entry per level and stays at zero when there are no levels or no storage
    // table.
    out.assign(static_cast<std::size_t>(std::max(0, count)), 0.0f);
    if (!levels || GetStorageRowCount() == 0) return;
    const float floor = m_StorageLevels[0];
    for (int i = 0; i < count; ++i) {
        float value = InfiltrationAtLevel(levels[i]);
        // Within 1 mm of the floor there is no stored water to draw on, so infiltration cannot
        // exceed the inflow: a rated 0.02 m³/s with 0.005 coming in gives 0.005. Without an inflow
        // series it is 0. When given, the series must have count entries.
        if (levels[i] - floor <= 0.001f) value = std::min(value, inflow ? std::max(0.0f, inflow[i]) : 0.0f);
        out[static_cast<std::size_t>(i)] = value;
    }
}
