/*
 * Models a round conduit with a free water surface, from its stored record to its hydraulics and
 * its row in the data table. One geometry routine gives area, width and wetted perimeter at a
 * level; the section properties add hydraulic radius and conveyance to these. The backwater
 * computation uses them to step from the downstream end to the upstream end, balancing energy at
 * each section and holding the level at or above critical. For the unsteady model the channel is
 * represented by a temporary pipe, whose model indices are copied back. The diameter is in
 * millimetres, while levels, lengths and computed sections are in metres.
 */
#include "conveyance/CircularChannel.h"

#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/Globals.h"
#include "conveyance/Pipe.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CCircularChannel, CIrregularChannel, 0)

namespace {

constexpr double kGravity = 9.8;
constexpr double kPi = 3.14159;
// A profile holds at most this many computed sections; after that the next one is the upstream end.
constexpr int kMaxProfileSections = 100000;
// The energy balance at one section takes at most this many passes; the last one is accepted.
constexpr int kMaxSectionPasses = 42;

// "circular channel NAME", or "a circular channel" for one that a computation made for itself.
std::string CircularChannelWords(const std::string& name)
{
    return name.empty() ? std::string("a circular channel") : "circular channel " + name;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and copies

CCircularChannel::CCircularChannel() : CCircularChannel(true) {}

CCircularChannel::CCircularChannel(bool countName) : CIrregularChannel(countName)
{
    // Runs after the base constructor, so the kind and the empty section list set here replace
    // what the base part left.
    ApplyCircularDefaults(countName);
}

CCircularChannel::~CCircularChannel() = default;

void CCircularChannel::ApplyCircularDefaults(bool countName)
{
    if (countName) ++g_CircularChannelNameCounter;
    m_Kind = kKindCircularChannel;
    m_Sections.clear();
    m_Diameter = -1.0f;
}

void CCircularChannel::CopyCircularData(const CCircularChannel* source)
{
    // A null source leaves the channel unchanged.
    if (!source) return;
    CopyLinkData(source);
    m_Diameter = source->m_Diameter;
}

// ---------------------------------------------------------------------------------------------
// The record

void CCircularChannel::Serialize(CArchive& ar)
{
    // Calls the link's record directly and passes over the irregular channel's level, as there are
    // no cross-sections to store. Reading must keep the order used for storing.
    CConveyance::Serialize(ar);
    const bool results = ChannelRecordsHoldResults();
    if (ar.IsStoring()) {
        ar << m_Diameter;
        if (results) ar << m_PeakVelocity;
        return;
    }
    m_Diameter = ar.ReadFloat();
    // Files up to version 2005.14 are read without a peak velocity; reading one there would shift
    // everything that follows in the archive.
    if (results && VersionNumber(g_FileVersion) > 2005.14) m_PeakVelocity = ar.ReadDouble();
}

// ---------------------------------------------------------------------------------------------
// Part-full hydraulics

CCircularChannel::PartFullSection CCircularChannel::ComputeSectionGeometry(double level, double x, double& perimeter) const
{
    PartFullSection out;
    perimeter = 0.0;
    const double diameter = m_Diameter / 1000.0;
    if (diameter <= 0.0) return out;
    const float fall = m_UpstreamInvert - m_DownstreamInvert;
    // The invert is interpolated from the downstream end: with inverts 10.0 and 10.5 over 100 m, x
    // = 40 gives 10.2.
    const double invert = m_Length > 0.0f ? m_DownstreamInvert + x / m_Length * fall : m_DownstreamInvert;
    const double depth = level - invert;
    const float r = static_cast<float>(diameter / 2.0);
    // A level within 1 mm of the soffit counts as full. The width is then 0, because there is no
    // free surface; the divisor 4000000 turns mm² into m² along with the quarter.
    if (level >= invert + diameter - 0.001) {
        out.area = m_Diameter * kPi * m_Diameter / 4000000.0;
        out.width = 0.0;
        perimeter = m_Diameter * kPi / 1000.0;
    } else {
        if (depth <= 0.0) return out;
        // Clamping keeps rounding from pushing the argument outside the domain of acos. For a 1000
        // mm diameter and a depth of 0.25 m the cosine is 0.5, theta 2.094, the perimeter 1.047 m,
        // the width 0.866 m and the area about 0.154 m².
        const float cosine = std::clamp(static_cast<float>((r - depth) / r), -1.0f, 1.0f);
        const float theta = 2.0f * std::acos(cosine);
        const double sector = static_cast<double>(r) * r * theta / 2.0;
        perimeter = static_cast<double>(theta) * r;
        const double chord = std::sqrt(depth * (diameter - depth));
        out.width = 2.0 * chord;
        // Both branches are the same formula with the sign turned round, so the rounded kPi causes
        // no jump in area at half depth.
        if (theta < kPi)
            out.area = sector - (out.width / 2.0) * (r - depth);
        else
            out.area = sector + chord * (depth - r);
    }
    return out;
}

CCircularChannel::PartFullSection CCircularChannel::ComputeAreaAndWidth(double level, double x) const
{
    double perimeter = 0.0;
    return ComputeSectionGeometry(level, x, perimeter);
}

CCircularChannel::PartFullSection CCircularChannel::ComputeSectionProperties(double level, double x, float) const
{
    double perimeter = 0.0;
    PartFullSection out = ComputeSectionGeometry(level, x, perimeter);
    // A dry section returns here, before the division by the perimeter, with radius and conveyance
    // still 0.
    if (perimeter <= 0.0 || out.area <= 0.0) return out;
    out.radius = out.area / perimeter;
    // Manning's formula, with R to the power 2/3. The friction slope of a flow q is then (q /
    // conveyance)²; without a Manning's n the conveyance stays 0.
    if (m_ManningN > 0.0f) out.conveyance = std::pow(out.radius, 0.66667) * out.area / m_ManningN;
    return out;
}

double CCircularChannel::ComputeCriticalLevel(float flow, double baseLevel) const
{
    const double diameter = m_Diameter / 1000.0;
    if (diameter <= 0.0 || flow <= 0.0f) return baseLevel;
    // The flow is made dimensionless, and a power law gives critical depth as a fraction of the
    // diameter, capped at 1. For 1000 mm and 1 m³/s, q is 0.319 and the depth about 0.571 m. The
    // return above keeps zero flow away from the logarithm.
    const double q = flow / (diameter * diameter * std::sqrt(kGravity * diameter));
    const double depth = diameter * std::min(1.0, std::pow(2.718, 0.525 * std::log(q) + 0.039));
    return baseLevel + depth;
}

double CCircularChannel::ComputeBackwaterLevel(double downstreamLevel, float flow)
{
    // With almost no flow there is no friction loss to follow: the water stands at the downstream
    // level, or at the upstream invert if that is higher.
    if (flow < 0.001f) return std::max(downstreamLevel, static_cast<double>(m_UpstreamInvert));
    const double q = flow;
    const double twoG = 2.0 * kGravity;
    const double length = m_Length;
    const double critical = ComputeCriticalLevel(flow, m_DownstreamInvert);
    const double h0 = std::max(critical, downstreamLevel);

    const PartFullSection s0 = ComputeSectionProperties(h0, 0.0, flow);
    // A return of 0.0 means that no profile could be computed, for example because Manning's n is
    // not given.
    if (s0.conveyance <= 0.0) return 0.0;
    const double conveyance0 = s0.conveyance;
    double frictionPrevious = q * q / (conveyance0 * conveyance0);
    double energyPrevious = h0 + (q / s0.area) * (q / s0.area) / twoG;
    double previousX = 0.0;

    // Each step aims at this much friction loss, and its length is the loss divided by the
    // friction slope. For a length of 200 m the loss is 0.1 m, so a slope of 0.002 gives a 50 m
    // step.
    const double headStep = std::min(std::max(0.05, 0.0005 * length), h0 - m_DownstreamInvert);
    double x = std::min(length, headStep / frictionPrevious);
    if (x < length - 0.001) x = std::min(x, length / 2.0);
    const double fall = m_UpstreamInvert - m_DownstreamInvert;
    // Critical depth is the same along the channel, so critical level rises with the invert.
    auto criticalAt = [&](double at) { return length > 0.0 ? critical + at / length * fall : critical; };
    double u = h0 + x * frictionPrevious;
    double v = criticalAt(x);

    // For the current section, i counts passes and j counts how often the level was lifted to
    // critical; low and high bracket the level sought.
    int i = 0, j = 0, sections = 0;
    float omega = 1.0f;
    double low = -9999.0, high = 9999.0, errorPrevious = 9999.0;
    while (true) {
        if (u < v + 0.001) {
            u = v;
            ++j;
        }
        const PartFullSection s = ComputeSectionProperties(u, x, flow);
        if (s.conveyance <= 0.0) return 0.0;
        const double friction = q * q / (s.conveyance * s.conveyance);
        double mean = 4.0 * q * q / ((s.conveyance + conveyance0) * (s.conveyance + conveyance0));
        // A mean slope outside the range of the two end slopes is replaced by their average: 0.002
        // and 0.003 give 0.0025.
        if ((mean > friction && mean > frictionPrevious) || (mean < friction && mean < frictionPrevious))
            mean = (friction + frictionPrevious) / 2.0;
        double energyRequired = energyPrevious + (x - previousX) * mean;
        const double velocity = q / s.area;
        const double energy = u + velocity * velocity / twoG;

        double error = 0.0;
        bool atCritical = false;
        if (v > energyRequired) {
            // The required energy lies below the critical level: the section runs at critical.
            energyRequired = v;
            u = v;
            // The error stays 0, so this section settles in the same pass without a correction.
            atCritical = true;
        } else {
            error = energy - energyRequired;
        }

        bool correct = true;
        double correction = error;
        if (i > 0) {
            // This test also keeps the divisions by error below away from zero.
            if (std::fabs(error) < 0.001) {
                correct = false;
            } else {
                correction = omega * error;
                // An error that grew is corrected only by the size of the previous one; a change
                // of sign from the third pass on damps later corrections by 0.7.
                if (std::fabs(error) > std::fabs(errorPrevious)) correction *= std::fabs(errorPrevious / error);
                if (errorPrevious / error < 0.0 && i > 1) omega *= 0.7f;
            }
        }
        if (correct && !atCritical) {
            // A negative correction means too little energy, so the tried level becomes the lower
            // bound; otherwise it becomes the upper one. Bounds that cross collapse to one value.
            if (correction < 0.0) {
                low = std::max(low, u);
                if (high < low) u = low = high;
            } else {
                high = std::min(high, u);
                if (low > high) u = high = low;
            }
            // A correction that would leave the bracket goes 80% of the way to the bound instead:
            // from 2.0 with high at 2.1, a target of 2.3 gives 2.08.
            const double next = u - correction;
            if (next > high)
                u += 0.8 * (high - u);
            else if (next < low)
                u -= 0.8 * (u - low);
            else
                u = next;
        }
        if (u < v + 0.001) {
            u = v + 0.001;
            ++j;
        }
        // One thousandth of the mean depth (area over width), held between 0.001 and 0.005. A full
        // section has no width and takes 0.001.
        double tolerance = s.width >= 1e-4 ? 0.001 * s.area / s.width : 0.001;
        if (tolerance < 0.001) tolerance = 0.001;
        tolerance = std::min(tolerance, 0.005);
        const double e = std::fabs(error);
        // A section also settles when its bracket is narrower than the tolerance or it was lifted
        // to critical twice. The tolerance doubles once i exceeds 10 and triples above 15.
        const bool settled = e < tolerance || tolerance > high - low || j > 1 || (i > 10 && e < 2 * tolerance) ||
                             (i > 15 && e < 3 * tolerance);
        if (settled || i >= kMaxSectionPasses - 1) {
            if (!settled)
                ShowMessageOnce(Format("The backwater profile of %s did not settle within %d passes at one of its "
                                       "sections; the last estimate of the water level is used.",
                                       CircularChannelWords(m_Name).c_str(), kMaxSectionPasses));
            u = std::max(u, v);
            // The upstream end is reached; the result is never below the starting level.
            if (x > length - 0.001) return std::max(h0, u);
            previousX = x;
            frictionPrevious = friction;
            double next = x + headStep / friction;
            const bool tooMany = ++sections >= kMaxProfileSections;
            if (tooMany && next <= length && next >= 1.0 && next > x)
                ShowMessageOnce(Format("The backwater profile of %s needed more than %d sections; the rest of the "
                                       "channel is taken as one step.",
                                       CircularChannelWords(m_Name).c_str(), kMaxProfileSections));
            // The rest becomes one step if the next section would pass the end, lie within 1 m of
            // the downstream end, exceed the section limit or fail to advance. The last test
            // guarantees that the loop ends.
            if (next > length || next < 1.0 || tooMany || !(next > x))
                next = length;
            else
                next = std::min(next, (x + length) / 2.0);
            energyPrevious = (energyRequired + energy) / 2.0;
            omega = 1.0f;
            i = 0;
            j = 0;
            u += (next - x) * friction;
            x = next;
            v = criticalAt(x);
            low = -9999.0;
            high = 9999.0;
            errorPrevious = 9999.0;
            continue;
        }
        ++i;
        errorPrevious = error;
    }
}

float CCircularChannel::GetBankLevel() { return m_UpstreamInvert + m_Diameter / 1000.0f; }

void CCircularChannel::PrepareForRun(CStorm*) {}

// ---------------------------------------------------------------------------------------------
// The unsteady model

void CCircularChannel::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // The channel enters the model as a circular pipe made for this registration only.
    CPipe pipe(false);
    pipe.SetName(m_Name);
    pipe.m_UpstreamNode = m_UpstreamNode;
    pipe.m_DownstreamNode = m_DownstreamNode;
    pipe.m_Shape = CPipe::kShapeCircular;
    pipe.m_Diameter = m_Diameter;
    pipe.m_Length = m_Length;
    pipe.m_UpstreamInvert = m_UpstreamInvert;
    pipe.m_DownstreamInvert = m_DownstreamInvert;
    pipe.m_ManningN = m_ManningN;
    pipe.m_OwnRoughness = 1;
    const float ratio = m_ManningN / 0.034f;
    // Converts Manning's n to a roughness height in mm, the factors 12 and 25.4 turning feet into
    // mm: n = 0.034 gives 304.8, and n = 0.017 gives 304.8 / 64, about 4.76.
    pipe.m_RoughnessK = static_cast<float>(std::pow(ratio, 6.0f) * 12.0f * 25.4f);
    pipe.m_ReachCount = m_ReachCount;
    pipe.AddToHydraulicModel(copyIndex, data, counters);

    // The pipe is destroyed on return, so the indices it received are kept in the channel.
    m_ModelIndices = pipe.m_ModelIndices;
    m_FirstReachLink = pipe.m_FirstReachLink;
    m_LastReachLink = pipe.m_LastReachLink;
    m_FirstReachNode = pipe.m_FirstReachNode;
}

// ---------------------------------------------------------------------------------------------
// Data row

void CCircularChannel::FormatDataRow(std::string& row, int withoutNames)
{
    // Incomplete data replaces the row with the name alone, even when the caller asked for no
    // names.
    if (!m_DataComplete) {
        row = Format("%s\r\n", m_Name.c_str());
        return;
    }
    if (!withoutNames)
        row = Format("%s\t%s\t%s\t", m_Name.c_str(), m_UpstreamNode ? m_UpstreamNode->GetName().c_str() : "",
                     m_DownstreamNode ? m_DownstreamNode->GetName().c_str() : "");
    const double slope = m_Length > 0.0f ? (m_UpstreamInvert - m_DownstreamInvert) / m_Length * 100.0 : 0.0;
    // Without names this is appended to whatever the caller already has in the row. The slope is
    // in percent: a fall of 0.5 m over 100 m prints 0.50.
    row += Format("Circular\t%g\t%g\t%g\t%.2f\tDia =\t%g\t\t%g\r\n", m_Length, m_UpstreamInvert, m_DownstreamInvert,
                  slope, m_Diameter, m_ManningN);
}
