/*
 * Models an open channel as an ordered list of cross-sections and computes the water surface along
 * it by balancing energy from the downstream end to the upstream one. A level request walks the
 * sections from last to first; steps between sections with different beds are cut into sub-steps,
 * and each of those into sub-reaches whose level is found by iteration. The walk relies on
 * sections sorted by distance and on working points built when a run is prepared. Peak velocities
 * gather in the channel and its sections as profiles are computed. The rest stores the channel,
 * edits it through a dialog working on copies, hands it to the unsteady model and formats its
 * label and data row.
 */
#include "conveyance/IrregularChannel.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Globals.h"
#include "app/Messages.h"
#include "conveyance/EditingSteps.h"
#include "conveyance/Globals.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Node.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "platform/Version.h"
#include "solvers/Transect.h"
#include "solvers/UnsteadyNetworkData.h"
#include "view/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

IMPLEMENT_SERIAL(CIrregularChannel, CConveyance, 0)

namespace {

constexpr double kGravity = 9.8;
// A profile is cut into at most this many sub-reaches; after that the next one ends at the upstream
// section (a conveyance near zero would otherwise make the sub-reaches vanishingly short).
constexpr int kMaxSubReaches = 100000;
// The energy balance of one sub-reach takes at most this many passes; the last one is accepted.
constexpr int kMaxStepPasses = 42;
// A step between two sections whose beds lie at different levels is cut into sub-steps that each fall
// at most this share of the flow depth: a sub-step reads its two end sections at one water level,
// which holds only while their beds are close compared with the depth.
constexpr double kSubStepFallShare = 0.05;
// A sub-step may fall this much (m), up to half the depth, however small that share of the depth is:
// on shallow flows the error of reading the sections at one level is then well below a millimetre.
constexpr double kSubStepFallFloor = 0.01;
// ... and into at most this many sub-steps, however shallow the flow.
constexpr int kMaxSubSteps = 1000;

double Number(const std::string& text) { return TextToDouble(text); }

// "channel NAME", or "a channel" for one that a computation made for itself.
std::string ChannelWords(const std::string& name)
{
    return name.empty() ? std::string("a channel") : "channel " + name;
}

// The smallest record a section can have: point count, bed level, two coefficients and eight empty
// texts.
constexpr std::size_t kMinSectionRecordBytes = 4 + 4 + 4 + 4 + 8;

} // namespace

// Decides whether section peaks are part of the channel record. Storing and loading both ask here,
// so the answer while loading must be the one that held when the file was written; otherwise the
// reader takes peaks for section data or the reverse.
bool ChannelRecordsHoldResults()
{
    return g_ResultsAvailable && g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type != 4;
}

// ---------------------------------------------------------------------------------------------
// Construction and copies

CIrregularChannel::CIrregularChannel() : CIrregularChannel(true) {}

// With countName the counter of default names moves on although no name is set here. The default
// constructor takes this route with true.
CIrregularChannel::CIrregularChannel(bool countName)
{
    ApplyChannelDefaults(countName);
}

// Passes false to the delegated constructor so that the counter moves once, after the name is
// made: at 3 the channel becomes "Crk3" and the counter 4. One empty section is added, so the new
// channel starts with a section to edit.
CIrregularChannel::CIrregularChannel(CDC* dc, CPoint point) : CIrregularChannel(dc, point, false)
{
    SetName(Format("Crk%d", g_IrregularChannelNameCounter));
    ++g_IrregularChannelNameCounter;
    m_Sections.push_back(std::make_unique<CCrossSection>());
}

CIrregularChannel::CIrregularChannel(CDC* dc, CPoint point, bool countName) : CConveyance(dc, point)
{
    ApplyChannelDefaults(countName);
}

void CIrregularChannel::ApplyChannelDefaults(bool countName)
{
    m_Kind = kKindIrregularChannel;
    m_RepresentativeSection = -1;
    m_PeakVelocity = 0.0;
    if (countName) ++g_IrregularChannelNameCounter;
}

CIrregularChannel::~CIrregularChannel() = default;

// An index out of range gives null, which GetRepresentativeSection relies on: the initial index -1
// then simply means that no section was chosen.
CCrossSection* CIrregularChannel::GetSection(int index) const
{
    if (index < 0 || index >= GetSectionCount()) return nullptr;
    return m_Sections[static_cast<std::size_t>(index)].get();
}

// Takes ownership and destroys the previous sections, so pointers to them end here.
// m_RepresentativeSection is not adjusted and may need setting by the caller.
void CIrregularChannel::SetSections(std::vector<std::unique_ptr<CCrossSection>> sections)
{
    m_Sections = std::move(sections);
}

// The reference stays valid when more sections are added, because the vector holds pointers and
// the section itself does not move.
CCrossSection& CIrregularChannel::AddSection(std::unique_ptr<CCrossSection> section)
{
    m_Sections.push_back(std::move(section));
    return *m_Sections.back();
}

CCrossSection* CIrregularChannel::GetRepresentativeSection() const { return GetSection(m_RepresentativeSection); }

void CIrregularChannel::CopySectionsFrom(const CIrregularChannel* source)
{
    if (!source) return;
    CopyLinkData(source);
    // All copies are made before the old sections are released, so an exception while copying
    // leaves the present list whole.
    std::vector<std::unique_ptr<CCrossSection>> copies;
    copies.reserve(source->m_Sections.size());
    for (const auto& section : source->m_Sections) copies.push_back(std::make_unique<CCrossSection>(*section));
    m_Sections = std::move(copies);
    m_RepresentativeSection = source->m_RepresentativeSection;
}

