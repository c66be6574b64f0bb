#pragma once
// What "Rainfall Data for Rational Method" (CRatRainfallDlg) exchanges with the rainfall-data
// command: the ARIs and design intensities of the minor and major storms of the default Rational
// Method model under the 1987 IFD data, as texts.

#include "platform/Services.h"

#include <string>

class CLossModel;

// The intensities of a column, in order: 6 minutes, 1 hour, 12 hours, 72 hours (mm/h).
inline constexpr int kRationalIntensityCount = 4;

class CRatRainfallData : public CDialogData {
public:
    std::string m_MinorAri, m_MajorAri;                // years
    std::string m_Minor[kRationalIntensityCount];
    std::string m_Major[kRationalIntensityCount];
    int m_IfdChoice = 1;                               // 0 "Use current BOM IFDs", 1 "Use 1987 IFDs"
    int m_Changed = 0;
};

// The texts of the model: a column's ARI ("%g") when it is above -0.999, and its four intensities
// when also its 6-minute intensity is positive.
void FillRationalRainfall(CRatRainfallData& data, const CLossModel& model);
// Each column whose ARI text is not empty back into the model.
void StoreRationalRainfall(const CRatRainfallData& data, CLossModel& model);
