// The runoff of the initial loss - continuing loss, runoff-coefficient and Rational models, and the
// operations every model shares: step coarsening, initial loss, continuing loss or runoff coefficient,
// and the conversion and time-area routing of a part's rainfall excess.

#include "hydrology/LossModel.h"
#include "hydrology/RunoffArrays.h"
#include "hydrology/RunoffCatchment.h"

#include "app/Messages.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

std::unique_ptr<float[]> AllocateRunoffArray(int count)
{
    // At least one element is allocated, so a caller may touch index 0 even for a zero or negative
    // count.
    if (count < 1) count = 1;
    float* array = new (std::nothrow) float[static_cast<std::size_t>(count)]();
    if (array == nullptr) {
        AllocateArrayFallback(&array, count);
        std::fill(array, array + count, 0.0f);
    }
    return std::unique_ptr<float[]>(array);
}

std::unique_ptr<double[]> AllocateRunoffDoubles(int count)
{
    if (count < 1) count = 1;
    double* array = new (std::nothrow) double[static_cast<std::size_t>(count)]();
    if (array == nullptr) {
        // The fallback hands out 4-byte values: ask for twice as many and keep them as doubles.
        float* raw = nullptr;
        AllocateArrayFallback(&raw, 2LL * count);
        // The fallback's block is not kept: it is released, and the doubles come from a plain new,
        // which throws if it fails. The returned pointer therefore deletes exactly what new
        // double[] gave.
        delete[] raw;
        array = new double[static_cast<std::size_t>(count)]();
    }
    return std::unique_ptr<double[]>(array);
}

