// The pit's pressure-change coefficient Ku: the choice and reading of the pressure-change charts,
// the Mills equation, the part-full estimate and the outlet's largest flow with the pit full.

#include "structures/Pit.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "conveyance/Pipe.h"
#include "hydrology/Globals.h"
#include "hydrology/LossModel.h"
#include "model/Conveyance.h"
#include "structures/Globals.h"
#include "structures/QudmCharts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kRationalMethodModel = 4;
constexpr double kPi = 3.14159;

bool RationalMethodModel()
{
    return g_DefaultHydrologicalModel && g_DefaultHydrologicalModel->m_Type == kRationalMethodModel;
}

// The per-storm entry of the worst case: the last entry when two or more storms were run.
int WorstCaseEntry()
{
    // The result is an index: three storms give entry 3, behind their own entries 0 to 2, while a
    // single storm gives entry 0.
    return g_RunStormCount >= 2 ? g_RunStormCount : 0;
}

float PeakFlowAt(const CConveyance* link, int entry)
{
    // A missing link, missing results or an entry out of range reads as zero flow, so callers can
    // sum peaks without checking first. NaN and infinite results become zero below for the same
    // reason.
    if (!link || !link->m_PeakFlow || entry < 0 || entry >= link->m_ResultCount) return 0.0f;
    const float value = link->m_PeakFlow[entry];
    return std::isfinite(value) ? value : 0.0f;
}

const CPipe* AsPipe(const CConveyance* link)
{
    return link && link->m_Kind == kKindPipe ? dynamic_cast<const CPipe*>(link) : nullptr;
}

double Direction(const CConveyance& link, double verticalTolerance)
{
    return ComputePipeDirection(link.m_StartX, link.m_StartY, link.m_EndX, link.m_EndY, verticalTolerance);
}

// Full area of one barrel (m²): height × width, or the circle of the diameter in mm.
double BarrelArea(const CPipe& pipe)
{
    if (pipe.m_Shape == CPipe::kShapeRectangular) return static_cast<double>(pipe.m_Height) * pipe.m_Width;
    const double d = pipe.m_Diameter;
    // The divisor joins the 4 of the circle formula with the 1,000,000 mm² in a square metre: 600
    // mm gives about 0.283 m².
    return kPi * d * d / 4000000.0;
}

} // namespace

// Finds the surface inflow as a balance: the outlet's peak less the correction and the incoming
// pipes' peaks, all from entry 0. An outlet peak of 0.50 with a correction of 0.02 and pipe peaks
// of 0.30 leaves 0.18; a negative balance becomes zero.
float CPit::ComputeSurfaceInflowFromPeaks(float& pipePeaks) const
{
    double sum = 0.0;
    for (const CConveyance* link : m_IncomingLinks)
        if (AsPipe(link)) sum += PeakFlowAt(link, 0);
    pipePeaks = static_cast<float>(sum);
    const double outlet = PeakFlowAt(AsPipe(m_OutgoingLink), 0);
    return static_cast<float>(std::max(0.0, outlet - m_RationalFlowCorrection - sum));
}

