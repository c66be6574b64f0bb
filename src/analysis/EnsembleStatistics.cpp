// Ensemble statistics: every element's result as the median storm (or the mean) of each ensemble of
// storms, and the ensemble whose representative value is highest as the element's worst case.

#include "analysis/EnsembleStatistics.h"

#include "analysis/Globals.h"
#include "analysis/NetworkAnalysis.h"
#include "app/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/SharedSeries.h"
#include "rainfall/Globals.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Pit.h"

#include <algorithm>
#include <utility>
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

constexpr float kNotFormed = -999.0f;

bool LiteModel() { return g_UnsteadyHydraulics && g_LiteHydraulics; }
bool IsChannel(const cadshape& e) { return e.m_Kind == kKindChannel || e.m_Kind == kKindIrregularChannel; }
// Channels, and overflow routes outside the lite model, keep a peak water level at every reach end.
bool KeepsProfile(const cadshape& e) { return IsChannel(e) || (e.m_Kind == kKindOverflowRoute && !LiteModel()); }

// Entry k of a per-storm array held as a vector; null when the array is shorter.
float* EntryOf(std::vector<float>& values, int k)
{
    return k >= 0 && static_cast<std::size_t>(k) < values.size() ? &values[static_cast<std::size_t>(k)] : nullptr;
}
// The array itself when it reaches entry c; else null.
float* Reaching(std::vector<float>& values, int c) { return EntryOf(values, c) ? values.data() : nullptr; }

// One element's part of the ensemble statistics: the per-storm arrays it holds, the value its
// ensembles are ranked by, and the worst-case entries its critical ensemble fills.
class EnsembleElement {
public:
    EnsembleElement(cadshape& e, int c) : m_Element(e), m_C(c)
    {
        if (auto* link = e.m_IsLink ? dynamic_cast<CConveyance*>(&e) : nullptr) {
            if (!link->m_PeakFlow || link->m_ResultCount <= c) return;
            m_Link = link;
            m_Route = e.m_Kind == kKindOverflowRoute ? dynamic_cast<COverflowRoute*>(link) : nullptr;
            m_Pipe = e.m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
            m_Channel = IsChannel(e) ? dynamic_cast<CIrregularChannel*>(link) : nullptr;
            const bool liteRoute = m_Route && LiteModel();
            m_Key = m_Route && link->m_LargerPeak ? link->m_LargerPeak : link->m_PeakFlow;
            m_Compared = liteRoute ? link->m_PeakOutflow : link->m_PeakFlow;
            m_StormValue = m_Compared;
            // What the mean of an ensemble gives besides the compared value.
            AddContribution(liteRoute ? link->m_PeakFlow : link->m_PeakOutflow);
            AddContribution(link->m_Volume);
            if (m_Pipe) {
                AddContribution(link->m_MaxUpstreamLevels);
                AddContribution(link->m_MaxDownstreamLevels);
            }
            if (m_Route && !liteRoute) {
                AddContribution(link->m_Velocity);
                AddContribution(link->m_Depth);
                AddContribution(link->m_DepthVelocity);
            }
            if (m_Channel) AddContribution(link->m_Velocity);
        } else if (auto* catchment = e.m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(&e) : nullptr) {
            m_Key = Reaching(catchment->m_PeakTotalFlow, c);
            m_Compared = m_StormValue = m_Key;
            AddContribution(Reaching(catchment->m_PeakGrassedFlow, c));
            AddContribution(Reaching(catchment->m_PeakPavedFlow, c));
        } else if (auto* node = e.m_IsNode ? dynamic_cast<Node*>(&e) : nullptr) {
            m_Node = node;
            m_Key = Reaching(node->m_HighestLevelPerStorm, c);
            m_Compared = m_StormValue = m_Key;
            m_Hgl = Reaching(node->m_SecondValuePerStorm, c);
            m_Pit = e.m_Kind == kKindPit ? dynamic_cast<CPit*>(node) : nullptr;
            if (m_Pit && m_Pit->m_PitKind == CPit::kSag) m_Ponding = Reaching(m_Pit->m_PeakPondingDepth, c);
            // Nodes take the mean of their outlet grade line and ponding as a lower bound only.
            if (e.m_Kind == kKindBridge || e.m_Kind == kKindDetentionBasin) AddContribution(m_Hgl, true);
            AddContribution(m_Ponding, true);
        }
    }

