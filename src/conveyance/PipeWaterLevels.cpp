// The pipe's water levels: the upstream level for a tailwater level and a flow, inlet control at a
// headwall, the head loss at the entry from the upstream structure, the control depth at the entry,
// the basic model's upstream level of a step, the flows that two end levels drive, and the test of a
// surcharged upstream end.
//
// The entry losses take g as 9.8 in single precision; the headwall's inlet-control relations hold
// their exponents in single precision too.

#include "conveyance/Pipe.h"

#include "app/EntryChecks.h"
#include "conveyance/CircularChannel.h"
#include "conveyance/CrossSection.h"
#include "conveyance/Globals.h"
#include "conveyance/PipeType.h"
#include "conveyance/PrismaticChannel.h"
#include "conveyance/ThreadMemo.h"
#include "model/Node.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

constexpr float kGravity = 9.8f;
constexpr double kPi = 3.14159;
constexpr float kNotFull = 9999.0f;   // the full-pipe relation does not apply

// The level of a node's series at the step; fallback when the node or its series is missing.
float LevelAt(const Node* node, int step, float fallback)
{
    if (!node || !node->m_LevelSeries || step < 0) return fallback;
    return node->m_LevelSeries[step];
}

} // namespace

float CPipe::GetSoffitHeight() const
{
    return m_Shape == kShapeRectangular ? m_Height : m_Diameter / 1000.0f;
}

// ---------------------------------------------------------------------------------------------
// Upstream level for a tailwater level

namespace {

// The Manning n the temporary channels run with: the pipe's run n, else its roughness's n, else the
// n that its Colebrook-White k stands for (k in feet).
float ChannelManningN(const CPipe& pipe)
{
    if (pipe.m_ManningN >= 0.0001f) return pipe.m_ManningN;
    const CPipe::Roughness roughness = pipe.GetRoughness();
    if (roughness.n >= 0.0001f) return roughness.n;
    if (roughness.k > 0.0f) return 0.034f * std::pow(roughness.k / 25.4f / 12.0f, 1.0f / 6.0f);
    return 0.0f;
}

} // namespace

