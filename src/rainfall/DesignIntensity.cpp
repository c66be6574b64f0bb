/*
 * Gives the rainfall intensity of a duration in two ways. The loss model's method either reads the
 * run's IFD depth table or interpolates between four design intensities, its own or the caller's.
 * The storm dialog's path starts from the project's parameter texts: they become numbers, then the
 * four intensities of an ARI, then one interpolated and rounded average. Both paths share the same
 * interpolation, and the run's choices come from global settings read at each call.
 */
#include "rainfall/DesignIntensity.h"

#include "analysis/Globals.h"
#include "app/EntryChecks.h"
#include "app/Numeric.h"
#include "hydrology/LossModel.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "rainfall/Globals.h"

#include <cmath>
#include <string_view>

namespace {

// The 1987 polynomial of log time.
double Polynomial(double x) { return x + 0.103 * x * x - 0.071 * x * x * x + 0.0108 * std::pow(x, 5); }

// Frequency factor of the log-Pearson III distribution with skewness g at the standard normal z.
double FrequencyFactor(double z, double g)
{
    // The formula below divides by g and tends to z as g nears 0, so tiny skews take z directly,
    // as do negative ones.
    if (g <= 0.0001) return z;
    const double k = 1.0 + (z - g / 6.0) * g / 6.0;
    // With z = 2.0537 and g = 0.5, k is about 1.164 and the factor about 2.31. At z = 0 a positive
    // skew gives a factor slightly below 0, not 0.
    return 2.0 / g * (k * k * k - 1.0);
}

struct DurationHours {
    std::string_view text;
    double hours;
};

// Texts are matched exactly. The hours are rounded to four decimals: 0.0833 for 5 minutes still
// lies below the 0.0834 limit of the interpolation.
constexpr DurationHours kDurationHours[] = {
    {"5 minutes", 0.0833}, {"6 minutes", 0.1},   {"10 minutes", 0.1667}, {"15 minutes", 0.25},
    {"20 minutes", 0.3333}, {"25 minutes", 0.4167}, {"30 minutes", 0.5}, {"45 minutes", 0.75},
    {"1 hour", 1.0},       {"1.5 hours", 1.5},    {"2 hours", 2.0},      {"3 hours", 3.0},
    {"4.5 hours", 4.5},    {"6 hours", 6.0},      {"9 hours", 9.0},      {"12 hours", 12.0},
    {"18 hours", 18.0},    {"24 hours", 24.0},    {"30 hours", 30.0},    {"36 hours", 36.0},
    {"48 hours", 48.0},    {"72 hours", 72.0},
};

} // namespace

float InterpolateArr87Intensity(float duration, float intensity6Min, float intensity1Hour, float intensity12Hour,
                                float intensity72Hour)
{
    const float hours = duration / 60.0f;
    if (hours < 0.0834) {
        // The negative exponent raises the intensity above the 6-minute one when the 1-hour one is
        // lower: 100 and 40 mm/h give about 105.5.
        return static_cast<float>(intensity6Min * std::pow(static_cast<double>(intensity1Hour) / intensity6Min, -0.058));
    }
    double t1;
    double t2;
    float first;
    float second;
    // The small excess in each limit keeps a duration that rounding pushed just over 1, 12 or 72
    // hours in the lower bracket. Neighbouring brackets agree at their common point, so the choice
    // there does not matter.
    if (hours < 1.001) {
        t1 = 0.1, first = intensity6Min, t2 = 1.0, second = intensity1Hour;
    } else if (hours < 12.001) {
        t1 = 1.0, first = intensity1Hour, t2 = 12.0, second = intensity12Hour;
    } else if (hours < 72.001) {
        t1 = 12.0, first = intensity12Hour, t2 = 72.0, second = intensity72Hour;
    } else {
        return intensity72Hour;
    }
    const float x = static_cast<float>(std::log10(hours));
    const float x1 = static_cast<float>(std::log10(t1));
    const float x2 = static_cast<float>(std::log10(t2));
    // The exponent is 1 at t1 and 0 at t2, so the curve passes through both given intensities. For
    // 30 minutes between 100 mm/h (6 minutes) and 40 mm/h (1 hour) it is about 0.346, giving 40 x
    // 2.5^0.346, about 55 mm/h.
    const double exponent = (Polynomial(x) - Polynomial(x2)) / (Polynomial(x1) - Polynomial(x2));
    return static_cast<float>(second * std::pow(static_cast<double>(first) / second, exponent));
}