std::unique_ptr<cadshape> CIrregularChannel::MakeWorkingCopy(int) const
{
    auto copy = std::make_unique<CIrregularChannel>();
    copy->CopySectionsFrom(this);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Completeness

void CIrregularChannel::ValidateData()
{
    // The base class judges first, and the test below can only withdraw completeness. It applies
    // to a plain irregular channel when the friction mode is 1, and looks at the first section's
    // main n alone: 0.035 passes, 0 does not.
    CConveyance::ValidateData();
    // The prismatic, circular and multiple channels built on this class have rules of their own.
    if (m_Kind != kKindIrregularChannel || g_CrossSectionFrictionMode != 1) return;
    // A main n that reads as not-a-number counts as missing too.
    if (m_Sections.empty() || !(Number(m_Sections.front()->m_MainN) >= 0.00001)) m_DataComplete = 0;
}

// ---------------------------------------------------------------------------------------------
// The record

void CIrregularChannel::Serialize(CArchive& ar)
{
    CConveyance::Serialize(ar);
    SerializeSections(ar);
}

// The layout is the section count, the representative index, the peaks of all sections if results
// are held, then the section records. Reading must follow the same order, with the version tests
// leaving out what older files do not contain.
void CIrregularChannel::SerializeSections(CArchive& ar)
{
    const bool results = ChannelRecordsHoldResults();
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(GetSectionCount()) << static_cast<std::int32_t>(m_RepresentativeSection);
        // The types of these two fields fix the file format: the reader below expects a double for
        // the velocity and a float for the water level.
        if (results)
            for (const auto& section : m_Sections) ar << section->m_PeakVelocity << section->m_PeakWaterLevel;
        for (const auto& section : m_Sections) section->Serialize(ar);
        return;
    }

    const double version = VersionNumber(g_FileVersion);
    // The count is tested for a negative value before it becomes unsigned, and checked against a
    // least record size of 24 bytes before memory is reserved, so that a damaged count does not
    // lead to a huge allocation.
    const std::int32_t count = ar.ReadInt();
    if (count < 0)
        ar.ThrowError(CArchiveException::generic, Format("channel %s: %d cross-sections", m_Name.c_str(), count));
    ar.CheckCount(static_cast<std::uint64_t>(count), kMinSectionRecordBytes);
    // Files up to 2005.13 hold no index, so the member keeps the value it had. A prismatic channel
    // takes section 0 whatever was read.
    if (version > 2005.13) m_RepresentativeSection = ar.ReadInt();
    if (m_Kind == kKindChannel) m_RepresentativeSection = 0;

    m_Sections.clear();
    m_Sections.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) m_Sections.push_back(std::make_unique<CCrossSection>());
    // The peaks stand before the section records, hence the sections are created above and filled
    // in two rounds. Versions after 2005.14 up to 2008.07 hold the velocity only.
    if (results && version > 2005.14) {
        for (auto& section : m_Sections) {
            section->m_PeakVelocity = ar.ReadDouble();
            if (version > 2008.07) section->m_PeakWaterLevel = ar.ReadFloat();
        }
    }
    for (auto& section : m_Sections) section->Serialize(ar);
}

// ---------------------------------------------------------------------------------------------
// Section conveyance and the standard-step profile

CIrregularChannel::SectionProperties CIrregularChannel::ComputeSectionConveyance(CCrossSection& section, double& level,
                                                                                 double mainLength, double lobLength,
                                                                                 double robLength, float flow)
{
    return ConveyanceForCritical(section, level, mainLength, lobLength, robLength, flow, nullptr);
}

// Gets the flow properties of one section at a level. The level is in and out: below critical it
// is raised to critical, and the caller sees the new value. Passing knownCritical avoids the
// search for the critical level, which matters inside the iterations; null makes the function
// search itself.
CIrregularChannel::SectionProperties CIrregularChannel::ConveyanceForCritical(CCrossSection& section, double& level,
                                                                             double mainLength, double lobLength,
                                                                             double robLength, float flow,
                                                                             const double* knownCritical)
{
    SectionProperties out;
    const double mainN = Number(section.m_MainN);
    double lobN = Number(section.m_LOBn);
    double robN = Number(section.m_ROBn);
    // Friction loss grows with length and with n squared, so scaling a bank's n by the root of the
    // length ratio lets the main length stand for all three parts. With a left bank of 120 m
    // beside a main length of 100 m, an n of 0.05 becomes about 0.0548. A length of -1, used where
    // there is no bank, leaves n alone.
    if (!section.m_LeftBankX.empty() && lobLength > 0.001 && mainLength > 0.001)
        lobN *= std::sqrt(lobLength / mainLength);
    if (!section.m_RightBankX.empty() && robLength > 0.001 && mainLength > 0.001)
        robN *= std::sqrt(robLength / mainLength);

    double a[3], p[3], width = 0.0;
    section.ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], width);
    double area = a[0] + a[1] + a[2];
    out.area = area;
    out.width = width;
    // Returns before the critical test, so a level with almost no area is not raised here, and the
    // division by the wetted perimeter is avoided.
    if (area < 1e-5) return out;
    out.radius = area / (p[0] + p[1] + p[2]);

    // A level below the critical level cannot carry the flow: the section runs at critical.
    const double critical = knownCritical ? *knownCritical : section.FindCriticalLevel(flow);
    if (critical > level) {
        // The geometry belongs to the old level, so everything derived from it is computed again
        // after the raise.
        level = critical;
        section.ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], width);
        area = a[0] + a[1] + a[2];
        out.area = area;
        out.width = width;
        out.radius = area / (p[0] + p[1] + p[2]);
    }

    const double n[3] = {mainN, lobN, robN};
    // Adds up Manning conveyances, area times radius to the power 2/3 over n. An area of 8 with a
    // perimeter of 8 and n 0.04 gives k = 200 and an energy term of 200³ / 8² = 125000. The energy
    // sum later yields the velocity head coefficient.
    for (int i = 0; i < 3; ++i) {
        // A sub-section without a roughness cannot convey (its n is missing from the data).
        if (a[i] <= 0.0 || p[i] <= 0.0 || n[i] <= 0.0) continue;
        const double k = a[i] * std::pow(a[i] / p[i], 2.0 / 3.0) / n[i];
        out.conveyance += k;
        out.energySum += k * k * k / (a[i] * a[i]);
    }
    return out;
}