float CPipe::ComputeUpstreamHgl(float tailwater, float flow)
{
    ComputeEquivalentDiameter();
    const float normalDepth = ComputeNormalDepth(flow);
    const float normalLevel = m_DownstreamInvert + normalDepth;

    // A tailwater at the downstream soffit drowns the outlet.
    if (tailwater >= GetDownstreamObvert())
        return std::max(tailwater + ComputeFrictionLoss(flow), m_UpstreamInvert + normalDepth);

    const float criticalLevel = ComputeCriticalLevel(flow, m_DownstreamInvert);
    if (normalLevel <= criticalLevel) {
        // Supercritical normal flow: the profile is not needed.
        if (normalLevel > tailwater) return m_UpstreamInvert + normalDepth;
        return std::max(tailwater, m_UpstreamInvert + normalDepth);
    }

    // Subcritical normal flow: the backwater profile through a channel of the pipe's section over
    // the friction length, for the flow of one barrel.
    const float start = std::max(criticalLevel, tailwater);
    const float barrelFlow = flow / BarrelDivisor();
    const float length = static_cast<float>(GetFrictionLength());
    double level = start;
    if (m_Shape == kShapeRectangular) {
        // The profile is stepped up the box through roofed rectangular sections, reach by reach, each
        // reach falling at most a tenth of the box height: the channel's profile interpolates the
        // properties of its two end sections at one level, which holds only while their inverts are
        // close.
        const float fall = m_UpstreamInvert - m_DownstreamInvert;
        const float reachFall = m_Height > 0.0f ? 0.1f * m_Height : 1.0f;
        const int reaches = std::clamp(static_cast<int>(std::ceil(std::fabs(fall) / reachFall)), 1, 200);
        const float reachLength = length / static_cast<float>(reaches);
        for (int reach = 0; reach < reaches; ++reach) {
            CChannel channel(false);
            channel.m_Roofed = 1;
            channel.m_LeftSlope = 0.0f;
            channel.m_RightSlope = 0.0f;
            channel.m_BaseWidth = m_Width;
            channel.m_Depth = m_Height;
            channel.m_Length = reachLength;
            channel.m_DownstreamInvert = m_DownstreamInvert + fall * static_cast<float>(reach) / reaches;
            channel.m_UpstreamInvert = m_DownstreamInvert + fall * static_cast<float>(reach + 1) / reaches;
            channel.m_ManningN = ChannelManningN(*this);
            channel.PrepareForRun(nullptr);   // builds the two sections and their working points
            CCrossSection* upstreamSection = channel.GetSection(0);
            CCrossSection* downstreamSection = channel.GetSection(1);
            if (!upstreamSection || !downstreamSection) break;
            level = channel.ComputeStepProfile(*downstreamSection, *upstreamSection, reachLength, reachLength,
                                               reachLength, level, barrelFlow);
        }
    } else {
        // One stand-in channel per thread: making an element for every call would advance the
        // element counter, which the storms of a parallel run all share.
        thread_local CCircularChannel channel(false);
        channel.m_Diameter = m_Diameter;
        channel.m_Length = length;
        channel.m_UpstreamInvert = m_UpstreamInvert;
        channel.m_DownstreamInvert = m_DownstreamInvert;
        channel.m_ManningN = ChannelManningN(*this);
        level = channel.ComputeBackwaterLevel(start, barrelFlow);
    }
    // A profile that fills the pipe is replaced by the friction line, except below a basin.
    const bool belowBasin = m_UpstreamNode && m_UpstreamNode->m_Kind == kKindDetentionBasin;
    if (level > GetUpstreamObvert() && !belowBasin)
        level = std::max(start, GetDownstreamObvert()) + ComputeFrictionLoss(flow);
    return static_cast<float>(level);
}

// ---------------------------------------------------------------------------------------------
// Inlet control at a headwall

void CPipe::ApplyInletControl(float& level, float flow)
{
    if (!m_UpstreamNode || m_UpstreamNode->m_Kind != kKindHeadwall) return;
    const float q = std::max(0.0f, flow);
    const float barrels = static_cast<float>(BarrelDivisor());
    if (m_Shape == kShapeRectangular) {
        if (m_Width <= 0.0f || m_Height <= 0.0f) return;
        float h = std::pow(q / (2.2f * barrels * m_Width * std::pow(m_Height, 0.89f)), 1.0f / 0.61f);
        if (h / m_Height <= 1.35f) h = std::pow(q / (1.7f * barrels * m_Width), 2.0f / 3.0f);
        level = std::max(level, m_UpstreamInvert + h);
        return;
    }
    const float d = m_Diameter / 1000.0f;
    if (d <= 0.0f) return;
    float slope = m_Length > 0.0f ? (m_UpstreamInvert - m_DownstreamInvert) / m_Length : 0.0f;
    slope = std::clamp(slope, 0.025f, 0.361f);
    const float f = std::pow(slope / 0.4f, 0.05f);
    const float h1 = std::pow(q / (1.62f * barrels * std::pow(d, 1.87f)), 1.0f / 0.63f);
    if (h1 / d > 1.2f) {
        level = std::max(level, m_UpstreamInvert + h1);
        return;
    }
    const float h2 = std::pow(q / (1.38f * barrels * f * d), 2.0f / 3.0f);
    if (h2 / d > 0.8f) {
        level = std::max(level, m_UpstreamInvert + h2);
        return;
    }
    const float h3 = std::pow(q / (1.5f * barrels * f * std::pow(d, 0.6f)), 1.0f / 1.9f);
    level = std::max(level, m_UpstreamInvert + h3);
}

// ---------------------------------------------------------------------------------------------
// Entry head loss

