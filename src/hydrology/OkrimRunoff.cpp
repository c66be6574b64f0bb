// The Horton / Okrim model and the Extended Rational Method: depression storages and runoff
// coefficients on the impervious parts, and for the Okrim model a cascade of surface cells with Horton
// infiltration on the grassed part.

#include "hydrology/LossModel.h"
#include "hydrology/RunoffArrays.h"
#include "hydrology/RunoffCatchment.h"

#include "app/Messages.h"
#include "rainfall/Storm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Per soil type 1 to 5: the antecedent rainfall depth (mm) for AMC 0 to 4, then f0 (mm/h), fc (mm/h)
// and k (per hour). Row 5 only serves as the upper neighbour of soil type 4.
constexpr int kSoilColumns = 8;
constexpr double OkrimSoilTable[6][kSoilColumns] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, // the place of the user's soil
    {0, 0, 50, 100, 150, 250, 25, 2},
    {0, 0, 38, 75, 100, 200, 13, 2},
    {0, 0, 25, 50, 75, 125, 6, 2},
    {0, 0, 18, 38, 50, 75, 3, 2},
    {0, 0, 0, 0, 0, 0, 0, 2},
};
constexpr int kNewtonLimit = 100;

// The sub-catchment seen with its supplementary part joined to the paved part.
class CJoinedImperviousCatchment final : public CRunoffCatchment {
public:
    explicit CJoinedImperviousCatchment(CRunoffCatchment& inner) : m_Inner(inner) {}
    float GetArea() override { return m_Inner.GetArea(); }
    float GetPavedPercentage() override
    {
        return m_Inner.GetPavedPercentage() + m_Inner.GetSupplementaryPercentage();
    }
    float GetGrassedPercentage() override { return m_Inner.GetGrassedPercentage(); }
    float GetSupplementaryPercentage() override { return m_Inner.GetSupplementaryPercentage(); }
    float GetEffectiveImperviousPercentage() override { return m_Inner.GetEffectiveImperviousPercentage(); }
    float GetPerviousPercentage() override { return m_Inner.GetPerviousPercentage(); }
    float GetRemainingImperviousPercentage() override { return m_Inner.GetRemainingImperviousPercentage(); }
    float GetPavedTimeOfConcentration() override { return m_Inner.GetPavedTimeOfConcentration(); }
    float GetGrassedTimeOfConcentration() override { return m_Inner.GetGrassedTimeOfConcentration(); }
    float GetSupplementaryTimeOfConcentration() override { return m_Inner.GetSupplementaryTimeOfConcentration(); }
    float GetPerviousLagTime() override { return m_Inner.GetPerviousLagTime(); }
    float FindCriticalDuration(float pavedPercentage) override { return m_Inner.FindCriticalDuration(pavedPercentage); }
    float GetImperviousC() override { return m_Inner.GetImperviousC(); }
    float GetPerviousC() override { return m_Inner.GetPerviousC(); }
    float GetManningsN() override { return m_Inner.GetManningsN(); }
    std::string GetSlopeText() override { return m_Inner.GetSlopeText(); }
    void GetRainfallPerStep(float* rain, int n, float step) override { m_Inner.GetRainfallPerStep(rain, n, step); }
    CStorm& GetStorm() override { return m_Inner.GetStorm(); }

private:
    CRunoffCatchment& m_Inner;
};

} // namespace