CIrregularChannel::SectionProperties CIrregularChannel::InterpolateSectionProperties(
    double fraction, CCrossSection& downstream, CCrossSection& upstream, double& level, double mainLength,
    double lobLength, double robLength, float flow)
{
    const double criticalD = downstream.FindCriticalLevel(flow);
    const double criticalU = upstream.FindCriticalLevel(flow);
    return InterpolateForCriticals(fraction, downstream, upstream, criticalD, criticalU, level, mainLength, lobLength,
                                   robLength, flow);
}

// Properties at a point between two sections, with fraction 0 at the downstream section and 1 at
// the upstream one. The critical level is interpolated too: 10.0 and 10.4 at fraction 0.25 give
// 10.1, and a lower level is raised to that.
CIrregularChannel::SectionProperties CIrregularChannel::InterpolateForCriticals(
    double fraction, CCrossSection& downstream, CCrossSection& upstream, double criticalD, double criticalU,
    double& level, double mainLength, double lobLength, double robLength, float flow)
{
    const double critical = criticalD + fraction * (criticalU - criticalD);
    if (level < critical) level = critical;
    const SectionProperties d =
        ConveyanceForCritical(downstream, level, mainLength, lobLength, robLength, flow, &criticalD);
    // The upstream section works on its own copy of the level. A raise to its critical level
    // changes its properties but not the caller's level, whereas a raise by the downstream section
    // above does reach the caller.
    double upstreamLevel = level;
    const SectionProperties u =
        ConveyanceForCritical(upstream, upstreamLevel, mainLength, lobLength, robLength, flow, &criticalU);
    SectionProperties out;
    out.area = d.area + fraction * (u.area - d.area);
    out.radius = d.radius + fraction * (u.radius - d.radius);
    out.width = d.width + fraction * (u.width - d.width);
    out.conveyance = d.conveyance + fraction * (u.conveyance - d.conveyance);
    out.energySum = d.energySum + fraction * (u.energySum - d.energySum);
    return out;
}

double CIrregularChannel::ComputeStepProfile(CCrossSection& down, CCrossSection& up, double mainLength,
                                             double lobLength, double robLength, double downstreamLevel, float flow)
{
    // Almost no flow means a level pool: a downstream level of 5.2 under an upstream bed of 5.5
    // gives 5.5. This also keeps the flow above zero in the divisions further on.
    if (flow < 0.001f) return std::max(downstreamLevel, static_cast<double>(up.GetBedLevel()));
    // Working points come from BuildWorkingPoints, which PrepareForRun calls; until then the
    // result is 0.0, not a computed level.
    if (down.m_WorkX.empty()) return 0.0;
    const double criticalD = down.FindCriticalLevel(flow);
    const double criticalU = up.FindCriticalLevel(flow);
    return StepProfileForCriticals(down, up, criticalD, criticalU, mainLength, lobLength, robLength, downstreamLevel,
                                   flow);
}

