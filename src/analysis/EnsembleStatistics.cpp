// Ensemble statistics: every element's result as the median storm (or the mean) of each ensemble of
// storms, and the ensemble whose representative value is highest as the element's worst case.

#include "analysis/EnsembleStatistics.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Globals.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/Pit.h"

#include <algorithm>
#include <vector>

float CSortedEnsembleList::ValueOf(const CStorm* storm) const
{
    return m_Values && storm ? m_Values[storm->m_RunIndex] : 0.0f;
}

void CSortedEnsembleList::InsertSorted(CStorm* storm)
{
    const float value = ValueOf(storm);
    for (POSITION p = GetTailPosition(); p;) {
        POSITION at = p;
        const CStorm* listed = GetPrev(p);
        if (ValueOf(listed) < value) {
            InsertAfter(at, storm);
            return;
        }
    }
    AddHead(storm);
}

CStorm* CSortedEnsembleList::GetMedian(float& mean, float& median, int& medianRunIndex) const
{
    const int n = GetCount();
    if (n == 0) return nullptr;
    if (n == 1) {
        CStorm* storm = GetHead();
        mean = median = ValueOf(storm);
        medianRunIndex = storm->m_RunIndex;
        return storm;
    }
    CStorm* result = nullptr;
    double sum = 0.0;
    float noted = 0.0f;
    int position = 0;
    for (CStorm* storm : *this) {
        const float value = ValueOf(storm);
        sum += value;
        if (position == n / 2 - 1) noted = value;
        if (position == n / 2) {
            median = n % 2 ? value : (value + noted) / 2.0f;
            medianRunIndex = storm->m_RunIndex;
            result = storm;
        }
        ++position;
    }
    // The mean divides by the ensemble's own size.
    mean = static_cast<float>(sum / n);
    if (g_BetaFeatures) {
        const float target = g_EnsembleResultKind == 1 ? mean : median;
        float closest = 999999.0f;
        for (CStorm* storm : *this) {
            const float value = ValueOf(storm);
            if (value >= target && value - target < closest) {
                closest = value - target;
                result = storm;
            }
        }
        medianRunIndex = result->m_RunIndex;
    }
    return result;
}

namespace {

// The element's key values and the arrays that the worst case of its critical ensemble fills.
struct ElementValues {
    float* key = nullptr;                 // indexed by run index; entry c is the worst case
    std::vector<float*> others;           // further per-storm arrays averaged in mean mode
};

ElementValues ValuesOf(cadshape& e)
{
    ElementValues v;
    if (auto* link = e.m_IsLink ? dynamic_cast<CConveyance*>(&e) : nullptr) {
        if (!link->m_PeakFlow) return v;
        v.key = link->m_PeakFlow;
        for (float* a : {link->m_PeakOutflow, link->m_Volume, link->m_MaxUpstreamLevels, link->m_MaxDownstreamLevels})
            if (a) v.others.push_back(a);
    } else if (auto* catchment = e.m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(&e) : nullptr) {
        if (catchment->m_PeakTotalFlow.empty()) return v;
        v.key = catchment->m_PeakTotalFlow.data();
        v.others = {catchment->m_PeakPavedFlow.data(), catchment->m_PeakGrassedFlow.data()};
    } else if (auto* node = e.m_IsNode ? dynamic_cast<Node*>(&e) : nullptr) {
        if (node->m_HighestLevelPerStorm.empty()) return v;
        v.key = node->m_HighestLevelPerStorm.data();
        v.others = {node->m_SecondValuePerStorm.data()};
    }
    return v;
}

} // namespace

void ComputeEnsembleStatistics(CNetworkAnalysis&)
{
    const int c = g_RunStormCount;
    if (c <= 0) return;
    std::vector<CStorm*> storms;
    for (CStorm* storm : g_RunStorms) storms.push_back(storm);
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        ElementValues values = ValuesOf(*e);
        if (!values.key) continue;
        e->m_CriticalStormIndex = 0;
        e->m_MarkedStorms.RemoveAll();
        values.key[c] = -999.0f;
        for (float* a : values.others) a[c] = -999.0f;
        std::vector<bool> grouped(storms.size(), false);
        float best = -9999.0f;
        std::size_t done = 0;
        while (done < storms.size()) {
            CSortedEnsembleList ensemble(values.key);
            std::size_t first = 0;
            while (grouped[first]) ++first;
            const std::string aep = storms[first]->m_Aep;
            const std::string duration = storms[first]->m_DurationText;
            std::vector<float> sums(values.others.size(), 0.0f);
            float keySum = 0.0f;
            for (std::size_t k = first; k < storms.size(); ++k) {
                if (grouped[k] || storms[k]->m_Aep != aep || storms[k]->m_DurationText != duration) continue;
                grouped[k] = true;
                ++done;
                ensemble.InsertSorted(storms[k]);
            }
            // Mean mode: each member contributes its values divided by the ensemble's size.
            const float size = static_cast<float>(ensemble.GetCount());
            for (CStorm* storm : ensemble) {
                keySum += values.key[storm->m_RunIndex] / size;
                for (std::size_t a = 0; a < values.others.size(); ++a)
                    sums[a] += values.others[a][storm->m_RunIndex] / size;
            }
            float mean = 0.0f;
            float median = 0.0f;
            int medianRunIndex = 0;
            CStorm* representative = ensemble.GetMedian(mean, median, medianRunIndex);
            if (!representative) continue;
            e->m_MarkedStorms.AddTail(representative);
            const float v = g_EnsembleResultKind == 1 ? mean : median;
            if (v > best) {
                best = v;
                values.key[c] = v;
                e->m_CriticalStormIndex = medianRunIndex;
                std::string& critical = g_RunStormSet == 2 ? e->m_CriticalDurationMinor : e->m_CriticalDurationMajor;
                critical = representative->m_DurationText;
                (g_RunStormSet == 2 ? e->m_CriticalStormMinor : e->m_CriticalStormMajor) = representative;
                for (std::size_t a = 0; a < values.others.size(); ++a)
                    values.others[a][c] = g_EnsembleResultKind == 1 ? sums[a] : values.others[a][medianRunIndex];
            }
        }
    }
    // Marker flags: the first storm of every full block of ten run storms.
    int index = 0;
    for (CStorm* storm : g_RunStorms) storm->m_LegacyFlag = 0;
    const int blocks = c / 10;
    for (CStorm* storm : g_RunStorms) {
        if (index % 10 == 0 && index / 10 < blocks) storm->m_LegacyFlag = 1;
        ++index;
    }
}
