// The storage-routing models: losses in the manner of RORB, WBNM and RAFTS, and the routing of the
// excess through nonlinear storages S = k Q^m inside the sub-catchment (WBNM and RAFTS).

#include "hydrology/LossModel.h"
#include "hydrology/RunoffArrays.h"
#include "hydrology/RunoffCatchment.h"

#include "app/Numeric.h"
#include "app/StorageRouting.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// WBNM storages use this as m in S = k Q^m. It is fixed in the code, so the routing exponent a
// user enters has no effect on WBNM.
constexpr double kWbnmExponent = 0.77;
constexpr double kWbnmAreaExponent = 0.57;
// For the same area and lag parameter, the pervious storage coefficient is ten times the
// impervious one (3600 against 360), so the pervious part drains more slowly.
constexpr double kWbnmImperviousFactor = 360.0;
constexpr double kWbnmPerviousFactor = 3600.0;
constexpr double kRaftsExponent = 0.715;
constexpr int kRaftsStorages = 10;

// The search of the step solver starts at the largest inflow of the series (no outflow exceeds it).
double FlowBound(const float* inflow, int n)
{
    // Starting from 0 keeps the bound from going negative, and an empty series gives 0.
    double bound = 0.0;
    for (int i = 0; i < n; ++i) bound = std::max(bound, static_cast<double>(inflow[i]));
    return bound;
}

// Advances one nonlinear storage by one step and returns its outflow at the end of the step. The
// storage is passed by reference and carries the state to the next call, so a caller must take the
// steps in order and start a new series with a fresh storage variable set to 0.
double Route(float step, double inflowEnd, double inflowStart, double outflowStart, double& storage, double k,
             double m, double bound)
{
    static const std::string kNone;
    return SolveStorageRoutingStep(2, step, inflowEnd, inflowStart, outflowStart, storage, nullptr, k, m, kNone,
                                   kNone, 0.0f, 0.0, bound);
}

} // namespace

// The RAFTS storage coefficient B (hours) of a sub-catchment, before the multiplier BX; 0 when the
// slope is not positive.
double RaftsStorageCoefficient(double areaKm2, double pavedPercentage, double slopePercent, double manningsN)
{
    // Worked example: 50 % paved gives u = 1.0 and a roughness of 0.025 gives a factor of 1.0.
    // With 1 km2 and a slope of 1 %, B = 0.285 * 2^-1.97 = about 0.073 hours.
    static const double kPaved[] = {0.0, 30.0, 50.0, 100.0};
    static const double kUrbanisation[] = {0.0, 0.7, 1.0, 2.0};
    static const double kRoughness[] = {0.01, 0.015, 0.025, 0.1};
    static const double kRoughnessFactor[] = {0.4, 0.5, 1.0, 3.0};
    // The negated comparisons also turn away NaN. A slope of zero would otherwise make the power
    // of -0.5 infinite.
    if (!(slopePercent > 0.0) || !(areaKm2 > 0.0)) return 0.0;
    // Outside the tables the end values hold.
    const double u = InterpolateTableDouble(std::clamp(pavedPercentage, kPaved[0], kPaved[3]), kPaved, kUrbanisation, 4);
    const double factor =
        InterpolateTableDouble(std::clamp(manningsN, kRoughness[0], kRoughness[3]), kRoughness, kRoughnessFactor, 4);
    return 0.285 * std::pow(areaKm2, 0.52) * std::pow(1.0 + u, -1.97) * std::pow(slopePercent, -0.5) * factor;
}

// Gives k for the WBNM storages. The area is that of the whole sub-catchment for both parts, not
// the share of the part. A lag parameter of 1.5 on 1 km2 gives 5400 for the pervious part and 540
// for the impervious part.
double WbnmStorageCoefficient(double lagParameter, double areaKm2, bool pervious)
{
    return lagParameter * (pervious ? kWbnmPerviousFactor : kWbnmImperviousFactor) *
           std::pow(areaKm2, kWbnmAreaExponent);
}