// Marches from the downstream section to the upstream one in sub-reaches. For each it guesses the
// level at the far end, compares the energy there with the starting energy plus friction and eddy
// losses, and corrects the guess until they agree. The accepted level and energy start the next
// sub-reach. The level returned is the one at the upstream end.
double CIrregularChannel::StepProfileForCriticals(CCrossSection& down, CCrossSection& up, double criticalD,
                                                  double criticalU, double mainLength, double lobLength,
                                                  double robLength, double downstreamLevel, float flow)
{
    const double q = flow;
    const double twoG = 2.0 * kGravity;
    const double y1 = std::max(criticalD, downstreamLevel);
    double level = y1;
    const SectionProperties sd = ConveyanceForCritical(down, level, mainLength, lobLength, robLength, flow, &criticalD);
    // A downstream section that holds no water at the level cannot start a profile.
    if (sd.area <= 0.0 || sd.conveyance <= 0.0) return std::max(y1, static_cast<double>(up.GetBedLevel()));
    const double conveyanceD = sd.conveyance;
    // Velocity head coefficient for flow spread unevenly over the sub-sections. A single
    // sub-section gives 1. Two with areas of 8 and conveyances of 200 and 100 give 256 * 140625 /
    // 300³, about 1.33.
    const double alphaD = sd.area * sd.area * sd.energySum / (conveyanceD * conveyanceD * conveyanceD);
    const double velocityD = q / sd.area;
    double energyD = y1 + alphaD * velocityD * velocityD / twoG;
    double frictionD = q * q / (conveyanceD * conveyanceD);

    // The friction fall aimed at per sub-reach: at least 0.05 m or 0.0005 of the length, no more
    // than the depth, and never under 1 mm. A length of 200 m with 1.2 m depth gives 0.1 m, and at
    // a friction slope of 0.001 a sub-reach of 100 m.
    const double stepHeight =
        std::max(0.001, std::min(std::max(0.05, 0.0005 * mainLength), y1 - down.GetBedLevel()));

    double x = std::min(mainLength, stepHeight / frictionD);
    bool interior = x < mainLength - 0.001;
    // A first sub-reach that does not cover the whole length ends at the middle at the latest, so
    // at least one more follows.
    if (interior) x = std::min(x, mainLength / 2.0);
    double previousX = 0.0;
    auto criticalAt = [&](double at) {
        const double f = mainLength > 0.0 ? at / mainLength : 1.0;
        return criticalD + f * (criticalU - criticalD);
    };
    double critical = criticalAt(x);
    double y = y1 + x * frictionD;
    // lo and hi bracket the level sought and start wide open. Each pass narrows them, and they are
    // opened again for every sub-reach.
    double lo = -9999.0, hi = 9999.0, damping = 1.0;
    int passes = 0, raises = 0;
    double previousResidual = 0.0;
    double velocity = velocityD;
    int subReaches = 0;

    while (true) {
        // One pass of the energy balance over the sub-reach from previousX to x.
        const double dx = static_cast<float>(x - previousX);
        SectionProperties s;
        if (interior) {
            if (y < critical + 0.001) {
                y = critical + 0.001;
                ++raises;
            }
            const double f = mainLength > 0.0 ? x / mainLength : 1.0;
            // Bank lengths shrink in the same proportion as the main length: a 120 m bank on a 100
            // m reach counts 30 m for a dx of 25 m. A negative length stays negative and so still
            // means no bank.
            const double lobDx = mainLength > 0.0 ? dx * lobLength / mainLength : lobLength;
            const double robDx = mainLength > 0.0 ? dx * robLength / mainLength : robLength;
            s = InterpolateForCriticals(f, down, up, criticalD, criticalU, y, dx, lobDx, robDx, flow);
        } else {
            if (y < criticalU + 0.001) {
                y = criticalU;
                ++raises;
            }
            s = ConveyanceForCritical(up, y, mainLength, lobLength, robLength, flow, &criticalU);
        }
        double energyU = y;
        double frictionU = frictionD;
        velocity = 0.0;
        if (s.area > 0.0 && s.conveyance > 0.0) {
            velocity = q / s.area;
            const double alpha = s.area * s.area * s.energySum / (s.conveyance * s.conveyance * s.conveyance);
            energyU = y + alpha * velocity * velocity / twoG;
            frictionU = q * q / (s.conveyance * s.conveyance);
        }
        // Flow that speeds up on its way downstream uses the contraction coefficient, otherwise
        // the expansion one, both from the upstream section. The loss is shared by length: 2 m/s
        // downstream, 1 m/s upstream and a coefficient of 0.1 give about 0.015 m, of which a
        // quarter of the reach takes about 0.004 m.
        double eddy = velocityD > velocity ? up.m_ContractionCoef * (velocityD * velocityD - velocity * velocity) / twoG
                                           : up.m_ExpansionCoef * (velocity * velocity - velocityD * velocityD) / twoG;
        if (mainLength > 0.0) eddy *= dx / mainLength;
        // Friction slope from the mean of two conveyances: a flow of 20 with 200 and 300 gives (20
        // / 250)², or 0.0064. When the value lies outside the slopes at both ends, their plain
        // average replaces it.
        double friction = 4.0 * q * q / ((s.conveyance + conveyanceD) * (s.conveyance + conveyanceD));
        if ((friction > frictionU && friction > frictionD) || (friction < frictionU && friction < frictionD))
            friction = (frictionU + frictionD) / 2.0;
        const double energyRequired = energyD + friction * dx + eddy;
        // Positive means more energy at the guessed level than the balance needs, so the level is
        // too high; negative means it is too low.
        const double residual = energyU - energyRequired;

        if (!(passes > 0 && std::fabs(residual) < 0.001)) {
            double step = residual;
            if (passes > 0) {
                // Later passes restrain the correction to stop it swinging. If the residual went
                // from 0.10 to -0.20, the step is cut from -0.20 to -0.10 times the damping, and
                // the change of sign shrinks the damping to 0.7 of its value from the third pass
                // on. The residual is at least 0.001 in size here, so the divisions hold.
                step = damping * residual;
                if (std::fabs(residual) > std::fabs(previousResidual)) step *= std::fabs(previousResidual / residual);
                if (previousResidual / residual < 0.0 && passes > 1) damping *= 0.7;
            }
            // The sign of the step tells which end of the bracket the present level becomes. If
            // the ends cross, both collapse onto one level, which ends the iteration below.
            if (step < 0.0) {
                lo = std::max(lo, y);
                if (lo > hi) lo = y = hi;
            } else {
                hi = std::min(hi, y);
                if (lo > hi) hi = y = lo;
            }
            const double next = y - step;
            // A correction that would leave the bracket goes four fifths of the way to its edge
            // instead: from 10.0 with hi at 10.1, an aim of 10.3 becomes 10.08.
            if (next > hi)
                y += 0.8 * (hi - y);
            else if (next < lo)
                y -= 0.8 * (y - lo);
            else
                y = next;
        }
        if (y < critical + 0.001) {
            y = critical + 0.001;
            ++raises;
        }
        // A thousandth of the mean depth, kept between 1 and 5 mm: area 12 over width 6 gives 2
        // mm. The next line replaces the result of a division by a width near zero.
        double tolerance = std::min(0.005, std::max(0.001, 0.001 * s.area / s.width));
        if (s.width < 0.0001) tolerance = 0.001;
        const double r = std::fabs(residual);
        // Besides a small residual, a closed bracket ends the search, and so does a second raise,
        // which shows that the balance keeps asking for a level below critical. After 10 and 15
        // passes the tolerance doubles and triples.
        const bool settled = r < tolerance || tolerance > hi - lo || raises > 1 ||
                             (passes > 10 && r < 2 * tolerance) || (passes > 15 && r < 3 * tolerance);
        if (!settled && passes < kMaxStepPasses - 1) {
            ++passes;
            previousResidual = residual;
            continue;
        }
        if (!settled)
            ShowMessageOnce(Format("The backwater profile of %s did not settle within %d passes at one of its "
                                   "steps; the last estimate of the water level is used.",
                                   ChannelWords(m_Name).c_str(), kMaxStepPasses));

        y = std::max(y, critical);
        if (x > mainLength - 0.001) break;
        // The next sub-reach.
        previousX = x;
        frictionD = frictionU;
        ++subReaches;
        // The length follows the latest friction slope, so flat stretches get longer sub-reaches;
        // without any slope the rest is taken at once.
        x = frictionU > 0.0 ? x + stepHeight / frictionU : mainLength;
        if (subReaches >= kMaxSubReaches && x < mainLength)
            ShowMessageOnce(Format("The backwater profile of %s needed more than %d sub-reaches between two "
                                   "sections; the rest of the reach is taken as one sub-reach.",
                                   ChannelWords(m_Name).c_str(), kMaxSubReaches));
        // A full step that reaches the end goes there directly; otherwise it stops at most half
        // way through the rest, so from 40 of 100 m at 70 m. The test against previousX catches a
        // step too small to change x, which would loop without progress.
        if (x >= mainLength || !(x > previousX) || subReaches >= kMaxSubReaches)
            x = mainLength;
        else
            x = std::min(x, (previousX + mainLength) / 2.0);
        interior = true;
        critical = criticalAt(x);
        // Starts from the mean of the energy required and the energy found, which splits the
        // accepted residual: 12.000 and 12.004 carry on as 12.002.
        energyD = (energyRequired + energyU) / 2.0;
        y += (x - previousX) * frictionU;
        lo = -9999.0;
        hi = 9999.0;
        damping = 1.0;
        passes = 0;
        raises = 0;
    }

    // Peaks only grow here, so they cover every profile computed since they were last reset. The
    // two sections may be the same object, in which case it keeps the larger velocity.
    m_PeakVelocity = std::max({m_PeakVelocity, velocity, velocityD});
    up.m_PeakVelocity = std::max(up.m_PeakVelocity, velocity);
    down.m_PeakVelocity = std::max(down.m_PeakVelocity, velocityD);
    return y;
}