float CPipe::ComputeInletHeadLoss(float flow, int& runsFull, float depth)
{
    const float barrelFlow = flow / BarrelDivisor();
    float area = 0.0f;
    if (m_Shape == kShapeRectangular) {
        area = m_Width * m_Height;
    } else {
        const float d = m_Diameter / 1000.0f;
        area = static_cast<float>(kPi * d * d / 4.0);
    }
    const float velocity = area > 0.0f ? barrelFlow / area : 0.0f;
    const float velocityHead = velocity * velocity * 0.5f / kGravity;

    const Node* upstream = m_UpstreamNode;
    if (upstream && upstream->m_Kind == kKindDetentionBasin) {
        const auto* basin = dynamic_cast<const CDetentionBasin*>(upstream);
        if (basin && basin->m_OutletType == CDetentionBasin::kOutletPitOrSump)
            return basin->m_EntryLoss * velocity * velocity / (2.0f * kGravity);
    }
    if (!upstream || velocity < 0.01f) return 0.0f;
    if (upstream->m_Kind == kKindHeadwall) {
        const auto* headwall = dynamic_cast<const CHeadwall*>(upstream);
        if (!headwall) return 0.0f;
        return static_cast<float>(TextToDouble(headwall->m_EntryLossCoefficient)) * velocityHead;
    }
    const auto* pit = upstream->m_Kind == kKindPit ? ElementAs<const CPit>(upstream) : nullptr;
    if (!pit) return 0.0f;
    if (runsFull) return pit->m_Ku * velocityHead;

    float k = 0.0f;
    switch (pit->m_PartFullMethod) {
    case CPit::kNominalLoss:
        return pit->m_NominalLoss / 1000.0f;
    case CPit::kQudmMethod:
        k = pit->EstimateLossCoefficient();
        break;
    case CPit::kSameKu:
        k = pit->m_Ku;
        break;
    default:
        k = pit->m_Ku * pit->m_FactorValue;
        break;
    }
    if (m_Shape == kShapeRectangular) return ComputePartFullEntryLoss(flow, runsFull, depth, k, velocityHead);

    // A circular barrel: the loss for these exact arguments when it was worked out before.
    const Roughness roughness = GetRoughness();
    const auto bitsOf = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    // Every word of the section key, in one order for both the check and the store.
    const auto withSection = [&](auto&& use) {
        return use(bitsOf(m_Diameter), bitsOf(m_Length), bitsOf(m_UpstreamInvert), bitsOf(m_DownstreamInvert),
                   bitsOf(roughness.k), bitsOf(roughness.n), bitsOf(roughness.c), m_Barrels, g_FrictionFormula, m_Shape);
    };
    EntryLossMemo& memo = m_EntryLossMemo;
    if (!withSection([&](auto... words) { return StoredBitsAre(memo.section, words...); })) {
        withSection([&](auto... words) { StoreBits(memo.section, words...); });
        memo.count = 0;
        memo.next = 0;
    }
    const auto flowBits = std::bit_cast<std::uint32_t>(flow);
    const auto depthBits = std::bit_cast<std::uint32_t>(depth);
    const auto coefficientBits = std::bit_cast<std::uint32_t>(k);
    for (int i = 0; i < memo.count; ++i) {
        const EntryLossMemo::Entry& entry = memo.entries[static_cast<std::size_t>(i)];
        if (entry.flow != flowBits || entry.depth != depthBits || entry.coefficient != coefficientBits) continue;
        m_FullCapacity = memo.fullCapacity;
        if (entry.runsFull) runsFull = 1;
        return entry.loss;
    }
    int full = 0;
    const float loss = ComputePartFullEntryLoss(flow, full, depth, k, velocityHead);
    memo.fullCapacity = m_FullCapacity;
    EntryLossMemo::Entry& entry = memo.entries[static_cast<std::size_t>(memo.next)];
    entry = {flowBits, depthBits, coefficientBits, loss, full};
    memo.next = (memo.next + 1) % EntryLossMemo::kEntries;
    memo.count = std::max(memo.count, memo.next == 0 ? EntryLossMemo::kEntries : memo.next);
    if (full) runsFull = 1;
    return loss;
}