    bool HasResults() const { return m_Key != nullptr; }
    const float* Key() const { return m_Key; }

    // Every worst-case entry back to "not formed", no critical storm yet.
    void Reset()
    {
        const int c = m_C;
        m_Element.m_MarkedStorms.RemoveAll();
        m_Element.m_CriticalStormIndex = 0;
        CriticalDuration().clear();
        if (m_Link) {
            // The peak profile is formed again from the storms' own profiles, which a run with
            // working copies keeps; a run of one storm after the other keeps no profile per storm,
            // and its link keeps the one the run left.
            if (m_Link->m_MaxLevels && !m_Link->m_StormPeakProfiles.empty())
                std::fill(m_Link->m_MaxLevels, m_Link->m_MaxLevels + m_Link->m_ReachCount + 1, kNotFormed);
            for (float* values : {m_Link->m_PeakFlow, m_Link->m_PeakOutflow, m_Link->m_Volume})
                if (values) values[c] = kNotFormed;
            if (m_Pipe)
                for (float* values : {m_Link->m_MaxUpstreamLevels, m_Link->m_MaxDownstreamLevels})
                    if (values) values[c] = kNotFormed;
            if (m_Route) {
                m_Route->m_Unsafe = 0;
                m_Route->PrepareForRun(nullptr);
                for (float* values : {m_Link->m_Velocity, m_Link->m_DepthVelocity, m_Link->m_Depth, m_Link->m_LargerPeak})
                    if (values) values[c] = kNotFormed;
            }
            return;
        }
        m_Key[c] = kNotFormed;
        for (const Contribution& contribution : m_Contributions) contribution.values[c] = kNotFormed;
        if (m_Hgl) m_Hgl[c] = kNotFormed;
        if (m_Ponding) m_Ponding[c] = kNotFormed;
    }

    // One ensemble: its representative storm joins the median-storm list; with the procedures that
    // rank the ensembles, a higher representative value makes it the critical ensemble.
    void TakeEnsemble(const CSortedEnsembleList& ensemble, bool rankEnsembles, bool meanMode)
    {
        const int c = m_C;
        const bool analysis = g_RunMode != 0;
        const bool profile = analysis && m_Link && m_Link->m_MaxLevels && KeepsProfile(m_Element);
        const int points = m_Link ? m_Link->m_ReachCount + 1 : 0;
        std::vector<float> sums(m_Contributions.size(), 0.0f);
        std::vector<float> profileSum(profile ? static_cast<std::size_t>(points) : 0u, 0.0f);
        bool profileTaken = false;
        if (meanMode) {
            // Each member adds its share: the ensemble's mean, over the storms it holds.
            const float size = static_cast<float>(ensemble.GetCount());
            for (const CStorm* storm : ensemble) {
                const int r = storm->m_RunIndex;
                for (std::size_t a = 0; a < m_Contributions.size(); ++a) sums[a] += m_Contributions[a].values[r] / size;
                const std::vector<float>* stormProfile = profile ? StormProfile(r) : nullptr;
                if (stormProfile && static_cast<int>(stormProfile->size()) == points) {
                    for (int j = 0; j < points; ++j) profileSum[static_cast<std::size_t>(j)] += (*stormProfile)[static_cast<std::size_t>(j)] / size;
                    profileTaken = true;
                }
            }
        }
        float mean = 0.0f;
        float median = 0.0f;
        int medianRunIndex = 0;
        CStorm* representative = ensemble.GetMedian(mean, median, medianRunIndex);
        if (!representative) return;
        m_Element.m_MarkedStorms.AddTail(representative);
        if (!rankEnsembles) return;
        const float v = meanMode ? mean : median;
        if (!(v > m_Compared[c])) return;
        CriticalDuration() = representative->m_DurationText;
        m_Compared[c] = v;
        // The ensemble's means (a median storm gives none: its own results follow with the critical
        // storm).
        if (meanMode) {
            for (std::size_t a = 0; a < m_Contributions.size(); ++a) {
                float& entry = m_Contributions[a].values[c];
                entry = m_Contributions[a].lowerBound ? std::max(entry, sums[a]) : sums[a];
            }
        }
        if (profileTaken) std::copy(profileSum.begin(), profileSum.end(), m_Link->m_MaxLevels);
        if (m_Route) {
            ComputeRoutePeaks();
            if (m_Link->m_LargerPeak) m_Link->m_LargerPeak[c] = std::max(m_Link->m_PeakFlow[c], m_Link->m_PeakOutflow[c]);
        }
    }