// Computes the step between two different sections through intermediate ones, so that neighbouring
// beds stay close compared with the depth. With level beds, hardly any flow, no working points or
// no length there is nothing to divide, and one plain step is made.
double CIrregularChannel::ComputeStepBetweenSections(CCrossSection& down, CCrossSection& up, double mainLength,
                                                     double lobLength, double robLength, double downstreamLevel,
                                                     float flow)
{
    const double downBed = down.GetBedLevel();
    const double fall = static_cast<double>(up.GetBedLevel()) - downBed;
    if (flow < 0.001f || down.m_WorkX.empty() || up.m_WorkX.empty() || !(mainLength > 0.0) || fall == 0.0)
        return ComputeStepProfile(down, up, mainLength, lobLength, robLength, downstreamLevel, flow);

    // The sub-steps' sections lie on the straight bed between the two sections. Those in the lower
    // half of the step have the downstream section's shape, those in the upper half the upstream
    // one's, so that each section stands for the half step next to it; all carry the upstream
    // section's loss coefficients, which belong to the whole step. The first sub-step starts from the
    // downstream section itself and the last ends at the upstream section, so that their peak
    // velocities are kept.
    auto sectionAt = [&](double fraction) {
        auto section = std::make_unique<CCrossSection>(fraction <= 0.5 ? down : up);
        // Moves the copied shape so that its bed meets the straight line between the beds. With
        // beds at 10 and 11, fraction 0.25 lifts the downstream shape by 0.25, and fraction 0.75
        // lowers the upstream shape by 0.25.
        const auto shift = static_cast<float>(downBed + fraction * fall - section->GetBedLevel());
        section->ShiftLevels(shift);
        // The lid is moved separately from the points, and only on a closed section, so an open
        // one keeps its value for no lid.
        if (section->IsClosed()) section->m_LidLevel += shift;
        section->m_ContractionCoef = up.m_ContractionCoef;
        section->m_ExpansionCoef = up.m_ExpansionCoef;
        return section;
    };
    // A length that is not positive is passed on unscaled, since -1 marks a bank that does not
    // exist.
    auto part = [](double length, double share) { return length > 0.0 ? length * share : length; };
    // Stretches skipped at critical depth never reach StepProfileForCriticals, so their velocity
    // has to be entered in the peaks here.
    auto notePeakVelocity = [&](CCrossSection& section, double level) {
        double a[3], p[3], width;
        section.ComputeSubsectionGeometry(level, a[0], a[1], a[2], p[0], p[1], p[2], width);
        const double area = a[0] + a[1] + a[2];
        if (area <= 0.0) return;
        section.m_PeakVelocity = std::max(section.m_PeakVelocity, flow / area);
        m_PeakVelocity = std::max(m_PeakVelocity, flow / area);
    };

    // A section moved up or down keeps its critical depth: each shape's is found once.
    const double downCriticalDepth = down.FindCriticalLevel(flow) - downBed;
    const double upCriticalDepth = static_cast<double>(up.FindCriticalLevel(flow)) - up.GetBedLevel();
    // The split at 0.5 must match the one in sectionAt; otherwise a section would be given the
    // critical depth of the other shape.
    auto criticalOf = [&](CCrossSection& section, double fraction) {
        return static_cast<double>(section.GetBedLevel()) + (fraction <= 0.5 ? downCriticalDepth : upCriticalDepth);
    };

    const double span = std::fabs(fall);
    const double bedSlope = fall / mainLength;
    double level = downstreamLevel;
    double reached = 0.0;
    CCrossSection* lower = &down;
    std::unique_ptr<CCrossSection> lowerCopy;
    double lowerCritical = down.FindCriticalLevel(flow);
    while (true) {
        const bool lowerIsDownstreamShape = reached <= 0.5;

        // Flow at critical depth on a bed steeper than the critical slope stays at critical depth up
        // to the last section of the same shape: each sub-step's energy balance there has no
        // solution above the critical level. Those sub-steps are not computed one by one. (A profile
        // held at critical depth stands a millimetre above the critical level.)
        if (fall > 0.0 && level < lowerCritical + 0.002 && reached != 0.5) {
            double atCritical = lowerCritical;
            const SectionProperties c = ConveyanceForCritical(*lower, atCritical, mainLength, lobLength, robLength,
                                                              flow, &lowerCritical);
            // Compares the bed slope with the friction slope at critical depth: a flow of 20 with
            // conveyance 200 gives 0.01, so a bed falling 0.02 per metre counts as steep.
            if (c.conveyance > 0.0 && bedSlope > static_cast<double>(flow) * flow / (c.conveyance * c.conveyance)) {
                notePeakVelocity(*lower, lowerCritical);
                // In the upper half the last section of the same shape is the upstream section
                // itself, so the step ends there at its critical level. In the lower half the walk
                // resumes at the middle.
                if (!lowerIsDownstreamShape) {
                    level = up.FindCriticalLevel(flow);
                    notePeakVelocity(up, level);
                    return level;
                }
                lowerCopy = sectionAt(0.5);
                lower = lowerCopy.get();
                reached = 0.5;
                level = lowerCritical = criticalOf(*lower, reached);
                continue;
            }
        }

        // The flow depth at the sub-step's lower end, never less than its critical depth.
        const double depth = std::max(level, lowerCritical) - lower->GetBedLevel();
        // The largest of three falls is used. At 1 m depth and a 2 m span they are 0.05, 0.01 and
        // 0.002, giving 0.05 m or a fraction of 0.025; at 0.1 m depth the 0.01 m floor wins. The
        // last term limits the number of sub-steps.
        const double subFall = std::max(
            {kSubStepFallShare * depth, std::min(0.5 * depth, kSubStepFallFloor), span / kMaxSubSteps});
        double next = reached + subFall / span;
        // A last sub-step shorter than half of this one joins it.
        if (next > 1.0 - 0.5 * (next - reached)) next = 1.0;
        std::unique_ptr<CCrossSection> upperCopy;
        if (next < 1.0) upperCopy = sectionAt(next);
        // No copy means the last sub-step, which ends on the real upstream section so that its
        // peak velocity is recorded there rather than in a temporary.
        CCrossSection& upper = upperCopy ? *upperCopy : up;
        const double upperCritical = upperCopy ? criticalOf(upper, next) : up.FindCriticalLevel(flow);
        const double share = next - reached;
        level = StepProfileForCriticals(*lower, upper, lowerCritical, upperCritical, mainLength * share,
                                        part(lobLength, share), part(robLength, share), level, flow);
        if (!upperCopy) return level;
        // The upper section becomes the next lower one. Moving the pointer frees the old copy only
        // now that the sub-step no longer needs it, and lower must be pointed at the new one at
        // once.
        lowerCopy = std::move(upperCopy);
        lower = lowerCopy.get();
        lowerCritical = upperCritical;
        reached = next;
    }
}