float CPipe::ComputePartFullEntryLoss(float flow, int& runsFull, float depth, float k, float velocityHead)
{
    const float startDepth = depth < 0.0001f ? ComputeNormalDepth(flow) : depth;
    float controlDepth = startDepth;
    RaiseToControlDepth(controlDepth, flow, k);
    const float extra = std::max(0.0f, controlDepth - startDepth);
    // The part-full velocity reads the full capacity at the invert slope.
    m_FullCapacity = ComputeFullCapacity(-99.0f);
    const float atDepth = ComputeVelocityAtDepth(flow, controlDepth);
    const float partFull = ComputeVelocityForFlow(flow);
    const float w = std::min(atDepth, 1.5f * partFull);
    const float headAtDepth = k * w * w * 0.5f / kGravity;
    const float soffit = GetSoffitHeight();
    if (headAtDepth + controlDepth > soffit) {
        runsFull = 1;
        return k * velocityHead + soffit - controlDepth + extra;
    }
    return headAtDepth + extra;
}

// ---------------------------------------------------------------------------------------------
// Control depth at the entry

namespace {

// ln(A³ / T) of a circle of unit radius whose wetted arc spans the central angle (A the flow area,
// T the water-surface width), and its derivative with respect to the angle. It rises from minus
// infinity at the invert to plus infinity at the crown; a circle of radius r has r⁵ times the ratio.
double LogSectionFactor(double angle, double& slope)
{
    const double halfSine = std::sin(0.5 * angle);
    const double halfCosine = std::cos(0.5 * angle);
    const double segment = angle - 2.0 * halfSine * halfCosine;   // θ - sin θ
    slope = 6.0 * halfSine * halfSine / segment - 0.5 * halfCosine / halfSine;
    return 3.0 * std::log(0.5 * segment) - std::log(2.0 * halfSine);
}

// The unit circle's ln(A³ / T) at evenly spaced angles, made once: a first guess of the angle for
// a ratio.
struct SectionFactorTable {
    static constexpr int kPoints = 1024;
    double step = 0.0;
    std::array<double, kPoints> logFactor{};
    SectionFactorTable()
    {
        constexpr double twoPi = 6.283185307179586;
        step = twoPi / (kPoints + 1);
        double slope = 0.0;
        for (int i = 0; i < kPoints; ++i) logFactor[static_cast<std::size_t>(i)] = LogSectionFactor((i + 1) * step, slope);
    }
    // The angle whose ratio is exp(x), interpolated; outside the table 0 or 2π.
    double Angle(double x) const
    {
        const auto it = std::lower_bound(logFactor.begin(), logFactor.end(), x);
        if (it == logFactor.begin()) return 0.0;
        if (it == logFactor.end()) return (kPoints + 1) * step;
        const auto i = static_cast<double>(it - logFactor.begin());
        const double x0 = *(it - 1);
        const double x1 = *it;
        return step * (i + (x - x0) / (x1 - x0));
    }
};

// The depth in a circular barrel of radius r (m) at which A³ / T equals c: the depth of Froude
// number 1 / sqrt(K) for c = K q² / g, found by Newton steps on the angle from the table's guess,
// kept inside a shrinking bracket (a halving when a step leaves it).
double DepthOfSectionFactor(double r, double c)
{
    static const SectionFactorTable table;
    constexpr double twoPi = 6.283185307179586;
    const double target = std::log(c) - 5.0 * std::log(r);
    double low = 0.0;
    double high = twoPi;
    double angle = table.Angle(target);
    if (angle <= 0.0) angle = std::pow(1728.0 * std::exp(target), 0.125);   // A ~ θ³ / 12, T ~ θ
    if (!(angle > 0.0 && angle < twoPi)) return 2.0 * r;
    for (int iteration = 0; iteration < 100; ++iteration) {
        double slope = 0.0;
        const double value = LogSectionFactor(angle, slope) - target;
        if (value > 0.0)
            high = angle;
        else
            low = angle;
        const double step = value / slope;
        if (value == 0.0 || std::fabs(step) < 1.0e-10) {
            angle -= step;
            break;
        }
        double next = angle - step;
        if (!(next > low && next < high)) next = 0.5 * (low + high);
        angle = next;
        if (high - low < 1.0e-10) break;
    }
    return r * (1.0 - std::cos(0.5 * angle));
}

// The depth of DepthOfSectionFactor for a barrel of the diameter (mm) carrying the flow q per barrel
// with the loss coefficient K, remembered per thread: within a time step the same pipe asks again
// for the same flow with other start depths, and again at each pressure solution of the step.
struct EntryControlDepthTag;
double ControlDepthOfCircle(float diameter, float q, float lossCoefficient)
{
    return ThreadMemo<EntryControlDepthTag, 3, double>::Get({diameter, q, lossCoefficient}, [&] {
        const double c = static_cast<double>(lossCoefficient) * q * q / static_cast<double>(kGravity);
        return DepthOfSectionFactor(diameter / 2000.0, c);
    });
}

} // namespace