// Fills total with the runoff of the whole sub-catchment and second with that of the pervious
// part; both must hold n values. Type 6 is handed over to ComputeRorbRunoff. Type 7 routes the
// paved and the pervious excess through a storage of their own and then adds them. Other types add
// the two flows first, and type 8 then routes the sum, so its second series stays unrouted.
void CEmulationLossModel::ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second,
                                                  int n) const
{
    if (n <= 0) return;
    if (m_Type == 6) {
        ComputeRorbRunoff(catchment, total, second, n);
        return;
    }
    const float step = catchment.GetStorm().m_ComputationStep;
    if (!(step > 0.0f)) return;
    std::unique_ptr<float[]> excess = AllocateRunoffArray(n + 1);
    // A part with a percentage of zero skips its block below, and the sum reads total regardless,
    // so both series have to start at zero.
    std::fill(total, total + n, 0.0f);
    std::fill(second, second + n, 0.0f);

    // Hectares to square kilometres: 250 ha becomes 2.5 km2, the unit both storage coefficients
    // expect.
    const double areaKm2 = static_cast<double>(catchment.GetArea()) / 100.0;
    // One text serves two models: it is the lag parameter for WBNM and the multiplier BX for
    // RAFTS.
    const double parameter = LossModelTextValue(m_RoutingParameter);

    if (catchment.GetPavedPercentage() > 0.0f && catchment.GetArea() > 0.0f) {
        catchment.GetRainfallPerStep(excess.get(), n, step);
        ApplyInitialLoss(excess.get(), n, kPavedArea, catchment, step);
        RouteExcessToHydrograph(catchment, total, excess.get(), n, step, 0.0f, kPavedArea);
        if (m_Type == 7) {
            total[0] = 0.0f;
            double storage = 0.0;
            const double k = WbnmStorageCoefficient(parameter, areaKm2, false);
            const double bound = FlowBound(excess.get(), n);
            // The loop overwrites the values from index 1 on with the storage outflow. It starts
            // at 1 because a step needs the inflow and outflow at its beginning.
            for (int j = 1; j < n; ++j)
                total[j] = static_cast<float>(
                    Route(step, excess[j], excess[j - 1], total[j - 1], storage, k, kWbnmExponent, bound));
        }
    }
    if (catchment.GetGrassedPercentage() > 0.0f && catchment.GetArea() > 0.0f) {
        // The buffer is shared with the paved part, so it is filled with rainfall again before the
        // pervious losses are taken.
        catchment.GetRainfallPerStep(excess.get(), n, step);
        ApplyInitialLoss(excess.get(), n, kGrassedArea, catchment, step);
        RouteExcessToHydrograph(catchment, second, excess.get(), n, step, catchment.GetPerviousLagTime(),
                                kGrassedArea);
        if (m_Type == 7) {
            // The pervious series takes the excess of the step before for both ends of a step.
            double storage = 0.0;
            const double k = WbnmStorageCoefficient(parameter, areaKm2, true);
            const double bound = FlowBound(excess.get(), n);
            for (int j = 1; j < n; ++j)
                second[j] = static_cast<float>(
                    Route(step, excess[j - 1], excess[j - 1], second[j - 1], storage, k, kWbnmExponent, bound));
        }
        // Besides adding the pervious flow, this copies the sum into excess, which the RAFTS
        // section reads as its inflow.
        for (int i = 0; i < n; ++i) {
            total[i] += second[i];
            excess[i] = total[i];
        }
    }

    if (m_Type != 8) return;
    // RAFTS: ten storages in series, each taking a tenth of the sub-catchment's excess flow.
    const double b = RaftsStorageCoefficient(areaKm2, catchment.GetPavedPercentage(),
                                             LossModelTextValue(catchment.GetSlopeText()),
                                             catchment.GetManningsN()) *
                     parameter;
    // B is in hours and the storage equation needs seconds: 0.073 hours with BX = 1 gives k of
    // about 262.
    const double k = b * 3600.0;
    if (!(k > 0.0)) {
        // Without a storage (no slope, area or multiplier) the excess flow reaches the node unrouted.
        std::copy(excess.get(), excess.get() + n, total);
        return;
    }
    // Holds the outflow of the storage upstream. The first pass reads it before anything is
    // written to it, so it must start as zeros; element 0 is never assigned later either.
    std::unique_ptr<double[]> previous = AllocateRunoffDoubles(n + 1);
    // The bound comes from the full inflow, not from a tenth of it, because the tenths add up
    // downstream. With a peak of 5, the last storage can receive up to 4.5 from above plus its own
    // 0.5.
    const double bound = FlowBound(excess.get(), n);
    // A pass is one storage, taken from upstream to downstream, and starts empty. Its outflow
    // series feeds the next pass.
    for (int pass = 0; pass < kRaftsStorages; ++pass) {
        double storage = 0.0;
        total[0] = 0.0f;
        for (int j = 1; j < n; ++j) {
            const double local = excess[j - 1] / 10.0;
            total[j] = static_cast<float>(Route(step, previous[j] + local, previous[j - 1] + local, total[j - 1],
                                                storage, k, kRaftsExponent, bound));
        }
        if (pass + 1 < kRaftsStorages) {
            // The copy waits until the pass is complete: step j + 1 still reads previous[j] as the
            // upstream flow, so copying inside the routing loop would spoil it. The last pass
            // needs no copy, since total is then the result.
            for (int j = 1; j < n; ++j) previous[j] = total[j];
        }
    }
}

