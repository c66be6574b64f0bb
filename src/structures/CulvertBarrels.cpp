// The flow through a culvert's barrels at a headwater level: inlet control, and one pass of the
// outlet rating with the barrel friction, the entry and bend losses and the exit velocity head.

#include "structures/Culvert.h"

#include "structures/CulvertBarrelRating.h"

#include "app/EntryChecks.h"
#include "app/Messages.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Conveyance.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// The exact digits matter to the results: the constant 78.4 in the third friction formula is 8
// times this 9.8, so changing one without the other would make the formulas disagree.
constexpr double kGravity = 9.8;
constexpr double kPi = 3.14159;
constexpr double kViscosity = 1.14e-6;   // m²/s

// Bound on the relaxation loop of the older orifice form; it ends with a message when reached.
constexpr int kMaxOrificePasses = 200;

// Gathers what the friction formula needs, so it works the same whether the values came from the
// structure's own fields or from the outgoing pipe. Only the roughness value of the selected
// formula is read.
struct Conduit {
    int barrels = 1;
    double size = 0.0;     // diameter, or hydraulic diameter of a box, m
    double length = 0.0;   // m
    double k = 0.0;        // Colebrook-White roughness, mm
    double n = 0.0;        // Manning's n
    double c = 0.0;        // coefficient of the third friction formula
};

// The friction loss coefficient of one barrel carrying q (m³/s) by the project's friction formula.
double FrictionCoefficient(const Conduit& conduit, double q)
{
    const double d = conduit.size;
    // The negated tests also catch an unset size or length of -1 and a NaN; such a conduit loses
    // head only through its entry and exit.
    if (!(d > 0.0) || !(conduit.length > 0.0)) return 0.0;
    switch (g_FrictionFormula) {
    case 0: {
        // Without flow the Reynolds number is zero and the term below would divide by zero. A
        // roughness left at -1 counts as no friction.
        if (!(q > 0.0) || conduit.k < 0.0) return 0.0;
        // Velocity times size over viscosity, with 0.7853975 as pi / 4. For 0.1 m³/s in a 0.3 m
        // barrel the velocity is 1.41 m/s and the Reynolds number about 372,000.
        const double re = q * d / (0.7853975 * d * d * kViscosity);
        // Explicit approximation of the Colebrook-White friction factor, so no inner iteration is
        // needed; 3700 d is 3.7 d with the roughness in mm. The result is multiplied by length / d
        // to count velocity heads.
        const double term = std::log(conduit.k / (3700.0 * d) + 5.74 / std::pow(re, 0.9));
        return 1.325 / (term * term) * conduit.length / d;
    }
    case 1: {
        const double n = std::max(conduit.n, 0.0);
        // The hydraulic radius is d / 4. With n = 0.013, d = 0.6 m and 20 m of length the loss is
        // about 0.83 velocity heads.
        return 2.0 * kGravity * n * n * conduit.length / std::pow(d / 4.0, 4.0 / 3.0);
    }
    case 2:
        return conduit.c > 0.0 ? 78.4 * conduit.length / (conduit.c * conduit.c * d) : 0.0;
    default:
        return 0.0;
    }
}

// Null for a link that is not a pipe, in which case the callers keep the structure's own conduit
// values.
const CPipe* OutgoingPipe(const CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(link) : nullptr;
}

} // namespace

float CCulvert::ComputeInletControlFlow(float h) const
{
    return OutletInletControlFlow(h);
}

float CCulvert::ComputeBarrelFlow(float h, float tailwater, int step) const
{
    // Only the orifice form uses the given tailwater; both culvert forms work out their own from
    // the outgoing link and the step.
    if (!m_OutgoingLink) return 0.0f;
    switch (m_OutletType) {
    case kOutletCircularCulvert:
        return CircularBarrelFlow(h, step);
    case kOutletRectangularCulvert:
        return BoxBarrelFlow(h, step);
    case kOutletOrifice:
        return OrificeBarrelFlow(h, tailwater);
    default:
        return 0.0f;
    }
}