    // The critical storm: the representative storm of the critical ensemble (or, with the older
    // procedures, the highest of the representative storms); the worst-case entries take its results.
    void ChooseCriticalStorm(bool onlyCriticalDuration)
    {
        const int c = m_C;
        const bool analysis = g_RunMode != 0;
        const bool lite = LiteModel();
        float highest = -9999.0f;
        for (CStorm* storm : m_Element.m_MarkedStorms) {
            if (onlyCriticalDuration && storm->m_DurationText != CriticalDuration()) continue;
            const int r = storm->m_RunIndex;
            if (r < 0 || r >= c || !(m_StormValue[r] > highest)) continue;
            highest = m_StormValue[r];
            CriticalStorm() = storm;
            m_Element.m_CriticalStormIndex = r;
            if (m_Link) {
                m_Link->m_PeakFlow[c] = m_Link->m_PeakFlow[r];
                RaiseTo(m_Link->m_Volume, r);
                RaiseTo(m_Link->m_PeakOutflow, r);
                if (m_Route && lite) {
                    RaiseTo(m_Link->m_Depth, r);
                    RaiseTo(m_Link->m_DepthVelocity, r);
                    RaiseTo(m_Link->m_Velocity, r);
                    ComputeRoutePeaks();
                }
                if (analysis && KeepsProfile(m_Element)) {
                    const std::vector<float>* stormProfile = StormProfile(r);
                    if (stormProfile && m_Link->m_MaxLevels &&
                        static_cast<int>(stormProfile->size()) == m_Link->m_ReachCount + 1)
                        std::copy(stormProfile->begin(), stormProfile->end(), m_Link->m_MaxLevels);
                    if (m_Route) {
                        RaiseTo(m_Link->m_Depth, r);
                        RaiseTo(m_Link->m_DepthVelocity, r);
                        RaiseTo(m_Link->m_Velocity, r);
                    }
                    if (m_Channel) RaiseTo(m_Link->m_Velocity, r);
                }
                if (m_Route && m_Link->m_LargerPeak)
                    m_Link->m_LargerPeak[c] = std::max(m_Link->m_PeakFlow[c], m_Link->m_PeakOutflow[c]);
                if (m_Pipe) {
                    // The grade lines: the highest of the representative storms.
                    for (float* values : {m_Link->m_MaxUpstreamLevels, m_Link->m_MaxDownstreamLevels}) {
                        if (!values) continue;
                        float level = -9999.0f;
                        for (const CStorm* marked : m_Element.m_MarkedStorms)
                            if (marked->m_RunIndex >= 0 && marked->m_RunIndex < c)
                                level = std::max(level, values[marked->m_RunIndex]);
                        values[c] = level;
                    }
                }
            } else if (!m_Node) {
                // A sub-catchment: every entry from the critical storm.
                m_Key[c] = m_Key[r];
                for (const Contribution& contribution : m_Contributions) contribution.values[c] = contribution.values[r];
            } else {
                m_Key[c] = m_Key[r];
                if (m_Hgl) m_Hgl[c] = std::max(m_Hgl[c], m_Hgl[r]);
                if (m_Ponding) m_Ponding[c] = std::max(m_Ponding[c], m_Ponding[r]);
                // The pit's verdicts are those of the storm that represents it.
                if (m_Pit && r < static_cast<int>(m_Pit->m_StormVerdicts.size()) && !m_Pit->BoltDownLid()) {
                    m_Pit->m_CapacityLimited = m_Pit->m_StormVerdicts[static_cast<std::size_t>(r)].capacityLimited;
                    m_Pit->m_SurfaceOverflow = m_Pit->m_StormVerdicts[static_cast<std::size_t>(r)].surfaceOverflow;
                }
            }
        }
        auto* basin = m_Element.m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(&m_Element) : nullptr;
        if (basin && m_Key[c] > -998.0f)
            basin->m_PeakVolume = basin->VolumeAtLevel(m_Key[c], g_UnsteadyHydraulics ? 0 : 1);
    }

private:
    struct Contribution {
        float* values;
        bool lowerBound;   // the worst case is at least the ensemble's mean, not set to it
    };
    void AddContribution(float* values, bool lowerBound = false)
    {
        if (values) m_Contributions.push_back({values, lowerBound});
    }
    // The peak profile of storm r's working copy, kept by the link after a run with copies; null
    // when there is none.
    const std::vector<float>* StormProfile(int r) const
    {
        if (!m_Link || r < 0 || static_cast<std::size_t>(r) >= m_Link->m_StormPeakProfiles.size()) return nullptr;
        const std::vector<float>& profile = m_Link->m_StormPeakProfiles[static_cast<std::size_t>(r)];
        return profile.empty() ? nullptr : &profile;
    }
    void RaiseTo(float* values, int r) const
    {
        if (values) values[m_C] = std::max(values[m_C], values[r]);
    }
    void ComputeRoutePeaks() const
    {
        float flow1 = 0.0f, flow2 = 0.0f, depth = 0.0f, velocity = 0.0f, depthVelocity = 0.0f;
        double width = 0.0;
        m_Route->ComputePeakResults(flow1, flow2, depth, velocity, depthVelocity, width);
    }
    std::string& CriticalDuration() const
    {
        return g_RunStormSet == 2 ? m_Element.m_CriticalDurationMinor : m_Element.m_CriticalDurationMajor;
    }
    CStorm*& CriticalStorm() const
    {
        return g_RunStormSet == 2 ? m_Element.m_CriticalStormMinor : m_Element.m_CriticalStormMajor;
    }