OkrimSoilParameters COkrimLossModel::ComputeSoilParameters(float amc) const
{
    double rows[2][kSoilColumns];
    double t = 0.0;
    double c = 0.0;
    if (m_SoilSource == 1) {
        // The user's soil: one row, the soil type counting as 0.
        const std::string* texts[] = {&m_AmcDepths[0], &m_AmcDepths[1], &m_AmcDepths[2], &m_AmcDepths[3],
                                      &m_UserF0,       &m_UserFc,       &m_UserK};
        rows[0][0] = 0.0;
        for (int i = 0; i < 7; ++i) rows[0][i + 1] = LossModelTextValue(*texts[i]);
        std::copy(rows[0], rows[0] + kSoilColumns, rows[1]);
    } else {
        // The table's soil types are 1 to 4; a fraction interpolates towards the next row, so a type
        // between 4 and 5 approaches the soil that takes nothing in. Types from 5 up read the last row.
        constexpr int kLastSoilRow = 5;
        c = m_SoilType >= 1.0f ? static_cast<double>(m_SoilType) : 1.0;
        const int b = c < kLastSoilRow ? static_cast<int>(c) : kLastSoilRow;
        t = b < kLastSoilRow ? c - b : 0.0;
        const int upper = std::min(b + 1, kLastSoilRow);
        std::copy(OkrimSoilTable[b], OkrimSoilTable[b] + kSoilColumns, rows[0]);
        std::copy(OkrimSoilTable[upper], OkrimSoilTable[upper] + kSoilColumns, rows[1]);
    }
    // The AMC columns are 0 to 4; AMC 4 takes the last of them whole.
    const double a = amc >= 1.0f ? std::min(static_cast<double>(amc), 4.0) : 1.0;
    const int e = std::min(static_cast<int>(a), 3);
    const double u = a - e;
    const auto row = [&](int column) { return (rows[1][column] - rows[0][column]) * t + rows[0][column]; };
    const double g = row(e);
    const double h = row(e + 1);
    const double depth = (h - g) * u + g;

    OkrimSoilParameters soil;
    soil.m_F0 = row(5);
    soil.m_Fc = row(6);
    soil.m_K = row(7);
    // Practically soil type 5: no infiltrated depth and no capacity to solve for.
    if (c > 4.99) return soil;
    const double f0 = soil.m_F0;
    const double fc = soil.m_Fc;
    const double k = soil.m_K;
    // The time at which Horton infiltration has taken in the antecedent depth, by Newton's method.
    // A soil without a final rate or a decay has no such time.
    double time = fc > 0.0 ? 5.0 / fc : 0.0;
    bool converged = false;
    for (int i = 0; i < kNewtonLimit && fc > 0.0 && k > 0.0; ++i) {
        const double decay = std::exp(-k * time);
        const double slope = (f0 - fc) * decay + fc;
        if (!(slope > 0.0)) break;
        const double next = time - ((1.0 - decay) * (f0 - fc) / k + fc * time - depth) / slope;
        if (!std::isfinite(next)) break;
        const bool done = std::fabs(next - time) < 0.0005;
        time = next;
        if (done) {
            converged = true;
            break;
        }
    }
    if (!converged) {
        ShowMessageOnce("The soil infiltration of " + m_Name +
                        " could not be solved for its antecedent moisture; its soil starts at the initial infiltration rate.");
        time = 0.0;
    }
    const double elapsed = std::max(0.0, time);
    soil.m_InitialDepth = depth - elapsed * fc;
    soil.m_Capacity = fc + (f0 - fc) * std::exp(-k * elapsed);
    return soil;
}

void COkrimLossModel::RoutePerviousArea(double area, float timeOfConcentration, float* out, const float* excess, int n,
                                        float lag, float step, float amc) const
{
    if (n <= 0 || !(step > 0.0f)) return;
    const OkrimSoilParameters soil = ComputeSoilParameters(amc);
    const double storage = LossModelTextValue(m_SecondInitialLoss);
    const double h = step / 60.0;
    const double k = soil.m_K > 0.0 ? soil.m_K : 1e-9;
    const double decayDepth = (soil.m_F0 - soil.m_Fc) / k;
    const double g = 1.0 - std::exp(-k * h);

    // Cells of the cascade; those farther than n steps from the outlet cannot reach it in the run.
    long long cells = 1;
    if (!(step > timeOfConcentration)) {
        const double count = static_cast<double>(timeOfConcentration) / step + 1.999;
        cells = count < static_cast<double>(n) + 2.0 ? static_cast<long long>(count) : static_cast<long long>(n) + 2;
    }
    const double trueCells = step > timeOfConcentration ? 1.0 : std::floor(timeOfConcentration / step + 1.999);
    const int count = static_cast<int>(cells);
    std::vector<double> cellArea(static_cast<std::size_t>(count), area);
    if (count > 1) {
        const double share = area / (trueCells - 1.0);
        std::fill(cellArea.begin(), cellArea.end(), share);
        if (static_cast<double>(count) == trueCells) cellArea[count - 1] = area - (trueCells - 1.0) * share;
    }
    std::vector<double> water(count, 0.0), remaining(count, storage), infiltrated(count, soil.m_InitialDepth);

    out[0] = 0.0f;
    for (int i = 0; i < n; ++i) {
        const double rain = h * excess[i];
        for (int j = 0; j < count; ++j) {
            const double w = (decayDepth - infiltrated[j]) * g;
            const double capacity = h * soil.m_Fc + w;
            water[j] += rain - capacity;
            if (water[j] < 0.0) water[j] = 0.0;
            const double actual = water[j] > 0.0 ? capacity : rain;
            infiltrated[j] = capacity > 0.0 ? infiltrated[j] + actual / capacity * w : 0.0;
            water[j] -= remaining[j];
            if (water[j] >= 0.0) {
                remaining[j] = 0.0;
            } else {
                remaining[j] = -water[j];
                water[j] = 0.0;
            }
        }
        out[i + 1] = static_cast<float>(water[0] / 1000.0 * cellArea[0] / (h * 3600.0));
        for (int j = 1; j < count; ++j) water[j - 1] = water[j] * cellArea[j] / cellArea[j - 1];
        water[count - 1] = 0.0;
    }

    const double shift = lag / step + 0.499;
    const long long d = shift > 0.0 ? static_cast<long long>(std::min(shift, static_cast<double>(n) + 1.0)) : 0;
    if (d > 0) {
        for (long long index = n; index >= d; --index) out[index] = out[index - d];
        for (long long index = 0; index < d && index <= n; ++index) out[index] = 0.0f;
    }
}