float CCulvert::CircularBarrelFlow(float h, int step) const
{
    return CulvertBarrelFlow(h, step);
}

CulvertBarrelRating RateCircularCulvertBarrels(const CDetentionBasin& structure, float level, int step)
{
    CulvertBarrelRating rating;
    const CConveyance* link = structure.m_OutgoingLink;
    if (!link) return rating;
    Conduit conduit;
    conduit.barrels = structure.m_ConduitCount;
    conduit.size = structure.m_OutletSize / 1000.0;
    conduit.length = structure.m_OutletLength;
    conduit.k = structure.m_OutletRoughnessK;
    conduit.n = structure.m_OutletManningN;
    conduit.c = structure.m_OutletChezyC;
    const double ke = structure.m_EntryLoss;
    // The downstream soffit is the entry soffit less the fall along the conduit: invert 10.0,
    // diameter 0.6 m and 1 % over 20 m give 10.4.
    double outletSoffit =
        structure.m_OutletInvert + conduit.size - structure.m_OutletSlope / 100.0 * conduit.length;
    // The size is already in metres here. The pipe's values must be taken together with its
    // soffit, or the tailwater would belong to another conduit; the structure's entry loss still
    // applies.
    if (const CPipe* pipe = OutgoingPipe(link); pipe && (conduit.length < 1.1 || conduit.size < 1e-4)) {
        const CPipe::Roughness roughness = pipe->GetRoughness();
        conduit.barrels = pipe->m_Barrels;
        conduit.size = pipe->m_Diameter / 1000.0;
        conduit.length = pipe->m_Length;
        conduit.k = roughness.k;
        conduit.n = roughness.n;
        conduit.c = roughness.c;
        outletSoffit = pipe->GetDownstreamObvert();
    }
    const double d = conduit.size;
    const double n = conduit.barrels;
    if (!(d > 0.0) || !(n > 0.0)) return rating;
    const double h = level;
    const double inletControl = structure.OutletInletControlFlow(level);
    double q = inletControl;
    // An inlet-control flow above 998 means no bound, which is a poor starting point, so the
    // previous step's flow is used. At step 0, or without a series, the start is zero.
    if (inletControl > 998.0) {
        const float* flows = link->m_CurrentSeries;
        q = step > 0 && flows ? flows[step - 1] : 0.0;
    }
    // A zero start is final only when inlet control set it; an unbounded case goes on, since the
    // first pass can raise the flow from zero.
    if (!(q > 0.0) && !(inletControl > 998.0)) return rating;

    const Node* downstream = link->m_DownstreamNode;
    // The -9999 for a missing level lies below any real level, so the halfway tailwater is kept
    // whenever it is below the headwater.
    const double downstreamLevel =
        downstream && downstream->m_LevelSeries && step >= 0 ? downstream->m_LevelSeries[step] : -9999.0;
    double weight = 1.0;
    int changes = 0;
    bool previousRising = false;
    int lowFlows = 0;
    int pass = 0;
    for (;;) {
        if (pass >= kMaxCulvertBarrelPasses) {
            rating.passLimitReached = true;
            break;
        }
        // The critical depth per barrel: the deep-flow relation, or the shallow one when the first
        // lies below 0.82 D.
        const double perBarrel = std::max(q, 0.0) / n / std::pow(d, 2.5);
        double yc = std::min(d, d * std::pow(perBarrel / 4.038, 0.287));
        if (yc < 0.82 * d) yc = d * std::pow(perBarrel / 3.005, 0.51);
        // For D = 1 m and 1 m³/s in one barrel, the deep relation gives 0.67 m, below 0.82 D, so
        // the shallow one applies with 0.57 m and the tailwater lies 0.21 m below the soffit.
        const double candidate = outletSoffit - (d - yc) / 2.0;
        const double t = candidate < h && candidate >= downstreamLevel ? candidate : downstreamLevel;
        // Stays zero when the tailwater stands above the headwater, which pulls the flow down
        // instead of taking the root of a negative head.
        double m = 0.0;
        if (!(t > h))
            m = n * kPi / 4.0 * d * d *
                std::sqrt(2.0 * kGravity * (h - t) / (FrictionCoefficient(conduit, q / n) + ke + 1.0));
        // The relaxation weight halves at each change of direction from the second on.
        const bool rising = m - q > 0.0;
        // The first pass has no earlier direction to compare with. Changes one, two and three
        // leave the weight at 1, 0.5 and 0.25, which damps a flow that swings around the solution.
        if (pass > 0 && rising != previousRising) {
            ++changes;
            if (changes >= 2) weight *= 0.5;
        }
        previousRising = rising;
        const double next = q + (m - q) * weight;
        ++pass;
        if (next < 1e-4) {
            // The flow keeps collapsing to nothing: keep the last sound value.
            if (++lowFlows >= 3) break;
            // Going straight to the next pass avoids the relative test below, which would divide
            // by a flow near zero.
            q = next;
            continue;
        }
        const bool settled = std::fabs(q - next) / next <= 0.001;
        q = next;
        // Ten passes are allowed for an overshoot to come back; after that a flow above inlet
        // control can stop, as the cap below decides the result anyway.
        if ((pass > 10 && next > inletControl) || settled) break;
    }
    rating.flow = static_cast<float>(std::max(0.0, std::min(inletControl, q)));
    return rating;
}