// Uses the first section at both ends over the whole length, so the two ends also share its bed
// level. Without sections the downstream level is passed through.
double CIrregularChannel::ComputeBackwaterLevel(double downstreamLevel, float flow)
{
    CCrossSection* first = GetSection(0);
    if (!first) return downstreamLevel;
    return ComputeStepProfile(*first, *first, m_Length, m_Length, m_Length, downstreamLevel, flow);
}

// Starts from the level at the downstream node, or from the downstream invert when there is no
// series or the step is negative, and carries the level upstream reach by reach. Each section's
// current water level is noted on the way.
float CIrregularChannel::ComputeUpstreamLevel(int step, float)
{
    double y = m_DownstreamInvert;
    if (m_DownstreamNode && m_DownstreamNode->m_LevelSeries && step >= 0) {
        // Below the channel, a headwall or culvert is read one time step behind, except at step 0,
        // which has no earlier value.
        const bool previous = (m_DownstreamNode->m_Kind == kKindHeadwall || m_DownstreamNode->m_Kind == kKindCulvert) &&
                              step > 0;
        y = m_DownstreamNode->m_LevelSeries[previous ? step - 1 : step];
    }
    const float flow = m_CurrentSeries && step >= 0 ? m_CurrentSeries[step] : 0.0f;

    if (m_Kind == kKindCircularChannel) return static_cast<float>(ComputeBackwaterLevel(y, flow));

    const int count = GetSectionCount();
    if (count == 0) return static_cast<float>(y);
    const double length = m_Length;
    if (count == 1) {
        CCrossSection& only = *m_Sections[0];
        y = ComputeStepProfile(only, only, length, length, length, y, flow);
        only.m_CurrentWaterLevel = static_cast<float>(y);
        return static_cast<float>(y);
    }

    // Distances are kept as text and count from the upstream end. In a channel of 100 m with
    // sections at 0, 40 and 90, the walk covers 10 m, then 50 m, then 40 m, and has no first reach
    // left.
    auto distance = [](const CCrossSection& s) { return Number(s.m_ChannelDistance); };
    auto lobDistance = [](const CCrossSection& s) { return Number(s.m_LOBDistance); };
    auto robDistance = [](const CCrossSection& s) { return Number(s.m_ROBDistance); };

    // From the downstream node to the last section.
    CCrossSection& last = *m_Sections[static_cast<std::size_t>(count - 1)];
    const double lastReach = length - distance(last);
    // End reaches of half a metre or less are left out, and the level passes unchanged. The -1 for
    // a side without a bank point leaves that side's n unscaled.
    if (lastReach > 0.5) {
        const double lob = last.m_LeftBankX.empty() ? -1.0 : length - lobDistance(last);
        const double rob = last.m_RightBankX.empty() ? -1.0 : length - robDistance(last);
        y = ComputeStepProfile(last, last, lastReach, lob, rob, y, flow);
    }
    last.m_CurrentWaterLevel = static_cast<float>(y);

    // Section to section.
    for (int i = count - 1; i >= 1; --i) {
        // The list must be sorted by distance, since the reach is the lower section's distance
        // less the upper one's and would otherwise turn negative.
        CCrossSection& down = *m_Sections[static_cast<std::size_t>(i)];
        CCrossSection& up = *m_Sections[static_cast<std::size_t>(i - 1)];
        y = ComputeStepBetweenSections(down, up, distance(down) - distance(up), lobDistance(down) - lobDistance(up),
                                       robDistance(down) - robDistance(up), y, flow);
        up.m_CurrentWaterLevel = static_cast<float>(y);
    }

    // From the first section to the upstream node.
    CCrossSection& first = *m_Sections[0];
    const double firstReach = distance(first);
    if (firstReach > 0.5) {
        const double lob = first.m_LeftBankX.empty() ? -1.0 : firstReach;
        const double rob = first.m_RightBankX.empty() ? -1.0 : firstReach;
        y = ComputeStepProfile(first, first, firstReach, lob, rob, y, flow);
    }
    return static_cast<float>(y);
}

// ---------------------------------------------------------------------------------------------
// Bank levels and run preparation