// Sorts the inflows into main pipe, laterals and surface flow, then picks a chart number from
// their shares and angles. Returns -1 when no chart applies. It also changes the pit:
// m_SelectedChart is set, and an unset m_InflowAlignment gets a default. Without an outlet pipe
// qg, qo and outletDiameter are not written, so callers must initialise them.
int CPit::SelectQudmChart(float& qg, float& qu, float& qlat, float& qo, float& outletDiameter, float& du, float& dl,
                          float& kHol)
{
    qlat = qu = kHol = 0.0f;
    dl = du = 0.0f;
    // Cleared before the early returns, so a result of -1 never leaves the chart of an earlier
    // call selected.
    m_SelectedChart = nullptr;
    const CPipe* outlet = AsPipe(m_OutgoingLink);
    if (!outlet) return -1;
    const int k = WorstCaseEntry();
    const bool rational = RationalMethodModel();

    double surface = 0.0;
    if (rational) {
        float pipePeaks = 0.0f;
        surface = ComputeSurfaceInflowFromPeaks(pipePeaks);
    } else {
        surface = m_PeakSurfaceInflow;
    }

    // The inflow pipes below use the same 0.5 tolerance, so both directions in a deflection are
    // formed alike.
    const double outletDirection = Direction(*outlet, 0.5);
    const double doM = outlet->m_Diameter / 1000.0;
    const double outletBarrels = std::max(1, outlet->m_Barrels);
    const double outletObvert = outlet->m_UpstreamInvert + doM;
    const double peakLevel = m_HighestLevelPerStorm.size() > static_cast<std::size_t>(k)
                                 ? m_HighestLevelPerStorm[static_cast<std::size_t>(k)]
                                 : m_HighestLevel;

    // First pass: the largest deflection, and the main inflow pipe, the least deflected one that
    // enters below the outlet obvert with some flow (a later pipe within 5 degrees replaces it).
    double smallest = 999.0;
    // The two start values lie outside the range of real angles, so the first pipe replaces them.
    double largest = -999.0;
    const CPipe* main = nullptr;
    double mainFlow = 0.0;
    double mainDu = 0.0;
    for (const CConveyance* link : m_IncomingLinks) {
        const CPipe* pipe = AsPipe(link);
        if (!pipe) continue;
        const double deflection = ComputeDeflection(Direction(*pipe, 0.5), outletDirection);
        largest = std::max(largest, deflection);
        const double peak = PeakFlowAt(pipe, k);
        // Angles are in radians. Because smallest follows the chosen pipe, it can rise: after a
        // main pipe at 0.10, a later one at 0.15 takes over, and the limit for the next becomes
        // 0.237. The order of the incoming links therefore matters.
        if (pipe->m_DownstreamInvert < outletObvert && deflection < smallest + 0.087 && peak > 0.002) {
            main = pipe;
            mainFlow = peak;
            // Scales the diameter to the area available per outlet barrel: two 600 mm barrels
            // feeding a single-barrel outlet count as one pipe of about 0.849 m.
            mainDu = pipe->m_Diameter / 1000.0 * std::sqrt(static_cast<double>(std::max(1, pipe->m_Barrels))) /
                     std::sqrt(outletBarrels);
            smallest = deflection;
        }
    }

    // Second pass: every other pipe either falls into the pit from above the water (surface inflow)
    // or joins as a lateral; the laterals combine by area.
    int pipeCount = 0;
    double lateral = 0.0;
    double lateralDiameter = 0.0;
    double junctionLoss = 0.0;
    for (const CConveyance* link : m_IncomingLinks) {
        const CPipe* pipe = AsPipe(link);
        if (!pipe) continue;
        ++pipeCount;
        if (pipe == main) continue;
        const double peak = PeakFlowAt(pipe, k);
        const double diameter = pipe->m_Diameter / 1000.0;
        // A pipe discharges above the water when a quarter of its diameter above the invert is
        // still higher than the peak level: invert 10.00 and 600 mm give 10.15, so a level of
        // 10.10 makes it surface inflow. The rational method skips this, as its surface flow
        // already comes from a balance that subtracts the pipe peaks.
        if (!rational && pipe->m_DownstreamInvert + 0.25 * diameter > peakLevel) {
            surface += peak;
            continue;
        }
        lateral += peak;
        const double d = diameter * std::sqrt(static_cast<double>(std::max(1, pipe->m_Barrels))) / std::sqrt(outletBarrels);
        // Adding squares adds areas: laterals of 0.3 m and 0.4 m combine to 0.5 m.
        lateralDiameter = std::sqrt(lateralDiameter * lateralDiameter + d * d);
        if (d > 0.0) {
            // This is flow over diameter, not a true velocity. Its square is weighted by the
            // cosine of the deflection, so a lateral at right angles adds almost nothing.
            const double velocityRatio = peak / outletBarrels / d;
            junctionLoss += std::cos(ComputeDeflection(Direction(*pipe, 0.5), outletDirection)) * velocityRatio * velocityRatio;
        }
    }

    const double total = lateral + mainFlow + surface;
    double outflow = 0.0;
    if (rational)
        outflow = PeakFlowAt(outlet, g_RunStormCount > 0 ? g_RunStormCount - 1 : 0);
    else
        outflow = total;

    // Stored before the next test, so a caller that gets -1 for an outlet pipe without a usable
    // chart still receives the flows and diameters.
    qg = static_cast<float>(surface);
    qu = static_cast<float>(mainFlow);
    qlat = static_cast<float>(lateral);
    qo = static_cast<float>(outflow);
    outletDiameter = static_cast<float>(doM);
    du = static_cast<float>(mainDu);
    dl = static_cast<float>(lateralDiameter);
    kHol = static_cast<float>(junctionLoss);

    if (total < 0.001 || m_TwinPipe || outlet->m_Shape == CPipe::kShapeRectangular) return -1;

    // With no outflow the share counts as 1, which leads to chart 32 and avoids a division by
    // zero.
    const double surfaceShare = outflow > 0.0 ? surface / outflow : 1.0;
    int chart = -1;
    if (!main || surfaceShare > 0.51) {
        chart = 32;
        // A negative alignment means not chosen yet; a value already set is kept. The selector
        // belongs to the shared chart object, so it must be set for this pit before the chart is
        // evaluated.
        if (m_InflowAlignment < 0) m_InflowAlignment = 0;
        g_QudmChart32.SetCurveSelector(m_InflowAlignment == 0 ? 'A' : 'B');
    } else {
        const double mainDiameter = main->m_Diameter / 1000.0;
        const double mainVelocity = mainDiameter > 0.0 ? mainFlow / mainDiameter : 0.0;
        const double scale = outflow > 0.0 ? doM / outflow : 0.0;
        // The laterals' sum from the second pass is completed with the main pipe and turned into
        // the coefficient. For one straight 0.6 m pipe carrying 0.3 into a 0.6 m outlet, scale is
        // 2 and the flow term 0.25, giving 2.3 - 2 × 4 × 0.25 = 0.3. Chart 32 skips this step and
        // returns the plain lateral sum in kHol.
        junctionLoss = 2.3 - 2.0 * scale * scale * (junctionLoss + std::cos(smallest) * mainVelocity * mainVelocity);
        kHol = static_cast<float>(junctionLoss);
        auto defaultAlignment = [this](int alignment) {
            if (m_InflowAlignment < 0) m_InflowAlignment = alignment;
        };
        // With a single pipe that is also the main pipe, largest and smallest are equal. The
        // limits are about 11, 34, 56, 79 and 105 degrees, and the alignment decides between two
        // charts in the second and third bands.
        if (pipeCount == 1) {
            const double d = largest;
            if (d < 0.196349375) {
                defaultAlignment(0);
                chart = 33;
            } else if (d < 0.5894165103189493) {
                defaultAlignment(1);
                chart = m_InflowAlignment == 0 ? 34 : 35;
            } else if (d < 0.9817468749999999) {
                defaultAlignment(0);
                chart = m_InflowAlignment == 0 ? 37 : 38;
            } else if (d < 1.3742738407699038) {
                defaultAlignment(0);
                chart = 42;
            } else if (smallest < 1.83) {
                defaultAlignment(1);
                chart = 46;
            } else {
                chart = 99;
            }
        } else if (smallest < 0.262 && largest < 1.83) {
            // Reached with several pipes when the main one is within about 15 degrees of straight
            // and no pipe is deflected by 105 degrees or more.
            defaultAlignment(0);
            // Compares the main pipe's share of the flow with its relative diameter. A share of
            // 0.8 with a 0.6 m outlet and a 0.45 m main pipe gives 1.07 and chart 53; a 0.6 m main
            // pipe gives 0.8, and chart 52 if the lateral diameter is at least 0.36 m.
            const double flowRatio = mainDu > 0.0 && outflow > 0.0 ? mainFlow / outflow * doM / mainDu : 0.0;
            if (surfaceShare < 0.05 && pipeCount == 2)
                chart = flowRatio > 1.0 || lateralDiameter / doM < 0.6 ? 53 : 52;
            else
                chart = 48;
        } else {
            chart = 99;
        }
    }

    // The flows are brought to the outlet pipe's peak, each losing its share of the difference.
    const double outletPeak = PeakFlowAt(outlet, k);
    // The chart has been chosen from the unscaled flows by now. Flows of 0.6, 0.3 and 0.1 with an
    // outflow of 1.0 and an outlet peak of 0.8 become 0.48, 0.24 and 0.08. An outlet peak above
    // the outflow raises them instead.
    if (total > 0.0) {
        const double excess = outflow - outletPeak;
        qu = static_cast<float>(std::max(0.0, mainFlow - mainFlow / total * excess));
        qlat = static_cast<float>(std::max(0.0, lateral - lateral / total * excess));
        qg = static_cast<float>(std::max(0.0, surface - surface / total * excess));
        qo = static_cast<float>(outletPeak);
    }
    m_SelectedChart = FindQudmChart(chart);
    return chart;
}