void COkrimLossModel::ComputeRunoffHydrograph(CRunoffCatchment& catchment, float* total, float* second, int n) const
{
    ComputeCoarsened(catchment, total, second, n, [&](float* tot, float* sec, int count, float step) {
        std::unique_ptr<float[]> excess = AllocateRunoffArray(count + 1);
        std::fill(tot, tot + count, 0.0f);
        std::fill(sec, sec + count, 0.0f);
        const double hectares = catchment.GetArea();
        const double paved = catchment.GetPavedPercentage() / 100.0 * hectares * 10000.0;
        const double supplementary = catchment.GetSupplementaryPercentage() / 100.0 * hectares * 10000.0;
        const double grassed = catchment.GetGrassedPercentage() / 100.0 * hectares * 10000.0;

        if (m_Type == 1) {
            if (paved > 0.0) {
                catchment.GetRainfallPerStep(excess.get(), count, step);
                ApplyInitialLoss(excess.get(), count, kPavedArea, catchment, step);
                RouteExcessToHydrograph(catchment, tot, excess.get(), count, step, 0.0f, kPavedArea);
            }
            if (supplementary > 0.0) {
                catchment.GetRainfallPerStep(excess.get(), count, step);
                ApplyInitialLoss(excess.get(), count, kSupplementaryArea, catchment, step);
                RouteExcessToHydrograph(catchment, sec, excess.get(), count, step, 0.0f, kSupplementaryArea);
            }
        } else if (paved > 0.0 || supplementary > 0.0) {
            // The Extended Rational Method routes paved and supplementary parts as one impervious part.
            CJoinedImperviousCatchment joined(catchment);
            joined.GetRainfallPerStep(excess.get(), count, step);
            ApplyContinuingLoss(excess.get(), count, kPavedArea, step, joined);
            RouteExcessToHydrograph(joined, tot, excess.get(), count, step, 0.0f, kPavedArea);
        }

        if (grassed > 0.0) {
            catchment.GetRainfallPerStep(excess.get(), count, step);
            const float spread = static_cast<float>(1000.0 * 3600.0 / grassed);
            for (int i = 0; i < count; ++i) excess[i] += sec[i] * spread;
            if (m_Type == 1) {
                RoutePerviousArea(grassed, catchment.GetGrassedTimeOfConcentration(), sec, excess.get(), count,
                                  catchment.GetPerviousLagTime(), step, catchment.GetStorm().m_Amc);
            } else {
                ApplyInitialLoss(excess.get(), count, kGrassedArea, catchment, step);
                ApplyContinuingLoss(excess.get(), count, kGrassedArea, step, catchment);
                RouteExcessToHydrograph(catchment, sec, excess.get(), count, step, 0.0f, kGrassedArea);
            }
            for (int i = 0; i < count; ++i) tot[i] += sec[i];
        } else if (supplementary > 0.0) {
            // Without a grassed part to run onto, the supplementary runoff goes to the node directly.
            for (int i = 0; i < count; ++i) tot[i] += sec[i];
        }
    });
}