// Takes the RORB losses and turns the two excess series into flows, with no storage inside the
// sub-catchment. The two rainfall series are kept side by side because the initial loss is drawn
// from both of them together.
void CEmulationLossModel::ComputeRorbRunoff(CRunoffCatchment& catchment, float* total, float* second, int n) const
{
    if (n <= 0) return;
    const float step = catchment.GetStorm().m_ComputationStep;
    if (!(step > 0.0f)) return;
    std::unique_ptr<float[]> perviousRain = AllocateRunoffArray(n + 1);
    std::unique_ptr<float[]> imperviousRain = AllocateRunoffArray(n + 1);
    std::fill(total, total + n, 0.0f);
    std::fill(second, second + n, 0.0f);
    catchment.GetRainfallPerStep(perviousRain.get(), n, step);
    catchment.GetRainfallPerStep(imperviousRain.get(), n, step);
    ApplyRorbInitialLoss(perviousRain.get(), imperviousRain.get(), n, catchment, step);
    RouteExcessToHydrograph(catchment, total, imperviousRain.get(), n, step, 0.0f, kPavedArea);
    RouteExcessToHydrograph(catchment, second, perviousRain.get(), n, step, catchment.GetPerviousLagTime(),
                            kGrassedArea);
    for (int i = 0; i < n; ++i) total[i] += second[i];
}

// Removes one initial loss, as a depth over the whole sub-catchment, from both series in turn:
// pervious first, then impervious, step by step. Rain that goes into the loss becomes 0, the value
// that fills it keeps the surplus, and later values stay untouched. If the storm never fills the
// loss, the series of a part with a share above 0.001 ends up all zero.
void CEmulationLossModel::ApplyRorbInitialLoss(float* perviousRain, float* imperviousRain, int n,
                                               CRunoffCatchment& catchment, float step) const
{
    if (!(step > 0.0f)) return;
    const float pervious = catchment.GetGrassedPercentage() / 100.0f;
    // Whatever is not grassed counts as impervious here, so the two shares add up to 1.
    const float impervious = 1.0f - pervious;
    // Example: a loss of 20 mm, a preburst depth of 5 mm and 60 % pervious give (20 - 5) * 0.6 = 9
    // mm. A preburst depth above the loss gives 0 rather than a negative loss, and the first value
    // tested then keeps its rain.
    const double loss = std::max(
        0.0, (LossModelTextValue(m_SecondInitialLoss) - static_cast<double>(catchment.GetStorm().m_PreburstDepth)) *
                 static_cast<double>(pervious));
    float depth = 0.0f;
    for (int i = 0; i < n; ++i) {
        // A share this small is passed over, which also keeps the division below away from zero.
        if (pervious > 0.001f) {
            depth = static_cast<float>(depth + static_cast<double>(pervious) * perviousRain[i] * step / 60.0);
            if (depth >= loss) {
                perviousRain[i] = static_cast<float>((depth - loss) / pervious / step * 60.0);
                return;
            }
            perviousRain[i] = 0.0f;
        }
        if (impervious > 0.001f) {
            depth = static_cast<float>(depth + static_cast<double>(impervious) * imperviousRain[i] * step / 60.0);
            if (depth >= loss) {
                // The surplus depth is turned back into an intensity on the impervious share.
                // Continuing the 9 mm example with 60 mm/h and 5-minute steps, the depth runs 3,
                // 5, 8, 10; the surplus of 1 mm gives 1 / 0.4 / 5 * 60 = 30 mm/h.
                imperviousRain[i] = static_cast<float>((depth - loss) / impervious / step * 60.0);
                return;
            }
            imperviousRain[i] = 0.0f;
        }
    }
}