namespace {

bool UsesLossPercentages(int type)
{
    return type == 2 || type == 9;
}

// The percentage of the sub-catchment that a part takes for this model type.
float PartPercentage(int type, int kind, CRunoffCatchment& catchment)
{
    // The same kind stands for different parts by model type: kPavedArea is the effective
    // impervious part for types 2 and 9 and the paved part for the others. A kind that is neither
    // paved nor grassed falls through to the last return.
    if (UsesLossPercentages(type)) {
        if (kind == kPavedArea) return catchment.GetEffectiveImperviousPercentage();
        if (kind == kGrassedArea) return catchment.GetPerviousPercentage();
        return catchment.GetRemainingImperviousPercentage();
    }
    if (kind == kPavedArea) return catchment.GetPavedPercentage();
    if (kind == kGrassedArea) return catchment.GetGrassedPercentage();
    return catchment.GetSupplementaryPercentage();
}

// The part's area in square metres.
double PartArea(int type, int kind, CRunoffCatchment& catchment)
{
    // For example, 30 % of 2 ha is 0.3 * 2 * 10000 = 6000 square metres.
    return static_cast<double>(PartPercentage(type, kind, catchment)) / 100.0 *
           static_cast<double>(catchment.GetArea()) * 10000.0;
}

// The type plays no part here, so the effective impervious part of types 2 and 9 is routed with
// the paved time and the pervious part with the grassed time.
float PartTimeOfConcentration(int kind, CRunoffCatchment& catchment)
{
    if (kind == kPavedArea) return catchment.GetPavedTimeOfConcentration();
    if (kind == kGrassedArea) return catchment.GetGrassedTimeOfConcentration();
    return catchment.GetSupplementaryTimeOfConcentration();
}

// Types 2, 3, 4 and 9 at one step length.
void ComputeLossRunoff(const CLossModel& model, CRunoffCatchment& catchment, float* total, float* second, int n,
                       float step)
{
    // One work array serves the parts in turn. The losses change it in place, so each part has to
    // fetch the rainfall again before its own losses.
    std::unique_ptr<float[]> excess = AllocateRunoffArray(n + 1);
    std::fill(total, total + n, 0.0f);
    std::fill(second, second + n, 0.0f);
    const bool paved = catchment.GetEffectiveImperviousPercentage() > 0.0f;
    const bool supplementary = catchment.GetRemainingImperviousPercentage() > 0.0f;
    const bool pervious = catchment.GetPerviousPercentage() > 0.0f;

    if (paved) {
        catchment.GetRainfallPerStep(excess.get(), n, step);
        model.ApplyInitialLoss(excess.get(), n, kPavedArea, catchment, step);
        model.ApplyContinuingLoss(excess.get(), n, kPavedArea, step, catchment);
        model.RouteExcessToHydrograph(catchment, total, excess.get(), n, step, 0.0f, kPavedArea);
    }
    // This hydrograph is kept in second rather than added to total, because the pervious part
    // below may still take it as run-on.
    if (supplementary) {
        catchment.GetRainfallPerStep(excess.get(), n, step);
        model.ApplyInitialLoss(excess.get(), n, kSupplementaryArea, catchment, step);
        model.ApplyContinuingLoss(excess.get(), n, kSupplementaryArea, step, catchment);
        model.RouteExcessToHydrograph(catchment, second, excess.get(), n, step, 0.0f, kSupplementaryArea);
    }
    if (pervious) {
        catchment.GetRainfallPerStep(excess.get(), n, step);
        const double area = PartArea(model.m_Type, kGrassedArea, catchment);
        // The area is checked again because for types 3 and 4 it comes from the grassed
        // percentage, not from the pervious percentage tested above; zero would divide by zero.
        if (supplementary && area > 0.0) {
            // The supplementary runoff runs onto the pervious part.
            const float factor = static_cast<float>(1000.0 * 3600.0 / area);
            // The factor turns m3/s into mm/h over the pervious area: 0.1 m3/s onto 6000 m2 adds
            // 60 mm/h. This has to come before the losses, so that the run-on is subject to them
            // as well.
            for (int i = 0; i < n; ++i) excess[i] += second[i] * factor;
        }
        model.ApplyInitialLoss(excess.get(), n, kGrassedArea, catchment, step);
        model.ApplyContinuingLoss(excess.get(), n, kGrassedArea, step, catchment);
        // Routing overwrites second. The supplementary runoff it held is already in the excess, so
        // adding second to total afterwards does not count it twice.
        model.RouteExcessToHydrograph(catchment, second, excess.get(), n, step, 0.0f, kGrassedArea);
        for (int i = 0; i < n; ++i) total[i] += second[i];
    } else if (supplementary) {
        // Without a pervious part to run onto, the supplementary runoff goes to the node directly.
        for (int i = 0; i < n; ++i) total[i] += second[i];
    }
}

} // namespace

// Calls compute once, or not at all when there are no steps or the step is not positive; the
// caller's arrays then stay untouched.
void ComputeCoarsened(CRunoffCatchment& catchment, float* total, float* second, int n,
                      const std::function<void(float*, float*, int, float)>& compute)
{
    if (n <= 0) return;
    const float step = catchment.GetStorm().m_ComputationStep;
    if (!(step > 0.0f)) return;
    int factor = 1;
    // The factor is the number of whole steps in 0.1 minute. The small addend keeps float rounding
    // from losing one: 0.05 as a float gives 1.99999997, which would otherwise truncate to 1
    // instead of 2.
    if (step < 0.1f) factor = static_cast<int>(0.1 / static_cast<double>(step) + 0.0001);
    // A run too short for even one coarse step is computed at the original step.
    const int coarseCount = factor > 1 ? n / factor : 0;
    if (factor <= 1 || coarseCount < 1) {
        compute(total, second, n, step);
        return;
    }

    // Steps below 0.1 minute run coarser and are interpolated back.
    std::unique_ptr<float[]> coarseTotal = AllocateRunoffArray(coarseCount + 1);
    std::unique_ptr<float[]> coarseSecond = AllocateRunoffArray(coarseCount + 1);
    compute(coarseTotal.get(), coarseSecond.get(), coarseCount, static_cast<float>(factor) * step);
    // The address decides which coarse result is copied, so total and second must be different
    // arrays.
    for (float* fine : {total, second}) {
        const float* coarse = fine == total ? coarseTotal.get() : coarseSecond.get();
        // Coarse value k lands on fine index factor * k, with a straight line to the next one: at
        // factor 2, coarse 1 and 3 give 1, 2, 3.
        for (int k = 0; k + 1 < coarseCount; ++k) {
            for (int j = 0; j < factor; ++j)
                fine[factor * k + j] = coarse[k] + static_cast<float>(j) * (coarse[k + 1] - coarse[k]) /
                                                       static_cast<float>(factor);
        }
        // The last coarse value has no successor to interpolate towards. Fine steps after it are
        // not written: with n = 23 and factor 5 it goes to index 15, and 16 to 22 keep what the
        // caller put there.
        fine[factor * (coarseCount - 1)] = coarse[coarseCount - 1];
    }
}