float CIrregularChannel::GetBankLevel()
{
    // The lower of the two end points of the first section, where water would first spill; -1 when
    // there are no points.
    const CCrossSection* first = GetSection(0);
    if (!first || first->m_UserRL.empty()) return -1.0f;
    return std::min(first->m_UserRL.front(), first->m_UserRL.back());
}

float CIrregularChannel::GetUpstreamBankLevel()
{
    if (m_Kind != kKindChannel) {
        // The representative section gives only a height above its bed, which is set on the
        // channel's own invert: bank 12.5, bed 10 and invert 50 give 52.5. Without one, the first
        // section's bank level is used as it stands, and lacking that the invert.
        if (CCrossSection* section = GetRepresentativeSection())
            return m_UpstreamInvert + section->m_BankLevel - section->GetBedLevel();
    }
    const CCrossSection* first = GetSection(0);
    return first ? first->m_BankLevel : m_UpstreamInvert;
}

float CIrregularChannel::GetDownstreamBankLevel()
{
    // Assumes the same bank height at both ends: an upstream bank of 52.5 with inverts 50 and 49
    // gives 51.5.
    return GetUpstreamBankLevel() - m_UpstreamInvert + m_DownstreamInvert;
}

void CIrregularChannel::PrepareForRun(CStorm*)
{
    // Must come before any profile, because the step functions read the working points. A section
    // without surveyed points keeps the bank level it had.
    for (auto& section : m_Sections) {
        section->GetBedLevel();
        if (!section->m_UserRL.empty())
            section->m_BankLevel = std::min(section->m_UserRL.front(), section->m_UserRL.back());
        section->BuildWorkingPoints();
    }
}

void CIrregularChannel::InterpolateMaxWaterLevels()
{
    if (!g_UnsteadyHydraulics || !m_UpstreamNode || !m_DownstreamNode || m_Length <= 0.0f) return;
    // With several storms the entry at the storm count is read, so 3 storms use entry 3; a single
    // storm uses entry 0. Peaks too short for that entry leave the sections unchanged.
    const std::size_t entry = g_RunStormCount > 1 ? static_cast<std::size_t>(g_RunStormCount) : 0u;
    const std::vector<float>& upstreamPeaks = m_UpstreamNode->m_Kind == kKindNode
                                                  ? m_UpstreamNode->m_HighestLevelPerStorm
                                                  : m_UpstreamNode->m_SecondValuePerStorm;
    const std::vector<float>& downstreamPeaks = m_DownstreamNode->m_HighestLevelPerStorm;
    if (entry >= upstreamPeaks.size() || entry >= downstreamPeaks.size()) return;
    const double yU = upstreamPeaks[entry];
    const double yD = downstreamPeaks[entry];
    // A straight line between the two nodes' peaks: 12 upstream and 11 downstream over 100 m give
    // 11.75 for a section at 25 m.
    const double slope = (yU - yD) / m_Length;
    for (auto& section : m_Sections)
        section->m_PeakWaterLevel = static_cast<float>(yU - Number(section->m_ChannelDistance) * slope);
}

void CIrregularChannel::SortSectionsByDistance()
{
    // Equal distances keep their order, so no section is lost whatever the distances are.
    std::stable_sort(m_Sections.begin(), m_Sections.end(), [](const auto& a, const auto& b) {
        return Number(a->m_ChannelDistance) < Number(b->m_ChannelDistance);
    });
}

// ---------------------------------------------------------------------------------------------
// The unsteady model

void CIrregularChannel::AddToHydraulicModel(int copyIndex, UnsteadyNetworkData& data, UnsteadyModelCounters& counters)
{
    // Notes the transect number before the counter advances further down, and before the reaches
    // are added with the counters.
    m_ModelIndices.transect = counters.transects;
    CConveyance::AddToHydraulicModel(copyIndex, data, counters);

    UnsteadyLinkRecord& link = data.LinkAt(m_ModelIndices.link);
    float losses = 0.0f;
    for (const auto& section : m_Sections) losses += section->m_ContractionCoef + section->m_ExpansionCoef;
    link.m_AverageLoss = losses;

    // A channel leaving a bridge or culvert starts at the structure's outlet node.
    if (m_UpstreamNode && (m_UpstreamNode->m_Kind == kKindBridge || m_UpstreamNode->m_Kind == kKindCulvert)) {
        // A structure with a second node discharges there; otherwise its first node serves. A
        // negative index leaves the link as the base class set it. The offset is the height of the
        // channel's invert above that node's: 20.5 over 20.0 gives 0.5.
        const int outlet = m_UpstreamNode->m_ModelIndices.secondNode >= 0 ? m_UpstreamNode->m_ModelIndices.secondNode
                                                                           : m_UpstreamNode->m_ModelIndices.node;
        if (outlet >= 0) {
            link.m_UpstreamNode = outlet;
            link.m_UpstreamOffset = m_UpstreamInvert - data.NodeAt(outlet).m_InvertLevel;
        }
    }
    ++counters.transects;
    AddReachesToModel(data, counters);
}

