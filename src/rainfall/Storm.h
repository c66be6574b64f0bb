#pragma once
// One rainfall event: a hyetograph of intensities (mm/h) at a fixed pattern step, with the texts that
// say where it came from, its antecedent moisture condition and pre-burst depth, and the fields a run
// fills in. Every storm of the project is a CStorm: the individual storms, the ensemble bursts and
// complete storms, and the storms the builders and the storm editor make. A node's own inflow
// hydrograph is a CStorm too (named "xyz"); its pattern then holds flows in cubic metres per second.
//
// Times are in minutes, intensities in mm/h, depths in mm.

#include "platform/RuntimeClass.h"
#include "rainfall/Globals.h"

#include <string>
#include <vector>

class CArchive;

// The standard burst durations (minutes), in the order of the flags of g_SelectedDurations.
inline constexpr int kStandardDurations[kStandardDurationCount] = {
    5,   10,  15,  20,  25,   30,   45,   60,   90,   120,  180,  270,  360,
    540, 720, 1080, 1440, 1800, 2160, 2880, 4320, 5760, 7200, 8640, 10080};

// Positions of the design intensities in CStorm::m_IfdIntensities.
enum IfdIntensityIndex : int {
    kIfd5Min = 0,
    kIfd10Min,
    kIfd15Min,
    kIfd30Min,
    kIfd1Hour,
    kIfd2Hour,
    kIfd3Hour,
    kIfd6Hour,
    kIfd12Hour,
    kIfd24Hour,
    kIfd6Min,
    kIfd72Hour,
    kIfdIntensityCount
};

// The column, counting from 1 after the duration, of the rainfall data hub's pre-burst and burst-loss
// tables that holds the values for an AEP text ("1%", "0.2EY").
int DataHubAepColumn(const std::string& aep);

class CStorm : public CObject {
    DECLARE_SERIAL(CStorm)

public:
    // A storm of the given duration and pattern step with int(duration / step) + 1 pattern values of
    // 0 (the last is the trailing zero). The archive makes its storms as CStorm(30, 5).
    explicit CStorm(float duration = 30.0f, float patternStep = 5.0f);
    ~CStorm() override = default;
    CStorm(const CStorm&) = default;
    CStorm& operator=(const CStorm&) = default;

    // Writes the record, or reads it by the version of the file being read (g_FileVersion).
    void Serialize(CArchive& ar) override;

    // Copies what a node's inflow hydrograph needs: the legacy integer and first legacy real, the
    // pre-burst depth, the AMC, the pattern step, the duration cut to whole minutes, the whole-minute
    // duration, the name, the description and every pattern value the source holds.
    void CopyFrom(const CStorm& source);

    // The number of pattern periods the statistics use: int(duration / step); 0 for a step that is
    // not positive or a duration that gives no whole period.
    int GetPeriodCount() const;

    // The largest of the periods' values, starting from 0.
    float GetPeakIntensity() const;
    // The mean of the periods' values (0 for a storm without a period).
    float GetAverageIntensity() const;
    // The sum of the positive values over the periods up to and including the last positive one,
    // divided by the count of those periods; 0 when no value is positive.
    float GetMeanRainIntensity() const;
    // The largest mean intensity over any window of that many minutes. A window of 0 or less, or
    // one not shorter than the storm, gives the whole storm's mean, which is also kept in
    // m_AverageIntensity.
    float GetMaxWindowIntensity(float window);

    // 1 when the whole-minute duration is a standard duration whose flag in g_SelectedDurations is
    // set, else 0.
    int IsSelectedDuration() const;

    // Sets the pre-burst depth from a pre-burst table (one line per duration: the duration in minutes,
    // then one comma-separated depth per AEP class). The row is that of the storm's duration, at
    // least 60 minutes; the column that of its AEP. When the table has no such row (or the row no
    // value in that column) the depth stays and the duration text is added to the missing list, once,
    // entries joined by ", ".
    void LookUpPreburstDepth(const std::string& table, std::string& missing);

    // Run fields: set by every load and by every run of the storm.
    float m_ComputationStep = 0.1f;
    float m_StorageStep = 0.0f;
    int m_RunIndex = 0;       // position in the storm list of the last run; stored in the record
    float m_EndTime = 0.0f;
    float m_RunLength = 0.0f;

    // Kept in the record (and copied by CopyFrom) only.
    int m_LegacyInt = -1;
    float m_LegacyReal1 = -1.0f;
    float m_LegacyReal2 = -1.0f;
    float m_LegacyReal3 = -1.0f;

    // The design intensities (mm/h, as text) the storm was built from, indexed by IfdIntensityIndex.
    std::string m_IfdIntensities[kIfdIntensityCount];

    int m_PeakPosition = 1;         // 0 symmetrical storm, 1 the 2/3 - 1/3 distribution
    float m_Amc = 3.0f;             // antecedent moisture condition
    float m_PreburstDepth = 0.0f;   // rain before the burst (mm)
    float m_PatternStep;            // length of one pattern period
    float m_Duration;
    int m_DurationMinutes;          // the duration in whole minutes
    std::string m_DurationText;     // "25 min", "1.5 hour" (ensemble storms)
    float m_AverageIntensity = 0.0f;
    int m_LegacyFlag = 0;           // kept in the record only
    std::string m_Name;
    std::string m_Description;
    std::vector<float> m_Pattern;   // value of each period
    std::string m_Ari;              // average recurrence interval in years ("100")
    std::string m_Aep;              // annual exceedance probability ("1%", "0.2EY"); set for ensemble storms
};