void CLossModel::ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second, int n) const
{
    // t, s, count and step may describe the coarse arrays, so the body must use them and not
    // total, second and n.
    ComputeCoarsened(catchment, total, second, n, [&](float* t, float* s, int count, float step) {
        ComputeLossRunoff(*this, catchment, t, s, count, step);
    });
}

// Works in place on mm/h: rainfall is summed as depth and cleared until the loss is filled, the
// step that fills it keeps the surplus, and later steps stay whole. False is returned just for a
// type 9 model without a burst loss; ComputeLossRunoff ignores the result and relies on the
// cleared rainfall.
bool CLossModel::ApplyInitialLoss(float* rain, int n, int kind, CRunoffCatchment& catchment, float step) const
{
    if (m_Type == 0 || n <= 0) return true;
    CStorm& storm = catchment.GetStorm();
    const double preburst = static_cast<double>(storm.m_PreburstDepth);

    if (m_Type == 7 || m_Type == 8) {
        double loss = LossModelTextValue(kind == kPavedArea ? m_FirstInitialLoss : m_SecondInitialLoss);
        loss = std::max(0.0, loss - preburst);
        // For these types the first step is cleared outright and does not count towards the filled
        // depth.
        rain[0] = 0.0f;
        float depth = 0.0f;
        for (int i = 1; i < n; ++i) {
            depth = static_cast<float>(depth + static_cast<double>(step) * rain[i] / 60.0);
            if (depth >= loss) {
                rain[i] = static_cast<float>((depth - loss) / step * 60.0);
                break;
            }
            rain[i] = 0.0f;
        }
        return true;
    }

    double loss = 0.0;
    // A model of type 2 or 9 that is not of this class falls through to the general first, second
    // and third losses below.
    const auto* continuing = dynamic_cast<const CContinuingLossModel*>(this);
    if ((m_Type == 2 || m_Type == 9) && continuing != nullptr) {
        if (kind != kGrassedArea) {
            loss = LossModelTextValue(continuing->m_ImperviousInitialLoss);
        } else if (m_Type == 2) {
            loss = LossModelTextValue(continuing->m_PerviousInitialLoss);
        } else {
            loss = continuing->LookUpBurstInitialLoss(storm);
            if (loss < 0.0) {
                // Without a burst loss the pervious part cannot be computed: it gives no runoff for
                // this storm and the user is told once.
                ShowMessageOnce(Format("ERROR:  There was a problem with the NSW OEH data in %s.  The results will "
                                       "likely be garbage.",
                                       m_Name.c_str()));
                std::fill(rain, rain + n, 0.0f);
                return false;
            }
        }
    } else if (kind == kPavedArea) {
        loss = LossModelTextValue(m_FirstInitialLoss);
    } else if (kind == kGrassedArea) {
        loss = LossModelTextValue(m_SecondInitialLoss);
    } else {
        loss = LossModelTextValue(m_ThirdInitialLoss);
    }
    // Preburst rain has already filled part of the loss: 10 mm with 4 mm of preburst leaves 6, and
    // with 12 mm leaves 0. Types 1 and 9 keep their loss whole.
    if (m_Type != 1 && m_Type != 9) loss = std::max(0.0, loss - preburst);

    float depth = 0.0f;
    bool reached = false;
    for (int i = 0; i < n; ++i) {
        depth = static_cast<float>(depth + static_cast<double>(step) * rain[i] / 60.0);
        if (depth >= loss) {
            // With 5-minute steps of 24 mm/h (2 mm each) and a loss of 5 mm, the first two steps
            // become 0 and the third keeps 6 - 5 = 1 mm, which is 12 mm/h. A loss of 0 is reached
            // in the first step and gives its intensity back unchanged.
            rain[i] = static_cast<float>((depth - loss) / step * 60.0);
            reached = true;
            break;
        }
        rain[i] = 0.0f;
    }
    // The user is told only if some rain fell and all of it went into the loss. The supplementary
    // part stays silent, as do ensemble runs and storms without a name.
    if (g_EnsembleMode == 0 && !storm.m_Name.empty() && !reached && depth > 0.001f && kind != kSupplementaryArea) {
        std::string text;
        if (kind == kPavedArea)
            text = m_Type == 1 ? "There is no Paved Area runoff from catchments using "
                               : "There is no DCIA runoff from catchments using ";
        else
            text = m_Type == 1 ? "There is no Grassed Area runoff from catchments using "
                               : "There is no Pervious Area runoff from catchments using ";
        ShowMessageOnce(text + m_Name + " with " + storm.m_Name);
    }
    return true;
}

