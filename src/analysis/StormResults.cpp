// The results of one storm (its entry of every per-storm result array), the thinning of its step
// arrays to the storage step, and the worst case over the storms of a run of individual storms.

#include "analysis/NetworkAnalysis.h"

#include "analysis/Globals.h"
#include "analysis/RunSeries.h"
#include "app/Globals.h"
#include "conveyance/IrregularChannel.h"
#include "conveyance/Pipe.h"
#include "hydrology/Catchment.h"
#include "model/Conveyance.h"
#include "model/Globals.h"
#include "model/Node.h"
#include "model/Shapelist.h"
#include "overflow/OverflowRoute.h"
#include "platform/Text.h"
#include "rainfall/Storm.h"
#include "structures/DetentionBasin.h"
#include "structures/Headwall.h"
#include "structures/Pit.h"

#include <algorithm>
#include <vector>

namespace {

// A per-storm result, -9999 where the array has no such entry.
float PeakAt(const std::vector<float>& values, int k)
{
    return k >= 0 && static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)] : -9999.0f;
}

float& Entry(std::vector<float>& values, int k)
{
    thread_local float scratch;
    if (k < 0 || static_cast<std::size_t>(k) >= values.size()) return scratch = 0.0f;
    return values[static_cast<std::size_t>(k)];
}

bool HasEntry(const float* values, const CConveyance& link, int k) { return values && k >= 0 && k < link.m_ResultCount; }

// Thins one per-step array in place: value i becomes old value d × i − 1 (value 0 stays).
void Thin(float* series, int d, int count, int width = 1)
{
    if (!series || d <= 1) return;
    for (int i = 1; i <= count; ++i)
        std::copy(series + static_cast<std::ptrdiff_t>(d * i - 1) * width, series + static_cast<std::ptrdiff_t>(d * i) * width,
                  series + static_cast<std::ptrdiff_t>(i) * width);
}

void Thin(std::vector<float>& series, int d, int count)
{
    if (series.size() < static_cast<std::size_t>(d) * count) return;
    Thin(series.data(), d, count);
}

float* LastOf(CSafePtrList<float>& list) { return list.IsEmpty() ? nullptr : list.GetTail(); }

// The mark of a level that was not computed (the results show no level).
constexpr float kNoLevel = -9999.0f;

// A design run solves no hydraulics: its nodes' level series are not water levels, and their
// peaks are no results.
bool DesignRun() { return g_RunMode == 0; }

} // namespace