float CCulvert::BoxBarrelFlow(float h, int step) const
{
    return RateBoxCulvertBarrels(*this, h, step);
}

float RateBoxCulvertBarrels(const CDetentionBasin& structure, float level, int step)
{
    const CConveyance* link = structure.m_OutgoingLink;
    if (!link) return 0.0f;
    const double h = level;
    const double width = structure.m_OutletSize;
    double height = structure.m_OutletHeight;
    Conduit conduit;
    conduit.barrels = std::max(1, structure.m_ConduitCount);
    conduit.length = structure.m_OutletLength;
    conduit.k = structure.m_OutletRoughnessK;
    conduit.n = structure.m_OutletManningN;
    conduit.c = structure.m_OutletChezyC;
    // Four times the area over the perimeter: a box of 1.2 by 0.6 m gives 0.8 m. The sum is tested
    // first because both sides may be zero.
    conduit.size = width + height > 0.0 ? 2.0 * width * height / (width + height) : 0.0;
    double ke = structure.m_EntryLoss;
    double flowWidth = width;
    double outletSoffit = structure.m_OutletInvert + height - structure.m_OutletSlope / 100.0 * conduit.length;
    // The pipe's width goes into the flow area only; the critical depth and the check for a
    // section go on using the structure's width.
    if (const CPipe* pipe = OutgoingPipe(link); pipe && (conduit.length < 1.1 || height < 0.001)) {
        const CPipe::Roughness roughness = pipe->GetRoughness();
        height = pipe->m_Height;
        flowWidth = pipe->m_Width;
        conduit.barrels = std::max(1, pipe->m_Barrels);
        conduit.length = pipe->m_Length;
        conduit.k = roughness.k;
        conduit.n = roughness.n;
        conduit.c = roughness.c;
        conduit.size = pipe->m_Diameter / 1000.0;
        ke = 0.0;
        outletSoffit = pipe->m_DownstreamInvert + height;
    }
    const double inletControl = structure.OutletInletControlFlow(level);
    if (!(inletControl > 0.0) || !(width > 0.0) || !(height > 0.0)) return 0.0f;

    const double n = conduit.barrels;
    const Node* downstream = link->m_DownstreamNode;
    const double downstreamLevel =
        downstream && downstream->m_LevelSeries && step >= 0 ? downstream->m_LevelSeries[step] : -9999.0;
    double q = inletControl;
    double next = q;
    double weight = 1.0;
    bool previousRising = true;   // the direction before the first pass counts as rising
    for (int pass = 1;; ++pass) {
        // The critical depth reads the culvert's own width.
        const double yc = std::pow(q * q / (kGravity * width * width * n * n), 0.333);
        // A critical depth above the conduit height is cut to it, so the tailwater cannot rise
        // above the soffit. For 2 m³/s, width and height 1 m, the depth is 0.74 m and the
        // tailwater 0.13 m below the soffit.
        const double candidate = outletSoffit - (height - std::min(height, yc)) / 2.0;
        const double t = candidate < h && candidate >= downstreamLevel ? candidate : downstreamLevel;
        double m = 0.0;
        if (t < h)
            m = n * height * flowWidth *
                std::sqrt(2.0 * kGravity * (h - t) / (FrictionCoefficient(conduit, q / n) + ke + 1.0));
        const bool rising = m - q > 0.0;
        // Since the flow starts as rising, a first energy flow below it halves the weight at once:
        // from 2.0 towards 1.0 the first pass lands on 1.5.
        if (rising != previousRising) weight *= 0.5;
        previousRising = rising;
        next = q + (m - q) * weight;
        // Compares the flow that entered the pass with the energy flow it produced, not the two
        // relaxed flows, so a small weight alone cannot pass for agreement.
        const bool settled = m > 0.0 && std::fabs(q - m) / m <= 0.005;
        q = next;
        if (pass > 50 || (pass > 10 && next > inletControl) || settled) break;
    }
    return static_cast<float>(std::min(inletControl, next));
}