void CLossModel::ApplyContinuingLoss(float* excess, int n, int kind, float step, CRunoffCatchment& catchment) const
{
    if (n <= 0 || !(step > 0.0f)) return;
    CStorm& storm = catchment.GetStorm();
    // Only steps within the storm's duration are reduced, a begun step counting in full: 12
    // minutes at a step of 5 gives 2.4 + 0.999, so 3 steps. Run-on arriving after that passes
    // unreduced.
    const double steps = static_cast<double>(storm.m_Duration) / static_cast<double>(step) + 0.999;
    const int count = steps < static_cast<double>(n) ? std::max(0, static_cast<int>(steps)) : n;

    const auto* continuing = dynamic_cast<const CContinuingLossModel*>(this);
    if ((m_Type == 2 || m_Type == 9) && continuing != nullptr) {
        const float loss = static_cast<float>(LossModelTextValue(
            kind == kGrassedArea ? continuing->m_PerviousContinuingLoss : continuing->m_ImperviousContinuingLoss));
        // The loss is a rate in mm/h like the excess, so it is subtracted without regard to the
        // step length.
        for (int i = 0; i < count; ++i) excess[i] = std::max(0.0f, excess[i] - loss);
        return;
    }
    // The supplementary part shares the impervious coefficient.
    float coefficient = kind == kGrassedArea ? catchment.GetPerviousC() : catchment.GetImperviousC();
    // Nothing sets a coefficient for the runoff-coefficient model: one never set leaves the excess whole.
    if (m_Type == 3 && coefficient < 0.0f) coefficient = 1.0f;
    // Every path applies its coefficient exactly once; the "Original" procedure (and every model of
    // older files) also keeps the storm's mean intensity over its whole duration in the storm, which is
    // the computation's own.
    for (int i = 0; i < count; ++i) excess[i] = coefficient * excess[i];
    if (m_ExtendedRationalProcedure <= 0) storm.GetMaxWindowIntensity(-1.0f);
}

