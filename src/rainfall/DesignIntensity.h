#pragma once
// Design rainfall intensity (mm/h) for a storm duration: interpolated from four design intensities
// with the 1987 polynomial of log time, or read from the run's IFD depth table; and the 1987 Volume 2
// calculation that turns the project's nine IFD parameters into the four intensities of an ARI and
// the average intensity of a duration.
//
// The per-model entry point is CLossModel::GetDesignIntensity (hydrology/LossModel.h).

#include <string>

// The 1987 interpolation between the intensities of 6 minutes, 1, 12 and 72 hours (all above 0) at a
// duration in minutes. Below 0.0834 hours every duration gets the 5-minute intensity; from 72.001
// hours on, the 72-hour intensity.
float InterpolateArr87Intensity(float duration, float intensity6Min, float intensity1Hour, float intensity12Hour,
                                float intensity72Hour);

// The intensity of a duration (minutes) from the depth table of the run's storm set (g_MajorIfdTable
// when g_RunStormSet is 1, else g_MinorIfdTable): the table's depth times 60 over the duration, over
// 5 minutes for durations under 5 minutes.
float GetIfdTableIntensity(float duration);

// The nine 1987 IFD parameters as numbers.
struct Arr87IfdParameters {
    float twoYear1Hour = 0.0f;     // 2-year intensities (mm/h)
    float twoYear12Hour = 0.0f;
    float twoYear72Hour = 0.0f;
    float fiftyYear1Hour = 0.0f;   // 50-year intensities (mm/h)
    float fiftyYear12Hour = 0.0f;
    float fiftyYear72Hour = 0.0f;
    float f2 = 0.0f;               // geographical factors
    float f50 = 0.0f;
    float skew = 0.0f;             // skewness G

    // The numbers of the project's parameter texts (g_Ifd2Year1Hour ... g_IfdSkew); a text that does
    // not begin with a number counts as 0.
    static Arr87IfdParameters FromProject();
};

// Design intensities (mm/h) of 6 minutes, 1, 12 and 72 hours.
struct Arr87DesignIntensities {
    float intensity6Min = 0.0f;
    float intensity1Hour = 0.0f;
    float intensity12Hour = 0.0f;
    float intensity72Hour = 0.0f;
};

// The duration, in hours, of a duration text of the 1987 storm dialog ("5 minutes" ... "72 hours");
// any other text gives 33.3.
double Arr87DurationHours(const std::string& durationText);

// The four design intensities of an ARI of 1, 2, 5, 10, 20, 50 or 100 years from the parameters.
// False (and nothing set) for any other ARI.
bool ComputeArr87DesignIntensities(const Arr87IfdParameters& parameters, int ari, Arr87DesignIntensities& result);

// The average intensity of a storm of that ARI and duration text under the project's 1987 IFD
// parameters, rounded as the storm dialog shows it ("%.0f" from 50 on, "%.2f" up to 9.99, else
// "%.1f"). On success averageIntensity becomes the number of that text, and text (when given)
// the text itself. An ARI the calculation does not cover is refused with kArr87AriMessage; then
// nothing changes and the result is false.
bool CalculateArr87AverageIntensity(int ari, const std::string& durationText, float& averageIntensity,
                                    std::string* text = nullptr);

// The same for the bulk generation of storms: the average intensity afterwards (unchanged after a
// refusal), formatted "%G".
std::string ComputeArr87AverageIntensityText(int ari, const std::string& durationText, float& averageIntensity);

inline constexpr const char* kArr87AriMessage =
    "Automatic calculation only applies for 100, 50, 20, 10, 5, 2 and 1 year ARI.";
// What the storm dialog says before calculating without an ARI and duration, or without IFD data.
inline constexpr const char* kArr87MissingAriMessage =
    "You need to specify Recurrence Interval and Duration before you can calculate Average Intensity";
inline constexpr const char* kArr87MissingIfdMessage =
    "You need to specify IFD data (click on the button) before you can calculate Average Intensity";
