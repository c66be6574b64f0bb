#pragma once
// Ensembles of storms: the storms of one AEP and one duration, kept in ascending order of a per-storm
// value, with their mean and median; and the critical ensemble of every element after an ensemble
// run.

#include "platform/SafePtrList.h"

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