// Takes excess in mm/h and overwrites out with flow in m3/s. Types 6 to 8 convert step by step
// after their own losses, a part without a time of concentration converts directly, and the rest
// go through the time-area diagram.
void CLossModel::RouteExcessToHydrograph(CRunoffCatchment& catchment, float* out, float* excess, int n, float step,
                                         float delay, int kind) const
{
    if (n <= 0) return;
    const double area = PartArea(m_Type, kind, catchment);

    if (m_Type >= 6 && m_Type <= 8) {
        const auto* emulation = dynamic_cast<const CEmulationLossModel*>(this);
        double loss = 0.0;
        double proportion = 0.0;
        int lossKind = 0;
        if (emulation != nullptr) {
            lossKind = emulation->m_LossKind;
            loss = LossModelTextValue(kind == kPavedArea ? emulation->m_ImperviousContinuingLoss
                                                         : emulation->m_PerviousContinuingLoss);
            proportion = LossModelTextValue(kind == kPavedArea ? emulation->m_ImperviousProportionalLoss
                                                               : emulation->m_PerviousProportionalLoss);
        }
        // Without losses, 36 mm/h on 10000 m2 gives 36 / 1000 * 10000 / 3600 = 0.1 m3/s. Loss kind
        // 0 subtracts a rate, any other kind takes off a percentage. The flow also replaces the
        // excess, so the array no longer holds mm/h afterwards.
        for (int i = 0; i < n; ++i) {
            double value = lossKind == 0 ? (excess[i] - loss) / 1000.0 * area / 3600.0
                                         : excess[i] * (1.0 - proportion / 100.0) / 1000.0 * area / 3600.0;
            if (value < 0.0) value = 0.0;
            excess[i] = static_cast<float>(value);
            out[i] = static_cast<float>(value);
        }
        return;
    }

    float tc = PartTimeOfConcentration(kind, catchment);
    // When the catchment passed in joins the supplementary part to the paved one, its paved
    // percentage already includes both.
    if (m_Type == 0 && m_ExtendedRationalProcedure == 2)
        tc = catchment.FindCriticalDuration(catchment.GetPavedPercentage());

    // Written as negations so that a NaN also takes this branch; the divisions by step and time
    // below need both positive.
    if (!(tc > 0.0f) || !(step > 0.0f)) {
        for (int i = 0; i < n; ++i) out[i] = static_cast<float>(excess[i] / 1000.0 * area / 3600.0);
        return;
    }

    // Linear time-area diagram: the rain of step e reaches the node over q steps, the first at the end
    // of step e (moved by the delay).
    std::fill(out, out + n, 0.0f);
    const double s = step;
    const double t = tc;
    long long q = 1;
    if (!(s > t)) {
        const double steps = t / s + 0.999;
        // For a time of 12 and a step of 5, q is 3. The cap bounds the loop for very long times
        // and loses nothing, since contributions that late fall beyond the last output step.
        q = steps < static_cast<double>(n) + 1.0 ? static_cast<long long>(steps) : static_cast<long long>(n) + 1;
    }
    const double fullWeight = s > t ? area : area * s / t;
    // The last step takes the rest of the area, so the weights add up to the whole and no volume
    // is lost: for 12 and 5 they are 5/12, 5/12 and 2/12.
    const double lastWeight = s > t ? area : area - static_cast<double>(q - 1) * (area * s / t);
    // Rounds the delay to the nearest step, an exact half going down: at a step of 5, a delay of 7
    // moves by 1 step and 8 by 2.
    const double shift = static_cast<double>(delay) / s + 0.499;
    const long long d = shift > 0.0 ? std::min(static_cast<long long>(shift), static_cast<long long>(n)) : 0;
    // Output starts one step after the rain, so out[0] stays 0 and flow due after the last step is
    // dropped.
    for (long long e = 0; d + 1 + e < n; ++e) {
        const double depth = excess[e] / 1000.0;
        for (long long j = 0; j < q; ++j) {
            const long long target = d + 1 + e + j;
            if (target >= n) break;
            const double weight = j < q - 1 ? fullWeight : lastWeight;
            // Contributions of successive rain steps overlap and are summed, which is why out is
            // cleared first.
            out[target] = static_cast<float>(out[target] + weight * depth / 3600.0);
        }
    }
}