    cadshape& m_Element;
    const int m_C;
    CConveyance* m_Link = nullptr;
    COverflowRoute* m_Route = nullptr;
    CPipe* m_Pipe = nullptr;
    CIrregularChannel* m_Channel = nullptr;
    Node* m_Node = nullptr;
    CPit* m_Pit = nullptr;
    float* m_Key = nullptr;          // ranks the storms of an ensemble
    float* m_Compared = nullptr;     // the worst-case entry a higher ensemble value replaces
    float* m_StormValue = nullptr;   // ranks the representative storms for the critical storm
    float* m_Hgl = nullptr;
    float* m_Ponding = nullptr;
    std::vector<Contribution> m_Contributions;
};

// The level a channel's or route's peak profile reaches at least at its downstream end; false when
// its downstream node gives none.
bool DownstreamLevel(const CConveyance& link, int c, float& level)
{
    Node* down = link.m_DownstreamNode;
    if (!down) return false;
    if (IsChannel(link)) {
        const float* entry = EntryOf(down->m_HighestLevelPerStorm, c);
        if (!entry) return false;
        level = *entry;
        return true;
    }
    if (auto* pit = down->m_Kind == kKindPit ? dynamic_cast<CPit*>(down) : nullptr) {
        const float* depth = pit->m_PitKind == CPit::kSag ? EntryOf(pit->m_PeakPondingDepth, c) : nullptr;
        if (!depth) return false;
        level = pit->SurfaceLevelForRun() + *depth;
        return true;
    }
    if (down->m_Kind == kKindDetentionBasin || down->m_Kind == kKindHeadwall) {
        const float* entry = EntryOf(down->m_HighestLevelPerStorm, c);
        if (!entry) return false;
        level = *entry;
        return true;
    }
    return false;
}

// The peak profiles stand at least at the level below them. A link that carried next to nothing
// takes its critical storm from the node whose level it shows.
void RaiseProfilesToTheLevelBelow(int c)
{
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        auto* link = KeepsProfile(*e) ? dynamic_cast<CConveyance*>(e) : nullptr;
        float level = 0.0f;
        if (!link || !link->m_MaxLevels || !DownstreamLevel(*link, c, level)) continue;
        const float* flows = e->m_Kind == kKindOverflowRoute ? link->m_PeakOutflow : link->m_PeakFlow;
        const float flow = flows && c < link->m_ResultCount ? flows[c] : 0.0f;
        bool raised = false;
        for (int j = 0; j <= link->m_ReachCount; ++j) {
            if (link->m_MaxLevels[j] < level) {
                link->m_MaxLevels[j] = level;
                raised = true;
            }
        }
        if (raised && flow < 0.001f) {
            Node* down = link->m_DownstreamNode;
            link->m_CriticalStormIndex = down->m_CriticalStormIndex;
            if (g_RunStormSet == 2)
                link->m_CriticalStormMinor = down->m_CriticalStormMinor;
            else
                link->m_CriticalStormMajor = down->m_CriticalStormMajor;
        }
    }
}

} // namespace