void CNetworkAnalysis::StoreStormResults(CStorm* storm, int runIndex, CVessaDoc*, int stepCount, int keepPipeLevels)
{
    const int r = runIndex;
    if (RationalMethodRun() || !storm) {
        const int k = stepCount - 1;
        for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
            cadshape* e = WorkingElement(master, r);
            if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
                Entry(node->m_HighestLevelPerStorm, r) = DesignRun() ? kNoLevel : SeriesAt(node->m_LevelSeries, k);
                Entry(node->m_SecondValuePerStorm, r) = DesignRun() ? kNoLevel : SeriesAt(node->m_SeriesB, k);
            } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
                Entry(catchment->m_PeakTotalFlow, r) = SeriesAt(catchment->m_CurrentSeries, k);
            } else if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
                if (!HasEntry(link->m_PeakFlow, *link, r)) continue;
                link->m_PeakFlow[r] = SeriesAt(link->m_CurrentSeries, k);
                if (link->m_Kind == kKindOverflowRoute) {
                    link->m_PeakFlow[r] = std::max(link->m_PeakFlow[r], 0.0f);
                    if (link->m_PeakOutflow) link->m_PeakOutflow[0] = link->m_PeakFlow[r];
                }
                if (auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr) {
                    link->m_MaxUpstreamLevels[r] = SeriesAt(pipe->m_RunUpstreamLevels, k);
                    link->m_MaxDownstreamLevels[r] = SeriesAt(pipe->m_RunDownstreamLevels, k);
                    const Node* up = link->m_UpstreamNode;
                    const Node* down = link->m_DownstreamNode;
                    const float upLevel = up ? PeakAt(up->m_HighestLevelPerStorm, r) : 0.0f;
                    const float downLevel = down ? PeakAt(down->m_HighestLevelPerStorm, r) : 0.0f;
                    link->m_ResultTexts[0] += Format("%.3f\n", upLevel);
                    link->m_ResultTexts[1] += Format("%.3f\n", link->m_PeakFlow[r]);
                    link->m_ResultTexts[2] += Format("%.3f\n", downLevel);
                }
            }
        }
        return;
    }

    if (g_ProceduresVersion > 2018.01 && storm->m_StorageStep > storm->m_ComputationStep + 0.001f) {
        DecimateHydrographs(*storm);
        stepCount = StepCountOf(r);
    }
    const int K = stepCount - 1;
    const float dt = storm->m_ComputationStep;

    // Nodes first: the pipes' result texts read their levels.
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        auto* node = master->m_IsNode ? dynamic_cast<Node*>(WorkingElement(master, r)) : nullptr;
        if (!node) continue;
        float level = -9999.0f;
        float hgl = -9999.0f;
        for (int j = 1; j <= K - 1; ++j) {
            level = std::max(level, SeriesAt(node->m_LevelSeries, j));
            hgl = std::max(hgl, SeriesAt(node->m_SeriesB, j));
        }
        Entry(node->m_HighestLevelPerStorm, r) = DesignRun() ? kNoLevel : level;
        Entry(node->m_SecondValuePerStorm, r) = DesignRun() ? kNoLevel : hgl;
    }
    for (cadshape* master = m_Network->GetHead(); master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, r);
        if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            float total = -9999.0f;
            float second = -9999.0f;
            float rest = -9999.0f;
            for (int j = 1; j <= K - 1; ++j) {
                const float q = SeriesAt(catchment->m_CurrentSeries, j);
                const float q2 = SeriesAt(catchment->m_CurrentSecondRunoff, j);
                total = std::max(total, q);
                second = std::max(second, q2);
                rest = std::max(rest, q - q2);
            }
            Entry(catchment->m_PeakTotalFlow, r) = total;
            Entry(catchment->m_PeakGrassedFlow, r) = second;
            Entry(catchment->m_PeakPavedFlow, r) = rest;
            continue;
        }
        auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr;
        if (!link || !HasEntry(link->m_PeakFlow, *link, r)) continue;
        auto* route = dynamic_cast<COverflowRoute*>(link);
        auto* pipe = link->m_Kind == kKindPipe ? dynamic_cast<CPipe*>(link) : nullptr;
        link->m_Volume[r] = 0.0f;
        link->m_PeakFlow[r] = 0.0f;
        if (route) link->m_PeakOutflow[r] = 0.0f;
        const Node* up = link->m_UpstreamNode;
        const Node* down = link->m_DownstreamNode;
        for (int j = 1; j <= K - 1; ++j) {
            const float q = SeriesAt(link->m_CurrentSeries, j);
            link->m_PeakFlow[r] = std::max(link->m_PeakFlow[r], q);
            link->m_Volume[r] += q;
            if (route) link->m_PeakOutflow[r] = std::max(link->m_PeakOutflow[r], SeriesAt(route->m_CurrentOutflowSeries, j));
            if (!pipe || keepPipeLevels || !up || !down) continue;
            float u = SeriesAt(pipe->m_RunUpstreamLevels, j);
            const float w = SeriesAt(up->m_LevelSeries, j);
            const float c = SeriesAt(down->m_LevelSeries, j);
            int full = 0;
            const float m = pipe->ComputeInletHeadLoss(q, full, 0.0f);
            const float obvert = pipe->GetUpstreamObvert();
            const int upKind = up->m_Kind;
            if (u > w && u > c) {
                u = w - m >= c ? w - m : (c + w) * 0.5f;
            } else if ((upKind == kKindPit || upKind == kKindHeadwall) && q > 0.0f && u > obvert && u > w - m) {
                u = std::max(w - m, (w - c) / 10.0f + c);
            } else if (upKind == kKindHeadwall && q > 0.0f && u > obvert && c > u) {
                u = pipe->ComputeFrictionLoss(q) + SeriesAt(pipe->m_RunDownstreamLevels, j);
            } else if (upKind == kKindDetentionBasin && q > 0.0f) {
                const auto* basin = dynamic_cast<const CDetentionBasin*>(up);
                if (basin && basin->m_OutletType == 4) {
                    const float critical = pipe->ComputeCriticalLevel(q, pipe->m_UpstreamInvert);
                    const float normal = pipe->ComputeNormalDepth(q) + pipe->m_UpstreamInvert;
                    u = std::max(u, std::min(critical, normal));
                }
            }
            link->m_MaxUpstreamLevels[r] = std::max(link->m_MaxUpstreamLevels[r], u);
            if (obvert > u && q > 0.0f) {
                const float normal = pipe->ComputeNormalDepth(q) + pipe->m_UpstreamInvert;
                if (pipe->ComputeCriticalLevel(q, pipe->m_UpstreamInvert) > normal) {
                    u = std::max(u, normal);
                    link->m_MaxUpstreamLevels[r] = std::max(link->m_MaxUpstreamLevels[r], normal);
                }
            }
            link->m_MaxDownstreamLevels[r] = std::max(link->m_MaxDownstreamLevels[r], SeriesAt(pipe->m_RunDownstreamLevels, j));
        }
        if (pipe && up) {
            auto* upNode = const_cast<Node*>(up);
            Entry(upNode->m_SecondValuePerStorm, r) = link->m_MaxUpstreamLevels[r];
        }
        if (route && link->m_LargerPeak) link->m_LargerPeak[r] = std::max(link->m_PeakFlow[r], link->m_PeakOutflow[r]);
        link->m_Volume[r] *= dt * 60.0f;
        if (pipe) {
            const float upLevel = up ? PeakAt(up->m_HighestLevelPerStorm, r) : 0.0f;
            const float downLevel = down ? PeakAt(down->m_HighestLevelPerStorm, r) : 0.0f;
            link->m_ResultTexts[0] += Format("%.3f\n", upLevel);
            link->m_ResultTexts[1] += Format("%.3f\n", link->m_PeakFlow[r]);
            link->m_ResultTexts[2] += Format("%.3f\n", downLevel);
        }
    }
}