float GetIfdTableIntensity(float duration)
{
    const std::string& table = g_RunStormSet == 1 ? g_MajorIfdTable : g_MinorIfdTable;
    const double depth = InterpolateIfdTableText(table, duration);
    // Holding the divisor at 5 also keeps a duration of 0 from dividing by zero.
    if (duration < 5.0f) return static_cast<float>(depth * 60.0 / 5.0);
    return static_cast<float>(depth * 60.0 / duration);
}

float CLossModel::GetDesignIntensity(float duration, float intensity6Min, float intensity1Hour,
                                     float intensity12Hour, float intensity72Hour) const
{
    // With the table in use the four intensities passed in are ignored.
    if (!g_Arr87Procedures) return GetIfdTableIntensity(duration);
    // Only the 6-minute value decides: pass 0 for it to get the model's own four for the run's
    // storm set, since the other three arguments are then replaced too. The negated test also
    // catches a NaN.
    if (!(intensity6Min > 0.0f)) {
        if (g_RunStormSet == 1) {
            intensity6Min = m_MajorIntensity6Min;
            intensity1Hour = m_MajorIntensity1Hour;
            intensity12Hour = m_MajorIntensity12Hour;
            intensity72Hour = m_MajorIntensity72Hour;
        } else {
            intensity6Min = m_MinorIntensity6Min;
            intensity1Hour = m_MinorIntensity1Hour;
            intensity12Hour = m_MinorIntensity12Hour;
            intensity72Hour = m_MinorIntensity72Hour;
        }
    }
    return InterpolateArr87Intensity(duration, intensity6Min, intensity1Hour, intensity12Hour, intensity72Hour);
}

Arr87IfdParameters Arr87IfdParameters::FromProject()
{
    const auto number = [](const std::string& text) { return static_cast<float>(TextToDouble(text)); };
    Arr87IfdParameters p;
    p.twoYear1Hour = number(g_Ifd2Year1Hour);
    p.twoYear12Hour = number(g_Ifd2Year12Hour);
    p.twoYear72Hour = number(g_Ifd2Year72Hour);
    p.fiftyYear1Hour = number(g_Ifd50Year1Hour);
    p.fiftyYear12Hour = number(g_Ifd50Year12Hour);
    p.fiftyYear72Hour = number(g_Ifd50Year72Hour);
    p.f2 = number(g_IfdF2);
    p.f50 = number(g_IfdF50);
    p.skew = number(g_IfdSkew);
    return p;
}

double Arr87DurationHours(const std::string& durationText)
{
    for (const DurationHours& entry : kDurationHours) {
        if (durationText == entry.text) return entry.hours;
    }
    return 33.3;
}