void ComputeEnsembleStatistics(CNetworkAnalysis&)
{
    const int c = g_RunStormCount;
    if (c <= 0) return;
    std::vector<CStorm*> storms;
    for (CStorm* storm : g_RunStorms) storms.push_back(storm);
    const bool meanMode = g_EnsembleResultKind == 1;
    // From 2018.09 the ensembles are ranked by their representative value, and the critical storm is
    // the representative storm of the critical ensemble; before, the highest representative storm.
    const bool rankEnsembles = g_ProceduresVersion > 2018.08;
    const bool onlyCriticalDuration = rankEnsembles && g_StormSelectionMode == 0;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        EnsembleElement element(*e, c);
        if (!element.HasResults()) continue;
        element.Reset();
        std::vector<bool> grouped(storms.size(), false);
        std::size_t done = 0;
        while (done < storms.size()) {
            // One ensemble: the ungrouped storms of the first ungrouped storm's AEP and duration.
            CSortedEnsembleList ensemble(element.Key());
            std::size_t first = 0;
            while (grouped[first]) ++first;
            const std::string aep = storms[first]->m_Aep;
            const std::string duration = storms[first]->m_DurationText;
            for (std::size_t k = first; k < storms.size(); ++k) {
                if (grouped[k] || storms[k]->m_Aep != aep || storms[k]->m_DurationText != duration) continue;
                grouped[k] = true;
                ++done;
                ensemble.InsertSorted(storms[k]);
            }
            element.TakeEnsemble(ensemble, rankEnsembles, meanMode);
        }
        element.ChooseCriticalStorm(onlyCriticalDuration);
    }
    RaiseProfilesToTheLevelBelow(c);
    ComputeRoutePeakResults();
    // Marker flags: the first storm of every full block of ten run storms.
    int index = 0;
    for (CStorm* storm : g_RunStorms) storm->m_LegacyFlag = 0;
    const int blocks = c / 10;
    for (CStorm* storm : g_RunStorms) {
        if (index % 10 == 0 && index / 10 < blocks) storm->m_LegacyFlag = 1;
        ++index;
    }
    ReportBasinsThatFailedToConverge();
    RecomputePipeGradeLines(c);
}

namespace {

// The entry of storm runIndex in a list of per-step arrays of the element worked on for it: entry
// runIndex of the element's own list, or the one entry of a working copy's. Freed and left empty
// in place (entry k stays storm k); a current pointer to it forgets it.
void FreeStormEntry(CSafePtrList<float>& list, bool ownList, int runIndex, std::initializer_list<float**> current)
{
    POSITION position = ownList ? list.FindIndex(runIndex) : list.GetTailPosition();
    if (!position) return;
    float* series = list.GetAt(position);
    if (!series) return;
    for (float** pointer : current)
        if (*pointer == series) *pointer = nullptr;
    list.SetAt(position, nullptr);
    DeleteSeries(series);
}

// The value by which ComputeEnsembleStatistics ranks the storms of an ensemble for the element,
// read from the element worked on for storm r; false when the element keeps none.
bool EnsembleKey(cadshape& e, int r, int c, float& value)
{
    if (auto* link = e.m_IsLink ? dynamic_cast<CConveyance*>(&e) : nullptr) {
        if (!link->m_PeakFlow || link->m_ResultCount <= c) return false;
        value = link->m_PeakFlow[r];
        // A route ranks by the larger of its peak flow and its peak routed flow.
        if (e.m_Kind == kKindOverflowRoute && link->m_LargerPeak && link->m_PeakOutflow)
            value = std::max(link->m_PeakFlow[r], link->m_PeakOutflow[r]);
        return true;
    }
    if (auto* catchment = e.m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(&e) : nullptr) {
        if (catchment->m_PeakTotalFlow.size() <= static_cast<std::size_t>(c)) return false;
        value = catchment->m_PeakTotalFlow[static_cast<std::size_t>(r)];
        return true;
    }
    if (auto* node = e.m_IsNode ? dynamic_cast<Node*>(&e) : nullptr) {
        if (node->m_HighestLevelPerStorm.size() <= static_cast<std::size_t>(c)) return false;
        value = node->m_HighestLevelPerStorm[static_cast<std::size_t>(r)];
        return true;
    }
    return false;
}

// Frees every per-step series that the element worked on for storm r holds of that storm.
void FreeStormSeries(cadshape& master, int r)
{
    cadshape* e = WorkingElement(&master, r);
    if (!e) return;
    const bool own = e == &master;
    FreeStormEntry(e->m_StormSeries, own, r, {&e->m_CurrentSeries});
    if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr)
        FreeStormEntry(catchment->m_SecondRunoff, own, r, {&catchment->m_CurrentSecondRunoff});
    if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
        FreeStormEntry(link->m_SecondSeriesPerStorm, own, r, {&link->m_CurrentSecondSeries});
        FreeStormEntry(link->m_LevelSeriesPerStorm, own, r, {&link->m_CurrentLevelSeries});
    }
    if (auto* route = dynamic_cast<COverflowRoute*>(e)) {
        FreeStormEntry(route->m_OutflowSeriesPerStorm, own, r, {&route->m_CurrentOutflowSeries});
        FreeStormEntry(route->m_PitOverflowSeriesPerStorm, own, r, {&route->m_CurrentPitOverflowSeries});
    }
    if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
        FreeStormEntry(node->m_LevelSeriesPerStorm, own, r, {&node->m_LevelSeries});
        FreeStormEntry(node->m_SeriesBPerStorm, own, r, {&node->m_SeriesB});
        FreeStormEntry(node->m_SeriesCPerStorm, own, r, {&node->m_SeriesC});
    }
}

} // namespace