void CPipe::PrepareWaterLevelMemos()
{
    ThreadMemo<EntryControlDepthTag, 3, double>::Prepare();
}

void CPipe::RaiseToControlDepth(float& depth, float flow, float lossCoefficient)
{
    if (lossCoefficient <= 0.0f) return;   // no loss: no control above the entry
    const float q = flow / BarrelDivisor();
    if (m_Shape == kShapeRectangular) {
        if (m_Width <= 0.0f) return;
        const float perWidth = q / m_Width;
        const float critical = std::pow(lossCoefficient * perWidth * perWidth / kGravity, 1.0f / 3.0f);
        if (depth <= critical) depth = critical;
        return;
    }
    if (m_Diameter <= 0.0f) return;
    thread_local CCircularChannel channel(false);
    channel.m_Diameter = m_Diameter;
    channel.m_Length = m_Length;
    channel.m_UpstreamInvert = m_UpstreamInvert;
    channel.m_DownstreamInvert = m_DownstreamInvert;
    // The Froude number at the entry for a depth; a full section has no free surface (0).
    const auto froude = [&](float y) {
        const CCircularChannel::PartFullSection s =
            channel.ComputeAreaAndWidth(static_cast<double>(m_UpstreamInvert) + y, m_Length);
        if (s.width <= 0.0) return 0.0;
        if (s.area <= 0.0) return 1.0e30;
        return q / (s.area * std::sqrt(kGravity * s.area / s.width));
    };
    const double target = 1.0 / std::sqrt(static_cast<double>(lossCoefficient));
    // No flow, or a reversed one, has a Froude number of 0 or less: no control.
    if (!(q > 0.0f)) return;

    // The control depth is where the Froude number falls to the target: it falls as the depth
    // rises, to 0 in the full section. The search halves the interval from the depth to 5 m until it
    // is 1 mm wide and takes its last midpoint. The depth where the Froude number meets the target is
    // found first from the section's own geometry, so each halving knows its side without
    // evaluating the section; only a midpoint within a whisker of that depth (where rounding could
    // decide the side) is evaluated as the halving itself would.
    // The section stands on the invert the channel gives its upstream end (the downstream invert for
    // a pipe without length), which may differ from the pipe's upstream invert.
    const float fall = m_UpstreamInvert - m_DownstreamInvert;
    const double sectionInvert = m_Length > 0.0f ? m_DownstreamInvert + static_cast<double>(m_Length) / m_Length * fall
                                                 : m_DownstreamInvert;
    const double root = std::min(ControlDepthOfCircle(m_Diameter, q, lossCoefficient), m_Diameter / 1000.0 - 0.001) +
                        sectionInvert - static_cast<double>(m_UpstreamInvert);
    const double whisker = 1.0e-4 + 1.0e-3 * std::fabs(root);
    const double dry = sectionInvert - static_cast<double>(m_UpstreamInvert) + whisker;
    // Whether the Froude number at a depth is below the target: above the control depth, or on a dry
    // section (a depth at or below the section's invert has no free surface either).
    const auto aboveControl = [&](float y) {
        if (std::fabs(y - root) <= whisker || y <= dry) return target > froude(y);
        return y > root;
    };
    if (aboveControl(depth)) return;
    float low = depth;
    float high = 5.0f;
    float middle = depth;
    while (high - low > 0.001f) {
        middle = (low + high) / 2.0f;
        const bool above = aboveControl(middle);
        high = above ? middle : high;
        low = above ? low : middle;
    }
    depth = middle;
}

