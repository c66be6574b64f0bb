#pragma once
// Ensembles of storms: the storms of one AEP and one duration, kept in ascending order of a per-storm
// value, with their mean and median; and the critical ensemble of every element after an ensemble
// run.

#include "platform/SafePtrList.h"

#include <atomic>
#include <memory>
#include <vector>

class CNetworkAnalysis;
class CStorm;

class CSortedEnsembleList : public CSafePtrList<CStorm> {
public:
    // values: the per-storm values (indexed by run index) by which the list is ordered; not owned.
    explicit CSortedEnsembleList(const float* values = nullptr) : m_Values(values) {}

    // Inserts the storm after the last listed storm whose value is smaller (at the head when none
    // is): a storm of equal value goes before the ones already listed.
    void InsertSorted(CStorm* storm);
    // Mean and median of the listed storms' values and the storm that represents the ensemble (the
    // median storm; for an even count the upper of the two middle storms). Null for an empty list.
    CStorm* GetMedian(float& mean, float& median, int& medianRunIndex) const;

    const float* m_Values = nullptr;

private:
    float ValueOf(const CStorm* storm) const;
};

// Fills the worst-case entry of every element's per-storm result arrays from its critical ensemble.
void ComputeEnsembleStatistics(CNetworkAnalysis& run);

// The per-step series of an ensemble run. Only each element's representative storm of every
// ensemble keeps its series after the run; as soon as the last storm of an ensemble has stored its
// results, the series of the ensemble's other storms are freed, so that a run of many storms holds
// the series of the storms still running and of the representative storms only. The choice is the
// one ComputeEnsembleStatistics makes after the run, from the same per-storm values.
class CEnsembleSeriesKeeper {
public:
    // The ensembles of the run storms (g_RunStorms, g_RunStormCount).
    CEnsembleSeriesKeeper();
    // After storm runIndex has stored its results. Safe to call from the storm tasks of a parallel
    // run: the task that finishes an ensemble frees the series of that ensemble's storms, which no
    // other task touches any more.
    void StormDone(int runIndex);

private:
    std::vector<int> m_EnsembleOf;               // per run index
    std::vector<std::vector<int>> m_Members;     // run indices of each ensemble, in run order
    std::unique_ptr<std::atomic<int>[]> m_Running;  // per ensemble, its storms not done yet
};

// Frees the per-step series of every element for the storms of one ensemble (run indices, in run
// order) except the element's representative storm of it.
void FreeUnrepresentedStormSeries(const std::vector<int>& members);