void FreeUnrepresentedStormSeries(const std::vector<int>& members)
{
    const int c = g_RunStormCount;
    if (members.empty() || !g_ShapeList) return;
    std::vector<CStorm*> storms;
    for (CStorm* storm : g_RunStorms) storms.push_back(storm);
    std::vector<float> keys(static_cast<std::size_t>(c) + 1, 0.0f);
    for (cadshape* master = g_ShapeList->GetHead(); master; master = master->m_Next) {
        bool ranked = true;
        for (int r : members) {
            cadshape* e = WorkingElement(master, r);
            if (!e || r < 0 || r >= c || !EnsembleKey(*e, r, c, keys[static_cast<std::size_t>(r)])) ranked = false;
        }
        // An element without per-storm values keeps every storm's series.
        if (!ranked) continue;
        CSortedEnsembleList ensemble(keys.data());
        for (int r : members) ensemble.InsertSorted(storms[static_cast<std::size_t>(r)]);
        float mean = 0.0f;
        float median = 0.0f;
        int medianRunIndex = -1;
        const CStorm* representative = ensemble.GetMedian(mean, median, medianRunIndex);
        for (int r : members)
            if (!representative || r != representative->m_RunIndex) FreeStormSeries(*master, r);
    }
}

CEnsembleSeriesKeeper::CEnsembleSeriesKeeper()
{
    std::vector<const CStorm*> storms;
    for (const CStorm* storm : g_RunStorms) storms.push_back(storm);
    m_EnsembleOf.assign(storms.size(), -1);
    // The ensembles as ComputeEnsembleStatistics groups them: the same AEP text and duration text.
    for (std::size_t k = 0; k < storms.size(); ++k) {
        if (m_EnsembleOf[k] >= 0) continue;
        const int ensemble = static_cast<int>(m_Members.size());
        m_Members.emplace_back();
        for (std::size_t j = k; j < storms.size(); ++j)
            if (m_EnsembleOf[j] < 0 && storms[j]->m_Aep == storms[k]->m_Aep &&
                storms[j]->m_DurationText == storms[k]->m_DurationText) {
                m_EnsembleOf[j] = ensemble;
                m_Members.back().push_back(static_cast<int>(j));
            }
    }
    m_Running = std::make_unique<std::atomic<int>[]>(m_Members.size());
    for (std::size_t e = 0; e < m_Members.size(); ++e) m_Running[e] = static_cast<int>(m_Members[e].size());
}

void CEnsembleSeriesKeeper::StormDone(int runIndex)
{
    if (runIndex < 0 || static_cast<std::size_t>(runIndex) >= m_EnsembleOf.size()) return;
    const int ensemble = m_EnsembleOf[static_cast<std::size_t>(runIndex)];
    if (m_Running[ensemble].fetch_sub(1) == 1) FreeUnrepresentedStormSeries(m_Members[static_cast<std::size_t>(ensemble)]);
}