float CCulvert::OrificeBarrelFlow(float h, float tailwater) const
{
    if (m_OrificeByDiameter) {
        const double d = TextToDouble(m_OrificeDiameter) / 1000.0;
        const double centre = TextToDouble(m_OrificeCentreLevel);
        double head = static_cast<double>(h) - tailwater;
        double fraction = 1.0;
        // With the tailwater below a known centre the outlet discharges freely; otherwise the full
        // level difference set above drives it.
        if (!m_OrificeCentreNotGiven && tailwater < centre) {
            if (h > centre + d / 2.0) {
                head = h - centre;
            } else {
                const double invert = centre - d / 2.0;
                if (tailwater < invert) head = h - invert;
                // Capping the head at half the diameter makes this part-full case meet the full
                // one at the soffit. With d = 0.6 m, centre 10 and headwater 10.15, the head is
                // 0.3 m and the fraction 0.75.
                head = std::min(head, d / 2.0);
                fraction = d > 0.0 ? (h - invert) / d : 0.0;
            }
        }
        // A culvert stores no water: only the head decides.
        if (!(head > 0.0) || !(d > 0.0)) return 0.0f;
        return static_cast<float>(1.9163699 / 4.0 * d * d * std::sqrt(2.0 * kGravity * head) * fraction);
    }

    // The older form: a short conduit of the barrel size.
    Conduit conduit;
    conduit.barrels = std::max(1, m_ConduitCount);
    conduit.size = m_OutletSize / 1000.0;
    conduit.length = m_OutletLength;
    conduit.k = m_OutletRoughnessK;
    conduit.n = m_OutletManningN;
    conduit.c = m_OutletChezyC;
    const double head = static_cast<double>(h) - tailwater;
    if (!(head > 0.0) || !(conduit.size > 0.0)) return 0.0f;
    const double area = conduit.barrels * kPi / 4.0 * conduit.size * conduit.size;
    // Starting from zero makes the first Colebrook-White trial frictionless. The other two
    // formulas do not depend on the flow, so their second trial repeats the first and settles.
    double q = 0.0;
    for (int pass = 0;; ++pass) {
        if (pass >= kMaxOrificePasses) {
            ShowMessageOnce(Format("Culvert %s: the flow through its submerged pipe did not settle within %d trials; "
                                   "the last trial flow is used.",
                                   m_Name.c_str(), kMaxOrificePasses));
            break;
        }
        const double next = area * std::sqrt(2.0 * kGravity * head /
                                             (FrictionCoefficient(conduit, q / conduit.barrels) + 1.0 + m_EntryLoss));
        const bool settled = std::fabs(next - q) <= 0.005 * next;
        q = next;
        if (settled) break;
    }
    return static_cast<float>(q);
}