void DecimateHydrographs(CStorm& storm)
{
    if (g_RunMode == 0) return;
    const float dt = storm.m_ComputationStep;
    if (!(dt > 0.0f)) return;
    const int d = static_cast<int>(storm.m_StorageStep / dt + 0.001f);
    if (d < 1) return;
    const int count = static_cast<int>(storm.m_RunLength / dt + 0.999f) / d;
    const int r = storm.m_RunIndex;
    for (cadshape* master = g_ShapeList ? g_ShapeList->GetHead() : nullptr; master; master = master->m_Next) {
        cadshape* e = WorkingElement(master, r);
        if (!e) continue;
        Thin(LastOf(e->m_StormSeries), d, count);
        if (auto* catchment = dynamic_cast<CCatchment*>(e)) Thin(LastOf(catchment->m_SecondRunoff), d, count);
        if (auto* link = dynamic_cast<CConveyance*>(e)) {
            Thin(LastOf(link->m_SecondSeriesPerStorm), d, count);
            Thin(LastOf(link->m_LevelSeriesPerStorm), d, count, link->m_ReachCount + 1);
        }
        if (auto* route = dynamic_cast<COverflowRoute*>(e)) {
            Thin(LastOf(route->m_OutflowSeriesPerStorm), d, count);
            Thin(LastOf(route->m_PitOverflowSeriesPerStorm), d, count);
            route->m_RoutingLag /= d;
        }
        if (auto* pipe = dynamic_cast<CPipe*>(e)) {
            Thin(pipe->m_RunUpstreamLevels, d, count);
            Thin(pipe->m_RunDownstreamLevels, d, count);
        }
        if (auto* node = dynamic_cast<Node*>(e)) {
            Thin(LastOf(node->m_LevelSeriesPerStorm), d, count);
            Thin(LastOf(node->m_SeriesBPerStorm), d, count);
            Thin(LastOf(node->m_SeriesCPerStorm), d, count);
        }
    }
    storm.m_ComputationStep = storm.m_StorageStep;
    if (r >= 0 && static_cast<std::size_t>(r) < g_StepCounts.size()) g_StepCounts[static_cast<std::size_t>(r)] = count;
}