// ---------------------------------------------------------------------------------------------
// Basic-model steps

float CPipe::ComputeUpstreamLevel(int step, float)
{
    const float flow = m_CurrentSeries && step >= 0 ? m_CurrentSeries[step] : 0.0f;
    const float tailwater = LevelAt(m_DownstreamNode, step, m_DownstreamInvert);
    ComputeEquivalentDiameter();
    float level = 0.0f;
    float downstreamLevel = tailwater;
    if (tailwater > GetDownstreamObvert()) {
        level = std::max(tailwater + ComputeFrictionLoss(flow), m_UpstreamInvert + ComputeNormalDepth(flow));
    } else {
        level = ComputeUpstreamHgl(tailwater, flow);
        const float control = std::min(m_DownstreamInvert + ComputeNormalDepth(flow),
                                       ComputeCriticalLevel(flow, m_DownstreamInvert));
        downstreamLevel = std::max(control, tailwater);
    }
    if (m_CurrentSecondSeries && step >= 0) m_CurrentSecondSeries[step] = level - m_UpstreamInvert;
    if (m_NonReturnValve) {
        const float velocity = ComputeFullBoreVelocity(flow);
        level += velocity * velocity * 0.5f / kGravity;
    }
    const auto index = static_cast<std::size_t>(step);
    if (step >= 0 && index < m_RunUpstreamLevels.size()) m_RunUpstreamLevels[index] = level;
    if (step >= 0 && index < m_RunDownstreamLevels.size()) m_RunDownstreamLevels[index] = downstreamLevel;
    return level;
}

float CPipe::ComputeFlowFromLevels(int step, float, int)
{
    const float upstreamLevel = LevelAt(m_UpstreamNode, step, m_UpstreamInvert);
    const float downstreamLevel = LevelAt(m_DownstreamNode, step, m_DownstreamInvert);
    if (downstreamLevel > upstreamLevel) return 0.0f;
    const double diameter = HydraulicDiameter();
    if (upstreamLevel < GetUpstreamObvert()) return kNotFull;
    const double head = static_cast<double>(upstreamLevel) - std::max(downstreamLevel, GetDownstreamObvert());
    if (head <= 0.0 || m_Length <= 0.0f) return 0.0f;
    const double length = m_Length;
    const double dm = diameter / 1000.0;
    if (std::sqrt(19.6 * dm * head / length) <= 0.0) return 0.0f;

    const int formula = g_FrictionFormula;
    const Roughness roughness = GetRoughness();
    const double barrels = BarrelDivisor();
    const double area = m_Shape == kShapeRectangular ? static_cast<double>(m_Width) * m_Height : kPi * dm * dm / 4.0;
    double velocity = VelocityAtSlope(head / length, diameter, formula, roughness);

    const bool hasEntryLoss =
        m_UpstreamNode && (m_UpstreamNode->m_Kind == kKindPit || m_UpstreamNode->m_Kind == kKindHeadwall);
    if (hasEntryLoss) {
        // Share the head between friction and the entry loss.
        int runsFull = 1;
        double entry = ComputeInletHeadLoss(static_cast<float>(velocity * area * barrels), runsFull, 0.0f);
        double friction = head;
        for (int iteration = 0; iteration < 11; ++iteration) {
            if (entry + friction <= 0.0) break;
            friction = friction * head / (entry + friction);
            velocity = VelocityAtSlope(friction / length, diameter, formula, roughness);
            runsFull = 1;
            entry = ComputeInletHeadLoss(static_cast<float>(velocity * area * barrels), runsFull, 0.0f);
            if (std::fabs(1.0 - head / (entry + friction)) <= 0.0005) break;
        }
    }
    return static_cast<float>(velocity * area * barrels);
}