// Runs the chart choice, turns its flows into dimensionless ratios and stores the chart's answer
// in m_Ku. A locked Ku, or a case without a usable chart, returns early and leaves m_Ku as it was.
CPit::ChartReading CPit::ReviseKuFromChart()
{
    ChartReading reading;
    if (m_KuLocked) return reading;
    float qg = 0.0f, qu = 0.0f, qlat = 0.0f, qo = 0.0f, doM = 0.0f, du = 0.0f, dl = 0.0f, kHol = 0.0f;
    reading.chart = SelectQudmChart(qg, qu, qlat, qo, doM, du, dl, kHol);
    const CQudmChart* chart = m_SelectedChart;
    const CPipe* outlet = AsPipe(m_OutgoingLink);
    // qo and doM are divisors below; the negated comparisons reject NaN as well as values that are
    // too small.
    if (reading.chart < 0 || !chart || !outlet || !(qo >= 0.001f) || !(doM > 0.0f)) return reading;

    const int k = WorstCaseEntry();
    const float peakLevel = m_HighestLevelPerStorm.size() > static_cast<std::size_t>(k)
                                ? m_HighestLevelPerStorm[static_cast<std::size_t>(k)]
                                : m_HighestLevel;
    // The head is the outlet's upstream level above its obvert, and stays zero when there is no
    // result for this entry or the level is lower.
    float head = 0.0f;
    if (outlet->m_MaxUpstreamLevels && k < outlet->m_ResultCount)
        head = std::max(0.0f, outlet->m_MaxUpstreamLevels[k] - outlet->GetUpstreamObvert());
    const float barrels = static_cast<float>(std::max(1, outlet->m_Barrels));
    // Full-pipe velocity in one barrel.
    const float vo = qo / (barrels * static_cast<float>(kPi) * doM * doM / 4.0f);
    const float width = static_cast<float>(TextToDouble(m_PitWidthText));
    // The text is in millimetres. An empty or non-positive width is replaced by one and a half
    // outlet diameters, so a 600 mm outlet gives 0.9 m.
    const float pitWidth = m_PitWidthText.empty() || !(width > 0.0f) ? 1.5f * doM : width / 1000.0f;
    // Water depth above the outlet invert in outlet diameters: a level of 11.2 over an invert of
    // 10.0 with a 0.6 m outlet gives 2.
    float sDo = (peakLevel - outlet->m_UpstreamInvert) / doM;
    reading.secondCoefficient = kHol;
    const float duDo = du / doM;
    const float quQo = qu / qo;
    const float qgQo = qg / qo;
    reading.ku = chart->Evaluate(duDo, qgQo, sDo, quQo, head, vo, doM, pitWidth, dl, reading.secondCoefficient,
                                 m_ChartText);
    // Results of -98 or lower count as no reading, so the previous Ku is kept.
    if (reading.ku > -98.0f) {
        m_Ku = reading.ku;
        reading.applied = true;
    }
    return reading;
}

