#pragma once
// The model of the results summary chart: one bar per storm of the last run for one element, the
// storms of one duration grouped together with an empty slot between groups; in ensemble mode each
// group's mean and median and its median storm. The window (view/ui/ResultsSummaryChart) draws it.
//
// Groups are taken from the run's storms as found: consecutive storms with the same duration text
// form a group, whatever their number, and every per-group array is sized from the groups found.

#include "platform/DC.h"

#include <string>
#include <vector>

class cadshape;
class CStorm;

// Chart modes: flow or HGL, peak depth, peak depth × velocity.
inline constexpr int kSummaryChartFlowOrHgl = -1;
inline constexpr int kSummaryChartDepth = 8;
inline constexpr int kSummaryChartDxV = 9;

inline constexpr const char* kSummaryChartHint = "Move the cursor over a coloured bar for information on each storm";

struct SummaryChartSlot {
    float x = 0.0f;                 // the slot number
    float value = 0.0f;
    int isGap = 0;
    const CStorm* storm = nullptr;  // null for gaps and spare slots
    int group = -1;                 // the duration group of a storm's slot
};

struct SummaryChartGroup {
    int firstSlot = 0;              // the slot of the group's first storm
    int slotCount = 0;              // its storms
    float mean = 0.0f;
    float median = 0.0f;
    int medianRunIndex = -1;
    const CStorm* medianStorm = nullptr;
    std::string durationText;       // of the group's tenth storm (its last when it has fewer)
};

class CSummaryChartModel {
public:
    CSummaryChartModel(cadshape* element, int mode, float safeValue);

    // Rebuilds the slots and groups from g_RunStorms and the element's per-storm values, then the
    // axis. Every paint calls it.
    void Build();

    std::string Title() const;
    std::string YAxisTitle() const;
    // The hover text of a slot, or empty when the slot holds no storm.
    std::string HoverText(int slot) const;
    // The slot under a point of the chart control of the given size, or -1 (outside the plot, over a
    // gap or above the bar).
    int SlotAt(int x, int y, int width, int height) const;
    // The colour of a storm's bar: blue, or in ensemble mode red (the critical storm when it is its
    // group's median storm) or pink (a median storm while medians are reported).
    COLORREF BarColour(int slot) const;
    bool EnsembleMode() const;
    // Bar top in plot units (0 to 1000).
    float BarTop(int slot) const;
    // The plot x range of a group.
    float GroupStart(int group) const;
    float GroupEnd(int group) const;
    // The axis number texts and their levels.
    int AxisDivisions() const;

    cadshape* m_Element;
    int m_Mode;
    float m_SafeValue;
    std::vector<float> m_Values;            // by run index
    std::vector<SummaryChartSlot> m_Slots;  // storm count + 20 slots
    std::vector<SummaryChartGroup> m_Groups;
    float m_CriticalValue = -1.0e30f;       // the value of the element's critical storm (ensemble mode)
    float m_AxisTop = 1.0f;
    float m_AxisBottom = 0.0f;
    float m_AxisStep = 0.2f;
    float m_SlotCount = 20.0f;
    float m_BarWidth = 50.0f;
    float m_Scale = 1000.0f;

    // The axis of the values (gaps and spare slots count as 0): top, bottom and step.
    void ComputeAxis();

private:
    bool IsNode() const;
    void ReadValues();
};

inline constexpr COLORREF kSummaryBlue = RGB(0, 102, 201);
inline constexpr COLORREF kSummaryRed = RGB(255, 0, 0);
inline constexpr COLORREF kSummaryPink = RGB(255, 192, 203);
inline constexpr COLORREF kSummaryGreen = RGB(0, 153, 76);
inline constexpr COLORREF kSummaryBrown = RGB(153, 76, 0);