bool ComputeArr87DesignIntensities(const Arr87IfdParameters& p, int ari, Arr87DesignIntensities& result)
{
    double z = 0.0;
    double factor = 1.0;
    // z is the standard normal value not exceeded with probability 1 - 1/ARI, such as 0.98 for 50
    // years. An ARI of 1 would make that 0, which has no finite z, so it leaves the switch with
    // the defaults and is worked out separately in the loop.
    switch (ari) {
    case 1: break;
    case 2: z = 0.0, factor = 1.13; break;
    case 5: z = 0.8416, factor = 1.05; break;
    case 10: z = 1.2816; break;
    case 20: z = 1.6449; break;
    case 50: z = 2.0537; break;
    case 100: z = 2.3263; break;
    default: return false;
    }

    // 6-minute intensities from the 1-hour ones.
    const float twoYear6Min = static_cast<float>(p.f2 * std::pow(static_cast<double>(p.twoYear1Hour), 0.9));
    const float fiftyYear6Min = static_cast<float>(p.f50 * std::pow(static_cast<double>(p.fiftyYear1Hour), 0.6));
    // Both arrays and the results run in the order 6 minutes, 1, 12 and 72 hours; the assignments
    // after the loop rely on it.
    const float twoYear[4] = {twoYear6Min, p.twoYear1Hour, p.twoYear12Hour, p.twoYear72Hour};
    const float fiftyYear[4] = {fiftyYear6Min, p.fiftyYear1Hour, p.fiftyYear12Hour, p.fiftyYear72Hour};

    const double g = p.skew;
    float intensities[4];
    for (int d = 0; d < 4; ++d) {
        const double mean = std::log10(twoYear[d] / 1.13);
        // 0.4869 is 1 / 2.0537, so without skew an ARI of 2 returns the 2-year intensity and an
        // ARI of 50 the 50-year one, apart from rounding. The logarithms and the division need all
        // intensities above 0.
        const double spread = 0.4869 * std::log10(1.13 * fiftyYear[d] / twoYear[d]);
        if (ari == 1) {
            const float a2 = static_cast<float>(1.13 * std::pow(10.0, mean + FrequencyFactor(0.0, g) * spread));
            const float a50 = static_cast<float>(std::pow(10.0, mean + FrequencyFactor(2.0537, g) * spread));
            // Derived from the 2-year and 50-year estimates just made: 40 and 80 mm/h give 35.4 /
            // (1 + 0.4046 x 0.354), about 31 mm/h.
            intensities[d] = static_cast<float>(0.885 * a2 / (1.0 + 0.4046 * std::log10(1.13 * a50 / a2)));
        } else {
            intensities[d] = static_cast<float>(factor * std::pow(10.0, mean + FrequencyFactor(z, g) * spread));
        }
    }
    result.intensity6Min = intensities[0];
    result.intensity1Hour = intensities[1];
    result.intensity12Hour = intensities[2];
    result.intensity72Hour = intensities[3];
    return true;
}

bool CalculateArr87AverageIntensity(int ari, const std::string& durationText, float& averageIntensity,
                                    std::string* text)
{
    const double hours = Arr87DurationHours(durationText);
    Arr87DesignIntensities design;
    if (!ComputeArr87DesignIntensities(Arr87IfdParameters::FromProject(), ari, design)) {
        AfxMessageBox(kArr87AriMessage, MB_OK);
        return false;
    }
    const float intensity =
        InterpolateArr87Intensity(static_cast<float>(hours * 60.0), design.intensity6Min, design.intensity1Hour,
                                  design.intensity12Hour, design.intensity72Hour);
    std::string shown;
    // The format is chosen before rounding, so 9.996 takes one decimal and shows as "10.0".
    if (intensity >= 50.0f)
        shown = Format("%.0f", intensity);
    else if (intensity <= 9.99)
        shown = Format("%.2f", intensity);
    else
        shown = Format("%.1f", intensity);
    // Read back from the text, so the storm is built with the figure the user sees: 54.94 becomes
    // 55.
    averageIntensity = static_cast<float>(TextToDouble(shown));
    if (text) *text = shown;
    return true;
}

std::string ComputeArr87AverageIntensityText(int ari, const std::string& durationText, float& averageIntensity)
{
    // The result can be ignored because a refusal has already shown its message and left
    // averageIntensity alone; the text then repeats the caller's earlier value. %G drops trailing
    // zeros, so 10.0 comes back as "10".
    CalculateArr87AverageIntensity(ari, durationText, averageIntensity);
    return Format("%G", averageIntensity);
}