// Collects the incoming pipes in metres with their worst-case peaks and passes them to the Mills
// equation. The value 0.5 set first remains when the pit has no outlet pipe.
void CPit::ComputeKuByMillsEquation()
{
    m_Ku = 0.5f;
    const CPipe* outlet = AsPipe(m_OutgoingLink);
    if (!outlet) return;
    const int k = WorstCaseEntry();
    std::vector<MillsInflowPipe> pipes;
    for (const CConveyance* link : m_IncomingLinks) {
        const CPipe* pipe = AsPipe(link);
        if (!pipe) continue;
        MillsInflowPipe entry;
        entry.diameter = pipe->m_Diameter / 1000.0;
        entry.downstreamInvert = pipe->m_DownstreamInvert;
        entry.peakFlow = PeakFlowAt(pipe, k);
        entry.direction = Direction(*pipe, 0.00001);
        pipes.push_back(entry);
    }
    const double peakLevel = m_HighestLevelPerStorm.size() > static_cast<std::size_t>(k)
                                 ? m_HighestLevelPerStorm[static_cast<std::size_t>(k)]
                                 : m_HighestLevel;
    m_Ku = ComputeKuMills(m_PeakSurfaceInflow, outlet->m_Diameter / 1000.0, outlet->m_UpstreamInvert,
                          Direction(*outlet, 0.00001), peakLevel, pipes);
}