void CIrregularChannel::SetModelSection(int linkIndex, int, int transectIndex, UnsteadyNetworkData& data)
{
    UnsteadyLinkRecord& link = data.LinkAt(linkIndex);
    link.m_Section.m_Shape = 22;
    link.m_Section.m_TransectIndex = transectIndex;
    // The link keeps plain pointers to the transect and to a section owned by this channel, so
    // neither may be moved or destroyed while the model data is in use. Without a representative
    // section the transect is not filled.
    link.m_Section.m_Transect = &data.TransectAt(transectIndex);
    link.m_SourceSection = GetRepresentativeSection();
    if (link.m_SourceSection) BuildTransectFromCrossSection(*link.m_Section.m_Transect, *link.m_SourceSection);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CIrregularChannel::EditData(CPluvixView* view)
{
    for (CLossModel* model : g_HydrologicalModels)
        if (model && model->m_Type == 4) g_BasicModelAvailable = 1;

    // The dialog gets copies of the sections and texts of the values, so cancelling leaves the
    // channel untouched.
    CRiverDlgData data;
    data.m_Channel = this;
    data.m_BasicModelLayout = g_BasicModelAvailable ? 1 : 0;
    data.m_Name = m_Name;
    data.m_Length = m_Length > 0.0f ? Format("%G", m_Length) : std::string();
    for (const auto& section : m_Sections) data.m_Sections.push_back(std::make_unique<CCrossSection>(*section));

    // A new channel is offered the last section of the irregular channel that enters its upstream
    // node, at distance 0, in place of its first section. Like everything else in the dialog it
    // reaches the channel only when the dialog is saved.
    if (m_Length <= 0.0f && m_UpstreamNode) {
        for (CConveyance* incoming : m_UpstreamNode->m_IncomingLinks) {
            auto* channel = dynamic_cast<CIrregularChannel*>(incoming);
            // Channel classes derived from this one pass the cast as well, so the kind is tested
            // too.
            if (!channel || channel->m_Kind != kKindIrregularChannel || channel->GetSectionCount() == 0) continue;
            auto section = std::make_unique<CCrossSection>(*channel->m_Sections.back());
            section->m_ChannelDistance = section->m_LOBDistance = section->m_ROBDistance = "0.0";
            if (data.m_Sections.empty())
                data.m_Sections.push_back(std::move(section));
            else
                data.m_Sections[0] = std::move(section);
            break;
        }
    }

    const CCrossSection* first = data.m_Sections.empty() ? nullptr : data.m_Sections.front().get();
    // Open sections hold 999999 as their lid level, so a value below 999998 means a roof. The
    // first section answers for the whole channel.
    data.m_Roofed = first && first->m_LidLevel < 999998.0f ? 1 : 0;
    // Inverts at or below -999 count as not set, and their texts stay empty. The representative
    // section is shown counting from 1.
    if (m_UpstreamInvert > -999.0f) {
        data.m_UpstreamInvert = Format("%g", m_UpstreamInvert);
        data.m_DownstreamInvert = Format("%g", m_DownstreamInvert);
        // A channel without a representative section is shown the first.
        data.m_RepresentativeSection = Format("%d", std::max(m_RepresentativeSection, 0) + 1);
    }

    if (DialogService().RunDialog("CRiverDlg", data) != IDOK || !data.m_Changed)
        return false;

    // Recorded before the first assignment, so that the step can hold the old data. A channel
    // inside another one records none of its own.
    if (!m_SubChannel) RecordDataChangeStep(view, *this);
    SetName(data.m_Name);
    m_Sections = std::move(data.m_Sections);
    m_Length = static_cast<float>(Number(data.m_Length));
    SortSectionsByDistance();
    // A roof lies at the lower end point of each section: ends at 12.4 and 12.1 put the lid at
    // 12.1. A section without points stays open.
    for (auto& section : m_Sections) {
        if (data.m_Roofed && !section->m_UserRL.empty())
            section->m_LidLevel = std::min(section->m_UserRL.front(), section->m_UserRL.back());
        else
            section->m_LidLevel = 999999.0f;
    }
    // An empty upstream invert leaves both inverts and the representative index as they were. A
    // shown section number 1 is stored as index 0.
    if (!data.m_UpstreamInvert.empty()) {
        m_UpstreamInvert = static_cast<float>(Number(data.m_UpstreamInvert));
        m_DownstreamInvert = static_cast<float>(Number(data.m_DownstreamInvert));
        m_RepresentativeSection = static_cast<int>(Number(data.m_RepresentativeSection)) - 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Label and data row

void CIrregularChannel::GetLabelText(std::string& line1, std::string& line2, COLORREF& colour)
{
    // The question marks remain for incomplete data, whose colour is left to the caller, and for a
    // label mode not handled below.
    line1 = "?????";
    line2.clear();
    if (!m_DataComplete) return;
    colour = RGB(96, 223, 15);
    const bool results = g_ResultsAvailable && m_PeakFlow && g_DisplayedStormIndex >= 0 &&
                         g_DisplayedStormIndex < m_ResultCount;
    switch (g_IrregularLabelMode) {
    case 1:
        if (results) {
            colour = RGB(255, 255, 0);
            // Three significant digits are used unless the text becomes long or goes into exponent
            // form: 12.34 shows as 12.3, while 12345 would read 1.23e+04 and is written as 12345
            // instead.
            const double flow = m_PeakFlow[g_DisplayedStormIndex];
            line1 = Format("%.3g", flow);
            if (line1.size() >= 6) {
                const char* format = flow > 9999.99 ? "%.0f" : flow > 999.99 ? "%.1f" : flow > 99.99 ? "%.2f" : "%.3f";
                line1 = Format(format, flow);
            }
            break;
        }
        [[fallthrough]];
    case 0:
        colour = RGB(255, 255, 255);
        line1.clear();
        FormatLabelName(line1, line2, colour);
        break;
    case 2:
        line1 = Format("%g", m_Length).substr(0, 13);
        break;
    case 3:
        line1.clear();
        break;
    default:
        break;
    }
}

void CIrregularChannel::FormatDataRow(std::string& row) { FormatDataRow(row, 0); }

void CIrregularChannel::FormatDataRow(std::string& row, int withoutNames)
{
    // An incomplete channel replaces the row with its name alone. Otherwise the names start a new
    // row, while withoutNames appends to what the caller already put in it. The invert columns
    // appear only when inverts are set.
    if (!m_DataComplete) {
        row = Format("%s\r\n", m_Name.c_str());
        return;
    }
    if (!withoutNames)
        row = Format("%s\t%s\t%s\t", m_Name.c_str(), m_UpstreamNode ? m_UpstreamNode->GetName().c_str() : "",
                     m_DownstreamNode ? m_DownstreamNode->GetName().c_str() : "");
    row += Format("Irregular\t%g", m_Length);
    if (m_UpstreamInvert > -999.0f) row += Format("\t%g\t%g", m_UpstreamInvert, m_DownstreamInvert);
    row += "\r\n";
}
