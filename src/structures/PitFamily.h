#pragma once
// The pit data base: pit families and, within each family, pit sizes with their inlet-capacity
// tables. In the old format a pit size stands alone as a pit type and carries only the coefficients
// of two closed-form inlet relations.

#include "platform/Services.h"

#include <memory>
#include <string>
#include <vector>

class CPitSize {
public:
    CPitSize() = default;
    // Copies the texts, coefficients and tables (the copy has no next record).
    CPitSize(const CPitSize&) = default;
    CPitSize& operator=(const CPitSize&) = default;

    int GetOnGradeCount() const { return static_cast<int>(m_OnGradeFlow.size()); }
    int GetSagCount() const { return static_cast<int>(m_SagDepth.size()); }
    // No size holds only placeholder on-grade data.
    bool HasDummyOnGradeData() const { return false; }
    // Gives each table whose first x value is above 0.0001 a first point (0, 0).
    void PrependZeroPoint();

    std::string m_Comment;
    std::vector<float> m_OnGradeFlow;      // approach flow, m3/s
    std::vector<float> m_OnGradeCaptured;  // captured flow, m3/s
    std::vector<float> m_SagDepth;         // ponded depth, m
    std::vector<float> m_SagCapacity;      // capacity, m3/s
    float m_CAP1 = 0.0f, m_CAP2 = 0.0f, m_CAP3 = 0.0f, m_CAP4 = 0.0f;
    float m_VCAP1 = 0.0f, m_VCAP2 = 0.0f, m_VCAP3 = 0.0f;
    std::string m_Name;
};

class CPitFamily {
public:
    CPitFamily() = default;

    int GetSizeCount() const { return static_cast<int>(m_Sizes.size()); }
    CPitSize* GetSize(int position) const;
    void AppendSize(std::unique_ptr<CPitSize> size);
    // Destroys the size; returns the size now in front of the gap (the new first size when the first
    // was removed), null for a null size or an empty family.
    CPitSize* RemoveSize(CPitSize* size);

    std::string m_Name;
    std::string m_Alias;  // the imported family name this family stands in for during imports; not stored
    std::vector<std::unique_ptr<CPitSize>> m_Sizes;
};

// The data of the pit data base dialog in the old pit format ("CPitDataBase"): the list of old pit
// types it edits (g_OldPitTypeList).
class COldPitDataBaseData : public CDialogData {
public:
    std::vector<std::unique_ptr<CPitSize>>* m_OldPitTypes = nullptr;
};