float CPit::EstimateLossCoefficient() const
{
    // Deflections are measured from the outlet pipe, its direction taken the same way as the
    // incoming pipes' so that a straight run through the pit is not deflected; without an outlet
    // pipe every inflow counts as straight.
    const CPipe* outlet = AsPipe(m_OutgoingLink);
    const double outletDirection = outlet ? Direction(*outlet, 0.00001) : 0.0;
    std::vector<PartFullInflow> inflows;
    for (const CConveyance* link : m_IncomingLinks) {
        if (!link) continue;
        PartFullInflow inflow;
        const CPipe* pipe = AsPipe(link);
        // Links that are not pipes stay in the list with isPipe false, so the estimate still
        // receives them; only null links are left out.
        inflow.isPipe = pipe != nullptr;
        if (pipe) {
            inflow.barrels = pipe->m_Barrels;
            inflow.deflection = outlet ? ComputeDeflection(Direction(*pipe, 0.00001), outletDirection) : 0.0;
        }
        inflows.push_back(inflow);
    }
    return EstimatePartFullLossCoefficient(inflows);
}

// Solves head = Ku × v² / 2g for the velocity and multiplies it by the outlet's full area, so the
// result depends on the Ku last stored in the pit.
float CPit::MaxOutletFlowAtSurface(const CPipe* outlet) const
{
    // The large value stands for no practical limit when the lid is bolted down.
    if (BoltDownLid()) return 99999.0f;
    if (!outlet) return 0.0f;
    double head = SurfaceLevelForRun() - outlet->GetUpstreamObvert();
    // In a sag pit the full depth is added to the head available above the surface level.
    if (m_PitKind == kSag) head += m_FullDepth;
    // A surface at or below the outlet's obvert drives no flow through the full outlet.
    head = std::max(0.0, head);
    // A Ku near zero would make the quotient grow without bound, so a fixed 15 m/s is used.
    // Otherwise a head of 0.5 m with Ku 1.5 gives about 2.56 m/s, or 0.72 m³/s through one 600 mm
    // barrel.
    const double velocity = m_Ku <= 0.001f ? 15.0 : std::sqrt(2.0 * 9.8 * head / m_Ku);
    return static_cast<float>(std::max(1, outlet->m_Barrels) * velocity * BarrelArea(*outlet));
}
