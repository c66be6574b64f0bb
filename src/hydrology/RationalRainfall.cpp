// The design rainfall of the Rational Method models under the 1987 IFD data, as the rainfall dialog
// shows and returns it.

#include "app/EntryChecks.h"
#include "hydrology/LossModel.h"
#include "hydrology/RationalRainfallData.h"
#include "platform/Text.h"

namespace {

// Points into the model's own fields, so filling and storing share one mapping. The intensities
// must stand in the same order as the dialog's texts.
struct Column {
    float* ari;
    float* intensity[kRationalIntensityCount];
};

Column MinorColumn(CLossModel& m)
{
    return {&m.m_MinorAri, {&m.m_MinorIntensity6Min, &m.m_MinorIntensity1Hour, &m.m_MinorIntensity12Hour, &m.m_MinorIntensity72Hour}};
}

Column MajorColumn(CLossModel& m)
{
    return {&m.m_MajorAri, {&m.m_MajorIntensity6Min, &m.m_MajorIntensity1Hour, &m.m_MajorIntensity12Hour, &m.m_MajorIntensity72Hour}};
}

// Six significant digits at most, so a value with more is rounded once its text is stored back.
std::string Number(float value) { return Format("%g", static_cast<double>(value)); }

void FillColumn(const Column& column, std::string& ari, std::string* intensities)
{
    // The caller's texts stay as they were when the column has no ARI.
    if (*column.ari <= -0.999f) return;
    ari = Number(*column.ari);
    if (*column.intensity[0] <= 0.0f) return;
    for (int i = 0; i < kRationalIntensityCount; ++i) intensities[i] = Number(*column.intensity[i]);
}

void StoreColumn(const Column& column, const std::string& ari, const std::string* intensities)
{
    // An empty ARI text cannot clear a column: the model keeps its former ARI and intensities.
    // With an ARI present, all four intensities are overwritten.
    if (ari.empty()) return;
    *column.ari = static_cast<float>(TextToDouble(ari));
    for (int i = 0; i < kRationalIntensityCount; ++i) *column.intensity[i] = static_cast<float>(TextToDouble(intensities[i]));
}

} // namespace

void FillRationalRainfall(CRatRainfallData& data, const CLossModel& model)
{
    // The cast only lets the column helpers serve both directions; FillColumn reads through the
    // pointers and writes none of them.
    auto& m = const_cast<CLossModel&>(model);
    FillColumn(MinorColumn(m), data.m_MinorAri, data.m_Minor);
    FillColumn(MajorColumn(m), data.m_MajorAri, data.m_Major);
}

void StoreRationalRainfall(const CRatRainfallData& data, CLossModel& model)
{
    StoreColumn(MinorColumn(model), data.m_MinorAri, data.m_Minor);
    StoreColumn(MajorColumn(model), data.m_MajorAri, data.m_Major);
}