float CPipe::ComputeDischargeForLevels(float upstreamLevel, float downstreamLevel)
{
    if (downstreamLevel + 0.0005f > upstreamLevel || upstreamLevel < m_UpstreamInvert) return 0.0f;
    const auto* pit = m_UpstreamNode && m_UpstreamNode->m_Kind == kKindPit ? ElementAs<const CPit>(m_UpstreamNode)
                                                                            : nullptr;
    const float drop = pit ? pit->m_NominalLoss / 1000.0f : 0.0f;
    const float dm = static_cast<float>(HydraulicDiameter()) / 1000.0f;
    if (upstreamLevel > m_UpstreamInvert + dm + drop) {
        if (m_Length <= 0.0f) return 0.0f;
        const float slope = (upstreamLevel - std::max(downstreamLevel, GetDownstreamObvert())) / m_Length;
        return ComputeCapacityWithLosses(slope, 0.0f);
    }
    const float head = upstreamLevel - std::max(m_UpstreamInvert, downstreamLevel);
    const float level = head >= 2.0f * drop ? upstreamLevel - drop : upstreamLevel - head / 2.0f;
    // The part-full flow reads the full capacity at the invert slope.
    m_FullCapacity = ComputeFullCapacity(-99.0f);
    const float flow = ComputeFlowAtDepth(std::min(GetSoffitHeight(), level - m_UpstreamInvert));
    if (level - m_UpstreamInvert >= downstreamLevel - m_DownstreamInvert) return flow;
    const float fall = m_UpstreamInvert - m_DownstreamInvert;
    if (fall <= 0.0f) return 0.0f;
    return std::max(0.0f, flow * (level - downstreamLevel) / fall);
}

bool CPipe::IsUpstreamEndSurcharged(int step)
{
    const Node* upstream = m_UpstreamNode;
    if (!upstream) return false;
    if (upstream->m_Kind == kKindCulvert || upstream->m_Kind == kKindDetentionBasin) {
        // The structure's outlet water level.
        if (!upstream->m_SeriesC || step < 0) return false;
        return upstream->m_SeriesC[step] > GetUpstreamObvert();
    }
    float entryLoss = 0.0f;
    if (upstream->m_Kind == kKindPit) {
        const float flow = m_CurrentSeries && step >= 0 ? m_CurrentSeries[step] : 0.0f;
        const auto index = static_cast<std::size_t>(step);
        const float runLevel =
            step >= 0 && index < m_RunUpstreamLevels.size() ? m_RunUpstreamLevels[index] : m_UpstreamInvert;
        int runsFull = 0;
        entryLoss = ComputeInletHeadLoss(flow, runsFull, runLevel - m_UpstreamInvert);
        if (runsFull) return true;
    }
    if (!upstream->m_LevelSeries || step < 0) return false;
    return upstream->m_LevelSeries[step] > m_UpstreamInvert + GetSoffitHeight() + entryLoss - 0.0001f;
}