void SelectWorstCaseStorms()
{
    if (!g_ResultsAvailable) return;
    const int c = g_RunStormCount;
    for (cadshape* e = g_ShapeList ? g_ShapeList->GetHead() : nullptr; e; e = e->m_Next) {
        if (c < 2) {
            e->m_CriticalStormIndex = 0;
            if (auto* basin = e->m_Kind == kKindDetentionBasin ? dynamic_cast<CDetentionBasin*>(e) : nullptr)
                basin->m_PeakVolume = basin->VolumeAtLevel(PeakAt(basin->m_HighestLevelPerStorm, 0), 1);
            continue;
        }
        if (auto* link = e->m_IsLink ? dynamic_cast<CConveyance*>(e) : nullptr) {
            if (!link->m_PeakFlow || link->m_ResultCount <= c) continue;
            auto* route = dynamic_cast<COverflowRoute*>(link);
            const bool liteRoute = route && g_UnsteadyHydraulics && g_LiteHydraulics;
            float* arrays[] = {link->m_PeakFlow, link->m_Volume, link->m_PeakOutflow,
                               route ? link->m_Depth : nullptr, route ? link->m_DepthVelocity : nullptr,
                               route ? link->m_Velocity : nullptr};
            for (float* values : arrays)
                if (values) values[c] = values[0];
            int critical = 0;
            const float* key = liteRoute ? link->m_PeakOutflow : link->m_PeakFlow;
            float best = key[0];
            for (int i = 0; i < c; ++i) {
                for (float* values : arrays)
                    if (values) values[c] = std::max(values[c], values[i]);
                if (key[i] > best) {
                    best = key[i];
                    critical = i;
                }
            }
            link->m_CriticalStormIndex = critical;
            if (link->m_Kind == kKindPipe && link->m_MaxUpstreamLevels && link->m_MaxDownstreamLevels) {
                link->m_MaxUpstreamLevels[c] = link->m_MaxUpstreamLevels[0];
                link->m_MaxDownstreamLevels[c] = link->m_MaxDownstreamLevels[0];
                for (int i = 0; i < c; ++i) {
                    link->m_MaxUpstreamLevels[c] = std::max(link->m_MaxUpstreamLevels[c], link->m_MaxUpstreamLevels[i]);
                    link->m_MaxDownstreamLevels[c] = std::max(link->m_MaxDownstreamLevels[c], link->m_MaxDownstreamLevels[i]);
                }
            }
            if (route && link->m_LargerPeak) link->m_LargerPeak[c] = std::max(link->m_PeakFlow[c], link->m_PeakOutflow[c]);
            if (auto* channel = e->m_Kind == kKindChannel || e->m_Kind == kKindIrregularChannel
                                    ? dynamic_cast<CIrregularChannel*>(e)
                                    : nullptr)
                channel->m_PeakVelocity = link->m_Velocity ? link->m_Velocity[c] : channel->m_PeakVelocity;
        } else if (auto* catchment = e->m_Kind == kKindCatchment ? dynamic_cast<CCatchment*>(e) : nullptr) {
            if (catchment->m_PeakTotalFlow.size() <= static_cast<std::size_t>(c)) continue;
            int critical = 0;
            for (int i = 1; i < c; ++i)
                if (catchment->m_PeakTotalFlow[static_cast<std::size_t>(i)] >
                    catchment->m_PeakTotalFlow[static_cast<std::size_t>(critical)])
                    critical = i;
            catchment->m_CriticalStormIndex = critical;
            for (std::vector<float>* values :
                 {&catchment->m_PeakTotalFlow, &catchment->m_PeakPavedFlow, &catchment->m_PeakGrassedFlow})
                if (values->size() > static_cast<std::size_t>(c))
                    (*values)[static_cast<std::size_t>(c)] = (*values)[static_cast<std::size_t>(critical)];
        } else if (auto* node = e->m_IsNode ? dynamic_cast<Node*>(e) : nullptr) {
            if (node->m_HighestLevelPerStorm.size() <= static_cast<std::size_t>(c)) continue;
            int critical = 0;
            for (int i = 1; i < c; ++i)
                if (node->m_HighestLevelPerStorm[static_cast<std::size_t>(i)] >
                    node->m_HighestLevelPerStorm[static_cast<std::size_t>(critical)])
                    critical = i;
            node->m_CriticalStormIndex = critical;
            node->m_HighestLevelPerStorm[static_cast<std::size_t>(c)] =
                node->m_HighestLevelPerStorm[static_cast<std::size_t>(critical)];
            auto maxOver = [c](std::vector<float>& values) {
                if (values.size() <= static_cast<std::size_t>(c)) return;
                float best = values[0];
                for (int i = 1; i < c; ++i) best = std::max(best, values[static_cast<std::size_t>(i)]);
                values[static_cast<std::size_t>(c)] = best;
            };
            maxOver(node->m_SecondValuePerStorm);
            if (auto* pit = dynamic_cast<CPit*>(node); pit && pit->m_PitKind == CPit::kSag) maxOver(pit->m_PeakPondingDepth);
            if (auto* basin = dynamic_cast<CDetentionBasin*>(node))
                basin->m_PeakVolume = basin->VolumeAtLevel(node->m_HighestLevelPerStorm[static_cast<std::size_t>(c)],
                                                           g_UnsteadyHydraulics ? 0 : 1);
        }
    }
}
